// Topology constraints: the random start tree that holds every enforced
// constraint as a clade, and the locks of the constraint clades.
#include "likelihood/likelihood.h"
#include "mcmc/mcmc.h"
#include "model/model.h"
#include "numeric/numeric.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int WordsPerSet()
{
    // Gives one word more than needed when the number of taxa is a multiple of 32. The partition
    // rows of the trees are read and written with this length, so they must be at least as long.
    return numLocalTaxa / 32 + 1;
}

// Bits past the last taxon stay 0. AreSetsEqual compares whole words, so stray bits there would
// make equal sets differ.
void FillMask(int *mask, int numWords)
{
    for (int i = 0; i < numWords; i++)
        mask[i] = 0;
    for (int i = 0; i < numLocalTaxa; i++)
        SetBit(i, mask);
}

// The taxa in use of constraint k, in the local numbering; returns their
// number.
int ConstraintSet(int k, int *set, int numWords)
{
    for (int i = 0; i < numWords; i++)
        set[i] = 0;
    int count = 0;
    for (int i = 0, local = 0; i < numTaxa; i++) {
        // A deleted taxon does not advance local. With taxon 1 of 0 to 3 deleted, a constraint on
        // taxa 0 and 3 sets bits 0 and 2 and returns 2.
        if (taxaInfo[i].isDeleted == 1)
            continue;
        if (taxaInfo[i].constraints[k] == 1) {
            SetBit(local, set);
            count++;
        }
        local++;
    }
    return count;
}

// In an unrooted tree a clade is taken on the side away from the outgroup.
void TakeSideAwayFromOutgroup(int isRooted, int *set, int *mask, int numWords)
{
    // Both sides of a branch describe the same split, so one must be chosen for sets to be
    // comparable. With five taxa and outgroup 0, {0,1} becomes {2,3,4}. A rooted set stays as it
    // is.
    if (isRooted == 0 && IsBitSet(localOutGroup, set) == 1)
        FlipBits(set, numWords, mask);
}

bool AreSetsEqual(const int *a, const int *b, int numWords)
{
    for (int i = 0; i < numWords; i++)
        if (a[i] != b[i])
            return false;
    return true;
}

// The name of constraint k (from 0); empty when the list has none.
void GetConstraintName(int k, char *name)
{
    // The list counts from 1, hence k + 1. A return of 1 means that there was no such name.
    if (GetNameFromList(constraintNames, name, k + 1) == 1)
        name[0] = '\0';
}

bool IsCalibrationSet(const Calibration *c)
{
    return c != nullptr && c->prior != CALIBRATION_UNCONSTRAINED;
}

// Each node of allDownPass gets a row of block as its partition: tips and
// the root tip of an unrooted tree their own taxon, interior nodes the
// union of their children's.
void FillNodeSets(Tree *t, int *block, int numWords)
{
    // The block must be zeroed and hold a row for each node, because SetBit adds to what is there.
    // The rows belong to the caller, who calls ClearNodeSets before freeing them.
    for (int i = 0; i < t->nNodes; i++)
        t->allDownPass[i]->partition = block + (size_t)i * numWords;
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = t->allDownPass[i];
        bool isTip = p->left == nullptr && p->right == nullptr;
        // The root node of a rooted tree is no taxon, and its row stays empty.
        bool isRootTip = t->isRooted == 0 && p->anc == nullptr;
        if (isTip || isRootTip)
            SetBit(p->index, p->partition);
    }
    // The down pass order ensures that the rows of both children are complete before they are
    // joined.
    for (int i = 0; i < t->nIntNodes; i++) {
        TreeNode *p = t->intDownPass[i];
        for (int w = 0; w < numWords; w++)
            p->partition[w] = (int)((unsigned)p->left->partition[w] | (unsigned)p->right->partition[w]);
    }
}

// Must run while the nodes still exist and before the block is freed, or they would keep pointers
// to freed memory.
void ClearNodeSets(Tree *t)
{
    for (int i = 0; i < t->nNodes; i++)
        t->allDownPass[i]->partition = nullptr;
}

}  // namespace

// Checks each division by itself, since separate divisions may have separate trees. All clashing
// pairs of a division are reported before it returns 1, and later divisions are then not looked
// at.
int CheckConstraintCompatibility()
{
    const int numWords = WordsPerSet();
    std::vector<int> sets((size_t)numDefinedConstraints * numWords), mask(numWords);
    FillMask(mask.data(), numWords);
    for (int d = 0; d < numCurrentDivisions; d++) {
        const ModelParams *mp = &modelParams[d];
        if (strcmp(mp->topologypr, "Constraints") != 0)
            continue;
        // Decides which form the sets take: a tree that is not a clock tree, or that uses the
        // parsimony model, is treated as unrooted, and its sets are turned away from the outgroup.
        const int isRooted = !strcmp(mp->parsmodel, "No") && !strcmp(mp->brlenspr, "Clock") ? 1 : 0;
        std::vector<int> enforced;
        for (int k = 0; k < numDefinedConstraints; k++) {
            if (mp->topologyConstraints[k] != 1)
                continue;
            // Rows are addressed by constraint number and rebuilt for each division, because the
            // same constraint can be turned in one division and not in another.
            int *set = &sets[(size_t)k * numWords];
            ConstraintSet(k, set, numWords);
            TakeSideAwayFromOutgroup(isRooted, set, mask.data(), numWords);
            enforced.push_back(k);
        }
        // Clades that are pairwise nested or disjoint always fit in one
        // tree. The constraints that the start tree disregards (none or all
        // of the taxa, or in an unrooted tree one or all but one) are nested
        // in or disjoint from every set, so they never show here.
        int conflicts = 0;
        for (size_t i = 0; i < enforced.size(); i++)
            for (size_t j = i + 1; j < enforced.size(); j++) {
                int *a = &sets[(size_t)enforced[i] * numWords];
                int *b = &sets[(size_t)enforced[j] * numWords];
                // The second test admits b lying inside a. {A,B} with {A,B,C} or with {C,D}
                // passes, while {A,B} with {B,C} is a conflict.
                if (IsPartCompatible(a, b, numWords) == 1 || IsPartSubset(b, a, numWords) == 1)
                    continue;
                char first[NAME_LIST_ENTRY], second[NAME_LIST_ENTRY];
                GetConstraintName(enforced[i], first);
                GetConstraintName(enforced[j], second);
                LogPrint("%s   Constraints \"%s\" and \"%s\" cannot hold together on one %s tree\n", indent, first,
                         second, isRooted == 1 ? "rooted" : "unrooted");
                conflicts++;
            }
        if (conflicts > 0)
            return 1;
    }
    return 0;
}

// Starts from a star and inserts one interior node per constraint, leaving the nodes with many
// children for RandResolve. Needs 2n nodes in pt with partition rows. Constraints it drops are
// switched off in t, so that later lock checks skip them. Returns 1 when memory, a taxon name or a
// fitting place is missing.
int BuildConstraintTree(Tree *t, PolyTree *pt)
{
    const int n = numLocalTaxa;
    const int numWords = WordsPerSet();
    int *constraintSet = (int *)AllocZeroed((size_t)numWords * sizeof(int));
    int *mask = (int *)AllocZeroed((size_t)numWords * sizeof(int));
    if (constraintSet == nullptr || mask == nullptr) {
        free(constraintSet);
        free(mask);
        LogPrint("%s   Problems allocating constraintPartition in BuildConstraintTree", indent);
        return 1;
    }
    FillMask(mask, numWords);

    // Clears the spare nodes too: RandResolve takes them later and does not reset their locks and
    // dates itself.
    for (int i = 0; i < 2 * n; i++) {
        PolyNode *p = &pt->nodes[i];
        p->isDated = 0;
        p->calibration = nullptr;
        p->age = -1.0;
        p->isLocked = 0;
        p->lockID = -1;
    }

    // The star tree, the outgroup its last tip.
    PolyNode *root = &pt->nodes[n];
    for (int i = 0; i < n; i++) {
        PolyNode *p = &pt->nodes[i];
        p->index = i;
        p->left = nullptr;
        p->anc = root;
        p->sib = i + 1 < n ? &pt->nodes[i + 1] : nullptr;
    }
    root->left = &pt->nodes[0];
    root->sib = nullptr;
    root->anc = nullptr;
    pt->root = root;
    pt->nNodes = n + 1;
    pt->nIntNodes = 1;
    // Swaps two indices, so the last one must be copied before it is overwritten. With n = 4 and
    // outgroup 1 the tips read 0, 3, 2, 1. CopyToTreeFromPolyTree finds the outgroup by its place
    // as the last child of the root.
    pt->nodes[localOutGroup].index = pt->nodes[n - 1].index;
    pt->nodes[n - 1].index = localOutGroup;
    for (int i = 0; i < n; i++) {
        PolyNode *p = &pt->nodes[i];
        for (int w = 0; w < numWords; w++)
            p->partition[w] = 0;
        SetBit(p->index, p->partition);
        if (GetNameFromList(localTaxonNames, p->label, p->index + 1) == 1) {
            free(constraintSet);
            free(mask);
            LogPrint("%s   Error getting taxon names \n", indent);
            return 1;
        }
    }
    // The root holds all taxa, so it encloses whatever set is placed first.
    memcpy(root->partition, mask, (size_t)numWords * sizeof(int));

    int lock = 0;
    for (int k = 0; k < numDefinedConstraints; k++) {
        if (t->constraints[k] != 1)
            continue;
        int count = ConstraintSet(k, constraintSet, numWords);
        bool uninformative = count == 0 || count == n;   // no clade to lock
        // Splitting off one taxon holds in any unrooted tree. In a rooted tree a set of one taxon
        // gets past this test but is dropped below, as it equals the partition of its own tip.
        if (t->isRooted == 0 && (count == 1 || count == n - 1))
            uninformative = true;
        if (uninformative) {
            LogPrint("%s   WARNING: Constraint %d is uninformative and will be disregarded\n", indent, k);
            t->constraints[k] = 0;
            continue;
        }
        // Comes after the test on count, which is about the set as defined and not the turned one.
        TakeSideAwayFromOutgroup(t->isRooted, constraintSet, mask, numWords);

        int lowest = 0;
        // Ends because the set is not empty: empty and full sets were dropped above, so turning
        // cannot empty it either.
        while (IsBitSet(lowest, constraintSet) == 0)
            lowest++;
        PolyNode *r = nullptr;
        // Searched by index, as the swap of the outgroup means that a tip's place need not equal
        // its index.
        for (int i = 0; i < n; i++)
            if (pt->nodes[i].index == lowest)
                r = &pt->nodes[i];
        // Climbs to the largest clade around this taxon that still lies within the set. With {0,1}
        // in place and {0,1,2} to add, r moves from tip 0 to {0,1}, and a is the node above it.
        while (r->anc != nullptr && IsPartSubset(r->anc->partition, constraintSet, numWords) == 1)
            r = r->anc;
        PolyNode *a = r->anc;
        if (AreSetsEqual(r->partition, constraintSet, numWords)) {
            LogPrint("%s   WARNING: Constraint %d is a duplicate of another constraint and will be ignored\n",
                     indent, k + 1);
            t->constraints[k] = 0;
            continue;
        }
        // The clade must lie within a: a set that reaches beyond it
        // overlaps a constraint placed before.
        if (a == nullptr || IsPartSubset(constraintSet, a->partition, numWords) == 0) {
            free(constraintSet);
            free(mask);
            return 1;
        }

        PolyNode *u = &pt->nodes[pt->nNodes];
        u->anc = a;
        u->left = nullptr;
        u->sib = nullptr;
        u->isLocked = 1;
        // Locks are numbered by constraints actually placed, in order of k. CheckConstraints and
        // CheckSetConstraints count the same way with m.
        u->lockID = lock;
        if (IsCalibrationSet(&constraintCalibration[k])) {
            u->isDated = 1;
            u->calibration = &constraintCalibration[k];
            u->age = LowestCalibratedAge(u->calibration);
        }
        // The node's own row: the scratch set is rebuilt for the next
        // constraint.
        memcpy(u->partition, constraintSet, (size_t)numWords * sizeof(int));
        pt->nIntNodes++;
        pt->nNodes++;
        lock++;

        PolyNode *lastMoved = nullptr;
        PolyNode *firstStayed = nullptr, *lastStayed = nullptr;
        // Splits the children of a: those inside the set move below u, the disjoint ones stay,
        // both in their old order. For a star of 0, 1, 2, 3 and the set {0,2}, u gets 0 and 2
        // while a keeps u, 1, 3.
        for (PolyNode *c = a->left; c != nullptr;) {
            // Saved first, because the link is cut on the next line before the child joins its new
            // list.
            PolyNode *nextChild = c->sib;
            c->sib = nullptr;
            if (IsPartSubset(c->partition, constraintSet, numWords) == 1) {
                c->anc = u;
                if (lastMoved == nullptr)
                    u->left = c;
                else
                    lastMoved->sib = c;
                lastMoved = c;
            } else if (IsPartCompatible(c->partition, constraintSet, numWords) == 1) {
                if (lastStayed == nullptr)
                    firstStayed = c;
                else
                    lastStayed->sib = c;
                lastStayed = c;
            } else {
                // A child partly inside the set would have to be split, which breaks a constraint
                // placed before.
                free(constraintSet);
                free(mask);
                return 1;
            }
            c = nextChild;
        }
        // Putting u in front keeps the outgroup last; in an unrooted tree the set does not contain
        // it, so it is among those that stay.
        a->left = u;
        u->sib = firstStayed;
    }
    free(constraintSet);
    free(mask);
    return 0;
}

// Repeatedly joins two random children of a node with too many under a new node. Grouping happens
// below a node and leaves its taxa unchanged, so the constraint clades survive. The draws advance
// seed.
int RandResolve(Tree *t, PolyTree *pt, int *seed)
{
    FillPolyTreeDownPass(pt);
    for (int i = 0; i < pt->nIntNodes; i++) {
        PolyNode *p = pt->intDownPass[i];
        int children = 0;
        for (PolyNode *q = p->left; q != nullptr; q = q->sib)
            children++;
        p->x = children;
    }
    // A rooted binary tree has n tips and n - 1 interior nodes; an unrooted one has n - 2, as its
    // root keeps three children. Four taxa give 7 and 6 nodes.
    const int target = t->isRooted == 1 ? 2 * numLocalTaxa - 1 : 2 * numLocalTaxa - 2;
    while (pt->nNodes < target) {
        PolyNode *s = nullptr;
        for (int i = 0; i < pt->nIntNodes; i++) {
            PolyNode *p = pt->intDownPass[i];
            if (t->isRooted == 1 ? p->x > 2 : (p->anc != nullptr ? p->x > 2 : p->x > 3)) {
                s = p;
                break;
            }
        }
        // Nothing is left to split although nodes are missing, so the loop could not end by
        // itself.
        if (s == nullptr)
            return 1;
        int c = s->x;
        // Leaves out the last child of the root, the outgroup, so that it is not joined with
        // another.
        if (t->isRooted == 0 && s->anc == nullptr)
            c--;
        double u1 = RandomNumber(seed);
        double u2 = RandomNumber(seed);
        int e = (int)(u1 * c);
        // Draws the second child from one fewer and replaces a clash by the last place, which
        // makes two different picks without a retry. With c = 4 and e = 2, g is drawn from 0 to 2,
        // and a 2 becomes 3.
        int g = (int)(u2 * (c - 1));
        if (g == e)
            g = c - 1;

        PolyNode *w = &pt->nodes[pt->nNodes];
        w->anc = s;
        w->x = 2;
        w->left = nullptr;
        w->sib = nullptr;
        // The node loses two children and gains w, so its count drops by one. w starts with two
        // and is not chosen later.
        s->x--;
        pt->nNodes++;
        pt->nIntNodes++;
        // The two picked children go to w in their order; s keeps w first,
        // then its other children in their order.
        PolyNode *lastPicked = nullptr, *firstOther = nullptr, *lastOther = nullptr;
        int position = 0;
        for (PolyNode *q = s->left; q != nullptr; position++) {
            PolyNode *nextChild = q->sib;
            q->sib = nullptr;
            if (position == e || position == g) {
                q->anc = w;
                if (lastPicked == nullptr)
                    w->left = q;
                else
                    lastPicked->sib = q;
                lastPicked = q;
            } else {
                if (lastOther == nullptr)
                    firstOther = q;
                else
                    lastOther->sib = q;
                lastOther = q;
            }
            q = nextChild;
        }
        s->left = w;
        w->sib = firstOther;
        // The search above goes through intDownPass, which must take in w and the changed links.
        FillPolyTreeDownPass(pt);
    }
    return 0;
}

// Expects a tree already resolved by RandResolve, because a node takes over just its first two
// children. The third child of an unrooted root becomes the root tip.
int CopyToTreeFromPolyTree(Tree *t, PolyTree *pt)
{
    // Links are translated through memoryIndex while nodes are copied by position, so memoryIndex
    // must equal the position in pt->nodes.
    auto image = [&](const PolyNode *p) -> TreeNode * { return p == nullptr ? nullptr : &t->nodes[p->memoryIndex]; };
    for (int i = 0; i < pt->nNodes; i++) {
        PolyNode *p = &pt->nodes[i];
        TreeNode *q = &t->nodes[i];
        q->anc = image(p->anc);
        q->left = image(p->left);
        q->right = p->left != nullptr ? image(p->left->sib) : nullptr;
        q->memoryIndex = p->memoryIndex;
        q->index = p->index;
        q->isLocked = p->isLocked;
        q->lockID = p->lockID;
        q->isDated = p->isDated;
        q->calibration = p->calibration;
        q->age = p->age;
        memcpy(q->label, p->label, sizeof(q->label));
    }
    if (t->isRooted == 1) {
        // A rooted tree needs one more node than pt, set above the top, so t->nodes must have room
        // for it.
        TreeNode *r = &t->nodes[pt->nNodes];
        TreeNode *top = image(pt->root);
        r->left = top;
        r->right = nullptr;
        r->anc = nullptr;
        top->anc = r;
        r->memoryIndex = pt->nNodes;
        r->index = pt->nNodes + 1;
        r->isLocked = 0;
        r->lockID = -1;
        r->isDated = 0;
        r->calibration = nullptr;
        r->age = -1.0;
        t->root = r;
        t->nNodes = pt->nNodes + 1;
    } else {
        // This is the outgroup, since new nodes go to the front of the list and it stays last of
        // three. It is turned from a child of the top into its ancestor, so the node count does
        // not grow.
        PolyNode *outgroup = pt->root->left->sib->sib;
        TreeNode *r = image(outgroup);
        TreeNode *top = image(pt->root);
        r->left = top;
        r->right = nullptr;
        r->anc = nullptr;
        top->anc = r;
        t->root = r;
        t->nNodes = pt->nNodes;
    }
    t->nIntNodes = pt->nIntNodes;
    FillTreeDownPass(t);
    // Numbers the interior nodes after the tips in down pass order. It has to follow
    // FillTreeDownPass, and nodes added by RandResolve get their index here.
    for (int i = 0; i < t->nIntNodes; i++)
        t->intDownPass[i]->index = numLocalTaxa + i;
    return 0;
}

// Verifies locks that are already set and changes none. The m-th enforced constraint must have
// exactly one node with lock m, and that node must hold its taxa. Stops at the first mismatch and
// returns 1.
int CheckConstraints(Tree *t)
{
    const int numWords = WordsPerSet();
    // Two rows beyond those of the nodes serve as constraint set and mask, so a single free
    // releases everything.
    int *block = (int *)AllocZeroed((size_t)(t->nNodes + 2) * numWords * sizeof(int));
    if (block == nullptr) {
        LogPrint("%s   Problems allocating bitsets in CheckConstraints", indent);
        return 1;
    }
    int *constraintSet = block + (size_t)t->nNodes * numWords;
    int *mask = constraintSet + numWords;
    FillMask(mask, numWords);
    FillNodeSets(t, block, numWords);

    int result = 0;
    int m = 0;
    for (int k = 0; k < numDefinedConstraints && result == 0; k++) {
        if (t->constraints[k] != 1)
            continue;
        ConstraintSet(k, constraintSet, numWords);
        // Must turn the set as BuildConstraintTree did, or a correct lock would look misplaced.
        TakeSideAwayFromOutgroup(t->isRooted, constraintSet, mask, numWords);
        TreeNode *locked = nullptr;
        int found = 0;
        for (int i = 0; i < t->nNodes; i++) {
            TreeNode *p = t->allDownPass[i];
            if (p->isLocked == 1 && p->lockID == m) {
                locked = p;
                found++;
            }
        }
        if (found != 1) {
            LogPrint("%s   Lock number %d is not set or set several places\n", indent, m);
            result = 1;
        } else if (!AreSetsEqual(locked->partition, constraintSet, numWords)) {
            LogPrint("%s   Lock number %d is set for the wrong node\n", indent, m);
            result = 1;
        }
        // Advances for enforced constraints alone, which keeps it in step with the lock numbers
        // when some are switched off.
        m++;
    }
    ClearNodeSets(t);
    free(block);
    return result;
}

// Finds the clade of each enforced constraint by its taxa and sets the lock there, for a tree that
// need not carry locks yet. Returns 1 at the first constraint without a clade, with the locks of
// earlier ones already set.
int CheckSetConstraints(Tree *t)
{
    const int numWords = WordsPerSet();
    int *block = (int *)AllocZeroed((size_t)(t->nNodes + 2) * numWords * sizeof(int));
    if (block == nullptr) {
        LogPrint("%s   Problems allocating bitsets in CheckSetConstraints", indent);
        return 1;
    }
    int *constraintSet = block + (size_t)t->nNodes * numWords;
    int *mask = constraintSet + numWords;
    FillMask(mask, numWords);
    FillNodeSets(t, block, numWords);

    int m = 0;
    for (int k = 0; k < numDefinedConstraints; k++) {
        if (t->constraints[k] != 1)
            continue;
        ConstraintSet(k, constraintSet, numWords);
        TakeSideAwayFromOutgroup(t->isRooted, constraintSet, mask, numWords);
        TreeNode *clade = nullptr;
        // The last interior node in the down pass is the top, which is left out: it spans all
        // taxa, or all but the outgroup, and so stands for no informative constraint.
        for (int i = 0; i < t->nIntNodes - 1 && clade == nullptr; i++)
            if (AreSetsEqual(t->intDownPass[i]->partition, constraintSet, numWords))
                clade = t->intDownPass[i];
        if (clade == nullptr) {
            char name[NAME_LIST_ENTRY];
            GetConstraintName(k, name);
            LogPrint("%s   Tree breaks defined constraint \"%s\"\n", indent, name);
            ClearNodeSets(t);
            free(block);
            return 1;
        }
        clade->isLocked = 1;
        clade->lockID = m;
        // The node points to the shared calibration entry and does not own it. Its age is left
        // alone, unlike in BuildConstraintTree.
        if (t->isCalibrated == 1 && IsCalibrationSet(&constraintCalibration[k])) {
            clade->isDated = 1;
            clade->calibration = &constraintCalibration[k];
        }
        m++;
    }
    ClearNodeSets(t);
    free(block);
    return 0;
}
