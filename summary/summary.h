// Sample summaries: sump, sumt, plot, comparetree, and the tree and translate
// commands that read the trees blocks of sample files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "shell/shell.h"

// ---------------------------------------------------------------------------
// Summary-file tokens
// ---------------------------------------------------------------------------
// One token reader applied to three states, one per user. Each reads the next
// token at its cursor into its buffer (NUL-terminated), moves the cursor past
// it and stores its kind (the dispatcher's numbering; never TK_COMMAND,
// TK_PARAMETER or TK_RETURN). An empty token of kind TK_NONE means the line is
// exhausted or the cursor stands on a character of no class; the cursor then
// does not move. The caller sets the cursor to the start of a line and loops
// until the token is empty. Unlike the dispatcher's tokenizer, a "-" never
// continues a word and there is no file-name or quoted-string token.
extern char sumpToken[CMD_STRING_LENGTH];
extern const char *sumpTokenCursor;
extern char plotToken[CMD_STRING_LENGTH];
extern const char *plotTokenCursor;
extern char treeFileToken[CMD_STRING_LENGTH];
extern const char *treeFileTokenCursor;
void GetSumpToken(int *tokenKind);
void GetPlotToken(int *tokenKind);
void GetTreeFileToken(int *tokenKind);

// ---------------------------------------------------------------------------
// Summary bit sets and storage
// ---------------------------------------------------------------------------
// A taxon bit set is numWordsPerPart 32-bit words (numTaxa / 32 + 1); taxon i
// is bit i mod 32 of word i / 32 and the bits beyond the last taxon are 0. A
// partition is the set of taxa on one side of a branch: below it in a rooted
// tree, away from the outgroup in an unrooted one.

// One node of the tree being read from a tree file.
struct SumtNode {
    SumtNode *left, *right, *anc;   // children and ancestor; nullptr where absent
    int memoryIndex;                // the record's position in sumtNodes
    int index;                      // a tip's taxon index (0-based), an inner node's number
    int marked;                     // work flag, 0 or 1
    char label[100];                // a tip's taxon name
    double length;                  // length of the branch below the node
};

// One node of a consensus tree; its children are a first-child list.
struct ConNode {
    ConNode *left, *sib, *anc;      // first child, next sibling, ancestor
    int x, y;                       // clade size / lowest taxon / drawing position; drawing line
    int mark;                       // drawing state
    int index;                      // a tip's position among the included taxa, an inner node's slot
    double length;                  // mean length of the node's branch
    double support;                 // posterior probability of the clade, in percent
    double depth;                   // distance from the root
    char label[MAX_NAME_LENGTH + 16]; // a tip's name, followed by " (%d)" while drawn
    int *partition;                 // an inner node's bit set
};

// allocFlags slots of the tree summaries.
constexpr int ALLOC_SUMTNODES = 11;
constexpr int ALLOC_SUMTSTRING = 12;        // the line buffer of the tree files
constexpr int ALLOC_TREEBITS = 14;          // treeBits, treePartIds, treePartLengths
constexpr int ALLOC_TREEPARTS = 15;         // treePartsFound
constexpr int ALLOC_NUMFOUNDPART = 16;      // numFoundOfThisPart (1, 2)
constexpr int ALLOC_ABRLENS = 17;           // aBrlens, numPosBrlens
constexpr int ALLOC_SUMB = 18;
constexpr int ALLOC_TAXONMASK = 19;         // taxonMask, firstTreeTaxa
constexpr int ALLOC_SBRLENS = 20;
constexpr int ALLOC_CONNODES = 21;
constexpr int ALLOC_OUTGROUPBITS = 22;
constexpr int ALLOC_SUMTAXAFOUND = 58;
constexpr int ALLOC_FULLTREES = 59;         // fullTreePartIds, numOfThisFullTree
constexpr int ALLOC_PARTORIGORDER = 60;
constexpr int ALLOC_PRUNEDTAXA = 61;        // prunedTaxa, absentTaxa and their references
constexpr int ALLOC_FULLCOMPTREES = 70;
constexpr int ALLOC_NUMFOUNDINRUN = 79;
constexpr int ALLOC_AWITHINBRLENS = 80;     // aWithinBrlens, numPosBrlensInRun, posBrlensRun, numRunsPosBrlens
constexpr int ALLOC_SUMSQB = 81;
constexpr int ALLOC_SWITHINBRLENS = 82;

constexpr int INITIAL_TREE_PARTS = 10000;   // partitions before the first growth
constexpr int INITIAL_FULL_TREES = 1000;    // topologies before the first growth
constexpr int TREE_PARTS_GROWTH = 600;      // entries added by one growth

extern int numWordsPerPart, maxTreeParts, maxFullTrees, maxCompTrees[2];
// The current tree: the bit set of every node by its index (the rows of the
// tips, 0 to numTaxa - 1, hold their own taxon from AllocBits on), and its
// partitions (positions in treePartsFound) with their lengths.
extern int *treeBits, *treePartIds, numTreeParts;
extern double *treePartLengths;
// The distinct partitions found, numTreePartsFound of them, end to end.
extern int *treePartsFound, numTreePartsFound;
extern int *numFoundOfThisPart, *numFoundOfThisPart1, *numFoundOfThisPart2;
extern int **numFoundInRunOfPart;            // [run][partition], more than one run
// Branch-length statistics per partition (running mean and sum of squared
// deviations). The means run over the positive lengths only, counted in
// numPosBrlens (and, with several runs, numPosBrlensInRun for the run
// posBrlensRun[k] being read), so a zero length counts in the partition's
// count but not in its mean and variance, whatever the order of the trees.
extern double *aBrlens, *sBrlens, *aWithinBrlens, *sWithinBrlens, *sumB, *sumsqB;
extern int *numPosBrlens, *numPosBrlensInRun, *posBrlensRun;
// With several runs: the runs in which partition k has a positive length.
extern int *numRunsPosBrlens;
// The distinct topologies: per topology 2 x numTaxa sorted partition ids.
extern int *fullTreePartIds, *numOfThisFullTree, numFullTreesFound;
// The shape of every distinct topology, kept for the tree probabilities
// (nullptr in comparetree and with Calctrprobs No): in a slot of 2 x
// numTaxa ints per topology, as in fullTreePartIds, entry i is the position
// in the topology's id list of the partition of the node just above that
// of partition i, -1 where that node gives none (the root, the top node of
// a rooted tree); per topology also the taxon at the root of its unrooted
// form (-1 for a rooted tree) and its number of partitions, -1 where its
// shape is not known.
extern int *fullTreeParents, *fullTreeRootTaxon, *fullTreeNumParts;
extern int *fullCompTreePartIds1, *fullCompTreePartIds2;
extern double *fullCompTreePartLengths1, *fullCompTreePartLengths2;
// Per-taxon flags: present in the trees and not deleted; absent from a
// file's first sampled tree; deleted and pruned from the trees. With more
// than one run the reference copies of the first file follow.
extern int *sumTaxaFound, *absentTaxa, *prunedTaxa, *refPrunedTaxa, *refAbsentTaxa;
extern int *taxonMask;                       // bits 0 to numTaxa - 1
extern int *firstTreeTaxa;                   // the taxa of the first sampled tree of the file
extern SumtNode *sumtNodes;                  // 2 x numTaxa records
extern int numIncludedSumtTaxa;              // taxa with sumTaxaFound after CompressPartitionBits
extern int inComparetree, curCompFile, numCompTreesRead[2], numCompTreesSampled[2];

// dst = a OR b over numWordsPerPart words.
void OrPartBits(int *a, int *b, int *dst);
// The lowest set bit, 32 x n when none is set.
int FirstTaxonInBits(int *bits, int n);
// The number of taxa in a bit set of numWordsPerPart words.
int CountBits(const int *bits);
void FlipPartBit(int i, int *bits);
void ShowBits(int *bits, int numBits);
// The storage of one summary: set up, grown, rewritten onto the taxa in use
// and released. Each returns 0, or 1 after its message; a failure of the
// first three releases everything. FreeSumtParams may be called at any time.
int AllocBits(int numTaxa);
int ReallocTreeParts();
int ReallocFullTrees();
int CompressPartitionBits();
int FreeSumtParams();

// ---------------------------------------------------------------------------
// Tree files and the tree and translate commands
// ---------------------------------------------------------------------------
// Tree-reading state of the statement being parsed.
extern SumtNode *sumtRoot, *curSumtNode, *lastSumtNode;
extern int isFirstSumtNode, numSumtNodesUsed, numSumtTreeTaxa, isBrlenNext, isSumtTreeRooted;
extern int treesHaveBrlens;                  // the first tree of the last block holds a ":"
extern int isTranslationNameNext, numTranslations;
extern int numTreesRead, numTreesSampled, numTreesInLastBlock, curSumtRun, numProgressStars;
extern int isRereadingBrlens;
extern char curTreeFileName[FILENAME_LENGTH]; // the tree file being read, for messages

// What the scan of a tree file found.
struct TreeFileScan {
    int numBlocks;                  // trees blocks closed by "end"
    int beginLine, endLine;         // lines (from 0) of the last block's "begin trees" and "end"
    int numTrees;                   // tree statements in the last block
    int hasBrlens;                  // the first tree line of the last block holds a ":"
    int blockOpen, commentOpen;     // left open at the end of the file
    int faultFound;                 // an "End" or "Tree" outside a block (message printed)
};
// Reads one line, ended by a line feed, a carriage return or both, into
// line (lineSize bytes, the line end kept); 0 at the end of the file.
int ReadTreeFileLine(FILE *fp, char *line, int lineSize);
// The forms of the scan (its reduced argument): sumt's, where the line of
// the last block's first tree decides hasBrlens; the branch-length pass's,
// which only finds the last block; comparetree's, where every tree line
// decides it by a ":" before its first ",".
constexpr int SCAN_SUMT = 0;
constexpr int SCAN_BRLENS = 1;
constexpr int SCAN_COMPARETREE = 2;
// The scan of the whole file (rewound first), in one of the forms above.
// Returns 0.
int ScanTreeFile(FILE *fp, char *line, int lineSize, int reduced, TreeFileScan *scan);
// Feeds the lines of the last block (after the begin line, before the end
// line) to the dispatcher; only tree and translate statements are run.
// 0, or 1 after a message.
int HandOverTreesBlock(FILE *fp, char *line, int lineSize, const TreeFileScan *scan, int run);
int DoTranslateParm(const char *parmName, const char *tkn);
int DoTranslate();
int DoTreeParm(const char *parmName, const char *tkn);
int DoTree();

// ---------------------------------------------------------------------------
// Summary trees: rooting, pruning and numbering
// ---------------------------------------------------------------------------
void NumberSumtNodes(SumtNode *p, int *next, int isRooted);
void GetSumtDownPass(SumtNode *p, SumtNode **list, int *n);
void GetConDownPass(ConNode **list, ConNode *p, int *n);
int RootSumtTree(SumtNode *root, int numTreeTaxa, int outGroupNum);
int DerootSumtTree(SumtNode *root, int numTreeTaxa, int outGroupNum);
int PruneSumtTree();
int MarkTaxaInTree();
void ShowSumtNodes(SumtNode *p, int indentWidth, int isRooted);
int SumtNodeIndexOrNone(SumtNode *p);

// ---------------------------------------------------------------------------
// Partitions and topologies of the sampled trees
// ---------------------------------------------------------------------------
extern int *partOrigOrder;                   // sorted position of each partition by first appearance
// A hash index of rows of ints kept in an array of their own (the partitions
// of treePartsFound, the topologies of fullTreePartIds): it holds row
// numbers, so the array may grow and move. FindRow first brings the index
// up to the first numRows rows (adding the rows appended since the last
// call, or starting over when the key length changed), then gives the first
// of those rows whose first keyLength ints equal key, or -1: the row a scan
// from the first row would find. FindRowWithHash does the same for a key
// whose hash (by the index's hashOfRow) the caller has at hand, and
// AddFoundRow indexes a row just appended, with that hash, when the index
// is up to date. ForgetRows empties the index; call it whenever indexed
// rows change or move.
struct RowIndex {
    std::vector<int> slots;          // row numbers, -1 where free; a power of two in size
    std::vector<uint64_t> hashes;    // the hash of every indexed row, by row number
    int numRows = 0;                 // rows 0 to numRows - 1 are indexed
    int keyLength = 0;
    uint64_t (*hashOfRow)(const int *row, int keyLength) = nullptr;   // HashOfInts when none
};
int FindRow(RowIndex *index, const int *rows, size_t stride, int numRows, const int *key, int keyLength);
int FindRowWithHash(RowIndex *index, const int *rows, size_t stride, int numRows, const int *key, int keyLength,
                    uint64_t hash);
void AddFoundRow(RowIndex *index, const int *rows, size_t stride, int row, int keyLength, uint64_t hash);
void ForgetRows(RowIndex *index);
// The hash of a row of ints, read as 64-bit words.
uint64_t HashOfInts(const int *row, int length);
// The hash of a taxon bit set of numWords words: the exclusive or of the
// hashes of its taxa, so that the hash of a clade is that of its two
// children's, one operation per node.
uint64_t TaxonHash(int taxon);
uint64_t HashOfTaxa(const int *bits, int numWords);
extern RowIndex partIndex;                   // the partitions found, while the trees are read (HashOfTaxa)
// Empties partIndex and what CollectTreeParts remembers of how the
// partitions found were made.
void ForgetPartIndex();
extern RowIndex topologyIndex;               // the topologies found
int CalculateSumtPartitions();
int CollectTreeParts();
int AddTreePartToList(int *bits, double length, int *partId);
// The same for a partition whose HashOfTaxa the caller has (outside the
// branch-length pass).
int AddHashedPartToList(const int *bits, uint64_t hash, double length, int *partId);
int AddTreeToList();
int SortPartsByFreq(int *counts, int n);
void SortTreeParts(int *counts, int left, int right);
void SortInts(int *item, int *assoc, int left, int right, int descending);
void SortIntsWithDoubles(int *item, double *assoc, int left, int right, int descending);
void SortIntArray(int *item, int *assoc, int n, int descending);
void SortIntArrayWithDoubles(int *item, double *assoc, int n, int descending);
// The ids of a tree's partitions in descending order carrying their
// lengths, as SortIntsWithDoubles orders them, in time linear in n when
// the ids are distinct.
void SortTreePartIds(int *ids, double *lengths, int n);

// ---------------------------------------------------------------------------
// Consensus trees and tree probabilities
// ---------------------------------------------------------------------------
// The nodes of one consensus or rebuilt topology (allocFlags slot 21): the
// included taxa as tips 0 to T - 1 in matrix order, the root at slot T, the
// inner nodes from T + 1 on; and three bit sets (slot 22): the outgroup, the
// included taxa without it, all included taxa.
extern ConNode *conNodes, *conRoot;
extern int *outgroupPartition;
// Builds, draws and writes the consensus of the current tree number.
int MakeConsensusTree();
// The cladogram with the supports (showSupport 1) and the phylogram with
// its scale bar, written to fp; 1 only when work memory fails. A drawing
// whose labels leave fewer than 10 columns for the tree widens.
int ShowConTree(FILE *fp, int numNodes, ConNode *root, int width, int showSupport);
int ShowConPhylogram(FILE *fp, int numNodes, ConNode *root, int width);
// The subtree of p in parenthesis notation, with supports (showSupport 1)
// and, when the trees have them, the mean lengths.
void WriteConTree(ConNode *p, FILE *fp, int showSupport);
void ShowConNodes(ConNode *root);
// The credible sets and ".trprobs"; 0 at once with Calctrprobs No.
int CalcTreeProbs();
void WriteTopologyToFile(ConNode *p, FILE *fp);
// A taxon name as a NEXUS word: bare when it holds only letters, digits,
// "_" and ".", else quoted with "'" and an inner "'" doubled.
void WriteNexusName(FILE *fp, const char *name);
// The helpers shared by the consensus and the tree probabilities.
int ConsensusOutgroup();                  // the outgroup's position among the included taxa, else 0
int AllocConsensusNodes();                // slots 21 and 22; 0, or 1 after a message
void FreeConsensusNodes();                // releases both and clears the slots; safe at any time
int *ConOutgroupBits();
int *ConWithoutOutgroupBits();
int *ConIncludedBits();
// The star of the T included taxa, the outgroup first below the root; tip
// labels with their matrix numbers when withNumbers is 1. 0, or 1 after a message.
int BuildConsensusStar(int numIncluded, int outgroup, int withNumbers);
// Its steps: every node cleared, without links, its index its slot; the
// names of the tips as labels (0, or 1 after a message); the three bit sets
// of the outgroup.
void ClearConsensusNodes();
int LabelConsensusTips(int withNumbers);
void SetConsensusMasks(int numIncluded, int outgroup);
// Hangs child below p after *lastChild, p's last child so far (nullptr
// before the first), and makes it the last.
void AppendConsensusChild(ConNode *p, ConNode *child, ConNode **lastChild);
// An unrooted tree's partition that holds the outgroup and another taxon
// becomes its complement within the included taxa (in place).
void OrientConsensusPartition(int *partition);
// The smallest clade above the partition's lowest tip that holds more than
// k taxa, in *parent; 0 when the partition fits there, 1 when it conflicts,
// 2 when that node has no children.
int FindConsensusParent(int *partition, int k, ConNode **parent);
// Makes q the clade of the partition (k taxa) below p: the children of p
// inside it move under q, and q becomes p's last child.
void InsertConsensusNode(ConNode *p, ConNode *q, int *partition, int k);

// ---------------------------------------------------------------------------
// The sumt command
// ---------------------------------------------------------------------------
extern FILE *fpParts, *fpCon, *fpTrprobs, *fpBrlens;
int DoSumtParm(const char *parmName, const char *tkn);
int DoSumt();
int OpenSumtFiles(int treeNo);
void WritePartitionString(FILE *fp, int *bits, int numTaxa);
void ShowPartitionString(int *bits, int numTaxa);

// The branch-length pass: the tree files of a tree number read once more,
// every sampled tree's lengths of the numBrlensParts leading partitions
// written as a row of ".brlens" (brlensRow: -1 where the tree lacks one).
// Each returns 0, or 1 after its message.
extern int numBrlensParts;
extern double *brlensRow;
int PrintBrlensToFile(int treeNo);
int OpenBrlensFile(int treeNo);
int PrintBrlensRow();
void ClearBrlensRow();
// A partition of the tree being reread (over all taxa), compressed onto the
// included taxa as the stored ones are, looked up among the numBrlensParts
// leading ones; its length goes to its column, *partId = its position or -1.
int AddBrlensPartToRow(int *bits, double length, int *partId);

// ---------------------------------------------------------------------------
// Parameter sample files
// ---------------------------------------------------------------------------
// allocFlags slots of the sample reading: the line buffer, headerLine and
// headerNames together; the sample matrix.
constexpr int ALLOC_SUMP_STRINGS = 62;
constexpr int ALLOC_PARAMETER_VALUES = 63;

// Which command reads: the messages differ.
constexpr int SAMPLE_READER_SUMP = 0;
constexpr int SAMPLE_READER_PLOT = 1;

// The samples of the command that reads, released before it returns.
extern char *headerNames;           // the first file's column names, a name list
extern char *headerLine;            // the text of the line that names the columns
extern double *parameterValues;     // run r, row i, column j at r*rows*columns + i*columns + j
extern int numSampleRows;           // rows per run after the burn-in
extern int numSampleColumns;        // values per row
extern int numHeaderNames;          // names in headerNames (at most numSampleColumns)

// Reads the last block of one parameter file into block run of
// parameterValues (the first file, run 0, allocates it for numRuns blocks and
// fixes the layout and the names). baseName is the sump Filename setting of
// the messages. 0 on success; 1 after a message; 2 when the file could not
// be opened (the open said so).
int ReadSampleFile(const char *fileName, const char *baseName, int run, int numRuns, int burnin, int reader);
// Splits a header line into headerNames; 0, or 1 after a message.
int GetHeaders(const char *line, int *numNames);
// The name of column (from 0) into name (MAX_NAME_LENGTH + 1 bytes); 0 or 1.
int GetHeaderName(int column, char *name);
// The last column whose name equals name ignoring case; -1 when none does.
int FindHeaderColumn(const char *name);
// Frees the buffers of the sample reading and clears their slots.
void FreeSampleBuffers();
// The failing exit of a summary command: the indent becomes empty and the
// command (its table name, such as "Sump") is selected again, so that the
// dispatcher's error names it; returns 1.
int FailSummaryCommand(const char *commandName);
// Prints the names of the taxa whose flag is set as one sentence, wrapped
// after about 60 characters; 1 after a message when a name is missing.
int PrintTaxonList(const int *listed, int count);

// ---------------------------------------------------------------------------
// sump: settings, command and statistics
// ---------------------------------------------------------------------------
int DoSump();
int DoSumpParm(const char *parmName, const char *tkn);

// Statistics of one column of a row-major matrix whose rows are numColumns
// long. The marginal likelihoods need the column sorted ascending: the
// arithmetic and harmonic means of the likelihoods, on the log scale; 1 when
// values more than 200 log units from the largest (smallest) were left out.
int EstimateMarginalLikelihood(const double *values, int numRows, int numColumns, int column, double *arithMean,
                               double *harmMean);
// Mean and variance (n - 1 in the denominator; 0 for one value).
void MeanVariance(const double *values, int numRows, int numColumns, int column, double *mean, double *variance);
// The uncorrected potential scale reduction factor over numRuns blocks of
// numRows rows; -1 when it cannot be computed (no variation within runs).
double PotentialScaleReduction(const double *values, int numRows, int numColumns, int numRuns, int column);
// Sorts a[left..right] ascending.
void SortDoubles(double *a, int left, int right);
// Sorts one column in place; 1 after a message when scratch memory fails.
int SortColumn(double *values, int numRows, int numColumns, int column);
// Sorts every column of the numSampleRows x numSampleColumns matrix in place.
int SortAllColumns(double *values);

// The text output of sump, written with FilePrint to fp (the screen or the
// output file).
void PrintPlotHeader(FILE *fp);
int PrintLnLPlot(FILE *fp, const double *values);
int PrintOverlayPlot(FILE *fp);
int PrintParamTable(FILE *fp, const double *values, int numRows, int numColumns, int numRuns);
int PrintAaModelProbs(FILE *fp, const double *values, int numRows, int numColumns, int numRuns);

// ---------------------------------------------------------------------------
// plot
// ---------------------------------------------------------------------------
int DoPlot();
int DoPlotParm(const char *parmName, const char *tkn);

// ---------------------------------------------------------------------------
// comparetree
// ---------------------------------------------------------------------------
// allocFlags slot of the three distance arrays of the tree pairs.
constexpr int ALLOC_TREEDISTANCES = 71;
// The two output files: the paired split counts and the tree distances.
extern FILE *fpCompParts, *fpDists;
// Kept trees stored per file (their partition ids, sorted, and lengths at
// fullCompTreePartIds1/2 and fullCompTreePartLengths1/2).
extern int numCompTrees[2];
int DoCompareTree();
int DoCompareTreeParm(const char *parmName, const char *tkn);
// Opens outputName.parts and outputName.dists and writes the run
// identifier line to each; 0, or 1 after a message.
int OpenComparisonFiles();
// Appends the current tree's partitions as the next tree of the file
// (0 or 1), growing the list by 600 trees when it is full; 0, or 1 after a
// message.
int StoreCompTreeParts(int whichFile);
int ReallocFullCompTrees(int whichFile);
// The Robinson-Foulds distance of two trees of numParts partitions each
// (their id lists in descending order, as the trees are stored, and their
// lengths), and with lengths the sums of the length
// differences, plain and with lengths divided by the tree length; 0, or 1
// after a message (the results then 0).
int CalculateTreeDistances(int *partIds[2], double *partLengths[2], int numParts, int hasBrlens, double *dRF,
                           double *dRFLen, double *dRFScaled);
