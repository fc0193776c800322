// The shared move mechanics and the three branch moves of trees without a
// clock: the reflections, the choice of nodes and their marks, the locks of
// LOCAL, and each move sampling its prior alone. The prior samplers below
// run the accept/reject step of the generation loop in process on a
// five-taxon tree (no data: the ratio is the prior ratio and the proposal
// ratio); the analytic targets are closed forms stated at each test.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "common/priorsampling.h"
#include "likelihood/likelihood.h"
#include "model/model.h"
#include "numeric/numeric.h"
#include "proposals/proposals.h"

namespace {

using priorsampling::BatchMeans;
using priorsampling::BatchStats;
using priorsampling::CorrectedChiSquare;
using priorsampling::FiveTaxonTopology;

// ---------------------------------------------------------------------------
// Reflections
// ---------------------------------------------------------------------------
struct ReflectCase {
    const char *label;
    double x, min, max;
    int result;
    double expected;
};
// The listing shows a case by its label.
std::ostream &operator<<(std::ostream &os, const ReflectCase &c) { return os << c.label; }

class ReflectMultipliedTest : public ::testing::TestWithParam<ReflectCase> {};

TEST_P(ReflectMultipliedTest, LandsWithinBothBoundsOrRefuses)
{
    const ReflectCase &c = GetParam();
    double x = c.x;
    ASSERT_EQ(ReflectMultiplied(&x, c.min, c.max), c.result);
    if (c.result == 0) {
        EXPECT_NEAR(x, c.expected, 1e-12 * c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReflectMultipliedTest,
    ::testing::Values(ReflectCase{"inside", 0.5, 0.1, 1.0, 0, 0.5},
                      ReflectCase{"bounds_admitted", 1.0, 0.1, 1.0, 0, 1.0},
                      ReflectCase{"above", 2.0, 0.1, 1.0, 0, 0.5},           // 1 / 2
                      ReflectCase{"below", 0.05, 0.1, 1.0, 0, 0.2},          // 0.01 / 0.05
                      // 40 -> 1/40 = 0.025 (below 0.1) -> 0.01 / 0.025 = 0.4
                      ReflectCase{"overshoots_the_other_bound", 40.0, 0.1, 1.0, 0, 0.4},
                      ReflectCase{"zero_refused", 0.0, 0.1, 1.0, 1, 0.0},
                      ReflectCase{"negative_refused", -1.0, 0.1, 1.0, 1, 0.0},
                      ReflectCase{"infinite_refused", INFINITY, 0.1, 1.0, 1, 0.0},
                      ReflectCase{"nan_refused", NAN, 0.1, 1.0, 1, 0.0}),
    [](const ::testing::TestParamInfo<ReflectCase> &i) { return std::string(i.param.label); });

class ReflectSlidTest : public ::testing::TestWithParam<ReflectCase> {};

TEST_P(ReflectSlidTest, LandsWithinBothBoundsOrRefuses)
{
    const ReflectCase &c = GetParam();
    double x = c.x;
    ASSERT_EQ(ReflectSlid(&x, c.min, c.max), c.result);
    if (c.result == 0) {
        EXPECT_NEAR(x, c.expected, 1e-12);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReflectSlidTest,
    ::testing::Values(ReflectCase{"inside", 0.5, 0.0, 1.0, 0, 0.5},
                      ReflectCase{"above", 1.25, 0.0, 1.0, 0, 0.75},
                      ReflectCase{"below", -0.25, 0.0, 1.0, 0, 0.25},
                      // 2.5 -> -0.5 -> 0.5
                      ReflectCase{"overshoots_the_other_bound", 2.5, 0.0, 1.0, 0, 0.5},
                      ReflectCase{"infinite_refused", INFINITY, 0.0, 1.0, 1, 0.0}),
    [](const ::testing::TestParamInfo<ReflectCase> &i) { return std::string(i.param.label); });

TEST(MultiplierProposal, ReportsTheLogRatioAfterReflectionAndRefusesZeroAndOverflow)
{
    int seed = 7;
    double v = -1.0, ratio = -1.0;
    // An old value of 0 cannot be multiplied: the move is abandoned and
    // nothing is written.
    int s2 = 7;
    EXPECT_EQ(MultiplierProposal(0.0, 1.0, 0.1, 1.0, &s2, &v, &ratio), 1);
    EXPECT_EQ(v, -1.0);
    for (int i = 0; i < 1000; i++) {
        double old = 0.5;
        ASSERT_EQ(MultiplierProposal(old, 4.0, 0.1, 1.0, &seed, &v, &ratio), 0);
        ASSERT_GE(v, 0.1);
        ASSERT_LE(v, 1.0);
        ASSERT_DOUBLE_EQ(ratio, std::log(v / old));
    }
    // A huge tuning value overflows the multiplier exp(1e7 (u - 1/2)): the
    // first draw of seed 11 is u = 184877 / (2^31 - 1) = 8.6e-5, giving 0, and
    // that of seed 100000 is u = 1680700000 / (2^31 - 1) = 0.78, giving
    // infinity. Both are refused with nothing written; reflecting either
    // would never reach the bounds.
    for (int s : {11, 100000}) {
        const int seedNamed = s;
        double w = -1.0, wRatio = -1.0;
        EXPECT_EQ(MultiplierProposal(0.5, 1e7, 0.1, 1.0, &s, &w, &wRatio), 1) << "seed " << seedNamed;
        EXPECT_EQ(w, -1.0) << "seed " << seedNamed;
        EXPECT_EQ(wRatio, -1.0) << "seed " << seedNamed;
    }
}

// ---------------------------------------------------------------------------
// A five-taxon chain in process
// ---------------------------------------------------------------------------
constexpr int kTaxa = 5;

// Chain 0's two state copies of one unrooted tree, the branch-length and
// topology parameters of division 0, and the accept/reject step of the loop.
class MoveBench {
public:
    MoveBench(int brlensSubtype, double lower, double upper, double rate)
    {
        savedTrees = mcmcTree;
        savedNumTrees = numTrees;
        savedNumLocalTaxa = numLocalTaxa;
        savedCurState = curState[0];
        savedModel = modelParams[0];
        numLocalTaxa = kTaxa;
        for (int s = 0; s < 2; s++) {
            alloc[s] = AllocateTree(kTaxa, 0);
            trees[s] = *alloc[s];
        }
        mcmcTree = trees;
        numTrees = 1;
        curState[0] = 0;
        modelParams[0].brlensUniform[0] = lower;
        modelParams[0].brlensUniform[1] = upper;
        modelParams[0].brlensExponential = rate;

        brlens.index = 0;
        brlens.paramSubtype = brlensSubtype;
        brlens.relParts = relParts;
        brlens.nRelParts = 1;
        brlens.treeIndex = 0;
        sub[0] = &brlens;
        topology.index = 1;
        topology.paramSubtype = TOPOLOGY_NCL_UNIFORM_HOMO;
        topology.relParts = relParts;
        topology.nRelParts = 1;
        topology.subParams = sub;
        topology.nSubParams = 1;
        topology.treeIndex = 0;
        BuildStartTree(0.1);
    }
    ~MoveBench()
    {
        for (int s = 0; s < 2; s++) {
            alloc[s]->nodes = trees[s].nodes;
            alloc[s]->allDownPass = trees[s].allDownPass;
            FreeTree(alloc[s]);
        }
        mcmcTree = savedTrees;
        numTrees = savedNumTrees;
        numLocalTaxa = savedNumLocalTaxa;
        curState[0] = savedCurState;
        modelParams[0] = savedModel;
    }

    Tree *Current() { return &trees[curState[0]]; }
    Tree *Other() { return &trees[1 - curState[0]]; }
    // Copies the current state into the other copy and flips, as the loop
    // does before a proposal.
    void CopyAndFlip()
    {
        CopyTreeToTree(Other(), Current());
        curState[0] = 1 - curState[0];
    }

    // ((0,1),(2,3)) hung from tip 4, every branch of the given length.
    void BuildStartTree(double length)
    {
        Tree *t = &trees[0];
        TreeNode *n = t->nodes;
        for (int i = 0; i < 2 * kTaxa - 2; i++) {
            n[i].left = n[i].right = n[i].anc = nullptr;
            n[i].index = i;
            n[i].length = length;
            n[i].isLocked = 0;
            n[i].lockID = -1;
        }
        auto join = [](TreeNode *p, TreeNode *l, TreeNode *r) {
            p->left = l;
            p->right = r;
            l->anc = p;
            r->anc = p;
        };
        join(&n[5], &n[0], &n[1]);
        join(&n[6], &n[2], &n[3]);
        join(&n[7], &n[5], &n[6]);
        n[4].left = &n[7];
        n[7].anc = &n[4];
        n[4].length = 0.0;
        t->root = &n[4];
        FillTreeDownPass(t);
        CopyTreeToTree(&trees[1], t);
        curState[0] = 0;
    }

    // One generation of the loop under the prior: copy, flip, propose,
    // accept by the prior and proposal ratios or flip back. Returns 1 when
    // the move was accepted.
    int Step(ProposalFn move, double lambda, int *seed)
    {
        CopyTreeToTree(&trees[1 - curState[0]], &trees[curState[0]]);
        curState[0] = 1 - curState[0];
        double lnPrior = 0.0, lnProposal = 0.0;
        double mvp[2] = {lambda, 0.0};
        abortMove = 0;
        Param *p = onTopology ? &topology : &brlens;
        EXPECT_EQ(move(p, 0, seed, &lnPrior, &lnProposal, mvp), 0);
        int accepted = 0;
        if (abortMove == 0) {
            double lnR = lnPrior + lnProposal;
            double r = lnR < -100.0 ? 0.0 : (lnR > 0.0 ? 1.0 : std::exp(lnR));
            accepted = RandomNumber(seed) < r ? 1 : 0;
        }
        if (accepted == 0)
            curState[0] = 1 - curState[0];
        return accepted;
    }

    Param brlens{};
    Param topology{};
    bool onTopology = false;      // the move changes the topology parameter (LOCAL)

private:
    Tree trees[2];
    Tree *alloc[2];
    int relParts[1] = {0};
    Param *sub[1];
    Tree *savedTrees;
    int savedNumTrees, savedNumLocalTaxa, savedCurState;
    ModelParams savedModel;
};

unsigned CladeOf(const TreeNode *p)
{
    if (p->left == nullptr && p->right == nullptr)
        return 1u << p->index;
    unsigned m = 0;
    if (p->left != nullptr)
        m |= CladeOf(p->left);
    if (p->right != nullptr)
        m |= CladeOf(p->right);
    return m;
}

int TopologyOf(const Tree *t)
{
    std::vector<unsigned> splits;
    const unsigned full = (1u << kTaxa) - 1;
    for (int i = 0; i < t->nIntNodes; i++) {
        unsigned c = CladeOf(t->intDownPass[i]);
        unsigned s = (c & 1u) ? (full & ~c) : c;
        int size = __builtin_popcount(s);
        if (size >= 2 && size <= kTaxa - 2)
            splits.push_back(s);
    }
    std::sort(splits.begin(), splits.end());
    splits.erase(std::unique(splits.begin(), splits.end()), splits.end());
    return FiveTaxonTopology(splits);
}

double TreeLength(const Tree *t)
{
    double sum = 0.0;
    for (int i = 0; i < t->nNodes; i++)
        if (t->allDownPass[i]->anc != nullptr)
            sum += t->allDownPass[i]->length;
    return sum;
}

// What a prior-sampling run records after its burn-in, every thinning
// generations.
struct Trace {
    std::vector<double> treeLength;
    std::vector<double> branch;         // the branch below tip 0
    std::vector<double> interior;       // the mean of the two interior branches
    std::vector<double> maxBranch;
    std::vector<int> topology;
    double acceptance = 0.0;
};

Trace Sample(MoveBench &bench, ProposalFn move, double lambda, int seed, int generations, int thinning)
{
    Trace tr;
    long accepted = 0;
    const int burnin = generations / 10;
    for (int g = 1; g <= generations; g++) {
        accepted += bench.Step(move, lambda, &seed);
        if (g <= burnin || g % thinning != 0)
            continue;
        const Tree *t = bench.Current();
        tr.treeLength.push_back(TreeLength(t));
        tr.branch.push_back(t->nodes[0].length);
        double inner = 0.0, mx = 0.0;
        for (int i = 0; i < t->nNodes; i++) {
            const TreeNode *p = t->allDownPass[i];
            if (p->anc == nullptr)
                continue;
            mx = std::max(mx, p->length);
            if (p->left != nullptr && p->anc->anc != nullptr)
                inner += p->length;
        }
        tr.interior.push_back(inner / 2.0);
        tr.maxBranch.push_back(mx);
        tr.topology.push_back(TopologyOf(t));
    }
    tr.acceptance = (double)accepted / generations;
    return tr;
}

// The checks of a sampled series against its analytic mean: within 5
// batch-means standard errors, and an effective sample size of at least 200,
// so that a stuck chain cannot pass on wide error bars.
::testing::AssertionResult MeanMatches(const std::vector<double> &x, double expected, const char *what)
{
    BatchStats b = BatchMeans(x, 20);
    if (b.ess < 200.0)
        return ::testing::AssertionFailure() << what << ": ESS " << b.ess << " below 200";
    if (std::fabs(b.mean - expected) > 5.0 * b.se)
        return ::testing::AssertionFailure() << what << ": mean " << b.mean << " expected " << expected << " (SE "
                                             << b.se << ")";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TopologiesUniform(const std::vector<int> &topology)
{
    for (int v : topology)
        if (v < 0)
            return ::testing::AssertionFailure() << "not a five-taxon binary tree";
    auto c = CorrectedChiSquare(topology, std::vector<double>(15, 1.0 / 15.0), 20);
    if (c.corrected > 45.0)
        return ::testing::AssertionFailure() << "X2 " << c.x2 << " / tau " << c.tau << " = " << c.corrected;
    return ::testing::AssertionSuccess();
}

const int kSeeds[] = {1, 4242, 987654321};

// ---- The same moves with their Hastings ratio dropped: the samplers must
// ---- see the difference.
int BrLenWithoutHastings(Param *p, int c, int *s, double *pr, double *q, double *mvp)
{
    int r = Move_BrLen(p, c, s, pr, q, mvp);
    *q = 0.0;
    return r;
}
int NodeSliderWithoutHastings(Param *p, int c, int *s, double *pr, double *q, double *mvp)
{
    int r = Move_NodeSlider(p, c, s, pr, q, mvp);
    *q = 0.0;
    return r;
}
int LocalWithoutJacobian(Param *p, int c, int *s, double *pr, double *q, double *mvp)
{
    int r = Move_Local(p, c, s, pr, q, mvp);
    *q = 0.0;
    return r;
}

// ---------------------------------------------------------------------------
// Prior sampling, each move alone
// ---------------------------------------------------------------------------
// LOCAL under Exp(10): every topology 1/15, every branch Exp(10) (mean 0.1),
// the tree length Gamma(7, 10): mean 0.7, variance 0.07. LOCAL moves the
// tree length slowly, hence 10^6 generations.
TEST(LocalPriorSampling, ExponentialPriorGivesUniformTopologiesAndGammaTreeLength)
{
    for (int seed : kSeeds) {
        SCOPED_TRACE(seed);
        MoveBench bench(BRLENS_EXP, 0.0, 10.0, 10.0);
        bench.onTopology = true;
        Trace tr = Sample(bench, Move_Local, 2.0 * std::log(1.1), seed, 1000000, 50);
        EXPECT_TRUE(TopologiesUniform(tr.topology));
        EXPECT_TRUE(MeanMatches(tr.treeLength, 0.7, "TL"));
        EXPECT_TRUE(MeanMatches(tr.interior, 0.1, "interior branches"));
        std::vector<double> sq;
        for (double v : tr.treeLength)
            sq.push_back((v - 0.7) * (v - 0.7));
        EXPECT_TRUE(MeanMatches(sq, 0.07, "TL variance"));
    }
}

TEST(LocalPriorSampling, WithoutItsJacobianTheTreeLengthIsWrong)
{
    MoveBench bench(BRLENS_EXP, 0.0, 10.0, 10.0);
    bench.onTopology = true;
    Trace tr = Sample(bench, LocalWithoutJacobian, 2.0 * std::log(1.1), kSeeds[0], 1000000, 50);
    EXPECT_FALSE(MeanMatches(tr.treeLength, 0.7, "TL"));
}

// The multiplier and the node slider under U(0, 0.3): the topology never
// changes, every branch U(0, 0.3) (mean 0.15, E[x^2] = 0.03), none above 0.3.
struct UniformCase {
    const char *label;
    ProposalFn move;
    double lambda;
    int generations;      // the node slider keeps the sum of two branches and moves TL slowly
};
// The listing shows a case by its label.
std::ostream &operator<<(std::ostream &os, const UniformCase &c) { return os << c.label; }

class UniformPriorSampling : public ::testing::TestWithParam<UniformCase> {};

TEST_P(UniformPriorSampling, EveryBranchUniformTopologyFixed)
{
    for (int seed : kSeeds) {
        SCOPED_TRACE(seed);
        MoveBench bench(BRLENS_UNI, 0.0, 0.3, 10.0);
        Trace tr = Sample(bench, GetParam().move, GetParam().lambda, seed, GetParam().generations, 10);
        const int start = TopologyOf(bench.Current());
        for (int v : tr.topology)
            ASSERT_EQ(v, start);
        for (double m : tr.maxBranch)
            ASSERT_LE(m, 0.3);
        EXPECT_TRUE(MeanMatches(tr.branch, 0.15, "branch"));
        std::vector<double> sq;
        for (double v : tr.branch)
            sq.push_back(v * v);
        EXPECT_TRUE(MeanMatches(sq, 0.03, "branch squared"));
        EXPECT_TRUE(MeanMatches(tr.treeLength, 7 * 0.15, "TL"));
    }
}

INSTANTIATE_TEST_SUITE_P(Moves, UniformPriorSampling,
                         ::testing::Values(UniformCase{"multiplier", Move_BrLen, 2.0 * std::log(2.0), 200000},
                                           UniformCase{"nodeslider", Move_NodeSlider, 2.0 * std::log(1.1), 600000}),
                         [](const ::testing::TestParamInfo<UniformCase> &i) { return std::string(i.param.label); });

TEST(BrLenPriorSampling, WithoutItsHastingsRatioTheBranchesAreWrong)
{
    MoveBench bench(BRLENS_UNI, 0.0, 0.3, 10.0);
    Trace tr = Sample(bench, BrLenWithoutHastings, 2.0 * std::log(2.0), kSeeds[0], 200000, 10);
    EXPECT_FALSE(MeanMatches(tr.branch, 0.15, "branch"));
}

// Under Exp(10) the multiplier is accepted with probability
// E[min(1, m e^(-y (m - 1)))], y ~ Exp(1), m = e^(lambda (u - 1/2)),
// lambda = 2 ln 2: 0.874 (numerical integration).
TEST(BrLenPriorSampling, ExponentialPriorBranchesAndAcceptanceRate)
{
    for (int seed : kSeeds) {
        SCOPED_TRACE(seed);
        MoveBench bench(BRLENS_EXP, 0.0, 10.0, 10.0);
        Trace tr = Sample(bench, Move_BrLen, 2.0 * std::log(2.0), seed, 200000, 10);
        EXPECT_TRUE(MeanMatches(tr.branch, 0.1, "branch"));
        EXPECT_TRUE(MeanMatches(tr.treeLength, 0.7, "TL"));
        EXPECT_NEAR(tr.acceptance, 0.874, 0.005);
    }
}

TEST(NodeSliderPriorSampling, WithoutItsHastingsRatioTheBranchesAreWrong)
{
    MoveBench bench(BRLENS_EXP, 0.0, 10.0, 10.0);
    Trace tr = Sample(bench, NodeSliderWithoutHastings, 2.0 * std::log(1.1), kSeeds[0], 400000, 20);
    EXPECT_FALSE(MeanMatches(tr.branch, 0.1, "branch") && MeanMatches(tr.treeLength, 0.7, "TL"));
}

TEST(NodeSliderPriorSampling, ExponentialPriorBranches)
{
    for (int seed : kSeeds) {
        SCOPED_TRACE(seed);
        MoveBench bench(BRLENS_EXP, 0.0, 10.0, 10.0);
        Trace tr = Sample(bench, Move_NodeSlider, 2.0 * std::log(1.1), seed, 400000, 20);
        EXPECT_TRUE(MeanMatches(tr.branch, 0.1, "branch"));
        EXPECT_TRUE(MeanMatches(tr.interior, 0.1, "interior branches"));
    }
}

// ---------------------------------------------------------------------------
// Marks and locks
// ---------------------------------------------------------------------------
// After a proposal, a node whose branch changed length or now ends at another
// node must have upDateTi; an interior node whose clade changed, or below
// which some branch changed, must have upDateCl.
void CheckMarks(const Tree *before, const Tree *after)
{
    std::vector<int> changed((size_t)after->nNodes, 0);
    for (int i = 0; i < after->nNodes; i++) {
        const TreeNode *p = &after->nodes[i];
        const TreeNode *q = &before->nodes[i];
        int ancBefore = q->anc ? q->anc->memoryIndex : -1;
        int ancAfter = p->anc ? p->anc->memoryIndex : -1;
        if (p->anc != nullptr && (p->length != q->length || ancBefore != ancAfter)) {
            EXPECT_EQ(p->upDateTi, 1) << "node " << i;
            changed[(size_t)i] = 1;
        }
    }
    for (int i = 0; i < after->nNodes; i++) {
        const TreeNode *p = after->allDownPass[i];
        if (p->left == nullptr || p->anc == nullptr)
            continue;
        bool stale = CladeOf(p) != CladeOf(&before->nodes[p->memoryIndex]);
        std::function<void(const TreeNode *)> below = [&](const TreeNode *d) {
            if (d == nullptr)
                return;
            if (changed[(size_t)d->memoryIndex])
                stale = true;
            below(d->left);
            below(d->right);
        };
        below(p->left);
        below(p->right);
        if (stale) {
            EXPECT_EQ(p->upDateCl, 1) << "node " << p->memoryIndex;
        }
    }
}

struct MarkCase {
    const char *label;
    ProposalFn move;
    bool onTopology;
};
// The listing shows a case by its label.
std::ostream &operator<<(std::ostream &os, const MarkCase &c) { return os << c.label; }

class MoveMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(MoveMarks, EveryStaleBranchAndNodeIsMarked)
{
    MoveBench bench(BRLENS_EXP, 0.0, 10.0, 10.0);
    bench.onTopology = GetParam().onTopology;
    int seed = 99;
    double mvp[2] = {2.0 * std::log(2.0), 0.0};
    Param *param = GetParam().onTopology ? &bench.topology : &bench.brlens;
    int abandoned = 0;
    for (int i = 0; i < 3000; i++) {
        bench.CopyAndFlip();
        double pr = 0.0, q = 0.0;
        abortMove = 0;
        ASSERT_EQ(GetParam().move(param, 0, &seed, &pr, &q, mvp), 0);
        if (abortMove == 1) {
            abandoned++;
            // Abandoned before any change: the copy is still the old state.
            for (int k = 0; k < bench.Current()->nNodes; k++)
                ASSERT_EQ(bench.Current()->nodes[k].length, bench.Other()->nodes[k].length);
        } else {
            CheckMarks(bench.Other(), bench.Current());
            // The root tip's only child is never drawn by the multiplier
            // as the root, and the down passes hold every node once.
            ASSERT_EQ(bench.Current()->allDownPass[bench.Current()->nNodes - 1], bench.Current()->root);
        }
        for (int k = 0; k < bench.Current()->nNodes; k++)
            bench.Current()->nodes[k].upDateCl = bench.Current()->nodes[k].upDateTi = 0;
    }
    EXPECT_LT(abandoned, 3000);
}

INSTANTIATE_TEST_SUITE_P(Moves, MoveMarks,
                         ::testing::Values(MarkCase{"multiplier", Move_BrLen, false},
                                           MarkCase{"nodeslider", Move_NodeSlider, false},
                                           MarkCase{"local", Move_Local, true}),
                         [](const ::testing::TestParamInfo<MarkCase> &i) { return std::string(i.param.label); });

// A locked clade survives every LOCAL move: with the lock on p it never
// changes places; with the lock on q it passes to p when they do.
TEST(LocalLocks, ALockedCladeIsKeptAndItsLockFollowsIt)
{
    MoveBench bench(BRLENS_EXP, 0.0, 10.0, 10.0);
    bench.onTopology = true;
    // The clade {t0, t1} (node 5) is a constraint.
    bench.Current()->nodes[5].isLocked = 1;
    bench.Current()->nodes[5].lockID = 3;
    int seed = 5;
    double mvp[2] = {2.0 * std::log(1.1), 0.0};
    int changes = 0;
    int previous = TopologyOf(bench.Current());
    for (int i = 0; i < 20000; i++) {
        bench.CopyAndFlip();
        double pr = 0.0, q = 0.0;
        abortMove = 0;
        ASSERT_EQ(Move_Local(&bench.topology, 0, &seed, &pr, &q, mvp), 0);
        if (abortMove == 1) {
            bench.CopyAndFlip();     // back to the accepted copy, as a rejection does
            continue;
        }
        const Tree *t = bench.Current();
        int locked = 0;
        for (int k = 0; k < t->nNodes; k++) {
            const TreeNode *p = &t->nodes[k];
            if (p->isLocked == 1) {
                locked++;
                EXPECT_EQ(CladeOf(p), 0x3u) << "generation " << i;
                EXPECT_EQ(p->lockID, 3);
            }
        }
        ASSERT_EQ(locked, 1);
        int now = TopologyOf(t);
        if (now != previous)
            changes++;
        previous = now;
    }
    // Trees that keep {t0, t1}: three of the fifteen, and LOCAL visits them.
    EXPECT_GT(changes, 100);
}

// The node slider with both branches at the upper bound: the reverse window
// [x - max, max] is empty, and the move is abandoned rather than accepted on
// an infinite log ratio. Just below the bound the sum reflects at 2 max and
// the new split lies in [y - max, max].
TEST(NodeSlider, BothBranchesAtTheUpperBound)
{
    MoveBench bench(BRLENS_UNI, 0.0, 0.3, 10.0);
    int seed = 17;
    double mvp[2] = {2.0 * std::log(1.1), 0.0};
    bench.BuildStartTree(0.3);
    bench.CopyAndFlip();
    double pr = 0.0, q = 0.0;
    abortMove = 0;
    ASSERT_EQ(Move_NodeSlider(&bench.brlens, 0, &seed, &pr, &q, mvp), 0);
    EXPECT_EQ(abortMove, 1);
    for (int i = 0; i < 200; i++) {
        bench.BuildStartTree(0.3 - 1e-7);
        bench.CopyAndFlip();
        pr = q = 0.0;
        abortMove = 0;
        ASSERT_EQ(Move_NodeSlider(&bench.brlens, 0, &seed, &pr, &q, mvp), 0);
        ASSERT_EQ(abortMove, 0);
        EXPECT_EQ(pr, 0.0);
        EXPECT_TRUE(std::isfinite(q));
        for (int k = 0; k < bench.Current()->nNodes; k++) {
            ASSERT_LE(bench.Current()->nodes[k].length, 0.3);
            ASSERT_GE(bench.Current()->nodes[k].length, 0.0);
        }
    }
}

// A branch of length 0 under U(0, 0.3) (reachable: the multiplier keeps the
// prior's lower bound 0) abandons the move instead of reflecting for ever.
TEST(BrLen, ALengthOfZeroAbandonsTheMove)
{
    MoveBench bench(BRLENS_UNI, 0.0, 0.3, 10.0);
    bench.BuildStartTree(0.0);
    int seed = 3;
    double mvp[2] = {2.0 * std::log(2.0), 0.0};
    bench.CopyAndFlip();
    double pr = 0.0, q = 0.0;
    abortMove = 0;
    ASSERT_EQ(Move_BrLen(&bench.brlens, 0, &seed, &pr, &q, mvp), 0);
    EXPECT_EQ(abortMove, 1);
    abortMove = 0;
    ASSERT_EQ(Move_NodeSlider(&bench.brlens, 0, &seed, &pr, &q, mvp), 0);
    EXPECT_EQ(abortMove, 1);
}

TEST(MoveTypeRows, TheBranchMovesHangInTheirRows)
{
    SetUpMoveTypes();
    EXPECT_EQ(moveTypes[4].proposalFn, Move_BrLen);
    EXPECT_EQ(moveTypes[18].proposalFn, Move_Local);
    EXPECT_EQ(moveTypes[22].proposalFn, Move_NodeSlider);
}

}  // namespace
