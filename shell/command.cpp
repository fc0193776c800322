// The NEXUS tokenizer and the dispatcher that drives every command through the
// command table and the parameter table.
#include "shell/shell.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

// Turns a command line into calls on the command and parameter handlers. ProcessCommand pulls
// tokens with GetToken, which leaves the text in token and moves tokenCursor, and compares a
// token's kind with the bit mask expectedKinds. A command word selects curCommand, a parameter
// name selects curParam, and the parameter's handler sets expectedKinds for the token to follow;
// ";" runs the command's own handler. These variables keep their values between calls, so comments
// and blocks can span lines. The command loop runs CheckCommandCharacters on a line first; it
// follows comments and blocks with copies of that state.
char token[CMD_STRING_LENGTH];
char *tokenCursor = nullptr;
// A mask of TokenBit values. Exactly TokenBit(TK_COMMAND) means that a command word must come
// next.
int expectedKinds = 0;
CommandEntry *curCommand = nullptr;
ParmEntry *curParam = nullptr;
int isNewCommand = 0;
int fileNameMode = 0;
int inComment = 0;
int commentDepth = 0;
int inForeignBlock = 0;
int gotFirstValue = 0;
int isFirstMatrixToken = 0;
int inTreesBlock = 0;

// Set by GetToken when a word does not fit the token buffer.
static int tokenTooLong = 0;

// Indexed by token kind, so the order must match the kind numbers. The leading blank separates a
// phrase from the text before it.
static const char *const kindTexts[NUM_TOKEN_KINDS + 1] = {
    "",           " command", " parameter", " =",      " :",         " ;",     " ,",
    " #",         " ?",       " -",         " (",      " )",         " [",     " ]",
    " <name>",    " <number>", " return",   " *",      " \\",        " /",     " !",
    " %",         "",          " <whatever>", " no clue", "",         ""};

static bool IsAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
static bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// "." belongs to a word, so "3.14" is one token. The ASCII tests keep the result independent of
// the locale.
static bool IsWordChar(unsigned char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' || c == '.'; }

int IsCharInString(char c, const char *text)
{
    // strchr() also finds the terminating null, which would make '\0' a member of any string.
    if (c == '\0')
        return 0;
    return strchr(text, c) != nullptr ? 1 : 0;
}

int ClassifyWhitespace(char c)
{
    if (c == ' ' || c == '\t')
        return 1;
    if (c == '\n' || c == '\r')
        return 2;
    return 0;
}

// Gives 1 for equal, 0 for different and 2 when one string is the beginning of the other. The 2
// does not tell which is shorter, so a caller that needs to know must compare lengths as well.
int CompareNoCase(const char *a, const char *b)
{
    while (*a != '\0' && *b != '\0') {
        if (LowerAscii((unsigned char)*a) != LowerAscii((unsigned char)*b))
            return 0;
        a++;
        b++;
    }
    if (*a == '\0' && *b == '\0')
        return 1;
    return 2;
}

// Copies src[0..len) into token, refusing what the buffer cannot hold.
static void SetToken(const char *src, size_t len)
{
    // The token is left empty as well, which looks like the end of the line; ProcessCommand
    // therefore tests tokenTooLong first.
    if (len >= (size_t)CMD_STRING_LENGTH) {
        tokenTooLong = 1;
        len = 0;
    }
    memcpy(token, src, len);
    token[len] = '\0';
}

// Reads one token at tokenCursor and moves past it. Order matters: file name mode comes first
// because a path may hold characters such as "-" or "/" that are tokens of their own elsewhere.
void GetToken(int *tokenKind)
{
    char *p = tokenCursor;
    token[0] = '\0';
    tokenTooLong = 0;

    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        p++;

    // An unquoted name runs to a blank, ";" or an unprintable byte, so "dir/a-b.nex;" yields
    // "dir/a-b.nex" and leaves ";" to end the command.
    if (fileNameMode == 1 && *p != '"') {
        char *start = p;
        while (*p != '\0' && isprint((unsigned char)*p) && *p != ' ' && *p != ';')
            p++;
        SetToken(start, (size_t)(p - start));
        *tokenKind = TK_NAME;
        fileNameMode = 0;
        tokenCursor = p;
        return;
    }

    // The two arrays run in parallel: the position of a character here picks its kind there, so
    // add to both at the same place.
    static const char singles[] = "=;:,#(){}[]?-";
    static const int singleKinds[] = {TK_EQUALS,   TK_SEMICOLON, TK_COLON,    TK_COMMA,    TK_HASH,
                                      TK_LPAREN,   TK_RPAREN,    TK_LBRACE,   TK_RBRACE,   TK_LBRACKET,
                                      TK_RBRACKET, TK_QUESTION,  TK_DASH};
    // strchr() would match the terminator and give an index past the last kind.
    if (*p != '\0') {
        const char *s = strchr(singles, *p);
        if (s != nullptr) {
            SetToken(p, 1);
            *tokenKind = singleKinds[s - singles];
            tokenCursor = p + 1;
            return;
        }
    }

    if (*p == '"' && fileNameMode == 1) {
        char *start = p + 1;
        char *end = strchr(start, '"');
        if (end == nullptr) {
            end = start + strlen(start);
            tokenCursor = end;
        } else {
            tokenCursor = end + 1;
        }
        SetToken(start, (size_t)(end - start));
        *tokenKind = TK_NAME;
        fileNameMode = 0;
        return;
    }

    if (IsWordChar((unsigned char)*p)) {
        char *start = p;
        bool isNumber = IsAsciiDigit((unsigned char)*p) || *p == '.';
        while (IsWordChar((unsigned char)*p) || *p == '-') {
            // A "-" ends a number but stays inside a name: "1-3" gives the tokens 1, "-" and 3,
            // while "a-b" is one token. A letter turns the word into a name, so "1e5" is TK_NAME.
            if (*p == '-' && isNumber)
                break;
            if (!IsAsciiDigit((unsigned char)*p) && *p != '.')
                isNumber = false;
            p++;
        }
        SetToken(start, (size_t)(p - start));
        *tokenKind = isNumber ? TK_NUMBER : TK_NAME;
        tokenCursor = p;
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
    // The cursor stays on the unknown byte and token stays empty, which lets ProcessCommand step
    // over it inside comments or stop there.
    if (kind == TK_NONE) {
        *tokenKind = TK_NONE;
        tokenCursor = p;
        return;
    }
    SetToken(p, 1);
    *tokenKind = kind;
    tokenCursor = p + 1;
}

// Joins the phrases in ascending order of kind: parameter and semicolon together give " parameter
// or ;". text needs room for whatever phrases the mask selects.
void DescribeExpectedKinds(int mask, char *text)
{
    text[0] = '\0';
    if (mask == 0) {
        strcpy(text, " nothing");
        return;
    }
    bool first = true;
    for (int k = 1; k <= NUM_TOKEN_KINDS; k++) {
        if (k == TK_QUOTE || k == TK_LBRACE || k == TK_RBRACE)
            continue;
        if ((mask & TokenBit(k)) == 0)
            continue;
        if (!first)
            strcat(text, " or");
        strcat(text, kindTexts[k]);
        first = false;
    }
}

// Returns 0 when exactly one row fits tk, in full or as an abbreviation. On failure curCommand may
// point at the last candidate, so the caller has to clear it.
int FindCommand(const char *tk, int *numMatches)
{
    size_t len = strlen(tk);
    int matches = 0;
    for (int i = 0; i < NUMCOMMANDS; i++) {
        const char *name = commands[i].name;
        if (len > strlen(name))
            continue;
        if (CompareNoCase(tk, name) == 0)
            continue;
        matches++;
        curCommand = &commands[i];
        // A full match ends the scan but keeps the count so far, so a name that begins another
        // name must stand before it in the table.
        if (len == strlen(name))
            break;
    }
    *numMatches = matches;
    if (matches == 1) {
        isNewCommand = 1;
        return 0;
    }
    isNewCommand = 0;
    return 1;
}

int FindParameter(const char *tk, int *numMatches)
{
    if (curCommand == nullptr) {
        LogPrint("%s   Command pointer is NULL\n", indent);
        *numMatches = 0;
        return 1;
    }
    size_t len = strlen(tk);
    int matches = 0;
    for (int i = 0; i < curCommand->numParms; i++) {
        int index = curCommand->parmIndex[i];
        if (index < 0)
            break;
        ParmEntry *row = &paramTable[index];
        // A parameter of this name fits whatever token comes, which lets a command take names
        // chosen by the user.
        if (!strcmp(row->name, "Xxxxxxxxxx")) {
            matches++;
            curParam = row;
        }
        if (len <= strlen(row->name) && CompareNoCase(tk, row->name) != 0) {
            matches++;
            curParam = row;
            if (len == strlen(row->name))
                break;
        }
    }
    *numMatches = matches;
    return matches == 1 ? 0 : 1;
}

// Looks tk up among the "|"-separated words of curParam and writes the full word to value. With
// the list "Yes|No", "y" gives "Yes". value must have room for the longest word; it is untouched
// on failure.
int MatchParameterValue(const char *tk, char *value)
{
    const char *list = curParam != nullptr ? curParam->valueList : "";
    size_t len = strlen(tk);
    int matches = 0;
    const char *matched = nullptr;
    size_t matchedLen = 0;
    const char *word = list;
    while (*word != '\0') {
        const char *bar = strchr(word, '|');
        size_t wordLen = bar != nullptr ? (size_t)(bar - word) : strlen(word);
        if (len <= wordLen) {
            size_t i = 0;
            while (i < len && LowerAscii((unsigned char)tk[i]) == LowerAscii((unsigned char)word[i]))
                i++;
            if (i == len) {
                matches++;
                matched = word;
                matchedLen = wordLen;
                if (len == wordLen) {
                    // An exact word wins over longer words counted before it.
                    matches = 1;
                    break;
                }
            }
        }
        if (bar == nullptr)
            break;
        word = bar + 1;
    }
    if (matches == 0) {
        LogPrint("%s   No valid match for argument \"%s\"\n", indent, tk);
        return 1;
    }
    if (matches > 1) {
        LogPrint("%s   Argument \"%s\" is ambiguous\n", indent, tk);
        return 1;
    }
    memcpy(value, matched, matchedLen);
    value[matchedLen] = '\0';
    return 0;
}

// Outside comments and skipped blocks, a character missing here is refused. One added here also
// needs a kind in GetToken, or its empty token ends the line.
static const char allowedCharacters[] =
    "=abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789.;:,#()[]?-*/'\\'!%\"&~+^$@|{}`>< ";

// Follows, for the character check, the words that open and close another
// program's block, so that the bytes the dispatcher will skip are not
// checked: "begin" as a command word followed by a block name that is not
// Data or Cladora opens such a block, and the word end or endblock closes it
// (inside a comment too, as in the dispatcher).
struct ForeignBlockTracker {
    int inBlock;
    bool atCommandWord;   // the next word would be a command word
    bool afterBegin;      // the last word was the command word begin
    bool afterHash;       // the last token was the command "#"

    void Word(const char *word, size_t length, bool commented)
    {
        // Room for nine characters, enough for "endblock"; a longer word cannot be a keyword and
        // is not copied.
        char text[10];
        bool fits = length < sizeof(text);
        if (fits) {
            memcpy(text, word, length);
            text[length] = '\0';
        }
        if (inBlock) {
            if (fits && (CompareNoCase(text, "end") == 1 || CompareNoCase(text, "endblock") == 1))
                inBlock = 0;
            return;
        }
        if (commented)
            return;
        // The length limits below matter because CompareNoCase also gives 2 when the word is the
        // longer one: "da" selects Data, but "database" does not and opens a skipped block.
        if (afterBegin) {
            // A prefix of Data or Cladora selects that row (or is refused
            // as ambiguous); any other name is another program's block.
            bool known = fits && length > 0 &&
                         ((length <= 4 && CompareNoCase(text, "Data") != 0) ||
                          (length <= 7 && CompareNoCase(text, "Cladora") != 0));
            inBlock = known ? 0 : 1;
            afterBegin = false;
            atCommandWord = false;
            return;
        }
        afterBegin = atCommandWord && fits && CompareNoCase(text, "Begin") != 0;
        // The word after "#" does not use up the command position: in "#NEXUS begin", "begin"
        // still counts as a command word without a ";" between.
        atCommandWord = afterHash;
        afterHash = false;
    }

    void Mark(char c)
    {
        afterBegin = false;
        afterHash = c == '#' && atCommandWord;
        atCommandWord = c == ';';
    }
};

int CheckCommandCharacters(const char *cmdStr) { return CheckCommandCharacters(cmdStr, strlen(cmdStr)); }

int CheckCommandCharacters(const char *cmdStr, size_t length)
{
    // Local copies, because the dispatcher will walk the same text again and must start from the
    // unchanged state.
    int depth = commentDepth;
    int commented = inComment;
    // A "begin" at the end of the line before leaves its block name to this one.
    bool beginNameDue = curCommand != nullptr && !strcmp(curCommand->name, "Begin") &&
                        expectedKinds == TokenBit(TK_PARAMETER) && inForeignBlock == 0;
    ForeignBlockTracker block{inForeignBlock, expectedKinds == TokenBit(TK_COMMAND), beginNameDue, false};
    for (size_t i = 0; i < length; i++) {
        char c = cmdStr[i];
        if (IsWordChar((unsigned char)c)) {
            size_t start = i;
            bool isNumber = IsAsciiDigit((unsigned char)c) || c == '.';
            // Splits words as GetToken does; if the two rules drift apart, "begin" and "end" are
            // seen at different places in the check and in the dispatcher.
            while (i + 1 < length &&
                   (IsWordChar((unsigned char)cmdStr[i + 1]) || (cmdStr[i + 1] == '-' && !isNumber))) {
                i++;
                if (!IsAsciiDigit((unsigned char)cmdStr[i]) && cmdStr[i] != '.')
                    isNumber = false;
            }
            block.Word(cmdStr + start, i + 1 - start, commented != 0);
            continue;
        }
        if (commented) {
            if (c == ']') {
                depth--;
                if (depth <= 0) {
                    depth = 0;
                    commented = 0;
                }
            }
            continue;
        }
        // Tested ahead of the block skip, so comments inside a skipped block are still followed.
        if (c == '[') {
            depth++;
            commented = 1;
            continue;
        }
        if (block.inBlock)
            continue;   // another program's block: its bytes are skipped unread
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ')
            continue;
        if (IsCharInString(c, allowedCharacters)) {
            block.Mark(c);
            continue;
        }

        if (curCommand == nullptr)
            return 1;
        // Every printable ASCII character is allowed, so what is refused is a
        // control byte or a byte of another encoding: it is shown by its code,
        // never written raw to the terminal.
        LogPrint("%s   Unknown character \"\\x%02x\" (ASCII code %d)\n", indent, (unsigned)(unsigned char)c,
                 (int)(signed char)c);
        if (!strcmp(curCommand->name, "Matrix")) {
            PrintMatrixCharacterPosition((int)i);
            return 1;
        }
        if (!strcmp(curCommand->name, "Execute")) {
            LogPrint("%s   Assuming irrelevant characters at beginning of file; processing continues\n", indent);
            return 0;
        }
        return 1;
    }
    return 0;
}

// Returns 0 when the text is used up, 1 on an error and 2 after Quit. expectedKinds and the
// comment and block state persist, so a caller that leaves them alone can continue a command in
// the next call.
int ProcessCommand(char *cmdStr)
{
    int tokenKind = TK_NONE;
    bool errorFound = false;
    char expectText[200];

    tokenCursor = cmdStr;
    do {
        GetToken(&tokenKind);
        if (tokenTooLong) {
            LogPrint("%s   A word of the command is longer than %d characters\n", indent, CMD_STRING_LENGTH - 1);
            errorFound = true;
            break;
        }
        if (token[0] == '\0') {
            // Inside a comment or another program's block any byte is
            // skipped, so the comment still closes at its "]" and the block
            // at its end.
            if ((inComment == 1 || inForeignBlock == 1) && *tokenCursor != '\0') {
                tokenCursor++;
                tokenKind = TK_OTHER;
                // In a do-while loop, continue goes to the test at the bottom, which passes here;
                // the bracket and "end" checks are passed over.
                continue;
            }
            break;
        }

        if (tokenKind == TK_LBRACKET) {
            commentDepth++;
            inComment = 1;
        } else if (inComment == 1 || inForeignBlock == 1) {
            // skipped
        } else if (tokenKind == TK_SEMICOLON) {
            if (expectedKinds & TokenBit(TK_SEMICOLON)) {
                if (curCommand != nullptr && curCommand->handler != nullptr) {
                    int rc = curCommand->handler();
                    if (rc == 1) {
                        LogPrint("%s   Error in command \"%s\"\n", indent, curCommand->name);
                        errorFound = true;
                    } else if (rc == 3) {
                        LogPrint("   Mcmc run aborted\n");
                    }
                }
                // Compared with the table name, so abbreviations of Quit count as well, and
                // whatever the handler returned makes no difference.
                if (curCommand != nullptr && curCommand->name != nullptr && !strcmp(curCommand->name, "Quit"))
                    return 2;
                expectedKinds = TokenBit(TK_COMMAND);
            } else {
                DescribeExpectedKinds(expectedKinds, expectText);
                LogPrint("%s   Expecting %s\n", indent, expectText);
                errorFound = true;
            }
        } else if (expectedKinds == TokenBit(TK_COMMAND)) {
            int numMatches;
            curCommand = nullptr;
            if (FindCommand(token, &numMatches)) {
                if (numMatches == 0)
                    LogPrint("%s   Could not find command \"%s\"\n", indent, token);
                else
                    LogPrint("%s   Ambiguous command \"%s\"\n", indent, token);
                curCommand = nullptr;
                errorFound = true;
            } else {
                expectedKinds = curCommand->expect;
                // Selects the first parameter now, so that tokens can reach its handler without a
                // parameter name before them.
                if (curCommand->special == 1) {
                    isFirstMatrixToken = 1;
                    gotFirstValue = 0;
                    curParam = &paramTable[curCommand->parmIndex[0]];
                }
                if (!strcmp(curCommand->name, "Execute"))
                    fileNameMode = 1;
            }
        } else if ((expectedKinds & TokenBit(TK_PARAMETER)) && !(expectedKinds & TokenBit(tokenKind))) {
            int numMatches;
            // Narrowed to one kind because handlers compare expectedKinds with == to learn what
            // they are given; DoConstraintParm takes this value to mean the name of a new
            // constraint.
            expectedKinds = TokenBit(TK_PARAMETER);
            if (FindParameter(token, &numMatches)) {
                if (numMatches == 0)
                    LogPrint("%s   Could not find parameter \"%s\"\n", indent, token);
                else
                    LogPrint("%s   Ambiguous parameter \"%s\"\n", indent, token);
                errorFound = true;
            } else if (curParam->handler(curParam->name, token) == 1) {
                if (strcmp(curParam->name, "Xxxxxxxxxx"))
                    LogPrint("%s   Error when setting parameter \"%s\" (1)\n", indent, curParam->name);
                errorFound = true;
            }
        } else if (expectedKinds & TokenBit(tokenKind)) {
            // The mask may have allowed several kinds; the handler now sees the one that came and
            // must set the mask for what follows.
            expectedKinds = TokenBit(tokenKind);
            if (curParam->handler(curParam->name, token) == 1) {
                if (strcmp(curParam->name, "Xxxxxxxxxx"))
                    LogPrint("%s   Error when setting parameter \"%s\" (2)\n", indent, curParam->name);
                errorFound = true;
            }
        } else {
            DescribeExpectedKinds(expectedKinds, expectText);
            LogPrint("%s   Expecting %s\n", indent, expectText + 1);
            LogPrint("%s   Instead found '%s' in command '%s'\n", indent, token,
                     curCommand != nullptr ? curCommand->name : "");
            errorFound = true;
        }

        // After every token, inside comments and skipped blocks too.
        if (tokenKind == TK_RBRACKET) {
            if (inComment == 0) {
                LogPrint("%s   Found \"]\", without having previously found \"[\"\n", indent);
                errorFound = true;
            } else {
                commentDepth--;
                if (commentDepth <= 0) {
                    commentDepth = 0;
                    inComment = 0;
                }
            }
        }
        if (inForeignBlock == 1 && (CompareNoCase(token, "end") == 1 || CompareNoCase(token, "endblock") == 1)) {
            strcpy(indent, "");
            inForeignBlock = 0;
        }
    } while (!errorFound);

    return errorFound ? 1 : 0;
}

int ReadInt(const char *tkn, int *value)
{
    // As "%d" reads: optional sign, then the leading digits.
    const char *p = tkn;
    while (*p == ' ' || *p == '\t')
        p++;
    const char *start = p;
    if (*p == '-' || *p == '+')
        p++;
    // Checked by hand because strtoll() would return 0 for text without digits.
    if (!IsAsciiDigit((unsigned char)*p)) {
        LogPrint("%s   Could not read \"%s\" as an integer\n", indent, tkn);
        return 1;
    }
    errno = 0;
    long long v = strtoll(start, nullptr, 10);
    // The wider type lets the limits be tested: 3000000000 is read, found above INT_MAX and
    // refused, leaving value unchanged.
    if (errno == ERANGE || v > INT_MAX || v < INT_MIN) {
        LogPrint("%s   The number %s is too large to be held as an integer\n", indent, tkn);
        return 1;
    }
    *value = (int)v;
    return 0;
}

int ReadDouble(const char *tkn, double *value)
{
    // As "%lf" reads: the leading number of the token.
    char *end = nullptr;
    errno = 0;
    double v = strtod(tkn, &end);
    if (end == tkn) {
        LogPrint("%s   Could not read \"%s\" as a number\n", indent, tkn);
        return 1;
    }
    // ERANGE also comes with underflow: a tiny number such as 1e-400 is accepted as its near-zero
    // result, while an overflow, whose result is huge, is refused.
    if (errno == ERANGE && (v > 1.0 || v < -1.0)) {
        LogPrint("%s   The number %s is too large\n", indent, tkn);
        return 1;
    }
    *value = v;
    return 0;
}

// Copies whole or not at all: on 1, dst is unchanged. The terminator counts, so a size of 5 takes
// at most 4 characters.
int CopyBounded(char *dst, size_t dstSize, const char *src)
{
    size_t len = strlen(src);
    if (len + 1 > dstSize)
        return 1;
    memcpy(dst, src, len + 1);
    return 0;
}
