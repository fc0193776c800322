// SetChainParams and FillRelPartsString: settings to the kind, subtype,
// sample-file columns and value counts of every chain parameter, with the
// division suffixes and the records of the Brownian kinds.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mcmc/params_fixture.h"

namespace {

// One array shared by all the cases. taxaInfo is pointed at it, so it has static storage and
// outlives the helper that fills it in.
TaxonInfo testTaxa[3];

// Three taxa of which the test may calibrate or delete some.
void UseTestTaxa()
{
    // Clears the calibrations and deletions an earlier case may have left in the shared array.
    // Marks on a taxon must therefore be set after this call.
    memset(testTaxa, 0, sizeof(testTaxa));
    taxaInfo = testTaxa;
    numTaxa = 3;
}

// Numbering comes first because SetChainParams builds its records from the numbers in
// activeParams. Tests that change those numbers, or that inspect the result or the output, make
// the two calls themselves. A failed ASSERT leaves only this helper, and the calling test goes on.
void BuildChainParams()
{
    NumberParameters();
    ASSERT_EQ(SetChainParams(), 0);
}

// One row of the table: a one-division model, described by its data type and commands, and what is
// expected of the first parameter of one kind. The fields are filled by position, so their order
// must match the rows below.
struct SubtypeCase {
    const char *name;
    int dataType;
    // Each string is a complete command with its semicolon, passed on to SetUpModel in this order.
    std::vector<std::string> commands;
    std::function<void()> prepare;     // direct settings, standard characters; may be empty
    int kind;
    int subtype;
    // 1 if the parameter gets columns in the sample file, 0 if not. Fixed priors give 0, but so do
    // topologies and branch lengths that are not fixed.
    int printParam;
    const char *names;                 // the column names, one division
    // The two counts are independent: equal state frequencies for DNA have 0 values but 4
    // subvalues, while kappa has 1 value and no subvalues.
    int nValues, nSubValues;
};

std::ostream &operator<<(std::ostream &os, const SubtypeCase &c) { return os << c.name; }

class SubtypeTable : public ::testing::TestWithParam<SubtypeCase> {};

TEST_P(SubtypeTable, KindSubtypeColumnsAndCounts)
{
    const SubtypeCase &c = GetParam();
    SetUpModel({c.dataType}, c.commands);
    // Drops the pointer to testTaxa that an earlier case may have left, so that its calibrations
    // do not turn this clock model into a calibrated one. It has to come before prepare, which may
    // set the pointer again.
    taxaInfo = nullptr;
    // Rows with {} hold an empty std::function, and calling one throws std::bad_function_call. The
    // step stands after SetUpModel, so that it changes the finished settings, and before the
    // numbering, so that they take effect.
    if (c.prepare)
        c.prepare();
    testing::internal::CaptureStdout();
    NumberParameters();
    int result = SetChainParams();
    // Fetching the text also ends the capture, so it is done before any check can leave the test.
    // The text is then shown if the set-up failed.
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(result, 0) << out;
    const Param *p = ParamOfKind(c.kind);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->paramSubtype, c.subtype);
    EXPECT_EQ(p->printParam, c.printParam);
    EXPECT_STREQ(p->paramName, c.names);
    EXPECT_EQ(p->nValues, c.nValues);
    EXPECT_EQ(p->nSubValues, c.nSubValues);
    // With one division the parameter must cover that division and no other; divisions are counted
    // from 0 here.
    EXPECT_EQ(p->nRelParts, 1);
    EXPECT_EQ(p->relParts[0], 0);
}

// Column names are joined by tabs in a single string, without a tab at the end, so these constants
// must match to the character.
const char *kPiNuc = "pi(A)\tpi(C)\tpi(G)\tpi(T)";
// The pairs follow the upper triangle of the matrix row by row: A with C, G and T, then C with G
// and T, then G with T.
const char *kRevmatNuc = "r(A<->C)\tr(A<->G)\tr(A<->T)\tr(C<->G)\tr(C<->T)\tr(G<->T)";
const char *kPiProtein = "pi(Ala)\tpi(Arg)\tpi(Asn)\tpi(Asp)\tpi(Cys)\tpi(Gln)\tpi(Glu)\tpi(Gly)\tpi(His)\tpi(Ile)\t"
                         "pi(Leu)\tpi(Lys)\tpi(Met)\tpi(Phe)\tpi(Pro)\tpi(Ser)\tpi(Thr)\tpi(Trp)\tpi(Tyr)\tpi(Val)";

// The first list holds the number of states of each character, the second its type: 0 for
// unordered, 1 for ordered, 2 for Dollo. With binary characters alone the symmetric Dirichlet rows
// expect 10 subvalues, the beta categories.
void BinaryChars()
{
    SetStandardChars(0, {2, 2, 2}, {0, 0, 0});
}
// One binary character and two with more states, the last one ordered. The subvalues are then 10
// beta categories + 3 + 4 = 17, or plain 2 + 3 + 4 = 9 when the frequencies are equal.
void MultistateChars()
{
    SetStandardChars(0, {2, 3, 4}, {0, 0, 1});
}
// Marks the second of the three taxa. One calibrated taxon is enough to move a clock model to the
// calibrated codes, such as 51 to 54 for uniform branch lengths.
void CalibrateTaxon()
{
    UseTestTaxa();
    testTaxa[1].calibration.prior = 1;
}
// The same calibration on a taxon that is left out of the analysis must not count: the birth-death
// row that uses this expects 53, the code without calibration, and not 56.
void CalibrateDeletedTaxon()
{
    UseTestTaxa();
    testTaxa[1].calibration.prior = 1;
    testTaxa[1].isDeleted = 1;
}
// Writes the word straight into the settings of the first division, so no constraint has to be
// defined by command.
void Constrained()
{
    strcpy(modelParams[0].topologypr, "Constraints");
}
void CalibratedAndConstrained()
{
    CalibrateTaxon();
    Constrained();
}

INSTANTIATE_TEST_SUITE_P(
    Codes, SubtypeTable,
    ::testing::Values(
        SubtypeCase{"TratioBeta1", DNA, {"lset nst=2;"}, {}, P_TRATIO, 1, 1, "kappa", 1, 0},
        SubtypeCase{"TratioFixed2", DNA, {"lset nst=2;", "prset tratiopr=fixed(2.0);"}, {}, P_TRATIO, 2, 0, "kappa", 1, 0},
        SubtypeCase{"TratioDirichletFormat", DNA, {"lset nst=2;", "report tratio=dirichlet;"}, {}, P_TRATIO, 1, 1, "ti\ttv", 1, 0},
        SubtypeCase{"RevmatDirichlet3", DNA, {"lset nst=6;"}, {}, P_REVMAT, 3, 1, kRevmatNuc, 6, 0},
        SubtypeCase{"RevmatFixed4", DNA, {"lset nst=6;", "prset revmatpr=fixed(1,2,1,1,2,1);"}, {}, P_REVMAT, 4, 0, kRevmatNuc, 6, 0},
        SubtypeCase{"OmegaDirichlet5", DNA, {"lset nucmodel=codon;"}, {}, P_OMEGA, 5, 1, "omega", 1, 0},
        SubtypeCase{"OmegaFixed6", DNA, {"lset nucmodel=codon;", "prset omegapr=fixed(2.0);"}, {}, P_OMEGA, 6, 0, "omega", 1, 0},
        SubtypeCase{"SymdirUniformBinary7", STANDARD, {"prset symdirihyperpr=uniform(0,10);"}, BinaryChars, P_PI, 7, 1, "symdir", 1, 10},
        SubtypeCase{"SymdirUniformMultistate8", STANDARD, {"prset symdirihyperpr=uniform(0,10);"}, MultistateChars, P_PI, 8, 1, "symdir", 1, 17},
        SubtypeCase{"SymdirExponentialBinary9", STANDARD, {"prset symdirihyperpr=exponential(2);"}, BinaryChars, P_PI, 9, 1, "symdir", 1, 10},
        SubtypeCase{"SymdirExponentialMultistate10", STANDARD, {"prset symdirihyperpr=exponential(2);"}, MultistateChars, P_PI, 10, 1, "symdir", 1, 17},
        SubtypeCase{"SymdirFixedBinary11", STANDARD, {"prset symdirihyperpr=fixed(2.0);"}, BinaryChars, P_PI, 11, 0, "symdir", 1, 10},
        SubtypeCase{"SymdirFixedMultistate12", STANDARD, {"prset symdirihyperpr=fixed(2.0);"}, MultistateChars, P_PI, 12, 0, "symdir", 1, 17},
        SubtypeCase{"SymdirInfinity13", STANDARD, {}, MultistateChars, P_PI, 13, 0, "symdir", 0, 2 + 3 + 4},
        SubtypeCase{"SymdirNearlyMinusOne13", STANDARD, {},
                    [] { MultistateChars(); modelParams[0].symdirihyperFixed = -1.000009; }, P_PI, 13, 0, "symdir", 0, 9},
        SubtypeCase{"StatefreqDirichlet14", DNA, {}, {}, P_PI, 14, 1, kPiNuc, 4, 4},
        SubtypeCase{"StatefreqUser15", DNA, {"prset statefreqpr=fixed(0.1,0.2,0.3,0.4);"}, {}, P_PI, 15, 0, kPiNuc, 0, 4},
        SubtypeCase{"StatefreqEmpirical16", DNA, {"prset statefreqpr=fixed(empirical);"}, {}, P_PI, 16, 0, kPiNuc, 0, 4},
        SubtypeCase{"StatefreqEqual17", DNA, {"prset statefreqpr=fixed(equal);"}, {}, P_PI, 17, 0, kPiNuc, 0, 4},
        SubtypeCase{"ProteinPoissonIsEqual17", PROTEIN, {}, {}, P_PI, 17, 0, kPiProtein, 20, 20},
        SubtypeCase{"ProteinGtrFollowsStatefreqpr14", PROTEIN, {"prset aamodelpr=fixed(gtr);"}, {}, P_PI, 14, 1, kPiProtein, 20, 20},
        SubtypeCase{"ProteinJonesFixed18", PROTEIN, {"prset aamodelpr=fixed(jones);"}, {}, P_PI, 18, 0, kPiProtein, 20, 20},
        SubtypeCase{"ProteinJonesFixedFrequenciesNoValues18", PROTEIN, {"prset aamodelpr=fixed(jones) statefreqpr=fixed(equal);"}, {},
                    P_PI, 18, 0, kPiProtein, 0, 20},
        SubtypeCase{"ProteinMixed18", PROTEIN, {"prset aamodelpr=mixed;"}, {}, P_PI, 18, 0, kPiProtein, 20, 20},
        SubtypeCase{"ShapeUniform19", DNA, {"lset rates=gamma;"}, {}, P_SHAPE, 19, 1, "alpha", 1, 4},
        SubtypeCase{"ShapeExponential20", DNA, {"lset rates=gamma ngammacat=6;", "prset shapepr=exponential(2);"}, {}, P_SHAPE, 20, 1, "alpha", 1, 6},
        SubtypeCase{"ShapeFixed21", DNA, {"lset rates=gamma;", "prset shapepr=fixed(0.7);"}, {}, P_SHAPE, 21, 0, "alpha", 1, 4},
        SubtypeCase{"PinvarUniform22", DNA, {"lset rates=propinv;"}, {}, P_PINVAR, 22, 1, "pinvar", 1, 0},
        SubtypeCase{"PinvarFixed23", DNA, {"lset rates=propinv;", "prset pinvarpr=fixed(0.2);"}, {}, P_PINVAR, 23, 0, "pinvar", 1, 0},
        SubtypeCase{"CorrelationUniform24", DNA, {"lset rates=adgamma;"}, {}, P_CORREL, 24, 1, "rho", 1, 16},
        SubtypeCase{"CorrelationFixed25", DNA, {"lset rates=adgamma;", "prset ratecorrpr=fixed(0.1);"}, {}, P_CORREL, 25, 0, "rho", 1, 16},
        SubtypeCase{"SwitchUniform26", DNA, {"lset covarion=yes;"}, {}, P_SWITCH, 26, 1, "s(off->on)\ts(on->off)", 2, 0},
        SubtypeCase{"SwitchExponential27", DNA, {"lset covarion=yes;", "prset covswitchpr=exponential(1);"}, {}, P_SWITCH, 27, 1, "s(off->on)\ts(on->off)", 2, 0},
        SubtypeCase{"SwitchFixed28", DNA, {"lset covarion=yes;", "prset covswitchpr=fixed(1,2);"}, {}, P_SWITCH, 28, 0, "s(off->on)\ts(on->off)", 2, 0},
        SubtypeCase{"TopologyUniform31", DNA, {}, {}, P_TOPOLOGY, 31, 0, "", 0, 0},
        SubtypeCase{"TopologyConstrained32", DNA, {}, Constrained, P_TOPOLOGY, 32, 0, "", 0, 0},
        SubtypeCase{"ClockTopology33", DNA, {"prset brlenspr=clock:uniform;"}, {}, P_TOPOLOGY, 33, 0, "", 0, 0},
        SubtypeCase{"ClockTopologyConstrained34", DNA, {"prset brlenspr=clock:uniform;"}, Constrained, P_TOPOLOGY, 34, 0, "", 0, 0},
        SubtypeCase{"CalibratedTopology35", DNA, {"prset brlenspr=clock:uniform;"}, CalibrateTaxon, P_TOPOLOGY, 35, 0, "", 0, 0},
        SubtypeCase{"CalibratedTopologyConstrained36", DNA, {"prset brlenspr=clock:uniform;"}, CalibratedAndConstrained, P_TOPOLOGY, 36, 0, "", 0, 0},
        SubtypeCase{"ParsimonyTopology49", STANDARD, {"lset parsmodel=yes;"}, BinaryChars, P_TOPOLOGY, 49, 0, "", 0, 0},
        SubtypeCase{"ParsimonyTopologyConstrained50", STANDARD, {"lset parsmodel=yes;"}, [] { BinaryChars(); Constrained(); },
                    P_TOPOLOGY, 50, 0, "", 0, 0},
        SubtypeCase{"ClockUniform51", DNA, {"prset brlenspr=clock:uniform;"}, {}, P_BRLENS, 51, 0, "", 0, 0},
        SubtypeCase{"ClockCoalescence52", DNA, {"prset brlenspr=clock:coalescence;"}, {}, P_BRLENS, 52, 0, "", 0, 0},
        SubtypeCase{"ClockBirthdeath53", DNA, {"prset brlenspr=clock:birthdeath;"}, {}, P_BRLENS, 53, 0, "", 0, 0},
        SubtypeCase{"DeletedCalibratedTaxonBirthdeath53", DNA, {"prset brlenspr=clock:birthdeath;"}, CalibrateDeletedTaxon,
                    P_BRLENS, 53, 0, "", 0, 0},
        SubtypeCase{"CalibratedUniform54", DNA, {"prset brlenspr=clock:uniform;"}, CalibrateTaxon, P_BRLENS, 54, 0, "", 0, 0},
        SubtypeCase{"CalibratedCoalescence55", DNA, {"prset brlenspr=clock:coalescence;"}, CalibrateTaxon, P_BRLENS, 55, 0, "", 0, 0},
        SubtypeCase{"CalibratedBirthdeath56", DNA, {"prset brlenspr=clock:birthdeath;"}, CalibrateTaxon, P_BRLENS, 56, 0, "", 0, 0},
        SubtypeCase{"UnconstrainedUniform57", DNA, {"prset brlenspr=unconstrained:uniform(0,10);"}, {}, P_BRLENS, 57, 0, "", 0, 0},
        SubtypeCase{"UnconstrainedExponential58", DNA, {}, {}, P_BRLENS, 58, 0, "", 0, 0},
        SubtypeCase{"SpeciationUniform60", DNA, {"prset brlenspr=clock:birthdeath;"}, {}, P_SPECRATE, 60, 1, "lambda", 1, 0},
        SubtypeCase{"SpeciationExponential61", DNA, {"prset brlenspr=clock:birthdeath speciationpr=exponential(2);"}, {},
                    P_SPECRATE, 61, 1, "lambda", 1, 0},
        SubtypeCase{"SpeciationFixed62", DNA, {"prset brlenspr=clock:birthdeath speciationpr=fixed(2);"}, {}, P_SPECRATE, 62, 0, "lambda", 1, 0},
        SubtypeCase{"ExtinctionUniform63", DNA, {"prset brlenspr=clock:birthdeath;"}, {}, P_EXTRATE, 63, 1, "mu", 1, 0},
        SubtypeCase{"ExtinctionExponential64", DNA, {"prset brlenspr=clock:birthdeath speciationpr=fixed(2) extinctionpr=exponential(3);"},
                    {}, P_EXTRATE, 64, 1, "mu", 1, 0},
        SubtypeCase{"ExtinctionFixed65", DNA, {"prset brlenspr=clock:birthdeath extinctionpr=fixed(0.5);"}, {}, P_EXTRATE, 65, 0, "mu", 1, 0},
        SubtypeCase{"ThetaUniform66", DNA, {"prset brlenspr=clock:coalescence;"}, {}, P_THETA, 66, 1, "theta", 1, 0},
        SubtypeCase{"ThetaExponential67", DNA, {"prset brlenspr=clock:coalescence thetapr=exponential(2);"}, {}, P_THETA, 67, 1, "theta", 1, 0},
        SubtypeCase{"ThetaFixed68", DNA, {"prset brlenspr=clock:coalescence thetapr=fixed(2);"}, {}, P_THETA, 68, 0, "theta", 1, 0},
        SubtypeCase{"AamodelMixed70", PROTEIN, {"prset aamodelpr=mixed;"}, {}, P_AAMODEL, 70, 1, "aamodel", 1, 10},
        SubtypeCase{"GrowthUniform71", DNA, {"prset brlenspr=clock:coalescence growthpr=uniform(0,5);"}, {}, P_GROWTH, 71, 1, "growthRate", 1, 0},
        SubtypeCase{"GrowthExponential72", DNA, {"prset brlenspr=clock:coalescence growthpr=exponential(2);"}, {}, P_GROWTH, 72, 1, "growthRate", 1, 0},
        SubtypeCase{"GrowthFixed73", DNA, {"prset brlenspr=clock:coalescence;"}, {}, P_GROWTH, 73, 0, "growthRate", 1, 0},
        SubtypeCase{"GrowthNormal74", DNA, {"prset brlenspr=clock:coalescence growthpr=normal(0,1);"}, {}, P_GROWTH, 74, 1, "growthRate", 1, 0}),
    [](const ::testing::TestParamInfo<SubtypeCase> &info) { return std::string(info.param.name); });

// The omega mixtures: every combination of their priors, set directly where
// no command reaches the word.
TEST(Subtypes, OmegaMixturesByTheirPriors)
{
    // The position of each word in its array is its digit in the expected code, so the order of
    // the words matters.
    const char *omega1[] = {"Beta", "Fixed"};
    const char *omega3[] = {"Uniform", "Exponential", "Fixed"};
    const char *catfreqs[] = {"Dirichlet", "Fixed"};
    for (int a = 0; a < 2; a++) {
        for (int b = 0; b < 3; b++) {
            for (int c = 0; c < 2; c++) {
                // Every round starts from a fresh model. This also relies on SetUpModel to leave
                // no parameters of the round before, since SetChainParams refuses to build while
                // they exist.
                SetUpModel({DNA}, {"lset nucmodel=codon omegavar=ny98;"});
                strcpy(modelParams[0].ny98omega1pr, omega1[a]);
                strcpy(modelParams[0].ny98omega3pr, omega3[b]);
                strcpy(modelParams[0].codoncatfreqs, catfreqs[c]);
                BuildChainParams();
                const Param *p = ParamOfKind(P_OMEGA);
                // The category prior changes fastest, then omega(+), then omega(-). Beta,
                // Exponential and Dirichlet give 75 + 0 + 2 + 0 = 77; all three fixed give 75 + 6
                // + 4 + 1 = 86.
                int code = 75 + 6 * a + 2 * b + c;
                EXPECT_EQ(p->paramSubtype, code);
                // Only 86, where every prior is fixed, has nothing to sample. A single free prior
                // is enough for the columns to be printed.
                EXPECT_EQ(p->printParam, code <= 85 ? 1 : 0) << code;
                EXPECT_STREQ(p->paramName, "omega(-)\tomega(N)\tomega(+)\tpi(-)\tpi(N)\tpi(+)");
                // The three omegas are the values; the header still has six names, because the
                // category frequencies get columns too.
                EXPECT_EQ(p->nValues, 3);
                EXPECT_EQ(p->nSubValues, 6);
            }
        }
    }
    const char *m3omega[] = {"Exponential", "Fixed"};
    for (int a = 0; a < 2; a++) {
        for (int c = 0; c < 2; c++) {
            SetUpModel({DNA}, {"lset nucmodel=codon omegavar=m3;"});
            strcpy(modelParams[0].m3omegapr, m3omega[a]);
            strcpy(modelParams[0].codoncatfreqs, catfreqs[c]);
            BuildChainParams();
            const Param *p = ParamOfKind(P_OMEGA);
            // Two words for each of two priors give the codes 87 to 90. Only 90, with both fixed,
            // is not printed.
            int code = 87 + 2 * a + c;
            EXPECT_EQ(p->paramSubtype, code);
            EXPECT_EQ(p->printParam, code <= 89 ? 1 : 0) << code;
            EXPECT_STREQ(p->paramName, "omega(1)\tomega(2)\tomega(3)\tpi(1)\tpi(2)\tpi(3)");
        }
    }
    for (int a = 0; a < 3; a++) {
        for (int b = 0; b < 3; b++) {
            for (int c = 0; c < 2; c++) {
                SetUpModel({DNA}, {"lset nucmodel=codon omegavar=m10;"});
                // The beta and gamma priors take the same three words as omega(+) above, in the
                // same order, so that array serves for both.
                strcpy(modelParams[0].m10betapr, omega3[a]);
                strcpy(modelParams[0].m10gammapr, omega3[b]);
                strcpy(modelParams[0].codoncatfreqs, catfreqs[c]);
                BuildChainParams();
                const Param *p = ParamOfKind(P_OMEGA);
                // The codes run from 91 to 91 + 12 + 4 + 1 = 108, and again only the last, with
                // everything fixed, is not printed.
                int code = 91 + 6 * a + 2 * b + c;
                EXPECT_EQ(p->paramSubtype, code);
                EXPECT_EQ(p->printParam, code <= 107 ? 1 : 0) << code;
            }
        }
    }
}

TEST(Subtypes, M10WithDefaultCategoriesHasFourteenNames)
{
    SetUpModel({DNA}, {"lset nucmodel=codon omegavar=m10;"});
    BuildChainParams();
    const Param *p = ParamOfKind(P_OMEGA);
    // The eight values are the omegas of the categories. The header adds four names for the beta
    // and gamma parameters and two for pi, 8 + 4 + 2 = 14, which is fewer than the 16 subvalues.
    EXPECT_EQ(p->nValues, 8);
    EXPECT_EQ(p->nSubValues, 16);
    EXPECT_STREQ(p->paramName, "omega(1)\tomega(2)\tomega(3)\tomega(4)\tomega(5)\tomega(6)\tomega(7)\tomega(8)\t"
                               "beta(alpha)\tbeta(beta)\tgamma(alpha)\tgamma(beta)\tpi(1)\tpi(2)");
}

// Exchangeabilities of amino acids follow Aarevmatpr: a fixed set is not
// estimated from 1/190 (Revmatpr is never written for protein partitions).
TEST(Subtypes, ProteinGtrExchangeabilitiesFollowAarevmatpr)
{
    // Twenty amino acids have 20 x 19 / 2 = 190 pairs. The numbers repeat 1, 2, 3, so the fixed
    // set is not a flat one.
    std::string list;
    for (int i = 0; i < 190; i++)
        list += (i == 0 ? "" : ",") + std::to_string(1 + i % 3);
    SetUpModel({PROTEIN}, {"prset aamodelpr=fixed(gtr);"});
    BuildChainParams();
    EXPECT_EQ(ParamOfKind(P_REVMAT)->paramSubtype, REVMAT_DIR);
    EXPECT_EQ(ParamOfKind(P_REVMAT)->printParam, 1);

    SetUpModel({PROTEIN}, {"prset aamodelpr=fixed(gtr) aarevmatpr=fixed(" + list + ");"});
    // Guards the point of the test: while revmatpr still says Dirichlet, the fixed subtype below
    // can only come from the amino acid setting.
    ASSERT_STREQ(modelParams[0].revmatpr, "Dirichlet");     // untouched by prset
    BuildChainParams();
    EXPECT_EQ(ParamOfKind(P_REVMAT)->paramSubtype, REVMAT_FIX);
    EXPECT_EQ(ParamOfKind(P_REVMAT)->printParam, 0);
}

TEST(ColumnNames, OneDivisionHasNoSuffixAndTheFixedRateMultiplierLast)
{
    SetUpModel({DNA}, {"lset nst=2 rates=gamma;"});
    BuildChainParams();
    // kappa, pi, alpha, topology, branch lengths, then the fixed multiplier.
    ASSERT_EQ(numParams, 6);
    EXPECT_STREQ(params[0].paramName, "kappa");
    EXPECT_STREQ(params[1].paramName, kPiNuc);
    EXPECT_STREQ(params[2].paramName, "alpha");
    // The multiplier is expected at the end even though nothing asked for variable rates: a
    // division without a variable rate still needs one to point to.
    const Param &last = params[numParams - 1];
    EXPECT_EQ(last.paramType, P_RATEMULT);
    EXPECT_EQ(last.paramSubtype, RATEMULT_FIX);
    EXPECT_EQ(last.nValues, 1);
    EXPECT_EQ(last.nSubValues, 0);
    ASSERT_EQ(last.nRelParts, 1);
    EXPECT_EQ(last.relParts[0], 0);
    EXPECT_STREQ(last.paramName, "");
    // The division must point at the records inside the params array itself, not at copies, so the
    // addresses are compared.
    EXPECT_EQ(modelInfo[0].rateMult, &last);
    EXPECT_EQ(modelInfo[0].tRatio, &params[0]);
    EXPECT_EQ(modelInfo[0].shape, &params[2]);
    // Each record carries its own position in the array.
    for (int i = 0; i < numParams; i++)
        EXPECT_EQ(params[i].index, i);
    // One more than the longest suffix, for the terminating zero.
    char suffix[MAX_SUFFIX_LENGTH + 1];
    // The return value tells whether a suffix was written: 0 and an empty string for a single
    // division, 1 with "{all}" in the next test.
    EXPECT_EQ(FillRelPartsString(&params[0], suffix), 0);
    EXPECT_STREQ(suffix, "");
}

TEST(ColumnNames, UnlinkedAndLinkedRateRatios)
{
    SetUpModel({DNA, DNA}, {"lset nst=2;", "unlink tratio=(all);"});
    BuildChainParams();
    const Param *first = ParamOfKind(P_TRATIO);
    ASSERT_NE(first, nullptr);
    // Parameters of one kind lie next to each other in the array, in division order, so the second
    // ratio is found right after the first.
    EXPECT_STREQ(first[0].paramName, "kappa{1}");
    EXPECT_EQ(first[1].paramType, P_TRATIO);
    EXPECT_STREQ(first[1].paramName, "kappa{2}");

    // Without the unlink command the two divisions share one ratio. As it covers every division,
    // the suffix is "{all}" and not a list.
    SetUpModel({DNA, DNA}, {"lset nst=2;"});
    BuildChainParams();
    EXPECT_STREQ(ParamOfKind(P_TRATIO)->paramName, "kappa{all}");
    EXPECT_STREQ(ParamOfKind(P_PI)->paramName, "pi(A){all}\tpi(C){all}\tpi(G){all}\tpi(T){all}");
    char suffix[MAX_SUFFIX_LENGTH + 1];
    EXPECT_EQ(FillRelPartsString(ParamOfKind(P_TRATIO), suffix), 1);
    EXPECT_STREQ(suffix, "{all}");
}

TEST(ColumnNames, RateMultipliersOfTheSecondAndThirdDivisions)
{
    // Only divisions 2 and 3 get a variable rate, so the model needs two multiplier parameters: a
    // Dirichlet one for these two and the fixed one for division 1.
    SetUpModel({DNA, DNA, DNA}, {"prset applyto=(2,3) ratepr=variable;"});
    BuildChainParams();
    const Param *m = ParamOfKind(P_RATEMULT);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->paramSubtype, RATEMULT_DIR);
    EXPECT_EQ(m->printParam, 1);
    // The single parameter has one column for each division it covers, named by that division
    // alone and not by a joint suffix. Names count divisions from 1, while relParts and modelInfo
    // count from 0.
    EXPECT_STREQ(m->paramName, "m{2}\tm{3}");
    EXPECT_EQ(m->nValues, 2);
    EXPECT_EQ(m->nSubValues, 6);
    const Param &fixed = params[numParams - 1];
    EXPECT_EQ(fixed.paramSubtype, RATEMULT_FIX);
    ASSERT_EQ(fixed.nRelParts, 1);
    EXPECT_EQ(fixed.relParts[0], 0);
    EXPECT_EQ(modelInfo[0].rateMult, &fixed);
    EXPECT_EQ(modelInfo[1].rateMult, m);
    EXPECT_EQ(modelInfo[2].rateMult, m);
}

// The longest header: 190 exchangeability names, each carrying the suffix of
// 149 of 150 divisions.
TEST(ColumnNames, ProteinExchangeabilitiesWithTheLongestSuffix)
{
    std::vector<int> types(150, PROTEIN);
    // The first division is DNA so that the protein parameter misses one division; if it covered
    // all 150, the suffix would shrink to "{all}".
    types[0] = DNA;
    SetUpModel(types, {"prset applyto=(2-150) aamodelpr=fixed(gtr);"});
    BuildChainParams();
    const Param *r = ParamOfKind(P_REVMAT);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->relParts[0], 1);
    // The suffix built here has 8 + 180 + 153 = 341 digits, 148 commas and 2 braces, 491
    // characters in all. With 8 more for the pair, a name has 499, and the header of 190 names and
    // 189 tabs comes to 94,999.
    std::string suffix = "{2";
    for (int d = 3; d <= 150; d++)
        suffix += "," + std::to_string(d);
    suffix += "}";
    std::vector<std::string> names = SplitNames(r->paramName);
    ASSERT_EQ(names.size(), 190u);
    EXPECT_EQ(names[0], "r(A<->R)" + suffix);
    EXPECT_EQ(names[1], "r(A<->N)" + suffix);
    // The first row pairs A with the other 19 amino acids and fills positions 0 to 18, so the row
    // of R starts at 19. The last pair of the triangle is at 189.
    EXPECT_EQ(names[18], "r(A<->V)" + suffix);
    EXPECT_EQ(names[19], "r(R<->N)" + suffix);
    EXPECT_EQ(names[189], "r(Y<->V)" + suffix);
    // The 8 is the length of a bare name such as "r(A<->R)".
    for (const std::string &n : names)
        EXPECT_EQ(n.size(), 8 + suffix.size());
}

TEST(ColumnNames, CodonDoubletAndRestrictionFrequencies)
{
    SetUpModel({DNA}, {"lset nucmodel=codon;"});
    BuildChainParams();
    std::vector<std::string> codons = SplitNames(ParamOfKind(P_PI)->paramName);
    // Of the 64 triplets three are stop codons, which leaves 61 columns. The rest keep the order
    // A, C, G, T with the last base changing fastest.
    ASSERT_EQ(codons.size(), 61u);
    EXPECT_EQ(codons[0], "pi(AAA)");
    EXPECT_EQ(codons[1], "pi(AAC)");
    EXPECT_EQ(codons[60], "pi(TTT)");
    // TAA, TAG and TGA are stop codons of the universal code.
    for (const std::string &c : codons)
        EXPECT_TRUE(c != "pi(TAA)" && c != "pi(TAG)" && c != "pi(TGA)") << c;

    SetUpModel({DNA, RESTRICTION}, {"lset applyto=(1) nucmodel=doublet;"});
    BuildChainParams();
    // The frequencies are expected as the very first parameter here. A second division is present,
    // so the names carry a suffix.
    std::vector<std::string> doublets = SplitNames(params[0].paramName);
    ASSERT_EQ(doublets.size(), 16u);
    EXPECT_EQ(doublets[0], "pi(AA){1}");
    // With A, C, G and T as 0 to 3, a doublet stands at 4 times its first base plus its second: CG
    // is at 4 x 1 + 2 = 6.
    EXPECT_EQ(doublets[6], "pi(CG){1}");
    EXPECT_EQ(doublets[15], "pi(TT){1}");
    EXPECT_STREQ(params[1].paramName, "pi(0){2}\tpi(1){2}");
}

TEST(ColumnNames, ParsimonyTopologyIsTheBranchLengthsOfItsDivisions)
{
    SetUpModel({STANDARD}, {"lset parsmodel=yes;"});
    // The characters must be in place before the numbering, which is why the two steps are written
    // out instead of being done ahead of it.
    BinaryChars();
    NumberParameters();
    ASSERT_EQ(SetChainParams(), 0);
    const Param *t = ParamOfKind(P_TOPOLOGY);
    ASSERT_EQ(t->paramSubtype, TOPOLOGY_PARSIMONY_UNIFORM);
    EXPECT_EQ(modelInfo[0].topology, t);
    // The division's own branch-length parameter comes later and takes the
    // pointer when there is one.
    const Param *b = ParamOfKind(P_BRLENS);
    EXPECT_EQ(modelInfo[0].brlens, b != nullptr ? b : t);
}

// The numbering gives parsimony divisions no branch-length parameter; one
// numbered for such a division anyway (the first test of its subtype) gets
// the parsimony code.
TEST(Subtypes, BranchLengthsOfAParsimonyDivision59)
{
    SetUpModel({STANDARD}, {"lset parsmodel=yes;"});
    BinaryChars();
    NumberParameters();
    // Finds the highest number in use, so that the added parameter takes the next one and shares a
    // number with no other kind. Looking at column 0 is enough because the model has a single
    // division.
    int largest = 0;
    for (int k = 0; k < NUM_LINKED; k++)
        largest = activeParams[k][0] > largest ? activeParams[k][0] : largest;
    activeParams[P_BRLENS][0] = largest + 1;
    ASSERT_EQ(SetChainParams(), 0);
    EXPECT_EQ(ParamOfKind(P_BRLENS)->paramSubtype, BRLENS_PARSIMONY);
    EXPECT_EQ(ParamOfKind(P_BRLENS)->printParam, 0);
}

TEST(StandardFrequencies, LayoutOfTheFrequencySets)
{
    // Two divisions under one parameter: beta categories of the binary
    // characters first, then one set per multistate character in division
    // and character order; Dollo characters have none.
    SetUpModel({STANDARD, STANDARD}, {"prset symdirihyperpr=uniform(0,10);"});
    SetStandardChars(0, {2, 4, 3}, {0, 0, 2});
    SetStandardChars(1, {3, 2, 5}, {1, 0, 0});
    BuildChainParams();
    const Param *p = ParamOfKind(P_PI);
    ASSERT_EQ(p->nRelParts, 2);
    EXPECT_EQ(p->paramSubtype, SYMPI_UNI_MS);
    EXPECT_EQ(p->nSympi, 3);
    // The binary characters share the 10 beta categories and are not counted in nSympi. The other
    // three sets have 4, 3 and 5 frequencies, which makes 22 in all.
    EXPECT_EQ(p->nSubValues, 10 + 4 + 3 + 5);
    // Binary characters start at 0. The four-state character follows at 10, the three-state one of
    // the second division at 10 + 4 = 14 and the five-state one at 14 + 3 = 17. The Dollo
    // character keeps 0, though it has no set of its own.
    EXPECT_EQ(standardChars[0].bsIndex, (std::vector<int>{0, 10, 0}));
    EXPECT_EQ(standardChars[1].bsIndex, (std::vector<int>{14, 0, 17}));
}

TEST(StandardFrequencies, EqualBlocksPerStateCount)
{
    // Fixed at infinity: blocks of 2, 4 (unordered) then 3 (ordered) equal
    // frequencies; each character points at the block of its count.
    SetUpModel({STANDARD}, {});
    SetStandardChars(0, {2, 4, 3, 4}, {0, 0, 1, 0});
    BuildChainParams();
    const Param *p = ParamOfKind(P_PI);
    EXPECT_EQ(p->paramSubtype, SYMPI_EQUAL);
    EXPECT_EQ(p->nValues, 0);
    EXPECT_EQ(p->nSubValues, 2 + 4 + 3);
    EXPECT_EQ(p->nSympi, 0);
    // The block of two starts at 0, the block of four at 2 and the ordered block of three at 2 + 4
    // = 6. The second and fourth characters both have four unordered states and share the block at
    // 2, so it is counted once in the 9 subvalues.
    EXPECT_EQ(standardChars[0].bsIndex, (std::vector<int>{0, 2, 6, 2}));
}

TEST(ContinuousData, BrownianRecordsAreEmptyAndTheFrequenciesHaveNoNames)
{
    SetUpModel({CONTINUOUS}, {});
    NumberParameters();
    testing::internal::CaptureStdout();
    int result = SetChainParams();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 0);
    bool sawBrownian = false;
    for (int i = 0; i < numParams; i++) {
        // A Brownian record has no divisions and no subtype, and is recognized by that. It still
        // takes up a place in the array, so its index must be set like that of any other.
        if (params[i].nRelParts == 0 && params[i].paramSubtype == 0) {
            sawBrownian = true;
            EXPECT_EQ(params[i].paramType, 0);
            EXPECT_EQ(params[i].index, i);
            EXPECT_EQ(params[i].printParam, 0);
            EXPECT_STREQ(params[i].paramName, "");
        }
    }
    EXPECT_TRUE(sawBrownian);
    EXPECT_EQ(out, "");

    // The numbering gives continuous divisions no state frequencies; one
    // numbered anyway has no column names, with a message, and the set-up
    // goes on.
    ReleaseRunMemory();
    // The first set-up has to be released, as SetChainParams refuses to run while its parameters
    // exist. The numbering is not repeated, so the change to activeParams below stays in force.
    int largest = 0;
    for (int k = 0; k < NUM_LINKED; k++)
        largest = activeParams[k][0] > largest ? activeParams[k][0] : largest;
    activeParams[P_PI][0] = largest + 1;
    testing::internal::CaptureStdout();
    result = SetChainParams();
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, "   Unknown data type in SetChainParams\n");
    ASSERT_NE(ParamOfKind(P_PI), nullptr);
    EXPECT_STREQ(ParamOfKind(P_PI)->paramName, "");
}

TEST(SetChainParams, RefusesWhileTheParametersOfARunExist)
{
    SetUpModel({DNA}, {});
    // This first build is left in place on purpose; the second call must notice it and return 1
    // without building again.
    BuildChainParams();
    testing::internal::CaptureStdout();
    int result = SetChainParams();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(out, "   params or relevantParts not free in SetChainParams\n");
    // Releasing the run must clear both the allocation flag and the pointer, so that a later
    // set-up is not refused.
    ReleaseRunMemory();
    EXPECT_EQ(allocFlags[31], 0);
    EXPECT_EQ(params, nullptr);
}

}  // namespace
