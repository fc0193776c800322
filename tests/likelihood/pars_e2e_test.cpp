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
#include "common/priorsampling.h"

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

// The 15 topologies of dna5.nex with their Fitch lengths from the script,
// the taxon names A to E turned into their numbers 1 to 5.
std::vector<std::pair<std::string, int>> FiveTaxonLengths()
{
    std::vector<std::pair<std::string, int>> rows;
    std::ifstream in(kHere + "/pars/reference.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, tree;
        int length;
        if (!(words >> kind >> tree >> length) || kind != "topology")
            continue;
        for (char &c : tree)
            if (c >= 'A' && c <= 'E')
                c = (char)('1' + (c - 'A'));
        if (!tree.empty() && tree.back() == ';')
            tree.pop_back();
        rows.push_back({tree, length});
    }
    return rows;
}

// A long run under the parsimony model with pNNI: the topologies follow
// 4^-L(T), normalised. A length that drifts from the tree's own (a node
// length not taken out, a pass stopped too early) biases the counts. Each
// sample line's lnL is also that of its tree's independent length.
TEST(ParsimonyRun, TopologiesFollowFourToTheMinusLength)
{
    auto lengths = FiveTaxonLengths();
    ASSERT_EQ(lengths.size(), 15u);
    std::vector<double> expected(15, 0.0);
    std::vector<int> lengthOf(15, -1);
    double sum = 0.0;
    for (const auto &row : lengths) {
        priorsampling::SampledTree tree;
        ASSERT_TRUE(priorsampling::ParseNumberedNewick(row.first, 5, &tree)) << row.first;
        int id = priorsampling::FiveTaxonTopology(tree.splits);
        ASSERT_GE(id, 0) << row.first;
        expected[(size_t)id] = std::pow(4.0, -row.second);
        lengthOf[(size_t)id] = row.second;
        sum += expected[(size_t)id];
    }
    for (double &e : expected)
        e /= sum;

    std::string dir = MakeTempDir();
    WriteFile(dir, "data.nex", ReadFileText(kHere + "/pars/dna5.nex"));
    WriteFile(dir, "run.nex",
              "#NEXUS\nbegin cladora;\nset quitonerror=no;\nexecute data.nex;\nlset parsmodel=yes;\n"
              "mcmc ngen=200000 samplefreq=20 nruns=1 nchains=1 seed=11 swapseed=5 printfreq=1000000 "
              "diagnfreq=1000000 filename=t;\nend;\n");
    CldResult r = RunCld({}, "execute run.nex\nquit\n", dir, 300);
    ASSERT_NE(r.out.find("Analysis completed"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("with NNI"), std::string::npos) << r.out;

    priorsampling::TreeSamples t;
    priorsampling::ParamSamples p;
    std::string error;
    ASSERT_TRUE(priorsampling::ReadTreeFile(dir + "/t.t", &t, &error)) << error;
    ASSERT_TRUE(priorsampling::ReadParamFile(dir + "/t.p", &p, &error)) << error;
    std::vector<double> lnl = p.Column("LnL");
    ASSERT_EQ(lnl.size(), t.trees.size());
    std::vector<int> series;
    for (size_t i = 0; i < t.trees.size(); i++) {
        int id = priorsampling::FiveTaxonTopology(t.trees[i].splits);
        ASSERT_GE(id, 0) << t.trees[i].newick;
        EXPECT_NEAR(lnl[i], -(4 + lengthOf[(size_t)id]) * std::log(4.0), 1e-3) << "sample " << i;
        series.push_back(id);
    }
    series = priorsampling::AfterBurnin(series, 0.1);
    auto x2 = priorsampling::CorrectedChiSquare(series, expected, 20);
    // The 0.1% critical value of X^2 with 14 degrees of freedom.
    EXPECT_LT(x2.corrected, 36.12) << x2.x2 << " / " << x2.tau;
}

// Heated chains with reweighted characters swap with the cold chain: the
// swap evaluates each chain under the other's weights. Those evaluations
// must leave the chains' own lengths as they were, so every cold sample's
// lnL stays that of its tree under the original weights.
TEST(ParsimonyRun, ReweightedSwapsLeaveTheLengthsOfTheChains)
{
    auto lengths = FiveTaxonLengths();
    std::vector<int> lengthOf(15, -1);
    for (const auto &row : lengths) {
        priorsampling::SampledTree tree;
        ASSERT_TRUE(priorsampling::ParseNumberedNewick(row.first, 5, &tree));
        lengthOf[(size_t)priorsampling::FiveTaxonTopology(tree.splits)] = row.second;
    }
    std::string dir = MakeTempDir();
    WriteFile(dir, "data.nex", ReadFileText(kHere + "/pars/dna5.nex"));
    WriteFile(dir, "run.nex",
              "#NEXUS\nbegin cladora;\nset quitonerror=no;\nexecute data.nex;\nlset parsmodel=yes;\n"
              "mcmc ngen=4000 samplefreq=20 nruns=1 nchains=3 temp=0.5 reweight=(30,30) seed=13 swapseed=7 "
              "printfreq=100000 diagnfreq=100000 filename=w;\nend;\n");
    CldResult r = RunCld({}, "execute run.nex\nquit\n", dir, 300);
    ASSERT_NE(r.out.find("Analysis completed"), std::string::npos) << r.out;
    priorsampling::TreeSamples t;
    priorsampling::ParamSamples p;
    std::string error;
    ASSERT_TRUE(priorsampling::ReadTreeFile(dir + "/w.t", &t, &error)) << error;
    ASSERT_TRUE(priorsampling::ReadParamFile(dir + "/w.p", &p, &error)) << error;
    std::vector<double> lnl = p.Column("LnL");
    ASSERT_EQ(lnl.size(), t.trees.size());
    int mismatches = 0;
    for (size_t i = 0; i < t.trees.size(); i++) {
        int id = priorsampling::FiveTaxonTopology(t.trees[i].splits);
        ASSERT_GE(id, 0);
        if (std::fabs(lnl[i] + (4 + lengthOf[(size_t)id]) * std::log(4.0)) > 1e-3)
            mismatches++;
    }
    EXPECT_EQ(mismatches, 0) << "of " << t.trees.size() << " samples";
}

// Codon states take two words per character, and the parsimony routines
// read one: such a division is refused when the slots are chosen, before
// anything of the run's data is laid out.
TEST(ParsimonyModel, RefusesADivisionOfMoreThan32States)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "data.nex", ReadFileText(kHere + "/ancstates/codon5.nex"));
    WriteFile(dir, "run.nex",
              "#NEXUS\nbegin cladora;\nset quitonerror=no;\nexecute data.nex;\nexclude 16-21;\n"
              "lset nucmodel=codon parsmodel=yes;\nmcmc ngen=1 nruns=1 nchains=1;\nend;\n");
    CldResult r = RunCld({}, "execute run.nex\nquit\n", dir, 60);
    EXPECT_TRUE(HasLines(r.out, "      Division 1 has 61 states; the parsimony model (Parsmodel = Yes) takes at most 32\n"))
        << r.out;
    EXPECT_EQ(r.out.find("Chain 1 --"), std::string::npos) << r.out;
    EXPECT_TRUE(HasLines(r.out, "   Error in command \"Mcmc\"\n")) << r.out;
    EXPECT_EQ(r.out.find("has not been freed"), std::string::npos) << r.out;
}

} // namespace
