// The cost of one full likelihood evaluation: lnl_bench executes its files
// as batch cld does, sets the run up as mcmc would (one run, one chain, the
// user tree unperturbed), makes the initial evaluation and then times full
// evaluations, every node and division marked each time, and then the
// generations of the real run (--gens N, default 100; 0 prints gen_ns=na).
//
//   lnl_bench [--evals N] [--gens N] [--kernels=scalar|best] [--verbose] FILE...
// (--verbose shows the program's messages of the set-up)
//
// It prints one line:
//   lnl_bench lnL=... patterns=... internal=... categories=... states=...
//   eval_ns=... ns_per_pnc=... gen_ns=... clbytes=... minbytes=... kernel=...
#include "likelihood/likelihood.h"
#include "mcmc/mcmc.h"
#include "model/model.h"
#include "shell/shell.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

double NowNs()
{
    return (double)std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The program's messages go to /dev/null while the set-up runs.
bool verbose = false;

struct Quiet {
    int saved = -1;
    Quiet()
    {
        fflush(stdout);
        if (verbose)
            return;
        saved = dup(1);
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 1);
        close(devNull);
    }
    ~Quiet()
    {
        fflush(stdout);
        if (saved < 0)
            return;
        dup2(saved, 1);
        close(saved);
    }
};

int Dispatch(const std::string &line)
{
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    expectedKinds = TokenBit(TK_COMMAND);
    inComment = 0;
    commentDepth = 0;
    inForeignBlock = 0;
    return ProcessCommand(buffer.data());
}

// The set-up road of mcmc up to the parsimony sets; 0 or 1.
int SetUpRun(int *seed)
{
    if (!isMatrixDefined)
        return 1;
    numLocalChains = 1;
    if (ShowModel() == 1 || InitAminoAcidModels() == 1 || CheckCodonDoubletData() == 1)
        return 1;
    numLocalTaxa = NumNonExcludedTaxa();
    if (numLocalTaxa <= 0)
        return 1;
    numLocalChar = NumNonExcludedChars();
    if (CompressData() == 1 || AddDummyChars() == 1 || SetUpStdTypes() == 1 || SetChainParams() == 1 ||
        FillNormalParams(seed) == 1 || FillTreeParams(seed) == 1 || SetMoves() == 1 || SetLikeFunctions() == 1 ||
        ReweightCharacters() == 1 || CreateParsMatrix() == 1 || SetupTermState() == 1 ||
        InitTermCondLikes() == 1 || InitInvCondLikes() == 1 || InitChainCondLikes() == 1 || InitParsSets() == 1)
        return 1;
    return 0;
}

// Bytes of the likelihood storage of the run: as allocated (with the pointer
// tables and the kernels' scratch), and the arrays alone without padding.
void StorageBytes(long long *clBytes, long long *minBytes)
{
    long long n = numLocalTaxa, K = numLocalChains, P = numCompressedChars, R = condLikeRowSize;
    long long m = 0;
    for (int d = 0; d < numCurrentDivisions; d++) {
        const ModelInfo *mi = &modelInfo[d];
        if (mi->dataType == CONTINUOUS || mi->parsModel == 1 || mi->dataType == STANDARD)
            continue;
        m = std::max(m, (long long)mi->numTiCats * mi->numModelStates * (mi->numModelStates + 1));
    }
    long long arrays = 4 * (K * (n - 1) * 2 * R)      // condLikes
                       + 4 * (n * R)                   // termCondLikes
                       + 4 * (K * (n - 1) * 2 * P)     // nodeScalers
                       + 4 * (K * 2 * P)               // siteScalers
                       + 4 * (K * (2 * n - 1) * 2 * (long long)tiProbRowSize)   // tiProbs
                       + 4 * (3 * m)                   // preLikes
                       + 8 * (K * 2 * (long long)cijkRowSize);   // cijks
    long long pointers = (long long)sizeof(void *) * (K * (2 * n - 1) + K * 5);
    *minBytes = arrays;
    *clBytes = arrays + pointers + likeKernels.scratchBytes;
}

// Mean nanoseconds per generation of the real run: two runs of the same
// set-up, gens and 2 gens generations long, their difference divided by
// gens; -1 when a run fails.
double GenerationNs(int gens)
{
    char dir[] = "/tmp/lnl_bench_XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return -1.0;
    double took[2];
    for (int r = 0; r < 2; r++) {
        int ngen = gens * (r + 1);
        char line[600];
        snprintf(line, sizeof(line),
                 "mcmc ngen=%d nruns=1 nchains=1 startingtree=user nperts=0 samplefreq=%d printfreq=%d "
                 "diagnfreq=%d seed=5 swapseed=7 filename=%s/run;",
                 ngen, ngen, ngen, ngen, dir);
        double t0;
        int status;
        {
            Quiet quiet;
            t0 = NowNs();
            status = Dispatch(line);
        }
        took[r] = NowNs() - t0;
        if (status != 0)
            return -1.0;
    }
    std::string clean = std::string("rm -rf ") + dir;
    if (system(clean.c_str()) != 0)
        return (took[1] - took[0]) / gens;
    return (took[1] - took[0]) / gens;
}

int Usage()
{
    fprintf(stderr, "usage: lnl_bench [--evals N] [--gens N] [--kernels=scalar|best] [--verbose] FILE...\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    int evals = 200, gens = 100;
    bool scalar = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--evals") && i + 1 < argc)
            evals = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--gens") && i + 1 < argc)
            gens = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--kernels=scalar"))
            scalar = true;
        else if (!strcmp(argv[i], "--verbose"))
            verbose = true;
        else if (!strcmp(argv[i], "--kernels=best"))
            scalar = false;
        else if (argv[i][0] == '-')
            return Usage();
        else
            files.push_back(argv[i]);
    }
    if (files.empty() || evals < 1)
        return Usage();

    bitsPerWord = 32;
    FillParameterTable();
    globalSeed = swapSeed = runIdSeed = 1;
    if (InitializeProgram() == 1)
        return 1;
    isInteractive = 0;
    autoClose = 1;
    autoOverwrite = 1;
    noWarnings = 1;
    quitOnError = 0;
    ForceScalarKernels(scalar ? 1 : 0);

    int seed = 1;
    int failed = 0;
    {
        Quiet quiet;
        for (const std::string &f : files)
            if (Dispatch("Execute " + f + ";") != 0)
                failed = 1;
        if (!failed) {
            chainParams.numRuns = 1;
            chainParams.numChains = 1;
            chainParams.numStartPerts = 0;
            strcpy(chainParams.startTree, "User");
            seed = chainParams.seed;
            failed = SetUpRun(&seed);
        }
    }
    if (failed) {
        fprintf(stderr, "lnl_bench: the files could not be executed or the run not set up (run them with cld)\n");
        return 1;
    }

    int ids[1] = {0};
    chainId = ids;
    MarkScalerNodes();
    MarkAllDivisionsForUpdate();
    MarkChainTreesForUpdate(0);
    double lnL = LogLike(0);

    std::vector<double> times;
    times.reserve((size_t)evals);
    for (int e = 0; e < evals; e++) {
        MarkAllDivisionsForUpdate();
        MarkChainTreesForUpdate(0);
        double t0 = NowNs();
        double again = LogLike(0);
        times.push_back(NowNs() - t0);
        // The site scalers are updated, not rebuilt, so later evaluations may
        // differ from the first in the last digits; a failed one is an error.
        if (!std::isfinite(again)) {
            fprintf(stderr, "lnl_bench: evaluation %d failed\n", e);
            return 1;
        }
    }
    std::sort(times.begin(), times.end());
    double evalNs = times[times.size() / 2];

    const ModelInfo *m = &modelInfo[0];
    Tree *t = GetTree(m->brlens, 0, curState[0]);
    int internal = t->nIntNodes;
    int categories = m->numGammaCats * m->numOmegaCats * m->numBetaCats;
    int states = m->numModelStates;
    int patterns = numCompressedChars;
    long long clBytes, minBytes;
    StorageBytes(&clBytes, &minBytes);
    chainId = nullptr;
    {
        Quiet quiet;
        ReleaseRunMemory();
    }

    std::string genNs = "na";
    if (gens > 0) {
        double g = GenerationNs(gens);
        if (g >= 0.0) {
            char text[64];
            snprintf(text, sizeof(text), "%.0f", g);
            genNs = text;
        }
    }
    printf("lnl_bench lnL=%.6f patterns=%d internal=%d categories=%d states=%d eval_ns=%.0f ns_per_pnc=%.3f "
           "gen_ns=%s clbytes=%lld minbytes=%lld kernel=%s\n",
           lnL, patterns, internal, categories, states, evalNs,
           evalNs / ((double)patterns * internal * categories), genNs.c_str(), clBytes, minBytes, likeKernels.name);
    return 0;
}
