// SetModelInfo: the division model records of a run, derived from the model
// settings of the divisions.
#include "likelihood/likelihood.h"
#include "mcmc/mcmc.h"
#include "model/model.h"
#include "numeric/numeric.h"

#include <cstring>

namespace {

// The doubles of one eigen system of k states: 2k eigenvalues (real and
// imaginary parts) and k^3 c_ijk products.
int EigenSystemLength(int k)
{
    // For example, 4 states need 4 x (16 + 2) = 72 doubles and 20 states need 8040.
    return k * (k * k + 2);
}

// Both tests must hold: the word is Fixed and the value lies within 0.00001 of -1. SetModelInfo
// then gives a standard division one beta category and no eigen systems.
bool IsSymDirichletInfinite(const ModelParams *m)
{
    return !strcmp(m->symdirihyperpr, "Fixed") && AreDoublesEqual(m->symdirihyperFixed, -1.0, 0.00001);
}

// Fields not set here keep their values. SetModelInfo relies on that for numChars, nStates and
// stdType, which it reads after the reset.
void ResetModelInfo(ModelInfo *mi)
{
    for (int c = 0; c < MAX_MODEL_CHAINS; c++) {
        for (int s = 0; s < 2; s++) {
            mi->upDateCijk[c][s] = 1;
            mi->parsTreeLength[c][s] = 0.0;
            // No weight row has number -1, so the first Likelihood_Pars call on either state copy
            // recomputes the length over every node instead of updating the 0.0 stored here.
            mi->parsLengthRow[c][s] = -1;
        }
    }
    // A null parameter pointer means that the division lacks that parameter: FillQMatrixValues
    // tests several of these before it reads chain values.
    mi->tRatio = mi->revMat = mi->omega = mi->stateFreq = mi->shape = mi->pInvar = nullptr;
    mi->correlation = mi->switchRates = mi->rateMult = mi->speciationRates = nullptr;
    mi->extinctionRates = mi->theta = mi->growthRate = mi->topology = mi->brlens = nullptr;
    mi->aaModel = nullptr;
    mi->CondLikeDown = mi->CondLikeRoot = mi->CondLikeScaler = nullptr;
    mi->Likelihood = nullptr;
    mi->TiProbs = mi->CondLikeUp = mi->PrintAncStates = nullptr;
    mi->StateCode = nullptr;
    mi->PrintSiteRates = nullptr;
    mi->printAncStates = 0;
    mi->inferSiteRates = 0;
    mi->inferPosSel = 0;
    // InitParsSets reads this flag, so a request for parsimony sets has to be made after this
    // reset and before that call.
    mi->parsSetsNeeded = 0;
}

// The amino-acid model number of a fixed model word; -2 for a word that is
// not a model.
int AminoAcidModelId(const char *word)
{
    // The position is the model number that AminoAcidQMatrix branches on: 0 has equal rates, 1 to
    // 9 index aaModelTables, 10 and 11 are built from the frequencies. Reordering the words would
    // select other matrices.
    static const char *const names[] = {"Poisson", "Jones", "Dayhoff", "Mtrev", "Mtmam", "Wag",
                                        "Rtrev", "Cprev", "Vt", "Blosum", "Equalin", "Gtr"};
    for (int i = 0; i < 12; i++)
        if (!strcmp(word, names[i]))
            return i;
    return -2;
}

}  // namespace

// Works through each current division in dependency order: category counts first, then the number
// of model states, then the eigen system storage computed from both. Returns 1 at the first fixed
// amino-acid word that is not recognised, leaving later divisions reset but not filled in.
int SetModelInfo()
{
    // Covers every slot, not just the current divisions, so that nothing from an earlier setup
    // survives in the unused ones.
    for (int d = 0; d < MAX_NUM_DIVS; d++)
        ResetModelInfo(&modelInfo[d]);
    for (int c = 0; c < numLocalChains && c < MAX_CHAINS; c++)
        curState[c] = 0;

    for (int d = 0; d < numCurrentDivisions; d++) {
        const ModelParams *m = &modelParams[d];
        ModelInfo *mi = &modelInfo[d];
        bool isNucleotide = m->dataType == DNA || m->dataType == RNA;
        bool isCovarion = !strcmp(m->covarion, "Yes");

        mi->dataType = m->dataType;
        // Any word other than 4by4 and Doublet ends up as 2, whatever the data type; the later
        // branches therefore test isNucleotide as well.
        if (!strcmp(m->nucmodel, "4by4"))
            mi->nucModel = 0;
        else if (!strcmp(m->nucmodel, "Doublet"))
            mi->nucModel = 1;
        else
            mi->nucModel = 2;

        if (!strcmp(m->nst, "1"))
            mi->nst = 1;
        else if (!strcmp(m->nst, "2"))
            mi->nst = 2;
        else if (!strcmp(m->nst, "6"))
            mi->nst = 6;
        else
            mi->nst = 203;

        // With -1 the model is not settled here: FillQMatrixValues takes the number from the
        // chain's aaModel parameter when there is one.
        if (strcmp(m->aamodelpr, "Fixed") != 0) {
            mi->aaModelId = -1;
        } else {
            int id = AminoAcidModelId(m->aamodel);
            if (id < 0) {
                LogPrint("%s   Uncertain amino acid model\n", indent);
                return 1;
            }
            mi->aaModelId = id;
        }

        mi->parsModel = !strcmp(m->parsmodel, "Yes") ? 1 : 0;

        // Without an active shape parameter there is a single rate category, whatever ngammacat
        // says.
        mi->numGammaCats = activeParams[P_SHAPE][d] > 0 ? m->ngammacat : 1;
        if (m->dataType == STANDARD)
            mi->numBetaCats = IsSymDirichletInfinite(m) ? 1 : m->nbetacat;
        else
            mi->numBetaCats = 1;

        mi->numOmegaCats = 1;
        if (isNucleotide && !strcmp(m->nucmodel, "Codon")) {
            // In these codon models the omega classes replace the gamma and beta categories, so
            // both of those counts go back to 1.
            if (!strcmp(m->omegavar, "Ny98") || !strcmp(m->omegavar, "M3")) {
                mi->numOmegaCats = 3;
                mi->numGammaCats = 1;
                mi->numBetaCats = 1;
            } else if (!strcmp(m->omegavar, "M10")) {
                mi->numOmegaCats = m->numM10BetaCats + m->numM10GammaCats;
                mi->numGammaCats = 1;
                mi->numBetaCats = 1;
            }
        }
        // One transition matrix category per combination: 4 gamma and 5 beta categories give 20,
        // an Ny98 codon division gives 1 x 3 x 1 = 3.
        mi->numTiCats = mi->numGammaCats * mi->numOmegaCats * mi->numBetaCats;

        // Standard characters may differ in their number of states, so the division has no common
        // count; nStates holds it per character.
        mi->numStates = m->dataType == STANDARD ? 0 : m->numModelStates;

        // Covarion states come in an on and an off class, so 4 become 8 and 20 become 40, the
        // sizes the Q matrix builders expect. Doublet and codon divisions are not doubled.
        if ((isNucleotide && isCovarion && !strcmp(m->nucmodel, "4by4")) ||
            (m->dataType == PROTEIN && isCovarion)) {
            mi->numModelStates = 2 * m->numModelStates;
        } else if (m->dataType == CONTINUOUS) {
            mi->numModelStates = 0;
        } else if (m->dataType == STANDARD) {
            // Stays 0 when the division has no characters or no nStates array.
            int largest = 0;
            for (int i = 0; i < mi->numChars && mi->nStates != nullptr; i++)
                if (mi->nStates[i] > largest)
                    largest = mi->nStates[i];
            mi->numModelStates = largest;
        } else {
            mi->numModelStates = m->numModelStates;
        }

        int n = mi->numModelStates;
        mi->cijkLength = 0;
        mi->nCijkParts = 1;
        if (m->dataType == PROTEIN) {
            mi->cijkLength = EigenSystemLength(n);
            // The gamma rate scales the on-class changes but not the switching rates, so the
            // categories' matrices are not multiples of one another and each needs its own eigen
            // system. Four categories of 40 states take 4 x 64080 = 256320 doubles.
            if (isCovarion) {
                mi->cijkLength = EigenSystemLength(n) * mi->numGammaCats;
                mi->nCijkParts = mi->numGammaCats;
            }
        } else if (m->dataType == STANDARD) {
            // Counting starts from 0 because each qualifying character adds its own part.
            // Characters of 2, 3 and 4 states with stdType 0 give 33 + 72 = 105 doubles in 2
            // parts.
            mi->nCijkParts = 0;
            if (!IsSymDirichletInfinite(m) && mi->nStates != nullptr && mi->stdType != nullptr) {
                for (int i = 0; i < mi->numChars; i++) {
                    int k = mi->nStates[i];
                    if (k > 2 && (mi->stdType[i] == 0 || mi->stdType[i] == 1)) {
                        mi->cijkLength += EigenSystemLength(k);
                        mi->nCijkParts++;
                    }
                }
            }
        } else if (isNucleotide && mi->nucModel == 0) {
            // One or two substitution types without covarion keep length 0. Otherwise 4 states
            // take 72 doubles, and 8 covarion states take 528 per gamma category.
            if (strcmp(m->covarion, "No") != 0 || mi->nst == 6 || mi->nst == 203)
                mi->cijkLength = EigenSystemLength(n);
            if (isCovarion) {
                mi->cijkLength *= mi->numGammaCats;
                mi->nCijkParts = mi->numGammaCats;
            }
        } else if (isNucleotide && mi->nucModel == 1) {
            mi->cijkLength = EigenSystemLength(n);
        } else if (isNucleotide && mi->nucModel == 2) {
            // Omega changes only the nonsynonymous rates, so every class has a different Q: 61
            // codons and 3 classes take 3 x 227103 = 681309 doubles.
            mi->cijkLength = EigenSystemLength(n) * mi->numOmegaCats;
            mi->nCijkParts = mi->numOmegaCats;
        }

        mi->divisionIndex = d;

        if (!strcmp(m->ancstates, "Yes")) {
            // A request that the model cannot serve, such as ancestral states under covarion or
            // codon models, is ignored without a message.
            bool canPrint = (m->dataType == PROTEIN && !strcmp(m->covarion, "No")) ||
                            (isNucleotide && !strcmp(m->nucmodel, "4by4") && !strcmp(m->covarion, "No")) ||
                            m->dataType == STANDARD || m->dataType == RESTRICTION;
            if (canPrint) {
                mi->printAncStates = 1;
                anyStateOutput = 1;
            }
        }
        // Site rates can differ only with several gamma categories. The shared flag is raised by
        // any qualifying division and is not lowered here.
        if (!strcmp(m->siterates, "Yes") && mi->numGammaCats > 1) {
            mi->inferSiteRates = 1;
            anySiteRateOutput = 1;
        }
        if (!strcmp(m->possel, "Yes") && mi->numOmegaCats > 1) {
            mi->inferPosSel = 1;
            anyPosSelOutput = 1;
        }
    }
    return 0;
}
