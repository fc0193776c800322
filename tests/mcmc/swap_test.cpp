// Chain swaps in process on hand-set chain states: the pairs tried, the
// acceptance against its closed form, the counts by chain position and the
// reweighted likelihoods, of the chains and of their divisions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "likelihood/likelihood.h"
#include "mcmc/mcmc.h"
#include "numeric/numeric.h"
#include "shell/shell.h"

namespace {

class Swaps : public testing::Test {
protected:
    void SetUpRuns(int runs, int chains)
    {
        echoToScreen = 1;
        logToFile = 0;
        indent[0] = '\0';
        saved = chainParams;
        chainParams.numRuns = runs;
        chainParams.numChains = chains;
        chainParams.chainTemp = 0.2;
        chainParams.userDefinedTemps = 0;
        chainParams.weightDecrease = chainParams.weightIncrease = 0.0;
        chainParams.swapAdjacentOnly = 0;
        chainParams.swapDescendAll = 0;
        chainParams.numSwaps = 1;
        chainParams.runWithData = 1;
        numLocalChains = runs * chains;
        lnL.assign((size_t)numLocalChains, 0.0);
        lnPr.assign((size_t)numLocalChains, 0.0);
        ids.resize((size_t)numLocalChains);
        for (int j = 0; j < numLocalChains; j++)
            ids[(size_t)j] = j;
        curLnL = lnL.data();
        curLnPr = lnPr.data();
        chainId = ids.data();
        ASSERT_EQ(AllocateSwapInfo(), 0);
    }
    void TearDown() override
    {
        if (allocFlags[64] == 1)
            FreeSwapInfo();
        allocFlags[64] = 0;
        curLnL = curLnPr = nullptr;
        chainId = nullptr;
        chainParams = saved;
    }
    ChainParams saved;
    std::vector<double> lnL, lnPr;
    std::vector<int> ids;
};

// The acceptance of a swap of chains a and b is exp((hB - hA)(Pa - Pb))
// capped at 1, drawn with one number of the chain seed, always.
TEST_F(Swaps, AcceptanceFollowsTheHeatedRatioWithOneDraw)
{
    SetUpRuns(1, 4);
    const double heats[4] = {1.0, 1.0 / 1.2, 1.0 / 1.4, 1.0 / 1.6};
    int accepted = 0, tried = 0;
    for (int seed0 = 1; seed0 <= 400; seed0 += 3) {
        for (int a = 0; a < 4; a++) {
            for (int b = 0; b < 4; b++) {
                if (a == b)
                    continue;
                for (int j = 0; j < 4; j++)
                    ids[(size_t)j] = j;
                lnL[(size_t)a] = -10.0 - 0.01 * seed0;
                lnPr[(size_t)a] = -1.5;
                lnL[(size_t)b] = -12.0;
                lnPr[(size_t)b] = -2.0 + 0.02 * seed0;
                double pa = lnL[(size_t)a] + lnPr[(size_t)a], pb = lnL[(size_t)b] + lnPr[(size_t)b];
                double r = std::exp((heats[b] - heats[a]) * (pa - pb));
                int seed = seed0 * 7919, expectedSeed = seed;
                double v = RandomNumber(&expectedSeed);
                ASSERT_EQ(TrySwapChains(a, b, &seed), 0);
                EXPECT_EQ(seed, expectedSeed);
                bool swapped = ids[(size_t)a] == b && ids[(size_t)b] == a;
                EXPECT_EQ(swapped, v < std::min(r, 1.0)) << a << " " << b << " v " << v << " r " << r;
                EXPECT_EQ(swapped || (ids[(size_t)a] == a && ids[(size_t)b] == b), true);
                accepted += swapped;
                tried++;
            }
        }
    }
    // The counts by position pair: tries below the diagonal, successes above.
    int triesCounted = 0, acceptedCounted = 0;
    for (int i = 0; i < 4; i++)
        for (int j = i + 1; j < 4; j++) {
            triesCounted += swapInfo[0][j][i];
            acceptedCounted += swapInfo[0][i][j];
            EXPECT_EQ(swapInfo[0][j][i], tried / 6);
        }
    EXPECT_EQ(triesCounted, tried);
    EXPECT_EQ(acceptedCounted, accepted);
    EXPECT_GT(accepted, 0);
    EXPECT_LT(accepted, tried);
}

TEST_F(Swaps, CountsGoToThePositionsOfTheRun)
{
    SetUpRuns(3, 3);
    chainParams.userDefinedTemps = 1;
    for (int k = 0; k < 3; k++)
        chainParams.userTemps[k] = 1.0;   // equal heats: always accepted
    int seed = 5;
    ASSERT_EQ(TrySwapChains(8, 6, &seed), 0);   // run 3, positions 3 and 1
    EXPECT_EQ(swapInfo[2][2][0], 1);
    EXPECT_EQ(swapInfo[2][0][2], 1);
    EXPECT_EQ(ids[8], 6);
    EXPECT_EQ(ids[6], 8);
    for (int r = 0; r < 2; r++)
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                EXPECT_EQ(swapInfo[r][i][j], 0);
    // The heat follows the slot: chain 6 now has the heat of position 3.
    chainParams.userDefinedTemps = 0;
    EXPECT_DOUBLE_EQ(ChainHeat(ids[6]), 1.0 / 1.4);
}

// Equal user temperatures always swap, whatever the states: lnR is 0.
TEST_F(Swaps, EqualUserTemperaturesAlwaysSwap)
{
    SetUpRuns(1, 2);
    chainParams.userDefinedTemps = 1;
    chainParams.userTemps[0] = 1.0;
    chainParams.userTemps[1] = 1.0;
    lnL = {-5.0, -500.0};
    lnPr = {0.0, -30.0};
    int seed = 12345;
    for (int i = 0; i < 50; i++)
        ASSERT_EQ(TrySwapChains(0, 1, &seed), 0);
    EXPECT_EQ(swapInfo[0][1][0], 50);
    EXPECT_EQ(swapInfo[0][0][1], 50);
}

// With two chains and Swapadjacent the only pair is (0, 1), drawn with one
// number of the swap seed per try; otherwise the second position is drawn
// again until it differs.
TEST_F(Swaps, PickingThePair)
{
    SetUpRuns(2, 2);
    chainParams.swapAdjacentOnly = 1;
    int saveSwapSeed = swapSeed;
    swapSeed = 42;
    for (int i = 0; i < 20; i++) {
        int expected = swapSeed;
        RandomNumber(&expected);
        int a, b;
        PickSwapChains(&a, &b, 1);
        EXPECT_EQ(a, 2);
        EXPECT_EQ(b, 3);
        EXPECT_EQ(swapSeed, expected);
    }
    TearDown();
    SetUpRuns(1, 5);
    swapSeed = 42;
    for (int i = 0; i < 200; i++) {
        int copy = swapSeed;
        int ea = (int)(RandomNumber(&copy) * 5), eb;
        do
            eb = (int)(RandomNumber(&copy) * 5);
        while (eb == ea);
        int a, b;
        PickSwapChains(&a, &b, 0);
        EXPECT_EQ(a, ea);
        EXPECT_EQ(b, eb);
        EXPECT_EQ(swapSeed, copy);
    }
    swapSeed = saveSwapSeed;
}

// Swapdescendall tries (3, 2), (2, 1), (1, 0) once each, whatever Nswaps:
// with equal heats the temperature of position 3 reaches position 0 in one
// generation, and the swap seed is not used.
TEST_F(Swaps, DescendAllTriesEveryAdjacentPairFromTheTop)
{
    SetUpRuns(1, 4);
    chainParams.swapDescendAll = 1;
    chainParams.numSwaps = 7;
    chainParams.userDefinedTemps = 1;
    for (int k = 0; k < 4; k++)
        chainParams.userTemps[k] = 1.0;
    int saveSwapSeed = swapSeed;
    swapSeed = 99;
    int seed = 3, expectedSeed = 3;
    for (int i = 0; i < 3; i++)
        RandomNumber(&expectedSeed);
    ASSERT_EQ(SwapChainsOfRuns(&seed), 0);
    EXPECT_EQ(ids, (std::vector<int>{3, 0, 1, 2}));
    EXPECT_EQ(swapSeed, 99);
    EXPECT_EQ(seed, expectedSeed);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_EQ(swapInfo[0][i][j], (i - j == 1 || j - i == 1) ? 1 : 0) << i << " " << j;
    swapSeed = saveSwapSeed;
}

// ---------------------------------------------------------------------------
// Reweighting
// ---------------------------------------------------------------------------
// A division's Likelihood slot that gives, for division d of chain c under
// the weight row w, the log likelihood -(10 c + w) - 1 - 100 d, and checks
// where it is called.
std::vector<Tree> *slotTrees = nullptr;
int slotCalls = 0;

int FakeLikelihood(TreeNode *p, int division, int chain, double *lnL, int whichSitePats)
{
    slotCalls++;
    EXPECT_LT(division, numCurrentDivisions);
    Tree *t = &(*slotTrees)[(size_t)(2 * chain + curState[chain])];
    EXPECT_EQ(p, t->root->left);
    *lnL = -(10.0 * chain + whichSitePats) - 1.0 - 100.0 * division;
    return 0;
}

class ReweightedSwaps : public Swaps {
protected:
    void SetUpDivision(int chains)
    {
        SetUpRuns(1, chains);
        chainParams.weightDecrease = 10.0;
        chainParams.weightIncrease = 5.0;
        savedTrees = mcmcTree;
        savedNumTrees = numTrees;
        savedDivisions = numCurrentDivisions;
        nodes.assign((size_t)(4 * chains), TreeNode{});
        trees.assign((size_t)(2 * chains), Tree{});
        for (size_t i = 0; i < trees.size(); i++) {
            trees[i].root = &nodes[2 * i];
            trees[i].root->left = &nodes[2 * i + 1];
        }
        mcmcTree = trees.data();
        numTrees = 1;
        brlens.treeIndex = 0;
        numCurrentDivisions = 1;
        for (int d = 0; d < 2; d++) {
            savedInfo[d] = modelInfo[d];
            modelInfo[d].Likelihood = FakeLikelihood;
            modelInfo[d].brlens = &brlens;
        }
        slotTrees = &trees;
        slotCalls = 0;
        for (int j = 0; j < chains; j++)
            curState[j] = j % 2;
    }
    void TearDown() override
    {
        modelInfo[0] = savedInfo[0];
        modelInfo[1] = savedInfo[1];
        mcmcTree = savedTrees;
        numTrees = savedNumTrees;
        numCurrentDivisions = savedDivisions;
        for (int j = 0; j < MAX_CHAINS; j++)
            curState[j] = 0;
        Swaps::TearDown();
    }
    std::vector<TreeNode> nodes;
    std::vector<Tree> trees;
    Param brlens{};
    ModelInfo savedInfo[2];
    Tree *savedTrees = nullptr;
    int savedNumTrees = 0, savedDivisions = 0;
};

// Chain a's state under chain b's weights and the other way round: with
// chain 1 at slot 0 and chain 2 at slot 2, La' = -(10 + 2) - 1 and
// Lb' = -(20 + 0) - 1. The swap is taken when the new sum beats the old.
TEST_F(ReweightedSwaps, TheOtherChainsWeightsEnterTheRatio)
{
    SetUpDivision(3);
    ids = {1, 0, 2};
    lnL = {0.0, -14.0, -25.0};
    lnPr = {0.0, -1.0, -2.0};
    const double hA = 1.0, hB = 1.0 / 1.4;   // slots 0 and 2
    double la = -13.0, lb = -21.0;
    double lnR = (hB * (lnPr[1] + la) + hA * (lnPr[2] + lb)) - (hA * (lnL[1] + lnPr[1]) + hB * (lnL[2] + lnPr[2]));
    int seed = 77, copy = 77;
    double v = RandomNumber(&copy);
    ASSERT_EQ(TrySwapChains(1, 2, &seed), 0);
    EXPECT_EQ(slotCalls, 2);
    bool accepted = v < std::min(1.0, std::exp(lnR));
    ASSERT_EQ(ids[1] == 2, accepted) << "lnR " << lnR << " v " << v;
    if (accepted) {
        EXPECT_EQ(lnL[1], la);
        EXPECT_EQ(lnL[2], lb);
    } else {
        EXPECT_EQ(lnL[1], -14.0);
        EXPECT_EQ(lnL[2], -25.0);
    }
}

// A rejected swap leaves both likelihoods; an accepted one replaces both.
TEST_F(ReweightedSwaps, OnlyAnAcceptedSwapReplacesTheLikelihoods)
{
    SetUpDivision(2);
    // Chain 0 (cold) at -1000 with its own weights, chain 1 far better: the
    // new sum is much higher, so the swap is taken.
    lnL = {-1000.0, -5.0};
    int seed = 1;
    ASSERT_EQ(TrySwapChains(0, 1, &seed), 0);
    EXPECT_EQ(ids, (std::vector<int>{1, 0}));
    EXPECT_EQ(lnL, (std::vector<double>{-2.0, -11.0}));   // -(0 + 1) - 1 and -(10 + 0) - 1
    // Now chain 0 holds slot 1 at -2; the other way would lose over 100 log
    // units: r is 0 and nothing changes.
    lnL = {500.0, -11.0};
    ASSERT_EQ(TrySwapChains(0, 1, &seed), 0);
    EXPECT_EQ(ids, (std::vector<int>{1, 0}));
    EXPECT_EQ(lnL, (std::vector<double>{500.0, -11.0}));
}

// Two divisions: an accepted swap stores each division's value under the
// chain's new weights in its current state copy, so that they add up to the
// chain's new likelihood; the other copy keeps what it had.
TEST_F(ReweightedSwaps, AnAcceptedSwapStoresEveryDivisionsValue)
{
    SetUpDivision(2);
    numCurrentDivisions = 2;
    for (int d = 0; d < 2; d++)
        for (int j = 0; j < 2; j++)
            modelInfo[d].lnLike[j][0] = modelInfo[d].lnLike[j][1] = 7.0;
    lnL = {-1000.0, -5.0};
    int seed = 1;
    ASSERT_EQ(TrySwapChains(0, 1, &seed), 0);
    ASSERT_EQ(ids, (std::vector<int>{1, 0}));
    // Chain 0 (copy 0) under row 1: -2 and -102; chain 1 (copy 1) under row
    // 0: -11 and -111.
    EXPECT_EQ(lnL, (std::vector<double>{-104.0, -122.0}));
    EXPECT_EQ(modelInfo[0].lnLike[0][0], -2.0);
    EXPECT_EQ(modelInfo[1].lnLike[0][0], -102.0);
    EXPECT_EQ(modelInfo[0].lnLike[1][1], -11.0);
    EXPECT_EQ(modelInfo[1].lnLike[1][1], -111.0);
    EXPECT_EQ(modelInfo[0].lnLike[0][1], 7.0);
    EXPECT_EQ(modelInfo[1].lnLike[1][0], 7.0);
}

// Without data every likelihood of the run is 0: the slots are not called,
// and an accepted swap leaves 0.0 in both chains.
TEST_F(ReweightedSwaps, WithoutDataTheReweightedLikelihoodsAreZero)
{
    SetUpDivision(2);
    chainParams.runWithData = 0;
    lnPr = {-3.0, -1.0};
    int seed = 1;
    for (int i = 0; i < 20; i++)
        ASSERT_EQ(TrySwapChains(0, 1, &seed), 0);
    EXPECT_EQ(slotCalls, 0);
    EXPECT_EQ(lnL, (std::vector<double>{0.0, 0.0}));
    EXPECT_GT(swapInfo[0][0][1], 0);
}

// ---------------------------------------------------------------------------
// Heats
// ---------------------------------------------------------------------------
struct HeatCase {
    const char *name;
    int chains;
    double temp;
    std::vector<double> userTemps;   // empty: the incremental heats
    const char *message;             // nullptr: accepted
};

std::ostream &operator<<(std::ostream &os, const HeatCase &c) { return os << c.name; }

class HeatCheck : public testing::TestWithParam<HeatCase> {};

TEST_P(HeatCheck, EveryHeatMustBePositiveAndFinite)
{
    const HeatCase &c = GetParam();
    ChainParams saved = chainParams;
    indent[0] = '\0';
    echoToScreen = 1;
    chainParams.numChains = c.chains;
    chainParams.chainTemp = c.temp;
    chainParams.userDefinedTemps = c.userTemps.empty() ? 0 : 1;
    for (size_t k = 0; k < c.userTemps.size(); k++)
        chainParams.userTemps[k] = c.userTemps[k];
    testing::internal::CaptureStdout();
    int result = CheckChainHeats();
    std::string out = testing::internal::GetCapturedStdout();
    chainParams = saved;
    if (c.message == nullptr) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(out, "");
    } else {
        EXPECT_EQ(result, 1);
        EXPECT_EQ(out, c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Heats, HeatCheck,
    testing::Values(
        HeatCase{"DefaultTemp", 4, 0.2, {}, nullptr},
        HeatCase{"OneChainIgnoresTheHeats", 1, -5.0, {}, nullptr},
        HeatCase{"NegativeTempDividesByZero", 3, -0.5, {},
                 "   Chain 3 would have the heat inf; with several chains every heat must be a\n"
                 "   positive number (check Temp)\n"},
        HeatCase{"NegativeTempTurnsTheHeatNegative", 2, -2.0, {},
                 "   Chain 2 would have the heat -1; with several chains every heat must be a\n"
                 "   positive number (check Temp)\n"},
        HeatCase{"UserTemperatureZero", 3, 0.2, {1.0, 0.5, 0.0},
                 "   Chain 3 would have the heat 0; with several chains every heat must be a\n"
                 "   positive number (check Temp)\n"},
        HeatCase{"UserTemperaturesPositive", 3, 0.2, {1.0, 0.5, 0.25}, nullptr}),
    [](const testing::TestParamInfo<HeatCase> &info) { return std::string(info.param.name); });

}  // namespace
