// Rooted trees read back from the .t and .cal sample files of clock runs.
#pragma once

#include <string>
#include <vector>

// A rooted tree read back from a sample file: per node its clade (bit i for
// taxon i + 1), the number after its colon (a branch length in .t, an age in
// .cal; -1 for the top node) and its children.
struct RootedNode {
    unsigned clade = 0;
    double value = -1.0;
    int left = -1, right = -1;
};
struct RootedTree {
    std::vector<RootedNode> nodes;
    int top = -1;
};

inline int ParseNode(const std::string &s, size_t *pos, RootedTree *t)
{
    RootedNode n;
    if (s[*pos] == '(') {
        (*pos)++;
        n.left = ParseNode(s, pos, t);
        (*pos)++;    // ','
        n.right = ParseNode(s, pos, t);
        (*pos)++;    // ')'
        n.clade = t->nodes[n.left].clade | t->nodes[n.right].clade;
    } else {
        size_t end = s.find_first_of(":,)", *pos);
        n.clade = 1u << (std::stoi(s.substr(*pos, end - *pos)) - 1);
        *pos = end;
    }
    if (*pos < s.size() && s[*pos] == ':') {
        size_t end = s.find_first_of(",)", *pos + 1);
        n.value = std::stod(s.substr(*pos + 1, end - *pos - 1));
        *pos = end;
    }
    t->nodes.push_back(n);
    return (int)t->nodes.size() - 1;
}

inline RootedTree ParseRooted(const std::string &newick)
{
    RootedTree t;
    size_t pos = 0;
    t.top = ParseNode(newick, &pos, &t);
    return t;
}
