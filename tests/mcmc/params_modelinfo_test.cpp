// SetModelInfo: the model fields of the division records derived from the
// settings, for a table of models, with the reset of every record and the
// output requests.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mcmc/params_fixture.h"

namespace {

// L(k) = k (k^2 + 2): the doubles of one eigen system of k states.
constexpr int L(int k)
{
    // This is k^3 doubles plus 2k more. The table writes two of its sizes out as plain numbers: 72
    // is L(4) = 4 * 18, and 2112 is 4 * L(8) = 4 * 528, for four covarion states doubled to eight
    // and four gamma categories.
    return k * (k * k + 2);
}

// The rows fill this by position and every field is an int, so two swapped numbers still compile.
// A new field has to go in at the same place here, in the column header above the table and in
// each row.
struct Expected {
    int dataType, nucModel, nst, aaModelId, parsModel;
    int numGammaCats, numBetaCats, numOmegaCats, numTiCats;
    int numModelStates, numStates, cijkLength, nCijkParts;
    int printAncStates, inferSiteRates, inferPosSel;
};

struct ModelInfoCase {
    // Doubles as the suffix of the generated test name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char *name;
    int dataType;
    std::vector<std::string> commands;
    std::function<void()> prepare;      // direct settings and standard characters; may be empty
    Expected e;
};

// GoogleTest finds this through the argument's namespace and prints the case name in its messages;
// without it the parameter would be shown as raw bytes.
std::ostream &operator<<(std::ostream &os, const ModelInfoCase &c) { return os << c.name; }

// Holds no state of its own: the model lives in globals, which each case has to set up again.
class SetModelInfoTable : public ::testing::TestWithParam<ModelInfoCase> {};

TEST_P(SetModelInfoTable, DerivesTheModelFields)
{
    const ModelInfoCase &c = GetParam();
    SetUpModel({c.dataType}, c.commands);
    // Has to come after SetUpModel, which clears the standard character pointers and the needed
    // shapes, and before the numbering, so that changed settings still count. An empty
    // std::function throws when called, hence the test.
    if (c.prepare)
        c.prepare();
    NumberParameters();
    // SetModelInfo raises these flags but does not lower them, so a 1 left by an earlier case in
    // the same process would spoil the comparisons at the end.
    anyStateOutput = anySiteRateOutput = anyPosSelOutput = 0;
    ASSERT_EQ(SetModelInfo(), 0);
    const ModelInfo &m = modelInfo[0];
    const Expected &e = c.e;
    EXPECT_EQ(m.dataType, e.dataType);
    EXPECT_EQ(m.nucModel, e.nucModel);
    EXPECT_EQ(m.nst, e.nst);
    EXPECT_EQ(m.aaModelId, e.aaModelId);
    EXPECT_EQ(m.parsModel, e.parsModel);
    EXPECT_EQ(m.numGammaCats, e.numGammaCats);
    EXPECT_EQ(m.numBetaCats, e.numBetaCats);
    EXPECT_EQ(m.numOmegaCats, e.numOmegaCats);
    // In each row this is the product of the three counts above: codon M3 with gamma rates gives 1
    // * 1 * 3 = 3, because gamma falls back to one category there.
    EXPECT_EQ(m.numTiCats, e.numTiCats);
    // The two counts differ under covarion, where the model has twice the states (8 against 4, 40
    // against 20). They also differ for standard data, where numStates is 0 and numModelStates is
    // the largest state count among the characters, such as 5 for {2, 3, 4, 5}.
    EXPECT_EQ(m.numModelStates, e.numModelStates);
    EXPECT_EQ(m.numStates, e.numStates);
    // Counts doubles over all eigen systems of the division. The multistate standard case needs
    // sizes 3, 4 and 5, so 33 + 72 + 135 = 240 in three parts; its binary character adds none, and
    // its second three-state character adds no fourth part.
    EXPECT_EQ(m.cijkLength, e.cijkLength);
    // One part does not imply stored doubles: the HKY row expects 1 here with a length of 0.
    EXPECT_EQ(m.nCijkParts, e.nCijkParts);
    // A report request alone is not enough: the codon and covarion rows ask for ancestral states
    // and still expect 0, and site rates without gamma stay 0 as well.
    EXPECT_EQ(m.printAncStates, e.printAncStates);
    EXPECT_EQ(m.inferSiteRates, e.inferSiteRates);
    EXPECT_EQ(m.inferPosSel, e.inferPosSel);
    EXPECT_EQ(m.divisionIndex, 0);
    // With a single division the run-wide flag must equal that division's own, which shows that a
    // refused request does not raise it either.
    EXPECT_EQ(anyStateOutput, e.printAncStates);
    EXPECT_EQ(anySiteRateOutput, e.inferSiteRates);
    EXPECT_EQ(anyPosSelOutput, e.inferPosSel);
}

//                       type nuc nst  aa pars  gam beta om  ti  mst  st cijk parts  anc site pos
INSTANTIATE_TEST_SUITE_P(
    Models, SetModelInfoTable,
    ::testing::Values(
        ModelInfoCase{"DnaJukesCantor", DNA, {}, {}, {DNA, 0, 1, 0, 0, 1, 1, 1, 1, 4, 4, 0, 1, 0, 0, 0}},
        ModelInfoCase{"DnaHkyNoEigenSystem", DNA, {"lset nst=2;"}, {}, {DNA, 0, 2, 0, 0, 1, 1, 1, 1, 4, 4, 0, 1, 0, 0, 0}},
        ModelInfoCase{"DnaGtrOneEigenSystem", DNA, {"lset nst=6;"}, {}, {DNA, 0, 6, 0, 0, 1, 1, 1, 1, 4, 4, L(4), 1, 0, 0, 0}},
        ModelInfoCase{"RnaMixedOneEigenSystem", RNA, {"lset nst=mixed;"}, {}, {RNA, 0, 203, 0, 0, 1, 1, 1, 1, 4, 4, 72, 1, 0, 0, 0}},
        ModelInfoCase{"DnaCovarionGammaFourSystems", DNA, {"lset covarion=yes rates=gamma;"}, {},
                      {DNA, 0, 1, 0, 0, 4, 1, 1, 4, 8, 4, 2112, 4, 0, 0, 0}},
        ModelInfoCase{"DnaDoublet", DNA, {"lset nucmodel=doublet;"}, {}, {DNA, 1, 1, 0, 0, 1, 1, 1, 1, 16, 16, L(16), 1, 0, 0, 0}},
        ModelInfoCase{"CodonEqualOmega", DNA, {"lset nucmodel=codon;"}, {}, {DNA, 2, 1, 0, 0, 1, 1, 1, 1, 61, 61, L(61), 1, 0, 0, 0}},
        ModelInfoCase{"CodonM3WithGammaHasOneGammaCategory", DNA, {"lset nucmodel=codon omegavar=m3 rates=gamma;"}, {},
                      {DNA, 2, 1, 0, 0, 1, 1, 3, 3, 61, 61, 3 * L(61), 3, 0, 0, 0}},
        ModelInfoCase{"CodonM10EightCategories", DNA, {"lset nucmodel=codon omegavar=m10;"}, {},
                      {DNA, 2, 1, 0, 0, 1, 1, 8, 8, 61, 61, 8 * L(61), 8, 0, 0, 0}},
        ModelInfoCase{"CodonNy98PositiveSelectionReported", DNA, {"lset nucmodel=codon omegavar=ny98;", "report possel=yes;"}, {},
                      {DNA, 2, 1, 0, 0, 1, 1, 3, 3, 61, 61, 3 * L(61), 3, 0, 0, 1}},
        ModelInfoCase{"CodonAncestralStatesNotPrinted", DNA, {"lset nucmodel=codon;", "report ancstates=yes;"}, {},
                      {DNA, 2, 1, 0, 0, 1, 1, 1, 1, 61, 61, L(61), 1, 0, 0, 0}},
        ModelInfoCase{"DnaAncestralStatesAndSiteRates", DNA, {"lset rates=gamma ngammacat=5;", "report ancstates=yes siterates=yes;"}, {},
                      {DNA, 0, 1, 0, 0, 5, 1, 1, 5, 4, 4, 0, 1, 1, 1, 0}},
        ModelInfoCase{"SiteRatesWithoutGammaNotInferred", DNA, {"report siterates=yes;"}, {},
                      {DNA, 0, 1, 0, 0, 1, 1, 1, 1, 4, 4, 0, 1, 0, 0, 0}},
        ModelInfoCase{"ProteinPoisson", PROTEIN, {}, {}, {PROTEIN, 0, 1, 0, 0, 1, 1, 1, 1, 20, 20, L(20), 1, 0, 0, 0}},
        ModelInfoCase{"ProteinJones", PROTEIN, {"prset aamodelpr=fixed(jones);"}, {},
                      {PROTEIN, 0, 1, 1, 0, 1, 1, 1, 1, 20, 20, L(20), 1, 0, 0, 0}},
        ModelInfoCase{"ProteinMixedModelIsEstimated", PROTEIN, {"prset aamodelpr=mixed;"}, {},
                      {PROTEIN, 0, 1, -1, 0, 1, 1, 1, 1, 20, 20, L(20), 1, 0, 0, 0}},
        ModelInfoCase{"ProteinCovarionAncestralStatesNotPrinted", PROTEIN,
                      {"lset covarion=yes rates=gamma ngammacat=3;", "report ancstates=yes;"}, {},
                      {PROTEIN, 0, 1, 0, 0, 3, 1, 1, 3, 40, 20, 3 * L(40), 3, 0, 0, 0}},
        ModelInfoCase{"RestrictionAncestralStates", RESTRICTION, {"report ancstates=yes;"}, {},
                      {RESTRICTION, 0, 1, 0, 0, 1, 1, 1, 1, 2, 2, 0, 1, 1, 0, 0}},
        ModelInfoCase{"StandardFixedAtInfinityHasNoEigenSystem", STANDARD, {},
                      [] { SetStandardChars(0, {2, 3, 4, 5}, {0, 0, 1, 0}); },
                      {STANDARD, 0, 1, 0, 0, 1, 1, 1, 1, 5, 0, 0, 0, 0, 0, 0}},
        ModelInfoCase{"StandardMultistateCharactersGetEigenSystems", STANDARD, {"prset symdirihyperpr=uniform(0,10);"},
                      [] { SetStandardChars(0, {2, 3, 4, 5, 3}, {0, 0, 1, 0, 2}); },
                      {STANDARD, 0, 1, 0, 0, 1, 5, 1, 5, 5, 0, L(3) + L(4) + L(5), 3, 0, 0, 0}},
        ModelInfoCase{"StandardBinaryOnly", STANDARD, {"prset symdirihyperpr=fixed(2.0);", "report ancstates=yes;"},
                      [] { SetStandardChars(0, {2, 2, 2}, {0, 0, 0}); },
                      {STANDARD, 0, 1, 0, 0, 1, 5, 1, 5, 2, 0, 0, 0, 1, 0, 0}},
        ModelInfoCase{"ParsimonyModel", STANDARD, {"lset parsmodel=yes;"},
                      [] { SetStandardChars(0, {2, 2}, {0, 0}); },
                      {STANDARD, 0, 1, 0, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0}},
        ModelInfoCase{"ContinuousHasNoStates", CONTINUOUS, {}, {}, {CONTINUOUS, 0, 1, 0, 0, 1, 1, 1, 1, 0, -1, 0, 1, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<ModelInfoCase> &info) { return std::string(info.param.name); });

TEST(SetModelInfo, ResetsEveryRecordButFillsOnlyTheDivisionsInUse)
{
    SetUpModel({DNA, PROTEIN}, {});
    NumberParameters(3);
    // Serves only as a non-null address. The reset has to drop it from the records, or they would
    // point at a dead local after the test.
    Param dummy{};
    // Records 0 and 1 are the divisions in use, 2 is the first one beyond them and 149 lies far
    // behind, so a reset that stopped at the divisions in use would show.
    for (int d : {0, 1, 2, 149}) {
        modelInfo[d].tRatio = &dummy;
        modelInfo[d].brlens = &dummy;
        // This flag resets to 1, not 0, so the planted value is the opposite of the other fields'.
        modelInfo[d].upDateCijk[255][1] = 0;
        modelInfo[d].parsTreeLength[7][0] = 3.5;
        modelInfo[d].printAncStates = 1;
        modelInfo[d].parsSetsNeeded = 1;
        // A marker that the reset leaves alone: it is overwritten only where a division is filled,
        // which tells the two steps apart afterwards.
        modelInfo[d].dataType = 99;
        modelInfo[d].numChars = 17;      // kept: an earlier step's field
    }
    // curState selects which of a chain's two value rows is current. All three chains start on the
    // second row here, so the return to 0 must cover each chain that NumberParameters set up.
    for (int c = 0; c < 3; c++)
        curState[c] = 1;
    ASSERT_EQ(SetModelInfo(), 0);
    for (int d : {0, 1, 2, 149}) {
        EXPECT_EQ(modelInfo[d].tRatio, nullptr) << d;
        EXPECT_EQ(modelInfo[d].brlens, nullptr) << d;
        EXPECT_EQ(modelInfo[d].upDateCijk[255][1], 1) << d;
        EXPECT_EQ(modelInfo[d].parsTreeLength[7][0], 0.0) << d;
        EXPECT_EQ(modelInfo[d].printAncStates, 0) << d;
        EXPECT_EQ(modelInfo[d].parsSetsNeeded, 0) << d;
        EXPECT_EQ(modelInfo[d].numChars, 17) << d;
    }
    EXPECT_EQ(modelInfo[0].dataType, DNA);
    EXPECT_EQ(modelInfo[1].dataType, PROTEIN);
    EXPECT_EQ(modelInfo[1].divisionIndex, 1);
    EXPECT_EQ(modelInfo[2].dataType, 99);     // reset, not filled
    EXPECT_EQ(modelInfo[149].dataType, 99);
    for (int c = 0; c < 3; c++)
        EXPECT_EQ(curState[c], 0);
}

// A default DNA division requests no output, so a 1 after the call can only be the value from
// before. Whoever starts a new setup has to zero the flags first.
TEST(SetModelInfo, OutputFlagsAreNeverCleared)
{
    SetUpModel({DNA}, {});
    NumberParameters();
    anyStateOutput = anySiteRateOutput = anyPosSelOutput = 1;
    ASSERT_EQ(SetModelInfo(), 0);
    EXPECT_EQ(anyStateOutput, 1);
    EXPECT_EQ(anySiteRateOutput, 1);
    EXPECT_EQ(anyPosSelOutput, 1);
}

TEST(SetModelInfo, AnUnknownAminoAcidModelWordFailsAtItsDivision)
{
    SetUpModel({DNA, PROTEIN, DNA}, {});
    // Written straight into the settings, bypassing the prset command. It must follow SetUpModel,
    // which puts the divisions back to their defaults.
    strcpy(modelParams[1].aamodel, "Unknown");
    NumberParameters();
    // Division 2 is DNA, so this marker would be replaced if the filling went on past the failure
    // at division 1.
    modelInfo[2].dataType = 99;
    // The result is kept and checked only after the capture ends, so that failure messages of the
    // expectations are not swallowed with the captured text.
    testing::internal::CaptureStdout();
    int result = SetModelInfo();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(out, "   Uncertain amino acid model\n");
    // A failure does not undo earlier work: after a return of 1 the records are partly filled.
    EXPECT_EQ(modelInfo[0].dataType, DNA);     // the division before is filled
    EXPECT_EQ(modelInfo[2].dataType, 99);      // the one after is only reset
}

}  // namespace
