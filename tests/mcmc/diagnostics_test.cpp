// The partition counters of a run and the average standard deviation of
// split frequencies, in process on hand-written tree samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "likelihood/likelihood.h"
#include "mcmc/mcmc.h"
#include "shell/shell.h"

namespace {

// The sample standard deviation of split frequencies across runs, as
// statistics texts define it: the mean, then the squared deviations over
// R - 1. Kept apart from the program's one-pass sums.
double SampleSd(const std::vector<double> &f)
{
    double mean = 0.0;
    for (double x : f)
        mean += x;
    mean /= (double)f.size();
    double ss = 0.0;
    for (double x : f)
        ss += (x - mean) * (x - mean);
    return std::sqrt(ss / (double)(f.size() - 1));
}

// Taxa in use, chain trees of one shape and the settings of a run of
// several runs with diagnostics; the counters set up, released at the end.
class Diagnostics : public testing::Test {
protected:
    void SetUpRun(int taxa, int runs, int rooted, int allComps = 1)
    {
        echoToScreen = 1;
        logToFile = 0;
        indent[0] = '\0';
        numLocalTaxa = taxa;
        chainParams.numRuns = runs;
        chainParams.numChains = 1;
        chainParams.mcmcDiagn = 1;
        chainParams.relBurnin = 1;
        chainParams.burninFrac = 0.25;
        chainParams.burnin = 0;
        chainParams.minPartFreq = 0.1;
        chainParams.allComps = allComps;
        chainParams.stopVal = 0.01;
        chainParams.stopRule = 0;
        chainParams.numGen = 1000000;
        chainParams.printFreq = 100;
        chainParams.sampleFreq = 100;
        chainTree = AllocateTree(taxa, rooted);
        savedTrees = mcmcTree;
        savedNumTrees = numTrees;
        mcmcTree = chainTree;
        numTrees = 1;
        ASSERT_EQ(SetUpDiagnostics(), 0);
        scratch = rooted ? chainParams.rtree : chainParams.utree;
        ASSERT_NE(scratch, nullptr);
    }
    void TearDown() override
    {
        if (allocFlags[74] == 1)
            FreePartitionCounters();
        if (allocFlags[76] == 1)
            FreeTopologyStats();
        if (allocFlags[77] == 1)
            FreeDiagnosticsUtree();
        if (allocFlags[78] == 1)
            FreeDiagnosticsRtree();
        allocFlags[74] = allocFlags[76] = allocFlags[77] = allocFlags[78] = 0;
        FreeTree(chainTree);
        if (chainTree != nullptr) {
            mcmcTree = savedTrees;
            numTrees = savedNumTrees;
        }
    }
    // Reads a tree sample and counts it into (or out of) run.
    void CountIn(const std::string &text, int run, int times = 1)
    {
        for (int i = 0; i < times; i++) {
            ASSERT_EQ(ParseTreeString(scratch, text.c_str()), 0) << text;
            ASSERT_EQ(AddTreeToPartitionCounters(scratch, 0, run), 0);
        }
    }
    // A fresh folder for the tree files, named from the chain file name x.
    std::string TreeFileDir()
    {
        std::string dir = MakeTempDir();
        std::string base = dir + "/x";
        if (base.size() >= (size_t)FILENAME_LENGTH)
            ADD_FAILURE() << "the folder name is too long: " << dir;
        else
            strcpy(chainParams.chainFileName, base.c_str());
        return dir;
    }
    int CountOut(const std::string &text, int run)
    {
        EXPECT_EQ(ParseTreeString(scratch, text.c_str()), 0) << text;
        return RemoveTreeFromPartitionCounters(scratch, 0, run);
    }
    // The counts of every split in the counter tree, keyed "{3,4}" with the
    // taxa from 1; in symmetric order, which must be the order of the keys.
    std::map<std::string, std::vector<int>> Splits()
    {
        std::map<std::string, std::vector<int>> splits;
        std::vector<std::vector<int>> order;
        Walk(partFreqTreeRoot[0], &splits, &order);
        for (size_t i = 1; i < order.size(); i++)
            EXPECT_TRUE(KeyLess(order[i - 1], order[i])) << "the counter tree is out of order";
        return splits;
    }

    Tree *chainTree = nullptr;
    Tree *scratch = nullptr;
    Tree *savedTrees = nullptr;
    int savedNumTrees = 0;

private:
    static bool KeyLess(const std::vector<int> &a, const std::vector<int> &b)
    {
        for (size_t i = 0; i < a.size(); i++)
            if (a[i] != b[i])
                return a[i] > b[i];   // a key goes left of a node whose word is smaller
        return false;
    }
    void Walk(PartitionNode *p, std::map<std::string, std::vector<int>> *splits,
              std::vector<std::vector<int>> *order)
    {
        if (p == nullptr)
            return;
        Walk(p->left, splits, order);
        std::string key = "{";
        for (int i = 0; i < numLocalTaxa; i++)
            if (IsBitSet(i, p->partition)) {
                if (key.size() > 1)
                    key += ",";
                key += std::to_string(i + 1);
            }
        key += "}";
        (*splits)[key] = std::vector<int>(p->count, p->count + chainParams.numRuns);
        order->push_back(std::vector<int>(p->partition, p->partition + nLongsNeeded));
        Walk(p->right, splits, order);
    }
};

// ---------------------------------------------------------------------------
// Reading tree samples back
// ---------------------------------------------------------------------------
struct ParseCase {
    const char *name;
    int taxa;
    int rooted;
    const char *text;
    int rootTip;                        // unrooted: the taxon (from 1) at the root
    std::vector<std::string> splits;    // the splits that count into the counters
};

std::ostream &operator<<(std::ostream &os, const ParseCase &c) { return os << c.name; }

class ParseTreeStringTable : public Diagnostics, public testing::WithParamInterface<ParseCase> {};

TEST_P(ParseTreeStringTable, GivesTheChainShapeAndItsSplits)
{
    const ParseCase &c = GetParam();
    SetUpRun(c.taxa, 2, c.rooted);
    CountIn(c.text, 0);
    if (c.rooted == 0) {
        EXPECT_EQ(scratch->root->index, c.rootTip - 1);
        EXPECT_EQ(scratch->root->right, nullptr);
        EXPECT_EQ(scratch->root->anc, nullptr);
    } else {
        EXPECT_EQ(scratch->root->right, nullptr);
        EXPECT_NE(scratch->root->left->left, nullptr);
    }
    // Every tip appears once; the interior nodes are numbered from the taxa up.
    std::vector<int> seen((size_t)(2 * c.taxa), 0);
    for (int i = 0; i < scratch->nNodes; i++)
        seen[(size_t)scratch->allDownPass[i]->index]++;
    for (int i = 0; i < scratch->nNodes; i++)
        EXPECT_EQ(seen[(size_t)i], 1) << "index " << i;
    std::map<std::string, std::vector<int>> splits = Splits();
    std::vector<std::string> keys;
    for (auto &s : splits)
        keys.push_back(s.first);
    std::vector<std::string> expected = c.splits;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, ParseTreeStringTable,
    testing::Values(ParseCase{"FourTaxaTrichotomy", 4, 0, "(2,(3,4),1)", 1, {"{3,4}"}},
                    ParseCase{"LengthsAreSkipped", 4, 0, "(2:0.100000,(3:0.2,4:0.3):0.5,1:0.4)", 1, {"{3,4}"}},
                    ParseCase{"FiveTaxa", 5, 0, "(2,((3,4),5),1)", 1, {"{3,4}", "{3,4,5}"}},
                    ParseCase{"RootTipFive", 5, 0, "(1,(2,(3,4)),5)", 5, {"{3,4}", "{2,3,4}"}},
                    ParseCase{"Rooted", 4, 1, "((1,2),(3,4))", 0, {"{1,2}", "{3,4}"}},
                    ParseCase{"TwoDigitTips", 11, 0, "(2,(10,(11,(3,(4,(5,(6,(7,(8,9)))))))),1)", 1,
                              {"{8,9}", "{7,8,9}", "{6,7,8,9}", "{5,6,7,8,9}", "{4,5,6,7,8,9}",
                               "{3,4,5,6,7,8,9}", "{3,4,5,6,7,8,9,11}", "{3,4,5,6,7,8,9,10,11}"}}),
    [](const testing::TestParamInfo<ParseCase> &info) { return std::string(info.param.name); });

TEST_F(Diagnostics, TreesThatDoNotFitTheScratchTreeAreRefused)
{
    SetUpRun(4, 2, 0);
    for (const char *text : {"(2,(3,9),1)", "(2,(3,(4,5)),1)", "(2,(3,4))", "(2,(3,0),1)", "(1,(2,3),(4,5))"}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(ParseTreeString(scratch, text), 1) << text;
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("does not fit a tree of 4 taxa"), std::string::npos) << out;
    }
}

// ---------------------------------------------------------------------------
// Counting in and out
// ---------------------------------------------------------------------------
TEST_F(Diagnostics, ATreeCountedInTwiceAndOutOnceKeepsOne)
{
    SetUpRun(5, 2, 0);
    CountIn("(2,((3,4),5),1)", 0, 2);
    CountIn("(2,((3,4),5),1)", 1);
    EXPECT_EQ(CountOut("(2,((3,4),5),1)", 0), 0);
    std::map<std::string, std::vector<int>> splits = Splits();
    EXPECT_EQ(splits["{3,4}"], (std::vector<int>{1, 1}));
    EXPECT_EQ(splits["{3,4,5}"], (std::vector<int>{1, 1}));
    EXPECT_EQ(numSamplesCounted, 2);   // run 0 had two samples counted in
}

TEST_F(Diagnostics, CountingOutWhatWasNeverCountedInFailsWithTheNode)
{
    SetUpRun(4, 2, 0);
    CountIn("(2,(3,4),1)", 0);
    testing::internal::CaptureStdout();
    // "(3,(2,4),1)": node 0 (the root's child) and node 2 (the split {2,4})
    // are the interior nodes, numbered 4 and 5 in array order.
    EXPECT_EQ(CountOut("(3,(2,4),1)", 0), 1);
    EXPECT_EQ(CountOut("(2,(3,4),1)", 1), 1);   // in the tree, but never in run 2
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "   Could not remove partition 5 in RemoveTreeFromPartitionCounters\n"
                   "   Could not remove partition 5 in RemoveTreeFromPartitionCounters\n");
}

TEST_F(Diagnostics, RemoveEmptyPartitionsKeepsTheOrderAndTheCounts)
{
    SetUpRun(6, 2, 0);
    const char *trees[] = {"(2,(3,(4,(5,6))),1)", "(2,(6,(4,(5,3))),1)", "(3,(2,(5,(4,6))),1)",
                           "(4,(3,(2,(5,6))),1)", "(5,(2,(3,(4,6))),1)"};
    for (const char *t : trees)
        CountIn(t, 0);
    CountIn(trees[1], 1);
    std::map<std::string, std::vector<int>> before = Splits();
    // Empty the first three trees of run 1 out again, then clear.
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(CountOut(trees[i], 0), 0);
    partFreqTreeRoot[0] = RemoveEmptyPartitions(partFreqTreeRoot[0]);
    std::map<std::string, std::vector<int>> after = Splits();

    // The independent reckoning: the counts before, less the three trees,
    // without the splits left at 0 in both runs.
    std::map<std::string, std::vector<int>> expected = before;
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(ParseTreeString(scratch, trees[i]), 0);
        for (int k = 0; k < scratch->nIntNodes - 1; k++) {
            TreeNode *p = scratch->intDownPass[k];
            std::string key = "{";
            for (int taxon = 0; taxon < numLocalTaxa; taxon++) {
                unsigned mask = 0;
                std::vector<TreeNode *> stack{p};
                while (!stack.empty()) {
                    TreeNode *q = stack.back();
                    stack.pop_back();
                    if (q->left == nullptr)
                        mask |= 1u << q->index;
                    else {
                        stack.push_back(q->left);
                        stack.push_back(q->right);
                    }
                }
                if (mask & (1u << taxon)) {
                    if (key.size() > 1)
                        key += ",";
                    key += std::to_string(taxon + 1);
                }
            }
            key += "}";
            expected[key][0]--;
        }
    }
    for (auto it = expected.begin(); it != expected.end();)
        it = it->second[0] == 0 && it->second[1] == 0 ? expected.erase(it) : std::next(it);
    EXPECT_EQ(after, expected);

    // Everything counted out: the tree is gone.
    ASSERT_EQ(CountOut(trees[3], 0), 0);
    ASSERT_EQ(CountOut(trees[4], 0), 0);
    ASSERT_EQ(CountOut(trees[1], 1), 0);
    partFreqTreeRoot[0] = RemoveEmptyPartitions(partFreqTreeRoot[0]);
    EXPECT_EQ(partFreqTreeRoot[0], nullptr);
}

// ---------------------------------------------------------------------------
// The diagnostic
// ---------------------------------------------------------------------------
TEST_F(Diagnostics, IdenticalRunsGiveZero)
{
    SetUpRun(5, 3, 0);
    for (int r = 0; r < 3; r++) {
        CountIn("(2,((3,4),5),1)", r, 7);
        CountIn("(2,(3,(4,5)),1)", r, 3);
    }
    CalcTopologyConvergence(10);
    EXPECT_EQ(chainParams.stat[0].numPartitions, 3.0);
    // The one-pass sums leave a rounding rest far below the six printed
    // decimals.
    EXPECT_NEAR(chainParams.stat[0].avgStdDev, 0.0, 1e-8);
}

TEST_F(Diagnostics, ASplitInEverySampleOfOneRunAndNoneOfTheOther)
{
    SetUpRun(4, 2, 0);
    CountIn("(2,(3,4),1)", 0, 20);   // split {3,4} in run 1 only
    CountIn("(3,(2,4),1)", 1, 20);   // split {2,4} in run 2 only
    CalcTopologyConvergence(20);
    const TopologyStat &s = chainParams.stat[0];
    EXPECT_EQ(s.numPartitions, 2.0);
    EXPECT_NEAR(s.avgStdDev, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(s.avgStdDev, SampleSd({1.0, 0.0}), 1e-12);
    // Half the difference of the frequencies, for each of the two splits.
    EXPECT_NEAR(s.pair[0][1] / s.pair[1][0], 0.5, 1e-12);
    EXPECT_EQ(s.pair[1][0], 2.0);
}

// With 50 samples a split needs 5 occurrences in some run; with 5 samples
// the threshold is 0 and every split held counts, even one counted out to 0.
TEST_F(Diagnostics, TheThresholdIsTruncated)
{
    SetUpRun(4, 2, 0);
    CountIn("(2,(3,4),1)", 0, 45);
    CountIn("(3,(2,4),1)", 0, 5);
    CountIn("(2,(3,4),1)", 1, 46);
    CountIn("(4,(2,3),1)", 1, 4);
    CalcTopologyConvergence(50);
    const TopologyStat &s = chainParams.stat[0];
    EXPECT_EQ(s.numPartitions, 2.0);
    double expected = (SampleSd({45 / 50.0, 46 / 50.0}) + SampleSd({5 / 50.0, 0.0})) / 2.0;
    EXPECT_NEAR(s.avgStdDev, expected, 1e-12);
    // The pair {2,3} is left out too: both counts (0 and 4) are below 5.
    EXPECT_EQ(s.pair[1][0], 2.0);
    EXPECT_NEAR(s.pair[0][1], (1 / 50.0 + 5 / 50.0) / 2.0, 1e-12);

    TearDown();
    SetUpRun(4, 2, 0);
    CountIn("(2,(3,4),1)", 0, 4);
    CountIn("(3,(2,4),1)", 0, 1);
    CountIn("(2,(3,4),1)", 1, 5);
    CountIn("(4,(2,3),1)", 1, 1);
    ASSERT_EQ(CountOut("(4,(2,3),1)", 1), 0);
    CalcTopologyConvergence(5);
    EXPECT_EQ(chainParams.stat[0].numPartitions, 3.0);
    expected = (SampleSd({0.8, 1.0}) + SampleSd({0.2, 0.0}) + 0.0) / 3.0;
    EXPECT_NEAR(chainParams.stat[0].avgStdDev, expected, 1e-12);
}

TEST_F(Diagnostics, NoQualifyingSplitHasNoDiagnosticAndNeverStops)
{
    SetUpRun(4, 2, 0, 0);
    chainParams.relBurnin = 0;
    chainParams.minPartFreq = 0.5;
    chainParams.stopRule = 1;
    chainParams.stopVal = 1.0;
    const char *trees[] = {"(2,(3,4),1)", "(3,(2,4),1)", "(4,(2,3),1)"};
    for (int i = 0; i < 9; i++) {
        CountIn(trees[i % 3], 0);
        CountIn(trees[(i + 1) % 3], 1);
    }
    int stopFlag = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(DiagnoseConvergence(900, &stopFlag), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "\n   Average standard deviation of split frequencies: N/A\n\n");
    EXPECT_EQ(chainParams.stat[0].numPartitions, 0.0);
    EXPECT_EQ(stopFlag, 0);
    EXPECT_FALSE(std::isnan(chainParams.stat[0].avgStdDev));

    // The warning box leaves it out of its maximum.
    testing::internal::CaptureStdout();
    PrintConvergenceWarning();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The warning box names the largest diagnostic of the tree parameters when
// it exceeds 0.10.
TEST_F(Diagnostics, TheWarningBoxShowsTheLargestDiagnostic)
{
    SetUpRun(4, 2, 0);
    chainParams.stat[0].numPartitions = 3.0;
    chainParams.stat[0].avgStdDev = 0.10;
    testing::internal::CaptureStdout();
    PrintConvergenceWarning();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    chainParams.stat[0].avgStdDev = 0.2345;
    testing::internal::CaptureStdout();
    PrintConvergenceWarning();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n"
              "   ************************* WARNING!! ************************************  \n"
              "   Cladora suspects that your runs have not converged because the tree       \n"
              "   samples are very different (average standard deviation of split frequen-  \n"
              "   cies larger than 0.10 (0.23)). Cladora suggests that you run the ana-   \n"
              "   lysis longer or try to improve the MCMC sampling efficiency by fine-      \n"
              "   tuning MCMC proposal or heating parameters.                               \n");
}

// ---------------------------------------------------------------------------
// Re-reading tree files
// ---------------------------------------------------------------------------
std::string TreeFile(const std::vector<std::string> &trees, int firstGen = 1)
{
    std::string text = "#NEXUS\n[ID: 0123456789]\nbegin trees;\n   translate\n       1 a,\n       2 b,\n"
                       "       3 c,\n       4 d;\n";
    int gen = firstGen;
    for (const std::string &t : trees) {
        text += "   tree rep." + std::to_string(gen) + " = " + t + ";\n";
        gen += 100;
    }
    return text;
}

TEST_F(Diagnostics, AnAppendedTreeFileCountsOnlyItsLastBlock)
{
    SetUpRun(4, 2, 0);
    std::string dir = TreeFileDir();
    // Run 1's file was appended to: an earlier block of other trees, then the
    // block of this run.
    WriteFile(dir, "x.run1.t",
              TreeFile({"(4,(2,3),1)", "(4,(2,3),1)", "(4,(2,3),1)"}) + "end;\n" +
                  TreeFile({"(2:0.1,(3:0.1,4:0.1):0.1,1:0.1)", "(3:0.1,(2:0.1,4:0.1):0.1,1:0.1)",
                            "(2:0.1,(3:0.1,4:0.1):0.1,1:0.1)"}));
    WriteFile(dir, "x.run2.t", TreeFile({"(2,(3,4),1)", "(2,(3,4),1)", "(3,(2,4),1)"}));
    CountIn("(2,(3,4),1)", 0);
    CountIn("(3,(2,4),1)", 0);
    CountIn("(2,(3,4),1)", 0);
    CountIn("(2,(3,4),1)", 1);
    CountIn("(2,(3,4),1)", 1);
    CountIn("(3,(2,4),1)", 1);

    FILE *fp = fopen((dir + "/x.run1.t").c_str(), "r");
    char line[200];
    long position = FindLastBeginLine(fp, line, sizeof(line));
    fgets(line, sizeof(line), fp);
    EXPECT_STREQ(line, "   translate\n");
    EXPECT_GT(position, 0);
    fclose(fp);

    EXPECT_EQ(RemoveTreeSamples(1, 2), 0);
    std::map<std::string, std::vector<int>> splits = Splits();
    EXPECT_EQ(splits.size(), 2u);
    EXPECT_EQ(splits["{3,4}"], (std::vector<int>{1, 0}));
    EXPECT_EQ(splits["{2,4}"], (std::vector<int>{0, 1}));

    // The burn-in has not grown: nothing to count out.
    EXPECT_EQ(RemoveTreeSamples(3, 2), 0);
    EXPECT_EQ(Splits().size(), 2u);

    // A file that ends before the last tree asked for fails.
    EXPECT_EQ(RemoveTreeSamples(3, 4), 1);
}

// Counting the same samples in again restores the counts that counting
// them out took away, also of the splits that had gone from the tree.
TEST_F(Diagnostics, AddTreeSamplesUndoesRemoveTreeSamples)
{
    SetUpRun(4, 2, 0);
    std::string dir = TreeFileDir();
    WriteFile(dir, "x.run1.t", TreeFile({"(2,(3,4),1)", "(3,(2,4),1)", "(2,(3,4),1)"}) + "end;\n");
    WriteFile(dir, "x.run2.t", TreeFile({"(3,(2,4),1)", "(3,(2,4),1)", "(2,(3,4),1)"}) + "end;\n");
    CountIn("(2,(3,4),1)", 0, 2);
    CountIn("(3,(2,4),1)", 0);
    CountIn("(3,(2,4),1)", 1, 2);
    CountIn("(2,(3,4),1)", 1);
    const std::map<std::string, std::vector<int>> before = Splits();
    ASSERT_EQ(before.size(), 2u);

    ASSERT_EQ(RemoveTreeSamples(1, 2), 0);
    EXPECT_EQ(Splits(), (std::map<std::string, std::vector<int>>{{"{3,4}", {1, 1}}}));
    ASSERT_EQ(AddTreeSamples(1, 2), 0);
    EXPECT_EQ(Splits(), before);
}

}  // namespace
