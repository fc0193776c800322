// The trees read from tree files, made ready for the statistics: the taxa
// they hold, deleted taxa pruned, unrooted trees hung from the outgroup, the
// inner nodes numbered, and the down-pass lists of summary and consensus
// trees.
#include <cstdlib>
#include <cstring>

#include "summary/summary.h"

namespace {

// A node counts as a tip when it has no children. The root of the unrooted form also carries a
// taxon but has a left child, so it fails this test; callers that need its taxon check for it
// separately or root the tree first.
bool IsTip(const SumtNode *p)
{
    return p->left == nullptr && p->right == nullptr;
}

// The 0-based taxon of a tip's label in taxaNames; -1 after the message.
int TaxonOfLabel(const SumtNode *p)
{
    int position;
    // FindNameInList returns nonzero when the name is missing and counts positions from 1, hence
    // the subtraction in the return.
    if (FindNameInList(p->label, taxaNames, &position)) {
        LogPrint("%s   Could not find taxon %s in original list of taxa\n", indent, p->label);
        return -1;
    }
    return position - 1;
}

// Scratch arrays of one rooting call, released on every return.
struct RootingScratch {
    SumtNode **downPass = nullptr;
    int *taxaFound = nullptr;
    int *usedMemIndex = nullptr;
    ~RootingScratch()
    {
        free(downPass);
        free(taxaFound);
        free(usedMemIndex);
    }
};

// Marks the outgroup tip (the lowest taxon in the tree when the outgroup
// is not in it) and the inner nodes on its path to the root. Clears every
// other mark. Returns the outgroup taxon, or -1 when no taxon is found.
int MarkOutgroupPath(SumtNode **list, int n, int outgroup, int *taxaFound)
{
    for (int i = 0; i < numTaxa; i++)
        taxaFound[i] = 0;
    for (int i = 0; i < n; i++) {
        list[i]->marked = 0;
        // The range test keeps an index outside the taxa from writing past taxaFound.
        if (IsTip(list[i]) && list[i]->index >= 0 && list[i]->index < numTaxa)
            taxaFound[list[i]->index] = 1;
    }
    if (outgroup < 0 || outgroup >= numTaxa || taxaFound[outgroup] == 0) {
        outgroup = -1;
        for (int i = 0; i < numTaxa; i++)
            if (taxaFound[i] == 1) {
                outgroup = i;
                break;
            }
        if (outgroup < 0)
            return -1;
    }
    // The list must be in down-pass order. A child's mark is then final before its parent's is
    // derived from it, so the outgroup's mark climbs to the root in a single sweep.
    for (int i = 0; i < n; i++) {
        SumtNode *p = list[i];
        if (IsTip(p))
            p->marked = p->index == outgroup ? 1 : 0;
        else
            p->marked = ((p->left != nullptr && p->left->marked) || (p->right != nullptr && p->right->marked)) ? 1 : 0;
    }
    return outgroup;
}

bool IsOutgroupTip(const SumtNode *p, int outgroup)
{
    return p != nullptr && IsTip(p) && p->index == outgroup;
}

// Moves the root, below P, branch by branch towards the outgroup, halving
// each branch it passes, until the outgroup is a child of P; then makes it
// P's right child. errorBase is the number of the first "lost" message.
int MoveRootToOutgroup(SumtNode *p, int outgroup, int errorBase)
{
    // The step limit ends the loop if the links or marks are inconsistent. P must keep two
    // children throughout, and exactly one of them may be marked, since the mark tells which side
    // holds the outgroup.
    for (int steps = 0; !IsOutgroupTip(p->left, outgroup) && !IsOutgroupTip(p->right, outgroup); steps++) {
        SumtNode *l = p->left, *r = p->right;
        if (l == nullptr || r == nullptr || steps > 2 * numTaxa) {
            LogPrint("%s   Rooting routine is lost (%d)\n", indent, errorBase + 2);
            return 1;
        }
        if (l->marked && !r->marked) {
            if (l->left == nullptr || l->right == nullptr) {
                LogPrint("%s   Rooting routine is lost (%d)\n", indent, errorBase);
                return 1;
            }
            // M is the child of L on the outgroup's side and U the other one. M moves up to P,
            // while L moves to the far side and takes U and the old sibling R as its children.
            SumtNode *m = l->left->marked ? l->left : l->right;
            SumtNode *u = m == l->left ? l->right : l->left;
            p->left = m;
            p->right = l;
            m->anc = p;
            l->anc = p;
            l->left = u;
            l->right = r;
            u->anc = l;
            r->anc = l;
            // The outgroup is no longer below L, so its mark must go, or both children of P would
            // be marked on the next step.
            l->marked = 0;
            // The two branches that met at P become one, and M's branch is split by the new root
            // position. With L 0.2, R 0.3 and M 0.4, R becomes 0.5 and M and L 0.2 each, so the
            // sum stays 0.9.
            r->length += l->length;
            m->length /= 2.0;
            l->length = m->length;
        } else if (r->marked && !l->marked) {
            if (r->left == nullptr || r->right == nullptr) {
                LogPrint("%s   Rooting routine is lost (%d)\n", indent, errorBase + 1);
                return 1;
            }
            // The mirror image of the case above: the outgroup lies below R, and L takes up R's
            // branch length.
            SumtNode *m = r->left->marked ? r->left : r->right;
            SumtNode *u = m == r->left ? r->right : r->left;
            p->left = r;
            p->right = m;
            m->anc = p;
            r->anc = p;
            r->left = l;
            r->right = u;
            l->anc = r;
            u->anc = r;
            r->marked = 0;
            l->length += r->length;
            m->length /= 2.0;
            r->length = m->length;
        } else {
            LogPrint("%s   Rooting routine is lost (%d)\n", indent, errorBase + 2);
            return 1;
        }
    }
    // DerootSumtTree takes P's right child as the new root, so the outgroup has to end on that
    // side whichever way the loop went.
    if (IsOutgroupTip(p->left, outgroup)) {
        SumtNode *t = p->left;
        p->left = p->right;
        p->right = t;
    }
    return 0;
}

void Detach(SumtNode *p)
{
    p->left = p->right = p->anc = nullptr;
}

}  // namespace

// Numbers inner nodes in post-order from *next, so children get lower numbers than their parents,
// and clears the marks on the way. Tips keep their taxon index. With numTaxa 4 and a full rooted
// tree, the inner nodes get 4 to 6 and the root 7.
void NumberSumtNodes(SumtNode *p, int *next, int isRooted)
{
    if (p == nullptr)
        return;
    NumberSumtNodes(p->left, next, isRooted);
    NumberSumtNodes(p->right, next, isRooted);
    p->marked = 0;
    if (IsTip(p) && p->anc != nullptr)
        return;
    // A root with one child is a separate record in a rooted tree and gets a number. In the
    // unrooted form it is a taxon, whose index must survive.
    if (p->left != nullptr && p->right == nullptr && p->anc == nullptr) {
        if (isRooted == 1)
            p->index = (*next)++;
        return;
    }
    p->index = (*next)++;
}

// Appends the nodes in post-order, children before parents. The caller sets *n to 0 and supplies
// room for the whole tree.
void GetSumtDownPass(SumtNode *p, SumtNode **list, int *n)
{
    if (p == nullptr)
        return;
    GetSumtDownPass(p->left, list, n);
    GetSumtDownPass(p->right, list, n);
    // Three shapes are listed: tips, inner nodes with two children, and a root with a left child
    // alone. A topmost node with two children is left out, so the root record must be in place
    // before the list is asked for.
    bool listed = (IsTip(p) && p->anc != nullptr) || (p->left != nullptr && p->right != nullptr && p->anc != nullptr) ||
                  (p->left != nullptr && p->right == nullptr && p->anc == nullptr);
    if (listed)
        list[(*n)++] = p;
}

// Consensus nodes may have many children, chained from left through sib. P must not be null, and
// *n is advanced from the caller's start value.
void GetConDownPass(ConNode **list, ConNode *p, int *n)
{
    for (ConNode *q = p->left; q != nullptr; q = q->sib)
        GetConDownPass(list, q, n);
    list[(*n)++] = p;
}

int MarkTaxaInTree()
{
    SumtNode **list = (SumtNode **)AllocZeroed(2 * (size_t)numTaxa * sizeof(SumtNode *));
    if (list == nullptr) {
        LogPrint("%s   Could not allocate downPass\n", indent);
        return 1;
    }
    int n = 0;
    GetSumtDownPass(sumtRoot, list, &n);
    for (int i = 0; i < n; i++) {
        SumtNode *p = list[i];
        // The root of an unrooted tree is a taxon that IsTip does not report, so it is included
        // here by hand.
        if (IsTip(p) || (p->anc == nullptr && isSumtTreeRooted == 0)) {
            int taxon = TaxonOfLabel(p);
            if (taxon < 0) {
                free(list);
                return 1;
            }
            sumTaxaFound[taxon] = 1;
        }
    }
    // Runs after the whole tree is seen. Flags already set in sumTaxaFound count as found, because
    // nothing is cleared here.
    for (int i = 0; i < numTaxa; i++)
        if (sumTaxaFound[i] == 0)
            absentTaxa[i] = 1;
    free(list);
    return 0;
}

int PruneSumtTree()
{
    // Rooting changes isSumtTreeRooted, so the original form is remembered for the way back. An
    // unrooted tree is rooted first because its root taxon would otherwise not be listed as a tip
    // and could not be cut off like the others.
    const int wasUnrooted = isSumtTreeRooted == 0;
    if (wasUnrooted && RootSumtTree(sumtRoot, numSumtTreeTaxa, outGroupNum))
        return 1;

    SumtNode **list = (SumtNode **)AllocZeroed(2 * (size_t)numTaxa * sizeof(SumtNode *));
    if (list == nullptr) {
        LogPrint("%s   Could not allocate downPass\n", indent);
        return 1;
    }
    // One deleted tip is removed per pass and the list is rebuilt, since the removal also takes
    // out an inner node that the old list still holds.
    for (;;) {
        int n = 0;
        GetSumtDownPass(sumtRoot, list, &n);
        SumtNode *tip = nullptr;
        int taxon = -1;
        for (int i = 0; i < n && tip == nullptr; i++) {
            if (!IsTip(list[i]))
                continue;
            int t = TaxonOfLabel(list[i]);
            if (t < 0) {
                free(list);
                return 1;
            }
            if (taxaInfo[t].isDeleted == 1) {
                tip = list[i];
                taxon = t;
            }
        }
        if (tip == nullptr)
            break;

        prunedTaxa[taxon] = 1;
        // The tip's parent P would be left with one child, so P goes too and the sibling S is
        // joined to the grandparent G.
        SumtNode *p = tip->anc;
        SumtNode *s = p->left == tip ? p->right : p->left;
        SumtNode *g = p->anc;
        // G is null when the tip hangs directly from the root, which happens once it is the last
        // tip left; the last taxon cannot be pruned.
        if (g == nullptr || s == nullptr) {
            LogPrint("%s   Could not find root of tree\n", indent);
            free(list);
            return 1;
        }
        // The two branches become one: S 0.1 and P 0.2 give S 0.3.
        s->length += p->length;
        if (g->left == p)
            g->left = s;
        else
            g->right = s;
        s->anc = g;
        Detach(tip);
        Detach(p);
        numSumtTreeTaxa--;
    }
    free(list);

    if (wasUnrooted && DerootSumtTree(sumtRoot, numSumtTreeTaxa, outGroupNum))
        return 1;
    return 0;
}

int RootSumtTree(SumtNode *root, int numTreeTaxa, int outGroupNum)
{
    (void)root;
    (void)numTreeTaxa;
    if (isSumtTreeRooted == 1) {
        LogPrint("%s   Tree is already rooted\n", indent);
        return 1;
    }
    RootingScratch scratch;
    scratch.downPass = (SumtNode **)AllocZeroed(2 * (size_t)numTaxa * sizeof(SumtNode *));
    if (scratch.downPass == nullptr) {
        LogPrint("%s   Could not allocate downPass\n", indent);
        return 1;
    }
    scratch.taxaFound = (int *)AllocZeroed((size_t)numTaxa * sizeof(int));
    if (scratch.taxaFound == nullptr) {
        LogPrint("%s   Could not allocate localTaxaFound\n", indent);
        return 1;
    }
    scratch.usedMemIndex = (int *)AllocZeroed(2 * (size_t)numTaxa * sizeof(int));
    if (scratch.usedMemIndex == nullptr) {
        LogPrint("%s   Could not allocate usedMemIndex\n", indent);
        return 1;
    }

    // Two free records become the new root's child and the root.
    int n = 0;
    GetSumtDownPass(sumtRoot, scratch.downPass, &n);
    // memoryIndex is the record's place in sumtNodes. Records detached by pruning are not in the
    // list, so they count as free again.
    for (int i = 0; i < n; i++)
        scratch.usedMemIndex[scratch.downPass[i]->memoryIndex] = 1;
    SumtNode *n1 = nullptr, *n2 = nullptr;
    for (int i = 0; i < 2 * numTaxa && n2 == nullptr; i++) {
        if (scratch.usedMemIndex[i] == 1)
            continue;
        if (n1 == nullptr)
            n1 = &sumtNodes[i];
        else
            n2 = &sumtNodes[i];
    }
    // An unrooted tree of N taxa has N taxon nodes and N - 2 inner nodes, so even a full tree
    // leaves two of the 2 * numTaxa records free.
    if (n2 == nullptr || sumtRoot == nullptr || sumtRoot->left == nullptr) {
        LogPrint("%s   Too many nodes on sumt tree\n", indent);
        return 1;
    }

    SumtNode *t = sumtRoot;
    SumtNode *o = t->left;
    // A negative length is treated as zero.
    double d = o->length > 0.0 ? o->length : 0.0;
    Detach(n1);
    Detach(n2);
    // A reused record may still hold a pruned taxon's label.
    n1->label[0] = n2->label[0] = '\0';
    n1->marked = n2->marked = 0;
    // The old root T loses its child and becomes a tip beside O below the new inner node. The
    // branch between them is halved: 0.3 gives 0.15 on each side.
    n1->left = o;
    n1->right = t;
    o->anc = n1;
    t->anc = n1;
    t->left = nullptr;
    n1->anc = n2;
    n2->left = n1;
    t->length = o->length = d / 2.0;
    n1->length = n2->length = 0.0;
    isSumtTreeRooted = 1;
    sumtRoot = n2;

    // The list is read again because the tree now has two more nodes, and T is listed as a tip.
    n = 0;
    GetSumtDownPass(sumtRoot, scratch.downPass, &n);
    int outgroup = MarkOutgroupPath(scratch.downPass, n, outGroupNum, scratch.taxaFound);
    if (outgroup < 0) {
        LogPrint("%s   Could not find outgroup taxon\n", indent);
        return 1;
    }
    if (MoveRootToOutgroup(n1, outgroup, 4))
        return 1;

    // Inner numbers start after the taxa; the new records and moved nodes need fresh ones.
    int next = numTaxa;
    NumberSumtNodes(sumtRoot, &next, 1);
    return 0;
}

int DerootSumtTree(SumtNode *root, int numTreeTaxa, int outGroupNum)
{
    (void)root;
    (void)numTreeTaxa;
    if (isSumtTreeRooted == 0) {
        LogPrint("%s   Tree is already unrooted\n", indent);
        return 1;
    }
    RootingScratch scratch;
    scratch.downPass = (SumtNode **)AllocZeroed(2 * (size_t)numTaxa * sizeof(SumtNode *));
    if (scratch.downPass == nullptr) {
        LogPrint("%s   Could not allocate downPass\n", indent);
        return 1;
    }
    scratch.taxaFound = (int *)AllocZeroed((size_t)numTaxa * sizeof(int));
    if (scratch.taxaFound == nullptr) {
        LogPrint("%s   Could not allocate localTaxaFound\n", indent);
        return 1;
    }

    int n = 0;
    GetSumtDownPass(sumtRoot, scratch.downPass, &n);
    int outgroup = MarkOutgroupPath(scratch.downPass, n, outGroupNum, scratch.taxaFound);
    if (outgroup < 0) {
        LogPrint("%s   Could not find outgroup taxon\n", indent);
        return 1;
    }
    SumtNode *p = sumtRoot->left;
    if (p == nullptr) {
        LogPrint("%s   Rooting routine is lost (3)\n", indent);
        return 1;
    }
    if (MoveRootToOutgroup(p, outgroup, 1))
        return 1;

    // The outgroup O becomes the root and the rest of the tree, S, its left child. O's branch is
    // added to S, so 0.1 and 0.4 give 0.5; a negative O length adds nothing.
    SumtNode *o = p->right;
    SumtNode *s = p->left;
    double d = o->length < 0.0 ? 0.0 : o->length;
    s->anc = o;
    o->left = s;
    o->anc = nullptr;
    o->right = nullptr;
    s->length += d;
    // The old root record and P drop out of the tree. They must be detached before sumtRoot is
    // overwritten.
    Detach(sumtRoot);
    Detach(p);
    isSumtTreeRooted = 0;
    sumtRoot = o;

    int next = numTaxa;
    NumberSumtNodes(sumtRoot, &next, 0);
    return 0;
}

void ShowSumtNodes(SumtNode *p, int indentWidth, int isRooted)
{
    if (p == nullptr)
        return;
    LogPrint("   %*c", indentWidth, ' ');
    LogPrint("N %d (l=%d r=%d a=%d) ", p->index, SumtNodeIndexOrNone(p->left), SumtNodeIndexOrNone(p->right),
             SumtNodeIndexOrNone(p->anc));
    // The root has no branch above it, and in a rooted tree the branch between the root record and
    // its child is not a real one.
    bool noLength = p->anc == nullptr || (isRooted == 1 && p->anc->anc == nullptr);
    if (noLength)
        LogPrint("X.XXXXXX ");
    else
        LogPrint("%lf ", p->length);
    if (IsTip(p))
        LogPrint("(%s) ", p->label);
    LogPrint("\n");
    ShowSumtNodes(p->left, indentWidth + 2, isRooted);
    ShowSumtNodes(p->right, indentWidth + 2, isRooted);
}

int SumtNodeIndexOrNone(SumtNode *p)
{
    return p == nullptr ? -1 : p->index;
}
