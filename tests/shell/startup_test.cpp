// Start-up, the banner, version, the command loop in batch and interactive
// mode, and the end of input.
#include <gtest/gtest.h>

#include <string>

#include "common/cldrun.h"

namespace {

// Runs the whole program through RunCld with chosen arguments and input, then checks its exit
// status and printed text. Tests that need files write them to a temporary directory and pass it
// to the run. Given files without a leading -i, the program works through them and exits, with
// status 1 at the first error. Otherwise it reads lines at the prompt until quit or the end of
// input.
const std::string kBanner =
    "\n\n"
    "                               Cladora v3.1.2\n\n"
    "                      (Bayesian Analysis of Phylogeny)\n\n"
    "               Type \"help\" or \"help <command>\" for information\n"
    "                     on the commands that are available.\n\n\n";

const std::string kTasksCompleted =
    "   Tasks completed, exiting program because mode is noninteractive\n"
    "   To return control to the command line after completion of file processing, \n"
    "   set mode to interactive with 'cld -i <filename>' (i is for interactive)\n";

const std::string kWillExit =
    "   Will exit with signal 1 (error) because quitonerror is set to yes\n"
    "   If you want control to be returned to the command line on error,\n"
    "   use 'cld -i <filename>' (i is for interactive) or use 'set quitonerror=no'\n\n";

// The rule, heading and blank lines are 81 columns wide, for example 3 + 75 + 3. The name line is
// padded by 81 - 14 because the format text up to and including "%s" has 14 characters; 3.1.2 then
// puts five characters in place of two, so that line prints 84 wide.
std::string VersionBlock()
{
    std::string rule = "   " + std::string(75, '-') + "   \n";
    std::string version = "   Version" + std::string(81 - 10, ' ') + "\n";
    std::string blank = std::string(81, ' ') + "\n";
    // The format text is 81 characters with "%s" in it, printed with 3.1.2.
    std::string name = "   Cladora v3.1.2" + std::string(81 - 14, ' ') + "\n";
    return rule + version + blank + name + rule;
}

TEST(Startup, BannerThenPromptThenQuit)
{
    CldResult r = RunCld({}, "quit\n");
    EXPECT_EQ(r.status, 0);
    // Compared by position, since nothing may be printed ahead of the banner.
    EXPECT_EQ(r.out.substr(0, kBanner.size()), kBanner);
    EXPECT_TRUE(HasLines(r.out, "Cladora > quit\n\n   Quitting program\n\n")) << r.out;
}

TEST(Startup, VersionPrintsItsFiveLines)
{
    CldResult r = RunCld({}, "version\n");
    EXPECT_TRUE(HasLines(r.out, "Cladora > version\n\n" + VersionBlock())) << r.out;
}

TEST(Startup, EndOfInputQuitsWithStatusZero)
{
    CldResult r = RunCld({}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(HasLines(r.out, "   End of File encountered on stdin; quitting\n\n   Quitting program\n")) << r.out;
}

// Input may end while a closing bracket or the end of a skipped block is still awaited; that
// counts as a normal quit, not as an error.
TEST(Startup, EndOfInputQuitsInsideCommentOrSkippedBlock)
{
    for (const char *input : {"[ an open comment\n", "begin trees\n", "begin trees\n[ open\n"}) {
        CldResult r = RunCld({}, input);
        EXPECT_EQ(r.status, 0) << input;
        EXPECT_TRUE(HasLines(r.out, "   Quitting program\n")) << input << r.out;
    }
}

TEST(Startup, BatchRunsFilesInOrderThenExits)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "a.nex", "begin cladora;\nversion;\nend;\n");
    WriteFile(dir, "b.nex", "begin cladora;\nabout_nothing;\nend;\n");
    WriteFile(dir, "c.nex", "version;\n");
    CldResult ok = RunCld({"a.nex", "c.nex"}, "", dir);
    EXPECT_EQ(ok.status, 0);
    size_t a = ok.out.find("   Executing file \"a.nex\"\n");
    size_t c = ok.out.find("   Executing file \"c.nex\"\n");
    // A missing text gives npos, the largest size_t, which could satisfy the comparison below, so
    // both positions are checked first.
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(c, std::string::npos);
    EXPECT_LT(a, c);
    EXPECT_TRUE(HasLines(ok.out, kTasksCompleted)) << ok.out;

    CldResult failed = RunCld({"b.nex", "c.nex"}, "", dir);
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(HasLines(failed.out, "   Could not find command \"about_nothing\"\n")) << failed.out;
    EXPECT_TRUE(HasLines(failed.out, "   Error in command \"Execute\"\n" + kWillExit)) << failed.out;
    // The first failing file stops the run, so the second is not even announced.
    EXPECT_EQ(failed.out.find("c.nex"), std::string::npos);
    EXPECT_FALSE(HasLines(failed.out, "Tasks completed"));
}

// An error in a file leads to the prompt instead of ending the run. The status 0 comes from the
// end of input there.
TEST(Startup, InteractiveFlagGivesThePromptAfterTheFiles)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "bad.nex", "no_such_command;\n");
    CldResult r = RunCld({"-i", "bad.nex"}, "version\n", dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(HasLines(r.out, "Will exit"));
    size_t error = r.out.find("   Error in command \"Execute\"\n");
    size_t prompt = r.out.find("Cladora > version\n");
    ASSERT_NE(error, std::string::npos) << r.out;
    ASSERT_NE(prompt, std::string::npos) << r.out;
    EXPECT_LT(error, prompt);
}

// Only as the first argument is -i a flag; after a file it is opened like any other name.
TEST(Startup, InteractiveFlagLaterIsAFileName)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "a.nex", "version;\n");
    CldResult r = RunCld({"a.nex", "-i"}, "", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(HasLines(r.out, "   Executing file \"-i\"\n   Could not open file \"-i\"\n")) << r.out;
}

TEST(Startup, UnopenableCommandLineFileIsAnError)
{
    CldResult r = RunCld({"missing.nex"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(HasLines(r.out, "   Could not open file \"missing.nex\"\n")) << r.out;
    EXPECT_TRUE(HasLines(r.out, kWillExit));
}

// A semicolon ends a typed command, but a name from the command line must reach Execute in one
// piece.
TEST(Startup, CommandLineFileNameWithBlankOrSemicolon)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "my data;1.nex", "version;\n");
    CldResult r = RunCld({"my data;1.nex"}, "", dir);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(HasLines(r.out, "   Executing file \"my data;1.nex\"\n")) << r.out;
    EXPECT_TRUE(HasLines(r.out, VersionBlock()));
}

TEST(Startup, CommandLineFileNameWithRefusedCharacterIsAnError)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "caf\xc3\xa9.nex", "version;\n");
    CldResult r = RunCld({"caf\xc3\xa9.nex"}, "", dir);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(HasLines(r.out, "   Unknown character in command string\n\n")) << r.out;
}

TEST(Startup, TypedLineEndingInSemicolonRunsWithoutError)
{
    CldResult r = RunCld({}, "version;\nversion ; [done]\n");
    // The padded word occurs once per version block, in its heading, so the count tells how often
    // the command ran.
    EXPECT_EQ(CountOf(r.out, "   Version   "), 2) << r.out;
    EXPECT_FALSE(HasLines(r.out, "Expecting")) << r.out;
}

// An empty line just brings the next prompt, while a line of blanks is answered with a complaint.
TEST(Startup, EmptyAndBlankTypedLines)
{
    CldResult r = RunCld({}, "\n   \nquit\n");
    EXPECT_TRUE(HasLines(r.out, "Cladora > \n\nCladora >    \n\n   Expecting  command\n")) << r.out;
}

// Without the Ctrl-V, \x16, readline would act on \x01 as Ctrl-A and the character would not enter
// the line. Only that line is refused, so the commands before and after it make the count 2.
TEST(Startup, UnknownCharacterRefusesTheLine)
{
    // readline inserts the next character literally after Ctrl-V
    CldResult r = RunCld({}, "version\nvers\x16\x01ion\nversion\n");
    EXPECT_TRUE(HasLines(r.out, "   Unknown character in command string\n\n")) << r.out;
    EXPECT_EQ(CountOf(r.out, "   Version   "), 2);
}

TEST(Startup, OverlongTypedLineIsRefusedWhole)
{
    // One character over the limit. A line cut to fit would be looked up as a command and reported
    // as not found, so the absence of that message shows that no part of it ran.
    std::string longLine(19999, 'v');
    CldResult r = RunCld({}, longLine + "\nversion\n");
    EXPECT_TRUE(HasLines(r.out, "   The command line has 19999 characters; at most 19998 are allowed, so it was not executed\n"))
        << r.out.substr(0, 300);
    EXPECT_FALSE(HasLines(r.out, "Could not find command"));
    EXPECT_EQ(CountOf(r.out, "   Version   "), 1);

    std::string fits(19998, 'v');
    CldResult r2 = RunCld({}, fits + "\n");
    EXPECT_TRUE(HasLines(r2.out, "   Could not find command \"" + fits + "\"\n"));
}

}  // namespace
