// Trees: allocation, down passes, and moving, adding and removing the root.
#include "mcmc/mcmc.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "likelihood/likelihood.h"
#include "model/model.h"
#include "numeric/numeric.h"

namespace {

// Number of tips of a tree of either shape.
int NumTips(const Tree *t)
{
    // The root of a rooted tree is neither a tip nor counted in nIntNodes, hence the extra 1. Five
    // taxa give 10 - 1 - 4 = 5 when rooted and 8 - 3 = 5 when unrooted, where the root is itself a
    // tip.
    return t->isRooted ? t->nNodes - 1 - t->nIntNodes : t->nNodes - t->nIntNodes;
}

// Marks the path from the tip outgroup to the root: in down-pass order a tip
// is marked when it is the outgroup, any other node when a child is marked.
void MarkPathToOutgroup(Tree *t, int outgroup)
{
    // Needs a current allDownPass, because a node reads the marks of its children. The root of an
    // unrooted tree has a child and so is not compared with outgroup; callers handle that case
    // before relying on the marks.
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = t->allDownPass[i];
        if (p->left == nullptr && p->right == nullptr)
            p->marked = p->index == outgroup ? 1 : 0;
        else if (p->left != nullptr && p->left->marked == 1)
            p->marked = 1;
        else if (p->right != nullptr && p->right->marked == 1)
            p->marked = 1;
        else
            p->marked = 0;
    }
}

// Walks from p, q being the node just left behind, along the marked path to
// the outgroup tip, turning every link on the way so that the outgroup ends
// up on top; each branch keeps its length, which always sits in the lower of
// its two nodes. Then the outgroup becomes the root.
void HangAtMarkedTip(Tree *t, TreeNode *p, TreeNode *q)
{
    // Needs p marked, p->anc equal to q, and the length of the branch between them already stored
    // in q. The loop stops at the outgroup, the one marked node without two children.
    while (p->left != nullptr && p->right != nullptr) {
        TreeNode *next;
        if (p->left->marked == 1) {
            next = p->left;
            p->left = q;
        } else {
            next = p->right;
            p->right = q;
        }
        // The marked child becomes the ancestor, so its length moves down into p before the next
        // step overwrites it. If p has length 0.1 and next has 0.3, p ends with 0.3 while q
        // already holds the 0.1.
        p->anc = next;
        p->length = next->length;
        q = p;
        p = next;
    }
    // The tip's anc still names its former ancestor, which now hangs below it, so that link
    // becomes its single child. The length is cleared because nothing lies above the root.
    p->left = p->anc;
    p->right = nullptr;
    p->anc = nullptr;
    p->length = 0.0;
    t->root = p;
}

// Moves the node record at position from to the free position to, keeping
// every link to it; the moved node learns its new position.
void MoveNodeRecord(Tree *t, int from, int to)
{
    TreeNode *src = &t->nodes[from];
    TreeNode *dst = &t->nodes[to];
    *dst = *src;
    // The struct copy brought the old position along. ImageOf finds nodes by memoryIndex, so it
    // has to match the place in the array.
    dst->memoryIndex = to;
    if (dst->left != nullptr)
        dst->left->anc = dst;
    if (dst->right != nullptr)
        dst->right->anc = dst;
    // The neighbours still point at the old record and are redirected one by one. The down-pass
    // arrays are not touched, so callers run FillTreeDownPass after their moves.
    if (dst->anc != nullptr) {
        if (dst->anc->left == src)
            dst->anc->left = dst;
        if (dst->anc->right == src)
            dst->anc->right = dst;
    }
    if (t->root == src)
        t->root = dst;
}

}  // namespace

// Returns null for too few taxa or when memory runs out. The nodes come unlinked and without a
// root; the caller builds the topology and releases the tree with FreeTree.
Tree *AllocateTree(int numTaxa, int isRooted)
{
    if (numTaxa < 1 || (isRooted == 0 && numTaxa < 2))
        return nullptr;

    Tree *t = (Tree *)AllocZeroed(sizeof(Tree));
    if (t == nullptr)
        return nullptr;
    t->isRooted = isRooted != 0 ? 1 : 0;
    // For five taxa the rooted shape has 10 nodes, 4 of them interior, and the unrooted shape 8
    // nodes, 3 of them interior.
    if (t->isRooted) {
        t->nNodes = 2 * numTaxa;
        t->nIntNodes = numTaxa - 1;
    } else {
        t->nNodes = 2 * numTaxa - 2;
        t->nIntNodes = numTaxa - 2;
    }

    // Room for the rooted shape whatever the rooting, so that rooting and
    // unrooting never move the storage.
    int capacity = 2 * numTaxa;
    t->nodes = (TreeNode *)AllocZeroed((size_t)capacity * sizeof(TreeNode));
    // One block serves both passes: the first 2 x numTaxa entries hold allDownPass and the last
    // numTaxa hold intDownPass.
    t->allDownPass = (TreeNode **)AllocZeroed((size_t)(capacity + numTaxa) * sizeof(TreeNode *));
    if (t->nodes == nullptr || t->allDownPass == nullptr) {
        free(t->nodes);
        free(t->allDownPass);
        free(t);
        return nullptr;
    }
    t->intDownPass = t->allDownPass + capacity;
    for (int i = 0; i < capacity; i++)
        t->nodes[i].memoryIndex = i;
    return t;
}

// Suits trees from AllocateTree, not the chain trees, whose arrays lie inside shared blocks.
// intDownPass points into allDownPass and must not be freed separately.
void FreeTree(Tree *t)
{
    if (t == nullptr)
        return;
    free(t->nodes);
    free(t->allDownPass);
    free(t);
}

// Leaves left, right, anc and memoryIndex as they are, so the caller sets the links itself. The
// partition and calibration pointers are dropped, not freed.
void ResetTreeNode(TreeNode *p)
{
    p->index = 0;
    p->upDateCl = 0;
    p->upDateTi = 0;
    p->marked = 0;
    p->x = 0;
    p->y = 0;
    p->scalerNode = 0;
    p->isLocked = 0;
    p->lockID = -1;
    p->parsDown = 0;
    p->parsUp = 0;
    p->parsTotal = 0;
    p->isDated = 0;
    for (int i = 0; i < 5; i++) {
        p->scalersSet[i] = 0;
        p->clSpace[i] = 0;
        p->tiSpace[i] = 0;
    }
    p->partition = nullptr;
    p->label[0] = '\0';
    p->length = 0.0;
    p->nodeDepth = 0.0;
    p->dist = 0.0;
    p->age = -1.0;
    p->calibration = nullptr;
}

// Appends the subtree of p with children before ancestors, starting at the counts passed in. The
// order lets later loops run up the tree by going forward and down it by going backward.
void GetTreeDownPass(Tree *t, TreeNode *p, int *intCount, int *allCount)
{
    if (p == nullptr)
        return;
    GetTreeDownPass(t, p->left, intCount, allCount);
    GetTreeDownPass(t, p->right, intCount, allCount);
    // Three shapes are recorded: interior node, tip, and root with a single left child. The root
    // goes into allDownPass alone, as its last entry, so the last entry of intDownPass is the
    // root's child.
    if (p->left != nullptr && p->right != nullptr && p->anc != nullptr) {
        t->intDownPass[(*intCount)++] = p;
        t->allDownPass[(*allCount)++] = p;
    } else if (p->left == nullptr && p->right == nullptr && p->anc != nullptr) {
        t->allDownPass[(*allCount)++] = p;
    } else if (p->left != nullptr && p->right == nullptr && p->anc == nullptr) {
        t->allDownPass[(*allCount)++] = p;
    }
}

void FillTreeDownPass(Tree *t)
{
    int intCount = 0, allCount = 0;
    GetTreeDownPass(t, t->root, &intCount, &allCount);
}

// Rehangs an unrooted tree so that the tip outgroup becomes its root. Branch lengths are kept, and
// a refused call leaves the topology as it was.
int MoveCalculationRoot(Tree *t, int outgroup)
{
    if (t->isRooted == 1 || outgroup < 0 || outgroup >= NumTips(t) || t->root == nullptr ||
        t->root->left == nullptr) {
        LogPrint("%s   Problem moving calculation root\n", indent);
        return 1;
    }
    // This test must come before the marking, because MarkPathToOutgroup does not compare the
    // root's own index with outgroup.
    if (t->root->index == outgroup)
        return 0;

    MarkPathToOutgroup(t, outgroup);
    TreeNode *r = t->root;
    TreeNode *x = r->left;
    if (x->marked != 1) {
        // The outgroup is not a tip of this tree.
        LogPrint("%s   Problem moving calculation root\n", indent);
        return 1;
    }

    // The old root turns into an ordinary tip below x and takes over the length of the branch they
    // share, as HangAtMarkedTip expects of q.
    r->anc = x;
    r->left = nullptr;
    r->right = nullptr;
    r->length = x->length;
    HangAtMarkedTip(t, x, r);
    FillTreeDownPass(t);
    return 0;
}

int RootTree(Tree *t)
{
    // The node storage holds 2 x tips nodes, which is the rooted shape.
    TreeNode *r = t->root;
    // The last condition tests the storage: an unrooted tree of five tips has 8 nodes, and 8 + 2
    // just fits the 10 places.
    if (t->isRooted == 1 || r == nullptr || r->left == nullptr || t->nNodes + 2 > 2 * NumTips(t)) {
        LogPrint("%s   Problem rooting tree\n", indent);
        return 1;
    }

    // The counts are raised first because the positions and indices of the two new nodes are taken
    // from them: with five tips the new nodes are 8 and 9.
    t->nNodes += 2;
    t->nIntNodes += 1;
    t->isRooted = 1;

    TreeNode *x = r->left;
    double branch = x->length;

    // This node becomes the common ancestor of the old root tip and the rest of the tree, with the
    // old root branch divided between its two sides.
    TreeNode *y = &t->nodes[t->nNodes - 2];
    ResetTreeNode(y);
    y->index = t->nNodes - 2;
    y->length = 0.0;
    y->left = r;
    y->right = x;
    r->anc = y;
    x->anc = y;
    r->left = nullptr;
    r->right = nullptr;
    r->length = branch * 0.5;
    // Taking the remainder instead of a second half keeps the sum of the two parts at the old
    // branch length, up to rounding.
    x->length = branch - r->length;

    TreeNode *z = &t->nodes[t->nNodes - 1];
    ResetTreeNode(z);
    z->index = t->nNodes - 1;
    z->length = 0.0;
    z->left = y;
    z->right = nullptr;
    z->anc = nullptr;
    y->anc = z;
    t->root = z;

    FillTreeDownPass(t);
    return 0;
}

// Removes the root and its child, joins the two sides into one branch and hangs the tree at
// outgroup. The checks come first, so a failure leaves links and counts unchanged.
int DerootTree(Tree *t, int outgroup)
{
    TreeNode *root = t->root;
    TreeNode *y = root != nullptr ? root->left : nullptr;
    if (t->isRooted == 0 || outgroup < 0 || outgroup >= NumTips(t) || y == nullptr || y->left == nullptr ||
        y->right == nullptr) {
        LogPrint("%s   Problem derooting tree\n", indent);
        return 1;
    }

    MarkPathToOutgroup(t, outgroup);
    TreeNode *a = y->left;
    TreeNode *b = y->right;
    TreeNode *p, *q;
    // p is the side that contains the outgroup, and the walk starts there; the other side q ends
    // up below p.
    if (a->marked == 1) {
        p = a;
        q = b;
    } else if (b->marked == 1) {
        p = b;
        q = a;
    } else {
        // The outgroup is not a tip of this tree.
        LogPrint("%s   Problem derooting tree\n", indent);
        return 1;
    }

    // The two branches below the root become one.
    double joined = a->length + b->length;
    // Either side may become the lower end, so both point at each other and both store the sum:
    // 0.2 and 0.3 give 0.5. HangAtMarkedTip then replaces the values on the side it climbs.
    a->anc = b;
    b->anc = a;
    a->length = joined;
    b->length = joined;
    HangAtMarkedTip(t, p, q);

    // The root node and its child leave; the nodes at the end of the array
    // move into their places, so that the nodes in use stay in front.
    int newCount = t->nNodes - 2;
    root->left = root->right = root->anc = nullptr;
    y->left = y->right = y->anc = nullptr;
    // Places that fall free among the first newCount nodes. Their number equals that of the
    // staying nodes behind newCount, so the loop below fills each one.
    int holes[2];
    int numHoles = 0;
    for (TreeNode *gone : {root, y})
        if (gone->memoryIndex < newCount)
            holes[numHoles++] = gone->memoryIndex;
    for (int from = newCount; from < t->nNodes && numHoles > 0; from++) {
        TreeNode *n = &t->nodes[from];
        if (n == root || n == y)
            continue;
        // With 10 nodes, the root at 9 and y at 4, newCount is 8 and the node at 8 moves to 4. It
        // keeps its index; only its position changes.
        MoveNodeRecord(t, from, holes[--numHoles]);
    }
    // Clearing the two places at the end removes stale links, but memoryIndex has to be restored
    // after the memset because RootTree uses these places again without setting it.
    for (int i = newCount; i < t->nNodes; i++) {
        TreeNode *n = &t->nodes[i];
        memset(n, 0, sizeof(TreeNode));
        n->memoryIndex = i;
    }

    t->nNodes = newCount;
    t->nIntNodes -= 1;
    t->isRooted = 0;
    FillTreeDownPass(t);
    return 0;
}

// ---------------------------------------------------------------------------
// Copies and traversals
// ---------------------------------------------------------------------------
void CopyTreeNode(TreeNode *to, TreeNode *from)
{
    TreeNode *left = to->left, *right = to->right, *anc = to->anc;
    *to = *from;
    to->left = left;
    to->right = right;
    to->anc = anc;
    // The update flags are cleared in both nodes, so the source is modified too.
    to->upDateCl = to->upDateTi = 0;
    from->upDateCl = from->upDateTi = 0;
}

namespace {

// The node of tree to at the position of node p of another tree.
TreeNode *ImageOf(Tree *to, const TreeNode *p)
{
    return p == nullptr ? nullptr : &to->nodes[p->memoryIndex];
}

}  // namespace

// Copies topology and node data position by position. The node counts and the rooting are not
// copied, so the target must already have the same shape and enough room. Returns 0 in every case.
int CopyTreeToTree(Tree *to, Tree *from)
{
    for (int i = 0; i < from->nNodes; i++) {
        TreeNode *p = &to->nodes[i];
        TreeNode *q = &from->nodes[i];
        // These fields belong to the target tree and are saved around the struct copy; without
        // that, both trees would hold the same partition pointer.
        int *partition = p->partition;
        double dist = p->dist;
        int parsDown = p->parsDown, parsUp = p->parsUp, parsTotal = p->parsTotal;
        *p = *q;
        // The struct copy brought pointers into the source tree. They are translated to the same
        // positions in the target, which requires memoryIndex to be correct in the source.
        p->left = ImageOf(to, q->left);
        p->right = ImageOf(to, q->right);
        p->anc = ImageOf(to, q->anc);
        p->partition = partition;
        p->dist = dist;
        p->parsDown = parsDown;
        p->parsUp = parsUp;
        p->parsTotal = parsTotal;
        p->upDateCl = p->upDateTi = 0;
        // The source loses its update flags as well, so pending updates have to be dealt with
        // before the copy.
        q->upDateCl = q->upDateTi = 0;
    }
    // Translating the source's passes saves a traversal and keeps their order identical.
    for (int i = 0; i < from->nIntNodes; i++)
        to->intDownPass[i] = ImageOf(to, from->intDownPass[i]);
    for (int i = 0; i < from->nNodes; i++)
        to->allDownPass[i] = ImageOf(to, from->allDownPass[i]);
    to->root = ImageOf(to, from->root);
    to->clockRate = from->clockRate;
    return 0;
}

namespace {

// Linear search by index, which can differ from the position in the array. The first match wins;
// null means that the tree has no such node.
TreeNode *NodeWithIndex(Tree *t, int index)
{
    for (int i = 0; i < t->nNodes; i++)
        if (t->nodes[i].index == index)
            return &t->nodes[i];
    return nullptr;
}

}  // namespace

// Writes lengths and links of subtree back into t, pairing nodes by index. The marks of t must be
// clear on entry, because the last step uses them to tell which child of the attachment node
// belongs to the subtree.
void CopySubtreeBackToTree(Tree *subtree, Tree *t)
{
    int count = subtree->nNodes;
    // The last entry, the top of the subtree, is left to the code after the loop: its counterpart
    // in t may have another child outside the subtree, which must stay.
    for (int i = 0; i < count - 1; i++) {
        TreeNode *p = subtree->allDownPass[i];
        TreeNode *q = NodeWithIndex(t, p->index);
        if (q == nullptr)
            continue;
        q->marked = 1;
        q->length = p->length;
        if (p->left != nullptr && p->right != nullptr) {
            TreeNode *l = NodeWithIndex(t, p->left->index);
            TreeNode *r = NodeWithIndex(t, p->right->index);
            if (l == nullptr || r == nullptr)
                continue;
            q->left = l;
            q->right = r;
            l->anc = q;
            r->anc = q;
        }
    }
    TreeNode *top = subtree->allDownPass[count - 1];
    TreeNode *q = NodeWithIndex(t, top->index);
    if (q == nullptr || top->left == nullptr)
        return;
    TreeNode *child = NodeWithIndex(t, top->left->index);
    if (child == nullptr)
        return;
    // q still points at its former child, which was marked above if it belongs to the subtree.
    // That side receives the new child and the other side is untouched.
    if (q->left != nullptr && q->left->marked == 1) {
        q->left = child;
        child->anc = q;
    } else if (q->right != nullptr && q->right->marked == 1) {
        q->right = child;
        child->anc = q;
    }
}

// Appends without looking at anc, so unlike GetTreeDownPass it can start at an inner node and
// still list that node last. The caller sets count and provides the room.
void FillDownPassArray(TreeNode *p, int *count, TreeNode **list)
{
    if (p == nullptr)
        return;
    FillDownPassArray(p->left, count, list);
    FillDownPassArray(p->right, count, list);
    list[(*count)++] = p;
}

// ---------------------------------------------------------------------------
// Small helpers
// ---------------------------------------------------------------------------
void SetBit(int i, int *words)
{
    // Bit 37 is bit 5 of word 1, mask 32. The work is done unsigned so that bit 31 of a word does
    // not involve the sign of an int. i must not be negative.
    words[i / 32] = (int)((unsigned)words[i / 32] | (1u << (i % 32)));
}

void FlipBit(int i, int *words)
{
    words[i / 32] = (int)((unsigned)words[i / 32] ^ (1u << (i % 32)));
}

int IsBitSet(int i, int *words)
{
    return ((unsigned)words[i / 32] & (1u << (i % 32))) != 0u ? 1 : 0;
}

int IsBitOn(int i, int *words)
{
    return IsBitSet(i, words);
}

int LogicalNot(int v)
{
    return v == 0 ? 1 : 0;
}

double MaxDouble(double a, double b)
{
    // A comparison with NaN is false, so a NaN in a yields b, while a NaN in b is returned.
    return a > b ? a : b;
}

double MinDouble(double a, double b)
{
    return a < b ? a : b;
}

// Flags the interior ancestors of p for an update of their conditional likelihoods and returns the
// root. Neither p nor the root is flagged.
TreeNode *MarkPathToRoot(TreeNode *p)
{
    while (p->anc != nullptr) {
        p = p->anc;
        if (p->anc != nullptr)
            p->upDateCl = 1;
    }
    return p;
}

// Stores in dist the path length from p to each node of the tree. x marks the path from p to the
// root and is overwritten, as is dist.
void GetDistancesFromNode(Tree *t, TreeNode *p)
{
    for (int i = 0; i < t->nNodes; i++) {
        t->allDownPass[i]->x = 0;
        t->allDownPass[i]->dist = 0.0;
    }
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *q = t->allDownPass[i];
        if (q == p) {
            q->x = 1;
        } else if (q->left != nullptr && q->right != nullptr) {
            // Going up, a node above p adds the length of the branch that leads to p. If p has
            // length 0.2, its ancestor gets 0.2.
            if (q->left->x == 1) {
                q->x = 1;
                q->dist = q->left->dist + q->left->length;
            } else if (q->right->x == 1) {
                q->x = 1;
                q->dist = q->right->dist + q->right->length;
            }
        }
    }
    // Going down, ancestors come before their children, so a node off the path adds its own length
    // to a finished value: a sibling of p with length 0.3 gets 0.2 + 0.3 = 0.5.
    for (int i = t->nNodes - 1; i >= 0; i--) {
        TreeNode *q = t->allDownPass[i];
        if (q->anc == nullptr) {
            // The root's distance comes from its child, which lies on the marked path unless p is
            // the root itself.
            q->dist = q == p ? 0.0 : q->left->dist + q->left->length;
        } else if (q->x == 0) {
            q->dist = q->anc->dist + q->length;
        }
    }
}

// ---------------------------------------------------------------------------
// Pruning
// ---------------------------------------------------------------------------
int PruneTree(Tree *t)
{
    // Tip indices are used directly as positions in taxaInfo below, so the tree must still cover
    // the full taxon set.
    if (NumTips(t) != numTaxa) {
        LogPrint("%s   Tree to be pruned does not include all taxa\n", indent);
        return 1;
    }
    TreeNode *root = t->root;
    // In an unrooted tree the root is a tip without an ancestor, and the removal step below needs
    // one.
    if (root->left != nullptr && root->right == nullptr && t->isRooted == 0 && root->index >= 0 &&
        root->index < numTaxa && taxaInfo[root->index].isDeleted == 1) {
        LogPrint("%s   Root cannot be pruned away\n", indent);
        return 1;
    }
    int numDeleted = 0;
    for (int i = 0; i < numTaxa; i++)
        if (taxaInfo[i].isDeleted == 1)
            numDeleted++;
    if (numDeleted == 0)
        return 0;
    // With three or more taxa left, the ancestor of a deleted tip is an interior node, so the node
    // g above it exists.
    if (numTaxa - numDeleted < 3) {
        LogPrint("%s   Pruned tree has less than three taxa in it\n", indent);
        return 1;
    }

    // Remove each deleted tip with its ancestor: the sibling takes the
    // ancestor's place and keeps its own length.
    std::vector<char> removed((size_t)t->nNodes, 0);
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = &t->nodes[i];
        // The loop runs over storage, not over the down pass. Nodes already detached have a null
        // anc and are skipped here.
        if (p->left != nullptr || p->right != nullptr || p->anc == nullptr)
            continue;
        if (taxaInfo[p->index].isDeleted != 1)
            continue;
        TreeNode *a = p->anc;
        TreeNode *s = a->left == p ? a->right : a->left;
        TreeNode *g = a->anc;
        s->anc = g;
        if (g->left == a)
            g->left = s;
        else
            g->right = s;
        // Detached nodes are recorded by position, because their links no longer tell them from
        // empty records.
        p->anc = p->left = p->right = nullptr;
        a->anc = a->left = a->right = nullptr;
        removed[(size_t)p->memoryIndex] = 1;
        removed[(size_t)a->memoryIndex] = 1;
    }

    // The nodes that stay move to the front, keeping their order.
    int oldCount = t->nNodes;
    int next = 0;
    for (int i = 0; i < oldCount; i++) {
        if (removed[(size_t)i])
            continue;
        // Targets never lie behind their sources, so a move overwrites a removed or already moved
        // record. With 2 and 6 removed, 3 goes to 2, 4 to 3, 5 to 4 and 7 to 5.
        if (i != next)
            MoveNodeRecord(t, i, next);
        next++;
    }
    for (int i = next; i < oldCount; i++) {
        TreeNode *n = &t->nodes[i];
        memset(n, 0, sizeof(TreeNode));
        n->memoryIndex = i;
    }
    t->nNodes = next;
    // Each deleted tip took one interior node with it, so nNodes falls by twice numDeleted and
    // nIntNodes by numDeleted.
    t->nIntNodes -= numDeleted;

    // Tips by the taxa in use, interior nodes from the number of tips up.
    std::vector<int> localIndex((size_t)numTaxa, -1);
    // With six taxa and taxon 2 deleted the map is 0, 1, -1, 2, 3, 4, and interior numbering
    // starts at 5.
    for (int i = 0, k = 0; i < numTaxa; i++)
        if (taxaInfo[i].isDeleted != 1)
            localIndex[(size_t)i] = k++;
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = &t->nodes[i];
        bool isTip = p->left == nullptr && p->right == nullptr;
        // The root of an unrooted tree has a child, so isTip misses it although its index is a
        // taxon.
        bool isRootTip = t->isRooted == 0 && p->anc == nullptr;
        if (isTip || isRootTip)
            p->index = localIndex[(size_t)p->index];
    }
    // The passes still name old places and must be rebuilt first; the interior numbers then follow
    // down-pass order, and in a rooted tree the root gets the last one.
    FillTreeDownPass(t);
    int number = numTaxa - numDeleted;
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = t->allDownPass[i];
        if ((p->left != nullptr && p->right != nullptr) || (t->isRooted == 1 && p->anc == nullptr))
            p->index = number++;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Embedded subtrees
// ---------------------------------------------------------------------------
int GetRandomEmbeddedSubtree(Tree *t, int width, int *seed, int *numEmbedded)
{
    const int w = width;
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = t->allDownPass[i];
        p->marked = p->x = p->y = 0;
    }
    if (w < 3)
        return 0;
    int maxIndex = 0;
    for (int i = 0; i < t->nNodes; i++)
        if (t->allDownPass[i]->index > maxIndex)
            maxIndex = t->allDownPass[i]->index;
    // Rows are addressed by node index, not position, so the table must reach the largest index.
    // The columns are leaf counts 0 to w - 1.
    long rows = (long)maxIndex + 1;
    long *counts = (long *)AllocZeroed((size_t)(rows * w) * sizeof(long));
    TreeNode **list = (TreeNode **)AllocZeroed((size_t)(w - 1) * sizeof(TreeNode *));
    if (counts == nullptr || list == nullptr) {
        free(counts);
        free(list);
        return 1;
    }
    // N(p, s) is the number of ways to cut the subtree at p down to s leaves; N(p, 1) = 1 means
    // stopping at p itself.
    auto N = [&](const TreeNode *p, int s) -> long & { return counts[(long)p->index * w + s]; };

    long total = 0;
    for (int i = 0; i < t->nNodes - 1; i++) {
        TreeNode *p = t->allDownPass[i];
        if (p->left == nullptr || p->right == nullptr) {
            N(p, 1) = 1;
            p->x = 0;
            continue;
        }
        N(p, 1) = 1;
        for (int s = 2; s < w; s++) {
            long sum = 0;
            // The s leaves are split between the two children. For a tip and a pair of tips, N(3)
            // = N(tip, 1) * N(pair, 2) = 1 * 1, while the opposite split gives 0 because a tip has
            // no cut with two leaves.
            for (int k = 1; k < s; k++)
                sum += N(p->left, k) * N(p->right, s - k);
            N(p, s) = sum;
        }
        p->x = (int)N(p, w - 1);
        total += p->x;
    }
    *numEmbedded += (int)total;
    if (total == 0) {
        // No subtree of that size: nothing is chosen.
        free(counts);
        free(list);
        return 0;
    }

    double u = RandomNumber(seed);
    // The top is drawn in proportion to its count. With counts 1, 0, 2 and u = 0.5, target is 1;
    // the running sums 1, 1, 3 first exceed it at the third node.
    long target = (long)(u * (double)total);
    TreeNode *top = t->intDownPass[t->nIntNodes - 1];
    long sum = 0;
    for (int i = 0; i < t->nIntNodes; i++) {
        sum += t->intDownPass[i]->x;
        if (sum > target) {
            top = t->intDownPass[i];
            break;
        }
    }
    // From here y is the number of chosen leaves a node still has to supply.
    top->y = w - 1;
    top->marked = 1;
    list[0] = top;

    // Each step replaces one list entry by its two children. The w - 2 steps leave w - 1 entries
    // with y = 1, and 2w - 3 marked nodes in total.
    for (int i = 1; i <= w - 2; i++) {
        int j = 0;
        // The list holds i entries whose y values sum to w - 1, which is more than i, so an entry
        // with y above 1 exists.
        while (j < i - 1 && list[j]->y <= 1)
            j++;
        TreeNode *v = list[j];
        int S = v->y;
        TreeNode *l = v->left, *r = v->right;
        u = RandomNumber(seed);
        long pick = (long)(u * (double)N(v, S));
        long acc = 0;
        int k = 1;
        // k is drawn with weight N(l, k) * N(r, S - k). The last split needs no test: if no
        // earlier sum exceeds pick, k ends at S - 1. For S = 3 with weights 0 and 1, pick 0 passes
        // k = 1 and stops at k = 2.
        for (; k < S - 1; k++) {
            acc += N(l, k) * N(r, S - k);
            if (acc > pick)
                break;
        }
        l->y = k;
        r->y = S - k;
        l->marked = 1;
        r->marked = 1;
        list[j] = l;
        list[i] = r;
    }
    free(counts);
    free(list);
    return 0;
}

// ---------------------------------------------------------------------------
// Polytomous trees
// ---------------------------------------------------------------------------
void GetPolyDownPass(PolyTree *pt, PolyNode *p, int *allCount, int *intCount)
{
    // Children form a list through left and then sib. The sib of p itself is not followed, so the
    // call stays within the subtree of p.
    for (PolyNode *q = p->left; q != nullptr; q = q->sib)
        GetPolyDownPass(pt, q, allCount, intCount);
    pt->allDownPass[(*allCount)++] = p;
    // The root counts as interior here, unlike in GetTreeDownPass, and the two counters come in
    // the opposite order.
    if (p->left != nullptr)
        pt->intDownPass[(*intCount)++] = p;
}

void FillPolyTreeDownPass(PolyTree *pt)
{
    int allCount = 0, intCount = 0;
    GetPolyDownPass(pt, pt->root, &allCount, &intCount);
}

// ---------------------------------------------------------------------------
// Chain trees
// ---------------------------------------------------------------------------
int numTrees = 0;
int numCalibratedTrees = 0;
// One block of tree records, ordered by chain, then state, then tree index; GetTree computes the
// position.
Tree *mcmcTree = nullptr;

namespace {

constexpr int ALLOC_MCMC_TREES = 47;

Param **subParamBlock = nullptr;    // the subParams lists of all topologies
TreeNode *treeNodeBlock = nullptr;  // the nodes of all chain trees
TreeNode **treePassBlock = nullptr; // the down-pass entries of all chain trees

bool IsBrlensParam(const Param *p)
{
    return p->paramType == P_BRLENS;
}

bool IsParsimonyTopology(const Param *p)
{
    return p->paramType == P_TOPOLOGY &&
           (p->paramSubtype == TOPOLOGY_PARSIMONY_UNIFORM || p->paramSubtype == TOPOLOGY_PARSIMONY_CONSTRAINED);
}

bool IsClockBrlens(const Param *p)
{
    // Relies on the clock subtypes having consecutive codes, calibrated ones included.
    return p->paramSubtype >= BRLENS_CLOCK_UNI && p->paramSubtype <= BRLENS_CCLOCK_BD;
}

bool IsCalibratedBrlens(const Param *p)
{
    return p->paramSubtype >= BRLENS_CCLOCK_UNI && p->paramSubtype <= BRLENS_CCLOCK_BD;
}

// Subtypes 31 to 36 by the number of branch-length parameters: one gives
// the first code of the refined pair, several the second.
int RefinedTopologySubtype(int subtype, int nSubParams)
{
    if (subtype < TOPOLOGY_NCL_UNIFORM || subtype > TOPOLOGY_CCL_CONSTRAINED)
        return subtype;
    // The third subtype of the range has offset 2, so it maps to the first refined code plus 4, or
    // plus 5 with several parameters.
    int pair = TOPOLOGY_NCL_UNIFORM_HOMO + 2 * (subtype - TOPOLOGY_NCL_UNIFORM);
    return nSubParams <= 1 ? pair : pair + 1;
}

bool HasConstrainedPrior(int subtype)
{
    // Tests the codes from before refinement, so FillTreeParams asks before it replaces
    // paramSubtype.
    return subtype == TOPOLOGY_NCL_CONSTRAINED || subtype == TOPOLOGY_CL_CONSTRAINED ||
           subtype == TOPOLOGY_CCL_CONSTRAINED;
}

void FreeChainTrees()
{
    // Releasing whole blocks covers the arrays of the single trees. Null pointers are harmless to
    // free, so this also cleans up after a partly failed allocation.
    free(mcmcTree);
    free(subParamBlock);
    free(treeNodeBlock);
    free(treePassBlock);
    mcmcTree = nullptr;
    subParamBlock = nullptr;
    treeNodeBlock = nullptr;
    treePassBlock = nullptr;
}

// Sets the constraint fields of every chain's two copies of tree t.
void SetTreeConstraints(int treeIndex, int check, ModelParams *mp)
{
    for (int c = 0; c < numLocalChains; c++)
        for (int s = 0; s < 2; s++) {
            Tree *t = GetTreeFromIndex(treeIndex, c, s);
            t->checkConstraints = check;
            if (check == 1) {
                t->constraints = mp->topologyConstraints;
                t->nConstraints = mp->numTopologyConstraints;
                t->nLocks = mp->numTopologyConstraints;
            }
        }
}

}  // namespace

// Afterwards the tree and subParams pointers of the parameters are invalid. Clearing the flag lets
// FillTreeParams run again.
void FreeMcmcTrees()
{
    FreeChainTrees();
    allocFlags[ALLOC_MCMC_TREES] = 0;
}

Tree *GetTree(Param *parm, int chain, int state)
{
    // With 3 trees, chain 1, state 1 and tree index 2 give (2 + 1) * 3 + 2 = 11. A topology
    // carries the tree index of its first branch-length parameter, so it can be passed here too.
    return &mcmcTree[(2 * chain + state) * numTrees + parm->treeIndex];
}

Tree *GetTreeFromIndex(int treeIndex, int chain, int state)
{
    return &mcmcTree[(2 * chain + state) * numTrees + treeIndex];
}

// Counts and allocates the chain trees, ties topologies to their branch-length parameters and
// builds the start trees. An error after allocation leaves the blocks in place with their flag
// set, so FreeMcmcTrees is still due.
int FillTreeParams(int *seed)
{
    const int n = numLocalTaxa;

    numTrees = 0;
    numCalibratedTrees = 0;
    bool anyUnrooted = false;
    for (int i = 0; i < numParams; i++) {
        Param *p = &params[i];
        // A tree belongs to a branch-length parameter; a parsimony topology has none and so gets a
        // tree of its own.
        if (IsBrlensParam(p) || IsParsimonyTopology(p)) {
            numTrees++;
            if (!IsBrlensParam(p) || !IsClockBrlens(p))
                anyUnrooted = true;
        }
        if (IsBrlensParam(p) && IsCalibratedBrlens(p))
            numCalibratedTrees++;
    }

    // Too few taxa make no tree of the shape asked for.
    if (numTrees > 0 && anyUnrooted && n < 4) {
        LogPrint("%s   There must be at least four taxa in the analysis\n", indent);
        return 1;
    }
    if (numTrees > 0 && !anyUnrooted && n < 3) {
        LogPrint("%s   There must be at least three taxa in the analysis\n", indent);
        return 1;
    }

    if (allocFlags[ALLOC_MCMC_TREES] == 1) {
        LogPrint("%s   Space for MCMC trees not free in FillTreeParams\n", indent);
        return 1;
    }
    const size_t numRecords = (size_t)numTrees * (size_t)numLocalChains * 2;
    // Requesting at least one record keeps a null result a sign of failure even when there are no
    // trees.
    const size_t recordsOrOne = numRecords > 0 ? numRecords : 1;
    mcmcTree = (Tree *)AllocZeroed(recordsOrOne * sizeof(Tree));
    // Every parameter can be in one list at most once per topology; the
    // lists of all topologies together hold at most numParams entries.
    subParamBlock = (Param **)AllocZeroed((size_t)(numParams > 0 ? numParams : 1) * sizeof(Param *));
    treeNodeBlock = (TreeNode *)AllocZeroed(recordsOrOne * 2 * (size_t)n * sizeof(TreeNode));
    treePassBlock = (TreeNode **)AllocZeroed(recordsOrOne * 3 * (size_t)n * sizeof(TreeNode *));
    if (mcmcTree == nullptr || subParamBlock == nullptr || treeNodeBlock == nullptr || treePassBlock == nullptr) {
        FreeChainTrees();
        LogPrint("%s   Problem allocating MCMC trees\n", indent);
        return 1;
    }
    allocFlags[ALLOC_MCMC_TREES] = 1;

    for (size_t e = 0; e < numRecords; e++) {
        Tree *t = &mcmcTree[e];
        // With n = 5, record 3 has its nodes from entry 30 and its passes from entry 45, with the
        // interior pass at 55. The factors must agree with the sizes allocated above.
        t->nodes = treeNodeBlock + e * 2 * (size_t)n;
        t->allDownPass = treePassBlock + e * 3 * (size_t)n;
        t->intDownPass = t->allDownPass + 2 * (size_t)n;
        for (int i = 0; i < 2 * n; i++)
            t->nodes[i].memoryIndex = i;
    }

    // Tree indices, and the shape of every chain's trees.
    int next = 0;
    for (int i = 0; i < numParams; i++) {
        Param *p = &params[i];
        if (!IsBrlensParam(p) && !IsParsimonyTopology(p))
            continue;
        p->treeIndex = next++;
        p->tree = GetTreeFromIndex(p->treeIndex, 0, 0);
        for (int c = 0; c < numLocalChains; c++)
            for (int s = 0; s < 2; s++) {
                Tree *t = GetTreeFromIndex(p->treeIndex, c, s);
                bool clock = IsBrlensParam(p) && IsClockBrlens(p);
                t->isRooted = clock ? 1 : 0;
                t->nNodes = clock ? 2 * n : 2 * n - 2;
                t->nIntNodes = clock ? n - 1 : n - 2;
                t->isCalibrated = IsBrlensParam(p) && IsCalibratedBrlens(p) ? 1 : 0;
                t->nRelParts = p->nRelParts;
                t->relParts = p->relParts;
            }
    }

    // The branch-length parameters of each topology.
    for (int i = 0; i < numParams; i++)
        if (params[i].paramType == P_TOPOLOGY)
            params[i].nSubParams = 0;
    for (int i = 0; i < numParams; i++) {
        Param *p = &params[i];
        if (!IsBrlensParam(p) || p->nRelParts < 1)
            continue;
        // A branch-length parameter is counted for the topology of its first division. The count
        // is provisional and reserves room in subParamBlock.
        Param *topology = modelInfo[p->relParts[0]].topology;
        if (topology != nullptr)
            topology->nSubParams++;
    }
    for (int i = 0; i < numParams; i++)
        if (params[i].paramType == P_TOPOLOGY && params[i].nSubParams == 0)
            params[i].nSubParams = 1;

    int used = 0;
    for (int i = 0; i < numParams; i++) {
        Param *p = &params[i];
        if (p->paramType != P_TOPOLOGY)
            continue;
        // Topologies raised from 0 to 1 above can push the sum past the numParams entries of the
        // block.
        if (used + p->nSubParams > numParams) {
            LogPrint("%s   Too many branch-length parameters share the topology of param. %d\n", indent,
                     p->index + 1);
            return 1;
        }
        p->subParams = subParamBlock + used;
        used += p->nSubParams;
        if (IsParsimonyTopology(p)) {
            // The topology lists itself, so later code can take subParams[0] for its tree without
            // treating parsimony separately.
            p->subParams[0] = p;
            int check = p->paramSubtype == TOPOLOGY_PARSIMONY_CONSTRAINED ? 1 : 0;
            SetTreeConstraints(p->treeIndex, check, &modelParams[p->relParts[0]]);
            continue;
        }
        for (int j = 0; j < p->nRelParts; j++) {
            ModelInfo *m = &modelInfo[p->relParts[j]];
            // A parsimony division has no branch lengths, so its brlens is the topology itself;
            // the loop below skips that entry.
            if (m->parsModel == 1)
                m->brlens = p;
        }
        int listed = 0;
        for (int j = 0; j < p->nRelParts; j++) {
            Param *b = modelInfo[p->relParts[j]].brlens;
            if (b == nullptr || b == p)
                continue;
            bool seen = false;
            // Divisions can share a branch-length parameter, which is to be listed once.
            for (int k = 0; k < listed; k++)
                if (p->subParams[k] == b)
                    seen = true;
            if (seen)
                continue;
            if (listed == p->nSubParams) {
                // A branch-length parameter whose first division has another
                // topology: the divisions of the two do not fit together.
                LogPrint("%s   The branch lengths of the topology param. %d are shared with another topology\n",
                         indent, p->index + 1);
                return 1;
            }
            p->subParams[listed++] = b;
            int check = HasConstrainedPrior(p->paramSubtype) ? 1 : 0;
            // The constraint fields are filled before the start trees are built at the end.
            SetTreeConstraints(b->treeIndex, check, &modelParams[p->relParts[j]]);
        }
        if (listed == 0) {
            LogPrint("%s   The topology param. %d has no branch lengths\n", indent, p->index + 1);
            return 1;
        }
        p->nSubParams = listed;
        // The topology shares the first listed tree. Parsimony divisions that point to this
        // topology reach the same tree through treeIndex.
        p->tree = p->subParams[0]->tree;
        p->treeIndex = p->subParams[0]->treeIndex;
        p->paramSubtype = RefinedTopologySubtype(p->paramSubtype, p->nSubParams);
    }

    // Start trees, chain by chain; the other trees of a topology start as
    // copies of its first.
    for (int c = 0; c < numLocalChains; c++)
        for (int i = 0; i < numParams; i++) {
            Param *p = &params[i];
            if (p->paramType != P_TOPOLOGY)
                continue;
            // Only the state 0 copy is built or copied here; the state 1 copy has its shape and
            // constraint fields but no linked nodes yet.
            Tree *first = GetTree(p->subParams[0], c, 0);
            if (BuildStartTree(first, seed) == 1)
                return 1;
            for (int k = 1; k < p->nSubParams; k++) {
                Tree *other = GetTree(p->subParams[k], c, 0);
                // CopyTreeToTree assumes equal shapes, and a clock tree has 2n nodes against 2n -
                // 2 for an unrooted one.
                if (other->nNodes != first->nNodes) {
                    LogPrint("%s   The branch lengths of the topology param. %d need trees of different shapes\n",
                             indent, p->index + 1);
                    return 1;
                }
                CopyTreeToTree(other, first);
            }
        }
    return 0;
}
