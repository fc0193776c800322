#!/usr/bin/env python3
"""Weighted Fitch lengths of the parsimony-model fixtures, independent of the
program: a plain NEXUS matrix reader, a Newick reader and Fitch's algorithm
on the unrooted tree rooted at an interior node (the length of an unrooted
tree does not depend on where it is rooted).

Writes pars/reference.txt: one "row" line per fixture run with the initial
log likelihood -(sum over characters of (1 + changes) x ln k), k the number
of states (4 for DNA, 2 for restriction sites, per standard character its
highest state + 1, at least 2); and "topology" lines with the length of each
of the 15 unrooted trees of dna5.nex.

Run from this folder: python3 make_pars_reference.py > pars/reference.txt
"""
import itertools
import math
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))

DNA = {"A": "A", "C": "C", "G": "G", "T": "T", "U": "T", "R": "AG", "Y": "CT", "M": "AC", "K": "GT",
       "S": "CG", "W": "AT", "H": "ACT", "B": "CGT", "V": "ACG", "D": "AGT", "N": "ACGT",
       "?": "ACGT", "-": "ACGT"}


def read_matrix(path):
    text = open(path).read()
    text = re.sub(r"\[[^\]]*\]", "", text)
    dtype = re.search(r"datatype=(\w+)", text).group(1).lower()
    body = re.search(r"matrix(.*?);", text, re.S).group(1)
    rows = {}
    order = []
    for line in body.strip().splitlines():
        name, cells = line.split(None, 1)
        order.append(name)
        chars = []
        i = 0
        cells = cells.replace(" ", "")
        while i < len(cells):
            if cells[i] in "({":
                j = cells.index(")" if cells[i] == "(" else "}", i)
                chars.append(cells[i + 1:j])
                i = j + 1
            else:
                chars.append(cells[i])
                i += 1
        rows[name] = chars
    return dtype, order, rows


def state_sets(dtype, rows, order):
    """Per taxon a list of frozensets of state numbers, and per character k."""
    nchar = len(rows[order[0]])
    sets = {}
    ks = []
    if dtype == "dna":
        for t in order:
            sets[t] = [frozenset("ACGT".index(s) for s in DNA[c]) for c in rows[t]]
        ks = [4] * nchar
    elif dtype == "restriction":
        for t in order:
            sets[t] = [frozenset([0, 1]) if c == "?" else frozenset([int(c)]) for c in rows[t]]
        ks = [2] * nchar
    else:
        highest = [0] * nchar
        for t in order:
            row = []
            for i, c in enumerate(rows[t]):
                if c in "?-":
                    row.append(None)
                else:
                    s = frozenset(int(x) for x in c)
                    highest[i] = max(highest[i], max(s) + 1)
                    row.append(s)
            sets[t] = row
        ks = [max(2, h) for h in highest]
        for t in order:
            sets[t] = [frozenset(range(ks[i])) if s is None else s for i, s in enumerate(sets[t])]
    return sets, ks


def parse_newick(text):
    """Nested tuples of taxon names, lengths dropped."""
    text = re.sub(r":[0-9.eE+-]+", "", text.strip().rstrip(";"))
    pos = 0

    def node():
        nonlocal pos
        if text[pos] == "(":
            pos += 1
            kids = [node()]
            while text[pos] == ",":
                pos += 1
                kids.append(node())
            pos += 1
            return tuple(kids)
        m = re.match(r"[^,()]+", text[pos:])
        pos += m.end()
        return m.group(0)
    return node()


def fitch(tree, sets, c):
    """(set, changes) of character c below this node; any number of children."""
    if isinstance(tree, str):
        return sets[tree][c], 0
    result = None
    changes = 0
    for kid in tree:
        s, n = fitch(kid, sets, c)
        changes += n
        if result is None:
            result = s
        elif result & s:
            result = result & s
        else:
            result = result | s
            changes += 1
    return result, changes


def reroot_at_interior(tree):
    """The same unrooted tree with its outermost node resolved differently:
    (a, b, (c, d)) becomes (a, (b, (c, d))) rooted on an interior edge, so the
    root of the computation is not where the program roots it."""
    kids = list(tree)
    if len(kids) == 3:
        return (kids[0], (kids[1], kids[2]))
    return tree


def length(tree, sets, weights, included):
    total = 0
    t = reroot_at_interior(tree)
    for c in range(len(weights)):
        if included[c]:
            total += weights[c] * fitch(t, sets, c)[1]
    return total


def lnl(path, tree_text, excluded=(), divisions=None):
    dtype, order, rows = read_matrix(os.path.join(HERE, path))
    sets, ks = state_sets(dtype, rows, order)
    nchar = len(ks)
    included = [i + 1 not in excluded for i in range(nchar)]
    tree = parse_newick(tree_text)
    value = 0.0
    for c in range(nchar):
        if included[c]:
            value -= (1 + fitch(reroot_at_interior(tree), sets, c)[1]) * math.log(ks[c])
    return value


def unrooted_topologies(taxa):
    """The 15 unrooted trees of five taxa, as (first, second, (rest...)) texts."""
    a, rest = taxa[0], taxa[1:]
    trees = []
    # Every unrooted 5-taxon tree has one central node with a taxon x and two
    # cherries {p,q} and {r,s}.
    seen = set()
    for x in taxa:
        others = [t for t in taxa if t != x]
        for p, q in itertools.combinations(others, 2):
            r, s = [t for t in others if t not in (p, q)]
            key = frozenset([frozenset([p, q]), frozenset([r, s])])
            if key in seen:
                continue
            seen.add(key)
            trees.append("((%s,%s),%s,(%s,%s));" % (p, q, x, r, s))
    return trees


def main():
    print("# Made by make_pars_reference.py; do not edit by hand.")
    t6 = "(A,B,((C,D),(E,F)));"
    t6b = "(A,(B,C),(D,(E,F)));"
    rows = [
        ("DNA", "pars/dna6.nex", t6, lnl("pars/dna6.nex", t6), ""),
        ("DNA-second-tree", "pars/dna6.nex", t6b, lnl("pars/dna6.nex", t6b), ""),
        ("DNA-excluded", "pars/dna6.nex", t6, lnl("pars/dna6.nex", t6, excluded=(2, 9, 15)), "exclude 2 9 15;"),
        ("DNA-two-divisions", "pars/dna6.nex", t6, lnl("pars/dna6.nex", t6),
         "charset first = 1-7; charset second = 8-15; partition two = 2: first, second; set partition=two;"),
        ("Restriction", "pars/restriction6.nex", t6, lnl("pars/restriction6.nex", t6), ""),
        ("Standard-2-3-4-states", "pars/standard6.nex", t6, lnl("pars/standard6.nex", t6), ""),
        ("Standard-second-tree", "pars/standard6.nex", t6b, lnl("pars/standard6.nex", t6b), ""),
        ("Standard-binary-only", "pars/standard6.nex", t6, lnl("pars/standard6.nex", t6, excluded=(2, 3, 4, 6, 7, 8, 10)),
         "exclude 2 3 4 6 7 8 10;"),
    ]
    for label, path, tree, value, settings in rows:
        print("row %s %s %s %.10f %s" % (label, path, tree, value, settings))
    dtype, order, rows5 = read_matrix(os.path.join(HERE, "pars/dna5.nex"))
    sets, ks = state_sets(dtype, rows5, order)
    for tree in unrooted_topologies(order):
        print("topology %s %d" % (tree, length(parse_newick(tree), sets, [1] * len(ks), [True] * len(ks))))


if __name__ == "__main__":
    main()
