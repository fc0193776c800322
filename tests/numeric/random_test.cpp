// The minimal standard generator against its published check values, and the
// gamma and Dirichlet variates against their moments.
#include "numeric/numeric.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace {

const double kScale = 4.656612875245797e-10;

TEST(RandomNumber, PublishedCheckValueAfter10000Draws)
{
    // Park and Miller (1988): from seed 1 the 10000th seed is 1043618065.
    int seed = 1;
    for (int i = 0; i < 10000; i++)
        RandomNumber(&seed);
    EXPECT_EQ(seed, 1043618065);
}

TEST(RandomNumber, FirstDrawsFromSeedOne)
{
    // 16807^k mod (2^31 - 1)
    const int expected[] = {16807, 282475249, 1622650073, 984943658, 1144108930, 470211272,
                            101027544, 1457850878};
    int seed = 1;
    for (int e : expected) {
        double u = RandomNumber(&seed);
        EXPECT_EQ(seed, e);
        EXPECT_EQ(u, e * kScale);   // the product with the constant, not a division
    }
}

TEST(RandomNumber, EdgesOfTheWorkingRange)
{
    struct Case {
        int seed;
        int next;
    } cases[] = {
        {2147483646, 2147483647 - 16807},   // modulus less 1
        {-1, 2147483647 - 16807},           // a negative seed s behaves as s + 2147483647
        {-2147483647 - 1, 2147466840},      // the most negative int
        {127773, 2147483647 - 2836},        // Schrage's hi = 1, lo = 0
    };
    for (const Case &c : cases) {
        int seed = c.seed;
        double u = RandomNumber(&seed);
        EXPECT_EQ(seed, c.next) << "seed " << c.seed;
        EXPECT_GT(u, 0.0);
        EXPECT_LT(u, 1.0);
    }
    // the smallest value comes from seed 1, the largest stays below 1
    int seed = 1;
    EXPECT_EQ(RandomNumber(&seed), 16807 * kScale);
    EXPECT_LT(2147483646 * kScale, 1.0);
}

// Mended: a seed congruent to 0 was a fixed point (every draw 1.0, the small
// shape gamma sampler never accepting). It now steps as seed 1.
TEST(RandomNumber, SeedCongruentToZeroStepsAsSeedOne)
{
    for (int start : {0, 2147483647, -2147483647}) {
        int seed = start;
        int reference = 1;
        for (int i = 0; i < 5; i++) {
            double u = RandomNumber(&seed);
            double v = RandomNumber(&reference);
            EXPECT_EQ(seed, reference) << "start " << start << " draw " << i;
            EXPECT_EQ(u, v);
            EXPECT_LT(u, 1.0);
        }
    }
    // the gamma samplers return (no endless rejection) and follow seed 1
    int seed = 0, reference = 1;
    EXPECT_EQ(RndGamma(0.5, &seed), RndGamma(0.5, &reference));
    EXPECT_EQ(RndGamma(3.0, &seed), RndGamma(3.0, &reference));
    EXPECT_EQ(seed, reference);
}

TEST(RndGamma, ShapeOneIsOneExponentialDraw)
{
    int seed = 12345, reference = 12345;
    double x = RndGamma(1.0, &seed);
    double u = RandomNumber(&reference);
    EXPECT_EQ(x, -std::log(u));
    EXPECT_EQ(seed, reference);
}

TEST(RndGamma, NonPositiveShapePrintsAndDrawsNothing)
{
    for (double shape : {0.0, -2.0}) {
        int seed = 777;
        testing::internal::CaptureStdout();
        double x = RndGamma(shape, &seed);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(x, 0.0);
        EXPECT_EQ(seed, 777);
        EXPECT_EQ(out, "Gamma parameter less than zero\n\n");
    }
}

TEST(RndGamma, ScaledDividesByTheRate)
{
    int seed = 99, reference = 99;
    EXPECT_EQ(RndGammaScaled(2.5, 4.0, &seed), RndGamma(2.5, &reference) / 4.0);
}

// Sample mean and variance of gamma draws within four standard errors of the
// shape (mean and variance of a gamma with scale 1 both equal the shape).
TEST(RndGamma, MomentsMatchTheShape)
{
    const int N = 200000;
    for (double shape : {0.1, 0.5, 0.9, 1.0, 1.7, 4.0, 25.0}) {
        int seed = 20240601;
        double sum = 0.0, sumSq = 0.0;
        for (int i = 0; i < N; i++) {
            double x = RndGamma(shape, &seed);
            ASSERT_GE(x, 0.0);
            sum += x;
            sumSq += x * x;
        }
        double mean = sum / N;
        double var = (sumSq - N * mean * mean) / (N - 1);
        double seMean = std::sqrt(shape / N);
        double seVar = std::sqrt((2.0 * shape * shape + 6.0 * shape) / N);
        EXPECT_NEAR(mean, shape, 4.0 * seMean) << "shape " << shape;
        EXPECT_NEAR(var, shape, 4.0 * seVar) << "shape " << shape;
    }
}

// A draw depends only on the shape and the seed, not on which shape the
// samplers cached last: alternating shapes (each call recomputing the cached
// constants) give the values that the same seeds give at a fixed shape.
TEST(RndGamma, CachedShapeConstantsDoNotChangeTheDraws)
{
    const double pairs[2][2] = {{0.3, 0.7}, {2.0, 5.0}};
    for (const double *shapes : pairs) {
        std::vector<int> seedsBefore;
        std::vector<double> alternating;
        int seed = 31337;
        for (int i = 0; i < 40; i++) {
            seedsBefore.push_back(seed);
            alternating.push_back(RndGamma(shapes[i % 2], &seed));
        }
        for (int i = 0; i < 40; i += 2) {
            int s = seedsBefore[i];
            EXPECT_EQ(RndGamma(shapes[0], &s), alternating[i]) << "draw " << i;
        }
    }
}

TEST(DirichletRandomVariable, MomentsOfTheComponents)
{
    const double alpha[] = {1.0, 2.0, 3.5, 0.5};
    const int n = 4, N = 100000;
    double A = 0.0;
    for (double a : alpha)
        A += a;
    std::vector<std::vector<double>> draws(n, std::vector<double>(N));
    int seed = 4242;
    double z[n];
    for (int r = 0; r < N; r++) {
        DirichletRandomVariable(alpha, z, n, &seed);
        double total = 0.0;
        for (int i = 0; i < n; i++) {
            draws[i][r] = z[i];
            total += z[i];
        }
        ASSERT_NEAR(total, 1.0, 1e-12);
    }
    for (int i = 0; i < n; i++) {
        double mean = alpha[i] / A;
        double var = alpha[i] * (A - alpha[i]) / (A * A * (A + 1.0));
        double sampleMean = 0.0;
        for (double x : draws[i])
            sampleMean += x;
        sampleMean /= N;
        double m2 = 0.0, m4 = 0.0;
        for (double x : draws[i]) {
            double d = x - sampleMean;
            m2 += d * d;
            m4 += d * d * d * d;
        }
        m2 /= N;
        m4 /= N;
        // standard error of the sample variance from the fourth central moment
        double seVar = std::sqrt((m4 - m2 * m2) / N);
        EXPECT_NEAR(sampleMean, mean, 4.0 * std::sqrt(var / N)) << "component " << i;
        EXPECT_NEAR(m2, var, 4.0 * seVar) << "component " << i;
    }
}

TEST(DirichletRandomVariable, DrawsInIndexOrderFromOneSeed)
{
    const double alpha[] = {0.4, 3.0, 1.0};
    double z[3];
    int seed = 1001;
    DirichletRandomVariable(alpha, z, 3, &seed);
    int reference = 1001;
    double g[3];
    double total = 0.0;
    for (int i = 0; i < 3; i++) {
        g[i] = RndGamma(alpha[i], &reference);
        total = g[i] + total;
    }
    EXPECT_EQ(seed, reference);
    for (int i = 0; i < 3; i++)
        EXPECT_DOUBLE_EQ(z[i], g[i] / total);

    double one;
    const double single = 2.5;
    DirichletRandomVariable(&single, &one, 1, &seed);
    EXPECT_NEAR(one, 1.0, 1e-15);
}

// Mended: when every component draws 0.0 the vector was 0 / 0 (NaN). With
// invalid parameters it is the centre of the simplex. (Tiny valid parameters,
// whose draws underflow, no longer give the centre: see
// SmallParametersFollowTheDirichlet below.)
TEST(DirichletRandomVariable, AllComponentsZeroGiveTheCentre)
{
    int seed = 5;
    const double invalid[] = {0.0, -1.0};
    double w[2];
    testing::internal::CaptureStdout();
    DirichletRandomVariable(invalid, w, 2, &seed);
    testing::internal::GetCapturedStdout();
    EXPECT_DOUBLE_EQ(w[0], 0.5);
    EXPECT_DOUBLE_EQ(w[1], 0.5);
}

// The i-th raw moment E[X^k] of a Beta(a, A - a) component, k = 1..4.
double BetaRawMoment(double a, double A, int k)
{
    double m = 1.0;
    for (int j = 0; j < k; j++)
        m *= (a + j) / (A + j);
    return m;
}

struct SmallDirichletCase {
    const char *name;
    std::vector<double> alpha;
};

std::ostream &operator<<(std::ostream &os, const SmallDirichletCase &c) { return os << c.name; }

class SmallParametersFollowTheDirichlet : public testing::TestWithParam<SmallDirichletCase> {};

// Mended: gamma draws below 1e-37 came back as exactly 0.0, so that a small
// parameter gave components of exactly 0 or 1, and vectors with every draw at
// 0.0 were put at the centre of the simplex (3.4% of the (0.02, 0.02) draws,
// with a variance far too low). Over 10^6 draws: no component is exactly 0 or
// 1, no draw is the centre, and the mean and variance of every component are
// within four standard errors of the Dirichlet moments (the closed forms of
// its Beta marginals; the standard error of the variance from the fourth
// central moment).
TEST_P(SmallParametersFollowTheDirichlet, NoExactEdgeOrCentreAndTheMoments)
{
    const std::vector<double> &alpha = GetParam().alpha;
    const int n = (int)alpha.size(), N = 1000000;
    double A = 0.0;
    for (double a : alpha)
        A += a;
    std::vector<double> sum(n, 0.0), sumSq(n, 0.0);
    int edges = 0, centres = 0;
    std::vector<double> z(n);
    int seed = 271828;
    for (int r = 0; r < N; r++) {
        DirichletRandomVariable(alpha.data(), z.data(), n, &seed);
        double total = 0.0;
        bool centre = true;
        for (int i = 0; i < n; i++) {
            if (!(z[i] > 0.0 && z[i] < 1.0))
                edges++;
            if (z[i] != 1.0 / n)
                centre = false;
            total += z[i];
            sum[i] += z[i];
            sumSq[i] += z[i] * z[i];
        }
        centres += centre;
        ASSERT_NEAR(total, 1.0, 1e-12) << "draw " << r;
    }
    EXPECT_EQ(edges, 0);
    EXPECT_EQ(centres, 0);
    for (int i = 0; i < n; i++) {
        double m1 = BetaRawMoment(alpha[i], A, 1), m2 = BetaRawMoment(alpha[i], A, 2);
        double m3 = BetaRawMoment(alpha[i], A, 3), m4 = BetaRawMoment(alpha[i], A, 4);
        double var = m2 - m1 * m1;
        double mu4 = m4 - 4.0 * m1 * m3 + 6.0 * m1 * m1 * m2 - 3.0 * m1 * m1 * m1 * m1;
        double mean = sum[i] / N;
        double sampleVar = (sumSq[i] - N * mean * mean) / (N - 1);
        EXPECT_NEAR(mean, m1, 4.0 * std::sqrt(var / N)) << "component " << i;
        EXPECT_NEAR(sampleVar, var, 4.0 * std::sqrt((mu4 - var * var) / N)) << "component " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    DirichletRandomVariable, SmallParametersFollowTheDirichlet,
    testing::Values(SmallDirichletCase{"Symmetric0_02", {0.02, 0.02}},
                    SmallDirichletCase{"Symmetric0_005", {0.005, 0.005, 0.005}},
                    SmallDirichletCase{"Unequal0_1And3", {0.1, 3.0}},
                    SmallDirichletCase{"EveryDrawUnderflows1e_10", {1e-10, 1e-10, 1e-10}}),
    [](const testing::TestParamInfo<SmallDirichletCase> &info) { return info.param.name; });

// Vectors in which no gamma draw underflows keep the plain steps bit for bit:
// the gamma draws in index order from the one seed, each then multiplied by
// 1 / (their sum).
TEST(DirichletRandomVariable, WithoutUnderflowTheStreamIsThePlainSteps)
{
    const std::vector<double> cases[] = {{1.0, 1.0, 1.0, 1.0}, {100.0, 200.0, 300.0}};
    for (const std::vector<double> &alpha : cases) {
        const int n = (int)alpha.size();
        int seed = 8675309, reference = 8675309;
        std::vector<double> z(n), g(n);
        for (int r = 0; r < 20000; r++) {
            DirichletRandomVariable(alpha.data(), z.data(), n, &seed);
            double total = 0.0;
            for (int i = 0; i < n; i++) {
                g[i] = RndGamma(alpha[i], &reference);
                total = g[i] + total;
            }
            double f = 1.0 / total;
            ASSERT_EQ(seed, reference) << "n " << n << " draw " << r;
            for (int i = 0; i < n; i++)
                ASSERT_EQ(z[i], g[i] * f) << "n " << n << " draw " << r << " component " << i;
        }
    }
}

// Mended: an infinite shape (or a finite one from DBL_MAX / 3 up, at which the
// constant sqrt(3 s - 0.75) overflows) kept the large-shape sampler rejecting
// for ever. It is refused as a shape of 0 or below is.
TEST(RndGamma, InfiniteShapeIsRefused)
{
    for (double shape : {(double)HUGE_VAL, -(double)HUGE_VAL, (double)NAN, DBL_MAX, DBL_MAX / 3.0}) {
        int seed = 777;
        testing::internal::CaptureStdout();
        double x = RndGamma(shape, &seed);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(x, 0.0) << shape;
        EXPECT_EQ(seed, 777) << shape;
        EXPECT_EQ(out, "Gamma parameter less than zero\n\n") << shape;
    }
    int seed = 777;
    EXPECT_GT(RndGamma(5.99e307, &seed), 0.0);   // a shape just below DBL_MAX / 3 still draws
}

}  // namespace
