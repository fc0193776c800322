// The experimental unrooted topology moves: the variants of the extending
// TBR, which differ from it in which ends walk and in how the lengths around
// the cut are multiplied, exchanged or shuffled after the walks.
#include "proposals/proposals.h"

#include "numeric/numeric.h"
#include "shell/shell.h"

#include <cmath>
#include <cstdio>
#include <vector>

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

namespace {

// The neighbour (child or ancestor) of v on the half k of the path; 0 when
// there is exactly one, 2 when there are several.
int NextOnHalf(TreeNode *v, int k, TreeNode **next)
{
    TreeNode *cand[3] = {v->left, v->right, v->anc};
    int n = 0;
    for (TreeNode *x : cand) {
        if (x != nullptr && x->x == k) {
            *next = x;
            n++;
        }
    }
    return n == 1 ? 0 : (n == 0 ? 1 : 2);
}

// The log prior of every branch under the exponential prior.
double LnExponentialBranches(const Tree *t, double rate)
{
    double sum = 0.0;
    for (int i = 0; i < t->nNodes; i++) {
        const TreeNode *p = t->allDownPass[i];
        if (p->anc != nullptr)
            sum += std::log(rate) - rate * p->length;
    }
    return sum;
}

// A failed check of the path bookkeeping: its message, and the run ends.
int SliderFails(const char *what)
{
    LogPrint("%s   ERROR: %s\n", indent, what);
    return 1;
}

}  // namespace

int UnrootedNodeSlider(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                       double *mvp)
{
    const double lambdaM = mvp[0];
    const double lambdaE = mvp[1];
    *lnPriorRatio = 0.0;
    *lnProposalRatio = 0.0;
    if (param->nSubParams < 1)
        return 1;
    BrlenBounds b;
    if (GetBrlenBounds(param->subParams[0], 1, &b) == 1)
        return 1;
    Tree *t = GetTree(param, chain, curState[chain]);
    if (b.isExponential == 1)
        *lnPriorRatio -= LnExponentialBranches(t, b.rate);

    TreeNode *p;
    do {
        p = t->allDownPass[(int)(RandomNumber(seed) * t->nNodes)];
    } while (p->anc == nullptr);
    TreeNode *a = p->anc;
    const int aIsRootTip = a->anc == nullptr ? 1 : 0;

    for (int i = 0; i < t->nNodes; i++)
        t->allDownPass[i]->marked = t->allDownPass[i]->x = t->allDownPass[i]->y = 0;
    a->marked = 1;
    p->marked = 1;

    // The path, in two halves from the moving node to a tip each.
    for (int k = 1; k <= 2; k++) {
        TreeNode *v = aIsRootTip == 1 ? p : a;
        int towardRoot = (aIsRootTip == 0 && k == 1) ? 1 : 0;
        for (;;) {
            if (towardRoot == 0) {
                if (v->left == nullptr || v->right == nullptr)
                    break;
                if (v->left->marked == 1 && v->right->marked == 1)
                    return SliderFails("All nodes above are marked");
                if (v->left->marked == 0 && v->right->marked == 0)
                    v = RandomNumber(seed) < 0.5 ? v->left : v->right;
                else
                    v = v->left->marked == 1 ? v->right : v->left;
            } else if (towardRoot == 1) {
                if (v->anc == nullptr)
                    break;
                v = v->anc;
                if (RandomNumber(seed) < 0.5)
                    towardRoot = 0;
            } else {
                return SliderFails("Should not be here in UnrootedNodeSlider");
            }
            v->marked = 1;
            v->x = k;
        }
    }

    // Tidy the marks; a node where the path turns through two of its
    // children is not on the path by its own branch.
    if (aIsRootTip == 1) {
        a->marked = a->x = 0;
        p->marked = p->x = 0;
    } else {
        p->marked = p->x = 0;
        a->x = a->anc->x;
    }
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *v = t->allDownPass[i];
        if (v != p && v != a && v->left != nullptr && v->right != nullptr && v->x > 0 && v->left->x == v->x &&
            v->right->x == v->x) {
            v->marked = 0;
            v->y = 1;
        }
    }
    double len1 = 0.0, len2 = 0.0;
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *v = t->allDownPass[i];
        if (v->marked == 0 || v->y == 1 || v->anc == nullptr)
            continue;
        if (v->x == 1)
            len1 += v->length;
        else if (v->x == 2)
            len2 += v->length;
        else
            return SliderFails("Marked node should have x=1 or x=2");
    }

    // p's branch multiplied, reflected into its bounds.
    double newLength, lnRatio;
    if (MultiplierProposal(p->length, lambdaM, b.min, b.max, seed, &newLength, &lnRatio) == 1) {
        abortMove = 1;
        return 0;
    }
    p->length = newLength;
    p->upDateTi = 1;
    MarkClToRoot(p->anc, 0);
    *lnProposalRatio += lnRatio;

    // Direction and distance: an exponential truncated to the half's length.
    int k;
    double L, otherL;
    if (RandomNumber(seed) < 0.5) {
        k = 2;
        L = len2;
        otherL = len1;
    } else {
        k = 1;
        L = len1;
        otherL = len2;
    }
    const double d = -(1.0 / lambdaE) * std::log(1.0 - RandomNumber(seed) * (1.0 - std::exp(-lambdaE * L)));

    // Walk the half; the new place lies on the branch of the last step at r
    // from the end the walk came from.
    TreeNode *v = aIsRootTip == 1 ? p : a;
    TreeNode *lower = nullptr;
    int cameDown = 0, steps = 0;
    double covered = 0.0, r = 0.0, lastStep = 0.0;
    do {
        TreeNode *next = nullptr;
        int found = NextOnHalf(v, k, &next);
        if (found == 2)
            return SliderFails("At least two inappropriately marked nodes");
        if (found == 1) {
            // Rounding left the distance beyond the last branch of the half:
            // the walk stops at the end of that branch.
            if (steps == 0)
                return SliderFails("Could not find an appropriately marked node");
            r = lastStep;
            break;
        }
        r = d - covered;
        if (next == v->anc) {
            lastStep = v->y == 1 ? 0.0 : v->length;
            lower = v;
            cameDown = 0;
        } else {
            lastStep = next->length;
            lower = next;
            cameDown = 1;
        }
        covered += lastStep;
        v->x = 0;
        v = next;
        steps++;
    } while (covered <= d);

    int topologyChanged = 0;
    if (aIsRootTip == 0) {
        TreeNode *c = a->left == p ? a->right : a->left;
        if (lower == a || lower == c) {
            if (lower == a) {
                a->length -= r;
                c->length += r;
            } else {
                a->length += r;
                c->length -= r;
            }
            if (a->length < 0.0)
                return SliderFails("Negative branch length on w (2)");
            if (c->length < 0.0)
                return SliderFails("Negative branch length on a");
            c->upDateTi = 1;
            a->upDateTi = 1;
            MarkClToRoot(c->anc, 0);
        } else {
            // a out: c takes its place.
            TreeNode *g = a->anc;
            if (g->left == a)
                g->left = c;
            else
                g->right = c;
            c->anc = g;
            c->length += a->length;
            c->upDateTi = 1;
            MarkClToRoot(g, 0);
            // a in on the branch below lower's ancestor.
            TreeNode *parent = lower->anc;
            if (parent == nullptr)
                return SliderFails("This isn't right!");
            const double oldLength = lower->length;
            if (parent->left == lower) {
                parent->left = a;
                a->left = lower;
                a->right = p;
            } else {
                parent->right = a;
                a->left = p;
                a->right = lower;
            }
            a->anc = parent;
            lower->anc = a;
            p->anc = a;
            if (cameDown == 1) {
                a->length = r;
                lower->length = oldLength - r;
            } else {
                lower->length = r;
                a->length = oldLength - r;
            }
            if (lower->length < 0.0)
                return SliderFails("Negative branch length on p");
            if (a->length < 0.0)
                return SliderFails("Negative branch length on w");
            lower->upDateTi = 1;
            a->upDateTi = 1;
            MarkClToRoot(a, 0);
            topologyChanged = 1;
        }
    } else if (lower->anc == p) {
        TreeNode *other = p->left == lower ? p->right : p->left;
        lower->length -= r;
        other->length += r;
        lower->upDateTi = 1;
        other->upDateTi = 1;
        p->upDateCl = 1;
    } else {
        // p rotated down the path from its child to lower, one node a time.
        for (int i = 0; i < t->nNodes; i++)
            t->allDownPass[i]->marked = 0;
        for (TreeNode *m = lower; m != p; m = m->anc)
            m->marked = 1;
        for (;;) {
            if (p->left == nullptr || p->right == nullptr)
                return SliderFails("v->left or v->right is null");
            if (p->left->marked == 1 && p->right->marked == 1)
                return SliderFails("v->left and v->right are marked");
            if (p->left->marked == 0 && p->right->marked == 0)
                return SliderFails("v->left and v->right are not marked");
            TreeNode *m = p->left->marked == 1 ? p->left : p->right;
            TreeNode *o = m == p->left ? p->right : p->left;
            if (m->left == nullptr || m->right == nullptr)
                return SliderFails("a's descendents should not be null");
            if ((m->left->marked == 1) == (m->right->marked == 1))
                return SliderFails("one of a's descendents should be marked");
            TreeNode *mm = m->left->marked == 1 ? m->left : m->right;
            TreeNode *mo = mm == m->left ? m->right : m->left;
            p->left = mm;
            p->right = m;
            m->left = mo;
            m->right = o;
            mm->anc = p;
            m->anc = p;
            mo->anc = m;
            o->anc = m;
            m->marked = 0;
            o->length += m->length;
            if (mm == lower) {
                const double whole = lower->length;
                lower->length = whole - r;
                m->length = r;
            } else {
                const double half = mm->length / 2.0;
                mm->length = half;
                m->length = mm->length;
            }
            o->upDateTi = 1;
            mm->upDateTi = 1;
            m->upDateTi = 1;
            m->upDateCl = 1;
            p->upDateCl = 1;
            if (mm == lower)
                break;
        }
        topologyChanged = 1;
    }
    *lnProposalRatio += std::log(1.0 - std::exp(-lambdaE * L)) - std::log(1.0 - std::exp(-lambdaE * (d + otherL)));
    if (topologyChanged == 1)
        FillTreeDownPass(t);

    // A slid length outside the prior's bounds has prior 0.
    for (int i = 0; i < t->nNodes; i++) {
        const TreeNode *n = t->allDownPass[i];
        if (n->anc != nullptr && IsOutOfBounds(n->length, b.min, b.max) == 1) {
            abortMove = 1;
            return 0;
        }
    }
    if (b.isExponential == 1)
        *lnPriorRatio += LnExponentialBranches(t, b.rate);
    return 0;
}

namespace {

constexpr int kMaxCandidates = 120;

TreeNode *OtherChildOf(const TreeNode *q, const TreeNode *p)
{
    return q->left == p ? q->right : q->left;
}

// Crown membership (p's subtree) in the marked field or in x.
void MarkCrown(Tree *t, TreeNode *p, int inX)
{
    for (int i = 0; i < t->nNodes; i++) {
        if (inX == 1)
            t->allDownPass[i]->x = 0;
        else
            t->allDownPass[i]->marked = 0;
    }
    if (inX == 1)
        p->x = 1;
    else
        p->marked = 1;
    for (int i = t->nNodes - 2; i >= 0; i--) {
        TreeNode *n = t->allDownPass[i];
        if (inX == 1 && n->anc->x == 1)
            n->x = 1;
        if (inX == 0 && n->anc->marked == 1)
            n->marked = 1;
    }
}

// Distances from the cut in x: from p inside the crown, from q elsewhere.
void SetCutDistances(Tree *t, TreeNode *p, TreeNode *q)
{
    for (int i = 0; i < t->nNodes; i++)
        t->allDownPass[i]->x = -1;
    p->x = 0;
    q->x = 0;
    for (TreeNode *n = q; n->anc != nullptr; n = n->anc)
        n->anc->x = n->x + 1;
    for (int i = t->nNodes - 2; i >= 0; i--) {
        TreeNode *n = t->allDownPass[i];
        if (n->x == -1)
            n->x = n->anc->x + 1;
    }
}

// The candidates at distances 2 to 5 (side: -1 both, 1 the crown, 0 outside
// it, by the marked field); at most kMaxCandidates are stored, all counted.
int ListCandidates(Tree *t, int side, TreeNode **list)
{
    int n = 0;
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *v = t->allDownPass[i];
        // A branch is as far from the cut as its far end: the lower node for
        // a branch off the path from q to the root, the upper one for a
        // branch on it. The root tip's branch is its child's, listed there.
        if (v->anc == nullptr)
            continue;
        const int distance = v->anc->x == v->x + 1 ? v->x + 1 : v->x;
        if (distance < 2 || distance > 5)
            continue;
        if (side != -1 && v->marked != side)
            continue;
        if (n < kMaxCandidates && list != nullptr)
            list[n] = v;
        n++;
    }
    return n;
}

int CandidateOverflow(Tree *t)
{
    printf("error\n");
    PrintTreeNodes(t->root, 0, t->isRooted);
    for (int i = 0; i < t->nNodes; i++)
        printf("%d\t%d\n", t->allDownPass[i]->index, t->allDownPass[i]->x);
    return 1;
}

// The tips below a node, by taxon index.
void TipsBelow(const TreeNode *p, std::vector<char> *tips)
{
    if (p->left == nullptr && p->right == nullptr) {
        (*tips)[(size_t)p->index] = 1;
        return;
    }
    if (p->left != nullptr)
        TipsBelow(p->left, tips);
    if (p->right != nullptr)
        TipsBelow(p->right, tips);
}

struct LockedClade {
    int lockID;
    std::vector<char> tips;
};

std::vector<LockedClade> LockedClades(const Tree *t)
{
    std::vector<LockedClade> clades;
    for (int i = 0; i < t->nNodes; i++) {
        const TreeNode *p = t->allDownPass[i];
        if (p->isLocked == 1) {
            LockedClade c{p->lockID, std::vector<char>((size_t)t->nNodes + 1, 0)};
            TipsBelow(p, &c.tips);
            clades.push_back(c);
        }
    }
    return clades;
}

// Every constrained clade is still rooted at one locked node of its ID.
int CladesKept(const Tree *t, const std::vector<LockedClade> &clades)
{
    int locked = 0;
    for (int i = 0; i < t->nNodes; i++)
        locked += t->allDownPass[i]->isLocked;
    if (locked != (int)clades.size())
        return 0;
    for (const LockedClade &c : clades) {
        int found = 0;
        for (int i = 0; i < t->nNodes; i++) {
            const TreeNode *p = t->allDownPass[i];
            if (p->isLocked == 1 && p->lockID == c.lockID) {
                std::vector<char> tips((size_t)t->nNodes + 1, 0);
                TipsBelow(p, &tips);
                found = tips == c.tips ? 1 : 0;
            }
        }
        if (found == 0)
            return 0;
    }
    return 1;
}

// Whether r is one of the branches a random SPR may not target.
int Excluded(const TreeNode *r, const TreeNode *p, const TreeNode *q, const TreeNode *c0)
{
    return (r == p || r == p->left || r == p->right || r == q || r == c0) ? 1 : 0;
}

// side: -1 any, else the marked value the target must have.
int AnyTarget(const Tree *t, const TreeNode *p, const TreeNode *q, const TreeNode *c0, int side)
{
    for (int i = 0; i < t->nNodes - 1; i++) {
        const TreeNode *r = t->allDownPass[i];
        if (Excluded(r, p, q, c0) == 0 && (side == -1 || r->marked == side))
            return 1;
    }
    return 0;
}

TreeNode *DrawTarget(const Tree *t, const TreeNode *p, const TreeNode *q, const TreeNode *c0, int side, int *seed)
{
    TreeNode *r;
    do {
        r = t->allDownPass[(int)(RandomNumber(seed) * (t->nNodes - 1))];
    } while (Excluded(r, p, q, c0) == 1 || (side != -1 && r->marked != side));
    return r;
}

}  // namespace

// The random SPR of the four members: the target drawn, the path to it
// marked and the cut ends moved along it.
int RandomSPR(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp,
              int member)
{
    const double moveProb = mvp[0];
    const double lambda = mvp[1];
    if (param->nSubParams < 1)
        return 1;
    BrlenBounds b;
    if (GetBrlenBounds(param->subParams[0], 1, &b) == 1)
        return 1;
    Tree *t = GetTree(param, chain, curState[chain]);
    if (t->nIntNodes < 2) {
        abortMove = 1;
        return 0;
    }
    const std::vector<LockedClade> clades = LockedClades(t);

    TreeNode *p;
    do {
        p = t->intDownPass[(int)(RandomNumber(seed) * t->nIntNodes)];
    } while (p->anc->anc == nullptr);
    TreeNode *q = p->anc;
    TreeNode *c0 = OtherChildOf(q, p);

    // The target; with four taxa no branch qualifies and the target is p's
    // left (lengths only).
    TreeNode *r = nullptr;
    int inCrown = 0;
    int candidatesBefore = 0, sideUsed = -1;
    TreeNode *candidates[kMaxCandidates];
    if (member == 1) {
        if (RandomNumber(seed) <= moveProb && AnyTarget(t, p, q, c0, -1) == 1) {
            r = DrawTarget(t, p, q, c0, -1, seed);
            MarkCrown(t, p, 1);
            inCrown = r->x;
        }
    } else if (member == 2) {
        for (int i = 0; i < t->nNodes; i++) {
            TreeNode *n = t->allDownPass[i];
            n->x = n->left == nullptr ? 1 : n->left->x + (n->right != nullptr ? n->right->x : 0);
        }
        MarkCrown(t, p, 0);
        int side = 0;
        if (p->x > 2) {
            if (t->nNodes - t->nIntNodes - p->x < 3)
                side = 1;
            else
                side = RandomNumber(seed) >= 0.5 ? 0 : 1;
        }
        if (RandomNumber(seed) <= moveProb && AnyTarget(t, p, q, c0, side) == 1) {
            r = DrawTarget(t, p, q, c0, side, seed);
            inCrown = side;
        }
    } else {
        SetCutDistances(t, p, q);
        MarkCrown(t, p, 0);
        int side = -1;
        if (member == 4) {
            int inside = ListCandidates(t, 1, nullptr);
            int outside = ListCandidates(t, 0, nullptr);
            if (inside == 0)
                side = 0;
            else if (outside == 0)
                side = 1;
            else
                side = RandomNumber(seed) < 0.5 ? 0 : 1;
        }
        candidatesBefore = ListCandidates(t, side, candidates);
        if (candidatesBefore > kMaxCandidates)
            return CandidateOverflow(t);
        if (RandomNumber(seed) <= moveProb && candidatesBefore > 0) {
            r = candidates[(int)(RandomNumber(seed) * candidatesBefore)];
            inCrown = r->marked;
            sideUsed = side;
        }
    }
    if (r == nullptr) {
        r = p->left;
        inCrown = 1;
    }

    // The path from p to r.
    for (int i = 0; i < t->nNodes; i++)
        t->allDownPass[i]->marked = 0;
    if (inCrown == 1) {
        for (TreeNode *n = r; n != p; n = n->anc)
            n->marked = 1;
        p->marked = 1;
    } else {
        for (TreeNode *n = r; n != nullptr; n = n->anc)
            n->marked = 1;
        TreeNode *n = p;
        while (n->marked == 0) {
            n->marked = 1;
            n = n->anc;
        }
        for (n = n->anc; n != nullptr; n = n->anc)
            n->marked = 0;
    }

    // On a constrained topology a path through the root of a constrained
    // clade (other than its two ends) is refused: the regraft would break the
    // clade, or a lock would stop the walk short of its target. The way back
    // runs through the same nodes, so it is refused alike.
    if (clades.empty() == false) {
        for (int i = 0; i < t->nNodes; i++) {
            const TreeNode *n = t->allDownPass[i];
            if (n->marked == 1 && n->isLocked == 1 && n != p && n != r) {
                abortMove = 1;
                return 0;
            }
        }
    }

    // The crown split, q taken out.
    const int pLeftMarked = p->left->marked;
    TreeNode *a = pLeftMarked == 1 ? p->left : p->right;
    TreeNode *c = pLeftMarked == 1 ? p->right : p->left;
    const double La = a->length;
    a->anc = c;
    c->anc = a;
    TreeNode *q0 = q->anc;
    if (q0->left == q)
        q0->left = c0;
    else
        q0->right = c0;
    c0->anc = q0;
    TreeNode *v, *w, *F, *G;
    int walkingDown;
    if (q0->marked == 0) {
        SwapLengths(q, c0);
        q->upDateTi = 1;
        c0->upDateTi = 1;
        w = q0;
        v = c0;
        F = q;
        G = c0;
        walkingDown = 1;
    } else {
        w = c0;
        v = q0;
        F = c0;
        G = q;
        walkingDown = 0;
    }

    int topologyChanged = 0;
    int nUp = 0;
    if (inCrown == 0 && v->marked == 1) {
        for (;;) {
            if (walkingDown == 1) {
                if (v->left == nullptr || (v->left->marked == 0 && v->right->marked == 0))
                    break;
                TreeNode *next = v->left->marked == 1 ? v->left : v->right;
                if (q->isLocked == 1)
                    PassLock(q, v);
                w = v;
                v = next;
            } else {
                if (v->anc == nullptr || q->isLocked == 1)
                    break;
                if (v->anc->marked == 1) {
                    v->upDateCl = 1;
                    if (v->isLocked == 1)
                        PassLock(v, q);
                    w = v;
                    v = v->anc;
                } else {
                    TreeNode *x = OtherChildOf(v, w);
                    if (x->marked == 1) {
                        w = v;
                        v = x;
                        walkingDown = 1;
                    } else {
                        v->upDateCl = 1;
                        w = v;
                        v = v->anc;
                        topologyChanged = 1;
                        break;
                    }
                }
            }
            nUp++;
            topologyChanged = 1;
        }
    }

    TreeNode *x = a;
    TreeNode *y = c;
    int nCrown = 0;
    if (inCrown == 1 && a->left != nullptr) {
        do {
            if (x->left->marked == 0 && x->right->marked == 0)
                break;
            TreeNode *oldLeft = x->left, *oldRight = x->right, *newAnc;
            if (oldLeft->marked == 1) {
                newAnc = oldLeft;
                x->left = oldRight;
                x->right = y;
            } else {
                newAnc = oldRight;
                x->left = y;
                x->right = oldLeft;
            }
            x->anc = newAnc;
            x->length = newAnc->length;
            x->upDateCl = 1;
            x->upDateTi = 1;
            nCrown++;
            topologyChanged = 1;
            y = x;
            x = newAnc;
        } while (x->left != nullptr);
    }

    // p and q back.
    x->anc = p;
    y->anc = p;
    if (pLeftMarked == 1) {
        p->left = x;
        p->right = y;
    } else {
        p->left = y;
        p->right = x;
    }
    if (nCrown > 0) {
        y->length = La;
        y->upDateTi = 1;
    }
    if (walkingDown == 1) {
        q->anc = w;
        if (q->left == p)
            q->right = v;
        else
            q->left = v;
        if (w->left == v)
            w->left = q;
        else
            w->right = q;
        v->anc = q;
        if (nUp == 0) {
            SwapLengths(q, v);
            q->upDateTi = 0;
            v->upDateTi = 0;
        }
    } else {
        q->anc = v;
        if (q->left == p)
            q->right = w;
        else
            q->left = w;
        if (v->left == w)
            v->left = q;
        else
            v->right = q;
        w->anc = q;
        if (nUp > 0) {
            SwapLengths(q, w);
            q->upDateTi = 1;
            w->upDateTi = 1;
        }
    }

    // The three multipliers.
    if (MultiplyNode(p, lambda, &b, seed, lnPriorRatio, lnProposalRatio) == 1) {
        abortMove = 1;
        return 0;
    }
    TreeNode *crownBranch = nCrown > 0 ? y : (RandomNumber(seed) < 0.5 ? c : a);
    if (MultiplyNode(crownBranch, lambda, &b, seed, lnPriorRatio, lnProposalRatio) == 1) {
        abortMove = 1;
        return 0;
    }
    TreeNode *rootBranch = nUp > 0 ? (walkingDown == 1 ? q : w) : (RandomNumber(seed) < 0.5 ? F : G);
    if (MeetsRootCondition(t, rootBranch) == 1 &&
        MultiplyNode(rootBranch, lambda, &b, seed, lnPriorRatio, lnProposalRatio) == 1) {
        abortMove = 1;
        return 0;
    }

    MarkClToRoot(p, 0);
    if (topologyChanged == 1)
        FillTreeDownPass(t);

    // A regraft that a lock stopped before its target, or that breaks a
    // constrained clade, is refused: each regraft then comes from one target.
    if (clades.empty() == false) {
        TreeNode *lower = walkingDown == 1 ? v : w;
        int reached = inCrown == 1 || lower == r || (r->anc == nullptr && lower == r->left) ? 1 : 0;
        if (reached == 0 || CladesKept(t, clades) == 0) {
            abortMove = 1;
            return 0;
        }
    }

    // The number of candidates the way back would choose from.
    if ((member == 3 || member == 4) && topologyChanged == 1) {
        SetCutDistances(t, p, q);
        MarkCrown(t, p, 0);
        int after = ListCandidates(t, member == 4 ? sideUsed : -1, nullptr);
        if (after > kMaxCandidates)
            return CandidateOverflow(t);
        *lnProposalRatio += std::log((double)candidatesBefore / (double)after);
    }
    return 0;
}

int Move_RanSPR1(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    return RandomSPR(param, chain, seed, lnPriorRatio, lnProposalRatio, mvp, 1);
}

int Move_RanSPR2(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    return RandomSPR(param, chain, seed, lnPriorRatio, lnProposalRatio, mvp, 2);
}

int Move_RanSPR3(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    return RandomSPR(param, chain, seed, lnPriorRatio, lnProposalRatio, mvp, 3);
}

int Move_RanSPR4(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    return RandomSPR(param, chain, seed, lnPriorRatio, lnProposalRatio, mvp, 4);
}
