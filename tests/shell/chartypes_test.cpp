// Character orderings (ctype), nucleotide pairs (pairs) and data breaks
// (databreaks), at the prompt; the resulting state is read from charstat.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/sets_session.h"

namespace {

// Two taxa with characters of every other type: 1-2 RNA, 3-4 protein, 5-6
// restriction, 7-8 continuous, 9 standard.
const char *const kTypesMatrix =
    "#NEXUS\n"
    "begin data;\n"
    "  dimensions ntax=2 nchar=9;\n"
    "  format datatype=mixed(rna:1-2,protein:3-4,restriction:5-6,continuous:7-8,standard:9) missing=? gap=-;\n"
    "  matrix\n"
    "  a ACND01 1.5 2 0\n"
    "  b AC?D0? -1.5 0.25 1\n"
    "  ;\n"
    "end;\n";

// The path lives in a function-local static, so within one process the matrix file is written on
// the first call and later calls hand back the same path.
std::string TypesFixture()
{
    static std::string path = WriteFile(MakeTempDir(), "types.nex", kTypesMatrix);
    return path;
}

// For each character line of a charstat output, the character it is coupled
// with, or "-".
std::string Couplings(const std::string &charstat)
{
    std::string result;
    for (const std::string &line : SplitLines(charstat)) {
        // A character line carries " -- " at positions 7 to 10. The length is tested first because
        // compare throws when its start lies beyond the end of the string, as it would for an
        // empty line.
        if (line.size() < 11 || line.compare(7, 4, " -- ") != 0)
            continue;
        size_t at = line.find("(coupled with ");
        // The blank goes in front of each entry but the first, so the result has none at its end
        // and can be compared whole with strings such as kUnpaired.
        if (!result.empty())
            result += " ";
        // 14 is the length of "(coupled with ", so the copy starts at the first digit and stops
        // before the closing bracket: "(coupled with 7)" gives "7". A line without that text gives
        // "-".
        result += at == std::string::npos ? "-" : line.substr(at + 14, line.find(')', at) - at - 14);
    }
    return result;
}

// "b" for a character followed by the break line, else ".".
std::string Breaks(const std::string &charstat)
{
    std::string result;
    for (const std::string &line : SplitLines(charstat)) {
        // The break line follows the line of its character, so it turns the '.' just added into
        // 'b': character, character, break, character gives ".b.". With nothing collected yet
        // there is no last element for back() to refer to, hence the second test. The two blanks
        // at the end of the literal belong to the match.
        if (line == "        - - - - - - - - - - - - - - - - - - - -  " && !result.empty())
            result.back() = 'b';
        else if (line.size() >= 11 && line.compare(7, 4, " -- ") == 0)
            result += '.';
    }
    return result;
}

struct TypeCase {
    std::vector<std::string> lines;
    std::string messages;    // of the last line
    // One letter for each of the twelve characters; after a refused command it must show that no
    // ordering was stored.
    const char *orders;      // then, per character: u, o, d, i
};

// The session's matrix has twelve characters, of which 9 to 12 are the standard ones, so setting
// an ordering on the first eight draws the DNA refusal and changes nothing.
TEST(Ctype, OrderingsOfStandardCharacters)
{
    const char *const dnaRefused = "   Ctype not applied to DNA states which must be unordered\n";
    // Each entry starts again from unordered characters. The refusal of DNA does not stop the
    // command: "dollo: 1 9 ms" passes over 1 and sets 9, 10 and 11, three in all. The step in
    // "9-12\2" picks 9 and 11. Where two commands overlap the later one wins, so character 10 ends
    // as ordered after dollo 9-10 and ordered 10-11.
    const TypeCase cases[] = {
        {{"ctype ordered: 1-4"},
         "   Setting characters to ordered\n   Ctype not applied to DNA states which must be unordered\n"
         "   No standard characters found to apply ctype to\n",
         "uuuuuuuuuuuu"},
        {{"ctype ordered: 9-12", "ctype unordered: all"},
         "   Setting characters to unordered\n   Ctype was applied to 12 standard characters\n", "uuuuuuuuuuuu"},
        {{"ctype o: 5 9"},
         std::string("   Setting characters to o\n") + dnaRefused + "   Ctype was applied to 1 standard characters\n",
         "uuuuuuuuouuu"},
        {{"ctype ordered: all"},
         std::string("   Setting characters to ordered\n") + dnaRefused +
             "   Ctype was applied to 4 standard characters\n",
         "uuuuuuuuoooo"},
        {{"charset ms = 10 11", "ctype dollo: 1 9 ms"},
         std::string("   Setting characters to dollo\n") + dnaRefused +
             "   Ctype was applied to 3 standard characters\n",
         "uuuuuuuudddu"},
        {{"ctype IRREV: 9-12\\2"}, "   Setting characters to IRREV\n   Ctype was applied to 2 standard characters\n",
         "uuuuuuuuiuiu"},
        // orderings accumulate
        {{"ctype dollo: 9-10", "ctype ordered: 10-11"},
         "   Setting characters to ordered\n   Ctype was applied to 2 standard characters\n", "uuuuuuuudoou"},
        {{"ctype ordered: ord"},
         "   Setting characters to ordered\n"
         "   You cannot specify more than one ordering with a single use of ctype\n",
         "uuuuuuuuuuuu"},
        // only the whole word all means every character
        {{"ctype ordered: al"}, "   Setting characters to ordered\n   Could not find a character set called al\n",
         "uuuuuuuuuuuu"},
        {{"ctype ordered: all 5"},
         "   Setting characters to ordered\n   Expecting ;\n   Instead found '5' in command 'Ctype'\n",
         "uuuuuuuuuuuu"},
        {{"ctype sideways: 9"}, "   Do not understand delimiter \"sideways\"\n", "uuuuuuuuuuuu"},
        {{"ctype dollo: 9 9"},
         "   Setting characters to dollo\n   Character 9 defined more than once\n   Error in command \"Ctype\"\n",
         "uuuuuuuuuuuu"},
        {{"ctype ordered: 9-12\\1"}, "   Setting characters to ordered\n   Improperly formatted ctype\n",
         "uuuuuuuuuuuu"},
        {{"ctype ordered: 13"},
         "   Setting characters to ordered\n   Character number 13 is out of range (should be between 1 and 12)\n",
         "uuuuuuuuuuuu"},
    };
    for (const TypeCase &c : cases) {
        std::vector<std::string> lines = c.lines;
        // charstat comes last, so with n commands its output is out[n] and that of the command
        // under test is out[n - 1]; what earlier commands printed is not compared.
        lines.push_back("charstat");
        std::vector<std::string> out = Session(lines);
        size_t n = c.lines.size();
        EXPECT_EQ(out[n - 1], c.messages) << c.lines.back();
        EXPECT_EQ(OrderMarks(out[n]), c.orders) << c.lines.back();
    }
}

TEST(Ctype, OtherDataTypesStayUnordered)
{
    std::vector<std::string> out =
        SessionWith(TypesFixture(), {"ctype ordered: all", "charstat", "ctype unordered: all"});
    // One refusal line per data type, though the matrix has two characters of each refused type,
    // and no stop before the standard character 9 is reached.
    EXPECT_EQ(out[0], "   Setting characters to ordered\n"
                      "   Ctype not applied to RNA states which must be unordered\n"
                      "   Ctype not applied to amino acid states which must be unordered\n"
                      "   Ctype not applied to restriction site states which must be unordered\n"
                      "   Ctype not applied to continuous characters\n"
                      "   Ctype was applied to 1 standard characters\n");
    EXPECT_EQ(OrderMarks(out[1]), "uuuuuuuuo");
    // Unordered is allowed for each data type, so no refusal is printed and the count takes in all
    // nine characters, also those that are not standard.
    EXPECT_EQ(out[2], "   Setting characters to unordered\n   Ctype was applied to 9 standard characters\n");
}

const char *const kPairsHead = "   Defining character pairings:\n\n      Pair --  First Second \n";
const char *const kOverwrite = "   Character pairs have been previously defined \n   Now overwriting old pairings\n";
const char *const kPairsDone = "\n   Successfully defined character pairings\n";
const char *const kUnpaired = "- - - - - - - - - - - -";

struct PairCase {
    std::vector<std::string> lines;
    std::string messages;    // of the last line
    // A pair shows from both sides, so 3:7 puts 7 in third place and 3 in seventh.
    const char *couplings;   // then, per character
};

TEST(Pairs, PairsAreReplacedAsAWholeAndStoredOnlyAtTheSemicolon)
{
    // The table row of a pair is printed while it is being read, so the text in front of an error
    // tells how far the command got. For 1:1 the first 1 is already printed when the second is
    // refused; for "1:2, 2:3" the repeated 2 comes first in its pair and is refused before row 2
    // is begun.
    const PairCase cases[] = {
        {{"pairs 1:2, 3:4"},
         std::string(kPairsHead) + "         1 --      1      2\n         2 --      3      4\n" + kPairsDone,
         "2 1 4 3 - - - - - - - -"},
        {{"pairs 3:7"}, std::string(kPairsHead) + "         1 --      3      7\n" + kPairsDone,
         "- - 7 - - - 3 - - - - -"},
        {{"pairs 8 : 1"}, std::string(kPairsHead) + "         1 --      8      1\n" + kPairsDone,
         "8 - - - - - - 1 - - - -"},
        {{"pairs 1:2, 3:4", "pairs 5:6"},
         std::string(kOverwrite) + kPairsHead + "         1 --      5      6\n" + kPairsDone,
         "- - - - 6 5 - - - - - -"},
        {{"pairs 1:2, 2:3"},
         std::string(kPairsHead) + "         1 --      1      2\n" +
             "\n   Character number 2 has already been included in a pairing\n",
         kUnpaired},
        {{"pairs 1:1"},
         std::string(kPairsHead) + "         1 --      1  " +
             "\n   Character number 1 has already been included in a pairing\n",
         kUnpaired},
        {{"pairs 1:13"},
         std::string(kPairsHead) + "         1 --      1  " +
             "\n   Character number 13 is out of range (should be between 1 and 12)\n",
         kUnpaired},
        {{"pairs 7:9"},
         std::string(kPairsHead) + "         1 --      7  " +
             "\n  Pairings may only include nucleotide data\n  Character 9 is a \"standard\" character\n",
         kUnpaired},
        // an error clears every pair, those of earlier commands too
        {{"pairs 5:6", "pairs 1:13"},
         std::string(kOverwrite) + kPairsHead + "         1 --      1  " +
             "\n   Character number 13 is out of range (should be between 1 and 12)\n",
         kUnpaired},
        // stopped by the dispatcher after a pair and a half: no pairs at all
        {{"pairs 5:6", "pairs 1:2, 3"},
         std::string(kOverwrite) + kPairsHead + "         1 --      1      2\n         2 --      3  " +
             "   Expecting  :\n",
         kUnpaired},
        // ... so the next command starts afresh and may name those characters
        {{"pairs 1:2, 3", "pairs 1:2"}, std::string(kPairsHead) + "         1 --      1      2\n" + kPairsDone,
         "2 1 - - - - - - - - - -"},
    };
    for (const PairCase &c : cases) {
        std::vector<std::string> lines = c.lines;
        lines.push_back("charstat");
        std::vector<std::string> out = Session(lines);
        size_t n = c.lines.size();
        EXPECT_EQ(out[n - 1], c.messages) << c.lines.back();
        EXPECT_EQ(Couplings(out[n]), c.couplings) << c.lines.back() << "\n" << out[n];
    }
}

TEST(Pairs, OnlyNucleotideCharacters)
{
    // All four run in one session. Each refused command has already taken character 1 as its first
    // member, yet the last one may pair it and prints no overwrite notice, which shows that a
    // refusal leaves nothing behind.
    std::vector<std::string> out = SessionWith(TypesFixture(), {"pairs 1:3", "pairs 1:5", "pairs 1:7", "pairs 2:1"});
    const std::string row = std::string(kPairsHead) + "         1 --      1  \n  Pairings may only include nucleotide data\n";
    EXPECT_EQ(out[0], row + "  Character 3 is an amino acid character\n");
    EXPECT_EQ(out[1], row + "  Character 5 is a restriction site character\n");
    EXPECT_EQ(out[2], row + "  Character 7 is a continuously varying character\n");
    EXPECT_EQ(out[3], std::string(kPairsHead) + "         1 --      2      1\n" + kPairsDone);
}

struct BreakCase {
    std::vector<std::string> lines;
    const char *messages;   // of the last line
    // As Breaks returns it: a 'b' in place k, counted from 1, stands for a break after character
    // k.
    const char *breaks;     // then, per character
};

TEST(Databreaks, BreaksAccumulateUntilAnError)
{
    // The messages speak of all breaks in force, not just those newly given, and sort them: 10 and
    // 2, then 8, are reported as 2 8 10. An out-of-range number clears the earlier breaks too, so
    // neither 3 nor 5 is left after "5 0". Character 12 gets its break with a note, and charstat
    // then prints the break line below its last character.
    const BreakCase cases[] = {
        {{"databreaks 4"}, "   One data break found after character 4 \n   Successfully defined one break in data\n",
         "...b........"},
        {{"databreaks 3 5"},
         "   2 data breaks found after characters: 3 5 \n   Successfully defined 2 breaks in data\n",
         "..b.b......."},
        {{"databreaks 10 2", "databreaks 8"},
         "   3 data breaks found after characters: 2 8 10 \n   Successfully defined 3 breaks in data\n",
         ".b.....b.b.."},
        {{"databreaks 12"},
         "   Character number 12 is the last character. Cladora will define the\n"
         "   break, even though it doesn't make too much sense.\n"
         "   One data break found after character 12 \n   Successfully defined one break in data\n",
         "...........b"},
        {{"databreaks 3", "databreaks 5 0"}, "   Character number 0 is out of range (should be between 1 and 12)\n",
         "............"},
        {{"databreaks 3", "databreaks 13"}, "   Character number 13 is out of range (should be between 1 and 12)\n",
         "............"},
        // stopped by the dispatcher: the earlier breaks stay, none of this command's
        {{"databreaks 3", "databreaks 5 x"},
         "   Expecting ; or <number>\n   Instead found 'x' in command 'Databreaks'\n", "..b........."},
    };
    for (const BreakCase &c : cases) {
        std::vector<std::string> lines = c.lines;
        lines.push_back("charstat");
        std::vector<std::string> out = Session(lines);
        size_t n = c.lines.size();
        EXPECT_EQ(out[n - 1], c.messages) << c.lines.back();
        EXPECT_EQ(Breaks(out[n]), c.breaks) << c.lines.back() << "\n" << out[n];
    }
}

}  // namespace
