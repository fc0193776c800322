// The mcmc command's set-up through the real program (the seeds, the checks
// before anything is allocated, a run to its end, a failed set-up), the run
// identifier, the Ctrl-C handler, and, in process, what mcmcp leaves in the
// settings records: the lists and the default file names of the summary
// commands.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "mcmc/mcmc.h"
#include "shell/shell.h"

namespace {

std::string FourTaxa()
{
    return ReadFileText(std::string(CLD_TEST_DATA) + "/mcmc/four.nex");
}

CldResult RunBlock(const std::string &commands)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "run.nex", FourTaxa() + "begin cladora;\n" + commands + "\nend;\n");
    return RunCld({"run.nex"}, "", dir);
}

// The first ten values of the minimal standard generator from seed 1 are
// 16807, 282475249, 1622650073, 984943658, 1144108930, 470211272, 101027544,
// 1457850878, 1458777923 and 2007237709; their first decimal digits after
// the point make the stamp.
constexpr const char *STAMP_FROM_SEED_1 = "0174520669";

TEST(McmcSetUp, PrintsTheSeedsAndTheModelAndRunsToItsEnd)
{
    CldResult r = RunBlock("mcmc ngen=100 seed=12345 swapseed=678 runidseed=1;");
    // Inside the private block every line has three more blanks.
    EXPECT_TRUE(HasLines(r.out, "      Setting chain seed to 12345\n"
                                "      Setting swapseed to 678\n"
                                "      Setting run ID [stamp] seed to 1 [for GRID use]\n"
                                "      Running Markov chain\n"
                                "      MCMC stamp = " + std::string(STAMP_FROM_SEED_1) + "\n"
                                "      Seed = 12345\n"
                                "      Swapseed = 678\n"
                                "      Model settings:\n"
                                "\n"
                                "            Datatype  = DNA\n"
                                "            Nucmodel  = 4by4\n"
                                "            Nst       = 1\n"))
        << r.out;
    EXPECT_TRUE(HasLines(r.out, "      Active parameters: \n")) << r.out;
    // The model comes before the run, which goes on to its end and frees
    // what it used.
    size_t model = r.out.find("      Active parameters: \n");
    size_t end = r.out.find("      Analysis completed in ");
    ASSERT_NE(end, std::string::npos) << r.out;
    EXPECT_LT(model, end);
    EXPECT_EQ(r.out.find("Error in command \"Mcmc\""), std::string::npos) << r.out;
    EXPECT_EQ(CountOf(r.out, "has not been freed"), 0) << r.out;
    EXPECT_EQ(r.status, 0);
}

TEST(McmcSetUp, FailedRunLeavesTheSeedAndFreesEverything)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "four.nex", FourTaxa());
    // Data augmentation is refused late in the set-up, after the seeds,
    // the parameters and the trees: each of the three runs fails there.
    CldResult r = RunCld(
        {}, "execute four.nex\nlset augment=yes;\nmcmc seed=5 runidseed=1;\nmcmc;\nmcmc runidseed=1;\nquit\n", dir);
    EXPECT_EQ(CountOf(r.out, "   Data augmentation (Augment = Yes, division 1) is not available for the\n"), 3)
        << r.out;
    // Both later runs start from the seed the failed one started from.
    EXPECT_EQ(CountOf(r.out, "   Seed = 5\n"), 3) << r.out;
    // The run identifier seed goes on from run to run; the same Runidseed
    // gives the same stamp.
    EXPECT_EQ(CountOf(r.out, "   MCMC stamp = " + std::string(STAMP_FROM_SEED_1) + "\n"), 2) << r.out;
    EXPECT_EQ(CountOf(r.out, "   MCMC stamp = "), 3) << r.out;
    EXPECT_EQ(CountOf(r.out, "has not been freed"), 0) << r.out;
    EXPECT_EQ(r.status, 0);
}

// With every site invariable no site could change: the run is refused right
// after the start values are drawn, before the moves, the likelihood storage
// and any likelihood.
TEST(McmcSetUp, AllSitesInvariableIsRefusedBeforeAnyLikelihood)
{
    CldResult r = RunBlock("lset rates=propinv;\nprset pinvarpr=fixed(1.0);\nmcmc ngen=10;");
    EXPECT_TRUE(HasLines(r.out, "      Division 1 has 7 unique site patterns\n"
                                "      The proportion of invariable sites of division 1 is 1.000000: no site could\n"
                                "      change, and the likelihood cannot be computed. Use a proportion below 1.0\n"
                                "      Error in command \"Mcmc\"\n"))
        << r.out;
    EXPECT_EQ(CountOf(r.out, "Initializing"), 0) << r.out;
    EXPECT_EQ(CountOf(r.out, "Initial log likelihoods"), 0) << r.out;
    EXPECT_EQ(CountOf(r.out, "has not been freed"), 0) << r.out;
    EXPECT_EQ(r.status, 1);
}

struct RefusedRun {
    const char *commands;
    const char *message;
};

std::ostream &operator<<(std::ostream &os, const RefusedRun &c) { return os << CaseText(c.commands); }

class McmcRefused : public ::testing::TestWithParam<RefusedRun> {};

// These are refused before the run identifier is drawn or anything is
// allocated.
TEST_P(McmcRefused, BeforeAnythingIsSetUp)
{
    const RefusedRun &c = GetParam();
    CldResult r = RunBlock(c.commands);
    EXPECT_TRUE(HasLines(r.out, "      Running Markov chain\n   " + std::string(c.message) +
                                    "      Error in command \"Mcmc\"\n"))
        << c.commands << "\n" << r.out;
    EXPECT_EQ(CountOf(r.out, "MCMC stamp"), 0) << r.out;
    EXPECT_EQ(r.status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, McmcRefused,
    ::testing::Values(
        RefusedRun{"mcmcp temp=(0.9,0.8);\nmcmc;", "   The first user-defined temperature must be 1.0.\n"},
        RefusedRun{"mcmc nruns=2 nchains=129;",
                   "   Too many chains in all: 2 runs of 129 chains are 258 chains (maximum of 256)\n"},
        RefusedRun{"mcmc nruns=120 nchains=256;",
                   "   Too many chains in all: 120 runs of 256 chains are 30720 chains (maximum of 256)\n"}));

TEST(McmcSetUp, TwoHundredFiftySixChainsInAllAreAccepted)
{
    // One generation: the runs are accepted and go on to their end.
    CldResult r = RunBlock("mcmc ngen=1 nruns=2 nchains=128;");
    EXPECT_EQ(CountOf(r.out, "Too many chains in all"), 0) << r.out;
    EXPECT_TRUE(HasLines(r.out, "      Running Markov chain\n      MCMC stamp = ")) << r.out;
    EXPECT_EQ(CountOf(r.out, "      Analysis completed in "), 1) << r.out;
    EXPECT_EQ(r.status, 0);
    r = RunBlock("mcmcp temp=(1.0,0.5);\nmcmc ngen=1 nruns=1 nchains=256;");
    EXPECT_EQ(CountOf(r.out, "Too many chains in all"), 0) << r.out;
    EXPECT_EQ(CountOf(r.out, "first user-defined temperature"), 0) << r.out;
    EXPECT_TRUE(HasLines(r.out, "      Running Markov chain\n      MCMC stamp = ")) << r.out;
    EXPECT_EQ(CountOf(r.out, "      Analysis completed in "), 1) << r.out;
    EXPECT_EQ(r.status, 0);
}

TEST(RunId, TenDrawsFromTheRunIdSeedMakeTheStamp)
{
    int saved = runIdSeed;
    runIdSeed = 1;
    testing::internal::CaptureStdout();
    MakeRunId();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_STREQ(stamp, STAMP_FROM_SEED_1);
    EXPECT_EQ(runIdSeed, 2007237709);
    EXPECT_NE(out.find(std::string("MCMC stamp = ") + STAMP_FROM_SEED_1 + "\n"), std::string::npos) << out;
    runIdSeed = saved;
}

// ---------------------------------------------------------------------------
// The Ctrl-C handler
// ---------------------------------------------------------------------------
volatile sig_atomic_t markerCalls = 0;
void MarkerHandler(int) { markerCalls = markerCalls + 1; }

TEST(CtrlHandler, OnlyRecordsTheRequestAndPutsTheOldHandlerBack)
{
    struct sigaction marker, old, now;
    memset(&marker, 0, sizeof(marker));
    marker.sa_handler = MarkerHandler;
    sigemptyset(&marker.sa_mask);
    ASSERT_EQ(sigaction(SIGINT, &marker, &old), 0);

    requestAbortRun = 0;
    markerCalls = 0;
    ASSERT_EQ(InstallConsoleCtrlHandler(), 0);
    raise(SIGINT);
    EXPECT_EQ(requestAbortRun, 1);
    EXPECT_EQ(markerCalls, 0);

    ASSERT_EQ(RemoveConsoleCtrlHandler(), 0);
    ASSERT_EQ(sigaction(SIGINT, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, &MarkerHandler);
    requestAbortRun = 0;
    raise(SIGINT);
    EXPECT_EQ(requestAbortRun, 0);
    EXPECT_EQ(markerCalls, 1);

    // Removing twice changes nothing.
    EXPECT_EQ(RemoveConsoleCtrlHandler(), 0);
    ASSERT_EQ(sigaction(SIGINT, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, &MarkerHandler);

    sigaction(SIGINT, &old, nullptr);
}

// ---------------------------------------------------------------------------
// In process: the settings that mcmcp leaves behind
// ---------------------------------------------------------------------------
class McmcpSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        static bool filled = false;
        if (!filled) {
            FillParameterTable();
            filled = true;
        }
        echoToScreen = 1;
        logToFile = 0;
        ResetSettings();
        indent[0] = '\0';
        chainFileNameChanged = 0;
        isMatrixDefined = 1;     // taken as read; mcmcp needs no data
    }
    void TearDown() override
    {
        isMatrixDefined = 0;
        ResetSettings();
    }
    // Dispatches one command line as a typed line would be; the printed text.
    std::string Run(const std::string &line, int *status = nullptr)
    {
        std::vector<char> buffer(line.begin(), line.end());
        buffer.push_back('\0');
        expectedKinds = TokenBit(TK_COMMAND);
        inComment = 0;
        commentDepth = 0;
        inForeignBlock = 0;
        testing::internal::CaptureStdout();
        int result = ProcessCommand(buffer.data());
        std::string out = testing::internal::GetCapturedStdout();
        if (status != nullptr)
            *status = result;
        return out;
    }
};

struct FileNameCase {
    const char *command;
    const char *sumtName, *sumpName, *sumpOutput, *compareName, *plotName;
    int runs;
    int status;     // of the command: mcmc stops in its set-up after the names are made
};

std::ostream &operator<<(std::ostream &os, const FileNameCase &c) { return os << CaseText(c.command); }

class SummaryFileNames : public McmcpSettings, public ::testing::WithParamInterface<FileNameCase> {};

TEST_P(SummaryFileNames, FollowTheChainFileName)
{
    const FileNameCase &c = GetParam();
    int status = -1;
    std::string out = Run(c.command, &status);
    ASSERT_EQ(status, c.status) << out;
    EXPECT_STREQ(sumtParams.fileName, c.sumtName);
    EXPECT_STREQ(sumpParams.fileName, c.sumpName);
    EXPECT_STREQ(sumpParams.outputName, c.sumpOutput);
    EXPECT_STREQ(comparetreeParams.fileName1, c.compareName);
    EXPECT_STREQ(comparetreeParams.fileName2, c.compareName);
    EXPECT_STREQ(plotParams.fileName, c.plotName);
    EXPECT_EQ(sumtParams.numRuns, c.runs);
    EXPECT_EQ(sumpParams.numRuns, c.runs);
    EXPECT_EQ(chainFileNameChanged, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SummaryFileNames,
    ::testing::Values(
        FileNameCase{"mcmcp nruns=1 filename=x;", "x", "x", "x.stat", "x.t", "x.p", 1, 0},
        FileNameCase{"mcmcp nruns=2 filename=x;", "x", "x", "x.stat", "x.run1.t", "x.run1.p", 2, 0},
        FileNameCase{"mcmcp filename=x nruns=3;", "x", "x", "x.stat", "x.run1.t", "x.run1.p", 3, 0},
        FileNameCase{"mcmcp nruns=1;", "temp.out", "temp.out", "temp.out.stat", "temp.out.t", "temp.out.p", 1, 0},
        FileNameCase{"mcmc nruns=1 filename=y;", "y", "y", "y.stat", "y.t", "y.p", 1, 1},
        // Without a new name or number of runs only the run counts follow.
        FileNameCase{"mcmcp ngen=10;", "temp.t", "temp.p", "temp.p.stat", "temp.t", "temp.p", 2, 0}));

TEST_F(McmcpSettings, FailedCommandKeepsTheNewNameForTheNextOne)
{
    int status = 0;
    Run("mcmcp filename=z ngen=0;", &status);
    EXPECT_EQ(status, 1);
    EXPECT_STREQ(chainParams.chainFileName, "z");
    EXPECT_STREQ(sumtParams.fileName, "temp.t");
    EXPECT_EQ(chainFileNameChanged, 1);

    std::string out = Run("mcmcp ngen=10;", &status);
    EXPECT_EQ(status, 0);
    EXPECT_STREQ(sumtParams.fileName, "z");
    EXPECT_STREQ(plotParams.fileName, "z.run1.p");
    EXPECT_NE(out.find("   Setting chain output file names to \"z.<run<i>.p/run<i>.t>\"\n"), std::string::npos) << out;
}

TEST_F(McmcpSettings, NameTooLongForTheSummaryNamesLeavesThemAlone)
{
    std::string name(95, 'n');    // fits the chain file name, not with ".run1.t"
    int status = 0;
    std::string out = Run("mcmcp filename=" + name + ";", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(std::string(chainParams.chainFileName), name);
    EXPECT_STREQ(sumtParams.fileName, "temp.t");
    EXPECT_STREQ(comparetreeParams.fileName1, "temp.t");
    EXPECT_NE(out.find("WARNING"), std::string::npos) << out;
}

TEST_F(McmcpSettings, WithoutAMatrixMcmcStillCopiesTheRunCounts)
{
    chainParams.numRuns = 5;
    isMatrixDefined = 0;
    int status = 0;
    std::string out = Run("mcmc;", &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(sumtParams.numRuns, 5);
    EXPECT_EQ(sumpParams.numRuns, 5);
    EXPECT_NE(out.find("   A character matrix must be defined first\n"), std::string::npos) << out;

    // mcmcp's own handler refuses as well (the dispatcher wants a parameter
    // after the word mcmcp, so only a caller of the handler reaches this).
    testing::internal::CaptureStdout();
    EXPECT_EQ(DoMcmcp(), 1);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "   A character matrix must be defined first\n");
}

TEST_F(McmcpSettings, TemperatureListSetsTheListedHeatsOnly)
{
    int status = 0;
    Run("mcmcp temp=(1.0,0.9,0.8);", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(chainParams.userDefinedTemps, 1);
    EXPECT_EQ(numTempsRead, 3);
    EXPECT_DOUBLE_EQ(chainParams.userTemps[0], 1.0);
    EXPECT_DOUBLE_EQ(chainParams.userTemps[1], 0.9);
    EXPECT_DOUBLE_EQ(chainParams.userTemps[2], 0.8);
    EXPECT_DOUBLE_EQ(chainParams.userTemps[3], 1.0);
    EXPECT_DOUBLE_EQ(chainParams.chainTemp, 0.2);
    EXPECT_EQ(CheckUserTemperatures(), 0);

    // A shorter list later keeps the heats it does not reach.
    Run("mcmcp temp=(1.0,0.5);", &status);
    ASSERT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(chainParams.userTemps[1], 0.5);
    EXPECT_DOUBLE_EQ(chainParams.userTemps[2], 0.8);
}

TEST_F(McmcpSettings, FirstUserHeatMustBeOne)
{
    int status = 0;
    Run("mcmcp temp=(0.9,0.8);", &status);
    ASSERT_EQ(status, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(CheckUserTemperatures(), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "   The first user-defined temperature must be 1.0.\n");
    // A single heating value before any list does not use the list.
    ResetSettings();
    chainParams.userTemps[0] = 0.5;
    EXPECT_EQ(CheckUserTemperatures(), 0);
}

TEST_F(McmcpSettings, StoredValuesOfTheWordsAndNumbers)
{
    int status = 0;
    Run("mcmcp startingtree=user savebrlens=no data=no ordertaxa=yes swapadjacent=yes stoprule=yes stopval=0.05 "
        "burninfrac=0.3 minpartfreq=0.2 nperts=2 burnin=7;",
        &status);
    ASSERT_EQ(status, 0);
    EXPECT_STREQ(chainParams.startTree, "User");
    EXPECT_EQ(chainParams.saveBrlens, 0);
    EXPECT_EQ(chainParams.runWithData, 0);
    EXPECT_EQ(chainParams.orderTaxa, 1);
    EXPECT_EQ(chainParams.swapAdjacentOnly, 1);
    EXPECT_EQ(chainParams.stopRule, 1);
    EXPECT_DOUBLE_EQ(chainParams.stopVal, 0.05);
    EXPECT_DOUBLE_EQ(chainParams.burninFrac, 0.3);
    EXPECT_DOUBLE_EQ(chainParams.minPartFreq, 0.2);
    EXPECT_EQ(chainParams.numStartPerts, 2);
    EXPECT_EQ(chainParams.burnin, 7);

    // Refused values leave the fields as they were.
    Run("mcmcp stopval=0.5;", &status);
    EXPECT_EQ(status, 1);
    EXPECT_DOUBLE_EQ(chainParams.stopVal, 0.05);
    Run("mcmcp nruns=121;", &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(chainParams.numRuns, 2);
}

TEST_F(McmcpSettings, ReleaseWithNothingAllocatedChangesNothing)
{
    std::vector<int> before(allocFlags, allocFlags + NUM_ALLOCS);
    ReleaseRunMemory();
    ReleaseRunMemory();
    EXPECT_EQ(std::vector<int>(allocFlags, allocFlags + NUM_ALLOCS), before);
}

}  // namespace
