// FillNormalParams, GetParamVals, GetParamSubVals and GetRate: the layout of
// the parameter values, the start values of every kind, their draws from the
// chain seed, and the rate multiplier of a division.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mcmc/params_fixture.h"
#include "numeric/numeric.h"

namespace {

// Builds the parameters and their start values for the model; chains and
// seed as given.
void StartValues(int chains, int seed = 1234)
{
    NumberParameters(chains);
    ASSERT_EQ(SetChainParams(), 0);
    ASSERT_EQ(FillNormalParams(&seed), 0);
}

std::vector<double> Values(const Param *p, int chain, int state = 0)
{
    const double *v = GetParamVals(p, chain, state);
    return std::vector<double>(v, v + p->nValues);
}

std::vector<double> SubValues(const Param *p, int chain, int state = 0)
{
    const double *v = GetParamSubVals(p, chain, state);
    return std::vector<double>(v, v + p->nSubValues);
}

void ExpectNear(const std::vector<double> &actual, const std::vector<double> &expected, double tol)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); i++)
        EXPECT_NEAR(actual[i], expected[i], tol) << "entry " << i;
}

TEST(StartValues, HkyWithGammaAndEqualFrequencies)
{
    SetUpModel({DNA}, {"lset nst=2 rates=gamma;", "prset statefreqpr=fixed(equal);"});
    StartValues(2);
    std::map<std::string, double> ref = ReferenceTable();
    const Param *kappa = ParamOfKind(P_TRATIO), *shape = ParamOfKind(P_SHAPE), *pi = ParamOfKind(P_PI);
    EXPECT_EQ(Values(kappa, 0), std::vector<double>{1.0});
    EXPECT_EQ(Values(shape, 0), std::vector<double>{0.5});
    // The category means of the gamma(0.5, 0.5) quarters, from SciPy.
    ExpectNear(SubValues(shape, 0), {ref["gamma_0.5_mean_0"], ref["gamma_0.5_mean_1"], ref["gamma_0.5_mean_2"],
                                     ref["gamma_0.5_mean_3"]}, 1e-9);
    EXPECT_EQ(SubValues(pi, 0), std::vector<double>(4, 0.25));
    EXPECT_EQ(GetRate(0, 0), 1.0);
    EXPECT_EQ(GetRate(0, 1), 1.0);

    // Two chains: four rows; the start values are in the even rows only.
    int rowSize = 0;
    for (int i = 0; i < numParams; i++)
        rowSize += params[i].nValues + params[i].nSubValues;
    EXPECT_EQ(paramValsRowSize, rowSize);
    EXPECT_EQ(paramValsRowSize, 1 + 4 + 1 + 4 + 1);
    EXPECT_EQ(Values(kappa, 1), std::vector<double>{1.0});
    for (int row : {1, 3})
        for (int i = 0; i < paramValsRowSize; i++)
            EXPECT_EQ(paramValues[row * paramValsRowSize + i], 0.0) << "row " << row << " entry " << i;
    EXPECT_EQ(GetParamVals(kappa, 1, 1), paramValues + 3 * paramValsRowSize + (kappa->values - paramValues));
    EXPECT_EQ(GetParamSubVals(shape, 1, 0), shape->subValues + 2 * paramValsRowSize);
    EXPECT_EQ(allocFlags[46], 1);
    EXPECT_EQ(allocFlags[65], 0);     // no standard multistate characters
}

// The start of a parameter with one value under its prior: the gamma shape
// at 0.5, or at the midpoint of a uniform prior that leaves 0.5 out; the
// growth rate at 0.0, or at the midpoint of a uniform prior that leaves 0
// out, where the growth move would otherwise start from its bound.
struct OneValueCase {
    const char *name;
    const char *commands;
    int kind;
    double start;
};

std::ostream &operator<<(std::ostream &os, const OneValueCase &c) { return os << c.name; }

class OneValueStart : public ::testing::TestWithParam<OneValueCase> {};

TEST_P(OneValueStart, StartsWhereItsPriorSays)
{
    SetUpModel({DNA}, {"lset rates=gamma;", GetParam().commands});
    StartValues(1);
    EXPECT_DOUBLE_EQ(Values(ParamOfKind(GetParam().kind), 0)[0], GetParam().start);
}

INSTANTIATE_TEST_SUITE_P(
    Priors, OneValueStart,
    ::testing::Values(OneValueCase{"ShapeUniformAboveOneHalf", "prset shapepr=uniform(1,5);", P_SHAPE, 3.0},
                      OneValueCase{"ShapeUniformHoldingOneHalf", "prset shapepr=uniform(0.2,5);", P_SHAPE, 0.5},
                      OneValueCase{"ShapeUniformEndingAtOneHalf", "prset shapepr=uniform(0.1,0.5);", P_SHAPE, 0.5},
                      OneValueCase{"ShapeExponential", "prset shapepr=exponential(3);", P_SHAPE, 0.5},
                      OneValueCase{"ShapeFixed", "prset shapepr=fixed(1.7);", P_SHAPE, 1.7},
                      OneValueCase{"GrowthUniformHoldingZero",
                                   "prset brlenspr=clock:coalescence growthpr=uniform(-1,2);", P_GROWTH, 0.0},
                      OneValueCase{"GrowthUniformFromZero", "prset brlenspr=clock:coalescence growthpr=uniform(0,2);",
                                   P_GROWTH, 0.0},
                      OneValueCase{"GrowthUniformAboveZero",
                                   "prset brlenspr=clock:coalescence growthpr=uniform(0.5,3);", P_GROWTH, 1.75},
                      OneValueCase{"GrowthExponential", "prset brlenspr=clock:coalescence growthpr=exponential(3);",
                                   P_GROWTH, 0.0},
                      OneValueCase{"GrowthNormal", "prset brlenspr=clock:coalescence growthpr=normal(1,2);", P_GROWTH,
                                   0.0}),
    [](const ::testing::TestParamInfo<OneValueCase> &info) { return std::string(info.param.name); });

TEST(StartValues, FixedValuesAndDefaults)
{
    SetUpModel({DNA}, {"lset nst=6 rates=invgamma;", "prset revmatpr=fixed(1,2,1,1,2,1) pinvarpr=fixed(0.2);"});
    StartValues(1);
    ExpectNear(Values(ParamOfKind(P_REVMAT), 0), {0.125, 0.25, 0.125, 0.125, 0.25, 0.125}, 1e-15);
    EXPECT_EQ(Values(ParamOfKind(P_PINVAR), 0), std::vector<double>{0.2});
    // Dirichlet frequencies without numbers given: numbers 1, frequencies 1/4.
    EXPECT_EQ(Values(ParamOfKind(P_PI), 0), std::vector<double>(4, 1.0));
    EXPECT_EQ(SubValues(ParamOfKind(P_PI), 0), std::vector<double>(4, 0.25));

    SetUpModel({DNA}, {"lset nst=2 rates=adgamma;", "prset tratiopr=fixed(3.5) statefreqpr=dirichlet(1,2,3,4);"});
    StartValues(1);
    EXPECT_EQ(Values(ParamOfKind(P_TRATIO), 0), std::vector<double>{3.5});
    EXPECT_EQ(Values(ParamOfKind(P_PI), 0), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(Values(ParamOfKind(P_CORREL), 0), std::vector<double>{0.0});
    // rho 0: neighbouring sites independent, every row of the category
    // matrix is uniform.
    ExpectNear(SubValues(ParamOfKind(P_CORREL), 0), std::vector<double>(16, 0.25), 1e-7);
}

TEST(StartValues, StandardBinaryCharactersGetBetaPairs)
{
    SetUpModel({STANDARD}, {"prset symdirihyperpr=uniform(0,10);"});
    SetStandardChars(0, {2, 2, 2}, {0, 0, 0});
    StartValues(1);
    const Param *p = ParamOfKind(P_PI);
    EXPECT_EQ(Values(p, 0), std::vector<double>{1.0});
    // Beta(1, 1) is uniform: its five category medians are 0.1 ... 0.9.
    ExpectNear(SubValues(p, 0), {0.1, 0.9, 0.3, 0.7, 0.5, 0.5, 0.7, 0.3, 0.9, 0.1}, 1e-6);
}

TEST(StartValues, StandardEqualFrequencyBlocks)
{
    SetUpModel({STANDARD}, {});
    SetStandardChars(0, {2, 4, 3, 2}, {0, 0, 1, 0});
    StartValues(1);
    const Param *p = ParamOfKind(P_PI);
    ExpectNear(SubValues(p, 0), {0.5, 0.5, 0.25, 0.25, 0.25, 0.25, 1 / 3.0, 1 / 3.0, 1 / 3.0}, 1e-15);
}

TEST(StartValues, MultistateSetsAreDrawnFlooredAndNormalised)
{
    // A small symmetric Dirichlet number puts nearly all weight on few
    // states: the others are raised to 0.0001 before the set is divided by
    // its sum.
    SetUpModel({STANDARD}, {"prset symdirihyperpr=fixed(0.05);"});
    SetStandardChars(0, {2, 5, 3}, {0, 0, 1});
    StartValues(1);
    const Param *p = ParamOfKind(P_PI);
    ASSERT_EQ(p->nSympi, 2);
    EXPECT_EQ(allocFlags[65], 1);
    EXPECT_EQ(p->sympiIndex[0], 10);
    EXPECT_EQ(p->sympinStates[0], 5);
    EXPECT_EQ(p->sympiCType[0], 0);
    EXPECT_EQ(p->sympiIndex[1], 15);
    EXPECT_EQ(p->sympinStates[1], 3);
    EXPECT_EQ(p->sympiCType[1], 1);
    std::vector<double> sub = SubValues(p, 0);
    int floored = 0;
    for (int j = 0; j < 2; j++) {
        double sum = 0.0, smallest = 1.0;
        for (int s = 0; s < p->sympinStates[j]; s++) {
            double f = sub[p->sympiIndex[j] + s];
            sum += f;
            smallest = std::fmin(smallest, f);
            if (f < 0.0001)
                floored++;
        }
        EXPECT_NEAR(sum, 1.0, 1e-12);
        // A floored state holds 0.0001 / S, S the floored set's sum, which
        // is at most 1 + 4 x 0.0001: nothing lies below that.
        EXPECT_GE(smallest, 0.0001 / 1.0004);
    }
    EXPECT_GT(floored, 0);
}

TEST(StartValues, RateMultipliersCarryTheDivisionWeights)
{
    SetUpModel({DNA, DNA}, {"prset ratepr=variable;"});
    modelInfo[0].numUncompressedChars = 300;
    modelInfo[1].numUncompressedChars = 100;
    StartValues(1);
    const Param *m = ParamOfKind(P_RATEMULT);
    ASSERT_EQ(m->paramSubtype, RATEMULT_DIR);
    EXPECT_EQ(Values(m, 0), (std::vector<double>{1.0, 1.0}));
    EXPECT_EQ(SubValues(m, 0), (std::vector<double>{300, 100, 1, 1, 1, 1}));
}

TEST(GetRate, FixedAndNumberedMultipliers)
{
    SetUpModel({DNA, DNA, DNA}, {"prset applyto=(2,3) ratepr=variable;"});
    StartValues(2);
    Param *m = const_cast<Param *>(ParamOfKind(P_RATEMULT));
    double *v = GetParamVals(m, 1, curState[1]);
    v[0] = 0.5;
    v[1] = 1.5;
    EXPECT_EQ(GetRate(0, 1), 1.0);      // the fixed multiplier
    EXPECT_EQ(GetRate(1, 1), 0.5);
    EXPECT_EQ(GetRate(2, 1), 1.5);
    EXPECT_EQ(GetRate(1, 0), 1.0);      // chain 0 untouched
    curState[1] = 1;                    // the other copy is still zero
    EXPECT_EQ(GetRate(1, 1), 0.0);
    curState[1] = 0;
    // A division its multiplier does not list has rate 0.
    modelInfo[0].rateMult = m;
    EXPECT_EQ(GetRate(0, 1), 0.0);
}

TEST(StartValues, OmegaMixtures)
{
    SetUpModel({DNA}, {"lset nucmodel=codon omegavar=ny98;"});
    StartValues(1);
    const Param *w = ParamOfKind(P_OMEGA);
    ASSERT_EQ(w->paramSubtype, OMEGA_BED);     // Beta, Exponential, Dirichlet: the defaults
    std::vector<double> v = Values(w, 0), sub = SubValues(w, 0);
    EXPECT_GT(v[0], 0.0);
    EXPECT_LT(v[0], 1.0);
    EXPECT_EQ(v[1], 1.0);
    EXPECT_GT(v[2], 1.0);                      // 1 + an exponential draw
    EXPECT_NEAR(sub[0] + sub[1] + sub[2], 1.0, 1e-12);
    EXPECT_EQ(std::vector<double>(sub.begin() + 3, sub.end()), std::vector<double>(3, 1.0));

    // Beta, Uniform, Dirichlet: omega(-) is the first draw of the seed and
    // omega(+) the second, on [1, 50]; the frequencies come after them.
    SetUpModel({DNA}, {"lset nucmodel=codon omegavar=ny98;", "prset ny98omega3pr=uniform(1,50);"});
    StartValues(1, 31);
    w = ParamOfKind(P_OMEGA);
    ASSERT_EQ(w->paramSubtype, OMEGA_BUD);
    int seed = 31;
    double u1 = RandomNumber(&seed), u2 = RandomNumber(&seed);
    EXPECT_EQ(Values(w, 0), (std::vector<double>{u1, 1.0, u2 * 49.0 + 1.0}));
    double alpha[3] = {1.0, 1.0, 1.0}, freqs[3];
    DirichletRandomVariable(alpha, freqs, 3, &seed);
    std::vector<double> drawn = SubValues(w, 0);
    EXPECT_EQ(std::vector<double>(drawn.begin(), drawn.begin() + 3), std::vector<double>(freqs, freqs + 3));

    SetUpModel({DNA}, {"lset nucmodel=codon omegavar=ny98;"});
    strcpy(modelParams[0].ny98omega1pr, "Fixed");
    strcpy(modelParams[0].ny98omega3pr, "Fixed");
    strcpy(modelParams[0].codoncatfreqs, "Fixed");
    StartValues(1);
    w = ParamOfKind(P_OMEGA);
    ASSERT_EQ(w->paramSubtype, OMEGA_FFF);
    EXPECT_EQ(Values(w, 0), (std::vector<double>{0.1, 1.0, 2.0}));
    ExpectNear(SubValues(w, 0), {1 / 3.0, 1 / 3.0, 1 / 3.0, 0, 0, 0}, 1e-15);

    SetUpModel({DNA}, {"lset nucmodel=codon omegavar=m3;"});
    StartValues(1);
    EXPECT_EQ(Values(ParamOfKind(P_OMEGA), 0), (std::vector<double>{0.1, 1.0, 3.0}));

    // M10 with its defaults: beta(1, 1) and gamma(1, 1) categories, weights
    // drawn from Dirichlet(1, 1).
    SetUpModel({DNA}, {"lset nucmodel=codon omegavar=m10;"});
    StartValues(1);
    w = ParamOfKind(P_OMEGA);
    ASSERT_EQ(w->paramSubtype, OMEGA_10UUD);
    v = Values(w, 0);
    sub = SubValues(w, 0);
    // The medians of the uniform's quarters and the means of the exponential
    // quarters [q0, q1], q = -ln(1 - i / 4): 4 ((q0 + 1) e^-q0 - (q1 + 1) e^-q1).
    std::vector<double> expected = {0.125, 0.375, 0.625, 0.875};
    for (int i = 0; i < 4; i++) {
        double q0 = -std::log(1.0 - i / 4.0), q1 = i == 3 ? INFINITY : -std::log(1.0 - (i + 1) / 4.0);
        double tail1 = i == 3 ? 0.0 : (q1 + 1.0) * std::exp(-q1);
        expected.push_back(1.0 + 4.0 * ((q0 + 1.0) * std::exp(-q0) - tail1));
    }
    ExpectNear(v, expected, 1e-6);
    double wBeta = sub[8], wGamma = sub[9];
    EXPECT_NEAR(wBeta + wGamma, 1.0, 1e-12);
    for (int i = 0; i < 4; i++) {
        EXPECT_DOUBLE_EQ(sub[i], wBeta / 4);
        EXPECT_DOUBLE_EQ(sub[4 + i], wGamma / 4);
    }
    EXPECT_EQ(std::vector<double>(sub.begin() + 10, sub.end()), std::vector<double>(6, 1.0));
}

TEST(StartValues, DrawsFollowTheSeedChainByChain)
{
    // Uniform switch rates and a uniform theta: draws in every chain.
    std::vector<std::string> model = {"lset covarion=yes;", "prset brlenspr=clock:coalescence;"};
    auto rows = [&](int chains, int seed) {
        SetUpModel({DNA}, model);
        NumberParameters(chains);
        EXPECT_EQ(SetChainParams(), 0);
        EXPECT_EQ(FillNormalParams(&seed), 0);
        std::vector<std::vector<double>> out;
        for (int c = 0; c < chains; c++)
            out.emplace_back(paramValues + 2 * c * paramValsRowSize, paramValues + (2 * c + 1) * paramValsRowSize);
        out.push_back({(double)seed});
        return out;
    };
    std::vector<std::vector<double>> three = rows(3, 777);
    for (double r : Values(ParamOfKind(P_SWITCH), 2)) {
        EXPECT_GT(r, 0.0);
        EXPECT_LT(r, 100.0);
    }
    std::vector<std::vector<double>> again = rows(3, 777), two = rows(2, 777);
    EXPECT_EQ(three, again);                   // same seed, same start values and final seed
    EXPECT_EQ(three[0], two[0]);               // chain c does not depend on later chains
    EXPECT_EQ(three[1], two[1]);
    EXPECT_NE(three[0], three[1]);             // but every chain draws its own
    EXPECT_NE(three[1], three[2]);
    // Three draws per chain, the two switch rates and theta, and no others.
    int seed = 777;
    for (int i = 0; i < 3 * 3; i++)
        RandomNumber(&seed);
    EXPECT_EQ((double)seed, three[3][0]);
}

TEST(StartValues, MixedAminoAcidModelsAreUniformOverTheTen)
{
    ASSERT_EQ(InitAminoAcidModels(), 0);
    SetUpModel({PROTEIN}, {"prset aamodelpr=mixed;"});
    for (int k = 0; k < 10; k++)
        modelParams[0].aamodelprMixed[k] = std::log(0.1);
    StartValues(256, 4242);
    const Param *aa = ParamOfKind(P_AAMODEL), *pi = ParamOfKind(P_PI);
    int counts[10] = {0};
    for (int c = 0; c < 256; c++) {
        double model = Values(aa, c)[0];
        ASSERT_EQ(model, std::floor(model));
        ASSERT_GE(model, 0.0);
        ASSERT_LE(model, 9.0);
        int m = (int)model;
        counts[m]++;
        std::vector<double> freqs = SubValues(pi, c);
        for (int i = 0; i < 20; i++)
            ASSERT_EQ(freqs[i], m == 0 ? 0.05 : aaModelTables[m].pi[i]) << "chain " << c;
        EXPECT_EQ(SubValues(aa, c), std::vector<double>(10, std::log(0.1)));
    }
    // Chi-square with 9 degrees of freedom: 21.67 is its 0.99 quantile.
    double chi2 = 0.0;
    for (int k = 0; k < 10; k++)
        chi2 += (counts[k] - 25.6) * (counts[k] - 25.6) / 25.6;
    EXPECT_LT(chi2, 21.67);
    for (int k = 0; k < 10; k++)
        EXPECT_GT(counts[k], 0) << k;
}

TEST(StartValues, FixedAminoAcidModelFrequencies)
{
    ASSERT_EQ(InitAminoAcidModels(), 0);
    SetUpModel({PROTEIN}, {"prset aamodelpr=fixed(wag);"});
    StartValues(1);
    const Param *pi = ParamOfKind(P_PI);
    ASSERT_EQ(pi->paramSubtype, PI_FIXED);
    std::vector<double> freqs = SubValues(pi, 0);
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(freqs[i], aaModelTables[5].pi[i]);
}

TEST(StartValues, MismatchOfDirichletNumbersAndStates)
{
    SetUpModel({DNA}, {"lset nucmodel=codon;", "prset statefreqpr=dirichlet(1);", "lset code=mycoplasma;"});
    NumberParameters(1);
    ASSERT_EQ(SetChainParams(), 0);
    int seed = 5;
    testing::internal::CaptureStdout();
    int result = FillNormalParams(&seed);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(out, "   Mismatch between number of dirichlet parameters (61) and the number of states (62)\n");
}

TEST(StartValues, RefusesWhileTheValuesOfARunExist)
{
    SetUpModel({DNA}, {});
    StartValues(1);
    int seed = 1;
    testing::internal::CaptureStdout();
    int result = FillNormalParams(&seed);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(out, "   paramValues not free in FillNormalParams\n");
    ReleaseRunMemory();
    EXPECT_EQ(allocFlags[46], 0);
    EXPECT_EQ(allocFlags[31], 0);
    EXPECT_EQ(paramValues, nullptr);
}

}  // namespace
