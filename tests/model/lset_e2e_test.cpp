// lset, report, link and unlink through the real program, on small matrices
// of one and of three data partitions: the exact lines each command prints.
#include <gtest/gtest.h>

#include <string>

#include "common/cldrun.h"

namespace {

// The pointers refer to string literals, which last as long as the test program, so a case can be
// copied freely and owns nothing.
struct E2eCase {
    const char *fixture;    // under tests/data/model
    const char *commands;   // lines of the private block
    const char *expected;   // what the commands print, without the indent
    int status;             // exit status of the batch run
};

// GoogleTest prints a parameter through this operator when it lists or reports a case. Without it
// the struct would be shown as raw bytes, that is, as pointer values.
std::ostream &operator<<(std::ostream &os, const E2eCase &c) { return os << CaseText(c.commands); }

// Empty because a case needs no setup in the test process: the parameter carries all that a run of
// the program needs.
class ModelCommands : public ::testing::TestWithParam<E2eCase> {};

TEST_P(ModelCommands, PrintTheirLines)
{
    const E2eCase &c = GetParam();
    // There is one run per case, so settings made by one case cannot reach the next. Commands
    // within a case, such as a link followed by an unlink, do share a run.
    CldResult r = RunPrivateBlock(std::string("model/") + c.fixture, c.commands);
    // The second argument tells whether the run is meant to succeed, so the status given in a case
    // enters into the expected text as well as into the exit code checked below.
    std::string expected = PrivateBlockOutput(c.expected, c.status == 0);
    EXPECT_TRUE(HasLines(r.out, expected)) << c.commands << "\nexpected:\n" << expected << "\noutput:\n" << r.out;
    // A refused command must also end the run with its nonzero status, so the right message alone
    // does not pass. Both checks are EXPECTs, so a wrong text does not hide a wrong status.
    EXPECT_EQ(r.status, c.status) << c.commands << r.err;
}

// With one division the messages name no partition unless applyto was given: nst=6 prints just the
// setting, while applyto=(1) nst=2 adds "for partition 1". Words are matched without regard to
// case and by unique prefix, so RAT=ADG sets Adgamma, while code=m is ambiguous between Mycoplasma
// and Metmt. A setting that does not apply to the division's data, such as coding or nbetacat
// here, is passed over without a line or an error. A refused value gives its own message first and
// then the line naming the parameter.
INSTANTIATE_TEST_SUITE_P(
    OneDivision, ModelCommands,
    ::testing::Values(
        E2eCase{"one.nex", "lset nst=6;", "   Setting Nst to 6\n   Successfully set likelihood model parameters\n", 0},
        E2eCase{"one.nex", "lset applyto=(1) nst=2 rates=invgamma;",
                "   Setting Nst to 2 for partition 1\n   Setting Rates to Invgamma for partition 1\n"
                "   Successfully set likelihood model parameters\n",
                0},
        E2eCase{"one.nex", "lset nucmodel=codon code=vertmt;",
                "   Setting Nucmodel to Codon\n   Set state frequency prior to default\n   Setting Code to Vertmt\n"
                "   Successfully set likelihood model parameters\n",
                0},
        E2eCase{"one.nex", "LSET NST=M RAT=ADG;",
                "   Setting Nst to Mixed\n   Setting Rates to Adgamma\n   Successfully set likelihood model parameters\n",
                0},
        E2eCase{"one.nex", "lset ngammacat=19 nbetacat=2 coding=variable;",
                "   Setting Ngammacat to 19\n   Successfully set likelihood model parameters\n", 0},
        E2eCase{"one.nex", "lset ngammacat=20;",
                "   Invalid Ngammacat argument (should be between 2 and 20)\n"
                "   Error when setting parameter \"Ngammacat\" (2)\n",
                1},
        E2eCase{"one.nex", "lset code=m;",
                "   Argument \"m\" is ambiguous\n   Invalid genetic code argument\n"
                "   Error when setting parameter \"Code\" (2)\n",
                1},
        E2eCase{"one.nex", "lset rates=lognormal;",
                "   No valid match for argument \"lognormal\"\n   Invalid Rates argument\n"
                "   Error when setting parameter \"Rates\" (2)\n",
                1},
        E2eCase{"one.nex", "lset n=6;", "   Ambiguous parameter \"n\"\n", 1},
        E2eCase{"one.nex", "lset aamodel=wag;",
                "   Aamodel argument for lset deprecated.\n   Use 'prset aamodelpr=fixed(<aamodel>)' instead.\n"
                "   Error when setting parameter \"Aamodel\" (2)\n",
                1},
        E2eCase{"one.nex", "lset applyto=(2) nst=6;",
                "   Partition delimiter is too large\n   Error when setting parameter \"Applyto\" (2)\n", 1},
        E2eCase{"one.nex", "lset applyto=(0) nst=6;",
                "   Partition delimiter is too small\n   Error when setting parameter \"Applyto\" (2)\n", 1},
        E2eCase{"one.nex", "report ratemult=scaled;", "", 0},
        E2eCase{"one.nex", "report siterates=yes ancstates=no;",
                "   Reporting site rates (if applicable)\n   Not reporting ancestral states\n", 0},
        E2eCase{"one.nex", "report applyto=(1) tratio=dir;",
                "   Setting transition/transversion rate ratio (tratio) format to Dirichlet for partition 1\n", 0},
        E2eCase{"one.nex", "link shape=(1);\nunlink topology=(all);", "   Linking\n   Unlinking\n", 0},
        E2eCase{"one.nex", "unlink shape=(2);",
                "   Partition delimiter is too large\n   Error when setting parameter \"Shape\" (2)\n", 1}));

// Parameters act in the order typed: applyto=(2) nst=6 changes partition 2, but nst=6 applyto=(2)
// changes all three, and applyto then shows just in the closing line. Settings are made in
// partition order, so (3,1) prints 1 before 3, and (3-1) covers 1 to 3. A message appears where
// the setting fits the data: rates=adgamma reaches 1 and 2 but not the standard data of 3, and
// coding reaches 3 alone. The closing line of lset comes even if nothing was changed, as with
// invgamma on partition 3.
INSTANTIATE_TEST_SUITE_P(
    ThreeDivisions, ModelCommands,
    ::testing::Values(
        // Divisions: 1 DNA, 2 protein, 3 standard.
        E2eCase{"three.nex", "lset rates=adgamma;",
                "   Setting Rates to Adgamma for partition 1\n   Setting Rates to Adgamma for partition 2\n"
                "   Successfully set likelihood model parameters to all\n   applicable data partitions \n",
                0},
        E2eCase{"three.nex", "lset applyto=(3) rates=invgamma;",
                "   Successfully set likelihood model parameters to\n   partition 3 (if applicable)\n", 0},
        E2eCase{"three.nex", "lset applyto=(2,3) coding=informative ngammacat=6;",
                "   Setting Coding to Informative for partition 3\n   Setting Ngammacat to 6 for partition 2\n"
                "   Setting Ngammacat to 6 for partition 3\n"
                "   Successfully set likelihood model parameters to\n   partitions 2 and 3 (if applicable)\n",
                0},
        E2eCase{"three.nex", "lset applyto=(all) nbetacat=3 covarion=yes;",
                "   Setting Nbetacat to 3 for partition 3\n   Setting Covarion to Yes for partition 1\n"
                "   Setting Covarion to Yes for partition 2\n"
                "   Successfully set likelihood model parameters to all\n   applicable data partitions \n",
                0},
        E2eCase{"three.nex", "lset applyto=(1-2) parsmodel=yes nucmodel=doublet;",
                "   Setting Parsmodel to Yes for partition 1\n   Setting Parsmodel to Yes for partition 2\n"
                "   Setting Nucmodel to Doublet for partition 1\n   Set state frequency prior to default\n"
                "   Successfully set likelihood model parameters to\n   partitions 1 and 2 (if applicable)\n",
                0},
        E2eCase{"three.nex", "lset applyto=(4) nst=6;",
                "   Partition delimiter is too large\n   Error when setting parameter \"Applyto\" (2)\n", 1},
        E2eCase{"three.nex", "lset applyto=(x) nst=6;",
                "   Do not understand delimiter \"x\"\n   Error when setting parameter \"Applyto\" (2)\n", 1},
        E2eCase{"three.nex", "lset applyto=(1,0) nst=6;",
                "   Partition delimiter is too small\n   Error when setting parameter \"Applyto\" (2)\n", 1},
        E2eCase{"three.nex", "report applyto=(1) ratemult=dirichlet possel=yes;",
                "   Setting rate multiplier (ratemult) format to Dirichlet for partition 1\n"
                "   Reporting positive selection for partition 1 (if applicable)\n",
                0},
        E2eCase{"three.nex", "report tratio=dirichlet ratemult=ratio;",
                "   Setting transition/transversion rate ratio (tratio) format to Dirichlet for partition 1\n"
                "   Setting rate multiplier (ratemult) format to Ratio for partition 1\n"
                "   Setting rate multiplier (ratemult) format to Ratio for partition 2\n"
                "   Setting rate multiplier (ratemult) format to Ratio for partition 3\n",
                0},
        E2eCase{"three.nex", "report possel=maybe;",
                "   No valid match for argument \"maybe\"\n   Invalid inferpossel option\n"
                "   Error when setting parameter \"Possel\" (2)\n",
                1},
        E2eCase{"three.nex", "link shape=(1,3) pinvar=(1-2);\nunlink statefreq=(2-3);", "   Linking\n   Unlinking\n",
                0},
        E2eCase{"three.nex", "link shape=(1-4);",
                "   Partition delimiter is too large\n   Error when setting parameter \"Shape\" (2)\n", 1},
        // Divisions: three of DNA.
        E2eCase{"threedna.nex", "lset applyto=(2) nst=6;",
                "   Setting Nst to 6 for partition 2\n"
                "   Successfully set likelihood model parameters to\n   partition 2 (if applicable)\n",
                0},
        E2eCase{"threedna.nex", "lset nst=6 applyto=(2);",
                "   Setting Nst to 6 for partition 1\n   Setting Nst to 6 for partition 2\n"
                "   Setting Nst to 6 for partition 3\n"
                "   Successfully set likelihood model parameters to\n   partition 2 (if applicable)\n",
                0},
        E2eCase{"threedna.nex", "lset applyto=(3,1) ploidy=haploid;",
                "   Setting ploidy level to Haploid for partition 1\n   Setting ploidy level to Haploid for partition 3\n"
                "   Successfully set likelihood model parameters to\n   partitions 1 and 3 (if applicable)\n",
                0},
        E2eCase{"threedna.nex", "lset applyto=(3-1) omegavar=m10;",
                "   Setting Omegavar to M10 for partition 1\n   Setting Omegavar to M10 for partition 2\n"
                "   Setting Omegavar to M10 for partition 3\n"
                "   Successfully set likelihood model parameters to all\n   applicable data partitions \n",
                0},
        E2eCase{"threedna.nex", "lset applyto=(ALLE) augment=yes;",
                "   Setting Augmentdata to Yes for partition 1\n   Setting Augmentdata to Yes for partition 2\n"
                "   Setting Augmentdata to Yes for partition 3\n"
                "   Successfully set likelihood model parameters to all\n   applicable data partitions \n",
                0}));

// Tries each of the four commands once before data have been read. The refusal is followed by the
// name of the parameter, so the matrix is checked for while a parameter is being handled, not at
// the end of the command. The wording for report differs from that of the other three.
TEST(ModelCommandsWithoutMatrix, AreRefused)
{
    const struct {
        const char *line;
        const char *expected;
    } cases[] = {
        {"lset nst=6", "   A matrix must be specified before the model can be defined\n"
                       "   Error when setting parameter \"Nst\" (1)\n"},
        {"report possel=yes", "   A matrix must be specified before the report settings can be altered\n"
                              "   Error when setting parameter \"Possel\" (1)\n"},
        {"link shape=(all)", "   A matrix must be specified before the model can be defined\n"
                             "   Error when setting parameter \"Shape\" (1)\n"},
        {"unlink brlens=(all)", "   A matrix must be specified before the model can be defined\n"
                                "   Error when setting parameter \"Brlens\" (1)\n"},
    };
    for (const auto &c : cases) {
        // Nothing but this one line is given to the program, so no matrix can have been read. The
        // added newline ends the line as typing it would; the cases carry no semicolon.
        CldResult r = RunCld({}, std::string(c.line) + "\n");
        // The exit status is not looked at here, unlike in the batch runs above.
        EXPECT_TRUE(HasLines(r.out, c.expected)) << c.line << "\n" << r.out;
    }
}

}  // namespace
