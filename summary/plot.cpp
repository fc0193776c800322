// The plot command: rough text plots of sampled parameters against the
// generation, from one parameter sample file.
#include <cstring>
#include <string>

#include "summary/summary.h"

namespace {

// Bins across the plot, one character each. PlotColumn's row step and tick spacing are written out
// as numbers that fit 60 by 15, so a change to either size has to be carried through there.
constexpr int PLOT_WIDTH = 60;
constexpr int PLOT_HEIGHT = 15;

// Every accepted value ends here: what may follow is another parameter or the closing semicolon.
int ValueDone()
{
    expectedKinds = TokenBit(TK_PARAMETER) | TokenBit(TK_SEMICOLON);
    return 0;
}

int NeedMatrix()
{
    if (isMatrixDefined)
        return 0;
    LogPrint("%s   A matrix must be specified before plot can be used\n", indent);
    return 1;
}

// A "-" before the number of Burnin: the tokenizer gives the sign as a
// token of its own.
int negativeNumber = 0;

// Every exit of DoPlot passes through here, so the sample matrix and header names never outlive
// one command. Nothing read from them may be used after this call.
int LeavePlot(int failed)
{
    FreeSampleBuffers();
    if (failed)
        return FailSummaryCommand("Plot");
    return 0;
}

// The bin of generation g; a zero-width axis (a single row) puts every row
// in bin 0, tested before the conversion.
int GenerationBin(double g, double minX, double maxX)
{
    double width = maxX - minX;
    if (!(width > 0.0))
        return 0;
    double x = (g - minX) / width * PLOT_WIDTH;
    // Written negated so that a NaN, as from an infinite generation, also lands in bin 0 and never
    // reaches the cast.
    if (!(x >= 1.0))
        return 0;
    // The largest generation gives x = 60, one past the end. For generations 0 to 1000, 500 goes
    // to bin 30 and 1000 is held at bin 59.
    if (x >= PLOT_WIDTH)
        return PLOT_WIDTH - 1;
    return (int)x;
}

// The plot of one column against the generation column.
void PlotColumn(int column, int genColumn, const char *name)
{
    // Samples lie row after row, so a column is walked in steps of numSampleColumns; size_t keeps
    // the product from overflowing an int.
    const size_t stride = (size_t)numSampleColumns;
    const double *v = parameterValues;

    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (int i = 0; i < numSampleRows; i++) {
        double g = v[(size_t)i * stride + genColumn];
        double y = v[(size_t)i * stride + column];
        if (g < minX)
            minX = g;
        if (g > maxX)
            maxX = g;
        if (y < minY)
            minY = y;
        if (y > maxY)
            maxY = y;
    }

    double sum[PLOT_WIDTH] = {0.0};
    int count[PLOT_WIDTH] = {0};
    for (int i = 0; i < numSampleRows; i++) {
        int bin = GenerationBin(v[(size_t)i * stride + genColumn], minX, maxX);
        sum[bin] += v[(size_t)i * stride + column];
        count[bin]++;
    }

    double top, bottom;
    // A nearly constant column would give rows of almost no height, so a band of 0.1 either side
    // of the mean is used: a constant 2.0 is drawn from 1.9 to 2.1, on the middle line.
    if (maxY - minY < 1e-6) {
        double m0 = count[0] > 0 ? sum[0] / count[0] : minY;
        top = m0 + 0.1;
        bottom = m0 - 0.1;
    } else {
        top = maxY + 0.025 * (maxY - minY);
        bottom = minY - 0.025 * (maxY - minY);
    }
    // The height of one text row, a fifteenth of the range for PLOT_HEIGHT rows. Values from 0 to
    // 100 give bottom -2.5, top 102.5 and u = 7.
    const double u = (top - bottom) * 0.06666666666666667;

    char rule[PLOT_WIDTH + 1];
    memset(rule, '-', PLOT_WIDTH);
    rule[PLOT_WIDTH] = '\0';
    LogPrint("\n");
    LogPrint("%s   Rough plot of parameter %s \n", indent, name);
    LogPrint("\n   +%s+ %1.2lf\n", rule, top);
    // Counts down because the highest values are printed first.
    for (int y = PLOT_HEIGHT - 1; y >= 0; y--) {
        char row[PLOT_WIDTH + 1];
        for (int b = 0; b < PLOT_WIDTH; b++) {
            bool mark = false;
            // A bin without rows stays blank, which also avoids dividing by zero.
            if (count[b] > 0) {
                double m = sum[b] / count[b];
                // Open below and closed above, so a mean on the border of two rows is marked in
                // the lower one only.
                mark = bottom + y * u < m && m <= bottom + (y + 1) * u;
            }
            row[b] = mark ? '*' : ' ';
        }
        row[PLOT_WIDTH] = '\0';
        LogPrint("   |%s|\n", row);
    }
    for (int b = 0; b < PLOT_WIDTH; b++)
        rule[b] = b > 0 && b % 6 == 0 ? '+' : '-';
    LogPrint("   +%s+ %1.2lf\n", rule, bottom);
    LogPrint("   ^%*s^\n", PLOT_WIDTH, "");
    LogPrint("   %1.0lf%*s%1.0lf\n\n", minX, PLOT_WIDTH, "", maxX);
}

// "All" ignores the Parameter setting; otherwise the result of CompareNoCase decides, 2 for
// "Consistentwith" and 1 for any other match value.
bool IsSelected(const char *name)
{
    const char *match = plotParams.match;
    if (!strcmp(match, "All"))
        return true;
    int c = CompareNoCase(name, plotParams.parameter);
    if (!strcmp(match, "Consistentwith"))
        return c == 2;
    return c == 1;
}

} // namespace

// Takes one token per call, with expectedKinds as the state between calls. The tests want exactly
// one bit, so it must be narrowed to the kind of tkn beforehand. "Burnin=-5" passes through
// equals, dash and number before ValueDone.
int DoPlotParm(const char *parmName, const char *tkn)
{
    if (NeedMatrix())
        return 1;
    if (expectedKinds == TokenBit(TK_PARAMETER)) {      // the parameter's name
        expectedKinds = TokenBit(TK_EQUALS);
        return 0;
    }
    const bool isFileName = !strcmp(parmName, "Filename");
    const bool isParameter = !strcmp(parmName, "Parameter");
    const bool isMatch = !strcmp(parmName, "Match");
    const bool isBurnin = !strcmp(parmName, "Burnin");
    if (!isFileName && !isParameter && !isMatch && !isBurnin)
        return 1;

    if (expectedKinds == TokenBit(TK_EQUALS)) {
        if (isFileName || isParameter) {
            expectedKinds = TokenBit(TK_NAME);
            fileNameMode = 1;
        } else if (isMatch) {
            expectedKinds = TokenBit(TK_NAME);
        } else {
            expectedKinds = TokenBit(TK_NUMBER) | TokenBit(TK_DASH);
            // Clears a sign left over from a command that stopped after the dash.
            negativeNumber = 0;
        }
        return 0;
    }

    if (isFileName && expectedKinds == TokenBit(TK_NAME)) {
        if (CopyBounded(plotParams.fileName, sizeof(plotParams.fileName), tkn)) {
            LogPrint("%s   The file name \"%s\" is longer than %d characters\n", indent, tkn, FILENAME_LENGTH - 1);
            return 1;
        }
        LogPrint("%s   Setting plot filename to %s\n", indent, plotParams.fileName);
        return ValueDone();
    }
    if (isParameter && expectedKinds == TokenBit(TK_NAME)) {
        if (CopyBounded(plotParams.parameter, sizeof(plotParams.parameter), tkn)) {
            LogPrint("%s   The parameter name \"%.20s...\" is longer than %d characters\n", indent, tkn,
                     (int)sizeof(plotParams.parameter) - 1);
            return 1;
        }
        return ValueDone();
    }
    if (isMatch && expectedKinds == TokenBit(TK_NAME)) {
        char value[100];
        if (MatchParameterValue(tkn, value))
            return 1;
        // Stores the value MatchParameterValue produced rather than tkn, since IsSelected compares
        // exact spellings. A rejected value leaves the old setting in place.
        strcpy(plotParams.match, value);
        LogPrint("%s   Setting plot matching to %s\n", indent, plotParams.match);
        return ValueDone();
    }
    if (isBurnin && expectedKinds == TokenBit(TK_DASH)) {
        negativeNumber = 1;
        expectedKinds = TokenBit(TK_NUMBER);
        return 0;
    }
    if (isBurnin && expectedKinds == TokenBit(TK_NUMBER)) {
        int n;
        std::string number = negativeNumber ? std::string("-") + tkn : std::string(tkn);
        // Cleared before the conversion, so a failed ReadInt leaves no sign behind.
        negativeNumber = 0;
        if (ReadInt(number.c_str(), &n))
            return 1;
        plotParams.burnin = n;
        LogPrint("%s   Setting plot burnin to %d\n", indent, plotParams.burnin);
        return ValueDone();
    }
    return 1;
}

int DoPlot()
{
    if (NeedMatrix())
        return LeavePlot(1);

    LogPrint("%s   Plotting parameters in file %s\n", indent, plotParams.fileName);
    // Run 0 of 1 makes the reader allocate the buffers and fix the layout itself; any nonzero
    // result is a failure.
    if (ReadSampleFile(plotParams.fileName, plotParams.fileName, 0, 1, plotParams.burnin, SAMPLE_READER_PLOT))
        return LeavePlot(1);

    const int genColumn = FindHeaderColumn("Gen");
    if (genColumn < 0) {
        LogPrint("%s   Could not find a column labelled \"Gen\" \n", indent);
        return LeavePlot(1);
    }

    int numPlotted = 0;
    char name[MAX_NAME_LENGTH + 1];
    // The header may name fewer columns than the rows hold; unnamed ones are not plotted.
    for (int i = 0; i < numHeaderNames && i < numSampleColumns; i++) {
        if (i == genColumn || GetHeaderName(i, name) != 0 || !IsSelected(name))
            continue;
        PlotColumn(i, genColumn, name);
        numPlotted++;
    }
    // Matching nothing is only reported; the command still succeeds.
    if (numPlotted == 0)
        LogPrint("%s   Did not find any parameters matching \"%s\" to plot\n", indent, plotParams.parameter);
    return LeavePlot(0);
}
