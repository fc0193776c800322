// The tables of chain swaps and of pairwise split-frequency deviations, and
// the diagnostics file of a run.
#include "mcmc/mcmc.h"

#include <cstdio>

namespace {

// The printed length of a number in a format.
int PrintedLength(const char *format, double value)
{
    // snprintf returns the length the full text would have, even where it has to cut it, so the 64
    // bytes do not limit the result. Only the length is used; the text itself is thrown away.
    char text[64];
    return snprintf(text, sizeof(text), format, value);
}

// The printed width of an integer, with a minus sign counted as one column: 1250 gives 4.
int Digits(long value)
{
    char text[32];
    return snprintf(text, sizeof(text), "%ld", value);
}

// Column heads 1 to n and the rule below them, for cells of width w + 2.
void PrintTableHead(int n, int w)
{
    // The ten blanks stand over the row label that both tables print as three blanks, a
    // four-column number and a bar with a blank on each side. A change to that label must be made
    // here too.
    LogPrint("%s          ", indent);
    // With w = 4 and k = 1 this prints three blanks, one more blank, the digit and a closing
    // blank, six columns in all. The cells of both tables use the same w + 2 columns, which keeps
    // the numbers under their heads.
    for (int k = 1; k <= n; k++)
        LogPrint("%*c %d ", w - Digits(k), ' ', k);
    LogPrint("\n");
    LogPrint("%s        --", indent);
    for (int k = 1; k <= n; k++) {
        LogPrint("--");
        for (int i = 0; i < w; i++)
            LogPrint("-");
    }
    LogPrint("\n");
}

}  // namespace

// One square matrix per run holds both halves of the table: for i < j, info[i][j] counts the
// successful swaps of chains i and j, and info[j][i] counts the attempts. The matrices are printed
// first, then a list of the chains with their heats. A single chain has nothing to swap with, so
// nothing is printed, and the result is 0 in either case.
int PrintSwapInfo()
{
    const int nChains = chainParams.numChains;
    if (nChains == 1)
        return 0;
    const bool reweighting = IsReweighting();

    for (int r = 0; r < chainParams.numRuns; r++) {
        int **info = swapInfo[r];
        // Only the attempts are scanned, since they are the only whole numbers printed in the
        // table.
        int largest = 0;
        for (int i = 0; i < nChains; i++)
            for (int j = i + 1; j < nChains; j++)
                if (info[j][i] > largest)
                    largest = info[j][i];
        // The minimum of 4 leaves room for a rate such as 0.25. Attempts up to 12345 would widen
        // every column to 5.
        int w = Digits(largest);
        if (w < 4)
            w = 4;

        if (chainParams.numRuns == 1)
            LogPrint("\n%s   Chain swap information:\n\n", indent);
        else
            LogPrint("\n%s   Chain swap information for run %d:\n\n", indent, r + 1);
        PrintTableHead(nChains, w);
        for (int i = 0; i < nChains; i++) {
            LogPrint("%s   %4d | ", indent, i + 1);
            for (int j = 0; j < nChains; j++) {
                if (j > i) {
                    // Above the diagonal the attempts come from the mirrored cell. With 40
                    // attempts and 10 successes the cell shows 0.25; with no attempts it shows N/A
                    // and the division is avoided.
                    int tries = info[j][i];
                    if (tries > 0) {
                        double rate = (double)info[i][j] / tries;
                        LogPrint("%*c%1.2lf ", w - PrintedLength("%1.2lf", rate) + 1, ' ', rate);
                    } else {
                        LogPrint("%*c%s ", w - 3, ' ', " N/A");
                    }
                } else if (j == i) {
                    LogPrint("%*c ", w + 1, ' ');
                } else {
                    LogPrint("%*c%d ", w - Digits(info[i][j]) + 1, ' ', info[i][j]);
                }
            }
            LogPrint("\n");
        }
    }

    LogPrint("\n%s   Upper diagonal: Proportion of successful state exchanges between chains\n", indent);
    LogPrint("%s   Lower diagonal: Number of attempted state exchanges between chains\n", indent);
    LogPrint("\n%s   Chain information:\n\n", indent);
    LogPrint("%s     ID -- Heat ", indent);
    // LogPrint takes a format, so a percent sign is doubled even in a text without arguments.
    LogPrint(reweighting ? "%% Dn %% Up\n" : "\n");
    LogPrint("%s    -----------", indent);
    LogPrint(reweighting ? "----------\n" : "\n");
    for (int k = 0; k < nChains; k++) {
        LogPrint("%s   %4d -- %1.2lf ", indent, k + 1, ChainHeat(k));
        if (!reweighting) {
            LogPrint(k == 0 ? " (cold chain)\n" : "\n");
        } else if (k == 0) {
            // The first chain is shown with zero percentages, whatever weightDecrease and
            // weightIncrease hold.
            LogPrint("  0%%   0%% (cold chain)\n");
        } else {
            // The percentages are cut to whole numbers, so 12.5 is shown as 12. The padding allows
            // for three digits.
            int down = (int)chainParams.weightDecrease;
            int up = (int)chainParams.weightIncrease;
            LogPrint("%*c%d%% ", 3 - Digits(down), ' ', down);
            LogPrint("%*c%d%% \n", 3 - Digits(up), ' ', up);
        }
    }
    if (chainParams.userDefinedTemps == 0) {
        // The formula counts chains from 1, so the first one has heat 1 at any temperature. With T
        // = 0.10, chain 3 has 1 / 1.2, or 0.83. It is left out when the user has set the
        // temperatures, as the heats need not follow it then.
        LogPrint("\n%s   Heat = 1 / (1 + T * (ID - 1))\n", indent);
        LogPrint("%s      (where T = %1.2lf is the temperature and ID is the chain number)\n", indent,
                 chainParams.chainTemp);
    }
    if (reweighting)
        LogPrint("%s   Reweighting increment = %1.2lf\n", indent, chainParams.weightIncrement);
    return 0;
}

// The pair matrix of a tree keeps sums rather than averages: for i < j, pair[i][j] is the summed
// deviation of runs i and j, and pair[j][i] is the number of splits behind it. The average is
// formed only when a cell is printed. With one run or no statistics there is nothing to compare,
// which is not an error.
int PrintTopConvInfo()
{
    const int nRuns = chainParams.numRuns;
    if (nRuns == 1 || chainParams.stat == nullptr)
        return 0;
    for (int t = 0; t < numTrees; t++) {
        const TopologyStat *s = &chainParams.stat[t];
        if (s->pair == nullptr)
            continue;
        // The scan stays below the diagonal, where the counts are, because only they can need more
        // than the minimum width.
        double largest = 0.0;
        for (int i = 0; i < nRuns; i++)
            for (int j = 0; j < i; j++)
                if (s->pair[i][j] > largest)
                    largest = s->pair[i][j];
        int w = Digits((long)largest);
        // Five columns hold an average with three decimals, such as 0.012.
        if (w < 5)
            w = 5;

        if (numTrees == 1)
            LogPrint("%s   Pairwise average standard deviation of split frequencies (upper diagonal)\n", indent);
        else
            LogPrint("%s   Pairwise average standard deviation of split frequencies in tree %d (upper diagonal)\n",
                     indent, t + 1);
        LogPrint("%s      and number of qualifying splits for each comparison (lower diagonal):\n\n", indent);
        PrintTableHead(nRuns, w);
        for (int i = 0; i < nRuns; i++) {
            LogPrint("%s   %4d | ", indent, i + 1);
            for (int j = 0; j < nRuns; j++) {
                if (j > i) {
                    // A pair without a qualifying split has no average. A sum of 0.6 over 50
                    // splits gives 0.012.
                    if (s->pair[j][i] > 0.0) {
                        double mean = s->pair[i][j] / s->pair[j][i];
                        LogPrint("%*c%1.3lf ", w - PrintedLength("%1.3lf", mean) + 1, ' ', mean);
                    } else {
                        LogPrint("%*c%s ", w - 3, ' ', " N/A");
                    }
                } else if (j == i) {
                    LogPrint("%*c ", w + 1, ' ');
                } else {
                    // The counts are stored as floating-point numbers and are turned into whole
                    // ones for printing.
                    int count = (int)s->pair[i][j];
                    LogPrint("%*c%d ", w - Digits(count) + 1, ' ', count);
                }
            }
            LogPrint("\n");
        }
        LogPrint("\n");
    }
    return 0;
}

namespace {

// The column heads must come in the order in which PrintMcmcRow writes its values: for each run
// the moves and then the chain pairs, and after all runs the deviations tree by tree. A column
// added here needs its value at the same place there.
void PrintMcmcLegendAndHeader(FILE *fp)
{
    const int nRuns = chainParams.numRuns;
    const int nChains = chainParams.numChains;
    FilePrint(fp, "[LEGEND:\n");
    FilePrint(fp, "   Gen               --  Generation\n");
    if (chainParams.allChains == 1)
        FilePrint(fp, "   <name>(1){2.3}    --  Acceptance rate of move <name> changing parameter 1 in run 2, chain 3\n");
    else
        FilePrint(fp, "   <name>(1){2}      --  Acceptance rate of move <name> changing parameter 1 in run 2\n");
    if (nChains > 1) {
        if (nRuns > 1)
            FilePrint(fp, "   Swap(1-2){3}      --  Acceptance rate of swaps between chains 1 and 2 in run 3\n");
        else
            FilePrint(fp, "   Swap(1-2)         --  Acceptance rate of swaps between chains 1 and 2\n");
    }
    if (nRuns > 1) {
        if (numTrees == 1)
            FilePrint(fp, "   StdDev(s)         --  Average standard deviation of split frequencies\n");
        else
            FilePrint(fp, "   StdDev(s_1)       --  Average standard deviation of split frequencies for tree 1\n");
    }
    FilePrint(fp, "]\n\n");

    FilePrint(fp, "Gen");
    for (int r = 1; r <= nRuns; r++) {
        // With allChains set, each move has one column per chain, and run and chain are both in
        // braces, as {2.3}. Otherwise there is one column per run, and a single run needs no
        // braces at all.
        if (chainParams.allChains == 1) {
            for (int c = 1; c <= nChains; c++)
                for (int i = 0; i < numMovesInUse; i++)
                    FilePrint(fp, "\t%s(%d){%d.%d}", moves[i].shortName, moves[i].parm->index + 1, r, c);
        } else {
            for (int i = 0; i < numMovesInUse; i++) {
                if (nRuns == 1)
                    FilePrint(fp, "\t%s(%d)", moves[i].shortName, moves[i].parm->index + 1);
                else
                    FilePrint(fp, "\t%s(%d){%d}", moves[i].shortName, moves[i].parm->index + 1, r);
            }
        }
        if (nChains > 1) {
            // Each unordered pair appears once, the smaller number first: three chains give 1-2,
            // 1-3 and 2-3.
            for (int a = 1; a <= nChains; a++)
                for (int b = a + 1; b <= nChains; b++) {
                    if (nRuns == 1)
                        FilePrint(fp, "\tSwap(%d-%d)", a, b);
                    else
                        FilePrint(fp, "\tSwap(%d-%d){%d}", a, b, r);
                }
        }
    }
    if (nRuns > 1) {
        for (int t = 0; t < numTrees; t++) {
            if (numTrees == 1)
                FilePrint(fp, "\tStdDev(s)");
            else
                FilePrint(fp, "\tStdDev(s_%d)", t + 1);
            // The pairwise columns follow directly after the average of their own tree, before the
            // next tree begins.
            if (chainParams.allComps == 1)
                for (int a = 1; a <= nRuns; a++)
                    for (int b = a + 1; b <= nRuns; b++) {
                        if (numTrees == 1)
                            FilePrint(fp, "\tStdDev(s)[%d-%d]", a, b);
                        else
                            FilePrint(fp, "\tStdDev(s_%d)[%d-%d]", t + 1, a, b);
                    }
        }
    }
    FilePrint(fp, "\n");
}

void PrintMcmcRow(FILE *fp, int gen)
{
    const int nRuns = chainParams.numRuns;
    const int nChains = chainParams.numChains;
    FilePrint(fp, "%d", gen);
    for (int r = 0; r < nRuns; r++) {
        // The move counters of all runs lie in one array, nChains slots to a run. With four
        // chains, run 2 owns slots 4 to 7; without allChains only its first slot, 4, is written.
        int first = r * nChains;
        int last = chainParams.allChains == 1 ? first + nChains : first + 1;
        for (int s = first; s < last; s++)
            for (int i = 0; i < numMovesInUse; i++) {
                // A move that has not been tried has no rate. N/A still fills the column, so the
                // later ones stay under their heads.
                if (moves[i].nTried[s] == 0)
                    FilePrint(fp, "\tN/A");
                else
                    FilePrint(fp, "\t%.6f", (double)moves[i].nAccepted[s] / moves[i].nTried[s]);
            }
        if (nChains > 1) {
            for (int a = 0; a < nChains; a++)
                for (int b = a + 1; b < nChains; b++) {
                    // The attempts lie below the diagonal and the successes above it, as in
                    // PrintSwapInfo.
                    if (swapInfo[r][b][a] == 0)
                        FilePrint(fp, "\tN/A");
                    else
                        FilePrint(fp, "\t%.6f", (double)swapInfo[r][a][b] / swapInfo[r][b][a]);
                }
        }
    }
    if (nRuns > 1 && chainParams.stat != nullptr) {
        // A fixed burn-in counts samples, so it is multiplied by the sampling interval: 100
        // samples taken every 500 generations make the deviations N/A before generation 50000.
        // With a relative burn-in this test is false throughout. The product is formed in long,
        // which is wider than int on many platforms.
        bool beforeBurnin = chainParams.relBurnin == 0 && (long)gen < (long)chainParams.sampleFreq * chainParams.burnin;
        for (int t = 0; t < numTrees; t++) {
            const TopologyStat *s = &chainParams.stat[t];
            // No split qualified: there is no value to write.
            if (beforeBurnin || s->numPartitions <= 0.0)
                FilePrint(fp, "\tN/A");
            else
                FilePrint(fp, "\t%.6f", s->avgStdDev);
            if (chainParams.allComps == 1 && s->pair != nullptr)
                for (int a = 0; a < nRuns; a++)
                    for (int b = a + 1; b < nRuns; b++) {
                        if (beforeBurnin || s->pair[b][a] <= 0.0)
                            FilePrint(fp, "\tN/A");
                        else
                            FilePrint(fp, "\t%.6f", s->pair[a][b] / s->pair[b][a]);
                    }
        }
    }
    FilePrint(fp, "\n");
}

}  // namespace

// Generation 1 writes only the legend and the heads, and any other generation writes one row.
// Without an open diagnostics file the call does nothing and succeeds.
int PrintMcmcFile(int gen)
{
    if (fpMcmc == nullptr)
        return 0;
    if (gen == 1)
        PrintMcmcLegendAndHeader(fpMcmc);
    else
        PrintMcmcRow(fpMcmc, gen);
    // Flushing after each call reports a failed write at once and hands the finished row to the
    // system.
    return FlushSampleFile(fpMcmc);
}
