// The SSE2 twin of TiProbsKernel: the matrices of two branch lengths at a
// time from one eigen system, one length per lane. The body is in
// tiprobs_simd.h; a length left over takes the reference.
#include "likelihood/likelihood.h"

#include <cmath>
#include <cstddef>

#if CLD_VECTOR_KERNELS
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("sse2")

namespace {

struct Sse2d {
    typedef __m128d V;
    static constexpr int W = 2;
    static inline V Zero() { return _mm_setzero_pd(); }
    static inline V Load(const double *p) { return _mm_load_pd(p); }
    static inline V Set1(double x) { return _mm_set1_pd(x); }
    static inline V Add(V a, V b) { return _mm_add_pd(a, b); }
    static inline V Mul(V a, V b) { return _mm_mul_pd(a, b); }
    // The lanes as floats, a negative one as 0, into out[0] and out[1].
    static inline void StoreProbabilities(float *out, V a)
    {
        _mm_store_ps(out, _mm_cvtpd_ps(_mm_andnot_pd(_mm_cmplt_pd(a, _mm_setzero_pd()), a)));
    }
};

} // namespace

#include "likelihood/tiprobs_simd.h"

void TiProbsKernel_Sse2(int n, const double *system, int nCats, const double *t, float *p)
{
    int c = 0;
    for (; c + 2 <= nCats; c += 2)
        TiProbsLanes<Sse2d>::Matrices(n, system, t + c, p + (size_t)c * n * n);
    if (c < nCats)
        TiProbsKernel(n, system, nCats - c, t + c, p + (size_t)c * n * n);
}

#pragma GCC pop_options
#endif
