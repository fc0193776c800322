// The loop's questions and its progress line in process: the answers to the
// stop question after Ctrl-C and to the continue question at the last
// generation, read from a prepared standard input, the heat of a slot, and
// the progress line of several runs and chains.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "mcmc/mcmc.h"

namespace {

// Standard input from the text, for the next reads.
void SetInput(const std::string &text)
{
    static std::string dir = MakeTempDir();
    std::string path = WriteFile(dir, "stdin.txt", text);
    ASSERT_NE(freopen(path.c_str(), "r", stdin), nullptr);
}

struct StopAnswer {
    const char *label;
    const char *input;
    int result;
    int nextChar;        // the next character left in the input (EOF: none)
};

std::ostream &operator<<(std::ostream &os, const StopAnswer &a) { return os << a.label; }

class ConfirmStop : public ::testing::TestWithParam<StopAnswer> {};

TEST_P(ConfirmStop, AnswersAndTheRestOfTheLine)
{
    const StopAnswer &a = GetParam();
    SetInput(a.input);
    requestAbortRun = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(ConfirmStopRun(), a.result);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("\n   Control C detected\n   Do you really want to stop the run (y/n)?", 0), 0u) << out;
    EXPECT_EQ(out.find("   Mcmc run continued ...\n\n") != std::string::npos, a.result == 0);
    EXPECT_EQ(requestAbortRun, a.result == 1 ? 1 : 0);
    EXPECT_EQ(getchar(), a.nextChar);
    requestAbortRun = 0;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ConfirmStop,
    ::testing::Values(StopAnswer{"y", "y\nx", 1, 'x'}, StopAnswer{"blanks_then_Y", "  \tYes\nx", 1, 'x'},
                      StopAnswer{"n", "n\nx", 0, 'x'}, StopAnswer{"other_word", "maybe so\ny\n", 0, 'y'},
                      StopAnswer{"empty_line_reads_no_more", "\ny\n", 0, 'y'},
                      // No answer can come: the run stops.
                      StopAnswer{"end_of_input", "", 1, EOF}),
    [](const ::testing::TestParamInfo<StopAnswer> &i) { return std::string(i.param.label); });

struct MoreAnswer {
    const char *label;
    const char *input;
    int result;
    int badAnswers;       // "Enter Yes or No: " prompts
    int negatives;        // "Number must be greater than or equal to 0: " prompts
};

std::ostream &operator<<(std::ostream &os, const MoreAnswer &a) { return os << a.label; }

class MoreGenerations : public ::testing::TestWithParam<MoreAnswer> {};

TEST_P(MoreGenerations, Answers)
{
    const MoreAnswer &a = GetParam();
    SetInput(a.input);
    chainParams.numGen = 1000;
    testing::internal::CaptureStdout();
    EXPECT_EQ(AskMoreGenerations(), a.result);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(CountOf(out, "Enter Yes or No: "), a.badAnswers) << out;
    EXPECT_EQ(CountOf(out, "Number must be greater than or equal to 0: "), a.negatives) << out;
    EXPECT_NE(out.find("Continue with analysis? (yes/no): "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, MoreGenerations,
    ::testing::Values(MoreAnswer{"yes", "yes\n500\n", 500, 0, 0}, MoreAnswer{"y_upper", "Y\n7\n", 7, 0, 0},
                      MoreAnswer{"ye", "ye\n3\n", 3, 0, 0}, MoreAnswer{"no", "no\n", 0, 0, 0},
                      MoreAnswer{"n", "n\n", 0, 0, 0}, MoreAnswer{"end_of_input", "", 0, 0, 0},
                      MoreAnswer{"yes_please_is_bad", "yes please\nyes\n5\n", 5, 1, 0},
                      MoreAnswer{"ten_bad_answers", "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nyes\n5\n", 0, 9, 0},
                      MoreAnswer{"negative_then_positive", "yes\n-3\n4\n", 4, 0, 1},
                      MoreAnswer{"no_number_keeps_zero", "yes\nnone\n", 0, 0, 0},
                      MoreAnswer{"end_of_input_at_the_number", "yes\n", 0, 0, 0}),
    [](const ::testing::TestParamInfo<MoreAnswer> &i) { return std::string(i.param.label); });

// The generation counter is an int: an addition that would pass INT_MAX is
// refused and asked again.
TEST(MoreGenerations, NoMoreThanAnIntHolds)
{
    SetInput("yes\n100\n5\n");
    chainParams.numGen = INT_MAX - 10;
    testing::internal::CaptureStdout();
    EXPECT_EQ(AskMoreGenerations(), 5);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("A run can have at most 2147483647 generations; enter at most 10: "), std::string::npos)
        << out;
    chainParams.numGen = 1000;
}

TEST(ChainHeat, IncrementalAndUserTemperatures)
{
    ChainParams saved = chainParams;
    chainParams.numChains = 4;
    chainParams.chainTemp = 0.2;
    chainParams.userDefinedTemps = 0;
    EXPECT_DOUBLE_EQ(ChainHeat(0), 1.0);
    EXPECT_DOUBLE_EQ(ChainHeat(3), 1.0 / 1.6);
    EXPECT_DOUBLE_EQ(ChainHeat(5), 1.0 / 1.2);    // run 2, heat position 1
    chainParams.userDefinedTemps = 1;
    chainParams.userTemps[1] = 0.5;
    EXPECT_DOUBLE_EQ(ChainHeat(5), 0.5);
    chainParams = saved;
}

// The progress line of every layout of runs and chains.
struct ScreenCase {
    const char *label;
    int runs, chains, printMax, printAll, gen;
    const char *line;
};

std::ostream &operator<<(std::ostream &os, const ScreenCase &c) { return os << c.label; }

class ProgressLine : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ProgressLine, Layout)
{
    const ScreenCase &c = GetParam();
    ChainParams saved = chainParams;
    int savedLocal = numLocalChains;
    double *savedLnL = curLnL;
    int *savedIds = chainId;
    char savedIndent[8];
    strcpy(savedIndent, indent);
    strcpy(indent, "");

    chainParams.numRuns = c.runs;
    chainParams.numChains = c.chains;
    chainParams.printMax = c.printMax;
    chainParams.printAll = c.printAll;
    chainParams.numGen = 100;
    numLocalChains = c.runs * c.chains;
    std::vector<double> lnl;
    std::vector<int> ids;
    for (int j = 0; j < numLocalChains; j++) {
        lnl.push_back(-(j + 1.0));
        ids.push_back(j);
    }
    if (c.chains > 1)
        std::swap(ids[0], ids[1]);    // run 1's cold state is held by its second chain
    curLnL = lnl.data();
    chainId = ids.data();
    testing::internal::CaptureStdout();
    PrintToScreen(c.gen, 10.0, 0.0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, c.line);

    chainParams = saved;
    numLocalChains = savedLocal;
    curLnL = savedLnL;
    chainId = savedIds;
    strcpy(indent, savedIndent);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ProgressLine,
    ::testing::Values(
        ScreenCase{"one_chain", 1, 1, 8, 1, 1, "\n   Chain results:\n\n       1 -- -1.000 \n"},
        // From generation 2 the remaining time: 10 s / 2 x 98 = 490 s.
        ScreenCase{"remaining_time", 1, 1, 8, 1, 2, "       2 -- -1.000 -- 0:08:10\n"},
        ScreenCase{"two_runs_all_chains", 2, 4, 8, 1, 50,
                   "      50 -- (-1.000) [-2.000] (-3.000) (-4.000) * [-5.000] (-6.000) (-7.000) (-8.000) -- 0:00:10\n"},
        ScreenCase{"two_runs_cold_only", 2, 4, 8, 0, 50,
                   "      50 -- [-2.000][2] .. * [-5.000][1] .. -- 0:00:10\n"},
        ScreenCase{"print_max", 1, 8, 3, 1, 50, "      50 -- (-1.000) [-2.000] (-3.000) .. -- 0:00:10\n"},
        ScreenCase{"two_runs_of_one_chain", 2, 1, 8, 1, 50, "      50 -- -1.000 * -2.000 -- 0:00:10\n"}),
    [](const ::testing::TestParamInfo<ScreenCase> &i) { return std::string(i.param.label); });

}  // namespace
