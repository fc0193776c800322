// Every clock model runs to the end of a short run with data and two chains:
// the uniform, coalescent and birth-death priors, each on a free topology, a
// constrained one, with a dated tip and with a dated constrained clade, the
// clock LOCAL move switched on beside the default moves. Every sampled tree
// keeps the constrained clade, and every dated node its age window.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "common/priorsampling.h"
#include "proposals/rootednewick.h"

namespace {

const std::string kData = "#NEXUS\nbegin data;\ndimensions ntax=5 nchar=12;\nformat datatype=dna;\nmatrix\n"
                          "A ACGTACGTACGT\nB ACGTACGAACGA\nC ACGTTCGAACTA\nD ACCTTCGAGCTA\nE TCCTTCGAGCTT\n;\nend;\n";

// The number props shows for the clock LOCAL row, given rate 1.
const char *kLocalOn = "12\n1\n0\n";

struct Prior {
    const char *label;
    const char *prset;
    std::vector<std::string> moves;     // besides the clock-tree moves
};
// The listing shows a case by its label.
std::ostream &operator<<(std::ostream &os, const Prior &c) { return os << c.label; }
struct Dating {
    const char *label;
    const char *commands;
    bool calibrated;
    unsigned clade;          // the constrained clade (bit i for taxon i + 1); 0 for none
    unsigned dated;          // the dated tip or clade; 0 for none
    double minAge, maxAge;   // its calibration's window
};
// The listing shows a case by its label.
std::ostream &operator<<(std::ostream &os, const Dating &c) { return os << c.label; }

const Prior kPriors[] = {
    {"Uniform", "prset brlenspr=clock:uniform;", {}},
    {"Coalescent", "prset brlenspr=clock:coalescence;", {"(coalescence parameter) with sliding window"}},
    {"CoalescentGrowth", "prset brlenspr=clock:coalescence thetapr=exponential(1) growthpr=exponential(1);",
     {"(coalescence parameter) with sliding window", "(population growth) with sliding window"}},
    {"BirthDeath", "prset brlenspr=clock:birthdeath;",
     {"(speciation rate) with sliding window", "(extinction rate) with sliding window"}},
    {"BirthDeathExponential", "prset brlenspr=clock:birthdeath speciationpr=exponential(1) extinctionpr=exponential(2);",
     {"(speciation rate) with sliding window", "(extinction rate) with sliding window"}},
};
const unsigned kABC = 0x7u, kD = 0x8u;
const Dating kDatings[] = {
    {"Free", "", false, 0, 0, 0.0, 0.0},
    {"Constrained", "constraint c1 100 = A B C;\nprset topologypr=constraints(c1);", false, kABC, 0, 0.0, 0.0},
    {"DatedTip", "calibrate D = uniform(0.5,1);", true, 0, kD, 0.5, 1.0},
    {"DatedClade",
     "constraint c1 100 = A B C;\ncalibrate c1 = offsetexponential(1,2);\nprset topologypr=constraints(c1);", true,
     kABC, kABC, 1.0, INFINITY},
};

// The rooted trees of a sample file, in order.
std::vector<RootedTree> SampledTrees(const std::string &path)
{
    priorsampling::TreeSamples samples;
    std::string error;
    EXPECT_TRUE(priorsampling::ReadTreeFile(path, &samples, &error)) << path << ": " << error;
    std::vector<RootedTree> trees;
    for (const priorsampling::SampledTree &t : samples.trees)
        trees.push_back(ParseRooted(t.newick));
    return trees;
}

class ClockModels : public ::testing::TestWithParam<std::tuple<Prior, Dating>> {};

TEST_P(ClockModels, RunReachesItsEnd)
{
    const Prior &prior = std::get<0>(GetParam());
    const Dating &dating = std::get<1>(GetParam());
    std::string dir = MakeTempDir();
    WriteFile(dir, "data.nex", kData);
    std::string file = WriteFile(
        dir, "run.nex",
        "#NEXUS\nbegin cladora;\nset autoclose=yes nowarnings=yes autooverwrite=yes;\nexecute data.nex;\n" +
            std::string(dating.commands) + "\n" + prior.prset +
            "\nprops;\nmcmc nruns=1 nchains=2 ngen=2000 samplefreq=100 printfreq=1000 filename=r seed=3;\nend;\n");
    CldResult r = RunCld({file}, kLocalOn, dir, 120);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(CountOf(r.out, "Problem calculating prior"), 0) << r.out;
    EXPECT_EQ(CountOf(r.out, "Error"), 0) << r.out;
    // Reports of the sanitizer build.
    EXPECT_EQ(CountOf(r.err, "runtime error"), 0) << r.err;
    EXPECT_EQ(CountOf(r.err, "Sanitizer"), 0) << r.err;
    std::vector<std::string> moves = prior.moves;
    for (const char *m : {"with extending SPR (clock)", "with node slider (clock)", "(tree height) with multiplier",
                          "with clock-constrained LOCAL*"})
        moves.push_back(m);
    for (const std::string &m : moves)
        EXPECT_GE(CountOf(r.out, m), 2) << m << "\n" << r.out;    // in the list of moves and the acceptance rates
    std::string p = ReadFileText(dir + "/r.p");
    EXPECT_NE(p.find("\n2000\t"), std::string::npos) << "the last sample is missing";
    EXPECT_EQ(p.find("calRate") != std::string::npos, dating.calibrated);
    if (dating.calibrated) {
        EXPECT_NE(ReadFileText(dir + "/r.cal").find("tree rep.2000"), std::string::npos);
    }

    // Samples at generation 1 and every 100th.
    const std::vector<RootedTree> trees = SampledTrees(dir + "/r.t");
    EXPECT_EQ(trees.size(), 21u);
    if (dating.clade != 0) {
        for (size_t k = 0; k < trees.size(); k++) {
            int holders = 0;
            for (const RootedNode &n : trees[k].nodes)
                holders += n.clade == dating.clade ? 1 : 0;
            EXPECT_EQ(holders, 1) << "sample " << k << " lost the constrained clade";
        }
    }
    if (dating.dated != 0) {
        const std::vector<RootedTree> ages = SampledTrees(dir + "/r.cal");
        EXPECT_EQ(ages.size(), 21u);
        for (size_t k = 0; k < ages.size(); k++) {
            int found = 0;
            for (const RootedNode &n : ages[k].nodes) {
                if (n.clade != dating.dated)
                    continue;
                found++;
                EXPECT_GE(n.value, dating.minAge) << "sample " << k;
                EXPECT_LE(n.value, dating.maxAge) << "sample " << k;
            }
            EXPECT_EQ(found, 1) << "sample " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Clock, ClockModels, ::testing::Combine(::testing::ValuesIn(kPriors), ::testing::ValuesIn(kDatings)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).label) + "_" + std::get<1>(info.param).label;
                         });

}  // namespace
