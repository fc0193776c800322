// The vector down-pass, root, scaler and transition-probability kernels of
// every instruction set against the scalar reference, byte for byte, on
// random inputs from fixed seeds: every family and state count, one and
// several categories, tips with one state, with full and with partial
// ambiguity, odd character counts and rows that start at any float. A set
// the processor lacks is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "likelihood/likelihood.h"
#include "numeric/numeric.h"

namespace {

// The first float whose bytes differ, or -1.
long FirstDifference(const std::vector<float> &a, const std::vector<float> &b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
            return (long)i;
    return a.size() == b.size() ? -1 : (long)std::min(a.size(), b.size());
}

// How a neighbour of the parent is given to a kernel.
enum Neighbour {
    INTERIOR,      // any values, full sums
    TIP_STATES,    // a tip with one observed state per character: its table
    TIP_ANY,       // such a tip with full ambiguity at some characters
    TIP_PARTIAL,   // a partially ambiguous tip: full sums over its 0/1 rows
};

const char *NeighbourName(Neighbour kind)
{
    switch (kind) {
    case INTERIOR: return "Int";
    case TIP_STATES: return "Tip";
    case TIP_ANY: return "TipN";
    default: return "TipPart";
    }
}

struct KernelCase {
    const char *family;    // "Nuc4" or "Generic"
    int n, s, nCats, nChars;
    Neighbour left, right, root;   // root: only for the basal node
    int offset;            // floats by which every row is moved from a 32-byte boundary
};

// A float array within guards, at offset floats from an aligned start.
struct Guarded {
    std::vector<float> all;
    int offset = 0;
    size_t size = 0;
    static constexpr int GUARD = 16;
    Guarded(size_t n, int off) : all(n + 2 * GUARD + 16, -7.25f), offset(off), size(n) {}
    float *data()
    {
        auto base = reinterpret_cast<uintptr_t>(all.data() + GUARD);
        size_t shift = ((32 - base % 32) % 32) / sizeof(float);
        return all.data() + GUARD + shift + offset;
    }
    // The array with its guards on both sides.
    std::vector<float> Window()
    {
        float *d = data();
        return std::vector<float>(d - GUARD, d + size + GUARD);
    }
};

float Uniform(int *seed)
{
    return (float)RandomNumber(seed);
}

// Conditional likelihoods spread over many orders of magnitude, some 0.
void FillValues(float *v, size_t count, int *seed)
{
    for (size_t i = 0; i < count; i++) {
        double u = RandomNumber(seed);
        if (u < 0.05)
            v[i] = 0.0f;
        else
            v[i] = (float)(RandomNumber(seed) * std::pow(10.0, -30.0 * RandomNumber(seed)));
    }
}

// A neighbour's rows and termState entries.
struct NeighbourData {
    std::vector<float> cl;
    std::vector<int> ts;
    bool usesTable = false;
};

NeighbourData MakeNeighbour(Neighbour kind, const KernelCase &k, int *seed)
{
    NeighbourData d;
    size_t count = (size_t)k.nChars * k.nCats * k.n;
    d.cl.resize(count);
    if (kind == INTERIOR) {
        FillValues(d.cl.data(), count, seed);
        return d;
    }
    d.usesTable = kind != TIP_PARTIAL;
    for (int c = 0; c < k.nChars; c++) {
        int state = (int)(RandomNumber(seed) * k.s);
        bool any = kind == TIP_ANY && RandomNumber(seed) < 0.3;
        // A partially ambiguous tip has two possible states at some characters.
        int second = kind == TIP_PARTIAL && RandomNumber(seed) < 0.5 ? (state + 1) % k.s : state;
        d.ts.push_back((any ? k.s : state) * k.n);
        for (int g = 0; g < k.nCats; g++)
            for (int i = 0; i < k.n; i++)
                d.cl[((size_t)c * k.nCats + g) * k.n + i] =
                    any || i % k.s == state || i % k.s == second ? 1.0f : 0.0f;
    }
    return d;
}

std::vector<float> MakeMatrices(const KernelCase &k, int *seed)
{
    std::vector<float> p((size_t)k.nCats * k.n * k.n);
    for (float &x : p)
        x = Uniform(seed);
    return p;
}

// The inputs of one call, copied into guarded arrays of the case's offset.
struct KernelInputs {
    const KernelCase &k;
    std::vector<NeighbourData> nb;
    std::vector<std::vector<float>> ti;
    std::vector<Guarded> cl, tables;
    Guarded out;
    KernelInputs(const KernelCase &kc, bool isRoot, int seed)
        : k(kc), out((size_t)kc.nChars * kc.nCats * kc.n, kc.offset)
    {
        Neighbour kinds[3] = {kc.left, kc.right, kc.root};
        int count = isRoot ? 3 : 2;
        cl.reserve(3);
        tables.reserve(3);
        size_t size = (size_t)kc.nChars * kc.nCats * kc.n;
        size_t tableSize = (size_t)kc.nCats * (kc.s + 1) * kc.n;
        for (int x = 0; x < count; x++) {
            nb.push_back(MakeNeighbour(kinds[x], kc, &seed));
            ti.push_back(MakeMatrices(kc, &seed));
            cl.emplace_back(size, (kc.offset + x + 1) % 8);
            std::memcpy(cl[x].data(), nb[x].cl.data(), size * sizeof(float));
            tables.emplace_back(tableSize, kc.offset);
        }
    }
    const int *Ts(int x) const { return nb[x].usesTable ? nb[x].ts.data() : nullptr; }
};

// The outputs of a call: the parent's values and the tables, guards included.
std::vector<float> Outputs(KernelInputs &in)
{
    std::vector<float> all = in.out.Window();
    for (auto &t : in.tables) {
        std::vector<float> w = t.Window();
        all.insert(all.end(), w.begin(), w.end());
    }
    return all;
}

void RunDown(const LikeKernelSet &set, KernelInputs &in)
{
    const KernelCase &k = in.k;
    if (!strcmp(k.family, "Nuc4"))
        set.downNuc4(k.nChars, k.nCats, in.cl[0].data(), in.cl[1].data(), in.ti[0].data(), in.ti[1].data(), in.Ts(0),
                     in.Ts(1), in.tables[0].data(), in.tables[1].data(), in.out.data());
    else
        set.down(k.nChars, k.nCats, k.n, k.s, in.cl[0].data(), in.cl[1].data(), in.ti[0].data(), in.ti[1].data(),
                 in.Ts(0), in.Ts(1), in.tables[0].data(), in.tables[1].data(), in.out.data());
}

void RunRoot(const LikeKernelSet &set, KernelInputs &in)
{
    const KernelCase &k = in.k;
    if (!strcmp(k.family, "Nuc4"))
        set.rootNuc4(k.nChars, k.nCats, in.cl[0].data(), in.cl[1].data(), in.cl[2].data(), in.ti[0].data(),
                     in.ti[1].data(), in.ti[2].data(), in.Ts(0), in.Ts(1), in.Ts(2), in.tables[0].data(),
                     in.tables[1].data(), in.tables[2].data(), in.out.data());
    else
        set.root(k.nChars, k.nCats, k.n, k.s, in.cl[0].data(), in.cl[1].data(), in.cl[2].data(), in.ti[0].data(),
                 in.ti[1].data(), in.ti[2].data(), in.Ts(0), in.Ts(1), in.Ts(2), in.tables[0].data(),
                 in.tables[1].data(), in.tables[2].data(), in.out.data());
}

const char *SetName(int id)
{
    return id == KERNELS_AVX2 ? "avx2" : id == KERNELS_SSE2 ? "sse2" : "scalar";
}

// Nuc4: 4 states; Generic: covarion DNA 8 (4 observed), doublets 16,
// proteins 20, covarion proteins 40 (20 observed), codons 61; OmegaMix is
// the general kernel over the omega categories (3 below); restriction
// sites the general kernel with 2 states.
const KernelCase kernelCases[] = {
    {"Nuc4", 4, 4, 1, 7, INTERIOR, INTERIOR, INTERIOR, 0},
    {"Nuc4", 4, 4, 4, 9, INTERIOR, INTERIOR, INTERIOR, 1},
    {"Nuc4", 4, 4, 4, 9, TIP_STATES, INTERIOR, TIP_STATES, 3},
    {"Nuc4", 4, 4, 4, 8, INTERIOR, TIP_ANY, TIP_ANY, 2},
    {"Nuc4", 4, 4, 3, 5, TIP_STATES, TIP_ANY, TIP_STATES, 1},
    {"Nuc4", 4, 4, 5, 11, TIP_PARTIAL, TIP_STATES, TIP_PARTIAL, 5},
    {"Nuc4", 4, 4, 1, 13, TIP_STATES, TIP_STATES, INTERIOR, 7},
    {"Nuc4", 4, 4, 20, 3, INTERIOR, TIP_STATES, TIP_ANY, 6},
    {"Generic", 8, 4, 4, 7, INTERIOR, TIP_STATES, TIP_STATES, 1},
    {"Generic", 8, 4, 1, 5, TIP_ANY, TIP_STATES, TIP_PARTIAL, 3},
    {"Generic", 16, 16, 4, 9, INTERIOR, INTERIOR, INTERIOR, 2},
    {"Generic", 16, 16, 1, 6, TIP_STATES, INTERIOR, TIP_ANY, 0},
    {"Generic", 20, 20, 4, 7, INTERIOR, INTERIOR, TIP_STATES, 5},
    {"Generic", 20, 20, 1, 11, TIP_ANY, TIP_PARTIAL, TIP_STATES, 1},
    {"Generic", 20, 20, 4, 5, TIP_STATES, TIP_STATES, TIP_STATES, 6},
    {"Generic", 40, 20, 4, 3, INTERIOR, TIP_STATES, TIP_ANY, 3},
    {"Generic", 40, 20, 1, 5, TIP_PARTIAL, INTERIOR, TIP_STATES, 7},
    {"Generic", 61, 61, 1, 5, INTERIOR, INTERIOR, INTERIOR, 1},
    {"Generic", 61, 61, 3, 3, TIP_STATES, INTERIOR, TIP_STATES, 2},
    {"Generic", 61, 61, 4, 3, INTERIOR, TIP_ANY, TIP_PARTIAL, 0},
    {"Generic", 2, 2, 4, 9, INTERIOR, INTERIOR, INTERIOR, 3},
};

struct KernelParam {
    int set;
    KernelCase k;
};

std::string KernelParamName(const KernelParam &p)
{
    const KernelCase &k = p.k;
    return std::string(SetName(p.set)) + "_" + k.family + std::to_string(k.n) + "_" + std::to_string(k.nCats) +
           "cats_" + std::to_string(k.nChars) + "chars_" + NeighbourName(k.left) + "_" + NeighbourName(k.right) +
           "_" + NeighbourName(k.root) + "_at" + std::to_string(k.offset);
}

void PrintTo(const KernelParam &p, std::ostream *os)
{
    *os << KernelParamName(p);
}

std::string KernelCaseName(const testing::TestParamInfo<KernelParam> &info)
{
    return KernelParamName(info.param) + "_" + std::to_string(info.index);
}

std::vector<KernelParam> KernelParams()
{
    std::vector<KernelParam> params;
    for (int set : {KERNELS_SSE2, KERNELS_AVX2})
        for (const KernelCase &k : kernelCases)
            params.push_back({set, k});
    return params;
}

class VectorKernelTest : public testing::TestWithParam<KernelParam> {
  protected:
    const LikeKernelSet *set = nullptr;
    void SetUp() override
    {
        set = GetKernelSet(GetParam().set);
        if (set == nullptr)
            GTEST_SKIP() << SetName(GetParam().set) << " is not built in or this processor lacks it";
    }
};

TEST_P(VectorKernelTest, DownPassGivesTheBytesOfTheScalarKernel)
{
    const KernelCase &k = GetParam().k;
    KernelInputs reference(k, false, 1234 + k.n), vector(k, false, 1234 + k.n);
    RunDown(*GetKernelSet(KERNELS_SCALAR), reference);
    RunDown(*set, vector);
    std::vector<float> a = Outputs(reference), b = Outputs(vector);
    ASSERT_EQ(a.size(), b.size());
    long at = FirstDifference(a, b);
    EXPECT_EQ(at, -1) << "reference " << a[at < 0 ? 0 : at] << ", vector " << b[at < 0 ? 0 : at];
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

TEST_P(VectorKernelTest, RootGivesTheBytesOfTheScalarKernel)
{
    const KernelCase &k = GetParam().k;
    KernelInputs reference(k, true, 4321 + k.n), vector(k, true, 4321 + k.n);
    RunRoot(*GetKernelSet(KERNELS_SCALAR), reference);
    RunRoot(*set, vector);
    std::vector<float> a = Outputs(reference), b = Outputs(vector);
    ASSERT_EQ(a.size(), b.size());
    long at = FirstDifference(a, b);
    EXPECT_EQ(at, -1) << "reference " << a[at < 0 ? 0 : at] << ", vector " << b[at < 0 ? 0 : at];
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

INSTANTIATE_TEST_SUITE_P(Kernels, VectorKernelTest, testing::ValuesIn(KernelParams()), KernelCaseName);

// ---- Scalers ----
struct ScaleCase {
    const char *name;
    int valuesPerChar, nChars, offset;
    int subtractOld, doScale;
};

const ScaleCase scaleCases[] = {
    {"Nuc4OneCategory", 4, 9, 1, 1, 1},       {"Nuc4FourCategories", 16, 13, 3, 1, 1},
    {"Covarion8x4", 32, 7, 0, 0, 1},          {"Protein20x4", 80, 11, 5, 1, 1},
    {"Protein20x1", 20, 9, 2, 1, 1},          {"Codon61x3", 183, 5, 7, 1, 1},
    {"Covarion40x4", 160, 3, 1, 0, 1},        {"Restriction2x4", 8, 17, 6, 1, 1},
    {"SubtractOnly", 16, 21, 3, 1, 0},        {"NeitherStep", 80, 5, 2, 0, 0},
    {"Nuc4ManyCharacters", 16, 203, 4, 1, 1}, {"Protein20x1ManyCharacters", 20, 141, 6, 0, 1},
};

struct ScaleParam {
    int set;
    ScaleCase k;
};

void PrintTo(const ScaleParam &p, std::ostream *os)
{
    *os << SetName(p.set) << "_" << p.k.name;
}

std::string ScaleCaseName(const testing::TestParamInfo<ScaleParam> &info)
{
    return std::string(SetName(info.param.set)) + "_" + info.param.k.name;
}

std::vector<ScaleParam> ScaleParams()
{
    std::vector<ScaleParam> params;
    for (int set : {KERNELS_SSE2, KERNELS_AVX2})
        for (const ScaleCase &k : scaleCases)
            params.push_back({set, k});
    return params;
}

// Random values per character, with a character of zeros, one whose first
// value is NaN, one with a NaN later, one with an infinity, one with
// negative values among them and the subnormal and other ones below.
struct ScaleInputs {
    Guarded cl, oldNode, newNode, site;
    ScaleInputs(const ScaleCase &k, int seed)
        : cl((size_t)k.valuesPerChar * k.nChars, k.offset), oldNode(k.nChars, (k.offset + 1) % 8),
          newNode(k.nChars, (k.offset + 2) % 8), site(k.nChars, (k.offset + 3) % 8)
    {
        int vpc = k.valuesPerChar;
        FillValues(cl.data(), cl.size, &seed);
        for (int c = 0; c < k.nChars; c++) {
            oldNode.data()[c] = (float)(-50.0 * RandomNumber(&seed));
            site.data()[c] = (float)(-200.0 * RandomNumber(&seed));
            newNode.data()[c] = 3.5f;
        }
        float *v = cl.data();
        for (int j = 0; j < vpc; j++)
            v[j] = 0.0f;
        if (k.nChars > 4) {
            v[vpc] = std::numeric_limits<float>::quiet_NaN();
            v[2 * vpc + vpc - 1] = std::numeric_limits<float>::quiet_NaN();
            v[3 * vpc + vpc / 2] = std::numeric_limits<float>::infinity();
            v[4 * vpc] = -1.5f;
            v[4 * vpc + vpc - 1] = -0.0f;
        }
        // Subnormal values: a character of them alone (its reciprocal is
        // infinite) and one of zeros with a subnormal largest value among
        // them, and, in a later block of characters, a NaN first value and
        // a NaN in the last vector of a character.
        if (k.nChars > 6) {
            float tiny = std::numeric_limits<float>::denorm_min();
            for (int j = 0; j < vpc; j++) {
                v[5 * vpc + j] = tiny * (float)(1 + (j * 37) % 1000);
                v[6 * vpc + j] = j == vpc / 3 ? tiny * 3.0f : (j % 2 == 0 ? 0.0f : -0.0f);
            }
        }
        // A NaN with its sign bit set (the processor's own NaN) among
        // positive values, a character whose largest value is the largest
        // float, one of ones (its logarithm is 0) and one whose largest
        // value is infinite only in its last vector.
        if (k.nChars > 10) {
            v[7 * vpc + vpc / 2] = -std::numeric_limits<float>::quiet_NaN();
            v[8 * vpc + vpc - 1] = std::numeric_limits<float>::max();
            for (int j = 0; j < vpc; j++)
                v[9 * vpc + j] = 1.0f;
            v[10 * vpc + vpc - 1] = std::numeric_limits<float>::infinity();
        }
        if (k.nChars > 100) {
            v[(size_t)(k.nChars - 30) * vpc] = std::numeric_limits<float>::quiet_NaN();
            v[(size_t)(k.nChars - 2) * vpc + vpc - 2] = std::numeric_limits<float>::quiet_NaN();
        }
    }
    std::vector<float> Outputs()
    {
        std::vector<float> all = cl.Window();
        for (Guarded *g : {&oldNode, &newNode, &site}) {
            std::vector<float> w = g->Window();
            all.insert(all.end(), w.begin(), w.end());
        }
        return all;
    }
};

class VectorScalerTest : public testing::TestWithParam<ScaleParam> {};

TEST_P(VectorScalerTest, ScalerGivesTheBytesOfTheScalarKernel)
{
    const LikeKernelSet *set = GetKernelSet(GetParam().set);
    if (set == nullptr)
        GTEST_SKIP() << SetName(GetParam().set) << " is not built in or this processor lacks it";
    const ScaleCase &k = GetParam().k;
    ScaleInputs reference(k, 99 + k.valuesPerChar), vector(k, 99 + k.valuesPerChar);
    ScaleCondLikesKernel(k.nChars, k.valuesPerChar, reference.cl.data(), reference.oldNode.data(),
                         reference.newNode.data(), reference.site.data(), k.subtractOld, k.doScale);
    set->scale(k.nChars, k.valuesPerChar, vector.cl.data(), vector.oldNode.data(), vector.newNode.data(),
               vector.site.data(), k.subtractOld, k.doScale);
    std::vector<float> a = reference.Outputs(), b = vector.Outputs();
    long at = FirstDifference(a, b);
    EXPECT_EQ(at, -1) << "reference " << a[at < 0 ? 0 : at] << ", vector " << b[at < 0 ? 0 : at];
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

INSTANTIATE_TEST_SUITE_P(Kernels, VectorScalerTest, testing::ValuesIn(ScaleParams()), ScaleCaseName);

// The logarithms of the scalers over every magnitude of float: random bit
// patterns of positive finite floats (subnormals included), values between
// 1/4 and 4, every power of two, and the floats next to 1.
TEST(VectorScalerLogs, EveryMagnitudeGivesTheBytesOfTheScalarKernel)
{
    std::vector<float> tops;
    int seed = 2718;
    for (int i = 0; i < 400000; i++) {
        uint32_t bits = (uint32_t)(RandomNumber(&seed) * 2139095040.0);   // below the infinity's bits
        float x;
        std::memcpy(&x, &bits, sizeof(x));
        tops.push_back(x);
    }
    // Dense between 1/4 and 4, where the logarithm is smallest.
    for (int i = 0; i < 400000; i++)
        tops.push_back((float)(0.25 + 3.75 * RandomNumber(&seed)));
    for (int e = -149; e <= 127; e++)
        tops.push_back(std::ldexp(1.0f, e));
    float up = 1.0f, down = 1.0f;
    for (int i = 0; i < 2000; i++) {
        up = std::nextafter(up, 2.0f);
        down = std::nextafter(down, 0.0f);
        tops.push_back(up);
        tops.push_back(down);
    }
    const int vpc = 8;
    size_t nChars = tops.size();
    std::vector<float> cl(nChars * vpc);
    for (size_t c = 0; c < nChars; c++)
        for (int j = 0; j < vpc; j++)
            cl[c * vpc + j] = j == (int)(c % vpc) ? tops[c] : tops[c] * 0.5f;
    for (int id : {KERNELS_SSE2, KERNELS_AVX2}) {
        const LikeKernelSet *set = GetKernelSet(id);
        if (set == nullptr)
            continue;
        SCOPED_TRACE(set->name);
        std::vector<float> a = cl, b = cl;
        std::vector<float> newA(nChars), newB(nChars), siteA(nChars, 1.0f), siteB(nChars, 1.0f);
        ScaleCondLikesKernel((int)nChars, vpc, a.data(), nullptr, newA.data(), siteA.data(), 0, 1);
        set->scale((int)nChars, vpc, b.data(), nullptr, newB.data(), siteB.data(), 0, 1);
        long at = FirstDifference(newA, newB);
        EXPECT_EQ(at, -1) << "top " << tops[at < 0 ? 0 : at] << ": " << newA[at < 0 ? 0 : at] << " against "
                          << newB[at < 0 ? 0 : at];
        EXPECT_EQ(FirstDifference(a, b), -1);
        EXPECT_EQ(FirstDifference(siteA, siteB), -1);
    }
}

// Every float from 1/2 to 2 (so every reduced argument of the AVX2 set's
// fast logarithm once with exponent 0, where its error bound is tightest, and
// once with exponent -1 or 1) and every 509th positive finite float: each
// character's logarithm is the library's, (float)std::log((double)top), bit
// for bit, in every set.
TEST(VectorScalerLogs, DenseFloatsGiveTheLibrarysLogarithm)
{
    std::vector<uint32_t> tops;
    for (uint32_t bits = 0x3F000000u; bits < 0x40000000u; bits++)
        tops.push_back(bits);
    for (uint32_t bits = 1; bits < 0x7F800000u; bits += 509)
        tops.push_back(bits);
    const int vpc = 8;
    const size_t chunk = 1 << 16;
    for (int id : {KERNELS_SSE2, KERNELS_AVX2}) {
        const LikeKernelSet *set = GetKernelSet(id);
        if (set == nullptr)
            continue;
        SCOPED_TRACE(set->name);
        std::vector<float> cl(chunk * vpc), newNode(chunk), site(chunk);
        size_t differences = 0, first = 0;
        for (size_t c0 = 0; c0 < tops.size(); c0 += chunk) {
            size_t n = std::min(chunk, tops.size() - c0);
            for (size_t c = 0; c < n; c++) {
                float top;
                std::memcpy(&top, &tops[c0 + c], sizeof(top));
                for (int j = 0; j < vpc; j++)
                    cl[c * vpc + j] = j == (int)((c0 + c) % vpc) ? top : top * 0.5f;
            }
            std::fill(site.begin(), site.end(), 0.0f);
            set->scale((int)n, vpc, cl.data(), nullptr, newNode.data(), site.data(), 0, 1);
            for (size_t c = 0; c < n; c++) {
                float top;
                std::memcpy(&top, &tops[c0 + c], sizeof(top));
                float expected = (float)std::log((double)top);
                if (std::memcmp(&expected, &newNode[c], sizeof(float)) != 0 && differences++ == 0)
                    first = c0 + c;
            }
        }
        float top;
        std::memcpy(&top, &tops[first], sizeof(top));
        EXPECT_EQ(differences, 0u) << "first at top " << std::hexfloat << top << ": library "
                                   << (float)std::log((double)top);
    }
}

// ---- Transition probabilities from an eigen system ----
struct TiCase {
    const char *name;
    int n, nCats, offset;
};

const TiCase tiCases[] = {
    {"Dna4x4", 4, 4, 1},       {"Dna4x1", 4, 1, 0},         {"Five5x3", 5, 3, 2},    {"Covarion8x4", 8, 4, 3},
    {"Protein20x4", 20, 4, 5}, {"Protein20x6", 20, 6, 7},   {"Codon61x5", 61, 5, 6}, {"Covarion40x2", 40, 2, 4},
};

struct TiParam {
    int set;
    TiCase k;
};

void PrintTo(const TiParam &p, std::ostream *os)
{
    *os << SetName(p.set) << "_" << p.k.name;
}

std::vector<TiParam> TiParams()
{
    std::vector<TiParam> params;
    for (int set : {KERNELS_SSE2, KERNELS_AVX2})
        for (const TiCase &k : tiCases)
            params.push_back({set, k});
    return params;
}

class VectorTiProbsTest : public testing::TestWithParam<TiParam> {};

// A random system (eigenvalues 0 and below, products of both signs, so that
// some sums are negative and stored as 0) over short, long and very long
// branches.
TEST_P(VectorTiProbsTest, MatricesGiveTheBytesOfTheScalarKernel)
{
    const LikeKernelSet *set = GetKernelSet(GetParam().set);
    if (set == nullptr)
        GTEST_SKIP() << SetName(GetParam().set) << " is not built in or this processor lacks it";
    const TiCase &k = GetParam().k;
    int n = k.n, seed = 77 + n;
    std::vector<double> system((size_t)n * n * n + 2 * n, 0.0);
    for (int i = 1; i < n; i++)
        system[i] = -3.0 * RandomNumber(&seed);
    for (size_t i = 2 * n; i < system.size(); i++)
        system[i] = 1.2 * RandomNumber(&seed) - 0.6;
    std::vector<double> t((size_t)k.nCats);
    for (int c = 0; c < k.nCats; c++)
        t[c] = c == k.nCats - 1 && k.nCats > 2 ? 300.0 : 0.001 + 2.0 * RandomNumber(&seed);
    size_t size = (size_t)k.nCats * n * n;
    Guarded reference(size, k.offset), vector(size, k.offset);
    TiProbsKernel(n, system.data(), k.nCats, t.data(), reference.data());
    set->tiProbs(n, system.data(), k.nCats, t.data(), vector.data());
    std::vector<float> a = reference.Window(), b = vector.Window();
    long at = FirstDifference(a, b);
    EXPECT_EQ(at, -1) << "reference " << a[at < 0 ? 0 : at] << ", vector " << b[at < 0 ? 0 : at];
    EXPECT_GT(std::count(a.begin(), a.end(), 0.0f), 0) << "no negative sum was stored as 0";
}

INSTANTIATE_TEST_SUITE_P(Kernels, VectorTiProbsTest, testing::ValuesIn(TiParams()),
                         [](const testing::TestParamInfo<TiParam> &info) {
                             return std::string(SetName(info.param.set)) + "_" + info.param.k.name;
                         });

// ---- Selection ----
TEST(KernelSelection, TheScalarSwitchSelectsTheReferenceAndReleasesTheWidestSet)
{
    int best = BestKernelSet();
    ForceScalarKernels(1);
    EXPECT_EQ(likeKernels.id, KERNELS_SCALAR);
    EXPECT_EQ(likeKernels.down, &CondLikeDownKernel);
    EXPECT_EQ(likeKernels.scale, &ScaleCondLikesKernel);
    ForceScalarKernels(0);
    EXPECT_EQ(likeKernels.id, best);
    EXPECT_STREQ(likeKernels.name, GetKernelSet(best)->name);
}

TEST(KernelSelection, ASetThatIsMissingIsRefusedAndTheSelectionStays)
{
    int before = likeKernels.id;
    EXPECT_EQ(SelectKernelSet(NUM_KERNEL_SETS), 1);
    EXPECT_EQ(likeKernels.id, before);
#if CLD_VECTOR_KERNELS
    EXPECT_NE(GetKernelSet(KERNELS_SSE2), nullptr);   // every x86-64 processor has SSE2
#else
    EXPECT_EQ(GetKernelSet(KERNELS_AVX2), nullptr);
    EXPECT_EQ(BestKernelSet(), KERNELS_SCALAR);
#endif
}

} // namespace
