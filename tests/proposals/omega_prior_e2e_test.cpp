// The omega moves alone sample their priors through the whole program: the
// slider and the multiplier of the one omega of Omegavar "Equal", whose
// printed prior is a Dirichlet on the nonsynonymous and synonymous rates as
// proportions of their sum, and the omega-mixture moves under the priors of
// Ny98, M3 and M10. A codon matrix without stop codons, data=no,
// fixed equal state frequencies, props zeroing every rate but the omega
// moves', one chain from two fixed seeds. The .p file is read back; after 10%
// burn-in, with 20 batch means, each statistic lies within 5 standard errors
// of its closed form with an effective sample size of at least 200, and the
// relations that hold on every line are checked on every line. Shortened in
// the sanitizer build, where only the runs and the per-line checks count.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "numeric/numeric.h"
#include "proposals/propsrun.h"

namespace {

using namespace propsrun;
using priorsampling::AfterBurnin;

// The numbers props shows for rows 26 to 31 (those of rows 24 and 25 are
// in propsrun.h).
constexpr int kOmegaBetaM = 19;
constexpr int kOmegaCat = 20;
constexpr int kOmegaGammaM = 21;
constexpr int kOmegaNeu = 22;
constexpr int kOmegaPos = 23;
constexpr int kOmegaPur = 24;

// M10's beta and gamma numbers live in the interval of their printed
// uniform prior, Uniform(0, 20), above the moves' floor 0.05.
constexpr double kM10Min = 0.05;
constexpr double kM10Max = 20.0;
// The means of M10's gamma shape and rate, uniform on the part of
// [0.05, 20]^2 whose 95% point is at most 100: omega_reference.py, its
// output in omega_reference.txt.
constexpr double kGammaMeanShape = 10.0042105707;
constexpr double kGammaMeanRate = 10.0779959787;
// U(0.05, 20).
constexpr double kM10Mean = (kM10Min + kM10Max) / 2.0;

// The bounds of the one omega of "Equal".
constexpr double kOmegaMin = (double)0.01f;
constexpr double kOmegaMax = 1000.0;
// omegapr=dirichlet(a,b): omega / (1 + omega) ~ Beta(a, b) truncated to the
// image of [kOmegaMin, kOmegaMax]: under (1, 1) uniform there, with the mean
// of its ends and P(omega < 1) = P(x < 1/2) in closed form; under (2, 5)
// from omega_reference.py, its output in omega_reference.txt.
constexpr double kProportionMin = kOmegaMin / (1.0 + kOmegaMin);
constexpr double kProportionMax = kOmegaMax / (1.0 + kOmegaMax);
constexpr double kEqual11Mean = (kProportionMin + kProportionMax) / 2.0;
constexpr double kEqual11BelowOne = (0.5 - kProportionMin) / (kProportionMax - kProportionMin);
constexpr double kEqual25Mean = 0.2861145953;
constexpr double kEqual25BelowOne = 0.8904681448;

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

// One sample line by column name.
using Line = std::map<std::string, double>;

struct Statistic {
    std::string what;
    std::function<double(const Line &)> f;
    double mean;
};

double Col(const Line &l, const std::string &name)
{
    auto it = l.find(name);
    return it == l.end() ? NAN : it->second;
}
std::function<double(const Line &)> Column(const std::string &name)
{
    return [name](const Line &l) { return Col(l, name); };
}
std::function<double(const Line &)> Spread(const std::string &name, double centre)
{
    return [name, centre](const Line &l) { return (Col(l, name) - centre) * (Col(l, name) - centre); };
}

double OmegaProportion(const Line &l)
{
    return Col(l, "omega") / (1.0 + Col(l, "omega"));
}
double OmegaBelowOne(const Line &l)
{
    return Col(l, "omega") < 1.0 ? 1.0 : 0.0;
}

double M3Sum(const Line &l)
{
    return Col(l, "omega(1)") + Col(l, "omega(2)") + Col(l, "omega(3)");
}

// A relation that must hold on every line; empty when it does.
using LineCheck = std::function<std::string(const Line &)>;

struct OmegaCase {
    const char *label;
    std::string commands;
    std::vector<PropsMove> moves;
    int ngen;
    std::vector<Statistic> stats;
    LineCheck check;
    std::string printed;    // a text the run must print; empty for none
    int timesPrinted = 2;   // how often
};

std::ostream &operator<<(std::ostream &os, const OmegaCase &c) { return os << c.label; }

const std::string kCodon = "lset nucmodel=codon omegavar=";
const std::string kEqualFreqs = "\nprset statefreqpr=fixed(equal);";

// The omega of "Equal" within its bounds (printed with 6 decimals).
std::string EqualCheck(const Line &l)
{
    if (!(Col(l, "omega") >= kOmegaMin - 5e-7 && Col(l, "omega") <= kOmegaMax))
        return "omega outside [0.01, 1000]";
    return "";
}

// The statement of the Dirichlet prior of "Equal" as a run prints it.
std::string EqualPrinted(const std::string &numbers)
{
    const std::string lead = "                        ";
    return lead + "Nonsynonymous and synonymous rates, expressed\n" + lead + "as proportions of the rate sum, have a\n" +
           lead + "Dirichlet(" + numbers + ") prior\n";
}

std::string Ny98Check(const Line &l)
{
    if (Col(l, "omega(N)") != 1.0)
        return "omega(N) is not 1";
    if (!(Col(l, "omega(-)") >= 0.0 && Col(l, "omega(-)") <= 1.0 && Col(l, "omega(+)") >= 1.0))
        return "omegas out of order";
    return "";
}

std::string M3Check(const Line &l)
{
    double w1 = Col(l, "omega(1)"), w2 = Col(l, "omega(2)"), w3 = Col(l, "omega(3)");
    if (!(0.0 <= w1 && w1 <= w2 && w2 <= w3 && w3 <= 1000.0))
        return "omegas out of order";
    return "";
}

// The omegas are the beta quantiles and 1 plus the gamma category means of
// the printed numbers (6 decimals), and the numbers lie in [0.05, 20].
std::string M10Check(const Line &l)
{
    double a = Col(l, "beta(alpha)"), b = Col(l, "beta(beta)");
    double shape = Col(l, "gamma(alpha)"), rate = Col(l, "gamma(beta)");
    for (double x : {a, b, shape, rate})
        if (!(x >= kM10Min - 5e-7 && x <= kM10Max + 5e-7))
            return "a beta or gamma number outside [0.05, 20]";
    if (PointGamma(0.95, shape, rate) > 100.0 + 1e-3)
        return "the gamma's 95% point above 100";
    double beta[4], gamma[4];
    DiscreteBeta(a, b, beta, 4);
    if (DiscreteGamma(gamma, shape, rate, 4, 0) != 0)
        return "DiscreteGamma failed";
    for (int i = 0; i < 4; i++) {
        double wb = Col(l, "omega(" + std::to_string(i + 1) + ")");
        double wg = Col(l, "omega(" + std::to_string(i + 5) + ")");
        if (std::fabs(wb - beta[i]) > 1e-5 + 1e-3 * beta[i])
            return "omega(" + std::to_string(i + 1) + ") is not the beta quantile";
        if (std::fabs(wg - (1.0 + gamma[i])) > 1e-5 + 1e-4 * wg || wg < 1.0)
            return "omega(" + std::to_string(i + 5) + ") is not 1 + the gamma category mean";
    }
    if (std::fabs(Col(l, "pi(1)") + Col(l, "pi(2)") - 1.0) > 2e-6)
        return "the two weights do not sum to 1";
    return "";
}

std::vector<OmegaCase> Cases()
{
    // Windows raised for mixing: omega(-) to the largest props accepts, the
    // ratio slider well above its default for its heavy tail.
    const std::vector<PropsMove> ny98 = {{kOmegaPur, {"1"}}, {kOmegaPos, {"2"}}, {kOmegaCat, {"10"}}};
    const std::vector<PropsMove> m3 = {
        {kOmegaPur, {"1"}}, {kOmegaNeu, {"2"}}, {kOmegaPos, {"3"}}, {kOmegaCat, {"10"}}};
    const std::vector<Statistic> equal11 = {{"omega / (1 + omega)", OmegaProportion, kEqual11Mean},
                                            {"omega < 1", OmegaBelowOne, kEqual11BelowOne}};
    const std::vector<Statistic> equal25 = {{"omega / (1 + omega)", OmegaProportion, kEqual25Mean},
                                            {"omega < 1", OmegaBelowOne, kEqual25BelowOne}};
    const std::string beta25 = "\nprset omegapr=dirichlet(2,5);";
    return {
        // Each move of the one omega alone, under the default prior and under
        // (2, 5); the slider's window raised from 1 to 5 for the long tail
        // of omega.
        {"equal_slider_default_1_1", kCodon + "equal;" + kEqualFreqs, {{kOmegaSlider, {"5"}}}, 300000, equal11,
         EqualCheck, EqualPrinted("1.00,1.00"), 1},
        {"equal_multiplier_default_1_1", kCodon + "equal;" + kEqualFreqs, {{kOmegaMult, {""}}}, 300000, equal11,
         EqualCheck, EqualPrinted("1.00,1.00"), 1},
        {"equal_slider_dirichlet_2_5", kCodon + "equal;" + kEqualFreqs + beta25, {{kOmegaSlider, {""}}}, 300000,
         equal25, EqualCheck, EqualPrinted("2.00,5.00"), 1},
        {"equal_multiplier_dirichlet_2_5", kCodon + "equal;" + kEqualFreqs + beta25, {{kOmegaMult, {""}}}, 300000,
         equal25, EqualCheck, EqualPrinted("2.00,5.00"), 1},
        // omega(-) ~ U(0, 1); omega(+) - 1 ~ Exp(1); the frequencies
        // Dirichlet(1, 1, 1): means 1/3, variances 1/18.
        {"ny98_defaults", kCodon + "ny98;" + kEqualFreqs, ny98, 1000000,
         {{"omega(-)", Column("omega(-)"), 0.5},
          {"omega(-) spread", Spread("omega(-)", 0.5), 1.0 / 12.0},
          {"omega(+)", Column("omega(+)"), 2.0},
          {"pi(-)", Column("pi(-)"), 1.0 / 3.0},
          {"pi(+)", Column("pi(+)"), 1.0 / 3.0},
          {"pi(-) spread", Spread("pi(-)", 1.0 / 3.0), 1.0 / 18.0}},
         Ny98Check, ""},
        // omega(-) ~ Beta(2, 5), mean 2/7; omega(+) ~ U(1, 10).
        {"ny98_beta_2_5_uniform_1_10",
         kCodon + "ny98;" + kEqualFreqs + "\nprset ny98omega1pr=beta(2,5) ny98omega3pr=uniform(1,10);", ny98, 1000000,
         {{"omega(-)", Column("omega(-)"), 2.0 / 7.0},
          {"omega(+)", Column("omega(+)"), 5.5},
          {"omega(+) spread", Spread("omega(+)", 5.5), 81.0 / 12.0}},
         Ny98Check, ""},
        // The prior 36 / (1 + S)^4: S / (1 + S) ~ Beta(3, 1), P(S < 1) = 1/8,
        // and omega_i / S uniform on the ordered simplex: 1/9, 5/18, 11/18.
        {"m3_defaults", kCodon + "m3;" + kEqualFreqs, m3, 1500000,
         {{"S / (1 + S)", [](const Line &l) { return M3Sum(l) / (1.0 + M3Sum(l)); }, 0.75},
          {"S < 1", [](const Line &l) { return M3Sum(l) < 1.0 ? 1.0 : 0.0; }, 0.125},
          {"omega(1) / S", [](const Line &l) { return Col(l, "omega(1)") / M3Sum(l); }, 1.0 / 9.0},
          {"omega(2) / S", [](const Line &l) { return Col(l, "omega(2)") / M3Sum(l); }, 5.0 / 18.0},
          {"omega(3) / S", [](const Line &l) { return Col(l, "omega(3)") / M3Sum(l); }, 11.0 / 18.0},
          {"pi(1)", Column("pi(1)"), 1.0 / 3.0},
          {"pi(3)", Column("pi(3)"), 1.0 / 3.0}},
         M3Check, ""},
        {"m3_codoncatfreqs_dirichlet_2_3_5", kCodon + "m3;" + kEqualFreqs + "\nprset codoncatfreqs=dirichlet(2,3,5);",
         {{kOmegaCat, {"10"}}}, 300000,
         {{"pi(1)", Column("pi(1)"), 0.2}, {"pi(2)", Column("pi(2)"), 0.3}, {"pi(3)", Column("pi(3)"), 0.5}},
         M3Check, ""},
        // Each beta number U(0.05, 20); the gamma pair uniform where its 95%
        // point is at most 100; the weight of the beta part U(0, 1). The run
        // prints the beta's and the gamma's prior.
        {"m10_defaults", kCodon + "m10;" + kEqualFreqs,
         {{kOmegaBetaM, {"2"}}, {kOmegaGammaM, {"2"}}, {kOmegaCat, {"10"}}}, 600000,
         {{"beta(alpha)", Column("beta(alpha)"), kM10Mean},
          {"beta(beta)", Column("beta(beta)"), kM10Mean},
          {"beta(alpha) spread", Spread("beta(alpha)", kM10Mean),
           (kM10Max - kM10Min) * (kM10Max - kM10Min) / 12.0},
          {"gamma(alpha)", Column("gamma(alpha)"), kGammaMeanShape},
          {"gamma(beta)", Column("gamma(beta)"), kGammaMeanRate},
          {"pi(1)", Column("pi(1)"), 0.5},
          {"pi(1) spread", Spread("pi(1)", 0.5), 1.0 / 12.0}},
         M10Check, "                         independent Uniform(0.00,20.00) priors\n"},
    };
}

class OmegaPriorE2e : public ::testing::TestWithParam<OmegaCase> {};

TEST_P(OmegaPriorE2e, OmegaMovesSampleTheirPrior)
{
    const OmegaCase &c = GetParam();
    for (int seed : {11, 20261226}) {
        SCOPED_TRACE(seed);
        Samples s = RunAlone(Codons(), c.commands, c.moves, Scaled(c.ngen), 10, seed);
        ASSERT_FALSE(s.p.rows.empty()) << s.result.out;
        EXPECT_EQ(s.result.err.find("Sanitizer"), std::string::npos) << s.result.err;
        EXPECT_EQ(s.result.err.find("runtime error"), std::string::npos) << s.result.err;
        if (!c.printed.empty()) {
            EXPECT_EQ(CountOf(s.result.out, c.printed), c.timesPrinted) << s.result.out;
        }
        std::vector<Line> lines;
        for (const std::vector<double> &row : s.p.rows) {
            Line l;
            for (size_t i = 0; i < row.size() && i < s.p.columns.size(); i++)
                l[s.p.columns[i]] = row[i];
            lines.push_back(l);
        }
        int bad = 0;
        for (size_t i = 0; i < lines.size() && bad < 5; i++) {
            std::string why = c.check(lines[i]);
            if (!why.empty()) {
                ADD_FAILURE() << "line " << i << ": " << why;
                bad++;
            }
        }
        if (CLD_SANITIZED)
            continue;
        std::vector<Line> kept = AfterBurnin(lines, 0.1);
        for (const Statistic &st : c.stats) {
            std::vector<double> x;
            for (const Line &l : kept)
                x.push_back(st.f(l));
            EXPECT_TRUE(MeanMatches(x, st.mean, st.what));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Models, OmegaPriorE2e, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<OmegaCase> &i) { return std::string(i.param.label); });

}  // namespace
