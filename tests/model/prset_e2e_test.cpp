// prset through the real program, on matrices of one data partition and of
// several (a mixed matrix of DNA, protein, restriction, standard and
// continuous characters): the exact lines each command prints.
#include <gtest/gtest.h>

#include <string>

#include "common/cldrun.h"

namespace {

// Reads a whole matrix file under CLD_TEST_DATA into a string. The table cases below hand their
// relative name to RunPrivateBlock instead; this helper serves the long list test, which has to
// put its own block behind the text of the matrix.
std::string Fixture(const std::string &name)
{
    // The directory becomes a std::string first, because two C strings cannot be joined with +.
    return ReadFileText(std::string(CLD_TEST_DATA) + "/" + name);
}

// One run of the program: a matrix, the commands given to it and what must come of them. The
// strings are pointers to literals, so copying a row into the parameter generator costs little and
// the text lives as long as the test binary.
struct E2eCase {
    const char *fixture;    // under tests/data
    // Several commands may stand here, each ended by ";" and parted by line breaks. They share one
    // run, so a later command sees the constraints or settings an earlier one made.
    const char *commands;   // lines of the private block
    const char *expected;   // what the commands print, without the indent
    // 0 for a block that is carried out and 1 for one that is refused. The value also goes into
    // the building of the expected text, so the two checks of a row depend on it together.
    int status;             // exit status of the batch run
};

// A long case is told from the others by its last command: the name shows
// its end.
std::ostream &operator<<(std::ostream &os, const E2eCase &c)
{
    // GoogleTest prints a parameter through this operator, which it finds because the operator
    // shares a namespace with E2eCase.
    std::string commands = c.commands;
    // A text of exactly 50 characters is still shown whole. The test also protects the subtraction
    // below: for a shorter text, size() - 50 would wrap round to a huge position and substr would
    // throw.
    if (commands.size() <= 50)
        return os << CaseText(commands);
    // With 60 characters the first 10 are dropped and the last 50 follow the dots.
    return os << "..." << CaseText(commands.substr(commands.size() - 50));
}

// Holds no state of its own; it ties the row type to the test body so that both tables below can
// run through the same one.
class PrsetCommands : public ::testing::TestWithParam<E2eCase> {};

// Each row gets its own run, so nothing set by one row can reach another. Both checks are EXPECTs:
// when the lines differ, the exit status is still compared and reported.
TEST_P(PrsetCommands, PrintTheirLines)
{
    const E2eCase &c = GetParam();
    CldResult r = RunPrivateBlock(c.fixture, c.commands);
    // The row leaves out the indent and knows only the lines of its commands. The helper turns
    // them into block output, and needs to know whether the block is meant to succeed.
    std::string expected = PrivateBlockOutput(c.expected, c.status == 0);
    // The expected lines are looked for in the whole output, which is not compared for equality,
    // so what else the program prints does not have to be listed in a row.
    EXPECT_TRUE(HasLines(r.out, expected)) << c.commands << "\nexpected:\n" << expected << "\noutput:\n" << r.out;
    EXPECT_EQ(r.status, c.status) << c.commands << r.err;
}

// With one division the setting messages name no partition, unless applyto is given: the second
// row selects partition 1 and gets the suffix. In the refused rows the error line comes last and
// the status is 1. A parameter name that is unknown or fits several parameters is refused with a
// message alone, with no "Error when setting" line after it.
INSTANTIATE_TEST_SUITE_P(
    OneDivision, PrsetCommands,
    ::testing::Values(
        E2eCase{"model/one.nex", "prset tratiopr=beta(2,3);",
                "   Setting Tratiopr to Beta(2.00,3.00)\n   Successfully set prior model parameters\n", 0},
        E2eCase{"model/one.nex", "prset applyto=(1) revmatpr=dirichlet(1,2,1,1,2,1) statefreqpr=fixed(equal);",
                "   Setting Revmatpr to Dirichlet(1.00,2.00,1.00,1.00,2.00,1.00) for partition 1\n"
                "   Setting Statefreqpr to Fixed(Equal) for partition 1\n"
                "   Successfully set prior model parameters\n",
                0},
        // A command may span lines of a file.
        E2eCase{"model/one.nex", "prset shapepr=uniform(0.5,\n 100)\n ratecorrpr=fixed(-0.25);",
                "   Setting Shapepr to Uniform(0.50,100.00)\n   Setting Ratecorrpr to Fixed(-0.25)\n"
                "   Successfully set prior model parameters\n",
                0},
        E2eCase{"model/one.nex", "prset tratiopr=fixed(1500);",
                "   Tratio cannot be greater than 1000.00\n   Error when setting parameter \"Tratiopr\" (2)\n", 1},
        E2eCase{"model/one.nex", "prset seqerror=0.1;", "   Error when setting parameter \"Seqerror\" (2)\n", 1},
        E2eCase{"model/one.nex", "prset brlenspr=clock:yule;",
                "   Do not understand yule\n   Error when setting parameter \"Brlenspr\" (2)\n", 1},
        E2eCase{"model/one.nex", "prset swapadjacent=yes;", "   Could not find parameter \"swapadjacent\"\n", 1},
        E2eCase{"model/one.nex", "prset gamma=yes;", "   Could not find parameter \"gamma\"\n", 1},
        E2eCase{"model/one.nex", "prset s=1;", "   Ambiguous parameter \"s\"\n", 1},
        // Constraints defined in the same block.
        E2eCase{"model/one.nex",
                "constraint ab 1 = Alpha Beta;\nconstraint gd 1 = Gamma Delta;\nprset topologypr=constraints(gd,1);",
                "   Defining constraint called ab\n   Defining constraint called gd\n"
                "   Setting Topologypr to Constraints\n   Successfully set prior model parameters\n",
                0},
        E2eCase{"model/one.nex", "constraint ab 1 = Alpha Beta;\nprset topologypr=constraints(0);",
                "   Defining constraint called ab\n   Setting Topologypr to Constraints\n"
                "   Constraint number is too small\n   Error when setting parameter \"Topologypr\" (2)\n",
                1},
        E2eCase{"model/one.nex", "constraint ab 1 = Alpha Beta;\nprset topologypr=constraints(2);",
                "   Defining constraint called ab\n   Setting Topologypr to Constraints\n"
                "   Constraint number is too large\n   Error when setting parameter \"Topologypr\" (2)\n",
                1},
        E2eCase{"model/one.nex", "prset topologypr=constraints(1);",
                "   Setting Topologypr to Constraints\n   No constraints have been defined\n"
                "   Error when setting parameter \"Topologypr\" (2)\n",
                1}));

// With several divisions each message names its partition, and the closing lines tell whether all
// or only selected ones were addressed. A single Dirichlet number is shared among the states: 1
// over 20 amino acids gives 0.05, and 1 over the 10 standard states gives 0.10. A prior that fits
// none of the selected partitions prints nothing, as aamodelpr does for partitions 1, 3 and 5,
// while the other priors of that command still take effect.
INSTANTIATE_TEST_SUITE_P(
    SeveralDivisions, PrsetCommands,
    ::testing::Values(
        E2eCase{"model/threedna.nex", "prset tratiopr=beta(2,3);",
                "   Setting Tratiopr to Beta(2.00,3.00) for partition 1\n"
                "   Setting Tratiopr to Beta(2.00,3.00) for partition 2\n"
                "   Setting Tratiopr to Beta(2.00,3.00) for partition 3\n"
                "   Successfully set prior model parameters to all\n   applicable data partitions \n",
                0},
        E2eCase{"model/threedna.nex", "prset applyto=(2-3) pinvarpr=uniform(0,0.5);\nprset sampleprob=0.5;",
                "   Setting Pinvarpr to Uniform(0.00,0.50) for partition 2\n"
                "   Setting Pinvarpr to Uniform(0.00,0.50) for partition 3\n"
                "   Successfully set prior model parameters to\n   partitions 2 and 3 (if applicable)\n"
                // The next command starts with no selection again.
                "   Setting Sampleprob to 0.50 for partition 1\n"
                "   Setting Sampleprob to 0.50 for partition 2\n"
                "   Setting Sampleprob to 0.50 for partition 3\n"
                "   Successfully set prior model parameters to all\n   applicable data partitions \n",
                0},
        E2eCase{"model/threedna.nex", "prset applyto=(4) shapepr=fixed(1);",
                "   Partition delimiter is too large\n   Error when setting parameter \"Applyto\" (2)\n", 1},
        // Divisions: 1 DNA, 2 protein, 3 restriction, 4 standard, 5 continuous.
        E2eCase{"prset/fivetypes.nex", "prset applyto=(2,4) statefreqpr=dirichlet(1);",
                "   Setting Statefreqpr to Dirichlet(0.05,0.05,0.05,0.05,0.05,0.05,0.05,0.05,0.05,0.05,0.05,0.05,"
                "0.05,0.05,0.05,0.05,0.05,0.05,0.05,0.05) for partition 2\n"
                "   Setting Statefreqpr to Dirichlet(0.10,0.10,0.10,0.10,0.10,0.10,0.10,0.10,0.10,0.10) for partition 4\n"
                "   Successfully set prior model parameters to\n   partitions 2 and 4 (if applicable)\n",
                0},
        E2eCase{"prset/fivetypes.nex", "prset applyto=(1,3,5) shapepr=fixed(2) aamodelpr=fixed(wag) browncorrpr=fixed(0.5);",
                "   Setting Shapepr to Fixed(2.00) for partition 1\n"
                "   Setting Shapepr to Fixed(2.00) for partition 3\n"
                "   Setting Browncorrpr to Fixed(0.50) for partition 5\n"
                "   Successfully set prior model parameters to\n   partitions 1, 3, and 5 (if applicable)\n",
                0},
        E2eCase{"prset/fivetypes.nex", "prset symdirihyperpr=fixed(inf) covswitchpr=fixed(0.5,2);",
                "   Setting Symdirihyperpr to Beta(Infinity) for partition 3\n"
                "   Setting Symdirihyperpr to Beta(Infinity) for partition 4\n"
                "   Setting Covswitchpr to Fixed(0.5000,2.0000) for partition 1\n"
                "   Setting Covswitchpr to Fixed(0.5000,2.0000) for partition 2\n"
                "   Successfully set prior model parameters to all\n   applicable data partitions \n",
                0},
        E2eCase{"prset/fivetypes.nex", "prset ratepr=dirichlet(1,2,3,4,5);",
                "   Setting Ratepr to Dirichlet(1.00,2.00,3.00,4.00,5.00) for partitions 1, 2, 3, 4, and 5\n"
                "   Successfully set prior model parameters to all\n   applicable data partitions \n",
                0},
        E2eCase{"prset/fivetypes.nex", "prset thetapr=fixed(2) growthpr=normal(-1,2);",
                "   Setting Thetapr to Fixed(2.00) for partition 1\n"
                "   Setting Growthpr to Normal(-1.00,2.00) for partition 1\n"
                "   Successfully set prior model parameters to all\n   applicable data partitions \n",
                0},
        E2eCase{"prset/fivetypes.nex", "prset applyto=(2,3) aarevmatpr=dirichlet(190) brlenspr=clock:c;",
                "   Setting Aarevmatpr to Dirichlet(1.00,1.00,...) for partition 2\n"
                "   Setting Brlenspr to Clock:Coalescence for partition 2\n"
                "   Setting Brlenspr to Clock:Coalescence for partition 3\n"
                "   Successfully set prior model parameters to\n   partitions 2 and 3 (if applicable)\n",
                0},
        // Nothing selected is nucleotide: the list stops after its first number.
        E2eCase{"prset/fivetypes.nex", "prset applyto=(2-5) revmatpr=dirichlet(1,1,1,1,1,1);",
                "   Expecting <number>\n   Instead found ',' in command 'Prset'\n", 1},
        E2eCase{"prset/fivetypes.nex", "prset applyto=(4) symdirihyperpr=fixed(30001);",
                "   Symdirihyperpr value cannot be greater than 30000.00\n"
                "   Error when setting parameter \"Symdirihyperpr\" (2)\n",
                1},
        E2eCase{"prset/fivetypes.nex", "prset applyto=(2) aamodelpr=mixed(1,1,1,1,1,1,1,1,1);",
                "   Setting Aamodelpr to Mixed for partition 2\n   Too few arguments in Aamodelpr\n"
                "   Error when setting parameter \"Aamodelpr\" (2)\n",
                1}));

// Without a matrix the error line carries 1, where a refused value carries 2, and no message about
// the value itself appears. Four parameters of different kinds are tried, among them applyto,
// which sets no prior.
TEST(PrsetWithoutMatrix, IsRefusedAtTheParameterName)
{
    // The program gets no file here, only one of these lines as its input text, and they do
    // without the closing ";".
    const char *lines[] = {"prset tratiopr=beta(1,1)", "prset applyto=(all)", "prset topologypr=uniform",
                           "prset sampleprob=0.5"};
    // Paired with the lines above by index, so both arrays must keep the same order and length.
    // The commands are typed in lower case, but the message shows the program's own spelling of
    // the name.
    const char *names[] = {"Tratiopr", "Applyto", "Topologypr", "Sampleprob"};
    // The bound is the length of both arrays and has to grow with them. A new run for every line
    // means that no earlier command can have left anything behind.
    for (int k = 0; k < 4; k++) {
        CldResult r = RunCld({}, std::string(lines[k]) + "\n");
        // The adjacent literals are joined by the compiler before the conversion to std::string,
        // which then lets the name be appended with +.
        std::string expected = std::string("   A matrix must be specified before the model can be defined\n"
                                           "   Error when setting parameter \"") +
                               names[k] + "\" (1)\n";
        EXPECT_TRUE(HasLines(r.out, expected)) << lines[k] << "\n" << r.out;
    }
}

// A statefreqpr list longer than the room for its numbers is refused when
// the number that does not fit arrives.
TEST(PrsetLongLists, StateFrequencyListBeyondItsRoomIsRefused)
{
    // The first number stands alone because it takes no comma; the loop adds 249 more, which makes
    // 250. The first 200 would add up to 1 (200 times 0.005), so it is the length of the list that
    // is refused and not its sum.
    std::string list = "0.005";
    for (int k = 1; k < 250; k++)
        list += ",0.005";
    // The file is written to a directory of its own, which is also passed to the run, so the bare
    // name "run.nex" is found there.
    std::string dir = MakeTempDir();
    // The matrix has to come before the block, since prset is refused as long as no matrix is
    // defined.
    WriteFile(dir, "run.nex", Fixture("model/one.nex") + "begin cladora;\nprset statefreqpr=fixed(" + list + ");\nend;\n");
    CldResult r = RunCld({"run.nex"}, "", dir);
    // The command stands in a block of a file, so its messages are expected with the indent that
    // the tables above get from PrivateBlockOutput.
    EXPECT_TRUE(HasLines(r.out, Indented("   Too many state frequencies (at most 200 can be given)\n"
                                         "   Error when setting parameter \"Statefreqpr\" (2)\n")))
        << r.out;
    // A refused command in a batch file must also show in the exit status.
    EXPECT_EQ(r.status, 1);
}

}  // namespace
