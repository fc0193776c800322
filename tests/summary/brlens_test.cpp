// The branch-length file of sumt through the real program: every sampled
// tree's lengths of the leading partitions against the trees as DendroPy
// reads them (tests/summary/sumtruns_oracle.py, its output in
// sumtruns_oracle.txt), with deleted taxa, the threshold, the refusal when
// no partition reaches it, and the names of the files.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "summary/runfiles.h"

using namespace runfiles;

namespace {

// A line end at the close of the text adds no empty line, so the size of the result can be
// compared with two heading lines plus one row for each tree.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The commands are put directly in front of "sumt", so they are either empty or end in a line end.
// The threshold is kept as text because it is both typed into the command and converted to a
// number for the test's own count of columns.
struct BrlensCase {
    const char *name;
    const char *commands;      // before sumt
    const char *brlensGeq;
    const char *oracle;        // the oracle's case
};

// GoogleTest finds this by the type of its argument and shows the case's name instead of raw
// bytes.
void PrintTo(const BrlensCase &c, std::ostream *os)
{
    *os << c.name;
}

class BrlensFile : public ::testing::TestWithParam<BrlensCase> {};

TEST_P(BrlensFile, RowsHoldEachTreesLengthsOfTheLeadingPartitions)
{
    const BrlensCase &c = GetParam();
    std::string dir = RunsDir({{"x.run1.t", Fixture("run_a.t")}, {"x.run2.t", Fixture("run_b.t")}});
    std::string out = Session(dir, std::string(c.commands) + "sumt filename=x burnin=10 printbrlens=yes brlensgeq=" +
                                       c.brlensGeq);
    // The bar has one star for each of the 81 columns of the scale, which is made of eleven "v"
    // and ten stretches of seven dashes.
    EXPECT_TRUE(HasLines(out, "\n   Rereading trees to process branch length values. Reading status:\n\n"
                              "   0      10      20      30      40      50      60      70      80      90     100\n"
                              "   v-------v-------v-------v-------v-------v-------v-------v-------v-------v-------v\n"
                              "   *" +
                                  std::string(80, '*') + "\n\n   Branch length values printed to file.\n"))
        << out;

    // The columns are the partitions of the file's first IDs whose
    // probability reaches the threshold.
    RunsParts parts = ReadRunsParts(dir + "/x.parts");
    // The partition file is checked against the oracle first, because its order and probabilities
    // then decide which columns are expected.
    ExpectRowsEqual(OracleRows(c.oracle), parts);
    size_t columns = 0;
    // Counting stops at the first partition below the threshold, so the columns are an unbroken
    // run from the first ID. The comparison includes equality: 20 of 80 trees is 0.25 and passes a
    // threshold of 0.25, but not one of 0.2501.
    while (columns < parts.byId.size() && parts.rows[parts.byId[columns]].prob >= std::stod(c.brlensGeq))
        columns++;
    // With no columns the rows would be compared as empty strings and prove nothing.
    ASSERT_GT(columns, 0u);

    std::vector<std::string> lines = Lines(ReadFileText(dir + "/x.brlens"));
    std::vector<std::map<std::string, std::string>> trees = OracleTrees(c.oracle);
    ASSERT_EQ(trees.size(), 80u);
    // Both sizes are asserted, not just expected, because the loop below indexes the lines by
    // tree.
    ASSERT_EQ(lines.size(), 2 + trees.size());
    EXPECT_EQ(lines[0], "[ID: None Available]");
    // Tabs stand between the names but not after the last: three columns give v1, v2 and v3 with
    // two tabs. The rows follow the same rule.
    std::string header;
    for (size_t j = 0; j < columns; j++)
        header += "v" + std::to_string(j + 1) + (j + 1 < columns ? "\t" : "");
    EXPECT_EQ(lines[1], header);
    for (size_t i = 0; i < trees.size(); i++) {
        std::string row;
        for (size_t j = 0; j < columns; j++) {
            // A tree that lacks a partition has "N/A" in its column, so the columns stay in line.
            // Beta+Delta is in 20 of the 80 trees, which leaves 60 rows with "N/A" there. Lengths
            // are compared as text, so their number of digits counts too.
            auto found = trees[i].find(parts.byId[j]);
            row += (found == trees[i].end() ? std::string("N/A") : found->second) + (j + 1 < columns ? "\t" : "");
        }
        EXPECT_EQ(lines[2 + i], row) << "tree " << i + 1;
    }
}

// Deleting Beta shifts Gamma, Delta and Eps down one bit in the stored
// partitions; every branch a tree holds still finds its column. A
// threshold equal to a partition's probability (Beta+Delta, 20 of 80)
// takes it in.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrlensFile,
    ::testing::Values(BrlensCase{"TwoRuns", "", "0.2", "runs"},
                      BrlensCase{"ThresholdEqualToAProbability", "", "0.25", "runs"},
                      BrlensCase{"ThresholdJustAboveIt", "", "0.2501", "runs"},
                      BrlensCase{"BetaDeleted", "delete Beta\n", "0.2", "runs_no_beta"}),
    [](const auto &info) { return std::string(info.param.name); });

// No probability can exceed 1, so a threshold of 1.5 leaves no column. The command fails at that
// point: the partition file is already complete and right, but there is no branch-length file and
// the clade credibility values are not reached.
TEST(BrlensFile, NoPartitionAboveTheThresholdFailsAfterThePartitionFile)
{
    std::string dir = RunsDir({{"x.run1.t", Fixture("run_a.t")}, {"x.run2.t", Fixture("run_b.t")}});
    std::string out = Session(dir, "sumt filename=x burnin=10 printbrlens=yes brlensgeq=1.5");
    EXPECT_TRUE(HasLines(out, "   * The partition was not found in all runs so the values are unreliable\n\n"
                              "   No branch lengths above the frequency to display (1.500000).\n"
                              "   Error in command \"Sumt\"\n"))
        << out;
    ExpectRowsEqual(OracleRows("runs"), ReadRunsParts(dir + "/x.parts"));
    EXPECT_FALSE(FileExists(dir + "/x.brlens"));
    EXPECT_EQ(CountOf(out, "Clade credibility values"), 0) << out;
}

// Asking for branch lengths from trees that have none is no failure, unlike a threshold that is
// too high: the second reading is skipped, no file appears and sumt goes on to the clade
// credibility values.
TEST(BrlensFile, TreesWithoutLengthsWriteNone)
{
    std::string text = sumtfiles::Header() + "   tree a = (1,(2,3),(4,5));\n   tree b = (1,(2,4),(3,5));\nend;\n";
    std::string dir = RunsDir({{"x.t", text}});
    std::string out = Session(dir, "sumt filename=x nruns=1 printbrlens=yes");
    EXPECT_FALSE(FileExists(dir + "/x.brlens"));
    EXPECT_EQ(CountOf(out, "Rereading trees"), 0) << out;
    EXPECT_TRUE(HasLines(out, "   Clade credibility values:\n")) << out;
}

// The tree files that each setting reads and the branch-length files it
// writes.
struct NamesCase {
    const char *name;
    const char *settings;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    size_t rows;               // in each output
};

void PrintTo(const NamesCase &c, std::ostream *os)
{
    *os << c.name;
}

class BrlensFileNames : public ::testing::TestWithParam<NamesCase> {};

// Every input gets the same trees, so the number of rows depends on the number of runs alone: 40
// for one run and 80 for two.
TEST_P(BrlensFileNames, FollowTheTreeFiles)
{
    const NamesCase &c = GetParam();
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string &name : c.inputs)
        files.push_back({name, Fixture("run_a.t")});
    std::string dir = RunsDir(files);
    std::string out = Session(dir, std::string("sumt filename=x burnin=10 printbrlens=yes ") + c.settings);
    // The message comes once for each file written, so its count also shows a file too many, which
    // the loop over the expected names would not notice.
    EXPECT_EQ(CountOf(out, "Branch length values printed to file."), (int)c.outputs.size()) << out;
    for (const std::string &name : c.outputs) {
        ASSERT_TRUE(FileExists(dir + "/" + name)) << name;
        EXPECT_EQ(Lines(ReadFileText(dir + "/" + name)).size(), 2 + c.rows) << name;
    }
    EXPECT_EQ(CountOf(out, "Error"), 0) << out;
}

// Runs are pooled and trees are kept apart: x.tree1.run1.t and x.tree1.run2.t both go into
// x.tree1.brlens. The tree part of a name appears just when ntrees is 2, the run part when nruns
// is 2.
INSTANTIATE_TEST_SUITE_P(
    Settings, BrlensFileNames,
    ::testing::Values(NamesCase{"OneRunOneTree", "nruns=1", {"x.t"}, {"x.brlens"}, 40},
                      NamesCase{"OneRunTwoTrees", "nruns=1 ntrees=2", {"x.tree1.t", "x.tree2.t"},
                                {"x.tree1.brlens", "x.tree2.brlens"}, 40},
                      NamesCase{"TwoRunsOneTree", "nruns=2", {"x.run1.t", "x.run2.t"}, {"x.brlens"}, 80},
                      NamesCase{"TwoRunsTwoTrees",
                                "nruns=2 ntrees=2",
                                {"x.tree1.run1.t", "x.tree1.run2.t", "x.tree2.run1.t", "x.tree2.run2.t"},
                                {"x.tree1.brlens", "x.tree2.brlens"},
                                80}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
