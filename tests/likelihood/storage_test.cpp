// The likelihood storage of a run in process: the layout of the rows of four
// taxa, the terminal rows and the invariable-site rows, the eigen storage
// only where an eigen system exists, a parsimony-only run that allocates
// nothing, and the guard against a second allocation.
#include <gtest/gtest.h>

#include <string>

#include "likelihood/likelihood.h"
#include "likelihood/likelihood_run_fixture.h"
#include "mcmc/mcmc.h"

namespace {

using namespace liketest;

// Four taxa, one chain: interior nodes 4, 5 (an unrooted tree has n - 2 of
// them, but rows exist for indices 4 to 6), rows two by two; every tip
// points at its own row of the shared terminal rows.
TEST(ChainCondLikes, LayoutOfFourTaxa)
{
    RoadToLikelihood run("", 4);
    ASSERT_TRUE(run.ok) << run.out;
    int R = condLikeRowSize;
    EXPECT_EQ(R, 6 * 4);
    for (int t = 0; t < 4; t++)
        EXPECT_EQ(condLikes[0][t], termCondLikes + t * R);
    EXPECT_EQ(condLikes[0][5] - condLikes[0][4], 2 * R);
    EXPECT_EQ(condLikes[0][6] - condLikes[0][5], 2 * R);
    EXPECT_EQ(tiProbRowSize, 16);
    // JC: no eigen system, so no eigen storage.
    EXPECT_EQ(cijkRowSize, 0);
    EXPECT_EQ(allocFlags[53], 0);
    EXPECT_EQ(allocFlags[52], 1);
    // A: ACGTAC; taxon 0, character 1 (C) is 0 1 0 0.
    EXPECT_EQ(termCondLikes[4 + 0], 0.0f);
    EXPECT_EQ(termCondLikes[4 + 1], 1.0f);
    EXPECT_EQ(termCondLikes[4 + 2], 0.0f);
}

TEST(ChainCondLikes, SecondAllocationIsRefused)
{
    RoadToLikelihood run("", 4);
    ASSERT_TRUE(run.ok) << run.out;
    testing::internal::CaptureStdout();
    EXPECT_EQ(InitChainCondLikes(), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "   Initializing conditional likelihoods for internal nodes\n"
                   "   Space for chain cond likes not free in InitChainCondLikes\n");
}

TEST(ChainCondLikes, ParsimonyOnlyRunAllocatesNothing)
{
    RoadToLikelihood run("lset parsmodel=yes;");
    ASSERT_TRUE(run.ok) << run.out;
    EXPECT_EQ(condLikeRowSize, 0);
    EXPECT_EQ(run.out.find("Initializing conditional likelihoods"), std::string::npos) << run.out;
    for (int slot : {38, 44, 49, 50, 51, 52, 53, 56, 73})
        EXPECT_EQ(allocFlags[slot], 0) << slot;
    // The parsimony sets of all three divisions exist.
    EXPECT_EQ(allocFlags[67], 1);
    EXPECT_NE(run.out.find("   Allocating space for parsimony sets\n"), std::string::npos) << run.out;
}

// GTR with invariable sites: eigen storage, and the invariable-site rows: 1
// where every taxon allows the character to be constant in the state.
TEST(InvCondLikes, ConstantStatesOfEachCharacter)
{
    RoadToLikelihood run("lset nst=6 rates=propinv;", 4);
    ASSERT_TRUE(run.ok) << run.out;
    EXPECT_EQ(allocFlags[53], 1);
    EXPECT_EQ(cijkRowSize, 4 * 4 * 4 + 2 * 4);
    ASSERT_EQ(allocFlags[50], 1);
    const ModelInfo *m = &modelInfo[0];
    ASSERT_NE(m->invCondLikeStart, nullptr);
    // Columns: A A A A / C C G G / G G G G / T T T A / A T T T / C C C C;
    // the compressed order follows the first occurrence of each pattern.
    for (int c = 0; c < m->numChars; c++) {
        int constantStates = 0;
        for (int k = 0; k < 4; k++)
            constantStates += m->invCondLikeStart[c * 4 + k] == 1.0 ? 1 : 0;
        int column = origChar[m->compMatrixStart + c];
        bool isConstant = column == 0 || column == 2 || column == 5;
        EXPECT_EQ(constantStates, isConstant ? 1 : 0) << "column " << column;
    }
}

} // namespace
