// The SSE2 and AVX2 twins of TiProbsKernel: the matrices of several branch
// lengths from one eigen system, one length per lane (two or four). Each
// lane runs the reference's sum for its entry, from 0 over k in order, one
// separate multiply and add per term, and stores it as the reference does
// (a negative sum as 0). Lengths left over take the reference.
#include "likelihood/likelihood.h"

#include <cmath>
#include <cstddef>

#if CLD_VECTOR_KERNELS
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("sse2")

namespace {

// R consecutive entries from ij on of the two matrices.
template <int R>
inline void Entries2(int n, const double *c, const double *e, size_t ij, size_t nn, float *p)
{
    __m128d sum[R];
    for (int r = 0; r < R; r++)
        sum[r] = _mm_setzero_pd();
    const double *cij = c + ij * n;
    for (int k = 0; k < n; k++) {
        __m128d ek = _mm_load_pd(e + 2 * k);
        #pragma GCC unroll 4
        for (int r = 0; r < R; r++)
            sum[r] = _mm_add_pd(sum[r], _mm_mul_pd(_mm_set1_pd(cij[r * n + k]), ek));
    }
    const __m128d zero = _mm_setzero_pd();
    for (int r = 0; r < R; r++) {
        // A negative sum as 0.
        __m128 f = _mm_cvtpd_ps(_mm_andnot_pd(_mm_cmplt_pd(sum[r], zero), sum[r]));
        alignas(16) float out[4];
        _mm_store_ps(out, f);
        p[ij + r] = out[0];
        p[nn + ij + r] = out[1];
    }
}

// Matrices of the lengths t[0] and t[1] at p and p + n n.
void TiProbs2(int n, const double *system, const double *t, float *p)
{
    const double *lambda = system;
    const double *c = system + 2 * n;
    alignas(16) double e[2 * MAX_EIGEN_STATES];
    for (int k = 0; k < n; k++)
        for (int q = 0; q < 2; q++)
            e[2 * k + q] = std::exp(lambda[k] * t[q]);
    size_t nn = (size_t)n * n;
    size_t ij = 0;
    for (; ij + 4 <= nn; ij += 4)
        Entries2<4>(n, c, e, ij, nn, p);
    for (; ij < nn; ij++)
        Entries2<1>(n, c, e, ij, nn, p);
}

} // namespace

void TiProbsKernel_Sse2(int n, const double *system, int nCats, const double *t, float *p)
{
    int c = 0;
    for (; c + 2 <= nCats; c += 2)
        TiProbs2(n, system, t + c, p + (size_t)c * n * n);
    if (c < nCats)
        TiProbsKernel(n, system, nCats - c, t + c, p + (size_t)c * n * n);
}

#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2")

namespace {

// The four floats of a sum vector, a negative sum as 0.
inline __m128 Stored4(__m256d sum)
{
    __m256d zero = _mm256_setzero_pd();
    return _mm256_cvtpd_ps(_mm256_blendv_pd(sum, zero, _mm256_cmp_pd(sum, zero, _CMP_LT_OQ)));
}

inline void Scatter4(__m128 f, float *p, size_t nn)
{
    alignas(16) float out[4];
    _mm_store_ps(out, f);
    p[0] = out[0];
    p[nn] = out[1];
    p[2 * nn] = out[2];
    p[3 * nn] = out[3];
}

// R consecutive entries from ij on of the four matrices: R sums that do
// not wait on one another.
template <int R>
inline void Entries4(int n, const double *c, const double *e, size_t ij, size_t nn, float *p)
{
    __m256d sum[R];
    for (int r = 0; r < R; r++)
        sum[r] = _mm256_setzero_pd();
    const double *cij = c + ij * n;
    for (int k = 0; k < n; k++) {
        __m256d ek = _mm256_load_pd(e + 4 * k);
        #pragma GCC unroll 4
        for (int r = 0; r < R; r++)
            sum[r] = _mm256_add_pd(sum[r], _mm256_mul_pd(_mm256_set1_pd(cij[r * n + k]), ek));
    }
    for (int r = 0; r < R; r++)
        Scatter4(Stored4(sum[r]), p + ij + r, nn);
}

// Matrices of the lengths t[0] to t[3] at p, p + n n, p + 2 n n, p + 3 n n.
void TiProbs4(int n, const double *system, const double *t, float *p)
{
    const double *lambda = system;
    const double *c = system + 2 * n;
    alignas(32) double e[4 * MAX_EIGEN_STATES];
    for (int k = 0; k < n; k++)
        for (int q = 0; q < 4; q++)
            e[4 * k + q] = std::exp(lambda[k] * t[q]);
    size_t nn = (size_t)n * n;
    size_t ij = 0;
    for (; ij + 4 <= nn; ij += 4)
        Entries4<4>(n, c, e, ij, nn, p);
    for (; ij < nn; ij++)
        Entries4<1>(n, c, e, ij, nn, p);
}

} // namespace

void TiProbsKernel_Avx2(int n, const double *system, int nCats, const double *t, float *p)
{
    int c = 0;
    for (; c + 4 <= nCats; c += 4)
        TiProbs4(n, system, t + c, p + (size_t)c * n * n);
    if (c < nCats)
        TiProbsKernel_Sse2(n, system, nCats - c, t + c, p + (size_t)c * n * n);
}

#pragma GCC pop_options
#endif
