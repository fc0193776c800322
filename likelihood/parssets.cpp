// The parsimony state sets of a run: per chain a row pointer for every node,
// the tips sharing the rows of the parsimony matrix (compacted to the
// divisions that have sets), the interior nodes two rows each; and the
// per-node parsimony lengths in two spaces.
#include "likelihood/likelihood.h"

#include "mcmc/mcmc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Sets up and releases the memory in which the Fitch passes work. InitParsSets sizes the blocks
// from the divisions that have sets, packs the tip matrix, rewrites the division offsets to match,
// and then points each chain's rows into the blocks. It therefore needs modelInfo and parsMatrix
// to be filled in first. Readers combine a node's row pointer, its current-space bit and the
// division's offset, so row sizes and offsets must change together. FreeParsSets returns the
// pointers to null, which the parsimony code takes as having no sets.
unsigned ***parsSets = nullptr;
float **parsNodeLens = nullptr;
// The distance between the two length spaces of a chain; Likelihood_Pars adds it when a node's bit
// is 1.
int parsNodeLenRowSize = 0;
// One row per interior node, shared by all chains, for lengths that must leave a chain's own rows
// untouched.
unsigned *parsScratchSets = nullptr;
float *parsScratchCounts = nullptr;

namespace {

// These three own the memory behind the row pointers. Tip rows point into parsMatrix instead,
// which is not freed here.
unsigned *parsSetBlock = nullptr;
unsigned **parsSetNodes = nullptr;
float *parsNodeLenBlock = nullptr;

// Every loop of InitParsSets must apply this same test, or the offsets would no longer add up to
// the row size.
inline bool HasParsSets(const ModelInfo *m)
{
    return m->parsModel == 1 || m->parsSetsNeeded == 1;
}

// A product that overflows gives null, so the caller handles it like a failed allocation instead
// of receiving a block that is too small.
void *AllocCount(uint64_t a, uint64_t b, uint64_t c, size_t elementSize)
{
    uint64_t total;
    if (__builtin_mul_overflow(a, b, &total) || __builtin_mul_overflow(total, c, &total) ||
        __builtin_mul_overflow(total, (uint64_t)elementSize, &total) || total > (uint64_t)SIZE_MAX)
        return nullptr;
    return AllocZeroed((size_t)total);
}

} // namespace

int InitParsSets()
{
    const int n = numLocalTaxa;
    int64_t words = 0, lengths = 0;
    for (int d = 0; d < numCurrentDivisions; d++) {
        const ModelInfo *m = &modelInfo[d];
        if (!HasParsSets(m))
            continue;
        words += (int64_t)m->numChars * m->nParsIntsPerSite;
        // A tree has n tips and up to n - 1 interior nodes: 5 taxa give 9 lengths per division.
        lengths += 2 * n - 1;
    }
    // Success with nothing allocated: parsSets stays null.
    if (words == 0)
        return 0;

    LogPrint("%s   Allocating space for parsimony sets\n", indent);
    // Allocating again would overwrite the pointers and lose the earlier blocks.
    if (allocFlags[67] == 1) {
        LogPrint("%s   Space for parsimony state sets not free in InitParsSets\n", indent);
        return 1;
    }
    const uint64_t K = (uint64_t)numLocalChains;
    parsSetBlock = (unsigned *)AllocCount(K, (uint64_t)words, (uint64_t)(n - 1) * 2, sizeof(unsigned));
    parsSetNodes = (unsigned **)AllocCount(K, (uint64_t)(2 * n - 1), 1, sizeof(unsigned *));
    parsSets = (unsigned ***)AllocCount(K, 1, 1, sizeof(unsigned **));
    parsNodeLenBlock = (float *)AllocCount(K, (uint64_t)lengths, 2, sizeof(float));
    parsNodeLens = (float **)AllocCount(K, 1, 1, sizeof(float *));
    parsScratchSets = (unsigned *)AllocCount((uint64_t)words, (uint64_t)(n - 1), 1, sizeof(unsigned));
    parsScratchCounts = (float *)AllocCount((uint64_t)words, 1, 1, sizeof(float));
    // Both totals are later stored as int, so larger ones count as failure too. Some blocks may
    // already exist, and FreeParsSets accepts the null ones among them.
    if (parsSetBlock == nullptr || parsSetNodes == nullptr || parsSets == nullptr || parsNodeLenBlock == nullptr ||
        parsNodeLens == nullptr || parsScratchSets == nullptr || parsScratchCounts == nullptr ||
        lengths > INT32_MAX || words > INT32_MAX) {
        FreeParsSets();
        LogPrint("%s   Problem allocating parsimony state sets\n", indent);
        return 1;
    }
    allocFlags[67] = 1;
    parsNodeLenRowSize = (int)lengths;

    // Compaction in place: the packed rows never overtake the rows they are
    // read from.
    unsigned *to = parsMatrix;
    for (int t = 0; t < n; t++) {
        const unsigned *row = parsMatrix + (size_t)t * parsMatrixRowSize;
        for (int d = 0; d < numCurrentDivisions; d++) {
            const ModelInfo *m = &modelInfo[d];
            if (!HasParsSets(m))
                continue;
            size_t count = (size_t)m->numChars * m->nParsIntsPerSite;
            // Source and target can overlap, which memcpy does not allow.
            memmove(to, row + m->parsMatrixStart, count * sizeof(unsigned));
            to += count;
        }
    }
    // Only now may the row size and the starts change, since the packing loop reads the matrix by
    // the old ones.
    parsMatrixRowSize = (int)words;
    int wordOffset = 0, lengthOffset = 0;
    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelInfo *m = &modelInfo[d];
        if (!HasParsSets(m))
            continue;
        // With one word per site, divisions of 100 and 30 characters around one without sets get
        // the ranges 0 to 100 and 100 to 130.
        m->parsMatrixStart = wordOffset;
        wordOffset += m->numChars * m->nParsIntsPerSite;
        m->parsMatrixStop = wordOffset;
        m->parsNodeLenStart = lengthOffset;
        lengthOffset += 2 * n - 1;
    }

    const uint64_t W = (uint64_t)words;
    for (uint64_t c = 0; c < K; c++) {
        parsSets[c] = parsSetNodes + c * (2 * n - 1);
        // All chains share these rows. A tip has no second row, so its space bit must stay 0 or
        // ParsRow would read past its own row.
        for (int t = 0; t < n; t++)
            parsSets[c][t] = parsMatrix + (size_t)t * W;
        // For n = 5, W = 100, chain 1 and node 6 the offset is 800 + 200 = 1000, with the node's
        // second row at 1100.
        for (int u = n; u < 2 * n - 1; u++)
            parsSets[c][u] = parsSetBlock + c * W * (n - 1) * 2 + (uint64_t)(u - n) * 2 * W;
        parsNodeLens[c] = parsNodeLenBlock + c * 2 * (uint64_t)lengths;
    }
    return 0;
}

// Can be called repeatedly or after a partial allocation, as free ignores null. The tip matrix
// stays packed.
void FreeParsSets()
{
    free(parsSetBlock);
    free(parsSetNodes);
    free(parsSets);
    free(parsNodeLenBlock);
    free(parsNodeLens);
    free(parsScratchSets);
    free(parsScratchCounts);
    parsScratchSets = nullptr;
    parsScratchCounts = nullptr;
    parsSetBlock = nullptr;
    parsSetNodes = nullptr;
    parsSets = nullptr;
    parsNodeLenBlock = nullptr;
    parsNodeLens = nullptr;
}
