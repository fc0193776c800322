// Each move on a substitution-model parameter alone samples its prior through
// the whole program: props zeroes every rate but the move's and "mcmc
// data=no" runs one chain from two fixed seeds. The .p file is read back;
// after 10% burn-in, with 20 batch means, every mean lies within 5 standard
// errors of its closed form with an effective sample size of at least 200.
// The two moves of omega are tested with the omega mixtures, in
// omega_prior_e2e_test.cpp.
// Shortened in the sanitizer build, where only the runs themselves count.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "proposals/propsrun.h"

namespace {

using namespace propsrun;
using priorsampling::AfterBurnin;

std::string Nexus(const std::string &format, const std::vector<std::string> &rows)
{
    std::string s = "#NEXUS\nbegin data;\ndimensions ntax=" + std::to_string(rows.size()) +
                    " nchar=" + std::to_string(rows[0].size()) + ";\nformat " + format + ";\nmatrix\n";
    for (size_t i = 0; i < rows.size(); i++)
        s += std::string(1, (char)('A' + i)) + " " + rows[i] + "\n";
    return s + ";\nend;\n";
}

// Five taxa of DNA without a stop codon in the first frame.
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

// Characters of 3 and 4 states and two binary ones.
std::string Standard()
{
    return Nexus("datatype=standard", {"0101", "1010", "2211", "0300", "1201"});
}

const std::string kTwoDivisions = "charset first = 1-100;\ncharset second = 101-400;\n"
                                  "partition halves = 2: first, second;\nset partition = halves;\n"
                                  "prset applyto=(all) ratepr=variable;";

// The mean of a column, or of its squared distance from a centre.
struct ColumnMean {
    std::string column;
    double mean;
    bool squared = false;
    double centre = 0.0;
};

struct E2eCase {
    const char *label;
    std::string data;
    std::string commands;
    std::vector<PropsMove> moves;
    int ngen;
    std::vector<ColumnMean> means;
};

std::ostream &operator<<(std::ostream &os, const E2eCase &c) { return os << c.label; }

double Sq(double x) { return x * x; }
double DirVar(double a, double sum) { return a * (sum - a) / (sum * sum * (sum + 1.0)); }

const double kShapeMean = ((double)0.0001f + 200.0) / 2.0;

std::vector<E2eCase> Cases()
{
    return {
        // Each frequency Beta(1, 3): mean 1/4, variance 3/80.
        {"statefreqs_default", Dna(), "", {{kStatefreqs, {""}}}, 100000,
         {{"pi(A)", 0.25}, {"pi(T)", 0.25}, {"pi(A)", 3.0 / 80.0, true, 0.25}}},
        // Dirichlet(2, 3, 4, 5): means a/14.
        {"statefreqs_dirichlet_2_3_4_5", Dna(), "prset statefreqpr=dirichlet(2,3,4,5);", {{kStatefreqs, {""}}},
         100000, {{"pi(A)", 2 / 14.0}, {"pi(C)", 3 / 14.0}, {"pi(G)", 4 / 14.0}, {"pi(T)", 5 / 14.0},
                  {"pi(T)", DirVar(5, 14), true, 5 / 14.0}}},
        {"revmat_nst6", Dna(), "lset nst=6;", {{kRevmat, {""}}}, 300000,
         {{"r(A<->C)", 1 / 6.0}, {"r(G<->T)", 1 / 6.0}, {"r(A<->C)", DirVar(1, 6), true, 1 / 6.0}}},
        {"revmat_dirichlet_1_2_1_1_2_1", Dna(), "lset nst=6;\nprset revmatpr=dirichlet(1,2,1,1,2,1);",
         {{kRevmat, {""}}}, 300000, {{"r(A<->C)", 1 / 8.0}, {"r(A<->G)", 2 / 8.0}, {"r(C<->T)", 2 / 8.0}}},
        // The proportion of transitions U(0, 1), and Beta(2, 5) (mean 2/7).
        {"tratio_uniform", Dna(), "lset nst=2;\nreport tratio=dirichlet;", {{kTratio, {""}}}, 100000,
         {{"ti", 0.5}, {"ti", 1.0 / 12.0, true, 0.5}}},
        {"tratio_beta_2_5", Dna(), "lset nst=2;\nreport tratio=dirichlet;\nprset tratiopr=beta(2,5);",
         {{kTratio, {""}}}, 100000, {{"ti", 2.0 / 7.0}}},
        {"symdir_exponential_multistate", Standard(), "prset symdirihyperpr=exponential(2);",
         {{kSymDir, {""}}, {kSymDirMultistate, {""}}}, 500000, {{"symdir", 0.5}}},
        {"shape_uniform", Dna(), "lset rates=gamma;", {{kGammaShape, {""}}}, 200000, {{"alpha", kShapeMean}}},
        {"shape_exponential_2", Dna(), "lset rates=gamma;\nprset shapepr=exponential(2);", {{kGammaShape, {""}}},
         100000, {{"alpha", 0.5}}},
        // The correlation of the autocorrelated gamma, Uniform(-1, 1): mean 0, variance 1/3.
        {"adgamma_correlation_uniform", Dna(), "lset rates=adgamma;", {{kAdgamma, {""}}}, 100000,
         {{"rho", 0.0}, {"rho", 1.0 / 3.0, true, 0.0}}},
        {"pinvar_uniform", Dna(), "lset rates=invgamma;", {{kPinvar, {""}}}, 300000,
         {{"pinvar", 0.5}, {"pinvar", 1.0 / 12.0, true, 0.5}}},
        // A window of 20 crosses [0, 100] in reasonable time.
        {"switch_slider_uniform", Dna(), "lset covarion=yes;", {{kSwitchSlider, {"20"}}}, 200000,
         {{"s(off->on)", 50.0}, {"s(on->off)", 50.0}}},
        {"switch_multiplier_exponential", Dna(), "lset covarion=yes;\nprset covswitchpr=exponential(1);",
         {{kSwitchMult, {""}}}, 200000, {{"s(off->on)", 1.01}, {"s(on->off)", 1.01}}},
    };
}

class SubstPriorE2e : public ::testing::TestWithParam<E2eCase> {};

TEST_P(SubstPriorE2e, MoveAloneSamplesItsPrior)
{
    const E2eCase &c = GetParam();
    for (int seed : {7, 20261226}) {
        SCOPED_TRACE(seed);
        Samples s = RunAlone(c.data, c.commands, c.moves, Scaled(c.ngen), 10, seed);
        ASSERT_FALSE(s.p.rows.empty());
        if (CLD_SANITIZED)
            continue;
        for (const ColumnMean &m : c.means) {
            std::vector<double> x = AfterBurnin(s.p.Column(m.column), 0.1);
            ASSERT_FALSE(x.empty()) << "no column " << m.column;
            if (m.squared)
                for (double &v : x)
                    v = Sq(v - m.centre);
            EXPECT_TRUE(MeanMatches(x, m.mean, m.column + (m.squared ? " spread" : "")));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Moves, SubstPriorE2e, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<E2eCase> &i) { return std::string(i.param.label); });

// The rate multipliers of divisions of 100 and 300 characters: the share of
// the first U(0, 1), and 100 m1 + 300 m2 = 400 in every sample.
TEST(SubstPriorE2e, RateMultipliersKeepTheirWeightedMean)
{
    Samples s = RunAlone(Dna(400), kTwoDivisions, {{kRateMult, {"50"}}}, Scaled(100000), 10, 3);
    std::vector<double> m1 = s.p.Column("m{1}"), m2 = s.p.Column("m{2}");
    ASSERT_FALSE(m1.empty()) << s.result.out;
    ASSERT_EQ(m1.size(), m2.size());
    std::vector<double> share;
    for (size_t i = 0; i < m1.size(); i++) {
        EXPECT_NEAR(100.0 * m1[i] + 300.0 * m2[i], 400.0, 5e-4) << "sample " << i;
        share.push_back(m1[i] / (m1[i] + m2[i]));
    }
    if (CLD_SANITIZED)
        return;
    EXPECT_TRUE(MeanMatches(AfterBurnin(share, 0.1), 0.5, "m1 / (m1 + m2)"));
}

// aamodelpr=mixed: each of the ten models 1/10.
TEST(SubstPriorE2e, AminoAcidModelsOneTenthEach)
{
    Samples s = RunAlone(Protein(), "prset aamodelpr=mixed;", {{kAamodel, {}}}, Scaled(50000), 10, 9);
    std::vector<double> column = AfterBurnin(s.p.Column("aamodel"), 0.1);
    ASSERT_FALSE(column.empty()) << s.result.out;
    if (CLD_SANITIZED)
        return;
    std::vector<int> model;
    for (double v : column)
        model.push_back((int)v);
    auto x2 = priorsampling::CorrectedChiSquare(model, std::vector<double>(10, 0.1), 20);
    EXPECT_LT(x2.corrected, 27.9) << x2.x2 << " / " << x2.tau;      // 9 df, 0.1%
}

}  // namespace
