// The extending subtree swapper: a subtree f is exchanged with the subtree
// found at the end of an extending walk from f's ancestor, or f's subtree is
// re-rooted along an extending walk inside it. Both are, on the unrooted
// tree, the exchange of the two pieces hanging at the ends of a walked path.
// The reverse move walks the same path back: with the first node chosen as
// the one the reverse starts from, every step and end probability of the two
// walks is the same, so besides the multipliers only the pick of the first
// neighbour differs: ln(n / n') for n open neighbours before and n' after.
#include "proposals/proposals.h"

#include "numeric/numeric.h"

#include <cmath>
#include <vector>

namespace {

enum { NB_LEFT = 0, NB_RIGHT = 1, NB_ANC = 2, NB_SIBLING = 3 };

TreeNode *Sibling(const TreeNode *f)
{
    return f->anc->left == f ? f->anc->right : f->anc->left;
}

// The open neighbours of f in their order; their number.
int OpenNeighbours(const TreeNode *f, int *kinds)
{
    int n = 0;
    const TreeNode *g = f->anc;
    if (f->left != nullptr && f->left->isLocked == 0)
        kinds[n++] = NB_LEFT;
    if (f->right != nullptr && f->right->isLocked == 0)
        kinds[n++] = NB_RIGHT;
    if (g->anc != nullptr && g->isLocked == 0)
        kinds[n++] = NB_ANC;
    const TreeNode *s = Sibling(f);
    if (s != nullptr && s->isLocked == 0)
        kinds[n++] = NB_SIBLING;
    return n;
}

void ReplaceChild(TreeNode *parent, const TreeNode *from, TreeNode *to)
{
    if (parent->left == from)
        parent->left = to;
    else
        parent->right = to;
}

int Multiply(TreeNode *p, double lambda, const BrlenBounds *b, int *seed, double *lnPriorRatio,
             double *lnProposalRatio)
{
    double newLength, lnRatio;
    if (MultiplierProposal(p->length, lambda, b->min, b->max, seed, &newLength, &lnRatio) == 1)
        return 1;
    *lnProposalRatio += lnRatio;
    if (b->isExponential == 1)
        *lnPriorRatio += (p->length - newLength) * b->rate;
    p->length = newLength;
    p->upDateTi = 1;
    return 0;
}

void MarkDown(TreeNode *p)
{
    for (; p != nullptr && p->anc != nullptr; p = p->anc)
        p->upDateCl = 1;
}

}  // namespace

int Move_ExtSS(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    const double extensionProb = mvp[0];
    const double lambda = mvp[1];
    *lnPriorRatio = 0.0;
    *lnProposalRatio = 0.0;
    if (param->nSubParams < 1)
        return 1;
    BrlenBounds b;
    if (GetBrlenBounds(param->subParams[0], 1, &b) == 1)
        return 1;
    Tree *t = GetTree(param, chain, curState[chain]);
    for (int i = 0; i < t->nNodes; i++)
        t->allDownPass[i]->marked = 0;

    TreeNode *f;
    do {
        f = t->allDownPass[(int)(RandomNumber(seed) * t->nNodes)];
    } while (f->anc == nullptr);
    TreeNode *g = f->anc;
    const double lengthF = f->length;

    int kinds[4];
    const int n = OpenNeighbours(f, kinds);
    const int k = (int)(RandomNumber(seed) * n);
    const int selected = n > 0 ? kinds[k] : -1;

    int changed = 0;
    TreeNode *first = f, *second = nullptr, *reverseStart = f;
    std::vector<TreeNode *> path;   // the nodes walked through, for the marks

    if (selected == NB_ANC || selected == NB_SIBLING) {
        int towardRoot = selected == NB_ANC ? 1 : 0;
        TreeNode *from = g;
        TreeNode *to = towardRoot == 1 ? g->anc : Sibling(f);
        int steps = 0;
        while (RandomNumber(seed) < extensionProb) {
            TreeNode *next;
            if (towardRoot == 0) {
                if (to->left == nullptr || to->isLocked == 1)
                    break;
                next = RandomNumber(seed) < 0.5 ? to->left : to->right;
                if (Multiply(to, lambda, &b, seed, lnPriorRatio, lnProposalRatio) == 1)
                    return 1;
            } else {
                if (to->anc == nullptr || from->isLocked == 1)
                    break;
                from->marked = 1;
                if (Multiply(from, lambda, &b, seed, lnPriorRatio, lnProposalRatio) == 1)
                    return 1;
                if (RandomNumber(seed) < 0.5) {
                    next = to->left == from ? to->right : to->left;
                    towardRoot = 0;   // turned away from the root
                } else {
                    next = to->anc;
                }
            }
            path.push_back(from);
            from = to;
            to = next;
            steps++;
        }
        if (steps > 0) {
            changed = 1;
            path.push_back(from);
            if (towardRoot == 0) {
                // Exchange f and to, each with its own branch.
                ReplaceChild(from, to, f);
                ReplaceChild(g, f, to);
                f->anc = from;
                to->anc = g;
                first = f;
                second = to;
            } else {
                // The piece beyond to holds the root: re-root the walked path
                // at g so that the piece hangs from g and f from from. Every
                // branch of the path keeps its length, f's branch its own.
                const double lengthL = from->length;
                TreeNode *j = from, *kNode = to;
                for (;;) {
                    TreeNode *m = nullptr;
                    if (j->left != nullptr && j->left->marked == 1)
                        m = j->left;
                    else if (j->right != nullptr && j->right->marked == 1)
                        m = j->right;
                    if (m == nullptr)
                        break;
                    m->marked = 0;
                    TreeNode *oldLeft = j->left, *oldRight = j->right;
                    j->anc = m;
                    if (m == oldLeft) {
                        j->left = oldRight;
                        j->right = kNode;
                    } else {
                        j->left = kNode;
                        j->right = oldLeft;
                    }
                    j->length = m->length;
                    j->upDateTi = 1;
                    kNode = j;
                    j = m;
                }
                // j is g; kNode its neighbour on the path, now below it.
                ReplaceChild(g, f, kNode);
                ReplaceChild(to, from, g);
                g->anc = to;
                g->length = lengthL;
                g->upDateTi = 1;
                ReplaceChild(from, to, f);
                f->anc = from;
                f->length = lengthF;
                // The branch to the root's piece now belongs to g.
                if (from->isLocked == 1)
                    PassLock(from, g);
                first = f;
                second = g;
            }
        }
    } else if (selected == NB_LEFT || selected == NB_RIGHT) {
        TreeNode *d = selected == NB_LEFT ? f->left : f->right;
        if (RandomNumber(seed) < extensionProb) {
            TreeNode *x = f, *y = d;
            int steps = 0;
            do {
                if (y->left == nullptr || y->isLocked == 1)
                    break;
                path.push_back(y);
                x->anc = y;
                x->length = y->length;
                x->upDateTi = 1;
                x->upDateCl = 1;
                if (x->isLocked == 1)
                    PassLock(x, y);
                if (Multiply(x, lambda, &b, seed, lnPriorRatio, lnProposalRatio) == 1)
                    return 1;
                TreeNode *oldLeft = y->left, *oldRight = y->right, *newAnc;
                if (RandomNumber(seed) < 0.5) {
                    newAnc = oldLeft;
                    y->left = oldRight;
                    y->right = x;
                } else {
                    newAnc = oldRight;
                    y->left = x;
                    y->right = oldLeft;
                }
                steps++;
                x = y;
                y = newAnc;
            } while (RandomNumber(seed) < extensionProb);
            if (steps > 0) {
                changed = 1;
                x->anc = g;
                x->length = lengthF;
                x->upDateTi = 1;
                ReplaceChild(g, f, x);
                y->anc = f;
                if (selected == NB_LEFT)
                    f->left = y;
                else
                    f->right = y;
                first = y;
                second = x;
                reverseStart = x;
            }
        }
    }

    if (changed == 0) {
        TreeNode *e;
        if (RandomNumber(seed) < 0.5)
            e = RandomNumber(seed) < 0.5 ? g : Sibling(f);
        else
            e = RandomNumber(seed) < 0.5 ? f->left : f->right;
        first = f;
        second = e;
    }

    if (Multiply(first, lambda, &b, seed, lnPriorRatio, lnProposalRatio) == 1)
        return 1;
    if (second != nullptr && second->anc != nullptr)
        if (Multiply(second, lambda, &b, seed, lnPriorRatio, lnProposalRatio) == 1)
            return 1;

    MarkDown(f);
    if (changed == 1) {
        MarkDown(g);
        for (TreeNode *p : path)
            MarkDown(p);
        if (second != nullptr)
            MarkDown(second);
        FillTreeDownPass(t);
        int kindsAfter[4];
        const int nAfter = OpenNeighbours(reverseStart, kindsAfter);
        *lnProposalRatio += std::log((double)n / (double)nAfter);
    }
    return 0;
}
