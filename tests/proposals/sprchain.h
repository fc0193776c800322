// One chain of a real set-up in process with the SPR parsimony sets of the
// parsimony-biased SPR (the parsimony matrix in its full layout, as the run
// builds them before the other parsimony sets), and an independent Fitch
// count of a tree over the sites of the matrix as written.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "proposals/movechain.h"

struct SprChain : MoveChain {
    int ownChainId[1] = {0};
    SprChain(const std::string &data, const std::string &commands, int seed = 99) : MoveChain(data, commands, seed)
    {
        if (!ok)
            return;
        testing::internal::CaptureStdout();
        ok = CreateParsMatrix() == 0 && InitSprParsSets() == 0;
        out += testing::internal::GetCapturedStdout();
        chainId = ownChainId;
    }
    ~SprChain() { chainId = nullptr; }

    // The loop's marks of the divisions of the moved parameter, and one
    // generation without data.
    static int Step(Param *p, const double *tuning, int *seed, ProposalFn move = BiasedSPR)
    {
        for (int d = 0; d < numCurrentDivisions; d++)
            modelInfo[d].upDateAll = 0;
        for (int i = 0; i < p->nRelParts; i++)
            modelInfo[p->relParts[i]].upDateAll = 1;
        return MoveChain::Step(p, move, tuning, seed);
    }
};

// The rows of a DNA matrix as written in a NEXUS file ("name sequence"
// lines between "matrix" and ";"), as nucleotide bit sets.
inline std::vector<std::vector<unsigned>> ReadDnaRows(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    std::vector<std::vector<unsigned>> rows;
    bool inMatrix = false;
    while (std::getline(in, line)) {
        if (line == "matrix") {
            inMatrix = true;
            continue;
        }
        if (!inMatrix)
            continue;
        if (line == ";")
            break;
        std::istringstream words(line);
        std::string name, seq;
        words >> name >> seq;
        std::vector<unsigned> row;
        for (char c : seq)
            row.push_back(c == 'A' ? 1u : c == 'C' ? 2u : c == 'G' ? 4u : c == 'T' ? 8u : 15u);
        rows.push_back(row);
    }
    return rows;
}

// The Fitch length over all sites of a binary tree of the chain (tips by
// their index, the root tip's only child its left), counted here site by
// site without the program's sets or weights.
inline unsigned FitchSet(const TreeNode *p, const std::vector<std::vector<unsigned>> &rows, size_t site, int *changes)
{
    if (p->left == nullptr)
        return rows[(size_t)p->index][site];
    unsigned a = FitchSet(p->left, rows, site, changes);
    if (p->right == nullptr)
        return a;
    unsigned b = FitchSet(p->right, rows, site, changes);
    if ((a & b) != 0)
        return a & b;
    (*changes)++;
    return a | b;
}

inline int FitchLength(const TreeNode *root, const std::vector<std::vector<unsigned>> &rows)
{
    int changes = 0;
    for (size_t s = 0; s < rows[0].size(); s++) {
        unsigned below = FitchSet(root->left, rows, s, &changes);
        if ((below & rows[(size_t)root->index][s]) == 0)
            changes++;
    }
    return changes;
}
