// The moves on substitution-model parameters: the Dirichlet proposals, the
// sliders and multipliers and the amino-acid model pick. Each samples its
// prior alone in process on the parameters of a real set-up without data
// (the analytic targets are stated at each case), and with its Hastings ratio
// dropped it does not, nor do the omega moves with the Jacobian of omega ->
// omega / (1 + omega) dropped from their prior ratio; then the edge cases of
// the ratios and derived values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "proposals/movechain.h"

namespace {

using priorsampling::CorrectedChiSquare;

std::string Nexus(const std::string &format, const std::vector<std::string> &rows)
{
    std::string s = "#NEXUS\nbegin data;\ndimensions ntax=" + std::to_string(rows.size()) +
                    " nchar=" + std::to_string(rows[0].size()) + ";\nformat " + format + ";\nmatrix\n";
    for (size_t i = 0; i < rows.size(); i++)
        s += std::string(1, (char)('A' + i)) + " " + rows[i] + "\n";
    return s + ";\nend;\n";
}

// Five taxa of DNA, nchar characters, with no stop codon in any frame.
std::string Dna(int nchar = 12)
{
    const char *codons[] = {"ATG", "AAA", "CCC", "GGG", "TTC", "GCA", "CAG"};
    std::vector<std::string> rows(5);
    for (int i = 0; i < 5; i++)
        for (int j = 0; j < nchar; j++)
            rows[i] += codons[(i + j / 3) % 7][j % 3];
    return Nexus("datatype=dna", rows);
}

std::string Protein()
{
    return Nexus("datatype=protein", {"ARNDCQEGHILK", "ARNDCQEGHILM", "ARNECQEGHILM", "AKNECQEGHVLM", "AKNECQDGHVLF"});
}

// Characters 1 and 2 have 3 and 4 states, 3 and 4 are binary.
std::string Standard()
{
    return Nexus("datatype=standard", {"0101", "1010", "2211", "0300", "1201"});
}

std::string Binary()
{
    return Nexus("datatype=standard", {"0101", "1010", "1011", "0100", "1001"});
}

// A proposal that keeps its prior ratio and drops its Hastings ratio.
template <ProposalFn Move>
int WithoutHastings(Param *p, int c, int *s, double *pr, double *q, double *mvp)
{
    int r = Move(p, c, s, pr, q, mvp);
    *q = 0.0;
    return r;
}

// An omega move whose prior ratio is the beta ratio on omega / (1 + omega)
// alone, as if that density were one of omega: the Jacobian of omega ->
// omega / (1 + omega) taken out again.
template <ProposalFn Move>
int WithoutJacobian(Param *p, int c, int *s, double *pr, double *q, double *mvp)
{
    const double before = GetParamVals(p, c, curState[c])[0];
    int r = Move(p, c, s, pr, q, mvp);
    const double after = GetParamVals(p, c, curState[c])[0];
    *pr -= 2.0 * std::log(1.0 + before) - 2.0 * std::log(1.0 + after);
    return r;
}

struct UsedMove {
    ProposalFn fn;
    int kind;                  // the parameter kind it changes
    double weight;
    double tuning;             // its first tuning value; 0 takes the row's default
};

// The statistics of one sample, read from the current state.
using Stats = std::function<std::vector<double>()>;

struct PriorCase {
    const char *label;
    std::string data;
    std::string commands;
    std::vector<UsedMove> moves;
    int generations;
    Stats stats;
    std::vector<double> means;     // the analytic mean of each statistic
};
// The listing shows a case by its label.
std::ostream &operator<<(std::ostream &os, const PriorCase &c) { return os << c.label; }

std::vector<std::vector<double>> Sample(const std::vector<UsedMove> &used, int generations, int seed,
                                        const Stats &stats, double *acceptance = nullptr)
{
    std::vector<Param *> ps;
    std::vector<std::vector<double>> tunings;
    double totalWeight = 0.0;
    for (const UsedMove &m : used) {
        Param *p = MoveChain::OfKind(m.kind);
        EXPECT_NE(p, nullptr);
        if (p == nullptr)
            return {};
        ps.push_back(p);
        std::vector<double> t = MoveChain::Tuning(m.fn, p);
        EXPECT_TRUE(t[0] != 0.0 || m.tuning != 0.0 || m.fn == Move_Aamodel) << "no tuning value";
        if (m.tuning != 0.0)
            t[0] = m.tuning;
        tunings.push_back(t);
        totalWeight += m.weight;
    }
    std::vector<std::vector<double>> out;
    const int burnin = generations / 10, thinning = 10;
    long accepted = 0;
    for (int g = 1; g <= generations; g++) {
        size_t k = 0;
        if (used.size() > 1) {
            double u = RandomNumber(&seed) * totalWeight, cum = 0.0;
            for (k = 0; k + 1 < used.size(); k++) {
                cum += used[k].weight;
                if (u < cum)
                    break;
            }
        }
        accepted += MoveChain::Step(ps[k], used[k].fn, tunings[k].data(), &seed);
        if (g > burnin && g % thinning == 0) {
            std::vector<double> s = stats();
            if (out.size() < s.size())
                out.resize(s.size());
            for (size_t i = 0; i < s.size(); i++)
                out[i].push_back(s[i]);
        }
    }
    if (acceptance != nullptr)
        *acceptance = (double)accepted / generations;
    return out;
}

double Value(int kind, int i = 0)
{
    return MoveChain::Values(MoveChain::OfKind(kind))[i];
}
double SubValue(int kind, int i)
{
    return MoveChain::SubValues(MoveChain::OfKind(kind))[i];
}
double Sq(double x)
{
    return x * x;
}

// Beta(1, 3): mean 1/4, variance 3/80 (sd 0.194).
Stats FourFrequencies()
{
    return [] {
        std::vector<double> s;
        for (int i = 0; i < 4; i++)
            s.push_back(SubValue(P_PI, i));
        s.push_back(Sq(SubValue(P_PI, 0) - 0.25));
        return s;
    };
}

// Dirichlet(2, 3, 4, 5): means a/14 and variances a (14 - a) / (14^2 15).
Stats UnequalFrequencies()
{
    return [] {
        std::vector<double> s;
        for (int i = 0; i < 4; i++)
            s.push_back(SubValue(P_PI, i));
        for (int i = 0; i < 4; i++)
            s.push_back(Sq(SubValue(P_PI, i) - (i + 2) / 14.0));
        return s;
    };
}

double DirVar(double a, double sum)
{
    return a * (sum - a) / (sum * sum * (sum + 1.0));
}

Stats SixRates()
{
    return [] {
        std::vector<double> s;
        for (int i = 0; i < 6; i++)
            s.push_back(Value(P_REVMAT, i));
        s.push_back(Sq(Value(P_REVMAT, 0) - 1.0 / 6.0));
        return s;
    };
}

Stats TransitionProportion()
{
    return [] {
        double k = Value(P_TRATIO);
        double ti = k / (1.0 + k);
        return std::vector<double>{ti, Sq(ti - 0.5)};
    };
}

// m1 / (m1 + m2) of two divisions of 100 and 300 characters.
Stats FirstRateShare()
{
    return [] {
        double m1 = Value(P_RATEMULT, 0), m2 = Value(P_RATEMULT, 1);
        double x = m1 / (m1 + m2);
        return std::vector<double>{x, Sq(x - 0.5)};
    };
}

Stats OneValue(int kind, double centre)
{
    return [kind, centre] {
        double v = Value(kind);
        return std::vector<double>{v, Sq(v - centre)};
    };
}

Stats TwoSwitchRates()
{
    return [] { return std::vector<double>{Value(P_SWITCH, 0), Value(P_SWITCH, 1)}; };
}

// The proportion omega / (1 + omega) of the nonsynonymous rate, and
// whether omega is below 1.
Stats OmegaProportionAndBelowOne()
{
    return [] {
        double w = Value(P_OMEGA);
        return std::vector<double>{w / (1.0 + w), w < 1.0 ? 1.0 : 0.0};
    };
}

const double kUniformShapeMean = ((double)0.0001f + 200.0) / 2.0;
// omegapr=dirichlet(1,1): omega / (1 + omega) uniform on the image of the
// moves' bounds [0.01f, 1000]; its mean and P(omega < 1) = P(x < 1/2).
const double kOmegaLow = (double)0.01f / (1.0 + (double)0.01f);
const double kOmegaHigh = 1000.0 / 1001.0;
const double kOmegaMean = (kOmegaLow + kOmegaHigh) / 2.0;
const double kOmegaBelowOne = (0.5 - kOmegaLow) / (kOmegaHigh - kOmegaLow);
// omegapr=dirichlet(2,5): Beta(2, 5) truncated to the same interval, from
// omega_reference.py (its output in omega_reference.txt).
const double kOmega25Mean = 0.2861145953;
const double kOmega25BelowOne = 0.8904681448;

std::vector<PriorCase> PriorCases()
{
    const std::string twoParts = "charset first = 1-100;\ncharset second = 101-400;\n"
                                 "partition halves = 2: first, second;\nset partition = halves;\n"
                                 "prset ratepr=variable;";
    return {
        {"statefreqs_default_beta_1_3", Dna(), "", {{Move_Statefreqs_Dir, P_PI, 1, 0}}, 200000, FourFrequencies(),
         {0.25, 0.25, 0.25, 0.25, 3.0 / 80.0}},
        {"statefreqs_dirichlet_2_3_4_5", Dna(), "prset statefreqpr=dirichlet(2,3,4,5);",
         {{Move_Statefreqs_Dir, P_PI, 1, 0}}, 200000, UnequalFrequencies(),
         {2 / 14.0, 3 / 14.0, 4 / 14.0, 5 / 14.0, DirVar(2, 14), DirVar(3, 14), DirVar(4, 14), DirVar(5, 14)}},
        // 61 codon states: each frequency Beta(1, 60); a step of 3000 (props)
        // keeps the acceptance up on so many states.
        {"statefreqs_codon_61_states", Dna(), "lset nucmodel=codon;", {{Move_Statefreqs_Dir, P_PI, 1, 3000.0}}, 500000,
         [] { return std::vector<double>{SubValue(P_PI, 0), SubValue(P_PI, 60)}; }, {1 / 61.0, 1 / 61.0}},
        {"revmat_nst6_beta_1_5", Dna(), "lset nst=6;", {{Move_Revmat_Dir, P_REVMAT, 1, 0}}, 200000, SixRates(),
         {1 / 6.0, 1 / 6.0, 1 / 6.0, 1 / 6.0, 1 / 6.0, 1 / 6.0, DirVar(1, 6)}},
        {"revmat_dirichlet_1_2_1_1_2_1", Dna(), "lset nst=6;\nprset revmatpr=dirichlet(1,2,1,1,2,1);",
         {{Move_Revmat_Dir, P_REVMAT, 1, 0}}, 200000, SixRates(),
         {1 / 8.0, 2 / 8.0, 1 / 8.0, 1 / 8.0, 2 / 8.0, 1 / 8.0, Sq(1 / 8.0 - 1 / 6.0) + DirVar(1, 8)}},
        {"tratio_uniform_proportion", Dna(), "lset nst=2;\nreport tratio=dirichlet;",
         {{Move_Tratio_Dir, P_TRATIO, 1, 0}}, 200000, TransitionProportion(), {0.5, 1.0 / 12.0}},
        {"tratio_beta_2_5", Dna(), "lset nst=2;\nprset tratiopr=beta(2,5);", {{Move_Tratio_Dir, P_TRATIO, 1, 0}},
         200000, TransitionProportion(), {2.0 / 7.0, Sq(2.0 / 7.0 - 0.5) + 10.0 / (49.0 * 8.0)}},
        {"ratemult_two_divisions_uniform_share", Dna(400), twoParts, {{Move_RateMult_Dir, P_RATEMULT, 1, 50.0}},
         200000, FirstRateShare(), {0.5, 1.0 / 12.0}},
        // The hyperparameter Exp(2) with the frequencies of the 3- and
        // 4-state characters moved beside it.
        {"symdir_exponential_multistate", Standard(), "prset symdirihyperpr=exponential(2);",
         {{Move_SymDir_M, P_PI, 1, 0}, {Move_SymDirMultistate_Dir, P_PI, 5, 0}}, 300000, OneValue(P_PI, 0.5),
         {0.5, 0.25}},
        {"symdir_exponential_binary", Binary(), "prset symdirihyperpr=exponential(2);", {{Move_SymDir_M, P_PI, 1, 0}},
         40000, OneValue(P_PI, 0.5), {0.5, 0.25}},
        {"symdir_uniform_0_20_binary", Binary(), "prset symdirihyperpr=uniform(0,20);", {{Move_SymDir_M, P_PI, 1, 0}},
         40000, OneValue(P_PI, 10.0), {10.0, 400.0 / 12.0}},
        {"shape_uniform_default", Dna(), "lset rates=gamma;", {{Move_GammaShape_M, P_SHAPE, 1, 0}}, 300000,
         OneValue(P_SHAPE, kUniformShapeMean), {kUniformShapeMean, Sq(200.0 - (double)0.0001f) / 12.0}},
        {"shape_exponential_2", Dna(), "lset rates=gamma;\nprset shapepr=exponential(2);",
         {{Move_GammaShape_M, P_SHAPE, 1, 0}}, 200000, OneValue(P_SHAPE, 0.5), {0.5, 0.25}},
        {"pinvar_uniform", Dna(), "lset rates=invgamma;", {{Move_Pinvar, P_PINVAR, 1, 0}}, 200000,
         OneValue(P_PINVAR, 0.5), {0.5, 1.0 / 12.0}},
        {"adgamma_correlation_uniform", Dna(), "lset rates=adgamma;", {{Move_AdgCorr, P_CORREL, 1, 0}}, 200000,
         OneValue(P_CORREL, 0.0), {0.0, 1.0 / 3.0}},
        // The slider with a window of 20 (props): the default window of 1
        // crosses [0, 100] too slowly for a test.
        {"switch_slider_uniform", Dna(), "lset covarion=yes;", {{Move_Switch, P_SWITCH, 1, 20.0}}, 400000,
         TwoSwitchRates(), {50.0, 50.0}},
        {"switch_multiplier_uniform", Dna(), "lset covarion=yes;", {{Move_Switch_M, P_SWITCH, 1, 0}}, 400000,
         TwoSwitchRates(), {50.0, 50.0}},
        // Exp(1) above 0.01: 1.01.
        {"switch_slider_exponential", Dna(), "lset covarion=yes;\nprset covswitchpr=exponential(1);",
         {{Move_Switch, P_SWITCH, 1, 0}}, 400000, TwoSwitchRates(), {1.01, 1.01}},
        {"switch_multiplier_exponential", Dna(), "lset covarion=yes;\nprset covswitchpr=exponential(1);",
         {{Move_Switch_M, P_SWITCH, 1, 0}}, 400000, TwoSwitchRates(), {1.01, 1.01}},
        // omega / (1 + omega) under Beta(1, 1) and Beta(2, 5), truncated to
        // the moves' bounds. The slider with a window of 5 (props), wider
        // than its default for the long tail of omega.
        {"omega_slider_default_1_1", Dna(), "lset nucmodel=codon;", {{Move_Omega, P_OMEGA, 1, 5.0}}, 600000,
         OmegaProportionAndBelowOne(), {kOmegaMean, kOmegaBelowOne}},
        {"omega_multiplier_default_1_1", Dna(), "lset nucmodel=codon;", {{Move_Omega_M, P_OMEGA, 1, 0}}, 300000,
         OmegaProportionAndBelowOne(), {kOmegaMean, kOmegaBelowOne}},
        {"omega_slider_dirichlet_2_5", Dna(), "lset nucmodel=codon;\nprset omegapr=dirichlet(2,5);",
         {{Move_Omega, P_OMEGA, 1, 0}}, 300000, OmegaProportionAndBelowOne(), {kOmega25Mean, kOmega25BelowOne}},
        {"omega_multiplier_dirichlet_2_5", Dna(), "lset nucmodel=codon;\nprset omegapr=dirichlet(2,5);",
         {{Move_Omega_M, P_OMEGA, 1, 0}}, 300000, OmegaProportionAndBelowOne(), {kOmega25Mean, kOmega25BelowOne}},
    };
}

class PriorSampling : public ::testing::TestWithParam<PriorCase> {};

TEST_P(PriorSampling, MoveAloneGivesThePrior)
{
    const PriorCase &c = GetParam();
    for (int seed : {11, 2024}) {
        SCOPED_TRACE(seed);
        MoveChain chain(c.data, c.commands);
        ASSERT_TRUE(chain.ok) << chain.out;
        double acceptance = 0.0;
        auto series = Sample(c.moves, c.generations, seed, c.stats, &acceptance);
        ASSERT_EQ(series.size(), c.means.size());
        EXPECT_GT(acceptance, 0.05);
        for (size_t i = 0; i < series.size(); i++)
            EXPECT_TRUE(MeanMatches(series[i], c.means[i], ("statistic " + std::to_string(i)).c_str()));
    }
}

INSTANTIATE_TEST_SUITE_P(Moves, PriorSampling, ::testing::ValuesIn(PriorCases()),
                         [](const ::testing::TestParamInfo<PriorCase> &i) { return std::string(i.param.label); });

// The same samplers with the Hastings ratio dropped lose their priors (the
// tuning values are the rows' defaults).
const double kLn15 = 2.0 * std::log(1.5);
struct BiasCase {
    const char *label;
    std::string data;
    std::string commands;
    UsedMove move;
    Stats stats;
    double mean;
    int generations = 200000;
};
// The listing shows a case by its label.
std::ostream &operator<<(std::ostream &os, const BiasCase &c) { return os << c.label; }

class WithoutHastingsRatio : public ::testing::TestWithParam<BiasCase> {};

TEST_P(WithoutHastingsRatio, TheSampledMeanIsOff)
{
    const BiasCase &c = GetParam();
    MoveChain chain(c.data, c.commands);
    ASSERT_TRUE(chain.ok) << chain.out;
    auto series = Sample({c.move}, c.generations, 11, c.stats);
    ASSERT_FALSE(series.empty());
    // Off by more than a fifth of the target (the same moves with their
    // ratios land within 5 standard errors of it, above).
    priorsampling::BatchStats b = priorsampling::BatchMeans(series[0], 20);
    EXPECT_GT(std::fabs(b.mean - c.mean), 0.2 * std::fabs(c.mean)) << b.mean << " against " << c.mean;
}

INSTANTIATE_TEST_SUITE_P(
    Moves, WithoutHastingsRatio,
    ::testing::Values(
        BiasCase{"statefreqs", Dna(), "", {WithoutHastings<Move_Statefreqs_Dir>, P_PI, 1, 10.0},
                 [] { return std::vector<double>{Sq(SubValue(P_PI, 0) - 0.25)}; }, 3.0 / 80.0},
        BiasCase{"revmat", Dna(), "lset nst=6;", {WithoutHastings<Move_Revmat_Dir>, P_REVMAT, 1, 500.0},
                 [] { return std::vector<double>{Sq(Value(P_REVMAT, 0) - 1.0 / 6.0)}; }, DirVar(1, 6)},
        // The steps are centred on exchangeable proportions: dropping their
        // ratio biases the spread, not the means.
        BiasCase{"tratio_spread", Dna(), "lset nst=2;", {WithoutHastings<Move_Tratio_Dir>, P_TRATIO, 1, 50.0},
                 [] {
                     double k = Value(P_TRATIO), ti = k / (1.0 + k);
                     return std::vector<double>{Sq(ti - 0.5)};
                 },
                 1.0 / 12.0},
        BiasCase{"shape", Dna(), "lset rates=gamma;\nprset shapepr=exponential(2);",
                 {WithoutHastings<Move_GammaShape_M>, P_SHAPE, 1, kLn15}, OneValue(P_SHAPE, 0.5), 0.5},
        BiasCase{"omega_multiplier", Dna(), "lset nucmodel=codon;", {WithoutHastings<Move_Omega_M>, P_OMEGA, 1, kLn15},
                 OmegaProportionAndBelowOne(), kOmegaMean},
        // The beta ratio alone samples omega uniformly on [0.01, 1000]:
        // P(omega < 1) near 0.001 where the prior gives 0.4955.
        BiasCase{"omega_slider_without_jacobian", Dna(), "lset nucmodel=codon;",
                 {WithoutJacobian<Move_Omega>, P_OMEGA, 1, 5.0},
                 [] { return std::vector<double>{Value(P_OMEGA) < 1.0 ? 1.0 : 0.0}; }, kOmegaBelowOne},
        BiasCase{"omega_multiplier_without_jacobian", Dna(), "lset nucmodel=codon;",
                 {WithoutJacobian<Move_Omega_M>, P_OMEGA, 1, kLn15},
                 [] { return std::vector<double>{Value(P_OMEGA) < 1.0 ? 1.0 : 0.0}; }, kOmegaBelowOne},
        BiasCase{"symdir", Binary(), "prset symdirihyperpr=exponential(2);",
                 {WithoutHastings<Move_SymDir_M>, P_PI, 1, kLn15}, OneValue(P_PI, 0.5), 0.5, 10000}),
    [](const ::testing::TestParamInfo<BiasCase> &i) { return std::string(i.param.label); });

// aamodelpr=mixed with the default prior numbers: each of the ten models 1/10.
TEST(AamodelPriorSampling, EachModelOneTenth)
{
    for (int seed : {5, 77}) {
        MoveChain chain(Protein(), "prset aamodelpr=mixed;");
        ASSERT_TRUE(chain.ok) << chain.out;
        auto series = Sample({{Move_Aamodel, P_AAMODEL, 1, 0}}, 100000, seed, [] {
            return std::vector<double>{Value(P_AAMODEL)};
        });
        ASSERT_EQ(series.size(), 1u);
        std::vector<int> model;
        for (double v : series[0])
            model.push_back((int)v);
        auto x2 = CorrectedChiSquare(model, std::vector<double>(10, 0.1), 20);
        // 9 degrees of freedom: 0.1% critical value 27.9.
        EXPECT_LT(x2.corrected, 27.9) << x2.x2 << " / " << x2.tau;
    }
}

// ---------------------------------------------------------------------------
// Single proposals
// ---------------------------------------------------------------------------
struct Proposal {
    double lnPrior = 0.0;
    double lnProposal = 0.0;
    int result = -1;
};

Proposal ProposeOnce(ProposalFn fn, int kind, int *seed, double tuning = 0.0)
{
    Param *p = MoveChain::OfKind(kind);
    EXPECT_NE(p, nullptr);
    Proposal r;
    if (p == nullptr)
        return r;
    std::vector<double> t = MoveChain::Tuning(fn, p);
    double mvp[2] = {t[0], t[1]};
    if (tuning != 0.0)
        mvp[0] = tuning;
    MoveChain::CopyAndFlip();
    abortMove = 0;
    r.result = fn(p, 0, seed, &r.lnPrior, &r.lnProposal, mvp);
    EXPECT_EQ(abortMove, 0);
    return r;
}

struct FlatCase {
    const char *label;
    std::string data;
    std::string commands;
    ProposalFn fn;
    int kind;
    bool proposalRatioZero;        // symmetric proposals: both ratios exactly 0
};
// The listing shows a case by its label.
std::ostream &operator<<(std::ostream &os, const FlatCase &c) { return os << c.label; }

class FlatPrior : public ::testing::TestWithParam<FlatCase> {};

// With every prior number 1 (or a uniform prior) the prior ratio is exactly 0.0.
TEST_P(FlatPrior, PriorRatioIsExactlyZero)
{
    const FlatCase &c = GetParam();
    MoveChain chain(c.data, c.commands);
    ASSERT_TRUE(chain.ok) << chain.out;
    int seed = 17;
    for (int i = 0; i < 20; i++) {
        Proposal r = ProposeOnce(c.fn, c.kind, &seed);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.lnPrior, 0.0);
        if (c.proposalRatioZero) {
            EXPECT_EQ(r.lnProposal, 0.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moves, FlatPrior,
    ::testing::Values(FlatCase{"ratemult", Dna(400),
                               "charset first = 1-100;\ncharset second = 101-400;\n"
                               "partition halves = 2: first, second;\nset partition = halves;\nprset ratepr=variable;",
                               Move_RateMult_Dir, P_RATEMULT, false},
                      FlatCase{"revmat", Dna(), "lset nst=6;", Move_Revmat_Dir, P_REVMAT, false},
                      FlatCase{"aarevmat", Protein(), "prset aamodelpr=fixed(gtr);", Move_Revmat_Dir, P_REVMAT, false},
                      FlatCase{"statefreqs", Dna(), "", Move_Statefreqs_Dir, P_PI, false},
                      FlatCase{"tratio", Dna(), "lset nst=2;", Move_Tratio_Dir, P_TRATIO, false},
                      FlatCase{"pinvar", Dna(), "lset rates=invgamma;", Move_Pinvar, P_PINVAR, true},
                      FlatCase{"adgamma", Dna(), "lset rates=adgamma;", Move_AdgCorr, P_CORREL, true},
                      FlatCase{"symdir_uniform_binary", Binary(), "prset symdirihyperpr=uniform(0,20);",
                               Move_SymDir_M, P_PI, false}),
    [](const ::testing::TestParamInfo<FlatCase> &i) { return std::string(i.param.label); });

// The omega moves' prior ratio is the ratio of the density of omega when
// omega / (1 + omega) is Beta(a, b): the beta prime density
// omega^(a - 1) (1 + omega)^(-a - b) / B(a, b). Under the default (1, 1) it
// is 2 ln((1 + omega) / (1 + omega')), not 0. The slider's proposal ratio is
// exactly 0, the multiplier's ln(omega' / omega).
struct OmegaRatioCase {
    const char *label;
    std::string commands;
    ProposalFn fn;
    double a, b;
};
std::ostream &operator<<(std::ostream &os, const OmegaRatioCase &c) { return os << c.label; }

class OmegaPriorRatio : public ::testing::TestWithParam<OmegaRatioCase> {};

TEST_P(OmegaPriorRatio, IsTheRatioOfTheBetaPrimeDensities)
{
    const OmegaRatioCase &c = GetParam();
    MoveChain chain(Dna(), c.commands);
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *p = MoveChain::OfKind(P_OMEGA);
    ASSERT_EQ(p->paramSubtype, OMEGA_DIR);
    auto lnBetaPrime = [&c](double w) { return (c.a - 1.0) * std::log(w) - (c.a + c.b) * std::log(1.0 + w); };
    int seed = 17;
    for (double start : {0.02, 0.4, 1.0, 3.0, 250.0, 999.0}) {
        for (int i = 0; i < 5; i++) {
            MoveChain::Values(p)[0] = start;
            Proposal r = ProposeOnce(c.fn, P_OMEGA, &seed);
            ASSERT_EQ(r.result, 0);
            const double w = MoveChain::Values(p)[0];
            EXPECT_NEAR(r.lnPrior, lnBetaPrime(w) - lnBetaPrime(start), 1e-12 * (1.0 + std::fabs(r.lnPrior)))
                << start << " -> " << w;
            if (c.fn == Move_Omega)
                EXPECT_EQ(r.lnProposal, 0.0);
            else
                EXPECT_DOUBLE_EQ(r.lnProposal, std::log(w / start));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moves, OmegaPriorRatio,
    ::testing::Values(OmegaRatioCase{"slider_default_1_1", "lset nucmodel=codon;", Move_Omega, 1.0, 1.0},
                      OmegaRatioCase{"multiplier_default_1_1", "lset nucmodel=codon;", Move_Omega_M, 1.0, 1.0},
                      OmegaRatioCase{"slider_dirichlet_2_5", "lset nucmodel=codon;\nprset omegapr=dirichlet(2,5);",
                                     Move_Omega, 2.0, 5.0},
                      OmegaRatioCase{"multiplier_dirichlet_2_5",
                                     "lset nucmodel=codon;\nprset omegapr=dirichlet(2,5);", Move_Omega_M, 2.0, 5.0}),
    [](const ::testing::TestParamInfo<OmegaRatioCase> &i) { return std::string(i.param.label); });

// A step so wide that components fall below the floor of 1e-4: they are
// raised to it before the vector is normalised, and the ratio stays finite.
TEST(StatefreqsDir, ComponentsBelowTheFloorAreRaisedBeforeNormalising)
{
    MoveChain chain(Dna(), "");
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *p = MoveChain::OfKind(P_PI);
    int seed = 21, floored = 0;
    for (int i = 0; i < 200; i++) {
        Proposal r = ProposeOnce(Move_Statefreqs_Dir, P_PI, &seed, 0.05);
        EXPECT_TRUE(std::isfinite(r.lnProposal));
        EXPECT_TRUE(std::isfinite(r.lnPrior));
        const double *f = MoveChain::SubValues(p);
        double sum = 0.0, least = 1.0;
        for (int k = 0; k < 4; k++) {
            sum += f[k];
            least = std::min(least, f[k]);
        }
        EXPECT_NEAR(sum, 1.0, 1e-12);
        // The floor divided by a sum of at most 1 + 3e-4.
        EXPECT_GE(least, 0.0001 / (1.0 + 3 * 0.0001) * (1.0 - 1e-12));
        if (least < 0.0001)
            floored++;
    }
    EXPECT_GT(floored, 0);
}

// Rates 1 and 3 on divisions of 100 and 300 characters give multipliers 0.4
// and 1.2 (a weighted mean of 1); the move keeps that mean in every sample.
TEST(RateMultDir, MultipliersKeepAWeightedMeanOfOne)
{
    MoveChain chain(Dna(400), "charset first = 1-100;\ncharset second = 101-400;\n"
                              "partition halves = 2: first, second;\nset partition = halves;\nprset ratepr=variable;");
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *p = MoveChain::OfKind(P_RATEMULT);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->nValues, 2);
    double *sub = MoveChain::SubValues(p);
    EXPECT_EQ(sub[0], 100.0);
    EXPECT_EQ(sub[1], 300.0);
    sub[3] = 3.0;
    // A step so concentrated that the proportions hardly move.
    int seed = 3;
    Proposal r = ProposeOnce(Move_RateMult_Dir, P_RATEMULT, &seed, 1e9);
    ASSERT_EQ(r.result, 0);
    const double *v = MoveChain::Values(p);
    sub = MoveChain::SubValues(p);
    EXPECT_EQ(sub[2], 1.0);        // the first rate stays 1
    EXPECT_NEAR(v[0], 0.4, 1e-4);
    EXPECT_NEAR(v[1], 1.2, 1e-4);
    EXPECT_NEAR(v[1] / v[0], sub[3], 1e-12);

    for (int i = 0; i < 200; i++) {
        ASSERT_EQ(ProposeOnce(Move_RateMult_Dir, P_RATEMULT, &seed).result, 0);
        v = MoveChain::Values(p);
        EXPECT_NEAR(100.0 * v[0] + 300.0 * v[1], 400.0, 1e-9);
    }
}

// The Hastings ratio of the pair move against the two beta densities,
// computed here with the standard library's lgamma.
TEST(TratioDir, HastingsRatioIsTheRatioOfTheTwoBetaDensities)
{
    MoveChain chain(Dna(), "lset nst=2;\nprset tratiopr=beta(2,5);");
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *p = MoveChain::OfKind(P_TRATIO);
    MoveChain::Values(p)[0] = 2.5;
    const double alpha = 50.0;
    auto lnBeta = [](double x, double a, double b) {
        return std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + (a - 1) * std::log(x) +
               (b - 1) * std::log(1 - x);
    };
    for (int seed : {1, 9, 123}) {
        MoveChain::Values(p)[0] = 2.5;
        Proposal r = ProposeOnce(Move_Tratio_Dir, P_TRATIO, &seed, alpha);
        const double x = 2.5 / 3.5;
        const double k = MoveChain::Values(p)[0];
        const double y = k / (1.0 + k);
        EXPECT_NEAR(r.lnProposal,
                    lnBeta(x, alpha * y, alpha * (1 - y)) - lnBeta(y, alpha * x, alpha * (1 - x)), 1e-8);
        EXPECT_NEAR(r.lnPrior, std::log(y) + 4 * std::log(1 - y) - std::log(x) - 4 * std::log(1 - x), 1e-10);
    }
}

// On amino acids the same tuning value gives a step 1000 times more
// concentrated: its proposal ratio on 190 rates stays small.
TEST(RevmatDir, AminoAcidStepIsConcentrated)
{
    MoveChain chain(Protein(), "prset aamodelpr=fixed(gtr);");
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *p = MoveChain::OfKind(P_REVMAT);
    ASSERT_EQ(p->nValues, 190);
    std::vector<double> before(MoveChain::Values(p), MoveChain::Values(p) + 190);
    int seed = 7;
    ProposeOnce(Move_Revmat_Dir, P_REVMAT, &seed, 500.0);
    double maxRel = 0.0, sum = 0.0;
    for (int i = 0; i < 190; i++) {
        double v = MoveChain::Values(p)[i];
        sum += v;
        maxRel = std::max(maxRel, std::fabs(v / before[i] - 1.0));
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
    // alpha x_i = 500000 / 190: a relative sd of about 0.02 per rate.
    EXPECT_LT(maxRel, 0.15);
    EXPECT_GT(maxRel, 0.0);
}

// Move_SymDir_M's Dirichlet term against the densities of the multistate
// vectors; the beta categories follow the new value as pairs (b, 1 - b).
TEST(SymDirM, PriorRatioCarriesTheMultistateDensitiesAndTheBetaPairs)
{
    MoveChain chain(Standard(), "prset symdirihyperpr=exponential(2);");
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *p = MoveChain::OfKind(P_PI);
    ASSERT_EQ(p->nSympi, 2);
    const double oldValue = MoveChain::Values(p)[0];
    int seed = 31;
    Proposal r = ProposeOnce(Move_SymDir_M, P_PI, &seed);
    const double newValue = MoveChain::Values(p)[0];
    const double *sub = MoveChain::SubValues(p);
    double expected = (oldValue - newValue) * 2.0;
    for (int i = 0; i < p->nSympi; i++) {
        int n = p->sympinStates[i];
        const double *f = sub + p->sympiIndex[i];
        double lnNew = std::lgamma(n * newValue) - n * std::lgamma(newValue);
        double lnOld = std::lgamma(n * oldValue) - n * std::lgamma(oldValue);
        for (int j = 0; j < n; j++) {
            lnNew += (newValue - 1) * std::log(f[j]);
            lnOld += (oldValue - 1) * std::log(f[j]);
        }
        expected += lnNew - lnOld;
    }
    EXPECT_NEAR(r.lnPrior, expected, 1e-9);
    EXPECT_DOUBLE_EQ(r.lnProposal, std::log(newValue / oldValue));
    const int nBeta = modelInfo[p->relParts[0]].numBetaCats;
    ASSERT_GE(p->sympiIndex[0], 2 * nBeta);
    std::vector<double> q(nBeta);
    DiscreteBeta(newValue, newValue, q.data(), nBeta);
    for (int j = 0; j < nBeta; j++) {
        EXPECT_EQ(sub[2 * j], q[j]);
        EXPECT_EQ(sub[2 * j + 1], 1.0 - q[j]);
    }
}

// Without multistate characters the prior ratio is the exponential term alone.
TEST(SymDirM, BinaryCharactersOnlyGiveTheExponentialTermAlone)
{
    MoveChain chain(Binary(), "prset symdirihyperpr=exponential(2);");
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *p = MoveChain::OfKind(P_PI);
    ASSERT_EQ(p->nSympi, 0);
    const double oldValue = MoveChain::Values(p)[0];
    int seed = 8;
    Proposal r = ProposeOnce(Move_SymDir_M, P_PI, &seed);
    EXPECT_EQ(r.lnPrior, (oldValue - MoveChain::Values(p)[0]) * 2.0);
}

// A uniform shape prior wider than [1e-4, 200] is still bounded by it.
TEST(GammaShapeM, UniformPriorIsBoundedBy200AndTheRatesFollow)
{
    MoveChain chain(Dna(), "lset rates=gamma;\nprset shapepr=uniform(0.00001,500);");
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *p = MoveChain::OfKind(P_SHAPE);
    int seed = 50;
    for (int i = 0; i < 50; i++) {
        MoveChain::Values(p)[0] = 199.0;
        Proposal r = ProposeOnce(Move_GammaShape_M, P_SHAPE, &seed, 4.0);
        double v = MoveChain::Values(p)[0];
        EXPECT_LE(v, 200.0);
        EXPECT_EQ(r.lnPrior, 0.0);
        EXPECT_DOUBLE_EQ(r.lnProposal, std::log(v / 199.0));
        std::vector<double> rates(p->nSubValues);
        ASSERT_EQ(DiscreteGamma(rates.data(), v, v, p->nSubValues, 0), 0);
        for (int i = 0; i < p->nSubValues; i++)
            EXPECT_EQ(MoveChain::SubValues(p)[i], rates[i]);
        MoveChain::Values(p)[0] = 0.0002;
        ProposeOnce(Move_GammaShape_M, P_SHAPE, &seed, 4.0);
        EXPECT_GE(MoveChain::Values(p)[0], (double)0.0001f);
    }
}

// The pick never keeps the current model, every other one has 1/9, and the
// state frequencies follow the new model.
TEST(Aamodel, NeverProposesTheCurrentModelAndCopiesItsFrequencies)
{
    MoveChain chain(Protein(), "prset aamodelpr=mixed;");
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *p = MoveChain::OfKind(P_AAMODEL);
    Param *pi = MoveChain::OfKind(P_PI);
    ASSERT_NE(pi, nullptr);
    std::vector<int> counts(10, 0);
    const int n = 9000;
    int seed = 12345;
    for (int i = 1; i <= n; i++) {
        MoveChain::Values(p)[0] = 4.0;
        Proposal r = ProposeOnce(Move_Aamodel, P_AAMODEL, &seed);
        EXPECT_EQ(r.lnProposal, 0.0);
        EXPECT_EQ(r.lnPrior, 0.0);
        int m = (int)MoveChain::Values(p)[0];
        counts[m]++;
        if (i <= 20) {
            const double *f = MoveChain::SubValues(pi);
            for (int i = 0; i < 20; i++)
                EXPECT_EQ(f[i], m == 0 ? 0.05 : aaModelTables[m].pi[i]);
        }
    }
    EXPECT_EQ(counts[4], 0);
    for (int m = 0; m < 10; m++)
        if (m != 4) {
            EXPECT_NEAR(counts[m] / (double)n, 1.0 / 9.0, 4.0 * std::sqrt(1.0 / 9.0 * 8.0 / 9.0 / n)) << m;
        }
}

// Every node of the division's tree is marked, and the eigen systems as the
// move's row says.
struct MarkCase {
    const char *label;
    std::string commands;
    ProposalFn fn;
    int kind;
    int cijkMarked;
};
// The listing shows a case by its label.
std::ostream &operator<<(std::ostream &os, const MarkCase &c) { return os << c.label; }

class Marks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(Marks, EveryNodeAndTheEigenSystemsAsStated)
{
    const MarkCase &c = GetParam();
    MoveChain chain(Dna(), c.commands);
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *p = MoveChain::OfKind(c.kind);
    MoveChain::CopyAndFlip();
    Tree *t = MoveChain::CurrentTree();
    for (int i = 0; i < t->nNodes; i++)
        t->allDownPass[i]->upDateCl = t->allDownPass[i]->upDateTi = 0;
    modelInfo[0].upDateCijk[0][curState[0]] = 0;
    double lnPrior = 0.0, lnProposal = 0.0, mvp[2] = {0.5, 0.0};
    int seed = 5;
    abortMove = 0;
    ASSERT_EQ(c.fn(p, 0, &seed, &lnPrior, &lnProposal, mvp), 0);
    for (int i = 0; i < t->nNodes; i++) {
        EXPECT_EQ(t->allDownPass[i]->upDateCl, 1);
        EXPECT_EQ(t->allDownPass[i]->upDateTi, 1);
    }
    EXPECT_EQ(modelInfo[0].upDateCijk[0][curState[0]], c.cijkMarked);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, Marks,
    ::testing::Values(MarkCase{"revmat", "lset nst=6;", Move_Revmat_Dir, P_REVMAT, 1},
                      MarkCase{"statefreqs", "", Move_Statefreqs_Dir, P_PI, 1},
                      MarkCase{"tratio", "lset nst=2;", Move_Tratio_Dir, P_TRATIO, 1},
                      // One eigen system: the shape leaves it alone.
                      MarkCase{"shape_one_eigen_system", "lset nst=6 rates=gamma;", Move_GammaShape_M, P_SHAPE, 0},
                      // Covarion: one eigen system per gamma category.
                      MarkCase{"shape_covarion", "lset rates=gamma covarion=yes;", Move_GammaShape_M, P_SHAPE, 1},
                      MarkCase{"pinvar", "lset rates=invgamma;", Move_Pinvar, P_PINVAR, 0},
                      MarkCase{"adgamma", "lset rates=adgamma;", Move_AdgCorr, P_CORREL, 0},
                      MarkCase{"switch", "lset covarion=yes;", Move_Switch, P_SWITCH, 1},
                      MarkCase{"omega", "lset nucmodel=codon;", Move_Omega, P_OMEGA, 1}),
    [](const ::testing::TestParamInfo<MarkCase> &i) { return std::string(i.param.label); });

}  // namespace
