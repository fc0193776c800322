// The sumt command: its settings, the reading of the tree files of a run,
// the table of bipartitions on the screen and the partition file.
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mcmc/mcmc.h"
#include "summary/summary.h"

// Turns the sampled trees of one or more runs into partition counts, tables and output files.
// DoSumtParm stores the settings token by token; DoSumt then saves the parser's position, lets
// RunSumt do the work and calls ReleaseSumt whether that succeeded or not. For each tree number
// RunSumt reads the files of all runs, sorts the partitions by frequency, opens the outputs,
// prints the table and goes on to the consensus tree and tree probabilities. The steps share the
// partition counts, the file pointers and the allocation flags, so their order matters: the table
// relies on the sort, and storage is emptied before the next tree number.
FILE *fpParts = nullptr, *fpCon = nullptr, *fpTrprobs = nullptr, *fpBrlens = nullptr;

namespace {

FILE *fpTreeFile = nullptr;     // the tree file being read
char *sumtLine = nullptr;       // its line buffer (allocFlags slot 12)
int sumtLineSize = 0;
int sumtLineEnding = 0;         // the line ending of the first file of the command
int firstFileBrlens = 0;        // treesHaveBrlens of the first file of the tree number
int firstFileTrees = 0;         // trees in the last block of that file
int partsWriteFailed = 0;       // a write to the partition file failed
int perRunSampled = 0;          // trees sampled in the first file of the tree number
int treeNumberSampled = 0;      // trees sampled in all files of the tree number

// The value of a Yes/No parameter into flag; 0, or 1 after a message.
int SetYesNo(const char *tkn, const char *lowerName, int *flag)
{
    char value[100];
    // When the value matches nothing, the flag keeps its earlier setting. After a match, only the
    // exact word Yes sets it to 1.
    if (MatchParameterValue(tkn, value)) {
        LogPrint("%s   Invalid argument for %s\n", indent, lowerName);
        return 1;
    }
    *flag = !strcmp(value, "Yes") ? 1 : 0;
    LogPrint("%s   Setting %s to %s\n", indent, lowerName, *flag == 1 ? "yes" : "no");
    return 0;
}

// Ends a parameter once its value is stored: either another parameter or the closing semicolon may
// follow. It returns 0 so that callers can pass its result straight on.
int ValueDone()
{
    expectedKinds = TokenBit(TK_PARAMETER) | TokenBit(TK_SEMICOLON);
    return 0;
}

bool InBits(const int *bits, int i)
{
    // Taxon 37, for example, is bit 5 of word 1. The cast to unsigned keeps the shift free of sign
    // extension when the top bit of a word is set.
    return (((unsigned)bits[i / 32] >> (i % 32)) & 1u) != 0u;
}

// The partition as "." and "*", the first taxon "." in unrooted trees.
void PartitionText(const int *bits, int n, char *text)
{
    // The two sides of an unrooted split are interchangeable, so the side without the first taxon
    // is the one starred. A set holding the first two of four taxa prints as "..**" when unrooted
    // and as "**.." when rooted.
    bool swap = isSumtTreeRooted == 0 && n > 0 && InBits(bits, 0);
    for (int i = 0; i < n; i++) {
        bool in = InBits(bits, i);
        text[i] = (in != swap) ? '*' : '.';
    }
    // The caller must supply room for n + 1 characters.
    text[n] = '\0';
}

// Writes to the partition file, remembering a failed write.
void PartsPrint(const char *format, ...) __attribute__((format(printf, 1, 2)));
void PartsPrint(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    if (vfprintf(fpParts, format, args) < 0)
        partsWriteFailed = 1;
    va_end(args);
    // Output is buffered, so a full disk may show only when the data is flushed. The flag stays
    // set through later successful writes until RunSumt clears it for the next command.
    if (fflush(fpParts) != 0)
        partsWriteFailed = 1;
}

// The digits of a positive count (1 for 0).
int DigitsOf(int n)
{
    int digits = 1;
    // For 120 the loop goes to 12 and then 1, giving 3 digits.
    while (n >= 10) {
        n /= 10;
        digits++;
    }
    return digits;
}

// Variance of the positive lengths of partition k.
double LengthVariance(int k)
{
    // sBrlens[k] is taken as a sum of squared deviations. A partition with a single positive
    // length gets 0 instead of a division by zero.
    return numPosBrlens[k] > 1 ? sBrlens[k] / (numPosBrlens[k] - 1) : 0.0;
}

}  // namespace

// Prints the names of the taxa whose flag is set as one sentence, wrapped
// after about 60 characters; 1 after a message when a name is missing.
int PrintTaxonList(const int *listed, int count)
{
    LogPrint("%s      ", indent);
    int lineLength = 0;
    int k = 0;
    for (int i = 0; i < numTaxa; i++) {
        if (!listed[i])
            continue;
        char name[NAME_LIST_ENTRY] = "";
        // Names are looked up by taxon numbers that start at 1, while the flags start at 0.
        if (GetNameFromList(taxaNames, name, i + 1)) {
            LogPrint("%s   Could not find taxon %d\n", indent, i + 1);
            return 1;
        }
        // The 2 stands for the comma and blank that usually follow a name. The name that crosses
        // the limit opens the new line but is not counted in it, as the length restarts at 0.
        lineLength += (int)strlen(name) + 2;
        if (lineLength > 60) {
            LogPrint("\n%s      ", indent);
            lineLength = 0;
        }
        // The punctuation depends on count being exactly the number of flags set, since the last
        // name is recognized by k == count - 1. Two names give "A and B", three give "A, B, and
        // C".
        if (count == 1)
            LogPrint("%s\n", name);
        else if (count == 2 && k == 0)
            LogPrint("%s ", name);
        else if (k == count - 1)
            LogPrint("and %s\n", name);
        else
            LogPrint("%s, ", name);
        k++;
    }
    LogPrint("\n");
    return 0;
}

namespace {

void PrintAbsentAndPrunedTaxa()
{
    int *listed = (int *)AllocZeroed((size_t)numTaxa * sizeof(int));
    // Without memory for the flags only this report is dropped; the summary itself goes on.
    if (listed == nullptr)
        return;
    int count = 0;
    for (int i = 0; i < numTaxa; i++)
        if (absentTaxa[i] == 1) {
            listed[i] = 1;
            count++;
        }
    if (count > 0) {
        if (count == 1)
            LogPrint("%s   The following species was absent from trees:\n", indent);
        else
            LogPrint("%s   The following %d species were absent from trees:\n", indent, count);
        PrintTaxonList(listed, count);
    }
    count = 0;
    for (int i = 0; i < numTaxa; i++) {
        // An absent taxon is left out here even if it is also marked as pruned, so it is not
        // reported twice. Every entry is assigned anew, which also clears the flags of the first
        // list.
        listed[i] = prunedTaxa[i] == 1 && absentTaxa[i] == 0;
        count += listed[i];
    }
    if (count > 0) {
        if (count == 1)
            LogPrint("%s   The following species was pruned from trees:\n", indent);
        else
            LogPrint("%s   The following %d species were pruned from trees:\n", indent, count);
        PrintTaxonList(listed, count);
    }
    free(listed);
}

void PrintExplanation()
{
    // Each text line is itself a format whose single conversion takes the indent, so a literal
    // percent sign would have to be doubled. A null entry stands for a blank line without indent.
    static const char *const lines[] = {
        "%s   General explanation:                                                          \n",
        nullptr,
        "%s   A taxon bibartition is specified by removing a branch, thereby dividing the   \n",
        "%s   species into those to the left and those to the right of the branch. Here,    \n",
        "%s   taxa to one side of the removed branch are denoted \".\" and those to the     \n",
        "%s   other side are denoted \"*\". The output includes the bipartition number      \n",
        "%s   (ID; sorted from highest to lowest probability), bipartition (e.g., ...**..), \n",
        "%s   number of times the bipartition was observed (#obs), the posterior probabil-  \n",
        "%s   ity of the bipartition, and, if branch lengths were recorded on the trees in  \n",
        "%s   the file, the average (Mean(v)) and variance (Var(v)) of the lengths. Each    \n",
        "%s   \".\" or \"*\" in the bipartition represents a taxon that is to the left or   \n",
        "%s   right of the removed branch. A list of the taxa in the bipartition is given   \n",
        "%s   before the list of bipartitions. If you summarize several independent analy-  \n",
        "%s   ses, convergence diagnostics are presented for both the posterior probabil-   \n",
        "%s   ities of bipartitions (bipartition or split frequencies) and branch lengths   \n",
        "%s   (if recorded on the trees in the files). In the former case, the diagnostic is\n",
        "%s   the standard deviation of the partition frequencies (Stdev(s)), in the second \n",
        "%s   case it is the potential scale reduction factor (PSRF) of Gelman and Rubin    \n",
        "%s   (1992). Stdev(s) is expected to approach 0 and PSRF is expected to approach 1 \n",
        "%s   as runs converge onto the posterior probability distribution. Note that these \n",
        "%s   values may be unreliable if the partition is not present in all runs (the     \n",
        "%s   last column indicates the number of runs that sampled the partition if more   \n",
        "%s   than one run is summarized). The PSRF is also sensitive to small sample       \n",
        "%s   sizes and it should only be considered a rough guide to convergence since     \n",
        "%s   some of the assumptions allowing one to interpret it as a true potential      \n",
        "%s   scale reduction factor are violated in the phylogenetic context.              \n",
        "%s                                                                                 \n",
        "%s   List of taxa in bipartitions:                                                 \n",
    };
    const char *blank = "                                                                                   \n";
    LogPrint("%s", blank);
    for (const char *line : lines) {
        if (line == nullptr)
            LogPrint("%s", blank);
        else
            LogPrint(line, indent);
    }
    LogPrint("%s", blank);
    // The numbers count only the taxa found in the trees and stay consecutive: if the third of
    // four taxa is missing, the fourth is listed as 3.
    int j = 1;
    for (int i = 0; i < numTaxa; i++) {
        if (sumTaxaFound[i] != 1)
            continue;
        char name[NAME_LIST_ENTRY] = "";
        GetNameFromList(taxaNames, name, i + 1);
        LogPrint("%s   %4d -- %s\n", indent, j++, name);
    }
}

// The statistics of partition k across the runs, n trees sampled per run.
struct RunStats {
    double stdev = 0.0;     // of the partition's frequency across the runs
    int numRuns = 0;        // runs that hold the partition
    bool hasPsrf = false;   // the within-run variance of the lengths is positive
    // Meaningful only while hasPsrf is true; otherwise the row prints the form's noPsrf text.
    double psrf = 0.0;
};

// Needs at least two runs and a positive n, because it divides by R - 1 and by n. PartitionRow
// therefore calls it only when several runs are summarized.
RunStats RunStatsOf(int k, int n)
{
    const int R = sumtParams.numRuns;
    RunStats s;
    double sum = 0.0, sumSq = 0.0;
    for (int r = 0; r < R; r++) {
        int c = numFoundInRunOfPart[r][k];
        double f = (double)c / n;
        sum += f;
        sumSq += f * f;
        if (c > 0)
            s.numRuns++;
    }
    // The sample variance of the frequencies from their sum and sum of squares. Frequencies 0.4
    // and 0.6 give 0.52 - 1.0 / 2 = 0.02, and a standard deviation of about 0.141.
    double v = (sumSq - sum * sum / R) / (R - 1);
    // With nearly equal frequencies, rounding can bring the difference slightly below zero, which
    // sqrt would turn into a value that is not a number.
    s.stdev = v > 0.0 ? sqrt(v) : 0.0;
    if (aWithinBrlens == nullptr)
        return s;
    // Like the means, the within- and between-run variances run over the
    // positive lengths: m runs with at least one, p lengths in all.
    const int m = numRunsPosBrlens[k];
    const int p = numPosBrlens[k];
    // Each run with lengths uses up one degree of freedom for its own mean, hence p - m. If every
    // such run has just one length, the variance is set to 0 and no factor is computed.
    double w = p > m ? sWithinBrlens[k] / (p - m) : 0.0;
    double b = m > 1 ? (sumsqB[k] - sumB[k] * sumB[k] / m) / (m - 1) : 0.0;
    if (w > 0.0) {
        s.hasPsrf = true;
        // The ratio compares the spread of the run means with the spread inside the runs. With m =
        // 2, n = 100 and b / w = 0.02 this is sqrt(1.5 * 0.02 + 0.99), about 1.01; equal means
        // would give a value just below 1.
        s.psrf = sqrt(((m + 1.0) / m) * (b / w) + (n - 1.0) / n);
    }
    return s;
}

// The two forms of a row of the partition table, column by column with the
// same arguments: the screen's aligned columns and the partition file's
// tab-separated ones.
struct RowForm {
    bool onScreen;            // the ID and partition columns aligned, after the indent
    const char *count;        // the count (with its width) and the probability
    const char *stdev;
    const char *lengths;      // mean and variance
    const char *psrf;
    const char *noPsrf;       // the within-run variance is not positive
    const char *numRuns;
    const char *end;
    const char *endUnreliable;   // not found in all runs
};
// These strings reach the formatter as variables, so the conversions must be kept in step by hand
// with the arguments in PartitionRow. Their widths also match the headings and the rule of
// PrintPartitionTable: a probability below 10 takes 10 characters including its two leading
// blanks.
const RowForm SCREEN_ROW = {true, "  %*d  %1.6lf", "  %1.6lf", "  %1.6lf  %1.6lf", "  %1.3lf", "  > 2.0", "  %3d", "\n",
                            " *\n"};
// The count keeps its "*" although the file needs no alignment, so that it takes the same
// arguments as the screen form; PartitionRow passes a width of 0. Both endings are a plain
// newline, leaving the columns free of the star.
const RowForm FILE_ROW = {false, "\t%*d\t%1.6lf", "\t%1.6lf", "\t%1.6lf\t%1.6lf", "\t%1.3lf", "\tN/A", "\t%d", "\n", "\n"};

// Appends to row what printf would write.
void AppendFormatted(std::string &row, const char *format, ...) __attribute__((format(printf, 2, 3)));
void AppendFormatted(std::string &row, const char *format, ...)
{
    va_list args, copy;
    va_start(args, format);
    // A va_list can be walked only once, and the arguments are needed twice: first to measure the
    // text, then to write it.
    va_copy(copy, args);
    int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // An empty result or a formatting error leaves the row as it was.
    if (length > 0) {
        size_t used = row.size();
        // The extra character is room for the null that vsnprintf writes at the end; the second
        // resize cuts it off again so that the next piece follows directly.
        row.resize(used + (size_t)length + 1);
        vsnprintf(&row[used], (size_t)length + 1, format, args);
        row.resize(used + (size_t)length);
    }
    va_end(args);
}

// Row k of the table in the given form; true when the partition is not
// found in all runs.
bool PartitionRow(std::string &row, int k, const RowForm &form, int widthId, int widthN, double total, int perRun)
{
    const int n = numIncludedSumtTaxa;
    const bool brlens = treesHaveBrlens == 1;
    const bool runs = sumtParams.numRuns > 1;
    row.clear();
    if (form.onScreen)
        AppendFormatted(row, "%s   %*d -- ", indent, widthId, k + 1);
    else
        AppendFormatted(row, "%d\t", k + 1);
    // The partition, padded to 9 characters on the screen.
    const size_t start = row.size();
    row.resize(start + (size_t)n);
    // Partition k starts k * numWordsPerPart words into the shared array. PartitionText also
    // writes a closing null, which falls on the string's own terminator just past the n
    // characters.
    PartitionText(treePartsFound + (size_t)k * numWordsPerPart, n, &row[start]);
    // Nine is the length of the heading "Partition", so short partitions still leave the following
    // columns under their headings.
    if (form.onScreen && n < 9)
        row.append((size_t)(9 - n), ' ');
    // Dividing by total, a double, keeps the fraction; an integer division would give 0 for almost
    // every partition.
    AppendFormatted(row, form.count, form.onScreen ? widthN : 0, numFoundOfThisPart[k], numFoundOfThisPart[k] / total);
    RunStats st;
    if (runs) {
        st = RunStatsOf(k, perRun);
        AppendFormatted(row, form.stdev, st.stdev);
    }
    if (brlens)
        AppendFormatted(row, form.lengths, aBrlens[k], LengthVariance(k));
    if (brlens && runs) {
        // The screen shows "> 2.0" and the file "N/A" when no factor could be computed. These are
        // plain texts and go through "%s" rather than serving as formats.
        if (st.hasPsrf)
            AppendFormatted(row, form.psrf, st.psrf);
        else
            AppendFormatted(row, "%s", form.noPsrf);
    }
    if (runs)
        AppendFormatted(row, form.numRuns, st.numRuns);
    // Frequencies and lengths are compared across runs, so a partition that some run never sampled
    // is marked. The caller uses the returned flag to decide on the footnote.
    const bool unreliable = runs && st.numRuns < sumtParams.numRuns;
    row += unreliable ? form.endUnreliable : form.end;
    return unreliable;
}

// The table of the partitions of tree number t on the screen, and the
// partition file; numSampled trees in all, perRun in each run.
void PrintPartitionTable(int t, int numSampled, int perRun)
{
    const int n = numIncludedSumtTaxa;
    const bool brlens = treesHaveBrlens == 1;
    const bool runs = sumtParams.numRuns > 1;
    const double total = (double)numSampled;
    // Counting stops at the first partition below the threshold, which is right only because the
    // counts are already in descending order. With counts 100, 60 and 4 out of 100 and a threshold
    // of 0.05, two partitions are shown.
    int shown = 0;
    while (shown < numTreePartsFound && numFoundOfThisPart[shown] / total >= sumtParams.displayGeq)
        shown++;
    // At least 2, so that the heading "ID" fits over the numbers.
    int widthId = shown > 0 ? DigitsOf(shown) : 2;
    if (widthId < 2)
        widthId = 2;
    // After the sort the first count is the largest and so sets the width for all rows. The
    // minimum of 4 is the length of "#obs".
    int widthN = numTreePartsFound > 0 ? DigitsOf(numFoundOfThisPart[0]) : 4;
    if (widthN < 4)
        widthN = 4;

    if (sumtParams.numTrees > 1) {
        LogPrint("%s   Results for tree number %d\n", indent, t + 1);
        LogPrint("%s   ==========================\n\n", indent);
    }
    LogPrint("                                                                                   \n");
    LogPrint("%s   Summary statistics for taxon bipartitions:                                \n\n", indent);
    LogPrint("%s   ", indent);
    LogPrint("%*s -- Partition", widthId, "ID");
    for (int i = 9; i < n; i++)
        LogPrint(" ");
    LogPrint("  #obs");
    for (int i = 4; i < widthN; i++)
        LogPrint(" ");
    LogPrint("   Probab.");
    if (runs)
        LogPrint("  Stdev(s)");
    if (brlens)
        LogPrint("   Mean(v)   Var(v) ");
    if (brlens && runs)
        LogPrint("   PSRF");
    if (runs)
        LogPrint("  Nruns");
    // Adds up the headings printed above: 13 is " -- Partition", 6 is "  #obs", and the other
    // constants are the lengths of the remaining titles. Five taxa, one run and branch lengths
    // with the smallest widths give 2 + 13 + 6 + 10 + 20 = 51. A change to a heading must be made
    // here too.
    int width = widthId + 13 + (n > 9 ? n - 9 : 0) + 6 + (widthN > 4 ? widthN - 4 : 0) + 10 + (runs ? 10 : 0) +
                (brlens ? 20 : 0) + (brlens && runs ? 7 : 0) + (runs ? 7 : 0);
    LogPrint("\n%s   ", indent);
    for (int i = 0; i < width; i++)
        LogPrint("-");
    LogPrint("\n");

    bool flagged = false;
    std::string row;
    for (int k = 0; k < shown; k++) {
        // The call stands before the || on purpose: with flagged first, short-circuit evaluation
        // would skip it after the first marked partition and print the old row again.
        flagged = PartitionRow(row, k, SCREEN_ROW, widthId, widthN, total, perRun) || flagged;
        LogPrint("%s", row.c_str());
    }
    LogPrint("%s   ", indent);
    for (int i = 0; i < width; i++)
        LogPrint("-");
    LogPrint("\n");
    if (flagged)
        LogPrint("%s   * The partition was not found in all runs so the values are unreliable\n\n", indent);
    else
        LogPrint("\n");

    // The legend, the heading line and the rows each depend on the same two conditions, brlens and
    // runs. A column added to PartitionRow has to be added in all of these places, in the same
    // order.
    PartsPrint("[   ID     = Partition ID number]\n");
    PartsPrint("[   PART   = Description of partition in .* format]\n");
    PartsPrint("[   NUM    = Number of trees sampled with the partition]\n");
    PartsPrint("[   PROB   = Posterior probability of the partition]\n");
    if (runs)
        PartsPrint("[   STDDEV(s) = Standard deviation of partition probabilities across partitions]\n");
    if (brlens) {
        PartsPrint("[   BRLEN  = Mean branch length]\n");
        PartsPrint("[   VAR    = Variance of branch length]\n");
    }
    if (brlens && runs)
        PartsPrint("[   PSRF   = Potential scale reduction factor for branch lengths]\n");
    if (runs)
        PartsPrint("[   NRUNS  = Number of runs with this partition]\n");
    PartsPrint("\nID\tPART\tNUM\tPROB");
    if (runs)
        PartsPrint("\tSTDDEV(s)");
    if (brlens)
        PartsPrint("\tBRLEN\tVAR");
    if (brlens && runs)
        PartsPrint("\tR");
    PartsPrint(runs ? "\tNRUNS\n" : "\n");
    // The file lists the same partitions as the screen, so the display threshold limits both. The
    // returned flag is of no use here because the file has no footnote.
    for (int k = 0; k < shown; k++) {
        PartitionRow(row, k, FILE_ROW, widthId, widthN, total, perRun);
        PartsPrint("%s", row.c_str());
    }
}

// The name of a file from the base name and a suffix; 1 (after a message)
// when it does not fit a file name.
int MakeFileName(char *name, const char *format, const char *base, int number = 0)
{
    // snprintf returns the length the full name would have had, so a result of FILENAME_LENGTH or
    // more means the name was cut. A format without a "%d" simply ignores the number. The base
    // must not be the same array as name.
    int length = snprintf(name, FILENAME_LENGTH, format, base, number);
    if (length < 0 || length >= FILENAME_LENGTH) {
        LogPrint("%s   The file names made from \"%s\" would be longer than %d characters\n", indent, base,
                 FILENAME_LENGTH - 1);
        return 1;
    }
    return 0;
}

// Reads the tree file of run r of the tree number whose base name is base.
int ReadSumtFile(int t, int r, const char *base, int isFirstFileOfCommand)
{
    const int numRuns = sumtParams.numRuns;
    char name[FILENAME_LENGTH];
    // Runs count from 0 in the code but from 1 in the file names: run 0 of base "x" is "x.run1.t",
    // while a single run is just "x.t".
    if (numRuns == 1 ? MakeFileName(name, "%s.t", base) : MakeFileName(name, "%s.run%d.t", base, r + 1))
        return 1;
    strcpy(curTreeFileName, name);
    // Both counts belong to one file, so they start again before each; the totals of a tree number
    // are kept in treeNumberSampled.
    numTreesRead = numTreesSampled = 0;

    // Binary mode shows the line endings as they are stored, which text mode may translate on some
    // platforms. The file is reopened for the actual reading below.
    fpTreeFile = OpenFileBinaryRead(name);
    if (fpTreeFile == nullptr) {
        size_t len = strlen(base);
        // A base name given as "x.t" has been turned into "x.t.t" or "x.t.run1.t", so the message
        // points at the likely cause.
        if (len >= 2 && !strcmp(base + len - 2, ".t")) {
            LogPrint("%s   You probably need to remove '.t' from 'Filename'\n", indent);
            LogPrint("%s   Also make sure that 'Nruns' and 'Ntrees' are set correctly\n", indent);
        } else {
            LogPrint("%s   Make sure that 'Nruns' and 'Ntrees' are set correctly\n", indent);
        }
        return 1;
    }

    int ending = DetectLineEnding(fpTreeFile);
    if (isFirstFileOfCommand) {
        if (ending == 1)
            LogPrint("%s   Macintosh line termination\n", indent);
        else if (ending == 2)
            LogPrint("%s   DOS line termination\n", indent);
        else if (ending == 0)
            LogPrint("%s   UNIX line termination\n", indent);
        else {
            LogPrint("%s   Unknown line termination\n", indent);
            return 1;
        }
        if (numRuns > 1)
            LogPrint("%s   Examining first file ...\n", indent);
        else
            LogPrint("%s   Examining file ...\n", indent);
        // Kept for the whole command, so files of later tree numbers must also have the line
        // ending of the very first one.
        sumtLineEnding = ending;
    } else if (ending != sumtLineEnding) {
        LogPrint("%s   Inconsistent line termination for file %d\n", indent, r + 1);
        return 1;
    }

    int longest = MaxLineLength(fpTreeFile);
    // At the first file the buffer must still be free, so a set flag is an error. For later files
    // it only means that the previous file's buffer is there, and it is replaced by one that fits
    // this file's longest line.
    if (isFirstFileOfCommand && allocFlags[ALLOC_SUMTSTRING] == 1) {
        LogPrint("%s   Sumt string is already allocated\n", indent);
        return 1;
    }
    if (allocFlags[ALLOC_SUMTSTRING] == 1) {
        free(sumtLine);
        sumtLine = nullptr;
        allocFlags[ALLOC_SUMTSTRING] = 0;
    }
    sumtLineSize = longest + 10;
    sumtLine = (char *)AllocZeroed((size_t)sumtLineSize);
    if (sumtLine == nullptr) {
        LogPrint("%s   Problem allocating string for reading sumt file\n", indent);
        return 1;
    }
    // Set only once the buffer exists. On any later error return the buffer and the open file are
    // left to ReleaseSumt, which goes by this flag.
    allocFlags[ALLOC_SUMTSTRING] = 1;

    CloseFile(&fpTreeFile);
    fpTreeFile = OpenFileRead(name);
    if (fpTreeFile == nullptr)
        return 1;

    TreeFileScan scan;
    // The whole file is examined before any tree is handed over, so a broken or mismatched file is
    // refused before its trees can add to the partition counts.
    ScanTreeFile(fpTreeFile, sumtLine, sumtLineSize, 0, &scan);
    // The comparison is with the first file of the same tree number; different tree numbers may
    // differ in having branch lengths.
    if (r > 0 && scan.hasBrlens != firstFileBrlens) {
        LogPrint("%s   Tree files with and without brlens mixed\n", indent);
        return 1;
    }
    if (scan.blockOpen) {
        LogPrint("%s   Unterminated tree block in file %s. You probably need to\n", indent, name);
        LogPrint("%s   add a new line to the end of the file with \"End;\" on it.\n", indent);
        return 1;
    }
    if (scan.commentOpen) {
        LogPrint("%s   Unterminated comment in file %s\n", indent, name);
        return 1;
    }
    if (scan.faultFound) {
        LogPrint("%s   Found formatting errors in file %s\n", indent, name);
        return 1;
    }
    if (scan.endLine < scan.beginLine) {
        LogPrint("%s   Problem reading tree file %s\n", indent, name);
        return 1;
    }
    if (scan.numTrees == 0) {
        LogPrint("%s   No trees were found in last tree block of file %s\n", indent, name);
        return 1;
    }
    if (sumtParams.burnin > scan.numTrees) {
        LogPrint("%s   No trees are sampled as the burnin exceeds the number of trees in last block\n", indent);
        LogPrint("%s   Try setting burnin to a number less than %d\n", indent, scan.numTrees);
        return 1;
    }
    // The first run sets the standard for the others: its number of trees and its use of branch
    // lengths are what later files are checked against.
    if (r == 0) {
        if (scan.numBlocks == 1) {
            LogPrint("%s   Found one tree block in file \"%s\" with %d trees in last block\n", indent, name,
                     scan.numTrees);
        } else {
            LogPrint("%s   Found %d tree blocks in file \"%s\" with %d trees in last block\n", indent,
                     scan.numBlocks, name, scan.numTrees);
            LogPrint("%s   Only the %d trees in last tree block will be summarized\n", indent, scan.numTrees);
        }
        if (numRuns > 1)
            LogPrint("%s   Expecting the same number of trees in the last tree block of all files\n", indent);
        firstFileBrlens = scan.hasBrlens;
        firstFileTrees = scan.numTrees;
    } else if (scan.numTrees != firstFileTrees) {
        LogPrint("%s   Found %d trees in first file but %d trees in file %d\n", indent, firstFileTrees,
                 scan.numTrees, r + 1);
        return 1;
    }
    treesHaveBrlens = scan.hasBrlens;
    numTreesInLastBlock = scan.numTrees;

    // The storage for the partitions is set up once per tree number and shared by all its runs,
    // whose counts accumulate in it.
    if (r == 0) {
        if (AllocBits(numTaxa))
            return 1;
        if (sumtParams.numTrees > 1)
            LogPrint("\n%s   Tree reading status for tree %d:\n\n", indent, t + 1);
        else
            LogPrint("\n%s   Tree reading status:\n\n", indent);
        LogPrint("%s   0      10      20      30      40      50      60      70      80      90     100\n", indent);
        LogPrint("%s   v-------v-------v-------v-------v-------v-------v-------v-------v-------v-------v\n", indent);
        LogPrint("%s   *", indent);
        // The star already printed stands under the 0 mark and is not counted. The ten steps of
        // eight characters on the scale leave the 80 stars that the bar is filled up to after the
        // last run.
        numProgressStars = 0;
    }

    // Every file's taxon flags come from its own trees (the first sampled
    // one, and the pruning of all), so that they can be held against the
    // first file's.
    if (r > 0)
        for (int i = 0; i < numTaxa; i++)
            sumTaxaFound[i] = absentTaxa[i] = prunedTaxa[i] = 0;

    if (HandOverTreesBlock(fpTreeFile, sumtLine, sumtLineSize, &scan, r))
        return 1;

    // One bar covers all runs together, so it is closed only after the last file.
    if (r == numRuns - 1) {
        while (numProgressStars < 80) {
            LogPrint("*");
            numProgressStars++;
        }
        LogPrint("\n\n");
    }
    if (numRuns > 1) {
        // The first file's flags become the reference. Partitions are bit sets over the taxa, so
        // runs with different absent or pruned taxa could not be counted together.
        if (r == 0) {
            memcpy(refPrunedTaxa, prunedTaxa, (size_t)numTaxa * sizeof(int));
            memcpy(refAbsentTaxa, absentTaxa, (size_t)numTaxa * sizeof(int));
        } else if (memcmp(refPrunedTaxa, prunedTaxa, (size_t)numTaxa * sizeof(int)) != 0 ||
                   memcmp(refAbsentTaxa, absentTaxa, (size_t)numTaxa * sizeof(int)) != 0) {
            LogPrint("\n\n%s   Mismatch in the absent or pruned taxa\n", indent);
            return 1;
        }
    }
    // By now the flags of the last file have been matched with those of the first, so they speak
    // for all runs. The report is given for the first tree number only.
    if (r == numRuns - 1 && t == 0)
        PrintAbsentAndPrunedTaxa();
    treeNumberSampled += numTreesSampled;
    if (numRuns == 1) {
        LogPrint("%s   Read %d trees from last tree block (sampling %d of them)\n", indent, numTreesRead,
                 numTreesSampled);
    } else if (r == 0) {
        perRunSampled = numTreesSampled;
    } else if (numTreesSampled != perRunSampled) {
        LogPrint("%s%s   Found %d post-burnin trees in the first file but %d post-burnin trees in file %d\n",
                 r == numRuns - 1 ? "\n\n" : "", indent, perRunSampled, numTreesSampled, r + 1);
        return 1;
    }
    if (numRuns > 1 && r == numRuns - 1) {
        // The product gives the total because every file was checked to have as many trees in its
        // last block as the first. Two files of 1001 trees with 751 sampled each give 2002 read
        // and 1502 sampled.
        LogPrint("%s   Read a total of %d trees in %d files (sampling %d of them)\n", indent, numTreesRead * numRuns,
                 numRuns, treeNumberSampled);
        LogPrint("%s      (Each file contained %d trees of which %d were sampled)\n", indent, numTreesRead,
                 numTreesSampled);
    }
    // The earlier burnin test refuses only a burnin larger than the number of trees, so a file can
    // still arrive here without a single sample. Going on would mean dividing by a total of zero.
    if (numTreesSampled == 0) {
        LogPrint("%s   No trees read in\n", indent);
        return 1;
    }
    CloseFile(&fpTreeFile);
    return 0;
}

// The work of one sumt command; the caller releases and leaves.
int RunSumt()
{
    inComparetree = 0;
    isRereadingBrlens = 0;
    // Cleared before the first possible return, so that ReleaseSumt cannot meet a pointer left
    // over from an earlier command.
    fpParts = fpCon = fpTrprobs = fpBrlens = nullptr;
    partsWriteFailed = 0;
    if (isMatrixDefined == 0) {
        LogPrint("%s   A matrix must be specified before sumt can be used\n", indent);
        return 1;
    }
    if (sumtParams.numTrees < 1)
        return 0;

    // Every name built from Filename must fit a file name; the last tree
    // number and run give the longest.
    const char *base = sumtParams.fileName;
    const int numRuns = sumtParams.numRuns;
    const int numTrees = sumtParams.numTrees;
    char stem[FILENAME_LENGTH];
    char name[FILENAME_LENGTH];
    // The lengths are tested before any file is read, so that a long analysis does not fail at its
    // output. The loop over the tree numbers can then build its stems without testing them again.
    if (numTrees > 1 ? MakeFileName(stem, "%s.tree%d", base, numTrees) : MakeFileName(stem, "%s", base))
        return 1;
    static const char *const suffixes[] = {"%s.t", "%s.parts", "%s.con", "%s.trprobs", "%s.brlens"};
    for (const char *suffix : suffixes)
        if (MakeFileName(name, suffix, stem))
            return 1;
    if (numRuns > 1 && MakeFileName(name, "%s.run%d.t", stem, numRuns))
        return 1;

    for (int t = 0; t < numTrees; t++) {
        // Every tree number is summarized from empty storage.
        if (numTrees > 1)
            MakeFileName(stem, "%s.tree%d", base, t + 1);
        else
            strcpy(stem, base);
        if (numRuns == 1)
            LogPrint("%s   Summarizing trees in file \"%s.t\"\n", indent, stem);
        else if (numRuns == 2)
            LogPrint("%s   Summarizing trees in files \"%s.run1.t\" and \"%s.run2.t\"\n", indent, stem, stem);
        else
            LogPrint("%s   Summarizing trees in files \"%s.run1.t\", \"%s.run2.t\", etc\n", indent, stem, stem);
        // Frequencies are computed per tree number, so its counts must not carry over to the next.
        perRunSampled = treeNumberSampled = 0;
        for (int r = 0; r < numRuns; r++)
            if (ReadSumtFile(t, r, stem, t == 0 && r == 0))
                return 1;
        const int numSampled = treeNumberSampled;

        // Before the first tree number nobody should hold this array, so a set flag stops the
        // command. Later it is the array of the previous tree number, which may have had another
        // number of partitions.
        if (allocFlags[ALLOC_PARTORIGORDER] == 1) {
            if (t == 0) {
                LogPrint("%s   partOrigOrder not free in DoSumt\n", indent);
                return 1;
            }
            free(partOrigOrder);
            partOrigOrder = nullptr;
            allocFlags[ALLOC_PARTORIGORDER] = 0;
        }
        // At least one element is requested, so that a null result means a failure and not an
        // empty list.
        size_t bytes = (size_t)(numTreePartsFound > 0 ? numTreePartsFound : 1) * sizeof(int);
        partOrigOrder = (int *)AllocZeroed(bytes);
        if (partOrigOrder == nullptr) {
            LogPrint("%s   Problem allocating partOrigOrder (%d)\n", indent, (int)bytes);
            return 1;
        }
        allocFlags[ALLOC_PARTORIGORDER] = 1;
        for (int k = 0; k < numTreePartsFound; k++)
            partOrigOrder[k] = k;
        // Must come before the table, which stops at the first partition below the threshold and
        // takes its column width from the first count.
        if (SortPartsByFreq(numFoundOfThisPart, numTreePartsFound))
            return 1;

        // Set before the partitions are compressed; the table reads it afterwards as the number of
        // characters in a partition.
        numIncludedSumtTaxa = numTaxa;
        if (CompressPartitionBits())
            return 1;
        // The output files are opened only after all runs have been read and sorted, so a tree
        // number that fails earlier does not reach its outputs.
        if (OpenSumtFiles(t))
            return 1;
        if (t == 0)
            PrintExplanation();
        // Probabilities are taken over the trees of all runs, frequencies within a run over that
        // run's trees. Two runs of 751 samples pass 1502 and 751; with one run both numbers are
        // the same.
        PrintPartitionTable(t, numSampled, numRuns > 1 ? perRunSampled : numSampled);
        // PartsPrint returns nothing, so failed writes of the table are picked up here through the
        // flag.
        if (partsWriteFailed) {
            LogPrint("%s   Could not write the partition file of \"%s\"\n", indent, stem);
            return 1;
        }
        if (treesHaveBrlens == 1 && sumtParams.printBrlens == 1 && PrintBrlensToFile(t))
            return 1;
        if (MakeConsensusTree() || CalcTreeProbs())
            return 1;

        // The files are closed before the next tree number puts new ones into the same pointers,
        // and the partition storage is given up so that AllocBits starts again with empty counts.
        CloseFile(&fpParts);
        CloseFile(&fpCon);
        CloseFile(&fpTrprobs);
        CloseFile(&fpBrlens);
        FreeSumtParams();
    }
    return 0;
}

// Runs after success as well as after an error at any point, so it must cope with everything from
// nothing allocated to all files open. The flags tell which arrays exist, and they are cleared
// with the pointers to prevent a second free.
void ReleaseSumt()
{
    if (allocFlags[ALLOC_SUMTSTRING] == 1) {
        free(sumtLine);
        sumtLine = nullptr;
        allocFlags[ALLOC_SUMTSTRING] = 0;
    }
    if (allocFlags[ALLOC_PARTORIGORDER] == 1) {
        free(partOrigOrder);
        partOrigOrder = nullptr;
        allocFlags[ALLOC_PARTORIGORDER] = 0;
    }
    FreeSumtParams();
    CloseFile(&fpTreeFile);
    CloseFile(&fpParts);
    CloseFile(&fpCon);
    CloseFile(&fpTrprobs);
    CloseFile(&fpBrlens);
}

}  // namespace

// Called once for each token of a setting, with expectedKinds as the memory between calls. For
// "Nruns=2" the first call asks for an equals sign, the second for a number, and the third checks
// and stores the 2.
int DoSumtParm(const char *parmName, const char *tkn)
{
    if (isMatrixDefined == 0) {
        LogPrint("%s   A matrix must be specified before sumt can be used\n", indent);
        return 1;
    }
    if (expectedKinds == TokenBit(TK_PARAMETER)) {
        expectedKinds = TokenBit(TK_EQUALS);
        return 0;
    }
    const bool isNumber = !strcmp(parmName, "Burnin") || !strcmp(parmName, "Nruns") || !strcmp(parmName, "Ntrees") ||
                          !strcmp(parmName, "Displaygeq") || !strcmp(parmName, "Brlensgeq");
    const bool isWord = !strcmp(parmName, "Contype") || !strcmp(parmName, "Calctrprobs") ||
                        !strcmp(parmName, "Showtreeprobs") || !strcmp(parmName, "Printbrlens") ||
                        !strcmp(parmName, "Ordertaxa");
    const bool isFile = !strcmp(parmName, "Filename");
    // An unknown parameter is refused without a message at the equals sign, since the name itself
    // was passed over above.
    if (!isNumber && !isWord && !isFile)
        return 1;

    if (expectedKinds == TokenBit(TK_EQUALS)) {
        if (isFile) {
            // Set while the equals sign is handled, because the very next token is the file name
            // and has to be read in that mode.
            fileNameMode = 1;
            expectedKinds = TokenBit(TK_NAME);
        } else {
            expectedKinds = isNumber ? TokenBit(TK_NUMBER) : TokenBit(TK_NAME);
        }
        return 0;
    }
    if (isFile) {
        if (expectedKinds != TokenBit(TK_NAME))
            return 1;
        if (CopyBounded(sumtParams.fileName, FILENAME_LENGTH, tkn)) {
            LogPrint("%s   The file name %s is longer than %d characters\n", indent, tkn, FILENAME_LENGTH - 1);
            return 1;
        }
        LogPrint("%s   Setting sumt filename to %s\n", indent, sumtParams.fileName);
        return ValueDone();
    }
    if (isNumber) {
        if (expectedKinds != TokenBit(TK_NUMBER))
            return 1;
        // Only these two numeric settings are fractions, so they are read as doubles before the
        // rest is read as integers.
        if (!strcmp(parmName, "Displaygeq") || !strcmp(parmName, "Brlensgeq")) {
            double x;
            if (ReadDouble(tkn, &x))
                return 1;
            if (!strcmp(parmName, "Displaygeq")) {
                sumtParams.displayGeq = x;
                LogPrint("%s   Showing partitions with probability greater than or equal to %lf\n", indent, x);
            } else {
                sumtParams.brlensGeq = x;
                LogPrint("%s   Printing branch lengths to file for partitions with probability >= %lf\n", indent, x);
            }
            return ValueDone();
        }
        int n;
        if (ReadInt(tkn, &n))
            return 1;
        if (!strcmp(parmName, "Burnin")) {
            sumtParams.burnin = n;
            LogPrint("%s   Setting sumt burnin to %ld\n", indent, (long)sumtParams.burnin);
        } else if (!strcmp(parmName, "Nruns")) {
            // At least one run is needed for the reading loop to fill the counts. With exactly 1
            // the columns that compare runs are left out.
            if (n < 1) {
                LogPrint("%s   Nruns must be at least 1\n", indent);
                return 1;
            }
            if (n > MAX_RUNS) {
                // As many as mcmc writes: each run takes a row of counts.
                LogPrint("%s   Too many runs (maximum of %d runs)\n", indent, MAX_RUNS);
                return 1;
            }
            sumtParams.numRuns = n;
            LogPrint("%s   Setting sumt nruns to %ld\n", indent, (long)sumtParams.numRuns);
        } else {
            if (n < 1) {
                LogPrint("%s   Ntrees must be at least 1\n", indent);
                return 1;
            }
            sumtParams.numTrees = n;
            LogPrint("%s   Setting sumt ntrees to %ld\n", indent, (long)sumtParams.numTrees);
        }
        return ValueDone();
    }

    if (expectedKinds != TokenBit(TK_NAME))
        return 1;
    if (!strcmp(parmName, "Contype")) {
        char value[100];
        if (MatchParameterValue(tkn, value) == 0) {
            strcpy(sumtParams.conType, value);
            LogPrint("%s   Setting sumt contype to %s\n", indent, sumtParams.conType);
        }
        return ValueDone();
    }
    // Each setting differs only in its name and flag. The last branch can be reached only by
    // Ordertaxa, since isWord has already restricted the names.
    int rc;
    if (!strcmp(parmName, "Calctrprobs"))
        rc = SetYesNo(tkn, "calctrprobs", &sumtParams.calcTrprobs);
    else if (!strcmp(parmName, "Showtreeprobs"))
        rc = SetYesNo(tkn, "showtreeprobs", &sumtParams.showTreeprobs);
    else if (!strcmp(parmName, "Printbrlens"))
        rc = SetYesNo(tkn, "printbrlens", &sumtParams.printBrlens);
    else
        rc = SetYesNo(tkn, "ordertaxa", &sumtParams.orderTaxa);
    if (rc)
        return 1;
    return ValueDone();
}

int DoSumt()
{
    // The tree files are read through the dispatcher, which must find the
    // rest of this command line as it left it.
    char *savedCursor = tokenCursor;
    // The text itself is copied, not just its address, because reading the tree files puts new
    // tokens into the same buffer.
    char *savedToken = strdup(token);
    CommandEntry *savedCommand = curCommand;

    int rc = RunSumt();
    // Cleanup comes before the result is looked at, so both outcomes leave no open files or
    // buffers.
    ReleaseSumt();

    tokenCursor = savedCursor;
    // If the copy could not be made, the token stays as the tree files left it; the cursor and the
    // command are restored in either case.
    if (savedToken != nullptr) {
        strcpy(token, savedToken);
        free(savedToken);
    }
    curCommand = savedCommand;
    expectedKinds = TokenBit(TK_COMMAND);
    if (rc != 0) {
        strcpy(indent, "");
        int numMatches;
        if (FindCommand("Sumt", &numMatches))
            LogPrint("%s   Could not find sumt\n", indent);
        return 1;
    }
    return 0;
}

int OpenSumtFiles(int treeNo)
{
    const char *base = sumtParams.fileName;
    char stem[FILENAME_LENGTH];
    char name[FILENAME_LENGTH];
    // The stem follows the same pattern as in RunSumt, with the number starting at 1, so inputs
    // and outputs of a tree number share a name.
    if (sumtParams.numTrees > 1) {
        if (MakeFileName(stem, "%s.tree%d", base, treeNo + 1))
            return 1;
    } else {
        strcpy(stem, base);
    }
    if (MakeFileName(name, "%s.parts", stem))
        return 1;
    fpParts = OpenNewPrintFile(name);
    if (fpParts == nullptr)
        return 1;
    if (MakeFileName(name, "%s.con", stem))
        return 1;
    fpCon = OpenNewPrintFile(name);
    if (fpCon == nullptr) {
        CloseFile(&fpParts);
        return 1;
    }
    // Without this setting fpTrprobs stays null, and the steps below take that as the sign to
    // leave the file out. A return while a name is being made leaves the opened files to
    // ReleaseSumt.
    if (sumtParams.calcTrprobs == 1) {
        if (MakeFileName(name, "%s.trprobs", stem))
            return 1;
        fpTrprobs = OpenNewPrintFile(name);
        if (fpTrprobs == nullptr) {
            CloseFile(&fpParts);
            CloseFile(&fpCon);
            return 1;
        }
    }
    FilePrint(fpCon, "#NEXUS\n\n");
    if (fpTrprobs != nullptr)
        FilePrint(fpTrprobs, "#NEXUS\n\n");
    FILE *files[] = {fpParts, fpCon, fpTrprobs};
    // The partition file gets this ID line but no "#NEXUS" header. The branch length file is not
    // opened here and so gets neither.
    for (FILE *fp : files) {
        if (fp == nullptr)
            continue;
        // A stamp of a single character counts as no stamp.
        int failed = strlen(stamp) > 1 ? FilePrint(fp, "[ID: %s]\n", stamp) : FilePrint(fp, "[ID: None Available]\n");
        if (failed != 0) {
            LogPrint("%s   Could not write to the files of \"%s\"\n", indent, stem);
            return 1;
        }
    }
    return 0;
}

void WritePartitionString(FILE *fp, int *bits, int numTaxa)
{
    char *text = (char *)AllocZeroed((size_t)numTaxa + 1);
    if (text == nullptr)
        return;
    PartitionText(bits, numTaxa, text);
    // Text for the partition file goes through PartsPrint, so that a failed write is remembered
    // there; other files are written directly.
    if (fp == fpParts)
        PartsPrint("%s", text);
    else
        FilePrint(fp, "%s", text);
    free(text);
}

void ShowPartitionString(int *bits, int numTaxa)
{
    char *text = (char *)AllocZeroed((size_t)numTaxa + 1);
    // Without memory nothing is shown and the caller is not told. The text is the same as in the
    // files, including the swap of sides for unrooted trees.
    if (text == nullptr)
        return;
    PartitionText(bits, numTaxa, text);
    LogPrint("%s", text);
    free(text);
}
