// The mechanics every move shares: bound tests, multipliers and sliding
// windows with their reflections, the branch-length bounds of trees without
// a clock, and the marking of what the likelihood must recompute.
#include "proposals/proposals.h"

#include "likelihood/likelihood.h"
#include "model/model.h"
#include "numeric/numeric.h"

#include <cmath>

int abortMove = 0;

namespace {

// Reflections move a value by at least the width of [min, max] each time
// they overshoot; this many are never needed for a value that a move can
// reach, so more mean the bounds are degenerate.
constexpr int MAX_REFLECTIONS = 10000;

}  // namespace

int IsOutOfBounds(double x, double min, double max)
{
    return (x < min || x > max) ? 1 : 0;
}

int ReflectMultiplied(double *x, double min, double max)
{
    double v = *x;
    // A value of 0 would reflect for ever: 0 -> min^2 / 0 = inf -> max^2 / inf = 0 ...
    if (!(v > 0.0) || !std::isfinite(v))
        return 1;
    for (int i = 0; i < MAX_REFLECTIONS; i++) {
        if (v < min)
            v = min * min / v;
        else if (v > max)
            v = max * max / v;
        else {
            *x = v;
            return 0;
        }
        if (!(v > 0.0) || !std::isfinite(v))
            return 1;
    }
    return 1;
}

int ReflectSlid(double *x, double min, double max)
{
    double v = *x;
    if (!std::isfinite(v))
        return 1;
    for (int i = 0; i < MAX_REFLECTIONS; i++) {
        if (v < min)
            v = 2.0 * min - v;
        else if (v > max)
            v = 2.0 * max - v;
        else {
            *x = v;
            return 0;
        }
    }
    return 1;
}

int MultiplierProposal(double old, double lambda, double min, double max, int *seed, double *newValue,
                       double *lnProposalRatio)
{
    double u = RandomNumber(seed);
    if (!(old > 0.0) || !std::isfinite(old))
        return 1;
    double v = old * std::exp(lambda * (u - 0.5));
    if (ReflectMultiplied(&v, min, max) == 1)
        return 1;
    *newValue = v;
    *lnProposalRatio = std::log(v / old);
    return 0;
}

int SlidingWindowProposal(double old, double window, double min, double max, int *seed, double *newValue)
{
    double u = RandomNumber(seed);
    if (!std::isfinite(old))
        return 1;
    double v = old + window * (u - 0.5);
    if (ReflectSlid(&v, min, max) == 1)
        return 1;
    *newValue = v;
    return 0;
}

int GetBrlenBounds(const Param *brlens, int raiseUniformMin, BrlenBounds *b)
{
    const ModelParams *m = &modelParams[brlens->relParts[0]];
    if (brlens->paramSubtype == BRLENS_UNI) {
        b->min = m->brlensUniform[0];
        if (raiseUniformMin == 1 && b->min < BRLENS_MIN)
            b->min = BRLENS_MIN;
        b->max = m->brlensUniform[1];
        b->isExponential = 0;
        b->rate = 0.0;
        return 0;
    }
    if (brlens->paramSubtype == BRLENS_EXP) {
        b->min = BRLENS_MIN;
        b->max = BRLENS_MAX;
        b->isExponential = 1;
        b->rate = m->brlensExponential;
        return 0;
    }
    return 1;
}

void MarkClToRoot(TreeNode *p, int includeRoot)
{
    for (TreeNode *q = p; q != nullptr; q = q->anc) {
        if (q->anc == nullptr && includeRoot == 0)
            break;
        q->upDateCl = 1;
    }
}

void PassLock(TreeNode *from, TreeNode *to)
{
    to->isLocked = 1;
    to->lockID = from->lockID;
    from->isLocked = 0;
    from->lockID = -1;
}

void MarkParamTreesForUpdate(Param *param, int chain)
{
    for (int i = 0; i < param->nRelParts; i++) {
        const ModelInfo *m = &modelInfo[param->relParts[i]];
        if (m->brlens == nullptr)
            continue;
        Tree *t = GetTree(m->brlens, chain, curState[chain]);
        for (int k = 0; k < t->nNodes; k++) {
            t->allDownPass[k]->upDateCl = 1;
            t->allDownPass[k]->upDateTi = 1;
        }
    }
}

void MarkParamCijkForUpdate(Param *param, int chain, int onlyMultiple)
{
    for (int i = 0; i < param->nRelParts; i++) {
        ModelInfo *m = &modelInfo[param->relParts[i]];
        if (onlyMultiple == 0 || m->nCijkParts > 1)
            m->upDateCijk[chain][curState[chain]] = 1;
    }
}
