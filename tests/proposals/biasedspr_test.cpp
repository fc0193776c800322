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
    std::vector<TreeNode *> ancs;                // their ancestors at the time of the call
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
    lastScores.ancs.clear();
    for (int i = 0; i < nCand; i++)
        lastScores.ancs.push_back(cand[i]->anc);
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

// Length classes merged in the order of length until each expects at least
// 5 of n samples, what is left joining the last; the class of each length
// and the probability of each class.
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
// and variance 0.13, with an effective sample size of at least 300.
::testing::AssertionResult TreeLengthMatches(const std::vector<double> &tl)
{
    BatchStats b = BatchMeans(tl);
    if (b.ess < 300.0)
        return ::testing::AssertionFailure() << "TL ESS " << b.ess << " below 300";
    if (std::fabs(b.mean - 1.3) > 4.5 * b.se)
        return ::testing::AssertionFailure() << "TL mean " << b.mean << " (SE " << b.se << ")";
    if (std::fabs(b.variance - 0.13) > 0.15 * 0.13)
        return ::testing::AssertionFailure() << "TL variance " << b.variance << " (ESS " << b.ess << ")";
    return ::testing::AssertionSuccess() << "TL mean " << b.mean << " SE " << b.se << " variance " << b.variance
                                         << " ESS " << b.ess;
}

// RunRows with row 3 alone, its tuning values set as props would set them.
std::string RunBiasedSpr(const std::string &commands, double lambda, double warp, const std::string &options,
                         std::string *dir, int *status)
{
    return RunRows(ReadFileText(kSignal), commands, {kRow}, options, dir, status, [lambda, warp] {
        moveTypes[kRow].tuningParam[0] = lambda;
        moveTypes[kRow].tuningParam[1] = warp;
    });
}

// The move changes the tree length through one multiplier per generation; a
// lambda of 2 moves it fast enough for its variance to be checked in a run
// of seconds. The warp of 0 weights every regraft branch alike, and 3
// concentrates the draws on the shortest trees, which the ratio undoes.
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
    EXPECT_TRUE(FitchLawMatches(s.fitch, ReadOracle("fitch8_signal.nex"), 500.0));
    EXPECT_TRUE(CherriesMatch(s));
    EXPECT_TRUE(TreeLengthMatches(s.treeLength));
}

// With the row's own tuning values, as a user runs it: the topology law.
// One multiplier of lambda 0.19 per generation moves the tree length too
// slowly here for its law to be checked in seconds.
TEST(BiasedSprDefaultTuning, AloneItSamplesTheUniformTopologyPrior)
{
    const int ngen = CLD_SANITIZED ? 4000 : 400000;
    std::string dir;
    int status = 0;
    std::string out = RunRows(ReadFileText(kSignal), kPrior, {kRow},
                              "ngen=" + std::to_string(ngen) + " samplefreq=20 seed=8", &dir, &status);
    ASSERT_EQ(status, 0) << out;
    priorsampling::TreeSamples trees;
    std::string error;
    ASSERT_TRUE(priorsampling::ReadTreeFile(dir + "/r.t", &trees, &error)) << error << out;
    ASSERT_EQ(trees.trees.size(), (size_t)(ngen / 20 + 1)) << out;
    if (CLD_SANITIZED)
        return;
    Samples s = FromTrees(trees, ReadDnaRows(kSignal));
    EXPECT_TRUE(FitchLawMatches(s.fitch, ReadOracle("fitch8_signal.nex"), 500.0));
    EXPECT_TRUE(CherriesMatch(s));
}

INSTANTIATE_TEST_SUITE_P(Warps, BiasedSprRun,
                         ::testing::Values(RunCase{"DefaultWarp", 2.0, 1.0, 5}, RunCase{"StrongWarp", 2.0, 3.0, 77},
                                           RunCase{"NoWarp", 2.0, 0.0, 123}),
                         [](const ::testing::TestParamInfo<RunCase> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// In process: the move's draws replayed on the tree before it
// ---------------------------------------------------------------------------
const std::string kSetUp = "prset brlenspr=unconstrained:exponential(10);";

// Everything the move's draws decide, replayed here on the tree before the
// move from a copy of the seed in the order of its steps.
struct Replay {
    TreeNode *p = nullptr;
    double oldLength = 0.0, newLength = 0.0;
    int pruneCase = 0;                   // 1 the crown of p, 2 the root tip alone, 3 the root side
    TreeNode *e1 = nullptr, *e2 = nullptr;
    double lOld = 0.0;
    TreeNode *piece = nullptr;           // the piece's top node
    TreeNode *newRoot = nullptr;
    int seed = 0;                        // the seed after those draws
};

Replay ReplayDraws(const Tree *t, int seed, double lambda)
{
    Replay r;
    do {
        r.p = t->allDownPass[(int)(RandomNumber(&seed) * t->nNodes)];
    } while (r.p->anc == nullptr);
    r.oldLength = r.p->length;
    double x = r.oldLength * std::exp(lambda * (RandomNumber(&seed) - 0.5));
    while (x < BRLENS_MIN || x > BRLENS_MAX)
        x = x < BRLENS_MIN ? BRLENS_MIN * BRLENS_MIN / x : BRLENS_MAX * BRLENS_MAX / x;
    r.newLength = x;
    TreeNode *p = r.p, *d = p->anc;
    if (p->left == nullptr)
        r.pruneCase = 1;
    else if (d->anc == nullptr)
        r.pruneCase = 2;
    else
        r.pruneCase = RandomNumber(&seed) < 0.5 ? 1 : 3;
    if (r.pruneCase == 1) {
        TreeNode *s = d->left == p ? d->right : d->left;
        r.e1 = s;
        r.e2 = d->anc;
        r.lOld = d->length + s->length;
        r.piece = d;
        r.newRoot = t->root;
    } else {
        r.e1 = p->left;
        r.e2 = p->right;
        r.lOld = p->left->length + p->right->length;
        r.piece = p;
        TreeNode *q = p;
        while (q->left != nullptr)
            q = q->left;
        r.newRoot = q;
    }
    r.seed = seed;
    return r;
}

double TreeLengthOf(const Tree *t)
{
    double sum = 0.0;
    for (int i = 0; i < t->nNodes; i++)
        if (t->allDownPass[i]->anc != nullptr)
            sum += t->allDownPass[i]->length;
    return sum;
}

// A whole unrooted tree of all taxa hung at a root tip, whose links agree
// both ways and whose down passes are its post order.
::testing::AssertionResult IsWholeTree(Tree *t)
{
    const TreeNode *r = t->root;
    if (r->anc != nullptr || r->right != nullptr || r->left == nullptr || r->index >= numLocalTaxa)
        return ::testing::AssertionFailure() << "the root is not a tip with one child";
    std::vector<TreeNode *> order(2 * (size_t)numLocalTaxa);
    int n = 0;
    FillDownPassArray(t->root, &n, order.data());
    if (n != t->nNodes)
        return ::testing::AssertionFailure() << n << " nodes reached of " << t->nNodes;
    std::set<int> tips;
    int interior = 0;
    for (int i = 0; i < n; i++) {
        TreeNode *q = order[(size_t)i];
        if (t->allDownPass[i] != q)
            return ::testing::AssertionFailure() << "allDownPass differs at " << i;
        if (q != r && q->anc->left != q && q->anc->right != q)
            return ::testing::AssertionFailure() << "node " << q->index << " is not a child of its ancestor";
        if (q != r && (q->left == nullptr) != (q->right == nullptr))
            return ::testing::AssertionFailure() << "node " << q->index << " has one child";
        if (q->left != nullptr && q != r) {
            if (t->intDownPass[interior] != q)
                return ::testing::AssertionFailure() << "intDownPass differs at " << interior;
            interior++;
        } else {
            tips.insert(q->index);
        }
        if (q != r && !(q->length > 0.0))
            return ::testing::AssertionFailure() << "node " << q->index << " has length " << q->length;
        if (q->upDateCl != 1 || q->upDateTi != 1)
            return ::testing::AssertionFailure() << "node " << q->index << " is not marked";
    }
    if ((int)tips.size() != numLocalTaxa || interior != numLocalTaxa - 2)
        return ::testing::AssertionFailure() << tips.size() << " tips and " << interior << " interior nodes";
    return ::testing::AssertionSuccess();
}

// The topology as the sorted non-trivial splits on the side without taxon 0.
std::vector<unsigned> Splits(const Tree *t)
{
    std::vector<unsigned> out;
    const unsigned full = (1u << numLocalTaxa) - 1;
    std::vector<unsigned> clade((size_t)2 * numLocalTaxa, 0);
    for (int i = 0; i < t->nNodes; i++) {
        const TreeNode *q = t->allDownPass[i];
        unsigned c = q->left == nullptr ? 1u << q->index : 0u;
        if (q->left != nullptr)
            c = clade[(size_t)q->left->memoryIndex] | (q->right != nullptr ? clade[(size_t)q->right->memoryIndex] : 0u);
        clade[(size_t)q->memoryIndex] = c;
        if (q->left != nullptr && q->anc != nullptr) {
            unsigned side = (c & 1u) != 0 ? (full & ~c) : c;
            out.push_back(side);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct ReplayCase {
    const char *name;
    double warp;
};

std::ostream &operator<<(std::ostream &os, const ReplayCase &c) { return os << c.name; }

class BiasedSprReplay : public ::testing::TestWithParam<ReplayCase> {};

// Over stepped seeds: the branch the move draws, its regraft point, its
// prune and its ratio are those of the draws replayed here, with the
// regraft probabilities (longest - score + 1)^warp of the scores it drew
// from; the score of the old branch is the Fitch length of the tree before
// and that of the new one the length after. Each pruning case happens, every
// result is a whole tree with its down passes and marks, and a regraft onto
// the old branch leaves only the multiplier in the ratio.
TEST_P(BiasedSprReplay, EveryDrawPruneAndRatioIsThatOfTheReplayedDraws)
{
    const double warp = GetParam().warp;
    SprChain chain(ReadFileText(kSignal), kSetUp, 7);
    ASSERT_TRUE(chain.ok) << chain.out;
    const std::vector<std::vector<unsigned>> rows = ReadDnaRows(kSignal);
    Param *topology = MoveChain::OfKind(P_TOPOLOGY);
    ASSERT_NE(topology, nullptr);
    const double lambda = 0.19062035960864987;
    double tuning[2] = {lambda, warp};
    int cases[4] = {0, 0, 0, 0};
    int sameTopology = 0;
    int seed = 4242;
    const int steps = CLD_SANITIZED ? 300 : 3000;
    for (int step = 0; step < steps; step++) {
        MoveChain::CopyAndFlip();
        for (int d = 0; d < numCurrentDivisions; d++)
            modelInfo[d].upDateAll = 1;
        Tree *t = MoveChain::CurrentTree(topology->treeIndex);
        const Replay r = ReplayDraws(t, seed, lambda);
        const double tlBefore = TreeLengthOf(t);
        const int fitchBefore = FitchLength(t->root, rows);
        const std::vector<unsigned> splitsBefore = Splits(t);
        int afterDraws = r.seed;
        const int calls = lastScores.calls;
        double lnPrior = 0.0, lnProposal = 0.0;
        double mvp[2] = {tuning[0], tuning[1]};
        abortMove = 0;
        ASSERT_EQ(BiasedSPR(topology, 0, &seed, &lnPrior, &lnProposal, mvp), 0);
        ASSERT_EQ(abortMove, 0);
        ASSERT_EQ(lastScores.calls, calls + 1);
        ASSERT_TRUE(IsWholeTree(t)) << "step " << step;
        cases[r.pruneCase]++;
        EXPECT_EQ(lastScores.piece, r.piece) << "step " << step;
        EXPECT_EQ(t->root, r.newRoot) << "step " << step;
        TreeNode *P = r.piece;
        // The multiplied branch moved with the piece, or is the piece's own.
        const TreeNode *own = r.pruneCase == 1 ? r.p : P->right;
        EXPECT_EQ(own->length, r.newLength) << "step " << step;
        EXPECT_NEAR(TreeLengthOf(t) - tlBefore, r.newLength - r.oldLength, 1e-12);
        EXPECT_NEAR(lnPrior, 10.0 * (tlBefore - TreeLengthOf(t)), 1e-9);

        // The regraft probabilities of the scores the move drew from.
        const ScoreCall &sc = lastScores;
        double maxLen = -1000000.0;
        for (size_t i = 0; i < sc.cand.size(); i++)
            if (sc.ancs[i] != nullptr)
                maxLen = std::max(maxLen, sc.scores[i]);
        std::vector<double> prob(sc.cand.size(), 0.0);
        double sum = 0.0;
        for (size_t i = 0; i < sc.cand.size(); i++)
            if (sc.ancs[i] != nullptr)
                sum += prob[i] = std::pow(maxLen - sc.scores[i] + 1.0, warp);
        size_t oldEntry = sc.cand.size();
        for (size_t i = 0; i < sc.cand.size(); i++) {
            prob[i] /= sum;
            if ((sc.cand[i] == r.e1 && sc.ancs[i] == r.e2) || (sc.cand[i] == r.e2 && sc.ancs[i] == r.e1))
                oldEntry = i;
        }
        ASSERT_LT(oldEntry, sc.cand.size()) << "step " << step;
        EXPECT_EQ(sc.scores[oldEntry], fitchBefore) << "step " << step;

        // The draw of the new branch and of the point on it.
        const double u = RandomNumber(&afterDraws);
        size_t chosen = sc.cand.size();
        double cumulative = 0.0;
        for (size_t i = 0; i < sc.cand.size(); i++) {
            if (sc.ancs[i] == nullptr)
                continue;
            cumulative += prob[i];
            chosen = i;
            if (cumulative > u)
                break;
        }
        TreeNode *c = P->left;
        ASSERT_EQ(c, sc.cand[chosen]) << "step " << step;
        const double lC = P->length + c->length;
        // lC is c's length before the split, up to the rounding of the sum.
        EXPECT_NEAR(P->length, RandomNumber(&afterDraws) * lC, 1e-15) << "step " << step;
        EXPECT_EQ(afterDraws, seed) << "step " << step;
        EXPECT_EQ(sc.scores[chosen], FitchLength(t->root, rows)) << "step " << step;

        const double expected = std::log(r.newLength / r.oldLength) + std::log(lC) - std::log(r.lOld) +
                                std::log(prob[oldEntry]) - std::log(prob[chosen]);
        EXPECT_NEAR(lnProposal, expected, 1e-9) << "step " << step;
        if (Splits(t) == splitsBefore) {
            // The old branch again: Pold = Pnew, and its length is lOld.
            sameTopology++;
            EXPECT_EQ(chosen, oldEntry);
            EXPECT_DOUBLE_EQ(lnProposal, std::log(r.newLength / r.oldLength)) << "step " << step;
        }
        // The prior alone decides, as without data.
        const double lnR = lnPrior + lnProposal;
        if (!(lnR >= 0.0 || std::log(RandomNumber(&seed)) < lnR))
            curState[0] = 1 - curState[0];
    }
    EXPECT_GT(cases[1], steps / 4);
    EXPECT_GT(cases[2], steps / 100);
    EXPECT_GT(cases[3], steps / 10);
    EXPECT_GT(sameTopology, steps / 100);
}

INSTANTIATE_TEST_SUITE_P(Warps, BiasedSprReplay,
                         ::testing::Values(ReplayCase{"DefaultWarp", 1.0}, ReplayCase{"NoWarp", 0.0},
                                           ReplayCase{"StrongWarp", 4.0}),
                         [](const ::testing::TestParamInfo<ReplayCase> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// In process: a wrong ratio fails the Fitch-length law
// ---------------------------------------------------------------------------
const std::vector<std::vector<unsigned>> &SignalRows()
{
    static const std::vector<std::vector<unsigned>> rows = ReadDnaRows(kSignal);
    return rows;
}

// The move with the regraft-probability term taken out of its ratio again:
// ln Pold - ln Pnew = warp (ln(max - Lold + 1) - ln(max - Lnew + 1)), with
// Lold and Lnew the Fitch lengths of the trees before and after (the scores
// of the two branches) and max the longest score of the call.
int WithoutRegraftTerm(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                       double *mvp)
{
    Tree *t = GetTree(param, chain, curState[chain]);
    const int before = FitchLength(t->root, SignalRows());
    int result = BiasedSPR(param, chain, seed, lnPriorRatio, lnProposalRatio, mvp);
    if (result != 0 || abortMove != 0)
        return result;
    const int after = FitchLength(t->root, SignalRows());
    double maxLen = -1000000.0;
    for (size_t i = 0; i < lastScores.cand.size(); i++)
        if (lastScores.ancs[i] != nullptr)
            maxLen = std::max(maxLen, lastScores.scores[i]);
    *lnProposalRatio -= mvp[1] * (std::log(maxLen - before + 1.0) - std::log(maxLen - after + 1.0));
    return 0;
}

std::vector<double> SampleFitchLengths(ProposalFn move, int generations, int seed)
{
    SprChain chain(ReadFileText(kSignal), kSetUp, 7);
    EXPECT_TRUE(chain.ok) << chain.out;
    Param *topology = MoveChain::OfKind(P_TOPOLOGY);
    double tuning[2] = {0.19062035960864987, 1.0};
    std::vector<double> fitch;
    for (int g = 1; g <= generations; g++) {
        SprChain::Step(topology, tuning, &seed, move);
        if (g > generations / 10 && g % 20 == 0)
            fitch.push_back(FitchLength(MoveChain::CurrentTree(topology->treeIndex)->root, SignalRows()));
    }
    return fitch;
}

TEST(BiasedSprRatio, WithoutTheRegraftTermTheSampledFitchLengthsFailTheUniformLaw)
{
    const int ngen = CLD_SANITIZED ? 4000 : 200000;
    const Oracle oracle = ReadOracle("fitch8_signal.nex");
    std::vector<double> right = SampleFitchLengths(BiasedSPR, ngen, 31);
    std::vector<double> wrong = SampleFitchLengths(WithoutRegraftTerm, ngen, 31);
    if (CLD_SANITIZED)
        return;
    EXPECT_TRUE(FitchLawMatches(right, oracle, 500.0));
    EXPECT_FALSE(FitchLawMatches(wrong, oracle, 500.0));
}

// ---------------------------------------------------------------------------
// The uniform branch-length prior
// ---------------------------------------------------------------------------
// Joining two branches at the prune can exceed the prior's upper bound: such
// a tree is rejected (abortMove), so no sampled length ever leaves [0, 0.3],
// and the tree length keeps the mean of 13 uniform lengths, 1.95.
TEST(BiasedSprUniformPrior, NoLengthLeavesThePriorAndTheTreeLengthKeepsItsMean)
{
    SprChain chain(ReadFileText(kSignal), "prset brlenspr=unconstrained:uniform(0,0.3);", 7);
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *topology = MoveChain::OfKind(P_TOPOLOGY);
    double tuning[2] = {2.0, 1.0};
    int seed = 515;
    const int ngen = CLD_SANITIZED ? 4000 : 200000;
    int aborted = 0, outside = 0;
    std::vector<double> tl;
    for (int g = 1; g <= ngen; g++) {
        SprChain::Step(topology, tuning, &seed);
        aborted += abortMove;
        const Tree *t = MoveChain::CurrentTree(topology->treeIndex);
        for (int i = 0; i < t->nNodes; i++)
            if (t->allDownPass[i]->anc != nullptr && t->allDownPass[i]->length > 0.3)
                outside++;
        if (g > ngen / 10 && g % 20 == 0)
            tl.push_back(TreeLengthOf(t));
    }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(aborted, 0);
    if (CLD_SANITIZED)
        return;
    EXPECT_TRUE(MeanMatches(tl, 1.95, "TL"));
}

// ---------------------------------------------------------------------------
// Whole runs: the sets are built only for this move and always released
// ---------------------------------------------------------------------------
struct SetsCase {
    const char *name;
    int row;
    const char *options;
    bool builds;
};

std::ostream &operator<<(std::ostream &os, const SetsCase &c) { return os << c.name; }

class BiasedSprSets : public ::testing::TestWithParam<SetsCase> {};

TEST_P(BiasedSprSets, TwoRunsInARowBuildTheSetsOnlyForThisMoveAndFreeThem)
{
    const SetsCase &c = GetParam();
    for (int run = 0; run < 2; run++) {
        std::string dir;
        int status = -1;
        std::string out = RunRows(ReadFileText(kSignal), kPrior, {c.row},
                                  std::string("ngen=2000 samplefreq=100 seed=9 ") + c.options, &dir, &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(out.find("   Allocating space for SPR parsimony sets\n") != std::string::npos, c.builds) << out;
        EXPECT_EQ(allocFlags[72], 0);
        EXPECT_EQ(sprParsSets, nullptr);
        priorsampling::TreeSamples trees;
        std::string error;
        ASSERT_TRUE(priorsampling::ReadTreeFile(dir + "/r.t", &trees, &error)) << error << out;
        EXPECT_EQ(trees.trees.size(), 21u);
        priorsampling::ParamSamples p;
        ASSERT_TRUE(priorsampling::ReadParamFile(dir + "/r.p", &p, &error)) << error << out;
        EXPECT_EQ(p.Column("LnL").size(), 21u);
        for (double lnL : p.Column("LnL"))
            EXPECT_TRUE(std::isfinite(lnL)) << out;
    }
}

// The smallest trees: four and five taxa, where the root side is often the
// root tip alone, reach every topology.
TEST(BiasedSprSmallTrees, FourAndFiveTaxaReachEveryTopology)
{
    const char *rows[] = {"ACGTACGTACGT", "ACGTACGAACGA", "ACGTTCGAACTA", "ACCTTCGAGCTA", "TCCTTCGAGCTT"};
    for (int ntax : {4, 5}) {
        std::string nexus = "#NEXUS\nbegin data;\ndimensions ntax=" + std::to_string(ntax) +
                            " nchar=12;\nformat datatype=dna;\nmatrix\n";
        for (int i = 0; i < ntax; i++)
            nexus += std::string(1, (char)('A' + i)) + " " + rows[i] + "\n";
        nexus += ";\nend;\n";
        std::string dir;
        int status = -1;
        std::string out = RunRows(nexus, kPrior, {kRow}, "ngen=20000 samplefreq=20 seed=3", &dir, &status);
        ASSERT_EQ(status, 0) << out;
        priorsampling::TreeSamples trees;
        std::string error;
        ASSERT_TRUE(priorsampling::ReadTreeFile(dir + "/r.t", &trees, &error)) << error << out;
        std::set<std::vector<unsigned>> seen;
        for (const auto &t : trees.trees)
            seen.insert(t.splits);
        EXPECT_EQ(seen.size(), ntax == 4 ? 3u : 15u) << ntax << " taxa";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, BiasedSprSets,
                         ::testing::Values(SetsCase{"BiasedSpr", kRow, "", true},
                                           SetsCase{"BiasedSprWithDataAndTwoChains", kRow, "data=yes nchains=2", true},
                                           SetsCase{"ExtendingTbr", 11, "", false}),
                         [](const ::testing::TestParamInfo<SetsCase> &i) { return std::string(i.param.name); });

}  // namespace
