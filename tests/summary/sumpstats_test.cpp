// The statistics and sorts of sump in process, against closed forms: the
// strict 200-log-unit limits of the marginal likelihoods, the degenerate
// cases of the variance and the scale reduction factor, and the sorts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "summary/summary.h"

namespace {

TEST(MarginalLikelihood, AValueExactly200BelowIsKept)
{
    // Sorted ascending, one column. Arithmetic: log((e^-100 + e^-300) / 2),
    // which is -100 - log 2 in double precision; harmonic:
    // -log((e^100 + e^300) / 2) = -300 + log 2.
    std::vector<double> x = {-300.0, -100.0};
    double arith, harm;
    EXPECT_EQ(EstimateMarginalLikelihood(x.data(), 2, 1, 0, &arith, &harm), 0);
    EXPECT_NEAR(arith, -100.0 - std::log(2.0), 1e-12);
    EXPECT_NEAR(harm, -300.0 + std::log(2.0), 1e-12);
}

TEST(MarginalLikelihood, AValueFurtherAwayIsLeftOutOfEachMean)
{
    // Column 1 of rows of two values.
    std::vector<double> x = {0.0, -300.5, 0.0, -100.0};
    double arith, harm;
    EXPECT_EQ(EstimateMarginalLikelihood(x.data(), 2, 2, 1, &arith, &harm), 1);
    EXPECT_NEAR(arith, -100.0, 1e-12);
    EXPECT_NEAR(harm, -300.5, 1e-12);
}

TEST(MarginalLikelihood, OneSampleGivesItself)
{
    double x = -42.25, arith, harm;
    EXPECT_EQ(EstimateMarginalLikelihood(&x, 1, 1, 0, &arith, &harm), 0);
    EXPECT_DOUBLE_EQ(arith, -42.25);
    EXPECT_DOUBLE_EQ(harm, -42.25);
}

TEST(MeanVarianceTest, OneValueHasNoVariance)
{
    double x = 3.5, mean, variance;
    MeanVariance(&x, 1, 1, 0, &mean, &variance);
    EXPECT_EQ(mean, 3.5);
    EXPECT_EQ(variance, 0.0);
}

TEST(PotentialScaleReductionTest, UndefinedWithoutVariationWithinRuns)
{
    // Constant runs, and runs of one row each.
    std::vector<double> constant = {2, 2, 2, 2};
    EXPECT_EQ(PotentialScaleReduction(constant.data(), 2, 1, 2, 0), -1.0);
    std::vector<double> single = {1, 5};
    EXPECT_EQ(PotentialScaleReduction(single.data(), 1, 1, 2, 0), -1.0);
}

TEST(PotentialScaleReductionTest, IdenticalRunsGiveTheSmallSampleValue)
{
    // B = 0: the factor is sqrt((n - 1) / n).
    std::vector<double> x = {1, 2, 3, 1, 2, 3};
    EXPECT_NEAR(PotentialScaleReduction(x.data(), 3, 1, 2, 0), std::sqrt(2.0 / 3.0), 1e-15);
}

struct SortCase {
    const char *name;
    std::vector<double> input;
};

void PrintTo(const SortCase &c, std::ostream *os)
{
    *os << c.name;
}

class SortDoublesTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortDoublesTest, SortsAscending)
{
    std::vector<double> a = GetParam().input;
    std::vector<double> expected = a;
    std::sort(expected.begin(), expected.end());
    if (!a.empty())
        SortDoubles(a.data(), 0, (int)a.size() - 1);
    EXPECT_EQ(a, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Arrays, SortDoublesTest,
    ::testing::Values(SortCase{"One", {4.0}}, SortCase{"Sorted", {1, 2, 3, 4, 5}},
                      SortCase{"Reversed", {9, 7, 5, 3, 1, -1}}, SortCase{"AllEqual", {2, 2, 2, 2, 2, 2, 2}},
                      SortCase{"Duplicates", {3, 1, 3, 1, 2, 2, 3, 1, 0.5, 3}},
                      SortCase{"Negatives", {-0.5, 10, -3, 1e300, -1e300, 0, 7}}),
    [](const ::testing::TestParamInfo<SortCase> &info) { return std::string(info.param.name); });

TEST(SortColumns, OneColumnAndAllColumns)
{
    std::vector<double> m = {3, 30, 1, 10, 2, 20};   // three rows of two
    ASSERT_EQ(SortColumn(m.data(), 3, 2, 0), 0);
    EXPECT_EQ(m, (std::vector<double>{1, 30, 2, 10, 3, 20}));
    numSampleRows = 3;
    numSampleColumns = 2;
    ASSERT_EQ(SortAllColumns(m.data()), 0);
    EXPECT_EQ(m, (std::vector<double>{1, 10, 2, 20, 3, 30}));
}

} // namespace
