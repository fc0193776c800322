// The clock-tree priors: the birth-death density of the node times and the
// coalescent density of the node depths, checked as densities (numerical
// integration over the free node gives the total probability) and against
// closed forms worked by hand.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <string>
#include <vector>

#include "proposals/clocktree.h"
#include "proposals/proposals.h"

namespace {

// The midpoint rule over [a, b] with many steps.
template <class F>
double Integrate(F f, double a, double b, int steps = 20000)
{
    double h = (b - a) / steps, sum = 0.0;
    for (int i = 0; i < steps; i++)
        sum += f(a + (i + 0.5) * h);
    return sum * h;
}

struct BirthDeathCase {
    const char *name;
    double sR, eR, sF;
};

void PrintTo(const BirthDeathCase &c, std::ostream *os)
{
    *os << c.name;
}

class BirthDeathThreeTips : public ::testing::TestWithParam<BirthDeathCase> {};

// With three tips the only free node lies below the root; its time relative
// to the root's is in (0, 1), and the density of that time integrates to 1.
TEST_P(BirthDeathThreeTips, DensityOfTheRelativeNodeTimeIntegratesToOne)
{
    const BirthDeathCase &c = GetParam();
    const double rootDepth = 2.5;      // the density is of times relative to the root
    double total = Integrate(
        [&](double x) {
            Tree *t = MakeClockCaterpillar({x * rootDepth, rootDepth});
            double lnPrior = 0.0;
            EXPECT_EQ(LnBirthDeathPriorPr(t, &lnPrior, c.sR, c.eR, c.sF), 0);
            FreeTree(t);
            return std::exp(lnPrior);
        },
        0.0, 1.0);
    EXPECT_NEAR(total, 1.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Rates, BirthDeathThreeTips,
                         ::testing::Values(BirthDeathCase{"PureBirthComplete", 2.0, 0.0, 1.0},
                                           BirthDeathCase{"BirthAboveDeath", 2.0, 0.5, 1.0},
                                           BirthDeathCase{"SparseSampling", 3.0, 0.2, 0.1},
                                           BirthDeathCase{"DeathEqualsBirth", 1.0, 1.0, 0.3},
                                           BirthDeathCase{"DeathAboveBirth", 0.5, 1.5, 0.8},
                                           BirthDeathCase{"NearlyEqualRates", 1.0, 0.999, 0.5}),
                         [](const ::testing::TestParamInfo<BirthDeathCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(BirthDeath, EqualRatesUseTheirClosedFormWithoutTheRate)
{
    // Four tips, nodes at 0.2 and 0.5 of a root at 1: the sum over the two
    // nodes of ln(1 + rho mu) - 2 ln(1 + rho mu t).
    Tree *t = MakeClockCaterpillar({0.2, 0.5, 1.0});
    double lnPrior = 0.0;
    ASSERT_EQ(LnBirthDeathPriorPr(t, &lnPrior, 0.7, 0.7, 0.5), 0);
    double expected = 2.0 * std::log(1.35) - 2.0 * std::log(1.07) - 2.0 * std::log(1.175);
    EXPECT_NEAR(lnPrior, expected, 1e-13);
    FreeTree(t);
}

TEST(BirthDeath, PureBirthCompleteSamplingIsAProductOfTruncatedExponentials)
{
    // mu = 0, rho = 1: P(t) = e^(-lambda t), and each node's relative time
    // has the density lambda e^(-lambda t) / (1 - e^(-lambda)) on (0, 1).
    const double lambda = 1.3;
    Tree *t = MakeClockCaterpillar({0.3, 1.2, 2.0});   // relative times 0.15 and 0.6
    double lnPrior = 0.0;
    ASSERT_EQ(LnBirthDeathPriorPr(t, &lnPrior, lambda, 0.0, 1.0), 0);
    double expected = 0.0;
    for (double x : {0.15, 0.6})
        expected += std::log(lambda) - lambda * x - std::log(1.0 - std::exp(-lambda));
    EXPECT_NEAR(lnPrior, expected, 1e-12);
    FreeTree(t);
}

TEST(BirthDeath, TwoTipsHaveNoFreeNodeAndPriorZero)
{
    Tree *t = MakeClockCaterpillar({0.8});
    double lnPrior = 99.0;
    ASSERT_EQ(LnBirthDeathPriorPr(t, &lnPrior, 2.0, 0.5, 0.4), 0);
    EXPECT_EQ(lnPrior, 0.0);
    FreeTree(t);
}

struct CoalescentCase {
    const char *name;
    double theta, growth;
};

void PrintTo(const CoalescentCase &c, std::ostream *os)
{
    *os << c.name;
}

class CoalescentTwoTips : public ::testing::TestWithParam<CoalescentCase> {};

// With two tips the density of the root's depth integrates to 1/2 (the
// density is written with k (k - 1) / theta for k lineages).
TEST_P(CoalescentTwoTips, DensityOfTheRootDepthIntegratesToOneHalf)
{
    const CoalescentCase &c = GetParam();
    auto density = [&](double depth) {
        Tree *t = MakeClockCaterpillar({depth});
        double lnPrior = 0.0;
        EXPECT_EQ(LnCoalescencePriorPr(t, &lnPrior, c.theta, c.growth), 0);
        FreeTree(t);
        return std::exp(lnPrior);
    };
    // Far enough out that the tail is negligible for every case below.
    double total = Integrate(density, 0.0, 40.0 * c.theta, 200000);
    EXPECT_NEAR(total, 0.5, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CoalescentTwoTips,
                         ::testing::Values(CoalescentCase{"ConstantSmallTheta", 0.3, 0.0},
                                           CoalescentCase{"ConstantLargeTheta", 2.0, 0.0},
                                           CoalescentCase{"Growing", 0.5, 0.7},
                                           CoalescentCase{"FastGrowing", 2.0, 3.0}),
                         [](const ::testing::TestParamInfo<CoalescentCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(Coalescent, ConstantSizeOverFourTipsSumsTheIntervals)
{
    // Depths 0.1, 0.4, 1.0, theta 0.5: 3 ln 2 - (12 x 0.1 + 6 x 0.3 + 2 x 0.6) / 0.5.
    Tree *t = MakeClockCaterpillar({0.1, 0.4, 1.0});
    double lnPrior = 0.0;
    ASSERT_EQ(LnCoalescencePriorPr(t, &lnPrior, 0.5, 0.0), 0);
    EXPECT_NEAR(lnPrior, 3.0 * std::log(2.0) - (1.2 + 1.8 + 1.2) / 0.5, 1e-12);
    FreeTree(t);
}

TEST(Coalescent, DepthsAreSortedWhateverTheNodeOrder)
{
    // The same depths on a tree whose interior nodes come in another order
    // of the down pass: node 5 (depth 0.4) above node 4 (depth 0.1) and a
    // separate pair at 0.3 under the root at 1.0.
    Tree *t = AllocateTree(5, 1);
    TreeNode *n = t->nodes;
    auto join = [&](int parent, int left, int right, double depth) {
        n[parent].left = &n[left];
        n[parent].right = &n[right];
        n[left].anc = &n[parent];
        n[right].anc = &n[parent];
        n[parent].nodeDepth = depth;
    };
    for (int i = 0; i < 10; i++)
        n[i].index = i;
    join(5, 0, 1, 0.4);     // ((0,1):0.4
    join(6, 2, 5, 0.1);     // depths out of order on purpose: a child above its parent
    join(7, 3, 4, 0.3);
    join(8, 6, 7, 1.0);
    n[9].left = &n[8];
    n[8].anc = &n[9];
    t->root = &n[9];
    FillTreeDownPass(t);
    double lnPrior = 0.0;
    ASSERT_EQ(LnCoalescencePriorPr(t, &lnPrior, 1.5, 0.0), 0);
    // Sorted: 0.1, 0.3, 0.4, 1.0 with 5, 4, 3, 2 lineages.
    double expected = 4.0 * std::log(1.0 / 1.5) - (20 * 0.1 + 12 * 0.2 + 6 * 0.1 + 2 * 0.6) / 1.5;
    EXPECT_NEAR(lnPrior, expected, 1e-12);
    FreeTree(t);
}

TEST(Coalescent, GrowthWithinOneMillionthIsConstantSize)
{
    Tree *t = MakeClockCaterpillar({0.2, 0.9});
    double constant = 0.0, tiny = 0.0, small = 0.0;
    ASSERT_EQ(LnCoalescencePriorPr(t, &constant, 0.8, 0.0), 0);
    ASSERT_EQ(LnCoalescencePriorPr(t, &tiny, 0.8, -1e-6), 0);
    ASSERT_EQ(LnCoalescencePriorPr(t, &small, 0.8, 1e-3), 0);
    EXPECT_EQ(tiny, constant);
    // Just outside the threshold the growth formula is used; it is close to
    // the constant-size value but not equal to it.
    EXPECT_NE(small, constant);
    EXPECT_NEAR(small, constant, 1e-2);
    FreeTree(t);
}

// Without its scratch array a prior says so on standard output and leaves
// the result alone. The address-space limit makes the allocation fail; it
// cannot be set under the address sanitizer.
#if defined(__SANITIZE_ADDRESS__)
TEST(ClockPriors, DISABLED_WithoutScratchSpaceTheResultIsLeftAlone) {}
#else
TEST(ClockPriors, WithoutScratchSpaceTheResultIsLeftAlone)
{
    Tree *t = MakeClockCaterpillar({0.2, 0.5, 1.0});
    int realCount = t->nIntNodes;
    t->nIntNodes = 1 << 29;     // asks for 4 GiB
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    struct rlimit tight = old;
    tight.rlim_cur = (rlim_t)2 << 30;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    double birthDeath = 7.0, coalescent = 8.0;
    testing::internal::CaptureStdout();
    int r1 = LnBirthDeathPriorPr(t, &birthDeath, 2.0, 0.5, 1.0);
    std::string out1 = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    int r2 = LnCoalescencePriorPr(t, &coalescent, 0.5, 0.0);
    std::string out2 = testing::internal::GetCapturedStdout();
    setrlimit(RLIMIT_AS, &old);
    t->nIntNodes = realCount;
    FreeTree(t);
    EXPECT_EQ(r1, 1);
    EXPECT_EQ(out1, "\n   ERROR: Problem allocating nt\n");
    EXPECT_EQ(birthDeath, 7.0);
    EXPECT_EQ(r2, 1);
    EXPECT_EQ(out2, "\n   ERROR: Problem allocating ct\n");
    EXPECT_EQ(coalescent, 8.0);
}
#endif

}  // namespace
