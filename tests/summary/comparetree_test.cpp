// comparetree through the real program: the distances of the tree pairs and
// the split counts of both files against DendroPy's
// (tests/summary/comparetree_oracle.py, its output in comparetree_oracle.txt),
// the layouts of the two files, the bivariate plot against a drawing made by
// hand, the distance plots, trees without lengths, a file compared with
// itself, long files, a deleted taxon, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/cldrun.h"
#include "summary/comparetree_files.h"

using namespace comparetreefiles;

namespace {

// A directory with the data block and the given tree files.
std::string TreeDir(const std::vector<std::pair<std::string, std::string>> &files)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "data.nex", sumtfiles::DataFile());
    for (const auto &[name, text] : files)
        WriteFile(dir, name, text);
    return dir;
}

// Reads the data, runs the commands and quits; the whole screen.
std::string Session(const std::string &dir, const std::string &commands)
{
    CldResult r = RunCld({}, "execute data.nex\n" + commands + "\nquit\n", dir);
    // Under the sanitizer build a report goes to the error stream.
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(CountOf(r.out, "has not been freed"), 0) << r.out;
    return r.out;
}

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::vector<std::string> Fields(const std::string &line, char separator)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    std::string field;
    while (std::getline(in, field, separator))
        fields.push_back(field);
    return fields;
}

// A row of the split table: number, the split, the counts and frequencies.
struct SplitRow {
    int id = 0;
    std::string part;
    int n1 = 0, n2 = 0;
    std::string f1, f2;
};

// The split table on the screen: "   %4d -- <split>   %4d %4d %1.3lf %1.3lf".
std::vector<SplitRow> ScreenTable(const std::string &out)
{
    std::vector<SplitRow> rows;
    for (const std::string &line : Lines(out)) {
        size_t dash = line.find(" -- ");
        if (dash == std::string::npos || line.size() < dash + 5 || (line[dash + 4] != '.' && line[dash + 4] != '*'))
            continue;
        std::istringstream in(line);
        SplitRow r;
        std::string sep;
        if (in >> r.id >> sep >> r.part >> r.n1 >> r.n2 >> r.f1 >> r.f2)
            rows.push_back(r);
    }
    return rows;
}

// The rows of the ".parts" file after its identifier line.
std::vector<SplitRow> PartsRows(const std::string &path)
{
    std::vector<SplitRow> rows;
    std::vector<std::string> lines = Lines(ReadFileText(path));
    for (size_t i = 1; i < lines.size(); i++) {
        std::vector<std::string> f = Fields(lines[i], '\t');
        EXPECT_EQ(f.size(), 5u) << lines[i];
        if (f.size() != 5)
            continue;
        SplitRow r;
        r.id = std::atoi(f[0].c_str());
        r.n1 = std::atoi(f[1].c_str());
        r.n2 = std::atoi(f[2].c_str());
        r.f1 = f[3];
        r.f2 = f[4];
        rows.push_back(r);
    }
    return rows;
}

std::string Frequency(int n, int kept)
{
    char text[16];
    snprintf(text, sizeof(text), "%1.3lf", (double)n / kept);
    return text;
}

// The 40 rows of the bivariate plot, each its 80 cells.
std::vector<std::string> BivariateCells(const std::string &out)
{
    std::vector<std::string> lines = Lines(out);
    std::vector<std::string> cells;
    for (size_t i = 0; i < lines.size(); i++) {
        if (lines[i].find("against the probabilities of the same clades") == std::string::npos)
            continue;
        for (size_t r = i + 2; r < i + 42 && r < lines.size(); r++)
            cells.push_back(lines[r].substr(3, 80));
        break;
    }
    return cells;
}

// The 15 rows inside the frame of the distance plot under its title.
std::vector<std::string> DistancePlotRows(const std::string &out, const std::string &title)
{
    std::vector<std::string> lines = Lines(out);
    std::vector<std::string> rows;
    for (size_t i = 0; i < lines.size(); i++) {
        if (lines[i] != "   " + title)
            continue;
        // The title, a blank line, the "\n" that opens the plot, the top.
        for (size_t r = i + 4; r < i + 19 && r < lines.size(); r++)
            rows.push_back(lines[r]);
        break;
    }
    return rows;
}

struct OracleRun {
    const char *name;
    const char *file1;
    const char *file2;
    int burnin;
    int kept1, kept2;
    bool brlens;
    const char *before = "";   // commands before comparetree
};

void PrintTo(const OracleRun &c, std::ostream *os)
{
    *os << c.name;
}

class CompareTreeOracle : public ::testing::TestWithParam<OracleRun> {};

TEST(CompareTreeFiles, WriterMatchesTheOraclesCopy)
{
    for (const auto &[name, text] : OracleFiles()) {
        if (name.rfind("long", 0) == 0)
            continue;
        EXPECT_EQ(text, ReadFileText(std::string(CLD_TEST_DATA) + "/summary/comparetree/" + name)) << name;
    }
}

TEST_P(CompareTreeOracle, DistancesAndSplitCountsEqualTheOracle)
{
    const OracleRun &c = GetParam();
    std::string dir = TreeDir({{c.file1, OracleFiles().at(c.file1)}, {c.file2, OracleFiles().at(c.file2)}});
    std::string out = Session(dir, std::string(c.before) + "comparetree filename1=" + c.file1 + " filename2=" +
                                       c.file2 + " burnin=" + std::to_string(c.burnin) + " outputname=cmp;");
    OracleCase oracle = ReadOracle(c.name);
    ASSERT_FALSE(oracle.pairs.empty());

    // The distances, row by row: as many pairs as the shorter file keeps.
    std::vector<std::string> dists = Lines(ReadFileText(dir + "/cmp.dists"));
    ASSERT_EQ(dists.size(), oracle.pairs.size() + 1);
    EXPECT_EQ(dists[0], "[ID: None Available]");
    for (size_t i = 0; i < oracle.pairs.size(); i++) {
        std::vector<std::string> f = Fields(dists[i + 1], '\t');
        ASSERT_EQ(f.size(), c.brlens ? 4u : 2u) << dists[i + 1];
        EXPECT_EQ(f[0], std::to_string(i + 1));
        for (size_t k = 1; k < f.size(); k++)
            EXPECT_NEAR(std::atof(f[k].c_str()), oracle.pairs[i][k - 1], 1.5e-6) << "pair " << i + 1;
    }

    // The splits on the screen with their counts; the file holds the same
    // rows, numbered from 1 by decreasing count over both files.
    std::vector<SplitRow> screen = ScreenTable(out);
    std::map<std::string, std::pair<int, int>> shown;
    for (const SplitRow &r : screen) {
        shown[r.part] = {r.n1, r.n2};
        EXPECT_EQ(r.f1, Frequency(r.n1, c.kept1)) << r.part;
        EXPECT_EQ(r.f2, Frequency(r.n2, c.kept2)) << r.part;
    }
    EXPECT_EQ(shown, oracle.splits);
    std::vector<SplitRow> parts = PartsRows(dir + "/cmp.parts");
    ASSERT_EQ(parts.size(), screen.size());
    for (size_t i = 0; i < parts.size(); i++) {
        EXPECT_EQ(parts[i].id, (int)i + 1);
        EXPECT_EQ(std::tie(parts[i].id, parts[i].n1, parts[i].n2, parts[i].f1, parts[i].f2),
                  std::tie(screen[i].id, screen[i].n1, screen[i].n2, screen[i].f1, screen[i].f2));
        if (i > 0) {
            EXPECT_GE(parts[i - 1].n1 + parts[i - 1].n2, parts[i].n1 + parts[i].n2);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, CompareTreeOracle,
    ::testing::Values(OracleRun{"basic", "basic1.t", "basic2.t", 0, 10, 10, true},
                      OracleRun{"varied", "varied1.t", "varied2.t", 4, 26, 20, true},
                      OracleRun{"self", "varied1.t", "varied1.t", 0, 30, 30, true},
                      OracleRun{"rooted", "rooted1.t", "rooted2.t", 2, 18, 14, false},
                      OracleRun{"long", "long1.t", "long2.t", 0, 1250, 1250, true},
                      OracleRun{"pruned", "varied1.t", "varied2.t", 0, 30, 24, true, "delete Eps;\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CompareTree, TenT1AgainstTenT3)
{
    std::string dir = TreeDir({{"f1.t", OracleFiles().at("basic1.t")}, {"f2.t", OracleFiles().at("basic2.t")}});
    std::string out = Session(dir, "comparetree filename1=f1.t filename2=f2.t outputname=cmp;");

    std::string dists = "[ID: None Available]\n";
    for (int i = 1; i <= 10; i++)
        dists += std::to_string(i) + "\t2.000000\t0.190000\t0.124146\n";
    EXPECT_EQ(ReadFileText(dir + "/cmp.dists"), dists);
    // Every pair is the same, so the random pairs give the same means.
    EXPECT_TRUE(HasLines(out, "   Mean tree-to-tree distances, based on 1000 trees randomly sampled from both files:\n"
                              "\n"
                              "                                 Mean(Robinson-Foulds) = 2.000\n"
                              "             Mean(Robinson-Foulds with branch lengths) = 0.190\n"
                              "      Mean(Robinson-Foulds with scaled branch lengths) = 0.124\n"))
        << out;

    // Six splits in every tree of both files, one of each file alone.
    std::vector<std::string> rows = Lines(ReadFileText(dir + "/cmp.parts"));
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[0], "[ID: None Available]");
    std::vector<std::string> values;
    for (size_t i = 1; i < rows.size(); i++) {
        EXPECT_EQ(rows[i].substr(0, rows[i].find('\t')), std::to_string(i));
        values.push_back(rows[i].substr(rows[i].find('\t') + 1));
    }
    std::sort(values.begin(), values.end());
    std::vector<std::string> expected(6, "10\t10\t1.000\t1.000");
    expected.push_back("10\t0\t1.000\t0.000");
    expected.push_back("0\t10\t0.000\t1.000");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(values, expected);

    EXPECT_TRUE(HasLines(out, "   Summarizing trees in file f1.t\n"
                              "   Found one tree block in file \"f1.t\" with 10 trees in last block\n"))
        << out;
    EXPECT_TRUE(HasLines(out, "   Read 10 trees from last tree block (sampling 10 of them)\n"
                              "   Summarizing trees in file f2.t\n"))
        << out;
    EXPECT_TRUE(HasLines(out, "   A taxon bibartition is specified by removing a branch, thereby divid-         \n"
                              "   ing the species into those to the left and those to the right of the          \n"))
        << out;
    EXPECT_TRUE(HasLines(out, "                                                                                   \n"
                              "   List of taxa in bipartitions:                                                 \n"
                              "                                                                                   \n"
                              "      1 -- Alpha\n"
                              "      2 -- Beta\n"
                              "      3 -- Gamma\n"
                              "      4 -- Delta\n"
                              "      5 -- Eps\n"
                              "                                                                                   \n"
                              "   List of taxon bipartitions found in tree file:                                \n"
                              "\n"))
        << out;
    // The split of file 2 alone is listed, though no cell of the plot shows it.
    EXPECT_NE(out.find(" -- .**..      0   10 0.000 1.000\n"), std::string::npos) << out;
}

TEST(CompareTree, TheBivariatePlotMatchesADrawingByHand)
{
    // File 1 holds T1 three times and T3 once, file 2 each twice: the splits
    // of both trees are at (1.00, 1.00), T1's inner split at (0.75, 0.50)
    // and T3's at (0.25, 0.50).
    std::string dir = TreeDir({{"f1.t", FixedFile({0, 0, 0, 1})}, {"f2.t", FixedFile({0, 1, 0, 1})}});
    std::string out = Session(dir, "comparetree filename1=f1.t filename2=f2.t outputname=cmp;");

    // The frame drawn by hand, then the three marks: column c covers
    // (c/80, (c+1)/80] of file 1's frequency, row r (r/40, (r+1)/40] of
    // file 2's, so 1.00 is in the last column and row, 0.75 in column 59,
    // 0.50 in row 19 and 0.25 in column 19.
    std::string edge = "+" + std::string(78, '-') + "+";
    std::string inside = "|" + std::string(78, ' ') + "|";
    std::vector<std::string> drawing(40, inside);   // drawing[r] is row r
    drawing[0] = drawing[39] = edge;
    drawing[39][79] = '*';
    drawing[19][59] = '*';
    drawing[19][19] = '*';
    std::vector<std::string> shown = BivariateCells(out);
    ASSERT_EQ(shown.size(), 40u) << out;
    for (int r = 0; r < 40; r++)
        EXPECT_EQ(shown[39 - r], drawing[r]) << "row " << r;
    EXPECT_TRUE(HasLines(out, "   " + drawing[39] + " 1.00\n")) << out;
    EXPECT_TRUE(HasLines(out, "   " + drawing[0] + " 0.00\n"
                              "   ^                                                                              ^\n"
                              "  0.00                                                                          1.00\n"))
        << out;
}

TEST(CompareTree, AFileWithItselfMarksOnlyTheDiagonalAndLeavesTheDistancePlotsBlank)
{
    std::string dir = TreeDir({{"v.t", OracleFiles().at("varied1.t")}});
    std::string out = Session(dir, "comparetree filename1=v.t filename2=v.t outputname=cmp;");
    for (const SplitRow &r : ScreenTable(out))
        EXPECT_EQ(r.n1, r.n2) << r.part;
    std::vector<std::string> cells = BivariateCells(out);
    ASSERT_EQ(cells.size(), 40u);
    int marks = 0;
    for (int r = 0; r < 40; r++)
        for (int c = 0; c < 80; c++)
            if (cells[39 - r][c] == '*') {
                marks++;
                EXPECT_EQ(c / 2, r) << "column " << c << " row " << r;
            }
    EXPECT_GT(marks, 1);
    const std::string blankRow = "   |" + std::string(60, ' ') + "|";
    for (const char *title : {"Distance(Robinson-Foulds):", "Distance(Robinson-Foulds with branch lengths):",
                              "Distance(Robinson-Foulds with scaled branch lengths):"}) {
        std::vector<std::string> rows = DistancePlotRows(out, title);
        ASSERT_EQ(rows.size(), 15u) << title;
        for (const std::string &row : rows)
            EXPECT_EQ(row, blankRow) << title;
    }
}

TEST(CompareTree, TreesWithoutLengthsGiveOnlyTheRobinsonFouldsDistance)
{
    std::string dir = TreeDir({{"r1.t", OracleFiles().at("rooted1.t")}, {"r2.t", OracleFiles().at("rooted2.t")}});
    std::string out = Session(dir, "comparetree filename1=r1.t filename2=r2.t outputname=cmp;");
    EXPECT_EQ(CountOf(out, "   Distance(Robinson-Foulds):\n"), 1) << out;
    EXPECT_EQ(CountOf(out, "with branch lengths"), 0) << out;
    EXPECT_EQ(CountOf(out, "with scaled branch lengths"), 0) << out;
    EXPECT_EQ(CountOf(out, "                                 Mean(Robinson-Foulds) = "), 1) << out;
    // The distances move between 0 and 2, so the plot shows marks at both.
    std::vector<std::string> rows = DistancePlotRows(out, "Distance(Robinson-Foulds):");
    ASSERT_EQ(rows.size(), 15u);
    EXPECT_NE(rows.front().find('*'), std::string::npos) << out;
    EXPECT_TRUE(HasLines(out, "   +------------------------------------------------------------+ 2.00\n")) << out;
    EXPECT_TRUE(HasLines(out, "   +------+-----+-----+-----+-----+-----+-----+-----+-----+-----+ 0.00\n"
                              "   ^                                                            ^\n"
                              "   0                                                            15\n"))
        << out;
}

TEST(CompareTree, OnlyFile1DecidesWhetherTheTreesHaveLengths)
{
    // File 2's trees carry lengths on their tips, file 1's none.
    std::string trees = sumtfiles::Header();
    trees += sumtfiles::TreeLine(0, "(1:0.1,2:0.2,(3:0.3,(4:0.4,5:0.5)))");
    trees += "end;\n";
    std::string plain = sumtfiles::Header() + sumtfiles::TreeLine(0, "(1,2,(3,(4,5)))") + "end;\n";
    std::string dir = TreeDir({{"f1.t", plain}, {"f2.t", trees}});
    Session(dir, "comparetree filename1=f1.t filename2=f2.t outputname=a;\n"
                 "comparetree filename1=f2.t filename2=f2.t outputname=b;");
    EXPECT_EQ(Fields(Lines(ReadFileText(dir + "/a.dists")).at(1), '\t').size(), 2u);
    EXPECT_EQ(Fields(Lines(ReadFileText(dir + "/b.dists")).at(1), '\t').size(), 4u);
}

// A tree file without its branch lengths: every ":" and the number after it
// taken out of the tree lines.
std::string WithoutLengths(const std::string &text)
{
    std::string out;
    for (const std::string &line : Lines(text)) {
        size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || line.compare(start, 5, "tree ") != 0) {
            out += line + "\n";
            continue;
        }
        std::string kept;
        for (size_t i = 0; i < line.size(); i++) {
            if (line[i] != ':') {
                kept += line[i];
                continue;
            }
            while (i + 1 < line.size() && line[i + 1] != ',' && line[i + 1] != ')')
                i++;
        }
        out += kept + "\n";
    }
    return out;
}

// A first file without lengths against a second file with them: each file
// is read in its own form, and the topologies are compared as if the second
// file had no lengths either (its lengths after inner nodes once stopped
// the reading with "Expecting ; or , or ) Instead found ':'").
struct MixedFormCase {
    const char *name;
    const char *before;   // commands that make file 1
    const char *file1;
};

void PrintTo(const MixedFormCase &c, std::ostream *os)
{
    *os << c.name;
}

class CompareTreeMixedForms : public ::testing::TestWithParam<MixedFormCase> {};

TEST_P(CompareTreeMixedForms, DistancesEqualThoseOfTheTreesWithoutLengths)
{
    const MixedFormCase &c = GetParam();
    const std::string &v1 = OracleFiles().at("varied1.t"), &v2 = OracleFiles().at("varied2.t");
    ASSERT_NE(v2.find("):"), std::string::npos);
    std::string dir = TreeDir({{"v.t", v1}, {"plain1.t", WithoutLengths(v1)}, {"lengths2.t", v2},
                               {"plain2.t", WithoutLengths(v2)}});
    std::string out = Session(dir, std::string(c.before) + "comparetree filename1=" + c.file1 +
                                       " filename2=lengths2.t outputname=mixed;\n"
                                       "comparetree filename1=" + c.file1 + " filename2=plain2.t outputname=plain;");
    EXPECT_EQ(CountOf(out, "Error in command"), 0) << out;
    EXPECT_EQ(CountOf(out, "Distance(Robinson-Foulds with branch lengths)"), 0) << out;
    for (const char *suffix : {".dists", ".parts"}) {
        std::string plain = ReadFileText(dir + "/plain" + suffix);
        ASSERT_GT(Lines(plain).size(), 1u) << suffix;
        EXPECT_EQ(ReadFileText(dir + "/mixed" + suffix), plain) << suffix;
    }
    EXPECT_EQ(Fields(Lines(ReadFileText(dir + "/mixed.dists")).at(1), '\t').size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, CompareTreeMixedForms,
    ::testing::Values(MixedFormCase{"TreeFileWithoutLengths", "", "plain1.t"},
                      MixedFormCase{"TreeProbabilityFile", "sumt filename=v nruns=1;\n", "v.trprobs"}),
    [](const auto &info) { return std::string(info.param.name); });

// The distances with branch lengths that file 1 asks for need lengths in
// file 2 as well: without them the command stops and names file 2.
TEST(CompareTree, ASecondFileWithoutTheLengthsOfTheFirstIsRefused)
{
    const std::string &v1 = OracleFiles().at("varied1.t");
    std::string dir = TreeDir({{"f1.t", v1}, {"f2.t", WithoutLengths(OracleFiles().at("varied2.t"))}});
    std::string out = Session(dir, "comparetree filename1=f1.t filename2=f2.t outputname=cmp;");
    EXPECT_TRUE(HasLines(out, "   Summarizing trees in file f2.t\n"
                              "   Found one tree block in file \"f2.t\" with 24 trees in last block\n"
                              "   The trees in file f2.t have no branch lengths, but those in file f1.t have them;\n"
                              "   to compare the topologies only, give the file without lengths as Filename1\n"
                              "   Error in command \"Comparetree\"\n"))
        << out;
    EXPECT_FALSE(FileExists(dir + "/cmp.dists"));
}

TEST(CompareTree, OneKeptTreePerFileGivesOnePair)
{
    std::string dir = TreeDir({{"f1.t", FixedFile({0, 0, 0})}, {"f2.t", FixedFile({1, 1, 1})}});
    std::string out = Session(dir, "comparetree filename1=f1.t filename2=f2.t burnin=2 outputname=cmp;");
    EXPECT_EQ(ReadFileText(dir + "/cmp.dists"), "[ID: None Available]\n1\t2.000000\t0.190000\t0.124146\n");
    EXPECT_TRUE(HasLines(out, "   ^                                                            ^\n"
                              "   2                                                            2\n"))
        << out;
}

TEST(CompareTree, FilesOfDifferentLengthsGiveThePairsOfTheShorter)
{
    std::string dir = TreeDir({{"f1.t", FixedFile({0, 0, 0, 0, 0})}, {"f2.t", FixedFile({1, 1, 1})}});
    Session(dir, "comparetree filename1=f1.t filename2=f2.t outputname=cmp;");
    EXPECT_EQ(Lines(ReadFileText(dir + "/cmp.dists")).size(), 4u);
}

TEST(CompareTree, AFailureNamesComparetreeAndTheNextRunWorks)
{
    std::string dir = TreeDir({{"f1.t", FixedFile({0, 0})}});
    std::string out = Session(dir, "comparetree filename1=f1.t filename2=missing.t outputname=cmp;\n"
                                   "comparetree filename2=f1.t;");
    size_t failed = out.find("   Error in command \"Comparetree\"\n");
    ASSERT_NE(failed, std::string::npos) << out;
    EXPECT_EQ(CountOf(out, "Error in command"), 1) << out;
    EXPECT_NE(out.find("   Mean tree-to-tree distances", failed), std::string::npos) << out;
}

TEST(CompareTree, ASumtOfThreeRunsBeforeItChangesNothing)
{
    // sumt leaves its run index and counts behind; mcmcp changes the runs.
    const std::string &v1 = OracleFiles().at("varied1.t");
    std::string dir = TreeDir({{"x.run1.t", v1}, {"x.run2.t", v1}, {"x.run3.t", v1},
                               {"f1.t", v1}, {"f2.t", OracleFiles().at("varied2.t")}});
    std::string out = Session(dir, "sumt filename=x nruns=3;\nmcmcp nruns=2;\n"
                                   "comparetree filename1=f1.t filename2=f2.t burnin=4 outputname=cmp;");
    EXPECT_EQ(CountOf(out, "Error in command"), 0) << out;
    OracleCase oracle = ReadOracle("varied");
    std::vector<std::string> dists = Lines(ReadFileText(dir + "/cmp.dists"));
    ASSERT_EQ(dists.size(), oracle.pairs.size() + 1);
    for (size_t i = 0; i < oracle.pairs.size(); i++) {
        std::vector<std::string> f = Fields(dists[i + 1], '\t');
        ASSERT_EQ(f.size(), 4u);
        for (size_t k = 1; k < 4; k++)
            EXPECT_NEAR(std::atof(f[k].c_str()), oracle.pairs[i][k - 1], 1.5e-6) << "pair " << i + 1;
    }
}

TEST(CompareTree, ItsSettingsAreConfirmedAndNeedAMatrix)
{
    std::string dir = TreeDir({});
    std::string out = Session(dir, "comparetree filename1=a.t filename2=b.t outputname=c burnin=3 xyz;");
    EXPECT_TRUE(HasLines(out, "   Setting comparetree filename 1 to a.t\n"
                              "   Setting comparetree filename 2 to b.t\n"
                              "   Setting comparetree output file to c\n"))
        << out;
    EXPECT_EQ(CountOf(out, "burnin"), 1) << out;   // the command line only

    CldResult r = RunCld({}, "comparetree;\ncomparetree filename1=a.t;\nquit\n", MakeTempDir());
    EXPECT_EQ(CountOf(r.out, "   A matrix must be specified before comparetree can be used\n"), 2) << r.out;
}

}  // namespace
