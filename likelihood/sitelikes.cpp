// The last step of a division's log likelihood: the conditional likelihoods
// at the first child of the root summed over categories and states with the
// state frequencies, the site scalers added back, the pattern weights, the
// invariable sites and the coding-bias correction. Also the positive-
// selection posteriors and the marking of the scaler nodes.
#include "likelihood/likelihood.h"

#include "mcmc/mcmc.h"

#include <cmath>

// One probability per compressed character, at compCharStart + c. GetSiteCategoryPosteriors fills
// it, so it must point to allocated room before that call.
double *posSelProbs = nullptr;

namespace {

// The division's bit in the node's bit set, 32 divisions to a word: division 37 is bit 5 of word
// 1. ClPart uses it to choose between the node's two rows of conditional likelihoods.
inline int ClBit(const TreeNode *p, int division)
{
    return (p->clSpace[division / 32] >> (division % 32)) & 1;
}

inline const float *ClPart(const TreeNode *p, int division, int chain)
{
    return condLikes[chain][p->index] + (size_t)ClBit(p, division) * condLikeRowSize +
           modelInfo[division].condLikeStart;
}

inline const float *SiteScalers(int division, int chain)
{
    // Scalers are kept in one row of numCompressedChars per state of the chain, so the result
    // changes when curState flips.
    return siteScalers[chain] + (size_t)curState[chain] * numCompressedChars + modelInfo[division].compCharStart;
}

inline const float *Weights(int division, int whichSitePats)
{
    // Row 0 holds the plain weights and the later rows those altered by ReweightCharacters;
    // whichSitePats must be a row that exists.
    return numSitesOfPat + (size_t)whichSitePats * numCompressedChars + modelInfo[division].compCharStart;
}

// The frequencies of the division's model states in the chain's current
// state: the state frequencies, split over the two covarion classes when
// the division has switching rates.
void ModelStateFreqs(int division, int chain, double *freq)
{
    const ModelInfo *m = &modelInfo[division];
    int state = curState[chain];
    const double *pi = GetParamSubVals(m->stateFreq, chain, state);
    int n = m->numModelStates;
    if (m->switchRates != nullptr) {
        const double *sw = GetParamVals(m->switchRates, chain, state);
        // The share of the first class. Rates 1 and 3 give q = 0.25, so a state with frequency 0.4
        // becomes 0.1 in the first half of freq and 0.3 in the second; the total is unchanged.
        double q = sw[0] / (sw[0] + sw[1]);
        int h = n / 2;
        for (int i = 0; i < h; i++) {
            freq[i] = pi[i] * q;
            freq[h + i] = pi[i] * (1.0 - q);
        }
    } else {
        for (int i = 0; i < n; i++)
            freq[i] = pi[i];
    }
}

// Upper limit on numModelStates for the functions here that keep the frequencies in a stack array.
// A model with more states needs a larger value.
constexpr int MAX_FREQS = 200;

// Sum over the categories and states of one character's values times the
// frequencies.
inline double CategorySum(int nCats, int n, const float *cl, const double *freq)
{
    // The sum carries no category weight; the caller multiplies by 1 / nCats.
    double like = 0.0;
    for (int k = 0; k < nCats; k++)
        for (int i = 0; i < n; i++)
            like += cl[k * n + i] * freq[i];
    return like;
}

// Returns 1 so that a caller can pass the result straight on as its own error code.
int WarnSite(int division, int c, double like)
{
    LogPrint("%s   WARNING: In LIKE_EPSILON - for division %d char %d has like = %1.30lf\n", indent, division, c,
             like);
    return 1;
}

// Adds the log likelihood of character c, like being its scaled site
// likelihood; 1 after the warning when it is below LIKE_EPSILON.
inline int AddSite(int division, int c, double like, float scaler, float weight, double *lnL)
{
    // The test comes before the logarithm, so zero or a negative value is never passed to log. The
    // scaler is itself a logarithm, hence it is added, and the weight counts the sites that share
    // the pattern.
    if (like < LIKE_EPSILON)
        return WarnSite(division, c, like);
    *lnL += (std::log(like) + scaler) * weight;
    return 0;
}

// Nuc4 and Generic share everything but the covarion frequencies.
int GammaInvarLikelihood(TreeNode *p, int division, int chain, double *lnL, int whichSitePats)
{
    const ModelInfo *m = &modelInfo[division];
    double freq[MAX_FREQS];
    ModelStateFreqs(division, chain, freq);
    // A null phi tells SumGammaInvarLnL that the division has no invariable sites.
    const double *phi = m->pInvar == nullptr ? nullptr : GetParamVals(m->pInvar, chain, curState[chain]);
    double badLike;
    // The sum returns -1 on success or the index of the first character below the limit, which
    // becomes 0 or 1 for the caller.
    int c = SumGammaInvarLnL(m->numChars, m->numGammaCats, m->numModelStates, ClPart(p, division, chain), freq,
                             phi, m->invCondLikeStart, SiteScalers(division, chain),
                             Weights(division, whichSitePats), lnL, &badLike);
    return c < 0 ? 0 : WarnSite(division, c, badLike);
}

// The frequencies of standard character c of k states, or of its beta
// category j (two states): equal without frequencies of their own.
void StandardFreqs(const ModelInfo *m, int chain, int c, int k, int j, double *freq)
{
    if (m->stateFreq == nullptr || m->stateFreq->paramSubtype == SYMPI_EQUAL) {
        for (int i = 0; i < k; i++)
            freq[i] = 1.0 / k;
        return;
    }
    // bsIndex finds the character's own frequencies. Beta categories follow one another there in
    // pairs, so category 3 starts 6 values further on.
    const double *pi = GetParamSubVals(m->stateFreq, chain, curState[chain]) + m->bsIndex[c] + 2 * j;
    for (int i = 0; i < k; i++)
        freq[i] = pi[i];
}

// The scaled site likelihood of standard character c, its values at cl.
double StandardSite(const ModelInfo *m, int chain, int c, const float *cl, int *count)
{
    int k = m->nStates[c], g = m->numGammaCats, b = m->numBetaCats;
    // Room for ten states, the most a standard character may have here.
    double freq[10];
    // Only two-state characters are summed over beta categories; the others use a single set of
    // frequencies even when b is above 1.
    if (b > 1 && k == 2) {
        double like = 0.0;
        for (int j = 0; j < b; j++) {
            StandardFreqs(m, chain, c, 2, j, freq);
            for (int kk = 0; kk < g; kk++)
                for (int i = 0; i < 2; i++)
                    like += cl[(j * g + kk) * 2 + i] * freq[i];
        }
        *count = b * g * 2;
        // Values are laid out by beta category, then gamma category, then state, and both kinds of
        // category are equally likely. With b = 5 and g = 4 there are 40 values and the factor is
        // 1/20.
        return like * (1.0 / ((double)g * b));
    }
    StandardFreqs(m, chain, c, k, 0, freq);
    *count = g * k;
    return (1.0 / g) * CategorySum(g, k, cl, freq);
}

} // namespace

int Likelihood_Nuc4(TreeNode *p, int division, int chain, double *lnL, int whichSitePats)
{
    return GammaInvarLikelihood(p, division, chain, lnL, whichSitePats);
}

int Likelihood_Generic(TreeNode *p, int division, int chain, double *lnL, int whichSitePats)
{
    return GammaInvarLikelihood(p, division, chain, lnL, whichSitePats);
}

int Likelihood_OmegaMix(TreeNode *p, int division, int chain, double *lnL, int whichSitePats)
{
    const ModelInfo *m = &modelInfo[division];
    double freq[MAX_FREQS];
    ModelStateFreqs(division, chain, freq);
    const double *rho = GetParamSubVals(m->omega, chain, curState[chain]);
    double badLike;
    // rho already gives the categories their proportions, so no division by the number of
    // categories follows.
    int c = SumOmegaMixLnL(m->numChars, m->numOmegaCats, m->numModelStates, ClPart(p, division, chain), freq, rho,
                           SiteScalers(division, chain), Weights(division, whichSitePats), lnL, &badLike);
    return c < 0 ? 0 : WarnSite(division, c, badLike);
}

int Likelihood_Restriction(TreeNode *p, int division, int chain, double *lnL, int whichSitePats)
{
    const ModelInfo *m = &modelInfo[division];
    double freq[2];
    ModelStateFreqs(division, chain, freq);
    double badLike;
    int c = SumRestrictionLnL(m->numChars, m->numDummyChars, m->numGammaCats, ClPart(p, division, chain), freq,
                              SiteScalers(division, chain), Weights(division, whichSitePats),
                              m->numUncompressedChars, lnL, &badLike);
    // -2 means the probability of being observed was too small, not that a character failed;
    // badLike then holds that probability.
    if (c == -2) {
        LogPrint("%s   WARNING: p(Observed) < LIKE_EPSILON - for division %d p(Observed) = %1.30lf\n", indent,
                 division, badLike);
        return 1;
    }
    return c < 0 ? 0 : WarnSite(division, c, badLike);
}

int Likelihood_Standard(TreeNode *p, int division, int chain, double *lnL, int whichSitePats)
{
    *lnL = 0.0;
    const ModelInfo *m = &modelInfo[division];
    const float *cl = ClPart(p, division, chain);
    const float *scalers = SiteScalers(division, chain);
    const float *weights = Weights(division, whichSitePats);

    // Characters differ in their number of values, so a character's start is known only by adding
    // up the counts before it. The dummies must therefore be walked first and in order.
    const float *next = cl;
    double unobserved = 0.0;
    for (int c = 0; c < m->numDummyChars; c++) {
        int count;
        double like = StandardSite(m, chain, c, next, &count);
        // exp undoes the logarithmic scaler: these probabilities are added to each other, so they
        // must be on their true scale.
        unobserved += std::exp((double)scalers[c]) * like;
        next += count;
    }
    // The chance that a character is of a kind that could be recorded. If the dummies sum to 0.2,
    // this is 0.8, and 100 uncompressed characters raise the log likelihood by 100 times 0.223,
    // about 22.3.
    double observed = 1.0 - unobserved;
    if (observed < LIKE_EPSILON)
        observed = LIKE_EPSILON;        // no warning: the correction goes on with the bound
    for (int c = m->numDummyChars; c < m->numChars; c++) {
        int count;
        double like = StandardSite(m, chain, c, next, &count);
        next += count;
        if (AddSite(division, c, like, scalers[c], weights[c], lnL))
            return 1;
    }
    *lnL -= std::log(observed) * m->numUncompressedChars;
    return 0;
}

// Gives no likelihood of its own: lnL stays 0 and the sums per character and gamma category go to
// rateProbs, without category weight or scaler.
int Likelihood_Adgamma(TreeNode *p, int division, int chain, double *lnL, int)
{
    *lnL = 0.0;
    const ModelInfo *m = &modelInfo[division];
    int n = m->numModelStates, g = m->numGammaCats;
    double freq[MAX_FREQS];
    ModelStateFreqs(division, chain, freq);
    const float *cl = ClPart(p, division, chain);
    double *out = rateProbs[chain] + (size_t)curState[chain] * rateProbRowSize + m->rateProbStart;
    for (int c = 0; c < m->numChars; c++) {
        for (int k = 0; k < g; k++, cl += n) {
            double r = 0.0;
            for (int i = 0; i < n; i++)
                r += cl[i] * freq[i];
            // cl moves on by n per category, so it runs through the characters without an index,
            // while the output is indexed by character first.
            out[c * g + k] = r;
        }
    }
    return 0;
}

int GetSiteCategoryPosteriors(TreeNode *p, int division, int chain)
{
    const ModelInfo *m = &modelInfo[division];
    int n = m->numModelStates, r = m->numOmegaCats;
    double freq[MAX_FREQS];
    ModelStateFreqs(division, chain, freq);
    int state = curState[chain];
    const double *omegas = GetParamVals(m->omega, chain, state);
    const double *rho = GetParamSubVals(m->omega, chain, state);
    const float *cl = ClPart(p, division, chain);
    // Limits the number of omega categories to 100.
    double catLike[100];
    for (int c = 0; c < m->numChars; c++, cl += r * n) {
        double total = 0.0;
        for (int k = 0; k < r; k++) {
            double sum = 0.0;
            for (int i = 0; i < n; i++)
                sum += cl[k * n + i] * freq[i];
            // Prior proportion times likelihood. The site scaler is left out because it is the
            // same for the character's categories and cancels in the division by total.
            catLike[k] = rho[k] * sum;
            total += catLike[k];
        }
        // Posterior weight of the categories with omega strictly above 1. Values 0.02, 0.03 and
        // 0.05 for omegas 0.1, 1.0 and 2.5 give 0.05 / 0.10 = 0.5.
        double positive = 0.0;
        for (int k = 0; k < r; k++)
            if (omegas[k] > 1.0)
                positive += catLike[k] / total;
        posSelProbs[m->compCharStart + c] = positive;
    }
    return 0;
}

// Uses x as a count of the interior nodes since the last scaler node, and marks a node as soon as
// the count reaches 2. Only the trees of each chain's current state are marked.
int MarkScalerNodes()
{
    for (int chain = 0; chain < numLocalChains; chain++) {
        for (int t = 0; t < numTrees; t++) {
            Tree *tree = GetTreeFromIndex(t, chain, curState[chain]);
            // Tips start the count at zero and must be set before the interior pass reads them.
            for (int i = 0; i < tree->nNodes; i++) {
                TreeNode *p = tree->allDownPass[i];
                if (p->left == nullptr)
                    p->x = 0;
            }
            for (int i = 0; i < tree->nIntNodes; i++) {
                TreeNode *p = tree->intDownPass[i];
                // Reads both children, so intDownPass must list children before their parents.
                p->x = p->left->x + p->right->x + 1;
                // A node above two tips has x = 1 and is not marked. Its parent with another tip
                // gets 1 + 0 + 1 = 2, is marked and restarts at 0, so the next node up with a tip
                // has 1 again.
                if (p->x >= 2) {
                    p->scalerNode = 1;
                    p->x = 0;
                } else {
                    // Written explicitly so that a mark from an earlier call does not survive.
                    p->scalerNode = 0;
                }
            }
        }
    }
    return 0;
}
