// Branch lengths of clock trees: the two initialisers of start trees and the
// tests whether given lengths already make a (calibrated) clock tree.
#include "mcmc/mcmc.h"
#include "numeric/numeric.h"

#include <cstdlib>
#include <vector>

// Expects a non-null calibration. Priors other than fixed and uniform fall through to offset, so a
// caller must first rule out a calibration that sets no age; IsDatedNode and IsCalibrationSet do
// so.
double LowestCalibratedAge(const Calibration *c)
{
    if (c->prior == CALIBRATION_FIXED)
        return c->age;
    if (c->prior == CALIBRATION_UNIFORM)
        return c->min;
    return c->offset;
}

// Works upward, so a child's depth is already averaged when its parent reads it. The depths of the
// tips are read but not set here and must be valid before the call. Example: two tips at depth 0
// with lengths 0.3 and 0.5 put the parent at 0.4, and both lengths become 0.4.
void AverageClockDepths(Tree *t)
{
    for (int i = 0; i < t->nIntNodes; i++) {
        TreeNode *p = t->intDownPass[i];
        // Both paths are summed from the old lengths before either length is overwritten below.
        const double viaLeft = p->left->nodeDepth + p->left->length;
        const double viaRight = p->right->nodeDepth + p->right->length;
        p->nodeDepth = (viaLeft + viaRight) / 2.0;
        p->right->length = p->nodeDepth - p->right->nodeDepth;
        p->left->length = p->nodeDepth - p->left->nodeDepth;
    }
}

namespace {

// Every branch: the depth of its upper node less that of its lower node;
// the branch from the top interior node to the root node has length 0.
void LengthsFromDepths(Tree *t)
{
    TreeNode *top = t->root->left;
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = t->allDownPass[i];
        if (p->anc == nullptr)
            continue;
        // The root node carries depth 0 although it lies above the top, so the plain difference
        // would give the top a negative length.
        p->length = p == top ? 0.0 : p->anc->nodeDepth - p->nodeDepth;
    }
}

bool IsTip(const TreeNode *p)
{
    // Both links are tested because the root node has a left child but no right one and must not
    // count as a tip.
    return p->left == nullptr && p->right == nullptr;
}

// A node with a calibration that bounds its age.
bool IsDatedNode(const TreeNode *p)
{
    // With any other prior the node counts as undated, even when isDated is 1.
    return p->isDated == 1 && p->calibration != nullptr &&
           (p->calibration->prior == CALIBRATION_FIXED || p->calibration->prior == CALIBRATION_UNIFORM ||
            p->calibration->prior == CALIBRATION_OFFSET_EXPONENTIAL);
}

}  // namespace

// Spaces the nodes by level: x is the largest number of branches down to a tip, and depth is x
// divided by the x of the top. For ((A,B),C) the levels are 0 for tips, 1 for AB and 2 for the
// top, so AB lies at 0.5, the top at 1, and C gets length 1.
int InitClockBrlens(Tree *t)
{
    LogPrint("%s   Initializing branch lengths of clock-constrained tree\n", indent);
    if (t->isRooted == 0) {
        LogPrint("%s   Tree is unrooted\n", indent);
        return 1;
    }
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = t->allDownPass[i];
        if (p->anc == nullptr)
            continue;
        // Relies on allDownPass listing children before their parent, so both x values below are
        // current.
        if (IsTip(p))
            p->x = 0;
        else
            p->x = (p->left->x > p->right->x ? p->left->x : p->right->x) + 1;
    }
    TreeNode *top = t->root->left;
    // Converted to double so that the division below is not an integer one. The top has children,
    // so levels is at least 1.
    double levels = (double)top->x;
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = t->allDownPass[i];
        p->nodeDepth = p->anc == nullptr ? 0.0 : (double)p->x / levels;
    }
    LengthsFromDepths(t);
    t->root->length = 0.0;
    return 0;
}

// Ages are set bottom up, scaled so that the top has depth 1, then spread by minSpacing, which is
// therefore in scaled units and not in calibration units. Returns 1 for an unrooted tree or
// clashing calibrations, and by then the nodes may be partly rewritten.
int InitCalibratedBrlens(Tree *t, double minSpacing)
{
    if (t->isRooted == 0) {
        LogPrint("%s   Tree is unrooted\n", indent);
        return 1;
    }

    // Depths in calibration units: every node as old as its oldest child,
    // the dated ones at least at their lowest allowed age.
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = t->allDownPass[i];
        if (p->anc == nullptr)
            continue;
        if (IsTip(p)) {
            if (IsDatedNode(p)) {
                p->nodeDepth = p->age = LowestCalibratedAge(p->calibration);
            } else {
                p->nodeDepth = 0.0;
                // An age of -1 marks an undated node; the spacing step below reads this mark.
                p->age = -1.0;
            }
            continue;
        }
        p->nodeDepth = p->left->nodeDepth > p->right->nodeDepth ? p->left->nodeDepth : p->right->nodeDepth;
        if (!IsDatedNode(p)) {
            p->age = -1.0;
            continue;
        }
        const Calibration *c = p->calibration;
        if (c->prior == CALIBRATION_FIXED) {
            // Equality fails too: a child as old as the fixed age would leave no room for a
            // branch, and a fixed node cannot be raised.
            if (p->nodeDepth >= c->age) {
                LogPrint("%s   Calibration inconsistency (check calibrated nodes)\n", indent);
                return 1;
            }
            p->nodeDepth = p->age = c->age;
        } else if (c->prior == CALIBRATION_UNIFORM) {
            if (p->nodeDepth >= c->max) {
                LogPrint("%s   Calibration inconsistency (check calibrated nodes)\n", indent);
                return 1;
            }
            // The age is the larger of the oldest child's age and min. With bounds 5 to 20, a
            // child aged 10 gives 10 and a child aged 3 gives 5.
            if (p->nodeDepth > c->min)
                p->age = p->nodeDepth;
            else
                p->nodeDepth = p->age = c->min;
        } else {
            // This prior has an offset but no upper bound, so there is no age at which it can fail
            // here.
            if (p->nodeDepth > c->offset)
                p->age = p->nodeDepth;
            else
                p->nodeDepth = p->age = c->offset;
        }
    }

    // The top interior node at depth 1. Without any age above 0 there is
    // nothing to scale by.
    double height = t->root->left->nodeDepth;
    // Written as a negated comparison so that a NaN height is refused as well.
    if (!(height > 0.0)) {
        LogPrint("%s   Calibration inconsistency (check calibrated nodes)\n", indent);
        return 1;
    }
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = t->allDownPass[i];
        p->nodeDepth = p->anc == nullptr ? 0.0 : p->nodeDepth / height;
    }
    // Depth is age times clockRate, so the loop below can turn a raised depth back into an age by
    // dividing. The rate is not changed when that loop lifts the top above depth 1.
    t->clockRate = 1.0 / height;

    // Every interior node at least minSpacing above each child.
    for (int i = 0; i < t->nIntNodes; i++) {
        // Children come first, so a raised child pushes its ancestors up in turn. With height 10
        // and spacing 0.01, a node as old as its child of age 10 moves from depth 1 to 1.01 and
        // its age to 10.1.
        TreeNode *v = t->intDownPass[i];
        bool raised = false;
        if (v->nodeDepth - v->left->nodeDepth < minSpacing) {
            v->nodeDepth = v->left->nodeDepth + minSpacing;
            raised = true;
        }
        // Tests the depth as already raised for the left child, so the node ends high enough for
        // both.
        if (v->nodeDepth - v->right->nodeDepth < minSpacing) {
            v->nodeDepth = v->right->nodeDepth + minSpacing;
            raised = true;
        }
        if (!raised || !(v->age > 0.0))
            continue;
        const Calibration *c = v->calibration;
        // A fixed node may not move at all and a uniform one must stay below max, compared in
        // calibration units. An offset exponential node may rise freely.
        if (c != nullptr && (c->prior == CALIBRATION_FIXED ||
                             (c->prior == CALIBRATION_UNIFORM && v->nodeDepth / t->clockRate >= c->max))) {
            LogPrint("%s   Calibration inconsistency (check calibrated nodes)\n", indent);
            return 1;
        }
        v->age = v->nodeDepth / t->clockRate;
    }

    // Lengths must wait until the spacing is done, since raising a node changes the branches on
    // both sides of it.
    LengthsFromDepths(t);
    t->root->length = 0.0;
    return 0;
}

// Sums the lengths from each tip up to the top and compares them with the sum of the first tip.
// Returns 0 for an unrooted tree as well.
int IsClockSatisfied(Tree *t, double tolerance)
{
    if (t->isRooted == 0 || t->root == nullptr || t->root->left == nullptr)
        return 0;
    TreeNode *top = t->root->left;
    int isClock = 1;
    bool first = true;
    double reference = 0.0;
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = t->allDownPass[i];
        if (!IsTip(p))
            continue;
        double sum = 0.0;
        // The length of the top itself is left out, as it lies above the clade and is shared by
        // all tips.
        for (TreeNode *q = p; q != top && q != nullptr; q = q->anc)
            sum += q->length;
        if (first) {
            reference = sum;
            first = false;
        } else if (AreDoublesEqual(sum, reference, tolerance) == 0) {
            isClock = 0;
        }
    }
    // Tips that all sit practically at the top agree with one another, but such a tree has no
    // height and is refused.
    if (reference < (double)0.000001f)
        return 0;
    return isClock;
}

// Looks for one clock rate that turns the node heights into ages within all calibrations. On
// success it leaves clockRate, depths and ages in the tree; on failure clockRate keeps its old
// value, though depths and ages may be overwritten.
int IsCalibratedClockSatisfied(Tree *t, double tolerance)
{
    if (t->isRooted == 0 || t->root == nullptr || t->root->left == nullptr)
        return 0;

    // Rows are found by index, which can reach nNodes: CopyToTreeFromPolyTree numbers the root
    // node of a rooted tree that way. The node count would be too small a size.
    int maxIndex = 0;
    for (int i = 0; i < t->nNodes; i++)
        if (t->allDownPass[i]->index > maxIndex)
            maxIndex = t->allDownPass[i]->index;
    std::vector<double> lower, upper;
    try {
        lower.assign((size_t)maxIndex + 1, -1.0);
        upper.assign((size_t)maxIndex + 1, -1.0);
    } catch (...) {
        LogPrint("%s   Out of memory in IsCalibratedClockSatisfied\n", indent);
        return 0;
    }
    auto A = [&](const TreeNode *p) -> double & { return lower[(size_t)p->index]; };
    auto B = [&](const TreeNode *p) -> double & { return upper[(size_t)p->index]; };

    // Bounds of every node's age.
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = t->allDownPass[i];
        // A bound of -1 means there is none. Undated tips are held at age 0 and so take part in
        // the pairs below.
        p->age = p->nodeDepth = -1.0;
        if (IsDatedNode(p)) {
            const Calibration *c = p->calibration;
            if (c->prior == CALIBRATION_FIXED) {
                A(p) = B(p) = c->age;
            } else if (c->prior == CALIBRATION_UNIFORM) {
                A(p) = c->min;
                B(p) = c->max;
            } else {
                A(p) = c->offset;
                B(p) = -1.0;
            }
        } else if (IsTip(p)) {
            A(p) = B(p) = 0.0;
        } else {
            A(p) = B(p) = -1.0;
        }
    }

    // Heights above the lowest tip.
    TreeNode *top = t->root->left;
    top->nodeDepth = 0.0;
    // Runs the down pass backwards so that a node's ancestor has its distance from the top before
    // the node needs it.
    for (int i = t->nNodes - 1; i >= 0; i--) {
        TreeNode *p = t->allDownPass[i];
        if (p->anc == nullptr || p == top)
            continue;
        p->nodeDepth = p->anc->nodeDepth + p->length;
    }
    double lowest = 0.0;
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = t->allDownPass[i];
        if (IsTip(p) && p->nodeDepth > lowest)
            lowest = p->nodeDepth;
    }
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = t->allDownPass[i];
        // Turns distances from the top into heights. Tips 3 and 5 below the top get heights 2 and
        // 0, and the top gets 5.
        if (p->anc != nullptr)
            p->nodeDepth = lowest - p->nodeDepth;
    }

    // The rates that the bounds of every pair of dated nodes allow.
    bool hasLower = false, hasUpper = false;
    double minRate = 0.0, maxRate = 0.0;
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = t->allDownPass[i];
        if (p->anc == nullptr || (A(p) < 0.0 && B(p) < 0.0))
            continue;
        for (int j = i + 1; j < t->nNodes; j++) {
            TreeNode *q = t->allDownPass[j];
            if (q->anc == nullptr || (A(q) < 0.0 && B(q) < 0.0))
                continue;
            if (AreDoublesEqual(p->nodeDepth, q->nodeDepth, tolerance) == 1) {
                // Side by side: the age ranges must overlap; a node without
                // an upper bound has none to exceed.
                bool pAboveQ = B(q) >= 0.0 && A(p) > B(q) && AreDoublesEqual(A(p), B(q), tolerance) == 0;
                bool qAboveP = B(p) >= 0.0 && A(q) > B(p) && AreDoublesEqual(A(q), B(p), tolerance) == 0;
                if (pAboveQ || qAboveP) {
                    LogPrint("%s   Branch lengths do not satisfy the calibration(s)\n", indent);
                    return 0;
                }
                continue;
            }
            TreeNode *hi = p->nodeDepth > q->nodeDepth ? p : q;
            TreeNode *lo = hi == p ? q : p;
            double d = hi->nodeDepth - lo->nodeDepth;
            if (A(hi) >= 0.0 && B(lo) >= 0.0) {
                // Rate is height difference over age difference, so the smallest age gap gives the
                // fastest rate. A node dated 10 to 20 that lies 0.5 above an undated tip allows at
                // most 0.5 / 10 = 0.05 and, by the second test, at least 0.5 / 20 = 0.025.
                double r1 = d / (A(hi) - B(lo));
                if (!(r1 > 0.0)) {
                    LogPrint("%s   Branch lengths do not satisfy the calibration(s)\n", indent);
                    return 0;
                }
                if (!hasUpper || r1 < maxRate)
                    maxRate = r1;
                hasUpper = true;
            }
            if (B(hi) >= 0.0 && A(lo) >= 0.0) {
                double r2 = d / (B(hi) - A(lo));
                // A negative value means that the higher node at its oldest is still younger than
                // the lower one at its youngest, so no rate fits.
                if (!(r2 > 0.0)) {
                    LogPrint("%s   Branch lengths do not satisfy the calibration(s)\n", indent);
                    return 0;
                }
                if (!hasLower || r2 > minRate)
                    minRate = r2;
                hasLower = true;
            }
        }
    }

    double rate = 1.0;
    if (hasLower) {
        // The slowest allowed rate may pass the fastest by rounding alone, as with two fixed ages
        // where both limits are the same number, hence the tolerance.
        if (hasUpper && minRate > maxRate && AreDoublesEqual(minRate, maxRate, tolerance) == 0) {
            LogPrint("%s   Branch lengths do not satisfy the calibration(s)\n", indent);
            return 0;
        }
        // The slowest rate gives the oldest ages. With only an upper limit any smaller positive
        // rate would do, and half of it is taken; without limits the rate stays 1.
        rate = minRate;
    } else if (hasUpper) {
        rate = maxRate / 2.0;
    }
    t->clockRate = rate;

    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = t->allDownPass[i];
        if (p->anc != nullptr)
            p->age = p->nodeDepth / rate;
    }
    // Heights count from a lowest tip at 0, but that tip may itself be dated. Fixed tips of ages 5
    // and 8 at heights 0 and 0.3 give rate 0.1 and ages 0 and 3; the shortfall of 5 then shifts
    // them to 5 and 8.
    double shortfall = 0.0;
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = t->allDownPass[i];
        if (p->anc != nullptr && A(p) > 0.0 && A(p) > p->age && A(p) - p->age > shortfall)
            shortfall = A(p) - p->age;
    }
    // One shift for all nodes keeps the age differences, and with them the rate. A shortfall that
    // is mere rounding is ignored.
    if (AreDoublesEqual(shortfall, 0.0, 1e-8) == 0)
        for (int i = 0; i < t->nNodes; i++) {
            TreeNode *p = t->allDownPass[i];
            if (p->anc != nullptr)
                p->age += shortfall;
        }
    t->root->nodeDepth = 0.0;
    t->root->age = -1.0;
    return 1;
}
