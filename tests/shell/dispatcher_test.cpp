// The dispatcher through the real program: lookups, "Expecting" texts,
// comments and skipped blocks.
#include <gtest/gtest.h>

#include <string>

#include "common/cldrun.h"

namespace {

// Starts the real program with typed lines or a command file and compares what it prints with
// expected text. The parameterized test pairs one input with lines that must appear in the output.
// The other tests count the version line instead, because the count shows whether a version
// command ran or was skipped as part of a block or comment. A test that needs a file writes it to
// a new temporary directory and hands that directory to RunCld.
struct LineCase {
    const char *input;       // typed lines
    const char *expected;    // lines the program prints, in order
};

// One input may be checked for several lines: the name shows both.
std::ostream &operator<<(std::ostream &os, const LineCase &c)
{
    return os << CaseText(c.input) << " gives " << CaseText(c.expected);
}

class DispatcherTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(DispatcherTest, PrintsTheExpectedLines)
{
    CldResult r = RunCld({}, GetParam().input);
    EXPECT_TRUE(HasLines(r.out, GetParam().expected)) << "input: " << GetParam().input << "\noutput:\n" << r.out;
}

// Two rows share the input that starts with a stray bracket: one expects its error, the other the
// version line, so the error must not stop the lines after it. In the nested comment, ending at
// the first closing bracket would leave "c]" to be read as a command.
INSTANTIATE_TEST_SUITE_P(
    Messages, DispatcherTest,
    ::testing::Values(
        LineCase{"sum\n", "Cladora > sum\n\n   Ambiguous command \"sum\"\n"},
        LineCase{"frobnicate\n", "   Could not find command \"frobnicate\"\n"},
        LineCase{";\n", "Cladora > ;\n\n   Expecting  command\n"},
        LineCase{"mcmcp\n", "   Expecting  parameter\n"},
        LineCase{"begin dat\n", "   Ambiguous parameter \"dat\"\n"},
        LineCase{"begin\n", "   Expecting  parameter\n"},
        LineCase{"version extra\n", "   Expecting ;\n   Instead found 'extra' in command 'Version'\n"},
        LineCase{"VERS\n", "   Version   "},
        LineCase{"[a [b] c] version\n", "   Version   "},
        LineCase{"]\n[x] version\n", "   Found \"]\", without having previously found \"[\"\n"},
        LineCase{"]\n[x] version\n", "   Version   "},
        LineCase{"begin trees\n", "   Skipping \"trees\" block\n"},
        LineCase{"lset nst=6\n",
                 "   A matrix must be specified before the model can be defined\n"
                 "   Error when setting parameter \"Nst\" (1)\n"}));

TEST(Dispatcher, SkippedBlockIgnoresCommandsUntilEnd)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "f.nex", "begin trees;\nversion;\nend;\nversion;\n");
    CldResult r = RunCld({"f.nex"}, "", dir);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(CountOf(r.out, "   Version   "), 1) << r.out;
    EXPECT_FALSE(HasLines(r.out, "Expecting"));

    // Typed, every line starts a new command: the block's commands are
    // skipped all the same.
    CldResult typed = RunCld({}, "begin trees\nversion\nend\nversion\n");
    EXPECT_EQ(CountOf(typed.out, "   Version   "), 1) << typed.out;
}

TEST(Dispatcher, EndInsideCommentEndsTheSkipping)
{
    // Skipping looks for the word inside comments too: if the bracketed end were passed over, the
    // version line would still be skipped and the count would be 0.
    CldResult r = RunCld({}, "begin trees\n[ end ]\nversion\n");
    EXPECT_EQ(CountOf(r.out, "   Version   "), 1) << r.out;
}

TEST(Dispatcher, CommentSpansTypedLines)
{
    // A comment that stopped at the end of its typed line would let the second line run as well
    // and give 2.
    CldResult r = RunCld({}, "[ one\nversion\n] version\n");
    EXPECT_EQ(CountOf(r.out, "   Version   "), 1) << r.out;
}

TEST(Dispatcher, AnyByteInsideACommentIsSkipped)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "c.nex", "[ caf\xc3\xa9 \x01 ] version;\n");
    CldResult r = RunCld({"c.nex"}, "", dir);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(CountOf(r.out, "   Version   "), 1) << r.out;
}

}  // namespace
