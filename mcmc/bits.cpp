// Operations on taxon bit sets: arrays of 32-bit words in which taxon i is
// bit i mod 32 of word i / 32. The chain's constraints and the summaries of
// sampled trees share them.
#include "mcmc/mcmc.h"

void FlipBits(int *a, int n, int *b)
{
    for (int i = 0; i < n; i++)
        a[i] = (int)((unsigned)a[i] ^ (unsigned)b[i]);
}

int IsPartCompatible(int *a, int *b, int n)
{
    int disjoint = 1;
    for (int i = 0; i < n; i++)
        if (((unsigned)a[i] & (unsigned)b[i]) != 0u) {
            disjoint = 0;
            break;
        }
    if (disjoint)
        return 1;
    return IsPartSubset(a, b, n);
}

int IsPartSubset(int *a, int *b, int n)
{
    for (int i = 0; i < n; i++)
        if (((unsigned)a[i] | (unsigned)b[i]) != (unsigned)b[i])
            return 0;
    return 1;
}
