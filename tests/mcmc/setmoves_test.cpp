// The moves in use: which rows of the move table apply to which parameters,
// their probabilities and the printout, on parameters built by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "likelihood/likelihood.h"
#include "mcmc/mcmc.h"
#include "numeric/numeric.h"

namespace {

// Parameters of the given subtypes, each acting on division 0.
struct ParamsSetUp {
    // params points into this vector while the object lives, so it must not grow after the
    // constructor.
    std::vector<Param> records;
    // Every record's relParts points here, which ties the records to this object's address.
    int division = 0;
    Param *savedParams;
    int savedNum, savedChains;
    explicit ParamsSetUp(const std::vector<int> &subtypes)
    {
        savedParams = params;
        savedNum = numParams;
        savedChains = numLocalChains;
        records.assign(subtypes.size(), Param{});
        for (size_t i = 0; i < subtypes.size(); i++) {
            records[i].index = (int)i;
            records[i].paramSubtype = subtypes[i];
            records[i].relParts = &division;
            records[i].nRelParts = 1;
        }
        params = records.data();
        numParams = (int)records.size();
        numLocalChains = 3;
        // Resets the move table, so a test that wants other weights must change moveTypes after
        // constructing this object and before calling SetMoves.
        SetUpMoveTypes();
        // Cleared because the tests read it after SetMoves to see whether a chosen move asked for
        // the parsimony sets.
        modelInfo[0].parsSetsNeeded = 0;
    }
    ~ParamsSetUp()
    {
        // The flag is 1 only after a SetMoves that succeeded; after a refused run there is nothing
        // to free.
        if (allocFlags[48] == 1)
            FreeMoves();
        params = savedParams;
        numParams = savedNum;
        numLocalChains = savedChains;
        // Undoes the weights a test has changed, which would otherwise carry over into the next
        // one.
        SetUpMoveTypes();
    }
};

struct Result {
    int status;
    std::string out;
};

// Returns the status instead of checking it, since the tests of refused runs need both the failure
// and its message.
Result RunSetMoves()
{
    echoToScreen = 1;
    logToFile = 0;
    indent[0] = '\0';
    testing::internal::CaptureStdout();
    int status = SetMoves();
    return Result{status, testing::internal::GetCapturedStdout()};
}

const char *kHeader = "   The MCMC sampler will use the following moves:\n"
                      "      With prob.  Chain will change\n";

TEST(SetMoves, OneDnaPartitionWithoutClock)
{
    ParamsSetUp setUp({REVMAT_DIR, PI_DIR, SHAPE_EXP, TOPOLOGY_NCL_UNIFORM_HOMO, BRLENS_EXP});
    Result r = RunSetMoves();
    ASSERT_EQ(r.status, 0) << r.out;
    // The weights stand as 1 : 1 : 1 : 15 : 5, a sum of 23, so 1/23 prints as 4.35 and 5/23 as
    // 21.74. Parameter 5, the branch lengths, gets no line of its own.
    EXPECT_EQ(r.out, std::string(kHeader) +
                         "         4.35 %   param. 1 (revmat) with Dirichlet proposal\n"
                         "         4.35 %   param. 2 (state frequencies) with Dirichlet proposal\n"
                         "         4.35 %   param. 3 (gamma shape) with multiplier\n"
                         "        65.22 %   param. 4 (topology and branch lengths) with extending TBR\n"
                         "        21.74 %   param. 4 (topology and branch lengths) with LOCAL\n");
    ASSERT_EQ(numMovesInUse, 5);
    // Compared exactly: a running sum of rounded fractions could stop just short of 1 and leave a
    // gap at the top of the range.
    EXPECT_EQ(moves[4].cumProposalProb, 1.0);
    EXPECT_NEAR(moves[3].relProposalProb, 15.0 / 23.0, 1e-15);
    EXPECT_EQ(moves[3].parm, &params[3]);
    EXPECT_EQ(moves[3].tuningParam[0], 0.8);
    EXPECT_EQ(moves[3].tuningParam[1], 2.0 * std::log(1.6));
    EXPECT_STREQ(moves[3].shortName, "eTBR");
    for (int k = 0; k < numMovesInUse; k++) {
        EXPECT_EQ(params[moves[k].parm->index].proposalWeight, 1.0);
        // All counts lie in one block, with accepted and tried alternating in stretches of one int
        // per chain. With three chains, move 1 has its accepted counts at offset 6 and its tries
        // at offset 9.
        EXPECT_EQ(moves[k].nAccepted, moves[0].nAccepted + 2 * k * numLocalChains);
        EXPECT_EQ(moves[k].nTried, moves[0].nAccepted + (2 * k + 1) * numLocalChains);
        for (int c = 0; c < numLocalChains; c++)
            EXPECT_EQ(moves[k].nTried[c], 0);
    }
    EXPECT_EQ(modelInfo[0].parsSetsNeeded, 0);
}

TEST(SetMoves, ClockTreeWithUniformBranchLengths)
{
    ParamsSetUp setUp({TOPOLOGY_CL_UNIFORM_HOMO, BRLENS_CLOCK_UNI});
    Result r = RunSetMoves();
    ASSERT_EQ(r.status, 0) << r.out;
    // The shares stand as 10 : 7 : 7, so 10/24 prints as 41.67 and 7/24 as 29.17. Both moves of
    // parameter 2 are listed, each with its own wording for what it changes.
    EXPECT_EQ(r.out, std::string(kHeader) +
                         "        41.67 %   param. 1 (topology and branch lengths) with extending SPR (clock)\n"
                         "        29.17 %   param. 2 (branch lengths) with node slider (clock)\n"
                         "        29.17 %   param. 2 (tree height) with multiplier\n");
}

TEST(SetMoves, WeightsSetByPropsDecideWhichMovesAreUsed)
{
    ParamsSetUp setUp({TOPOLOGY_NCL_UNIFORM_HOMO, BRLENS_UNI});
    moveTypes[18].relProposalProb = 0.0;      // LOCAL off
    moveTypes[4].relProposalProb = 1e-5;      // exactly the threshold: not used
    moveTypes[22].relProposalProb = 2e-5;     // the node slider just above it
    moveTypes[32].relProposalProb = 3.0;      // the parsimony eraser needs the parsimony sets
    Result r = RunSetMoves();
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(numMovesInUse, 3);
    // The moves are ordered by parameter first and not by table row: row 32, acting on parameter
    // 1, comes before row 22, acting on parameter 2.
    EXPECT_STREQ(moves[0].name, "(topology and branch lengths) with extending TBR");
    EXPECT_STREQ(moves[1].name, "(topology and branch lengths) with parsimony eraser 1");
    EXPECT_STREQ(moves[2].name, "(branch lengths) with nodeslider");
    EXPECT_EQ(modelInfo[0].parsSetsNeeded, 1);
}

TEST(SetMoves, RefusesARunWithoutMovesAndMovesNotFreed)
{
    {
        ParamsSetUp setUp({TOPOLOGY_NCL_UNIFORM_HOMO, BRLENS_UNI});
        for (int r = 0; r < NUM_MOVE_TYPES; r++)
            moveTypes[r].relProposalProb = 0.0;
        Result r = RunSetMoves();
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "   No move has a relative proposal probability above 0; the chains could not move\n");
        // The refusal must leave the flag at 0, or the destructor would call FreeMoves.
        EXPECT_EQ(allocFlags[48], 0);
    }
    {
        ParamsSetUp setUp({TOPOLOGY_NCL_UNIFORM_HOMO, BRLENS_UNI});
        ASSERT_EQ(RunSetMoves().status, 0);
        // The second call finds the moves of the first still allocated and refuses; the destructor
        // then frees that first set.
        Result r = RunSetMoves();
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "   Space for moves is not free in SetMoves\n");
    }
}

// The draw picks each move with its probability (chi-square with 4
// degrees of freedom, below its 0.999 quantile 18.47).
TEST(PickMoveByCumProb, ChoosesByTheMoveProbabilities)
{
    ParamsSetUp setUp({REVMAT_DIR, PI_DIR, SHAPE_EXP, TOPOLOGY_NCL_UNIFORM_HOMO, BRLENS_EXP});
    ASSERT_EQ(RunSetMoves().status, 0);
    std::vector<int> counts((size_t)numMovesInUse, 0);
    // The fixed start makes the draws the same on each run; the function gets the address so that
    // the seed can advance between calls.
    int seed = 31415;
    const int draws = 46000;
    for (int i = 0; i < draws; i++)
        counts[(size_t)PickMoveByCumProb(&seed)]++;
    double chi = 0.0;
    for (int k = 0; k < numMovesInUse; k++) {
        // With 46000 draws the expected counts are whole: 2000 for each move of weight 1, 30000
        // for eTBR and 10000 for LOCAL. A count of 2050 instead of 2000 would add 2500 / 2000 =
        // 1.25 to the sum.
        double e = draws * moves[k].relProposalProb;
        chi += (counts[(size_t)k] - e) * (counts[(size_t)k] - e) / e;
    }
    EXPECT_LT(chi, 18.47);
}

}  // namespace
