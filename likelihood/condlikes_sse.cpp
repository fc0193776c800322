// The SSE2 twins of the down-pass, root and scaler kernels: four floats at
// a time (one character and category of the four-state kernels). The
// bodies are in condlikes_simd.h.
#include "likelihood/likelihood.h"

#include <cmath>
#include <cstddef>

#if CLD_VECTOR_KERNELS
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("sse2")

namespace {

struct Sse2 {
    typedef __m128 V;
    static constexpr int W = 4;
    static inline V Zero() { return _mm_setzero_ps(); }
    static inline V Load(const float *p) { return _mm_loadu_ps(p); }
    static inline void Store(float *p, V a) { _mm_storeu_ps(p, a); }
    static inline V Set1(float x) { return _mm_set1_ps(x); }
    static inline V Add(V a, V b) { return _mm_add_ps(a, b); }
    static inline V Sub(V a, V b) { return _mm_sub_ps(a, b); }
    static inline V Mul(V a, V b) { return _mm_mul_ps(a, b); }
    static inline V Max(V a, V b) { return _mm_max_ps(a, b); }
    static inline V Or(V a, V b) { return _mm_or_ps(a, b); }
    static inline V IsNaN(V a) { return _mm_cmpunord_ps(a, a); }
    static inline bool Any(V a) { return _mm_movemask_ps(a) != 0; }
    // The largest lane; without NaN the order of the comparisons does not
    // matter.
    static inline float HMax(V a)
    {
        __m128 m = _mm_max_ps(a, _mm_movehl_ps(a, a));
        m = _mm_max_ss(m, _mm_shuffle_ps(m, m, 0x55));
        return _mm_cvtss_f32(m);
    }
    static inline void Logs(const float *m, int count, float *out)
    {
        for (int i = 0; i < count; i++)
            out[i] = (float)std::log((double)m[i]);
    }
    // The first count (< 4) floats; the other lanes 0. Reads nothing beyond.
    static inline V LoadPart(const float *p, int count)
    {
        alignas(16) float t[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int i = 0; i < count; i++)
            t[i] = p[i];
        return _mm_load_ps(t);
    }
    static inline void StorePart(float *p, V a, int count)
    {
        alignas(16) float t[4];
        _mm_store_ps(t, a);
        for (int i = 0; i < count; i++)
            p[i] = t[i];
    }
};

} // namespace

#include "likelihood/condlikes_simd.h"

namespace {
typedef SimdKernels<Sse2> K;
}

void CondLikeDownKernel_Sse2(int nChars, int nCats, int n, int s, const float *clL, const float *clR,
                             const float *tiL, const float *tiR, const int *tsL, const int *tsR, float *preL,
                             float *preR, float *clP)
{
    K::Down(nChars, nCats, n, s, clL, clR, tiL, tiR, tsL, tsR, preL, preR, clP);
}

void CondLikeRootKernel_Sse2(int nChars, int nCats, int n, int s, const float *clL, const float *clR,
                             const float *clA, const float *tiL, const float *tiR, const float *tiA,
                             const int *tsL, const int *tsR, const int *tsA, float *preL, float *preR,
                             float *preA, float *clP)
{
    K::Root(nChars, nCats, n, s, clL, clR, clA, tiL, tiR, tiA, tsL, tsR, tsA, preL, preR, preA, clP);
}

// Four states are one vector: the general product with the sums of RowSum4,
// which start from the first product.
void CondLikeDownKernel_Nuc4_Sse2(int nChars, int nCats, const float *clL, const float *clR, const float *tiL,
                                  const float *tiR, const int *tsL, const int *tsR, float *preL, float *preR,
                                  float *clP)
{
    if (tsL != nullptr)
        BuildTipTable(nCats, 4, 4, tiL, preL);
    if (tsR != nullptr)
        BuildTipTable(nCats, 4, 4, tiR, preR);
    Factor f[2] = {{clL, tiL, tsL, preL, nullptr}, {clR, tiR, tsR, preR, nullptr}};
    K::Product<false>(nChars, nCats, 4, 4, 2, f, clP);
}

void CondLikeRootKernel_Nuc4_Sse2(int nChars, int nCats, const float *clL, const float *clR, const float *clA,
                                  const float *tiL, const float *tiR, const float *tiA, const int *tsL,
                                  const int *tsR, const int *tsA, float *preL, float *preR, float *preA,
                                  float *clP)
{
    if (tsA == nullptr) {
        tsL = nullptr;
        tsR = nullptr;
    }
    if (tsL != nullptr)
        BuildTipTable(nCats, 4, 4, tiL, preL);
    if (tsR != nullptr)
        BuildTipTable(nCats, 4, 4, tiR, preR);
    if (tsA != nullptr)
        BuildTipTable(nCats, 4, 4, tiA, preA);
    const int *useL = tsL != nullptr && tsR == nullptr ? tsL : nullptr;
    const int *useR = tsR != nullptr && tsL == nullptr ? tsR : nullptr;
    Factor f[3] = {{clL, tiL, useL, preL, nullptr}, {clR, tiR, useR, preR, nullptr},
                   {clA, tiA, tsA, preA, nullptr}};
    K::Product<false>(nChars, nCats, 4, 4, 3, f, clP);
}

void ScaleCondLikesKernel_Sse2(int nChars, int valuesPerChar, float *cl, const float *oldNodeScalers,
                               float *newNodeScalers, float *siteScalers, int subtractOld, int doScale)
{
    K::Scale(nChars, valuesPerChar, cl, oldNodeScalers, newNodeScalers, siteScalers, subtractOld, doScale);
}

#pragma GCC pop_options
#endif
