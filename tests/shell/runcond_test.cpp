// The log and set commands through the real program.
#include <gtest/gtest.h>

#include <string>

#include "common/cldrun.h"

namespace {

// Checks the set and log commands by running the program on typed lines or on command files in a
// temporary directory, then reading its screen output, its exit status and any log file it wrote.
// The version command serves as a marker: counting its line on screen and in a log shows which
// commands ran and which of them were logged. The later tests select character partitions, using a
// small data file that is run with -i before the typed commands. Messages are matched with their
// indent and line breaks, so a change of wording in the program has to be made here as well.
const char *kVersionLine = "   Version   ";

// The input is a complete session and the expected text is only a part of its output, so a case
// need not spell out banners and prompts.
struct SetCase {
    const char *input;
    const char *expected;
};

std::ostream &operator<<(std::ostream &os, const SetCase &c) { return os << CaseText(c.input); }

class SetTest : public ::testing::TestWithParam<SetCase> {};

// Only the messages are compared. The inputs hold no quit, so the session ends with its input, and
// the exit status is not looked at.
TEST_P(SetTest, PrintsTheExpectedLines)
{
    CldResult r = RunCld({}, GetParam().input);
    EXPECT_TRUE(HasLines(r.out, GetParam().expected)) << "input: " << GetParam().input << "\noutput:\n" << r.out;
}

// Values may be shortened and in either case: y and N are reported as yes and no, and one command
// may set several parameters, with one message for each. A word that matches nothing is reported
// along with the parameter, while 1 is refused earlier, because it is not a name at all. A lone
// log stop finds logging off, but in log start stop the start already counts, so the log is
// reported as terminated.
INSTANTIATE_TEST_SUITE_P(
    Messages, SetTest,
    ::testing::Values(
        SetCase{"set quitonerror=no\n", "   Setting quitonerror to no\n"},
        SetCase{"set quitonerror=yes\n", "   Setting quitonerror to yes\n"},
        SetCase{"set autoclose=y nowarnings=N\n", "   Setting autoclose to yes\n   Setting nowarnings to no\n"},
        SetCase{"SET AUTOOVERWRITE=NO\n", "   Setting autooverwrite to no\n"},
        SetCase{"set quitonerror=maybe\n",
                "   No valid match for argument \"maybe\"\n   Invalid argument for quitonerror\n"
                "   Error when setting parameter \"Quitonerror\" (2)\n"},
        SetCase{"set autoclose yes\n", "   Expecting =\n   Instead found 'yes' in command 'Set'\n"},
        SetCase{"set autoclose=1\n", "   Expecting <name>\n   Instead found '1' in command 'Set'\n"},
        SetCase{"set partition=Default\n", "   A character matrix must be defined first\n"
                                           "   Error when setting parameter \"Partition\" (2)\n"},
        SetCase{"log stop\n", "   Logging to file is already off\n"},
        SetCase{"log start stop\n", "   Terminating log output\n"}));

// The setting made by the first file must last into the next ones. The second file fails on an
// unknown command, and the third shows that the run went on.
TEST(Set, QuitonerrorNoLetsTheNextFileRunAfterAnError)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "a.nex", "set quitonerror=no;\n");
    WriteFile(dir, "b.nex", "no_such_command;\n");
    WriteFile(dir, "c.nex", "version;\n");
    CldResult r = RunCld({"a.nex", "b.nex", "c.nex"}, "", dir);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(HasLines(r.out, "Will exit"));
    // Only c.nex asks for the version, so one line proves that it was reached after the error in
    // b.nex.
    EXPECT_EQ(CountOf(r.out, kVersionLine), 1);
    EXPECT_TRUE(HasLines(r.out, "Tasks completed"));
}

TEST(Set, QuitonerrorYesEndsAnInteractiveSessionOnError)
{
    // The version command stands behind the error on purpose: its line must be absent, as the
    // session has ended with status 1 by then.
    CldResult r = RunCld({}, "set quitonerror=yes\nno_such_command\nversion\n");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(HasLines(r.out, "   Will exit with signal 1 (error) because quitonerror is set to yes\n"));
    EXPECT_EQ(CountOf(r.out, kVersionLine), 0);
}

TEST(Log, StartAndStopLogEverythingInBetween)
{
    std::string dir = MakeTempDir();
    // One version command is inside the logged stretch and one is after it, so the log must hold
    // one version line and the screen two.
    WriteFile(dir, "f.nex", "log start filename=run.log;\nversion;\nlog stop;\nversion;\n");
    CldResult r = RunCld({"f.nex"}, "", dir);
    EXPECT_EQ(r.status, 0) << r.out;
    std::string log = ReadFileText(dir + "/run.log");
    // Position 0 means that the file starts with this message: the log is already open when the
    // message is printed.
    EXPECT_EQ(log.find("   Logging screen output to file \"run.log\"\n"), 0u) << log;
    EXPECT_EQ(CountOf(log, kVersionLine), 1) << log;
    // The closing message goes to the screen only, so logging has ended before it is printed.
    EXPECT_FALSE(HasLines(log, "Terminating log output"));
    EXPECT_TRUE(HasLines(r.out, "   Terminating log output\n"));
    EXPECT_EQ(CountOf(r.out, kVersionLine), 2);
}

TEST(Log, ReplaceAndAppend)
{
    // Both runs work on the same x.log, and their order matters: the append run needs the old
    // contents, and the replace run needs an existing file to overwrite.
    std::string dir = MakeTempDir();
    WriteFile(dir, "x.log", "old contents\n");
    WriteFile(dir, "append.nex", "log filename=x.log start append;\nversion;\nlog stop;\n");
    WriteFile(dir, "replace.nex", "log filename=x.log start replace;\nlog stop;\n");

    RunCld({"append.nex"}, "", dir);
    std::string appended = ReadFileText(dir + "/x.log");
    // The old text must come first, with the new log straight after it and nothing lost or
    // inserted between them.
    EXPECT_EQ(appended.find("old contents\n   Logging screen output to file \"x.log\"\n"), 0u) << appended;
    EXPECT_EQ(CountOf(appended, kVersionLine), 1);

    // In batch mode Nowarnings and Autooverwrite are on: the file is replaced.
    CldResult r = RunCld({"replace.nex"}, "", dir);
    EXPECT_TRUE(HasLines(r.out, "   Overwriting file \"x.log\"\n")) << r.out;
    // Compared as a whole: with no command between start and stop, the opening message is all that
    // the new log holds.
    EXPECT_EQ(ReadFileText(dir + "/x.log"), "   Logging screen output to file \"x.log\"\n");
}

// The answers to the question are the input lines right after the log command. Answering no does
// not cancel the log but appends to the file.
TEST(Log, ReplacingAnExistingFileAsksFirst)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "x.log", "keep me\n");
    // The word maybe is neither yes nor no and brings the second question; no then answers that
    // one. Typed answers are not echoed, which is why both questions and the next message share
    // one line in the expected text.
    CldResult r = RunCld({}, "log start filename=x.log replace\nmaybe\nno\nlog stop\n", dir);
    EXPECT_TRUE(HasLines(r.out, "   File \"x.log\" already exists\n"
                                "   Overwrite information in this file (yes/no):    Enter Yes or No:    Appending to file \"x.log\"\n"))
        << r.out;
    EXPECT_EQ(ReadFileText(dir + "/x.log").find("keep me\n"), 0u);

    // The second run starts from the file that the first one appended to, so the old line is still
    // there to be removed.
    CldResult yes = RunCld({}, "log start filename=x.log replace\nYES\nlog stop\n", dir);
    EXPECT_TRUE(HasLines(yes.out, "   Overwriting file \"x.log\"\n")) << yes.out;
    std::string replaced = ReadFileText(dir + "/x.log");
    EXPECT_EQ(replaced.find("   Logging screen output to file \"x.log\"\n"), 0u) << replaced;
    EXPECT_FALSE(HasLines(replaced, "keep me"));
}

// A second start neither reopens nor empties the file: the version lines from before and after it
// are both in run.log.
TEST(Log, StartWhileLoggingKeepsTheLog)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "f.nex", "log start filename=run.log;\nversion;\nlog start;\nversion;\nlog stop;\n");
    CldResult r = RunCld({"f.nex"}, "", dir);
    EXPECT_TRUE(HasLines(r.out, "   Logging to file is already on\n"
                                "   Continuing to log screen output to file \"run.log\"\n"))
        << r.out;
    std::string log = ReadFileText(dir + "/run.log");
    EXPECT_EQ(CountOf(log, kVersionLine), 2) << log;
}

// A new name is enough to switch files while logging, without another start. The first version
// line stays in one.log, and two.log begins with its own opening message and gets the second.
TEST(Log, NewFileNameWhileLoggingMovesTheLog)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "f.nex", "log start filename=one.log;\nversion;\nlog filename=two.log;\nversion;\nlog stop;\n");
    RunCld({"f.nex"}, "", dir);
    EXPECT_EQ(CountOf(ReadFileText(dir + "/one.log"), kVersionLine), 1);
    std::string two = ReadFileText(dir + "/two.log");
    EXPECT_EQ(two.find("   Logging screen output to file \"two.log\"\n"), 0u) << two;
    EXPECT_EQ(CountOf(two, kVersionLine), 1);
}

TEST(Log, OverlongFileNameIsRefused)
{
    // One character more than the 99 allowed. The message must show the name in full, not cut to
    // the limit.
    std::string name(100, 'l');
    CldResult r = RunCld({}, "log filename=" + name + "\n");
    EXPECT_TRUE(HasLines(r.out, "   The log file name \"" + name + "\" is longer than 99 characters\n")) << r.out;
}

// Quitting ends the log before the farewell is printed. The text must therefore be missing from
// the file, and printing it must not give an error about log output.
TEST(Log, QuitWhileLoggingShowsTheLastLinesOnScreenOnly)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "f.nex", "log start filename=run.log;\nquit;\n");
    CldResult r = RunCld({"f.nex"}, "", dir);
    EXPECT_TRUE(HasLines(r.out, "   Quitting program\n"));
    EXPECT_FALSE(HasLines(r.out, "Could not print log output"));
    EXPECT_FALSE(HasLines(ReadFileText(dir + "/run.log"), "Quitting program"));
}

TEST(Log, UnopenableLogFileTurnsLoggingOff)
{
    // The name points into a directory that must not exist where the program runs. The version
    // command follows to produce output after the failed opening, which would bring the second
    // message if logging were still on.
    CldResult r = RunCld({}, "log start filename=no/such/dir.log\nversion\n");
    EXPECT_TRUE(HasLines(r.out, "   Could not open log file \"no/such/dir.log\"\n")) << r.out;
    EXPECT_FALSE(HasLines(r.out, "Could not print log output"));
}

}  // namespace

namespace {

// The file defines the partition halves but does not select it. Default counts as number 1, so
// halves is number 2, with characters 1-4 in its first part and 5-8 in its second.
const char *kTwoHalves =
    "#NEXUS\n"
    "begin data;\n"
    "   dimensions ntax=4 nchar=8;\n"
    "   format datatype=dna;\n"
    "   matrix\n"
    "   a ACGTACGT\n"
    "   b ACGTACGA\n"
    "   c ACGAACGT\n"
    "   d ACCTACGT\n"
    "   ;\n"
    "end;\n"
    "begin cladora;\n"
    "   partition halves = 2: 1-4, 5-8;\n"
    "end;\n";

struct PartitionCase {
    const char *command;
    const char *expected;
};

// Makes a failing case print its command instead of the bytes of two pointers.
std::ostream &operator<<(std::ostream &os, const PartitionCase &c) { return os << CaseText(c.command); }

class SetPartitionTest : public ::testing::TestWithParam<PartitionCase> {};

// Each case writes its own copy of the data file and starts a new program, so no selection carries
// over to the next case. With -i the program goes on to read commands from standard input once the
// file is done.
TEST_P(SetPartitionTest, SelectsOrRefuses)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "halves.nex", kTwoHalves);
    CldResult r = RunCld({"-i", "halves.nex"}, std::string(GetParam().command) + "\n", dir);
    EXPECT_TRUE(HasLines(r.out, GetParam().expected)) << GetParam().command << "\n" << r.out;
}

// A partition is chosen by name or by number. Names match in either case and are reported as
// typed, so HALVES stays in capitals, while number 2 is reported under its stored name, halves.
// With two partitions defined, 3 is too high and 0 too low, and each has its own message.
INSTANTIATE_TEST_SUITE_P(
    Partitions, SetPartitionTest,
    ::testing::Values(
        PartitionCase{"set partition=HALVES",
                      "   Setting HALVES as the partition, dividing characters into 2 parts.\n"
                      "   Resetting model values to defaults (NB! Any existing model settings will be deleted!)\n"
                      "   Reinitializing link table (linking all parameters)\n"},
        PartitionCase{"set partition=1",
                      "   Setting Default as the partition (does not divide up characters).\n"
                      "   Resetting model values to defaults\n"
                      "   Reinitializing link table (linking all parameters)\n"},
        PartitionCase{"set partition=2", "   Setting halves as the partition, dividing characters into 2 parts.\n"},
        PartitionCase{"set partition=3",
                      "   Partition number 3 is not a valid parition. Only 2 partitions\n"
                      "   have been defined.\n"
                      "   Error when setting parameter \"Partition\" (2)\n"},
        PartitionCase{"set partition=0",
                      "   Partition number 0 is not a valid parition. Must be between 1 and 2.\n"},
        PartitionCase{"set partition=thirds", "   Could not find \"thirds\" as a defined partition\n"}));

// Selecting a partition resets the model, so settings for its parts have to come after the
// selection. Here nst=6 is set before it and lost, and nst=2 is set after it and kept.
TEST(SetPartition, TheModelCommandsThenWorkOnItsDivisions)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "halves.nex", kTwoHalves);
    CldResult r = RunCld({"-i", "halves.nex"}, "lset nst=6\nset partition=halves\nlset applyto=(2) nst=2\nshowmodel\n", dir);
    EXPECT_TRUE(HasLines(r.out, "   Setting Nst to 6\n")) << r.out;
    EXPECT_TRUE(HasLines(r.out, "   Setting Nst to 2 for partition 2\n")) << r.out;
    // The setting made before the partition was selected is gone.
    EXPECT_EQ(CountOf(r.out, "Nst       = 6"), 0) << r.out;
    // The padded form with the equals sign is how showmodel prints the value, so the messages from
    // lset are not counted. One match means that only part 2 received the new value.
    EXPECT_EQ(CountOf(r.out, "Nst       = 2"), 1) << r.out;
}

}  // namespace
