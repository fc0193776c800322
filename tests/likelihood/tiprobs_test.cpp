// The transition-probability members: the closed forms against the eigen
// systems of the same models, the effective branch lengths against
// independent matrices (substitution_reference.txt, SciPy's expm), the
// layout of the rate categories and of the standard characters' blocks, and
// the refusal of a proportion of invariable sites of 1.
#include "likelihood/likelihood.h"
#include "model/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "likelihood/division_fixture.h"
#include "likelihood/substitution_reference.h"

namespace {

// These frequencies sum to 1, and the four rates below average 1: (0.1 + 0.5 + 1.6 + 1.8) / 4.
// Category 2 has rate 1.6, the one the covarion reference matrix is compared at.
const std::vector<double> pi4 = {0.1, 0.2, 0.3, 0.4};
const std::vector<double> exch6 = {0.5, 2.0, 0.8, 1.2, 3.0, 1.0};
const std::vector<double> gamma4 = {0.1, 0.5, 1.6, 1.8};

// Compares expected with the stretch of got that starts at offset, so one category or block can be
// picked out of a longer row. What follows the stretch is not looked at.
void ExpectNear(const std::vector<float> &got, const std::vector<float> &expected, size_t offset,
                const std::string &what)
{
    // Keeps the loop from reading past the end of got. A failed ASSERT leaves this helper only;
    // the calling test goes on with its next comparison.
    ASSERT_GE(got.size(), offset + expected.size()) << what;
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_NEAR(got[offset + i], expected[i], 1e-6) << what << " entry " << i;
}

void ExpectNearReference(const std::vector<float> &got, const std::string &key, size_t offset,
                         const std::string &what)
{
    std::vector<double> r = Reference(key);
    // Reference gives an empty vector for an unknown key, and ExpectNear over an empty vector
    // would compare nothing and pass. This check turns a missing key into a failure.
    ASSERT_FALSE(r.empty()) << key;
    ExpectNear(got, std::vector<float>(r.begin(), r.end()), offset, what);
}

// Base layout of the four-state tests: nst 1 goes with the F81 member, 2 with HKY and 6 with the
// eigen-system member. It carries four gamma categories, so a test that wants a single matrix has
// to clear gammaRates.
DivisionLayout Nucleotide(int nst)
{
    DivisionLayout s;
    s.nst = nst;
    s.pi = pi4;
    if (nst == 2)
        s.kappa = 2.5;
    if (nst == 6)
        s.exch = exch6;
    // The closed forms of nst 1 and 2 work without an eigen system, so no space is asked for one.
    if (nst != 6)
        s.cijkLength = 0;
    s.gammaRates = gamma4;
    return s;
}

// Sets up a division from the layout, runs one member over a branch of the given length and
// returns the matrices it wrote. The fixture lives only for this call, so two runs can be compared
// by value. A caller that wants the member's return code passes result.
std::vector<float> RunLayout(const DivisionLayout &s, int (*member)(TreeNode *, int, int), double length,
                           int *result = nullptr)
{
    FillDoubletTable();
    DivisionFixture f(s);
    // A codon layout also needs the sense codons and their amino acids in modelParams[0]. They are
    // filled in after the fixture is constructed and before the member runs.
    if (s.nucModel == 2) {
        UniversalCodons code;
        for (int i = 0; i < code.n; i++) {
            for (int k = 0; k < 3; k++)
                modelParams[0].senseCodonNucs[i][k] = code.nucs[i][k];
            modelParams[0].senseCodonAminoAcid[i] = code.aminoAcid[i];
        }
    }
    return f.Run(member, length, result);
}

TEST(TiProbs, F81EqualsTheGeneralModelWithEqualExchangeabilities)
{
    std::vector<float> f81 = RunLayout(Nucleotide(1), TiProbs_F81, 0.3);
    DivisionLayout general = Nucleotide(6);
    // With equal exchangeabilities the rate from i to j is proportional to the frequency of j
    // alone, which is F81. Both layouts keep the four gamma rates, so the comparison covers four
    // matrices.
    general.exch = {1, 1, 1, 1, 1, 1};
    ExpectNear(f81, RunLayout(general, TiProbs_Generic, 0.3), 0, "F81");
}

TEST(TiProbs, HkyWithKappaOneIsF81AndOtherwiseTheGeneralModel)
{
    DivisionLayout hky = Nucleotide(2);
    hky.kappa = 1.0;
    ExpectNear(RunLayout(hky, TiProbs_HKY, 0.3), RunLayout(Nucleotide(1), TiProbs_F81, 0.3), 0, "kappa 1");

    hky.kappa = 2.5;
    DivisionLayout general = Nucleotide(6);
    // The order is AC, AG, AT, CG, CT, GT, so kappa stands at the two transitions, A-G and C-T,
    // and the transversions stay at 1.
    general.exch = {1, 2.5, 1, 1, 2.5, 1};
    ExpectNear(RunLayout(hky, TiProbs_HKY, 0.3), RunLayout(general, TiProbs_Generic, 0.3), 0, "kappa 2.5");
}

TEST(TiProbs, F81WithEqualFrequenciesIsTheJukesCantorForm)
{
    DivisionLayout s = Nucleotide(1);
    s.pi = {0.25, 0.25, 0.25, 0.25};
    // Without gamma rates there is one matrix at rate 1. The exponent is then -4/3 x 0.3 = -0.4,
    // giving about 0.7527 on the diagonal and 0.0824 elsewhere, and 0.7527 + 3 x 0.0824 is 1 up to
    // rounding.
    s.gammaRates.clear();
    std::vector<float> p = RunLayout(s, TiProbs_F81, 0.3);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_NEAR(p[i * 4 + j], i == j ? 0.25 + 0.75 * std::exp(-0.4) : 0.25 - 0.25 * std::exp(-0.4),
                        1e-7);
}

// Restriction sites: each category is the two-state matrix of the
// frequencies over length x category rate x rate multiplier (no pinvar
// factor), here against the eigen system of the same two-state process.
TEST(TiProbs, RestrictionIsTheTwoStateProcess)
{
    DivisionLayout s;
    s.dataType = RESTRICTION;
    s.numModelStates = 2;
    s.pi = {0.3, 0.7};
    s.gammaRates = {0.5, 1.5};
    s.rateMult = 1.3;
    // Set so that a wrongly applied factor would show: the expected lengths are 0.4 x 0.5 x 1.3 =
    // 0.26 and 0.4 x 1.5 x 1.3 = 0.78, while dividing by 1 - 0.5 would double both.
    s.pinvar = 0.5;
    s.cijkLength = 0;
    std::vector<float> p = RunLayout(s, TiProbs_Restriction, 0.4);
    double **q = AllocateSquareDoubleMatrix(2);
    for (int c = 0; c < 2; c++) {
        BuildStandardQMatrix(q, 2, s.pi.data(), 0);
        ExpectNear(p, ByEigenSystem(2, q, 0.4 * s.gammaRates[c] * 1.3), 4 * c, "category " + std::to_string(c));
    }
    FreeSquareDoubleMatrix(q);
}

// Effective lengths: doublets count a branch twice, codons three times, a
// proportion of invariable sites p divides by 1 - p, the rate multiplier
// multiplies.
TEST(TiProbs, EffectiveLengthsOfTheEigenSystemModels)
{
    DivisionLayout doublet;
    doublet.nucModel = 1;
    doublet.numModelStates = 16;
    // 1 + 2 + ... + 16 = 136, so the sixteen unequal frequencies sum to 1.
    for (int i = 0; i < 16; i++)
        doublet.pi.push_back((i + 1) / 136.0);
    doublet.exch = exch6;
    ExpectNearReference(RunLayout(doublet, TiProbs_Generic, 0.1), "doublet16 P", 0, "doublet 0.1");

    UniversalCodons code;
    DivisionLayout codon;
    codon.nucModel = 2;
    codon.nst = 2;
    codon.kappa = 2.0;
    codon.numModelStates = code.n;
    double sum = 0.0;
    for (int i = 0; i < code.n; i++) {
        // Weights run 1 to 7 over and over and are divided by their sum afterwards. For 61 sense
        // codons the sum is 8 x 28 + 15 = 239, so the first frequency is 1/239.
        codon.pi.push_back(1.0 + (i % 7));
        sum += codon.pi.back();
    }
    for (double &p : codon.pi)
        p /= sum;
    codon.omegas = {0.3};
    // The branch counts three times, so 0.05 has to give the reference matrix of length 0.15.
    ExpectNearReference(RunLayout(codon, TiProbs_Generic, 0.05), "codon61 P", 0, "codon 0.05");

    DivisionLayout pinvar = Nucleotide(6);
    pinvar.gammaRates.clear();
    pinvar.pinvar = 0.5;
    // 0.185 / (1 - 0.5) = 0.37. The multiplier case below reaches the same length as 0.185 x 2,
    // which is why both are held against one reference matrix.
    ExpectNearReference(RunLayout(pinvar, TiProbs_Generic, 0.185), "gtr4 P", 0, "pinvar 0.5");

    DivisionLayout multiplied = Nucleotide(6);
    multiplied.gammaRates.clear();
    multiplied.rateMult = 2.0;
    ExpectNearReference(RunLayout(multiplied, TiProbs_Generic, 0.185), "gtr4 P", 0, "rate multiplier 2");

    // The model's frequencies are read from aaModelTables just below, so a failed initialisation
    // has to end the test here.
    ASSERT_EQ(InitAminoAcidModels(), 0);
    DivisionLayout protein;
    protein.dataType = PROTEIN;
    protein.numModelStates = 20;
    protein.aaModelId = 5;
    protein.pi = std::vector<double>(aaModelTables[5].pi, aaModelTables[5].pi + 20);
    protein.pinvar = 0.5;
    // 0.25 / (1 - 0.5) = 0.5, the length at which the estimated-model test meets the same
    // reference without invariable sites.
    ExpectNearReference(RunLayout(protein, TiProbs_Generic, 0.25), "wag20 P", 0, "protein, pinvar 0.5");
}

// An estimated amino-acid model: the model whose number is the truncated
// current value of the model parameter.
TEST(TiProbs, EstimatedAminoAcidModelIsTheTruncatedValue)
{
    ASSERT_EQ(InitAminoAcidModels(), 0);
    DivisionLayout protein;
    protein.dataType = PROTEIN;
    protein.numModelStates = 20;
    protein.aaModelId = -1;
    // Truncation gives model 5, whose frequencies are used below; rounding would give model 6 and
    // miss the reference.
    protein.aaModelValue = 5.7;
    protein.pi = std::vector<double>(aaModelTables[5].pi, aaModelTables[5].pi + 20);
    ExpectNearReference(RunLayout(protein, TiProbs_Generic, 0.5), "wag20 P", 0, "model 5.7");
}

// A 4-category gamma model writes four matrices, category by category.
TEST(TiProbs, GammaCategoriesFollowEachOther)
{
    DivisionLayout s = Nucleotide(6);
    // The rates are not in ascending order, so the matrices must follow the order of this list.
    // Category 2 has length 0.185 x 2.0 = 0.37, that of the reference, and starts at entry 2 x 16
    // = 32.
    s.gammaRates = {0.5, 1.0, 2.0, 0.74};
    std::vector<float> p = RunLayout(s, TiProbs_Generic, 0.185);
    ASSERT_EQ(p.size(), 64u);
    ExpectNearReference(p, "gtr4 P", 32, "category 2");
    DivisionLayout one = Nucleotide(6);
    one.gammaRates.clear();
    ExpectNear(p, RunLayout(one, TiProbs_Generic, 0.185 * 0.5), 0, "category 0");
    ExpectNear(p, RunLayout(one, TiProbs_Generic, 0.185 * 0.74), 48, "category 3");
}

// Covarion with gamma categories: one eigen system per category rate, each
// equal to the general member's matrix of a single system built with that
// rate by hand.
TEST(TiProbs, CovarionCategoriesHaveTheirOwnSystems)
{
    DivisionLayout s;
    // Eight states are the four nucleotides, each switched on or off, while pi keeps just the four
    // nucleotide frequencies. nCijkParts has to match the number of gamma rates, one system for
    // each.
    s.numModelStates = 8;
    s.nst = 2;
    s.kappa = 3.0;
    s.pi = pi4;
    s.sOn = 0.4;
    s.sOff = 0.9;
    s.gammaRates = gamma4;
    s.nCijkParts = 4;
    std::vector<float> p = RunLayout(s, TiProbs_GenericMultiCijk, 0.25);
    ASSERT_EQ(p.size(), 4u * 64u);
    ExpectNearReference(p, "covarion8 P", 2 * 64, "rate 1.6");

    // The braces zero the fields that are not set below.
    QMatrixValues v{};
    v.nst = 2;
    v.kappa = 3.0;
    v.pi = pi4.data();
    v.sOn = 0.4;
    v.sOff = 0.9;
    double **q = AllocateSquareDoubleMatrix(8);
    for (int c = 0; c < 4; c++) {
        double a, b;
        // The category rate goes into the matrix and the length stays 0.25 for each category. If
        // the rate scaled the whole matrix, it could be moved into the length and one system would
        // serve them all.
        NucleotideQMatrix(q, 8, v, gamma4[c], &a, &b);
        ExpectNear(p, ByEigenSystem(8, q, 0.25), 64 * c, "category " + std::to_string(c));
    }
    FreeSquareDoubleMatrix(q);

    ASSERT_EQ(InitAminoAcidModels(), 0);
    DivisionLayout protein;
    protein.dataType = PROTEIN;
    // 20 amino acids, each on or off, over 20 frequencies. The reference covers the first category
    // only, rate 0.7.
    protein.numModelStates = 40;
    protein.aaModelId = 1;
    protein.pi = std::vector<double>(aaModelTables[1].pi, aaModelTables[1].pi + 20);
    protein.sOn = 0.6;
    protein.sOff = 0.2;
    protein.gammaRates = {0.7, 1.3};
    protein.nCijkParts = 2;
    ExpectNearReference(RunLayout(protein, TiProbs_GenericMultiCijk, 0.3), "jones40 P", 0, "protein rate 0.7");
}

// Standard characters with equal frequencies: one block per state count,
// unordered k = 2 to 10 then ordered k = 3 to 6, each with its categories.
TEST(TiProbs, StandardEqualFrequencyBlocks)
{
    DivisionLayout s;
    s.dataType = STANDARD;
    s.numModelStates = 10;
    s.freqSubtype = SYMPI_EQUAL;
    s.pi = {0.5, 0.5};
    s.gammaRates = {0.5, 1.5};
    s.cijkLength = 0;
    s.nCijkParts = 0;
    // Pairs of state count and ordered flag. They must stay in the order in which the member lays
    // out its blocks, because the running offset below relies on it.
    std::vector<std::pair<int, int>> blocks = {{2, 0}, {4, 0}, {10, 0}, {3, 1}, {6, 1}};
    int size = 0;
    for (auto [k, ordered] : blocks) {
        // Unordered k uses slot k - 2 (2 to 10 give 0 to 8) and ordered k uses slot k + 6 (3 to 6
        // give 9 to 12), so ordered 3 follows directly after unordered 10.
        s.isTiNeeded[ordered ? k + 6 : k - 2] = 1;
        size += 2 * k * k;
    }
    // 2 x (4 + 16 + 100 + 9 + 36) = 330 floats for the five blocks with two categories each.
    s.tiProbSize = size;
    std::vector<float> p = RunLayout(s, TiProbs_Standard, 0.4);

    size_t offset = 0;
    for (auto [k, ordered] : blocks) {
        std::vector<double> equal(k, 1.0 / k);
        double **q = AllocateSquareDoubleMatrix(k);
        for (int c = 0; c < 2; c++) {
            BuildStandardQMatrix(q, k, equal.data(), ordered);
            ExpectNear(p, ByEigenSystem(k, q, 0.4 * s.gammaRates[c]), offset,
                       std::to_string(k) + (ordered ? " ordered" : " unordered") + " category " +
                           std::to_string(c));
            offset += k * k;
        }
        FreeSquareDoubleMatrix(q);
    }
    // ordered 3 states, category 1 (t = 0.6): the closed form of its P(0, 0)
    size_t ordered3 = 2 * (4 + 16 + 100) + 9;
    // 0.4 x 1.5. The entry is at 2 x 120 + 9 = 249, and its value is about 0.6953. At t = 0 the
    // three terms 1/3, 1/2 and 1/6 add up to 1.
    double t = 0.6;
    EXPECT_NEAR(p[ordered3], 1.0 / 3.0 + 0.5 * std::exp(-0.75 * t) + std::exp(-2.25 * t) / 6.0, 1e-6);
}

// Standard characters with their own frequencies: the two-state block holds
// every beta category with its gamma categories; every multistate character
// has its block at its own tiIndex, whatever the order of the blocks.
TEST(TiProbs, StandardCharactersWriteTheirBlocksAtTheirTiIndex)
{
    DivisionLayout s;
    s.dataType = STANDARD;
    s.numModelStates = 5;
    s.numBetaCats = 2;
    s.freqSubtype = SYMPI_UNI_MS;
    s.gammaRates = {0.5, 1.5};
    // Character 0 is ordered with 4 states, character 1 has 2 states, and character 2 is unordered
    // with 5. The three lists and the index lists below run in parallel by character.
    s.nStates = {4, 2, 5};
    s.stdType = {1, 0, 0};
    // Two beta categories of two frequencies come first, then four for the 4-state character from
    // index 4 and five for the 5-state one from index 8. Each group sums to 1.
    s.pi = {0.2, 0.8, 0.6, 0.4, 0.1, 0.2, 0.3, 0.4, 0.3, 0.1, 0.2, 0.25, 0.15};
    s.bsIndexes = {4, 0, 8};
    // two-state block 0..15, the 5-state character 16..65, the 4-state one 66..97
    s.tiIndexes = {66, 0, 16};
    s.isTiNeeded[0] = 1;
    // A system of n states takes n^3 + 2n doubles. Only the two multistate characters have one, so
    // there are two parts.
    s.cijkLength = (64 + 8) + (125 + 10);
    s.nCijkParts = 2;
    s.tiProbSize = 98;
    std::vector<float> p = RunLayout(s, TiProbs_Standard, 0.4);

    // Skips the character's first gamma category, 16 floats at t = 0.2, to reach the second at 0.4
    // x 1.5 = 0.6.
    ExpectNearReference(p, "ordered4 P", 66 + 16, "4-state character, t = 0.6");
    ExpectNearReference(p, "unordered5 P", 16 + 25, "5-state character, t = 0.6");
    // Allocated for the largest state count here and used again for the 4-state and 2-state
    // matrices.
    double **q = AllocateSquareDoubleMatrix(5);
    BuildStandardQMatrix(q, 4, &s.pi[4], 1);
    ExpectNear(p, ByEigenSystem(4, q, 0.2), 66, "4-state character, t = 0.2");
    for (int b = 0; b < 2; b++) {
        for (int c = 0; c < 2; c++) {
            BuildStandardQMatrix(q, 2, &s.pi[2 * b], 0);
            // Gamma varies fastest within beta: beta 1 with gamma 0 starts at 4 x 2 = 8.
            ExpectNear(p, ByEigenSystem(2, q, 0.4 * s.gammaRates[c]), 4 * (2 * b + c),
                       "beta " + std::to_string(b) + " gamma " + std::to_string(c));
        }
    }
    FreeSquareDoubleMatrix(q);
}

// Every member over a branch of length 0 gives the identity, and over any
// length rows that sum to 1.
struct MemberCase {
    std::string name;
    int (*member)(TreeNode *, int, int);
    DivisionLayout layout;
    // Side of each matrix. It has to equal the layout's state count, since the tests split the
    // output into n x n matrices and rows of n by it.
    int n;
};

void PrintTo(const MemberCase &c, std::ostream *os) { *os << c.name; }

// One layout for each member, and two for the standard one: equal frequencies, and a character
// with its own. Names must be unique and made of letters, digits or underscores, because they
// become test names.
std::vector<MemberCase> MemberCases()
{
    std::vector<MemberCase> cases;
    cases.push_back({"F81", TiProbs_F81, Nucleotide(1), 4});
    cases.push_back({"HKY", TiProbs_HKY, Nucleotide(2), 4});
    cases.push_back({"Generic", TiProbs_Generic, Nucleotide(6), 4});
    DivisionLayout covarion = Nucleotide(6);
    covarion.numModelStates = 8;
    covarion.sOn = 0.4;
    covarion.sOff = 0.9;
    // One system for each of the four gamma rates that Nucleotide put into the layout.
    covarion.nCijkParts = 4;
    cases.push_back({"GenericMultiCijk", TiProbs_GenericMultiCijk, covarion, 8});
    DivisionLayout restriction;
    restriction.dataType = RESTRICTION;
    restriction.numModelStates = 2;
    restriction.pi = {0.3, 0.7};
    restriction.gammaRates = gamma4;
    restriction.cijkLength = 0;
    cases.push_back({"Restriction", TiProbs_Restriction, restriction, 2});
    DivisionLayout equal;
    equal.dataType = STANDARD;
    equal.numModelStates = 5;
    equal.freqSubtype = SYMPI_EQUAL;
    equal.pi = {0.5, 0.5};
    equal.cijkLength = 0;
    equal.isTiNeeded[5 - 2] = 1;
    // No gamma rates are set, so the block is a single 5 x 5 matrix.
    equal.tiProbSize = 25;
    cases.push_back({"StandardEqual", TiProbs_Standard, equal, 5});
    DivisionLayout own;
    own.dataType = STANDARD;
    own.numModelStates = 5;
    own.freqSubtype = SYMPI_UNI_MS;
    own.nStates = {5};
    own.stdType = {1};
    own.pi = {0.3, 0.1, 0.2, 0.25, 0.15};
    own.bsIndexes = {0};
    own.tiIndexes = {0};
    own.cijkLength = 125 + 10;
    own.tiProbSize = 25;
    cases.push_back({"StandardOwnFrequencies", TiProbs_Standard, own, 5});
    return cases;
}

class Members : public testing::TestWithParam<MemberCase> {};

TEST_P(Members, LengthZeroGivesTheIdentity)
{
    const MemberCase &c = GetParam();
    // At length 0 each exponential is 1 whatever the category rate, so each category's matrix must
    // be the identity.
    std::vector<float> p = RunLayout(c.layout, c.member, 0.0);
    for (size_t m = 0; m < p.size() / (c.n * c.n); m++)
        for (int i = 0; i < c.n; i++)
            for (int j = 0; j < c.n; j++)
                EXPECT_NEAR(p[m * c.n * c.n + i * c.n + j], i == j ? 1.0 : 0.0, 1e-6) << m << " " << i << " " << j;
}

TEST_P(Members, RowsSumToOne)
{
    const MemberCase &c = GetParam();
    std::vector<float> p = RunLayout(c.layout, c.member, 0.37);
    for (size_t row = 0; row < p.size() / c.n; row++) {
        double sum = 0.0;
        for (int j = 0; j < c.n; j++) {
            // Checked entry by entry, as a negative probability could be hidden in a row that
            // still sums to 1.
            EXPECT_GE(p[row * c.n + j], 0.0f);
            sum += p[row * c.n + j];
        }
        EXPECT_NEAR(sum, 1.0, 1e-6) << "row " << row;
    }
}

INSTANTIATE_TEST_SUITE_P(AllMembers, Members, testing::ValuesIn(MemberCases()),
                         [](const testing::TestParamInfo<MemberCase> &info) { return info.param.name; });

// The node's tiSpace bit selects the row: the other row is left alone.
TEST(TiProbs, TheNodesSpaceBitSelectsTheRow)
{
    DivisionFixture f(Nucleotide(1));
    // Selects the second row, which starts tiProbRowSize floats into the block. The member is
    // called directly so that both rows can be inspected afterwards.
    f.node.tiSpace[0] = 1;
    f.node.length = 0.2;
    ASSERT_EQ(TiProbs_F81(&f.node, 0, 0), 0);
    // The block starts out filled with -7, which no probability can be, so an untouched entry is
    // recognisable.
    for (int i = 0; i < tiProbRowSize; i++)
        ASSERT_EQ(f.tiBlock[i], -7.0f);
    EXPECT_NE(f.tiBlock[tiProbRowSize], -7.0f);
}

// A proportion of invariable sites of 1 would make every branch infinitely
// long: the run is refused before its first likelihood, and the members
// write nothing.
TEST(TiProbs, ProportionOfInvariableSitesOfOneIsRefused)
{
    for (auto member : {TiProbs_F81, TiProbs_HKY, TiProbs_Generic}) {
        // Pairs each member with the layout it works on; the eigen-system member gets nst 6.
        DivisionLayout s = Nucleotide(member == TiProbs_F81 ? 1 : member == TiProbs_HKY ? 2 : 6);
        s.pinvar = 1.0;
        DivisionFixture f(s);
        int result = 0;
        std::vector<float> p = f.Run(member, 0.2, &result);
        EXPECT_EQ(result, 1);
        // Still the fill value, so the member returned its error before storing a matrix.
        for (float x : p)
            ASSERT_EQ(x, -7.0f);

        testing::internal::CaptureStdout();
        EXPECT_EQ(CheckPinvarValues(), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "   The proportion of invariable sites of division 1 is 1.000000: no site could\n"
                  "   change, and the likelihood cannot be computed. Use a proportion below 1.0\n");
    }
    DivisionLayout s = Nucleotide(1);
    // Just below the limit: lengths grow by 1 / (1 - 0.99) = 100 but stay finite, so the check
    // accepts it and prints nothing.
    s.pinvar = 0.99;
    DivisionFixture f(s);
    testing::internal::CaptureStdout();
    EXPECT_EQ(CheckPinvarValues(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

} // namespace
