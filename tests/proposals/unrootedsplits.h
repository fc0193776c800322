// Small unrooted trees for the topology moves: the matrix of up to six taxa
// they run on, and the splits by which their samples are told apart.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "mcmc/mcmc.h"

// Up to six taxa A, B, ... of twelve DNA characters.
inline std::string Dna(int ntax)
{
    const char *rows[] = {"ACGTACGTACGT", "ACGTACGAACGA", "ACGTTCGAACTA", "ACCTTCGAGCTA",
                          "TCCTTCGAGCTT", "TCCATCGAGGTT"};
    std::string s = "#NEXUS\nbegin data;\ndimensions ntax=" + std::to_string(ntax) +
                    " nchar=12;\nformat datatype=dna;\nmatrix\n";
    for (int i = 0; i < ntax; i++)
        s += std::string(1, (char)('A' + i)) + " " + rows[i] + "\n";
    return s + ";\nend;\n";
}

// The taxa below p as bits (at most 32 taxa).
inline unsigned CladeOf(const TreeNode *p)
{
    if (p->left == nullptr)
        return 1u << p->index;
    return CladeOf(p->left) | (p->right != nullptr ? CladeOf(p->right) : 0u);
}

// The non-trivial splits of an unrooted tree, each on the side without
// taxon 0, sorted.
inline std::vector<unsigned> SplitsOf(const Tree *t)
{
    const unsigned full = (1u << numLocalTaxa) - 1;
    std::vector<unsigned> splits;
    for (int i = 0; i < t->nIntNodes; i++) {
        unsigned c = CladeOf(t->intDownPass[i]);
        unsigned s = (c & 1u) ? (full & ~c) : c;
        int size = __builtin_popcount(s);
        if (size >= 2 && size <= numLocalTaxa - 2)
            splits.push_back(s);
    }
    std::sort(splits.begin(), splits.end());
    splits.erase(std::unique(splits.begin(), splits.end()), splits.end());
    return splits;
}
