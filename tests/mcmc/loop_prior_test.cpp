// Each branch move alone samples its prior through the whole program: props
// zeroes every rate but the move's, and "mcmc data=no" on five taxa runs one
// chain with three fixed seeds. The .p and .t files are read back; after 10%
// burn-in, with 20 batch means, every mean lies within 5 batch-means
// standard errors of its closed form, the 15 topologies pass Pearson's X^2
// over the batch inflation tau (at most 45), and every effective sample size
// is at least 200 so that a stuck chain cannot pass on wide error bars.
// These runs are long; the sanitizer build runs them shortened and checks
// only what holds for every sample.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "common/priorsampling.h"

#ifndef CLD_SANITIZED
#define CLD_SANITIZED 0
#endif

namespace {

using namespace priorsampling;

const char *const kFiveTaxa = "#NEXUS\nbegin data;\ndimensions ntax=5 nchar=4;\nformat datatype=dna;\nmatrix\n"
                              "A ACGT\nB ACGT\nC ACGA\nD ACGG\nE ACTT\n;\nend;\n";

constexpr int kMultiplierRow = 4;
constexpr int kLocalRow = 11;
constexpr int kNodeSliderRow = 15;
const int kSeeds[] = {1, 4242, 987654321};

struct Samples {
    CldResult result;
    ParamSamples p;
    TreeSamples t;
};

// Runs the move of the props row alone for ngen generations.
Samples RunAlone(int row, const std::string &prior, int ngen, int samplefreq, int seed)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "five.nex", kFiveTaxa);
    std::string file = WriteFile(
        dir, "run.nex",
        "#NEXUS\nbegin cladora;\nset autoclose=yes nowarnings=yes autooverwrite=yes;\nexecute five.nex;\n" +
            (prior.empty() ? std::string() : "prset brlenspr=" + prior + ";\n") +
            "props;\nmcmc data=no nruns=1 nchains=1 mcmcdiagn=no filename=r printfreq=1000000 ngen=" +
            std::to_string(ngen) + " samplefreq=" + std::to_string(samplefreq) + " seed=" + std::to_string(seed) +
            ";\nend;\n");
    Samples s;
    s.result = RunCld({file}, "37\n" + std::to_string(row) + "\n1\n\n0\n", dir, 600);
    std::string error;
    EXPECT_EQ(s.result.status, 0) << s.result.out;
    EXPECT_TRUE(ReadParamFile(dir + "/r.p", &s.p, &error)) << error;
    EXPECT_TRUE(ReadTreeFile(dir + "/r.t", &s.t, &error)) << error;
    return s;
}

::testing::AssertionResult MeanMatches(const std::vector<double> &x, double expected, const char *what)
{
    BatchStats b = BatchMeans(x, 20);
    if (b.ess < 200.0)
        return ::testing::AssertionFailure() << what << ": ESS " << b.ess << " below 200";
    if (std::fabs(b.mean - expected) > 5.0 * b.se)
        return ::testing::AssertionFailure() << what << ": mean " << b.mean << ", expected " << expected << " (SE "
                                             << b.se << ")";
    return ::testing::AssertionSuccess();
}

int Scaled(int n)
{
    return CLD_SANITIZED ? n / 20 : n;
}

// LOCAL under Exp(10): every topology 1/15, the tree length Gamma(7, 10)
// (mean 0.7, variance 0.07), interior branches mean 0.1. LOCAL moves the
// tree length slowly, hence 10^6 generations.
TEST(PriorSampling, LocalUnderTheExponentialPrior)
{
    for (int seed : kSeeds) {
        SCOPED_TRACE(seed);
        Samples s = RunAlone(kLocalRow, "", Scaled(1000000), 100, seed);
        std::vector<int> topology;
        std::vector<double> interior;
        for (const SampledTree &t : AfterBurnin(s.t.trees, 0.1)) {
            topology.push_back(FiveTaxonTopology(t.splits));
            ASSERT_GE(topology.back(), 0) << t.newick;
            ASSERT_EQ(t.interiorLengths.size(), 2u);
            interior.push_back((t.interiorLengths[0] + t.interiorLengths[1]) / 2.0);
        }
        if (CLD_SANITIZED)
            continue;
        ChiSquare c = CorrectedChiSquare(topology, std::vector<double>(15, 1.0 / 15.0), 20);
        EXPECT_LE(c.corrected, 45.0) << "X2 " << c.x2 << " tau " << c.tau;
        std::vector<double> tl = AfterBurnin(s.p.Column("TL"), 0.1);
        EXPECT_TRUE(MeanMatches(tl, 0.7, "TL"));
        std::vector<double> sq;
        for (double v : tl)
            sq.push_back((v - 0.7) * (v - 0.7));
        EXPECT_TRUE(MeanMatches(sq, 0.07, "TL variance"));
        EXPECT_TRUE(MeanMatches(interior, 0.1, "interior branches"));
    }
}

// The multiplier and the node slider alone under U(0, 0.3): the topology
// never changes, every branch U(0, 0.3) (mean 0.15, E[x^2] = 0.03), none
// above 0.3.
struct UniformCase {
    const char *label;
    int row;
    int ngen;
};

std::ostream &operator<<(std::ostream &os, const UniformCase &c) { return os << c.label; }

class UniformPrior : public ::testing::TestWithParam<UniformCase> {};

TEST_P(UniformPrior, EveryBranchUniformAndTheTopologyFixed)
{
    for (int seed : kSeeds) {
        SCOPED_TRACE(seed);
        Samples s = RunAlone(GetParam().row, "unconstrained:uniform(0,0.3)", Scaled(GetParam().ngen), 50, seed);
        ASSERT_FALSE(s.t.trees.empty());
        const std::vector<unsigned> start = s.t.trees.front().splits;
        std::vector<double> branch, squared, mean;
        for (const SampledTree &t : s.t.trees) {
            ASSERT_EQ(t.splits, start) << t.newick;
            for (double v : t.lengths)
                ASSERT_LE(v, 0.3) << t.newick;
        }
        for (const SampledTree &t : AfterBurnin(s.t.trees, 0.1)) {
            branch.push_back(t.lengths[0]);
            squared.push_back(t.lengths[0] * t.lengths[0]);
            mean.push_back(t.treeLength / 7.0);
        }
        if (CLD_SANITIZED)
            continue;
        EXPECT_TRUE(MeanMatches(branch, 0.15, "first branch"));
        EXPECT_TRUE(MeanMatches(squared, 0.03, "first branch squared"));
        EXPECT_TRUE(MeanMatches(mean, 0.15, "mean branch"));
    }
}

INSTANTIATE_TEST_SUITE_P(Moves, UniformPrior,
                         ::testing::Values(UniformCase{"multiplier", kMultiplierRow, 200000},
                                           UniformCase{"nodeslider", kNodeSliderRow, 600000}),
                         [](const ::testing::TestParamInfo<UniformCase> &i) { return std::string(i.param.label); });

// The multiplier under Exp(10) is accepted with probability
// E[min(1, m e^(-y (m - 1)))], y ~ Exp(1), m = e^(lambda (u - 1/2)),
// lambda = 2 ln 2: 87.4 % (numerical integration).
TEST(PriorSampling, MultiplierAcceptanceUnderTheExponentialPrior)
{
    for (int seed : kSeeds) {
        SCOPED_TRACE(seed);
        Samples s = RunAlone(kMultiplierRow, "", Scaled(200000), 100, seed);
        const std::string tail = " %   param. 3 (branch lengths) with multiplier\n";
        size_t at = s.result.out.find(tail, s.result.out.find("Acceptance rates for the moves"));
        ASSERT_NE(at, std::string::npos) << s.result.out;
        double rate = std::strtod(s.result.out.substr(at - 6, 6).c_str(), nullptr);
        if (!CLD_SANITIZED) {
            EXPECT_NEAR(rate, 87.4, 0.5);
        }
        if (!CLD_SANITIZED) {
            EXPECT_TRUE(MeanMatches(AfterBurnin(s.p.Column("TL"), 0.1), 0.7, "TL"));
        }
    }
}

}  // namespace
