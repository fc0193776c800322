// The up-pass kernel on hand-made numbers.
#include <gtest/gtest.h>

#include <cmath>

#include "likelihood/likelihood.h"

namespace {

// Two states, one category. The ancestor a has the node p and a sister s;
// with P the branch to p and the rest of the tree R at a (the sister's
// message), a's output is R_j x sum_m P[j][m] Down_m. The kernel must give
// Down_i x sum_j P[i][j] R_j, the rest of the tree carried down to p.
TEST(CondLikeUpKernel, CarriesTheRestOfTheTreeDownTheBranch)
{
    const float P[4] = {0.9f, 0.1f, 0.3f, 0.7f};
    const float down[2] = {0.2f, 0.6f};
    const float rest[2] = {0.5f, 0.25f};
    float up[2];
    for (int j = 0; j < 2; j++)
        up[j] = rest[j] * (P[j * 2] * down[0] + P[j * 2 + 1] * down[1]);
    float out[2];
    CondLikeUpKernel(1, 2, P, up, down, out);
    EXPECT_NEAR(out[0], 0.2 * (0.9 * 0.5 + 0.1 * 0.25), 1e-6);
    EXPECT_NEAR(out[1], 0.6 * (0.3 * 0.5 + 0.7 * 0.25), 1e-6);
}

// A transition probability that underflowed to 0 in float (a very short
// branch of an ordered character): the factor through which p entered a is
// 0 for ancestor state 2, and so is a's output there. The quotient is 0, not
// NaN, and the output stays finite.
TEST(CondLikeUpKernel, AZeroFactorGivesAZeroQuotient)
{
    const float P[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    const float down[3] = {0.0f, 0.4f, 0.0f};    // p can only be in state 1
    const float up[3] = {0.0f, 0.3f, 0.0f};
    float out[3];
    CondLikeUpKernel(1, 3, P, up, down, out);
    for (float v : out)
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_NEAR(out[1], 0.3f, 1e-6);
    EXPECT_FLOAT_EQ(out[2], 0.0f);
}

// Two categories, each with its own matrix, in order.
TEST(CondLikeUpKernel, EachCategoryUsesItsOwnMatrix)
{
    const float P[8] = {1.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f};
    const float down[4] = {1.0f, 0.0f, 1.0f, 0.0f};
    const float up[4] = {0.8f, 0.0f, 0.5f * 0.3f, 0.5f * 0.7f};
    float out[4];
    CondLikeUpKernel(2, 2, P, up, down, out);
    EXPECT_NEAR(out[0], 0.8, 1e-6);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_NEAR(out[2], 0.5 * 0.3 + 0.5 * 0.7, 1e-6);
    EXPECT_FLOAT_EQ(out[3], 0.0f);
}

} // namespace
