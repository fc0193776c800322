// The carried log likelihood and log prior are the true ones, over whole
// runs: before every move of every chain, the chain's curLnL and each
// division's stored lnLike equal a fresh evaluation of the chain's whole
// state from scratch (every node, every eigen system, the site scalers from
// zero), within the bound of single-precision conditional likelihoods, and
// the chain's curLnPr equals a fresh LogPrior of the same state within the
// rounding of the accepted prior ratios. The check runs in process, in
// the state copy that the move is about to overwrite, and puts that copy
// back as it was, so the checked run writes the same samples as an
// unchecked one: the test compares them too.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/cldrun.h"
#include "likelihood/likelihood.h"
#include "proposals/rowrun.h"

#ifndef CLD_SANITIZED
#define CLD_SANITIZED 0
#endif

namespace {

// What the checks of one run found.
struct Tally {
    long checks = 0;
    double worst = 0.0;                     // the largest difference over its bound
    double worstPrior = 0.0;                // the same of the log prior
    std::vector<std::string> failures;      // the first few
    long numFailures = 0;
    // Per chain: the row of its last move and the carried log prior less the
    // fresh one at its last check; the rows after which that gap changed.
    int lastRow[MAX_CHAINS];
    double lastGap[MAX_CHAINS];
    std::set<int> priorRows;
    Tally()
    {
        for (int c = 0; c < MAX_CHAINS; c++) {
            lastRow[c] = -1;
            lastGap[c] = 0.0;
        }
    }
};
Tally tally;

void Fail(const std::string &what)
{
    if (tally.failures.size() < 5)
        tally.failures.push_back(what);
    tally.numFailures++;
}

// Conditional likelihoods, transition probabilities and scalers are floats:
// the log likelihood of a site carries a relative rounding error of a few
// units of 2^-24 per node and state summed over, so a division's value is
// bounded by its weighted number of sites times its nodes times its states
// in units of 2^-20 (that is, 16 float units per node and state).
double Bound(int d, int chain)
{
    const ModelInfo *m = &modelInfo[d];
    const float *w = numSitesOfPat + (size_t)(chainId[chain] % chainParams.numChains) * numCompressedChars +
                     m->compCharStart;
    double sites = 0.0;
    for (int c = 0; c < m->numChars; c++)
        sites += w[c];
    const Tree *t = GetTree(m->brlens, chain, curState[chain]);
    return sites * t->nNodes * m->numModelStates * std::ldexp(1.0, -20);
}

// division -1: the chain's total.
void Compare(int chain, int division, double carried, double fresh, double bound)
{
    double diff = std::fabs(carried - fresh);
    if (!(diff <= bound)) {
        char text[200];
        snprintf(text, sizeof(text), "check %ld, chain %d, %s%d: carried %.6f, fresh %.6f", tally.checks, chain + 1,
                 division < 0 ? "total of divisions 1 to " : "division ",
                 division < 0 ? numCurrentDivisions : division + 1, carried, fresh);
        Fail(text);
    }
    if (bound > 0.0 && diff / bound > tally.worst)
        tally.worst = diff / bound;
}

// The accepted prior ratios carry rounding of the order of 1e-16 of the
// terms they are made of, a few thousand times over a run: far below this.
constexpr double kPriorBound = 1e-9;

// The carried log prior against a fresh LogPrior of the chain's current
// state. It reads the state and changes nothing.
void CheckPrior(int chain)
{
    const double fresh = LogPrior(chain);
    const double gap = curLnPr[chain] - fresh;
    const double bound = kPriorBound * (1.0 + std::fabs(fresh));
    if (!(std::fabs(gap) <= bound)) {
        char text[200];
        snprintf(text, sizeof(text), "check %ld, chain %d, log prior after a move of row %d: carried %.9f, fresh %.9f",
                 tally.checks, chain + 1, tally.lastRow[chain], curLnPr[chain], fresh);
        Fail(text);
    }
    if (!(std::fabs(gap - tally.lastGap[chain]) <= bound))
        tally.priorRows.insert(tally.lastRow[chain]);
    tally.lastGap[chain] = gap;
    if (std::fabs(gap) / bound > tally.worstPrior)
        tally.worstPrior = std::fabs(gap) / bound;
}

// Under the mixed amino-acid model every division of the model parameter has
// the model's frequencies.
void CheckAminoAcidFrequencies(int chain)
{
    for (int i = 0; i < numParams; i++) {
        const Param *p = &params[i];
        if (p->paramSubtype != AAMODEL_MIX)
            continue;
        const int model = (int)GetParamVals(p, chain, curState[chain])[0];
        for (int k = 0; k < p->nRelParts; k++) {
            const double *f = GetParamSubVals(modelInfo[p->relParts[k]].stateFreq, chain, curState[chain]);
            for (int s = 0; s < 20; s++)
                if (f[s] != (model == 0 ? 0.05 : aaModelTables[model].pi[s])) {
                    Fail("division " + std::to_string(p->relParts[k] + 1) + " lacks the frequencies of model " +
                         std::to_string(model));
                    return;
                }
        }
    }
}

// What a fresh evaluation in a chain's current copy changes, to be put back.
struct Snapshot {
    struct NodeBits {
        int clSpace[5], tiSpace[5], scalersSet[5];
        int upDateCl, upDateTi;
    };
    std::vector<NodeBits> nodes;            // every node of every tree, in allDownPass order
    std::vector<float> siteScalerRow;
    std::vector<double> rateProbRow;
    struct Division {
        double lnLike, parsTreeLength;
        int cijkIndex, upDateCijk, upDateAll, parsLengthRow;
    } divisions[MAX_NUM_DIVS];
};

template <typename Visit>
void ForEachNode(int chain, int state, Visit visit)
{
    for (int t = 0; t < numTrees; t++) {
        Tree *tree = GetTreeFromIndex(t, chain, state);
        for (int i = 0; i < tree->nNodes; i++)
            visit(tree->allDownPass[i]);
    }
}

void Take(Snapshot *s, int chain)
{
    const int cur = curState[chain];
    s->nodes.clear();
    ForEachNode(chain, cur, [s](const TreeNode *p) {
        Snapshot::NodeBits b;
        memcpy(b.clSpace, p->clSpace, sizeof(b.clSpace));
        memcpy(b.tiSpace, p->tiSpace, sizeof(b.tiSpace));
        memcpy(b.scalersSet, p->scalersSet, sizeof(b.scalersSet));
        b.upDateCl = p->upDateCl;
        b.upDateTi = p->upDateTi;
        s->nodes.push_back(b);
    });
    const float *scalers = siteScalers[chain] + (size_t)cur * numCompressedChars;
    s->siteScalerRow.assign(scalers, scalers + numCompressedChars);
    s->rateProbRow.clear();
    if (rateProbs != nullptr && rateProbs[chain] != nullptr) {
        const double *probs = rateProbs[chain] + (size_t)cur * rateProbRowSize;
        s->rateProbRow.assign(probs, probs + rateProbRowSize);
    }
    for (int d = 0; d < numCurrentDivisions; d++) {
        const ModelInfo *m = &modelInfo[d];
        s->divisions[d] = {m->lnLike[chain][cur],     m->parsTreeLength[chain][cur], m->cijkIndex[chain][cur],
                           m->upDateCijk[chain][cur], m->upDateAll,                  m->parsLengthRow[chain][cur]};
    }
}

void PutBack(const Snapshot &s, int chain)
{
    const int cur = curState[chain];
    size_t i = 0;
    ForEachNode(chain, cur, [&](TreeNode *p) {
        const Snapshot::NodeBits &b = s.nodes[i++];
        memcpy(p->clSpace, b.clSpace, sizeof(b.clSpace));
        memcpy(p->tiSpace, b.tiSpace, sizeof(b.tiSpace));
        memcpy(p->scalersSet, b.scalersSet, sizeof(b.scalersSet));
        p->upDateCl = b.upDateCl;
        p->upDateTi = b.upDateTi;
    });
    memcpy(siteScalers[chain] + (size_t)cur * numCompressedChars, s.siteScalerRow.data(),
           s.siteScalerRow.size() * sizeof(float));
    if (!s.rateProbRow.empty())
        memcpy(rateProbs[chain] + (size_t)cur * rateProbRowSize, s.rateProbRow.data(),
               s.rateProbRow.size() * sizeof(double));
    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelInfo *m = &modelInfo[d];
        const Snapshot::Division &v = s.divisions[d];
        m->lnLike[chain][cur] = v.lnLike;
        m->parsTreeLength[chain][cur] = v.parsTreeLength;
        m->cijkIndex[chain][cur] = v.cijkIndex;
        m->upDateCijk[chain][cur] = v.upDateCijk;
        m->upDateAll = v.upDateAll;
        m->parsLengthRow[chain][cur] = v.parsLengthRow;
    }
}

// Called as a move's proposal starts, when the copy just made current holds
// the chain's accepted state. The fresh evaluation works in that copy: every
// row it writes is one that the flipped bits (and the flipped eigen-buffer
// index) select, none of the accepted copy's, and all it changed besides is
// put back, so the move goes on as if nothing had happened. It relies on no
// copying of the engine, so a fault there is not mended by the check.
void CheckChain(int chain)
{
    tally.checks++;
    CheckAminoAcidFrequencies(chain);
    CheckPrior(chain);
    if (chainParams.runWithData == 0)
        return;
    const int cur = curState[chain];
    static Snapshot snapshot;
    Take(&snapshot, chain);

    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelInfo *m = &modelInfo[d];
        m->upDateAll = 1;
        m->upDateCijk[chain][cur] = 1;
        m->parsLengthRow[chain][cur] = -1;    // a parsimony length over every node
    }
    ForEachNode(chain, cur, [](TreeNode *p) {
        p->upDateTi = p->upDateCl = 1;
        memset(p->scalersSet, 0, sizeof(p->scalersSet));
    });
    memset(siteScalers[chain] + (size_t)cur * numCompressedChars, 0, (size_t)numCompressedChars * sizeof(float));

    const double fresh = LogLike(chain);
    double total = 0.0;
    for (int d = 0; d < numCurrentDivisions; d++) {
        const double bound = Bound(d, chain);
        total += bound;
        Compare(chain, d, snapshot.divisions[d].lnLike, modelInfo[d].lnLike[chain][cur], bound);
    }
    Compare(chain, -1, curLnL[chain], fresh, total);
    PutBack(snapshot, chain);
}

// Every row's proposal, checked first.
ProposalFn originalFn[NUM_MOVE_TYPES];

template <int Row>
int Checked(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    CheckChain(chain);
    tally.lastRow[chain] = Row;
    return originalFn[Row](param, chain, seed, lnPriorRatio, lnProposalRatio, mvp);
}

template <int... Rows>
void WrapRows(std::integer_sequence<int, Rows...>)
{
    ((moveTypes[Rows].proposalFn != nullptr
          ? (void)(originalFn[Rows] = moveTypes[Rows].proposalFn, moveTypes[Rows].proposalFn = Checked<Rows>)
          : (void)0),
     ...);
}

struct IdentityCase {
    const char *name;
    const char *data;          // a file under tests/data, or "examples/..." of the source folder
    std::string commands;
    const char *mcmc;          // the options of mcmc
    int ngen;
    // Rows given a relative probability of 1 besides the model's default
    // moves, as props would at user level 3: the moves that are off by
    // default and the experimental ones.
    std::vector<int> extraRows = {};
};

std::ostream &operator<<(std::ostream &os, const IdentityCase &c) { return os << c.name; }

std::string ReadData(const std::string &name)
{
    if (name.rfind("examples/", 0) == 0)
        return ReadFileText(std::string(CLD_SOURCE_DIR) + "/" + name);
    return ReadFileText(std::string(CLD_TEST_DATA) + "/" + name);
}

// The first line where two texts differ, both versions; "" when they are the
// same.
std::string FirstDifference(const std::string &a, const std::string &b)
{
    std::istringstream sa(a), sb(b);
    std::string x, y;
    for (int line = 1;; line++) {
        bool moreA = (bool)std::getline(sa, x), moreB = (bool)std::getline(sb, y);
        if (!moreA && !moreB)
            return "";
        if (moreA != moreB || x != y)
            return "line " + std::to_string(line) + ":\n" + (moreA ? x : "(none)") + "\n" + (moreB ? y : "(none)");
    }
}

class WholeRunIdentity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(WholeRunIdentity, CarriedLikelihoodsAndPriorsEqualFreshEvaluations)
{
    const IdentityCase &c = GetParam();
    // The sanitizer build runs a tenth of the generations, too few for
    // every move to be tried.
    const int ngen = CLD_SANITIZED ? c.ngen / 10 : c.ngen;
    const std::string mcmc =
        std::string("mcmc mcmcdiagn=no printfreq=100000000 samplefreq=10 seed=11 swapseed=12 runidseed=13 ") + c.mcmc +
        " ngen=" + std::to_string(ngen);
    const std::string data = ReadData(c.data);

    std::string plainDir;
    int status = -1;
    const auto weightRows = [&c] {
        for (int r : c.extraRows)
            moveTypes[r].relProposalProb = 1.0;
    };
    std::string out = RunInProcess(data, c.commands, mcmc, &plainDir, &status, weightRows);
    ASSERT_EQ(status, 0) << out;

    tally = Tally();
    std::string checkedDir;
    out = RunInProcess(data, c.commands, mcmc, &checkedDir, &status, [&weightRows] {
        weightRows();
        WrapRows(std::make_integer_sequence<int, NUM_MOVE_TYPES>());
    });
    ASSERT_EQ(status, 0) << out;
    ASSERT_EQ(out.find("Error"), std::string::npos) << out;
    EXPECT_NE(out.find("Analysis completed"), std::string::npos) << out;
    EXPECT_EQ(tally.checks, (long)ngen * numLocalChains);
    std::string failures;
    for (const std::string &f : tally.failures)
        failures += f + "\n";
    std::string rows;
    for (int r : tally.priorRows)
        rows += " " + std::to_string(r);
    if (!rows.empty())
        failures += "the log prior drifted after moves of the rows" + rows + "\n";
    EXPECT_EQ(tally.numFailures, 0) << failures;
    RecordProperty("worst", std::to_string(tally.worst));
    RecordProperty("worstPrior", std::to_string(tally.worstPrior));
    // Every move of the model was tried in the cold chain.
    if (!CLD_SANITIZED) {
        EXPECT_EQ(out.find("not tried"), std::string::npos) << out;
    }

    // The checks changed nothing the run does.
    for (const char *file : {"/r.p", "/r.t"})
        EXPECT_EQ(FirstDifference(ReadFileText(checkedDir + file), ReadFileText(plainDir + file)), "") << file;
}

// Two DNA partitions of 150 sites with rate multipliers and every
// substitution parameter unlinked.
const char *const kTwoDnaPartitions =
    "charset first = 1-150;\ncharset second = 151-300;\npartition two = 2: first, second;\nset partition=two;\n"
    "lset applyto=(1) nst=6 rates=invgamma;\nlset applyto=(2) nst=2 rates=gamma;\nprset ratepr=variable;\n"
    "unlink shape=(all) statefreq=(all) revmat=(all) tratio=(all) pinvar=(all);";

// Eight taxa and two protein partitions of 30 sites under the mixed
// amino-acid model with its frequencies unlinked.
const std::string kTwoProteinPartitions =
    "delete 9-12;\nexclude 61-150;\ncharset first = 1-30;\ncharset second = 31-150;\n"
    "partition two = 2: first, second;\nset partition=two;\nlset rates=gamma;\nprset aamodelpr=mixed;\n"
    "unlink statefreq=(all) shape=(all);";

// A calibrated clade (t03 t20 t10 t09) and a calibrated tip under a clock.
const std::string kCalibrations =
    "constraint c1 100 = t03 t20 t10 t09;\ncalibrate c1 = uniform(20,30);\ncalibrate t13 = fixed(5);\n"
    "prset topologypr=constraints(c1) ";

// The same clade and tip under offset-exponential age priors.
const std::string kExponentialCalibrations =
    "constraint c1 100 = t03 t20 t10 t09;\ncalibrate c1 = offsetexponential(20,0.2);\n"
    "calibrate t13 = offsetexponential(5,1);\nprset topologypr=constraints(c1) ";

// The moves on unrooted trees that are off by default: the branch multiplier
// and node slider, and the experimental topology moves but the biased SPR,
// which needs parsimony sets that no run builds.
const std::vector<int> kUnrootedRowsOff = {4, 7, 8, 10, 12, 13, 14, 15, 22, 32, 34, 35, 36, 37, 50};

INSTANTIATE_TEST_SUITE_P(
    Models, WholeRunIdentity,
    ::testing::Values(
        IdentityCase{"GtrInvgammaAndHkyGammaWithRateMultipliers", "likelihood/vector_run_dna.nex", kTwoDnaPartitions,
                     "nruns=1 nchains=1", 3000},
        IdentityCase{"ProteinMixedModelGamma", "likelihood/vector_run_prot.nex", kTwoProteinPartitions,
                     "nruns=1 nchains=1", 1000},
        IdentityCase{"ProteinMixedModelOneDivisionCovarion", "likelihood/vector_run_prot.nex",
                     kTwoProteinPartitions + "\nlset applyto=(2) covarion=yes;", "nruns=1 nchains=1", 500},
        IdentityCase{"CodonNy98", "likelihood/vector_run_codon.nex", "delete 7-10;\nlset nucmodel=codon omegavar=ny98;",
                     "nruns=1 nchains=1", 200},
        IdentityCase{"CodonM3", "likelihood/vector_run_codon.nex",
                     "delete 7-10;\nlset nucmodel=codon omegavar=m3;", "nruns=1 nchains=1", 200},
        IdentityCase{"DnaCovarionGamma", "likelihood/vector_run_dna.nex", "lset nst=2 rates=gamma covarion=yes;",
                     "nruns=1 nchains=1", 2000},
        IdentityCase{"RestrictionGamma", "examples/restriction.nex", "lset rates=gamma;", "nruns=1 nchains=1", 3000},
        IdentityCase{"StandardOrderedAndMultistate", "examples/standard.nex",
                     "ctype ordered: 1-3;\nlset rates=gamma;\nprset symdirihyperpr=exponential(1);",
                     "nruns=1 nchains=1", 3000},
        IdentityCase{"DnaStandardRestrictionWithRateMultipliers", "examples/mixed.nex",
                     "lset rates=gamma;\nprset ratepr=variable;\nunlink shape=(all);",
                     "nruns=1 nchains=1", 3000},
        IdentityCase{"AutocorrelatedGammaInTwoPartitions", "likelihood/vector_run_dna.nex",
                     "charset first = 1-150;\ncharset second = 151-300;\npartition two = 2: first, second;\n"
                     "set partition=two;\nlset rates=adgamma;",
                     "nruns=1 nchains=1", 2000},
        IdentityCase{"BirthDeathClockCalibrated", "likelihood/vector_run_dna.nex",
                     kCalibrations + "brlenspr=clock:birthdeath;\nlset nst=2 rates=gamma;", "nruns=1 nchains=1",
                     3000},
        IdentityCase{"CoalescentClockCalibrated", "likelihood/vector_run_dna.nex",
                     kCalibrations + "brlenspr=clock:coalescence;\nlset nst=2;", "nruns=1 nchains=1", 3000},
        IdentityCase{"DefaultMovesFourHeatedChains", "likelihood/vector_run_dna.nex", kTwoDnaPartitions,
                     "nruns=1 nchains=4", 2000},
        IdentityCase{"DefaultMovesFourHeatedChainsReweighted", "likelihood/vector_run_dna.nex", kTwoDnaPartitions,
                     "nruns=1 nchains=4 reweight=(20,20)", 2000},
        IdentityCase{"ProteinFourHeatedChainsReweighted", "likelihood/vector_run_prot.nex", kTwoProteinPartitions,
                     "nruns=2 nchains=4 reweight=(20,20)", 300},
        // The priors of the moves whose ratios are not zero: omega(-) under
        // Beta(2, 5), omega(+) - 1 under Exponential(0.5), the class
        // frequencies under Dirichlet(2, 3, 5); the M3 omegas under
        // 36 / (1 + w1 + w2 + w3)^4; M10's class frequencies; one omega,
        // whose density is not flat even under the default (1, 1), with
        // heated chains, and under Beta(2, 3), each with the multiplier as
        // well.
        IdentityCase{"CodonNy98BetaExponentialDirichlet", "likelihood/vector_run_codon.nex",
                     "delete 7-10;\nlset nucmodel=codon omegavar=ny98;\n"
                     "prset ny98omega1pr=beta(2,5) ny98omega3pr=exponential(0.5) codoncatfreqs=dirichlet(2,3,5);",
                     "nruns=1 nchains=1", 300},
        IdentityCase{"CodonM3DirichletFrequencies", "likelihood/vector_run_codon.nex",
                     "delete 7-10;\nlset nucmodel=codon omegavar=m3;\nprset codoncatfreqs=dirichlet(2,3,5);",
                     "nruns=1 nchains=2", 300},
        IdentityCase{"CodonM10DirichletFrequencies", "likelihood/vector_run_codon.nex",
                     "delete 7-10;\nlset nucmodel=codon omegavar=m10;\nprset codoncatfreqs=dirichlet(2,3,1);",
                     "nruns=1 nchains=1", 200},
        IdentityCase{"CodonOmegaDefaultPriorWithMultiplierHeatedChains", "likelihood/vector_run_codon.nex",
                     "delete 7-10;\nlset nucmodel=codon;", "nruns=1 nchains=2", 300, {25}},
        IdentityCase{"CodonOmegaBetaPriorWithMultiplier", "likelihood/vector_run_codon.nex",
                     "delete 7-10;\nlset nucmodel=codon;\nprset omegapr=dirichlet(2,3);", "nruns=1 nchains=1", 300,
                     {25}},
        // The symmetric Dirichlet of the multistate frequencies under a
        // uniform and under a fixed hyperparameter, with heated chains.
        IdentityCase{"StandardUniformHyperpriorHeatedChains", "examples/standard.nex",
                     "lset rates=gamma;\nprset symdirihyperpr=uniform(0.5,5);", "nruns=1 nchains=3", 3000},
        IdentityCase{"StandardFixedHyperprior", "examples/standard.nex", "prset symdirihyperpr=fixed(2);",
                     "nruns=1 nchains=1", 2000},
        IdentityCase{"RateMultipliersDirichlet", "examples/mixed.nex",
                     "lset rates=gamma;\nprset ratepr=dirichlet(2,3,4);\nunlink shape=(all);", "nruns=1 nchains=2",
                     3000},
        IdentityCase{"DnaCovarionExponentialSwitchRatesAndShape", "likelihood/vector_run_dna.nex",
                     "lset nst=2 rates=gamma covarion=yes;\nprset covswitchpr=exponential(2) shapepr=exponential(1.5);",
                     "nruns=1 nchains=1", 2000, {46}},
        // Every move on unrooted trees, under both branch-length priors.
        IdentityCase{"UnrootedMovesOffByDefaultExponentialBranchLengths", "likelihood/vector_run_dna.nex",
                     "lset nst=2 rates=gamma;", "nruns=1 nchains=2", 4000, kUnrootedRowsOff},
        IdentityCase{"UnrootedMovesOffByDefaultUniformBranchLengths", "likelihood/vector_run_dna.nex",
                     "prset brlenspr=unconstrained:uniform(0,10);", "nruns=1 nchains=1", 3000, kUnrootedRowsOff},
        // Clock trees with the moves that are off by default: the clock LOCAL,
        // the clock SPR along a path, the rate multipliers of the
        // birth-death prior; a gamma tree-height prior, offset-exponential
        // calibrations, a normal and a uniform growth rate whose interval
        // leaves out 0.
        IdentityCase{"ClockUniformGammaHeight", "likelihood/vector_run_dna.nex",
                     "prset brlenspr=clock:uniform treeheightpr=gamma(2,3);\nlset nst=2;", "nruns=1 nchains=2", 3000,
                     {19, 42}},
        IdentityCase{"BirthDeathClockExponentialCalibrations", "likelihood/vector_run_dna.nex",
                     kExponentialCalibrations +
                         "brlenspr=clock:birthdeath speciationpr=exponential(2) extinctionpr=exponential(3) "
                         "sampleprob=0.5;\nlset nst=2;",
                     "nruns=1 nchains=2", 3000, {6, 19, 41}},
        // A calibrated pair whose sister clade may be older, where the clock
        // LOCAL once moved the pair's node; without data, so that the moves
        // are accepted often.
        IdentityCase{"BirthDeathExponentialPairCalibrationWithoutData", "likelihood/vector_run_dna.nex",
                     "constraint c1 100 = t03 t20;\ncalibrate c1 = offsetexponential(1,2);\n"
                     "prset topologypr=constraints(c1) brlenspr=clock:birthdeath;",
                     "nruns=1 nchains=1 data=no", 100000, {19}},
        IdentityCase{"CoalescentNormalGrowth", "likelihood/vector_run_dna.nex",
                     "prset brlenspr=clock:coalescence thetapr=exponential(2) growthpr=normal(1,2);\nlset nst=2;",
                     "nruns=1 nchains=1", 3000, {19}},
        IdentityCase{"CoalescentUniformGrowthAboveZero", "likelihood/vector_run_dna.nex",
                     "prset brlenspr=clock:coalescence growthpr=uniform(0.5,3);", "nruns=1 nchains=1", 2000}),
    [](const ::testing::TestParamInfo<IdentityCase> &i) { return std::string(i.param.name); });

}  // namespace
