// The site sums of the Likelihood slots in every instruction set against the
// scalar reference, bit for bit, on random inputs from fixed seeds: the sums
// of every character and the division's log likelihood they give, for every
// family and state count, one and four categories, omega categories, with
// and without invariable sites, odd character counts and values that start
// at any float. A set the processor lacks is skipped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "likelihood/likelihood.h"
#include "numeric/numeric.h"

namespace {

struct SumCase {
    const char *name;
    int n, nCats;
    bool omega;        // nCats omega categories with their weights
    bool invar;        // invariable sites
    int nChars;
    int offset;        // floats by which the values are moved from a 32-byte boundary
    bool zeroLast;     // the last character's values all 0: its site likelihood is too small
};

// Nuc4 4 states; Generic: covarion DNA 8, doublets 16, proteins 20,
// covarion proteins 40, codons 61; OmegaMix codons; restriction 2.
const SumCase sumCases[] = {
    {"Nuc4_1cat", 4, 1, false, false, 9, 0, false},
    {"Nuc4_4cats", 4, 4, false, false, 1001, 1, false},
    {"Nuc4_4cats_invar", 4, 4, false, true, 517, 3, false},
    {"Nuc4_1cat_invar", 4, 1, false, true, 7, 2, false},
    {"Nuc4_4cats_tooSmall", 4, 4, false, false, 263, 5, true},
    {"Covarion8_4cats", 8, 4, false, false, 13, 7, false},
    {"Covarion8_1cat_invar", 8, 1, false, true, 11, 1, false},
    {"Doublet16_4cats_invar", 16, 4, false, true, 15, 6, false},
    {"Protein20_4cats", 20, 4, false, false, 301, 2, false},
    {"Protein20_1cat_invar", 20, 1, false, true, 5, 3, false},
    {"Protein20_4cats_invar_tooSmall", 20, 4, false, true, 9, 1, true},
    {"Covarion40_4cats_invar", 40, 4, false, true, 3, 4, false},
    {"Codon61_1cat", 61, 1, false, false, 7, 1, false},
    {"Codon61_4cats_invar", 61, 4, false, true, 6, 0, false},
    {"OmegaMix61_3omegas", 61, 3, true, false, 11, 5, false},
    {"OmegaMix61_1omega", 61, 1, true, false, 5, 2, false},
    {"OmegaMix61_3omegas_tooSmall", 61, 3, true, false, 258, 3, true},
    {"Restriction2_4cats", 2, 4, false, false, 17, 6, false},
    {"Restriction2_1cat", 2, 1, false, false, 3, 1, false},
    {"Restriction2_4cats_tooSmall", 2, 4, false, false, 261, 2, true},
};

const char *SetName(int id)
{
    return id == KERNELS_AVX2 ? "avx2" : id == KERNELS_SSE2 ? "sse2" : "scalar";
}

struct SumParam {
    int set;
    SumCase k;
};

void PrintTo(const SumParam &p, std::ostream *os)
{
    *os << SetName(p.set) << "_" << p.k.name;
}

std::string SumCaseName(const testing::TestParamInfo<SumParam> &info)
{
    return std::string(SetName(info.param.set)) + "_" + info.param.k.name;
}

std::vector<SumParam> SumParams()
{
    std::vector<SumParam> params;
    for (int set : {KERNELS_SSE2, KERNELS_AVX2})
        for (const SumCase &k : sumCases)
            params.push_back({set, k});
    return params;
}

// Random inputs of one case: values over many orders of magnitude with some
// 0, frequencies, omega weights, invariable-site rows of 0 and 1, scalers on
// both sides of -200 and pattern weights.
struct SumInputs {
    std::vector<float> store, scalers, weights;
    std::vector<double> freq, rho, inv;
    double phi = 0.0;
    float *cl = nullptr;
    size_t count = 0;
    SumInputs(const SumCase &k, int seed)
    {
        count = (size_t)k.nChars * k.nCats * k.n;
        store.assign(count + 64, -3.5f);
        auto base = reinterpret_cast<uintptr_t>(store.data());
        cl = store.data() + ((32 - base % 32) % 32) / sizeof(float) + k.offset;
        for (size_t i = 0; i < count; i++) {
            double u = RandomNumber(&seed);
            cl[i] = u < 0.05 ? 0.0f : (float)(RandomNumber(&seed) * std::pow(10.0, -30.0 * RandomNumber(&seed)));
        }
        if (k.zeroLast)
            for (size_t i = count - (size_t)k.nCats * k.n; i < count; i++)
                cl[i] = 0.0f;
        double total = 0.0;
        for (int i = 0; i < k.n; i++) {
            freq.push_back(0.1 + RandomNumber(&seed));
            total += freq.back();
        }
        for (double &f : freq)
            f /= total;
        for (int j = 0; j < k.nCats; j++)
            rho.push_back(RandomNumber(&seed) / k.nCats);
        for (int c = 0; c < k.nChars; c++) {
            int state = (int)(RandomNumber(&seed) * 2 * k.n);     // half the characters vary
            for (int i = 0; i < k.n; i++)
                inv.push_back(state == i || state == i + 1 ? 1.0 : 0.0);
            scalers.push_back((float)(-300.0 * RandomNumber(&seed)));
            weights.push_back((float)(1 + (int)(5.0 * RandomNumber(&seed))));
        }
        phi = 0.05 + 0.5 * RandomNumber(&seed);
    }
    std::vector<double> Sums(const LikeKernelSet &set, const SumCase &k)
    {
        std::vector<double> like(k.nChars + 2, -1.25);
        set.sums(k.nChars, k.nCats, k.n, cl, freq.data(), k.omega ? rho.data() : nullptr, like.data() + 1);
        return like;
    }
    // The division's log likelihood through the selected set: its return,
    // lnL and the failing site likelihood.
    int LnL(const SumCase &k, double *lnL, double *bad)
    {
        *bad = 0.0;
        if (k.n == 2)      // restriction sites, the first two characters the dummy ones
            return SumRestrictionLnL(k.nChars, 2, k.nCats, cl, freq.data(), scalers.data(), weights.data(),
                                     3 * k.nChars, lnL, bad);
        if (k.omega)
            return SumOmegaMixLnL(k.nChars, k.nCats, k.n, cl, freq.data(), rho.data(), scalers.data(),
                                  weights.data(), lnL, bad);
        return SumGammaInvarLnL(k.nChars, k.nCats, k.n, cl, freq.data(), k.invar ? &phi : nullptr, inv.data(),
                                scalers.data(), weights.data(), lnL, bad);
    }
};

class VectorSumTest : public testing::TestWithParam<SumParam> {
  protected:
    const LikeKernelSet *set = nullptr;
    void SetUp() override
    {
        set = GetKernelSet(GetParam().set);
        if (set == nullptr)
            GTEST_SKIP() << SetName(GetParam().set) << " is not built in or this processor lacks it";
    }
    void TearDown() override { ForceScalarKernels(0); }
};

TEST_P(VectorSumTest, SiteSumsGiveTheBitsOfTheScalarKernel)
{
    const SumCase &k = GetParam().k;
    SumInputs in(k, 777 + k.n * 10 + k.nCats);
    std::vector<double> a = in.Sums(*GetKernelSet(KERNELS_SCALAR), k), b = in.Sums(*set, k);
    for (size_t c = 0; c < a.size(); c++)
        ASSERT_EQ(std::memcmp(&a[c], &b[c], sizeof(double)), 0)
            << "character " << (long)c - 1 << ": reference " << a[c] << ", vector " << b[c];
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0);
    EXPECT_GT(a[1], 0.0);    // the sums are not all 0 (a vacuous comparison)
}

TEST_P(VectorSumTest, DivisionLnLGivesTheBitsOfTheScalarKernel)
{
    const SumCase &k = GetParam().k;
    SumInputs in(k, 555 + k.n * 10 + k.nCats);
    double lnLA, lnLB, badA, badB;
    ASSERT_EQ(SelectKernelSet(KERNELS_SCALAR), 0);
    int resultA = in.LnL(k, &lnLA, &badA);
    ASSERT_EQ(SelectKernelSet(GetParam().set), 0);
    int resultB = in.LnL(k, &lnLB, &badB);
    EXPECT_EQ(resultA, k.zeroLast ? k.nChars - 1 : -1);
    EXPECT_EQ(resultA, resultB);
    EXPECT_EQ(std::memcmp(&lnLA, &lnLB, sizeof(double)), 0) << "reference " << lnLA << ", vector " << lnLB;
    EXPECT_EQ(std::memcmp(&badA, &badB, sizeof(double)), 0);
    EXPECT_TRUE(std::isfinite(lnLA));
    EXPECT_LT(lnLA, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Kernels, VectorSumTest, testing::ValuesIn(SumParams()), SumCaseName);

} // namespace
