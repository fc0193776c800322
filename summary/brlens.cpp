// The branch-length file of sumt: the tree files of a tree number read once
// more, and every sampled tree's lengths of the leading partitions written
// to ".brlens", one row per tree and one column per partition.
#include <cstdlib>
#include <cstring>

#include "mcmc/mcmc.h"
#include "summary/summary.h"

int numBrlensParts = 0;
double *brlensRow = nullptr;

namespace {

FILE *fpRereading = nullptr;    // the tree file being reread
char *rereadLine = nullptr;     // its line buffer
int rereadLineSize = 0;
int *compressedBits = nullptr;  // a partition of the tree, over the included taxa
bool allTaxaIncluded = false;   // the stored partitions are over all taxa
RowIndex brlensIndex;           // the numBrlensParts leading partitions

// The name of the tree file of tree number t and run r, as sumt reads it.
int RunFileName(char *name, int t, int r)
{
    const char *base = sumtParams.fileName;
    int length;
    if (sumtParams.numTrees == 1 && sumtParams.numRuns == 1)
        length = snprintf(name, FILENAME_LENGTH, "%s.t", base);
    else if (sumtParams.numRuns == 1)
        length = snprintf(name, FILENAME_LENGTH, "%s.tree%d.t", base, t + 1);
    else if (sumtParams.numTrees == 1)
        length = snprintf(name, FILENAME_LENGTH, "%s.run%d.t", base, r + 1);
    else
        length = snprintf(name, FILENAME_LENGTH, "%s.tree%d.run%d.t", base, t + 1, r + 1);
    if (length < 0 || length >= FILENAME_LENGTH) {
        LogPrint("%s   The file names made from \"%s\" would be longer than %d characters\n", indent, base,
                 FILENAME_LENGTH - 1);
        return 1;
    }
    return 0;
}

void ReleaseRereading()
{
    CloseFile(&fpRereading);
    free(rereadLine);
    rereadLine = nullptr;
    rereadLineSize = 0;
    free(brlensRow);
    brlensRow = nullptr;
    free(compressedBits);
    compressedBits = nullptr;
    ForgetRows(&brlensIndex);
}

// Reads the trees of run r of tree number t once more; every sampled tree
// writes its row (DoTree). 0, or 1 after a message.
int RereadRunFile(int t, int r)
{
    char name[FILENAME_LENGTH];
    if (RunFileName(name, t, r))
        return 1;
    strcpy(curTreeFileName, name);
    fpRereading = OpenFileBinaryRead(name);
    if (fpRereading == nullptr)
        return 1;
    int longest = MaxLineLength(fpRereading);
    CloseFile(&fpRereading);
    free(rereadLine);
    rereadLineSize = longest + 10;
    rereadLine = (char *)AllocZeroed((size_t)rereadLineSize);
    if (rereadLine == nullptr) {
        LogPrint("%s   Problem allocating string for reading sumt file\n", indent);
        return 1;
    }
    fpRereading = OpenFileRead(name);
    if (fpRereading == nullptr)
        return 1;

    // The reduced scan: only the last block's lines are wanted.
    TreeFileScan scan;
    ScanTreeFile(fpRereading, rereadLine, rereadLineSize, SCAN_BRLENS, &scan);
    if (r == 0) {
        LogPrint("\n%s   Rereading trees to process branch length values. Reading status:\n\n", indent);
        LogPrint("%s   0      10      20      30      40      50      60      70      80      90     100\n", indent);
        LogPrint("%s   v-------v-------v-------v-------v-------v-------v-------v-------v-------v-------v\n", indent);
        LogPrint("%s   *", indent);
        numProgressStars = 0;
    }
    numTreesSampled = numTreesRead = 0;
    if (HandOverTreesBlock(fpRereading, rereadLine, rereadLineSize, &scan, r))
        return 1;
    CloseFile(&fpRereading);
    return 0;
}

bool InBits(const int *bits, int i)
{
    return (((unsigned)bits[i / 32] >> (i % 32)) & 1u) != 0u;
}

}  // namespace

int PrintBrlensToFile(int treeNo)
{
    const double total = (double)numTreesSampled * sumtParams.numRuns;
    numBrlensParts = 0;
    while (numBrlensParts < numTreePartsFound && numFoundOfThisPart[numBrlensParts] / total >= sumtParams.brlensGeq)
        numBrlensParts++;
    if (numBrlensParts == 0) {
        LogPrint("%s   No branch lengths above the frequency to display (%lf).\n", indent, sumtParams.brlensGeq);
        return 1;
    }
    if (OpenBrlensFile(treeNo))
        return 1;
    brlensRow = (double *)AllocZeroed((size_t)numBrlensParts * sizeof(double));
    compressedBits = (int *)AllocZeroed((size_t)numWordsPerPart * sizeof(int));
    if (brlensRow == nullptr || compressedBits == nullptr) {
        LogPrint("%s   Problem allocating brlensRow (%d)\n", indent, (int)((size_t)numBrlensParts * sizeof(double)));
        ReleaseRereading();
        CloseFile(&fpBrlens);
        return 1;
    }
    ClearBrlensRow();
    ForgetRows(&brlensIndex);
    allTaxaIncluded = numIncludedSumtTaxa == numTaxa;

    isRereadingBrlens = 1;
    int rc = 0;
    for (int r = 0; r < sumtParams.numRuns && rc == 0; r++)
        rc = RereadRunFile(treeNo, r);
    isRereadingBrlens = 0;
    ReleaseRereading();
    if (rc != 0) {
        CloseFile(&fpBrlens);
        return 1;
    }
    while (numProgressStars < 80) {
        LogPrint("*");
        numProgressStars++;
    }
    LogPrint("\n\n");
    CloseFile(&fpBrlens);
    LogPrint("%s   Branch length values printed to file.\n", indent);
    return 0;
}

int OpenBrlensFile(int treeNo)
{
    char name[FILENAME_LENGTH];
    int length;
    if (sumtParams.numTrees > 1)
        length = snprintf(name, FILENAME_LENGTH, "%s.tree%d.brlens", sumtParams.fileName, treeNo + 1);
    else
        length = snprintf(name, FILENAME_LENGTH, "%s.brlens", sumtParams.fileName);
    if (length < 0 || length >= FILENAME_LENGTH) {
        LogPrint("%s   The file names made from \"%s\" would be longer than %d characters\n", indent,
                 sumtParams.fileName, FILENAME_LENGTH - 1);
        return 1;
    }
    fpBrlens = OpenNewPrintFile(name);
    if (fpBrlens == nullptr)
        return 1;
    int failed = strlen(stamp) > 1 ? FilePrint(fpBrlens, "[ID: %s]\n", stamp)
                                   : FilePrint(fpBrlens, "[ID: None Available]\n");
    for (int i = 0; i < numBrlensParts && failed == 0; i++)
        failed = FilePrint(fpBrlens, i + 1 < numBrlensParts ? "v%d\t" : "v%d\n", i + 1);
    if (failed != 0) {
        LogPrint("%s   Could not write to the file %s\n", indent, name);
        CloseFile(&fpBrlens);
        return 1;
    }
    return 0;
}

void ClearBrlensRow()
{
    for (int i = 0; i < numBrlensParts; i++)
        brlensRow[i] = -1.0;
}

int PrintBrlensRow()
{
    // The row is assembled and written at once.
    size_t size = 1;
    for (int i = 0; i < numBrlensParts; i++)
        size += brlensRow[i] < 0.0 ? 4 : (size_t)snprintf(nullptr, 0, "%.6f\t", brlensRow[i]);
    char *text = (char *)AllocZeroed(size);
    if (text == nullptr) {
        LogPrint("%s   Problem allocating the row of the branch-length file (%d)\n", indent, (int)size);
        return 1;
    }
    size_t used = 0;
    for (int i = 0; i < numBrlensParts; i++) {
        const char *end = i + 1 < numBrlensParts ? "\t" : "\n";
        int n = brlensRow[i] < 0.0 ? snprintf(text + used, size - used, "N/A%s", end)
                                   : snprintf(text + used, size - used, "%.6f%s", brlensRow[i], end);
        used += n > 0 ? (size_t)n : 0;
    }
    int failed = FilePrint(fpBrlens, "%s", text);
    free(text);
    if (failed != 0) {
        LogPrint("%s   Could not write to the branch-length file\n", indent);
        return 1;
    }
    return 0;
}

int AddBrlensPartToRow(int *bits, double length, int *partId)
{
    // The stored partitions are over the included taxa (CompressPartitionBits):
    // bit j is the j-th taxon present in the trees and not deleted.
    const size_t words = (size_t)numWordsPerPart;
    if (allTaxaIncluded) {
        memcpy(compressedBits, bits, words * sizeof(int));
    } else {
        memset(compressedBits, 0, words * sizeof(int));
        int j = 0;
        for (int i = 0; i < numTaxa; i++) {
            if (sumTaxaFound[i] != 1)
                continue;
            if (InBits(bits, i))
                compressedBits[j / 32] = (int)((unsigned)compressedBits[j / 32] | (1u << (j % 32)));
            j++;
        }
    }
    *partId = FindRow(&brlensIndex, treePartsFound, words, numBrlensParts, compressedBits, numWordsPerPart);
    if (*partId >= 0)
        brlensRow[*partId] = length;
    return 0;
}
