#!/usr/bin/python3
"""Reads the consensus and tree-probability files that sumt wrote for the
consensus test cases (copies in tests/data/summary/consensus/interchange/)
with DendroPy and with Biopython's NEXUS reader, and writes
interchange_check.txt: for every file and reader "NAME READER ok" when the
reader took every tree with the expected taxon labels (Biopython's without
the NEXUS quotes it keeps in them) and, for .trprobs, the tree weights that
the readers store equal the probabilities; else
"NAME READER failed: reason"; then the trees each reader found.

Run from the project root:  /usr/bin/python3 tests/summary/interchange_check.py
"""
import os

import dendropy
from Bio import Phylo

HERE = os.path.dirname(os.path.abspath(__file__))
FILES = os.path.join(HERE, "..", "data", "summary", "consensus", "interchange")
TAXA = {
    "five": ["Alpha", "Beta", "Gamma", "Delta", "Eps"],
    "rooted": ["Alpha", "Beta", "Gamma", "Delta"],
    "names8": ["Homo", "Pan-tro", "Gorilla", "12", "Pongo", "Hylobates", "Macaca", "Papio"],
}
WEIGHTS = {
    "five": [0.4, 0.3, 0.2, 0.1],
    "rooted": [0.6, 0.4],
    "names8": [0.5, 0.3, 0.2],
}


def with_dendropy(path, taxa, weights):
    trees = dendropy.TreeList.get(path=path, schema="nexus", store_tree_weights=True,
                                  preserve_underscores=True)
    details = []
    for tree in trees:
        labels = sorted(leaf.taxon.label for leaf in tree.leaf_node_iter())
        if labels != sorted(taxa):
            return "failed: labels %s" % labels, details
        details.append("%s weight=%s" % (tree.as_string(schema="newick").strip(), tree.weight))
    if weights is not None:
        found = [tree.weight for tree in trees]
        if len(found) != len(weights) or any(abs(a - b) > 1e-9 for a, b in zip(found, weights)):
            return "failed: weights %s" % found, details
    return "ok", details


def unquoted(name):
    """Biopython keeps the NEXUS quotes of a name in its label."""
    if len(name) >= 2 and name[0] == "'" and name[-1] == "'":
        return name[1:-1].replace("''", "'")
    return name


def with_biopython(path, taxa, weights):
    trees = list(Phylo.parse(path, "nexus"))
    details = []
    if weights is not None:
        found = [tree.weight for tree in trees]
        if len(found) != len(weights) or any(abs(a - b) > 1e-9 for a, b in zip(found, weights)):
            return "failed: weights %s" % found, details
    for tree in trees:
        labels = sorted(unquoted(t.name) for t in tree.get_terminals())
        if labels != sorted(taxa):
            return "failed: labels %s" % labels, details
        details.append("%s weight=%s" % (tree.format("newick").strip(), tree.weight))
    return "ok", details


def main():
    lines = ["# Written by interchange_check.py with DendroPy %s and Biopython; do not edit." % dendropy.__version__]
    details = []
    for name, taxa in TAXA.items():
        for suffix in (".con", ".trprobs"):
            path = os.path.join(FILES, name + suffix)
            weights = WEIGHTS[name] if suffix == ".trprobs" else None
            for reader in ("dendropy", "biopython"):
                try:
                    if reader == "dendropy":
                        result, found = with_dendropy(path, taxa, weights)
                    else:
                        result, found = with_biopython(path, taxa, weights)
                except Exception as error:  # a reader that refuses the file
                    result, found = "failed: %s" % str(error).splitlines()[0], []
                lines.append("%s%s %s %s" % (name, suffix, reader, result))
                details += ["  %s%s %s: %s" % (name, suffix, reader, d) for d in found]
    with open(os.path.join(HERE, "interchange_check.txt"), "w") as f:
        f.write("\n".join(lines + details) + "\n")


if __name__ == "__main__":
    main()
