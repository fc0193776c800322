// The omega-mixture moves in process on the parameters of a real set-up
// without data: the order of the three omegas, the marks, the class
// frequencies' ratio move with its Jacobian (and its sampler, which fails
// without it), the M10 weights reaching the per-category probabilities, the
// derived omegas of the M10 moves and the gamma move's single proposal.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "proposals/movechain.h"

namespace {

// Five taxa of 12 characters (4 codons) without a stop codon.
std::string Codons()
{
    const char *codons[] = {"ATG", "AAA", "CCC", "GGG", "TTC", "GCA", "CAG"};
    std::string s = "#NEXUS\nbegin data;\ndimensions ntax=5 nchar=12;\nformat datatype=dna;\nmatrix\n";
    for (int i = 0; i < 5; i++) {
        s += std::string(1, (char)('A' + i)) + " ";
        for (int j = 0; j < 12; j++)
            s += codons[(i + j / 3) % 7][j % 3];
        s += "\n";
    }
    return s + ";\nend;\n";
}

std::string Codon(const std::string &omegavar, const std::string &more = "")
{
    return "lset nucmodel=codon omegavar=" + omegavar + ";\nprset statefreqpr=fixed(equal);\n" + more;
}

Param *Omega()
{
    return MoveChain::OfKind(P_OMEGA);
}

// Every node of the tree and the eigen systems of the current copy marked.
::testing::AssertionResult AllMarked(Param *p)
{
    const ModelInfo *m = &modelInfo[p->relParts[0]];
    if (m->upDateCijk[0][curState[0]] != 1)
        return ::testing::AssertionFailure() << "upDateCijk not set";
    Tree *t = GetTree(m->brlens, 0, curState[0]);
    for (int k = 0; k < t->nNodes; k++)
        if (t->allDownPass[k]->upDateCl != 1 || t->allDownPass[k]->upDateTi != 1)
            return ::testing::AssertionFailure() << "node " << k << " not marked";
    return ::testing::AssertionSuccess();
}

void ClearMarks(Param *p)
{
    ModelInfo *m = &modelInfo[p->relParts[0]];
    m->upDateCijk[0][0] = m->upDateCijk[0][1] = 0;
    Tree *t = GetTree(m->brlens, 0, curState[0]);
    for (int k = 0; k < t->nNodes; k++)
        t->allDownPass[k]->upDateCl = t->allDownPass[k]->upDateTi = 0;
}

struct OrderCase {
    const char *label;
    std::string omegavar;
    std::string commands;
    std::vector<ProposalFn> moves;
    double window;
};

std::ostream &operator<<(std::ostream &os, const OrderCase &c) { return os << c.label; }

class OmegaOrder : public ::testing::TestWithParam<OrderCase> {};

// Wide windows drive the sliders against their bounds; every accepted or
// rejected step leaves 0 <= w1 <= w2 <= w3 <= 1000 and marks everything.
TEST_P(OmegaOrder, KeepsTheOmegasInOrder)
{
    const OrderCase &c = GetParam();
    MoveChain chain(Codons(), Codon(c.omegavar, c.commands));
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *p = Omega();
    ASSERT_NE(p, nullptr);
    int seed = 5;
    for (int g = 0; g < 20000; g++) {
        ProposalFn fn = c.moves[(size_t)g % c.moves.size()];
        const double tuning[2] = {c.window, 0.0};
        MoveChain::CopyAndFlip();
        ClearMarks(p);
        double lnPrior = 0.0, lnProposal = 0.0;
        double mvp[2] = {tuning[0], tuning[1]};
        abortMove = 0;
        ASSERT_EQ(fn(p, 0, &seed, &lnPrior, &lnProposal, mvp), 0);
        // A window far wider than the interval may need more reflections
        // than the shared slider makes; the move is then abandoned.
        if (abortMove == 1) {
            curState[0] = 1 - curState[0];
            continue;
        }
        ASSERT_TRUE(AllMarked(p));
        EXPECT_EQ(lnProposal, 0.0);
        const double *w = MoveChain::Values(p);
        ASSERT_TRUE(0.0 <= w[0] && w[0] <= w[1] && w[1] <= w[2] && w[2] <= 1000.0)
            << g << ": " << w[0] << " " << w[1] << " " << w[2];
        // Accept by the prior ratio alone, as a run without data does.
        if (!(lnPrior >= 0.0 || std::log(RandomNumber(&seed)) < lnPrior))
            curState[0] = 1 - curState[0];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Models, OmegaOrder,
    ::testing::Values(OrderCase{"m3_window_50", "m3", "", {Move_OmegaPur, Move_OmegaNeu, Move_OmegaPos}, 50.0},
                      OrderCase{"m3_window_100", "m3", "", {Move_OmegaPur, Move_OmegaNeu, Move_OmegaPos}, 100.0},
                      OrderCase{"ny98_exponential_window_100", "ny98", "", {Move_OmegaPur, Move_OmegaPos}, 100.0},
                      OrderCase{"ny98_uniform_2_20_window_50", "ny98", "prset ny98omega3pr=uniform(2,20);",
                                {Move_OmegaPur, Move_OmegaPos},
                                50.0}),
    [](const ::testing::TestParamInfo<OrderCase> &i) { return std::string(i.param.label); });

// Under the uniform omega(+) prior of (2, 20) omega(+) stays in [2, 20].
TEST(OmegaMoves, UniformOmegaPlusStaysInItsBounds)
{
    MoveChain chain(Codons(), Codon("ny98", "prset ny98omega3pr=uniform(2,20);"));
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *p = Omega();
    int seed = 3;
    const double tuning[2] = {30.0, 0.0};
    for (int g = 0; g < 5000; g++) {
        MoveChain::Step(p, Move_OmegaPos, tuning, &seed);
        double w3 = MoveChain::Values(p)[2];
        ASSERT_TRUE(w3 >= 2.0 && w3 <= 20.0) << w3;
    }
}

// omega(-) of Ny98 under ny98omega1pr=beta(2,5): (a-1) dln w + (b-1) dln(1-w);
// under the default Beta(1, 1) exactly 0.
TEST(OmegaMoves, OmegaMinusTakesItsBetaPrior)
{
    for (const char *prior : {"", "prset ny98omega1pr=beta(2,5);"}) {
        SCOPED_TRACE(prior);
        MoveChain chain(Codons(), Codon("ny98", prior));
        ASSERT_TRUE(chain.ok) << chain.out;
        Param *p = Omega();
        int seed = 8;
        for (int g = 0; g < 50; g++) {
            MoveChain::CopyAndFlip();
            const double old = MoveChain::Values(p)[0];
            double lnPrior = 0.0, lnProposal = 0.0, mvp[2] = {0.1, 0.0};
            abortMove = 0;
            ASSERT_EQ(Move_OmegaPur(p, 0, &seed, &lnPrior, &lnProposal, mvp), 0);
            const double w = MoveChain::Values(p)[0];
            if (prior[0] == '\0')
                EXPECT_EQ(lnPrior, 0.0);
            else
                EXPECT_NEAR(lnPrior, std::log(w / old) + 4.0 * std::log((1.0 - w) / (1.0 - old)), 1e-12);
        }
    }
}

// The ratio move: n ln(S / S') as its proposal ratio; with two classes (M10)
// it always changes r_1, and the per-category probabilities follow the two
// weights (beta weight / 4 and gamma weight / 4).
TEST(OmegaMoves, CategoryRatioMoveUnderM10)
{
    MoveChain chain(Codons(), Codon("m10"));
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *p = Omega();
    ASSERT_EQ(p->nValues, 8);
    int seed = 13;
    for (int g = 0; g < 200; g++) {
        MoveChain::CopyAndFlip();
        const double *f = MoveChain::SubValues(p) + 8;
        const double f0 = f[0], f1 = f[1];
        double lnPrior = 0.0, lnProposal = 0.0, mvp[2] = {0.5, 0.0};
        abortMove = 0;
        ClearMarks(p);
        ASSERT_EQ(Move_OmegaCat(p, 0, &seed, &lnPrior, &lnProposal, mvp), 0);
        ASSERT_EQ(abortMove, 0);
        EXPECT_TRUE(AllMarked(p));
        EXPECT_NE(f[1] / f[0], f1 / f0);
        EXPECT_NEAR(f[0] + f[1], 1.0, 1e-12);
        const double oldSum = 1.0 + f1 / f0, newSum = 1.0 + f[1] / f[0];
        EXPECT_NEAR(lnProposal, 2.0 * std::log(oldSum / newSum), 1e-12);
        EXPECT_EQ(lnPrior, 0.0);    // Dirichlet(1, 1)
        const double *sub = MoveChain::SubValues(p);
        for (int i = 0; i < 4; i++) {
            EXPECT_DOUBLE_EQ(sub[i], f[0] / 4.0) << i;
            EXPECT_DOUBLE_EQ(sub[4 + i], f[1] / 4.0) << i;
        }
    }
}

// A proposal that keeps its prior ratio and drops its Hastings ratio.
int OmegaCatWithoutJacobian(Param *p, int c, int *s, double *pr, double *q, double *mvp)
{
    int r = Move_OmegaCat(p, c, s, pr, q, mvp);
    *q = 0.0;
    return r;
}

// The three Ny98 frequencies alone from Dirichlet(1, 1, 1): mean 1/3 each
// with the Jacobian of the ratios; far from it without.
TEST(OmegaMoves, CategoryRatioMoveSamplesTheDirichlet)
{
    MoveChain chain(Codons(), Codon("ny98"));
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *p = Omega();
    for (ProposalFn fn : {(ProposalFn)Move_OmegaCat, (ProposalFn)OmegaCatWithoutJacobian}) {
        const double tuning[2] = {3.0, 0.0};
        int seed = 21;
        std::vector<double> f0, f2;
        for (int g = 1; g <= 400000; g++) {
            MoveChain::Step(p, fn, tuning, &seed);
            if (g > 40000 && g % 10 == 0) {
                f0.push_back(MoveChain::SubValues(p)[0]);
                f2.push_back(MoveChain::SubValues(p)[2]);
            }
        }
        if (fn == (ProposalFn)Move_OmegaCat) {
            EXPECT_TRUE(MeanMatches(f0, 1.0 / 3.0, "f0"));
            EXPECT_TRUE(MeanMatches(f2, 1.0 / 3.0, "f2"));
        } else {
            EXPECT_LT(priorsampling::BatchMeans(f0).mean, 0.2) << "the Jacobian makes no difference";
        }
    }
}

// The beta move recomputes the beta quantiles, the gamma move 1 plus the
// gamma category means; the numbers stay in [0.05, 20] (the default prior
// Uniform(0, 20) above the floor 0.05) with a large lambda, the gamma's 95%
// point at most 100, and the gamma omegas at least 1.
TEST(OmegaMoves, M10MovesKeepTheirOmegasDerived)
{
    MoveChain chain(Codons(), Codon("m10"));
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *p = Omega();
    int seed = 17;
    const double tuning[2] = {4.0, 0.0};
    int aborted = 0;
    for (int g = 0; g < 4000; g++) {
        ProposalFn fn = g % 2 == 0 ? Move_OmegaBeta_M : Move_OmegaGamma_M;
        MoveChain::CopyAndFlip();
        double lnPrior = 0.0, lnProposal = 0.0, mvp[2] = {tuning[0], 0.0};
        abortMove = 0;
        ClearMarks(p);
        ASSERT_EQ(fn(p, 0, &seed, &lnPrior, &lnProposal, mvp), 0);
        EXPECT_EQ(lnPrior, 0.0);
        if (abortMove == 1) {
            aborted++;
            curState[0] = 1 - curState[0];
            continue;
        }
        EXPECT_TRUE(AllMarked(p));
        const double *w = MoveChain::Values(p), *sub = MoveChain::SubValues(p);
        for (int i = 12; i < 16; i++)
            ASSERT_TRUE(sub[i] >= 0.05 && sub[i] <= 20.0) << i << " " << sub[i];
        ASSERT_LE(PointGamma(0.95, sub[14], sub[15]), 100.0);
        double beta[4], gamma[4];
        DiscreteBeta(sub[12], sub[13], beta, 4);
        ASSERT_EQ(DiscreteGamma(gamma, sub[14], sub[15], 4, 0), 0);
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(w[i], beta[i]);
            EXPECT_EQ(w[4 + i], 1.0 + gamma[i]);
            EXPECT_GE(w[4 + i], 1.0);
        }
        if (std::log(RandomNumber(&seed)) >= lnProposal)
            curState[0] = 1 - curState[0];
    }
    // Far from the edge of the gamma's support some proposals still cross it.
    EXPECT_LT(aborted, 400);
}

// Next to the edge of the support (95% point 98.9 at shape 10 and rate
// 0.1588, inside the prior's interval) the gamma move proposes
// once: two draws per call, and an infeasible proposal is rejected through
// abortMove with the state of the copy untouched for the likelihood.
TEST(OmegaMoves, GammaMoveProposesOnceAtTheEdge)
{
    MoveChain chain(Codons(), Codon("m10"));
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *p = Omega();
    MoveChain::SubValues(p)[14] = 10.0;
    MoveChain::SubValues(p)[15] = 0.1588;
    ASSERT_LE(PointGamma(0.95, 10.0, 0.1588), 100.0);
    int seed = 29, aborted = 0, made = 0;
    for (int g = 0; g < 400; g++) {
        MoveChain::CopyAndFlip();
        int expectedSeed = seed;
        RandomNumber(&expectedSeed);
        RandomNumber(&expectedSeed);
        double lnPrior = 0.0, lnProposal = 0.0, mvp[2] = {0.5, 0.0};
        abortMove = 0;
        ASSERT_EQ(Move_OmegaGamma_M(p, 0, &seed, &lnPrior, &lnProposal, mvp), 0);
        EXPECT_EQ(seed, expectedSeed) << "more than one proposal drawn";
        const double *sub = MoveChain::SubValues(p);
        if (abortMove == 1)
            aborted++;
        else {
            made++;
            EXPECT_LE(PointGamma(0.95, sub[14], sub[15]), 100.0);
        }
        curState[0] = 1 - curState[0];    // stay at the edge
    }
    EXPECT_GT(aborted, 50);
    EXPECT_GT(made, 50);
}

// The rows 26 to 31 carry the six moves.
TEST(OmegaMoves, RowsCarryTheMoves)
{
    SetUpMoveTypes();
    EXPECT_EQ(moveTypes[26].proposalFn, (ProposalFn)Move_OmegaBeta_M);
    EXPECT_EQ(moveTypes[27].proposalFn, (ProposalFn)Move_OmegaCat);
    EXPECT_EQ(moveTypes[28].proposalFn, (ProposalFn)Move_OmegaGamma_M);
    EXPECT_EQ(moveTypes[29].proposalFn, (ProposalFn)Move_OmegaNeu);
    EXPECT_EQ(moveTypes[30].proposalFn, (ProposalFn)Move_OmegaPos);
    EXPECT_EQ(moveTypes[31].proposalFn, (ProposalFn)Move_OmegaPur);
}

}  // namespace
