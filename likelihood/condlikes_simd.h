// The vector down-pass, root and scaler kernels, written once over a vector
// type T of T::W floats. condlikes_sse.cpp and condlikes_avx2.cpp define T in
// their instruction-set regions and include this file there, after every
// other header; everything here has internal linkage.
//
// Why the bits are those of the scalar reference (condlikes.cpp): a vector
// holds W consecutive parent states i of one character and category. Its
// full sum over the child states j runs j = 0, 1, ... as the reference
// does, lane i adding P(i, j) x L(j) with one multiply and one add: the
// column j of P (the category's matrix transposed into the scratch, padded
// with zeros to whole vectors) against L(j) broadcast. The general sums start
// from 0 like RowSum, the four-state ones from the first product like
// RowSum4. The factors of a parent state are multiplied in the reference's
// order (left, right, root). The tables of the tip shortcut are built by the
// reference's own BuildTipTable. The largest value of a character is exact
// whatever the order of the comparisons; T::Max(a, b) gives b where a is
// NaN, which passes over a NaN as the reference's "v[j] > m" does.
// T::MaxOfEach takes W vectors to the vector of their largest lanes, lane a
// that of vector a, in any order of comparisons: a NaN there fills all the
// lanes of its character, and such a character is left to the reference.
// T::Logs gives (float)std::log((double)m) for every m.

namespace {

alignas(64) float simdScratch[SIMD_SCRATCH_FLOATS];

// One factor of a parent's values: a neighbour's full sums, or its tip table.
struct Factor {
    const float *cl;     // the neighbour's values (full sums)
    const float *ti;     // its matrices, one per category
    const int *ts;       // its termState entries when its table is used; else nullptr
    const float *table;  // its table
    float *pt;           // its transposed matrices of the categories in the scratch
};

template <class T>
struct SimdKernels {
    typedef typename T::V V;
    static constexpr int W = T::W;
    static constexpr int G = 4;      // vectors of parent states per pass over the child states
    static constexpr int CHAR_BATCH = 12;   // characters per category at a time (batches of 2, 3 or 4)

    // Categories k0 to k1 - 1 of ti transposed: entry (j, i) of category k at
    // pt + (k - k0) n np + j np + i; lanes n to np - 1 are 0.
    static void Transpose(const float *ti, int n, int np, int k0, int k1, float *pt)
    {
        for (int k = k0; k < k1; k++) {
            const float *p = ti + (size_t)k * n * n;
            float *t = pt + (size_t)(k - k0) * n * np;
            for (int j = 0; j < n; j++) {
                for (int i = 0; i < n; i++)
                    t[(size_t)j * np + i] = p[(size_t)i * n + j];
                for (int i = n; i < np; i++)
                    t[(size_t)j * np + i] = 0.0f;
            }
        }
    }

    // The full sums of NQ vectors of parent states of NC characters (their
    // values charStride floats apart), from the column block pt. The
    // characters share the columns and give the processor NC x NQ
    // independent sums.
    template <int NQ, int NC, bool FromZero>
    static inline void FullSums(const float *pt, int np, const float *cl, size_t charStride, int n, V (*acc)[NQ])
    {
        int j = 0;
        if (!FromZero) {
            V col[NQ];
            #pragma GCC unroll 8
            for (int q = 0; q < NQ; q++)
                col[q] = T::Load(pt + q * W);
            #pragma GCC unroll 8
            for (int a = 0; a < NC; a++) {
                V l = T::Set1(cl[a * charStride]);
                #pragma GCC unroll 8
                for (int q = 0; q < NQ; q++)
                    acc[a][q] = T::Mul(col[q], l);
            }
            j = 1;
        } else {
            #pragma GCC unroll 8
            for (int a = 0; a < NC; a++)
                #pragma GCC unroll 8
                for (int q = 0; q < NQ; q++)
                    acc[a][q] = T::Zero();
        }
        for (; j < n; j++) {
            V col[NQ];
            #pragma GCC unroll 8
            for (int q = 0; q < NQ; q++)
                col[q] = T::Load(pt + (size_t)j * np + q * W);
            #pragma GCC unroll 8
            for (int a = 0; a < NC; a++) {
                V l = T::Set1(cl[a * charStride + j]);
                #pragma GCC unroll 8
                for (int q = 0; q < NQ; q++)
                    acc[a][q] = T::Add(acc[a][q], T::Mul(col[q], l));
            }
        }
    }

    // Vectors q0 to q0 + NQ - 1 of the parent's values at characters c to
    // c + NC - 1 and category k (kRel within the scratch); the block of
    // character c starts at float offset block, the next ones charStride
    // floats further each.
    template <int NQ, int NC, bool FromZero>
    static void Group(int nf, const Factor *f, int c, int k, int kRel, int n, int np, size_t tableSize,
                      size_t charStride, size_t block, int q0, float *out)
    {
        V res[NC][NQ], v[NC][NQ];
        for (int x = 0; x < nf; x++) {
            if (f[x].ts != nullptr) {
                #pragma GCC unroll 8
                for (int a = 0; a < NC; a++) {
                    const float *t = f[x].table + k * tableSize + f[x].ts[c + a] + q0 * W;
                    #pragma GCC unroll 8
                    for (int q = 0; q < NQ; q++) {
                        int lanes = n - (q0 + q) * W;
                        v[a][q] = lanes >= W ? T::Load(t + q * W) : T::LoadPart(t + q * W, lanes);
                    }
                }
            } else {
                FullSums<NQ, NC, FromZero>(f[x].pt + (size_t)kRel * n * np + q0 * W, np, f[x].cl + block,
                                           charStride, n, v);
            }
            #pragma GCC unroll 8
            for (int a = 0; a < NC; a++)
                #pragma GCC unroll 8
                for (int q = 0; q < NQ; q++)
                    res[a][q] = x == 0 ? v[a][q] : T::Mul(res[a][q], v[a][q]);
        }
        #pragma GCC unroll 8
        for (int a = 0; a < NC; a++) {
            #pragma GCC unroll 8
            for (int q = 0; q < NQ; q++) {
                int lanes = n - (q0 + q) * W;
                float *o = out + block + a * charStride + (size_t)(q0 + q) * W;
                if (lanes >= W)
                    T::Store(o, res[a][q]);
                else
                    T::StorePart(o, res[a][q], lanes);
            }
        }
    }

    // nc characters from c on, in batches that keep the sums in registers.
    template <int NQ, bool FromZero>
    static void GroupChars(int nc, int nf, const Factor *f, int c, int k, int kRel, int n, int np,
                           size_t tableSize, size_t charStride, size_t block, int q0, float *out)
    {
        constexpr int M = NQ >= 4 ? 2 : NQ == 3 ? 3 : 4;
        for (int a = 0; a < nc;) {
            int m = nc - a < M ? nc - a : M;
            size_t b = block + a * charStride;
            switch (m) {
            case 1: Group<NQ, 1, FromZero>(nf, f, c + a, k, kRel, n, np, tableSize, charStride, b, q0, out); break;
            case 2: Group<NQ, 2, FromZero>(nf, f, c + a, k, kRel, n, np, tableSize, charStride, b, q0, out); break;
            case 3: Group<NQ, 3, FromZero>(nf, f, c + a, k, kRel, n, np, tableSize, charStride, b, q0, out); break;
            default: Group<NQ, 4, FromZero>(nf, f, c + a, k, kRel, n, np, tableSize, charStride, b, q0, out); break;
            }
            a += m;
        }
    }

    template <bool FromZero>
    static void GroupOf(int g, int nc, int nf, const Factor *f, int c, int k, int kRel, int n, int np,
                        size_t tableSize, size_t charStride, size_t block, int q0, float *out)
    {
        switch (g) {
        case 1: GroupChars<1, FromZero>(nc, nf, f, c, k, kRel, n, np, tableSize, charStride, block, q0, out); break;
        case 2: GroupChars<2, FromZero>(nc, nf, f, c, k, kRel, n, np, tableSize, charStride, block, q0, out); break;
        case 3: GroupChars<3, FromZero>(nc, nf, f, c, k, kRel, n, np, tableSize, charStride, block, q0, out); break;
        default: GroupChars<4, FromZero>(nc, nf, f, c, k, kRel, n, np, tableSize, charStride, block, q0, out); break;
        }
    }

    // Whether the scratch holds the transposed matrices of one category.
    static bool Fits(int n, int nf)
    {
        int np = (n + W - 1) / W * W;
        return (size_t)nf * n * np <= (size_t)SIMD_SCRATCH_FLOATS;
    }

    // The parent's values: the product of the nf factors for every
    // character, category and state. As many categories are done at a time
    // as the scratch holds their transposed matrices (all of them but for
    // the largest codon models).
    template <bool FromZero>
    static void Product(int nChars, int nCats, int n, int s, int nf, Factor *f, float *out)
    {
        int nq = (n + W - 1) / W, np = nq * W;
        size_t tableSize = (size_t)(s + 1) * n;
        int nFull = 0;
        for (int x = 0; x < nf; x++)
            nFull += f[x].ts == nullptr;
        size_t perCat = (size_t)nFull * n * np;
        int catsAtOnce = perCat == 0 ? nCats : (int)((size_t)SIMD_SCRATCH_FLOATS / perCat);
        if (catsAtOnce > nCats)
            catsAtOnce = nCats;
        for (int k0 = 0; k0 < nCats; k0 += catsAtOnce) {
            int k1 = k0 + catsAtOnce < nCats ? k0 + catsAtOnce : nCats;
            float *next = simdScratch;
            for (int x = 0; x < nf; x++) {
                if (f[x].ts != nullptr)
                    continue;
                f[x].pt = next;
                Transpose(f[x].ti, n, np, k0, k1, next);
                next += (size_t)(k1 - k0) * n * np;
            }
            size_t charStride = (size_t)nCats * n;
            for (int c = 0; c < nChars; c += CHAR_BATCH) {
                int nc = nChars - c < CHAR_BATCH ? nChars - c : CHAR_BATCH;
                for (int k = k0; k < k1; k++) {
                    size_t block = ((size_t)c * nCats + k) * n;
                    for (int q0 = 0; q0 < nq; q0 += G) {
                        int g = nq - q0 < G ? nq - q0 : G;
                        GroupOf<FromZero>(g, nc, nf, f, c, k, k - k0, n, np, tableSize, charStride, block, q0, out);
                    }
                }
            }
        }
    }

    static void Down(int nChars, int nCats, int n, int s, const float *clL, const float *clR, const float *tiL,
                     const float *tiR, const int *tsL, const int *tsR, float *preL, float *preR, float *clP)
    {
        if (n < 4 || !Fits(n, 2)) {
            CondLikeDownKernel(nChars, nCats, n, s, clL, clR, tiL, tiR, tsL, tsR, preL, preR, clP);
            return;
        }
        if (tsL != nullptr)
            BuildTipTable(nCats, n, s, tiL, preL);
        if (tsR != nullptr)
            BuildTipTable(nCats, n, s, tiR, preR);
        Factor f[2] = {{clL, tiL, tsL, preL, nullptr}, {clR, tiR, tsR, preR, nullptr}};
        Product<true>(nChars, nCats, n, s, 2, f, clP);
    }

    static void Root(int nChars, int nCats, int n, int s, const float *clL, const float *clR, const float *clA,
                     const float *tiL, const float *tiR, const float *tiA, const int *tsL, const int *tsR,
                     const int *tsA, float *preL, float *preR, float *preA, float *clP)
    {
        if (n < 4 || !Fits(n, 3)) {
            CondLikeRootKernel(nChars, nCats, n, s, clL, clR, clA, tiL, tiR, tiA, tsL, tsR, tsA, preL, preR, preA,
                               clP);
            return;
        }
        if (tsA == nullptr) {
            tsL = nullptr;
            tsR = nullptr;
        }
        if (tsL != nullptr)
            BuildTipTable(nCats, n, s, tiL, preL);
        if (tsR != nullptr)
            BuildTipTable(nCats, n, s, tiR, preR);
        if (tsA != nullptr)
            BuildTipTable(nCats, n, s, tiA, preA);
        const int *useL = tsL != nullptr && tsR == nullptr ? tsL : nullptr;
        const int *useR = tsR != nullptr && tsL == nullptr ? tsR : nullptr;
        Factor f[3] = {{clL, tiL, useL, preL, nullptr}, {clR, tiR, useR, preR, nullptr},
                       {clA, tiA, tsA, preA, nullptr}};
        Product<true>(nChars, nCats, n, s, 3, f, clP);
    }

    static void Scale(int nChars, int valuesPerChar, float *cl, const float *oldNodeScalers, float *newNodeScalers,
                      float *siteScalers, int subtractOld, int doScale)
    {
        if (subtractOld) {
            int c = 0;
            for (; c + W <= nChars; c += W)
                T::Store(siteScalers + c, T::Sub(T::Load(siteScalers + c), T::Load(oldNodeScalers + c)));
            for (; c < nChars; c++)
                siteScalers[c] -= oldNodeScalers[c];
        }
        if (!doScale)
            return;
        if (valuesPerChar < W) {
            ScaleCondLikesKernel(nChars, valuesPerChar, cl, oldNodeScalers, newNodeScalers, siteScalers, 0, 1);
            return;
        }
        // The number of whole vectors per character known at compile time
        // where it is small (the four-state divisions among them).
        switch (valuesPerChar == W ? 1 : valuesPerChar == 2 * W ? 2 : valuesPerChar == 4 * W ? 4 : 0) {
        case 1: ScaleChars<1>(nChars, valuesPerChar, cl, newNodeScalers, siteScalers); break;
        case 2: ScaleChars<2>(nChars, valuesPerChar, cl, newNodeScalers, siteScalers); break;
        case 4: ScaleChars<4>(nChars, valuesPerChar, cl, newNodeScalers, siteScalers); break;
        default: ScaleChars<0>(nChars, valuesPerChar, cl, newNodeScalers, siteScalers); break;
        }
    }

    // The characters in blocks of BLOCK: the largest value of each, W
    // characters at a time (lane a for character c0 + a), and its
    // reciprocal as vectors; then the logarithms of the whole block, whose
    // long chains of dependent steps overlap one another; then the rescaling
    // of each character by its reciprocal. NV > 0: valuesPerChar is NV x W;
    // else any count from W on.
    template <int NV>
    static void ScaleChars(int nChars, int valuesPerChar, float *cl, float *newNodeScalers, float *siteScalers)
    {
        constexpr int GROUPS = 8, BLOCK = GROUPS * W;
        const int vpc = NV > 0 ? NV * W : valuesPerChar;
        // A lane without a character takes 2, whose logarithm the fast
        // path gives.
        const V one = T::Set1(1.0f), two = T::Set1(2.0f);
        alignas(64) float top[BLOCK], logs[BLOCK], recip[BLOCK];
        int none[GROUPS];
        for (int b0 = 0; b0 < nChars; b0 += BLOCK) {
            int inBlock = nChars - b0 < BLOCK ? nChars - b0 : BLOCK;
            for (int a0 = 0, g = 0; a0 < inBlock; a0 += W, g++) {
                int count = inBlock - a0 < W ? inBlock - a0 : W;
                const float *v0 = cl + (size_t)(b0 + a0) * vpc;
                V part[W];
                if (count == W) {
                    #pragma GCC unroll 16
                    for (int a = 0; a < W; a++)
                        part[a] = Largest<NV>(v0 + (size_t)a * vpc, vpc);
                } else {
                    for (int a = 0; a < W; a++)
                        part[a] = a < count ? Largest<NV>(v0 + (size_t)a * vpc, vpc) : two;
                }
                V m = T::MaxOfEach(part);
                // Nothing to scale (the largest value not above 0, or NaN):
                // those characters are left to the reference.
                V nothing = T::NotAbove(m, T::Zero());
                m = T::Blend(m, two, nothing);
                T::Store(top + a0, m);
                T::Store(recip + a0, T::Div(one, m));
                none[g] = T::Bits(nothing);
            }
            T::Logs(top, (inBlock + W - 1) / W * W, logs);
            for (int a0 = 0, g = 0; a0 < inBlock; a0 += W, g++) {
                int c0 = b0 + a0;
                float *v0 = cl + (size_t)c0 * vpc;
                int count = inBlock - a0 < W ? inBlock - a0 : W;
                if (none[g] == 0 && count == W) {
                    #pragma GCC unroll 16
                    for (int a = 0; a < W; a++)
                        Rescale<NV>(v0 + (size_t)a * vpc, vpc, recip[a0 + a]);
                    T::Store(newNodeScalers + c0, T::Load(logs + a0));
                    T::Store(siteScalers + c0, T::Add(T::Load(siteScalers + c0), T::Load(logs + a0)));
                    continue;
                }
                for (int a = 0; a < count; a++) {
                    int c = c0 + a;
                    float *v = v0 + (size_t)a * vpc;
                    if ((none[g] >> a) & 1) {
                        ScaleCondLikesKernel(1, vpc, v, nullptr, newNodeScalers + c, siteScalers + c, 0, 1);
                        continue;
                    }
                    Rescale<NV>(v, vpc, recip[a0 + a]);
                    newNodeScalers[c] = logs[a0 + a];
                    siteScalers[c] += logs[a0 + a];
                }
            }
        }
    }

    // The vpc values from v on times r.
    template <int NV>
    static inline void Rescale(float *v, int vpc, float r)
    {
        V rv = T::Set1(r);
        if (NV > 0) {
            #pragma GCC unroll 8
            for (int q = 0; q < NV; q++)
                T::Store(v + q * W, T::Mul(T::Load(v + q * W), rv));
            return;
        }
        int j = 0;
        for (; j + W <= vpc; j += W)
            T::Store(v + j, T::Mul(T::Load(v + j), rv));
        for (; j < vpc; j++)
            v[j] *= r;
    }

    // Lanes whose largest is the largest of the count (at least W) values
    // of a character, as the reference finds it: T::Max(x, t) keeps t where
    // x is NaN, so a NaN is passed over unless it is the first value, which
    // fills every lane and stays. The last vector may overlap the one
    // before: the largest of a value twice is the same.
    template <int NV>
    static inline V Largest(const float *v, int count)
    {
        V t = T::Set1(v[0]);
        if (NV > 0) {
            #pragma GCC unroll 8
            for (int q = 0; q < NV; q++)
                t = T::Max(T::Load(v + q * W), t);
            return t;
        }
        int j = 0;
        for (; j + W <= count; j += W)
            t = T::Max(T::Load(v + j), t);
        if (j < count)
            t = T::Max(T::Load(v + count - W), t);
        return t;
    }
};

} // namespace
