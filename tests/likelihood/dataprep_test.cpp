// The data preparation of a run, in this process: a matrix read from a small
// file, the set-up steps called one by one, and the arrays they leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "likelihood/likelihood.h"
#include "mcmc/mcmc.h"
#include "model/model.h"
#include "shell/shell.h"

namespace {

// Hands the lines to the dispatcher as a command file would; the output.
std::string Dispatch(const std::vector<std::string> &lines)
{
    // The dispatcher takes a plain char pointer, so the const line is copied into a writable
    // buffer. A line plus its newline and terminator must fit in CMD_STRING_LENGTH, because strcpy
    // checks no length.
    static char buffer[CMD_STRING_LENGTH];
    testing::internal::CaptureStdout();
    // The parser state is global and may be left over from an earlier call, so reading starts from
    // "a command is expected". A non-zero return resets it in the same way, so one refused line
    // does not affect how the next is read.
    expectedKinds = TokenBit(TK_COMMAND);
    for (const std::string &line : lines) {
        strcpy(buffer, (line + "\n").c_str());
        if (ProcessCommand(buffer) != 0)
            expectedKinds = TokenBit(TK_COMMAND);
    }
    return testing::internal::GetCapturedStdout();
}

// The set-up works on global arrays and counters, so the fixture holds little state of its own. A
// test calls Load, then Prepare or single steps, then reads the globals, and TearDown releases
// them for the next test. Dispatch and Prepare each capture stdout, and googletest allows one
// capture at a time, so neither may be called inside an open capture.
class DataPrep : public ::testing::Test {
protected:
    // Runs once per test suite, so each derived fixture goes through it again before its first
    // test. The start-up text is captured and dropped to keep the test log readable.
    static void SetUpTestSuite()
    {
        FillParameterTable();
        testing::internal::CaptureStdout();
        InitializeProgram();
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override
    {
        // Each listed slot is the allocation flag of one run array; slot 40, for example, stands
        // for numSitesOfPat. A flag still set after the release would mean that an array has
        // outlived its test and would leak into the next one.
        ReleaseRunMemory();
        for (int slot : {34, 35, 36, 37, 39, 40, 41, 42, 43, 57, 69})
            EXPECT_EQ(allocFlags[slot], 0) << slot;
    }

    // Reads the matrix from a file, then runs the commands.
    void Load(const std::string &nexus, const std::vector<std::string> &commands = {})
    {
        std::string dir = MakeTempDir();
        std::string path = WriteFile(dir, "data.nex", nexus);
        std::string out = Dispatch({"execute " + path + ";"});
        // A failed ASSERT returns from Load only, and the calling test carries on. The commands
        // are then not run, and a caller that depends on the matrix has to check isMatrixDefined
        // itself, as TipData::Build does.
        ASSERT_EQ(isMatrixDefined, 1) << out;
        // The commands come after the matrix because they name its taxa and character numbers.
        // Their output is dropped, so a refused command shows only through the values a test
        // checks later.
        Dispatch(commands);
        indent[0] = '\0';
    }

    // The steps of the set-up up to the standard-character types; 0, or 1
    // at the first that fails. output holds what they printed.
    int Prepare()
    {
        // The steps sit in a function of their own so that any early return still reaches the end
        // of the capture. A capture left open would abort the next one.
        testing::internal::CaptureStdout();
        int result = PrepareSteps();
        output = testing::internal::GetCapturedStdout();
        return result;
    }
    static int PrepareSteps()
    {
        SetUpLinkTable();
        if (InitAminoAcidModels() == 1 || CheckCodonDoubletData() == 1)
            return 1;
        // CompressData works from these two counts of taxa and characters in use, so both are set
        // before it is called.
        numLocalTaxa = NumNonExcludedTaxa();
        if (numLocalTaxa <= 0)
            return 1;
        numLocalChar = NumNonExcludedChars();
        // The order matters and || stops at the first failure. Dummy patterns are put in front of
        // patterns that are already compressed, and the standard types are set last so that the
        // dummies receive a type and a state count too.
        if (CompressData() == 1 || AddDummyChars() == 1 || SetUpStdTypes() == 1)
            return 1;
        return 0;
    }

    // Column col of the compressed matrix, one code per taxon in use.
    static std::vector<int> Column(int col)
    {
        std::vector<int> codes;
        // The matrix is stored taxon by taxon, so a column is read by stepping one row length at a
        // time. col counts matrix columns, not patterns: a codon pattern takes three of them.
        for (int t = 0; t < numLocalTaxa; t++)
            codes.push_back(compMatrix[t * compMatrixRowSize + col]);
        return codes;
    }
    static std::vector<float> Weights(int row = 0)
    {
        // Row r holds the pattern weights of chain r, and each row is numCompressedChars long.
        // After the compression only row 0 exists; rows above it may be read only once
        // ReweightCharacters has run.
        return std::vector<float>(numSitesOfPat + row * numCompressedChars,
                                  numSitesOfPat + (row + 1) * numCompressedChars);
    }

    // The text captured by the latest helper call, streamed into the assertions so that a failure
    // shows the program's own message.
    std::string output;
};

std::string Nexus(const std::string &dataType, int ntax, int nchar, const std::string &rows)
{
    // Every row must end in a newline, and ntax and nchar must agree with rows, since nothing here
    // derives them from the text.
    return "#NEXUS\nbegin data;\ndimensions ntax=" + std::to_string(ntax) + " nchar=" + std::to_string(nchar) +
           ";\nformat datatype=" + dataType + " gap=- missing=?;\nmatrix\n" + rows + ";\nend;\n";
}

// ---------------------------------------------------------------------------
// Taxa in use and compression
// ---------------------------------------------------------------------------
TEST_F(DataPrep, TaxaInUseKeepTheirNamesCalibrationsAndTheOutgroupPosition)
{
    Load(Nexus("dna", 4, 3, "alpha ACG\nbeta ACG\ngamma ACG\ndelta ACG\n"), {"delete beta;", "outgroup gamma;"});
    ASSERT_EQ(Prepare(), 0) << output;
    EXPECT_EQ(numLocalTaxa, 3);
    char name[NAME_LIST_ENTRY];
    // The name list counts from 1, so entry 2 is gamma once beta is deleted. localTaxonCalibration
    // counts from 0, so its entry 2 is delta, which is taxon 3 of the full matrix. The outgroup
    // position 1 is gamma again, counted from 0.
    ASSERT_EQ(GetNameFromList(localTaxonNames, name, 2), 0);
    EXPECT_STREQ(name, "gamma");
    EXPECT_EQ(localTaxonCalibration[2], &taxaInfo[3].calibration);
    EXPECT_EQ(localOutGroup, 1);
    // beta is made the outgroup and then deleted, so no taxon in use is the outgroup and the local
    // position falls back to 0.
    Dispatch({"restore beta;", "outgroup beta;", "delete beta;"});
    // The arrays of the first Prepare have to be released before the second one builds them again.
    ReleaseRunMemory();
    ASSERT_EQ(Prepare(), 0) << output;
    EXPECT_EQ(localOutGroup, 0);
}

// A name of 99 characters for every taxon fits the list.
TEST_F(DataPrep, LongestTaxonNamesFit)
{
    std::string a(99, 'a'), b(99, 'b');
    Load(Nexus("dna", 2, 2, a + " AC\n" + b + " AC\n"));
    ASSERT_EQ(Prepare(), 0) << output;
    char name[NAME_LIST_ENTRY];
    // The second entry is the one read, because it would be damaged if the first name ran past its
    // own slot.
    ASSERT_EQ(GetNameFromList(localTaxonNames, name, 2), 0);
    EXPECT_EQ(std::string(name), b);
}

TEST_F(DataPrep, IdenticalColumnsMergeWithinADivisionOnly)
{
    // Columns 1, 2 and 4 are alike; 4 lies in the second division.
    Load(Nexus("dna", 3, 5, "A AACAG\nB CCGCT\nC GGTGA\n"),
         {"charset one = 1-3;", "charset two = 4-5;", "partition p = 2: one, two;", "set partition=p;"});
    ASSERT_EQ(Prepare(), 0) << output;
    // Division one leaves ACG with weight 2 and CGT; division two leaves ACG and GTA. The two ACG
    // patterns stay apart because each division has its own model.
    EXPECT_EQ(numCompressedChars, 4);
    EXPECT_EQ(Weights(), (std::vector<float>{2, 1, 1, 1}));
    EXPECT_EQ(modelInfo[1].compCharStart, 2);
    EXPECT_EQ(modelInfo[1].compMatrixStart, 2);
    EXPECT_EQ(modelInfo[1].numUncompressedChars, 2);
    // origChar goes from a pattern to the first character that showed it, so the merged character
    // 1 is absent. The two arrays below go the other way and have an entry for every character.
    // They agree here because a nucleotide pattern is one column wide.
    EXPECT_EQ(std::vector<int>(origChar, origChar + compMatrixRowSize), (std::vector<int>{0, 2, 3, 4}));
    EXPECT_EQ(std::vector<int>(compCharPos, compCharPos + numChar), (std::vector<int>{0, 0, 1, 2, 3}));
    EXPECT_EQ(std::vector<int>(compColPos, compColPos + numChar), (std::vector<int>{0, 0, 1, 2, 3}));
}

// Three columns per site: the weights count codons, numUncompressedChars
// counts columns.
TEST_F(DataPrep, CodonSitesMergeWhole)
{
    Load(Nexus("dna", 2, 9, "A GCTAAAGCT\nB GCCAAAGCC\n"), {"lset nucmodel=codon;"});
    // The sites are GCT/GCC, AAA/AAA and GCT/GCC, so the third merges into the first. That leaves
    // two patterns of three columns each, hence a row of 6.
    ASSERT_EQ(Prepare(), 0) << output;
    EXPECT_EQ(modelInfo[0].nCharsPerSite, 3);
    EXPECT_EQ(modelInfo[0].numChars, 2);
    EXPECT_EQ(modelInfo[0].numUncompressedChars, 9);
    EXPECT_EQ(compMatrixRowSize, 6);
    EXPECT_EQ(Weights(), (std::vector<float>{2, 1}));
    // Character 7, counted from 0, is the middle base of the third site. It follows that site into
    // the first pattern, so its column is 1 and its pattern is 0.
    EXPECT_EQ(compColPos[7], 1);
    EXPECT_EQ(compCharPos[7], 0);
}

struct AugmentCase {
    const char *augment;
    int patterns;
};

// Without this operator googletest would print the parameter as raw bytes in its messages.
std::ostream &operator<<(std::ostream &os, const AugmentCase &c) { return os << "augment=" << c.augment; }

class Augment : public DataPrep, public ::testing::WithParamInterface<AugmentCase> {};

// Two identical columns with a missing entry merge, except under Augment.
TEST_P(Augment, KeepsSitesWithMissingEntriesApart)
{
    // Columns 1 and 2 both read ?AA, and columns 3 and 4 both read CGT. Without augment each pair
    // merges and 2 patterns remain; with it the two ?AA columns stay apart while the CGT pair
    // still merges, which gives 3.
    Load(Nexus("dna", 3, 4, "A ??CC\nB AAGG\nC AATT\n"), {std::string("lset augment=") + GetParam().augment + ";"});
    ASSERT_EQ(Prepare(), 0) << output;
    EXPECT_EQ(numCompressedChars, GetParam().patterns);
}

INSTANTIATE_TEST_SUITE_P(Settings, Augment, ::testing::Values(AugmentCase{"no", 2}, AugmentCase{"yes", 3}),
                         [](const ::testing::TestParamInfo<AugmentCase> &info) {
                             // Parameter names become part of the test name, so they must be
                             // unique and hold only letters, digits or underscores.
                             return std::string(info.param.augment);
                         });

// The doublet check refuses a pair with one member excluded; given such
// pairs anyway, the compression joins the excluded later member to its site,
// and its work matrix has room for the columns the sites take.
TEST_F(DataPrep, DoubletWithItsLaterMemberExcludedTakesBothColumns)
{
    Load(Nexus("dna", 2, 4, "A ACGT\nB ACGA\n"), {"pairs 1:2, 3:4;", "lset nucmodel=doublet;", "exclude 2 4;"});
    testing::internal::CaptureStdout();
    // Prepare would stop at this refusal, so the test goes on by calling the later steps itself.
    EXPECT_EQ(CheckCodonDoubletData(), 1);
    for (int j = 0; j < 4; j++)
        charInfo[j].charId = j / 2 + 1;
    // The ids set above are 1, 1, 2, 2, which ties each excluded column to the one before it.
    numLocalTaxa = NumNonExcludedTaxa();
    numLocalChar = NumNonExcludedChars();
    int result = CompressData();
    output = testing::internal::GetCapturedStdout();
    ASSERT_EQ(result, 0) << output;
    // Only characters 1 and 3 count as in use, yet the compressed row has four columns, because
    // each doublet brings its second column along. A work matrix sized by numLocalChar alone would
    // hold just two. Column 3 being T over A shows that the excluded member was really copied.
    EXPECT_EQ(numLocalChar, 2);
    EXPECT_EQ(compMatrixRowSize, 4);
    EXPECT_EQ(modelInfo[0].numChars, 2);
    EXPECT_EQ(Column(3), (std::vector<int>{8, 1}));
}

// ---------------------------------------------------------------------------
// Coding-bias classification and possible states
// ---------------------------------------------------------------------------
constexpr int S0 = 1, S1 = 2, S2 = 4;

// One column to classify and the expected answer. The codes are bit sets, one bit per state, so S0
// | S1 means "either of the two".
struct CodingTypeCase {
    const char *name;
    int dataType;
    int ctype;
    int numStates;
    std::vector<int> codes;       // one per taxon
    int isVariable;
    int isInformative;
    std::vector<int> constantIn;  // the states it can be constant in
};

std::ostream &operator<<(std::ostream &os, const CodingTypeCase &c) { return os << c.name; }

class CharCodingType : public ::testing::TestWithParam<CodingTypeCase> {};

TEST_P(CharCodingType, Classifies)
{
    const CodingTypeCase &c = GetParam();
    // MatrixColumn points at its data instead of holding it. The parameter is const, so a writable
    // copy is made, and it has to live until the call returns.
    std::vector<int> m = c.codes;
    MatrixColumn column = {m.data(), 1, (int)m.size(), 0};
    CharCodingInfo info;
    info.dataType = c.dataType;
    info.ctype = c.ctype;
    info.numStates = c.numStates;
    CheckCharCodingType(&column, &info);
    EXPECT_EQ(info.isVariable, c.isVariable);
    EXPECT_EQ(info.isInformative, c.isInformative);
    // The ten flags are turned into a list of state numbers, so a failure prints the states
    // themselves. An empty list means the column cannot be constant.
    std::vector<int> constant;
    for (int i = 0; i < 10; i++)
        if (info.isConstant[i] == 1)
            constant.push_back(i);
    EXPECT_EQ(constant, c.constantIn);
}

// A column with no informative entry rules out no state, so all ten flags are expected even though
// the character has two states.
const std::vector<int> ALL_STATES = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

// The codes 0, 0, 1, 2 show the effect of order. Unordered, every tree needs two steps. Ordered,
// pairing 1 with 2 needs two steps but pairing each of them with a 0 needs three, so the column
// can tell trees apart. A restriction column with a single 1 counts as informative, unlike the
// standard singleton.
INSTANTIATE_TEST_SUITE_P(
    Cases, CharCodingType,
    ::testing::Values(
        CodingTypeCase{"TwoAndTwo", STANDARD, 0, 2, {S0, S0, S1, S1}, 1, 1, {}},
        CodingTypeCase{"Singleton", STANDARD, 0, 2, {S0, S0, S0, S1}, 1, 0, {}},
        // The ambiguous entry holds both states of the character: ignored.
        CodingTypeCase{"ConstantBesideAnAmbiguity", STANDARD, 0, 2, {S0, S0, S0, S0 | S1}, 0, 0, {0}},
        CodingTypeCase{"UnorderedThreeStates", STANDARD, 0, 3, {S0, S0, S1, S2}, 1, 0, {}},
        // An intermediate state of an ordered character costs a step.
        CodingTypeCase{"OrderedThreeStates", STANDARD, 1, 3, {S0, S0, S1, S2}, 1, 1, {}},
        CodingTypeCase{"AllMissing", STANDARD, 0, 2, {MISSING, MISSING, GAP, MISSING}, 0, 0, ALL_STATES},
        CodingTypeCase{"MissingAndGapsNeverCount", STANDARD, 0, 2, {S0, S0, S1, MISSING, GAP, S1}, 1, 1, {}},
        CodingTypeCase{"RestrictionSingleton", RESTRICTION, 0, 2, {S1, S0, S0, S0}, 1, 1, {}},
        CodingTypeCase{"RestrictionAbsent", RESTRICTION, 0, 2, {S0, S0, S0, S0}, 0, 0, {0}},
        // Not informative on its unambiguous taxa, but the partly ambiguous
        // taxon could make it so: kept as informative.
        CodingTypeCase{"PartlyAmbiguousKept", STANDARD, 0, 3, {S0, S0, S1, S1 | S2}, 1, 1, {}}),
    [](const ::testing::TestParamInfo<CodingTypeCase> &info) { return std::string(info.param.name); });

// One code to expand into a flag per state. kind selects the function under test and also how many
// flags are compared.
struct PossibleCase {
    const char *name;
    char kind;               // 'n' nucleotides, 'a' amino acids, 'r' restriction sites
    int code;
    std::vector<int> flags;
};

std::ostream &operator<<(std::ostream &os, const PossibleCase &c) { return os << c.name; }

class PossibleStates : public ::testing::TestWithParam<PossibleCase> {};

TEST_P(PossibleStates, FlagTheAllowedStates)
{
    const PossibleCase &c = GetParam();
    // Twenty entries suffice for the largest kind, the amino acids; the shorter kinds fill and
    // compare only the first n.
    int flags[20] = {0};
    int n = c.kind == 'n' ? 4 : c.kind == 'a' ? 20 : 2;
    if (c.kind == 'n')
        GetPossibleNucs(c.code, flags);
    else if (c.kind == 'a')
        GetPossibleAAs(c.code, flags);
    else
        GetPossibleRestSites(c.code, flags);
    EXPECT_EQ(std::vector<int>(flags, flags + n), c.flags);
}

std::vector<int> OneOfTwenty(int i)
{
    std::vector<int> v(20, 0);
    v[i] = 1;
    return v;
}

// Nucleotide codes keep partial ambiguity: 5 is bits 0 and 2, so A and G are flagged. Amino acid
// codes do not: anything other than exactly one of the twenty bits, such as D or N together,
// allows all twenty. A nucleotide code of 0 also allows every state.
INSTANTIATE_TEST_SUITE_P(
    Codes, PossibleStates,
    ::testing::Values(PossibleCase{"NucR", 'n', 5, {1, 0, 1, 0}}, PossibleCase{"NucT", 'n', 8, {0, 0, 0, 1}},
                      PossibleCase{"NucN", 'n', 15, {1, 1, 1, 1}}, PossibleCase{"NucMissing", 'n', MISSING, {1, 1, 1, 1}},
                      PossibleCase{"NucGap", 'n', GAP, {1, 1, 1, 1}}, PossibleCase{"NucZero", 'n', 0, {1, 1, 1, 1}},
                      PossibleCase{"AaD", 'a', 1 << 3, OneOfTwenty(3)},
                      PossibleCase{"AaV", 'a', 1 << 19, OneOfTwenty(19)},
                      PossibleCase{"AaDorN", 'a', (1 << 3) | (1 << 2), std::vector<int>(20, 1)},
                      PossibleCase{"AaMissing", 'a', MISSING, std::vector<int>(20, 1)},
                      PossibleCase{"AaBeyondTwentyBits", 'a', 1 << 20, std::vector<int>(20, 1)},
                      PossibleCase{"RestAbsent", 'r', 1, {1, 0}}, PossibleCase{"RestPresent", 'r', 2, {0, 1}},
                      PossibleCase{"RestEither", 'r', 3, {1, 1}}, PossibleCase{"RestMissing", 'r', MISSING, {1, 1}}),
    [](const ::testing::TestParamInfo<PossibleCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Coding-bias dummy patterns
// ---------------------------------------------------------------------------
// The characters of tests/data/likelihood/restriction.nex: 0 everywhere
// (characters 1 and 6), 1 in taxa A and B (2 and 5), 1 in A only (3), 1
// everywhere (4).
std::string RestrictionFile()
{
    return ReadFileText(std::string(CLD_TEST_DATA) + "/likelihood/restriction.nex");
}

TEST_F(DataPrep, InformativeDummiesComeFirstAndShiftTheLaterDivision)
{
    Load(RestrictionFile(), {"charset one = 1-3;", "charset two = 4-6;", "partition p = 2: one, two;",
                             "set partition=p;", "lset applyto=(1) coding=informative;",
                             "lset applyto=(2) coding=all;"});
    ASSERT_EQ(Prepare(), 0) << output;
    // Division 1: 12 dummies; of its patterns (0 everywhere, AB, A) the
    // constant one is dropped. Division 2: 1 everywhere, AB, 0 everywhere.
    const ModelInfo &m0 = modelInfo[0], &m1 = modelInfo[1];
    // Two constant patterns plus one pattern for each of the five taxa deviating from each of the
    // two states: 2 + 5 x 2 = 12. With the two data patterns that remain, numChars is 14, while
    // numUncompressedChars counts the data alone.
    EXPECT_EQ(m0.numDummyChars, 12);
    EXPECT_EQ(m0.numChars, 14);
    EXPECT_EQ(m0.numUncompressedChars, 2);
    EXPECT_EQ(m0.compCharStart, 0);
    EXPECT_EQ(m0.compCharStop, 14);
    EXPECT_EQ(m1.numDummyChars, 0);
    EXPECT_EQ(m1.compCharStart, 14);
    // Stop positions are exclusive: 14 + 3 patterns gives 17, which is also the length of the
    // whole row.
    EXPECT_EQ(m1.compCharStop, 17);
    EXPECT_EQ(m1.compMatrixStart, 14);
    EXPECT_EQ(m1.compMatrixStop, 17);
    EXPECT_EQ(numCompressedChars, 17);
    EXPECT_EQ(compMatrixRowSize, 17);

    // The dummies have a fixed order: the two constant patterns, then state 0 with one taxon
    // changed, in taxon order (columns 2 to 6), then the same for state 1 (7 to 11).
    EXPECT_EQ(Column(0), (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_EQ(Column(1), (std::vector<int>{2, 2, 2, 2, 2}));
    EXPECT_EQ(Column(2), (std::vector<int>{2, 1, 1, 1, 1}));    // state 0 with taxon A in state 1
    EXPECT_EQ(Column(6), (std::vector<int>{1, 1, 1, 1, 2}));
    EXPECT_EQ(Column(7), (std::vector<int>{1, 2, 2, 2, 2}));    // state 1 with taxon A in state 0
    EXPECT_EQ(Column(8), (std::vector<int>{2, 1, 2, 2, 2}));
    EXPECT_EQ(Column(12), (std::vector<int>{2, 2, 1, 1, 1}));   // AB
    EXPECT_EQ(Column(13), (std::vector<int>{2, 1, 1, 1, 1}));   // A
    EXPECT_EQ(Column(14), (std::vector<int>{2, 2, 2, 2, 2}));   // division 2 begins
    // A dummy was never observed, so it has weight 0 and no original character. Code that follows
    // origChar has to expect the -1.
    for (int i = 0; i < 12; i++) {
        EXPECT_EQ(numSitesOfPat[i], 0.0f) << i;
        EXPECT_EQ(origChar[i], -1) << i;
    }
    EXPECT_EQ(Weights(), (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(origChar[12], 1);
    EXPECT_EQ(origChar[14], 3);
    // Every character follows its pattern; the dropped one is out of use.
    EXPECT_EQ(compColPos[1], 12);
    EXPECT_EQ(compCharPos[2], 13);
    EXPECT_EQ(compColPos[3], 14);
    EXPECT_EQ(compCharPos[4], 15);
    EXPECT_EQ(compCharPos[5], 16);
    // Position 0 is a dummy here, so this 0 must not be taken as the place where the data of
    // character 1 lie.
    EXPECT_EQ(compCharPos[0], 0);
}

TEST_F(DataPrep, VariableDummiesAreTheTwoConstantPatterns)
{
    Load(RestrictionFile(), {"lset coding=variable;"});
    ASSERT_EQ(Prepare(), 0) << output;
    // Characters 1, 4 and 6 are constant and dropped. Characters 2, 5 and 3 remain and form two
    // patterns, which with the two dummies makes four.
    EXPECT_EQ(modelInfo[0].numChars, 4);
    EXPECT_EQ(modelInfo[0].numUncompressedChars, 3);
    EXPECT_EQ(Column(0), (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_EQ(Column(1), (std::vector<int>{2, 2, 2, 2, 2}));
    EXPECT_EQ(Weights(), (std::vector<float>{0, 0, 2, 1}));
    // Characters 2 and 5 share a pattern: both follow it behind the
    // dummies. Characters 1 and 6 were dropped.
    EXPECT_EQ(compColPos[1], 2);
    EXPECT_EQ(compColPos[4], 2);
    EXPECT_EQ(compCharPos[4], 2);
    EXPECT_EQ(compColPos[2], 3);
    EXPECT_EQ(compCharPos[5], 0);
}

TEST_F(DataPrep, NoDummiesLeaveTheDataAsTheyWere)
{
    Load(RestrictionFile(), {"lset coding=all;"});
    ASSERT_EQ(Prepare(), 0) << output;
    EXPECT_EQ(modelInfo[0].numDummyChars, 0);
    EXPECT_EQ(Weights(), (std::vector<float>{2, 2, 1, 1}));
}

// ---------------------------------------------------------------------------
// Empirical state frequencies
// ---------------------------------------------------------------------------
class EmpiricalFreqs : public DataPrep {
protected:
    // GetEmpiricalFreqs needs no Prepare: it is called straight after Load and leaves its result
    // in the global empiricalFreqs, of which the first n entries are copied. The check is an
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    std::vector<double> Freqs(int n, int division = 0)
    {
        int divisions[1] = {division};
        testing::internal::CaptureStdout();
        int result = GetEmpiricalFreqs(divisions, 1);
        output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 0) << output;
        return std::vector<double>(empiricalFreqs, empiricalFreqs + n);
    }
};

void ExpectNear(const std::vector<double> &got, const std::vector<double> &want)
{
    // The lengths are compared first and end the function if they differ, so the loop cannot index
    // past the shorter vector.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++)
        EXPECT_NEAR(got[i], want[i], 1e-12) << i;
}

TEST_F(EmpiricalFreqs, CountTheStatesOfTheTaxaAndCharactersInUse)
{
    // Only AACG of taxon A is left. Had B been counted, or character 5 of A, the last frequency
    // would not be 0.
    Load(Nexus("dna", 2, 5, "A AACGT\nB TTTTT\n"), {"delete B;", "exclude 5;"});
    ExpectNear(Freqs(4), {0.5, 0.25, 0.25, 0.0});
}

TEST_F(EmpiricalFreqs, SplitAnAmbiguityByTheUniformStart)
{
    Load(Nexus("dna", 1, 5, "A AACGR\n"));
    // R is shared equally between A and G, half a count each. Sharing it by the counts of the
    // other sites, two A to one G, would give A two thirds instead.
    ExpectNear(Freqs(4), {2.5 / 5, 1.0 / 5, 1.5 / 5, 0.0});
}

TEST_F(EmpiricalFreqs, RnaIsReadAsDna)
{
    Load(Nexus("rna", 1, 4, "A AACG\n"));
    ExpectNear(Freqs(4), {0.5, 0.25, 0.25, 0.0});
}

TEST_F(EmpiricalFreqs, DoubletsAreProductsOfTheNucleotides)
{
    Load(Nexus("dna", 1, 4, "A AACG\n"), {"pairs 1:2, 3:4;", "lset nucmodel=doublet;"});
    std::vector<double> f = {0.5, 0.25, 0.25, 0.0}, want;
    // The state of a doublet is 4 x first + second, so the loops produce the expected values in
    // the order of the states; AA, for example, is 0.5 x 0.5 = 0.25.
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            want.push_back(f[i] * f[j]);
    ExpectNear(Freqs(16), want);
}

TEST_F(EmpiricalFreqs, SenseCodonsAreNormalisedProducts)
{
    Load(Nexus("dna", 1, 6, "A AACGTA\n"), {"lset nucmodel=codon;"});
    // A 3/6, C 1/6, G 1/6, T 1/6; the sense codons of the universal code
    // are the 64 triplets but TAA, TAG and TGA.
    std::vector<double> f = {3.0 / 6, 1.0 / 6, 1.0 / 6, 1.0 / 6}, want;
    double sum = 0.0;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            for (int k = 0; k < 4; k++) {
                // With A, C, G, T as 0 to 3, TAA is 3 x 16 = 48, TAG is 48 + 2 = 50 and TGA is 48
                // + 8 = 56. Skipping them keeps want in step with the 61 states.
                int triplet = 16 * i + 4 * j + k;
                if (triplet == 48 || triplet == 50 || triplet == 56)
                    continue;
                want.push_back(f[i] * f[j] * f[k]);
                sum += want.back();
            }
    // The stops take 5/72 of the total probability with these frequencies, so the remaining
    // products sum to 67/72 and have to be scaled up to 1.
    for (double &w : want)
        w /= sum;
    ExpectNear(Freqs(61), want);
}

TEST_F(EmpiricalFreqs, AminoAcidsAndRestrictionSites)
{
    Load(Nexus("protein", 1, 4, "A ARRX\n"));
    std::vector<double> want(20, 0.0);
    // X allows all twenty: a twentieth to each, from the uniform start.
    for (double &w : want)
        w = 0.05 / 4;
    // A ends at 0.25 + 0.0125 = 0.2625 and R at 0.5125. The other eighteen keep 0.0125 each, and
    // the total is 1.
    want[0] += 1.0 / 4;
    want[1] += 2.0 / 4;
    ExpectNear(Freqs(20), want);

    Load(Nexus("restriction", 1, 4, "A 0010\n"));
    ExpectNear(Freqs(2), {0.75, 0.25});
}

TEST_F(EmpiricalFreqs, RefuseWhatHasNoFrequenciesOfThisKind)
{
    Load(Nexus("standard", 1, 4, "A 0010\n"));
    int divisions[1] = {0};
    testing::internal::CaptureStdout();
    // A count of 0 names no division at all, whatever the array holds. The second call does find
    // the division and fails on its datatype instead, so the two refusals print different lines.
    EXPECT_EQ(GetEmpiricalFreqs(divisions, 0), 1);
    EXPECT_EQ(GetEmpiricalFreqs(divisions, 1), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(HasLines(out, "   Could not find a relevant partition\n"
                              "   Cannot get empirical state frequencies for this datatype (5)\n"))
        << out;
}

// ---------------------------------------------------------------------------
// Standard-character types and the layout of their transition matrices
// ---------------------------------------------------------------------------
// Characters: unordered 2 states, unordered 4 states, ordered 3 states,
// unordered 4 states again; gamma rates with four categories.
const std::string STANDARD_MIX = Nexus("standard", 4, 4, "A 0000\nB 1111\nC 0223\nD 1302\n");

TEST_F(DataPrep, EqualFrequenciesShareOneGroupPerShape)
{
    Load(STANDARD_MIX, {"ctype ordered: 3;", "lset coding=all rates=gamma;"});
    // The columns are 0101, 0123, 0120 and 0132. No two are equal, so four patterns remain and
    // pattern numbers match character numbers.
    ASSERT_EQ(Prepare(), 0) << output;
    const ModelInfo &m = modelInfo[0];
    EXPECT_EQ(m.numGammaCats, 4);
    EXPECT_EQ(m.numBetaCats, 1);
    EXPECT_EQ(std::vector<int>(m.stdType, m.stdType + 4), (std::vector<int>{0, 0, 1, 0}));
    EXPECT_EQ(std::vector<int>(m.nStates, m.nStates + 4), (std::vector<int>{2, 4, 3, 4}));
    // 2 states: 4 x 4 floats; 4 states: 4 x 16; then the ordered 3 states.
    EXPECT_EQ(std::vector<int>(m.tiIndex, m.tiIndex + 4), (std::vector<int>{0, 16, 80, 16}));
    // The unordered two-state and four-state shapes use slots 0 and 2, and the ordered three-state
    // shape uses slot 9. Characters 2 and 4 have the same shape, so they set one slot and share
    // offset 16.
    std::vector<int> needed(m.isTiNeeded, m.isTiNeeded + NUM_TI_SHAPES);
    std::vector<int> want(NUM_TI_SHAPES, 0);
    want[0] = want[2] = want[9] = 1;
    EXPECT_EQ(needed, want);
    EXPECT_EQ(std::vector<int>(m.bsIndex, m.bsIndex + 4), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(DataPrep, UnequalFrequenciesGiveEveryMultistateCharacterItsOwnMatrices)
{
    Load(STANDARD_MIX, {"ctype ordered: 3;", "lset coding=all rates=gamma;", "prset symdirihyperpr=fixed(2.0);"});
    ASSERT_EQ(Prepare(), 0) << output;
    const ModelInfo &m = modelInfo[0];
    // The blocks start at 0, 80, 80 + 64 = 144 and 144 + 36 = 180. The last character no longer
    // shares the matrices of the second, although both are unordered with four states; the beta
    // categories multiply the binary block only.
    EXPECT_EQ(m.numBetaCats, 5);
    // The binary block is 5 x 4 x 4; then 4 x 16, 4 x 9, 4 x 16 in
    // character order.
    EXPECT_EQ(std::vector<int>(m.tiIndex, m.tiIndex + 4), (std::vector<int>{0, 80, 144, 180}));
}

// A dummy pattern of a standard division is an unordered binary character.
TEST_F(DataPrep, DummyPatternsOfStandardDataAreBinary)
{
    Load(ReadFileText(std::string(CLD_TEST_DATA) + "/likelihood/standard.nex"), {"lset coding=variable;"});
    ASSERT_EQ(Prepare(), 0) << output;
    const ModelInfo &m = modelInfo[0];
    ASSERT_EQ(m.numChars, 4);
    EXPECT_EQ(std::vector<int>(m.stdType, m.stdType + 4), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(std::vector<int>(m.nStates, m.nStates + 4), (std::vector<int>{2, 2, 2, 2}));
}

// ---------------------------------------------------------------------------
// Parsimony matrix and tip states
// ---------------------------------------------------------------------------
class TipData : public DataPrep {
protected:
    int Build()
    {
        // Load cannot stop the test when the matrix is refused, so that is caught here before the
        // set-up touches anything.
        if (isMatrixDefined == 0 || Prepare() == 1)
            return 1;
        // The division records would come from the model set-up of the run.
        for (int d = 0; d < numCurrentDivisions; d++)
            modelInfo[d].numModelStates = modelParams[d].numModelStates;
        testing::internal::CaptureStdout();
        // SetupTermState runs only if the parsimony matrix was built. The text is appended to
        // output so that the messages of Prepare stay in front of it.
        int result = CreateParsMatrix() == 1 || SetupTermState() == 1 ? 1 : 0;
        output += testing::internal::GetCapturedStdout();
        return result;
    }
    static std::vector<unsigned> Words(int taxon, int division, int character)
    {
        const ModelInfo &m = modelInfo[division];
        // The words are found by taxon row, then the start of the division in that row, then the
        // pattern. character is therefore a pattern number within the division, not a column of
        // the input file.
        const unsigned *w =
            parsMatrix + taxon * parsMatrixRowSize + m.parsMatrixStart + character * m.nParsIntsPerSite;
        return std::vector<unsigned>(w, w + m.nParsIntsPerSite);
    }
};

TEST_F(TipData, NucleotidesAndTheirTipStates)
{
    Load(Nexus("dna", 3, 3, "A ANC\nB ACC\nC ARC\n"));
    ASSERT_EQ(Build(), 0) << output;
    EXPECT_TRUE(HasLines(output, "   Creating parsimony (bitset) matrix for division 1\n")) << output;
    EXPECT_EQ(modelInfo[0].nParsIntsPerSite, 1);
    EXPECT_EQ(Words(0, 0, 1), (std::vector<unsigned>{15}));
    EXPECT_EQ(Words(2, 0, 1), (std::vector<unsigned>{5}));
    int p = numCompressedChars;
    // A tip state is stored as state number x number of states, the offset of its row in a 4 x 4
    // matrix. The "any state" value 4 x 4 = 16 lies just behind the real rows.
    EXPECT_EQ(termState[0 * p + 1], 16);     // N: the block of any state
    EXPECT_EQ(termState[1 * p + 1], 4);      // C: state 1 of 4
    // State A is stored as 0 too, so a 0 can be read as a state only if isPartAmbig is clear for
    // the taxon. The N of taxon A does not set that flag, because it has a block of its own.
    EXPECT_EQ(termState[2 * p + 1], 0);      // R: partly ambiguous
    EXPECT_EQ(std::vector<int>(modelInfo[0].isPartAmbig, modelInfo[0].isPartAmbig + 3),
              (std::vector<int>{0, 0, 1}));
}

TEST_F(TipData, MissingAminoAcidsAreAllTwentyStates)
{
    Load(Nexus("protein", 2, 2, "A A?\nB R-\n"));
    ASSERT_EQ(Build(), 0) << output;
    // Both the question mark and the gap set all twenty bits, so neither favours an amino acid.
    EXPECT_EQ(Words(0, 0, 1), (std::vector<unsigned>{(1u << 20) - 1}));
    EXPECT_EQ(Words(1, 0, 1), (std::vector<unsigned>{(1u << 20) - 1}));
    EXPECT_EQ(Words(1, 0, 0), (std::vector<unsigned>{2}));
}

// The 61 sense codons of the universal code in two words; TAA, TAG and TGA
// take no state: TAC is state 48 and TAT state 49.
TEST_F(TipData, CodonsTakeTwoWordsWithTheStopsSkipped)
{
    Load(Nexus("dna", 2, 9, "A AAATTTTAN\nB AAATTTTAC\n"), {"lset nucmodel=codon;"});
    ASSERT_EQ(Build(), 0) << output;
    EXPECT_EQ(modelInfo[0].nParsIntsPerSite, 2);
    EXPECT_EQ(Words(0, 0, 0), (std::vector<unsigned>{1, 0}));
    // TTT is triplet 63; with three stops before it, it becomes state 60, which is bit 60 - 32 =
    // 28 of the second word.
    EXPECT_EQ(Words(0, 0, 1), (std::vector<unsigned>{0, 1u << 28}));
    // TAN covers four triplets, but two are stops. TAC and TAT remain, states 48 and 49, as bits
    // 16 and 17 of the second word. Two states out of 61 is partial ambiguity, hence the
    // isPartAmbig flag checked below.
    EXPECT_EQ(Words(0, 0, 2), (std::vector<unsigned>{0, (1u << 16) | (1u << 17)}));
    EXPECT_EQ(Words(1, 0, 2), (std::vector<unsigned>{0, 1u << 16}));
    int p = numCompressedChars;
    EXPECT_EQ(termState[1 * p + 2], 48 * 61);
    EXPECT_EQ(modelInfo[0].isPartAmbig[0], 1);
}

TEST_F(TipData, DoubletBitsAreProductsOfTheNucleotideSets)
{
    Load(Nexus("dna", 2, 4, "A ACRN\nB AC?A\n"), {"pairs 1:2, 3:4;", "lset nucmodel=doublet;"});
    ASSERT_EQ(Build(), 0) << output;
    EXPECT_EQ(Words(0, 0, 0), (std::vector<unsigned>{1u << 1}));      // A then C
    // The first base A or G with any second base gives states 0 to 3 and 8 to 11. In the line
    // below, any first base followed by A gives states 0, 4, 8 and 12.
    EXPECT_EQ(Words(0, 0, 1), (std::vector<unsigned>{0x0F0Fu}));      // A or G, then any
    EXPECT_EQ(Words(1, 0, 1), (std::vector<unsigned>{0x1111u}));      // missing, then A
}

TEST_F(TipData, ContinuousValuesGiveTwoThresholdWords)
{
    Load(Nexus("continuous", 2, 2, "A 0.5 0.7\nB 0.2 0.5\n"));
    ASSERT_EQ(Build(), 0) << output;
    EXPECT_EQ(modelInfo[0].nParsIntsPerSite, 2);
    // Each word stands for one threshold and holds 1 for a value past it, otherwise 2. The value
    // 0.5 passes the first only, 0.7 passes both and 0.2 passes neither.
    EXPECT_EQ(Words(0, 0, 0), (std::vector<unsigned>{1, 2}));
    EXPECT_EQ(Words(0, 0, 1), (std::vector<unsigned>{1, 1}));
    EXPECT_EQ(Words(1, 0, 0), (std::vector<unsigned>{2, 2}));
}

// ---------------------------------------------------------------------------
// Reweighting, against tests/likelihood/reweight.py
// ---------------------------------------------------------------------------
struct ReweightCase {
    const char *name;        // the case of reweight.py, with its settings
    std::vector<float> w0;
    int chains;
    // decrease and increase are percentages, and increment is the amount by which the weight of a
    // drawn site changes.
    double decrease, increase, increment;
    int swapSeed;
};

struct ReweightResult {
    int seedAfter = 0;
    std::vector<std::vector<float>> rows;
};

// A line of the form "case NAME seed=N" opens a case, and each line after it is one row of
// weights, in chain order. A blank line would be stored as an empty row and upset the row count,
// so the file must not contain any.
std::map<std::string, ReweightResult> ReweightExpected()
{
    std::map<std::string, ReweightResult> expected;
    std::ifstream in(std::string(CLD_TEST_DATA) + "/likelihood/reweight_expected.txt");
    std::string line, current;
    while (std::getline(in, line)) {
        char name[100];
        int seed;
        // The width 99 leaves room for the terminator in name. Both fields must convert for the
        // line to count as a header.
        if (sscanf(line.c_str(), "case %99s seed=%d", name, &seed) == 2) {
            current = name;
            expected[current].seedAfter = seed;
            continue;
        }
        std::istringstream values(line);
        std::vector<float> row;
        double v;
        // The values are narrowed to float because the weights are compared with them exactly, not
        // within a tolerance.
        while (values >> v)
            row.push_back((float)v);
        expected[current].rows.push_back(row);
    }
    return expected;
}

class Reweight : public DataPrep {
protected:
    void TearDown() override
    {
        // These settings are globals shared by the whole test program, so they are put back for
        // the tests that follow. The base TearDown is not called by itself once overridden, and it
        // is what releases numSitesOfPat.
        adgammaInUse = 0;
        chainParams.numChains = 4;
        chainParams.weightDecrease = chainParams.weightIncrease = 0.0;
        chainParams.weightIncrement = 1.0;
        DataPrep::TearDown();
    }
    // Row-0 weights as the compression leaves them, then the reweighting.
    int Run(const ReweightCase &c)
    {
        numCompressedChars = (int)c.w0.size();
        // No matrix is loaded: the weights and their count are all the reweighting needs. Only row
        // 0 is allocated here, and the call itself makes room for the rows of the other chains.
        numSitesOfPat = (float *)AllocZeroed(c.w0.size() * sizeof(float));
        std::copy(c.w0.begin(), c.w0.end(), numSitesOfPat);
        // Marks the array as allocated. Without the flag ReweightCharacters would refuse to run.
        allocFlags[40] = 1;
        chainParams.numChains = c.chains;
        chainParams.weightDecrease = c.decrease;
        chainParams.weightIncrease = c.increase;
        chainParams.weightIncrement = c.increment;
        swapSeed = c.swapSeed;
        testing::internal::CaptureStdout();
        int result = ReweightCharacters();
        output = testing::internal::GetCapturedStdout();
        return result;
    }
};

// Globals of one source file are initialised from top to bottom, so this vector has to stay above
// the case that copies it.
const std::vector<float> HUNDRED_ONES(100, 1.0f);
const ReweightCase HUNDRED_SITES = {"hundred_sites", HUNDRED_ONES, 3, 10.0, 10.0, 1.0, 12345};
const ReweightCase MIXED_WEIGHTS = {
    "mixed_weights", {3, 1, 0, 5, 2, 1, 4, 1, 1, 2, 6, 1, 3, 1, 2, 8, 1, 1, 4, 3}, 2, 20.0, 30.0, 0.5, 7};
// With both percentages at 0 nothing is drawn, so every row equals row 0 and the seed stays at 99.
const ReweightCase NO_CHANGE = {"no_change", {2, 1, 3, 1}, 4, 0.0, 0.0, 1.0, 99};

std::ostream &operator<<(std::ostream &os, const ReweightCase &c) { return os << c.name; }

class ReweightRows : public Reweight, public ::testing::WithParamInterface<ReweightCase> {};

TEST_P(ReweightRows, MatchTheIndependentDraws)
{
    const ReweightCase &c = GetParam();
    std::map<std::string, ReweightResult> expected = ReweightExpected();
    // The lookup below would quietly add an empty result for an unknown name, so the name is
    // checked first.
    ASSERT_EQ(expected.count(c.name), 1u);
    ASSERT_EQ(Run(c), 0) << output;
    const ReweightResult &e = expected[c.name];
    ASSERT_EQ((int)e.rows.size(), c.chains);
    for (int r = 0; r < c.chains; r++)
        EXPECT_EQ(Weights(r), e.rows[r]) << "row " << r;
    // Equal seeds show that the same number of random draws was made, which equal weights alone
    // would not prove.
    EXPECT_EQ(swapSeed, e.seedAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReweightRows, ::testing::Values(HUNDRED_SITES, MIXED_WEIGHTS, NO_CHANGE),
                         [](const ::testing::TestParamInfo<ReweightCase> &info) {
                             return std::string(info.param.name);
                         });

// Reweight (10, 10) on 100 sites of weight 1: in every heated row ten sites
// lowered to 0 and ten other sites raised to 2; the cold row unchanged.
TEST_F(Reweight, TenPercentDownAndUpOnAHundredSites)
{
    ASSERT_EQ(Run(HUNDRED_SITES), 0) << output;
    EXPECT_EQ(output, "   Reweighting of characters characters for chains 1 to 3\n"
                      "      Decreasing weight of 10 characters\n"
                      "      Increasing weight of 10 characters\n");
    EXPECT_EQ(Weights(0), HUNDRED_ONES);
    for (int r = 1; r < 3; r++) {
        std::vector<float> w = Weights(r);
        // The three counts add up to 100, so no site was drawn for both changes: one lowered and
        // then raised would be back at 1 and leave the first two counts short.
        EXPECT_EQ(std::count(w.begin(), w.end(), 0.0f), 10) << r;
        EXPECT_EQ(std::count(w.begin(), w.end(), 2.0f), 10) << r;
        EXPECT_EQ(std::count(w.begin(), w.end(), 1.0f), 80) << r;
    }
}

TEST_F(Reweight, NoPercentagesCopyRowZeroSilently)
{
    ASSERT_EQ(Run(NO_CHANGE), 0) << output;
    EXPECT_EQ(output, "");
    for (int r = 0; r < 4; r++)
        EXPECT_EQ(Weights(r), NO_CHANGE.w0) << r;
    EXPECT_EQ(swapSeed, 99);
}

TEST_F(Reweight, OneChainKeepsOneRowAndPrintsNothing)
{
    // Only the number of chains differs from the case above. The percentages are still 10, so it
    // is the lack of a heated chain that prevents the draws.
    ReweightCase one = HUNDRED_SITES;
    one.chains = 1;
    ASSERT_EQ(Run(one), 0) << output;
    EXPECT_EQ(output, "");
    EXPECT_EQ(Weights(0), HUNDRED_ONES);
    EXPECT_EQ(swapSeed, 12345);
}

TEST_F(Reweight, AutocorrelatedGammaIsRefusedBeforeAnyDraw)
{
    adgammaInUse = 1;
    EXPECT_EQ(Run(HUNDRED_SITES), 1);
    EXPECT_EQ(output, "   Reweighting of characters characters for chains 1 to 3\n"
                      "   Reweighting of characters is not allowed with an autocorrelated gamma model\n");
    EXPECT_EQ(swapSeed, 12345);
    // The refusal comes after the rows were made: row 1 already exists as an unchanged copy of row
    // 0.
    EXPECT_EQ(Weights(1), HUNDRED_ONES);
    // Run allocates numSitesOfPat afresh, so the earlier array is released first or its memory
    // would be lost. The second Run asks for no change of weights, and that is accepted.
    ReleaseRunMemory();
    EXPECT_EQ(Run(NO_CHANGE), 0) << output;
}

TEST_F(Reweight, NeedsTheWeightsOfTheCompression)
{
    // Run is left out on purpose: without it no weights exist and their flag is clear, which is
    // the condition this test needs.
    testing::internal::CaptureStdout();
    EXPECT_EQ(ReweightCharacters(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   numSitesOfPat is not allocated\n");
}

} // namespace
