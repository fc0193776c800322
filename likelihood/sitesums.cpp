// The site sums of the last step of a division's log likelihood: per
// character, the values of the first child of the root summed over the
// categories and states with the state frequencies, and the log likelihood
// the sums give with invariable sites, scalers and pattern weights. The sums
// go through the selected kernel set; the logarithms and the sum over the
// characters are always this file's scalar code.
#include "likelihood/likelihood.h"

#include <cmath>

namespace {

// Characters whose sums are held at a time.
constexpr int SUM_BLOCK = 256;

} // namespace

// The reference kernel. It writes one raw sum per character, without scalers, pattern weights or
// the 1 / nCats factor, which its callers apply.
void SiteSumsKernel(int nChars, int nCats, int n, const float *cl, const double *freq, const double *catWeights,
                    double *like)
{
    for (int c = 0; c < nChars; c++, cl += (size_t)nCats * n) {
        double sum = 0.0;
        // Without category weights a single sum runs on across the categories. The order of the
        // additions affects rounding, so a change here must be made in the vector twins too.
        if (catWeights == nullptr) {
            for (int k = 0; k < nCats; k++)
                for (int i = 0; i < n; i++)
                    sum += cl[k * n + i] * freq[i];
        } else {
            for (int k = 0; k < nCats; k++) {
                double catLike = 0.0;
                for (int i = 0; i < n; i++)
                    catLike += cl[k * n + i] * freq[i];
                sum += catWeights[k] * catLike;
            }
        }
        like[c] = sum;
    }
}

// Returns -1 when all characters are summed, or the index of the first one below LIKE_EPSILON; lnL
// then holds only the characters before it.
int SumGammaInvarLnL(int nChars, int nCats, int n, const float *cl, const double *freq, const double *phi,
                     const double *inv, const float *scalers, const float *weights, double *lnL, double *badLike)
{
    *lnL = 0.0;
    double like[SUM_BLOCK];
    // The weight of one gamma category, after the invariable share is taken off: four categories
    // and phi = 0.2 give 0.8 / 4 = 0.2.
    double f = phi == nullptr ? 1.0 / nCats : (1.0 - *phi) / nCats;
    for (int c0 = 0; c0 < nChars; c0 += SUM_BLOCK) {
        int nb = nChars - c0 < SUM_BLOCK ? nChars - c0 : SUM_BLOCK;
        likeKernels.sums(nb, nCats, n, cl + (size_t)c0 * nCats * n, freq, nullptr, like);
        for (int b = 0; b < nb; b++) {
            int c = c0 + b;
            double site = f * like[b];
            // Tests the variable part alone, before the invariable part is added.
            if (site < LIKE_EPSILON) {
                *badLike = site;
                return c;
            }
            if (phi == nullptr) {
                *lnL += (std::log(site) + scalers[c]) * weights[c];
                continue;
            }
            const double *v = inv + (size_t)c * n;
            double invar = 0.0;
            for (int i = 0; i < n; i++)
                invar += v[i] * freq[i];
            invar *= *phi;
            double s = scalers[c];
            double t;
            // invar is on the true scale and site on the scaled one, so invar is divided by exp(s)
            // before the two are added, and s is restored after the log. For a very negative s
            // that quotient could overflow, so one part is used alone: at s = -300 and invar =
            // 0.01 the variable part is negligible and the result is log(0.01). Without a usable
            // invar the scaled site is used.
            if (s >= -200.0)
                t = std::log(invar / std::exp(s) + site) + s;
            else if (invar > 1e-70)
                t = std::log(invar);
            else
                t = std::log(site) + s;
            *lnL += t * weights[c];
        }
    }
    return -1;
}

int SumOmegaMixLnL(int nChars, int nOmegas, int n, const float *cl, const double *freq, const double *rho,
                   const float *scalers, const float *weights, double *lnL, double *badLike)
{
    *lnL = 0.0;
    double like[SUM_BLOCK];
    for (int c0 = 0; c0 < nChars; c0 += SUM_BLOCK) {
        int nb = nChars - c0 < SUM_BLOCK ? nChars - c0 : SUM_BLOCK;
        // rho goes in as the category weights, so like is already the full scaled site likelihood.
        likeKernels.sums(nb, nOmegas, n, cl + (size_t)c0 * nOmegas * n, freq, rho, like);
        for (int b = 0; b < nb; b++) {
            int c = c0 + b;
            if (like[b] < LIKE_EPSILON) {
                *badLike = like[b];
                return c;
            }
            *lnL += (std::log(like[b]) + scalers[c]) * weights[c];
        }
    }
    return -1;
}

// Dummy characters come first in cl and scalers, and their summed probability corrects for
// patterns that cannot be observed. Returns as SumGammaInvarLnL does, and -2 when the correction
// itself fails.
int SumRestrictionLnL(int nChars, int nDummies, int nCats, const float *cl, const double *freq, const float *scalers,
                      const float *weights, int numUncompressedChars, double *lnL, double *badLike)
{
    *lnL = 0.0;
    double like[SUM_BLOCK];
    double f = 1.0 / nCats;
    double unobserved = 0.0;
    for (int c0 = 0; c0 < nDummies; c0 += SUM_BLOCK) {
        int nb = nDummies - c0 < SUM_BLOCK ? nDummies - c0 : SUM_BLOCK;
        likeKernels.sums(nb, nCats, 2, cl + (size_t)c0 * nCats * 2, freq, nullptr, like);
        for (int b = 0; b < nb; b++)
            unobserved += std::exp((double)scalers[c0 + b]) * (f * like[b]);
    }
    double observed = 1.0 - unobserved;
    // Checked before the real characters are summed, since its logarithm is needed at the end.
    // Likelihood_Standard raises such a value to the bound and goes on, whereas this stops.
    if (observed < LIKE_EPSILON) {
        *badLike = observed;
        return -2;
    }
    // Starts after the dummies, but c still counts from the division's first character, so scalers
    // and weights need no shift.
    for (int c0 = nDummies; c0 < nChars; c0 += SUM_BLOCK) {
        int nb = nChars - c0 < SUM_BLOCK ? nChars - c0 : SUM_BLOCK;
        likeKernels.sums(nb, nCats, 2, cl + (size_t)c0 * nCats * 2, freq, nullptr, like);
        for (int b = 0; b < nb; b++) {
            int c = c0 + b;
            double site = f * like[b];
            if (site < LIKE_EPSILON) {
                *badLike = site;
                return c;
            }
            *lnL += (std::log(site) + scalers[c]) * weights[c];
        }
    }
    *lnL -= std::log(observed) * numUncompressedChars;
    return -1;
}
