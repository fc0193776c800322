#!/usr/bin/env python3
"""The exact law of the Fitch length of a tree drawn from the uniform prior on
the 10,395 unrooted binary trees of eight taxa, for the eight-taxon fixtures of
the parsimony-guided moves.

With --write-fixtures it first writes the fixtures (simulated here under
Jukes-Cantor from a fixed seed). Without it, it reads them and prints, per
fixture, every Fitch length with the number of trees of that length, the mean
and the variance. The tests read the committed output, fitch_oracle.txt.

    python3 tests/proposals/fitch_oracle.py --write-fixtures
    python3 tests/proposals/fitch_oracle.py > tests/proposals/fitch_oracle.txt
"""
import os
import random
import sys
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data", "proposals")
TAXA = ["T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8"]
BITS = {"A": 1, "C": 2, "G": 4, "T": 8}


def simulate(nchar, seed):
    """Sites evolved under Jukes-Cantor on ((((T1,T2),T3),T4),((T5,T6),(T7,T8)))."""
    rng = random.Random(seed)
    tree = ("in", [("in", [("in", [("in", [("T1", 0.08), ("T2", 0.12)], 0.1), ("T3", 0.15)], 0.1),
                           ("T4", 0.2)], 0.05),
                   ("in", [("in", [("T5", 0.1), ("T6", 0.1)], 0.12), ("in", [("T7", 0.15), ("T8", 0.1)], 0.1)],
                    0.05)], 0.0)
    import math
    rows = {t: [] for t in TAXA}

    def evolve(node, state):
        name, rest = node[0], node[1]
        if name != "in":
            rows[name].append(state)
            return
        for child in rest:
            length = child[2] if child[0] == "in" else child[1]
            stay = 0.25 + 0.75 * math.exp(-4.0 / 3.0 * length)
            s = state if rng.random() < stay else rng.choice([x for x in "ACGT" if x != state])
            evolve(child if child[0] == "in" else (child[0], None), s)

    for _ in range(nchar):
        evolve(tree, rng.choice("ACGT"))
    return ["".join(rows[t]) for t in TAXA]


def three_informative():
    """Seven constant sites and three informative ones."""
    cols = ["A" * 8, "C" * 8, "G" * 8, "T" * 8, "A" * 8, "C" * 8, "G" * 8,
            "AAAACCCC", "AACCAACC", "ACGTACGT"]
    return ["".join(col[i] for col in cols) for i in range(8)]


def write_nexus(path, rows):
    with open(path, "w") as f:
        f.write("#NEXUS\nbegin data;\ndimensions ntax=8 nchar=%d;\nformat datatype=dna;\nmatrix\n" % len(rows[0]))
        for t, r in zip(TAXA, rows):
            f.write("%s %s\n" % (t, r))
        f.write(";\nend;\n")


def read_nexus(path):
    rows, inmatrix = [], False
    for line in open(path):
        line = line.strip()
        if line.lower() == "matrix":
            inmatrix = True
        elif line == ";":
            inmatrix = False
        elif inmatrix:
            rows.append(line.split()[1])
    return rows


def unrooted_trees(n):
    """All unrooted binary trees of taxa 0..n-1 as edge lists, by adding taxon
    k onto every edge of each tree of taxa 0..k-1."""
    trees = [[(0, n), (1, n), (2, n)]]
    for k in range(3, n):
        grown = []
        for edges in trees:
            for i, (a, b) in enumerate(edges):
                v = n + k - 2
                e = edges[:i] + edges[i + 1:] + [(a, v), (b, v), (k, v)]
                grown.append(e)
        trees = grown
    return trees


def fitch_length(edges, n, sets):
    adj = {}
    for a, b in edges:
        adj.setdefault(a, []).append(b)
        adj.setdefault(b, []).append(a)
    total = 0

    def down(v, parent):
        nonlocal total
        if v < n:
            return sets[v]
        kids = [down(c, v) for c in adj[v] if c != parent]
        s = kids[0]
        for other in kids[1:]:
            x = s & other
            if x == 0:
                x = s | other
                total += 1
            s = x
        return s

    # Rooted at taxon 0: its neighbour's set against taxon 0's.
    top = adj[0][0]
    s = down(top, 0)
    if s & sets[0] == 0:
        total += 1
    return total


def law(rows):
    trees = unrooted_trees(8)
    assert len(trees) == 10395
    counts = {}
    for edges in trees:
        length = 0
        for c in range(len(rows[0])):
            length += fitch_length(edges, 8, [BITS[r[c]] for r in rows])
        counts[length] = counts.get(length, 0) + 1
    return counts


def main():
    os.makedirs(DATA, exist_ok=True)
    fixtures = [("fitch8_signal.nex", lambda: simulate(60, 20261227)), ("fitch8_three.nex", three_informative)]
    if "--write-fixtures" in sys.argv:
        for name, make in fixtures:
            write_nexus(os.path.join(DATA, name), make())
        return
    for name, _ in fixtures:
        counts = law(read_nexus(os.path.join(DATA, name)))
        total = sum(counts.values())
        mean = Fraction(sum(k * v for k, v in counts.items()), total)
        var = Fraction(sum(k * k * v for k, v in counts.items()), total) - mean * mean
        print("fixture %s" % name)
        for k in sorted(counts):
            print("length %d trees %d" % (k, counts[k]))
        print("mean %.12f" % float(mean))
        print("variance %.12f" % float(var))


if __name__ == "__main__":
    main()
