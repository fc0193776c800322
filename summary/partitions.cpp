// The partitions and the topology of every sampled tree: the taxon set below
// every node, the tree's list of partitions with their lengths, their counts
// and running length statistics, the count of each topology, and the sort of
// the partitions by count.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "summary/summary.h"

int *partOrigOrder = nullptr;
RowIndex partIndex, topologyIndex;

namespace {

// A hash of the first keyLength ints of a row, read as 64-bit words in four
// independent lanes, so that a long row costs little more than reading it.
uint64_t HashOfRow(const int *row, int keyLength)
{
    constexpr uint64_t M = 0x9E3779B97F4A7C15ull;
    uint64_t a = 0x243F6A8885A308D3ull, b = 0x13198A2E03707344ull, c = 0xA4093822299F31D0ull,
             d = 0x082EFA98EC4E6C89ull;
    int i = 0;
    for (; i + 8 <= keyLength; i += 8) {
        uint64_t v[4];
        memcpy(v, row + i, sizeof(v));
        a = std::rotl(a ^ v[0], 29) * M;
        b = std::rotl(b ^ v[1], 29) * M;
        c = std::rotl(c ^ v[2], 29) * M;
        d = std::rotl(d ^ v[3], 29) * M;
    }
    for (; i < keyLength; i++)
        a = std::rotl(a ^ (uint32_t)row[i], 29) * M;
    uint64_t h = a ^ std::rotl(b, 17) ^ std::rotl(c, 31) ^ std::rotl(d, 47) ^ (uint64_t)keyLength;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
    return h;
}

bool SameRow(const int *a, const int *b, int keyLength)
{
    return memcmp(a, b, (size_t)keyLength * sizeof(int)) == 0;
}

// The slot of key: the one holding an equal row, or the free one where it
// would go.
size_t SlotOf(const RowIndex *index, const int *rows, size_t stride, const int *key)
{
    const size_t mask = index->slots.size() - 1;
    for (size_t s = (size_t)HashOfRow(key, index->keyLength) & mask;; s = (s + 1) & mask) {
        int row = index->slots[s];
        if (row < 0 || SameRow(rows + (size_t)row * stride, key, index->keyLength))
            return s;
    }
}

// Adds row r, unless an earlier row holds the same key.
void AddRow(RowIndex *index, const int *rows, size_t stride, int r)
{
    if (2 * ((size_t)index->numRows + 1) > index->slots.size()) {
        std::vector<int> old;
        old.swap(index->slots);
        index->slots.assign(old.empty() ? 1024 : 2 * old.size(), -1);
        for (int row : old)
            if (row >= 0)
                index->slots[SlotOf(index, rows, stride, rows + (size_t)row * stride)] = row;
    }
    size_t s = SlotOf(index, rows, stride, rows + (size_t)r * stride);
    if (index->slots[s] < 0)
        index->slots[s] = r;
    index->numRows = r + 1;
}

int *BitsOf(int index)
{
    return treeBits + (size_t)index * numWordsPerPart;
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

}  // namespace

int FindRow(RowIndex *index, const int *rows, size_t stride, int numRows, const int *key, int keyLength)
{
    if (index->keyLength != keyLength || index->numRows > numRows) {
        ForgetRows(index);
        index->keyLength = keyLength;
    }
    while (index->numRows < numRows)
        AddRow(index, rows, stride, index->numRows);
    if (index->slots.empty())
        return -1;
    return index->slots[SlotOf(index, rows, stride, key)];
}

void ForgetRows(RowIndex *index)
{
    index->slots.clear();
    index->numRows = 0;
    index->keyLength = 0;
}

int CalculateSumtPartitions()
{
    int n;
    SumtNode **list = DownPassOfTree(&n);
    if (list == nullptr)
        return 1;
    memset(treeBits, 0, 2 * (size_t)numTaxa * numWordsPerPart * sizeof(int));
    for (int i = 0; i < n; i++) {
        SumtNode *p = list[i];
        if (p->left == nullptr && p->right == nullptr) {
            int *bits = BitsOf(p->index);
            bits[p->index / 32] = (int)((unsigned)bits[p->index / 32] | (1u << (p->index % 32)));
        } else if (p->anc != nullptr && p->left != nullptr && p->right != nullptr) {
            if (p->anc->anc != nullptr || isSumtTreeRooted == 0)
                OrPartBits(BitsOf(p->left->index), BitsOf(p->right->index), BitsOf(p->index));
        }
    }
    free(list);
    return 0;
}

int CollectTreeParts()
{
    int n;
    SumtNode **list = DownPassOfTree(&n);
    if (list == nullptr)
        return 1;
    numTreeParts = 0;
    for (int i = 0; i < n; i++) {
        SumtNode *p = list[i];
        if (p->anc == nullptr)
            continue;
        if (isSumtTreeRooted == 1 && p->anc->anc == nullptr)
            continue;
        double length = treesHaveBrlens == 1 ? p->length : -1.0;
        int id;
        if (AddTreePartToList(BitsOf(p->index), length, &id)) {
            free(list);
            return 1;
        }
        treePartIds[numTreeParts] = id;
        treePartLengths[numTreeParts] = length;
        numTreeParts++;
    }
    free(list);
    SortIntsWithDoubles(treePartIds, treePartLengths, 0, numTreeParts - 1, 1);
    return 0;
}

int AddTreePartToList(int *bits, double length, int *partId)
{
    if (isRereadingBrlens == 1)
        return AddBrlensPartToRow(bits, length, partId);
    const int runs = sumtParams.numRuns;
    const size_t words = (size_t)numWordsPerPart;
    int k = FindRow(&partIndex, treePartsFound, words, numTreePartsFound, bits, numWordsPerPart);
    if (k >= 0) {
        numFoundOfThisPart[k]++;
        if (runs > 1)
            numFoundInRunOfPart[curSumtRun][k]++;
        if (inComparetree == 1)
            (curCompFile == 0 ? numFoundOfThisPart1 : numFoundOfThisPart2)[k]++;
    } else {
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
    }
    *partId = k;

    // Only positive lengths enter the statistics, counted on their own, so
    // that a zero length counts in the partition's count but moves neither
    // its mean nor its variance, in whatever order the trees come.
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
        return 0;
    }
    if (numFullTreesFound + 1 > maxFullTrees) {
        maxFullTrees += 500;
        if (ReallocFullTrees())
            return 1;
    }
    memcpy(fullTreePartIds + numFullTreesFound * slot, treePartIds, (size_t)numTreeParts * sizeof(int));
    numOfThisFullTree[numFullTreesFound] = 1;
    numFullTreesFound++;
    return 0;
}

int SortPartsByFreq(int *counts, int n)
{
    ForgetRows(&partIndex);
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

void SortIntArray(int *item, int *assoc, int n, int descending)
{
    SortInts(item, assoc, 0, n - 1, descending);
}

void SortIntArrayWithDoubles(int *item, double *assoc, int n, int descending)
{
    SortIntsWithDoubles(item, assoc, 0, n - 1, descending);
}
