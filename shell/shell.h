// The command interpreter and data model: what the shell offers the rest of
// the program.
//
// Start-up and the command loop, the NEXUS tokenizer and the dispatcher with
// the command and parameter tables, output and allocation helpers, files and
// blocks, the data matrix with its taxon and character records, name lists,
// sets, partitions, constraints, the user tree and the help texts.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#define CLD_VERSION "3.1.2"

// ---------------------------------------------------------------------------
// Fixed capacities
// ---------------------------------------------------------------------------
constexpr int CMD_STRING_LENGTH = 20000;   // the command buffer and the token buffer
constexpr int MAX_TYPED_LINE = 19998;      // characters of a typed line that are kept
constexpr int NUM_ALLOCS = 83;             // slots of allocFlags
constexpr int MAX_NAME_LENGTH = 99;        // characters of a taxon, set or partition name
constexpr int FILENAME_LENGTH = 100;       // buffers of file names (99 characters and NUL)

// ---------------------------------------------------------------------------
// Output and allocation helpers
// ---------------------------------------------------------------------------
// Every message of the program goes through LogPrint: to the screen when echo
// is on, appended (and flushed) to the log file when logging is on, nothing at
// all while the mcmc setting Redirect is on.
void LogPrint(const char *format, ...) __attribute__((format(printf, 1, 2)));
void LogPrintV(const char *format, va_list args);
// Formatted write to an output file, then a flush; returns the flush's result.
int FilePrint(FILE *fp, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Allocates and zero-fills; nullptr on failure, without a message.
void *AllocZeroed(size_t size);
// Closes an open file and clears the handle: the close's result, or -1.
int CloseFile(FILE **fp);

// Output state.
extern char indent[8];            // first "%s" of every message: "" or "   "
extern int echoToScreen;
extern int logToFile;
extern FILE *logFile;
extern int replaceLogFile;
extern char logFileName[FILENAME_LENGTH];
extern char manFileName[FILENAME_LENGTH];

// Run conditions (1 = on).
extern int isInteractive;
extern int autoClose;
extern int autoOverwrite;
extern int noWarnings;
extern int quitOnError;

// Other process-wide values set at start-up.
extern int bitsPerWord;
extern int bytesPerWord;
extern int userLevel;
extern int allocFlags[NUM_ALLOCS];
extern int globalSeed, swapSeed, runIdSeed;
extern int chainFileNameChanged;

// ---------------------------------------------------------------------------
// Start-up and the command loop
// ---------------------------------------------------------------------------
int InitializeProgram();
void SetSeedsFromClock();
void PrintBanner();
int RunCommandLoop(int argc, char **argv);
char **CompleteCommandWord(const char *text, int start, int end);
char *GenerateCommandName(const char *text, int state);
int DoQuit();
int DoVersion();

// ---------------------------------------------------------------------------
// Tokenizer and dispatcher
// ---------------------------------------------------------------------------
enum TokenKind {
    TK_COMMAND = 1,
    TK_PARAMETER = 2,
    TK_EQUALS = 3,
    TK_COLON = 4,
    TK_SEMICOLON = 5,
    TK_COMMA = 6,
    TK_HASH = 7,
    TK_QUESTION = 8,
    TK_DASH = 9,
    TK_LPAREN = 10,
    TK_RPAREN = 11,
    TK_LBRACKET = 12,
    TK_RBRACKET = 13,
    TK_NAME = 14,
    TK_NUMBER = 15,
    TK_RETURN = 16,
    TK_ASTERISK = 17,
    TK_BACKSLASH = 18,
    TK_SLASH = 19,
    TK_EXCLAMATION = 20,
    TK_PERCENT = 21,
    TK_QUOTE = 22,
    TK_OTHER = 23,
    TK_NONE = 24,
    TK_LBRACE = 25,
    TK_RBRACE = 26
};
constexpr int NUM_TOKEN_KINDS = 26;

constexpr int TokenBit(int kind) { return 1 << kind; }

typedef int (*CommandHandler)();
typedef int (*ParmHandler)(const char *parmName, const char *tkn);

constexpr int NUMCOMMANDS = 53;       // command rows; the table has a closing row after them
constexpr int NUMPARAMS = 174;        // parameter table slots
constexpr int NUMFILLEDPARAMS = 173;  // rows filled at start-up
constexpr int MAX_CMD_PARMS = 40;

struct CommandEntry {
    int number;
    const char *name;
    int special;                    // 1 = values follow the command word
    CommandHandler handler;
    short numParms;
    short parmIndex[MAX_CMD_PARMS];
    int expect;                     // token kinds expected after the command word
    const char *description;
    int cmdUse;                     // 1 = a command of a NEXUS data or trees block
    int show;                       // 1 = listed by help and manual
};

struct ParmEntry {
    const char *name;               // "Xxxxxxxxxx" marks a positional value
    const char *valueList;          // "Yes|No|" or ""
    ParmHandler handler;
};

extern CommandEntry commands[NUMCOMMANDS + 1];
extern ParmEntry paramTable[NUMPARAMS];
void FillParameterTable();

// Parser state, process-wide; carried across lines and files.
extern char token[CMD_STRING_LENGTH];
extern char *tokenCursor;
extern int expectedKinds;
extern CommandEntry *curCommand;
extern ParmEntry *curParam;
extern int isNewCommand;
extern int fileNameMode;
extern int inComment;
extern int commentDepth;
extern int inForeignBlock;
extern int gotFirstValue;
extern int isFirstMatrixToken;
extern int inTreesBlock;

int ProcessCommand(char *cmdStr);
void GetToken(int *tokenKind);
int FindCommand(const char *tk, int *numMatches);
int FindParameter(const char *tk, int *numMatches);
int MatchParameterValue(const char *tk, char *value);
void DescribeExpectedKinds(int mask, char *text);
int CheckCommandCharacters(const char *cmdStr);
int IsCharInString(char c, const char *text);
int CompareNoCase(const char *a, const char *b);
int ClassifyWhitespace(char c);

// Reads a whole token as an int, as "%d" would but refusing anything that is
// not entirely a number or does not fit an int; 0 on success, 1 after the
// message "%s   Could not read value \"%s\" as an integer\n".
int ReadInt(const char *tkn, int *value);
// Reads a whole token as a double; 0 on success, 1 after a message.
int ReadDouble(const char *tkn, double *value);
// Bounded copy into a fixed field: 0 when src fits (with its NUL) into
// dstSize bytes, else 1 and dst is left unchanged.
int CopyBounded(char *dst, size_t dstSize, const char *src);

// The handler of every command and parameter whose code is not in the
// program yet: prints "   This command is not available yet" and fails.
int NotAvailableCommand();
int NotAvailableParm(const char *parmName, const char *tkn);

// ---------------------------------------------------------------------------
// Settings records of the chain and summary commands
// ---------------------------------------------------------------------------
struct ChainParams {
    int redirect;                   // 1 = LogPrint prints nothing (mcmc "Redirect")
};
extern ChainParams chainParams;

// ---------------------------------------------------------------------------
// Console layer
// ---------------------------------------------------------------------------
int ProgramMain(int argc, char **argv);
void EnlargeConsole();
// Throws away what the user typed ahead, before a question is asked.
void DiscardPendingInput();
// Reads one answer line from standard input into buffer (without its line
// end). Returns 0, 1 when the line was longer than the buffer (it is read
// whole and the buffer holds its beginning), -1 at the end of input.
int ReadAnswerLine(char *buffer, size_t size);

// ---------------------------------------------------------------------------
// Files and blocks
// ---------------------------------------------------------------------------
extern char inputFileName[FILENAME_LENGTH];
extern int executeDepth;
extern int inDataBlock;
extern int inCladoraBlock;
extern int foundNewLine;

int DoExecute();
int DoExecuteParm(const char *parmName, const char *tkn);
int DoBeginParm(const char *parmName, const char *tkn);
int DoNexusParm(const char *parmName, const char *tkn);
int DoEndBlock();
int DetectLineEnding(FILE *fp);
int MaxLineLength(FILE *fp);
FILE *OpenFileBinaryRead(const char *name);
FILE *OpenFileRead(const char *name);
FILE *OpenFileAppend(const char *name);
FILE *OpenFileWrite(const char *name);

// ---------------------------------------------------------------------------
// Data model
// ---------------------------------------------------------------------------
constexpr int MAX_NUM_DIVS = 150;          // data partitions (divisions) and character sets
constexpr int MAX_NUM_CHARSETS = 150;
constexpr int MAX_NUM_PARTITIONS = 30;     // character partitions
constexpr int MAX_NUM_TAXASETS = 30;
constexpr int MAX_NUM_CONSTRAINTS = 30;

// Data types.
constexpr int DNA = 1;
constexpr int RNA = 2;
constexpr int PROTEIN = 3;
constexpr int RESTRICTION = 4;
constexpr int STANDARD = 5;
constexpr int MIXED = 6;          // only as the Format value of a mixed matrix
constexpr int CONTINUOUS = 7;

// State codes outside every bit set of states.
constexpr int MISSING = 10000000;
constexpr int GAP = 10000001;

struct CharacterInfo {
    int isExcluded;
    int numStates;
    int charType;
    int isMissAmbig;
    int ctype;                          // 0 unordered, 1 ordered, 2 Dollo, 3 irreversible
    int charId;
    int pairsId;
    int isBreakAfter;
    int charSet[MAX_NUM_CHARSETS];
    int partitionId[MAX_NUM_PARTITIONS];
};

struct Calibration {
    char name[32];                      // the prior in printed form
    int prior;                          // 0 Unconstrained, 1 Fixed, 2 Offsetexponential, 3 Uniform
    double max, min, offset, lambda, age;
};

struct TaxonInfo {
    int isDeleted;
    Calibration calibration;
    int charCount;
    int taxaSet[MAX_NUM_TAXASETS];
    int constraints[MAX_NUM_CONSTRAINTS];
};

extern int numTaxa, numChar;
extern int *matrix;                     // numTaxa x numChar, taxon-major
extern CharacterInfo *charInfo;
extern TaxonInfo *taxaInfo;
extern char *taxaNames, *charSetNames, *taxaSetNames, *constraintNames, *partitionNames;
extern char *transFrom, *transTo;
extern int *tempSet;
extern Calibration constraintCalibration[MAX_NUM_CONSTRAINTS];
extern double constraintProbs[MAX_NUM_CONSTRAINTS];

// Data-state flags and counts of the data block and set commands.
extern int isNtaxDefined, isNcharDefined, isMatrixDefined;
extern int numDefinedPartitions, partitionNum, numCurrentDivisions, numDefaultDivisions;
extern int numCharSets, numTaxaSets, numDefinedConstraints;
extern int isTranslationDefined, outGroupNum, isMixed, isUserTreeDefined, matrixDataType;
extern int pairsDefined;
extern char missingChar, gapChar, matchChar;     // 'z' while not set

int AllocateMatrix();
int DeleteMatrix();
int AppendNameToList(const char *name, char *list, int *numNames);
int FindNameInList(const char *name, const char *list, int *position);
int GetNameFromList(const char *list, char *name, int n);
int RemoveLastName(char *list);
// Reports where in the matrix a character refused by CheckCommandCharacters
// lies; posInLine is its 0-based place in the line being read.
void PrintMatrixCharacterPosition(int posInLine);

// ---------------------------------------------------------------------------
// Settings and their reset
// ---------------------------------------------------------------------------
int ResetSettings();
