// Start-up and the command loop, command-name completion, quit and version.
#include "shell/shell.h"
#include "numeric/numeric.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <readline/history.h>
#include <readline/readline.h>

// Takes the program from start-up to exit. ProgramMain sets up the console, completion, the
// parameter table, seeds and defaults, and then RunCommandLoop collects one line at a time, first
// from the program arguments and then from readline. A line sits in the shared buffer cmdStr, gets
// its closing ";", passes the character check and goes to ProcessCommand, whose result decides
// whether the loop goes on. The mode variables set here steer that decision, so they must hold
// their defaults before the loop adjusts them for batch or interactive use.
int isInteractive = 1;
int autoClose = 0;
int autoOverwrite = 1;
int noWarnings = 0;
int quitOnError = 0;

int bitsPerWord = 32;
int bytesPerWord = 4;
int userLevel = 1;
// An entry equal to 1 makes DoQuit warn that this allocation is still held.
int allocFlags[NUM_ALLOCS];
int globalSeed = 0, swapSeed = 0, runIdSeed = 0;
int chainFileNameChanged = 0;

// The command buffer: owned by the loop and reused for every line.
static char cmdStr[CMD_STRING_LENGTH];

int ProgramMain(int argc, char **argv)
{
    SetDoublePrecision();
    // Unbuffered, so that answers read with stdio and lines read by readline
    // take their characters from standard input in order.
    setvbuf(stdin, nullptr, _IONBF, 0);
    EnlargeConsole();
    bitsPerWord = 32;
    rl_attempted_completion_function = CompleteCommandWord;
    FillParameterTable();
    SetSeedsFromClock();
    if (InitializeProgram() == 1)
        return 1;
    PrintBanner();
    return RunCommandLoop(argc, argv) == 1 ? 1 : 0;
}

void SetSeedsFromClock()
{
    // The remainder keeps a seed between 0 and 2147483646, so the cast to int cannot overflow; a
    // reading of 2147483650, for example, gives 3.
    int *seeds[3] = {&globalSeed, &swapSeed, &runIdSeed};
    for (int *seed : seeds) {
        long reading = (long)time(nullptr);
        if (reading < 0)
            reading = -reading;
        *seed = (int)(reading % 2147483647L);
    }
}

int InitializeProgram()
{
    userLevel = 1;
    fileNameMode = 0;
    chainFileNameChanged = 0;
    echoToScreen = 1;
    bytesPerWord = 4;
    snprintf(manFileName, sizeof(manFileName), "commref_cld%s.txt", CLD_VERSION);
    for (int i = 0; i < NUM_ALLOCS; i++)
        allocFlags[i] = 0;
    logToFile = 0;
    logFile = nullptr;
    autoClose = 0;
    noWarnings = 0;
    quitOnError = 0;
    inComment = 0;
    commentDepth = 0;
    executeDepth = 0;
    replaceLogFile = 1;
    autoOverwrite = 1;
    isInteractive = 1;
    strcpy(logFileName, "log.out");
    return ResetSettings();
}

void PrintBanner()
{
    LogPrint("\n\n");
    LogPrint("                               Cladora v%s\n\n", CLD_VERSION);
    LogPrint("                      (Bayesian Analysis of Phylogeny)\n\n");
    srand((unsigned int)time(nullptr));
    LogPrint("               Type \"help\" or \"help <command>\" for information\n");
    LogPrint("                     on the commands that are available.\n\n\n");
}

// True when the last character of the line outside comments is ";", so the
// line already ends its command. Comments are followed from the
// dispatcher's current state.
static bool LineEndsCommand(const char *line)
{
    // A comment left open by an earlier line counts from the start. With depth 0, "quit; [done]"
    // ends in ";" and needs nothing added, while in "help [x;" the ";" lies inside the comment and
    // the last character seen is "p".
    int depth = inComment ? commentDepth : 0;
    char last = '\0';
    for (const char *p = line; *p != '\0' && *p != '\n'; p++) {
        if (*p == '[') {
            depth++;
        } else if (*p == ']' && depth > 0) {
            depth--;
        } else if (depth == 0 && ClassifyWhitespace(*p) == 0) {
            last = *p;
        }
    }
    return last == ';' && depth == 0;
}

// Builds the execute line of a command-line file argument; 1 (after a
// message) when the name cannot be passed on safely.
static int MakeExecuteLine(const char *fileName)
{
    // The tokenizer ends a quoted name at the next double quote, so a name holding one would be
    // cut short.
    if (strchr(fileName, '"') != nullptr) {
        LogPrint("%s   The file name %s holds a double quote, which a file name may not hold here\n", indent,
                 fileName);
        return 1;
    }
    // An unquoted file name ends at a space, a ";" or a tab in GetToken, so names with these go
    // between quotes.
    bool needsQuotes = strpbrk(fileName, " ;\t") != nullptr;
    // Two bytes are held back so that the loop can still append ";" and the terminator to the
    // longest name that fits.
    int n = snprintf(cmdStr, sizeof(cmdStr) - 2, needsQuotes ? "Execute \"%s\"" : "Execute %s", fileName);
    if (n < 0 || n >= (int)sizeof(cmdStr) - 2) {
        cmdStr[0] = '\0';
        LogPrint("%s   The file name given on the command line is too long\n", indent);
        return 1;
    }
    return 0;
}

static int ReportQuitOnError()
{
    LogPrint("%s   Will exit with signal 1 (error) because quitonerror is set to yes\n", indent);
    LogPrint("%s   If you want control to be returned to the command line on error,\n", indent);
    LogPrint("%s   use 'cld -i <filename>' (i is for interactive) or use 'set quitonerror=no'\n\n", indent);
    return 1;
}

int RunCommandLoop(int argc, char **argv)
{
    memset(cmdStr, 0, sizeof(cmdStr));
    int argIndex = 1;

    // Arguments select batch mode, in which the first error ends the program; a leading "-i" puts
    // the interactive settings back.
    if (argc > 1) {
        isInteractive = 0;
        autoClose = 1;
        autoOverwrite = 1;
        noWarnings = 1;
        quitOnError = 1;
    }

    for (;;) {
        bool fromArgument = false;
        bool endOfInput = false;
        int lineError = 0;   // a line refused before dispatch, counted as an error

        if (argIndex < argc) {
            if (argIndex == 1 && (!strcmp(argv[1], "-i") || !strcmp(argv[1], "-I"))) {
                isInteractive = 1;
                autoClose = 0;
                autoOverwrite = 1;
                noWarnings = 0;
                quitOnError = 0;
                // The emptied buffer makes this pass count as an empty line, so the loop moves
                // straight on to the next argument.
                cmdStr[0] = '\0';
            } else {
                fromArgument = true;
                if (MakeExecuteLine(argv[argIndex]) == 1)
                    lineError = 1;
            }
            argIndex++;
        } else if (isInteractive == 0) {
            LogPrint("%s   Tasks completed, exiting program because mode is noninteractive\n", indent);
            LogPrint("%s   To return control to the command line after completion of file processing, \n", indent);
            LogPrint("%s   set mode to interactive with 'cld -i <filename>' (i is for interactive)\n", indent);
            return 0;
        } else {
            // readline() returns null for end of input and for read errors alike; clearing errno
            // first keeps an older error from being mistaken for this one.
            errno = 0;
            char *line = readline("Cladora > ");
            if (line == nullptr) {
                if (errno == EIO || errno == EBADF || errno == EFAULT)
                    LogPrint("%s   Could not read command from stdin; quitting\n", indent);
                else
                    LogPrint("%s   End of File encountered on stdin; quitting\n", indent);
                // Whatever was open, end of input quits.
                inComment = 0;
                commentDepth = 0;
                inForeignBlock = 0;
                // Otherwise a pending file name would swallow the word "quit".
                fileNameMode = 0;
                strcpy(cmdStr, "quit;\n");
                endOfInput = true;
            } else {
                size_t len = strlen(line);
                if (len > (size_t)MAX_TYPED_LINE) {
                    LogPrint("%s   The command line has %zu characters; at most %d are allowed, so it was not executed\n",
                             indent, len, MAX_TYPED_LINE);
                    cmdStr[0] = '\0';
                    lineError = 1;
                } else {
                    memcpy(cmdStr, line, len + 1);
                }
                if (len > 0)
                    add_history(line);
                // readline() hands over a malloc'ed line and add_history() keeps its own copy, so
                // the line can be freed here.
                free(line);
            }
        }

        // Close the line: everything from the first line feed is dropped and
        // the command is completed by a ";" unless it already ends in one.
        char *end = strchr(cmdStr, '\n');
        if (end == nullptr)
            end = cmdStr + strlen(cmdStr);
        // Noted first, so that an empty line gets no ";" and is skipped below instead of being
        // dispatched.
        bool isEmpty = (end == cmdStr);
        *end = '\0';
        if (!isEmpty && !LineEndsCommand(cmdStr)) {
            end[0] = ';';
            end[1] = '\0';
        }
        LogPrint("\n");

        int rc;
        if (lineError) {
            // The buffer may still hold an earlier command here, so a refused line bypasses the
            // dispatcher and goes straight to the error handling.
            rc = 1;
        } else if (isEmpty) {
            continue;
        } else if (CheckCommandCharacters(cmdStr) == 1) {
            LogPrint("   Unknown character in command string\n\n");
            if (!fromArgument)
                continue;
            rc = 1;   // a command-line file that cannot be executed is an error
        } else {
            expectedKinds = TokenBit(TK_COMMAND);
            rc = ProcessCommand(cmdStr);
        }

        if (rc == 2 || endOfInput) {
            // A quit in a file whose nested file failed still ends batch
            // mode with the error.
            if (rc == 2 && nestedFileFailed && isInteractive == 0 && quitOnError == 1)
                return 1;
            return 0;
        }
        if (rc == 1 && quitOnError == 1)
            return ReportQuitOnError();
        LogPrint("\n");
    }
}

// readline calls this with state 0 first and then again until it returns null, so the row reached
// is kept in statics between calls. CompareNoCase gives nonzero for a prefix, and the length test
// drops names shorter than the text: "ex" finds "Execute". readline frees the returned strings,
// hence strdup.
char *GenerateCommandName(const char *text, int state)
{
    static int row;
    static size_t len;
    if (state == 0) {
        row = 0;
        len = strlen(text);
    }
    while (commands[row].name != nullptr) {
        const char *name = commands[row].name;
        row++;
        if (strlen(name) >= len && CompareNoCase(text, name) != 0)
            return strdup(name);
    }
    return nullptr;
}

char **CompleteCommandWord(const char *text, int start, int end)
{
    (void)end;
    // Command names are offered for the first word; returning null elsewhere leaves readline to
    // its default file name completion.
    if (start == 0)
        return rl_completion_matches(text, GenerateCommandName);
    return nullptr;
}

int DoQuit()
{
    DeleteMatrix();
    CloseFile(&logFile);
    logToFile = 0;
    for (int i = 0; i < NUM_ALLOCS; i++) {
        if (allocFlags[i] != 1)
            continue;
        LogPrint("   WARNING: Memory (%d) has not been freed\n", i);
        if (isInteractive == 1 && quitOnError == 0) {
            char answer[101];
            LogPrint("%s   Hit return key to continue  ", indent);
            // Typed-ahead input is thrown away first, so that it does not answer a prompt the user
            // has not seen.
            DiscardPendingInput();
            // End of input means nobody can answer, so the remaining warnings are given up and the
            // quit goes on.
            if (ReadAnswerLine(answer, sizeof(answer)) == -1)
                break;
        }
    }
    LogPrint("   Quitting program\n\n");
    return 0;
}

int DoVersion()
{
    LogPrint("   ---------------------------------------------------------------------------   \n");
    LogPrint("   Version                                                                       \n");
    LogPrint("                                                                                 \n");
    LogPrint("   Cladora v%s                                                                   \n", CLD_VERSION);
    LogPrint("   ---------------------------------------------------------------------------   \n");
    return 0;
}
