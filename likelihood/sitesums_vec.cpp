// The SSE2 and AVX2 twins of SiteSumsKernel. Each lane is one character:
// it runs the reference's sum over the categories and states in the
// reference's order, the float value widened to double (exactly), one
// separate multiply by the frequency and one add per term, and for the
// omega categories the same weighting of each category's sum. Characters
// left over at the end of a block of lanes take the reference.
#include "likelihood/likelihood.h"

#include <cstddef>

#if CLD_VECTOR_KERNELS
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("sse2")

void SiteSumsKernel_Sse2(int nChars, int nCats, int n, const float *cl, const double *freq,
                         const double *catWeights, double *like)
{
    size_t stride = (size_t)nCats * n;
    int c = 0;
    for (; c + 2 <= nChars; c += 2) {
        const float *a = cl + (size_t)c * stride, *b = a + stride;
        __m128d sum = _mm_setzero_pd();
        for (int k = 0; k < nCats; k++) {
            __m128d cat = catWeights == nullptr ? sum : _mm_setzero_pd();
            for (int i = 0; i < n; i++) {
                int j = k * n + i;
                __m128d x = _mm_set_pd((double)b[j], (double)a[j]);
                cat = _mm_add_pd(cat, _mm_mul_pd(x, _mm_set1_pd(freq[i])));
            }
            if (catWeights == nullptr)
                sum = cat;
            else
                sum = _mm_add_pd(sum, _mm_mul_pd(_mm_set1_pd(catWeights[k]), cat));
        }
        _mm_storeu_pd(like + c, sum);
    }
    if (c < nChars)
        SiteSumsKernel(nChars - c, nCats, n, cl + (size_t)c * stride, freq, catWeights, like + c);
}

#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2")

namespace {

// Terms i to i + 3 of category k of four characters a to d added to acc.
inline __m256d AddFour(__m256d acc, const float *a, const float *b, const float *c, const float *d, int j,
                       const double *freq, int i)
{
    __m128 r0 = _mm_loadu_ps(a + j), r1 = _mm_loadu_ps(b + j), r2 = _mm_loadu_ps(c + j), r3 = _mm_loadu_ps(d + j);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    acc = _mm256_add_pd(acc, _mm256_mul_pd(_mm256_cvtps_pd(r0), _mm256_set1_pd(freq[i])));
    acc = _mm256_add_pd(acc, _mm256_mul_pd(_mm256_cvtps_pd(r1), _mm256_set1_pd(freq[i + 1])));
    acc = _mm256_add_pd(acc, _mm256_mul_pd(_mm256_cvtps_pd(r2), _mm256_set1_pd(freq[i + 2])));
    acc = _mm256_add_pd(acc, _mm256_mul_pd(_mm256_cvtps_pd(r3), _mm256_set1_pd(freq[i + 3])));
    return acc;
}

} // namespace

void SiteSumsKernel_Avx2(int nChars, int nCats, int n, const float *cl, const double *freq,
                         const double *catWeights, double *like)
{
    size_t stride = (size_t)nCats * n;
    int c = 0;
    for (; c + 4 <= nChars; c += 4) {
        const float *a = cl + (size_t)c * stride, *b = a + stride, *cc = b + stride, *d = cc + stride;
        __m256d sum = _mm256_setzero_pd();
        for (int k = 0; k < nCats; k++) {
            __m256d cat = catWeights == nullptr ? sum : _mm256_setzero_pd();
            int i = 0;
            for (; i + 4 <= n; i += 4)
                cat = AddFour(cat, a, b, cc, d, k * n + i, freq, i);
            for (; i < n; i++) {
                int j = k * n + i;
                __m256d x = _mm256_cvtps_pd(_mm_set_ps(d[j], cc[j], b[j], a[j]));
                cat = _mm256_add_pd(cat, _mm256_mul_pd(x, _mm256_set1_pd(freq[i])));
            }
            if (catWeights == nullptr)
                sum = cat;
            else
                sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_set1_pd(catWeights[k]), cat));
        }
        _mm256_storeu_pd(like + c, sum);
    }
    if (c < nChars)
        SiteSumsKernel(nChars - c, nCats, n, cl + (size_t)c * stride, freq, catWeights, like + c);
}

#pragma GCC pop_options
#endif
