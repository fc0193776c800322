// Trees: allocation, down passes, and moving, adding and removing the root.
#include "mcmc/mcmc.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Number of tips of a tree of either shape.
int NumTips(const Tree *t)
{
    return t->isRooted ? t->nNodes - 1 - t->nIntNodes : t->nNodes - t->nIntNodes;
}

// Marks the path from the tip outgroup to the root: in down-pass order a tip
// is marked when it is the outgroup, any other node when a child is marked.
void MarkPathToOutgroup(Tree *t, int outgroup)
{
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
    while (p->left != nullptr && p->right != nullptr) {
        TreeNode *next;
        if (p->left->marked == 1) {
            next = p->left;
            p->left = q;
        } else {
            next = p->right;
            p->right = q;
        }
        p->anc = next;
        p->length = next->length;
        q = p;
        p = next;
    }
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
    dst->memoryIndex = to;
    if (dst->left != nullptr)
        dst->left->anc = dst;
    if (dst->right != nullptr)
        dst->right->anc = dst;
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

Tree *AllocateTree(int numTaxa, int isRooted)
{
    if (numTaxa < 1 || (isRooted == 0 && numTaxa < 2))
        return nullptr;

    Tree *t = (Tree *)AllocZeroed(sizeof(Tree));
    if (t == nullptr)
        return nullptr;
    t->isRooted = isRooted != 0 ? 1 : 0;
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

void FreeTree(Tree *t)
{
    if (t == nullptr)
        return;
    free(t->nodes);
    free(t->allDownPass);
    free(t);
}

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

void GetTreeDownPass(Tree *t, TreeNode *p, int *intCount, int *allCount)
{
    if (p == nullptr)
        return;
    GetTreeDownPass(t, p->left, intCount, allCount);
    GetTreeDownPass(t, p->right, intCount, allCount);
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

int MoveCalculationRoot(Tree *t, int outgroup)
{
    if (t->isRooted == 1 || outgroup < 0 || outgroup >= NumTips(t) || t->root == nullptr ||
        t->root->left == nullptr) {
        LogPrint("%s   Problem moving calculation root\n", indent);
        return 1;
    }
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
    if (t->isRooted == 1 || r == nullptr || r->left == nullptr || t->nNodes + 2 > 2 * NumTips(t)) {
        LogPrint("%s   Problem rooting tree\n", indent);
        return 1;
    }

    t->nNodes += 2;
    t->nIntNodes += 1;
    t->isRooted = 1;

    TreeNode *x = r->left;
    double branch = x->length;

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
    int holes[2];
    int numHoles = 0;
    for (TreeNode *gone : {root, y})
        if (gone->memoryIndex < newCount)
            holes[numHoles++] = gone->memoryIndex;
    for (int from = newCount; from < t->nNodes && numHoles > 0; from++) {
        TreeNode *n = &t->nodes[from];
        if (n == root || n == y)
            continue;
        MoveNodeRecord(t, from, holes[--numHoles]);
    }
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
