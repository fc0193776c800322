// Metropolis coupling: the chains of a run exchange their temperature slots.
#include "mcmc/mcmc.h"

#include "likelihood/likelihood.h"
#include "numeric/numeric.h"

#include <cmath>
#include <cstdlib>

// Swap counts by run and then by two chain numbers within the run. Below the diagonal,
// [larger][smaller] counts attempts; above it, [smaller][larger] counts accepted swaps, so the
// quotient of the two is the pair's acceptance rate.
int ***swapInfo = nullptr;

int AllocateSwapInfo()
{
    if (allocFlags[64] == 1) {
        LogPrint("%s   swapInfo is already allocated\n", indent);
        return 1;
    }
    swapInfo = (int ***)AllocZeroed((size_t)chainParams.numRuns * sizeof(int **));
    if (swapInfo == nullptr) {
        LogPrint("%s   Problem allocating swapInfo\n", indent);
        return 1;
    }
    allocFlags[64] = 1;
    for (int r = 0; r < chainParams.numRuns; r++) {
        swapInfo[r] = AllocateSquareIntegerMatrix(chainParams.numChains);
        for (int i = 0; i < chainParams.numChains; i++)
            for (int j = 0; j < chainParams.numChains; j++)
                swapInfo[r][i][j] = 0;
    }
    return 0;
}

void FreeSwapInfo()
{
    if (swapInfo == nullptr)
        return;
    // The outer array starts zeroed, so a run that got no matrix is null here and is skipped.
    for (int r = 0; r < chainParams.numRuns; r++)
        if (swapInfo[r] != nullptr)
            FreeSquareIntegerMatrix(swapInfo[r]);
    free(swapInfo);
    swapInfo = nullptr;
}

int CheckChainHeats()
{
    if (chainParams.numChains < 2)
        return 0;
    for (int k = 0; k < chainParams.numChains; k++) {
        double h = ChainHeat(k);
        // The negated form also rejects NaN, for which every comparison is false. A heat of 0 is
        // refused because TrySwapChains multiplies heats by log likelihoods that can be -infinity,
        // and 0 times -infinity is NaN.
        if (!(std::isfinite(h) && h > 0.0)) {
            LogPrint("%s   Chain %d would have the heat %g; with several chains every heat must be a\n", indent, k + 1,
                     h);
            LogPrint("%s   positive number (check Temp)\n", indent);
            return 1;
        }
    }
    return 0;
}

// Gives two different chains of the run as chain numbers counted over all runs. Needs at least two
// chains per run, since with one the redraw loop could not end. The draws come from the global
// swapSeed.
void PickSwapChains(int *a, int *b, int run)
{
    const int n = chainParams.numChains;
    if (chainParams.swapAdjacentOnly == 1) {
        // Scaling by n - 1 keeps b inside the run: with n = 4 and u = 0.7, 2.1 is cut to a = 2 and
        // b = 3, which run 1 turns into 6 and 7.
        double u = RandomNumber(&swapSeed);
        *a = (int)(u * (n - 1));
        *b = *a + 1;
    } else {
        *a = (int)(RandomNumber(&swapSeed) * n);
        do {
            *b = (int)(RandomNumber(&swapSeed) * n);
        } while (*b == *a);
    }
    *a += run * n;
    *b += run * n;
}

bool IsReweighting()
{
    return chainParams.weightDecrease + chainParams.weightIncrease > 0.00001;
}

namespace {

// The log likelihood of chain's current state under the pattern weights of
// heat position weightRow, from the conditional likelihoods it has; no
// conditional likelihood is recomputed. Each division's value goes to
// divisionLnL; a division without a likelihood keeps its stored value there.
// Without data every likelihood of the run is 0 (divisionLnL is not
// filled). A division whose likelihood cannot be evaluated gives -infinity.
double ReweightedLnLike(int chain, int weightRow, double *divisionLnL)
{
    if (chainParams.runWithData == 0)
        return 0.0;
    double sum = 0.0;
    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelInfo *m = &modelInfo[d];
        divisionLnL[d] = m->lnLike[chain][curState[chain]];
        if (m->Likelihood == nullptr || m->brlens == nullptr)
            continue;
        Tree *t = GetTree(m->brlens, chain, curState[chain]);
        double lnL = 0.0;
        if (m->Likelihood(t->root->left, d, chain, &lnL, weightRow) == 1)
            return -INFINITY;
        divisionLnL[d] = lnL;
        sum += lnL;
    }
    return sum;
}

}  // namespace

// Metropolis step for two chains of the same run. The states stay where they are; an accepted swap
// exchanges the chainId entries, which select heat and weight row.
int TrySwapChains(int a, int b, int *seed)
{
    const int n = chainParams.numChains;
    const double hA = ChainHeat(chainId[a]);
    const double hB = ChainHeat(chainId[b]);
    const double pA = curLnL[a] + curLnPr[a];
    const double pB = curLnL[b] + curLnPr[b];

    const bool reweighting = IsReweighting();
    double lnA = 0.0, lnB = 0.0;
    double divisionLnA[MAX_NUM_DIVS], divisionLnB[MAX_NUM_DIVS];
    double lnR;
    // With reweighting a slot also carries pattern weights, so each state is evaluated under its
    // partner's weights before the ratio is formed. The prior terms are reused unchanged.
    if (reweighting) {
        lnA = ReweightedLnLike(a, chainId[b] % n, divisionLnA);
        lnB = ReweightedLnLike(b, chainId[a] % n, divisionLnB);
        lnR = (hB * (curLnPr[a] + lnA) + hA * (curLnPr[b] + lnB)) - (hA * pA + hB * pB);
    } else {
        // Equals (hA - hB) * (pB - pA). With hA = 1, hB = 0.5, pA = -100 and pB = -90 it is -140 +
        // 145 = 5: moving the better state to the larger heat raises the ratio.
        lnR = (hB * pA + hA * pB) - (hA * pA + hB * pB);
    }

    const bool accepted = RandomNumber(seed) < AcceptanceProbability(lnR);
    if (accepted) {
        int slot = chainId[a];
        chainId[a] = chainId[b];
        chainId[b] = slot;
        // The stored likelihoods were computed under the old weights; left in place, they would
        // falsify the next ratio.
        if (reweighting) {
            curLnL[a] = lnA;
            curLnL[b] = lnB;
            // Each division's stored value too, so that a later LogLike
            // adds the right values of the divisions it does not recompute.
            if (chainParams.runWithData == 1) {
                for (int d = 0; d < numCurrentDivisions; d++) {
                    modelInfo[d].lnLike[a][curState[a]] = divisionLnA[d];
                    modelInfo[d].lnLike[b][curState[b]] = divisionLnB[d];
                }
            }
        }
    }

    // For a = 6, b = 5 and n = 4 this gives run 1, i = 1 and j = 2.
    const int lo = a < b ? a : b;
    const int hi = a < b ? b : a;
    const int run = lo / n;
    const int i = lo % n;
    const int j = hi % n;
    swapInfo[run][j][i]++;
    if (accepted)
        swapInfo[run][i][j]++;
    return 0;
}

int SwapChainsOfRuns(int *seed)
{
    const int n = chainParams.numChains;
    for (int r = 0; r < chainParams.numRuns; r++) {
        // With n = 4 the sweep tries 3-2, 2-1 and 1-0, so one slot can pass down through several
        // chains. numSwaps applies just to the random pairs.
        if (chainParams.swapDescendAll == 1) {
            for (int k = n - 1; k >= 1; k--)
                if (TrySwapChains(r * n + k, r * n + k - 1, seed) == 1)
                    return 1;
        } else {
            for (int s = 0; s < chainParams.numSwaps; s++) {
                int a, b;
                PickSwapChains(&a, &b, r);
                if (TrySwapChains(a, b, seed) == 1)
                    return 1;
            }
        }
    }
    return 0;
}
