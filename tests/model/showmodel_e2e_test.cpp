// showmodel through the real program: small matrices, the model commands
// that set them up, and the exact printout.
#include <gtest/gtest.h>

#include <string>

#include "common/cldrun.h"
#include "common/golden.h"

namespace {

// Every test in this file reaches the program through this helper, which passes the commands on
// unchanged. A fixture is named by its bare file name, so "one.nex" goes on as "model/one.nex". A
// null fixture goes on as an empty path, which is how the test without a matrix asks for a run
// that loads none.
CldResult RunBlock(const char *fixture, const std::string &commands)
{
    // The null test has to come before the concatenation, because appending a null char pointer to
    // a std::string is undefined. Both arms are spelled as std::string so that the conditional has
    // one type and so that "model/" can be joined to a char pointer at all.
    return RunPrivateBlock(fixture != nullptr ? std::string("model/") + fixture : std::string(), commands);
}

// One row of the table that drives ShowmodelRun. Rows are filled by position, so a change in the
// order of the fields must be carried through every row; the first three are all char pointers,
// and the compiler would accept them swapped.
struct ShowmodelCase {
    // Doubles as the last part of the test name and as the text printed for a failing row.
    // GoogleTest needs it to be unique within the suite, not empty, and made of letters, digits
    // and underscores only.
    const char *name;
    // Only the file name goes here, since RunBlock puts "model/" in front. The expected grid
    // depends on the choice: "one.nex" gives a printout with no partition columns, while
    // "threedna.nex" gives three of them.
    const char *fixture;    // under tests/data/model
    // Must not be null, because the test builds a std::string from it; a row that wants the
    // defaults passes "". Several commands are parted by "\n", with none after the last, as the
    // test adds that one itself.
    const char *commands;   // lines of the private block before showmodel
    // Has to end in a newline, since the closing line of the block is appended directly after it.
    // It may start partway through the printout, as the clock row does with parameter 2, but it
    // must run on to the very end. The type is std::string rather than a char pointer because the
    // mixed-matrix row gets its text from a function call and the row has to own the result.
    std::string expected;   // the printout of showmodel, without the indent
};

// GoogleTest prints the parameter of a failing test with this operator, and falls back to a dump
// of the raw bytes when there is none. It must stay in the same namespace as ShowmodelCase,
// because it is found by argument-dependent lookup.
std::ostream &operator<<(std::ostream &os, const ShowmodelCase &c) { return os << c.name; }

// Needs no set-up or state of its own. It ties the parameter type to the suite name, and both
// TEST_P and INSTANTIATE_TEST_SUITE_P must use that same name for the rows to reach the test body.
class ShowmodelRun : public ::testing::TestWithParam<ShowmodelCase> {};

// Runs once for each row of the Models table. It starts the program with the row's commands
// followed by showmodel, then compares the tail of the printout as text, so a change in spacing,
// parameter order or number of decimals fails here.
TEST_P(ShowmodelRun, PrintsTheModel)
{
    // A reference is enough, since GoogleTest keeps the parameter alive for the whole test.
    const ShowmodelCase &c = GetParam();
    // showmodel goes last so that its printout is followed directly by the end of the block, which
    // the comparison below relies on. The newline parts it from the row's last command; with empty
    // commands it just leaves a blank first line.
    CldResult r = RunBlock(c.fixture, std::string(c.commands) + "\nshowmodel;");
    // The printout ends the block: nothing else comes between it and the end.
    std::string expected = Indented(c.expected) + "   Exiting Cladora block\n";
    // The row's text is indented but the closing line is not, because the literal already carries
    // its own three spaces. In the raw output the printout stands three spaces deeper than in the
    // table: "Model settings:" has three spaces in a row and six in the output. Both texts are
    // streamed on failure, since the lines differ mostly in blanks and need to be seen side by
    // side.
    EXPECT_TRUE(HasLines(r.out, expected)) << "expected:\n" << expected << "\noutput:\n" << r.out;
    // Finding the expected lines does not rule out a second printout elsewhere in the output, so
    // the heading is counted too. For the clock row, whose text starts after the heading, this is
    // the only check that the heading was printed.
    EXPECT_EQ(CountOf(r.out, "Model settings:"), 1);
    // Status 0 shows that none of the row's commands ended the run with an error; a failing
    // showmodel gives 1, as the test without a matrix expects.
    EXPECT_EQ(r.status, 0);
}

// Parameters are numbered in one sequence, so each one that becomes active moves all those after
// it. DnaDefaults has three, with Topology as 2; the GTR row adds Revmat, Shape and Pinvar, so
// Topology becomes 5 and Brlens 6. Where partitions differ, each distinct prior takes its own
// number: with a different shape prior for partition 3 the Shape line reads 2 2 3 and Topology
// follows as 4. The codon row expects 61 states, the 64 triplets less the three stop codons of the
// universal code. The lambda at the end turns the name field into the test name.
INSTANTIATE_TEST_SUITE_P(
    Models, ShowmodelRun,
    ::testing::Values(
        ShowmodelCase{"DnaDefaults", "one.nex", "",
                      "   Model settings:\n"
                      "\n"
                      "         Datatype  = DNA\n"
                      "         Nucmodel  = 4by4\n"
                      "         Nst       = 1\n"
                      "         Covarion  = No\n"
                      "         # States  = 4\n"
                      "                     State frequencies have a Dirichlet prior\n"
                      "                     (1.00,1.00,1.00,1.00)\n"
                      "         Rates     = Equal\n"
                      "\n"
                      "   Active parameters: \n"
                      "\n"
                      "      Parameters\n"
                      "      ------------------\n"
                      "      Statefreq        1\n"
                      "      Topology         2\n"
                      "      Brlens           3\n"
                      "      ------------------\n"
                      "\n"
                      "      1 --  Parameter  = Statefreq\n"
                      "            Prior      = Dirichlet\n"
                      "      2 --  Parameter  = Topology\n"
                      "            Prior      = All topologies equally probable a priori\n"
                      "      3 --  Parameter  = Brlens\n"
                      "            Prior      = Branch lengths are Unconstrained:Exponential(10.0)\n"},
        ShowmodelCase{"GtrInvgammaThroughLsetAndPrset", "one.nex",
                      "lset nst=6 rates=invgamma ngammacat=8;\n"
                      "prset revmatpr=dirichlet(1,2,1,1,2,1) shapepr=exponential(0.5) pinvarpr=fixed(0.25);\n"
                      "prset brlenspr=unconstrained:uniform(0,5);",
                      "   Model settings:\n"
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
                      "            Prior      = Branch lengths are Unconstrained:Uniform(0.0,5.0)\n"},
        ShowmodelCase{"CodonWithFixedOmegaClasses", "one.nex",
                      "lset nucmodel=codon omegavar=m3;\n"
                      "prset m3omegapr=fixed(0.1,1,3) codoncatfreqs=fixed(0.5,0.3,0.2);",
                      "   Model settings:\n"
                      "\n"
                      "         Datatype  = DNA\n"
                      "         Nucmodel  = Codon\n"
                      "         Nst       = 1\n"
                      "                     Nonsynonymous/synonymous rate ratio for the three omega\n"
                      "                     are fixed to 0.10, 1.00, and 3.00.\n"
                      "         Code      = Universal\n"
                      "         Omegavar  = M3\n"
                      "         # States  = 61\n"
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
                      "            Prior      = Fixed(0.10,1.00,3.00) for three selection categories\n"
                      "                         Fixed(0.50,0.30,0.20) on pi(1), pi(2), and pi(3)\n"
                      "      2 --  Parameter  = Statefreq\n"
                      "            Prior      = Dirichlet\n"
                      "      3 --  Parameter  = Topology\n"
                      "            Prior      = All topologies equally probable a priori\n"
                      "      4 --  Parameter  = Brlens\n"
                      "            Prior      = Branch lengths are Unconstrained:Exponential(10.0)\n"},
        ShowmodelCase{"RestrictionSitesThroughLsetAndPrset", "restriction.nex",
                      "lset rates=gamma;\n"
                      "prset statefreqpr=dirichlet(2,3);",
                      "   Model settings:\n"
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
                      "            Prior      = Branch lengths are Unconstrained:Exponential(10.0)\n"},
        ShowmodelCase{"ClockWithCalibratedTaxonAndConstraint", "one.nex",
                      "constraint clade 100 = alpha beta;\n"
                      "calibrate beta=fixed(3) clade=uniform(1,2);\n"
                      "prset brlenspr=clock:uniform topologypr=constraints(clade);",
                      "      2 --  Parameter  = Topology\n"
                      "            Prior      = Prior on topologies obeys constraints\n"
                      "      3 --  Parameter  = Brlens\n"
                      "            Prior      = Branch lengths are Clock:Uniform\n"
                      "                         Tree height has an Exponential(1.000) distribution\n"
                      "                         Branch lengths are constrained by the following age constraints:\n"
                      "                         -- The age of terminal \"Beta\" is Fixed(3.00)\n"
                      "                         -- The age of constrained node \"clade\" is Uniform(1.00,2.00)\n"},
        // Three DNA partitions: the shape of the third differs, everything
        // else is shared.
        ShowmodelCase{"ThreeDnaPartitionsSharingAllButOneShape", "threedna.nex",
                      "lset rates=gamma;\n"
                      "prset applyto=(3) shapepr=exponential(2);",
                      "   Model settings:\n"
                      "\n"
                      "      Settings for partition 1 --\n"
                      "         Datatype  = DNA\n"
                      "         Nucmodel  = 4by4\n"
                      "         Nst       = 1\n"
                      "         Covarion  = No\n"
                      "         # States  = 4\n"
                      "                     State frequencies have a Dirichlet prior\n"
                      "                     (1.00,1.00,1.00,1.00)\n"
                      "         Rates     = Gamma\n"
                      "                     Gamma shape parameter is uniformly dist-\n"
                      "                     ributed on the interval (0.00,200.00).\n"
                      "                     Gamma distribution is approximated using 4 categories.\n"
                      "\n"
                      "      Settings for partition 2 --\n"
                      "         Datatype  = DNA\n"
                      "         Nucmodel  = 4by4\n"
                      "         Nst       = 1\n"
                      "         Covarion  = No\n"
                      "         # States  = 4\n"
                      "                     State frequencies have a Dirichlet prior\n"
                      "                     (1.00,1.00,1.00,1.00)\n"
                      "         Rates     = Gamma\n"
                      "                     Gamma shape parameter is uniformly dist-\n"
                      "                     ributed on the interval (0.00,200.00).\n"
                      "                     Gamma distribution is approximated using 4 categories.\n"
                      "\n"
                      "      Settings for partition 3 --\n"
                      "         Datatype  = DNA\n"
                      "         Nucmodel  = 4by4\n"
                      "         Nst       = 1\n"
                      "         Covarion  = No\n"
                      "         # States  = 4\n"
                      "                     State frequencies have a Dirichlet prior\n"
                      "                     (1.00,1.00,1.00,1.00)\n"
                      "         Rates     = Gamma\n"
                      "                     Gamma shape parameter is exponentially\n"
                      "                     distributed with parameter (2.00).\n"
                      "                     Gamma distribution is approximated using 4 categories.\n"
                      "\n"
                      "   Active parameters: \n"
                      "\n"
                      "                       Partition(s)\n"
                      "      Parameters       1  2  3\n"
                      "      ------------------------\n"
                      "      Statefreq        1  1  1\n"
                      "      Shape            2  2  3\n"
                      "      Topology         4  4  4\n"
                      "      Brlens           5  5  5\n"
                      "      ------------------------\n"
                      "\n"
                      "      All parameters can be linked or unlinked across partitions\n"
                      "\n"
                      "      1 --  Parameter  = Statefreq\n"
                      "            Prior      = Dirichlet\n"
                      "            Partitions = 1, 2, and 3\n"
                      "      2 --  Parameter  = Shape\n"
                      "            Prior      = Uniform(0.00,200.00)\n"
                      "            Partitions = 1 and 2\n"
                      "      3 --  Parameter  = Shape\n"
                      "            Prior      = Exponential(2.00)\n"
                      "            Partition  = 3\n"
                      "      4 --  Parameter  = Topology\n"
                      "            Prior      = All topologies equally probable a priori\n"
                      "            Partitions = 1, 2, and 3\n"
                      "      5 --  Parameter  = Brlens\n"
                      "            Prior      = Branch lengths are Unconstrained:Exponential(10.0)\n"
                      "            Partitions = 1, 2, and 3\n"},
        // A mixed matrix: DNA, protein and standard characters. The rate
        // multiplier is shared by the two partitions whose branch lengths
        // stay linked; their report formats differ, and the warning names
        // the parameter by its number before the renumbering.
        ShowmodelCase{"MixedMatrixWithLinkedAndUnlinkedParameters", "three.nex",
                      "lset applyto=(1) nst=2;\n"
                      "prset applyto=(1) tratiopr=beta(2,3);\n"
                      "prset ratepr=variable;\n"
                      "report applyto=(3) ratemult=ratio;\n"
                      "unlink brlens=(1);",
                      MixedMatrixShowmodel("Dirichlet(1.00,1.00)")}),
    [](const ::testing::TestParamInfo<ShowmodelCase> &info) { return std::string(info.param.name); });

// Covers the precondition of showmodel: with no matrix read there is no data to build a model
// from, so the command must report an error and print no model at all.
TEST(ShowmodelCommand, WithoutAMatrixFails)
{
    // The null fixture makes RunBlock hand over an empty path, so showmodel is the only command in
    // the block and nothing before it could supply a matrix.
    CldResult r = RunBlock(nullptr, "showmodel;");
    // The two lines are matched as one text, so the reason must stand directly above the line that
    // names the command. That line says "Showmodel" with a capital, although the block spells it
    // in lower case.
    EXPECT_TRUE(HasLines(r.out, "      A matrix must be specified before the model can be defined\n"
                                "      Error in command \"Showmodel\"\n"))
        << r.out;
    // Looks for the heading without its colon, which also catches a heading cut short. The error
    // has to come before any of the printout, not after part of it.
    EXPECT_EQ(CountOf(r.out, "Model settings"), 0);
    // The failed command must reach the exit status of the program, so that a script running it
    // can tell without reading the output.
    EXPECT_EQ(r.status, 1);
}

// A protein mixture set through prset, with unequal prior weights.
TEST(ShowmodelCommand, ProteinMixtureThroughPrset)
{
    // The ten weights belong, one each, to the ten models named in the prior further down, and
    // they add up to one: 0.2 + 7 x 0.1 + 2 x 0.05 = 1. The prior is applied to partition 2 alone
    // because that is the protein partition of this mixed matrix.
    CldResult r = RunBlock("three.nex", "prset applyto=(2) aamodelpr=mixed(0.2,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.05,0.05);\n"
                                        "showmodel;");
    // These literals are compared without Indented, so they carry the full indent of the raw
    // output, nine spaces before "Settings" where the table rows have six. The state frequencies
    // are expected to come from the mixture, as each fixed-rate model brings its own.
    EXPECT_TRUE(HasLines(r.out, "         Settings for partition 2 --\n"
                                "            Datatype  = Protein\n"
                                "            Aamodel   = Mixture of models with fixed rate matrices\n"
                                "            Covarion  = No\n"
                                "            # States  = 20\n"
                                "                        State frequencies come from the mixture of models\n"
                                "            Rates     = Equal\n"))
        << r.out;
    // A dot marks a partition for which the parameter is not active, so the amino acid model
    // belongs to partition 2 only. The 6 must agree with the heading of the parameter's entry
    // checked next.
    EXPECT_TRUE(HasLines(r.out, "         Aamodel          .  6  .\n")) << r.out;
    // Matching on to the closing line of the block also shows that the model parameter is the last
    // one listed. The printout says only that the prior probabilities are unequal and does not
    // repeat the weights, so this test would not notice if one of them were stored wrongly.
    EXPECT_TRUE(HasLines(r.out, "         6 --  Parameter  = Aamodel\n"
                                "               Prior      = Poisson, Jones, Dayhoff, Mtrev, Mtmam, Wag, Rtrev,\n"
                                "                            Cprev, Vt, and Blosum models have unequal prior "
                                "probability\n"
                                "               Partition  = 2\n"
                                "   Exiting Cladora block\n"))
        << r.out;
    // The weights must be accepted without an error, which would end the run with a status other
    // than 0.
    EXPECT_EQ(r.status, 0);
}

// The warning about report formats comes once; the formats are made equal.
TEST(ShowmodelCommand, SharedRateMultiplierTakesTheFirstReportFormat)
{
    // A variable rate prior gives the three partitions one shared multiplier. Setting the report
    // format for partition 2 alone then makes that single parameter carry two formats, Dirichlet
    // there and Scaled in the first partition, which is the conflict the warning is about.
    CldResult r = RunBlock("threedna.nex", "prset ratepr=variable;\nreport applyto=(2) ratemult=dirichlet;\n"
                                           "showmodel;");
    // The "Model settings:" line is part of the match so that the warning is known to stand
    // directly before the printout. The format of the first partition wins, so the Dirichlet asked
    // for in partition 2 gives way to Scaled.
    EXPECT_TRUE(HasLines(r.out, "      WARNING: Report format for ratemult (parameter 2) varies across partitions.\n"
                                "         Cladora will use the format for the first partition, which is Scaled.\n"
                                "      Model settings:\n"))
        << r.out;
    // The same number in all three columns shows that the conflict did not split the multiplier.
    // It is also the number that the warning gave.
    EXPECT_TRUE(HasLines(r.out, "         Ratemultiplier   2  2  2\n")) << r.out;
    // One parameter gives one warning, however many partitions share it; a warning for each
    // partition would raise the count.
    EXPECT_EQ(CountOf(r.out, "WARNING"), 1);
    // Differing formats are settled by the program itself, so the run still counts as a success,
    // unlike the missing matrix.
    EXPECT_EQ(r.status, 0);
}

// Two partitions of six taxa, each with its own topology prior. Partitions
// share a topology only when their priors are the same: both "Uniform", or
// both "Constraints" with the same constraints marked (all of them, not only
// as many entries as there are marks), and the branch lengths and rate
// multipliers, which take the topology's sameness, split with it.
struct TopologyCase {
    // Follows the same rules as the name in ShowmodelCase, since it too becomes part of the test
    // name: unique, not empty, and without spaces or punctuation.
    const char *name;
    // Constraints may be given by number or by name: constraints(2) and c2 mean the same one, as
    // the numbers follow the order of definition c1, c2, c3. A prset without applyto sets both
    // partitions. Must not be null.
    const char *prsets;     // after the constraints and the partition are set up
    // Starts below the model settings, so those are not checked here. It must end in a newline, as
    // the closing line of the block is joined on. A plain pointer will do because every text is a
    // literal, and it lets several rows point to the same constant.
    const char *expected;   // from the grid to the end of the printout, without the indent
};

// Serves failure messages just as the operator for ShowmodelCase does; the two structs are
// unrelated types, so each needs its own.
std::ostream &operator<<(std::ostream &os, const TopologyCase &c) { return os << c.name; }

// A separate suite from ShowmodelRun because a parameterized fixture is bound to a single
// parameter type.
class TopologySameness : public ::testing::TestWithParam<TopologyCase> {};

// Gives each row the same taxa, constraints and partition, so the prset lines are all that
// differs. Whether the two partitions share a topology is then read from the grid: equal numbers
// in the Topology line mean shared, different ones mean split.
TEST_P(TopologySameness, GridAndParameters)
{
    // The row's three char pointers refer to string literals, which outlive the test.
    const TopologyCase &c = GetParam();
    // The order of the commands matters: the constraints must exist before a prset can refer to
    // them, and the two-part partition must be defined and set before applyto=(2) has anything to
    // apply to. The character sets split eight characters into 1-4 and 5-8. The adjacent literals
    // are joined first, and the std::string around the row's commands is what makes the plus signs
    // work on text.
    CldResult r = RunBlock("sixtaxa.nex",
                           "constraint c1 100 = A B;  constraint c2 100 = C D;  constraint c3 100 = E F;\n"
                           "charset p1 = 1-4;  charset p2 = 5-8;  partition two = 2: p1, p2;  "
                           "set partition = two;\n" +
                               std::string(c.prsets) + "\nshowmodel;");
    // Built the same way as in ShowmodelRun: only the row's text needs the added indent, as the
    // closing line already has its own.
    std::string expected = Indented(c.expected) + "   Exiting Cladora block\n";
    // Since the match runs from the grid to the end of the block, a parameter too many fails as
    // surely as one missing. A split that appeared in the grid but not in the list below it would
    // fail as well.
    EXPECT_TRUE(HasLines(r.out, expected)) << "expected:\n" << expected << "\noutput:\n" << r.out;
    // Catches a constraint, partition or prior command that ended the run with an error.
    EXPECT_EQ(r.status, 0);
}

// Mended: "Constraints" topologies were compared over the first
// numTopologyConstraints entries only, so (2) and (3), one mark each, were
// one topology.
const char *const kTwoConstrainedTopologies =
    "   Active parameters: \n"
    "\n"
    "                       Partition(s)\n"
    "      Parameters       1  2\n"
    "      ---------------------\n"
    "      Statefreq        1  1\n"
    "      Topology         2  3\n"
    "      Brlens           4  5\n"
    "      ---------------------\n"
    "\n"
    "      All parameters can be linked or unlinked across partitions\n"
    "\n"
    "      1 --  Parameter  = Statefreq\n"
    "            Prior      = Dirichlet\n"
    "            Partitions = 1 and 2\n"
    "      2 --  Parameter  = Topology\n"
    "            Prior      = Prior on topologies obeys constraints\n"
    "            Partition  = 1\n"
    "      3 --  Parameter  = Topology\n"
    "            Prior      = Prior on topologies obeys constraints\n"
    "            Partition  = 2\n"
    "      4 --  Parameter  = Brlens\n"
    "            Prior      = Branch lengths are Unconstrained:Exponential(10.0)\n"
    "            Partition  = 1\n"
    "      5 --  Parameter  = Brlens\n"
    "            Prior      = Branch lengths are Unconstrained:Exponential(10.0)\n"
    "            Partition  = 2\n";

// The expected end of the printout when both partitions obey the same constraints: three
// parameters instead of five, as Topology and Brlens each need one number rather than two. The
// printout never says which constraints are obeyed, so one text serves the list of c2 and c3 as
// well as the list of 1 and 2.
const char *const kOneConstrainedTopology =
    "   Active parameters: \n"
    "\n"
    "                       Partition(s)\n"
    "      Parameters       1  2\n"
    "      ---------------------\n"
    "      Statefreq        1  1\n"
    "      Topology         2  2\n"
    "      Brlens           3  3\n"
    "      ---------------------\n"
    "\n"
    "      All parameters can be linked or unlinked across partitions\n"
    "\n"
    "      1 --  Parameter  = Statefreq\n"
    "            Prior      = Dirichlet\n"
    "            Partitions = 1 and 2\n"
    "      2 --  Parameter  = Topology\n"
    "            Prior      = Prior on topologies obeys constraints\n"
    "            Partitions = 1 and 2\n"
    "      3 --  Parameter  = Brlens\n"
    "            Prior      = Branch lengths are Unconstrained:Exponential(10.0)\n"
    "            Partitions = 1 and 2\n";

// Written as marks over c1, c2 and c3, constraints(2) is 0 1 0 and constraints(3) is 0 0 1. They
// have equally many marks and the same first entry, so only a comparison of all the entries tells
// them apart. Lists 1,2 and 1,3 are 1 1 0 and 1 0 1, which again agree in count and in the first
// entry. A split gives five parameters, one Statefreq plus two each of Topology and Brlens. With a
// shared topology and a variable rate prior there are four, and the multiplier takes number 2
// ahead of Topology.
INSTANTIATE_TEST_SUITE_P(
    Constraints, TopologySameness,
    ::testing::Values(
        TopologyCase{"DifferentSingleConstraints",
                     "prset applyto=(1) topologypr=constraints(2);\n"
                     "prset applyto=(2) topologypr=constraints(3);",
                     kTwoConstrainedTopologies},
        TopologyCase{"OneListForBoth", "prset topologypr=constraints(c2,c3);", kOneConstrainedTopology},
        TopologyCase{"EqualListsSetApart",
                     "prset applyto=(1) topologypr=constraints(1,2);\n"
                     "prset applyto=(2) topologypr=constraints(1,2);",
                     kOneConstrainedTopology},
        TopologyCase{"ListsOneTwoAndOneThree",
                     "prset applyto=(1) topologypr=constraints(1,2);\n"
                     "prset applyto=(2) topologypr=constraints(1,3);",
                     kTwoConstrainedTopologies},
        TopologyCase{"UniformAndConstraints", "prset applyto=(2) topologypr=constraints(3);",
                     "   Active parameters: \n"
                     "\n"
                     "                       Partition(s)\n"
                     "      Parameters       1  2\n"
                     "      ---------------------\n"
                     "      Statefreq        1  1\n"
                     "      Topology         2  3\n"
                     "      Brlens           4  5\n"
                     "      ---------------------\n"
                     "\n"
                     "      All parameters can be linked or unlinked across partitions\n"
                     "\n"
                     "      1 --  Parameter  = Statefreq\n"
                     "            Prior      = Dirichlet\n"
                     "            Partitions = 1 and 2\n"
                     "      2 --  Parameter  = Topology\n"
                     "            Prior      = All topologies equally probable a priori\n"
                     "            Partition  = 1\n"
                     "      3 --  Parameter  = Topology\n"
                     "            Prior      = Prior on topologies obeys constraints\n"
                     "            Partition  = 2\n"
                     "      4 --  Parameter  = Brlens\n"
                     "            Prior      = Branch lengths are Unconstrained:Exponential(10.0)\n"
                     "            Partition  = 1\n"
                     "      5 --  Parameter  = Brlens\n"
                     "            Prior      = Branch lengths are Unconstrained:Exponential(10.0)\n"
                     "            Partition  = 2\n"},
        // Rate multipliers exist only for divisions that share branch
        // lengths: with two topologies each would stand alone, and none is
        // left.
        TopologyCase{"RateMultipliersGoWithTheSplitTopology",
                     "prset ratepr=variable;\n"
                     "prset applyto=(1) topologypr=constraints(2);\n"
                     "prset applyto=(2) topologypr=constraints(3);",
                     kTwoConstrainedTopologies},
        TopologyCase{"RateMultiplierSharedWithTheTopology",
                     "prset ratepr=variable;\n"
                     "prset applyto=(1) topologypr=constraints(3);\n"
                     "prset applyto=(2) topologypr=constraints(3);",
                     "   Active parameters: \n"
                     "\n"
                     "                       Partition(s)\n"
                     "      Parameters       1  2\n"
                     "      ---------------------\n"
                     "      Statefreq        1  1\n"
                     "      Ratemultiplier   2  2\n"
                     "      Topology         3  3\n"
                     "      Brlens           4  4\n"
                     "      ---------------------\n"
                     "\n"
                     "      All parameters can be linked or unlinked across partitions\n"
                     "\n"
                     "      1 --  Parameter  = Statefreq\n"
                     "            Prior      = Dirichlet\n"
                     "            Partitions = 1 and 2\n"
                     "      2 --  Parameter  = Ratemultiplier\n"
                     "            Prior      = Dirichlet(1.00,1.00)\n"
                     "            Partitions = 1 and 2\n"
                     "      3 --  Parameter  = Topology\n"
                     "            Prior      = Prior on topologies obeys constraints\n"
                     "            Partitions = 1 and 2\n"
                     "      4 --  Parameter  = Brlens\n"
                     "            Prior      = Branch lengths are Unconstrained:Exponential(10.0)\n"
                     "            Partitions = 1 and 2\n"}),
    [](const ::testing::TestParamInfo<TopologyCase> &info) { return std::string(info.param.name); });

}  // namespace
