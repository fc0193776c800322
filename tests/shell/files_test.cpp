// Command files and NEXUS blocks through the real program.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/cldrun.h"
#include "shell/shell.h"

namespace {

// The banner names the program too; only version prints this line.
const char *kVersionName = "   Version   ";

// The name labels a failure and, with its blanks replaced, also becomes part of the test's name,
// so it has to stay unique among the rows.
struct EndingCase {
    const char *name;
    const char *content;
    const char *report;
};

std::ostream &operator<<(std::ostream &os, const EndingCase &c) { return os << c.name; }

class LineEndingTest : public ::testing::TestWithParam<EndingCase> {};

TEST_P(LineEndingTest, ReportsTheEndingAndReadsTheLines)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "f.nex", GetParam().content);
    CldResult r = RunCld({"f.nex"}, "", dir);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(HasLines(r.out, GetParam().report)) << r.out;
    // Each content holds two version commands however its lines are divided, so a lost or joined
    // line changes the count. In the "command across lines" row each semicolon stands on a later
    // line than its command, and the two still have to run.
    EXPECT_EQ(CountOf(r.out, kVersionName), 2) << r.out;
    EXPECT_TRUE(HasLines(r.out, "   Parsing file\n"));
    EXPECT_TRUE(HasLines(r.out, "Reached end of file\n"));
}

// The two rows that lack a final line end fix the default: a file with no line end at all is
// reported as UNIX. The row with a single line feed is recognized by that one.
INSTANTIATE_TEST_SUITE_P(
    Endings, LineEndingTest,
    ::testing::Values(EndingCase{"unix", "version;\nversion;\n", "   UNIX line termination\n"},
                      EndingCase{"dos", "version;\r\nversion;\r\n", "   DOS line termination\n"},
                      EndingCase{"mac", "version;\rversion;\r", "   Macintosh line termination\n"},
                      EndingCase{"no final end", "version;\nversion;", "   UNIX line termination\n"},
                      EndingCase{"no line end at all", "version; version;", "   UNIX line termination\n"},
                      EndingCase{"command across lines", "version\n;version\n\n;", "   UNIX line termination\n"}),
    [](const ::testing::TestParamInfo<EndingCase> &info) {
        // Works on a copy because info is const. GoogleTest accepts letters, digits and
        // underscores in these names, so "no final end" becomes "no_final_end".
        std::string n = info.param.name;
        for (char &c : n)
            if (c == ' ')
                c = '_';
        return n;
    });

// The longest line of a file, its ends not counted: a line feed and a
// carriage return each end a line (a CR LF pair makes an empty one), the
// last line needs no end, and a line longer than one read of the file
// counts whole. The file is rewound after.
struct LineLengthCase {
    const char *name;
    // A std::string, not a pointer as in EndingCase, because some rows build their text by
    // repetition and the test needs its exact size for fwrite.
    std::string content;
    int longest;
};

std::ostream &operator<<(std::ostream &os, const LineLengthCase &c) { return os << c.name; }

class MaxLineLengthTest : public ::testing::TestWithParam<LineLengthCase> {};

TEST_P(MaxLineLengthTest, CountsTheLongestLine)
{
    // tmpfile opens in binary update mode, so carriage returns and line feeds reach the reader as
    // written, and the file disappears when it is closed.
    FILE *fp = tmpfile();
    ASSERT_NE(fp, nullptr);
    const std::string &text = GetParam().content;
    ASSERT_EQ(fwrite(text.data(), 1, text.size(), fp), text.size());
    // Needed twice over: the position stands at the end after the write, and C requires a
    // repositioning between writing to and reading from an update stream.
    rewind(fp);
    EXPECT_EQ(MaxLineLength(fp), GetParam().longest);
    EXPECT_EQ(ftell(fp), 0L);
    fclose(fp);
}

// In "a\rbcdefg" the last line has no end and still counts as 6. The lengths 70000 and 131073,
// which is twice 65536 plus one, make a single line run through several blocks, and the 65536
// characters at the end of the first long row must not displace its longer first line.
INSTANTIATE_TEST_SUITE_P(
    Files, MaxLineLengthTest,
    ::testing::Values(LineLengthCase{"empty", "", 0}, LineLengthCase{"no_end", "abc", 3},
                      LineLengthCase{"unix", "ab\ncdef\nx\n", 4}, LineLengthCase{"dos", "abcd\r\nx\r\n", 4},
                      LineLengthCase{"mac_last_longest", "a\rbcdefg", 6},
                      LineLengthCase{"across_reads", std::string(70000, 'x') + "\nyy\r" + std::string(65536, 'z'), 70000},
                      LineLengthCase{"longest_last_across_reads", "q\n" + std::string(131073, 'z'), 131073}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Files, HeaderBlocksAndTheirMessages)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "f.nex", "#NEXUS\nbegin cladora;\n   version;\nend;\n");
    CldResult r = RunCld({"f.nex"}, "", dir);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(HasLines(r.out, "   Expecting NEXUS formatted file\n")) << r.out;
    EXPECT_TRUE(HasLines(r.out, "   Reading Cladora block\n"));
    EXPECT_TRUE(HasLines(r.out, "   Exiting Cladora block\n"));
}

// Were the end inside the comment not seen, skipping would run on to the end of the cladora block
// and take its version command with it, giving 0 instead of 1.
TEST(Files, SkippedBlockWhoseEndIsInAComment)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "f.nex",
              "#NEXUS\nbegin trees;\n   tree t = (a,(b,c));\n[ end ]\n;\nbegin cladora;\nversion;\nend;\n");
    CldResult r = RunCld({"f.nex"}, "", dir);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(HasLines(r.out, "   Skipping \"trees\" block\n")) << r.out;
    EXPECT_EQ(CountOf(r.out, kVersionName), 1);
}

// The error stops the file at its first command, which is why the version command behind it leaves
// no line.
TEST(Files, EndOutsideAnyBlockFailsTheFile)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "f.nex", "end;\nversion;\n");
    CldResult r = RunCld({"f.nex"}, "", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(HasLines(r.out, "   Unknown \"end\" statement\n")) << r.out;
    EXPECT_EQ(CountOf(r.out, kVersionName), 0);
}

// Both files contain a version command. The one in inner.nex stands behind the failing command and
// must not run, while the one in outer.nex must, so 1 is the count that proves both.
TEST(Files, NestedFileThatFailsReturnsToItsCaller)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "outer.nex", "begin cladora;\nexecute inner.nex;\nversion;\nend;\n");
    WriteFile(dir, "inner.nex", "begin cladora;\nno_such_command;\nversion;\nend;\n");
    CldResult r = RunCld({"outer.nex"}, "", dir);
    // The caller goes on, but the failure is kept: batch mode ends in error.
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(HasLines(r.out, "   A file executed from \"outer.nex\" failed (its error is reported above)\n"
                                "   Error in command \"Execute\"\n"))
        << r.out;
    // the caller's indent: inside its private block
    EXPECT_TRUE(HasLines(r.out, "\n      Executing file \"inner.nex\"\n")) << r.out;
    EXPECT_TRUE(HasLines(r.out, "   Could not find command \"no_such_command\"\n"));
    EXPECT_TRUE(HasLines(r.out, "\n   Returning execution to calling file ...\n"));
    EXPECT_EQ(CountOf(r.out, kVersionName), 1);
}

// One version line comes from inner.nex and one from the rest of the outer line. If reading the
// nested file replaced the caller's pending text, the count would be 1.
TEST(Files, RestOfTheCallingLineRunsAfterANestedFile)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "outer.nex", "execute inner.nex; version;\n");
    WriteFile(dir, "inner.nex", "version;\n");
    CldResult r = RunCld({"outer.nex"}, "", dir);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(CountOf(r.out, kVersionName), 2) << r.out;
}

// The version command runs before the refusal. A second version line would mean that the file had
// been entered again.
TEST(Files, FileThatExecutesItselfIsRefused)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "self.nex", "version;\nexecute self.nex;\n");
    CldResult r = RunCld({"self.nex"}, "", dir);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(HasLines(r.out, "   File \"self.nex\" is already being executed; a file may not execute itself\n"))
        << r.out;
    EXPECT_EQ(CountOf(r.out, kVersionName), 1);
}

// The second file spells the name "./a.nex" while the program was started with "a.nex", so
// comparing the two spellings as text would miss the cycle. The message repeats the spelling used
// by the caller.
TEST(Files, FilesExecutingEachOtherAreRefused)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "a.nex", "execute b.nex;\n");
    WriteFile(dir, "b.nex", "execute ./a.nex;\n");
    CldResult r = RunCld({"a.nex"}, "", dir);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(HasLines(r.out, "   File \"./a.nex\" is already being executed")) << r.out;
}

// Quitting counts as success, yet it must not fall back to outer.nex: neither the caller's version
// command nor the usual closing message may appear.
TEST(Files, QuitInsideANestedFileEndsTheProgram)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "outer.nex", "execute inner.nex;\nversion;\n");
    WriteFile(dir, "inner.nex", "quit;\n");
    CldResult r = RunCld({"outer.nex"}, "", dir);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(HasLines(r.out, "   Quitting program\n"));
    EXPECT_EQ(CountOf(r.out, kVersionName), 0);
    EXPECT_FALSE(HasLines(r.out, "Tasks completed"));
}

TEST(Files, UnopenableFileFailsExecute)
{
    CldResult r = RunCld({}, "execute nothere.nex\n");
    EXPECT_TRUE(HasLines(r.out, "   Executing file \"nothere.nex\"\n   Could not open file \"nothere.nex\"\n"
                                "   Error in command \"Execute\"\n"))
        << r.out;
}

TEST(Files, DevicesAndDirectoriesAreRefused)
{
    // Reading /dev/zero would never reach an end, so the check has to come before any reading. The
    // version typed afterwards shows that the session goes on after the refusal.
    for (const char *name : {"/dev/zero", "/dev/null", "."}) {
        CldResult r = RunCld({}, std::string("execute ") + name + "\nversion\n");
        EXPECT_TRUE(HasLines(r.out, std::string("   \"") + name + "\" is not a regular file and cannot be executed\n"))
            << r.out;
        EXPECT_EQ(CountOf(r.out, kVersionName), 1);
    }
}

TEST(Files, QuotedFileNameWithBlank)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "my file.nex", "version;\n");
    CldResult r = RunCld({}, "execute \"my file.nex\"\n", dir);
    EXPECT_EQ(CountOf(r.out, kVersionName), 1) << r.out;
}

TEST(Files, OverlongFileNameIsRefused)
{
    // One character more than the 99 allowed. The length is refused while the parameter is being
    // set, so no file of this name is needed.
    std::string name(100, 'f');
    CldResult r = RunCld({}, "execute " + name + "\n");
    EXPECT_TRUE(HasLines(r.out, "   The file name \"" + name + "\" is longer than 99 characters\n")) << r.out;
    EXPECT_TRUE(HasLines(r.out, "   Error when setting parameter \"Filename\" (2)\n"));
}

TEST(Files, CommentOpenAtEndOfFile)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "f.nex", "version;\n[ never closed\n");
    CldResult r = RunCld({"f.nex"}, "", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(HasLines(r.out, "Reached end of file\n   ERROR: Reached end of file while in comment.\n")) << r.out;
}

TEST(Files, LongestLineLimit)
{
    std::string dir = MakeTempDir();
    // The brackets count towards the length: 19847 + 2 = 19849 is accepted and 19848 + 2 = 19850
    // is refused. As comments, the long lines do nothing, so the version line alone shows whether
    // the file was processed.
    std::string ok = "[" + std::string(19847, 'x') + "]";
    std::string tooLong = "[" + std::string(19848, 'x') + "]";
    WriteFile(dir, "ok.nex", ok + "\nversion;\n");
    WriteFile(dir, "long.nex", tooLong + "\nversion;\n");
    CldResult r1 = RunCld({"ok.nex"}, "", dir);
    EXPECT_EQ(r1.status, 0);
    EXPECT_TRUE(HasLines(r1.out, "   Longest line length = 19849\n")) << r1.out.substr(0, 500);
    EXPECT_EQ(CountOf(r1.out, kVersionName), 1);

    CldResult r2 = RunCld({"long.nex"}, "", dir);
    EXPECT_EQ(r2.status, 1);
    EXPECT_TRUE(HasLines(r2.out, "   Longest line length = 19850\n"
                                 "   A maximum of 19900 characters is allowed on a single line\n"
                                 "   in a file. The longest line of the file long.nex\n"
                                 "   contains at least one line with 19850 characters.\n"))
        << r2.out;
    EXPECT_EQ(CountOf(r2.out, kVersionName), 0);
}

TEST(Files, IrrelevantCharactersBeforeTheFirstCommand)
{
    std::string dir = MakeTempDir();
    // These three bytes are the UTF-8 byte order mark. The hex escape ends at the number sign,
    // which is not a hex digit.
    WriteFile(dir, "f.nex", "\xef\xbb\xbf#NEXUS\nversion;\n");
    CldResult r = RunCld({"f.nex"}, "", dir);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(HasLines(r.out, "   Assuming irrelevant characters at beginning of file; processing continues\n"))
        << r.out;
    EXPECT_EQ(CountOf(r.out, kVersionName), 1);
}

// A bare execute is accepted in silence, unlike a bare mcmcp or begin, which asks for a parameter.
TEST(Files, ExecuteWithoutNameDoesNothing)
{
    CldResult r = RunCld({}, "execute\nversion\n");
    EXPECT_FALSE(HasLines(r.out, "Executing file")) << r.out;
    EXPECT_FALSE(HasLines(r.out, "Error")) << r.out;
}

}  // namespace
