// The parsimony routines on a chain set up in process: the incremental
// length against a full recomputation after random NNIs, branch lengths of
// constant data, and the sets of FitchDownPassFromNode against sets made by
// hand from the tree.
#include "proposals/movechain.h"

namespace {

const std::string kFiveTaxa = "#NEXUS\nbegin data;\ndimensions ntax=5 nchar=8;\nformat datatype=dna missing=? gap=-;\n"
                              "matrix\nA ACGTAC?A\nB ACGTTCGA\nC AGGTTCCA\nD TGCTTCCG\nE TGCAR-CG\n;\nend;\n";
const std::string kConstant = "#NEXUS\nbegin data;\ndimensions ntax=5 nchar=4;\nformat datatype=dna;\n"
                              "matrix\nA ACGT\nB ACGT\nC ACGT\nD ACGT\nE ACGT\n;\nend;\n";

// The set-up of a parsimony-model run after the moves: slots, the
// parsimony matrix and the sets, with the chain's heat position 0.
struct ParsChain : MoveChain {
    int ownChainId[1] = {0};
    explicit ParsChain(const std::string &data) : MoveChain(data, "lset parsmodel=yes;")
    {
        if (!ok)
            return;
        testing::internal::CaptureStdout();
        ok = SetLikeFunctions() == 0 && CreateParsMatrix() == 0 && SetupTermState() == 0 &&
             InitTermCondLikes() == 0 && InitParsSets() == 0;
        out += testing::internal::GetCapturedStdout();
        chainId = ownChainId;
    }
    ~ParsChain() { chainId = nullptr; }
    Tree *CurrentTree() { return GetTree(modelInfo[0].brlens, 0, curState[0]); }
    double LnL()
    {
        double lnL = 0.0;
        Likelihood_Pars(nullptr, 0, 0, &lnL, 0);
        return lnL;
    }
};

void MarkAll(Tree *t, int value)
{
    for (int i = 0; i < t->nNodes; i++)
        t->allDownPass[i]->upDateCl = t->allDownPass[i]->left != nullptr ? value : 0;
}

TEST(LikelihoodPars, IncrementalLengthEqualsAFullRecomputationAfterRandomNNIs)
{
    ParsChain c(kFiveTaxa);
    ASSERT_TRUE(c.ok) << c.out;
    MarkAll(c.CurrentTree(), 1);
    c.LnL();
    MarkAll(c.CurrentTree(), 0);
    const double ln4 = std::log(4.0);
    int seed = 17;
    for (int g = 0; g < 300; g++) {
        CopyTreesToOtherState(0);
        CopyParamValuesToOtherState(0);
        curState[0] = 1 - curState[0];
        double lnPrior = 0.0, lnProposal = 0.0;
        ASSERT_EQ(Move_NNI(MoveChain::OfKind(P_TOPOLOGY), 0, &seed, &lnPrior, &lnProposal, nullptr), 0);
        double incremental = c.LnL();
        Tree *t = c.CurrentTree();
        MarkAll(t, 0);
        double W = 0.0;
        for (int k = 0; k < modelInfo[0].numChars; k++)
            W += numSitesOfPat[modelInfo[0].compCharStart + k];
        ASSERT_NEAR(incremental, -(W + GetParsimonyLength(t, 0)) * ln4, 1e-9) << "generation " << g;
        if (RandomNumber(&seed) < 0.5)
            curState[0] = 1 - curState[0];      // rejected: back to the copy before the move
    }
}

TEST(LikelihoodPars, NoChangesGiveMinusCharactersTimesLnStates)
{
    ParsChain c(kConstant);
    ASSERT_TRUE(c.ok) << c.out;
    MarkAll(c.CurrentTree(), 1);
    EXPECT_NEAR(c.LnL(), -4 * std::log(4.0), 1e-12);
}

TEST(CalcParsBranchLengths, ConstantDataGiveZeroOnEveryBranch)
{
    ParsChain c(kConstant);
    ASSERT_TRUE(c.ok) << c.out;
    Tree *t = c.CurrentTree();
    FitchDownPassAll(t, 0);
    std::vector<double> lengths((size_t)t->nNodes, -1.0);
    CalcParsBranchLengths(t, 0, lengths.data());
    for (int i = 0; i < t->nNodes - 1; i++)
        EXPECT_EQ(lengths[(size_t)i], 0.0) << i;
    EXPECT_EQ(lengths[(size_t)t->nNodes - 1], -1.0);     // no entry for the root
}

// The branch lengths of a variable tree sum to its length.
TEST(CalcParsBranchLengths, SumToTheTreeLength)
{
    ParsChain c(kFiveTaxa);
    ASSERT_TRUE(c.ok) << c.out;
    Tree *t = c.CurrentTree();
    double length = GetParsimonyLength(t, 0);
    FitchDownPassAll(t, 0);
    std::vector<double> lengths((size_t)t->nNodes, 0.0);
    CalcParsBranchLengths(t, 0, lengths.data());
    double sum = 0.0;
    for (int i = 0; i < t->nNodes - 1; i++)
        sum += lengths[(size_t)i];
    EXPECT_NEAR(sum, length, 1e-9);
}

// Hand-made sets of the taxa: every node on the path from p up gets the
// Fitch set of the side of its unmarked child and the set written at its
// ancestor (the root tip's for the node below the root).
TEST(FitchDownPassFromNode, GivesTheSetsOfTheTreeOutsideTheMarkedChild)
{
    ParsChain c(kFiveTaxa);
    ASSERT_TRUE(c.ok) << c.out;
    Tree *t = c.CurrentTree();
    const int n = modelInfo[0].numChars;
    // The taxa's words, set by hand: taxon i has state set i + 1 in every
    // character (so no two taxa share all their states).
    for (int tip = 0; tip < 5; tip++)
        for (int k = 0; k < n; k++)
            parsSets[0][tip][modelInfo[0].parsMatrixStart + k] = (unsigned)(tip + 1);
    FitchDownPassAll(t, 0);
    auto set = [&](const TreeNode *q) {
        int bit = q->clSpace[0] & 1;
        return parsSets[0][q->index][(size_t)bit * parsMatrixRowSize + modelInfo[0].parsMatrixStart];
    };
    auto fitch = [](unsigned a, unsigned b) { return (a & b) != 0 ? a & b : a | b; };
    // p: the deepest interior node (first in intDownPass).
    TreeNode *p = t->intDownPass[0];
    std::vector<std::pair<TreeNode *, unsigned>> expected;
    // Ancestors first, as the routine writes them.
    std::vector<TreeNode *> path;
    for (TreeNode *q = p; q->anc != nullptr; q = q->anc)
        path.push_back(q);
    std::map<TreeNode *, unsigned> after;
    for (size_t k = path.size(); k-- > 0;) {
        TreeNode *q = path[k];
        TreeNode *child = (k == 0) ? q->left : (q->left == path[k - 1] ? q->right : q->left);
        unsigned above = q->anc->anc == nullptr ? set(q->anc) : after[q->anc];
        after[q] = fitch(set(child), above);
    }
    FitchDownPassFromNode(t, p, 0);
    for (TreeNode *q : path)
        EXPECT_EQ(set(q), after[q]) << "node " << q->index;
}

} // namespace
