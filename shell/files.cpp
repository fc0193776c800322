// Command files and NEXUS blocks: execute, #NEXUS, begin, end and endblock,
// and the file openers.
#include "shell/shell.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

char inputFileName[FILENAME_LENGTH] = "";
int executeDepth = 0;
int inDataBlock = 0;
int inCladoraBlock = 0;
int foundNewLine = 0;

// The files being executed, one inside the other, so that a file that
// executes itself (directly or through other files) is refused.
constexpr int MAX_EXECUTE_DEPTH = 32;
struct OpenFileId {
    dev_t device;
    ino_t inode;
};
static OpenFileId executingFiles[MAX_EXECUTE_DEPTH];
static int numExecutingFiles = 0;

static FILE *OpenFile(const char *name, const char *mode)
{
    FILE *fp = fopen(name, mode);
    if (fp == nullptr)
        LogPrint("%s   Could not open file \"%s\"\n", indent, name);
    return fp;
}

FILE *OpenFileBinaryRead(const char *name) { return OpenFile(name, "rb"); }
FILE *OpenFileRead(const char *name) { return OpenFile(name, "r"); }
FILE *OpenFileAppend(const char *name) { return OpenFile(name, "a+"); }
FILE *OpenFileWrite(const char *name) { return OpenFile(name, "w+"); }

int DetectLineEnding(FILE *fp)
{
    int code = 0;
    int c;
    while ((c = fgetc(fp)) != EOF) {
        if (c == '\n') {
            code = 0;
            break;
        }
        if (c == '\r') {
            code = (fgetc(fp) == '\n') ? 2 : 1;
            break;
        }
    }
    rewind(fp);
    return code;
}

int MaxLineLength(FILE *fp)
{
    int longest = 0;
    int length = 0;
    int c;
    while ((c = fgetc(fp)) != EOF) {
        if (c == '\n' || c == '\r') {
            if (length > longest)
                longest = length;
            length = 0;
        } else if (length < 2147483600) {
            length++;
        }
    }
    if (length > longest)
        longest = length;
    rewind(fp);
    return longest;
}

int DoExecuteParm(const char *parmName, const char *tkn)
{
    (void)parmName;
    if (CopyBounded(inputFileName, sizeof(inputFileName), tkn)) {
        LogPrint("%s   The file name \"%s\" is longer than %d characters\n", indent, tkn, FILENAME_LENGTH - 1);
        return 1;
    }
    expectedKinds = TokenBit(TK_SEMICOLON);
    return 0;
}

// Reads one line into buffer (at most size - 2 characters and a line feed);
// the line ends at a carriage return, a line feed or the end of the file.
// Returns 0 for a line, 1 for the last line (ended by the end of the file),
// 2 when the line does not fit.
static int ReadFileLine(FILE *fp, char *buffer, int size)
{
    int n = 0;
    int c;
    while ((c = fgetc(fp)) != EOF && c != '\n' && c != '\r') {
        if (n >= size - 2)
            return 2;
        buffer[n++] = (char)c;
    }
    buffer[n++] = '\n';
    buffer[n] = '\0';
    return c == EOF ? 1 : 0;
}

static void SetIndentForDepth()
{
    if (executeDepth > 0) {
        inCladoraBlock = 1;
        LogPrint("\n   Returning execution to calling file ...\n");
        strcpy(indent, "   ");
    } else {
        strcpy(indent, "");
    }
}

int DoExecute()
{
    char fileName[FILENAME_LENGTH];
    strcpy(fileName, inputFileName);

    // The caller's reading position: a nested dispatch must give it back.
    char *savedCursor = tokenCursor;
    char *savedToken = strdup(token);

    FILE *fp = nullptr;
    char *line = nullptr;
    bool registered = false;
    int result = 1;

    executeDepth++;
    if (executeDepth > 1)
        LogPrint("\n%s   Executing file \"%s\"\n", indent, fileName);
    else
        LogPrint("%s   Executing file \"%s\"\n", indent, fileName);

    fp = OpenFileBinaryRead(fileName);
    if (fp != nullptr) {
        strcpy(indent, "");
        struct stat st;
        if (fstat(fileno(fp), &st) == 0) {
            // The file is read twice (line endings and lengths first), so it
            // must be a file with an end, not a device or a pipe.
            if (!S_ISREG(st.st_mode)) {
                LogPrint("%s   \"%s\" is not a regular file and cannot be executed\n", indent, fileName);
                goto failure;
            }
            for (int i = 0; i < numExecutingFiles; i++) {
                if (executingFiles[i].device == st.st_dev && executingFiles[i].inode == st.st_ino) {
                    LogPrint("%s   File \"%s\" is already being executed; a file may not execute itself\n", indent,
                             fileName);
                    goto failure;
                }
            }
            if (numExecutingFiles >= MAX_EXECUTE_DEPTH) {
                LogPrint("%s   Files may be executed one inside the other at most %d deep\n", indent,
                         MAX_EXECUTE_DEPTH);
                goto failure;
            }
            executingFiles[numExecutingFiles].device = st.st_dev;
            executingFiles[numExecutingFiles].inode = st.st_ino;
            numExecutingFiles++;
            registered = true;
        }

        int lineEnding = DetectLineEnding(fp);
        if (lineEnding == 1)
            LogPrint("%s   Macintosh line termination\n", indent);
        else if (lineEnding == 2)
            LogPrint("%s   DOS line termination\n", indent);
        else
            LogPrint("%s   UNIX line termination\n", indent);

        int longest = MaxLineLength(fp);
        LogPrint("%s   Longest line length = %d\n", indent, longest);
        if (longest + 50 >= 19900) {
            LogPrint("%s   A maximum of %d characters is allowed on a single line\n", indent, 19900);
            LogPrint("%s   in a file. The longest line of the file %s\n", indent, fileName);
            LogPrint("%s   contains at least one line with %d characters.\n", indent, longest);
            goto failure;
        }

        int lineSize = longest + 50;
        line = (char *)AllocZeroed((size_t)lineSize);
        if (line == nullptr) {
            LogPrint("%s   Problem allocating string for reading file\n", indent);
            goto failure;
        }

        fclose(fp);
        fp = OpenFileRead(fileName);
        if (fp == nullptr)
            goto failure;

        LogPrint("%s   Parsing file\n", indent);
        inTreesBlock = 0;
        inForeignBlock = 0;
        inDataBlock = 0;
        inCladoraBlock = 0;
        foundNewLine = 0;
        expectedKinds = TokenBit(TK_COMMAND);

        for (;;) {
            int status = ReadFileLine(fp, line, lineSize);
            if (status == 2) {
                LogPrint("%s   A line of the file %s has grown longer than %d characters while it was read\n",
                         indent, fileName, lineSize - 2);
                goto failure;
            }
            foundNewLine = 1;
            if (line[0] != '\n') {
                if (CheckCommandCharacters(line) == 1)
                    goto failure;
                int rc = ProcessCommand(line);
                if (rc == 1)
                    goto failure;
                if (rc == 2) {
                    free(line);
                    fclose(fp);
                    if (registered)
                        numExecutingFiles--;
                    executeDepth--;
                    if (executeDepth > 0) {
                        strcpy(indent, "   ");
                        inCladoraBlock = 1;
                    } else {
                        strcpy(indent, "");
                    }
                    result = 2;
                    goto restore;
                }
            }
            if (status == 1) {
                LogPrint("%sReached end of file\n", indent);
                if (inComment == 1)
                    goto failure;
                break;
            }
        }

        free(line);
        fclose(fp);
        if (registered)
            numExecutingFiles--;
        executeDepth--;
        SetIndentForDepth();
        result = 0;
        goto restore;
    }

failure:
    free(line);
    if (fp != nullptr)
        fclose(fp);
    if (registered)
        numExecutingFiles--;
    executeDepth--;
    if (inComment == 1) {
        LogPrint("%s   ERROR: Reached end of file while in comment.\n", indent);
        inComment = 0;
        commentDepth = 0;
    }
    if (executeDepth > 0) {
        SetIndentForDepth();
        result = 0;
    } else {
        strcpy(indent, "");
        int numMatches;
        FindCommand("Execute", &numMatches);
        result = 1;
    }

restore:
    tokenCursor = savedCursor;
    if (savedToken != nullptr) {
        strcpy(token, savedToken);
        free(savedToken);
    }
    return result;
}

int DoBeginParm(const char *parmName, const char *tkn)
{
    if (expectedKinds != TokenBit(TK_PARAMETER))
        return 1;
    if (!strcmp(parmName, "Data")) {
        if (DeleteMatrix() == 1)
            return 1;
        LogPrint("   Reading data block\n");
        inDataBlock = 1;
        strcpy(indent, "   ");
    } else if (!strcmp(parmName, "Cladora")) {
        LogPrint("   Reading Cladora block\n");
        inCladoraBlock = 1;
        strcpy(indent, "   ");
    } else {
        LogPrint("   Skipping \"%s\" block\n", tkn);
        inForeignBlock = 1;
        strcpy(indent, "");
    }
    expectedKinds = TokenBit(TK_SEMICOLON);
    return 0;
}

int DoNexusParm(const char *parmName, const char *tkn)
{
    (void)parmName;
    (void)tkn;
    LogPrint("%s   Expecting NEXUS formatted file\n", indent);
    expectedKinds = TokenBit(TK_COMMAND);
    return 0;
}

int DoEndBlock()
{
    if (inCladoraBlock == 1) {
        LogPrint("   Exiting Cladora block\n");
        inCladoraBlock = 0;
    } else if (inDataBlock == 1) {
        LogPrint("   Exiting data block\n");
        inDataBlock = 0;
    } else {
        LogPrint("   Unknown \"end\" statement\n");
        return 1;
    }
    return 0;
}

FILE *OpenNewPrintFile(const char *name)
{
    FILE *probe = fopen(name, "r");
    if (probe == nullptr)
        return OpenFileWrite(name);
    fclose(probe);

    if (noWarnings == 1) {
        if (autoOverwrite == 1) {
            LogPrint("%s   Overwriting file \"%s\"\n", indent, name);
            return OpenFileWrite(name);
        }
        LogPrint("%s   Appending to file \"%s\"\n", indent, name);
        return OpenFileAppend(name);
    }

    LogPrint("\n");
    LogPrint("%s   File \"%s\" already exists\n", indent, name);
    LogPrint("%s   Overwrite information in this file (yes/no): ", indent);
    for (int badAnswers = 0;;) {
        char answer[100];
        int status = ReadAnswerLine(answer, sizeof(answer));
        if (status == -1) {
            LogPrint("%s   Failed to retrieve answer, file will be appended to\n", indent);
            break;
        }
        for (char *p = answer; *p != '\0'; p++)
            *p = (char)tolower((unsigned char)*p);
        if (status == 0 && (!strcmp(answer, "y") || !strcmp(answer, "ye") || !strcmp(answer, "yes"))) {
            LogPrint("%s   Overwriting file \"%s\"\n", indent, name);
            return OpenFileWrite(name);
        }
        if (status == 0 && (!strcmp(answer, "n") || !strcmp(answer, "no")))
            break;
        if (++badAnswers == 10) {
            LogPrint("%s   Cladora does not understand, file will be appended to\n", indent);
            break;
        }
        LogPrint("%s   Enter Yes or No: ", indent);
    }
    LogPrint("%s   Appending to file \"%s\"\n", indent, name);
    return OpenFileAppend(name);
}
