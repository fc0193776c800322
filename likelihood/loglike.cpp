// The log likelihood of a chain's current state: the marked transition
// probabilities and conditional likelihoods of every division marked for
// update brought up to date through the division's slots, the division's
// value from its Likelihood slot, and the sum over all divisions with the
// hidden-Markov terms of the autocorrelated gamma model.
#include "likelihood/likelihood.h"

#include "mcmc/mcmc.h"

#include <cmath>

namespace {

inline void FlipBit(int *words, int division)
{
    words[division / 32] ^= 1 << (division % 32);
}

inline int IsBitOfDivision(const int *words, int division)
{
    return (words[division / 32] >> (division % 32)) & 1;
}

// Brings the tree of the division up to date and asks its Likelihood slot;
// 0, or 1 when a slot reported a failure.
int DivisionLnLike(int d, int chain, double *lnL)
{
    ModelInfo *m = &modelInfo[d];
    Tree *t = GetTree(m->brlens, chain, curState[chain]);
    if (m->parsModel != 1) {
        for (int i = 0; i < t->nIntNodes; i++) {
            TreeNode *p = t->intDownPass[i];
            bool isBasal = t->isRooted == 0 && p->anc->anc == nullptr;
            if (p->left->upDateTi == 1) {
                FlipBit(p->left->tiSpace, d);
                if (m->TiProbs(p->left, d, chain) != 0)
                    return 1;
            }
            if (p->right->upDateTi == 1) {
                FlipBit(p->right->tiSpace, d);
                if (m->TiProbs(p->right, d, chain) != 0)
                    return 1;
            }
            if (isBasal && p->upDateTi == 1) {
                FlipBit(p->tiSpace, d);
                if (m->TiProbs(p, d, chain) != 0)
                    return 1;
            }
            if (p->upDateCl == 1) {
                if (isBasal)
                    m->CondLikeRoot(p, d, chain);
                else
                    m->CondLikeDown(p, d, chain);
                if (p->scalerNode == 1 || IsBitOfDivision(p->scalersSet, d))
                    m->CondLikeScaler(p, d, chain);
            }
        }
    }
    *lnL = 0.0;
    return m->Likelihood(t->root->left, d, chain, lnL, chainId[chain] % chainParams.numChains);
}

// The divisions of the hidden-Markov model that division d opens: those of
// its correlation parameter with d's shape parameter.
bool IsInGroup(int d, int other)
{
    return modelInfo[other].shape == modelInfo[d].shape;
}

} // namespace

double LogLike(int chain)
{
    if (chainParams.runWithData == 0)
        return 0.0;

    int state = curState[chain];
    double value[MAX_NUM_DIVS];
    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelInfo *m = &modelInfo[d];
        // A division without a Likelihood slot (continuous data) adds
        // nothing, whatever an earlier run left in its record.
        value[d] = m->Likelihood == nullptr ? 0.0 : m->lnLike[chain][state];
        if (m->upDateAll != 1 || m->Likelihood == nullptr)
            continue;
        if (DivisionLnLike(d, chain, &value[d]) != 0)
            return -INFINITY;
    }

    // One hidden-Markov term per group of divisions sharing a correlation
    // and a shape parameter, computed when any of them was recomputed and
    // held by the first of them; the others hold 0.
    if (adgammaInUse == 1) {
        for (int d = 0; d < numCurrentDivisions; d++)
            modelInfo[d].adgammaDone = 0;
        for (int d = 0; d < numCurrentDivisions; d++) {
            ModelInfo *m = &modelInfo[d];
            if (m->correlation == nullptr || m->adgammaDone == 1)
                continue;
            const Param *correlation = m->correlation;
            bool recomputed = false;
            for (int i = 0; i < correlation->nRelParts; i++) {
                int e = correlation->relParts[i];
                if (IsInGroup(d, e) && modelInfo[e].upDateAll == 1)
                    recomputed = true;
            }
            for (int i = 0; i < correlation->nRelParts; i++) {
                int e = correlation->relParts[i];
                if (IsInGroup(d, e)) {
                    modelInfo[e].adgammaDone = 1;
                    if (recomputed)
                        value[e] = 0.0;
                }
            }
            if (recomputed && LnLikeAdgamma(d, m->correlation, chain, &value[d]) != 0)
                return -INFINITY;
        }
    }

    double total = 0.0;
    for (int d = 0; d < numCurrentDivisions; d++) {
        modelInfo[d].lnLike[chain][state] = value[d];
        total += value[d];
    }
    return total;
}
