// Eigen systems of general real matrices and the matrix exponentials built on
// them. The decomposition follows the EISPACK path for real general matrices
// in 0-based indexing: balancing (balanc), reduction to upper Hessenberg form
// by stabilised elementary similarity transformations (elmhes), accumulation
// of the transformations (eltran), the shifted double QR iteration with
// eigenvectors (hqr2) and the back transformation of the balancing (balbak).
#include "numeric/numeric.h"

#include "shell/shell.h"

#include <cmath>
#include <cstdlib>
#include <vector>

// The balanced block of the current EigenRealGeneral call.
static int eigenLow, eigenHigh;

// Halving and quartering loops of the balancing, and the 0.01 perturbation
// loops of the back substitution, stop for any double within these counts.
constexpr int MAX_SCALE_STEPS = 2200;
// Each step multiplies by 0.01, so the perturbation drops below the rounding of the norm after
// about eight or nine steps. The cap only ends the loop when that comparison does not come true.
constexpr int MAX_PERTURB_STEPS = 400;

// The tolerance is absolute, not relative to the matrix norm, so entries of a matrix scaled down
// to around 1e-30 are treated as zeros by the balancing, the reduction and the back substitution.
static int IsZero(double x)
{
    return AreDoublesEqual(x, 0.0, 1e-30);
}

static void SwapDoubles(double *a, double *b)
{
    double t = *a;
    *a = *b;
    *b = t;
}

// ---------------------------------------------------------------------------
// Driver
// ---------------------------------------------------------------------------
static void ZeroEigenResults(int n, double *lambdaRe, double *lambdaIm, double **evec,
                             double **invEvec, Complex **cEvec, Complex **cInvEvec)
{
    // Clears both the real and the complex outputs, so after a failure no half-computed value is
    // left in either set.
    for (int i = 0; i < n; i++) {
        lambdaRe[i] = 0.0;
        lambdaIm[i] = 0.0;
        for (int j = 0; j < n; j++) {
            evec[i][j] = 0.0;
            invEvec[i][j] = 0.0;
            cEvec[i][j] = MakeComplex(0.0, 0.0);
            cInvEvec[i][j] = MakeComplex(0.0, 0.0);
        }
    }
}

// Returns 0 only when all eigenvalues are real and evec was inverted; then evec and invEvec hold
// the result. Returns 1 for a complex system, whose result is in cEvec and cInvEvec, and also for
// a failure, where all outputs are zeroed. The matrix q is used as workspace and does not survive
// the call, so a caller that needs it later must pass a copy.
int GetEigens(int n, double **q, double *lambdaRe, double *lambdaIm, double **evec,
              double **invEvec, Complex **cEvec, Complex **cInvEvec)
{
    double *dWork = (double *)AllocZeroed((size_t)n * sizeof(double));
    int *iWork = (int *)AllocZeroed((size_t)n * sizeof(int));
    if (dWork == nullptr || iWork == nullptr) {
        LogPrint("%s   Error: Problem in GetEigens\n", indent);
        exit(1);
    }

    int result, failed;
    int code = ComputeEigenSystem(n, q, lambdaRe, lambdaIm, evec, iWork, dWork);
    if (code == 1) {
        result = 1;
        failed = 1;
    } else if (code == 2) {
        // complex eigenvectors from the real and imaginary columns of a pair
        for (int j = 0; j < n; j++) {
            for (int i = 0; i < n; i++) {
                // A conjugate pair sits in neighbouring columns with the positive imaginary part
                // first. With imaginary parts 0.5 and -0.5 and columns u and v in evec, column j
                // becomes u + iv and column j + 1 becomes u - iv. The bounds on j keep the
                // neighbour access inside the matrix.
                if (std::fabs(lambdaIm[j]) < 1e-20)
                    cEvec[i][j] = MakeComplex(evec[i][j], 0.0);
                else if (lambdaIm[j] > 0.0 && j + 1 < n)
                    cEvec[i][j] = MakeComplex(evec[i][j], evec[i][j + 1]);
                else if (lambdaIm[j] < 0.0 && j > 0)
                    cEvec[i][j] = MakeComplex(evec[i][j - 1], -evec[i][j]);
                else
                    cEvec[i][j] = MakeComplex(evec[i][j], 0.0);
            }
        }
        Complex *column = (Complex *)AllocZeroed((size_t)n * sizeof(Complex));
        if (column == nullptr) {
            LogPrint("%s   Error: Problem in GetEigens\n", indent);
            exit(1);
        }
        // The inversion gets a copy, so cEvec still holds the vectors for the caller whatever
        // happens to its input.
        Complex **temp = AllocateSquareComplexMatrix(n);
        CopyComplexMatrix(n, cEvec, temp);
        failed = ComplexInvertMatrix(n, temp, dWork, iWork, cInvEvec, column);
        FreeSquareComplexMatrix(temp);
        free(column);
        result = 1;
    } else {
        double **temp = AllocateSquareDoubleMatrix(n);
        CopyDoubleMatrix(n, evec, temp);
        failed = InvertMatrix(n, temp, dWork, iWork, invEvec);
        FreeSquareDoubleMatrix(temp);
        result = (failed ? 1 : 0);
    }
    // This must follow both inversions, because a singular eigenvector matrix shows up only there,
    // after the eigenvalues have already been written.
    if (failed)
        ZeroEigenResults(n, lambdaRe, lambdaIm, evec, invEvec, cEvec, cInvEvec);

    free(dWork);
    free(iWork);
    return result;
}

static int AllFinite(int n, double **a)
{
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            if (!std::isfinite(a[i][j]))
                return 0;
    return 1;
}

// Returns 0 for a purely real system, 1 for a failure and 2 when at least one eigenvalue has an
// imaginary part. GetEigens chooses between real and complex inversion by this code. Both work
// arrays need n elements, and a is overwritten.
int ComputeEigenSystem(int n, double **a, double *wr, double *wi, double **z, int *hessWork,
                       double *scale)
{
    // A value that is not finite would send the balancing and the iteration
    // astray; so would a result that overflowed.
    int failed = !AllFinite(n, a);
    if (!failed)
        failed = (EigenRealGeneral(n, a, wr, wi, z, hessWork, scale) != 0);
    if (!failed) {
        for (int i = 0; i < n; i++)
            if (!std::isfinite(wr[i]) || !std::isfinite(wi[i]))
                failed = 1;
        if (!AllFinite(n, z))
            failed = 1;
    }
    if (failed) {
        LogPrint("%s   Error in ComputeEigenSystem.\n", indent);
        return 1;
    }
    // Real roots get an imaginary part of exactly 0.0 from the QR iteration, so this test does not
    // depend on rounding.
    for (int i = 0; i < n; i++)
        if (!IsZero(wi[i]))
            return 2;
    return 0;
}

// The stages pass data through a, hessWork and scale and cannot be reordered: the reduction leaves
// its multipliers below the subdiagonal of a, and the accumulation has to read them before the QR
// iteration clears those places. Returns 0, or the nonzero code of the QR iteration.
int EigenRealGeneral(int n, double **a, double *wr, double *wi, double **z, int *hessWork,
                     double *scale)
{
    // The bounds are kept in file-level variables, so they describe one call at a time and two
    // calls must not overlap.
    BalanceMatrix(n, a, &eigenLow, &eigenHigh, scale);
    ReduceToHessenberg(n, eigenLow, eigenHigh, a, hessWork);
    AccumulateHessenbergTransforms(n, eigenLow, eigenHigh, a, hessWork, z);
    int code = HessenbergQrEigen(n, eigenLow, eigenHigh, a, wr, wi, z);
    if (code == 0)
        BalanceBackTransform(n, eigenLow, eigenHigh, scale, n, z);
    return code;
}

// ---------------------------------------------------------------------------
// Balancing (balanc, radix 2)
// ---------------------------------------------------------------------------
void ExchangeRowsColumns(int j, int firstColumn, int lastRow, int m, int n, double **a,
                         double *scale)
{
    // The index is recorded even when nothing moves, because BalanceBackTransform reads an entry
    // for every position outside the block. It is stored as a double and cast back to int there.
    scale[m] = (double)j;
    if (j == m)
        return;
    // Swapping columns and then the same rows is a similarity transformation, so the eigenvalues
    // stay the same. Rows below lastRow and columns left of firstColumn are skipped because they
    // hold only negligible entries at these positions.
    for (int i = 0; i <= lastRow; i++)
        SwapDoubles(&a[i][j], &a[i][m]);
    for (int i = firstColumn; i < n; i++)
        SwapDoubles(&a[j][i], &a[m][i]);
}

// On return scale has two meanings: inside low..high it holds scaling factors, outside it holds
// the index of the row and column exchanged with that position. BalanceBackTransform relies on
// this split.
void BalanceMatrix(int n, double **a, int *low, int *high, double *scale)
{
    int l = 0, k = n - 1;

    // rows isolating an eigenvalue, pushed to the bottom
    for (int j = n - 1; j >= 0; j--) {
        // Row j is isolated when its entries in columns 0..k, apart from the diagonal, are zero;
        // its diagonal element is then an eigenvalue. In the matrix with rows (1, 5) and (0, 2),
        // row 1 is isolated first and row 0 after it, which leaves k at -1.
        int isolated = 1;
        for (int i = 0; i <= k && isolated; i++)
            if (i != j && !IsZero(a[j][i]))
                isolated = 0;
        if (isolated) {
            ExchangeRowsColumns(j, 0, k, k, n, a, scale);
            k = k - 1;
            // With every row isolated the matrix is triangular up to a permutation. The empty
            // block 0..-1 makes the loops of the reduction and the QR iteration do nothing, and
            // all eigenvalues are then read from the diagonal.
            if (k < 0) {
                *low = 0;
                *high = -1;
                return;
            }
        }
    }

    // columns isolating an eigenvalue, pushed to the left
    for (int j = 0; j <= k; j++) {
        int isolated = 1;
        for (int i = l; i <= k && isolated; i++)
            if (i != j && !IsZero(a[i][j]))
                isolated = 0;
        if (isolated) {
            ExchangeRowsColumns(j, l, k, l, n, a, scale);
            l = l + 1;
        }
    }

    // Factors start at 1 and are multiplied up over the sweeps, so a row that is never scaled
    // passes through the back transformation unchanged.
    for (int i = l; i <= k; i++)
        scale[i] = 1.0;

    // norm reduction of the block l..k
    int scaled;
    // Scaling one row changes the sums of the others, so the sweeps repeat until a full pass
    // changes nothing.
    do {
        scaled = 0;
        for (int i = l; i <= k; i++) {
            double c = 0.0, r = 0.0;
            for (int j = l; j <= k; j++) {
                if (j == i)
                    continue;
                c = c + std::fabs(a[j][i]);
                r = r + std::fabs(a[i][j]);
            }
            // With a zero sum no factor could bring row and column closer together, and the loops
            // below would run until their step cap.
            if (IsZero(c) || IsZero(r))
                continue;
            // Here g follows c * f * f, because scaling turns the column sum into c * f and the
            // row sum into r / f. For c = 1 and r = 100, g goes 1, 4, 16, 64 and f ends at 8.
            double f = 1.0, g = c;
            int steps = 0;
            while (g < r / 2.0 && steps++ < MAX_SCALE_STEPS) {
                f = f * 2.0;
                g = g * 4.0;
            }
            steps = 0;
            while (g >= 2.0 * r && steps++ < MAX_SCALE_STEPS) {
                f = f / 2.0;
                g = g / 4.0;
            }
            // Scaling is accepted only if it cuts the combined sum by more than 5 percent, which
            // keeps the sweeps from going on for tiny gains. With c = 1, r = 100 and f = 8 the sum
            // falls from 101 to 164 / 8 = 20.5.
            if ((r + g) / f < 0.95 * (r + c)) {
                double rf = 1.0 / f;
                scale[i] = scale[i] * f;
                scaled = 1;
                // The row is divided by f and the column multiplied by it, which preserves the
                // eigenvalues. Since f is a power of two, this adds no rounding error short of
                // overflow or underflow.
                for (int j = l; j < n; j++)
                    a[i][j] = a[i][j] * rf;
                for (int j = 0; j <= k; j++)
                    a[j][i] = a[j][i] * f;
            }
        }
    } while (scaled);

    *low = l;
    *high = k;
}

// Turns vectors of the balanced matrix into vectors of the original one by undoing the balancing
// in reverse: first the scaling, then the exchanges. Here m is the number of columns of z to
// transform.
void BalanceBackTransform(int n, int low, int high, double *scale, int m, double **z)
{
    if (m == 0)
        return;
    // A block of a single row has no off-diagonal sums, so its factor is still 1 and the loop can
    // be skipped.
    if (low != high) {
        for (int i = low; i <= high; i++) {
            double s = scale[i];
            for (int j = 0; j < m; j++)
                z[i][j] = z[i][j] * s;
        }
    }
    // The column exchanges were made last, filling positions 0 to low - 1 upwards, so they are
    // undone first and downwards. The row exchanges filled positions from n - 1 downwards and are
    // undone upwards in the next loop. Another order would mix up the components of the vectors.
    for (int i = low - 1; i >= 0; i--) {
        int k = (int)scale[i];
        if (k != i)
            for (int j = 0; j < m; j++)
                SwapDoubles(&z[i][j], &z[k][j]);
    }
    for (int i = high + 1; i < n; i++) {
        int k = (int)scale[i];
        if (k != i)
            for (int j = 0; j < m; j++)
                SwapDoubles(&z[i][j], &z[k][j]);
    }
}

// ---------------------------------------------------------------------------
// Hessenberg reduction (elmhes) and accumulation (eltran)
// ---------------------------------------------------------------------------
void ReduceToHessenberg(int n, int low, int high, double **a, int *hessWork)
{
    // Step m clears column m - 1 below row m. The largest remaining entry is taken as pivot so
    // that no multiplier exceeds 1 in magnitude: for entries 2, -4 and 1 the pivot is -4 and the
    // multipliers are -0.5 and -0.25.
    for (int m = low + 1; m <= high - 1; m++) {
        double x = 0.0;
        int i = m;
        for (int j = m; j <= high; j++) {
            if (std::fabs(a[j][m - 1]) > std::fabs(x)) {
                x = a[j][m - 1];
                i = j;
            }
        }
        hessWork[m] = i;
        if (i != m) {
            // The swap starts at column m - 1, so multipliers stored in earlier columns stay where
            // they are. AccumulateHessenbergTransforms allows for this by replaying the exchanges
            // from hessWork.
            for (int j = m - 1; j < n; j++)
                SwapDoubles(&a[i][j], &a[m][j]);
            for (int j = 0; j <= high; j++)
                SwapDoubles(&a[j][i], &a[j][m]);
        }
        if (!IsZero(x)) {
            for (i = m + 1; i <= high; i++) {
                double y = a[i][m - 1];
                if (IsZero(y))
                    continue;
                y = y / x;
                // The multiplier takes the place of the entry it eliminates. That place is no
                // longer part of the Hessenberg matrix but is read again during the accumulation.
                a[i][m - 1] = y;
                for (int j = m; j < n; j++)
                    a[i][j] = a[i][j] - y * a[m][j];
                // This column update is the inverse of the row update above; without it the step
                // would not be a similarity transformation and the eigenvalues would change.
                for (int j = 0; j <= high; j++)
                    a[j][m] = a[j][m] + y * a[j][i];
            }
        }
    }
}

// Builds in z the product of the elimination steps, working from the last step back to the first
// so that each one touches only the trailing part of the block. It needs a and hessWork just as
// ReduceToHessenberg left them.
void AccumulateHessenbergTransforms(int n, int low, int high, double **a, int *hessWork,
                                    double **z)
{
    SetToIdentity(n, z);
    for (int mp = high - 1; mp >= low + 1; mp--) {
        for (int i = mp + 1; i <= high; i++)
            z[i][mp] = a[i][mp - 1];
        int i = hessWork[mp];
        // When step mp exchanged rows, the part of row i built so far belongs in row mp, and row i
        // becomes a unit row with its 1 in column mp.
        if (i != mp) {
            for (int j = mp; j <= high; j++) {
                z[mp][j] = z[i][j];
                z[i][j] = 0.0;
            }
            z[i][mp] = 1.0;
        }
    }
}

// ---------------------------------------------------------------------------
// Shifted double QR iteration with eigenvectors (hqr2)
// ---------------------------------------------------------------------------
// The back substitution for the eigenvectors of the upper quasi-triangular
// matrix h whose eigenvalues are wr, wi; norm is the norm of the Hessenberg
// matrix.
static void QuasiTriangularVectors(int n, double **h, double *wr, double *wi, double norm)
{
    // Vectors replace the columns of h from right to left. Column en is overwritten only when its
    // own vector is built, and the columns to its left, still needed as coefficients, remain
    // intact.
    for (int en = n - 1; en >= 0; en--) {
        // The second member of a complex pair, with the negative imaginary part, builds the
        // columns of both members. The first has a positive imaginary part, matches neither branch
        // and is passed over.
        double p = wr[en], q = wi[en];
        int na = en - 1;
        if (std::fabs(q) < 1e-30) {
            // real vector
            int m = en;
            double zz = 0.0, s = 0.0;
            h[en][en] = 1.0;
            // Solves (h - p) v = 0 upwards from v[en] = 1, with m as the topmost row already
            // solved. For rows (2, 3) and (0, 5) with p = 5, w is -3 and r is 3, so the component
            // is 1 and the vector is (1, 1).
            for (int i = en - 1; i >= 0; i--) {
                double w = h[i][i] - p;
                double r = 0.0;
                for (int j = m; j <= en; j++)
                    r = r + h[i][j] * h[j][en];
                // The lower row of a 2 x 2 block cannot be solved alone. Its diagonal and right
                // side are kept, and m stays put, until the upper row comes next and both are
                // solved together.
                if (wi[i] < 0.0) {
                    zz = w;
                    s = r;
                    continue;
                }
                m = i;
                if (IsZero(wi[i])) {
                    double t = w;
                    // A repeated eigenvalue makes the divisor zero. It is replaced by a value so
                    // small that adding it to the norm changes nothing, which gives a large but
                    // usable component.
                    if (IsZero(t)) {
                        t = norm;
                        int steps = 0;
                        do {
                            t = 0.01 * t;
                        } while (norm + t != norm && ++steps < MAX_PERTURB_STEPS);
                    }
                    h[i][en] = -r / t;
                } else {
                    // solve the real 2 x 2 equations
                    double x = h[i][i + 1];
                    double y = h[i + 1][i];
                    // Determinant of the 2 x 2 block after subtracting p; the next line is
                    // Cramer's rule for the upper component.
                    double qq = (wr[i] - p) * (wr[i] - p) + wi[i] * wi[i];
                    double t = (x * s - zz * r) / qq;
                    h[i][en] = t;
                    // The lower component comes from whichever row has the larger coefficient for
                    // it, which avoids dividing by a small number.
                    if (std::fabs(x) > std::fabs(zz))
                        h[i + 1][en] = (-r - w * t) / x;
                    else
                        h[i + 1][en] = (-s - y * t) / zz;
                }
                // overflow control
                double t = std::fabs(h[i][en]);
                // The second test becomes true once t reaches roughly 1e8, where 1 / t is lost in
                // rounding. Scaling the part of the column solved so far is allowed because a
                // multiple of an eigenvector is still an eigenvector.
                if (t > 1e-30 && t + 1.0 / t == t) {
                    double rt = 1.0 / t;
                    for (int j = i; j <= en; j++)
                        h[j][en] = h[j][en] * rt;
                }
            }
        } else if (q < -1e-12) {
            // complex vector of the pair na, en; the last component is chosen
            // imaginary so that the eigenvector matrix is triangular
            int m = na;
            double zz = 0.0, r = 0.0, s = 0.0;
            // Column na receives the real part and column en the imaginary part of the vector for
            // the eigenvalue with positive imaginary part, the layout GetEigens expects. The
            // larger off-diagonal element decides which row of the block is used.
            if (std::fabs(h[en][na]) > std::fabs(h[na][en])) {
                h[na][na] = q / h[en][na];
                h[na][en] = -(h[en][en] - p) / h[en][na];
            } else {
                ComplexDivide2(0.0, -h[na][en], h[na][na] - p, q, &h[na][na], &h[na][en]);
            }
            h[en][na] = 0.0;
            h[en][en] = 1.0;
            for (int i = na - 1; i >= 0; i--) {
                double w = h[i][i] - p;
                double ra = 0.0, sa = 0.0;
                for (int j = m; j <= en; j++) {
                    ra = ra + h[i][j] * h[j][na];
                    sa = sa + h[i][j] * h[j][en];
                }
                if (wi[i] < 0.0) {
                    zz = w;
                    r = ra;
                    s = sa;
                    continue;
                }
                m = i;
                if (IsZero(wi[i])) {
                    ComplexDivide2(-ra, -sa, w, q, &h[i][na], &h[i][en]);
                } else {
                    // solve the complex 2 x 2 equations
                    double x = h[i][i + 1];
                    double y = h[i + 1][i];
                    // Real and imaginary parts of the determinant of the complex 2 x 2 system.
                    // Both vanish when the same pair occurs twice, and the real part is then
                    // replaced by a tiny value as in the real case.
                    double vr = (wr[i] - p) * (wr[i] - p) + wi[i] * wi[i] - q * q;
                    double vi = (wr[i] - p) * 2.0 * q;
                    if (IsZero(vr) && IsZero(vi)) {
                        double tst1 = norm * (std::fabs(w) + std::fabs(q) + std::fabs(x) +
                                              std::fabs(y) + std::fabs(zz));
                        vr = tst1;
                        int steps = 0;
                        do {
                            vr = 0.01 * vr;
                        } while (tst1 + vr != tst1 && ++steps < MAX_PERTURB_STEPS);
                    }
                    ComplexDivide2(x * r - zz * ra + q * sa, x * s - zz * sa - q * ra, vr, vi,
                                   &h[i][na], &h[i][en]);
                    if (std::fabs(x) > std::fabs(zz) + std::fabs(q)) {
                        h[i + 1][na] = (-ra - w * h[i][na] + q * h[i][en]) / x;
                        h[i + 1][en] = (-sa - w * h[i][en] - q * h[i][na]) / x;
                    } else {
                        ComplexDivide2(-r - y * h[i][na], -s - y * h[i][en], zz, q,
                                       &h[i + 1][na], &h[i + 1][en]);
                    }
                }
                // overflow control
                double t = std::fmax(std::fabs(h[i][na]), std::fabs(h[i][en]));
                if (t > 1e-30 && t + 1.0 / t == t) {
                    double rt = 1.0 / t;
                    for (int j = i; j <= en; j++) {
                        h[j][na] = h[j][na] * rt;
                        h[j][en] = h[j][en] * rt;
                    }
                }
            }
        }
    }
}

// Finds the roots from the bottom of the block upwards, applying each transformation to z as well,
// and then builds the vectors. Returns 0, or the index of the root at which the iterations ran
// out. On entry z must hold the accumulated reduction; on success it holds the vectors of the
// balanced matrix.
int HessenbergQrEigen(int n, int low, int high, double **h, double *wr, double *wi, double **z)
{
    // norm of the Hessenberg matrix, and the roots isolated by the balancing
    double norm = 0.0;
    // The sum starts at the subdiagonal because the places below it still hold multipliers of the
    // reduction.
    for (int i = 0; i < n; i++) {
        for (int j = (i > 0 ? i - 1 : 0); j < n; j++)
            norm = norm + std::fabs(h[i][j]);
        if (i < low || i > high) {
            wr[i] = h[i][i];
            wi[i] = 0.0;
        }
    }

    int en = high;
    // Sum of the exceptional shifts subtracted from the diagonal so far; it is added back when a
    // root is accepted.
    double t = 0.0;
    // The limit is shared by all roots, whereas its restarts for each root and only times the
    // exceptional shifts.
    int budget = 30 * n;
    double p = 0.0, q = 0.0, r = 0.0, s = 0.0, w = 0.0, x = 0.0, y = 0.0, zz = 0.0;

    while (en >= low) {
        int its = 0;
        int na = en - 1;
        int enm2 = na - 1;
        for (;;) {
            // look for a single small subdiagonal element
            int l;
            // A subdiagonal element that vanishes when added to its diagonal neighbours splits the
            // matrix at l. With s = 1, an element of 1e-17 is lost in the sum and counts as zero.
            // If none is found, l ends at low.
            for (l = en; l > low; l--) {
                s = std::fabs(h[l - 1][l - 1]) + std::fabs(h[l][l]);
                if (IsZero(s))
                    s = norm;
                if (std::fabs((s + std::fabs(h[l][l - 1])) - s) < 1e-30)
                    break;
            }
            x = h[en][en];
            if (l == en) {
                // one root found
                h[en][en] = x + t;
                wr[en] = h[en][en];
                wi[en] = 0.0;
                en = na;
                break;
            }
            y = h[na][na];
            w = h[en][na] * h[na][en];
            if (l == na) {
                // two roots found
                p = (y - x) / 2.0;
                q = p * p + w;
                zz = std::sqrt(std::fabs(q));
                h[en][en] = x + t;
                x = h[en][en];
                h[na][na] = y + t;
                // A slightly negative q is taken as a double real root spoilt by rounding.
                // Accepted complex pairs therefore have imaginary parts above 1e-6 in magnitude,
                // well clear of the cutoffs used later.
                if (q >= -1e-12) {
                    // real pair
                    zz = p + CopySign(zz, p);
                    wr[na] = x + zz;
                    wr[en] = wr[na];
                    if (std::fabs(zz) > 1e-30)
                        wr[en] = x - w / zz;
                    wi[na] = 0.0;
                    wi[en] = 0.0;
                    x = h[en][na];
                    s = std::fabs(x) + std::fabs(zz);
                    double rs = 1.0 / s;
                    p = x * rs;
                    q = zz * rs;
                    r = std::sqrt(p * p + q * q);
                    double rr = 1.0 / r;
                    p = p * rr;
                    q = q * rr;
                    // The rotation makes the block triangular. For rows (2, 1) and (1, 2), p and q
                    // are both about 0.707 and the block becomes diagonal with 3 and 1. The update
                    // covers the whole rows and columns, not just the active part, because the
                    // vectors need the full triangular matrix.
                    for (int j = na; j < n; j++) {
                        zz = h[na][j];
                        h[na][j] = q * zz + p * h[en][j];
                        h[en][j] = q * h[en][j] - p * zz;
                    }
                    for (int i = 0; i <= en; i++) {
                        zz = h[i][na];
                        h[i][na] = q * zz + p * h[i][en];
                        h[i][en] = q * h[i][en] - p * zz;
                    }
                    for (int i = low; i <= high; i++) {
                        zz = z[i][na];
                        z[i][na] = q * zz + p * z[i][en];
                        z[i][en] = q * z[i][en] - p * zz;
                    }
                } else {
                    // complex pair
                    wr[na] = x + p;
                    wr[en] = x + p;
                    wi[na] = zz;
                    wi[en] = -zz;
                }
                en = enm2;
                break;
            }
            // One- and two-row blocks have left the loop above, so en is at least low + 2 here and
            // the returned index cannot be confused with the success code 0.
            if (budget == 0)
                return en;
            if (its == 10 || its == 20) {
                // exceptional shift
                t = t + x;
                for (int i = low; i <= en; i++)
                    h[i][i] = h[i][i] - x;
                s = std::fabs(h[en][na]) + std::fabs(h[na][enm2]);
                x = 0.75 * s;
                y = x;
                w = -0.4375 * s * s;
            }
            its++;
            budget--;

            // look for two consecutive small subdiagonal elements
            int m;
            // Computes the first column of the double shifted step for row m, scaled because only
            // its direction matters. The search moves up from the bottom and stops where the
            // element left of row m is negligible, or at l, where there is no row above to compare
            // with.
            for (m = enm2; m >= l; m--) {
                zz = h[m][m];
                r = x - zz;
                s = y - zz;
                p = (r * s - w) / h[m + 1][m] + h[m][m + 1];
                q = h[m + 1][m + 1] - zz - r - s;
                r = h[m + 2][m + 1];
                s = std::fabs(p) + std::fabs(q) + std::fabs(r);
                p = p / s;
                q = q / s;
                r = r / s;
                if (m == l)
                    break;
                double tst1 =
                    std::fabs(p) * (std::fabs(h[m - 1][m - 1]) + std::fabs(zz) + std::fabs(h[m + 1][m + 1]));
                double tst2 = tst1 + std::fabs(h[m][m - 1]) * (std::fabs(q) + std::fabs(r));
                if (std::fabs(tst2 - tst1) < 1e-30)
                    break;
            }
            // Clears what earlier steps or the reduction left below the subdiagonal, since the
            // sweep reads h[k + 2][k - 1] as part of the bulge it chases. The multipliers are no
            // longer needed, as z already contains them.
            for (int i = m + 2; i <= en; i++) {
                h[i][i - 2] = 0.0;
                if (i != m + 2)
                    h[i][i - 3] = 0.0;
            }

            // double QR step on rows l..en and columns m..en
            for (int k = m; k <= na; k++) {
                // The last step of the sweep has only two rows left, so it uses a reflection of
                // two elements instead of three and must not touch row k + 2.
                int notLast = (k != na);
                if (k != m) {
                    p = h[k][k - 1];
                    q = h[k + 1][k - 1];
                    r = (notLast ? h[k + 2][k - 1] : 0.0);
                    x = std::fabs(p) + std::fabs(q) + std::fabs(r);
                    if (x < 1e-30)
                        continue;
                    p = p / x;
                    q = q / x;
                    r = r / x;
                }
                // The sign of p is given to s so that p + s cannot cancel. For a column (3, 4, 0),
                // x is 7 and s is 5/7, and the entry left of the diagonal becomes -5 while those
                // below it vanish.
                s = CopySign(std::sqrt(p * p + q * q + r * r), p);
                if (k != m)
                    h[k][k - 1] = -s * x;
                else if (l != m)
                    h[k][k - 1] = -h[k][k - 1];
                p = p + s;
                x = p / s;
                y = q / s;
                zz = r / s;
                q = q / p;
                r = r / p;
                // Below row k + 3 these columns are still zero, so the column update can stop
                // there, or at en if that comes first.
                int jmax = (en < k + 3 ? en : k + 3);
                if (!notLast) {
                    for (int j = k; j < n; j++) {
                        p = h[k][j] + q * h[k + 1][j];
                        h[k][j] = h[k][j] - p * x;
                        h[k + 1][j] = h[k + 1][j] - p * y;
                    }
                    for (int i = 0; i <= jmax; i++) {
                        p = x * h[i][k] + y * h[i][k + 1];
                        h[i][k] = h[i][k] - p;
                        h[i][k + 1] = h[i][k + 1] - p * q;
                    }
                    for (int i = low; i <= high; i++) {
                        p = x * z[i][k] + y * z[i][k + 1];
                        z[i][k] = z[i][k] - p;
                        z[i][k + 1] = z[i][k + 1] - p * q;
                    }
                } else {
                    for (int j = k; j < n; j++) {
                        p = h[k][j] + q * h[k + 1][j] + r * h[k + 2][j];
                        h[k][j] = h[k][j] - p * x;
                        h[k + 1][j] = h[k + 1][j] - p * y;
                        h[k + 2][j] = h[k + 2][j] - p * zz;
                    }
                    for (int i = 0; i <= jmax; i++) {
                        p = x * h[i][k] + y * h[i][k + 1] + zz * h[i][k + 2];
                        h[i][k] = h[i][k] - p;
                        h[i][k + 1] = h[i][k + 1] - p * q;
                        h[i][k + 2] = h[i][k + 2] - p * r;
                    }
                    for (int i = low; i <= high; i++) {
                        p = x * z[i][k] + y * z[i][k + 1] + zz * z[i][k + 2];
                        z[i][k] = z[i][k] - p;
                        z[i][k + 1] = z[i][k + 1] - p * q;
                        z[i][k + 2] = z[i][k + 2] - p * r;
                    }
                }
            }
        }
    }

    // all roots found: back substitution for the vectors of the triangular form
    if (norm < 1e-30)
        return 0;
    // A matrix with a negligible norm has already returned with z as it stands. From here on h
    // holds eigenvectors of the triangular form instead of the matrix itself.
    QuasiTriangularVectors(n, h, wr, wi, norm);

    // vectors of the isolated roots
    for (int i = 0; i < n; i++) {
        if (i >= low && i <= high)
            continue;
        // Rows outside the block took no part in the transformations held in z, so their
        // components are copied straight from h.
        for (int j = i; j < n; j++)
            z[i][j] = h[i][j];
    }
    // multiply by the transformation matrix to give the vectors of the full matrix
    for (int j = n - 1; j >= low; j--) {
        // The product is formed in place. Column j needs only columns up to j of z, since h is
        // upper triangular by now, so going from right to left reads each column before it is
        // overwritten. The limit high keeps the sum inside the transformed block.
        int m = (j < high ? j : high);
        for (int i = low; i <= high; i++) {
            zz = 0.0;
            for (int k = low; k <= m; k++)
                zz = zz + z[i][k] * h[k][j];
            z[i][j] = zz;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Eigen products and exponentials
// ---------------------------------------------------------------------------
void PrecalcEigenProducts(int n, double *cijk, double **evec, double **invEvec)
{
    // The products are laid out with k running fastest, at index i * n * n + j * n + k, so cijk
    // needs n * n * n elements. For n = 4, the entry i = 1, j = 2, k = 3 is at 27.
    // TiProbsFromEigens reads them in the same order.
    double *c = cijk;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            for (int k = 0; k < n; k++)
                *c++ = invEvec[k][j] * evec[i][k];
}

// Each entry of p is the sum over k of the stored product times exp(lambda[k] * a * b). The
// derivatives are taken with respect to a, which is why each order brings down a factor lambda[k]
// * b. Only real eigenvalues can be used here.
void TiProbsFromEigens(int n, double *cijk, double *lambda, double a, double b, double **p,
                       double **dP, double **d2P)
{
    std::vector<double> e(n), eD(n), eD2(n);
    for (int k = 0; k < n; k++) {
        double lb = lambda[k] * b;
        e[k] = std::exp(lambda[k] * a * b);
        eD[k] = lb * e[k];
        eD2[k] = lb * lb * e[k];
    }
    // The derivatives are written only when both pointers are given; passing just one leaves it
    // untouched.
    int derivatives = (dP != nullptr && d2P != nullptr);
    const double *c = cijk;
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            double sum = 0.0, sumD = 0.0, sumD2 = 0.0;
            for (int k = 0; k < n; k++) {
                sum = sum + c[k] * e[k];
                sumD = sumD + c[k] * eD[k];
                sumD2 = sumD2 + c[k] * eD2[k];
            }
            c += n;
            // Rounding can push an entry that should be zero slightly below it, so negative sums
            // are cut off at zero. The derivatives may be negative and are stored unchanged.
            p[i][j] = (sum < 0.0 ? 0.0 : sum);
            if (derivatives) {
                dP[i][j] = sumD;
                d2P[i][j] = sumD2;
            }
        }
    }
}

double Factorial(int n)
{
    // Returns 1 for 0 and 1. The product is kept in a double, which goes far beyond the integer
    // range but becomes infinite after 170.
    double f = 1.0;
    for (int i = 2; i <= n; i++)
        f = f * i;
    return f;
}

int PadeTermCount(double tol)
{
    // The bound falls below every positive double well before q = 100.
    int q = 0;
    // Returns the smallest q whose error bound is within tol. For 1e-7 the bound is about 1.2e-6
    // at q = 3 and 1.2e-9 at q = 4, so the result is 4.
    for (; q < 100; q++) {
        double bound = std::ldexp(1.0, 3 - 2 * q) * (Factorial(q) * Factorial(q)) /
                       (Factorial(2 * q) * Factorial(2 * q + 1));
        if (bound <= tol)
            break;
    }
    return q;
}

// Scaling and squaring: a copy of a is halved repeatedly, its exponential is approximated by a
// quotient of two polynomials of degree q, and the result is squared once per halving. Returns the
// status of the linear solve, where 0 means f is complete; a is not modified.
int ComputeMatrixExponential(int n, double **a, int q, double **f)
{
    double **as = AllocateSquareDoubleMatrix(n);
    double **num = AllocateSquareDoubleMatrix(n);
    double **den = AllocateSquareDoubleMatrix(n);
    double **x = AllocateSquareDoubleMatrix(n);
    double **cx = AllocateSquareDoubleMatrix(n);

    // halve a until its largest diagonal element (by magnitude) is at most 0.9999999
    double maxDiag = 0.0;
    for (int i = 0; i < n; i++)
        if (std::fabs(a[i][i]) > maxDiag)
            maxDiag = std::fabs(a[i][i]);
    int halvings = CountHalvings(maxDiag);
    CopyDoubleMatrix(n, a, as);
    DivideByTwoPower(n, as, halvings);

    SetToIdentity(n, num);
    SetToIdentity(n, den);
    SetToIdentity(n, x);
    double c = 1.0;
    for (int k = 1; k <= q; k++) {
        // Each coefficient follows from the one before, so no factorials are needed. With q = 4
        // the first two are 4 / 8 = 0.5 and 0.5 * 3 / 14, about 0.107.
        c = c * (q - k + 1) / ((2.0 * q - k + 1) * k);
        // Here x becomes the next power of the scaled matrix. It is both operand and result, as f
        // is in the squaring below, so MultiplyMatrices has to cope with shared arguments.
        MultiplyMatrices(n, as, x, x);
        MultiplyMatrixByScalar(n, x, c, cx);
        AddTwoMatrices(n, num, cx, num);
        // the denominator takes the terms with alternating signs
        if (k % 2 == 1)
            MultiplyMatrixByScalar(n, cx, -1.0, cx);
        AddTwoMatrices(n, den, cx, den);
    }
    // Solves den * f = num instead of inverting the denominator.
    int status = GaussianElimination(n, den, num, f);
    if (status == 0) {
        for (int k = 0; k < halvings; k++)
            MultiplyMatrices(n, f, f, f);
        // Replaces negative entries by their magnitude, which suits rounding noise around zero.
        // The routine therefore fits only matrices whose exponential has no negative entries, as
        // with rate matrices.
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++)
                if (f[i][j] < 0.0)
                    f[i][j] = std::fabs(f[i][j]);
    }
    FreeSquareDoubleMatrix(as);
    FreeSquareDoubleMatrix(num);
    FreeSquareDoubleMatrix(den);
    FreeSquareDoubleMatrix(x);
    FreeSquareDoubleMatrix(cx);
    return status;
}

int TiProbsUsingPade(int n, double **q, double rate, double length, double **p, double **dP,
                     double **d2P)
{
    double **a = AllocateSquareDoubleMatrix(n);
    MultiplyMatrixByScalar(n, q, rate * length, a);
    int status = ComputeMatrixExponential(n, a, PadeTermCount(1e-7), p);
    FreeSquareDoubleMatrix(a);
    // With the time taken as rate * length, the derivative of the exponential is q times p, and
    // the second is q times that, so dP has to be computed first. On a failed solve neither is
    // written.
    if (status == 0 && dP != nullptr && d2P != nullptr) {
        MultiplyMatrices(n, q, p, dP);
        MultiplyMatrices(n, q, dP, d2P);
    }
    return status;
}
