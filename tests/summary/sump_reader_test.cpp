// The reading of parameter sample files through sump: the last block, the
// comments, the burn-in, the layout checks across runs, the line endings and
// the rows that cannot be summarized. Every failing case ends the command
// with its message, leaves no memory allocated and no output file changed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/cldrun.h"
#include "summary/samplefiles.h"

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

std::string Good(const std::string &eol = "\n")
{
    return SampleFileText(TwoRunNames(), RunOneRows(), eol);
}

// The five rows of run 1 with text put before row k (0-based; 5 = after the
// last row).
std::string GoodWith(int k, const std::string &text)
{
    // Built with the default "\n", which the search below depends on: with bare "\r" line ends
    // find would give npos, npos + 1 wraps to 0, and the text would land in front of the file.
    std::string file = Good();
    size_t at = 0;
    for (int line = 0; line < 2 + k; line++)
        at = file.find('\n', at) + 1;
    // The text goes in as it is: without a line end of its own it would run into row k.
    return file.substr(0, at) + text + file.substr(at);
}

// Content of the output file before the command. A failure while reading must leave exactly this
// text; a success must have replaced it.
const std::string kOldOutput = "an earlier summary\n";

// The table below fills these fields by position, so a change in their order has to be made there
// as well.
struct ReaderCase {
    // Also becomes the last part of the test's name, so it must be unique in the table and hold
    // only letters, digits or underscores.
    const char *name;
    // Pairs of file name and content. The name follows from the settings: filename=s reads s.p for
    // one run, and s.run1.p, s.run2.p and so on for more.
    Files files;
    const char *parameters;     // of sump, before the output settings
    const char *expected;       // lines that the reading prints
    // The value true in the last case converts to 1, so that case is checked as a failure while
    // reading.
    int fails;                  // 0 no; 1 while reading; 2 after it (the output file is begun)
};

// googletest finds this through the argument's namespace, so it has to stay beside ReaderCase.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const ReaderCase &c, std::ostream *os)
{
    *os << c.name;
}

class SampleReader : public ::testing::TestWithParam<ReaderCase> {};

// Runs one case in its own directory and judges it by the printed text and by what became of
// old.stat. The expected lines and the memory warning are checked for all three values of fails,
// since the error paths have to release their memory too.
TEST_P(SampleReader, ReadsOrRefusesTheFile)
{
    const ReaderCase &c = GetParam();
    std::string dir = MakeTempDir();
    for (const auto &f : c.files)
        WriteFile(dir, f.first, f.second);
    // Written before the command, so that the failing cases too have an existing output file that
    // they could damage.
    WriteFile(dir, "old.stat", kOldOutput);
    // The set command goes first, so that its settings hold when sump meets the existing old.stat.
    // The case's settings stand in the middle of the command and therefore carry no semicolon.
    std::string out = Typed(dir, std::string("set nowarnings=yes autooverwrite=yes;\nsump ") + c.parameters +
                                     " printtofile=yes outputname=old.stat;");
    EXPECT_TRUE(HasLines(out, c.expected)) << "expected:\n" << c.expected << "\noutput:\n" << out;
    EXPECT_EQ(CountOf(out, "WARNING: Memory"), 0) << out;
    if (c.fails == 1) {
        // Counting to exactly one also catches an error that is reported twice on its way out. The
        // comparison after it is with the whole old text, so an emptied or partly written file
        // fails.
        EXPECT_EQ(CountOf(out, "   Error in command \"Sump\"\n"), 1) << out;
        EXPECT_EQ(ReadFileText(dir + "/old.stat"), kOldOutput);
    } else if (c.fails == 2) {
        // Here the rows were read but no usable header was found. The output file has been begun
        // by then, so its content is not compared.
        EXPECT_TRUE(HasLines(out, "   Could not find the 'Gen' and 'lnL' columns\n"
                                  "   Error in command \"Sump\"\n"))
            << out;
    } else {
        EXPECT_EQ(CountOf(out, "Error in command"), 0) << out;
        // A difference is enough here; what a summary file holds is checked in sump_test.cpp.
        EXPECT_NE(ReadFileText(dir + "/old.stat"), kOldOutput);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SampleReader,
    ::testing::Values(
        ReaderCase{"OnlyTheLastOfTwoAppendedBlocksIsRead",
                   {{"s.p", SampleFileText(TwoRunNames(), {{1, -7, 1, 100}, {2, -8, 1, 200}, {3, -9, 1, 300}}) +
                                Good()}},
                   "filename=s nruns=1 plot=no",
                   "   Found 5 parameter lines in file \"s\"\n"
                   "   All 5 lines will be summarized (starting at line 8)\n",
                   0},
        ReaderCase{"ACommentLineStartsANewBlock",
                   {{"s.p", GoodWith(2, "[a note]\n")}},
                   "filename=s nruns=1",
                   "   Found 3 parameter lines in file \"s\"\n"
                   "   All 3 lines will be summarized (starting at line 6)\n",
                   2},
        ReaderCase{"AnUnclosedCommentFails",
                   {{"s.p", GoodWith(5, "[ the end\n")}},
                   "filename=s nruns=1",
                   "   Unterminated comment in file \"s\"\n",
                   1},
        ReaderCase{"AnUnclosedCommentInTheSecondRun",
                   {{"s.run1.p", Good()}, {"s.run2.p", GoodWith(1, "[\n")}},
                   "filename=s nruns=2",
                   "   Unterminated comment in file \"s.run2.p\"\n",
                   1},
        ReaderCase{"AnEmptyLineInsideTheBurnIn",
                   {{"s.p", GoodWith(1, "\n")}},
                   "filename=s nruns=1 burnin=2",
                   "   Found 5 parameter lines in file \"s\"\n"
                   "   Of the 5 lines, 3 of them will be summarized (starting at line 5)\n",
                   1},
        ReaderCase{"AnEmptyLineAfterTheBurnInIsSkipped",
                   {{"s.p", GoodWith(3, "\n")}},
                   "filename=s nruns=1 burnin=2",
                   "   3 rows and 4 columns in each row\n"
                   "   Successfully read 3 lines from last parameter block\n",
                   0},
        ReaderCase{"MinusSignsAreTheirOwnTokens",
                   // x holds 3 and -4: mean -0.5, variance 24.5, sorted (-4, 3).
                   {{"s.p", "Gen\tLnL\tx\t\n1\t-2.5\t3\t\n2\t3-4\t\n"}},
                   "filename=s nruns=1 plot=no marglike=no",
                   "   x            -0.500000     24.500000     -4.000000      3.000000      3.000000\n",
                   0},
        ReaderCase{"NamesWithParentheses",
                   {{"s.p", SampleFileText({"Gen", "LnL", "pi(A)", "pi(C)"}, {{1, -3, 0.25, 0.5}, {2, -4, 0.75, 0.5}})}},
                   "filename=s nruns=1 plot=no marglike=no",
                   "   pi(A)         0.500000      0.125000      0.250000      0.750000      0.750000\n"
                   "   pi(C)         0.500000      0.000000      0.500000      0.500000      0.500000\n",
                   0},
        ReaderCase{"ABurnInOfAllLinesLeavesNoRows",
                   {{"s.p", Good()}},
                   "filename=s nruns=1 burnin=5",
                   "   Of the 5 lines, 0 of them will be summarized (starting at line 8)\n"
                   "   (Only the last set of lines will be read, in case multiple\n"
                   "   parameter blocks are present in the same file.)\n"
                   "   0 rows and 0 columns in each row\n"
                   "   The number of rows or columns is equal to zero\n",
                   1},
        ReaderCase{"ABurnInAboveTheLineCount",
                   {{"s.p", Good()}},
                   "filename=s nruns=1 burnin=6",
                   "   No parameters are sampled as the burnin exceeds the number of lines in last block\n"
                   "   Try setting burnin to a number less than 5\n",
                   1},
        ReaderCase{"TheSmallestBurnInReadsTheHeader",
                   {{"s.p", Good()}},
                   "filename=s nruns=1 burnin=-2147483648",
                   "   All 5 lines will be summarized (starting at line 3)\n"
                   "   (Only the last set of lines will be read, in case multiple\n"
                   "   parameter blocks are present in the same file.)\n"
                   "   Found a line with non-digit characters (line 1)\n",
                   1},
        ReaderCase{"MoreSamplesThanCanBeHeld",
                   {{"s.run1.p", Good()}},
                   "filename=s nruns=1500000000",
                   "   5 rows and 4 columns in each row\n"
                   "   Expecting the same layout in all subsequent files\n"
                   "   The samples of 1500000000 files of 5 rows and 4 columns are too many to hold in memory\n",
                   1},
        ReaderCase{"ARaggedRow",
                   {{"s.p", GoodWith(2, "15\t-101.000\t2.000\t\n")}},
                   "filename=s nruns=1",
                   "   Number of columns is not even (4 in first line and 3 in 5 line)\n",
                   1},
        ReaderCase{"ARaggedRowOfTheSecondFile",
                   {{"s.run1.p", Good()}, {"s.run2.p", GoodWith(3, "15\t-101.000\t\n")}},
                   "filename=s nruns=2",
                   "   Number of columns is not even (4 in first line of first file and 2 in 6 line of file 2)\n",
                   1},
        ReaderCase{"ASecondFileWithOtherRows",
                   {{"s.run1.p", Good()}, {"s.run2.p", SampleFileText(TwoRunNames(), {{1, -1, 2, 3}})}},
                   "filename=s nruns=2",
                   "   Successfully read 5 lines from last parameter block of file 1\n"
                   "   Incompatible files: First file had 5 while file 2 had 1 post-burnin samples\n"
                   "   Incompatible files: Different number of columns or rows in file 2\n",
                   1},
        ReaderCase{"ASecondFileWithAnotherHeader",
                   {{"s.run1.p", Good()}, {"s.run2.p", SampleFileText({"Gen", "LnL", "TL", "Alpha"}, RunOneRows())}},
                   "filename=s nruns=2",
                   "   Successfully read 5 lines from last parameter block of file 2\n"
                   "   Non-matching headers in file 2\n",
                   1},
        ReaderCase{"ASecondFileWithoutAHeader",
                   {{"s.run1.p", Good()}, {"s.run2.p", "1\t-1\t2\t3\t\n2\t-1\t2\t3\t\n3\t-1\t2\t3\t\n"
                                                       "4\t-1\t2\t3\t\n5\t-1\t2\t3\t\n"}},
                   "filename=s nruns=2",
                   "   Successfully read 5 lines from last parameter block of file 2\n"
                   "   Non-matching headers in file 2\n",
                   1},
        ReaderCase{"ASecondFileWithLongerLinesAndMoreNames",
                   {{"s.run1.p", Good()},
                    {"s.run2.p", SampleFileText({"Gen", "LnL", "TL", "alpha", std::string(90, 'n')}, RunTwoRows())}},
                   "filename=s nruns=2 burnin=1",
                   "   alpha         3.500000      2.571429      1.000000      6.000000      4.000000      1.597\n",
                   0},
        ReaderCase{"ASecondFileWithAnotherLineEnding",
                   {{"s.run1.p", Good()}, {"s.run2.p", Good("\r\n")}},
                   "filename=s nruns=2",
                   "   Nonconforming line termination\n"
                   "   Make sure all input files have the same line termination (Mac, DOS, or UNIX)\n",
                   1},
        ReaderCase{"AFileNameEndingInP",
                   {{"s.p", Good()}},
                   "filename=s.p nruns=1",
                   "   Could not open file \"s.p.p\"\n"
                   "   It appears that you need to remove '.p' from the 'Filename' parameter\n"
                   "   Also make sure that 'Nruns' is set correctly\n",
                   1},
        ReaderCase{"AMissingRunFile",
                   {{"s.run1.p", Good()}, {"s.run2.p", Good()}},
                   "filename=s nruns=3",
                   "   Could not open file \"s.run3.p\"\n"
                   "   Make sure that 'Nruns' is set correctly\n",
                   1},
        ReaderCase{"ASmallNumberInExponentNotation",
                   {{"s.p", GoodWith(2, "15\t-101.000\t1.5e-05\t3.000000\t\n")}},
                   "filename=s nruns=1",
                   "   Line 5 of file \"s.p\" should name the columns but holds the value \"1.5e-05\"\n"
                   "   (a row with a value such as 1.5e-05, inf or nan cannot be summarized)\n",
                   1},
        ReaderCase{"AnInfiniteLikelihood",
                   {{"s.p", GoodWith(4, "35\t-inf\t2.000\t3.000000\t\n")}},
                   "filename=s nruns=1",
                   "   Line 7 of file \"s.p\" should name the columns but holds the value \"-inf\"\n",
                   1},
        ReaderCase{"ANotANumberInTheSecondRun",
                   {{"s.run1.p", Good()}, {"s.run2.p", GoodWith(1, "5\t-100.000\tnan\t3.000000\t\n")}},
                   "filename=s nruns=2",
                   "   Line 4 of file \"s.run2.p\" should name the columns but holds the value \"nan\"\n",
                   1},
        ReaderCase{"ALonePoint",
                   {{"s.p", GoodWith(2, "15\t.\t2.000\t3.000000\t\n")}},
                   "filename=s nruns=1",
                   "   Found a line with non-digit characters (line 5)\n",
                   1},
        ReaderCase{"MoreNamesThanValues",
                   {{"s.p", SampleFileText({"Gen", "LnL", "TL", "alpha", "beta"}, RunOneRows())}},
                   "filename=s nruns=1",
                   "   The header line names 5 columns but the rows hold 4 values\n",
                   1},
        ReaderCase{"OnlyNumbers",
                   {{"s.p", "1\t-10.5\t\n2\t-11.5\t\n"}},
                   "filename=s nruns=1",
                   "   All 2 lines will be summarized (starting at line 1)\n"
                   "   (Only the last set of lines will be read, in case multiple\n"
                   "   parameter blocks are present in the same file.)\n"
                   "   2 rows and 2 columns in each row\n"
                   "   Successfully read 2 lines from last parameter block\n",
                   2},
        ReaderCase{"NoDataLine",
                   {{"s.p", "[ID: 1]\nGen\tLnL\t\n"}},
                   "filename=s nruns=1",
                   "   No parameters were found in file \"s\"\n",
                   true}),
    [](const ::testing::TestParamInfo<ReaderCase> &info) { return std::string(info.param.name); });

TEST(SampleReaderLineEndings, ADosFileGivesItsUnixTwinsOutput)
{
    // With an empty line in the summarized part, so that every line end counts.
    for (const char *burnin : {"0", "2"}) {
        // Two directories let both files be called s.p, so that the printed file names cannot make
        // the outputs differ.
        std::string unix = MakeTempDir(), dos = MakeTempDir();
        std::string text = GoodWith(3, "\n");
        std::string crlf;
        // Converted after the insertion, because GoodWith works on "\n" text; the inserted empty
        // line gets its "\r\n" in this way too.
        for (char c : text)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        WriteFile(unix, "s.p", text);
        WriteFile(dos, "s.p", crlf);
        std::string command = std::string("sump filename=s nruns=1 burnin=") + burnin + ";";
        std::string a = Typed(unix, command), b = Typed(dos, command);
        EXPECT_TRUE(HasLines(b, "   DOS line termination\n")) << b;
        size_t at = b.find("   DOS line termination\n");
        // Has to stop the test: replace at npos would throw std::out_of_range.
        ASSERT_NE(at, std::string::npos);
        // The name of the line ending is the one permitted difference. With it exchanged, all line
        // numbers, counts and statistics have to agree character for character.
        b.replace(at, strlen("   DOS"), "   UNIX");
        EXPECT_EQ(a, b);
        // Two runs that failed alike would also give equal outputs, so one of them is checked for
        // success.
        EXPECT_EQ(CountOf(a, "Error in command"), 0) << a;
    }
}

// The file holds no "\n" at all, so a reader that looked for nothing else would see a single line.
// With a burn-in of 1 the expected start is 3 + 1 = 4 with 4 of 5 rows left, which comes out right
// only if the "\r" ends are counted as lines.
TEST(SampleReaderLineEndings, MacintoshLineEndsAreLinesToo)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "s.p", Good("\r"));
    std::string out = Typed(dir, "sump filename=s nruns=1 burnin=1 plot=no;");
    EXPECT_TRUE(HasLines(out, "   Macintosh line termination\n")) << out;
    EXPECT_TRUE(HasLines(out, "   Of the 5 lines, 4 of them will be summarized (starting at line 4)\n")) << out;
    EXPECT_EQ(CountOf(out, "Error in command"), 0) << out;
}

} // namespace
