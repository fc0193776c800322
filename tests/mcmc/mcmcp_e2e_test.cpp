// The chain settings through the real program: every parameter of mcmcp
// with the exact lines it prints, its checks, the lists of temperatures and
// reweighting values, and the parameters given before a matrix exists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cldrun.h"

namespace {

// Inside the private block every message carries an indent of three blanks.
std::string Indented(const std::string &lines)
{
    // Each pass copies one line together with its newline, so an empty text gives an empty result.
    // "a\nb" becomes "   a\n   b": the last line is indented as well and gains no newline.
    std::string out;
    size_t start = 0;
    while (start < lines.size()) {
        size_t end = lines.find('\n', start);
        // A last line without a newline ends at the last character. For "a\nb" that makes end 2,
        // so one character is copied (2 - 2 + 1) and start becomes 3, which stops the loop.
        if (end == std::string::npos)
            end = lines.size() - 1;
        out += "   " + lines.substr(start, end - start + 1);
        start = end + 1;
    }
    return out;
}

// The text is read from disk on each call. It has to bring its own file header, because RunBlock
// only appends the private block and puts nothing in front of the matrix.
std::string FourTaxa()
{
    return ReadFileText(std::string(CLD_TEST_DATA) + "/mcmc/four.nex");
}

// Runs the commands in the private block after the four-taxon matrix, in
// batch mode.
CldResult RunBlock(const std::string &commands)
{
    // Each call starts the program anew, so the chain settings begin at their defaults and no case
    // depends on the one before it.
    std::string dir = MakeTempDir();
    // The name run.nex matters: cases that set nruns expect output names built from it, such as
    // "run.nex.<p/t>". The newline after the commands lets a case leave out its own, and several
    // commands can be given with "\n" between them.
    WriteFile(dir, "run.nex", FourTaxa() + "begin cladora;\n" + commands + "\nend;\n");
    return RunCld({"run.nex"}, "", dir);
}

// One run of the program. The messages in expected keep the three blanks they start with at the
// prompt; the further three of the private block are added by Indented. A case with status 1 lists
// the error lines and leaves out the success line.
struct McmcpCase {
    const char *commands;   // lines of the private block
    const char *expected;   // what they print, without the indent
    int status;             // exit status of the batch run
};

// GoogleTest finds this operator when it prints a parameter. Without it the bytes of the struct
// would be shown, which here are mostly pointers and tell nothing about the case.
std::ostream &operator<<(std::ostream &os, const McmcpCase &c) { return os << CaseText(c.commands); }

// Shared by the two instantiations below, so numeric and word parameters go through the same test
// body.
class McmcpCommands : public ::testing::TestWithParam<McmcpCase> {};

TEST_P(McmcpCommands, PrintTheirLines)
{
    const McmcpCase &c = GetParam();
    // Stops the case if there is no matrix text. Otherwise each parameter would fail for want of a
    // matrix, and the message would point at the parameter instead of the data file.
    ASSERT_FALSE(FourTaxa().empty());
    CldResult r = RunBlock(c.commands);
    // The opening line stays outside Indented because it has three blanks only, while the messages
    // after it have six: "   Setting swapseed to 678" is looked for as "      Setting swapseed to
    // 678".
    std::string expected = "   Reading Cladora block\n" + Indented(c.expected);
    // In batch mode a failed command ends the run inside the block, so the closing line is
    // expected only when the commands succeed.
    if (c.status == 0)
        expected += "   Exiting Cladora block\n";
    // This and the next check are EXPECT, not ASSERT, so a case with wrong output still reports
    // its exit status.
    EXPECT_TRUE(HasLines(r.out, expected)) << c.commands << "\nexpected:\n" << expected << "\noutput:\n" << r.out;
    EXPECT_EQ(r.status, c.status) << c.commands;
}

// This has to be a macro: the compiler joins adjacent string literals, which it could not do with
// a variable. Written after a literal it adds the success line to the expected text, and alone it
// is the whole text of a command that confirms nothing else.
#define OK "   Successfully set chain parameters\n"

// Limits are tested in pairs, the last accepted value and the first refused one: nruns takes 1 and
// 120 and refuses 0 and 121, burninfrac takes 0.01 and 0.50 and refuses 0.0099 and 0.51. Setting
// nruns prints the file names too, since their form depends on it: one run gives "<p/t>", 120 runs
// give "<run<i>.p/run<i>.t>". Fractions are confirmed with two decimals, so 0.8 comes back as
// 0.80. A refused value always costs the success line and gives status 1.
INSTANTIATE_TEST_SUITE_P(
    Numbers, McmcpCommands,
    ::testing::Values(
        McmcpCase{"mcmcp seed=12345;", "   Setting chain seed to 12345\n" OK, 0},
        McmcpCase{"mcmcp swapseed=678;", "   Setting swapseed to 678\n" OK, 0},
        McmcpCase{"mcmcp runidseed=99;", "   Setting run ID [stamp] seed to 99 [for GRID use]\n" OK, 0},
        McmcpCase{"mcmcp ngen=5000;", "   Setting number of generations to 5000\n" OK, 0},
        McmcpCase{"mcmcp ngen=0;", "   Too few generations\n   Error when setting parameter \"Ngen\" (2)\n", 1},
        McmcpCase{"mcmcp samplefreq=10;", "   Setting sample frequency to 10\n" OK, 0},
        McmcpCase{"mcmcp samplefreq=0;",
                  "   Sampling chain too infrequently\n   Error when setting parameter \"Samplefreq\" (2)\n", 1},
        McmcpCase{"mcmcp printfreq=1;", "   Setting print frequency to 1\n" OK, 0},
        McmcpCase{"mcmcp printfreq=0;",
                  "   Printing to screen too infrequently\n   Error when setting parameter \"Printfreq\" (2)\n", 1},
        McmcpCase{"mcmcp printmax=3;", "   Setting maximum number of chains to print to screen to 3\n" OK, 0},
        McmcpCase{"mcmcp printmax=0;",
                  "   You need to print at least one chain\n   Error when setting parameter \"Printmax\" (2)\n", 1},
        McmcpCase{"mcmcp swapfreq=2;", "   Setting swap frequency to 2\n" OK, 0},
        McmcpCase{"mcmcp swapfreq=0;",
                  "   Swapping states too infrequently\n   Error when setting parameter \"Swapfreq\" (2)\n", 1},
        McmcpCase{"mcmcp nswaps=4;", "   Setting number of swaps per swapping cycle to 4\n" OK, 0},
        McmcpCase{"mcmcp nswaps=0;",
                  "   There must be at least one swap per swapping cycle\n"
                  "   Error when setting parameter \"Nswaps\" (2)\n",
                  1},
        McmcpCase{"mcmcp diagnfreq=500;", "   Setting diagnosing frequency to 500\n" OK, 0},
        McmcpCase{"mcmcp diagnfreq=0;",
                  "   Diagnosing MCMC behavior too infrequently\n   Error when setting parameter \"Diagnfreq\" (2)\n",
                  1},
        McmcpCase{"mcmcp nruns=1;",
                  "   Setting number of runs to 1\n   Setting chain output file names to \"run.nex.<p/t>\"\n" OK, 0},
        McmcpCase{"mcmcp nruns=120;",
                  "   Setting number of runs to 120\n"
                  "   Setting chain output file names to \"run.nex.<run<i>.p/run<i>.t>\"\n" OK,
                  0},
        McmcpCase{"mcmcp nruns=0;",
                  "   Too few runs (minimum of 1 run)\n   Error when setting parameter \"Nruns\" (2)\n", 1},
        McmcpCase{"mcmcp nruns=121;",
                  "   Too many runs (maximum of 120 runs)\n   Error when setting parameter \"Nruns\" (2)\n", 1},
        McmcpCase{"mcmcp nchains=1;", "   Setting number of chains to 1\n" OK, 0},
        McmcpCase{"mcmcp nchains=256;", "   Setting number of chains to 256\n" OK, 0},
        McmcpCase{"mcmcp nchains=0;",
                  "   Too few chains (minimum of 1 chain)\n   Error when setting parameter \"Nchains\" (2)\n", 1},
        McmcpCase{"mcmcp nchains=257;",
                  "   Too many chains (maximum of 256 chains)\n   Error when setting parameter \"Nchains\" (2)\n", 1},
        McmcpCase{"mcmcp burnin=25;", "   Setting chain burn-in to 25\n" OK, 0},
        McmcpCase{"mcmcp nperts=3;", "   Setting number of perturbations to start tree to 3\n" OK, 0},
        McmcpCase{"mcmcp minpartfreq=0.01;", "   Setting minimum partition frequency to 0.01\n" OK, 0},
        McmcpCase{"mcmcp minpartfreq=0.8;", "   Setting minimum partition frequency to 0.80\n" OK, 0},
        McmcpCase{"mcmcp minpartfreq=0.0099;",
                  "   Minimum partition frequency too low (< 0.01)\n"
                  "   Error when setting parameter \"Minpartfreq\" (2)\n",
                  1},
        McmcpCase{"mcmcp minpartfreq=0.81;",
                  "   Minimum partition frequency too high (> 0.8)\n"
                  "   Error when setting parameter \"Minpartfreq\" (2)\n",
                  1},
        McmcpCase{"mcmcp burninfrac=0.01;", "   Setting burnin fraction to 0.01\n" OK, 0},
        McmcpCase{"mcmcp burninfrac=0.50;", "   Setting burnin fraction to 0.50\n" OK, 0},
        McmcpCase{"mcmcp burninfrac=0.0099;",
                  "   Burnin fraction too low (< 0.01)\n   Error when setting parameter \"Burninfrac\" (2)\n", 1},
        McmcpCase{"mcmcp burninfrac=0.51;",
                  "   Burnin fraction too high (> 0.50)\n   Error when setting parameter \"Burninfrac\" (2)\n", 1},
        // Stopval is set without a confirmation of its own.
        McmcpCase{"mcmcp stopval=0.000001;", OK, 0},
        McmcpCase{"mcmcp stopval=0.20;", OK, 0},
        McmcpCase{"mcmcp stopval=0.0000009;",
                  "   Stop value too low (< 0.000001)\n   Error when setting parameter \"Stopval\" (2)\n", 1},
        McmcpCase{"mcmcp stopval=0.21;",
                  "   Stop value too high (> 0.20)\n   Error when setting parameter \"Stopval\" (2)\n", 1},
        // Several parameters in one command, each confirmed in turn.
        McmcpCase{"mcmcp ngen=100 samplefreq=10 printfreq=5;",
                  "   Setting number of generations to 100\n   Setting sample frequency to 10\n"
                  "   Setting print frequency to 5\n" OK,
                  0},
        // Values already set stay set when a later parameter fails.
        McmcpCase{"mcmcp ngen=100 samplefreq=0;",
                  "   Setting number of generations to 100\n   Sampling chain too infrequently\n"
                  "   Error when setting parameter \"Samplefreq\" (2)\n",
                  1}));

// A word may be shortened, as R for Random shows. Filename alone prints the form with run<i>, so
// more than one run is the default here. For reweight each value must lie in 0 to 100 and the sum
// may not pass 100: (0,100,1) is accepted with a sum of exactly 100, (60,50) is refused with 110.
// (100,0) passes both checks and is still refused, by a rule of its own. The increment may be 1
// but not 0, and is 1.00 when left out in a fresh run.
INSTANTIATE_TEST_SUITE_P(
    WordsAndNames, McmcpCommands,
    ::testing::Values(
        McmcpCase{"mcmcp startingtree=user;", "   Setting starting tree to \"User\"\n" OK, 0},
        McmcpCase{"mcmcp startingtree=R;", "   Setting starting tree to \"Random\"\n" OK, 0},
        McmcpCase{"mcmcp startingtree=parsimony;",
                  "   No valid match for argument \"parsimony\"\n   Invalid starting tree argument\n"
                  "   Error when setting parameter \"Startingtree\" (2)\n",
                  1},
        McmcpCase{"mcmcp filename=chain;",
                  "   Setting chain output file names to \"chain.<run<i>.p/run<i>.t>\"\n" OK, 0},
        McmcpCase{"mcmcp nruns=1 filename=chain;",
                  "   Setting number of runs to 1\n   Setting chain output file names to \"chain.<p/t>\"\n" OK, 0},
        // A quoted name keeps only its first word.
        McmcpCase{"mcmcp nruns=1 filename=\"my chain\";",
                  "   Setting number of runs to 1\n   Setting chain output file names to \"my.<p/t>\"\n" OK, 0},
        McmcpCase{"mcmcp temp=0.5;", "   Setting heating parameter to 0.500000\n" OK, 0},
        McmcpCase{"mcmcp temp=(1.0,0.9,0.8);", "   Setting user-defined temperatures\n" OK, 0},
        McmcpCase{"mcmcp reweight=(10,20);",
                  "   Setting reweighting parameter to (10.00 v, 20.00 ^) increment = 1.00\n" OK, 0},
        McmcpCase{"mcmcp reweight=(10,20,0.5);",
                  "   Setting reweighting parameter to (10.00 v, 20.00 ^) increment = 0.50\n" OK, 0},
        McmcpCase{"mcmcp reweight=(0,100,1);",
                  "   Setting reweighting parameter to (0.00 v, 100.00 ^) increment = 1.00\n" OK, 0},
        McmcpCase{"mcmcp reweight=(101,0);",
                  "   The reweighting parameter must be between 0 and 100\n"
                  "   Error when setting parameter \"Reweight\" (2)\n",
                  1},
        McmcpCase{"mcmcp reweight=(10,101);",
                  "   The reweighting parameter must be between 0 and 100\n"
                  "   Error when setting parameter \"Reweight\" (2)\n",
                  1},
        McmcpCase{"mcmcp reweight=(60,50);",
                  "   The sum of the reweighting parameters cannot exceed 100 %\n"
                  "   Error when setting parameter \"Reweight\" (2)\n",
                  1},
        McmcpCase{"mcmcp reweight=(10,20,0);",
                  "   The reweighting increment must be between 0 and 1\n"
                  "   Error when setting parameter \"Reweight\" (2)\n",
                  1},
        McmcpCase{"mcmcp reweight=(10,20,1.5);",
                  "   The reweighting increment must be between 0 and 1\n"
                  "   Error when setting parameter \"Reweight\" (2)\n",
                  1},
        McmcpCase{"mcmcp reweight=(100,0);",
                  "   Cannot decrease weight of all characters\n   Error when setting parameter \"Reweight\" (2)\n", 1},
        // The Pbf family takes no value and fails without a message of its own.
        McmcpCase{"mcmcp pbf=yes;", "   Error when setting parameter \"Pbf\" (2)\n", 1},
        McmcpCase{"mcmcp pbfinitburnin=10;", "   Error when setting parameter \"Pbfinitburnin\" (2)\n", 1},
        McmcpCase{"mcmcp pbfsamplefreq=10;", "   Error when setting parameter \"Pbfsamplefreq\" (2)\n", 1},
        McmcpCase{"mcmcp pbfsampletime=10;", "   Error when setting parameter \"Pbfsampletime\" (2)\n", 1},
        McmcpCase{"mcmcp pbfsampleburnin=10;", "   Error when setting parameter \"Pbfsampleburnin\" (2)\n", 1}));

// A Yes/No parameter: its confirmations and its message for a bad value.
struct YesNoParm {
    // Given in lower case here, while the error line uses the spelling of tableName; both are
    // needed because the two differ in their first letter.
    const char *name;       // as typed
    const char *tableName;  // as the dispatcher names it
    // The bare sentence printed for yes. The test puts the three blanks before it and the newline
    // after it, so neither belongs in the table; the same holds for the two fields below.
    const char *yes;
    const char *no;
    // Stored for each parameter because the wording cannot be built from the name: mcmcdiagn
    // answers "Invalid argument for mcmc diagnostics", savebrlens "Invalid argument for saving
    // branch lengths".
    const char *invalid;
};

// Lets GoogleTest show the parameter's name in place of the raw bytes of five pointers.
std::ostream &operator<<(std::ostream &os, const YesNoParm &p) { return os << p.name; }

class McmcpYesNo : public ::testing::TestWithParam<YesNoParm> {};

// Runs the program three times for each parameter: with yes, with an upper-case NO, which shows
// that case does not matter, and with a word that matches neither.
TEST_P(McmcpYesNo, ConfirmsEachValueAndRefusesOthers)
{
    const YesNoParm &p = GetParam();
    // A std::string copy, because the command is put together with + below and two character
    // pointers cannot be added.
    std::string name = p.name;
    // The texts are std::string since they are built at run time from the row. "\n" OK is joined
    // by the compiler before any + is applied, so the newline and the success line are appended as
    // one piece.
    struct {
        std::string value;
        std::string expected;
        int status;
    } cases[] = {
        {"yes", std::string("   ") + p.yes + "\n" OK, 0},
        {"NO", std::string("   ") + p.no + "\n" OK, 0},
        {"maybe", std::string("   No valid match for argument \"maybe\"\n   ") + p.invalid +
                      "\n   Error when setting parameter \"" + p.tableName + "\" (2)\n",
         1},
    };
    // Each value gets its own run, so NO is tested from the defaults and not as the undoing of
    // yes. For printall the second command is "mcmcp printall=NO;" and has to print "Printing only
    // cold chains to screen".
    for (const auto &c : cases) {
        std::string command = "mcmcp " + name + "=" + c.value + ";";
        CldResult r = RunBlock(command);
        std::string expected = "   Reading Cladora block\n" + Indented(c.expected);
        // The refused word ends the batch run before the block is closed, as in McmcpCommands.
        if (c.status == 0)
            expected += "   Exiting Cladora block\n";
        // The command goes into the message because three values share one test, whose name tells
        // the parameter but not which value failed.
        EXPECT_TRUE(HasLines(r.out, expected)) << command << "\nexpected:\n" << expected << "\noutput:\n" << r.out;
        EXPECT_EQ(r.status, c.status) << command;
    }
}

// The sentences must match the program to the last character, and some end with a full stop while
// others do not. Swapadjacent and Swapdescendall print the same sentence for no. Redirect is not
// in this table: its yes prints no confirmation, so it cannot follow the common pattern and has
// its own tests below.
INSTANTIATE_TEST_SUITE_P(
    EveryYesNoParameter, McmcpYesNo,
    ::testing::Values(
        YesNoParm{"printall", "Printall", "Printing all chains to screen", "Printing only cold chains to screen",
                  "Invalid argument for Printall"},
        YesNoParm{"allchains", "Allchains", "Calculating MCMC diagnostics for all chains",
                  "Calculating MCMC diagnostics only for cold chain(s)", "Invalid argument for Allchains"},
        YesNoParm{"allcomps", "Allcomps", "Calculating MCMC diagnostics for all pairwise run comparisons",
                  "Only calculating overall MCMC diagnostics", "Invalid argument for Allcomps"},
        YesNoParm{"mcmcdiagn", "Mcmcdiagn", "Calculating MCMC diagnostics", "Not calculating MCMC diagnostics",
                  "Invalid argument for mcmc diagnostics"},
        YesNoParm{"relburnin", "Relburnin", "Using relative burnin (a fraction of samples discarded).",
                  "Using absolute burnin (a fixed number of samples discarded).", "Invalid argument for Relburnin"},
        YesNoParm{"stoprule", "Stoprule", "Using stopping rule.", "Not using stopping rule.",
                  "Invalid argument for Stoprule"},
        YesNoParm{"savebrlens", "Savebrlens", "Setting program to save branch length information",
                  "Setting program to not save branch lengths", "Invalid argument for saving branch lengths"},
        YesNoParm{"data", "Data", "Running with data (standard analysis).",
                  "Running without data (only for checking priors!).", "Invalid argument for Data"},
        YesNoParm{"ordertaxa", "Ordertaxa", "Setting ordertaxa to yes", "Setting ordertaxa to no",
                  "Invalid argument for ordertaxa"},
        YesNoParm{"swapadjacent", "Swapadjacent",
                  "Setting program to attempt swaps only between chains of adjacent temperatures",
                  "Setting program to attempt all possible swaps between chains", "Invalid argument for Swapadjacent"},
        YesNoParm{"swapdescendall", "Swapdescendall", "Setting program to attempt swaps descending order",
                  "Setting program to attempt all possible swaps between chains",
                  "Invalid argument for Swapdescendall"}));

// Four commands run, and only the last two may print. The silence has to begin with the
// confirmation of redirect=yes itself and end before that of redirect=no.
TEST(McmcpRedirect, YesSilencesEverythingUntilNo)
{
    CldResult r = RunBlock("mcmcp redirect=yes;\nmcmcp ngen=10;\nmcmcp redirect=no;\nmcmcp printfreq=7;");
    // The expected text goes straight from the opening line to the answer of redirect=no, leaving
    // no place for output of the first two commands.
    EXPECT_TRUE(HasLines(r.out, "   Reading Cladora block\n" +
                                    Indented("   Setting program not to redirect information\n" OK
                                             "   Setting print frequency to 7\n" OK) +
                                    "   Exiting Cladora block\n"))
        << r.out;
    // The one match comes from redirect=no. A confirmation of yes in similar words would raise the
    // count to 2.
    EXPECT_EQ(CountOf(r.out, "redirect information"), 1) << r.out;
    EXPECT_EQ(CountOf(r.out, "Setting number of generations"), 0) << r.out;
    // Each successful command would normally add one success line, which would make 4; the two
    // given during the silence add none.
    EXPECT_EQ(CountOf(r.out, "Successfully set chain parameters"), 2) << r.out;
    EXPECT_EQ(r.status, 0);
}

// A refused value must leave the output on, or the three lines that explain the refusal would be
// lost.
TEST(McmcpRedirect, InvalidValueIsReported)
{
    CldResult r = RunBlock("mcmcp redirect=perhaps;");
    EXPECT_TRUE(HasLines(r.out, Indented("   No valid match for argument \"perhaps\"\n"
                                         "   Invalid argument for redirecting output\n"
                                         "   Error when setting parameter \"Redirect\" (2)\n")))
        << r.out;
    EXPECT_EQ(r.status, 1);
}

// A wrapped number can look harmless. 1215752191 is positive and would pass the check for too few
// generations, so the test demands both the error line and the absence of a confirmation.
TEST(McmcpValues, IntegerThatNoIntHoldsIsRefusedNotWrapped)
{
    // 99999999999 wraps to 1215752191 in 32 bits.
    CldResult r = RunBlock("mcmcp ngen=99999999999;");
    EXPECT_TRUE(HasLines(r.out, "   Error when setting parameter \"Ngen\" (2)\n")) << r.out;
    EXPECT_EQ(CountOf(r.out, "Setting number of generations"), 0) << r.out;
    EXPECT_EQ(r.status, 1);

    // 4294967297 is 2^32 + 1 and would wrap to 1, a seed that nobody could tell from one really
    // asked for.
    r = RunBlock("mcmcp seed=4294967297;");
    EXPECT_TRUE(HasLines(r.out, "   Error when setting parameter \"Seed\" (2)\n")) << r.out;
    EXPECT_EQ(CountOf(r.out, "Setting chain seed"), 0) << r.out;
    EXPECT_EQ(r.status, 1);
}

// Tests the longest accepted name and the first one beyond it. Cutting the longer name short would
// also be wrong, which is why no confirmation may appear for it.
TEST(McmcpValues, FileNameOfNinetyNineCharactersIsTakenAndLongerRefused)
{
    std::string name99(99, 'f');
    // With nruns=1 the confirmed name ends in ".<p/t>". The line that confirms the number of runs
    // is printed as well, but is not part of what is looked for here.
    CldResult r = RunBlock("mcmcp nruns=1 filename=" + name99 + ";");
    EXPECT_TRUE(HasLines(r.out, Indented("   Setting chain output file names to \"" + name99 + ".<p/t>\"\n" OK)))
        << r.out;
    EXPECT_EQ(r.status, 0) << r.out;

    std::string name100(100, 'f');
    // No nruns is needed this time, since the name is refused before any file names are confirmed.
    r = RunBlock("mcmcp filename=" + name100 + ";");
    EXPECT_TRUE(HasLines(r.out, "   Error when setting parameter \"Filename\" (2)\n")) << r.out;
    EXPECT_EQ(CountOf(r.out, "Setting chain output file names"), 0) << r.out;
    EXPECT_EQ(r.status, 1);
}

// The limit of 256 equals the largest number of chains that nchains accepts, so a list can give
// every chain its temperature but hold no more.
TEST(McmcpLists, TemperatureListOfMoreThanTheChainsIsRefused)
{
    std::string list = "1";
    // Runs 256 times, for i from 1 to 256, and with the leading 1 makes a list of 257 values, one
    // too many.
    for (int i = 1; i < 257; i++)
        list += ",0.5";
    CldResult r = RunBlock("mcmcp temp=(" + list + ");");
    EXPECT_TRUE(HasLines(r.out, Indented("   Too many user-defined temperatures (256 maximum)\n"
                                         "   Error when setting parameter \"Temp\" (2)\n")))
        << r.out;
    EXPECT_EQ(r.status, 1);

    // 256 values are accepted.
    list = "1";
    // Runs 255 times, which with the leading 1 gives exactly 256 values.
    for (int i = 1; i < 256; i++)
        list += ",0.5";
    r = RunBlock("mcmcp temp=(" + list + ");");
    EXPECT_TRUE(HasLines(r.out, Indented("   Setting user-defined temperatures\n" OK))) << r.out;
    EXPECT_EQ(r.status, 0);
}

// The same temp=0.5 is confirmed as a heating parameter in a fresh run, so it is the list given
// before it that changes how the value is read.
TEST(McmcpLists, SingleTemperatureAfterAListIsReadAsTheStartOfAList)
{
    CldResult r = RunBlock("mcmcp temp=(1.0,0.9);\nmcmcp temp=0.5;");
    EXPECT_EQ(CountOf(r.out, "Setting heating parameter"), 0) << r.out;
    // The one success line belongs to the list; the second command fails and adds none.
    EXPECT_EQ(CountOf(r.out, "Successfully set chain parameters"), 1) << r.out;
    EXPECT_EQ(r.status, 1);
}

// At the prompt an error does not end the program, so the settings left by a
// failed command can be seen in the next one.
TEST(McmcpLists, FailedReweightListResetsAllThreeValues)
{
    // RunBlock will not do here, because its batch run would end at the refused list and the third
    // command would never be reached.
    std::string dir = MakeTempDir();
    WriteFile(dir, "four.nex", FourTaxa());
    // With no file argument the commands are fed in as input. The middle one is refused because 60
    // + 50 = 110 is over 100. The last one names no increment, so it shows which increment the
    // failure left behind.
    CldResult r = RunCld({}, "execute four.nex\nmcmcp reweight=(10,20,0.5);\nmcmcp reweight=(60,50);\n"
                             "mcmcp reweight=(1,2);\nquit\n",
                         dir);
    // Commands given at the prompt are outside a private block, so these lines are compared
    // without Indented.
    EXPECT_TRUE(HasLines(r.out, "   Setting reweighting parameter to (10.00 v, 20.00 ^) increment = 0.50\n")) << r.out;
    EXPECT_TRUE(HasLines(r.out, "   The sum of the reweighting parameters cannot exceed 100 %\n")) << r.out;
    // The last list sets the first two values itself, so the reset shows in the increment: 1.00,
    // not the 0.50 of the first command.
    EXPECT_TRUE(HasLines(r.out, "   Setting reweighting parameter to (1.00 v, 2.00 ^) increment = 1.00\n")) << r.out;
}

// The counterpart of the test above: when no command fails in between, a list of two values leaves
// the increment alone, so 0.25 survives reweight=(5,6).
TEST(McmcpLists, TwoValueListKeepsTheIncrement)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "four.nex", FourTaxa());
    CldResult r = RunCld({}, "execute four.nex\nmcmcp reweight=(10,20,0.25);\nmcmcp reweight=(5,6);\nquit\n", dir);
    EXPECT_TRUE(HasLines(r.out, "   Setting reweighting parameter to (5.00 v, 6.00 ^) increment = 0.25\n")) << r.out;
}

// Before a matrix exists every parameter fails at its name, and the commands
// themselves fail.
struct NoMatrixCase {
    // No status is stored, because each of these cases ends with exit status 1.
    const char *command;
    const char *expected;
};

// Shows the command in GoogleTest's messages instead of the struct's bytes.
std::ostream &operator<<(std::ostream &os, const NoMatrixCase &c) { return os << CaseText(c.command); }

class NoMatrix : public ::testing::TestWithParam<NoMatrixCase> {};

TEST_P(NoMatrix, CharacterMatrixMustBeDefinedFirst)
{
    const NoMatrixCase &c = GetParam();
    std::string dir = MakeTempDir();
    // The header is written here because there is no matrix file to supply it. RunBlock cannot be
    // used, as it always puts the matrix first.
    WriteFile(dir, "run.nex", std::string("#NEXUS\nbegin cladora;\n") + c.command + "\nend;\n");
    CldResult r = RunCld({"run.nex"}, "", dir);
    // No closing line is added, since the first command already ends the run.
    std::string expected = std::string("   Reading Cladora block\n") + Indented(c.expected);
    EXPECT_TRUE(HasLines(r.out, expected)) << c.command << "\nexpected:\n" << expected << "\noutput:\n" << r.out;
    EXPECT_EQ(r.status, 1) << c.command;
}

// The number in the error line is 1 here, against 2 for the refused values above. mcmc pbf=yes
// shows the order of the checks: Pbf fails with 2 once a matrix exists, but the missing matrix is
// reported first. The bare mcmc has no parameter to blame, so its error names the command.
INSTANTIATE_TEST_SUITE_P(
    BeforeData, NoMatrix,
    ::testing::Values(
        NoMatrixCase{"mcmcp ngen=10;",
                     "   A character matrix must be defined first\n   Error when setting parameter \"Ngen\" (1)\n"},
        NoMatrixCase{"mcmcp temp=(1,0.5);",
                     "   A character matrix must be defined first\n   Error when setting parameter \"Temp\" (1)\n"},
        NoMatrixCase{"mcmc seed=1;",
                     "   A character matrix must be defined first\n   Error when setting parameter \"Seed\" (1)\n"},
        NoMatrixCase{"mcmc pbf=yes;",
                     "   A character matrix must be defined first\n   Error when setting parameter \"Pbf\" (1)\n"},
        NoMatrixCase{"mcmcp filename=x;",
                     "   A character matrix must be defined first\n   Error when setting parameter \"Filename\" (1)\n"},
        NoMatrixCase{"mcmc;", "   A character matrix must be defined first\n   Error in command \"Mcmc\"\n"}));

}  // namespace
