// The debugging printouts of a run, each on a tiny run set up in process:
// four taxa, six sites that are six patterns, the user tree (A,B,(C,D)),
// Jukes-Cantor-like defaults. Each row checks the first lines of the
// printout. The printouts that wait for an answer read standard input,
// which the rows give (at its end when empty). The transition matrices are
// checked against the closed form of the Jukes-Cantor model,
// P(i, i) = 1/4 + 3/4 e and P(i, j) = 1/4 - 1/4 e with e = exp(-4 v / 3).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "common/cldrun.h"
#include "likelihood/likelihood_run_fixture.h"
#include "proposals/clocktree.h"

namespace {

const char *kUserTree = "usertree = (A,B,(C,D));\nmcmcp startingtree=user;";

// The Jukes-Cantor matrix of branch length v, by the closed form.
double JcEntry(int i, int j, double v)
{
    const double e = std::exp(-4.0 * v / 3.0);
    return i == j ? 0.25 + 0.75 * e : 0.25 - 0.25 * e;
}

std::string Fixed6(double x)
{
    char text[32];
    snprintf(text, sizeof text, "%1.6lf", x);
    return text;
}

struct HelperCase {
    const char *name;
    const char *input;                       // standard input of the call
    std::function<void()> call;
    std::function<std::string()> expected;   // the first lines of the printout
};
std::ostream &operator<<(std::ostream &os, const HelperCase &c) { return os << c.name; }

// The unrooted tree (A,(B,C),D) hung at A, drawn: the basal node has the
// node of B and C on its left and D on its right.
void DrawCaterpillar()
{
    Tree *t = MakeUnrootedCaterpillar(4, {0.1, 0.1, 0.1, 0.1, 0.1});
    const char *names[] = {"A", "B", "C", "D"};
    for (int i = 0; i < 4; i++)
        strcpy(t->nodes[i].label, names[i]);
    PrintTreeDiagram(t);
    FreeTree(t);
}

double jcMatrix[16];
double equalFreqs[4] = {0.25, 0.25, 0.25, 0.25};

const HelperCase kCases[] = {
    {"PrintChainState", "", [] { PrintChainState(0); },
     [] {
         // The default nucleotide model: state frequencies under a flat
         // Dirichlet prior, started equal, the rate multiplier, the topology
         // and the branch lengths.
         return std::string("   Chain = 0\n   numParams = 4\n   numTrees = 1\n   curState = 0\n"
                            "      tRatio[0] = NULL\n\n\n"
                            "      revMat[0] = NULL\n\n\n"
                            "      hyper [stateFreq[0]] = (1.000000 1.000000)\n"
                            "      hyper [stateFreq[0]] = (1.000000 1.000000)\n"
                            "      hyper [stateFreq[0]] = (1.000000 1.000000)\n"
                            "      hyper [stateFreq[0]] = (1.000000 1.000000)\n"
                            "      stateFreq[0] = (0.250000 0.250000)\n");
     }},
    {"PrintParamValuesWithoutParameter", "", [] { PrintParamValues(nullptr, 0, "omega[0]"); },
     [] { return std::string("   omega[0] = NULL\n\n\n"); }},
    {"PrintTreeDiagram", "", [] { DrawCaterpillar(); },
     [] {
         // In the order of the down pass: tips B and C on rows 0 and 2 with
         // their node on row 1, tip D on row 4, the basal node half-way on
         // row 2 and the root tip A on row 6; levels 0 to 3 at columns 0,
         // 20, 40 and 60.
         const std::string gap(19, ' '), dashes(19, '-');
         return "   " + std::string(40, ' ') + "+-" + dashes + " 2 (B)\n" +
                "   " + std::string(20, ' ') + "+" + dashes + "+\n" +
                "   +" + dashes + "+" + gap + "+-" + dashes + " 3 (C)\n" +
                "   |" + gap + "|\n" +
                "   |" + gap + "+-" + dashes + " 4 (D)\n" +
                "   |\n" +
                "   + 1 (A)\n";
     }},
    {"PrintCondLikes", "", [] { PrintCondLikes(0, 1); },
     [] { return std::string("\nConditional likelihoods for chain 0 division 0\n\n"); }},
    {"PrintCompressedMatrix", "",
     [] { PrintCompressedMatrix(); },
     [] {
         return std::string("\nCompressed matrix for division 0\n\n"
                            "   A  ACGTAC\n   B  ACGTTC\n   C  AGGTTC\n   D  AGGATC\n"
                            "   No. sites     1    1    1    1    1    1\n"
                            "   Orig. char    0    1    2    3    4    5\n"
                            "   No. states    4    4    4    4    4    4\n"
                            "   CharType  \n   tiIndex   \n   bsIndex   \n"
                            "Press return to continue\n");
     }},
    {"PrintDataMatrix", "", [] { PrintDataMatrix(); },
     [] { return std::string("\nData matrix\n\n   A  ACGTAC\n   B  ACGTTC\n   C  AGGTTC\n   D  AGGATC\n"); }},
    // A, C, G and T are the bits 1, 2, 4 and 8; the end of the input does
    // not stop the printout, an answer y does.
    {"PrintParsMatrix", "", [] { PrintParsMatrix(); },
     [] {
         return std::string("\nParsimony (bitset) matrix for division 0\n\n"
                            "   0 -- 1 1 1 1\nDo you want to stop (y/n)?\n"
                            "   1 -- 2 2 4 4\nDo you want to stop (y/n)?\n"
                            "   2 -- 4 4 4 4\nDo you want to stop (y/n)?\n"
                            "   3 -- 8 8 8 1\nDo you want to stop (y/n)?\n"
                            "   4 -- 1 8 8 8\nDo you want to stop (y/n)?\n"
                            "   5 -- 2 2 2 2\n");
     }},
    {"PrintParsMatrixStopped", "n\ny\n", [] { PrintParsMatrix(); },
     [] {
         return std::string("\nParsimony (bitset) matrix for division 0\n\n"
                            "   0 -- 1 1 1 1\nDo you want to stop (y/n)?\n"
                            "   1 -- 2 2 4 4\nDo you want to stop (y/n)?\n");
     }},
    // A tip's state indexes its row of the shortcut table: state x 4.
    {"PrintTermStates", "", [] { PrintTermStates(); },
     [] {
         return std::string("\nTerminal state index matrix for division 0\n\n"
                            "   A  0 4 8 12 0 4\n   B  0 4 8 12 12 4\n   C  0 8 8 12 12 4\n   D  0 8 8 0 12 4\n");
     }},
    {"PrintTiProbs", "\n",
     [] {
         JukesCantorTiProbs(jcMatrix, 0.1);
         PrintTiProbs(jcMatrix, equalFreqs, 4);
     },
     [] {
         const std::string same = Fixed6(JcEntry(0, 0, 0.1)), other = Fixed6(JcEntry(0, 1, 0.1));
         const std::string flow = Fixed6(0.25 * JcEntry(0, 1, 0.1));
         return "\nTransition matrix\n   " + same + " " + other + " " + other + " " + other + " -- 1.000000\n   " +
                other + " " + same + " " + other + " " + other + " -- 1.000000\n   " + other + " " + other + " " +
                same + " " + other + " -- 1.000000\n   " + other + " " + other + " " + other + " " + same +
                " -- 1.000000\n\nTime reversibility\n      0    1 -- " + flow + " " + flow + " 0.000000\n";
     }},
};

class DebugHelpers : public ::testing::TestWithParam<HelperCase> {};

TEST_P(DebugHelpers, PrintTheirFirstLines)
{
    const HelperCase &c = GetParam();
    liketest::RoadToLikelihood road(kUserTree, 4);
    ASSERT_TRUE(road.ok) << road.out;
    // Both state copies, as the generation loop leaves them.
    CopyTreesToOtherState(0);
    CopyParamValuesToOtherState(0);
    std::string dir = MakeTempDir();
    WriteFile(dir, "stdin.txt", c.input);
    ASSERT_NE(freopen((dir + "/stdin.txt").c_str(), "r", stdin), nullptr);
    testing::internal::CaptureStdout();
    c.call();
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(freopen("/dev/null", "r", stdin), nullptr);
    const std::string expected = c.expected();
    EXPECT_EQ(out.substr(0, expected.size()), expected) << out;
}

INSTANTIATE_TEST_SUITE_P(Helpers, DebugHelpers, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The conditional likelihoods of a tip are its observed states: taxon A,
// node 0, reads A C G T A C.
TEST(DebugHelpersCondLikes, ATipRowHoldsItsStates)
{
    liketest::RoadToLikelihood road(kUserTree, 4);
    ASSERT_TRUE(road.ok) << road.out;
    testing::internal::CaptureStdout();
    PrintCondLikes(0, 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(HasLines(out, "   0 -- 1.0 0.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0 0.0 1.0 "
                              "1.0 0.0 0.0 0.0 0.0 1.0 0.0 0.0\n"))
        << out;
}

// TiProbs_JC writes the closed form for every gamma category, with the
// category's rate and without the proportion of invariable sites; the
// double-precision helper gives the same matrix.
TEST(JukesCantor, TiProbsOfEveryCategoryFollowTheClosedForm)
{
    liketest::RoadToLikelihood road(std::string(kUserTree) + "\nlset rates=invgamma ngammacat=4;", 4);
    ASSERT_TRUE(road.ok) << road.out;
    const ModelInfo *m = &modelInfo[0];
    ASSERT_NE(m->shape, nullptr);
    ASSERT_NE(m->pInvar, nullptr);
    const double *rates = GetParamSubVals(m->shape, 0, curState[0]);
    Tree *t = GetTreeFromIndex(0, 0, curState[0]);
    TreeNode *p = &t->nodes[1];
    p->length = 0.2;
    ASSERT_EQ(TiProbs_JC(p, 0, 0), 0);
    const int bit = p->tiSpace[0] & 1;
    const float *out = tiProbs[0] + (size_t)(2 * p->index + bit) * tiProbRowSize + m->tiProbStart;
    for (int c = 0; c < 4; c++)
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++)
                EXPECT_FLOAT_EQ(out[c * 16 + i * 4 + j], (float)JcEntry(i, j, 0.2 * rates[c]))
                    << "category " << c << ", entry " << i << j;

    double matrix[16];
    JukesCantorTiProbs(matrix, 0.2);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_DOUBLE_EQ(matrix[i * 4 + j], JcEntry(i, j, 0.2));
}

}  // namespace
