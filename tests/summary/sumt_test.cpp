// sumt for one run through the real program: the bipartitions of tree files
// against DendroPy's (tests/summary/sumt_oracle.py, its output in
// sumt_oracle.txt), the partition file and the screen table, rooting at the
// outgroup, pruned and absent taxa, the last of several blocks with a
// burn-in, the refusals of bad tree files and the edge cases of the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "summary/sumtfiles.h"

using namespace sumtfiles;

namespace {

// A directory with the data block and the given tree files.
std::string TreeDir(const std::vector<std::pair<std::string, std::string>> &files)
{
    // data.nex is written with every set of files, since Session executes it by that name before
    // the commands under test.
    std::string dir = MakeTempDir();
    WriteFile(dir, "data.nex", DataFile());
    for (const auto &[name, text] : files)
        WriteFile(dir, name, text);
    return dir;
}

// Reads the data, runs the commands and quits; the whole screen.
std::string Session(const std::string &dir, const std::string &commands)
{
    // Commands run with dir as the working directory, so file names in them are relative to it.
    // The status has to be 0 even when a command is refused: a refusal is reported on the screen
    // and the session goes on to quit.
    CldResult r = RunCld({}, "execute data.nex\n" + commands + "\nquit\n", dir);
    // Under the sanitizer build a report goes to the error stream.
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

// Every oracle row is a row of the file, with the same count and
// probability and the same mean and variance to the six printed decimals.
void ExpectRowsEqual(const PartRows &expected, const PartsFile &parts, bool brlens)
{
    // Equal sizes together with every expected row being found mean that the file holds no extra
    // partitions.
    EXPECT_EQ(parts.rows.size(), expected.size());
    for (const auto &[part, row] : expected) {
        auto found = parts.rows.find(part);
        ASSERT_NE(found, parts.rows.end()) << part;
        EXPECT_EQ(found->second.num, row.num) << part;
        EXPECT_EQ(found->second.prob, row.prob) << part;
        if (brlens) {
            // A value printed to six decimals is off by up to 0.5e-6, so two of them can differ by
            // one in the last digit; 1.5e-6 allows that with a margin.
            EXPECT_NEAR(found->second.mean, row.mean, 1.5e-6) << part;
            EXPECT_NEAR(found->second.var, row.var, 1.5e-6) << part;
        }
    }
    // IDs count from 1 in the order of decreasing counts.
    for (size_t i = 0; i < parts.ids.size(); i++) {
        EXPECT_EQ(parts.ids[i], (int)i + 1);
        if (i > 0) {
            EXPECT_GE(parts.nums[i - 1], parts.nums[i]);
        }
    }
}

// The attribute makes the compiler check the arguments against the format, as for printf. It
// stands on a separate declaration because GCC does not take it after the declarator of a
// definition.
std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts off what does not fit in 512 characters, so this serves for single table
    // rows, not for long text.
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

// The oracle's rows hold for its own copies of the tree files. If a writer here and a copy drift
// apart, this test shows that the cause lies in the input and not in how sumt counts.
TEST(SumtFiles, WriterMatchesTheOraclesCopy)
{
    // The oracle read exactly the files these tests write.
    std::string data = std::string(CLD_TEST_DATA) + "/summary/";
    EXPECT_EQ(UnrootedFile(false), ReadFileText(data + "sumt_mixed.t"));
    EXPECT_EQ(UnrootedFile(true), ReadFileText(data + "sumt_foreign.t"));
    EXPECT_EQ(RootedFile(), ReadFileText(data + "sumt_rooted.t"));
    EXPECT_EQ(ManyCladesFile(), ReadFileText(data + "sumt_many_clades.t"));
}

// Thousands of distinct clades, each met as a new pair of clades or again:
// the table of the pairs met fills and starts over, and every
// count and length statistic stays as the oracle finds them.
TEST(Sumt, ManyDistinctCladesAreCountedAsTheOracleCountsThem)
{
    // TreeDir is passed over because it writes the usual data block, and these trees go with one
    // of their own.
    std::string dir = MakeTempDir();
    WriteFile(dir, "data.nex", ManyCladesDataFile());
    WriteFile(dir, "x.t", ManyCladesFile());
    // Every partition is shown, down to those of one tree.
    Session(dir, "sumt filename=x nruns=1 displaygeq=0");
    ExpectRowsEqual(OracleRows("many_clades"), ReadParts(dir + "/x.parts"), true);
}

// foreign picks which of two ways of writing the same unrooted trees is used. commands run between
// reading the data and sumt, and must end in a line break if not empty, since sumt is appended
// directly.
struct UnrootedCase {
    const char *name;
    bool foreign;
    const char *commands;     // before sumt
};

void PrintTo(const UnrootedCase &c, std::ostream *os)
{
    *os << c.name;
}

class SumtUnrooted : public ::testing::TestWithParam<UnrootedCase> {};

// A split of the taxa does not depend on where an unrooted tree is rooted or how its basal
// elements are written, so the three cases share one set of oracle rows. The case rooted at Eps
// has to print the same dots and stars as the others.
TEST_P(SumtUnrooted, RowsEqualTheOracle)
{
    std::string dir = TreeDir({{"x.t", UnrootedFile(GetParam().foreign)}});
    std::string out = Session(dir, std::string(GetParam().commands) + "sumt filename=x nruns=1");
    EXPECT_TRUE(HasLines(out, "   Found one tree block in file \"x.t\" with 100 trees in last block\n")) << out;
    EXPECT_TRUE(HasLines(out, "   Read 100 trees from last tree block (sampling 100 of them)\n")) << out;
    PartsFile parts = ReadParts(dir + "/x.parts");
    ExpectRowsEqual(OracleRows("mixed"), parts, true);
}

INSTANTIATE_TEST_SUITE_P(Forms, SumtUnrooted,
                         ::testing::Values(UnrootedCase{"AsARunWritesThem", false, ""},
                                           UnrootedCase{"WithACladeAsThirdBasalElement", true, ""},
                                           UnrootedCase{"RootedAtEps", false, "outgroup Eps\n"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Sumt, PartitionFileAndScreenTableLines)
{
    std::string dir = TreeDir({{"x.t", UnrootedFile(false)}});
    std::string out = Session(dir, "sumt filename=x nruns=1");
    PartsFile parts = ReadParts(dir + "/x.parts");
    // Guards the range copied next. An identifier line, six key lines, a blank line and the column
    // names make nine lines, so the rows start at index 9.
    ASSERT_GE(parts.lines.size(), 9u);
    // Without a run in this session there is no run identifier.
    std::vector<std::string> head(parts.lines.begin(), parts.lines.begin() + 9);
    EXPECT_EQ(head, (std::vector<std::string>{"[ID: None Available]", "[   ID     = Partition ID number]",
                                              "[   PART   = Description of partition in .* format]",
                                              "[   NUM    = Number of trees sampled with the partition]",
                                              "[   PROB   = Posterior probability of the partition]",
                                              "[   BRLEN  = Mean branch length]", "[   VAR    = Variance of branch length]",
                                              "", "ID\tPART\tNUM\tPROB\tBRLEN\tVAR"}));

    EXPECT_TRUE(HasLines(out, "   Summary statistics for taxon bipartitions:                                \n"
                              "\n"
                              "   ID -- Partition  #obs   Probab.   Mean(v)   Var(v) \n"
                              "   ---------------------------------------------------\n"))
        << out;
    EXPECT_TRUE(HasLines(out, "      1 -- Alpha\n      2 -- Beta\n      3 -- Gamma\n      4 -- Delta\n      5 -- Eps\n"))
        << out;
    // Every row of the file is a row of the screen table, in the same order.
    std::string table;
    // Rebuilds the screen rows from the file: a line is read back with sscanf and printed in the
    // screen's widths. For five taxa the partition has 5 characters, within the 15 that %15s lets
    // into part.
    for (size_t i = 9; i < parts.lines.size(); i++) {
        int id, num;
        char part[16];
        double prob, mean, var;
        // All six columns have to be converted, or values printed in the next step would be unset.
        ASSERT_EQ(sscanf(parts.lines[i].c_str(), "%d\t%15s\t%d\t%lf\t%lf\t%lf", &id, part, &num, &prob, &mean, &var), 6);
        table += Format("   %2d -- %s      %4d  %1.6lf  %1.6lf  %1.6lf\n", id, part, num, prob, mean, var);
    }
    // The rows are joined and followed by the closing rule, so a gap or a row out of place on the
    // screen is noticed.
    EXPECT_TRUE(HasLines(out, table + "   ---------------------------------------------------\n\n")) << out;
    EXPECT_TRUE(HasLines(out, "   Clade credibility values:\n")) << out;
}

// delete comes before sumt, while the tree file still holds all five taxa. Eps is left out of the
// numbered listing and cut from the trees before their partitions are counted, so the rows are
// those of trees of four taxa.
TEST(Sumt, DeletedTaxaArePrunedAndListed)
{
    std::string dir = TreeDir({{"x.t", UnrootedFile(false)}});
    std::string out = Session(dir, "delete Eps\nsumt filename=x nruns=1");
    EXPECT_TRUE(HasLines(out, "   The following species was pruned from trees:\n      Eps\n\n")) << out;
    EXPECT_TRUE(HasLines(out, "      1 -- Alpha\n      2 -- Beta\n      3 -- Gamma\n      4 -- Delta\n")) << out;
    // The name does occur in the list of pruned species, so the search is for the form of the
    // numbered listing.
    EXPECT_EQ(CountOf(out, " -- Eps"), 0) << out;
    ExpectRowsEqual(OracleRows("pruned_eps"), ReadParts(dir + "/x.parts"), true);
}

TEST(Sumt, TheOutgroupItselfDeleted)
{
    // Alpha is the outgroup; the lowest taxon left, Beta, takes its place.
    std::string dir = TreeDir({{"x.t", UnrootedFile(false)}});
    std::string out = Session(dir, "delete Alpha\nsumt filename=x nruns=1");
    EXPECT_TRUE(HasLines(out, "   The following species was pruned from trees:\n      Alpha\n\n")) << out;
    ExpectRowsEqual(OracleRows("pruned_alpha"), ReadParts(dir + "/x.parts"), true);
}

// Covers the plural wording: the number of species, "were" for "was", and the names joined by
// "and" on one line.
TEST(Sumt, TwoDeletedTaxaAreListedAsOneSentence)
{
    std::string dir = TreeDir({{"x.t", UnrootedFile(false)}});
    std::string out = Session(dir, "delete Beta Eps\nsumt filename=x nruns=1");
    EXPECT_TRUE(HasLines(out, "   The following 2 species were pruned from trees:\n      Beta and Eps\n\n")) << out;
}

// Absent is told apart from pruned: Eps was not deleted, it just does not occur in a tree. It
// loses its place in the partitions as well, which are four characters long.
TEST(Sumt, ATaxonMissingFromEveryTreeIsListedAsAbsent)
{
    std::string dir = TreeDir({{"a.t", Header() + "   tree a = (1,2,(3,4));\n   tree b = (1,3,(2,4));\nend;\n"}});
    std::string out = Session(dir, "sumt filename=a nruns=1");
    EXPECT_TRUE(HasLines(out, "   The following species was absent from trees:\n      Eps\n\n")) << out;
    EXPECT_TRUE(HasLines(out, "   List of taxa in bipartitions:                                                 \n"
                              "                                                                                   \n"
                              "      1 -- Alpha\n      2 -- Beta\n      3 -- Gamma\n      4 -- Delta\n"
                              "                                                                                   \n"))
        << out;
    PartsFile parts = ReadParts(dir + "/a.parts");
    // Gamma and Delta are together in tree a, Beta and Delta in tree b, so each pair counts once.
    // The split of Alpha from the other three is Alpha's own branch, which both trees have.
    EXPECT_EQ(parts.rows["..**"].num, 1);
    EXPECT_EQ(parts.rows[".*.*"].num, 1);
    EXPECT_EQ(parts.rows[".***"].num, 2);
}

TEST(Sumt, RootedTreesWithoutLengthsGiveClades)
{
    std::string dir = TreeDir({{"r.t", RootedFile()}});
    std::string out = Session(dir, "sumt filename=r nruns=1");
    PartsFile parts = ReadParts(dir + "/r.parts");
    // Without lengths the two columns for them are left out of file and screen alike, and the
    // comparison with the oracle passes over mean and variance.
    EXPECT_FALSE(parts.hasBrlens);
    EXPECT_NE(std::find(parts.lines.begin(), parts.lines.end(), "ID\tPART\tNUM\tPROB"), parts.lines.end());
    EXPECT_EQ(CountOf(ReadFileText(dir + "/r.parts"), "BRLEN"), 0);
    ExpectRowsEqual(OracleRows("rooted"), parts, false);
    EXPECT_TRUE(HasLines(out, "   ID -- Partition  #obs   Probab.\n   -------------------------------\n")) << out;
}

TEST(Sumt, OnlyTheLastBlockIsReadAndTheBurnInCountsItsStatements)
{
    // The first block holds topology 3 only; the last block four trees of
    // topology 1 and then six of topology 0, and the burn-in skips the four.
    std::string first = Header();
    for (int i = 0; i < 5; i++)
        first += TreeLine(i, "(1,(3,(2,5)),4)");
    first += "end;\n";
    // No "#NEXUS" here, as this block is appended to the first one in the same file.
    std::string last = "begin trees;\n";
    for (int i = 0; i < 4; i++)
        last += TreeLine(i, "((1,2),(3,4),5)");
    for (int i = 4; i < 10; i++)
        last += TreeLine(i, "(1,((2,3),4),5)");
    last += "end;\n";
    std::string dir = TreeDir({{"b.t", first + last}});
    std::string out = Session(dir, "sumt filename=b nruns=1 burnin=4");
    EXPECT_TRUE(HasLines(out, "   Found 2 tree blocks in file \"b.t\" with 10 trees in last block\n"
                              "   Only the 10 trees in last tree block will be summarized\n"))
        << out;
    // Ten statements less a burn-in of 4 leave 6; the five trees of the first block are not in
    // either number.
    EXPECT_TRUE(HasLines(out, "   Read 10 trees from last tree block (sampling 6 of them)\n")) << out;
    PartsFile parts = ReadParts(dir + "/b.parts");
    // The last block has no translate table, so the numbers are taxon numbers.
    ASSERT_EQ(parts.rows.count(".**.."), 1u);
    EXPECT_EQ(parts.rows[".**.."].num, 6);
    EXPECT_EQ(parts.rows.count("..**."), 0u);     // topology 1, burnt in
    EXPECT_EQ(parts.rows.count(".*..*"), 0u);     // topology 3, first block
}

// ---------------------------------------------------------------------------
// Refused files: the message, no output file, and then a good sumt and a
// quit that finds nothing left allocated.
// ---------------------------------------------------------------------------
struct BadFile {
    const char *name;
    std::string text;          // the file bad.t ("" = none)
    std::string settings;      // on the sumt line
    std::string expected;      // the lines of the message
};

void PrintTo(const BadFile &c, std::ostream *os)
{
    *os << c.name;
}

// Header opens the trees block with its translate table, so the numbers in trees are keys of that
// table, not taxon numbers.
std::string WithTrees(const std::string &trees)
{
    return Header() + trees + "end;\n";
}

// Without a translate table a label is looked up as a taxon name or taken as a taxon number, which
// leads to other messages than a label unknown to a table.
std::string Untranslated(const std::string &trees)
{
    return "#NEXUS\nbegin trees;\n" + trees + "end;\n";
}

const std::string kGoodTree = "   tree a = (1,(2,3),(4,5));\n";

// The cases fail at different stages. Those of structure, such as an open comment or no "end;",
// concern the file as a whole; those of labels, shape or differing taxa come up while the
// statements of the block are read.
std::vector<BadFile> BadFiles()
{
    // substr(7) drops the "#NEXUS" line of WithTrees so that a statement can stand before the
    // block. A burn-in of 3 with two trees exceeds the count; 2 does not, and ends with nothing
    // read in. Translation keys match in either case of letters, so C finds c, and the message for
    // an unknown taxon names the key E, not Zeta.
    return {
        {"MissingFile", "", "filename=nofile", "   Could not open file \"nofile.t\"\n"
                                               "   Make sure that 'Nruns' and 'Ntrees' are set correctly\n"},
        {"MissingFileNamedWithT", "", "filename=bad.t",
         "   Could not open file \"bad.t.t\"\n"
         "   You probably need to remove '.t' from 'Filename'\n"
         "   Also make sure that 'Nruns' and 'Ntrees' are set correctly\n"},
        {"NoEnd", Header() + kGoodTree, "",
         "   Unterminated tree block in file bad.t. You probably need to\n"
         "   add a new line to the end of the file with \"End;\" on it.\n"},
        {"OpenComment", WithTrees(kGoodTree) + "[ never closed\n", "", "   Unterminated comment in file bad.t\n"},
        {"EndOutsideABlock", "#NEXUS\nend;\n" + WithTrees(kGoodTree).substr(7), "",
         "   Found inappropriate \"End\" statement in file\n   Found formatting errors in file bad.t\n"},
        {"TreeOutsideABlock", "#NEXUS\ntree a = (1,2,3);\n" + WithTrees(kGoodTree).substr(7), "",
         "   Found a \"Tree\" statement that is not in a tree block\n   Found formatting errors in file bad.t\n"},
        {"NoTrees", WithTrees(""), "", "   No trees were found in last tree block of file bad.t\n"},
        {"BurninAboveTheCount", WithTrees(kGoodTree + kGoodTree), "burnin=3",
         "   No trees are sampled as the burnin exceeds the number of trees in last block\n"
         "   Try setting burnin to a number less than 2\n"},
        {"BurninEqualToTheCount", WithTrees(kGoodTree + kGoodTree), "burnin=2", "   No trees read in\n"},
        {"FourTopElements", WithTrees("   tree a = (1,2,3,(4,5));\n"), "", "\n   ERROR: Tree is not bifurcating\n"},
        {"ThreeInnerElements", WithTrees("   tree a = ((1,2,3),4,5);\n"), "", "   Tree is not bifurcating\n"},
        {"UnknownTaxon", Untranslated("   tree a = (Alpha,Beta,(Gamma,(Delta,Zeta)));\n"), "",
         "   Could not find taxon Zeta in list of taxa\n"},
        {"UnknownTranslationKey", WithTrees("   tree a = (1,2,(3,(4,6)));\n"), "",
         "   Could not find taxon 6 in list of translation taxa\n"},
        {"TranslatedToAnUnknownTaxon",
         "#NEXUS\nbegin trees;\n   translate a Alpha, b BETA, c gamma, d Delta, e Zeta;\n"
         "   tree a = (A,b,(C,(d,E)));\nend;\n",
         "", "   Could not find taxon E in list of taxa\n"},
        {"SameTaxonTwiceByName", Untranslated("   tree a = (Alpha,Beta,(Alpha,Gamma));\n"), "",
         "   Taxon name Alpha already used in tree\n"},
        {"SameTaxonTwiceByNumber", Untranslated("   tree a = (1,2,(1,3));\n"), "",
         "   Taxon name 1 has already been used in tree\n"},
        {"TaxonNumberZero", Untranslated("   tree a = (0,2,(3,(4,5)));\n"), "", "   Taxon number is out of range\n"},
        {"TaxonNumberAboveNtax", Untranslated("   tree a = (1,2,(3,(4,6)));\n"), "", "   Taxon number is out of range\n"},
        {"TaxonNumberBeyondAnInt", Untranslated("   tree a = (1,2,(3,(4,99999999999)));\n"), "",
         "   Taxon number is out of range\n"},
        {"SecondTranslate", WithTrees("   translate 1 Alpha;\n" + kGoodTree), "",
         "   A translation has already been defined for this tree block\n"},
        {"TooManyTranslateEntries",
         "#NEXUS\nbegin trees;\n   translate 1 Alpha, 2 Beta, 3 Gamma, 4 Delta, 5 Eps, 6 Alpha;\n" + kGoodTree + "end;\n",
         "", "   Too many entries in translation table\n"},
        {"RootedTreeThatDoesNotClose", WithTrees("   tree a = ((1,2),(3,(4,5));\n"), "",
         "   Tree is not rooted correctly\n"},
        {"TreeLackingATaxon", WithTrees(kGoodTree + "   tree b = (1,(2,3),4);\n"), "",
         "   Tree b in file bad.t does not hold the same taxa as the first sampled tree\n"},
        {"TreeRootedUnlikeTheFirst", WithTrees(kGoodTree + "   tree b = ((1,(2,3)),(4,5));\n"), "",
         "   Tree b in file bad.t is rooted, but the first sampled tree is unrooted\n"},
        {"SumtInsideTheBlock", WithTrees(kGoodTree + "   sumt;\n" + kGoodTree), "",
         "   Found the command \"sumt\" in the trees block of file bad.t; only tree and translate\n"
         "   statements are read from a tree file\n"},
        {"ExecuteInsideTheBlock", WithTrees("   tree a = (1,(2,3),(4,5)); execute data.nex;\n"), "",
         "   Found the command \"execute\" in the trees block of file bad.t; only tree and translate\n"},
        {"UnfinishedLastStatement", WithTrees("   tree a = (1,(2,3),(4,5))\n"), "",
         "   The last statement of the trees block in file bad.t is not complete\n"},
    };
}

class SumtRefuses : public ::testing::TestWithParam<BadFile> {};

TEST_P(SumtRefuses, WithItsMessageAndLeavesNothingBehind)
{
    const BadFile &c = GetParam();
    // good.t lies beside the bad file for the second sumt. With empty text bad.t is not written,
    // which is what the two missing-file cases need.
    std::vector<std::pair<std::string, std::string>> files = {{"good.t", WithTrees(kGoodTree)}};
    if (!c.text.empty())
        files.push_back({"bad.t", c.text});
    std::string dir = TreeDir(files);
    std::string settings = c.settings.find("filename=") == std::string::npos ? "filename=bad " + c.settings : c.settings;
    // Settings last from one sumt to the next, so the good run sets burnin back to 0 after cases
    // that raised it, while nruns=1 is carried over.
    std::string out = Session(dir, "sumt nruns=1 " + settings + "\nsumt filename=good burnin=0");

    EXPECT_TRUE(HasLines(out, c.expected)) << out;
    size_t failed = out.find("   Error in command \"Sumt\"\n");
    ASSERT_NE(failed, std::string::npos) << out;
    // An output file under either name would mean that writing had begun before the trees were
    // accepted.
    for (const char *suffix : {".parts", ".con", ".trprobs"}) {
        EXPECT_FALSE(FileExists(dir + "/bad" + std::string(suffix))) << suffix;
        EXPECT_FALSE(FileExists(dir + "/nofile" + std::string(suffix))) << suffix;
    }
    // The next sumt works, and quit finds nothing left allocated.
    size_t second = out.find("Summarizing trees in file \"good.t\"");
    ASSERT_NE(second, std::string::npos) << out;
    // The error has to lie before the good run, otherwise the second sumt could be the one that
    // failed.
    EXPECT_LT(failed, second) << out;
    EXPECT_NE(out.find("   Summary statistics for taxon bipartitions:", second), std::string::npos) << out;
    EXPECT_TRUE(FileExists(dir + "/good.parts"));
    // Counts over the whole session, quit included, since that is where arrays still allocated
    // would be reported.
    EXPECT_EQ(CountOf(out, "has not been freed"), 0) << out;
}

INSTANTIATE_TEST_SUITE_P(BadTreeFiles, SumtRefuses, ::testing::ValuesIn(BadFiles()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Sumt, AFailureInATreeStatementIsReportedAsSumts)
{
    // The dispatcher names sumt, not the tree statement it failed in.
    std::string dir = TreeDir({{"bad.t", WithTrees("   tree a = (1,2,(3,(4,6)));\n")}});
    std::string out = Session(dir, "sumt filename=bad nruns=1");
    // Statements of the trees block pass through the dispatcher as commands, so a failing tree
    // could be reported twice or under its own name; one line for Sumt is expected.
    EXPECT_EQ(CountOf(out, "Error in command \"Sumt\""), 1) << out;
    EXPECT_EQ(CountOf(out, "Error in command \"Tree\""), 0) << out;
}

TEST(Sumt, AnEarlierPartitionFileStaysWhenAFailureFollows)
{
    std::string dir = TreeDir({{"x.t", WithTrees(kGoodTree)}});
    WriteFile(dir, "x.parts", "earlier\n");
    // Replaces the good file by one whose second tree lacks Delta and Eps, so the failure comes
    // after one tree has been read. The earlier partition file stays as it was only if sumt does
    // not open its output before that point.
    WriteFile(dir, "x.t", WithTrees(kGoodTree + "   tree b = (1,2,3);\n"));
    Session(dir, "sumt filename=x nruns=1");
    EXPECT_EQ(ReadFileText(dir + "/x.parts"), "earlier\n");
}

TEST(Sumt, ADirectoryIsNotReadAsATreeFile)
{
    std::string dir = TreeDir({});
    // On Linux fopen opens a directory for reading without an error and just the reads fail, so
    // sumt has to find out by itself that this is not a regular file.
    ASSERT_EQ(system(("mkdir " + dir + "/d.t").c_str()), 0);
    std::string out = Session(dir, "sumt filename=d nruns=1");
    EXPECT_TRUE(HasLines(out, "   \"d.t\" is not a regular file\n")) << out;
    EXPECT_TRUE(HasLines(out, "   Make sure that 'Nruns' and 'Ntrees' are set correctly\n   Error in command \"Sumt\"\n"))
        << out;
    EXPECT_EQ(CountOf(out, "has not been freed"), 0) << out;
}

TEST(Sumt, AFilenameTooLongForItsExtensionsIsRefused)
{
    // 95 characters leave room for ".t" (97) but not for ".parts" (101) or ".trprobs" (103), so it
    // is the output names that pass the limit of 99.
    std::string base(95, 'f');
    std::string dir = TreeDir({});
    std::string out = Session(dir, "sumt nruns=1 filename=" + base);
    EXPECT_TRUE(HasLines(out, "   The file names made from \"" + base + "\" would be longer than 99 characters\n"))
        << out;
    EXPECT_EQ(CountOf(out, "has not been freed"), 0) << out;
}

TEST(SumtReader, ZeroLengthsGiveTheSameStatisticsInEitherOrder)
{
    // The branch of Beta and Gamma is 0 in one tree and 0.2 in the other: it
    // counts twice, with the mean and variance of its one positive length.
    const std::string zero = "   tree a = (1:0.1,((2:0.1,3:0.1):0.000000,4:0.1):0.1,5:0.1);\n";
    const std::string positive = "   tree b = (1:0.1,((2:0.1,3:0.1):0.200000,4:0.1):0.1,5:0.1);\n";
    std::string dir = TreeDir({{"zp.t", WithTrees(zero + positive)}, {"pz.t", WithTrees(positive + zero)}});
    // Separate sessions, so that the second run cannot draw on what the first left behind.
    Session(dir, "sumt filename=zp nruns=1");
    Session(dir, "sumt filename=pz nruns=1");
    for (const char *name : {"zp", "pz"}) {
        PartsFile parts = ReadParts(dir + "/" + name + ".parts");
        ASSERT_EQ(parts.rows.count(".**.."), 1u) << name;
        EXPECT_EQ(parts.rows[".**.."].num, 2) << name;
        // Exact comparison works because a printed 0.200000 reads back as the same double as 0.2.
        EXPECT_DOUBLE_EQ(parts.rows[".**.."].mean, 0.2) << name;
        EXPECT_DOUBLE_EQ(parts.rows[".**.."].var, 0.0) << name;
    }
}

// ---------------------------------------------------------------------------
// Edge cases of the reader
// ---------------------------------------------------------------------------
TEST(SumtReader, ATaxonNamedByDigitsIsFoundByName)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "data.nex",
              "#NEXUS\nbegin data;\ndimensions ntax=5 nchar=4;\nformat datatype=dna;\nmatrix\n"
              "Alpha ACGT\n12 ACGT\nGamma ACGT\nDelta ACGT\nEps ACGT\n;\nend;\n");
    // 12 is above ntax, so taken as a number it would be out of range; the name has to be tried
    // first. The other labels match no name and serve as taxon numbers.
    WriteFile(dir, "n.t", Untranslated("   tree a = (1,12,(3,(4,5)));\n"));
    std::string out = Session(dir, "sumt filename=n nruns=1");
    EXPECT_EQ(CountOf(out, "out of range"), 0) << out;
    PartsFile parts = ReadParts(dir + "/n.parts");
    ASSERT_EQ(parts.rows.count(".*..."), 1u) << out;   // the tip of taxon "12"
    EXPECT_EQ(parts.rows.count("..***"), 1u);
}

TEST(SumtReader, AStatementOnTheBeginTreesLineIsNotRead)
{
    // The tree on the "begin trees" line joins Beta with Eps, unlike the two that follow, so its
    // split ".*..*" would give it away if it were read.
    std::string dir = TreeDir({{"s.t", "#NEXUS\nbegin trees; tree skipped = (1,(2,5),(3,4));\n" + kGoodTree +
                                           kGoodTree + "end;\n"}});
    std::string out = Session(dir, "sumt filename=s nruns=1");
    EXPECT_TRUE(HasLines(out, "   Read 2 trees from last tree block (sampling 2 of them)\n")) << out;
    PartsFile parts = ReadParts(dir + "/s.parts");
    EXPECT_EQ(parts.rows.count(".*..*"), 0u);
    EXPECT_EQ(parts.rows[".**.."].num, 2);
}

TEST(SumtReader, QuotedNamesAreOneTaxon)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "data.nex",
              "#NEXUS\nbegin data;\ndimensions ntax=5 nchar=4;\nformat datatype=dna;\nmatrix\n"
              "Alpha ACGT\nsp-1 ACGT\nGamma ACGT\nDelta ACGT\nEps ACGT\n;\nend;\n");
    // The quotes keep "sp-1" together as one label with the hyphen in it. The matrix has the name
    // unquoted, so the quotes must not count as part of it. The last block has no table and names
    // the taxa directly.
    WriteFile(dir, "q.t",
              "#NEXUS\nbegin trees;\n   translate\n       1 Alpha,\n       2 'sp-1',\n       3 Gamma,\n"
              "       4 Delta,\n       5 Eps;\n   tree a = (1,(2,3),(4,5));\nend;\n"
              "begin trees;\n   tree b = ('Alpha',('sp-1',Gamma),(Delta,Eps));\nend;\n");
    std::string out = Session(dir, "sumt filename=q nruns=1");
    EXPECT_TRUE(HasLines(out, "   Read 1 trees from last tree block (sampling 1 of them)\n")) << out;
    EXPECT_EQ(ReadParts(dir + "/q.parts").rows[".**.."].num, 1) << out;
}

TEST(SumtReader, ATreeLineOfTwelveHundredTaxaIsReadWhole)
{
    const int n = 1200;
    std::string dir = MakeTempDir();
    std::string data = "#NEXUS\nbegin data;\ndimensions ntax=1200 nchar=1;\nformat datatype=dna;\nmatrix\n";
    for (int i = 1; i <= n; i++)
        data += "t" + std::to_string(i) + " A\n";
    WriteFile(dir, "data.nex", data + ";\nend;\n");
    // A caterpillar: (1,(2,(3,...(1198,1199)...)),1200), every length given.
    std::string tree = "(1:0.100000,";
    // Opens 1197 parentheses, one for each taxon from 2 to 1198; the second loop closes as many
    // with the same bounds, which keeps the text balanced.
    for (int i = 2; i < n - 1; i++)
        tree += "(" + std::to_string(i) + ":0.100000,";
    tree += std::to_string(n - 1) + ":0.100000";
    for (int i = 2; i < n - 1; i++)
        tree += "):0.100000";
    tree += "," + std::to_string(n) + ":0.100000)";
    // Makes sure that the statement is longer than 20000 characters, as a short line would not put
    // the reading of long lines to the test.
    ASSERT_GT(tree.size(), 20000u);
    WriteFile(dir, "big.t", Untranslated("   tree a = " + tree + ";\n"));
    std::string out = Session(dir, "sumt filename=big nruns=1");
    EXPECT_TRUE(HasLines(out, "   Read 1 trees from last tree block (sampling 1 of them)\n")) << out.substr(0, 3000);
    PartsFile parts = ReadParts(dir + "/big.parts");
    // An unrooted tree with n tips and three-way inner nodes has 2n - 3 branches, 2397 here, and
    // each gives a partition of its own.
    EXPECT_EQ(parts.rows.size(), (size_t)(2 * n - 3));
}

}  // namespace

// ---------------------------------------------------------------------------
// Settings, the statements outside a trees block, and the table's limits
// ---------------------------------------------------------------------------
namespace {

TEST(SumtSettings, EveryParameterConfirmsItsValue)
{
    // There is no tree file: the settings are confirmed as they are read, so whether sumt can open
    // its input afterwards does not matter here.
    std::string dir = TreeDir({});
    std::string out = Session(dir, "sumt filename=nothere burnin=5 contype=allcompat calctrprobs=no showtreeprobs=yes "
                                   "displaygeq=0.1 printbrlens=yes brlensgeq=0.3 nruns=3 ntrees=2 ordertaxa=no");
    // Confirmations come in the order of the settings on the line. The value of contype is shown
    // as "Allcompat", not as it was typed.
    EXPECT_TRUE(HasLines(out, "   Setting sumt filename to nothere\n"
                              "   Setting sumt burnin to 5\n"
                              "   Setting sumt contype to Allcompat\n"
                              "   Setting calctrprobs to no\n"
                              "   Setting showtreeprobs to yes\n"
                              "   Showing partitions with probability greater than or equal to 0.100000\n"
                              "   Setting printbrlens to yes\n"
                              "   Printing branch lengths to file for partitions with probability >= 0.300000\n"
                              "   Setting sumt nruns to 3\n"
                              "   Setting sumt ntrees to 2\n"
                              "   Setting ordertaxa to no\n"))
        << out;
}

struct BadSetting {
    const char *name;
    const char *setting;
    const char *expected;
    // True if the setting stops the command, false if sumt goes on to the trees after the message.
    bool fails;
};

void PrintTo(const BadSetting &c, std::ostream *os)
{
    *os << c.name;
}

class SumtSettingRefused : public ::testing::TestWithParam<BadSetting> {};

TEST_P(SumtSettingRefused, WithItsMessage)
{
    std::string dir = TreeDir({{"x.t", WithTrees(kGoodTree)}});
    // The setting under test comes last, after a valid file name and nruns=1, so the values before
    // it give no other cause for a refusal.
    std::string out = Session(dir, std::string("sumt filename=x nruns=1 ") + GetParam().setting);
    EXPECT_TRUE(HasLines(out, GetParam().expected)) << out;
    // A refused setting stops the command before anything is read; an
    // unknown consensus type does not.
    EXPECT_EQ(CountOf(out, "Summarizing trees in file"), GetParam().fails ? 0 : 1) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Values, SumtSettingRefused,
    ::testing::Values(BadSetting{"NrunsZero", "nruns=0", "   Nruns must be at least 1\n", true},
                      BadSetting{"NtreesZero", "ntrees=0", "   Ntrees must be at least 1\n", true},
                      BadSetting{"YesNoMismatch", "calctrprobs=maybe",
                                 "   No valid match for argument \"maybe\"\n   Invalid argument for calctrprobs\n", true},
                      BadSetting{"BurninBeyondAnInt", "burnin=99999999999",
                                 "   The number 99999999999 is too large to be held as an integer\n", true},
                      BadSetting{"UnknownContype", "contype=strict", "   No valid match for argument \"strict\"\n",
                                 false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SumtSettings, SumtAndTreeNeedAMatrix)
{
    // Session would execute the data first, so the program is run directly. sumt is refused both
    // with a setting and bare, hence two messages.
    CldResult r = RunCld({}, "sumt nruns=1\nsumt\ntree a = (1,2,3);\nquit\n", MakeTempDir());
    EXPECT_EQ(CountOf(r.out, "   A matrix must be specified before sumt can be used\n"), 2) << r.out;
    EXPECT_TRUE(HasLines(r.out, "   A matrix must be specified before a tree can be read in\n")) << r.out;
}

TEST(SumtStatements, TreeAndTranslateAreRefusedOutsideATreesBlock)
{
    // The data is loaded here, so the lack of a trees block is what is left to refuse.
    std::string dir = TreeDir({});
    std::string out = Session(dir, "tree a = (1,2,3);\ntranslate 1 Alpha;");
    EXPECT_TRUE(HasLines(out, "   You must be in a trees block to read a tree\n")) << out;
    EXPECT_TRUE(HasLines(out, "   You must be in a trees block to read a translate command\n")) << out;
}

TEST(Sumt, DisplaygeqAboveOneShowsNoRow)
{
    // A probability is at most 1, so a limit of 2 shuts out every partition. The headings are
    // still written: on the screen with two rules in a row, in the file with the column names as
    // the last line.
    std::string dir = TreeDir({{"x.t", WithTrees(kGoodTree)}});
    std::string out = Session(dir, "sumt filename=x nruns=1 displaygeq=2");
    EXPECT_TRUE(HasLines(out, "   ID -- Partition  #obs   Probab.\n"
                              "   -------------------------------\n"
                              "   -------------------------------\n"))
        << out;
    PartsFile parts = ReadParts(dir + "/x.parts");
    EXPECT_TRUE(parts.rows.empty());
    EXPECT_EQ(parts.lines.back(), "ID\tPART\tNUM\tPROB");
}

TEST(Sumt, TheBranchLengthFileFollowsThePartitionFile)
{
    // The nine partitions of probability 0.2 or more (five tips and four
    // splits), one row per tree; tests/summary/brlens_test.cpp checks the
    // values.
    std::string dir = TreeDir({{"x.t", UnrootedFile(false)}});
    std::string out = Session(dir, "sumt filename=x nruns=1 printbrlens=yes");
    EXPECT_TRUE(HasLines(out, "   Branch length values printed to file.\n")) << out;
    ExpectRowsEqual(OracleRows("mixed"), ReadParts(dir + "/x.parts"), true);
    std::string brlens = ReadFileText(dir + "/x.brlens");
    EXPECT_EQ(brlens.rfind("[ID: None Available]\nv1\tv2\tv3\tv4\tv5\tv6\tv7\tv8\tv9\n", 0), 0u) << brlens;
    // An identifier line, a line of column names and one row for each of the 100 trees make 102
    // line ends.
    EXPECT_EQ(CountOf(brlens, "\n"), 102) << brlens;
}

struct LineEnding {
    const char *name;
    const char *end;
    const char *message;
};

void PrintTo(const LineEnding &c, std::ostream *os)
{
    *os << c.name;
}

class SumtLineEndings : public ::testing::TestWithParam<LineEnding> {};

TEST_P(SumtLineEndings, GiveTheSameRows)
{
    // The writer's text ends its lines with "\n", and each one is replaced by the ending under
    // test, so the three files differ in nothing else.
    std::string text = UnrootedFile(false), converted;
    for (char c : text)
        converted += c == '\n' ? std::string(GetParam().end) : std::string(1, c);
    std::string dir = TreeDir({{"x.t", converted}});
    std::string out = Session(dir, "sumt filename=x nruns=1");
    EXPECT_TRUE(HasLines(out, std::string(GetParam().message) + "   Examining file ...\n")) << out;
    // The message shows that the ending was recognised; the rows show that the lines were also
    // split in the right places.
    ExpectRowsEqual(OracleRows("mixed"), ReadParts(dir + "/x.parts"), true);
}

INSTANTIATE_TEST_SUITE_P(Files, SumtLineEndings,
                         ::testing::Values(LineEnding{"Unix", "\n", "   UNIX line termination\n"},
                                           LineEnding{"Dos", "\r\n", "   DOS line termination\n"},
                                           LineEnding{"Macintosh", "\r", "   Macintosh line termination\n"}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
