// The sump command: its settings, the reading of every run's parameter file,
// the marginal likelihoods, and the plots and tables over the runs.
#include <cstring>
#include <string>

#include "mcmc/mcmc.h"
#include "summary/summary.h"

namespace {

// A value is complete here, so the next token may name another sump parameter or be the semicolon
// that ends the command. The constant 0 lets a caller return this result directly as its own
// success.
int ValueDone()
{
    expectedKinds = TokenBit(TK_PARAMETER) | TokenBit(TK_SEMICOLON);
    return 0;
}

// Matches a Yes/No value: 0 and *isYes, or 1 after MatchParameterValue's message.
int MatchYesNo(const char *tkn, int *isYes)
{
    // MatchParameterValue leaves the choice it recognized here, and this text, not the user's
    // token, is compared with "Yes". When the match fails, *isYes keeps its old value.
    char value[100];
    if (MatchParameterValue(tkn, value))
        return 1;
    *isYes = !strcmp(value, "Yes") ? 1 : 0;
    return 0;
}

// One token sets two names: Filename = abc gives the input name "abc" and the output name
// "abc.stat". An Outputname given earlier is overwritten, so a different output name has to be set
// after Filename.
int SetSumpFileName(const char *tkn)
{
    size_t length = strlen(tkn);
    // The longer of the two names decides, because outputName receives the token plus five
    // characters. Testing before either copy means that a refused name leaves both settings as
    // they were.
    if (length + strlen(".stat") > (size_t)FILENAME_LENGTH - 1) {
        LogPrint("%s   The file name \"%s\" is too long: with \".stat\" it may hold at most %d characters\n", indent,
                 tkn, FILENAME_LENGTH - 1);
        return 1;
    }
    strcpy(sumpParams.fileName, tkn);
    LogPrint("%s   Setting sump filename to %s\n", indent, sumpParams.fileName);
    strcpy(sumpParams.outputName, tkn);
    strcat(sumpParams.outputName, ".stat");
    LogPrint("%s   Setting sump output file to %s\n", indent, sumpParams.outputName);
    return 0;
}

// Changes the output name alone and takes it as given, without adding ".stat".
int SetSumpOutputName(const char *tkn)
{
    char name[CMD_STRING_LENGTH];
    // The conversion takes the first stretch of characters without white space and fails, with no
    // message, when there is none. Its width must stay below CMD_STRING_LENGTH so that the final
    // NUL fits into name.
    if (sscanf(tkn, "%19999s", name) != 1)
        return 1;
    if (CopyBounded(sumpParams.outputName, sizeof(sumpParams.outputName), name)) {
        LogPrint("%s   The file name \"%s\" is longer than %d characters\n", indent, name, FILENAME_LENGTH - 1);
        return 1;
    }
    LogPrint("%s   Setting sump output file name to \"%s\"\n", indent, sumpParams.outputName);
    return 0;
}

// Every branch matches the value before it stores anything, so an invalid value leaves the setting
// unchanged. The stored 1 or 0 is what DoSump and the printing functions test later.
int SetSumpChoice(const char *parmName, const char *tkn)
{
    int yes = 0;
    if (!strcmp(parmName, "Plot")) {
        if (MatchYesNo(tkn, &yes)) {
            LogPrint("%s   Invalid argument for plot (valid arguments are 'yes' and 'no')\n", indent);
            return 1;
        }
        sumpParams.plot = yes;
        if (yes)
            LogPrint("%s   Setting sump to print likelihood generation plot\n", indent);
        else
            LogPrint("%s   Setting sump not to print likelihood generation plot\n", indent);
    } else if (!strcmp(parmName, "Table")) {
        if (MatchYesNo(tkn, &yes)) {
            LogPrint("%s   Invalid argument for 'table' (valid arguments are 'yes' and 'no')\n", indent);
            return 1;
        }
        sumpParams.table = yes;
        if (yes)
            LogPrint("%s   Setting sump to print parameter table\n", indent);
        else
            LogPrint("%s   Setting sump not to print parameter table\n", indent);
    } else if (!strcmp(parmName, "Marglike")) {
        // No message is added for this choice; the user sees only the one from
        // MatchParameterValue.
        if (MatchYesNo(tkn, &yes))
            return 1;
        sumpParams.margLike = yes;
        if (yes)
            LogPrint("%s   Setting sump to print marginal likelihood estimates\n", indent);
        else
            LogPrint("%s   Setting sump not to print marginal likelihood estimates\n", indent);
    } else if (!strcmp(parmName, "Printtofile")) {
        if (MatchYesNo(tkn, &yes)) {
            LogPrint("%s   Invalid argument for printtofile (valid arguments are 'yes' and 'no')\n", indent);
            return 1;
        }
        sumpParams.printToFile = yes;
        if (yes)
            LogPrint("%s   Setting sump to print output to file\n", indent);
        else
            LogPrint("%s   Setting sump not to print output to file\n", indent);
    } else if (!strcmp(parmName, "Allruns")) {
        if (MatchYesNo(tkn, &yes)) {
            LogPrint("%s   Invalid argument for allruns (valid arguments are 'yes' and 'no')\n", indent);
            return 1;
        }
        sumpParams.allRuns = yes;
        if (yes)
            LogPrint("%s   Setting sump to print information for each run\n", indent);
        else
            LogPrint("%s   Setting sump to print only summary information for all runs\n", indent);
    } else {
        // DoSumpParm lets only names accepted by IsChoiceParm through, so this is reached only if
        // that list and the branches above differ.
        return 1;
    }
    return 0;
}

// This list has to name the same parameters as the branches of SetSumpChoice. A choice added there
// but not here is refused by DoSumpParm before its value is read.
bool IsChoiceParm(const char *parmName)
{
    return !strcmp(parmName, "Plot") || !strcmp(parmName, "Table") || !strcmp(parmName, "Marglike") ||
           !strcmp(parmName, "Printtofile") || !strcmp(parmName, "Allruns");
}

// What a sump command holds while it runs.
FILE *sumpOutput = nullptr;

// The common exit once reading has begun, for success and failure alike. It releases the samples,
// closes the output file if one was opened, and turns a write error into a failure even when all
// the steps succeeded. Nothing may use parameterValues or the header names after it.
int LeaveSump(int failed)
{
    FreeSampleBuffers();
    // The stream's error flag has to be read before the close, since the stream cannot be examined
    // afterwards.
    if (sumpOutput != nullptr && ferror(sumpOutput)) {
        LogPrint("%s   Could not write all output to file %s\n", indent, sumpParams.outputName);
        failed = 1;
    }
    // Buffered text may reach the disk only at the close, so its result counts as well. CloseFile
    // stands before the test of failed so that the file is closed after a failure too; that test
    // only prevents a second message.
    if (sumpOutput != nullptr && CloseFile(&sumpOutput) != 0 && !failed) {
        LogPrint("%s   Could not write all output to file %s\n", indent, sumpParams.outputName);
        failed = 1;
    }
    if (failed)
        return FailSummaryCommand("Sump");
    return 0;
}

// The file name of run r (from 0) into name.
void SumpRunFileName(char *name, size_t size, int run)
{
    // A single run has no number in its file name: "abc" gives "abc.p". With two or more runs the
    // files count from 1 while run counts from 0, so run 0 reads "abc.run1.p" and run 1 reads
    // "abc.run2.p".
    if (sumpParams.numRuns == 1)
        snprintf(name, size, "%s.p", sumpParams.fileName);
    else
        snprintf(name, size, "%s.run%d.p", sumpParams.fileName, run + 1);
}

int ReadRunFiles()
{
    // The runs are read in ascending order because run 0 sets up the matrix and the column layout
    // that the later files are read into. The first failure ends the loop, and what was read so
    // far is released by LeaveSump.
    for (int r = 0; r < sumpParams.numRuns; r++) {
        char name[FILENAME_LENGTH + 32];
        SumpRunFileName(name, sizeof(name), r);
        int result = ReadSampleFile(name, sumpParams.fileName, r, sumpParams.numRuns, sumpParams.burnin,
                                    SAMPLE_READER_SUMP);
        // The failed open has already been reported, so only hints on the likely cause are added
        // here.
        if (result == 2) {
            size_t length = strlen(sumpParams.fileName);
            // A user who types the full name "abc.p" makes sump look for "abc.p.p" or
            // "abc.p.run1.p". The length test comes first because the comparison starts two
            // characters before the end of the name.
            if (length >= 2 && !strcmp(sumpParams.fileName + length - 2, ".p")) {
                LogPrint("%s   It appears that you need to remove '.p' from the 'Filename' parameter\n", indent);
                LogPrint("%s   Also make sure that 'Nruns' is set correctly\n", indent);
            } else {
                LogPrint("%s   Make sure that 'Nruns' is set correctly\n", indent);
            }
            return 1;
        }
        if (result != 0)
            return 1;
    }
    return 0;
}

// Each plot is drawn separately for the screen and for the output file. The rows must still be in
// the order in which they were sampled, so this has to run before PrintMarginalLikelihoods sorts
// the lnL column.
int PrintPlots()
{
    PrintPlotHeader(stdout);
    if (sumpOutput != nullptr)
        PrintPlotHeader(sumpOutput);
    // The number of values in one run's block; run r starts r blocks into the matrix. With 1000
    // rows of 10 columns, the second run (r = 1) starts at value 10000. The casts keep the product
    // out of int arithmetic.
    const size_t blockSize = (size_t)numSampleRows * (size_t)numSampleColumns;
    if (sumpParams.numRuns == 1) {
        if (PrintLnLPlot(stdout, parameterValues))
            return 1;
        if (sumpOutput != nullptr && PrintLnLPlot(sumpOutput, parameterValues))
            return 1;
        return 0;
    }
    // With several runs, the plots of the single runs are extra output that depends on Allruns;
    // the overlay plot that follows is drawn either way.
    if (sumpParams.allRuns == 1) {
        for (int r = 0; r < sumpParams.numRuns; r++) {
            const double *block = parameterValues + (size_t)r * blockSize;
            FilePrint(stdout, "\n%s   Samples from run %d:\n", indent, r + 1);
            if (PrintLnLPlot(stdout, block))
                return 1;
            if (sumpOutput != nullptr) {
                FilePrint(sumpOutput, "\n%s   Samples from run %d:\n", indent, r + 1);
                if (PrintLnLPlot(sumpOutput, block))
                    return 1;
            }
        }
    }
    // The overlay takes no matrix argument because it covers all the runs and not one block.
    if (PrintOverlayPlot(stdout))
        return 1;
    if (sumpOutput != nullptr && PrintOverlayPlot(sumpOutput))
        return 1;
    return 0;
}

void PrintRunsFileLine(FILE *fp)
{
    // A null fp selects LogPrint instead of a file. This is called only with two or more runs, and
    // from three on just the first two files are named, followed by "etc".
    const char *name = sumpParams.fileName;
    if (sumpParams.numRuns == 2) {
        if (fp == nullptr)
            LogPrint("%s      \"%s.run1.p\" and \"%s.run2.p\":\n", indent, name, name);
        else
            FilePrint(fp, "%s      \"%s.run1.p\" and \"%s.run2.p\":\n", indent, name, name);
    } else {
        if (fp == nullptr)
            LogPrint("%s      \"%s.run1.p\", \"%s.run2.p\", etc:\n", indent, name, name);
        else
            FilePrint(fp, "%s      \"%s.run1.p\", \"%s.run2.p\", etc:\n", indent, name, name);
    }
}

// The marginal likelihoods of one lnL column.
int PrintMarginalLikelihoods(int column)
{
    const int runs = sumpParams.numRuns;
    const int rows = numSampleRows;
    const int columns = numSampleColumns;
    const size_t blockSize = (size_t)rows * (size_t)columns;
    FILE *fp = sumpOutput;
    // Set as soon as one printed estimate carries a "*", including the TOTAL line, so that the
    // footnote appears exactly when the table has a mark to explain.
    int unreliable = 0;
    double arith, harm;

    // Each run is sorted within its own block, since the estimate needs ascending values. Only
    // this column is reordered, so from here on its values no longer line up with the other
    // columns of their rows.
    for (int r = 0; r < runs; r++) {
        double *block = parameterValues + (size_t)r * blockSize;
        if (SortColumn(block, rows, columns, column))
            return 1;
        int marked = EstimateMarginalLikelihood(block, rows, columns, column, &arith, &harm);
        if (marked)
            unreliable = 1;
        if (runs == 1) {
            LogPrint("\n");
            LogPrint("%s   Estimated marginal likelihoods for run sampled in file \"%s.p\":\n", indent,
                     sumpParams.fileName);
            LogPrint("%s      (Use the harmonic mean for Bayes factor comparisons of models)\n\n", indent);
            LogPrint("%s   Arithmetic mean   Harmonic mean\n", indent);
            LogPrint("%s   --------------------------------\n", indent);
            // The starred and plain formats fill the same number of columns between the two values
            // (a space, a star and six spaces against eight spaces), which keeps the table
            // aligned. The same holds for the formats used with several runs.
            if (marked)
                LogPrint("%s     %10.2lf *      %10.2lf *\n", indent, arith, harm);
            else
                LogPrint("%s     %10.2lf        %10.2lf\n", indent, arith, harm);
            if (fp != nullptr) {
                FilePrint(fp, "\n%s   Estimated marginal likelihoods for run sampled in file \"%s\"\n\n", indent,
                          sumpParams.fileName);
                FilePrint(fp, "%s   Arithmetic mean   Harmonic mean\n", indent);
                FilePrint(fp, "%s   --------------------------------\n", indent);
                if (marked)
                    FilePrint(fp, "%s     %10.2lf *      %10.2lf *\n", indent, arith, harm);
                else
                    FilePrint(fp, "%s     %10.2lf        %10.2lf\n", indent, arith, harm);
            }
            // A single run has its own heading and no Run column or TOTAL line, so the part below
            // is for several runs only.
            continue;
        }
        // The heading is printed once, and only after the first run has been sorted and estimated,
        // so a failure there leaves no empty table behind.
        if (r == 0) {
            LogPrint("\n");
            LogPrint("%s   Estimated marginal likelihoods for runs sampled in files\n", indent);
            PrintRunsFileLine(nullptr);
            LogPrint("%s      (Use the harmonic mean for Bayes factor comparisons of models)\n\n", indent);
            LogPrint("%s   Run   Arithmetic mean   Harmonic mean\n", indent);
            LogPrint("%s   --------------------------------------\n", indent);
        }
        if (marked)
            LogPrint("%s   %3d     %10.2lf *      %10.2lf *\n", indent, r + 1, arith, harm);
        else
            LogPrint("%s   %3d     %10.2lf        %10.2lf\n", indent, r + 1, arith, harm);
        if (fp != nullptr) {
            if (r == 0) {
                FilePrint(fp, "%s   Estimated marginal likelihoods for runs sampled in files\n", indent);
                PrintRunsFileLine(fp);
                FilePrint(fp, "%s   Run   Arithmetic mean   Harmonic mean\n", indent);
                FilePrint(fp, "%s   --------------------------------------\n", indent);
            }
            if (marked)
                FilePrint(fp, "%s   %3d     %10.2lf *      %10.2lf *\n", indent, r + 1, arith, harm);
            else
                FilePrint(fp, "%s   %3d     %10.2lf        %10.2lf\n", indent, r + 1, arith, harm);
        }
    }

    if (runs == 1) {
        LogPrint("%s   --------------------------------\n", indent);
        if (fp != nullptr)
            FilePrint(fp, "      --------------------------------\n");
    } else {
        // All runs together: the column sorted over every block.
        const int allRows = rows * runs;
        // The blocks lie end to end with equal row counts, so they can be sorted as one matrix:
        // two runs of 900 rows become 1800 rows, with row 900 the first of run 2. This mixes the
        // runs' values in the column, so the loop over the single runs has to be finished before
        // it.
        if (SortColumn(parameterValues, allRows, columns, column))
            return 1;
        // TOTAL is estimated from the pooled samples; it is not an average of the lines printed
        // for the runs.
        int marked = EstimateMarginalLikelihood(parameterValues, allRows, columns, column, &arith, &harm);
        if (marked)
            unreliable = 1;
        LogPrint("%s   --------------------------------------\n", indent);
        if (marked)
            LogPrint("%s   TOTAL   %10.2lf *      %10.2lf *\n", indent, arith, harm);
        else
            LogPrint("%s   TOTAL   %10.2lf        %10.2lf\n", indent, arith, harm);
        LogPrint("%s   --------------------------------------\n", indent);
        if (fp != nullptr) {
            FilePrint(fp, "%s   --------------------------------------\n", indent);
            FilePrint(fp, "%s   --------------------------------------\n", indent);
            if (marked)
                FilePrint(fp, "%s   TOTAL   %10.2lf *      %10.2lf *\n", indent, arith, harm);
            else
                FilePrint(fp, "%s   TOTAL   %10.2lf        %10.2lf\n", indent, arith, harm);
            FilePrint(fp, "%s   --------------------------------------\n", indent);
        }
    }

    if (unreliable) {
        LogPrint("%s   * These estimates may be unreliable because \n", indent);
        LogPrint("%s     some extreme values were excluded\n\n", indent);
        if (fp != nullptr) {
            FilePrint(fp, "%s   * These estimates may be unreliable because \n", indent);
            FilePrint(fp, "%s     some extreme values were excluded\n\n", indent);
        }
    } else {
        LogPrint("\n");
        if (fp != nullptr)
            FilePrint(fp, "\n");
    }
    return 0;
}

// The caller chooses the scope with values and numRuns: the start of one block with 1 summarizes
// that run alone, the start of the matrix with the full count summarizes all the runs.
int PrintBothTables(FILE *fp, const double *values, int numRuns)
{
    if (PrintParamTable(fp, values, numSampleRows, numSampleColumns, numRuns))
        return 1;
    return PrintAaModelProbs(fp, values, numSampleRows, numSampleColumns, numRuns);
}

int PrintTables()
{
    const int runs = sumpParams.numRuns;
    const int rows = numSampleRows;
    // numSampleRows excludes the burn-in, so adding it back gives the samples of one run: 900 kept
    // rows and a burn-in of 100 make 1000. The sum is formed in long long because two large int
    // values could overflow.
    const long long total = (long long)rows + (long long)sumpParams.burnin;
    const char *name = sumpParams.fileName;
    FILE *fp = sumpOutput;

    // A single run is left out here because the summary below already covers it and would print
    // the same table twice.
    if (runs > 1 && sumpParams.allRuns == 1) {
        const size_t blockSize = (size_t)rows * (size_t)numSampleColumns;
        for (int r = 0; r < runs; r++) {
            // Each run's own block: its rows alone.
            const double *block = parameterValues + (size_t)r * blockSize;
            LogPrint("\n");
            LogPrint("%s   Model parameter summaries for run sampled in file \"%s.run%d.p\":\n", indent, name, r + 1);
            LogPrint("%s      (Based on %d samples out of a total of %lld samples from this analysis)\n\n", indent,
                     rows, total);
            if (PrintBothTables(stdout, block, 1))
                return 1;
            if (fp != nullptr) {
                FilePrint(fp, "\n");
                FilePrint(fp, "%s   Model parameter summaries for run sampled in file \"%s.run%d.p\":\n", indent, name,
                          r + 1);
                FilePrint(fp, "%s   (Based on %d samples out of a total of %lld samples from this analysis)\n\n",
                          indent, rows, total);
                if (PrintBothTables(fp, block, 1))
                    return 1;
            }
        }
    }

    LogPrint("\n");
    if (runs == 1) {
        LogPrint("%s   Model parameter summaries for run sampled in file \"%s\":\n", indent, name);
        LogPrint("%s      (Based on a total of %d samples out of a total of %lld samples from this analysis)\n\n",
                 indent, rows, total);
    } else {
        if (runs == 2) {
            LogPrint("%s   Model parameter summaries over the runs sampled in files\n", indent);
            LogPrint("%s      \"%s.run1.p\" and \"%s.run2.p\":\n", indent, name, name);
        } else {
            LogPrint("%s   Model parameter summaries over all %d runs sampled in files\n", indent, runs);
            LogPrint("%s      \"%s.run1.p\", \"%s.run2.p\" etc:\n", indent, name, name);
        }
        // These two lines count differently: the first gives the kept samples of all runs
        // together, the second the numbers for one run. Two runs of 1000 samples with a burn-in of
        // 100 give 1800 from 2 runs, then 1000 and 900.
        LogPrint("%s      (Summaries are based on a total of %d samples from %d runs)\n", indent, rows * runs, runs);
        LogPrint("%s      (Each run produced %lld samples of which %d samples were included)\n\n", indent, total,
                 rows);
    }
    if (PrintBothTables(stdout, parameterValues, runs))
        return 1;

    if (fp != nullptr) {
        FilePrint(fp, "\n");
        if (runs == 1) {
            FilePrint(fp, "%s   Model parameter summaries for run sampled in file \"%s\":\n\n", indent, name);
            FilePrint(fp, "%s   (Based on a total of %d samples out of a total of %lld samples from this analysis)\n\n",
                      indent, rows, total);
        } else {
            if (runs == 2) {
                FilePrint(fp, "%s   Model parameter summaries over the runs sampled in files\n", indent);
                FilePrint(fp, "%s      \"%s.run1.p\" and \"%s.run2.p\":\n", indent, name, name);
            } else {
                FilePrint(fp, "%s   Model parameter summaries over all %d runs sampled in files\n", indent, runs);
                FilePrint(fp, "%s      \"%s.run1.p\", \"%s.run2.p\" etc:\n", indent, name, name);
            }
            FilePrint(fp, "%s      (Summaries are based on a total of %d samples from %d runs)\n", indent,
                      rows * runs, runs);
            FilePrint(fp, "%s      (Each run produced %lld samples of which %d samples were included)\n\n", indent,
                      total, rows);
        }
        if (PrintBothTables(fp, parameterValues, runs))
            return 1;
    }
    return 0;
}

// A "-" before the number of Burnin or Nruns: the tokenizer gives the sign
// as a token of its own.
int negativeNumber = 0;

} // namespace

// Called once per token, with expectedKinds as the state between calls. On entry it must hold just
// the kind of the token at hand, as the equality tests require; on return it holds the kinds
// allowed next. For Nruns = -2 the steps are the name, "=", "-" and "2"; the last one forms -2,
// which is refused because it is below 1.
int DoSumpParm(const char *parmName, const char *tkn)
{
    if (expectedKinds == TokenBit(TK_PARAMETER)) {      // the parameter's name
        expectedKinds = TokenBit(TK_EQUALS);
        return 0;
    }
    const bool isFileName = !strcmp(parmName, "Filename") || !strcmp(parmName, "Outputname");
    const bool isNumber = !strcmp(parmName, "Burnin") || !strcmp(parmName, "Nruns");
    // An unknown parameter name fails here, so below, whatever is neither a file name nor a number
    // is a Yes/No choice.
    if (!isFileName && !isNumber && !IsChoiceParm(parmName))
        return 1;

    if (expectedKinds == TokenBit(TK_EQUALS)) {
        if (isFileName) {
            expectedKinds = TokenBit(TK_NAME);
            // Set at the "=", while the name itself is still to be read.
            fileNameMode = 1;
        } else if (isNumber) {
            expectedKinds = TokenBit(TK_NUMBER) | TokenBit(TK_DASH);
            // Clears a sign left over from an earlier statement that stopped between the "-" and
            // its number.
            negativeNumber = 0;
        } else {
            expectedKinds = TokenBit(TK_NAME);
        }
        return 0;
    }

    if (isFileName && expectedKinds == TokenBit(TK_NAME)) {
        int result = !strcmp(parmName, "Filename") ? SetSumpFileName(tkn) : SetSumpOutputName(tkn);
        return result ? 1 : ValueDone();
    }
    // After a sign only a number may follow, so a second "-" is not accepted.
    if (isNumber && expectedKinds == TokenBit(TK_DASH)) {
        negativeNumber = 1;
        expectedKinds = TokenBit(TK_NUMBER);
        return 0;
    }
    if (isNumber && expectedKinds == TokenBit(TK_NUMBER)) {
        int n;
        // The sign is put back in front of the digits before the conversion, so the checks below
        // see the signed value. The flag is cleared before ReadInt can fail, which keeps the sign
        // from reaching a later number.
        std::string number = negativeNumber ? std::string("-") + tkn : std::string(tkn);
        negativeNumber = 0;
        if (ReadInt(number.c_str(), &n))
            return 1;
        if (!strcmp(parmName, "Burnin")) {
            sumpParams.burnin = n;
            LogPrint("%s   Setting sump burnin to %d\n", indent, sumpParams.burnin);
        } else {
            // The run count sizes the sample matrix and bounds the loops over the files, so a
            // count below 1 is refused here and the earlier setting stays.
            if (n < 1) {
                LogPrint("%s   Nruns must be at least 1\n", indent);
                return 1;
            }
            sumpParams.numRuns = n;
            LogPrint("%s   Setting sump nruns to %d\n", indent, sumpParams.numRuns);
        }
        return ValueDone();
    }
    if (!isFileName && !isNumber && expectedKinds == TokenBit(TK_NAME)) {
        if (SetSumpChoice(parmName, tkn))
            return 1;
        return ValueDone();
    }
    // The token does not fit the step the parameter is at, and the statement fails.
    return 1;
}

int DoSump()
{
    // Step 1.
    if (sumpParams.margLike == 0 && sumpParams.plot == 0 && sumpParams.table == 0) {
        // With all three outputs turned off the command succeeds without reading a file. Nothing
        // has been allocated or opened yet, so it can return without LeaveSump.
        LogPrint("%s   Nothing to do for sump. Try setting Plot, Marglike or Table to yes.\n", indent);
        return 0;
    }

    // Step 2.
    const char *name = sumpParams.fileName;
    if (sumpParams.numRuns == 1) {
        LogPrint("%s   Summarizing parameters in file %s.p\n", indent, name);
    } else if (sumpParams.numRuns == 2) {
        LogPrint("%s   Summarizing parameters in files %s.run1.p and %s.run2.p\n", indent, name, name);
    } else {
        LogPrint("%s   Summarizing parameters in %d files (%s.run1.p,\n", indent, sumpParams.numRuns, name);
        LogPrint("%s      %s.run2.p, etc)\n", indent, name);
    }

    // Step 3. The output file is opened only once every run file has been
    // read, so that a failed reading leaves an existing output untouched.
    if (sumpParams.printToFile == 1)
        LogPrint("%s   Writing output to file %s\n", indent, sumpParams.outputName);
    else
        LogPrint("%s   Writing output to screen but not to file ('Printtofile = No')\n", indent);

    // Step 4.
    if (ReadRunFiles())
        return LeaveSump(1);
    // From here on sumpOutput is either an open file or null, and the printing functions take null
    // to mean screen output only.
    if (sumpParams.printToFile == 1) {
        sumpOutput = OpenNewPrintFile(sumpParams.outputName);
        if (sumpOutput == nullptr)
            return LeaveSump(1);
        // A stamp of at most one character counts as no identifier.
        if (strlen(stamp) > 1)
            FilePrint(sumpOutput, "[ID: %s]\n", stamp);
        else
            FilePrint(sumpOutput, "[ID: None Available]\n");
    }

    // Step 5.
    if (sumpParams.plot == 1 && PrintPlots())
        return LeaveSump(1);

    // Step 6.
    if (sumpParams.margLike == 1) {
        // This step has to follow the plots, because it sorts the lnL column in place and so
        // destroys the order of sampling. The position of a name in the header is also its column
        // in the matrix, so i serves for both.
        for (int i = 0; i < numHeaderNames; i++) {
            char header[MAX_NAME_LENGTH + 1];
            if (GetHeaderName(i, header)) {
                LogPrint("%s   Error getting header names \n", indent);
                return LeaveSump(1);
            }
            // CompareNoCase gives 1 for equal names, unlike strcmp. Each column named lnL in any
            // mix of upper and lower case gets a table of its own, and the first one that fails
            // ends the command.
            if (CompareNoCase(header, "lnL") == 1 && PrintMarginalLikelihoods(i))
                return LeaveSump(1);
        }
    }

    // Step 7.
    if (sumpParams.table == 1 && PrintTables())
        return LeaveSump(1);

    // The command can still fail here, when LeaveSump finds that the output file was not written
    // completely.
    return LeaveSump(0);
}
