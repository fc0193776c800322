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
    static inline V Div(V a, V b) { return _mm_div_ps(a, b); }
    // The instruction's own rule: b where either is NaN.
    static inline V Max(V a, V b) { return _mm_max_ps(a, b); }
    // Lanes where a is not above b (NaN included): all bits set.
    static inline V NotAbove(V a, V b) { return _mm_cmpngt_ps(a, b); }
    // b where the mask is set, else a.
    static inline V Blend(V a, V b, V mask) { return _mm_or_ps(_mm_andnot_ps(mask, a), _mm_and_ps(mask, b)); }
    static inline int Bits(V mask) { return _mm_movemask_ps(mask); }
    // Lane a: the largest lane of v[a].
    static inline V MaxOfEach(const V *v)
    {
        V t0 = Max(_mm_unpacklo_ps(v[0], v[1]), _mm_unpackhi_ps(v[0], v[1]));
        V t1 = Max(_mm_unpacklo_ps(v[2], v[3]), _mm_unpackhi_ps(v[2], v[3]));
        return Max(_mm_movelh_ps(t0, t1), _mm_movehl_ps(t1, t0));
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
