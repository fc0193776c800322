// The model settings of the data partitions: their defaults, the genetic
// codes and the number of states of a partition's model.
#include "model/model.h"

#include <cstring>

// Holds one settings record per data partition and derives from it the codon tables and the
// model's state count. SetDefaultModelParams fills each record and ends by calling SetGeneticCode,
// which turns the record's code word into tables. NumModelStates reads the data type and words
// alone, so its codon counts are written by hand and must agree with those tables. All three
// functions work on the shared modelParams array, and the two that take a partition number use it
// as an index without a range check.
ModelParams modelParams[MAX_NUM_DIVS];

// Amino acids, numbered in the order A R N D C Q E G H I L K M F P S T W Y V.
enum AminoAcidNumber {
    // Numbering from 1 leaves 0 unused, so a zeroed table entry is not mistaken for an amino acid.
    // With twenty amino acids before it, AA_STOP is 21.
    AA_A = 1, AA_R, AA_N, AA_D, AA_C, AA_Q, AA_E, AA_G, AA_H, AA_I,
    AA_L, AA_K, AA_M, AA_F, AA_P, AA_S, AA_T, AA_W, AA_Y, AA_V,
    AA_STOP
};

// The standard genetic code, codons in index order (A C G T, first
// nucleotide slowest): each row holds the four codons xyA, xyC, xyG, xyT.
static const int standardCode[64] = {
    AA_K, AA_N, AA_K, AA_N,          // AA-
    AA_T, AA_T, AA_T, AA_T,          // AC-
    AA_R, AA_S, AA_R, AA_S,          // AG-
    AA_I, AA_I, AA_M, AA_I,          // AT-
    AA_Q, AA_H, AA_Q, AA_H,          // CA-
    AA_P, AA_P, AA_P, AA_P,          // CC-
    AA_R, AA_R, AA_R, AA_R,          // CG-
    AA_L, AA_L, AA_L, AA_L,          // CT-
    AA_E, AA_D, AA_E, AA_D,          // GA-
    AA_A, AA_A, AA_A, AA_A,          // GC-
    AA_G, AA_G, AA_G, AA_G,          // GG-
    AA_V, AA_V, AA_V, AA_V,          // GT-
    AA_STOP, AA_Y, AA_STOP, AA_Y,    // TA-
    AA_S, AA_S, AA_S, AA_S,          // TC-
    AA_STOP, AA_C, AA_W, AA_C,       // TG-
    AA_L, AA_F, AA_L, AA_F           // TT-
};

// Codon indices of the codons that the other codes change.
enum CodonIndex {
    // An index is 16 * first + 4 * second + third with A=0, C=1, G=2, T=3: CTG is 16 + 12 + 2 = 30
    // and TGA is 48 + 8 + 0 = 56.
    CODON_AGA = 8, CODON_AGG = 10, CODON_ATA = 12,
    CODON_CTA = 28, CODON_CTC = 29, CODON_CTG = 30, CODON_CTT = 31,
    CODON_TAA = 48, CODON_TAG = 50, CODON_TGA = 56
};

// The code word must be set before the call, and the call repeated whenever it changes. Words are
// compared exactly, including case; "Universal" has no branch because the copied standard table
// already is its result, and an unmatched word ends up with that table too.
void SetGeneticCode(int part)
{
    ModelParams *mp = &modelParams[part];
    int *aa = mp->codonAminoAcid;
    // Restarting from the standard table lets each branch list only its differences and removes
    // those of a previously chosen code.
    for (int c = 0; c < 64; c++)
        aa[c] = standardCode[c];

    // Two stops are added and TGA is no longer one, so 3 + 2 - 1 = 4 stops leave 60 sense codons.
    if (!strcmp(mp->code, "Vertmt")) {
        aa[CODON_AGA] = AA_STOP;
        aa[CODON_AGG] = AA_STOP;
        aa[CODON_ATA] = AA_M;
        aa[CODON_TGA] = AA_W;
    } else if (!strcmp(mp->code, "Mycoplasma")) {
        aa[CODON_TGA] = AA_W;
    } else if (!strcmp(mp->code, "Yeast")) {
        // The whole CT- row moves from leucine to threonine. Only the TGA change affects the stop
        // count, leaving 62 sense codons.
        aa[CODON_CTA] = AA_T;
        aa[CODON_CTC] = AA_T;
        aa[CODON_CTG] = AA_T;
        aa[CODON_CTT] = AA_T;
        aa[CODON_ATA] = AA_M;
        aa[CODON_TGA] = AA_W;
    } else if (!strcmp(mp->code, "Ciliates")) {
        // TGA stays as the single stop, which gives 63 sense codons.
        aa[CODON_TAA] = AA_Q;
        aa[CODON_TAG] = AA_Q;
    } else if (!strcmp(mp->code, "Metmt")) {
        aa[CODON_AGA] = AA_S;
        aa[CODON_AGG] = AA_S;
        aa[CODON_ATA] = AA_M;
        aa[CODON_TGA] = AA_W;
    }

    // The sense codons in codon order; entries past the last one are kept.
    int s = 0;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            for (int k = 0; k < 4; k++) {
                int c = 16 * i + 4 * j + k;
                // Skipping stops makes s lag behind c. Under the standard code TAA (48) is
                // skipped, so TAC (49) is stored at s = 48, and TTT (63) at s = 60. The final s is
                // not saved, so readers must bound their loops by the state count: going from
                // "Ciliates" to "Vertmt" leaves old entries at 60 to 62.
                if (aa[c] == AA_STOP)
                    continue;
                mp->senseCodonNucs[s][0] = i;
                mp->senseCodonNucs[s][1] = j;
                mp->senseCodonNucs[s][2] = k;
                mp->senseCodonAminoAcid[s] = aa[c];
                s++;
            }
}

// Returns the count without storing it in the record; -1 means that the data type or code word has
// no count here.
int NumModelStates(int part)
{
    const ModelParams *mp = &modelParams[part];
    switch (mp->dataType) {
    case DNA:
    case RNA:
        // The nucleotide model is tested before the code because every record has a code word,
        // "Universal" by default; the other order would give a "4by4" partition 61 states.
        if (!strcmp(mp->nucmodel, "4by4"))
            return 4;
        // A doublet state is a pair of nucleotides, 4 * 4 = 16.
        if (!strcmp(mp->nucmodel, "Doublet"))
            return 16;
        // From here the count is 64 minus the stops that SetGeneticCode leaves, here 64 - 3. A new
        // or changed code needs both functions edited together.
        if (!strcmp(mp->code, "Universal"))
            return 61;
        if (!strcmp(mp->code, "Vertmt"))
            return 60;
        if (!strcmp(mp->code, "Mycoplasma"))
            return 62;
        if (!strcmp(mp->code, "Yeast"))
            return 62;
        if (!strcmp(mp->code, "Ciliates"))
            return 63;
        if (!strcmp(mp->code, "Metmt"))
            return 62;
        return -1;
    case PROTEIN:
        return 20;
    case RESTRICTION:
        return 2;
    case STANDARD:
        return 10;
    // Continuous data and the default type -1 end here.
    default:
        return -1;
    }
}

// The caller must keep n within the array's length, since a pointer carries no size.
static void Fill(double *v, int n, double x)
{
    for (int i = 0; i < n; i++)
        v[i] = x;
}

// Covers the full capacity, not just the divisions in use, and overwrites any settings already
// made.
void SetDefaultModelParams()
{
    for (int part = 0; part < MAX_NUM_DIVS; part++) {
        ModelParams *mp = &modelParams[part];

        mp->dataType = -1;

        // These words are matched exactly elsewhere, so spelling and capitals matter, and strcpy
        // needs each to fit its field with the terminator.
        strcpy(mp->nucmodel, "4by4");
        strcpy(mp->nst, "1");
        strcpy(mp->parsmodel, "No");
        strcpy(mp->code, "Universal");
        strcpy(mp->coding, "All");
        strcpy(mp->ploidy, "Diploid");
        strcpy(mp->omegavar, "Equal");
        strcpy(mp->rates, "Equal");
        mp->ngammacat = 4;
        mp->nbetacat = 5;
        mp->numM10GammaCats = 4;
        mp->numM10BetaCats = 4;
        strcpy(mp->covarion, "No");
        strcpy(mp->augment, "No");

        strcpy(mp->tratiopr, "Beta");
        mp->tratioFixed = 1.0;
        // Beta(1,1) is flat over the interval from 0 to 1.
        Fill(mp->tratioBeta, 2, 1.0);
        strcpy(mp->revmatpr, "Dirichlet");
        Fill(mp->revmatFixed, 6, 1.0);
        Fill(mp->revmatDirichlet, 6, 1.0);
        strcpy(mp->aamodelpr, "Fixed");
        strcpy(mp->aamodel, "Poisson");
        Fill(mp->aamodelprMixed, 10, 0.0);
        strcpy(mp->aarevmatpr, "Dirichlet");
        Fill(mp->aarevmatFixed, 190, 1.0);
        Fill(mp->aarevmatDirichlet, 190, 1.0);
        strcpy(mp->omegapr, "Dirichlet");
        mp->omegaFixed = 1.0;
        Fill(mp->omegaDirichlet, 2, 1.0);
        strcpy(mp->ny98omega1pr, "Beta");
        mp->ny98omega1Fixed = 0.1;
        Fill(mp->ny98omega1Beta, 2, 1.0);
        strcpy(mp->ny98omega3pr, "Exponential");
        mp->ny98omega3Fixed = 2.0;
        mp->ny98omega3Uniform[0] = 1.0;
        mp->ny98omega3Uniform[1] = 50.0;
        mp->ny98omega3Exponential = 1.0;
        strcpy(mp->m3omegapr, "Exponential");
        // Kept strictly increasing, as CheckOrderedOmegas demands of values entered by the user.
        mp->m3omegaFixed[0] = 0.1;
        mp->m3omegaFixed[1] = 1.0;
        mp->m3omegaFixed[2] = 2.0;
        strcpy(mp->m10betapr, "Uniform");
        strcpy(mp->m10gammapr, "Uniform");
        mp->m10betaExponential = 1.0;
        mp->m10betaUniform[0] = 0.0;
        mp->m10betaUniform[1] = 20.0;
        Fill(mp->m10betaFixed, 2, 1.0);
        mp->m10gammaExponential = 1.0;
        mp->m10gammaUniform[0] = 0.0;
        mp->m10gammaUniform[1] = 20.0;
        Fill(mp->m10gammaFixed, 2, 1.0);
        strcpy(mp->codoncatfreqs, "Dirichlet");
        // The three shares sum to 1, as CheckCodonCategoryFrequencies requires within 0.001.
        Fill(mp->codoncatfreqsFixed, 3, 1.0 / 3.0);
        Fill(mp->codoncatfreqsDirichlet, 3, 1.0);
        strcpy(mp->statefreqpr, "Dirichlet");
        Fill(mp->statefreqFixed, 200, 0.0);
        Fill(mp->statefreqDirichlet, 200, 1.0);
        strcpy(mp->statefreqFixedType, "Equal");
        mp->statefreqCount = 0;
        strcpy(mp->shapepr, "Uniform");
        mp->shapeFixed = 0.5;
        // Equals TINY_PRIOR_VALUE exactly, so the default lies on the lowest bound that prset
        // accepts, not below it.
        mp->shapeUniform[0] = (double)0.0001f;
        mp->shapeUniform[1] = 200.0;
        mp->shapeExponential = 2.0;
        strcpy(mp->pinvarpr, "Uniform");
        mp->pinvarFixed = 0.1;
        mp->pinvarUniform[0] = 0.0;
        mp->pinvarUniform[1] = 1.0;
        strcpy(mp->ratecorrpr, "Uniform");
        mp->ratecorrFixed = 0.0;
        mp->ratecorrUniform[0] = -1.0;
        mp->ratecorrUniform[1] = 1.0;
        strcpy(mp->covswitchpr, "Uniform");
        Fill(mp->covswitchFixed, 2, 1.0);
        mp->covswitchUniform[0] = 0.0;
        mp->covswitchUniform[1] = 100.0;
        mp->covswitchExponential = 1.0;
        strcpy(mp->symdirihyperpr, "Fixed");
        // A marker rather than a usable parameter value; ReadSymdirihyperInfinity writes the same
        // one.
        mp->symdirihyperFixed = -1.0;
        mp->symdirihyperUniform[0] = 0.0;
        mp->symdirihyperUniform[1] = 20.0;
        mp->symdirihyperExponential = 2.0;
        strcpy(mp->ratepr, "Fixed");
        mp->rateprDirichlet = 1.0;
        strcpy(mp->browncorrpr, "Fixed");
        mp->browncorrFixed = 0.0;
        mp->browncorrUniform[0] = -1.0;
        mp->browncorrUniform[1] = 1.0;
        strcpy(mp->brownscalepr, "Gammamean");
        mp->brownscaleFixed = 10.0;
        mp->brownscaleUniform[0] = 0.0;
        mp->brownscaleUniform[1] = 100.0;
        // The pair is mean and variance, as PrintBrownscaleGamma shows it, not shape and scale.
        mp->brownscaleGamma[0] = 1.0;
        mp->brownscaleGamma[1] = 10.0;
        mp->brownscaleGammamean = 10.0;
        strcpy(mp->topologypr, "Uniform");
        for (int i = 0; i < 30; i++)
            mp->topologyConstraints[i] = 0;
        strcpy(mp->brlenspr, "Unconstrained");
        // The widened float is not equal to the double 1e-6, so an exact comparison with that
        // literal fails.
        mp->brlensUniform[0] = (double)1e-6f;
        mp->brlensUniform[1] = 10.0;
        mp->brlensExponential = 10.0;
        strcpy(mp->unconstrainedpr, "Exponential");
        strcpy(mp->clockpr, "Uniform");
        strcpy(mp->speciationpr, "Uniform");
        mp->speciationFixed = 1.0;
        mp->speciationUniform[0] = 0.0;
        mp->speciationUniform[1] = 10.0;
        mp->speciationExponential = 1.0;
        strcpy(mp->extinctionpr, "Uniform");
        mp->extinctionFixed = 1.0;
        mp->extinctionUniform[0] = 0.0;
        mp->extinctionUniform[1] = 10.0;
        mp->extinctionExponential = 1.0;
        mp->sampleprob = 1.0;
        strcpy(mp->treeheightpr, "Exponential");
        Fill(mp->treeheightGamma, 2, 1.0);
        mp->treeheightExponential = 1.0;
        strcpy(mp->thetapr, "Uniform");
        mp->thetaFixed = 1.0;
        mp->thetaUniform[0] = 0.0;
        mp->thetaUniform[1] = 10.0;
        mp->thetaExponential = 1.0;
        strcpy(mp->growthpr, "Fixed");
        mp->growthFixed = 0.0;
        mp->growthUniform[0] = 0.0;
        mp->growthUniform[1] = 100.0;
        mp->growthExponential = 1.0;
        // Mean, then variance; CheckNormalVariance refuses a second value of 0 or less.
        mp->growthNormal[0] = 0.0;
        mp->growthNormal[1] = 1.0;
        strcpy(mp->calwaitpr, "Uniform");
        mp->calwaitFixed = 1.0;
        mp->calwaitUniform[0] = 0.0;
        mp->calwaitUniform[1] = 10000000.0;
        mp->calwaitExponential = 0.1;

        strcpy(mp->tratioFormat, "Ratio");
        strcpy(mp->revmatFormat, "Dirichlet");
        strcpy(mp->ratemultFormat, "Scaled");
        // The report fields from here on hold five characters, so a word may have at most four
        // letters.
        strcpy(mp->ancstates, "No");
        strcpy(mp->siterates, "No");
        strcpy(mp->possel, "No");

        // Must follow the copy of "Universal" into code, since the tables are built from that
        // word.
        SetGeneticCode(part);
    }
}
