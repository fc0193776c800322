// The autocorrelated gamma model through the real program: the initial log
// likelihood on a fixed tree against make_adgamma_reference.py
// (adgamma/reference.txt), our own forward algorithm over F81 category
// likelihoods in double precision: one contiguous division, correlation 0
// (the discrete-gamma value), a data break, excluded characters (counted as
// predecessors), a break before excluded characters, a chain that jumps
// over another division's characters (distances 3 and 14), two
// interleaved partitions sharing correlation and shape, and two with 4 and 3
// (3 and 4) categories, whose default-linked correlations stay apart (a
// shared one read one chain's category matrix with the other's K).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "common/priorsampling.h"

namespace {

const std::string kHere = std::string(CLD_SOURCE_DIR) + "/tests/likelihood";

struct AdgammaRow {
    std::string label;
    double lnL;
    std::string commands;
};

void PrintTo(const AdgammaRow &row, std::ostream *os)
{
    *os << row.label;
}

std::string ReferenceTree()
{
    std::ifstream in(kHere + "/adgamma/reference.txt");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("tree ", 0) == 0)
            return line.substr(5);
    return "";
}

std::vector<AdgammaRow> ReadRows()
{
    std::vector<AdgammaRow> rows;
    std::ifstream in(kHere + "/adgamma/reference.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        AdgammaRow row;
        if (!(words >> kind) || kind != "row")
            continue;
        words >> row.label >> row.lnL;
        std::getline(words, row.commands);
        for (char &c : row.label)
            if (!isalnum((unsigned char)c))
                c = '_';
        rows.push_back(row);
    }
    return rows;
}

// Runs the commands on the fixture with the reference tree; quit follows.
CldResult RunAdgamma(const std::string &commands, const std::string &tree, const std::string &mcmc, std::string *dir)
{
    *dir = MakeTempDir();
    WriteFile(*dir, "data.nex", ReadFileText(kHere + "/adgamma/dna6x40.nex"));
    WriteFile(*dir, "run.nex",
              "#NEXUS\nbegin cladora;\nset quitonerror=no;\nexecute data.nex;\nusertree = " + tree + "\n" +
                  commands + "\n" + mcmc + "\nend;\n");
    return RunCld({}, "execute run.nex\nquit\n", *dir, 300);
}

double ChainValue(const std::string &out)
{
    size_t at = out.find("Chain 1 -- ");
    if (at == std::string::npos)
        return NAN;
    return std::strtod(out.c_str() + at + 11, nullptr);
}

const char *kOneGeneration = "mcmc ngen=1 nruns=1 nchains=1 startingtree=user nperts=0;";

class AdgammaLogLikelihood : public ::testing::TestWithParam<AdgammaRow> {};

TEST_P(AdgammaLogLikelihood, EqualsTheIndependentForwardAlgorithm)
{
    const AdgammaRow &row = GetParam();
    std::string dir;
    CldResult r = RunAdgamma(row.commands, ReferenceTree(), kOneGeneration, &dir);
    // Float kernels over 40 sites.
    EXPECT_NEAR(ChainValue(r.out), row.lnL, 1e-3) << r.out;
    EXPECT_EQ(r.out.find("has not been freed"), std::string::npos) << r.out;
    EXPECT_EQ(CountOf(r.err, "runtime error"), 0) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, AdgammaLogLikelihood, ::testing::ValuesIn(ReadRows()),
                         [](const ::testing::TestParamInfo<AdgammaRow> &info) { return info.param.label; });

// Two interleaved partitions in one chain with unlinked, moving state
// frequencies: a move recomputes one division, and the chain's term reads
// the other's category likelihoods from the current copy. Every sampled
// lnL must equal a fresh evaluation of the sampled state: the sampled tree
// and frequencies fixed in a new run give its initial value.
TEST(AdgammaRun, SampledLikelihoodsEqualAFreshEvaluation)
{
    const std::string two = "charset odd = 1-40\\2; charset even = 2-40\\2; partition alternate = 2: odd, even; "
                            "set partition=alternate; lset nst=1 rates=adgamma ngammacat=4; "
                            "prset shapepr=fixed(0.5) ratecorrpr=fixed(0.6); link shape=(all) correlation=(all);";
    std::string dir;
    CldResult r = RunAdgamma(two + " prset applyto=(all) statefreqpr=dirichlet(1,1,1,1); unlink statefreq=(all);",
                             ReferenceTree(),
                             "mcmc ngen=300 samplefreq=50 nruns=1 nchains=1 startingtree=user nperts=0 seed=5 "
                             "swapseed=9 printfreq=1000 diagnfreq=1000 filename=s;",
                             &dir);
    ASSERT_NE(r.out.find("Analysis completed"), std::string::npos) << r.out;
    priorsampling::ParamSamples p;
    priorsampling::TreeSamples t;
    std::string error;
    ASSERT_TRUE(priorsampling::ReadParamFile(dir + "/s.p", &p, &error)) << error;
    ASSERT_TRUE(priorsampling::ReadTreeFile(dir + "/s.t", &t, &error)) << error;
    ASSERT_EQ(p.rows.size(), t.trees.size());
    ASSERT_GE(p.rows.size(), 5u);
    std::vector<std::string> names[2];
    for (const std::string &c : p.columns)
        for (int d = 0; d < 2; d++)
            if (c.rfind("pi(", 0) == 0 && c.find("{" + std::to_string(d + 1) + "}") != std::string::npos)
                names[d].push_back(c);
    ASSERT_EQ(names[0].size(), 4u);
    ASSERT_EQ(names[1].size(), 4u);
    std::vector<double> lnl = p.Column("LnL");
    for (size_t i = 1; i < p.rows.size(); i++) {
        std::string fixed;
        for (int d = 0; d < 2; d++) {
            fixed += " prset applyto=(" + std::to_string(d + 1) + ") statefreqpr=fixed(";
            for (int k = 0; k < 4; k++) {
                char value[32];
                snprintf(value, sizeof value, "%s%.6f", k ? "," : "", p.Column(names[d][(size_t)k])[i]);
                fixed += value;
            }
            fixed += ");";
        }
        // The sampled tree with the taxon names for the numbers.
        std::string tree;
        const std::string &nw = t.trees[i].newick;
        for (size_t k = 0; k < nw.size(); k++) {
            bool number = isdigit((unsigned char)nw[k]) && (k == 0 || nw[k - 1] == '(' || nw[k - 1] == ',');
            tree += number ? "t" + std::string(1, nw[k]) : std::string(1, nw[k]);
        }
        if (tree.empty() || tree.back() != ';')
            tree += ";";
        std::string again;
        CldResult fresh = RunAdgamma(two + fixed, tree, kOneGeneration, &again);
        EXPECT_NEAR(ChainValue(fresh.out), lnl[i], 2e-3) << "sample " << i << "\n" << tree << "\n" << fixed;
    }
}

} // namespace
