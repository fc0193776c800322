// Chain trees and start trees through the real program: every road gets past
// the trees to the moves in use, and every refusal prints its messages. What
// the run does after its set-up is not looked at here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cldrun.h"

namespace {

// The taxa are numbered in matrix order, so "delete 1" in the cases takes away A and "delete 6"
// takes away F, each leaving five.
const char *kData = "#NEXUS\n"
                    "begin data;\n"
                    "dimensions ntax=6 nchar=12;\n"
                    "format datatype=dna;\n"
                    "matrix\n"
                    "A ACGTACGTACGT\n"
                    "B ACGTACGAACGA\n"
                    "C ACGTTCGAACTA\n"
                    "D ACCTTCGAGCTA\n"
                    "E TCCTTCGAGCTT\n"
                    "F TCCATCGAGGTT\n"
                    ";\n"
                    "end;\n";

// The text is searched for as a piece of the output, so the six leading spaces set the least
// indentation accepted. The interactive test below prints with three and has its own copy.
const char *kMoves = "      The MCMC sampler will use the following moves:\n";

// Runs the commands (without quitting on error, so that later commands run
// too) and returns the output.
CldResult RunCommands(const std::string &commands)
{
    std::string dir = MakeTempDir();
    // The data block stands first because the commands name its taxa. Only a newline and "end;"
    // follow the caller's text, so its last command must bring its own semicolon.
    WriteFile(dir, "run.nex", std::string(kData) + "begin cladora;\nset quitonerror=no;\n" + commands + "\nend;\n");
    return RunCld({"run.nex"}, "", dir);
}

// The lines each appear, in this order.
void ExpectInOrder(const std::string &out, const std::vector<std::string> &lines)
{
    size_t from = 0;
    for (const std::string &line : lines) {
        size_t at = out.find(line, from);
        // The fatal check leaves this helper only, not the calling test, whose later checks still
        // run.
        ASSERT_NE(at, std::string::npos) << "missing: " << line << "\n" << out;
        // Searching on from the end of the match makes a line listed twice need two separate
        // occurrences; other output may lie between.
        from = at + line.size();
    }
}

// One run of two chains means that a message printed for each chain is expected twice. The text
// has no semicolon, so that a test can add options before closing the command.
const char *kRun = "mcmc ngen=10 nchains=2 nruns=1 seed=17 swapseed=3 mcmcdiagn=no";

struct RoadCase {
    const char *name;
    std::string commands;
    std::vector<std::string> lines;   // in order, before the moves
};

std::ostream &operator<<(std::ostream &os, const RoadCase &c) { return os << c.name; }

class StartTreeRoadTest : public ::testing::TestWithParam<RoadCase> {};

TEST_P(StartTreeRoadTest, GetsToTheMovesInUse)
{
    const RoadCase &c = GetParam();
    CldResult r = RunCommands(c.commands + "\n" + kRun + ";");
    std::vector<std::string> lines = c.lines;
    lines.push_back(kMoves);
    ExpectInOrder(r.out, lines);
    // The ordered search passes over extra output, so these error texts need counts of their own.
    EXPECT_EQ(CountOf(r.out, "Error in pruning"), 0);
    EXPECT_EQ(CountOf(r.out, "Something wrong with constraints"), 0) << r.out;
}

// The top node has three branches, A, B and the rest, which makes the tree unrooted; the refusal
// table relies on this when it asks for a clock.
const std::string kUserUnrooted = "usertree = (A:0.1,B:0.2,((C:0.3,D:0.4):0.5,(E:0.6,F:0.7):0.8):0.9);";
// Every tip lies 0.5 below the root, as a clock needs: A by 0.3 + 0.2, C by 0.1 + 0.1 + 0.3 and E
// by 0.2 + 0 + 0.3. One interior branch has length zero.
const std::string kUserClock = "usertree = ((A:0.3,B:0.3):0.2,((C:0.1,D:0.1):0.1,(E:0.2,F:0.2):0):0.3);";
const std::string kUserRootedNoLengths = "usertree = ((A,B),((C,D),(E,F)));";

// A case's name becomes part of a test name, so it must be unique here and hold only letters,
// digits and underscores. Where "delete 6" follows a user tree, the tree was given with all six
// taxa and F has to be pruned from it.
INSTANTIATE_TEST_SUITE_P(
    Roads, StartTreeRoadTest,
    ::testing::Values(
        RoadCase{"RandomUnrooted", "", {}},
        RoadCase{"RandomRooted", "prset brlenspr=clock:uniform;", {}},
        RoadCase{"RandomWithTheOutgroupDeleted", "delete 1;", {"      Number of taxa = 5\n"}},
        RoadCase{"UserPrunedAndPerturbed", kUserUnrooted + "\ndelete 6;\nmcmcp startingtree=user nperts=3;",
                 {"      Number of taxa = 5\n"}},
        RoadCase{"UserRootedUnderAClockKeepsItsLengths",
                 kUserClock + "\nprset brlenspr=clock:uniform;\nmcmcp startingtree=user;", {}},
        RoadCase{"Constrained", "constraint c1 100 = C D;\nprset topologypr=constraints(c1);", {}},
        RoadCase{"ConstrainedUser",
                 kUserUnrooted + "\nconstraint c1 100 = E F;\nprset topologypr=constraints(c1);\nmcmcp startingtree=user nperts=2;",
                 {}},
        RoadCase{"CalibratedRandom", "calibrate B = fixed(10);\nprset brlenspr=clock:uniform;", {}},
        RoadCase{"CalibratedConstrained",
                 "constraint c1 100 = C D E;\ncalibrate c1 = uniform(20,30);\ncalibrate B = fixed(10);\n"
                 "prset topologypr=constraints(c1) brlenspr=clock:uniform;",
                 {}},
        RoadCase{"CalibratedUser",
                 kUserClock + "\ncalibrate B = fixed(10);\nprset brlenspr=clock:uniform;\nmcmcp startingtree=user;", {}}),
    [](const ::testing::TestParamInfo<RoadCase> &info) { return std::string(info.param.name); });

TEST(StartTreeRoads, RootedUserTreeWithoutLengthsIsInitialisedOncePerChain)
{
    CldResult r = RunCommands(kUserRootedNoLengths + "\nprset brlenspr=clock:uniform;\n" + kRun +
                              " startingtree=user;");
    ExpectInOrder(r.out, {"      Initializing branch lengths of clock-constrained tree\n",
                          "      Initializing branch lengths of clock-constrained tree\n", kMoves});
    // The ordered search would accept a third message, so the exact count holds it to one per
    // chain.
    EXPECT_EQ(CountOf(r.out, "Initializing branch lengths of clock-constrained tree"), 2);

    r = RunCommands(kUserClock + "\nprset brlenspr=clock:uniform;\n" + kRun + " startingtree=user;");
    ExpectInOrder(r.out, {kMoves});
    EXPECT_EQ(CountOf(r.out, "Initializing branch lengths"), 0);
}

struct RefusalCase {
    const char *name;
    std::string commands;
    std::vector<std::string> lines;
};

std::ostream &operator<<(std::ostream &os, const RefusalCase &c) { return os << c.name; }

class StartTreeRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(StartTreeRefusalTest, FailsWithItsMessages)
{
    const RefusalCase &c = GetParam();
    CldResult r = RunCommands(c.commands + "\n" + kRun + ";");
    std::vector<std::string> lines = c.lines;
    // Found after the case's messages, this line shows that the failure belongs to the mcmc
    // command and not to one of the settings before it.
    lines.push_back("      Error in command \"Mcmc\"\n");
    ExpectInOrder(r.out, lines);
    EXPECT_EQ(CountOf(r.out, kMoves), 0);
}

// Some cases sit just past a limit: "delete 4-6" leaves three taxa where an unrooted analysis
// needs four, and "delete 3-6" leaves two where a rooted one needs three. In the calibration cases
// the clade of A and B is fixed at 5 while A, inside it, is fixed at 10, so the ancestor would be
// younger than its descendant.
INSTANTIATE_TEST_SUITE_P(
    Refusals, StartTreeRefusalTest,
    ::testing::Values(
        RefusalCase{"NoUserTree", "mcmcp startingtree=user;", {"      A user tree has not been defined to start chain\n"}},
        RefusalCase{"UnrootedUserTreeUnderAClock",
                    kUserUnrooted + "\nprset brlenspr=clock:uniform;\nmcmcp startingtree=user;",
                    {"      User tree is unrooted but this analysis requires a rooted starting tree\n"}},
        // Five taxa in use: of the three interior nodes the one next to the
        // root is never chosen and two constraints lock the others.
        RefusalCase{"PerturbationsWithEveryNodeLocked",
                    kUserUnrooted + "\ndelete 6;\nconstraint c1 100 = C D E;\nconstraint c2 100 = C D;\n"
                                    "prset topologypr=constraints(c1,c2);\nmcmcp startingtree=user nperts=1;",
                    {"      User tree cannot be perturbed because all nodes are locked\n"}},
        RefusalCase{"OutgroupDeletedUnderAUserTree", kUserUnrooted + "\ndelete 1;\nmcmcp startingtree=user;",
                    {"      Root cannot be pruned away\n", "      Error in pruning user tree\n"}},
        RefusalCase{"CalibrationBelowADatedTipRandom",
                    "constraint c1 100 = A B;\ncalibrate c1 = fixed(5);\ncalibrate A = fixed(10);\n"
                    "prset topologypr=constraints(c1) brlenspr=clock:uniform;",
                    {"      Calibration inconsistency (check calibrated nodes)\n",
                     "      Failed to build calibrated starting tree\n"}},
        RefusalCase{"CalibrationBelowADatedTipUser",
                    kUserClock + "\nconstraint c1 100 = A B;\ncalibrate c1 = fixed(5);\ncalibrate A = fixed(10);\n"
                                 "prset topologypr=constraints(c1) brlenspr=clock:uniform;\nmcmcp startingtree=user;",
                    {"      Calibration inconsistency (check calibrated nodes)\n",
                     "      There has been an error when initializing calibrated clock branch lengths\n"}},
        RefusalCase{"TooFewTaxaUnrooted", "delete 4-6;", {"      There must be at least four taxa in the analysis\n"}},
        RefusalCase{"TooFewTaxaRooted", "delete 3-6;\nprset brlenspr=clock:uniform;",
                    {"      There must be at least three taxa in the analysis\n"}}),
    [](const ::testing::TestParamInfo<RefusalCase> &info) { return std::string(info.param.name); });

// The warnings clear the constraints' flags in the settings, so a second run
// (typed after the file) neither warns nor enforces them again.
TEST(StartTreeWarnings, UninformativeAndDuplicateConstraintsWarnOnceAndTheRunGoesOn)
{
    std::string dir = MakeTempDir();
    // Five of the six taxa form c1, so it only sets A apart, which any tree does; c3 repeats c2.
    // The file ends without a run, since both runs are typed in afterwards.
    WriteFile(dir, "run.nex",
              std::string(kData) + "begin cladora;\nconstraint c1 100 = B C D E F;\nconstraint c2 100 = A B;\n"
                                   "constraint c3 100 = A B;\nprset topologypr=constraints(c1,c2,c3);\nend;\n");
    // In interactive mode each run ends by asking whether to go on: "no".
    CldResult r = RunCld({"-i", "run.nex"}, std::string(kRun) + ";\nno\n" + kRun + ";\nno\nquit\n", dir);
    const std::string moves = "   The MCMC sampler will use the following moves:\n";
    // The first message counts constraints from 0 and the second from 1, so c1 is named 0 and c3
    // is named 3. The heading listed twice shows that both runs got as far as the moves.
    ExpectInOrder(r.out, {"   WARNING: Constraint 0 is uninformative and will be disregarded\n",
                          "   WARNING: Constraint 3 is a duplicate of another constraint and will be ignored\n",
                          moves, moves});
    EXPECT_EQ(CountOf(r.out, "is uninformative"), 1);
    EXPECT_EQ(CountOf(r.out, "is a duplicate"), 1);
}

}  // namespace
