// The autocorrelated gamma model: the rate categories of the sites form a
// hidden Markov chain along the alignment. Set-up numbers the chains (one
// per correlation and shape parameter pair), measures the distance of every
// site to its predecessor in its chain and allocates the powers of the
// category transition matrix; the forward recursion over the sites in
// matrix order gives the chain's log likelihood from the per-category site
// likelihoods that Likelihood_Adgamma stored.
#include "likelihood/likelihood.h"

#include "mcmc/mcmc.h"
#include "numeric/numeric.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

int *siteJump = nullptr;
int jumpUsed[MAX_MARKOV_JUMP];
double **markovTis[MAX_MARKOV_JUMP];
double **markovTiExtra = nullptr;

namespace {

constexpr int MAX_HMM_CATS = 20;   // above the largest number of gamma categories
int hmmNumber[MAX_NUM_DIVS];       // per division its hidden Markov chain, from 1; 0 none

// The division (0-based) of character i of the matrix in the current
// partition.
inline int DivisionOf(int i)
{
    return charInfo[i].partitionId[partitionNum - 1] - 1;
}

// The hidden Markov chain of character i; 0 when it belongs to none.
inline int HmmOf(int i)
{
    int d = DivisionOf(i);
    return d >= 0 && d < numCurrentDivisions ? hmmNumber[d] : 0;
}

// A data break after any character from j to i - 1.
bool BreakBetween(int j, int i)
{
    for (int k = j; k < i; k++)
        if (charInfo[k].isBreakAfter == 1)
            return true;
    return false;
}

} // namespace

int InitAdgammaSiteJumps()
{
    if (allocFlags[54] == 1) {
        LogPrint("%s   siteJump not free in InitTermCondLikes\n", indent);
        return 1;
    }
    siteJump = (int *)AllocZeroed((size_t)(numChar > 0 ? numChar : 1) * sizeof(int));
    if (siteJump == nullptr) {
        LogPrint("%s   Problem allocating siteJump in InitTermCondLikes (%d ints)\n", indent, numChar);
        return 1;
    }
    allocFlags[54] = 1;
    for (int d = 0; d < MAX_MARKOV_JUMP; d++)
        jumpUsed[d] = 0;
    for (int d = 0; d < MAX_NUM_DIVS; d++)
        hmmNumber[d] = 0;

    // One chain per correlation parameter and shape: the divisions of the
    // correlation parameter that share the opening division's shape.
    int numHmms = 0, maxCats = 0;
    for (int d = 0; d < numCurrentDivisions; d++) {
        const ModelInfo *m = &modelInfo[d];
        if (m->correlation == nullptr || hmmNumber[d] != 0)
            continue;
        numHmms++;
        if (m->numGammaCats > maxCats)
            maxCats = m->numGammaCats;
        for (int k = 0; k < m->correlation->nRelParts; k++) {
            int e = m->correlation->relParts[k];
            if (modelInfo[e].shape == m->shape)
                hmmNumber[e] = numHmms;
        }
    }

    // Distances: to the nearest earlier character of the same chain, an
    // excluded one too. A data break after any character since the chain's
    // last included one starts the chain afresh, also one hidden before
    // excluded characters.
    int *last = (int *)AllocZeroed((size_t)(numHmms + 1) * 2 * sizeof(int));
    if (last == nullptr) {
        LogPrint("%s   Problem allocating siteJump in InitTermCondLikes (%d ints)\n", indent, numChar);
        return 1;
    }
    int *lastIncluded = last + numHmms + 1;
    for (int h = 0; h <= numHmms; h++)
        last[h] = lastIncluded[h] = -1;
    for (int i = 0; i < numChar; i++) {
        int h = HmmOf(i);
        if (h == 0)
            continue;
        int j = last[h];
        last[h] = i;
        if (charInfo[i].isExcluded == 1)
            continue;
        int k = lastIncluded[h];
        lastIncluded[h] = i;
        if (j < 0)
            continue;
        siteJump[i] = k >= 0 && BreakBetween(k, i) ? 100 : i - j;
        if (siteJump[i] >= 1 && siteJump[i] <= MAX_MARKOV_JUMP)
            jumpUsed[siteJump[i] - 1] = 1;
    }
    free(last);

    for (int h = 1; h <= numHmms; h++) {
        bool used = false;
        for (int i = 0; i < numChar && !used; i++)
            used = charInfo[i].isExcluded == 0 && HmmOf(i) == h;
        if (!used) {
            LogPrint("%s   ERROR: HMM model %d is empty.\n", indent, h);
            return 1;
        }
    }

    if (allocFlags[55] == 1) {
        LogPrint("%s   markovTis not free in InitTermCondLikes\n", indent);
        return 1;
    }
    bool failed = false;
    for (int d = 0; d < MAX_MARKOV_JUMP; d++) {
        markovTis[d] = nullptr;
        if (d == 0 || jumpUsed[d] == 1) {
            markovTis[d] = AllocateSquareDoubleMatrix(maxCats);
            failed = failed || markovTis[d] == nullptr;
        }
    }
    markovTiExtra = AllocateSquareDoubleMatrix(maxCats);
    failed = failed || markovTiExtra == nullptr;
    if (failed) {
        LogPrint("%s   Problem allocating MarkovTis in InitTermCondLikes (%d CldFlt)\n", indent, 800);
        FreeMarkovTis();
        return 1;
    }
    allocFlags[55] = 1;
    return 0;
}

int LnLikeAdgamma(int division, Param *correlation, int chain, double *lnL)
{
    const ModelInfo *m = &modelInfo[division];
    const int K = m->numGammaCats;
    const int state = curState[chain];

    // M and the powers of the distances in use up to 10.
    const double *M = GetParamSubVals(correlation, chain, state);
    for (int i = 0; i < K; i++)
        for (int j = 0; j < K; j++)
            markovTis[0][i][j] = M[i * K + j];
    for (int d = 2; d <= MAX_MARKOV_JUMP; d++) {
        if (jumpUsed[d - 1] != 1)
            continue;
        if (d == 2 || jumpUsed[d - 2] == 1)
            MultiplyMatrices(K, markovTis[d - 2], markovTis[0], markovTis[d - 1]);
        else
            MultiplyMatrixNTimes(K, markovTis[0], d, markovTis[d - 1]);
    }

    bool inHmm[MAX_NUM_DIVS] = {};
    for (int k = 0; k < correlation->nRelParts; k++) {
        int e = correlation->relParts[k];
        if (modelInfo[e].shape == m->shape)
            inHmm[e] = true;
    }

    const double stationary = (double)(1.0f / (float)K);
    const double *probRow = rateProbs[chain] + (size_t)state * rateProbRowSize;
    const float *scalerRow = siteScalers[chain] + (size_t)state * numCompressedChars;
    double alpha[MAX_HMM_CATS], beta[MAX_HMM_CATS];
    bool started = false;
    double value = 0.0;
    for (int i = 0; i < numChar; i++) {
        if (charInfo[i].isExcluded == 1)
            continue;
        int e = DivisionOf(i);
        if (e < 0 || e >= numCurrentDivisions || !inHmm[e])
            continue;
        const ModelInfo *me = &modelInfo[e];
        int c = compCharPos[i];
        const double *like = probRow + me->rateProbStart + (size_t)(c - me->compCharStart) * K;
        if (!started) {
            for (int k = 0; k < K; k++)
                beta[k] = like[k];
            started = true;
        } else {
            int D = siteJump[i];
            if (D >= 100) {
                double sum = 0.0;
                for (int j = 0; j < K; j++)
                    sum += alpha[j];
                for (int k = 0; k < K; k++)
                    beta[k] = like[k] * stationary * sum;
            } else {
                double **power;
                if (D <= MAX_MARKOV_JUMP) {
                    power = markovTis[D - 1];
                } else {
                    MultiplyMatrixNTimes(K, markovTis[0], D, markovTiExtra);
                    power = markovTiExtra;
                }
                for (int k = 0; k < K; k++) {
                    double sum = 0.0;
                    for (int j = 0; j < K; j++)
                        sum += power[k][j] * alpha[j];
                    beta[k] = like[k] * sum;
                }
            }
        }
        double largest = beta[0];
        for (int k = 1; k < K; k++)
            if (beta[k] > largest)
                largest = beta[k];
        if (!(largest > 0.0)) {
            // A site no category explains: no finite value.
            *lnL = -INFINITY;
            return 0;
        }
        for (int k = 0; k < K; k++)
            alpha[k] = beta[k] / largest;
        value += std::log(largest) + scalerRow[c];
    }
    if (started) {
        double sum = 0.0;
        for (int k = 0; k < K; k++)
            sum += alpha[k];
        value += std::log(stationary * sum);
    }
    *lnL = value;
    return 0;
}

void FreeSiteJump()
{
    free(siteJump);
    siteJump = nullptr;
}

void FreeMarkovTis()
{
    for (int d = 0; d < MAX_MARKOV_JUMP; d++) {
        if (markovTis[d] != nullptr)
            FreeSquareDoubleMatrix(markovTis[d]);
        markovTis[d] = nullptr;
    }
    if (markovTiExtra != nullptr)
        FreeSquareDoubleMatrix(markovTiExtra);
    markovTiExtra = nullptr;
}
