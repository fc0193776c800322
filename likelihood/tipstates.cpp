// The tip data of a run: the parsimony (bit-set) matrix and the tip states
// with the partial-ambiguity flags.
#include "likelihood/likelihood.h"
#include "model/model.h"

#include <cstdlib>
#include <cstring>

// Turns the compressed character codes of each local taxon into two tip representations.
// CreateParsMatrix writes one row per taxon of bit sets, a set bit for each state the tip allows,
// and records in modelInfo where each division's words start. SetupTermState then reads those bits
// back and gives each unambiguous or wholly ambiguous character an integer offset, so it has to
// run after CreateParsMatrix. The arrays are globals guarded by allocFlags 35 to 37: a set-up
// function refuses to run while its flag is set.
void FreeParsMatrix()
{
    free(parsMatrix);
    parsMatrix = nullptr;
}

void FreeTermState()
{
    free(termState);
    termState = nullptr;
}

void FreeIsPartAmbig()
{
    free(isPartAmbig);
    isPartAmbig = nullptr;
}

// A nucleotide code as its four bits; missing data and gaps allow all four.
static unsigned NucleotideBits(int code)
{
    if (code == MISSING || code == GAP)
        return 15u;
    return (unsigned)code & 15u;
}

// Works in two passes, because the row length is the sum over all divisions and must be known
// before the matrix can be allocated. Returns 1 on failure; after an unrecognized format the
// partly filled matrix stays allocated with its flag set.
int CreateParsMatrix()
{
    int rowSize = 0;
    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelInfo *mi = &modelInfo[d];
        const ModelParams *mp = &modelParams[d];
        LogPrint("%s   Creating parsimony (bitset) matrix for division %d\n", indent, d + 1);
        // One word holds 32 states, so 20 states take 20 / 32 + 1 = 1 word and 61 states take 2.
        // Continuous characters always take two words, one per threshold.
        if (mp->dataType == CONTINUOUS)
            mi->nParsIntsPerSite = 2;
        else
            mi->nParsIntsPerSite = mp->numModelStates / 32 + 1;
        mi->parsMatrixStart = rowSize;
        rowSize += mi->numChars * mi->nParsIntsPerSite;
        mi->parsMatrixStop = rowSize;
    }
    parsMatrixRowSize = rowSize;

    if (allocFlags[35] == 1) {
        LogPrint("%s   parsMatrix not free in CreateParsMatrix\n", indent);
        return 1;
    }
    parsMatrix = (unsigned *)AllocZeroed((size_t)numLocalTaxa * (rowSize > 0 ? rowSize : 1) * sizeof(unsigned));
    if (parsMatrix == nullptr) {
        LogPrint("%s   Problem allocating parsMatrix\n", indent);
        return 1;
    }
    allocFlags[35] = 1;

    for (int d = 0; d < numCurrentDivisions; d++) {
        const ModelInfo *mi = &modelInfo[d];
        const ModelParams *mp = &modelParams[d];
        int s = mp->numModelStates;
        int words = mi->nParsIntsPerSite;
        for (int t = 0; t < numLocalTaxa; t++) {
            const int *codes = compMatrix + (size_t)t * compMatrixRowSize;
            unsigned *row = parsMatrix + (size_t)t * parsMatrixRowSize;
            for (int c = 0; c < mi->numChars; c++) {
                unsigned *w = row + mi->parsMatrixStart + c * words;
                int col = mi->compMatrixStart + c * mi->nCharsPerSite;
                if (mp->dataType == CONTINUOUS) {
                    int v = codes[col];
                    // Two binary characters stand for three ordered classes: 200 gives {2, 2}, 500
                    // gives {1, 2} and 900 gives {1, 1}. Neighbouring classes differ in one word,
                    // the outer two in both.
                    w[0] = v > 333 ? 1u : 2u;
                    w[1] = v > 666 ? 1u : 2u;
                } else if (mi->nCharsPerSite == 1 && words == 1) {
                    int code = codes[col];
                    // A code in this branch is already a bit set and is copied as it is. Missing
                    // data and gaps allow every state: with s = 4 the word is 15.
                    if (code == MISSING || code == GAP)
                        w[0] = s >= 32 ? ~0u : (1u << s) - 1u;
                    else
                        w[0] = (unsigned)code;
                } else if ((mp->dataType == DNA || mp->dataType == RNA) && mi->nCharsPerSite == 2) {
                    unsigned first = NucleotideBits(codes[col]), second = NucleotideBits(codes[col + 1]);
                    // The pair (i, j) is state 4 * i + j. A first set of 1 and a second of 4 give
                    // bit 2 alone; a missing first base with a second set of 1 gives bits 0, 4, 8
                    // and 12.
                    for (int i = 0; i < 4; i++)
                        for (int j = 0; j < 4; j++)
                            if (((first >> i) & 1u) && ((second >> j) & 1u))
                                w[0] |= 1u << (4 * i + j);
                } else if ((mp->dataType == DNA || mp->dataType == RNA) && mi->nCharsPerSite == 3) {
                    unsigned n1 = NucleotideBits(codes[col]), n2 = NucleotideBits(codes[col + 1]),
                             n3 = NucleotideBits(codes[col + 2]);
                    int state = 0;
                    for (int i = 0; i < 4; i++) {
                        for (int j = 0; j < 4; j++) {
                            for (int k = 0; k < 4; k++) {
                                // Skipped triplets take no state number, so the states after them
                                // move down by one. The count must advance for triplets the tip
                                // does not allow as well, or later bits would land on the wrong
                                // state; state 40 is bit 8 of word 1.
                                if (mp->codonAminoAcid[16 * i + 4 * j + k] == 21)
                                    continue;
                                if (((n1 >> i) & 1u) && ((n2 >> j) & 1u) && ((n3 >> k) & 1u))
                                    w[state / 32] |= 1u << (state % 32);
                                state++;
                            }
                        }
                    }
                } else {
                    LogPrint("%s   Unrecognized data format during bitset compression\n", indent);
                    return 1;
                }
            }
        }
    }
    return 0;
}

// Rebuilds each character's state from the bits in parsMatrix. Continuous divisions are passed
// over: their entries stay 0 and their isPartAmbig pointer is not set here.
int SetupTermState()
{
    if (allocFlags[36] == 1 || allocFlags[37] == 1) {
        LogPrint("%s   termState or isPartAmbig is not free in SetupTermState\n", indent);
        return 1;
    }
    int n = numLocalTaxa;
    int p = numCompressedChars;
    termState = (int *)AllocZeroed((size_t)(p > 0 ? p : 1) * n * sizeof(int));
    if (termState == nullptr) {
        LogPrint("%s   Problem allocating termState\n", indent);
        return 1;
    }
    // Set before the next allocation, so that termState is still marked as held if that one fails.
    allocFlags[36] = 1;
    isPartAmbig = (int *)AllocZeroed((size_t)numCurrentDivisions * n * sizeof(int));
    if (isPartAmbig == nullptr) {
        LogPrint("%s   Problem allocating isPartAmbig\n", indent);
        return 1;
    }
    allocFlags[37] = 1;

    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelInfo *mi = &modelInfo[d];
        const ModelParams *mp = &modelParams[d];
        if (mp->dataType == CONTINUOUS)
            continue;
        mi->isPartAmbig = isPartAmbig + (size_t)d * n;
        int s = mp->numModelStates;
        for (int t = 0; t < n; t++) {
            const unsigned *row = parsMatrix + (size_t)t * parsMatrixRowSize;
            for (int c = 0; c < mi->numChars; c++) {
                const unsigned *w = row + mi->parsMatrixStart + c * mi->nParsIntsPerSite;
                int count = 0, state = -1;
                for (int i = 0; i < s; i++) {
                    if ((w[i / 32] >> (i % 32)) & 1u) {
                        count++;
                        state = i;
                    }
                }
                // The value is a state number times the state count. With four states, bit 2 alone
                // gives 8 and all four bits give 16, one step past the last state. Any other set
                // leaves the entry at 0, the same as state 0, so the taxon's flag for the division
                // has to be consulted before the entry is believed.
                int *term = termState + (size_t)t * p + mi->compCharStart + c;
                if (count == 1)
                    *term = state * mi->numModelStates;
                else if (count == s)
                    *term = s * mi->numModelStates;
                else
                    mi->isPartAmbig[t] = 1;
            }
        }
    }
    return 0;
}
