// State codes: every symbol of every data type decoded into its code and
// shown again, the tests on codes and the letters of states.
#include <gtest/gtest.h>

#include <string>

#include "shell/shell.h"

namespace {

// The Format symbols as a test sets them; "z" is the mark of a symbol not set.
struct Symbols {
    char gap, missing;
};

// Fixture for tests that decode symbols. The decoders read gapChar, missingChar and matchChar from
// shell globals, so each test sets them through Use and the fixture puts the earlier values back
// afterwards.
class StateCodes : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedGap = gapChar;
        savedMissing = missingChar;
        savedMatch = matchChar;
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion, so a broken test does not hand its symbols
        // on to whatever runs next in the same process.
        gapChar = savedGap;
        missingChar = savedMissing;
        matchChar = savedMatch;
    }
    // Static because it touches only the globals. Call it before CharacterCode: the same symbol
    // decodes differently under other settings, as 'z' shows, which is a DNA gap with kUnset.
    static void Use(Symbols s)
    {
        gapChar = s.gap;
        missingChar = s.missing;
        // No case varies the match symbol, so it always gets the not-set mark and no value left
        // from before takes part in the decoding.
        matchChar = 'z';
    }
    char savedGap = 'z', savedMissing = 'z', savedMatch = 'z';
};

// One expected decoding. A discrete code is a set of states with one bit per state: DNA 'M' stands
// for A or C, so its code is 1 | 2 = 3.
struct SymbolCase {
    int type;
    Symbols symbols;
    char symbol;
    int code;        // -1: not a symbol of the type
    char shown;      // the display character of the code (unused for -1)
};

const Symbols kDashQuery = {'-', '?'};
// Gap and missing are both 'z' here, so the result shows which of the two a decoder tests first:
// the DNA row expects GAP, the STANDARD row MISSING.
const Symbols kUnset = {'z', 'z'};

// Codes of the tables of the state-code rules, one line per symbol.
const SymbolCase kSymbolCases[] = {
    // DNA: every IUPAC letter, both cases, and the Format symbols.
    {DNA, kDashQuery, 'A', 1, 'A'},   {DNA, kDashQuery, 'a', 1, 'A'},   {DNA, kDashQuery, 'C', 2, 'C'},
    {DNA, kDashQuery, 'c', 2, 'C'},   {DNA, kDashQuery, 'M', 3, 'M'},   {DNA, kDashQuery, 'm', 3, 'M'},
    {DNA, kDashQuery, 'G', 4, 'G'},   {DNA, kDashQuery, 'g', 4, 'G'},   {DNA, kDashQuery, 'R', 5, 'R'},
    {DNA, kDashQuery, 'r', 5, 'R'},   {DNA, kDashQuery, 'S', 6, 'S'},   {DNA, kDashQuery, 's', 6, 'S'},
    {DNA, kDashQuery, 'V', 7, 'V'},   {DNA, kDashQuery, 'v', 7, 'V'},   {DNA, kDashQuery, 'T', 8, 'T'},
    {DNA, kDashQuery, 't', 8, 'T'},   {DNA, kDashQuery, 'U', 8, 'T'},   {DNA, kDashQuery, 'u', 8, 'T'},
    {DNA, kDashQuery, 'W', 9, 'W'},   {DNA, kDashQuery, 'w', 9, 'W'},   {DNA, kDashQuery, 'Y', 10, 'Y'},
    {DNA, kDashQuery, 'y', 10, 'Y'},  {DNA, kDashQuery, 'H', 11, 'H'},  {DNA, kDashQuery, 'h', 11, 'H'},
    {DNA, kDashQuery, 'K', 12, 'K'},  {DNA, kDashQuery, 'k', 12, 'K'},  {DNA, kDashQuery, 'D', 13, 'D'},
    {DNA, kDashQuery, 'd', 13, 'D'},  {DNA, kDashQuery, 'B', 14, 'B'},  {DNA, kDashQuery, 'b', 14, 'B'},
    {DNA, kDashQuery, 'N', 15, 'N'},  {DNA, kDashQuery, 'n', 15, 'N'},  {DNA, kDashQuery, '-', GAP, '-'},
    {DNA, kDashQuery, '?', MISSING, '?'}, {DNA, kDashQuery, 'X', -1, ' '}, {DNA, kDashQuery, '*', -1, ' '},
    {RNA, kDashQuery, 'U', 8, 'T'},   {RNA, kDashQuery, 'N', 15, 'N'},  {RNA, kDashQuery, '-', GAP, '-'},
    // N stays "any nucleotide" even when it is the missing symbol.
    {DNA, {'-', 'N'}, 'N', 15, 'N'},
    // Symbols not set read as "z": a gap for the nucleotide, protein and
    // restriction decoders, missing for the standard one.
    {DNA, kUnset, 'z', GAP, '-'},     {DNA, kUnset, '-', -1, ' '},      {DNA, kUnset, '?', -1, ' '},
    // Protein: the twenty letters in state order, X, and no B, Z or J.
    {PROTEIN, kDashQuery, 'A', 1, 'A'},       {PROTEIN, kDashQuery, 'R', 2, 'R'},
    {PROTEIN, kDashQuery, 'N', 4, 'N'},       {PROTEIN, kDashQuery, 'D', 8, 'D'},
    {PROTEIN, kDashQuery, 'C', 16, 'C'},      {PROTEIN, kDashQuery, 'Q', 32, 'Q'},
    {PROTEIN, kDashQuery, 'E', 64, 'E'},      {PROTEIN, kDashQuery, 'G', 128, 'G'},
    {PROTEIN, kDashQuery, 'H', 256, 'H'},     {PROTEIN, kDashQuery, 'I', 512, 'I'},
    {PROTEIN, kDashQuery, 'L', 1024, 'L'},    {PROTEIN, kDashQuery, 'K', 2048, 'K'},
    {PROTEIN, kDashQuery, 'M', 4096, 'M'},    {PROTEIN, kDashQuery, 'F', 8192, 'F'},
    {PROTEIN, kDashQuery, 'P', 16384, 'P'},   {PROTEIN, kDashQuery, 'S', 32768, 'S'},
    {PROTEIN, kDashQuery, 'T', 65536, 'T'},   {PROTEIN, kDashQuery, 'W', 131072, 'W'},
    {PROTEIN, kDashQuery, 'Y', 262144, 'Y'},  {PROTEIN, kDashQuery, 'V', 524288, 'V'},
    {PROTEIN, kDashQuery, 'v', 524288, 'V'},  {PROTEIN, kDashQuery, 'w', 131072, 'W'},
    {PROTEIN, kDashQuery, 'X', MISSING, '?'}, {PROTEIN, kDashQuery, 'x', MISSING, '?'},
    {PROTEIN, kDashQuery, '-', GAP, '-'},     {PROTEIN, kDashQuery, '?', MISSING, '?'},
    {PROTEIN, kDashQuery, 'B', -1, ' '},      {PROTEIN, kDashQuery, 'Z', -1, ' '},
    {PROTEIN, kDashQuery, 'J', -1, ' '},      {PROTEIN, kUnset, 'z', GAP, '-'},
    // Restriction sites.
    {RESTRICTION, kDashQuery, '0', 1, '0'},   {RESTRICTION, kDashQuery, 'A', 1, '0'},
    {RESTRICTION, kDashQuery, 'a', 1, '0'},   {RESTRICTION, kDashQuery, '1', 2, '1'},
    {RESTRICTION, kDashQuery, 'B', 2, '1'},   {RESTRICTION, kDashQuery, 'b', 2, '1'},
    {RESTRICTION, kDashQuery, '-', GAP, '-'}, {RESTRICTION, kDashQuery, '?', MISSING, 'N'},
    {RESTRICTION, kDashQuery, '2', -1, ' '},  {RESTRICTION, kUnset, 'z', GAP, '-'},
    // Standard characters: ten digits; missing is tested before gap.
    {STANDARD, kDashQuery, '0', 1, '0'},      {STANDARD, kDashQuery, '1', 2, '1'},
    {STANDARD, kDashQuery, '2', 4, '2'},      {STANDARD, kDashQuery, '3', 8, '3'},
    {STANDARD, kDashQuery, '4', 16, '4'},     {STANDARD, kDashQuery, '5', 32, '5'},
    {STANDARD, kDashQuery, '6', 64, '6'},     {STANDARD, kDashQuery, '7', 128, '7'},
    {STANDARD, kDashQuery, '8', 256, '8'},    {STANDARD, kDashQuery, '9', 512, '9'},
    {STANDARD, kDashQuery, '-', GAP, '-'},    {STANDARD, kDashQuery, '?', MISSING, 'N'},
    {STANDARD, kDashQuery, 'X', -1, ' '},     {STANDARD, kDashQuery, 'A', -1, ' '},
    {STANDARD, kUnset, 'z', MISSING, 'N'},
};

// Turns a code back into its display character with the function for its type. It is the return
// half of the round trip that EverySymbolDecodesAndShowsAgain checks.
char Shown(int type, int code)
{
    switch (type) {
    case DNA:
    // RNA shares the nucleotide display, so an RNA 'U' decodes to 8 and comes back as 'T'.
    case RNA: return NucleotideCodeChar(code);
    case PROTEIN: return AminoAcidCodeChar(code);
    case RESTRICTION: return RestrictionCodeChar(code);
    // Among the types in kSymbolCases only STANDARD gets here. A row of a further type would need
    // its own case above.
    default: return StandardCodeChar(code);
    }
}

// Runs each row through CharacterCode and, if the symbol is accepted, back through Shown. Both the
// stored code and the printed output are checked.
TEST_F(StateCodes, EverySymbolDecodesAndShowsAgain)
{
    for (const SymbolCase &c : kSymbolCases) {
        Use(c.symbols);
        // All rows share the same assertion lines, so the trace is what tells a failing row from
        // the others.
        SCOPED_TRACE(std::string("type ") + std::to_string(c.type) + " symbol '" + c.symbol + "' gap '" +
                     c.symbols.gap + "' missing '" + c.symbols.missing + "'");
        // No row gives this number as its code, so a decoder that stored nothing would fail.
        // Refused symbols must therefore write -1 and not just return 1.
        int code = 12345;
        // Only the call itself is captured. googletest reports failures on stdout too, so the
        // capture has to end before the first EXPECT.
        testing::internal::CaptureStdout();
        int status = CharacterCode(c.symbol, &code, c.type);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, c.code);
        // A refused symbol has no code to display, so the shown column is skipped and only the
        // status and the start of the message count.
        if (c.code == -1) {
            EXPECT_EQ(status, 1);
            EXPECT_NE(out.find("   Unrecognized "), std::string::npos) << out;
        } else {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(out, "");
            // The way back need not return the same symbol: 'u' gives 8 and shows 'T', protein 'x'
            // gives MISSING and shows '?', and a restriction '?' shows 'N'.
            EXPECT_EQ(Shown(c.type, code), c.shown);
        }
    }
}

// Compares the whole message, where the round trip test only looks for its beginning. The last row
// uses a type number that is refused whatever the symbol, and its message names the type instead.
TEST_F(StateCodes, UnrecognizedSymbolsNameTheirType)
{
    Use(kDashQuery);
    struct {
        int type;
        char symbol;
        const char *message;
    } cases[] = {
        {DNA, 'X', "   Unrecognized DNA/RNA character 'X'\n"},
        {RNA, '!', "   Unrecognized DNA/RNA character '!'\n"},
        {PROTEIN, 'B', "   Unrecognized Protein character 'B'\n"},
        {RESTRICTION, '2', "   Unrecognized Restriction character '2'\n"},
        {STANDARD, 'X', "   Unrecognized Standard character 'X'\n"},
        {9, 'A', "   Unrecognized character type (9)\n"},
    };
    for (const auto &c : cases) {
        int code = 0;
        testing::internal::CaptureStdout();
        EXPECT_EQ(CharacterCode(c.symbol, &code, c.type), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    }
    // Continuous characters take a third way out: a notice is printed, yet the call returns 0 and
    // leaves code alone. The 77 proves that nothing was stored.
    int code = 77;
    testing::internal::CaptureStdout();
    EXPECT_EQ(CharacterCode('1', &code, CONTINUOUS), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   CharacterCode function cannot check continuous characters\n");
    EXPECT_EQ(code, 77);
}

TEST_F(StateCodes, SetsOfSeveralStatesShowTheirSetCharacter)
{
    // Nucleotide sets by their IUPAC letter; the other types show "*".
    EXPECT_EQ(NucleotideCodeChar(1 | 2), 'M');
    // 2 | 4 | 8 = 14 is C, G or T, the same code that 'B' decodes to in the table.
    EXPECT_EQ(NucleotideCodeChar(2 | 4 | 8), 'B');
    // An empty set shows a blank, as does a code with a bit above the last state. Nucleotides use
    // bits 1 to 8, so 16 is the first one outside.
    EXPECT_EQ(NucleotideCodeChar(0), ' ');
    EXPECT_EQ(NucleotideCodeChar(16), ' ');
    EXPECT_EQ(AminoAcidCodeChar(1 | 524288), '*');
    // 1048575 is 2^20 - 1, all twenty amino acids at once, and 1048576 is the first bit beyond
    // them.
    EXPECT_EQ(AminoAcidCodeChar(1048575), '*');
    EXPECT_EQ(AminoAcidCodeChar(1048576), ' ');
    EXPECT_EQ(RestrictionCodeChar(3), '*');
    // Restriction data has two states, so 3 is the full set and 4 is already out of range.
    EXPECT_EQ(RestrictionCodeChar(4), ' ');
    EXPECT_EQ(StandardCodeChar(1 | 512), '*');
    // 1023 is 2^10 - 1, all ten digits; 1024 would be an eleventh state.
    EXPECT_EQ(StandardCodeChar(1023), '*');
    EXPECT_EQ(StandardCodeChar(1024), ' ');
    EXPECT_EQ(StandardCodeChar(0), ' ');
}

// Works on codes and not on symbols, so it needs neither Use nor the fixture.
TEST(StateCodeTests, MissingAmbiguousAndHighestState)
{
    const int discrete[] = {DNA, RNA, PROTEIN, RESTRICTION, STANDARD};
    for (int type : discrete) {
        SCOPED_TRACE(type);
        EXPECT_EQ(IsMissing(MISSING, type), 1);
        // A gap counts as missing data, but neither GAP nor MISSING counts as ambiguous.
        EXPECT_EQ(IsMissing(GAP, type), 1);
        EXPECT_EQ(IsMissing(1, type), 0);
        EXPECT_EQ(IsAmbig(MISSING, type), 0);
        EXPECT_EQ(IsAmbig(GAP, type), 0);
        EXPECT_EQ(IsAmbig(0, type), 0);
        EXPECT_EQ(IsAmbig(2, type), 0);
        // Ambiguous means more than one state bit: 3 has two, while 2 has one and 0 has none.
        EXPECT_EQ(IsAmbig(3, type), 1);
    }
    // N, with all four nucleotides set, is ambiguous and not missing.
    EXPECT_EQ(IsAmbig(15, DNA), 1);
    EXPECT_EQ(IsMissing(MISSING, CONTINUOUS), 0);
    EXPECT_EQ(IsAmbig(3, CONTINUOUS), 0);

    // One capture spans both calls, so their order fixes the order of the two lines. MIXED and 0
    // are both refused with a message and the answer 0.
    testing::internal::CaptureStdout();
    EXPECT_EQ(IsMissing(MISSING, MIXED), 0);
    EXPECT_EQ(IsAmbig(3, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unknown datatype in \"IsMissing\"\nUnknown datatype in \"IsAmbig\"\n");

    // The result counts bits from 1: 8 is 1 << 3 and gives 4, 524288 is 1 << 19 and gives 20. Zero
    // has no bit and gives 0.
    EXPECT_EQ(HighestStateBit(1, DNA), 1);
    EXPECT_EQ(HighestStateBit(8, DNA), 4);
    EXPECT_EQ(HighestStateBit(512, STANDARD), 10);
    EXPECT_EQ(HighestStateBit(524288, PROTEIN), 20);
    EXPECT_EQ(HighestStateBit(0, DNA), 0);
    EXPECT_EQ(HighestStateBit(12345, CONTINUOUS), 0);

    EXPECT_EQ(CountSetBits(0), 0);
    EXPECT_EQ(CountSetBits(15), 4);
    EXPECT_EQ(CountSetBits(1048575), 20);
    EXPECT_DOUBLE_EQ(ThousandthsToReal(-1250), -1.25);
}

// The letter functions take a state index from 0, not a code. Index i belongs to code 1 << i, so
// protein index 1 is 'R', whose code is 2.
TEST(StateCodeTests, LettersOfStates)
{
    EXPECT_EQ(std::string() + NucleotideLetter(0) + NucleotideLetter(1) + NucleotideLetter(2) + NucleotideLetter(3),
              "ACGT");
    std::string protein;
    for (int i = 0; i < 20; i++)
        protein += AminoAcidLetter(i);
    EXPECT_EQ(protein, "ARNDCQEGHILKMFPSTWYV");
    std::string digits;
    for (int i = 0; i < 10; i++)
        digits += StandardDigit(i);
    EXPECT_EQ(digits, "0123456789");
    // An index just past the last state, or below 0, gives '?' for each of these functions.
    EXPECT_EQ(NucleotideLetter(4), '?');
    EXPECT_EQ(NucleotideLetter(-1), '?');
    EXPECT_EQ(AminoAcidLetter(20), '?');
    EXPECT_EQ(StandardDigit(-1), '?');
    EXPECT_EQ(StandardDigit(10), '?');

    // Four characters are just enough for "Yes" and its terminator.
    char text[4];
    YesNoText(1, text);
    EXPECT_STREQ(text, "Yes");
    YesNoText(0, text);
    EXPECT_STREQ(text, "No");
}

}  // namespace
