// The model settings' defaults, the genetic codes against the published NCBI
// translation tables, and the number of states of a partition's model.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/model.h"

namespace {

// The NCBI translation tables as published: one amino-acid letter per codon,
// codons ordered with the bases T, C, A, G, the first base slowest ("*" stop).
struct NcbiTable {
    const char *code;        // the lset Code word
    int ncbiNumber;
    // Needs 64 letters, since the test reads positions 0 to 63. Position 14 is TGA, a stop in
    // Universal and W in Vertmt.
    const char *aminoAcids;
};
const NcbiTable ncbiTables[] = {
    {"Universal", 1, "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG"},
    {"Vertmt", 2, "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIMMTTTTNNKKSS**VVVVAAAADDEEGGGG"},
    {"Yeast", 3, "FFLLSSSSYY**CCWWTTTTPPPPHHQQRRRRIIMMTTTTNNKKSSRRVVVVAAAADDEEGGGG"},
    {"Mycoplasma", 4, "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG"},
    {"Metmt", 5, "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIMMTTTTNNKKSSSSVVVVAAAADDEEGGGG"},
    {"Ciliates", 6, "FFLLSSSSYYQQCC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG"},
};

// Amino acid letter to its number 1..20 in the order A R N D C Q E G H I L K M
// F P S T W Y V; 21 for a stop.
int AminoAcidNumber(char letter)
{
    // A letter's place here plus one is its number: K at place 11 gives 12, F at place 13 gives
    // 14.
    const char *order = "ARNDCQEGHILKMFPSTWYV";
    if (letter == '*')
        return 21;
    const char *p = strchr(order, letter);
    // A letter outside the twenty gives -1, so a typing error in a table row cannot pass as an
    // amino acid.
    return p != nullptr ? (int)(p - order) + 1 : -1;
}

// The program's codon index (A0 C1 G2 T3, 16 i + 4 j + k) of the NCBI codon
// at position n of a table string.
int CodonIndexOfNcbiPosition(int n)
{
    const int acgtOfTcag[4] = {3, 1, 0, 2};   // T, C, A, G
    // Splits n into three base-4 digits, the first base being the slowest: 35 gives 2, 0, 3, which
    // is A, T, G.
    int b1 = n / 16, b2 = (n / 4) % 4, b3 = n % 4;
    // ATG from position 35 becomes 16*0 + 4*3 + 2 = 14. The mapping is one to one, so the 64
    // positions fill all 64 indices.
    return 16 * acgtOfTcag[b1] + 4 * acgtOfTcag[b2] + acgtOfTcag[b3];
}

// The word has to be in the record before SetGeneticCode runs, because that call gets just the
// partition number and rebuilds the codon tables from the stored word. strcpy does not check the
// length, so the word must fit the code field.
void UseCode(int part, const char *code)
{
    strcpy(modelParams[part].code, code);
    SetGeneticCode(part);
}

TEST(GeneticCode, EveryCodeMatchesItsNcbiTable)
{
    SetDefaultModelParams();
    for (const NcbiTable &t : ncbiTables) {
        // The same record takes one code after another without a reset in between, so a codon left
        // over from the previous code is noticed: AGA is a stop in Vertmt and arginine again in
        // Yeast.
        UseCode(7, t.code);
        const ModelParams &mp = modelParams[7];
        int expected[64];
        for (int n = 0; n < 64; n++)
            expected[CodonIndexOfNcbiPosition(n)] = AminoAcidNumber(t.aminoAcids[n]);
        int numSense = 0;
        for (int c = 0; c < 64; c++) {
            EXPECT_EQ(mp.codonAminoAcid[c], expected[c]) << t.code << " (NCBI " << t.ncbiNumber << ") codon " << c;
            // A stop takes no place in the sense lists, so numSense falls behind c from the first
            // stop on: in Universal TAA is index 48, and TAC, index 49, is sense codon 48.
            if (expected[c] == 21)
                continue;
            // The sense codons are listed in codon index order.
            EXPECT_EQ(mp.senseCodonNucs[numSense][0], c / 16) << t.code << " sense " << numSense;
            EXPECT_EQ(mp.senseCodonNucs[numSense][1], (c / 4) % 4) << t.code << " sense " << numSense;
            EXPECT_EQ(mp.senseCodonNucs[numSense][2], c % 4) << t.code << " sense " << numSense;
            EXPECT_EQ(mp.senseCodonAminoAcid[numSense], expected[c]) << t.code << " sense " << numSense;
            numSense++;
        }
        // The defaults are data type -1 and nucmodel 4by4, for which the number of states does not
        // depend on the code. Both must change before the codon count can be asked for.
        modelParams[7].dataType = 1;
        strcpy(modelParams[7].nucmodel, "Codon");
        EXPECT_EQ(NumModelStates(7), numSense) << t.code;
    }
}

TEST(GeneticCode, DefaultsHoldTheStandardCodeInEveryRecord)
{
    SetDefaultModelParams();
    for (int part : {0, 75, MAX_NUM_DIVS - 1}) {
        const ModelParams &mp = modelParams[part];
        EXPECT_STREQ(mp.code, "Universal");
        // AAA lysine (12) first, TTT phenylalanine (14) last of 61.
        EXPECT_EQ(mp.senseCodonAminoAcid[0], 12);
        EXPECT_EQ(mp.senseCodonNucs[60][0], 3);
        EXPECT_EQ(mp.senseCodonNucs[60][1], 3);
        EXPECT_EQ(mp.senseCodonNucs[60][2], 3);
        EXPECT_EQ(mp.senseCodonAminoAcid[60], 14);
        // T is 3 and A is 0, so TAA is 16*3 = 48; a G in third place adds 2 for TAG, a G in second
        // place adds 8 for TGA.
        EXPECT_EQ(mp.codonAminoAcid[48], 21);   // TAA
        EXPECT_EQ(mp.codonAminoAcid[50], 21);   // TAG
        EXPECT_EQ(mp.codonAminoAcid[56], 21);   // TGA
    }
}

TEST(GeneticCode, ReturningToUniversalRestoresTheStandardCode)
{
    SetDefaultModelParams();
    // Vertmt differs from Universal in four codons: AGA and AGG become stops, TGA tryptophan and
    // ATA methionine. The checks after the return look at exactly these four, where a table not
    // rebuilt would show.
    UseCode(2, "Vertmt");
    EXPECT_EQ(modelParams[2].codonAminoAcid[8], 21);    // AGA stop
    UseCode(2, "Universal");
    EXPECT_EQ(modelParams[2].codonAminoAcid[8], 2);     // AGA arginine
    EXPECT_EQ(modelParams[2].codonAminoAcid[10], 2);    // AGG arginine
    EXPECT_EQ(modelParams[2].codonAminoAcid[56], 21);   // TGA stop
    EXPECT_EQ(modelParams[2].codonAminoAcid[12], 10);   // ATA isoleucine
    int numSense = 0;
    for (int c = 0; c < 64; c++)
        numSense += modelParams[2].codonAminoAcid[c] != 21;
    EXPECT_EQ(numSense, 61);
    // Vertmt has 60 sense codons, at 0 to 59, so entry 60 comes into use again with the return to
    // Universal.
    EXPECT_EQ(modelParams[2].senseCodonAminoAcid[60], 14);   // TTT, the 61st
}

TEST(GeneticCode, UnknownCodeWordsGiveTheStandardCode)
{
    SetDefaultModelParams();
    UseCode(0, "vertmt");   // code words are compared exactly, case included
    EXPECT_EQ(modelParams[0].codonAminoAcid[8], 2);
    EXPECT_EQ(modelParams[0].codonAminoAcid[56], 21);
}

struct StatesCase {
    int dataType;
    const char *nucmodel;
    const char *code;
    int states;
};

TEST(NumModelStates, ByDataTypeModelAndCode)
{
    // Under Codon the count follows the code, while 4by4 and Doublet ignore it, and data type 3
    // gives 20 under either nucmodel tried. An unknown code word gives -1 here, although
    // SetGeneticCode falls back to the standard code for it.
    const StatesCase cases[] = {
        {1, "4by4", "Universal", 4},     {2, "4by4", "Vertmt", 4},       {1, "Doublet", "Universal", 16},
        {2, "Doublet", "Yeast", 16},     {1, "Codon", "Universal", 61},  {1, "Codon", "Vertmt", 60},
        {1, "Codon", "Mycoplasma", 62},  {2, "Codon", "Yeast", 62},      {1, "Codon", "Ciliates", 63},
        {1, "Codon", "Metmt", 62},       {1, "Codon", "universal", -1},  {1, "Codon", "Bacterial", -1},
        {3, "4by4", "Universal", 20},    {3, "Codon", "Ciliates", 20},   {4, "4by4", "Universal", 2},
        {5, "4by4", "Universal", 10},    {7, "4by4", "Universal", -1},   {-1, "4by4", "Universal", -1},
    };
    for (const StatesCase &c : cases) {
        SetDefaultModelParams();
        modelParams[4].dataType = c.dataType;
        strcpy(modelParams[4].nucmodel, c.nucmodel);
        // The word is copied without a call of SetGeneticCode, so the codon tables still hold
        // Universal. The 60 expected for Vertmt must therefore come from the word itself.
        strcpy(modelParams[4].code, c.code);
        EXPECT_EQ(NumModelStates(4), c.states) << c.dataType << " " << c.nucmodel << " " << c.code;
        strcpy(modelParams[4].covarion, "Yes");
        EXPECT_EQ(NumModelStates(4), c.states) << "covarion does not change the states";
    }
}

TEST(ModelDefaults, WidenedSinglePrecisionLowerBounds)
{
    SetDefaultModelParams();
    // The literal is 0.0001 in single precision widened to double, and EXPECT_EQ compares exactly.
    // A default written as the plain double 0.0001 would fail both this and the next check.
    EXPECT_EQ(modelParams[0].shapeUniform[0], 9.999999747378752e-05);
    EXPECT_NE(modelParams[0].shapeUniform[0], 0.0001);
    EXPECT_EQ(modelParams[0].brlensUniform[0], 9.999999974752427e-07);
    EXPECT_NE(modelParams[0].brlensUniform[0], 1e-6);
}

TEST(ModelDefaults, ResetLeavesStateCountAndConstraintCount)
{
    SetDefaultModelParams();
    // These two fields survive the reset. Since modelParams is global, the 61 and the 2 stay in
    // record 3 after the test.
    modelParams[3].numModelStates = 61;
    modelParams[3].numTopologyConstraints = 2;
    modelParams[3].dataType = 1;
    strcpy(modelParams[3].nst, "6");
    modelParams[3].ngammacat = 8;
    SetDefaultModelParams();
    EXPECT_EQ(modelParams[3].numModelStates, 61);
    EXPECT_EQ(modelParams[3].numTopologyConstraints, 2);
    EXPECT_EQ(modelParams[3].dataType, -1);
    EXPECT_STREQ(modelParams[3].nst, "1");
    EXPECT_EQ(modelParams[3].ngammacat, 4);
}

// A sample of the defaults, each from the settings tables, in the first and
// the last record.
TEST(ModelDefaults, WordsAndNumbers)
{
    SetDefaultModelParams();
    for (int part : {0, MAX_NUM_DIVS - 1}) {
        const ModelParams &mp = modelParams[part];
        // The pairs hold pointers into the record, not copies of its words, so EXPECT_STREQ is
        // needed to compare the characters.
        const std::pair<const char *, const char *> words[] = {
            {mp.nucmodel, "4by4"},         {mp.nst, "1"},
            {mp.parsmodel, "No"},          {mp.coding, "All"},
            {mp.ploidy, "Diploid"},        {mp.omegavar, "Equal"},
            {mp.rates, "Equal"},           {mp.covarion, "No"},
            {mp.augment, "No"},            {mp.tratiopr, "Beta"},
            {mp.revmatpr, "Dirichlet"},    {mp.aamodelpr, "Fixed"},
            {mp.aamodel, "Poisson"},       {mp.ny98omega3pr, "Exponential"},
            {mp.m10betapr, "Uniform"},     {mp.statefreqFixedType, "Equal"},
            {mp.symdirihyperpr, "Fixed"},  {mp.ratepr, "Fixed"},
            {mp.browncorrpr, "Fixed"},     {mp.brownscalepr, "Gammamean"},
            {mp.brlenspr, "Unconstrained"}, {mp.unconstrainedpr, "Exponential"},
            {mp.clockpr, "Uniform"},       {mp.treeheightpr, "Exponential"},
            {mp.growthpr, "Fixed"},        {mp.calwaitpr, "Uniform"},
            {mp.tratioFormat, "Ratio"},    {mp.revmatFormat, "Dirichlet"},
            {mp.ratemultFormat, "Scaled"}, {mp.ancstates, "No"},
            {mp.siterates, "No"},          {mp.possel, "No"},
        };
        for (const auto &w : words)
            EXPECT_STREQ(w.first, w.second);
        EXPECT_EQ(mp.ngammacat, 4);
        EXPECT_EQ(mp.nbetacat, 5);
        EXPECT_EQ(mp.numM10GammaCats, 4);
        EXPECT_EQ(mp.ny98omega1Fixed, 0.1);
        EXPECT_EQ(mp.ny98omega3Uniform[1], 50.0);
        EXPECT_EQ(mp.m3omegaFixed[0], 0.1);
        EXPECT_EQ(mp.m3omegaFixed[2], 2.0);
        EXPECT_DOUBLE_EQ(mp.codoncatfreqsFixed[2], 1.0 / 3.0);
        EXPECT_EQ(mp.statefreqFixed[199], 0.0);
        EXPECT_EQ(mp.statefreqDirichlet[199], 1.0);
        EXPECT_EQ(mp.aarevmatDirichlet[189], 1.0);
        EXPECT_EQ(mp.aamodelprMixed[9], 0.0);
        EXPECT_EQ(mp.shapeUniform[1], 200.0);
        EXPECT_EQ(mp.ratecorrUniform[0], -1.0);
        EXPECT_EQ(mp.symdirihyperFixed, -1.0);
        EXPECT_EQ(mp.brownscaleGamma[1], 10.0);
        EXPECT_EQ(mp.calwaitUniform[1], 10000000.0);
        EXPECT_EQ(mp.calwaitExponential, 0.1);
        EXPECT_EQ(mp.growthNormal[1], 1.0);
        EXPECT_EQ(mp.topologyConstraints[29], 0);
    }
}

}  // namespace
