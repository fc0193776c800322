#!/usr/bin/env python3
"""The simulated DNA sets of the likelihood benchmark.

A Yule tree (birth rate 1) scaled to a root height of 0.5, and sites
evolved along it under GTR+G4: exchangeabilities AC AG AT CG CT GT
1.2 4.5 0.9 1.1 5.2 1, frequencies A C G T 0.3 0.2 0.22 0.28, gamma
shape 0.5 with four categories of equal probability at their mean rates.
Every set has its own fixed seed, so the files are the same on every
machine.

    make_bench_data.py OUTDIR          writes dna50x5000.{nex,tree}
                                       and dna200x2000.{nex,tree}
"""
import math
import os
import random
import sys

EXCHANGE = [1.2, 4.5, 0.9, 1.1, 5.2, 1.0]     # AC AG AT CG CT GT
FREQS = [0.3, 0.2, 0.22, 0.28]
SHAPE = 0.5
NUCS = "ACGT"
SETS = [("dna50x5000", 50, 5000, 50005000), ("dna200x2000", 200, 2000, 200002000)]


def lower_gamma_regularized(s, x):
    """P(s, x) by its series; fine for the small x met here."""
    if x <= 0.0:
        return 0.0
    term = 1.0 / s
    total = term
    n = 1
    while term > total * 1e-17 and n < 5000:
        term *= x / (s + n)
        total += term
        n += 1
    return total * math.exp(-x + s * math.log(x) - math.lgamma(s))


def gamma_quantile(p, shape):
    """Quantile of Gamma(shape, rate shape) by bisection."""
    lo, hi = 0.0, 100.0
    for _ in range(200):
        mid = 0.5 * (lo + hi)
        if lower_gamma_regularized(shape, mid * shape) < p:
            lo = mid
        else:
            hi = mid
    return 0.5 * (lo + hi)


def category_means(shape, k):
    """The mean rate of each of k equally probable gamma categories."""
    cuts = [0.0] + [gamma_quantile(i / k, shape) for i in range(1, k)] + [math.inf]
    rates = []
    for i in range(k):
        upper = 1.0 if cuts[i + 1] == math.inf else lower_gamma_regularized(shape + 1, cuts[i + 1] * shape)
        lower = lower_gamma_regularized(shape + 1, cuts[i] * shape)
        rates.append(k * (upper - lower))
    return rates


def gtr_q():
    r = [[0.0] * 4 for _ in range(4)]
    pairs = [(0, 1), (0, 2), (0, 3), (1, 2), (1, 3), (2, 3)]
    for (i, j), x in zip(pairs, EXCHANGE):
        r[i][j] = r[j][i] = x
    q = [[r[i][j] * FREQS[j] if i != j else 0.0 for j in range(4)] for i in range(4)]
    for i in range(4):
        q[i][i] = -sum(q[i])
    mean = -sum(FREQS[i] * q[i][i] for i in range(4))
    return [[x / mean for x in row] for row in q]


def mat_mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(4)) for j in range(4)] for i in range(4)]


def expm(q, t):
    """exp(Qt) by scaling, a Taylor series and squaring."""
    a = [[x * t for x in row] for row in q]
    norm = max(sum(abs(x) for x in row) for row in a)
    squarings = max(0, int(math.ceil(math.log2(norm / 0.25))) if norm > 0.25 else 0)
    a = [[x / 2 ** squarings for x in row] for row in a]
    result = [[1.0 if i == j else 0.0 for j in range(4)] for i in range(4)]
    term = [row[:] for row in result]
    for n in range(1, 30):
        term = [[x / n for x in row] for row in mat_mul(term, a)]
        result = [[result[i][j] + term[i][j] for j in range(4)] for i in range(4)]
    for _ in range(squarings):
        result = mat_mul(result, result)
    return result


class Node:
    def __init__(self, name=None):
        self.name = name
        self.children = []
        self.length = 0.0
        self.height = 0.0


def yule_tree(n, rng):
    """A Yule tree of n tips, root height 0.5."""
    root = Node()
    root.height = 0.0          # time from the root, scaled below
    lineages = []
    for _ in range(2):
        child = Node()
        child.birth = 0.0
        root.children.append(child)
        lineages.append(child)
    time = 0.0
    while len(lineages) < n:
        time += rng.expovariate(len(lineages))
        node = lineages.pop(rng.randrange(len(lineages)))
        node.split = time
        for _ in range(2):
            child = Node()
            child.birth = time
            node.children.append(child)
            lineages.append(child)
    time += rng.expovariate(len(lineages))
    scale = 0.5 / time
    counter = [0]
    width = len(str(n))

    def finish(node, birth):
        end = getattr(node, "split", time)
        node.length = (end - birth) * scale
        if not node.children:
            counter[0] += 1
            node.name = "t%0*d" % (width, counter[0])
        for c in node.children:
            finish(c, end)

    for c in root.children:
        finish(c, 0.0)
    return root


def newick(node):
    if not node.children:
        return "%s:%.8f" % (node.name, node.length)
    inner = ",".join(newick(c) for c in node.children)
    return "(%s)" % inner if node.length == 0.0 and not hasattr(node, "birth") else "(%s):%.8f" % (inner,
                                                                                                  node.length)


def draw(probs, rng):
    u = rng.random()
    acc = 0.0
    for i, p in enumerate(probs):
        acc += p
        if u < acc:
            return i
    return len(probs) - 1


def simulate(root, nchar, rng):
    q = gtr_q()
    rates = category_means(SHAPE, 4)
    seqs = {}
    branches = []

    def collect(node):
        for c in node.children:
            branches.append(c)
            collect(c)

    collect(root)
    matrices = {id(b): [expm(q, b.length * r) for r in rates] for b in branches}
    for site in range(nchar):
        cat = rng.randrange(4)

        def down(node, state):
            if not node.children:
                seqs.setdefault(node.name, []).append(NUCS[state])
                return
            for c in node.children:
                down(c, draw(matrices[id(c)][cat][state], rng))

        down(root, draw(FREQS, rng))
    return seqs


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    sys.setrecursionlimit(10000)
    for name, ntax, nchar, seed in SETS:
        rng = random.Random(seed)
        tree = yule_tree(ntax, rng)
        seqs = simulate(tree, nchar, rng)
        with open(os.path.join(out, name + ".tree"), "w") as f:
            f.write(newick(tree) + ";\n")
        with open(os.path.join(out, name + ".nex"), "w") as f:
            f.write("#NEXUS\nbegin data;\n  dimensions ntax=%d nchar=%d;\n" % (ntax, nchar))
            f.write("  format datatype=dna gap=- missing=?;\n  matrix\n")
            for taxon in sorted(seqs):
                f.write("  %s  %s\n" % (taxon, "".join(seqs[taxon])))
            f.write("  ;\nend;\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
