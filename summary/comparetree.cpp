// The comparetree command: the trees of two tree files compared split by
// split (the paired split frequencies, their table, file and bivariate plot)
// and tree by tree (Robinson-Foulds distances, plain and with branch
// lengths, between the i-th trees of the files and between random pairs).
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "mcmc/mcmc.h"
#include "numeric/numeric.h"
#include "summary/summary.h"

// Two tree files are read one after the other into shared partition tables, so that a split has
// one index k in the tables and a count for each file. DoCompareTree drives the command:
// RunCompareTree measures the lines, reads both files through the dispatcher, sorts and compresses
// the partitions, opens the output files and then prints tables, plots and distances.
// StoreCompTreeParts appends the partition ids and lengths of a tree to the store of its file, and
// CalculateTreeDistances later compares two such entries. The steps share file-level state and
// leave their resources held when they fail, because DoCompareTree calls ReleaseCompareTree on
// success and failure alike.
FILE *fpCompParts = nullptr, *fpDists = nullptr;
// The trees stored so far for each file. The count is also the index of the next free entry, so it
// must be 0 before the first tree of a file is stored.
int numCompTrees[2] = {0, 0};

namespace {

// CompareTrees turns its sums into means with the factor 0.001, which is 1 over this number, so
// the two have to change together.
constexpr int NUM_RANDOM_PAIRS = 1000;    // pairs behind the mean distances

FILE *fpCompIn[2] = {nullptr, nullptr};   // the two tree files
char *compLine = nullptr;                 // their line buffer (allocFlags slot 12)
int compLineSize = 0;
double *dT1 = nullptr, *dT2 = nullptr, *dT3 = nullptr;   // distances of the tree pairs
bool ownDistances = false;                // they are this command's (allocFlags slot 71)
int fileHasBrlens[2] = {0, 0};            // the trees of each file carry branch lengths
// A failed write does not stop the tables and plots on the screen. The flag is tested once at the
// end of RunCompareTree, which then returns 1.
int compWriteFailed = 0;                  // a write to an output file failed

const char *const BLANK_LINE = "                                                                                   \n";

// A finished value may be followed by another parameter or by the semicolon that ends the command.
int ValueDone()
{
    expectedKinds = TokenBit(TK_PARAMETER) | TokenBit(TK_SEMICOLON);
    return 0;
}

const char *FileNameOf(int f)
{
    return f == 0 ? comparetreeParams.fileName1 : comparetreeParams.fileName2;
}

// Each tree takes 2 * numTaxa entries however many partitions it has, so its start follows from
// its number alone: with 10 taxa, tree 3 starts at entry 60. The pointer goes stale when
// ReallocFullCompTrees moves the array.
int *IdsOfTree(int f, int t)
{
    return (f == 0 ? fullCompTreePartIds1 : fullCompTreePartIds2) + (size_t)t * 2 * numTaxa;
}

// The stride is that of IdsOfTree, so entry i here is the length of the partition whose id is
// entry i there.
double *LengthsOfTree(int f, int t)
{
    return (f == 0 ? fullCompTreePartLengths1 : fullCompTreePartLengths2) + (size_t)t * 2 * numTaxa;
}

// The absent and the pruned taxa of the trees read so far, and the number
// of taxa compared; 1 after a message.
int ReportCompTaxa(int *numCompared)
{
    int *listed = (int *)AllocZeroed((size_t)numTaxa * sizeof(int));
    if (listed == nullptr) {
        LogPrint("%s   Problem allocating the list of taxa\n", indent);
        return 1;
    }
    int rc = 0;
    int count = 0;
    for (int i = 0; i < numTaxa; i++) {
        // The list holds a 0 or 1 for each taxon of the matrix, not taxon numbers, and is filled
        // anew for the pruned taxa below.
        listed[i] = absentTaxa[i] == 1;
        count += listed[i];
    }
    if (count > 0) {
        if (count == 1)
            LogPrint("%s   The following species was absent from trees:\n", indent);
        else
            LogPrint("%s   The following %d species were absent from trees:\n", indent, count);
        rc = PrintTaxonList(listed, count);
    }
    count = 0;
    for (int i = 0; i < numTaxa; i++) {
        // A taxon that is both absent and pruned is reported as absent only, so no name appears in
        // both lists.
        listed[i] = prunedTaxa[i] == 1 && absentTaxa[i] == 0;
        count += listed[i];
    }
    if (rc == 0 && count > 0) {
        if (count == 1)
            LogPrint("%s   The following species was pruned from trees:\n", indent);
        else
            LogPrint("%s   The following %d species were pruned from trees:\n", indent, count);
        rc = PrintTaxonList(listed, count);
    }
    free(listed);
    *numCompared = 0;
    // The count is made even when a list could not be printed; the caller has to look at the
    // return value before using it.
    for (int i = 0; i < numTaxa; i++)
        if (absentTaxa[i] == 0 && prunedTaxa[i] == 0)
            (*numCompared)++;
    return rc;
}

// The scan of tree file f and its checks; its tree lines decide whether its
// trees carry branch lengths. 0, or 1 after a message.
int ScanCompFile(int f, TreeFileScan *scan)
{
    const char *name = FileNameOf(f);
    ScanTreeFile(fpCompIn[f], compLine, compLineSize, SCAN_COMPARETREE, scan);
    // Unclosed blocks, unclosed comments and format faults are ruled out first, because the line
    // range and the tree count tested further down only mean something for a well-formed block.
    if (scan->blockOpen) {
        LogPrint("%s   Unterminated tree block in file %s. You probably need to\n", indent, name);
        LogPrint("%s   add a new line to the end of the file with \"End;\" on it.\n", indent);
        return 1;
    }
    if (scan->commentOpen) {
        LogPrint("%s   Unterminated comment in file %s\n", indent, name);
        return 1;
    }
    if (scan->faultFound) {
        LogPrint("%s   Found formatting errors in file %s\n", indent, name);
        return 1;
    }
    if (scan->endLine < scan->beginLine) {
        LogPrint("%s   Problem reading tree file %s\n", indent, name);
        return 1;
    }
    if (scan->numTrees == 0) {
        LogPrint("%s   No trees were found in last tree block of file %s\n", indent, name);
        return 1;
    }
    // A burnin equal to the number of trees passes this test: 100 trees with a burnin of 100 go on
    // to be read. ReadCompFile stops afterwards if no tree was sampled.
    if (comparetreeParams.burnin > scan->numTrees) {
        LogPrint("%s   No trees are sampled as the burnin exceeds the number of trees in last block\n", indent);
        LogPrint("%s   Try setting burnin to a number less than %d\n", indent, scan->numTrees);
        return 1;
    }
    if (scan->numBlocks == 1) {
        LogPrint("%s   Found one tree block in file \"%s\" with %d trees in last block\n", indent, name,
                 scan->numTrees);
    } else {
        LogPrint("%s   Found %d tree blocks in file \"%s\" with %d trees in last block\n", indent, scan->numBlocks,
                 name, scan->numTrees);
        LogPrint("%s   Only the %d trees in last tree block will be summarized\n", indent, scan->numTrees);
    }
    // Each file is read in its own form. File 1 decides whether the
    // distances take branch lengths; if it does, file 2 must have them too.
    fileHasBrlens[f] = scan->hasBrlens;
    if (f == 1 && fileHasBrlens[0] == 1 && fileHasBrlens[1] == 0) {
        LogPrint("%s   The trees in file %s have no branch lengths, but those in file %s have them;\n", indent,
                 name, comparetreeParams.fileName1);
        LogPrint("%s   to compare the topologies only, give the file without lengths as Filename1\n", indent);
        return 1;
    }
    treesHaveBrlens = scan->hasBrlens;
    return 0;
}

// Reads tree file f (0 or 1): scans the file, hands its last trees
// block to the dispatcher and reports its taxa. 0, or 1 after a message.
int ReadCompFile(int f, int *numCompared)
{
    const char *name = FileNameOf(f);
    curCompFile = f;
    LogPrint("%s   Summarizing trees in file %s\n", indent, name);
    fpCompIn[f] = OpenFileRead(name);
    if (fpCompIn[f] == nullptr)
        return 1;
    strcpy(curTreeFileName, name);

    TreeFileScan scan;
    if (ScanCompFile(f, &scan))
        return 1;
    // The partition tables are set up for file 1 only. File 2 has to add to the same tables, since
    // the later comparison reads both counts of a split at one index.
    if (f == 0 && AllocBits(numTaxa))
        return 1;

    LogPrint("\n%s   Tree reading status:\n\n", indent);
    LogPrint("%s   0      10      20      30      40      50      60      70      80      90     100\n", indent);
    LogPrint("%s   v-------v-------v-------v-------v-------v-------v-------v-------v-------v-------v\n", indent);
    LogPrint("%s   *", indent);
    numProgressStars = 0;
    numCompTreesRead[f] = numCompTreesSampled[f] = numCompTrees[f] = 0;
    // The totals run over both files, so the taxa and the rooting of every
    // kept tree are checked against the first kept tree of file 1.
    if (f == 0)
        numTreesRead = numTreesSampled = 0;
    // The dispatcher works on the file during the hand-over below, so the counters, the progress
    // state and this total must be in place before it.
    numTreesInLastBlock = scan.numTrees;
    // comparetree keeps no per-run counts: everything is filed under run 0.
    if (HandOverTreesBlock(fpCompIn[f], compLine, compLineSize, &scan, 0))
        return 1;
    // The bar is filled up to its full width, since fewer stars may have been printed while
    // reading. The star printed with the scale is not part of the count.
    while (numProgressStars < 80) {
        LogPrint("*");
        numProgressStars++;
    }
    LogPrint("\n\n");
    CloseFile(&fpCompIn[f]);

    if (ReportCompTaxa(numCompared))
        return 1;
    LogPrint("%s   Read %d trees from last tree block (sampling %d of them)\n", indent, numCompTreesRead[f],
             numCompTreesSampled[f]);
    // A file that keeps no tree gives nothing to compare.
    if (numCompTreesSampled[f] == 0) {
        LogPrint("%s   No trees read in\n", indent);
        return 1;
    }
    return 0;
}

void PrintCompExplanation()
{
    // A null entry stands for a blank line. The other entries are format strings that take the
    // indent as their one argument, so a percent sign in the text would have to be doubled.
    static const char *const lines[] = {
        "%s   General explanation:                                                          \n",
        nullptr,
        "%s   A taxon bibartition is specified by removing a branch, thereby divid-         \n",
        "%s   ing the species into those to the left and those to the right of the          \n",
        "%s   branch. Here, taxa to one side of the removed branch are denoted \".\"        \n",
        "%s   and those to the other side are denoted \"*\". The output includes the        \n",
        "%s   bipartition number (sorted from highest to lowest probability), bi-           \n",
        "%s   partition (e.g., ...**..), number of times the bipartition was ob-            \n",
        "%s   served in the first tree file, the number of times the bipartition was,       \n",
        "%s   observed in the second tree file, the proportion of the time the bipartition  \n",
        "%s   was found in the first tree file, and the proportion of the time the bi-      \n",
        "%s   partition was found in the second tree file.                                  \n",
        nullptr,
        "%s   List of taxa in bipartitions:                                                 \n",
    };
    LogPrint("%s", BLANK_LINE);
    for (const char *line : lines) {
        if (line == nullptr)
            LogPrint("%s", BLANK_LINE);
        else
            LogPrint(line, indent);
    }
    LogPrint("%s", BLANK_LINE);
}

// The list of the taxa in the trees; 1 after a message.
int PrintCompTaxa()
{
    // The numbers run over the taxa found in the trees, not over the matrix: if taxon 2 is not
    // found, taxon 3 is listed as 2. This keeps them in step with the positions in the compressed
    // partition strings.
    int j = 1;
    for (int i = 0; i < numTaxa; i++) {
        if (sumTaxaFound[i] != 1)
            continue;
        char name[NAME_LIST_ENTRY] = "";
        if (GetNameFromList(taxaNames, name, i + 1)) {
            LogPrint("%s   Error getting taxon names \n", indent);
            return 1;
        }
        LogPrint("%s   %4d -- %s\n", indent, j++, name);
    }
    LogPrint("%s", BLANK_LINE);
    LogPrint("%s   List of taxon bipartitions found in tree file:                                \n\n", indent);
    return 0;
}

// The partitions shown, on the screen and in the ".parts" file.
void PrintCompPartitions()
{
    // The counts are held as doubles so that the divisions below give fractions rather than whole
    // numbers.
    const double kept1 = numCompTreesSampled[0], kept2 = numCompTreesSampled[1];
    const double keptBoth = kept1 + kept2;
    for (int k = 0; k < numTreePartsFound; k++) {
        // The threshold applies to the frequency over both files together, and is the one set for
        // sumt. A split found in 30 of 100 trees of file 1 and in none of 300 in file 2 has 30 /
        // 400 = 0.075. A skipped split still uses up its number k + 1.
        if (numFoundOfThisPart[k] / keptBoth < sumtParams.displayGeq)
            continue;
        const int n1 = numFoundOfThisPart1[k], n2 = numFoundOfThisPart2[k];
        LogPrint("%s   %4d -- ", indent, k + 1);
        // The stored bits must already be compressed to the taxa in use, as the string is as wide
        // as numIncludedSumtTaxa.
        ShowPartitionString(treePartsFound + (size_t)k * numWordsPerPart, numIncludedSumtTaxa);
        LogPrint("   %4d %4d %1.3lf %1.3lf\n", n1, n2, n1 / kept1, n2 / kept2);
        if (FilePrint(fpCompParts, "%d\t%d\t%d\t%1.3lf\t%1.3lf\n", k + 1, n1, n2, n1 / kept1, n2 / kept2) != 0)
            compWriteFailed = 1;
    }
}

// The cell of a split frequency count / kept in a plot of numCells cells
// over (0, 1]: cell c covers (c / numCells, (c + 1) / numCells]. Exact in
// integers, so that 1.0 falls in the last cell and a boundary such as 0.75
// in the cell below it; -1 for a frequency of 0.
int CellOfFrequency(int count, int kept, int numCells)
{
    if (count <= 0 || kept <= 0)
        return -1;
    // This is numCells * count / kept rounded up, less 1. For 3 of 4 trees and 40 cells it is (120
    // + 3) / 4 - 1 = 29, the cell that ends at 0.75; for 4 of 4 it is (160 + 3) / 4 - 1 = 39, the
    // last one. The product is formed in long long because it can exceed an int for large counts.
    long long cell = ((long long)numCells * count + kept - 1) / kept - 1;
    return cell < numCells ? (int)cell : numCells - 1;
}

// The split frequencies of file 1 against those of file 2.
void PrintBivariatePlot()
{
    LogPrint("%s", BLANK_LINE);
    LogPrint("%s   Bivariate plot of clade probabilities:                                        \n", indent);
    LogPrint("%s", BLANK_LINE);
    LogPrint("%s   This graph plots the probabilities of clades found in file 1 (the x-axis)     \n", indent);
    LogPrint("%s   against the probabilities of the same clades found in file 2 (the y-axis).    \n", indent);
    LogPrint("%s", BLANK_LINE);

    // Rows are the frequencies of file 2 and columns those of file 1. Row 0 is the lowest
    // frequency, so the rows are printed from 39 down.
    bool marked[40][80] = {};
    for (int k = 0; k < numTreePartsFound; k++) {
        int c = CellOfFrequency(numFoundOfThisPart1[k], numCompTreesSampled[0], 80);
        int r = CellOfFrequency(numFoundOfThisPart2[k], numCompTreesSampled[1], 40);
        // A split missing from one of the files has cell -1 there and gets no mark. The display
        // threshold of the table plays no part here, so rare splits found in both files are marked
        // too.
        if (c >= 0 && r >= 0)
            marked[r][c] = true;
    }
    for (int r = 39; r >= 0; r--) {
        LogPrint("%s   ", indent);
        for (int c = 0; c < 80; c++) {
            char ch = ' ';
            // The mark is tested before the frame, so a split in an outer cell replaces the border
            // character.
            if (marked[r][c])
                ch = '*';
            else if ((r == 0 || r == 39) && (c == 0 || c == 79))
                ch = '+';
            else if (r == 0 || r == 39)
                ch = '-';
            else if (c == 0 || c == 79)
                ch = '|';
            LogPrint("%c", ch);
        }
        if (r == 39)
            LogPrint(" 1.00\n");
        else if (r == 0)
            LogPrint(" 0.00\n");
        else
            LogPrint("\n");
    }
    LogPrint("   ^                                                                              ^\n");
    LogPrint("  0.00                                                                          1.00\n");
}

// A text plot of the distances of the pairs against the tree number.
void PrintDistancePlot(const double *d, int numPairs)
{
    constexpr int BINS = 60;
    // The limits start outside the expected range and crossed over, so the first pair sets both
    // the lower and the upper one.
    double minX = 1e9, maxX = -1e9, bottom = 1e9, top = -1e9;
    for (int i = 0; i < numPairs; i++) {
        double x = comparetreeParams.burnin + i;
        if (x < minX)
            minX = x;
        if (x > maxX)
            maxX = x;
        if (d[i] < bottom)
            bottom = d[i];
        if (d[i] > top)
            top = d[i];
    }
    double sum[BINS] = {};
    int count[BINS] = {};
    for (int i = 0; i < numPairs; i++) {
        double x = comparetreeParams.burnin + i;
        // The x range is stretched over the bins. With 31 pairs, neighbours lie 60 / 30 = 2 bins
        // apart, so every other bin gets a pair; the last pair reaches position 60 and is put back
        // into bin 59.
        double position = (x - minX) / (maxX - minX) * BINS;
        // One pair gives 0 / 0: its mark goes to the first bin.
        int bin = 0;
        if (!std::isnan(position))
            bin = position <= 0.0 ? 0 : (position >= BINS - 1 ? BINS - 1 : (int)position);
        sum[bin] += d[i];
        count[bin]++;
    }
    // The factor is one fifteenth, matching the 15 rows printed below; a change in the number of
    // rows needs a change here.
    const double u = (top - bottom) * 0.06666666666666667;

    LogPrint("\n   +");
    for (int i = 0; i < BINS; i++)
        LogPrint("-");
    LogPrint("+ %1.2lf\n", top);
    for (int y = 14; y >= 0; y--) {
        LogPrint("   |");
        for (int i = 0; i < BINS; i++) {
            bool star = false;
            if (count[i] > 0) {
                double m = sum[i] / count[i];
                // The mean of a bin belongs to the row whose upper edge it does not exceed. With a
                // range from 0 to 15, u is 1 and a mean of 3 falls in row 2, which covers (2, 3].
                star = m > bottom + y * u && m <= bottom + (y + 1) * u;
            }
            LogPrint("%s", star ? "*" : " ");
        }
        LogPrint("|\n");
    }
    LogPrint("   +");
    for (int i = 0; i < BINS; i++)
        LogPrint("%s", i > 0 && i % 6 == 0 ? "+" : "-");
    LogPrint("+ %1.2lf\n", bottom);
    LogPrint("   ^");
    for (int i = 0; i < BINS; i++)
        LogPrint(" ");
    LogPrint("^\n");
    LogPrint("   %1.0lf", minX);
    for (int i = 0; i < BINS; i++)
        LogPrint(" ");
    LogPrint("%1.0lf\n\n", maxX);
}

// The distances between tree i of file 1 and tree j of file 2.
int DistancesOfPair(int i, int j, int numParts, double *dRF, double *dRFLen, double *dRFScaled)
{
    int *ids[2] = {IdsOfTree(0, i), IdsOfTree(1, j)};
    double *lengths[2] = {LengthsOfTree(0, i), LengthsOfTree(1, j)};
    return CalculateTreeDistances(ids, lengths, numParts, treesHaveBrlens, dRF, dRFLen, dRFScaled);
}

// The distances of the tree pairs, their file and plots, and the mean
// distances of random pairs; 0, or 1 after a message.
int CompareTrees(int numParts)
{
    // The shorter file sets the number of pairs: with 300 and 250 stored trees there are 250. The
    // random pairs are drawn below this limit as well, so the surplus trees of the longer file
    // enter no distance.
    const int numPairs = numCompTrees[0] < numCompTrees[1] ? numCompTrees[0] : numCompTrees[1];
    if (allocFlags[ALLOC_TREEDISTANCES] == 1) {
        LogPrint("%s   Topological distances all ready allocated\n", indent);
        return 1;
    }
    dT1 = (double *)AllocZeroed((size_t)numPairs * sizeof(double));
    dT2 = (double *)AllocZeroed((size_t)numPairs * sizeof(double));
    dT3 = (double *)AllocZeroed((size_t)numPairs * sizeof(double));
    // The slot is marked before the pointers are tested, so that ReleaseCompareTree also frees the
    // arrays that were obtained when another one of the three was not.
    allocFlags[ALLOC_TREEDISTANCES] = 1;
    ownDistances = true;
    if (dT1 == nullptr || dT2 == nullptr || dT3 == nullptr) {
        LogPrint("%s   Problem allocating topological distances\n", indent);
        return 1;
    }
    // All the distances are worked out before one is written, so a failure here leaves no partial
    // rows in the distance file.
    for (int i = 0; i < numPairs; i++)
        if (DistancesOfPair(i, i, numParts, &dT1[i], &dT2[i], &dT3[i]))
            return 1;
    for (int i = 0; i < numPairs; i++) {
        int failed;
        // The number of columns depends on the branch lengths. The row number counts the pairs
        // from 1, while the x-axis of the plots starts at the burnin.
        if (treesHaveBrlens == 1)
            failed = FilePrint(fpDists, "%d\t%lf\t%lf\t%lf\n", i + 1, dT1[i], dT2[i], dT3[i]);
        else
            failed = FilePrint(fpDists, "%d\t%lf\n", i + 1, dT1[i]);
        if (failed != 0)
            compWriteFailed = 1;
    }

    LogPrint("\n");
    LogPrint("%s   Rough plots of generation (x-axis) versus the measures of tree-   \n", indent);
    LogPrint("%s   to-tree distances (y-axis).                                       \n", indent);
    LogPrint("\n");
    LogPrint("%s   Distance(Robinson-Foulds):\n", indent);
    LogPrint("\n");
    PrintDistancePlot(dT1, numPairs);
    if (treesHaveBrlens == 1) {
        LogPrint("\n");
        LogPrint("%s   Distance(Robinson-Foulds with branch lengths):\n", indent);
        LogPrint("\n");
        PrintDistancePlot(dT2, numPairs);
        LogPrint("\n");
        LogPrint("%s   Distance(Robinson-Foulds with scaled branch lengths):\n", indent);
        LogPrint("\n");
        PrintDistancePlot(dT3, numPairs);
    }

    // The mean distances from random pairs, drawn from the clock.
    int seed = (int)(time(nullptr) % 2147483647);
    if (seed < 0)
        seed = -seed;
    double sum1 = 0.0, sum2 = 0.0, sum3 = 0.0;
    for (int n = 0; n < NUM_RANDOM_PAIRS; n++) {
        int i = (int)(RandomNumber(&seed) * numPairs);
        int j = (int)(RandomNumber(&seed) * numPairs);
        // The cast rounds down, so a product just below numPairs gives the last tree; the cap
        // catches one that reaches numPairs. The two indices are drawn separately, so a pair may
        // repeat or have i equal to j.
        if (i >= numPairs)
            i = numPairs - 1;
        if (j >= numPairs)
            j = numPairs - 1;
        double d1, d2, d3;
        // All three results are set even for trees without lengths, the last two then being 0, so
        // the sums below are always defined.
        if (DistancesOfPair(i, j, numParts, &d1, &d2, &d3))
            return 1;
        sum1 += d1;
        sum2 += d2;
        sum3 += d3;
    }
    LogPrint("%s   Mean tree-to-tree distances, based on %d trees randomly sampled from both files:\n\n", indent,
             NUM_RANDOM_PAIRS);
    LogPrint("%s                                 Mean(Robinson-Foulds) = %1.3lf\n", indent, sum1 * 0.001);
    if (treesHaveBrlens == 1) {
        LogPrint("%s             Mean(Robinson-Foulds with branch lengths) = %1.3lf\n", indent, sum2 * 0.001);
        LogPrint("%s      Mean(Robinson-Foulds with scaled branch lengths) = %1.3lf\n", indent, sum3 * 0.001);
    }
    return 0;
}

// The work of one comparetree command; the caller releases and leaves.
int RunCompareTree()
{
    inComparetree = 1;
    curCompFile = 0;
    isRereadingBrlens = 0;
    fpCompParts = fpDists = nullptr;
    compWriteFailed = 0;
    numCompTrees[0] = numCompTrees[1] = 0;
    numCompTreesRead[0] = numCompTreesRead[1] = numCompTreesSampled[0] = numCompTreesSampled[1] = 0;
    if (isMatrixDefined == 0) {
        LogPrint("%s   A matrix must be specified before comparetree can be used\n", indent);
        return 1;
    }

    // The line endings, the longest line, the line buffer.
    int longest = 0;
    // Both files are opened before either is examined, so a missing second file is reported before
    // any trees are read. Binary mode keeps the line-ending characters as they stand; ReadCompFile
    // opens the files again for the actual reading.
    for (int f = 0; f < 2; f++) {
        fpCompIn[f] = OpenFileBinaryRead(FileNameOf(f));
        if (fpCompIn[f] == nullptr)
            return 1;
    }
    for (int f = 0; f < 2; f++) {
        int ending = DetectLineEnding(fpCompIn[f]);
        if (ending == 1)
            LogPrint("%s   Macintosh line termination for file %d\n", indent, f + 1);
        else if (ending == 2)
            LogPrint("%s   DOS line termination for file %d\n", indent, f + 1);
        else if (ending == 0)
            LogPrint("%s   UNIX line termination for file %d\n", indent, f + 1);
        else {
            LogPrint("%s   Unknown line termination for file %d\n", indent, f + 1);
            return 1;
        }
        int length = MaxLineLength(fpCompIn[f]);
        if (length > longest)
            longest = length;
    }
    LogPrint("%s   Longest line length = %d\n", indent, longest);
    if (allocFlags[ALLOC_SUMTSTRING] == 1) {
        LogPrint("%s   Comparetree string is already allocated\n", indent);
        return 1;
    }
    // One buffer serves both files and is therefore sized by the longer of their longest lines:
    // with 200 and 350 characters it has 360.
    compLineSize = longest + 10;
    compLine = (char *)AllocZeroed((size_t)compLineSize);
    if (compLine == nullptr) {
        LogPrint("%s   Problem allocating string for reading comparetree file\n", indent);
        return 1;
    }
    allocFlags[ALLOC_SUMTSTRING] = 1;
    CloseFile(&fpCompIn[0]);
    CloseFile(&fpCompIn[1]);

    // The two files.
    int numCompared[2];
    if (ReadCompFile(0, &numCompared[0]))
        return 1;
    if (ReadCompFile(1, &numCompared[1]))
        return 1;
    // ScanCompFile left the form of file 2 here, but file 1 decides for the distances. If only
    // file 2 has lengths, the value goes from 1 back to 0 and topologies alone are compared.
    treesHaveBrlens = fileHasBrlens[0];
    if (numCompared[0] != numCompared[1]) {
        LogPrint("%s   The number of taxa to be compared in each file is not the same\n", indent);
        return 1;
    }
    const int n = numCompared[0];
    // The number of branches of a fully resolved tree, each giving one partition. For 10 taxa it
    // is 18 in a rooted tree (10 tips and 8 inner branches) and 17 in an unrooted one. That many
    // entries are read from every stored tree.
    const int numParts = isSumtTreeRooted == 1 ? 2 * n - 2 : 2 * n - 3;

    // The partitions sorted by their count over both files, on the taxa in use.
    if (allocFlags[ALLOC_PARTORIGORDER] == 1) {
        LogPrint("%s   partOrigOrder not free in DoCompareTree\n", indent);
        return 1;
    }
    // With no partitions found, room for one entry is still requested, so that a null result means
    // a real failure.
    size_t bytes = (size_t)(numTreePartsFound > 0 ? numTreePartsFound : 1) * sizeof(int);
    partOrigOrder = (int *)AllocZeroed(bytes);
    if (partOrigOrder == nullptr) {
        LogPrint("%s   Problem allocating partOrigOrder (%d)\n", indent, (int)bytes);
        return 1;
    }
    allocFlags[ALLOC_PARTORIGORDER] = 1;
    for (int k = 0; k < numTreePartsFound; k++)
        partOrigOrder[k] = k;
    if (SortPartsByFreq(numFoundOfThisPart, numTreePartsFound))
        return 1;
    // This must be set before the bits are compressed; PrintCompPartitions reads it afterwards as
    // the width of the partition strings.
    numIncludedSumtTaxa = numTaxa;
    if (CompressPartitionBits())
        return 1;
    // The output files are opened only now, so input that fails one of the checks above does not
    // get as far as creating them.
    if (OpenComparisonFiles())
        return 1;

    // The tables, the plots and the distances.
    PrintCompExplanation();
    if (PrintCompTaxa())
        return 1;
    PrintCompPartitions();
    PrintBivariatePlot();
    if (CompareTrees(numParts))
        return 1;
    // A file that could not be written in full is not reported as written.
    if (compWriteFailed) {
        LogPrint("%s   Could not write the files %s.parts and %s.dists\n", indent, comparetreeParams.outputName,
                 comparetreeParams.outputName);
        return 1;
    }
    return 0;
}

void ReleaseCompareTree()
{
    // The line buffer and the distances are released only when this command
    // holds them: a slot found set at the start belongs to someone else.
    if (compLine != nullptr) {
        free(compLine);
        compLine = nullptr;
        allocFlags[ALLOC_SUMTSTRING] = 0;
    }
    if (allocFlags[ALLOC_PARTORIGORDER] == 1) {
        free(partOrigOrder);
        partOrigOrder = nullptr;
        allocFlags[ALLOC_PARTORIGORDER] = 0;
    }
    if (ownDistances) {
        ownDistances = false;
        free(dT1);
        free(dT2);
        free(dT3);
        dT1 = dT2 = dT3 = nullptr;
        allocFlags[ALLOC_TREEDISTANCES] = 0;
    }
    FreeSumtParams();
    numCompTrees[0] = numCompTrees[1] = 0;
    CloseFile(&fpCompIn[0]);
    CloseFile(&fpCompIn[1]);
    CloseFile(&fpCompParts);
    CloseFile(&fpDists);
}

}  // namespace

// Called once for each token of a parameter, with expectedKinds telling which one has come. For
// "Burnin = 250" the name makes it expect the equals sign, the equals sign makes it expect a
// number, and the number is stored and ValueDone allows the next parameter or the semicolon.
int DoCompareTreeParm(const char *parmName, const char *tkn)
{
    if (isMatrixDefined == 0) {
        LogPrint("%s   A matrix must be specified before comparetree can be used\n", indent);
        return 1;
    }
    if (expectedKinds == TokenBit(TK_PARAMETER)) {
        expectedKinds = TokenBit(TK_EQUALS);
        return 0;
    }
    const bool isBurnin = !strcmp(parmName, "Burnin");
    char *field = nullptr;
    const char *message = nullptr;
    if (!strcmp(parmName, "Filename1")) {
        field = comparetreeParams.fileName1;
        message = "%s   Setting comparetree filename 1 to %s\n";
    } else if (!strcmp(parmName, "Filename2")) {
        field = comparetreeParams.fileName2;
        message = "%s   Setting comparetree filename 2 to %s\n";
    } else if (!strcmp(parmName, "Outputname")) {
        field = comparetreeParams.outputName;
        message = "%s   Setting comparetree output file to %s\n";
    } else if (!isBurnin) {
        // The name is compared only from the second token on, and one that matches no parameter
        // ends here without a message.
        return 1;
    }

    if (expectedKinds == TokenBit(TK_EQUALS)) {
        if (isBurnin) {
            expectedKinds = TokenBit(TK_NUMBER);
        } else {
            // The mode is set at the equals sign because the file name is the very next token.
            fileNameMode = 1;
            expectedKinds = TokenBit(TK_NAME);
        }
        return 0;
    }
    if (isBurnin) {
        if (expectedKinds != TokenBit(TK_NUMBER))
            return 1;
        int n;
        // The number is read into a local first, so a token that cannot be read leaves the earlier
        // burnin in place.
        if (ReadInt(tkn, &n))
            return 1;
        comparetreeParams.burnin = n;
        return ValueDone();
    }
    if (expectedKinds != TokenBit(TK_NAME))
        return 1;
    // The limit includes the terminating null character, hence the longest name has
    // FILENAME_LENGTH - 1 characters.
    if (CopyBounded(field, FILENAME_LENGTH, tkn)) {
        LogPrint("%s   The file name %s is longer than %d characters\n", indent, tkn, FILENAME_LENGTH - 1);
        return 1;
    }
    LogPrint(message, indent, field);
    return ValueDone();
}

int DoCompareTree()
{
    // The tree files are read through the dispatcher, which must find the
    // rest of this command line as it left it.
    char *savedCursor = tokenCursor;
    // The text of the token needs a copy, not just a pointer, because its buffer is reused while
    // the tree files are read.
    char *savedToken = strdup(token);
    CommandEntry *savedCommand = curCommand;
    const int savedBrlens = treesHaveBrlens;

    int rc = RunCompareTree();
    // The release comes before the result is looked at, since RunCompareTree returns from many
    // places without freeing anything.
    ReleaseCompareTree();
    treesHaveBrlens = savedBrlens;

    tokenCursor = savedCursor;
    // If the copy could not be made, the token is left as the reading of the trees left it.
    if (savedToken != nullptr) {
        strcpy(token, savedToken);
        free(savedToken);
    }
    curCommand = savedCommand;
    expectedKinds = TokenBit(TK_COMMAND);
    if (rc != 0)
        return FailSummaryCommand("Comparetree");
    return 0;
}

int OpenComparisonFiles()
{
    char name[FILENAME_LENGTH];
    const char *base = comparetreeParams.outputName;
    static const char *const suffixes[] = {"%s.parts", "%s.dists"};
    FILE **files[] = {&fpCompParts, &fpDists};
    for (int i = 0; i < 2; i++) {
        int length = snprintf(name, sizeof(name), suffixes[i], base);
        // snprintf returns the length the full name would need, so a value at or above the buffer
        // size means the name was cut. Both suffixes have 6 characters, which leaves
        // FILENAME_LENGTH - 7 for the output name.
        if (length < 0 || length >= (int)sizeof(name)) {
            LogPrint("%s   The file names made from \"%s\" would be longer than %d characters\n", indent, base,
                     FILENAME_LENGTH - 1);
            return 1;
        }
        *files[i] = OpenNewPrintFile(name);
        // If the second file cannot be opened the first one stays open, and ReleaseCompareTree
        // closes it.
        if (*files[i] == nullptr)
            return 1;
    }
    for (FILE **fp : files) {
        // A stamp of no more than one character counts as none.
        int failed = strlen(stamp) > 1 ? FilePrint(*fp, "[ID: %s]\n", stamp) : FilePrint(*fp, "[ID: None Available]\n");
        if (failed != 0)
            compWriteFailed = 1;
    }
    return 0;
}

int StoreCompTreeParts(int whichFile)
{
    if (numTreeParts == 0) {
        LogPrint("%s   Too few tree partitions\n", indent);
        return 1;
    }
    // The capacity is raised here by 500 and by another 100 in ReallocFullCompTrees, which takes
    // its new size from this value: a full store of 1000 trees grows to 1600.
    if (numCompTrees[whichFile] + 1 > maxCompTrees[whichFile]) {
        maxCompTrees[whichFile] += 500;
        if (ReallocFullCompTrees(whichFile))
            return 1;
    }
    const int t = numCompTrees[whichFile];
    // The addresses are taken after any growth, as reallocating may have moved the arrays. The
    // count is raised last, once both copies are in place.
    memcpy(IdsOfTree(whichFile, t), treePartIds, (size_t)numTreeParts * sizeof(int));
    memcpy(LengthsOfTree(whichFile, t), treePartLengths, (size_t)numTreeParts * sizeof(double));
    numCompTrees[whichFile]++;
    return 0;
}

int ReallocFullCompTrees(int whichFile)
{
    if (allocFlags[ALLOC_FULLCOMPTREES] != 1) {
        FreeSumtParams();
        return 1;
    }
    maxCompTrees[whichFile] += 100;
    // The cast comes first so that the whole product is formed in size_t: 1600 trees of 10 taxa
    // need 32000 entries.
    const size_t entries = (size_t)maxCompTrees[whichFile] * 2 * numTaxa;
    // References to the global pointers let the same code grow the arrays of either file and store
    // the new addresses directly.
    int *&ids = whichFile == 0 ? fullCompTreePartIds1 : fullCompTreePartIds2;
    double *&lengths = whichFile == 0 ? fullCompTreePartLengths1 : fullCompTreePartLengths2;
    // The result goes into a local, because a failed realloc leaves the old block allocated and
    // its address must not be lost.
    int *grownIds = (int *)realloc(ids, entries * sizeof(int));
    if (grownIds == nullptr) {
        LogPrint(whichFile == 0 ? "%s   Problem reallocating fullCompTreePartIds1 (%d)\n"
                                : "%s   Problem reallocating fullCompTreePartIds2 (%d)\n",
                 indent, (int)(entries * sizeof(int)));
        FreeSumtParams();
        return 1;
    }
    // The new address is stored before the second array is tried: realloc may already have
    // released the old block, and FreeSumtParams must not be called with the old address still in
    // place.
    ids = grownIds;
    double *grownLengths = (double *)realloc(lengths, entries * sizeof(double));
    if (grownLengths == nullptr) {
        LogPrint(whichFile == 0 ? "%s   Problem reallocating fullCompTreePartLengths1 (%d)\n"
                                : "%s   Problem reallocating fullCompTreePartLengths2 (%d)\n",
                 indent, (int)(entries * sizeof(double)));
        FreeSumtParams();
        return 1;
    }
    lengths = grownLengths;
    return 0;
}

// The two id lists are merged in one pass. For ids {9, 7, 4} and {9, 6, 4}, 9 and 4 find partners
// and 7 does not, so the plain distance is 2. With lengths {1, 2, 1} and {2, 1, 1} the length
// distance is 1 + 2 + 0 for the first tree plus 1 for the unmatched 6, making 4; scaled by the
// tree length of 4 on both sides it is 1. Both lists must hold numParts ids in descending order.
int CalculateTreeDistances(int *partIds[2], double *partLengths[2], int numParts, int hasBrlens, double *dRF,
                           double *dRFLen, double *dRFScaled)
{
    *dRF = *dRFLen = *dRFScaled = 0.0;
    int *identified = (int *)AllocZeroed((size_t)(numParts > 0 ? numParts : 1) * sizeof(int));
    if (identified == nullptr) {
        LogPrint("%s   Could not allocate identifiedParts\n", indent);
        return 1;
    }
    const int *ids1 = partIds[0], *ids2 = partIds[1];
    const double *l1 = partLengths[0], *l2 = partLengths[1];
    double sum1 = 0.0, sum2 = 0.0;
    // The tree lengths are needed in full before the first scaled term, hence a separate pass.
    if (hasBrlens == 1) {
        for (int i = 0; i < numParts; i++) {
            sum1 += l1[i];
            sum2 += l2[i];
        }
    }
    // A length scaled by its tree's length; a tree whose lengths are all 0
    // has no scaled lengths, they count as 0.
    auto scaled = [](double length, double treeLength) { return treeLength != 0.0 ? length / treeLength : 0.0; };
    // Both id lists descend, so the first id of tree 2 not above ids1[j]
    // only moves on: it is the partner of partition j when the ids match.
    int next = 0;
    for (int j = 0; j < numParts; j++) {
        while (next < numParts && ids2[next] > ids1[j])
            next++;
        // The value numParts, one past the last index, means that partition j has no partner in
        // tree 2.
        const int k = next < numParts && ids2[next] == ids1[j] ? next : numParts;
        if (k < numParts) {
            // The marks serve the last loop, which has to find the partitions of tree 2 that no
            // partition of tree 1 matched.
            identified[k] = 1;
            if (hasBrlens == 1) {
                *dRFLen += fabs(l1[j] - l2[k]);
                *dRFScaled += fabs(scaled(l1[j], sum1) - scaled(l2[k], sum2));
            }
        } else {
            *dRF += 2.0;
            if (hasBrlens == 1) {
                *dRFLen += fabs(l1[j]);
                *dRFScaled += fabs(scaled(l1[j], sum1));
            }
        }
    }
    // Only the length distances are completed here. The plain distance already has 2 for each
    // unmatched partition of tree 1: both lists are equally long, so tree 2 has just as many
    // unmatched ones.
    if (hasBrlens == 1) {
        for (int k = 0; k < numParts; k++) {
            if (identified[k])
                continue;
            *dRFLen += fabs(l2[k]);
            *dRFScaled += fabs(scaled(l2[k], sum2));
        }
    }
    free(identified);
    return 0;
}
