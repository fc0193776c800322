// Storage of the likelihood computation of a run: the terminal and
// invariable-site conditional likelihoods shared by all chains, and the
// per-chain rows of conditional likelihoods, scalers, transition
// probabilities, eigen systems and rate-category probabilities.
//
// Every size is computed in 64 bits: a product that no allocation could
// hold is reported as the allocation failure it would be, never wrapped.
#include "likelihood/likelihood.h"

#include "mcmc/mcmc.h"
#include "model/model.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// Sizes are worked out division by division as running offsets into a row, then large flat blocks
// are allocated and pointer tables are set into them, so kernels reach data by chain, node and
// division start. InitTermCondLikes must run before InitChainCondLikes, which reads the row size
// and tip block it leaves behind. An allocFlags entry marks a group as held, and the Init
// functions refuse to allocate over a marked one. The Free functions release memory and reset
// pointers but leave the flags alone, so the caller has to clear them before the next Init.
int condLikeRowSize = 0;
// One row of condLikeRowSize floats per taxon, read by all chains through condLikes.
float *termCondLikes = nullptr;
// Indexed by chain, then node. The first numLocalTaxa entries point into termCondLikes, the rest
// into the chain's own part of condLikeBlock.
float ***condLikes = nullptr;
// Per chain, two consecutive runs of numCompressedChars floats.
float **siteScalers = nullptr;
// Per chain, two runs of numCompressedChars floats for each interior node, in node order starting
// at node numLocalTaxa.
float **nodeScalers = nullptr;
// preLikes owns the memory. The other two point into the same block and must not be freed
// themselves.
float *preLikes = nullptr, *preLikesR = nullptr, *preLikesA = nullptr;
double **rateProbs = nullptr;
int rateProbRowSize = 0;
double *invCondLikes = nullptr;
float *ancStateCondLikes = nullptr;

namespace {

// These pointers own the flat blocks behind the public tables. A table entry points inside a
// block, so memory is released through these, not through the entries.
float *condLikeBlock = nullptr;
float **condLikeNodes = nullptr;
float *siteScalerBlock = nullptr;
float *nodeScalerBlock = nullptr;
float *tiProbBlock = nullptr;
double *cijkBlock = nullptr;
double *rateProbBlock = nullptr;

// The bytes of count elements of elementSize, with count a product of
// factors; false when the product does not fit a size.
bool BytesOf(std::initializer_list<uint64_t> factors, size_t elementSize, size_t *bytes)
{
    // Starting from the element size puts that multiplication under the same overflow check as the
    // factors. A negative int cast to uint64_t by a caller becomes huge, so it normally ends as a
    // failed allocation too.
    uint64_t total = elementSize;
    for (uint64_t f : factors)
        if (__builtin_mul_overflow(total, f, &total))
            return false;
    // Matters where size_t is narrower than 64 bits; there the cast below would otherwise drop the
    // high bits.
    if (total > (uint64_t)SIZE_MAX)
        return false;
    *bytes = (size_t)total;
    return true;
}

void *AllocArray(std::initializer_list<uint64_t> factors, size_t elementSize)
{
    // A null result covers both an oversized product and a refused allocation, so callers need a
    // single test.
    size_t bytes;
    if (!BytesOf(factors, elementSize, &bytes))
        return nullptr;
    return AllocZeroed(bytes);
}

void PrintOutOfMemory(const char *what)
{
    LogPrint("%s   The program ran out of memory while trying to allocate\n", indent);
    LogPrint("%s   the %s for the chain. Please try\n", indent, what);
    LogPrint("%s   allocating more memory to the program, or running the\n", indent);
    LogPrint("%s   data on a computer with more memory.\n", indent);
}

inline bool HasCondLikes(const ModelInfo *m)
{
    // Continuous divisions and those with parsModel 1 take no part in the tip values or transition
    // matrices.
    return m->dataType != CONTINUOUS && m->parsModel != 1;
}

bool IsEqualStandard(const ModelInfo *m)
{
    // A missing frequency parameter counts as equal frequencies. TiProbs_Standard makes the same
    // test, and the two must agree or its matrices would not fit the size computed here.
    return m->stateFreq == nullptr || m->stateFreq->paramSubtype == SYMPI_EQUAL;
}

// Floats of one standard character of k states in a node's row.
inline int64_t StandardCharSize(const ModelInfo *m, int k)
{
    // Only two-state characters are multiplied by the beta categories. With 4 gamma and 5 beta
    // categories, k = 2 takes 2 * 4 * 5 = 40 floats, while k = 3 takes 12.
    int64_t size = (int64_t)k * m->numGammaCats;
    return k == 2 ? size * m->numBetaCats : size;
}

// Floats of the division's transition probabilities of one node.
int64_t TiProbSize(const ModelInfo *m)
{
    if (!HasCondLikes(m))
        return 0;
    int64_t g = m->numGammaCats;
    if (m->dataType == STANDARD) {
        int64_t size = 0;
        // Equal frequencies let characters of the same shape share matrices, so a needed shape is
        // counted once however many characters use it. With 4 gamma categories, unordered shapes
        // of 2 and 3 states need 4 * 4 + 4 * 9 = 52 floats.
        if (IsEqualStandard(m)) {
            // isTiNeeded holds the unordered shapes of 2 to 10 states at 0 to 8, then the ordered
            // ones of 3 to 6 states at 9 to 12. TiProbs_Standard writes its blocks in this order.
            for (int k = 2; k <= 10; k++)
                if (m->isTiNeeded[k - 2])
                    size += g * k * k;
            for (int k = 3; k <= 6; k++)
                if (m->isTiNeeded[k + 6])
                    size += g * k * k;
            // Entries 13 to 17. Their space comes after the other two groups, so it does not move
            // the offsets of those.
            for (int k = 2; k <= 6; k++)
                if (m->isTiNeeded[k + 11])
                    size += g * k * k;
            return size;
        }
        // All two-state characters share one block, with a 2 x 2 matrix for every pair of beta and
        // gamma category.
        if (m->isTiNeeded[0])
            size += (int64_t)m->numBetaCats * g * 4;
        for (int c = 0; c < m->numChars; c++) {
            int k = m->nStates[c];
            // Characters with more states have matrices of their own, so the size is added per
            // character, even when two have the same state count.
            if (k > 2 && (m->stdType[c] == 0 || m->stdType[c] == 1))
                size += g * k * k;
        }
        return size;
    }
    return (int64_t)m->numTiCats * m->numModelStates * m->numModelStates;
}

// The state word(s) of taxon t at the division's character c.
inline const unsigned *StateWords(const ModelInfo *m, int t, int c)
{
    // The first cast makes the row product 64-bit on 64-bit platforms; in int it could overflow
    // with many taxa and long rows.
    return parsMatrix + (size_t)t * parsMatrixRowSize + m->parsMatrixStart + (size_t)c * m->nParsIntsPerSite;
}

inline bool HasState(const unsigned *w, int i)
{
    // States run on across words of 32 bits: state 35 is bit 3 of the second word.
    return (w[i / 32] >> (i % 32)) & 1u;
}

} // namespace

// ---------------------------------------------------------------------------
// Terminal and invariable-site conditional likelihoods
// ---------------------------------------------------------------------------
int InitTermCondLikes()
{
    // No kernel reads augmented tips: refuse before anything is laid out.
    for (int d = 0; d < numCurrentDivisions; d++) {
        if (!strcmp(modelParams[d].augment, "Yes")) {
            LogPrint("%s   Data augmentation (Augment = Yes, division %d) is not available for the\n", indent,
                     d + 1);
            LogPrint("%s   likelihood; set Augment to No\n", indent);
            return 1;
        }
    }

    int64_t offset = 0;
    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelInfo *m = &modelInfo[d];
        // Set even for divisions that add nothing, so their start is still a valid offset in the
        // row.
        m->condLikeStart = (int)offset;
        if (m->parsModel == 1)
            continue;
        if (m->dataType == STANDARD) {
            for (int c = 0; c < m->numChars; c++)
                offset += StandardCharSize(m, m->nStates[c]);
        } else if (m->dataType != CONTINUOUS) {
            offset += (int64_t)m->numModelStates * m->numOmegaCats * m->numGammaCats * m->numChars;
        }
        // Tested after each division because starts and stops are stored as int; a later test
        // would come after a truncated cast.
        if (offset > INT_MAX) {
            PrintOutOfMemory("tip conditional likelihoods");
            return 1;
        }
        m->condLikeStop = (int)offset;
    }
    condLikeRowSize = (int)offset;
    // Nothing to store is a success. termCondLikes then stays null, and InitChainCondLikes also
    // returns early when the row size is 0.
    if ((int64_t)numLocalTaxa * condLikeRowSize < 1)
        return 0;

    LogPrint("%s   Initializing conditional likelihoods for terminals\n", indent);
    if (adgammaInUse == 1 && InitAdgammaSiteJumps() != 0)
        return 1;

    if (allocFlags[38] == 1) {
        LogPrint("%s   termCondLikes not free in InitTermCondLikes\n", indent);
        return 1;
    }
    termCondLikes = (float *)AllocArray({(uint64_t)numLocalTaxa, (uint64_t)condLikeRowSize}, sizeof(float));
    if (termCondLikes == nullptr) {
        PrintOutOfMemory("tip conditional likelihoods");
        return 1;
    }
    allocFlags[38] = 1;

    for (int d = 0; d < numCurrentDivisions; d++) {
        const ModelInfo *m = &modelInfo[d];
        if (!HasCondLikes(m))
            continue;
        // Each taxon fills exactly the floats counted for the division in the sizing pass, so the
        // two must change together.
        for (int t = 0; t < numLocalTaxa; t++) {
            float *cl = termCondLikes + (size_t)t * condLikeRowSize + m->condLikeStart;
            for (int c = 0; c < m->numChars; c++) {
                const unsigned *w = StateWords(m, t, c);
                int s, repeats;
                if (m->dataType == STANDARD) {
                    s = m->nStates[c];
                    // Dividing the character's size by its states gives the number of category
                    // copies, beta categories included when there are two states.
                    repeats = (int)(StandardCharSize(m, s) / s);
                } else {
                    s = m->numStates;
                    // The observed states are repeated for hidden model states as well as
                    // categories. With 4 states, 8 model states, 1 omega and 4 gamma categories, 8
                    // repeats of 4 give 32 floats, the size counted above. numModelStates must be
                    // a multiple of numStates for this to hold.
                    repeats = (m->numModelStates / s) * m->numOmegaCats * m->numGammaCats;
                }
                // An ambiguous tip has several bits set and gets 1 for each: bits 0 and 2 of four
                // states give 1, 0, 1, 0 in every repeat.
                for (int r = 0; r < repeats; r++)
                    for (int i = 0; i < s; i++)
                        *cl++ = HasState(w, i) ? 1.0f : 0.0f;
            }
        }
    }
    return 0;
}

int InitInvCondLikes()
{
    int64_t count = 0;
    for (int d = 0; d < numCurrentDivisions; d++)
        if (modelInfo[d].pInvar != nullptr)
            count += (int64_t)modelInfo[d].numChars * modelInfo[d].numModelStates;
    // invCondLikes stays null when no division has a proportion of invariable sites.
    if (count == 0)
        return 0;

    LogPrint("%s   Initializing invariable-site conditional likelihoods\n", indent);
    if (allocFlags[50] == 1) {
        LogPrint("%s   invCondLikes not free in InitInvCondLikes\n", indent);
        return 1;
    }
    invCondLikes = (double *)AllocArray({(uint64_t)count}, sizeof(double));
    if (invCondLikes == nullptr) {
        LogPrint("%s   Problem allocating invCondLikes (%lld CldFlt)\n", indent, (long long)count);
        return 1;
    }
    allocFlags[50] = 1;

    double *next = invCondLikes;
    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelInfo *m = &modelInfo[d];
        if (m->pInvar == nullptr)
            continue;
        m->invCondLikeStart = next;
        int n = m->numModelStates;
        // The loop header advances next, so a skipped standard character still moves past its
        // block.
        for (int c = 0; c < m->numChars; c++, next += n) {
            if (m->dataType == STANDARD)
                continue;        // a block of the same size that no kernel reads
            for (int k = 0; k < n; k++) {
                // A state stays possible only if every taxon's set contains it. Tips {A}, {A,G}
                // and {A} give 1 for A and 0 for the others; a site ambiguous in all taxa can have
                // several 1s.
                bool constant = true;
                for (int t = 0; t < numLocalTaxa && constant; t++)
                    constant = HasState(StateWords(m, t, c), k);
                next[k] = constant ? 1.0 : 0.0;
            }
        }
    }
    return 0;
}

void FreeTermCondLikes()
{
    free(termCondLikes);
    termCondLikes = nullptr;
}

void FreeInvCondLikes()
{
    free(invCondLikes);
    invCondLikes = nullptr;
    // Clears the whole division table, not just the current divisions, so no start still points
    // into the freed block after the number of divisions changes.
    for (int d = 0; d < MAX_NUM_DIVS; d++)
        modelInfo[d].invCondLikeStart = nullptr;
}

// ---------------------------------------------------------------------------
// Per-chain storage
// ---------------------------------------------------------------------------
int InitChainCondLikes()
{
    const uint64_t n = (uint64_t)numLocalTaxa;
    const uint64_t K = (uint64_t)numLocalChains;
    const uint64_t P = (uint64_t)numCompressedChars;
    const uint64_t R = (uint64_t)condLikeRowSize;
    // Also keeps the unsigned n - 1 below from wrapping when there are no taxa.
    if (n < 2 || R == 0)
        return 0;
    // Floats of one chain's interior nodes: n - 1 nodes with two rows each. For 4 taxa and a row
    // of 100 that is 600.
    const uint64_t b = (n - 1) * 2 * R;

    LogPrint("%s   Initializing conditional likelihoods for internal nodes\n", indent);

    // Conditional likelihoods of the interior nodes.
    if (allocFlags[44] == 1) {
        LogPrint("%s   Space for chain cond likes not free in InitChainCondLikes\n", indent);
        return 1;
    }
    condLikeBlock = (float *)AllocArray({K, b}, sizeof(float));
    condLikeNodes = (float **)AllocArray({K, 2 * n - 1}, sizeof(float *));
    condLikes = (float ***)AllocArray({K}, sizeof(float **));
    if (condLikeBlock == nullptr || condLikeNodes == nullptr || condLikes == nullptr) {
        // The flag is not set yet, so the partial group is freed here. When a later group fails,
        // those already completed keep their memory and flags.
        FreeChainCondLikes();
        PrintOutOfMemory("conditional likelihoods");
        return 1;
    }
    allocFlags[44] = 1;

    // Site and node scalers.
    if (allocFlags[49] == 1) {
        LogPrint("%s   Space for cond like scalers not free in InitChainCondLikes\n", indent);
        return 1;
    }
    siteScalerBlock = (float *)AllocArray({K, 2, P}, sizeof(float));
    siteScalers = (float **)AllocArray({K}, sizeof(float *));
    nodeScalerBlock = (float *)AllocArray({K, n - 1, 2, P}, sizeof(float));
    nodeScalers = (float **)AllocArray({K}, sizeof(float *));
    if (siteScalerBlock == nullptr || siteScalers == nullptr || nodeScalerBlock == nullptr ||
        nodeScalers == nullptr) {
        FreeCondLikeScalers();
        PrintOutOfMemory("conditional likelihoods");
        return 1;
    }
    allocFlags[49] = 1;

    for (uint64_t c = 0; c < K; c++) {
        condLikes[c] = condLikeNodes + c * (2 * n - 1);
        siteScalers[c] = siteScalerBlock + c * 2 * P;
        nodeScalers[c] = nodeScalerBlock + c * (n - 1) * 2 * P;
        // Tip entries of all chains point at the same rows, so a write through one chain would
        // change the data of every chain.
        for (uint64_t t = 0; t < n; t++)
            condLikes[c][t] = termCondLikes + t * R;
        // With 4 taxa and a row of 100, node 5 starts (5 - 4) * 2 * 100 = 200 floats into the
        // chain's part, at the first of its two rows.
        for (uint64_t u = n; u < 2 * n - 1; u++)
            condLikes[c][u] = condLikeBlock + c * b + (u - n) * 2 * R;
    }

    // Transition probabilities and the tip-shortcut tables.
    int64_t tiSize = 0, m = 0;
    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelInfo *mi = &modelInfo[d];
        mi->tiProbStart = (int)tiSize;
        tiSize += TiProbSize(mi);
        if (tiSize > INT_MAX) {
            PrintOutOfMemory("transition probabilities");
            return 1;
        }
        // The table buffer is shared by divisions and chains, so it needs the largest size, not
        // the sum. Four categories of 4 states take 4 * 4 * 5 = 80 floats.
        if (HasCondLikes(mi) && mi->dataType != STANDARD) {
            int64_t size = (int64_t)mi->numTiCats * mi->numModelStates * (mi->numModelStates + 1);
            if (size > m)
                m = size;
        }
    }
    tiProbRowSize = (int)tiSize;
    if (tiProbRowSize == 0)
        return 0;

    if (allocFlags[51] == 1) {
        LogPrint("%s   Space for transition probs not free in InitChainCondLikes\n", indent);
        return 1;
    }
    // Two rows per node, tips included. OutputPart selects row 2 * index + bit, so node 3 with its
    // bit set uses row 7.
    tiProbBlock = (float *)AllocArray({K, 2 * n - 1, 2, (uint64_t)tiProbRowSize}, sizeof(float));
    tiProbs = (float **)AllocArray({K}, sizeof(float *));
    if (tiProbBlock == nullptr || tiProbs == nullptr) {
        FreeTiProbs();
        PrintOutOfMemory("transition probabilities");
        return 1;
    }
    allocFlags[51] = 1;
    for (uint64_t c = 0; c < K; c++)
        tiProbs[c] = tiProbBlock + c * (2 * n - 1) * 2 * (uint64_t)tiProbRowSize;

    if (m > 0) {
        if (allocFlags[52] == 1) {
            LogPrint("%s   Space for preLikes not free in InitChainCondLikes\n", indent);
            return 1;
        }
        preLikes = (float *)AllocArray({3, (uint64_t)m}, sizeof(float));
        if (preLikes == nullptr) {
            LogPrint("%s   Problem allocating preLikes\n", indent);
            return 1;
        }
        allocFlags[52] = 1;
        preLikesR = preLikes + m;
        preLikesA = preLikes + 2 * m;
    }

    // Eigen systems.
    int64_t cijkSize = 0;
    for (int d = 0; d < numCurrentDivisions; d++) {
        // CurrentEigenSystems adds this start to the copy chosen by cijkIndex, so every division
        // keeps its place in both copies of a chain.
        modelInfo[d].cijkStart = (int)cijkSize;
        cijkSize += modelInfo[d].cijkLength;
        if (cijkSize > INT_MAX) {
            PrintOutOfMemory("eigen values and vectors");
            return 1;
        }
    }
    cijkRowSize = (int)cijkSize;
    if (allocFlags[53] == 1) {
        LogPrint("%s   Space for cijk not free in InitChainCondLikes\n", indent);
        return 1;
    }
    // Models with closed forms only leave the row empty; then nothing is allocated and the flag
    // stays unset.
    if (cijkRowSize > 0) {
        cijkBlock = (double *)AllocArray({K, 2, (uint64_t)cijkRowSize}, sizeof(double));
        cijks = (double **)AllocArray({K}, sizeof(double *));
        if (cijkBlock == nullptr || cijks == nullptr) {
            FreeCijks();
            PrintOutOfMemory("eigen values and vectors");
            return 1;
        }
        allocFlags[53] = 1;
        for (uint64_t c = 0; c < K; c++)
            cijks[c] = cijkBlock + c * 2 * (uint64_t)cijkRowSize;
    }

    // Category likelihoods of the autocorrelated gamma model.
    if (adgammaInUse == 1) {
        int64_t size = 0;
        for (int d = 0; d < numCurrentDivisions; d++) {
            ModelInfo *mi = &modelInfo[d];
            // Divisions without a correlation parameter take no space and their rateProbStart is
            // left unchanged.
            if (mi->correlation == nullptr)
                continue;
            mi->rateProbStart = (int)size;
            size += (int64_t)mi->numChars * mi->numGammaCats;
            if (size > INT_MAX) {
                LogPrint("%s   Problem allocating rate probs\n", indent);
                return 1;
            }
        }
        rateProbRowSize = (int)size;
        if (allocFlags[56] == 1) {
            LogPrint("%s   Space for rate probs not free in InitChainCondLikes\n", indent);
            return 1;
        }
        rateProbBlock = (double *)AllocArray({K, 2, (uint64_t)rateProbRowSize}, sizeof(double));
        rateProbs = (double **)AllocArray({K}, sizeof(double *));
        if (rateProbBlock == nullptr || rateProbs == nullptr) {
            FreeRateProbs();
            LogPrint("%s   Problem allocating rate probs\n", indent);
            return 1;
        }
        allocFlags[56] = 1;
        for (uint64_t c = 0; c < K; c++)
            rateProbs[c] = rateProbBlock + c * 2 * (uint64_t)rateProbRowSize;
    }

    if (anyStateOutput == 1) {
        if (allocFlags[73] == 1) {
            LogPrint("%s   Space for ancStateCondLikes not free in InitChainCondLikes\n", indent);
            return 1;
        }
        // A single row for the whole run, not one per chain.
        ancStateCondLikes = (float *)AllocArray({R}, sizeof(float));
        if (ancStateCondLikes == nullptr) {
            LogPrint("%s   Problem allocating ancStateCondLikes in InitChainCondLikes\n", indent);
            return 1;
        }
        allocFlags[73] = 1;
    }
    return 0;
}

void FreeChainCondLikes()
{
    // Freeing null does nothing, so this also serves a partly failed allocation. The tip rows that
    // condLikes points to belong to FreeTermCondLikes.
    free(condLikeBlock);
    free(condLikeNodes);
    free(condLikes);
    condLikeBlock = nullptr;
    condLikeNodes = nullptr;
    condLikes = nullptr;
}

void FreeCondLikeScalers()
{
    free(siteScalerBlock);
    free(siteScalers);
    free(nodeScalerBlock);
    free(nodeScalers);
    siteScalerBlock = nullptr;
    siteScalers = nullptr;
    nodeScalerBlock = nullptr;
    nodeScalers = nullptr;
}

void FreeTiProbs()
{
    free(tiProbBlock);
    free(tiProbs);
    tiProbBlock = nullptr;
    tiProbs = nullptr;
}

void FreePreLikes()
{
    free(preLikes);
    // All three are reset together, since the last two point into the block just freed.
    preLikes = preLikesR = preLikesA = nullptr;
}

void FreeCijks()
{
    free(cijkBlock);
    free(cijks);
    cijkBlock = nullptr;
    cijks = nullptr;
}

void FreeRateProbs()
{
    free(rateProbBlock);
    free(rateProbs);
    rateProbBlock = nullptr;
    rateProbs = nullptr;
}

void FreeAncStateCondLikes()
{
    free(ancStateCondLikes);
    ancStateCondLikes = nullptr;
}
