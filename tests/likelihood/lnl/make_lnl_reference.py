#!/usr/bin/python3
"""Writes lnl_reference.txt: the log likelihood of prot20x500.nex on its true
tree under every fixed amino-acid model with four gamma categories of shape
0.5, computed independently of the program with NumPy and SciPy.

Run once (needs python3-numpy and python3-scipy); the tests read the
committed table, so the build never needs Python.

How each value is made, from the copied files only:
- the alignment prot20x500.nex and its true tree prot20x500.tree (rooted; the
  two branches at the root are joined into one, which leaves the likelihood of
  a reversible model unchanged);
- the exchangeabilities of aa-models/<model>.txt (lower triangle, row by row)
  and the frequencies as the program stores them: the published ones, except
  WAG's L and M, which the program's table holds as 0.0862097 and
  0.01950273; every set divided by its sum;
- Q_ij = s_ij pi_j, scaled to mean rate 1 (Poisson: 1/19 everywhere off the
  diagonal, equal frequencies); Equalin: Q_ij = pi_j with the frequencies of
  the row, scaled the same way;
- the four gamma categories of shape 0.5 with their mean rates, each with
  probability 1/4;
- P(t) = expm(Q t r) by scipy.linalg.expm (Pade approximation, no eigen
  decomposition), and Felsenstein's pruning over every site in double
  precision.

Checked once against IQ-TREE 2.0.7 (Debian), "-te TREE -blfix -m MODEL+G4{0.5}":
Poisson, JTT, mtMAM, WAG, rtREV and BLOSUM62 agree within 1e-4, Dayhoff
within 7e-4; mtREV and cpREV within 1e-4 once they are given these
frequencies with "+F{...}"; IQ-TREE's VT is another version of that model
(-8842.5 against -8923.8 here).

Each line: <label> <lnL> followed by the prset and lset settings of the run.
The unrooted tree, in the taxon names of the file, is written as a comment.
"""
import math
import os
import re

import numpy as np
from scipy import linalg, special, stats

HERE = os.path.dirname(os.path.abspath(__file__))
AA = "ARNDCQEGHILKMFPSTWYV"
SHAPE = 0.5
NCAT = 4


def read_numbers(path):
    nums = []
    with open(path) as fh:
        for line in fh:
            nums.extend(float(t) for t in line.split("#", 1)[0].split())
    return nums


def read_model(name):
    nums = read_numbers(os.path.join(HERE, "aa-models", name + ".txt"))
    assert len(nums) == 210
    s = np.zeros((20, 20))
    pos = 0
    for i in range(1, 20):
        for j in range(i):
            s[i, j] = s[j, i] = nums[pos]
            pos += 1
    pi = np.array(nums[190:])
    if name == "wag":
        pi[AA.index("L")] = 0.0862097
        pi[AA.index("M")] = 0.01950273
    return s, pi / pi.sum()


def scaled_q(s, pi):
    q = s * pi[np.newaxis, :]
    np.fill_diagonal(q, 0.0)
    q /= np.sum(pi[:, np.newaxis] * q)
    np.fill_diagonal(q, -q.sum(axis=1))
    return q


def gamma_mean_rates(alpha, k):
    """Mean rates of k equally probable categories of Gamma(alpha, alpha)."""
    cuts = [stats.gamma.ppf(i / k, alpha, scale=1.0 / alpha) for i in range(1, k)]
    lower = [0.0] + cuts
    upper = cuts + [np.inf]
    rates = []
    for a, b in zip(lower, upper):
        pa = special.gammainc(alpha + 1.0, a * alpha)
        pb = 1.0 if b == np.inf else special.gammainc(alpha + 1.0, b * alpha)
        rates.append((pb - pa) * k)
    return np.array(rates)


def read_alignment():
    text = open(os.path.join(HERE, "prot20x500.nex")).read()
    block = text[text.index("matrix") + len("matrix"):]
    block = block[:block.index(";")]
    seqs = {}
    for line in block.strip().splitlines():
        name, seq = line.split()
        seqs[name] = seq
    return seqs


def parse_newick(text):
    """Nested lists: a tip is (name, length), an interior node (children, length)."""
    pos = 0

    def node():
        nonlocal pos
        if text[pos] == "(":
            pos += 1
            children = [node()]
            while text[pos] == ",":
                pos += 1
                children.append(node())
            assert text[pos] == ")"
            pos += 1
            label = children
        else:
            m = re.match(r"[^:,()]+", text[pos:])
            label = m.group(0)
            pos += len(label)
        length = 0.0
        if pos < len(text) and text[pos] == ":":
            m = re.match(r":([0-9.eE+-]+)", text[pos:])
            length = float(m.group(1))
            pos += len(m.group(0))
        return [label, length]

    return node()


def unroot(tree):
    """Joins the two branches at a bifurcating root: the root then has the
    children of one root child and that child's sibling, whose branch becomes
    the sum of the two."""
    children = tree[0]
    assert len(children) == 2
    a, b = children
    if isinstance(a[0], list):
        return [a[0] + [[b[0], a[1] + b[1]]], 0.0]
    return [b[0] + [[a[0], a[1] + b[1]]], 0.0]


def newick(node, top=True):
    label, length = node
    if isinstance(label, list):
        s = "(" + ",".join(newick(c, False) for c in label) + ")"
    else:
        s = label
    return s + ";" if top else s + ":%.8f" % length


def lnl(tree, seqs, q, pi, rates):
    names = list(seqs)
    nsites = len(seqs[names[0]])
    states = {n: np.array([AA.index(c) for c in seqs[n]]) for n in names}
    total = np.zeros(nsites)
    for r in rates:
        def partial(node):
            label, _ = node
            if not isinstance(label, list):
                cl = np.zeros((nsites, 20))
                cl[np.arange(nsites), states[label]] = 1.0
                return cl
            cl = np.ones((nsites, 20))
            for child in label:
                p = linalg.expm(q * child[1] * r)
                cl *= partial(child) @ p.T
            return cl
        root = partial(tree)
        total += (root @ pi) / len(rates)
    return float(np.sum(np.log(total)))


def main():
    seqs = read_alignment()
    rooted = parse_newick(open(os.path.join(HERE, "prot20x500.tree")).read().strip().rstrip(";"))
    tree = unroot(rooted)
    rates = gamma_mean_rates(SHAPE, NCAT)
    common = "lset rates=gamma ngammacat=4; prset shapepr=fixed(0.5)"

    rows = []
    # Poisson: equal rates and frequencies.
    s = np.ones((20, 20))
    pi = np.full(20, 0.05)
    q = np.full((20, 20), 1.0 / 19.0)
    np.fill_diagonal(q, -1.0)
    rows.append(("Poisson", lnl(tree, seqs, q, pi, rates), "aamodelpr=fixed(poisson)"))
    for keyword, name in [("Jones", "jones"), ("Dayhoff", "dayhoff"), ("Mtrev", "mtrev"),
                          ("Mtmam", "mtmam"), ("Wag", "wag"), ("Rtrev", "rtrev"),
                          ("Cprev", "cprev"), ("Vt", "vt"), ("Blosum", "blosum")]:
        s, pi = read_model(name)
        rows.append((keyword, lnl(tree, seqs, scaled_q(s, pi), pi, rates),
                     "aamodelpr=fixed(%s)" % keyword.lower()))

    # Equalin with the observed frequencies of the matrix (it has no
    # ambiguous entries, so they are plain counts) ...
    counts = np.zeros(20)
    for seq in seqs.values():
        for c in seq:
            counts[AA.index(c)] += 1
    pi = counts / counts.sum()
    rows.append(("Equalin-empirical", lnl(tree, seqs, scaled_q(np.ones((20, 20)), pi), pi, rates),
                 "aamodelpr=fixed(equalin) statefreqpr=fixed(empirical)"))
    # ... and with frequencies given by the user.
    user = np.array([0.08, 0.05, 0.04, 0.05, 0.02, 0.04, 0.06, 0.07, 0.02, 0.06,
                     0.09, 0.06, 0.02, 0.04, 0.05, 0.07, 0.06, 0.01, 0.03, 0.08])
    assert abs(user.sum() - 1.0) < 1e-12
    rows.append(("Equalin-user", lnl(tree, seqs, scaled_q(np.ones((20, 20)), user), user, rates),
                 "aamodelpr=fixed(equalin) statefreqpr=fixed(" + ",".join("%g" % x for x in user) + ")"))

    with open(os.path.join(HERE, "lnl_reference.txt"), "w") as out:
        out.write("# Made by make_lnl_reference.py with NumPy %s and SciPy; do not edit by hand.\n"
                  % np.__version__)
        out.write("# Data: prot20x500.nex, its true tree unrooted (the root's two branches joined):\n")
        out.write("# tree " + newick(tree) + "\n")
        out.write("# Every row: %s; and the row's own prset settings.\n" % common)
        out.write("# gamma mean rates: " + " ".join(repr(float(r)) for r in rates) + "\n")
        out.write("# label lnL settings\n")
        for label, value, settings in rows:
            out.write("%s %.10f %s\n" % (label, value, settings))


if __name__ == "__main__":
    main()
