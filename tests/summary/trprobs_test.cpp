// The tree probabilities of sumt through the real program: the topologies
// of ".trprobs" with their probabilities against DendroPy's count of the
// same trees (tests/summary/consensus_oracle.py, consensus_oracle.txt), the
// credible sets by whole counts, the drawings of Showtreeprobs, Calctrprobs
// No, and names that need quotes in both output files, whose files were
// read by DendroPy and Biopython (tests/summary/interchange_check.py).
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/cldrun.h"
#include "summary/consensusfiles.h"
#include "summary/summary.h"

using namespace consensusfiles;

namespace {

std::string Dashes(int n)
{
    return std::string((size_t)n, '-');
}
std::string Blanks(int n)
{
    return std::string((size_t)n, ' ');
}
std::string Row(const std::string &text, int width = 80)
{
    return "   " + text + Blanks(width - (int)text.size()) + "\n";
}

std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

struct TrprobsCase {
    const char *test;
    const char *name;
    bool rooted;
};

void PrintTo(const TrprobsCase &c, std::ostream *os)
{
    *os << c.test;
}

class TreeProbs : public ::testing::TestWithParam<TrprobsCase> {};

// Every topology with its p, P and weight in the order of decreasing
// counts, and the credible sets: the x % line gives the smallest number of
// most probable topologies whose counts reach x % of the trees, and is left
// out (but for 99 %) when the most probable alone reaches it.
TEST_P(TreeProbs, TopologiesAndCredibleSetsEqualTheOracle)
{
    const TrprobsCase &c = GetParam();
    OracleCase oracle = Oracle(c.name);
    ASSERT_FALSE(oracle.topologies.empty());
    std::string dir = CaseDir(c.name);
    CldResult r = RunSumtCase(dir, c.name);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(SanitizerReports(r), 0) << r.err;
    EXPECT_EQ(CountOf(r.out, "has not been freed"), 0) << r.out;

    int total = 0;
    for (const auto &[count, parts] : oracle.topologies)
        total += count;
    std::string sets = Format("   Credible sets of trees (%d trees sampled):\n", (int)oracle.topologies.size());
    for (int x : {50, 90, 95, 99})
        if (oracle.credible[x] > 1 || x == 99)
            sets += Format("      %d %% credible set contains %d trees\n", x, oracle.credible[x]);
    EXPECT_TRUE(HasLines(r.out, "   Calculating tree probabilities...\n\n" + sets + "\n")) << r.out;

    std::string text = ReadFileText(dir + "/" + std::string(c.name) + ".trprobs");
    std::map<std::string, std::string> translate = TranslateTable(text);
    ASSERT_EQ(translate.size(), oracle.taxa.size());
    for (size_t i = 0; i < oracle.taxa.size(); i++)
        EXPECT_EQ(translate[std::to_string(i + 1)], oracle.taxa[i]);
    std::vector<TreeStatement> trees = TreeStatements(text);
    ASSERT_EQ(trees.size(), oracle.topologies.size()) << text;
    int cumulative = 0;
    for (size_t i = 0; i < trees.size(); i++) {
        const auto &[count, parts] = oracle.topologies[i];
        cumulative += count;
        EXPECT_EQ(trees[i].name, "tree_" + std::to_string(i + 1));
        double p = count / (double)total;
        EXPECT_EQ(trees[i].comment, Format(" [p = %1.3lf, P = %1.3lf] %s [&W %1.6lf]", p, cumulative / (double)total,
                                           c.rooted ? "[&R]" : "[&U]", p));
        ReadTree tree = NewickReader(trees[i].newick, oracle.taxa, c.rooted, translate).Read();
        ASSERT_TRUE(tree.ok) << trees[i].newick;
        std::set<std::string> found;
        for (const auto &[part, clade] : tree.clades) {
            found.insert(part);
            EXPECT_EQ(clade.prob, "");     // no supports
            EXPECT_EQ(clade.mean, 0.0);    // no lengths
        }
        EXPECT_EQ(found, parts) << trees[i].newick;
        EXPECT_EQ(tree.tipOrder.size(), oracle.taxa.size());
    }
    EXPECT_EQ(text.substr(text.size() - 5), "end;\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TreeProbs,
    ::testing::Values(
        // 40/30/20/10: cumulative 0.4, 0.7, 0.9 and 1.0; the sum of the
        // probabilities after three trees is 0.8999999999999999 in doubles,
        // yet three trees hold 90 % of them.
        TrprobsCase{"FourTopologies", "five", false},
        // 5/3/2: no 50 % line, as the first topology holds one half.
        TrprobsCase{"FiveThreeTwo", "sets532", false},
        // 60/30/5/4/1: 95 % is reached by three trees exactly.
        TrprobsCase{"SixtyThirtyFiveFourOne", "sets60", false},
        TrprobsCase{"OneTopology", "one", false},
        TrprobsCase{"Rooted", "rooted", true},
        TrprobsCase{"EightTaxa", "names8", false}),
    [](const auto &info) { return std::string(info.param.test); });

TEST(TreeProbs, TheFileHeadIsExact)
{
    std::string dir = CaseDir("five");
    RunSumtCase(dir, "five");
    std::string text = ReadFileText(dir + "/five.trprobs");
    EXPECT_EQ(text.substr(0, text.find("   tree tree_1 ")),
              "#NEXUS\n\n"
              "[ID: None Available]\n"
              "[This file contains the trees that were found during the MCMC\n"
              "search, sorted by posterior probability. \"p\" indicates the\n"
              "posterior probability of the tree whereas \"P\" indicates the\n"
              "cumulative posterior probability.]\n\n"
              "begin trees;\n"
              "   translate\n"
              "    1 Alpha,\n"
              "    2 Beta,\n"
              "    3 Gamma,\n"
              "    4 Delta,\n"
              "    5 Eps;\n");
    // The most probable topology, as the consensus file writes the tree:
    // the outgroup first, then the tips below the root, then the clades.
    EXPECT_NE(text.find("   tree tree_1 [p = 0.400, P = 0.400] = [&U] [&W 0.400000] (1,2,(3,(4,5)));\n"),
              std::string::npos)
        << text;
}

TEST(TreeProbs, ATaxonLeftOutIsNotInTheTranslateTable)
{
    std::string dir = CaseDir("five");
    CldResult r = RunSumtCase(dir, "five", "delete Beta\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(SanitizerReports(r), 0) << r.err;
    std::string text = ReadFileText(dir + "/five.trprobs");
    EXPECT_NE(text.find("   translate\n    1 Alpha,\n    2 Gamma,\n    3 Delta,\n    4 Eps;\n"), std::string::npos)
        << text;
    // Without Beta, T1 and T2 are (1,(2,(3,4))) and (1,(3,(2,4))).
    std::map<std::string, std::string> translate = TranslateTable(text);
    std::vector<TreeStatement> trees = TreeStatements(text);
    ASSERT_GE(trees.size(), 1u);
    ReadTree t = NewickReader(trees[0].newick, {"Alpha", "Gamma", "Delta", "Eps"}, false, translate).Read();
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.tipOrder.size(), 4u);
}

TEST(TreeProbs, CalctrprobsNoOpensNoFileAndPrintsNothing)
{
    std::string dir = CaseDir("five");
    CldResult r = RunSumtCase(dir, "five", "", "calctrprobs=no");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(SanitizerReports(r), 0) << r.err;
    EXPECT_FALSE(FileExists(dir + "/five.trprobs"));
    EXPECT_EQ(CountOf(r.out, "Calculating tree probabilities"), 0) << r.out;
    EXPECT_EQ(CountOf(r.out, "credible set"), 0) << r.out;
    EXPECT_TRUE(FileExists(dir + "/five.con"));
}

TEST(TreeProbs, ShowtreeprobsDrawsEveryTopology)
{
    std::string dir = CaseDir("five");
    CldResult r = RunSumtCase(dir, "five", "", "showtreeprobs=yes");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(SanitizerReports(r), 0) << r.err;
    // The first tree, (1,2,(3,(4,5))), without supports or numbers: labels
    // of 5 characters leave w = 74 columns; tips at column 73, the clades at
    // (int)(73.5 - 73/3) = 49 and (int)(73.5 - 2 * 73/3) = 24.
    std::string first = "\n   Tree 1 (p = 0.400, P = 0.400):\n\n" +
                        Row("/" + Dashes(73) + " Alpha") +
                        Row("|") +
                        Row("|" + Dashes(73) + " Beta") +
                        Row("+") +
                        Row("|" + Blanks(23) + "/" + Dashes(49) + " Gamma") +
                        Row("|" + Blanks(23) + "|") +
                        Row("\\" + Dashes(23) + "+" + Blanks(24) + "/" + Dashes(24) + " Delta") +
                        Row(Blanks(24) + "\\" + Dashes(24) + "+") +
                        Row(Blanks(49) + "\\" + Dashes(24) + " Eps") +
                        Row("");
    EXPECT_NE(r.out.find(first), std::string::npos) << r.out;
    size_t at = r.out.find(first);
    for (const char *head : {"\n   Tree 2 (p = 0.300, P = 0.700):\n\n", "\n   Tree 3 (p = 0.200, P = 0.900):\n\n",
                             "\n   Tree 4 (p = 0.100, P = 1.000):\n\n"}) {
        size_t next = r.out.find(head, at);
        EXPECT_NE(next, std::string::npos) << head;
        at = next;
    }
    EXPECT_LT(at, r.out.find("   Credible sets of trees"));
}

// ---------------------------------------------------------------------------
// Interchange
// ---------------------------------------------------------------------------
struct InterchangeCase {
    const char *name;
};

void PrintTo(const InterchangeCase &c, std::ostream *os)
{
    *os << c.name;
}

class Interchange : public ::testing::TestWithParam<InterchangeCase> {};

// tests/summary/interchange_check.py read these files once with DendroPy
// (the tree weights stored) and Biopython's NEXUS reader, and
// interchange_check.txt holds what they found; sumt must still write them
// byte for byte.
TEST_P(Interchange, FilesAreTheOnesTheReadersAccepted)
{
    std::string name = GetParam().name;
    std::string dir = CaseDir(name);
    CldResult r = RunSumtCase(dir, name);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(SanitizerReports(r), 0) << r.err;
    for (const char *suffix : {".con", ".trprobs"})
        EXPECT_EQ(ReadFileText(dir + "/" + name + suffix), ReadFileText(CaseData("interchange/" + name + suffix)))
            << suffix;
    std::string check = ReadFileText(std::string(CLD_SOURCE_DIR) + "/tests/summary/interchange_check.txt");
    for (const char *suffix : {".con", ".trprobs"})
        for (const char *reader : {"dendropy", "biopython"})
            EXPECT_NE(check.find(name + suffix + " " + reader + " ok"), std::string::npos) << name << suffix << reader;
}

INSTANTIATE_TEST_SUITE_P(Cases, Interchange,
                         ::testing::Values(InterchangeCase{"five"}, InterchangeCase{"rooted"},
                                           InterchangeCase{"names8"}),
                         [](const auto &info) { return std::string(info.param.name); });

// The NEXUS validator of Debian's ncl-tools (tests/deps.sh test installs it)
// refuses a weight comment without a rooting comment before it and names that
// need quotes written bare; it must accept what sumt writes.
TEST_P(Interchange, FilesPassTheNexusValidator)
{
    const char *validator = "/usr/bin/NEXUSvalidator";
    if (access(validator, X_OK) != 0)
        GTEST_SKIP() << validator << " is not installed";
    std::string name = GetParam().name;
    std::string dir = CaseDir(name);
    CldResult r = RunSumtCase(dir, name);
    ASSERT_EQ(r.status, 0);
    for (const char *suffix : {".con", ".trprobs"}) {
        std::string command = std::string(validator) + " '" + dir + "/" + name + suffix + "' > /dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << name << suffix;
    }
}

TEST(Interchange, NamesOutsideLettersDigitsUnderscoreAndDotAreQuoted)
{
    std::string dir = CaseDir("names8");
    RunSumtCase(dir, "names8");
    std::string con = ReadFileText(dir + "/names8.con");
    EXPECT_NE(con.find("(Homo:0.100000,"), std::string::npos) << con;
    EXPECT_NE(con.find("'Pan-tro':0.200000"), std::string::npos) << con;
    EXPECT_NE(con.find("(12:0.400000,Pongo:0.500000)"), std::string::npos) << con;
    EXPECT_EQ(CountOf(con, "Pan-tro"), CountOf(con, "'Pan-tro'"));
    std::string trprobs = ReadFileText(dir + "/names8.trprobs");
    EXPECT_NE(trprobs.find("    1 Homo,\n    2 'Pan-tro',\n    3 Gorilla,\n    4 12,\n"), std::string::npos) << trprobs;
}

struct NameCase {
    const char *name;
    const char *written;
};
// The listing shows a case by its name.
std::ostream &operator<<(std::ostream &os, const NameCase &c) { return os << CaseText(c.name); }

class NexusName : public ::testing::TestWithParam<NameCase> {};

TEST_P(NexusName, IsWrittenBareOrQuoted)
{
    FILE *fp = tmpfile();
    ASSERT_NE(fp, nullptr);
    WriteNexusName(fp, GetParam().name);
    rewind(fp);
    char text[256] = "";
    size_t n = fread(text, 1, sizeof(text) - 1, fp);
    fclose(fp);
    EXPECT_EQ(std::string(text, n), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Names, NexusName,
                         ::testing::Values(NameCase{"Homo_sapiens", "Homo_sapiens"}, NameCase{"12", "12"},
                                           NameCase{"H.sap", "H.sap"}, NameCase{"Pan-tro", "'Pan-tro'"},
                                           NameCase{"O'Brien", "'O''Brien'"}, NameCase{"a b", "'a b'"},
                                           NameCase{"x(1)", "'x(1)'"}));

}  // namespace
