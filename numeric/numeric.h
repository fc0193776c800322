// The numerical library: what it offers the rest of the program.
//
// Random numbers and variates, special functions, distributions and their
// quantiles, discrete rate categories, the comparison of doubles, square
// matrices with LU decomposition and inversion, eigen systems of general real
// matrices and the matrix exponentials built from them.
//
// Conventions of the whole library:
// - A square matrix is an array of n row pointers into ONE contiguous,
//   zero-filled block of n * n elements (double, int or Complex); row i starts
//   at element i * n, so m[0] is also the whole block as a flat row-major
//   array. The allocators below make them; AllocZeroed provides the memory.
// - Routines take the dimension first, then their inputs, then the matrix or
//   vector that receives the result. They never allocate their result; the
//   caller provides it. Temporaries are allocated and freed inside.
// - Status results are int: 0 for success, 1 for failure. A failure is
//   reported where it is found by a message through LogPrint that begins
//   "%s   Error" (the indent first).
// - Fatal errors (no memory for a square matrix or for the work vectors of
//   the eigen-system driver, an incomplete beta function asked for x outside
//   [0, 1] or whose continued fraction does not converge) print their
//   "Error" message through LogPrint and end the program with exit status 1.
// - Everything is reentrant except where noted below (the gamma samplers'
//   shape caches, the eigen-system driver); the program has one thread.
#pragma once

// ---------------------------------------------------------------------------
// Precision
// ---------------------------------------------------------------------------
// Doubles are computed with 53-bit precision in every build. The builds that
// compute with the x87 unit (-mfpmath=387 or sse,387) would otherwise keep
// intermediate results with 64 bits, and routines that rely on a sum being
// rounded to a double change their course, not only their last digits: the
// eigen systems' tests of a negligible element (s + h == s) and their
// perturbation loops (norm + t != norm) then deflate the 16-state doublet
// matrix so that its repeated eigenvalues get nearly dependent eigenvectors.
// Called once at program start; in builds whose arithmetic is SSE2 only it
// does nothing.
void SetDoublePrecision();

// ---------------------------------------------------------------------------
// Random numbers and variates
// ---------------------------------------------------------------------------
// The caller owns every seed and passes its address; each uniform draw
// replaces it by the next element of the sequence. Given the same seed, every
// routine consumes the same number of draws and returns bit-for-bit the same
// values.

// One step of the Park-Miller minimal standard generator (multiplier 16807,
// modulus 2^31 - 1, Schrage's decomposition): returns the new seed times
// 4.656612875245797e-10, a value in (0, 1). The working range of a seed is
// 1 to 2147483646; a negative seed s behaves as s + 2147483647.
// A seed congruent to 0 modulo 2^31 - 1 (0, 2147483647, -2147483647) would be
// a fixed point of the step; it is taken as the seed 1 instead, so its stream
// is the stream of seed 1. The stream of every other seed is unchanged.
double RandomNumber(int *seed);

// A gamma variate with the given shape and scale 1 (mean = shape). Shapes
// below 1 and above 1 use two rejection samplers with process-wide shape
// caches (not reentrant); shape 1 is -ln of one draw. A shape of 0 or below
// (or one at which 3 shape overflows, or not a number) writes "Gamma parameter
// less than zero\n" and an empty line to standard output and returns 0.0
// without drawing. A shape below 1 returns exactly 0.0, after one draw, for a
// variate below 1e-37.
double RndGamma(double shape, int *seed);

// RndGamma(shape, seed) / rate: a gamma variate with the given rate.
double RndGammaScaled(double shape, double rate, int *seed);

// A Dirichlet vector: z[i] = RndGamma(alpha[i]) drawn in index order, then
// divided by their sum. z is provided by the caller and may not overlap alpha.
// When a gamma draw underflows (a shape below about 0.25 can), the variate is
// redrawn below 1e-37 from one further uniform, and the vector is held as logs
// from there on and normalised with the largest log subtracted first; vectors
// without an underflow keep the plain stream and values. With n > 1, a
// component of a valid parameter is never exactly 0 or 1: below the smallest
// normal double it is raised to it, and a 1 becomes the largest double below 1.
// A component of an invalid parameter is 0.0 (after RndGamma's message); when
// every parameter is invalid, z holds the centre of the simplex, 1 / n.
void DirichletRandomVariable(const double *alpha, double *z, int n, int *seed);

// ---------------------------------------------------------------------------
// Special functions, distributions and discrete rate categories
// ---------------------------------------------------------------------------
// 1 when x and y differ by at most tol (a difference equal to tol counts as
// equal), else 0.
int AreDoublesEqual(double x, double y, double tol);

// ln(Gamma(x)) for x > 0 (shifted Stirling series).
double LnGamma(double x);

// The regularised lower incomplete gamma ratio P(alpha, x) (AS 32);
// lnGammaAlpha is LnGamma(alpha), computed once by the caller. 0 for |x| below
// 1e-30; otherwise -1.0 for x < 0, alpha <= 0, an argument that is not a number
// (lnGammaAlpha included), or a series or continued fraction that does not
// converge.
double IncompleteGamma(double x, double alpha, double lnGammaAlpha);

// The p-quantile of the chi-square distribution with v degrees of freedom
// (AS 91). -1.0 for p outside [2e-6, 0.999998] or v <= 0 (no message), and
// -1.0 after "%s   Error: Problem in PointChi2" (not line-ended) when the
// incomplete gamma ratio fails or an iteration does not converge.
double PointChi2(double p, double v);

// The p-quantile of the gamma distribution: PointChi2(p, 2 shape) / (2 rate).
double PointGamma(double p, double shape, double rate);

// The p-quantile of the standard normal distribution (AS 70); -9999.0 when the
// nearer tail probability is below 1e-20.
double PointNormal(double p);

// The standard normal distribution function (AS 66).
double CdfNormal(double x);

// P(X > h, Y > k) for standard normal X, Y with correlation r
// (Drezner-Wesolowsky). r = -1 gives the limit P(h < X < -k).
double BivariateNormalTail(double h, double k, double r);

// P(X <= h, Y <= k): BivariateNormalTail(h, k, r) + CdfNormal(h) + CdfNormal(k) - 1.
double CdfBivariateNormal(double h, double k, double r);

// Owen's T function T(hNum / hDen, aNum / aDen) by the five-pair Gauss-Legendre
// quadrature of AS 76 (for |a| > 1 through the identity that relates T(h, a)
// to T(a h, 1 / a)). A denominator of h within 1e-35 of 0 gives 0; a
// denominator of a within 1e-35 of 0 gives the limit for an infinite a, whose
// sign is the sign of aNum / aDen, or of aNum alone when aDen is 0 or -0 (and 0
// when aNum is 0).
double OwenTFunction(double hNum, double hDen, double aNum, double aDen);

// The regularised incomplete beta ratio I_x(alpha, beta). x outside [0, 1] is
// fatal: "%s   Error: Problem in IncompleteBetaFunction.\n", exit status 1.
double IncompleteBetaFunction(double alpha, double beta, double x);

// The continued fraction of the incomplete beta function (modified Lentz, at
// most 100 iterations). Not converging is fatal: "%s   Error in BetaCf.\n",
// exit status 1.
double BetaCf(double a, double b, double x);

// x with I_x(alpha, beta) = p, by a bisection-like search of at most 1002
// passes.
double BetaQuantile(double alpha, double beta, double p);

// values[i] = BetaQuantile(alpha, beta, (2i + 1) / (2K)), i = 0..K-1, with the
// probabilities accumulated by addition.
void DiscreteBeta(double alpha, double beta, double *values, int K);

// The K equally probable categories of a gamma distribution with shape alpha
// and rate beta: with median != 0 the category medians, rescaled so that the
// rates average alpha / beta; with median = 0 the category means. Returns 0,
// or 1 when a quantile or an incomplete gamma ratio failed (the rates are then
// not usable). K below 1 returns 1 after "%s   Error: Too few categories in
// DiscreteGamma\n" and writes nothing.
int DiscreteGamma(double *rates, double alpha, double beta, int K, int median);

// The K x K joint probabilities (flat row-major, M[i * K + j]) of the gamma
// categories of two neighbouring sites whose category-generating normal
// variables have correlation rho, each row scaled to sum to 1. K is 1 to 21;
// another K returns 1 after "%s   Error: Too many categories in
// AdgammaCategoryMatrix\n" and leaves M untouched. A rho outside [-1, 1] (or
// not a number) returns 1 after "%s   Error: Correlation outside [-1, 1] in
// AdgammaCategoryMatrix\n" and leaves M untouched. Otherwise 0.
int AdgammaCategoryMatrix(double *M, double rho, int K);

// ---------------------------------------------------------------------------
// Sorting
// ---------------------------------------------------------------------------
// Sorts a[0..n-1] ascending in place; values that are not numbers go last.
// n below 2 (or a nullptr) does nothing.
void SortDoubleArray(double *a, int n);

// ---------------------------------------------------------------------------
// Square matrices and linear systems
// ---------------------------------------------------------------------------
struct Complex {
    double re;
    double im;
};

// n x n zero-filled matrices. On failure the program ends: doubles and ints
// with "%s   Error: Problem allocating a square matrix of doubles.\n" (of
// integers.), complex with "%s   Error: Problem allocating a square complex
// matrix.\n", all with exit status 1. They never return nullptr.
double **AllocateSquareDoubleMatrix(int n);
int **AllocateSquareIntegerMatrix(int n);
Complex **AllocateSquareComplexMatrix(int n);
// Free the element block, then the row pointers; a nullptr does nothing.
void FreeSquareDoubleMatrix(double **m);
void FreeSquareIntegerMatrix(int **m);
void FreeSquareComplexMatrix(Complex **m);

void CopyDoubleMatrix(int n, double **from, double **to);
void CopyComplexMatrix(int n, Complex **from, Complex **to);
void SetToIdentity(int n, double **a);
// s = a + b; s may be a or b.
void AddTwoMatrices(int n, double **a, double **b, double **s);
// b = scalar a; b may be a.
void MultiplyMatrixByScalar(int n, double **a, double scalar, double **b);
// Every element of a divided by 2^power, in place.
void DivideByTwoPower(int n, double **a, int power);
// How many halvings bring the positive number x to at most 0.9999999.
int CountHalvings(double x);
// |a| with the sign of b.
double CopySign(double a, double b);

// p = a b, formed in a temporary, so p may be a or b.
void MultiplyMatrices(int n, double **a, double **b, double **p);
// r = a^power by repeated multiplication (a^(k+1) = a^k a, exactly as a chain
// of MultiplyMatrices calls would give); r may be a. Power 0 gives the
// identity. A negative power returns 1 after "%s   Error: Power cannot be a
// negative number.\n" and leaves r unchanged.
int MultiplyMatrixNTimes(int n, double **a, int power, double **r);

// Crout's LU decomposition with implicit partial pivoting, in place: the strict
// lower triangle holds the unit-lower multipliers, the rest U, both of the
// row-permuted matrix. perm[j] is the row exchanged with row j at step j;
// scale is caller work space (n doubles); *detSign (when detSign is not
// nullptr) is +1.0 or -1.0 by the parity of the exchanges. A row of zeros
// returns 1 after "%s   Error: Problem in LUDecompose\n"; a zero pivot becomes
// 1e-20 without a message.
int LUDecompose(int n, double **a, double *scale, int *perm, double *detSign);
// b is replaced by the solution x of A x = b, from the LU form of A.
void LUBackSubstitution(int n, double **lu, int *perm, double *b);
// aInv = the inverse of a; a is replaced by its LU form; work is n doubles,
// perm n ints. Returns the decomposition's status (aInv untouched on 1).
int InvertMatrix(int n, double **a, double *work, int *perm, double **aInv);

// The unpivoted decomposition a = l u (l unit lower, u upper). Returns 1 after
// "%s   Error: Problem in ComputeLandU\n" when a pivot is within 1e-30 of 0.
int ComputeLandU(int n, double **a, double **l, double **u);
// Solves l y = b in place (l unit lower triangular).
void ForwardSubstitutionRow(int n, double **l, double *b);
// Solves u x = b in place (u upper triangular).
void BackSubstitutionRow(int n, double **u, double *b);
// Solves a x = b column by column (x may not be b); a is left unchanged.
// Returns ComputeLandU's status. No memory for its work vector is fatal:
// "%s   Error: Problem allocating bVec\n", exit status 1.
int GaussianElimination(int n, double **a, double **b, double **x);

// Complex numbers.
Complex MakeComplex(double re, double im);
Complex ComplexAdd(Complex a, Complex b);
Complex ComplexSubtract(Complex a, Complex b);
Complex ComplexMultiply(Complex a, Complex b);
Complex ComplexConjugate(Complex a);
// a / b by Smith's method.
Complex ComplexDivide(Complex a, Complex b);
// (a + b i) / (c + d i) into *e + *f i, after scaling both by 1 / (|c| + |d|).
void ComplexDivide2(double a, double b, double c, double d, double *e, double *f);
// The modulus of z, without overflow of the squares.
double ComplexAbs(Complex z);
Complex ComplexExp(Complex a);
// The principal logarithm.
Complex ComplexLog(Complex a);
// The principal square root.
Complex ComplexSqrt(Complex a);
// r a.
Complex ScaleComplex(double r, Complex a);

// The complex analogues of LUDecompose, LUBackSubstitution and InvertMatrix.
// A row of zeros returns 1 after "%s   Error: Problem in ComplexLUDecompose\n";
// a zero pivot becomes (1e-20, 1e-20). column is n elements of scratch.
int ComplexLUDecompose(int n, Complex **a, double *scale, int *perm, double *detSign);
void ComplexLUBackSubstitution(int n, Complex **lu, int *perm, Complex *b);
int ComplexInvertMatrix(int n, Complex **a, double *work, int *perm, Complex **aInv,
                        Complex *column);

// Diagnostic printers, through LogPrint.
void PrintSquareDoubleMatrix(int n, double **a);
void PrintSquareIntegerMatrix(int n, int **a);
void PrintComplexVector(int n, Complex *v);
void PrintSquareComplexMatrix(int n, Complex **a);

// ---------------------------------------------------------------------------
// Eigen systems and matrix exponentials
// ---------------------------------------------------------------------------
// Eigenvalues come as real parts and imaginary parts; a complex conjugate pair
// occupies positions k, k+1 with the positive imaginary part first. In the
// real eigenvector matrix z a complex pair's columns k, k+1 hold the real and
// imaginary parts of the eigenvector of eigenvalue k.

// The eigen system of the general real matrix q (destroyed). Returns 0 when
// all eigenvalues are real (evec and invEvec filled), 1 when some are complex
// (cEvec and cInvEvec filled). It also returns 1 when the decomposition fails
// (after "%s   Error in ComputeEigenSystem.\n") or the eigenvector matrix
// cannot be inverted (after the LU message); then the eigenvalues and all four
// matrices are zero-filled, so that no imaginary part is set. No memory for
// its work vectors is fatal: "%s   Error: Problem in GetEigens\n", exit status 1.
int GetEigens(int n, double **q, double *lambdaRe, double *lambdaIm, double **evec,
              double **invEvec, Complex **cEvec, Complex **cInvEvec);

// Eigenvalues (wr, wi) and eigenvectors z of a (destroyed); hessWork is n ints
// and scale n doubles of work space. 0 when all eigenvalues are real, 2 when
// some imaginary part is not within 1e-30 of 0, 1 after "%s   Error in
// ComputeEigenSystem.\n" when the matrix holds a value that is not finite, the
// QR iteration ran out of its budget, or the result is not finite.
int ComputeEigenSystem(int n, double **a, double *wr, double *wi, double **z, int *hessWork,
                       double *scale);
// Balance, reduce to Hessenberg form, accumulate, QR-iterate, back-transform.
// 0, or the failure code of HessenbergQrEigen. Keeps low and high in
// process-wide variables (not reentrant).
int EigenRealGeneral(int n, double **a, double *wr, double *wi, double **z, int *hessWork,
                     double *scale);
// The EISPACK steps (0-based): balanc, its exchange step, elmhes, eltran,
// hqr2 and balbak.
void BalanceMatrix(int n, double **a, int *low, int *high, double *scale);
void ExchangeRowsColumns(int j, int firstColumn, int lastRow, int m, int n, double **a,
                         double *scale);
void ReduceToHessenberg(int n, int low, int high, double **a, int *hessWork);
void AccumulateHessenbergTransforms(int n, int low, int high, double **a, int *hessWork,
                                    double **z);
// 0, or the index en (at least 2) of the eigenvalue sought when the budget of
// 30 n double QR steps ran out.
int HessenbergQrEigen(int n, int low, int high, double **h, double *wr, double *wi,
                      double **z);
void BalanceBackTransform(int n, int low, int high, double *scale, int m, double **z);

// cijk[(i * n + j) * n + k] = evec[i][k] * invEvec[k][j] (n^3 doubles); the
// transition probability from i to j over time v is the sum over k of
// cijk[(i * n + j) * n + k] * exp(lambda_k v).
void PrecalcEigenProducts(int n, double *cijk, double **evec, double **invEvec);

// p[i][j] = sum over k of cijk * exp(lambda_k a b), a negative sum becoming 0;
// when dP and d2P are both given also the first and second derivatives with
// respect to a (factors lambda_k b and (lambda_k b)^2).
void TiProbsFromEigens(int n, double *cijk, double *lambda, double a, double b, double **p,
                       double **dP, double **d2P);
// f = exp(a) by the diagonal Pade approximant of degree q with scaling and
// squaring (a is halved until its largest diagonal magnitude is at most
// 0.9999999; a itself is left unchanged); negative elements of f become their
// absolute values. Returns GaussianElimination's status.
int ComputeMatrixExponential(int n, double **a, int q, double **f);
// p = exp(q rate length) by ComputeMatrixExponential with the degree
// PadeTermCount(1e-7); when dP and d2P are both given, dP = q p, d2P = q dP.
int TiProbsUsingPade(int n, double **q, double rate, double length, double **p, double **dP,
                     double **d2P);
// The smallest q >= 0 with 2^(3 - 2q) (q!)^2 / ((2q)! (2q + 1)!) <= tol.
int PadeTermCount(double tol);
// n! as a double.
double Factorial(int n);
