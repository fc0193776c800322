// The consensus tree of sumt: its building from the sorted bipartitions, the
// cladogram and the phylogram drawings, and the ".con" file.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "mcmc/mcmc.h"
#include "summary/summary.h"

// Builds a consensus tree in the node array conNodes, draws it as text and writes it to the
// consensus file. MakeConsensusTree drives the work: it starts from a star of all included tips,
// adds one interior node for each bipartition that fits what is already there, then draws, writes
// and frees. Tips occupy slots 0 to T-1, the root slot T and the other interior nodes the slots
// after it. The nodes, conRoot and the masks in outgroupPartition are shared by all steps, so
// AllocConsensusNodes must have succeeded before a tree is built. The drawing routines reuse x, y
// and mark as scratch space, so those fields mean clade size only while the tree is being built.
ConNode *conNodes = nullptr, *conRoot = nullptr;
int *outgroupPartition = nullptr;

namespace {

// The fewest columns a drawing gives the tree beside its labels; below two
// levels per part the cladogram could not make progress.
constexpr int MIN_TREE_COLUMNS = 10;

int CountConNodes(ConNode *p)
{
    int n = 1;
    for (ConNode *q = p->left; q != nullptr; q = q->sib)
        n += CountConNodes(q);
    return n;
}

// The down-pass list of the tree of root (allocated; nullptr on failure).
ConNode **ConDownPass(ConNode *root, int *n)
{
    // The list is sized by a count of the tree itself, so it fits whatever number of slots was
    // filled. Callers rely on children standing before their parent and on the root being last,
    // and they free the list.
    int count = CountConNodes(root);
    ConNode **list = (ConNode **)AllocZeroed((size_t)count * sizeof(ConNode *));
    if (list == nullptr)
        return nullptr;
    *n = 0;
    GetConDownPass(list, root, n);
    return list;
}

// Gives nullptr for a tip. The drawings use it with p->left to centre a node between its outermost
// children.
ConNode *LastChild(ConNode *p)
{
    ConNode *q = p->left;
    while (q != nullptr && q->sib != nullptr)
        q = q->sib;
    return q;
}

// Writes text into the print line from column, clipped to the line.
void PutText(char *line, int width, int column, const char *text)
{
    // Each character is tested on its own, so a text that crosses an edge loses only the part
    // outside the line.
    for (int i = 0; text[i] != '\0'; i++)
        if (column + i >= 0 && column + i < width)
            line[column + i] = text[i];
}

void PutChar(char *line, int width, int column, char c)
{
    if (column >= 0 && column < width)
        line[column] = c;
}

void PutDashes(char *line, int width, int from, int to)
{
    for (int i = from; i <= to; i++)
        PutChar(line, width, i, '-');
}

// Maps a node's height to a column: height 0 lands at the right edge w-1 and height d at column 0.
// With w = 60 and d = 4, height 2 gives 59.5 - 29.5 = column 30. A d of 0 would divide by zero, so
// it is taken as ratio 0.
int CladogramColumn(int w, int height, int d)
{
    double ratio = d > 0 ? (double)height / d : 0.0;
    return (int)(w - 0.5 - ratio * (w - 1));
}

// Writes the consensus tree of p to the ".con" file (the first call's
// write errors are found with ferror by the caller).
void WriteConTreeNode(ConNode *p, FILE *fp, int showSupport)
{
    // Brackets are written by the children, not by the parent: the first child opens its parent's
    // group and the last one closes it.
    if (p->anc != nullptr && p->anc->left == p)
        fprintf(fp, "(");
    for (ConNode *q = p->left; q != nullptr; q = q->sib) {
        if (q != p->left)
            fprintf(fp, ",");
        WriteConTreeNode(q, fp, showSupport);
    }
    if (p->left == nullptr) {
        WriteNexusName(fp, p->label);
        if (treesHaveBrlens == 1)
            fprintf(fp, ":%lf", p->length);
    }
    // The last child also writes the parent's support and length, since Newick puts them after the
    // closing bracket, as in (A:0.1,B:0.2)0.95:0.3. The root has no branch, so its bracket closes
    // bare. Support is held as a percentage and written as a fraction.
    ConNode *a = p->anc;
    if (a != nullptr && p->sib == nullptr) {
        if (a->anc != nullptr) {
            if (treesHaveBrlens == 1) {
                if (showSupport == 1)
                    fprintf(fp, ")%1.2lf:%lf", a->support / 100.0, a->length);
                else
                    fprintf(fp, "):%lf", a->length);
            } else {
                if (showSupport == 1)
                    fprintf(fp, ")%1.2lf", a->support / 100.0);
                else
                    fprintf(fp, ")");
            }
        } else {
            fprintf(fp, ")");
        }
    }
}

// Orders the children of every clade below the root by their lowest taxon,
// the outgroup counting as lowest.
int OrderConsensusChildren(int outgroupTip)
{
    int n = 0;
    ConNode **list = ConDownPass(conRoot, &n);
    if (list == nullptr)
        return 1;
    for (int i = 0; i < n; i++) {
        ConNode *p = list[i];
        if (p->left == nullptr) {
            // The outgroup's -1 sorts below every taxon index, and the minimum carries it up to
            // each clade that holds it.
            p->x = p->index == outgroupTip ? -1 : p->index;
        } else {
            p->x = p->left->x;
            for (ConNode *q = p->left; q != nullptr; q = q->sib)
                if (q->x < p->x)
                    p->x = q->x;
        }
    }
    for (int i = 0; i < n; i++) {
        ConNode *p = list[i];
        // The root's own children keep the order in which the star and the insertions left them.
        if (p->left == nullptr || p->anc == nullptr)
            continue;
        // Selection sort of the child list: each position takes, by swaps,
        // every later child with a smaller x.
        std::vector<ConNode *> children;
        for (ConNode *q = p->left; q != nullptr; q = q->sib)
            children.push_back(q);
        for (size_t a = 0; a < children.size(); a++)
            for (size_t b = a + 1; b < children.size(); b++)
                if (children[b]->x < children[a]->x)
                    std::swap(children[a], children[b]);
        p->left = children[0];
        for (size_t a = 0; a < children.size(); a++)
            children[a]->sib = a + 1 < children.size() ? children[a + 1] : nullptr;
    }
    free(list);
    return 0;
}

}  // namespace

// Writes a name bare only if it is made of ASCII letters, digits, underscores and dots. Others,
// the empty name included, go in single quotes with each inner quote doubled: a'b becomes 'a''b'.
void WriteNexusName(FILE *fp, const char *name)
{
    bool bare = name[0] != '\0';
    for (const char *c = name; *c != '\0'; c++) {
        unsigned char u = (unsigned char)*c;
        if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '.'))
            bare = false;
    }
    if (bare) {
        fprintf(fp, "%s", name);
        return;
    }
    fputc('\'', fp);
    for (const char *c = name; *c != '\0'; c++) {
        if (*c == '\'')
            fputc('\'', fp);
        fputc(*c, fp);
    }
    fputc('\'', fp);
}

// Converts the outgroup's taxon number to its position among the included taxa, which is how tips
// and partition bits are numbered. With inclusion flags 1, 0, 1, 1 and outGroupNum 3 the result is
// 2. An outgroup that is out of range or excluded falls back to the first included taxon.
int ConsensusOutgroup()
{
    if (outGroupNum < 0 || outGroupNum >= numTaxa || sumTaxaFound[outGroupNum] != 1)
        return 0;
    int o = 0;
    for (int i = 0; i < outGroupNum; i++)
        if (sumTaxaFound[i] == 1)
            o++;
    return o;
}

// Room for 2 * numTaxa nodes covers the tips, the root and every interior slot MakeConsensusTree
// may fill, as its last slot is at most 2T - 2. The second block holds three masks of
// numWordsPerPart words each. Any failure after the first allocation releases what is held, so the
// caller has nothing to undo when this returns 1.
int AllocConsensusNodes()
{
    if (allocFlags[ALLOC_CONNODES] == 1) {
        LogPrint("%s   conNodes is already allocated\n", indent);
        return 1;
    }
    conNodes = (ConNode *)AllocZeroed(2 * (size_t)numTaxa * sizeof(ConNode));
    if (conNodes == nullptr) {
        LogPrint("%s   Could not allocate conNodes\n", indent);
        return 1;
    }
    allocFlags[ALLOC_CONNODES] = 1;
    if (allocFlags[ALLOC_OUTGROUPBITS] == 1) {
        LogPrint("%s   outgroupPartition is already allocated\n", indent);
        FreeConsensusNodes();
        return 1;
    }
    outgroupPartition = (int *)AllocZeroed(3 * (size_t)numWordsPerPart * sizeof(int));
    if (outgroupPartition == nullptr) {
        LogPrint("%s   Could not allocate outgroupPartition\n", indent);
        FreeConsensusNodes();
        return 1;
    }
    allocFlags[ALLOC_OUTGROUPBITS] = 1;
    return 0;
}

// The flags decide what is freed and the pointers are cleared, so a second call, or one after a
// partial allocation, does nothing harmful. Node partitions are not freed, since they point into
// treePartsFound.
void FreeConsensusNodes()
{
    if (allocFlags[ALLOC_CONNODES] == 1) {
        free(conNodes);
        allocFlags[ALLOC_CONNODES] = 0;
    }
    conNodes = nullptr;
    conRoot = nullptr;
    if (allocFlags[ALLOC_OUTGROUPBITS] == 1) {
        free(outgroupPartition);
        allocFlags[ALLOC_OUTGROUPBITS] = 0;
    }
    outgroupPartition = nullptr;
}

// The three accessors cut outgroupPartition into consecutive masks: the outgroup alone, the
// included taxa without it, and all included taxa. The pointers are valid until
// FreeConsensusNodes.
int *ConOutgroupBits()
{
    return outgroupPartition;
}
int *ConWithoutOutgroupBits()
{
    return outgroupPartition + numWordsPerPart;
}
int *ConIncludedBits()
{
    return outgroupPartition + 2 * (size_t)numWordsPerPart;
}

void ClearConsensusNodes()
{
    for (int i = 0; i < 2 * numTaxa; i++) {
        ConNode *p = &conNodes[i];
        p->left = p->sib = p->anc = nullptr;
        p->x = p->y = p->mark = 0;
        // The index must equal the slot, because for tips it doubles as the bit number in a
        // partition.
        p->index = i;
        p->length = p->support = p->depth = 0.0;
        p->label[0] = '\0';
        p->partition = nullptr;
    }
}

// Packs the included taxa into slots 0, 1, 2 and so on without gaps, while the number shown in
// brackets stays the taxon's number in the full list. If taxon 2 is excluded, taxon 3 sits in slot
// 1 but is labelled (3).
int LabelConsensusTips(int withNumbers)
{
    int j = 0;
    for (int i = 0; i < numTaxa; i++) {
        if (sumTaxaFound[i] != 1)
            continue;
        char name[NAME_LIST_ENTRY] = "";
        if (GetNameFromList(taxaNames, name, i + 1)) {
            LogPrint("%s   Error getting taxon names \n", indent);
            return 1;
        }
        ConNode *p = &conNodes[j];
        if (withNumbers)
            snprintf(p->label, sizeof(p->label), "%s (%d)", name, i + 1);
        else
            snprintf(p->label, sizeof(p->label), "%s", name);
        j++;
    }
    return 0;
}

void SetConsensusMasks(int numIncluded, int outgroup)
{
    int *og = ConOutgroupBits(), *without = ConWithoutOutgroupBits(), *all = ConIncludedBits();
    for (int i = 0; i < 3 * numWordsPerPart; i++)
        outgroupPartition[i] = 0;
    for (int i = 0; i < numIncluded; i++)
        SetBit(i, all);
    SetBit(outgroup, og);
    // The outgroup is one of the included taxa, so the exclusive or removes exactly its bit: with
    // included {0..4} and outgroup 0, {1..4} remains.
    for (int i = 0; i < numWordsPerPart; i++)
        without[i] = (int)((unsigned)all[i] ^ (unsigned)og[i]);
}

// Leaves child->sib alone, so the child must come with a null sib, as ClearConsensusNodes
// provides. The caller starts with *lastChild null and passes the same variable each time, which
// spares a walk along the siblings.
void AppendConsensusChild(ConNode *p, ConNode *child, ConNode **lastChild)
{
    child->anc = p;
    if (*lastChild == nullptr)
        p->left = child;
    else
        (*lastChild)->sib = child;
    *lastChild = child;
}

int BuildConsensusStar(int numIncluded, int outgroup, int withNumbers)
{
    const int T = numIncluded;
    ClearConsensusNodes();
    if (LabelConsensusTips(withNumbers))
        return 1;
    SetConsensusMasks(T, outgroup);
    // During building x is the number of tips in a clade: T for the root and 1 for a tip.
    // FindConsensusParent climbs by these sizes.
    conRoot = &conNodes[T];
    conRoot->x = T;
    ConNode *last = nullptr;
    conNodes[outgroup].x = 1;
    // The outgroup goes in first, so it is the root's leftmost child, and it stays there in an
    // unrooted tree because no partition inserted there contains it.
    AppendConsensusChild(conRoot, &conNodes[outgroup], &last);
    for (int i = 0; i < T; i++) {
        if (i != outgroup) {
            conNodes[i].x = 1;
            AppendConsensusChild(conRoot, &conNodes[i], &last);
        }
    }
    return 0;
}

// For unrooted trees a split and its complement mean the same, so the side without the outgroup is
// chosen. With taxa {0..4} and outgroup 0, {0,1} becomes {2,3,4}. A partition holding the outgroup
// alone is left as it is. The change is made in place in the caller's array.
void OrientConsensusPartition(int *partition)
{
    int *without = ConWithoutOutgroupBits();
    if (!IsPartSubset(partition, without, numWordsPerPart) &&
        IsPartCompatible(partition, without, numWordsPerPart) == 0)
        FlipBits(partition, numWordsPerPart, ConIncludedBits());
}

// Finds the node under which a clade of k taxa would hang. Returns 0 if it fits there, 1 if it
// conflicts with a clade already in the tree, and 2 if the climb never left a tip. The parent is
// written in every case but is meant for use only on 0.
int FindConsensusParent(int *partition, int k, ConNode **parent)
{
    int j = FirstTaxonInBits(partition, numWordsPerPart);
    ConNode *p = &conNodes[j];
    // The smallest clade larger than k that holds the partition's first taxon is the only possible
    // parent. The root ends the climb even if its size isn't greater than k.
    while (p->x <= k && p->anc != nullptr)
        p = p->anc;
    *parent = p;
    if (p->left == nullptr)
        return 2;
    // The root has no partition and covers all taxa, so it is not tested.
    if (p->anc != nullptr && IsPartCompatible(partition, p->partition, numWordsPerPart) == 0)
        return 1;
    // Each interior child must lie wholly inside or wholly outside the new clade. A tip can't be
    // split and needs no test.
    for (ConNode *c = p->left; c != nullptr; c = c->sib)
        if (c->x > 1 && IsPartCompatible(c->partition, partition, numWordsPerPart) == 0)
            return 1;
    return 0;
}

// Splits the children of p into those inside the partition, which move under q, and the rest,
// which stay; q is added last and both groups keep their order. Children A, B, C, D with partition
// {B,D} give p the children A, C, q and q the children B, D. FindConsensusParent must have
// returned 0 first, or a clade could be torn. The partition is kept by pointer, so its memory must
// outlive the tree.
void InsertConsensusNode(ConNode *p, ConNode *q, int *partition, int k)
{
    q->x = k;
    q->partition = partition;
    ConNode *keep = nullptr, *keepLast = nullptr, *moveLast = nullptr;
    q->left = nullptr;
    for (ConNode *c = p->left; c != nullptr;) {
        // The link is saved before it is cleared, because c is about to be attached to another
        // list.
        ConNode *next = c->sib;
        c->sib = nullptr;
        // Tips carry no partition, so membership is read from their bit.
        bool inside = c->left == nullptr ? IsBitSet(c->index, partition) != 0
                                         : IsPartSubset(c->partition, partition, numWordsPerPart) != 0;
        if (inside) {
            c->anc = q;
            if (moveLast == nullptr)
                q->left = c;
            else
                moveLast->sib = c;
            moveLast = c;
        } else {
            if (keepLast == nullptr)
                keep = c;
            else
                keepLast->sib = c;
            keepLast = c;
        }
        c = next;
    }
    q->anc = p;
    q->sib = nullptr;
    if (keepLast == nullptr)
        keep = q;
    else
        keepLast->sib = q;
    p->left = keep;
}

int MakeConsensusTree()
{
    int T = 0;
    for (int i = 0; i < numTaxa; i++)
        if (sumTaxaFound[i] == 1)
            T++;
    // Partition counts run over all runs together, so the total is the samples per run times the
    // number of runs.
    const double N = (double)numTreesSampled * sumtParams.numRuns;
    if (T < 4) {
        LogPrint("%s   Too few taxa included to show consensus trees\n", indent);
        return 1;
    }
    const int outgroup = ConsensusOutgroup();
    if (AllocConsensusNodes())
        return 1;
    if (BuildConsensusStar(T, outgroup, 1)) {
        FreeConsensusNodes();
        return 1;
    }

    const bool rooted = isSumtTreeRooted == 1;
    const bool halfCompat = !strcmp(sumtParams.conType, "Halfcompat");
    const bool brlens = treesHaveBrlens == 1;
    // A fully resolved rooted tree has T - 2 interior nodes below the root, an unrooted one T - 3.
    // For T = 5 the slots are 6 to 8 or 6 to 7.
    const int lastSlot = rooted ? 2 * T - 2 : 2 * T - 3;
    int nextSlot = T + 1;
    int tipsWithValues = 0;
    for (int i = 0; i < numTreePartsFound; i++) {
        // Full topology is not enough to stop: later entries may still supply the length and
        // support of tips.
        if (nextSlot > lastSlot && tipsWithValues == T)
            break;
        const double f = numFoundOfThisPart[i] / N;
        // Stopping here relies on the partitions being sorted by falling frequency. With N = 2000,
        // a count of 1000 gives 0.5 and is still tried, while 999 ends the loop.
        if (halfCompat && f < 0.5)
            break;
        int *partition = treePartsFound + (size_t)i * numWordsPerPart;
        if (!rooted)
            OrientConsensusPartition(partition);
        int k = CountBits(partition);
        // After orientation, T - 1 taxa means everything but the outgroup. That is the outgroup's
        // own branch, so it is turned into a one-taxon partition and its values go to that tip.
        if (k == T - 1 && !rooted) {
            FlipBits(partition, numWordsPerPart, ConIncludedBits());
            k = 1;
        }
        // Orientation turns a partition of all taxa into an empty one, which describes no branch.
        if (k == 0)
            continue;
        // The tips are already in the star, so a one-taxon partition only fills in values and
        // takes no slot.
        if (k <= 1) {
            ConNode *tip = &conNodes[FirstTaxonInBits(partition, numWordsPerPart)];
            tip->length = brlens ? aBrlens[i] : 0.0;
            tip->support = 100.0 * f;
            tipsWithValues++;
            continue;
        }
        ConNode *p;
        // The slot test comes first, and a slot is consumed only after the partition proves
        // compatible. More frequent partitions therefore win over later ones that contradict them.
        if (nextSlot > lastSlot || FindConsensusParent(partition, k, &p) != 0)
            continue;
        ConNode *q = &conNodes[nextSlot++];
        q->length = brlens ? aBrlens[i] : 0.0;
        q->support = 100.0 * f;
        InsertConsensusNode(p, q, partition, k);
    }

    // Must wait until all insertions are done, as it replaces the clade sizes, and come before
    // drawing, as it sets the order of the lines.
    if (sumtParams.orderTaxa == 1 && OrderConsensusChildren(outgroup)) {
        FreeConsensusNodes();
        return 1;
    }

    LogPrint("\n%s   Clade credibility values:\n\n", indent);
    ShowConTree(stdout, nextSlot, conRoot, 80, 1);
    if (logToFile == 1 && logFile != nullptr)
        ShowConTree(logFile, nextSlot, conRoot, 80, 1);
    if (brlens) {
        LogPrint("\n");
        LogPrint("%s   Phylogram:\n\n", indent);
        ShowConPhylogram(stdout, nextSlot, conRoot, 80);
        if (logToFile == 1 && logFile != nullptr)
            ShowConPhylogram(logFile, nextSlot, conRoot, 80);
    }

    // Drops the taxon number that was added for the drawings, so the file gets the plain names.
    // Searching from the right spares brackets in the name itself: "Rat (brown) (7)" becomes "Rat
    // (brown)".
    for (int i = 0; i < T; i++) {
        char *label = conNodes[i].label;
        char *open = strrchr(label, '(');
        if (open != nullptr && open > label && open[-1] == ' ')
            open[-1] = '\0';
    }

    const char *treeName = halfCompat ? "con_50_majrule" : "con_all_compat";
    FilePrint(fpCon, "begin trees;\n");
    FilePrint(fpCon, "   [Note: This tree contains information on the topology, \n");
    FilePrint(fpCon, "          branch lengths (if present), and the probability\n");
    FilePrint(fpCon, "          of the partition indicated by the branch.]\n");
    FilePrint(fpCon, "   tree %s = ", treeName);
    WriteConTree(conRoot, fpCon, 1);
    FilePrint(fpCon, ";\n");
    if (brlens) {
        FilePrint(fpCon, "\n");
        FilePrint(fpCon, "   [Note: This tree contains information only on the topology\n");
        FilePrint(fpCon, "          and branch lengths (mean of the posterior probability density).]\n");
        FilePrint(fpCon, "   tree %s = ", treeName);
        WriteConTree(conRoot, fpCon, 0);
        FilePrint(fpCon, ";\n");
    }
    FilePrint(fpCon, "end;\n");
    FreeConsensusNodes();
    // The stream's error state is sticky, so one test at the end covers all the writes above.
    if (ferror(fpCon)) {
        LogPrint("%s   Could not write the consensus tree file\n", indent);
        return 1;
    }
    return 0;
}

// Meant to start at the root. Started at a first or last child, it would also write that bracket
// of the parent.
void WriteConTree(ConNode *p, FILE *fp, int showSupport)
{
    WriteConTreeNode(p, fp, showSupport);
}

// Draws the cladogram in parts when it is too deep for the width: subtrees come first, each later
// standing in as a single numbered leaf, and the part with the root comes last. The tree's links
// stay untouched, but x, y, mark and the index of interior nodes are overwritten. Returns 1 if
// memory runs out.
int ShowConTree(FILE *fp, int numNodes, ConNode *root, int width, int showSupport)
{
    int n = 0;
    ConNode **list = ConDownPass(root, &n);
    if (list == nullptr)
        return 1;

    int numTips = 0;
    int longest = 0;
    for (int i = 0; i < n; i++)
        if (list[i]->left == nullptr) {
            numTips++;
            int len = (int)strlen(list[i]->label);
            if (len > longest)
                longest = len;
        }
    // Interior nodes are renumbered after the tips in down-pass order, so the numbers are the same
    // at each call. Tip indices stay, since they are also bit numbers.
    int next = numTips;
    for (int i = 0; i < n; i++)
        if (list[i]->left != nullptr)
            list[i]->index = next++;

    // Leaves room for a bracketed node number: 50 nodes give (int)(1.69 + 3) = 4 columns, enough
    // for "(49)".
    int L = (int)(log10((double)numNodes) + 3);
    if (longest > L)
        L = longest;
    int w = width - L - 1;
    if (w < MIN_TREE_COLUMNS) {
        // Long names get the room they need: the drawing widens.
        w = MIN_TREE_COLUMNS;
        width = w + L + 1;
    }
    // Five columns per level limit the height of a part: width 80 with a longest label of 20 gives
    // w = 59 and 11 levels.
    const int H = w / 5;

    char *line = (char *)AllocZeroed((size_t)width + 1);
    char *bar = (char *)AllocZeroed((size_t)width + 1);
    if (line == nullptr || bar == nullptr) {
        free(line);
        free(bar);
        free(list);
        return 1;
    }

    // A mark of 0 means still to be drawn, 1 part of the current drawing, 2 finished.
    for (int i = 0; i < n; i++)
        list[i]->mark = 0;
    int remaining = n;      // numNodes, as counted from the tree itself
    bool subtreePrinted = false;
    while (remaining > 0) {
        ConNode *p = nullptr;
        for (int i = 0; i < n; i++) {
            ConNode *q = list[i];
            if (q->mark != 0)
                continue;
            // For now x is a height. A node whose children were drawn in an earlier part counts as
            // a leaf of height 0, which is how the remaining tree shrinks from part to part.
            q->x = 0;
            if (q->left != nullptr && q->left->mark == 0) {
                int highest = 0;
                for (ConNode *c = q->left; c != nullptr; c = c->sib)
                    if (c->x > highest)
                        highest = c->x;
                q->x = 1 + highest;
            }
            if (q->x >= H) {
                p = q;
                break;
            }
        }
        if (p == nullptr)
            p = root;

        if (p->anc != nullptr) {
            ConNode *tall = p;
            for (ConNode *c = tall->left; c != nullptr; c = c->sib)
                if (c->mark == 0 && c->x == p->x - 1 && c->x >= 1)
                    p = c;
            FilePrint(fp, "%s   Subtree rooted at node %d:\n\n", indent, p->index);
            subtreePrinted = true;
        } else if (subtreePrinted) {
            FilePrint(fp, "%s   Root part of tree:\n\n", indent);
        }

        const int h = p->x;
        // A subtree gets one level more than its height, which leaves space on the left for its
        // stem. With w = 59 and h = 4, d is 5 and its root sits at column 12 instead of 0.
        const int d = p->anc != nullptr ? h + 1 : h;
        p->mark = 1;
        p->x = CladogramColumn(w, h, d);
        // Going backwards meets parents before children, so the mark spreads from p to its whole
        // undrawn clade while each height is replaced by a column.
        for (int i = n - 2; i >= 0; i--) {
            ConNode *q = list[i];
            if (q->mark == 0 && q->anc != nullptr && q->anc->mark == 1) {
                q->mark = 1;
                q->x = CladogramColumn(w, q->x, d);
            }
        }

        int nextLine = 0;
        for (int i = 0; i < n; i++) {
            ConNode *q = list[i];
            if (q->mark != 1)
                continue;
            if (q->left != nullptr && q->left->mark == 1)
                q->y = (int)((q->left->y + LastChild(q)->y) * 0.5 + 0.5);
            else {
                q->y = nextLine;
                nextLine += 2;
            }
        }
        const int numLines = nextLine;

        // A set bar marks a column where a vertical stroke is open; it carries over from one text
        // line to the next.
        memset(bar, 0, (size_t)width + 1);
        const int before = remaining;
        for (int j = 0; j < numLines; j++) {
            memset(line, ' ', (size_t)width);
            line[width] = '\0';
            for (int i = 0; i < n; i++) {
                ConNode *q = list[i];
                if (q->mark != 1 || q->y != j)
                    continue;
                char text[32];
                if (q->left == nullptr) {
                    PutText(line, width, w + 1, q->label);
                } else if (q->left->mark == 2) {
                    // This number is the one in the heading of the subtree drawn earlier, so the
                    // reader can match the two.
                    snprintf(text, sizeof(text), "(%d)", q->index);
                    PutText(line, width, w + 1, text);
                }
                const bool drawnHere = q->left != nullptr && q->left->mark != 2;
                snprintf(text, sizeof(text), "%d", (int)(q->support + 0.5));
                const int textLength = (int)strlen(text);
                ConNode *a = q->anc;
                if (a != nullptr && a->mark >= 1) {
                    PutDashes(line, width, a->x + 1, q->x);
                    const bool first = a->left == q, last = q->sib == nullptr;
                    if (first && !last) {
                        PutChar(line, width, a->x, '/');
                        if (a->x >= 0 && a->x < width)
                            bar[a->x] = 1;
                    } else if (last && !first) {
                        PutChar(line, width, a->x, '\\');
                        if (a->x >= 0 && a->x < width)
                            bar[a->x] = 0;
                    }
                    if (drawnHere) {
                        PutChar(line, width, q->x, '+');
                        // The spare columns once the number is placed. With parent column 0, node
                        // column 14 and "100", s is 10 and the text starts at column 6, five
                        // dashes on either side. A branch too short for its number goes without
                        // one.
                        int s = q->x - textLength - a->x - 1;
                        if (showSupport == 1 && s >= 0)
                            PutText(line, width, (int)(s * 0.5 + a->x + 1.5), text);
                    }
                } else if (q == p && a != nullptr) {
                    PutDashes(line, width, 0, q->x - 1);
                    PutChar(line, width, q->x, '+');
                    int s = q->x - textLength - 1;
                    if (showSupport == 1 && s >= 0)
                        PutText(line, width, (int)(s * 0.5 + 1.5), text);
                } else if (a == nullptr) {
                    PutChar(line, width, q->x, '+');
                }
                // The root of a subtree will appear again as a leaf in a later part, so it is
                // counted only then.
                if (q != p || p->anc == nullptr)
                    remaining--;
            }
            // Strokes fill blanks only and stop before the label area, so they never overwrite a
            // branch or a name.
            for (int c = 0; c < w && c < width; c++)
                if (line[c] == ' ' && bar[c] != 0)
                    line[c] = '|';
            FilePrint(fp, "%s   %s\n", indent, line);
        }

        for (int i = 0; i < n; i++) {
            ConNode *q = list[i];
            // The root of a subtree, whose parent is not yet drawn, returns to 0 and takes part in
            // the next round; the rest of the part is finished.
            if (q->mark == 1)
                q->mark = (q->anc == nullptr || q->anc->mark >= 1) ? 2 : 0;
        }
        if (remaining == before)
            break;      // nothing drawn: never loop without end
    }

    free(line);
    free(bar);
    free(list);
    return 0;
}

// Draws the tree with branches in proportion to their lengths, on one sheet without parts. It
// overwrites x, y and depth. Returns 1 only if memory runs out.
int ShowConPhylogram(FILE *fp, int numNodes, ConNode *root, int width)
{
    (void)numNodes;
    int n = 0;
    ConNode **list = ConDownPass(root, &n);
    if (list == nullptr)
        return 1;

    int longest = 0;
    for (int i = 0; i < n; i++)
        if (list[i]->left == nullptr && (int)strlen(list[i]->label) > longest)
            longest = (int)strlen(list[i]->label);
    if (width - longest - 2 < MIN_TREE_COLUMNS)
        width = longest + 2 + MIN_TREE_COLUMNS;     // long names get the room they need

    char *line = (char *)AllocZeroed((size_t)width + 1);
    int *bar = (int *)AllocZeroed(((size_t)width + 1) * sizeof(int));
    if (line == nullptr || bar == nullptr) {
        free(line);
        free(bar);
        free(list);
        return 1;
    }

    root->depth = 0.0;
    // Parents come before children in this direction, so each depth adds one branch to a finished
    // sum.
    for (int i = n - 2; i >= 0; i--)
        list[i]->depth = list[i]->anc->depth + list[i]->length;
    double scale = 0.0;
    for (int i = 0; i < n; i++) {
        ConNode *q = list[i];
        if (q->left != nullptr)
            continue;
        // The scale is the length one column stands for, taken from the tip that needs most so
        // that every label fits. Width 80 and an 8-letter name leave 70 columns; a depth of 0.7
        // then gives 0.01, and the label ends exactly at the last column.
        double s = q->depth / (width - (int)strlen(q->label) - 2);
        if (s > scale)
            scale = s;
    }
    // Columns are found by dividing by the scale, so a tree without length can't be drawn. This
    // counts as success.
    if (!(scale > 0.0)) {
        FilePrint(fp, "%s   Every branch length is 0: there is no phylogram to draw\n\n", indent);
        free(line);
        free(bar);
        free(list);
        return 0;
    }

    int nextLine = 0;
    for (int i = 0; i < n; i++) {
        ConNode *q = list[i];
        q->x = (int)(q->depth / scale + 0.5);
        if (q->left != nullptr)
            q->y = (int)((q->left->y + LastChild(q)->y) * 0.5 + 0.5);
        else {
            q->y = nextLine;
            nextLine += 2;
        }
    }
    const int numLines = nextLine;

    for (int j = 0; j < numLines; j++) {
        memset(line, ' ', (size_t)width);
        line[width] = '\0';
        for (int i = 0; i < n; i++) {
            ConNode *q = list[i];
            if (q->y != j)
                continue;
            ConNode *a = q->anc;
            if (a == nullptr) {
                PutChar(line, width, q->x, '+');
                continue;
            }
            PutDashes(line, width, a->x + 1, q->x);
            const bool inLine = a->x >= 0 && a->x < width;
            if (a->left == q) {
                // Short branches can put several nodes in one column, so bar counts the open
                // strokes there. A slash is drawn only when no other stroke runs through the
                // column, and the stroke ends only when the last of them closes.
                PutChar(line, width, a->x, inLine && bar[a->x] == 0 ? '/' : '|');
                if (inLine)
                    bar[a->x]++;
            } else if (q->sib == nullptr) {
                PutChar(line, width, a->x, inLine && bar[a->x] == 1 ? '\\' : '|');
                if (inLine)
                    bar[a->x]--;
            }
            if (q->left != nullptr)
                PutChar(line, width, q->x, q->x == a->x ? '|' : '+');
            else
                PutText(line, width, q->x + 2, q->label);
        }
        for (int c = 0; c < width; c++)
            if (line[c] == ' ' && bar[c] >= 1)
                line[c] = '|';
        FilePrint(fp, "%s   %s\n", indent, line);
    }

    // Picks a round length for the scale bar: the largest power of ten within 80 columns, then
    // reduced until the bar is short. With a scale of 0.004 it starts at 0.1 and about 25 columns
    // and ends at 0.05 and 12.
    double v = pow(10.0, floor(log10(80.0 * scale)));
    int columns = (int)(v / scale);
    if (columns > 80) {
        v *= 0.1;
        columns /= 10;
    } else if (columns > 40) {
        v *= 0.2;
        columns /= 5;
    } else if (columns > 16) {
        v *= 0.5;
        columns /= 2;
    }
    std::string dashes((size_t)(columns > 0 ? columns : 0), '-');
    FilePrint(fp, "%s   |%s| %1.3lf expected changes per site\n\n", indent, dashes.c_str(), v);

    free(line);
    free(bar);
    free(list);
    return 0;
}

void ShowConNodes(ConNode *root)
{
    if (conNodes == nullptr || root == nullptr)
        return;
    printf("root = %d\n", root->index);
    for (int i = 0; i < 2 * numTaxa; i++) {
        ConNode *p = &conNodes[i];
        // Unused slots have no links at all and are left out.
        if (p->left == nullptr && p->sib == nullptr && p->anc == nullptr)
            continue;
        printf("%4d -- %2d ", i, p->index);
        if (p->sib != nullptr)
            printf("(%2d ", p->sib->index);
        else
            printf("(-- ");
        if (p->left != nullptr)
            printf("%2d ", p->left->index);
        else
            printf("-- ");
        if (p->anc != nullptr)
            printf("%2d)", p->anc->index);
        else
            printf("--)");
        if (p->left == nullptr)
            printf("  %s (%d)\n", p->label, p->x);
        else
            printf(" (%d)\n", p->x);
    }
}
