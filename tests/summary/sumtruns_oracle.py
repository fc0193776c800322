#!/usr/bin/python3
"""Independent statistics of sumt over several runs, for the sumtruns and
brlens tests.

Writes the tree files of those tests into tests/data/summary/runs/, reads
them back with DendroPy (bipartitions and their lengths per tree, pruned
taxa removed with their branches merged), applies with numpy the formulas
of the partition table to the counts and lengths, and writes
sumtruns_oracle.txt:

  case NAME                      one summary (a list of run files)
  part PART NUM PROB STDEV MEAN VAR PSRF NRUNS
  end
  trees NAME                     every sampled tree, in file order
  tree I PART=LENGTH ...
  end

PART shows the included taxa in matrix order as "." and "*", the first
taxon "." (the trees are unrooted). The length statistics use the positive
lengths only: MEAN and VAR over all runs; the within-run variance W pools
the runs' sums of squares over (positive lengths - runs with one), the
between-run variance B is the variance of the runs' mean lengths over the
runs that have one, and PSRF = sqrt((m + 1) / m * B / W + (n - 1) / n)
with m those runs and n the trees sampled per run; "N/A" when W is not
positive. STDEV is the sample standard deviation of the partition's
frequency across the runs (0 where a run lacks it); NRUNS counts the runs
that hold the partition.

Run from the project root:  /usr/bin/python3 tests/summary/sumtruns_oracle.py
"""
import os
from fractions import Fraction

import dendropy
import numpy

TAXA = ["Alpha", "Beta", "Gamma", "Delta", "Eps"]
DATA = os.path.join(os.path.dirname(__file__), "..", "data", "summary", "runs")
BURNIN = 10

# The topologies, with the translate keys 1-5 of the taxa.
T0 = "((2:0.2,5:0.5):0.04,(3:0.3,4:0.4):0.04,1:0.1)"
T1 = "(2:0.2,(3:0.3,(4:0.4,5:0.5):0.05):0.06,1:0.1)"
T2 = "(2:0.2,(4:0.4,(3:0.3,5:0.5):0.07):0.08,1:0.1)"
T3 = "((2:0.2,3:0.3):0.09,(4:0.4,5:0.5):0.01,1:0.1)"
T4 = "((2:0.2,4:0.4):0.02,(3:0.3,5:0.5):0.03,1:0.1)"


def interleave(blocks):
    """The trees of the blocks [(newick, count), ...] read with a stride of
    7 through their concatenation (coprime with the lengths used)."""
    flat = [t for t, c in blocks for _ in range(c)]
    n = len(flat)
    return [flat[(p * 7) % n] for p in range(n)]


def header():
    text = "#NEXUS\n[ID: 1234567890]\nbegin trees;\n   translate\n"
    for i, name in enumerate(TAXA):
        text += "      %2d %s%s\n" % (i + 1, name, ";" if i == len(TAXA) - 1 else ",")
    return text


def tree_file(trees):
    text = header()
    for i, t in enumerate(trees):
        text += "   tree rep.%d = %s;\n" % (1 + 10 * i, t)
    return text + "end;\n"


def zero_tree(inner23, inner45):
    return "((2:0.2,3:0.3):%f,(4:0.4,5:0.5):%f,1:0.1)" % (inner23, inner45)


FILES = {
    "run_a.t": tree_file([T0] * BURNIN + interleave([(T1, 20), (T2, 10), (T3, 10)])),
    "run_b.t": tree_file([T0] * BURNIN + interleave([(T1, 12), (T2, 8), (T4, 20)])),
    # A zero length of {Beta,Gamma} first or last in run 1; run 2 gives
    # {Delta,Eps} only zero lengths.
    "zero_first.t": tree_file([zero_tree(0.0, 0.1), zero_tree(0.2, 0.2), zero_tree(0.4, 0.3)]),
    "zero_last.t": tree_file([zero_tree(0.2, 0.1), zero_tree(0.4, 0.2), zero_tree(0.0, 0.3)]),
    "zero_run2.t": tree_file([zero_tree(0.3, 0.0), zero_tree(0.5, 0.0), zero_tree(0.1, 0.0)]),
}


def tree_partitions(path, burnin, pruned):
    """Per sampled tree {PART: length} over the taxa not pruned."""
    taxa = dendropy.TaxonNamespace(TAXA)
    trees = dendropy.TreeList.get(path=path, schema="nexus", taxon_namespace=taxa,
                                  rooting="force-unrooted", preserve_underscores=True)
    kept = [t for t in TAXA if t not in pruned]
    out = []
    for tree in list(trees)[burnin:]:
        if pruned:
            tree.prune_taxa_with_labels(pruned, suppress_unifurcations=True)
        parts = {}
        for node in tree.postorder_node_iter():
            if node is tree.seed_node:
                continue
            leaves = {leaf.taxon.label for leaf in node.leaf_iter()}
            inside = [t in leaves for t in kept]
            if inside[0]:
                inside = [not x for x in inside]
            if not any(inside):
                continue
            key = "".join("*" if x else "." for x in inside)
            # A basal node left with two children holds one branch cut in two.
            parts[key] = parts.get(key, 0.0) + (node.edge.length or 0.0)
        out.append(parts)
    return out


def summary_rows(runs):
    """The partition rows of runs (per run the list of per-tree dicts). The
    length statistics are exact (rational) up to the square roots, so that
    equal lengths give a variance of exactly 0."""
    R = len(runs)
    n = len(runs[0])
    N = R * n
    keys = sorted({k for run in runs for tree in run for k in tree})
    rows = []
    for key in keys:
        counts = numpy.array([sum(1 for tree in run if key in tree) for run in runs], dtype=float)
        lengths = [[Fraction(tree[key]) for tree in run if key in tree and tree[key] > 0] for run in runs]
        c = int(counts.sum())
        stdev = float(numpy.std(counts / n, ddof=1)) if R > 1 else 0.0
        positive = [x for run in lengths for x in run]
        mean = sum(positive) / len(positive) if positive else Fraction(0)
        var = sum((x - mean) ** 2 for x in positive) / (len(positive) - 1) if len(positive) > 1 else Fraction(0)
        held = [run for run in lengths if run]
        m = len(held)
        means = [sum(run) / len(run) for run in held]
        within = sum(sum((x - mu) ** 2 for x in run) for run, mu in zip(held, means))
        dof = len(positive) - m
        W = within / dof if dof > 0 else Fraction(0)
        B = sum((mu - sum(means) / m) ** 2 for mu in means) / (m - 1) if m > 1 else Fraction(0)
        psrf = "%.6f" % numpy.sqrt(float(Fraction(m + 1, m) * B / W + Fraction(n - 1, n))) if W > 0 else "N/A"
        nruns = int((counts > 0).sum())
        rows.append("part %s %d %.6f %.6f %.6f %.6f %s %d"
                    % (key, c, c / N, stdev, float(mean), float(var), psrf, nruns))
    return rows


def main():
    os.makedirs(DATA, exist_ok=True)
    for name, text in FILES.items():
        with open(os.path.join(DATA, name), "w") as f:
            f.write(text)
    # name, run files, burn-in, pruned taxa, whether the trees are listed
    cases = [
        ("runs", ["run_a.t", "run_b.t"], BURNIN, [], True),
        ("same", ["run_a.t", "run_a.t"], BURNIN, [], False),
        ("runs_no_beta", ["run_a.t", "run_b.t"], BURNIN, ["Beta"], True),
        ("zeros", ["zero_first.t", "zero_run2.t"], 0, [], False),
    ]
    with open(os.path.join(os.path.dirname(__file__), "sumtruns_oracle.txt"), "w") as out:
        out.write("# Written by sumtruns_oracle.py with DendroPy %s and numpy %s; do not edit.\n"
                  % (dendropy.__version__, numpy.__version__))
        for name, files, burnin, pruned, listed in cases:
            runs = [tree_partitions(os.path.join(DATA, f), burnin, pruned) for f in files]
            out.write("case %s\n" % name)
            for row in summary_rows(runs):
                out.write(row + "\n")
            out.write("end\n")
            if not listed:
                continue
            out.write("trees %s\n" % name)
            i = 0
            for run in runs:
                for tree in run:
                    i += 1
                    out.write("tree %d %s\n" % (i, " ".join("%s=%.6f" % kv for kv in sorted(tree.items()))))
            out.write("end\n")


if __name__ == "__main__":
    main()
