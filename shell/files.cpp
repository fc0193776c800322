// Command files and NEXUS blocks: execute, #NEXUS, begin, end and endblock,
// and the file openers.
#include "shell/shell.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

FILE *OpenRegularFile(const char *name, const char *mode, int *notRegular)
{
    *notRegular = 0;
    struct stat st;
    if (stat(name, &st) == 0 && !S_ISREG(st.st_mode)) {
        *notRegular = 1;
        return nullptr;
    }

    bool update = strchr(mode, '+') != nullptr;
    int flags;
    if (mode[0] == 'r')
        flags = update ? O_RDWR : O_RDONLY;
    else if (mode[0] == 'w')
        flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    else
        flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    if (strchr(mode, 'x') != nullptr)
        flags |= O_EXCL;

    // Without O_NONBLOCK a named pipe put in place of the file after the
    // check would block the open until another program opened its other end.
    int fd = open(name, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *notRegular = 1;
        close(fd);
        return nullptr;
    }
    int status = fcntl(fd, F_GETFL);
    if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        close(fd);
        return nullptr;
    }
    char streamMode[4] = {mode[0], update ? '+' : '\0', '\0', '\0'};
    FILE *fp = fdopen(fd, streamMode);
    if (fp == nullptr)
        close(fd);
    return fp;
}

static FILE *OpenFile(const char *name, const char *mode)
{
    int notRegular;
    FILE *fp = OpenRegularFile(name, mode, &notRegular);
    if (notRegular)
        LogPrint("%s   \"%s\" is not a regular file\n", indent, name);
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
    // Read in blocks: a line end is a line feed or a carriage return, each
    // of them on its own (so a CR LF pair ends a line and an empty one).
    // The count of a line stops at 2147483600.
    constexpr long long LENGTH_CAP = 2147483600;
    long long longest = 0;
    long long length = 0;
    char block[1 << 16];
    size_t n;
    while ((n = fread(block, 1, sizeof(block), fp)) > 0) {
        const char *p = block, *end = block + n;
        while (p < end) {
            const char *q = p;
            while (q < end && *q != '\n' && *q != '\r')
                q++;
            length += q - p;
            if (length > LENGTH_CAP)
                length = LENGTH_CAP;
            if (q == end)
                break;
            if (length > longest)
                longest = length;
            length = 0;
            p = q + 1;
        }
    }
    if (length > longest)
        longest = length;
    rewind(fp);
    return (int)longest;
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

// Reads one line into buffer (at most size - 2 bytes and a line feed); the
// line ends at a carriage return, a line feed, a carriage return and line
// feed together, or the end of the file. *length is the number of bytes
// before the line feed, which may include NUL bytes. Returns 0 for a line,
// 1 for the last line (ended by the end of the file), 2 when the line does
// not fit.
static int ReadFileLine(FILE *fp, char *buffer, int size, int *length)
{
    int n = 0;
    int c;
    while ((c = fgetc(fp)) != EOF && c != '\n' && c != '\r') {
        if (n >= size - 2)
            return 2;
        buffer[n++] = (char)c;
    }
    *length = n;
    buffer[n++] = '\n';
    buffer[n] = '\0';
    if (c == '\r') {
        int next = fgetc(fp);
        if (next == EOF)
            return 1;
        if (next != '\n')
            ungetc(next, fp);
    }
    return c == EOF ? 1 : 0;
}

// Set when a file executed from another file fails: the calling file goes on,
// but the failure is reported when the outermost file ends.
int nestedFileFailed = 0;

// The state a file leaves behind once it is left: no block of its own stays
// open, no file name is awaited, and the next command word is expected. A
// file executed from a file returns into the block its caller was in (the
// private block, where execute usually stands), not into blocks of its own.
static void LeaveFile(int callerDataBlock, int callerCladoraBlock)
{
    inForeignBlock = 0;
    inTreesBlock = 0;
    fileNameMode = 0;
    expectedKinds = TokenBit(TK_COMMAND);
    inDataBlock = executeDepth > 0 ? callerDataBlock : 0;
    inCladoraBlock = executeDepth > 0 ? callerCladoraBlock : 0;
    if (executeDepth > 0) {
        LogPrint("\n   Returning execution to calling file ...\n");
        strcpy(indent, "   ");
    } else {
        strcpy(indent, "");
    }
}

// True while the command being read has not reached its ";" or a block of
// the file has not reached its end.
static bool IsCommandOrBlockOpen()
{
    return expectedKinds != TokenBit(TK_COMMAND) || inDataBlock == 1 || inCladoraBlock == 1 ||
           inForeignBlock == 1;
}

// A line that passed the character check may still hold NUL bytes: inside
// comments and skipped blocks, or before the file's first command. They
// become a byte that no command may hold, which the dispatcher skips in
// comments and blocks and the tokenizer stops at elsewhere, as at any such
// byte, instead of the NUL cutting the line short.
static void ReplaceNulBytes(char *line, int length)
{
    for (int i = 0; i < length; i++)
        if (line[i] == '\0')
            line[i] = '\x7f';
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
    int lineNumber = 0;
    int notRegular = 0;
    int callerDataBlock = inDataBlock;
    int callerCladoraBlock = inCladoraBlock;

    executeDepth++;
    if (executeDepth > 1) {
        LogPrint("\n%s   Executing file \"%s\"\n", indent, fileName);
    } else {
        LogPrint("%s   Executing file \"%s\"\n", indent, fileName);
        nestedFileFailed = 0;
    }

    // The file is checked on the descriptor that is then read: it is read
    // twice (line endings and lengths first), so it must be a file with an
    // end, not a device or a pipe, and a named pipe must not block the open.
    fp = OpenRegularFile(fileName, "rb", &notRegular);
    if (fp == nullptr) {
        if (notRegular)
            LogPrint("%s   \"%s\" is not a regular file and cannot be executed\n", indent, fileName);
        else
            LogPrint("%s   Could not open file \"%s\"\n", indent, fileName);
        goto failure;
    }
    strcpy(indent, "");
    {
        struct stat st;
        if (fstat(fileno(fp), &st) == 0) {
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
    }

    {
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

        LogPrint("%s   Parsing file\n", indent);
        inTreesBlock = 0;
        inForeignBlock = 0;
        inDataBlock = 0;
        inCladoraBlock = 0;
        foundNewLine = 0;
        expectedKinds = TokenBit(TK_COMMAND);

        for (;;) {
            int length;
            int status = ReadFileLine(fp, line, lineSize, &length);
            lineNumber++;
            if (status == 2) {
                LogPrint("%s   A line of the file %s has grown longer than %d characters while it was read\n",
                         indent, fileName, lineSize - 2);
                goto failure;
            }
            foundNewLine = 1;
            if (length > 0) {
                if (CheckCommandCharacters(line, (size_t)length) == 1) {
                    LogPrint("%s   The error is on line %d of the file \"%s\"\n", indent, lineNumber, fileName);
                    goto failure;
                }
                ReplaceNulBytes(line, length);
                int rc = ProcessCommand(line);
                if (rc == 1)
                    goto failure;
                if (rc == 2) {
                    free(line);
                    fclose(fp);
                    if (registered)
                        numExecutingFiles--;
                    executeDepth--;
                    inForeignBlock = 0;
                    fileNameMode = 0;
                    inDataBlock = executeDepth > 0 ? callerDataBlock : 0;
                    inCladoraBlock = executeDepth > 0 ? callerCladoraBlock : 0;
                    strcpy(indent, executeDepth > 0 ? "   " : "");
                    result = 2;
                    goto restore;
                }
            }
            if (status == 1) {
                LogPrint("%sReached end of file\n", indent);
                if (inComment == 1)
                    goto failure;
                if (IsCommandOrBlockOpen()) {
                    LogPrint("%s   Reached end of file while a command (or block) was still open\n", indent);
                    // The half-read command failed: a matrix that was being
                    // read is dropped, as after any failure of Matrix.
                    if (expectedKinds != TokenBit(TK_COMMAND) && curCommand != nullptr &&
                        !strcmp(curCommand->name, "Matrix"))
                        DeleteMatrix();
                    goto failure;
                }
                break;
            }
        }
    }

    if (executeDepth == 1 && nestedFileFailed) {
        // Every line was read, but a file that this file executed failed:
        // the outer file fails too, so that batch mode ends in an error.
        LogPrint("%s   A file executed from \"%s\" failed (its error is reported above)\n", indent, fileName);
        goto failure;
    }
    free(line);
    fclose(fp);
    if (registered)
        numExecutingFiles--;
    executeDepth--;
    LeaveFile(callerDataBlock, callerCladoraBlock);
    result = 0;
    goto restore;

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
    LeaveFile(callerDataBlock, callerCladoraBlock);
    if (executeDepth > 0) {
        nestedFileFailed = 1;
        result = 0;
    } else {
        nestedFileFailed = 0;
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
    // Only the name is looked at: opening a named pipe to see whether it
    // exists would wait for a writer.
    struct stat st;
    if (stat(name, &st) != 0)
        return OpenFileWrite(name);
    if (!S_ISREG(st.st_mode)) {
        LogPrint("%s   \"%s\" is not a regular file\n", indent, name);
        LogPrint("%s   Could not open file \"%s\"\n", indent, name);
        return nullptr;
    }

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
