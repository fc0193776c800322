// Eigen systems of rate matrices with known spectra, reconstruction of the
// matrix from its eigen system, transition probabilities against the closed
// forms of the JC69, K80 and F81 models, of the doublet of two JC69 sites and
// of a cyclic (complex) model, and the failure paths of the decomposition.
#include "numeric/numeric.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The program sets the precision of double arithmetic at start, and so do
// these tests; it matters where they are compiled for the x87 unit.
const int precisionSet = (SetDoublePrecision(), 1);

// The matrices and vectors of one decomposition.
struct EigenSystem {
    int n;
    double **q, **evec, **invEvec;
    Complex **cEvec, **cInvEvec;
    std::vector<double> re, im, cijk;

    explicit EigenSystem(int size) : n(size), re(size), im(size), cijk(size * size * size)
    {
        q = AllocateSquareDoubleMatrix(n);
        evec = AllocateSquareDoubleMatrix(n);
        invEvec = AllocateSquareDoubleMatrix(n);
        cEvec = AllocateSquareComplexMatrix(n);
        cInvEvec = AllocateSquareComplexMatrix(n);
    }
    ~EigenSystem()
    {
        FreeSquareDoubleMatrix(q);
        FreeSquareDoubleMatrix(evec);
        FreeSquareDoubleMatrix(invEvec);
        FreeSquareComplexMatrix(cEvec);
        FreeSquareComplexMatrix(cInvEvec);
    }
    // decomposes a copy of m (GetEigens destroys its input)
    int Decompose(const std::vector<double> &m)
    {
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++)
                q[i][j] = m[i * n + j];
        int result = GetEigens(n, q, re.data(), im.data(), evec, invEvec, cEvec, cInvEvec);
        if (result == 0)
            PrecalcEigenProducts(n, cijk.data(), evec, invEvec);
        return result;
    }
    // P(t) from the eigen products, as the likelihood sums it
    double P(int i, int j, double t) const
    {
        double sum = 0.0;
        for (int k = 0; k < n; k++)
            sum += cijk[(i * n + j) * n + k] * std::exp(re[k] * t);
        return sum;
    }
};

// A reversible rate matrix from exchangeabilities r (upper triangle, row by
// row) and frequencies pi, with a zero row sum and mean rate 1.
std::vector<double> ReversibleQ(int n, const std::vector<double> &r, const std::vector<double> &pi)
{
    std::vector<double> q(n * n, 0.0);
    int k = 0;
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++, k++) {
            q[i * n + j] = r[k] * pi[j];
            q[j * n + i] = r[k] * pi[i];
        }
    double mean = 0.0;
    for (int i = 0; i < n; i++) {
        double sum = 0.0;
        for (int j = 0; j < n; j++)
            if (j != i)
                sum += q[i * n + j];
        q[i * n + i] = -sum;
        mean += pi[i] * sum;
    }
    for (double &x : q)
        x /= mean;
    return q;
}

std::vector<double> SortedCopy(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// V diag(lambda) V^-1 = Q, and V^-1 V = I.
void ExpectReconstruction(const EigenSystem &e, const std::vector<double> &q, double tol)
{
    int n = e.n;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            double sum = 0.0, id = 0.0;
            for (int k = 0; k < n; k++) {
                sum += e.evec[i][k] * e.re[k] * e.invEvec[k][j];
                id += e.invEvec[i][k] * e.evec[k][j];
            }
            EXPECT_NEAR(sum, q[i * n + j], tol) << i << "," << j;
            EXPECT_NEAR(id, i == j ? 1.0 : 0.0, tol) << i << "," << j;
        }
}

TEST(GetEigens, DiagonalMatrixIsolatesEveryEigenvalue)
{
    const std::vector<double> d = {-3.0, 0.5, 2.0, -1.25};
    EigenSystem e(4);
    std::vector<double> m(16, 0.0);
    for (int i = 0; i < 4; i++)
        m[i * 4 + i] = d[i];

    // every row isolates its eigenvalue: the balanced block is empty
    int low = -5, high = -5;
    double scale[4];
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            e.q[i][j] = m[i * 4 + j];
    BalanceMatrix(4, e.q, &low, &high, scale);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, -1);

    ASSERT_EQ(e.Decompose(m), 0);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(e.re[i], d[i]);
        EXPECT_EQ(e.im[i], 0.0);
        for (int j = 0; j < 4; j++)
            EXPECT_EQ(std::fabs(e.evec[i][j]), i == j ? 1.0 : 0.0);
    }
}

// JC69: every eigenvalue but one is -4/3; P_ii = 1/4 + 3/4 e^(-4t/3),
// P_ij = 1/4 - 1/4 e^(-4t/3).
TEST(GetEigens, JukesCantorTransitionProbabilities)
{
    std::vector<double> q = ReversibleQ(4, {1, 1, 1, 1, 1, 1}, {0.25, 0.25, 0.25, 0.25});
    EigenSystem e(4);
    ASSERT_EQ(e.Decompose(q), 0);
    std::vector<double> lambda = SortedCopy(e.re);
    EXPECT_NEAR(lambda[3], 0.0, 1e-14);
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(lambda[k], -4.0 / 3.0, 1e-14);
    ExpectReconstruction(e, q, 1e-14);
    for (double t : {0.0, 0.01, 0.1, 0.5, 1.0, 3.0, 20.0}) {
        double x = std::exp(-4.0 * t / 3.0);
        for (int i = 0; i < 4; i++) {
            double row = 0.0;
            for (int j = 0; j < 4; j++) {
                double p = e.P(i, j, t);
                EXPECT_NEAR(p, i == j ? 0.25 + 0.75 * x : 0.25 - 0.25 * x, 1e-14) << "t " << t;
                row += p;
            }
            EXPECT_NEAR(row, 1.0, 1e-14);
        }
    }
}

// The doublet matrix of two Jukes-Cantor sites (16 states, a change at one
// site at a time): eigenvalues 0, -2/3 six times and -4/3 nine times, and
// P(t) the product of the two sites' JC69 matrices over half the length each,
// P_JC(t / 2)(a, c) P_JC(t / 2)(b, d). Its repeated eigenvalues are where a
// decomposition that deflates at other than double rounding (x87 arithmetic
// at 64 bits) gets nearly dependent eigenvectors.
TEST(GetEigens, DoubletOfTwoJukesCantorSites)
{
    std::vector<double> r;
    for (int i = 0; i < 16; i++)
        for (int j = i + 1; j < 16; j++)
            r.push_back(i / 4 == j / 4 || i % 4 == j % 4 ? 1.0 : 0.0);
    std::vector<double> q = ReversibleQ(16, r, std::vector<double>(16, 1.0 / 16.0));
    EigenSystem e(16);
    ASSERT_EQ(e.Decompose(q), 0);
    std::vector<double> lambda = SortedCopy(e.re);
    for (int k = 0; k < 16; k++)
        EXPECT_NEAR(lambda[k], k < 9 ? -4.0 / 3.0 : k < 15 ? -2.0 / 3.0 : 0.0, 1e-14) << k;
    ExpectReconstruction(e, q, 1e-14);
    for (double t : {0.01, 0.1, 0.5, 2.0}) {
        double x = std::exp(-4.0 * (t / 2.0) / 3.0);
        double same = 0.25 + 0.75 * x, other = 0.25 - 0.25 * x;
        for (int i = 0; i < 16; i++)
            for (int j = 0; j < 16; j++)
                EXPECT_NEAR(e.P(i, j, t), (i / 4 == j / 4 ? same : other) * (i % 4 == j % 4 ? same : other), 1e-14)
                    << i << "," << j << " t " << t;
    }
}

// K80 with transition rate a and transversion rate b (states A C G T):
// eigenvalues 0, -4b and -2(a + b) twice.
TEST(GetEigens, KimuraSpectrumAndClosedForm)
{
    const double a = 2.0, b = 0.5;   // exchangeabilities AC AG AT CG CT GT
    std::vector<double> q = {-(a + 2 * b), b, a, b, b, -(a + 2 * b), b, a,
                             a, b, -(a + 2 * b), b, b, a, b, -(a + 2 * b)};
    EigenSystem e(4);
    ASSERT_EQ(e.Decompose(q), 0);
    std::vector<double> lambda = SortedCopy(e.re);
    EXPECT_NEAR(lambda[0], -2 * (a + b), 1e-13);
    EXPECT_NEAR(lambda[1], -2 * (a + b), 1e-13);
    EXPECT_NEAR(lambda[2], -4 * b, 1e-13);
    EXPECT_NEAR(lambda[3], 0.0, 1e-13);
    ExpectReconstruction(e, q, 1e-13);
    for (double t : {0.05, 0.4, 2.0}) {
        double e1 = std::exp(-4 * b * t), e2 = std::exp(-2 * (a + b) * t);
        EXPECT_NEAR(e.P(0, 0, t), 0.25 + 0.25 * e1 + 0.5 * e2, 1e-14);
        EXPECT_NEAR(e.P(0, 2, t), 0.25 + 0.25 * e1 - 0.5 * e2, 1e-14);   // transition
        EXPECT_NEAR(e.P(0, 1, t), 0.25 - 0.25 * e1, 1e-14);              // transversion
    }
}

// F81 (not symmetric): Q_ij = beta pi_j, beta = 1 / (1 - sum pi^2);
// P_ij(t) = pi_j + (delta_ij - pi_j) e^(-beta t).
TEST(GetEigens, Felsenstein81TransitionProbabilities)
{
    const std::vector<double> pi = {0.1, 0.2, 0.3, 0.4};
    std::vector<double> q = ReversibleQ(4, {1, 1, 1, 1, 1, 1}, pi);
    double beta = 1.0 / (1.0 - (0.01 + 0.04 + 0.09 + 0.16));
    EigenSystem e(4);
    ASSERT_EQ(e.Decompose(q), 0);
    std::vector<double> lambda = SortedCopy(e.re);
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(lambda[k], -beta, 1e-13);
    EXPECT_NEAR(lambda[3], 0.0, 1e-13);
    ExpectReconstruction(e, q, 1e-13);

    double **p = AllocateSquareDoubleMatrix(4);
    for (double t : {0.0, 0.2, 1.0, 5.0}) {
        TiProbsFromEigens(4, e.cijk.data(), e.re.data(), t, 1.0, p, nullptr, nullptr);
        double x = std::exp(-beta * t);
        for (int i = 0; i < 4; i++) {
            double row = 0.0;
            for (int j = 0; j < 4; j++) {
                EXPECT_NEAR(p[i][j], pi[j] + ((i == j ? 1.0 : 0.0) - pi[j]) * x, 1e-14);
                row += p[i][j];
            }
            EXPECT_NEAR(row, 1.0, 1e-14);
        }
    }
    FreeSquareDoubleMatrix(p);
}

// A general reversible model with unequal rates and frequencies (its spectrum
// computed once with NumPy: numpy.linalg.eigvals of this matrix), and a
// 20-state model whose eigen system must rebuild the matrix.
TEST(GetEigens, GeneralReversibleModels)
{
    std::vector<double> q = ReversibleQ(4, {1.0, 4.5, 0.7, 0.9, 6.0, 1.3}, {0.35, 0.15, 0.2, 0.3});
    EigenSystem e(4);
    ASSERT_EQ(e.Decompose(q), 0);
    std::vector<double> lambda = SortedCopy(e.re);
    const double numpy[4] = {-1.98675846547578, -1.79314506932885, -0.567522935783605, 0.0};
    for (int k = 0; k < 4; k++)
        EXPECT_NEAR(lambda[k], numpy[k], 1e-13);
    ExpectReconstruction(e, q, 1e-13);
    for (int i = 0; i < 4; i++) {
        double row = 0.0;
        for (int j = 0; j < 4; j++) {
            EXPECT_NEAR(e.P(i, j, 0.0), i == j ? 1.0 : 0.0, 1e-14);   // P(0) = I
            row += e.P(i, j, 0.7);
        }
        EXPECT_NEAR(row, 1.0, 1e-14);
    }

    const int n = 20;
    std::vector<double> r(n * (n - 1) / 2), pi(n);
    int seed = 7;
    for (double &x : r)
        x = 0.05 + 3.0 * RandomNumber(&seed);
    double total = 0.0;
    for (double &x : pi)
        total += (x = 0.2 + RandomNumber(&seed));
    for (double &x : pi)
        x /= total;
    std::vector<double> q20 = ReversibleQ(n, r, pi);
    EigenSystem e20(n);
    ASSERT_EQ(e20.Decompose(q20), 0);
    ExpectReconstruction(e20, q20, 1e-12);
}

// The matrix of the balancing example: column 2 isolates an eigenvalue
// (scale[0] = 2, low = 1); the eigenvalues are 7 and (5 +- sqrt 33) / 2, and
// every eigenvector survives the back transformation: A v = lambda v.
TEST(GetEigens, NonSymmetricMatrixWithAnIsolatedColumn)
{
    const std::vector<double> a = {1, 2, 0, 3, 4, 0, 5, 6, 7};
    double **m = AllocateSquareDoubleMatrix(3);
    double **z = AllocateSquareDoubleMatrix(3);
    for (int i = 0; i < 9; i++)
        m[i / 3][i % 3] = a[i];
    int low, high;
    double scale[3];
    BalanceMatrix(3, m, &low, &high, scale);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(scale[0], 2.0);

    for (int i = 0; i < 9; i++)
        m[i / 3][i % 3] = a[i];
    double wr[3], wi[3];
    int hess[3] = {0, 0, 0};
    ASSERT_EQ(ComputeEigenSystem(3, m, wr, wi, z, hess, scale), 0);
    std::vector<double> lambda = SortedCopy({wr[0], wr[1], wr[2]});
    EXPECT_NEAR(lambda[0], (5 - std::sqrt(33.0)) / 2, 1e-13);
    EXPECT_NEAR(lambda[1], (5 + std::sqrt(33.0)) / 2, 1e-13);
    EXPECT_NEAR(lambda[2], 7.0, 1e-13);
    for (int k = 0; k < 3; k++) {
        double norm = 0.0;
        for (int i = 0; i < 3; i++) {
            double av = 0.0;
            for (int j = 0; j < 3; j++)
                av += a[i * 3 + j] * z[j][k];
            EXPECT_NEAR(av, wr[k] * z[i][k], 1e-12) << "vector " << k;
            norm += z[i][k] * z[i][k];
        }
        EXPECT_GT(norm, 1e-6);
    }
    FreeSquareDoubleMatrix(m);
    FreeSquareDoubleMatrix(z);
}

TEST(GetEigens, RotationHasThePairPlusIThenMinusI)
{
    EigenSystem e(2);
    ASSERT_EQ(e.Decompose({0, -1, 1, 0}), 1);
    EXPECT_NEAR(e.re[0], 0.0, 1e-15);
    EXPECT_NEAR(e.re[1], 0.0, 1e-15);
    EXPECT_NEAR(e.im[0], 1.0, 1e-15);
    EXPECT_NEAR(e.im[1], -1.0, 1e-15);
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++) {
            std::complex<double> sum = 0.0;
            for (int k = 0; k < 2; k++)
                sum += std::complex<double>(e.cInvEvec[i][k].re, e.cInvEvec[i][k].im) *
                       std::complex<double>(e.cEvec[k][j].re, e.cEvec[k][j].im);
            EXPECT_NEAR(sum.real(), i == j ? 1.0 : 0.0, 1e-14);
            EXPECT_NEAR(sum.imag(), 0.0, 1e-14);
        }
}

// The cyclic model A -> C -> G -> A at rate 1 (not reversible) has the
// eigenvalues 0 and -3/2 +- i sqrt(3)/2, and
// P_{i, i+k}(t) = 1/3 + 2/3 e^(-3t/2) cos(sqrt(3) t / 2 - 2 pi k / 3).
TEST(GetEigens, CyclicModelWithComplexEigenvalues)
{
    const std::vector<double> q = {-1, 1, 0, 0, -1, 1, 1, 0, -1};
    EigenSystem e(3);
    ASSERT_EQ(e.Decompose(q), 1);
    std::vector<std::complex<double>> lambda;
    int pairStart = -1;
    for (int k = 0; k < 3; k++) {
        lambda.emplace_back(e.re[k], e.im[k]);
        if (e.im[k] > 0.0)
            pairStart = k;
    }
    ASSERT_GE(pairStart, 0);
    ASSERT_LT(pairStart, 2);
    EXPECT_NEAR(e.re[pairStart], -1.5, 1e-14);
    EXPECT_NEAR(e.im[pairStart], std::sqrt(3.0) / 2, 1e-14);
    EXPECT_NEAR(e.im[pairStart + 1], -std::sqrt(3.0) / 2, 1e-14);   // the conjugate follows
    EXPECT_NEAR(e.re[pairStart == 0 ? 2 : 0], 0.0, 1e-14);                // the real eigenvalue

    auto C = [](Complex z) { return std::complex<double>(z.re, z.im); };
    for (double t : {0.0, 0.3, 1.0, 4.0}) {
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++) {
                std::complex<double> p = 0.0, qq = 0.0;
                for (int k = 0; k < 3; k++) {
                    p += C(e.cEvec[i][k]) * std::exp(lambda[k] * t) * C(e.cInvEvec[k][j]);
                    qq += C(e.cEvec[i][k]) * lambda[k] * C(e.cInvEvec[k][j]);
                }
                int step = (j - i + 3) % 3;
                double expected = 1.0 / 3 + 2.0 / 3 * std::exp(-1.5 * t) *
                                                 std::cos(std::sqrt(3.0) / 2 * t - 2 * M_PI * step / 3);
                EXPECT_NEAR(p.real(), expected, 1e-14) << "t " << t;
                EXPECT_NEAR(p.imag(), 0.0, 1e-14);
                EXPECT_NEAR(qq.real(), q[i * 3 + j], 1e-14);   // V diag(lambda) V^-1 = Q
                EXPECT_NEAR(qq.imag(), 0.0, 1e-14);
            }
        }
    }
}

// The Pade exponential, a second road to the transition probabilities; its
// degree is chosen for an approximation error of 1e-7.
TEST(MatrixExponential, PadeAgreesWithTheClosedForms)
{
    EXPECT_EQ(PadeTermCount(1e-7), 4);
    EXPECT_EQ(Factorial(5), 120.0);
    std::vector<double> jc = ReversibleQ(4, {1, 1, 1, 1, 1, 1}, {0.25, 0.25, 0.25, 0.25});
    double **q = AllocateSquareDoubleMatrix(4);
    double **p = AllocateSquareDoubleMatrix(4);
    double **dP = AllocateSquareDoubleMatrix(4);
    double **d2P = AllocateSquareDoubleMatrix(4);
    for (int i = 0; i < 16; i++)
        q[i / 4][i % 4] = jc[i];
    for (double length : {0.0, 0.05, 0.8, 6.0}) {
        ASSERT_EQ(TiProbsUsingPade(4, q, 1.0, length, p, dP, d2P), 0);
        double x = std::exp(-4.0 * length / 3.0);
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) {
                EXPECT_NEAR(p[i][j], i == j ? 0.25 + 0.75 * x : 0.25 - 0.25 * x, 1e-7) << length;
                // dP = Q P is the derivative of P with respect to the length
                EXPECT_NEAR(dP[i][j], i == j ? -x : x / 3.0, 1e-7) << length;
            }
    }
    FreeSquareDoubleMatrix(q);
    FreeSquareDoubleMatrix(p);
    FreeSquareDoubleMatrix(dP);
    FreeSquareDoubleMatrix(d2P);
}

TEST(TiProbsFromEigens, DerivativesMatchTheClosedForm)
{
    std::vector<double> q = ReversibleQ(4, {1, 1, 1, 1, 1, 1}, {0.25, 0.25, 0.25, 0.25});
    EigenSystem e(4);
    ASSERT_EQ(e.Decompose(q), 0);
    double **p = AllocateSquareDoubleMatrix(4);
    double **d1 = AllocateSquareDoubleMatrix(4);
    double **d2 = AllocateSquareDoubleMatrix(4);
    const double rate = 1.5, length = 0.4;   // derivatives with respect to the length
    TiProbsFromEigens(4, e.cijk.data(), e.re.data(), length, rate, p, d1, d2);
    double c = -4.0 / 3.0 * rate, x = std::exp(c * length);
    EXPECT_NEAR(p[0][0], 0.25 + 0.75 * x, 1e-14);
    EXPECT_NEAR(d1[0][0], 0.75 * c * x, 1e-14);
    EXPECT_NEAR(d2[0][1], -0.25 * c * c * x, 1e-14);
    FreeSquareDoubleMatrix(p);
    FreeSquareDoubleMatrix(d1);
    FreeSquareDoubleMatrix(d2);
}

// Mended: a failed decomposition is reported (status 1 after the message),
// never a half-transformed system; the QR iteration stops at its budget.
TEST(GetEigens, FailedDecompositionIsReported)
{
    for (double bad : {NAN, INFINITY}) {
        EigenSystem e(4);
        std::vector<double> q = ReversibleQ(4, {1, 2, 1, 1, 2, 1}, {0.25, 0.25, 0.25, 0.25});
        q[6] = bad;
        testing::internal::CaptureStdout();
        int result = e.Decompose(q);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 1);
        EXPECT_EQ(out, "   Error in ComputeEigenSystem.\n");
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(e.re[i], 0.0);
            EXPECT_EQ(e.im[i], 0.0);   // nothing claims to be complex
            for (int j = 0; j < 4; j++) {
                EXPECT_EQ(e.evec[i][j], 0.0);
                EXPECT_EQ(e.invEvec[i][j], 0.0);
                EXPECT_EQ(e.cEvec[i][j].re, 0.0);
                EXPECT_EQ(e.cInvEvec[i][j].im, 0.0);
            }
        }
    }
}

TEST(HessenbergQrEigen, StopsWhenTheIterationBudgetRunsOut)
{
    // Unreduced Hessenberg matrix whose subdiagonal can never become
    // negligible: not a number in the corner.
    const int n = 5;
    double **h = AllocateSquareDoubleMatrix(n);
    double **z = AllocateSquareDoubleMatrix(n);
    double wr[n], wi[n];
    for (int i = 0; i < n; i++) {
        h[i][i] = 1.0 + i;
        if (i > 0)
            h[i][i - 1] = 1.0;
        if (i + 1 < n)
            h[i][i + 1] = 0.5;
    }
    h[n - 1][n - 2] = NAN;
    SetToIdentity(n, z);
    int code = HessenbergQrEigen(n, 0, n - 1, h, wr, wi, z);
    EXPECT_GE(code, 2);
    EXPECT_LT(code, n);
    FreeSquareDoubleMatrix(h);
    FreeSquareDoubleMatrix(z);
}

}  // namespace

namespace {

// No memory for the work vectors ends the program with status 1 (it ended it
// with 0). A dimension of -1 asks for more than the address space holds.
void GetEigensWithoutMemory()
{
    fflush(stdout);
    dup2(fileno(stderr), fileno(stdout));   // LogPrint's output, for matching
    double re[1], im[1];
    GetEigens(-1, nullptr, re, im, nullptr, nullptr, nullptr, nullptr);
}

TEST(GetEigensDeathTest, NoMemoryForTheWorkVectors)
{
    EXPECT_EXIT(GetEigensWithoutMemory(), testing::ExitedWithCode(1),
                "   Error: Problem in GetEigens\n");
}

}  // namespace
