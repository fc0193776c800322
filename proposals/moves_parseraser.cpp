// The parsimony eraser: a random piece of six terminals is erased from an
// unrooted tree and redrawn among all 945 topologies of its terminals and the
// rest of the tree, each weighted by its parsimony length, and its eleven
// branches get new lengths from Beta distributions centred on their parsimony
// branch lengths. The piece is worked on in small scratch trees whose nodes
// stand for nodes of the chain tree and reach the chain's parsimony sets
// through their index and clSpace words.
#include "proposals/proposals.h"

#include "likelihood/likelihood.h"
#include "numeric/numeric.h"
#include "shell/shell.h"

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kOneThird = 0.3333333333333333;
constexpr int PIECE_WIDTH = 7;             // GetRandomEmbeddedSubtree's width: six terminals
constexpr int PIECE_TAXA = 7;              // the scratch tree: six terminals and the root tip
constexpr int PIECE_BRANCHES = 11;
constexpr int BRLENS_ROW = 14;             // brlensCur: four rows of 14, 11 used
constexpr double ERASER_WARP = 0.2;        // probability of change per character
constexpr double ERASER_BETA_SCALE = 0.05; // Beta concentration per change

inline bool HasSets(const ModelInfo *m)
{
    return parsSets != nullptr && (m->parsModel == 1 || m->parsSetsNeeded == 1);
}

inline unsigned *ParsRow(const TreeNode *p, int division, int chain)
{
    const int bit = (p->clSpace[division / 32] >> (division % 32)) & 1;
    return parsSets[chain][p->index] + (size_t)bit * parsMatrixRowSize + modelInfo[division].parsMatrixStart;
}

// r and every node on the way up from it to the node below the root get the
// set of the tree outside their child below (below is r's child toward the
// piece): the Fitch set of r's other child and of what lies above r.
void SetOutsideSets(Tree *t, TreeNode *r, TreeNode *below, int chain)
{
    if (r->anc->anc != nullptr)
        SetOutsideSets(t, r->anc, r, chain);
    TreeNode *other = r->left == below ? r->right : r->left;
    for (int k = 0; k < t->nRelParts; k++) {
        const int d = t->relParts[k];
        const ModelInfo *m = &modelInfo[d];
        if (!HasSets(m))
            continue;
        const unsigned *a = ParsRow(other, d, chain);
        const unsigned *b = ParsRow(r->anc, d, chain);
        unsigned *out = ParsRow(r, d, chain);
        for (int c = 0; c < m->numChars; c++) {
            unsigned x = a[c] & b[c];
            out[c] = x != 0 ? x : (a[c] | b[c]);
        }
    }
}

// ln B(a, b) = ln Gamma(a) + ln Gamma(b) - ln Gamma(a + b).
double LnBeta(double a, double b)
{
    return LnGamma(a) + LnGamma(b) - LnGamma(a + b);
}

// pow for the few exponents (differences of lengths) one search meets: the
// same value as pow itself, remembered per base and exponent.
struct PowMemo {
    static constexpr int SIZE = 16;
    double base[SIZE], exponent[SIZE], value[SIZE];
    int used = 0, next = 0;
    double Pow(double b, double e)
    {
        for (int i = 0; i < used; i++)
            if (base[i] == b && exponent[i] == e)
                return value[i];
        const double v = std::pow(b, e);
        base[next] = b;
        exponent[next] = e;
        value[next] = v;
        next = (next + 1) % SIZE;
        if (used < SIZE)
            used++;
        return v;
    }
};
PowMemo powMemo;

void RebuildDownPass(Tree *t)
{
    int intCount = 0, allCount = 0;
    GetTreeDownPass(t, t->root, &intCount, &allCount);
}

// The storage of one call of the move, released on every return.
struct EraserScratch {
    double *brlensCur = nullptr;
    Tree *subtree = nullptr;
    Tree *subtree1 = nullptr;
    TreeNode **leaf = nullptr;
    ~EraserScratch()
    {
        free(brlensCur);
        if (subtree != nullptr)
            FreeTree(subtree);
        if (subtree1 != nullptr)
            FreeTree(subtree1);
        free(leaf);
    }
};

}  // namespace

void FitchDownPassOutsidePiece(Tree *t, TreeNode *top, int chain)
{
    if (top->anc == nullptr || top->anc->anc == nullptr)
        return;           // the root tip above the piece holds its own set
    SetOutsideSets(t, top->anc, top, chain);
}

void CopySubtreeToTree(Tree *t, Tree *subtree)
{
    const int capacity = subtree->nNodes;
    for (int i = 0; i < capacity; i++) {
        TreeNode *s = &subtree->nodes[i];
        ResetTreeNode(s);
        s->left = s->right = s->anc = nullptr;
    }
    subtree->root = nullptr;
    int next = 0;
    auto copied = [&](int index) -> TreeNode * {
        for (int k = 0; k < next; k++)
            if (subtree->nodes[k].index == index)
                return &subtree->nodes[k];
        return nullptr;
    };
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *m = t->allDownPass[i];
        if (m->marked != 1)
            continue;
        assert(next < capacity);
        if (next >= capacity)
            break;
        TreeNode *s = &subtree->nodes[next++];
        s->index = m->index;
        s->length = m->length;
        memcpy(s->clSpace, m->clSpace, sizeof(s->clSpace));
        if (m->left != nullptr && m->left->marked == 1 && m->right != nullptr) {
            TreeNode *l = copied(m->left->index);
            TreeNode *r = copied(m->right->index);
            assert(l != nullptr && r != nullptr);
            s->left = l;
            s->right = r;
            if (l != nullptr)
                l->anc = s;
            if (r != nullptr)
                r->anc = s;
        }
        if (m->anc != nullptr && m->anc->marked != 1) {
            // m is the top of the piece: the node above it becomes the root tip.
            assert(next < capacity);
            if (next >= capacity)
                break;
            TreeNode *root = &subtree->nodes[next++];
            root->left = s;
            s->anc = root;
            root->length = 0.0;
            root->index = m->anc->index;
            memcpy(root->clSpace, m->anc->clSpace, sizeof(root->clSpace));
            subtree->root = root;
        }
    }
    if (subtree->root != nullptr)
        RebuildDownPass(subtree);
    subtree->isRooted = t->isRooted;
    subtree->nRelParts = t->nRelParts;
    subtree->relParts = t->relParts;
}

int ExhaustiveParsimonySearchStart(Tree *subtree, int chain, TreeInfo *tInfo)
{
    int nLeaves = 0, nVertices = 0;
    for (int i = 0; i < subtree->nNodes; i++) {
        TreeNode *p = subtree->allDownPass[i];
        if (p->left != nullptr && p->right != nullptr)
            tInfo->vertex[nVertices++] = p;
        else
            tInfo->leaf[nLeaves++] = p;
    }
    const int n = subtree->nIntNodes;
    TreeNode *root = tInfo->leaf[n + 1];
    TreeNode *v = tInfo->vertex[0];
    v->left = tInfo->leaf[0];
    v->right = tInfo->leaf[1];
    tInfo->leaf[0]->anc = v;
    tInfo->leaf[1]->anc = v;
    root->left = v;
    root->right = nullptr;
    root->anc = nullptr;
    v->anc = root;
    subtree->root = root;
    ExhaustiveParsimonySearch(subtree, chain, 2, tInfo);
    return 0;
}

void ExhaustiveParsimonySearch(Tree *subtree, int chain, int depth, TreeInfo *tInfo)
{
    if (depth == subtree->nIntNodes + 1) {
        RebuildDownPass(subtree);
        tInfo->curScore = GetParsimonyLength(subtree, chain);
        const double warp = tInfo->warp;
        const double r = (warp * kOneThird) / (1.0 - warp);
        if (tInfo->curScore < tInfo->minScore) {
            tInfo->totalProb = tInfo->totalProb * powMemo.Pow(r, tInfo->minScore - tInfo->curScore) + 1.0;
            tInfo->minScore = tInfo->curScore;
        } else {
            tInfo->totalProb += powMemo.Pow(warp * kOneThird, tInfo->curScore - tInfo->minScore) *
                                powMemo.Pow(1.0 - warp, tInfo->minScore - tInfo->curScore);
        }
        return;
    }
    TreeNode *leafToAdd = tInfo->leaf[depth];
    TreeNode *v = tInfo->vertex[depth - 1];
    leafToAdd->anc = v;
    v->right = leafToAdd;
    for (int i = 0; i < 2 * depth - 1; i++) {
        TreeNode *b = i < depth ? tInfo->leaf[i] : tInfo->vertex[i - depth];
        TreeNode *a = b->anc;
        v->left = b;
        v->anc = a;
        if (a->left == b)
            a->left = v;
        else
            a->right = v;
        b->anc = v;
        ExhaustiveParsimonySearch(subtree, chain, depth + 1, tInfo);
        if (tInfo->stopProb > 0.0 && tInfo->stopProb <= tInfo->totalProb)
            return;
        b->anc = a;
        if (a->left == v)
            a->left = b;
        else
            a->right = b;
    }
}

int Move_ParsEraser1(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *)
{
    (void)RandomNumber(seed);
    *lnProposalRatio = 0.0;
    *lnPriorRatio = 0.0;

    if (param->nSubParams < 1)
        return 1;
    BrlenBounds b;
    if (GetBrlenBounds(param->subParams[0], 1, &b) == 1)
        return 1;
    const double pMin = 3.0 * (0.25 - 0.25 * std::exp(-4.0 / 3.0 * b.min));
    const double pMax = 3.0 * (0.25 - 0.25 * std::exp(-4.0 / 3.0 * b.max));

    Tree *t = GetTree(param, chain, curState[chain]);
    EraserScratch s;
    s.brlensCur = (double *)AllocZeroed(4 * BRLENS_ROW * sizeof(double));
    if (s.brlensCur == nullptr) {
        LogPrint("%s   ERROR: Could not allocate brlensCur\n", indent);
        return 1;
    }
    s.subtree = AllocateTree(PIECE_TAXA, 0);
    if (s.subtree == nullptr) {
        LogPrint("%s   ERROR: Could not allocate subtree\n", indent);
        return 1;
    }
    s.subtree1 = AllocateTree(PIECE_TAXA, 0);
    if (s.subtree1 == nullptr) {
        LogPrint("%s   ERROR: Could not allocate subtree1\n", indent);
        return 1;
    }
    s.leaf = (TreeNode **)AllocZeroed((size_t)t->nNodes * sizeof(TreeNode *));
    if (s.leaf == nullptr) {
        LogPrint("%s   ERROR: Could not allocate tInfo.leaf\n", indent);
        return 1;
    }
    TreeInfo tInfo;
    tInfo.leaf = s.leaf;
    tInfo.vertex = s.leaf + (t->nNodes - t->nIntNodes);
    double *oldLengths = s.brlensCur;
    double *newLengths = s.brlensCur + BRLENS_ROW;
    double *oldParsLengths = s.brlensCur + 2 * BRLENS_ROW;
    double *newParsLengths = s.brlensCur + 3 * BRLENS_ROW;

    int nOld = 0;
    if (GetRandomEmbeddedSubtree(t, PIECE_WIDTH, seed, &nOld) == 1 || nOld == 0) {
        LogPrint("%s   ERROR: Could not get subtree\n", indent);
        return 1;
    }

    for (int i = 0; i < t->nIntNodes; i++) {
        TreeNode *p = t->intDownPass[i];
        if (p->marked == 1) {
            p->upDateTi = 1;
            p->upDateCl = 1;
        } else if (p->left->upDateCl == 1 || p->right->upDateCl == 1) {
            p->upDateCl = 1;
        }
    }
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = t->allDownPass[i];
        if (p->marked == 1 && p->left == nullptr)
            p->upDateTi = 1;
    }

    CopySubtreeToTree(t, s.subtree);
    CopySubtreeToTree(t, s.subtree1);

    // The scratch root tip stands for the rest of the tree: its set is that
    // of the tree outside the piece, the same before and after the move, so
    // that both directions weigh the 945 topologies alike.
    FitchDownPassAll(t, chain);
    TreeNode *top = nullptr;
    for (int i = 0; i < t->nIntNodes; i++) {
        TreeNode *p = t->intDownPass[i];
        if (p->marked == 1 && p->anc->marked != 1) {
            top = p;
            break;
        }
    }
    assert(top != nullptr);
    FitchDownPassOutsidePiece(t, top, chain);

    const double lOld = GetParsimonyLength(s.subtree, chain);
    CalcParsBranchLengths(s.subtree, chain, oldParsLengths);
    for (int j = 0; j < PIECE_BRANCHES; j++)
        oldLengths[j] = s.subtree->allDownPass[j]->length;

    // All topologies, for the normaliser W.
    tInfo.totalProb = 0.0;
    tInfo.stopProb = -1.0;
    tInfo.minScore = lOld;
    tInfo.warp = ERASER_WARP;
    ExhaustiveParsimonySearchStart(s.subtree, chain, &tInfo);
    const double W = tInfo.totalProb;

    // The topology drawn: the first at which the running sum reaches u W.
    // Rounding can leave the whole sum of this pass just below u W; the
    // draw then belongs to the last topology that adds to the sum, found by
    // the same pass, in the same order, from a fresh copy of the piece.
    const double u = RandomNumber(seed);
    tInfo.stopProb = u * W;
    tInfo.totalProb = 0.0;
    ExhaustiveParsimonySearchStart(s.subtree1, chain, &tInfo);
    if (tInfo.totalProb < tInfo.stopProb) {
        tInfo.stopProb = tInfo.totalProb;
        tInfo.totalProb = 0.0;
        CopySubtreeToTree(t, s.subtree1);
        ExhaustiveParsimonySearchStart(s.subtree1, chain, &tInfo);
    }

    const double lNew = GetParsimonyLength(s.subtree1, chain);
    CalcParsBranchLengths(s.subtree1, chain, newParsLengths);

    double numChars = 0.0;
    for (int k = 0; k < t->nRelParts; k++)
        numChars += modelInfo[t->relParts[k]].numUncompressedChars;
    double sNew = 0.0, sOld = 0.0;
    for (int j = 0; j < PIECE_BRANCHES; j++) {
        sNew += newParsLengths[j];
        sOld += oldParsLengths[j];
    }
    // Each piece's parsimony branch lengths scaled to sum to its length; a
    // piece without changes has none to scale.
    const double fNew = sNew > 0.0 ? lNew / sNew : 0.0;
    const double fOld = sOld > 0.0 ? lOld / sOld : 0.0;

    double lnJacobian = 0.0, lnKernels = 0.0, lnNormalisers = 0.0;
    for (int j = 0; j < PIECE_BRANCHES; j++) {
        TreeNode *p = s.subtree1->allDownPass[j];
        const double cNew = newParsLengths[j] * fNew;
        const double cOld = oldParsLengths[j] * fOld;
        const double vOld = oldLengths[j];
        double alpha[2] = {ERASER_BETA_SCALE * cNew + 1.0, ERASER_BETA_SCALE * (numChars - cNew) + 1.0};
        double z[2];
        DirichletRandomVariable(alpha, z, 2, seed);
        const double pNew = z[0], qNew = z[1];
        if (pNew >= pMax || pNew <= pMin) {
            abortMove = 1;
            return 0;
        }
        p->length = -0.75 * std::log(1.0 - 4.0 / 3.0 * pNew);
        lnJacobian += -4.0 / 3.0 * vOld - std::log(1.0 - 4.0 / 3.0 * pNew);
        lnKernels -= (alpha[0] - 1.0) * std::log(pNew) + (alpha[1] - 1.0) * std::log(qNew);
        const double pOld = 0.75 * (1.0 - std::exp(-4.0 / 3.0 * vOld));
        const double alphaOld1 = ERASER_BETA_SCALE * cOld + 1.0;
        const double alphaOld2 = ERASER_BETA_SCALE * (numChars - cOld) + 1.0;
        lnKernels += (alphaOld1 - 1.0) * std::log(pOld) + (alphaOld2 - 1.0) * std::log(1.0 - pOld);
        // The Beta densities' normalisers differ between the two directions.
        lnNormalisers += LnBeta(alpha[0], alpha[1]) - LnBeta(alphaOld1, alphaOld2);
    }
    for (int j = 0; j < PIECE_BRANCHES; j++)
        newLengths[j] = s.subtree1->allDownPass[j]->length;

    *lnProposalRatio = std::log(1.0 - ERASER_WARP) * (lNew - lOld) +
                       std::log(ERASER_WARP * kOneThird) * (lOld - lNew) + lnKernels + lnJacobian +
                       lnNormalisers;

    if (b.isExponential == 1) {
        double sumOld = 0.0, sumNew = 0.0;
        for (int j = 0; j < PIECE_BRANCHES; j++) {
            sumOld += oldLengths[j];
            sumNew += newLengths[j];
        }
        *lnPriorRatio += (sumOld - sumNew) * b.rate;
    }

    CopySubtreeBackToTree(s.subtree1, t);
    RebuildDownPass(t);

    int nNew = 0;
    if (GetRandomEmbeddedSubtree(t, PIECE_WIDTH, seed, &nNew) == 1) {
        LogPrint("%s   Could not count number of subtrees in Move_ParsEraser1\n", indent);
        return 1;
    }
    if (nNew != nOld)
        *lnProposalRatio += std::log((double)nOld / (double)nNew);
    return 0;
}
