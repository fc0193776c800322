// The text plots: sump's log-likelihood plot and overlay of runs, and the
// plot command, against drawings made by hand from small files.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "summary/samplefiles.h"

namespace {

// One row of a drawing: "   |", 60 cells with the given marks, "|".
std::string Row(const std::map<int, char> &marks = {})
{
    // Marks index the 60 cells directly and unchecked, so a key must lie in 0..59. A plot position
    // computed as 60 has to be given here as 59.
    std::string cells(60, ' ');
    for (const auto &m : marks)
        cells[m.first] = m.second;
    return "   |" + cells + "|\n";
}

// A drawing: the rows from the top (row 14) down, each with its marks.
std::string Canvas(const std::map<int, std::map<int, char>> &rows)
{
    // Text runs downwards while row numbers run upwards, hence the descending loop over 15 rows. A
    // key outside 0..14 is never looked up, so its marks would silently vanish from the expected
    // drawing.
    std::string text;
    for (int y = 14; y >= 0; y--) {
        auto it = rows.find(y);
        text += it == rows.end() ? Row() : Row(it->second);
    }
    return text;
}

// Ends in a blank because the value label of the upper edge follows on the same line.
const std::string kTopRule = "   +------------------------------------------------------------+ ";
// The tick marks fill the same 60 columns as the canvas: 6 dashes, then nine groups of "+" and 5
// dashes, 6 + 9 * 6 = 60.
const std::string kBottomRule = "   +------+-----+-----+-----+-----+-----+-----+-----+-----+-----+ ";
// The carets stand under the two corner signs of the frame, outside the 60 cells.
const std::string kCarets = "   ^" + std::string(60, ' ') + "^\n";

// The frame of a plot around its canvas; gap: blanks between the smallest and
// the largest generation.
std::string Drawing(const std::string &top, const std::map<int, std::map<int, char>> &rows, const std::string &bottom,
                    const std::string &minX, int gap, const std::string &maxX)
{
    // The blank lines before and after belong to the expected text. The labels are passed as
    // finished strings, so a test also fixes their two decimals.
    return "\n" + kTopRule + top + "\n" + Canvas(rows) + kBottomRule + bottom + "\n" + kCarets + "   " + minX +
           std::string(gap, ' ') + maxX + "\n\n";
}

// Sends one run through sump and returns the whole screen. Generation and likelihood are the only
// columns written, and marglike and table are switched off because these tests look at the plot
// alone.
std::string SumpOnOneFile(const SampleRows &rows)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "p.p", SampleFileText({"Gen", "LnL"}, rows));
    return Typed(dir, "sump filename=p nruns=1 marglike=no table=no;");
}

TEST(SumpPlots, FourRowsFallInBinsZeroTwentyFortyAndFiftyNine)
{
    // Bins (g - 1) / 60 * 60 = 0, 20, 40, 60 -> 59; rows (m + 20) / 10 * 15:
    // -10 -> 15 -> 14, -20 -> 0, -15 -> 7, -12 -> 12.
    std::string out = SumpOnOneFile({{1, -10}, {21, -20}, {41, -15}, {61, -12}});
    EXPECT_TRUE(HasLines(out, Drawing("-10.00", {{14, {{0, '*'}}}, {12, {{59, '*'}}}, {7, {{40, '*'}}}, {0, {{20, '*'}}}},
                                      "-20.00", "1", 60, "61")))
        << out;
    // The singular wording belongs to a single run; with two runs the heading speaks of "rough
    // plots".
    EXPECT_TRUE(HasLines(out, "   Below is a rough plot of the generation (x-axis) versus the log   \n")) << out;
}

// With equal values the range is 0, so no height can be scaled from it, and the marks are expected
// in row 0. The plot command treats a constant column differently and centres it in row 7.
// Generation 2 lands at (2 - 1) / 2 * 60 = 30, and generation 3 at 60, which is held to 59.
TEST(SumpPlots, EqualLikelihoodsLieInTheBottomRow)
{
    std::string out = SumpOnOneFile({{1, -7}, {2, -7}, {3, -7}});
    EXPECT_TRUE(HasLines(out, Drawing("-7.00", {{0, {{0, '*'}, {30, '*'}, {59, '*'}}}}, "-7.00", "1", 60, "3")))
        << out;
}

TEST(SumpPlots, ARunFromGenerationZero)
{
    // The smallest generation 0 has no decimal logarithm: the largest starts
    // after 60 blanks, as for a one-digit start.
    std::string out = SumpOnOneFile({{0, -1}, {100, -2}, {200, -3}});
    // The expected text starts at the bottom rule, since only the placing of the generation labels
    // matters here.
    EXPECT_TRUE(HasLines(out, kBottomRule + "-3.00\n" + kCarets + "   0" + std::string(60, ' ') + "200\n\n")) << out;
    // A three-digit start moves the largest two places left.
    out = SumpOnOneFile({{100, -1}, {200, -2}, {300, -3}});
    // One digit with 60 blanks and three digits with 58 both take 61 columns, so the largest
    // generation begins under the right caret in either case.
    EXPECT_TRUE(HasLines(out, kCarets + "   100" + std::string(58, ' ') + "300\n\n")) << out;
}

// Samples sharing a bin are averaged: (-4 + -6) / 2 = -5. That leaves one value, so both labels
// read -5.00 and the mark lies in row 0, as for equal likelihoods. The generation span is 0 as
// well, which puts everything in bin 0.
TEST(SumpPlots, ASingleGenerationGoesToBinZero)
{
    std::string out = SumpOnOneFile({{5, -4}, {5, -6}});
    EXPECT_TRUE(HasLines(out, Drawing("-5.00", {{0, {{0, '*'}}}}, "-5.00", "5", 60, "5"))) << out;
}

// Both runs share one scale, -20 to -10. They start in the same cell, row 14 of bin 0, which shows
// the star. At the end run 2 lies at (-15 + 20) / 10 * 15 = 7.5, row 7, and run 1 in row 0, so
// each keeps its own digit.
TEST(SumpPlots, TwoRunsMeetingInACellShowAStar)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "o.run1.p", SampleFileText({"Gen", "LnL"}, {{1, -10}, {61, -20}}));
    WriteFile(dir, "o.run2.p", SampleFileText({"Gen", "LnL"}, {{1, -10}, {61, -15}}));
    std::string out = Typed(dir, "sump filename=o nruns=2 marglike=no table=no;");
    EXPECT_TRUE(HasLines(out, "\n   Overlay plot for both runs:\n"
                              "   (1 = Run number 1; 2 = Run number 2; * = Both runs)\n" +
                                  Drawing("-10.00", {{14, {{0, '*'}}}, {7, {{59, '2'}}}, {0, {{59, '1'}}}}, "-20.00",
                                          "1", 60, "61")))
        << out;
    EXPECT_TRUE(HasLines(out, "   Below are rough plots of the generation (x-axis) versus the log   \n")) << out;
}

TEST(SumpPlots, TenRunsMarkTheTenthWithAnX)
{
    std::string dir = MakeTempDir();
    // The literal -10.0 makes the last value a double; an int expression containing r would be a
    // narrowing conversion inside the braces and would not compile.
    for (int r = 1; r <= 10; r++)
        WriteFile(dir, "t.run" + std::to_string(r) + ".p",
                  SampleFileText({"Gen", "LnL"}, {{1, -10}, {61, -10.0 - r}}));
    std::string out = Typed(dir, "sump filename=t nruns=10 marglike=no table=no;");
    // Run r ends at (10 - r) / 10 * 15: rows 13, 12, 10, 9, 7, 6, 4, 3, 1, 0.
    std::map<int, std::map<int, char>> rows = {{14, {{0, '*'}}}};
    // Element 0 is a filler so that the run number itself is the index.
    const int rowOfRun[11] = {0, 13, 12, 10, 9, 7, 6, 4, 3, 1, 0};
    // The ten rows differ, so no two runs meet in column 59 and no star appears there. The tenth
    // needs a letter because '0' + 10 is no longer a digit.
    for (int r = 1; r <= 10; r++)
        rows[rowOfRun[r]][59] = r < 10 ? (char)('0' + r) : 'x';
    EXPECT_TRUE(HasLines(out, "\n   Overlay plot for all 10 runs:\n"
                              "   (1 = Run number 1; 2 = Run number 2 etc.; x = Run number 10 or above; * = Several "
                              "runs)\n" +
                                  Drawing("-10.00", rows, "-20.00", "1", 60, "61")))
        << out;
}

// A run's own plot is scaled to that run alone: for run 2 the range is -15 to -10, so its last
// sample falls in row 0, whereas on the common scale of the overlay it lies in row 7. Joining the
// drawing and the overlay heading in one expected text checks their order too.
TEST(SumpPlots, AllrunsDrawsEachRunBeforeTheOverlay)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "o.run1.p", SampleFileText({"Gen", "LnL"}, {{1, -10}, {61, -20}}));
    WriteFile(dir, "o.run2.p", SampleFileText({"Gen", "LnL"}, {{1, -10}, {61, -15}}));
    std::string out = Typed(dir, "sump filename=o nruns=2 marglike=no table=no allruns=yes;");
    EXPECT_TRUE(HasLines(out, "\n   Samples from run 2:\n" +
                                  Drawing("-10.00", {{14, {{0, '*'}}}, {0, {{59, '*'}}}}, "-15.00", "1", 60, "61") +
                                  "\n   Overlay plot for both runs:\n"))
        << out;
}

// The plot command, after the four-taxon matrix.
std::string Plot(const std::map<std::string, std::string> &files, const std::string &commands)
{
    // The matrix is executed first because plot refuses to work without one. The map may be empty,
    // for commands that need no sample file or ask for a missing one.
    std::string dir = MakeTempDir();
    WriteFile(dir, "four.nex", ReadFileText(std::string(CLD_TEST_DATA) + "/mcmc/four.nex"));
    for (const auto &f : files)
        WriteFile(dir, f.first, f.second);
    return Typed(dir, "execute four.nex;\n" + commands);
}

// A column without spread gets 0.1 added on either side, giving 4.90 to 5.10. The value then lies
// at 0.1 / 0.2 * 15 = 7.5, which is row 7.
TEST(PlotCommand, AConstantColumnLiesInRowSeven)
{
    std::string out = Plot({{"c.p", SampleFileText({"Gen", "LnL", "x"}, {{1, -10, 5}, {2, -20, 5}, {3, -15, 5}})}},
                           "plot filename=c.p parameter=x;");
    EXPECT_TRUE(HasLines(out, "   Setting plot filename to c.p\n")) << out;
    EXPECT_TRUE(HasLines(out, "   Plotting parameters in file c.p\n")) << out;
    EXPECT_TRUE(HasLines(out, "   Found 3 parameter lines in file \"c.p\"\n")) << out;
    EXPECT_TRUE(HasLines(out, "\n   Rough plot of parameter x \n" +
                                  Drawing("5.10", {{7, {{0, '*'}, {30, '*'}, {59, '*'}}}}, "4.90", "1", 60, "3")))
        << out;
    EXPECT_EQ(CountOf(out, "Rough plot of parameter"), 1) << out;
    EXPECT_EQ(CountOf(out, "Error in command"), 0) << out;
    EXPECT_EQ(CountOf(out, "WARNING: Memory"), 0) << out;
}

TEST(PlotCommand, AllPlotsEveryColumnButGenWithAMarginOnTheRawRange)
{
    // LnL: range -20..-10 with 2.5% margins, -9.75 to -20.25, rows of 0.7:
    // -10 in row 14, -15 in row 7, -20 in row 0.
    std::string out = Plot({{"c.p", SampleFileText({"Gen", "LnL", "x"}, {{1, -10, 5}, {2, -20, 5}, {3, -15, 5}})}},
                           "plot filename=c.p match=all;");
    EXPECT_TRUE(HasLines(out, "   Setting plot matching to All\n")) << out;
    EXPECT_TRUE(HasLines(out, "\n   Rough plot of parameter LnL \n" +
                                  Drawing("-9.75", {{14, {{0, '*'}}}, {7, {{59, '*'}}}, {0, {{30, '*'}}}}, "-20.25",
                                          "1", 60, "3")))
        << out;
    // The two are LnL and x; Gen supplies the x-axis and gets no plot of its own.
    EXPECT_EQ(CountOf(out, "Rough plot of parameter"), 2) << out;
    // Plots come in the order of the file's columns.
    EXPECT_LT(out.find("parameter LnL "), out.find("parameter x "));
    EXPECT_EQ(CountOf(out, "Rough plot of parameter Gen"), 0) << out;
}

TEST(PlotCommand, ConsistentwithTakesTheLongerNamesOnly)
{
    SampleRows rows = {{1, -1, 1, 0.1, 0.9}, {2, -2, 2, 0.2, 0.8}};
    std::string out = Plot({{"f.p", SampleFileText({"Gen", "LnL", "pi", "pi(A)", "pi(C)"}, rows)}},
                           "plot filename=f.p parameter=pi match=consistentwith;");
    EXPECT_TRUE(HasLines(out, "   Setting plot matching to Consistentwith\n")) << out;
    // The blank and line end close the name, so a count for "pi" cannot pick up "pi(A)".
    EXPECT_EQ(CountOf(out, "Rough plot of parameter pi(A) \n"), 1) << out;
    EXPECT_EQ(CountOf(out, "Rough plot of parameter pi(C) \n"), 1) << out;
    EXPECT_EQ(CountOf(out, "Rough plot of parameter pi \n"), 0) << out;

    // A column whose name equals the argument does not count as consistent with it, so nothing is
    // left to plot.
    out = Plot({{"f.p", SampleFileText({"Gen", "LnL", "pi(A)"}, rows)}},
               "plot filename=f.p parameter=pi(A) match=consistentwith;");
    EXPECT_TRUE(HasLines(out, "   Did not find any parameters matching \"pi(A)\" to plot\n")) << out;
}

// Neither parameter nor match is typed, so the defaults decide, and they select the LnL column
// alone.
TEST(PlotCommand, PerfectMatchIgnoresCase)
{
    std::string out = Plot({{"c.p", SampleFileText({"Gen", "LnL", "x"}, {{1, -10, 5}, {2, -20, 6}})}},
                           "plot filename=c.p;");
    EXPECT_EQ(CountOf(out, "Rough plot of parameter LnL \n"), 1) << out;
    EXPECT_EQ(CountOf(out, "Rough plot of parameter"), 1) << out;
}

// The burnin drops the first row and leaves generation 2 with value 6. Both ends of the axis
// therefore read 2, and the single value gets the 0.1 margins of a constant column, 5.90 to 6.10.
TEST(PlotCommand, ASingleRowMarksBinZero)
{
    std::string out = Plot({{"c.p", SampleFileText({"Gen", "LnL", "x"}, {{1, -10, 5}, {2, -20, 6}})}},
                           "plot filename=c.p parameter=x burnin=1;");
    EXPECT_TRUE(HasLines(out, "   Setting plot burnin to 1\n")) << out;
    EXPECT_TRUE(HasLines(out, Drawing("6.10", {{7, {{0, '*'}}}}, "5.90", "2", 60, "2"))) << out;
}

// Finding nothing to plot is reported by a message but does not make the command fail.
TEST(PlotCommand, NoMatchingColumnIsNoFailure)
{
    std::string out = Plot({{"c.p", SampleFileText({"Gen", "LnL", "x"}, {{1, -10, 5}, {2, -20, 6}})}},
                           "plot filename=c.p parameter=nothing;");
    EXPECT_TRUE(HasLines(out, "   Did not find any parameters matching \"nothing\" to plot\n")) << out;
    EXPECT_EQ(CountOf(out, "Rough plot"), 0) << out;
    EXPECT_EQ(CountOf(out, "Error in command"), 0) << out;
}

TEST(PlotCommand, Refusals)
{
    // Without a matrix.
    std::string out = Typed(MakeTempDir(), "plot filename=c.p;");
    EXPECT_TRUE(HasLines(out, "   A matrix must be specified before plot can be used\n")) << out;

    // A missing file.
    out = Plot({}, "plot filename=none.p;");
    // The file is announced before it is opened, so that line appears even though opening fails.
    EXPECT_TRUE(HasLines(out, "   Plotting parameters in file none.p\n"
                              "   Could not open file \"none.p\"\n"
                              "   Error in command \"Plot\"\n"))
        << out;

    // The reader's plot messages.
    out = Plot({{"u.p", "Gen\tLnL\t\n1\t-1\t\n[\n"}}, "plot filename=u.p;");
    // The bracket on the last line opens a comment that the file never closes.
    EXPECT_TRUE(HasLines(out, "   Unterminated comment in file u.p\n   Error in command \"Plot\"\n")) << out;
    // A heading line without any sample row below it.
    out = Plot({{"n.p", "Gen\tLnL\t\n"}}, "plot filename=n.p;");
    EXPECT_TRUE(HasLines(out, "   No parameters were found in file n.p\n")) << out;

    // No Gen column.
    out = Plot({{"g.p", SampleFileText({"Step", "LnL"}, {{1, -1}, {2, -2}})}}, "plot filename=g.p;");
    // The generation column is found by its label, not by its position: "Step" stands first here
    // and is still refused.
    EXPECT_TRUE(HasLines(out, "   Could not find a column labelled \"Gen\" \n   Error in command \"Plot\"\n")) << out;
    // This error arises after the file has been read, so the check covers memory on the failing
    // path as well.
    EXPECT_EQ(CountOf(out, "WARNING: Memory"), 0) << out;

    // A bad Match word.
    out = Plot({}, "plot match=some;");
    EXPECT_TRUE(HasLines(out, "   No valid match for argument \"some\"\n")) << out;
}

} // namespace
