// The function slots of every division, chosen by its data type and model.
#include "likelihood/likelihood.h"

#include "mcmc/mcmc.h"

namespace {

// Walks the divisions of the current partition and gives each the function pointers that the
// likelihood code later calls through its record. A parsimony division gets a Likelihood member
// alone. For the others the data type, then the nucleotide model and the number of model states,
// decide the down, root and scaler kernels, the Likelihood member and the TiProbs member. The
// choice reads numModelStates, nCijkParts, numOmegaCats and correlation, so these fields must be
// set first. A slot that a branch doesn't assign keeps its earlier value.
void SetKernels(ModelInfo *m, CondLikeFn down, CondLikeFn root, CondLikeFn scaler)
{
    m->CondLikeDown = down;
    m->CondLikeRoot = root;
    m->CondLikeScaler = scaler;
}

void SetGenericKernels(ModelInfo *m)
{
    SetKernels(m, CondLikeDown_Generic, CondLikeRoot_Generic, CondLikeScaler_Generic);
}

// The eigen-system member: one system, or one per category.
CondLikeFn GenericTiProbs(const ModelInfo *m)
{
    // With 4 systems for 4 gamma categories the multi-system member is taken; with 1 system all
    // categories share it.
    return m->nCijkParts > 1 ? TiProbs_GenericMultiCijk : TiProbs_Generic;
}

} // namespace

// Stops at the first division it refuses and returns 1; the divisions before it already have their
// slots by then.
int SetLikeFunctions()
{
    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelInfo *m = &modelInfo[d];
        int type = m->dataType;
        if (type == CONTINUOUS)
            continue;
        if (type != DNA && type != RNA && type != PROTEIN && type != RESTRICTION && type != STANDARD) {
            LogPrint("%s   ERROR: Data should be one of these types!\n", indent);
            return 1;
        }
        if (m->parsModel == 1) {
            // The parsimony routines read one 32-bit word per character.
            if (m->numModelStates > 32) {
                LogPrint("%s   Division %d has %d states; the parsimony model (Parsmodel = Yes) takes at most 32\n",
                         indent, d + 1, m->numModelStates);
                return 1;
            }
            // Two-state standard characters go to the common parsimony member, while larger ones
            // need a ln k for each character's own number of states k.
            if (type == STANDARD && m->numModelStates != 2) {
                m->Likelihood = Likelihood_ParsStandard;
            } else {
                m->Likelihood = Likelihood_Pars;
                // Likelihood_Pars multiplies by ln(numStates), and standard divisions carry 0
                // there, so the 2 must be stored before it is called.
                if (type == STANDARD)
                    m->numStates = 2;
            }
            continue;
        }
        if (type == DNA || type == RNA) {
            // At most 4 states means no hidden covarion classes; a covarion division, with 8
            // states, falls to the next branch.
            if (m->nucModel == 0 && m->numModelStates <= 4) {
                SetKernels(m, CondLikeDown_Nuc4, CondLikeRoot_Nuc4, CondLikeScaler_Nuc4);
                m->Likelihood = m->correlation != nullptr ? Likelihood_Adgamma : Likelihood_Nuc4;
                if (m->numModelStates == 4) {
                    m->CondLikeUp = CondLikeUp_Nuc4;
                    m->PrintAncStates = PrintAncStates_Nuc4;
                    m->PrintSiteRates = PrintSiteRates_Generic;
                }
                // nst 1 and 2 have closed forms and need no eigen system; 6 and 203 do.
                if (m->nst == 1)
                    m->TiProbs = TiProbs_F81;
                else if (m->nst == 2)
                    m->TiProbs = TiProbs_HKY;
                else
                    m->TiProbs = TiProbs_Generic;
                m->StateCode = NucleotideLetter;
            } else if (m->nucModel == 0) {
                SetGenericKernels(m);
                m->Likelihood = m->correlation != nullptr ? Likelihood_Adgamma : Likelihood_Generic;
                m->TiProbs = GenericTiProbs(m);
            } else {
                // Doublets and codons get no autocorrelated kernel: their
                // category likelihoods would never be stored.
                if (m->correlation != nullptr) {
                    LogPrint("%s   The autocorrelated gamma model (Rates = Adgamma) cannot be used with the\n",
                             indent);
                    LogPrint("%s   %s model of division %d\n", indent, m->nucModel == 1 ? "doublet" : "codon",
                             d + 1);
                    return 1;
                }
                // A codon model with one omega category, such as numOmegaCats 1, runs on the
                // generic members.
                if (m->nucModel == 2 && m->numOmegaCats > 1) {
                    SetKernels(m, CondLikeDown_OmegaMix, CondLikeRoot_OmegaMix, CondLikeScaler_OmegaMix);
                    m->Likelihood = Likelihood_OmegaMix;
                } else {
                    SetGenericKernels(m);
                    m->Likelihood = Likelihood_Generic;
                }
                // Doublets always use a single system, whereas a codon model with 3 omega
                // categories has 3 and takes the multi-system member.
                m->TiProbs = m->nucModel == 1 ? TiProbs_Generic : GenericTiProbs(m);
            }
        } else if (type == PROTEIN) {
            SetGenericKernels(m);
            m->Likelihood = m->correlation != nullptr ? Likelihood_Adgamma : Likelihood_Generic;
            // Only covarion amino acids (40 states) can take one system per gamma category; with
            // 20 states the single-system member is used whatever nCijkParts holds.
            m->TiProbs = m->numModelStates > 20 && m->nCijkParts > 1 ? TiProbs_GenericMultiCijk : TiProbs_Generic;
            m->StateCode = AminoAcidLetter;
            m->CondLikeUp = CondLikeUp_Generic;
            m->PrintAncStates = PrintAncStates_Generic;
            m->PrintSiteRates = PrintSiteRates_Generic;
        } else if (type == RESTRICTION) {
            SetKernels(m, CondLikeDown_Restriction, CondLikeRoot_Restriction, CondLikeScaler_Generic);
            m->Likelihood = Likelihood_Restriction;
            m->TiProbs = TiProbs_Restriction;
            m->StateCode = StandardDigit;
            m->CondLikeUp = CondLikeUp_Restriction;
            m->PrintAncStates = PrintAncStates_Restriction;
            m->PrintSiteRates = PrintSiteRates_Generic;
        } else {
            // Characters of one standard division can differ in their number of states, so these
            // members can't assume one matrix size as the generic ones do.
            SetKernels(m, CondLikeDown_Standard, CondLikeRoot_Standard, CondLikeScaler_Standard);
            m->Likelihood = Likelihood_Standard;
            m->TiProbs = TiProbs_Standard;
            m->StateCode = StandardDigit;
            m->CondLikeUp = CondLikeUp_Standard;
            m->PrintAncStates = PrintAncStates_Standard;
            m->PrintSiteRates = PrintSiteRates_Standard;
        }
    }
    return 0;
}
