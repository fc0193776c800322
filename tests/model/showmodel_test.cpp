// The model printout of showmodel, in process: the settings of each data
// type and prior are written straight into the model records, and the whole
// printout is compared with the expected lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "common/golden.h"
#include "inprocess.h"

namespace {

// Sends the showmodel command line through RunLine and returns the printout as one string, which
// the tests compare whole or search with HasLines and CountOf. The status pointer is handed on as
// given. It defaults to null, so a test that looks only at the text can leave it out.
std::string Showmodel(int *status = nullptr)
{
    return RunLine("showmodel;", status);
}

// The grid and parameter lines shared by the one-division cases whose
// parameters are state frequencies, topology and branch lengths only.
const char *const threeParameterTail =
    "\n"
    "   Active parameters: \n"
    "\n"
    "      Parameters\n"
    "      ------------------\n"
    "      Statefreq        1\n"
    "      Topology         2\n"
    "      Brlens           3\n"
    "      ------------------\n"
    "\n";

// The parameter numbers 2 and 3 are part of this text, so it fits only where exactly one parameter
// comes before the topology. The mixture test can still use it, because its extra Aamodel
// parameter is numbered 4 and follows the branch lengths.
const char *const topologyAndBrlens23 =
    "      2 --  Parameter  = Topology\n"
    "            Prior      = All topologies equally probable a priori\n"
    "      3 --  Parameter  = Brlens\n"
    "            Prior      = Branch lengths are Unconstrained:Exponential(10.0)\n";

// Nothing is written to the record after SetDivisions, so this printout pins the defaults that
// later cases rely on for the fields they leave alone. Nst 1 and equal rates bring no parameter of
// their own, which leaves three: state frequencies, topology and branch lengths.
TEST(Showmodel, OneDnaPartitionWithDefaults)
{
    SetDivisions({DNA});
    // Starts at a value other than the expected 0, so the check passes only if the command run
    // really stored its result here.
    int status = -1;
    std::string out = Showmodel(&status);
    EXPECT_EQ(status, 0);
    // The first piece is turned into a std::string because the tail and the topology text are
    // plain char pointers, and two char pointers cannot be joined with +. From there the chain
    // runs left to right on strings. Adjacent literals without a + are joined by the compiler.
    EXPECT_EQ(out, std::string("   Model settings:\n"
                               "\n"
                               "         Datatype  = DNA\n"
                               "         Nucmodel  = 4by4\n"
                               "         Nst       = 1\n"
                               "         Covarion  = No\n"
                               "         # States  = 4\n"
                               "                     State frequencies have a Dirichlet prior\n"
                               "                     (1.00,1.00,1.00,1.00)\n"
                               "         Rates     = Equal\n") +
                       threeParameterTail +
                       "      1 --  Parameter  = Statefreq\n"
                       "            Prior      = Dirichlet\n" +
                       topologyAndBrlens23);
}

// Each setting here shows up twice in the expected text: as a sentence in the settings block and
// as a prior in the numbered list. Revmat comes ahead of Statefreq, and Shape and Pinvar come
// between Statefreq and Topology, so branch lengths move from number 3 in the default case to
// number 6.
TEST(Showmodel, GtrWithInvariableSitesAndGamma)
{
    SetDivisions({DNA});
    ModelParams *mp = &modelParams[0];
    // Nst is held as text, not as a number, so it is written with strcpy and compared as a word.
    // Other cases store "Mixed" in the same field.
    strcpy(mp->nst, "6");
    strcpy(mp->rates, "Invgamma");
    // The 2s at indexes 1 and 4 must appear in second and fifth place in both the settings block
    // and the Revmat prior. Two decimals are printed, so 2 becomes 2.00.
    const double revmat[6] = {1, 2, 1, 1, 2, 1};
    for (int i = 0; i < 6; i++)
        mp->revmatDirichlet[i] = revmat[i];
    strcpy(mp->shapepr, "Exponential");
    mp->shapeExponential = 0.5;
    // A fixed prior does not remove the parameter from the listing. Pinvar still takes number 4,
    // with Fixed(0.25) as its prior, and the parameters after it are counted from there.
    strcpy(mp->pinvarpr, "Fixed");
    mp->pinvarFixed = 0.25;
    // Differs from the 4 categories that the other gamma cases print without setting the field, so
    // the printed 8 must come from this record.
    mp->ngammacat = 8;
    strcpy(mp->unconstrainedpr, "Uniform");
    // Branch length priors are printed with one decimal, so these bounds read Uniform(0.0,5.0),
    // while the shape and proportion values in the same printout have two decimals. An edit to the
    // number formats has to keep that difference.
    mp->brlensUniform[0] = 0.0;
    mp->brlensUniform[1] = 5.0;
    EXPECT_EQ(Showmodel(), "   Model settings:\n"
                           "\n"
                           "         Datatype  = DNA\n"
                           "         Nucmodel  = 4by4\n"
                           "         Nst       = 6\n"
                           "                     Substitution rates, expressed as proportions\n"
                           "                     of the rate sum, have a Dirichlet prior\n"
                           "                     (1.00,2.00,1.00,1.00,2.00,1.00)\n"
                           "         Covarion  = No\n"
                           "         # States  = 4\n"
                           "                     State frequencies have a Dirichlet prior\n"
                           "                     (1.00,1.00,1.00,1.00)\n"
                           "         Rates     = Invgamma\n"
                           "                     Gamma shape parameter is exponentially\n"
                           "                     distributed with parameter (0.50).\n"
                           "                     Proportion of invariable sites is fixed to 0.25.\n"
                           "                     Gamma distribution is approximated using 8 categories.\n"
                           "\n"
                           "   Active parameters: \n"
                           "\n"
                           "      Parameters\n"
                           "      ------------------\n"
                           "      Revmat           1\n"
                           "      Statefreq        2\n"
                           "      Shape            3\n"
                           "      Pinvar           4\n"
                           "      Topology         5\n"
                           "      Brlens           6\n"
                           "      ------------------\n"
                           "\n"
                           "      1 --  Parameter  = Revmat\n"
                           "            Prior      = Dirichlet(1.00,2.00,1.00,1.00,2.00,1.00)\n"
                           "      2 --  Parameter  = Statefreq\n"
                           "            Prior      = Dirichlet\n"
                           "      3 --  Parameter  = Shape\n"
                           "            Prior      = Exponential(0.50)\n"
                           "      4 --  Parameter  = Pinvar\n"
                           "            Prior      = Fixed(0.25)\n"
                           "      5 --  Parameter  = Topology\n"
                           "            Prior      = All topologies equally probable a priori\n"
                           "      6 --  Parameter  = Brlens\n"
                           "            Prior      = Branch lengths are Unconstrained:Uniform(0.0,5.0)\n");
}

// Under the codon model the settings block has no Covarion or Rates line, and the state frequency
// prior is named without its long list of values. The three omega classes count as one parameter,
// Omega, whose prior runs over four lines: one for each class and one for the class proportions.
TEST(Showmodel, CodonModelWithThreeOmegaClasses)
{
    SetDivisions({DNA});
    ModelParams *mp = &modelParams[0];
    strcpy(mp->nucmodel, "Codon");
    // The record is written directly, so the steps that go with a change of genetic code are done
    // by hand and in order: first the code name, then SetGeneticCode for division 0, then the
    // state count taken from NumModelStates. The printout shows 60 states, that is 64 codons less
    // four, against 61 in the Universal cases further down.
    strcpy(mp->code, "Vertmt");
    SetGeneticCode(0);
    mp->numModelStates = NumModelStates(0);
    // With this setting the second class has no prior to choose: it is printed as fixed to 1.0
    // although the test sets nothing for it. The first and third classes show their default
    // Beta(1.00,1.00) and Exponential(1.00) priors.
    strcpy(mp->omegavar, "Ny98");
    EXPECT_EQ(Showmodel(), "   Model settings:\n"
                           "\n"
                           "         Datatype  = DNA\n"
                           "         Nucmodel  = Codon\n"
                           "         Nst       = 1\n"
                           "                     Nonsynonymous/synonymous rate ratio for purifying selection\n"
                           "                     (class 1) has a Beta(1.00,1.00) on the interval (0,1).\n"
                           "                     Nonsynonymous/synonymous rate ratio for neutral selection\n"
                           "                     (class 2) is fixed to 1.0.\n"
                           "                     Nonsynonymous/synonymous rate ratio for positive selection\n"
                           "                     is exponentially distributed with parameter (1.00).\n"
                           "         Code      = Vertmt\n"
                           "         Omegavar  = Ny98\n"
                           "         # States  = 60\n"
                           "                     State frequencies have a Dirichlet prior\n"
                           "\n"
                           "   Active parameters: \n"
                           "\n"
                           "      Parameters\n"
                           "      ------------------\n"
                           "      Omega            1\n"
                           "      Statefreq        2\n"
                           "      Topology         3\n"
                           "      Brlens           4\n"
                           "      ------------------\n"
                           "\n"
                           "      1 --  Parameter  = Omega\n"
                           "            Prior      = Beta(1.00,1.00) on omega(1)\n"
                           "                         Fixed(1.00) on omega(2)\n"
                           "                         Exponential(1.00) on omega(3)\n"
                           "                         Dirichlet(1.00,1.00,1.00) on pi(-), pi(N), and pi(+)\n"
                           "      2 --  Parameter  = Statefreq\n"
                           "            Prior      = Dirichlet\n"
                           "      3 --  Parameter  = Topology\n"
                           "            Prior      = All topologies equally probable a priori\n"
                           "      4 --  Parameter  = Brlens\n"
                           "            Prior      = Branch lengths are Unconstrained:Exponential(10.0)\n");
}

// Combines three settings that affect each other's lines. The covarion model doubles the 20 amino
// acid states to 40, adds a remark to the Rates line, and brings the Switchrates parameter, which
// is numbered after Shape and before Topology.
TEST(Showmodel, ProteinWithAFixedModelUnderCovarion)
{
    SetDivisions({PROTEIN});
    ModelParams *mp = &modelParams[0];
    // Naming a fixed rate matrix also settles the state frequencies, so they are reported as the
    // Wag frequencies. They stay in the list as parameter 1 with a fixed prior, and the count does
    // not skip them.
    strcpy(mp->aamodel, "Wag");
    strcpy(mp->rates, "Gamma");
    strcpy(mp->covarion, "Yes");
    EXPECT_EQ(Showmodel(), "   Model settings:\n"
                           "\n"
                           "         Datatype  = Protein\n"
                           "         Aamodel   = Wag\n"
                           "         Covarion  = Yes\n"
                           "                     Switching rates have independent uniform dist-\n"
                           "                     ributions on the interval (0.00,100.00).\n"
                           "         # States  = 40\n"
                           "                     State frequencies are fixed to the Wag frequencies\n"
                           "         Rates     = Gamma (+ Propinv induced by covarion model)\n"
                           "                     Gamma shape parameter is uniformly dist-\n"
                           "                     ributed on the interval (0.00,200.00).\n"
                           "                     Gamma distribution is approximated using 4 categories.\n"
                           "\n"
                           "   Active parameters: \n"
                           "\n"
                           "      Parameters\n"
                           "      ------------------\n"
                           "      Statefreq        1\n"
                           "      Shape            2\n"
                           "      Switchrates      3\n"
                           "      Topology         4\n"
                           "      Brlens           5\n"
                           "      ------------------\n"
                           "\n"
                           "      1 --  Parameter  = Statefreq\n"
                           "            Prior      = Fixed (Wag frequencies)\n"
                           "      2 --  Parameter  = Shape\n"
                           "            Prior      = Uniform(0.00,200.00)\n"
                           "      3 --  Parameter  = Switchrates\n"
                           "            Prior      = Uniform(0.00,100.00)\n"
                           "      4 --  Parameter  = Topology\n"
                           "            Prior      = All topologies equally probable a priori\n"
                           "      5 --  Parameter  = Brlens\n"
                           "            Prior      = Branch lengths are Unconstrained:Exponential(10.0)\n");
}

// With a mixture prior the choice of amino acid model becomes a parameter itself. It is numbered
// last, after the branch lengths, so the shared topology and branch length text with numbers 2 and
// 3 still fits. Two printouts are taken to cover both endings of the prior text.
TEST(Showmodel, ProteinWithAMixtureOfModels)
{
    SetDivisions({PROTEIN});
    ModelParams *mp = &modelParams[0];
    strcpy(mp->aamodelpr, "Mixed");
    // The weights are stored as logarithms. Ten models at 0.1 each add up to 1, and since each
    // entry gets the same log(0.1) they compare as equal.
    for (int i = 0; i < 10; i++)
        mp->aamodelprMixed[i] = std::log(0.1);
    // Stops just before the last line of the Aamodel prior. The two printouts differ only in that
    // line, so each check adds its own ending to this common text.
    const std::string expected = std::string("   Model settings:\n"
                                             "\n"
                                             "         Datatype  = Protein\n"
                                             "         Aamodel   = Mixture of models with fixed rate matrices\n"
                                             "         Covarion  = No\n"
                                             "         # States  = 20\n"
                                             "                     State frequencies come from the mixture of models\n"
                                             "         Rates     = Equal\n"
                                             "\n"
                                             "   Active parameters: \n"
                                             "\n"
                                             "      Parameters\n"
                                             "      ------------------\n"
                                             "      Statefreq        1\n"
                                             "      Topology         2\n"
                                             "      Brlens           3\n"
                                             "      Aamodel          4\n"
                                             "      ------------------\n"
                                             "\n"
                                             "      1 --  Parameter  = Statefreq\n"
                                             "            Prior      = Fixed (from mixture of models)\n") +
                                 topologyAndBrlens23 +
                                 "      4 --  Parameter  = Aamodel\n"
                                 "            Prior      = Poisson, Jones, Dayhoff, Mtrev, Mtmam, Wag, Rtrev,\n";
    EXPECT_EQ(Showmodel(), expected + "                         Cprev, Vt, and Blosum models have equal prior probability\n");

    // Changing one of the ten weights is enough to turn the wording from equal to unequal. The
    // weights now add up to 1.1, which does not matter here, since the expected text depends on
    // whether they are the same and not on their sum. Nothing else in the record changes between
    // the two calls.
    mp->aamodelprMixed[9] = std::log(0.2);
    EXPECT_EQ(Showmodel(),
              expected + "                         Cprev, Vt, and Blosum models have unequal prior probability\n");
}

// Covers the long lists of the protein Gtr model: 190 substitution rates, one for each pair of 20
// amino acids (20 * 19 / 2), and 20 state frequencies. Both are wrapped at ten values to a line,
// which gives 19 lines and 2 lines.
TEST(Showmodel, ProteinGtrListsUnequalRatesTenToALine)
{
    SetDivisions({PROTEIN});
    ModelParams *mp = &modelParams[0];
    strcpy(mp->aamodel, "Gtr");
    // The values alternate 1, 2, 1, 2 and so on, so they are unequal and the full list must be
    // printed. The loop below covers the short form for equal values.
    for (int k = 0; k < 190; k++)
        mp->aarevmatDirichlet[k] = 1.0 + k % 2;
    // Written as 2.0 so that the frequencies cannot be mistaken for the default of 1.00. They fill
    // two lines of ten, with a comma at the break and the closing bracket after the twentieth
    // value.
    for (int i = 0; i < 20; i++)
        mp->statefreqDirichlet[i] = 2.0;
    std::string rows;
    // Ten is an even number, so each line of the alternating list starts again at 1.00 and the 19
    // lines hold the same digits. They differ only at the end: rows 0 to 17 end in a comma, and
    // row 18 closes the bracket and adds the word prior.
    for (int row = 0; row < 19; row++)
        rows += std::string("                        1.00,2.00,1.00,2.00,1.00,2.00,1.00,2.00,1.00,2.00") +
                (row < 18 ? ",\n" : ") prior\n");
    EXPECT_EQ(Showmodel(), "   Model settings:\n"
                           "\n"
                           "         Datatype  = Protein\n"
                           "         Aamodel   = Gtr\n"
                           "                     Substitution rates have a Dirichlet(\n" +
                               rows +
                               "         Covarion  = No\n"
                               "         # States  = 20\n"
                               "                     State frequencies have a Dirichlet prior\n"
                               "                     (2.00,2.00,2.00,2.00,2.00,2.00,2.00,2.00,2.00,2.00,\n"
                               "                     2.00,2.00,2.00,2.00,2.00,2.00,2.00,2.00,2.00,2.00)\n"
                               "         Rates     = Equal\n"
                               "\n"
                               "   Active parameters: \n"
                               "\n"
                               "      Parameters\n"
                               "      ------------------\n"
                               "      Revmat           1\n"
                               "      Statefreq        2\n"
                               "      Topology         3\n"
                               "      Brlens           4\n"
                               "      ------------------\n"
                               "\n"
                               "      1 --  Parameter  = Revmat\n"
                               "            Prior      = Dirichlet(1.00,1.00,1.00,1.00,1.00,1.00)\n"
                               "      2 --  Parameter  = Statefreq\n"
                               "            Prior      = Fixed (Gtr frequencies)\n"
                               "      3 --  Parameter  = Topology\n"
                               "            Prior      = All topologies equally probable a priori\n"
                               "      4 --  Parameter  = Brlens\n"
                               "            Prior      = Branch lengths are Unconstrained:Exponential(10.0)\n");

    // Equal fixed rates take one line.
    strcpy(mp->aarevmatpr, "Fixed");
    // All 190 entries are set to the same number, since one that differs would make the list
    // unequal. The expected text then shows the value twice, followed by dots, in place of 19
    // lines.
    for (int k = 0; k < 190; k++)
        mp->aarevmatFixed[k] = 0.5;
    // Checks just the three lines around the rates. The neighbours matter: Covarion right after
    // the short form shows that no further lines of rates are expected.
    EXPECT_TRUE(HasLines(Showmodel(), "         Aamodel   = Gtr\n"
                                      "                     Substitution rates are fixed to (0.5,0.5,...)\n"
                                      "         Covarion  = No\n"));
}

// Restriction data has its own layout: a Coding line in place of Nucmodel and Nst, no Covarion
// line, and the Dirichlet values on the same line as the sentence about state frequencies instead
// of on a line below.
TEST(Showmodel, RestrictionSites)
{
    SetDivisions({RESTRICTION});
    ModelParams *mp = &modelParams[0];
    strcpy(mp->coding, "Noabsencesites");
    strcpy(mp->rates, "Gamma");
    // With two states just the first two entries of the frequency array are used. Giving them
    // different values, 2 and 3, shows that they are printed in index order as (2.00,3.00).
    mp->statefreqDirichlet[0] = 2.0;
    mp->statefreqDirichlet[1] = 3.0;
    EXPECT_EQ(Showmodel(), "   Model settings:\n"
                           "\n"
                           "         Datatype  = Restriction\n"
                           "         Coding    = Noabsencesites\n"
                           "         # States  = 2\n"
                           "                     State frequencies have a Dirichlet (2.00,3.00) prior\n"
                           "         Rates     = Gamma\n"
                           "                     Gamma shape parameter is uniformly dist-\n"
                           "                     ributed on the interval (0.00,200.00).\n"
                           "                     Gamma distribution is approximated using 4 categories.\n"
                           "\n"
                           "   Active parameters: \n"
                           "\n"
                           "      Parameters\n"
                           "      ------------------\n"
                           "      Statefreq        1\n"
                           "      Shape            2\n"
                           "      Topology         3\n"
                           "      Brlens           4\n"
                           "      ------------------\n"
                           "\n"
                           "      1 --  Parameter  = Statefreq\n"
                           "            Prior      = Dirichlet\n"
                           "      2 --  Parameter  = Shape\n"
                           "            Prior      = Uniform(0.00,200.00)\n"
                           "      3 --  Parameter  = Topology\n"
                           "            Prior      = All topologies equally probable a priori\n"
                           "      4 --  Parameter  = Brlens\n"
                           "            Prior      = Branch lengths are Unconstrained:Exponential(10.0)\n");
}

// For standard characters the state frequencies are governed by a symmetric Dirichlet whose own
// parameter gets a prior. That prior is what the Statefreq entry shows. The number of states is
// printed as a range, not as one figure, since it may differ between characters.
TEST(Showmodel, StandardCharactersWithAUniformHyperprior)
{
    SetDivisions({STANDARD});
    ModelParams *mp = &modelParams[0];
    strcpy(mp->coding, "Variable");
    strcpy(mp->symdirihyperpr, "Uniform");
    // The bounds appear twice with different spelling: Uniform(0.50,20.00) with a capital in the
    // settings block and uniform(0.50,20.00) in the parameter list. The two texts have to be kept
    // apart when either one is edited.
    mp->symdirihyperUniform[0] = 0.5;
    mp->symdirihyperUniform[1] = 20.0;
    EXPECT_EQ(Showmodel(), std::string("   Model settings:\n"
                                       "\n"
                                       "         Datatype  = Standard\n"
                                       "         Coding    = Variable\n"
                                       "         # States  = Variable, up to 10\n"
                                       "                     Symmetric Dirichlet has a Uniform(0.50,20.00) prior\n"
                                       "         Rates     = Equal\n") +
                               threeParameterTail +
                               "      1 --  Parameter  = Statefreq\n"
                               "            Prior      = Symmetric dirichlet with uniform(0.50,20.00) variance "
                               "parameter\n" +
                               topologyAndBrlens23);
}

// A mixed matrix of three partitions: the tratio of the DNA partition, one
// state frequency parameter per data type, a rate multiplier shared by the
// two partitions whose branch lengths are linked (the first, unlinked, loses
// its own), one topology, and two sets of branch lengths.
TEST(Showmodel, MixedMatrixWithLinkedAndUnlinkedParameters)
{
    // The order of the list fixes the indexes used below: record 0 is DNA, record 1 is protein and
    // record 2 is standard data. The unlink command counts partitions from 1, so its partition 1
    // is record 0 here.
    SetDivisions({DNA, PROTEIN, STANDARD});
    strcpy(modelParams[0].nst, "2");
    // These two values come back as Dirichlet(2.00,3.00), the text passed to MixedMatrixShowmodel
    // further down. The field is named for a beta prior, but the printout words it as a Dirichlet.
    modelParams[0].tratioBeta[0] = 2.0;
    modelParams[0].tratioBeta[1] = 3.0;
    strcpy(modelParams[2].coding, "Variable");
    // Each partition gets its own rate prior value: 1, 2 and 3 for records 0, 1 and 2. As they
    // differ, the printout shows which partitions share the rate multiplier.
    for (int i = 0; i < 3; i++) {
        strcpy(modelParams[i].ratepr, "Dirichlet");
        modelParams[i].rateprDirichlet = i + 1.0;
    }
    // Sets the report format of record 2 by itself. Showmodel is expected to write to this field,
    // as the check after the first printout finds Scaled here, so the command does more than read
    // the model records.
    strcpy(modelParams[2].ratemultFormat, "Ratio");
    // The partitions must already exist when the unlink command runs, so this comes after
    // SetDivisions. It has to come before the printout as well, because the parameter numbering
    // depends on which branch lengths are linked.
    EXPECT_EQ(RunLine("unlink brlens=(1);"), "   Unlinking\n");

    EXPECT_EQ(Showmodel(), MixedMatrixShowmodel("Dirichlet(2.00,3.00)"));
    // The shared rate multiplier now has one report format.
    EXPECT_STREQ(modelParams[2].ratemultFormat, "Scaled");
    // Runs the command a second time on records that the first run has already brought into line.
    // A repeated printout must hold no warning.
    EXPECT_EQ(CountOf(Showmodel(), "WARNING"), 0);
}

// Priors of the remaining kinds, one prior text each, taken from the lines
// of the parameter listing.
struct PriorCase {
    // Used both as the printed form of the case and as the last part of the test name. GoogleTest
    // accepts only letters, digits and underscores there, and two cases with the same name in one
    // suite are refused, so a new case needs a name of its own.
    const char *name;
    // One of the data type constants, such as DNA or PROTEIN. It becomes the single partition of
    // the case, so the setter always works on record 0.
    int dataType;
    // A plain function pointer, so the lambdas in the table must not capture anything. A value
    // that a case needs has to be written inside its lambda. Cases that test the defaults pass a
    // lambda with an empty body.
    void (*set)(ModelParams *mp);
    const char *lines;      // lines that must appear in the printout, in order
};

// GoogleTest prints parameters in its listings and failure messages. With this operator it shows
// the case name. Without it, it would fall back on dumping the bytes of the struct. It stands in
// the same namespace as PriorCase so that lookup by argument type finds it.
std::ostream &operator<<(std::ostream &os, const PriorCase &c) { return os << c.name; }

// Adds no members or set-up. The class exists so that TEST_P has a fixture carrying a PriorCase,
// and its name ties the test body to the table that instantiates it.
class ShowmodelPriors : public ::testing::TestWithParam<PriorCase> {};

// Runs once for each entry of the table below. SetDivisions comes first, so that the record has
// the right data type and its defaults before the setter changes a few fields. The expected lines
// depend on those defaults wherever a case leaves a field alone.
TEST_P(ShowmodelPriors, PrintTheirTexts)
{
    const PriorCase &c = GetParam();
    SetDivisions({c.dataType});
    c.set(&modelParams[0]);
    std::string out = Showmodel();
    // Looks for the listed lines within the printout instead of comparing all of it, so a case
    // need not repeat unrelated settings. On failure both texts are printed in full, since a
    // missing line alone would not show what was printed in its place.
    EXPECT_TRUE(HasLines(out, c.lines)) << "expected:\n" << c.lines << "\noutput:\n" << out;
}

// Many settings have two entries: one for the sentence in the settings block, and one with Prior
// in its name for the text in the numbered list. A change to either wording then fails under its
// own name. The function at the end supplies the names, giving for example
// Kinds/ShowmodelPriors.PrintTheirTexts/FixedTratio.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ShowmodelPriors,
    ::testing::Values(
        PriorCase{"FixedTratio", DNA,
                  [](ModelParams *mp) {
                      // The ratio takes part only when there are two substitution types, so Nst
                      // has to be set along with the fixed value. The companion case below finds
                      // Tratio as parameter 1, ahead of the state frequencies.
                      strcpy(mp->nst, "2");
                      strcpy(mp->tratiopr, "Fixed");
                      mp->tratioFixed = 2.5;
                  },
                  "         Nst       = 2\n"
                  "                     Transition/transversion rate ratio is fixed to 2.50.\n"
                  "         Covarion  = No\n"},
        PriorCase{"FixedTratioPrior", DNA,
                  [](ModelParams *mp) {
                      strcpy(mp->nst, "2");
                      strcpy(mp->tratiopr, "Fixed");
                      mp->tratioFixed = 2.5;
                  },
                  "      1 --  Parameter  = Tratio\n"
                  "            Prior      = Fixed(2.50)\n"},
        PriorCase{"FixedRevmat", RNA,
                  [](ModelParams *mp) {
                      // Uses RNA and Nst Mixed to show that the fixed rates are listed for them
                      // just as for DNA with Nst 6. Only the last of the six rates is changed. The
                      // other five print the default of 1.00.
                      strcpy(mp->nst, "Mixed");
                      strcpy(mp->revmatpr, "Fixed");
                      mp->revmatFixed[5] = 3.0;
                  },
                  "         Datatype  = RNA\n"
                  "         Nucmodel  = 4by4\n"
                  "         Nst       = Mixed\n"
                  "                     Substitution rates are fixed to be \n"
                  "                     (1.00,1.00,1.00,1.00,1.00,3.00).\n"},
        PriorCase{"FixedRevmatPrior", DNA,
                  [](ModelParams *mp) {
                      // The same fixed rates under Nst 6, now read from the numbered list. There
                      // the six values follow the word Fixed directly, without the full sentence
                      // of the settings block.
                      strcpy(mp->nst, "6");
                      strcpy(mp->revmatpr, "Fixed");
                      mp->revmatFixed[5] = 3.0;
                  },
                  "      1 --  Parameter  = Revmat\n"
                  "            Prior      = Fixed(1.00,1.00,1.00,1.00,1.00,3.00)\n"},
        PriorCase{"EqualOmegaDirichlet", DNA,
                  [](ModelParams *mp) { strcpy(mp->nucmodel, "Codon"); },
                  "         Nst       = 1\n"
                  "                     Nonsynonymous and synonymous rates, expressed\n"
                  "                     as proportions of the rate sum, have a\n"
                  "                     Dirichlet(1.00,1.00) prior\n"
                  "         Code      = Universal\n"
                  "         Omegavar  = Equal\n"
                  "         # States  = 61\n"
                  "                     State frequencies have a Dirichlet prior\n"
                  "\n"},
        PriorCase{"EqualOmegaFixed", DNA,
                  [](ModelParams *mp) {
                      // Omegavar is not set, so it keeps its default, Equal, with a single ratio
                      // for all sites. Fixing that ratio replaces the four lines about the
                      // Dirichlet prior in the case above with one sentence, and 0.3 prints as
                      // 0.30.
                      strcpy(mp->nucmodel, "Codon");
                      strcpy(mp->omegapr, "Fixed");
                      mp->omegaFixed = 0.3;
                  },
                  "                     Nonsynonymous/synonymous rate ratio is fixed to 0.30.\n"
                  "         Code      = Universal\n"},
        PriorCase{"EqualOmegaFixedPrior", DNA,
                  [](ModelParams *mp) {
                      // The expected text goes on to Statefreq as number 2. This shows that a
                      // fixed Omega is still counted and keeps number 1.
                      strcpy(mp->nucmodel, "Codon");
                      strcpy(mp->omegapr, "Fixed");
                      mp->omegaFixed = 0.3;
                  },
                  "      1 --  Parameter  = Omega\n"
                  "            Prior      = Fixed(0.30)\n"
                  "      2 --  Parameter  = Statefreq\n"},
        PriorCase{"Ny98FixedClassesAndUniform", DNA,
                  [](ModelParams *mp) {
                      // Each of the outer classes has its own prior setting, so they can be mixed:
                      // class 1 fixed at its default 0.10 and class 3 uniform on its default
                      // interval from 1 to 50. The middle class stays fixed to 1.0 whatever the
                      // others do.
                      strcpy(mp->nucmodel, "Codon");
                      strcpy(mp->omegavar, "Ny98");
                      strcpy(mp->ny98omega1pr, "Fixed");
                      strcpy(mp->ny98omega3pr, "Uniform");
                      strcpy(mp->codoncatfreqs, "Fixed");
                      mp->codoncatfreqsFixed[0] = 0.5;
                      mp->codoncatfreqsFixed[1] = 0.3;
                      mp->codoncatfreqsFixed[2] = 0.2;
                  },
                  "                     Nonsynonymous/synonymous rate ratio for purifying selection\n"
                  "                     (class 1) is fixed to 0.10.\n"
                  "                     Nonsynonymous/synonymous rate ratio for neutral selection\n"
                  "                     (class 2) is fixed to 1.0.\n"
                  "                     Nonsynonymous/synonymous rate ratio for positive selection\n"
                  "                     is uniformly distributed on the interval (1.00,50.00).\n"},
        PriorCase{"Ny98FixedPositiveClass", DNA,
                  [](ModelParams *mp) {
                      // Fixing the third class selects a sentence that breaks its line at another
                      // place, after the word positive, with a space left before the line break.
                      // The value 2.00 is the default of the record, as the setter does not write
                      // it.
                      strcpy(mp->nucmodel, "Codon");
                      strcpy(mp->omegavar, "Ny98");
                      strcpy(mp->ny98omega1pr, "Fixed");
                      strcpy(mp->ny98omega3pr, "Fixed");
                      strcpy(mp->codoncatfreqs, "Fixed");
                      mp->codoncatfreqsFixed[0] = 0.5;
                      mp->codoncatfreqsFixed[1] = 0.3;
                      mp->codoncatfreqsFixed[2] = 0.2;
                  },
                  "                     Nonsynonymous/synonymous rate ratio for positive \n"
                  "                     selection is fixed to 2.00.\n"
                  "         Code      = Universal\n"
                  "         Omegavar  = Ny98\n"
                  "         # States  = 61\n"},
        PriorCase{"Ny98FixedPrior", DNA,
                  [](ModelParams *mp) {
                      // Repeats the settings of the mixed Ny98 case and reads the prior list
                      // instead. This is where the class proportions show: the settings text above
                      // does not mention them, while here they form the fourth line of the Omega
                      // prior.
                      strcpy(mp->nucmodel, "Codon");
                      strcpy(mp->omegavar, "Ny98");
                      strcpy(mp->ny98omega1pr, "Fixed");
                      strcpy(mp->ny98omega3pr, "Uniform");
                      strcpy(mp->codoncatfreqs, "Fixed");
                      // Three different proportions that add up to 1, so the text
                      // Fixed(0.50,0.30,0.20) also shows that they are printed in index order for
                      // pi(-), pi(N) and pi(+).
                      mp->codoncatfreqsFixed[0] = 0.5;
                      mp->codoncatfreqsFixed[1] = 0.3;
                      mp->codoncatfreqsFixed[2] = 0.2;
                  },
                  "            Prior      = Fixed(0.10) on omega(1)\n"
                  "                         Fixed(1.00) on omega(2)\n"
                  "                         Uniform(1.00,50.00) on omega(3)\n"
                  "                         Fixed(0.50,0.30,0.20) on pi(-), pi(N), and pi(+)\n"},
        PriorCase{"M3Fixed", DNA,
                  [](ModelParams *mp) {
                      // Under M3 one setting governs the three omegas together, unlike Ny98 with
                      // its separate settings for the classes. The setter gives no values, so
                      // 0.10, 1.00 and 2.00 are the defaults of the record.
                      strcpy(mp->nucmodel, "Codon");
                      strcpy(mp->omegavar, "M3");
                      strcpy(mp->m3omegapr, "Fixed");
                  },
                  "                     Nonsynonymous/synonymous rate ratio for the three omega\n"
                  "                     are fixed to 0.10, 1.00, and 2.00.\n"
                  "         Code      = Universal\n"},
        PriorCase{"M3FixedPrior", DNA,
                  [](ModelParams *mp) {
                      strcpy(mp->nucmodel, "Codon");
                      strcpy(mp->omegavar, "M3");
                      strcpy(mp->m3omegapr, "Fixed");
                      // The proportions are left at their defaults, which print as 0.33 three
                      // times. The classes are labelled pi(1), pi(2) and pi(3) here, and not by
                      // sign as under Ny98.
                      strcpy(mp->codoncatfreqs, "Fixed");
                  },
                  "            Prior      = Fixed(0.10,1.00,2.00) for three selection categories\n"
                  "                         Fixed(0.33,0.33,0.33) on pi(1), pi(2), and pi(3)\n"},
        PriorCase{"M10", DNA,
                  [](ModelParams *mp) {
                      // M10 describes its two classes by distribution, so the settings block gives
                      // the names alpha and beta and no numbers. Some of the expected lines end in
                      // a space before the line break, and these spaces are part of the compared
                      // text.
                      strcpy(mp->nucmodel, "Codon");
                      strcpy(mp->omegavar, "M10");
                  },
                  "         Nst       = 1\n"
                  "                     Nonsynonymous/synonymous rate ratio for purifying \n"
                  "                     selection (class 1) has a Beta(alpha1,beta1) on the \n"
                  "                     interval (0,1). Nonsynonymous/synonymous rate ratio \n"
                  "                     for positive selection (class 2) has an offset \n"
                  "                     Gamma(alpha2,beta2) on the interval (1,Infinity).\n"
                  "         Code      = Universal\n"
                  "         Omegavar  = M10\n"},
        PriorCase{"M10Prior", DNA,
                  [](ModelParams *mp) {
                      // The numbers missing from the settings text appear here: the parameters of
                      // both distributions have Uniform(0.00,20.00) priors, and there are two
                      // class proportions instead of three. As in the settings text, the spaces
                      // before some of the line breaks belong to the expected output, among them a
                      // double one after the word follow.
                      strcpy(mp->nucmodel, "Codon");
                      strcpy(mp->omegavar, "M10");
                  },
                  "      1 --  Parameter  = Omega\n"
                  "            Prior      = With probability pi(1), omega is drawn from a Beta(alpha1,beta1) \n"
                  "                         distribution and with probability pi(2), omega is drawn from\n"
                  "                         a Gamma(alpha2,beta2) distribution.\n"
                  "                         The parameters of the beta distribution each follow \n"
                  "                         independent Uniform(0.00,20.00) priors\n"
                  "                         The parameters of the gamma distribution each follow  \n"
                  "                         independent Uniform(0.00,20.00) priors\n"
                  "                         Dirichlet(1.00,1.00) on pi(1) and pi(2)\n"
                  "      2 --  Parameter  = Statefreq\n"},
        PriorCase{"DoubletFrequencies", DNA,
                  [](ModelParams *mp) {
                      // A doublet is a pair of nucleotides, so there are 4 * 4 = 16 states. The
                      // frequencies are numbered 1 to 16 so that a value out of order would show,
                      // and they wrap after four values, not after ten as for proteins.
                      strcpy(mp->nucmodel, "Doublet");
                      for (int i = 0; i < 16; i++)
                          mp->statefreqDirichlet[i] = i + 1.0;
                  },
                  "         Nucmodel  = Doublet\n"
                  "         Nst       = 1\n"
                  "         # States  = 16\n"
                  "                     State frequencies have a Dirichlet prior\n"
                  "                     (1.00,2.00,3.00,4.00,\n"
                  "                     5.00,6.00,7.00,8.00,\n"
                  "                     9.00,10.00,11.00,12.00,\n"
                  "                     13.00,14.00,15.00,16.00)\n"
                  "         Rates     = Equal\n"},
        PriorCase{"UserFixedFrequencies", DNA,
                  [](ModelParams *mp) {
                      // Two fields work together: one says that the frequencies are fixed, the
                      // other where they come from. The settings block then names the source and
                      // does not list the values.
                      strcpy(mp->statefreqpr, "Fixed");
                      strcpy(mp->statefreqFixedType, "User");
                  },
                  "         # States  = 4\n"
                  "                     State frequencies have been fixed by the user\n"
                  "         Rates     = Equal\n"},
        PriorCase{"EmpiricalFrequencies", RESTRICTION,
                  [](ModelParams *mp) {
                      // The other source for fixed frequencies, the data themselves. Restriction
                      // data is used, which shows that the sentence is not tied to nucleotides.
                      strcpy(mp->statefreqpr, "Fixed");
                      strcpy(mp->statefreqFixedType, "Empirical");
                  },
                  "         # States  = 2\n"
                  "                     State frequencies have been fixed to the empirical frequencies in the data\n"
                  "         Rates     = Equal\n"},
        PriorCase{"EmpiricalFrequenciesPrior", RESTRICTION,
                  [](ModelParams *mp) {
                      // The list entry says just Fixed for these data, without the source that the
                      // settings block gives. The protein case below does name it, as
                      // user-specified.
                      strcpy(mp->statefreqpr, "Fixed");
                      strcpy(mp->statefreqFixedType, "Empirical");
                  },
                  "      1 --  Parameter  = Statefreq\n"
                  "            Prior      = Fixed\n"},
        PriorCase{"EqualinUserFrequencies", PROTEIN,
                  [](ModelParams *mp) {
                      // Unlike Wag, which brings its own frequencies, the Equalin model here takes
                      // its frequencies from the prior settings. That is why both frequency fields
                      // are set besides the model name.
                      strcpy(mp->aamodel, "Equalin");
                      strcpy(mp->statefreqpr, "Fixed");
                      strcpy(mp->statefreqFixedType, "User");
                  },
                  "         Aamodel   = Equalin\n"
                  "         Covarion  = No\n"
                  "         # States  = 20\n"
                  "                     State frequencies have been fixed by the user\n"},
        PriorCase{"EqualinUserFrequenciesPrior", PROTEIN,
                  [](ModelParams *mp) {
                      strcpy(mp->aamodel, "Equalin");
                      strcpy(mp->statefreqpr, "Fixed");
                      strcpy(mp->statefreqFixedType, "User");
                  },
                  "            Prior      = Fixed (user-specified)\n"},
        PriorCase{"PoissonFrequencies", PROTEIN, [](ModelParams *) {},
                  "                     State frequencies are fixed to be equal\n"
                  "         Rates     = Equal\n"
                  "\n"
                  "   Active parameters: \n"},
        PriorCase{"FixedSymmetricDirichlet", STANDARD,
                  [](ModelParams *mp) { mp->symdirihyperFixed = 2.0; },
                  "                     Symmetric Dirichlet is fixed to 2.00\n"},
        PriorCase{"FixedSymmetricDirichletPrior", STANDARD,
                  [](ModelParams *mp) { mp->symdirihyperFixed = 2.0; },
                  "            Prior      = Symmetric dirichlet with fixed(2.00) variance parameter\n"},
        PriorCase{"ExponentialSymmetricDirichlet", STANDARD,
                  [](ModelParams *mp) { strcpy(mp->symdirihyperpr, "Exponential"); },
                  "                     Symmetric Dirichlet has a Exponential(2.00) prior\n"},
        PriorCase{"ExponentialSymmetricDirichletPrior", STANDARD,
                  [](ModelParams *mp) { strcpy(mp->symdirihyperpr, "Exponential"); },
                  "            Prior      = Symmetric dirichlet with exponential(2.00) variance parameter\n"},
        PriorCase{"UniformPinvarPropinv", DNA, [](ModelParams *mp) { strcpy(mp->rates, "Propinv"); },
                  "         Rates     = Propinv\n"
                  "                     Proportion of invariable sites is uniformly dist-\n"
                  "                     ributed on the interval (0.00,1.00).\n"
                  "\n"
                  "   Active parameters: \n"},
        PriorCase{"PropinvUnderCovarion", DNA,
                  [](ModelParams *mp) {
                      // The covarion model changes how the other two settings read. Four states
                      // become eight, yet the Dirichlet line still lists four values. Propinv is
                      // reported as equal rates with the invariable sites induced by the covarion
                      // model, and the sentence on the proportion of invariable sites is left out.
                      strcpy(mp->rates, "Propinv");
                      strcpy(mp->covarion, "Yes");
                      strcpy(mp->covswitchpr, "Exponential");
                  },
                  "         Covarion  = Yes\n"
                  "                     Switching rates have independent exponential\n"
                  "                     distributions with parameters (1.00).\n"
                  "         # States  = 8\n"
                  "                     State frequencies have a Dirichlet prior\n"
                  "                     (1.00,1.00,1.00,1.00)\n"
                  "         Rates     = Equal (+ Propinv induced by covarion model)\n"
                  "\n"
                  "   Active parameters: \n"},
        PriorCase{"FixedSwitchRates", DNA,
                  [](ModelParams *mp) {
                      // Sets just the second of the two switching rates. The first keeps its
                      // default of 1.00, so the text 1.00 and 2.00 shows both which entry changed
                      // and the order in which they are printed.
                      strcpy(mp->covarion, "Yes");
                      strcpy(mp->covswitchpr, "Fixed");
                      mp->covswitchFixed[1] = 2.0;
                  },
                  "                     Switching rates are fixed to 1.00 and 2.00.\n"
                  "         # States  = 8\n"},
        PriorCase{"FixedSwitchRatesPrior", DNA,
                  [](ModelParams *mp) {
                      // Rates are equal in this case, so there is no Shape parameter and
                      // Switchrates follows the state frequencies directly as number 2. In the
                      // protein covarion case, which has gamma rates, it is number 3.
                      strcpy(mp->covarion, "Yes");
                      strcpy(mp->covswitchpr, "Fixed");
                      mp->covswitchFixed[1] = 2.0;
                  },
                  "      2 --  Parameter  = Switchrates\n"
                  "            Prior      = Fixed(1.00,2.00)\n"},
        PriorCase{"Adgamma", DNA,
                  [](ModelParams *mp) {
                      // Adgamma needs the gamma shape and the correlation between rates, and each
                      // has its own prior setting. The shape value 0.50 is a default. The
                      // correlation is set to a negative number, which lies within its range of -1
                      // to 1 and must keep its sign in the text.
                      strcpy(mp->rates, "Adgamma");
                      strcpy(mp->shapepr, "Fixed");
                      strcpy(mp->ratecorrpr, "Fixed");
                      mp->ratecorrFixed = -0.5;
                  },
                  "         Rates     = Adgamma\n"
                  "                     Gamma shape parameter is fixed to 0.50.\n"
                  "                     Rate correlation parameter is fixed to -0.50.\n"
                  "                     Gamma distribution is approximated using 4 categories.\n"},
        PriorCase{"AdgammaPriors", DNA,
                  [](ModelParams *mp) { strcpy(mp->rates, "Adgamma"); },
                  "                     Rate correlation parameter is uniformly dist-\n"
                  "                     ributed on the interval (-1.00,1.00).\n"
                  "                     Gamma distribution is approximated using 4 categories.\n"
                  "\n"
                  "   Active parameters: \n"
                  "\n"
                  "      Parameters\n"
                  "      ------------------\n"
                  "      Statefreq        1\n"
                  "      Shape            2\n"
                  "      Correlation      3\n"
                  "      Topology         4\n"
                  "      Brlens           5\n"
                  "      ------------------\n"
                  "\n"
                  "      1 --  Parameter  = Statefreq\n"
                  "            Prior      = Dirichlet\n"
                  "      2 --  Parameter  = Shape\n"
                  "            Prior      = Uniform(0.00,200.00)\n"
                  "      3 --  Parameter  = Correlation\n"
                  "            Prior      = Uniform(-1.00,1.00)\n"},
        PriorCase{"StandardAdgammaStopsAtRates", STANDARD, [](ModelParams *mp) { strcpy(mp->rates, "Adgamma"); },
                  "         Rates     = Adgamma\n"
                  "\n"
                  "   Active parameters: \n"},
        PriorCase{"ParsimonyDivision", DNA, [](ModelParams *mp) { strcpy(mp->parsmodel, "Yes"); },
                  "   Model settings:\n"
                  "\n"
                  "         Datatype  = DNA\n"
                  "         Parsmodel = Yes\n"
                  "\n"
                  "   Active parameters: \n"
                  "\n"
                  "      Parameters\n"
                  "      ------------------\n"
                  "      Topology         1\n"
                  "      ------------------\n"
                  "\n"
                  "      1 --  Parameter  = Topology\n"
                  "            Prior      = All topologies equally probable a priori\n"},
        PriorCase{"ConstrainedTopology", DNA, [](ModelParams *mp) { strcpy(mp->topologypr, "Constraints"); },
                  "      2 --  Parameter  = Topology\n"
                  "            Prior      = Prior on topologies obeys constraints\n"},
        PriorCase{"BirthDeathClock", DNA,
                  [](ModelParams *mp) {
                      // The speciation and extinction rates appear as parameters 4 and 5 because
                      // the clock prior is Birthdeath. The plain uniform clock needs neither. Each
                      // of the two has its own prior, here one exponential with its default value
                      // and one fixed, so both wordings are covered.
                      strcpy(mp->brlenspr, "Clock");
                      strcpy(mp->clockpr, "Birthdeath");
                      strcpy(mp->speciationpr, "Exponential");
                      strcpy(mp->extinctionpr, "Fixed");
                      mp->extinctionFixed = 0.5;
                      strcpy(mp->treeheightpr, "Gamma");
                      // The tree height belongs to the branch length prior and gets no number of
                      // its own. It is printed with three decimals, so 2.0 and 0.5 become 2.000
                      // and 0.500, while the rates below it have two.
                      mp->treeheightGamma[0] = 2.0;
                      mp->treeheightGamma[1] = 0.5;
                  },
                  "      3 --  Parameter  = Brlens\n"
                  "            Prior      = Branch lengths are Clock:Birthdeath\n"
                  "                         Tree height is Gamma(2.000,0.500) distributed\n"
                  "      4 --  Parameter  = Speciationrate\n"
                  "            Prior      = Exponential(1.00)\n"
                  "      5 --  Parameter  = Extinctionrate\n"
                  "            Prior      = Fixed(0.50)\n"},
        PriorCase{"UniformClock", DNA,
                  [](ModelParams *mp) { strcpy(mp->brlenspr, "Clock"); },
                  "      3 --  Parameter  = Brlens\n"
                  "            Prior      = Branch lengths are Clock:Uniform\n"
                  "                         Tree height has an Exponential(1.000) distribution\n"},
        PriorCase{"CoalescenceHaploid", DNA,
                  [](ModelParams *mp) {
                      // Ploidy changes the label of the theta parameter: 2Nu for haploid data and
                      // 4Nu for diploid data, as diploids carry two gene copies each. Growth gets
                      // a normal prior here, with its default mean 0 and variance or spread value
                      // 1 shown as Normal(0.00,1.00).
                      strcpy(mp->brlenspr, "Clock");
                      strcpy(mp->clockpr, "Coalescence");
                      strcpy(mp->ploidy, "Haploid");
                      strcpy(mp->growthpr, "Normal");
                  },
                  "      3 --  Parameter  = Brlens\n"
                  "            Prior      = Branch lengths are Clock:Coalescence\n"
                  "      4 --  Parameter  = Theta (2Nu)\n"
                  "            Prior      = Uniform(0.00,10.00)\n"
                  "      5 --  Parameter  = Growthrate (r/u)\n"
                  "            Prior      = Normal(0.00,1.00)\n"},
        PriorCase{"CoalescenceDiploid", DNA,
                  [](ModelParams *mp) {
                      // Ploidy is not set, so the 4Nu label shows that diploid is the default.
                      // Growth is left alone too and prints Fixed(0.00), which means that the
                      // growth parameter is listed even when it is held at zero.
                      strcpy(mp->brlenspr, "Clock");
                      strcpy(mp->clockpr, "Coalescence");
                      strcpy(mp->thetapr, "Fixed");
                      mp->thetaFixed = 3.0;
                  },
                  "      4 --  Parameter  = Theta (4Nu)\n"
                  "            Prior      = Fixed(3.00)\n"
                  "      5 --  Parameter  = Growthrate (r/u)\n"
                  "            Prior      = Fixed(0.00)\n"},
        PriorCase{"IndependentBrownianMotion", CONTINUOUS, [](ModelParams *) {},
                  "   Model settings:\n"
                  "\n"
                  "         Datatype  = Continuous\n"
                  "         Model     = Independent Brownian motion\n"
                  "\n"
                  "   Active parameters: \n"
                  "\n"
                  "      Parameters\n"
                  "      ------------------\n"
                  "      Topology         1\n"
                  "      Brlens           2\n"
                  "      Brownian corr.   3\n"
                  "      Brownian sigma   4\n"
                  "      ------------------\n"
                  "\n"
                  "      1 --  Parameter  = Topology\n"
                  "            Prior      = All topologies equally probable a priori\n"
                  "      2 --  Parameter  = Brlens\n"
                  "            Prior      = Branch lengths are Unconstrained:Exponential(10.0)\n"
                  "      3 --  Parameter  = Browncorr\n"
                  "            Prior      = Fixed(0.00)\n"
                  "      4 --  Parameter  = Brownscale\n"
                  "            Prior      = Gamma Mean=<char. ave.> Var=10.00\n"},
        PriorCase{"CorrelatedBrownianMotion", CONTINUOUS,
                  [](ModelParams *mp) {
                      // A uniform prior on the correlation turns the model line from Independent
                      // to Correlated. The case above, with the default correlation fixed to 0.00,
                      // gives the other wording.
                      strcpy(mp->browncorrpr, "Uniform");
                      strcpy(mp->brownscalepr, "Gamma");
                  },
                  "         Model     = Correlated Brownian motion\n"
                  "\n"
                  "   Active parameters: \n"},
        PriorCase{"CorrelatedBrownianMotionPriors", CONTINUOUS,
                  [](ModelParams *mp) {
                      // With the Gamma setting the mean is printed as a number, 1.000000 with six
                      // decimals, in place of the text <char. ave.> that the default shows. The
                      // variance keeps two decimals in both cases.
                      strcpy(mp->browncorrpr, "Uniform");
                      strcpy(mp->brownscalepr, "Gamma");
                  },
                  "            Prior      = Uniform(-1.00,1.00)\n"
                  "      4 --  Parameter  = Brownscale\n"
                  "            Prior      = Gamma Mean=1.000000 Var=10.00\n"}),
    [](const ::testing::TestParamInfo<PriorCase> &info) { return std::string(info.param.name); });

// Calibrated taxa and constraints are listed under a clock's branch lengths.
TEST(Showmodel, ClockListsItsAgeConstraints)
{
    // Takes three printouts of one model, changing one thing before each of the later two: first a
    // calibrated taxon alone, then the taxon and an enforced constraint, then the constraint
    // alone. The heading must follow the count, with constraint for one entry and constraints for
    // two.
    SetDivisions({DNA});
    ModelParams *mp = &modelParams[0];
    strcpy(mp->brlenspr, "Clock");

    // A small data model of three taxa and one constraint.
    char taxa[] = "Alpha|Beta|Gamma|";
    // Names are kept in one string, each closed by a bar, as in the taxon list above. These are
    // arrays and not literals because the globals they are assigned to are pointers to writable
    // characters.
    char constraints[] = "clade|";
    // The empty braces set each field to zero, so no taxon starts out deleted and no calibration
    // has a prior. Alpha and Gamma keep that zero and must not appear in the printout.
    TaxonInfo info[3] = {};
    for (TaxonInfo &t : info)
        strcpy(t.calibration.name, "Unconstrained");
    // The text and the prior number are set as a pair, since nothing here derives one from the
    // other. Index 1 is Beta, the second name in the list.
    strcpy(info[1].calibration.name, "Fixed(3.00)");
    info[1].calibration.prior = 1;
    // The data model lives in globals shared by the tests of this process. The old values are kept
    // so that they can be put back. Otherwise the globals would go on pointing to local arrays
    // after this test returns.
    char *savedTaxaNames = taxaNames, *savedConstraintNames = constraintNames;
    TaxonInfo *savedTaxaInfo = taxaInfo;
    int savedNumTaxa = numTaxa, savedNumConstraints = numDefinedConstraints;
    taxaNames = taxa;
    constraintNames = constraints;
    taxaInfo = info;
    numTaxa = 3;
    numDefinedConstraints = 1;
    // The calibration is overwritten in place, not swapped through a pointer, so a full copy of
    // the struct is kept, including its name text.
    Calibration savedCalibration = constraintCalibration[0];
    strcpy(constraintCalibration[0].name, "Uniform(1.00,2.00)");
    constraintCalibration[0].prior = 3;

    // The constraint has a calibration by now but is not yet switched on for the partition, so
    // this printout may list just the age of Beta.
    std::string one = Showmodel();
    // Enforces the first defined constraint for this partition. Its calibration was there before,
    // so any difference between the first and second printout comes from this switch.
    mp->topologyConstraints[0] = 1;
    std::string two = Showmodel();
    // Deletes the one calibrated taxon while its calibration stays in place. The entry for Beta
    // must disappear, and with one entry left the heading returns to the singular.
    info[1].isDeleted = 1;
    std::string deleted = Showmodel();

    // The globals are restored before the results are checked. The printouts are already held in
    // strings of their own, so the checks no longer need the small data model.
    taxaNames = savedTaxaNames;
    constraintNames = savedConstraintNames;
    taxaInfo = savedTaxaInfo;
    numTaxa = savedNumTaxa;
    numDefinedConstraints = savedNumConstraints;
    constraintCalibration[0] = savedCalibration;

    EXPECT_TRUE(HasLines(one, "            Prior      = Branch lengths are Clock:Uniform\n"
                              "                         Tree height has an Exponential(1.000) distribution\n"
                              "                         Branch lengths are constrained by the following age "
                              "constraint:\n"
                              "                         -- The age of terminal \"Beta\" is Fixed(3.00)\n"))
        << one;
    // HasLines can show that a text is present but not that another is absent. This count makes
    // sure that the calibrated but unenforced constraint is left out.
    EXPECT_EQ(CountOf(one, "constrained node"), 0) << "the constraint is not enforced";
    EXPECT_TRUE(HasLines(two, "                         Branch lengths are constrained by the following age "
                              "constraints:\n"
                              "                         -- The age of terminal \"Beta\" is Fixed(3.00)\n"
                              "                         -- The age of constrained node \"clade\" is "
                              "Uniform(1.00,2.00)\n"))
        << two;
    EXPECT_TRUE(HasLines(deleted, "                         Branch lengths are constrained by the following age "
                                  "constraint:\n"
                                  "                         -- The age of constrained node \"clade\" is "
                                  "Uniform(1.00,2.00)\n"))
        << deleted;
}

TEST(Showmodel, NeedsAMatrix)
{
    SetDivisions({DNA});
    // Cleared after SetDivisions, so the partition is in place and the missing matrix is the one
    // thing wrong. The flag is set back right after the call, before any check, because the other
    // tests share it.
    isMatrixDefined = 0;
    // Starts at 0, the value for success, so that the check for a nonzero status can pass only if
    // the command reported an error. The first test starts at -1 for the opposite reason.
    int status = 0;
    std::string out = Showmodel(&status);
    isMatrixDefined = 1;
    EXPECT_NE(status, 0);
    EXPECT_TRUE(HasLines(out, "   A matrix must be specified before the model can be defined\n")) << out;
    // The command must stop before it prints any part of the model, not just add the error to an
    // incomplete printout.
    EXPECT_EQ(CountOf(out, "Model settings"), 0);
}

// The run set-up calls ShowModel directly and reads the numbering it leaves.
TEST(Showmodel, LeavesTheNumberingForTheRun)
{
    // Two partitions of the same data type that differ in one setting: the second has gamma rates.
    // This gives parameters shared by both as well as one that exists for the second alone.
    SetDivisions({DNA, DNA});
    strcpy(modelParams[1].rates, "Gamma");
    // Fills both columns of the numbering with a value that no check below expects. Numbers left
    // over from an earlier test then cannot pass for results, and each entry checked must have
    // been written by ShowModel.
    for (int k = 0; k < NUM_LINKED; k++)
        activeParams[k][0] = activeParams[k][1] = 99;
    // ShowModel is called without the RunLine helper, so its printing has to be caught here. The
    // text is thrown away because this test looks at the return value and the table.
    testing::internal::CaptureStdout();
    int result = ShowModel();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 0);
    // Parameters are numbered from 1, and partitions that share one hold the same number. The
    // second index is the partition, counted from 0.
    EXPECT_EQ(activeParams[P_PI][0], 1);
    EXPECT_EQ(activeParams[P_PI][1], 1);
    // An entry of -1 marks a parameter that does not apply to the partition. The first partition
    // has equal rates and no shape, while the second gets number 2. Topology and branch lengths
    // then follow as 3 and 4.
    EXPECT_EQ(activeParams[P_SHAPE][0], -1);
    EXPECT_EQ(activeParams[P_SHAPE][1], 2);
    EXPECT_EQ(activeParams[P_TOPOLOGY][1], 3);
    EXPECT_EQ(activeParams[P_BRLENS][0], 4);
    // The rate prior is left at its default here, and no rate multiplier is numbered. In the mixed
    // matrix test the multiplier appears after the prior is set to Dirichlet.
    EXPECT_EQ(activeParams[P_RATEMULT][0], -1);
}

}  // namespace
