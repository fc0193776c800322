// The branch moves of trees without a clock: the branch multiplier, the node
// slider and LOCAL.
#include "proposals/proposals.h"

#include "numeric/numeric.h"

#include <cmath>

int Move_BrLen(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    const double lambda = mvp[0];
    BrlenBounds b;
    if (GetBrlenBounds(param, 0, &b) == 1)
        return 1;
    Tree *t = GetTree(param, chain, curState[chain]);

    // Any branch of the tree; the root has none, nor has the root's only
    // child of a rooted tree.
    TreeNode *p;
    do {
        p = t->allDownPass[(int)(RandomNumber(seed) * t->nNodes)];
    } while (p->anc == nullptr || (t->isRooted == 1 && p->anc->anc == nullptr));

    const double oldLength = p->length;
    double newLength;
    if (MultiplierProposal(oldLength, lambda, b.min, b.max, seed, &newLength, lnProposalRatio) == 1) {
        abortMove = 1;
        return 0;
    }
    p->length = newLength;
    if (b.isExponential == 1)
        *lnPriorRatio = (oldLength - newLength) * b.rate;

    p->upDateTi = 1;
    if (t->isRooted == 0 && p->anc->anc == nullptr)
        p->upDateCl = 1;
    MarkClToRoot(p->anc, 1);
    return 0;
}

int Move_NodeSlider(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                    double *mvp)
{
    const double lambda = mvp[0];
    BrlenBounds b;
    if (GetBrlenBounds(param, 1, &b) == 1)
        return 1;
    Tree *t = GetTree(param, chain, curState[chain]);

    TreeNode *p;
    do {
        p = t->intDownPass[(int)(RandomNumber(seed) * t->nIntNodes)];
    } while (p->anc == nullptr || (t->isRooted == 1 && p->anc->anc == nullptr));
    TreeNode *q = RandomNumber(seed) < 0.5 ? p->left : p->right;

    // The sum of the two branches is multiplied and reflected into [2 min, 2 max].
    const double x = q->length + p->length;
    double y;
    double lnMultiplier;
    if (MultiplierProposal(x, lambda, 2.0 * b.min, 2.0 * b.max, seed, &y, &lnMultiplier) == 1) {
        abortMove = 1;
        return 0;
    }

    // The windows of the new split and of the split of the reverse move;
    // either can be empty when the lower bound is 0 or the sum sits on a
    // bound, and then there is no move.
    const double a = MaxDouble(b.min, y - b.max);
    const double bb = MinDouble(b.max, y - b.min);
    const double u = RandomNumber(seed);
    const double aOld = MaxDouble(b.min, x - b.max);
    const double bOld = MinDouble(b.max, x - b.min);
    if (!(bb - a > 0.0) || !(bOld - aOld > 0.0)) {
        abortMove = 1;
        return 0;
    }
    q->length = a + u * (bb - a);
    p->length = y - q->length;

    *lnProposalRatio = lnMultiplier + std::log((bb - a) / (bOld - aOld));
    if (b.isExponential == 1)
        *lnPriorRatio = (x - y) * b.rate;

    p->upDateTi = 1;
    q->upDateTi = 1;
    MarkClToRoot(p, 1);
    return 0;
}

int Move_Local(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    const double lambda = mvp[0];
    if (param->nSubParams < 1)
        return 1;
    BrlenBounds b;
    if (GetBrlenBounds(param->subParams[0], 1, &b) == 1)
        return 1;
    Tree *t = GetTree(param, chain, curState[chain]);
    if (t->nIntNodes < 2) {        // no path of three branches
        abortMove = 1;
        return 0;
    }

    // p and its ancestor q are the two inner nodes of the path.
    TreeNode *p;
    do {
        p = t->intDownPass[(int)(RandomNumber(seed) * t->nIntNodes)];
    } while (p->anc->anc == nullptr);
    TreeNode *q = p->anc;

    TreeNode *a = RandomNumber(seed) < 0.5 ? p->left : p->right;

    // The path runs from a through p and q to w.
    TreeNode *w;
    TreeNode *x;
    int directionUp;
    double y;
    if (RandomNumber(seed) < 0.5 || (t->isRooted == 1 && q->anc->anc == nullptr)) {
        directionUp = 0;
        w = q->left == p ? q->right : q->left;
        x = q->anc;
        y = w->length;
    } else {
        directionUp = 1;
        w = q->anc;
        x = q->left == p ? q->right : q->left;
        y = q->length;
    }
    const double m = a->length + p->length + y;

    const int redrawQ = RandomNumber(seed) < 0.5 ? 1 : 0;
    const double c = std::exp(lambda * (RandomNumber(seed) - 0.5));
    const double newM = c * m;
    double dp;
    double dq;
    if (redrawQ == 1) {
        dp = c * (p->length + y);
        if (p->isLocked == 1)
            dq = RandomNumber(seed) * dp;
        else
            dq = RandomNumber(seed) * newM;
    } else {
        dq = c * y;
        if (p->isLocked == 1)
            dp = dq + RandomNumber(seed) * (newM - dq);
        else
            dp = RandomNumber(seed) * newM;
    }

    *lnProposalRatio += 3.0 * std::log(c);
    if (b.isExponential == 1)
        *lnPriorRatio = (m - newM) * b.rate;

    // The three new lengths, from w along the path.
    const int swapNodes = dq > dp ? 1 : 0;
    double first, second, third;
    if (swapNodes == 0) {
        first = dq;
        second = dp - dq;
        third = newM - dp;
    } else {
        first = dp;
        second = dq - dp;
        third = newM - dq;
    }
    if (IsOutOfBounds(first, b.min, b.max) == 1 || IsOutOfBounds(second, b.min, b.max) == 1 ||
        IsOutOfBounds(third, b.min, b.max) == 1) {
        abortMove = 1;
        return 0;
    }

    if (swapNodes == 0) {
        if (directionUp == 0)
            w->length = first;
        else
            q->length = first;
        p->length = second;
        a->length = third;
    } else if (directionUp == 0) {
        // q: (p (a b)) w  becomes  q: a (p (w b)).
        if (q->left == p)
            q->left = a;
        else
            q->right = a;
        a->anc = q;
        if (p->left == a)
            p->left = w;
        else
            p->right = w;
        w->anc = p;
        if (q->left == w)
            q->left = p;
        else
            q->right = p;
        p->anc = q;
        w->length = first;
        p->length = second;
        a->length = third;
    } else {
        // w: q (p (a b), x)  becomes  w: p (q (a x), b); the lock of the
        // clade of a, b and x goes with it.
        if (q->isLocked == 1)
            PassLock(q, p);
        if (q->left == p)
            q->left = a;
        else
            q->right = a;
        a->anc = q;
        if (p->left == a)
            p->left = q;
        else
            p->right = q;
        if (w->left == q)
            w->left = p;
        else
            w->right = p;
        p->anc = w;
        q->anc = p;
        p->length = first;
        q->length = second;
        a->length = third;
    }

    a->upDateTi = 1;
    p->upDateTi = 1;
    if (directionUp == 0)
        w->upDateTi = 1;
    else
        q->upDateTi = 1;
    p->upDateCl = 1;
    q->upDateCl = 1;
    MarkClToRoot(directionUp == 0 ? x : w, 0);

    if (swapNodes == 1)
        FillTreeDownPass(t);
    return 0;
}
