// Square matrices of doubles, ints and complex numbers: allocation, copies,
// products and powers, LU decomposition with back substitution and inversion
// in real and complex arithmetic, and the complex-number helpers.
#include "numeric/numeric.h"

#include "shell/shell.h"

#include <cmath>
#include <cstdlib>

// ---------------------------------------------------------------------------
// Allocation and release
// ---------------------------------------------------------------------------
// The row pointers first, the zero-filled element block second; row i starts
// n * i elements after row 0. Returns nullptr when either allocation fails.
template <typename T>
static T **AllocateSquare(int n)
{
    T **m = (T **)AllocZeroed((size_t)n * sizeof(T *));
    if (m == nullptr)
        return nullptr;
    m[0] = (T *)AllocZeroed((size_t)n * (size_t)n * sizeof(T));
    if (m[0] == nullptr)
        return nullptr;
    // Every row pointer lands inside the one block that m[0] owns, so elements are contiguous in
    // row order and rows are never freed on their own.
    for (int i = 1; i < n; i++)
        m[i] = m[i - 1] + n;
    return m;
}

// Undoes AllocateSquare with two calls to free. The block is reached through m[0], so that pointer
// must still be the block's start: reordering row pointers instead of elements would break the
// release. A null matrix is ignored.
template <typename T>
static void FreeSquare(T **m)
{
    if (m == nullptr)
        return;
    // The block goes first, because m[0] can't be read once m is freed.
    free(m[0]);
    free(m);
}

// Never returns null: a failed allocation is logged and ends the program, which is why the
// routines below use the result unchecked. The integer and complex versions behave the same way.
double **AllocateSquareDoubleMatrix(int n)
{
    double **m = AllocateSquare<double>(n);
    if (m == nullptr) {
        LogPrint("%s   Error: Problem allocating a square matrix of doubles.\n", indent);
        exit(1);
    }
    return m;
}

int **AllocateSquareIntegerMatrix(int n)
{
    int **m = AllocateSquare<int>(n);
    if (m == nullptr) {
        LogPrint("%s   Error: Problem allocating a square matrix of integers.\n", indent);
        exit(1);
    }
    return m;
}

Complex **AllocateSquareComplexMatrix(int n)
{
    Complex **m = AllocateSquare<Complex>(n);
    if (m == nullptr) {
        LogPrint("%s   Error: Problem allocating a square complex matrix.\n", indent);
        exit(1);
    }
    return m;
}

void FreeSquareDoubleMatrix(double **m) { FreeSquare(m); }
void FreeSquareIntegerMatrix(int **m) { FreeSquare(m); }
void FreeSquareComplexMatrix(Complex **m) { FreeSquare(m); }

// ---------------------------------------------------------------------------
// Copies, sums and products
// ---------------------------------------------------------------------------
void CopyDoubleMatrix(int n, double **from, double **to)
{
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            to[i][j] = from[i][j];
}

void CopyComplexMatrix(int n, Complex **from, Complex **to)
{
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            to[i][j] = from[i][j];
}

void SetToIdentity(int n, double **a)
{
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            a[i][j] = (i == j ? 1.0 : 0.0);
}

// Each element depends only on the same position in a and b, so s may be either input.
void AddTwoMatrices(int n, double **a, double **b, double **s)
{
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            s[i][j] = a[i][j] + b[i][j];
}

void MultiplyMatrixByScalar(int n, double **a, double scalar, double **b)
{
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            b[i][j] = a[i][j] * scalar;
}

void DivideByTwoPower(int n, double **a, int power)
{
    // ldexp builds 2^power directly, so power 3 divides each element by 8 and a negative power
    // scales the matrix up.
    double divisor = std::ldexp(1.0, power);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            a[i][j] = a[i][j] / divisor;
}

// Counts how often x must be halved to be no larger than 0.9999999. For x = 5 the values are 2.5,
// 1.25 and 0.625, giving 3; x = 1 gives 1. Negative values and NaN fail the first test and give 0.
int CountHalvings(double x)
{
    int halvings = 0;
    // The cap matters for infinity, which halving never reduces; the loop then ends with 2100.
    while (x > 0.9999999 && halvings < 2100) {   // 2^-2100 takes any double below
        x = x / 2.0;
        halvings++;
    }
    return halvings;
}

// Puts the sign of b on the magnitude of a. The sign comes from a comparison, so negative zero in
// b counts as positive, unlike with std::copysign.
double CopySign(double a, double b)
{
    return (b < 0.0 ? -std::fabs(a) : std::fabs(a));
}

void MultiplyMatrices(int n, double **a, double **b, double **p)
{
    // The product is built in a scratch matrix and copied out at the end, so p may be the same
    // matrix as a or b. MultiplyMatrixNTimes depends on this when it multiplies product into
    // itself.
    double **t = AllocateSquareDoubleMatrix(n);
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            t[i][j] = 0.0;
            for (int k = 0; k < n; k++)
                t[i][j] = b[k][j] * a[i][k] + t[i][j];
        }
    }
    CopyDoubleMatrix(n, t, p);
    FreeSquareDoubleMatrix(t);
}

int MultiplyMatrixNTimes(int n, double **a, int power, double **r)
{
    // A negative power returns 1 and leaves r untouched.
    if (power < 0) {
        LogPrint("%s   Error: Power cannot be a negative number.\n", indent);
        return 1;
    }
    if (power == 0) {
        SetToIdentity(n, r);
        return 0;
    }
    // Plain repetition, a^(k+1) = a^k a: the same products, in the same order,
    // as a chain of MultiplyMatrices calls, so both roads give the same power.
    double **factor = AllocateSquareDoubleMatrix(n);
    double **product = AllocateSquareDoubleMatrix(n);
    CopyDoubleMatrix(n, a, factor);
    CopyDoubleMatrix(n, a, product);
    // product already holds the first power, so power - 1 multiplications remain: two for the
    // cube, none for power 1.
    for (int k = 1; k < power; k++)
        MultiplyMatrices(n, product, factor, product);
    CopyDoubleMatrix(n, product, r);
    FreeSquareDoubleMatrix(factor);
    FreeSquareDoubleMatrix(product);
    return 0;
}

// ---------------------------------------------------------------------------
// LU decomposition, back substitution and inversion
// ---------------------------------------------------------------------------
int LUDecompose(int n, double **a, double *scale, int *perm, double *detSign)
{
    // scale[i] becomes the reciprocal of the largest magnitude in row i, so that pivot candidates
    // are later compared relative to their own row's size. A row with nothing of at least 1e-30
    // returns 1, and at that point a is still unmodified.
    for (int i = 0; i < n; i++) {
        double big = 0.0;
        for (int j = 0; j < n; j++) {
            double temp = std::fabs(a[i][j]);
            if (temp > big)
                big = temp;
        }
        if (big < 1e-30) {
            LogPrint("%s   Error: Problem in LUDecompose\n", indent);
            return 1;
        }
        scale[i] = 1.0 / big;
    }

    // Flips with every row exchange. The determinant is this sign times the product of the final
    // diagonal.
    double sign = 1.0;
    // Works column by column in place: U ends up on and above the diagonal, L below it with its
    // unit diagonal implied. For rows (1, 2) and (3, 4) the scaled candidates are 0.5 and 0.75, so
    // the rows swap; the result is (3, 4) and (1/3, 2/3) with sign -1, giving determinant -2.
    for (int j = 0; j < n; j++) {
        for (int i = 0; i < j; i++) {
            double sum = a[i][j];
            for (int k = 0; k < i; k++)
                sum = sum - a[i][k] * a[k][j];
            a[i][j] = sum;
        }
        double big = 0.0;
        int imax = j;
        for (int i = j; i < n; i++) {
            double sum = a[i][j];
            for (int k = 0; k < j; k++)
                sum = sum - a[i][k] * a[k][j];
            a[i][j] = sum;
            double dum = scale[i] * std::fabs(sum);
            // With >= a tie goes to the later row, and a column of zeros selects the last row.
            if (dum >= big) {
                big = dum;
                imax = i;
            }
        }
        if (imax != j) {
            // The whole row moves, including multipliers already stored left of the diagonal, so L
            // stays in step with the new row order. Elements are exchanged rather than row
            // pointers, which keeps a[0] at the start of its block.
            for (int k = 0; k < n; k++) {
                double dum = a[imax][k];
                a[imax][k] = a[j][k];
                a[j][k] = dum;
            }
            sign = -sign;
            // Only the displaced row's scale is kept, since scale[j] is not read again after this
            // column.
            scale[imax] = scale[j];
        }
        // perm is a list of exchanges, not a finished permutation: step j swapped rows j and
        // perm[j]. Users must replay the swaps in increasing j.
        perm[j] = imax;
        // A vanishing pivot is replaced by a tiny number to keep the divisions finite. A singular
        // matrix can therefore still return 0, with very large values appearing in later
        // solutions.
        if (std::fabs(a[j][j]) < 1e-30)
            a[j][j] = 1e-20;
        if (j < n - 1) {
            double dum = 1.0 / a[j][j];
            for (int i = j + 1; i < n; i++)
                a[i][j] = a[i][j] * dum;
        }
    }
    if (detSign != nullptr)
        *detSign = sign;
    return 0;
}

// Solves for one right-hand side, overwriting b with the solution. lu and perm must be exactly as
// LUDecompose left them; neither is changed, so one decomposition serves many right-hand sides.
void LUBackSubstitution(int n, double **lu, int *perm, double *b)
{
    // Index of the first entry of the reordered b that isn't negligible. Terms before it
    // contribute nothing and are skipped, which saves work on the unit vectors passed by
    // InvertMatrix.
    int first = -1;
    for (int i = 0; i < n; i++) {
        // Replays the recorded exchange for step i while doing the forward substitution: b[p] is
        // taken out and the old b[i] takes its place.
        int p = perm[i];
        double sum = b[p];
        b[p] = b[i];
        if (first >= 0) {
            for (int k = first; k < i; k++)
                sum = sum - lu[i][k] * b[k];
        } else if (std::fabs(sum) > 1e-30) {
            first = i;
        }
        // No division here, because L has ones on its diagonal.
        b[i] = sum;
    }
    // Solves against U from the last row upward, since row i needs all the unknowns after it.
    for (int i = n - 1; i >= 0; i--) {
        double sum = b[i];
        for (int k = i + 1; k < n; k++)
            sum = sum - lu[i][k] * b[k];
        b[i] = sum / lu[i][i];
    }
}

// Overwrites a with its LU factors, so a caller that still needs the matrix must pass a copy. aInv
// must be separate storage, because the factors in a are read again for every column. On failure
// aInv is not written.
int InvertMatrix(int n, double **a, double *work, int *perm, double **aInv)
{
    int status = LUDecompose(n, a, work, perm, nullptr);
    if (status != 0)
        return status;
    // Column i of the inverse is the solution for the i-th unit vector. work held the row scales
    // during decomposition and is free to be reused here as that vector.
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++)
            work[j] = 0.0;
        work[i] = 1.0;
        LUBackSubstitution(n, a, perm, work);
        for (int j = 0; j < n; j++)
            aInv[j][i] = work[j];
    }
    return 0;
}

// Factors a into separate l and u without row exchanges, leaving a intact. A zero pivot is an
// error even for an invertible matrix: rows (0, 1) and (1, 0) return 1. Rows (2, 1) and (4, 5)
// give U rows (2, 1) and (0, 3), with multiplier 2 in L.
int ComputeLandU(int n, double **a, double **l, double **u)
{
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            l[i][j] = (i == j ? 1.0 : 0.0);
            u[i][j] = 0.0;
        }
    for (int k = 0; k < n; k++) {
        // Row k of U must come before column k of L, whose entries are divided by u[k][k].
        for (int j = k; j < n; j++) {
            double sum = a[k][j];
            for (int m = 0; m < k; m++)
                sum = sum - l[k][m] * u[m][j];
            u[k][j] = sum;
        }
        if (AreDoublesEqual(u[k][k], 0.0, 1e-30)) {
            LogPrint("%s   Error: Problem in ComputeLandU\n", indent);
            return 1;
        }
        for (int i = k + 1; i < n; i++) {
            double sum = a[i][k];
            for (int m = 0; m < k; m++)
                sum = sum - l[i][m] * u[m][k];
            l[i][k] = sum / u[k][k];
        }
    }
    return 0;
}

// Solves in place from the top: when row i is reached, b[0] to b[i-1] already hold solved values.
// BackSubstitutionRow does the same from the bottom up.
void ForwardSubstitutionRow(int n, double **l, double *b)
{
    for (int i = 0; i < n; i++) {
        double sum = b[i];
        for (int j = 0; j < i; j++)
            sum = sum - l[i][j] * b[j];
        b[i] = sum / l[i][i];
    }
}

void BackSubstitutionRow(int n, double **u, double *b)
{
    for (int i = n - 1; i >= 0; i--) {
        double sum = b[i];
        for (int j = i + 1; j < n; j++)
            sum = sum - u[i][j] * b[j];
        b[i] = sum / u[i][i];
    }
}

// Solves a x = b, treating each column of b as its own right-hand side against a single
// factorization. x is left unwritten if the factorization fails.
int GaussianElimination(int n, double **a, double **b, double **x)
{
    double **l = AllocateSquareDoubleMatrix(n);
    double **u = AllocateSquareDoubleMatrix(n);
    double *bVec = (double *)AllocZeroed((size_t)n * sizeof(double));
    if (bVec == nullptr) {
        LogPrint("%s   Error: Problem allocating bVec\n", indent);
        exit(1);
    }
    int status = ComputeLandU(n, a, l, u);
    if (status == 0) {
        for (int k = 0; k < n; k++) {
            // Columns pass through bVec because the substitution routines need contiguous vectors.
            // Column k is fully read before it is written, so x may be the same matrix as b.
            for (int i = 0; i < n; i++)
                bVec[i] = b[i][k];
            ForwardSubstitutionRow(n, l, bVec);
            BackSubstitutionRow(n, u, bVec);
            for (int i = 0; i < n; i++)
                x[i][k] = bVec[i];
        }
    }
    free(bVec);
    FreeSquareDoubleMatrix(l);
    FreeSquareDoubleMatrix(u);
    return status;
}

// ---------------------------------------------------------------------------
// Complex numbers
// ---------------------------------------------------------------------------
Complex MakeComplex(double re, double im)
{
    Complex c;
    c.re = re;
    c.im = im;
    return c;
}

Complex ComplexAdd(Complex a, Complex b)
{
    return MakeComplex(a.re + b.re, a.im + b.im);
}

Complex ComplexSubtract(Complex a, Complex b)
{
    return MakeComplex(a.re - b.re, a.im - b.im);
}

Complex ComplexMultiply(Complex a, Complex b)
{
    return MakeComplex(a.re * b.re - a.im * b.im, a.im * b.re + a.re * b.im);
}

Complex ComplexConjugate(Complex a)
{
    return MakeComplex(a.re, -a.im);
}

Complex ComplexDivide(Complex a, Complex b)
{
    // Dividing through by the larger part of b avoids squaring its components, which could
    // overflow or underflow. For (1 + 2i) / (3 + 4i) the second branch applies: r = 0.75, den =
    // 6.25, result 0.44 + 0.08i. A zero divisor is not caught and yields NaN.
    if (std::fabs(b.re) >= std::fabs(b.im)) {
        double r = b.im / b.re;
        double den = b.re + r * b.im;
        return MakeComplex((a.re + a.im * r) / den, (a.im - a.re * r) / den);
    }
    double r = b.re / b.im;
    double den = b.im + r * b.re;
    return MakeComplex((a.re * r + a.im) / den, (a.im * r - a.re) / den);
}

void ComplexDivide2(double a, double b, double c, double d, double *e, double *f)
{
    // Computes (a + bi) / (c + di). Scaling all four parts by the same s cancels in the quotient
    // and leaves |cs| + |ds| equal to 1, so the sum of squares below lies between 0.5 and 1. c and
    // d must not both be zero.
    double s = std::fabs(c) + std::fabs(d);
    double as = a / s, bs = b / s, cs = c / s, ds = d / s;
    s = cs * cs + ds * ds;
    *e = (as * cs + bs * ds) / s;
    *f = (bs * cs - as * ds) / s;
}

double ComplexAbs(Complex z)
{
    double a = std::fabs(z.re), b = std::fabs(z.im);
    // Returning early for a negligible part also prevents 0 / 0 when both parts are zero.
    if (AreDoublesEqual(a, 0.0, 1e-30))
        return b;
    if (AreDoublesEqual(b, 0.0, 1e-30))
        return a;
    // The larger part is factored out so that only a ratio of at most 1 is squared. For 3 + 4i, t
    // = 0.75 and the result is 4 * 1.25 = 5.
    if (a > b) {
        double t = b / a;
        return a * std::sqrt(1.0 + t * t);
    }
    double t = a / b;
    return b * std::sqrt(1.0 + t * t);
}

Complex ComplexExp(Complex a)
{
    double e = std::exp(a.re);
    return MakeComplex(e * std::cos(a.im), e * std::sin(a.im));
}

Complex ComplexLog(Complex a)
{
    // Principal value: atan2 picks the quadrant, so the imaginary part stays within -pi to pi.
    return MakeComplex(std::log(ComplexAbs(a)), std::atan2(a.im, a.re));
}

Complex ComplexSqrt(Complex a)
{
    // Zero is handled first because both branches below would divide by zero.
    if (AreDoublesEqual(a.re, 0.0, 1e-30) && AreDoublesEqual(a.im, 0.0, 1e-30))
        return MakeComplex(0.0, 0.0);
    double x = std::fabs(a.re), y = std::fabs(a.im), w;
    // w is the square root of (|a| + |re|) / 2, computed from the ratio of the smaller part to the
    // larger to keep squares in range. For 3 + 4i, r = 0.75 and w = 2, giving 2 + i.
    if (x >= y) {
        double r = y / x;
        w = std::sqrt(x) * std::sqrt(0.5 * (1.0 + std::sqrt(1.0 + r * r)));
    } else {
        double r = x / y;
        w = std::sqrt(y) * std::sqrt(0.5 * (r + std::sqrt(1.0 + r * r)));
    }
    if (a.re >= 0.0)
        return MakeComplex(w, a.im / (2.0 * w));
    // With a negative real part, w is the size of the imaginary part instead. Giving it the sign
    // of a.im keeps the real part of the root from being negative: -3 - 4i gives 1 - 2i.
    double im = (a.im >= 0.0 ? w : -w);
    return MakeComplex(a.im / (2.0 * im), im);
}

Complex ScaleComplex(double r, Complex a)
{
    return MakeComplex(r * a.re, r * a.im);
}

static int IsComplexZero(Complex a)
{
    return AreDoublesEqual(a.re, 0.0, 1e-30) && AreDoublesEqual(a.im, 0.0, 1e-30);
}

// ---------------------------------------------------------------------------
// Complex LU decomposition, back substitution and inversion
// ---------------------------------------------------------------------------
int ComplexLUDecompose(int n, Complex **a, double *scale, int *perm, double *detSign)
{
    // Same scheme, storage layout and perm convention as LUDecompose, with ComplexAbs supplying
    // the magnitudes for scaling and pivot choice. scale stays real.
    for (int i = 0; i < n; i++) {
        double big = 0.0;
        for (int j = 0; j < n; j++) {
            double temp = ComplexAbs(a[i][j]);
            if (temp > big)
                big = temp;
        }
        if (AreDoublesEqual(big, 0.0, 1e-30)) {
            LogPrint("%s   Error: Problem in ComplexLUDecompose\n", indent);
            return 1;
        }
        scale[i] = 1.0 / big;
    }

    double sign = 1.0;
    for (int j = 0; j < n; j++) {
        for (int i = 0; i < j; i++) {
            Complex sum = a[i][j];
            for (int k = 0; k < i; k++)
                sum = ComplexSubtract(sum, ComplexMultiply(a[i][k], a[k][j]));
            a[i][j] = sum;
        }
        double big = 0.0;
        int imax = j;
        for (int i = j; i < n; i++) {
            Complex sum = a[i][j];
            for (int k = 0; k < j; k++)
                sum = ComplexSubtract(sum, ComplexMultiply(a[i][k], a[k][j]));
            a[i][j] = sum;
            double dum = scale[i] * ComplexAbs(sum);
            if (dum >= big) {
                big = dum;
                imax = i;
            }
        }
        if (imax != j) {
            for (int k = 0; k < n; k++) {
                Complex dum = a[imax][k];
                a[imax][k] = a[j][k];
                a[j][k] = dum;
            }
            sign = -sign;
            scale[imax] = scale[j];
        }
        perm[j] = imax;
        // As in the real version, a zero pivot is replaced rather than reported, so a return of 0
        // doesn't prove the matrix is invertible.
        if (IsComplexZero(a[j][j]))
            a[j][j] = MakeComplex(1e-20, 1e-20);
        if (j < n - 1) {
            // The reciprocal is taken once per column, so each multiplier costs a multiplication
            // instead of a complex division.
            Complex dum = ComplexDivide(MakeComplex(1.0, 0.0), a[j][j]);
            for (int i = j + 1; i < n; i++)
                a[i][j] = ComplexMultiply(a[i][j], dum);
        }
    }
    if (detSign != nullptr)
        *detSign = sign;
    return 0;
}

// Complex counterpart of LUBackSubstitution: b is overwritten, and the swaps in perm are replayed
// in order during the forward pass.
void ComplexLUBackSubstitution(int n, Complex **lu, int *perm, Complex *b)
{
    int first = -1;
    for (int i = 0; i < n; i++) {
        int p = perm[i];
        Complex sum = b[p];
        b[p] = b[i];
        if (first >= 0) {
            for (int k = first; k < i; k++)
                sum = ComplexSubtract(sum, ComplexMultiply(lu[i][k], b[k]));
        } else if (!IsComplexZero(sum)) {
            first = i;
        }
        b[i] = sum;
    }
    for (int i = n - 1; i >= 0; i--) {
        Complex sum = b[i];
        for (int k = i + 1; k < n; k++)
            sum = ComplexSubtract(sum, ComplexMultiply(lu[i][k], b[k]));
        b[i] = ComplexDivide(sum, lu[i][i]);
    }
}

// Works like InvertMatrix and also destroys a. It needs the extra column buffer of n elements
// because work holds real row scales and can't store a complex vector.
int ComplexInvertMatrix(int n, Complex **a, double *work, int *perm, Complex **aInv,
                        Complex *column)
{
    int status = ComplexLUDecompose(n, a, work, perm, nullptr);
    if (status != 0)
        return status;
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++)
            column[j] = MakeComplex(0.0, 0.0);
        column[i] = MakeComplex(1.0, 0.0);
        ComplexLUBackSubstitution(n, a, perm, column);
        for (int j = 0; j < n; j++)
            aInv[j][i] = column[j];
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Diagnostic printers
// ---------------------------------------------------------------------------
void PrintSquareDoubleMatrix(int n, double **a)
{
    for (int i = 0; i < n; i++) {
        LogPrint("%s", indent);
        for (int j = 0; j < n; j++)
            LogPrint("%1.6lf ", a[i][j]);
        LogPrint("\n");
    }
}

void PrintSquareIntegerMatrix(int n, int **a)
{
    for (int i = 0; i < n; i++) {
        LogPrint("%s", indent);
        for (int j = 0; j < n; j++)
            LogPrint("%d ", a[i][j]);
        LogPrint("\n");
    }
}

static void PrintComplexRow(int n, Complex *v)
{
    LogPrint("%s{", indent);
    for (int j = 0; j < n; j++) {
        // The plus sign is fixed text, so a negative imaginary part prints as "1.000000 +
        // -2.000000i".
        LogPrint("%lf + %lfi, ", v[j].re, v[j].im);
        // Breaks the line once, after the second entry; any further entries continue on that
        // second line.
        if (j == 1)
            LogPrint("\n    ");
    }
    LogPrint("}\n");
}

void PrintComplexVector(int n, Complex *v)
{
    PrintComplexRow(n, v);
}

void PrintSquareComplexMatrix(int n, Complex **a)
{
    LogPrint("%s{", indent);
    LogPrint("\n");
    for (int i = 0; i < n; i++)
        PrintComplexRow(n, a[i]);
    LogPrint("%s}\n", indent);
}
