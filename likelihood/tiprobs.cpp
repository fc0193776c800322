// Transition probabilities of one branch for every rate category of a
// division: from eigen systems, or by the closed forms of the F81, HKY85,
// two-state and equal-frequency standard models.
#include "likelihood/likelihood.h"

#include "mcmc/mcmc.h"
#include "model/model.h"

#include <cmath>

float **tiProbs = nullptr;
int tiProbRowSize = 0;

// ---------------------------------------------------------------------------
// Matrices over an effective length
// ---------------------------------------------------------------------------
// Every entry is computed in double and stored as a float; rounding can make
// a probability near 0 slightly negative, which is stored as 0.
static inline float StoredProbability(double value)
{
    return value < 0.0 ? 0.0f : (float)value;
}

void TiProbsFromEigenSystem(int n, const double *system, double t, float *p)
{
    const double *lambda = system;
    const double *c = system + 2 * n;
    double e[MAX_EIGEN_STATES];
    for (int k = 0; k < n; k++)
        e[k] = std::exp(lambda[k] * t);
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            double sum = 0.0;
            const double *cij = c + (i * n + j) * n;
            for (int k = 0; k < n; k++)
                sum += cij[k] * e[k];
            p[i * n + j] = StoredProbability(sum);
        }
    }
}

void TiProbsKernel(int n, const double *system, int nCats, const double *t, float *p)
{
    for (int c = 0; c < nCats; c++)
        TiProbsFromEigenSystem(n, system, t[c], p + (size_t)c * n * n);
}

void TiProbsF81Matrix(const double *pi, double t, float *p)
{
    double beta = 1.0 / (2.0 * (pi[0] * pi[2] + pi[1] * pi[3] + (pi[0] + pi[2]) * (pi[1] + pi[3])));
    double e = std::exp(-beta * t);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            p[i * 4 + j] = StoredProbability((i == j) ? pi[i] + (1.0 - pi[i]) * e : pi[j] * (1.0 - e));
}

void TiProbsHkyMatrix(const double *pi, double kappa, double t, float *p)
{
    double purines = pi[0] + pi[2], pyrimidines = pi[1] + pi[3];
    double beta = 1.0 / (2.0 * ((pi[0] * pi[2] + pi[1] * pi[3]) * kappa + purines * pyrimidines));
    double e1 = std::exp(-beta * t);
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            double bigPiJ = (j == 0 || j == 2) ? purines : pyrimidines;
            double e2 = std::exp(-beta * t * (1.0 + bigPiJ * (kappa - 1.0)));
            double value;
            if (i == j)
                value = pi[i] + pi[i] * (1.0 / bigPiJ - 1.0) * e1 + ((bigPiJ - pi[i]) / bigPiJ) * e2;
            else if ((i + j) % 2 == 0)       // A-G and C-T
                value = pi[j] + pi[j] * (1.0 / bigPiJ - 1.0) * e1 - (pi[j] / bigPiJ) * e2;
            else
                value = pi[j] * (1.0 - e1);
            p[i * 4 + j] = StoredProbability(value);
        }
    }
}

void TiProbsTwoStateMatrix(double pi0, double pi1, double t, float *p)
{
    double e = std::exp(-t / (2.0 * pi0 * pi1));
    p[0] = StoredProbability(pi0 + pi1 * e);
    p[1] = StoredProbability(pi1 * (1.0 - e));
    p[2] = StoredProbability(pi0 * (1.0 - e));
    p[3] = StoredProbability(pi1 + pi0 * e);
}

void TiProbsEqualUnorderedMatrix(int k, double t, float *p)
{
    double e = std::exp(-t * k / (k - 1.0));
    double same = 1.0 / k + ((k - 1.0) / k) * e;
    double other = (1.0 / k) * (1.0 - e);
    for (int i = 0; i < k; i++)
        for (int j = 0; j < k; j++)
            p[i * k + j] = StoredProbability((i == j) ? same : other);
}

// The chain on 0..k-1 whose neighbours exchange at rate k / (2 (k - 1)) is
// symmetric; its eigenvectors are the cosines v_m(i) = cos(pi m (i + 1/2) / k)
// with eigenvalues -rate (2 - 2 cos(pi m / k)).
void TiProbsEqualOrderedMatrix(int k, double t, float *p)
{
    double rate = k / (2.0 * (k - 1.0));
    double v[10][10], e[10];
    for (int m = 0; m < k; m++) {
        double norm = 0.0;
        for (int i = 0; i < k; i++) {
            v[m][i] = std::cos(M_PI * m * (i + 0.5) / k);
            norm += v[m][i] * v[m][i];
        }
        norm = std::sqrt(norm);
        for (int i = 0; i < k; i++)
            v[m][i] /= norm;
        e[m] = std::exp(-rate * (2.0 - 2.0 * std::cos(M_PI * m / k)) * t);
    }
    for (int i = 0; i < k; i++) {
        for (int j = 0; j < k; j++) {
            double sum = 0.0;
            for (int m = 0; m < k; m++)
                sum += v[m][i] * v[m][j] * e[m];
            p[i * k + j] = StoredProbability(sum);
        }
    }
}

// ---------------------------------------------------------------------------
// The slot members
// ---------------------------------------------------------------------------
namespace {

// The node's current transition-probability part of the division.
float *OutputPart(TreeNode *p, int division, int chain)
{
    int bit = (p->tiSpace[division / 32] >> (division % 32)) & 1;
    return tiProbs[chain] + (size_t)(2 * p->index + bit) * tiProbRowSize + modelInfo[division].tiProbStart;
}

// The rate of each gamma category (one category of rate 1 without a shape).
struct CategoryRates {
    const double *rate;
    int count;
};

CategoryRates RatesOf(int division, int chain)
{
    static const double one = 1.0;
    const ModelInfo *m = &modelInfo[division];
    if (m->shape == nullptr)
        return {&one, 1};
    return {GetParamSubVals(m->shape, chain, curState[chain]), m->numGammaCats};
}

// m: the division's rate multiplier, divided by 1 - pinvar when it has a
// proportion of invariable sites. 0, or 1 when that proportion leaves no
// variable site.
int RateFactor(int division, int chain, double *factor)
{
    const ModelInfo *m = &modelInfo[division];
    *factor = GetRate(division, chain);
    if (m->pInvar != nullptr) {
        double pinvar = GetParamVals(m->pInvar, chain, curState[chain])[0];
        if (!(pinvar < 1.0))
            return 1;
        *factor = *factor / (1.0 - pinvar);
    }
    return 0;
}

// The length factor of the eigen-system members: codons and doublets count
// their branch lengths per nucleotide.
double LengthFactor(int division)
{
    const ModelInfo *m = &modelInfo[division];
    if (m->dataType == DNA || m->dataType == RNA) {
        if (m->nucModel == 1)
            return 2.0;
        if (m->nucModel == 2)
            return 3.0;
    }
    return 1.0;
}

// The division's eigen systems of the chain's current state copy, rebuilt
// first when marked. nullptr when the rebuild failed.
const double *CurrentEigenSystems(int division, int chain)
{
    ModelInfo *m = &modelInfo[division];
    int state = curState[chain];
    if (m->upDateCijk[chain][state] == 1 && UpdateEigenSystem(division, chain))
        return nullptr;
    return cijks[chain] + m->cijkIndex[chain][state] * cijkRowSize + m->cijkStart;
}

} // namespace

int TiProbs_Generic(TreeNode *p, int division, int chain)
{
    const ModelInfo *m = &modelInfo[division];
    double factor;
    if (RateFactor(division, chain, &factor))
        return 1;
    const double *system = CurrentEigenSystems(division, chain);
    if (system == nullptr)
        return 1;

    int n = m->numModelStates;
    double f = LengthFactor(division);
    CategoryRates rates = RatesOf(division, chain);
    float *out = OutputPart(p, division, chain);
    // Four categories at a time through the kernel set.
    for (int c0 = 0; c0 < rates.count; c0 += 4) {
        int count = rates.count - c0 < 4 ? rates.count - c0 : 4;
        double t[4];
        for (int c = 0; c < count; c++)
            t[c] = p->length * rates.rate[c0 + c] * factor * f;
        likeKernels.tiProbs(n, system, count, t, out + (size_t)c0 * n * n);
    }
    return 0;
}

int TiProbs_GenericMultiCijk(TreeNode *p, int division, int chain)
{
    const ModelInfo *m = &modelInfo[division];
    double factor;
    if (RateFactor(division, chain, &factor))
        return 1;
    const double *systems = CurrentEigenSystems(division, chain);
    if (systems == nullptr)
        return 1;

    int n = m->numModelStates;
    int systemLength = m->cijkLength / m->nCijkParts;
    double t = p->length * factor * LengthFactor(division);
    float *out = OutputPart(p, division, chain);
    for (int j = 0; j < m->nCijkParts; j++)
        TiProbsFromEigenSystem(n, systems + j * systemLength, t, out + j * n * n);
    return 0;
}

int TiProbs_F81(TreeNode *p, int division, int chain)
{
    const ModelInfo *m = &modelInfo[division];
    double factor;
    if (RateFactor(division, chain, &factor))
        return 1;
    const double *pi = GetParamSubVals(m->stateFreq, chain, curState[chain]);
    CategoryRates rates = RatesOf(division, chain);
    float *out = OutputPart(p, division, chain);
    for (int c = 0; c < rates.count; c++)
        TiProbsF81Matrix(pi, p->length * rates.rate[c] * factor, out + c * 16);
    return 0;
}

int TiProbs_HKY(TreeNode *p, int division, int chain)
{
    const ModelInfo *m = &modelInfo[division];
    double factor;
    if (RateFactor(division, chain, &factor))
        return 1;
    int state = curState[chain];
    const double *pi = GetParamSubVals(m->stateFreq, chain, state);
    double kappa = GetParamVals(m->tRatio, chain, state)[0];
    CategoryRates rates = RatesOf(division, chain);
    float *out = OutputPart(p, division, chain);
    for (int c = 0; c < rates.count; c++)
        TiProbsHkyMatrix(pi, kappa, p->length * rates.rate[c] * factor, out + c * 16);
    return 0;
}

int TiProbs_Restriction(TreeNode *p, int division, int chain)
{
    const ModelInfo *m = &modelInfo[division];
    const double *pi = GetParamSubVals(m->stateFreq, chain, curState[chain]);
    double rate = GetRate(division, chain);
    CategoryRates rates = RatesOf(division, chain);
    float *out = OutputPart(p, division, chain);
    for (int c = 0; c < rates.count; c++)
        TiProbsTwoStateMatrix(pi[0], pi[1], p->length * rates.rate[c] * rate, out + c * 4);
    return 0;
}

int TiProbs_JC(TreeNode *p, int division, int chain)
{
    CategoryRates rates = RatesOf(division, chain);
    float *out = OutputPart(p, division, chain);
    for (int c = 0; c < rates.count; c++)
        TiProbsEqualUnorderedMatrix(4, p->length * rates.rate[c], out + c * 16);
    return 0;
}

int TiProbs_Standard(TreeNode *p, int division, int chain)
{
    const ModelInfo *m = &modelInfo[division];
    int state = curState[chain];
    double rate = GetRate(division, chain);
    CategoryRates rates = RatesOf(division, chain);
    int nCats = rates.count;
    float *out = OutputPart(p, division, chain);

    if (m->stateFreq == nullptr || m->stateFreq->paramSubtype == SYMPI_EQUAL) {
        // Equal frequencies: one block per state count and ordering, in the
        // order of the table of needed shapes, each holding its categories.
        float *next = out;
        for (int k = 2; k <= 10; k++) {
            if (!m->isTiNeeded[k - 2])
                continue;
            for (int c = 0; c < nCats; c++, next += k * k)
                TiProbsEqualUnorderedMatrix(k, p->length * rates.rate[c] * rate, next);
        }
        for (int k = 3; k <= 6; k++) {
            if (!m->isTiNeeded[k + 6])
                continue;
            for (int c = 0; c < nCats; c++, next += k * k)
                TiProbsEqualOrderedMatrix(k, p->length * rates.rate[c] * rate, next);
        }
        return 0;
    }

    // Own frequencies. The eigen systems come first, so that a failure
    // leaves the whole part unwritten.
    const double *systems = nullptr;
    if (m->cijkLength > 0) {
        systems = CurrentEigenSystems(division, chain);
        if (systems == nullptr)
            return 1;
    }
    const double *freqs = GetParamSubVals(m->stateFreq, chain, state);

    // The two-state characters share one block: the beta categories, each
    // with its gamma categories.
    if (m->isTiNeeded[0]) {
        int start = 0;
        for (int i = 0; i < m->numChars; i++) {
            if (m->nStates[i] == 2) {
                start = m->tiIndex[i];
                break;
            }
        }
        float *next = out + start;
        for (int b = 0; b < m->numBetaCats; b++)
            for (int c = 0; c < nCats; c++, next += 4)
                TiProbsTwoStateMatrix(freqs[2 * b], freqs[2 * b + 1], p->length * rates.rate[c] * rate, next);
    }

    // Every character with its own eigen system has its own block at its
    // tiIndex, so that no character reads another's matrices.
    if (systems != nullptr) {
        const double *system = systems;
        for (int i = 0; i < m->numChars; i++) {
            int k = m->nStates[i];
            if (k <= 2 || (m->stdType[i] != 0 && m->stdType[i] != 1))
                continue;
            float *block = out + m->tiIndex[i];
            for (int c = 0; c < nCats; c++)
                TiProbsFromEigenSystem(k, system, p->length * rates.rate[c] * rate, block + c * k * k);
            system += k * k * k + 2 * k;
        }
    }
    return 0;
}

int CheckPinvarValues()
{
    for (int d = 0; d < numCurrentDivisions; d++) {
        const ModelInfo *m = &modelInfo[d];
        if (m->pInvar == nullptr)
            continue;
        for (int chain = 0; chain < numLocalChains; chain++) {
            double pinvar = GetParamVals(m->pInvar, chain, curState[chain])[0];
            if (!(pinvar < 1.0)) {
                LogPrint("%s   The proportion of invariable sites of division %d is %lf: no site could\n",
                         indent, d + 1, pinvar);
                LogPrint("%s   change, and the likelihood cannot be computed. Use a proportion below 1.0\n",
                         indent);
                return 1;
            }
        }
    }
    return 0;
}
