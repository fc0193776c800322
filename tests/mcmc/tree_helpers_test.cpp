// The tree helpers: copies, pruning, distances and the random embedded
// subtree, against brute force where a count is involved.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "mcmc/tree_fixture.h"

using namespace treetest;

namespace {

// A tip number of 0 or more hangs the tree at that taxon, while -1 leaves it rooted as written.
Tree *Read(const std::string &newick, int unrootAt)
{
    int hasLengths;
    NewickReader r(newick);
    return r.Read(unrootAt, &hasLengths);
}

// The tip at which an unrooted tree hangs has a child, so IsTip rejects it and this returns null
// for that taxon.
TreeNode *Tip(Tree *t, int index)
{
    for (int i = 0; i < t->nNodes; i++)
        if (IsTip(&t->nodes[i]) && t->nodes[i].index == index)
            return &t->nodes[i];
    return nullptr;
}

TEST(CopyTreeToTree, LinksFollowPositionsAndTheDestinationKeepsItsFlags)
{
    TaxaSetUp taxa;
    taxa.Set(5);
    Tree *from = Read("(((t0:0.1,t1:0.2):0.3,t2:0.4):0.5,(t3:0.6,t4:0.7):0.8)", 0);
    Tree *to = AllocateTree(5, 0);
    // The flag array and the scratch array below are borrowed stack memory; they serve to show
    // that the copy leaves the destination's own pointers alone.
    int flags[MAX_NUM_CONSTRAINTS] = {0};
    to->checkConstraints = 1;
    to->constraints = flags;
    to->nConstraints = 2;
    int scratch[4];
    to->nodes[0].partition = scratch;
    from->clockRate = 0.25;
    // Set in the source only, yet expected to be 0 in both trees afterwards: copying clears the
    // update flag on the source too.
    from->nodes[1].upDateCl = 1;
    ASSERT_EQ(CopyTreeToTree(to, from), 0);
    for (int i = 0; i < from->nNodes; i++) {
        TreeNode *p = &to->nodes[i], *q = &from->nodes[i];
        EXPECT_EQ(p->memoryIndex, q->memoryIndex);
        EXPECT_EQ(p->index, q->index);
        EXPECT_EQ(p->length, q->length);
        // Links are compared as offsets from each tree's own node array, with -1 for none, because
        // the copied pointers must lead into the destination and not back into the source.
        EXPECT_EQ(p->left == nullptr ? -1 : (int)(p->left - to->nodes), q->left == nullptr ? -1 : (int)(q->left - from->nodes));
        EXPECT_EQ(p->anc == nullptr ? -1 : (int)(p->anc - to->nodes), q->anc == nullptr ? -1 : (int)(q->anc - from->nodes));
        EXPECT_EQ(p->upDateCl, 0);
        EXPECT_EQ(q->upDateCl, 0);
    }
    // The pass entries need the same translation; left as they were, they would dangle once the
    // source is freed.
    for (int i = 0; i < from->nNodes; i++)
        EXPECT_EQ(to->allDownPass[i] - to->nodes, from->allDownPass[i] - from->nodes);
    EXPECT_EQ(to->root - to->nodes, from->root - from->nodes);
    EXPECT_EQ(to->clockRate, 0.25);
    EXPECT_EQ(to->nodes[0].partition, scratch);
    EXPECT_EQ(to->checkConstraints, 1);
    EXPECT_EQ(to->nConstraints, 2);
    FreeTree(from);
    FreeTree(to);
}

// A rearranged subtree, whose nodes carry the indices of nodes of the tree,
// is put back: the tree takes its links and lengths.
TEST(CopySubtreeBackToTree, TheTreeTakesTheSubtreesLinksAndLengths)
{
    TaxaSetUp taxa;
    taxa.Set(4);
    Tree *t = Read("((t0:1,t1:1):1,(t2:1,t3:1):1)", -1);
    Tree *sub = Read("((t0:2,t2:3):4,(t1:5,t3:6):7)", -1);
    // The subtree's interior nodes name the tree's interior nodes.
    for (int i = 0; i < sub->nNodes; i++) {
        // Both Newick texts have the same shape, so the reader puts interior nodes at the same
        // positions, 2, 5, 6 and 7, in both trees. Tips are skipped because their index is the
        // taxon and must stay.
        TreeNode *p = &sub->nodes[i];
        if (!IsTip(p))
            p->index = t->nodes[i].index;
    }
    for (int i = 0; i < t->nNodes; i++)
        t->nodes[i].marked = 0;
    TreeNode *cherry = Tip(t, 0)->anc;
    cherry->marked = 1;
    CopySubtreeBackToTree(sub, t);
    // The copy changes links, so the passes are filled again before TopologyKey reads intDownPass.
    FillTreeDownPass(t);
    // As bits of the tips, 0x5 is {t0,t2} and 0xA is {t1,t3}; before the copy the clades were 0x3
    // and 0xC.
    EXPECT_EQ(TopologyKey(t), (std::vector<unsigned>{0x5u, 0xAu}));
    EXPECT_EQ(Tip(t, 2)->length, 3.0);
    EXPECT_EQ(Tip(t, 3)->length, 6.0);
    EXPECT_EQ(Tip(t, 2)->anc, Tip(t, 0)->anc);
    // The ancestor link must lead to the tree's own top node, not into the subtree that is freed
    // below.
    EXPECT_EQ(t->root->left->left->anc, t->root->left);
    FreeTree(t);
    FreeTree(sub);
}

TEST(PruneTree, NothingDeletedLeavesTheTreeAlone)
{
    TaxaSetUp taxa;
    taxa.Set(5);
    Tree *t = Read("(((t0:0.1,t1:0.2):0.3,t2:0.4):0.5,(t3:0.6,t4:0.7):0.8)", 0);
    // A copy of the nodes with their pointers; the links stay comparable because the node array
    // itself does not move.
    std::vector<TreeNode> before(t->nodes, t->nodes + t->nNodes);
    ASSERT_EQ(PruneTree(t), 0);
    for (int i = 0; i < t->nNodes; i++) {
        EXPECT_EQ(t->nodes[i].index, before[(size_t)i].index);
        EXPECT_EQ(t->nodes[i].left, before[(size_t)i].left);
    }
    FreeTree(t);
}

TEST(PruneTree, RemovesDeletedTipsCompactsAndRenumbers)
{
    TaxaSetUp taxa;
    // Without t0 and t3 the taxa in use are t1, t2, t4 and t5, which become tips 0 to 3. Four taxa
    // in a rooted tree make 8 nodes, 3 of them interior.
    taxa.Set(6, {0, 3}, 1);
    Tree *t = Read("((t0:0.1,(t1:0.2,t2:0.3):0.4):0.5,(t3:0.6,(t4:0.7,t5:0.8):0.9):1.0)", -1);
    ASSERT_EQ(PruneTree(t), 0);
    EXPECT_EQ(t->nNodes, 8);
    EXPECT_EQ(t->nIntNodes, 3);
    std::set<int> tips;
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = &t->nodes[i];
        EXPECT_EQ(p->memoryIndex, i);   // copies find nodes by their position
        if (IsTip(p))
            tips.insert(p->index);
    }
    EXPECT_EQ(tips, (std::set<int>{0, 1, 2, 3}));
    // (t4,t5) took the place of its deleted sibling's ancestor with its own length.
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = &t->nodes[i];
        if (!IsTip(p) && p->left != nullptr && p->right != nullptr && IsTip(p->left) && IsTip(p->right) &&
            CladeOf(p) == 0xCu) {
            // Clade 0xC is tips 2 and 3 in the new numbering. The length 1.0 of the removed
            // ancestor is dropped, not added: the result is 0.9 and not 1.9.
            EXPECT_DOUBLE_EQ(p->length, 0.9);
        }
    }
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = t->allDownPass[i];
        if (!IsTip(p)) {
            // Interior indices start after the tips in use, so they cannot collide with a taxon
            // number.
            EXPECT_GE(p->index, 4);
        }
    }
    FreeTree(t);
}

TEST(PruneTree, Refusals)
{
    TaxaSetUp taxa;
    // Two taxa remain, one short of the minimum, while the root tip t2 survives, so only the count
    // can cause the refusal.
    taxa.Set(4, {0, 1}, 2);
    Tree *t = Read("((t0,t1),(t2,t3))", 2);
    echoToScreen = 1;
    indent[0] = '\0';
    testing::internal::CaptureStdout();
    EXPECT_EQ(PruneTree(t), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   Pruned tree has less than three taxa in it\n");
    FreeTree(t);

    // This nested set-up takes over the taxon globals; destructors run in reverse order, so it
    // hands back the first set-up before that one restores the originals. Four taxa remain here,
    // but the deleted t2 is the root tip.
    TaxaSetUp again;
    again.Set(5, {2}, 2);
    t = Read("((t0,t1),(t2,(t3,t4)))", 2);
    testing::internal::CaptureStdout();
    EXPECT_EQ(PruneTree(t), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   Root cannot be pruned away\n");
    FreeTree(t);
}

TEST(GetDistancesFromNode, PathLengthsFromOneTip)
{
    TaxaSetUp taxa;
    taxa.Set(4);
    // Powers of two make each path sum name its branches. Unrooting joins the two top branches
    // into 4 + 32 = 36, so t0 lies 8 + 36 + 1 = 45 from t2.
    Tree *t = Read("((t0:1,t1:2):4,(t2:8,t3:16):32)", 0);
    TreeNode *from = nullptr;
    for (int i = 0; i < t->nNodes; i++)
        if (IsTip(&t->nodes[i]) && t->nodes[i].index == 2)
            from = &t->nodes[i];
    GetDistancesFromNode(t, from);
    std::map<int, double> expected = {{0, 8 + 36 + 1}, {1, 8 + 36 + 2}, {2, 0}, {3, 24}};
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = &t->nodes[i];
        // The root tip has a child, so it is picked up by its missing ancestor.
        if (IsTip(p) || p->anc == nullptr) {
            EXPECT_DOUBLE_EQ(p->dist, expected[p->index]) << p->index;
        }
    }
    FreeTree(t);
}

// Brute force: a subtree with s terminals is a connected set of s - 1
// interior nodes.
int CountConnectedSets(Tree *t, int size)
{
    // Tries every subset of the interior nodes as a bit mask, which is 256 subsets for the 8
    // interior nodes of an unrooted tree of 10 taxa.
    int m = t->nIntNodes;
    int count = 0;
    for (unsigned mask = 0; mask < (1u << m); mask++) {
        if (__builtin_popcount(mask) != size)
            continue;
        std::set<TreeNode *> in;
        for (int i = 0; i < m; i++)
            if (mask & (1u << i))
                in.insert(t->intDownPass[i]);
        // Each connected piece has exactly one member whose ancestor is outside the set, so a
        // single such member means that the set is connected. A null ancestor counts as outside.
        int tops = 0;
        for (TreeNode *p : in)
            if (in.count(p->anc) == 0)
                tops++;
        if (tops == 1)
            count++;
    }
    return count;
}

TEST(GetRandomEmbeddedSubtree, CountsMatchBruteForce)
{
    const char *trees[] = {"((((t0,t1),t2),t3),(((t4,t5),(t6,t7)),(t8,t9)))",
                           "(((t0,t1),(t2,t3)),((t4,t5),(t6,(t7,(t8,t9)))))"};
    for (const char *newick : trees)
        for (int unroot : {0, -1}) {
            TaxaSetUp taxa;
            taxa.Set(10);
            Tree *t = Read(newick, unroot);
            for (int width = 3; width <= 7; width++) {
                int seed = 1, numEmbedded = 0;
                ASSERT_EQ(GetRandomEmbeddedSubtree(t, width, &seed, &numEmbedded), 0);
                // A width of w goes with w - 2 interior nodes. Width 3 therefore counts the single
                // interior nodes: 8 in the unrooted trees and 9 in the rooted ones.
                EXPECT_EQ(numEmbedded, CountConnectedSets(t, width - 2)) << newick << " width " << width;
            }
            FreeTree(t);
        }
}

TEST(GetRandomEmbeddedSubtree, TooSmallATreeHasNone)
{
    TaxaSetUp taxa;
    taxa.Set(4);
    Tree *t = Read("((t0,t1),(t2,t3))", 0);
    int seed = 1, numEmbedded = 0;
    // Having no such subtree is not an error: the call returns 0, and a caller has to look at the
    // count before it uses any marks.
    ASSERT_EQ(GetRandomEmbeddedSubtree(t, 7, &seed, &numEmbedded), 0);
    EXPECT_EQ(numEmbedded, 0);
    FreeTree(t);
}

// Every subtree of 6 terminals in a tree of 10 taxa is chosen equally often
// (chi-square below the 0.999 quantile of its degrees of freedom, by the
// Wilson-Hilferty approximation).
TEST(GetRandomEmbeddedSubtree, ChoosesUniformly)
{
    TaxaSetUp taxa;
    taxa.Set(10);
    Tree *t = Read("(((t0,t1),(t2,t3)),((t4,(t5,t6)),((t7,t8),t9)))", 0);
    std::map<std::set<int>, int> counts;
    // Declared outside the loop so that the generator moves on; starting afresh for every draw
    // would repeat the same choice.
    int seed = 2024;
    const int draws = 20000;
    int total = 0;
    for (int d = 0; d < draws; d++) {
        int numEmbedded = 0;
        ASSERT_EQ(GetRandomEmbeddedSubtree(t, 7, &seed, &numEmbedded), 0);
        total = numEmbedded;
        std::set<int> interior, terminals;
        for (int i = 0; i < t->nNodes; i++) {
            TreeNode *p = &t->nodes[i];
            // A marked node with y above 1 is interior to the chosen subtree, and one with y equal
            // to 1 is a terminal, which may still be an interior node of the whole tree. The size
            // checks would also catch marks left over from an earlier draw.
            if (p->marked == 1 && p->y > 1)
                interior.insert((int)(p - t->nodes));
            if (p->marked == 1 && p->y == 1)
                terminals.insert((int)(p - t->nodes));
        }
        ASSERT_EQ(interior.size(), 5u);
        ASSERT_EQ(terminals.size(), 6u);
        // The interior set is enough as a key, since the terminals are fixed by which neighbours
        // lie outside it.
        counts[interior]++;
    }
    // Every possible subtree must turn up at least once, and nothing outside the possible ones.
    ASSERT_EQ((int)counts.size(), total);
    ASSERT_EQ(total, CountConnectedSets(t, 5));
    // This tree has 11 such subtrees, so each is expected about 1818 times in 20000 draws.
    double expected = (double)draws / total, chi = 0.0;
    for (auto &kv : counts)
        chi += (kv.second - expected) * (kv.second - expected) / expected;
    // With 11 subtrees df is 10 and h is 0.0222, which gives a bound of about 29.8. The factor
    // 3.0902 is the 0.999 quantile of the standard normal distribution.
    double df = total - 1, h = 2.0 / (9.0 * df);
    double quantile = df * std::pow(1.0 - h + 3.0902 * std::sqrt(h), 3.0);
    EXPECT_GT(total, 5);
    EXPECT_LT(chi, quantile);
    FreeTree(t);
}

}  // namespace
