// Reading a parameter sample file (".p") into the matrix of samples and its
// column names, and the way every summary command leaves.
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "summary/summary.h"

char *headerNames = nullptr;
char *headerLine = nullptr;
double *parameterValues = nullptr;
int numSampleRows = 0;
int numSampleColumns = 0;
int numHeaderNames = 0;

namespace {

char *sampleLine = nullptr;         // the line buffer, sampleLineSize bytes, like headerLine
size_t sampleLineSize = 0;
size_t headerNamesSize = 0;

// What the first file fixed, for the files of the later runs.
int firstLineEnding = 0;
int firstDataLines = 0;
int firstColumnCount = 0;

// The reader of one file: which command reads, which file, and its names in
// the messages.
struct SampleReading {
    const char *fileName;           // the file opened
    const char *baseName;           // sump: the Filename setting
    int run;                        // 0 = the first file
    int numRuns;
    int reader;                     // SAMPLE_READER_SUMP or SAMPLE_READER_PLOT
    bool severalRuns() const { return reader == SAMPLE_READER_SUMP && numRuns > 1; }
};

const char *NextToken(const SampleReading &r, int *kind)
{
    if (r.reader == SAMPLE_READER_PLOT) {
        GetPlotToken(kind);
        return plotToken;
    }
    GetSumpToken(kind);
    return sumpToken;
}

// The next token of the line that is not inside a comment ("[" ... "]");
// the closing "]" itself is returned. inComment carries an open comment from
// line to line. An empty token ends the line.
const char *NextTokenOutsideComments(const SampleReading &r, int *kind, int *inComment)
{
    for (;;) {
        const char *tkn = NextToken(r, kind);
        if (tkn[0] == '\0')
            return tkn;
        if (*kind == TK_LBRACKET) {
            *inComment = 1;
            continue;
        }
        if (*kind == TK_RBRACKET)
            *inComment = 0;
        else if (*inComment)
            continue;
        return tkn;
    }
}

void SetCursor(const SampleReading &r, const char *line)
{
    if (r.reader == SAMPLE_READER_PLOT)
        plotTokenCursor = line;
    else
        sumpTokenCursor = line;
}

// Reads one physical line into buffer without its line end: a line feed, a
// carriage return and a carriage return with its line feed each end one
// line. 1 for a line, 0 at the end of the file, -1 when the line does not fit
// (the file grew while it was read).
int ReadSampleLine(FILE *fp, char *buffer, size_t size)
{
    size_t n = 0;
    int c = getc_unlocked(fp);
    if (c == EOF)
        return 0;
    while (c != EOF && c != '\n' && c != '\r') {
        if (n + 1 >= size)
            return -1;
        buffer[n++] = (char)c;
        c = getc_unlocked(fp);
    }
    if (c == '\r') {
        int next = getc_unlocked(fp);
        if (next != '\n' && next != EOF)
            ungetc(next, fp);
    }
    buffer[n] = '\0';
    return 1;
}

int LineTooLong(const SampleReading &r)
{
    LogPrint("%s   A line of the file %s has grown longer than %d characters while it was read\n", indent,
             r.fileName, (int)(sampleLineSize - 1));
    return 1;
}

// True when strtod reads the whole piece.
bool ReadsAsNumber(const char *piece)
{
    if (piece[0] == '\0')
        return false;
    char *end;
    (void)strtod(piece, &end);
    return *end == '\0';
}

// True when the piece is written as the token rule reads a value: minus signs,
// digits and points only.
bool IsFixedNotation(const char *piece)
{
    for (const char *p = piece; *p != '\0'; p++)
        if (!isdigit((unsigned char)*p) && *p != '.' && *p != '-')
            return false;
    return true;
}

// The line that names the columns must not hold a number: a data row with a
// value such as 1.5e-05, inf or nan is taken by the token rule for a header
// line, and everything above it would be lost without a word. The pieces
// between blanks and tabs outside comments are looked at; the first that does
// not look like a plain number is named, else the first number.
int CheckHeaderLine(const SampleReading &r, const char *line, int lineNumber, int startsInComment)
{
    size_t length = strlen(line);
    char *piece = (char *)malloc(length + 1);
    if (piece == nullptr) {
        LogPrint("%s   Problem allocating headerLine for reading %s file\n", indent,
                 r.reader == SAMPLE_READER_PLOT ? "plot" : "sump");
        return 1;
    }
    char *found = (char *)malloc(length + 1);
    if (found == nullptr) {
        free(piece);
        LogPrint("%s   Problem allocating headerLine for reading %s file\n", indent,
                 r.reader == SAMPLE_READER_PLOT ? "plot" : "sump");
        return 1;
    }
    found[0] = '\0';
    bool foundIsPlain = true;
    int inComment = startsInComment;
    size_t n = 0;
    for (size_t i = 0; i <= length; i++) {
        char c = line[i];
        bool separator = c == '\0' || c == ' ' || c == '\t' || c == '[' || c == ']' || inComment;
        if (c == '[')
            inComment = 1;
        else if (c == ']')
            inComment = 0;
        if (!separator) {
            piece[n++] = c;
            continue;
        }
        piece[n] = '\0';
        if (n > 0 && ReadsAsNumber(piece)) {
            bool plain = IsFixedNotation(piece);
            if (found[0] == '\0' || (foundIsPlain && !plain)) {
                strcpy(found, piece);
                foundIsPlain = plain;
            }
        }
        n = 0;
    }
    free(piece);
    int result = 0;
    if (found[0] != '\0') {
        LogPrint("%s   Line %d of file \"%s\" should name the columns but holds the value \"%s\"\n", indent,
                 lineNumber, r.fileName, found);
        LogPrint("%s   (a row with a value such as 1.5e-05, inf or nan cannot be summarized)\n", indent);
        result = 1;
    }
    free(found);
    return result;
}

int AllocateLineBuffers(const SampleReading &r, int longest)
{
    bool plot = r.reader == SAMPLE_READER_PLOT;
    size_t lineSize = (size_t)longest + 10;
    size_t namesSize = (size_t)longest + 50;
    if (r.run == 0) {
        if (allocFlags[ALLOC_SUMP_STRINGS] == 1) {
            if (plot)
                LogPrint("%s   Plot string is already allocated\n", indent);
            else
                LogPrint("%s   Sump string is already allocated\n", indent);
            return 1;
        }
        sampleLine = (char *)malloc(lineSize);
        if (sampleLine == nullptr) {
            LogPrint("%s   Problem allocating string for reading %s file\n", indent, plot ? "plot" : "sump");
            return 1;
        }
        headerLine = (char *)malloc(lineSize);
        if (headerLine == nullptr) {
            free(sampleLine);
            sampleLine = nullptr;
            LogPrint("%s   Problem allocating headerLine for reading %s file\n", indent, plot ? "plot" : "sump");
            return 1;
        }
        headerNames = (char *)malloc(namesSize);
        if (headerNames == nullptr) {
            free(sampleLine);
            free(headerLine);
            sampleLine = headerLine = nullptr;
            LogPrint("%s   Problem allocating headerNames for reading %s file\n", indent, plot ? "plot" : "sump");
            return 1;
        }
        ClearNameList(headerNames, namesSize);
        IndexNameList(headerNames);
        headerLine[0] = '\0';
        sampleLineSize = lineSize;
        headerNamesSize = namesSize;
        allocFlags[ALLOC_SUMP_STRINGS] = 1;
        return 0;
    }

    if (lineSize <= sampleLineSize)
        return 0;
    char *grown = (char *)realloc(sampleLine, lineSize);
    if (grown == nullptr) {
        LogPrint("%s   Problem reallocating string for reading sump file\n", indent);
        return 1;
    }
    sampleLine = grown;
    grown = (char *)realloc(headerLine, lineSize);
    if (grown == nullptr) {
        LogPrint("%s   Problem reallocating headerLine for reading sump file\n", indent);
        return 1;
    }
    headerLine = grown;
    sampleLineSize = lineSize;
    ForgetNameList(headerNames);
    grown = (char *)realloc(headerNames, namesSize);
    if (grown == nullptr) {
        IndexNameList(headerNames);
        LogPrint("%s   Problem allocating headerNames for reading sump file\n", indent);
        return 1;
    }
    headerNames = grown;
    memset(headerNames + headerNamesSize - 1, ' ', namesSize - headerNamesSize);
    headerNames[namesSize - 1] = '\0';
    headerNamesSize = namesSize;
    IndexNameList(headerNames);
    return 0;
}

// Skips the first count lines (none when count is not positive).
int SkipLines(const SampleReading &r, FILE *fp, long long count)
{
    for (long long i = 0; i < count; i++) {
        int status = ReadSampleLine(fp, sampleLine, sampleLineSize);
        if (status == 0)
            break;
        if (status < 0)
            return LineTooLong(r);
    }
    return 0;
}

int NonDigitLine(const SampleReading &r, long long lineNumber)
{
    if (r.severalRuns())
        LogPrint("%s   Found a line with non-digit characters (line %lld) in file %d\n", indent, lineNumber,
                 r.run + 1);
    else
        LogPrint("%s   Found a line with non-digit characters (line %lld)\n", indent, lineNumber);
    return 1;
}

// Whether "%lf" converts a number token (digits and points): it needs a
// digit first, or a point and a digit; a lone point has no numeric prefix.
bool IsConvertible(const char *tkn)
{
    return isdigit((unsigned char)tkn[0]) || (tkn[0] == '.' && isdigit((unsigned char)tkn[1]));
}

// Converts a number token as "%lf" does (up to a second point); false when
// it has no numeric prefix.
bool ConvertNumber(const char *tkn, double *value)
{
    if (!IsConvertible(tkn))
        return false;
    *value = strtod(tkn, nullptr);
    return true;
}

// The names of headerNames one by one, taken once after the first file's
// header is split, so that looking a column up does not walk the list.
std::vector<std::string> headerNameList;

// Takes every name from headerNames by its position; false when one of them
// cannot be taken (not terminated, or too long).
bool TakeHeaderNames()
{
    headerNameList.clear();
    const char *p = headerNames;
    for (int i = 0; i < numHeaderNames; i++) {
        const char *end = strchr(p, '|');
        if (end == nullptr || end - p > MAX_NAME_LENGTH)
            return false;
        headerNameList.emplace_back(p, (size_t)(end - p));
        p = end + 1;
    }
    return true;
}

// The n-th name (from 1) of the first file's header into name.
bool FirstFileName(int n, char *name)
{
    if (n < 1 || n > (int)headerNameList.size())
        return false;
    strcpy(name, headerNameList[(size_t)n - 1].c_str());
    return true;
}

// Compares this file's header line with the first file's names.
int CompareHeaders(const SampleReading &r)
{
    const char *p = headerLine;
    char name[MAX_NAME_LENGTH + 1];
    for (int i = 1; i <= numHeaderNames; i++) {
        if (!FirstFileName(i, name)) {
            LogPrint("%s   Error getting header names \n", indent);
            return 1;
        }
        while (*p == ' ' || *p == '\t')
            p++;
        const char *start = p;
        while (*p != '\0' && *p != ' ' && *p != '\t')
            p++;
        size_t length = (size_t)(p - start);
        if (length == 0 || length != strlen(name) || strncmp(start, name, length) != 0) {
            LogPrint("%s   Non-matching headers in file %d\n", indent, r.run + 1);
            return 1;
        }
    }
    return 0;
}

int ReadOpenSampleFile(const SampleReading &r, FILE **fpp, int burnin)
{
    const bool first = r.run == 0;
    const bool plot = r.reader == SAMPLE_READER_PLOT;
    FILE *fp = *fpp;

    // Step 1: the line ending and the longest line.
    int lineEnding = DetectLineEnding(fp);
    int longest = MaxLineLength(fp);
    if (first) {
        if (lineEnding == 1)
            LogPrint("%s   Macintosh line termination\n", indent);
        else if (lineEnding == 2)
            LogPrint("%s   DOS line termination\n", indent);
        else
            LogPrint("%s   UNIX line termination\n", indent);
        LogPrint("%s   Longest line length = %d\n", indent, longest);
        firstLineEnding = lineEnding;
    } else if (lineEnding != firstLineEnding) {
        LogPrint("%s   Nonconforming line termination\n", indent);
        LogPrint("%s   Make sure all input files have the same line termination (Mac, DOS, or UNIX)\n", indent);
        return 1;
    }

    // Step 2: the buffers.
    if (AllocateLineBuffers(r, longest))
        return 1;

    // Step 3: read as text from here on.
    CloseFile(fpp);
    *fpp = fp = OpenFileRead(r.fileName);
    if (fp == nullptr)
        return 1;

    // Step 4, pass 1: the last block begins after the last header line. Each
    // file's header is its own (the first file's names are kept apart).
    headerLine[0] = '\0';
    int inComment = 0;
    long long lineNumber = 0;
    long long headerLineNumber = 0;
    int headerStartsInComment = 0;
    int dataLines = 0;
    for (;;) {
        int status = ReadSampleLine(fp, sampleLine, sampleLineSize);
        if (status == 0)
            break;
        if (status < 0)
            return LineTooLong(r);
        lineNumber++;
        int lineStartsInComment = inComment;
        int numbers = 0;
        bool data = true;
        SetCursor(r, sampleLine);
        for (;;) {
            int kind;
            const char *tkn = NextTokenOutsideComments(r, &kind, &inComment);
            if (tkn[0] == '\0')
                break;
            if (kind == TK_NUMBER)
                numbers++;
            else if (kind != TK_DASH && kind != TK_NONE)
                data = false;
        }
        if (!data) {
            headerLineNumber = lineNumber;
            headerStartsInComment = lineStartsInComment;
            strcpy(headerLine, sampleLine);
            dataLines = 0;
        } else if (numbers > 0) {
            dataLines++;
        }
    }

    // Step 5: what pass 1 found.
    if (inComment) {
        if (plot)
            LogPrint("%s   Unterminated comment in file %s\n", indent, r.fileName);
        else if (r.severalRuns())
            LogPrint("%s   Unterminated comment in file \"%s.run%d.p\"\n", indent, r.baseName, r.run + 1);
        else
            LogPrint("%s   Unterminated comment in file \"%s\"\n", indent, r.baseName);
        return 1;
    }
    if (headerLineNumber > 0 && CheckHeaderLine(r, headerLine, (int)headerLineNumber, headerStartsInComment))
        return 1;
    if (dataLines < 1) {
        if (plot)
            LogPrint("%s   No parameters were found in file %s\n", indent, r.fileName);
        else if (r.severalRuns())
            LogPrint("%s   No parameters were found in file \"%s.run%d.p\"\n", indent, r.baseName, r.run + 1);
        else
            LogPrint("%s   No parameters were found in file \"%s\"\n", indent, r.baseName);
        return 1;
    }
    if (first) {
        if (burnin > dataLines) {
            LogPrint("%s   No parameters are sampled as the burnin exceeds the number of lines in last block\n",
                     indent);
            LogPrint("%s   Try setting burnin to a number less than %d\n", indent, dataLines);
            return 1;
        }
        if (plot)
            LogPrint("%s   Found %d parameter lines in file \"%s\"\n", indent, dataLines, r.fileName);
        else if (r.severalRuns())
            LogPrint("%s   Found %d parameter lines in file \"%s.run%d.p\"\n", indent, dataLines, r.baseName,
                     r.run + 1);
        else
            LogPrint("%s   Found %d parameter lines in file \"%s\"\n", indent, dataLines, r.baseName);
        if (burnin < 1)
            LogPrint("%s   All %d lines will be summarized (starting at line %lld)\n", indent, dataLines,
                     headerLineNumber + 1);
        else
            LogPrint("%s   Of the %d lines, %d of them will be summarized (starting at line %lld)\n", indent,
                     dataLines, dataLines - burnin, headerLineNumber + burnin + 1);
        LogPrint("%s   (Only the last set of lines will be read, in case multiple\n", indent);
        LogPrint("%s   parameter blocks are present in the same file.)\n", indent);
        firstDataLines = dataLines;
    } else if (dataLines != firstDataLines) {
        LogPrint("%s   Incompatible files: First file had %d while file %d had %d post-burnin samples\n", indent,
                 firstDataLines, r.run + 1, dataLines);
    }

    // Step 6, pass 2: the layout of the rows after the burn-in.
    const long long skipped = headerLineNumber + (long long)burnin;
    rewind(fp);
    if (SkipLines(r, fp, skipped))
        return 1;
    lineNumber = skipped > 0 ? skipped : 0;
    int rows = 0;
    inComment = 0;
    for (;;) {
        int status = ReadSampleLine(fp, sampleLine, sampleLineSize);
        if (status == 0)
            break;
        if (status < 0)
            return LineTooLong(r);
        lineNumber++;
        int numbers = 0;
        SetCursor(r, sampleLine);
        for (;;) {
            int kind;
            const char *tkn = NextTokenOutsideComments(r, &kind, &inComment);
            if (tkn[0] == '\0')
                break;
            if (kind == TK_NUMBER && IsConvertible(tkn))
                numbers++;
            else if (kind != TK_DASH && kind != TK_NONE)
                return NonDigitLine(r, lineNumber);
        }
        if (numbers == 0)
            continue;
        if (first && rows == 0)
            firstColumnCount = numbers;
        if (numbers != firstColumnCount) {
            if (r.severalRuns())
                LogPrint("%s   Number of columns is not even (%d in first line of first file and %d in %lld line "
                         "of file %d)\n",
                         indent, firstColumnCount, numbers, lineNumber, r.run + 1);
            else
                LogPrint("%s   Number of columns is not even (%d in first line and %d in %lld line)\n", indent,
                         firstColumnCount, numbers, lineNumber);
            return 1;
        }
        rows++;
    }

    // Step 7: the layout checks and the matrix.
    const int columns = rows > 0 ? firstColumnCount : 0;
    if (first) {
        numSampleRows = rows;
        numSampleColumns = columns;
        LogPrint("%s   %d rows and %d columns in each row\n", indent, rows, columns);
        if (r.severalRuns())
            LogPrint("%s   Expecting the same layout in all subsequent files\n", indent);
        if (rows == 0 || columns == 0) {
            LogPrint("%s   The number of rows or columns is equal to zero\n", indent);
            return 1;
        }
        if (allocFlags[ALLOC_PARAMETER_VALUES] == 1) {
            if (plot)
                LogPrint("%s   Plot string is already allocated\n", indent);
            else
                LogPrint("%s   Sump string is already allocated\n", indent);
            return 1;
        }
        size_t runs = (size_t)(r.numRuns > 0 ? r.numRuns : 1);
        size_t count = (size_t)rows * (size_t)columns;
        if (count > SIZE_MAX / sizeof(double) / runs || (size_t)rows * runs > (size_t)INT_MAX) {
            LogPrint("%s   The samples of %d files of %d rows and %d columns are too many to hold in memory\n",
                     indent, (int)runs, rows, columns);
            return 1;
        }
        parameterValues = (double *)AllocZeroed(count * runs * sizeof(double));
        if (parameterValues == nullptr) {
            LogPrint("%s   Problem allocating parameterValues\n", indent);
            return 1;
        }
        allocFlags[ALLOC_PARAMETER_VALUES] = 1;
    } else if (rows != numSampleRows || columns != numSampleColumns) {
        LogPrint("%s   Incompatible files: Different number of columns or rows in file %d\n", indent, r.run + 1);
        return 1;
    }

    // Step 8, pass 3: the values into block r.
    rewind(fp);
    if (SkipLines(r, fp, skipped))
        return 1;
    lineNumber = skipped > 0 ? skipped : 0;
    const size_t blockSize = (size_t)numSampleRows * (size_t)numSampleColumns;
    double *block = parameterValues + (size_t)r.run * blockSize;
    size_t valuesRead = 0;
    int rowsRead = 0;
    inComment = 0;
    for (;;) {
        int status = ReadSampleLine(fp, sampleLine, sampleLineSize);
        if (status == 0)
            break;
        if (status < 0)
            return LineTooLong(r);
        lineNumber++;
        int lineValues = 0;
        bool negative = false;
        SetCursor(r, sampleLine);
        for (;;) {
            int kind;
            const char *tkn = NextTokenOutsideComments(r, &kind, &inComment);
            if (tkn[0] == '\0')
                break;
            double x;
            if (kind == TK_NUMBER && ConvertNumber(tkn, &x)) {
                if (valuesRead >= blockSize) {
                    if (r.severalRuns())
                        LogPrint("%s   Too many parameter values read in (%zu) in file %d\n", indent,
                                 valuesRead + 1, r.run + 1);
                    else
                        LogPrint("%s   Too many parameter values read in (%zu)\n", indent, valuesRead + 1);
                    return 1;
                }
                block[valuesRead++] = negative ? -x : x;
                negative = false;
                lineValues++;
            } else if (kind == TK_DASH) {
                negative = true;
            } else if (kind != TK_NONE) {
                return NonDigitLine(r, lineNumber);
            }
        }
        if (lineValues > 0)
            rowsRead++;
    }
    if (r.severalRuns())
        LogPrint("%s   Successfully read %d lines from last parameter block of file %d\n", indent, rowsRead,
                 r.run + 1);
    else
        LogPrint("%s   Successfully read %d lines from last parameter block\n", indent, rowsRead);

    // Step 9: completion.
    if (!plot && (long long)rowsRead != (long long)dataLines - (long long)burnin) {
        LogPrint("%s   Unable to read all lines that should contain parameter samples\n", indent);
        return 1;
    }
    if (plot && rowsRead == 0) {
        LogPrint("%s   No parameters read in\n", indent);
        return 1;
    }
    if (rowsRead != numSampleRows || valuesRead != blockSize) {
        // Only a file that changed between the passes gets here.
        LogPrint("%s   Unable to read all lines that should contain parameter samples\n", indent);
        return 1;
    }
    if (first) {
        if (GetHeaders(headerLine, &numHeaderNames))
            return 1;
        if (!TakeHeaderNames()) {
            LogPrint("%s   Error getting header names \n", indent);
            return 1;
        }
        if (numHeaderNames > numSampleColumns) {
            LogPrint("%s   The header line names %d columns but the rows hold %d values\n", indent, numHeaderNames,
                     numSampleColumns);
            return 1;
        }
    } else if (CompareHeaders(r)) {
        return 1;
    }
    return 0;
}

} // namespace

int GetHeaders(const char *line, int *numNames)
{
    *numNames = 0;
    char name[MAX_NAME_LENGTH + 2];
    const char *p = line;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
            p++;
        if (*p == '\0')
            return 0;
        const char *start = p;
        while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
            p++;
        size_t length = (size_t)(p - start);
        if (length > MAX_NAME_LENGTH) {
            LogPrint("%s   The column name %.20s... has %d characters; a name may hold at most %d\n", indent, start,
                     (int)length, MAX_NAME_LENGTH);
            LogPrint("%s   Error adding header to list of headers \n", indent);
            return 1;
        }
        memcpy(name, start, length);
        name[length] = '\0';
        if (AppendNameToList(name, headerNames, numNames)) {
            LogPrint("%s   Error adding header to list of headers \n", indent);
            return 1;
        }
    }
}

int GetHeaderName(int column, char *name)
{
    if (column < 0 || column >= numHeaderNames)
        return 1;
    return FirstFileName(column + 1, name) ? 0 : 1;
}

int FindHeaderColumn(const char *name)
{
    int found = -1;
    for (int i = 0; i < (int)headerNameList.size() && i < numHeaderNames; i++)
        if (CompareNoCase(headerNameList[(size_t)i].c_str(), name) == 1)
            found = i;
    return found;
}

int ReadSampleFile(const char *fileName, const char *baseName, int run, int numRuns, int burnin, int reader)
{
    SampleReading r{fileName, baseName, run, numRuns, reader};
    FILE *fp = OpenFileBinaryRead(fileName);
    if (fp == nullptr)
        return 2;
    int result = ReadOpenSampleFile(r, &fp, burnin);
    CloseFile(&fp);
    return result;
}

void FreeSampleBuffers()
{
    if (allocFlags[ALLOC_SUMP_STRINGS] == 1) {
        free(sampleLine);
        free(headerLine);
        ForgetNameList(headerNames);
        free(headerNames);
        sampleLine = headerLine = headerNames = nullptr;
        sampleLineSize = headerNamesSize = 0;
        allocFlags[ALLOC_SUMP_STRINGS] = 0;
    }
    if (allocFlags[ALLOC_PARAMETER_VALUES] == 1) {
        free(parameterValues);
        parameterValues = nullptr;
        allocFlags[ALLOC_PARAMETER_VALUES] = 0;
    }
    numHeaderNames = 0;
    headerNameList.clear();
}

int FailSummaryCommand(const char *commandName)
{
    strcpy(indent, "");
    int numMatches;
    if (FindCommand(commandName, &numMatches)) {
        char lower[40];
        size_t i = 0;
        for (; commandName[i] != '\0' && i + 1 < sizeof(lower); i++)
            lower[i] = (char)tolower((unsigned char)commandName[i]);
        lower[i] = '\0';
        LogPrint("%s   Could not find %s\n", indent, lower);
    }
    return 1;
}
