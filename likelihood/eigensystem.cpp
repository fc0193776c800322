// The eigen systems of a division's rate matrices, per chain and state copy,
// from which the general transition-probability members sum their matrices.
#include "likelihood/likelihood.h"

#include "mcmc/mcmc.h"
#include "numeric/numeric.h"

#include <vector>

double **cijks = nullptr;
int cijkRowSize = 0;

// The largest number of states of a standard character.
static constexpr int MAX_STD_STATES = 10;

int CalcEigenSystem(int n, double **q, double *system)
{
    std::vector<double> lambdaRe(n), lambdaIm(n);
    double **evec = AllocateSquareDoubleMatrix(n);
    double **invEvec = AllocateSquareDoubleMatrix(n);
    Complex **cEvec = AllocateSquareComplexMatrix(n);
    Complex **cInvEvec = AllocateSquareComplexMatrix(n);

    int isComplex = GetEigens(n, q, lambdaRe.data(), lambdaIm.data(), evec, invEvec, cEvec, cInvEvec);
    if (isComplex) {
        LogPrint("%s   ERROR: Complex eigenvalues found!\n", indent);
    } else {
        for (int k = 0; k < n; k++) {
            system[k] = lambdaRe[k];
            system[n + k] = lambdaIm[k];
        }
        PrecalcEigenProducts(n, system + 2 * n, evec, invEvec);
    }

    FreeSquareDoubleMatrix(evec);
    FreeSquareDoubleMatrix(invEvec);
    FreeSquareComplexMatrix(cEvec);
    FreeSquareComplexMatrix(cInvEvec);
    return isComplex ? 1 : 0;
}

namespace {

// Square work matrices of one side, released when the update ends.
struct WorkMatrices {
    std::vector<double **> q;
    WorkMatrices(int count, int side)
    {
        for (int j = 0; j < count; j++)
            q.push_back(AllocateSquareDoubleMatrix(side));
    }
    ~WorkMatrices()
    {
        for (double **m : q)
            FreeSquareDoubleMatrix(m);
    }
};

// The systems of a nucleotide or amino-acid division into buffer, one per
// eigen system. 0, or 1 after a message.
int UpdateModelSystems(int division, int chain, double *buffer)
{
    ModelInfo *m = &modelInfo[division];
    int state = curState[chain];
    int n = m->numModelStates;
    int parts = m->nCijkParts;
    int isNucleotide = (m->dataType == DNA || m->dataType == RNA);
    int isCodon = isNucleotide && m->nucModel == 2;
    int isCodonMixture = isCodon && m->numOmegaCats > 1;

    // The value each system is built with.
    std::vector<double> values(parts, 1.0);
    const double *weights = nullptr;
    if (isCodon) {
        if (m->omega != nullptr) {
            const double *omegas = GetParamVals(m->omega, chain, state);
            for (int j = 0; j < parts; j++)
                values[j] = omegas[j];
            if (isCodonMixture)
                weights = GetParamSubVals(m->omega, chain, state);
        }
    } else if (parts >= 2 && m->shape != nullptr) {
        // covarion with one system per gamma category
        const double *rates = GetParamSubVals(m->shape, chain, state);
        for (int j = 0; j < parts; j++)
            values[j] = rates[j];
    }

    WorkMatrices work(parts, n);
    double total = 0.0;
    for (int j = 0; j < parts; j++) {
        if (isNucleotide) {
            double nonsyn = 1.0, syn = 1.0;
            BuildNucleotideQMatrix(work.q[j], n, chain, division, values[j], &nonsyn, &syn);
            if (isCodonMixture)
                total += weights[j] * (syn + nonsyn);
        } else if (BuildAminoAcidQMatrix(work.q[j], n, chain, division, values[j])) {
            return 1;
        }
    }
    if (isCodonMixture) {
        // one scale for the whole mixture, so that its mean rate is 1
        for (int j = 0; j < parts; j++)
            for (int r = 0; r < n; r++)
                for (int c = 0; c < n; c++)
                    work.q[j][r][c] /= total;
    }

    int systemLength = m->cijkLength / parts;
    for (int j = 0; j < parts; j++)
        if (CalcEigenSystem(n, work.q[j], buffer + j * systemLength))
            return 1;
    return 0;
}

// The systems of a standard division: one per character of more than two
// states, unordered or ordered, in character order, built from the
// character's own frequencies (its bsIndex among the sub-values of the
// state-frequency parameter). 0, or 1 after a message.
int UpdateStandardSystems(int division, int chain, double *buffer)
{
    ModelInfo *m = &modelInfo[division];
    if (m->stateFreq == nullptr) {
        LogPrint("%s   ERROR: Should not be updating cijks!\n", indent);
        return 1;
    }
    const double *freqs = GetParamSubVals(m->stateFreq, chain, curState[chain]);
    WorkMatrices work(1, MAX_STD_STATES);
    double *next = buffer;
    for (int c = 0; c < m->numChars; c++) {
        int k = m->nStates[c];
        if (k <= 2 || (m->stdType[c] != 0 && m->stdType[c] != 1))
            continue;
        BuildStandardQMatrix(work.q[0], k, freqs + m->bsIndex[c], m->stdType[c] == 1);
        if (CalcEigenSystem(k, work.q[0], next))
            return 1;
        next += k * k * k + 2 * k;
    }
    return 0;
}

} // namespace

int UpdateEigenSystem(int division, int chain)
{
    ModelInfo *m = &modelInfo[division];
    if (m->cijkLength < 1)
        return 0;

    // Write into the other buffer, so that the systems the state copy had
    // stay intact until the new ones are complete.
    int state = curState[chain];
    int oldIndex = m->cijkIndex[chain][state];
    int newIndex = 1 - oldIndex;
    double *buffer = cijks[chain] + newIndex * cijkRowSize + m->cijkStart;

    int failed;
    if (m->dataType == DNA || m->dataType == RNA || m->dataType == PROTEIN) {
        failed = UpdateModelSystems(division, chain, buffer);
    } else if (m->dataType == STANDARD) {
        failed = UpdateStandardSystems(division, chain, buffer);
    } else {
        LogPrint("%s   ERROR: Should not be updating cijks!\n", indent);
        failed = 1;
    }
    if (failed)
        return 1;

    m->cijkIndex[chain][state] = newIndex;
    m->upDateCijk[chain][state] = 0;
    return 0;
}
