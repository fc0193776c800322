// sump through the real program: the marginal likelihoods and the parameter
// table against numpy's values (tests/summary/sump_oracle.py, its output in
// sump_oracle.txt), the output file, the per-run tables, the amino-acid model
// probabilities and the settings.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "mcmc/mcmc.h"
#include "summary/samplefiles.h"
#include "summary/summary.h"

namespace {

// Makes the compiler check the arguments against the format (parameter 1, its arguments from
// parameter 2 on). It stands on a separate declaration because GCC does not accept the attribute
// after the declarator of a definition.
std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *format, ...)
{
    // vsnprintf stays within the buffer and ends the text with a null, but cuts it to 511
    // characters without a report. Longer expected texts have to be joined from several calls, as
    // the tests below do.
    char buffer[512];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

// A marginal-likelihood line of one run (or TOTAL) from the oracle's values.
std::string MargLine(const std::string &prefix, const char *label)
{
    // Keys are the prefix and a suffix, such as "b1.run1.arith": b1 holds the values for a burn-in
    // of 1, b0 those for none.
    double arith = Oracle(prefix + ".arith"), harm = Oracle(prefix + ".harm");
    const char *star = Oracle(prefix + ".excluded") != 0 ? " *" : "";
    // The star takes two places, so the gap shrinks from 8 to 6 spaces and the harmonic mean stays
    // in its column.
    const char *gap = Oracle(prefix + ".excluded") != 0 ? "      " : "        ";
    // The first letter alone decides, so a run's label must not begin with T. Both heads are 11
    // characters wide as long as the label has at most three.
    std::string head = label[0] == 'T' ? "   TOTAL   " : Format("   %3s     ", label);
    return head + Format("%10.2lf%s%s%10.2lf%s\n", arith, star, gap, harm, star);
}

// A row of the parameter table from the oracle's values; psrf: with the
// factor column.
std::string TableRow(const std::string &prefix, const char *name, bool psrf)
{
    // The median comes last, after both limits. Names are padded to 9 characters, so this fits
    // tables whose longest name is no longer than that; a longer one widens every row.
    std::string row = Format("   %-9s %12.6lf  %12.6lf  %12.6lf  %12.6lf  %12.6lf", name, Oracle(prefix + ".mean"),
                             Oracle(prefix + ".var"), Oracle(prefix + ".lower"), Oracle(prefix + ".upper"),
                             Oracle(prefix + ".median"));
    if (psrf) {
        double f = Oracle(prefix + ".psrf");
        // A negative oracle value stands for a factor that cannot be given, as for TL in b1. The
        // two spaces after N/A belong to the expected line.
        row += f < 0 ? std::string("       N/A  ") : Format("  %9.3lf", f);
    }
    return row + "\n";
}

// Belongs to the table with a Run column. The table of a single run has a shorter rule, written
// out in its own test.
const char *const kTwoRunRule = "   --------------------------------------\n";

// Compares the screen output twice, with literal numbers and with the oracle's. The literals would
// expose a wrong oracle file, and the oracle lines check that MargLine and TableRow, which other
// tests rely on, build the right layout.
TEST(Sump, TwoRunsAfterABurnInOfOne)
{
    std::string dir = TwoRunDir();
    std::string out = Typed(dir, "sump filename=s nruns=2 burnin=1;");

    EXPECT_TRUE(HasLines(out, "   Found 5 parameter lines in file \"s.run1.p\"\n"
                              "   Of the 5 lines, 4 of them will be summarized (starting at line 4)\n"))
        << out;
    // The numbers the issue states, and the same from numpy.
    EXPECT_TRUE(HasLines(out, "     1        -100.95           -102.05\n"
                              "     2        -100.45           -101.55\n"))
        << out;
    EXPECT_TRUE(HasLines(out, std::string("   Run   Arithmetic mean   Harmonic mean\n") + kTwoRunRule +
                                  MargLine("b1.run1", "1") + MargLine("b1.run2", "2") + kTwoRunRule +
                                  MargLine("b1.total", "TOTAL") + kTwoRunRule + "\n"))
        << out;
    // The total averages likelihoods, not their logarithms: ln((e^-100.95 + e^-100.45) / 2) =
    // -100.67, where the plain mean of the two logs would be -100.70. The harmonic column gives
    // -101.83 in the same way, against -101.80.
    EXPECT_TRUE(HasLines(out, "   TOTAL      -100.67           -101.83\n")) << out;

    EXPECT_TRUE(HasLines(out, "      (Summaries are based on a total of 8 samples from 2 runs)\n"
                              "      (Each run produced 5 samples of which 4 samples were included)\n"))
        << out;
    // TL does not vary within a run, so the within-run variance by which the factor divides is 0:
    // N/A. For alpha that variance is 1.666667 and the run means 2.5 and 4.5 have variance 2,
    // which gives (3/4 x 1.666667 + 3/2 x 2) / 1.666667 = 2.55, and its square root is 1.597.
    EXPECT_TRUE(HasLines(out, "   TL            2.000000      0.000000      2.000000      2.000000      2.000000"
                              "       N/A  \n"
                              "   alpha         3.500000      2.571429      1.000000      6.000000      4.000000"
                              "      1.597\n"))
        << out;
    EXPECT_TRUE(HasLines(out, TableRow("b1.TL", "TL", true) + TableRow("b1.alpha", "alpha", true))) << out;
    EXPECT_TRUE(HasLines(out, "   Parameter       Mean        Variance       Lower         Upper         Median"
                              "       PSRF *\n"))
        << out;
    EXPECT_EQ(CountOf(out, "   * Convergence diagnostic (PSRF = Potential scale reduction factor"), 1);
    EXPECT_EQ(CountOf(out, "WARNING: Memory"), 0) << out;
}

// The same files as above, now with burnin=0, so that each run's starting row takes part. Plot and
// table are off because the marginal likelihoods are the subject.
TEST(Sump, ExtremeValuesAreLeftOutAndMarked)
{
    std::string dir = TwoRunDir();
    std::string out = Typed(dir, "sump filename=s nruns=2 burnin=0 plot=no table=no;");
    EXPECT_TRUE(HasLines(out, "   All 5 lines will be summarized (starting at line 3)\n")) << out;
    // The starting values lie thousands of log units below the rest: the
    // arithmetic means leave them out, the harmonic means keep only them.
    EXPECT_TRUE(HasLines(out, "     1        -100.95 *        -5000.00 *\n"
                              "     2        -100.45 *        -4000.00 *\n"))
        << out;
    // One excluded value is enough to mark both means of a line, and the footnote that explains
    // the star follows the last rule.
    EXPECT_TRUE(HasLines(out, MargLine("b0.run1", "1") + MargLine("b0.run2", "2") + kTwoRunRule +
                                  MargLine("b0.total", "TOTAL") + kTwoRunRule +
                                  "   * These estimates may be unreliable because \n"
                                  "     some extreme values were excluded\n\n"))
        << out;
    // Excluded values do not count in the divisor either. The arithmetic total is therefore the
    // -100.67 of the burn-in test, and the harmonic mean of the one value kept is that value,
    // -5000.00; dividing by all five samples of run 1 would give -4998.39.
    EXPECT_TRUE(HasLines(out, "   TOTAL      -100.67 *        -5000.00 *\n")) << out;
}

// Without outputname the file is called after filename, here s.stat. Its marginal likelihood block
// is compared with a text of its own, since the layout differs from the screen's; plot and table
// are cut out of the screen output and searched for in the file.
TEST(Sump, PrinttofileWritesTheSameOutputIntoTheStatFile)
{
    std::string dir = TwoRunDir();
    std::string out = Typed(dir, "sump filename=s nruns=2 burnin=1 printtofile=yes;");
    EXPECT_TRUE(HasLines(out, "   Writing output to file s.stat\n")) << out;
    std::string stat = ReadFileText(dir + "/s.stat");
    // No run has been made in this session: no identifier.
    EXPECT_EQ(stat.rfind("[ID: None Available]\n", 0), 0u) << stat;
    EXPECT_TRUE(HasLines(stat, std::string("   Estimated marginal likelihoods for runs sampled in files\n"
                                           "      \"s.run1.p\" and \"s.run2.p\":\n"
                                           "   Run   Arithmetic mean   Harmonic mean\n") +
                                   kTwoRunRule + MargLine("b1.run1", "1") + MargLine("b1.run2", "2") + kTwoRunRule +
                                   kTwoRunRule + MargLine("b1.total", "TOTAL") + kTwoRunRule + "\n"))
        << stat;
    EXPECT_TRUE(HasLines(stat, TableRow("b1.TL", "TL", true) + TableRow("b1.alpha", "alpha", true))) << stat;

    // The plot and the table are the screen's, line for line.
    size_t plotAt = out.find("   Overlay plot for both runs:\n");
    // The positions found here are used for cutting, and substr would throw on npos, so a missing
    // piece has to end the test.
    ASSERT_NE(plotAt, std::string::npos);
    // Searched from the plot's start: the first caret at a line end closes the row of carets below
    // the plot.
    size_t caret = out.find("^\n", plotAt);
    ASSERT_NE(caret, std::string::npos);
    size_t plotEnd = out.find("\n", caret + 2) + 1;   // after the generations under the carets
    EXPECT_NE(stat.find(out.substr(plotAt, plotEnd - plotAt)), std::string::npos) << stat;
    size_t tableAt = out.find("                                              95% Cred. Interval");
    // The cut ends where this phrase begins, so the phrase itself is not part of the comparison.
    size_t tableEnd = out.find("the phylogenetic context.\n");
    ASSERT_NE(tableAt, std::string::npos);
    ASSERT_NE(tableEnd, std::string::npos);
    EXPECT_NE(stat.find(out.substr(tableAt, tableEnd - tableAt)), std::string::npos) << stat;
}

// Two of the three run files exist, so the failure comes at the third name. The output file must
// still be untouched then, which means that it may not be opened before all runs have been read.
TEST(Sump, AFailedReadLeavesAnExistingOutputFileAlone)
{
    std::string dir = TwoRunDir();
    // s.stat is the name that filename=s gives the output file, so it is this file that the
    // command would overwrite.
    WriteFile(dir, "s.stat", "results of an earlier summary\n");
    std::string out = Typed(dir, "set nowarnings=yes autooverwrite=yes;\nsump filename=s nruns=3 printtofile=yes;");
    EXPECT_TRUE(HasLines(out, "   Could not open file \"s.run3.p\"\n"
                              "   Make sure that 'Nruns' is set correctly\n"
                              "   Error in command \"Sump\"\n"))
        << out;
    EXPECT_EQ(ReadFileText(dir + "/s.stat"), "results of an earlier summary\n");
    EXPECT_EQ(CountOf(out, "WARNING: Memory"), 0) << out;
}

// With allruns=yes each run gets its own tables and the common table over both runs stays, which
// the last check confirms.
TEST(Sump, AllrunsSummarizesEachRunOnItsOwn)
{
    std::string dir = TwoRunDir();
    std::string out = Typed(dir, "sump filename=s nruns=2 burnin=1 allruns=yes marglike=no;");
    EXPECT_TRUE(HasLines(out, "   Samples from run 1:\n")) << out;
    EXPECT_TRUE(HasLines(out, "   Samples from run 2:\n")) << out;
    for (int r = 1; r <= 2; r++) {
        std::string run = "b1.run" + std::to_string(r);
        // The counts are those of one run, 4 of 5, not the 8 samples of both together.
        EXPECT_TRUE(HasLines(out, Format("   Model parameter summaries for run sampled in file \"s.run%d.p\":\n"
                                         "      (Based on 4 samples out of a total of 5 samples from this analysis)\n"
                                         "\n",
                                         r)))
            << out;
        // One run's table: its own four rows, no factor column.
        EXPECT_TRUE(HasLines(out, TableRow(run + ".TL", "TL", false) + TableRow(run + ".alpha", "alpha", false)))
            << out;
    }
    // These numbers belong to the values 1, 2, 3, 4, and those of run 2 to 3, 4, 5, 6. The median
    // is the sorted value at index 4 / 2 = 2, so 3 and 5, not the midpoints 2.5 and 4.5.
    EXPECT_TRUE(HasLines(out, "   alpha         2.500000      1.666667      1.000000      4.000000      3.000000\n"))
        << out;
    EXPECT_TRUE(HasLines(out, "   alpha         4.500000      1.666667      3.000000      6.000000      5.000000\n"))
        << out;
    EXPECT_TRUE(HasLines(out, TableRow("b1.alpha", "alpha", true))) << out;
}

// Settings outlive their command. The first sump does nothing but set them, and the last one does
// not name allruns, so a heading for run 2 appears only if reading the data block has left the
// setting alone. The last command turns the plot on again because the heading comes with it.
TEST(Sump, AllrunsStaysWhenANewDataBlockIsRead)
{
    std::string dir = TwoRunDir();
    // Copied beside the sample files, so that execute finds it by its plain name.
    WriteFile(dir, "four.nex", ReadFileText(std::string(CLD_TEST_DATA) + "/mcmc/four.nex"));
    std::string out = Typed(dir, "sump allruns=yes marglike=no table=no plot=no;\nexecute four.nex;\n"
                                 "sump filename=s nruns=2 burnin=1 plot=yes;");
    EXPECT_TRUE(HasLines(out, "   Samples from run 2:\n")) << out;
}

TEST(Sump, FortySamplesTakeTheSecondTheFortiethAndTheTwentyFirst)
{
    std::string dir = MakeTempDir();
    SampleRows rows;
    // 7 and 40 have no common factor, so (7 * i) % 40 takes each value from 0 to 39 once, in mixed
    // order: 0, 7, 14, 21, 28, 35, 2 and so on. The limits come out right only if the values are
    // sorted first.
    for (int i = 0; i < 40; i++)
        rows.push_back({(double)(10 * i + 1), -100.0 - i % 3, (double)((7 * i) % 40) + 0.5});
    WriteFile(dir, "x.p", SampleFileText({"Gen", "LnL", "x"}, rows));
    std::string out = Typed(dir, "sump filename=x nruns=1 plot=no marglike=no;");
    // Sorted indices 1, 39 and 20 of the 40 values 0.5 .. 39.5.
    EXPECT_TRUE(HasLines(out, "   x            20.000000    136.666667      1.500000     39.500000     20.500000\n"))
        << out;
    // The limits lie at 2.5 and 97.5 percent: 40 x 0.025 = 1 and 40 x 0.975 = 39. The lower one is
    // thus the second smallest value, 1.5, while the upper one is the largest, 39.5.
    EXPECT_TRUE(HasLines(out, TableRow("forty.x", "x", false))) << out;
    // With no burn-in the heading says "Based on a total of"; with one it says "Based on 4
    // samples", as in the allruns test. For a single run the file is named without its ".p".
    EXPECT_TRUE(HasLines(out, "   Model parameter summaries for run sampled in file \"x\":\n"
                              "      (Based on a total of 40 samples out of a total of 40 samples from this analysis)\n"))
        << out;
}

TEST(Sump, ALongNameWidensTheTable)
{
    std::string dir = MakeTempDir();
    // The second name has 11 characters, more than the 9 that TableRow pads to, so the rows are
    // written out below. The shorter name has to be padded to the same width.
    WriteFile(dir, "w.p", SampleFileText({"Gen", "LnL", "m{all}", "r(A<->C){1}"}, {{1, -10, 1, 2}, {2, -11, 3, 4}}));
    std::string out = Typed(dir, "sump filename=w nruns=1 plot=no marglike=no;");
    // The name column is 11 wide: the heading and the rule grow by 2.
    std::string expected = std::string(3 + 11 + 34, ' ') + "95% Cred. Interval\n" + std::string(3 + 11 + 32, ' ') +
                           "----------------------\n" + "   Parameter" + std::string(2, ' ') +
                           "      Mean        Variance       Lower         Upper         Median\n" + "   " +
                           std::string(12 + 68, '-') + "\n" +
                           "   m{all}          2.000000      2.000000      1.000000      3.000000      3.000000\n"
                           "   r(A<->C){1}     3.000000      2.000000      2.000000      4.000000      4.000000\n";
    EXPECT_TRUE(HasLines(out, expected)) << out;
}

// The model numbers of the Aamodel fixtures (sump_oracle.py).
const std::vector<int> kAaRunOne = {5, 5, 5, 1, 9, 2, 5, 1};
// Model 1 comes three times in these eight rows and twice in those of run 1, so that the two runs
// give it different probabilities and a deviation above 0.
const std::vector<int> kAaRunTwo = {5, 1, 1, 1, 0, 2, 5, 3};
// The index is the model number in the sample files, so the order matters: 1 is Jones, 5 is Wag.
// The loops below run over all ten.
const char *const kModels[10] = {"Poisson", "Jones", "Dayhoff", "Mtrev", "Mtmam",
                                 "Wag",     "Rtrev", "Cprev",   "Vt",    "Blosum"};

// Gives one row per model number, with the model as the fourth column; the header passed along
// with these rows must name it there. The other columns are plain rising or falling values.
SampleRows AaRows(const std::vector<int> &models)
{
    SampleRows rows;
    for (size_t i = 0; i < models.size(); i++)
        rows.push_back({(double)(i + 1), -50.0 - (double)i, 0.25 * (double)(i + 1), (double)models[i]});
    return rows;
}

TEST(Sump, AminoAcidModelProbabilitiesOfOneRun)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "aa.p", SampleFileText({"Gen", "LnL", "TL", "Aamodel"}, AaRows(kAaRunOne)));
    std::string out = Typed(dir, "sump filename=aa nruns=1 plot=no marglike=no;");
    std::string expected = "\n\n   Amino acid model probabilities:\n\n"
                           "              Posterior\n"
                           "   Model     Probability\n"
                           "   -------------------\n";
    // All ten models are listed in the order of their numbers, those that never occur with 0.000.
    for (int m = 0; m < 10; m++)
        expected += Format("   %-13s%1.3lf\n", kModels[m], Oracle("aa.one." + std::to_string(m)));
    expected += "   -------------------\n";
    EXPECT_TRUE(HasLines(out, expected)) << out;
    // Model 5 stands in 4 of the 8 rows.
    EXPECT_TRUE(HasLines(out, "   Wag          0.500\n")) << out;
    // The model column is not a row of the parameter table.
    EXPECT_EQ(CountOf(out, "   Aamodel "), 0) << out;
}

// The part in braces after Aamodel moves into the heading as the partition list, and a second run
// adds the deviation column.
TEST(Sump, AminoAcidModelProbabilitiesOverTwoRunsWithTheirPartitions)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "aa.run1.p", SampleFileText({"Gen", "LnL", "TL", "Aamodel{1,2}"}, AaRows(kAaRunOne)));
    WriteFile(dir, "aa.run2.p", SampleFileText({"Gen", "LnL", "TL", "Aamodel{1,2}"}, AaRows(kAaRunTwo)));
    std::string out = Typed(dir, "sump filename=aa nruns=2 plot=no marglike=no;");
    std::string expected = "\n\n   Amino acid model probabilities for partition(s) 1,2:\n\n"
                           "              Posterior     Standard\n"
                           "   Model     Probability    Deviation\n"
                           "   ----------------------------------\n";
    for (int m = 0; m < 10; m++) {
        std::string key = "aa.two." + std::to_string(m);
        expected += Format("   %-13s%1.3lf       %1.6lf\n", kModels[m], Oracle(key + ".mean"), Oracle(key + ".sd"));
    }
    expected += "   ----------------------------------\n";
    EXPECT_TRUE(HasLines(out, expected)) << out;
    // Jones has 2/8 = 0.25 in run 1 and 3/8 = 0.375 in run 2. The mean 0.3125 prints as 0.312, and
    // the deviation with divisor n - 1 is 0.125 / sqrt(2) = 0.088388.
    EXPECT_TRUE(HasLines(out, "   Jones        0.312       0.088388\n")) << out;
    EXPECT_EQ(CountOf(out, "   Aamodel{1,2} "), 0) << out;
}

// No file of this name exists, so any attempt to read it would show up as an error. Although
// printtofile is on, no output file may be created either.
TEST(Sump, NothingToDoOpensNoFile)
{
    std::string dir = MakeTempDir();
    std::string out = Typed(dir, "sump filename=none nruns=1 plot=no table=no marglike=no printtofile=yes;");
    EXPECT_TRUE(HasLines(out, "   Nothing to do for sump. Try setting Plot, Marglike or Table to yes.\n")) << out;
    EXPECT_EQ(CountOf(out, "Summarizing parameters"), 0) << out;
    EXPECT_EQ(CountOf(out, "Error in command"), 0) << out;
    EXPECT_FALSE(FileExists(dir + "/none.stat"));
}

struct ParmCase {
    const char *name;
    // Searched for in the output as well, so it has to be spelled exactly as it is typed, with its
    // semicolon.
    const char *command;
    const char *expected;
    bool refused;
};

// Has to be in the namespace of ParmCase for googletest to find it.
void PrintTo(const ParmCase &c, std::ostream *os)
{
    *os << c.name;
}

class SumpParameters : public ::testing::TestWithParam<ParmCase> {};

TEST_P(SumpParameters, ConfirmOrRefuse)
{
    const ParmCase &c = GetParam();
    // Nothing to do afterwards, so that only the settings speak.
    std::string out = Typed(MakeTempDir(), std::string("sump plot=no table=no marglike=no;\n") + c.command);
    // Judges only what follows the echo of the case's own command. The first command prints
    // confirmations too, and without the cut its "not to print" lines would satisfy PlotNo,
    // TableNo and MarglikeNo.
    std::string after = out.substr(out.find(c.command));
    EXPECT_TRUE(HasLines(after, c.expected)) << after;
    // Exactly one error for a refused value and none for an accepted one. Where the expected text
    // is empty, as in BurninTooLarge, this count is the real check.
    EXPECT_EQ(CountOf(after, "Error when setting parameter"), c.refused ? 1 : 0) << after;
}

// The cases mark the borders of each setting: burnin takes negative values down to -2147483648 but
// not 99999999999, which no 32-bit int holds, and nruns starts at 1. YES and the short n are
// accepted for yes and no. A new filename also renames the output file.
INSTANTIATE_TEST_SUITE_P(
    Settings, SumpParameters,
    ::testing::Values(
        ParmCase{"Filename", "sump filename=primates.x;",
                 "   Setting sump filename to primates.x\n   Setting sump output file to primates.x.stat\n", false},
        ParmCase{"Burnin", "sump burnin=250;", "   Setting sump burnin to 250\n", false},
        ParmCase{"NegativeBurnin", "sump burnin=-3;", "   Setting sump burnin to -3\n", false},
        ParmCase{"SmallestBurnin", "sump burnin=-2147483648;", "   Setting sump burnin to -2147483648\n", false},
        ParmCase{"NrunsNegative", "sump nruns=-2;", "   Nruns must be at least 1\n", true},
        ParmCase{"BurninTooLarge", "sump burnin=99999999999;", "", true},
        ParmCase{"Nruns", "sump nruns=4;", "   Setting sump nruns to 4\n", false},
        ParmCase{"NrunsZero", "sump nruns=0;", "   Nruns must be at least 1\n", true},
        ParmCase{"Outputname", "sump outputname=out.txt;", "   Setting sump output file name to \"out.txt\"\n", false},
        ParmCase{"PlotYes", "sump plot=yes;", "   Setting sump to print likelihood generation plot\n", false},
        ParmCase{"PlotNo", "sump plot=n;", "   Setting sump not to print likelihood generation plot\n", false},
        ParmCase{"PlotBad", "sump plot=maybe;",
                 "   No valid match for argument \"maybe\"\n"
                 "   Invalid argument for plot (valid arguments are 'yes' and 'no')\n",
                 true},
        ParmCase{"TableYes", "sump table=YES;", "   Setting sump to print parameter table\n", false},
        ParmCase{"TableNo", "sump table=no;", "   Setting sump not to print parameter table\n", false},
        ParmCase{"TableBadWord", "sump table=x;",
                 "   No valid match for argument \"x\"\n"
                 "   Invalid argument for 'table' (valid arguments are 'yes' and 'no')\n",
                 true},
        ParmCase{"MarglikeYes", "sump marglike=yes;", "   Setting sump to print marginal likelihood estimates\n",
                 false},
        ParmCase{"MarglikeNo", "sump marglike=no;", "   Setting sump not to print marginal likelihood estimates\n",
                 false},
        ParmCase{"MarglikeBad", "sump marglike=x;", "   No valid match for argument \"x\"\n", true},
        ParmCase{"PrinttofileYes", "sump printtofile=yes;", "   Setting sump to print output to file\n", false},
        ParmCase{"PrinttofileNo", "sump printtofile=no;", "   Setting sump not to print output to file\n", false},
        ParmCase{"PrinttofileBad", "sump printtofile=x;",
                 "   No valid match for argument \"x\"\n"
                 "   Invalid argument for printtofile (valid arguments are 'yes' and 'no')\n",
                 true},
        ParmCase{"AllrunsYes", "sump allruns=yes;", "   Setting sump to print information for each run\n", false},
        ParmCase{"AllrunsNo", "sump allruns=no;",
                 "   Setting sump to print only summary information for all runs\n", false},
        ParmCase{"AllrunsBad", "sump allruns=x;",
                 "   No valid match for argument \"x\"\n"
                 "   Invalid argument for allruns (valid arguments are 'yes' and 'no')\n",
                 true}),
    [](const ::testing::TestParamInfo<ParmCase> &info) { return std::string(info.param.name); });

// The second command leaves out nruns, so the two files it names show that the value 2 is still in
// force and that the 0 was not stored.
TEST(Sump, RefusedNrunsKeepsTheOldValue)
{
    std::string dir = TwoRunDir();
    std::string out = Typed(dir, "sump nruns=0;\nsump filename=s burnin=1 plot=no table=no;");
    EXPECT_TRUE(HasLines(out, "   Summarizing parameters in files s.run1.p and s.run2.p\n")) << out;
}

} // namespace

namespace {

// Calls DoSump inside the test process, because an identifier has to be in stamp and a session
// without a run has none. What the command line would otherwise set up is set by hand.
TEST(SumpInProcess, TheOutputFileStartsWithTheLastRunsIdentifier)
{
    std::string dir = TwoRunDir();
    echoToScreen = 1;
    logToFile = 0;
    indent[0] = '\0';
    // No parser fills these settings here, so those that DoSump is to use are given one by one,
    // with full paths because the test process does not work in dir. They keep these values after
    // the test.
    snprintf(sumpParams.fileName, sizeof(sumpParams.fileName), "%s/s", dir.c_str());
    snprintf(sumpParams.outputName, sizeof(sumpParams.outputName), "%s/s.stat", dir.c_str());
    sumpParams.numRuns = 2;
    sumpParams.burnin = 1;
    sumpParams.plot = 0;
    sumpParams.table = 1;
    sumpParams.margLike = 0;
    sumpParams.printToFile = 1;
    sumpParams.allRuns = 0;
    strcpy(stamp, "1234567890");
    testing::internal::CaptureStdout();
    int result = DoSump();
    std::string out = testing::internal::GetCapturedStdout();
    // Cleared before the checks, so that no later test in this process meets the identifier.
    stamp[0] = '\0';
    EXPECT_EQ(result, 0) << out;
    std::string stat = ReadFileText(dir + "/s.stat");
    // rfind with position 0 tries the start alone, so the identifier must be the first thing in
    // the file.
    EXPECT_EQ(stat.rfind("[ID: 1234567890]\n", 0), 0u) << stat;
    // The other tests look for the program's memory warning; here the flags can be read directly,
    // and both must be down after a successful summary.
    for (int slot : {ALLOC_SUMP_STRINGS, ALLOC_PARAMETER_VALUES})
        EXPECT_EQ(allocFlags[slot], 0);
}

TEST(Sump, ModelNumbersOutsideTheTenModelsAreNotCounted)
{
    std::string dir = MakeTempDir();
    // 10 is the first number past the last model and 12 lies further out; two of the four rows
    // hold the valid model 5.
    WriteFile(dir, "aa.p", SampleFileText({"Gen", "LnL", "Aamodel"}, {{1, -5, 5}, {2, -6, 12}, {3, -7, 5}, {4, -8, 10}}));
    std::string out = Typed(dir, "sump filename=aa nruns=1 plot=no marglike=no;");
    EXPECT_TRUE(HasLines(out, "   Poisson      0.000\n   Jones        0.000\n")) << out;
    // 2 of 4 rows: the rows with 10 and 12 still count in the divisor, otherwise Wag would have
    // 1.000.
    EXPECT_TRUE(HasLines(out, "   Wag          0.500\n")) << out;
    EXPECT_TRUE(HasLines(out, "   Blosum       0.000\n   -------------------\n")) << out;
}

} // namespace

namespace {

TEST(Sump, OneRunMarginalLikelihoodsOnScreenAndInTheFile)
{
    // Equal likelihoods: both means are that value.
    std::string dir = MakeTempDir();
    WriteFile(dir, "one.p", SampleFileText({"Gen", "LnL", "x"}, {{1, -10, 1}, {2, -10, 2}, {3, -10, 3}}));
    std::string out = Typed(dir, "set nowarnings=yes autooverwrite=yes;\n"
                                 "sump filename=one nruns=1 plot=no table=no printtofile=yes;");
    EXPECT_TRUE(HasLines(out, "   Summarizing parameters in file one.p\n")) << out;
    // With a single run there is no Run column and no TOTAL line.
    EXPECT_TRUE(HasLines(out, "\n   Estimated marginal likelihoods for run sampled in file \"one.p\":\n"
                              "      (Use the harmonic mean for Bayes factor comparisons of models)\n\n"
                              "   Arithmetic mean   Harmonic mean\n"
                              "   --------------------------------\n"
                              "         -10.00            -10.00\n"
                              "   --------------------------------\n\n"))
        << out;
    std::string stat = ReadFileText(dir + "/one.stat");
    // Compares the whole file, so with plot and table off nothing else may be written. The file's
    // heading has the name without ".p" and no advice line, unlike the screen's.
    EXPECT_EQ(stat, "[ID: None Available]\n"
                    "\n   Estimated marginal likelihoods for run sampled in file \"one\"\n\n"
                    "   Arithmetic mean   Harmonic mean\n"
                    "   --------------------------------\n"
                    "         -10.00            -10.00\n"
                    "      --------------------------------\n"
                    "\n");
}

// From three runs on, the headings name the first two files and end in "etc". The counts still
// cover all runs: 3 x 4 = 12 samples.
TEST(Sump, ThreeRunsAreNamedWithEtc)
{
    std::string dir = TwoRunDir();
    // TwoRunDir supplies runs 1 and 2; the third repeats the rows of run 2.
    WriteFile(dir, "s.run3.p", SampleFileText(TwoRunNames(), RunTwoRows()));
    std::string out = Typed(dir, "sump filename=s nruns=3 burnin=1 plot=no;");
    EXPECT_TRUE(HasLines(out, "   Summarizing parameters in 3 files (s.run1.p,\n"
                              "      s.run2.p, etc)\n"))
        << out;
    EXPECT_TRUE(HasLines(out, "   Estimated marginal likelihoods for runs sampled in files\n"
                              "      \"s.run1.p\", \"s.run2.p\", etc:\n"))
        << out;
    EXPECT_TRUE(HasLines(out, "   Model parameter summaries over all 3 runs sampled in files\n"
                              "      \"s.run1.p\", \"s.run2.p\" etc:\n"
                              "      (Summaries are based on a total of 12 samples from 3 runs)\n"
                              "      (Each run produced 5 samples of which 4 samples were included)\n"))
        << out;
}

// Inside a block of a file, messages are indented by three more spaces than typed commands give.
// The two lines about the file come while the block is open; the closing error line is back at
// three spaces, so the indent must have been reset on the way out.
TEST(Sump, AFailureInAFileEndsWithoutTheBlockIndent)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "f.nex", "#NEXUS\nbegin cladora;\nsump filename=missing nruns=1;\nend;\n");
    CldResult r = RunCld({"f.nex"}, "", dir);
    EXPECT_TRUE(HasLines(r.out, "      Could not open file \"missing.p\"\n"
                                "      Make sure that 'Nruns' is set correctly\n"
                                "   Error in command \"Sump\"\n"))
        << r.out;
    // A failing command in a file given as an argument makes the program end with status 1.
    EXPECT_EQ(r.status, 1);
}

} // namespace
