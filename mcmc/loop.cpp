// The generations of a run: one move per chain and generation with its
// heated acceptance, the progress line, the samples, the questions to the
// user, and the end-of-run report.
#include "mcmc/mcmc.h"

#include "likelihood/likelihood.h"
#include "numeric/numeric.h"
#include "proposals/proposals.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

// Drives a run on two copies of each chain's trees and parameter values, with curState naming the
// copy in force. RunGenerations calls DoOneMove for the chains in turn: it overwrites the other
// copy with the current one, flips curState, lets the proposal change the new copy in place, and
// flips back on rejection. Chains keep their index while temperature slots (chainId) pass between
// them, so heats, move counts and best likelihoods go by slot, but curLnL and curLnPr by chain.
// Swaps, screen output, samples and diagnostics follow the moves in that order, so they see
// settled states.
double AcceptanceProbability(double lnR)
{
    // NaN fails both comparisons, so without its own test it would pass through exp and come back
    // as NaN. The cut at -100 drops probabilities below about 4e-44.
    if (std::isnan(lnR) || lnR < -100.0)
        return 0.0;
    if (lnR > 0.0)
        return 1.0;
    return std::exp(lnR);
}

// Slots number the chains of all runs together, so the remainder gives the position within a run.
// With 4 chains and chainTemp 0.1, slot 6 has k = 2 and heat 1 / 1.2 = 0.833, and slot 4 is the
// cold one of the second run with heat 1.
double ChainHeat(int slot)
{
    const int k = slot % chainParams.numChains;
    if (chainParams.userDefinedTemps == 1)
        return chainParams.userTemps[k];
    return 1.0 / (1.0 + k * chainParams.chainTemp);
}

// Must run before curState is flipped, because the current copy is the source and the other one is
// overwritten.
void CopyTreesToOtherState(int chain)
{
    const int cur = curState[chain];
    const int oth = 1 - cur;
    for (int t = 0; t < numTrees; t++)
        CopyTreeToTree(GetTreeFromIndex(t, chain, oth), GetTreeFromIndex(t, chain, cur));
    // The scalersSet bits of the copied nodes say which scalers the site scalers include, so this
    // row has to travel with the trees or the two would disagree.
    if (allocFlags[49] == 1 && siteScalers != nullptr && siteScalers[chain] != nullptr)
        memcpy(siteScalers[chain] + (size_t)oth * (size_t)numCompressedChars,
               siteScalers[chain] + (size_t)cur * (size_t)numCompressedChars,
               (size_t)numCompressedChars * sizeof(float));
    // The category likelihoods of the autocorrelated gamma model go with the
    // site scalers: a move that recomputes one division of a hidden Markov
    // chain reads the others' from the current copy.
    if (allocFlags[56] == 1 && rateProbs != nullptr && rateProbs[chain] != nullptr)
        memcpy(rateProbs[chain] + (size_t)oth * (size_t)rateProbRowSize,
               rateProbs[chain] + (size_t)cur * (size_t)rateProbRowSize, (size_t)rateProbRowSize * sizeof(double));
}

// Like the tree copy, this needs curState not yet flipped. It also clears the division flags, so a
// move may mark its divisions only afterwards.
void CopyParamValuesToOtherState(int chain)
{
    const int cur = curState[chain];
    const int oth = 1 - cur;
    for (int i = 0; i < numParams; i++) {
        const Param *p = &params[i];
        memcpy(GetParamVals(p, chain, oth), GetParamVals(p, chain, cur), (size_t)p->nValues * sizeof(double));
        memcpy(GetParamSubVals(p, chain, oth), GetParamSubVals(p, chain, cur),
               (size_t)p->nSubValues * sizeof(double));
    }
    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelInfo *m = &modelInfo[d];
        // A division the move leaves alone enters the new state with its old log likelihood.
        m->lnLike[chain][oth] = m->lnLike[chain][cur];
        if (m->parsModel == 1) {
            m->parsTreeLength[chain][oth] = m->parsTreeLength[chain][cur];
            m->parsLengthRow[chain][oth] = m->parsLengthRow[chain][cur];
        }
        // This flag has no chain index: left set, the marks of the previous chain's move would
        // carry over into this one's.
        m->upDateAll = 0;
        m->cijkIndex[chain][oth] = m->cijkIndex[chain][cur];
        m->upDateCijk[chain][cur] = 0;
        m->upDateCijk[chain][oth] = 0;
    }
}

int DoOneMove(int chain, int *seed)
{
    CopyTreesToOtherState(chain);
    CopyParamValuesToOtherState(chain);
    // From here on the proposal works on the fresh copy, while the old state stays intact in the
    // other one for a rejection.
    curState[chain] = 1 - curState[chain];

    MCMCMove *m = &moves[PickMoveByCumProb(seed)];
    double lnPriorRatio = 0.0;
    double lnProposalRatio = 0.0;
    // The flag is global and outlives a move, so it is cleared before every proposal.
    abortMove = 0;
    for (int i = 0; i < m->parm->nRelParts; i++)
        modelInfo[m->parm->relParts[i]].upDateAll = 1;

    if (m->proposalFn(m->parm, chain, seed, &lnPriorRatio, &lnProposalRatio, m->tuningParam) == 1) {
        LogPrint("%s   Error in move %s\n", indent, m->name);
        return 1;
    }

    const int slot = chainId[chain];
    double r = 0.0;
    double lnL = 0.0;
    // An aborted proposal skips the likelihood and leaves r at 0, which leads to the rejection
    // branch below.
    if (abortMove == 0) {
        lnL = LogLike(chain);
        const double h = ChainHeat(slot);
        // The heat scales likelihood and prior but not the proposal ratio. With h = 0.5, a
        // likelihood change of -4, a prior ratio of 1 and a proposal ratio of 0.5, the sum is -2 +
        // 0.5 + 0.5 = -1, accepted with probability 0.368.
        r = AcceptanceProbability(h * (lnL - curLnL[chain]) + h * lnPriorRatio + lnProposalRatio);
    }
    // Aborted moves count as tries too, so they lower the reported acceptance rate.
    m->nTried[slot]++;

    // The order of the tests matters to the random stream: an aborted move draws no number, while
    // one with a non-finite likelihood does. The last test is needed because an infinite lnL could
    // give r = 1.
    if (abortMove == 0 && RandomNumber(seed) < r && std::isfinite(lnL)) {
        m->nAccepted[slot]++;
        curLnL[chain] = lnL;
        // The prior is carried forward by its ratios and not recomputed, so an error in a
        // proposal's lnPriorRatio would build up here.
        curLnPr[chain] += lnPriorRatio;
    } else {
        curState[chain] = 1 - curState[chain];
    }
    // Checked after rejections as well, since a swap may have brought a chain with a better
    // likelihood into this slot.
    if (curLnL[chain] > maxLnL0[slot])
        maxLnL0[slot] = curLnL[chain];
    return 0;
}

// Returns 1 to stop and 0 to go on; an answer that does not begin with y or Y, an empty line
// included, means go on.
int ConfirmStopRun()
{
    LogPrint("\n   Control C detected\n");
    LogPrint("   Do you really want to stop the run (y/n)?");
    fflush(stdout);
    int c;
    do {
        c = getchar();
    } while (c == ' ' || c == '\t');
    // At the end of the input no answer can come: the run stops, so that a
    // run without a terminal can be stopped at all.
    if (c == EOF)
        return 1;
    int result = 0;
    if (c == 'y' || c == 'Y') {
        result = 1;
    } else {
        LogPrint("   Mcmc run continued ...\n\n");
        // Without this the question would come back at every generation.
        requestAbortRun = 0;
    }
    // The rest of the line is consumed so that a later question does not read it as its answer. If
    // c already ended the line, reading on would wait for another one.
    if (c != '\n' && c != '\r') {
        do {
            c = getchar();
        } while (c != '\n' && c != '\r' && c != EOF);
    }
    return result;
}

namespace {

// A line of at most 19 characters, lower-cased; false at the end of input.
bool ReadAnswerLine(char *line)
{
    if (fgets(line, 20, stdin) == nullptr)
        return false;
    // The cast keeps tolower defined for bytes that are negative as plain char.
    for (char *c = line; *c != '\0'; c++)
        *c = (char)tolower((unsigned char)*c);
    return true;
}

// Matches a whole line against a nullptr-terminated list: "yes" must be followed directly by the
// line end, so "yesterday" fails at its fourth character.
bool IsAnswer(const char *line, const char *const *words)
{
    for (int i = 0; words[i] != nullptr; i++) {
        size_t n = strlen(words[i]);
        if (strncmp(line, words[i], n) == 0 && (line[n] == '\n' || (line[n] == '\r' && line[n + 1] == '\n')))
            return true;
    }
    return false;
}

}  // namespace

// Returns the number to add to numGen; 0 ends the run, and is also the result of a no or the end
// of the input.
int AskMoreGenerations()
{
    static const char *const yes[] = {"y", "ye", "yes", nullptr};
    static const char *const no[] = {"n", "no", nullptr};
    char line[32];
    LogPrint("\n");
    LogPrint("%s   Continue with analysis? (yes/no): ", indent);
    fflush(stdout);
    for (int bad = 0;; bad++) {
        if (!ReadAnswerLine(line))
            return 0;
        if (IsAnswer(line, yes))
            break;
        if (IsAnswer(line, no))
            return 0;
        // bad counts from 0, so the tenth unusable answer gives up.
        if (bad == 9)
            return 0;
        LogPrint("%s   Enter Yes or No: ", indent);
        fflush(stdout);
    }

    int number = 0;
    LogPrint("%s      Additional number of generations: ", indent);
    fflush(stdout);
    for (;;) {
        if (!ReadAnswerLine(line))
            return 0;
        sscanf(line, "%d", &number);
        if (number < 0) {
            LogPrint("%s      Number must be greater than or equal to 0: ", indent);
        } else if (number > INT_MAX - chainParams.numGen) {
            // The generation counter is an int.
            LogPrint("%s      A run can have at most %d generations; enter at most %d: ", indent, INT_MAX,
                     INT_MAX - chainParams.numGen);
        } else {
            break;
        }
        fflush(stdout);
    }
    LogPrint("\n");
    return number;
}

void PrintToScreen(int gen, double now, double start)
{
    if (gen == 1) {
        LogPrint("\n");
        LogPrint("%s   Chain results:\n\n", indent);
    }
    LogPrint("%s   %5d -- ", indent, gen);
    const int nChains = chainParams.numChains;
    if (numLocalChains == 1) {
        LogPrint("%1.3lf ", curLnL[0]);
    } else {
        int printed = 0;
        for (int j = 0; j < numLocalChains; j++) {
            if (printed >= chainParams.printMax) {
                // printed moves past printMax right after this, so the dots appear once however
                // many chains remain.
                if (printed == chainParams.printMax)
                    LogPrint(".. ");
                printed++;
                continue;
            }
            if (nChains == 1) {
                LogPrint("%1.3lf ", curLnL[j]);
                printed++;
            } else if (chainId[j] % nChains == 0) {
                if (chainParams.printAll == 1)
                    LogPrint("[%1.3lf] ", curLnL[j]);
                else
                    LogPrint("[%1.3lf][%d] .. ", curLnL[j], j % nChains + 1);
                printed++;
            } else if (chainParams.printAll == 1) {
                LogPrint("(%1.3lf) ", curLnL[j]);
                printed++;
            }
            // A star separates runs: with 4 chains per run, j = 3 gives 1 != 0. It is left out
            // when the line is nearly full.
            if (j + 1 < numLocalChains && (j + 1) / nChains != j / nChains && printed < chainParams.printMax - 1)
                LogPrint("* ");
        }
    }
    if (gen > 1) {
        // Average time per generation times the generations left: 60 seconds for 1000 of 5000
        // gives 0.06 * 4000 = 240, shown as 0:04:00.
        long t = (long)((now - start) / gen * (chainParams.numGen - gen));
        LogPrint("-- %ld:%.2ld:%.2ld", t / 3600, (t % 3600) / 60, t % 60);
    }
    LogPrint("\n");
    fflush(stdout);
}

namespace {

// The CPU time of the run, taken in steps so that clock() cannot wrap
// between two readings.
struct CpuClock {
    double seconds = 0.0;
    clock_t last = clock();
    void Update(bool always)
    {
        clock_t now = clock();
        // Shorter steps stay pending with last unchanged, so no time is lost before the next
        // update takes them in.
        if (always || (double)(now - last) > 10.0 * CLOCKS_PER_SEC) {
            seconds += (double)(now - last) / CLOCKS_PER_SEC;
            last = now;
        }
    }
};

// Both comparetree files default to the run's first tree file. A name too
// long for the setting leaves both as they were, as the summary names are
// left when the chain file name is set.
void SetComparetreeNames()
{
    const std::string name = TreeFileName(0, 0, numTrees, "t");
    if (CopyBounded(comparetreeParams.fileName1, sizeof comparetreeParams.fileName1, name.c_str()) == 0)
        strcpy(comparetreeParams.fileName2, comparetreeParams.fileName1);
}

void PrintEndOfRun(double seconds, double cpuSeconds)
{
    const int nChains = chainParams.numChains;
    const int nRuns = chainParams.numRuns;
    if (seconds > 2.0)
        LogPrint("%s   Analysis completed in %.0f seconds\n", indent, seconds);
    else if (seconds >= 1.0)
        LogPrint("%s   Analysis completed in 1 second\n", indent);
    else
        LogPrint("%s   Analysis completed in less than 1 second\n", indent);
    LogPrint("%s   Analysis used %1.2f seconds of CPU time\n", indent, cpuSeconds);

    if (nRuns == 1) {
        if (nChains == 1)
            LogPrint("%s   Likelihood of best state was %1.2lf\n", indent, maxLnL0[0]);
        else
            LogPrint("%s   Likelihood of best state for \"cold\" chain was %1.2lf\n", indent, maxLnL0[0]);
    } else {
        // Slot r * nChains is the cold one of run r; with 4 chains, the third run reads slot 8.
        for (int r = 0; r < nRuns; r++) {
            if (nChains == 1)
                LogPrint("%s   Likelihood of best state for run %d was %1.2lf\n", indent, r + 1,
                         maxLnL0[r * nChains]);
            else
                LogPrint("%s   Likelihood of best state for \"cold\" chain of run %d was %1.2lf\n", indent, r + 1,
                         maxLnL0[r * nChains]);
        }
    }

    for (int s = 0; s < numLocalChains; s++) {
        const int k = s % nChains;
        const int r = s / nChains;
        if (nChains == 1) {
            if (nRuns == 1)
                LogPrint("%s   Acceptance rates for the moves:\n", indent);
            else
                LogPrint("%s   Acceptance rates for the moves in run %d:\n", indent, s + 1);
        } else if (k == 0) {
            if (nRuns == 1)
                LogPrint("%s   Acceptance rates for the moves in the \"cold\" chain:\n", indent);
            else
                LogPrint("%s   Acceptance rates for the moves in the \"cold\" chain of run %d:\n", indent, r + 1);
        } else if (chainParams.allChains == 1) {
            if (nRuns == 1)
                LogPrint("%s   Acceptance rates for the moves in chain %d (heated):\n", indent, s + 1);
            else
                LogPrint("%s   Acceptance rates for the moves in chain %d of run %d (heated):\n", indent, k + 1,
                         r + 1);
        }
        // Heated slots got no heading above unless allChains is set, so their table is skipped
        // too.
        if (k != 0 && chainParams.allChains != 1)
            continue;
        LogPrint("%s      With prob.  Chain accepted changes to\n", indent);
        for (int i = 0; i < numMovesInUse; i++) {
            const MCMCMove *m = &moves[i];
            // Keeps a move without tries out of the division below.
            if (m->nTried[s] == 0)
                LogPrint("%s      not tried   param. %d %s\n", indent, m->parm->index + 1, m->name);
            else
                LogPrint("%s       %6.2f %%   param. %d %s\n", indent, 100.0 * m->nAccepted[s] / m->nTried[s],
                         m->parm->index + 1, m->name);
        }
    }
}

}  // namespace

int RunGenerations(int *seed)
{
    SetComparetreeNames();
    if (PreparePrintFiles() == 1)
        return 1;
    // A start far below ordinary log likelihoods, so that the first DoOneMove replaces it even if
    // its move is rejected.
    for (int j = 0; j < numLocalChains; j++)
        maxLnL0[j] = -100000000.0;

    time_t start = time(nullptr);
    CpuClock cpu;
    int stopFlag = 0;
    // The bound is read afresh on each pass because the question at the end of the loop body can
    // raise numGen.
    for (int gen = 1; gen <= chainParams.numGen; gen++) {
        cpu.Update(false);
        // Stopping skips ClosePrintFiles here; DoMcmc then releases the run memory, and
        // FreePrintFiles closes the files.
        if (requestAbortRun == 1 && ConfirmStopRun() == 1)
            return 3;
        if (gen % 20 == 0)
            MarkScalerNodes();
        for (int j = 0; j < numLocalChains; j++)
            if (DoOneMove(j, seed) == 1)
                return 1;
        if (chainParams.numChains > 1 && gen % chainParams.swapFreq == 0 && SwapChainsOfRuns(seed) == 1) {
            LogPrint("%s   Unsuccessful swap of states\n", indent);
            return 1;
        }
        if (gen == 1 || gen % chainParams.printFreq == 0)
            PrintToScreen(gen, (double)time(nullptr), (double)start);
        // The first and last generations are sampled whatever the frequency: numGen 250 and
        // sampleFreq 100 give 1, 100, 200 and 250.
        if (gen == 1 || gen == chainParams.numGen || gen % chainParams.sampleFreq == 0)
            if (PrintSamplesToFiles(gen) == 1)
                return 1;
        // Comes after the sampling so that the diagnosis can count this generation's sample, and
        // before the stop test that reads stopFlag.
        if (chainParams.mcmcDiagn == 1 &&
            (gen == 1 || gen == chainParams.numGen || gen % chainParams.diagnFreq == 0))
            if (DiagnoseConvergence(gen, &stopFlag) == 1 || PrintMcmcFile(gen) == 1)
                return 1;
        if (chainParams.stopRule == 1 && stopFlag == 1) {
            LogPrint("\n%s   Analysis stopped because convergence diagnostic hit stop value.\n", indent);
            break;
        }
        if (gen == chainParams.numGen && autoClose == 0) {
            cpu.Update(true);
            time_t askStart = time(nullptr);
            chainParams.numGen += AskMoreGenerations();
            // Moving start forward by the waiting time keeps it out of both the time-left estimate
            // and the final elapsed time.
            start += time(nullptr) - askStart;
            // Drops the CPU time spent at the prompt, as the update before the question has
            // already booked the run's own.
            cpu.last = clock();
        }
    }

    cpu.Update(true);
    // Closing comes before the report, so a failed write ends the run as an error and not after a
    // completion message.
    if (ClosePrintFiles() == 1)
        return 1;
    LogPrint("\n");
    PrintEndOfRun(difftime(time(nullptr), start), cpu.seconds);
    if (PrintSwapInfo() == 1) {
        LogPrint("%s   PrintSwapInfo failed\n", indent);
        return 1;
    }
    PrintConvergenceWarning();
    return 0;
}
