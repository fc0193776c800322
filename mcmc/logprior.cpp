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

// (a - 1) ln x, exactly 0 when a is 1 (x may then be 0): the moves on these
// values form their ratios the same way.
double LnPower(double a, double x)
{
    return a == 1.0 ? 0.0 : (a - 1.0) * std::log(x);
}

// Sum (alpha_i - 1) ln f_i: a Dirichlet density of the frequencies f without
// its normalising constant.
double LnDirichletUnnormalised(const double *f, const double *alpha, int n)
{
    double term = 0.0;
    for (int i = 0; i < n; i++)
        term += LnPower(alpha[i], f[i]);
    return term;
}

// (a1 - 1) ln b + (a2 - 1) ln(1 - b) with b = x / (1 + x): a beta density on
// x / (1 + x) without its normalising constant. The rate ratio's term as it
// stands: its move changes the pair of proportions, in which this density is
// taken.
double LnBetaOfRatio(double x, const double *alpha)
{
    double b = x / (1.0 + x);
    return (alpha[0] - 1.0) * std::log(b) + (alpha[1] - 1.0) * std::log(1.0 - b);
}

// The density of omega when x = omega / (1 + omega) has the beta density
// above: that density times the Jacobian dx/domega = 1 / (1 + omega)^2. The
// omega moves change omega itself and form their ratios from this density.
double LnOmegaPrior(double omega, const double *alpha)
{
    return LnBetaOfRatio(omega, alpha) - 2.0 * std::log(1.0 + omega);
}

// The value of a chain parameter in the current state, or the fixed number
// of the settings when the division has no such parameter.
double CurrentValue(const Param *p, int chain, double fixedValue)
{
    if (p == nullptr)
        return fixedValue;
    return GetParamVals(p, chain, curState[chain])[0];
}

// The offset-exponential age priors of the dated nodes of a clock tree:
// ln lambda - lambda (age - offset), the age being the depth over the clock
// rate, as the node slider moves them.
double CalibrationTerm(const Tree *t)
{
    double term = 0.0;
    for (int i = 0; i < t->nNodes; i++) {
        const TreeNode *q = t->allDownPass[i];
        if (q->anc == nullptr || q->isDated != 1 || q->calibration == nullptr ||
            q->calibration->prior != CALIBRATION_OFFSET_EXPONENTIAL)
            continue;
        const Calibration *cal = q->calibration;
        term += LnExponential(cal->lambda, q->nodeDepth / t->clockRate - cal->offset);
    }
    return term;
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
        term += CalibrationTerm(t);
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

// The omegas and class frequencies of the codon models whose omega varies
// across sites, as the ratios of their moves have them: under Ny98 a Beta on
// omega(-) without its normalising constant and an exponential on
// omega(+) - 1 (omega(+) lies above omega(N) = 1); under M3 the density
// 36 / (1 + w1 + w2 + w3)^4 of three ordered ratios of exponential rates;
// under M10 exponentials on the beta and gamma numbers; the class
// frequencies under their Dirichlet without its normalising constant. Fixed
// and uniform priors add nothing.
double OmegaMixtureTerm(const Param *p, const ModelParams *m, const double *v, const double *sub)
{
    const int t = p->paramSubtype;
    double term = 0.0;
    int isDirichlet, nClasses;
    const double *freqs;
    if (t >= OMEGA_BUD && t <= OMEGA_FFF) {
        const int omega1 = (t - OMEGA_BUD) / 6, omega3 = (t - OMEGA_BUD) / 2 % 3;
        if (omega1 == 0)
            term += LnPower(m->ny98omega1Beta[0], v[0]) + LnPower(m->ny98omega1Beta[1], 1.0 - v[0]);
        if (omega3 == 1)
            term += LnExponential(m->ny98omega3Exponential, v[2] - 1.0);
        isDirichlet = (t - OMEGA_BUD) % 2 == 0;
        nClasses = 3;
        freqs = sub;
    } else if (t >= OMEGA_ED && t <= OMEGA_FF) {
        if (t == OMEGA_ED || t == OMEGA_EF)
            term += LnFlatRatioDensity(v[0], v[1], v[2]);
        isDirichlet = (t - OMEGA_ED) % 2 == 0;
        nClasses = 3;
        freqs = sub;
    } else {
        const int beta = (t - OMEGA_10UUD) / 6, gamma = (t - OMEGA_10UUD) / 2 % 3;
        const double *numbers = sub + m->numM10BetaCats + m->numM10GammaCats + 4;
        if (beta == 1)
            term += LnExponential(m->m10betaExponential, numbers[0]) + LnExponential(m->m10betaExponential, numbers[1]);
        if (gamma == 1)
            term += LnExponential(m->m10gammaExponential, numbers[2]) +
                    LnExponential(m->m10gammaExponential, numbers[3]);
        isDirichlet = (t - OMEGA_10UUD) % 2 == 0;
        nClasses = 2;
        freqs = sub + m->numM10BetaCats + m->numM10GammaCats;
    }
    // The Dirichlet numbers follow the frequencies.
    if (isDirichlet)
        term += LnDirichletUnnormalised(freqs, freqs + nClasses, nClasses);
    return term;
}

// Standard data: the hyperprior of the symmetric Dirichlet number a
// (exponential; a uniform one adds nothing), and the symmetric Dirichlet(a)
// density of every multistate character's frequencies, complete when a is
// free, without its normalising constant when a is fixed. The frequencies of
// the two-state characters follow from a and have no density of their own.
double SymmetricDirichletTerm(const Param *p, const ModelParams *m, const double *v, const double *sub)
{
    const int t = p->paramSubtype;
    const double a = v[0];
    double term = 0.0;
    if (t == SYMPI_EXP || t == SYMPI_EXP_MS)
        term += LnExponential(m->symdirihyperExponential, a);
    const int isFixed = t == SYMPI_FIX || t == SYMPI_FIX_MS;
    for (int i = 0; i < p->nSympi; i++) {
        const int n = p->sympinStates[i];
        const double *f = sub + p->sympiIndex[i];
        double sumLnF = 0.0;
        for (int j = 0; j < n; j++)
            sumLnF += std::log(f[j]);
        if (isFixed)
            term += a == 1.0 ? 0.0 : (a - 1.0) * sumLnF;
        else
            term += LnGamma(n * a) - n * LnGamma(a) + (a - 1.0) * sumLnF;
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
        return LnOmegaPrior(v[0], m->omegaDirichlet);
    case SYMPI_UNI:
    case SYMPI_UNI_MS:
    case SYMPI_EXP:
    case SYMPI_EXP_MS:
    case SYMPI_FIX:
    case SYMPI_FIX_MS:
        return SymmetricDirichletTerm(p, m, v, sub);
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
    case RATEMULT_DIR: {
        // The relative rates as proportions of their sum under the
        // Dirichlet of Ratepr, without its normalising constant.
        const int n = p->nValues;
        const double *rate = sub + n;
        double sum = 0.0;
        for (int i = 0; i < n; i++)
            sum += rate[i];
        double term = 0.0;
        for (int i = 0; i < n; i++)
            term += LnPower(sub[2 * n + i], rate[i] / sum);
        return term;
    }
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
    case GROWTH_NORMAL: {
        // Without the normalising constant, as the growth move has it.
        const double z = (v[0] - m->growthNormal[0]) / m->growthNormal[1];
        return -z * z / 2.0;
    }
    default:
        if (p->paramSubtype >= OMEGA_BUD && p->paramSubtype <= OMEGA_10FFF)
            return OmegaMixtureTerm(p, m, v, sub);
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
