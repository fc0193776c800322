// The token reader of the summary commands: the lines of parameter and tree
// sample files cut into the dispatcher's token kinds.
#include <cstring>

#include "summary/summary.h"

char sumpToken[CMD_STRING_LENGTH];
const char *sumpTokenCursor = nullptr;
char plotToken[CMD_STRING_LENGTH];
const char *plotTokenCursor = nullptr;
char treeFileToken[CMD_STRING_LENGTH];
const char *treeFileTokenCursor = nullptr;

namespace {

// Word characters: letters, digits, "_" and ".".
bool IsWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

bool IsNumberChar(char c)
{
    return (c >= '0' && c <= '9') || c == '.';
}

// The one reader: token is a buffer of CMD_STRING_LENGTH characters. A word
// longer than the buffer is consumed whole and kept up to the buffer's size.
void ReadSummaryToken(char *token, const char **cursor, int *tokenKind)
{
    const char *p = *cursor;
    *tokenKind = 0;
    token[0] = '\0';
    if (p == nullptr) {
        *tokenKind = TK_NONE;
        return;
    }
    while (*p != '\0' && ClassifyWhitespace(*p) != 0)
        p++;
    *tokenKind = TK_NONE;

    static const char singles[] = "=;:,#(){}[]?-";
    static const int singleKinds[] = {TK_EQUALS,   TK_SEMICOLON, TK_COLON,    TK_COMMA,    TK_HASH,
                                      TK_LPAREN,   TK_RPAREN,    TK_LBRACE,   TK_RBRACE,   TK_LBRACKET,
                                      TK_RBRACKET, TK_QUESTION,  TK_DASH};
    static_assert(sizeof(singles) - 1 == sizeof(singleKinds) / sizeof(singleKinds[0]));
    if (*p != '\0') {
        const char *s = strchr(singles, *p);
        if (s != nullptr) {
            token[0] = *p;
            token[1] = '\0';
            *tokenKind = singleKinds[s - singles];
            *cursor = p + 1;
            return;
        }
    }

    if (IsWordChar(*p)) {
        const char *start = p;
        bool isNumber = true;
        while (IsWordChar(*p)) {
            if (!IsNumberChar(*p))
                isNumber = false;
            p++;
        }
        size_t length = (size_t)(p - start);
        if (length > CMD_STRING_LENGTH - 1)
            length = CMD_STRING_LENGTH - 1;
        memcpy(token, start, length);
        token[length] = '\0';
        *tokenKind = isNumber ? TK_NUMBER : TK_NAME;
        *cursor = p;
        return;
    }

    int kind = TK_NONE;
    switch (*p) {
    case '*': kind = TK_ASTERISK; break;
    case '/': kind = TK_SLASH; break;
    case '\'':
    case '\\': kind = TK_BACKSLASH; break;
    case '!': kind = TK_EXCLAMATION; break;
    case '%': kind = TK_PERCENT; break;
    case '"': kind = TK_QUOTE; break;
    default:
        if (*p != '\0' && strchr("&~+^$@|{}`><", *p) != nullptr)
            kind = TK_OTHER;
        break;
    }
    *tokenKind = kind;
    if (kind == TK_NONE)
        return;                     // end of the text or a character of no class
    token[0] = *p;
    token[1] = '\0';
    *cursor = p + 1;
}

} // namespace

void GetSumpToken(int *tokenKind)
{
    ReadSummaryToken(sumpToken, &sumpTokenCursor, tokenKind);
}

void GetPlotToken(int *tokenKind)
{
    ReadSummaryToken(plotToken, &plotTokenCursor, tokenKind);
}

void GetTreeFileToken(int *tokenKind)
{
    ReadSummaryToken(treeFileToken, &treeFileTokenCursor, tokenKind);
}
