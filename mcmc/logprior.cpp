// The log prior density of the current state of a chain.
#include "likelihood/likelihood.h"
#include "mcmc/mcmc.h"
#include "model/model.h"
#include "numeric/numeric.h"
#include "proposals/proposals.h"

#include <cmath>
#include <cstring>

double LnFlatRatioDensity(double a, double b, double c)
{
    return std::log(36.0) - 4.0 * std::log(1.0 + a + b + c);
}

namespace {

bool Is(const char *word, const char *value)
{
    return strcmp(word, value) == 0;
}

double LnUniform(const double *bounds)
{
    return -std::log(bounds[1] - bounds[0]);
}

double LnExponential(double lambda, double x)
{
    return std::log(lambda) - lambda * x;
}

// (a1 - 1) ln b + (a2 - 1) ln(1 - b) with b = x / (1 + x): a beta density on
// x / (1 + x) without its normalising constant.
double LnBetaOfRatio(double x, const double *alpha)
{
    double b = x / (1.0 + x);
    return (alpha[0] - 1.0) * std::log(b) + (alpha[1] - 1.0) * std::log(1.0 - b);
}

// The value of a chain parameter in the current state, or the fixed number
// of the settings when the division has no such parameter.
double CurrentValue(const Param *p, int chain, double fixedValue)
{
    if (p == nullptr)
        return fixedValue;
    return GetParamVals(p, chain, curState[chain])[0];
}

double TreeHeightTerm(const Tree *t, const ModelParams *m)
{
    double h = t->root->left->nodeDepth;
    if (Is(m->treeheightpr, "Gamma")) {
        double g1 = m->treeheightGamma[0], g2 = m->treeheightGamma[1];
        return g2 * std::log(g1) - LnGamma(g2) + (g2 - 1.0) * std::log(h) - g1 * h;
    }
    return LnExponential(m->treeheightExponential, h);
}

double BranchLengthTerm(const Param *p, int chain, const ModelParams *m)
{
    Tree *t = GetTree(const_cast<Param *>(p), chain, curState[chain]);
    if (t == nullptr)
        return 0.0;
    const ModelInfo *mi = &modelInfo[p->relParts[0]];
    int st = p->paramSubtype;
    double term = 0.0;
    if (t->isRooted == 1) {
        if (st == BRLENS_CLOCK_UNI || st == BRLENS_CCLOCK_UNI) {
            term += TreeHeightTerm(t, m);
        } else if (st == BRLENS_CLOCK_COAL || st == BRLENS_CCLOCK_COAL) {
            double theta = CurrentValue(mi->theta, chain, m->thetaFixed);
            double growth = Is(m->growthpr, "Fixed") ? m->growthFixed : CurrentValue(mi->growthRate, chain, m->growthFixed);
            double lnPrior;
            if (LnCoalescencePriorPr(t, &lnPrior, theta, growth) == 1)
                LogPrint("%s   Problem calculating prior for coalescence process\n", indent);
            else
                term += lnPrior;
        } else if (st == BRLENS_CLOCK_BD || st == BRLENS_CCLOCK_BD) {
            double sR = CurrentValue(mi->speciationRates, chain, m->speciationFixed);
            double eR = CurrentValue(mi->extinctionRates, chain, m->extinctionFixed);
            double lnPrior;
            if (LnBirthDeathPriorPr(t, &lnPrior, sR, eR, m->sampleprob) == 1)
                LogPrint("%s   Problem calculating prior for birth-death process\n", indent);
            else
                term += lnPrior;
            term += TreeHeightTerm(t, m);
        }
    } else {
        if (st == BRLENS_UNI) {
            for (int i = 0; i < t->nNodes; i++)
                if (t->allDownPass[i]->anc != nullptr)
                    term += -std::log(m->brlensUniform[1] - BRLENS_MIN);
        } else if (st == BRLENS_EXP) {
            for (int i = 0; i < t->nNodes; i++) {
                const TreeNode *q = t->allDownPass[i];
                if (q->anc != nullptr)
                    term += LnExponential(m->brlensExponential, q->length);
            }
        }
    }
    return term;
}

// The term of one parameter.
double ParamTerm(const Param *p, int chain)
{
    const ModelParams *m = &modelParams[p->relParts[0]];
    const double *v = GetParamVals(p, chain, curState[chain]);
    const double *sub = GetParamSubVals(p, chain, curState[chain]);
    switch (p->paramSubtype) {
    case TRATIO_DIR:
        return LnBetaOfRatio(v[0], m->tratioBeta);
    case REVMAT_DIR: {
        const double *alpha = m->dataType == PROTEIN ? m->aarevmatDirichlet : m->revmatDirichlet;
        double sum = 0.0;
        for (int i = 0; i < p->nValues; i++)
            sum += v[i];
        double term = 0.0;
        for (int i = 0; i < p->nValues; i++)
            term += (alpha[i] - 1.0) * std::log(v[i] / sum);
        return term;
    }
    case OMEGA_DIR:
        return LnBetaOfRatio(v[0], m->omegaDirichlet);
    case PI_DIR: {
        double sumAlpha = 0.0, term = 0.0;
        for (int i = 0; i < p->nSubValues; i++) {
            sumAlpha += v[i];
            term += -LnGamma(v[i]) + (v[i] - 1.0) * std::log(sub[i]);
        }
        return term + LnGamma(sumAlpha);
    }
    case SHAPE_UNI:
        return LnUniform(m->shapeUniform);
    case SHAPE_EXP:
        return LnExponential(m->shapeExponential, v[0]);
    case PINVAR_UNI:
    case PINVAR_FIX:
        return LnUniform(m->pinvarUniform);
    case CORREL_UNI:
    case CORREL_FIX:
        return LnUniform(m->ratecorrUniform);
    case SWITCH_UNI:
        return 2.0 * LnUniform(m->covswitchUniform);
    case SWITCH_EXP:
        return LnExponential(m->covswitchExponential, v[0]) + LnExponential(m->covswitchExponential, v[1]);
    case BRLENS_CLOCK_UNI:
    case BRLENS_CLOCK_COAL:
    case BRLENS_CLOCK_BD:
    case BRLENS_CCLOCK_UNI:
    case BRLENS_CCLOCK_COAL:
    case BRLENS_CCLOCK_BD:
    case BRLENS_UNI:
    case BRLENS_EXP:
        return BranchLengthTerm(p, chain, m);
    case SPECRATE_UNI:
        return LnUniform(m->speciationUniform);
    case SPECRATE_EXP:
        return LnExponential(m->speciationExponential, v[0]);
    case EXTRATE_UNI:
        return LnUniform(m->extinctionUniform);
    case EXTRATE_EXP:
        return LnExponential(m->extinctionExponential, v[0]);
    case THETA_UNI:
        return LnUniform(m->thetaUniform);
    case THETA_EXP:
        return LnExponential(m->thetaExponential, v[0]);
    case AAMODEL_FIX:
    case AAMODEL_MIX: {
        int model = (int)v[0];
        return model >= 0 && model < 10 ? sub[model] : 0.0;
    }
    case GROWTH_UNI:
        return LnUniform(m->growthUniform);
    case GROWTH_EXP:
        return LnExponential(m->growthExponential, v[0]);
    default:
        return 0.0;
    }
}

}  // namespace

double LogPrior(int chain)
{
    double lnPrior = 0.0;
    for (int i = 0; i < numParams; i++) {
        const Param *p = &params[i];
        // The Brownian-motion records have no divisions and no prior.
        if (p->nRelParts == 0)
            continue;
        lnPrior += ParamTerm(p, chain);
    }
    return lnPrior;
}
