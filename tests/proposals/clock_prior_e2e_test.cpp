// The clock-tree moves and the moves on the clock-prior parameters sample
// their priors through the whole program: props zeroes every rate but the
// chosen moves', and "mcmc data=no" runs one chain from a fixed seed. The .p,
// .t and .cal files are read back; after 10% burn-in the means lie within
// five batch-means standard errors of their expected values (with an
// effective size of at least 200), and the rooted topologies follow the
// number of their rankings (Pearson's X^2 over the batch inflation, below
// the 0.1% point). Under the uniform clock and the birth-death prior every
// ranked history has the same weight, so a rooted topology has the weight of
// its rankings, (n - 1)! / prod over the interior nodes of the interior
// nodes in their clades.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "proposals/propsrun.h"
#include "proposals/rootednewick.h"

namespace {

using namespace propsrun;

// The numbers props shows for the rows of the clock moves.
constexpr int kExtinctionSlider = 5;   // row 5
constexpr int kExtinctionMult = 6;     // row 6
constexpr int kClockExtSPR = 7;        // row 9
constexpr int kGrowthSlider = 10;      // row 17
constexpr int kClockLocal = 12;        // row 19
constexpr int kClockSlider = 16;       // row 23
constexpr int kSpeciationSlider = 28;  // row 40
constexpr int kSpeciationMult = 29;    // row 41
constexpr int kThetaSlider = 34;       // row 47
constexpr int kTreeHeight = 36;        // row 49

const PropsMove kSPR{kClockExtSPR, {""}};
const PropsMove kSlider{kClockSlider, {""}};
const PropsMove kHeight{kTreeHeight, {"1.0"}};    // wider than the default, so that the height mixes

std::string Dna(int ntax)
{
    const char *rows[] = {"ACGTACGTACGT", "ACGTACGAACGA", "ACGTTCGAACTA", "ACCTTCGAGCTA", "TCCTTCGAGCTT"};
    std::string s = "#NEXUS\nbegin data;\ndimensions ntax=" + std::to_string(ntax) +
                    " nchar=12;\nformat datatype=dna;\nmatrix\n";
    for (int i = 0; i < ntax; i++)
        s += std::string(1, (char)('A' + i)) + " " + rows[i] + "\n";
    return s + ";\nend;\n";
}

// A 5-taxon clock tree with the top split ABCD | E; node depths 0.1, 0.2,
// 0.3 and 0.5, so S = sum k (k - 1) dt = 4.2 under the coalescent.
const std::string kUserTree =
    "usertree = ((((A:0.1,B:0.1):0.1,C:0.2):0.1,D:0.3):0.2,E:0.5);\nmcmcp startingtree=user;";

// Heights above the lowest tip from the branch lengths of a .t tree.
std::vector<double> Heights(const RootedTree &t)
{
    std::vector<double> fromTop(t.nodes.size(), 0.0);
    // Children come before their parents in nodes; walk from the top down.
    for (int i = (int)t.nodes.size() - 1; i >= 0; i--) {
        const RootedNode &n = t.nodes[i];
        for (int c : {n.left, n.right})
            if (c >= 0)
                fromTop[c] = fromTop[i] + t.nodes[c].value;
    }
    double lowest = 0.0;
    for (size_t i = 0; i < t.nodes.size(); i++)
        if (t.nodes[i].left < 0)
            lowest = std::max(lowest, fromTop[i]);
    std::vector<double> h(t.nodes.size());
    for (size_t i = 0; i < t.nodes.size(); i++)
        h[i] = lowest - fromTop[i];
    return h;
}

// The interior clades, sorted: the rooted topology.
std::vector<unsigned> Clades(const RootedTree &t)
{
    std::vector<unsigned> c;
    for (const RootedNode &n : t.nodes)
        if (n.left >= 0)
            c.push_back(n.clade);
    std::sort(c.begin(), c.end());
    return c;
}

int InteriorBelow(const RootedTree &t, int i, double *product)
{
    const RootedNode &n = t.nodes[i];
    if (n.left < 0)
        return 0;
    int k = 1 + InteriorBelow(t, n.left, product) + InteriorBelow(t, n.right, product);
    *product *= k;
    return k;
}

// The number of rankings of the interior nodes of a rooted topology.
double Rankings(const RootedTree &t)
{
    double product = 1.0;
    int k = InteriorBelow(t, t.top, &product);
    double factorial = 1.0;
    for (int i = 2; i <= k; i++)
        factorial *= i;
    return factorial / product;
}

// The 0.1% point of X^2 with df degrees of freedom (Wilson and Hilferty).
double Critical(int df)
{
    const double z = 3.090232;    // the 0.999 normal quantile
    const double a = 2.0 / (9.0 * df);
    return df * std::pow(1.0 - a + z * std::sqrt(a), 3.0);
}

struct ClockCase {
    const char *label;
    int ntax;
    std::string commands;
    std::vector<PropsMove> moves;
    int ngen;
    int samplefreq;
    double heightMean = NAN;      // of the top node's depth
    double lowestMean = NAN;      // of the lowest interior node's depth
    double relativeMean = NAN;    // of the depths of the other interior nodes over the height
    std::vector<std::pair<std::string, double>> columnMeans;    // .p columns
    int topologies = 0;           // rooted topologies expected, 0: not checked
    double totalRankings = 0.0;   // their summed rankings
};

std::ostream &operator<<(std::ostream &os, const ClockCase &c) { return os << c.label; }

class ClockPriorE2e : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockPriorE2e, MovesSampleThePrior)
{
    const ClockCase &c = GetParam();
    Samples s = RunAlone(Dna(c.ntax), c.commands, c.moves, Scaled(c.ngen), c.samplefreq, 7);
    ASSERT_EQ(s.t.size(), 1u);
    ASSERT_FALSE(s.t[0].trees.empty());
    EXPECT_EQ(CountOf(s.result.err, "runtime error"), 0) << s.result.err;
    EXPECT_EQ(CountOf(s.result.err, "Sanitizer"), 0) << s.result.err;
    if (CLD_SANITIZED)
        return;

    std::vector<double> height, below1, lowest, relative;
    std::map<std::vector<unsigned>, int> ids;
    std::map<std::vector<unsigned>, double> rankings;
    std::vector<int> topology;
    for (const auto &sampled : priorsampling::AfterBurnin(s.t[0].trees, 0.1)) {
        RootedTree t = ParseRooted(sampled.newick);
        std::vector<double> h = Heights(t);
        const double d = h[t.top];
        height.push_back(d);
        below1.push_back(d < 1.0 ? 1.0 : 0.0);
        double low = d;
        for (size_t i = 0; i < t.nodes.size(); i++) {
            if (t.nodes[i].left < 0 || (int)i == t.top)
                continue;
            low = std::min(low, h[i]);
            relative.push_back(h[i] / d);
        }
        lowest.push_back(low);
        std::vector<unsigned> clades = Clades(t);
        auto it = ids.emplace(clades, (int)ids.size()).first;
        rankings[clades] = Rankings(t);
        topology.push_back(it->second);
    }
    if (!std::isnan(c.heightMean)) {
        EXPECT_TRUE(MeanMatches(height, c.heightMean, "tree height"));
        // Under an Exp(1) height, P(D < 1) = 1 - 1/e.
        if (c.heightMean == 1.0) {
            EXPECT_TRUE(MeanMatches(below1, 1.0 - std::exp(-1.0), "P(height < 1)"));
        }
    }
    if (!std::isnan(c.lowestMean)) {
        EXPECT_TRUE(MeanMatches(lowest, c.lowestMean, "lowest node depth"));
    }
    if (!std::isnan(c.relativeMean)) {
        EXPECT_TRUE(MeanMatches(relative, c.relativeMean, "relative depth"));
    }
    for (const auto &[column, mean] : c.columnMeans) {
        std::vector<double> x = priorsampling::AfterBurnin(s.p.Column(column), 0.1);
        ASSERT_FALSE(x.empty()) << column;
        EXPECT_TRUE(MeanMatches(x, mean, column));
    }
    if (c.topologies > 0) {
        ASSERT_EQ((int)ids.size(), c.topologies);
        std::vector<double> expected(ids.size());
        std::map<double, double> shapeMass;     // by the number of rankings, which tells the shapes apart here
        for (const auto &[clades, id] : ids) {
            expected[id] = rankings[clades] / c.totalRankings;
            shapeMass[rankings[clades]] += expected[id];
        }
        priorsampling::ChiSquare x2 = priorsampling::CorrectedChiSquare(topology, expected);
        EXPECT_LT(x2.corrected, Critical(x2.df)) << "X^2 " << x2.x2 << " tau " << x2.tau;
        // The ranked shapes alone.
        std::map<double, int> shapeIds;
        std::vector<double> shapeExpected;
        for (const auto &[r, mass] : shapeMass) {
            shapeIds[r] = (int)shapeExpected.size();
            shapeExpected.push_back(mass);
        }
        std::vector<int> shape;
        std::vector<double> rankingOf(ids.size());
        for (const auto &[clades, id] : ids)
            rankingOf[id] = rankings[clades];
        for (int id : topology)
            shape.push_back(shapeIds[rankingOf[id]]);
        priorsampling::ChiSquare s2 = priorsampling::CorrectedChiSquare(shape, shapeExpected);
        EXPECT_LT(s2.corrected, Critical(s2.df)) << "shapes: X^2 " << s2.x2 << " tau " << s2.tau;
    }
}

// Means from closed forms, and from tests/proposals/clock_reference.py
// (output in clock_reference.txt) where marked.
const ClockCase kCases[] = {
    // The default clock moves; height ~ Exp(1); 180 ranked histories of 5
    // taxa over 105 rooted topologies (weights 1, 3 and 2). Long enough that
    // the extending SPR's ratio taken on the whole old branch (shapes 0.327,
    // 0.515, 0.158 instead of 1/3, 1/2, 1/6) fails.
    {"Uniform5", 5, "prset brlenspr=clock:uniform;", {kSPR, kSlider, kHeight}, 2000000, 10, 1.0, NAN, 0.5, {},
     105, 180.0},
    // 4 taxa: 3 balanced topologies at 2/18, 12 combs at 1/18.
    {"Uniform4", 4, "prset brlenspr=clock:uniform;", {kSPR, kSlider, kHeight}, 200000, 20, 1.0, NAN, NAN, {}, 15,
     18.0},
    // The coalescent of 4 taxa, theta 1: E[D] = sum 1 / (k (k - 1)) = 3/4;
    // the first coalescence waits Exp(12).
    {"Coalescent4", 4, "prset brlenspr=clock:coalescence thetapr=fixed(1);", {kSPR, kSlider, kHeight}, 200000, 20,
     0.75, 1.0 / 12.0, NAN, {}, 15, 18.0},
    // Pure birth at rate 2: relative depths i.i.d. 2 e^(-2t) / (1 - e^(-2))
    // (mean 0.343482, script); the height keeps its Exp(1) prior.
    {"BirthRate2", 5, "prset brlenspr=clock:birthdeath speciationpr=fixed(2) extinctionpr=fixed(0);",
     {kSPR, kSlider, kHeight}, 400000, 20, 1.0, NAN, 0.343482, {}, 105, 180.0},
    // Birth 1, death 0.9, sampling 0.3: relative-depth mean 0.462695 (script).
    {"BirthDeathSampled", 5,
     "prset brlenspr=clock:birthdeath speciationpr=fixed(1) extinctionpr=fixed(0.9) sampleprob=0.3;",
     {kSPR, kSlider, kHeight}, 400000, 20, 1.0, NAN, 0.462695, {}, 105, 180.0},
    // Both rates free under uniform(0, 10) priors, extinction below
    // speciation: the triangle's marginals lambda ~ 2 lambda / 100 (mean
    // 20/3) and mu ~ 2 (10 - mu) / 100 (mean 10/3). Sliders and multipliers.
    {"BirthDeathRatesFree", 5, "prset brlenspr=clock:birthdeath;",
     {kSPR, kSlider, kHeight, {kSpeciationSlider, {""}}, {kSpeciationMult, {""}}, {kExtinctionSlider, {""}},
      {kExtinctionMult, {""}}},
     1000000, 50, 1.0, NAN, NAN, {{"lambda", 20.0 / 3.0}, {"mu", 10.0 / 3.0}}, 0, 0.0},
    // Theta alone on the fixed user tree: theta^-(n - 1) e^(-S / theta) on
    // (0, 10], S = 4.2: an inverse gamma (3, 4.2) truncated at 10, mean
    // 1.977191 (script).
    {"ThetaAlone", 5, kUserTree + "\nprset brlenspr=clock:coalescence thetapr=uniform(0,10);",
     {{kThetaSlider, {""}}}, 200000, 20, NAN, NAN, NAN, {{"theta", 1.977191}}, 0, 0.0},
    // Growth alone on the user tree, theta 1, normal(0, 1) prior: the mean of
    // the one-dimensional conditional, 0.425730 (script).
    {"GrowthAlone", 5, kUserTree + "\nprset brlenspr=clock:coalescence thetapr=fixed(1) growthpr=normal(0,1);",
     {{kGrowthSlider, {""}}}, 400000, 20, NAN, NAN, NAN, {{"growthRate", 0.425730}}, 0, 0.0},
    // LOCAL with the slider and the height on the user tree: LOCAL never acts
    // at the top node, so the split ABCD | E stays and inside the clade the
    // balanced topologies have 1/9 each, the combs 1/18.
    {"LocalInsideTopSplit", 5, kUserTree + "\nprset brlenspr=clock:uniform;",
     {{kClockLocal, {}}, kSlider, kHeight}, 400000, 20, 1.0, NAN, NAN, {}, 15, 18.0},
};

INSTANTIATE_TEST_SUITE_P(Clock, ClockPriorE2e, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.label); });

// A calibrated clock: the clade ABC is fixed at age 2 and tip D lies in
// [0.5, 1]. Every sample keeps them there, and the depths of the .t file are
// the ages of the .cal file times the calRate of the .p file.
TEST(ClockCalibratedE2e, EveryAgeStaysInItsWindow)
{
    const std::string commands = "constraint c1 100 = A B C;\ncalibrate c1 = fixed(2);\ncalibrate D = "
                                 "uniform(0.5,1);\nprset brlenspr=clock:uniform topologypr=constraints(c1);";
    Samples s = RunAlone(Dna(5), commands, {kSPR, kSlider, kHeight}, Scaled(100000), 20, 11, {".t", ".cal"});
    ASSERT_EQ(s.t.size(), 2u);
    ASSERT_FALSE(s.t[0].trees.empty());
    ASSERT_EQ(s.t[0].trees.size(), s.t[1].trees.size());
    std::vector<double> rate = s.p.Column("calRate");
    ASSERT_EQ(rate.size(), s.t[0].trees.size());
    const unsigned clade = 0x7u, tipD = 0x8u;
    for (size_t k = 0; k < rate.size(); k++) {
        SCOPED_TRACE(s.t[1].trees[k].newick);
        RootedTree depths = ParseRooted(s.t[0].trees[k].newick);
        RootedTree ages = ParseRooted(s.t[1].trees[k].newick);
        std::vector<double> h = Heights(depths);
        std::map<unsigned, double> depthOf;
        for (size_t i = 0; i < depths.nodes.size(); i++)
            depthOf[depths.nodes[i].clade] = h[i];
        ASSERT_TRUE(depthOf.count(clade)) << "the constrained clade is lost";
        for (const RootedNode &n : ages.nodes) {
            if (n.clade == clade) {
                EXPECT_EQ(n.value, 2.0);
            }
            if (n.clade == tipD) {
                EXPECT_GE(n.value, 0.5);
                EXPECT_LE(n.value, 1.0);
            }
            // Ages and depths are printed to six decimals.
            if (n.value >= 0.0) {
                EXPECT_NEAR(n.value * rate[k], depthOf[n.clade], 5e-6 * (1.0 + n.value));
            }
        }
    }
}

// The clock LOCAL keeps the age of a dated node: the pair AB is fixed at
// age 0.3, and where its sister clade is older the move once lifted the
// pair's node to the sister's depth. With the slider, the height and the
// extending SPR, every sample keeps the pair at its age.
TEST(ClockCalibratedE2e, TheClockLocalKeepsTheAgeOfADatedNode)
{
    const std::string commands = "constraint c1 100 = A B;\ncalibrate c1 = fixed(0.3);\n"
                                 "prset brlenspr=clock:uniform topologypr=constraints(c1);";
    Samples s = RunAlone(Dna(5), commands, {{kClockLocal, {}}, kSPR, kSlider, kHeight}, Scaled(100000), 20, 11,
                         {".t", ".cal"});
    ASSERT_EQ(s.t.size(), 2u);
    ASSERT_FALSE(s.t[1].trees.empty());
    const unsigned pair = 0x3u;
    int withOlderSister = 0;
    for (const auto &sample : s.t[1].trees) {
        SCOPED_TRACE(sample.newick);
        RootedTree ages = ParseRooted(sample.newick);
        bool found = false;
        for (const RootedNode &n : ages.nodes) {
            if (n.clade != pair)
                continue;
            found = true;
            EXPECT_EQ(n.value, 0.3);
        }
        EXPECT_TRUE(found) << "the constrained pair is lost";
        // An interior sister older than the pair: the case that moved it.
        for (const RootedNode &n : ages.nodes) {
            if (n.left < 0)
                continue;
            for (const auto &[one, other] : {std::pair(n.left, n.right), std::pair(n.right, n.left)})
                if (ages.nodes[one].clade == pair && ages.nodes[other].left >= 0 && ages.nodes[other].value > 0.3)
                    withOlderSister++;
        }
    }
    EXPECT_GT(withOlderSister, 0);
}

}  // namespace
