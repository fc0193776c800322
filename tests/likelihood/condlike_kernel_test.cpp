// The scalar down-pass, root and scaler kernels on a fixture: their values
// against NumPy's double-precision results (condlike_fixture.txt, made by
// make_condlike_fixture.py), the four-state kernels against the general ones
// bit for bit, the tip shortcut against the full sums, and the combinations
// of the basal node.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "likelihood/likelihood.h"

namespace {

constexpr int C = 3, K = 2, N = 4;   // characters, categories, states

std::map<std::string, std::vector<double>> ReadFixture()
{
    std::map<std::string, std::vector<double>> values;
    std::ifstream in(std::string(CLD_SOURCE_DIR) + "/tests/likelihood/condlike_fixture.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string name;
        int count;
        words >> name >> count;
        std::vector<double> v((size_t)count);
        for (double &x : v)
            words >> x;
        values[name] = v;
    }
    return values;
}

std::vector<float> Floats(const std::vector<double> &v)
{
    return std::vector<float>(v.begin(), v.end());
}

struct Fixture {
    std::vector<float> clL, clR, clA, tiL, tiR, tiA;
    std::map<std::string, std::vector<double>> all;
    Fixture()
    {
        all = ReadFixture();
        clL = Floats(all["clL"]);
        clR = Floats(all["clR"]);
        clA = Floats(all["clA"]);
        tiL = Floats(all["tiL"]);
        tiR = Floats(all["tiR"]);
        tiA = Floats(all["tiA"]);
    }
};

// One-hot tip rows of the states (4 = any state: all ones) and their
// termState entries.
struct Tip {
    std::vector<float> cl;
    std::vector<int> ts;
    explicit Tip(const std::vector<int> &states)
    {
        for (int s : states) {
            for (int k = 0; k < K; k++)
                for (int i = 0; i < N; i++)
                    cl.push_back(s == N || s == i ? 1.0f : 0.0f);
            ts.push_back(s * N);
        }
    }
};

void ExpectNearRelative(const std::vector<float> &got, const std::vector<double> &expected, double tolerance)
{
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); i++)
        EXPECT_NEAR(got[i], expected[i], tolerance * std::fabs(expected[i])) << "entry " << i;
}

bool SameBits(const std::vector<float> &a, const std::vector<float> &b)
{
    return a.size() == b.size() && memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(CondLikeKernels, DownAndRootEqualTheDoublePrecisionValues)
{
    Fixture f;
    std::vector<float> pre(3 * K * (N + 1) * N), out(C * K * N), out4(C * K * N);
    CondLikeDownKernel(C, K, N, N, f.clL.data(), f.clR.data(), f.tiL.data(), f.tiR.data(), nullptr, nullptr,
                       pre.data(), pre.data(), out.data());
    ExpectNearRelative(out, f.all["down"], 1e-6);
    CondLikeDownKernel_Nuc4(C, K, f.clL.data(), f.clR.data(), f.tiL.data(), f.tiR.data(), nullptr, nullptr,
                            pre.data(), pre.data(), out4.data());
    EXPECT_TRUE(SameBits(out, out4));

    CondLikeRootKernel(C, K, N, N, f.clL.data(), f.clR.data(), f.clA.data(), f.tiL.data(), f.tiR.data(),
                       f.tiA.data(), nullptr, nullptr, nullptr, pre.data(), pre.data(), pre.data(), out.data());
    ExpectNearRelative(out, f.all["root"], 1e-6);
    CondLikeRootKernel_Nuc4(C, K, f.clL.data(), f.clR.data(), f.clA.data(), f.tiL.data(), f.tiR.data(),
                            f.tiA.data(), nullptr, nullptr, nullptr, pre.data(), pre.data(), pre.data(),
                            out4.data());
    EXPECT_TRUE(SameBits(out, out4));
}

// For tips observed in one state the table gives the full sums' bits: the
// sum of one product and zeros is that product. N (any state) reads the last
// block, a factor of exactly 1 where the full sum adds up the whole row.
TEST(CondLikeKernels, TipShortcutMatchesTheFullSums)
{
    Fixture f;
    Tip left({0, 3, 2}), right({1, 1, 0});
    std::vector<float> preL(K * (N + 1) * N), preR(K * (N + 1) * N);
    for (bool nuc4 : {false, true}) {
        std::vector<float> full(C * K * N), shortcut(C * K * N);
        auto down = [&](const int *tsL, const int *tsR, std::vector<float> &out) {
            if (nuc4)
                CondLikeDownKernel_Nuc4(C, K, left.cl.data(), right.cl.data(), f.tiL.data(), f.tiR.data(), tsL,
                                        tsR, preL.data(), preR.data(), out.data());
            else
                CondLikeDownKernel(C, K, N, N, left.cl.data(), right.cl.data(), f.tiL.data(), f.tiR.data(), tsL,
                                   tsR, preL.data(), preR.data(), out.data());
        };
        down(nullptr, nullptr, full);
        down(left.ts.data(), right.ts.data(), shortcut);
        EXPECT_TRUE(SameBits(full, shortcut)) << "nuc4 " << nuc4;
        down(left.ts.data(), nullptr, shortcut);
        EXPECT_TRUE(SameBits(full, shortcut)) << "nuc4 " << nuc4;
    }

    // N at every character of the left tip: the result is the right factor.
    Tip any({4, 4, 4});
    std::vector<float> out(C * K * N), rightOnly(C * K * N);
    CondLikeDownKernel_Nuc4(C, K, any.cl.data(), f.clR.data(), f.tiL.data(), f.tiR.data(), any.ts.data(), nullptr,
                            preL.data(), preR.data(), out.data());
    for (int c = 0; c < C; c++)
        for (int k = 0; k < K; k++)
            for (int i = 0; i < N; i++) {
                float sum = 0.0f;
                for (int j = 0; j < N; j++)
                    sum += f.tiR[(size_t)(k * N + i) * N + j] * f.clR[(size_t)(c * K + k) * N + j];
                rightOnly[(size_t)(c * K + k) * N + i] = sum;
            }
    EXPECT_TRUE(SameBits(out, rightOnly));
}

// A covarion tip of observed state b is P(i, b) + P(i, b + 4) for each of the
// 8 parent states; the last block is 1.
TEST(CondLikeKernels, CovarionTipTableSumsTheHiddenClasses)
{
    Fixture f;
    std::vector<float> ti = Floats(f.all["covarionTi"]), table(5 * 8);
    BuildTipTable(1, 8, 4, ti.data(), table.data());
    ExpectNearRelative(table, f.all["covarionTable"], 1e-7);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(table[2 * 8 + i], ti[(size_t)i * 8 + 2] + ti[(size_t)i * 8 + 6]);
}

// The basal node: the root tip uses its table unless it is partially
// ambiguous; a child uses its table only when the other child cannot.
struct RootCase {
    const char *name;
    bool rootQualifies, leftQualifies, rightQualifies;
    bool leftUsesTable, rightUsesTable;
};

void PrintTo(const RootCase &c, std::ostream *os)
{
    *os << c.name;
}

class RootCombination : public ::testing::TestWithParam<RootCase> {};

TEST_P(RootCombination, UsesTheTablesOfItsRow)
{
    // Every tip observed as N, and rows of P that do not sum to 1: a factor
    // from a table is exactly 1, a full sum is the row's sum.
    const RootCase &rc = GetParam();
    Fixture f;
    Tip any({4, 4, 4});
    std::vector<float> preL(K * (N + 1) * N), preR(K * (N + 1) * N), preA(K * (N + 1) * N), out(C * K * N);
    CondLikeRootKernel(C, K, N, N, any.cl.data(), any.cl.data(), any.cl.data(), f.tiL.data(), f.tiR.data(),
                       f.tiA.data(), rc.leftQualifies ? any.ts.data() : nullptr,
                       rc.rightQualifies ? any.ts.data() : nullptr, rc.rootQualifies ? any.ts.data() : nullptr,
                       preL.data(), preR.data(), preA.data(), out.data());
    std::vector<float> out4(C * K * N);
    CondLikeRootKernel_Nuc4(C, K, any.cl.data(), any.cl.data(), any.cl.data(), f.tiL.data(), f.tiR.data(),
                            f.tiA.data(), rc.leftQualifies ? any.ts.data() : nullptr,
                            rc.rightQualifies ? any.ts.data() : nullptr, rc.rootQualifies ? any.ts.data() : nullptr,
                            preL.data(), preR.data(), preA.data(), out4.data());
    EXPECT_TRUE(SameBits(out, out4));
    for (int k = 0; k < K; k++) {
        for (int i = 0; i < N; i++) {
            auto rowSum = [&](const std::vector<float> &ti) {
                float sum = 0.0f;
                for (int j = 0; j < N; j++)
                    sum += ti[(size_t)(k * N + i) * N + j] * 1.0f;
                return sum;
            };
            float a = rc.leftUsesTable ? 1.0f : rowSum(f.tiL);
            float b = rc.rightUsesTable ? 1.0f : rowSum(f.tiR);
            float r = rc.rootQualifies ? 1.0f : rowSum(f.tiA);
            EXPECT_EQ(out[(size_t)k * N + i], a * b * r) << "category " << k << " state " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Combinations, RootCombination,
    ::testing::Values(RootCase{"RootAmbiguousAllFullSums", false, true, true, false, false},
                      RootCase{"NeitherChildQualifies", true, false, false, false, false},
                      RootCase{"OnlyLeftQualifies", true, true, false, true, false},
                      RootCase{"OnlyRightQualifies", true, false, true, false, true},
                      RootCase{"BothQualifyTablesBuiltButNotUsed", true, true, true, false, false}),
    [](const ::testing::TestParamInfo<RootCase> &info) { return std::string(info.param.name); });

TEST(Scalers, LargestValueBecomesOneAndItsLogIsStored)
{
    Fixture f;
    std::vector<float> pre(3 * K * (N + 1) * N), cl(C * K * N);
    CondLikeRootKernel(C, K, N, N, f.clL.data(), f.clR.data(), f.clA.data(), f.tiL.data(), f.tiR.data(),
                       f.tiA.data(), nullptr, nullptr, nullptr, pre.data(), pre.data(), pre.data(), cl.data());
    std::vector<float> oldNode(C, 0.0f), newNode(C, 0.0f), site(C, 0.0f);
    ScaleCondLikesKernel(C, K * N, cl.data(), oldNode.data(), newNode.data(), site.data(), 0, 1);
    ExpectNearRelative(cl, f.all["scaled"], 1e-6);
    ExpectNearRelative(newNode, f.all["lnScaler"], 1e-6);
    EXPECT_TRUE(SameBits(site, newNode));
    for (int c = 0; c < C; c++) {
        float m = 0.0f;
        for (int j = 0; j < K * N; j++)
            m = std::max(m, cl[(size_t)c * K * N + j]);
        EXPECT_FLOAT_EQ(m, 1.0f);   // m times the float reciprocal of m
    }
}

// A node recomputed twice takes its first contribution out before adding
// the second, so the site scalers hold one contribution; a node that stops
// scaling takes its contribution out and adds none; an all-zero character
// is left alone with a scaler of 0.
TEST(Scalers, RecomputedNodeCountsOnce)
{
    std::vector<float> first = {0.5f, 0.25f, 0.125f, 0.0625f}, second = {0.2f, 0.1f, 0.05f, 0.4f};
    std::vector<float> space0(1), space1(1), site = {-3.0f};
    ScaleCondLikesKernel(1, 4, first.data(), space1.data(), space0.data(), site.data(), 0, 1);
    EXPECT_EQ(site[0], -3.0f + (float)std::log(0.5));
    ScaleCondLikesKernel(1, 4, second.data(), space0.data(), space1.data(), site.data(), 1, 1);
    EXPECT_FLOAT_EQ(site[0], -3.0f + (float)std::log((double)0.4f));
    EXPECT_EQ(space1[0], (float)std::log((double)0.4f));
    std::vector<float> third = {0.3f, 0.3f, 0.3f, 0.3f};
    ScaleCondLikesKernel(1, 4, third.data(), space1.data(), space0.data(), site.data(), 1, 0);
    EXPECT_FLOAT_EQ(site[0], -3.0f);
    EXPECT_EQ(third[0], 0.3f);

    std::vector<float> zero(4, 0.0f), node(1, 9.0f), sum(1, 0.0f);
    ScaleCondLikesKernel(1, 4, zero.data(), node.data(), node.data(), sum.data(), 0, 1);
    EXPECT_EQ(node[0], 0.0f);
    EXPECT_EQ(sum[0], 0.0f);
    EXPECT_EQ(zero[0], 0.0f);
}

} // namespace
