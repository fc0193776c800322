// The Dirichlet proposals: a vector of proportions redrawn from a Dirichlet
// distribution centred on the current one (division rate multipliers,
// exchangeabilities, state frequencies, the frequencies of one multistate
// standard character, and the rate ratio seen as a pair of proportions).
#include "proposals/proposals.h"

#include "likelihood/likelihood.h"
#include "model/model.h"
#include "numeric/numeric.h"
#include "shell/shell.h"

#include <cmath>

namespace {

// The floors under which a drawn proportion is raised.
constexpr double SINGLE_FLOOR = (double)0.000001f;
constexpr double DOUBLE_FLOOR = 0.0001;

// The capacities of the local vectors: one entry per division, the 190
// exchangeabilities of an amino-acid matrix, the states of any model (61
// codons at most), the states of a multistate standard character.
constexpr int MAX_RATEMULT = MAX_NUM_DIVS;
constexpr int MAX_REVMAT = 200;
constexpr int MAX_FREQS = 200;
constexpr int MAX_SYMPI_STATES = 10;

// ln of the Dirichlet density of z with parameters b; the sum of b formed
// from the entries.
double LnDirichletDensity(const double *z, const double *b, int n)
{
    double sumB = 0.0;
    for (int i = 0; i < n; i++)
        sumB += b[i];
    double lnD = LnGamma(sumB);
    for (int i = 0; i < n; i++)
        lnD -= LnGamma(b[i]);
    for (int i = 0; i < n; i++)
        lnD += (b[i] - 1.0) * std::log(z[i]);
    return lnD;
}

// The common steps: y drawn from Dirichlet(alpha x), floored and
// renormalised; the log proposal ratio ln D(x | alpha y) - ln D(y | alpha x).
double DirichletStep(const double *x, double alpha, double floor, int n, int *seed, double *y)
{
    double a[MAX_REVMAT] = {};
    for (int i = 0; i < n; i++)
        a[i] = alpha * x[i];
    DirichletRandomVariable(a, y, n, seed);
    double sum = 0.0;
    for (int i = 0; i < n; i++) {
        if (y[i] < floor)
            y[i] = floor;
        sum += y[i];
    }
    for (int i = 0; i < n; i++)
        y[i] /= sum;
    double back[MAX_REVMAT];
    for (int i = 0; i < n; i++)
        back[i] = alpha * y[i];
    return LnDirichletDensity(x, back, n) - LnDirichletDensity(y, a, n);
}

// Sum (p_i - 1) (ln y_i - ln x_i), the ratio of the Dirichlet prior with
// parameters p_i, formed as two sums.
double DirichletPriorRatio(const double *x, const double *y, const double *p, int n)
{
    double lnNew = 0.0, lnOld = 0.0;
    for (int i = 0; i < n; i++)
        lnNew += (p[i] - 1.0) * std::log(y[i]);
    for (int i = 0; i < n; i++)
        lnOld += (p[i] - 1.0) * std::log(x[i]);
    return lnNew - lnOld;
}

}  // namespace

int Move_RateMult_Dir(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                      double *mvp)
{
    const double alpha = mvp[0];
    const int n = param->nValues;
    if (n < 2 || n > MAX_RATEMULT || param->nSubValues < 3 * n)
        return 1;
    double *value = GetParamVals(param, chain, curState[chain]);
    double *sub = GetParamSubVals(param, chain, curState[chain]);
    const double *weight = sub;
    double *rate = sub + n;
    const double *prior = sub + 2 * n;

    double x[MAX_RATEMULT], y[MAX_RATEMULT];
    double sum = 0.0;
    for (int i = 0; i < n; i++)
        sum += rate[i];
    for (int i = 0; i < n; i++)
        x[i] = rate[i] / sum;

    *lnProposalRatio = DirichletStep(x, alpha, SINGLE_FLOOR, n, seed, y);
    *lnPriorRatio = DirichletPriorRatio(x, y, prior, n);

    // Rates relative to the first division, whose own stays 1.
    for (int i = 1; i < n; i++)
        rate[i] = y[i] / y[0];
    // The multipliers keep a mean of 1 weighted by the characters.
    double sumW = 0.0, sumWR = 0.0;
    for (int i = 0; i < n; i++) {
        sumW += weight[i];
        sumWR += weight[i] * rate[i];
    }
    for (int i = 0; i < n; i++)
        value[i] = rate[i] * sumW / sumWR;

    MarkParamTreesForUpdate(param, chain);
    MarkParamCijkForUpdate(param, chain, 1);
    return 0;
}

int Move_Revmat_Dir(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                    double *mvp)
{
    const int n = param->nValues;
    if (n < 2 || n > MAX_REVMAT)
        return 1;
    const ModelParams *m = &modelParams[param->relParts[0]];
    const int isProtein = m->dataType == PROTEIN ? 1 : 0;
    // Amino-acid exchangeabilities are many and small: the same tuning
    // value takes steps a thousand times more concentrated.
    const double alpha = isProtein == 1 ? mvp[0] * 1000.0 : mvp[0];
    const double *prior = isProtein == 1 ? m->aarevmatDirichlet : m->revmatDirichlet;
    double *value = GetParamVals(param, chain, curState[chain]);

    double x[MAX_REVMAT], y[MAX_REVMAT];
    for (int i = 0; i < n; i++)
        x[i] = value[i];
    *lnProposalRatio = DirichletStep(x, alpha, SINGLE_FLOOR, n, seed, y);
    *lnPriorRatio = DirichletPriorRatio(x, y, prior, n);
    for (int i = 0; i < n; i++)
        value[i] = y[i];

    MarkParamTreesForUpdate(param, chain);
    MarkParamCijkForUpdate(param, chain, 0);
    return 0;
}

int Move_Statefreqs_Dir(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                        double *mvp)
{
    const double alpha = mvp[0];
    const int n = param->nSubValues;
    if (n < 2 || n > MAX_FREQS || param->nValues < n)
        return 1;
    const double *accepted = GetParamSubVals(param, chain, 1 - curState[chain]);
    const double *prior = GetParamVals(param, chain, curState[chain]);
    double *freqs = GetParamSubVals(param, chain, curState[chain]);

    double x[MAX_FREQS], y[MAX_FREQS];
    for (int i = 0; i < n; i++)
        x[i] = accepted[i];
    *lnProposalRatio = DirichletStep(x, alpha, DOUBLE_FLOOR, n, seed, y);
    *lnPriorRatio = DirichletPriorRatio(x, y, prior, n);
    for (int i = 0; i < n; i++)
        freqs[i] = y[i];

    MarkParamTreesForUpdate(param, chain);
    MarkParamCijkForUpdate(param, chain, 0);
    return 0;
}

int Move_SymDirMultistate_Dir(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                              double *mvp)
{
    const double alpha = mvp[0];
    if (param->nSympi < 1)
        return 1;
    const int k = (int)(RandomNumber(seed) * param->nSympi);
    const int n = param->sympinStates[k];
    if (n < 2 || n > MAX_SYMPI_STATES)
        return 1;
    const int start = param->sympiIndex[k];
    const double *accepted = GetParamSubVals(param, chain, 1 - curState[chain]) + start;
    double *freqs = GetParamSubVals(param, chain, curState[chain]) + start;
    const double hyper = GetParamVals(param, chain, curState[chain])[0];

    double x[MAX_SYMPI_STATES], y[MAX_SYMPI_STATES], prior[MAX_SYMPI_STATES];
    for (int i = 0; i < n; i++) {
        x[i] = accepted[i];
        prior[i] = hyper;
    }
    *lnProposalRatio = DirichletStep(x, alpha, DOUBLE_FLOOR, n, seed, y);
    *lnPriorRatio = DirichletPriorRatio(x, y, prior, n);
    for (int i = 0; i < n; i++)
        freqs[i] = y[i];

    MarkParamTreesForUpdate(param, chain);
    MarkParamCijkForUpdate(param, chain, 0);
    return 0;
}

int Move_Tratio_Dir(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                    double *mvp)
{
    const double alpha = mvp[0];
    const ModelParams *m = &modelParams[param->relParts[0]];
    double *value = GetParamVals(param, chain, curState[chain]);
    const double kappa = value[0];

    double x[2], y[2];
    x[0] = kappa / (1.0 + kappa);
    x[1] = 1.0 / (1.0 + kappa);
    *lnProposalRatio = DirichletStep(x, alpha, SINGLE_FLOOR, 2, seed, y);
    *lnPriorRatio = DirichletPriorRatio(x, y, m->tratioBeta, 2);
    value[0] = y[0] / y[1];

    MarkParamTreesForUpdate(param, chain);
    MarkParamCijkForUpdate(param, chain, 0);
    return 0;
}
