// The topology moves of trees without a clock: the extending TBR, the
// parsimony NNI and the NNI on a topology shared by several branch-length
// parameters, each sampling its prior alone in process on the trees of a real
// set-up without data, with and without constraints; the kernel of the
// heterogeneous NNI; and the ratios and links of walks that do not move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "proposals/movechain.h"
#include "proposals/unrootedsplits.h"

namespace {

using priorsampling::CorrectedChiSquare;

double TreeLength(const Tree *t)
{
    double sum = 0.0;
    for (int i = 0; i < t->nNodes; i++)
        if (t->allDownPass[i]->anc != nullptr)
            sum += t->allDownPass[i]->length;
    return sum;
}

// The topology of a sample as a number given in order of first sight.
struct TopologyCounter {
    std::map<std::vector<unsigned>, int> ids;
    std::vector<int> series;
    void Add(const Tree *t)
    {
        auto s = SplitsOf(t);
        auto it = ids.find(s);
        if (it == ids.end())
            it = ids.emplace(s, (int)ids.size()).first;
        series.push_back(it->second);
    }
};

struct Trace {
    TopologyCounter topologies;
    std::vector<std::vector<double>> treeLength;     // per tree
    int badTrees = 0;             // samples whose tree is not a whole binary tree
    int brokenLocks = 0;          // samples whose constrained clade is not rooted at one locked node
    double acceptance = 0.0;
};

// Checks that every tree holds all taxa in a valid binary tree, and that a
// constraint clade (when given) is a clade rooted at exactly one locked node.
bool TreeIsWhole(const Tree *t)
{
    if (SplitsOf(t).size() != (size_t)(numLocalTaxa - 3))
        return false;
    int tips = 0;
    for (int i = 0; i < t->nNodes; i++) {
        const TreeNode *p = t->allDownPass[i];
        if (p->anc != nullptr && p->anc->left != p && p->anc->right != p)
            return false;
        if (p->left == nullptr)
            tips++;
    }
    return tips == numLocalTaxa - 1 && t->nIntNodes == numLocalTaxa - 2;
}

// A clade holding the calculation root (taxon 0) is rooted, in the tree as
// stored, at the node of its complement.
int LocksRootTheClade(const Tree *t, unsigned clade)
{
    const unsigned full = (1u << numLocalTaxa) - 1;
    int locked = 0, rooted = 0;
    for (int i = 0; i < t->nNodes; i++) {
        const TreeNode *p = t->allDownPass[i];
        if (p->isLocked == 1) {
            locked++;
            if (CladeOf(p) == clade || CladeOf(p) == (full & ~clade))
                rooted++;
        }
    }
    return locked == 1 && rooted == 1;
}

// A split and a clade that can be in one tree.
bool Compatible(unsigned split, unsigned clade)
{
    const unsigned full = (1u << numLocalTaxa) - 1;
    return (split & clade) == 0 || (split & clade) == split || (split & clade) == clade ||
           (split | clade) == full;
}

Trace Sample(Param *topology, ProposalFn move, const std::vector<double> &tuning, int generations, int seed,
             unsigned lockedClade = 0)
{
    Trace tr;
    tr.treeLength.resize((size_t)numTrees);
    const int burnin = generations / 10, thinning = 10;
    long accepted = 0;
    for (int g = 1; g <= generations; g++) {
        accepted += MoveChain::Step(topology, move, tuning.data(), &seed);
        if (g <= burnin || g % thinning != 0)
            continue;
        const Tree *t = MoveChain::CurrentTree(topology->treeIndex);
        if (!TreeIsWhole(t))
            tr.badTrees++;
        if (lockedClade != 0 && !LocksRootTheClade(t, lockedClade))
            tr.brokenLocks++;
        tr.topologies.Add(t);
        for (int k = 0; k < numTrees; k++)
            tr.treeLength[(size_t)k].push_back(TreeLength(MoveChain::CurrentTree(k)));
    }
    tr.acceptance = (double)accepted / generations;
    return tr;
}

// Every one of the expected number of topologies, equally often: Pearson's
// X^2 corrected for autocorrelation below the 0.1% critical value.
::testing::AssertionResult TopologiesUniform(const TopologyCounter &c, int expected, double critical)
{
    if ((int)c.ids.size() != expected)
        return ::testing::AssertionFailure() << c.ids.size() << " topologies seen, " << expected << " expected";
    auto x2 = CorrectedChiSquare(c.series, std::vector<double>((size_t)expected, 1.0 / expected), 20);
    if (x2.corrected > critical)
        return ::testing::AssertionFailure() << "X2 " << x2.x2 << " / tau " << x2.tau << " = " << x2.corrected;
    return ::testing::AssertionSuccess();
}

template <ProposalFn Move>
int WithoutHastings(Param *p, int c, int *s, double *pr, double *q, double *mvp)
{
    int r = Move(p, c, s, pr, q, mvp);
    *q = 0.0;
    return r;
}

// Tree length of n taxa under Exp(10) branches: Gamma(2n - 3, 10).
struct TreeLengthLaw {
    double mean, variance;
};
TreeLengthLaw GammaTreeLength(int ntax)
{
    return {(2 * ntax - 3) / 10.0, (2 * ntax - 3) / 100.0};
}

std::vector<double> Squares(const std::vector<double> &x, double centre)
{
    std::vector<double> out;
    for (double v : x)
        out.push_back((v - centre) * (v - centre));
    return out;
}

// 0.1% critical values of chi-square: 14, 104 degrees of freedom.
constexpr double kCritical14 = 36.1;
constexpr double kCritical104 = 153.0;

struct TopologyCase {
    const char *label;
    int ntax;
    std::string commands;
    ProposalFn move;
    int topologies;                // the number of trees the prior allows, each equally likely
    double critical;
    unsigned lockedClade;          // the constrained clade, as taxon bits; 0 for none
    bool branchLengths;            // the trees have branch lengths under Exp(10)
    int generations;
};
// The listing shows a case by its label.
std::ostream &operator<<(std::ostream &os, const TopologyCase &c) { return os << c.label; }

class TopologyPrior : public ::testing::TestWithParam<TopologyCase> {};

TEST_P(TopologyPrior, MoveAloneGivesUniformTopologiesAndGammaTreeLengths)
{
    const TopologyCase &c = GetParam();
    for (int seed : {3, 31337}) {
        SCOPED_TRACE(seed);
        MoveChain chain(Dna(c.ntax), c.commands);
        ASSERT_TRUE(chain.ok) << chain.out;
        Param *topology = MoveChain::OfKind(P_TOPOLOGY);
        ASSERT_NE(topology, nullptr);
        Trace tr = Sample(topology, c.move, MoveChain::Tuning(c.move, topology), c.generations, seed,
                          c.lockedClade);
        EXPECT_EQ(tr.badTrees, 0);
        EXPECT_EQ(tr.brokenLocks, 0);
        EXPECT_GT(tr.acceptance, 0.05);
        EXPECT_TRUE(TopologiesUniform(tr.topologies, c.topologies, c.critical));
        if (c.lockedClade != 0) {
            for (const auto &entry : tr.topologies.ids)
                for (unsigned s : entry.first)
                    EXPECT_TRUE(Compatible(s, c.lockedClade)) << "a split through the constrained clade";
        }
        if (!c.branchLengths)
            continue;
        TreeLengthLaw law = GammaTreeLength(c.ntax);
        for (int k = 0; k < numTrees; k++) {
            SCOPED_TRACE(k);
            EXPECT_TRUE(MeanMatches(tr.treeLength[(size_t)k], law.mean, "TL"));
            EXPECT_TRUE(MeanMatches(Squares(tr.treeLength[(size_t)k], law.mean), law.variance, "TL variance"));
        }
    }
}

const std::string kConstrainAB = "constraint ab 100 = A B;\nprset topologypr=constraints(ab);";
const std::string kTwoPartitions = "charset first = 1-6;\ncharset second = 7-12;\n"
                                   "partition halves = 2: first, second;\nset partition = halves;\n"
                                   "unlink brlens=(all);";

INSTANTIATE_TEST_SUITE_P(
    Moves, TopologyPrior,
    ::testing::Values(
        TopologyCase{"eTBR_5_taxa", 5, "", Move_ExtTBR, 15, kCritical14, 0, true, 400000},
        TopologyCase{"eTBR_6_taxa", 6, "", Move_ExtTBR, 105, kCritical104, 0, true, 400000},
        // The 15 trees in which A and B form a clade.
        TopologyCase{"eTBR_6_taxa_constrained", 6, kConstrainAB, Move_ExtTBR, 15, kCritical14, 0x3, true, 400000},
        TopologyCase{"pNNI_5_taxa", 5, "lset parsmodel=yes;", Move_NNI, 15, kCritical14, 0, false, 200000},
        TopologyCase{"pNNI_6_taxa_constrained", 6, "lset parsmodel=yes;\n" + kConstrainAB, Move_NNI, 15,
                     kCritical14, 0x3, false, 200000},
        // Two trees of one topology, each with its own Exp(10) branches.
        TopologyCase{"hNNI_5_taxa_two_trees", 5, kTwoPartitions, Move_NNI_Hetero, 15, kCritical14, 0, true,
                     400000}),
    [](const ::testing::TestParamInfo<TopologyCase> &i) { return std::string(i.param.label); });

// Dropping the Hastings ratio of the branch multipliers loses the tree
// length.
TEST(TopologyPrior, WithoutTheirHastingsRatiosTheTreeLengthIsWrong)
{
    for (ProposalFn move : {WithoutHastings<Move_ExtTBR>, WithoutHastings<Move_NNI_Hetero>}) {
        MoveChain chain(Dna(5), move == WithoutHastings<Move_ExtTBR> ? "" : kTwoPartitions);
        ASSERT_TRUE(chain.ok) << chain.out;
        Param *topology = MoveChain::OfKind(P_TOPOLOGY);
        std::vector<double> tuning = move == WithoutHastings<Move_ExtTBR>
                                         ? MoveChain::Tuning(Move_ExtTBR, topology)
                                         : MoveChain::Tuning(Move_NNI_Hetero, topology);
        Trace tr = Sample(topology, move, tuning, 200000, 3);
        priorsampling::BatchStats b = priorsampling::BatchMeans(tr.treeLength[0], 20);
        EXPECT_GT(std::fabs(b.mean - 0.7), 0.2 * 0.7) << b.mean;
    }
}

// The heterogeneous NNI from one fixed four-taxon tree: each of the three
// topologies is proposed with 1/3, so that the way from T to T' is as likely
// as the way back (the first draw against 1/3, the second against 1/2).
TEST(NNIHetero, KernelIsSymmetric)
{
    MoveChain chain(Dna(4), kTwoPartitions);
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *topology = MoveChain::OfKind(P_TOPOLOGY);
    ASSERT_EQ(topology->paramSubtype, TOPOLOGY_NCL_UNIFORM_HETERO);
    std::vector<double> tuning = MoveChain::Tuning(Move_NNI_Hetero, topology);
    const auto start = SplitsOf(MoveChain::CurrentTree(0));
    const int startState = curState[0];
    std::map<std::vector<unsigned>, int> counts;
    int seed = 4711;
    const int n = 30000;
    for (int i = 0; i < n; i++) {
        MoveChain::CopyAndFlip();
        double lnPrior = 0.0, lnProposal = 0.0, mvp[2] = {tuning[0], tuning[1]};
        abortMove = 0;
        ASSERT_EQ(Move_NNI_Hetero(topology, 0, &seed, &lnPrior, &lnProposal, mvp), 0);
        ASSERT_EQ(abortMove, 0);
        const auto s0 = SplitsOf(MoveChain::CurrentTree(0));
        ASSERT_EQ(s0, SplitsOf(MoveChain::CurrentTree(1))) << "the two trees differ";
        counts[s0]++;
        curState[0] = startState;        // every proposal from the same tree
    }
    ASSERT_EQ(counts.size(), 3u);
    const double sd = std::sqrt(1.0 / 3.0 * 2.0 / 3.0 / n);
    for (const auto &entry : counts)
        EXPECT_NEAR(entry.second / (double)n, 1.0 / 3.0, 4.0 * sd) << (entry.first == start ? "unchanged" : "swap");
}

// The parsimony NNI never splits a constrained clade: the interchange on the
// branch of the locked node is refused.
TEST(NNI, RefusesTheInterchangeOnALockedClade)
{
    MoveChain chain(Dna(5), "lset parsmodel=yes;\nconstraint abc 100 = A B C;\nprset topologypr=constraints(abc);");
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *topology = MoveChain::OfKind(P_TOPOLOGY);
    int seed = 99, refused = 0;
    for (int i = 0; i < 2000; i++) {
        MoveChain::CopyAndFlip();
        double lnPrior = 1.0, lnProposal = 1.0, mvp[2] = {0.0, 0.0};
        abortMove = 0;
        ASSERT_EQ(Move_NNI(topology, 0, &seed, &lnPrior, &lnProposal, mvp), 0);
        EXPECT_EQ(lnPrior, 0.0);
        EXPECT_EQ(lnProposal, 0.0);
        if (abortMove == 1) {
            refused++;
            curState[0] = 1 - curState[0];
            continue;
        }
        const Tree *t = MoveChain::CurrentTree(topology->treeIndex);
        ASSERT_TRUE(TreeIsWhole(t));
        ASSERT_TRUE(LocksRootTheClade(t, 0x7));
    }
    EXPECT_GT(refused, 0);
}

// With a tiny extension probability neither walk moves: the topology stays,
// only the three multiplied branches change, and the proposal ratio is the
// sum of their log ratios.
TEST(ExtTBR, WalksThatDoNotMoveKeepTheTopology)
{
    MoveChain chain(Dna(6), "");
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *topology = MoveChain::OfKind(P_TOPOLOGY);
    int seed = 5;
    for (int i = 0; i < 300; i++) {
        const Tree *before = MoveChain::CurrentTree(0);
        const auto splits = SplitsOf(before);
        std::vector<double> lengths;
        for (int k = 0; k < before->nNodes; k++)
            lengths.push_back(before->nodes[k].length);
        MoveChain::CopyAndFlip();
        double lnPrior = 0.0, lnProposal = 0.0, mvp[2] = {0.00001, 2.0 * std::log(1.6)};
        abortMove = 0;
        ASSERT_EQ(Move_ExtTBR(topology, 0, &seed, &lnPrior, &lnProposal, mvp), 0);
        ASSERT_EQ(abortMove, 0);
        const Tree *t = MoveChain::CurrentTree(0);
        EXPECT_EQ(SplitsOf(t), splits);
        int changed = 0;
        double sumLn = 0.0, sumDiff = 0.0;
        for (int k = 0; k < t->nNodes; k++) {
            if (t->nodes[k].length != lengths[(size_t)k]) {
                changed++;
                sumLn += std::log(t->nodes[k].length / lengths[(size_t)k]);
                sumDiff += lengths[(size_t)k] - t->nodes[k].length;
            }
        }
        EXPECT_LE(changed, 3);
        EXPECT_NEAR(lnProposal, sumLn, 1e-12);
        EXPECT_NEAR(lnPrior, 10.0 * sumDiff, 1e-12);
    }
}

}  // namespace

namespace {

// The subtree below a node as text: the nodes by their places in the node
// array, with the lengths of every branch within it.
std::string SubtreeText(const TreeNode *p, const TreeNode *nodes)
{
    if (p->left == nullptr)
        return std::to_string(p - nodes);
    std::string s = "(" + SubtreeText(p->left, nodes) + ":" + std::to_string(p->left->length);
    if (p->right != nullptr)
        s += "," + SubtreeText(p->right, nodes) + ":" + std::to_string(p->right->length);
    return s + ")" + std::to_string(p - nodes);
}

struct MarkCase {
    const char *label;
    int ntax;
    std::string commands;
    ProposalFn move;
};

std::ostream &operator<<(std::ostream &os, const MarkCase &c) { return os << c.label; }

class TopologyMarks : public ::testing::TestWithParam<MarkCase> {};

// After every proposal each interior node whose subtree (links or lengths)
// changed is marked for new conditional likelihoods, and each node whose
// branch changed length for new transition probabilities, in every tree.
TEST_P(TopologyMarks, EveryChangedSubtreeAndBranchIsMarked)
{
    const MarkCase &c = GetParam();
    MoveChain chain(Dna(c.ntax), c.commands);
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *topology = MoveChain::OfKind(P_TOPOLOGY);
    std::vector<double> tuning = MoveChain::Tuning(c.move, topology);
    int seed = 2718, changed = 0;
    for (int i = 0; i < 500; i++) {
        std::vector<std::vector<std::string>> before((size_t)numTrees);
        std::vector<std::vector<double>> lengths((size_t)numTrees);
        for (int k = 0; k < numTrees; k++) {
            const Tree *t = MoveChain::CurrentTree(k);
            for (int n = 0; n < t->nNodes; n++) {
                before[(size_t)k].push_back(SubtreeText(&t->nodes[n], t->nodes));
                lengths[(size_t)k].push_back(t->nodes[n].length);
            }
        }
        MoveChain::CopyAndFlip();
        for (int k = 0; k < numTrees; k++) {
            Tree *t = MoveChain::CurrentTree(k);
            for (int n = 0; n < t->nNodes; n++)
                t->nodes[n].upDateCl = t->nodes[n].upDateTi = 0;
        }
        double lnPrior = 0.0, lnProposal = 0.0, mvp[2] = {tuning[0], tuning[1]};
        abortMove = 0;
        ASSERT_EQ(c.move(topology, 0, &seed, &lnPrior, &lnProposal, mvp), 0);
        if (abortMove == 1) {
            curState[0] = 1 - curState[0];
            continue;
        }
        for (int k = 0; k < numTrees; k++) {
            const Tree *t = MoveChain::CurrentTree(k);
            for (int n = 0; n < t->nNodes; n++) {
                const TreeNode *p = &t->nodes[n];
                if (p->left != nullptr && p->anc != nullptr &&
                    SubtreeText(p, t->nodes) != before[(size_t)k][(size_t)n]) {
                    changed++;
                    EXPECT_EQ(p->upDateCl, 1) << "node " << n << " of tree " << k << ", proposal " << i;
                }
                if (p->anc != nullptr && p->length != lengths[(size_t)k][(size_t)n]) {
                    EXPECT_EQ(p->upDateTi, 1) << "branch " << n << " of tree " << k << ", proposal " << i;
                }
            }
        }
    }
    EXPECT_GT(changed, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, TopologyMarks,
    ::testing::Values(MarkCase{"eTBR", 6, "", Move_ExtTBR},
                      MarkCase{"eTBR_constrained", 6, kConstrainAB, Move_ExtTBR},
                      MarkCase{"pNNI", 6, "lset parsmodel=yes;", Move_NNI},
                      MarkCase{"hNNI", 6, kTwoPartitions, Move_NNI_Hetero}),
    [](const ::testing::TestParamInfo<MarkCase> &i) { return std::string(i.param.label); });

}  // namespace
