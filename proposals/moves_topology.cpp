// The topology moves of trees without a clock: the extending TBR, the
// nearest-neighbour interchange of parsimony topologies and the interchange
// on a topology shared by several branch-length parameters.
#include "proposals/proposals.h"

#include "numeric/numeric.h"

#include <cmath>

namespace {

int HasChildren(const TreeNode *p)
{
    return p->left != nullptr ? 1 : 0;
}

// Puts to in from's child slot of parent.
void ReplaceChild(TreeNode *parent, TreeNode *from, TreeNode *to)
{
    if (parent->left == from)
        parent->left = to;
    else
        parent->right = to;
}

// q's child that is not p.
TreeNode *OtherChild(const TreeNode *q, const TreeNode *p)
{
    return q->left == p ? q->right : q->left;
}

// Multiplies one branch length in place with its own draw, adding the log
// ratio and, under the exponential prior, the prior term. 1 when no length
// within the bounds can be had.
int MultiplyBranch(TreeNode *p, double lambda, const BrlenBounds &b, int *seed, double *lnPriorRatio,
                   double *lnProposalRatio)
{
    double newLength, lnRatio;
    if (MultiplierProposal(p->length, lambda, b.min, b.max, seed, &newLength, &lnRatio) == 1)
        return 1;
    *lnProposalRatio += lnRatio;
    if (b.isExponential == 1)
        *lnPriorRatio += (p->length - newLength) * b.rate;
    p->length = newLength;
    return 0;
}

// An interior node of the tree whose ancestor is interior too, drawn
// uniformly from the interior down pass; its index. The tree must have at
// least two interior nodes.
int DrawUpperInteriorNode(const Tree *t, int *seed)
{
    int i;
    do {
        i = (int)(RandomNumber(seed) * t->nIntNodes);
    } while (t->intDownPass[i]->anc->anc == nullptr);
    return i;
}

}  // namespace

int Move_ExtTBR(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    return ExtendingTBR(param, chain, seed, lnPriorRatio, lnProposalRatio, mvp, EXT_WALK_BOTH, nullptr);
}

int ExtendingTBR(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp,
                 int walks, ExtLengthsFn lengths)
{
    const double extensionProb = mvp[0];
    const double lambda = mvp[1];
    if (param->nSubParams < 1)
        return 1;
    BrlenBounds b;
    if (GetBrlenBounds(param->subParams[0], 1, &b) == 1)
        return 1;
    Tree *t = GetTree(param, chain, curState[chain]);
    if (t->nIntNodes < 2) {        // no interior branch to cut
        abortMove = 1;
        return 0;
    }
    const double lnStop = std::log(1.0 - extensionProb);

    // p's branch is cut; q, its ancestor, is interior.
    TreeNode *p = t->intDownPass[DrawUpperInteriorNode(t, seed)];
    TreeNode *q = p->anc;

    // The crown: p's two children joined into one branch.
    const int aWasLeft = RandomNumber(seed) < 0.5 ? 1 : 0;
    TreeNode *a = aWasLeft == 1 ? p->left : p->right;
    TreeNode *c = aWasLeft == 1 ? p->right : p->left;
    a->anc = c;
    c->anc = a;

    TreeNode *const firstA = a;
    TreeNode *const firstC = c;

    // The length of a is multiplied now and given to a node when p is put
    // back; p's own length is multiplied in place. The variants multiply
    // after the walks and keep a's length as it was.
    double newA = a->length;
    if (lengths == nullptr) {
        double lnRatio;
        if (MultiplierProposal(a->length, lambda, b.min, b.max, seed, &newA, &lnRatio) == 1) {
            abortMove = 1;
            return 0;
        }
        *lnProposalRatio = lnRatio;
        if (b.isExponential == 1)
            *lnPriorRatio = (a->length - newA) * b.rate;
        if (MultiplyBranch(p, lambda, b, seed, lnPriorRatio, lnProposalRatio) == 1) {
            abortMove = 1;
            return 0;
        }
        p->upDateTi = 1;
    }

    // The root side: q taken out, its two neighbours joined.
    TreeNode *c0 = OtherChild(q, p);
    TreeNode *q0 = q->anc;
    TreeNode *v;
    TreeNode *w;
    int walkingDown;
    if (RandomNumber(seed) < 0.5) {
        walkingDown = 1;
        v = c0;
        w = q0;
        double x = c0->length;
        c0->length = q->length;
        q->length = x;
        c0->upDateTi = 1;
        if (lengths != nullptr)
            q->upDateTi = 1;
    } else {
        walkingDown = 0;
        v = q0;
        w = c0;
    }
    const int startedDown = walkingDown;
    c0->anc = q0;
    ReplaceChild(q0, q, c0);

    if (lengths == nullptr) {
        if (!(t->isRooted == 1 && q0->anc == nullptr)) {
            if (MultiplyBranch(q, lambda, b, seed, lnPriorRatio, lnProposalRatio) == 1) {
                abortMove = 1;
                return 0;
            }
        }
        q->upDateTi = 1;
    }

    // Where the walk starts, the way back ends. Arriving from below (the
    // reverse of a walk downwards) it is stopped by a root above q0 or a lock
    // on q; arriving from above (the reverse of a walk that starts upwards) by
    // a tip or a lock at c0. Both tests together hold exactly when a walk of
    // either kind has moved, so one condition serves both; q's lock is read
    // before the walk can pass one to it.
    const int rootStartOpen = (HasChildren(c0) == 1 && c0->isLocked == 0 && q0->anc != nullptr &&
                               q->isLocked == 0) ? 1 : 0;
    const int crownStartOpen = (HasChildren(a) == 1 && HasChildren(c) == 1 && a->isLocked == 0 &&
                                c->isLocked == 0) ? 1 : 0;

    int topologyChanged = 0;

    // The one-sided variants walk on one side only, drawn here; the side that
    // stays has no terms, its start and end terms being the same.
    int walkedSide = EXT_WALK_BOTH;
    if (walks == EXT_WALK_ONE_SIDE)
        walkedSide = RandomNumber(seed) < 0.5 ? EXT_WALK_ROOT_SIDE : EXT_WALK_CROWN;

    // The root-side walk.
    int nUp = 0;
    while (walkedSide != EXT_WALK_CROWN && RandomNumber(seed) < extensionProb) {
        if (walkingDown == 1) {
            if (HasChildren(v) == 0 || v->isLocked == 1)
                break;
            w = v;
            v = RandomNumber(seed) < 0.5 ? w->left : w->right;
            if (q->isLocked == 1)
                PassLock(q, w);
        } else {
            if (v->anc == nullptr || q->isLocked == 1)
                break;
            if (RandomNumber(seed) < 0.5) {
                TreeNode *previous = w;
                w = v;
                v = OtherChild(w, previous);
                walkingDown = 1;
            } else {
                w = v;
                v = v->anc;
                w->upDateCl = 1;
                if (w->isLocked == 1)
                    PassLock(w, q);
            }
        }
        nUp++;
        topologyChanged = 1;
    }
    // The walk stopped by choice, not at a tip, a root or a lock.
    if (nUp > 0) {
        if (rootStartOpen == 1)
            *lnProposalRatio += lnStop;
        int endOpen;
        if (walkingDown == 1)
            endOpen = (HasChildren(v) == 1 && v->isLocked == 0) ? 1 : 0;
        else
            endOpen = (v->anc != nullptr && q->isLocked == 0) ? 1 : 0;
        if (endOpen == 1)
            *lnProposalRatio -= lnStop;
    }

    // The crown walk: the crown is rerooted one branch further at each step.
    int nCrown = 0;
    while (walkedSide != EXT_WALK_ROOT_SIDE && RandomNumber(seed) < extensionProb) {
        if (HasChildren(a) == 0 || a->isLocked == 1)
            break;
        TreeNode *oldLeft = a->left;
        TreeNode *oldRight = a->right;
        TreeNode *newAnc;
        if (RandomNumber(seed) < 0.5) {
            newAnc = oldLeft;
            a->left = oldRight;
            a->right = c;
        } else {
            newAnc = oldRight;
            a->left = c;
            a->right = oldLeft;
        }
        a->anc = newAnc;
        a->length = newAnc->length;
        a->upDateCl = 1;
        a->upDateTi = 1;
        c = a;
        a = newAnc;
        nCrown++;
        topologyChanged = 1;
    }
    if (nCrown > 0) {
        if (crownStartOpen == 1)
            *lnProposalRatio += lnStop;
        if (HasChildren(a) == 1 && HasChildren(c) == 1 && a->isLocked == 0 && c->isLocked == 0)
            *lnProposalRatio -= lnStop;
    }

    // p back on the crown branch.
    a->anc = p;
    c->anc = p;
    if (aWasLeft == 1) {
        p->left = a;
        p->right = c;
    } else {
        p->left = c;
        p->right = a;
    }
    TreeNode *gotA = nCrown == 0 ? a : c;
    gotA->length = newA;
    if (lengths == nullptr || nCrown > 0)
        gotA->upDateTi = 1;

    // q back on the branch between w and v.
    if (walkingDown == 1) {
        q->anc = w;
        if (q->left == p)
            q->right = v;
        else
            q->left = v;
        ReplaceChild(w, v, q);
        v->anc = q;
        if (nUp == 0) {
            double x = q->length;
            q->length = v->length;
            v->length = x;
            v->upDateTi = lengths == nullptr ? 1 : 0;
            q->upDateTi = 0;
        }
    } else {
        q->anc = v;
        if (q->left == p)
            q->right = w;
        else
            q->left = w;
        ReplaceChild(v, w, q);
        w->anc = q;
        if (nUp > 0) {
            double x = q->length;
            q->length = w->length;
            w->length = x;
            w->upDateTi = 1;
            if (lengths != nullptr)
                q->upDateTi = 1;
        }
    }

    // The variants' lengths, on the pieces the walks left.
    if (lengths != nullptr) {
        ExtTBREnds e;
        e.t = t;
        e.p = p;
        e.firstA = firstA;
        e.firstC = firstC;
        e.a = a;
        e.c = c;
        e.firstS = startedDown == 1 ? q : c0;
        e.S = walkingDown == 1 ? q : w;
        e.T = walkingDown == 1 ? v : q;
        e.nUp = nUp;
        e.nCrown = nCrown;
        e.walkedSide = walkedSide;
        if (lengths(&e, lambda, &b, seed, lnPriorRatio, lnProposalRatio) == 1) {
            abortMove = 1;
            return 0;
        }
    }

    MarkClToRoot(p, 0);
    if (topologyChanged == 1)
        FillTreeDownPass(t);
    return 0;
}

int Move_NNI(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    (void)mvp;
    *lnPriorRatio = 0.0;
    *lnProposalRatio = 0.0;
    Tree *t = GetTree(param, chain, curState[chain]);
    if (t->nIntNodes < 2) {
        abortMove = 1;
        return 0;
    }
    TreeNode *p = t->intDownPass[DrawUpperInteriorNode(t, seed)];
    // An interchange across p's branch changes p's clade and no other: a
    // constrained clade rooted at p would be split.
    if (p->isLocked == 1) {
        abortMove = 1;
        return 0;
    }
    TreeNode *q = p->anc;
    TreeNode *a = p->left;
    TreeNode *b = p->right;
    TreeNode *c = OtherChild(q, p);
    if (RandomNumber(seed) < 0.5) {
        p->right = c;
        ReplaceChild(q, c, b);
        b->anc = q;
    } else {
        p->left = b;
        p->right = c;
        ReplaceChild(q, c, a);
        a->anc = q;
    }
    c->anc = p;
    MarkClToRoot(p, 0);
    FillTreeDownPass(t);
    return 0;
}

int Move_NNI_Hetero(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                    double *mvp)
{
    const double lambda = mvp[0];
    *lnPriorRatio = 0.0;
    *lnProposalRatio = 0.0;
    if (param->nSubParams < 1)
        return 1;
    Tree *t = GetTree(param, chain, curState[chain]);
    if (t->nIntNodes < 2) {
        abortMove = 1;
        return 0;
    }
    const int i = DrawUpperInteriorNode(t, seed);

    // Interchange 0 or 1 swaps a child of p with q's other child, 2 keeps
    // the links. The way back from either swap is the same swap, so the two
    // are drawn with equal probability: 1/3 each.
    int interchange;
    if (RandomNumber(seed) < 1.0 / 3.0)
        interchange = 0;
    else
        interchange = RandomNumber(seed) < 0.5 ? 1 : 2;

    for (int k = 0; k < param->nSubParams; k++) {
        Tree *tk = GetTree(param->subParams[k], chain, curState[chain]);
        TreeNode *p = tk->intDownPass[i];
        TreeNode *q = p->anc;
        TreeNode *a = p->left;
        TreeNode *b = p->right;
        TreeNode *c = OtherChild(q, p);

        const Param *first = param->subParams[0];
        if (first->paramSubtype != BRLENS_PARSIMONY) {
            BrlenBounds bounds;
            if (GetBrlenBounds(first, 1, &bounds) == 1)
                return 1;
            TreeNode *branches[5] = {a, b, q, p, c};
            for (TreeNode *n : branches) {
                if (MultiplyBranch(n, lambda, bounds, seed, lnPriorRatio, lnProposalRatio) == 1) {
                    abortMove = 1;
                    return 0;
                }
            }
        }

        if (interchange == 0) {
            p->right = c;
            ReplaceChild(q, c, b);
            b->anc = q;
            c->anc = p;
        } else if (interchange == 1) {
            p->left = b;
            p->right = c;
            ReplaceChild(q, c, a);
            a->anc = q;
            c->anc = p;
        }

        a->upDateTi = 1;
        b->upDateTi = 1;
        c->upDateTi = 1;
        p->upDateTi = 1;
        q->upDateTi = 1;
        MarkClToRoot(p, 0);
        FillTreeDownPass(tk);
    }
    return 0;
}
