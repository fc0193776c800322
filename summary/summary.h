// Sample summaries: sump, sumt, plot, comparetree, and the tree and translate
// commands that read the trees blocks of sample files.
#pragma once

#include <cstddef>
#include <cstdio>

#include "shell/shell.h"

// ---------------------------------------------------------------------------
// Summary-file tokens
// ---------------------------------------------------------------------------
// One token reader applied to three states, one per user. Each reads the next
// token at its cursor into its buffer (NUL-terminated), moves the cursor past
// it and stores its kind (the dispatcher's numbering; never TK_COMMAND,
// TK_PARAMETER or TK_RETURN). An empty token of kind TK_NONE means the line is
// exhausted or the cursor stands on a character of no class; the cursor then
// does not move. The caller sets the cursor to the start of a line and loops
// until the token is empty. Unlike the dispatcher's tokenizer, a "-" never
// continues a word and there is no file-name or quoted-string token.
extern char sumpToken[CMD_STRING_LENGTH];
extern const char *sumpTokenCursor;
extern char plotToken[CMD_STRING_LENGTH];
extern const char *plotTokenCursor;
extern char treeFileToken[CMD_STRING_LENGTH];
extern const char *treeFileTokenCursor;
void GetSumpToken(int *tokenKind);
void GetPlotToken(int *tokenKind);
void GetTreeFileToken(int *tokenKind);

// ---------------------------------------------------------------------------
// Parameter sample files
// ---------------------------------------------------------------------------
// allocFlags slots of the sample reading: the line buffer, headerLine and
// headerNames together; the sample matrix.
constexpr int ALLOC_SUMP_STRINGS = 62;
constexpr int ALLOC_PARAMETER_VALUES = 63;

// Which command reads: the messages differ.
constexpr int SAMPLE_READER_SUMP = 0;
constexpr int SAMPLE_READER_PLOT = 1;

// The samples of the command that reads, released before it returns.
extern char *headerNames;           // the first file's column names, a name list
extern char *headerLine;            // the text of the line that names the columns
extern double *parameterValues;     // run r, row i, column j at r*rows*columns + i*columns + j
extern int numSampleRows;           // rows per run after the burn-in
extern int numSampleColumns;        // values per row
extern int numHeaderNames;          // names in headerNames (at most numSampleColumns)

// Reads the last block of one parameter file into block run of
// parameterValues (the first file, run 0, allocates it for numRuns blocks and
// fixes the layout and the names). baseName is the sump Filename setting of
// the messages. 0 on success; 1 after a message; 2 when the file could not
// be opened (the open said so).
int ReadSampleFile(const char *fileName, const char *baseName, int run, int numRuns, int burnin, int reader);
// Splits a header line into headerNames; 0, or 1 after a message.
int GetHeaders(const char *line, int *numNames);
// The name of column (from 0) into name (MAX_NAME_LENGTH + 1 bytes); 0 or 1.
int GetHeaderName(int column, char *name);
// The last column whose name equals name ignoring case; -1 when none does.
int FindHeaderColumn(const char *name);
// Frees the buffers of the sample reading and clears their slots.
void FreeSampleBuffers();
// The failing exit of a summary command: the indent becomes empty and the
// command (its table name, such as "Sump") is selected again, so that the
// dispatcher's error names it; returns 1.
int FailSummaryCommand(const char *commandName);

// ---------------------------------------------------------------------------
// sump: settings, command and statistics
// ---------------------------------------------------------------------------
int DoSump();
int DoSumpParm(const char *parmName, const char *tkn);

// Statistics of one column of a row-major matrix whose rows are numColumns
// long. The marginal likelihoods need the column sorted ascending: the
// arithmetic and harmonic means of the likelihoods, on the log scale; 1 when
// values more than 200 log units from the largest (smallest) were left out.
int EstimateMarginalLikelihood(const double *values, int numRows, int numColumns, int column, double *arithMean,
                               double *harmMean);
// Mean and variance (n - 1 in the denominator; 0 for one value).
void MeanVariance(const double *values, int numRows, int numColumns, int column, double *mean, double *variance);
// The uncorrected potential scale reduction factor over numRuns blocks of
// numRows rows; -1 when it cannot be computed (no variation within runs).
double PotentialScaleReduction(const double *values, int numRows, int numColumns, int numRuns, int column);
// Sorts a[left..right] ascending.
void SortDoubles(double *a, int left, int right);
// Sorts one column in place; 1 after a message when scratch memory fails.
int SortColumn(double *values, int numRows, int numColumns, int column);
// Sorts every column of the numSampleRows x numSampleColumns matrix in place.
int SortAllColumns(double *values);

// The text output of sump, written with FilePrint to fp (the screen or the
// output file).
void PrintPlotHeader(FILE *fp);
int PrintLnLPlot(FILE *fp, const double *values);
int PrintOverlayPlot(FILE *fp);
int PrintParamTable(FILE *fp, const double *values, int numRows, int numColumns, int numRuns);
int PrintAaModelProbs(FILE *fp, const double *values, int numRows, int numColumns, int numRuns);

// ---------------------------------------------------------------------------
// plot
// ---------------------------------------------------------------------------
int DoPlot();
int DoPlotParm(const char *parmName, const char *tkn);
