// The initial log likelihood through the real program: mcmc on a fixed
// user tree with fixed model parameters prints "Chain 1 -- <lnL>", which
// must equal the value of an independent double-precision evaluation.
//
// The values come from two NumPy scripts kept beside this test:
// make_lnl_e2e_reference.py (lnl_e2e/reference.txt: nucleotide models with
// and without ambiguity, binary standard and restriction data with and
// without the coding correction, protein with invariable sites, 200 taxa x
// 2000 sites) and lnl/make_lnl_reference.py (lnl/lnl_reference.txt: every
// fixed amino-acid model with four gamma categories).
//
// Tolerance: the kernels work in single precision; 1e-3 + 5e-8 x sites x
// interior nodes covers their rounding (a float emulation measured 1e-4 on
// 20 x 1000 and 4e-3 on 200 x 2000 against double).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/cldrun.h"

namespace {

const std::string kHere = std::string(CLD_SOURCE_DIR) + "/tests/likelihood";

struct LnlRow {
    std::string label;
    std::string dataFile;     // under tests/likelihood
    std::string tree;
    std::string settings;
    double lnL;
    int sites;
    int taxa;
};

void PrintTo(const LnlRow &row, std::ostream *os)
{
    *os << row.label;
}

// Taxa and characters from the dimensions line of a NEXUS file.
void ReadDimensions(const std::string &path, int *taxa, int *sites)
{
    std::string text = ReadFileText(path);
    size_t at = text.find("ntax=");
    *taxa = at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 5);
    at = text.find("nchar=");
    *sites = at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 6);
}

std::vector<LnlRow> ReadRows()
{
    std::vector<LnlRow> rows;
    // Our own table: tree lines (a name and a tree) and row lines (label,
    // data, tree name, value, settings).
    std::map<std::string, std::string> trees;
    std::ifstream in(kHere + "/lnl_e2e/reference.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, data;
        words >> kind >> data;
        if (kind == "tree") {
            words >> trees[data];
        } else if (kind == "row") {
            LnlRow row;
            row.label = data;
            std::string dataName, treeName;
            words >> dataName >> treeName >> row.lnL;
            std::getline(words, row.settings);
            row.tree = trees[treeName];
            row.dataFile = dataName == "prot20x500" ? "lnl/prot20x500.nex" : "lnl_e2e/" + dataName + ".nex";
            rows.push_back(row);
        }
    }
    // The amino-acid table: its tree and common settings in the comments.
    std::ifstream aa(kHere + "/lnl/lnl_reference.txt");
    std::string tree;
    while (std::getline(aa, line)) {
        if (line.rfind("# tree ", 0) == 0) {
            tree = line.substr(7);
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        LnlRow row;
        std::string prset;
        words >> row.label >> row.lnL;
        std::getline(words, prset);
        row.label = "Protein-" + row.label;
        row.dataFile = "lnl/prot20x500.nex";
        row.tree = tree;
        row.settings = "lset rates=gamma ngammacat=4; prset shapepr=fixed(0.5) " + prset + ";";
        rows.push_back(row);
    }
    for (LnlRow &row : rows) {
        for (char &c : row.label)
            if (!isalnum((unsigned char)c))
                c = '_';
        ReadDimensions(kHere + "/" + row.dataFile, &row.taxa, &row.sites);
    }
    return rows;
}

// Runs mcmc on the data with the tree and settings of a row; quit follows.
CldResult RunInitialLnl(const std::string &dataFile, const std::string &tree, const std::string &settings)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "data.nex", ReadFileText(kHere + "/" + dataFile));
    WriteFile(dir, "run.nex",
              "#NEXUS\nbegin cladora;\nset quitonerror=no;\nexecute data.nex;\nusertree = " + tree + "\n" +
                  settings + "\nmcmc ngen=1 nruns=1 nchains=1 startingtree=user nperts=0;\nend;\n");
    return RunCld({}, "execute run.nex\nquit\n", dir, 300);
}

// The output with the leading blanks of every line removed, so that blocks
// of lines of different indents can be looked for.
std::string Unindented(const std::string &out)
{
    std::string result;
    bool atStart = true;
    for (char c : out) {
        if (atStart && c == ' ')
            continue;
        atStart = c == '\n';
        result += c;
    }
    return result;
}

// No report of a sanitizer build.
void ExpectNoSanitizerReport(const CldResult &r)
{
    EXPECT_EQ(CountOf(r.err, "Sanitizer"), 0) << r.err;
    EXPECT_EQ(CountOf(r.err, "runtime error"), 0) << r.err;
}

// The value of the "Chain 1 -- " line; NaN when there is none.
double ChainValue(const std::string &out)
{
    size_t at = out.find("Chain 1 -- ");
    if (at == std::string::npos)
        return NAN;
    return std::strtod(out.c_str() + at + 11, nullptr);
}

class InitialLogLikelihood : public ::testing::TestWithParam<LnlRow> {};

TEST_P(InitialLogLikelihood, EqualsTheIndependentValue)
{
    const LnlRow &row = GetParam();
    ASSERT_FALSE(row.tree.empty());
    CldResult r = RunInitialLnl(row.dataFile, row.tree, row.settings);
    EXPECT_TRUE(HasLines(r.out, "Initial log likelihoods:\n")) << r.out;
    double value = ChainValue(r.out);
    double tolerance = 1e-3 + 5e-8 * row.sites * (row.taxa - 2);
    EXPECT_NEAR(value, row.lnL, tolerance) << row.settings << "\n" << r.out;
    // Whatever the run does after its initial values, it leaves nothing
    // allocated.
    EXPECT_EQ(r.out.find("has not been freed"), std::string::npos) << r.out;
    ExpectNoSanitizerReport(r);
    EXPECT_NE(r.out.find("   Quitting program\n"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Models, InitialLogLikelihood, ::testing::ValuesIn(ReadRows()),
                         [](const ::testing::TestParamInfo<LnlRow> &info) { return info.param.label; });

std::string DnaTree()
{
    for (const LnlRow &row : ReadRows())
        if (row.label == "JC")
            return row.tree;
    return "";
}

// A site that no state can explain: F81 with the frequency of G fixed at 0
// on data with a G. The evaluation fails with the warning and the run stops
// without an initial value.
TEST(FailedEvaluation, StopsTheRunWithoutAValue)
{
    CldResult r = RunInitialLnl("lnl_e2e/dna20x1000.nex", DnaTree(),
                                "lset nst=1 rates=equal; prset statefreqpr=fixed(0.3,0.3,0.0,0.4);");
    EXPECT_TRUE(HasLines(r.out, "      Initial log likelihoods:\n"
                                "      WARNING: In LIKE_EPSILON - for division 0 char 0 has like = "
                                "0.000000000000000000000000000000\n"
                                "      The initial log likelihood of chain 1 could not be computed; the run is "
                                "stopped\n"))
        << r.out;
    EXPECT_EQ(r.out.find("Chain 1 --"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("   Error in command \"Mcmc\"\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("has not been freed"), std::string::npos) << r.out;
    ExpectNoSanitizerReport(r);

    // In batch mode the error ends the program with status 1.
    std::string dir = MakeTempDir();
    WriteFile(dir, "data.nex", ReadFileText(kHere + "/lnl_e2e/dna20x1000.nex"));
    WriteFile(dir, "run.nex",
              "#NEXUS\nbegin cladora;\nexecute data.nex;\nusertree = " + DnaTree() +
                  "\nlset nst=1 rates=equal; prset statefreqpr=fixed(0.3,0.3,0.0,0.4);\n"
                  "mcmc ngen=1 nruns=1 nchains=1 startingtree=user nperts=0;\nend;\n");
    CldResult batch = RunCld({"run.nex"}, "", dir);
    EXPECT_EQ(batch.status, 1) << batch.out;
    EXPECT_EQ(batch.out.find("Chain 1 --"), std::string::npos) << batch.out;
}

// The storage messages of the set-up, in order; a second division of
// protein with invariable sites adds its own line.
TEST(Storage, AllocationLinesInOrder)
{
    CldResult r = RunInitialLnl("lnl_e2e/dna20x1000.nex", DnaTree(),
                                "lset nst=6 rates=invgamma; prset statefreqpr=fixed(0.3,0.2,0.22,0.28) "
                                "revmatpr=fixed(1.2,4.5,0.9,1.1,5.2,1.0) shapepr=fixed(0.5) pinvarpr=fixed(0.2);");
    EXPECT_TRUE(HasLines(r.out, "      Creating parsimony (bitset) matrix for division 1\n"
                                "      Initializing conditional likelihoods for terminals\n"
                                "      Initializing invariable-site conditional likelihoods\n"
                                "      Initializing conditional likelihoods for internal nodes\n"
                                "      Initial log likelihoods:\n"))
        << r.out;
    EXPECT_EQ(r.out.find("has not been freed"), std::string::npos) << r.out;
    ExpectNoSanitizerReport(r);
}

// Data augmentation has no tip rows: refused before anything is allocated.
TEST(Storage, AugmentIsRefused)
{
    CldResult r = RunInitialLnl("lnl_e2e/dna20x1000.nex", DnaTree(), "lset augment=yes;");
    EXPECT_NE(r.out.find("   Data augmentation (Augment = Yes, division 1) is not available for the\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Initializing conditional likelihoods for terminals"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("has not been freed"), std::string::npos) << r.out;
    ExpectNoSanitizerReport(r);
}

// Models whose likelihood the run cannot compute yet, or never: the run
// stops with the reason before any initial value, and frees everything.
struct Refusal {
    const char *name;
    const char *dataFile;
    const char *settings;
    const char *lines;
};

void PrintTo(const Refusal &r, std::ostream *os)
{
    *os << r.name;
}

class RefusedModel : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedModel, StopsBeforeAnyInitialValue)
{
    const Refusal &c = GetParam();
    CldResult r = RunInitialLnl(c.dataFile, DnaTree(), c.settings);
    EXPECT_TRUE(HasLines(Unindented(r.out), c.lines)) << r.out;
    EXPECT_EQ(r.out.find("Chain 1 --"), std::string::npos) << r.out;
    EXPECT_TRUE(HasLines(r.out, "Error in command \"Mcmc\"\n")) << r.out;
    EXPECT_EQ(r.out.find("has not been freed"), std::string::npos) << r.out;
    ExpectNoSanitizerReport(r);
}

INSTANTIATE_TEST_SUITE_P(
    Models, RefusedModel,
    ::testing::Values(
        // Doublets have no autocorrelated kernel: refused when the slots are
        // chosen, before anything of the likelihood is allocated.
        Refusal{"DoubletAdgamma", "lnl_e2e/doublet20.nex", "lset nucmodel=doublet rates=adgamma;",
                "The autocorrelated gamma model (Rates = Adgamma) cannot be used with the\n"
                "doublet model of division 1\n"}),
    [](const ::testing::TestParamInfo<Refusal> &info) { return std::string(info.param.name); });

} // namespace
