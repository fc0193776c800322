#!/usr/bin/python3
"""Marginal ancestral states and posterior mean site rates on a fixed tree,
independent of the program: F81 with gamma (and invariable-site) rate
categories, partial likelihoods in double precision from every direction of
the unrooted tree, so the marginal at a node is the product of its three
neighbours' messages; no up pass and no division of a down pass.

Writes ancstates/reference.txt: "case" lines (label and commands) and
"value" lines (label, column name of the .p file, value). Run from this
folder with Debian's python3: /usr/bin/python3 make_ancstates_reference.py
"""
import os
import re

import numpy as np

from make_adgamma_reference import DNA, f81, gamma_rates

HERE = os.path.dirname(os.path.abspath(__file__))
TREE = "((t1:0.05,t2:0.12):0.03,t3:0.2,((t4:0.08,t5:0.1):0.06,t6:0.15):0.04);"
PI = np.array([0.3, 0.2, 0.22, 0.28])


def read_matrix(path):
    text = re.sub(r"\[[^\]]*\]", "", open(path).read())
    body = re.search(r"matrix(.*?);", text, re.S).group(1)
    rows = {}
    for line in body.strip().splitlines():
        name, cells = line.split()
        rows[name] = [np.array([1.0 if s in DNA[c] else 0.0 for s in "ACGT"]) for c in cells]
    return rows


def graph(text):
    """Adjacency {node: [(neighbour, length)]}; tips by name, interior nodes
    numbered, and per interior node the set of tips below it as written."""
    text = text.strip().rstrip(";")
    adj = {}
    clades = {}
    pos = 0
    counter = [0]

    def add(a, b, length):
        adj.setdefault(a, []).append((b, length))
        adj.setdefault(b, []).append((a, length))

    def node():
        nonlocal pos
        if text[pos] == "(":
            pos += 1
            me = "n%d" % counter[0]
            counter[0] += 1
            kids = [node()]
            while text[pos] == ",":
                pos += 1
                kids.append(node())
            pos += 1
            tips = set()
            for name, length, below in kids:
                add(me, name, length)
                tips |= below
            clades[me] = tips
            name, below = me, tips
        else:
            m = re.match(r"[^:,()]+", text[pos:])
            name = m.group(0)
            pos += m.end()
            below = {name}
        length = 0.0
        if pos < len(text) and text[pos] == ":":
            m = re.match(r":([0-9.eE+-]+)", text[pos:])
            length = float(m.group(1))
            pos += m.end()
        return name, length, below
    node()
    return adj, clades


def message(adj, rows, u, came_from, site, rate):
    """Partial likelihood of the part of the tree at u away from came_from."""
    if u in rows:
        return rows[u][site]
    out = np.ones(4)
    for v, length in adj[u]:
        if v == came_from:
            continue
        out = out * (f81(PI, length * rate) @ message(adj, rows, v, u, site, rate))
    return out


def at_node(adj, rows, x, site, rate):
    """Product of the messages of all neighbours of interior node x."""
    out = np.ones(4)
    for v, length in adj[x]:
        out = out * (f81(PI, length * rate) @ message(adj, rows, v, x, site, rate))
    return out


def clade_node(adj, tips, root_tip="t1"):
    """The node of the clade in the tree rooted at the root tip: the
    interior node whose tips away from the root tip are the clade's."""
    def side(u, came_from):
        if u not in adj or len(adj[u]) == 1:
            return {u}
        out = set()
        for v, _ in adj[u]:
            if v != came_from:
                out |= side(v, u)
        return out
    for x in adj:
        if len(adj[x]) < 3:
            continue
        for v, _ in adj[x]:
            if root_tip in side(v, x):
                below = set()
                for w, _ in adj[x]:
                    if w != v:
                        below |= side(w, x)
                if below == tips:
                    return x
    raise ValueError(tips)


def main():
    rows = read_matrix(os.path.join(HERE, "ancstates/dna6x12.nex"))
    nchar = len(rows["t1"])
    adj, clades = graph(TREE)
    all_tips = set(rows)
    rates = gamma_rates(0.5, 4)
    any_node = "n0"
    base = ("prset statefreqpr=fixed(0.3,0.2,0.22,0.28) shapepr=fixed(0.5); ")
    print("# Made by make_ancstates_reference.py with NumPy %s; do not edit by hand." % np.__version__)
    print("tree %s" % TREE)
    # The category rates, for the test's own evaluation of sampled trees.
    print("rates %s" % " ".join("%.12f" % r for r in rates))

    # Ancestral states at the roots of two constrained clades, gamma rates.
    label = "Ancestral-states-two-constraints"
    print("case %s constraint c1 100 = t4 t5 t6; constraint c2 100 = t4 t5; "
          "prset topologypr=constraints(c1,c2); lset nst=1 rates=gamma ngammacat=4; %s"
          "report ancstates=yes;" % (label, base))
    for k, tips in enumerate([{"t4", "t5", "t6"}, {"t4", "t5"}]):
        x = clade_node(adj, tips)
        for c in range(nchar):
            p = sum(PI * at_node(adj, rows, x, c, r) for r in rates)
            p = p / p.sum()
            for s, letter in enumerate("ACGT"):
                print("value %s p(%s){%d@%d} %.8f" % (label, letter, c + 1, k + 1, p[s]))

    # One constraint, no rate variation: the names carry no constraint number.
    label = "Ancestral-states-one-constraint"
    print("case %s constraint c1 100 = t3 t4 t5 t6; prset topologypr=constraints(c1); lset nst=1 rates=equal; "
          "prset statefreqpr=fixed(0.3,0.2,0.22,0.28); report ancstates=yes;" % label)
    x = clade_node(adj, {"t3", "t4", "t5", "t6"})
    for c in range(nchar):
        p = PI * at_node(adj, rows, x, c, 1.0)
        p = p / p.sum()
        for s, letter in enumerate("ACGT"):
            print("value %s p(%s){%d} %.8f" % (label, letter, c + 1, p[s]))

    # Posterior mean rates: gamma, and gamma with invariable sites.
    label = "Site-rates-gamma"
    print("case %s lset nst=1 rates=gamma ngammacat=4; %sreport siterates=yes;" % (label, base))
    for c in range(nchar):
        like = np.array([PI @ at_node(adj, rows, any_node, c, r) for r in rates])
        print("value %s r(%d) %.8f" % (label, c + 1, (like * rates).sum() / like.sum()))

    label = "Site-rates-invgamma"
    v = 0.3
    print("case %s lset nst=1 rates=invgamma ngammacat=4; %sprset pinvarpr=fixed(0.3); report siterates=yes;" %
          (label, base))
    for c in range(nchar):
        used = rates / (1 - v)
        like = np.array([PI @ at_node(adj, rows, any_node, c, r) for r in used]) * (1 - v) / 4
        constant = sum(PI[s] for s in range(4) if all(rows[t][c][s] == 1.0 for t in rows))
        mean = (like * used).sum() / (like.sum() + v * constant)
        print("value %s r(%d) %.8f" % (label, c + 1, mean))


if __name__ == "__main__":
    main()
