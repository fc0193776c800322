// The AVX2 twin of TiProbsKernel: the matrices of four branch lengths at a
// time from one eigen system, one length per lane. The body is in
// tiprobs_simd.h; lengths left over take the SSE2 twin.
#include "likelihood/likelihood.h"

#include <cmath>
#include <cstddef>

#if CLD_VECTOR_KERNELS
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")

namespace {

struct Avx2d {
    typedef __m256d V;
    static constexpr int W = 4;
    static inline V Zero() { return _mm256_setzero_pd(); }
    static inline V Load(const double *p) { return _mm256_load_pd(p); }
    static inline V Set1(double x) { return _mm256_set1_pd(x); }
    static inline V Add(V a, V b) { return _mm256_add_pd(a, b); }
    static inline V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
    static inline void StoreProbabilities(float *out, V a)
    {
        __m256d zero = _mm256_setzero_pd();
        _mm_store_ps(out, _mm256_cvtpd_ps(_mm256_blendv_pd(a, zero, _mm256_cmp_pd(a, zero, _CMP_LT_OQ))));
    }
};

} // namespace

#include "likelihood/tiprobs_simd.h"

void TiProbsKernel_Avx2(int n, const double *system, int nCats, const double *t, float *p)
{
    int c = 0;
    for (; c + 4 <= nCats; c += 4)
        TiProbsLanes<Avx2d>::Matrices(n, system, t + c, p + (size_t)c * n * n);
    if (c < nCats)
        TiProbsKernel_Sse2(n, system, nCats - c, t + c, p + (size_t)c * n * n);
}

#pragma GCC pop_options
#endif
