// The clock SPR along a path: the subtree below a node slides its top within
// its span, a path is drawn between a tip beside it and a tip outside (or
// the root), and the attachment point travels along that path by an
// exponentially distributed distance, which may carry it onto another
// branch. Any inconsistency prints a labelled dump and ends the run.
#include "proposals/proposals.h"

#include "model/model.h"
#include "numeric/numeric.h"
#include "shell/shell.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The smallest share of the span that the slide of the moved node gives
// either side.
constexpr double MIN_SLIDE_SHARE = 0.01;

// What the dump prints; values not yet computed stay 0.
struct SprClockState {
    Tree *t = nullptr;
    TreeNode *nodeToMove = nullptr, *nodeToDetach = nullptr, *oldAttachmentNode = nullptr;
    TreeNode *newAttachmentNode = nullptr, *pathEndA = nullptr, *pathEndB = nullptr;
    int nTipsOnSideA = 0, nTipsOnSideB = 0;
    double pathLength = 0.0, pathLengthA = 0.0, pathLengthB = 0.0, baseOfPath = 0.0;
    double oldCeiling = 0.0, newCeiling = 0.0, dist = 0.0;
    double oldAttachmentDepth = 0.0, newAttachmentDepth = 0.0;
    int towardA = 1;
    int bIsRoot = 0;
};

void PrintSprClockDump(const SprClockState &s)
{
    printf("Before:\n");
    PrintTreeNodes(s.t->root, 2, 1);
    printf("nodeToMove        = %d\n", s.nodeToMove == nullptr ? 0 : s.nodeToMove->index);
    printf("nodeToDetach      = %d\n", s.nodeToDetach == nullptr ? 0 : s.nodeToDetach->index);
    printf("oldAttachmentNode = %d\n", s.oldAttachmentNode == nullptr ? 0 : s.oldAttachmentNode->index);
    printf("nTipsOnSideA      = %d\n", s.nTipsOnSideA);
    printf("nTipsOnSideB      = %d\n", s.nTipsOnSideB);
    printf("pathLength        = %lf\n", s.pathLength);
    printf("pathLengthA       = %lf\n", s.pathLengthA);
    printf("baseOfPath        = %lf\n", s.baseOfPath);
    if (s.bIsRoot == 1)
        printf("pathLengthB       = infinity\n");
    else
        printf("pathLengthB       = %lf\n", s.pathLengthB);
    if (s.pathEndA != nullptr)
        printf("pathEndA          = %d\n", s.pathEndA->index);
    if (s.pathEndB != nullptr)
        printf("pathEndB          = %d\n", s.pathEndB->index);
    for (int i = 0; i < s.t->nNodes; i++)
        printf("%4d -- %d\n", s.t->allDownPass[i]->index, s.t->allDownPass[i]->marked);
    printf("oldCeiling        = %lf\n", s.oldCeiling);
    printf("newCeiling        = %lf\n", s.newCeiling);
    if (s.towardA == 1)
        printf("dist up           = %lf\n", s.dist);
    else
        printf("dist down         = %lf\n", s.dist);
    printf("oldAttachmentDepth= %lf\n", s.oldAttachmentDepth);
    printf("newAttachmentDepth= %lf\n", s.newAttachmentDepth);
    if (s.newAttachmentNode != nullptr)
        printf("newAttachmentNode = %d\n", s.newAttachmentNode->index);
    fflush(stdout);
}

// The prior of the clock tree as the log prior of the chain has it: the
// coalescent, a density of the node depths; under the uniform and the
// birth-death priors the density of the n - 2 lower times relative to the
// height T, with the height's own density.
int LnSprClockPrior(Param *brlens, Tree *t, int chain, double *lnPrior)
{
    if (LnClockTreePrior(brlens, t, chain, lnPrior) == 1)
        return 1;
    const int st = brlens->paramSubtype;
    if (st == BRLENS_CLOCK_COAL || st == BRLENS_CCLOCK_COAL)
        return 0;
    const ModelParams *m = &modelParams[brlens->relParts[0]];
    const double T = t->root->left->nodeDepth;
    if (strcmp(m->treeheightpr, "Exponential") == 0) {
        const double r = m->treeheightExponential;
        *lnPrior += std::log(r) - r * T;
    } else {
        const double a = m->treeheightGamma[0], b = m->treeheightGamma[1];
        *lnPrior += b * std::log(a) - LnGamma(b) + (b - 1.0) * std::log(T) - a * T;
    }
    return 0;
}

// Read as a density of the node depths, the relative times of the uniform and
// the birth-death priors bring -(n - 2) ln T. Like the tree-height and the
// node-slider moves, this move keeps that term in its proposal ratio, so that
// the log prior carried over its accepted moves stays the one the chain
// computes afresh and the heated chains all weight the same density.
double LnRelativeTimesToDepths(const Param *brlens, const Tree *t)
{
    const int st = brlens->paramSubtype;
    if (st == BRLENS_CLOCK_COAL || st == BRLENS_CCLOCK_COAL)
        return 0.0;
    return -(t->nIntNodes - 1) * std::log(t->root->left->nodeDepth);
}

// Step-3 labels: 1 for nodeToDetach and what hangs below it apart from
// nodeToMove's subtree (2), 0 for the rest; the tip counts of the two sides.
void LabelSides(Tree *t, TreeNode *nodeToMove, TreeNode *nodeToDetach, int *nA, int *nB)
{
    *nA = *nB = 0;
    for (int i = t->nNodes - 1; i >= 0; i--) {
        TreeNode *p = t->allDownPass[i];
        if (p == nodeToMove || (p->anc != nullptr && p->anc->marked == 2))
            p->marked = 2;
        else if (p == nodeToDetach || (p->anc != nullptr && p->anc->marked == 1))
            p->marked = 1;
        else
            p->marked = 0;
        if (p->left == nullptr && p->anc != nullptr) {
            if (p->marked == 1)
                (*nA)++;
            else if (p->marked == 0)
                (*nB)++;
        }
    }
}

// The two-component Dirichlet (Beta) log density of (x, 1 - x).
double LnBeta2(double x, double a, double b)
{
    return LnGamma(a + b) - LnGamma(a) - LnGamma(b) + (a - 1.0) * std::log(x) + (b - 1.0) * std::log(1.0 - x);
}

double LnTruncation(double lambda, double bound)
{
    return std::log(1.0 - std::exp(-lambda * bound));
}

void SetLengthFromDepths(TreeNode *p)
{
    if (p->anc == nullptr)
        return;
    p->length = p->anc->anc == nullptr ? 0.0 : p->anc->nodeDepth - p->nodeDepth;
}

// 1 when an interior node among these lies within BRLENS_MIN of a child.
int IsCrowded(TreeNode *const *nodes, int n)
{
    for (int i = 0; i < n; i++) {
        const TreeNode *p = nodes[i];
        if (p == nullptr || p->left == nullptr || p->anc == nullptr)
            continue;
        if (p->nodeDepth - p->left->nodeDepth < BRLENS_MIN || p->nodeDepth - p->right->nodeDepth < BRLENS_MIN)
            return 1;
    }
    return 0;
}

}  // namespace

int Move_SPRClock(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    *lnPriorRatio = *lnProposalRatio = 0.0;
    const double alpha = mvp[0], lambda = mvp[1];
    if (param->nSubParams < 1)
        return 1;
    Param *brlens = param->subParams[0];
    SprClockState s;
    Tree *t = GetTree(param, chain, curState[chain]);
    s.t = t;
    auto fail = [&s]() {
        PrintSprClockDump(s);
        return 1;
    };
    double pOld;
    if (LnSprClockPrior(brlens, t, chain, &pOld) == 1)
        return fail();
    const double depthsOld = LnRelativeTimesToDepths(brlens, t);
    // The path lengths take every tip at depth 0, and a calibrated node must
    // keep its age: the move does not apply to such trees.
    if (t->isCalibrated == 1) {
        abortMove = 1;
        return 0;
    }

    // 2. The moved subtree and the node that travels with it.
    TreeNode *nodeToMove;
    do {
        nodeToMove = t->allDownPass[(int)(RandomNumber(seed) * t->nNodes)];
    } while (nodeToMove->anc == nullptr || nodeToMove->anc->anc == nullptr);
    TreeNode *nodeToDetach = nodeToMove->anc;
    TreeNode *oldAttachmentNode = nodeToDetach->left == nodeToMove ? nodeToDetach->right : nodeToDetach->left;
    s.nodeToMove = nodeToMove;
    s.nodeToDetach = nodeToDetach;
    s.oldAttachmentNode = oldAttachmentNode;

    // 3. The two sides.
    int nB;
    LabelSides(t, nodeToMove, nodeToDetach, &s.nTipsOnSideA, &nB);
    s.nTipsOnSideB = nB + 1;
    // 4, 5. The path ends.
    {
        int k = (int)(RandomNumber(seed) * s.nTipsOnSideA);
        for (int i = 0; i < t->nNodes && s.pathEndA == nullptr; i++) {
            TreeNode *p = t->allDownPass[i];
            if (p->left == nullptr && p->anc != nullptr && p->marked == 1 && k-- == 0)
                s.pathEndA = p;
        }
        k = (int)(RandomNumber(seed) * s.nTipsOnSideB);
        if (k == 0) {
            s.pathEndB = t->root;
            s.bIsRoot = 1;
        } else {
            for (int i = 0; i < t->nNodes && s.pathEndB == nullptr; i++) {
                TreeNode *p = t->allDownPass[i];
                if (p->left == nullptr && p->anc != nullptr && p->marked == 0 && p != nodeToMove && --k == 0)
                    s.pathEndB = p;
            }
        }
    }
    // 6.
    if (s.pathEndA == nullptr || s.pathEndB == nullptr) {
        LogPrint("%s   Problem getting path ends in SPRClock\n", indent);
        return fail();
    }
    if (s.pathEndA == t->root) {
        LogPrint("%s   Path end A should not be the root\n", indent);
        return fail();
    }
    // 7. The path.
    TreeNode *base = nullptr;
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = t->allDownPass[i];
        if (p == s.pathEndA || p == s.pathEndB) {
            p->marked = 1;
        } else if (p->left != nullptr && p->right != nullptr) {
            const int l = p->left->marked == 1 ? 1 : 0, r = p->right->marked == 1 ? 1 : 0;
            p->marked = l + r == 1 ? 1 : 0;
            if (l + r == 2)
                base = p;
        } else {
            p->marked = 0;
        }
    }
    s.oldAttachmentDepth = nodeToDetach->nodeDepth;
    s.baseOfPath = (s.bIsRoot == 1 || base == nullptr) ? 0.0 : base->nodeDepth;
    s.pathLength = 2.0 * s.baseOfPath;
    s.pathLengthA = s.oldAttachmentDepth;
    s.pathLengthB = s.pathLength - s.pathLengthA;

    // 8. The slide of nodeToMove within its span, seen from the greater of
    // its children's depths. The reverse slides within the span below the new
    // attachment point, so its span differs from this one when the point
    // moves; shares below MIN_SLIDE_SHARE are refused both ways.
    double lnForward = 0.0, lnReverse = 0.0;
    s.oldCeiling = s.newCeiling = nodeToMove->nodeDepth;
    double floorDepth = 0.0;
    if (nodeToMove->left != nullptr) {
        const double shorter = nodeToMove->left->length < nodeToMove->right->length ? nodeToMove->left->length
                                                                                       : nodeToMove->right->length;
        const double span = shorter + nodeToMove->length;
        const double f = shorter / span;
        floorDepth = nodeToMove->nodeDepth - shorter;
        double a[2] = {alpha * f, alpha * (1.0 - f)}, y[2];
        DirichletRandomVariable(a, y, 2, seed);
        if (y[0] < MIN_SLIDE_SHARE || y[1] < MIN_SLIDE_SHARE) {
            abortMove = 1;
            return 0;
        }
        s.newCeiling = floorDepth + y[0] * span;
        lnForward += LnBeta2(y[0], a[0], a[1]) - std::log(span);
    }

    // 9, 10. The distance along the path.
    int folded = 0;
    if (RandomNumber(seed) < 0.5) {
        s.towardA = 1;
        const double bound = s.oldAttachmentDepth - s.newCeiling;
        do {
            s.dist = -std::log(1.0 - RandomNumber(seed) * (1.0 - std::exp(-lambda * bound))) / lambda;
            if (s.dist > bound) {
                LogPrint("%s   Problem with new attachment point (%lf %lf)\n", indent, bound, s.dist);
                return fail();
            }
            s.newAttachmentDepth = s.oldAttachmentDepth - s.dist;
        } while (s.newAttachmentDepth < s.newCeiling);
        lnForward += std::log(lambda) - lambda * s.dist - LnTruncation(lambda, bound);
        // Seen from the new point the path toward B is dist longer.
        lnReverse += std::log(lambda) - lambda * s.dist;
        if (s.bIsRoot == 0)
            lnReverse -= LnTruncation(lambda, s.pathLengthB + s.dist - s.oldCeiling);
    } else {
        s.towardA = 0;
        if (s.bIsRoot == 1) {
            s.dist = -std::log(1.0 - RandomNumber(seed)) / lambda;
            lnForward += std::log(lambda) - lambda * s.dist;
        } else {
            const double bound = s.pathLengthB - s.newCeiling;
            s.dist = -std::log(1.0 - RandomNumber(seed) * (1.0 - std::exp(-lambda * bound))) / lambda;
            if (s.dist > bound) {
                LogPrint("%s   Problem with new attachment point\n", indent);
                return fail();
            }
            lnForward += std::log(lambda) - lambda * s.dist - LnTruncation(lambda, bound);
        }
        lnReverse += std::log(lambda) - lambda * s.dist - LnTruncation(lambda, s.oldAttachmentDepth + s.dist - s.oldCeiling);
        s.newAttachmentDepth = s.oldAttachmentDepth + s.dist;
        if (s.bIsRoot == 0 && s.newAttachmentDepth >= s.baseOfPath) {
            s.dist -= s.baseOfPath - s.oldAttachmentDepth;
            s.newAttachmentDepth = s.baseOfPath - s.dist;
            folded = 1;
        }
    }
    // 11.
    if (s.newCeiling > s.newAttachmentDepth) {
        LogPrint("%s   Problem with new attachment point 1 (dist = %1.10lf len = %lf\n", indent, s.dist,
                 s.towardA == 1 ? s.oldAttachmentDepth - s.newCeiling : s.pathLengthB - s.newCeiling);
        return fail();
    }
    // The reverse slide must reach the old depth below the new point.
    if (nodeToMove->left != nullptr && !(s.oldCeiling < s.newAttachmentDepth)) {
        abortMove = 1;
        return 0;
    }

    // 12. The branch of the path that holds the new point: on the side of A
    // unless the point went over the top of the path toward B. A point at a
    // node's depth exactly lies on no branch: the move is abandoned.
    TreeNode *newAttachmentNode = nullptr;
    for (TreeNode *p = folded == 1 ? s.pathEndB : s.pathEndA; p != nullptr && p != base && p->anc != nullptr;
         p = p->anc) {
        if (p->nodeDepth == s.newAttachmentDepth || (p->anc->anc != nullptr && p->anc->nodeDepth == s.newAttachmentDepth)) {
            abortMove = 1;
            return 0;
        }
        if (p->nodeDepth < s.newAttachmentDepth &&
            (p->anc->anc == nullptr || s.newAttachmentDepth < p->anc->nodeDepth)) {
            newAttachmentNode = p;
            break;
        }
    }
    if (newAttachmentNode == nullptr) {
        abortMove = 1;
        return 0;
    }
    s.newAttachmentNode = newAttachmentNode;

    TreeNode *oldParent = nodeToDetach->anc;
    TreeNode *const before[] = {nodeToMove, nodeToDetach, oldParent};
    const int crowdedBefore = IsCrowded(before, 3);

    // The slide itself.
    if (nodeToMove->left != nullptr) {
        nodeToMove->nodeDepth = s.newCeiling;
        nodeToMove->left->length = s.newCeiling - nodeToMove->left->nodeDepth;
        nodeToMove->right->length = s.newCeiling - nodeToMove->right->nodeDepth;
    }
    if (newAttachmentNode == oldAttachmentNode || newAttachmentNode == nodeToDetach) {
        // 13. Depths change, the topology stays.
        nodeToDetach->nodeDepth = s.newAttachmentDepth;
        SetLengthFromDepths(nodeToDetach);
        SetLengthFromDepths(nodeToMove);
        SetLengthFromDepths(oldAttachmentNode);
    } else {
        // 14. Take nodeToDetach out and put it on the branch above
        // newAttachmentNode.
        if (oldParent->left == nodeToDetach)
            oldParent->left = oldAttachmentNode;
        else
            oldParent->right = oldAttachmentNode;
        oldAttachmentNode->anc = oldParent;
        SetLengthFromDepths(oldAttachmentNode);
        TreeNode *newParent = newAttachmentNode->anc;
        if (newParent->left == newAttachmentNode) {
            newParent->left = nodeToDetach;
            nodeToDetach->left = newAttachmentNode;
            nodeToDetach->right = nodeToMove;
        } else {
            newParent->right = nodeToDetach;
            nodeToDetach->right = newAttachmentNode;
            nodeToDetach->left = nodeToMove;
        }
        nodeToDetach->anc = newParent;
        newAttachmentNode->anc = nodeToDetach;
        nodeToDetach->nodeDepth = s.newAttachmentDepth;
        SetLengthFromDepths(nodeToDetach);
        SetLengthFromDepths(nodeToMove);
        SetLengthFromDepths(newAttachmentNode);
        FillTreeDownPass(t);
        lnForward += std::log(1.0 / s.nTipsOnSideB) + std::log(1.0 / s.nTipsOnSideA);
        int nA2, nB2;
        LabelSides(t, nodeToMove, nodeToDetach, &nA2, &nB2);
        lnReverse += std::log(1.0 / (nB2 + 1)) + std::log(1.0 / nA2);
    }
    if (nodeToMove->left != nullptr) {
        const double span = s.newAttachmentDepth - floorDepth;
        lnReverse += LnBeta2((s.oldCeiling - floorDepth) / span, alpha * (s.newCeiling - floorDepth) / span,
                             alpha * (s.newAttachmentDepth - s.newCeiling) / span) -
                     std::log(span);
        const double share = (s.oldCeiling - floorDepth) / span;
        if (share < MIN_SLIDE_SHARE || 1.0 - share < MIN_SLIDE_SHARE) {
            abortMove = 1;
            return 0;
        }
    }
    // 15.
    *lnProposalRatio = lnReverse - lnForward;

    // 16.
    oldAttachmentNode->upDateTi = nodeToDetach->upDateTi = nodeToMove->upDateTi = newAttachmentNode->upDateTi = 1;
    if (nodeToMove->left != nullptr)
        nodeToMove->left->upDateTi = nodeToMove->right->upDateTi = 1;

    // 17. Clock spacing: a node within BRLENS_MIN of a child, before or
    // after, abandons the move, so that the state keeps the depths its ratio
    // describes.
    TreeNode *const after[] = {nodeToMove, nodeToDetach, nodeToDetach->anc};
    if (crowdedBefore == 1 || IsCrowded(after, 3) == 1) {
        abortMove = 1;
        return 0;
    }
    // 18.
    for (int i = 0; i < t->nNodes; i++) {
        const TreeNode *p = t->allDownPass[i];
        if (p->anc != nullptr && p->anc->anc != nullptr && p->length < 0.0) {
            LogPrint("%s   Negative branch length in SPR clock\n", indent);
            return fail();
        }
    }
    // 19.
    if (oldAttachmentNode->anc->anc != nullptr)
        MarkClToRoot(oldAttachmentNode->anc, 0);
    MarkClToRoot(nodeToMove, 0);

    // 20.
    double pNew;
    if (LnSprClockPrior(brlens, t, chain, &pNew) == 1)
        return fail();
    *lnPriorRatio = pNew - pOld;
    *lnProposalRatio += LnRelativeTimesToDepths(brlens, t) - depthsOld;
    return 0;
}
