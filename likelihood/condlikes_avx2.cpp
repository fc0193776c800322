// The AVX2 twins of the down-pass, root and scaler kernels: eight floats at
// a time. The general bodies are in condlikes_simd.h; the four-state kernels
// below take two blocks of four states (a character and category each) per
// vector. No fused multiply-add is enabled here.
#include "likelihood/likelihood.h"

#include <cmath>
#include <cstddef>

#if CLD_VECTOR_KERNELS
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")

namespace {

alignas(32) const int laneMasks[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};

// (float)std::log((double)m) of four positive floats at a time, without
// calling the library where that is safe. z approximates ln m to a relative
// error below 1e-12: m = 2^e x with x in [sqrt(1/2), sqrt(2)), ln x =
// 2 atanh(s) with s = (x - 1) / (x + 1), |s| < 0.172, the series up to s^17
// (its remainder below 2e-15 relative; its terms summed in pairs, so that
// the steps depend on one another less). The library's logarithm y is
// within 0.52 units of the last place of a double of the true value. So y
// lies between z - d and z + d, d = 2^-36 |z| (1.5e-11 |z|, far above both
// errors and the rounding of the two bounds together), and rounding to a
// float is monotonic: where both bounds round to the same float, y rounds
// to it too, which is what the reference stores. Other lanes (about one in
// 2500, and m not finite) call the library. For m = 1, z is 0.
inline void FastLogs4(const float *m, float *out)
{
    const __m256d one = _mm256_set1_pd(1.0);
    __m256d d = _mm256_cvtps_pd(_mm_loadu_ps(m));
    __m256i bits = _mm256_castpd_si256(d);
    __m256i biased = _mm256_srli_epi64(bits, 52);
    __m256i mantissa = _mm256_and_si256(bits, _mm256_set1_epi64x(0x000FFFFFFFFFFFFFLL));
    __m256d x = _mm256_castsi256_pd(_mm256_or_si256(mantissa, _mm256_set1_epi64x(0x3FF0000000000000LL)));
    __m256d big = _mm256_cmp_pd(x, _mm256_set1_pd(1.4142135623730951), _CMP_GT_OQ);
    x = _mm256_blendv_pd(x, _mm256_mul_pd(x, _mm256_set1_pd(0.5)), big);
    // The biased exponent as a double: its bits under 2^52, minus 2^52.
    __m256d e = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(biased, _mm256_set1_epi64x(0x4330000000000000LL))),
                              _mm256_set1_pd(4503599627370496.0));
    e = _mm256_add_pd(_mm256_sub_pd(e, _mm256_set1_pd(1023.0)), _mm256_and_pd(big, one));
    __m256d s = _mm256_div_pd(_mm256_sub_pd(x, one), _mm256_add_pd(x, one));
    __m256d s2 = _mm256_mul_pd(s, s);
    __m256d s4 = _mm256_mul_pd(s2, s2);
    __m256d s8 = _mm256_mul_pd(s4, s4);
    // p = sum over k = 0..8 of s2^k / (2k + 1).
    auto pair = [&](int k) {
        return _mm256_add_pd(_mm256_set1_pd(1.0 / (2 * k + 1)), _mm256_mul_pd(_mm256_set1_pd(1.0 / (2 * k + 3)), s2));
    };
    __m256d q0 = _mm256_add_pd(pair(0), _mm256_mul_pd(pair(2), s4));
    __m256d q1 = _mm256_add_pd(pair(4), _mm256_mul_pd(pair(6), s4));
    __m256d p = _mm256_add_pd(q0, _mm256_mul_pd(_mm256_add_pd(q1, _mm256_mul_pd(_mm256_set1_pd(1.0 / 17.0), s8)), s8));
    __m256d lnx = _mm256_mul_pd(_mm256_add_pd(s, s), p);
    __m256d z = _mm256_add_pd(_mm256_mul_pd(e, _mm256_set1_pd(0.69314718055994530942)), lnx);

    __m256d dz = _mm256_mul_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), z), _mm256_set1_pd(1.4551915228366852e-11));
    __m128 lo = _mm256_cvtpd_ps(_mm256_sub_pd(z, dz));
    __m128 hi = _mm256_cvtpd_ps(_mm256_add_pd(z, dz));
    __m256d finite = _mm256_cmp_pd(d, _mm256_set1_pd(3.4028234663852886e38), _CMP_LE_OQ);
    int ok = _mm_movemask_ps(_mm_cmpeq_ps(lo, hi)) & _mm256_movemask_pd(finite);
    _mm_storeu_ps(out, lo);
    if (ok != 0xF)
        for (int i = 0; i < 4; i++)
            if (!((ok >> i) & 1))
                out[i] = (float)std::log((double)m[i]);
}

struct Avx2 {
    typedef __m256 V;
    static constexpr int W = 8;
    static inline V Zero() { return _mm256_setzero_ps(); }
    static inline V Load(const float *p) { return _mm256_loadu_ps(p); }
    static inline void Store(float *p, V a) { _mm256_storeu_ps(p, a); }
    static inline V Set1(float x) { return _mm256_set1_ps(x); }
    static inline V Add(V a, V b) { return _mm256_add_ps(a, b); }
    static inline V Sub(V a, V b) { return _mm256_sub_ps(a, b); }
    static inline V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
    static inline V Div(V a, V b) { return _mm256_div_ps(a, b); }
    // The instruction's own rule: b where either is NaN.
    static inline V Max(V a, V b) { return _mm256_max_ps(a, b); }
    // Lanes where a is not above b (NaN included): all bits set.
    static inline V NotAbove(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_NGT_UQ); }
    // b where the mask is set, else a.
    static inline V Blend(V a, V b, V mask) { return _mm256_blendv_ps(a, b, mask); }
    static inline int Bits(V mask) { return _mm256_movemask_ps(mask); }
    // Lane a: the largest lane of v[a].
    static inline V MaxOfEach(const V *v)
    {
        V t0 = Max(_mm256_unpacklo_ps(v[0], v[1]), _mm256_unpackhi_ps(v[0], v[1]));
        V t1 = Max(_mm256_unpacklo_ps(v[2], v[3]), _mm256_unpackhi_ps(v[2], v[3]));
        V t2 = Max(_mm256_unpacklo_ps(v[4], v[5]), _mm256_unpackhi_ps(v[4], v[5]));
        V t3 = Max(_mm256_unpacklo_ps(v[6], v[7]), _mm256_unpackhi_ps(v[6], v[7]));
        V u0 = Max(_mm256_shuffle_ps(t0, t1, 0x44), _mm256_shuffle_ps(t0, t1, 0xEE));
        V u1 = Max(_mm256_shuffle_ps(t2, t3, 0x44), _mm256_shuffle_ps(t2, t3, 0xEE));
        return Max(_mm256_permute2f128_ps(u0, u1, 0x20), _mm256_permute2f128_ps(u0, u1, 0x31));
    }
    static inline void Logs(const float *m, int count, float *out)
    {
        int i = 0;
        for (; i + 4 <= count; i += 4)
            FastLogs4(m + i, out + i);
        for (; i < count; i++)
            out[i] = (float)std::log((double)m[i]);
    }
    static inline __m256i Mask(int count)
    {
        return _mm256_loadu_si256((const __m256i *)(laneMasks + 8 - count));
    }
    // The first count (< 8) floats, the other lanes 0; the masked lanes are
    // not read.
    static inline V LoadPart(const float *p, int count) { return _mm256_maskload_ps(p, Mask(count)); }
    static inline void StorePart(float *p, V a, int count) { _mm256_maskstore_ps(p, Mask(count), a); }
};

} // namespace

#include "likelihood/condlikes_simd.h"

namespace {

typedef SimdKernels<Avx2> K;

constexpr int MAX_PAIR_PERIOD = 32;

// Column j of the 4 x 4 matrix p: P(0, j), P(1, j), P(2, j), P(3, j).
inline __m128 Column4(const float *p, int j)
{
    return _mm_setr_ps(p[j], p[4 + j], p[8 + j], p[12 + j]);
}

// RowSum4 for the four parent states of one block: ((P0 L0 + P1 L1) + P2 L2) + P3 L3.
inline __m128 Sum4(const float *p, const float *cl)
{
    __m128 l = _mm_loadu_ps(cl);
    __m128 v = _mm_mul_ps(Column4(p, 0), _mm_shuffle_ps(l, l, 0x00));
    v = _mm_add_ps(v, _mm_mul_ps(Column4(p, 1), _mm_shuffle_ps(l, l, 0x55)));
    v = _mm_add_ps(v, _mm_mul_ps(Column4(p, 2), _mm_shuffle_ps(l, l, 0xAA)));
    v = _mm_add_ps(v, _mm_mul_ps(Column4(p, 3), _mm_shuffle_ps(l, l, 0xFF)));
    return v;
}

// One vector of the four-state full sums of two blocks: the pair's columns
// against the blocks' child values.
inline __m256 PairSum(const __m256 *col, const float *cl)
{
    __m256 l = _mm256_loadu_ps(cl);
    __m256 v = _mm256_mul_ps(col[0], _mm256_permute_ps(l, 0x00));
    v = _mm256_add_ps(v, _mm256_mul_ps(col[1], _mm256_permute_ps(l, 0x55)));
    v = _mm256_add_ps(v, _mm256_mul_ps(col[2], _mm256_permute_ps(l, 0xAA)));
    v = _mm256_add_ps(v, _mm256_mul_ps(col[3], _mm256_permute_ps(l, 0xFF)));
    return v;
}

// The four-state product over the blocks (character c, category k) in
// memory order, two blocks per vector. The pair starting at block 2t has
// the categories 2t and 2t + 1 modulo nCats, a pattern that repeats after
// nCats / 2 pairs (nCats even) or nCats pairs (odd); the columns of the two
// matrices of every pair of the pattern are laid out once per call. With
// nCats even (HALF >= 0) the pairs of a character are its own, and a tip's
// table is laid out the same way, the two categories' blocks of each state
// side by side, so that each pair is one load; HALF > 0 is nCats / 2 known
// at compile time.
template <int NF, int TABLES, int HALF>
void Nuc4PairsOf(int nChars, int nCats, const Factor *f, float *out)
{
    constexpr int nf = NF;
    int period = nCats % 2 == 0 ? nCats / 2 : nCats;
    __m256 cols[3][MAX_PAIR_PERIOD][4];
    for (int x = 0; x < nf; x++) {
        if ((TABLES >> x) & 1)
            continue;
        for (int t = 0; t < period; t++) {
            const float *pA = f[x].ti + (2 * t) % nCats * 16;
            const float *pB = f[x].ti + (2 * t + 1) % nCats * 16;
            for (int j = 0; j < 4; j++)
                cols[x][t][j] = _mm256_set_m128(Column4(pB, j), Column4(pA, j));
        }
    }
    if constexpr (HALF >= 0) {
        const int half = HALF > 0 ? HALF : nCats / 2;
        // pairs[x][t]: for the five blocks k of the table, the 4 floats of
        // category 2t and the 4 of category 2t + 1; termState k x 4 is at
        // float 8k.
        alignas(32) float pairs[3][MAX_PAIR_PERIOD / 2][40];
        for (int x = 0; x < nf; x++) {
            if (!((TABLES >> x) & 1))
                continue;
            for (int t = 0; t < half; t++)
                for (int k = 0; k < 5; k++)
                    for (int i = 0; i < 4; i++) {
                        pairs[x][t][8 * k + i] = f[x].table[2 * t * 20 + 4 * k + i];
                        pairs[x][t][8 * k + 4 + i] = f[x].table[(2 * t + 1) * 20 + 4 * k + i];
                    }
        }
        for (int c = 0; c < nChars; c++) {
            int at[3] = {0, 0, 0};
            for (int x = 0; x < nf; x++)
                if ((TABLES >> x) & 1)
                    at[x] = 2 * f[x].ts[c];
            #pragma GCC unroll 4
            for (int t = 0; t < half; t++) {
                size_t b = (size_t)c * nCats + 2 * t;
                __m256 res = _mm256_setzero_ps();
                #pragma GCC unroll 3
                for (int x = 0; x < nf; x++) {
                    __m256 v = ((TABLES >> x) & 1) ? _mm256_load_ps(pairs[x][t] + at[x])
                                                   : PairSum(cols[x][t], f[x].cl + 4 * b);
                    res = x == 0 ? v : _mm256_mul_ps(res, v);
                }
                _mm256_storeu_ps(out + 4 * b, res);
            }
        }
        return;
    }
    int total = nChars * nCats;
    int b = 0, t = 0, cA = 0, kA = 0;
    for (; b + 1 < total; b += 2) {
        int cB = cA, kB = kA + 1;
        if (kB == nCats) {
            kB = 0;
            cB++;
        }
        __m256 res = _mm256_setzero_ps();
#pragma GCC unroll 3
        for (int x = 0; x < nf; x++) {
            __m256 v;
            if ((TABLES >> x) & 1) {
                __m128 lo = _mm_loadu_ps(f[x].table + kA * 20 + f[x].ts[cA]);
                __m128 hi = _mm_loadu_ps(f[x].table + kB * 20 + f[x].ts[cB]);
                v = _mm256_set_m128(hi, lo);
            } else {
                v = PairSum(cols[x][t], f[x].cl + (size_t)4 * b);
            }
            res = x == 0 ? v : _mm256_mul_ps(res, v);
        }
        _mm256_storeu_ps(out + (size_t)4 * b, res);
        cA = cB;
        kA = kB + 1;
        if (kA == nCats) {
            kA = 0;
            cA++;
        }
        if (++t == period)
            t = 0;
    }
    if (b < total) {
        __m128 res = _mm_setzero_ps();
        for (int x = 0; x < nf; x++) {
            __m128 v = ((TABLES >> x) & 1) ? _mm_loadu_ps(f[x].table + kA * 20 + f[x].ts[cA])
                                          : Sum4(f[x].ti + kA * 16, f[x].cl + (size_t)4 * b);
            res = x == 0 ? v : _mm_mul_ps(res, v);
        }
        _mm_storeu_ps(out + (size_t)4 * b, res);
    }
}

// The product with the factors' kinds (table or full sums) fixed at compile
// time, so the loop over the blocks has no branch on them.
template <int HALF>
void Nuc4PairsWith(int nChars, int nCats, int nf, const Factor *f, float *out)
{
    int tables = 0;
    for (int x = 0; x < nf; x++)
        tables |= (f[x].ts != nullptr) << x;
    switch (nf * 8 + tables) {
    case 16: Nuc4PairsOf<2, 0, HALF>(nChars, nCats, f, out); break;
    case 17: Nuc4PairsOf<2, 1, HALF>(nChars, nCats, f, out); break;
    case 18: Nuc4PairsOf<2, 2, HALF>(nChars, nCats, f, out); break;
    case 19: Nuc4PairsOf<2, 3, HALF>(nChars, nCats, f, out); break;
    case 24: Nuc4PairsOf<3, 0, HALF>(nChars, nCats, f, out); break;
    case 25: Nuc4PairsOf<3, 1, HALF>(nChars, nCats, f, out); break;
    case 26: Nuc4PairsOf<3, 2, HALF>(nChars, nCats, f, out); break;
    case 27: Nuc4PairsOf<3, 3, HALF>(nChars, nCats, f, out); break;
    case 28: Nuc4PairsOf<3, 4, HALF>(nChars, nCats, f, out); break;
    case 29: Nuc4PairsOf<3, 5, HALF>(nChars, nCats, f, out); break;
    case 30: Nuc4PairsOf<3, 6, HALF>(nChars, nCats, f, out); break;
    default: Nuc4PairsOf<3, 7, HALF>(nChars, nCats, f, out); break;
    }
}

// Four categories (the usual gamma model), any other even number, or odd.
void Nuc4Pairs(int nChars, int nCats, int nf, const Factor *f, float *out)
{
    if (nCats == 4)
        Nuc4PairsWith<2>(nChars, nCats, nf, f, out);
    else if (nCats % 2 == 0)
        Nuc4PairsWith<0>(nChars, nCats, nf, f, out);
    else
        Nuc4PairsWith<-1>(nChars, nCats, nf, f, out);
}

} // namespace

void CondLikeDownKernel_Avx2(int nChars, int nCats, int n, int s, const float *clL, const float *clR,
                             const float *tiL, const float *tiR, const int *tsL, const int *tsR, float *preL,
                             float *preR, float *clP)
{
    K::Down(nChars, nCats, n, s, clL, clR, tiL, tiR, tsL, tsR, preL, preR, clP);
}

void CondLikeRootKernel_Avx2(int nChars, int nCats, int n, int s, const float *clL, const float *clR,
                             const float *clA, const float *tiL, const float *tiR, const float *tiA,
                             const int *tsL, const int *tsR, const int *tsA, float *preL, float *preR,
                             float *preA, float *clP)
{
    K::Root(nChars, nCats, n, s, clL, clR, clA, tiL, tiR, tiA, tsL, tsR, tsA, preL, preR, preA, clP);
}

void CondLikeDownKernel_Nuc4_Avx2(int nChars, int nCats, const float *clL, const float *clR, const float *tiL,
                                  const float *tiR, const int *tsL, const int *tsR, float *preL, float *preR,
                                  float *clP)
{
    if (nCats > MAX_PAIR_PERIOD) {
        CondLikeDownKernel_Nuc4(nChars, nCats, clL, clR, tiL, tiR, tsL, tsR, preL, preR, clP);
        return;
    }
    if (tsL != nullptr)
        BuildTipTable(nCats, 4, 4, tiL, preL);
    if (tsR != nullptr)
        BuildTipTable(nCats, 4, 4, tiR, preR);
    Factor f[2] = {{clL, tiL, tsL, preL, nullptr}, {clR, tiR, tsR, preR, nullptr}};
    Nuc4Pairs(nChars, nCats, 2, f, clP);
}

void CondLikeRootKernel_Nuc4_Avx2(int nChars, int nCats, const float *clL, const float *clR, const float *clA,
                                  const float *tiL, const float *tiR, const float *tiA, const int *tsL,
                                  const int *tsR, const int *tsA, float *preL, float *preR, float *preA,
                                  float *clP)
{
    if (nCats > MAX_PAIR_PERIOD) {
        CondLikeRootKernel_Nuc4(nChars, nCats, clL, clR, clA, tiL, tiR, tiA, tsL, tsR, tsA, preL, preR, preA,
                                clP);
        return;
    }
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
    Nuc4Pairs(nChars, nCats, 3, f, clP);
}

void ScaleCondLikesKernel_Avx2(int nChars, int valuesPerChar, float *cl, const float *oldNodeScalers,
                               float *newNodeScalers, float *siteScalers, int subtractOld, int doScale)
{
    K::Scale(nChars, valuesPerChar, cl, oldNodeScalers, newNodeScalers, siteScalers, subtractOld, doScale);
}

#pragma GCC pop_options
#endif
