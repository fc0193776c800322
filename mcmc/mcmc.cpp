// The mcmc and mcmcp commands and the run set-up.
#include "mcmc/mcmc.h"
#include "likelihood/likelihood.h"
#include "model/model.h"
#include "numeric/numeric.h"

#include <cassert>
#include <csignal>
#include <cstdio>
#include <cstring>

int numTempsRead = 0;
int numReweightValues = 0;
int numLocalChains = 0;
int curState[MAX_CHAINS];
volatile sig_atomic_t requestAbortRun = 0;

int CheckUserTemperatures()
{
    if (chainParams.userDefinedTemps == 1 && !AreDoublesEqual(chainParams.userTemps[0], 1.0, 1e-30)) {
        LogPrint("%s   The first user-defined temperature must be 1.0.\n", indent);
        return 1;
    }
    return 0;
}

// A file name field of FILENAME_LENGTH bytes: a name and a suffix that the
// caller has checked to fit.
static void JoinName(char *field, const char *name, const char *suffix)
{
    size_t length = strlen(name);
    memcpy(field, name, length);
    strcpy(field + length, suffix);
}

// The run counts of the summary commands follow the chain setting; after a
// new Filename or Nruns their default file names are made from the chain
// file name as well.
static void SetSummaryDefaults()
{
    sumtParams.numRuns = chainParams.numRuns;
    sumpParams.numRuns = chainParams.numRuns;
    if (chainFileNameChanged != 1)
        return;

    const char *name = chainParams.chainFileName;
    bool oneRun = chainParams.numRuns == 1;
    const char *treeSuffix = oneRun ? ".t" : ".run1.t";
    const char *paramSuffix = oneRun ? ".p" : ".run1.p";
    size_t longestSuffix = strlen(".stat");
    if (strlen(treeSuffix) > longestSuffix)
        longestSuffix = strlen(treeSuffix);
    if (strlen(name) + longestSuffix >= (size_t)FILENAME_LENGTH) {
        LogPrint("%s   WARNING: The chain file name %s is too long to make the summary file names from;\n", indent,
                 name);
        LogPrint("%s   the summary file names are left as they were\n", indent);
    } else {
        JoinName(sumtParams.fileName, name, "");
        JoinName(sumpParams.fileName, name, "");
        JoinName(sumpParams.outputName, name, ".stat");
        JoinName(comparetreeParams.fileName1, name, treeSuffix);
        JoinName(comparetreeParams.fileName2, name, treeSuffix);
        JoinName(plotParams.fileName, name, paramSuffix);
    }
    if (oneRun)
        LogPrint("%s   Setting chain output file names to \"%s.<p/t>\"\n", indent, name);
    else
        LogPrint("%s   Setting chain output file names to \"%s.<run<i>.p/run<i>.t>\"\n", indent, name);
    chainFileNameChanged = 0;
}

int DoMcmcp()
{
    if (!isMatrixDefined) {
        LogPrint("%s   A character matrix must be defined first\n", indent);
        return 1;
    }
    SetSummaryDefaults();
    LogPrint("%s   Successfully set chain parameters\n", indent);
    return 0;
}

// ---------------------------------------------------------------------------
// The Ctrl-C handler of a run
// ---------------------------------------------------------------------------
static struct sigaction previousSigint;
static int isCtrlHandlerInstalled = 0;

static void ConsoleCtrlHandler(int)
{
    requestAbortRun = 1;
}

int InstallConsoleCtrlHandler()
{
    if (isCtrlHandlerInstalled == 1)
        return 0;
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = ConsoleCtrlHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;      // reads of the run's questions go on after Ctrl-C
    if (sigaction(SIGINT, &action, &previousSigint) != 0)
        return 1;
    isCtrlHandlerInstalled = 1;
    return 0;
}

int RemoveConsoleCtrlHandler()
{
    if (isCtrlHandlerInstalled == 0)
        return 0;
    isCtrlHandlerInstalled = 0;
    return sigaction(SIGINT, &previousSigint, nullptr) != 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Run memory
// ---------------------------------------------------------------------------
// The allocFlags slots of a run in the order they are released, each with
// the function that frees its arrays. Slot 66 has none: the printing of a
// sample sets it and clears it again before it returns.
struct RunSlot {
    int slot;
    void (*release)();
};
static const RunSlot runSlots[] = {
    {28, FreeCurLnL},   // maxLnL0, curLnL
    {29, FreeCurLnPr},   // curLnPr
    {30, FreeChainId},   // chainId
    {46, FreeParamValues},   // paramValues
    {31, FreeChainParams},   // params, relevantParts
    {34, FreeLocalTaxonNames},
    {69, FreeLocalTaxonCalibration},
    {35, FreeParsMatrix},
    {36, FreeTermState},
    {37, FreeIsPartAmbig},
    {38, FreeTermCondLikes},   // termCondLikes
    {50, FreeInvCondLikes},   // invCondLikes
    {67, FreeParsSets},   // parsSets, parsNodeLens
    {72, FreeSprParsSets},   // sprParsMatrix, sprParsSets
    {39, FreeCompMatrix},
    {40, FreeNumSitesOfPat},
    {41, FreeCompColPos},
    {42, FreeCompCharPos},
    {43, FreeOrigChar},
    {44, FreeChainCondLikes},   // condLikes
    {49, FreeCondLikeScalers},   // scalers: siteScalers, nodeScalers
    {47, FreeMcmcTrees},   // mcmcTree and its node storage
    {48, FreeMoves},   // moves and their counts
    {51, FreeTiProbs},   // tiProbs
    {52, FreePreLikes},   // preLikes
    {53, FreeCijks},   // cijks
    {56, FreeRateProbs},   // rateProbs
    {54, FreeSiteJump},   // siteJump
    {55, FreeMarkovTis},   // markovTis, markovTiExtra
    {57, FreeStdTypes},   // stdType, nStates, tiIndex, bsIndex
    {64, FreeSwapInfo},   // swapInfo
    {65, FreeSympiIndex},    // sympiIndex
    {66, nullptr},   // posSelProbs
    {73, FreeAncStateCondLikes},   // ancStateCondLikes
    {74, FreePartitionCounters},   // partition counters
    {75, FreePrintFiles},   // sample files and their handles
    {76, FreeTopologyStats},   // chainParams.stat
    {77, FreeDiagnosticsUtree},   // chainParams.utree
    {78, FreeDiagnosticsRtree},   // chainParams.rtree
};

void ReleaseRunMemory()
{
    for (const RunSlot &s : runSlots) {
        if (allocFlags[s.slot] == 0)
            continue;
        // A slot that is set has an allocator, and so must have a release;
        // without one the slot stays set and quit reports it.
        assert(s.release != nullptr);
        if (s.release == nullptr)
            continue;
        s.release();
        allocFlags[s.slot] = 0;
    }
}

// ---------------------------------------------------------------------------
// The mcmc command
// ---------------------------------------------------------------------------
// Ancestral states, site rates and positive selection are posteriors given
// the data; a run without data computes no conditional likelihoods, and its
// sample file would hold no numbers in their columns.
static int CheckInferencesNeedData()
{
    if (chainParams.runWithData == 0 && (anyStateOutput == 1 || anySiteRateOutput == 1 || anyPosSelOutput == 1)) {
        LogPrint("%s   Ancestral states, site rates and positive selection are inferred from the data;\n", indent);
        LogPrint("%s   they cannot be reported by a run without data (Data = No)\n", indent);
        return 1;
    }
    return 0;
}

// Whether a move in use has the proposal of this row of moveTypes.
static bool IsMoveTypeInUse(int row)
{
    const ProposalFn fn = moveTypes[row].proposalFn;
    for (int i = 0; fn != nullptr && i < numMovesInUse; i++)
        if (moves[i].proposalFn == fn)
            return true;
    return false;
}

// Every failure of the set-up ends here: all run memory is released.
static int AbandonRun()
{
    ReleaseRunMemory();
    return 1;
}

// A run keeps one state entry per chain of all its runs together.
static int CheckNumberOfChains()
{
    long total = (long)chainParams.numRuns * (long)chainParams.numChains;
    if (total > MAX_CHAINS) {
        LogPrint("%s   Too many chains in all: %d runs of %d chains are %ld chains (maximum of %d)\n", indent,
                 chainParams.numRuns, chainParams.numChains, total, MAX_CHAINS);
        return 1;
    }
    return 0;
}

int DoMcmc()
{
    SetSummaryDefaults();
    if (!isMatrixDefined) {
        LogPrint("%s   A character matrix must be defined first\n", indent);
        return AbandonRun();
    }
    LogPrint("%s   Running Markov chain\n", indent);
    if (CheckUserTemperatures() == 1)
        return AbandonRun();
    if (CheckChainHeats() == 1)
        return AbandonRun();
    if (CheckNumberOfChains() == 1)
        return AbandonRun();

    // The chain seed of the whole set-up and run; it becomes the Seed
    // setting only when the run ends normally.
    int seed = chainParams.seed;

    MakeRunId();
    LogPrint("%s   Seed = %d\n", indent, chainParams.seed);
    LogPrint("%s   Swapseed = %d\n", indent, swapSeed);
    if (ShowModel() == 1)
        return AbandonRun();
    LogPrint("\n");
    if (InitAminoAcidModels() == 1)
        return AbandonRun();
    numLocalChains = chainParams.numRuns * chainParams.numChains;
    if (CheckCodonDoubletData() == 1)
        return AbandonRun();
    numLocalTaxa = NumNonExcludedTaxa();
    if (numLocalTaxa <= 0)
        return AbandonRun();
    LogPrint("%s   Number of taxa = %d\n", indent, numLocalTaxa);
    numLocalChar = NumNonExcludedChars();
    LogPrint("%s   Number of characters = %d\n", indent, numLocalChar);
    if (CheckConstraintCompatibility() == 1)
        return AbandonRun();
    if (CompressData() == 1)
        return AbandonRun();
    if (AddDummyChars() == 1)
        return AbandonRun();
    if (SetUpStdTypes() == 1)
        return AbandonRun();
    if (SetChainParams() == 1)
        return AbandonRun();
    if (FillNormalParams(&seed) == 1)
        return AbandonRun();
    // A proportion of invariable sites of 1 leaves no likelihood to compute.
    if (CheckPinvarValues() == 1)
        return AbandonRun();
    if (CheckInferencesNeedData() == 1)
        return AbandonRun();
    if (FillTreeParams(&seed) == 1)
        return AbandonRun();
    if (SetMoves() == 1)
        return AbandonRun();
    if (SetLikeFunctions() == 1)
        return AbandonRun();
    if (ReweightCharacters() == 1)
        return AbandonRun();
    if (CreateParsMatrix() == 1)
        return AbandonRun();
    if (SetupTermState() == 1)
        return AbandonRun();
    if (InitTermCondLikes() == 1)
        return AbandonRun();
    if (InitInvCondLikes() == 1)
        return AbandonRun();
    if (InitChainCondLikes() == 1)
        return AbandonRun();
    // The biased SPR (row 3) reads every division in the full layout of the
    // parsimony matrix, which InitParsSets compacts.
    if (IsMoveTypeInUse(3) && InitSprParsSets() == 1)
        return AbandonRun();
    if (InitParsSets() == 1)
        return AbandonRun();

    if (sumpParams.printToFile == 1) {
        LogPrint("%s   Resetting sump PrintToFile parameter\n", indent);
        sumpParams.printToFile = 0;
    }

    // Ctrl-C is caught only while the generation loop runs.
    requestAbortRun = 0;
    if (InstallConsoleCtrlHandler() == 1) {
        LogPrint("%s   Could not install the handler that lets Ctrl-C stop the run\n", indent);
        return AbandonRun();
    }
    int result = RunChain(&seed);
    RemoveConsoleCtrlHandler();

    if (result == 1)
        return AbandonRun();
    if (result == 3) {
        ReleaseRunMemory();
        return 3;
    }
    chainParams.seed = seed;
    globalSeed = seed;
    ReleaseRunMemory();
    return 0;
}
