#!/usr/bin/python3
"""Independent tree distances and split counts of the comparetree test files,
with DendroPy.

Writes the tree files of the comparetree tests (the same rule as the test's
own writer in comparetree_files.h) into tests/data/summary/comparetree/
(except the two long files of 1250 trees, which only go to a scratch
directory), reads them back with DendroPy, and writes comparetree_oracle.txt.
For every case, after the burn-in of both files and with the deleted taxa
pruned from the trees:
  "pair I RF WRF WRFS" for the I-th pair of kept trees (I from 1), RF the
      symmetric difference, WRF the weighted Robinson-Foulds distance on the
      edge lengths and WRFS the same on lengths divided by the tree length
      (trees without lengths give "pair I RF");
  "split PART N1 N2" for every split whose count over both files is at least
      0.05 of the kept trees of both, PART showing the taxa in matrix order as
      "." and "*" (the side away from the first taxon for unrooted trees, the
      clade for rooted ones), N1 and N2 the number of kept trees of each file
      that hold it.

Run from the project root:  /usr/bin/python3 tests/summary/comparetree_oracle.py
"""
import os
import tempfile

import dendropy
from dendropy.calculate import treecompare

TAXA = ["Alpha", "Beta", "Gamma", "Delta", "Eps"]
HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data", "summary", "comparetree")

# Unrooted topologies as a run writes them; {k} is the length of edge k:
# 0-4 the tips of taxa 1-5, 5 and 6 the inner edges.
UNROOTED = [
    "(1:{0},2:{1},(3:{2},(4:{3},5:{4}):{5}):{6})",
    "(1:{0},(2:{1},3:{2}):{5},(4:{3},5:{4}):{6})",
    "(1:{0},(2:{1},(3:{2},4:{3}):{5}):{6},5:{4})",
    "((1:{0},3:{2}):{5},(2:{1},5:{4}):{6},4:{3})",
]
ROOTED = ["((1,2),(3,(4,5)))", "(((1,2),3),(4,5))", "((1,(2,3)),(4,5))"]
T1_LENGTHS = [0.1, 0.2, 0.3, 0.4, 0.5, 0.05, 0.06]
T3_LENGTHS = [0.1, 0.2, 0.3, 0.4, 0.5, 0.09, 0.01]


def header():
    text = "#NEXUS\n[ID: 1234567890]\nbegin trees;\n   translate\n"
    for i, name in enumerate(TAXA):
        text += "      %2d %s%s\n" % (i + 1, name, ";" if i + 1 == len(TAXA) else ",")
    return text


def tree_line(i, newick):
    return "   tree rep.%d = %s;\n" % (1 + 10 * i, newick)


def fill(form, lengths):
    return form.format(*["%f" % x for x in lengths])


def fixed_file(topologies):
    """Trees of the given topologies (0 = T1, 1 = T3) with their fixed lengths."""
    text = header()
    for i, t in enumerate(topologies):
        text += tree_line(i, fill(UNROOTED[t], T1_LENGTHS if t == 0 else T3_LENGTHS))
    return text + "end;\n"


def varied_file(n, a, b):
    """n unrooted trees of varied topologies and lengths."""
    text = header()
    for k in range(n):
        t = (a * k + b + k // 3) % 4
        lengths = [((a * k + 7 * j + b) % 19 + 1) / 100.0 for j in range(7)]
        text += tree_line(k, fill(UNROOTED[t], lengths))
    return text + "end;\n"


def rooted_file(n, a, b):
    """n rooted trees without lengths."""
    text = header()
    for k in range(n):
        text += tree_line(k, ROOTED[(a * k + b) % 3])
    return text + "end;\n"


FILES = {
    "basic1.t": fixed_file([0] * 10),
    "basic2.t": fixed_file([1] * 10),
    "varied1.t": varied_file(30, 3, 1),
    "varied2.t": varied_file(24, 5, 2),
    "rooted1.t": rooted_file(20, 1, 0),
    "rooted2.t": rooted_file(16, 2, 1),
}
LONG_FILES = {
    "long1.t": varied_file(1250, 3, 1),
    "long2.t": varied_file(1250, 5, 2),
}
# name, file 1, file 2, burn-in, rooted, the taxa deleted from the trees
CASES = [
    ("basic", "basic1.t", "basic2.t", 0, False, []),
    ("varied", "varied1.t", "varied2.t", 4, False, []),
    ("self", "varied1.t", "varied1.t", 0, False, []),
    ("rooted", "rooted1.t", "rooted2.t", 2, True, []),
    ("long", "long1.t", "long2.t", 0, False, []),
    ("pruned", "varied1.t", "varied2.t", 0, False, ["Eps"]),
]


def read_trees(path, tns, rooted, burnin, deleted):
    trees = dendropy.TreeList.get(path=path, schema="nexus", taxon_namespace=tns,
                                  rooting="force-rooted" if rooted else "force-unrooted")
    trees = list(trees)[burnin:]
    for t in trees:
        if deleted:
            # The lengths of the two edges that meet where a tip was cut add up.
            t.prune_taxa_with_labels(deleted, suppress_unifurcations=True)
    return trees


def split_strings(tree, rooted, taxa):
    """The split of every edge below a node (tips included), as a string."""
    out = []
    for node in tree.postorder_node_iter():
        if node.parent_node is None:
            continue
        below = {leaf.taxon.label for leaf in node.leaf_iter()}
        if not rooted and "Alpha" in below:
            below = set(taxa) - below
        out.append("".join("*" if name in below else "." for name in taxa))
    return out


def scaled_copy(tree):
    copy = tree.clone(depth=1)
    total = sum(e.length for e in copy.postorder_edge_iter() if e.length is not None)
    for e in copy.postorder_edge_iter():
        if e.length is not None:
            e.length = e.length / total
    return copy


def main():
    os.makedirs(DATA, exist_ok=True)
    for name, text in FILES.items():
        with open(os.path.join(DATA, name), "w") as f:
            f.write(text)
    scratch = tempfile.mkdtemp()
    paths = {name: os.path.join(DATA, name) for name in FILES}
    for name, text in LONG_FILES.items():
        paths[name] = os.path.join(scratch, name)
        with open(paths[name], "w") as f:
            f.write(text)

    lines = []
    for case, file1, file2, burnin, rooted, deleted in CASES:
        tns = dendropy.TaxonNamespace(TAXA)
        trees1 = read_trees(paths[file1], tns, rooted, burnin, deleted)
        trees2 = read_trees(paths[file2], tns, rooted, burnin, deleted)
        taxa = [name for name in TAXA if name not in deleted]
        lines.append("case " + case)
        for i, (a, b) in enumerate(zip(trees1, trees2)):
            rf = treecompare.symmetric_difference(a, b)
            if rooted:
                lines.append("pair %d %d" % (i + 1, rf))
                continue
            wrf = treecompare.weighted_robinson_foulds_distance(a, b, edge_weight_attr="length")
            wrfs = treecompare.weighted_robinson_foulds_distance(scaled_copy(a), scaled_copy(b),
                                                                 edge_weight_attr="length")
            lines.append("pair %d %d %.9f %.9f" % (i + 1, rf, wrf, wrfs))
        counts = {}
        for f, trees in enumerate((trees1, trees2)):
            for t in trees:
                for s in set(split_strings(t, rooted, taxa)):
                    counts.setdefault(s, [0, 0])[f] += 1
        kept = len(trees1) + len(trees2)
        for s in sorted(counts):
            n1, n2 = counts[s]
            if (n1 + n2) / kept >= 0.05:
                lines.append("split %s %d %d" % (s, n1, n2))
        lines.append("end")
    with open(os.path.join(HERE, "comparetree_oracle.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
