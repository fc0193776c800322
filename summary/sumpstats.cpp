// The statistics of sump: marginal likelihoods from sampled log likelihoods,
// mean and variance, the potential scale reduction factor over runs, and the
// sorts of one column of a sample matrix.
#include <cmath>
#include <cstdlib>

#include "numeric/numeric.h"
#include "summary/summary.h"

// Reduces single columns of a row-major sample matrix, in which row i of a column sits at i *
// numColumns + column, to likelihood estimates, moments and a convergence measure, or sorts them
// in place. The marginal likelihoods read the smallest value from the first row and the largest
// from the last, so their column must be in ascending order beforehand. The scale reduction factor
// instead needs each run's rows together in one block, an arrangement that sorting over all rows
// destroys.
int EstimateMarginalLikelihood(const double *values, int numRows, int numColumns, int column, double *arithMean,
                               double *harmMean)
{
    if (numRows < 1) {
        *arithMean = *harmMean = 0.0;
        return 0;
    }
    const size_t stride = (size_t)numColumns;
    const double largest = values[(size_t)(numRows - 1) * stride + column];
    const double smallest = values[column];
    int leftOut = 0;

    // The mean of the likelihoods, scaled by the largest: values more than
    // 200 log units below it would underflow and are left out.
    double b = largest - 100.0;
    double m = 0.0;
    int k = 0;
    for (int i = 0; i < numRows; i++) {
        double x = values[(size_t)i * stride + column];
        // With a largest value of -1000, b is -1100: the top row adds exp(100), a row at -1200
        // adds exp(-100), and one at -1201 is skipped. The largest row passes this test itself, so
        // the log below gets a positive mean.
        if (x - b < -100.0) {
            leftOut = 1;
            continue;
        }
        double e = exp(x - b);
        k++;
        m = k == 1 ? e : m + (e - m) / k;
    }
    *arithMean = b + log(m);

    // The harmonic mean, scaled by the smallest likewise.
    double e0 = -smallest - 100.0;
    double g = 0.0;
    k = 0;
    for (int i = 0; i < numRows; i++) {
        double x = values[(size_t)i * stride + column];
        if (-x - e0 < -100.0) {
            leftOut = 1;
            continue;
        }
        double e = exp(-x - e0);
        k++;
        g = k == 1 ? e : g + (e - g) / k;
    }
    *harmMean = -log(g) - e0;
    return leftOut;
}

void MeanVariance(const double *values, int numRows, int numColumns, int column, double *mean, double *variance)
{
    double m = 0.0, sum = 0.0;
    // The mean and the sum of squared deviations are updated together, without a second pass. For
    // the values 1 and 3 the mean goes 1, 2 and the sum 0, 2, which gives a variance of 2.
    for (int k = 1; k <= numRows; k++) {
        double x = values[(size_t)(k - 1) * (size_t)numColumns + column];
        double d = x - m;
        m += d / k;
        sum += d * (x - m);
    }
    *mean = m;
    *variance = numRows > 1 ? sum / (numRows - 1) : 0.0;
}

double PotentialScaleReduction(const double *values, int numRows, int numColumns, int numRuns, int column)
{
    if (numRows < 1 || numRuns < 2)
        return -1.0;
    double sumWithin = 0.0;
    double meanOfMeans = 0.0, between = 0.0;
    for (int k = 1; k <= numRuns; k++) {
        const double *block = values + (size_t)(k - 1) * (size_t)numRows * (size_t)numColumns;
        double m = 0.0, s = 0.0;
        for (int i = 1; i <= numRows; i++) {
            double x = block[(size_t)(i - 1) * (size_t)numColumns + column];
            double d = x - m;
            m += d / i;
            s += d * (x - m);
        }
        sumWithin += s;
        double d = m - meanOfMeans;
        meanOfMeans += d / k;
        between += d * (m - meanOfMeans);
    }
    double m = numRuns;
    double n = numRows;
    double w = sumWithin / (m * (n - 1.0));
    // One row per run makes w 0/0, which is not a number; the negated test catches that as well as
    // a zero variance within the runs.
    if (!(w > 0.0))
        return -1.0;
    return sqrt((between / (m - 1.0)) / w * (m + 1.0) / m + (n - 1.0) / n);
}

void SortDoubles(double *a, int left, int right)
{
    while (left < right) {
        double pivot = a[(left + right) / 2];
        int i = left, j = right;
        while (i <= j) {
            while (a[i] < pivot && i < right)
                i++;
            while (a[j] > pivot && j > left)
                j--;
            if (i <= j) {
                double t = a[i];
                a[i] = a[j];
                a[j] = t;
                i++;
                j--;
            }
        }
        // Just the left part recurses; the loop goes on with the right part from i. Values equal
        // to the pivot stop both scans and are swapped, so i and j still move on.
        if (left < j)
            SortDoubles(a, left, j);
        left = i;
    }
}

int SortColumn(double *values, int numRows, int numColumns, int column)
{
    if (numRows < 1)
        return 0;
    double *scratch = (double *)malloc((size_t)numRows * sizeof(double));
    if (scratch == nullptr) {
        LogPrint("%s   Problem allocating tempParamValues\n", indent);
        return 1;
    }
    for (int i = 0; i < numRows; i++)
        scratch[i] = values[(size_t)i * (size_t)numColumns + column];
    SortDoubleArray(scratch, numRows);
    for (int i = 0; i < numRows; i++)
        values[(size_t)i * (size_t)numColumns + column] = scratch[i];
    free(scratch);
    return 0;
}

int SortAllColumns(double *values)
{
    if (numSampleRows < 1)
        return 0;
    double *scratch = (double *)malloc((size_t)numSampleRows * sizeof(double));
    if (scratch == nullptr) {
        LogPrint("%s   Problem allocating tempParamValues\n", indent);
        return 1;
    }
    // One scratch buffer serves the columns in turn. Each is sorted on its own, so the values of a
    // row no longer belong together afterwards.
    for (int j = 0; j < numSampleColumns; j++) {
        for (int i = 0; i < numSampleRows; i++)
            scratch[i] = values[(size_t)i * (size_t)numSampleColumns + j];
        SortDoubles(scratch, 0, numSampleRows - 1);
        for (int i = 0; i < numSampleRows; i++)
            values[(size_t)i * (size_t)numSampleColumns + j] = scratch[i];
    }
    free(scratch);
    return 0;
}
