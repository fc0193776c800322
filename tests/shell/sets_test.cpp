// The set list and the commands built on it: charset, taxset, exclude,
// include, delete, restore and outgroup, at the prompt on a small matrix.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/sets_session.h"
#include "shell/shell.h"

namespace {

// Types set commands at the shell's prompt and compares replies and resulting state with expected
// text. Tests that list SetCase rows hand each one to Check, which adds charstat and taxastat to
// the row's lines, runs them all as one session and reads the marks from those two displays. The
// tests on limits and on the absent matrix index the replies themselves. The last test bypasses
// the prompt and calls AddRangeToTempSet on an array that its fixture puts behind the global
// tempSet pointer.
struct SetCase {
    std::vector<std::string> lines;   // typed after the matrix is read
    const char *messages;             // what the last line prints
    const char *excluded;             // then: characters 1-12, x = excluded
    const char *taxa;                 // taxa 1-6, x = deleted, o = outgroup (X when deleted)
};

// Runs the lines, then charstat and taxastat, and checks the last line's
// messages and the state that the two displays show.
void Check(const SetCase &c)
{
    std::vector<std::string> lines = c.lines;
    lines.push_back("charstat");
    lines.push_back("taxastat");
    std::vector<std::string> out = Session(lines);
    std::string context = "after: " + c.lines.back();
    // Replies are indexed like the lines: for a row of two lines, out[1] answers the last of them,
    // out[2] is charstat and out[3] taxastat. Replies to earlier lines are not compared, so
    // trouble there shows only in what follows. A row needs at least one line.
    size_t n = c.lines.size();
    EXPECT_EQ(out[n - 1], c.messages) << context;
    EXPECT_EQ(ExcludedMarks(out[n]), c.excluded) << context << "\n" << out[n];
    EXPECT_EQ(TaxonMarks(out[n + 1]), c.taxa) << context << "\n" << out[n + 1];
}

const char *const kExcluding = "   Excluding character(s)\n";
const char *const kIncluding = "   Including character(s)\n";
const char *const kNone = "............";
// The first taxon is the outgroup until a command picks another, so even the untouched state has
// an o.
const char *const kAllTaxa = "o.....";

// A dot stands for the last character, here 12, and 12.7 counts as 12. A range that ends before it
// starts, such as 5-3, selects nothing and still succeeds.
TEST(SetList, NumbersRangesStepsAndTheLastCharacter)
{
    // Each doubled backslash is one typed backslash. A step counts on from the first number:
    // 1-10\3 gives 1, 4, 7 and 10. In 1-12\4-9 the end moves to 9 and the step stays 4, giving 1,
    // 5 and 9; in 1-12\2\5 the step 5 replaces 2, giving 1, 6 and 11.
    const SetCase cases[] = {
        {{"exclude 5"}, kExcluding, "....x.......", kAllTaxa},
        {{"exclude 2 4-6 9"}, kExcluding, ".x.xxx..x...", kAllTaxa},
        {{"exclude 1-10\\3"}, kExcluding, "x..x..x..x..", kAllTaxa},
        {{"exclude 5-3"}, kExcluding, kNone, kAllTaxa},
        {{"exclude ."}, kExcluding, "...........x", kAllTaxa},
        {{"exclude 1-."}, kExcluding, "xxxxxxxxxxxx", kAllTaxa},
        {{"exclude 10-.\\2"}, kExcluding, ".........x.x", kAllTaxa},
        {{"exclude 12.7"}, kExcluding, "...........x", kAllTaxa},
        // a second "-" gives the range a new end, also after a step
        {{"exclude 1-5-8"}, kExcluding, "xxxxxxxx....", kAllTaxa},
        {{"exclude 1-12\\4-9"}, kExcluding, "x...x...x...", kAllTaxa},
        // a second backslash gives it a new step
        {{"exclude 1-12\\2\\5"}, kExcluding, "x....x....x.", kAllTaxa},
    };
    for (const SetCase &c : cases)
        Check(c);
}

// A list that fails is dropped whole: in "exclude 1 13" the 1 is valid, yet character 1 stays
// included.
TEST(SetList, NumberErrorsStoreNothing)
{
    // A step is held to the same bounds as a character number, hence the wording for 1-10\20. It
    // must also be above 1 and follow a range whose end is above its start, so 6-4\2 fails
    // although 5-3 alone passes. The duplicate errors follow the "Excluding character(s)" line
    // because the last number or range stays pending and is added only as the command finishes.
    const SetCase cases[] = {
        {{"exclude 0"}, "   Character number 0 is out of range (should be between 1 and 12)\n", kNone, kAllTaxa},
        {{"exclude 1 13"}, "   Character number 13 is out of range (should be between 1 and 12)\n", kNone, kAllTaxa},
        {{"exclude 1-10\\20"}, "   Character number 20 is out of range (should be between 1 and 12)\n", kNone,
         kAllTaxa},
        {{"exclude .."}, "   Character number 0 is out of range (should be between 1 and 12)\n", kNone, kAllTaxa},
        {{"exclude 3 3"}, "   Excluding character(s)\n   Character 3 defined more than once\n   Error in command \"Exclude\"\n",
         kNone, kAllTaxa},
        {{"exclude 1-6 4-8"},
         "   Excluding character(s)\n   Character 4 defined more than once\n   Error in command \"Exclude\"\n", kNone,
         kAllTaxa},
        {{"exclude 1-10\\1"}, "   Improperly formatted exclude set\n", kNone, kAllTaxa},
        {{"exclude 4\\2"}, "   Improperly formatted exclude set\n", kNone, kAllTaxa},
        {{"exclude 4-4\\2"}, "   Improperly formatted exclude set\n", kNone, kAllTaxa},
        {{"exclude 6-4\\2"}, "   Improperly formatted exclude set\n", kNone, kAllTaxa},
        {{"include 1-10\\1"}, "   Improperly formatted include set\n", kNone, kAllTaxa},
        {{"delete 7"}, "   Taxon number 7 is out of range (should be between 1 and 6)\n", kNone, kAllTaxa},
        {{"exclude nosuch"}, "   Could not find a character set called nosuch\n", kNone, kAllTaxa},
        {{"delete nosuch"}, "   Could not find a taxset called nosuch\n", kNone, kAllTaxa},
        // a comma belongs to no set list of these commands
        {{"charset c = 1, 2"},
         "   Defining charset called c\n   Expecting ; or - or <name> or <number> or \\\n"
         "   Instead found ',' in command 'Charset'\n",
         kNone, kAllTaxa},
        // delete and restore take no steps
        {{"delete 1-6\\2"},
         "   Expecting ; or - or <name> or <number>\n   Instead found '\\' in command 'Delete'\n", kNone, kAllTaxa},
        {{"exclude 1 -"}, "   Expecting  <number>\n", kNone, kAllTaxa},
    };
    for (const SetCase &c : cases)
        Check(c);
}

// Numbers and ranges are tested against everything already in the set,
// names are not; "All" and "Missambig" leave a pending number pending.
TEST(SetList, NamesAndTheOrderOfPendingItems)
{
    const char *const twice4 =
        "   Excluding character(s)\n   Character 4 defined more than once\n   Error in command \"Exclude\"\n";
    // A set name adds the pending item first and then its own members untested, so "4 myset"
    // passes and "myset 4" fails. In "4 all" everything is marked before the pending 4 is added,
    // which makes the 4 a repeat. Missambig marks 4, 7, 8 and 10 on this matrix, so "2-4 miss"
    // fails at 4. Both a and ALLOWED are taken as All.
    const SetCase cases[] = {
        {{"charset myset = 2 4", "exclude myset 4"}, twice4, kNone, kAllTaxa},
        {{"charset myset = 2 4", "exclude 4 myset"}, kExcluding, ".x.x........", kAllTaxa},
        {{"charset myset = 2 4", "exclude 3 myset 9-10"}, kExcluding, ".xxx....xx..", kAllTaxa},
        {{"charset MySet = 2 4", "exclude MYSET"}, kExcluding, ".x.x........", kAllTaxa},
        {{"exclude all 4"}, twice4, kNone, kAllTaxa},
        {{"exclude 4 all"}, twice4, kNone, kAllTaxa},
        {{"exclude a"}, kExcluding, "xxxxxxxxxxxx", kAllTaxa},
        {{"exclude ALLOWED"}, kExcluding, "xxxxxxxxxxxx", kAllTaxa},
        {{"exclude miss"}, kExcluding, "...x..xx.x..", kAllTaxa},
        {{"exclude MISSAMBIG 1"}, kExcluding, "x..x..xx.x..", kAllTaxa},
        {{"exclude missambig 4"}, twice4, kNone, kAllTaxa},
        {{"exclude 1-.", "include 2-4 miss"},
         "   Including character(s)\n   Character 4 defined more than once\n   Error in command \"Include\"\n",
         "xxxxxxxxxxxx", kAllTaxa},
        {{"exclude 1-.", "include miss 2-3"}, kIncluding, "x...xx..x.xx", kAllTaxa},
        {{"charset a1 = 1 2", "charset b1 = a1 5", "exclude b1"}, kExcluding, "xx..x.......", kAllTaxa},
        {{"charset dup = 3 3"},
         "   Defining charset called dup\n   Character 3 defined more than once\n   Error in command \"Charset\"\n",
         kNone, kAllTaxa},
    };
    for (const SetCase &c : cases)
        Check(c);
}

// Naming something already in the wanted state is no error: the command still takes effect for the
// rest and adds a "Some ... already" note. The repeat message says Character for taxa too, since
// it is the text that AddRangeToTempSet prints.
TEST(SetCommands, ExcludeIncludeDeleteRestore)
{
    const char *const deleting = "   Excluding taxa\n";
    const char *const restoring = "   Restore taxa\n";
    // Delete and Restore differ on All: "delete 4 all" adds the pending 4 first and succeeds,
    // while "restore 4 all" adds it last and fails. The sixth taxon is allium, but Delete takes
    // that word as All and removes all six; inside a taxset definition it is the taxon, so t
    // covers 1, 2 and 6.
    const SetCase cases[] = {
        {{"exclude 2", "exclude 1-3"}, "   Excluding character(s)\n   Some characters already excluded\n",
         "xxx.........", kAllTaxa},
        {{"exclude 1-4", "include 3-6"}, "   Including character(s)\n   Some characters already included\n",
         "xx..........", kAllTaxa},
        {{"include 5"}, "   Including character(s)\n   Some characters already included\n", kNone, kAllTaxa},
        {{"delete 2 4"}, deleting, kNone, "ox.x.."},
        {{"delete gamma delta"}, deleting, kNone, "o.xx.."},
        // a number is a taxon number, not the name of a taxon or a set
        {{"delete 3"}, deleting, kNone, "o.x..."},
        {{"taxset 5 = 1 2", "delete 5"}, deleting, kNone, "o...x."},
        {{"taxset t = 1 2 allium", "delete t"}, deleting, kNone, "Xx...x"},
        {{"delete 4 all"}, deleting, kNone, "Xxxxxx"},
        {{"delete allium"}, deleting, kNone, "Xxxxxx"},
        {{"delete all 4"},
         "   Excluding taxa\n   Character 4 defined more than once\n   Error in command \"Delete\"\n", kNone,
         kAllTaxa},
        {{"delete gamma 3"},
         "   Excluding taxa\n   Character 3 defined more than once\n   Error in command \"Delete\"\n", kNone,
         kAllTaxa},
        {{"delete 2", "delete 1-3"}, "   Excluding taxa\n   Some taxa already excluded\n", kNone, "Xxx..."},
        {{"delete all", "restore 2 beta delta"}, restoring, kNone, "X.x.xx"},
        {{"delete all", "restore all 4"},
         "   Restore taxa\n   Character 4 defined more than once\n   Error in command \"Restore\"\n", kNone,
         "Xxxxxx"},
        {{"delete all", "restore 4 all"},
         "   Restore taxa\n   Character 4 defined more than once\n   Error in command \"Restore\"\n", kNone,
         "Xxxxxx"},
        {{"delete 1-3", "restore 3-4"}, "   Restore taxa\n   Some taxa already included\n", kNone, "Xx...."},
    };
    for (const SetCase &c : cases)
        Check(c);
}

// The argument is tried as a taxon name, ignoring case, before it is read as a number. The fifth
// taxon is named 3, so "outgroup 3" marks the fifth place. A deleted taxon can be the outgroup as
// well, hence the X.
TEST(SetCommands, Outgroup)
{
    const SetCase cases[] = {
        // a taxon named 3 is chosen before the third taxon
        {{"outgroup 3"}, "   Setting outgroup to taxon \"3\"\n", kNone, "....o."},
        {{"outgroup 4"}, "   Setting outgroup to taxon \"delta\"\n", kNone, "...o.."},
        {{"outgroup GAMMA"}, "   Setting outgroup to taxon \"gamma\"\n", kNone, "..o..."},
        {{"delete 2", "outgroup beta"}, "   Setting outgroup to taxon \"beta\"\n", kNone, ".X...."},
        {{"outgroup 7"}, "   Taxon number 7 is out of range\n", kNone, kAllTaxa},
        {{"outgroup nobody"}, "   Could not find taxon nobody in list of taxa\n", kNone, kAllTaxa},
        // stopped before its ";", the command changes nothing
        {{"outgroup 2 3"}, "   Expecting ;\n   Instead found '3' in command 'Outgroup'\n", kNone, kAllTaxa},
    };
    for (const SetCase &c : cases)
        Check(c);
}

// A charset name that reads as a number is refused, 1.5 included, while a taxset may be called 12.
// Names that differ only in case collide, and 99 characters is the longest length accepted.
TEST(SetCommands, SetNames)
{
    const std::string name99(99, 'n');
    const std::string name100(100, 'n');
    // Where a definition fails, the next line reuses its name; had the name been kept, the reply
    // would be "has been used previously". A taxset definition accepts a step, 2-4\2 giving taxa 2
    // and 4, although Delete itself does not.
    const SetCase cases[] = {
        {{"charset 12 = 1-3"}, "   Charset name may not be a number\n", kNone, kAllTaxa},
        {{"charset 1.5 = 1-3"}, "   Charset name may not be a number\n", kNone, kAllTaxa},
        {{"charset abc = 1", "charset ABC = 2"}, "   Charset name has been used previously\n", kNone, kAllTaxa},
        {{"taxset t = 1", "taxset T = 2"}, "   Taxset name has been used previously\n", kNone, kAllTaxa},
        {{"charset " + name100 + " = 1"}, "   Charset name is too long\n", kNone, kAllTaxa},
        {{"taxset " + name100 + " = 1"}, "   Taxset name is too long\n", kNone, kAllTaxa},
        {{"charset " + name99 + " = 2", "exclude " + name99}, kExcluding, ".x..........", kAllTaxa},
        {{"taxset 12 = 1-3"}, "   Defining taxset called 12\n", kNone, kAllTaxa},
        // a failed definition leaves no name behind
        {{"charset c = 13", "charset c = 1"}, "   Defining charset called c\n", kNone, kAllTaxa},
        {{"charset c = 3 3", "charset c = 1", "exclude c"}, kExcluding, "x...........", kAllTaxa},
        {{"taxset t = 2 2", "taxset t = beta", "delete t"}, "   Excluding taxa\n", kNone, "ox...."},
        {{"taxset t = 2-4\\2", "delete t"}, "   Excluding taxa\n", kNone, "ox.x.."},
        {{"taxset t = 2\\2"}, "   Defining taxset called t\n   Improperly formatted taxset\n", kNone, kAllTaxa},
        {{"charset c = 2\\2"}, "   Defining charset called c\n   Improperly formatted charset\n", kNone, kAllTaxa},
    };
    for (const SetCase &c : cases)
        Check(c);
}

TEST(SetCommands, AtMost150CharsetsAnd30Taxsets)
{
    std::vector<std::string> lines;
    // The modulus keeps the number within the 12 characters. For s150 it gives 149 % 12 + 1 = 6,
    // so excluding s150 marks the sixth character.
    for (int i = 1; i <= 150; i++)
        lines.push_back("charset s" + std::to_string(i) + " = " + std::to_string((i - 1) % 12 + 1));
    lines.push_back("charset s151 = 1");
    lines.push_back("exclude s150");
    // The same scheme over 6 taxa: t30 holds 29 % 6 + 1 = 6.
    for (int i = 1; i <= 30; i++)
        lines.push_back("taxset t" + std::to_string(i) + " = " + std::to_string((i - 1) % 6 + 1));
    lines.push_back("taxset t31 = 1");
    lines.push_back("delete t30");
    lines.push_back("charstat");
    lines.push_back("taxastat");
    std::vector<std::string> out = Session(lines);
    // The indexes follow the order of the lines: s1 to s150 are 0 to 149, s151 is 150, the exclude
    // 151, t1 to t30 are 152 to 181, t31 is 182, the delete 183 and the displays 184 and 185. A
    // line inserted above shifts the ones after it.
    EXPECT_EQ(out[149], "   Defining charset called s150\n");
    EXPECT_EQ(out[150], "   You cannot define more than 150 charsets\n");
    EXPECT_EQ(out[181], "   Defining taxset called t30\n");
    EXPECT_EQ(out[182], "   You cannot define more than 30 taxsets\n");
    EXPECT_EQ(ExcludedMarks(out[184]), ".....x......");
    EXPECT_EQ(TaxonMarks(out[185]), "o....x");
}

TEST(SetCommands, EachNeedsAMatrix)
{
    // The commands share one session, so a refusal must leave the prompt usable for the next line.
    // The three display commands add an "Error in command" line to their message; the others print
    // the message alone.
    struct {
        const char *line, *message;
    } cases[] = {
        {"charset c = 1", "   A matrix must be specified before charsets can be defined\n"},
        {"taxset t = 1", "   A matrix must be specified before taxsets can be defined\n"},
        {"exclude 1", "   A matrix must be specified before you can exclude characters\n"},
        {"include 1", "   A matrix must be specified before you can include characters\n"},
        {"delete 1", "   A matrix must be specified before you can delete taxa\n"},
        {"restore 1", "   A matrix must be specified before you can restore taxa\n"},
        {"outgroup 1", "   A matrix must be specified before the outgroup can be set\n"},
        {"ctype ordered: 1", "   A matrix must be specified before typesets can be defined\n"},
        {"pairs 1:2", "   A matrix must be specified before you can define pairs of characters\n"},
        {"databreaks 1", "   A matrix must be specified before you can define breaks in the data\n"},
        {"partition p = 1: 1", "   A matrix must be specified before partitions can be defined\n"},
        {"constraint c 1 = 1", "   A matrix must be specified before constraints can be defined\n"},
        {"calibrate a = fixed(1)", "   A matrix must be specified before you can calibrate nodes\n"},
        {"showmatrix", "   A character matrix must be defined first\n   Error in command \"Showmatrix\"\n"},
        {"charstat", "   A character matrix must be defined first\n   Error in command \"Charstat\"\n"},
        {"taxastat", "   A character matrix must be defined first\n   Error in command \"Taxastat\"\n"},
    };
    std::vector<std::string> lines;
    for (const auto &c : cases)
        lines.push_back(c.line);
    std::vector<std::string> out = SessionWith("", lines);
    for (size_t i = 0; i < lines.size(); i++)
        EXPECT_EQ(out[i], cases[i].message) << cases[i].line;
}

// ---------------------------------------------------------------------------
// The temporary set itself
// ---------------------------------------------------------------------------

class TempSet : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = tempSet;
        tempSet = cells;
        for (int &c : cells)
            c = 0;
    }
    // Without this the global would go on pointing into a fixture object that has been destroyed.
    void TearDown() override { tempSet = saved; }
    // Writes one digit per cell, so it works for values 0 to 9 only; the ids in the table stop at
    // 3.
    std::string Marks() const
    {
        std::string s;
        for (int c : cells)
            s += (char)('0' + c);
        return s;
    }
    int *saved = nullptr;
    int cells[10];
};

// Positions count from 0 but the message counts from 1, so a clash at index 4 is reported as
// character 5. A cell counts as taken whatever id it holds.
TEST_F(TempSet, AddRangeMarksWithTheIdAndStopsAtAnElementGivenTwice)
{
    // A last of -1 means a single element, a step of -1 the whole range. First 1, last 8, step 4
    // marks 1 and 5, since 9 is past the end. For 0 to 5 with index 4 taken, 0 to 3 are marked and
    // the call fails before reaching 5. A negative first, or a step without a last, fails
    // silently.
    struct {
        int first, last, step, id;
        const char *before;     // tempSet before the call
        int result;
        const char *after;
        const char *message;
    } cases[] = {
        {2, -1, -1, 1, "0000000000", 0, "0010000000", ""},
        {0, 9, -1, 2, "0000000000", 0, "2222222222", ""},
        {0, 9, 3, 3, "0000000000", 0, "3003003003", ""},
        {1, 8, 4, 1, "0000000000", 0, "0100010000", ""},
        {5, 3, -1, 1, "0000000000", 0, "0000000000", ""},
        // the elements before the one given twice stay set
        {0, 5, -1, 1, "0000100000", 1, "1111100000", "   Character 5 defined more than once\n"},
        {4, -1, -1, 1, "0000200000", 1, "0000200000", "   Character 5 defined more than once\n"},
        {0, 3, -1, 0, "0000000000", 1, "0000000000", "   The id for a temporary set should be greater than 0\n"},
        {-1, 3, -1, 1, "0000000000", 1, "0000000000", ""},
        {3, -1, 2, 1, "0000000000", 1, "0000000000", ""},
    };
    for (const auto &c : cases) {
        for (int i = 0; i < 10; i++)
            cells[i] = c.before[i] - '0';
        // Only one capture of stdout can be open at a time, so it is closed again before the next
        // row starts its own.
        testing::internal::CaptureStdout();
        int result = AddRangeToTempSet(c.first, c.last, c.step, c.id);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, c.result) << c.first << " " << c.last << " " << c.step;
        EXPECT_EQ(Marks(), c.after) << c.first << " " << c.last << " " << c.step;
        EXPECT_EQ(out, c.message) << c.first << " " << c.last << " " << c.step;
    }
}

}  // namespace
