// The tokenizer: token kinds, the number/name rule, file-name mode, and the
// text of an expected-kinds mask.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/cldrun.h"
#include "shell/shell.h"

namespace {

using Tokens = std::vector<std::pair<int, std::string>>;

// Cuts a text by calling GetToken until it leaves an empty token. With fileName set, just the
// first token is read in file-name mode.
Tokens Tokenize(const std::string &text, bool fileName = false)
{
    // Static because tokenCursor still points into the buffer after the function has returned.
    static char buffer[CMD_STRING_LENGTH];
    strcpy(buffer, text.c_str());
    tokenCursor = buffer;
    // Set on every call, so a mode left over from an earlier test has no effect.
    fileNameMode = fileName ? 1 : 0;
    Tokens tokens;
    for (;;) {
        int kind;
        GetToken(&kind);
        // An empty token is the only sign of the end, and its kind must then be TK_NONE.
        if (token[0] == '\0') {
            EXPECT_EQ(kind, TK_NONE);
            break;
        }
        // The pair copies the text, because the next GetToken writes into the same token.
        tokens.push_back({kind, token});
    }
    return tokens;
}

struct TokenCase {
    const char *input;
    Tokens expected;
};

// Lets googletest print a case as its readable input text.
std::ostream &operator<<(std::ostream &os, const TokenCase &c) { return os << CaseText(c.input); }

class TokenizerTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenizerTest, CutsTextIntoKindsAndTexts)
{
    EXPECT_EQ(Tokenize(GetParam().input), GetParam().expected) << "input: " << GetParam().input;
}

// A dash splits "1-5" because that word has only digits, but a letter makes the whole word a name,
// so "12e-5" and "a-b" keep theirs. Digits and dots alone stay a number, even "1.2.3" or a single
// dot.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TokenizerTest,
    ::testing::Values(
        TokenCase{"1-5", {{TK_NUMBER, "1"}, {TK_DASH, "-"}, {TK_NUMBER, "5"}}},
        TokenCase{"12e-5", {{TK_NAME, "12e-5"}}},
        TokenCase{"a-b", {{TK_NAME, "a-b"}}},
        TokenCase{"1.2.3", {{TK_NUMBER, "1.2.3"}}},
        TokenCase{".", {{TK_NUMBER, "."}}},
        TokenCase{"-3", {{TK_DASH, "-"}, {TK_NUMBER, "3"}}},
        TokenCase{"taxon_1", {{TK_NAME, "taxon_1"}}},
        TokenCase{"2a", {{TK_NAME, "2a"}}},
        TokenCase{"lset nst=6;", {{TK_NAME, "lset"}, {TK_NAME, "nst"}, {TK_EQUALS, "="}, {TK_NUMBER, "6"},
                                  {TK_SEMICOLON, ";"}}},
        TokenCase{" \t\r\n x", {{TK_NAME, "x"}}},
        TokenCase{"=;:,#(){}[]?-",
                  {{TK_EQUALS, "="}, {TK_SEMICOLON, ";"}, {TK_COLON, ":"}, {TK_COMMA, ","}, {TK_HASH, "#"},
                   {TK_LPAREN, "("}, {TK_RPAREN, ")"}, {TK_LBRACE, "{"}, {TK_RBRACE, "}"}, {TK_LBRACKET, "["},
                   {TK_RBRACKET, "]"}, {TK_QUESTION, "?"}, {TK_DASH, "-"}}},
        TokenCase{"*/'\\!%\"",
                  {{TK_ASTERISK, "*"}, {TK_SLASH, "/"}, {TK_BACKSLASH, "'"}, {TK_BACKSLASH, "\\"},
                   {TK_EXCLAMATION, "!"}, {TK_PERCENT, "%"}, {TK_QUOTE, "\""}}},
        TokenCase{"&~+^$@|`><",
                  {{TK_OTHER, "&"}, {TK_OTHER, "~"}, {TK_OTHER, "+"}, {TK_OTHER, "^"}, {TK_OTHER, "$"},
                   {TK_OTHER, "@"}, {TK_OTHER, "|"}, {TK_OTHER, "`"}, {TK_OTHER, ">"}, {TK_OTHER, "<"}}},
        // a character outside every class ends the text
        TokenCase{"ab\x01 cd", {{TK_NAME, "ab"}}},
        TokenCase{"", {}}));

// A file name keeps characters that are tokens of their own elsewhere, such as '-', '/' and '='.
// Quotes also let in blanks and semicolons and are not part of the resulting name.
TEST(Tokenizer, FileNameModeReadsOneNameUpToBlankOrSemicolon)
{
    EXPECT_EQ(Tokenize("my-file.nex;", true), (Tokens{{TK_NAME, "my-file.nex"}, {TK_SEMICOLON, ";"}}));
    EXPECT_EQ(Tokenize("dir/a=b.nex x", true), (Tokens{{TK_NAME, "dir/a=b.nex"}, {TK_NAME, "x"}}));
    EXPECT_EQ(Tokenize("\"my data; v2.nex\";", true), (Tokens{{TK_NAME, "my data; v2.nex"}, {TK_SEMICOLON, ";"}}));
    // GetToken clears the mode itself once the name is read; Tokenize only sets it.
    EXPECT_EQ(fileNameMode, 0);
}

TEST(Tokenizer, FileNameModeLastsOneToken)
{
    // The second word is read by the ordinary rules again.
    EXPECT_EQ(Tokenize("1-2 1-2", true), (Tokens{{TK_NAME, "1-2"}, {TK_NUMBER, "1"}, {TK_DASH, "-"}, {TK_NUMBER, "2"}}));
}

TEST(Tokenizer, UnclosedQuotedFileNameRunsToTheEnd)
{
    EXPECT_EQ(Tokenize("\"a b", true), (Tokens{{TK_NAME, "a b"}}));
}

TEST(Tokenizer, EmptyFileNameGivesEmptyToken)
{
    // Calls GetToken directly, because Tokenize stops at an empty token and expects TK_NONE there,
    // while an empty file name comes back as TK_NAME.
    static char buffer[] = ";";
    tokenCursor = buffer;
    fileNameMode = 1;
    int kind;
    GetToken(&kind);
    EXPECT_EQ(kind, TK_NAME);
    EXPECT_STREQ(token, "");
    EXPECT_EQ(fileNameMode, 0);
}

struct MaskCase {
    int mask;
    const char *text;
};

std::ostream &operator<<(std::ostream &os, const MaskCase &c) { return os << c.mask << " " << CaseText(c.text); }

class MaskTextTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskTextTest, DescribesMaskInKindOrder)
{
    // DescribeExpectedKinds writes into the caller's buffer. The text starts with a blank, so it
    // can follow other words directly.
    char text[400];
    DescribeExpectedKinds(GetParam().mask, text);
    EXPECT_STREQ(text, GetParam().text);
}

// The kinds are joined with "or" in the order of their numbers, not in the order written in the
// mask. In the last case three of four kinds are silent, and no stray "or" may remain beside the
// colon.
INSTANTIATE_TEST_SUITE_P(
    Masks, MaskTextTest,
    ::testing::Values(MaskCase{0, " nothing"}, MaskCase{TokenBit(TK_COMMAND), " command"},
                      MaskCase{TokenBit(TK_PARAMETER) | TokenBit(TK_SEMICOLON), " parameter or ;"},
                      MaskCase{TokenBit(TK_EQUALS), " ="},
                      MaskCase{TokenBit(TK_NAME) | TokenBit(TK_NUMBER), " <name> or <number>"},
                      MaskCase{TokenBit(TK_BACKSLASH) | TokenBit(TK_OTHER) | TokenBit(TK_NONE),
                               " \\ or <whatever> or no clue"},
                      // kinds without a text add nothing
                      MaskCase{TokenBit(TK_QUOTE) | TokenBit(TK_LBRACE) | TokenBit(TK_RBRACE) | TokenBit(TK_COLON),
                               " :"}));

// 1 means equal, 2 that one word is the beginning of the other, whichever is the longer, and 0
// that they differ. An empty word begins every other one.
TEST(CompareNoCase, EqualPrefixOrDifferent)
{
    EXPECT_EQ(CompareNoCase("END", "end"), 1);
    EXPECT_EQ(CompareNoCase("end", "endblock"), 2);
    EXPECT_EQ(CompareNoCase("endblock", "End"), 2);
    EXPECT_EQ(CompareNoCase("", "x"), 2);
    EXPECT_EQ(CompareNoCase("", ""), 1);
    EXPECT_EQ(CompareNoCase("ends", "end_"), 0);
}

// Line ends get 2, so a caller can tell them from blanks and tabs, which get 1.
TEST(ClassifyWhitespace, BlanksLineEndsAndOthers)
{
    EXPECT_EQ(ClassifyWhitespace(' '), 1);
    EXPECT_EQ(ClassifyWhitespace('\t'), 1);
    EXPECT_EQ(ClassifyWhitespace('\n'), 2);
    EXPECT_EQ(ClassifyWhitespace('\r'), 2);
    EXPECT_EQ(ClassifyWhitespace('a'), 0);
}

TEST(IsCharInString, TerminatorNeverMatches)
{
    EXPECT_EQ(IsCharInString('b', "abc"), 1);
    EXPECT_EQ(IsCharInString('d', "abc"), 0);
    // Unlike strchr, the search does not count the terminator as part of the string.
    EXPECT_EQ(IsCharInString('\0', "abc"), 0);
}

struct IntCase {
    const char *text;
    int ok;       // 0 read, 1 refused
    int value;
};

std::ostream &operator<<(std::ostream &os, const IntCase &c) { return os << CaseText(c.text); }

class ReadIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(ReadIntTest, ReadsLeadingIntegerAndRefusesOverflow)
{
    // None of the cases expects this start value, so a call that reports success without storing a
    // number fails.
    int v = -12345;
    EXPECT_EQ(ReadInt(GetParam().text, &v), GetParam().ok) << GetParam().text;
    // After a refusal the content of v is left open, so the value column of those cases is only a
    // filler.
    if (GetParam().ok == 0) {
        EXPECT_EQ(v, GetParam().value);
    }
}

// 2147483647 is the largest 32-bit int and one more is refused. The 23-digit number exceeds 64
// bits as well, so a wider type alone would not catch it. Reading stops at the first character
// that does not fit, so "1.5" gives 1, while "abc" and "." have no digit to start with.
INSTANTIATE_TEST_SUITE_P(Ints, ReadIntTest,
                         ::testing::Values(IntCase{"42", 0, 42}, IntCase{"2147483647", 0, 2147483647},
                                           IntCase{"2147483648", 1, 0}, IntCase{"99999999999", 1, 0},
                                           IntCase{"99999999999999999999999", 1, 0}, IntCase{"-7", 0, -7},
                                           IntCase{"1.5", 0, 1}, IntCase{"abc", 1, 0}, IntCase{".", 1, 0}));

}  // namespace
