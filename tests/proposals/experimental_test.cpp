// The experimental unrooted topology moves, each sampling its prior alone in
// process on the trees of a real set-up without data: uniform topologies,
// with and without a constraint, and the branch lengths of the exponential
// and the uniform prior; the marks of every proposal; and the edge cases of
// the skeleton they share with the extending TBR.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "proposals/movechain.h"
#include "proposals/unrootedsplits.h"
#include "proposals/rowrun.h"

namespace {

using priorsampling::CorrectedChiSquare;

// A whole binary tree over all taxa whose links agree both ways and whose
// lengths lie within [min, max].
bool TreeIsWhole(const Tree *t, double min, double max)
{
    if (SplitsOf(t).size() != (size_t)(numLocalTaxa - 3))
        return false;
    int tips = 0;
    for (int i = 0; i < t->nNodes; i++) {
        const TreeNode *p = t->allDownPass[i];
        if (p->anc != nullptr && p->anc->left != p && p->anc->right != p)
            return false;
        if (p->anc != nullptr && (p->length < min || p->length > max))
            return false;
        if (p->left == nullptr)
            tips++;
    }
    return tips == numLocalTaxa - 1 && t->nIntNodes == numLocalTaxa - 2;
}

// The constrained clade (or its complement, when it holds taxon 0) is rooted
// at exactly one locked node.
bool LocksRootTheClade(const Tree *t, unsigned clade)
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

bool HasSplit(const std::vector<unsigned> &splits, unsigned clade)
{
    return std::find(splits.begin(), splits.end(), clade) != splits.end();
}

struct Trace {
    std::map<std::vector<unsigned>, int> ids;
    std::vector<int> topology;
    std::vector<double> treeLength, interior;    // interior: the mean interior branch of a sample
    int badTrees = 0;
    int brokenLocks = 0;
    int missingClade = 0;
    double acceptance = 0.0;
};

Trace Sample(Param *topology, ProposalFn move, const std::vector<double> &tuning, int generations, int seed,
             double min, double max, unsigned lockedClade)
{
    Trace tr;
    const int burnin = generations / 10, thinning = 10;
    long accepted = 0;
    for (int g = 1; g <= generations; g++) {
        accepted += MoveChain::Step(topology, move, tuning.data(), &seed);
        if (g <= burnin || g % thinning != 0)
            continue;
        const Tree *t = MoveChain::CurrentTree(topology->treeIndex);
        if (!TreeIsWhole(t, min, max))
            tr.badTrees++;
        auto splits = SplitsOf(t);
        if (lockedClade != 0) {
            if (!LocksRootTheClade(t, lockedClade))
                tr.brokenLocks++;
            const unsigned full = (1u << numLocalTaxa) - 1;
            if (!HasSplit(splits, (lockedClade & 1u) ? (full & ~lockedClade) : lockedClade))
                tr.missingClade++;
        }
        auto it = tr.ids.emplace(splits, (int)tr.ids.size()).first;
        tr.topology.push_back(it->second);
        double sum = 0.0, inner = 0.0;
        for (int i = 0; i < t->nNodes; i++) {
            const TreeNode *p = t->allDownPass[i];
            if (p->anc == nullptr)
                continue;
            sum += p->length;
            if (p->left != nullptr && p->anc->anc != nullptr)     // the root tip's branch is a tip's
                inner += p->length;
        }
        tr.treeLength.push_back(sum);
        tr.interior.push_back(inner / (numLocalTaxa - 3));
    }
    tr.acceptance = (double)accepted / generations;
    return tr;
}

std::vector<double> Squares(const std::vector<double> &x, double centre)
{
    std::vector<double> out;
    for (double v : x)
        out.push_back((v - centre) * (v - centre));
    return out;
}

struct NamedMove {
    const char *name;
    ProposalFn fn;
};

const NamedMove kMoves[] = {
    {"eSPR1", Move_ExtSPR1}, {"eSPR2", Move_ExtSPR2}, {"eTBR1", Move_ExtTBR1},
    {"eTBR2", Move_ExtTBR2}, {"eTBR3", Move_ExtTBR3}, {"eTBR4", Move_ExtTBR4}, {"bslider", UnrootedNodeSlider},
    {"rSPR1", Move_RanSPR1}, {"rSPR2", Move_RanSPR2}, {"rSPR3", Move_RanSPR3}, {"rSPR4", Move_RanSPR4},
    {"eSS", Move_ExtSS},
};

// The branch slider applies to topologies without constraints only.
bool AppliesToConstraints(const NamedMove &m)
{
    return m.fn != UnrootedNodeSlider;
}

// The prior set-ups every move must sample.
enum Setup { EXP_5, EXP_6, UNIFORM_5, CONSTRAINED_6 };

struct PriorCase {
    NamedMove move;
    Setup setup;
};

std::ostream &operator<<(std::ostream &os, const PriorCase &c)
{
    const char *names[] = {"exp10_5_taxa", "exp10_6_taxa", "uniform01_5_taxa", "constrained_6_taxa"};
    return os << c.move.name << "_" << names[c.setup];
}

std::vector<PriorCase> AllCases()
{
    std::vector<PriorCase> cases;
    for (const NamedMove &m : kMoves)
        for (Setup s : {EXP_5, EXP_6, UNIFORM_5, CONSTRAINED_6})
            if (s != CONSTRAINED_6 || AppliesToConstraints(m))
                cases.push_back({m, s});
    return cases;
}

const std::string kConstrainAB = "constraint ab 100 = A B;\nprset topologypr=constraints(ab);";

class ExperimentalPrior : public ::testing::TestWithParam<PriorCase> {};

// 0.1% critical values of chi-square with 14 and 104 degrees of freedom.
TEST_P(ExperimentalPrior, MoveAloneSamplesTheTopologyAndBranchLengthPriors)
{
    const PriorCase &c = GetParam();
    const int ntax = (c.setup == EXP_6 || c.setup == CONSTRAINED_6) ? 6 : 5;
    const std::string commands = c.setup == UNIFORM_5 ? "prset brlenspr=unconstrained:uniform(0,1);"
                                 : c.setup == CONSTRAINED_6 ? kConstrainAB
                                                            : "";
    const int topologies = c.setup == EXP_6 ? 105 : 15;
    const double critical = c.setup == EXP_6 ? 153.0 : 36.1;
    const unsigned clade = c.setup == CONSTRAINED_6 ? 0x3u : 0u;
    const double min = c.setup == UNIFORM_5 ? BRLENS_MIN : BRLENS_MIN, max = c.setup == UNIFORM_5 ? 1.0 : BRLENS_MAX;
    // The slider changes the tree length only through its small multiplier
    // and mixes slowly.
    const int generations = CLD_SANITIZED ? 20000 : (c.move.fn == UnrootedNodeSlider ? 3000000 : 300000);
    for (int seed : {3, 31337}) {
        SCOPED_TRACE(seed);
        MoveChain chain(Dna(ntax), commands);
        ASSERT_TRUE(chain.ok) << chain.out;
        Param *topology = MoveChain::OfKind(P_TOPOLOGY);
        ASSERT_NE(topology, nullptr);
        Trace tr = Sample(topology, c.move.fn, MoveChain::Tuning(c.move.fn, topology), generations, seed, min, max,
                          clade);
        EXPECT_EQ(tr.badTrees, 0);
        EXPECT_EQ(tr.brokenLocks, 0);
        EXPECT_EQ(tr.missingClade, 0);
        if (CLD_SANITIZED)
            continue;
        EXPECT_GT(tr.acceptance, 0.05);
        ASSERT_EQ((int)tr.ids.size(), topologies);
        auto x2 = CorrectedChiSquare(tr.topology, std::vector<double>((size_t)topologies, 1.0 / topologies), 20);
        EXPECT_LT(x2.corrected, critical) << x2.x2 << " / " << x2.tau;
        const int branches = 2 * ntax - 3;
        if (c.setup == UNIFORM_5) {
            // Every branch U(BRLENS_MIN, 1): mean (1 + min) / 2, variance
            // (1 - min)^2 / 12.
            const double mean = (1.0 + BRLENS_MIN) / 2.0, var = (1.0 - BRLENS_MIN) * (1.0 - BRLENS_MIN) / 12.0;
            EXPECT_TRUE(MeanMatches(tr.treeLength, branches * mean, "TL"));
            EXPECT_TRUE(MeanMatches(Squares(tr.treeLength, branches * mean), branches * var, "TL variance"));
            EXPECT_TRUE(MeanMatches(tr.interior, mean, "interior branch"));
        } else {
            // Exp(10) branches: TL ~ Gamma(2n - 3, 10).
            EXPECT_TRUE(MeanMatches(tr.treeLength, branches / 10.0, "TL"));
            EXPECT_TRUE(MeanMatches(Squares(tr.treeLength, branches / 10.0), branches / 100.0, "TL variance"));
            EXPECT_TRUE(MeanMatches(tr.interior, 0.1, "interior branch"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Moves, ExperimentalPrior, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<PriorCase> &i) {
                             std::ostringstream os;
                             os << i.param;
                             return os.str();
                         });

template <ProposalFn Move>
int WithoutHastings(Param *p, int c, int *s, double *pr, double *q, double *mvp)
{
    int r = Move(p, c, s, pr, q, mvp);
    *q = 0.0;
    return r;
}

// The same runs fail a move whose multipliers lose their Hastings ratio.
TEST(ExperimentalPrior, WithoutTheirHastingsRatiosTheTreeLengthIsWrong)
{
    for (ProposalFn move : {WithoutHastings<Move_ExtSPR2>, WithoutHastings<Move_ExtTBR4>, WithoutHastings<Move_ExtSS>}) {
        MoveChain chain(Dna(5), "");
        ASSERT_TRUE(chain.ok) << chain.out;
        Param *topology = MoveChain::OfKind(P_TOPOLOGY);
        Trace tr = Sample(topology, move, MoveChain::Tuning(Move_ExtTBR1, topology), 300000, 3, BRLENS_MIN,
                          BRLENS_MAX, 0);
        EXPECT_FALSE(MeanMatches(tr.treeLength, 0.7, "TL"));
    }
}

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
    NamedMove move;
    bool constrained;
};

std::ostream &operator<<(std::ostream &os, const MarkCase &c)
{
    return os << c.move.name << (c.constrained ? "_constrained" : "");
}

class ExperimentalMarks : public ::testing::TestWithParam<MarkCase> {};

// After every proposal each interior node whose subtree (links or lengths)
// changed is marked for new conditional likelihoods, and each node whose
// branch changed length for new transition probabilities; the down passes
// hold the tree as linked.
TEST_P(ExperimentalMarks, EveryChangedSubtreeAndBranchIsMarked)
{
    const MarkCase &c = GetParam();
    MoveChain chain(Dna(6), c.constrained ? kConstrainAB : "");
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *topology = MoveChain::OfKind(P_TOPOLOGY);
    std::vector<double> tuning = MoveChain::Tuning(c.move.fn, topology);
    int seed = 2718, changed = 0;
    for (int i = 0; i < 500; i++) {
        const Tree *old = MoveChain::CurrentTree(0);
        std::vector<std::string> before;
        std::vector<double> lengths;
        for (int n = 0; n < old->nNodes; n++) {
            before.push_back(SubtreeText(&old->nodes[n], old->nodes));
            lengths.push_back(old->nodes[n].length);
        }
        MoveChain::CopyAndFlip();
        Tree *t = MoveChain::CurrentTree(0);
        for (int n = 0; n < t->nNodes; n++)
            t->nodes[n].upDateCl = t->nodes[n].upDateTi = 0;
        double lnPrior = 0.0, lnProposal = 0.0, mvp[2] = {tuning[0], tuning[1]};
        abortMove = 0;
        ASSERT_EQ(c.move.fn(topology, 0, &seed, &lnPrior, &lnProposal, mvp), 0);
        if (abortMove == 1) {
            curState[0] = 1 - curState[0];
            continue;
        }
        for (int n = 0; n < t->nNodes; n++) {
            const TreeNode *p = &t->nodes[n];
            if (p->left != nullptr && p->anc != nullptr && SubtreeText(p, t->nodes) != before[(size_t)n]) {
                changed++;
                EXPECT_EQ(p->upDateCl, 1) << "node " << n << ", proposal " << i;
            }
            if (p->anc != nullptr && p->length != lengths[(size_t)n]) {
                EXPECT_EQ(p->upDateTi, 1) << "branch " << n << ", proposal " << i;
            }
        }
        // The down pass lists every node below its ancestor.
        for (int k = 0; k < t->nNodes; k++) {
            const TreeNode *p = t->allDownPass[k];
            for (int m = 0; m < k; m++)
                ASSERT_NE(t->allDownPass[m], p->anc) << "proposal " << i;
        }
    }
    EXPECT_GT(changed, 0);
}

std::vector<MarkCase> AllMarkCases()
{
    std::vector<MarkCase> cases;
    for (const NamedMove &m : kMoves)
        for (bool constrained : {false, true})
            if (!constrained || AppliesToConstraints(m))
                cases.push_back({m, constrained});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Moves, ExperimentalMarks, ::testing::ValuesIn(AllMarkCases()),
                         [](const ::testing::TestParamInfo<MarkCase> &i) {
                             std::ostringstream os;
                             os << i.param;
                             return os.str();
                         });

// On four taxa no random SPR target qualifies and every redraw could loop:
// each move ends, keeps a whole tree and with the random SPRs changes lengths
// only.
TEST(ExperimentalMoves, FourTaxaEnd)
{
    for (const NamedMove &m : kMoves) {
        SCOPED_TRACE(m.name);
        MoveChain chain(Dna(4), "");
        ASSERT_TRUE(chain.ok) << chain.out;
        Param *topology = MoveChain::OfKind(P_TOPOLOGY);
        std::vector<double> tuning = MoveChain::Tuning(m.fn, topology);
        int seed = 17;
        for (int i = 0; i < 2000; i++) {
            MoveChain::Step(topology, m.fn, tuning.data(), &seed);
            ASSERT_TRUE(TreeIsWhole(MoveChain::CurrentTree(0), BRLENS_MIN, BRLENS_MAX));
        }
    }
}

// The lengths of a proposal compared with those before it: the new ones
// (found nowhere in the old tree), the old ones they replace (those of the
// old tree found nowhere in the new one), and the nodes whose length changed,
// whether new or moved from another node.
struct LengthChange {
    std::vector<double> fresh, lost;
    std::vector<int> changed, moved;
};

LengthChange CompareLengths(const std::vector<double> &before, const Tree *t)
{
    LengthChange c;
    std::multiset<double> old;
    for (int i = 0; i < t->nNodes; i++)
        if (t->nodes[i].anc != nullptr)
            old.insert(before[(size_t)i]);
    for (int i = 0; i < t->nNodes; i++) {
        const TreeNode *p = &t->nodes[i];
        if (p->anc == nullptr)
            continue;
        const bool changed = p->length != before[(size_t)i];
        if (changed)
            c.changed.push_back(i);
        auto it = old.find(p->length);
        if (it == old.end()) {
            c.fresh.push_back(p->length);
            continue;
        }
        old.erase(it);
        if (changed)
            c.moved.push_back(i);
    }
    c.lost.assign(old.begin(), old.end());
    return c;
}

// Whether the nodes all lie on the five branches around one interior branch:
// p's, its children's, its ancestor q's and its sibling's.
bool AroundOneCut(const Tree *t, const std::vector<int> &nodes)
{
    for (int k = 0; k < t->nIntNodes; k++) {
        const TreeNode *p = t->intDownPass[k];
        if (p->anc == nullptr || p->anc->anc == nullptr)
            continue;
        const TreeNode *cut[5] = {p, p->left, p->right, p->anc, p->anc->left == p ? p->anc->right : p->anc->left};
        bool all = true;
        for (int i : nodes)
            all = all && std::find(std::begin(cut), std::end(cut), &t->nodes[i]) != std::end(cut);
        if (all)
            return true;
    }
    return false;
}

// Distinct lengths on every branch of the current tree, so that a length
// moved between branches shows.
void SetDistinctLengths()
{
    Tree *t = MoveChain::CurrentTree(0);
    for (int i = 0; i < t->nNodes; i++)
        if (t->nodes[i].anc != nullptr)
            t->nodes[i].length = 0.05 + 0.01 * i;
}

// Proposals whose walks do not move (extension or move probability at its
// minimum): the topology and the down pass stay, exactly the expected number
// of branch lengths is new, and only the five branches around the cut change,
// the others keeping their own lengths. Only the shuffle of the fourth
// extending TBR moves lengths between those branches. The proposal ratio is
// then the sum of the multipliers' log ratios.
struct StillCase {
    NamedMove move;
    int newLengths;
    bool shuffles = false;
};

std::ostream &operator<<(std::ostream &os, const StillCase &c) { return os << c.move.name; }

class ExperimentalStill : public ::testing::TestWithParam<StillCase> {};

TEST_P(ExperimentalStill, WalksThatDoNotMoveOnlyChangeLengths)
{
    const StillCase &c = GetParam();
    MoveChain chain(Dna(6), "");
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *topology = MoveChain::OfKind(P_TOPOLOGY);
    std::vector<double> tuning = MoveChain::Tuning(c.move.fn, topology);
    SetDistinctLengths();
    int seed = 5, moved = 0;
    for (int i = 0; i < 300; i++) {
        const Tree *before = MoveChain::CurrentTree(0);
        const auto splits = SplitsOf(before);
        std::vector<double> lengths;
        for (int k = 0; k < before->nNodes; k++)
            lengths.push_back(before->nodes[k].length);
        MoveChain::CopyAndFlip();
        Tree *t = MoveChain::CurrentTree(0);
        std::vector<int> orderIndex;
        for (int k = 0; k < t->nNodes; k++)
            orderIndex.push_back((int)(t->allDownPass[k] - t->nodes));
        double lnPrior = 0.0, lnProposal = 0.0, mvp[2] = {0.00001, tuning[1]};
        abortMove = 0;
        ASSERT_EQ(c.move.fn(topology, 0, &seed, &lnPrior, &lnProposal, mvp), 0);
        ASSERT_EQ(abortMove, 0);
        EXPECT_EQ(SplitsOf(t), splits);
        for (int k = 0; k < t->nNodes; k++)
            ASSERT_EQ((int)(t->allDownPass[k] - t->nodes), orderIndex[(size_t)k]) << "down pass rebuilt";
        const LengthChange change = CompareLengths(lengths, t);
        EXPECT_EQ((int)change.fresh.size(), c.newLengths) << "proposal " << i;
        EXPECT_TRUE(AroundOneCut(t, change.changed)) << "proposal " << i;
        moved += (int)change.moved.size();
        double sumOld = 0.0, sumNew = 0.0, lnOld = 0.0, lnNew = 0.0;
        for (double v : change.lost) {
            sumOld += v;
            lnOld += std::log(v);
        }
        for (double v : change.fresh) {
            sumNew += v;
            lnNew += std::log(v);
        }
        EXPECT_NEAR(lnProposal, lnNew - lnOld, 1e-9);
        EXPECT_NEAR(lnPrior, 10.0 * (sumOld - sumNew), 1e-9);
        curState[0] = 1 - curState[0];
    }
    if (c.shuffles) {
        // Five lengths shuffled, three of them multiplied: each of the other
        // two ends on another branch with probability 4/5 (300 proposals,
        // about four standard errors).
        EXPECT_NEAR(moved / 600.0, 0.8, 0.07);
    } else {
        EXPECT_EQ(moved, 0);
    }
}

// With their own extension or move probability the walks carry lengths
// along with the nodes they move but make no new ones, so every proposal,
// whether it changes the topology or not, multiplies as many branches as
// above: the second extending SPR exactly two (on an unrooted tree every
// branch meets the root condition), the shuffle of the fourth extending TBR
// three distinct ones. The prior ratio is that of the lengths replaced.
TEST_P(ExperimentalStill, WalkingProposalsMultiplyAsManyBranches)
{
    const StillCase &c = GetParam();
    MoveChain chain(Dna(6), "");
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *topology = MoveChain::OfKind(P_TOPOLOGY);
    std::vector<double> tuning = MoveChain::Tuning(c.move.fn, topology);
    SetDistinctLengths();
    int seed = 55, changedTopology = 0;
    for (int i = 0; i < 1000; i++) {
        const Tree *before = MoveChain::CurrentTree(0);
        const auto splits = SplitsOf(before);
        std::vector<double> lengths;
        for (int k = 0; k < before->nNodes; k++)
            lengths.push_back(before->nodes[k].length);
        MoveChain::CopyAndFlip();
        Tree *t = MoveChain::CurrentTree(0);
        double lnPrior = 0.0, lnProposal = 0.0;
        abortMove = 0;
        ASSERT_EQ(c.move.fn(topology, 0, &seed, &lnPrior, &lnProposal, tuning.data()), 0);
        ASSERT_EQ(abortMove, 0);
        changedTopology += SplitsOf(t) != splits ? 1 : 0;
        const LengthChange change = CompareLengths(lengths, t);
        EXPECT_EQ((int)change.fresh.size(), c.newLengths) << "proposal " << i;
        double sumOld = 0.0, sumNew = 0.0;
        for (double v : change.lost)
            sumOld += v;
        for (double v : change.fresh)
            sumNew += v;
        EXPECT_NEAR(lnPrior, 10.0 * (sumOld - sumNew), 1e-9);
        // Half of the proposals kept, so that the chain wanders.
        if (RandomNumber(&seed) < 0.5)
            curState[0] = 1 - curState[0];
    }
    EXPECT_GT(changedTopology, 100);
}

INSTANTIATE_TEST_SUITE_P(Moves, ExperimentalStill,
                         ::testing::Values(StillCase{kMoves[0], 3}, StillCase{kMoves[1], 2}, StillCase{kMoves[2], 3},
                                           StillCase{kMoves[3], 3}, StillCase{kMoves[4], 3},
                                           StillCase{kMoves[5], 3, true},
                                           StillCase{kMoves[7], 3}, StillCase{kMoves[8], 3}, StillCase{kMoves[9], 3},
                                           StillCase{kMoves[10], 3}),
                         [](const ::testing::TestParamInfo<StillCase> &i) { return std::string(i.param.move.name); });

// The branch slider whose moving node is the root tip's neighbour: seeds are
// stepped until the first node drawn hangs from the root tip; each such
// proposal ends with a whole tree, and some of them change the topology.
TEST(ExperimentalMoves, SliderMovesWhenItsNodeHangsFromTheRootTip)
{
    MoveChain chain(Dna(6), "");
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *topology = MoveChain::OfKind(P_TOPOLOGY);
    std::vector<double> tuning = MoveChain::Tuning(UnrootedNodeSlider, topology);
    int found = 0, changed = 0;
    for (int start = 1; start < 2000 && found < 40; start++) {
        Tree *before = MoveChain::CurrentTree(0);
        // Seeds close together draw close first numbers: spread them.
        const int first = 1 + start * 1000003;
        int s = first;
        const TreeNode *p;
        do {
            p = before->allDownPass[(int)(RandomNumber(&s) * before->nNodes)];
        } while (p->anc == nullptr);
        if (p->anc->anc != nullptr)
            continue;
        found++;
        const auto splits = SplitsOf(before);
        MoveChain::CopyAndFlip();
        Tree *t = MoveChain::CurrentTree(0);
        double lnPrior = 0.0, lnProposal = 0.0;
        int seed = first;
        abortMove = 0;
        ASSERT_EQ(UnrootedNodeSlider(topology, 0, &seed, &lnPrior, &lnProposal, tuning.data()), 0) << start;
        if (abortMove == 0) {
            ASSERT_TRUE(TreeIsWhole(t, BRLENS_MIN, BRLENS_MAX)) << start;
            if (SplitsOf(t) != splits)
                changed++;
        }
        curState[0] = 1 - curState[0];
    }
    EXPECT_EQ(found, 40);
    EXPECT_GT(changed, 0);
}

// A slider distance that ends on the moving node's own branch or its
// sibling's shifts the length between the two and keeps the topology: the
// down pass is not rebuilt, and only the moved node's branch, its own and its
// sibling's change length.
TEST(ExperimentalMoves, SliderEndingBesideItsNodeKeepsTheDownPass)
{
    MoveChain chain(Dna(6), "");
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *topology = MoveChain::OfKind(P_TOPOLOGY);
    std::vector<double> tuning = MoveChain::Tuning(UnrootedNodeSlider, topology);
    int kept = 0;
    for (int start = 1; start <= 400; start++) {
        const auto splits = SplitsOf(MoveChain::CurrentTree(0));
        MoveChain::CopyAndFlip();
        Tree *t = MoveChain::CurrentTree(0);
        std::vector<int> order;
        std::vector<double> lengths;
        for (int k = 0; k < t->nNodes; k++) {
            order.push_back((int)(t->allDownPass[k] - t->nodes));
            lengths.push_back(t->allDownPass[k]->length);
        }
        double lnPrior = 0.0, lnProposal = 0.0;
        int seed = 1 + start * 1000003;
        abortMove = 0;
        ASSERT_EQ(UnrootedNodeSlider(topology, 0, &seed, &lnPrior, &lnProposal, tuning.data()), 0) << start;
        if (abortMove == 0 && SplitsOf(t) == splits) {
            kept++;
            int changedLengths = 0;
            for (int k = 0; k < t->nNodes; k++) {
                ASSERT_EQ((int)(t->allDownPass[k] - t->nodes), order[(size_t)k]) << "down pass rebuilt, " << start;
                if (t->allDownPass[k]->length != lengths[(size_t)k])
                    changedLengths++;
            }
            EXPECT_LE(changedLengths, 3) << start;
        }
        curState[0] = 1 - curState[0];
    }
    EXPECT_GT(kept, 20);
}

// The rows at user level 3, reached in process as props would weight them:
// every rate zero but the row's, then a whole run without data; its tree file
// holds the 15 five-taxon topologies. A run weighting all the rows together
// on four taxa ends by itself.
struct RowCase {
    const char *shortName;
    int row;
};

std::ostream &operator<<(std::ostream &os, const RowCase &c) { return os << c.shortName; }

class ExperimentalRows : public ::testing::TestWithParam<RowCase> {};

std::string RunRows(const std::vector<int> &rows, int ntax, std::string *dirOut, int ngen = 40000,
                    int samplefreq = 20)
{
    return ::RunRows(Dna(ntax), "", rows,
                   "ngen=" + std::to_string(ngen) + " samplefreq=" + std::to_string(samplefreq) + " seed=11", dirOut);
}

TEST_P(ExperimentalRows, TheRowAloneSamplesEveryTopology)
{
    const RowCase &c = GetParam();
    std::string dir;
    std::string out = RunRows({c.row}, 5, &dir);
    ASSERT_STREQ(moveTypes[c.row].shortName, c.shortName);
    ASSERT_NE(moveTypes[c.row].proposalFn, nullptr);
    priorsampling::TreeSamples trees;
    std::string error;
    ASSERT_TRUE(priorsampling::ReadTreeFile(dir + "/r.t", &trees, &error)) << error << out;
    std::set<std::vector<unsigned>> seen;
    for (const auto &t : trees.trees)
        seen.insert(t.splits);
    EXPECT_EQ(seen.size(), 15u) << out;
}

INSTANTIATE_TEST_SUITE_P(Rows, ExperimentalRows,
                         ::testing::Values(RowCase{"eSPR1", 7}, RowCase{"eSPR2", 8}, RowCase{"eTBR1", 12},
                                           RowCase{"eTBR2", 13}, RowCase{"eTBR3", 14}, RowCase{"eTBR4", 15}, RowCase{"eSS", 10},
                                           RowCase{"rSPR1", 34}, RowCase{"rSPR2", 35}, RowCase{"rSPR3", 36},
                                           RowCase{"rSPR4", 37}, RowCase{"bslider", 50}),
                         [](const ::testing::TestParamInfo<RowCase> &i) { return std::string(i.param.shortName); });

// Standard input is at its end for the run, so a move that waited for a
// character could not hang on the terminal: it would read the end, and the
// run must still end by itself with every sample written.
TEST(ExperimentalRows, AllRowsTogetherEndOnFourTaxa)
{
    ASSERT_NE(freopen("/dev/null", "r", stdin), nullptr);
    std::string dir;
    std::string out = RunRows({7, 8, 10, 12, 13, 14, 15, 34, 35, 36, 37, 50}, 4, &dir);
    priorsampling::TreeSamples trees;
    std::string error;
    ASSERT_TRUE(priorsampling::ReadTreeFile(dir + "/r.t", &trees, &error)) << error << out;
    EXPECT_EQ(trees.trees.size(), 2001u) << out;
}

// A longer run of some rows: the tree length of its parameter file has the
// mean of seven Exp(10) branches, 0.7, within four batch-means standard
// errors, with an effective sample size that makes the check worth having.
// The slider keeps the sum of two branches and moves the tree length slowly.
struct RowLengthCase {
    RowCase row;
    int generations;
};

std::ostream &operator<<(std::ostream &os, const RowLengthCase &c) { return os << c.row.shortName; }

class ExperimentalRowLengths : public ::testing::TestWithParam<RowLengthCase> {};

TEST_P(ExperimentalRowLengths, TheRowAloneSamplesTheTreeLengthPrior)
{
    const RowCase &c = GetParam().row;
    std::string dir;
    const int ngen = CLD_SANITIZED ? 20000 : GetParam().generations;
    std::string out = RunRows({c.row}, 5, &dir, ngen, 50);
    priorsampling::ParamSamples p;
    std::string error;
    ASSERT_TRUE(priorsampling::ReadParamFile(dir + "/r.p", &p, &error)) << error << out;
    std::vector<double> tl = priorsampling::AfterBurnin(p.Column("TL"), 0.1);
    ASSERT_EQ(tl.size(), (size_t)(ngen / 50 + 1) - (size_t)((double)(ngen / 50 + 1) * 0.1)) << out;
    if (CLD_SANITIZED)
        return;
    priorsampling::BatchStats b = priorsampling::BatchMeans(tl);
    EXPECT_NEAR(b.mean, 0.7, 4.0 * b.se) << c.shortName << " ESS " << b.ess;
    EXPECT_GT(b.ess, 500.0) << c.shortName;
    EXPECT_NEAR(b.variance, 0.07, 0.15 * 0.07) << c.shortName << " ESS " << b.ess;
}

INSTANTIATE_TEST_SUITE_P(Rows, ExperimentalRowLengths,
                         ::testing::Values(RowLengthCase{{"eSPR1", 7}, 1000000}, RowLengthCase{{"eTBR3", 14}, 1000000},
                                           RowLengthCase{{"eSS", 10}, 1000000}, RowLengthCase{{"rSPR3", 36}, 1000000},
                                           RowLengthCase{{"bslider", 50}, 4000000}),
                         [](const ::testing::TestParamInfo<RowLengthCase> &i) {
                             return std::string(i.param.row.shortName);
                         });

}  // namespace
