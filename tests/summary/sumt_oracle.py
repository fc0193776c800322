#!/usr/bin/python3
"""Independent bipartition statistics of the sumt test files, with DendroPy.

Writes the tree files of the sumt tests (the same rule as the test's own
writer in sumt_test.cpp) into tests/data/summary/, reads them back with
DendroPy, and writes sumt_oracle.txt: for every case the rows
"PART NUM PROB MEAN VAR" of every bipartition, where PART shows the taxa in
matrix order as "." and "*", the first taxon "." for unrooted trees, and
MEAN and VAR are the mean and sample variance of the positive branch lengths
(0 when there are fewer than two).

Run from the project root:  python3 tests/summary/sumt_oracle.py
"""
import os
import statistics

import dendropy

TAXA = ["Alpha", "Beta", "Gamma", "Delta", "Eps"]
DATA = os.path.join(os.path.dirname(__file__), "..", "data", "summary")

# Four unrooted topologies, each in the layout a run writes (root tip last)
# and in a foreign layout with a clade as third basal element; {k} is the
# length of edge k: 0-4 the tips of taxa 1-5, 5 and 6 the inner edges.
UNROOTED = [
    ("(1:{0},((2:{1},3:{2}):{5},4:{3}):{6},5:{4})", "(1:{0},5:{4},((2:{1},3:{2}):{5},4:{3}):{6})"),
    ("((1:{0},2:{1}):{5},(3:{2},4:{3}):{6},5:{4})", "(5:{4},(1:{0},2:{1}):{5},(3:{2},4:{3}):{6})"),
    ("(1:{0},(2:{1},(3:{2},4:{3}):{5}):{6},5:{4})", "(1:{0},5:{4},(2:{1},(3:{2},4:{3}):{5}):{6})"),
    ("(1:{0},(3:{2},(2:{1},5:{4}):{5}):{6},4:{3})", "(1:{0},4:{3},((2:{1},5:{4}):{5},3:{2}):{6})"),
]
UNROOTED_COUNTS = [40, 30, 20, 10]
ROOTED = ["((1,2),(3,(4,5)))", "(((1,2),3),(4,5))"]
ROOTED_COUNTS = [60, 40]


def mixed_order(counts):
    """Topology of each position: the list of topologies in blocks, read
    with a stride of 37 (coprime with 100)."""
    blocks = [t for t, c in enumerate(counts) for _ in range(c)]
    n = len(blocks)
    return [blocks[(p * 37) % n] for p in range(n)]


def length(i, j):
    return ((i * 7 + j * 13) % 17 + 1) / 100.0


def header(names=TAXA):
    text = "#NEXUS\n[ID: 1234567890]\nbegin trees;\n   translate\n"
    for i, name in enumerate(names):
        text += "      %2d %s%s\n" % (i + 1, name, ";" if i == len(names) - 1 else ",")
    return text


def unrooted_file(form):
    text = header()
    for i, t in enumerate(mixed_order(UNROOTED_COUNTS)):
        lengths = ["%f" % length(i, j) for j in range(7)]
        text += "   tree rep.%d = %s;\n" % (1 + 10 * i, UNROOTED[t][form].format(*lengths))
    return text + "end;\n"


def rooted_file():
    text = header()
    for i, t in enumerate(mixed_order(ROOTED_COUNTS)):
        text += "   tree rep.%d = %s;\n" % (1 + 10 * i, ROOTED[t])
    return text + "end;\n"


# Twelve taxa and 600 unrooted trees with lengths, each joined from the
# tips by pairs drawn with a linear congruential generator until three
# elements remain: thousands of distinct clades and pairs of clades.
MANY_TAXA = ["T%d" % (i + 1) for i in range(12)]
MANY_TREES = 600


def many_clades_file():
    text = header(MANY_TAXA)
    x = 20261227
    for i in range(MANY_TREES):
        elements = [str(t + 1) for t in range(len(MANY_TAXA))]
        k = 0
        while len(elements) > 3:
            pair = []
            for _ in range(2):
                x = (x * 1103515245 + 12345) % 2 ** 31
                pair.append("%s:%f" % (elements.pop(x % len(elements)), length(i, k)))
                k += 1
            elements.append("(%s,%s)" % tuple(pair))
        basal = []
        for e in elements:
            basal.append("%s:%f" % (e, length(i, k)))
            k += 1
        text += "   tree rep.%d = (%s);\n" % (1 + 10 * i, ",".join(basal))
    return text + "end;\n"


def statistics_of(path, pruned, rooted, names=TAXA):
    """{PART: [count, positive lengths]} over the trees of the file."""
    taxa = dendropy.TaxonNamespace(names)
    trees = dendropy.TreeList.get(path=path, schema="nexus", taxon_namespace=taxa,
                                  rooting="force-rooted" if rooted else "force-unrooted",
                                  preserve_underscores=True)
    kept = [t for t in names if t not in pruned]
    parts = {}
    for tree in trees:
        if pruned:
            tree.prune_taxa_with_labels(pruned, suppress_unifurcations=True)
        per_tree = {}
        for node in tree.postorder_node_iter():
            if node is tree.seed_node:
                continue
            if rooted and node.parent_node is tree.seed_node and len(tree.seed_node.child_nodes()) == 1:
                continue
            leaves = {leaf.taxon.label for leaf in node.leaf_iter()}
            inside = [t in leaves for t in kept]
            if not rooted and inside[0]:
                inside = [not x for x in inside]
            if all(inside) or not any(inside):
                continue
            key = "".join("*" if x else "." for x in inside)
            # An unrooted tree whose basal node keeps two children after
            # pruning has one branch there, cut in two.
            per_tree[key] = per_tree.get(key, 0.0) + (node.edge.length or 0.0)
        for key, value in per_tree.items():
            entry = parts.setdefault(key, [0, []])
            entry[0] += 1
            if value > 0:
                entry[1].append(value)
    return parts, len(trees)


def rows(parts, n):
    out = []
    for key, (count, lengths) in sorted(parts.items(), key=lambda kv: (-kv[1][0], kv[0])):
        mean = statistics.fmean(lengths) if lengths else 0.0
        var = statistics.variance(lengths) if len(lengths) > 1 else 0.0
        out.append("%s\t%d\t%.6f\t%.6f\t%.6f" % (key, count, count / n, mean, var))
    return out


def main():
    files = {
        "sumt_mixed.t": unrooted_file(0),
        "sumt_foreign.t": unrooted_file(1),
        "sumt_rooted.t": rooted_file(),
        "sumt_many_clades.t": many_clades_file(),
    }
    for name, text in files.items():
        with open(os.path.join(DATA, name), "w") as f:
            f.write(text)
    cases = [
        ("mixed", "sumt_mixed.t", [], False),
        ("foreign", "sumt_foreign.t", [], False),
        ("pruned_eps", "sumt_mixed.t", ["Eps"], False),
        ("pruned_alpha", "sumt_mixed.t", ["Alpha"], False),
        ("rooted", "sumt_rooted.t", [], True),
        ("many_clades", "sumt_many_clades.t", [], False, MANY_TAXA),
    ]
    with open(os.path.join(os.path.dirname(__file__), "sumt_oracle.txt"), "w") as out:
        out.write("# Written by sumt_oracle.py with DendroPy %s; do not edit.\n" % dendropy.__version__)
        for name, path, pruned, rooted, *names in cases:
            parts, n = statistics_of(os.path.join(DATA, path), pruned, rooted, *names)
            out.write("case %s\n" % name)
            for row in rows(parts, n):
                out.write(row + "\n")
            out.write("end\n")


if __name__ == "__main__":
    main()
