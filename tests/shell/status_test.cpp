// The status displays: showmatrix, charstat and taxastat, line for line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/sets_session.h"

namespace {

// A DNA matrix of two taxa t1, t2 and n characters.
std::string DnaMatrix(int n, std::string *row1, std::string *row2)
{
    // The first row changes base at every character and the second at every third: ACGTACGT
    // against AAACCCGG. Since the rows differ, swapped taxa or shifted columns show up in the
    // output.
    const char *bases = "ACGT";
    // The rows are replaced and not extended, because a caller may pass the same strings again, as
    // the pause test does for its batch run.
    row1->clear();
    row2->clear();
    for (int i = 0; i < n; i++) {
        *row1 += bases[i % 4];
        *row2 += bases[(i / 3) % 4];
    }
    // The caller gets the rows through the pointers as well as in the file text, so it can cut its
    // expected output from them.
    return "#NEXUS\nbegin data;\n  dimensions ntax=2 nchar=" + std::to_string(n) +
           ";\n  format datatype=dna;\n  matrix\n  t1 " + *row1 + "\n  t2 " + *row2 + "\n  ;\nend;\n";
}

// Puts the text into a temporary directory as m.nex and returns the path that SessionWith takes as
// its data file.
std::string WriteMatrix(const std::string &content)
{
    return WriteFile(MakeTempDir(), "m.nex", content);
}

// Names are padded to the longest one, allium, plus two blanks. Gamma shows an ambiguous R and a
// gap, delta a missing nucleotide as '?', and taxon 3 a missing standard state as N.
TEST(Showmatrix, TheFixtureWithAmbiguousMissingAndGapCells)
{
    std::vector<std::string> out = Session({"showmatrix"});
    EXPECT_EQ(out[0], "           1\n"
                      "   alpha   ACGTACGT0101\n"
                      "   beta    ACGTACGT0111\n"
                      "   gamma   ACGRAC-T0121\n"
                      "   delta   ACGTACG?1012\n"
                      "   3       ACGTTCGT1N12\n"
                      "   allium  ACGTTCGA2112\n"
                      "\n");
}

// Excluded characters and deleted taxa must still be shown, so the matrix is displayed after one
// of each. The output of showmatrix is out[2] because each command has its own entry.
TEST(Showmatrix, BlocksOfFiftyCharacters)
{
    std::string r1, r2;
    std::string path = WriteMatrix(DnaMatrix(120, &r1, &r2));
    std::vector<std::string> out = SessionWith(path, {"exclude 3", "delete 2", "showmatrix"});
    std::string expected;
    // 120 characters make blocks of 50, 50 and 20, starting at characters 1, 51 and 101.
    for (int start : {0, 50, 100}) {
        // The position counts from 1. Its seven blanks match the three of indent, the two-letter
        // name and the two blanks after it, so the number stands above the first column.
        expected += "       " + std::to_string(start + 1) + "\n";
        expected += "   t1  " + r1.substr(start, 50) + "\n";
        expected += "   t2  " + r2.substr(start, 50) + "\n";
        expected += "\n";
    }
    EXPECT_EQ(out[2], expected);
    // Makes sure the data really end in a short block. Without one, the clipping by substr in the
    // loop above would go untested.
    EXPECT_EQ(r1.substr(100).size(), 20u);
}

// Five data types in one matrix, so every column has to be shown and described by the type of its
// own part.
TEST(Showmatrix, ContinuousValuesAndOtherTypes)
{
    std::string path = WriteMatrix("#NEXUS\nbegin data;\n  dimensions ntax=2 nchar=9;\n"
                                   "  format datatype=mixed(rna:1-2,protein:3-4,restriction:5-6,continuous:7-8,"
                                   "standard:9) missing=? gap=-;\n"
                                   "  matrix\n  a ACND01 1.5 2 0\n  b AC?D0? -1.5 0.25 1\n  ;\nend;\n");
    std::vector<std::string> out = SessionWith(path, {"showmatrix", "charstat"});
    // A continuous value fills six places with two decimals and the next cell follows directly, so
    // "0.251" is 0.25 and then the standard state 1. The '?' of beta's counterpart b stays '?' in
    // protein but turns into N at restriction site 6.
    EXPECT_EQ(out[0], "      1\n"
                      "   a  ACND01  1.50  2.000\n"
                      "   b  AC?D0N -1.50  0.251\n"
                      "\n");
    // Character 3 is MissAmbig because of the '?' in row b; the N in row a is an amino acid. The
    // last expected line stops after "Included", so the rest of the continuous row is left open.
    EXPECT_TRUE(HasLines(out[1], "      1 --    RNA   4  Included       None Unord    1\n"
                                 "      2 --    RNA   4  Included       None Unord    1\n"
                                 "      3 --   Prot  20  Included  MissAmbig Unord    2\n"
                                 "      4 --   Prot  20  Included       None Unord    2\n"
                                 "      5 --   Rest   2  Included       None Unord    3\n"
                                 "      6 --   Rest   2  Included  MissAmbig Unord    3\n"
                                 "      7 --   Cont Inf  Included"))
        << out[1];
    EXPECT_TRUE(HasLines(out[1], "      9 --  Stand   2  Included       None Unord    5\n")) << out[1];
}

// Each command before charstat changes one part of the display: a second partition column, an
// excluded character, two order types, a coupled pair and the dashed line after character 4.
TEST(Charstat, EveryColumnOfTheFixture)
{
    // The partition has to be defined before "set partition" can select it. Charstat is the eighth
    // command, hence out[7].
    std::vector<std::string> out = Session({"partition bygene = 2: 1-8, 9-12", "exclude 2", "ctype ordered: 9",
                                            "ctype irreversible: 12", "pairs 3:7", "databreaks 4",
                                            "set partition=bygene", "charstat"});
    // Both partitions cut between characters 8 and 9, one by data type and one by its definition,
    // so their columns agree. Character 12 counts 3 states although only 1 and 2 occur in it,
    // since states are counted from 0 up to the highest.
    EXPECT_EQ(out[7], "   2 character partitions defined:\n"
                      "      Partition 1 (\"Default\") divides the characters into 2 parts\n"
                      "      Partition 2 (\"bygene\") divides the characters into 2 parts\n"
                      "      Current partition is \"bygene\"\n"
                      "\n"
                      "   Showing character status:\n"
                      "\n"
                      "                                                    Partition(s)\n"
                      "      #      Type      In/Out    Ambiguity Order    1  2\n"
                      "   -----------------------------------------------------\n"
                      "      1 --    DNA   4  Included       None Unord    1  1\n"
                      "      2 --    DNA   4  Excluded       None Unord    1  1\n"
                      "      3 --    DNA   4  Included       None Unord    1  1 (coupled with 7)\n"
                      "      4 --    DNA   4  Included  MissAmbig Unord    1  1\n"
                      "        - - - - - - - - - - - - - - - - - - - -  \n"
                      "      5 --    DNA   4  Included       None Unord    1  1\n"
                      "      6 --    DNA   4  Included       None Unord    1  1\n"
                      "      7 --    DNA   4  Included  MissAmbig Unord    1  1 (coupled with 3)\n"
                      "      8 --    DNA   4  Included  MissAmbig Unord    1  1\n"
                      "      9 --  Stand   3  Included       None   Ord    2  2\n"
                      "     10 --  Stand   2  Included  MissAmbig Unord    2  2\n"
                      "     11 --  Stand   3  Included       None Unord    2  2\n"
                      "     12 --  Stand   3  Included       None Irrev    2  2\n");
}

// With a single part the heading uses the singular, says that the partition does not divide the
// characters, and leaves one partition column in the table.
TEST(Charstat, OnePartitionThatDoesNotDivide)
{
    std::string r1, r2;
    std::vector<std::string> out = SessionWith(WriteMatrix(DnaMatrix(3, &r1, &r2)), {"charstat"});
    EXPECT_EQ(out[0], "   1 character partition defined:\n"
                      "      Partition 1 (\"Default\") does not divide the characters\n"
                      "      Current partition is \"Default\"\n"
                      "\n"
                      "   Showing character status:\n"
                      "\n"
                      "                                                    Partition(s)\n"
                      "      #      Type      In/Out    Ambiguity Order    1\n"
                      "   --------------------------------------------------\n"
                      "      1 --    DNA   4  Included       None Unord    1\n"
                      "      2 --    DNA   4  Included       None Unord    1\n"
                      "      3 --    DNA   4  Included       None Unord    1\n");
}

// Interactive use without autoclose waits after every 100th character; the
// answer is a line of its own, not a command.
TEST(Charstat, PausesAfterEveryHundredCharactersUnlessAutoclose)
{
    // 250 characters reach the pause after 100 and after 200, and the remaining 50 end without
    // one. That is why two pauses are expected and two answers supplied.
    std::string r1, r2;
    std::string path = WriteMatrix(DnaMatrix(250, &r1, &r2));
    const char *pause = "   Hit return key to continue  ";

    std::string whole;
    std::vector<std::string> out = SessionWith(path, {"charstat", "an answer", "also answered", "version"}, &whole);
    EXPECT_EQ(CountOf(whole, pause), 2) << whole;
    // The pause text has no line end of its own, so the row for character 101 continues on the
    // same line.
    EXPECT_TRUE(HasLines(out[0], "    100 --    DNA   4  Included       None Unord    1\n"
                                 "   Hit return key to continue      101 --    DNA   4"))
        << out[0];
    EXPECT_TRUE(HasLines(out[0], "    200 --    DNA   4  Included       None Unord    1\n"
                                 "   Hit return key to continue      201 --    DNA   4"))
        << out[0];
    EXPECT_FALSE(HasLines(whole, "Cladora > an answer")) << whole;
    // Shows that the pauses took exactly two input lines. A third pause would have swallowed
    // "version", and its output would be absent.
    EXPECT_EQ(CountOf(whole, "   Version   "), 1) << whole;

    std::string closed;
    // The output per command is not needed here; the checks read the whole text through closed.
    SessionWith(path, {"set autoclose=yes", "charstat"}, &closed);
    EXPECT_EQ(CountOf(closed, pause), 0) << closed;
    // The last row proves that the table ran to its end, so the missing pauses are not due to a
    // listing cut short.
    EXPECT_TRUE(HasLines(closed, "    250 --    DNA   4")) << closed;

    // a batch run closes automatically
    std::string dir = MakeTempDir();
    // Charstat stands after the data block in the same file, so it runs as part of the batch with
    // nobody there to answer a pause.
    WriteFile(dir, "m.nex", DnaMatrix(250, &r1, &r2) + "charstat;\n");
    CldResult batch = RunCld({"m.nex"}, "", dir);
    EXPECT_EQ(batch.status, 0) << batch.out;
    EXPECT_EQ(CountOf(batch.out, pause), 0) << batch.out;
    EXPECT_TRUE(HasLines(batch.out, "    250 --    DNA   4")) << batch.out;
}

// Without constraints the constraint list and its columns are left out altogether. No outgroup is
// set either, and the arrow then stands at taxon 1. The taxon named "3" is number 5, so name and
// number must not be confused.
TEST(Taxastat, WithoutConstraints)
{
    std::vector<std::string> out = Session({"taxastat"});
    EXPECT_EQ(out[0], "   Showing taxon status:\n"
                      "\n"
                      "     Number of taxa        = 6 (all of which are included)\n"
                      "     Number of constraints = 0\n"
                      "\n"
                      "     Taxon           Inclusion   \n"
                      "   ---------------------------\n"
                      " ->   1 (alpha)   -- Included    \n"
                      "      2 (beta)    -- Included    \n"
                      "      3 (gamma)   -- Included    \n"
                      "      4 (delta)   -- Included    \n"
                      "      5 (3)       -- Included    \n"
                      "      6 (allium)  -- Included    \n"
                      "\n"
                      "   Arrow indicates current outgroup\n");
}

TEST(Taxastat, ConstraintsDeletedTaxaAndTheOutgroup)
{
    // Gamma joins both constraints before it is deleted, so the table has to show a deleted taxon
    // that is still a member.
    std::vector<std::string> out =
        Session({"constraint c1 1 = beta gamma", "constraint wide 1 = 1-4", "delete 3", "outgroup 2", "taxastat"});
    // A star marks membership: c1 holds taxa 2 and 3, wide holds 1 to 4. Deletion lowers the
    // included count from 6 to 5 but leaves gamma's two stars, and the arrow follows the outgroup
    // to taxon 2.
    EXPECT_EQ(out[4], "   Showing taxon status:\n"
                      "\n"
                      "     Number of taxa        = 6 (of which 5 are included)\n"
                      "     Number of constraints = 2\n"
                      "\n"
                      "      1 -- Trees with constraint \"c1\" are infinitely\n"
                      "           more probable than those without \n"
                      "      2 -- Trees with constraint \"wide\" are infinitely\n"
                      "           more probable than those without \n"
                      "\n"
                      "                                   Constraints\n"
                      "     Taxon           Inclusion     1  2\n"
                      "   -------------------------------------\n"
                      "      1 (alpha)   -- Included      .  *\n"
                      " ->   2 (beta)    -- Included      *  *\n"
                      "      3 (gamma)   -- Deleted       *  *\n"
                      "      4 (delta)   -- Included      .  *\n"
                      "      5 (3)       -- Included      .  .\n"
                      "      6 (allium)  -- Included      .  .\n"
                      "\n"
                      "   Arrow indicates current outgroup\n");
}

// Inside a private block of a file the messages carry the block's indent,
// and a set list may go on over several lines.
TEST(SetCommandsInFiles, IndentAndCommandsOverSeveralLines)
{
    // Runs the program on whole files, as the indent and the commands that span lines only come
    // about when a block is read.
    std::string dir = MakeTempDir();
    std::string data = ReadFileText(SetsFixture());
    // A line end inside the list only separates its items; the semicolon ends the command. The
    // exclude that follows uses the new charset by name, so it must already be defined.
    WriteFile(dir, "f.nex", data + "begin cladora;\n  charset first =\n    1-3\n    9;\n  exclude first;\nend;\n");
    CldResult r = RunCld({"f.nex"}, "", dir);
    EXPECT_EQ(r.status, 0) << r.out;
    // Block messages are indented by three blanks and those of the commands inside the block by
    // six.
    EXPECT_TRUE(HasLines(r.out, "   Reading Cladora block\n      Defining charset called first\n"
                                "      Excluding character(s)\n   Exiting Cladora block\n"))
        << r.out;

    // an error in a batch run ends it
    WriteFile(dir, "g.nex", data + "begin cladora;\n  exclude 3 3;\n  exclude 4;\nend;\n");
    CldResult g = RunCld({"g.nex"}, "", dir);
    EXPECT_EQ(g.status, 1) << g.out;
    // Naming character 3 twice is the error. The announcement comes out before the list is
    // checked, so it appears even for the failing command.
    EXPECT_TRUE(HasLines(g.out, "      Excluding character(s)\n      Character 3 defined more than once\n"
                                "      Error in command \"Exclude\"\n"))
        << g.out;
    // A second announcement would mean that "exclude 4" still ran after the error.
    EXPECT_EQ(CountOf(g.out, "Excluding character(s)"), 1) << g.out;
}

}  // namespace
