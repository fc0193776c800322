// The partition counters of the runs and the average standard deviation of
// split frequencies between them.
#include "mcmc/mcmc.h"

#include "likelihood/likelihood.h"
#include "numeric/numeric.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

// Counts in how many sampled trees of each run a split occurs, and derives from that how far the
// runs agree. Every tree has one search tree of splits, keyed by bit sets of taxa and holding one
// count per run. Sampled trees are added as they come or re-read from the tree files, and under
// relative burn-in DiagnoseConvergence takes the oldest ones out again before it recomputes the
// statistics. SetUpDiagnostics must run first, as it makes the counters, the statistics and the
// scratch trees into which file text is parsed.
int nLongsNeeded = 0;
// Row i is the bit set of the node with index i. The rows of tips are set once, while those of
// interior nodes are scratch space rewritten for each tree.
int **nodePartitions = nullptr;
PartitionNode **partFreqTreeRoot = nullptr;
// Samples added per run. Removal does not lower it, so burn-in has to be subtracted by whoever
// uses it.
int numSamplesCounted = 0;

// ---------------------------------------------------------------------------
// Counter trees
// ---------------------------------------------------------------------------
int SetUpPartitionCounters()
{
    // One int holds 32 taxa. 31 taxa need one int, while 32 already give two, the second being
    // unused.
    nLongsNeeded = numLocalTaxa / 32 + 1;
    if (allocFlags[74] == 1) {
        LogPrint("%s   ERROR: pfcounters not free in SetUpPartitionCounters\n", indent);
        return 1;
    }
    nodePartitions = (int **)AllocZeroed((size_t)(2 * numLocalTaxa) * sizeof(int *));
    if (nodePartitions == nullptr) {
        LogPrint("%s   Failed to allocate partition in SetUpPartitionCounters\n", indent);
        return 1;
    }
    // All rows share one block, which is why freeing nodePartitions[0] later releases every bit
    // set.
    int *block = (int *)AllocZeroed((size_t)(2 * numLocalTaxa) * (size_t)nLongsNeeded * sizeof(int));
    if (block == nullptr) {
        LogPrint("%s   Failed to allocate partition[0] in SetUpPartitionCounters\n", indent);
        free(nodePartitions);
        nodePartitions = nullptr;
        return 1;
    }
    partFreqTreeRoot = (PartitionNode **)AllocZeroed((size_t)(numTrees > 0 ? numTrees : 1) * sizeof(PartitionNode *));
    if (partFreqTreeRoot == nullptr) {
        LogPrint("%s   Failed to allocate partFreqTreeRoot in SetUpPartitionCounters\n", indent);
        free(block);
        free(nodePartitions);
        nodePartitions = nullptr;
        return 1;
    }
    // The flag is set only once all three allocations have succeeded; the failures above release
    // what they had obtained themselves.
    allocFlags[74] = 1;
    for (int i = 0; i < 2 * numLocalTaxa; i++)
        nodePartitions[i] = block + (size_t)i * nLongsNeeded;
    for (int i = 0; i < numLocalTaxa; i++)
        SetBit(i, nodePartitions[i]);
    for (int t = 0; t < numTrees; t++)
        partFreqTreeRoot[t] = nullptr;
    numSamplesCounted = 0;
    return 0;
}

// numTrees must still be what it was at set-up, or roots would be missed or read past the end.
void FreePartitionCounters()
{
    if (partFreqTreeRoot != nullptr)
        for (int t = 0; t < numTrees; t++)
            FreePartitionNodes(partFreqTreeRoot[t]);
    free(partFreqTreeRoot);
    partFreqTreeRoot = nullptr;
    if (nodePartitions != nullptr)
        free(nodePartitions[0]);
    free(nodePartitions);
    nodePartitions = nullptr;
}

// The lengths come from nLongsNeeded and numRuns, which therefore have to stay fixed while nodes
// exist. The zeroed memory means that a new node counts as empty.
PartitionNode *NewPartitionNode()
{
    PartitionNode *p = (PartitionNode *)AllocZeroed(sizeof(PartitionNode));
    if (p == nullptr)
        return nullptr;
    p->partition = (int *)AllocZeroed((size_t)nLongsNeeded * sizeof(int));
    p->count = (int *)AllocZeroed((size_t)chainParams.numRuns * sizeof(int));
    // Either allocation may have failed; free accepts the null one.
    if (p->partition == nullptr || p->count == nullptr) {
        free(p->partition);
        free(p->count);
        free(p);
        return nullptr;
    }
    return p;
}

void FreePartitionNodes(PartitionNode *node)
{
    if (node == nullptr)
        return;
    FreePartitionNodes(node->left);
    FreePartitionNodes(node->right);
    free(node->partition);
    free(node->count);
    free(node);
}

// <0: the search goes left of node, >0 right, 0: the same split.
static int ComparePartition(const PartitionNode *node, const int *bits)
{
    // The first differing int decides. A node with the smaller key sends the search left, so
    // larger keys lie on the left. Any fixed order would serve, as long as adding and removing
    // share this function.
    for (int i = 0; i < nLongsNeeded; i++) {
        if (node->partition[i] != bits[i])
            return node->partition[i] < bits[i] ? -1 : 1;
    }
    return 0;
}

// Returns the root to store back, which is a new node when the split was unknown, or null when
// memory ran out. The caller must replace its pointer in either case.
PartitionNode *CountPartition(PartitionNode *root, int *bits, int run)
{
    if (root == nullptr) {
        PartitionNode *p = NewPartitionNode();
        if (p == nullptr)
            return nullptr;
        // The key is copied because bits is a row of nodePartitions that the next tree overwrites.
        memcpy(p->partition, bits, (size_t)nLongsNeeded * sizeof(int));
        p->count[run] = 1;
        return p;
    }
    int c = ComparePartition(root, bits);
    if (c == 0) {
        root->count[run]++;
        return root;
    }
    PartitionNode **branch = c < 0 ? &root->left : &root->right;
    PartitionNode *sub = CountPartition(*branch, bits, run);
    if (sub == nullptr) {
        // A node could not be made: the whole counter tree is dropped on the
        // way back. The subtree below has freed itself already.
        *branch = nullptr;
        FreePartitionNodes(root);
        return nullptr;
    }
    *branch = sub;
    return root;
}

// Returns 1 if the split is unknown or its count for this run is already zero, so counts do not go
// negative. A node that drops to zero stays in place; RemoveEmptyPartitions clears it away later.
int RemovePartition(PartitionNode *root, int *bits, int run)
{
    PartitionNode *p = root;
    while (p != nullptr) {
        int c = ComparePartition(p, bits);
        if (c == 0) {
            if (p->count[run] <= 0)
                return 1;
            p->count[run]--;
            return 0;
        }
        p = c < 0 ? p->left : p->right;
    }
    return 1;
}

int IsPartitionNodeEmpty(PartitionNode *node)
{
    for (int r = 0; r < chainParams.numRuns; r++)
        if (node->count[r] > 0)
            return 0;
    return 1;
}

// Walks left subtree, node, right subtree and stops at the first node with a count. The root of
// the searched subtree has depth 1 when d starts at 0; depth is untouched if nothing is found.
PartitionNode *FindFirstNonEmptyPartition(PartitionNode *node, int *depth, int d)
{
    if (node == nullptr)
        return nullptr;
    PartitionNode *found = FindFirstNonEmptyPartition(node->left, depth, d + 1);
    if (found != nullptr)
        return found;
    if (IsPartitionNodeEmpty(node) == 0) {
        *depth = d + 1;
        return node;
    }
    return FindFirstNonEmptyPartition(node->right, depth, d + 1);
}

// The mirror image of FindFirstNonEmptyPartition, going right first.
PartitionNode *FindLastNonEmptyPartition(PartitionNode *node, int *depth, int d)
{
    if (node == nullptr)
        return nullptr;
    PartitionNode *found = FindLastNonEmptyPartition(node->right, depth, d + 1);
    if (found != nullptr)
        return found;
    if (IsPartitionNodeEmpty(node) == 0) {
        *depth = d + 1;
        return node;
    }
    return FindLastNonEmptyPartition(node->left, depth, d + 1);
}

// Returns the subtree without its empty nodes, or null if nothing is left. An empty node is
// refilled from below instead of being unlinked, so its two branches need no rejoining.
PartitionNode *RemoveEmptyPartitions(PartitionNode *r)
{
    if (r == nullptr)
        return nullptr;
    if (IsPartitionNodeEmpty(r) == 1) {
        int leftDepth = 0, rightDepth = 0;
        PartitionNode *lo = FindLastNonEmptyPartition(r->left, &leftDepth, 0);
        PartitionNode *hi = FindFirstNonEmptyPartition(r->right, &rightDepth, 0);
        PartitionNode *donor = nullptr;
        // The deeper of the two candidates is taken, which tends to shorten the longer side; on
        // equal depth it is the left one.
        if (hi != nullptr && (lo == nullptr || rightDepth > leftDepth))
            donor = hi;
        else
            donor = lo;
        if (donor != nullptr) {
            // The donor is the nearest key on its side, so the order of the
            // search tree holds with its key at r.
            for (int run = 0; run < chainParams.numRuns; run++) {
                // The counts are moved, not copied. The donor becomes empty and is itself refilled
                // or dropped in the recursion below, so the key it shares with r for a moment does
                // not remain.
                r->count[run] = donor->count[run];
                donor->count[run] = 0;
            }
            memcpy(r->partition, donor->partition, (size_t)nLongsNeeded * sizeof(int));
        }
    }
    r->left = RemoveEmptyPartitions(r->left);
    r->right = RemoveEmptyPartitions(r->right);
    // If r is still empty, no donor existed below it, so both branches have just become null and
    // only r itself is freed.
    if (IsPartitionNodeEmpty(r) == 1) {
        FreePartitionNodes(r);
        return nullptr;
    }
    return r;
}

// ---------------------------------------------------------------------------
// Counting trees in and out
// ---------------------------------------------------------------------------
// The bit set of interior node p from those of its children.
static int *FormNodePartition(const TreeNode *p)
{
    // Both children must already have their sets, which needs a down pass that visits children
    // before parents. Tips 0 and 2 give binary 001 | 100 = 101.
    int *set = nodePartitions[p->index];
    const int *l = nodePartitions[p->left->index];
    const int *r = nodePartitions[p->right->index];
    for (int i = 0; i < nLongsNeeded; i++)
        set[i] = l[i] | r[i];
    return set;
}

// Every entry of intDownPass but the last is counted. RemoveTreeFromPartitionCounters has to use
// the same bound, or the two would not cancel out.
int AddTreeToPartitionCounters(Tree *tree, int treeIndex, int run)
{
    for (int i = 0; i < tree->nIntNodes - 1; i++) {
        TreeNode *p = tree->intDownPass[i];
        int *bits = FormNodePartition(p);
        partFreqTreeRoot[treeIndex] = CountPartition(partFreqTreeRoot[treeIndex], bits, run);
        // CountPartition has dropped the whole counter tree by now, so the counts of earlier
        // samples are gone as well.
        if (partFreqTreeRoot[treeIndex] == nullptr) {
            LogPrint("%s   Could not allocate space for new partition in AddTreeToPartitionCounters\n", indent);
            return 1;
        }
    }
    // A sample brings one tree per tree index and run, so counting just the first combination
    // counts samples per run.
    if (treeIndex == 0 && run == 0)
        numSamplesCounted++;
    return 0;
}

// Stops at the first split that cannot be removed. The splits before it have been taken out by
// then, so the counters no longer match a whole number of trees.
int RemoveTreeFromPartitionCounters(Tree *tree, int treeIndex, int run)
{
    for (int i = 0; i < tree->nIntNodes - 1; i++) {
        TreeNode *p = tree->intDownPass[i];
        int *bits = FormNodePartition(p);
        if (RemovePartition(partFreqTreeRoot[treeIndex], bits, run) == 1) {
            LogPrint("%s   Could not remove partition %d in RemoveTreeFromPartitionCounters\n", indent, p->index);
            return 1;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The diagnostic
// ---------------------------------------------------------------------------
void CalcSplitFreqStdDevs(PartitionNode *node, TopologyStat *stat)
{
    if (node == nullptr)
        return;
    CalcSplitFreqStdDevs(node->left, stat);
    CalcSplitFreqStdDevs(node->right, stat);

    int numRuns = chainParams.numRuns;
    // The product is truncated: a minimum frequency of 0.1 with 25 samples gives 2. A split
    // qualifies as soon as one run reaches the threshold, so one that is common in a single run
    // counts as disagreement.
    int threshold = (int)(chainParams.minPartFreq * stat->numSamples);
    int r;
    for (r = 0; r < numRuns; r++)
        if (node->count[r] >= threshold)
            break;
    if (r == numRuns)
        return;

    double f[MAX_RUNS];
    double s1 = 0.0, s2 = 0.0;
    for (r = 0; r < numRuns; r++) {
        f[r] = node->count[r] * (1.0 / stat->numSamples);
        s1 += f[r];
        s2 += f[r] * f[r];
    }
    // The sample variance over the runs. Frequencies of 0.6 and 0.4 give 0.52 - 0.5 = 0.02 and a
    // deviation of about 0.141. Rounding can push equal frequencies slightly below zero, which
    // sqrt would turn into NaN.
    double v = (s2 - s1 * s1 / numRuns) / (numRuns - 1);
    stat->sum += v < 0.0 ? 0.0 : sqrt(v);
    stat->numPartitions += 1.0;

    if (chainParams.allComps == 1 && stat->pair != nullptr) {
        for (int i = 0; i < numRuns; i++) {
            for (int j = i + 1; j < numRuns; j++) {
                if (node->count[i] < threshold && node->count[j] < threshold)
                    continue;
                // g equals the squared difference of the two frequencies, so half its root is half
                // their distance, 0.1 for 0.6 and 0.4. The sums go above the diagonal and the
                // number of splits below it, letting one matrix hold both.
                double g = 2.0 * (f[i] * f[i] + f[j] * f[j]) - (f[i] + f[j]) * (f[i] + f[j]);
                stat->pair[i][j] += g < 0.0 ? 0.0 : sqrt(g) * 0.5;
                stat->pair[j][i] += 1.0;
            }
        }
    }
}

// Starts from zero each time, because the counter trees already hold all samples in force. An
// avgStdDev of 0.0 may mean full agreement or no split at all, so readers must look at
// numPartitions first.
void CalcTopologyConvergence(int numSamples)
{
    for (int t = 0; t < numTrees; t++) {
        TopologyStat *s = &chainParams.stat[t];
        s->numSamples = numSamples;
        s->sum = 0.0;
        s->numPartitions = 0.0;
        if (chainParams.allComps == 1 && s->pair != nullptr)
            for (int i = 0; i < chainParams.numRuns; i++)
                for (int j = 0; j < chainParams.numRuns; j++)
                    s->pair[i][j] = 0.0;
        if (numSamples > 0)
            CalcSplitFreqStdDevs(partFreqTreeRoot[t], s);
        // No split qualified: there is no diagnostic, not 0/0.
        s->avgStdDev = s->numPartitions > 0.0 ? s->sum / s->numPartitions : 0.0;
    }
}

// ---------------------------------------------------------------------------
// Re-reading tree samples
// ---------------------------------------------------------------------------
// The first blank-separated word of line into word (size bytes); "" when the
// line is blank or the word does not fit.
static void FirstWord(const char *line, char *word, size_t size)
{
    while (*line == ' ' || *line == '\t')
        line++;
    size_t n = 0;
    while (line[n] != '\0' && line[n] != ' ' && line[n] != '\t' && line[n] != '\n' && line[n] != '\r')
        n++;
    // The terminating zero needs a place too: a buffer of 8 holds words of up to 7 characters.
    if (n + 1 > size) {
        word[0] = '\0';
        return;
    }
    memcpy(word, line, n);
    word[n] = '\0';
}

// Leaves the file just behind the last line whose first word is "begin", or at the start if there
// is none, and returns that position. The buffer must hold the longest line, or fgets would split
// it and the rest could pass for a line of its own.
long FindLastBeginLine(FILE *fp, char *buffer, int size)
{
    rewind(fp);
    long position = 0;
    char word[8];
    while (fgets(buffer, size, fp) != nullptr) {
        FirstWord(buffer, word, sizeof(word));
        if (strcmp(word, "begin") == 0)
            position = ftell(fp);
    }
    // The loop ends at the end of the file, so the stream state is cleared before reading goes on
    // from position.
    clearerr(fp);
    fseek(fp, position, SEEK_SET);
    return position;
}

// Builds the tree in the nodes of the scratch tree from text whose tips are taxon numbers from 1,
// ignoring branch lengths. In "(1,2,3)" node 0 gets tips 1 and 2 as children, and the node of tip
// 3 is placed above it and becomes the root. Returns 1 if the text does not use exactly the nodes
// available.
int ParseTreeString(Tree *tree, const char *text)
{
    int capacity = tree->nNodes;
    for (int i = 0; i < capacity; i++) {
        TreeNode *p = &tree->nodes[i];
        // The nodes still carry the previous tree, and the checks below take null links and an
        // index of -1 to mean not yet set.
        p->left = p->right = p->anc = nullptr;
        p->index = -1;
    }
    TreeNode *cur = &tree->nodes[0];
    int nextFree = 1;
    char number[32];
    int numberLength = 0;
    bool skippingLength = false;

    // A tree whose text holds more nodes or other tip numbers than the
    // scratch tree would write outside it.
    auto failure = [&]() {
        LogPrint("%s   The tree sample \"%.60s\" does not fit a tree of %d taxa\n", indent, text, numLocalTaxa);
        return 1;
    };
    auto newNode = [&]() -> TreeNode * { return nextFree < capacity ? &tree->nodes[nextFree++] : nullptr; };

    for (const char *c = text; *c != '\0'; c++) {
        if (*c == ')' || *c == ',' || *c == ':') {
            if (skippingLength) {
                // The number before a ":" was taken when the ":" was met, so the sign that ends a
                // branch length has nothing left to read.
                skippingLength = false;
            } else if (cur->right == nullptr) {
                // A node without a right child is a tip here. After a ")" the current node has
                // both children, and text collected for it is discarded.
                number[numberLength] = '\0';
                char *end = nullptr;
                long taxon = strtol(number, &end, 10);
                if (numberLength == 0 || end == number || taxon < 1 || taxon > numLocalTaxa)
                    return failure();
                cur->index = (int)taxon - 1;
            }
            numberLength = 0;
        }
        if (*c == '(') {
            TreeNode *q = newNode();
            // A left child already exists for a node placed above the tree, so the third member at
            // the top must be a single taxon and not a group.
            if (q == nullptr || cur->left != nullptr)
                return failure();
            cur->left = q;
            q->anc = cur;
            cur = q;
        } else if (*c == ',') {
            TreeNode *a = cur->anc;
            TreeNode *q = newNode();
            if (a == nullptr || q == nullptr)
                return failure();
            if (a->right == nullptr) {
                a->right = q;
                q->anc = a;
            } else {
                // A third member at this level: the new node goes above.
                if (a->anc != nullptr)
                    return failure();
                a->anc = q;
                q->left = a;
            }
            cur = q;
        } else if (*c == ')') {
            // The last ")" closes the tree at the top.
            if (cur->anc != nullptr)
                cur = cur->anc;
        } else if (*c == ':') {
            skippingLength = true;
        } else if (!skippingLength) {
            if (numberLength + 1 >= (int)sizeof(number))
                return failure();
            number[numberLength++] = *c;
        }
    }

    // A rooted tree gets one more node above the top split, with only a left child.
    if (tree->isRooted == 1) {
        TreeNode *q = newNode();
        if (q == nullptr)
            return failure();
        q->left = &tree->nodes[0];
        tree->nodes[0].anc = q;
    }
    // Too many nodes are caught by newNode; this catches too few, which would leave unused nodes
    // in the tree.
    if (nextFree != capacity)
        return failure();

    // Tips already have indexes from 0 to numLocalTaxa - 1. The others are numbered on from there,
    // which keeps every index a valid row of nodePartitions. The one node without an ancestor is
    // the root.
    int next = numLocalTaxa;
    tree->root = nullptr;
    for (int i = 0; i < capacity; i++) {
        TreeNode *p = &tree->nodes[i];
        if (p->index == -1)
            p->index = next++;
        if (p->anc == nullptr)
            tree->root = p;
    }
    FillTreeDownPass(tree);
    return 0;
}

// Counts the trees number from to to of one file in (add 1) or out (add 0);
// 0 or 1.
static int CountTreesOfFile(const char *name, Tree *scratch, int t, int run, int from, int to, int add)
{
    FILE *fp = OpenFileRead(name);
    if (fp == nullptr)
        return 1;
    // The buffer is sized for the longest line so that each fgets call returns a whole one, which
    // both the search for the first word and the parser depend on.
    int longest = MaxLineLength(fp);
    int size = longest + 10;
    char *line = (char *)malloc((size_t)size);
    if (line == nullptr) {
        fclose(fp);
        return 1;
    }
    // Tree numbers count from the last "begin", so trees ahead of it are not reckoned.
    FindLastBeginLine(fp, line, size);

    // Failure is the default and only reaching tree number to changes it. A file that ends early
    // therefore counts as an error, like a line without "(".
    int result = 1;
    int k = 0;
    char word[8];
    while (fgets(line, size, fp) != nullptr) {
        FirstWord(line, word, sizeof(word));
        if (strcmp(word, "tree") != 0)
            continue;
        k++;
        if (k >= from) {
            // The first word is "tree", so strstr does find it. The text is cut at the semicolon
            // and starts at the first "(", which drops the tree's name.
            char *start = strstr(line, "tree") + 4;
            char *semicolon = strchr(start, ';');
            if (semicolon != nullptr)
                *semicolon = '\0';
            char *open = strchr(start, '(');
            if (open == nullptr)
                break;
            if (ParseTreeString(scratch, open) == 1)
                break;
            if ((add == 1 ? AddTreeToPartitionCounters(scratch, t, run - 1)
                          : RemoveTreeFromPartitionCounters(scratch, t, run - 1)) == 1)
                break;
        }
        if (k == to) {
            result = 0;
            break;
        }
    }
    free(line);
    fclose(fp);
    return result;
}

// Counts the tree samples number from to to of every run's tree files in or
// out; 0 or 1.
static int CountTreeSamples(int from, int to, int add)
{
    for (int t = 0; t < numTrees; t++) {
        // State 0 of chain 0 shows whether this tree is rooted. The scratch trees exist only if
        // SetUpDiagnostics made them for relative burn-in; without one the function returns 1.
        Tree *scratch = GetTreeFromIndex(t, 0, 0)->isRooted == 1 ? chainParams.rtree : chainParams.utree;
        if (scratch == nullptr)
            return 1;
        for (int run = 1; run <= chainParams.numRuns; run++)
            if (CountTreesOfFile(TreeFileName(run - 1, t, numTrees, "t").c_str(), scratch, t, run, from, to, add) ==
                1)
                return 1;
    }
    return 0;
}

int RemoveTreeSamples(int from, int to)
{
    // The burn-in has not grown since the last diagnosis.
    if (to < from)
        return 0;
    if (CountTreeSamples(from, to, 0) == 1)
        return 1;
    // Pruning waits until all runs are done, so a node emptied by one run is kept if another still
    // counts it.
    for (int t = 0; t < numTrees; t++)
        partFreqTreeRoot[t] = RemoveEmptyPartitions(partFreqTreeRoot[t]);
    return 0;
}

int AddTreeSamples(int from, int to)
{
    if (to < from)
        return 0;
    return CountTreeSamples(from, to, 1);
}

// ---------------------------------------------------------------------------
// Set-up and release of the diagnostics of a run
// ---------------------------------------------------------------------------
void FreeTopologyStats()
{
    // The matrices are reachable only through the array, so they go first.
    if (chainParams.stat != nullptr)
        for (int t = 0; t < numTrees; t++)
            if (chainParams.stat[t].pair != nullptr)
                FreeSquareDoubleMatrix(chainParams.stat[t].pair);
    free(chainParams.stat);
    chainParams.stat = nullptr;
}

void FreeDiagnosticsUtree()
{
    FreeTree(chainParams.utree);
    chainParams.utree = nullptr;
}

void FreeDiagnosticsRtree()
{
    FreeTree(chainParams.rtree);
    chainParams.rtree = nullptr;
}

// Returns 0 at once when diagnostics are off or there are fewer than two runs, and then no
// counters or statistics exist. A failure further down leaves the earlier allocations in place
// with their flags set.
int SetUpDiagnostics()
{
    ResetDiagnosis();
    if (chainParams.mcmcDiagn != 1 || chainParams.numRuns < 2)
        return 0;
    if (SetUpPartitionCounters() == 1)
        return 1;

    if (allocFlags[76] == 1) {
        LogPrint("%s   chainParams.stat is already allocated\n", indent);
        return 1;
    }
    chainParams.stat = (TopologyStat *)AllocZeroed((size_t)(numTrees > 0 ? numTrees : 1) * sizeof(TopologyStat));
    if (chainParams.stat == nullptr) {
        LogPrint("%s   Problem allocating chainParams.stat\n", indent);
        return 1;
    }
    allocFlags[76] = 1;

    // One scratch tree of each kind is enough for all trees, since ParseTreeString rebuilds it for
    // every line.
    bool anyRooted = false, anyUnrooted = false;
    for (int t = 0; t < numTrees; t++) {
        if (GetTreeFromIndex(t, 0, 0)->isRooted == 1)
            anyRooted = true;
        else
            anyUnrooted = true;
    }
    if (chainParams.relBurnin == 1) {
        if (anyUnrooted) {
            chainParams.utree = AllocateTree(numLocalTaxa, 0);
            if (chainParams.utree == nullptr) {
                LogPrint("%s   Could not allocate chainParams.utree in RunChain\n", indent);
                return 1;
            }
            allocFlags[77] = 1;
        }
        if (anyRooted) {
            chainParams.rtree = AllocateTree(numLocalTaxa, 1);
            if (chainParams.rtree == nullptr) {
                LogPrint("%s   Could not allocate chainParams.rtree in RunChain\n", indent);
                return 1;
            }
            allocFlags[78] = 1;
        }
    }
    if (chainParams.allComps == 1)
        for (int t = 0; t < numTrees; t++)
            chainParams.stat[t].pair = AllocateSquareDoubleMatrix(chainParams.numRuns);
    return 0;
}

// ---------------------------------------------------------------------------
// The diagnosis step of the generation loop
// ---------------------------------------------------------------------------
// The samples per run at the last diagnosis (relative burn-in).
static int lastDiagnSamples = 0;

void ResetDiagnosis()
{
    lastDiagnSamples = chainParams.relBurnin == 1 ? 0 : chainParams.burnin;
}

// Returns 1 only when old samples cannot be taken out. If no diagnosis is due, stopFlag keeps its
// value.
int DiagnoseConvergence(int gen, int *stopFlag)
{
    if (chainParams.numRuns < 2)
        return 0;
    // The product is formed as long because two int settings multiplied could overflow where long
    // is wider.
    bool due = (gen > 1 && chainParams.relBurnin == 1) ||
               (chainParams.relBurnin == 0 && (long)gen >= (long)chainParams.sampleFreq * chainParams.burnin);
    if (!due)
        return 0;

    // The samples counted in per run: every sample written under relative
    // burn-in, those from the burn-in on under absolute burn-in.
    int n = numSamplesCounted;
    LogPrint("\n");
    int numSamples;
    if (chainParams.relBurnin == 1) {
        // Removes just what the burn-in has grown by. With a fraction of 0.25, 40 samples last
        // time and 100 now, samples 1 to 10 are already out, 11 to 25 go now and 75 remain. Both
        // ends truncate the same way, so the ranges meet without a gap or overlap.
        int from = (int)(lastDiagnSamples * chainParams.burninFrac) + 1;
        int to = (int)(n * chainParams.burninFrac);
        if (RemoveTreeSamples(from, to) == 1) {
            LogPrint("%s   Problem removing tree samples\n", indent);
            return 1;
        }
        // Stored only after the removal has succeeded, as the next range starts from it.
        lastDiagnSamples = n;
        numSamples = n - (int)(n * chainParams.burninFrac);
    } else {
        lastDiagnSamples = n;
        numSamples = n;
    }
    CalcTopologyConvergence(numSamples);

    // Samples are written at generation 1, every Samplefreq generations and
    // at the last; the newest is always among those counted. Until one from
    // after generation 1 is, the diagnosis sees only the start trees, which
    // runs from one user tree share: it is printed but cannot stop the run.
    const bool hasLaterSample = gen > 1 && (gen >= chainParams.sampleFreq || gen == chainParams.numGen);

    // With a single tree the flag is only ever raised. A deviation equal to stopVal is enough to
    // stop, both here and with several trees.
    if (numTrees == 1) {
        TopologyStat *s = &chainParams.stat[0];
        if (s->numPartitions > 0.0) {
            LogPrint("%s   Average standard deviation of split frequencies: %.6f\n", indent, s->avgStdDev);
            if (hasLaterSample && chainParams.stopVal >= s->avgStdDev)
                *stopFlag = 1;
        } else {
            LogPrint("%s   Average standard deviation of split frequencies: N/A\n", indent);
        }
    } else {
        *stopFlag = hasLaterSample ? 1 : 0;
        for (int t = 0; t < numTrees; t++) {
            TopologyStat *s = &chainParams.stat[t];
            if (s->numPartitions > 0.0) {
                LogPrint("%s   Average standard deviation of split frequencies for tree %d: %.6f\n", indent, t + 1,
                         s->avgStdDev);
                if (s->avgStdDev > chainParams.stopVal)
                    *stopFlag = 0;
            } else {
                LogPrint("%s   Average standard deviation of split frequencies for tree %d: N/A\n", indent, t + 1);
                *stopFlag = 0;
            }
        }
    }
    if (gen < chainParams.numGen - chainParams.printFreq && (chainParams.stopRule == 0 || *stopFlag == 0))
        LogPrint("\n");
    // A failure here is reported but does not end the run.
    if (chainParams.allComps == 1 && PrintTopConvInfo() == 1)
        LogPrint("%s   PrintTopConvInfo failed\n", indent);
    return 0;
}

void PrintConvergenceWarning()
{
    if (chainParams.numRuns < 2 || chainParams.mcmcDiagn != 1 || chainParams.stat == nullptr)
        return;
    // The worst tree decides, judged by the statistics of the last diagnosis. Trees without a
    // qualifying split are passed over, and exactly 0.10 gives no warning.
    double largest = 0.0;
    for (int t = 0; t < numTrees; t++)
        if (chainParams.stat[t].numPartitions > 0.0 && chainParams.stat[t].avgStdDev > largest)
            largest = chainParams.stat[t].avgStdDev;
    if (largest <= 0.10)
        return;
    LogPrint("\n");
    LogPrint("%s   ************************* WARNING!! ************************************  \n", indent);
    LogPrint("%s   Cladora suspects that your runs have not converged because the tree       \n", indent);
    LogPrint("%s   samples are very different (average standard deviation of split frequen-  \n", indent);
    LogPrint("%s   cies larger than 0.10 (%1.2lf)). Cladora suggests that you run the ana-   \n", indent, largest);
    LogPrint("%s   lysis longer or try to improve the MCMC sampling efficiency by fine-      \n", indent);
    LogPrint("%s   tuning MCMC proposal or heating parameters.                               \n", indent);
}
