// The moves on single substitution-model parameters: sliding windows on the
// adgamma correlation, the proportion of invariable sites, omega and the
// covarion switch rates; multipliers on the symmetric Dirichlet
// hyperparameter, the gamma shape, omega and the switch rates; and the pick
// of another fixed amino-acid model.
#include "proposals/proposals.h"

#include "likelihood/likelihood.h"
#include "model/model.h"
#include "numeric/numeric.h"

#include <cmath>
#include <cstring>

namespace {

// The bounds of omega, and of the covarion switch rates under the
// exponential prior.
constexpr double OMEGA_MIN = (double)0.01f;
constexpr double OMEGA_MAX = 1000.0;
constexpr double SWITCH_MIN = 0.01;
constexpr double SWITCH_MAX = 1000.0;
// The bounds of the gamma shape, and the upper bound of the symmetric
// Dirichlet hyperparameter under the exponential prior.
constexpr double SHAPE_MIN = (double)0.0001f;
constexpr double SHAPE_MAX = 200.0;
constexpr double SYMPI_MAX = 100.0;

const ModelParams *FirstDivisionSettings(const Param *param)
{
    return &modelParams[param->relParts[0]];
}

// The prior of omega is Beta(a, b) on the proportion x = omega / (1 + omega)
// of the nonsynonymous rate in the rate sum. The moves change omega itself,
// so their ratio is that of the density of omega: the beta ratio times the
// Jacobian dx/domega = 1 / (1 + omega)^2, that is a beta prime density.
double OmegaPriorRatio(double oldOmega, double newOmega, const double *ab)
{
    const double a = ab[0], b = ab[1];
    const double x = oldOmega / (1.0 + oldOmega);
    const double xNew = newOmega / (1.0 + newOmega);
    const double betaRatio = (b - 1.0) * std::log(1.0 - xNew) + (a - 1.0) * std::log(xNew) -
                             (b - 1.0) * std::log(1.0 - x) - (a - 1.0) * std::log(x);
    return betaRatio + 2.0 * (std::log(1.0 + oldOmega) - std::log(1.0 + newOmega));
}

// The bounds and prior of one covarion switch rate.
void SwitchBounds(const Param *param, double *min, double *max, int *isExponential, double *rate)
{
    const ModelParams *m = FirstDivisionSettings(param);
    if (param->paramSubtype == SWITCH_EXP) {
        *min = SWITCH_MIN;
        *max = SWITCH_MAX;
        *isExponential = 1;
        *rate = m->covswitchExponential;
    } else {
        *min = m->covswitchUniform[0];
        *max = m->covswitchUniform[1];
        *isExponential = 0;
        *rate = 0.0;
    }
}

}  // namespace

int Move_AdgCorr(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    (void)lnPriorRatio;
    (void)lnProposalRatio;
    const ModelParams *m = FirstDivisionSettings(param);
    double *value = GetParamVals(param, chain, curState[chain]);
    double newValue;
    if (SlidingWindowProposal(value[0], mvp[0], m->ratecorrUniform[0], m->ratecorrUniform[1], seed, &newValue) ==
        1) {
        abortMove = 1;
        return 0;
    }
    value[0] = newValue;
    if (AdgammaCategoryMatrix(GetParamSubVals(param, chain, curState[chain]), newValue, m->ngammacat) == 1)
        return 1;
    MarkParamTreesForUpdate(param, chain);
    return 0;
}

int Move_Pinvar(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    (void)lnPriorRatio;
    (void)lnProposalRatio;
    const ModelParams *m = FirstDivisionSettings(param);
    double *value = GetParamVals(param, chain, curState[chain]);
    double newValue;
    if (SlidingWindowProposal(value[0], mvp[0], m->pinvarUniform[0], m->pinvarUniform[1], seed, &newValue) == 1) {
        abortMove = 1;
        return 0;
    }
    value[0] = newValue;
    MarkParamTreesForUpdate(param, chain);
    return 0;
}

int Move_Omega(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    (void)lnProposalRatio;
    const ModelParams *m = FirstDivisionSettings(param);
    double *value = GetParamVals(param, chain, curState[chain]);
    const double oldValue = value[0];
    double newValue;
    if (SlidingWindowProposal(oldValue, mvp[0], OMEGA_MIN, OMEGA_MAX, seed, &newValue) == 1) {
        abortMove = 1;
        return 0;
    }
    value[0] = newValue;
    *lnPriorRatio = OmegaPriorRatio(oldValue, newValue, m->omegaDirichlet);
    MarkParamTreesForUpdate(param, chain);
    MarkParamCijkForUpdate(param, chain, 0);
    return 0;
}

int Move_Omega_M(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    const ModelParams *m = FirstDivisionSettings(param);
    double *value = GetParamVals(param, chain, curState[chain]);
    const double oldValue = value[0];
    double newValue;
    if (MultiplierProposal(oldValue, mvp[0], OMEGA_MIN, OMEGA_MAX, seed, &newValue, lnProposalRatio) == 1) {
        abortMove = 1;
        return 0;
    }
    value[0] = newValue;
    *lnPriorRatio = OmegaPriorRatio(oldValue, newValue, m->omegaDirichlet);
    MarkParamTreesForUpdate(param, chain);
    MarkParamCijkForUpdate(param, chain, 0);
    return 0;
}

int Move_Switch(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    (void)lnProposalRatio;
    double min, max, rate;
    int isExponential;
    SwitchBounds(param, &min, &max, &isExponential, &rate);
    const int which = RandomNumber(seed) < 0.5 ? 0 : 1;
    double *value = GetParamVals(param, chain, curState[chain]);
    const double oldValue = value[which];
    double newValue;
    if (SlidingWindowProposal(oldValue, mvp[0], min, max, seed, &newValue) == 1) {
        abortMove = 1;
        return 0;
    }
    value[which] = newValue;
    if (isExponential == 1)
        *lnPriorRatio = (oldValue - newValue) * rate;
    MarkParamTreesForUpdate(param, chain);
    MarkParamCijkForUpdate(param, chain, 0);
    return 0;
}

int Move_Switch_M(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    double min, max, rate;
    int isExponential;
    SwitchBounds(param, &min, &max, &isExponential, &rate);
    const int which = RandomNumber(seed) < 0.5 ? 0 : 1;
    double *value = GetParamVals(param, chain, curState[chain]);
    const double oldValue = value[which];
    double newValue;
    if (MultiplierProposal(oldValue, mvp[0], min, max, seed, &newValue, lnProposalRatio) == 1) {
        abortMove = 1;
        return 0;
    }
    value[which] = newValue;
    if (isExponential == 1)
        *lnPriorRatio = (oldValue - newValue) * rate;
    MarkParamTreesForUpdate(param, chain);
    MarkParamCijkForUpdate(param, chain, 0);
    return 0;
}

int Move_SymDir_M(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    const ModelParams *m = FirstDivisionSettings(param);
    double min, max;
    const int isUniform = strcmp(m->symdirihyperpr, "Uniform") == 0 ? 1 : 0;
    if (isUniform == 1) {
        min = m->symdirihyperUniform[0];
        max = m->symdirihyperUniform[1];
    } else {
        min = BRLENS_MIN;
        max = SYMPI_MAX;
    }
    double *value = GetParamVals(param, chain, curState[chain]);
    double *sub = GetParamSubVals(param, chain, curState[chain]);
    const double oldValue = value[0];
    double newValue;
    if (MultiplierProposal(oldValue, mvp[0], min, max, seed, &newValue, lnProposalRatio) == 1) {
        abortMove = 1;
        return 0;
    }
    if (isUniform == 0)
        *lnPriorRatio = (oldValue - newValue) * m->symdirihyperExponential;
    value[0] = newValue;

    // The beta categories of the two-state characters, as pairs (b, 1 - b),
    // when the parameter has two-state characters (their pairs come before
    // the first multistate vector).
    int multistateValues = 0;
    for (int i = 0; i < param->nSympi; i++)
        multistateValues += param->sympinStates[i];
    const int nBeta = modelInfo[param->relParts[0]].numBetaCats;
    if (nBeta > 0 && param->nSubValues - multistateValues >= 2 * nBeta) {
        DiscreteBeta(newValue, newValue, sub, nBeta);
        for (int j = nBeta - 1; j >= 0; j--) {
            const double b = sub[j];
            sub[2 * j] = b;
            sub[2 * j + 1] = 1.0 - b;
        }
    }

    // The symmetric Dirichlet prior of every multistate character's
    // frequencies under the old and the new hyperparameter.
    for (int i = 0; i < param->nSympi; i++) {
        const int n = param->sympinStates[i];
        const double *f = sub + param->sympiIndex[i];
        double sumLnF = 0.0;
        for (int j = 0; j < n; j++)
            sumLnF += std::log(f[j]);
        *lnPriorRatio += (LnGamma(n * newValue) - n * LnGamma(newValue) + (newValue - 1.0) * sumLnF) -
                         (LnGamma(n * oldValue) - n * LnGamma(oldValue) + (oldValue - 1.0) * sumLnF);
    }

    MarkParamTreesForUpdate(param, chain);
    MarkParamCijkForUpdate(param, chain, 1);
    return 0;
}

int Move_GammaShape_M(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                      double *mvp)
{
    const ModelParams *m = FirstDivisionSettings(param);
    double min = SHAPE_MIN, max = SHAPE_MAX;
    if (param->paramSubtype == SHAPE_UNI) {
        min = MaxDouble(m->shapeUniform[0], SHAPE_MIN);
        max = MinDouble(m->shapeUniform[1], SHAPE_MAX);
    }
    double *value = GetParamVals(param, chain, curState[chain]);
    const double oldValue = value[0];
    double newValue;
    if (MultiplierProposal(oldValue, mvp[0], min, max, seed, &newValue, lnProposalRatio) == 1) {
        abortMove = 1;
        return 0;
    }
    if (param->paramSubtype == SHAPE_EXP)
        *lnPriorRatio = (oldValue - newValue) * m->shapeExponential;
    value[0] = newValue;
    // The category means; one category per sub-value (Ngammacat of them).
    if (DiscreteGamma(GetParamSubVals(param, chain, curState[chain]), newValue, newValue, param->nSubValues, 0) ==
        1)
        return 1;
    MarkParamTreesForUpdate(param, chain);
    MarkParamCijkForUpdate(param, chain, 1);
    return 0;
}

int Move_Aamodel(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    (void)lnProposalRatio;
    (void)mvp;
    double *value = GetParamVals(param, chain, curState[chain]);
    const double *lnPrior = GetParamSubVals(param, chain, curState[chain]);
    const int oldModel = (int)value[0];
    int newModel;
    do {
        newModel = (int)(RandomNumber(seed) * 10.0);
    } while (newModel == oldModel || newModel > 9);
    *lnPriorRatio = lnPrior[newModel] - lnPrior[oldModel];
    value[0] = newModel;

    SetAminoAcidModelFreqs(param, chain, newModel);

    MarkParamTreesForUpdate(param, chain);
    MarkParamCijkForUpdate(param, chain, 0);
    return 0;
}
