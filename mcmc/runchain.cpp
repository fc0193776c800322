// The Metropolis-coupled chains of a run: the per-chain arrays, the initial
// log likelihoods and log priors, and the marking helpers.
#include "mcmc/mcmc.h"

#include "likelihood/likelihood.h"

#include <cmath>
#include <cstdlib>

// These four arrays have one entry per local chain. AllocateChainArrays creates them and RunChain
// fills in the starting values.
double *curLnL = nullptr;
double *maxLnL0 = nullptr;
double *curLnPr = nullptr;
int *chainId = nullptr;

// Sets both update flags on every node of the tree, whatever they held before.
void MarkTreeForUpdate(Tree *t)
{
    for (int i = 0; i < t->nNodes; i++) {
        t->allDownPass[i]->upDateCl = 1;
        t->allDownPass[i]->upDateTi = 1;
    }
}

void MarkChainTreesForUpdate(int chain)
{
    // Only the copy of each tree that curState selects for the chain is marked; the chain's other
    // state is left as it is.
    for (int t = 0; t < numTrees; t++)
        MarkTreeForUpdate(GetTreeFromIndex(t, chain, curState[chain]));
}

void MarkAllDivisionsForUpdate()
{
    for (int d = 0; d < numCurrentDivisions; d++)
        modelInfo[d].upDateAll = 1;
}

// Gives each chain its own index as its number. The number decides which run and which heat
// position a chain belongs to, so this is the arrangement before any swap.
void ResetChainIds()
{
    for (int j = 0; j < numLocalChains; j++)
        chainId[j] = j;
}

// Both arrays go together, as they share one allocation flag. The flag is not cleared here, and
// AllocateChainArrays refuses to run while it is 1. A second call is harmless, since free accepts
// a null pointer.
void FreeCurLnL()
{
    free(curLnL);
    free(maxLnL0);
    curLnL = nullptr;
    maxLnL0 = nullptr;
}

void FreeCurLnPr()
{
    free(curLnPr);
    curLnPr = nullptr;
}

void FreeChainId()
{
    free(chainId);
    chainId = nullptr;
}

namespace {

// At least four taxa when some tree is unrooted, three when all are rooted.
int CheckNumberOfTaxa()
{
    // One unrooted tree is enough to require four taxa. The first chain and state are looked at,
    // and nothing has been allocated when this check fails.
    bool anyUnrooted = false;
    for (int t = 0; t < numTrees; t++)
        if (GetTreeFromIndex(t, 0, 0)->isRooted == 0)
            anyUnrooted = true;
    if (anyUnrooted && numLocalTaxa < 4) {
        LogPrint("%s   There must be at least four taxa in the analysis\n", indent);
        return 1;
    }
    if (!anyUnrooted && numLocalTaxa < 3) {
        LogPrint("%s   There must be at least three taxa in the analysis\n", indent);
        return 1;
    }
    return 0;
}

// Each flag is set only after its arrays exist. When a later step fails, the earlier arrays stay
// allocated with their flags at 1, which tells the cleanup what there is to free.
int AllocateChainArrays()
{
    size_t doubles = (size_t)numLocalChains * sizeof(double);
    size_t ints = (size_t)numLocalChains * sizeof(int);
    if (allocFlags[28] == 1) {
        LogPrint("%s   curLnL is already allocated\n", indent);
        return 1;
    }
    curLnL = (double *)AllocZeroed(doubles);
    if (curLnL == nullptr) {
        LogPrint("%s   Problem allocating curLnL (%d)\n", indent, (int)doubles);
        return 1;
    }
    maxLnL0 = (double *)AllocZeroed(doubles);
    if (maxLnL0 == nullptr) {
        LogPrint("%s   Problem allocating maxLnL0\n", indent);
        // Flag 28 is not set yet, so curLnL has to be released here.
        FreeCurLnL();
        return 1;
    }
    allocFlags[28] = 1;

    if (allocFlags[29] == 1) {
        LogPrint("%s   curLnPr is already allocated\n", indent);
        return 1;
    }
    curLnPr = (double *)AllocZeroed(doubles);
    if (curLnPr == nullptr) {
        LogPrint("%s   Problem allocating curLnPr (%d)\n", indent, (int)doubles);
        return 1;
    }
    allocFlags[29] = 1;

    if (allocFlags[30] == 1) {
        LogPrint("%s   chainId is already allocated\n", indent);
        return 1;
    }
    chainId = (int *)AllocZeroed(ints);
    if (chainId == nullptr) {
        LogPrint("%s   Problem allocating chainId (%d)\n", indent, (int)ints);
        return 1;
    }
    allocFlags[30] = 1;
    return 0;
}

} // namespace

// The steps depend on each other: the arrays must exist before the chain numbers and likelihoods
// are stored, and every chain needs its starting values before the generations begin. Any failure
// returns 1 at once.
int RunChain(int *seed)
{
    if (CheckNumberOfTaxa() == 1)
        return 1;
    if (AllocateChainArrays() == 1)
        return 1;
    if (AllocateSwapInfo() == 1)
        return 1;
    if (SetUpDiagnostics() == 1)
        return 1;
    ResetChainIds();

    MarkScalerNodes();
    MarkAllDivisionsForUpdate();
    for (int j = 0; j < numLocalChains; j++) {
        // Chains are numbered across runs. With four chains per run, j = 5 is the second chain of
        // run 2, and the heading is printed at j = 0 and j = 4.
        if (j % chainParams.numChains == 0) {
            if (chainParams.numRuns == 1)
                LogPrint("%s   Initial log likelihoods:\n", indent);
            else
                LogPrint("%s   Initial log likelihoods for run %d:\n", indent, j / chainParams.numChains + 1);
        }
        MarkChainTreesForUpdate(j);
        curLnL[j] = LogLike(j);
        // Infinity and NaN both stop the run here, before the value can enter a comparison in
        // later generations.
        if (!std::isfinite(curLnL[j])) {
            LogPrint("%s   The initial log likelihood of chain %d could not be computed; the run is stopped\n",
                     indent, j % chainParams.numChains + 1);
            return 1;
        }
        LogPrint("%s      Chain %d -- %.6lf\n", indent, j % chainParams.numChains + 1, curLnL[j]);
        curLnPr[j] = LogPrior(j);
    }

    return RunGenerations(seed);
}
