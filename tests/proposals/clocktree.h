// Small trees for the tests of priors: a rooted clock caterpillar with given
// node depths, and an unrooted caterpillar with given branch lengths, both
// made with AllocateTree.
#pragma once

#include <vector>

#include "mcmc/mcmc.h"

// A rooted clock tree of depths.size() + 1 tips: interior node k (k = 0 ...)
// joins the clade of interior node k - 1 (tips 0 and 1 for k = 0) with tip
// k + 1, at depths[k]; depths must increase. Tips have depth 0; every branch
// length is the depth difference. The root node sits above the last one.
inline Tree *MakeClockCaterpillar(const std::vector<double> &depths)
{
    int n = (int)depths.size() + 1;
    Tree *t = AllocateTree(n, 1);
    if (t == nullptr)
        return nullptr;
    TreeNode *nodes = t->nodes;
    for (int i = 0; i < n; i++) {
        nodes[i].index = i;
        nodes[i].nodeDepth = 0.0;
    }
    TreeNode *below = &nodes[0];
    for (int k = 0; k < n - 1; k++) {
        TreeNode *p = &nodes[n + k];
        p->index = n + k;
        p->nodeDepth = depths[k];
        p->left = below;
        p->right = &nodes[k + 1];
        below->anc = p;
        nodes[k + 1].anc = p;
        below = p;
    }
    TreeNode *root = &nodes[2 * n - 1];
    root->index = 2 * n - 1;
    root->left = below;
    below->anc = root;
    root->nodeDepth = 0.0;     // the root node itself carries no depth
    for (int i = 0; i < 2 * n - 1; i++)
        nodes[i].length = nodes[i].anc->nodeDepth - nodes[i].nodeDepth;
    nodes[2 * n - 2].length = 0.0;
    t->root = root;
    FillTreeDownPass(t);
    return t;
}

// An unrooted tree of n >= 3 tips hung at tip 0: the 2n - 3 branch lengths
// are given for the nodes 1 ... 2n - 3 (tips 1 ... n - 1, then the interior
// nodes); tip 0's own length is 0.
inline Tree *MakeUnrootedCaterpillar(int n, const std::vector<double> &lengths)
{
    Tree *t = AllocateTree(n, 0);
    if (t == nullptr)
        return nullptr;
    TreeNode *nodes = t->nodes;
    for (int i = 0; i < 2 * n - 2; i++)
        nodes[i].index = i;
    // Interior nodes n ... 2n - 3; node n joins tips 1 and 2, node n + k
    // joins node n + k - 1 and tip k + 2, the last one hangs below tip 0.
    TreeNode *below = &nodes[1];
    for (int k = 0; k < n - 2; k++) {
        TreeNode *p = &nodes[n + k];
        p->left = below;
        p->right = &nodes[k + 2];
        below->anc = p;
        nodes[k + 2].anc = p;
        below = p;
    }
    TreeNode *root = &nodes[0];
    root->left = below;
    below->anc = root;
    for (int i = 1; i < 2 * n - 2; i++)
        nodes[i].length = lengths[i - 1];
    t->root = root;
    FillTreeDownPass(t);
    return t;
}
