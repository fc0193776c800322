// Sorting of double arrays.
#include "numeric/numeric.h"

#include <algorithm>
#include <cmath>

void SortDoubleArray(double *a, int n)
{
    if (a == nullptr || n < 2)
        return;
    // Ascending; values that are not numbers (which no ordering holds) go last,
    // so that the sort is always well defined.
    std::sort(a, a + n, [](double x, double y) {
        if (std::isnan(x))
            return false;
        return std::isnan(y) || x < y;
    });
}
