// Start trees in process: random trees (shape, numbering, lengths and the
// uniform distribution over topologies), constrained random trees and user
// trees with their refusals.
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

// Captured output of one start tree, with its result.
struct Built {
    int result;
    std::string out;
};

// Runs BuildStartTree on a tree whose shape and constraint fields the caller has already set. The
// seed goes by pointer and is moved on by the build, so repeated calls with one variable carry on
// a single random stream.
Built Build(Tree *t, int *seed)
{
    // These globals decide where messages go and how far they are indented. With the indent
    // cleared, the expected texts in this file begin with three spaces.
    echoToScreen = 1;
    logToFile = 0;
    indent[0] = '\0';
    // GoogleTest allows one capture of stdout at a time, so the capture opened here must be closed
    // by the matching call below before the next Build.
    testing::internal::CaptureStdout();
    int result = BuildStartTree(t, seed);
    return Built{result, testing::internal::GetCapturedStdout()};
}

// The checks every start tree passes: a binary tree of the chain shape in
// which each taxon in use is one tip, with both down passes filled.
void ExpectValidTree(const Tree *t, bool interiorInPassOrder = true)
{
    const int n = numLocalTaxa;
    // Five taxa rooted make 10 nodes: five tips, four interior nodes and a root node above the top
    // one. Unrooted they make 8, since the outgroup's tip is itself the root and one interior node
    // fewer is needed.
    ASSERT_EQ(t->nNodes, t->isRooted ? 2 * n : 2 * n - 2);
    ASSERT_EQ(t->nIntNodes, t->isRooted ? n - 1 : n - 2);
    // Gathers the nodes by address, so a node listed twice in the pass leaves the set smaller than
    // nNodes.
    std::set<const TreeNode *> seen;
    std::vector<int> tipCount((size_t)n, 0);
    for (int i = 0; i < t->nNodes; i++) {
        const TreeNode *p = t->allDownPass[i];
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p >= t->nodes && p < t->nodes + t->nNodes);
        EXPECT_EQ(p->memoryIndex, (int)(p - t->nodes));
        seen.insert(p);
        if (p->left != nullptr) {
            EXPECT_EQ(p->left->anc, p);
        }
        if (p->right != nullptr) {
            EXPECT_EQ(p->right->anc, p);
            EXPECT_NE(p->left, nullptr);
        }
        // The root of an unrooted tree is a taxon although it has a child, so it is counted among
        // the tips here.
        bool isTip = IsTip(p) || (t->isRooted == 0 && p->anc == nullptr);
        if (isTip) {
            ASSERT_TRUE(p->index >= 0 && p->index < n);
            tipCount[(size_t)p->index]++;
            char name[100];
            // Taxon indices start at 0 and positions in the name list at 1.
            ASSERT_EQ(GetNameFromList(localTaxonNames, name, p->index + 1), 0);
            EXPECT_EQ(std::string(p->label), std::string(name));
        }
    }
    EXPECT_EQ((int)seen.size(), t->nNodes);
    for (int k = 0; k < n; k++)
        EXPECT_EQ(tipCount[(size_t)k], 1) << "taxon " << k;
    // A down pass reaches an ancestor only after its descendants, so the root has to come last.
    EXPECT_EQ(t->allDownPass[t->nNodes - 1], t->root);
    EXPECT_EQ(t->root->anc, nullptr);
    EXPECT_EQ(t->root->right, nullptr);
    for (int i = 0; i < t->nIntNodes; i++) {
        const TreeNode *p = t->intDownPass[i];
        EXPECT_NE(p->left, nullptr);
        EXPECT_NE(p->right, nullptr);
        // Asking for an ancestor as well as two children keeps the root node out of this second
        // pass.
        EXPECT_NE(p->anc, nullptr);
        EXPECT_GE(p->index, n);   // interior nodes numbered from n up
        // User trees are checked with this turned off, since their interior nodes need not be
        // numbered in pass order.
        if (interiorInPassOrder) {
            EXPECT_EQ(p->index, n + i);   // random trees: in down-pass order
        }
    }
    if (t->isRooted == 0) {
        EXPECT_EQ(t->root->index, localOutGroup);
    }
}

struct RandomCase {
    int n;
    int isRooted;
    int outgroup;
};

std::ostream &operator<<(std::ostream &os, const RandomCase &c)
{
    return os << c.n << (c.isRooted ? " taxa rooted" : " taxa unrooted") << ", outgroup " << c.outgroup;
}

class RandomTreeTest : public ::testing::TestWithParam<RandomCase> {};

TEST_P(RandomTreeTest, BinaryNumberedWithStartLengths)
{
    const RandomCase &c = GetParam();
    TaxaSetUp taxa;
    taxa.Set(c.n, {}, c.outgroup);
    // This setting chooses the road taken by BuildStartTree; BuildUser below writes "User" in its
    // place.
    strcpy(chainParams.startTree, "Random");
    for (int s = 1; s <= 100; s++) {
        int seed = 7919 * s;
        Tree *t = ChainShapedTree(c.isRooted);
        Built b = Build(t, &seed);
        ASSERT_EQ(b.result, 0) << b.out;
        ExpectValidTree(t);
        if (c.isRooted == 0) {
            for (int i = 0; i < t->nNodes; i++)
                if (t->nodes[i].anc != nullptr) {
                    // The double 0.1 is expected to the last bit. User trees without lengths get
                    // 0.1 rounded to single precision instead, which is checked further down.
                    EXPECT_EQ(t->nodes[i].length, 0.1);
                }
        } else {
            // The top node stands at the levels of its longest path to a tip
            // times 0.01 in single precision; the other depths are the
            // random tree's, scaled with it, and lengths are differences of
            // depths. So every interior depth is positive and below its
            // ancestor's, the top node's the highest.
            for (int i = 0; i < t->nNodes; i++) {
                TreeNode *p = t->allDownPass[i];
                // The root node above the top one has depth 0 in spite of its place, so it leaves
                // the loop before the comparisons with an ancestor's depth.
                if (p == t->root) {
                    EXPECT_EQ(p->nodeDepth, 0.0);
                    continue;
                }
                if (p == t->root->left) {
                    // Counts the branches on the longest path from the top node to a tip, with a
                    // stack in place of recursion. For four taxa a comb gives 3 and a top depth of
                    // about 0.03, a balanced tree 2 and about 0.02.
                    int levels = 0;
                    std::vector<std::pair<const TreeNode *, int>> stack{{p, 0}};
                    while (!stack.empty()) {
                        auto [q, d] = stack.back();
                        stack.pop_back();
                        levels = std::max(levels, d);
                        if (q->left != nullptr)
                            stack.push_back({q->left, d + 1});
                        if (q->right != nullptr)
                            stack.push_back({q->right, d + 1});
                    }
                    EXPECT_EQ(p->nodeDepth, levels * 0.009999999776482582);
                }
                if (p->left == nullptr) {
                    EXPECT_EQ(p->nodeDepth, 0.0);
                }
                if (p->left != nullptr) {
                    EXPECT_GT(p->nodeDepth, 0.0);
                }
                // The top node's ancestor has depth 0, so neither this comparison nor the
                // difference of depths below holds for it; its length is 0.
                if (p != t->root->left) {
                    EXPECT_LT(p->nodeDepth, p->anc->nodeDepth);
                }
                if (p == t->root->left)
                    EXPECT_EQ(p->length, 0.0);
                else
                    EXPECT_NEAR(p->length, p->anc->nodeDepth - p->nodeDepth, 1e-15);
                // The top node gives 1.0 in place of its zero length, so that the strict
                // comparison can stand for the other nodes.
                EXPECT_GT(p == t->root->left ? 1.0 : p->length, 0.0);
            }
        }
        FreeTree(t);
    }
}

// Four taxa unrooted and three rooted are the fewest that a run accepts. The test names use only
// the rootedness and the number of taxa, so a second case with the same two would clash, whatever
// its outgroup.
INSTANTIATE_TEST_SUITE_P(Shapes, RandomTreeTest,
                         ::testing::Values(RandomCase{4, 0, 0}, RandomCase{5, 0, 3}, RandomCase{6, 0, 5},
                                           RandomCase{7, 0, 1}, RandomCase{8, 0, 0}, RandomCase{4, 1, 0},
                                           RandomCase{5, 1, 0}, RandomCase{6, 1, 0}, RandomCase{7, 1, 0},
                                           RandomCase{8, 1, 0}, RandomCase{3, 1, 0}),
                         [](const ::testing::TestParamInfo<RandomCase> &info) {
                             return std::string(info.param.isRooted ? "Rooted" : "Unrooted") +
                                    std::to_string(info.param.n);
                         });

// The random rooted tree keeps the shape of its random depths. With three
// taxa, the lower interior node's depth over the top node's is 1 - u when the
// second insertion falls on a tip's branch (probability 2/3) and
// (1 - u1)/(1 - u u1) when it falls on the top node's branch, u and u1
// uniform; its mean is 1/3 + (pi^2/6 - 1)/3 = 0.548311 (the integral of
// (1 - a)/(1 - ab) over the unit square is the sum of 1/(k + 1)^2 over k >= 1).
// Depths by level counts alone would give 1/2 every time.
TEST(RandomTree, RootedDepthsKeepTheirRandomShape)
{
    TaxaSetUp taxa;
    taxa.Set(3, {}, 0);
    strcpy(chainParams.startTree, "Random");
    const int draws = 4000;
    double sum = 0.0, sumSq = 0.0;
    for (int s = 1; s <= draws; s++) {
        int seed = 104729 * s;
        Tree *t = ChainShapedTree(1);
        Built b = Build(t, &seed);
        ASSERT_EQ(b.result, 0) << b.out;
        const TreeNode *top = t->root->left;
        // Three taxa leave the top node one tip and one interior child; the child that has
        // children of its own is the interior one.
        const TreeNode *lower = top->left->left != nullptr ? top->left : top->right;
        ASSERT_NE(lower->left, nullptr);
        // Both depths were scaled by the same factor, so their ratio still shows the random
        // depths, while the top depth alone is two levels' worth in each draw.
        const double r = lower->nodeDepth / top->nodeDepth;
        sum += r;
        sumSq += r * r;
        FreeTree(t);
    }
    const double mean = sum / draws;
    const double se = std::sqrt((sumSq / draws - mean * mean) / draws);
    // A ratio that hardly varied would have a standard error near 0. The bound asks for a standard
    // deviation of at least about 0.13 among the 4000 ratios (0.002 times the square root of
    // 4000).
    EXPECT_GT(se, 0.002);
    EXPECT_NEAR(mean, 1.0 / 3.0 + (M_PI * M_PI / 6.0 - 1.0) / 3.0, 5.0 * se);
}

// Chi-square over the 15 topologies; 36.12 is the 0.999 quantile of the
// chi-square distribution with 14 degrees of freedom.
double ChiSquareOfTopologies(int n, int isRooted, int draws, int seed)
{
    // The seed is a local copy that runs on through the draws, so one starting value fixes the
    // whole sample.
    TaxaSetUp taxa;
    taxa.Set(n, {}, 0);
    strcpy(chainParams.startTree, "Random");
    std::map<std::vector<unsigned>, int> counts;
    for (int i = 0; i < draws; i++) {
        Tree *t = ChainShapedTree(isRooted);
        Built b = Build(t, &seed);
        // GoogleTest's fatal checks may stand only in functions returning void, so this one, which
        // returns the statistic, uses the non-fatal form.
        EXPECT_EQ(b.result, 0);
        counts[TopologyKey(t)]++;
        FreeTree(t);
    }
    // The map holds only topologies that were drawn, so one that did not come up would add nothing
    // to the sum; counting the keys covers that.
    EXPECT_EQ(counts.size(), 15u);
    // With 6000 draws each topology is expected 400 times; one drawn 440 times adds 40 squared
    // over 400, which is 4.
    double expected = (double)draws / 15.0, chi = 0.0;
    for (auto &kv : counts)
        chi += (kv.second - expected) * (kv.second - expected) / expected;
    return chi;
}

TEST(RandomTreeDistribution, UniformOverUnrootedTopologiesOfFiveTaxa)
{
    // Five taxa have 5 x 3 = 15 unrooted topologies, and four taxa have as many rooted ones, so
    // both tests use the same limit.
    EXPECT_LT(ChiSquareOfTopologies(5, 0, 6000, 12345), 36.12);
}

TEST(RandomTreeDistribution, UniformOverRootedTopologiesOfFourTaxa)
{
    EXPECT_LT(ChiSquareOfTopologies(4, 1, 6000, 54321), 36.12);
}

TEST(RandomTreeDistribution, OneSeedGivesOneTree)
{
    TaxaSetUp taxa;
    taxa.Set(8, {}, 0);
    strcpy(chainParams.startTree, "Random");
    int seed1 = 42, seed2 = 42;
    Tree *a = ChainShapedTree(0), *b = ChainShapedTree(0);
    Build(a, &seed1);
    Build(b, &seed2);
    EXPECT_EQ(TopologyKey(a), TopologyKey(b));
    // Both builds must also leave the seed at the same value, so that whatever draws from it next
    // goes on alike.
    EXPECT_EQ(seed1, seed2);
    for (int i = 0; i < a->nNodes; i++)
        EXPECT_EQ(a->nodes[i].index, b->nodes[i].index);
    FreeTree(a);
    FreeTree(b);
}

TEST(RandomTree, CalibratedTipsAreDatedAndTheTreeScaled)
{
    TaxaSetUp taxa;
    taxa.Set(5, {}, 0);
    taxa.calibrations[2].prior = 1;    // Fixed
    taxa.calibrations[2].age = 10.0;
    strcpy(chainParams.startTree, "Random");
    int seed = 99;
    Tree *t = ChainShapedTree(1, 1);
    Built b = Build(t, &seed);
    ASSERT_EQ(b.result, 0) << b.out;
    ExpectValidTree(t);
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = &t->nodes[i];
        if (IsTip(p) && p->index == 2) {
            EXPECT_EQ(p->isDated, 1);
            EXPECT_EQ(p->age, 10.0);
            EXPECT_DOUBLE_EQ(p->nodeDepth, 1.0);   // the only age sets the scale
        } else if (IsTip(p)) {
            EXPECT_EQ(p->isDated, 0);
            EXPECT_EQ(p->age, -1.0);
        }
    }
    // Depth is age times clock rate: 10 x 0.1 gives the depth of 1.0 checked above.
    EXPECT_DOUBLE_EQ(t->clockRate, 0.1);
    FreeTree(t);
}

// ---------------------------------------------------------------------------
// Constrained random trees
// ---------------------------------------------------------------------------
struct ConstrainedCase {
    const char *name;
    int n;
    int isRooted;
    std::vector<int> deleted;
    std::vector<std::vector<int>> constraints;   // taxa of the matrix
    int result;
    std::vector<std::string> lines;               // expected in the output, in order
    std::vector<int> kept;                        // constraints enforced afterwards
};

std::ostream &operator<<(std::ostream &os, const ConstrainedCase &c) { return os << c.name; }

class ConstrainedTreeTest : public ::testing::TestWithParam<ConstrainedCase> {};

TEST_P(ConstrainedTreeTest, EnforcedCladesAreLockedInOrder)
{
    const ConstrainedCase &c = GetParam();
    for (int s = 1; s <= 30; s++) {
        // The taxa, the flags and the tree are set up anew for each seed, because a build clears
        // the flags of constraints it disregards.
        TaxaSetUp taxa;
        taxa.Set(c.n, c.deleted, 0);
        int flags[MAX_NUM_CONSTRAINTS] = {0};
        numDefinedConstraints = (int)c.constraints.size();
        for (size_t k = 0; k < c.constraints.size(); k++) {
            flags[k] = 1;
            for (int taxon : c.constraints[k])
                taxa.info[(size_t)taxon].constraints[k] = 1;
        }
        strcpy(chainParams.startTree, "Random");
        Tree *t = ChainShapedTree(c.isRooted);
        t->checkConstraints = 1;
        t->constraints = flags;
        t->nConstraints = t->nLocks = (int)c.constraints.size();
        int seed = 1000 + s;
        Built b = Build(t, &seed);
        ASSERT_EQ(b.result, c.result) << b.out;
        std::string expected;
        for (const std::string &line : c.lines)
            expected += line + "\n";
        EXPECT_TRUE(HasLines(b.out, expected)) << b.out;
        if (c.result == 1) {
            EXPECT_EQ(b.out, expected);   // no message of the start tree's own
            FreeTree(t);
            continue;
        }
        ExpectValidTree(t);
        // The build works on this array through the tree's pointer, so the flags still set
        // afterwards are the constraints it enforced.
        std::vector<int> nowKept;
        for (int k = 0; k < numDefinedConstraints; k++)
            if (flags[k] == 1)
                nowKept.push_back(k);
        EXPECT_EQ(nowKept, c.kept);

        // Lock m is the clade of the m-th kept constraint, taken away from
        // the outgroup in an unrooted tree.
        std::vector<unsigned> key = TopologyKey(t);
        // One bit for each taxon in use, so 0x3F for six.
        unsigned all = (1u << numLocalTaxa) - 1;
        for (size_t m = 0; m < c.kept.size(); m++) {
            unsigned clade = 0;
            // Constraints are given by matrix row while clades use positions among the taxa in
            // use. With taxon 1 deleted, rows 2 and 3 become positions 1 and 2, and the clade is
            // 0x6.
            for (int i = 0, local = 0; i < c.n; i++) {
                if (taxa.info[(size_t)i].isDeleted == 1)
                    continue;
                if (taxa.info[(size_t)i].constraints[c.kept[m]] == 1)
                    clade |= 1u << local;
                local++;
            }
            // A node below the root cannot have the outgroup beneath it. Of six taxa, constraint
            // {0, 1, 2} is 0x07 and holds the outgroup, so the clade looked for is the rest, 0x38.
            if (c.isRooted == 0 && (clade & (1u << localOutGroup)) != 0)
                clade = all & ~clade;
            EXPECT_TRUE(std::find(key.begin(), key.end(), clade) != key.end());
            int holders = 0;
            for (int i = 0; i < t->nNodes; i++) {
                TreeNode *p = &t->nodes[i];
                // Locks are numbered over the kept constraints: with constraints 0 and 2 kept,
                // lock 1 belongs to constraint 2.
                if (p->isLocked == 1 && p->lockID == (int)m) {
                    holders++;
                    EXPECT_EQ(CladeOf(p), clade);
                }
            }
            EXPECT_EQ(holders, 1) << "lock " << m;
        }
        for (int i = 0; i < t->nNodes; i++)
            if (t->nodes[i].isLocked == 0) {
                EXPECT_EQ(t->nodes[i].lockID, -1);
            }
        if (t->isRooted == 0) {
            EXPECT_EQ(t->root->index, localOutGroup);
            EXPECT_NE(t->root->left->anc, nullptr);
        }
        FreeTree(t);
    }
}

// Nested gives the larger clade first and RootedNested the smaller, so both orders are covered.
// Overlapping shares taxon 2 between two clades with neither inside the other, which no tree can
// hold, hence the result 1. In an unrooted tree a clade of all taxa but one only cuts off a tip,
// and so tells nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConstrainedTreeTest,
    ::testing::Values(
        ConstrainedCase{"OneClade", 6, 0, {}, {{1, 2}}, 0, {}, {0}},
        ConstrainedCase{"Nested", 7, 0, {}, {{1, 2, 3}, {1, 2}}, 0, {}, {0, 1}},
        ConstrainedCase{"Disjoint", 8, 0, {}, {{1, 2}, {3, 4, 5}}, 0, {}, {0, 1}},
        ConstrainedCase{"WithTheOutgroupTakesTheOtherSide", 6, 0, {}, {{0, 1, 2}}, 0, {}, {0}},
        ConstrainedCase{"AllButOneIsUninformative",
                        5,
                        0,
                        {},
                        {{1, 2, 3, 4}},
                        0,
                        {"   WARNING: Constraint 0 is uninformative and will be disregarded"},
                        {}},
        ConstrainedCase{"DuplicateNamedByItsNumberPlusOne",
                        6,
                        0,
                        {},
                        {{1, 2}, {1, 2}},
                        0,
                        {"   WARNING: Constraint 2 is a duplicate of another constraint and will be ignored"},
                        {0}},
        ConstrainedCase{"LocksFollowTheKeptConstraints",
                        7,
                        0,
                        {},
                        {{1, 2}, {3}, {4, 5}},
                        0,
                        {"   WARNING: Constraint 1 is uninformative and will be disregarded"},
                        {0, 2}},
        ConstrainedCase{"NoTaxonInUse",
                        6,
                        0,
                        {4, 5},
                        {{4, 5}, {1, 2}},
                        0,
                        {"   WARNING: Constraint 0 is uninformative and will be disregarded"},
                        {1}},
        ConstrainedCase{"DeletedTaxaRenumbered", 7, 0, {1}, {{2, 3}}, 0, {}, {0}},
        ConstrainedCase{"Overlapping", 6, 0, {}, {{1, 2}, {2, 3}}, 1, {}, {}},
        ConstrainedCase{"RootedNested", 6, 1, {}, {{0, 1}, {0, 1, 2}}, 0, {}, {0, 1}},
        ConstrainedCase{"RootedEveryTaxon",
                        5,
                        1,
                        {},
                        {{0, 1, 2, 3, 4}, {3, 4}},
                        0,
                        {"   WARNING: Constraint 0 is uninformative and will be disregarded"},
                        {1}}),
    [](const ::testing::TestParamInfo<ConstrainedCase> &info) { return std::string(info.param.name); });

// The polytomy is resolved by joining random pairs of children. With the
// clade (t1, t2) as one unit, the units u, t3, t4, t5 below the outgroup t0
// form a rooted tree of four units in two joins of 6 x 3 equally likely
// choices: a balanced tree comes from two orders of joining (2/18), a comb
// from one (1/18). Chi-square with 14 degrees of freedom below 36.12.
TEST(ConstrainedTreeDistribution, RandomPairsJoinedAsTheyAreDrawn)
{
    TaxaSetUp taxa;
    taxa.Set(6, {}, 0);
    numDefinedConstraints = 1;
    // The clade of t1 and t2 is 0x6, the split taken out of each key below.
    taxa.info[1].constraints[0] = 1;
    taxa.info[2].constraints[0] = 1;
    strcpy(chainParams.startTree, "Random");
    std::map<std::vector<unsigned>, int> counts;
    int seed = 2718;
    const int draws = 9000;
    for (int i = 0; i < draws; i++) {
        int flags[MAX_NUM_CONSTRAINTS] = {1};
        Tree *t = ChainShapedTree(0);
        t->checkConstraints = 1;
        t->constraints = flags;
        t->nConstraints = t->nLocks = 1;
        ASSERT_EQ(Build(t, &seed).result, 0);
        counts[TopologyKey(t)]++;
        FreeTree(t);
    }
    ASSERT_EQ(counts.size(), 15u);
    double chi = 0.0;
    for (auto &kv : counts) {
        // Six taxa unrooted have three inner splits; with the constraint's own left out, two
        // remain to tell the topologies apart.
        std::vector<unsigned> other;
        for (unsigned split : kv.first)
            if (split != 0x6u)
                other.push_back(split);
        ASSERT_EQ(other.size(), 2u);
        // Disjoint splits such as (u, t3) and (t4, t5) make the balanced tree, nested ones such as
        // (u, t3) and (u, t3, t4) the comb.
        bool balanced = (other[0] & other[1]) == 0;
        // The 3 balanced trees are expected 1000 times each and the 12 combs 500 times each, which
        // adds up to the 9000 draws.
        double expected = draws * (balanced ? 2.0 : 1.0) / 18.0;
        chi += (kv.second - expected) * (kv.second - expected) / expected;
    }
    EXPECT_LT(chi, 36.12);
}

TEST(ConstrainedTree, RootedDepthsStepByLevelAndCalibratedConstraintIsDated)
{
    TaxaSetUp taxa;
    taxa.Set(5, {}, 0);
    int flags[MAX_NUM_CONSTRAINTS] = {1};
    numDefinedConstraints = 1;
    for (int taxon : {1, 2, 3})
        taxa.info[(size_t)taxon].constraints[0] = 1;
    strcpy(chainParams.startTree, "Random");
    // The calibrations of constraints are global, so the old value is kept for the last line of
    // the test to put back.
    Calibration saved = constraintCalibration[0];
    constraintCalibration[0].prior = 3;   // Uniform(5, 8)
    constraintCalibration[0].min = 5.0;
    constraintCalibration[0].max = 8.0;

    Tree *t = ChainShapedTree(1);
    t->checkConstraints = 1;
    t->constraints = flags;
    t->nConstraints = t->nLocks = 1;
    int seed = 5;
    Built b = Build(t, &seed);
    ASSERT_EQ(b.result, 0) << b.out;
    // The root node, last in the pass, is left out: it has no right child to read a depth from.
    for (int i = 0; i < t->nNodes - 1; i++) {
        TreeNode *p = t->allDownPass[i];
        if (IsTip(p))
            EXPECT_EQ(p->nodeDepth, 0.0);
        else
            EXPECT_NEAR(p->nodeDepth, std::max(p->left->nodeDepth, p->right->nodeDepth) + 0.1, 1e-12);
    }
    FreeTree(t);

    Tree *c = ChainShapedTree(1, 1);
    // The first build had this array to write to, so the flag is set again for the second,
    // calibrated tree.
    flags[0] = 1;
    c->checkConstraints = 1;
    c->constraints = flags;
    c->nConstraints = c->nLocks = 1;
    b = Build(c, &seed);
    ASSERT_EQ(b.result, 0) << b.out;
    TreeNode *locked = nullptr;
    for (int i = 0; i < c->nNodes; i++)
        if (c->nodes[i].isLocked == 1)
            locked = &c->nodes[i];
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(locked->isDated, 1);
    EXPECT_GE(locked->age, 5.0);
    EXPECT_LT(locked->age, 8.0);
    FreeTree(c);
    constraintCalibration[0] = saved;
}

// ---------------------------------------------------------------------------
// User trees
// ---------------------------------------------------------------------------
// Each branch of a tree as its split (the clade below it, taken away from
// taxon 0 in unrooted trees) with its length.
std::map<unsigned, double> SplitLengths(const Tree *t)
{
    std::map<unsigned, double> m;
    // Collected from the tree itself and not from the number of taxa in use, so the function
    // serves the user tree as well as chain trees.
    unsigned all = 0;
    for (int i = 0; i < t->nNodes; i++) {
        const TreeNode *p = t->allDownPass[i];
        if (IsTip(p) || (t->isRooted == 0 && p->anc == nullptr))
            all |= 1u << p->index;
    }
    for (int i = 0; i < t->nNodes; i++) {
        const TreeNode *p = t->allDownPass[i];
        if (p->anc == nullptr)
            continue;
        unsigned c = CladeOf(p);
        // A branch can be seen from either end. Taking the side without taxon 0 gives it the same
        // key wherever the tree is hung.
        if (t->isRooted == 0 && (c & 1u) != 0)
            c = all & ~c;
        // In an unrooted tree, two branches that meet at a node with no third branch have
        // complementary clades and so one key; their lengths are added, as if that node were
        // dissolved.
        m[c] += p->length;
    }
    return m;
}

struct UserRun {
    Built built;
    Tree *tree;
};

// Starts a chain tree from the user tree and the number of perturbations that the caller has set
// beforehand. The tree keeps a pointer to the flags, so that array must outlive its use; the seed
// is a copy, and the caller frees the tree.
UserRun BuildUser(int isRooted, int isCalibrated = 0, int *flags = nullptr, int nConstraints = 0, int seed = 3)
{
    strcpy(chainParams.startTree, "User");
    Tree *t = ChainShapedTree(isRooted, isCalibrated);
    if (flags != nullptr) {
        t->checkConstraints = 1;
        t->constraints = flags;
        t->nConstraints = t->nLocks = nConstraints;
    }
    Built b = Build(t, &seed);
    return UserRun{b, t};
}

TEST(UserStartTree, UnrootedKeepsEveryLengthWhenHungAtTheOutgroup)
{
    TaxaSetUp taxa;
    // The outgroup is taxon 3 while the user tree is unrooted at taxon 0, so the build has to hang
    // it anew.
    taxa.Set(5, {}, 3);
    UserTreeSetUp user;
    user.Set("(((t0:0.1,t1:0.2):0.3,t2:0.4):0.5,(t3:0.6,t4:0.7):0.8)", 0);
    std::map<unsigned, double> before = SplitLengths(userTree);
    chainParams.numStartPerts = 0;
    UserRun r = BuildUser(0);
    ASSERT_EQ(r.built.result, 0) << r.built.out;
    ExpectValidTree(r.tree, false);
    EXPECT_EQ(r.tree->root->index, 3);
    std::map<unsigned, double> after = SplitLengths(r.tree);
    ASSERT_EQ(before.size(), after.size());
    // Reading a missing split from the map makes an entry of 0, so a branch that was lost fails
    // here too.
    for (auto &kv : before)
        EXPECT_DOUBLE_EQ(after[kv.first], kv.second) << kv.first;
    // The two branches at the former root became one: 0.5 + 0.8.
    EXPECT_DOUBLE_EQ(after[0x18u], 1.3);
    FreeTree(r.tree);
}

TEST(UserStartTree, RootedUserTreeIsDerootedForAnUnrootedChainTree)
{
    TaxaSetUp taxa;
    taxa.Set(5, {}, 0);
    UserTreeSetUp user;
    // The -1 leaves the tree rooted, where the test above had it unrooted at taxon 0.
    user.Set("(((t0:0.1,t1:0.2):0.3,t2:0.4):0.5,(t3:0.6,t4:0.7):0.8)", -1);
    chainParams.numStartPerts = 0;
    UserRun r = BuildUser(0);
    ASSERT_EQ(r.built.result, 0) << r.built.out;
    ExpectValidTree(r.tree, false);
    std::map<unsigned, double> after = SplitLengths(r.tree);
    EXPECT_DOUBLE_EQ(after[0x18u], 1.3);   // the two branches at the root, joined
    EXPECT_DOUBLE_EQ(after[0x2u], 0.2);
    EXPECT_DOUBLE_EQ(after[0x1Cu], 0.3);   // (t0, t1) seen from the side away from t0
    FreeTree(r.tree);
}

TEST(UserStartTree, PruningKeepsTheSiblingsOwnLengthAndRenumbers)
{
    TaxaSetUp taxa;
    taxa.Set(6, {1}, 0);
    UserTreeSetUp user;
    user.Set("((t0:0.1,(t1:0.2,t2:0.3):0.4):0.5,(t3:0.6,(t4:0.7,t5:0.8):0.9):1.0)", 0);
    chainParams.numStartPerts = 0;
    UserRun r = BuildUser(0);
    ASSERT_EQ(r.built.result, 0) << r.built.out;
    ASSERT_EQ(numLocalTaxa, 5);
    ExpectValidTree(r.tree, false);   // labels t<k> are those of the taxa in use
    for (int i = 0; i < r.tree->nNodes; i++) {
        TreeNode *p = &r.tree->nodes[i];
        if (IsTip(p) && p->index == 1) {   // taxon t2, now the second taxon in use
            // With t1 gone, the node above t2 goes too. t2 keeps its own 0.3; adding the vanished
            // node's 0.4 would give 0.7.
            EXPECT_DOUBLE_EQ(p->length, 0.3);
        }
        EXPECT_EQ(p->memoryIndex, i);
    }
    FreeTree(r.tree);
}

TEST(UserStartTree, NoPerturbationKeepsTheTopologyAndZeroLengthsAreRaised)
{
    TaxaSetUp taxa;
    taxa.Set(6, {}, 0);
    UserTreeSetUp user;
    user.Set("((t0:0.1,(t1:0,t2:0.3):0.4):0.5,(t3:0.6,(t4:0.7,t5:0.8):0.9):1.0)", 0);
    chainParams.numStartPerts = 0;
    UserRun r = BuildUser(0);
    ASSERT_EQ(r.built.result, 0) << r.built.out;
    EXPECT_EQ(TopologyKey(r.tree), TopologyKey(userTree));
    for (int i = 0; i < r.tree->nNodes; i++)
        if (r.tree->nodes[i].anc != nullptr) {
            // The branch of t1 was given as 0 and must come out at the minimum or above.
            EXPECT_GE(r.tree->nodes[i].length, BRLENS_MIN);
        }
    FreeTree(r.tree);
}

TEST(UserStartTree, UnrootedWithoutLengthsGetsOneTenthInSinglePrecision)
{
    TaxaSetUp taxa;
    taxa.Set(5, {}, 0);
    UserTreeSetUp user;
    user.Set("(((t0,t1),t2),(t3,t4))", 0);
    chainParams.numStartPerts = 0;
    UserRun r = BuildUser(0);
    ASSERT_EQ(r.built.result, 0) << r.built.out;
    for (int i = 0; i < r.tree->nNodes; i++)
        if (r.tree->nodes[i].anc != nullptr) {
            EXPECT_EQ(r.tree->nodes[i].length, 0.10000000149011612);
        }
    FreeTree(r.tree);
}

TEST(UserStartTree, PerturbationsLeaveLockedCladesAndLengthsSound)
{
    TaxaSetUp taxa;
    taxa.Set(8, {}, 0);
    numDefinedConstraints = 1;
    for (int taxon : {4, 5, 6})
        taxa.info[(size_t)taxon].constraints[0] = 1;
    UserTreeSetUp user;
    // The constraint's taxa t4, t5 and t6 already form a clade here, as they must for the user
    // tree to be accepted; as bits they are 0x70, the split looked for after each build.
    user.Set("((t7:0.3,(t0:0,(t1:0.2,t2:0.3):0.4):0.5):0.1,(t3:0.6,((t4:0.7,t5:0.8):0.9,t6:0.1):0.2):1.0)", 0);
    chainParams.numStartPerts = 20;
    std::set<std::vector<unsigned>> topologies;
    for (int s = 1; s <= 40; s++) {
        int flags[MAX_NUM_CONSTRAINTS] = {1};
        UserRun r = BuildUser(0, 0, flags, 1, s);
        ASSERT_EQ(r.built.result, 0) << r.built.out;
        ExpectValidTree(r.tree, false);
        std::vector<unsigned> key = TopologyKey(r.tree);
        EXPECT_TRUE(std::find(key.begin(), key.end(), 0x70u) != key.end());
        topologies.insert(key);
        for (int i = 0; i < r.tree->nNodes; i++)
            if (r.tree->nodes[i].anc != nullptr) {
                EXPECT_GE(r.tree->nodes[i].length, BRLENS_MIN);
            }
        FreeTree(r.tree);
    }
    // Without any perturbation the 40 seeds would give one and the same topology.
    EXPECT_GT(topologies.size(), 5u);   // the perturbations do move the tree
    chainParams.numStartPerts = 0;
}

// One perturbation where only one node can be chosen: each of its two
// rearrangements half of the time, the five lengths around it keeping their
// sum and, being Dirichlet shares of it with the old lengths as weights,
// keeping their means (each within five standard errors).
TEST(UserStartTreeDistribution, OnePerturbationAgainstItsDistribution)
{
    TaxaSetUp taxa;
    taxa.Set(5, {}, 0);
    numDefinedConstraints = 1;
    for (int taxon : {2, 3, 4})
        taxa.info[(size_t)taxon].constraints[0] = 1;   // locks (t2, (t3, t4))
    UserTreeSetUp user;
    // Hung at t0, the tree has three interior nodes. The one next to the root is not chosen and
    // the constraint locks the one over t2, t3 and t4, which leaves the node over t3 and t4. The
    // locked node's branch is 0.3 + 0.8 = 1.1.
    user.Set("((t0:0.1,t1:0.2):0.3,(t2:0.4,(t3:0.5,t4:0.6):0.7):0.8)", 0);
    chainParams.numStartPerts = 1;
    const int draws = 4000;
    int withT3 = 0;
    // By clade: t2, t3, t4, the cherry below the locked node, the locked node.
    std::vector<double> sums(5, 0.0), squares(5, 0.0);
    const std::vector<double> old = {0.4, 0.5, 0.6, 0.7, 1.1};
    for (int d = 0; d < draws; d++) {
        int flags[MAX_NUM_CONSTRAINTS] = {1};
        UserRun r = BuildUser(0, 0, flags, 1, 1 + d);
        ASSERT_EQ(r.built.result, 0) << r.built.out;
        std::map<unsigned, double> lengths = SplitLengths(r.tree);
        // The clades are 0xC for t2 with t3, 0x14 for t2 with t4 and 0x18 for the old pair, t3
        // with t4.
        unsigned cherry = lengths.count(0xCu) ? 0xCu : lengths.count(0x14u) ? 0x14u : 0x18u;
        ASSERT_NE(cherry, 0x18u);   // t3 and t4 are never joined again by the move they left
        if (cherry == 0xCu)
            withT3++;
        std::vector<double> now = {lengths[0x4u], lengths[0x8u], lengths[0x10u], lengths[cherry], lengths[0x1Cu]};
        double total = 0.0;
        for (int i = 0; i < 5; i++) {
            total += now[(size_t)i];
            sums[(size_t)i] += now[(size_t)i];
            squares[(size_t)i] += now[(size_t)i] * now[(size_t)i];
        }
        EXPECT_NEAR(total, 3.3, 1e-5);
        EXPECT_DOUBLE_EQ(lengths[0x2u], 0.2);   // branches away from the move keep theirs
        FreeTree(r.tree);
    }
    chainParams.numStartPerts = 0;
    // An even choice gives 2000 with a standard deviation of about 31.6, so the count may be off
    // by 158.
    EXPECT_NEAR(withT3, draws / 2, 5 * std::sqrt(draws * 0.25));
    for (int i = 0; i < 5; i++) {
        double alpha = old[(size_t)i] / 3.3;
        // For t2 the weight is 0.4 / 3.3 = 0.121, so the standard deviation is about 0.76, and the
        // mean of 4000 draws may be off by about 0.06.
        double sd = 3.3 * std::sqrt(alpha * (1.0 - alpha) / 2.0);   // Dirichlet with weights summing to 1
        EXPECT_NEAR(sums[(size_t)i] / draws, old[(size_t)i], 5 * sd / std::sqrt((double)draws)) << i;
        // Lengths left as they were would pass the test of the means, so the spread is checked
        // too.
        double variance = squares[(size_t)i] / draws - (sums[(size_t)i] / draws) * (sums[(size_t)i] / draws);
        EXPECT_NEAR(std::sqrt(variance), sd, 0.1 * sd) << i;
    }
}

TEST(UserStartTree, RootedClockLengthsAreKeptWithTheirDepths)
{
    TaxaSetUp taxa;
    taxa.Set(4, {}, 0);
    UserTreeSetUp user;
    // Each tip lies 0.5 below the root, by 0.3 + 0.2 on one side and 0.1 + 0.4 on the other, so
    // the lengths fit a clock.
    user.Set("((t0:0.3,t1:0.3):0.2,(t2:0.1,t3:0.1):0.4)", -1);
    chainParams.numStartPerts = 0;
    UserRun r = BuildUser(1);
    ASSERT_EQ(r.built.result, 0) << r.built.out;
    EXPECT_EQ(CountOf(r.built.out, "Initializing branch lengths of clock-constrained tree"), 0);
    TreeNode *top = r.tree->root->left;
    EXPECT_DOUBLE_EQ(top->nodeDepth, 0.5);
    EXPECT_EQ(top->length, 0.0);
    EXPECT_EQ(r.tree->root->nodeDepth, 0.0);
    for (int i = 0; i < r.tree->nNodes; i++) {
        TreeNode *p = &r.tree->nodes[i];
        if (p->anc != nullptr && p != top) {
            EXPECT_DOUBLE_EQ(p->length, p->anc->nodeDepth - p->nodeDepth);
        }
    }
    FreeTree(r.tree);

    // Lengths that are no clock are replaced, with the message.
    UserTreeSetUp other;
    // t0 is 0.5 below the root but t1 only 0.3, so these lengths fit no clock.
    other.Set("((t0:0.3,t1:0.1):0.2,(t2:0.1,t3:0.1):0.4)", -1);
    r = BuildUser(1);
    ASSERT_EQ(r.built.result, 0) << r.built.out;
    EXPECT_EQ(CountOf(r.built.out, "   Initializing branch lengths of clock-constrained tree\n"), 1);
    EXPECT_DOUBLE_EQ(r.tree->root->left->nodeDepth, 1.0);
    FreeTree(r.tree);
}

struct UserRefusal {
    const char *name;
    const char *newick;     // nullptr: no user tree
    // Taxon at which the user tree is unrooted; -1 leaves it rooted.
    int unrootAt;
    int isRooted, isCalibrated;
    std::vector<int> deleted;
    int outgroup;
    std::vector<std::vector<int>> constraints;   // taxa of each enforced constraint
    int perts;
    std::vector<std::string> lines;
};

std::ostream &operator<<(std::ostream &os, const UserRefusal &c) { return os << c.name; }

class UserRefusalTest : public ::testing::TestWithParam<UserRefusal> {};

TEST_P(UserRefusalTest, FailsWithItsMessages)
{
    const UserRefusal &c = GetParam();
    TaxaSetUp taxa;
    taxa.Set(5, c.deleted, c.outgroup);
    UserTreeSetUp user;
    // The case without a user tree clears the flag by hand instead of calling Set, so its old
    // value is kept for the end of the test.
    int savedDefined = isUserTreeDefined;
    if (c.newick != nullptr)
        user.Set(c.newick, c.unrootAt);
    else
        isUserTreeDefined = 0;
    int flags[MAX_NUM_CONSTRAINTS] = {0};
    numDefinedConstraints = (int)c.constraints.size();
    for (size_t k = 0; k < c.constraints.size(); k++) {
        flags[k] = 1;
        for (int taxon : c.constraints[k])
            taxa.info[(size_t)taxon].constraints[k] = 1;
    }
    // The names of the constraints, which a refusal gives.
    std::string names = "first|second|";
    // The global is pointed at a local string, so it has to be put back before the test returns.
    char *savedNames = constraintNames;
    constraintNames = names.data();
    chainParams.numStartPerts = c.perts;
    bool constrained = !c.constraints.empty();
    UserRun r = BuildUser(c.isRooted, c.isCalibrated, constrained ? flags : nullptr, numDefinedConstraints);
    // No check stands between the build and these two lines, so the globals are put back whether
    // or not the case passes.
    chainParams.numStartPerts = 0;
    constraintNames = savedNames;
    EXPECT_EQ(r.built.result, 1);
    std::string expected;
    for (const std::string &line : c.lines)
        expected += line + "\n";
    EXPECT_TRUE(HasLines(r.built.out, expected)) << r.built.out;
    FreeTree(r.tree);
    if (c.newick == nullptr)
        isUserTreeDefined = savedDefined;
}

// The tree of BreaksAConstraint contains (t0, t1) but not (t1, t2), so the first constraint passes
// and the message names the second.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserRefusalTest,
    ::testing::Values(
        UserRefusal{"NoUserTree", nullptr, -1, 0, 0, {}, 0, {}, 0,
                    {"   A user tree has not been defined to start chain"}},
        UserRefusal{"UnrootedUnderAClock", "(((t0,t1),t2),(t3,t4))", 0, 1, 0, {}, 0, {}, 0,
                    {"   User tree is unrooted but this analysis requires a rooted starting tree"}},
        UserRefusal{"BreaksAConstraint", "(((t0,t1),t2),(t3,t4))", 0, 0, 0, {}, 0, {{0, 1}, {1, 2}}, 0,
                    {"   Tree breaks defined constraint \"second\"",
                     "   User tree cannot be used as starting tree because it does not fulfil constraints"}},
        // Five taxa unrooted: three interior nodes, the one next to the
        // root is never chosen, and two constraints lock the others.
        UserRefusal{"EveryChoosableNodeLocked", "((t0,t1),(t2,(t3,t4)))", 0, 0, 0, {}, 0, {{2, 3, 4}, {3, 4}}, 1,
                    {"   User tree cannot be perturbed because all nodes are locked"}},
        UserRefusal{"OutgroupDeleted", "(((t0,t1),t2),(t3,t4))", 0, 0, 0, {1}, 1, {}, 0,
                    {"   Root cannot be pruned away", "   Error in pruning user tree"}}),
    [](const ::testing::TestParamInfo<UserRefusal> &info) { return std::string(info.param.name); });

// A node calibrated younger than a dated tip below it: the user road and
// the constrained random road fail with their messages.
TEST(CalibratedStartTree, NodeYoungerThanADatedDescendantFails)
{
    for (const char *road : {"User", "Random"}) {
        // The set-up belongs inside the loop: each road starts with its own taxa, flags and tree,
        // untouched by the build before it.
        TaxaSetUp taxa;
        taxa.Set(4, {}, 0);
        taxa.calibrations[0].prior = 1;   // t0 Fixed at 10
        taxa.calibrations[0].age = 10.0;
        numDefinedConstraints = 1;
        taxa.info[0].constraints[0] = 1;
        taxa.info[1].constraints[0] = 1;
        Calibration saved = constraintCalibration[0];
        constraintCalibration[0].prior = 1;   // the clade (t0, t1) Fixed at 5
        constraintCalibration[0].age = 5.0;
        UserTreeSetUp user;
        // The lengths by themselves fit a clock, each tip lying 2 below the root. What cannot be
        // met is the ages, since t0 at 10 lies within a clade fixed at 5.
        user.Set("((t0:1,t1:1):1,(t2:1,t3:1):1)", -1);
        int flags[MAX_NUM_CONSTRAINTS] = {1};
        Tree *t = ChainShapedTree(1, 1);
        t->checkConstraints = 1;
        t->constraints = flags;
        t->nConstraints = t->nLocks = 1;
        strcpy(chainParams.startTree, road);
        chainParams.numStartPerts = 0;
        int seed = 11;
        Built b = Build(t, &seed);
        EXPECT_EQ(b.result, 1);
        // Both roads print the same inconsistency first and differ in the line that follows it.
        std::string last = strcmp(road, "User") == 0
                               ? "   There has been an error when initializing calibrated clock branch lengths\n"
                               : "   Failed to build calibrated starting tree\n";
        EXPECT_TRUE(HasLines(b.out, "   Calibration inconsistency (check calibrated nodes)\n" + last)) << b.out;
        FreeTree(t);
        constraintCalibration[0] = saved;
    }
}

}  // namespace
