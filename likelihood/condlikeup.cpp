// The up pass of the ancestral-state output: for an interior node, its own
// subtree's conditional likelihoods joined with those of the rest of the
// tree, carried down its branch from its ancestor. Written into the node's
// other (non-current) row; nothing the chain's likelihood reads changes.
#include "likelihood/likelihood.h"

#include "mcmc/mcmc.h"

#include <cstring>

namespace {

constexpr int MAX_UP_STATES = 64;

inline int Bit(const int *words, int division)
{
    return (words[division / 32] >> (division % 32)) & 1;
}

// Down(p): the current row; Out(p): the other one.
inline float *Row(const TreeNode *p, int division, int chain, int other)
{
    int bit = Bit(p->clSpace, division) ^ other;
    return condLikes[chain][p->index] + (size_t)bit * condLikeRowSize + modelInfo[division].condLikeStart;
}

inline const float *TiPart(const TreeNode *p, int division, int chain)
{
    return tiProbs[chain] + (size_t)(2 * p->index + Bit(p->tiSpace, division)) * tiProbRowSize +
           modelInfo[division].tiProbStart;
}

} // namespace

void CondLikeUpKernel(int nCats, int n, const float *P, const float *up, const float *down, float *out)
{
    float q[MAX_UP_STATES];
    for (int k = 0; k < nCats; k++, P += n * n, up += n, down += n, out += n) {
        for (int j = 0; j < n; j++) {
            float sum = 0.0f;
            for (int m = 0; m < n; m++)
                sum += P[j * n + m] * down[m];
            q[j] = sum == 0.0f ? 0.0f : up[j] / sum;
        }
        // Down the branch with P read from p's side (row i): with the
        // frequencies multiplied in at p by the printing, the product
        // pi(i) P(i, j) equals pi(j) P(j, i) of a reversible model, so the
        // marginal is that of the rest of the tree rooted at a.
        for (int i = 0; i < n; i++) {
            float sum = 0.0f;
            for (int j = 0; j < n; j++)
                sum += P[i * n + j] * q[j];
            out[i] = down[i] * sum;
        }
    }
}

namespace {

// The node below the root copies its own block; true when p is that node.
bool CopiedBelowRoot(TreeNode *p, int division, int chain)
{
    if (p->anc->anc != nullptr)
        return false;
    const ModelInfo *m = &modelInfo[division];
    memcpy(Row(p, division, chain, 1), Row(p, division, chain, 0),
           (size_t)(m->condLikeStop - m->condLikeStart) * sizeof(float));
    return true;
}

int UpPass(TreeNode *p, int division, int chain, int n)
{
    if (CopiedBelowRoot(p, division, chain))
        return 0;
    const ModelInfo *m = &modelInfo[division];
    const int g = m->numGammaCats;
    const float *up = Row(p->anc, division, chain, 1);
    const float *down = Row(p, division, chain, 0);
    float *out = Row(p, division, chain, 1);
    const float *P = TiPart(p, division, chain);
    const size_t block = (size_t)g * n;
    for (int c = 0; c < m->numChars; c++)
        CondLikeUpKernel(g, n, P, up + c * block, down + c * block, out + c * block);
    return 0;
}

} // namespace

int CondLikeUp_Nuc4(TreeNode *p, int division, int chain)
{
    return UpPass(p, division, chain, 4);
}

int CondLikeUp_Generic(TreeNode *p, int division, int chain)
{
    return UpPass(p, division, chain, modelInfo[division].numModelStates);
}

int CondLikeUp_Restriction(TreeNode *p, int division, int chain)
{
    return UpPass(p, division, chain, 2);
}

int CondLikeUp_Standard(TreeNode *p, int division, int chain)
{
    if (CopiedBelowRoot(p, division, chain))
        return 0;
    const ModelInfo *m = &modelInfo[division];
    const float *up = Row(p->anc, division, chain, 1);
    const float *down = Row(p, division, chain, 0);
    float *out = Row(p, division, chain, 1);
    const float *P = TiPart(p, division, chain);
    for (int c = 0; c < m->numChars; c++) {
        int k = m->nStates[c];
        int cats = k == 2 ? m->numBetaCats * m->numGammaCats : m->numGammaCats;
        CondLikeUpKernel(cats, k, P + m->tiIndex[c], up, down, out);
        up += cats * k;
        down += cats * k;
        out += cats * k;
    }
    return 0;
}
