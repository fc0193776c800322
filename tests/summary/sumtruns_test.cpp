// sumt over several runs and tree numbers through the real program: the
// per-run columns of ".parts" and of the screen table against the numpy
// statistics of tests/summary/sumtruns_oracle.py (its output in
// sumtruns_oracle.txt), the run messages, the refusal of run files that do
// not belong together, and the files of several tree numbers.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "summary/runfiles.h"

using namespace runfiles;

namespace {

// The two runs of the oracle's case "runs": 50 trees each, the first 10 of
// a topology that only the burn-in removes.
std::string TwoRunsDir()
{
    return RunsDir({{"x.run1.t", Fixture("run_a.t")}, {"x.run2.t", Fixture("run_b.t")}});
}

std::vector<std::string> Fields(const std::string &line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    return fields;
}

TEST(SumtRuns, PartitionFileEqualsTheOracle)
{
    std::string dir = TwoRunsDir();
    std::string out = Session(dir, "sumt filename=x burnin=10");
    EXPECT_TRUE(HasLines(out, "   Summarizing trees in files \"x.run1.t\" and \"x.run2.t\"\n"
                              "   UNIX line termination\n"
                              "   Examining first file ...\n"
                              "   Found one tree block in file \"x.run1.t\" with 50 trees in last block\n"
                              "   Expecting the same number of trees in the last tree block of all files\n"))
        << out;
    EXPECT_TRUE(HasLines(out, "   Read a total of 100 trees in 2 files (sampling 80 of them)\n"
                              "      (Each file contained 50 trees of which 40 were sampled)\n"))
        << out;

    RunsParts parts = ReadRunsParts(dir + "/x.parts");
    ExpectRowsEqual(OracleRows("runs"), parts);
    ASSERT_GE(parts.lines.size(), 12u);
    std::vector<std::string> head(parts.lines.begin(), parts.lines.begin() + 12);
    EXPECT_EQ(head, (std::vector<std::string>{
                        "[ID: None Available]", "[   ID     = Partition ID number]",
                        "[   PART   = Description of partition in .* format]",
                        "[   NUM    = Number of trees sampled with the partition]",
                        "[   PROB   = Posterior probability of the partition]",
                        "[   STDDEV(s) = Standard deviation of partition probabilities across partitions]",
                        "[   BRLEN  = Mean branch length]", "[   VAR    = Variance of branch length]",
                        "[   PSRF   = Potential scale reduction factor for branch lengths]",
                        "[   NRUNS  = Number of runs with this partition]", "",
                        "ID\tPART\tNUM\tPROB\tSTDDEV(s)\tBRLEN\tVAR\tR\tNRUNS"}));

    // The same samples give the average standard deviation of the split
    // frequencies of a run's diagnostics: the mean over the splits that are
    // not tips or the outgroup's branch.
    double sum = 0.0;
    int splits = 0;
    for (const auto &[part, row] : parts.rows) {
        if (row.num == 80)
            continue;
        sum += row.stdev;
        splits++;
    }
    ASSERT_EQ(splits, 5);
    EXPECT_NEAR(sum / splits, 0.268701, 2e-6);
}

TEST(SumtRuns, ScreenTableHasTheRunColumnsAndTheFootnote)
{
    std::string dir = TwoRunsDir();
    std::string out = Session(dir, "sumt filename=x burnin=10");
    const std::string rule = "   " + std::string(75, '-') + "\n";
    const std::string header = "   ID -- Partition  #obs   Probab.  Stdev(s)   Mean(v)   Var(v)    PSRF  Nruns\n";
    EXPECT_TRUE(HasLines(out, header + rule)) << out;

    // Every row of the file is a row of the screen, in the same order, the
    // PSRF that the file gives as "N/A" shown as "> 2.0" and the rows of
    // partitions that a run lacks marked.
    RunsParts parts = ReadRunsParts(dir + "/x.parts");
    std::string table;
    for (size_t i = 12; i < parts.lines.size(); i++) {
        std::vector<std::string> f = Fields(parts.lines[i]);
        ASSERT_EQ(f.size(), 9u) << parts.lines[i];
        char row[200];
        snprintf(row, sizeof(row), "   %2s -- %s      %4s  %s  %s  %s  %s  %5s  %3s%s\n", f[0].c_str(), f[1].c_str(),
                 f[2].c_str(), f[3].c_str(), f[4].c_str(), f[5].c_str(), f[6].c_str(),
                 f[7] == "N/A" ? "> 2.0" : f[7].c_str(), f[8].c_str(), f[8] == "2" ? "" : " *");
        table += row;
    }
    EXPECT_TRUE(HasLines(out, table + rule +
                                  "   * The partition was not found in all runs so the values are unreliable\n\n"))
        << out;
    EXPECT_TRUE(HasLines(out, "    7 -- ...**        42  0.525000  0.318198  0.040476  0.000297  1.214    2\n")) << out;
    EXPECT_TRUE(HasLines(out, "  > 2.0    1 *\n")) << out;
    EXPECT_EQ(CountOf(out, "General explanation"), 1) << out;
    EXPECT_EQ(CountOf(out, "Results for tree number"), 0) << out;
}

TEST(SumtRuns, TwoIdenticalRunsDeviateNowhere)
{
    std::string dir = RunsDir({{"x.run1.t", Fixture("run_a.t")}, {"x.run2.t", Fixture("run_a.t")}});
    std::string out = Session(dir, "sumt filename=x burnin=10");
    RunsParts parts = ReadRunsParts(dir + "/x.parts");
    ExpectRowsEqual(OracleRows("same"), parts);
    for (const auto &[part, row] : parts.rows)
        EXPECT_EQ(row.stdev, 0.0) << part;
    // Every partition is in both runs: no row is marked.
    EXPECT_EQ(CountOf(out, "not found in all runs"), 0) << out;
}

TEST(SumtRuns, ZeroLengthsWithinARunGiveTheSameColumnsInEitherOrder)
{
    // Run 1 holds a zero length of Beta+Gamma first or last; run 2 has only
    // zero lengths for Delta+Eps, so one run alone gives its lengths.
    std::string dir = RunsDir({{"zf.run1.t", Fixture("zero_first.t")},
                               {"zf.run2.t", Fixture("zero_run2.t")},
                               {"zl.run1.t", Fixture("zero_last.t")},
                               {"zl.run2.t", Fixture("zero_run2.t")}});
    Session(dir, "sumt filename=zf\nsumt filename=zl");
    RunsParts first = ReadRunsParts(dir + "/zf.parts");
    RunsParts last = ReadRunsParts(dir + "/zl.parts");
    ExpectRowsEqual(OracleRows("zeros"), first);
    ExpectRowsEqual(OracleRows("zeros"), last);
    EXPECT_EQ(first.lines, last.lines);
}

TEST(SumtRuns, ThreeRunsAreNamedWithEtc)
{
    std::string dir = RunsDir(
        {{"x.run1.t", Fixture("run_a.t")}, {"x.run2.t", Fixture("run_b.t")}, {"x.run3.t", Fixture("run_a.t")}});
    std::string out = Session(dir, "sumt filename=x burnin=10 nruns=3");
    EXPECT_TRUE(HasLines(out, "   Summarizing trees in files \"x.run1.t\", \"x.run2.t\", etc\n")) << out;
    EXPECT_TRUE(HasLines(out, "   Read a total of 150 trees in 3 files (sampling 120 of them)\n")) << out;
    RunsParts parts = ReadRunsParts(dir + "/x.parts");
    // Beta+Delta is in run 2 only: 20 of 40, 0 and 0.
    EXPECT_EQ(parts.rows[".*.*."].nruns, 1);
    EXPECT_NEAR(parts.rows[".*.*."].stdev, 0.288675, 1.5e-6);    // sd of (0, 0.5, 0)
}

// ---------------------------------------------------------------------------
// Run files that do not belong together
// ---------------------------------------------------------------------------
std::string DropLastTree(const std::string &text)
{
    size_t last = text.rfind("   tree ");
    size_t end = text.find('\n', last);
    return text.substr(0, last) + text.substr(end + 1);
}

std::string StripLengths(const std::string &text)
{
    return std::regex_replace(text, std::regex(":[0-9.]+"), "");
}

std::string DosLines(const std::string &text)
{
    return std::regex_replace(text, std::regex("\n"), "\r\n");
}

std::string Trees(const std::vector<std::string> &trees)
{
    std::string text = sumtfiles::Header();
    for (size_t i = 0; i < trees.size(); i++)
        text += sumtfiles::TreeLine((int)i, trees[i]);
    return text + "end;\n";
}

const std::string kAllTaxa = "(1:0.1,(2:0.2,3:0.3):0.05,(4:0.4,5:0.5):0.06)";
const std::string kWithoutEps = "(1:0.1,(2:0.2,3:0.3):0.05,4:0.4)";

struct MismatchCase {
    const char *name;
    std::string run2;          // the second file ("" = none)
    std::string settings;
    std::string expected;      // the message, up to the dispatcher's
    std::string run1 = Fixture("run_a.t");
};

std::vector<MismatchCase> MismatchCases()
{
    const std::string b = Fixture("run_b.t");
    return {
        {"SecondFileWith49Trees", DropLastTree(b), "", "   Found 50 trees in first file but 49 trees in file 2\n"},
        {"SecondFileWithoutLengths", StripLengths(b), "", "   Tree files with and without brlens mixed\n"},
        {"SecondFileWithDosLineEnds", DosLines(b), "", "   Inconsistent line termination for file 2\n"},
        {"MissingRunFile", "", "",
         "   Could not open file \"x.run2.t\"\n   Make sure that 'Nruns' and 'Ntrees' are set correctly\n"},
        {"SecondRunLackingATaxon", Trees({kWithoutEps, kWithoutEps}), "burnin=0",
         "*\n\n\n\n   Mismatch in the absent or pruned taxa\n", Trees({kAllTaxa, kAllTaxa})},
        {"FirstRunLackingATaxon", Trees({kAllTaxa, kAllTaxa}), "burnin=0",
         "\n\n   Mismatch in the absent or pruned taxa\n", Trees({kWithoutEps, kWithoutEps})},
        {"NrunsAbove120", b, "nruns=121",
         "   Too many runs (maximum of 120 runs)\n   Error when setting parameter \"Nruns\" (2)\n"},
    };
}

void PrintTo(const MismatchCase &c, std::ostream *os)
{
    *os << c.name;
}

class SumtRunsRefused : public ::testing::TestWithParam<MismatchCase> {};

TEST_P(SumtRunsRefused, WithItsMessageAndNothingLeft)
{
    const MismatchCase &c = GetParam();
    std::vector<std::pair<std::string, std::string>> files = {{"x.run1.t", c.run1}};
    if (!c.run2.empty())
        files.push_back({"x.run2.t", c.run2});
    std::string dir = RunsDir(files);
    std::string settings = c.settings.empty() ? "burnin=10" : c.settings;
    std::string out = Session(dir, "sumt filename=x " + settings);
    const std::string failed = "   Error in command \"Sumt\"\n";
    EXPECT_TRUE(HasLines(out, c.expected + (CountOf(c.expected, "Error") == 0 ? failed : ""))) << out;
    EXPECT_FALSE(FileExists(dir + "/x.parts"));
    EXPECT_EQ(CountOf(out, "Read a total"), 0) << out;
}

INSTANTIATE_TEST_SUITE_P(RunFiles, SumtRunsRefused, ::testing::ValuesIn(MismatchCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SumtRuns, RunsThatPruneTheSameTaxonAgree)
{
    // Beta is deleted and pruned from every file: the flags agree, and only
    // the taxa left are shown.
    std::string dir = TwoRunsDir();
    std::string out = Session(dir, "delete Beta\nsumt filename=x burnin=10");
    EXPECT_TRUE(HasLines(out, "   The following species was pruned from trees:\n      Beta\n\n")) << out;
    ExpectRowsEqual(OracleRows("runs_no_beta"), ReadRunsParts(dir + "/x.parts"));
}

// ---------------------------------------------------------------------------
// Several tree numbers
// ---------------------------------------------------------------------------
TEST(SumtTreeNumbers, EachIsSummarizedOnItsOwnWithItsFiles)
{
    // Tree 1 holds the two different runs, tree 2 one run twice.
    std::string dir = RunsDir({{"x.tree1.run1.t", Fixture("run_a.t")},
                               {"x.tree1.run2.t", Fixture("run_b.t")},
                               {"x.tree2.run1.t", Fixture("run_a.t")},
                               {"x.tree2.run2.t", Fixture("run_a.t")}});
    std::string out = Session(dir, "sumt filename=x burnin=10 ntrees=2");
    for (int t = 1; t <= 2; t++) {
        const std::string stem = "x.tree" + std::to_string(t);
        const std::string blank(83, ' ');
        const std::string files = "\"" + stem + ".run1.t\" and \"" + stem + ".run2.t\"";
        EXPECT_TRUE(HasLines(out, "   Summarizing trees in files " + files + "\n")) << out;
        EXPECT_TRUE(
            HasLines(out, "   Found one tree block in file \"" + stem + ".run1.t\" with 50 trees in last block\n"))
            << out;
        EXPECT_TRUE(HasLines(out, "\n   Tree reading status for tree " + std::to_string(t) + ":\n\n")) << out;
        EXPECT_TRUE(HasLines(out, "   Results for tree number " + std::to_string(t) +
                                      "\n   ==========================\n\n" + blank +
                                      "\n   Summary statistics for taxon bipartitions:"))
            << out;
        for (const char *suffix : {".parts", ".con", ".trprobs"})
            EXPECT_TRUE(FileExists(dir + "/" + stem + suffix)) << stem << suffix;
    }
    EXPECT_FALSE(FileExists(dir + "/x.parts"));
    ExpectRowsEqual(OracleRows("runs"), ReadRunsParts(dir + "/x.tree1.parts"));
    ExpectRowsEqual(OracleRows("same"), ReadRunsParts(dir + "/x.tree2.parts"));
    // The explanation and the line ending come once, before tree 1.
    EXPECT_EQ(CountOf(out, "General explanation"), 1) << out;
    EXPECT_EQ(CountOf(out.substr(out.find("Summarizing")), "UNIX line termination"), 1) << out;
    EXPECT_LT(out.find("General explanation"), out.find("Results for tree number 1")) << out;
    EXPECT_LT(out.find("Clade credibility values"), out.find("Tree reading status for tree 2")) << out;
}

}  // namespace
