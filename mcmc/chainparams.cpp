// The chain parameters of a run: one record per parameter number of the link
// table, with its kind, subtype, value counts, divisions and column names.
#include "likelihood/likelihood.h"
#include "mcmc/mcmc.h"
#include "model/model.h"
#include "numeric/numeric.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Builds the params array from activeParams, which gives a parameter number, counted from 1, for
// each kind and division; number n becomes params[n - 1]. SetChainParams runs SetModelInfo, sizes
// and allocates the arrays, then completes one record at a time: its divisions, the pointers to it
// in modelInfo, its counts, subtype, frequency layout, print flag and names, in an order where
// later steps read earlier ones. The relParts of the records are slices of the one relevantParts
// array, so both live and die together. FreeChainParams has to come between two set-ups.
Param *params = nullptr;
int numParams = 0;
int *relevantParts = nullptr;
int adgammaInUse = 0;

constexpr int ALLOC_PARAMS = 31;

// The records allocated, whose names FreeChainParams frees: a refused second
// set-up clears numParams while the first one's records still exist.
static int numParamRecords = 0;

// The names are freed first, since they can be reached only through the records. Clearing the
// pointers, the count and the flag makes a second call do nothing and lets SetChainParams allocate
// again. The parameter pointers in modelInfo are not reset here and must not be followed
// afterwards.
void FreeChainParams()
{
    if (params != nullptr) {
        for (int i = 0; i < numParamRecords; i++) {
            free(params[i].paramName);
            params[i].paramName = nullptr;
        }
    }
    free(params);
    free(relevantParts);
    params = nullptr;
    relevantParts = nullptr;
    numParamRecords = 0;
    allocFlags[ALLOC_PARAMS] = 0;
}

// Writes the divisions of a parameter, counted from 1, as a name suffix: with four divisions in
// the run, relParts {0, 2} gives "{1,3}". Returns 0 with an empty suffix when the run has a single
// division, otherwise 1; a failed allocation also returns 1, with an empty suffix. The buffer must
// hold MAX_SUFFIX_LENGTH + 1 characters.
int FillRelPartsString(const Param *p, char *suffix)
{
    char *tempString = (char *)AllocZeroed(50);
    if (tempString == nullptr) {
        LogPrint("%s   Problem allocating tempString (%d)\n", indent, 50);
        suffix[0] = '\0';
        return 1;
    }
    int result;
    if (numCurrentDivisions == 1) {
        suffix[0] = '\0';
        result = 0;
    } else {
        result = 1;
        if (p->nRelParts == numCurrentDivisions) {
            strcpy(suffix, "{all}");
        } else {
            // At most MAX_NUM_DIVS divisions of three digits each, with their
            // commas and braces: always within MAX_SUFFIX_LENGTH.
            size_t length = 0;
            suffix[length++] = '{';
            for (int i = 0; i < p->nRelParts && i < MAX_NUM_DIVS; i++) {
                int written = snprintf(tempString, 50, i == 0 ? "%d" : ",%d", p->relParts[i] + 1);
                // The extra 1 keeps room for the closing brace, so the terminating zero falls at
                // index MAX_SUFFIX_LENGTH at the latest. A number that does not fit is dropped
                // whole, not cut.
                if (written < 0 || length + (size_t)written + 1 > (size_t)MAX_SUFFIX_LENGTH)
                    break;
                memcpy(suffix + length, tempString, (size_t)written);
                length += (size_t)written;
            }
            suffix[length++] = '}';
            suffix[length] = '\0';
        }
    }
    free(tempString);
    return result;
}

namespace {

// The match is exact, case included. A setting spelled in another way is not reported; it falls
// through to the last choice of the test that uses it.
bool Is(const char *word, const char *value)
{
    return strcmp(word, value) == 0;
}

// Appends one column name (with the suffix) to the tab-separated list.
void AddName(std::string &names, const std::string &name, const char *suffix)
{
    if (!names.empty())
        names += '\t';
    names += name;
    names += suffix;
}

// Whether a calibration is in force for the settings of a first division:
// an enforced constraint with a calibration, or a taxon in use with one.
bool IsCalibrationInForce(const ModelParams *m)
{
    for (int i = 0; i < numDefinedConstraints && i < MAX_NUM_CONSTRAINTS; i++)
        if (m->topologyConstraints[i] == 1 && constraintCalibration[i].prior != 0)
            return true;
    for (int i = 0; i < numTaxa && taxaInfo != nullptr; i++)
        if (taxaInfo[i].isDeleted == 0 && taxaInfo[i].calibration.prior != 0)
            return true;
    return false;
}

// tiShape indexes isTiNeeded as LayOutStandardFrequencies uses it: 0 to 8 for the sizes 2 to 10 of
// the first group, 9 to 12 for the sizes 3 to 6 of the second.
bool AnyDivisionNeeds(const Param *p, int tiShape)
{
    for (int i = 0; i < p->nRelParts; i++)
        if (modelInfo[p->relParts[i]].isTiNeeded[tiShape] == 1)
            return true;
    return false;
}

// The result is added to the first code of a subtype group, so the three codes must be
// consecutive, in the order first word, second word, anything else.
int ChoiceOf3(const char *word, const char *first, const char *second)
{
    if (Is(word, first))
        return 0;
    if (Is(word, second))
        return 1;
    return 2;
}

// The subtype of a parameter, from the settings of its first division (m),
// tested in the order of the subtype table.
int SubtypeOf(const Param *p, const ModelParams *m)
{
    const ModelInfo *first = &modelInfo[p->relParts[0]];
    switch (p->paramType) {
    case P_TRATIO:
        return Is(m->tratiopr, "Beta") ? TRATIO_DIR : TRATIO_FIX;
    case P_REVMAT:
        // Protein exchangeabilities follow their own prior, Aarevmatpr;
        // Revmatpr is only ever written for nucleotide partitions.
        if (m->dataType == PROTEIN)
            return Is(m->aarevmatpr, "Dirichlet") ? REVMAT_DIR : REVMAT_FIX;
        return Is(m->revmatpr, "Dirichlet") ? REVMAT_DIR : REVMAT_FIX;
    case P_OMEGA: {
        // The omega subtypes are computed, not looked up: c picks the last digit, b steps by 2 and
        // a by 6. A Beta first prior, an Exponential third and category frequencies that are not
        // Dirichlet give a = 0, b = 1, c = 1, so OMEGA_BUD + 3. Reordering the constants would
        // silently change the subtype.
        int c = Is(m->codoncatfreqs, "Dirichlet") ? 0 : 1;
        if (Is(m->omegavar, "Ny98")) {
            int a = Is(m->ny98omega1pr, "Beta") ? 0 : 1;
            int b = ChoiceOf3(m->ny98omega3pr, "Uniform", "Exponential");
            return OMEGA_BUD + 6 * a + 2 * b + c;
        }
        if (Is(m->omegavar, "M3"))
            return (Is(m->m3omegapr, "Exponential") ? OMEGA_ED : OMEGA_FD) + c;
        if (Is(m->omegavar, "M10")) {
            // Here a has three values instead of two, so the block spans 18 codes, up to
            // OMEGA_10UUD + 6 * 2 + 2 * 2 + 1 = OMEGA_10UUD + 17.
            int a = ChoiceOf3(m->m10betapr, "Uniform", "Exponential");
            int b = ChoiceOf3(m->m10gammapr, "Uniform", "Exponential");
            return OMEGA_10UUD + 6 * a + 2 * b + c;
        }
        return Is(m->omegapr, "Dirichlet") ? OMEGA_DIR : OMEGA_FIX;
    }
    case P_PI: {
        if (m->dataType == STANDARD) {
            // One division with a positive cijkLength is enough to make the whole parameter
            // multistate, even if its first division has none.
            bool multistate = false;
            for (int i = 0; i < p->nRelParts; i++)
                if (modelInfo[p->relParts[i]].cijkLength > 0)
                    multistate = true;
            if (Is(m->symdirihyperpr, "Uniform"))
                return multistate ? SYMPI_UNI_MS : SYMPI_UNI;
            if (Is(m->symdirihyperpr, "Exponential"))
                return multistate ? SYMPI_EXP_MS : SYMPI_EXP;
            // A fixed value of -1 is a marker for equal frequencies, not a value to use. It has to
            // be tested before the other fixed cases, which would otherwise take it.
            if (AreDoublesEqual(m->symdirihyperFixed, -1.0, 0.00001))
                return SYMPI_EQUAL;
            return multistate ? SYMPI_FIX_MS : SYMPI_FIX;
        }
        if (m->dataType == PROTEIN) {
            // The amino acid model is tested before the frequency prior. A mixed model, or a fixed
            // one other than the three named, gives PI_FIXED whatever statefreqpr says, and
            // Poisson gives PI_EQUAL; Equalin and Gtr go on to the tests below.
            bool isFixed = Is(m->aamodelpr, "Fixed");
            if (!isFixed || (!Is(m->aamodel, "Poisson") && !Is(m->aamodel, "Equalin") && !Is(m->aamodel, "Gtr")))
                return PI_FIXED;
            if (Is(m->aamodel, "Poisson"))
                return PI_EQUAL;
        }
        if (Is(m->statefreqpr, "Dirichlet"))
            return PI_DIR;
        if (Is(m->statefreqFixedType, "User"))
            return PI_USER;
        if (Is(m->statefreqFixedType, "Empirical"))
            return PI_EMPIRICAL;
        return PI_EQUAL;
    }
    case P_SHAPE:
        return SHAPE_UNI + ChoiceOf3(m->shapepr, "Uniform", "Exponential");
    case P_PINVAR:
        return Is(m->pinvarpr, "Uniform") ? PINVAR_UNI : PINVAR_FIX;
    case P_CORREL:
        return Is(m->ratecorrpr, "Uniform") ? CORREL_UNI : CORREL_FIX;
    case P_SWITCH:
        return SWITCH_UNI + ChoiceOf3(m->covswitchpr, "Uniform", "Exponential");
    case P_RATEMULT:
        // Reads the count that SetCounts has stored, which for this kind is the number of
        // divisions. SetCounts must therefore run first; with nValues still 0 every multiplier
        // would come out as fixed.
        return p->nValues > 1 ? RATEMULT_DIR : RATEMULT_FIX;
    case P_TOPOLOGY: {
        // The tests go from the strongest condition down. Parsimony needs all the divisions, while
        // one clock division is enough for a clock topology. Calibrations matter only once a clock
        // is present, and they are looked up with the settings of the first division.
        bool allParsimony = true, anyClock = false;
        for (int i = 0; i < p->nRelParts; i++) {
            int d = p->relParts[i];
            if (modelInfo[d].parsModel == 0)
                allParsimony = false;
            if (Is(modelParams[d].brlenspr, "Clock"))
                anyClock = true;
        }
        bool uniform = Is(m->topologypr, "Uniform");
        if (allParsimony)
            return uniform ? TOPOLOGY_PARSIMONY_UNIFORM : TOPOLOGY_PARSIMONY_CONSTRAINED;
        if (!anyClock)
            return uniform ? TOPOLOGY_NCL_UNIFORM : TOPOLOGY_NCL_CONSTRAINED;
        if (!IsCalibrationInForce(m))
            return uniform ? TOPOLOGY_CL_UNIFORM : TOPOLOGY_CL_CONSTRAINED;
        return uniform ? TOPOLOGY_CCL_UNIFORM : TOPOLOGY_CCL_CONSTRAINED;
    }
    case P_BRLENS:
        if (first->parsModel == 1)
            return BRLENS_PARSIMONY;
        if (Is(m->brlenspr, "Clock")) {
            // The offset is added to either base code, so the plain and the calibrated clock group
            // must keep the same order. Coalescence with a calibration in force gives
            // BRLENS_CCLOCK_UNI + 1.
            int which = Is(m->clockpr, "Uniform") ? 0 : Is(m->clockpr, "Coalescence") ? 1 : 2;
            return (IsCalibrationInForce(m) ? BRLENS_CCLOCK_UNI : BRLENS_CLOCK_UNI) + which;
        }
        return Is(m->unconstrainedpr, "Uniform") ? BRLENS_UNI : BRLENS_EXP;
    case P_SPECRATE:
        return SPECRATE_UNI + ChoiceOf3(m->speciationpr, "Uniform", "Exponential");
    case P_EXTRATE:
        return EXTRATE_UNI + ChoiceOf3(m->extinctionpr, "Uniform", "Exponential");
    case P_THETA:
        return THETA_UNI + ChoiceOf3(m->thetapr, "Uniform", "Exponential");
    case P_AAMODEL:
        return Is(m->aamodelpr, "Mixed") ? AAMODEL_MIX : AAMODEL_FIX;
    case P_GROWTH:
        // The normal prior has a code of its own; every other word is fixed.
        if (Is(m->growthpr, "Uniform"))
            return GROWTH_UNI;
        if (Is(m->growthpr, "Exponential"))
            return GROWTH_EXP;
        if (Is(m->growthpr, "Normal"))
            return GROWTH_NORMAL;
        return GROWTH_FIX;
    default:
        return 0;
    }
}

// The answer becomes printParam. The omega subtypes are tested as ranges, which holds only while
// the codes of each block are consecutive. A new subtype that is to be printed has to be added
// here, as anything not listed counts as unprinted.
bool IsPrinted(int subtype)
{
    static const int printed[] = {TRATIO_DIR,  REVMAT_DIR,  OMEGA_DIR,    SYMPI_UNI,    SYMPI_UNI_MS, SYMPI_EXP,
                                  SYMPI_EXP_MS, PI_DIR,     SHAPE_UNI,    SHAPE_EXP,    PINVAR_UNI,   CORREL_UNI,
                                  SWITCH_UNI,  SWITCH_EXP,  RATEMULT_DIR, SPECRATE_UNI, SPECRATE_EXP, EXTRATE_UNI,
                                  EXTRATE_EXP, THETA_UNI,   THETA_EXP,    AAMODEL_MIX,  GROWTH_UNI,   GROWTH_EXP,
                                  GROWTH_NORMAL};
    for (int s : printed)
        if (s == subtype)
            return true;
    return (subtype >= OMEGA_BUD && subtype <= OMEGA_FFD) || (subtype >= OMEGA_ED && subtype <= OMEGA_FD) ||
           (subtype >= OMEGA_10UUD && subtype <= OMEGA_10FFD);
}

// The value counts of a parameter by its kind (those of standard
// frequencies are set with their layout, after the subtype).
void SetCounts(Param *p, const ModelParams *m)
{
    // Needs nRelParts, so the divisions must be filled in before the call. Kinds without a case,
    // such as topology and branch lengths, keep both counts at 0.
    int n = p->nRelParts;
    int K = m->ngammacat;
    int nB = m->numM10BetaCats, nG = m->numM10GammaCats;
    int states = m->numModelStates > 0 ? m->numModelStates : 0;
    p->nValues = 0;
    p->nSubValues = 0;
    switch (p->paramType) {
    case P_TRATIO:
    case P_PINVAR:
    case P_SPECRATE:
    case P_EXTRATE:
    case P_THETA:
    case P_GROWTH:
        p->nValues = 1;
        break;
    case P_REVMAT:
        // One rate per unordered pair of states: 20 * 19 / 2 = 190 for proteins and 4 * 3 / 2 = 6
        // for nucleotides.
        p->nValues = m->dataType == PROTEIN ? 190 : 6;
        break;
    case P_OMEGA:
        if (Is(m->omegavar, "Ny98") || Is(m->omegavar, "M3")) {
            p->nValues = 3;
            p->nSubValues = 6;
        } else if (Is(m->omegavar, "M10")) {
            p->nValues = nB + nG;
            p->nSubValues = nB + nG + 8;
        } else {
            p->nValues = 1;
        }
        break;
    case P_PI:
        if (m->dataType != STANDARD) {
            // The frequencies themselves are sub-values whatever the prior; the values exist only
            // under a Dirichlet prior. Four nucleotide states give 4 and 4 with it, 0 and 4
            // without.
            p->nValues = Is(m->statefreqpr, "Dirichlet") ? states : 0;
            p->nSubValues = states;
        }
        break;
    case P_SHAPE:
        p->nValues = 1;
        // One sub-value per gamma category, and for the correlation below one per pair of
        // categories: K = 4 gives 4 and 16.
        p->nSubValues = K;
        break;
    case P_CORREL:
        p->nValues = 1;
        p->nSubValues = K * K;
        break;
    case P_SWITCH:
        p->nValues = 2;
        break;
    case P_RATEMULT:
        p->nValues = n;
        p->nSubValues = 3 * n;
        break;
    case P_AAMODEL:
        p->nValues = 1;
        p->nSubValues = 10;
        break;
    default:
        break;
    }
}

// Standard-data frequencies: where each character's frequencies start
// (bsIndex), the number of sub-values and of multistate frequency sets.
void LayOutStandardFrequencies(Param *p)
{
    // With equal frequencies, characters of the same size and type share one block of k
    // sub-values. bsIndex is raised by the size of each block that lies ahead of the character's
    // own, so it has to be 0 on entry. If the first group needs the sizes 2, 3 and 4, a four-state
    // character of type 0 ends at 2 + 3 = 5 and nSubValues is 9 after this loop.
    if (p->paramSubtype == SYMPI_EQUAL) {
        p->nValues = 0;
        p->nSubValues = 0;
        for (int k = 2; k <= 10; k++) {
            if (!AnyDivisionNeeds(p, k - 2))
                continue;
            for (int i = 0; i < p->nRelParts; i++) {
                ModelInfo *mi = &modelInfo[p->relParts[i]];
                for (int c = 0; c < mi->numChars && mi->bsIndex != nullptr; c++)
                    if (mi->stdType[c] != 0 || mi->nStates[c] > k)
                        mi->bsIndex[c] += k;
            }
            p->nSubValues += k;
        }
        // The second group lies behind the whole first one. Characters of type 1 have already been
        // moved past every block of the first group, because the test there adds k for any type
        // but 0; here they pass the smaller blocks of their own group.
        for (int k = 3; k <= 6; k++) {
            if (!AnyDivisionNeeds(p, k + 6))
                continue;
            for (int i = 0; i < p->nRelParts; i++) {
                ModelInfo *mi = &modelInfo[p->relParts[i]];
                for (int c = 0; c < mi->numChars && mi->bsIndex != nullptr; c++)
                    if (mi->stdType[c] == 1 && mi->nStates[c] > k)
                        mi->bsIndex[c] += k;
            }
            p->nSubValues += k;
        }
        return;
    }
    p->nValues = 1;
    p->nSubValues = 0;
    // Sub-values begin with two per beta category when the two-state shape is needed, with the
    // category count taken from the first division. Each character of type 0 or 1 with more than
    // two states then gets a set of its own. With five categories, a three-state character starts
    // at 10 and a four-state one after it at 13; nSubValues ends at 17 and nSympi at 2.
    if (AnyDivisionNeeds(p, 0))
        p->nSubValues = 2 * modelInfo[p->relParts[0]].numBetaCats;
    for (int i = 0; i < p->nRelParts; i++) {
        ModelInfo *mi = &modelInfo[p->relParts[i]];
        for (int c = 0; c < mi->numChars && mi->bsIndex != nullptr; c++) {
            if (mi->nStates[c] > 2 && (mi->stdType[c] == 0 || mi->stdType[c] == 1)) {
                mi->bsIndex[c] = p->nSubValues;
                p->nSubValues += mi->nStates[c];
                p->nSympi++;
            }
        }
    }
}

// Divisions that share a parameter all point to the same record. They hold addresses inside
// params, so the array must not be moved or freed while they are in use.
void SetModelInfoPointer(ModelInfo *mi, Param *p)
{
    switch (p->paramType) {
    case P_TRATIO: mi->tRatio = p; break;
    case P_REVMAT: mi->revMat = p; break;
    case P_OMEGA: mi->omega = p; break;
    case P_PI: mi->stateFreq = p; break;
    case P_SHAPE: mi->shape = p; break;
    case P_PINVAR: mi->pInvar = p; break;
    case P_CORREL: mi->correlation = p; break;
    case P_SWITCH: mi->switchRates = p; break;
    case P_RATEMULT: mi->rateMult = p; break;
    case P_TOPOLOGY: mi->topology = p; break;
    case P_BRLENS: mi->brlens = p; break;
    case P_SPECRATE: mi->speciationRates = p; break;
    case P_EXTRATE: mi->extinctionRates = p; break;
    case P_THETA: mi->theta = p; break;
    case P_AAMODEL: mi->aaModel = p; break;
    case P_GROWTH: mi->growthRate = p; break;
    default: break;
    }
}

// Each name of a group gets the suffix; tab-separated.
void AddNames(std::string &names, const char *const *group, int count, const char *suffix)
{
    for (int i = 0; i < count; i++)
        AddName(names, group[i], suffix);
}

// The column names of a parameter.
std::string ColumnNames(const Param *p, const ModelParams *m, char *tempString)
{
    std::string names;
    // Depends on printParam being set already. Other kinds get their names even when they are not
    // printed.
    if (p->printParam == 0 && (p->paramType == P_TOPOLOGY || p->paramType == P_BRLENS))
        return names;
    char suffix[MAX_SUFFIX_LENGTH + 1];
    if (FillRelPartsString(p, suffix) == 0)
        suffix[0] = '\0';
    switch (p->paramType) {
    case P_TRATIO:
        // The format decides the number of columns: one for the ratio, two otherwise, although
        // SetCounts gives this parameter one value in either case.
        if (Is(m->tratioFormat, "Ratio")) {
            AddName(names, "kappa", suffix);
        } else {
            AddName(names, "ti", suffix);
            AddName(names, "tv", suffix);
        }
        break;
    case P_REVMAT:
        if (m->dataType == PROTEIN) {
            // Runs through the pairs with i < j, row by row, which gives the 190 names that match
            // the count in SetCounts.
            for (int i = 0; i < 19; i++) {
                for (int j = i + 1; j < 20; j++) {
                    snprintf(tempString, 300, "r(%c<->%c)", AminoAcidLetter(i), AminoAcidLetter(j));
                    AddName(names, tempString, suffix);
                }
            }
        } else {
            static const char *const nucs[] = {"r(A<->C)", "r(A<->G)", "r(A<->T)",
                                               "r(C<->G)", "r(C<->T)", "r(G<->T)"};
            AddNames(names, nucs, 6, suffix);
        }
        break;
    case P_OMEGA:
        if (Is(m->omegavar, "Ny98")) {
            static const char *const ny98[] = {"omega(-)", "omega(N)", "omega(+)", "pi(-)", "pi(N)", "pi(+)"};
            AddNames(names, ny98, 6, suffix);
        } else if (Is(m->omegavar, "M3")) {
            static const char *const m3[] = {"omega(1)", "omega(2)", "omega(3)", "pi(1)", "pi(2)", "pi(3)"};
            AddNames(names, m3, 6, suffix);
        } else if (Is(m->omegavar, "M10")) {
            for (int i = 0; i < m->numM10BetaCats + m->numM10GammaCats; i++) {
                snprintf(tempString, 300, "omega(%d)", i + 1);
                AddName(names, tempString, suffix);
            }
            static const char *const m10[] = {"beta(alpha)", "beta(beta)", "gamma(alpha)",
                                              "gamma(beta)", "pi(1)",      "pi(2)"};
            AddNames(names, m10, 6, suffix);
        } else {
            AddName(names, "omega", suffix);
        }
        break;
    case P_PI:
        if (m->dataType == STANDARD) {
            AddName(names, "symdir", suffix);
        } else if (m->dataType == DNA || m->dataType == RNA) {
            static const char nucLetters[] = "ACGT";
            if (Is(m->nucmodel, "4by4")) {
                static const char *const pis[] = {"pi(A)", "pi(C)", "pi(G)", "pi(T)"};
                AddNames(names, pis, 4, suffix);
            } else if (Is(m->nucmodel, "Doublet")) {
                // Follows the state order 4 * i + j that CreateParsMatrix uses for pairs, so
                // "pi(AG)" is the name of state 2.
                for (int i = 0; i < 4; i++) {
                    for (int j = 0; j < 4; j++) {
                        snprintf(tempString, 300, "pi(%c%c)", nucLetters[i], nucLetters[j]);
                        AddName(names, tempString, suffix);
                    }
                }
            } else {
                for (int c = 0; c < m->numModelStates && c < 64; c++) {
                    // The mask keeps each index within the four letters, and the loop stops at 64
                    // states whatever the model says.
                    const int *nuc = m->senseCodonNucs[c];
                    snprintf(tempString, 300, "pi(%c%c%c)", nucLetters[nuc[0] & 3], nucLetters[nuc[1] & 3],
                             nucLetters[nuc[2] & 3]);
                    AddName(names, tempString, suffix);
                }
            }
        } else if (m->dataType == PROTEIN) {
            static const char *const aas[] = {"pi(Ala)", "pi(Arg)", "pi(Asn)", "pi(Asp)", "pi(Cys)",
                                              "pi(Gln)", "pi(Glu)", "pi(Gly)", "pi(His)", "pi(Ile)",
                                              "pi(Leu)", "pi(Lys)", "pi(Met)", "pi(Phe)", "pi(Pro)",
                                              "pi(Ser)", "pi(Thr)", "pi(Trp)", "pi(Tyr)", "pi(Val)"};
            AddNames(names, aas, 20, suffix);
        } else if (m->dataType == RESTRICTION) {
            AddName(names, "pi(0)", suffix);
            AddName(names, "pi(1)", suffix);
        } else {
            LogPrint("%s   Unknown data type in SetChainParams\n", indent);
        }
        break;
    case P_SHAPE: AddName(names, "alpha", suffix); break;
    case P_PINVAR: AddName(names, "pinvar", suffix); break;
    case P_CORREL: AddName(names, "rho", suffix); break;
    case P_SWITCH:
        AddName(names, "s(off->on)", suffix);
        AddName(names, "s(on->off)", suffix);
        break;
    case P_RATEMULT:
        for (int i = 0; i < p->nRelParts; i++) {
            // Each column carries the number of its own division, so the common suffix is left
            // out: relParts {0, 2} gives "m{1}" and "m{3}".
            snprintf(tempString, 300, "m{%d}", p->relParts[i] + 1);
            AddName(names, tempString, "");
        }
        break;
    case P_SPECRATE: AddName(names, "lambda", suffix); break;
    case P_EXTRATE: AddName(names, "mu", suffix); break;
    case P_THETA: AddName(names, "theta", suffix); break;
    case P_AAMODEL: AddName(names, "aamodel", suffix); break;
    case P_GROWTH: AddName(names, "growthRate", suffix); break;
    default: break;
    }
    return names;
}

// A copy of the names in memory of their own; nullptr when it cannot be had.
char *CopyText(const std::string &text)
{
    // The extra byte is the terminating zero, already in place because the memory comes zeroed. It
    // also makes an empty text a real one-byte allocation, so nullptr means failure and nothing
    // else.
    char *copy = (char *)AllocZeroed(text.size() + 1);
    if (copy != nullptr)
        memcpy(copy, text.data(), text.size());
    return copy;
}

}  // namespace

// Returns 0 on success and 1 on failure. Parameter numbers must run from 1 without a gap: a number
// that no kind owns is taken for the fixed rate multiplier.
int SetChainParams()
{
    char *tempString = (char *)AllocZeroed(300);
    if (tempString == nullptr) {
        LogPrint("%s   Problem allocating tempString (%d)\n", indent, 300);
        return 1;
    }

    numParams = 0;
    numTrees = 0;
    adgammaInUse = 0;
    anySiteRateOutput = 0;
    anyStateOutput = 0;

    // Has to come before the records are built: the steps below read model fields such as
    // parsModel, cijkLength and numBetaCats, and store the parameter pointers in the same
    // modelInfo entries.
    if (SetModelInfo() == 1) {
        free(tempString);
        return 1;
    }

    // The number of parameters and the entries of relevantParts.
    int largest = 0, numRelParts = 0;
    bool anyFixedRateMult = false;
    for (int k = 0; k < NUM_LINKED; k++) {
        for (int d = 0; d < numCurrentDivisions; d++) {
            int n = activeParams[k][d];
            if (n > largest)
                largest = n;
            // Each numbered entry of the table needs one slot in relevantParts. A rate multiplier
            // entry without a number needs one too, for the single extra record that collects such
            // divisions. If the largest number is 7 and two divisions have no numbered multiplier,
            // total is 8 and the eighth record gets both.
            if (n > 0) {
                numRelParts++;
            } else if (k == P_RATEMULT) {
                numRelParts++;
                anyFixedRateMult = true;
            }
        }
    }
    int total = largest + (anyFixedRateMult ? 1 : 0);

    // Overwriting the pointers here would lose the arrays of the earlier set-up, so the call is
    // refused instead and those arrays stay as they are.
    if (allocFlags[ALLOC_PARAMS] == 1) {
        LogPrint("%s   params or relevantParts not free in SetChainParams\n", indent);
        free(tempString);
        return 1;
    }
    params = (Param *)AllocZeroed((size_t)(total > 0 ? total : 1) * sizeof(Param));
    relevantParts = (int *)AllocZeroed((size_t)(numRelParts > 0 ? numRelParts : 1) * sizeof(int));
    // Either allocation may have failed alone. Both are released, which is harmless for a null
    // pointer, and the flag stays clear so that a later call can try again.
    if (params == nullptr || relevantParts == nullptr) {
        LogPrint("%s   Problem allocating params and relevantParts\n", indent);
        free(params);
        free(relevantParts);
        params = nullptr;
        relevantParts = nullptr;
        free(tempString);
        return 1;
    }
    allocFlags[ALLOC_PARAMS] = 1;
    numParams = total;
    numParamRecords = total;

    int nextRelPart = 0;
    for (int n = 1; n <= numParams; n++) {
        Param *p = &params[n - 1];
        p->index = n - 1;
        p->nSympi = 0;
        p->printParam = 0;

        int kind = -1;
        // The outer loop ends with the first kind that owns the number, so a number used by two
        // kinds would count for the lower one only.
        for (int k = 0; k < NUM_LINKED && kind < 0; k++)
            for (int d = 0; d < numCurrentDivisions; d++)
                if (activeParams[k][d] == n)
                    kind = k;

        if (kind == P_BROWNCORR || kind == P_BROWNSCALE) {
            // The Brownian-motion parameters of continuous characters have
            // no model yet: the record keeps only its index.
            p->paramName = CopyText("");
            continue;
        }

        // The slice starts at the next unused slot and grows as divisions are added below. It
        // stays contiguous because one record is finished before the next begins.
        p->relParts = relevantParts + nextRelPart;
        if (kind < 0) {
            // The fixed rate multiplier: every division without a numbered one.
            p->paramType = P_RATEMULT;
            for (int d = 0; d < numCurrentDivisions && nextRelPart < numRelParts; d++) {
                // Numbered multipliers have set their pointers by now, since this record has the
                // highest number. A null pointer therefore marks a division without one. The
                // pointers are filled in after the loop, once the divisions are collected.
                if (modelInfo[d].rateMult == nullptr) {
                    relevantParts[nextRelPart++] = d;
                    p->nRelParts++;
                }
            }
            for (int i = 0; i < p->nRelParts; i++)
                modelInfo[p->relParts[i]].rateMult = p;
            p->nValues = 1;
            p->nSubValues = 0;
            p->paramSubtype = RATEMULT_FIX;
            p->paramName = CopyText("");
            continue;
        }

        p->paramType = kind;
        // Divisions are added in ascending order, so relParts[0], whose settings stand for the
        // whole parameter, is the lowest division that uses it.
        for (int d = 0; d < numCurrentDivisions && nextRelPart < numRelParts; d++) {
            if (activeParams[kind][d] == n) {
                relevantParts[nextRelPart++] = d;
                p->nRelParts++;
            }
        }
        for (int i = 0; i < p->nRelParts; i++)
            SetModelInfoPointer(&modelInfo[p->relParts[i]], p);

        const ModelParams *m = &modelParams[p->relParts[0]];
        // The order matters: SubtypeOf reads nValues, LayOutStandardFrequencies reads the subtype
        // and replaces the counts, and ColumnNames reads printParam.
        SetCounts(p, m);
        p->paramSubtype = SubtypeOf(p, m);
        if (kind == P_PI && m->dataType == STANDARD)
            LayOutStandardFrequencies(p);
        p->printParam = IsPrinted(p->paramSubtype) ? 1 : 0;
        if (kind == P_CORREL)
            adgammaInUse = 1;
        // Under parsimony the topology record also serves as the branch length parameter of its
        // divisions.
        if (p->paramSubtype == TOPOLOGY_PARSIMONY_UNIFORM || p->paramSubtype == TOPOLOGY_PARSIMONY_CONSTRAINED)
            for (int i = 0; i < p->nRelParts; i++)
                modelInfo[p->relParts[i]].brlens = p;

        p->paramName = CopyText(ColumnNames(p, m, tempString));
    }

    free(tempString);
    // Failed copies are looked for after the loop, so every record is complete by then. On this
    // failure the arrays and the flag are kept, and FreeChainParams can release them, null names
    // included.
    for (int i = 0; i < numParams; i++) {
        if (params[i].paramName == nullptr) {
            LogPrint("%s   Problem allocating params and relevantParts\n", indent);
            return 1;
        }
    }
    return 0;
}
