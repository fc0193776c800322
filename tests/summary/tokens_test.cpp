// The token reader of sample files: kinds, the word/number rule, "-" always
// on its own, the characters that end a line, and the three readers being one.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "summary/summary.h"

namespace {

using Tokens = std::vector<std::pair<int, std::string>>;

using Reader = void (*)(int *);

// Cuts the text with one of the three readers.
Tokens Cut(const std::string &text, Reader reader, char *buffer, const char **cursor)
{
    *cursor = text.c_str();
    // The cursor points into the caller's string, so it is good only while that string lives. Each
    // test sets a cursor anew before reading from it.
    Tokens tokens;
    // The bound turns a reader that never yields an empty token into a failed comparison of 1000
    // tokens instead of an endless loop.
    for (int guard = 0; guard < 1000; guard++) {
        // Reset on each turn, so a kind left over from the previous token cannot pass for this
        // one's.
        int kind = -1;
        const char *before = *cursor;
        reader(&kind);
        // The end is recognised by the empty buffer alone; the kind and the unmoved cursor are
        // then checked as part of the same contract.
        if (buffer[0] == '\0') {
            EXPECT_EQ(kind, TK_NONE);
            EXPECT_EQ(*cursor, before) << "an empty token does not move the cursor";
            break;
        }
        // The pair takes its own copy of the text, because the next call writes into the same
        // buffer.
        tokens.push_back({kind, buffer});
    }
    return tokens;
}

Tokens CutSump(const std::string &text)
{
    return Cut(text, GetSumpToken, sumpToken, &sumpTokenCursor);
}

struct TokenCase {
    const char *name;
    const char *input;
    Tokens expected;
};

// GoogleTest finds this by argument-dependent lookup and shows the case name in place of a dump of
// the struct.
void PrintTo(const TokenCase &c, std::ostream *os)
{
    *os << c.name;
}

class SummaryTokenTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(SummaryTokenTest, CutsALine)
{
    EXPECT_EQ(CutSump(GetParam().input), GetParam().expected) << "input: " << GetParam().input;
}

// A word of digits and points alone is a number, even "." or "1.2.3"; one letter makes it a name.
// So "1.5e-05" gives the name "1.5e", the dash, then the number "05". Two literals are split, as
// in "\x01" "2", because a hex escape would otherwise swallow the following hex digits. The case
// names become test name suffixes, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SummaryTokenTest,
    ::testing::Values(
        TokenCase{"DataRow", "1\t-2.5\t3\t\n",
                  {{TK_NUMBER, "1"}, {TK_DASH, "-"}, {TK_NUMBER, "2.5"}, {TK_NUMBER, "3"}}},
        TokenCase{"NumberDashNumber", "3-4", {{TK_NUMBER, "3"}, {TK_DASH, "-"}, {TK_NUMBER, "4"}}},
        TokenCase{"NameDashName", "a-b", {{TK_NAME, "a"}, {TK_DASH, "-"}, {TK_NAME, "b"}}},
        TokenCase{"Exponent", "1.5e-05", {{TK_NAME, "1.5e"}, {TK_DASH, "-"}, {TK_NUMBER, "05"}}},
        TokenCase{"PlusIsPunctuation", "1e+5", {{TK_NAME, "1e"}, {TK_OTHER, "+"}, {TK_NUMBER, "5"}}},
        TokenCase{"InfAndNan", "-inf nan", {{TK_DASH, "-"}, {TK_NAME, "inf"}, {TK_NAME, "nan"}}},
        TokenCase{"TwoPoints", "1.2.3", {{TK_NUMBER, "1.2.3"}}},
        TokenCase{"LonePoint", ".", {{TK_NUMBER, "."}}},
        TokenCase{"DigitLetter", "2a", {{TK_NAME, "2a"}}},
        TokenCase{"Header", "Gen\tLnL\tpi(A)\t\n",
                  {{TK_NAME, "Gen"}, {TK_NAME, "LnL"}, {TK_NAME, "pi"}, {TK_LPAREN, "("}, {TK_NAME, "A"},
                   {TK_RPAREN, ")"}}},
        TokenCase{"AngleAndDash", "r<a-b>", {{TK_NAME, "r"}, {TK_OTHER, "<"}, {TK_NAME, "a"}, {TK_DASH, "-"},
                                             {TK_NAME, "b"}, {TK_OTHER, ">"}}},
        TokenCase{"Comment", "[ID: 123]",
                  {{TK_LBRACKET, "["}, {TK_NAME, "ID"}, {TK_COLON, ":"}, {TK_NUMBER, "123"}, {TK_RBRACKET, "]"}}},
        TokenCase{"Singles", "=;:,#(){}[]?-",
                  {{TK_EQUALS, "="}, {TK_SEMICOLON, ";"}, {TK_COLON, ":"}, {TK_COMMA, ","}, {TK_HASH, "#"},
                   {TK_LPAREN, "("}, {TK_RPAREN, ")"}, {TK_LBRACE, "{"}, {TK_RBRACE, "}"}, {TK_LBRACKET, "["},
                   {TK_RBRACKET, "]"}, {TK_QUESTION, "?"}, {TK_DASH, "-"}}},
        TokenCase{"Others", "*/'\\!%\"&~+^$@|`><",
                  {{TK_ASTERISK, "*"}, {TK_SLASH, "/"}, {TK_BACKSLASH, "'"}, {TK_BACKSLASH, "\\"},
                   {TK_EXCLAMATION, "!"}, {TK_PERCENT, "%"}, {TK_QUOTE, "\""}, {TK_OTHER, "&"}, {TK_OTHER, "~"},
                   {TK_OTHER, "+"}, {TK_OTHER, "^"}, {TK_OTHER, "$"}, {TK_OTHER, "@"}, {TK_OTHER, "|"},
                   {TK_OTHER, "`"}, {TK_OTHER, ">"}, {TK_OTHER, "<"}}},
        TokenCase{"TreeStatement", "tree rep.1 = (1:0.1,2);",
                  {{TK_NAME, "tree"}, {TK_NAME, "rep.1"}, {TK_EQUALS, "="}, {TK_LPAREN, "("}, {TK_NUMBER, "1"},
                   {TK_COLON, ":"}, {TK_NUMBER, "0.1"}, {TK_COMMA, ","}, {TK_NUMBER, "2"}, {TK_RPAREN, ")"},
                   {TK_SEMICOLON, ";"}}},
        TokenCase{"LineEndsAreSpace", " \t\r\n 7\r\n", {{TK_NUMBER, "7"}}},
        TokenCase{"EmptyLine", "", {}},
        TokenCase{"ControlCharacterStops", "1\x01" "2", {{TK_NUMBER, "1"}}},
        TokenCase{"NonAsciiStops", "a\xc3\xa9" "b", {{TK_NAME, "a"}}}),
    [](const ::testing::TestParamInfo<TokenCase> &info) { return std::string(info.param.name); });

TEST(SummaryTokenReaders, TheThreeReadersCutAlikeAndKeepTheirOwnState)
{
    const std::string text = "Gen\tLnL\t[x]-1.5e-05\tpi(A)";
    Tokens sump = CutSump(text);
    Tokens plot = Cut(text, GetPlotToken, plotToken, &plotTokenCursor);
    Tokens tree = Cut(text, GetTreeFileToken, treeFileToken, &treeFileTokenCursor);
    EXPECT_EQ(sump, plot);
    EXPECT_EQ(sump, tree);

    // Interleaved calls: each reader moves only its own cursor.
    const std::string a = "alpha 1", b = "2 beta";
    // Both strings are named locals, so the two cursors stay valid through all four calls below.
    sumpTokenCursor = a.c_str();
    plotTokenCursor = b.c_str();
    int kind;
    GetSumpToken(&kind);
    EXPECT_EQ(std::string(sumpToken), "alpha");
    GetPlotToken(&kind);
    EXPECT_EQ(std::string(plotToken), "2");
    EXPECT_EQ(kind, TK_NUMBER);
    // The sump reader must go on in "alpha 1" although the plot reader has since moved through "2
    // beta"; with a shared cursor this would give "beta".
    GetSumpToken(&kind);
    EXPECT_EQ(std::string(sumpToken), "1");
    GetPlotToken(&kind);
    EXPECT_EQ(std::string(plotToken), "beta");
}

TEST(SummaryTokenReaders, AWordLongerThanTheBufferIsConsumedWhole)
{
    // Of the CMD_STRING_LENGTH + 50 sevens the token keeps CMD_STRING_LENGTH - 1, leaving room for
    // the terminator, and the other 51 are dropped.
    std::string text(CMD_STRING_LENGTH + 50, '7');
    text += " x";
    Tokens tokens = CutSump(text);
    // Were the surplus sevens left unread, they would come back as a further token and the count
    // would be 3. The assertion also guards the indexing below.
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].first, TK_NUMBER);
    EXPECT_EQ(tokens[0].second.size(), (size_t)CMD_STRING_LENGTH - 1);
    EXPECT_EQ(tokens[1].second, "x");
}

} // namespace
