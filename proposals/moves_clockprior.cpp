// The moves on the parameters of the clock-tree priors: the speciation and
// extinction rates of the birth-death prior (sliding window and multiplier
// each), and theta and the growth rate of the coalescent (sliding windows).
// They change no tree, so they mark nothing: their prior ratio is the change
// of the tree prior plus that of the parameter's own prior.
#include "proposals/proposals.h"

#include "likelihood/likelihood.h"
#include "model/model.h"
#include "numeric/numeric.h"
#include "shell/shell.h"

#include <cmath>
#include <cstring>

namespace {

// The upper bound of the speciation rate under the exponential prior.
constexpr double SPECIATION_MAX = 1000.0;
// The bounds of theta under the exponential prior.
constexpr double THETA_MIN = 1e-4;
constexpr double THETA_MAX = 1e7;
// The bounds of the growth rate under the exponential and the normal prior.
constexpr double GROWTH_EXP_MAX = 1e6;
constexpr double GROWTH_NORMAL_BOUND = 1e6;

// The current value of a parameter of the chain, or the fixed number of the
// settings when the division has no such parameter.
double ValueOr(const Param *p, int chain, double fixedValue)
{
    if (p == nullptr)
        return fixedValue;
    return GetParamVals(p, chain, curState[chain])[0];
}

Tree *DivisionTree(const Param *param, int chain)
{
    const ModelInfo *mi = &modelInfo[param->relParts[0]];
    if (mi->brlens == nullptr)
        return nullptr;
    return GetTree(mi->brlens, chain, curState[chain]);
}

// Proposes a new value by a slider or a multiplier; 1 when no value within
// the bounds can be had.
int Propose(int isMultiplier, double old, double tuning, double min, double max, int *seed, double *newValue,
            double *lnProposalRatio)
{
    if (isMultiplier == 1)
        return MultiplierProposal(old, tuning, min, max, seed, newValue, lnProposalRatio);
    return SlidingWindowProposal(old, tuning, min, max, seed, newValue);
}

// The birth-death prior of the tree before and after a change of one of the
// two rates; 1 after the message when either fails.
int BirthDeathRatio(Tree *t, double sROld, double eROld, double sRNew, double eRNew, double sF, double *ratio)
{
    double pOld, pNew;
    if (LnBirthDeathPriorPr(t, &pOld, sROld, eROld, sF) == 1 ||
        LnBirthDeathPriorPr(t, &pNew, sRNew, eRNew, sF) == 1) {
        LogPrint("%s   Problem calculating prior for birth-death process\n", indent);
        return 1;
    }
    *ratio = pNew - pOld;
    return 0;
}

int CoalescenceRatio(Tree *t, double thetaOld, double growthOld, double thetaNew, double growthNew, double *ratio)
{
    double pOld, pNew;
    if (LnCoalescencePriorPr(t, &pOld, thetaOld, growthOld) == 1 ||
        LnCoalescencePriorPr(t, &pNew, thetaNew, growthNew) == 1) {
        LogPrint("%s   Problem calculating prior for coalescence process\n", indent);
        return 1;
    }
    *ratio = pNew - pOld;
    return 0;
}

// The speciation rate, bounded below by the extinction rate under both
// priors: a state with extinction above speciation could never be left the
// way it was entered.
int SpeciationMove(int isMultiplier, Param *param, int chain, int *seed, double *lnPriorRatio,
                   double *lnProposalRatio, double *mvp)
{
    const ModelParams *m = &modelParams[param->relParts[0]];
    const ModelInfo *mi = &modelInfo[param->relParts[0]];
    double *value = GetParamVals(param, chain, curState[chain]);
    const double oldSR = value[0];
    const double eR = ValueOr(mi->extinctionRates, chain, m->extinctionFixed);
    double min, max;
    if (param->paramSubtype == SPECRATE_EXP) {
        min = eR;
        max = SPECIATION_MAX;
    } else {
        min = MaxDouble(m->speciationUniform[0], eR);
        max = m->speciationUniform[1];
    }
    double newSR;
    if (Propose(isMultiplier, oldSR, mvp[0], min, max, seed, &newSR, lnProposalRatio) == 1) {
        abortMove = 1;
        return 0;
    }
    Tree *t = DivisionTree(param, chain);
    if (t == nullptr)
        return 1;
    double ratio;
    if (BirthDeathRatio(t, oldSR, eR, newSR, eR, m->sampleprob, &ratio) == 1)
        return 1;
    *lnPriorRatio = ratio;
    if (param->paramSubtype == SPECRATE_EXP)
        *lnPriorRatio -= (newSR - oldSR) * m->speciationExponential;
    value[0] = newSR;
    return 0;
}

int ExtinctionMove(int isMultiplier, Param *param, int chain, int *seed, double *lnPriorRatio,
                   double *lnProposalRatio, double *mvp)
{
    const ModelParams *m = &modelParams[param->relParts[0]];
    const ModelInfo *mi = &modelInfo[param->relParts[0]];
    double *value = GetParamVals(param, chain, curState[chain]);
    const double oldER = value[0];
    const double sR = ValueOr(mi->speciationRates, chain, m->speciationFixed);
    double min, max;
    if (param->paramSubtype == EXTRATE_EXP) {
        min = 0.0;
        max = sR;
    } else {
        max = MinDouble(sR, m->extinctionUniform[1]);
        min = m->extinctionUniform[0];
        if (min > max)
            min = 0.0;
    }
    double newER;
    if (Propose(isMultiplier, oldER, mvp[0], min, max, seed, &newER, lnProposalRatio) == 1) {
        abortMove = 1;
        return 0;
    }
    Tree *t = DivisionTree(param, chain);
    if (t == nullptr)
        return 1;
    double ratio;
    if (BirthDeathRatio(t, sR, oldER, sR, newER, m->sampleprob, &ratio) == 1)
        return 1;
    *lnPriorRatio = ratio;
    if (param->paramSubtype == EXTRATE_EXP)
        *lnPriorRatio -= (newER - oldER) * m->extinctionExponential;
    value[0] = newER;
    return 0;
}

}  // namespace

int Move_Speciation(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                    double *mvp)
{
    return SpeciationMove(0, param, chain, seed, lnPriorRatio, lnProposalRatio, mvp);
}

int Move_Speciation_M(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                      double *mvp)
{
    return SpeciationMove(1, param, chain, seed, lnPriorRatio, lnProposalRatio, mvp);
}

int Move_Extinction(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                    double *mvp)
{
    return ExtinctionMove(0, param, chain, seed, lnPriorRatio, lnProposalRatio, mvp);
}

int Move_Extinction_M(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                      double *mvp)
{
    return ExtinctionMove(1, param, chain, seed, lnPriorRatio, lnProposalRatio, mvp);
}

int Move_Theta(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    (void)lnProposalRatio;
    const ModelParams *m = &modelParams[param->relParts[0]];
    const ModelInfo *mi = &modelInfo[param->relParts[0]];
    double *value = GetParamVals(param, chain, curState[chain]);
    const double oldTheta = value[0];
    const double growth =
        strcmp(m->growthpr, "Fixed") == 0 ? m->growthFixed : ValueOr(mi->growthRate, chain, m->growthFixed);
    double min, max;
    if (param->paramSubtype == THETA_EXP) {
        min = THETA_MIN;
        max = THETA_MAX;
    } else {
        min = m->thetaUniform[0];
        max = m->thetaUniform[1];
    }
    double newTheta;
    if (SlidingWindowProposal(oldTheta, mvp[0], min, max, seed, &newTheta) == 1) {
        abortMove = 1;
        return 0;
    }
    Tree *t = DivisionTree(param, chain);
    if (t == nullptr)
        return 1;
    double ratio;
    if (CoalescenceRatio(t, oldTheta, growth, newTheta, growth, &ratio) == 1)
        return 1;
    *lnPriorRatio = ratio;
    if (param->paramSubtype == THETA_EXP)
        *lnPriorRatio -= (newTheta - oldTheta) * m->thetaExponential;
    value[0] = newTheta;
    return 0;
}

int Move_Growth(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    (void)lnProposalRatio;
    const ModelParams *m = &modelParams[param->relParts[0]];
    const ModelInfo *mi = &modelInfo[param->relParts[0]];
    double *value = GetParamVals(param, chain, curState[chain]);
    const double theta = ValueOr(mi->theta, chain, m->thetaFixed);
    double min, max;
    if (param->paramSubtype == GROWTH_EXP) {
        min = 0.0;
        max = GROWTH_EXP_MAX;
    } else if (param->paramSubtype == GROWTH_NORMAL) {
        min = -GROWTH_NORMAL_BOUND;
        max = GROWTH_NORMAL_BOUND;
    } else {
        min = m->growthUniform[0];
        max = m->growthUniform[1];
    }
    // A value below the prior's range (a start value, say) moves from the
    // bound, and the old prior is taken there.
    double oldGrowth = value[0];
    if (oldGrowth < min)
        oldGrowth = min;
    double newGrowth;
    if (SlidingWindowProposal(oldGrowth, mvp[0], min, max, seed, &newGrowth) == 1) {
        abortMove = 1;
        return 0;
    }
    Tree *t = DivisionTree(param, chain);
    if (t == nullptr)
        return 1;
    double ratio;
    if (CoalescenceRatio(t, theta, oldGrowth, theta, newGrowth, &ratio) == 1)
        return 1;
    *lnPriorRatio = ratio;
    if (param->paramSubtype == GROWTH_EXP) {
        *lnPriorRatio -= (newGrowth - oldGrowth) * m->growthExponential;
    } else if (param->paramSubtype == GROWTH_NORMAL) {
        const double mean = m->growthNormal[0], sd = m->growthNormal[1];
        const double zOld = (oldGrowth - mean) / sd, zNew = (newGrowth - mean) / sd;
        *lnPriorRatio += zOld * zOld / 2.0 - zNew * zNew / 2.0;
    }
    value[0] = newGrowth;
    return 0;
}
