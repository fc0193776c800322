// Clock branch lengths: the two initialisers and the two tests whether
// given lengths make a (calibrated) clock tree, on small rooted trees.
#include <gtest/gtest.h>

#include <string>

#include "common/cldrun.h"
#include "mcmc/tree_fixture.h"

using namespace treetest;

namespace {

// A rooted tree of the taxa in use from Newick (names t<k> of the matrix).
Tree *Rooted(const std::string &newick)
{
    int hasLengths;
    NewickReader r(newick);
    // The -1 makes the reader skip unrooting, so the tree keeps a root node above the top node;
    // that root has only a left child, and the top gets length 0.
    return r.Read(-1, &hasLengths);
}

// Searches by index because positions follow the order in which the reader finishes nodes, not the
// taxon numbers: in the comb, t2 sits at position 3, behind the cherry of t0 and t1 at position 2.
// The result is null when no childless node has the index.
TreeNode *Tip(Tree *t, int index)
{
    for (int i = 0; i < t->nNodes; i++)
        if (IsTip(&t->nodes[i]) && t->nodes[i].index == index)
            return &t->nodes[i];
    return nullptr;
}

std::string Quiet(int (*f)(Tree *), Tree *t, int *result)
{
    // These globals are set before each capture, so the text compared does not depend on what an
    // earlier test left in them. They are not put back afterwards.
    echoToScreen = 1;
    indent[0] = '\0';
    testing::internal::CaptureStdout();
    *result = f(t);
    return testing::internal::GetCapturedStdout();
}

TEST(InitClockBrlens, BalancedTreeOfFourTaxa)
{
    TaxaSetUp taxa;
    taxa.Set(4);
    Tree *t = Rooted("((t0,t1),(t2,t3))");
    int result;
    std::string out = Quiet(InitClockBrlens, t, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(out, "   Initializing branch lengths of clock-constrained tree\n");
    TreeNode *top = t->root->left;
    // Depths are steps above the tips divided by the steps of the top: the top is 2 of 2 and each
    // cherry 1 of 2. Halves are exact in binary, so plain equality is enough here.
    EXPECT_EQ(top->nodeDepth, 1.0);
    EXPECT_EQ(top->length, 0.0);
    EXPECT_EQ(top->left->nodeDepth, 0.5);
    EXPECT_EQ(top->left->length, 0.5);
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(Tip(t, k)->nodeDepth, 0.0);
        EXPECT_EQ(Tip(t, k)->length, 0.5);
    }
    // The root node above the top stays at depth 0, so depths grow only up to t->root->left.
    EXPECT_EQ(t->root->nodeDepth, 0.0);
    FreeTree(t);
}

TEST(InitClockBrlens, CombOfFourTaxaAndTheUnrootedRefusal)
{
    TaxaSetUp taxa;
    taxa.Set(4);
    Tree *t = Rooted("(((t0,t1),t2),t3)");
    int result;
    Quiet(InitClockBrlens, t, &result);
    ASSERT_EQ(result, 0);
    TreeNode *cherry = Tip(t, 0)->anc;
    // The comb has three steps from the cherry's tips to the top, hence 1/3, 2/3 and 1. Tip t3
    // hangs directly from the top, so its branch spans the whole depth of 1.
    EXPECT_DOUBLE_EQ(cherry->nodeDepth, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(cherry->anc->nodeDepth, 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(cherry->anc->anc->nodeDepth, 1.0);
    EXPECT_DOUBLE_EQ(Tip(t, 3)->length, 1.0);
    // Unroots the same tree in place at tip 0; the second call must then refuse it by its return
    // value as well as by its message.
    ASSERT_EQ(DerootTree(t, 0), 0);
    std::string out = Quiet(InitClockBrlens, t, &result);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(HasLines(out, "   Tree is unrooted\n"));
    FreeTree(t);
}

TEST(InitCalibratedBrlens, OneFixedTipSetsTheScale)
{
    TaxaSetUp taxa;
    taxa.Set(4);
    // The node keeps only a pointer to the calibration, so this local has to stay alive as long as
    // the tree is in use.
    Calibration fixed{};
    fixed.prior = 1;
    fixed.age = 10.0;
    Tree *t = Rooted("(((t0,t1),t2),t3)");
    Tip(t, 1)->isDated = 1;
    Tip(t, 1)->calibration = &fixed;
    ASSERT_EQ(InitCalibratedBrlens(t, 0.001), 0);
    // The oldest age, 10, is scaled to depth 1, which gives the rate 1 / 10. Tip t1 therefore sits
    // at depth 10 * 0.1 = 1, and its undated neighbour t0 keeps the age -1.
    EXPECT_DOUBLE_EQ(t->clockRate, 0.1);
    EXPECT_DOUBLE_EQ(Tip(t, 1)->nodeDepth, 1.0);
    EXPECT_EQ(Tip(t, 1)->age, 10.0);
    EXPECT_EQ(Tip(t, 0)->age, -1.0);
    // With t1 already at depth 1, its ancestors must lie above 1, each at least the minimum length
    // 0.001 over both of its children. The 1e-12 leaves room for rounding in the subtraction.
    for (int i = 0; i < t->nIntNodes; i++) {
        TreeNode *v = t->intDownPass[i];
        EXPECT_GE(v->nodeDepth - v->left->nodeDepth, 0.001 - 1e-12);
        EXPECT_GE(v->nodeDepth - v->right->nodeDepth, 0.001 - 1e-12);
        EXPECT_NEAR(v->left->length, v->nodeDepth - v->left->nodeDepth, 1e-15);
    }
    // The loop covers only branches below interior nodes, so the branch from the top to the root
    // node is checked on its own.
    EXPECT_EQ(t->root->left->length, 0.0);
    FreeTree(t);
}

TEST(InitCalibratedBrlens, UniformNodeTakesItsMinimumAndInconsistenciesFail)
{
    TaxaSetUp taxa;
    taxa.Set(4);
    Calibration uniform{}, fixedTip{}, fixedNode{};
    // Prior 3 is used with the range min to max and prior 1 with a single age. The cherry of t0
    // and t1 may be 4 to 6 old, and tip t2 is exactly 2 old.
    uniform.prior = 3;
    uniform.min = 4.0;
    uniform.max = 6.0;
    fixedTip.prior = 1;
    fixedTip.age = 2.0;
    fixedNode.prior = 1;
    fixedNode.age = 1.0;

    Tree *t = Rooted("((t0,t1),(t2,t3))");
    TreeNode *cherry = Tip(t, 0)->anc;
    cherry->isDated = 1;
    cherry->calibration = &uniform;
    Tip(t, 2)->isDated = 1;
    Tip(t, 2)->calibration = &fixedTip;
    ASSERT_EQ(InitCalibratedBrlens(t, 0.001), 0);
    EXPECT_EQ(cherry->age, 4.0);                       // raised to its minimum
    EXPECT_DOUBLE_EQ(t->clockRate, 1.0 / 4.0);         // the top is as old as the cherry
    FreeTree(t);

    // A node fixed younger than a dated tip below it.
    t = Rooted("((t0,t1),(t2,t3))");
    // The ancestor of t2 is fixed at age 1 while t2 itself is 2 old, so no positive branch length
    // can join them.
    TreeNode *other = Tip(t, 2)->anc;
    other->isDated = 1;
    other->calibration = &fixedNode;
    Tip(t, 2)->isDated = 1;
    Tip(t, 2)->calibration = &fixedTip;
    // Quiet takes functions of the tree alone; this call also needs the minimum length, so the
    // capture is written out.
    echoToScreen = 1;
    indent[0] = '\0';
    testing::internal::CaptureStdout();
    EXPECT_EQ(InitCalibratedBrlens(t, 0.001), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   Calibration inconsistency (check calibrated nodes)\n");
    FreeTree(t);

    // No age above 0 anywhere: nothing to scale by.
    t = Rooted("((t0,t1),(t2,t3))");
    // No node is dated in this tree, yet the same message is expected as for contradicting ages.
    testing::internal::CaptureStdout();
    EXPECT_EQ(InitCalibratedBrlens(t, 0.001), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   Calibration inconsistency (check calibrated nodes)\n");
    FreeTree(t);
}

struct ClockCase {
    const char *name;
    const char *newick;
    int satisfied;
};

// GoogleTest prints a parameter through this operator; without it a failing case would be shown as
// raw bytes.
std::ostream &operator<<(std::ostream &os, const ClockCase &c) { return os << c.name; }

class IsClockSatisfiedTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(IsClockSatisfiedTest, Table)
{
    TaxaSetUp taxa;
    taxa.Set(4);
    Tree *t = Rooted(GetParam().newick);
    EXPECT_EQ(IsClockSatisfied(t, 0.0001), GetParam().satisfied);
    FreeTree(t);
}

// Tip heights are sums down from the top: 0.3 + 0.2 and 0.1 + 0.4 both give 0.5. Against the
// tolerance 0.0001, an excess of 0.00005 passes and 0.0002 fails, and t3 at 0.6 fails although the
// other three agree. All lengths zero is refused even though the tips line up.
INSTANTIATE_TEST_SUITE_P(
    Cases, IsClockSatisfiedTest,
    ::testing::Values(ClockCase{"Ultrametric", "((t0:0.3,t1:0.3):0.2,(t2:0.1,t3:0.1):0.4)", 1},
                      ClockCase{"WithinTolerance", "((t0:0.30005,t1:0.3):0.2,(t2:0.1,t3:0.1):0.4)", 1},
                      ClockCase{"BeyondTolerance", "((t0:0.3002,t1:0.3):0.2,(t2:0.1,t3:0.1):0.4)", 0},
                      ClockCase{"LastTipDiffers", "((t0:0.3,t1:0.3):0.2,(t2:0.1,t3:0.2):0.4)", 0},
                      ClockCase{"ZeroLengths", "((t0:0,t1:0):0,(t2:0,t3:0):0)", 0}),
    [](const ::testing::TestParamInfo<ClockCase> &info) { return std::string(info.param.name); });

TEST(IsCalibratedClockSatisfied, UndatedTipsGiveRateOneAndAgesEqualHeights)
{
    TaxaSetUp taxa;
    taxa.Set(4);
    Tree *t = Rooted("((t0:0.3,t1:0.3):0.2,(t2:0.1,t3:0.1):0.4)");
    // The call does more than answer yes or no: it also writes the clock rate and the node ages
    // into the tree. At rate 1 an age equals the height, 0.3 for the cherry and 0.3 + 0.2 = 0.5
    // for the top.
    ASSERT_EQ(IsCalibratedClockSatisfied(t, 0.0001), 1);
    EXPECT_EQ(t->clockRate, 1.0);
    EXPECT_DOUBLE_EQ(t->root->left->age, 0.5);
    EXPECT_DOUBLE_EQ(Tip(t, 0)->anc->age, 0.3);
    EXPECT_DOUBLE_EQ(Tip(t, 0)->age, 0.0);
    FreeTree(t);
}

TEST(IsCalibratedClockSatisfied, RateFromTheCalibrationsOrRefused)
{
    TaxaSetUp taxa;
    taxa.Set(4);
    Calibration fixed{};
    fixed.prior = 1;
    fixed.age = 5.0;
    Tree *t = Rooted("((t0:0.3,t1:0.3):0.2,(t2:0.1,t3:0.1):0.4)");
    TreeNode *cherry = Tip(t, 0)->anc;
    cherry->isDated = 1;
    cherry->calibration = &fixed;
    ASSERT_EQ(IsCalibratedClockSatisfied(t, 0.0001), 1);
    EXPECT_DOUBLE_EQ(t->clockRate, 0.3 / 5.0);   // the cherry at height 0.3 is 5 units old
    EXPECT_DOUBLE_EQ(cherry->age, 5.0);
    FreeTree(t);

    // A node as old as the dated cherry below it cannot be.
    t = Rooted("((t0:0.3,t1:0.3):0.2,(t2:0.1,t3:0.1):0.4)");
    cherry = Tip(t, 0)->anc;
    cherry->isDated = 1;
    cherry->calibration = &fixed;
    TreeNode *top = t->root->left;
    top->isDated = 1;
    // Age 5 would need a rate of 0.3 / 5 = 0.06 at the cherry but 0.5 / 5 = 0.1 at the top, and
    // one rate cannot serve both.
    top->calibration = &fixed;   // top as old as the cherry below it
    echoToScreen = 1;
    indent[0] = '\0';
    testing::internal::CaptureStdout();
    EXPECT_EQ(IsCalibratedClockSatisfied(t, 0.0001), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   Branch lengths do not satisfy the calibration(s)\n");
    FreeTree(t);
}

}  // namespace
