// SortDoubleArray: ascending order in place, over a table of small arrays.
#include "numeric/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

// The expected order is written out by hand in out, which must be as long as in.
struct SortCase {
    const char *name;
    std::vector<double> in;
    std::vector<double> out;
};

// GoogleTest prints a failing parameter through this operator; without it the struct would be
// shown as raw bytes.
std::ostream &operator<<(std::ostream &os, const SortCase &c) { return os << c.name; }

class SortDoubleArrayTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortDoubleArrayTest, SortsAscendingInPlace)
{
    const SortCase &c = GetParam();
    // GetParam returns a const reference and the sort works in place, so it needs its own copy.
    std::vector<double> a = c.in;
    SortDoubleArray(a.data(), static_cast<int>(a.size()));
    // The vector's size cannot change in the sort, so this checks the table row and keeps c.out[i]
    // in range below.
    ASSERT_EQ(a.size(), c.out.size());
    for (size_t i = 0; i < a.size(); i++) {
        // NaN is unequal even to itself, so positions 3 and 4 of NotANumberGoesLast need isnan
        // instead of EXPECT_EQ.
        if (std::isnan(c.out[i]))
            EXPECT_TRUE(std::isnan(a[i])) << "position " << i;
        else
            EXPECT_EQ(a[i], c.out[i]) << "position " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SortDoubleArrayTest,
    ::testing::Values(
        SortCase{"Empty", {}, {}},
        SortCase{"One", {3.5}, {3.5}},
        SortCase{"Two", {2.0, 1.0}, {1.0, 2.0}},
        SortCase{"Reversed", {5, 4, 3, 2, 1, 0, -1}, {-1, 0, 1, 2, 3, 4, 5}},
        SortCase{"Ties", {0.25, 0.1, 0.25, 0.1, 0.3}, {0.1, 0.1, 0.25, 0.25, 0.3}},
        SortCase{"Infinities", {1.0, -kInf, kInf, -2.0}, {-kInf, -2.0, 1.0, kInf}},
        SortCase{"TinyAndHuge", {1e300, 1e-300, -1e-300, 0.0}, {-1e-300, 0.0, 1e-300, 1e300}},
        SortCase{"NotANumberGoesLast", {2.0, kNan, 1.0, kNan, 0.5}, {0.5, 1.0, 2.0, kNan, kNan}}),
    [](const ::testing::TestParamInfo<SortCase> &info) { return std::string(info.param.name); });

TEST(SortDoubleArray, ThousandDrawsComeOutOrderedWithTheSameValues)
{
    // 1000 values drawn from the generator: the result is non-decreasing and
    // holds the same values (same sum, same extremes).
    std::vector<double> a(1000);
    int seed = 12345;
    // Draws lie between 0 and 1, so the first one replaces both starting extremes.
    double sum = 0.0, lo = 1.0, hi = 0.0;
    for (double &x : a) {
        x = RandomNumber(&seed);
        sum += x;
        lo = std::fmin(lo, x);
        hi = std::fmax(hi, x);
    }
    SortDoubleArray(a.data(), 1000);
    double sorted = 0.0;
    for (size_t i = 0; i < a.size(); i++) {
        // At i = 0 the unsigned i - 1 would wrap round.
        if (i > 0) {
            ASSERT_LE(a[i - 1], a[i]);
        }
        sorted += a[i];
    }
    // Adding in sorted order rounds differently, hence a tolerance; the extremes are only moved,
    // so they must match exactly.
    EXPECT_NEAR(sorted, sum, 1e-9);
    EXPECT_EQ(a.front(), lo);
    EXPECT_EQ(a.back(), hi);
}

}  // namespace
