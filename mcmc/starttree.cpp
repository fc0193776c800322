// Start trees of the chains: random, constrained random, or the user tree
// (pruned, re-hung, perturbed), with their branch lengths.
#include "likelihood/likelihood.h"
#include "mcmc/mcmc.h"
#include "numeric/numeric.h"

#include <cstdlib>
#include <cstring>

namespace {

// Gives a tree its first topology and branch lengths. BuildStartTree clears the nodes, then sends
// the tree down one of three ways: random growth by splitting branches, random resolution of a
// constraint tree, or an adapted copy of the user tree. Unrooted trees end with plain lengths,
// while rooted ones get node depths and matching lengths, here or in the clock and calibration
// routines. A result of 1 means failure, and the tree may then be half built.
constexpr double RESET_LENGTH = (double)0.000001f;        // every node's length after the reset
constexpr double RANDOM_LENGTH = 0.1;                      // unrooted random trees, every branch
constexpr double USER_LENGTH = (double)0.1f;               // unrooted user trees without lengths
constexpr double LEVEL_HEIGHT = (double)0.01f;             // rooted random trees, height per level
constexpr double CONSTRAINED_LEVEL_HEIGHT = 0.1;           // rooted constrained trees, depth per level
constexpr double CLOCK_TOLERANCE = 0.0001;                 // user lengths taken as a clock tree

// The root has a left child, so it is no tip here, even in an unrooted tree where it stands for a
// taxon.
bool IsTip(const TreeNode *p)
{
    return p->left == nullptr && p->right == nullptr;
}

void ResetStartNodes(Tree *t)
{
    for (int i = 0; i < 2 * numLocalTaxa; i++) {
        TreeNode *p = &t->nodes[i];
        ResetTreeNode(p);
        p->upDateCl = p->upDateTi = 1;
        p->left = p->right = p->anc = nullptr;
        p->memoryIndex = i;
        strcpy(p->label, "no name");
        p->length = RESET_LENGTH;
    }
}

// Tips of a calibrated tree whose taxon has a calibration are dated.
void DateTips(Tree *t, bool setAge)
{
    if (t->isCalibrated != 1 || localTaxonCalibration == nullptr)
        return;
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = t->allDownPass[i];
        if (!IsTip(p) || p->index < 0 || p->index >= numLocalTaxa)
            continue;
        Calibration *c = localTaxonCalibration[p->index];
        if (c == nullptr || c->prior == CALIBRATION_UNCONSTRAINED)
            continue;
        p->isDated = 1;
        // The node shares the calibration of the taxon table and does not own it. Without setAge
        // the age stays as it was, which is -1 when UserStartTree calls.
        p->calibration = c;
        if (setAge)
            p->age = LowestCalibratedAge(c);
    }
}

// Branches of an unrooted tree shorter than the moves allow are raised to
// the lower bound: a multiplier can never move a branch of length 0.
void RaiseShortBranches(Tree *t)
{
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = &t->nodes[i];
        if (p->anc != nullptr && p->length < BRLENS_MIN)
            p->length = BRLENS_MIN;
    }
}

// The depths of a rooted tree from its lengths, averaging over the two
// children, and the lengths made exact from the depths.
void MakeClockExact(Tree *t, bool tipsAtZero)
{
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = t->allDownPass[i];
        // The averaging starts from the tip depths, so they are set before it. With tipsAtZero
        // false they stay as found, since dated tips need not stand at 0.
        if (IsTip(p) && tipsAtZero)
            p->nodeDepth = 0.0;
    }
    AverageClockDepths(t);
    t->root->nodeDepth = 0.0;
    t->root->length = 0.0;
    t->root->left->length = 0.0;
}

// Starts from a root, a top node and two tips; each round splits a drawn branch and hangs a new
// tip at depth 0 from the cut. Rooted trees keep these depths in proportion, unrooted ones just
// the shape. The nodes must come fresh from ResetStartNodes, since the child pointers of tips are
// not cleared here.
int RandomTree(Tree *t, int *seed)
{
    TreeNode *nodes = t->nodes;
    nodes[0].left = &nodes[1];
    nodes[0].length = 0.0;
    nodes[0].nodeDepth = 1.0;
    double u = RandomNumber(seed);
    nodes[1].anc = &nodes[0];
    nodes[1].length = u;
    nodes[1].nodeDepth = 1.0 - u;
    nodes[1].left = &nodes[2];
    nodes[1].right = &nodes[3];
    for (int i = 2; i < 4; i++) {
        nodes[i].anc = &nodes[1];
        nodes[i].length = 1.0 - u;
        nodes[i].nodeDepth = 0.0;
    }

    for (int k = 4; k < t->nNodes; k += 2) {
        TreeNode *p;
        do {
            u = RandomNumber(seed);
            // Draws again on nodes[0], which has no branch above it. nodes[1] may be drawn, and
            // the new interior node can then become the top.
            p = &nodes[(int)(u * k)];
        } while (p == &nodes[0]);
        TreeNode *tip = &nodes[k];
        TreeNode *q = &nodes[k + 1];
        TreeNode *a = p->anc;
        if (a->left == p) {
            a->left = q;
            q->left = p;
            q->right = tip;
        } else {
            a->right = q;
            q->right = p;
            q->left = tip;
        }
        q->anc = a;
        p->anc = q;
        tip->anc = q;
        u = RandomNumber(seed);
        // u cuts the branch of p: with a at depth 0.7, a tip p of length 0.7 and u = 0.5, q gets
        // length 0.35 and depth 0.35, and p and the new tip both have length 0.35.
        q->length = u * p->length;
        q->nodeDepth = a->nodeDepth - q->length;
        p->length -= q->length;
        tip->length = q->nodeDepth;
        tip->nodeDepth = 0.0;
    }
    t->root = &nodes[0];
    FillTreeDownPass(t);

    // Taxon numbers: interior nodes in down-pass order, tips at random.
    int *candidates = (int *)AllocZeroed((size_t)numLocalTaxa * sizeof(int));
    if (candidates == nullptr) {
        LogPrint("%s   Problem allocating tempNums (%d)\n", indent, 4 * (numLocalTaxa - 1));
        return 1;
    }
    int m = 0;
    for (int i = 0; i < numLocalTaxa; i++)
        if (t->isRooted == 1 || i != localOutGroup)
            candidates[m++] = i;
    int nextInterior = numLocalTaxa;
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = t->allDownPass[i];
        if (p->left != nullptr && p->right != nullptr && p->anc != nullptr) {
            p->index = nextInterior++;
        } else if (p->anc == nullptr) {
            p->index = t->isRooted == 1 ? nextInterior++ : localOutGroup;
        } else {
            u = RandomNumber(seed);
            int j = (int)(u * m);
            p->index = candidates[j];
            // The last candidate fills the gap, so no taxon is drawn twice: from 0, 2, 4 a draw of
            // slot 0 leaves 4, 2.
            candidates[j] = candidates[m - 1];
            m--;
        }
    }
    free(candidates);

    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = t->allDownPass[i];
        if (IsTip(p) || (t->isRooted == 0 && p->anc == nullptr)) {
            if (GetNameFromList(localTaxonNames, p->label, p->index + 1) == 1) {
                LogPrint("%s   Error getting taxon names \n", indent);
                return 1;
            }
        }
    }
    DateTips(t, true);

    if (t->isRooted == 0) {
        for (int i = 0; i < t->nNodes; i++)
            if (t->nodes[i].anc != nullptr)
                t->nodes[i].length = RANDOM_LENGTH;
        return 0;
    }

    // Rooted: the depths of the random tree, scaled so that the top node
    // stands at the height of its longest path to a tip.
    TreeNode *root = t->root;
    // Read from the root, since nodes[1] may have been pushed down by a later split.
    TreeNode *top = root->left;
    double scale = 1.0 / (1.0 - top->length);
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = &t->nodes[i];
        if (p == root || p == top)
            continue;
        p->length *= scale;
        p->nodeDepth *= scale;
    }
    root->length = 0.0;
    root->nodeDepth = 0.0;
    top->length = 0.0;
    top->nodeDepth = 1.0;
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = t->allDownPass[i];
        if (IsTip(p))
            p->x = 0;
        else if (p->right != nullptr)
            p->x = (p->left->x > p->right->x ? p->left->x : p->right->x) + 1;
    }
    // The top node at the height of its longest path, every other depth
    // scaled with it, so the tree keeps the shape of its random depths.
    const double height = (double)top->x * LEVEL_HEIGHT;
    const double topDepth = top->nodeDepth;
    // With top->x = 5 the height is 0.05, and a node at depth 0.4 of a top depth of 1 goes to
    // 0.02.
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = t->allDownPass[i];
        if (p->anc != nullptr)
            p->nodeDepth = p == top ? height : p->nodeDepth * height / topDepth;
    }
    // This needs a loop of its own: a parent comes after its children in the down pass, and its
    // depth must be scaled before it is used.
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = t->allDownPass[i];
        if (p->anc != nullptr)
            p->length = p == top ? 0.0 : p->anc->nodeDepth - p->nodeDepth;
    }
    if (t->isCalibrated == 1 && InitCalibratedBrlens(t, 0.001) == 1) {
        LogPrint("%s   Failed to build calibrated starting tree\n", indent);
        return 1;
    }
    return 0;
}

int ConstrainedRandomTree(Tree *t, int *seed)
{
    const int n = numLocalTaxa;
    const int numWords = n / 32 + 1;
    int *bits = (int *)AllocZeroed((size_t)2 * n * numWords * sizeof(int));
    if (bits == nullptr) {
        LogPrint("%s   Problem allocating space for bitsets in BuildStartTree", indent);
        return 1;
    }
    PolyTree pt;
    memset(&pt, 0, sizeof(pt));
    pt.nodes = (PolyNode *)AllocZeroed((size_t)2 * n * sizeof(PolyNode));
    pt.intDownPass = (PolyNode **)AllocZeroed((size_t)n * sizeof(PolyNode *));
    pt.allDownPass = (PolyNode **)AllocZeroed((size_t)2 * n * sizeof(PolyNode *));
    // Frees all the scratch memory and accepts null pointers, so it serves a partial allocation
    // too. The partitions of the nodes point into bits and go with it.
    auto release = [&]() {
        free(bits);
        free(pt.nodes);
        free(pt.intDownPass);
        free(pt.allDownPass);
    };
    if (pt.nodes == nullptr || pt.intDownPass == nullptr || pt.allDownPass == nullptr) {
        release();
        LogPrint("%s   Problem allocating space for constraint tree in BuildStartTree", indent);
        return 1;
    }
    for (int i = 0; i < 2 * n; i++) {
        pt.nodes[i].partition = bits + (size_t)i * numWords;
        pt.nodes[i].index = i;
        pt.nodes[i].memoryIndex = i;
    }
    // The order matters: the constraint tree is built first, its open nodes are then resolved at
    // random, and the result is copied into t. The first failure stops the chain.
    if (BuildConstraintTree(t, &pt) == 1 || RandResolve(t, &pt, seed) == 1 || CopyToTreeFromPolyTree(t, &pt) == 1) {
        release();
        return 1;
    }
    release();

    if (t->isRooted == 0) {
        for (int i = 0; i < t->nNodes; i++)
            t->allDownPass[i]->length = RANDOM_LENGTH;
        return 0;
    }
    if (t->isCalibrated == 1) {
        // Tips get their dates and ages before the calibrated lengths are set.
        DateTips(t, true);
        if (InitCalibratedBrlens(t, 0.01) == 1) {
            LogPrint("%s   Failed to build calibrated starting tree\n", indent);
            return 1;
        }
        return 0;
    }
    for (int i = 0; i < t->nNodes - 1; i++) {
        TreeNode *p = t->allDownPass[i];
        if (IsTip(p)) {
            p->nodeDepth = 0.0;
        } else {
            // One level above the deeper child: a pair of tips stands at 0.1 and its parent with a
            // third tip at 0.2, so that third tip gets a branch of 0.2.
            double d = p->left->nodeDepth > p->right->nodeDepth ? p->left->nodeDepth : p->right->nodeDepth;
            p->nodeDepth = d + CONSTRAINED_LEVEL_HEIGHT;
        }
    }
    for (int i = 0; i < t->nNodes - 2; i++) {
        TreeNode *p = t->allDownPass[i];
        p->length = p->anc->nodeDepth - p->nodeDepth;
    }
    t->root->left->length = 0.0;
    t->root->length = 0.0;
    return 0;
}

// One rearrangement around a random interior branch, with new lengths for
// the five branches around it.
void Perturb(Tree *t, int *seed)
{
    TreeNode *p, *q;
    // Loops until it finds an unlocked interior node whose parent is not the root, so
    // UserStartTree makes sure beforehand that one exists. p still meets the test after the swap,
    // and later calls can use the old intDownPass, as the set of interior nodes does not change.
    for (;;) {
        double u = RandomNumber(seed);
        p = t->intDownPass[(int)(u * t->nIntNodes)];
        q = p->anc;
        if (q->anc != nullptr && p->isLocked != 1)
            break;
    }
    TreeNode *a = p->left, *b = p->right;
    TreeNode *c = q->left == p ? q->right : q->left;
    double sum = a->length + b->length + c->length + p->length + q->length;
    double u = RandomNumber(seed);
    // With q holding (p(a, b), c), u = 0.2 sends b up and takes c down: q then holds (p(a, c), b).
    TreeNode *toQ = u < 0.5 ? b : a;          // the child of p that moves to q
    TreeNode *stays = u < 0.5 ? a : b;
    p->left = stays;
    p->right = c;
    q->left = p;
    q->right = toQ;
    stays->anc = p;
    c->anc = p;
    p->anc = q;
    toQ->anc = q;

    TreeNode *five[5] = {a, b, c, p, q};
    if (sum > 0.0) {
        double alpha[5], z[5];
        for (int i = 0; i < 5; i++)
            alpha[i] = five[i]->length / sum;
        // The shares of the five branches are the Dirichlet parameters, so the expected length of
        // each is its old one, and their sum is kept.
        DirichletRandomVariable(alpha, z, 5, seed);
        for (int i = 0; i < 5; i++)
            five[i]->length = z[i] * sum;
    } else {
        for (int i = 0; i < 5; i++)
            five[i]->length = (double)0.000001f;
    }
}

// Fits a copy of the user tree to this analysis: unroot or re-hang it, prune it, copy it into t,
// check constraints, perturb, and settle the lengths last. Working on a copy keeps userTree whole
// for the next call. A rooted user tree can serve an unrooted analysis but not the reverse, as
// nothing says where the root would go.
int UserStartTree(Tree *t, int *seed)
{
    if (isUserTreeDefined == 0 || userTree == nullptr) {
        LogPrint("%s   A user tree has not been defined to start chain\n", indent);
        return 1;
    }
    if (t->isRooted == 1 && userTree->isRooted == 0) {
        LogPrint("%s   User tree is unrooted but this analysis requires a rooted starting tree\n", indent);
        return 1;
    }

    Tree *s = AllocateTree(numTaxa, userTree->isRooted);
    if (s == nullptr) {
        LogPrint("%s   Could not allocate the working copy of the user tree\n", indent);
        return 1;
    }
    CopyTreeToTree(s, userTree);
    if (t->isRooted == 0 && s->isRooted == 1 && DerootTree(s, outGroupNum) == 1) {
        FreeTree(s);
        return 1;
    }
    if (s->isRooted == 0 && s->root->index != outGroupNum && MoveCalculationRoot(s, outGroupNum) == 1) {
        FreeTree(s);
        return 1;
    }
    if (PruneTree(s) == 1 || s->nNodes != t->nNodes || s->nIntNodes != t->nIntNodes) {
        LogPrint("%s   Error in pruning user tree\n", indent);
        FreeTree(s);
        return 1;
    }
    // These settings of t go onto s first, so that the copy back leaves them as they were.
    s->isCalibrated = t->isCalibrated;
    s->checkConstraints = t->checkConstraints;
    s->constraints = t->constraints;
    s->nConstraints = t->nConstraints;
    s->nLocks = t->nLocks;
    s->nRelParts = t->nRelParts;
    s->relParts = t->relParts;
    CopyTreeToTree(t, s);
    FreeTree(s);

    // The user tree carries no locks or dates of its own.
    for (int i = 0; i < t->nNodes; i++) {
        // The reset has to precede DateTips, or it would wipe out the dates set there.
        TreeNode *p = &t->nodes[i];
        p->isLocked = 0;
        p->lockID = -1;
        p->isDated = 0;
        p->calibration = nullptr;
        p->age = -1.0;
        p->nodeDepth = 0.0;
    }
    DateTips(t, false);

    if (t->checkConstraints == 1 && CheckSetConstraints(t) == 1) {
        LogPrint("%s   User tree cannot be used as starting tree because it does not fulfil constraints\n",
                 indent);
        return 1;
    }
    // Done before the perturbation, so that no branch enters it with a share of 0, and again after
    // it, since a redrawn length can fall below BRLENS_MIN.
    if (t->isRooted == 0 && userTreeHasBrlens == 1)
        RaiseShortBranches(t);

    if (chainParams.numStartPerts > 0) {
        // Counts the nodes that Perturb may pick, by the same test; with none, its loop would not
        // end.
        int choosable = 0;
        for (int i = 0; i < t->nIntNodes; i++) {
            TreeNode *p = t->intDownPass[i];
            if (p->anc->anc != nullptr && p->isLocked != 1)
                choosable++;
        }
        if (t->nConstraints >= t->nIntNodes || choosable == 0) {
            LogPrint("%s   User tree cannot be perturbed because all nodes are locked\n", indent);
            return 1;
        }
        for (int i = 0; i < chainParams.numStartPerts; i++)
            Perturb(t, seed);
        FillTreeDownPass(t);
    }

    if (t->isRooted == 0) {
        if (userTreeHasBrlens == 1) {
            RaiseShortBranches(t);
        } else {
            for (int i = 0; i < t->nNodes; i++)
                if (t->nodes[i].anc != nullptr)
                    t->nodes[i].length = USER_LENGTH;
        }
        return 0;
    }

    if (t->isCalibrated == 0) {
        // Tested after the perturbation, since redrawn lengths may no longer fit a clock; the tree
        // then gets its lengths from InitClockBrlens.
        if (userTreeHasBrlens == 1 && IsClockSatisfied(t, CLOCK_TOLERANCE) == 1) {
            MakeClockExact(t, true);
        } else if (InitClockBrlens(t) == 1) {
            LogPrint("%s   There has been an error when initializing clock branch lengths\n", indent);
            return 1;
        }
        return 0;
    }
    if (userTreeHasBrlens == 1 && IsCalibratedClockSatisfied(t, CLOCK_TOLERANCE) == 1) {
        MakeClockExact(t, false);
    } else if (InitCalibratedBrlens(t, 0.001) == 1) {
        LogPrint("%s   There has been an error when initializing calibrated clock branch lengths\n", indent);
        return 1;
    }
    return 0;
}

}  // namespace

int BuildStartTree(Tree *t, int *seed)
{
    ResetStartNodes(t);
    int result;
    // Any value other than the exact word Random means the user tree.
    if (strcmp(chainParams.startTree, "Random") == 0)
        result = t->checkConstraints == 1 ? ConstrainedRandomTree(t, seed) : RandomTree(t, seed);
    else
        result = UserStartTree(t, seed);
    if (result == 1)
        return 1;

    // Covers all three ways; for a user tree it is a second check, made after the perturbation.
    if (t->checkConstraints == 1 && CheckConstraints(t) == 1) {
        LogPrint("%s   Something wrong with constraints (a bug)\n", indent);
        return 1;
    }
    return 0;
}
