// The AVX2 twins of the down-pass, root and scaler kernels: eight floats at
// a time. The general down-pass and root bodies are in condlikes_simd.h; the
// four-state kernels below take two blocks of four states (a character and
// category each) per vector, and the scaler below takes eight characters at
// a time. No fused multiply-add is enabled here.
#include "likelihood/likelihood.h"

#include <cmath>
#include <cstddef>

#if CLD_VECTOR_KERNELS
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")

namespace {

alignas(32) const int laneMasks[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};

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

// ---- The scaler ----
//
// (float)std::log((double)m) of eight floats m at a time, without calling
// the library where that is safe. With bits m = 2^k z, z in [OFF, 2 OFF)
// (OFF = 0.708...), and i the top three bits of z's offset from OFF:
// ln m = k ln 2 - ln(invc_i) + ln(1 + r), r = z invc_i - 1. invc_i is a
// float near the reciprocal of the centre of interval i (1 for the interval
// around 1), so r is exact in double (24 + 24 significant bits, z invc_i in
// [1/2, 2]) and |r| <= 0.0567; -ln(invc_i) is the sum of two floats hi_i +
// lo_i within 2^-53.3 of it. ln(1 + r) = r + r^2 q(r), q of degree 5, has a
// relative error below 2^-36.96; relative to ln m, below 2^-36.45, since
// |ln(1 + r)| <= 1.43 |ln m| outside the interval around 1 (where -ln(invc)
// is 0), and k ln 2 outweighs r elsewhere. The other errors (the table, ln
// 2, the roundings of the sums, the library's own 0.52 units of the last
// place) add less than 2^-48. So y, the double computed here, lies within
// 2^-36.44 |y| of the library's logarithm, that is within 2^16.6 units of
// the last place of y's binade. Rounding to a float is monotonic, and a
// double rounds to one float up to the midpoints between floats, which in
// that binade end in bit 28 set and bits 27 to 0 clear: where the low 29
// bits of y are more than 2^18 units from 2^28, the library's double rounds
// to the float of y, which is what the reference stores. The other lanes
// (one in 1024) are flagged for the library. m must be positive, normal and
// finite (ln 1 is 0 exactly). The constants are printed by
// tests/likelihood/make_log_table.py.
constexpr int LOG_OFFSET = 0x3F355556;
alignas(32) const float logInvC[8] = {0x1.5a240ep+0f, 0x1.3f2b38p+0f, 0x1.2818acp+0f, 0x1.142284p+0f,
                                      0x1p+0f,        0x1.cfb2b8p-1f, 0x1.a08ad8p-1f, 0x1.7a17a2p-1f};
alignas(32) const float logHi[8] = {-0x1.34e888p-2f, -0x1.c3abeap-3f, -0x1.29ffdcp-3f, -0x1.361d94p-4f,
                                    0.0f,            0x1.95e054p-4f,  0x1.a693bcp-3f,  0x1.367674p-2f};
alignas(32) const float logLo[8] = {-0x1.459c5ep-27f, -0x1.0c8118p-30f, -0x1.2603aep-29f, -0x1.737ab8p-29f,
                                    0.0f,             -0x1.73f64cp-30f, -0x1.7bdd70p-31f, 0x1.2110aep-34f};
constexpr double LOG_Q[6] = {-0x1.000000011b9e1p-1, 0x1.555555574d961p-2, -0x1.ffff9ec33dd2ep-3,
                             0x1.99994328d6d7ep-3,  -0x1.56913564b880ep-3, 0x1.25ab1506b4016p-3};

// The logarithms of four lanes from their z, invc, hi, lo and k.
inline __m256d LogOfHalf(__m128 z, __m128 invc, __m128 hi, __m128 lo, __m128i k)
{
    __m256d r = _mm256_sub_pd(_mm256_mul_pd(_mm256_cvtps_pd(z), _mm256_cvtps_pd(invc)), _mm256_set1_pd(1.0));
    __m256d a = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(k), _mm256_set1_pd(0x1.62e42fefa39efp-1)),
                              _mm256_add_pd(_mm256_cvtps_pd(hi), _mm256_cvtps_pd(lo)));
    __m256d r2 = _mm256_mul_pd(r, r);
    __m256d r4 = _mm256_mul_pd(r2, r2);
    __m256d q0 = _mm256_add_pd(_mm256_set1_pd(LOG_Q[0]), _mm256_mul_pd(_mm256_set1_pd(LOG_Q[1]), r));
    __m256d q1 = _mm256_add_pd(_mm256_set1_pd(LOG_Q[2]), _mm256_mul_pd(_mm256_set1_pd(LOG_Q[3]), r));
    __m256d q2 = _mm256_add_pd(_mm256_set1_pd(LOG_Q[4]), _mm256_mul_pd(_mm256_set1_pd(LOG_Q[5]), r));
    __m256d q = _mm256_add_pd(_mm256_add_pd(q0, _mm256_mul_pd(q1, r2)), _mm256_mul_pd(q2, r4));
    return _mm256_add_pd(a, _mm256_add_pd(r, _mm256_mul_pd(r2, q)));
}

// 64-bit lanes of all ones where the low 29 bits of y lie within 2^18 of 2^28.
inline __m256i NearMidpoint(__m256d y)
{
    __m256i low = _mm256_and_si256(_mm256_castpd_si256(y), _mm256_set1_epi64x((1LL << 29) - 1));
    __m256i t = _mm256_add_epi64(low, _mm256_set1_epi64x((1LL << 18) - (1LL << 28)));
    return _mm256_cmpeq_epi64(_mm256_srli_epi64(t, 19), _mm256_setzero_si256());
}

// The floats of the logarithms of m into *logs; the bits of the lanes that
// need the library.
__attribute__((always_inline)) inline int FastLogs8(__m256 m, __m256 *logs)
{
    __m256i bits = _mm256_castps_si256(m);
    __m256i offset = _mm256_sub_epi32(bits, _mm256_set1_epi32(LOG_OFFSET));
    __m256i i = _mm256_srli_epi32(offset, 20);   // vpermps reads the low three bits
    __m256i k = _mm256_srai_epi32(offset, 23);
    __m256 z = _mm256_castsi256_ps(_mm256_sub_epi32(bits, _mm256_slli_epi32(k, 23)));
    __m256 invc = _mm256_permutevar8x32_ps(_mm256_load_ps(logInvC), i);
    __m256 hi = _mm256_permutevar8x32_ps(_mm256_load_ps(logHi), i);
    __m256 lo = _mm256_permutevar8x32_ps(_mm256_load_ps(logLo), i);
    __m256d y0 = LogOfHalf(_mm256_castps256_ps128(z), _mm256_castps256_ps128(invc), _mm256_castps256_ps128(hi),
                           _mm256_castps256_ps128(lo), _mm256_castsi256_si128(k));
    __m256d y1 = LogOfHalf(_mm256_extractf128_ps(z, 1), _mm256_extractf128_ps(invc, 1),
                           _mm256_extractf128_ps(hi, 1), _mm256_extractf128_ps(lo, 1),
                           _mm256_extracti128_si256(k, 1));
    *logs = _mm256_set_m128(_mm256_cvtpd_ps(y1), _mm256_cvtpd_ps(y0));
    return _mm256_movemask_pd(_mm256_castsi256_pd(NearMidpoint(y0))) |
           _mm256_movemask_pd(_mm256_castsi256_pd(NearMidpoint(y1))) << 4;
}

// Lane a: the largest of the lanes of v[a], compared as unsigned integers.
inline __m256i LargestBitsOfEach(const __m256i *v)
{
    __m256i t0 = _mm256_max_epu32(_mm256_unpacklo_epi32(v[0], v[1]), _mm256_unpackhi_epi32(v[0], v[1]));
    __m256i t1 = _mm256_max_epu32(_mm256_unpacklo_epi32(v[2], v[3]), _mm256_unpackhi_epi32(v[2], v[3]));
    __m256i t2 = _mm256_max_epu32(_mm256_unpacklo_epi32(v[4], v[5]), _mm256_unpackhi_epi32(v[4], v[5]));
    __m256i t3 = _mm256_max_epu32(_mm256_unpacklo_epi32(v[6], v[7]), _mm256_unpackhi_epi32(v[6], v[7]));
    __m256i u0 = _mm256_max_epu32(_mm256_unpacklo_epi64(t0, t1), _mm256_unpackhi_epi64(t0, t1));
    __m256i u1 = _mm256_max_epu32(_mm256_unpacklo_epi64(t2, t3), _mm256_unpackhi_epi64(t2, t3));
    return _mm256_max_epu32(_mm256_permute2x128_si256(u0, u1, 0x20), _mm256_permute2x128_si256(u0, u1, 0x31));
}

inline __m256i LoadBits(const float *v)
{
    return _mm256_loadu_si256((const __m256i *)v);
}

// The largest bits of the count (at least 8) values of a character, 8 lanes
// of candidates; the last vector may overlap the one before. NV > 0: count
// is NV x 8.
template <int NV>
inline __m256i LargestBits(const float *v, int count)
{
    __m256i t = LoadBits(v);
    if (NV > 0) {
        #pragma GCC unroll 8
        for (int q = 1; q < NV; q++)
            t = _mm256_max_epu32(t, LoadBits(v + 8 * q));
        return t;
    }
    int j = 8;
    for (; j + 8 <= count; j += 8)
        t = _mm256_max_epu32(t, LoadBits(v + j));
    if (j < count)
        t = _mm256_max_epu32(t, LoadBits(v + count - 8));
    return t;
}

// The vpc values from v on times r.
template <int NV>
inline void Rescale(float *v, int vpc, float r)
{
    __m256 rv = _mm256_set1_ps(r);
    if (NV > 0) {
        #pragma GCC unroll 8
        for (int q = 0; q < NV; q++)
            _mm256_storeu_ps(v + 8 * q, _mm256_mul_ps(_mm256_loadu_ps(v + 8 * q), rv));
        return;
    }
    int j = 0;
    for (; j + 8 <= vpc; j += 8)
        _mm256_storeu_ps(v + j, _mm256_mul_ps(_mm256_loadu_ps(v + j), rv));
    for (; j < vpc; j++)
        v[j] *= r;
}

// The largest values of eight characters from v0 on (lane a for character
// a, count of them, the others taking 2), with their reciprocals. The
// largest value of a character is taken over its bits as unsigned integers,
// which orders the positive floats as their values and puts every value
// with its sign bit set (negative numbers, -0, a NaN with the sign bit) and
// every positive NaN above +infinity. Where that largest value is positive,
// normal and finite, it is the reference's largest value; where it is
// anything else, the character is unusable here and left to the reference,
// which keeps its own rules for zeros, NaN, infinities and subnormal values.
// The reciprocals are one vector division (IEEE division is correctly
// rounded in every lane).
struct Tops {
    __m256 m, recip;
    int unusable;   // bit a: character a goes to the reference
};

template <int NV>
__attribute__((always_inline)) inline Tops TopsOf(const float *v0, int vpc, int count)
{
    __m256i part[8];
    if (count == 8) {
        #pragma GCC unroll 8
        for (int a = 0; a < 8; a++)
            part[a] = LargestBits<NV>(v0 + (size_t)a * vpc, vpc);
    } else {
        for (int a = 0; a < 8; a++)
            part[a] = a < count ? LargestBits<NV>(v0 + (size_t)a * vpc, vpc) : _mm256_set1_epi32(0x40000000);
    }
    __m256i top = LargestBitsOfEach(part);
    // Positive, normal and finite: the bits plus 2^23 above 2^24 - 1 as
    // signed integers.
    __m256i usable =
        _mm256_cmpgt_epi32(_mm256_add_epi32(top, _mm256_set1_epi32(0x00800000)), _mm256_set1_epi32(0x00FFFFFF));
    Tops t;
    t.unusable = _mm256_movemask_ps(_mm256_castsi256_ps(usable)) ^ 0xFF;
    t.m = _mm256_blendv_ps(_mm256_set1_ps(2.0f), _mm256_castsi256_ps(top), _mm256_castsi256_ps(usable));
    t.recip = _mm256_div_ps(_mm256_set1_ps(1.0f), t.m);
    return t;
}

// Rescales and stores the count characters of a group from v0 on (c0 the
// first one's number), from their tops and the logarithms of the usable
// ones. With subtractOld, each site scaler first loses the old node scaler,
// then gains the new one, as in the reference.
template <int NV>
__attribute__((always_inline)) inline void StoreGroup(float *v0, int vpc, int c0, int count, const Tops &t,
                                                      __m256 logs, int library, const float *oldNodeScalers,
                                                      float *newNodeScalers, float *siteScalers, int subtractOld)
{
    alignas(32) float recip[8];
    _mm256_store_ps(recip, t.recip);
    if (count == 8 && (t.unusable | library) == 0) {
        #pragma GCC unroll 8
        for (int a = 0; a < 8; a++)
            Rescale<NV>(v0 + (size_t)a * vpc, vpc, recip[a]);
        __m256 site = _mm256_loadu_ps(siteScalers + c0);
        if (subtractOld)
            site = _mm256_sub_ps(site, _mm256_loadu_ps(oldNodeScalers + c0));
        _mm256_storeu_ps(newNodeScalers + c0, logs);
        _mm256_storeu_ps(siteScalers + c0, _mm256_add_ps(site, logs));
        return;
    }
    alignas(32) float tops[8], lnScalers[8];
    _mm256_store_ps(tops, t.m);
    _mm256_store_ps(lnScalers, logs);
    for (int a = 0; a < count; a++) {
        int c = c0 + a;
        float *v = v0 + (size_t)a * vpc;
        if ((t.unusable >> a) & 1) {
            ScaleCondLikesKernel(1, vpc, v, oldNodeScalers + c, newNodeScalers + c, siteScalers + c, subtractOld, 1);
            continue;
        }
        float lnScaler = (library >> a) & 1 ? (float)std::log((double)tops[a]) : lnScalers[a];
        Rescale<NV>(v, vpc, recip[a]);
        if (subtractOld)
            siteScalers[c] -= oldNodeScalers[c];
        newNodeScalers[c] = lnScaler;
        siteScalers[c] += lnScaler;
    }
}

// The characters eight at a time, in two stages that overlap: while a
// group's logarithms run their long chain of dependent steps, the next
// group's values are loaded and their largest values found. NV > 0:
// valuesPerChar is NV x 8; else any count from 8 on.
template <int NV>
void ScaleChars(int nChars, int valuesPerChar, float *cl, const float *oldNodeScalers, float *newNodeScalers,
                float *siteScalers, int subtractOld)
{
    const int vpc = NV > 0 ? NV * 8 : valuesPerChar;
    const int full = nChars / 8 * 8;
    size_t groupFloats = (size_t)8 * vpc;
    if (full > 0) {
        Tops t = TopsOf<NV>(cl, vpc, 8);
        for (int c0 = 0; c0 < full; c0 += 8) {
            float *v0 = cl + (size_t)c0 * vpc;
            Tops next = t;
            if (c0 + 8 < full)
                next = TopsOf<NV>(v0 + groupFloats, vpc, 8);
            __m256 logs;
            int library = FastLogs8(t.m, &logs);
            StoreGroup<NV>(v0, vpc, c0, 8, t, logs, library, oldNodeScalers, newNodeScalers, siteScalers,
                           subtractOld);
            t = next;
        }
    }
    if (full < nChars) {
        float *v0 = cl + (size_t)full * vpc;
        Tops t = TopsOf<NV>(v0, vpc, nChars - full);
        __m256 logs;
        int library = FastLogs8(t.m, &logs);
        StoreGroup<NV>(v0, vpc, full, nChars - full, t, logs, library, oldNodeScalers, newNodeScalers, siteScalers,
                       subtractOld);
    }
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
    if (!doScale) {
        int c = 0;
        for (; subtractOld && c + 8 <= nChars; c += 8)
            _mm256_storeu_ps(siteScalers + c,
                             _mm256_sub_ps(_mm256_loadu_ps(siteScalers + c), _mm256_loadu_ps(oldNodeScalers + c)));
        for (; subtractOld && c < nChars; c++)
            siteScalers[c] -= oldNodeScalers[c];
        return;
    }
    if (valuesPerChar < 8) {
        ScaleCondLikesKernel(nChars, valuesPerChar, cl, oldNodeScalers, newNodeScalers, siteScalers, subtractOld, 1);
        return;
    }
    // The number of vectors per character known at compile time where it is
    // small (the four-state divisions among them).
    switch (valuesPerChar == 8 ? 1 : valuesPerChar == 16 ? 2 : valuesPerChar == 32 ? 4 : 0) {
    case 1: ScaleChars<1>(nChars, valuesPerChar, cl, oldNodeScalers, newNodeScalers, siteScalers, subtractOld); break;
    case 2: ScaleChars<2>(nChars, valuesPerChar, cl, oldNodeScalers, newNodeScalers, siteScalers, subtractOld); break;
    case 4: ScaleChars<4>(nChars, valuesPerChar, cl, oldNodeScalers, newNodeScalers, siteScalers, subtractOld); break;
    default: ScaleChars<0>(nChars, valuesPerChar, cl, oldNodeScalers, newNodeScalers, siteScalers, subtractOld); break;
    }
}

#pragma GCC pop_options
#endif
