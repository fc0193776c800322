// Reweighting of characters: one row of pattern weights per heat position,
// the heated rows reweighted at random when the mcmc setting Reweight asks
// for it.
#include "likelihood/likelihood.h"
#include "mcmc/mcmc.h"
#include "numeric/numeric.h"

#include <cstdlib>
#include <vector>

// One draw of a pattern: every site of the matrix has the same chance. A
// draw that rounding leaves past the last pattern takes the last pattern
// with weight.
static int DrawPattern(const float *w0, int n, float oneOverTotal)
{
    // The running sum below is the upper edge of pattern k's share of the unit interval. With
    // weights 3, 1 and 2 the edges are 0.5, 0.667 and 1.0, so u = 0.6 picks pattern 1. A pattern
    // of weight zero adds nothing to the sum and so is not picked in the loop.
    double u = RandomNumber(&swapSeed);
    double sum = 0.0;
    int lastWithWeight = 0;
    for (int k = 0; k < n; k++) {
        if (w0[k] > 0.0f)
            lastWithWeight = k;
        sum += (double)w0[k] * (double)oneOverTotal;
        if (sum > u)
            return k;
    }
    return lastWithWeight;
}

// Row 0 is the reference and is only read here. Rows 1 and up are overwritten from it before they
// are changed, so row 0 must hold its final weights before the call. Returns 0 on success and 1
// after a logged problem.
int ReweightCharacters()
{
    if (allocFlags[40] == 0 || numSitesOfPat == nullptr) {
        LogPrint("%s   numSitesOfPat is not allocated\n", indent);
        return 1;
    }
    int rows = chainParams.numChains;
    int n = numCompressedChars;
    size_t size = (size_t)rows * n * sizeof(float);
    // Asking for at least one byte keeps a null result unambiguous: realloc with size zero may
    // return null without having failed.
    float *grown = (float *)realloc(numSitesOfPat, size > 0 ? size : 1);
    if (grown == nullptr) {
        LogPrint("%s   Problem reallocating numSitesOfPat (%d)\n", indent, (int)size);
        // A failed realloc leaves the old block allocated, so it is released here, and the pointer
        // and the flag are cleared together to agree that nothing is held.
        free(numSitesOfPat);
        numSitesOfPat = nullptr;
        allocFlags[40] = 0;
        return 1;
    }
    numSitesOfPat = grown;
    // Taken after the realloc, which may have moved the block.
    const float *w0 = numSitesOfPat;
    for (int r = 1; r < rows; r++)
        for (int k = 0; k < n; k++)
            numSitesOfPat[(size_t)r * n + k] = w0[k];
    if (rows == 1)
        return 0;

    double decrease = chainParams.weightDecrease;
    double increase = chainParams.weightIncrease;
    float increment = (float)chainParams.weightIncrement;
    int reweighting = decrease + increase > 0.0001;
    if (reweighting) {
        LogPrint("%s   Reweighting of characters characters for chains 1 to %d\n", indent, rows);
        if (adgammaInUse == 1) {
            LogPrint("%s   Reweighting of characters is not allowed with an autocorrelated gamma model\n", indent);
            return 1;
        }
    }

    int total = 0;
    for (int k = 0; k < n; k++)
        total += (int)w0[k];
    // The settings are percentages of the total weight, and the cast drops the fraction: 10
    // percent of 255 sites gives 25, not 25.5.
    int numDecrease = (int)(total * decrease * 0.01);
    int numIncrease = (int)(total * increase * 0.01);
    if (reweighting) {
        LogPrint("%s      Decreasing weight of %d characters\n", indent, numDecrease);
        LogPrint("%s      Increasing weight of %d characters\n", indent, numIncrease);
    }
    if (numDecrease == 0 && numIncrease == 0)
        return 0;

    std::vector<int> decreased, increased;
    try {
        decreased.assign(n, 0);
        increased.assign(n, 0);
    } catch (const std::bad_alloc &) {
        LogPrint("%s   Problem reallocating increased (%d)\n", indent, (int)(2 * n * sizeof(int)));
        return 1;
    }
    float oneOverTotal = 1.0f / (float)total;
    for (int r = 1; r < rows; r++) {
        float *w = numSitesOfPat + (size_t)r * n;
        for (int k = 0; k < n; k++) {
            decreased[k] = 0;
            increased[k] = 0;
        }
        for (int x = 0; x < numDecrease; x++) {
            // A draw is repeated until it hits a pattern with sites left to take. A pattern of
            // weight 3 accepts three decreases in a row and rejects the fourth.
            int k;
            do
                k = DrawPattern(w0, n, oneOverTotal);
            while (!(decreased[k] < w0[k]));
            decreased[k]++;
            w[k] -= increment;
            // Possible when the increment is above 1: weight 1 less 1.5 is -0.5, which ends the
            // call.
            if (w[k] < 0.0f) {
                LogPrint("%s   Problem reweighting characters\n", indent);
                return 1;
            }
        }
        for (int x = 0; x < numIncrease; x++) {
            // Increases share the same allowance as the decreases: weight 3 with two decreases has
            // room for one increase.
            int k;
            do
                k = DrawPattern(w0, n, oneOverTotal);
            while (!(increased[k] + decreased[k] < w0[k]));
            increased[k]++;
            w[k] += increment;
            if (w[k] < 0.0f) {
                LogPrint("%s   Problem reweighting characters\n", indent);
                return 1;
            }
        }
    }
    return 0;
}
