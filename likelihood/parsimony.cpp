// Fitch parsimony on the chain trees: the parsimony-model likelihoods (the
// weighted Fitch length turned into a log likelihood, kept incrementally),
// and the down passes, final sets and branch lengths that the parsimony-
// guided moves read. Every character's state set is one 32-bit word.
#include "likelihood/likelihood.h"

#include "mcmc/mcmc.h"

#include <cmath>
#include <cstring>

namespace {

inline int ClBit(const TreeNode *p, int division)
{
    return (p->clSpace[division / 32] >> (division % 32)) & 1;
}

inline void FlipClBit(TreeNode *p, int division)
{
    p->clSpace[division / 32] ^= 1 << (division % 32);
}

// The current set row of node p for division d; tips have one row.
inline unsigned *ParsRow(const TreeNode *p, int division, int chain)
{
    return parsSets[chain][p->index] + (size_t)ClBit(p, division) * parsMatrixRowSize +
           modelInfo[division].parsMatrixStart;
}

inline const float *Weights(int division, int whichSitePats)
{
    return numSitesOfPat + (size_t)whichSitePats * numCompressedChars + modelInfo[division].compCharStart;
}

inline int OwnWeightRow(int chain)
{
    return chainId[chain] % chainParams.numChains;
}

inline bool HasSets(const ModelInfo *m)
{
    return parsSets != nullptr && (m->parsModel == 1 || m->parsSetsNeeded == 1);
}

// The basal node of an unrooted tree: its ancestor, the root, is a tip.
inline bool IsBasal(const Tree *t, const TreeNode *p)
{
    return t->isRooted == 0 && p->anc != nullptr && p->anc->anc == nullptr;
}

// One Fitch step over nChars characters into out; the weighted changes are
// added to *length and, when counts is given, to each character's count.
// Returns whether any set differs from old (when old is given).
bool FitchStep(int nChars, const unsigned *a, const unsigned *b, unsigned *out, const unsigned *old,
               const float *w, float *length, float *counts)
{
    bool changed = false;
    for (int c = 0; c < nChars; c++) {
        unsigned x = a[c] & b[c];
        if (x == 0) {
            x = a[c] | b[c];
            *length += w[c];
            if (counts != nullptr)
                counts[c] += w[c];
        }
        if (old != nullptr && x != old[c])
            changed = true;
        out[c] = x;
    }
    return changed;
}

// The extra change at the basal node: a character whose root-tip set has no
// state in common with the basal node's new set.
void RootTipChanges(int nChars, const unsigned *rootSet, const unsigned *set, const float *w, float *length,
                    float *counts)
{
    for (int c = 0; c < nChars; c++) {
        if ((rootSet[c] & set[c]) == 0) {
            *length += w[c];
            if (counts != nullptr)
                counts[c] += w[c];
        }
    }
}

// The whole weighted length of the division's tree computed afresh in the
// scratch rows, touching no row, bit or stored length of the chain. counts,
// when given, receives the per-character changes (zeroed here).
float ScratchLength(int division, int chain, const float *w, float *counts)
{
    const ModelInfo *m = &modelInfo[division];
    Tree *t = GetTree(m->brlens, chain, curState[chain]);
    const int nChars = m->numChars;
    if (counts != nullptr)
        memset(counts, 0, (size_t)nChars * sizeof(float));
    float length = 0.0f;
    // The scratch row of interior node u is row u - numLocalTaxa.
    auto setOf = [&](const TreeNode *q) -> unsigned * {
        if (q->left == nullptr)
            return ParsRow(q, division, chain);
        return parsScratchSets + (size_t)(q->index - numLocalTaxa) * nChars;
    };
    for (int i = 0; i < t->nIntNodes; i++) {
        TreeNode *p = t->intDownPass[i];
        unsigned *out = setOf(p);
        FitchStep(nChars, setOf(p->left), setOf(p->right), out, nullptr, w, &length, counts);
        if (IsBasal(t, p))
            RootTipChanges(nChars, ParsRow(p->anc, division, chain), out, w, &length, counts);
    }
    return length;
}

double LnStates(int k)
{
    return std::log((double)k);
}

} // namespace

int Likelihood_Pars(TreeNode *, int division, int chain, double *lnL, int whichSitePats)
{
    ModelInfo *m = &modelInfo[division];
    const float *w = Weights(division, whichSitePats);
    const int nChars = m->numChars;
    float weightSum = 0.0f;
    for (int c = 0; c < nChars; c++)
        weightSum += w[c];

    // Another chain's weights (a reweighted swap): the length under them,
    // afresh, leaving the chain's own length, rows and bits as they are.
    if (whichSitePats != OwnWeightRow(chain)) {
        float length = ScratchLength(division, chain, w, nullptr);
        *lnL = -((double)weightSum + length) * LnStates(m->numStates);
        return 0;
    }

    const int state = curState[chain];
    Tree *t = GetTree(m->brlens, chain, state);
    float L = (float)m->parsTreeLength[chain][state];
    // A length kept under other weights (the chain took another heat
    // position in a swap since) is recomputed over every node.
    const bool full = m->parsLengthRow[chain][state] != whichSitePats;
    if (full)
        L = 0.0f;
    float *nodeLens = parsNodeLens[chain] + m->parsNodeLenStart;

    t->root->marked = 1;
    for (int i = t->nIntNodes - 1; i >= 0; i--) {
        TreeNode *p = t->intDownPass[i];
        p->marked = p->upDateCl == 1 && p->anc->marked == 1 && (p->left->upDateCl == 0 || p->right->upDateCl == 0)
                        ? 1
                        : 0;
    }

    for (int i = 0; i < t->nIntNodes; i++) {
        TreeNode *p = t->intDownPass[i];
        if (p->upDateCl == 0 && !full)
            continue;
        const unsigned *left = ParsRow(p->left, division, chain);
        const unsigned *right = ParsRow(p->right, division, chain);
        const unsigned *old = ParsRow(p, division, chain);
        const float oldLen = nodeLens[(size_t)ClBit(p, division) * parsNodeLenRowSize + p->index];
        FlipClBit(p, division);
        unsigned *out = ParsRow(p, division, chain);
        float len = 0.0f;
        bool changed = FitchStep(nChars, left, right, out, old, w, &len, nullptr);
        bool basal = IsBasal(t, p);
        if (basal)
            RootTipChanges(nChars, ParsRow(p->anc, division, chain), out, w, &len, nullptr);
        L = full ? L + len : L + len - oldLen;
        nodeLens[(size_t)ClBit(p, division) * parsNodeLenRowSize + p->index] = len;
        if (!full && !basal && p->marked == 1 && !changed)
            break;
    }

    *lnL = -((double)weightSum + L) * LnStates(m->numStates);
    m->parsTreeLength[chain][state] = L;
    m->parsLengthRow[chain][state] = whichSitePats;
    return 0;
}

int Likelihood_ParsStandard(TreeNode *, int division, int chain, double *lnL, int whichSitePats)
{
    const ModelInfo *m = &modelInfo[division];
    const float *w = Weights(division, whichSitePats);
    const int nChars = m->numChars;
    float *counts = parsScratchCounts;
    if (whichSitePats != OwnWeightRow(chain)) {
        ScratchLength(division, chain, w, counts);
    } else {
        memset(counts, 0, (size_t)nChars * sizeof(float));
        Tree *t = GetTree(m->brlens, chain, curState[chain]);
        float length = 0.0f;
        for (int i = 0; i < t->nIntNodes; i++) {
            TreeNode *p = t->intDownPass[i];
            FlipClBit(p, division);
            unsigned *out = ParsRow(p, division, chain);
            FitchStep(nChars, ParsRow(p->left, division, chain), ParsRow(p->right, division, chain), out, nullptr,
                      w, &length, counts);
            if (IsBasal(t, p))
                RootTipChanges(nChars, ParsRow(p->anc, division, chain), out, w, &length, counts);
        }
    }
    double sum = 0.0;
    for (int c = 0; c < nChars; c++)
        sum += ((double)counts[c] + w[c]) * LnStates(m->nStates[c]);
    *lnL = -sum;
    return 0;
}

int FitchDownPassAll(Tree *t, int chain)
{
    for (int r = 0; r < t->nRelParts; r++) {
        int d = t->relParts[r];
        const ModelInfo *m = &modelInfo[d];
        if (!HasSets(m))
            continue;
        const float *w = Weights(d, OwnWeightRow(chain));
        float unused = 0.0f;
        for (int i = 0; i < t->nIntNodes; i++) {
            TreeNode *p = t->intDownPass[i];
            FitchStep(m->numChars, ParsRow(p->left, d, chain), ParsRow(p->right, d, chain), ParsRow(p, d, chain),
                      nullptr, w, &unused, nullptr);
        }
    }
    return 0;
}

double GetParsimonyLength(Tree *t, int chain)
{
    double total = 0.0;
    for (int r = 0; r < t->nRelParts; r++) {
        int d = t->relParts[r];
        const ModelInfo *m = &modelInfo[d];
        if (!HasSets(m))
            continue;
        const float *w = Weights(d, OwnWeightRow(chain));
        float length = 0.0f;
        for (int i = 0; i < t->nIntNodes; i++) {
            TreeNode *p = t->intDownPass[i];
            unsigned *out = ParsRow(p, d, chain);
            FitchStep(m->numChars, ParsRow(p->left, d, chain), ParsRow(p->right, d, chain), out, nullptr, w,
                      &length, nullptr);
            if (IsBasal(t, p))
                RootTipChanges(m->numChars, ParsRow(p->anc, d, chain), out, w, &length, nullptr);
        }
        total += length;
    }
    return total;
}

int CalcParsBranchLengths(Tree *t, int chain, double *lengths)
{
    for (int i = 0; i < t->nNodes - 1; i++)
        lengths[i] = 0.0;
    for (int r = 0; r < t->nRelParts; r++) {
        int d = t->relParts[r];
        const ModelInfo *m = &modelInfo[d];
        if (!HasSets(m))
            continue;
        const int nChars = m->numChars;
        // Final sets, ancestors first. The top node of a rooted tree has no
        // set above it and keeps its down-pass set.
        for (int i = t->nIntNodes - 1; i >= 0; i--) {
            TreeNode *p = t->intDownPass[i];
            if (t->isRooted == 1 && p->anc->anc == nullptr)
                continue;
            unsigned *P = ParsRow(p, d, chain);
            const unsigned *A = ParsRow(p->anc, d, chain);
            const unsigned *L = ParsRow(p->left, d, chain);
            const unsigned *R = ParsRow(p->right, d, chain);
            for (int c = 0; c < nChars; c++) {
                if ((P[c] & A[c]) != 0)
                    P[c] = P[c] & A[c];
                else if ((L[c] & R[c]) != 0)
                    P[c] = P[c] | (A[c] & (L[c] | R[c]));
                else
                    P[c] = P[c] | A[c];
            }
        }
        const float *w = Weights(d, OwnWeightRow(chain));
        for (int i = 0; i < t->nNodes - 1; i++) {
            TreeNode *p = t->allDownPass[i];
            if (p->anc == nullptr || (t->isRooted == 1 && p->anc->anc == nullptr))
                continue;
            const unsigned *P = ParsRow(p, d, chain);
            const unsigned *A = ParsRow(p->anc, d, chain);
            float len = (float)lengths[i];
            for (int c = 0; c < nChars; c++)
                if ((P[c] & A[c]) == 0)
                    len += w[c];
            lengths[i] = len;
        }
    }
    return 0;
}

void FitchDownPassFromNode(Tree *t, TreeNode *p, int chain)
{
    for (int r = 0; r < t->nRelParts; r++) {
        int d = t->relParts[r];
        const ModelInfo *m = &modelInfo[d];
        if (!HasSets(m))
            continue;
        for (int i = 0; i < t->nNodes; i++)
            t->allDownPass[i]->marked = 0;
        for (TreeNode *q = p; q != nullptr && q->anc != nullptr; q = q->anc)
            q->marked = 1;
        const float *w = Weights(d, OwnWeightRow(chain));
        float unused = 0.0f;
        for (int i = t->nIntNodes - 1; i >= 0; i--) {
            TreeNode *q = t->intDownPass[i];
            if (q->marked != 1)
                continue;
            TreeNode *child = q->left->marked == 1 ? q->right : q->left;
            if (t->isRooted == 1 && q->anc->anc == nullptr) {
                // The top node of a rooted tree: nothing lies above it.
                memcpy(ParsRow(q, d, chain), ParsRow(child, d, chain), (size_t)m->numChars * sizeof(unsigned));
            } else {
                FitchStep(m->numChars, ParsRow(child, d, chain), ParsRow(q->anc, d, chain), ParsRow(q, d, chain),
                          nullptr, w, &unused, nullptr);
            }
            if (q == p)
                break;
        }
    }
}
