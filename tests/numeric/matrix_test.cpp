// Square matrices: layout, products and powers against closed forms, LU
// decomposition and inversion against the defining identities, complex
// arithmetic against std::complex, and the fatal allocation paths.
#include "numeric/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <string>

#include <unistd.h>

// Let a failed huge allocation return nullptr under AddressSanitizer too, as
// calloc does without it.
extern "C" const char *__asan_default_options()
{
    // The AddressSanitizer runtime calls this function by name at startup. Without the option it
    // would abort on the oversized requests of the death tests at the end, and neither the
    // expected message nor exit status 1 would appear.
    return "allocator_may_return_null=1";
}

namespace {

// Reads n * n values row by row and does not check the length of the list, so a shorter list would
// be read past its end. Only the top left n by n corner is written; a larger matrix keeps its
// other elements.
void Fill(int n, double **m, std::initializer_list<double> values)
{
    auto v = values.begin();
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            m[i][j] = *v++;
}

TEST(SquareMatrix, OneZeroFilledBlockWithRowPointers)
{
    const int n = 5;
    double **d = AllocateSquareDoubleMatrix(n);
    int **k = AllocateSquareIntegerMatrix(n);
    Complex **c = AllocateSquareComplexMatrix(n);
    for (int i = 0; i < n; i++) {
        // Row i starts i * n elements into one block, so row 2 of this 5 by 5 matrix starts at
        // element 10. Code that walks the whole matrix from d[0] depends on this.
        EXPECT_EQ(d[i], d[0] + i * n);
        EXPECT_EQ(k[i], k[0] + i * n);
        EXPECT_EQ(c[i], c[0] + i * n);
        for (int j = 0; j < n; j++) {
            EXPECT_EQ(d[i][j], 0.0);
            EXPECT_EQ(k[i][j], 0);
            EXPECT_EQ(c[i][j].re, 0.0);
            EXPECT_EQ(c[i][j].im, 0.0);
        }
    }
    // re before im, two doubles per element
    EXPECT_EQ(sizeof(Complex), 2 * sizeof(double));
    EXPECT_EQ((void *)&c[0][0].im, (void *)((double *)c[0] + 1));
    FreeSquareDoubleMatrix(d);
    FreeSquareIntegerMatrix(k);
    FreeSquareComplexMatrix(c);
}

TEST(SquareMatrix, ProductInPlaceEqualsSeparateResult)
{
    const int n = 3;
    double **a = AllocateSquareDoubleMatrix(n);
    double **b = AllocateSquareDoubleMatrix(n);
    double **p = AllocateSquareDoubleMatrix(n);
    Fill(n, a, {1, 2, 3, 4, 5, 6, 7, 8, 10});
    Fill(n, b, {-1, 0, 2, 1, 1, 0, 3, -2, 1});
    // The first row is (1, 2, 3) times the columns of b: -1 + 2 + 9 = 10, 0 + 2 - 6 = -4 and 2 + 0
    // + 3 = 5. Small integers are exact in a double, hence the comparison without a tolerance.
    const double expected[3][3] = {{10, -4, 5}, {19, -7, 14}, {31, -12, 24}};
    // The separate product has to come first, since the next call overwrites a.
    MultiplyMatrices(n, a, b, p);
    MultiplyMatrices(n, a, b, a);   // the result may be an input
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            EXPECT_EQ(p[i][j], expected[i][j]);
            EXPECT_EQ(a[i][j], expected[i][j]);
        }
    FreeSquareDoubleMatrix(a);
    FreeSquareDoubleMatrix(b);
    FreeSquareDoubleMatrix(p);
}

// A two-state transition matrix [[1 - a, a], [b, 1 - b]] has the closed-form
// power pi + (1 - a - b)^k (I - pi), with pi the rows of stationary
// probabilities (b, a) / (a + b).
TEST(SquareMatrix, PowersMatchTheClosedForm)
{
    const double a = 0.3, b = 0.1;
    double **m = AllocateSquareDoubleMatrix(2);
    double **r = AllocateSquareDoubleMatrix(2);
    double **chain = AllocateSquareDoubleMatrix(2);
    // Each row sums to 1. With these values pi is (0.25, 0.75) and the factor 1 - a - b is 0.6.
    Fill(2, m, {1 - a, a, b, 1 - b});
    // The chain starts as the first power, so the loop multiplies it only from power 2 on.
    CopyDoubleMatrix(2, m, chain);
    const double pi[2] = {b / (a + b), a / (a + b)};
    for (int power = 1; power <= 12; power++) {
        ASSERT_EQ(MultiplyMatrixNTimes(2, m, power, r), 0);
        // For power 2, f is 0.36 and the formula gives r[0][0] = 0.25 + 0.36 * 0.75 = 0.52, the
        // same as 0.7 * 0.7 + 0.3 * 0.1 by direct multiplication.
        double f = std::pow(1.0 - a - b, power);
        for (int i = 0; i < 2; i++)
            for (int j = 0; j < 2; j++)
                EXPECT_NEAR(r[i][j], pi[j] + f * ((i == j ? 1.0 : 0.0) - pi[j]), 1e-14)
                    << "power " << power;
        // the road through one more MultiplyMatrices from the previous power
        // gives exactly the same matrix
        if (power > 1)
            MultiplyMatrices(2, chain, m, chain);
        // Exact equality ties MultiplyMatrixNTimes to the rounding of one multiplication by m
        // after another. Repeated squaring, for one, may round differently in the last bits and
        // fail here while still passing the closed form above.
        for (int i = 0; i < 2; i++)
            for (int j = 0; j < 2; j++)
                EXPECT_EQ(r[i][j], chain[i][j]) << "power " << power;
    }
    // r may be the matrix itself
    CopyDoubleMatrix(2, m, r);
    ASSERT_EQ(MultiplyMatrixNTimes(2, r, 3, r), 0);
    // An off-diagonal element, so the identity contributes 0: 0.75 - 0.216 * 0.75 = 0.588.
    EXPECT_NEAR(r[0][1], pi[1] + std::pow(0.6, 3) * (0.0 - pi[1]), 1e-14);
    // power 0 is the identity
    ASSERT_EQ(MultiplyMatrixNTimes(2, m, 0, r), 0);
    // r still held the cube, so these values also show that power 0 overwrites the whole result.
    EXPECT_EQ(r[0][0], 1.0);
    EXPECT_EQ(r[0][1], 0.0);
    EXPECT_EQ(r[1][0], 0.0);
    EXPECT_EQ(r[1][1], 1.0);
    FreeSquareDoubleMatrix(m);
    FreeSquareDoubleMatrix(r);
    FreeSquareDoubleMatrix(chain);
}

TEST(SquareMatrix, NegativePowerIsRefused)
{
    double **m = AllocateSquareDoubleMatrix(2);
    double **r = AllocateSquareDoubleMatrix(2);
    Fill(2, m, {1, 2, 3, 4});
    // The nines are a marker: finding one afterwards shows that the refused call left the result
    // alone.
    Fill(2, r, {9, 9, 9, 9});
    testing::internal::CaptureStdout();
    EXPECT_EQ(MultiplyMatrixNTimes(2, m, -1, r), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   Error: Power cannot be a negative number.\n");
    EXPECT_EQ(r[1][1], 9.0);
    FreeSquareDoubleMatrix(m);
    FreeSquareDoubleMatrix(r);
}

TEST(LUDecompose, ExchangesRowsAndReportsTheSign)
{
    double **a = AllocateSquareDoubleMatrix(2);
    double **inv = AllocateSquareDoubleMatrix(2);
    double scale[2], work[2], sign = 0.0;
    int perm[2];
    // The first pivot is zero, so this matrix can be decomposed only by exchanging its rows.
    Fill(2, a, {0, 1, 1, 0});
    ASSERT_EQ(LUDecompose(2, a, scale, perm, &sign), 0);
    // perm[k] is the row exchanged with row k at step k, not the final order of the rows. Step 0
    // swaps rows 0 and 1; step 1 has only row 1 left and records 1, where a final order would read
    // {1, 0}.
    EXPECT_EQ(perm[0], 1);
    EXPECT_EQ(perm[1], 1);
    // One exchange flips the sign once. Multiplied by the diagonal of the factors, it gives the
    // determinant, here -1.
    EXPECT_EQ(sign, -1.0);
    // The decomposition replaced a by its factors, so the matrix must be filled in again before it
    // is inverted.
    Fill(2, a, {0, 1, 1, 0});
    ASSERT_EQ(InvertMatrix(2, a, work, perm, inv), 0);
    EXPECT_EQ(inv[0][0], 0.0);
    EXPECT_EQ(inv[0][1], 1.0);
    EXPECT_EQ(inv[1][0], 1.0);
    EXPECT_EQ(inv[1][1], 0.0);
    // two rows tying for the pivot: the later one wins
    Fill(2, a, {1, 0, 1, 0.5});
    // The largest element of both rows is 1 and both have 1 in column 0, so they tie with or
    // without row scaling. The sign pointer may be null when the caller does not need it.
    ASSERT_EQ(LUDecompose(2, a, scale, perm, nullptr), 0);
    EXPECT_EQ(perm[0], 1);
    FreeSquareDoubleMatrix(a);
    FreeSquareDoubleMatrix(inv);
}

TEST(LUDecompose, ZeroRowFailsSingularMatrixGoesOn)
{
    double **a = AllocateSquareDoubleMatrix(3);
    double **inv = AllocateSquareDoubleMatrix(3);
    double scale[3];
    int perm[3];
    Fill(3, a, {1, 2, 3, 0, 0, 0, 4, 5, 6});
    Fill(3, inv, {7, 7, 7, 7, 7, 7, 7, 7, 7});
    testing::internal::CaptureStdout();
    EXPECT_EQ(InvertMatrix(3, a, scale, perm, inv), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   Error: Problem in LUDecompose\n");
    EXPECT_EQ(inv[2][2], 7.0);   // untouched
    // singular without a zero row: a pivot of 1e-20 takes the zero's place
    Fill(2, a, {1, 2, 2, 4});
    // Eliminating with either row as pivot leaves exactly 0 in the last place, for example 2 - 0.5
    // * 4. The status is still 0, so a caller cannot take it as proof that the matrix has an
    // inverse.
    EXPECT_EQ(LUDecompose(2, a, scale, perm, nullptr), 0);
    EXPECT_EQ(a[1][1], 1e-20);
    FreeSquareDoubleMatrix(a);
    FreeSquareDoubleMatrix(inv);
}

TEST(InvertMatrix, InverseTimesMatrixIsTheIdentity)
{
    const int n = 4;
    double **a = AllocateSquareDoubleMatrix(n);
    double **lu = AllocateSquareDoubleMatrix(n);
    double **inv = AllocateSquareDoubleMatrix(n);
    double **prod = AllocateSquareDoubleMatrix(n);
    double work[n];
    int perm[n];
    SetToIdentity(n, a);
    ASSERT_EQ(InvertMatrix(n, a, work, perm, inv), 0);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            EXPECT_EQ(inv[i][j], i == j ? 1.0 : 0.0);

    Fill(n, a, {2, -1, 0, 3, 1, 4, -2, 0, 0.5, 0, 3, 1, -1, 2, 1, 5});
    // InvertMatrix leaves the LU factors in its input. The copy keeps a intact for the checks
    // below, and lu with perm is used again for the back substitution.
    CopyDoubleMatrix(n, a, lu);
    ASSERT_EQ(InvertMatrix(n, lu, work, perm, inv), 0);
    MultiplyMatrices(n, inv, a, prod);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            EXPECT_NEAR(prod[i][j], i == j ? 1.0 : 0.0, 1e-14);

    // and back substitution solves A x = b for a known x
    const double x[n] = {1, -2, 0.5, 3};
    double b[n];
    for (int i = 0; i < n; i++) {
        b[i] = 0.0;
        for (int j = 0; j < n; j++)
            b[i] += a[i][j] * x[j];
    }
    // lu and perm must come from the same decomposition, here the one InvertMatrix made. b goes in
    // as the right-hand side, with b[0] = 2 + 2 + 0 + 9 = 13, and comes out as the solution.
    LUBackSubstitution(n, lu, perm, b);
    for (int i = 0; i < n; i++)
        EXPECT_NEAR(b[i], x[i], 1e-14);

    // the unpivoted road gives the same solution
    double **xm = AllocateSquareDoubleMatrix(n);
    double **bm = AllocateSquareDoubleMatrix(n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            bm[i][j] = (j == 0 ? 0.0 : 1.0 * (i == j));
    // Column 0 becomes A x, computed afresh because b now holds the solution. Columns 1 to 3 are
    // already unit vectors, so one elimination solves for x and for three columns of the inverse.
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            bm[i][0] += a[i][j] * x[j];
    // Without row exchanges no pivot may be zero. For this matrix they are 2, 4.5, about 3.11 and
    // about 6.82.
    ASSERT_EQ(GaussianElimination(n, a, bm, xm), 0);
    for (int i = 0; i < n; i++)
        EXPECT_NEAR(xm[i][0], x[i], 1e-13);
    for (int i = 0; i < n; i++)
        for (int j = 1; j < n; j++)
            EXPECT_NEAR(xm[i][j], inv[i][j], 1e-13);   // A X = e_j gives the columns of the inverse
    FreeSquareDoubleMatrix(xm);
    FreeSquareDoubleMatrix(bm);
    FreeSquareDoubleMatrix(a);
    FreeSquareDoubleMatrix(lu);
    FreeSquareDoubleMatrix(inv);
    FreeSquareDoubleMatrix(prod);
}

TEST(ComplexNumbers, AgreeWithStdComplex)
{
    // The cases cover a zero in either part, parts of very different size, and parts whose squares
    // overflow: 1e200 squared exceeds the range of a double, so the modulus cannot be taken as a
    // plain root of the sum of squares.
    struct Case {
        double re, im;
        double abs;
    } absCases[] = {{3, 4, 5}, {0, -2, 2}, {1e-31, 5, 5}, {-7, 0, 7}, {1e200, 1e200, std::sqrt(2.0) * 1e200}};
    for (const Case &c : absCases)
        EXPECT_DOUBLE_EQ(ComplexAbs(MakeComplex(c.re, c.im)), c.abs);

    // None of the values is zero, since each also serves as a divisor and as an argument of the
    // logarithm. -4 lies on the branch cut of the root and the logarithm, and -1 - 0.001i just
    // below it, where both imaginary parts must turn negative.
    const Complex values[] = {MakeComplex(1.5, -2.0), MakeComplex(-0.3, 0.7), MakeComplex(-4.0, 0.0),
                              MakeComplex(0.0, 2.5), MakeComplex(-1.0, -1e-3)};
    for (Complex a : values) {
        std::complex<double> sa(a.re, a.im);
        for (Complex b : values) {
            std::complex<double> sb(b.re, b.im), q = sa / sb, p = sa * sb;
            Complex cq = ComplexDivide(a, b), cp = ComplexMultiply(a, b);
            // The tolerance scales with the modulus of the whole result, because one part can be
            // tiny or zero after cancellation while the other is large.
            EXPECT_NEAR(cq.re, q.real(), 1e-14 * std::abs(q));
            EXPECT_NEAR(cq.im, q.imag(), 1e-14 * std::abs(q));
            double e, f;
            ComplexDivide2(a.re, a.im, b.re, b.im, &e, &f);
            EXPECT_NEAR(e, q.real(), 1e-14 * std::abs(q));
            EXPECT_NEAR(f, q.imag(), 1e-14 * std::abs(q));
            EXPECT_NEAR(cp.re, p.real(), 1e-14 * std::abs(p));
            EXPECT_NEAR(cp.im, p.imag(), 1e-14 * std::abs(p));
        }
        std::complex<double> s = std::sqrt(sa), l = std::log(sa), x = std::exp(sa);
        Complex cs = ComplexSqrt(a), cl = ComplexLog(a), cx = ComplexExp(a);
        EXPECT_NEAR(cs.re, s.real(), 1e-14);
        EXPECT_NEAR(cs.im, s.imag(), 1e-14);
        EXPECT_NEAR(cl.re, l.real(), 1e-14);
        EXPECT_NEAR(cl.im, l.imag(), 1e-14);
        EXPECT_NEAR(cx.re, x.real(), 1e-14 * std::abs(x));
        EXPECT_NEAR(cx.im, x.imag(), 1e-14 * std::abs(x));
    }
    EXPECT_EQ(CopySign(3.0, -0.5), -3.0);
    EXPECT_EQ(CopySign(-3.0, 2.0), 3.0);
    // 8 needs four halvings, through 4, 2 and 1 to 0.5. A value of 1 still needs one, while 0.5
    // needs none.
    EXPECT_EQ(CountHalvings(0.5), 0);
    EXPECT_EQ(CountHalvings(1.0), 1);
    EXPECT_EQ(CountHalvings(8.0), 4);
}

TEST(ComplexInvertMatrix, InverseTimesMatrixIsTheIdentity)
{
    const int n = 3;
    Complex **a = AllocateSquareComplexMatrix(n);
    Complex **lu = AllocateSquareComplexMatrix(n);
    Complex **inv = AllocateSquareComplexMatrix(n);
    double work[n];
    int perm[n];
    Complex column[n];
    // a real diagonal matrix: real reciprocals, zero imaginary parts
    a[0][0] = MakeComplex(2, 0);
    a[1][1] = MakeComplex(-4, 0);
    a[2][2] = MakeComplex(0.5, 0);
    ASSERT_EQ(ComplexInvertMatrix(n, a, work, perm, inv, column), 0);
    EXPECT_DOUBLE_EQ(inv[0][0].re, 0.5);
    EXPECT_DOUBLE_EQ(inv[1][1].re, -0.25);
    EXPECT_DOUBLE_EQ(inv[2][2].re, 2.0);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            // EXPECT_EQ takes 0.0 and -0.0 as equal, so the sign of a zero left by the complex
            // arithmetic does not matter.
            EXPECT_EQ(inv[i][j].im, 0.0);
            if (i != j) {
                EXPECT_EQ(inv[i][j].re, 0.0);
            }
        }

    const double re[9] = {1, 2, 0, -1, 0.5, 3, 2, 1, 1}, im[9] = {0, 1, -1, 2, 0, 0.5, 0, -1, 3};
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            a[i][j] = MakeComplex(re[i * n + j], im[i * n + j]);
    // The inversion overwrites its input, and a is needed unchanged for the product below.
    CopyComplexMatrix(n, a, lu);
    ASSERT_EQ(ComplexInvertMatrix(n, lu, work, perm, inv, column), 0);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            Complex sum = MakeComplex(0, 0);
            for (int k = 0; k < n; k++)
                sum = ComplexAdd(sum, ComplexMultiply(a[i][k], inv[k][j]));
            EXPECT_NEAR(sum.re, i == j ? 1.0 : 0.0, 1e-14);
            EXPECT_NEAR(sum.im, 0.0, 1e-14);
        }

    // a zero row is refused
    for (int j = 0; j < n; j++)
        lu[1][j] = MakeComplex(0, 0);
    testing::internal::CaptureStdout();
    // lu still holds factors from the inversion in its other rows; the zero row alone causes the
    // refusal. As in the real version, the sign pointer may be null.
    EXPECT_EQ(ComplexLUDecompose(n, lu, work, perm, nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   Error: Problem in ComplexLUDecompose\n");
    FreeSquareComplexMatrix(a);
    FreeSquareComplexMatrix(lu);
    FreeSquareComplexMatrix(inv);
}

TEST(SquareMatrix, PrintersWriteTheirFormats)
{
    double **d = AllocateSquareDoubleMatrix(2);
    int **k = AllocateSquareIntegerMatrix(2);
    Fill(2, d, {1, -0.5, 0.25, 2});
    k[0][1] = 3;
    k[1][0] = -4;
    testing::internal::CaptureStdout();
    PrintSquareDoubleMatrix(2, d);
    PrintSquareIntegerMatrix(2, k);
    // Every element is followed by a space, the last one in a row too, so each line ends in a
    // space before its newline. The elements not set above print as the zeros of the allocation.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "1.000000 -0.500000 \n0.250000 2.000000 \n0 3 \n-4 0 \n");
    FreeSquareDoubleMatrix(d);
    FreeSquareIntegerMatrix(k);
}

// Failing to allocate a square matrix ends the program with status 1 for all
// three kinds (the complex kind ended it with 0). LogPrint writes to standard
// output; the death statement sends it to standard error for matching.
void ToStderr()
{
    // Flushing first keeps text already buffered for standard output from ending up in the stream
    // being matched. EXPECT_EXIT runs its statement in a child process, so the redirection does
    // not reach the other tests.
    fflush(stdout);
    dup2(fileno(stderr), fileno(stdout));
}

// The comma operator redirects the output before the allocation starts. The expected text is a
// regular expression, hence the escaped full stops. In the last case, with 8-byte pointers, 2^24
// row pointers take 128 MiB, while 2^48 doubles would take 2^51 bytes.
TEST(SquareMatrixDeathTest, AllocationFailureEndsTheProgramWithStatusOne)
{
    // -1 asks for more memory than the address space holds
    EXPECT_EXIT((ToStderr(), AllocateSquareDoubleMatrix(-1)), testing::ExitedWithCode(1),
                "   Error: Problem allocating a square matrix of doubles\\.\n");
    EXPECT_EXIT((ToStderr(), AllocateSquareIntegerMatrix(-1)), testing::ExitedWithCode(1),
                "   Error: Problem allocating a square matrix of integers\\.\n");
    EXPECT_EXIT((ToStderr(), AllocateSquareComplexMatrix(-1)), testing::ExitedWithCode(1),
                "   Error: Problem allocating a square complex matrix\\.\n");
    // the row pointers fit, the element block does not
    EXPECT_EXIT((ToStderr(), AllocateSquareDoubleMatrix(1 << 24)), testing::ExitedWithCode(1),
                "   Error: Problem allocating a square matrix of doubles\\.\n");
}

}  // namespace
