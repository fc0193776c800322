// The parsimony-biased SPR of trees without a clock: one branch multiplied,
// the piece above it (or the rest of the tree) pruned, and the piece
// regrafted on a branch of the remaining tree drawn by its parsimony score.
#include "proposals/proposals.h"

#include "likelihood/likelihood.h"
#include "model/model.h"
#include "numeric/numeric.h"

#include <cmath>
#include <cstdlib>

namespace {

inline TreeNode *OtherChild(const TreeNode *q, const TreeNode *p)
{
    return q->left == p ? q->right : q->left;
}

// Puts to in from's child slot of parent.
inline void ReplaceChild(TreeNode *parent, const TreeNode *from, TreeNode *to)
{
    if (parent->left == from)
        parent->left = to;
    else
        parent->right = to;
}

inline void SetChildren(TreeNode *p, TreeNode *l, TreeNode *r)
{
    p->left = l;
    p->right = r;
    l->anc = p;
    r->anc = p;
}

// The crown of p (its two children joined through p) made a tree of its
// own: p walks down the left children, splitting each branch it enters in
// halves, until its left child is a tip, which becomes the crown's root.
// *e1, *e2 and *lOld: the branch through p and its length. The crown's root.
TreeNode *RerootCrown(TreeNode *p, TreeNode **e1, TreeNode **e2, double *lOld)
{
    *lOld = p->left->length + p->right->length;
    *e1 = p->left;
    *e2 = p->right;
    while (p->left->left != nullptr) {
        TreeNode *a = p->left, *b = p->right;
        TreeNode *aL = a->left, *aR = a->right;
        SetChildren(p, aL, a);
        SetChildren(a, b, aR);
        b->length += a->length;
        aL->length *= 0.5;
        a->length = aL->length;
    }
    TreeNode *t = p->left;
    TreeNode *rest = p->right;
    t->left = rest;
    rest->anc = t;
    rest->length += t->length;
    t->length = 0.0;
    t->anc = nullptr;
    t->right = nullptr;
    return t;
}

// The root side of p (everything but p's crown) hung below p at d, d's
// place between s and g as before: d is put on the branch below the root
// tip and walked along the marked path to s. 1 after the message when the
// path is not as it must be.
int HangRootSide(Tree *t, TreeNode *p)
{
    TreeNode *d = p->anc;
    TreeNode *s = OtherChild(d, p);
    TreeNode *g = d->anc;
    const double sLength = s->length, dLength = d->length;

    ReplaceChild(g, d, s);
    s->anc = g;
    s->length = dLength + sLength;
    TreeNode *R = t->root;
    TreeNode *Rc = R->left;
    SetChildren(d, Rc, R);
    R->left = nullptr;
    R->right = nullptr;
    d->anc = p;
    p->left = d;
    p->right = nullptr;
    p->anc = nullptr;
    d->length = p->length;
    Rc->length *= 0.5;
    R->length = Rc->length;

    g->marked = 1;
    for (TreeNode *q = s; q != nullptr; q = q->anc)
        q->marked = 1;
    for (int steps = 0; d->left != s && d->right != s; steps++) {
        const int leftMarked = d->left->marked == 1, rightMarked = d->right->marked == 1;
        if (leftMarked == rightMarked || steps > t->nNodes) {
            LogPrint("%s   ERROR: In BiasedSPR\n", indent);
            return 1;
        }
        TreeNode *m = leftMarked ? d->left : d->right;
        TreeNode *o = leftMarked ? d->right : d->left;
        if (m->left == nullptr || m->right == nullptr) {
            LogPrint("%s   ERROR: In BiasedSPR\n", indent);
            return 1;
        }
        if ((m->left->marked == 1) == (m->right->marked == 1)) {
            LogPrint("%s   ERROR: In BiasedSPR\n", indent);
            return 1;
        }
        TreeNode *mm = m->left->marked == 1 ? m->left : m->right;
        TreeNode *mo = OtherChild(m, mm);
        SetChildren(d, mm, m);
        SetChildren(m, mo, o);
        m->marked = 0;
        o->length += m->length;
        mm->length *= 0.5;
        m->length = mm->length;
    }
    d->length = p->length;
    s->length = sLength;
    OtherChild(d, s)->length = dLength;
    return 0;
}

}  // namespace

int BiasedSPR(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp)
{
    TreeNode **subTree1DP = (TreeNode **)AllocZeroed((size_t)4 * numTaxa * sizeof(TreeNode *));
    if (subTree1DP == nullptr) {
        LogPrint("%s   ERROR: Could not allocate subTree1DP\n", indent);
        return 1;
    }
    double *pLengths = (double *)AllocZeroed((size_t)4 * numTaxa * sizeof(double));
    if (pLengths == nullptr) {
        free(subTree1DP);
        LogPrint("%s   ERROR: Could not allocate pLengths\n", indent);
        return 1;
    }
    auto finish = [&](int result) {
        free(subTree1DP);
        free(pLengths);
        return result;
    };

    const double lambda = mvp[0];
    const double warp = mvp[1];
    *lnProposalRatio = 0.0;
    *lnPriorRatio = 0.0;

    // The lower bound is BRLENS_MIN under both priors; the uniform prior's
    // own bounds decide at the end whether the new lengths are admissible.
    const Param *brlens = param->subParams[0];
    const ModelParams *mp = &modelParams[brlens->relParts[0]];
    const int isUniform = brlens->paramSubtype == BRLENS_UNI ? 1 : 0;
    const double maxLength = isUniform == 1 ? mp->brlensUniform[1] : BRLENS_MAX;
    const double rate = isUniform == 1 ? 0.0 : mp->brlensExponential;

    Tree *t = GetTree(param, chain, curState[chain]);
    for (int i = 0; i < t->nNodes; i++) {
        t->allDownPass[i]->marked = 0;
        t->allDownPass[i]->upDateCl = 0;
    }
    if (isUniform == 0)
        for (int i = 0; i < t->nNodes; i++)
            if (t->allDownPass[i]->anc != nullptr)
                *lnPriorRatio -= std::log(rate) - rate * t->allDownPass[i]->length;

    TreeNode *p;
    do {
        p = t->allDownPass[(int)(RandomNumber(seed) * t->nNodes)];
    } while (p->anc == nullptr);
    double newLength, lnMultiplier;
    if (MultiplierProposal(p->length, lambda, BRLENS_MIN, maxLength, seed, &newLength, &lnMultiplier) == 1) {
        // No admissible multiple of this length exists.
        abortMove = 1;
        return finish(0);
    }
    p->length = newLength;
    *lnProposalRatio += lnMultiplier;

    // Prune: T the remaining tree's root, P the piece's top node (its only
    // child its left), (e1, e2) the old attachment branch of length lOld.
    TreeNode *d = p->anc;
    TreeNode *T, *P, *e1, *e2;
    double lOld;
    const int isTip = p->left == nullptr ? 1 : 0;
    if (isTip == 1 || (d->anc != nullptr && RandomNumber(seed) < 0.5)) {
        // The crown of p.
        TreeNode *s = OtherChild(d, p);
        TreeNode *g = d->anc;
        lOld = d->length + s->length;
        e1 = s;
        e2 = g;
        ReplaceChild(g, d, s);
        s->anc = g;
        s->length = lOld;
        d->left = p;
        d->right = nullptr;
        d->anc = nullptr;
        d->length = 0.0;
        T = t->root;
        P = d;
    } else if (d->anc == nullptr) {
        // The root tip alone.
        TreeNode *R = d;
        T = RerootCrown(p, &e1, &e2, &lOld);
        R->length = p->length;
        R->left = nullptr;
        R->right = nullptr;
        R->anc = p;
        p->length = 0.0;
        p->left = R;
        p->right = nullptr;
        p->anc = nullptr;
        P = p;
    } else {
        // The root side, hung below p.
        T = RerootCrown(p, &e1, &e2, &lOld);
        if (HangRootSide(t, p) == 1)
            return finish(1);
        P = p;
    }

    TreeNode **candidates = subTree1DP;
    TreeNode **piece = subTree1DP + 2 * numTaxa;
    int k1 = 0, k2 = 0;
    FillDownPassArray(T->left, &k1, candidates);
    FillDownPassArray(T->right, &k1, candidates);
    candidates[k1++] = T;
    FillDownPassArray(P->left, &k2, piece);
    FillDownPassArray(P->right, &k2, piece);
    piece[k2++] = P;

    CalcSprParsLengths(chain, k1, k2, candidates, piece, P, pLengths);

    double *prob = pLengths + 2 * numTaxa;
    double maxLen = -1000000.0;
    for (int i = 0; i < k1; i++)
        if (candidates[i]->anc != nullptr && pLengths[i] > maxLen)
            maxLen = pLengths[i];
    double sum = 0.0;
    for (int i = 0; i < k1; i++) {
        prob[i] = candidates[i]->anc != nullptr ? std::pow(maxLen - pLengths[i] + 1.0, warp) : 0.0;
        sum += prob[i];
    }
    for (int i = 0; i < k1; i++)
        prob[i] /= sum;

    double pOld = -1.0;
    for (int i = 0; i < k1; i++) {
        const TreeNode *q = candidates[i];
        if ((q == e1 && q->anc == e2) || (q == e2 && q->anc == e1))
            pOld = prob[i];
    }
    if (pOld < 0.0) {
        // The old attachment branch must be a branch of the remaining tree.
        LogPrint("%s   ERROR: In BiasedSPR\n", indent);
        return finish(1);
    }

    // The new branch; when rounding leaves u above the last cumulative
    // probability, the last branch.
    const double u = RandomNumber(seed);
    TreeNode *c = nullptr;
    double pNew = 0.0, cumulative = 0.0;
    for (int i = 0; i < k1; i++) {
        if (candidates[i]->anc == nullptr)
            continue;
        cumulative += prob[i];
        c = candidates[i];
        pNew = prob[i];
        if (cumulative > u)
            break;
    }
    const double lC = c->length;

    // Regraft P on c's branch at a uniform point.
    TreeNode *oldLeft = P->left;
    ReplaceChild(c->anc, c, P);
    P->anc = c->anc;
    SetChildren(P, c, oldLeft);
    P->length = RandomNumber(seed) * lC;
    c->length = lC - P->length;
    t->root = T;

    *lnProposalRatio += (std::log(lC) - std::log(lOld)) + (std::log(pOld) - std::log(pNew));

    int intCount = 0, allCount = 0;
    GetTreeDownPass(t, t->root, &intCount, &allCount);
    for (int i = 0; i < t->nNodes; i++) {
        t->allDownPass[i]->upDateCl = 1;
        t->allDownPass[i]->upDateTi = 1;
    }

    if (isUniform == 0) {
        for (int i = 0; i < t->nNodes; i++)
            if (t->allDownPass[i]->anc != nullptr)
                *lnPriorRatio += std::log(rate) - rate * t->allDownPass[i]->length;
    } else {
        // Joining two branches at the prune may exceed the uniform prior's
        // upper bound, and splitting one may fall below its lower bound: a
        // tree outside the prior is never accepted.
        for (int i = 0; i < t->nNodes; i++) {
            const TreeNode *q = t->allDownPass[i];
            if (q->anc != nullptr && IsOutOfBounds(q->length, mp->brlensUniform[0], mp->brlensUniform[1]) == 1)
                abortMove = 1;
        }
    }
    return finish(0);
}
