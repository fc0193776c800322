// The consensus tree of sumt through the real program: the clades, supports
// and mean lengths of ".con" against DendroPy's consensus of the same trees
// (tests/summary/consensus_oracle.py, its output in consensus_oracle.txt),
// the exact ".con" file, the cladogram and the phylogram, a tree drawn in
// parts, names too long for the 80 columns, and the failure with fewer than
// four taxa.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
// A drawing line: the indent, the text, and blanks up to the width.
std::string Row(const std::string &text, int width = 80)
{
    return "   " + text + Blanks(width - (int)text.size()) + "\n";
}

ReadTree FirstConTree(const std::string &dir, const std::string &name, const OracleCase &oracle, bool rooted,
                      int which = 0)
{
    std::vector<TreeStatement> trees = TreeStatements(ReadFileText(dir + "/" + name + ".con"));
    EXPECT_GT(trees.size(), (size_t)which);
    if (trees.size() <= (size_t)which)
        return {};
    ReadTree t = NewickReader(trees[which].newick, oracle.taxa, rooted, {}).Read();
    EXPECT_TRUE(t.ok) << trees[which].newick;
    return t;
}

// ---------------------------------------------------------------------------
// The five-taxon case of four topologies, 40/30/20/10
// ---------------------------------------------------------------------------
TEST(Consensus, FiveTaxaConFileIsExact)
{
    std::string dir = CaseDir("five");
    CldResult r = RunSumtCase(dir, "five");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(SanitizerReports(r), 0) << r.err;
    EXPECT_EQ(CountOf(r.out, "has not been freed"), 0) << r.out;
    EXPECT_EQ(CountOf(r.out, "Error in command"), 0) << r.out;
    EXPECT_EQ(ReadFileText(dir + "/five.con"),
              "#NEXUS\n\n"
              "[ID: None Available]\n"
              "begin trees;\n"
              "   [Note: This tree contains information on the topology, \n"
              "          branch lengths (if present), and the probability\n"
              "          of the partition indicated by the branch.]\n"
              "   tree con_50_majrule = (Alpha:0.100000,Beta:0.200000,(Gamma:0.300000,(Delta:0.400000,"
              "Eps:0.500000)0.60:0.036667)0.70:0.068571);\n"
              "\n"
              "   [Note: This tree contains information only on the topology\n"
              "          and branch lengths (mean of the posterior probability density).]\n"
              "   tree con_50_majrule = (Alpha:0.100000,Beta:0.200000,(Gamma:0.300000,(Delta:0.400000,"
              "Eps:0.500000):0.036667):0.068571);\n"
              "end;\n");
}

TEST(Consensus, FiveTaxaCladogramAndPhylogram)
{
    std::string dir = CaseDir("five");
    CldResult r = RunSumtCase(dir, "five");
    // Labels of 9 characters: the tree has w = 80 - 9 - 1 = 70 columns; tips
    // (height 0) stand at column 69, the clade of Delta and Eps (height 1 of
    // 3) at (int)(69.5 - 69/3) = 46, that of Gamma, Delta and Eps at 23, the
    // root at 0. Supports are centred on the free part of their branch.
    std::string cladogram = "\n   Clade credibility values:\n\n" +
                            Row("/" + Dashes(69) + " Alpha (1)") +
                            Row("|") +
                            Row("|" + Dashes(69) + " Beta (2)") +
                            Row("+") +
                            Row("|" + Blanks(22) + "/" + Dashes(46) + " Gamma (3)") +
                            Row("|" + Blanks(22) + "|") +
                            Row("\\" + Dashes(10) + "70" + Dashes(10) + "+" + Blanks(22) + "/" + Dashes(23) +
                                " Delta (4)") +
                            Row(Blanks(23) + "\\" + Dashes(10) + "60" + Dashes(10) + "+") +
                            Row(Blanks(46) + "\\" + Dashes(23) + " Eps (5)") +
                            Row("");
    EXPECT_NE(r.out.find(cladogram), std::string::npos) << r.out;
    // The scale is the largest depth / (80 - label - 2) of a tip: Eps at
    // 0.068571 + 0.036667 + 0.5 over 71 columns, 0.0085245 per column. The
    // columns are depth / scale rounded: Alpha 12, Beta 23, the clades 8 and
    // 12, Gamma 43, Delta 59, Eps 71. The bar: 10^floor(log10(0.68)) = 0.1,
    // 11 columns.
    std::string phylogram = "\n   Phylogram:\n\n" +
                            Row("/" + Dashes(12) + " Alpha (1)") +
                            Row("|") +
                            Row("|" + Dashes(23) + " Beta (2)") +
                            Row("+") +
                            Row("|" + Blanks(7) + "/" + Dashes(35) + " Gamma (3)") +
                            Row("|" + Blanks(7) + "|") +
                            Row("\\" + Dashes(7) + "+" + Blanks(3) + "/" + Dashes(47) + " Delta (4)") +
                            Row(Blanks(8) + "\\" + Dashes(3) + "+") +
                            Row(Blanks(12) + "\\" + Dashes(59) + " Eps (5)") +
                            Row("") +
                            "   |" + Dashes(11) + "| 0.100 expected changes per site\n\n";
    EXPECT_NE(r.out.find(phylogram), std::string::npos) << r.out;
}

TEST(Consensus, DrawingsGoIntoTheLogToo)
{
    std::string dir = CaseDir("five");
    CldResult r = RunCld({}, "log start filename=run.log\nexecute five.nex\nsumt filename=five nruns=1\nlog stop\nquit\n",
                         dir);
    std::string log = ReadFileText(dir + "/run.log");
    EXPECT_NE(log.find("   Clade credibility values:\n\n" + Row("/" + Dashes(69) + " Alpha (1)")), std::string::npos)
        << log;
    EXPECT_NE(log.find("   Phylogram:\n\n" + Row("/" + Dashes(12) + " Alpha (1)")), std::string::npos) << log;
    EXPECT_EQ(CountOf(r.out, Row("/" + Dashes(69) + " Alpha (1)")), 1) << r.out;
}

TEST(Consensus, RedirectSilencesTheMessagesButNotTheDrawings)
{
    std::string dir = CaseDir("five");
    CldResult r = RunSumtCase(dir, "five", "mcmcp redirect=yes\n");
    EXPECT_EQ(CountOf(r.out, "Clade credibility values"), 0) << r.out;
    EXPECT_EQ(CountOf(r.out, "Credible sets of trees"), 0) << r.out;
    EXPECT_EQ(CountOf(r.out, Row("/" + Dashes(69) + " Alpha (1)")), 1) << r.out;
    EXPECT_EQ(CountOf(r.out, Row("/" + Dashes(12) + " Alpha (1)")), 1) << r.out;
}

// ---------------------------------------------------------------------------
// Clades against DendroPy
// ---------------------------------------------------------------------------
struct OracleCaseParam {
    const char *test;
    const char *name;
    const char *contype;
    bool rooted;
    bool brlens;
};

void PrintTo(const OracleCaseParam &c, std::ostream *os)
{
    *os << c.test;
}

class ConsensusAgainstOracle : public ::testing::TestWithParam<OracleCaseParam> {};

TEST_P(ConsensusAgainstOracle, CladesSupportsAndLengths)
{
    const OracleCaseParam &c = GetParam();
    OracleCase oracle = Oracle(c.name);
    ASSERT_FALSE(oracle.taxa.empty());
    const bool half = std::string(c.contype) == "Halfcompat";
    const auto &expected = half ? oracle.majrule : oracle.greedy;
    std::string dir = CaseDir(c.name);
    CldResult r = RunSumtCase(dir, c.name, "", std::string("contype=") + c.contype);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(SanitizerReports(r), 0) << r.err;
    EXPECT_EQ(CountOf(r.out, "Error in command"), 0) << r.out;

    std::vector<TreeStatement> trees = TreeStatements(ReadFileText(dir + "/" + c.name + ".con"));
    ASSERT_EQ(trees.size(), c.brlens ? 2u : 1u);
    for (const TreeStatement &t : trees)
        EXPECT_EQ(t.name, half ? "con_50_majrule" : "con_all_compat");
    ReadTree tree = FirstConTree(dir, c.name, oracle, c.rooted);
    ASSERT_EQ(tree.clades.size(), expected.size()) << trees[0].newick;
    for (const auto &[part, clade] : expected) {
        auto found = tree.clades.find(part);
        ASSERT_NE(found, tree.clades.end()) << part << " in " << trees[0].newick;
        // The support is written with two decimals.
        char support[16];
        snprintf(support, sizeof(support), "%1.2lf", std::stod(clade.prob));
        EXPECT_EQ(found->second.prob, support) << part;
        if (c.brlens) {
            EXPECT_NEAR(found->second.mean, clade.mean, 1.5e-6) << part;
        }
    }
    if (c.brlens) {
        for (const auto &[taxon, mean] : oracle.tips)
            EXPECT_NEAR(tree.tipLengths[taxon], mean, 1.5e-6) << taxon;
    }
    // The tree without supports has the same clades and lengths.
    if (c.brlens) {
        ReadTree plain = FirstConTree(dir, c.name, oracle, c.rooted, 1);
        ASSERT_EQ(plain.clades.size(), tree.clades.size());
        for (const auto &[part, clade] : tree.clades) {
            EXPECT_EQ(plain.clades[part].prob, "") << part;
            EXPECT_EQ(plain.clades[part].mean, clade.mean) << part;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsensusAgainstOracle,
    ::testing::Values(OracleCaseParam{"FiveTaxaMajorityRule", "five", "Halfcompat", false, true},
                      OracleCaseParam{"FiveTaxaAllCompatible", "five", "Allcompat", false, true},
                      // A split incompatible with the one taken is skipped and
                      // a later, compatible one below one half is added.
                      OracleCaseParam{"SkipThenAddMajorityRule", "skip", "Halfcompat", false, true},
                      OracleCaseParam{"SkipThenAddAllCompatible", "skip", "Allcompat", false, true},
                      // No split reaches one half: a star.
                      OracleCaseParam{"StarMajorityRule", "star", "Halfcompat", false, true},
                      OracleCaseParam{"StarAllCompatible", "star", "Allcompat", false, true},
                      OracleCaseParam{"RootedMajorityRule", "rooted", "Halfcompat", true, false},
                      OracleCaseParam{"EightTaxaMajorityRule", "names8", "Halfcompat", false, true}),
    [](const auto &info) { return std::string(info.param.test); });

TEST(Consensus, AStarHasEveryTipBelowTheRoot)
{
    std::string dir = CaseDir("star");
    RunSumtCase(dir, "star");
    std::vector<TreeStatement> trees = TreeStatements(ReadFileText(dir + "/star.con"));
    ASSERT_EQ(trees.size(), 2u);
    EXPECT_EQ(trees[0].newick, "(Alpha:0.100000,Beta:0.200000,Gamma:0.300000,Delta:0.400000,Eps:0.500000)");
}

TEST(Consensus, AHalfAndHalfTieOfConflictingSplitsTakesExactlyOne)
{
    // ((2,3),(4,5)) and ((2,4),(3,5)), 50 trees each: every split is at one
    // half, each conflicting with two of the others.
    OracleCase oracle = Oracle("tie");
    std::string dir = CaseDir("tie");
    CldResult r = RunSumtCase(dir, "tie");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(SanitizerReports(r), 0) << r.err;
    ReadTree tree = FirstConTree(dir, "tie", oracle, false);
    std::set<std::string> parts;
    for (const auto &[part, clade] : tree.clades) {
        parts.insert(part);
        EXPECT_EQ(clade.prob, "0.50") << part;
    }
    EXPECT_EQ(parts.size(), 2u);
    EXPECT_NE(parts.count(".**..") + parts.count(".*.*."), 2u);   // Beta with Gamma or with Delta
    // The tree is one of the two topologies sampled.
    EXPECT_TRUE(parts == (std::set<std::string>{".**..", "...**"}) ||
                parts == (std::set<std::string>{".*.*.", "..*.*"}))
        << *parts.begin();
}

TEST(Consensus, RootedTreesWithoutLengths)
{
    std::string dir = CaseDir("rooted");
    CldResult r = RunSumtCase(dir, "rooted");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(SanitizerReports(r), 0) << r.err;
    EXPECT_EQ(ReadFileText(dir + "/rooted.con"),
              "#NEXUS\n\n"
              "[ID: None Available]\n"
              "begin trees;\n"
              "   [Note: This tree contains information on the topology, \n"
              "          branch lengths (if present), and the probability\n"
              "          of the partition indicated by the branch.]\n"
              "   tree con_50_majrule = ((Alpha,Beta)1.00,(Gamma,Delta)0.60);\n"
              "end;\n");
    // No branch lengths: no phylogram.
    EXPECT_EQ(CountOf(r.out, "Phylogram:"), 0) << r.out;
    EXPECT_TRUE(HasLines(r.out, "   Credible sets of trees (2 trees sampled):\n"
                                "      90 % credible set contains 2 trees\n"
                                "      95 % credible set contains 2 trees\n"
                                "      99 % credible set contains 2 trees\n"))
        << r.out;
}

struct OrderCase {
    const char *test;
    const char *setting;
    const char *tree;
};

void PrintTo(const OrderCase &c, std::ostream *os)
{
    *os << c.test;
}

class ConsensusOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ConsensusOrder, OfTheChildren)
{
    // Seen from the outgroup Eps, the clades are Alpha+Beta (70) and
    // Alpha+Beta+Gamma (60). The first is made first below the root; the
    // second then takes Gamma and it, in that order. Ordertaxa sorts the
    // children of every clade below the root by their lowest taxon; the
    // root keeps the outgroup first, the other tips, then the clades made.
    std::string dir = CaseDir("five");
    RunSumtCase(dir, "five", "outgroup Eps\n", GetParam().setting);
    std::vector<TreeStatement> trees = TreeStatements(ReadFileText(dir + "/five.con"));
    ASSERT_EQ(trees.size(), 2u);
    EXPECT_EQ(trees[0].newick, GetParam().tree);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ConsensusOrder,
    ::testing::Values(OrderCase{"OrdertaxaYes", "ordertaxa=yes",
                                "(Eps:0.500000,Delta:0.400000,((Alpha:0.100000,Beta:0.200000)0.70:0.068571,"
                                "Gamma:0.300000)0.60:0.036667)"},
                      OrderCase{"OrdertaxaNo", "ordertaxa=no",
                                "(Eps:0.500000,Delta:0.400000,(Gamma:0.300000,(Alpha:0.100000,"
                                "Beta:0.200000)0.70:0.068571)0.60:0.036667)"}),
    [](const auto &info) { return std::string(info.param.test); });

// ---------------------------------------------------------------------------
// Failures
// ---------------------------------------------------------------------------
TEST(Consensus, FewerThanFourTaxaFailAfterTheCompletePartitionFile)
{
    std::string dir = CaseDir("five");
    CldResult r = RunSumtCase(dir, "five", "delete Delta Eps\n");
    EXPECT_TRUE(HasLines(r.out, "   Too few taxa included to show consensus trees\n"
                                "   Error in command \"Sumt\"\n"))
        << r.out;
    EXPECT_EQ(CountOf(r.out, "Clade credibility values"), 0) << r.out;
    EXPECT_EQ(CountOf(r.out, "has not been freed"), 0) << r.out;
    // The partition file holds all its rows: the three tips of Alpha, Beta
    // and Gamma (the first as the complement of the other two).
    std::string parts = ReadFileText(dir + "/five.parts");
    EXPECT_NE(parts.find("\nID\tPART\tNUM\tPROB\tBRLEN\tVAR\n"), std::string::npos) << parts;
    EXPECT_EQ(CountOf(parts, "\t100\t1.000000\t"), 3) << parts;
    EXPECT_EQ(parts.back(), '\n');
    // The consensus file has only its head.
    EXPECT_EQ(ReadFileText(dir + "/five.con"), "#NEXUS\n\n[ID: None Available]\n");
}

// ---------------------------------------------------------------------------
// Large drawings
// ---------------------------------------------------------------------------
// A data block and one tree file of n taxa, every tree the same.
std::string WriteCase(const std::string &dir, const std::vector<std::string> &names, const std::string &tree,
                      int copies)
{
    std::string data = "#NEXUS\nbegin data;\ndimensions ntax=" + std::to_string(names.size()) +
                       " nchar=4;\nformat datatype=dna;\nmatrix\n";
    std::string trees = "#NEXUS\nbegin trees;\n   translate\n";
    for (size_t i = 0; i < names.size(); i++) {
        data += names[i] + " ACGT\n";
        trees += "      " + std::to_string(i + 1) + " " + names[i] + (i + 1 == names.size() ? ";\n" : ",\n");
    }
    WriteFile(dir, "c.nex", data + ";\nend;\n");
    for (int i = 0; i < copies; i++)
        trees += "   tree rep." + std::to_string(i + 1) + " = " + tree + ";\n";
    WriteFile(dir, "c.t", trees + "end;\n");
    return dir;
}

TEST(ConsensusDrawing, ATallTreeIsDrawnInParts)
{
    // A caterpillar of 20 taxa, (1,2,(3,(4,...(19,20)))): labels of 8
    // characters leave w = 71 columns and parts of at most H = 71 / 5 = 14
    // levels. The inner nodes are numbered 20 to 36 in post-order, from the
    // clade of T19 and T20 up, the root 37. The first node of height 14 is
    // the clade from T06 (node 33); too tall to draw below its parent, its
    // child of height 13, the clade from T07 (node 32), is drawn first. The
    // rest, with node 32 as a tip "(32)", is the root part.
    std::vector<std::string> names;
    for (int i = 1; i <= 20; i++) {
        char name[8];
        snprintf(name, sizeof(name), "T%02d", i);
        names.push_back(name);
    }
    std::string tree = "19,20";
    for (int i = 18; i >= 3; i--)
        tree = std::to_string(i) + ",(" + tree + ")";
    tree = "(1,2,(" + tree + "))";
    std::string dir = WriteCase(MakeTempDir(), names, tree, 4);
    CldResult r = RunCld({}, "execute c.nex\nsumt filename=c nruns=1\nquit\n", dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(SanitizerReports(r), 0) << r.err;
    size_t clado = r.out.find("Clade credibility values:");
    size_t sub = r.out.find("   Subtree rooted at node 32:\n\n", clado);
    size_t root = r.out.find("   Root part of tree:\n\n", clado);
    ASSERT_NE(sub, std::string::npos) << r.out;
    ASSERT_NE(root, std::string::npos) << r.out;
    EXPECT_LT(sub, root);
    EXPECT_EQ(CountOf(r.out, "Subtree rooted at node"), 1) << r.out;
    std::string drawing = r.out.substr(sub, root - sub);
    std::string rootPart = r.out.substr(root, r.out.find("Calculating tree probabilities") - root);
    // The subtree root (height 13 of 14 levels) stands at column
    // (int)(70.5 - 13/14 * 70) = 5 with its support over the dashes before it.
    EXPECT_EQ(CountOf(drawing, "\n   --100+"), 1) << drawing;
    for (int i = 7; i <= 20; i++) {
        std::string label = " " + names[i - 1] + " (" + std::to_string(i) + ")";
        EXPECT_EQ(CountOf(drawing, label), 1) << label;
        EXPECT_EQ(CountOf(rootPart, label), 0) << label;
    }
    for (int i = 1; i <= 6; i++) {
        std::string label = " " + names[i - 1] + " (" + std::to_string(i) + ")";
        EXPECT_EQ(CountOf(rootPart, label), 1) << label;
    }
    // In the root part the subtree is a tip at column w - 1 = 70 named by
    // its number at column w + 1.
    EXPECT_EQ(CountOf(rootPart, "\\" + Dashes(1) + " (32)"), 0);
    EXPECT_EQ(CountOf(rootPart, "- (32)    \n"), 1) << rootPart;
}

TEST(ConsensusDrawing, NamesOfEightyAndNinetyNineCharactersAreDrawnWhole)
{
    // Labels of 99 + " (2)" = 103 characters leave no room in 80 columns:
    // the drawing widens to 10 tree columns beside them, 114 in all.
    std::string n80 = "A" + std::string(79, 'a');
    std::string n99 = "B" + std::string(98, 'b');
    std::vector<std::string> names = {n80, n99, "Gamma", "Delta", "Eps"};
    std::string dir = WriteCase(MakeTempDir(), names, "(1:0.1,2:0.2,(3:0.3,(4:0.4,5:0.5):0.05):0.06)", 3);
    CldResult r = RunCld({}, "execute c.nex\nsumt filename=c nruns=1\nquit\n", dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(SanitizerReports(r), 0) << r.err;
    EXPECT_EQ(CountOf(r.out, "Error in command"), 0) << r.out;
    size_t clado = r.out.find("   Clade credibility values:\n\n");
    size_t phylo = r.out.find("   Phylogram:\n\n");
    size_t end = r.out.find(" expected changes per site");
    ASSERT_NE(clado, std::string::npos) << r.out;
    ASSERT_NE(phylo, std::string::npos) << r.out;
    ASSERT_NE(end, std::string::npos) << r.out;
    // Ten columns hold two levels: the tree of height 3 is drawn in two
    // parts, the clade of Delta and Eps (node 5) first.
    std::istringstream cladogram(r.out.substr(clado + 30, phylo - clado - 30));
    std::string line;
    int lines = 0;
    while (std::getline(cladogram, line)) {
        if (line.empty() || line == "   Subtree rooted at node 5:" || line == "   Root part of tree:")
            continue;
        EXPECT_EQ(line.size(), 3u + 114u) << "[" << line << "]";
        lines++;
    }
    EXPECT_EQ(lines, 4 + 8);
    EXPECT_NE(r.out.find("   --100+" + Blanks(108) + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("   /" + Dashes(9) + " " + n80 + " (1)" + Blanks(19) + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("   |" + Dashes(9) + " " + n99 + " (2)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("   \\-100+" + Blanks(108) + "\n"), std::string::npos) << r.out;
    // The phylogram gives the longest label 10 columns too: 99 + 4 + 2 + 10.
    std::istringstream phylogram(r.out.substr(phylo + 15, end - phylo - 15));
    while (std::getline(phylogram, line) && line.rfind("   |-", 0) != 0)
        if (!line.empty()) {
            EXPECT_EQ(line.size(), 3u + 115u) << line;
        }
    EXPECT_NE(r.out.find(" " + n99 + " (2)\n"), std::string::npos);
    std::string con = ReadFileText(dir + "/c.con");
    EXPECT_NE(con.find("(" + n80 + ":0.100000," + n99 + ":0.200000,"), std::string::npos) << con;
}

TEST(ConsensusDrawing, ScaleBarOfAPhylogram)
{
    // Two tips of labels of 8 characters at depths 1.75 and 1: the scale is
    // 1.75 / (80 - 8 - 2) = 0.025 changes per column. The bar: 10 to the
    // power floor(log10(80 x 0.025)) = 1 is 40 columns, not above 40 but
    // above 16, so half of it: 20 columns for 0.5.
    ConNode n[3] = {};
    ConNode *root = &n[0], *a = &n[1], *b = &n[2];
    root->left = a;
    a->anc = b->anc = root;
    a->sib = b;
    a->length = 1.75;
    b->length = 1.0;
    strcpy(a->label, "TipA (1)");
    strcpy(b->label, "TipB (2)");
    char savedIndent[sizeof(indent)];
    strcpy(savedIndent, indent);
    strcpy(indent, "");
    FILE *fp = tmpfile();
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(ShowConPhylogram(fp, 3, root, 80), 0);
    strcpy(indent, savedIndent);
    rewind(fp);
    std::string text;
    char buffer[512];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), fp)) > 0)
        text.append(buffer, got);
    fclose(fp);
    EXPECT_EQ(text, Row("/" + Dashes(70) + " TipA (1)") + Row("+") + Row("\\" + Dashes(40) + " TipB (2)") + Row("") +
                        "   |" + Dashes(20) + "| 0.500 expected changes per site\n\n");
}

TEST(ConsensusDrawing, AllLengthsZeroDrawNoPhylogram)
{
    std::vector<std::string> names = {"Alpha", "Beta", "Gamma", "Delta", "Eps"};
    std::string dir = WriteCase(MakeTempDir(), names, "(1:0.0,2:0.0,(3:0.0,(4:0.0,5:0.0):0.0):0.0)", 3);
    CldResult r = RunCld({}, "execute c.nex\nsumt filename=c nruns=1\nquit\n", dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(SanitizerReports(r), 0) << r.err;
    EXPECT_TRUE(HasLines(r.out, "   Phylogram:\n\n   Every branch length is 0: there is no phylogram to draw\n\n"))
        << r.out;
    EXPECT_EQ(CountOf(r.out, "expected changes per site"), 0);
    EXPECT_NE(ReadFileText(dir + "/c.con").find("(Delta:0.000000,Eps:0.000000)1.00:0.000000"), std::string::npos);
}

}  // namespace
