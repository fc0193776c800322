// The moves on rooted clock trees: the tree-height multiplier, the node
// slider that honours node calibrations, the extending SPR whose pruned
// subtree is reattached at a depth drawn on its new branch, and the clock
// version of LOCAL. Each ratio holds the change of the clock-tree prior.
#include "proposals/proposals.h"

#include "likelihood/likelihood.h"
#include "model/model.h"
#include "numeric/numeric.h"
#include "shell/shell.h"

#include <cmath>
#include <cstring>

namespace {

// The root depth of the tree-height multiplier is kept within these.
constexpr double TREE_HEIGHT_MIN = 1e-11;
constexpr double TREE_HEIGHT_MAX = 1e16;
// The upper bound of the root in the node slider.
constexpr double ROOT_DEPTH_MAX = 100000.0;
// Tolerance of the depth comparisons of the clock LOCAL move, and the cuts
// of its three-way draws.
constexpr double LOCAL_DEPTH_TOLERANCE = 1e-8;
constexpr double ONE_THIRD = 0.33333333;
constexpr double TWO_THIRDS = 0.66666666;

int IsCoalescent(const Param *brlens)
{
    return brlens->paramSubtype == BRLENS_CLOCK_COAL || brlens->paramSubtype == BRLENS_CCLOCK_COAL ? 1 : 0;
}

// The log ratio of the tree-height prior for a change of the root's depth.
double TreeHeightRatio(const Param *brlens, double oldDepth, double newDepth)
{
    const ModelParams *m = &modelParams[brlens->relParts[0]];
    if (strcmp(m->treeheightpr, "Exponential") == 0)
        return (oldDepth - newDepth) * m->treeheightExponential;
    const double rate = m->treeheightGamma[0], shape = m->treeheightGamma[1];
    return (shape - 1.0) * (std::log(newDepth) - std::log(oldDepth)) - rate * (newDepth - oldDepth);
}

int IsOutsideBrlenBounds(const TreeNode *p)
{
    return IsOutOfBounds(p->length, BRLENS_MIN, BRLENS_MAX);
}

TreeNode *OtherChild(const TreeNode *parent, const TreeNode *child)
{
    return parent->left == child ? parent->right : parent->left;
}

// Puts newChild in oldChild's place among parent's children.
void ReplaceChild(TreeNode *parent, TreeNode *oldChild, TreeNode *newChild)
{
    if (parent->left == oldChild)
        parent->left = newChild;
    else
        parent->right = newChild;
    newChild->anc = parent;
}

}  // namespace

int LnClockTreePrior(Param *brlens, Tree *t, int chain, double *lnPrior)
{
    const ModelParams *m = &modelParams[brlens->relParts[0]];
    const ModelInfo *mi = &modelInfo[brlens->relParts[0]];
    const int st = brlens->paramSubtype;
    *lnPrior = 0.0;
    if (st == BRLENS_CLOCK_COAL || st == BRLENS_CCLOCK_COAL) {
        const double theta = mi->theta == nullptr ? m->thetaFixed : GetParamVals(mi->theta, chain, curState[chain])[0];
        double growth = m->growthFixed;
        if (strcmp(m->growthpr, "Fixed") != 0 && mi->growthRate != nullptr)
            growth = GetParamVals(mi->growthRate, chain, curState[chain])[0];
        if (LnCoalescencePriorPr(t, lnPrior, theta, growth) == 1) {
            LogPrint("%s   Problem calculating prior for coalescence process\n", indent);
            return 1;
        }
    } else if (st == BRLENS_CLOCK_BD || st == BRLENS_CCLOCK_BD) {
        const double sR = mi->speciationRates == nullptr
                              ? m->speciationFixed
                              : GetParamVals(mi->speciationRates, chain, curState[chain])[0];
        const double eR = mi->extinctionRates == nullptr
                              ? m->extinctionFixed
                              : GetParamVals(mi->extinctionRates, chain, curState[chain])[0];
        if (LnBirthDeathPriorPr(t, lnPrior, sR, eR, m->sampleprob) == 1) {
            LogPrint("%s   Problem calculating prior for birth-death process\n", indent);
            return 1;
        }
    }
    return 0;
}

int Move_TreeHeight(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                    double *mvp)
{
    const double lambda = mvp[0];
    Tree *t = GetTree(param, chain, curState[chain]);
    double pOld;
    if (LnClockTreePrior(param, t, chain, &pOld) == 1)
        return 1;

    const double oldHeight = t->root->left->nodeDepth;
    double newHeight = oldHeight * std::exp(lambda * (RandomNumber(seed) - 0.5));
    if (!(oldHeight > 0.0) || !std::isfinite(newHeight)) {
        abortMove = 1;
        return 0;
    }
    while (newHeight < TREE_HEIGHT_MIN || newHeight > TREE_HEIGHT_MAX) {
        if (newHeight < TREE_HEIGHT_MIN)
            newHeight = TREE_HEIGHT_MIN * TREE_HEIGHT_MIN / newHeight;
        if (newHeight > TREE_HEIGHT_MAX)
            newHeight = TREE_HEIGHT_MAX * TREE_HEIGHT_MAX / newHeight;
    }
    const double factor = newHeight / oldHeight;

    // Depths are ages times the clock rate: scaling the rate with the depths
    // keeps every age, so every calibration window still holds its node.
    if (t->isCalibrated == 1)
        t->clockRate *= factor;

    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = t->allDownPass[i];
        if (p->anc == nullptr)
            continue;
        p->nodeDepth *= factor;
        if (p->anc->anc != nullptr) {
            p->length *= factor;
            p->upDateTi = 1;
        }
        if (p->left != nullptr)
            p->upDateCl = 1;
    }
    // Rounding must not leave the tips at different distances from a node.
    AverageClockDepths(t);
    for (int i = 0; i < t->nNodes - 2; i++) {
        if (IsOutsideBrlenBounds(t->allDownPass[i])) {
            abortMove = 1;
            return 0;
        }
    }

    // The coalescent is a density of the absolute depths, all of which were
    // scaled; the other priors are of the height and the relative times.
    *lnProposalRatio = IsCoalescent(param) == 1 ? t->nIntNodes * std::log(factor) : std::log(factor);

    double pNew;
    if (LnClockTreePrior(param, t, chain, &pNew) == 1)
        return 1;
    *lnPriorRatio = pNew - pOld;
    if (IsCoalescent(param) == 0)
        *lnPriorRatio += TreeHeightRatio(param, oldHeight, newHeight);
    return 0;
}

int Move_NodeSliderClock(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                         double *mvp)
{
    const double window = mvp[0];
    Tree *t = GetTree(param, chain, curState[chain]);
    double pOld;
    if (LnClockTreePrior(param, t, chain, &pOld) == 1)
        return 1;

    // Interior nodes and dated tips may move, never a node of fixed age.
    int movable = 0;
    for (int i = 0; i < t->nNodes - 1; i++) {
        const TreeNode *p = t->allDownPass[i];
        if ((p->left != nullptr || p->isDated == 1) && !(p->isDated == 1 && p->calibration->prior == CALIBRATION_FIXED))
            movable++;
    }
    if (movable == 0) {
        abortMove = 1;
        return 0;
    }
    // The index u n - 1 truncated toward zero: the first node of the down
    // pass has twice the odds of the others, and the root node has none.
    TreeNode *p;
    do {
        p = t->allDownPass[(int)(RandomNumber(seed) * t->nNodes - 1.0)];
    } while ((p->left == nullptr && p->isDated == 0) ||
             (p->isDated == 1 && p->calibration->prior == CALIBRATION_FIXED));

    const int isRoot = p->anc->anc == nullptr ? 1 : 0;
    double lo = 0.0;
    if (p->left != nullptr) {
        if (p->left->nodeDepth > 0.0)
            lo = p->left->nodeDepth + BRLENS_MIN;
        if (p->right->nodeDepth > lo)
            lo = p->right->nodeDepth + BRLENS_MIN;
    }
    double hi = isRoot == 1 ? ROOT_DEPTH_MAX : p->anc->nodeDepth - BRLENS_MIN;
    if (p->isDated == 1) {
        const Calibration *cal = p->calibration;
        if (cal->prior == CALIBRATION_UNIFORM) {
            if (t->clockRate * cal->max < hi)
                hi = t->clockRate * cal->max;
            if (t->clockRate * cal->min > lo)
                lo = t->clockRate * cal->min;
        } else if (cal->prior == CALIBRATION_OFFSET_EXPONENTIAL) {
            if (t->clockRate * cal->offset > lo)
                lo = t->clockRate * cal->offset;
        }
    }
    // No room between the bounds: reflecting could never end.
    if (lo > hi) {
        abortMove = 1;
        return 0;
    }

    const double oldDepth = p->nodeDepth;
    double newDepth;
    if (SlidingWindowProposal(oldDepth, window, lo, hi, seed, &newDepth) == 1) {
        abortMove = 1;
        return 0;
    }
    p->nodeDepth = newDepth;
    if (p->isDated == 1 && t->isCalibrated == 1)
        p->age = newDepth / t->clockRate;
    if (p->left != nullptr) {
        p->left->length = newDepth - p->left->nodeDepth;
        p->right->length = newDepth - p->right->nodeDepth;
        p->left->upDateTi = 1;
        p->right->upDateTi = 1;
    }
    if (isRoot == 0) {
        p->length = p->anc->nodeDepth - newDepth;
        p->upDateTi = 1;
    }
    MarkClToRoot(p, 0);

    // Moving the root rescales the relative times of every other interior
    // node, unless the prior is one of the absolute depths (the coalescent).
    *lnProposalRatio = 0.0;
    if (isRoot == 1 && IsCoalescent(param) == 0)
        *lnProposalRatio = (t->nIntNodes - 1) * std::log(oldDepth / newDepth);

    double pNew;
    if (LnClockTreePrior(param, t, chain, &pNew) == 1)
        return 1;
    *lnPriorRatio = pNew - pOld;
    if (isRoot == 1 && IsCoalescent(param) == 0)
        *lnPriorRatio += TreeHeightRatio(param, oldDepth, newDepth);
    // An exponential prior of rate lambda on the node's age above the offset.
    if (p->isDated == 1 && p->calibration->prior == CALIBRATION_OFFSET_EXPONENTIAL)
        *lnPriorRatio += (oldDepth - newDepth) * p->calibration->lambda / t->clockRate;
    return 0;
}

int Move_ExtSPRClock(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                     double *mvp)
{
    const double extensionProb = mvp[0];
    if (param->nSubParams < 1)
        return 1;
    Param *brlens = param->subParams[0];
    Tree *t = GetTree(param, chain, curState[chain]);
    double pOld;
    if (LnClockTreePrior(brlens, t, chain, &pOld) == 1)
        return 1;

    // q, the node that moves with p, is an undated interior node below the
    // top one.
    int candidates = 0;
    for (int i = 0; i < t->nIntNodes; i++) {
        const TreeNode *q = t->intDownPass[i];
        if (q->anc->anc != nullptr && q->isDated == 0)
            candidates++;
    }
    if (candidates == 0) {
        abortMove = 1;
        return 0;
    }
    TreeNode *p;
    TreeNode *q;
    do {
        p = t->allDownPass[(int)(RandomNumber(seed) * (t->nNodes - 1))];
        q = p->anc;
    } while (q->anc == nullptr || q->isDated == 1 || q->anc->anc == nullptr);
    TreeNode *c = OtherChild(q, p);
    TreeNode *w = q->anc;
    const double m = q->length + c->length;
    // The length of the branch on which the reverse move redraws q: only the
    // part of c's branch above p's depth.
    const double gOld = c->nodeDepth > p->nodeDepth ? m : w->nodeDepth - p->nodeDepth;

    ReplaceChild(w, q, c);
    c->length = m;
    c->upDateTi = 1;

    int goingDown;
    int startBlocked;
    TreeNode *lower = c;
    TreeNode *upper = w;
    if (RandomNumber(seed) < 0.5) {
        goingDown = 1;
        startBlocked = (q->isLocked == 1 || w->isDated == 1) ? 1 : 0;
    } else {
        goingDown = 0;
        startBlocked = (c->left == nullptr || c->isLocked == 1 || p->nodeDepth > c->nodeDepth) ? 1 : 0;
    }

    int topologyChanged = 0;
    while (RandomNumber(seed) < extensionProb) {
        if (goingDown == 1) {
            if (lower->left == nullptr || lower->isLocked == 1 || p->nodeDepth >= lower->nodeDepth)
                break;
            upper = lower;
            lower = RandomNumber(seed) < 0.5 ? upper->left : upper->right;
            if (q->isLocked == 1)
                PassLock(q, upper);
        } else {
            // Never above a dated node: its age belongs to the clade below it.
            if (q->isLocked == 1 || upper->isDated == 1)
                break;
            if (RandomNumber(seed) < 0.5 || upper->anc->anc == nullptr) {
                lower = OtherChild(upper, lower);
                goingDown = 1;
            } else {
                lower = upper;
                upper = upper->anc;
                lower->upDateCl = 1;
                if (lower->isLocked == 1)
                    PassLock(lower, q);
            }
        }
        topologyChanged = 1;
    }
    int endBlocked;
    if (goingDown == 1)
        endBlocked = (lower->left == nullptr || lower->isLocked == 1 || p->nodeDepth >= lower->nodeDepth) ? 1 : 0;
    else
        endBlocked = (q->isLocked == 1 || upper->isDated == 1) ? 1 : 0;

    // Reattach q on the branch from lower to upper.
    ReplaceChild(upper, lower, q);
    if (q->left == p)
        q->right = lower;
    else
        q->left = lower;
    lower->anc = q;

    const double g = lower->nodeDepth > p->nodeDepth ? lower->length : upper->nodeDepth - p->nodeDepth;
    const double x = RandomNumber(seed) * g;
    q->length = x;
    lower->length -= x;
    q->nodeDepth = lower->nodeDepth + lower->length;
    p->length = q->nodeDepth - p->nodeDepth;

    lower->upDateTi = 1;
    q->upDateTi = 1;
    p->upDateTi = 1;
    MarkClToRoot(q, 0);
    if (topologyChanged == 1)
        FillTreeDownPass(t);

    if (IsOutsideBrlenBounds(lower) || IsOutsideBrlenBounds(c) || IsOutsideBrlenBounds(q) ||
        IsOutsideBrlenBounds(p)) {
        abortMove = 1;
        return 0;
    }

    if (topologyChanged == 1) {
        *lnProposalRatio += std::log(g) - std::log(gOld);
        if (startBlocked == 0 && endBlocked == 1)
            *lnProposalRatio += std::log(1.0 - extensionProb);
        else if (startBlocked == 1 && endBlocked == 0)
            *lnProposalRatio -= std::log(1.0 - extensionProb);
    }

    double pNew;
    if (LnClockTreePrior(brlens, t, chain, &pNew) == 1)
        return 1;
    *lnPriorRatio = pNew - pOld;
    return 0;
}

int Move_LocalClock(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                    double *mvp)
{
    (void)mvp;
    if (param->nSubParams < 1)
        return 1;
    Param *brlens = param->subParams[0];
    Tree *t = GetTree(param, chain, curState[chain]);
    double pOld;
    if (LnClockTreePrior(brlens, t, chain, &pOld) == 1)
        return 1;
    if (t->nIntNodes < 2) {
        abortMove = 1;
        return 0;
    }

    TreeNode *v;
    do {
        v = t->intDownPass[(int)(RandomNumber(seed) * t->nIntNodes)];
    } while (v->anc->anc == nullptr);
    TreeNode *a = v->left;
    TreeNode *b = v->right;
    TreeNode *q = v->anc;
    TreeNode *c = OtherChild(q, v);
    const int qIsRoot = q->anc->anc == nullptr ? 1 : 0;
    TreeNode *w = q->anc;

    // Distances from w down to the tops of the three subtrees.
    const double h = qIsRoot == 1 ? 0.0 : q->length;
    const double bigG = h + v->length + a->length;
    const double bigH = h + v->length + b->length;
    const double bigK = h + c->length;
    const double j = MinDouble(bigG, MinDouble(bigH, bigK));
    const double j2 = MaxDouble(MinDouble(bigG, bigH), MinDouble(MaxDouble(bigG, bigH), bigK));

    // R: the oldest of the three subtrees.
    TreeNode *r;
    const int gh = AreDoublesEqual(bigG, bigH, LOCAL_DEPTH_TOLERANCE);
    const int gk = AreDoublesEqual(bigG, bigK, LOCAL_DEPTH_TOLERANCE);
    const int hk = AreDoublesEqual(bigH, bigK, LOCAL_DEPTH_TOLERANCE);
    if (gh == 1 && gk == 1 && hk == 1) {
        const double u = RandomNumber(seed);
        r = u < ONE_THIRD ? a : (u > TWO_THIRDS ? b : c);
    } else if (gh == 1) {
        if (bigG < bigK)
            r = RandomNumber(seed) < 0.5 ? a : b;
        else
            r = c;
    } else if (gk == 1) {
        if (bigG < bigH)
            r = RandomNumber(seed) < 0.5 ? a : c;
        else
            r = b;
    } else if (hk == 1) {
        if (bigG <= bigH)
            r = a;
        else
            r = RandomNumber(seed) < 0.5 ? b : c;
    } else if (bigG < bigH && bigG < bigK) {
        r = a;
    } else if (bigH < bigK && bigG > bigH) {
        r = b;
    } else {
        r = c;
    }

    // New distances below w of the upper (x) and the lower (wLow) interior node.
    double x;
    double wLow;
    if (v->isDated == 1 && q->isDated == 1) {
        x = h;
        wLow = h + v->length;
    } else if (v->isDated == 1) {
        if (qIsRoot == 1) {
            x = 0.0;
            wLow = v->length;
        } else {
            // A dated node keeps its age: v stays where it is, and q is
            // drawn above v and above the top of c.
            wLow = h + v->length;
            x = RandomNumber(seed) * MinDouble(wLow, j);
        }
    } else if (q->isDated == 1) {
        x = h;
        const double hiDist = v->isLocked == 1 ? MinDouble(bigG, bigH) : j2;
        wLow = x + RandomNumber(seed) * (hiDist - x);
    } else if (v->isLocked == 1) {
        x = RandomNumber(seed) * j;
        wLow = x + RandomNumber(seed) * (MinDouble(bigG, bigH) - x);
    } else if (qIsRoot == 1) {
        x = 0.0;
        wLow = RandomNumber(seed) * j2;
    } else {
        wLow = RandomNumber(seed) * j2;
        x = RandomNumber(seed) * j;
    }
    const double xMax = MaxDouble(wLow, x);

    // The subtree that hangs from the upper node.
    TreeNode *top;
    if (v->isLocked == 1) {
        top = c;
    } else if (j > xMax) {
        const double u = RandomNumber(seed);
        top = u < ONE_THIRD ? a : (u > TWO_THIRDS ? b : c);
    } else {
        top = r;
    }

    // The top interior node keeps its depth and a branch of length 0 to the
    // root node, which the drawn distances cannot describe: no move there.
    if (qIsRoot == 1) {
        abortMove = 1;
        return 0;
    }

    const double oldVLength = v->length;
    const double oldCLength = c->length;
    v->length = std::fabs(wLow - x);
    q->length = MinDouble(wLow, x);
    q->nodeDepth = w->nodeDepth - q->length;
    v->nodeDepth = q->nodeDepth - v->length;

    TreeNode *first;
    TreeNode *second;
    if (top == a) {
        first = b;
        second = c;
    } else if (top == b) {
        first = a;
        second = c;
    } else {
        first = a;
        second = b;
    }
    q->left = v;
    q->right = top;
    top->anc = q;
    v->left = first;
    v->right = second;
    first->anc = v;
    second->anc = v;
    v->anc = q;
    a->length = a->anc->nodeDepth - a->nodeDepth;
    b->length = b->anc->nodeDepth - b->nodeDepth;
    c->length = c->anc->nodeDepth - c->nodeDepth;
    const int topologyChanged = top != c ? 1 : 0;

    if (IsOutsideBrlenBounds(a) || IsOutsideBrlenBounds(b) || IsOutsideBrlenBounds(c) ||
        IsOutsideBrlenBounds(v) || IsOutsideBrlenBounds(q)) {
        abortMove = 1;
        return 0;
    }

    *lnProposalRatio = 0.0;
    if (v->isLocked == 0) {
        const double up = q->isDated == 1 ? std::log(3.0) : std::log(1.5);
        if (oldVLength > oldCLength && j > xMax)
            *lnProposalRatio += up;
        else if (oldVLength < oldCLength && j < xMax)
            *lnProposalRatio -= up;
    }

    a->upDateTi = 1;
    b->upDateTi = 1;
    c->upDateTi = 1;
    v->upDateTi = 1;
    q->upDateTi = 1;
    MarkClToRoot(v, 0);
    if (topologyChanged == 1)
        FillTreeDownPass(t);

    double pNew;
    if (LnClockTreePrior(brlens, t, chain, &pNew) == 1)
        return 1;
    *lnPriorRatio = pNew - pOld;
    return 0;
}
