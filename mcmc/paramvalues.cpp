// The values of the chain parameters for every chain and state copy, their
// start values, and the rate multiplier of a division.
#include "likelihood/likelihood.h"
#include "mcmc/mcmc.h"
#include "model/model.h"
#include "numeric/numeric.h"
#include "proposals/proposals.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Keeps one block of doubles with two rows per local chain, one for each state copy, where a
// parameter's values sit directly before its sub-values at the same offset in every row.
// FillNormalParams sizes the rows, allocates the block, points the parameters into row 0, builds
// the index tables for multistate frequencies and then fills the row named by curState for each
// chain. That order matters, because the start values are written through those pointers and
// tables. The accessors turn a chain and a state into a row, and the rate and amino-acid functions
// go through them.
double *paramValues = nullptr;
// Doubles in one row, summed over nValues and nSubValues of the parameters. It is the stride of
// every row lookup, so it must not change while paramValues is in use.
int paramValsRowSize = 0;
// One allocation holding three arrays of equal length: offsets into the sub-values, state counts
// and character types. The parameters keep pointers into it.
int *sympiIndex = nullptr;

constexpr int ALLOC_PARAMVALUES = 46;
constexpr int ALLOC_SYMPIINDEX = 65;

// A multistate frequency drawn below this starts at it.
constexpr double MIN_SYMPI_FREQ = 0.0001;

// The values and subValues pointers of the parameters lead into this block, so they are invalid
// from here until FillNormalParams sets them again. Clearing the flag is what lets that function
// allocate anew.
void FreeParamValues()
{
    free(paramValues);
    paramValues = nullptr;
    allocFlags[ALLOC_PARAMVALUES] = 0;
}

void FreeSympiIndex()
{
    free(sympiIndex);
    sympiIndex = nullptr;
    allocFlags[ALLOC_SYMPIINDEX] = 0;
}

// p->values points into row 0, and whole rows are added to reach the wanted copy. With rows of 11
// doubles, chain 1 and state 1 give row 3, which is 33 doubles further on. A state other than 0 or
// 1 would land in another chain's rows.
double *GetParamVals(const Param *p, int chain, int state)
{
    return p->values + (2 * chain + state) * paramValsRowSize;
}

double *GetParamSubVals(const Param *p, int chain, int state)
{
    return p->subValues + (2 * chain + state) * paramValsRowSize;
}

// Reads the current state of the chain. A parameter with a single value gives it to every
// division; otherwise the values run parallel to relParts, so the position of the division in that
// list is also the position of its rate. A division that is not in the list gets 0.0.
double GetRate(int division, int chain)
{
    const Param *p = modelInfo[division].rateMult;
    const double *values = GetParamVals(p, chain, curState[chain]);
    if (p->nValues == 1)
        return values[0];
    for (int i = 0; i < p->nRelParts; i++)
        if (p->relParts[i] == division)
            return values[i];
    return 0.0;
}

// Writes the frequencies into the stateFreq parameter of each division, not into aaModel itself.
// Model 0 means equal frequencies, 1/20 = 0.05 each, and its table entry is not read. Only the
// current row of the chain changes.
void SetAminoAcidModelFreqs(const Param *aaModel, int chain, int model)
{
    for (int i = 0; i < aaModel->nRelParts; i++) {
        const Param *pi = modelInfo[aaModel->relParts[i]].stateFreq;
        // Twenty numbers are written below, so a parameter with fewer sub-values would have its
        // neighbour in the row overwritten.
        if (pi == nullptr || pi->nSubValues < 20)
            continue;
        double *freqs = GetParamSubVals(pi, chain, curState[chain]);
        for (int s = 0; s < 20; s++)
            freqs[s] = model == 0 ? 0.05 : aaModelTables[model].pi[s];
    }
}

namespace {

bool Is(const char *word, const char *value)
{
    return strcmp(word, value) == 0;
}

// An exponential draw of rate lambda: -ln(1 - U) / lambda.
double ExponentialDraw(double lambda, int *seed)
{
    // U = 0.5 and lambda = 2 give 0.693 / 2, about 0.347.
    return -std::log(1.0 - RandomNumber(seed)) / lambda;
}

// bounds holds the lower limit first and the upper one second. U = 0.25 over the bounds 0 and 100
// gives 25.
double UniformDraw(const double *bounds, int *seed)
{
    return RandomNumber(seed) * (bounds[1] - bounds[0]) + bounds[0];
}

// One division with the flag set is enough, since the parameter's frequency sets are shared by all
// divisions in relParts.
bool AnyDivisionNeeds(const Param *p, int tiShape)
{
    for (int i = 0; i < p->nRelParts; i++)
        if (modelInfo[p->relParts[i]].isTiNeeded[tiShape] == 1)
            return true;
    return false;
}

// The category frequencies of an Ny98 or M3 parameter: drawn from the
// Dirichlet numbers of Codoncatfreqs, or fixed.
void CodonCategoryFrequencies(const ModelParams *m, bool drawn, double *sub, int *seed)
{
    // sub[0] to sub[2] take the frequencies and sub[3] to sub[5] the Dirichlet numbers they were
    // drawn from. The numbers are stored first because the draw reads them from there. Fixed
    // frequencies leave zeros in their place.
    if (drawn) {
        for (int i = 0; i < 3; i++)
            sub[3 + i] = m->codoncatfreqsDirichlet[i];
        DirichletRandomVariable(sub + 3, sub, 3, seed);
    } else {
        for (int i = 0; i < 3; i++) {
            sub[i] = m->codoncatfreqsFixed[i];
            sub[3 + i] = 0.0;
        }
    }
}

// The start of M10's beta numbers (isGamma 0) or gamma numbers (isGamma 1)
// when they are not fixed: 1.0, or the midpoint of the interval the moves
// keep them in when 1.0 lies outside it.
double M10StartValue(const Param *p, int isGamma)
{
    double min, max;
    // The same bounds as in the moves are asked for, so the start lies inside them. Bounds of 2
    // and 10, for example, leave 1.0 out and give 6.0.
    GetM10Bounds(p, isGamma, &min, &max);
    return (1.0 >= min && 1.0 <= max) ? 1.0 : min + (max - min) * 0.5;
}

// Fills v with the omega values and sub with the category frequencies and their hyperparameters,
// laid out differently for each group of subtypes. Returns 1 only when the gamma categories cannot
// be computed.
int OmegaStartValues(const Param *p, const ModelParams *m, double *v, double *sub, int *seed)
{
    int t = p->paramSubtype;
    if (t == OMEGA_DIR) {
        v[0] = 1.0;
    } else if (t == OMEGA_FIX) {
        v[0] = m->omegaFixed;
    } else if (t >= OMEGA_BUD && t <= OMEGA_FFF) {
        // The subtypes from OMEGA_BUD on are read as a mixed-radix number: a picks how v[0]
        // starts, b how v[2] starts, and an even code means drawn category frequencies. Code 7
        // gives a = 1, b = 0 and odd: fixed v[0], uniform v[2], fixed frequencies. The constants
        // must therefore stay consecutive and in this order.
        int code = t - OMEGA_BUD;
        int a = code / 6, b = (code % 6) / 2;
        v[0] = a == 0 ? RandomNumber(seed) : m->ny98omega1Fixed;
        v[1] = 1.0;
        // The exponential case adds 1.0 to the draw, so v[2] does not start below the neutral
        // value in v[1].
        if (b == 0)
            v[2] = UniformDraw(m->ny98omega3Uniform, seed);
        else if (b == 1)
            v[2] = 1.0 - std::log(1.0 - RandomNumber(seed)) / m->ny98omega3Exponential;
        else
            v[2] = m->ny98omega3Fixed;
        CodonCategoryFrequencies(m, code % 2 == 0, sub, seed);
    } else if (t >= OMEGA_ED && t <= OMEGA_FF) {
        if (t == OMEGA_FD || t == OMEGA_FF) {
            for (int i = 0; i < 3; i++)
                v[i] = m->m3omegaFixed[i];
        } else {
            v[0] = 0.1;
            v[1] = 1.0;
            v[2] = 3.0;
        }
        CodonCategoryFrequencies(m, t == OMEGA_ED || t == OMEGA_FD, sub, seed);
    } else if (t >= OMEGA_10UUD && t <= OMEGA_10FFF) {
        // The same decoding as above, but a now has three values. In both a and b, 2 stands for
        // fixed numbers.
        int code = t - OMEGA_10UUD;
        int a = code / 6, b = (code % 6) / 2;
        // sub holds mm category frequencies, then at mm the weights of the beta and gamma groups,
        // at mm + 2 their Dirichlet numbers, at mm + 4 the two beta numbers and at mm + 6 the two
        // gamma numbers. The parameter thus needs mm + 8 sub-values.
        int nB = m->numM10BetaCats, nG = m->numM10GammaCats, mm = nB + nG;
        if (code % 2 == 0) {
            sub[mm + 2] = m->codoncatfreqsDirichlet[0];
            sub[mm + 3] = m->codoncatfreqsDirichlet[1];
            DirichletRandomVariable(sub + mm + 2, sub + mm, 2, seed);
        } else {
            sub[mm] = m->codoncatfreqsFixed[0];
            sub[mm + 1] = m->codoncatfreqsFixed[1];
            sub[mm + 2] = 0.0;
            sub[mm + 3] = 0.0;
        }
        // Each group shares its weight equally among its categories. A beta weight of 0.6 over 4
        // categories gives 0.15 each. This has to follow the choice of the weights above.
        for (int i = 0; i < nB; i++)
            sub[i] = sub[mm] / nB;
        for (int i = nB; i < mm; i++)
            sub[i] = sub[mm + 1] / nG;
        const double betaStart = M10StartValue(p, 0), gammaStart = M10StartValue(p, 1);
        sub[mm + 4] = a == 2 ? m->m10betaFixed[0] : betaStart;
        sub[mm + 5] = a == 2 ? m->m10betaFixed[1] : betaStart;
        sub[mm + 6] = b == 2 ? m->m10gammaFixed[0] : gammaStart;
        sub[mm + 7] = b == 2 ? m->m10gammaFixed[1] : gammaStart;
        DiscreteBeta(sub[mm + 4], sub[mm + 5], v, nB);
        if (DiscreteGamma(v + nB, sub[mm + 6], sub[mm + 7], nG, 0) == 1)
            return 1;
        // The gamma categories are shifted by 1.0 so that they describe omegas above 1, while the
        // beta categories stay between 0 and 1.
        for (int i = nB; i < mm; i++)
            v[i] += 1.0;
    }
    return 0;
}

// The frequency sets of standard data after the symmetric Dirichlet number a.
void StandardFrequencies(const Param *p, double a, double *sub, int *seed)
{
    // Shape 0 is that of two-state characters. Their pairs fill the first 2 * nBeta places of sub;
    // the multistate sets go where sympiIndex says, so those offsets have to leave the pairs
    // alone.
    if (AnyDivisionNeeds(p, 0)) {
        int nBeta = modelInfo[p->relParts[0]].numBetaCats;
        DiscreteBeta(a, a, sub, nBeta);
        // Spread the quantiles into pairs (q, 1 - q), from the last one down
        // so that no quantile is overwritten before it is read.
        for (int j = nBeta - 1; j >= 0; j--) {
            double q = sub[j];
            sub[2 * j] = q;
            sub[2 * j + 1] = 1.0 - q;
        }
    }
    for (int j = 0; j < p->nSympi; j++) {
        int k = p->sympinStates[j];
        double *freqs = sub + p->sympiIndex[j];
        // There is room for ten Dirichlet numbers, so k may not exceed 10.
        double alpha[10];
        for (int s = 0; s < k && s < 10; s++)
            alpha[s] = a;
        DirichletRandomVariable(alpha, freqs, k, seed);
        // Raising small frequencies makes the sum exceed 1, hence the division by it. Draws of 0,
        // 0.4 and 0.6 sum to 1.0001 after the raise, and the first ends a little under
        // MIN_SYMPI_FREQ.
        double sum = 0.0;
        for (int s = 0; s < k; s++) {
            if (freqs[s] < MIN_SYMPI_FREQ)
                freqs[s] = MIN_SYMPI_FREQ;
            sum += freqs[s];
        }
        for (int s = 0; s < k; s++)
            freqs[s] /= sum;
    }
}

// Blocks of k equal frequencies, one per state count that occurs.
void EqualStandardFrequencies(const Param *p, double *sub)
{
    // o moves on only for blocks that are needed, so the sets lie without gaps. If just 2 and 4
    // states occur, sub[0] and sub[1] are 0.5 and sub[2] to sub[5] are 0.25.
    int o = 0;
    for (int k = 2; k <= 10; k++) {
        if (!AnyDivisionNeeds(p, k - 2))
            continue;
        for (int s = 0; s < k; s++)
            sub[o++] = 1.0 / k;
    }
    // Shapes 9 to 12 cover 3 to 6 states a second time, after shapes 0 to 8 for 2 to 10 states. A
    // state count needed in both series gets two blocks.
    for (int k = 3; k <= 6; k++) {
        if (!AnyDivisionNeeds(p, k + 6))
            continue;
        for (int s = 0; s < k; s++)
            sub[o++] = 1.0 / k;
    }
}

// v takes the Dirichlet number or numbers, where the subtype has any, and sub the frequencies
// themselves. Returns 1 for a mismatched prior or when the empirical frequencies fail.
int StateFreqStartValues(const Param *p, ModelParams *m, double *v, double *sub, int *seed)
{
    int t = p->paramSubtype;
    int n = p->nSubValues;
    switch (t) {
    case SYMPI_UNI:
    case SYMPI_UNI_MS:
    case SYMPI_EXP:
    case SYMPI_EXP_MS:
        v[0] = 1.0;
        StandardFrequencies(p, v[0], sub, seed);
        break;
    case SYMPI_FIX:
    case SYMPI_FIX_MS:
        v[0] = m->symdirihyperFixed;
        StandardFrequencies(p, v[0], sub, seed);
        break;
    case SYMPI_EQUAL:
        EqualStandardFrequencies(p, sub);
        break;
    case PI_DIR:
        if (m->statefreqCount != 0 && m->statefreqCount != n) {
            LogPrint("%s   Mismatch between number of dirichlet parameters (%d) and the number of states (%d)\n",
                     indent, m->statefreqCount, n);
            return 1;
        }
        // A count of 0 means that no numbers were given, and a flat prior is written into the
        // model settings themselves. The count stays 0, so the next chain does the same again.
        if (m->statefreqCount == 0) {
            for (int i = 0; i < MAX_LIST_VALUES; i++)
                m->statefreqDirichlet[i] = 1.0;
        }
        for (int i = 0; i < p->nValues; i++)
            v[i] = m->statefreqDirichlet[i];
        for (int i = 0; i < n; i++)
            sub[i] = 1.0 / n;
        break;
    case PI_USER:
        for (int i = 0; i < n; i++)
            sub[i] = m->statefreqFixed[i];
        break;
    case PI_EMPIRICAL:
        if (GetEmpiricalFreqs(p->relParts, p->nRelParts) == 1)
            return 1;
        for (int i = 0; i < n && i < EMPIRICAL_FREQS_SIZE; i++)
            sub[i] = empiricalFreqs[i];
        break;
    case PI_EQUAL:
        for (int i = 0; i < n; i++)
            sub[i] = 1.0 / n;
        break;
    case PI_FIXED:
        // For any other setting sub is left alone here. That makes the order of the two parameters
        // irrelevant: whatever SetAminoAcidModelFreqs wrote or will write survives.
        if (Is(m->aamodelpr, "Fixed")) {
            int id = modelInfo[p->relParts[0]].aaModelId;
            if (id >= 1 && id <= NUM_AA_MODELS)
                for (int i = 0; i < n && i < 20; i++)
                    sub[i] = aaModelTables[id].pi[i];
        }
        // Under a mixture the amino-acid model parameter sets them.
        break;
    default:
        break;
    }
    return 0;
}

// The start values of one parameter in the current row of a chain.
int StartValues(const Param *p, int chain, int *seed)
{
    // The settings of the first division speak for all divisions of the parameter, so relParts
    // must not be empty.
    ModelParams *m = &modelParams[p->relParts[0]];
    double *v = GetParamVals(p, chain, curState[chain]);
    double *sub = GetParamSubVals(p, chain, curState[chain]);
    int t = p->paramSubtype;
    switch (p->paramType) {
    case P_TRATIO:
        v[0] = t == TRATIO_DIR ? 1.0 : m->tratioFixed;
        break;
    case P_REVMAT:
        if (t == REVMAT_DIR) {
            for (int i = 0; i < p->nValues; i++)
                v[i] = 1.0 / p->nValues;
        } else {
            // Fixed rates may be given on any scale and are stored as shares of their sum: 1, 2,
            // 1, 1, 2, 1 becomes 0.125, 0.25 and so on.
            const double *fixed = m->dataType == PROTEIN ? m->aarevmatFixed : m->revmatFixed;
            double sum = 0.0;
            for (int i = 0; i < p->nValues; i++)
                sum += fixed[i];
            for (int i = 0; i < p->nValues; i++)
                v[i] = fixed[i] / sum;
        }
        break;
    case P_OMEGA:
        return OmegaStartValues(p, m, v, sub, seed);
    case P_PI:
        return StateFreqStartValues(p, m, v, sub, seed);
    case P_SHAPE:
        if (t == SHAPE_UNI) {
            v[0] = 0.5;
            // Bounds of 1 and 200 leave 0.5 out, and the chain starts at 100.5 instead.
            if (v[0] < m->shapeUniform[0] || v[0] > m->shapeUniform[1])
                v[0] = m->shapeUniform[0] + (m->shapeUniform[1] - m->shapeUniform[0]) * 0.5;
        } else if (t == SHAPE_EXP) {
            v[0] = 0.5;
        } else {
            v[0] = m->shapeFixed;
        }
        if (DiscreteGamma(sub, v[0], v[0], p->nSubValues, 0) == 1)
            return 1;
        break;
    case P_PINVAR:
        v[0] = t == PINVAR_UNI ? 0.0 : m->pinvarFixed;
        break;
    case P_CORREL:
        v[0] = t == CORREL_UNI ? 0.0 : m->ratecorrFixed;
        AdgammaCategoryMatrix(sub, v[0], m->ngammacat);
        break;
    case P_SWITCH:
        for (int i = 0; i < 2; i++) {
            if (t == SWITCH_UNI)
                v[i] = UniformDraw(m->covswitchUniform, seed);
            else if (t == SWITCH_EXP)
                v[i] = ExponentialDraw(m->covswitchExponential, seed);
            else
                v[i] = m->covswitchFixed[i];
        }
        break;
    case P_RATEMULT: {
        for (int i = 0; i < p->nValues; i++)
            v[i] = 1.0;
        // Three runs of n numbers follow each other: character counts, ones and Dirichlet numbers,
        // all in the order of relParts that GetRate relies on.
        if (p->nSubValues > 0) {
            int n = p->nRelParts;
            for (int i = 0; i < n; i++) {
                int d = p->relParts[i];
                sub[i] = (double)modelInfo[d].numUncompressedChars;
                sub[n + i] = 1.0;
                sub[2 * n + i] = modelParams[d].rateprDirichlet;
            }
        }
        break;
    }
    case P_SPECRATE:
        v[0] = t == SPECRATE_FIX ? m->speciationFixed : 1.0;
        break;
    case P_EXTRATE:
        v[0] = t == EXTRATE_FIX ? m->extinctionFixed : 0.2;
        break;
    case P_THETA:
        if (t == THETA_UNI)
            v[0] = UniformDraw(m->thetaUniform, seed);
        else if (t == THETA_EXP)
            v[0] = ExponentialDraw(m->thetaExponential, seed);
        else
            v[0] = m->thetaFixed;
        break;
    case P_GROWTH:
        // 0.0, or the midpoint of a uniform prior that leaves 0 out: the
        // chain starts where its prior has mass.
        if (t == GROWTH_UNI && (m->growthUniform[0] > 0.0 || m->growthUniform[1] < 0.0))
            v[0] = m->growthUniform[0] + (m->growthUniform[1] - m->growthUniform[0]) * 0.5;
        break;
    case P_AAMODEL:
        if (t == AAMODEL_MIX) {
            // Ten models are equally likely; U = 0.73 gives model 7. The check against 9 catches a
            // draw of exactly 1.0.
            int model = (int)(RandomNumber(seed) * 10.0);
            if (model > 9)
                model = 9;
            v[0] = model;
            SetAminoAcidModelFreqs(p, chain, model);
            for (int i = 0; i < 10; i++)
                sub[i] = m->aamodelprMixed[i];
        }
        break;
    default:
        break;
    }
    return 0;
}

}  // namespace

// curState must be set for each chain before the call, since only that row gets start values; the
// other row keeps the zeros of the allocation. Returns 1 on failure, and blocks allocated by then
// stay allocated with their flags set.
int FillNormalParams(int *seed)
{
    paramValsRowSize = 0;
    for (int i = 0; i < numParams; i++)
        paramValsRowSize += params[i].nValues + params[i].nSubValues;

    if (allocFlags[ALLOC_PARAMVALUES] == 1) {
        LogPrint("%s   paramValues not free in FillNormalParams\n", indent);
        return 1;
    }
    size_t rows = 2 * (size_t)numLocalChains;
    size_t count = rows * (size_t)paramValsRowSize;
    // At least one double is requested, so an empty parameter list does not make a null pointer
    // look like a failed allocation.
    paramValues = (double *)AllocZeroed((count > 0 ? count : 1) * sizeof(double));
    if (paramValues == nullptr) {
        LogPrint("%s   Problem allocating paramValues\n", indent);
        return 1;
    }
    allocFlags[ALLOC_PARAMVALUES] = 1;

    // Pointers are set for row 0 only. A parameter with 1 value and 4 sub-values followed by one
    // with 6 values puts the second at offset 5, in rows of 11.
    int offset = 0;
    for (int i = 0; i < numParams; i++) {
        Param *p = &params[i];
        p->values = paramValues + offset;
        p->subValues = p->values + p->nValues;
        offset += p->nValues + p->nSubValues;
    }

    int totalSympi = 0;
    for (int i = 0; i < numParams; i++)
        totalSympi += params[i].nSympi;
    if (totalSympi > 0) {
        if (allocFlags[ALLOC_SYMPIINDEX] == 1) {
            LogPrint("%s   sympiIndex is not free in FillNormalParams\n", indent);
            return 1;
        }
        sympiIndex = (int *)AllocZeroed(3 * (size_t)totalSympi * sizeof(int));
        if (sympiIndex == nullptr) {
            LogPrint("%s   Problem allocating sympiIndex\n", indent);
            return 1;
        }
        allocFlags[ALLOC_SYMPIINDEX] = 1;
        int t = 0;
        for (int i = 0; i < numParams; i++) {
            Param *p = &params[i];
            if (p->nSympi <= 0)
                continue;
            // Each parameter gets a slice starting at t in all three arrays, so entry j of the
            // three describes the same character.
            p->sympiIndex = sympiIndex + t;
            p->sympinStates = sympiIndex + totalSympi + t;
            p->sympiCType = sympiIndex + 2 * totalSympi + t;
            int written = 0;
            for (int r = 0; r < p->nRelParts; r++) {
                const ModelInfo *mi = &modelInfo[p->relParts[r]];
                // Only characters with more than two states are listed, because the two-state ones
                // use the beta pairs instead. The bound on written keeps a parameter inside its
                // slice.
                for (int c = 0; c < mi->numChars && mi->bsIndex != nullptr; c++) {
                    if (mi->nStates[c] > 2 && (mi->stdType[c] == 0 || mi->stdType[c] == 1) &&
                        written < p->nSympi) {
                        p->sympiIndex[written] = mi->bsIndex[c];
                        p->sympinStates[written] = mi->nStates[c];
                        p->sympiCType[written] = mi->stdType[c];
                        written++;
                    }
                }
            }
            t += p->nSympi;
        }
    }

    // Chains and parameters draw from one seed in this order, so changing the order changes the
    // start values of a given seed.
    for (int c = 0; c < numLocalChains; c++) {
        for (int i = 0; i < numParams; i++) {
            const Param *p = &params[i];
            if (p->nRelParts == 0)
                continue;
            if (StartValues(p, c, seed) == 1)
                return 1;
        }
    }
    return 0;
}
