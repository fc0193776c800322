// LogPrior: the log prior of a chain's current state against values computed
// with SciPy (make_logprior_table.py), for every subtype with a term, on the
// two test trees of that script; the closed forms of the edge cases; the sum
// in any order; and a clock-tree prior that fails. The terms are those whose
// differences the moves' prior ratios are, so that the log prior a chain
// carries over its accepted moves stays this one.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "mcmc/params_fixture.h"
#include "proposals/clocktree.h"

namespace {

// The Dirichlet terms use the program's LnGamma, a Stirling series good to
// about 1e-10; everything else agrees to rounding.
constexpr double kTolerance = 1e-9;

// The trees of the script: five tips each.
Tree *UnrootedTestTree()
{
    return MakeUnrootedCaterpillar(5, {0.1, 0.2, 0.05, 0.3, 0.15, 0.25, 0.12});
}

Tree *ClockTestTree()
{
    return MakeClockCaterpillar({0.1, 0.2, 0.35, 0.5});
}

// The chain parameters of the model with their start values in one chain,
// the values then set by the test, and the branch-length parameter's tree
// in that chain's current copy.
class PriorFixture {
public:
    PriorFixture(const std::vector<int> &types, const std::vector<std::string> &commands,
                 const std::function<void()> &prepare = {})
    {
        SetUpModel(types, commands);
        if (prepare)
            prepare();
        NumberParameters(1);
        EXPECT_EQ(SetChainParams(), 0);
        int seed = 99;
        EXPECT_EQ(FillNormalParams(&seed), 0);
        const Param *b = ParamOfKind(P_BRLENS);
        if (b != nullptr) {
            tree_ = strcmp(modelParams[0].brlenspr, "Clock") == 0 ? ClockTestTree() : UnrootedTestTree();
            const_cast<Param *>(b)->treeIndex = 0;
            numTrees = 1;
            mcmcTree = tree_;
        }
    }
    ~PriorFixture()
    {
        mcmcTree = nullptr;
        numTrees = 0;
        FreeTree(tree_);
        ReleaseRunMemory();
    }
    // The values of the first parameter of a kind in the current copy.
    double *Values(int kind) { return GetParamVals(ParamOfKind(kind), 0, curState[0]); }
    double *SubValues(int kind) { return GetParamSubVals(ParamOfKind(kind), 0, curState[0]); }

private:
    Tree *tree_ = nullptr;
};

struct PriorCase {
    const char *name;
    int dataType;
    std::vector<std::string> commands;
    std::function<void(PriorFixture &)> setValues;     // may be empty
    std::vector<std::string> terms;                    // names in the reference table
    std::function<void()> prepare = {};                // settings no command makes, the standard characters
};

std::ostream &operator<<(std::ostream &os, const PriorCase &c) { return os << c.name; }

class LogPriorTable : public ::testing::TestWithParam<PriorCase> {};

TEST_P(LogPriorTable, EqualsTheSumOfTheReferenceTerms)
{
    const PriorCase &c = GetParam();
    std::map<std::string, double> ref = ReferenceTable();
    PriorFixture f({c.dataType}, c.commands, c.prepare);
    if (c.setValues)
        c.setValues(f);
    double expected = 0.0;
    for (const std::string &t : c.terms) {
        ASSERT_EQ(ref.count(t), 1u) << t;
        expected += ref[t];
    }
    EXPECT_NEAR(LogPrior(0), expected, kTolerance);
}

void Kappa17(PriorFixture &f)
{
    f.Values(P_TRATIO)[0] = 1.7;
}
void RatesAndFrequencies(PriorFixture &f)
{
    double *r = f.Values(P_REVMAT);
    for (int i = 0; i < 6; i++)
        r[i] = 0.2 * (i + 1);
    double *pi = f.SubValues(P_PI);
    for (int i = 0; i < 4; i++)
        pi[i] = 0.1 * (i + 1);
}
void Omega04(PriorFixture &f)
{
    f.Values(P_OMEGA)[0] = 0.4;
}
void Alpha(PriorFixture &f, double alpha)
{
    f.Values(P_SHAPE)[0] = alpha;
}
void SwitchRates(PriorFixture &f)
{
    f.Values(P_SWITCH)[0] = 0.3;
    f.Values(P_SWITCH)[1] = 2.0;
}
void Theta07(PriorFixture &f)
{
    f.Values(P_THETA)[0] = 0.7;
}
void Theta07Growth(PriorFixture &f, double growth)
{
    Theta07(f);
    f.Values(P_GROWTH)[0] = growth;
}
// The three omegas and the three class frequencies of Ny98 and M3.
void ThreeClasses(PriorFixture &f, double w1, double w2, double w3)
{
    double *w = f.Values(P_OMEGA);
    w[0] = w1;
    w[1] = w2;
    w[2] = w3;
    double *pi = f.SubValues(P_OMEGA);
    pi[0] = 0.2;
    pi[1] = 0.3;
    pi[2] = 0.5;
}
// M10's beta numbers (1.2, 0.9), gamma numbers (1.5, 0.7) and class
// frequencies (0.4, 0.6), after the four and four category omegas.
void M10Numbers(PriorFixture &f)
{
    double *sub = f.SubValues(P_OMEGA) + 8;
    sub[0] = 0.4;
    sub[1] = 0.6;
    sub[4] = 1.2;
    sub[5] = 0.9;
    sub[6] = 1.5;
    sub[7] = 0.7;
}
void M10ExponentialPriors()
{
    strcpy(modelParams[0].m10betapr, "Exponential");
    modelParams[0].m10betaExponential = 3.0;
    strcpy(modelParams[0].m10gammapr, "Exponential");
    modelParams[0].m10gammaExponential = 2.0;
}
// One two-state and two unordered multistate characters (3 and 4 states),
// the symmetric Dirichlet number 1.5 and the multistate frequencies of the
// script.
void StandardMultistate()
{
    SetStandardChars(0, {2, 3, 4}, {0, 0, 0});
}
void SymmetricDirichlet(PriorFixture &f, double a)
{
    const Param *p = ParamOfKind(P_PI);
    ASSERT_EQ(p->nSympi, 2);
    f.Values(P_PI)[0] = a;
    const double f3[3] = {0.2, 0.3, 0.5}, f4[4] = {0.1, 0.2, 0.3, 0.4};
    for (int j = 0; j < 3; j++)
        f.SubValues(P_PI)[p->sympiIndex[0] + j] = f3[j];
    for (int j = 0; j < 4; j++)
        f.SubValues(P_PI)[p->sympiIndex[1] + j] = f4[j];
}
void BirthDeathRates(PriorFixture &f)
{
    f.Values(P_SPECRATE)[0] = 1.3;
    f.Values(P_EXTRATE)[0] = 0.4;
}

INSTANTIATE_TEST_SUITE_P(
    Subtypes, LogPriorTable,
    ::testing::Values(
        // 14 (Dirichlet(1,1,1,1) at 0.25 each: ln 6) and 58.
        PriorCase{"DefaultDna", DNA, {}, {}, {"ln6", "brlens_exp10_unrooted"}},
        PriorCase{"UniformBranchLengths57", DNA, {"prset brlenspr=unconstrained:uniform(0,10);"}, {},
                  {"ln6", "brlens_uni_10_unrooted"}},
        PriorCase{"BetaRateRatio1", DNA, {"lset nst=2;", "prset tratiopr=beta(2,3) statefreqpr=fixed(equal);"}, Kappa17,
                  {"tratio_beta_2_3_k1.7", "brlens_exp10_unrooted"}},
        PriorCase{"FixedRateRatio2", DNA, {"lset nst=2;", "prset tratiopr=fixed(1.7) statefreqpr=fixed(equal);"}, {},
                  {"brlens_exp10_unrooted"}},
        PriorCase{"DirichletRatesAndFrequencies3And14", DNA,
                  {"lset nst=6;", "prset revmatpr=dirichlet(1,2,3,4,5,6) statefreqpr=dirichlet(1,2,3,4);"},
                  RatesAndFrequencies, {"revmat_dir_1to6", "pi_dir_1234", "brlens_exp10_unrooted"}},
        PriorCase{"DirichletOmega5", DNA, {"lset nucmodel=codon;", "prset omegapr=dirichlet(2,1.5) statefreqpr=fixed(equal);"},
                  Omega04, {"omega_dir_2_1.5_w0.4", "brlens_exp10_unrooted"}},
        // Under the default (1, 1) the term of omega is not 0: omega / (1 + omega)
        // is uniform, omega has the density 1 / (1 + omega)^2.
        PriorCase{"DefaultOmega5", DNA, {"lset nucmodel=codon;", "prset statefreqpr=fixed(equal);"}, Omega04,
                  {"omega_dir_1_1_w0.4", "brlens_exp10_unrooted"}},
        PriorCase{"UniformShape19", DNA, {"lset rates=gamma;", "prset shapepr=uniform(0.1,5);"},
                  [](PriorFixture &f) { Alpha(f, 4.2); }, {"shape_uni_0.1_5", "ln6", "brlens_exp10_unrooted"}},
        PriorCase{"ExponentialShape20", DNA, {"lset rates=gamma;", "prset shapepr=exponential(2);"},
                  [](PriorFixture &f) { Alpha(f, 0.8); }, {"shape_exp_2_a0.8", "ln6", "brlens_exp10_unrooted"}},
        PriorCase{"FixedShapeAddsNothing21", DNA, {"lset rates=gamma;", "prset shapepr=fixed(0.7);"}, {},
                  {"ln6", "brlens_exp10_unrooted"}},
        PriorCase{"UniformPinvar22", DNA, {"lset rates=propinv;", "prset pinvarpr=uniform(0.2,0.6);"}, {},
                  {"pinvar_uni_0.2_0.6", "ln6", "brlens_exp10_unrooted"}},
        PriorCase{"FixedPinvarKeepsTheUniformTerm23", DNA, {"lset rates=propinv;", "prset pinvarpr=uniform(0.2,0.6);",
                                                            "prset pinvarpr=fixed(0.3);"},
                  {}, {"pinvar_uni_0.2_0.6", "ln6", "brlens_exp10_unrooted"}},
        PriorCase{"Correlation24", DNA, {"lset rates=adgamma;", "prset shapepr=fixed(0.5);"}, {},
                  {"ratecorr_uni_-1_1", "ln6", "brlens_exp10_unrooted"}},
        PriorCase{"FixedCorrelationKeepsTheUniformTerm25", DNA, {"lset rates=adgamma;", "prset shapepr=fixed(0.5) ratecorrpr=fixed(0.2);"},
                  {}, {"ratecorr_uni_-1_1", "ln6", "brlens_exp10_unrooted"}},
        PriorCase{"UniformSwitchRates26", DNA, {"lset covarion=yes;"}, SwitchRates,
                  {"switch_uni_0_100", "ln6", "brlens_exp10_unrooted"}},
        PriorCase{"ExponentialSwitchRates27", DNA, {"lset covarion=yes;", "prset covswitchpr=exponential(1.5);"}, SwitchRates,
                  {"switch_exp_1.5_0.3_2", "ln6", "brlens_exp10_unrooted"}},
        PriorCase{"ClockUniformExponentialHeight51", DNA, {"prset brlenspr=clock:uniform;"}, {}, {"ln6", "height_exp1_clock"}},
        PriorCase{"ClockUniformGammaHeight51", DNA, {"prset brlenspr=clock:uniform treeheightpr=gamma(2,3);"}, {},
                  {"ln6", "height_gamma_2_3_clock"}},
        PriorCase{"CoalescenceExponentialTheta52And67", DNA, {"prset brlenspr=clock:coalescence thetapr=exponential(2);"}, Theta07,
                  {"ln6", "coal_0.7_0_clock", "exp_2_0.7"}},
        PriorCase{"CoalescenceWithGrowth52And66And71", DNA, {"prset brlenspr=clock:coalescence growthpr=uniform(0,5);"},
                  [](PriorFixture &f) { Theta07Growth(f, 1.5); },
                  {"ln6", "coal_0.7_1.5_clock", "uni_0_10", "uni_0_5"}},
        PriorCase{"CoalescenceFixedGrowthFromTheSettings73", DNA,
                  {"prset brlenspr=clock:coalescence growthpr=fixed(1.5);"}, Theta07,
                  {"ln6", "coal_0.7_1.5_clock", "uni_0_10"}},
        PriorCase{"CoalescenceExponentialGrowth72", DNA, {"prset brlenspr=clock:coalescence growthpr=exponential(2);"},
                  [](PriorFixture &f) { Theta07Growth(f, 1.5); },
                  {"ln6", "coal_0.7_1.5_clock", "uni_0_10", "exp_2_1.5"}},
        PriorCase{"CoalescenceNormalGrowth74", DNA, {"prset brlenspr=clock:coalescence growthpr=normal(1,2);"},
                  [](PriorFixture &f) { Theta07Growth(f, 1.5); },
                  {"ln6", "coal_0.7_1.5_clock", "uni_0_10", "growth_normal_1_2_g1.5"}},
        PriorCase{"BirthDeathExponentialRates53And61And64", DNA,
                  {"prset brlenspr=clock:birthdeath speciationpr=exponential(2) extinctionpr=exponential(3) sampleprob=0.3;"},
                  BirthDeathRates, {"ln6", "bd_1.3_0.4_0.3_clock", "height_exp1_clock", "exp_2_1.3", "exp_3_0.4"}},
        PriorCase{"BirthDeathUniformRates53And60And63", DNA, {"prset brlenspr=clock:birthdeath sampleprob=0.3;"},
                  BirthDeathRates, {"ln6", "bd_1.3_0.4_0.3_clock", "height_exp1_clock", "uni_0_10", "uni_0_10"}},
        PriorCase{"BirthDeathFixedRatesFromTheValues62And65", DNA,
                  {"prset brlenspr=clock:birthdeath speciationpr=fixed(1.3) extinctionpr=fixed(0.4) sampleprob=0.3;"}, {},
                  {"ln6", "bd_1.3_0.4_0.3_clock", "height_exp1_clock"}},
        PriorCase{"MixedAminoAcidModel70", PROTEIN, {"prset aamodelpr=mixed;"},
                  [](PriorFixture &f) {
                      const double probs[10] = {0.05, 0.1, 0.05, 0.15, 0.1, 0.1, 0.1, 0.1, 0.1, 0.15};
                      f.Values(P_AAMODEL)[0] = 3.0;
                      for (int k = 0; k < 10; k++)
                          f.SubValues(P_AAMODEL)[k] = std::log(probs[k]);
                  },
                  {"aamodel_mtrev", "brlens_exp10_unrooted"}},
        PriorCase{"Ny98BetaExponentialDirichlet77", DNA,
                  {"lset nucmodel=codon omegavar=ny98;",
                   "prset ny98omega1pr=beta(2,5) ny98omega3pr=exponential(0.5) codoncatfreqs=dirichlet(2,3,5) "
                   "statefreqpr=fixed(equal);"},
                  [](PriorFixture &f) { ThreeClasses(f, 0.3, 1.0, 2.5); },
                  {"ny98_omega1_beta_2_5_w0.3", "ny98_omega3_exp_0.5_w2.5", "catfreqs_dir_2_3_5",
                   "brlens_exp10_unrooted"}},
        PriorCase{"Ny98UniformOmegaFixedFrequenciesOnlyTheBeta76", DNA,
                  {"lset nucmodel=codon omegavar=ny98;",
                   "prset ny98omega1pr=beta(2,5) ny98omega3pr=uniform(1,10) codoncatfreqs=fixed(0.2,0.3,0.5) "
                   "statefreqpr=fixed(equal);"},
                  [](PriorFixture &f) { ThreeClasses(f, 0.3, 1.0, 2.5); },
                  {"ny98_omega1_beta_2_5_w0.3", "brlens_exp10_unrooted"}},
        PriorCase{"M3OrderedOmegasDirichlet87", DNA,
                  {"lset nucmodel=codon omegavar=m3;",
                   "prset codoncatfreqs=dirichlet(2,3,5) statefreqpr=fixed(equal);"},
                  [](PriorFixture &f) { ThreeClasses(f, 0.1, 0.8, 2.0); },
                  {"m3_ordered_0.1_0.8_2", "catfreqs_dir_2_3_5", "brlens_exp10_unrooted"}},
        PriorCase{"M3FixedOmegasAddNothing90", DNA,
                  {"lset nucmodel=codon omegavar=m3;",
                   "prset m3omegapr=fixed(0.1,0.8,2) codoncatfreqs=fixed(0.2,0.3,0.5) statefreqpr=fixed(equal);"},
                  {}, {"brlens_exp10_unrooted"}},
        PriorCase{"M10UniformNumbersDirichlet91", DNA,
                  {"lset nucmodel=codon omegavar=m10;",
                   "prset codoncatfreqs=dirichlet(2,3,1) statefreqpr=fixed(equal);"},
                  M10Numbers, {"catfreqs_dir_2_3", "brlens_exp10_unrooted"}},
        PriorCase{"M10ExponentialNumbersDirichlet99", DNA,
                  {"lset nucmodel=codon omegavar=m10;",
                   "prset codoncatfreqs=dirichlet(2,3,1) statefreqpr=fixed(equal);"},
                  M10Numbers,
                  {"m10_beta_exp_3_1.2_0.9", "m10_gamma_exp_2_1.5_0.7", "catfreqs_dir_2_3", "brlens_exp10_unrooted"},
                  M10ExponentialPriors},
        PriorCase{"SymmetricDirichletExponentialHyperprior10", STANDARD, {"prset symdirihyperpr=exponential(2);"},
                  [](PriorFixture &f) { SymmetricDirichlet(f, 1.5); },
                  {"exp_2_1.5_symdir", "symdir_1.5_f3_f4", "brlens_exp10_unrooted"}, StandardMultistate},
        PriorCase{"SymmetricDirichletUniformHyperprior8", STANDARD, {"prset symdirihyperpr=uniform(0.5,5);"},
                  [](PriorFixture &f) { SymmetricDirichlet(f, 1.5); }, {"symdir_1.5_f3_f4", "brlens_exp10_unrooted"},
                  StandardMultistate},
        PriorCase{"SymmetricDirichletFixed12", STANDARD, {"prset symdirihyperpr=fixed(2);"},
                  [](PriorFixture &f) { SymmetricDirichlet(f, 2.0); },
                  {"symdir_fixed_2_f3_f4", "brlens_exp10_unrooted"},
                  StandardMultistate},
        PriorCase{"SymmetricDirichletTwoStatesOnlyAddNothing7", STANDARD, {"prset symdirihyperpr=uniform(0.5,5);"},
                  [](PriorFixture &f) { f.Values(P_PI)[0] = 1.5; }, {"brlens_exp10_unrooted"},
                  [] { SetStandardChars(0, {2, 2}, {0, 0}); }}),
    [](const ::testing::TestParamInfo<PriorCase> &info) { return std::string(info.param.name); });

TEST(LogPrior, ClosedFormsOfTheEdgeCases)
{
    // (2n - 3) ln 10 - 10 x tree length for an unrooted tree of n = 5 tips,
    // with ln 6 of the default frequencies.
    {
        PriorFixture f({DNA}, {});
        double length = 0.1 + 0.2 + 0.05 + 0.3 + 0.15 + 0.25 + 0.12;
        EXPECT_NEAR(LogPrior(0), std::log(6.0) + 7 * std::log(10.0) - 10.0 * length, kTolerance);
    }
    // A clock tree of height 0.5 under an exponential(1) height prior: -0.5.
    {
        PriorFixture f({DNA}, {"prset brlenspr=clock:uniform statefreqpr=fixed(equal);"});
        EXPECT_NEAR(LogPrior(0), -0.5, 1e-15);
    }
    // With every Beta and Dirichlet number 1 the rate-ratio and
    // exchangeability terms are 0 whatever the values (the omega term is
    // not: DefaultOmega5).
    {
        PriorFixture f({DNA}, {"lset nst=6;", "prset statefreqpr=fixed(equal) brlenspr=clock:uniform;"});
        double *r = f.Values(P_REVMAT);
        for (int i = 0; i < 6; i++)
            r[i] = 0.37 * (i + 1);
        EXPECT_NEAR(LogPrior(0), -0.5, 1e-15);
    }
}

// Two divisions with their own rate ratios and one set of exchangeabilities
// (two HKY, one GTR, all frequencies equal, one clock): the terms add up
// whatever the order of the parameters.
TEST(LogPrior, SumOfManyParametersInAnyOrder)
{
    std::map<std::string, double> ref = ReferenceTable();
    PriorFixture f({DNA, DNA, DNA}, {"lset applyto=(1,2) nst=2;", "lset applyto=(3) nst=6;",
                                     "prset applyto=(1,2) tratiopr=beta(2,3);",
                                     "prset applyto=(3) revmatpr=dirichlet(1,2,3,4,5,6);",
                                     "prset statefreqpr=fixed(equal) brlenspr=clock:uniform;", "unlink tratio=(all);"});
    ASSERT_EQ(params[0].paramType, P_TRATIO);
    ASSERT_EQ(params[1].paramType, P_TRATIO);
    GetParamVals(&params[0], 0, 0)[0] = 1.7;
    GetParamVals(&params[1], 0, 0)[0] = 1.7;
    double *r = f.Values(P_REVMAT);
    for (int i = 0; i < 6; i++)
        r[i] = 0.2 * (i + 1);
    double expected = 2 * ref["tratio_beta_2_3_k1.7"] + ref["revmat_dir_1to6"] + ref["height_exp1_clock"];
    double forward = LogPrior(0);
    EXPECT_NEAR(forward, expected, kTolerance);

    // The same records in reverse order (values stay where they are; the
    // model records are not consulted without coalescent or birth-death).
    for (int i = 0, j = numParams - 1; i < j; i++, j--) {
        Param tmp = params[i];
        params[i] = params[j];
        params[j] = tmp;
    }
    EXPECT_NEAR(LogPrior(0), forward, 1e-12);
}

// Rate multipliers of two divisions under Dirichlet(2, 3): the relative
// rates 1 and 3 as proportions of their sum.
TEST(LogPrior, RateMultipliersUnderTheirDirichlet)
{
    std::map<std::string, double> ref = ReferenceTable();
    PriorFixture f({DNA, DNA}, {"prset ratepr=dirichlet(2,3) statefreqpr=fixed(equal) brlenspr=clock:uniform;"});
    const Param *p = ParamOfKind(P_RATEMULT);
    ASSERT_EQ(p->paramSubtype, RATEMULT_DIR);
    double *relative = f.SubValues(P_RATEMULT) + 2;
    relative[0] = 1.0;
    relative[1] = 3.0;
    EXPECT_NEAR(LogPrior(0), ref["ratemult_dir_2_3_r1_3"] + ref["height_exp1_clock"], kTolerance);
}

// A dated node under an offset-exponential calibration adds the density of
// its age, the depth over the clock rate; a dated node under a uniform
// calibration adds nothing.
TEST(LogPrior, OffsetExponentialCalibrationOfADatedNode)
{
    std::map<std::string, double> ref = ReferenceTable();
    PriorFixture f({DNA}, {"prset brlenspr=clock:uniform;"});
    Tree *t = GetTree(const_cast<Param *>(ParamOfKind(P_BRLENS)), 0, 0);
    Calibration exponential = {}, uniform = {};
    exponential.prior = CALIBRATION_OFFSET_EXPONENTIAL;
    exponential.offset = 5.0;
    exponential.lambda = 0.4;
    uniform.prior = CALIBRATION_UNIFORM;
    uniform.min = 1.0;
    uniform.max = 9.0;
    t->clockRate = 0.05;
    TreeNode *dated = &t->nodes[7];        // depth 0.35
    ASSERT_DOUBLE_EQ(dated->nodeDepth, 0.35);
    dated->isDated = 1;
    dated->calibration = &exponential;
    TreeNode *other = &t->nodes[6];        // depth 0.2
    other->isDated = 1;
    other->calibration = &uniform;
    EXPECT_NEAR(LogPrior(0), ref["ln6"] + ref["height_exp1_clock"] + ref["calibration_offsetexp_5_0.4_age7"],
                kTolerance);
    dated->isDated = other->isDated = 0;
    dated->calibration = other->calibration = nullptr;
}

// The Brownian-motion records of continuous data have no divisions and no
// prior: only the branch lengths count.
TEST(LogPrior, BrownianRecordsAddNothing)
{
    std::map<std::string, double> ref = ReferenceTable();
    PriorFixture f({CONTINUOUS}, {});
    bool sawEmptyRecord = false;
    for (int i = 0; i < numParams; i++)
        sawEmptyRecord = sawEmptyRecord || params[i].nRelParts == 0;
    ASSERT_TRUE(sawEmptyRecord);
    EXPECT_NEAR(LogPrior(0), ref["brlens_exp10_unrooted"], kTolerance);
}

TEST(LogPrior, LnFlatRatioDensity)
{
    EXPECT_DOUBLE_EQ(LnFlatRatioDensity(0.0, 0.0, 0.0), std::log(36.0));
    EXPECT_DOUBLE_EQ(LnFlatRatioDensity(0.5, 1.0, 1.5), std::log(36.0) - 4.0 * std::log(4.0));
}

// A clock-tree prior whose scratch array cannot be had prints its message
// and the total goes on without its term. The address-space limit makes the
// allocation fail; it cannot be set under the address sanitizer.
#if defined(__SANITIZE_ADDRESS__)
TEST(LogPrior, DISABLED_AFailingClockTreePriorAddsNothing) {}
#else
TEST(LogPrior, AFailingClockTreePriorAddsNothing)
{
    std::map<std::string, double> ref = ReferenceTable();
    struct Case {
        const char *commands;
        const char *message;
        double expected;
    } cases[] = {
        {"prset brlenspr=clock:coalescence thetapr=exponential(2);", "   Problem calculating prior for coalescence process\n",
         ref["ln6"] + ref["exp_2_0.7"]},
        {"prset brlenspr=clock:birthdeath speciationpr=exponential(2) extinctionpr=exponential(3) sampleprob=0.3;",
         "   Problem calculating prior for birth-death process\n",
         ref["ln6"] + ref["height_exp1_clock"] + ref["exp_2_1.3"] + ref["exp_3_0.4"]},
    };
    for (const Case &c : cases) {
        PriorFixture f({DNA}, {c.commands});
        if (ParamOfKind(P_THETA) != nullptr)
            Theta07(f);
        else
            BirthDeathRates(f);
        // The tree claims a vast number of interior nodes: its prior asks
        // for gigabytes of scratch space.
        Tree *t = GetTree(const_cast<Param *>(ParamOfKind(P_BRLENS)), 0, 0);
        int realCount = t->nIntNodes;
        t->nIntNodes = 1 << 29;
        struct rlimit old;
        ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
        struct rlimit tight = old;
        tight.rlim_cur = (rlim_t)2 << 30;      // 2 GiB of address space
        ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
        testing::internal::CaptureStdout();
        double lnPrior = LogPrior(0);
        std::string out = testing::internal::GetCapturedStdout();
        setrlimit(RLIMIT_AS, &old);
        t->nIntNodes = realCount;
        EXPECT_NEAR(lnPrior, c.expected, kTolerance);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}
#endif

}  // namespace
