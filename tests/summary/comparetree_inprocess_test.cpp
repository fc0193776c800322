// comparetree in this process: every refusal returns 1 with its message,
// writes neither output file, leaves nothing allocated, gives back the
// earlier treesHaveBrlens and re-selects comparetree; state left by an
// earlier sumt of several runs does not reach it; the stored tree lists
// grow.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "mcmc/mcmc.h"
#include "shell/shell.h"
#include "summary/comparetree_files.h"
#include "summary/summary.h"

using namespace comparetreefiles;

namespace {

// Every slot that comparetree may hold.
const int kCompareSlots[] = {
    ALLOC_SUMTNODES,     ALLOC_SUMTSTRING,    ALLOC_TREEBITS,      ALLOC_TREEPARTS,  ALLOC_NUMFOUNDPART,
    ALLOC_ABRLENS,       ALLOC_SUMB,          ALLOC_TAXONMASK,     ALLOC_SBRLENS,    ALLOC_SUMTAXAFOUND,
    ALLOC_FULLTREES,     ALLOC_PARTORIGORDER, ALLOC_PRUNEDTAXA,    ALLOC_FULLCOMPTREES, ALLOC_TREEDISTANCES,
    ALLOC_NUMFOUNDINRUN, ALLOC_AWITHINBRLENS, ALLOC_SUMSQB,        ALLOC_SWITHINBRLENS};

// The program is set up once for the suite and its globals outlive each test. A test that sets
// one, such as stamp or inComparetree, has to put it back, or the next test starts from the
// changed value.
class CompareTreeInProcess : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FillParameterTable();
        // Captured and thrown away, so that the start-up text does not mix with the test report.
        testing::internal::CaptureStdout();
        InitializeProgram();
        testing::internal::GetCapturedStdout();
    }
    static void TearDownTestSuite()
    {
        testing::internal::CaptureStdout();
        DeleteMatrix();
        testing::internal::GetCapturedStdout();
    }

    // Each test gets its own directory, so a cmp.parts or cmp.dists from an earlier test cannot be
    // mistaken for its own. The run count goes back to 2 because one of the tests leaves it at 3.
    void SetUp() override
    {
        dir = MakeTempDir();
        std::string data = WriteFile(dir, "data.nex", sumtfiles::DataFile());
        Run("execute " + data + ";");
        ASSERT_EQ(isMatrixDefined, 1);
        sumtParams.numRuns = 2;
    }

    // Dispatches one command line; the printed text, the status in status.
    std::string Run(const std::string &command)
    {
        // The command, its added newline and the closing zero must fit into CMD_STRING_LENGTH,
        // since strcpy does not check.
        static char line[CMD_STRING_LENGTH];
        strcpy(line, (command + "\n").c_str());
        // Makes the parser expect a command name first, whatever the previous line left it
        // expecting.
        expectedKinds = TokenBit(TK_COMMAND);
        // Google Test allows one capture of stdout at a time, so Run must not be called while
        // another capture is open.
        testing::internal::CaptureStdout();
        status = ProcessCommand(line);
        return testing::internal::GetCapturedStdout();
    }

    // file1 and file2 are names inside dir. The output name is fixed, so the results are found as
    // cmp.parts and cmp.dists there.
    std::string Compare(const std::string &file1, const std::string &file2, int burnin)
    {
        return Run("comparetree filename1=" + dir + "/" + file1 + " filename2=" + dir + "/" + file2 +
                   " burnin=" + std::to_string(burnin) + " outputname=" + dir + "/cmp;");
    }

    std::string dir;
    int status = 0;
};

// file1 and file2 hold the text of the files, not their names; an empty file2 means that f2.t is
// not written. DIR in expected stands for the test's directory, which does not exist yet when the
// cases are built.
struct Refusal {
    const char *name;
    std::string file1, file2;
    int burnin;
    std::string expected;   // part of the printed text
};

std::vector<Refusal> Refusals()
{
    const std::string t1 = Unrooted()[0];
    // Puts one more tree after three good ones: the last 5 characters, "end;" and its newline, are
    // cut off, the tree is added and the end is written again. The bad tree comes last, so the
    // refusal happens after other trees of file 2 were stored.
    auto withLast = [](const std::string &tree) {
        std::string text = FixedFile({0, 0, 0});
        return text.substr(0, text.size() - 5) + sumtfiles::TreeLine(3, tree) + "end;\n";
    };
    // The burnin cases differ in where they stop. With 12 and 10 trees, a burnin of 10 leaves 2
    // trees of file 1 and none of file 2, while 11 exceeds file 2 and gives another message. With
    // 2 and 3 trees, a burnin of 2 already stops at file 1.
    return {
        {"Burnin_EqualToTheTreesOfFile2", FixedFile(std::vector<int>(12, 0)), FixedFile(std::vector<int>(10, 1)), 10,
         "   Read 10 trees from last tree block (sampling 0 of them)\n   No trees read in\n"},
        {"Burnin_AboveTheTreesOfFile2", FixedFile(std::vector<int>(12, 0)), FixedFile(std::vector<int>(10, 1)), 11,
         "   No trees are sampled as the burnin exceeds the number of trees in last block\n"
         "   Try setting burnin to a number less than 10\n"},
        {"Burnin_EqualToTheTreesOfFile1", FixedFile({0, 0}), FixedFile({1, 1, 1}), 2,
         "   Read 2 trees from last tree block (sampling 0 of them)\n   No trees read in\n"},
        {"File2HoldsATaxonThatFile1Lacks",
         sumtfiles::Header() + sumtfiles::TreeLine(0, "(1:0.1,2:0.2,(3:0.3,4:0.4):0.06)") + "end;\n",
         FixedFile({0, 0}), 0,
         "   Tree rep.1 in file DIR/f2.t does not hold the same taxa as the first sampled tree of file DIR/f1.t\n"},
        {"ATreeOfFile2LacksATaxon", FixedFile({0, 0}), withLast("(1:0.1,2:0.2,(3:0.3,4:0.4):0.06)"), 0,
         "   Tree rep.31 in file DIR/f2.t does not hold the same taxa as the first sampled tree of file DIR/f1.t\n"},
        {"ATreeOfFile2IsRooted", FixedFile({0, 0}), withLast("((1:0.1,2:0.2):0.1,(3:0.3,(4:0.4,5:0.5):0.05):0.06)"),
         0, "   Tree rep.31 in file DIR/f2.t is rooted, but the first sampled tree of file DIR/f1.t is unrooted\n"},
        {"File2IsMissing", FixedFile({0, 0}), "", 0, "Could not open file \"DIR/f2.t\""},
    };
}

// Google Test finds this overload by the argument's type and shows the case name instead of the
// bytes of the struct.
void PrintTo(const Refusal &c, std::ostream *os)
{
    *os << c.name;
}

class CompareTreeRefuses : public CompareTreeInProcess, public ::testing::WithParamInterface<Refusal> {};

TEST_P(CompareTreeRefuses, WithItsMessageAndLeavesNothingBehind)
{
    const Refusal &c = GetParam();
    WriteFile(dir, "f1.t", c.file1);
    if (!c.file2.empty())
        WriteFile(dir, "f2.t", c.file2);
    // The trees of these files have lengths, so reading them has to change this flag; the 0
    // expected below shows that the old value came back.
    treesHaveBrlens = 0;
    std::string out = Compare("f1.t", "f2.t", c.burnin);

    EXPECT_EQ(status, 1) << out;
    std::string expected = c.expected;
    // Replaces each DIR in turn and ends when none is left. The search restarts at the front, so
    // the directory's own path must not contain those letters.
    for (size_t at; (at = expected.find("DIR")) != std::string::npos;)
        expected.replace(at, 3, dir);
    EXPECT_NE(out.find(expected), std::string::npos) << out;
    EXPECT_FALSE(FileExists(dir + "/cmp.parts"));
    EXPECT_FALSE(FileExists(dir + "/cmp.dists"));
    for (int slot : kCompareSlots)
        EXPECT_EQ(allocFlags[slot], 0) << "slot " << slot;
    EXPECT_EQ(treesHaveBrlens, 0);
    EXPECT_EQ(inTreesBlock, 0);
    EXPECT_STREQ(indent, "");
    ASSERT_NE(curCommand, nullptr);
    EXPECT_STREQ(curCommand->name, "Comparetree");
}

// The case names become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CompareTreeRefuses, ::testing::ValuesIn(Refusals()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CompareTreeInProcess, StateLeftBySumtOfSeveralRunsDoesNotReachIt)
{
    // A stale run index beyond the rows that the run counts would have, and
    // no tree count of a last block.
    sumtParams.numRuns = 3;
    curSumtRun = 5;
    numTreesInLastBlock = 0;
    treesHaveBrlens = 0;
    WriteFile(dir, "f1.t", OracleFiles().at("varied1.t"));
    WriteFile(dir, "f2.t", OracleFiles().at("varied2.t"));
    // The burnin has to be the 4 that the oracle's "varied" case was made with, or other trees
    // would be paired.
    std::string out = Compare("f1.t", "f2.t", 4);
    EXPECT_EQ(status, 0) << out;
    // The distances are those of the oracle, as without that state.
    OracleCase oracle = ReadOracle("varied");
    std::istringstream dists(ReadFileText(dir + "/cmp.dists"));
    std::string line;
    // Skips the identifier line; each later row is a pair number followed by its distances.
    std::getline(dists, line);
    size_t pairs = 0;
    for (int i; dists >> i;) {
        ASSERT_LT(pairs, oracle.pairs.size());
        for (double expected : oracle.pairs[pairs]) {
            double d;
            dists >> d;
            // The file prints six decimals, so rounding alone can shift a value by 0.5e-6.
            EXPECT_NEAR(d, expected, 1.5e-6) << "pair " << i;
        }
        pairs++;
    }
    // The loop also ends quietly at a short or unreadable file, so the number of rows is checked
    // separately.
    EXPECT_EQ(pairs, oracle.pairs.size());
    for (int slot : kCompareSlots)
        EXPECT_EQ(allocFlags[slot], 0) << "slot " << slot;
    // The lengths of the trees read decided only while it ran.
    EXPECT_EQ(treesHaveBrlens, 0);
}

// A flag that is already set means that someone else holds the memory. The command must refuse,
// free what it allocated itself and leave that flag at 1.
TEST_F(CompareTreeInProcess, ASlotLeftSetIsRefusedAndLeftToItsOwner)
{
    WriteFile(dir, "f1.t", FixedFile({0, 0}));
    struct Case {
        int slot;
        const char *message;
    };
    for (const Case &c : {Case{ALLOC_SUMTSTRING, "   Comparetree string is already allocated\n"},
                          Case{ALLOC_TREEDISTANCES, "   Topological distances all ready allocated\n"}}) {
        allocFlags[c.slot] = 1;
        std::string out = Compare("f1.t", "f1.t", 0);
        EXPECT_EQ(status, 1) << out;
        EXPECT_TRUE(HasLines(out, c.message)) << out;
        EXPECT_EQ(allocFlags[c.slot], 1) << c.slot;
        // Just the flag was set, with no memory behind it, so clearing it is enough. It must be
        // cleared before the loop, which checks this slot too.
        allocFlags[c.slot] = 0;
        for (int slot : kCompareSlots)
            EXPECT_EQ(allocFlags[slot], 0) << "slot " << slot;
    }
}

TEST_F(CompareTreeInProcess, TheRunIdentifierHeadsBothFiles)
{
    WriteFile(dir, "f1.t", FixedFile({0, 0}));
    strcpy(stamp, "1234567890");
    std::string out = Compare("f1.t", "f1.t", 0);
    stamp[0] = '\0';
    EXPECT_EQ(status, 0) << out;
    // The line is 17 characters long: 5 for "[ID: ", 10 for the stamp, then the bracket and the
    // newline.
    EXPECT_EQ(ReadFileText(dir + "/cmp.parts").substr(0, 17), "[ID: 1234567890]\n");
    EXPECT_EQ(ReadFileText(dir + "/cmp.dists").substr(0, 17), "[ID: 1234567890]\n");
}

// Calls the storing functions directly, without a command, so the test itself sets the flags and
// counts they work from and frees the memory at the end.
TEST_F(CompareTreeInProcess, TheStoredTreeListsGrowBySixHundred)
{
    ASSERT_EQ(sumtParams.numRuns, 2);
    inComparetree = 1;
    treesHaveBrlens = 1;
    ASSERT_EQ(AllocBits(numTaxa), 0);
    EXPECT_EQ(maxCompTrees[0], 1000);
    numTreeParts = 3;
    numCompTrees[0] = 0;
    // 2201 trees need three growths: 1000 to 1600, to 2200, to 2800. The last tree, t = 2200, is
    // the one that forces the third.
    for (int t = 0; t < 2201; t++) {
        // The ids and the length depend on t, so a row that was lost or moved by a growth shows up
        // below.
        treePartIds[0] = t;
        treePartIds[1] = t + 1;
        treePartIds[2] = t + 2;
        treePartLengths[0] = t * 0.5;
        ASSERT_EQ(StoreCompTreeParts(0), 0);
        if (t == 999) {
            EXPECT_EQ(maxCompTrees[0], 1000);
        }
        if (t == 1000) {
            EXPECT_EQ(maxCompTrees[0], 1600);
        }
    }
    EXPECT_EQ(maxCompTrees[0], 2800);
    // File 2 stored nothing, so its list must keep its first size.
    EXPECT_EQ(maxCompTrees[1], 1000);
    EXPECT_EQ(numCompTrees[0], 2201);
    // The trees stored before the growths are kept.
    for (int t : {0, 999, 1000, 1599, 1600, 2200}) {
        // Each tree takes a row of 2 * numTaxa entries. With the five taxa of the data, tree 1000
        // starts at entry 10000, and its third id, at 10002, must be 1002. The trees chosen lie on
        // both sides of the first two growths and at the end.
        EXPECT_EQ(fullCompTreePartIds1[(size_t)t * 2 * numTaxa + 2], t + 2) << t;
        EXPECT_EQ(fullCompTreePartLengths1[(size_t)t * 2 * numTaxa], t * 0.5) << t;
    }
    numTreeParts = 0;
    // A tree without any parts is refused with 1.
    EXPECT_EQ(StoreCompTreeParts(1), 1);
    FreeSumtParams();
    numCompTrees[0] = 0;
    inComparetree = 0;
    EXPECT_EQ(allocFlags[ALLOC_FULLCOMPTREES], 0);
}

struct BrlensScan {
    const char *name;
    const char *trees;   // the tree lines of the last block
    int sumt;            // hasBrlens of sumt's scan
    int comparetree;     // hasBrlens of comparetree's
};

void PrintTo(const BrlensScan &c, std::ostream *os)
{
    *os << c.name;
}

class CompareTreeScan : public ::testing::TestWithParam<BrlensScan> {};

// The same file is scanned in both modes, because sumt and comparetree judge the presence of
// lengths differently.
TEST_P(CompareTreeScan, EveryTreeLineDecidesTheLengths)
{
    const BrlensScan &c = GetParam();
    std::string text = std::string("#NEXUS\nbegin trees;\n") + c.trees + "end;\n";
    FILE *fp = fopen(WriteFile(MakeTempDir(), "t.t", text).c_str(), "r");
    ASSERT_NE(fp, nullptr);
    char line[200];
    TreeFileScan scan;
    ScanTreeFile(fp, line, sizeof(line), SCAN_SUMT, &scan);
    EXPECT_EQ(scan.hasBrlens, c.sumt);
    // The file is not rewound here, so the scan has to start from the top by itself. It must also
    // replace the hasBrlens left by the first scan, as three of the cases expect the opposite
    // value.
    ScanTreeFile(fp, line, sizeof(line), SCAN_COMPARETREE, &scan);
    EXPECT_EQ(scan.hasBrlens, c.comparetree);
    fclose(fp);
}

// A colon that first appears after the first comma counts for sumt but not for comparetree. When
// just one of two trees has lengths, sumt's answer follows tree a and comparetree's follows tree
// b.
INSTANTIATE_TEST_SUITE_P(
    Lines, CompareTreeScan,
    ::testing::Values(
        BrlensScan{"LengthsEverywhere", "tree a = (1:0.1,2:0.2,(3:0.3,4:0.4):0.5);\n", 1, 1},
        BrlensScan{"NoLengths", "tree a = (1,2,(3,4));\n", 0, 0},
        BrlensScan{"AColonAfterTheFirstComma", "tree a = (1,2:0.2,(3,4));\n", 1, 0},
        BrlensScan{"TheLastTreeDecides", "tree a = (1,2,(3,4));\ntree b = (1:0.1,2,(3,4));\n", 0, 1},
        BrlensScan{"TheLastTreeDecidesAgainstLengths", "tree a = (1:0.1,2,(3,4));\ntree b = (1,2,(3,4));\n", 1, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CompareTreeInProcess, ThePerFileCountsGrowWithThePartitions)
{
    inComparetree = 1;
    treesHaveBrlens = 0;
    ASSERT_EQ(AllocBits(numTaxa), 0);
    curSumtRun = 0;
    // 10001 distinct sets, the first in both files, the others in file 2.
    for (int file = 0; file < 2; file++) {
        // Selects which file's count AddTreePartToList raises, next to the count over both files.
        curCompFile = file;
        for (int k = 0; k < (file == 0 ? 1 : INITIAL_TREE_PARTS + 1); k++) {
            // k + 1 keeps the sets distinct and none of them empty.
            int bits[1] = {k + 1};
            int id;
            ASSERT_EQ(AddTreePartToList(bits, -1.0, &id), 0);
            // New sets are numbered in the order they arrive. File 2's first set is already known
            // from file 1 and must get id 0 again.
            ASSERT_EQ(id, k);
        }
    }
    // The set after INITIAL_TREE_PARTS forces exactly one growth, by 600.
    EXPECT_EQ(maxTreeParts, INITIAL_TREE_PARTS + 600);
    EXPECT_EQ(numFoundOfThisPart[0], 2);
    EXPECT_EQ(numFoundOfThisPart1[0], 1);
    EXPECT_EQ(numFoundOfThisPart2[0], 1);
    // This is the first entry beyond the old size. File 1 never had the set, so a 0 here shows
    // that the added space was cleared; the entries at + 599 check the same at its far end.
    EXPECT_EQ(numFoundOfThisPart1[INITIAL_TREE_PARTS], 0);
    EXPECT_EQ(numFoundOfThisPart2[INITIAL_TREE_PARTS], 1);
    EXPECT_EQ(numFoundOfThisPart1[INITIAL_TREE_PARTS + 599], 0);
    EXPECT_EQ(numFoundOfThisPart2[INITIAL_TREE_PARTS + 599], 0);
    FreeSumtParams();
    inComparetree = 0;
    // The loop left this at 1, for file 2.
    curCompFile = 0;
}

}  // namespace
