// The sample writers in process: the parameter and tree file texts, the
// Newick forms, Ordertaxa, the quoting of translate names, the file names
// and their "end;", and a write that fails on a full disk.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "likelihood/likelihood.h"
#include "mcmc/mcmc.h"
#include "model/model.h"
#include "shell/shell.h"

namespace {

// One chain of one run with one unrooted tree of four taxa and its
// branch-length parameter; the taxa get the names given.
class SampleBench {
public:
    explicit SampleBench(const std::vector<std::string> &names)
    {
        saved.taxaInfo = taxaInfo;
        saved.numTaxa = numTaxa;
        saved.localTaxonNames = localTaxonNames;
        saved.numLocalTaxa = numLocalTaxa;
        saved.params = params;
        saved.numParams = numParams;
        saved.mcmcTree = mcmcTree;
        saved.numTrees = numTrees;
        saved.numCalibratedTrees = numCalibratedTrees;
        saved.curLnL = curLnL;
        saved.chainId = chainId;
        saved.numLocalChains = numLocalChains;
        saved.numCurrentDivisions = numCurrentDivisions;
        saved.chain = chainParams;
        strcpy(saved.stamp, stamp);

        info.assign(names.size(), TaxonInfo{});
        taxaInfo = info.data();
        numTaxa = (int)names.size();
        numLocalTaxa = numTaxa;
        for (const std::string &n : names)
            nameList += n + "|";
        localTaxonNames = nameList.data();
        localOutGroup = 0;

        for (int s = 0; s < 2; s++) {
            alloc[s] = AllocateTree(numTaxa, 0);
            trees[s] = *alloc[s];
        }
        mcmcTree = trees;
        numTrees = 1;
        numCalibratedTrees = 0;
        brlens.paramType = P_BRLENS;
        brlens.paramSubtype = BRLENS_EXP;
        brlens.relParts = relParts;
        brlens.nRelParts = 1;
        brlens.treeIndex = 0;
        brlens.paramName = empty;
        params = &brlens;
        numParams = 1;
        lnL[0] = -1234.56789;
        curLnL = lnL;
        chainId = ids;
        numLocalChains = 1;
        numCurrentDivisions = 1;
        curState[0] = 0;
        chainParams.numRuns = 1;
        chainParams.numChains = 1;
        chainParams.mcmcDiagn = 0;
        chainParams.saveBrlens = 1;
        chainParams.orderTaxa = 0;
        strcpy(stamp, "0123456789");
        BuildTree();
    }
    ~SampleBench()
    {
        for (int s = 0; s < 2; s++) {
            alloc[s]->nodes = trees[s].nodes;
            alloc[s]->allDownPass = trees[s].allDownPass;
            FreeTree(alloc[s]);
        }
        taxaInfo = saved.taxaInfo;
        numTaxa = saved.numTaxa;
        localTaxonNames = saved.localTaxonNames;
        numLocalTaxa = saved.numLocalTaxa;
        params = saved.params;
        numParams = saved.numParams;
        mcmcTree = saved.mcmcTree;
        numTrees = saved.numTrees;
        numCalibratedTrees = saved.numCalibratedTrees;
        curLnL = saved.curLnL;
        chainId = saved.chainId;
        numLocalChains = saved.numLocalChains;
        numCurrentDivisions = saved.numCurrentDivisions;
        chainParams = saved.chain;
        strcpy(stamp, saved.stamp);
    }

    // Taxon 4 is the root tip; the basal node has taxon 1 on its left and
    // the node of taxa 2 and 3 on its right; every branch 0.1 (or as given).
    void BuildTree(std::vector<double> lengths = {})
    {
        Tree *t = &trees[0];
        TreeNode *n = t->nodes;
        for (int i = 0; i < 6; i++) {
            n[i].left = n[i].right = n[i].anc = nullptr;
            n[i].index = i;
            n[i].length = lengths.empty() ? 0.1 : lengths[(size_t)i];
        }
        n[4].left = &n[1];
        n[4].right = &n[2];
        n[1].anc = n[2].anc = &n[4];
        n[5].left = &n[0];
        n[5].right = &n[4];
        n[0].anc = n[4].anc = &n[5];
        n[3].left = &n[5];
        n[5].anc = &n[3];
        n[3].length = 0.0;
        t->root = &n[3];
        FillTreeDownPass(t);
        CopyTreeToTree(&trees[1], t);
    }
    Tree *Current() { return &trees[0]; }

    Param brlens{};

private:
    std::vector<TaxonInfo> info;
    std::string nameList;
    Tree trees[2];
    Tree *alloc[2];
    int relParts[1] = {0};
    char empty[1] = "";
    double lnL[1];
    int ids[1] = {0};
    struct {
        TaxonInfo *taxaInfo;
        int numTaxa;
        char *localTaxonNames;
        int numLocalTaxa;
        Param *params;
        int numParams;
        Tree *mcmcTree;
        int numTrees, numCalibratedTrees;
        double *curLnL;
        int *chainId;
        int numLocalChains, numCurrentDivisions;
        ChainParams chain;
        char stamp[STAMP_LENGTH + 1];
    } saved;
};

std::string Take()
{
    std::string s = printString != nullptr ? printString : "";
    free(printString);
    printString = nullptr;
    printStringSize = 0;
    return s;
}

TEST(TreeSamples, FirstSampleHasTheHeaderAndTheBasalTrichotomy)
{
    SampleBench bench({"A", "B", "C", "D"});
    ASSERT_EQ(PrintTree(1, bench.Current()), 0);
    EXPECT_EQ(Take(), "#NEXUS\n"
                      "[ID: 0123456789]\n"
                      "begin trees;\n"
                      "   translate\n"
                      "       1 A,\n"
                      "       2 B,\n"
                      "       3 C,\n"
                      "       4 D;\n"
                      "   tree rep.1 = (1:0.100000,(2:0.100000,3:0.100000):0.100000,4:0.100000);\n");
    ASSERT_EQ(PrintTree(200, bench.Current()), 0);
    EXPECT_EQ(Take(), "   tree rep.200 = (1:0.100000,(2:0.100000,3:0.100000):0.100000,4:0.100000);\n");
}

// The sample text is built by appending pieces: many pieces that cross
// every growth of the buffer, and a buffer freed and taken from outside (as
// Take does) give the pieces in order.
TEST(PrintString, AppendsInOrderAcrossGrowthAndOutsideChanges)
{
    std::string expected;
    for (int i = 0; i < 5000; i++) {
        std::string piece = std::to_string(i) + (i % 7 == 0 ? std::string(300, 'x') : ",");
        ASSERT_EQ(AddToPrintString(piece.c_str()), 0);
        expected += piece;
    }
    EXPECT_EQ(Take(), expected);
    ASSERT_EQ(AddToPrintString("a"), 0);
    ASSERT_EQ(AddToPrintString("b"), 0);
    EXPECT_EQ(Take(), "ab");
}

TEST(TreeSamples, WithoutBranchLengths)
{
    SampleBench bench({"A", "B", "C", "D"});
    chainParams.saveBrlens = 0;
    ASSERT_EQ(PrintTree(100, bench.Current()), 0);
    EXPECT_EQ(Take(), "   tree rep.100 = (1,(2,3),4);\n");
}

TEST(TreeSamples, OrdertaxaPutsTheSmallerTaxonFirst)
{
    SampleBench bench({"A", "B", "C", "D"});
    // Swap the children of the basal node and of the (2,3) node.
    Tree *t = bench.Current();
    std::swap(t->nodes[5].left, t->nodes[5].right);
    std::swap(t->nodes[4].left, t->nodes[4].right);
    chainParams.saveBrlens = 0;
    ASSERT_EQ(PrintTree(2, t), 0);
    EXPECT_EQ(Take(), "   tree rep.2 = ((3,2),1,4);\n");
    chainParams.orderTaxa = 1;
    ASSERT_EQ(PrintTree(3, t), 0);
    EXPECT_EQ(Take(), "   tree rep.3 = (1,(2,3),4);\n");
}

// A rooted clock tree ((1,2),3) with node depths 0.5 and 1 and clock rate 2:
// the calibrated-tree text gives ages (depth / rate), tips at 0 with six
// zero decimals, whatever Savebrlens says; the tree length leaves out the
// branch to the root node.
TEST(TreeSamples, CalibratedTreeCarriesAgesAndTheTreeLengthSkipsTheRootBranch)
{
    SampleBench bench({"A", "B", "C", "D"});
    Tree *t = AllocateTree(3, 1);
    ASSERT_NE(t, nullptr);
    TreeNode *n = t->nodes;
    for (int i = 0; i < 6; i++) {
        n[i].left = n[i].right = n[i].anc = nullptr;
        n[i].index = i;
        n[i].nodeDepth = 0.0;
    }
    // Tips 0, 1, 2; node 3 joins 0 and 1; node 4 joins 3 and 2; node 5 is
    // the root node above it.
    n[3].left = &n[0];
    n[3].right = &n[1];
    n[0].anc = n[1].anc = &n[3];
    n[4].left = &n[3];
    n[4].right = &n[2];
    n[3].anc = n[2].anc = &n[4];
    n[5].left = &n[4];
    n[4].anc = &n[5];
    n[3].nodeDepth = 0.5;
    n[4].nodeDepth = 1.0;
    n[5].nodeDepth = 1.0;
    n[0].length = n[1].length = 0.5;
    n[3].length = 0.5;
    n[2].length = 1.0;
    n[4].length = 7.0;        // the root node's branch: not a branch of the tree
    t->root = &n[5];
    t->clockRate = 2.0;
    FillTreeDownPass(t);
    chainParams.saveBrlens = 0;
    ASSERT_EQ(PrintCalTree(2, t), 0);
    EXPECT_EQ(Take(), "   tree rep.2 = ((1:0.000000,2:0.000000):0.250000,3:0.000000);\n");
    ASSERT_EQ(PrintTree(2, t), 0);
    EXPECT_EQ(Take(), "   tree rep.2 = ((1,2),3);\n");
    chainParams.saveBrlens = 1;
    ASSERT_EQ(PrintTree(2, t), 0);
    EXPECT_EQ(Take(), "   tree rep.2 = ((1:0.500000,2:0.500000):0.500000,3:1.000000);\n");

    // SumTreeLength reads the chain's current tree of the parameter.
    Tree saved = *bench.Current();
    *bench.Current() = *t;
    EXPECT_DOUBLE_EQ(SumTreeLength(&bench.brlens, 0), 2.5);
    *bench.Current() = saved;
    FreeTree(t);
}

struct NameCase {
    const char *label;
    const char *name;
    const char *written;
};

std::ostream &operator<<(std::ostream &os, const NameCase &c) { return os << c.label; }

class TranslateNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(TranslateNames, QuotedUnlessLettersDigitsUnderscoreAndPoint)
{
    EXPECT_EQ(TranslateName(GetParam().name), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Names, TranslateNames,
                         ::testing::Values(NameCase{"hyphen", "sp-1", "'sp-1'"}, NameCase{"point", "B.c", "B.c"},
                                           NameCase{"underscore", "Homo_sapiens", "Homo_sapiens"},
                                           NameCase{"inner_quote", "it's", "'it''s'"},
                                           NameCase{"digits", "123", "123"}),
                         [](const ::testing::TestParamInfo<NameCase> &i) { return std::string(i.param.label); });

TEST(ParamSamples, HeaderAndLineWithTheTreeLength)
{
    SampleBench bench({"A", "B", "C", "D"});
    bench.BuildTree({0.1, 0.2, 0.3, 0.0, 0.4, 0.5});
    ASSERT_EQ(PrintStates(1, 0), 0);
    // TL: 0.1 + 0.2 + 0.3 + 0.4 + 0.5, the root tip's own length left out.
    EXPECT_EQ(Take(), "[ID: 0123456789]\nGen\tLnL\tTL\t\n1\t-1234.568\t1.500\t\n");
    ASSERT_EQ(PrintStates(100, 0), 0);
    EXPECT_EQ(Take(), "100\t-1234.568\t1.500\t\n");
}

// x.p and x.t for one run; x.run1.p ... for two; the tree file ends with
// "end;" when closed.
TEST(SampleFiles, NamesAndTheEndOfTheTreeFile)
{
    SampleBench bench({"A", "B", "C", "D"});
    std::string dir = MakeTempDir();
    snprintf(chainParams.chainFileName, FILENAME_LENGTH, "%s/x", dir.c_str());
    noWarnings = 1;
    autoOverwrite = 1;
    ASSERT_EQ(PreparePrintFiles(), 0);
    ASSERT_EQ(PrintSamplesToFiles(1), 0);
    ASSERT_EQ(PrintSamplesToFiles(10), 0);
    FreePrintFiles();
    allocFlags[75] = 0;
    EXPECT_EQ(ReadFileText(dir + "/x.p"), "[ID: 0123456789]\nGen\tLnL\tTL\t\n1\t-1234.568\t0.500\t\n"
                                          "10\t-1234.568\t0.500\t\n");
    std::string t = ReadFileText(dir + "/x.t");
    EXPECT_NE(t.find("   tree rep.10 = (1:0.100000,(2:0.100000,3:0.100000):0.100000,4:0.100000);\nend;\n"),
              std::string::npos)
        << t;

    chainParams.numRuns = 2;
    numLocalChains = 1;   // the second run's chain is not needed to name the files
    ASSERT_EQ(PreparePrintFiles(), 0);
    FreePrintFiles();
    allocFlags[75] = 0;
    EXPECT_TRUE(FileExists(dir + "/x.run1.p"));
    EXPECT_TRUE(FileExists(dir + "/x.run2.t"));
    EXPECT_EQ(ReadFileText(dir + "/x.run2.t"), "end;\n");
}

// A sample that cannot be written (a full disk) fails with a message.
TEST(SampleFiles, AFailedWriteEndsTheRun)
{
    FILE *full = fopen("/dev/full", "w");
    if (full == nullptr)
        GTEST_SKIP() << "no /dev/full";
    SampleBench bench({"A", "B", "C", "D"});
    std::string dir = MakeTempDir();
    snprintf(chainParams.chainFileName, FILENAME_LENGTH, "%s/x", dir.c_str());
    noWarnings = 1;
    autoOverwrite = 1;
    ASSERT_EQ(PreparePrintFiles(), 0);
    // The parameter file on a disk that is full.
    fclose(fpParm[0]);
    fpParm[0] = full;
    testing::internal::CaptureStdout();
    EXPECT_EQ(PrintSamplesToFiles(1), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("   Could not write to file"), std::string::npos) << out;
    FreePrintFiles();
    allocFlags[75] = 0;
}

}  // namespace
