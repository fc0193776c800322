// The moves of the codon models whose omega varies across sites: sliding
// windows on the three ordered omegas of Ny98 and M3, a sliding window on the
// category frequencies, and multipliers on the beta and gamma numbers of M10.
// Every one changes the rate matrices of every omega category, so it marks
// every node of each division's tree and the division's eigen systems.
#include "proposals/proposals.h"

#include "likelihood/likelihood.h"
#include "model/model.h"
#include "numeric/numeric.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// omega(3) of the three-class models is at most this.
constexpr double OMEGA3_MAX = 1000.0;
// The beta and gamma numbers of M10 live in [M10_MIN, M10_MAX], within the
// interval of their uniform prior when they have one, and the gamma's 95%
// point must not exceed GAMMA_POINT_MAX.
constexpr double M10_MIN = 0.05;
constexpr double M10_MAX = 100.0;
constexpr double GAMMA_POINT_MAX = 100.0;

const ModelParams *FirstDivisionSettings(const Param *param)
{
    return &modelParams[param->relParts[0]];
}

bool IsM10(const Param *param)
{
    return param->paramSubtype >= OMEGA_10UUD && param->paramSubtype <= OMEGA_10FFF;
}

bool IsM3(const Param *param)
{
    return param->paramSubtype >= OMEGA_ED && param->paramSubtype <= OMEGA_FF;
}

// The log of the ordered-omega prior 36 / (1 + w1 + w2 + w3)^4 without its
// constant.
double OrderedOmegaLnPrior(double w1, double w2, double w3)
{
    return -4.0 * std::log(1.0 + w1 + w2 + w3);
}

void MarkOmegaChange(Param *param, int chain)
{
    MarkParamTreesForUpdate(param, chain);
    MarkParamCijkForUpdate(param, chain, 0);
}

// (a - 1) ln(x' / x), exactly 0 when a is 1.
double PowerRatio(double a, double oldX, double newX)
{
    return a == 1.0 ? 0.0 : (a - 1.0) * (std::log(newX) - std::log(oldX));
}

// The M10 category probabilities that the likelihood and the eigen systems
// read: the beta weight shared by the beta categories and the gamma weight by
// the gamma categories.
void SpreadM10Weights(double *sub, int nB, int nG)
{
    const int m = nB + nG;
    for (int i = 0; i < nB; i++)
        sub[i] = sub[m] / nB;
    for (int i = nB; i < m; i++)
        sub[i] = sub[m + 1] / nG;
}

}  // namespace

void GetM10Bounds(const Param *param, int isGamma, double *min, double *max)
{
    const ModelParams *m = FirstDivisionSettings(param);
    *min = M10_MIN;
    *max = M10_MAX;
    if (strcmp(isGamma ? m->m10gammapr : m->m10betapr, "Uniform") == 0) {
        const double *bounds = isGamma ? m->m10gammaUniform : m->m10betaUniform;
        *min = MaxDouble(*min, bounds[0]);
        *max = MinDouble(*max, bounds[1]);
    }
}

int Move_OmegaPur(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    (void)lnProposalRatio;
    double *value = GetParamVals(param, chain, curState[chain]);
    const double oldValue = value[0];
    double newValue;
    if (SlidingWindowProposal(oldValue, mvp[0], 0.0, value[1], seed, &newValue) == 1) {
        abortMove = 1;
        return 0;
    }
    value[0] = newValue;
    if (IsM3(param)) {
        *lnPriorRatio = OrderedOmegaLnPrior(newValue, value[1], value[2]) -
                        OrderedOmegaLnPrior(oldValue, value[1], value[2]);
    } else {
        // Ny98: omega(-) under its Beta prior.
        const double *ab = FirstDivisionSettings(param)->ny98omega1Beta;
        *lnPriorRatio = PowerRatio(ab[0], oldValue, newValue) + PowerRatio(ab[1], 1.0 - oldValue, 1.0 - newValue);
    }
    MarkOmegaChange(param, chain);
    return 0;
}

int Move_OmegaNeu(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    (void)lnProposalRatio;
    double *value = GetParamVals(param, chain, curState[chain]);
    const double oldValue = value[1];
    double newValue;
    if (SlidingWindowProposal(oldValue, mvp[0], value[0], value[2], seed, &newValue) == 1) {
        abortMove = 1;
        return 0;
    }
    value[1] = newValue;
    *lnPriorRatio =
        OrderedOmegaLnPrior(value[0], newValue, value[2]) - OrderedOmegaLnPrior(value[0], oldValue, value[2]);
    MarkOmegaChange(param, chain);
    return 0;
}

int Move_OmegaPos(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    (void)lnProposalRatio;
    const ModelParams *m = FirstDivisionSettings(param);
    const int t = param->paramSubtype;
    double *value = GetParamVals(param, chain, curState[chain]);
    const double oldValue = value[2];
    const bool isUniform = t == OMEGA_BUD || t == OMEGA_BUF || t == OMEGA_FUD || t == OMEGA_FUF;
    const bool isExponential = t == OMEGA_BED || t == OMEGA_BEF || t == OMEGA_FED || t == OMEGA_FEF;
    double min = value[1], max = OMEGA3_MAX;
    if (isUniform) {
        min = MaxDouble(value[1], m->ny98omega3Uniform[0]);
        max = MinDouble(m->ny98omega3Uniform[1], OMEGA3_MAX);
    }
    double newValue;
    if (SlidingWindowProposal(oldValue, mvp[0], min, max, seed, &newValue) == 1) {
        abortMove = 1;
        return 0;
    }
    value[2] = newValue;
    if (isExponential)
        *lnPriorRatio = (oldValue - newValue) * m->ny98omega3Exponential;
    else if (!isUniform)
        *lnPriorRatio =
            OrderedOmegaLnPrior(value[0], value[1], newValue) - OrderedOmegaLnPrior(value[0], value[1], oldValue);
    MarkOmegaChange(param, chain);
    return 0;
}

int Move_OmegaCat(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    const ModelParams *m = FirstDivisionSettings(param);
    const bool m10 = IsM10(param);
    const int nB = m->numM10BetaCats, nG = m->numM10GammaCats;
    const int n = m10 ? 2 : 3;
    const int first = m10 ? nB + nG : 0;
    double *sub = GetParamSubVals(param, chain, curState[chain]);
    double *f = sub + first;
    const double *alpha = f + n;

    // The frequencies as ratios to the first class's; one of the others slid,
    // reflected at 0 only (a ratio has no upper bound).
    double oldF[3], r[3];
    for (int i = 0; i < n; i++) {
        oldF[i] = f[i];
        r[i] = f[i] / f[0];
    }
    const int k = (int)(RandomNumber(seed) * (n - 1)) + 1;
    double newRatio;
    if (SlidingWindowProposal(r[k], mvp[0], 0.0, std::numeric_limits<double>::infinity(), seed, &newRatio) == 1) {
        abortMove = 1;
        return 0;
    }
    double oldSum = 0.0, newSum = 0.0;
    for (int i = 0; i < n; i++)
        oldSum += r[i];
    r[k] = newRatio;
    for (int i = 0; i < n; i++)
        newSum += r[i];
    for (int i = 0; i < n; i++)
        f[i] = r[i] / newSum;
    // A class left without weight has no density to compare.
    for (int i = 0; i < n; i++)
        if (!(f[i] > 0.0)) {
            abortMove = 1;
            return 0;
        }
    // The window is symmetric in the ratios; the frequencies f_i = r_i / S
    // (S the sum of the ratios, r_0 = 1) have the Jacobian S^-n.
    *lnProposalRatio = n * (std::log(oldSum) - std::log(newSum));
    for (int i = 0; i < n; i++)
        *lnPriorRatio += PowerRatio(alpha[i], oldF[i], f[i]);
    if (m10)
        SpreadM10Weights(sub, nB, nG);
    MarkOmegaChange(param, chain);
    return 0;
}

int Move_OmegaBeta_M(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                     double *mvp)
{
    const ModelParams *m = FirstDivisionSettings(param);
    const int nB = m->numM10BetaCats, nG = m->numM10GammaCats;
    double *value = GetParamVals(param, chain, curState[chain]);
    double *sub = GetParamSubVals(param, chain, curState[chain]);
    const int which = nB + nG + (RandomNumber(seed) < 0.5 ? 4 : 5);
    const double oldValue = sub[which];
    double min, max, newValue;
    GetM10Bounds(param, 0, &min, &max);
    if (MultiplierProposal(oldValue, mvp[0], min, max, seed, &newValue, lnProposalRatio) == 1) {
        abortMove = 1;
        return 0;
    }
    if (strcmp(m->m10betapr, "Exponential") == 0)
        *lnPriorRatio = (oldValue - newValue) * m->m10betaExponential;
    sub[which] = newValue;
    DiscreteBeta(sub[nB + nG + 4], sub[nB + nG + 5], value, nB);
    MarkOmegaChange(param, chain);
    return 0;
}

int Move_OmegaGamma_M(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                      double *mvp)
{
    const ModelParams *m = FirstDivisionSettings(param);
    const int nB = m->numM10BetaCats, nG = m->numM10GammaCats;
    double *value = GetParamVals(param, chain, curState[chain]);
    double *sub = GetParamSubVals(param, chain, curState[chain]);
    const int which = nB + nG + (RandomNumber(seed) < 0.5 ? 6 : 7);
    const double oldValue = sub[which];
    double min, max, newValue;
    GetM10Bounds(param, 1, &min, &max);
    if (MultiplierProposal(oldValue, mvp[0], min, max, seed, &newValue, lnProposalRatio) == 1) {
        abortMove = 1;
        return 0;
    }
    // A gamma whose 95% point lies above the bound is outside the prior's
    // support: the move is rejected (proposed once, so the proposal stays
    // symmetric about the support's edge).
    double shape = sub[nB + nG + 6], rate = sub[nB + nG + 7];
    if (which == nB + nG + 6)
        shape = newValue;
    else
        rate = newValue;
    const double point = PointGamma(0.95, shape, rate);
    if (!(point >= 0.0) || point > GAMMA_POINT_MAX) {
        abortMove = 1;
        return 0;
    }
    if (strcmp(m->m10gammapr, "Exponential") == 0)
        *lnPriorRatio = (oldValue - newValue) * m->m10gammaExponential;
    sub[which] = newValue;
    if (DiscreteGamma(value + nB, shape, rate, nG, 0) == 1)
        return 1;
    for (int i = nB; i < nB + nG; i++)
        value[i] += 1.0;
    MarkOmegaChange(param, chain);
    return 0;
}
