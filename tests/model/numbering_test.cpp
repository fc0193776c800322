// Which parameters the divisions have and which divisions share them: the
// numbering in activeParams, from the settings and the link table.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "inprocess.h"

namespace {

// Writes the records directly and not through lset, so there is no check of data type or spelling.
// SetDivisions must have run first, because it fixes the divisions the loop covers.
void SetRates(const char *rates)
{
    for (int i = 0; i < numCurrentDivisions; i++)
        strcpy(modelParams[i].rates, rates);
}

// Turns every division into a codon model with the given omega variation. Unlike lset, plain
// copies into the record do not keep the other fields in step, so the caller must set anything
// else the model needs.
void SetCodon(const char *omegavar)
{
    for (int i = 0; i < numCurrentDivisions; i++) {
        strcpy(modelParams[i].nucmodel, "Codon");
        strcpy(modelParams[i].omegavar, omegavar);
        // The state count is a field of its own and would otherwise keep the value of the earlier
        // model. It is computed after the model name has been written.
        modelParams[i].numModelStates = NumModelStates(i);
    }
}

// Sets two fields together: brlenspr makes the branch lengths clock-constrained and clockpr picks
// which clock prior is meant.
void SetClock(const char *clockpr)
{
    for (int i = 0; i < numCurrentDivisions; i++) {
        strcpy(modelParams[i].brlenspr, "Clock");
        strcpy(modelParams[i].clockpr, clockpr);
    }
}

// Drops both the output and the status, so a command that was refused is noticed only through the
// rows that come out wrong.
void Silently(const char *line)
{
    RunLine(line);
}

// A case names its divisions, a function that changes their settings, and the numbers expected
// afterwards. Listing only the rows that apply still tests the others, since they default to -1.
struct NumberingCase {
    // Also becomes part of the test name in the instantiation, so it must be unique and hold only
    // characters that are allowed there.
    const char *name;
    std::vector<int> dataTypes;
    // A plain function pointer, which a lambda converts to only if it captures nothing. The
    // settings are therefore changed through the global modelParams.
    void (*set)();
    // Expected rows of activeParams (-1 where the kind does not apply); every
    // row not listed must be -1 in every division.
    std::map<int, std::vector<int>> rows;
};

// Lets a failing case be printed by its name in place of the raw bytes of the structure.
std::ostream &operator<<(std::ostream &os, const NumberingCase &c) { return os << c.name; }

class Numbering : public ::testing::TestWithParam<NumberingCase> {};

// The order matters: SetDivisions creates the records, the case changes them, and only then is the
// numbering computed from them.
TEST_P(Numbering, GivesTheExpectedRows)
{
    const NumberingCase &c = GetParam();
    SetDivisions(c.dataTypes);
    c.set();
    int n = (int)c.dataTypes.size();
    // Done after c.set(), because a link or unlink command in there may already have filled the
    // table. No expected row contains 77, so an entry that is skipped shows up as a mismatch.
    for (int k = 0; k < NUM_LINKED; k++)
        for (int i = 0; i < n; i++)
            activeParams[k][i] = 77;    // the numbering writes every entry
    EXPECT_EQ(SetUpLinkTable(), 0);
    for (int k = 0; k < NUM_LINKED; k++) {
        std::vector<int> expected(n, -1);
        auto it = c.rows.find(k);
        if (it != c.rows.end())
            expected = it->second;
        // Takes just the first n entries, as those past the current divisions are not part of the
        // expectation.
        std::vector<int> actual(activeParams[k], activeParams[k] + n);
        EXPECT_EQ(actual, expected) << "row " << k;
    }
}

// Numbers start at 1 and run through the kinds in a fixed order, with divisions that share a
// parameter getting the same number. Splitting one kind shifts all later ones: two DNA divisions
// with gamma rates have shape 2, topology 3 and branch lengths 4, but with separate shapes 2 and 3
// these become 4 and 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, Numbering,
    ::testing::Values(
        NumberingCase{"OneDnaDivisionWithDefaults", {DNA}, [] {}, {{P_PI, {1}}, {P_TOPOLOGY, {2}}, {P_BRLENS, {3}}}},
        NumberingCase{"TwoDnaDivisionsShareEverything",
                      {DNA, DNA},
                      [] {},
                      {{P_PI, {1, 1}}, {P_TOPOLOGY, {2, 2}}, {P_BRLENS, {3, 3}}}},
        NumberingCase{"DnaAndRnaShareAsOneType",
                      {DNA, RNA},
                      [] {},
                      {{P_PI, {1, 1}}, {P_TOPOLOGY, {2, 2}}, {P_BRLENS, {3, 3}}}},
        NumberingCase{"DifferentDataTypesKeepTheirOwnFrequencies",
                      {DNA, PROTEIN, STANDARD, RESTRICTION},
                      [] {},
                      {{P_PI, {1, 2, 3, 4}}, {P_TOPOLOGY, {5, 5, 5, 5}}, {P_BRLENS, {6, 6, 6, 6}}}},
        NumberingCase{"ContinuousDivisionHasBrownianMotionOnly",
                      {DNA, CONTINUOUS},
                      [] {},
                      {{P_PI, {1, -1}},
                       {P_TOPOLOGY, {2, 2}},
                       {P_BRLENS, {3, 3}},
                       {P_BROWNCORR, {-1, 4}},
                       {P_BROWNSCALE, {-1, 5}}}},
        NumberingCase{"ShapeOnlyWhereRatesVary",
                      {DNA, DNA},
                      [] { strcpy(modelParams[1].rates, "Gamma"); },
                      {{P_PI, {1, 1}}, {P_SHAPE, {-1, 2}}, {P_TOPOLOGY, {3, 3}}, {P_BRLENS, {4, 4}}}},
        NumberingCase{"ShapeUpperBoundsDiffer",
                      {DNA, DNA},
                      [] {
                          // Both divisions get a shape parameter first, so the upper bound changed
                          // next is the only difference between them.
                          SetRates("Gamma");
                          modelParams[1].shapeUniform[1] = 150.0;
                      },
                      {{P_PI, {1, 1}}, {P_SHAPE, {2, 3}}, {P_TOPOLOGY, {4, 4}}, {P_BRLENS, {5, 5}}}},
        NumberingCase{"ShapeUpperBoundsWithinTolerance",
                      {DNA, DNA},
                      [] {
                          SetRates("Gamma");
                          // The other division has 200.0, and a gap of 5e-6 is within the
                          // tolerance of 1e-5, so one shape is shared.
                          modelParams[1].shapeUniform[1] = 200.0 + 5e-6;
                      },
                      {{P_PI, {1, 1}}, {P_SHAPE, {2, 2}}, {P_TOPOLOGY, {3, 3}}, {P_BRLENS, {4, 4}}}},
        NumberingCase{"AdgammaCorrelationsOfDifferentCategoryCountsDiffer",
                      {DNA, DNA},
                      [] {
                          SetRates("Adgamma");
                          // The other division has four categories. The shapes separate along with
                          // the correlations, giving 2 and 3, then 4 and 5.
                          modelParams[1].ngammacat = 3;
                      },
                      {{P_PI, {1, 1}}, {P_SHAPE, {2, 3}}, {P_CORREL, {4, 5}}, {P_TOPOLOGY, {6, 6}}, {P_BRLENS, {7, 7}}}},
        NumberingCase{"AdgammaCorrelationsOfEqualCategoryCountsAreShared",
                      {DNA, DNA},
                      [] { SetRates("Adgamma"); },
                      {{P_PI, {1, 1}}, {P_SHAPE, {2, 2}}, {P_CORREL, {3, 3}}, {P_TOPOLOGY, {4, 4}}, {P_BRLENS, {5, 5}}}},
        NumberingCase{"PinvarBoundsDifferingByExactlyTheTolerance",
                      {DNA, DNA},
                      [] {
                          SetRates("Propinv");
                          // The lower bound is otherwise 0, which makes the difference exactly
                          // 1e-5 without rounding. It still counts as equal, so the comparison has
                          // to accept the limit itself.
                          modelParams[1].pinvarUniform[0] = 1e-5;
                      },
                      {{P_PI, {1, 1}}, {P_PINVAR, {2, 2}}, {P_TOPOLOGY, {3, 3}}, {P_BRLENS, {4, 4}}}},
        NumberingCase{"PinvarBoundsBeyondTheTolerance",
                      {DNA, DNA},
                      [] {
                          SetRates("Propinv");
                          // Twice the tolerance, so the two proportions are numbered separately as
                          // 2 and 3.
                          modelParams[1].pinvarUniform[0] = 2e-5;
                      },
                      {{P_PI, {1, 1}}, {P_PINVAR, {2, 3}}, {P_TOPOLOGY, {4, 4}}, {P_BRLENS, {5, 5}}}},
        NumberingCase{"UnlinkedShapesAreSeparateDespiteEqualSettings",
                      {DNA, DNA},
                      [] {
                          SetRates("Gamma");
                          // The settings are still identical, and only the link table keeps the
                          // shapes apart.
                          Silently("unlink shape=(all);");
                      },
                      {{P_PI, {1, 1}}, {P_SHAPE, {2, 3}}, {P_TOPOLOGY, {4, 4}}, {P_BRLENS, {5, 5}}}},
        NumberingCase{"RelinkedShapesShareAgain",
                      {DNA, DNA},
                      [] {
                          SetRates("Gamma");
                          Silently("unlink shape=(all);");
                          // Undoes the line before, so the numbers must be those of divisions that
                          // were never unlinked.
                          Silently("link shape=(all);");
                      },
                      {{P_PI, {1, 1}}, {P_SHAPE, {2, 2}}, {P_TOPOLOGY, {3, 3}}, {P_BRLENS, {4, 4}}}},
        NumberingCase{"UnlinkedTopologySeparatesItsBranchLengths",
                      {DNA, DNA, DNA},
                      [] { Silently("unlink topology=(3);"); },
                      {{P_PI, {1, 1, 1}}, {P_TOPOLOGY, {2, 2, 3}}, {P_BRLENS, {4, 4, 5}}}},
        NumberingCase{"SharedRateMultiplier",
                      {DNA, DNA},
                      [] {
                          // Both divisions need this prior, since a multiplier has meaning only
                          // relative to another division. The next case sets it in one of them and
                          // expects no row for it.
                          strcpy(modelParams[0].ratepr, "Dirichlet");
                          strcpy(modelParams[1].ratepr, "Dirichlet");
                      },
                      {{P_PI, {1, 1}}, {P_RATEMULT, {2, 2}}, {P_TOPOLOGY, {3, 3}}, {P_BRLENS, {4, 4}}}},
        NumberingCase{"RateMultiplierOfASingleDivisionIsDropped",
                      {DNA, DNA},
                      [] { strcpy(modelParams[0].ratepr, "Dirichlet"); },
                      {{P_PI, {1, 1}}, {P_TOPOLOGY, {2, 2}}, {P_BRLENS, {3, 3}}}},
        NumberingCase{"RateMultiplierFollowsTheBranchLengthLinks",
                      {DNA, DNA, DNA},
                      [] {
                          for (int i = 0; i < 3; i++)
                              strcpy(modelParams[i].ratepr, "Dirichlet");
                          // Division 1 now has branch lengths of its own and no partner to scale
                          // against, so it gets -1, while 2 and 3 go on sharing one multiplier.
                          // The topology is still common to all three.
                          Silently("unlink brlens=(1);");
                      },
                      {{P_PI, {1, 1, 1}}, {P_RATEMULT, {-1, 2, 2}}, {P_TOPOLOGY, {3, 3, 3}}, {P_BRLENS, {4, 5, 5}}}},
        NumberingCase{"MixedAminoAcidModelsShareFrequenciesWhenLinked",
                      {PROTEIN, PROTEIN},
                      [] {
                          strcpy(modelParams[0].aamodelpr, "Mixed");
                          strcpy(modelParams[1].aamodelpr, "Mixed");
                          modelParams[1].aamodelprMixed[0] = -1.0;    // weights are not compared
                      },
                      {{P_PI, {1, 1}}, {P_TOPOLOGY, {2, 2}}, {P_BRLENS, {3, 3}}, {P_AAMODEL, {4, 4}}}},
        NumberingCase{"MixedAminoAcidModelsUnlinked",
                      {PROTEIN, PROTEIN},
                      [] {
                          strcpy(modelParams[0].aamodelpr, "Mixed");
                          strcpy(modelParams[1].aamodelpr, "Mixed");
                          // Unlinking the models separates the frequencies too, because in a mixed
                          // model they come with the amino acid model. Compare rows 1, 1 in the
                          // linked case with 1, 2 here.
                          Silently("unlink aamodel=(all);");
                      },
                      {{P_PI, {1, 2}}, {P_TOPOLOGY, {3, 3}}, {P_BRLENS, {4, 4}}, {P_AAMODEL, {5, 6}}}},
        NumberingCase{"FixedAminoAcidModelsDiffer",
                      {PROTEIN, PROTEIN},
                      [] { strcpy(modelParams[1].aamodel, "Wag"); },
                      {{P_PI, {1, 2}}, {P_TOPOLOGY, {3, 3}}, {P_BRLENS, {4, 4}}}},
        NumberingCase{"ProteinGtrRates",
                      {PROTEIN, PROTEIN},
                      [] {
                          strcpy(modelParams[0].aamodel, "Gtr");
                          strcpy(modelParams[1].aamodel, "Gtr");
                          // Twenty amino acids give 20*19/2 = 190 exchange rates, so 189 is the
                          // last index. A comparison that stopped early would find the two priors
                          // equal.
                          modelParams[1].aarevmatDirichlet[189] = 2.0;
                      },
                      {{P_REVMAT, {1, 2}}, {P_PI, {3, 3}}, {P_TOPOLOGY, {4, 4}}, {P_BRLENS, {5, 5}}}},
        NumberingCase{"CodonOmegaFixedAgainstExponential",
                      {DNA, DNA},
                      [] {
                          SetCodon("M3");
                          // Only the first division is changed, so the two omega priors are of
                          // different kinds and cannot be shared, whatever their values.
                          strcpy(modelParams[0].m3omegapr, "Fixed");
                      },
                      {{P_OMEGA, {1, 2}}, {P_PI, {3, 3}}, {P_TOPOLOGY, {4, 4}}, {P_BRLENS, {5, 5}}}},
        NumberingCase{"CodonOmegaFixedValuesDiffer",
                      {DNA, DNA},
                      [] {
                          SetCodon("M3");
                          strcpy(modelParams[0].m3omegapr, "Fixed");
                          strcpy(modelParams[1].m3omegapr, "Fixed");
                          // Changes the last of the three omega values, so all of them have to be
                          // compared and not just the first.
                          modelParams[1].m3omegaFixed[2] = 3.0;
                      },
                      {{P_OMEGA, {1, 2}}, {P_PI, {3, 3}}, {P_TOPOLOGY, {4, 4}}, {P_BRLENS, {5, 5}}}},
        NumberingCase{"CodonOmegaFixedValuesEqual",
                      {DNA, DNA},
                      [] {
                          SetCodon("M3");
                          strcpy(modelParams[0].m3omegapr, "Fixed");
                          strcpy(modelParams[1].m3omegapr, "Fixed");
                      },
                      {{P_OMEGA, {1, 1}}, {P_PI, {2, 2}}, {P_TOPOLOGY, {3, 3}}, {P_BRLENS, {4, 4}}}},
        NumberingCase{"CodonFrequenciesNeedTheSameCode",
                      {DNA, DNA},
                      [] {
                          SetCodon("Equal");
                          // Written after SetCodon stored the state counts, which therefore still
                          // agree. It is the code that separates the frequencies, as different
                          // codes have different stop codons. Omega does not depend on it and
                          // stays shared.
                          strcpy(modelParams[1].code, "Vertmt");
                      },
                      {{P_OMEGA, {1, 1}}, {P_PI, {2, 3}}, {P_TOPOLOGY, {4, 4}}, {P_BRLENS, {5, 5}}}},
        NumberingCase{"DoubletAndFourByFourShareTheShapeOnly",
                      {DNA, DNA},
                      [] {
                          SetRates("Gamma");
                          strcpy(modelParams[0].nucmodel, "Doublet");
                          // A doublet model has 16 states for pairs of bases against 4 in the
                          // other division, so their frequencies cannot be one parameter. The
                          // gamma shape does not involve the states and is shared.
                          modelParams[0].numModelStates = NumModelStates(0);
                      },
                      {{P_PI, {1, 2}}, {P_SHAPE, {3, 3}}, {P_TOPOLOGY, {4, 4}}, {P_BRLENS, {5, 5}}}},
        NumberingCase{"DifferentUserFrequencies",
                      {DNA, DNA},
                      [] {
                          // Fills both divisions with the same user frequencies, so that the
                          // single value changed afterwards accounts for the split.
                          for (int i = 0; i < 2; i++) {
                              strcpy(modelParams[i].statefreqpr, "Fixed");
                              strcpy(modelParams[i].statefreqFixedType, "User");
                              for (int s = 0; s < 4; s++)
                                  modelParams[i].statefreqFixed[s] = 0.25;
                          }
                          modelParams[1].statefreqFixed[0] = 0.1;
                      },
                      {{P_PI, {1, 2}}, {P_TOPOLOGY, {3, 3}}, {P_BRLENS, {4, 4}}}},
        NumberingCase{"ParsimonyDivisionKeepsOnlyItsTopology", {DNA}, [] { strcpy(modelParams[0].parsmodel, "Yes"); },
                      {{P_TOPOLOGY, {1}}}},
        NumberingCase{"ParsimonyAndLikelihoodDivisionsShareTheTopology",
                      {DNA, DNA},
                      [] {
                          strcpy(modelParams[0].parsmodel, "Yes");
                          // Between two likelihood divisions this same value separates the
                          // topologies, as the next case shows. A parsimony division has no branch
                          // lengths, so here the topology stays shared.
                          modelParams[0].brlensExponential = 5.0;    // not compared for parsimony
                      },
                      {{P_PI, {-1, 1}}, {P_TOPOLOGY, {2, 2}}, {P_BRLENS, {-1, 3}}}},
        NumberingCase{"BranchLengthPriorsDifferSoTopologiesDo",
                      {DNA, DNA},
                      [] { modelParams[1].brlensExponential = 5.0; },
                      {{P_PI, {1, 1}}, {P_TOPOLOGY, {2, 3}}, {P_BRLENS, {4, 5}}}},
        NumberingCase{"BirthDeathClocksWithDifferentSpeciationPriors",
                      {DNA, DNA},
                      [] {
                          SetClock("Birthdeath");
                          // The speciation prior is part of the prior on the tree, so topology and
                          // branch lengths split along with the speciation rate. The extinction
                          // rate has equal settings and keeps one number, 8.
                          modelParams[1].speciationUniform[1] = 5.0;
                      },
                      {{P_PI, {1, 1}},
                       {P_TOPOLOGY, {2, 3}},
                       {P_BRLENS, {4, 5}},
                       {P_SPECRATE, {6, 7}},
                       {P_EXTRATE, {8, 8}}}},
        NumberingCase{"NormalGrowthPriorsAreNeverShared",
                      {DNA, DNA},
                      [] {
                          SetClock("Coalescence");
                          // The two normal priors are left with equal settings, and still growth
                          // gets 5 and 6. Theta shows that the other coalescence parameter is
                          // shared as usual.
                          strcpy(modelParams[0].growthpr, "Normal");
                          strcpy(modelParams[1].growthpr, "Normal");
                      },
                      {{P_PI, {1, 1}},
                       {P_TOPOLOGY, {2, 2}},
                       {P_BRLENS, {3, 3}},
                       {P_THETA, {4, 4}},
                       {P_GROWTH, {5, 6}}}},
        NumberingCase{"FixedGrowthPriorsAreShared",
                      {DNA, DNA},
                      [] { SetClock("Coalescence"); },
                      {{P_PI, {1, 1}},
                       {P_TOPOLOGY, {2, 2}},
                       {P_BRLENS, {3, 3}},
                       {P_THETA, {4, 4}},
                       {P_GROWTH, {5, 5}}}},
        NumberingCase{"CovarionOnProteinAndDna",
                      {DNA, PROTEIN},
                      [] {
                          // Covarion is on in both divisions, but the switching rates of
                          // nucleotide and protein data are not shared, hence 3 and 4.
                          strcpy(modelParams[0].covarion, "Yes");
                          strcpy(modelParams[1].covarion, "Yes");
                      },
                      {{P_PI, {1, 2}}, {P_SWITCH, {3, 4}}, {P_TOPOLOGY, {5, 5}}, {P_BRLENS, {6, 6}}}}),
    [](const ::testing::TestParamInfo<NumberingCase> &info) { return std::string(info.param.name); });

// Applicability and sameness of single pairs.
TEST(IsModelSame, RateMultiplierNeverAppliesToADivisionComparedWithItself)
{
    SetDivisions({DNA, DNA});
    strcpy(modelParams[0].ratepr, "Dirichlet");
    strcpy(modelParams[1].ratepr, "Dirichlet");
    // Starting from -1 shows that the function writes both results, since it is expected to give 0
    // or 1.
    int a1 = -1, a2 = -1;
    // A multiplier needs a second division, so comparing a division with itself reports it as not
    // applicable, even though the prior is set. The pair 0 and 1 then gives 1 throughout.
    EXPECT_EQ(IsModelSame(P_RATEMULT, 0, 0, &a1, &a2), 0);
    EXPECT_EQ(a1, 0);
    EXPECT_EQ(a2, 0);
    EXPECT_EQ(IsModelSame(P_RATEMULT, 0, 1, &a1, &a2), 1);
    EXPECT_EQ(a1, 1);
    EXPECT_EQ(a2, 1);
}

TEST(IsModelSame, ReportsApplicabilityOfEachDivision)
{
    SetDivisions({DNA, DNA});
    // Only the second division has rates that vary, so the two applicability results must differ
    // and cannot have been swapped unnoticed.
    strcpy(modelParams[1].rates, "Gamma");
    int a1 = -1, a2 = -1;
    EXPECT_EQ(IsModelSame(P_SHAPE, 0, 1, &a1, &a2), 0);
    EXPECT_EQ(a1, 0);
    EXPECT_EQ(a2, 1);
    // Most kinds do apply when a division is compared with itself, in contrast to the rate
    // multiplier above.
    EXPECT_EQ(IsModelSame(P_SHAPE, 1, 1, &a1, &a2), 1);
    EXPECT_EQ(a1, 1);
}

TEST(IsModelSame, UnknownKind)
{
    SetDivisions({DNA});
    int a1, a2;
    // The function is called directly and not through RunLine, so its message has to be captured
    // here.
    testing::internal::CaptureStdout();
    // Valid kinds run from 0 to NUM_LINKED - 1, so this is the first value past them. It must give
    // 0, meaning not the same, together with a message.
    int result = IsModelSame(NUM_LINKED, 0, 0, &a1, &a2);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, "   Could not find parameter in IsModelSame\n");
}

}  // namespace
