// The summary storage and the tree reader in this process: bit-set sizes,
// compatibility, growth of the partition and topology arrays, compression
// onto the taxa in use, a second AllocBits, zero lengths in the length
// statistics, and the shape of a tree after rooting at the outgroup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "mcmc/mcmc.h"
#include "shell/shell.h"
#include "summary/summary.h"

namespace {

// Allocation flags that have to be clear after a release or a failed allocation. ALLOC_SUMTSTRING
// and ALLOC_PARTORIGORDER are not among them, so the test of the whole command checks those two by
// themselves.
const int kSummarySlots[] = {ALLOC_SUMTNODES, ALLOC_TREEBITS,      ALLOC_TREEPARTS, ALLOC_NUMFOUNDPART,
                             ALLOC_ABRLENS,   ALLOC_SUMB,          ALLOC_TAXONMASK, ALLOC_SBRLENS,
                             ALLOC_SUMTAXAFOUND, ALLOC_FULLTREES, ALLOC_PRUNEDTAXA, ALLOC_FULLCOMPTREES,
                             ALLOC_NUMFOUNDINRUN, ALLOC_AWITHINBRLENS, ALLOC_SUMSQB, ALLOC_SWITHINBRLENS};

bool AnySummarySlotSet()
{
    for (int slot : kSummarySlots)
        if (allocFlags[slot] != 0)
            return true;
    return false;
}

// Calls the storage functions directly, without start-up or a sumt command, so the globals such a
// command would have set are given by hand. The storage is global and outlives a test, which is
// why each test has to end with a release.
class SumtStorage : public ::testing::Test {
protected:
    void SetUp() override
    {
        indent[0] = '\0';
        echoToScreen = 1;
        logToFile = 0;
        sumtParams.numRuns = 1;
        inComparetree = 0;
        treesHaveBrlens = 1;
        curSumtRun = 0;
    }
    // Runs after a failed assertion too. Without it the next AllocBits in this process would find
    // its slots taken and return 1.
    void TearDown() override { FreeSumtParams(); }
};

struct WordCase {
    int taxa;
    int words;
};

void PrintTo(const WordCase &c, std::ostream *os)
{
    *os << c.taxa << " taxa";
}

// WithParamInterface rather than TestWithParam, because SumtStorage already derives from Test and
// a second Test base would make the class ambiguous.
class SumtBitWords : public SumtStorage, public ::testing::WithParamInterface<WordCase> {};

// The expected size is taxa / 32 + 1 in whole division: 31 gives 1, 32 gives 2 and 33 gives 2. At
// 32 the second word is there although no taxon needs it.
TEST_P(SumtBitWords, OneWordMoreThanWholeWordsOfTaxa)
{
    ASSERT_EQ(AllocBits(GetParam().taxa), 0);
    EXPECT_EQ(numWordsPerPart, GetParam().words);
    // The mask holds every taxon and nothing beyond.
    int set = 0;
    for (int w = 0; w < numWordsPerPart; w++)
        set += __builtin_popcount((unsigned)taxonMask[w]);
    EXPECT_EQ(set, GetParam().taxa);
    if (GetParam().taxa == 32) {
        EXPECT_EQ(taxonMask[1], 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Taxa, SumtBitWords, ::testing::Values(WordCase{31, 1}, WordCase{32, 2}, WordCase{33, 2}),
                         [](const auto &info) { return std::to_string(info.param.taxa) + "Taxa"; });

struct CompatCase {
    const char *name;
    unsigned a, b;
    int compatible;
};

void PrintTo(const CompatCase &c, std::ostream *os)
{
    *os << c.name;
}

class SumtCompatible : public ::testing::TestWithParam<CompatCase> {};

// The relation is not symmetric: the first set has to lie within the second or share no taxon with
// it. 0x6 within 0xE passes, the same pair swapped does not; 0x6 and 0xC share bit 2 and neither
// holds the other, so they fail.
TEST_P(SumtCompatible, AsTheTableSays)
{
    int a[2] = {(int)GetParam().a, 0}, b[2] = {(int)GetParam().b, 0};
    EXPECT_EQ(IsPartCompatible(a, b, 2), GetParam().compatible);
}

// Taxa 1, 2, 3 and 4 are bits 1 to 4.
INSTANTIATE_TEST_SUITE_P(Sets, SumtCompatible,
                         ::testing::Values(CompatCase{"SubsetOfTheOther", 0x6, 0xE, 1},
                                           CompatCase{"SupersetOfTheOther", 0xE, 0x6, 0},
                                           CompatCase{"Disjoint", 0x6, 0x18, 1},
                                           CompatCase{"Overlapping", 0x6, 0xC, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// Adds 10001 distinct sets, which takes the arrays past their first size, then adds the first set
// again to see that its old entry is still found with its sums after the growth.
TEST_F(SumtStorage, PartitionsGrowPastTenThousandKeepingTheirCounts)
{
    numTaxa = 40;
    ASSERT_EQ(AllocBits(40), 0);
    ASSERT_EQ(numWordsPerPart, 2);
    int bits[2] = {0, 0};
    int id;
    for (int k = 0; k < 10001; k++) {
        bits[0] = k + 1;
        ASSERT_EQ(AddTreePartToList(bits, 0.1, &id), 0);
        EXPECT_EQ(id, k);
    }
    bits[0] = 1;
    ASSERT_EQ(AddTreePartToList(bits, 0.4, &id), 0);
    EXPECT_EQ(id, 0);

    EXPECT_EQ(maxTreeParts, 10600);
    EXPECT_EQ(numTreePartsFound, 10001);
    EXPECT_EQ(numFoundOfThisPart[0], 2);
    // The mean of 0.1 and 0.4 is 0.25. sBrlens holds the sum of squared deviations, not yet
    // divided: 0.15 * 0.15 twice is 0.045.
    EXPECT_DOUBLE_EQ(aBrlens[0], 0.25);
    EXPECT_DOUBLE_EQ(sBrlens[0], 0.045);
    EXPECT_EQ(numFoundOfThisPart[10000], 1);
    EXPECT_EQ(treePartsFound[2 * 10000], 10001);
    // The 599 slots gained but not yet used have to read zero in all four arrays. The assertions
    // stop at the first bad slot and print its index.
    for (int k = 10001; k < 10600; k++) {
        ASSERT_EQ(numFoundOfThisPart[k], 0) << k;
        ASSERT_EQ(aBrlens[k], 0.0) << k;
        ASSERT_EQ(sBrlens[k], 0.0) << k;
        ASSERT_EQ(treePartsFound[2 * k], 0) << k;
    }
}

// The same trial for whole trees: a topology is the list of its partition ids, here {t + 1, 0}.
// The repeat of {1, 0} has to raise the count of topology 0 instead of making a new one.
TEST_F(SumtStorage, TopologiesGrowPastAThousandKeepingTheirCounts)
{
    numTaxa = 5;
    ASSERT_EQ(AllocBits(5), 0);
    numTreeParts = 2;
    for (int t = 0; t < 1001; t++) {
        treePartIds[0] = t + 1;
        treePartIds[1] = 0;
        ASSERT_EQ(AddTreeToList(), 0);
    }
    treePartIds[0] = 1;
    ASSERT_EQ(AddTreeToList(), 0);
    EXPECT_EQ(maxFullTrees, 1600);
    EXPECT_EQ(numFullTreesFound, 1001);
    EXPECT_EQ(numOfThisFullTree[0], 2);
    EXPECT_EQ(numOfThisFullTree[1000], 1);
    // A topology takes 10 ids for 5 taxa, although numTreeParts is 2 here, so the last one starts
    // at 1000 * 10.
    EXPECT_EQ(fullTreePartIds[1000 * 10], 1001);
    for (int t = 1001; t < 1600; t++) {
        ASSERT_EQ(numOfThisFullTree[t], 0) << t;
        ASSERT_EQ(fullTreePartIds[t * 10], 0) << t;
    }
}

// Squeezes out the bits of taxa not in use: bits 0, 2 and 4 of 0x15 move to 0, 1 and 2, which
// gives 0x7. After this the partition bits count included taxa, not taxon numbers of the matrix.
TEST_F(SumtStorage, CompressionKeepsTheTaxaInUse)
{
    ASSERT_EQ(AllocBits(5), 0);
    int bits[1] = {0x15};   // taxa 0, 2 and 4
    int id;
    ASSERT_EQ(AddTreePartToList(bits, -1.0, &id), 0);
    const int found[5] = {1, 0, 1, 0, 1};
    for (int i = 0; i < 5; i++)
        sumTaxaFound[i] = found[i];
    ASSERT_EQ(CompressPartitionBits(), 0);
    EXPECT_EQ(numIncludedSumtTaxa, 3);
    EXPECT_EQ(treePartsFound[0], 0x7);
}

// The failing call releases what the first call had allocated as well, so a caller that gets 1 has
// no storage left and must not use the arrays.
TEST_F(SumtStorage, ASecondAllocBitsFailsAndLeavesNothingAllocated)
{
    sumtParams.numRuns = 2;   // the optional arrays too
    ASSERT_EQ(AllocBits(8), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(AllocBits(8), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "   treeBits not free in AllocBits\n");
    EXPECT_FALSE(AnySummarySlotSet());
    EXPECT_EQ(FreeSumtParams(), 0);   // and releasing again is harmless
    EXPECT_FALSE(AnySummarySlotSet());
}

TEST_F(SumtStorage, AZeroLengthCountsButDoesNotMoveTheLengthStatistics)
{
    // [0, 0.2] and [0.2, 0] give the same mean and variance.
    for (bool zeroFirst : {true, false}) {
        ASSERT_EQ(AllocBits(5), 0);
        int bits[1] = {0x6};
        int id;
        ASSERT_EQ(AddTreePartToList(bits, zeroFirst ? 0.0 : 0.2, &id), 0);
        ASSERT_EQ(AddTreePartToList(bits, zeroFirst ? 0.2 : 0.0, &id), 0);
        EXPECT_EQ(numFoundOfThisPart[0], 2);
        // The zero adds to the count of 2 but not to numPosBrlens, and the mean is taken over the
        // positive lengths: 0.2 / 1, with no deviation.
        EXPECT_DOUBLE_EQ(aBrlens[0], 0.2);
        EXPECT_DOUBLE_EQ(sBrlens[0], 0.0);
        EXPECT_EQ(numPosBrlens[0], 1);
        // Needed before the next pass, as AllocBits refuses storage that is still allocated.
        FreeSumtParams();
    }
}

// ---------------------------------------------------------------------------
// A tree read through the dispatcher, as sumt reads it.
// ---------------------------------------------------------------------------
class SumtTreeShape : public ::testing::Test {
protected:
    // Start-up is done once for the suite, before a test hands a line to ProcessCommand. The
    // capture keeps the start-up text out of the test output.
    static void SetUpTestSuite()
    {
        FillParameterTable();
        testing::internal::CaptureStdout();
        InitializeProgram();
        testing::internal::GetCapturedStdout();
    }

    // Reads the data block and then the last trees block of the tree text,
    // leaving the storage set up; the printed text.
    std::string Read(const std::string &taxa, const std::string &trees)
    {
        std::string dir = MakeTempDir();
        // ntax comes from the number of line ends in taxa, so every row, the last included, must
        // end in one.
        std::string data = "#NEXUS\nbegin data;\ndimensions ntax=" + std::to_string(CountNames(taxa)) +
                           " nchar=1;\nformat datatype=dna;\nmatrix\n" + taxa + ";\nend;\n";
        std::string dataPath = WriteFile(dir, "d.nex", data);
        std::string treePath = WriteFile(dir, "t.t", trees);
        static char line[CMD_STRING_LENGTH];
        testing::internal::CaptureStdout();
        expectedKinds = TokenBit(TK_COMMAND);
        strcpy(line, ("execute " + dataPath + ";\n").c_str());
        ProcessCommand(line);
        EXPECT_EQ(isMatrixDefined, 1);

        // From here the steps of sumt are taken by hand: its settings, a full scan, the storage,
        // then the trees block handed to the dispatcher. It stops before the output, which leaves
        // the tree and the counts open to inspection.
        sumtParams.numRuns = 1;
        sumtParams.burnin = 0;
        strcpy(curTreeFileName, "t.t");
        FILE *fp = fopen(treePath.c_str(), "r");
        std::vector<char> buffer(1000);
        TreeFileScan scan;
        ScanTreeFile(fp, buffer.data(), (int)buffer.size(), 0, &scan);
        treesHaveBrlens = scan.hasBrlens;
        numTreesInLastBlock = scan.numTrees;
        numTreesRead = numTreesSampled = 0;
        EXPECT_EQ(AllocBits(numTaxa), 0);
        status = HandOverTreesBlock(fp, buffer.data(), (int)buffer.size(), &scan, 0);
        fclose(fp);
        return testing::internal::GetCapturedStdout();
    }
    void TearDown() override { FreeSumtParams(); }

    static int CountNames(const std::string &rows)
    {
        int n = 0;
        for (char c : rows)
            n += c == '\n';
        return n;
    }
    int status = -1;
};

// Rooting at taxon 0 makes tip A the root, with one child and no ancestor. The branch of A is then
// the edge from the root to the inner node, so its length 0.1 is found on that node. B and C hang
// from it, in either order.
TEST_F(SumtTreeShape, ThreeTaxaHangFromTheOutgroupTip)
{
    std::string out = Read("A A\nB A\nC A\n",
                           "#NEXUS\nbegin trees;\n   translate\n       1 A,\n       2 B,\n       3 C;\n"
                           "   tree rep.1 = (1:0.100000,2:0.200000,3:0.300000);\nend;\n");
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(treesHaveBrlens, 1);
    EXPECT_EQ(isSumtTreeRooted, 0);
    ASSERT_NE(sumtRoot, nullptr);
    EXPECT_EQ(sumtRoot->index, 0);
    EXPECT_EQ(sumtRoot->anc, nullptr);
    EXPECT_EQ(sumtRoot->right, nullptr);
    SumtNode *inner = sumtRoot->left;
    ASSERT_NE(inner, nullptr);
    EXPECT_DOUBLE_EQ(inner->length, 0.1);
    ASSERT_NE(inner->left, nullptr);
    ASSERT_NE(inner->right, nullptr);
    SumtNode *b = inner->left->index == 1 ? inner->left : inner->right;
    SumtNode *c = inner->left->index == 1 ? inner->right : inner->left;
    EXPECT_EQ(b->index, 1);
    EXPECT_EQ(c->index, 2);
    EXPECT_DOUBLE_EQ(b->length, 0.2);
    EXPECT_DOUBLE_EQ(c->length, 0.3);
}

TEST_F(SumtTreeShape, WithoutTheOutgroupTheLowestTaxonRootsSilently)
{
    // The outgroup A (taxon 0) is not in the tree: B roots it.
    std::string out = Read("A A\nB A\nC A\nD A\n",
                           "#NEXUS\nbegin trees;\n   tree y = (2:0.1,3:0.2,4:0.3);\nend;\n");
    ASSERT_EQ(status, 0) << out;
    ASSERT_NE(sumtRoot, nullptr);
    EXPECT_EQ(sumtRoot->index, 1);
    EXPECT_EQ(out.find("outgroup"), std::string::npos) << out;
    EXPECT_EQ(absentTaxa[0], 1);
    EXPECT_EQ(sumTaxaFound[0], 0);
}

}  // namespace

namespace {

// Runs the real sumt command in the process. Read comes first because sumt needs a matrix; the
// storage it leaves is released before the command, which allocates its own.
TEST_F(SumtTreeShape, TheOutputFilesCarryTheRunIdentifier)
{
    std::string dir = MakeTempDir();
    std::string trees = "#NEXUS\nbegin trees;\n   tree a = (1,(2,3),(4,5));\nend;\n";
    WriteFile(dir, "x.t", trees);
    Read("A A\nB A\nC A\nD A\nE A\n", trees);
    FreeSumtParams();
    strcpy(stamp, "1234567890");
    static char line[CMD_STRING_LENGTH];
    strcpy(line, ("sumt filename=" + dir + "/x nruns=1;\n").c_str());
    expectedKinds = TokenBit(TK_COMMAND);
    testing::internal::CaptureStdout();
    int rc = ProcessCommand(line);
    std::string out = testing::internal::GetCapturedStdout();
    // Cleared before the checks, so that a later test does not inherit the identifier.
    stamp[0] = '\0';
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(ReadFileText(dir + "/x.parts").substr(0, 17), "[ID: 1234567890]\n");
    EXPECT_EQ(ReadFileText(dir + "/x.con").substr(0, 25), "#NEXUS\n\n[ID: 1234567890]\n");
    EXPECT_EQ(ReadFileText(dir + "/x.trprobs").substr(0, 25), "#NEXUS\n\n[ID: 1234567890]\n");
    // The command leaves nothing allocated and the dispatcher names sumt.
    EXPECT_FALSE(AnySummarySlotSet());
    EXPECT_EQ(allocFlags[ALLOC_SUMTSTRING], 0);
    EXPECT_EQ(allocFlags[ALLOC_PARTORIGORDER], 0);
    EXPECT_EQ(inTreesBlock, 0);
    ASSERT_NE(curCommand, nullptr);
    EXPECT_STREQ(curCommand->name, "Sumt");
}

}  // namespace

namespace {

TEST_F(SumtTreeShape, EveryTopologyIsCountedOnceWhateverItsWriting)
{
    // The 100 trees of the foreign file: four topologies, 40/30/20/10, each
    // written with a clade as third basal element.
    std::string trees = ReadFileText(std::string(CLD_TEST_DATA) + "/summary/sumt_foreign.t");
    std::string out = Read("Alpha A\nBeta A\nGamma A\nDelta A\nEps A\n", trees);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(numTreesSampled, 100);
    ASSERT_EQ(numFullTreesFound, 4);
    std::vector<int> counts(numOfThisFullTree, numOfThisFullTree + 4);
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts, (std::vector<int>{10, 20, 30, 40}));
    // An unrooted tree of five taxa has seven branches.
    EXPECT_EQ(numTreeParts, 7);
}

// An empty set gives 64, the number of bits in two words, so the result is one past the highest
// taxon. Taxon 34 is bit 2 of word 1, value 4; a second flip takes it out again.
TEST(SumtBitSets, LowestTaxonAndSingleBitFlips)
{
    int bits[2] = {0, 0};
    EXPECT_EQ(FirstTaxonInBits(bits, 2), 64);
    FlipPartBit(34, bits);
    EXPECT_EQ(bits[1], 4);
    EXPECT_EQ(FirstTaxonInBits(bits, 2), 34);
    FlipPartBit(34, bits);
    EXPECT_EQ(bits[1], 0);
}

// Bits at the edges of words, in sets of one, two and three words (an odd
// count of words ends with a single one).
TEST(SumtBitSets, CountAndLowestTaxonAtTheEdgesOfWords)
{
    // In the last case the words add 1 + 32 + 1 = 34 taxa, and the lowest is bit 16 of the first
    // word.
    struct {
        int words;
        std::vector<unsigned> bits;
        int count, lowest;
    } cases[] = {
        {1, {0x80000001u}, 2, 0},
        {2, {0u, 0x80000000u}, 1, 63},
        {3, {0u, 0u, 0xFFFFFFFFu}, 32, 64},
        {3, {0x00010000u, 0xFFFFFFFFu, 0x80000000u}, 34, 16},
    };
    // CountBits takes the number of words from the global, while FirstTaxonInBits is given it, so
    // the global is set for each case and put back for other tests.
    const int saved = numWordsPerPart;
    for (const auto &c : cases) {
        numWordsPerPart = c.words;
        std::vector<int> bits(c.bits.begin(), c.bits.end());
        EXPECT_EQ(CountBits(bits.data()), c.count) << c.words << " words";
        EXPECT_EQ(FirstTaxonInBits(bits.data(), c.words), c.lowest) << c.words << " words";
    }
    numWordsPerPart = saved;
}

TEST(SumtBitSets, ConsensusDownPassListsChildrenBeforeTheirParent)
{
    // root -> (a, b, c), b -> (d, e): post order a d e b c root.
    ConNode n[6] = {};
    ConNode *root = &n[0], *a = &n[1], *b = &n[2], *c = &n[3], *d = &n[4], *e = &n[5];
    root->left = a;
    a->sib = b;
    b->sib = c;
    b->left = d;
    d->sib = e;
    a->anc = b->anc = c->anc = root;
    d->anc = e->anc = b;
    ConNode *list[6];
    int count = 0;
    GetConDownPass(list, root, &count);
    ASSERT_EQ(count, 6);
    EXPECT_EQ(std::vector<ConNode *>(list, list + 6), (std::vector<ConNode *>{a, d, e, b, c, root}));
}

}  // namespace

namespace {

TEST(SumtScan, TheReducedScanOnlyFindsTheLastBlock)
{
    // An "End" outside a block is a fault of the full scan only; quoted
    // names and comments hide the words in them from both.
    std::string dir = MakeTempDir();
    std::string path = WriteFile(dir, "s.t",
                                 "#NEXUS\nend;\nbegin trees;\n   tree a = (1,2,3);\n   tree b = ('end;',2,3);\nend;\n"
                                 "[begin trees;\n]begin trees;\n   tree c = (1,2,3); [tree d]\nend;\n");
    FILE *fp = fopen(path.c_str(), "r");
    ASSERT_NE(fp, nullptr);
    char line[200];
    TreeFileScan scan;
    testing::internal::CaptureStdout();
    ScanTreeFile(fp, line, sizeof(line), 1, &scan);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(scan.faultFound, 0);
    EXPECT_EQ(scan.numBlocks, 2);
    // Lines count from 0, so 7 is the eighth line, where the comment closes and the last block
    // begins, and 9 is its "end;". The commented "begin trees" does not add to the two blocks.
    EXPECT_EQ(scan.beginLine, 7);
    EXPECT_EQ(scan.endLine, 9);

    testing::internal::CaptureStdout();
    // The file is not rewound and scan is reused, so ScanTreeFile has to start from the top and
    // clear its results by itself. The tree count is that of the last block: tree c, without the
    // commented tree d.
    ScanTreeFile(fp, line, sizeof(line), 0, &scan);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   Found inappropriate \"End\" statement in file\n");
    EXPECT_EQ(scan.faultFound, 1);
    EXPECT_EQ(scan.numTrees, 1);
    EXPECT_EQ(scan.beginLine, 7);
    EXPECT_EQ(scan.endLine, 9);
    EXPECT_EQ(scan.blockOpen, 0);
    EXPECT_EQ(scan.commentOpen, 0);
    fclose(fp);
}

}  // namespace
