// The partitions and the topology of every sampled tree: the taxon set below
// every node, the tree's list of partitions with their lengths, their counts
// and running length statistics, the count of each topology, and the sort of
// the partitions by count.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "summary/summary.h"

int *partOrigOrder = nullptr;

namespace {

RowIndex IndexOfTaxonSets()
{
    RowIndex index;
    index.hashOfRow = HashOfTaxa;
    return index;
}

}  // namespace

RowIndex partIndex = IndexOfTaxonSets();
RowIndex topologyIndex;

namespace {

bool SameRow(const int *a, const int *b, int keyLength)
{
    return memcmp(a, b, (size_t)keyLength * sizeof(int)) == 0;
}

uint64_t HashOfKey(const RowIndex *index, const int *key)
{
    return index->hashOfRow != nullptr ? index->hashOfRow(key, index->keyLength) : HashOfInts(key, index->keyLength);
}

// The slot of a key with the given hash: the one holding an equal row, or
// the free one where it would go. Rows are compared only when their hashes
// are equal.
size_t SlotOf(const RowIndex *index, const int *rows, size_t stride, const int *key, uint64_t hash)
{
    const size_t mask = index->slots.size() - 1;
    for (size_t s = (size_t)hash & mask;; s = (s + 1) & mask) {
        int row = index->slots[s];
        if (row < 0 || (index->hashes[(size_t)row] == hash &&
                        SameRow(rows + (size_t)row * stride, key, index->keyLength)))
            return s;
    }
}

// Adds row r with its hash, unless an earlier row holds the same key.
void AddRow(RowIndex *index, const int *rows, size_t stride, int r, uint64_t hash)
{
    if (2 * ((size_t)index->numRows + 1) > index->slots.size()) {
        // The rows in the index are distinct: each goes to the first free
        // slot from its hash.
        std::vector<int> old;
        old.swap(index->slots);
        index->slots.assign(old.empty() ? 1024 : 2 * old.size(), -1);
        const size_t mask = index->slots.size() - 1;
        for (int row : old) {
            if (row < 0)
                continue;
            size_t s = (size_t)index->hashes[(size_t)row] & mask;
            while (index->slots[s] >= 0)
                s = (s + 1) & mask;
            index->slots[s] = row;
        }
    }
    index->hashes.resize((size_t)r + 1);
    index->hashes[(size_t)r] = hash;
    size_t s = SlotOf(index, rows, stride, rows + (size_t)r * stride, hash);
    if (index->slots[s] < 0)
        index->slots[s] = r;
    index->numRows = r + 1;
}

// Brings the index up to the first numRows rows, for keys of keyLength ints.
void CatchUp(RowIndex *index, const int *rows, size_t stride, int numRows, int keyLength)
{
    if (index->keyLength != keyLength || index->numRows > numRows) {
        ForgetRows(index);
        index->keyLength = keyLength;
    }
    while (index->numRows < numRows) {
        const int r = index->numRows;
        AddRow(index, rows, stride, r, HashOfKey(index, rows + (size_t)r * stride));
    }
}

int *BitsOf(int index)
{
    return treeBits + (size_t)index * numWordsPerPart;
}

// The current tree: the hash of every node's taxa (HashOfTaxa), by node
// index; the node of every index; the node of each of its partitions, by
// partition id; and whether CollectTreeParts has filled these for the
// topology that AddTreeToList adds.
std::vector<uint64_t> nodeHashes;
std::vector<const SumtNode *> nodeOfIndex;
std::vector<int> nodeOfPart;
// The partition id of every node of the current tree that gives one, by
// node index, as CollectTreeParts finds them.
std::vector<int> partOfNode;
bool isTreeShapeKnown = false;

// Scratch of SortTreePartIds and StoreTreeShape.
std::vector<int> sortIds, savedIds, positionOfNode;
std::vector<double> sortLengths, savedLengths;

// Fills slot t of the topology shapes from the current tree, whose
// partition ids are sorted: each partition's parent is the partition of
// the node above it, where that node gives one.
void StoreTreeShape(int t)
{
    if (fullTreeNumParts == nullptr)
        return;
    if (!isTreeShapeKnown) {
        fullTreeNumParts[t] = -1;
        return;
    }
    const size_t slot = 2 * (size_t)numTaxa;
    int *parents = fullTreeParents + (size_t)t * slot;
    positionOfNode.assign(slot, -1);
    for (int i = 0; i < numTreeParts; i++)
        positionOfNode[(size_t)nodeOfPart[(size_t)treePartIds[i]]] = i;
    for (int i = 0; i < numTreeParts; i++) {
        const SumtNode *p = nodeOfIndex[(size_t)nodeOfPart[(size_t)treePartIds[i]]];
        parents[i] = p->anc != nullptr ? positionOfNode[(size_t)p->anc->index] : -1;
    }
    fullTreeNumParts[t] = numTreeParts;
    fullTreeRootTaxon[t] = isSumtTreeRooted == 1 ? -1 : sumtRoot->index;
}

// The down-pass list of the current tree; nullptr after the message.
SumtNode **DownPassOfTree(int *n)
{
    SumtNode **list = (SumtNode **)AllocZeroed(2 * (size_t)numTaxa * sizeof(SumtNode *));
    if (list == nullptr) {
        LogPrint("%s   Could not allocate downPass\n", indent);
        return nullptr;
    }
    *n = 0;
    GetSumtDownPass(sumtRoot, list, n);
    return list;
}

template <typename T>
void Swap(T *array, int i, int j)
{
    T t = array[i];
    array[i] = array[j];
    array[j] = t;
}

// Exchanges partitions i and j with everything that belongs to them.
void SwapParts(int *counts, int i, int j)
{
    const int runs = sumtParams.numRuns;
    Swap(counts, i, j);
    if (partOrigOrder != nullptr)
        Swap(partOrigOrder, i, j);
    int *a = treePartsFound + (size_t)i * numWordsPerPart;
    int *b = treePartsFound + (size_t)j * numWordsPerPart;
    for (int w = 0; w < numWordsPerPart; w++) {
        int t = a[w];
        a[w] = b[w];
        b[w] = t;
    }
    if (numFoundInRunOfPart != nullptr)
        for (int r = 0; r < runs; r++)
            Swap(numFoundInRunOfPart[r], i, j);
    if (numFoundOfThisPart1 != nullptr && counts != numFoundOfThisPart1)
        Swap(numFoundOfThisPart1, i, j);
    if (numFoundOfThisPart2 != nullptr && counts != numFoundOfThisPart2)
        Swap(numFoundOfThisPart2, i, j);
    if (aBrlens != nullptr) {
        Swap(aBrlens, i, j);
        Swap(sBrlens, i, j);
        Swap(numPosBrlens, i, j);
    }
    if (aWithinBrlens != nullptr) {
        Swap(aWithinBrlens, i, j);
        Swap(sWithinBrlens, i, j);
        Swap(sumB, i, j);
        Swap(sumsqB, i, j);
        Swap(numPosBrlensInRun, i, j);
        Swap(posBrlensRun, i, j);
        Swap(numRunsPosBrlens, i, j);
    }
}

// Welford's update of a running mean and sum of squared deviations with
// the c-th value x.
void UpdateMean(double *mean, double *sumSq, int c, double x)
{
    if (c == 1) {
        *mean = x;
        *sumSq = 0.0;
        return;
    }
    double a = *mean;
    *mean = a + (x - a) / c;
    *sumSq += (x - *mean) * (x - a);
}


// The partitions met before by how they were made: the union of two
// partitions (by their ids, the smaller first) or a tip's taxon, with the
// id of the partition it gave. A node whose children's partitions met
// before is counted without its bit set being built or compared, so that a
// tree costs its number of nodes and not that times the words of a bit set.
// Only a node whose pair is new builds its bits and looks them up. The
// entries are dropped with the partition index (ForgetPartIndex), and all
// at once when the table is full, which costs only their rebuilding.
struct KnownClades {
    std::vector<uint64_t> keys;     // NO_CLADE where free; a power of two in size
    std::vector<int> ids;
    size_t count = 0;
};
constexpr uint64_t NO_CLADE = ~0ull;
KnownClades knownClades;

uint64_t PairKey(int a, int b)
{
    if (b < a)
        std::swap(a, b);
    return ((uint64_t)(uint32_t)a << 32) | (uint32_t)b;
}

uint64_t TipKey(int taxon)
{
    return (1ull << 63) | (uint32_t)taxon;
}

size_t CladeSlot(uint64_t key)
{
    uint64_t z = key * 0x9E3779B97F4A7C15ull;
    z ^= z >> 29;
    z *= 0xBF58476D1CE4E5B9ull;
    z ^= z >> 32;
    const size_t mask = knownClades.keys.size() - 1;
    size_t s = (size_t)z & mask;
    while (knownClades.keys[s] != NO_CLADE && knownClades.keys[s] != key)
        s = (s + 1) & mask;
    return s;
}

// The id of the partition the key gave, or -1.
int KnownClade(uint64_t key)
{
    if (knownClades.count == 0)
        return -1;
    size_t s = CladeSlot(key);
    if (knownClades.keys[s] == NO_CLADE || knownClades.ids[s] >= numTreePartsFound)
        return -1;
    return knownClades.ids[s];
}

void AddKnownClade(uint64_t key, int id)
{
    // Half full at most; the table doubles up to 32 slots per taxon (at
    // least 4096), then starts over.
    size_t limit = 4096;
    while (limit < 32 * (size_t)numTaxa)
        limit *= 2;
    if (2 * (knownClades.count + 1) > knownClades.keys.size()) {
        size_t size = knownClades.keys.empty() ? 1024 : 2 * knownClades.keys.size();
        std::vector<uint64_t> oldKeys;
        std::vector<int> oldIds;
        oldKeys.swap(knownClades.keys);
        oldIds.swap(knownClades.ids);
        knownClades.count = 0;
        if (size > limit) {
            size = limit;
            oldKeys.clear();
        }
        knownClades.keys.assign(size, NO_CLADE);
        knownClades.ids.assign(size, -1);
        for (size_t i = 0; i < oldKeys.size(); i++) {
            if (oldKeys[i] == NO_CLADE)
                continue;
            size_t s = CladeSlot(oldKeys[i]);
            knownClades.keys[s] = oldKeys[i];
            knownClades.ids[s] = oldIds[i];
            knownClades.count++;
        }
    }
    size_t s = CladeSlot(key);
    if (knownClades.keys[s] == NO_CLADE)
        knownClades.count++;
    knownClades.keys[s] = key;
    knownClades.ids[s] = id;
}

// One more tree holds partition k, which was found before.
void CountFoundPart(int k)
{
    numFoundOfThisPart[k]++;
    if (sumtParams.numRuns > 1)
        numFoundInRunOfPart[curSumtRun][k]++;
    if (inComparetree == 1)
        (curCompFile == 0 ? numFoundOfThisPart1 : numFoundOfThisPart2)[k]++;
}

// The length of partition k in the tree just counted. Only positive
// lengths enter the statistics, counted on their own, so that a zero length
// counts in the partition's count but moves neither its mean nor its
// variance, in whatever order the trees come.
void AddPartLength(int k, double length)
{
    const int runs = sumtParams.numRuns;
    if (length > 0.0 && aBrlens != nullptr) {
        int c = ++numPosBrlens[k];
        UpdateMean(&aBrlens[k], &sBrlens[k], c, length);
        if (runs > 1 && aWithinBrlens != nullptr) {
            if (posBrlensRun[k] != curSumtRun) {
                posBrlensRun[k] = curSumtRun;
                numPosBrlensInRun[k] = 0;
            }
            int cr = ++numPosBrlensInRun[k];
            if (cr == 1)
                numRunsPosBrlens[k]++;
            if (c == 1) {
                aWithinBrlens[k] = length;
                sWithinBrlens[k] = 0.0;
                sumB[k] = length;
                sumsqB[k] = length * length;
            } else if (cr == 1) {
                aWithinBrlens[k] = length;
                sumB[k] += length;
                sumsqB[k] += length * length;
            } else {
                double a = aWithinBrlens[k];
                double mean = a + (length - a) / cr;
                aWithinBrlens[k] = mean;
                sWithinBrlens[k] += (length - mean) * (length - a);
                sumB[k] += mean - a;
                sumsqB[k] += mean * mean - a * a;
            }
        }
    }
}
}  // namespace

uint64_t HashOfInts(const int *row, int length)
{
    // Four independent lanes of 64-bit words, so that a long row costs
    // little more than reading it.
    constexpr uint64_t M = 0x9E3779B97F4A7C15ull;
    uint64_t a = 0x243F6A8885A308D3ull, b = 0x13198A2E03707344ull, c = 0xA4093822299F31D0ull,
             d = 0x082EFA98EC4E6C89ull;
    int i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t v[4];
        memcpy(v, row + i, sizeof(v));
        a = std::rotl(a ^ v[0], 29) * M;
        b = std::rotl(b ^ v[1], 29) * M;
        c = std::rotl(c ^ v[2], 29) * M;
        d = std::rotl(d ^ v[3], 29) * M;
    }
    for (; i < length; i++)
        a = std::rotl(a ^ (uint32_t)row[i], 29) * M;
    uint64_t h = a ^ std::rotl(b, 17) ^ std::rotl(c, 31) ^ std::rotl(d, 47) ^ (uint64_t)length;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
    return h;
}

uint64_t TaxonHash(int taxon)
{
    // The finaliser of splitmix64 on the taxon's number: well spread bits,
    // so that the exclusive or of a set's hashes spreads as well.
    uint64_t z = ((uint64_t)taxon + 1) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t HashOfTaxa(const int *bits, int numWords)
{
    uint64_t h = 0;
    for (int w = 0; w < numWords; w++)
        for (unsigned x = (unsigned)bits[w]; x != 0u; x &= x - 1u)
            h ^= TaxonHash(32 * w + std::countr_zero(x));
    return h;
}

int FindRow(RowIndex *index, const int *rows, size_t stride, int numRows, const int *key, int keyLength)
{
    CatchUp(index, rows, stride, numRows, keyLength);
    if (index->slots.empty())
        return -1;
    return index->slots[SlotOf(index, rows, stride, key, HashOfKey(index, key))];
}

int FindRowWithHash(RowIndex *index, const int *rows, size_t stride, int numRows, const int *key, int keyLength,
                    uint64_t hash)
{
    CatchUp(index, rows, stride, numRows, keyLength);
    if (index->slots.empty())
        return -1;
    return index->slots[SlotOf(index, rows, stride, key, hash)];
}

void AddFoundRow(RowIndex *index, const int *rows, size_t stride, int row, int keyLength, uint64_t hash)
{
    if (index->keyLength == keyLength && index->numRows == row)
        AddRow(index, rows, stride, row, hash);
}

void ForgetPartIndex()
{
    ForgetRows(&partIndex);
    knownClades.keys.clear();
    knownClades.ids.clear();
    knownClades.count = 0;
}

void ForgetRows(RowIndex *index)
{
    index->slots.clear();
    index->hashes.clear();
    index->numRows = 0;
    index->keyLength = 0;
}

int CalculateSumtPartitions()
{
    int n;
    SumtNode **list = DownPassOfTree(&n);
    if (list == nullptr)
        return 1;
    // The hash of every node's taxa; the bit sets only in the branch-length
    // pass, which looks every partition up by its bits (CollectTreeParts
    // builds them for the nodes that need them). The row of every tip holds
    // its own taxon from AllocBits on, and every other row that gives a
    // partition is written whole, so nothing needs clearing.
    nodeHashes.resize(2 * (size_t)numTaxa);
    for (int i = 0; i < n; i++) {
        SumtNode *p = list[i];
        if (p->left == nullptr && p->right == nullptr) {
            nodeHashes[(size_t)p->index] = TaxonHash(p->index);
        } else if (p->anc != nullptr && p->left != nullptr && p->right != nullptr) {
            if (p->anc->anc != nullptr || isSumtTreeRooted == 0) {
                if (isRereadingBrlens == 1)
                    OrPartBits(BitsOf(p->left->index), BitsOf(p->right->index), BitsOf(p->index));
                nodeHashes[(size_t)p->index] = nodeHashes[(size_t)p->left->index] ^ nodeHashes[(size_t)p->right->index];
            }
        }
    }
    free(list);
    return 0;
}

namespace {

// The partition of node p of the current tree (its children's ids in
// partOfNode), counted with its length; 0, or 1 after a message.
int CountPartOfNode(const SumtNode *p, double length, int *partId)
{
    const bool isTip = p->left == nullptr && p->right == nullptr;
    const uint64_t key = isTip ? TipKey(p->index)
                               : PairKey(partOfNode[(size_t)p->left->index], partOfNode[(size_t)p->right->index]);
    int k = KnownClade(key);
    if (k >= 0) {
        CountFoundPart(k);
        AddPartLength(k, length);
        *partId = k;
        return 0;
    }
    int *bits = BitsOf(p->index);
    if (!isTip) {
        const size_t words = (size_t)numWordsPerPart;
        OrPartBits(treePartsFound + (size_t)partOfNode[(size_t)p->left->index] * words,
                   treePartsFound + (size_t)partOfNode[(size_t)p->right->index] * words, bits);
    }
    if (AddHashedPartToList(bits, nodeHashes[(size_t)p->index], length, partId))
        return 1;
    AddKnownClade(key, *partId);
    return 0;
}

}  // namespace

int CollectTreeParts()
{
    int n;
    SumtNode **list = DownPassOfTree(&n);
    if (list == nullptr)
        return 1;
    numTreeParts = 0;
    isTreeShapeKnown = false;
    nodeOfIndex.resize(2 * (size_t)numTaxa);
    partOfNode.resize(2 * (size_t)numTaxa);
    for (int i = 0; i < n; i++) {
        SumtNode *p = list[i];
        nodeOfIndex[(size_t)p->index] = p;
        if (p->anc == nullptr)
            continue;
        if (isSumtTreeRooted == 1 && p->anc->anc == nullptr)
            continue;
        double length = treesHaveBrlens == 1 ? p->length : -1.0;
        int id;
        int failed = isRereadingBrlens == 1 ? AddBrlensPartToRow(BitsOf(p->index), length, &id)
                                            : CountPartOfNode(p, length, &id);
        if (failed) {
            free(list);
            return 1;
        }
        partOfNode[(size_t)p->index] = id;
        if (id >= 0) {
            if ((size_t)id >= nodeOfPart.size())
                nodeOfPart.resize(2 * (size_t)id + 1);
            nodeOfPart[(size_t)id] = p->index;
        }
        treePartIds[numTreeParts] = id;
        treePartLengths[numTreeParts] = length;
        numTreeParts++;
    }
    free(list);
    SortTreePartIds(treePartIds, treePartLengths, numTreeParts);
    isTreeShapeKnown = isRereadingBrlens == 0;
    return 0;
}

int AddTreePartToList(int *bits, double length, int *partId)
{
    if (isRereadingBrlens == 1)
        return AddBrlensPartToRow(bits, length, partId);
    return AddHashedPartToList(bits, HashOfTaxa(bits, numWordsPerPart), length, partId);
}

int AddHashedPartToList(const int *bits, uint64_t hash, double length, int *partId)
{
    const size_t words = (size_t)numWordsPerPart;
    int k = FindRowWithHash(&partIndex, treePartsFound, words, numTreePartsFound, bits, numWordsPerPart, hash);
    if (k >= 0) {
        CountFoundPart(k);
    } else {
        const int runs = sumtParams.numRuns;
        k = numTreePartsFound;
        if (numTreePartsFound + 1 > maxTreeParts) {
            maxTreeParts += 500;
            if (ReallocTreeParts())
                return 1;
        }
        memcpy(treePartsFound + (size_t)k * words, bits, words * sizeof(int));
        numFoundOfThisPart[k] = 1;
        if (runs > 1) {
            for (int r = 0; r < runs; r++)
                numFoundInRunOfPart[r][k] = 0;
            numFoundInRunOfPart[curSumtRun][k] = 1;
        }
        if (inComparetree == 1) {
            numFoundOfThisPart1[k] = curCompFile == 0 ? 1 : 0;
            numFoundOfThisPart2[k] = curCompFile == 1 ? 1 : 0;
        }
        numTreePartsFound++;
        AddFoundRow(&partIndex, treePartsFound, words, k, numWordsPerPart, hash);
    }
    *partId = k;
    AddPartLength(k, length);
    return 0;
}

int AddTreeToList()
{
    if (numTreeParts == 0) {
        LogPrint("%s   Too few tree partitions\n", indent);
        return 1;
    }
    const size_t slot = 2 * (size_t)numTaxa;
    int t = FindRow(&topologyIndex, fullTreePartIds, slot, numFullTreesFound, treePartIds, numTreeParts);
    if (t >= 0) {
        numOfThisFullTree[t]++;
        isTreeShapeKnown = false;
        return 0;
    }
    if (numFullTreesFound + 1 > maxFullTrees) {
        maxFullTrees += 500;
        if (ReallocFullTrees())
            return 1;
    }
    memcpy(fullTreePartIds + numFullTreesFound * slot, treePartIds, (size_t)numTreeParts * sizeof(int));
    numOfThisFullTree[numFullTreesFound] = 1;
    StoreTreeShape(numFullTreesFound);
    isTreeShapeKnown = false;
    numFullTreesFound++;
    return 0;
}

int SortPartsByFreq(int *counts, int n)
{
    ForgetPartIndex();
    SortTreeParts(counts, 0, n - 1);
    if (n <= 0)
        return 0;
    int *copy = (int *)AllocZeroed((size_t)n * sizeof(int));
    if (copy == nullptr) {
        LogPrint("%s   Problem allocating tempVect (%d)\n", indent, (int)((size_t)n * sizeof(int)));
        return 1;
    }
    memcpy(copy, partOrigOrder, (size_t)n * sizeof(int));
    memset(partOrigOrder, 0, (size_t)n * sizeof(int));
    for (int p = 0; p < n; p++)
        partOrigOrder[copy[p]] = p;
    free(copy);
    return 0;
}

void SortTreeParts(int *a, int left, int right)
{
    while (left < right) {
        int pivot = a[(left + right) / 2];
        int i = left, j = right;
        do {
            while (pivot < a[i] && i < right)
                i++;
            while (a[j] < pivot && j > left)
                j--;
            if (i <= j) {
                SwapParts(a, i, j);
                i++;
                j--;
            }
        } while (i <= j);
        if (left < j)
            SortTreeParts(a, left, j);
        if (!(i < right))
            break;
        left = i;
    }
}

// The quicksort of integers that both sorts below share; assoc follows the
// items when given.
template <typename A>
void SortIntsCarrying(int *item, A *assoc, int left, int right, int descending)
{
    while (left < right) {
        int pivot = item[(left + right) / 2];
        int i = left, j = right;
        do {
            if (descending == 1) {
                while (pivot < item[i] && i < right)
                    i++;
                while (item[j] < pivot && j > left)
                    j--;
            } else {
                while (item[i] < pivot && i < right)
                    i++;
                while (pivot < item[j] && j > left)
                    j--;
            }
            if (i <= j) {
                Swap(item, i, j);
                if (assoc != nullptr)
                    Swap(assoc, i, j);
                i++;
                j--;
            }
        } while (i <= j);
        if (left < j)
            SortIntsCarrying(item, assoc, left, j, descending);
        if (!(i < right))
            break;
        left = i;
    }
}

void SortInts(int *item, int *assoc, int left, int right, int descending)
{
    SortIntsCarrying(item, assoc, left, right, descending);
}

void SortIntsWithDoubles(int *item, double *assoc, int left, int right, int descending)
{
    SortIntsCarrying(item, assoc, left, right, descending);
}

void SortTreePartIds(int *ids, double *lengths, int n)
{
    // Short lists, and ids that are negative (the branch-length pass's
    // partitions that are not shown) or repeat, keep the quicksort.
    if (n < 64) {
        SortIntsWithDoubles(ids, lengths, 0, n - 1, 1);
        return;
    }
    int maxId = 0;
    for (int i = 0; i < n; i++) {
        if (ids[i] < 0) {
            SortIntsWithDoubles(ids, lengths, 0, n - 1, 1);
            return;
        }
        if (ids[i] > maxId)
            maxId = ids[i];
    }
    savedIds.assign(ids, ids + n);
    savedLengths.assign(lengths, lengths + n);
    sortIds.resize((size_t)n);
    sortLengths.resize((size_t)n);

    // A stable radix sort, a byte at a time, of maxId - id ascending.
    int *fromIds = ids, *toIds = sortIds.data();
    double *fromLengths = lengths, *toLengths = sortLengths.data();
    for (int shift = 0; shift < 32 && (maxId >> shift) != 0; shift += 8) {
        int start[257] = {0};
        for (int i = 0; i < n; i++)
            start[(((maxId - fromIds[i]) >> shift) & 255) + 1]++;
        for (int b = 0; b < 256; b++)
            start[b + 1] += start[b];
        for (int i = 0; i < n; i++) {
            int at = start[((maxId - fromIds[i]) >> shift) & 255]++;
            toIds[at] = fromIds[i];
            toLengths[at] = fromLengths[i];
        }
        std::swap(fromIds, toIds);
        std::swap(fromLengths, toLengths);
    }
    if (fromIds != ids) {
        memcpy(ids, fromIds, (size_t)n * sizeof(int));
        memcpy(lengths, fromLengths, (size_t)n * sizeof(double));
    }
    for (int i = 1; i < n; i++) {
        if (ids[i] == ids[i - 1]) {
            memcpy(ids, savedIds.data(), (size_t)n * sizeof(int));
            memcpy(lengths, savedLengths.data(), (size_t)n * sizeof(double));
            SortIntsWithDoubles(ids, lengths, 0, n - 1, 1);
            return;
        }
    }
}

void SortIntArray(int *item, int *assoc, int n, int descending)
{
    SortInts(item, assoc, 0, n - 1, descending);
}

void SortIntArrayWithDoubles(int *item, double *assoc, int n, int descending)
{
    SortIntsWithDoubles(item, assoc, 0, n - 1, descending);
}
