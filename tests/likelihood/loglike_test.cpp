// LogLike in process on a small matrix of three divisions: incremental and
// fresh evaluations agree, a rejected proposal leaves the old rows intact,
// only the divisions marked for update are recomputed, "Data" = "No" and the
// parsimony model call nothing that walks a tree, scaling changes nothing
// but the rounding, and the scaler nodes of a four-taxon tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <cstring>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "likelihood/likelihood.h"
#include "mcmc/mcmc.h"
#include "model/inprocess.h"
#include "model/model.h"
#include "likelihood/likelihood_run_fixture.h"

namespace {

using namespace liketest;

Tree *TreeOf(int division)
{
    return GetTree(modelInfo[division].brlens, 0, curState[0]);
}

void ClearMarks()
{
    for (int d = 0; d < numCurrentDivisions; d++)
        modelInfo[d].upDateAll = 0;
    for (int t = 0; t < numTrees; t++) {
        Tree *tree = GetTreeFromIndex(t, 0, curState[0]);
        for (int i = 0; i < tree->nNodes; i++)
            tree->allDownPass[i]->upDateCl = tree->allDownPass[i]->upDateTi = 0;
    }
}

// Changes the length of the branch below node p and marks what depends on
// it.
void ChangeBranch(TreeNode *p, double factor)
{
    p->length *= factor;
    p->upDateTi = 1;
    p->upDateCl = 1;
    MarkPathToRoot(p);
}

TEST(LogLike, IncrementalEvaluationEqualsAFreshOne)
{
    RoadToLikelihood run("lset applyto=(2) nst=6 rates=gamma; lset applyto=(3) nst=2 rates=propinv;");
    ASSERT_TRUE(run.ok) << run.out;
    double first = LogLike(0);
    ASSERT_TRUE(std::isfinite(first));
    Tree *t = TreeOf(0);
    // Several branches changed, one after another, each evaluated
    // incrementally.
    double incremental = first;
    for (int step = 0; step < 5; step++) {
        ClearMarks();
        MarkAllDivisionsForUpdate();
        ChangeBranch(t->allDownPass[(step * 5) % (t->nNodes - 1)], 1.0 + 0.3 * (step + 1));
        incremental = LogLike(0);
    }
    EXPECT_NE(incremental, first);
    MarkAllDivisionsForUpdate();
    MarkChainTreesForUpdate(0);
    double fresh = LogLike(0);
    EXPECT_NEAR(incremental, fresh, 1e-6 * std::fabs(fresh));
}

TEST(LogLike, RejectedProposalLeavesTheOldTotal)
{
    RoadToLikelihood run("lset applyto=(2) nst=6 rates=gamma;");
    ASSERT_TRUE(run.ok) << run.out;
    double old = LogLike(0);
    int s = curState[0];

    // What the engine does before a proposal: the current copy into the
    // other one, then the other one made current.
    for (int t = 0; t < numTrees; t++)
        CopyTreeToTree(GetTreeFromIndex(t, 0, 1 - s), GetTreeFromIndex(t, 0, s));
    memcpy(paramValues + (size_t)(1 - s) * paramValsRowSize, paramValues + (size_t)s * paramValsRowSize,
           (size_t)paramValsRowSize * sizeof(double));
    memcpy(siteScalers[0] + (size_t)(1 - s) * numCompressedChars, siteScalers[0] + (size_t)s * numCompressedChars,
           (size_t)numCompressedChars * sizeof(float));
    for (int d = 0; d < numCurrentDivisions; d++) {
        modelInfo[d].lnLike[0][1 - s] = modelInfo[d].lnLike[0][s];
        modelInfo[d].cijkIndex[0][1 - s] = modelInfo[d].cijkIndex[0][s];
        modelInfo[d].upDateCijk[0][0] = modelInfo[d].upDateCijk[0][1] = 0;
    }
    curState[0] = 1 - s;
    ClearMarks();
    MarkAllDivisionsForUpdate();
    Tree *t = TreeOf(0);
    ChangeBranch(t->intDownPass[0], 3.0);
    ChangeBranch(t->allDownPass[1], 0.2);
    double proposed = LogLike(0);
    EXPECT_NE(proposed, old);

    // Rejected: back to the old copy, whose trees select the old rows.
    curState[0] = s;
    ClearMarks();
    MarkAllDivisionsForUpdate();
    double again = LogLike(0);
    EXPECT_EQ(memcmp(&again, &old, sizeof(double)), 0) << again << " " << old;
}

TEST(LogLike, OnlyMarkedDivisionsAreRecomputed)
{
    RoadToLikelihood run("");
    ASSERT_TRUE(run.ok) << run.out;
    ASSERT_EQ(numCurrentDivisions, 3);
    double first = LogLike(0);
    double stored[3];
    for (int d = 0; d < 3; d++) {
        EXPECT_EQ(slotCalls[d], 1);
        stored[d] = modelInfo[d].lnLike[0][curState[0]];
    }
    // A change that only division 2 sees: its rows alone are recomputed.
    ClearMarks();
    modelInfo[1].upDateAll = 1;
    MarkChainTreesForUpdate(0);
    double second = LogLike(0);
    EXPECT_EQ(slotCalls[0], 1);
    EXPECT_EQ(slotCalls[1], 2);
    EXPECT_EQ(slotCalls[2], 1);
    EXPECT_EQ(modelInfo[0].lnLike[0][curState[0]], stored[0]);
    EXPECT_EQ(modelInfo[2].lnLike[0][curState[0]], stored[2]);
    EXPECT_NEAR(second, first, 1e-9 * std::fabs(first));
    EXPECT_EQ(second, stored[0] + modelInfo[1].lnLike[0][curState[0]] + stored[2]);
}

TEST(LogLike, DataNoReturnsZeroAndCallsNoSlot)
{
    RoadToLikelihood run("");
    ASSERT_TRUE(run.ok) << run.out;
    chainParams.runWithData = 0;
    Tree *t = TreeOf(0);
    int bits = t->intDownPass[0]->clSpace[0];
    EXPECT_EQ(LogLike(0), 0.0);
    chainParams.runWithData = 1;
    for (int d = 0; d < 3; d++)
        EXPECT_EQ(slotCalls[d], 0);
    EXPECT_EQ(t->intDownPass[0]->clSpace[0], bits);
}

TEST(LogLike, ParsimonyDivisionIsNeverWalked)
{
    RoadToLikelihood run("lset applyto=(2) parsmodel=yes;");
    ASSERT_TRUE(run.ok) << run.out;
    // The parsimony kernel is replaced by the counter alone.
    originalSlot[1] = nullptr;
    double value = LogLike(0);
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_EQ(slotCalls[1], 1);
    Tree *t = TreeOf(1);
    for (int i = 0; i < t->nIntNodes; i++) {
        EXPECT_EQ((t->intDownPass[i]->clSpace[0] >> 1) & 1, 0);
        EXPECT_EQ((t->intDownPass[i]->tiSpace[0] >> 1) & 1, 0);
    }
    // Its parsimony sets exist, compacted to it alone.
    EXPECT_EQ(allocFlags[67], 1);
    EXPECT_EQ(parsMatrixRowSize, modelInfo[1].numChars * modelInfo[1].nParsIntsPerSite);
    EXPECT_EQ(modelInfo[1].parsMatrixStart, 0);
}

TEST(LogLike, ScalingChangesOnlyTheRounding)
{
    RoadToLikelihood run("lset applyto=(2) nst=6 rates=gamma;");
    ASSERT_TRUE(run.ok) << run.out;
    double scaled = LogLike(0);
    int scalers = 0;
    Tree *t = TreeOf(0);
    for (int i = 0; i < t->nIntNodes; i++)
        scalers += t->intDownPass[i]->scalerNode;
    EXPECT_GT(scalers, 0);
    // No node scales any more: the old contributions leave the sums.
    for (int i = 0; i < t->nIntNodes; i++)
        t->intDownPass[i]->scalerNode = 0;
    MarkAllDivisionsForUpdate();
    MarkChainTreesForUpdate(0);
    double unscaled = LogLike(0);
    EXPECT_NEAR(unscaled, scaled, 1e-6 * std::fabs(scaled));
    for (int c = 0; c < numCompressedChars; c++)
        EXPECT_NEAR(siteScalers[0][(size_t)curState[0] * numCompressedChars + c], 0.0f, 1e-5f);
}

// The unrooted tree (A,B,(C,D)) hangs at A: the basal node has B and the
// cherry (C,D); the cherry counts 1 and does not scale, the basal node
// counts 0 + 1 + 1 = 2 and scales.
TEST(MarkScalerNodes, FourTaxonUnrootedTree)
{
    RoadToLikelihood run("usertree = (A,B,(C,D));\nmcmcp startingtree=user;", 4);
    ASSERT_TRUE(run.ok) << run.out;
    Tree *t = TreeOf(0);
    ASSERT_EQ(t->nIntNodes, 2);
    TreeNode *cherry = t->intDownPass[0], *basal = t->intDownPass[1];
    EXPECT_EQ(basal->anc, t->root);
    EXPECT_EQ(cherry->left->left, nullptr);
    EXPECT_EQ(cherry->right->left, nullptr);
    EXPECT_EQ(cherry->scalerNode, 0);
    EXPECT_EQ(basal->scalerNode, 1);
    EXPECT_TRUE(std::isfinite(LogLike(0)));
}

// A division without a Likelihood slot (continuous data gets none) is
// skipped: nothing of it is computed and it adds nothing.
TEST(LogLike, DivisionWithoutSlotsIsSkipped)
{
    RoadToLikelihood run("");
    ASSERT_TRUE(run.ok) << run.out;
    modelInfo[1].Likelihood = nullptr;
    modelInfo[1].TiProbs = nullptr;
    modelInfo[1].CondLikeDown = modelInfo[1].CondLikeRoot = modelInfo[1].CondLikeScaler = nullptr;
    double value = LogLike(0);
    ASSERT_TRUE(std::isfinite(value));
    EXPECT_EQ(modelInfo[1].lnLike[0][curState[0]], 0.0);
    EXPECT_EQ(value, modelInfo[0].lnLike[0][curState[0]] + modelInfo[2].lnLike[0][curState[0]]);
}

TEST(SetLikeFunctions, RefusesAnUnknownDataType)
{
    RoadToLikelihood run("");
    ASSERT_TRUE(run.ok) << run.out;
    int saved = modelInfo[2].dataType;
    modelInfo[2].dataType = 99;
    testing::internal::CaptureStdout();
    EXPECT_EQ(SetLikeFunctions(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   ERROR: Data should be one of these types!\n");
    modelInfo[2].dataType = saved;
}

// A rooted clock tree ((A,B),(C,D)): the cherries count 1 and do not scale,
// the node above them counts 3 and scales. Its likelihood is computed
// without a root branch.
TEST(MarkScalerNodes, FourTaxonRootedTree)
{
    RoadToLikelihood run("usertree = ((A,B),(C,D));\nprset brlenspr=clock:uniform;\nmcmcp startingtree=user;", 4);
    ASSERT_TRUE(run.ok) << run.out;
    Tree *t = TreeOf(0);
    ASSERT_EQ(t->isRooted, 1);
    ASSERT_EQ(t->nIntNodes, 3);
    EXPECT_EQ(t->intDownPass[0]->scalerNode, 0);
    EXPECT_EQ(t->intDownPass[1]->scalerNode, 0);
    EXPECT_EQ(t->intDownPass[2]->scalerNode, 1);
    EXPECT_EQ(t->intDownPass[2], t->root->left);
    int tiBits = t->intDownPass[2]->tiSpace[0];
    EXPECT_TRUE(std::isfinite(LogLike(0)));
    EXPECT_EQ(t->intDownPass[2]->tiSpace[0], tiBits);
    EXPECT_NE(t->intDownPass[0]->tiSpace[0], 0);
}

// The taxa below a node, as a sorted string of their names' letters.
std::string TipsBelow(const TreeNode *p)
{
    if (p->left == nullptr)
        return std::string(1, (char)('A' + p->index));
    std::string tips = TipsBelow(p->left) + TipsBelow(p->right);
    std::sort(tips.begin(), tips.end());
    return tips;
}

// (A,B,(((C,D),(E,F)),(G,H))) hung at A: a cherry counts 1 and does not
// scale; two cherries make 3 and a cherry and a scaler 1 + 0 + 1 = 2, both
// scale; the basal node has a tip and a scaler below it (0 + 0 + 1) and does
// not.
TEST(MarkScalerNodes, EightTaxonUnrootedTree)
{
    RoadToLikelihood run("usertree = (A,B,(((C,D),(E,F)),(G,H)));\nmcmcp startingtree=user;");
    ASSERT_TRUE(run.ok) << run.out;
    Tree *t = TreeOf(0);
    std::map<std::string, int> expected = {{"CD", 0},     {"EF", 0},      {"CDEF", 1},
                                           {"GH", 0},     {"CDEFGH", 1},  {"BCDEFGH", 0}};
    ASSERT_EQ(t->nIntNodes, 6);
    for (int i = 0; i < t->nIntNodes; i++) {
        std::string tips = TipsBelow(t->intDownPass[i]);
        ASSERT_EQ(expected.count(tips), 1u) << tips;
        EXPECT_EQ(t->intDownPass[i]->scalerNode, expected[tips]) << tips;
    }
}

// The positive-selection posteriors of a codon mixture: every category with
// an omega above 1 counts, an omega of exactly 1 does not.
TEST(GetSiteCategoryPosteriors, CountsOnlyOmegasAboveOne)
{
    struct Case {
        const char *omegas;
        double expected;
    };
    for (Case c : {Case{"1.5,2.0,3.0", 1.0}, Case{"0.5,1.0,1.0", 0.0}}) {
        RoadToLikelihood run(std::string("lset nucmodel=codon omegavar=m3; prset m3omegapr=fixed(") + c.omegas +
                                 ") codoncatfreqs=fixed(0.6,0.3,0.1);",
                             4);
        ASSERT_TRUE(run.ok) << run.out;
        ASSERT_GT(modelInfo[0].numOmegaCats, 1);
        ASSERT_TRUE(std::isfinite(LogLike(0)));
        std::vector<double> probs((size_t)numCompressedChars, -1.0);
        posSelProbs = probs.data();
        EXPECT_EQ(GetSiteCategoryPosteriors(TreeOf(0)->root->left, 0, 0), 0);
        posSelProbs = nullptr;
        for (int i = 0; i < numCompressedChars; i++)
            EXPECT_NEAR(probs[(size_t)i], c.expected, 1e-12) << c.omegas;
    }
}

} // namespace
