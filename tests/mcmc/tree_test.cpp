// The tree routines on their own: allocation, down passes, moving the
// calculation root, rooting and unrooting, on trees built node by node.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "mcmc/mcmc.h"
#include "shell/shell.h"

namespace {

// One node of a hand-built tree, by its position in the node array.
struct NodeShape {
    // The number the node carries, a taxon for tips; it is independent of the position by which
    // left and right refer to nodes.
    int index;
    int left, right;   // positions of the children, -1 for none
    double length;
};

// Builds a tree in a fresh allocation: node i of the array gets shape i, the
// links follow the positions, and the root is the node without ancestor.
Tree *BuildTree(int numTaxa, int isRooted, const std::vector<NodeShape> &shape)
{
    Tree *t = AllocateTree(numTaxa, isRooted);
    EXPECT_NE(t, nullptr);
    // The shape must name every node of the allocation. The checks here are non-fatal because
    // fatal ones cannot be used in a function that returns a value.
    EXPECT_EQ((int)shape.size(), t->nNodes);
    for (size_t i = 0; i < shape.size(); i++) {
        TreeNode *p = &t->nodes[i];
        p->index = shape[i].index;
        p->length = shape[i].length;
        p->label[0] = (char)('A' + shape[i].index % 26);
        p->label[1] = '\0';
        // A shape gives only the child links; the ancestor link is set from the parent's side.
        if (shape[i].left >= 0) {
            p->left = &t->nodes[shape[i].left];
            p->left->anc = p;
        }
        if (shape[i].right >= 0) {
            p->right = &t->nodes[shape[i].right];
            p->right->anc = p;
        }
    }
    // Runs after all links are set, since only then is the node that nobody claimed as a child
    // known. FillTreeDownPass needs this root to start from.
    for (size_t i = 0; i < shape.size(); i++)
        if (t->nodes[i].anc == nullptr)
            t->root = &t->nodes[i];
    FillTreeDownPass(t);
    return t;
}

// Gives the tips as bits by index. The root tip of an unrooted tree has a child, so it is not
// counted, and the mask holds at most 32 taxa.
unsigned TipsBelow(const TreeNode *p)
{
    if (p->left == nullptr && p->right == nullptr)
        return 1u << p->index;
    unsigned m = 0;
    if (p->left != nullptr)
        m |= TipsBelow(p->left);
    if (p->right != nullptr)
        m |= TipsBelow(p->right);
    return m;
}

// The branches of the tree as splits of the tips, each with its length; the
// side without taxon 0 names the split. The two branches at the root of a
// rooted tree are one split, with the sum of their lengths.
std::map<unsigned, double> SplitLengths(const Tree *t, int numTaxa)
{
    unsigned all = (1u << numTaxa) - 1;
    std::map<unsigned, double> splits;
    for (int i = 0; i < t->nNodes; i++) {
        const TreeNode *p = t->allDownPass[i];
        if (p->anc == nullptr)
            continue;
        unsigned m = TipsBelow(p);
        if (t->isRooted == 0 && p->anc == t->root)
            m = all & ~(1u << t->root->index);   // the branch to the root tip
        // Either side describes the same split, so the one holding taxon 0 is replaced by its
        // complement. Hung at tip 2, the basal branch first gives 1011 and ends as 0100, the same
        // key as when tip 2 hangs below.
        if (m & 1u)
            m = all & ~m;
        // The branch above the top node of a rooted tree has all tips on one side; it splits
        // nothing and is left out.
        if (m == 0 || m == all)
            continue;
        // Adding, not assigning, joins the two branches at a root: for tip 0 at 0.2 and the rest
        // at 0.2 both give the key 1110, and the sum is 0.4.
        splits[m] += p->length;
    }
    return splits;
}

void ExpectSplits(const std::map<unsigned, double> &got, const std::map<unsigned, double> &expected)
{
    // Equal sizes together with every expected key being found mean that there are no extra
    // splits. A fatal failure leaves only this helper, and the calling test goes on.
    ASSERT_EQ(got.size(), expected.size());
    for (const auto &[mask, length] : expected) {
        ASSERT_TRUE(got.count(mask)) << "split " << mask;
        EXPECT_NEAR(got.at(mask), length, 1e-12) << "split " << mask;
    }
}

// Every structural promise of a tree: links both ways, the nodes in use in
// front of the array and knowing their places, the down passes complete and
// in post order with the root last.
void ExpectWellFormed(const Tree *t)
{
    for (int i = 0; i < t->nNodes; i++)
        EXPECT_EQ(t->nodes[i].memoryIndex, i);
    ASSERT_NE(t->root, nullptr);
    EXPECT_EQ(t->root->anc, nullptr);
    // Rooted and unrooted trees share this convention: the root has one child, on the left. For an
    // unrooted tree that root is a tip.
    EXPECT_NE(t->root->left, nullptr);
    EXPECT_EQ(t->root->right, nullptr);
    EXPECT_EQ(t->allDownPass[t->nNodes - 1], t->root);
    int interior = 0;
    for (int i = 0; i < t->nNodes; i++) {
        const TreeNode *p = t->allDownPass[i];
        // Nodes no longer in use lie behind the first nNodes, so an entry pointing there would be
        // left over from a larger tree.
        ASSERT_GE(p - t->nodes, 0);
        ASSERT_LT(p - t->nodes, t->nNodes) << "node outside the nodes in use";
        for (const TreeNode *c : {p->left, p->right}) {
            if (c == nullptr)
                continue;
            EXPECT_EQ(c->anc, p);
            bool before = false;
            for (int j = 0; j < i; j++)
                before = before || t->allDownPass[j] == c;
            EXPECT_TRUE(before) << "a child after its parent";
        }
        // The interior pass has to be the full pass without tips and root, in the same order. The
        // bound is checked first so that intDownPass is not read past its end.
        if (p->left != nullptr && p->right != nullptr) {
            ASSERT_LT(interior, t->nIntNodes);
            EXPECT_EQ(t->intDownPass[interior], p);
            interior++;
        }
    }
    EXPECT_EQ(interior, t->nIntNodes);
}

// ((1:0.1,2:0.2)5:0.5,3:0.3)4:0.4 hung at tip 0.
Tree *UnrootedFour()
{
    // Here position and index agree for every node, and all branch lengths differ, so a length
    // that lands on the wrong branch shows up.
    return BuildTree(4, 0,
                     {{0, 4, -1, 0.0}, {1, -1, -1, 0.1}, {2, -1, -1, 0.2}, {3, -1, -1, 0.3}, {4, 5, 3, 0.4},
                      {5, 1, 2, 0.5}});
}

// Each key is the side without taxon 0: the branch of tip 0 becomes 1110 with 0.4, and the inner
// branch separates tips 1 and 2 as 0110 with 0.5.
const std::map<unsigned, double> kUnrootedFourSplits = {
    {0b0001u ^ 0b1111u, 0.4}, {0b0010u, 0.1}, {0b0100u, 0.2}, {0b1000u, 0.3}, {0b0110u, 0.5}};

struct ShapeCase {
    int numTaxa, isRooted, nNodes, nIntNodes;
};

std::ostream &operator<<(std::ostream &os, const ShapeCase &c)
{
    return os << c.numTaxa << (c.isRooted ? " taxa rooted" : " taxa unrooted");
}

class AllocateTreeShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(AllocateTreeShape, NodesAndInteriorNodes)
{
    const ShapeCase &c = GetParam();
    Tree *t = AllocateTree(c.numTaxa, c.isRooted);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->isRooted, c.isRooted);
    EXPECT_EQ(t->nNodes, c.nNodes);
    EXPECT_EQ(t->nIntNodes, c.nIntNodes);
    for (int i = 0; i < t->nNodes; i++) {
        EXPECT_EQ(t->nodes[i].memoryIndex, i);
        EXPECT_EQ(t->nodes[i].left, nullptr);
        EXPECT_EQ(t->nodes[i].length, 0.0);
    }
    EXPECT_EQ(t->root, nullptr);
    // Both passes lie in one allocation, which is what makes this subtraction meaningful; the
    // interior pass must start after the last entry of the full one.
    EXPECT_GE(t->intDownPass - t->allDownPass, t->nNodes);
    FreeTree(t);
}

// Unrooted trees have 2n - 2 nodes with n - 2 interior ones, rooted trees 2n with n - 1. The last
// two cases are the smallest trees, with two nodes and no interior node.
INSTANTIATE_TEST_SUITE_P(Shapes, AllocateTreeShape,
                         ::testing::Values(ShapeCase{3, 0, 4, 1}, ShapeCase{3, 1, 6, 2}, ShapeCase{4, 0, 6, 2},
                                           ShapeCase{4, 1, 8, 3}, ShapeCase{2, 0, 2, 0}, ShapeCase{1, 1, 2, 0}));

TEST(AllocateTree, RefusesTooFewTaxa)
{
    // An unrooted tree needs two taxa, since one tip serves as the root; a rooted one needs only
    // one.
    EXPECT_EQ(AllocateTree(0, 1), nullptr);
    EXPECT_EQ(AllocateTree(1, 0), nullptr);
}

TEST(FillTreeDownPass, PostOrderWithTheRootLast)
{
    Tree *t = UnrootedFour();
    std::vector<int> all, interior;
    for (int i = 0; i < t->nNodes; i++)
        all.push_back(t->allDownPass[i]->index);
    for (int i = 0; i < t->nIntNodes; i++)
        interior.push_back(t->intDownPass[i]->index);
    // Left subtree, right subtree, then the node: tips 1 and 2 come before node 5, then tip 3,
    // node 4 and last the root tip 0.
    EXPECT_EQ(all, (std::vector<int>{1, 2, 5, 3, 4, 0}));
    EXPECT_EQ(interior, (std::vector<int>{5, 4}));
    FreeTree(t);
}

TEST(FillTreeDownPass, NodeWithOneChildAndAnAncestorEntersNeitherList)
{
    // tip 0 on top -> 3 (one child) -> 4 -> (tip 1, tip 2)
    Tree *t = AllocateTree(3, 1);
    TreeNode *n = t->nodes;
    auto link = [](TreeNode *parent, TreeNode *left, TreeNode *right) {
        parent->left = left;
        parent->right = right;
        left->anc = parent;
        if (right != nullptr)
            right->anc = parent;
    };
    // Five of the six allocated nodes are linked, and only four reach the full pass. The root also
    // has a single child but no ancestor, so it is still listed.
    for (int i = 0; i < 5; i++)
        n[i].index = i;
    link(&n[0], &n[3], nullptr);
    link(&n[3], &n[4], nullptr);
    link(&n[4], &n[1], &n[2]);
    t->root = &n[0];
    FillTreeDownPass(t);
    EXPECT_EQ(t->allDownPass[0], &n[1]);
    EXPECT_EQ(t->allDownPass[1], &n[2]);
    EXPECT_EQ(t->allDownPass[2], &n[4]);
    EXPECT_EQ(t->allDownPass[3], &n[0]);
    EXPECT_EQ(t->intDownPass[0], &n[4]);
    FreeTree(t);
}

TEST(MoveCalculationRoot, EveryBranchKeepsItsLength)
{
    for (int outgroup : {1, 2, 3}) {
        Tree *t = UnrootedFour();
        // A branch length is stored at its lower node, so turning links round means moving
        // lengths. Hung at tip 3, node 4 carries the 0.3 of tip 3, tip 0 carries 0.4, and node 5
        // keeps 0.5.
        ASSERT_EQ(MoveCalculationRoot(t, outgroup), 0);
        EXPECT_EQ(t->root->index, outgroup);
        EXPECT_EQ(t->root->length, 0.0);
        EXPECT_EQ(t->nNodes, 6);
        EXPECT_EQ(t->nIntNodes, 2);
        ExpectWellFormed(t);
        ExpectSplits(SplitLengths(t, 4), kUnrootedFourSplits);
        // and back
        ASSERT_EQ(MoveCalculationRoot(t, 0), 0);
        EXPECT_EQ(t->root->index, 0);
        ExpectWellFormed(t);
        ExpectSplits(SplitLengths(t, 4), kUnrootedFourSplits);
        FreeTree(t);
    }
}

TEST(MoveCalculationRoot, TheRootAlreadyThereChangesNothing)
{
    Tree *t = UnrootedFour();
    TreeNode *rootBefore = t->root;
    TreeNode *basalBefore = t->root->left;
    EXPECT_EQ(MoveCalculationRoot(t, 0), 0);
    // Pointers are compared, not just indices: the same nodes must still be in place, which a
    // rebuilt tree of equal shape would not satisfy.
    EXPECT_EQ(t->root, rootBefore);
    EXPECT_EQ(t->root->left, basalBefore);
    EXPECT_EQ(basalBefore->length, 0.4);
    FreeTree(t);
}

TEST(MoveCalculationRoot, RefusesRootedTreesAndOutgroupsOutOfRange)
{
    Tree *t = UnrootedFour();
    // The valid range is 0 to 3 for four taxa, so these are the nearest values outside it. A
    // refused call must leave the tree as it was.
    for (int outgroup : {-1, 4}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(MoveCalculationRoot(t, outgroup), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "   Problem moving calculation root\n");
        EXPECT_EQ(t->root->index, 0);
        ExpectSplits(SplitLengths(t, 4), kUnrootedFourSplits);
    }
    ASSERT_EQ(RootTree(t), 0);
    testing::internal::CaptureStdout();
    // Outgroup 1 is in range, so the refusal can only come from the tree being rooted.
    EXPECT_EQ(MoveCalculationRoot(t, 1), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   Problem moving calculation root\n");
    FreeTree(t);
}

TEST(RootTree, HalvesTheBranchOfTheRootTip)
{
    Tree *t = UnrootedFour();
    ASSERT_EQ(RootTree(t), 0);
    EXPECT_EQ(t->isRooted, 1);
    EXPECT_EQ(t->nNodes, 8);
    EXPECT_EQ(t->nIntNodes, 3);
    ExpectWellFormed(t);
    // The new top node takes the place of the old branch of length 0.4: tip 0 becomes its left
    // child and the rest of the tree its right child, with 0.2 each.
    TreeNode *y = t->root->left;
    EXPECT_EQ(t->root->length, 0.0);
    EXPECT_EQ(y->length, 0.0);
    ASSERT_NE(y->left, nullptr);
    ASSERT_NE(y->right, nullptr);
    EXPECT_EQ(y->left->index, 0);
    EXPECT_DOUBLE_EQ(y->left->length, 0.2);
    EXPECT_DOUBLE_EQ(y->right->length, 0.2);
    // As an unrooted tree nothing has changed.
    ExpectSplits(SplitLengths(t, 4), kUnrootedFourSplits);
    FreeTree(t);
}

TEST(RootTree, RefusesARootedTree)
{
    Tree *t = UnrootedFour();
    ASSERT_EQ(RootTree(t), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(RootTree(t), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   Problem rooting tree\n");
    // A repeated rooting must not add two more nodes to the count.
    EXPECT_EQ(t->nNodes, 8);
    FreeTree(t);
}

// ((0:0.1,1:0.2)5:0.5,(2:0.3,3:0.4)6:0.6)4 under the root node 7; the root
// node and its child sit in the middle and at the front of the array, so
// that unrooting has to move nodes.
Tree *RootedFour()
{
    // Six nodes remain after unrooting, so whatever is kept from positions 6 and 7, where nodes 5
    // and 6 sit, has to move forward and its links must follow.
    return BuildTree(4, 1,
                     {{4, 6, 7, 0.0}, {0, -1, -1, 0.1}, {1, -1, -1, 0.2}, {7, 0, -1, 0.0}, {2, -1, -1, 0.3},
                      {3, -1, -1, 0.4}, {5, 1, 2, 0.5}, {6, 4, 5, 0.6}});
}

TEST(DerootTree, JoinsTheRootBranchesAndHangsAtTheOutgroup)
{
    struct Case {
        int outgroup;
    };
    for (Case c : {Case{0}, Case{1}, Case{2}, Case{3}}) {
        Tree *t = RootedFour();
        ASSERT_EQ(DerootTree(t, c.outgroup), 0);
        EXPECT_EQ(t->isRooted, 0);
        EXPECT_EQ(t->nNodes, 6);
        EXPECT_EQ(t->nIntNodes, 2);
        EXPECT_EQ(t->root->index, c.outgroup);
        EXPECT_EQ(t->root->length, 0.0);
        ExpectWellFormed(t);
        // The two branches at the top become one of 0.5 + 0.6 = 1.1, which separates tips 2 and 3
        // as 1100. The splits are the same for every outgroup, because the hanging point alters no
        // branch.
        ExpectSplits(SplitLengths(t, 4),
                     {{0b0010u, 0.2}, {0b0100u, 0.3}, {0b1000u, 0.4}, {0b1110u, 0.1}, {0b1100u, 1.1}});
        FreeTree(t);
    }
}

TEST(DerootTree, RefusesUnrootedTreesAndOutgroupsOutOfRange)
{
    Tree *t = RootedFour();
    for (int outgroup : {-1, 4}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(DerootTree(t, outgroup), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "   Problem derooting tree\n");
        // The tree still being rooted with 8 nodes shows that the outgroup is checked before
        // anything is taken apart.
        EXPECT_EQ(t->isRooted, 1);
        EXPECT_EQ(t->nNodes, 8);
    }
    ASSERT_EQ(DerootTree(t, 0), 0);
    testing::internal::CaptureStdout();
    // The same outgroup has just been accepted, so only the tree now being unrooted explains this
    // refusal.
    EXPECT_EQ(DerootTree(t, 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   Problem derooting tree\n");
    FreeTree(t);
}

TEST(RootAndDeroot, RoundTripsKeepEveryBranchLength)
{
    Tree *t = UnrootedFour();
    // Each round goes from 6 nodes to 8 and back, with 0.4 halved and joined again. Repeating it
    // shows that nodes given up by one unrooting can be taken into use by the next rooting.
    for (int round = 0; round < 3; round++) {
        ASSERT_EQ(RootTree(t), 0);
        ExpectWellFormed(t);
        ASSERT_EQ(DerootTree(t, 0), 0);
        ExpectWellFormed(t);
        EXPECT_EQ(t->nNodes, 6);
        EXPECT_EQ(t->root->index, 0);
        ExpectSplits(SplitLengths(t, 4), kUnrootedFourSplits);
    }
    // Unrooting at the outgroup leaves nothing for the root move to do.
    TreeNode *root = t->root;
    EXPECT_EQ(MoveCalculationRoot(t, 0), 0);
    EXPECT_EQ(t->root, root);
    FreeTree(t);
}

}  // namespace
