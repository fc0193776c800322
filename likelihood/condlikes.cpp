// Down-pass, root and scaler kernels: the conditional likelihoods of an
// interior node from its neighbours, and their rescaling.
//
// These are the scalar reference kernels. All arithmetic is single
// precision; every sum over states runs from the first state to the last
// (sum = 0, then sum += P(i, j) x L(j) for j = 0, 1, ...), the four-state
// kernels writing the same order out. A vectorised twin must keep this order
// lane by lane.
#include "likelihood/likelihood.h"

#include "mcmc/mcmc.h"

#include <cmath>

// ---------------------------------------------------------------------------
// Kernels over arrays
// ---------------------------------------------------------------------------
namespace {

// Plain loops over float arrays compute a node's values from its neighbours' values and transition
// matrices, or from per-tip tables that turn the matrix sum into a lookup. The entry points at the
// end take a node, a division and a chain, turn them into pointers and sizes, and hand these to a
// kernel. A pass flips the node's clSpace bit before writing, so the previous values stay in the
// node's other row. The scaler has to run after the pass on the same node, since it reads the
// flipped bit to find the values and to tell the new scaler row from the old.
inline float RowSum(int n, const float *p, const float *l)
{
    float sum = 0.0f;
    for (int j = 0; j < n; j++)
        sum += p[j] * l[j];
    return sum;
}

inline float RowSum4(const float *p, const float *l)
{
    // The additions associate from the left, so the roundings match RowSum with n = 4; the 0.0f
    // that RowSum starts from adds no rounding of its own.
    return p[0] * l[0] + p[1] * l[1] + p[2] * l[2] + p[3] * l[3];
}

} // namespace

// For each category the table holds s + 1 blocks of n floats, one block per observed state and one
// extra, so it needs nCats * (s + 1) * n floats. With n = s = 4 a category takes 20 floats,
// observed state 2 starts at float 8 and the extra block at float 16.
void BuildTipTable(int nCats, int n, int s, const float *ti, float *table)
{
    // Requires n to be a multiple of s. With n = 8 and s = 4 there are two classes, and the block
    // of observed state 1 adds columns 1 and 5 of each row.
    int classes = n / s;
    for (int k = 0; k < nCats; k++) {
        const float *p = ti + (size_t)k * n * n;
        float *t = table + (size_t)k * (s + 1) * n;
        for (int block = 0; block < s; block++) {
            for (int i = 0; i < n; i++) {
                float sum = 0.0f;
                for (int h = 0; h < classes; h++)
                    sum += p[i * n + block + h * s];
                t[block * n + i] = sum;
            }
        }
        // The extra block makes a tip's factor exactly 1, so a tip whose offset points here leaves
        // the product unchanged.
        for (int i = 0; i < n; i++)
            t[s * n + i] = 1.0f;
    }
}

// Values lie character by character, then category by category, with n floats in each block. A
// null tsL or tsR means that side is summed in full; otherwise its table is built into preL or
// preR first, and the entries of tsL or tsR are float offsets into a category's table, not state
// numbers.
void CondLikeDownKernel(int nChars, int nCats, int n, int s, const float *clL, const float *clR, const float *tiL,
                        const float *tiR, const int *tsL, const int *tsR, float *preL, float *preR, float *clP)
{
    if (tsL != nullptr)
        BuildTipTable(nCats, n, s, tiL, preL);
    if (tsR != nullptr)
        BuildTipTable(nCats, n, s, tiR, preR);
    size_t tableSize = (size_t)(s + 1) * n;
    for (int c = 0; c < nChars; c++) {
        for (int k = 0; k < nCats; k++) {
            const float *pL = tiL + (size_t)k * n * n;
            const float *pR = tiR + (size_t)k * n * n;
            for (int i = 0; i < n; i++) {
                // With n = s = 4, k = 1 and tsL[c] = 8, this reads preL[28 + i], the factor of
                // observed state 2 in the second category.
                float a = tsL != nullptr ? preL[k * tableSize + tsL[c] + i] : RowSum(n, pL + i * n, clL);
                float b = tsR != nullptr ? preR[k * tableSize + tsR[c] + i] : RowSum(n, pR + i * n, clR);
                clP[i] = a * b;
            }
            // The child pointers advance even when a table supplies the factor, so a side with
            // full sums stays in step with clP whatever the other side does.
            clL += n;
            clR += n;
            clP += n;
        }
    }
}

// The same product with the sizes fixed: a matrix is 4 x 4 = 16 floats and a category's table is 5
// x 4 = 20.
void CondLikeDownKernel_Nuc4(int nChars, int nCats, const float *clL, const float *clR, const float *tiL,
                             const float *tiR, const int *tsL, const int *tsR, float *preL, float *preR, float *clP)
{
    if (tsL != nullptr)
        BuildTipTable(nCats, 4, 4, tiL, preL);
    if (tsR != nullptr)
        BuildTipTable(nCats, 4, 4, tiR, preR);
    for (int c = 0; c < nChars; c++) {
        for (int k = 0; k < nCats; k++) {
            const float *pL = tiL + k * 16, *pR = tiR + k * 16;
            const float *tL = tsL != nullptr ? preL + k * 20 + tsL[c] : nullptr;
            const float *tR = tsR != nullptr ? preR + k * 20 + tsR[c] : nullptr;
            for (int i = 0; i < 4; i++) {
                float a = tL != nullptr ? tL[i] : RowSum4(pL + 4 * i, clL);
                float b = tR != nullptr ? tR[i] : RowSum4(pR + 4 * i, clR);
                clP[i] = a * b;
            }
            clL += 4;
            clR += 4;
            clP += 4;
        }
    }
}

// Adds a third factor to the down-pass product: the values clA on the far side of the node's own
// branch, carried over by tiA. The choice between table and full sum can change the last bits,
// because the extra table block is exactly 1 while a summed matrix row may round to a neighbour of
// 1. Another implementation therefore has to choose the same way for each factor.
void CondLikeRootKernel(int nChars, int nCats, int n, int s, const float *clL, const float *clR, const float *clA,
                        const float *tiL, const float *tiR, const float *tiA, const int *tsL, const int *tsR,
                        const int *tsA, float *preL, float *preR, float *preA, float *clP)
{
    if (tsA == nullptr) {
        tsL = nullptr;          // every factor a full sum
        tsR = nullptr;
    }
    if (tsL != nullptr)
        BuildTipTable(nCats, n, s, tiL, preL);
    if (tsR != nullptr)
        BuildTipTable(nCats, n, s, tiR, preR);
    if (tsA != nullptr)
        BuildTipTable(nCats, n, s, tiA, preA);
    // With both children able to use their tables neither does.
    bool useL = tsL != nullptr && tsR == nullptr;
    // Both flags are computed after the reset above, so a null tsA turns both off. The ancestor's
    // table does not depend on them and is used whenever tsA is given.
    bool useR = tsR != nullptr && tsL == nullptr;
    size_t tableSize = (size_t)(s + 1) * n;
    for (int c = 0; c < nChars; c++) {
        for (int k = 0; k < nCats; k++) {
            const float *pL = tiL + (size_t)k * n * n;
            const float *pR = tiR + (size_t)k * n * n;
            const float *pA = tiA + (size_t)k * n * n;
            for (int i = 0; i < n; i++) {
                float a = useL ? preL[k * tableSize + tsL[c] + i] : RowSum(n, pL + i * n, clL);
                float b = useR ? preR[k * tableSize + tsR[c] + i] : RowSum(n, pR + i * n, clR);
                float r = tsA != nullptr ? preA[k * tableSize + tsA[c] + i] : RowSum(n, pA + i * n, clA);
                clP[i] = a * b * r;
            }
            clL += n;
            clR += n;
            clA += n;
            clP += n;
        }
    }
}

// The table choice has to stay the same as in CondLikeRootKernel, or the two could round
// differently for n = s = 4.
void CondLikeRootKernel_Nuc4(int nChars, int nCats, const float *clL, const float *clR, const float *clA,
                             const float *tiL, const float *tiR, const float *tiA, const int *tsL, const int *tsR,
                             const int *tsA, float *preL, float *preR, float *preA, float *clP)
{
    if (tsA == nullptr) {
        tsL = nullptr;
        tsR = nullptr;
    }
    if (tsL != nullptr)
        BuildTipTable(nCats, 4, 4, tiL, preL);
    if (tsR != nullptr)
        BuildTipTable(nCats, 4, 4, tiR, preR);
    if (tsA != nullptr)
        BuildTipTable(nCats, 4, 4, tiA, preA);
    bool useL = tsL != nullptr && tsR == nullptr;
    bool useR = tsR != nullptr && tsL == nullptr;
    for (int c = 0; c < nChars; c++) {
        for (int k = 0; k < nCats; k++) {
            const float *pL = tiL + k * 16, *pR = tiR + k * 16, *pA = tiA + k * 16;
            for (int i = 0; i < 4; i++) {
                float a = useL ? preL[k * 20 + tsL[c] + i] : RowSum4(pL + 4 * i, clL);
                float b = useR ? preR[k * 20 + tsR[c] + i] : RowSum4(pR + 4 * i, clR);
                float r = tsA != nullptr ? preA[k * 20 + tsA[c] + i] : RowSum4(pA + 4 * i, clA);
                clP[i] = a * b * r;
            }
            clL += 4;
            clR += 4;
            clA += 4;
            clP += 4;
        }
    }
}

// siteScalers holds running sums of logarithms over nodes. This node's old share is taken out
// first and its new one added after, while cl is divided by each character's largest value.
void ScaleCondLikesKernel(int nChars, int valuesPerChar, float *cl, const float *oldNodeScalers,
                          float *newNodeScalers, float *siteScalers, int subtractOld, int doScale)
{
    // This comes before the doScale test so that a node which is no longer rescaled still gives up
    // its earlier share. oldNodeScalers is read only here.
    if (subtractOld)
        for (int c = 0; c < nChars; c++)
            siteScalers[c] -= oldNodeScalers[c];
    if (!doScale)
        return;
    for (int c = 0; c < nChars; c++) {
        float *v = cl + (size_t)c * valuesPerChar;
        float m = v[0];
        for (int j = 1; j < valuesPerChar; j++)
            if (v[j] > m)
                m = v[j];
        // Written as a negation so that a NaN in m also lands here. The values stay as they are,
        // and the stored 0 makes a later subtraction for this character change nothing.
        if (!(m > 0.0f)) {
            // Nothing to scale; the site likelihood of 0 fails the evaluation.
            newNodeScalers[c] = 0.0f;
            continue;
        }
        // Multiplying by the reciprocal can round differently from dividing by m, so a matching
        // kernel has to do the same. With values 0.25 and 0.125, r is 4, they become 1 and 0.5,
        // and the logarithm is about -1.386.
        float r = 1.0f / m;
        for (int j = 0; j < valuesPerChar; j++)
            v[j] *= r;
        // The logarithm is taken in double and rounded to float once; the same float is then
        // stored and added, so a later subtraction takes out the amount that went in.
        float lnScaler = (float)std::log((double)m);
        newNodeScalers[c] = lnScaler;
        siteScalers[c] += lnScaler;
    }
}

// ---------------------------------------------------------------------------
// The slot members
// ---------------------------------------------------------------------------
namespace {

// One bit per division, 32 to a word: division 37 is bit 5 of word 1. The final mask drops any
// sign bits that the right shift brings in.
inline int Bit(const int *words, int division)
{
    return (words[division / 32] >> (division % 32)) & 1;
}

inline void Flip(int *words, int division)
{
    words[division / 32] ^= 1 << (division % 32);
}

inline bool IsTip(const TreeNode *p)
{
    return p->left == nullptr;
}

// The current conditional likelihoods of a node for the division.
inline float *ClPart(const TreeNode *p, int division, int chain)
{
    // Each node has two rows, condLikeRowSize floats apart, and the clSpace bit picks one. The
    // same call therefore gives a different address before and after a flip.
    return condLikes[chain][p->index] + (size_t)Bit(p->clSpace, division) * condLikeRowSize +
           modelInfo[division].condLikeStart;
}

// Two matrix rows per node, chosen by the tiSpace bit: index 3 with bit 1 is row 7. The matrices
// belong to the branch above p.
inline const float *TiPart(const TreeNode *p, int division, int chain)
{
    return tiProbs[chain] + (size_t)(2 * p->index + Bit(p->tiSpace, division)) * tiProbRowSize +
           modelInfo[division].tiProbStart;
}

// The termState entries of a tip that can use its shortcut; else nullptr.
inline const int *ShortcutStates(const TreeNode *p, int division, bool mustBeTip)
{
    const ModelInfo *m = &modelInfo[division];
    // An interior child has no observed state, so it is turned away before the lookups by node
    // index.
    if (mustBeTip && !IsTip(p))
        return nullptr;
    // A partly ambiguous tip cannot be described by one table block, so the caller falls back to
    // full sums over its conditional likelihoods.
    if (m->isPartAmbig[p->index] != 0)
        return nullptr;
    return termState + (size_t)p->index * numCompressedChars + m->compCharStart;
}

// A family of kernels over the division: categories, model and observed
// states, and whether the tip shortcut is used.
struct Family {
    int nCats;
    int n;
    // When s equals n, each table block is a single matrix column; a smaller s adds up the columns
    // that share an observed state.
    int s;
    // When false, no term states are looked up and every factor is a full sum, which leaves s
    // without effect.
    bool shortcut;
    bool nuc4;
};

int DownPass(TreeNode *p, int division, int chain, Family f)
{
    const ModelInfo *m = &modelInfo[division];
    // The flip has to come before ClPart(p) is evaluated, so that the result goes to the other row
    // and the previous values survive. The children's bits are left alone, so their current rows
    // are read.
    Flip(p->clSpace, division);
    const int *tsL = f.shortcut ? ShortcutStates(p->left, division, true) : nullptr;
    const int *tsR = f.shortcut ? ShortcutStates(p->right, division, true) : nullptr;
    // The two sides get separate scratch tables because both can be in use within one call.
    if (f.nuc4)
        likeKernels.downNuc4(m->numChars, f.nCats, ClPart(p->left, division, chain),
                                ClPart(p->right, division, chain), TiPart(p->left, division, chain),
                                TiPart(p->right, division, chain), tsL, tsR, preLikes, preLikesR,
                                ClPart(p, division, chain));
    else
        likeKernels.down(m->numChars, f.nCats, f.n, f.s, ClPart(p->left, division, chain),
                           ClPart(p->right, division, chain), TiPart(p->left, division, chain),
                           TiPart(p->right, division, chain), tsL, tsR, preLikes, preLikesR,
                           ClPart(p, division, chain));
    return 0;
}

int RootPass(TreeNode *p, int division, int chain, Family f)
{
    const ModelInfo *m = &modelInfo[division];
    Flip(p->clSpace, division);
    const int *tsL = f.shortcut ? ShortcutStates(p->left, division, true) : nullptr;
    const int *tsR = f.shortcut ? ShortcutStates(p->right, division, true) : nullptr;
    // The ancestor is exempt from the left-child test, so only its ambiguity decides whether its
    // table can be used.
    const int *tsA = f.shortcut ? ShortcutStates(p->anc, division, false) : nullptr;
    if (f.nuc4)
        likeKernels.rootNuc4(m->numChars, f.nCats, ClPart(p->left, division, chain),
                                ClPart(p->right, division, chain), ClPart(p->anc, division, chain),
                                TiPart(p->left, division, chain), TiPart(p->right, division, chain),
                                TiPart(p, division, chain), tsL, tsR, tsA, preLikes, preLikesR, preLikesA,
                                ClPart(p, division, chain));
    else
        likeKernels.root(m->numChars, f.nCats, f.n, f.s, ClPart(p->left, division, chain),
                           ClPart(p->right, division, chain), ClPart(p->anc, division, chain),
                           TiPart(p->left, division, chain), TiPart(p->right, division, chain),
                           TiPart(p, division, chain), tsL, tsR, tsA, preLikes, preLikesR, preLikesA,
                           ClPart(p, division, chain));
    return 0;
}

Family GenericFamily(int division)
{
    const ModelInfo *m = &modelInfo[division];
    return {m->numGammaCats, m->numModelStates, m->numStates, true, false};
}

// Omega categories take the place of gamma categories, and s is set to the full model state count,
// so each table block is one matrix column.
Family OmegaMixFamily(int division)
{
    const ModelInfo *m = &modelInfo[division];
    return {m->numOmegaCats, m->numModelStates, m->numModelStates, true, false};
}

// The categories of a standard character of k states.
inline int StandardCats(const ModelInfo *m, int k)
{
    // Only two-state characters are multiplied by the beta categories. With 5 beta and 4 gamma
    // categories, a two-state character has 20 blocks of 2 floats and a three-state one 4 blocks
    // of 3.
    return k == 2 ? m->numBetaCats * m->numGammaCats : m->numGammaCats;
}

// The state count varies between characters, so the scalar kernel is called for one character at a
// time and the pointers advance by that character's own size. The null term states make every
// factor a full sum.
int StandardPass(TreeNode *p, int division, int chain, bool isRoot)
{
    const ModelInfo *m = &modelInfo[division];
    Flip(p->clSpace, division);
    const float *clL = ClPart(p->left, division, chain);
    const float *clR = ClPart(p->right, division, chain);
    const float *clA = isRoot ? ClPart(p->anc, division, chain) : nullptr;
    const float *tiL = TiPart(p->left, division, chain);
    const float *tiR = TiPart(p->right, division, chain);
    const float *tiA = isRoot ? TiPart(p, division, chain) : nullptr;
    float *clP = ClPart(p, division, chain);
    for (int c = 0; c < m->numChars; c++) {
        int k = m->nStates[c];
        int cats = StandardCats(m, k);
        // Offset of the character's matrices from the start of the division's part, applied alike
        // to every branch.
        int offset = m->tiIndex[c];
        if (isRoot) {
            CondLikeRootKernel(1, cats, k, k, clL, clR, clA, tiL + offset, tiR + offset, tiA + offset, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, clP);
            clA += cats * k;
        } else {
            CondLikeDownKernel(1, cats, k, k, clL, clR, tiL + offset, tiR + offset, nullptr, nullptr, nullptr,
                               nullptr, clP);
        }
        clL += cats * k;
        clR += cats * k;
        clP += cats * k;
    }
    return 0;
}

// The rescaling of node p for the division, nChars characters of
// valuesPerChar values from cl on (or, with valuesPerChar 0, the standard
// characters' own counts).
int Scale(TreeNode *p, int division, int chain, int valuesPerChar)
{
    const ModelInfo *m = &modelInfo[division];
    int bit = Bit(p->clSpace, division);
    // Scaler rows exist only for nodes numbered from numLocalTaxa on, two for each, so p must not
    // have a lower index. With 10 taxa, index 12 and bit 1, the new row is 5 and the old one 4.
    size_t row = (size_t)(p->index - numLocalTaxa) * 2;
    float *newNode = nodeScalers[chain] + (row + bit) * numCompressedChars + m->compCharStart;
    const float *oldNode = nodeScalers[chain] + (row + 1 - bit) * numCompressedChars + m->compCharStart;
    float *site = siteScalers[chain] + (size_t)curState[chain] * numCompressedChars + m->compCharStart;
    // The scalersSet bit records whether the site sums already contain a share of this node. It is
    // cleared here and set again at the end only if the node is rescaled; without the first flip,
    // the second would clear it.
    int subtractOld = Bit(p->scalersSet, division);
    if (subtractOld)
        Flip(p->scalersSet, division);
    int doScale = p->scalerNode == 1;
    float *cl = ClPart(p, division, chain);
    if (valuesPerChar > 0) {
        likeKernels.scale(m->numChars, valuesPerChar, cl, oldNode, newNode, site, subtractOld, doScale);
    } else {
        // Each character has its own number of values, so the scalar kernel runs on one at a time,
        // with the scaler pointers moved by c and cl by the character's count.
        for (int c = 0; c < m->numChars; c++) {
            int k = m->nStates[c];
            int count = k * StandardCats(m, k);
            ScaleCondLikesKernel(1, count, cl, oldNode + c, newNode + c, site + c, subtractOld, doScale);
            cl += count;
        }
    }
    if (doScale)
        Flip(p->scalersSet, division);
    return 0;
}

} // namespace

int CondLikeDown_Nuc4(TreeNode *p, int division, int chain)
{
    return DownPass(p, division, chain, {modelInfo[division].numGammaCats, 4, 4, true, true});
}

int CondLikeDown_Generic(TreeNode *p, int division, int chain)
{
    return DownPass(p, division, chain, GenericFamily(division));
}

int CondLikeDown_OmegaMix(TreeNode *p, int division, int chain)
{
    return DownPass(p, division, chain, OmegaMixFamily(division));
}

// Runs the general kernel with two states and the tip shortcut off, so tips are summed like
// interior nodes.
int CondLikeDown_Restriction(TreeNode *p, int division, int chain)
{
    return DownPass(p, division, chain, {modelInfo[division].numGammaCats, 2, 2, false, false});
}

int CondLikeDown_Standard(TreeNode *p, int division, int chain)
{
    return StandardPass(p, division, chain, false);
}

int CondLikeRoot_Nuc4(TreeNode *p, int division, int chain)
{
    return RootPass(p, division, chain, {modelInfo[division].numGammaCats, 4, 4, true, true});
}

int CondLikeRoot_Generic(TreeNode *p, int division, int chain)
{
    return RootPass(p, division, chain, GenericFamily(division));
}

int CondLikeRoot_OmegaMix(TreeNode *p, int division, int chain)
{
    return RootPass(p, division, chain, OmegaMixFamily(division));
}

int CondLikeRoot_Restriction(TreeNode *p, int division, int chain)
{
    return RootPass(p, division, chain, {modelInfo[division].numGammaCats, 2, 2, false, false});
}

int CondLikeRoot_Standard(TreeNode *p, int division, int chain)
{
    return StandardPass(p, division, chain, true);
}

// The count per character has to equal what the matching passes write, here four states for each
// gamma category; a different count would mix values of neighbouring characters.
int CondLikeScaler_Nuc4(TreeNode *p, int division, int chain)
{
    return Scale(p, division, chain, 4 * modelInfo[division].numGammaCats);
}

int CondLikeScaler_Generic(TreeNode *p, int division, int chain)
{
    const ModelInfo *m = &modelInfo[division];
    return Scale(p, division, chain, m->numModelStates * m->numGammaCats);
}

// Counts omega categories, as OmegaMixFamily does for the passes.
int CondLikeScaler_OmegaMix(TreeNode *p, int division, int chain)
{
    const ModelInfo *m = &modelInfo[division];
    return Scale(p, division, chain, m->numModelStates * m->numOmegaCats);
}

// The 0 makes Scale work out each character's count from its number of states.
int CondLikeScaler_Standard(TreeNode *p, int division, int chain)
{
    return Scale(p, division, chain, 0);
}
