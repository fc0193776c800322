// The clock SPR along a path, at the experimental user level that only a
// test reaches: called directly on the chain of a real run set up in process
// and through whole runs of its row, beside the tree-height multiplier and
// the clock node slider it samples the clock priors of five taxa without
// data; the ratios of its replayed tip moves; and a failure prints its
// labelled dump in the written order and ends the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "proposals/movechain.h"
#include "proposals/rootednewick.h"
#include "proposals/rowrun.h"

namespace {

const std::string kFive =
    "#NEXUS\nbegin data;\ndimensions ntax=5 nchar=8;\nformat datatype=dna;\nmatrix\n"
    "A ACGTACGT\nB ACGTACGA\nC ACGTTCGA\nD ACCTTCGA\nE TCCTTCGA\n;\nend;\n";

#ifndef CLD_SANITIZED
#define CLD_SANITIZED 0
#endif

int TipsBelow(const TreeNode *p)
{
    return p->left == nullptr ? 1 : TipsBelow(p->left) + TipsBelow(p->right);
}

// The ranked shape of a rooted five-taxon tree: 0 the caterpillar, 1 a
// four-taxon clade of two cherries beside a tip, 2 three beside two.
int FiveTaxonShape(const Tree *t)
{
    const TreeNode *top = t->root->left;
    const int l = TipsBelow(top->left), r = TipsBelow(top->right);
    if (l == 2 || r == 2)
        return 2;
    const TreeNode *four = l == 4 ? top->left : top->right;
    return TipsBelow(four->left) == 2 ? 1 : 0;
}

double Critical(int df)
{
    const double z = 3.090232;    // the 0.999 normal quantile
    const double a = 2.0 / (9.0 * df);
    return df * std::pow(1.0 - a + z * std::sqrt(a), 3.0);
}

struct SprClockCase {
    const char *label;
    const char *prset;
    double relativeDepthMean;     // of the interior nodes below the top one
    double relativeDepthSquare = 0.0;    // the mean of its square
};
std::ostream &operator<<(std::ostream &os, const SprClockCase &c)
{
    return os << c.label;
}

class SprClockPrior : public ::testing::TestWithParam<SprClockCase> {};

// Under the uniform clock and the birth-death prior every ranked history of
// five taxa has the same weight, so the rooted shapes have the Yule
// probabilities 1/3, 1/6 and 1/2, and the height keeps its Exp(1) prior.
// Under the uniform clock the lower depths are uniform below the height
// (relative mean 1/2); under birth-death with speciation 2 and no extinction the relative depths
// of the lower interior nodes have mean 0.343482 (the script of the clock
// prior tests, clock_reference.py).
TEST_P(SprClockPrior, SamplesTheClockPrior)
{
    const SprClockCase &c = GetParam();
    MoveChain chain(kFive, std::string(c.prset) + " treeheightpr=exponential(1);");
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *topology = MoveChain::OfKind(P_TOPOLOGY);
    Param *brlens = MoveChain::OfKind(P_BRLENS);
    ASSERT_NE(topology, nullptr);
    ASSERT_NE(brlens, nullptr);
    // A slow exponential, so that the truncations of the distance matter.
    const std::vector<double> spr = {MoveChain::Tuning(Move_SPRClock, topology)[0], 1.0};
    const double height[2] = {1.0, 0.0};
    const std::vector<double> slider = MoveChain::Tuning(Move_NodeSliderClock, brlens);
    int seed = 12345;
    const int cycles = CLD_SANITIZED ? 5000 : 1000000, thin = 10;
    std::vector<int> shapes;
    std::vector<double> depths, relative;
    int sprAccepted = 0, topologyChanges = 0;
    for (int i = 0; i < cycles; i++) {
        const int before = FiveTaxonShape(MoveChain::CurrentTree());
        sprAccepted += MoveChain::Step(topology, Move_SPRClock, spr.data(), &seed);
        topologyChanges += FiveTaxonShape(MoveChain::CurrentTree()) != before ? 1 : 0;
        MoveChain::Step(brlens, Move_TreeHeight, height, &seed);
        MoveChain::Step(brlens, Move_NodeSliderClock, slider.data(), &seed);
        if (i % thin == 0 && i >= cycles / 10) {
            const Tree *t = MoveChain::CurrentTree();
            const double T = t->root->left->nodeDepth;
            shapes.push_back(FiveTaxonShape(t));
            depths.push_back(T);
            double sum = 0.0;
            for (int k = 0; k < t->nIntNodes; k++)
                if (t->intDownPass[k] != t->root->left)
                    sum += t->intDownPass[k]->nodeDepth / T;
            relative.push_back(sum / (t->nIntNodes - 1));
        }
    }
    EXPECT_GT(sprAccepted, cycles / 20);
    EXPECT_GT(topologyChanges, cycles / 100);
    if (CLD_SANITIZED)
        return;
    priorsampling::ChiSquare x2 = priorsampling::CorrectedChiSquare(shapes, {1.0 / 3.0, 1.0 / 6.0, 0.5});
    EXPECT_LT(x2.corrected, Critical(x2.df)) << "shapes: X^2 " << x2.x2 << " tau " << x2.tau;
    EXPECT_TRUE(MeanMatches(depths, 1.0, "root depth"));
    EXPECT_TRUE(MeanMatches(relative, c.relativeDepthMean, "relative depth"));
}

INSTANTIATE_TEST_SUITE_P(
    Clock, SprClockPrior,
    ::testing::Values(SprClockCase{"Uniform", "prset brlenspr=clock:uniform", 0.5},
                      SprClockCase{"BirthRate2",
                                   "prset brlenspr=clock:birthdeath speciationpr=fixed(2) extinctionpr=fixed(0)",
                                   0.343482}),
    [](const auto &info) { return std::string(info.param.label); });

// The rows of the three moves: the clock SPR along a path, the tree-height
// multiplier and the clock node slider.
constexpr int kSprClockRow = 42, kTreeHeightRow = 49, kNodeSliderRow = 23;

// The depth of node i of a tree read back from a .t line above the tips,
// from the branch lengths below it.
double DepthOf(const RootedTree &t, int i)
{
    const RootedNode &n = t.nodes[(size_t)i];
    if (n.left < 0)
        return 0.0;
    return std::max(DepthOf(t, n.left) + t.nodes[(size_t)n.left].value,
                    DepthOf(t, n.right) + t.nodes[(size_t)n.right].value);
}

int TipsOf(const RootedNode &n)
{
    return __builtin_popcount(n.clade);
}

// The ranked shape of a rooted five-taxon tree, numbered as FiveTaxonShape
// numbers it, its height and the mean relative depth of its lower interior
// nodes.
struct RootedSample {
    int shape = -1;
    double height = 0.0, relative = 0.0;
    double square = 0.0, product = 0.0;    // the mean square and the mean pairwise product of those depths
};

RootedSample Rooted(const std::string &newick)
{
    const RootedTree tree = ParseRooted(newick);
    const std::vector<RootedNode> &nodes = tree.nodes;
    const RootedNode &t = nodes[(size_t)tree.top];
    const RootedNode &l = nodes[(size_t)t.left], &r = nodes[(size_t)t.right];
    RootedSample s;
    if (TipsOf(l) == 2 || TipsOf(r) == 2) {
        s.shape = 2;
    } else {
        const RootedNode &four = TipsOf(l) == 4 ? l : r;
        s.shape = TipsOf(nodes[(size_t)four.left]) == 2 ? 1 : 0;
    }
    s.height = DepthOf(tree, tree.top);
    std::vector<double> x;
    for (int i = 0; i < (int)nodes.size(); i++)
        if (nodes[(size_t)i].left >= 0 && i != tree.top)
            x.push_back(DepthOf(tree, i) / s.height);
    int pairs = 0;
    for (size_t i = 0; i < x.size(); i++) {
        s.relative += x[i] / (double)x.size();
        s.square += x[i] * x[i] / (double)x.size();
        for (size_t j = i + 1; j < x.size(); j++, pairs++)
            s.product += x[i] * x[j];
    }
    s.product /= pairs;
    return s;
}

// The acceptance rate in percent that the end-of-run table gives a move, or
// -1 when the table has no line for it.
double AcceptedPercent(const std::string &out, const std::string &name)
{
    const size_t table = out.find("Acceptance rates for the moves:\n");
    if (table == std::string::npos)
        return -1.0;
    const size_t at = out.find(name + "\n", table);
    if (at == std::string::npos)
        return -1.0;
    const size_t start = out.rfind('\n', at) + 1;
    const std::string line = out.substr(start, at - start);
    if (line.find(" %   param. ") == std::string::npos)
        return -1.0;
    return std::stod(line);
}

class SprClockRows : public ::testing::TestWithParam<SprClockCase> {};

// The same priors through a whole run of the three rows alone, read back from
// the tree file: the ranked shapes, the Exp(1) height, and the first two
// moments of the relative depths of the lower interior nodes, which are
// independent given the height. Every row takes part: the acceptance
// table of the run lists each of them.
TEST_P(SprClockRows, TheThreeRowsSampleTheClockPrior)
{
    const SprClockCase &c = GetParam();
    // The rows' default tuning values: the height mixes slowly.
    const int ngen = CLD_SANITIZED ? 20000 : 3000000, samplefreq = 50;
    std::string dir;
    int status = -1;
    const std::string out =
        RunRows(kFive, std::string(c.prset) + " treeheightpr=exponential(1) statefreqpr=fixed(equal);",
                {kSprClockRow, kTreeHeightRow, kNodeSliderRow},
                "ngen=" + std::to_string(ngen) + " samplefreq=" + std::to_string(samplefreq) + " seed=6",
                &dir, &status);
    ASSERT_EQ(status, 0) << out;
    for (int row : {kSprClockRow, kTreeHeightRow, kNodeSliderRow})
        EXPECT_GT(AcceptedPercent(out, moveTypes[row].name), 1.0) << moveTypes[row].name << "\n" << out;
    priorsampling::TreeSamples trees;
    std::string error;
    ASSERT_TRUE(priorsampling::ReadTreeFile(dir + "/r.t", &trees, &error)) << error << out;
    ASSERT_EQ(trees.trees.size(), (size_t)(ngen / samplefreq + 1)) << out;
    if (CLD_SANITIZED)
        return;
    std::vector<int> shapes;
    std::vector<double> heights, relative, squares, products;
    for (const auto &t : priorsampling::AfterBurnin(trees.trees, 0.1)) {
        const RootedSample s = Rooted(t.newick);
        shapes.push_back(s.shape);
        heights.push_back(s.height);
        relative.push_back(s.relative);
        squares.push_back(s.square);
        products.push_back(s.product);
    }
    priorsampling::ChiSquare x2 = priorsampling::CorrectedChiSquare(shapes, {1.0 / 3.0, 1.0 / 6.0, 0.5});
    EXPECT_LT(x2.corrected, Critical(x2.df)) << "shapes: X^2 " << x2.x2 << " tau " << x2.tau;
    // Independent relative depths: the mean pairwise product is the square
    // of the mean.
    const double m = c.relativeDepthMean;
    for (const auto &[x, mean, what] : {std::tuple{&heights, 1.0, "tree height"},
                                         std::tuple{&relative, m, "relative depth"},
                                         std::tuple{&squares, c.relativeDepthSquare, "squared relative depth"},
                                         std::tuple{&products, m * m, "product of two relative depths"}}) {
        const priorsampling::BatchStats b = priorsampling::BatchMeans(*x);
        EXPECT_NEAR(b.mean, mean, 4.0 * b.se) << what << ", ESS " << b.ess;
        EXPECT_GT(b.ess, 300.0) << what;
    }
}

// Relative depths uniform on (0, 1): mean 1/2, mean square 1/3. Under pure
// birth at rate 2 they have the density 2 e^(-2x) / (1 - e^(-2)) on (0, 1):
// mean 1/2 - 1/(e^2 - 1) = 0.343482, mean square
// (1/2 - e^(-2) (1 + 1 + 1/2)) / (1 - e^(-2)) = 0.186965.
INSTANTIATE_TEST_SUITE_P(
    Clock, SprClockRows,
    ::testing::Values(SprClockCase{"Uniform", "prset brlenspr=clock:uniform", 0.5, 1.0 / 3.0},
                      SprClockCase{"BirthRate2",
                                   "prset brlenspr=clock:birthdeath speciationpr=fixed(2) extinctionpr=fixed(0)",
                                   0.343482, 0.186965}),
    [](const auto &info) { return std::string(info.param.label); });

bool Below(const TreeNode *n, const TreeNode *top)
{
    for (; n != nullptr; n = n->anc)
        if (n == top)
            return true;
    return false;
}

// A tip as the moved subtree: it has no slide, so the draws can be replayed
// (the subtree, end A, end B, the direction and the distance) and the ratios
// computed from them. Toward end A the distance is truncated at the old
// attachment depth, toward a tip B at pathLengthB, and toward the root not at
// all, so the attachment may go above the old root. The new depth of the
// travelling node is the old one minus or plus the distance (folded back
// over the base of the path toward a tip B). The reverse density is
// truncated at the way back seen from the new point: toward B at
// pathLengthB + d, toward A at the old depth + d, not at all toward the root.
// When the branch changes the path-end terms ln(nA (nB + 1) / (nA' (nB' + 1)))
// of the tip counts on both sides are added. The prior ratio is that of the
// Exp(1) height; the three lower depths, uniform below it, bring
// -3 ln(height / old height), which the move keeps in its proposal ratio as
// the tree-height move does.
TEST(SprClockTipMoves, HaveTheRatiosOfTheirDraws)
{
    MoveChain chain(kFive, "prset brlenspr=clock:uniform treeheightpr=exponential(1);");
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *topology = MoveChain::OfKind(P_TOPOLOGY);
    const double lambda = 1.0;
    const double mvp[2] = {MoveChain::Tuning(Move_SPRClock, topology)[0], lambda};
    int towardA = 0, towardTip = 0, folded = 0, towardRoot = 0, aboveRoot = 0, regrafted = 0;
    for (int start = 1; start <= 6000; start++) {
        const int first = (int)(1 + (long long)start * 1000003 % 2147483000);    // spread, never overflowing
        const Tree *old = MoveChain::CurrentTree();
        int s = first;
        const TreeNode *tip;
        do {
            tip = old->allDownPass[(int)(RandomNumber(&s) * old->nNodes)];
        } while (tip->anc == nullptr || tip->anc->anc == nullptr);
        if (tip->left != nullptr)
            continue;
        const TreeNode *detach = tip->anc, *sibling = detach->left == tip ? detach->right : detach->left;
        std::vector<const TreeNode *> sideA, sideB;
        for (int i = 0; i < old->nNodes; i++) {
            const TreeNode *n = old->allDownPass[i];
            if (n->left == nullptr && n->anc != nullptr)
                (Below(n, sibling) ? sideA : Below(n, detach) ? sideA : sideB).push_back(n);
        }
        sideA.erase(std::remove(sideA.begin(), sideA.end(), tip), sideA.end());
        const int nA = (int)sideA.size(), nB = (int)sideB.size();
        const TreeNode *endA = sideA[(size_t)(RandomNumber(&s) * nA)];
        const int k = (int)(RandomNumber(&s) * (nB + 1));
        const TreeNode *endB = k == 0 ? nullptr : sideB[(size_t)(k - 1)];
        const double oldDepth = detach->nodeDepth, oldHeight = old->root->left->nodeDepth;
        double base = 0.0;
        if (endB != nullptr) {
            const TreeNode *m = endA;
            while (!Below(endB, m))
                m = m->anc;
            base = m->nodeDepth;
        }
        const double pathLengthB = 2.0 * base - oldDepth;
        const bool up = RandomNumber(&s) < 0.5;
        const double u = RandomNumber(&s);
        double d, newDepth, expected;
        if (up) {
            d = -std::log(1.0 - u * (1.0 - std::exp(-lambda * oldDepth))) / lambda;
            newDepth = oldDepth - d;
            expected = std::log(1.0 - std::exp(-lambda * oldDepth));
            if (endB != nullptr)
                expected -= std::log(1.0 - std::exp(-lambda * (pathLengthB + d)));
        } else if (endB == nullptr) {
            d = -std::log(1.0 - u) / lambda;
            newDepth = oldDepth + d;
            expected = -std::log(1.0 - std::exp(-lambda * (oldDepth + d)));
        } else {
            d = -std::log(1.0 - u * (1.0 - std::exp(-lambda * pathLengthB))) / lambda;
            newDepth = oldDepth + d >= base ? 2.0 * base - oldDepth - d : oldDepth + d;
            expected = std::log(1.0 - std::exp(-lambda * pathLengthB)) -
                       std::log(1.0 - std::exp(-lambda * (oldDepth + d)));
        }
        const int tipAt = (int)(tip - old->nodes), detachAt = (int)(detach - old->nodes);
        const int siblingAt = (int)(sibling - old->nodes);

        MoveChain::CopyAndFlip();
        Tree *t = MoveChain::CurrentTree();
        double lnPrior = 0.0, lnProposal = 0.0, m[2] = {mvp[0], mvp[1]};
        int seed = first;
        abortMove = 0;
        ASSERT_EQ(Move_SPRClock(topology, 0, &seed, &lnPrior, &lnProposal, m), 0) << first;
        if (abortMove == 0) {
            SCOPED_TRACE("seed " + std::to_string(first));
            const TreeNode *moved = &t->nodes[tipAt], *travelled = &t->nodes[detachAt];
            ASSERT_EQ(moved->anc, travelled);
            EXPECT_NEAR(travelled->nodeDepth, newDepth, 1e-12);
            towardA += up ? 1 : 0;
            towardRoot += !up && endB == nullptr ? 1 : 0;
            towardTip += !up && endB != nullptr ? 1 : 0;
            folded += !up && endB != nullptr && oldDepth + d >= base ? 1 : 0;
            aboveRoot += newDepth > oldHeight ? 1 : 0;
            const TreeNode *attached = travelled->left == moved ? travelled->right : travelled->left;
            if (attached != &t->nodes[siblingAt]) {
                regrafted++;
                const int nA2 = TipsBelow(attached), nB2 = 5 - TipsBelow(travelled);
                expected += std::log((double)nA * (nB + 1)) - std::log((double)nA2 * (nB2 + 1));
            }
            const double height = t->root->left->nodeDepth;
            EXPECT_NEAR(lnProposal, expected - 3.0 * std::log(height / oldHeight), 1e-9);
            EXPECT_NEAR(lnPrior, -(height - oldHeight), 1e-9);
        }
        // Some proposals kept, so that the tree changes.
        if (abortMove == 1 || RandomNumber(&s) < 0.7)
            curState[0] = 1 - curState[0];
    }
    EXPECT_GE(towardA, 20);
    EXPECT_GE(towardTip, 20);
    EXPECT_GE(folded, 5);
    EXPECT_GE(towardRoot, 20);
    EXPECT_GT(aboveRoot, 0);
    EXPECT_GT(regrafted, 20);
}

// A tip length made negative by hand, which the move does not recompute
// unless the tip takes part, makes the move fail with its message and dump;
// over a few seeds both kinds of path end B turn up.
TEST(SprClockDump, PrintsItsLabelsInTheWrittenOrder)
{
    MoveChain chain(kFive, "prset brlenspr=clock:uniform;");
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *topology = MoveChain::OfKind(P_TOPOLOGY);
    const std::vector<double> spr = MoveChain::Tuning(Move_SPRClock, topology);
    const char *labels[] = {"Before:\n",           "nodeToMove        = ", "nodeToDetach      = ",
                            "oldAttachmentNode = ", "nTipsOnSideA      = ", "nTipsOnSideB      = ",
                            "pathLength        = ", "pathLengthA       = ", "baseOfPath        = ",
                            "pathLengthB       = ", "pathEndA          = ", "pathEndB          = ",
                            "oldCeiling        = ", "newCeiling        = ", "oldAttachmentDepth= ",
                            "newAttachmentDepth= ", "newAttachmentNode = "};
    int atRoot = 0, atTip = 0;
    for (int k = 1; k <= 60; k++) {
        MoveChain::CopyAndFlip();
        Tree *t = MoveChain::CurrentTree();
        TreeNode *tip = nullptr;
        for (int i = 0; i < t->nNodes && tip == nullptr; i++)
            if (t->allDownPass[i]->left == nullptr && t->allDownPass[i]->index == 0)
                tip = t->allDownPass[i];
        ASSERT_NE(tip, nullptr);
        tip->length = -1.0;
        int seed = 7919 * k + 104729;
        double lnPrior = 0.0, lnProposal = 0.0, mvp[2] = {spr[0], spr[1]};
        abortMove = 0;
        testing::internal::CaptureStdout();
        const int result = Move_SPRClock(topology, 0, &seed, &lnPrior, &lnProposal, mvp);
        const std::string out = testing::internal::GetCapturedStdout();
        curState[0] = 1 - curState[0];
        if (result == 0)
            continue;
        EXPECT_LT(out.find("Negative branch length in SPR clock\n"), out.find("Before:\n")) << out;
        size_t at = 0;
        for (const char *l : labels) {
            const size_t next = out.find(l, at);
            ASSERT_NE(next, std::string::npos) << l << "\n" << out;
            at = next;
        }
        const bool infinite = out.find("pathLengthB       = infinity\n") != std::string::npos;
        if (infinite) {
            atRoot++;
            EXPECT_NE(out.find("baseOfPath        = 0.000000\n"), std::string::npos) << out;
            EXPECT_NE(out.find("dist "), std::string::npos) << out;
        } else {
            atTip++;
        }
        // One "index -- mark" line per node.
        int marks = 0;
        for (size_t p = out.find(" -- "); p != std::string::npos; p = out.find(" -- ", p + 1))
            marks++;
        EXPECT_EQ(marks, t->nNodes) << out;
    }
    EXPECT_GT(atRoot, 0);
    EXPECT_GT(atTip, 0);
}

// The subtree below a node as text: the nodes by their places in the node
// array, with the lengths of every branch within it.
std::string SubtreeText(const TreeNode *p, const TreeNode *nodes)
{
    if (p->left == nullptr || p->right == nullptr)
        return std::to_string(p - nodes);    // a tip, or the root node above the top
    return "(" + SubtreeText(p->left, nodes) + ":" + std::to_string(p->left->length) + "," +
           SubtreeText(p->right, nodes) + ":" + std::to_string(p->right->length) + ")" + std::to_string(p - nodes);
}

// The clock SPR on a tree whose first tip was given a negative length.
int OnNegativeTip(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    Tree *t = GetTree(param, chain, curState[chain]);
    for (int i = 0; i < t->nNodes; i++)
        if (t->nodes[i].left == nullptr && t->nodes[i].anc != nullptr && t->nodes[i].index == 0)
            t->nodes[i].length = -1.0;
    return Move_SPRClock(param, chain, seed, lnPriorRatio, lnProposalRatio, mvp);
}

// The same failure in a whole run: the message, then the dump, then the
// loop's "Error in move" line, and the run ends with a failure.
TEST(SprClockDump, AFailureEndsTheRun)
{
    int status = 0;
    const std::string out = RunRows(kFive, "prset brlenspr=clock:uniform;", {kSprClockRow}, "ngen=1000 samplefreq=10 seed=3",
                                    nullptr, &status, [] { moveTypes[kSprClockRow].proposalFn = OnNegativeTip; });
    EXPECT_NE(status, 0);
    const size_t message = out.find("   Negative branch length in SPR clock\n");
    ASSERT_NE(message, std::string::npos) << out;
    const size_t dump = out.find("Before:\n", message);
    ASSERT_NE(dump, std::string::npos) << out;
    const size_t last = out.find("newAttachmentDepth= ", dump);
    ASSERT_NE(last, std::string::npos) << out;
    const size_t error = out.find("Error in move ", last);
    ASSERT_NE(error, std::string::npos) << out;
    EXPECT_EQ(out.find("Negative branch length", error), std::string::npos) << "the run went on\n" << out;
    EXPECT_EQ(out.find("Acceptance rates for the moves", error), std::string::npos) << out;
}

// Every proposal the move makes, accepted in turn so that the chain wanders
// over topologies and depths, leaves a clock tree: tips at depth 0, every
// interior node above its children by at least BRLENS_MIN, lengths equal to
// the depth differences (0 for the top node), a down pass of children before
// parents, every changed subtree and branch marked, and a finite ratio.
TEST(SprClockProposals, LeaveAConsistentClockTree)
{
    MoveChain chain(kFive, "prset brlenspr=clock:uniform;");
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *topology = MoveChain::OfKind(P_TOPOLOGY);
    const std::vector<double> spr = {MoveChain::Tuning(Move_SPRClock, topology)[0], 1.0};
    int seed = 4242, made = 0;
    for (int i = 0; i < 3000; i++) {
        std::vector<std::string> before;
        std::vector<double> lengths;
        {
            const Tree *old = MoveChain::CurrentTree();
            for (int n = 0; n < old->nNodes; n++) {
                before.push_back(SubtreeText(&old->nodes[n], old->nodes));
                lengths.push_back(old->nodes[n].length);
            }
        }
        MoveChain::CopyAndFlip();
        Tree *t = MoveChain::CurrentTree();
        for (int k = 0; k < t->nNodes; k++)
            t->allDownPass[k]->upDateTi = t->allDownPass[k]->upDateCl = 0;
        double lnPrior = 0.0, lnProposal = 0.0, mvp[2] = {spr[0], spr[1]};
        abortMove = 0;
        ASSERT_EQ(Move_SPRClock(topology, 0, &seed, &lnPrior, &lnProposal, mvp), 0);
        if (abortMove == 1) {
            curState[0] = 1 - curState[0];
            continue;
        }
        made++;
        ASSERT_TRUE(std::isfinite(lnPrior) && std::isfinite(lnProposal)) << i;
        ASSERT_EQ(t->root->anc, nullptr);
        ASSERT_EQ(t->allDownPass[t->nNodes - 1], t->root);
        int tips = 0, marked = 0;
        for (int k = 0; k < t->nNodes; k++) {
            const TreeNode *p = t->allDownPass[k];
            if (p->anc == nullptr)
                continue;
            marked += p->upDateTi;
            if (p->left == nullptr) {
                tips++;
                EXPECT_EQ(p->nodeDepth, 0.0);
            } else {
                EXPECT_EQ(p->left->anc, p);
                EXPECT_EQ(p->right->anc, p);
                EXPECT_GE(p->nodeDepth - p->left->nodeDepth, BRLENS_MIN);
                EXPECT_GE(p->nodeDepth - p->right->nodeDepth, BRLENS_MIN);
            }
            const double expected = p->anc->anc == nullptr ? 0.0 : p->anc->nodeDepth - p->nodeDepth;
            EXPECT_NEAR(p->length, expected, 1e-12) << "node " << p->index;
        }
        EXPECT_EQ(tips, 5);
        EXPECT_GE(marked, 3);
        // A changed subtree needs new conditional likelihoods, a changed
        // branch new transition probabilities.
        for (int n = 0; n < t->nNodes; n++) {
            const TreeNode *p = &t->nodes[n];
            if (p->left != nullptr && p->anc != nullptr && SubtreeText(p, t->nodes) != before[(size_t)n]) {
                EXPECT_EQ(p->upDateCl, 1) << "node " << n << ", proposal " << i;
            }
            if (p->anc != nullptr && p->length != lengths[(size_t)n]) {
                EXPECT_EQ(p->upDateTi, 1) << "branch " << n << ", proposal " << i;
            }
        }
        EXPECT_EQ(t->root->left->upDateCl, 1);
    }
    EXPECT_GT(made, 1000);
}

}  // namespace
