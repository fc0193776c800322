// Taxa in use, a user tree and chain-shaped trees for the tree tests, set up
// in process without a matrix.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "likelihood/likelihood.h"
#include "mcmc/mcmc.h"
#include "shell/shell.h"

namespace treetest {

// The taxa of the matrix: n taxa named t0, t1, ..., some deleted; the taxa
// in use and the outgroup among them follow.
struct TaxaSetUp {
    std::vector<TaxonInfo> info;
    std::string localNames;
    std::vector<Calibration> calibrations;          // per taxon of the matrix
    std::vector<Calibration *> localCalibrations;   // per taxon in use
    TaxonInfo *savedInfo = nullptr;
    int savedNumTaxa = 0;

    void Set(int n, const std::vector<int> &deleted = {}, int outgroup = 0)
    {
        savedInfo = taxaInfo;
        savedNumTaxa = numTaxa;
        info.assign((size_t)n, TaxonInfo{});
        calibrations.assign((size_t)n, Calibration{});
        for (int d : deleted)
            info[(size_t)d].isDeleted = 1;
        taxaInfo = info.data();
        numTaxa = n;
        outGroupNum = outgroup;
        Refresh();
    }
    // The local lists after a change of the deleted taxa or calibrations.
    void Refresh()
    {
        localNames.clear();
        localCalibrations.clear();
        numLocalTaxa = 0;
        localOutGroup = 0;
        for (int i = 0; i < numTaxa; i++) {
            if (info[(size_t)i].isDeleted == 1)
                continue;
            if (i == outGroupNum)
                localOutGroup = numLocalTaxa;
            localNames += "t" + std::to_string(i) + "|";
            localCalibrations.push_back(&calibrations[(size_t)i]);
            numLocalTaxa++;
        }
        localTaxonNames = localNames.data();
        localTaxonCalibration = localCalibrations.data();
    }
    ~TaxaSetUp()
    {
        taxaInfo = savedInfo;
        numTaxa = savedNumTaxa;
        localTaxonNames = nullptr;
        localTaxonCalibration = nullptr;
        numDefinedConstraints = 0;
    }
};

// A tree for the taxa in use with room for the chain trees' 2n nodes and
// 3n pass entries, of the chain shape.
inline Tree *ChainShapedTree(int isRooted, int isCalibrated = 0)
{
    Tree *t = AllocateTree(numLocalTaxa, isRooted);
    t->isCalibrated = isCalibrated;
    return t;
}

inline bool IsTip(const TreeNode *p)
{
    return p->left == nullptr && p->right == nullptr;
}

// Taxa below p (tips by index), as a bit mask; the root tip of an unrooted
// tree counts as a tip too.
inline unsigned CladeOf(const TreeNode *p)
{
    if (IsTip(p))
        return 1u << p->index;
    unsigned m = 0;
    if (p->left != nullptr)
        m |= CladeOf(p->left);
    if (p->right != nullptr)
        m |= CladeOf(p->right);
    return m;
}

// The topology as its sorted clades (rooted) or splits taken on the side
// away from the root tip (unrooted), without the trivial ones.
inline std::vector<unsigned> TopologyKey(const Tree *t)
{
    std::vector<unsigned> key;
    int n = numLocalTaxa;
    for (int i = 0; i < t->nIntNodes; i++) {
        unsigned m = CladeOf(t->intDownPass[i]);
        int size = __builtin_popcount(m);
        if (size < 2 || size >= (t->isRooted ? n : n - 1))
            continue;
        key.push_back(m);
    }
    std::sort(key.begin(), key.end());
    return key;
}

// Binary Newick over the taxa of the matrix (names t0, t1, ...) into the
// user tree: rooted as written, or unrooted at tip unrootAt when it is 0 or
// more. Lengths after ":" are read when given.
class NewickReader {
public:
    NewickReader(const std::string &text) : s_(text) {}
    Tree *Read(int unrootAt, int *hasLengths)
    {
        Tree *t = AllocateTree(numTaxa, 1);
        t_ = t;
        next_ = 0;
        interior_ = numTaxa;
        hasLengths_ = 0;
        TreeNode *top = Node();
        TreeNode *root = &t->nodes[next_++];
        root->left = top;
        top->anc = root;
        root->index = interior_++;
        top->length = 0.0;
        t->root = root;
        FillTreeDownPass(t);
        if (unrootAt >= 0) {
            EXPECT_EQ(DerootTree(t, unrootAt), 0);
        }
        *hasLengths = hasLengths_;
        return t;
    }

private:
    TreeNode *Node()
    {
        TreeNode *p;
        if (s_[pos_] == '(') {
            pos_++;
            TreeNode *l = Node();
            EXPECT_EQ(s_[pos_], ',');
            pos_++;
            TreeNode *r = Node();
            EXPECT_EQ(s_[pos_], ')');
            pos_++;
            p = &t_->nodes[next_++];
            p->left = l;
            p->right = r;
            l->anc = p;
            r->anc = p;
            p->index = interior_++;
        } else {
            size_t end = s_.find_first_of(",):", pos_);
            std::string name = s_.substr(pos_, end - pos_);
            pos_ = end;
            p = &t_->nodes[next_++];
            p->index = std::stoi(name.substr(1));
            strcpy(p->label, name.c_str());
        }
        if (s_[pos_] == ':') {
            size_t end = s_.find_first_of(",)", pos_ + 1);
            p->length = std::stod(s_.substr(pos_ + 1, end - pos_ - 1));
            pos_ = end;
            hasLengths_ = 1;
        }
        return p;
    }
    std::string s_;
    size_t pos_ = 0;
    Tree *t_ = nullptr;
    int next_ = 0, interior_ = 0, hasLengths_ = 0;
};

// Installs a user tree read from Newick; freed by the destructor.
struct UserTreeSetUp {
    Tree *saved = nullptr;
    int savedDefined = 0, savedBrlens = 0;
    void Set(const std::string &newick, int unrootAt)
    {
        saved = userTree;
        savedDefined = isUserTreeDefined;
        savedBrlens = userTreeHasBrlens;
        NewickReader r(newick);
        userTree = r.Read(unrootAt, &userTreeHasBrlens);
        isUserTreeDefined = 1;
    }
    ~UserTreeSetUp()
    {
        if (isUserTreeDefined == 1 && userTree != saved)
            FreeTree(userTree);
        userTree = saved;
        isUserTreeDefined = savedDefined;
        userTreeHasBrlens = savedBrlens;
    }
};

}  // namespace treetest
