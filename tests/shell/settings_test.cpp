// The reset of every setting: the defaults of the chain and summary records,
// the doublets, the data flags and the Format symbols.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/cldrun.h"
#include "shell/shell.h"

namespace {

// Checks that ResetSettings returns the shell's global records to their defaults and leaves
// certain fields alone. The fixture builds the parameter table and initializes the program with
// its output swallowed; the tests then change globals where needed, call the reset and compare.
// The globals outlive a test, so some values that the reset does not touch are put back by hand.
// The last test does without the fixture and runs the program on a file it writes.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::internal::CaptureStdout();
        FillParameterTable();
        InitializeProgram();
        testing::internal::GetCapturedStdout();
    }
};

// Filling the records with 0x5a bytes makes a forgotten field visible: a four-byte int left alone
// would read 1515870810. Without the fill, such a field could pass on the value that
// initialization had given it.
TEST_F(Settings, ResetGivesEveryChainAndSummarySettingItsDefault)
{
    // Change everything, then reset.
    memset(&chainParams, 0x5a, sizeof(chainParams));
    // The fill turns the pointers into meaningless addresses, so they are made null before any
    // code can follow them.
    chainParams.stat = nullptr;
    chainParams.utree = nullptr;
    chainParams.rtree = nullptr;
    memset(&sumtParams, 0x5a, sizeof(sumtParams));
    memset(&sumpParams, 0x5a, sizeof(sumpParams));
    sumpParams.allRuns = 1;
    memset(&plotParams, 0x5a, sizeof(plotParams));
    memset(&comparetreeParams, 0x5a, sizeof(comparetreeParams));
    // The reset takes the chain's seed from globalSeed. Two different numbers tell this apart from
    // a seed that was simply kept, which would still be 7.
    globalSeed = 424242;
    chainParams.seed = 7;
    chainParams.redirect = 0;   // so that the reset's messages would show
    ASSERT_EQ(ResetSettings(), 0);

    EXPECT_EQ(chainParams.numGen, 1000000);
    EXPECT_EQ(chainParams.sampleFreq, 100);
    EXPECT_EQ(chainParams.printFreq, 100);
    EXPECT_EQ(chainParams.swapFreq, 1);
    EXPECT_EQ(chainParams.numRuns, 2);
    EXPECT_EQ(chainParams.numChains, 4);
    // Compared without tolerance: the field must hold the double nearest to 0.2, which a value
    // rounded through float would not be.
    EXPECT_EQ(chainParams.chainTemp, 0.2);
    EXPECT_EQ(chainParams.userDefinedTemps, 0);
    // ASSERT stops at the first wrong entry and prints its index, so a loop in the reset that
    // ended early would give one failure, not hundreds.
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(chainParams.userTemps[i], 1.0) << i;
    EXPECT_STREQ(chainParams.chainFileName, "temp.out");
    EXPECT_EQ(chainParams.burnin, 0);
    EXPECT_EQ(chainParams.numStartPerts, 0);
    EXPECT_STREQ(chainParams.startTree, "Random");
    EXPECT_EQ(chainParams.saveBrlens, 1);
    EXPECT_EQ(chainParams.seed, 424242);
    EXPECT_EQ(chainParams.weightDecrease, 0.0);
    EXPECT_EQ(chainParams.weightIncrease, 0.0);
    EXPECT_EQ(chainParams.weightIncrement, 1.0);
    EXPECT_EQ(chainParams.swapAdjacentOnly, 0);
    EXPECT_EQ(chainParams.swapDescendAll, 0);
    EXPECT_EQ(chainParams.redirect, 0);
    EXPECT_EQ(chainParams.allChains, 0);
    EXPECT_EQ(chainParams.numSwaps, 1);
    EXPECT_EQ(chainParams.mcmcDiagn, 1);
    EXPECT_EQ(chainParams.diagnFreq, 1000);
    EXPECT_EQ(chainParams.relBurnin, 1);
    EXPECT_EQ(chainParams.burninFrac, 0.25);
    EXPECT_EQ(chainParams.allComps, 0);
    EXPECT_EQ(chainParams.minPartFreq, 0.1);
    EXPECT_EQ(chainParams.stopVal, 0.01);
    EXPECT_EQ(chainParams.stopRule, 0);
    EXPECT_EQ(chainParams.printMax, 8);
    EXPECT_EQ(chainParams.printAll, 1);
    EXPECT_EQ(chainParams.runWithData, 1);
    EXPECT_EQ(chainParams.orderTaxa, 0);

    EXPECT_STREQ(sumtParams.fileName, "temp.t");
    EXPECT_EQ(sumtParams.burnin, 0);
    EXPECT_STREQ(sumtParams.conType, "Halfcompat");
    EXPECT_EQ(sumtParams.calcTrprobs, 1);
    EXPECT_EQ(sumtParams.showTreeprobs, 0);
    EXPECT_EQ(sumtParams.displayGeq, 0.05);
    EXPECT_EQ(sumtParams.printBrlens, 0);
    EXPECT_EQ(sumtParams.brlensGeq, 0.2);
    EXPECT_EQ(sumtParams.numRuns, 2);
    EXPECT_EQ(sumtParams.numTrees, 1);
    EXPECT_EQ(sumtParams.orderTaxa, 1);

    EXPECT_STREQ(sumpParams.fileName, "temp.p");
    EXPECT_EQ(sumpParams.burnin, 0);
    EXPECT_EQ(sumpParams.plot, 1);
    EXPECT_EQ(sumpParams.table, 1);
    EXPECT_EQ(sumpParams.margLike, 1);
    EXPECT_EQ(sumpParams.printToFile, 0);
    EXPECT_STREQ(sumpParams.outputName, "temp.p.stat");
    EXPECT_EQ(sumpParams.numRuns, 2);
    EXPECT_EQ(sumpParams.allRuns, 1);   // never reset

    EXPECT_STREQ(plotParams.fileName, "temp.p");
    EXPECT_STREQ(plotParams.parameter, "lnL");
    EXPECT_STREQ(plotParams.match, "Perfect");
    EXPECT_EQ(plotParams.burnin, 0);

    EXPECT_STREQ(comparetreeParams.fileName1, "temp.t");
    EXPECT_STREQ(comparetreeParams.fileName2, "temp.t");
    EXPECT_STREQ(comparetreeParams.outputName, "temp.comp");
    EXPECT_EQ(comparetreeParams.burnin, 0);
}

TEST_F(Settings, ScratchTreesOfARunAreLeftAlone)
{
    Tree *tree = reinterpret_cast<Tree *>(&chainParams);   // any address: never dereferenced
    chainParams.utree = tree;
    chainParams.rtree = tree;
    ASSERT_EQ(ResetSettings(), 0);
    EXPECT_EQ(chainParams.utree, tree);
    EXPECT_EQ(chainParams.rtree, tree);
    // The address does not belong to a Tree, so it must not stay in the globals for later code to
    // find.
    chainParams.utree = chainParams.rtree = nullptr;
}

// Each base is one bit: A is 1, C 2, G 4 and T 8. With the bases counted from 0, a pair sits in
// row 4 * first + second, so CG is in row 4 * 1 + 2 = 6.
TEST_F(Settings, DoubletsInOrderAAToTT)
{
    ASSERT_EQ(ResetSettings(), 0);
    const int expected[16][2] = {{1, 1}, {1, 2}, {1, 4}, {1, 8}, {2, 1}, {2, 2}, {2, 4}, {2, 8},
                                 {4, 1}, {4, 2}, {4, 4}, {4, 8}, {8, 1}, {8, 2}, {8, 4}, {8, 8}};
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(doublets[i][0], expected[i][0]) << i;
        EXPECT_EQ(doublets[i][1], expected[i][1]) << i;
    }
    EXPECT_EQ(doublets[6][0], 2);   // CG
    EXPECT_EQ(doublets[6][1], 4);
}

TEST_F(Settings, DataFlagsAndFormatSymbols)
{
    isNtaxDefined = isNcharDefined = isMatrixDefined = 1;
    sawPolymorphism = inParens = inBraces = pairsDefined = 1;
    numDefinedPartitions = 3;
    partitionNum = 2;
    numCurrentDivisions = 5;
    numCharSets = 4;
    numDefaultDivisions = 7;
    numDefinedConstraints = 2;
    isTranslationDefined = outGroupNum = isMixed = isUserTreeDefined = 1;
    matrixDataType = MIXED;
    gapChar = '-';
    missingChar = '?';
    matchChar = '.';
    isInterleaved = 1;
    numTaxaSets = 3;
    strcpy(indent, "   ");
    ASSERT_EQ(ResetSettings(), 0);
    // The flags were set to 1, so a single one left over makes the sum differ from 0.
    EXPECT_EQ(isNtaxDefined + isNcharDefined + isMatrixDefined, 0);
    EXPECT_EQ(sawPolymorphism + inParens + inBraces + pairsDefined, 0);
    EXPECT_EQ(numDefinedPartitions, 0);
    // This number and numDefaultDivisions go back to 1, unlike the counts around them, which go
    // back to 0.
    EXPECT_EQ(partitionNum, 1);
    EXPECT_EQ(numCurrentDivisions, 0);
    EXPECT_EQ(numCharSets, 0);
    EXPECT_EQ(numDefaultDivisions, 1);
    EXPECT_EQ(numDefinedConstraints, 0);
    EXPECT_EQ(isTranslationDefined + outGroupNum + isMixed + isUserTreeDefined, 0);
    EXPECT_EQ(matrixDataType, 0);
    EXPECT_EQ(gapChar, 'z');
    EXPECT_EQ(missingChar, 'z');
    EXPECT_EQ(matchChar, 'z');
    EXPECT_STREQ(indent, "");
    // Not reset here: interleaving, and the count of taxon sets.
    EXPECT_EQ(isInterleaved, 1);
    EXPECT_EQ(numTaxaSets, 3);
    // Cleared by hand, because the reset would leave the flag set for the next test.
    isInterleaved = 0;
}

TEST(SettingsRun, ASymbolSetToTheUnsetMarkAfterANewDataBlock)
{
    // A new data block puts the Format symbols back to "z", so "z" matches
    // them.
    std::string dir = MakeTempDir();
    // Only the missing symbol is given. Gap and match still hold the unset mark z, so missing=z
    // clashes with them and the run ends with status 1.
    WriteFile(dir, "d.nex",
              "#NEXUS\nbegin data;\ndimensions ntax=1 nchar=1;\nformat datatype=dna missing=z;\nmatrix\na A\n;\nend;\n");
    CldResult r = RunCld({"d.nex"}, "", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(HasLines(r.out, "      Missing character matches matching or gap characters\n")) << r.out;
}

}  // namespace
