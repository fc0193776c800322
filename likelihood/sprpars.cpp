// The parsimony sets of the parsimony-biased SPR move: a copy of the
// parsimony matrix in its full layout, three set rows per node and chain,
// and the scores of every regraft branch of a pruned tree.
#include "likelihood/likelihood.h"

#include "mcmc/mcmc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

unsigned *sprParsMatrix = nullptr;
unsigned ***sprParsSets = nullptr;
int sprParsRowSize = 0;

namespace {

unsigned *sprParsSetBlock = nullptr;
unsigned **sprParsSetNodes = nullptr;

// a x b x c elements of elementSize bytes, zeroed; nullptr when the product
// overflows or the memory cannot be had.
void *AllocProduct(uint64_t a, uint64_t b, uint64_t c, size_t elementSize)
{
    uint64_t total;
    if (__builtin_mul_overflow(a, b, &total) || __builtin_mul_overflow(total, c, &total) ||
        __builtin_mul_overflow(total, (uint64_t)elementSize, &total) || total > (uint64_t)SIZE_MAX)
        return nullptr;
    return AllocZeroed((size_t)(total > 0 ? total : elementSize));
}

// Row r (0, 1 or 2) of node p for the division that starts at word start.
inline unsigned *SprRow(const TreeNode *p, int r, int chain, int start)
{
    return sprParsSets[chain][p->index] + (size_t)r * sprParsRowSize + start;
}

// One Fitch step over nChars characters of `words` words each into out; the
// weighted changes are summed in single precision and returned. A character
// changes when its two sets have no state in common.
float SprFitchStep(int nChars, int words, const unsigned *a, const unsigned *b, unsigned *out, const float *w)
{
    float changes = 0.0f;
    for (int c = 0; c < nChars; c++) {
        const unsigned *x = a + (size_t)c * words;
        const unsigned *y = b + (size_t)c * words;
        unsigned *z = out + (size_t)c * words;
        unsigned any = 0;
        for (int k = 0; k < words; k++)
            any |= x[k] & y[k];
        if (any != 0) {
            for (int k = 0; k < words; k++)
                z[k] = x[k] & y[k];
        } else {
            for (int k = 0; k < words; k++)
                z[k] = x[k] | y[k];
            changes += w[c];
        }
    }
    return changes;
}

// The weighted characters whose two sets have no state in common.
float SprDisjoint(int nChars, int words, const unsigned *a, const unsigned *b, const float *w)
{
    float changes = 0.0f;
    for (int c = 0; c < nChars; c++) {
        unsigned any = 0;
        for (int k = 0; k < words; k++)
            any |= a[(size_t)c * words + k] & b[(size_t)c * words + k];
        if (any == 0)
            changes += w[c];
    }
    return changes;
}

inline TreeNode *Sibling(const TreeNode *q)
{
    return q->anc->left == q ? q->anc->right : q->anc->left;
}

}  // namespace

int InitSprParsSets()
{
    const int n = numLocalTaxa;
    sprParsRowSize = parsMatrixRowSize;
    LogPrint("%s   Allocating space for SPR parsimony sets\n", indent);
    if (allocFlags[72] == 1) {
        LogPrint("%s   Space for SPR parsimony state sets not free in InitSprParsSets\n", indent);
        return 1;
    }
    const uint64_t K = (uint64_t)numLocalChains;
    const uint64_t W = (uint64_t)sprParsRowSize;
    const uint64_t nodes = (uint64_t)(2 * n - 1);
    sprParsMatrix = (unsigned *)AllocProduct((uint64_t)n, W, 1, sizeof(unsigned));
    sprParsSetBlock = (unsigned *)AllocProduct(K, W * nodes, 3, sizeof(unsigned));
    sprParsSetNodes = (unsigned **)AllocProduct(K, nodes, 1, sizeof(unsigned *));
    sprParsSets = (unsigned ***)AllocProduct(K, 1, 1, sizeof(unsigned **));
    if (sprParsMatrix == nullptr || sprParsSetBlock == nullptr || sprParsSetNodes == nullptr ||
        sprParsSets == nullptr) {
        FreeSprParsSets();
        LogPrint("%s   Problem allocating SPR parsimony state sets\n", indent);
        return 1;
    }
    allocFlags[72] = 1;

    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelInfo *m = &modelInfo[d];
        const size_t count = (size_t)(m->parsMatrixStop - m->parsMatrixStart);
        for (int t = 0; t < n; t++)
            memcpy(sprParsMatrix + (size_t)t * W + m->parsMatrixStart,
                   parsMatrix + (size_t)t * parsMatrixRowSize + m->parsMatrixStart, count * sizeof(unsigned));
        m->sprParsMatrixStart = m->parsMatrixStart;
        m->sprParsMatrixStop = m->parsMatrixStop;
    }

    for (uint64_t c = 0; c < K; c++) {
        sprParsSets[c] = sprParsSetNodes + c * nodes;
        for (uint64_t i = 0; i < nodes; i++)
            sprParsSets[c][i] = sprParsSetBlock + (c * nodes + i) * 3 * W;
        for (int t = 0; t < n; t++)
            memcpy(sprParsSets[c][t], sprParsMatrix + (size_t)t * W, (size_t)W * sizeof(unsigned));
    }
    return 0;
}

void CalcSprParsLengths(int chain, int nCand, int nSub, TreeNode **cand, TreeNode **sub, TreeNode *v,
                        double *lengths)
{
    for (int i = 0; i < nCand; i++)
        lengths[i] = 0.0;
    const int weightRow = chainId[chain] % chainParams.numChains;
    for (int d = 0; d < numCurrentDivisions; d++) {
        const ModelInfo *m = &modelInfo[d];
        if (m->upDateAll != 1)
            continue;
        const int start = m->sprParsMatrixStart;
        const int words = m->nParsIntsPerSite > 0 ? m->nParsIntsPerSite : 1;
        const int nChars = m->numChars;
        const float *w = numSitesOfPat + (size_t)weightRow * numCompressedChars + m->compCharStart;

        // The pruned piece's own sets and length.
        float subLength = 0.0f;
        for (int i = 0; i < nSub; i++) {
            TreeNode *p = sub[i];
            if (p->left == nullptr || p->right == nullptr || p->anc == nullptr)
                continue;
            subLength += SprFitchStep(nChars, words, SprRow(p->left, 0, chain, start),
                                      SprRow(p->right, 0, chain, start), SprRow(p, 0, chain, start), w);
        }

        // Down pass of the remaining tree: row 0 the set below each node.
        for (int i = 0; i < nCand; i++) {
            TreeNode *p = cand[i];
            if (p->anc == nullptr) {
                memcpy(SprRow(p->left, 2, chain, start), SprRow(p, 0, chain, start),
                       (size_t)nChars * words * sizeof(unsigned));
                p->left->parsUp = 0;
                p->parsDown = 0;
            } else if (p->left == nullptr) {
                p->parsDown = 0;
            } else {
                float changes = SprFitchStep(nChars, words, SprRow(p->left, 0, chain, start),
                                             SprRow(p->right, 0, chain, start), SprRow(p, 0, chain, start), w);
                p->parsDown = p->left->parsDown + p->right->parsDown + (int)changes;
            }
        }

        // Up pass, ancestors first: row 2 the set of the tree above each
        // node, row 1 the set of the branch below it seen from both sides.
        for (int i = nCand - 1; i >= 0; i--) {
            TreeNode *q = cand[i];
            if (q->anc == nullptr)
                continue;
            if (q->anc->anc != nullptr) {
                TreeNode *a = q->anc, *s = Sibling(q);
                float changes = SprFitchStep(nChars, words, SprRow(a, 2, chain, start), SprRow(s, 0, chain, start),
                                             SprRow(q, 2, chain, start), w);
                q->parsUp = s->parsDown + a->parsUp + (int)changes;
            }
            float changes = SprFitchStep(nChars, words, SprRow(q, 0, chain, start), SprRow(q, 2, chain, start),
                                         SprRow(q, 1, chain, start), w);
            q->parsTotal = q->parsDown + q->parsUp + (int)changes;
        }

        // The score of each branch: the remaining tree, the piece, and the
        // changes where the piece joins the branch. Divisions add up.
        const unsigned *piece = SprRow(v->left, 0, chain, start);
        for (int i = 0; i < nCand; i++) {
            TreeNode *q = cand[i];
            if (q->anc == nullptr)
                continue;
            float join = SprDisjoint(nChars, words, SprRow(q, 1, chain, start), piece, w);
            lengths[i] += (double)((int)(join + subLength) + q->parsTotal);
        }
    }
}

void FreeSprParsSets()
{
    free(sprParsMatrix);
    free(sprParsSetBlock);
    free(sprParsSetNodes);
    free(sprParsSets);
    sprParsMatrix = nullptr;
    sprParsSetBlock = nullptr;
    sprParsSetNodes = nullptr;
    sprParsSets = nullptr;
}
