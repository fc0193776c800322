// Special functions, quantiles and rate categories against a table of
// reference values computed once with SciPy (make_special_table.py), and the
// edge cases of the comparisons and error values.
#include "numeric/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#ifndef CLD_SOURCE_DIR
#define CLD_SOURCE_DIR "."
#endif

namespace {

struct TableRow {
    std::string function;
    std::vector<double> args;
    double expected;
    double tolerance;
    int line;
};

std::vector<TableRow> ReadTable()
{
    std::vector<TableRow> rows;
    std::ifstream in(CLD_SOURCE_DIR "/tests/numeric/special_table.txt");
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        line++;
        if (text.empty() || text[0] == '#')
            continue;
        std::istringstream fields(text);
        TableRow row;
        int nArgs = 0;
        fields >> row.function >> nArgs;
        row.args.resize(nArgs);
        for (double &a : row.args)
            fields >> a;
        fields >> row.expected >> row.tolerance;
        row.line = line;
        if (fields)
            rows.push_back(row);
    }
    return rows;
}

// The value of one table row by our code. Vector results are computed whole
// and the element named by the last argument is returned.
double Evaluate(const TableRow &row)
{
    const std::vector<double> &a = row.args;
    const std::string &f = row.function;
    if (f == "LnGamma")
        return LnGamma(a[0]);
    if (f == "IncompleteGamma")
        return IncompleteGamma(a[0], a[1], LnGamma(a[1]));
    if (f == "PointChi2")
        return PointChi2(a[0], a[1]);
    if (f == "PointGamma")
        return PointGamma(a[0], a[1], a[2]);
    if (f == "PointNormal")
        return PointNormal(a[0]);
    if (f == "CdfNormal")
        return CdfNormal(a[0]);
    if (f == "BivariateNormalTail")
        return BivariateNormalTail(a[0], a[1], a[2]);
    if (f == "CdfBivariateNormal")
        return CdfBivariateNormal(a[0], a[1], a[2]);
    if (f == "OwenTFunction")
        return OwenTFunction(a[0], a[1], a[2], a[3]);
    if (f == "IncompleteBetaFunction")
        return IncompleteBetaFunction(a[0], a[1], a[2]);
    if (f == "BetaQuantile")
        return BetaQuantile(a[0], a[1], a[2]);
    if (f == "DiscreteGammaMean" || f == "DiscreteGammaMedian") {
        int K = (int)a[2];
        std::vector<double> rates(K);
        EXPECT_EQ(DiscreteGamma(rates.data(), a[0], a[1], K, f == "DiscreteGammaMedian"), 0);
        return rates[(int)a[3]];
    }
    if (f == "DiscreteBeta") {
        int K = (int)a[2];
        std::vector<double> values(K);
        DiscreteBeta(a[0], a[1], values.data(), K);
        return values[(int)a[3]];
    }
    if (f == "AdgammaCategoryMatrix") {
        int K = (int)a[1];
        std::vector<double> M(K * K);
        EXPECT_EQ(AdgammaCategoryMatrix(M.data(), a[0], K), 0);
        return M[(int)a[2]];
    }
    ADD_FAILURE() << "unknown function " << f;
    return NAN;
}

TEST(SpecialFunctions, MatchReferenceTable)
{
    std::vector<TableRow> rows = ReadTable();
    ASSERT_GT(rows.size(), 200u) << "reference table missing or short";
    std::map<std::string, int> count;
    for (const TableRow &row : rows) {
        double got = Evaluate(row);
        double bound = row.tolerance * std::fmax(1.0, std::fabs(row.expected));
        EXPECT_NEAR(got, row.expected, bound) << row.function << " at table line " << row.line;
        count[row.function]++;
    }
    // every function of the table was exercised
    EXPECT_EQ(count.size(), 15u);
}

}  // namespace

namespace {

TEST(AreDoublesEqual, ToleranceIsInclusive)
{
    struct Case {
        double x, y, tol;
        int equal;
    } cases[] = {
        {1.0, 1.0 + 1e-31, 1e-30, 1},
        {0.0, 2e-30, 1e-30, 0},
        {0.5, 0.25, 0.25, 1},     // a difference equal to the tolerance counts as equal
        {0.25, 0.5, 0.25, 1},
        {0.0, -0.5000001, 0.5, 0},
        {3.0, 3.0, 0.0, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AreDoublesEqual(c.x, c.y, c.tol), c.equal) << c.x << " " << c.y << " " << c.tol;
}

TEST(SpecialFunctions, EdgeValues)
{
    EXPECT_NEAR(LnGamma(1.0), 0.0, 1e-10);
    EXPECT_NEAR(LnGamma(2.0), 0.0, 1e-10);
    EXPECT_EQ(IncompleteGamma(0.0, 2.5, LnGamma(2.5)), 0.0);
    EXPECT_EQ(IncompleteGamma(0.0, 0.0, 0.0), 0.0);           // 0 for any alpha
    EXPECT_EQ(IncompleteGamma(-1.0, 2.0, LnGamma(2.0)), -1.0);
    EXPECT_EQ(IncompleteGamma(1.0, 0.0, 0.0), -1.0);
    EXPECT_EQ(CdfNormal(0.0), 0.5);
    EXPECT_EQ(CdfNormal(10.5), 1.0);
    EXPECT_EQ(CdfNormal(-10.5), 0.0);
    EXPECT_NEAR(PointNormal(0.5), 0.0, 1e-7);
    EXPECT_EQ(PointNormal(0.0), -9999.0);
    EXPECT_EQ(PointNormal(1.0), -9999.0);
    EXPECT_NEAR(PointChi2(0.95, 1.0), 3.841459, 1e-5);
    EXPECT_EQ(PointChi2(1e-6, 2.0), -1.0);
    EXPECT_EQ(PointChi2(0.9999999, 2.0), -1.0);
    EXPECT_EQ(PointChi2(0.5, 0.0), -1.0);
    EXPECT_EQ(IncompleteBetaFunction(2.0, 3.0, 0.0), 0.0);
    EXPECT_EQ(IncompleteBetaFunction(2.0, 3.0, 1.0), 1.0);
    // equal and opposite variables: no integral is taken
    EXPECT_NEAR(BivariateNormalTail(0.5, 0.5, 1.0), 1.0 - CdfNormal(0.5), 1e-12);
    EXPECT_NEAR(BivariateNormalTail(-0.5, -0.2, -1.0), CdfNormal(0.2) - CdfNormal(-0.5), 1e-12);
    EXPECT_EQ(BivariateNormalTail(0.5, 0.2, -1.0), 0.0);
    // Owen's T at its limits
    EXPECT_EQ(OwenTFunction(1.0, 0.0, 1.0, 1.0), 0.0);
    EXPECT_NEAR(OwenTFunction(0.8, 1.0, 1.0, 0.0), 0.5 * (1.0 - CdfNormal(0.8)), 1e-12);
}

// Mended: the iterations had no bound; arguments that never converge (not a
// number, or far beyond any model's range) now give the error value.
TEST(SpecialFunctions, NonConvergingIterationsGiveTheErrorValue)
{
    EXPECT_EQ(IncompleteGamma(NAN, 2.0, LnGamma(2.0)), -1.0);
    EXPECT_EQ(IncompleteGamma(2.0, NAN, 0.0), -1.0);
    // the series just below alpha = 5e11 would need millions of terms
    EXPECT_EQ(IncompleteGamma(5e11 - 1e3, 5e11, LnGamma(5e11)), -1.0);
    EXPECT_EQ(PointChi2(NAN, 2.0), -1.0);
    EXPECT_EQ(PointChi2(0.5, NAN), -1.0);
    testing::internal::CaptureStdout();
    double ch = PointChi2(0.5, 1e12);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ch, -1.0);
    EXPECT_EQ(out, "   Error: Problem in PointChi2");
}

TEST(DiscreteGamma, PublishedShapesWithFourCategories)
{
    // Category means and medians of shape 0.5 and 1 with four categories
    // (Yang 1994), to six decimals as SciPy computes them (gamma.ppf for the
    // boundaries and medians, gammainc of shape + 1 for the means).
    struct Case {
        double alpha;
        int median;
        double rates[4];
    } cases[] = {
        {0.5, 0, {0.033388, 0.251916, 0.820268, 2.894428}},
        {0.5, 1, {0.029078, 0.280715, 0.924773, 2.765435}},
        {1.0, 0, {0.136954, 0.476752, 1.000000, 2.386294}},
        {1.0, 1, {0.145784, 0.513132, 1.070831, 2.270253}},
    };
    for (const Case &c : cases) {
        double rates[4];
        EXPECT_EQ(DiscreteGamma(rates, c.alpha, c.alpha, 4, c.median), 0);
        double sum = 0.0;
        for (int i = 0; i < 4; i++) {
            EXPECT_NEAR(rates[i], c.rates[i], 1e-6) << c.alpha << " " << c.median << " " << i;
            sum += rates[i];
        }
        EXPECT_NEAR(sum, 4.0, 1e-10);
    }
    double one;
    EXPECT_EQ(DiscreteGamma(&one, 0.7, 2.0, 1, 0), 0);
    EXPECT_NEAR(one, 0.35, 1e-15);
}

// Mended: a failed quantile was passed on as a rate with status 0.
TEST(DiscreteGamma, FailedQuantileIsReported)
{
    double rates[4];
    EXPECT_EQ(DiscreteGamma(rates, -1.0, 1.0, 4, 0), 1);
    EXPECT_EQ(DiscreteGamma(rates, -1.0, 1.0, 4, 1), 1);
}

TEST(DiscreteBeta, SymmetricForEqualParameters)
{
    double v[5];
    DiscreteBeta(2.0, 2.0, v, 5);
    for (int i = 0; i < 5; i++)
        EXPECT_NEAR(v[i] + v[4 - i], 1.0, 2e-6);
    EXPECT_NEAR(v[2], 0.5, 2e-6);
}

TEST(AdgammaCategoryMatrix, RowsAreProbabilities)
{
    const int K = 4;
    double M[K * K];
    EXPECT_EQ(AdgammaCategoryMatrix(M, 0.0, K), 0);
    for (double m : M)
        EXPECT_NEAR(m, 1.0 / K, 1e-7);
    for (double rho : {0.3, 0.95, -0.6}) {
        EXPECT_EQ(AdgammaCategoryMatrix(M, rho, K), 0);
        for (int i = 0; i < K; i++) {
            double sum = 0.0;
            for (int j = 0; j < K; j++) {
                EXPECT_GE(M[i * K + j], 0.0);
                sum += M[i * K + j];
            }
            EXPECT_NEAR(sum, 1.0, 1e-12);
        }
    }
}

// Mended: the routine keeps its quantiles in a local array of 20; more than
// 21 categories overran it.
TEST(AdgammaCategoryMatrix, TooManyCategoriesIsRefused)
{
    std::vector<double> M(22 * 22, -7.0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(AdgammaCategoryMatrix(M.data(), 0.5, 22), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "   Error: Too many categories in AdgammaCategoryMatrix\n");
    EXPECT_EQ(M[0], -7.0);
    std::vector<double> ok(21 * 21);
    EXPECT_EQ(AdgammaCategoryMatrix(ok.data(), 0.5, 21), 0);
}

// Mended: with a denominator of a exactly 0 the sign of a was taken from the
// product aNum * aDen, which is then 0 (or -0), so a -> -infinity gave the
// limit of +infinity. T(1, +-infinity) = +-(1 - Phi(1)) / 2, with
// Phi(1) = 0.8413447460685429 (the standard normal distribution function).
struct OwenTLimitCase {
    const char *name;
    double aNum, aDen;
    double sign;
};

std::ostream &operator<<(std::ostream &os, const OwenTLimitCase &c) { return os << c.name; }

class OwenTInfiniteA : public testing::TestWithParam<OwenTLimitCase> {};

TEST_P(OwenTInfiniteA, KeepsTheSignOfA)
{
    const OwenTLimitCase &c = GetParam();
    const double limit = 0.5 * (1.0 - 0.8413447460685429);
    EXPECT_NEAR(OwenTFunction(1.0, 1.0, c.aNum, c.aDen), c.sign * limit, 1e-8);
}

INSTANTIATE_TEST_SUITE_P(
    OwenTFunction, OwenTInfiniteA,
    testing::Values(OwenTLimitCase{"PlusOverZero", 1.0, 0.0, 1.0},
                    OwenTLimitCase{"MinusOverZero", -1.0, 0.0, -1.0},
                    OwenTLimitCase{"PlusOverMinusZero", 1.0, -0.0, 1.0},
                    OwenTLimitCase{"MinusOverMinusZero", -1.0, -0.0, -1.0},
                    OwenTLimitCase{"PlusOverTiny", 1.0, 1e-36, 1.0},
                    OwenTLimitCase{"MinusOverTiny", -1.0, 1e-36, -1.0},
                    OwenTLimitCase{"PlusOverMinusTiny", 1.0, -1e-36, -1.0},
                    OwenTLimitCase{"MinusOverMinusTiny", -1.0, -1e-36, 1.0},
                    // the product aNum * aDen underflows to 0 here
                    OwenTLimitCase{"TinyMinusOverTiny", -1e-300, 1e-36, -1.0}),
    [](const testing::TestParamInfo<OwenTLimitCase> &info) { return info.param.name; });

// Mended: arguments that wrote out of bounds or gave a NaN result with status
// 0 are refused with status 1 and a message, and the output is not written.
struct RefusedCase {
    const char *name;
    int (*call)(double *out);   // out has room for 4 x 4 doubles
    const char *message;
};

std::ostream &operator<<(std::ostream &os, const RefusedCase &c) { return os << c.name; }

class RefusedArguments : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedArguments, StatusOneAndNothingWritten)
{
    const RefusedCase &c = GetParam();
    std::vector<double> out(1 + 16, -7.0);   // out[0] guards against a write before the start
    testing::internal::CaptureStdout();
    int status = c.call(out.data() + 1);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(printed, c.message);
    for (double v : out)
        EXPECT_EQ(v, -7.0);
}

INSTANTIATE_TEST_SUITE_P(
    NumericalLibrary, RefusedArguments,
    testing::Values(
        RefusedCase{"DiscreteGammaNoCategories",
                    [](double *r) { return DiscreteGamma(r, 0.5, 0.5, 0, 0); },
                    "   Error: Too few categories in DiscreteGamma\n"},
        RefusedCase{"DiscreteGammaNegativeCategoriesMedian",
                    [](double *r) { return DiscreteGamma(r, 0.5, 0.5, -3, 1); },
                    "   Error: Too few categories in DiscreteGamma\n"},
        RefusedCase{"AdgammaRhoAboveOne",
                    [](double *m) { return AdgammaCategoryMatrix(m, 1.5, 4); },
                    "   Error: Correlation outside [-1, 1] in AdgammaCategoryMatrix\n"},
        RefusedCase{"AdgammaRhoBelowMinusOne",
                    [](double *m) { return AdgammaCategoryMatrix(m, -1.0001, 4); },
                    "   Error: Correlation outside [-1, 1] in AdgammaCategoryMatrix\n"},
        RefusedCase{"AdgammaRhoNotANumber",
                    [](double *m) { return AdgammaCategoryMatrix(m, NAN, 4); },
                    "   Error: Correlation outside [-1, 1] in AdgammaCategoryMatrix\n"}),
    [](const testing::TestParamInfo<RefusedCase> &info) { return info.param.name; });

// The bounds themselves are still taken: K = 1, and rho = +-1.
TEST(RefusedArguments, BoundsAreAccepted)
{
    double one = -7.0;
    EXPECT_EQ(DiscreteGamma(&one, 0.5, 0.5, 1, 0), 0);
    EXPECT_NEAR(one, 1.0, 1e-15);
    const int K = 4;
    for (double rho : {1.0, -1.0}) {
        double M[K * K];
        EXPECT_EQ(AdgammaCategoryMatrix(M, rho, K), 0) << rho;
        for (int i = 0; i < K; i++) {
            double sum = 0.0;
            for (int j = 0; j < K; j++) {
                EXPECT_TRUE(M[i * K + j] >= 0.0) << rho << " " << i << " " << j;
                sum += M[i * K + j];
            }
            EXPECT_NEAR(sum, 1.0, 1e-12) << rho << " row " << i;
        }
    }
}

// Mended: a log-gamma argument that is not a number gave NaN, not the error
// value; on both roads (series and continued fraction).
TEST(SpecialFunctions, IncompleteGammaWithoutALogGammaGivesTheErrorValue)
{
    EXPECT_EQ(IncompleteGamma(0.5, 2.0, NAN), -1.0);
    EXPECT_EQ(IncompleteGamma(5.0, 2.0, NAN), -1.0);
    EXPECT_EQ(IncompleteGamma(0.0, 2.0, NAN), 0.0);   // |x| below 1e-30 is 0 first, as for any alpha
}

// The fatal paths end the program with status 1 (they ended it with 0, which
// a script reads as success). The messages go through LogPrint to standard
// output, which the death statement sends to standard error for matching.
void ToStderr()
{
    fflush(stdout);
    dup2(fileno(stderr), fileno(stdout));
}

TEST(FatalErrorsDeathTest, IncompleteBetaOutsideTheUnitInterval)
{
    EXPECT_EXIT((ToStderr(), IncompleteBetaFunction(2.0, 3.0, 1.5)), testing::ExitedWithCode(1),
                "   Error: Problem in IncompleteBetaFunction\\.\n");
    EXPECT_EXIT((ToStderr(), IncompleteBetaFunction(2.0, 3.0, -0.1)), testing::ExitedWithCode(1),
                "Problem in IncompleteBetaFunction");
}

TEST(FatalErrorsDeathTest, BetaContinuedFractionNotConverging)
{
    EXPECT_EXIT((ToStderr(), BetaCf(1e6, 1e6, 0.5)), testing::ExitedWithCode(1),
                "   Error in BetaCf\\.\n");
}

}  // namespace
