// The text output of sump: the plots of the log likelihood against the
// generation, the table of parameter summaries and the amino-acid model
// probabilities.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "summary/summary.h"

namespace {

// The plot area in character cells: a column is a generation bin and a row is a slice of the log
// likelihood. The buffers below follow these constants, but the tick step of 6 in PrintBottomRule
// and the limit of 60 in GapBeforeMaxX are literals chosen for a width of 60 and have to change
// with it.
constexpr int PLOT_WIDTH = 60;
constexpr int PLOT_HEIGHT = 15;

// The integer part of x limited to 0..limit - 1; a value that is not a
// number goes to 0. Tested before the conversion, which is undefined for a
// value outside the int range.
int Cell(double x, int limit)
{
    // Written as a negated comparison because a NaN fails every ordered comparison and so takes
    // this branch, together with negative values and fractions below 1.
    if (!(x >= 1.0))
        return 0;
    // The top end of an axis scales to exactly limit, so this test puts the maximum in the last
    // cell instead of one past the end of the caller's arrays.
    if (x >= limit)
        return limit - 1;
    return (int)x;
}

// The bin of generation g on the axis from minX to maxX; a zero-width axis
// puts every row in bin 0.
int GenerationBin(double g, double minX, double maxX)
{
    double width = maxX - minX;
    if (!(width > 0.0))
        return 0;
    // On an axis from 0 to 1000, generation 500 gives 30 and so bin 30, while generation 1000
    // gives 60, which Cell lowers to 59.
    return Cell((g - minX) / width * PLOT_WIDTH, PLOT_WIDTH);
}

// Scales a mean to a plot row, with row 0 at the bottom. On a range from -1000 to -900, a mean of
// -950 gives 7.5 and so row 7, and -900 gives 15, limited to 14. When all means are equal the
// range has no height and the points land in row 0.
int RowOf(double mean, double minY, double maxY)
{
    double height = maxY - minY;
    if (!(height > 0.0))
        return 0;
    return Cell((mean - minY) / height * PLOT_HEIGHT, PLOT_HEIGHT);
}

// The number of blanks before the largest generation: 60 less the digits of
// the smallest beyond its first, so that the largest starts under the caret.
int GapBeforeMaxX(double minX)
{
    int d = 0;
    // A smallest generation of 1000 has a log10 of 3, so the gap is 57: the four digits plus 57
    // blanks make 61 characters, the offset of the second caret from the first. Values below 1
    // skip the logarithm, which has no finite result at 0, and the cap at 60 keeps the gap from
    // going negative.
    if (minX >= 1.0)
        d = minX >= 1e60 ? 60 : (int)log10(minX);
    return PLOT_WIDTH - d;
}

// The label beside the upper rule is the top of the vertical range, the largest mean the caller
// found, not the largest single sample.
void PrintTopRule(FILE *fp, double maxY)
{
    char rule[PLOT_WIDTH + 1];
    memset(rule, '-', PLOT_WIDTH);
    rule[PLOT_WIDTH] = '\0';
    FilePrint(fp, "\n   +%s+ %1.2lf\n", rule, maxY);
}

void PrintBottomRule(FILE *fp, double minY, double minX, double maxX)
{
    char rule[PLOT_WIDTH + 1];
    // A tick at every sixth position marks tenths of the axis, at 6, 12 and so on up to 54;
    // position 0 is left out because the corner sign already stands there.
    for (int b = 0; b < PLOT_WIDTH; b++)
        rule[b] = b > 0 && b % 6 == 0 ? '+' : '-';
    rule[PLOT_WIDTH] = '\0';
    FilePrint(fp, "   +%s+ %1.2lf\n", rule, minY);
    FilePrint(fp, "   ^%*s^\n", PLOT_WIDTH, "");
    FilePrint(fp, "   %1.0lf%*s%1.0lf\n\n", minX, GapBeforeMaxX(minX), "", maxX);
}

// Both results count as a match, but PrintAaModelProbs tells them apart: 1 gets the plain heading,
// 2 the heading that names partitions.
bool IsAaModelName(const char *name)
{
    int c = CompareNoCase(name, "Aamodel");
    return c == 1 || c == 2;
}

// Keeps out of the parameter table the generation and likelihood columns, and the amino-acid model
// columns, whose values are model numbers with no meaningful mean; PrintAaModelProbs tabulates
// those instead. For Gen and lnL only a result of 1 excludes the name.
bool IsShownInTable(const char *name)
{
    if (IsAaModelName(name))
        return false;
    return !(CompareNoCase(name, "Gen") == 1 || CompareNoCase(name, "lnL") == 1);
}

// The dashes cover the name column and its trailing blank, then five values of 12 characters with
// two blanks between them, then the PSRF column of 11 when there are several runs. The width must
// not exceed MAX_NAME_LENGTH, or the dashes and the terminator overrun the buffer.
void PrintTableRule(FILE *fp, int width, int numRuns)
{
    char rule[MAX_NAME_LENGTH + 2];
    memset(rule, '-', (size_t)width + 1);
    rule[width + 1] = '\0';
    FilePrint(fp, "%s   %s--------------------------------------------------------------------%s\n", indent, rule,
              numRuns > 1 ? "-----------" : "");
}

// Indexed by the model number stored in the samples, so the order is part of the data format.
// AaModelOf and the counting arrays of PrintAaModelProbs rely on there being ten entries.
const char *const aaModelNames[10] = {"Poisson", "Jones", "Dayhoff", "Mtrev", "Mtmam",
                                      "Wag",     "Rtrev", "Cprev",   "Vt",    "Blosum"};

// The model number of a value of an Aamodel column, or -1 outside 0 to 9.
int AaModelOf(double x)
{
    // The range is tested before the conversion, and in negated form so that a NaN is rejected
    // too. Callers use the result as an array index after checking for -1.
    if (!(x >= 0.0 && x < 10.0))
        return -1;
    return (int)x;
}

} // namespace

void PrintPlotHeader(FILE *fp)
{
    FilePrint(fp, "\n");
    // Several runs get the wording for more than one plot and return early; otherwise the text
    // goes on to advise running several analyses.
    if (sumpParams.numRuns > 1) {
        FilePrint(fp, "%s   Below are rough plots of the generation (x-axis) versus the log   \n", indent);
        FilePrint(fp, "%s   probability of observing the data (y-axis). You can use these     \n", indent);
        FilePrint(fp, "%s   graphs to determine what the burn in for your analysis should be. \n", indent);
        FilePrint(fp, "%s   When the log probability starts to plateau you may be at station- \n", indent);
        FilePrint(fp, "%s   arity. Sample trees and parameters after the log probability      \n", indent);
        FilePrint(fp, "%s   plateaus. Of course, this is not a guarantee that you are at sta- \n", indent);
        FilePrint(fp, "%s   tionarity. Also examine the convergence diagnostics provided by   \n", indent);
        FilePrint(fp, "%s   the 'sump' and 'sumt' commands for all the parameters in your     \n", indent);
        FilePrint(fp, "%s   model. Remember that the burn in is the number of samples to dis- \n", indent);
        FilePrint(fp, "%s   card. There are a total of ngen / samplefreq samples taken during \n", indent);
        FilePrint(fp, "%s   a MCMC analysis.                                                  \n", indent);
        return;
    }
    FilePrint(fp, "%s   Below is a rough plot of the generation (x-axis) versus the log   \n", indent);
    FilePrint(fp, "%s   probability of observing the data (y-axis). You can use this      \n", indent);
    FilePrint(fp, "%s   graph to determine what the burn in for your analysis should be.  \n", indent);
    FilePrint(fp, "%s   When the log probability starts to plateau you may be at station- \n", indent);
    FilePrint(fp, "%s   arity. Sample trees and parameters after the log probability      \n", indent);
    FilePrint(fp, "%s   plateaus. Of course, this is not a guarantee that you are at sta- \n", indent);
    FilePrint(fp, "%s   tionarity. When possible, run multiple analyses starting from dif-\n", indent);
    FilePrint(fp, "%s   ferent random trees; if the inferences you make for independent   \n", indent);
    FilePrint(fp, "%s   analyses are the same, this is reasonable evidence that the chains\n", indent);
    FilePrint(fp, "%s   have converged. You can use Cladora to run several independent    \n", indent);
    FilePrint(fp, "%s   analyses simultaneously. During such a run, Cladora will monitor  \n", indent);
    FilePrint(fp, "%s   the convergence of topologies. After the run has been completed,  \n", indent);
    FilePrint(fp, "%s   the 'sumt' and 'sump' functions will provide additional conver-   \n", indent);
    FilePrint(fp, "%s   gence diagnostics for all the parameters in your model. Remember  \n", indent);
    FilePrint(fp, "%s   that the burn in is the number of samples to discard. There are   \n", indent);
    FilePrint(fp, "%s   a total of ngen / samplefreq samples taken during a MCMC analysis.\n", indent);
}

// Plots one run. The values are a row-major matrix of numSampleRows by numSampleColumns, and the
// columns are found by header name. Returns 1 before writing anything to fp if a column is
// missing, otherwise 0.
int PrintLnLPlot(FILE *fp, const double *values)
{
    const int genColumn = FindHeaderColumn("Gen");
    const int lnlColumn = FindHeaderColumn("lnL");
    if (genColumn < 0 || lnlColumn < 0) {
        LogPrint("%s   Could not find the 'Gen' and 'lnL' columns\n", indent);
        return 1;
    }
    const size_t stride = (size_t)numSampleColumns;

    // The full generation range has to be known before any row can be assigned to a bin, hence a
    // separate pass ahead of the sums. The starting limits are deliberately crossed so that the
    // first ordinary value replaces both.
    double minX = 1e9, maxX = -1e9;
    for (int i = 0; i < numSampleRows; i++) {
        double g = values[(size_t)i * stride + genColumn];
        if (g < minX)
            minX = g;
        if (g > maxX)
            maxX = g;
    }

    double sum[PLOT_WIDTH] = {0.0};
    int count[PLOT_WIDTH] = {0};
    for (int i = 0; i < numSampleRows; i++) {
        int bin = GenerationBin(values[(size_t)i * stride + genColumn], minX, maxX);
        sum[bin] += values[(size_t)i * stride + lnlColumn];
        count[bin]++;
    }

    // The vertical range comes from the bin means, not from single samples, because the means are
    // what is drawn. The lowest mean then falls in the bottom row and the highest in the top row,
    // unless they are equal.
    double minY = 1e9, maxY = -1e9;
    for (int b = 0; b < PLOT_WIDTH; b++) {
        // A bin without samples has no mean; dividing would give 0/0.
        if (count[b] == 0)
            continue;
        double mean = sum[b] / count[b];
        if (mean < minY)
            minY = mean;
        if (mean > maxY)
            maxY = mean;
    }

    PrintTopRule(fp, maxY);
    // Text is written from the top down while row 0 is the lowest, so the rows are visited in
    // reverse. A bin with samples gets one star in its column, and an empty bin stays blank.
    for (int y = PLOT_HEIGHT - 1; y >= 0; y--) {
        char row[PLOT_WIDTH + 1];
        for (int b = 0; b < PLOT_WIDTH; b++)
            row[b] = count[b] > 0 && RowOf(sum[b] / count[b], minY, maxY) == y ? '*' : ' ';
        row[PLOT_WIDTH] = '\0';
        FilePrint(fp, "   |%s|\n", row);
    }
    PrintBottomRule(fp, minY, minX, maxX);
    return 0;
}

// Draws all runs on common axes. It reads the global parameterValues, where the runs lie one after
// another as equal blocks of numSampleRows rows. The heading is printed before the columns are
// looked up, so a return of 1 can leave a heading without a plot.
int PrintOverlayPlot(FILE *fp)
{
    const int numRuns = sumpParams.numRuns;
    if (numRuns == 2)
        FilePrint(fp, "\n%s   Overlay plot for both runs:\n", indent);
    else
        FilePrint(fp, "\n%s   Overlay plot for all %d runs:\n", indent, numRuns);
    if (numRuns > 9)
        FilePrint(fp, "%s   (1 = Run number 1; 2 = Run number 2 etc.; x = Run number 10 or above; * = Several runs)\n",
                  indent);
    else if (numRuns > 2)
        FilePrint(fp, "%s   (1 = Run number 1; 2 = Run number 2 etc.; * = Several runs)\n", indent);
    else
        FilePrint(fp, "%s   (1 = Run number 1; 2 = Run number 2; * = Both runs)\n", indent);

    int genColumn = FindHeaderColumn("Gen");
    int lnlColumn = FindHeaderColumn("lnL");
    if (genColumn < 0 || lnlColumn < 0) {
        LogPrint("%s   Could not find the 'Gen' and 'lnL' columns of the first file\n", indent);
        return 1;
    }
    const size_t stride = (size_t)numSampleColumns;
    const size_t blockSize = (size_t)numSampleRows * stride;

    // The limits span all runs, so a given generation falls in the same bin whichever run it comes
    // from.
    double minX = 1e9, maxX = -1e9;
    for (int r = 0; r < numRuns; r++) {
        const double *block = parameterValues + (size_t)r * blockSize;
        for (int i = 0; i < numSampleRows; i++) {
            double g = block[(size_t)i * stride + genColumn];
            if (g < minX)
                minX = g;
            if (g > maxX)
                maxX = g;
        }
    }

    // The vertical range: the means of groups of consecutive rows in one bin.
    double minY = 1e9, maxY = -1e9;
    for (int r = 0; r < numRuns; r++) {
        const double *block = parameterValues + (size_t)r * blockSize;
        int current = 0;
        double sum = 0.0;
        int count = 0;
        for (int i = 0; i < numSampleRows; i++) {
            int bin = GenerationBin(block[(size_t)i * stride + genColumn], minX, maxX);
            double lnL = block[(size_t)i * stride + lnlColumn];
            if (bin == current) {
                sum += lnL;
                count++;
                continue;
            }
            // The count is still 0 here when the first row of a run lies outside bin 0; there is
            // no group to close then, and no division by zero.
            if (count > 0) {
                double mean = sum / count;
                if (mean < minY)
                    minY = mean;
                if (mean > maxY)
                    maxY = mean;
            }
            sum = lnL;
            count = 1;
            current++;
        }
        // The last group of a run has no following row to close it, so its mean is taken here.
        if (count > 0) {
            double mean = sum / count;
            if (mean < minY)
                minY = mean;
            if (mean > maxY)
                maxY = mean;
        }
    }

    // Row 0 is the bottom, as in RowOf. The rows hold no terminator, so the print below must bound
    // each one with a precision.
    char canvas[PLOT_HEIGHT][PLOT_WIDTH];
    memset(canvas, ' ', sizeof(canvas));
    for (int r = 0; r < numRuns; r++) {
        genColumn = FindHeaderColumn("Gen");
        lnlColumn = FindHeaderColumn("lnL");
        if (genColumn < 0 || lnlColumn < 0) {
            LogPrint("%s   Could not find the 'Gen' and 'lnL' columns of file %d\n", indent, r + 1);
            return 1;
        }
        const double *block = parameterValues + (size_t)r * blockSize;
        double sum[PLOT_WIDTH] = {0.0};
        int count[PLOT_WIDTH] = {0};
        for (int i = 0; i < numSampleRows; i++) {
            int bin = GenerationBin(block[(size_t)i * stride + genColumn], minX, maxX);
            sum[bin] += block[(size_t)i * stride + lnlColumn];
            count[bin]++;
        }
        for (int b = 0; b < PLOT_WIDTH; b++) {
            if (count[b] == 0)
                continue;
            int y = RowOf(sum[b] / count[b], minY, maxY);
            // A run writes at most once to each column, so a cell that is no longer blank was
            // filled by an earlier run and becomes a star. Runs 1 to 9 appear as their digit: r =
            // 0 gives '1', r = 8 gives '9' and r = 9 gives 'x'.
            if (canvas[y][b] == ' ')
                canvas[y][b] = r < 9 ? (char)('1' + r) : 'x';
            else
                canvas[y][b] = '*';
        }
    }

    PrintTopRule(fp, maxY);
    for (int y = PLOT_HEIGHT - 1; y >= 0; y--) {
        FilePrint(fp, "   |%.*s|\n", PLOT_WIDTH, canvas[y]);
    }
    PrintBottomRule(fp, minY, minX, maxX);
    return 0;
}

// Prints one line per shown parameter, pooling the rows of all runs. The values hold numRuns
// consecutive blocks of numRows rows, and the position of a name in the header is also its column
// in the matrix. Returns 1 if memory or sorting fails, by which time the head of the table is
// already out.
int PrintParamTable(FILE *fp, const double *values, int numRows, int numColumns, int numRuns)
{
    char name[MAX_NAME_LENGTH + 1];
    // The starting width is the length of the word Parameter, so short names do not make the
    // column narrower than its heading.
    int width = 9;
    for (int i = 0; i < numHeaderNames; i++) {
        if (GetHeaderName(i, name) == 0 && IsShownInTable(name) && (int)strlen(name) > width)
            width = (int)strlen(name);
    }

    FilePrint(fp, "%s   %*c                                  95%% Cred. Interval\n", indent, width, ' ');
    FilePrint(fp, "%s   %*c                                ----------------------\n", indent, width, ' ');
    FilePrint(fp, "%s   Parameter%*c      Mean        Variance       Lower         Upper         Median", indent,
              width - 9, ' ');
    if (numRuns > 1)
        FilePrint(fp, "       PSRF *");
    FilePrint(fp, "\n");
    PrintTableRule(fp, width, numRuns);

    // Every column is sorted in a copy, so that the order statistics come
    // from the sorted values and the matrix itself stays as read.
    const int n = numRows * numRuns;
    // At least one element is requested because malloc may return null for a size of zero, which
    // would be taken for a failure.
    double *sorted = (double *)malloc((size_t)(n > 0 ? n : 1) * sizeof(double));
    if (sorted == nullptr) {
        LogPrint("%s   Problem allocating parameterValues\n", indent);
        return 1;
    }
    for (int i = 0; i < numHeaderNames && i < numColumns; i++) {
        if (GetHeaderName(i, name) != 0 || !IsShownInTable(name))
            continue;
        // Taken from the original matrix, since the diagnostic compares runs and the sorted copy
        // no longer shows which run a value came from.
        double psrf = numRuns > 1 ? PotentialScaleReduction(values, numRows, numColumns, numRuns, i) : 0.0;
        // The blocks are contiguous, so counting k to n walks through all runs without a separate
        // loop over them.
        for (int k = 0; k < n; k++)
            sorted[k] = values[(size_t)k * (size_t)numColumns + i];
        if (SortColumn(sorted, n, 1, 0)) {
            free(sorted);
            return 1;
        }
        double mean, variance;
        MeanVariance(sorted, n, 1, 0, &mean, &variance);
        // The indexes are truncated, with no interpolation: 1000 values give positions 25, 975 and
        // 500, and 10 values give 0, 9 and 5. For an even number of values the median is therefore
        // the upper of the two middle ones.
        double lower = sorted[(int)(0.025 * n)];
        double upper = sorted[(int)(0.975 * n)];
        double median = sorted[(int)(0.5 * n)];
        FilePrint(fp, "%s   %-*s ", indent, width, name);
        FilePrint(fp, "%12.6lf  %12.6lf  %12.6lf  %12.6lf  %12.6lf", mean, variance, lower, upper, median);
        // A negative factor is treated as a marker for no usable result and printed as N/A.
        if (numRuns > 1) {
            if (psrf < 0.0)
                FilePrint(fp, "       N/A  ");
            else
                FilePrint(fp, "  %9.3lf", psrf);
        }
        FilePrint(fp, "\n");
    }
    free(sorted);

    PrintTableRule(fp, width, numRuns);
    if (numRuns > 1) {
        FilePrint(fp, "%s   * Convergence diagnostic (PSRF = Potential scale reduction factor [Gelman\n", indent);
        FilePrint(fp, "%s     and Rubin, 1992], uncorrected) should approach 1 as runs converge. The\n", indent);
        FilePrint(fp, "%s     values may be unreliable if you have a small number of samples. PSRF should\n", indent);
        FilePrint(fp, "%s     only be used as a rough guide to convergence since all the assumptions\n", indent);
        FilePrint(fp, "%s     that allow one to interpret it as a scale reduction factor are not met in\n", indent);
        FilePrint(fp, "%s     the phylogenetic context.\n", indent);
    }
    return 0;
}

// Prints a separate table for each amino-acid model column, and nothing if there is none. A
// probability is the share of sampled rows that hold the model; with several runs it is the mean
// of the shares of the runs, with their standard deviation.
int PrintAaModelProbs(FILE *fp, const double *values, int numRows, int numColumns, int numRuns)
{
    char name[MAX_NAME_LENGTH + 1];
    for (int i = 0; i < numHeaderNames && i < numColumns; i++) {
        if (GetHeaderName(i, name) != 0 || !IsAaModelName(name))
            continue;
        FilePrint(fp, "\n\n");
        if (CompareNoCase(name, "Aamodel") == 1) {
            FilePrint(fp, "%s   Amino acid model probabilities:\n\n", indent);
        } else {
            // The partitions are the text between the braces of the name.
            char parts[MAX_NAME_LENGTH + 1] = "";
            const char *open = strchr(name, '{');
            if (open != nullptr) {
                const char *close = strchr(open + 1, '}');
                size_t length = close != nullptr ? (size_t)(close - open - 1) : strlen(open + 1);
                // The text is a part of name and parts is equally large, so the copy and its
                // terminator fit. Aamodel{1,2} yields 1,2; without a closing brace the rest of the
                // name is taken, and without an opening one parts stays empty.
                memcpy(parts, open + 1, length);
                parts[length] = '\0';
            }
            FilePrint(fp, "%s   Amino acid model probabilities for partition(s) %s:\n\n", indent, parts);
        }

        // One run has no spread between runs, and the variance further down divides by numRuns -
        // 1, so this case is finished here.
        if (numRuns <= 1) {
            int count[10] = {0};
            for (int k = 0; k < numRows; k++) {
                int model = AaModelOf(values[(size_t)k * (size_t)numColumns + i]);
                // A value outside the ten models is not counted, yet its row remains in the
                // divisor numRows, so the printed probabilities then add up to less than 1.
                if (model >= 0)
                    count[model]++;
            }
            FilePrint(fp, "%s              Posterior\n", indent);
            FilePrint(fp, "%s   Model     Probability\n", indent);
            FilePrint(fp, "%s   -------------------\n", indent);
            for (int m = 0; m < 10; m++)
                FilePrint(fp, "%s   %-13s%1.3lf\n", indent, aaModelNames[m], (double)count[m] / numRows);
            FilePrint(fp, "%s   -------------------\n", indent);
            continue;
        }

        // Sums over the runs of each model's share and of its square, enough to get the mean and
        // variance without keeping the shares of every run.
        double sumF[10] = {0.0}, sumF2[10] = {0.0};
        const size_t blockSize = (size_t)numRows * (size_t)numColumns;
        for (int r = 0; r < numRuns; r++) {
            int count[10] = {0};
            const double *block = values + (size_t)r * blockSize;
            for (int k = 0; k < numRows; k++) {
                int model = AaModelOf(block[(size_t)k * (size_t)numColumns + i]);
                if (model >= 0)
                    count[model]++;
            }
            for (int m = 0; m < 10; m++) {
                double f = (double)count[m] / numRows;
                sumF[m] += f;
                sumF2[m] += f * f;
            }
        }
        FilePrint(fp, "%s              Posterior     Standard\n", indent);
        FilePrint(fp, "%s   Model     Probability    Deviation\n", indent);
        FilePrint(fp, "%s   ----------------------------------\n", indent);
        for (int m = 0; m < 10; m++) {
            // The sample variance between runs. Shares of 0.4 and 0.6 give sums of 1.0 and 0.52,
            // so the variance is (0.52 - 0.5) / 1 = 0.02, printed as a deviation of 0.141421
            // beside a mean of 0.500.
            double variance = (sumF2[m] - sumF[m] * sumF[m] / numRuns) / (numRuns - 1);
            // Rounding can leave a tiny negative variance when the runs agree, and its square root
            // would be NaN, so it is shown as 0.
            double sd = variance > 0.0 ? sqrt(variance) : 0.0;
            FilePrint(fp, "%s   %-13s%1.3lf       %1.6lf\n", indent, aaModelNames[m], sumF[m] / numRuns, sd);
        }
        FilePrint(fp, "%s   ----------------------------------\n", indent);
    }
    return 0;
}
