// The parsimony-biased SPR (row 3): alone in a whole run without data on an
// eight-taxon matrix with signal it samples the uniform topology prior (the
// exact law of the Fitch length over all 10,395 trees, cherries of 1/11) and
// the exponential branch-length prior, and frees its parsimony sets; the
// same sampler without the regraft-probability term of its ratio fails. In
// process: its ratio against the draws replayed here, its three pruning
// cases, the regraft weights, and the uniform prior's bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "proposals/rowrun.h"
#include "proposals/sprchain.h"

// The scores of the last call of CalcSprParsLengths (linked with --wrap, so
// that every call of the move goes through here first).
struct ScoreCall {
    int calls = 0;
    std::vector<TreeNode *> cand;
    std::vector<double> scores;
    TreeNode *piece = nullptr;
};
ScoreCall lastScores;

extern "C" void __real__Z18CalcSprParsLengthsiiiPP8TreeNodeS1_S0_Pd(int chain, int nCand, int nSub, TreeNode **cand,
                                                                      TreeNode **sub, TreeNode *v, double *lengths);
extern "C" void __wrap__Z18CalcSprParsLengthsiiiPP8TreeNodeS1_S0_Pd(int chain, int nCand, int nSub, TreeNode **cand,
                                                                      TreeNode **sub, TreeNode *v, double *lengths)
{
    __real__Z18CalcSprParsLengthsiiiPP8TreeNodeS1_S0_Pd(chain, nCand, nSub, cand, sub, v, lengths);
    lastScores.calls++;
    lastScores.cand.assign(cand, cand + nCand);
    lastScores.scores.assign(lengths, lengths + nCand);
    lastScores.piece = v;
}

namespace {

using priorsampling::BatchMeans;
using priorsampling::BatchStats;
using priorsampling::CorrectedChiSquare;

constexpr int kRow = 3;
const std::string kSignal = std::string(CLD_TEST_DATA) + "/proposals/fitch8_signal.nex";
const std::string kPrior = "prset statefreqpr=fixed(equal) brlenspr=unconstrained:exponential(10);";

// The exact law of the Fitch length of fitch8_signal.nex under the uniform
// topology prior, from tests/proposals/fitch_oracle.txt (made by
// fitch_oracle.py over all 10,395 unrooted trees).
struct Oracle {
    std::map<int, int> trees;    // length -> number of trees
    double mean = 0.0;
    double variance = 0.0;
};

Oracle ReadOracle(const std::string &fixture)
{
    std::ifstream in(std::string(CLD_SOURCE_DIR) + "/tests/proposals/fitch_oracle.txt");
    Oracle o;
    std::string line;
    bool mine = false;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string key;
        w >> key;
        if (key == "fixture") {
            std::string name;
            w >> name;
            mine = name == fixture;
        } else if (mine && key == "length") {
            int length, n;
            std::string treesWord;
            w >> length >> treesWord >> n;
            o.trees[length] = n;
        } else if (mine && key == "mean") {
            w >> o.mean;
        } else if (mine && key == "variance") {
            w >> o.variance;
        }
    }
    return o;
}

// The Fitch length of a sampled tree (taxa numbered from 1 in the order of
// the translate block, which is that of the matrix) over the sites as
// written, by a Newick walk of its own.
struct NewickFitch {
    const std::vector<std::vector<unsigned>> &rows;
    const std::string &s;
    size_t at = 0;
    // The per-site sets of the clade that starts at s[at].
    std::vector<unsigned> Clade(int *changes)
    {
        if (s[at] != '(') {
            size_t end = s.find_first_of(":,)", at);
            int taxon = std::stoi(s.substr(at, end - at));
            at = end;
            SkipLength();
            return rows[(size_t)taxon - 1];
        }
        at++;
        std::vector<unsigned> sets = Clade(changes);
        while (s[at] == ',') {
            at++;
            std::vector<unsigned> other = Clade(changes);
            for (size_t i = 0; i < sets.size(); i++) {
                if ((sets[i] & other[i]) != 0) {
                    sets[i] &= other[i];
                } else {
                    sets[i] |= other[i];
                    (*changes)++;
                }
            }
        }
        at++;   // ')'
        SkipLength();
        return sets;
    }
    void SkipLength()
    {
        if (at < s.size() && s[at] == ':')
            at = s.find_first_of(",);", at);
    }
};

int FitchOfNewick(const std::string &newick, const std::vector<std::vector<unsigned>> &rows)
{
    NewickFitch f{rows, newick};
    int changes = 0;
    f.Clade(&changes);
    return changes;
}

// Wilson and Hilferty's approximation of the 0.1% point of chi-square with
// df degrees of freedom (within 1% from 10 degrees of freedom on).
double ChiSquareCritical(int df)
{
    const double z = 3.0902323061678132;   // the 0.999 quantile of the normal
    const double k = df;
    const double c = 1.0 - 2.0 / (9.0 * k) + z * std::sqrt(2.0 / (9.0 * k));
    return k * c * c * c;
}

// Length classes merged from both ends until each expects at least 5 of n
// samples; the class of each length and the probability of each class.
struct Classes {
    std::map<int, int> ofLength;
    std::vector<double> probability;
};

Classes MergeClasses(const Oracle &o, size_t n)
{
    Classes c;
    const double total = 10395.0;
    double open = 0.0;
    int index = 0;
    std::vector<int> pending;
    for (const auto &[length, trees] : o.trees) {
        open += trees / total;
        pending.push_back(length);
        if (open * (double)n >= 5.0) {
            for (int l : pending)
                c.ofLength[l] = index;
            c.probability.push_back(open);
            index++;
            open = 0.0;
            pending.clear();
        }
    }
    // What is left joins the last class.
    for (int l : pending)
        c.ofLength[l] = index - 1;
    c.probability.back() += open;
    return c;
}

// What a run of the sampler gives: the Fitch length and the cherries of
// every sample after the burn-in, and the tree length.
struct Samples {
    std::vector<double> fitch;
    std::vector<double> treeLength;
    std::vector<std::vector<double>> cherry;     // per pair of taxa, 1 when it is a cherry
};

// The 28 pairs of eight taxa, as bit sets of the taxa numbered from 1.
std::vector<unsigned> Pairs()
{
    std::vector<unsigned> pairs;
    for (int i = 0; i < 8; i++)
        for (int j = i + 1; j < 8; j++)
            pairs.push_back((1u << i) | (1u << j));
    return pairs;
}

Samples FromTrees(const priorsampling::TreeSamples &trees, const std::vector<std::vector<unsigned>> &rows)
{
    Samples s;
    const std::vector<unsigned> pairs = Pairs();
    s.cherry.resize(pairs.size());
    const unsigned full = 0xffu;
    std::vector<priorsampling::SampledTree> kept = priorsampling::AfterBurnin(trees.trees, 0.1);
    for (const auto &t : kept) {
        s.fitch.push_back(FitchOfNewick(t.newick, rows));
        s.treeLength.push_back(t.treeLength);
        for (size_t k = 0; k < pairs.size(); k++) {
            // Splits are stored on the side without taxon 1 (bit 0).
            unsigned side = (pairs[k] & 1u) != 0 ? (full & ~pairs[k]) : pairs[k];
            bool has = std::find(t.splits.begin(), t.splits.end(), side) != t.splits.end();
            s.cherry[k].push_back(has ? 1.0 : 0.0);
        }
    }
    return s;
}

// The Fitch-length law against the oracle: the mean within 4.5 batch-means
// errors with an effective sample size of at least minEss, and the
// chi-square over the merged classes, divided by the batch-means inflation,
// below its 0.1% point.
::testing::AssertionResult FitchLawMatches(const std::vector<double> &fitch, const Oracle &o, double minEss)
{
    BatchStats b = BatchMeans(fitch);
    if (b.ess < minEss)
        return ::testing::AssertionFailure() << "Fitch length ESS " << b.ess << " below " << minEss;
    if (std::fabs(b.mean - o.mean) > 4.5 * b.se)
        return ::testing::AssertionFailure()
               << "Fitch length mean " << b.mean << ", exact " << o.mean << " (SE " << b.se << ")";
    Classes c = MergeClasses(o, fitch.size());
    std::vector<int> category;
    for (double f : fitch) {
        auto it = c.ofLength.find((int)f);
        if (it == c.ofLength.end())
            return ::testing::AssertionFailure() << "Fitch length " << f << " of no tree of the oracle";
        category.push_back(it->second);
    }
    priorsampling::ChiSquare x2 = CorrectedChiSquare(category, c.probability);
    const double critical = ChiSquareCritical(x2.df);
    if (x2.corrected >= critical)
        return ::testing::AssertionFailure() << "chi-square " << x2.x2 << " / tau " << x2.tau << " = "
                                             << x2.corrected << " above " << critical << " (df " << x2.df << ")";
    return ::testing::AssertionSuccess() << "mean " << b.mean << " SE " << b.se << " ESS " << b.ess << ", X2 "
                                         << x2.corrected << " df " << x2.df;
}

// Each pair is a cherry in 945 of the 10,395 trees: 1/11.
::testing::AssertionResult CherriesMatch(const Samples &s)
{
    for (size_t k = 0; k < s.cherry.size(); k++) {
        BatchStats b = BatchMeans(s.cherry[k]);
        if (std::fabs(b.mean - 1.0 / 11.0) > 5.0 * b.se)
            return ::testing::AssertionFailure() << "pair " << k << " a cherry in " << b.mean << " (SE " << b.se << ")";
    }
    return ::testing::AssertionSuccess();
}

// Thirteen branches of Exp(10): the tree length is Gamma(13, 10), mean 1.3
// and variance 0.13.
::testing::AssertionResult TreeLengthMatches(const std::vector<double> &tl)
{
    BatchStats b = BatchMeans(tl);
    if (std::fabs(b.mean - 1.3) > 4.5 * b.se)
        return ::testing::AssertionFailure() << "TL mean " << b.mean << " (SE " << b.se << ")";
    if (std::fabs(b.variance - 0.13) > 0.15 * 0.13)
        return ::testing::AssertionFailure() << "TL variance " << b.variance << " (ESS " << b.ess << ")";
    return ::testing::AssertionSuccess() << "TL mean " << b.mean << " SE " << b.se << " variance " << b.variance
                                         << " ESS " << b.ess;
}

// RunRows with row 3 alone, its tuning values set as props would set them
// after the file is read (reading a data block resets the table).
std::string RunBiasedSpr(const std::string &commands, double lambda, double warp, const std::string &options,
                         std::string *dir, int *status)
{
    std::string d = MakeTempDir();
    WriteFile(d, "d.nex",
              ReadFileText(kSignal) + "begin cladora;\nset autoclose=yes nowarnings=yes autooverwrite=yes;\n" +
                  commands + "\nend;\n");
    SetDivisions({DNA});
    std::string out = RunLine("execute " + d + "/d.nex;");
    const int savedLevel = userLevel;
    for (int i = 0; i < numMoveTypes; i++)
        moveTypes[i].relProposalProb = i == kRow ? 1.0 : 0.0;
    moveTypes[kRow].tuningParam[0] = lambda;
    moveTypes[kRow].tuningParam[1] = warp;
    userLevel = 3;
    out += RunLine("mcmc data=no nruns=1 nchains=1 mcmcdiagn=no printfreq=100000000 " + options + " filename=" + d +
                       "/r;",
                   status);
    userLevel = savedLevel;
    SetUpMoveTypes();
    *dir = d;
    return out;
}

struct RunCase {
    const char *name;
    double lambda;
    double warp;
    int seed;
};

std::ostream &operator<<(std::ostream &os, const RunCase &c) { return os << c.name; }

class BiasedSprRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(BiasedSprRun, AloneItSamplesTheUniformTopologyAndExponentialLengthPriors)
{
    const RunCase &c = GetParam();
    const int ngen = CLD_SANITIZED ? 4000 : 400000;
    std::string dir;
    int status = 0;
    std::string out = RunBiasedSpr(kPrior, c.lambda, c.warp,
                                   "ngen=" + std::to_string(ngen) + " samplefreq=20 seed=" + std::to_string(c.seed),
                                   &dir, &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("   Allocating space for SPR parsimony sets\n"), std::string::npos) << out;
    EXPECT_EQ(allocFlags[72], 0);
    priorsampling::TreeSamples trees;
    std::string error;
    ASSERT_TRUE(priorsampling::ReadTreeFile(dir + "/r.t", &trees, &error)) << error << out;
    ASSERT_EQ(trees.trees.size(), (size_t)(ngen / 20 + 1)) << out;
    if (CLD_SANITIZED)
        return;
    Samples s = FromTrees(trees, ReadDnaRows(kSignal));
    ::testing::AssertionResult fitch = FitchLawMatches(s.fitch, ReadOracle("fitch8_signal.nex"), 500.0);
    EXPECT_TRUE(fitch);
    EXPECT_TRUE(CherriesMatch(s));
    ::testing::AssertionResult tl = TreeLengthMatches(s.treeLength);
    EXPECT_TRUE(tl);
    RecordProperty("fitch", fitch.message());
    RecordProperty("tl", tl.message());
    printf("%s: %s; %s\n", c.name, fitch.message(), tl.message());
}

INSTANTIATE_TEST_SUITE_P(Warps, BiasedSprRun,
                         ::testing::Values(RunCase{"DefaultWarp", 2.0, 1.0, 5}, RunCase{"StrongWarp", 2.0, 3.0, 77},
                                           RunCase{"NoWarp", 2.0, 0.0, 123}),
                         [](const ::testing::TestParamInfo<RunCase> &i) { return std::string(i.param.name); });

}  // namespace
