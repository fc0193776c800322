// The link table through the link and unlink commands.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "inprocess.h"

namespace {

const std::vector<int> fourDna = {DNA, DNA, DNA, DNA};

// Returns a copy, so a row taken before a command can be compared with the row after it. The
// length comes from numCurrentDivisions, so SetDivisions has to run first.
std::vector<int> Row(int kind)
{
    return std::vector<int>(linkTable[kind], linkTable[kind] + numCurrentDivisions);
}

TEST(Link, UnlinkAllGivesEveryPartitionItsOwnIdAndLinkAllJoinsThem)
{
    SetDivisions({DNA, PROTEIN, STANDARD});
    EXPECT_EQ(RunLine("unlink shape=(all);"), "   Unlinking\n");
    std::vector<int> ids = Row(P_SHAPE);
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), 3u);
    EXPECT_EQ(RunLine("link shape=(all);"), "   Linking\n");
    std::vector<int> linked = Row(P_SHAPE);
    EXPECT_EQ(linked[0], linked[1]);
    EXPECT_EQ(linked[1], linked[2]);
    for (int id : ids)
        EXPECT_NE(linked[0], id) << "a new id";
    // The other kinds keep their ids.
    EXPECT_EQ(Row(P_PINVAR), std::vector<int>({0, 0, 0}));
}

TEST(Link, EachParameterOfOneCommandTakesItsOwnId)
{
    SetDivisions(fourDna);
    RunLine("link shape=(1,2) pinvar=(2,3);");
    EXPECT_EQ(Row(P_SHAPE), std::vector<int>({1, 1, 0, 0}));
    EXPECT_EQ(Row(P_PINVAR), std::vector<int>({0, 2, 2, 0}));
    // A link uses one id per parameter, not per partition: shape takes 1 and pinvar 2, and linkNum
    // holds the last id handed out.
    EXPECT_EQ(linkNum, 2);
}

TEST(Link, UnlinkHandsOutIdsInPartitionOrder)
{
    SetDivisions(fourDna);
    RunLine("unlink topology=(1-3);");
    EXPECT_EQ(Row(P_TOPOLOGY), std::vector<int>({1, 2, 3, 0}));
    // The count goes on from the three ids of the first command: topology takes 4, brlens takes 5
    // and 6, and partitions that are not listed get none.
    RunLine("unlink topology=(4) brlens=(2,4);");
    EXPECT_EQ(Row(P_TOPOLOGY), std::vector<int>({1, 2, 3, 4}));
    EXPECT_EQ(Row(P_BRLENS), std::vector<int>({0, 5, 0, 6}));
}

TEST(Link, UnnamedPartitionsKeepTheirIds)
{
    SetDivisions(fourDna);
    RunLine("unlink statefreq=(all);");
    RunLine("link statefreq=(1,2);");
    EXPECT_EQ(Row(P_PI), std::vector<int>({5, 5, 3, 4}));
}

TEST(Link, ALaterListForTheSameKindReplacesTheEarlierOne)
{
    SetDivisions(fourDna);
    // Partitions 1 and 2 stay at 0, so the first list is dropped as a whole before an id is given
    // out, and the second still gets id 1.
    RunLine("link shape=(1,2) shape=(3-4);");
    EXPECT_EQ(Row(P_SHAPE), std::vector<int>({0, 0, 1, 1}));
}

TEST(Link, EveryParameterWritesTheRowOfItsKind)
{
    // Row numbers are written out instead of the P_ names, so that a change in the order of the
    // kinds fails here. Rows 15 and 16 have no case of their own but are checked to stay 0.
    const struct {
        const char *parm;
        int row;
    } cases[] = {
        {"tratio", 0},         {"revmat", 1},          {"omega", 2},           {"statefreq", 3},
        {"shape", 4},          {"pinvar", 5},          {"correlation", 6},     {"switchrates", 7},
        {"ratemultiplier", 8}, {"topology", 9},        {"brlens", 10},         {"speciationrate", 11},
        {"extinctionrate", 12}, {"theta", 13},         {"aamodel", 14},        {"growthrate", 17},
    };
    for (const auto &c : cases) {
        SetDivisions({DNA, DNA, DNA});
        RunLine(std::string("unlink ") + c.parm + "=(2,3);");
        for (int k = 0; k < NUM_LINKED; k++)
            EXPECT_EQ(Row(k), k == c.row ? std::vector<int>({0, 1, 2}) : std::vector<int>({0, 0, 0}))
                << c.parm << " row " << k;
    }
}

TEST(Link, ParameterNamesByUniquePrefix)
{
    SetDivisions({DNA, DNA, DNA});
    RunLine("link sh=(1,2) gr=(2,3);");
    EXPECT_EQ(Row(P_SHAPE), std::vector<int>({1, 1, 0}));
    EXPECT_EQ(Row(P_GROWTH), std::vector<int>({0, 2, 2}));
    // Shape, statefreq, switchrates and speciationrate all begin with s, so the single letter is
    // refused, while sh is enough for shape.
    EXPECT_EQ(RunLine("link s=(1,2);"), "   Ambiguous parameter \"s\"\n");
}

TEST(Link, WithoutParametersOnlyPrints)
{
    SetDivisions({DNA, DNA});
    testing::internal::CaptureStdout();
    EXPECT_EQ(DoLink(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   Linking\n");
    EXPECT_EQ(linkNum, 0);
    for (int k = 0; k < NUM_LINKED; k++)
        EXPECT_EQ(Row(k), std::vector<int>({0, 0}));
}

struct RefusedList {
    const char *command;
    const char *expected;
};

TEST(Link, RefusedListsChangeNothing)
{
    // With three partitions the numbers 1 to 3 are valid, the end of a range is checked like its
    // start, and a second dash after 1-2 is refused. The last case fails on the missing bracket,
    // before a list is read, and so prints the parser's message alone.
    const RefusedList cases[] = {
        {"link shape=(4);", "   Partition delimiter is too large\n   Error when setting parameter \"Shape\" (2)\n"},
        {"link shape=(0);", "   Partition delimiter is too small\n   Error when setting parameter \"Shape\" (2)\n"},
        {"link shape=(1-0);", "   Partition delimiter is too small\n   Error when setting parameter \"Shape\" (2)\n"},
        {"unlink shape=(x);",
         "   Do not understand delimiter \"x\"\n   Error when setting parameter \"Shape\" (2)\n"},
        {"unlink shape=(1-2-3);",
         "   Do not understand delimiter \"-\"\n   Error when setting parameter \"Shape\" (2)\n"},
        {"link shape=1;", "   Expecting (\n   Instead found '1' in command 'Link'\n"},
    };
    for (const RefusedList &c : cases) {
        SetDivisions({DNA, DNA, DNA});
        int status = 0;
        EXPECT_EQ(RunLine(c.command, &status), c.expected) << c.command;
        EXPECT_EQ(status, 1);
        EXPECT_EQ(Row(P_SHAPE), std::vector<int>({0, 0, 0})) << c.command;
    }
}

TEST(Link, AFailedCommandLeavesItsRowsUntilTheNextCommand)
{
    SetDivisions({DNA, DNA, DNA});
    RunLine("link shape=(1,2) pinvar=(5);");
    // The bad pinvar list stops the command before its rows are applied: the shape row is already
    // filled, but linkTable is written once the whole command has been read.
    EXPECT_EQ(tempLinkUnlink[P_SHAPE][0], 1);
    EXPECT_EQ(Row(P_SHAPE), std::vector<int>({0, 0, 0}));
    // The next command starts from an empty set of rows.
    RunLine("link pinvar=(2,3);");
    // Had the leftover shape row survived, partitions 1 and 2 would be linked here. Pinvar gets id
    // 1 below because the failed command used none.
    EXPECT_EQ(Row(P_SHAPE), std::vector<int>({0, 0, 0}));
    EXPECT_EQ(Row(P_PINVAR), std::vector<int>({0, 1, 1}));
    EXPECT_EQ(tempLinkUnlink[P_PINVAR][1], 0) << "cleared at the end of the command";
}

TEST(Link, NeedsAMatrix)
{
    SetDivisions({DNA});
    isMatrixDefined = 0;
    EXPECT_EQ(RunLine("link shape=(1);"),
              "   A matrix must be specified before the model can be defined\n"
              "   Error when setting parameter \"Shape\" (1)\n");
    isMatrixDefined = 1;
}

TEST(Link, InitializeLinksClearsTheTable)
{
    SetDivisions({DNA, DNA});
    RunLine("unlink topology=(all);");
    // Stops the test unless ids were handed out, as otherwise the checks for 0 below would prove
    // nothing.
    ASSERT_EQ(linkNum, 2);
    EXPECT_EQ(InitializeLinks(), 0);
    EXPECT_EQ(linkNum, 0);
    for (int k = 0; k < NUM_LINKED; k++)
        for (int i = 0; i < MAX_NUM_DIVS; i++)
            EXPECT_EQ(linkTable[k][i], 0);
}

TEST(Link, DiagnosticListingOfTheNamedPartitions)
{
    SetDivisions({DNA, DNA});
    for (int k = 0; k < NUM_LINKED; k++)
        for (int i = 0; i < MAX_NUM_DIVS; i++)
            tempLinkUnlink[k][i] = 0;
    // Kinds count from 0 but the listing numbers them from 1, so P_SHAPE, row 4, is the line
    // marked 5, and partition 2 is its second column.
    tempLinkUnlink[P_SHAPE][1] = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(PrintTempLinkTable(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(CountOf(out, "\n"), 18);
    EXPECT_TRUE(HasLines(out, "   4 --   0  0\n   5 --   0  1\n   6 --   0  0\n")) << out;
}

}  // namespace
