// The edge cases of the clock moves and of the moves on the clock-prior
// parameters, on the chain of a real run set up in process whose tree is
// edited by hand: the node slider's bounds and draw, the tree-height
// multiplier at a factor of 1, the extinction and growth bounds, and the
// six prior-only moves leaving every mark alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "proposals/movechain.h"

namespace {

const std::string kFive =
    "#NEXUS\nbegin data;\ndimensions ntax=5 nchar=8;\nformat datatype=dna;\nmatrix\n"
    "A ACGTACGT\nB ACGTACGA\nC ACGTTCGA\nD ACCTTCGA\nE TCCTTCGA\n;\nend;\n";

Tree *ChainTree()
{
    return MoveChain::CurrentTree(0);
}

// Every depth and length recomputed: each level the same height, the top
// node at height (Tree) scale.
void LevelDepths(Tree *t, double scale)
{
    testing::internal::CaptureStdout();
    ASSERT_EQ(InitClockBrlens(t), 0);
    testing::internal::GetCapturedStdout();
    for (int i = 0; i < t->nNodes; i++) {
        t->allDownPass[i]->nodeDepth *= scale;
        t->allDownPass[i]->length *= scale;
    }
}

// One proposal on a fresh copy of the current state, then back to the
// state as a rejection leaves it; the proposed copy stays readable in the
// other state copy.
struct Proposal {
    int result;
    int aborted;
    double lnPrior, lnProposal;
};
Proposal ProposeAndReject(Param *p, ProposalFn fn, double tuning, int *seed)
{
    MoveChain::CopyAndFlip();
    Proposal r{0, 0, 0.0, 0.0};
    double mvp[2] = {tuning, 0.0};
    abortMove = 0;
    r.result = fn(p, 0, seed, &r.lnPrior, &r.lnProposal, mvp);
    r.aborted = abortMove;
    curState[0] = 1 - curState[0];
    return r;
}
Tree *ProposedTree()
{
    return GetTreeFromIndex(0, 0, 1 - curState[0]);
}

TEST(ClockNodeSlider, ACherryOfTwoTipsAtZeroMayGoBelowTheBranchMinimum)
{
    MoveChain chain(kFive, "prset brlenspr=clock:uniform;");
    ASSERT_TRUE(chain.ok) << chain.out;
    Tree *t = ChainTree();
    LevelDepths(t, 1.0);
    TreeNode *cherry = nullptr;
    for (int i = 0; i < t->nIntNodes; i++)
        if (t->intDownPass[i]->left->left == nullptr && t->intDownPass[i]->right->left == nullptr)
            cherry = t->intDownPass[i];
    ASSERT_NE(cherry, nullptr);
    cherry->nodeDepth = 1e-7;
    cherry->left->length = cherry->right->length = 1e-7;
    cherry->length = cherry->anc->nodeDepth - 1e-7;
    Param *brlens = MoveChain::OfKind(P_BRLENS);
    int seed = 17, drawn = 0;
    for (int i = 0; i < 200; i++) {
        Proposal r = ProposeAndReject(brlens, Move_NodeSliderClock, 1e-9, &seed);
        ASSERT_EQ(r.result, 0);
        const TreeNode *moved = &ProposedTree()->nodes[cherry->memoryIndex];
        if (r.aborted == 0 && moved->nodeDepth != 1e-7) {
            drawn++;
            // Reflected at 0, not at BRLENS_MIN.
            EXPECT_LT(moved->nodeDepth, BRLENS_MIN);
            EXPECT_GE(moved->nodeDepth, 0.0);
        }
    }
    EXPECT_GT(drawn, 10);
}

// The slider's index u n - 1 truncated toward zero: the first node of the
// down pass, here a dated tip, is drawn twice as often as each interior
// node; undated tips are never drawn.
TEST(ClockNodeSlider, TheFirstNodeOfTheDownPassHasTwiceTheOdds)
{
    MoveChain chain(kFive, "prset brlenspr=clock:uniform;");
    ASSERT_TRUE(chain.ok) << chain.out;
    Tree *t = ChainTree();
    LevelDepths(t, 1.0);
    static Calibration window{};
    window.prior = 3;
    window.min = 0.0;
    window.max = 1e9;
    TreeNode *first = t->allDownPass[0];
    ASSERT_EQ(first->left, nullptr);
    first->isDated = 1;
    first->calibration = &window;
    t->clockRate = 1.0;
    Param *brlens = MoveChain::OfKind(P_BRLENS);
    int seed = 3;
    std::vector<int> count((size_t)t->nNodes, 0);
    const int n = 30000;
    for (int i = 0; i < n; i++) {
        Proposal r = ProposeAndReject(brlens, Move_NodeSliderClock, 0.01, &seed);
        ASSERT_EQ(r.result, 0);
        ASSERT_EQ(r.aborted, 0);
        const Tree *after = ProposedTree();
        int moved = -1;
        for (int k = 0; k < t->nNodes; k++)
            if (after->nodes[k].nodeDepth != t->nodes[k].nodeDepth)
                moved = k;
        ASSERT_GE(moved, 0);
        count[(size_t)moved]++;
    }
    // Six equal shares: two for the first node, one for each of the four
    // interior nodes (binomial SEs below 0.003).
    for (int k = 0; k < t->nNodes; k++) {
        const TreeNode *p = &t->nodes[k];
        double share = (double)count[(size_t)k] / n;
        if (p == first)
            EXPECT_NEAR(share, 2.0 / 6.0, 0.015);
        else if (p->left != nullptr && p->anc != nullptr)
            EXPECT_NEAR(share, 1.0 / 6.0, 0.015) << "node " << k;
        else
            EXPECT_EQ(count[(size_t)k], 0) << "node " << k;
    }
}

// A calibration window that lies below the node's children leaves no room:
// the move is abandoned instead of reflecting for ever, and the node never
// moves.
TEST(ClockNodeSlider, AnEmptyWindowAbandonsTheMove)
{
    MoveChain chain(kFive, "prset brlenspr=clock:uniform;");
    ASSERT_TRUE(chain.ok) << chain.out;
    Tree *t = ChainTree();
    LevelDepths(t, 1.0);
    static Calibration tooYoung{};
    tooYoung.prior = 3;
    tooYoung.min = 0.0;
    tooYoung.max = 1e-3;
    TreeNode *top = t->root->left;
    top->isDated = 1;
    top->calibration = &tooYoung;
    t->clockRate = 1.0;
    Param *brlens = MoveChain::OfKind(P_BRLENS);
    int seed = 8, aborted = 0;
    for (int i = 0; i < 500; i++) {
        Proposal r = ProposeAndReject(brlens, Move_NodeSliderClock, 0.05, &seed);
        ASSERT_EQ(r.result, 0);
        aborted += r.aborted;
        if (r.aborted == 0) {
            EXPECT_EQ(ProposedTree()->nodes[top->memoryIndex].nodeDepth, top->nodeDepth);
        }
    }
    EXPECT_GT(aborted, 50);
}

// A multiplier of exactly 1 (lambda 0) on a tree of height 1 changes no
// depth beyond the rounding of the exact-clock averaging, and both ratios
// are 0.
TEST(ClockTreeHeight, AMultiplierOfOneChangesNothing)
{
    MoveChain chain(kFive, "prset brlenspr=clock:uniform;");
    ASSERT_TRUE(chain.ok) << chain.out;
    Tree *t = ChainTree();
    LevelDepths(t, 1.0);
    ASSERT_EQ(t->root->left->nodeDepth, 1.0);
    int seed = 21;
    Proposal r = ProposeAndReject(MoveChain::OfKind(P_BRLENS), Move_TreeHeight, 0.0, &seed);
    ASSERT_EQ(r.result, 0);
    ASSERT_EQ(r.aborted, 0);
    EXPECT_EQ(r.lnProposal, 0.0);
    EXPECT_EQ(r.lnPrior, 0.0);
    const Tree *after = ProposedTree();
    for (int k = 0; k < t->nNodes; k++) {
        EXPECT_NEAR(after->nodes[k].nodeDepth, t->nodes[k].nodeDepth, 1e-15) << "node " << k;
        EXPECT_NEAR(after->nodes[k].length, t->nodes[k].length, 1e-15) << "node " << k;
    }
}

// Under a uniform extinction prior whose lower number lies above the
// speciation rate the slider's lower bound is 0: a small step from 0.5 stays
// there, within [0, lambda].
TEST(ClockPriorMoves, ExtinctionLowerBoundIsZeroAboveLambda)
{
    MoveChain chain(kFive, "prset brlenspr=clock:birthdeath speciationpr=fixed(2) extinctionpr=uniform(3,10);");
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *mu = MoveChain::OfKind(P_EXTRATE);
    ASSERT_NE(mu, nullptr);
    LevelDepths(ChainTree(), 1.0);
    MoveChain::Values(mu)[0] = 0.5;
    int seed = 4;
    for (ProposalFn fn : {Move_Extinction, Move_Extinction_M}) {
        Proposal r = ProposeAndReject(mu, fn, 0.01, &seed);
        ASSERT_EQ(r.result, 0);
        ASSERT_EQ(r.aborted, 0);
        double proposed = GetParamVals(mu, 0, 1 - curState[0])[0];
        EXPECT_NEAR(proposed, 0.5, 0.01);
    }
}

// A growth rate below its uniform prior's lower number moves from the bound,
// and the old tree prior is the one at the bound.
TEST(ClockPriorMoves, GrowthBelowItsBoundStartsFromTheBound)
{
    MoveChain chain(kFive, "prset brlenspr=clock:coalescence thetapr=fixed(1) growthpr=uniform(1,5);");
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *growth = MoveChain::OfKind(P_GROWTH);
    ASSERT_NE(growth, nullptr);
    Tree *t = ChainTree();
    LevelDepths(t, 1.0);
    MoveChain::Values(growth)[0] = 0.0;
    int seed = 6;
    Proposal r = ProposeAndReject(growth, Move_Growth, 1e-4, &seed);
    ASSERT_EQ(r.result, 0);
    ASSERT_EQ(r.aborted, 0);
    double proposed = GetParamVals(growth, 0, 1 - curState[0])[0];
    EXPECT_GE(proposed, 1.0);
    EXPECT_LE(proposed, 1.0 + 1e-4);
    double atBound, atNew;
    ASSERT_EQ(LnCoalescencePriorPr(t, &atBound, 1.0, 1.0), 0);
    ASSERT_EQ(LnCoalescencePriorPr(t, &atNew, 1.0, proposed), 0);
    EXPECT_NEAR(r.lnPrior, atNew - atBound, 1e-12);
    EXPECT_EQ(r.lnProposal, 0.0);
}

struct MarkCase {
    const char *label;
    const char *commands;
    ProposalFn move;
    int kind;
    double tuning;
};
std::ostream &operator<<(std::ostream &os, const MarkCase &c) { return os << c.label; }

class PriorOnlyMoves : public ::testing::TestWithParam<MarkCase> {};

// The moves on the parameters of the tree prior change no tree and no
// likelihood: no conditional likelihood, transition probability or eigen
// system is marked, and the tree stays.
TEST_P(PriorOnlyMoves, MarkNothing)
{
    const MarkCase &c = GetParam();
    MoveChain chain(kFive, c.commands);
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *p = MoveChain::OfKind(c.kind);
    ASSERT_NE(p, nullptr);
    LevelDepths(ChainTree(), 1.0);
    int seed = 12, changed = 0;
    for (int i = 0; i < 200; i++) {
        MoveChain::CopyAndFlip();
        Tree *t = ChainTree();
        for (int k = 0; k < t->nNodes; k++)
            t->nodes[k].upDateCl = t->nodes[k].upDateTi = 0;
        modelInfo[0].upDateCijk[0][0] = modelInfo[0].upDateCijk[0][1] = 0;
        const double old = MoveChain::Values(p)[0];
        double lnPrior = 0.0, lnProposal = 0.0, mvp[2] = {c.tuning, 0.0};
        abortMove = 0;
        ASSERT_EQ(c.move(p, 0, &seed, &lnPrior, &lnProposal, mvp), 0);
        if (abortMove == 0 && MoveChain::Values(p)[0] != old)
            changed++;
        for (int k = 0; k < t->nNodes; k++) {
            ASSERT_EQ(t->nodes[k].upDateCl, 0);
            ASSERT_EQ(t->nodes[k].upDateTi, 0);
        }
        ASSERT_EQ(modelInfo[0].upDateCijk[0][0], 0);
        ASSERT_EQ(modelInfo[0].upDateCijk[0][1], 0);
    }
    EXPECT_GT(changed, 100);
}

const char *kBirthDeath = "prset brlenspr=clock:birthdeath;";
const char *kCoalescent = "prset brlenspr=clock:coalescence growthpr=uniform(0,2);";

INSTANTIATE_TEST_SUITE_P(
    Clock, PriorOnlyMoves,
    ::testing::Values(MarkCase{"Speciation", kBirthDeath, Move_Speciation, P_SPECRATE, 1.0},
                      MarkCase{"SpeciationMultiplier", kBirthDeath, Move_Speciation_M, P_SPECRATE, 0.8},
                      MarkCase{"Extinction", kBirthDeath, Move_Extinction, P_EXTRATE, 1.0},
                      MarkCase{"ExtinctionMultiplier", kBirthDeath, Move_Extinction_M, P_EXTRATE, 0.8},
                      MarkCase{"Theta", kCoalescent, Move_Theta, P_THETA, 1.0},
                      MarkCase{"Growth", kCoalescent, Move_Growth, P_GROWTH, 1.0}),
    [](const auto &info) { return std::string(info.param.label); });

// The clade of the locked node, as taxon bits.
unsigned CladeBits(const TreeNode *p)
{
    if (p->left == nullptr)
        return 1u << p->index;
    return CladeBits(p->left) | CladeBits(p->right);
}

// The two clock topology moves keep a constrained clade: exactly one node is
// locked, and its clade is always {A, B}, while the moves are accepted.
TEST(ClockTopologyMoves, ALockedCladeIsKept)
{
    MoveChain chain(kFive, "constraint c1 100 = A B;\nprset brlenspr=clock:uniform topologypr=constraints(c1);");
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *topology = MoveChain::OfKind(P_TOPOLOGY);
    ASSERT_NE(topology, nullptr);
    int seed = 31, accepted = 0;
    for (ProposalFn fn : {Move_ExtSPRClock, Move_LocalClock}) {
        const double tuning[2] = {0.7, 0.0};
        for (int i = 0; i < 5000; i++) {
            accepted += MoveChain::Step(topology, fn, tuning, &seed);
            const Tree *t = ChainTree();
            int locked = 0;
            for (int k = 0; k < t->nNodes; k++) {
                if (t->nodes[k].isLocked == 1) {
                    locked++;
                    ASSERT_EQ(CladeBits(&t->nodes[k]), 0x3u) << "generation " << i;
                }
            }
            ASSERT_EQ(locked, 1);
        }
    }
    EXPECT_GT(accepted, 1000);
}

// An extending SPR whose walk never moves (extension probability near 0)
// redraws the attachment depth on the same branch with a ratio of 0.
TEST(ClockExtSPR, AWalkThatDoesNotMoveHasRatioZero)
{
    MoveChain chain(kFive, "prset brlenspr=clock:uniform;");
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *topology = MoveChain::OfKind(P_TOPOLOGY);
    int seed = 13, proposed = 0;
    for (int i = 0; i < 300; i++) {
        Proposal r = ProposeAndReject(topology, Move_ExtSPRClock, 1e-5, &seed);
        ASSERT_EQ(r.result, 0);
        if (r.aborted == 1)
            continue;
        proposed++;
        EXPECT_EQ(r.lnProposal, 0.0);
        EXPECT_EQ(r.lnPrior, 0.0);    // the uniform clock has no tree prior
    }
    EXPECT_GT(proposed, 200);
}

TEST(ClockMoveRows, TheClockMovesHangInTheirRows)
{
    SetUpMoveTypes();
    const std::pair<int, ProposalFn> rows[] = {
        {5, Move_Extinction},   {6, Move_Extinction_M},    {9, Move_ExtSPRClock},  {17, Move_Growth},
        {19, Move_LocalClock},  {23, Move_NodeSliderClock}, {40, Move_Speciation}, {41, Move_Speciation_M},
        {47, Move_Theta},       {49, Move_TreeHeight}};
    for (const auto &[row, fn] : rows)
        EXPECT_EQ(moveTypes[row].proposalFn, fn) << "row " << row;
}

}  // namespace
