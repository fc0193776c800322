// The props editor through the real program: answers come on standard input,
// and the effect is read back from a later listing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/cldrun.h"

namespace {

// Drives the interactive proposal editor with scripted answers and compares the text it prints. A
// typical input opens the editor with props, answers its questions line by line, leaves with 0 and
// types props again to see what was stored. Listed builds the expected rows, and LastListing cuts
// the output down to the last typed props, so an edit is judged by a fresh listing and not by the
// editing round itself. Answers and questions must match one for one, because a surplus or missing
// line would be read by the next question or by the command prompt.
const char *kQuestion = "   Select a parameter to change (1 - 36; 0 to exit; 37 to zero all proposal rates): ";
const char *kIncorrect = "      Incorrect value...try again\n";

// The value is text, not a number, because it is compared with what the program prints: three
// decimals, so 250 has to be written as "250.000".
struct Tuning {
    const char *name;
    const char *value;
};

// The listing of one proposal type as props prints it, every line after the
// message indent.
std::string Listed(int number, const char *name, const char *rate, const std::vector<Tuning> &tunings = {},
                   const std::string &indent = "")
{
    // The number is padded to two columns, which keeps one-digit and two-digit rows aligned: 1
    // gives "     1 -- Change" and 27 gives "    27 -- Change". A head longer than 199 characters
    // would be cut off by snprintf.
    char head[200];
    snprintf(head, sizeof(head), "    %2d -- Change %s\n", number, name);
    // The indent goes in front of every line of the row, not just the first, because commands run
    // from a file have their whole output shifted.
    std::string text = indent + head + indent + "             proposal rate: " + rate + "\n";
    for (const Tuning &t : tunings)
        text += indent + "             " + t.name + ": " + t.value + "\n";
    return text;
}

// Row 27 with its default values, for tests which expect that nothing was changed. It has to stay
// above the edit cases, which copy it.
const std::string kRevmatDefault =
    Listed(27, "(revmat) with Dirichlet proposal", "1.000", {{"Dirichlet parameter", "500.000"}});

// The output from the last time the props command was typed.
std::string LastListing(const std::string &out)
{
    // The search runs from the end because the editor may be opened more than once in a session.
    // If the command was never echoed the result is empty, so a row looked for in it is not found.
    size_t pos = out.rfind("Cladora > props\n");
    return pos == std::string::npos ? "" : out.substr(pos);
}

// The typed 0 leaves the editor at its first question, so the output holds exactly one listing and
// the rows can be counted.
TEST(Props, ListsTheOpenTypesNumberedInTableOrder)
{
    CldResult r = RunCld({}, "props\n0\nquit\n");
    EXPECT_EQ(r.status, 0) << r.out;
    // The four rows are joined into one expected text, so a stray line between them or a different
    // order fails the test.
    EXPECT_TRUE(HasLines(r.out, "Cladora > props\n\n   Available proposal mechanisms:\n\n" +
                                    Listed(1, "(amino acid model) randomly", "1.000") +
                                    Listed(2, "(correlation of adgamma) with sliding window", "1.000",
                                           {{"sliding window size", "0.500"}}) +
                                    Listed(3, "(symmetric Dirichlet/Beta) with multiplier", "1.000",
                                           {{"multiplier tuning parameter (lambda)", "0.811"}}) +
                                    Listed(4, "(branch lengths) with multiplier", "0.000",
                                           {{"multiplier tuning parameter (lambda)", "1.386"}})))
        << r.out;
    // Types of a higher level are neither listed nor counted.
    EXPECT_TRUE(HasLines(r.out, Listed(8, "(topology and branch lengths) with extending TBR", "15.000",
                                       {{"extension probability", "0.800"},
                                        {"multiplier tuning parameter (lambda)", "0.940"}})))
        << r.out;
    // The exit message follows the question on the same line, since input that is not typed at a
    // terminal leaves no line break there.
    EXPECT_TRUE(HasLines(r.out, Listed(36, "(tree height) with multiplier", "7.000",
                                       {{"multiplier tuning parameter (lambda)", "0.098"}}) +
                                    "\n" + kQuestion + "   Exit props\n"))
        << r.out;
    EXPECT_EQ(CountOf(r.out, "biased SPR"), 0);
    // The count agrees with the range 1 - 36 offered by the question; 37 is the extra choice that
    // zeroes the rates and has no row.
    EXPECT_EQ(CountOf(r.out, " -- Change "), 36);
}

struct EditCase {
    const char *name;
    std::string answers;          // after "props"
    std::string listed;           // the revmat row in the next listing
    int incorrect;                // "Incorrect value" messages
};

// Lets GoogleTest print the case name in a failure message instead of the raw bytes of the struct.
std::ostream &operator<<(std::ostream &os, const EditCase &c) { return os << c.name; }

class PropsEdit : public ::testing::TestWithParam<EditCase> {};

// The answers of a case must end with the 0 that leaves the editor. Otherwise the props appended
// here would be read as an answer and no second listing would appear.
TEST_P(PropsEdit, TheNextListingShowsTheEdit)
{
    const EditCase &c = GetParam();
    CldResult r = RunCld({}, "props\n" + c.answers + "props\n0\nquit\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(HasLines(r.out, "   Proposal 27: Change (revmat) with Dirichlet proposal\n")) << r.out;
    EXPECT_TRUE(HasLines(LastListing(r.out), c.listed)) << r.out;
    // Counted over the whole output, because the refusals happen in the editing round, before the
    // last listing starts.
    EXPECT_EQ(CountOf(r.out, kIncorrect), c.incorrect) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PropsEdit,
    ::testing::Values(
        EditCase{"rate_and_tuning", "27\n2.5\n250\n0\n",
                 Listed(27, "(revmat) with Dirichlet proposal", "2.500", {{"Dirichlet parameter", "250.000"}}), 0},
        EditCase{"return_keeps_both", "27\n\n   \n0\n", kRevmatDefault, 0},
        // A rate must lie strictly between 0 and 1000; a tuning value may
        // equal its bounds.
        EditCase{"rate_bounds", "27\n0\n1000\n-2\n999.999\n0.0001\n0\n",
                 Listed(27, "(revmat) with Dirichlet proposal", "999.999", {{"Dirichlet parameter", "0.000"}}), 3},
        EditCase{"tuning_maximum", "27\n0.001\n10000.5\n10000\n0\n",
                 Listed(27, "(revmat) with Dirichlet proposal", "0.001", {{"Dirichlet parameter", "10000.000"}}),
                 1},
        EditCase{"not_a_number", "27\n2x\nabc\n3\n1e3x\n7\n0\n",
                 Listed(27, "(revmat) with Dirichlet proposal", "3.000", {{"Dirichlet parameter", "7.000"}}), 3},
        // An answer longer than the answer buffer is refused whole: nothing
        // of it is left over for the next question.
        EditCase{"answer_too_long", "27\n" + std::string(99, ' ') + "7\n3\n\n0\n",
                 Listed(27, "(revmat) with Dirichlet proposal", "3.000", {{"Dirichlet parameter", "500.000"}}), 1},
        // After ten wrong answers the old value stays.
        EditCase{"ten_wrong_rates", "27\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n\n0\n", kRevmatDefault, 10}),
    [](const ::testing::TestParamInfo<EditCase> &info) { return std::string(info.param.name); });

// After 37 the editor lists again and asks once more, hence the first 0; the second props then
// shows that the zeros were kept.
TEST(Props, ZeroingAllRatesTouchesOnlyTheListedTypes)
{
    CldResult r = RunCld({}, "props\n37\n0\nprops\n0\nquit\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(HasLines(r.out, std::string(kQuestion) +
                                    "   Setting all proposal rates to zero (this is very dangerous)\n"
                                    "   Available proposal mechanisms:\n"))
        << r.out;
    std::string last = LastListing(r.out);
    // Row 4 is zero by default and is counted too, so 36 means every listed rate. The check below
    // shows that the tuning value survives.
    EXPECT_EQ(CountOf(last, "proposal rate: 0.000\n"), 36) << r.out;
    EXPECT_TRUE(HasLines(last, Listed(27, "(revmat) with Dirichlet proposal", "0.000",
                                      {{"Dirichlet parameter", "500.000"}})));
}

TEST(Props, InvalidSelectionsAreAskedAgainTenTimes)
{
    // Exactly ten refused answers. The empty line is one of them, although it means "keep" at a
    // value question, and the 150 digits count as one answer, with nothing left over for the next
    // question.
    std::string answers = "-1\n38\nabc\n\n" + std::string(150, '1') + "\n99999999999999\n-5\n40\nx\n77\n";
    CldResult r = RunCld({}, "props\n" + answers + "props\n0\nquit\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(HasLines(r.out, std::string(kQuestion) + "      Too many invalid entries\n")) << r.out;
    // Ten questions in the first editor plus the one in the second, which is answered with 0.
    EXPECT_EQ(CountOf(r.out, kQuestion), 11);
    EXPECT_TRUE(HasLines(LastListing(r.out), kRevmatDefault));
}

// Leading blanks and trailing words are accepted here, unlike at the value questions, where "2x"
// is refused. The 5 is the rate and the empty line keeps the tuning value.
TEST(Props, TheSelectionIsTheNumberAtTheStartOfTheLine)
{
    CldResult r = RunCld({}, "props\n  27 and more\n5\n\n0\nprops\n0\nquit\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(HasLines(LastListing(r.out), Listed(27, "(revmat) with Dirichlet proposal", "5.000",
                                                     {{"Dirichlet parameter", "500.000"}})))
        << r.out;
}

TEST(Props, ListsAgainAfterEachEditUpToTenTimes)
{
    // One round is a selection and two empty lines that keep both values, so ten rounds use up
    // thirty lines.
    std::string answers;
    for (int i = 0; i < 10; i++)
        answers += "27\n\n\n";
    CldResult r = RunCld({}, "props\n" + answers + "version\nquit\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(CountOf(r.out, "   Available proposal mechanisms:\n"), 10);
    // The editor returns by itself after the tenth round, without the exit message, and so version
    // reaches the command prompt.
    EXPECT_EQ(CountOf(r.out, "Exit props"), 0);
    EXPECT_TRUE(HasLines(r.out, "Cladora > version\n")) << r.out;
}

// Props inside a command file takes its answers from standard input; at the
// end of the input it stops and leaves every value as it was, and the file
// goes on.
TEST(Props, EndOfInputEndsTheEditorAndChangesNothing)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "p.nex", "#NEXUS\nbegin cladora;\nprops;\nprops;\nend;\n");
    // Commands run from a file print three more spaces in front of each line than those typed at
    // the prompt.
    const std::string revmat =
        Listed(27, "(revmat) with Dirichlet proposal", "1.000", {{"Dirichlet parameter", "500.000"}}, "   ");
    // The input ends at the selection, at the rate question and at the tuning question in turn;
    // the second props of the file then finds no input at all.
    for (const char *input : {"", "27\n", "27\n\n"}) {
        CldResult r = RunCld({"p.nex"}, input, dir);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(CountOf(r.out, "      Available proposal mechanisms:\n"), 2) << r.out;
        // The leading line break matters: at the end of the input the exit message starts on its
        // own line, whereas after a typed 0 it follows the question directly.
        EXPECT_EQ(CountOf(r.out, "\n      Exit props\n"), 2) << r.out;
        EXPECT_EQ(CountOf(r.out, revmat), 2) << r.out;
        EXPECT_TRUE(HasLines(r.out, "   Exiting Cladora block\n")) << r.out;
    }
}

TEST(Props, ANewDataBlockRestoresTheDefaults)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "p.nex",
              "#NEXUS\nbegin cladora;\nprops;\nprops;\nend;\nbegin data;\ndimensions ntax=4 nchar=2;\n"
              "format datatype=dna;\nmatrix\nA AC\nB AC\nC AC\nD AC\n;\nend;\nbegin cladora;\nprops;\nend;\n");
    // The first four answers edit and leave the first editor; the remaining zeros close the second
    // one and the one after the data block.
    CldResult r = RunCld({"p.nex"}, "27\n2.5\n250\n0\n0\n0\n", dir);
    EXPECT_EQ(r.status, 0) << r.out;
    // The first exit message ends the editing round and the last listing header starts the third
    // editor. What lies between them holds the second listing, still with the edited values.
    size_t second = r.out.find("      Exit props\n");
    size_t third = r.out.rfind("      Available proposal mechanisms:\n");
    // These checks must stop the test, because substr throws when its start is npos.
    ASSERT_NE(second, std::string::npos) << r.out;
    ASSERT_NE(third, std::string::npos) << r.out;
    std::string edited = r.out.substr(second, third - second);
    std::string reset = r.out.substr(third);
    EXPECT_TRUE(HasLines(edited, Listed(27, "(revmat) with Dirichlet proposal", "2.500",
                                        {{"Dirichlet parameter", "250.000"}}, "   ")))
        << r.out;
    EXPECT_TRUE(HasLines(reset, Listed(27, "(revmat) with Dirichlet proposal", "1.000",
                                       {{"Dirichlet parameter", "500.000"}}, "   ")))
        << r.out;
}

}  // namespace
