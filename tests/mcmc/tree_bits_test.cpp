// The taxon bit-set operations, on sets given as lists of taxa, across word
// boundaries (taxon 31 is the last bit of word 0, taxon 32 the first of word 1).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mcmc/mcmc.h"

namespace {

// Two 32-bit words hold taxa 0 to 63; a higher taxon in a case would index past the vector that
// Bits builds.
constexpr int kWords = 2;

std::vector<int> Bits(const std::vector<int> &taxa)
{
    std::vector<int> b(kWords, 0);
    // The shift is unsigned because taxon 31 lands on the sign bit of an int. Taxon 33 sets bit 1
    // of word 1, giving 2; OR makes repeated taxa harmless.
    for (int t : taxa)
        b[t / 32] = (int)((unsigned)b[t / 32] | (1u << (t % 32)));
    return b;
}

struct PairCase {
    const char *name;
    std::vector<int> a, b;
    // The order of a and b matters: {1, 2} against {1, 2, 3} expects 1, the reverse 0. Disjoint
    // sets also expect 1.
    int compatible;    // IsPartCompatible(a, b)
    int subset;        // IsPartSubset(a, b)
};

std::ostream &operator<<(std::ostream &os, const PairCase &c) { return os << c.name; }

class BitPairTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(BitPairTest, CompatibleAndSubset)
{
    const PairCase &c = GetParam();
    std::vector<int> a = Bits(c.a), b = Bits(c.b);
    EXPECT_EQ(IsPartCompatible(a.data(), b.data(), kWords), c.compatible);
    EXPECT_EQ(IsPartSubset(a.data(), b.data(), kWords), c.subset);
    EXPECT_EQ(a, Bits(c.a));   // the operands are left alone
    EXPECT_EQ(b, Bits(c.b));
}

// The case name becomes part of the test name, so it must be unique and free of spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, BitPairTest,
    ::testing::Values(PairCase{"ProperSubset", {1, 2}, {1, 2, 3}, 1, 1},
                      PairCase{"ProperSuperset", {1, 2, 3}, {1, 2}, 0, 0},
                      PairCase{"Disjoint", {1, 2}, {3, 4}, 1, 0},
                      PairCase{"Overlapping", {1, 2}, {2, 3}, 0, 0},
                      PairCase{"Equal", {0, 5}, {0, 5}, 1, 1},
                      PairCase{"EmptyInAny", {}, {4}, 1, 1},
                      PairCase{"SubsetAcrossWords", {31, 32}, {30, 31, 32, 40}, 1, 1},
                      PairCase{"OverlapInSecondWordOnly", {3, 33}, {4, 33, 34}, 0, 0},
                      PairCase{"DisjointAcrossWords", {31}, {32}, 1, 0}),
    [](const ::testing::TestParamInfo<PairCase> &info) { return std::string(info.param.name); });

TEST(FlipBits, ComplementsAgainstAMaskAndUndoesItself)
{
    // The mask covers every taxon in a, so the flip is a complement within it: 1 and 31 leave 0, 2
    // and 3 in word 0, and 33 leaves 32 in word 1.
    std::vector<int> mask = Bits({0, 1, 2, 3, 31, 32, 33});
    std::vector<int> a = Bits({1, 31, 33});
    FlipBits(a.data(), kWords, mask.data());
    EXPECT_EQ(a, Bits({0, 2, 3, 32}));
    FlipBits(a.data(), kWords, mask.data());
    EXPECT_EQ(a, Bits({1, 31, 33}));
}

TEST(FlipBits, TouchesOnlyTheWordsAsked)
{
    std::vector<int> mask = Bits({0, 32});
    std::vector<int> a = Bits({});
    // Taxon 32 is in the mask's second word, so it would show up in a if the count of 1 were
    // ignored.
    FlipBits(a.data(), 1, mask.data());
    EXPECT_EQ(a, Bits({0}));
}

}  // namespace
