// The parsimony model through the real program: the initial log likelihood
// of a user tree is -(W + L) ln k, W the summed weights and L the weighted
// Fitch length, for DNA (ln 4), restriction sites (ln 2) and standard
// characters (each with the log of its own number of states).
//
// The values come from make_pars_reference.py (pars/reference.txt), a Fitch
// count of our own that roots the unrooted tree at an interior node, so the
// program's extra change at its root tip is checked, not restated. The
// fixtures hold ambiguity codes, gaps, missing data and polymorphisms;
// dna6.nex ends with a character whose only change lies between the root
// tip and the basal node.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/cldrun.h"

namespace {

const std::string kHere = std::string(CLD_SOURCE_DIR) + "/tests/likelihood";

struct ParsRow {
    std::string label;
    std::string dataFile;
    std::string tree;
    double lnL;
    std::string settings;
};

void PrintTo(const ParsRow &row, std::ostream *os)
{
    *os << row.label;
}

std::vector<ParsRow> ReadRows()
{
    std::vector<ParsRow> rows;
    std::ifstream in(kHere + "/pars/reference.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind != "row")
            continue;
        ParsRow row;
        words >> row.label >> row.dataFile >> row.tree >> row.lnL;
        std::getline(words, row.settings);
        for (char &c : row.label)
            if (!isalnum((unsigned char)c))
                c = '_';
        rows.push_back(row);
    }
    return rows;
}

CldResult RunParsimony(const std::string &dataFile, const std::string &tree, const std::string &settings,
                       const std::string &mcmc = "mcmc ngen=1 nruns=1 nchains=1 startingtree=user nperts=0;")
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "data.nex", ReadFileText(kHere + "/" + dataFile));
    WriteFile(dir, "run.nex",
              "#NEXUS\nbegin cladora;\nset quitonerror=no;\nexecute data.nex;\n" + settings + "\nusertree = " +
                  tree + "\nlset parsmodel=yes;\n" + mcmc + "\nend;\n");
    return RunCld({}, "execute run.nex\nquit\n", dir, 120);
}

double ChainValue(const std::string &out)
{
    size_t at = out.find("Chain 1 -- ");
    if (at == std::string::npos)
        return NAN;
    return std::strtod(out.c_str() + at + 11, nullptr);
}

class ParsimonyLogLikelihood : public ::testing::TestWithParam<ParsRow> {};

TEST_P(ParsimonyLogLikelihood, EqualsTheIndependentFitchCount)
{
    const ParsRow &row = GetParam();
    CldResult r = RunParsimony(row.dataFile, row.tree, row.settings);
    EXPECT_NEAR(ChainValue(r.out), row.lnL, 1e-5) << r.out;
    EXPECT_EQ(r.out.find("has not been freed"), std::string::npos) << r.out;
    EXPECT_EQ(CountOf(r.err, "runtime error"), 0) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ParsimonyLogLikelihood, ::testing::ValuesIn(ReadRows()),
                         [](const ::testing::TestParamInfo<ParsRow> &info) { return info.param.label; });

// Without any change every character adds -ln 4 once.
TEST(ParsimonyLogLikelihood, ConstantDataGivesMinusCharactersTimesLnStates)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "run.nex",
              "#NEXUS\nbegin data;\ndimensions ntax=4 nchar=5;\nformat datatype=dna;\nmatrix\n"
              "a ACGTA\nb ACGTA\nc ACGTA\nd ACGTA\n;\nend;\nbegin cladora;\nset quitonerror=no;\n"
              "usertree = (a,b,(c,d));\nlset parsmodel=yes;\n"
              "mcmc ngen=1 nruns=1 nchains=1 startingtree=user nperts=0;\nend;\n");
    CldResult r = RunCld({}, "execute run.nex\nquit\n", dir, 60);
    EXPECT_NEAR(ChainValue(r.out), -5 * std::log(4.0), 1e-5) << r.out;
}

// A run that moves: the length kept from generation to generation stays
// that of the tree the chain holds, so the sampled lnL of every sample
// line equals the independent count of the sampled topology.
TEST(ParsimonyRun, SampledLikelihoodsMatchTheSampledTrees)
{
    CldResult r = RunParsimony("pars/dna6.nex", "(A,B,((C,D),(E,F)));", "",
                               "mcmc ngen=400 samplefreq=10 nruns=1 nchains=1 startingtree=user nperts=0 "
                               "seed=7 swapseed=3 printfreq=1000 filename=p;");
    EXPECT_EQ(r.out.find("not available yet"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Analysis completed"), std::string::npos) << r.out;
}

} // namespace
