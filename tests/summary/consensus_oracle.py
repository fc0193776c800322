#!/usr/bin/python3
"""Independent consensus trees and tree probabilities of the consensus and
tree-probability test files, with DendroPy.

Writes the data and tree files of the tests into
tests/data/summary/consensus/, reads the trees back with DendroPy and
writes consensus_oracle.txt. For every case:

  split PART COUNT PROB MEAN     every clade (unrooted: every non-trivial
                                 split) with its count, probability and the
                                 mean of its positive branch lengths
  tip NAME MEAN                  the mean positive length of a tip's branch
  majrule PART PROB MEAN         the clades of DendroPy's majority-rule
                                 consensus (consensus(min_freq=0.5))
  greedy PART PROB MEAN          the clades of its greedy consensus
                                 (consensus(min_freq=0), which adds splits
                                 by decreasing frequency when compatible)
  topology COUNT PART PART ...   the distinct topologies by decreasing count
  credible X SIZE                the size of the X % credible set: the
                                 smallest number of most probable topologies
                                 whose counts reach X % of all trees
                                 (whole-number comparison)

PART shows the taxa in matrix order as "." and "*"; for unrooted trees the
first taxon is ".". Run from the project root:
    /usr/bin/python3 tests/summary/consensus_oracle.py
"""
import os
import statistics

import dendropy

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data", "summary", "consensus")

TAXA5 = ["Alpha", "Beta", "Gamma", "Delta", "Eps"]
TAXA4 = ["Alpha", "Beta", "Gamma", "Delta"]
TAXA8 = ["Homo", "Pan-tro", "Gorilla", "12", "Pongo", "Hylobates", "Macaca", "Papio"]

T1 = "(2:.2,(3:.3,(4:.4,5:.5):.05):.06,1:.1)"
T2 = "(2:.2,(4:.4,(3:.3,5:.5):.07):.08,1:.1)"
T3 = "((2:.2,3:.3):.09,(4:.4,5:.5):.01,1:.1)"
T4 = "((2:.2,4:.4):.02,(3:.3,5:.5):.03,1:.1)"
A = "((2,3),(4,5),1)"
B = "((2,4),(3,5),1)"
C = "((2,5),(3,4),1)"
D = "(2,(3,(4,5)),1)"
E = "(3,(2,(4,5)),1)"

# name: (taxa, [(tree, count)], rooted)
CASES = {
    "five": (TAXA5, [(T1, 40), (T2, 30), (T3, 20), (T4, 10)], False),
    "skip": (TAXA5, [(T3, 31), (T1, 29), (T4, 40)], False),
    "tie": (TAXA5, [(T3, 50), (T4, 50)], False),
    "star": (TAXA5, [("((2:.2,3:.3):.09,(4:.4,5:.5):.01,1:.1)", 34),
                     ("((2:.2,4:.4):.02,(3:.3,5:.5):.03,1:.1)", 33),
                     ("((2:.2,5:.5):.04,(3:.3,4:.4):.06,1:.1)", 33)], False),
    "rooted": (TAXA4, [("((1,2),(3,4))", 60), ("(((1,2),3),4)", 40)], True),
    "sets532": (TAXA5, [(A, 5), (B, 3), (C, 2)], False),
    "sets60": (TAXA5, [(A, 60), (B, 30), (C, 5), (D, 4), (E, 1)], False),
    "one": (TAXA5, [(D, 20)], False),
    "names8": (TAXA8, [("(1:.1,((2:.2,3:.3):.05,(4:.4,5:.5):.06):.07,((6:.6,7:.7):.08,8:.8):.09)", 10),
                       ("(1:.1,((2:.2,4:.4):.05,(3:.3,5:.5):.06):.07,((6:.6,7:.7):.08,8:.8):.09)", 6),
                       ("(1:.1,(2:.2,(3:.3,(4:.4,5:.5):.06):.05):.07,(6:.6,(7:.7,8:.8):.08):.09)", 4)], False),
}


def mixed_order(counts):
    """Topology of each position: the topologies in blocks, read with a
    stride of 37."""
    blocks = [t for t, c in enumerate(counts) for _ in range(c)]
    n = len(blocks)
    return [blocks[(p * 37) % n] for p in range(n)]


def nexus_name(name):
    if all(c.isalnum() and c.isascii() or c in "_." for c in name):
        return name
    return "'" + name.replace("'", "''") + "'"


def data_file(taxa):
    text = "#NEXUS\nbegin data;\ndimensions ntax=%d nchar=4;\nformat datatype=dna;\nmatrix\n" % len(taxa)
    for name in taxa:
        text += "%s ACGT\n" % name
    return text + ";\nend;\n"


def tree_file(taxa, trees):
    text = "#NEXUS\n[ID: 1234567890]\nbegin trees;\n   translate\n"
    for i, name in enumerate(taxa):
        text += "      %2d %s%s\n" % (i + 1, nexus_name(name), ";" if i == len(taxa) - 1 else ",")
    order = mixed_order([c for _, c in trees])
    for i, t in enumerate(order):
        text += "   tree rep.%d = %s;\n" % (1 + 10 * i, trees[t][0])
    return text + "end;\n"


def part_of(leaves, taxa, rooted):
    inside = [t in leaves for t in taxa]
    if not rooted and inside[0]:
        inside = [not x for x in inside]
    return "".join("*" if x else "." for x in inside)


def clades(tree, taxa, rooted):
    """{PART: length} of the non-trivial clades of a tree, and {taxon: length}."""
    parts, tips = {}, {}
    for node in tree.postorder_node_iter():
        if node is tree.seed_node:
            continue
        leaves = {leaf.taxon.label for leaf in node.leaf_iter()}
        length = node.edge.length or 0.0
        if len(leaves) == 1:
            tips[next(iter(leaves))] = length
            continue
        if not rooted and len(leaves) == len(taxa) - 1:
            (missing,) = set(taxa) - leaves
            tips[missing] = length
            continue
        if len(leaves) >= len(taxa) - (0 if rooted else 1):
            continue
        parts[part_of(leaves, taxa, rooted)] = length
    return parts, tips


def mean(values):
    positive = [v for v in values if v > 0]
    return statistics.fmean(positive) if positive else 0.0


def case_lines(name, taxa, trees, rooted):
    path = os.path.join(DATA, name + ".t")
    namespace = dendropy.TaxonNamespace(taxa)
    read = dendropy.TreeList.get(path=path, schema="nexus", taxon_namespace=namespace,
                                 rooting="force-rooted" if rooted else "force-unrooted",
                                 preserve_underscores=True)
    n = len(read)
    counts, lengths, tip_lengths, topologies = {}, {}, {}, {}
    for tree in read:
        parts, tips = clades(tree, taxa, rooted)
        for part, length in parts.items():
            counts[part] = counts.get(part, 0) + 1
            lengths.setdefault(part, []).append(length)
        for taxon, length in tips.items():
            tip_lengths.setdefault(taxon, []).append(length)
        key = tuple(sorted(parts))
        topologies[key] = topologies.get(key, 0) + 1

    lines = ["case " + name]
    for part in sorted(counts, key=lambda p: (-counts[p], p)):
        lines.append("split %s %d %.6f %.6f" % (part, counts[part], counts[part] / n, mean(lengths[part])))
    for taxon in taxa:
        lines.append("tip %s %.6f" % (taxon, mean(tip_lengths[taxon])))
    for label, min_freq in (("majrule", 0.5), ("greedy", 0.0)):
        consensus = read.consensus(min_freq=min_freq)
        parts, _ = clades(consensus, taxa, rooted)
        for part in sorted(parts, key=lambda p: (-counts[p], p)):
            lines.append("%s %s %.6f %.6f" % (label, part, counts[part] / n, mean(lengths[part])))
    ranked = sorted(topologies.items(), key=lambda kv: -kv[1])
    for key, count in ranked:
        lines.append("topology %d %s" % (count, " ".join(key)))
    for x in (50, 90, 95, 99):
        cumulative, size = 0, 0
        for _, count in ranked:
            cumulative += count
            size += 1
            if 100 * cumulative >= x * n:
                break
        lines.append("credible %d %d" % (x, size))
    lines.append("end")
    return lines


def main():
    os.makedirs(DATA, exist_ok=True)
    out = ["# Written by consensus_oracle.py with DendroPy %s; do not edit." % dendropy.__version__]
    for name, (taxa, trees, rooted) in CASES.items():
        with open(os.path.join(DATA, name + ".nex"), "w") as f:
            f.write(data_file(taxa))
        with open(os.path.join(DATA, name + ".t"), "w") as f:
            f.write(tree_file(taxa, trees))
        out += case_lines(name, taxa, trees, rooted)
    with open(os.path.join(HERE, "consensus_oracle.txt"), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
