// Taxon bit sets of the tree summaries and the storage in which sumt and
// comparetree collect the distinct partitions and topologies of the sampled
// trees: set up, grown, rewritten onto the taxa in use, released.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "mcmc/mcmc.h"
#include "summary/summary.h"

// Sets up, enlarges, rewrites and frees the parallel arrays in which sampled trees are tallied,
// and supplies the basic operations on taxon sets, where taxon i is bit i % 32 of word i / 32.
// AllocBits comes first and fixes the layout in the storage variables. ReallocTreeParts and
// ReallocFullTrees then enlarge the partition and topology arrays in step, and
// CompressPartitionBits renumbers the taxa inside the stored partitions. FreeSumtParams releases
// what allocFlags marks as held; the allocating and growing functions call it themselves when they
// fail.
int numWordsPerPart = 0, maxTreeParts = 0, maxFullTrees = 0, maxCompTrees[2] = {0, 0};
// treeBits has a row of numWordsPerPart words for each of 2 * numTaxa nodes, tips first.
// treePartIds and treePartLengths have one entry per node.
int *treeBits = nullptr, *treePartIds = nullptr, numTreeParts = 0;
double *treePartLengths = nullptr;
// Partition k starts at word k * numWordsPerPart. The same k indexes the counts and branch length
// arrays below, so these have to grow together.
int *treePartsFound = nullptr, numTreePartsFound = 0;
int *numFoundOfThisPart = nullptr, *numFoundOfThisPart1 = nullptr, *numFoundOfThisPart2 = nullptr;
// Indexed by run and then by partition; null when there is a single run.
int **numFoundInRunOfPart = nullptr;
// Present only when the trees have branch lengths. The two Within arrays, sumB and sumsqB also
// need more than one run.
double *aBrlens = nullptr, *sBrlens = nullptr, *aWithinBrlens = nullptr, *sWithinBrlens = nullptr;
double *sumB = nullptr, *sumsqB = nullptr;
int *numPosBrlens = nullptr, *numPosBrlensInRun = nullptr, *posBrlensRun = nullptr;
int *numRunsPosBrlens = nullptr;
// Topology slot k starts at k * 2 * numTaxa in fullTreePartIds, and likewise in fullTreeParents.
// The count has one entry per slot.
int *fullTreePartIds = nullptr, *numOfThisFullTree = nullptr, numFullTreesFound = 0;
int *fullTreeParents = nullptr, *fullTreeRootTaxon = nullptr, *fullTreeNumParts = nullptr;
int *fullCompTreePartIds1 = nullptr, *fullCompTreePartIds2 = nullptr;
double *fullCompTreePartLengths1 = nullptr, *fullCompTreePartLengths2 = nullptr;
// absentTaxa and the two ref arrays point into the block of prunedTaxa and own no memory.
int *sumTaxaFound = nullptr, *absentTaxa = nullptr, *prunedTaxa = nullptr;
int *refPrunedTaxa = nullptr, *refAbsentTaxa = nullptr;
int *taxonMask = nullptr, *firstTreeTaxa = nullptr;
SumtNode *sumtNodes = nullptr;
int numIncludedSumtTaxa = 0;
int inComparetree = 0, curCompFile = 0, numCompTreesRead[2] = {0, 0}, numCompTreesSampled[2] = {0, 0};

namespace {

// Which optional arrays exist, fixed when AllocBits runs.
int storageTaxa = 0;        // numTaxa of the storage
int storageRuns = 1;        // sumtParams.numRuns
int storageBrlens = 0;      // treesHaveBrlens
int storageComp = 0;        // inComparetree
int storageShapes = 0;      // the topology shapes are kept (sumt with Calctrprobs)
// The true size of the arrays. maxTreeParts runs ahead of it, since the caller raises that before
// asking for growth, and the old size is needed to know where the new zeros begin.
int treePartsCapacity = 0;  // entries of the per-partition arrays
int fullTreesCapacity = 0;  // slots of the topology arrays

// Grows a block of oldCount elements of elemSize bytes to newCount, the new
// elements zero; nullptr (the block untouched) on failure.
void *GrowZeroed(void *block, size_t oldCount, size_t newCount, size_t elemSize)
{
    void *grown = realloc(block, newCount * elemSize);
    if (grown == nullptr)
        return nullptr;
    if (newCount > oldCount)
        memset((char *)grown + oldCount * elemSize, 0, (newCount - oldCount) * elemSize);
    return grown;
}

// The variable changes only on success, so after a failure it still holds the old block and
// FreeSumtParams can release it. After a success the block may have moved, and pointers into it
// must be taken again. T has to be a plain type whose zero bytes mean zero, as int and double are
// here.
template <typename T>
bool Grow(T *&array, int oldCount, int newCount)
{
    void *grown = GrowZeroed(array, (size_t)oldCount, (size_t)newCount, sizeof(T));
    if (grown == nullptr)
        return false;
    array = (T *)grown;
    return true;
}

}  // namespace

// Each block is copied out before dst is written, so dst may be the same row as a or b. With 5
// words, one round handles four and the second loop the last.
void OrPartBits(int *a, int *b, int *dst)
{
    // Four words at a time as two 64-bit ones, which the compiler may join
    // into one vector operation.
    const int n = numWordsPerPart;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        uint64_t x[2], y[2];
        memcpy(x, a + i, sizeof(x));
        memcpy(y, b + i, sizeof(y));
        x[0] |= y[0];
        x[1] |= y[1];
        memcpy(dst + i, x, sizeof(x));
    }
    for (; i < n; i++)
        dst[i] = (int)((unsigned)a[i] | (unsigned)b[i]);
}

// The lowest nonzero word decides, and countr_zero finds its lowest set bit: the words 0 and 8
// give 32 + 3 = 35. An empty set gives 32 * n, one past the highest bit that n words hold.
int FirstTaxonInBits(int *bits, int n)
{
    for (int i = 0; i < n; i++)
        if (bits[i] != 0)
            return i * 32 + std::countr_zero((unsigned)bits[i]);
    return 32 * n;
}

int CountBits(const int *bits)
{
    // Two words at a time, counted in place: the default build has no
    // population-count instruction, and the library's count is a call.
    int k = 0;
    for (int i = 0; i < numWordsPerPart; i += 2) {
        // The cast to uint32_t keeps a set bit 31 from being extended into the upper half, which
        // is for the next word. With an odd number of words the last one is counted alone.
        uint64_t x = (uint32_t)bits[i];
        if (i + 1 < numWordsPerPart)
            x |= (uint64_t)(uint32_t)bits[i + 1] << 32;
        // Sums neighbouring bits in pairs, then in fours, then in bytes. Binary 1011 becomes the
        // pair counts 01 10 and then 0011, which is 3. The multiplication adds the eight byte
        // counts into the top byte, where the largest sum, 64, still fits.
        x -= (x >> 1) & 0x5555555555555555ull;
        x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
        x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
        k += (int)((x * 0x0101010101010101ull) >> 56);
    }
    return k;
}

// Taxon 37 is bit 5 of word 1. Calling it twice for the same taxon restores the set. The unsigned
// shift also covers bit 31, the sign bit of the int.
void FlipPartBit(int i, int *bits)
{
    bits[i / 32] = (int)((unsigned)bits[i / 32] ^ (1u << (i % 32)));
}

// Taxon 0 is printed first, the reverse of usual binary notation, with a space after each full
// word.
void ShowBits(int *bits, int numBits)
{
    for (int i = 0; i < numBits; i++) {
        LogPrint("%d", (int)(((unsigned)bits[i / 32] >> (i % 32)) & 1u));
        if ((i + 1) % 32 == 0)
            LogPrint(" ");
    }
}

// Ends either with all the storage in place and empty, or with 1 after FreeSumtParams has run. A
// slot whose flag is already up was not released after earlier use; that is refused, and the
// release makes way for a later call.
int AllocBits(int nTaxa)
{
    // Every failure releases what was set up so far and reports.
#define REFUSE_IF_SET(slot, message)                 \
    if (allocFlags[slot] == 1) {                     \
        LogPrint(message, indent);                   \
        FreeSumtParams();                            \
        return 1;                                    \
    }
#define FAIL(message, bytes)                         \
    do {                                             \
        LogPrint(message, indent, (int)(bytes));     \
        FreeSumtParams();                            \
        return 1;                                    \
    } while (0)

    // The last word has at least one spare bit: 31 taxa take 1 word, 32 take 2.
    numWordsPerPart = nTaxa / 32 + 1;
    maxTreeParts = INITIAL_TREE_PARTS;
    maxFullTrees = INITIAL_FULL_TREES;
    maxCompTrees[0] = maxCompTrees[1] = INITIAL_FULL_TREES;
    storageTaxa = nTaxa;
    storageRuns = sumtParams.numRuns;
    storageBrlens = treesHaveBrlens;
    storageComp = inComparetree;
    storageShapes = inComparetree == 0 && sumtParams.calcTrprobs == 1;
    treePartsCapacity = maxTreeParts;
    fullTreesCapacity = maxFullTrees;
    const size_t words = (size_t)numWordsPerPart;
    // A rooted binary tree with nTaxa tips and a separate root has nTaxa + (nTaxa - 1) + 1 nodes.
    const size_t nodes = 2 * (size_t)nTaxa;
    const size_t parts = (size_t)maxTreeParts;

    REFUSE_IF_SET(ALLOC_TREEBITS, "%s   treeBits not free in AllocBits\n");
    treeBits = (int *)AllocZeroed(nodes * words * sizeof(int));
    treePartIds = (int *)AllocZeroed(nodes * sizeof(int));
    if (treeBits == nullptr || treePartIds == nullptr) {
        // The flag of this slot is not up yet, so FreeSumtParams would pass over these two blocks;
        // they are freed by hand.
        free(treeBits);
        free(treePartIds);
        treeBits = treePartIds = nullptr;
        FAIL("%s   Problem allocating treeBits (%d)\n", nodes * words * sizeof(int));
    }
    treePartLengths = (double *)AllocZeroed(nodes * sizeof(double));
    allocFlags[ALLOC_TREEBITS] = 1;
    if (treePartLengths == nullptr)
        FAIL("%s   Problem allocating treePartLengths (%d)\n", nodes * sizeof(double));

    REFUSE_IF_SET(ALLOC_FULLTREES, "%s   fullTreePartIds not free in AllocBits\n");
    // From this slot on the flag goes up before the allocation, so that a failure within the slot
    // still gets its arrays freed. Those not reached are null, which free ignores.
    allocFlags[ALLOC_FULLTREES] = 1;
    fullTreePartIds = (int *)AllocZeroed((size_t)maxFullTrees * nodes * sizeof(int));
    if (fullTreePartIds == nullptr)
        FAIL("%s   Problem allocating fullTreePartIds (%d)\n", (size_t)maxFullTrees * nodes * sizeof(int));
    numOfThisFullTree = (int *)AllocZeroed((size_t)maxFullTrees * sizeof(int));
    if (numOfThisFullTree == nullptr)
        FAIL("%s   Problem allocating numOfThisFullTree (%d)\n", (size_t)maxFullTrees * sizeof(int));
    if (storageShapes) {
        // The shapes belong to the topology slots.
        fullTreeParents = (int *)AllocZeroed((size_t)maxFullTrees * nodes * sizeof(int));
        fullTreeRootTaxon = (int *)AllocZeroed((size_t)maxFullTrees * sizeof(int));
        fullTreeNumParts = (int *)AllocZeroed((size_t)maxFullTrees * sizeof(int));
        if (fullTreeParents == nullptr || fullTreeRootTaxon == nullptr || fullTreeNumParts == nullptr)
            FAIL("%s   Problem allocating fullTreePartIds (%d)\n", (size_t)maxFullTrees * nodes * sizeof(int));
    }

    REFUSE_IF_SET(ALLOC_TREEPARTS, "%s   treePartsFound not free in AllocBits\n");
    allocFlags[ALLOC_TREEPARTS] = 1;
    treePartsFound = (int *)AllocZeroed(parts * words * sizeof(int));
    if (treePartsFound == nullptr)
        FAIL("%s   Problem allocating treePartsFound (%d)\n", parts * words * sizeof(int));

    REFUSE_IF_SET(ALLOC_NUMFOUNDPART, "%s   numFoundOfThisPart not free in AllocBits\n");
    allocFlags[ALLOC_NUMFOUNDPART] = 1;
    numFoundOfThisPart = (int *)AllocZeroed(parts * sizeof(int));
    if (numFoundOfThisPart == nullptr)
        FAIL("%s   Problem allocating numFoundOfThisPart (%d)\n", parts * sizeof(int));
    if (storageRuns > 1) {
        REFUSE_IF_SET(ALLOC_NUMFOUNDINRUN, "%s   numFoundOfThisPart not free in AllocBits\n");
        allocFlags[ALLOC_NUMFOUNDINRUN] = 1;
        numFoundInRunOfPart = (int **)AllocZeroed((size_t)storageRuns * sizeof(int *));
        if (numFoundInRunOfPart == nullptr)
            FAIL("%s   Problem allocating numFoundInRunOfPart (%d bytes)\n", (size_t)storageRuns * sizeof(int *));
        // The array of pointers is zero-filled. When one run fails, FreeSumtParams frees the runs
        // before it and finds null for the others.
        for (int r = 0; r < storageRuns; r++) {
            numFoundInRunOfPart[r] = (int *)AllocZeroed(parts * sizeof(int));
            if (numFoundInRunOfPart[r] == nullptr) {
                LogPrint("%s   Problem allocating numFoundInRunOfPart[%d] (%d bytes)\n", indent, r,
                         (int)(parts * sizeof(int)));
                FreeSumtParams();
                return 1;
            }
        }
    }
    // These two counts belong to the slot ALLOC_NUMFOUNDPART, raised above, and have no flag of
    // their own.
    if (storageComp) {
        numFoundOfThisPart1 = (int *)AllocZeroed(parts * sizeof(int));
        if (numFoundOfThisPart1 == nullptr)
            FAIL("%s   Problem allocating numFoundOfThisPart1 (%d)\n", parts * sizeof(int));
        numFoundOfThisPart2 = (int *)AllocZeroed(parts * sizeof(int));
        if (numFoundOfThisPart2 == nullptr)
            FAIL("%s   Problem allocating numFoundOfThisPart2 (%d)\n", parts * sizeof(int));

        REFUSE_IF_SET(ALLOC_FULLCOMPTREES, "%s   fullTreePartIds1 not free in AllocBits\n");
        allocFlags[ALLOC_FULLCOMPTREES] = 1;
        const size_t size0 = (size_t)maxCompTrees[0] * nodes;
        const size_t size1 = (size_t)maxCompTrees[1] * nodes;
        fullCompTreePartIds1 = (int *)AllocZeroed(size0 * sizeof(int));
        if (fullCompTreePartIds1 == nullptr)
            FAIL("%s   Problem allocating fullCompTreePartIds1 (%d)\n", size0 * sizeof(int));
        fullCompTreePartIds2 = (int *)AllocZeroed(size1 * sizeof(int));
        if (fullCompTreePartIds2 == nullptr)
            FAIL("%s   Problem allocating fullCompTreePartIds2 (%d)\n", size1 * sizeof(int));
        fullCompTreePartLengths1 = (double *)AllocZeroed(size0 * sizeof(double));
        if (fullCompTreePartLengths1 == nullptr)
            FAIL("%s   Problem allocating fullCompTreePartLengths1 (%d)\n", size0 * sizeof(double));
        fullCompTreePartLengths2 = (double *)AllocZeroed(size1 * sizeof(double));
        if (fullCompTreePartLengths2 == nullptr)
            FAIL("%s   Problem allocating fullCompTreePartLengths2 (%d)\n", size1 * sizeof(double));
    }

    if (storageBrlens) {
        REFUSE_IF_SET(ALLOC_ABRLENS, "%s   aBrlens not free in AllocBits\n");
        allocFlags[ALLOC_ABRLENS] = 1;
        aBrlens = (double *)AllocZeroed(parts * sizeof(double));
        numPosBrlens = (int *)AllocZeroed(parts * sizeof(int));
        if (aBrlens == nullptr || numPosBrlens == nullptr)
            FAIL("%s   Problem allocating aBrlens (%d)\n", parts * sizeof(double));
        REFUSE_IF_SET(ALLOC_SBRLENS, "%s   sBrlens not free in AllocBits\n");
        allocFlags[ALLOC_SBRLENS] = 1;
        sBrlens = (double *)AllocZeroed(parts * sizeof(double));
        if (sBrlens == nullptr)
            FAIL("%s   Problem allocating sBrlens (%d)\n", parts * sizeof(double));

        if (storageRuns > 1) {
            REFUSE_IF_SET(ALLOC_AWITHINBRLENS, "%s   aWithinBrlens not free in AllocBits\n");
            allocFlags[ALLOC_AWITHINBRLENS] = 1;
            aWithinBrlens = (double *)AllocZeroed(parts * sizeof(double));
            numPosBrlensInRun = (int *)AllocZeroed(parts * sizeof(int));
            posBrlensRun = (int *)AllocZeroed(parts * sizeof(int));
            numRunsPosBrlens = (int *)AllocZeroed(parts * sizeof(int));
            if (aWithinBrlens == nullptr || numPosBrlensInRun == nullptr || posBrlensRun == nullptr ||
                numRunsPosBrlens == nullptr)
                FAIL("%s   Problem allocating aWithinBrlens (%d)\n", parts * sizeof(double));
            REFUSE_IF_SET(ALLOC_SWITHINBRLENS, "%s   sWithinBrlens not free in AllocBits\n");
            allocFlags[ALLOC_SWITHINBRLENS] = 1;
            sWithinBrlens = (double *)AllocZeroed(parts * sizeof(double));
            if (sWithinBrlens == nullptr)
                FAIL("%s   Problem allocating sWithinBrlens (%d)\n", parts * sizeof(double));
            REFUSE_IF_SET(ALLOC_SUMB, "%s   sumB not free in AllocBits\n");
            allocFlags[ALLOC_SUMB] = 1;
            sumB = (double *)AllocZeroed(parts * sizeof(double));
            if (sumB == nullptr)
                FAIL("%s   Problem allocating sumB (%d bytes)\n", parts * sizeof(double));
            REFUSE_IF_SET(ALLOC_SUMSQB, "%s   sumsqB not free in AllocBits\n");
            allocFlags[ALLOC_SUMSQB] = 1;
            sumsqB = (double *)AllocZeroed(parts * sizeof(double));
            if (sumsqB == nullptr)
                FAIL("%s   Problem allocating sumsqB (%d bytes)\n", parts * sizeof(double));
        }
    }

    REFUSE_IF_SET(ALLOC_SUMTAXAFOUND, "%s   sumTaxaFound not free in AllocBits\n");
    allocFlags[ALLOC_SUMTAXAFOUND] = 1;
    sumTaxaFound = (int *)AllocZeroed((size_t)nTaxa * sizeof(int));
    if (sumTaxaFound == nullptr)
        FAIL("%s   Problem allocating sumTaxaFound (%d)\n", (size_t)nTaxa * sizeof(int));

    REFUSE_IF_SET(ALLOC_TAXONMASK, "%s   taxonMask not free in AllocBits\n");
    allocFlags[ALLOC_TAXONMASK] = 1;
    taxonMask = (int *)AllocZeroed(words * sizeof(int));
    firstTreeTaxa = (int *)AllocZeroed(words * sizeof(int));
    if (taxonMask == nullptr || firstTreeTaxa == nullptr)
        FAIL("%s   Problem allocating taxonMask (%d)\n", words * sizeof(int));

    REFUSE_IF_SET(ALLOC_PRUNEDTAXA, "%s   prunedTaxa not free in AllocBits\n");
    allocFlags[ALLOC_PRUNEDTAXA] = 1;
    // One block holds two or four flag arrays of nTaxa entries. With 5 taxa and 2 runs it has 20
    // entries: prunedTaxa at 0, absentTaxa at 5, refPrunedTaxa at 10 and refAbsentTaxa at 15. With
    // one run the ref pointers stay null.
    const size_t flagBlocks = storageRuns > 1 ? 4 : 2;
    prunedTaxa = (int *)AllocZeroed(flagBlocks * (size_t)nTaxa * sizeof(int));
    if (prunedTaxa == nullptr)
        FAIL("%s   Problem allocating prunedTaxa (%d)\n", flagBlocks * (size_t)nTaxa * sizeof(int));
    absentTaxa = prunedTaxa + nTaxa;
    if (storageRuns > 1) {
        refPrunedTaxa = prunedTaxa + 2 * nTaxa;
        refAbsentTaxa = prunedTaxa + 3 * nTaxa;
    }

    REFUSE_IF_SET(ALLOC_SUMTNODES, "%s   sumtNodes not free in AllocBits\n");
    allocFlags[ALLOC_SUMTNODES] = 1;
    sumtNodes = (SumtNode *)AllocZeroed(nodes * sizeof(SumtNode));
    if (sumtNodes == nullptr)
        FAIL("%s   Problem allocating sumtNodes (%d)\n", nodes * sizeof(SumtNode));
    for (size_t i = 0; i < nodes; i++) {
        sumtNodes[i].left = sumtNodes[i].right = sumtNodes[i].anc = nullptr;
        sumtNodes[i].memoryIndex = (int)i;
        sumtNodes[i].index = 0;
        sumtNodes[i].marked = 0;
        sumtNodes[i].length = 0.0;
    }
    sumtRoot = nullptr;

#undef REFUSE_IF_SET
#undef FAIL

    // Everything starts empty (the blocks are zero-filled); the mask holds
    // every taxon.
    numTreePartsFound = 0;
    numFullTreesFound = 0;
    // The lookup indexes have to be emptied along with the counts, or they could still name rows
    // of earlier storage.
    ForgetPartIndex();
    ForgetRows(&topologyIndex);
    for (int i = 0; i < nTaxa; i++) {
        taxonMask[i / 32] = (int)((unsigned)taxonMask[i / 32] | (1u << (i % 32)));
        // Row i of treeBits is tip i and holds just its own taxon. With 33 taxa, the last tip has
        // bit 0 of word 1 set.
        int *tip = treeBits + (size_t)i * words;
        tip[i / 32] = (int)((unsigned)tip[i / 32] | (1u << (i % 32)));
    }
    return 0;
}

// Brings all per-partition arrays to one new size. Partition numbers and their contents stay, but
// the blocks may move. On failure the whole storage has been released, with the tallies in it, so
// the caller has to give up and not go on with the old arrays.
int ReallocTreeParts()
{
    // The caller has raised maxTreeParts by 500; one growth adds 600 in all.
    const int oldMax = treePartsCapacity;
    maxTreeParts += TREE_PARTS_GROWTH - 500;
    const int words = numWordsPerPart;

// A slot that is not up is an error here and not a reason for a first allocation. The macro
// expands to two separate if statements, so it must not be used as the body of an if without
// braces.
#define GROW_OR_FAIL(slot, array, message)                                         \
    if (allocFlags[slot] != 1) {                                                   \
        FreeSumtParams();                                                          \
        return 1;                                                                  \
    }                                                                              \
    if (!Grow(array, oldMax, maxTreeParts)) {                                      \
        LogPrint(message, indent, (int)((size_t)maxTreeParts * sizeof(*array)));   \
        FreeSumtParams();                                                          \
        return 1;                                                                  \
    }

    if (allocFlags[ALLOC_TREEPARTS] != 1) {
        FreeSumtParams();
        return 1;
    }
    // The sizes are in words here: with 2 words per partition, growing from 100 to 700 partitions
    // zeroes words 200 to 1399.
    if (!Grow(treePartsFound, oldMax * words, maxTreeParts * words)) {
        LogPrint("%s   Problem reallocating treePartsFound (%d)\n", indent,
                 (int)((size_t)maxTreeParts * words * sizeof(int)));
        FreeSumtParams();
        return 1;
    }
    GROW_OR_FAIL(ALLOC_NUMFOUNDPART, numFoundOfThisPart, "%s   Problem reallocating numFoundOfThisPart (%d)\n");
    if (storageRuns > 1) {
        if (allocFlags[ALLOC_NUMFOUNDINRUN] != 1) {
            FreeSumtParams();
            return 1;
        }
        for (int r = 0; r < storageRuns; r++) {
            if (!Grow(numFoundInRunOfPart[r], oldMax, maxTreeParts)) {
                LogPrint("%s   Problem reallocating numFoundInRunOfPart (%d)\n", indent,
                         (int)((size_t)maxTreeParts * sizeof(int)));
                FreeSumtParams();
                return 1;
            }
        }
    }
    if (storageComp) {
        GROW_OR_FAIL(ALLOC_NUMFOUNDPART, numFoundOfThisPart1, "%s   Problem reallocating numFoundOfThisPart1 (%d)\n");
        GROW_OR_FAIL(ALLOC_NUMFOUNDPART, numFoundOfThisPart2, "%s   Problem reallocating numFoundOfThisPart2 (%d)\n");
    }
    if (storageBrlens) {
        GROW_OR_FAIL(ALLOC_ABRLENS, aBrlens, "%s   Problem reallocating aBrlens (%d)\n");
        GROW_OR_FAIL(ALLOC_ABRLENS, numPosBrlens, "%s   Problem reallocating aBrlens (%d)\n");
        GROW_OR_FAIL(ALLOC_SBRLENS, sBrlens, "%s   Problem reallocating sBrlens (%d)\n");
        if (storageRuns > 1) {
            GROW_OR_FAIL(ALLOC_AWITHINBRLENS, aWithinBrlens, "%s   Problem reallocating aWithinBrlens (%d bytes)\n");
            GROW_OR_FAIL(ALLOC_AWITHINBRLENS, numPosBrlensInRun,
                         "%s   Problem reallocating aWithinBrlens (%d bytes)\n");
            GROW_OR_FAIL(ALLOC_AWITHINBRLENS, posBrlensRun, "%s   Problem reallocating aWithinBrlens (%d bytes)\n");
            GROW_OR_FAIL(ALLOC_AWITHINBRLENS, numRunsPosBrlens,
                         "%s   Problem reallocating aWithinBrlens (%d bytes)\n");
            GROW_OR_FAIL(ALLOC_SWITHINBRLENS, sWithinBrlens, "%s   Problem reallocating sWithinBrlens (%d bytes)\n");
            GROW_OR_FAIL(ALLOC_SUMB, sumB, "%s   Problem reallocating sumB (%d bytes)\n");
            GROW_OR_FAIL(ALLOC_SUMSQB, sumsqB, "%s   Problem reallocating sumsqB (%d bytes)\n");
        }
    }
#undef GROW_OR_FAIL
    // Raised last, when the arrays really have this size.
    treePartsCapacity = maxTreeParts;
    return 0;
}

// The counterpart of ReallocTreeParts for topologies, with the same result on failure. A slot is 2
// * storageTaxa entries in the id and parent arrays and one entry in the others. The arrays sized
// by maxCompTrees are not touched.
int ReallocFullTrees()
{
    // The caller has raised maxFullTrees by 500; one growth adds 600 in all.
    const int oldMax = fullTreesCapacity;
    maxFullTrees += TREE_PARTS_GROWTH - 500;
    const int slotSize = 2 * storageTaxa;
    if (allocFlags[ALLOC_FULLTREES] != 1) {
        FreeSumtParams();
        return 1;
    }
    if (!Grow(numOfThisFullTree, oldMax, maxFullTrees)) {
        LogPrint("%s   Problem reallocating numOfThisFullTree (%d)\n", indent,
                 (int)((size_t)maxFullTrees * sizeof(int)));
        FreeSumtParams();
        return 1;
    }
    // The shape arrays take part only if AllocBits made them. The chain stops at the first
    // failure, and arrays that had already grown are released with the rest.
    if (!Grow(fullTreePartIds, oldMax * slotSize, maxFullTrees * slotSize) ||
        (storageShapes && (!Grow(fullTreeParents, oldMax * slotSize, maxFullTrees * slotSize) ||
                           !Grow(fullTreeRootTaxon, oldMax, maxFullTrees) ||
                           !Grow(fullTreeNumParts, oldMax, maxFullTrees)))) {
        LogPrint("%s   Problem reallocating fullTreePartIds (%d)\n", indent,
                 (int)((size_t)maxFullTrees * slotSize * sizeof(int)));
        FreeSumtParams();
        return 1;
    }
    fullTreesCapacity = maxFullTrees;
    return 0;
}

// Rewrites the partitions in place so that bit j means the j-th included taxon; the row length
// stays the same. sumTaxaFound keeps the old numbering, so with a taxon left out a second run over
// the same partitions would shift bits that have already moved. If the scratch row cannot be
// allocated, nothing has changed and, unlike in the growing functions, nothing is released.
int CompressPartitionBits()
{
    int *newBits = (int *)AllocZeroed((size_t)numWordsPerPart * sizeof(int));
    if (newBits == nullptr) {
        LogPrint("%s   Could not allocate newBits\n", indent);
        return 1;
    }
    numIncludedSumtTaxa = 0;
    for (int i = 0; i < storageTaxa; i++)
        if (sumTaxaFound[i] == 1)
            numIncludedSumtTaxa++;
    // An index over the old bit patterns would not fit the rewritten rows, so it is dropped before
    // they change.
    ForgetPartIndex();
    // With every taxon included each partition stays as it is.
    if (numIncludedSumtTaxa == storageTaxa) {
        free(newBits);
        return 0;
    }

    for (int k = 0; k < numTreePartsFound; k++) {
        int *part = treePartsFound + (size_t)k * numWordsPerPart;
        memset(newBits, 0, (size_t)numWordsPerPart * sizeof(int));
        // j counts the included taxa passed so far. With 5 taxa and taxon 1 left out, taxon 2
        // moves to bit 1, 3 to 2 and 4 to 3, so a partition of 0, 2 and 4 becomes bits 0, 1 and 3.
        int j = 0;
        for (int i = 0; i < storageTaxa; i++) {
            if (sumTaxaFound[i] != 1)
                continue;
            if (((unsigned)part[i / 32] >> (i % 32)) & 1u)
                newBits[j / 32] = (int)((unsigned)newBits[j / 32] | (1u << (j % 32)));
            j++;
        }
        memcpy(part, newBits, (size_t)numWordsPerPart * sizeof(int));
    }
    free(newBits);
    return 0;
}

// Also works halfway through AllocBits or twice in a row: a slot is freed only when its flag is
// up, and afterwards its pointers are null and the flag is 0. Sizes and counts such as
// numTreePartsFound keep their values. The result is always 0.
int FreeSumtParams()
{
    ForgetPartIndex();
    ForgetRows(&topologyIndex);
#define RELEASE(pointer) \
    do {                 \
        free(pointer);   \
        pointer = nullptr; \
    } while (0)

    if (allocFlags[ALLOC_TREEBITS] == 1) {
        RELEASE(treeBits);
        RELEASE(treePartIds);
        RELEASE(treePartLengths);
        allocFlags[ALLOC_TREEBITS] = 0;
    }
    if (allocFlags[ALLOC_TREEPARTS] == 1) {
        RELEASE(treePartsFound);
        allocFlags[ALLOC_TREEPARTS] = 0;
    }
    if (allocFlags[ALLOC_NUMFOUNDPART] == 1) {
        RELEASE(numFoundOfThisPart);
        RELEASE(numFoundOfThisPart1);
        RELEASE(numFoundOfThisPart2);
        allocFlags[ALLOC_NUMFOUNDPART] = 0;
    }
    if (allocFlags[ALLOC_NUMFOUNDINRUN] == 1) {
        // The outer array is null if its own allocation failed. The runs have to be freed before
        // the array that holds their pointers.
        if (numFoundInRunOfPart != nullptr)
            for (int r = 0; r < storageRuns; r++)
                free(numFoundInRunOfPart[r]);
        RELEASE(numFoundInRunOfPart);
        allocFlags[ALLOC_NUMFOUNDINRUN] = 0;
    }
    if (allocFlags[ALLOC_ABRLENS] == 1) {
        RELEASE(aBrlens);
        RELEASE(numPosBrlens);
        allocFlags[ALLOC_ABRLENS] = 0;
    }
    if (allocFlags[ALLOC_SBRLENS] == 1) {
        RELEASE(sBrlens);
        allocFlags[ALLOC_SBRLENS] = 0;
    }
    if (allocFlags[ALLOC_AWITHINBRLENS] == 1) {
        RELEASE(aWithinBrlens);
        RELEASE(numPosBrlensInRun);
        RELEASE(posBrlensRun);
        RELEASE(numRunsPosBrlens);
        allocFlags[ALLOC_AWITHINBRLENS] = 0;
    }
    if (allocFlags[ALLOC_SWITHINBRLENS] == 1) {
        RELEASE(sWithinBrlens);
        allocFlags[ALLOC_SWITHINBRLENS] = 0;
    }
    if (allocFlags[ALLOC_SUMB] == 1) {
        RELEASE(sumB);
        allocFlags[ALLOC_SUMB] = 0;
    }
    if (allocFlags[ALLOC_SUMSQB] == 1) {
        RELEASE(sumsqB);
        allocFlags[ALLOC_SUMSQB] = 0;
    }
    if (allocFlags[ALLOC_TAXONMASK] == 1) {
        RELEASE(taxonMask);
        RELEASE(firstTreeTaxa);
        allocFlags[ALLOC_TAXONMASK] = 0;
    }
    if (allocFlags[ALLOC_SUMTAXAFOUND] == 1) {
        RELEASE(sumTaxaFound);
        allocFlags[ALLOC_SUMTAXAFOUND] = 0;
    }
    if (allocFlags[ALLOC_SUMTNODES] == 1) {
        RELEASE(sumtNodes);
        // Pointers to nodes of this block would dangle after the release, so they are cleared with
        // it.
        sumtRoot = curSumtNode = lastSumtNode = nullptr;
        allocFlags[ALLOC_SUMTNODES] = 0;
    }
    if (allocFlags[ALLOC_FULLTREES] == 1) {
        RELEASE(fullTreePartIds);
        RELEASE(numOfThisFullTree);
        RELEASE(fullTreeParents);
        RELEASE(fullTreeRootTaxon);
        RELEASE(fullTreeNumParts);
        allocFlags[ALLOC_FULLTREES] = 0;
    }
    if (allocFlags[ALLOC_PRUNEDTAXA] == 1) {
        RELEASE(prunedTaxa);
        // These three lie inside the block just freed; freeing them as well would be an error.
        absentTaxa = refPrunedTaxa = refAbsentTaxa = nullptr;
        allocFlags[ALLOC_PRUNEDTAXA] = 0;
    }
    if (allocFlags[ALLOC_FULLCOMPTREES] == 1) {
        RELEASE(fullCompTreePartIds1);
        RELEASE(fullCompTreePartIds2);
        RELEASE(fullCompTreePartLengths1);
        RELEASE(fullCompTreePartLengths2);
        allocFlags[ALLOC_FULLCOMPTREES] = 0;
    }
#undef RELEASE
    return 0;
}
