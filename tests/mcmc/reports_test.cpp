// The end-of-run tables and the diagnostics file from hand-filled counts;
// every golden text here is written out by hand from the table rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "mcmc/mcmc.h"
#include "numeric/numeric.h"
#include "shell/shell.h"

namespace {

// Puts hand-picked values into the program's global chain settings, swap counts, topology
// statistics and moves, then runs a printer and compares its whole output with a literal text. The
// printers take their data from these globals, so a test must fill them before it calls Captured
// or, in the derived fixture, Written. SetUp gives every test the same plain settings, and each
// test changes only what its table depends on. TearDown frees the matrices collected along the way
// and puts back the saved settings, moves and tree count.
class Reports : public testing::Test {
protected:
    void SetUp() override
    {
        echoToScreen = 1;
        logToFile = 0;
        indent[0] = '\0';
        // The copy has to be taken before the assignments below, since TearDown writes it back
        // whole.
        saved = chainParams;
        chainParams.userDefinedTemps = 0;
        chainParams.chainTemp = 0.2;
        chainParams.weightDecrease = 0.0;
        chainParams.weightIncrease = 0.0;
        chainParams.weightIncrement = 1.0;
        chainParams.allChains = 0;
        chainParams.allComps = 0;
        chainParams.relBurnin = 1;
        chainParams.stat = nullptr;
    }
    void TearDown() override
    {
        for (int **m : matrices)
            FreeSquareIntegerMatrix(m);
        // The pointer led into the storage of matrices, which goes away with the fixture, and its
        // tables have just been freed.
        swapInfo = nullptr;
        for (double **m : pairs)
            FreeSquareDoubleMatrix(m);
        chainParams = saved;
        moves = savedMoves;
        numMovesInUse = savedNumMoves;
        numTrees = savedNumTrees;
        fpMcmc = nullptr;
    }
    // Zeroed swap tables of runs x chains.
    void SwapTables(int runs, int chains)
    {
        chainParams.numRuns = runs;
        chainParams.numChains = chains;
        // Chains are counted over all runs, so two runs of two chains make four slots in the
        // per-chain counts of a move.
        numLocalChains = runs * chains;
        for (int r = 0; r < runs; r++) {
            int **m = AllocateSquareIntegerMatrix(chains);
            for (int i = 0; i < chains; i++)
                for (int j = 0; j < chains; j++)
                    m[i][j] = 0;
            matrices.push_back(m);
        }
        // Taken only after the last push_back, because a growing vector moves its storage and an
        // earlier pointer would dangle. For the same reason nothing may be added to matrices later
        // in a test.
        swapInfo = matrices.data();
    }
    // Takes a printer that reports success as 0 and returns what it wrote to standard output. A
    // failed status is recorded without stopping, so the capture is always ended and the text can
    // still be compared.
    std::string Captured(int (*print)())
    {
        testing::internal::CaptureStdout();
        EXPECT_EQ(print(), 0);
        return testing::internal::GetCapturedStdout();
    }

    ChainParams saved;
    std::vector<int **> matrices;
    std::vector<double **> pairs;
    // These initializers run when the fixture is constructed, before SetUp and before any test can
    // point moves at its own records.
    MCMCMove *savedMoves = moves;
    int savedNumMoves = numMovesInUse;
    int savedNumTrees = numTrees;
};

// One run of three chains, T = 0.2: a 4-wide table (the largest try count,
// 2500, has four digits), a pair never tried.
TEST_F(Reports, SwapTableOfOneRun)
{
    SwapTables(1, 3);
    int **s = swapInfo[0];
    // The larger index first holds the tries, the smaller first the successes. Here 50 of 100
    // gives 0.50 and, for positions 2 and 3, 1000 of 2500 gives 0.40; the printed table has the
    // two halves the other way round from nothing: tries stay below the diagonal and rates above
    // it.
    s[1][0] = 100;     // tries of positions 1 and 2
    s[0][1] = 50;      // their successes
    s[2][1] = 2500;
    s[1][2] = 1000;    // (positions 1 and 3 were never tried)
    EXPECT_EQ(Captured(PrintSwapInfo),
              "\n"
              "   Chain swap information:\n"
              "\n"
              "              1     2     3 \n"
              "        --------------------\n"
              "      1 |        0.50   N/A \n"
              "      2 |   100        0.40 \n"
              "      3 |     0  2500       \n"
              "\n"
              "   Upper diagonal: Proportion of successful state exchanges between chains\n"
              "   Lower diagonal: Number of attempted state exchanges between chains\n"
              "\n"
              "   Chain information:\n"
              "\n"
              "     ID -- Heat \n"
              "    -----------\n"
              "      1 -- 1.00  (cold chain)\n"
              "      2 -- 0.83 \n"
              "      3 -- 0.71 \n"
              "\n"
              "   Heat = 1 / (1 + T * (ID - 1))\n"
              "      (where T = 0.20 is the temperature and ID is the chain number)\n");
}

// Two runs of two chains with user temperatures and reweighting: run 1 is
// 5 wide (12345 tries), run 2 4 wide; no heat formula, the reweighting
// columns and increment.
TEST_F(Reports, SwapTablesWithUserTemperaturesAndReweighting)
{
    // swapInfo is indexed by run first, then by the two positions, all from 0, while the printed
    // runs and chains count from 1.
    SwapTables(2, 2);
    chainParams.userDefinedTemps = 1;
    // These heats differ from what T = 0.2 would give: chain 2 would print 0.83 by the formula, so
    // the 0.50 shows that the user's value is used.
    chainParams.userTemps[0] = 1.0;
    chainParams.userTemps[1] = 0.5;
    chainParams.weightDecrease = 10.0;
    chainParams.weightIncrease = 5.0;
    chainParams.weightIncrement = 2.0;
    // 6000 of 12345 is 0.486, printed as 0.49, and 7 of 7 is 1.00. The single digit of run 2 still
    // gets a column of four, the width of a rate such as 1.00.
    swapInfo[0][1][0] = 12345;
    swapInfo[0][0][1] = 6000;
    swapInfo[1][1][0] = 7;
    swapInfo[1][0][1] = 7;
    EXPECT_EQ(Captured(PrintSwapInfo),
              "\n"
              "   Chain swap information for run 1:\n"
              "\n"
              "               1      2 \n"
              "        ----------------\n"
              "      1 |          0.49 \n"
              "      2 |  12345        \n"
              "\n"
              "   Chain swap information for run 2:\n"
              "\n"
              "              1     2 \n"
              "        --------------\n"
              "      1 |        1.00 \n"
              "      2 |     7       \n"
              "\n"
              "   Upper diagonal: Proportion of successful state exchanges between chains\n"
              "   Lower diagonal: Number of attempted state exchanges between chains\n"
              "\n"
              "   Chain information:\n"
              "\n"
              "     ID -- Heat % Dn % Up\n"
              "    ---------------------\n"
              "      1 -- 1.00   0%   0% (cold chain)\n"
              "      2 -- 0.50  10%   5% \n"
              "   Reweighting increment = 2.00\n");
}

TEST_F(Reports, NoSwapTableWithOneChain)
{
    // With one chain per run there is no pair to swap, so even the headings and the chain list
    // must be missing.
    SwapTables(2, 1);
    EXPECT_EQ(Captured(PrintSwapInfo), "");
}

// Three runs: pair 1-2 has 3 splits with a summed deviation of 0.3, pair
// 1-3 none, pair 2-3 123456 (six digits: 6 wide).
TEST_F(Reports, PairwiseDeviationTable)
{
    chainParams.numRuns = 3;
    chainParams.allComps = 1;
    // chainParams.stat points to a single record below, so the tree count must be 1.
    numTrees = 1;
    TopologyStat stat{};
    stat.pair = AllocateSquareDoubleMatrix(3);
    // Handing the matrix to pairs leaves its release to TearDown, whatever the checks below find.
    pairs.push_back(stat.pair);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            stat.pair[i][j] = 0.0;
    // The upper half holds summed deviations and the lower half the numbers of splits. Pair 1-2
    // prints 0.3 / 3 = 0.100, and pair 2-3 prints 0.25 / 123456, about 0.000002, as 0.000. That
    // zero is a real value, unlike the N/A of pair 1-3, whose count is 0.
    stat.pair[0][1] = 0.3;
    stat.pair[1][0] = 3;
    stat.pair[1][2] = 0.25;
    stat.pair[2][1] = 123456;
    chainParams.stat = &stat;
    EXPECT_EQ(Captured(PrintTopConvInfo),
              "   Pairwise average standard deviation of split frequencies (upper diagonal)\n"
              "      and number of qualifying splits for each comparison (lower diagonal):\n"
              "\n"
              "                1       2       3 \n"
              "        --------------------------\n"
              "      1 |           0.100     N/A \n"
              "      2 |       3           0.000 \n"
              "      3 |       0  123456         \n"
              "\n");
    // stat is a local variable, so the global pointer to it is cleared before it goes out of
    // scope.
    chainParams.stat = nullptr;
}

// ---------------------------------------------------------------------------
// The diagnostics file
// ---------------------------------------------------------------------------
class McmcFile : public Reports {
protected:
    // Installs two moves on two parameters. The header shows each parameter's index plus one, so
    // index 0 appears as Multiplier(1) and index 1 as LOCAL(2).
    void SetUpMoves()
    {
        param[0].index = 0;
        param[1].index = 1;
        // The records have no initializer of their own, so every field not set below would
        // otherwise be indeterminate.
        std::memset(moveRecords, 0, sizeof(moveRecords));
        strcpy(moveRecords[0].shortName, "Multiplier");
        moveRecords[0].parm = &param[0];
        strcpy(moveRecords[1].shortName, "LOCAL");
        moveRecords[1].parm = &param[1];
        for (int i = 0; i < 2; i++) {
            // The records point into the fixture's arrays instead of copying them, so a test can
            // still fill in counts after this call.
            moveRecords[i].nTried = tried[i];
            moveRecords[i].nAccepted = accepted[i];
        }
        moves = moveRecords;
        numMovesInUse = 2;
        numTrees = 1;
    }
    // Returns the text of one PrintMcmcFile call. Each call writes to a file in a new directory,
    // so a second call in the same test sees only its own row. Generation 1 gives the legend and
    // header, later generations a row alone.
    std::string Written(int gen)
    {
        std::string dir = MakeTempDir();
        std::string path = dir + "/r.mcmc";
        fpMcmc = fopen(path.c_str(), "w");
        EXPECT_EQ(PrintMcmcFile(gen), 0);
        // Closing flushes the buffered text, which must happen before the file is read back.
        fclose(fpMcmc);
        fpMcmc = nullptr;
        return ReadFileText(path);
    }

    Param param[2]{};
    MCMCMove moveRecords[2];
    // The first index is the move and the second the chain slot, run * chains + chain; four slots
    // are enough for two runs of two chains.
    int tried[2][4]{};
    int accepted[2][4]{};
};

TEST_F(McmcFile, LegendAndHeaderOfTwoRunsOfTwoChains)
{
    SwapTables(2, 2);
    SetUpMoves();
    // The legend's runs and chains are fixed examples: it speaks of run 3 although there are two.
    // The StdDev(s) column appears here even though chainParams.stat is null.
    EXPECT_EQ(Written(1),
              "[LEGEND:\n"
              "   Gen               --  Generation\n"
              "   <name>(1){2}      --  Acceptance rate of move <name> changing parameter 1 in run 2\n"
              "   Swap(1-2){3}      --  Acceptance rate of swaps between chains 1 and 2 in run 3\n"
              "   StdDev(s)         --  Average standard deviation of split frequencies\n"
              "]\n"
              "\n"
              "Gen\tMultiplier(1){1}\tLOCAL(2){1}\tSwap(1-2){1}\tMultiplier(1){2}\tLOCAL(2){2}\tSwap(1-2){2}"
              "\tStdDev(s)\n");
}

TEST_F(McmcFile, LegendAndHeaderWithAllchainsAndAllcomps)
{
    SwapTables(2, 2);
    SetUpMoves();
    // Each label now carries run and chain, as in {2.1}. The moves of all chains of a run come
    // first, then that run's swap column, and the pairwise column follows the mean.
    chainParams.allChains = 1;
    chainParams.allComps = 1;
    EXPECT_EQ(Written(1),
              "[LEGEND:\n"
              "   Gen               --  Generation\n"
              "   <name>(1){2.3}    --  Acceptance rate of move <name> changing parameter 1 in run 2, chain 3\n"
              "   Swap(1-2){3}      --  Acceptance rate of swaps between chains 1 and 2 in run 3\n"
              "   StdDev(s)         --  Average standard deviation of split frequencies\n"
              "]\n"
              "\n"
              "Gen\tMultiplier(1){1.1}\tLOCAL(2){1.1}\tMultiplier(1){1.2}\tLOCAL(2){1.2}\tSwap(1-2){1}"
              "\tMultiplier(1){2.1}\tLOCAL(2){2.1}\tMultiplier(1){2.2}\tLOCAL(2){2.2}\tSwap(1-2){2}"
              "\tStdDev(s)\tStdDev(s)[1-2]\n");
}

TEST_F(McmcFile, OneRunOfOneChainHasNoSwapOrStdDevColumns)
{
    SwapTables(1, 1);
    SetUpMoves();
    // A single run also drops the {run} suffix from the column names, while the legend keeps it in
    // its example.
    EXPECT_EQ(Written(1),
              "[LEGEND:\n"
              "   Gen               --  Generation\n"
              "   <name>(1){2}      --  Acceptance rate of move <name> changing parameter 1 in run 2\n"
              "]\n"
              "\n"
              "Gen\tMultiplier(1)\tLOCAL(2)\n");
}

// A row: rates with six decimals, N/A for a move or pair never tried and
// for a diagnostic without qualifying splits; the heated slots only with
// Allchains.
TEST_F(McmcFile, RowsOfAllchainsAndAllcomps)
{
    SwapTables(2, 2);
    SetUpMoves();
    chainParams.allChains = 1;
    chainParams.allComps = 1;
    tried[0][0] = 4, accepted[0][0] = 1;    // slot 0: run 1 cold
    tried[1][0] = 3, accepted[1][0] = 3;
    tried[0][1] = 8, accepted[0][1] = 2;    // slot 1: run 1 heated; LOCAL never tried
    tried[0][2] = 1, accepted[0][2] = 0;    // slot 2: run 2 cold
    // Run 1 swapped in 2 of 6 tries, 0.333333; run 2 keeps zero tries and shows N/A.
    swapInfo[0][1][0] = 6, swapInfo[0][0][1] = 2;
    TopologyStat stat{};
    stat.pair = AllocateSquareDoubleMatrix(2);
    pairs.push_back(stat.pair);
    // The allocated matrix is filled by hand here; the pair's 0.9 over 4 splits gives 0.225, the
    // same as the mean because two runs form only one pair.
    stat.pair[0][0] = stat.pair[1][1] = 0.0;
    stat.pair[0][1] = 0.9;
    stat.pair[1][0] = 4.0;
    stat.sum = 0.9;
    stat.numPartitions = 4.0;
    stat.avgStdDev = 0.225;
    chainParams.stat = &stat;
    // Slot 2 shows 0.000000 for one rejected try, while slot 3, never tried, shows N/A for both
    // moves.
    EXPECT_EQ(Written(2000), "2000\t0.250000\t1.000000\t0.250000\tN/A\t0.333333"
                             "\t0.000000\tN/A\tN/A\tN/A\tN/A"
                             "\t0.225000\t0.225000\n");

    // No split qualified: no value, in the mean and in the pair.
    stat.numPartitions = 0.0;
    stat.avgStdDev = 0.0;
    stat.pair[0][1] = 0.0;
    stat.pair[1][0] = 0.0;
    chainParams.allChains = 0;
    // Without Allchains only slots 0 and 2 remain. The rates of run 1 are unchanged, so writing
    // the earlier row did not reset the counts.
    EXPECT_EQ(Written(3000), "3000\t0.250000\t1.000000\t0.333333\t0.000000\tN/A\tN/A\tN/A\tN/A\n");
    chainParams.stat = nullptr;
}

// Under absolute burn-in the diagnostic has no value before the burn-in ends.
TEST_F(McmcFile, NoStdDevBeforeAnAbsoluteBurnin)
{
    SwapTables(2, 1);
    SetUpMoves();
    chainParams.relBurnin = 0;
    // The burn-in is counted in samples: 10 samples, one every 100 generations, end at generation
    // 1000. Row 999 has no value yet and row 1000 has one.
    chainParams.burnin = 10;
    chainParams.sampleFreq = 100;
    TopologyStat stat{};
    // Nonzero, so that the N/A at generation 999 can come only from the burn-in and not from a
    // lack of splits.
    stat.numPartitions = 2.0;
    stat.avgStdDev = 0.5;
    chainParams.stat = &stat;
    EXPECT_EQ(Written(999), "999\tN/A\tN/A\tN/A\tN/A\tN/A\n");
    EXPECT_EQ(Written(1000), "1000\tN/A\tN/A\tN/A\tN/A\t0.500000\n");
    chainParams.stat = nullptr;
}

}  // namespace
