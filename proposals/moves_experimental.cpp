// The experimental unrooted topology moves: the variants of the extending
// TBR, which differ from it in which ends walk and in how the lengths around
// the cut are multiplied, exchanged or shuffled after the walks.
#include "proposals/proposals.h"

#include "numeric/numeric.h"

#include <cmath>

namespace {

constexpr double kOneThird = 0.3333333333333333;
constexpr double kTwoThirds = 0.6666666666666666;

// A branch of a tree that is unrooted, or whose lower end is not the root.
int MeetsRootCondition(const Tree *t, const TreeNode *p)
{
    return (t->isRooted == 0 || (p->anc != nullptr && p->anc->anc != nullptr)) ? 1 : 0;
}

// One multiplier on a length, with its log ratio and, under the exponential
// prior, its prior term. 1 when no length within the bounds can be had.
int MultiplyLength(double *length, double lambda, const BrlenBounds *b, int *seed, double *lnPriorRatio,
                   double *lnProposalRatio)
{
    double newLength, lnRatio;
    if (MultiplierProposal(*length, lambda, b->min, b->max, seed, &newLength, &lnRatio) == 1)
        return 1;
    *lnProposalRatio += lnRatio;
    if (b->isExponential == 1)
        *lnPriorRatio += (*length - newLength) * b->rate;
    *length = newLength;
    return 0;
}

int MultiplyNode(TreeNode *p, double lambda, const BrlenBounds *b, int *seed, double *lnPriorRatio,
                 double *lnProposalRatio)
{
    if (MultiplyLength(&p->length, lambda, b, seed, lnPriorRatio, lnProposalRatio) == 1)
        return 1;
    p->upDateTi = 1;
    return 0;
}

void SwapLengths(TreeNode *x, TreeNode *y)
{
    double l = x->length;
    x->length = y->length;
    y->length = l;
}

// The crown branch of the standard multiplication: c after a crown walk,
// else the first c or the first a by a draw.
TreeNode *CrownBranch(const ExtTBREnds *e, int *seed)
{
    if (e->nCrown > 0)
        return e->c;
    return RandomNumber(seed) < 0.5 ? e->firstC : e->firstA;
}

// The root-side branch: S after a root-side walk, else S or T by a draw.
TreeNode *RootSideBranch(const ExtTBREnds *e, int *seed)
{
    if (e->nUp > 0)
        return e->S;
    return RandomNumber(seed) < 0.5 ? e->S : e->T;
}

int MultiplyIfRootCondition(const ExtTBREnds *e, TreeNode *n, double lambda, const BrlenBounds *b, int *seed,
                            double *lnPriorRatio, double *lnProposalRatio)
{
    if (MeetsRootCondition(e->t, n) == 0)
        return 0;
    return MultiplyNode(n, lambda, b, seed, lnPriorRatio, lnProposalRatio);
}

// p's branch, the crown branch and the root-side branch.
int StandardLengths(const ExtTBREnds *e, double lambda, const BrlenBounds *b, int *seed, double *lnPriorRatio,
                    double *lnProposalRatio)
{
    if (MultiplyNode(e->p, lambda, b, seed, lnPriorRatio, lnProposalRatio) == 1)
        return 1;
    if (MultiplyNode(CrownBranch(e, seed), lambda, b, seed, lnPriorRatio, lnProposalRatio) == 1)
        return 1;
    return MultiplyIfRootCondition(e, RootSideBranch(e, seed), lambda, b, seed, lnPriorRatio, lnProposalRatio);
}

// p's branch and the branch of the side that walked.
int OneSideLengths(const ExtTBREnds *e, double lambda, const BrlenBounds *b, int *seed, double *lnPriorRatio,
                   double *lnProposalRatio)
{
    if (MultiplyNode(e->p, lambda, b, seed, lnPriorRatio, lnProposalRatio) == 1)
        return 1;
    if (e->walkedSide == EXT_WALK_CROWN)
        return MultiplyNode(CrownBranch(e, seed), lambda, b, seed, lnPriorRatio, lnProposalRatio);
    return MultiplyIfRootCondition(e, RootSideBranch(e, seed), lambda, b, seed, lnPriorRatio, lnProposalRatio);
}

// Exchanges between the pieces each walk left, then one branch per side.
int ExchangedLengths(const ExtTBREnds *e, double lambda, const BrlenBounds *b, int *seed, double *lnPriorRatio,
                     double *lnProposalRatio)
{
    if (MultiplyNode(e->p, lambda, b, seed, lnPriorRatio, lnProposalRatio) == 1)
        return 1;

    TreeNode *crown;
    if (e->nCrown == 0) {
        crown = RandomNumber(seed) < 0.5 ? e->firstC : e->firstA;
    } else {
        if (RandomNumber(seed) < 0.5) {
            SwapLengths(e->firstC, e->c);
            e->firstC->upDateTi = 1;
        }
        if (RandomNumber(seed) < 0.5) {
            SwapLengths(e->c, e->a);
            e->c->upDateTi = 1;
            e->a->upDateTi = 1;
            crown = e->a;
        } else {
            crown = e->c;
        }
    }
    if (MultiplyNode(crown, lambda, b, seed, lnPriorRatio, lnProposalRatio) == 1)
        return 1;

    TreeNode *rootSide;
    if (e->nUp == 0) {
        rootSide = RandomNumber(seed) < 0.5 ? e->S : e->T;
    } else {
        if (RandomNumber(seed) < 0.5 && MeetsRootCondition(e->t, e->firstS) == 1) {
            SwapLengths(e->firstS, e->S);
            e->firstS->upDateTi = 1;
        }
        if (RandomNumber(seed) < 0.5 && MeetsRootCondition(e->t, e->T) == 1) {
            e->S->upDateTi = 1;
            e->T->upDateTi = 1;
            rootSide = e->T;
        } else {
            rootSide = e->S;
        }
    }
    return MultiplyIfRootCondition(e, rootSide, lambda, b, seed, lnPriorRatio, lnProposalRatio);
}

// The lengths of three branches permuted (the first by thirds, the other two
// by halves) and one of them taken by thirds.
TreeNode *PermuteByThirds(TreeNode *first, TreeNode *second, TreeNode *third, int *seed)
{
    double u = RandomNumber(seed);
    if (u >= kOneThird && u < kTwoThirds)
        SwapLengths(first, second);
    else if (u >= kTwoThirds)
        SwapLengths(first, third);
    if (RandomNumber(seed) >= 0.5)
        SwapLengths(second, third);
    u = RandomNumber(seed);
    TreeNode *taken = u < kOneThird ? first : (u < kTwoThirds ? second : third);
    TreeNode *three[3] = {first, second, third};
    for (TreeNode *n : three) {
        n->upDateTi = 1;
        if (n->anc != nullptr)
            n->anc->upDateCl = 1;
    }
    return taken;
}

int ThirdsLengths(const ExtTBREnds *e, double lambda, const BrlenBounds *b, int *seed, double *lnPriorRatio,
                  double *lnProposalRatio)
{
    if (MultiplyNode(e->p, lambda, b, seed, lnPriorRatio, lnProposalRatio) == 1)
        return 1;
    TreeNode *crown;
    if (e->nCrown > 0)
        crown = PermuteByThirds(e->firstC, e->c, e->a, seed);
    else
        crown = RandomNumber(seed) < 0.5 ? e->firstC : e->firstA;
    if (MultiplyNode(crown, lambda, b, seed, lnPriorRatio, lnProposalRatio) == 1)
        return 1;
    TreeNode *rootSide;
    if (e->nUp > 0)
        rootSide = PermuteByThirds(e->firstS, e->S, e->T, seed);
    else
        rootSide = RandomNumber(seed) < 0.5 ? e->S : e->T;
    return MultiplyIfRootCondition(e, rootSide, lambda, b, seed, lnPriorRatio, lnProposalRatio);
}

// The lengths of all pieces around the cut shuffled, three of them
// multiplied.
int ShuffledLengths(const ExtTBREnds *e, double lambda, const BrlenBounds *b, int *seed, double *lnPriorRatio,
                    double *lnProposalRatio)
{
    TreeNode *list[7];
    int n = 0;
    // A node is listed once: after a walk down from a downward start the
    // first S node is S itself.
    auto add = [&](TreeNode *x) {
        for (int i = 0; i < n; i++)
            if (list[i] == x)
                return;
        list[n++] = x;
    };
    add(e->firstC);
    add(e->nCrown > 0 ? e->c : e->firstA);
    add(e->p);
    if (MeetsRootCondition(e->t, e->firstS) == 1)
        add(e->firstS);
    TreeNode *rootPiece = e->nUp > 0 ? e->S : e->T;
    if (MeetsRootCondition(e->t, rootPiece) == 1)
        add(rootPiece);
    if (e->nCrown > 0)
        add(e->a);
    if (e->nUp > 0 && MeetsRootCondition(e->t, e->T) == 1)
        add(e->T);

    double len[7];
    for (int i = 0; i < n; i++)
        len[i] = list[i]->length;
    for (int i = 0; i < n; i++) {
        int j = i + (int)(RandomNumber(seed) * (n - i));
        double x = len[i];
        len[i] = len[j];
        len[j] = x;
    }
    int chosen[3];
    for (int k = 0; k < 3; k++) {
        int i;
        int again;
        do {
            i = (int)(RandomNumber(seed) * n);
            again = 0;
            for (int m = 0; m < k; m++)
                if (chosen[m] == i)
                    again = 1;
        } while (again == 1);
        chosen[k] = i;
        if (MultiplyLength(&len[i], lambda, b, seed, lnPriorRatio, lnProposalRatio) == 1)
            return 1;
    }
    for (int i = 0; i < n; i++) {
        list[i]->length = len[i];
        list[i]->upDateTi = 1;
        list[i]->upDateCl = 1;
    }
    return 0;
}

}  // namespace

int Move_ExtSPR1(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    return ExtendingTBR(param, chain, seed, lnPriorRatio, lnProposalRatio, mvp, EXT_WALK_ONE_SIDE, StandardLengths);
}

int Move_ExtSPR2(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    return ExtendingTBR(param, chain, seed, lnPriorRatio, lnProposalRatio, mvp, EXT_WALK_ONE_SIDE, OneSideLengths);
}

int Move_ExtTBR1(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    return ExtendingTBR(param, chain, seed, lnPriorRatio, lnProposalRatio, mvp, EXT_WALK_BOTH, StandardLengths);
}

int Move_ExtTBR2(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    return ExtendingTBR(param, chain, seed, lnPriorRatio, lnProposalRatio, mvp, EXT_WALK_BOTH, ExchangedLengths);
}

int Move_ExtTBR3(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    return ExtendingTBR(param, chain, seed, lnPriorRatio, lnProposalRatio, mvp, EXT_WALK_BOTH, ThirdsLengths);
}

int Move_ExtTBR4(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    return ExtendingTBR(param, chain, seed, lnPriorRatio, lnProposalRatio, mvp, EXT_WALK_BOTH, ShuffledLengths);
}
