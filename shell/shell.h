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
// The same over length bytes, which may include NUL bytes (a line of a file).
int CheckCommandCharacters(const char *cmdStr, size_t length);
int IsCharInString(char c, const char *text);
int CompareNoCase(const char *a, const char *b);
// tolower in the "C" locale, which the program never leaves: A to Z become
// a to z, every other byte stays.
inline int LowerAscii(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}
int ClassifyWhitespace(char c);

// Reads a token as an int, as "%d" would (an optional sign and the leading
// digits), but refuses a value that does not fit an int; 0 on success, 1 after
// a message naming the token.
int ReadInt(const char *tkn, int *value);
// Reads a whole token as a double; 0 on success, 1 after a message.
int ReadDouble(const char *tkn, double *value);
// Bounded copy into a fixed field: 0 when src fits (with its NUL) into
// dstSize bytes, else 1 and dst is left unchanged.
int CopyBounded(char *dst, size_t dstSize, const char *src);

// ---------------------------------------------------------------------------
// Settings records of the chain and summary commands
// ---------------------------------------------------------------------------
struct Tree;                        // chain trees (mcmc)
struct TopologyStat;                // statistics of the topology diagnostic (mcmc)

constexpr int MAX_CHAINS = 256;     // chains over all runs together

// The settings of mcmc and mcmcp; defaults in ResetSettings.
struct ChainParams {
    int numGen;                     // Ngen: generations of a run; 1000000
    int sampleFreq;                 // Samplefreq: generations between samples; 100
    int printFreq;                  // Printfreq: generations between progress lines; 100
    int swapFreq;                   // Swapfreq: generations between swapping cycles; 1
    int numRuns;                    // Nruns: independent runs, 1 to 120; 2
    int numChains;                  // Nchains: chains per run, 1 to 256; 4
    double chainTemp;               // Temp: heating of the incremental scheme; 0.2
    int userDefinedTemps;           // Temp (a list): 1 = userTemps are used; 0
    double userTemps[MAX_CHAINS];   // Temp (a list): heat of each heat index; all 1.0
    char chainFileName[FILENAME_LENGTH];  // Filename: base name of the sample files; "temp.out"
    int burnin;                     // Burnin: samples discarded when relBurnin is 0; 0
    int numStartPerts;              // Nperts: perturbations of a user start tree; 0
    char startTree[100];            // Startingtree: "Random" or "User"; "Random"
    int saveBrlens;                 // Savebrlens: branch lengths in the tree samples; 1
    int seed;                       // Seed: seed of the chain's random numbers; globalSeed
    double weightDecrease;          // Reweight: percent of characters down-weighted; 0.0
    double weightIncrease;          // Reweight: percent of characters up-weighted; 0.0
    double weightIncrement;         // Reweight: size of each weight change; 1.0
    int swapAdjacentOnly;           // Swapadjacent: swaps only between adjacent heats; 0
    int swapDescendAll;             // Swapdescendall: swaps tried in descending order; 0
    int redirect;                   // Redirect: 1 = LogPrint prints nothing; 0
    int allChains;                  // Allchains: acceptance rates for every chain; 0
    int numSwaps;                   // Nswaps: swaps per swapping cycle; 1
    int mcmcDiagn;                  // Mcmcdiagn: diagnostics to the ".mcmc" file; 1
    int diagnFreq;                  // Diagnfreq: generations between diagnostics; 1000
    int relBurnin;                  // Relburnin: burn-in is burninFrac, not burnin; 1
    double burninFrac;              // Burninfrac: fraction of samples discarded; 0.25
    int allComps;                   // Allcomps: diagnostics for every pair of runs; 0
    double minPartFreq;             // Minpartfreq: lowest partition frequency used; 0.1
    double stopVal;                 // Stopval: diagnostic value that stops a run; 0.01
    int stopRule;                   // Stoprule: a run stops early at stopVal; 0
    TopologyStat *stat;             // per tree parameter, owned by a run; not reset
    Tree *utree;                    // scratch unrooted tree of the diagnostics; not reset
    Tree *rtree;                    // scratch rooted tree of the diagnostics; not reset
    int printMax;                   // Printmax: most chains on a progress line; 8
    int printAll;                   // Printall: heated chains on the progress line; 1
    int runWithData;                // Data: 0 = sample from the prior; 1
    int orderTaxa;                  // Ordertaxa: ordered taxa in the tree samples; 0
};
extern ChainParams chainParams;

// The settings of sumt.
struct SumtParams {
    char fileName[FILENAME_LENGTH]; // Filename: base name of the tree files; "temp.t"
    int burnin;                     // Burnin: trees discarded per file; 0
    char conType[100];              // Contype: "Halfcompat" or "Allcompat"; "Halfcompat"
    int calcTrprobs;                // Calctrprobs: tree probabilities written; 1
    int showTreeprobs;              // Showtreeprobs: tree probabilities shown; 0
    double displayGeq;              // Displaygeq: smallest partition probability shown; 0.05
    int printBrlens;                // Printbrlens: partition branch lengths written; 0
    double brlensGeq;               // Brlensgeq: smallest probability for branch lengths; 0.2
    int numRuns;                    // Nruns: files per tree parameter; 2
    int numTrees;                   // Ntrees: tree parameters, files per run; 1
    int orderTaxa;                  // Ordertaxa: taxa ordered in the summary trees; 1
};
extern SumtParams sumtParams;

// The settings of sump.
struct SumpParams {
    char fileName[FILENAME_LENGTH]; // Filename: base name of the parameter files; "temp.p"
    int burnin;                     // Burnin: samples discarded per file; 0
    int plot;                       // Plot: the likelihood plot is printed; 1
    int table;                      // Table: the summary table is printed; 1
    int margLike;                   // Marglike: marginal likelihood estimates; 1
    int printToFile;                // Printtofile: results also to outputName; 0
    char outputName[FILENAME_LENGTH];  // Outputname; "temp.p.stat"
    int numRuns;                    // Nruns: parameter files; 2
    int allRuns;                    // Allruns: per-run information; 0 at start-up, never reset
};
extern SumpParams sumpParams;

// The settings of plot.
struct PlotParams {
    char fileName[FILENAME_LENGTH]; // Filename; "temp.p"
    char parameter[100];            // Parameter: the column to plot; "lnL"
    char match[100];                // Match: "Perfect", "Consistentwith" or "All"; "Perfect"
    int burnin;                     // Burnin; 0
};
extern PlotParams plotParams;

// The settings of comparetree.
struct ComparetreeParams {
    char fileName1[FILENAME_LENGTH];   // Filename1; "temp.t"
    char fileName2[FILENAME_LENGTH];   // Filename2; "temp.t"
    char outputName[FILENAME_LENGTH];  // Outputname: base of the output files; "temp.comp"
    int burnin;                        // Burnin; 0
};
extern ComparetreeParams comparetreeParams;

// The nucleotide state bits (A 1, C 2, G 4, T 8) of the 16 doublets AA, AC,
// ..., TT, the first nucleotide varying slowest.
extern int doublets[16][2];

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
// 1 when a file executed from a file failed, until the outermost file ends.
extern int nestedFileFailed;

int DoExecute();
int DoExecuteParm(const char *parmName, const char *tkn);
int DoBeginParm(const char *parmName, const char *tkn);
int DoNexusParm(const char *parmName, const char *tkn);
int DoEndBlock();
int DetectLineEnding(FILE *fp);
int MaxLineLength(FILE *fp);
// Opens a file as fopen does with mode ("r", "rb", "w", "w+", "a", "a+", with
// "x" for a new file only), but only a regular file, and without waiting on
// a named pipe. nullptr, without a message, when it cannot be opened;
// *notRegular is then 1 when the name is a named pipe, a device or a
// directory.
FILE *OpenRegularFile(const char *name, const char *mode, int *notRegular);
// The openers print "Could not open file" when they fail (and before it
// that the name is not a regular file, when so).
FILE *OpenFileBinaryRead(const char *name);
FILE *OpenFileRead(const char *name);
FILE *OpenFileAppend(const char *name);
FILE *OpenFileWrite(const char *name);
// Opens an output file of the program. An existing file is overwritten or
// appended to as Nowarnings and Autooverwrite say, or after a yes/no
// question; nullptr (after a message) when it cannot be opened.
FILE *OpenNewPrintFile(const char *name);

// ---------------------------------------------------------------------------
// Run conditions: log and set
// ---------------------------------------------------------------------------
int DoLog();
int DoLogParm(const char *parmName, const char *tkn);
int DoSet();
int DoSetParm(const char *parmName, const char *tkn);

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

// The printed form of a calibration holds the prior's word and up to two
// numbers written with "%1.2lf": the largest finite double gives 312
// characters, so "Uniform(" with two of them and ",", ")" fits in 640 bytes.
constexpr int CALIBRATION_NAME_SIZE = 640;

// The prior of a calibration.
constexpr int CALIBRATION_UNCONSTRAINED = 0;
constexpr int CALIBRATION_FIXED = 1;
constexpr int CALIBRATION_OFFSET_EXPONENTIAL = 2;
constexpr int CALIBRATION_UNIFORM = 3;

struct Calibration {
    char name[CALIBRATION_NAME_SIZE];   // the prior in printed form
    int prior;                          // one of the CALIBRATION_ codes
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
extern int isInterleaved;                        // not reset with the data; each Format naming Interleave sets it
extern int sawPolymorphism, inParens, inBraces;  // state of the matrix reader

// Name-list capacities in bytes (the last byte is the list's NUL).
constexpr int NAME_LIST_ENTRY = 100;             // bytes per taxon in taxaNames, transFrom, transTo (and the NUL)
constexpr int CHARSET_NAMES_SIZE = 15000;
constexpr int SET_NAMES_SIZE = 3000;             // taxaSetNames, constraintNames, partitionNames

int AllocateMatrix();
int DeleteMatrix();
int AppendNameToList(const char *name, char *list, int *numNames);
int FindNameInList(const char *name, const char *list, int *position);
int GetNameFromList(const char *list, char *name, int n);
int RemoveLastName(char *list);
// A list that its owner indexes is searched and read by position in constant
// time: IndexNameList when it is made (or moved), ForgetNameList before it
// is freed. ClearNameList empties a list of size bytes (blanks, the NUL
// last), indexed or not.
void IndexNameList(const char *list);
void ForgetNameList(const char *list);
void ClearNameList(char *list, size_t size);
// Reports where in the matrix a character refused by CheckCommandCharacters
// lies; posInLine is its 0-based place in the line being read.
void PrintMatrixCharacterPosition(int posInLine);

// ---- State codes and state letters ----
// Decoders: a matrix symbol to its state code; -1 = not a symbol of the type.
int NucleotideCode(char symbol);
int AminoAcidCode(char symbol);
int RestrictionCode(char symbol);
int StandardCode(char symbol);
// Stores the code of the symbol for the data type: 0, or 1 after a message.
int CharacterCode(char symbol, int *code, int dataType);
int IsMissing(int code, int dataType);
int IsAmbig(int code, int dataType);
int HighestStateBit(int code, int dataType);
int CountSetBits(int value);
double ThousandthsToReal(int value);
// The letter of one state index; "?" outside the type's states.
char NucleotideLetter(int state);
char AminoAcidLetter(int state);
char StandardDigit(int state);
// One display character for any code of the type.
char NucleotideCodeChar(int code);
char AminoAcidCodeChar(int code);
char RestrictionCodeChar(int code);
char StandardCodeChar(int code);
void YesNoText(int flag, char *buffer);

// ---- Data block commands: Dimensions, Format, Matrix ----
int DoDimensions();
int DoDimensionsParm(const char *parmName, const char *tkn);
int DoFormat();
int DoFormatParm(const char *parmName, const char *tkn);
int DoMatrix();
int DoMatrixParm(const char *parmName, const char *tkn);
int CheckDefaultPartitionIds();
// Writes each division's data type into the model settings; the number of
// divisions of the 0-based partition.
int SetDivisionDataTypes(int partition);

// ---- User tree ----
struct TreeNode;
// The one user tree over all taxa of the matrix (allocFlags slot 10); its
// records are those of the chain trees (mcmc/mcmc.h).
extern Tree *userTree;
extern int userTreeHasBrlens;    // 1 = the user tree was given with branch lengths
int DoUserTree();
int DoUserTreeParm(const char *parmName, const char *tkn);
int DoRoot();
int DoDeroot();
int DoShowTree();
// Numbers the interior nodes below p from *next on, in post order.
int IndexUserTreeNodes(TreeNode *p, int *next, int isRooted);
// Appends the nodes below p to list in post order.
void CollectUserTreeNodes(TreeNode *p, TreeNode **list, int *count);
int NodeIndexOrNone(const TreeNode *p);
// Prints a text drawing of the tree below top; 1 when its node list cannot
// be allocated.
int DrawTree(TreeNode *top, int isRooted, int nTaxa);
// Prints a listing of the nodes below p, one line each.
void PrintTreeNodes(TreeNode *p, int indentWidth, int isRooted);

// ---- Props editor ----
int DoProps();

// ---- Character and taxon sets ----
// The set list: numbers from 1 ("." the last), ranges n - m, stepped ranges
// n - m \ k and names, collected token by token into tempSet. A number is
// held as the pending item until the next token shows it complete.
extern int rangeFrom;              // 0-based first element of the pending item; -1 none
extern int rangeTo;                // 0-based last element of a pending range; -1 one element
extern int rangeStep;              // step of a pending range; -1 every element
extern int seenDash, seenBackslash; // a "-" or a backslash was read, its number is due
extern char tempSetName[MAX_NAME_LENGTH + 1];   // name of the set being defined
// Clears tempSet for count elements and the pending item.
void ResetTempSet(int count);
// Marks first..last (every step-th when step > 0; first alone when last < 0)
// in tempSet with id; 1 after "Character %d defined more than once".
int AddRangeToTempSet(int first, int last, int step, int id);
// Adds the pending item, if there is one, with id; 0 or 1.
int AddPendingToTempSet(int id);
// Takes the number n (from 1) into the pending item: the end of a range after
// "-", a step after a backslash, else a new item (the pending one is added
// first). 0; 1 after a message; 2 = improperly formatted (the caller says so).
int TakeSetListNumber(int n, int id);
// One number, "-" or backslash of a set list over characters (isTaxa 0) or
// taxa (1), as expectedKinds tells; then a number, a name, "-", ";", the
// backslash when allowStep is 1, and moreKinds may follow. 0, 1 or 2 as above.
int ReadSetListToken(const char *tkn, int isTaxa, int id, int allowStep, int moreKinds);
// A name of a set list: a stored character set, or a taxon name else a stored
// taxon set. The pending item is added first, then every member gets id;
// 1 after "Could not find a character set called %s" / "... a taxset ...".
int AddCharSetToTempSet(const char *tkn, int id);
int AddTaxonOrTaxaSetToTempSet(const char *tkn, int id);
int DoCharSet();
int DoCharSetParm(const char *parmName, const char *tkn);
int DoTaxaSet();
int DoTaxaSetParm(const char *parmName, const char *tkn);
int DoExclude();
int DoExcludeParm(const char *parmName, const char *tkn);
int DoInclude();
int DoIncludeParm(const char *parmName, const char *tkn);
int DoDelete();
int DoDeleteParm(const char *parmName, const char *tkn);
int DoRestore();
int DoRestoreParm(const char *parmName, const char *tkn);
int DoOutgroup();
int DoOutgroupParm(const char *parmName, const char *tkn);

// ---- Character types, pairs and data breaks ----
constexpr int UNORDERED = 0;
constexpr int ORDERED = 1;
constexpr int DOLLO = 2;
constexpr int IRREVERSIBLE = 3;
int DoCtype();
int DoCtypeParm(const char *parmName, const char *tkn);
int DoPairs();
int DoPairsParm(const char *parmName, const char *tkn);
int DoDataBreaks();
int DoDataBreaksParm(const char *parmName, const char *tkn);

// ---- Partitions ----
int DoPartition();
int DoPartitionParm(const char *parmName, const char *tkn);
// The number of distinct divisions (1 to 150) of partition p (from 1).
int CountPartitionDivisions(int p);

// ---- Constraints and calibrations ----
int DoConstraint();
int DoConstraintParm(const char *parmName, const char *tkn);
int DoCalibrate();
int DoCalibrateParm(const char *parmName, const char *tkn);

// ---- Status displays ----
int DoShowMatrix();
int DoCharStat();
int DoTaxaStat();

// ---------------------------------------------------------------------------
// Settings and their reset
// ---------------------------------------------------------------------------
int ResetSettings();

// ---------------------------------------------------------------------------
// ---- Help, manual and information texts ----
// ---------------------------------------------------------------------------
// help lists the commands or prints one command's page; manual writes every
// page into the command reference file manFileName, never over an existing
// file. Every fixed line is 81 characters: three blanks, the text, blanks.
int DoHelp();
int DoHelpParm(const char *parmName, const char *tkn);
// Prints the page of the command whose table name is cmdName (exact case);
// 1, with nothing printed, when there is no page for that name.
int PrintCommandHelp(const char *cmdName);
int DoManual();
int DoManualParm(const char *parmName, const char *tkn);
int DoAbout();
int DoAcknowledgments();
int DoCitations();
int DoDisclaimer();

// The pages themselves are data: a list of items per page, printed inside
// the 81-character frame (paragraphs are wrapped to it).
enum HelpItemKind {
    HI_PARA,        // a paragraph, wrapped; "\n" breaks the line
    HI_BLANK,       // an empty line of the frame
    HI_LINE,        // one line as written, after the three blanks
    HI_USAGE,       // one line of syntax, indented six blanks
    HI_PARM,        // a parameter: its name, " -- " and the wrapped text
    HI_VERSION,     // one line whose text is a format with the version as "%s"
    HI_LOGNAME      // the line that names the current log file
};
struct HelpItem {
    HelpItemKind kind;
    const char *name;               // the parameter of HI_PARM
    const char *text;
};
enum HelpTableKind {
    HT_NONE, HT_LSET, HT_PRSET, HT_REPORT, HT_MCMC, HT_SUMP, HT_SUMT,
    HT_PLOT, HT_COMPARETREE, HT_MANUAL
};
struct HelpPage {
    const char *name;               // the command's table name, or the page's own name
    const char *title;              // the heading line of the page
    const HelpItem *items;
    int numItems;
    int nameWidth;                  // width of the parameter names (0: the longest on the page)
    HelpTableKind table;            // the table of current settings after the text
};
// The page of every command but Calibrate, and the information pages of
// about, acknowledgments, citations and disclaimer.
extern const HelpPage helpPages[];
extern const int numHelpPages;
extern const HelpPage infoPages[];
extern const int numInfoPages;
// Prints the rows of a settings table, read from the records as they are
// now; 0, or 1 when it cannot be printed.
int PrintSettingsTable(HelpTableKind table);
