#!/usr/bin/python3
"""Initial log likelihoods of the autocorrelated gamma model, independent of
the program: F81 site likelihoods per gamma category by pruning in double
precision, the category transition matrix from the bivariate normal
distribution of SciPy, and the forward algorithm of the hidden Markov chain
over the included sites in matrix order (stationary start 1/K, the d-th
power of the matrix across a distance d, a fresh start after a data break).

Writes adgamma/reference.txt, one "row" line per case: label, value, then
the commands of the case. Run from this folder with Debian's python3
(python3-numpy, python3-scipy): /usr/bin/python3 make_adgamma_reference.py
"""
import os
import re

import numpy as np
from scipy.stats import gamma, multivariate_normal, norm
from scipy.special import gammainc

HERE = os.path.dirname(os.path.abspath(__file__))
K = 4
SHAPE = 0.5
RHO = 0.6
TREE = ("((t1:0.05,t2:0.12):0.03,t3:0.2,((t4:0.08,t5:0.1):0.06,t6:0.15):0.04);")
DNA = {"A": "A", "C": "C", "G": "G", "T": "T", "R": "AG", "Y": "CT", "N": "ACGT", "?": "ACGT", "-": "ACGT"}


def read_matrix(path):
    text = re.sub(r"\[[^\]]*\]", "", open(path).read())
    body = re.search(r"matrix(.*?);", text, re.S).group(1)
    rows = {}
    for line in body.strip().splitlines():
        name, cells = line.split()
        rows[name] = [np.array([1.0 if s in DNA[c] else 0.0 for s in "ACGT"]) for c in cells]
    return rows


def parse_tree(text):
    """(children, length) nodes; a tip is (name, length)."""
    pos = 0
    text = text.strip().rstrip(";")

    def node():
        nonlocal pos
        if text[pos] == "(":
            pos += 1
            kids = [node()]
            while text[pos] == ",":
                pos += 1
                kids.append(node())
            pos += 1
            name = None
        else:
            m = re.match(r"[^:,()]+", text[pos:])
            name = m.group(0)
            pos += m.end()
            kids = None
        length = 0.0
        if pos < len(text) and text[pos] == ":":
            m = re.match(r":([0-9.eE+-]+)", text[pos:])
            length = float(m.group(1))
            pos += m.end()
        return (name, kids, length)
    return node()


def gamma_rates(shape, k):
    """Mean rate of each of k equal-probability categories, mean 1."""
    bounds = [gamma.ppf(i / k, shape, scale=1.0 / shape) for i in range(1, k)]
    cum = [0.0] + [gammainc(shape + 1, b * shape) for b in bounds] + [1.0]
    return np.array([(cum[i + 1] - cum[i]) * k for i in range(k)])


def category_matrix(rho, k):
    """P(category j at the next site | category i), categories cut from
    standard normals of correlation rho at their k-quantiles."""
    cuts = [-np.inf] + [norm.ppf(i / k) for i in range(1, k)] + [np.inf]
    mvn = multivariate_normal(mean=[0, 0], cov=[[1, rho], [rho, 1]])

    def cdf(x, y):
        x, y = min(x, 12.0), min(y, 12.0)
        if x == -np.inf or y == -np.inf:
            return 0.0
        return mvn.cdf([x, y])
    m = np.zeros((k, k))
    for i in range(k):
        for j in range(k):
            m[i, j] = (cdf(cuts[i + 1], cuts[j + 1]) - cdf(cuts[i], cuts[j + 1]) - cdf(cuts[i + 1], cuts[j]) +
                       cdf(cuts[i], cuts[j]))
    return m / m.sum(axis=1, keepdims=True)


def f81(pi, t):
    beta = 1.0 / (1.0 - np.sum(pi * pi))
    e = np.exp(-beta * t)
    return np.outer(np.ones(4), pi) * (1 - e) + np.eye(4) * e


def partial(node, site, rows, pi, rate):
    name, kids, _ = node
    if kids is None:
        return rows[name][site]
    out = np.ones(4)
    for kid in kids:
        out = out * (f81(pi, kid[2] * rate) @ partial(kid, site, rows, pi, rate))
    return out


def category_likes(site, rows, tree, pi, rates):
    return np.array([pi @ partial(tree, site, rows, pi, r) for r in rates])


def forward(sites, m, k):
    """sites: (likelihoods per category, distance to the previous site or
    None for the first, True after a data break)."""
    lnl = 0.0
    alpha = None
    for like, dist, fresh in sites:
        if alpha is None:
            beta = like / k
        elif fresh:
            beta = like * alpha.sum() / k
        else:
            beta = like * (np.linalg.matrix_power(m, dist).T @ alpha)
        s = beta.max()
        alpha = beta / s
        lnl += np.log(s)
    return lnl + np.log(alpha.sum())


def case(rows, tree, pis, division_of, excluded=(), breaks=(), rho=RHO, k=K):
    """pis: per division its frequencies; division_of(i) for site i (0-based),
    None for a site outside the chain; k categories."""
    rates = gamma_rates(SHAPE, k)
    m = category_matrix(rho, k)
    nchar = len(next(iter(rows.values())))
    # The distance of a site is counted from the nearest earlier site of the
    # matrix, excluded or not (the chain runs over the included sites as if
    # they were adjacent there); a data break anywhere since the previous
    # included site starts afresh.
    sites = []
    previous = None
    for i in range(nchar):
        if i + 1 in excluded:
            continue
        like = category_likes(i, rows, tree, pis[division_of(i)], rates)
        if previous is None:
            sites.append((like, None, False))
        else:
            nearest = max(j for j in range(i) if division_of(j) is not None)
            fresh = any(b in breaks for b in range(previous + 1, i + 1))
            sites.append((like, i - nearest, fresh))
        previous = i
    return forward(sites, m, k)


def main():
    rows = read_matrix(os.path.join(HERE, "adgamma/dna6x40.nex"))
    tree = parse_tree(TREE)
    pi = np.array([0.3, 0.2, 0.22, 0.28])
    pi2 = np.array([0.1, 0.4, 0.35, 0.15])
    one = lambda i: 0
    alternate = lambda i: i % 2
    base = "lset nst=1 rates=adgamma ngammacat=4; prset shapepr=fixed(0.5) ratecorrpr=fixed(0.6)"
    fixed1 = " statefreqpr=fixed(0.3,0.2,0.22,0.28);"
    two = ("charset odd = 1-40\\2; charset even = 2-40\\2; partition alternate = 2: odd, even; "
           "set partition=alternate; " + base + "; prset applyto=(1) statefreqpr=fixed(0.3,0.2,0.22,0.28); "
           "prset applyto=(2) statefreqpr=fixed(0.1,0.4,0.35,0.15); link shape=(all) correlation=(all);")
    print("# Made by make_adgamma_reference.py with NumPy %s; do not edit by hand." % np.__version__)
    print("tree %s" % TREE)
    print("row Contiguous %.10f %s" % (case(rows, tree, [pi], one), base + fixed1))
    print("row Uncorrelated %.10f %s" % (case(rows, tree, [pi], one, rho=0.0),
                                         base.replace("fixed(0.6)", "fixed(0)") + fixed1))
    print("row Data-break %.10f databreaks 20; %s" % (case(rows, tree, [pi], one, breaks=(20,)), base + fixed1))
    print("row Excluded-jumps %.10f exclude 5-7 10-22; %s" %
          (case(rows, tree, [pi], one, excluded=set([5, 6, 7] + list(range(10, 23)))), base + fixed1))
    print("row Break-before-excluded %.10f databreaks 4; exclude 5-7; %s" %
          (case(rows, tree, [pi], one, excluded={5, 6, 7}, breaks=(4,)), base + fixed1))
    # The chain of division 1 jumps over division 2's sites 5-6 and 10-22
    # (distances 3 and 14); division 2 adds its own sites without rate
    # variation.
    other = set([5, 6] + list(range(10, 23)))
    chained = lambda i: None if i + 1 in other else 0
    plain = sum(np.log(category_likes(i - 1, rows, tree, pi2, [1.0])[0]) for i in sorted(other))
    jumps = ("charset gaps = 5-6 10-22; charset rest = 1-4 7-9 23-40; partition jumps = 2: rest, gaps; "
             "set partition=jumps; lset applyto=(1) nst=1 rates=adgamma ngammacat=4; "
             "lset applyto=(2) nst=1 rates=equal; prset applyto=(1) shapepr=fixed(0.5) ratecorrpr=fixed(0.6) "
             "statefreqpr=fixed(0.3,0.2,0.22,0.28); prset applyto=(2) statefreqpr=fixed(0.1,0.4,0.35,0.15);")
    print("row Jumps-over-another-division %.10f %s" % (case(rows, tree, [pi], chained, excluded=other) + plain,
                                                        jumps))
    print("row Two-interleaved-partitions %.10f %s" % (case(rows, tree, [pi, pi2], alternate), two))
    print("row Two-interleaved-partitions-break %.10f databreaks 15; %s" %
          (case(rows, tree, [pi, pi2], alternate, breaks=(15,)), two))
    # Two interleaved partitions with their own numbers of categories: the
    # shapes differ, so each partition is a chain of its own, over every
    # second site (distance 2), with a category matrix of its own size; the
    # correlation is left at its default link.
    odd = set(range(1, 41, 2))
    even = set(range(2, 41, 2))
    for k1, k2 in ((4, 3), (3, 4)):
        counts = ("charset odd = 1-40\\2; charset even = 2-40\\2; partition alternate = 2: odd, even; "
                  "set partition=alternate; lset nst=1 rates=adgamma ngammacat=%d; lset applyto=(2) ngammacat=%d; "
                  "prset shapepr=fixed(0.5) ratecorrpr=fixed(0.6) statefreqpr=fixed(0.3,0.2,0.22,0.28);" % (k1, k2))
        chains = (case(rows, tree, [pi], lambda i: 0 if i % 2 == 0 else None, excluded=even, k=k1) +
                  case(rows, tree, [pi], lambda i: 0 if i % 2 == 1 else None, excluded=odd, k=k2))
        print("row Category-counts-%d-and-%d %.10f %s" % (k1, k2, chains, counts))


if __name__ == "__main__":
    main()
