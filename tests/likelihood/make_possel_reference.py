#!/usr/bin/python3
"""Writes possel/reference.txt: the per-codon posterior probability of
positive selection (the omega classes above 1) on a fixed tree under fixed
omega mixtures, computed independently of the program in double precision
with NumPy and SciPy, for possel_e2e_test.cpp.

Run once with /usr/bin/python3 (python3-numpy, python3-scipy); the test reads
the committed file, so the build never needs Python.

The data (possel/codon6.nex, written here) are six taxa of ten sense codons
by hand: a constant codon, synonymous and nonsynonymous variation, a
partially ambiguous cell (AC?) and a missing codon (NNN).

The model is that of the codon rows of make_lnl_e2e_reference.py, with its
helpers: universal code, HKY-like nucleotide rates (kappa 2), equal codon
frequencies, one Q per omega class, the classes scaled together by
sum_k w_k (S_k + N_k), branch lengths per nucleotide (P = expm(3 Q t)).
For codon c and class k, A_k = w_k x L_k(c) (Felsenstein's pruning, the
node vectors rescaled, the scales put back relative to the largest); the
probability of positive selection is sum over the classes with omega > 1
of A_k / sum_k A_k. The site log likelihoods are summed as a check that the
program evaluates the same model.

Each line of reference.txt:
    tree <newick>
    row <label> <lnL> <settings>
    value <label> <codon 1-based> <probability>
"""
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "possel")
sys.path.insert(0, HERE)
from make_lnl_e2e_reference import IUPAC, NUC, parse_newick, newick, site_likes, write_nexus  # noqa: E402
from make_substitution_reference import codon_q, universal_code  # noqa: E402

SEQS = {
    "t1": "ATGGCTAAACGTTTGACGTGGGACGTACAA",
    "t2": "ATGGCCAGACGCCTGAC?TGTGATGTACAG",
    "t3": "ATGGCAACACTTTTAACGTCGGACGTAAAA",
    "t4": "ATGGCGATACCTCTANNNTTGGACGTGCAA",
    "t5": "ATGGCTAAACATTTGACGTATGATGTAGAA",
    "t6": "ATGGCCGAACGTTTAGCGCGGGACGTACAC",
}
TREE = "((t1:0.1,t2:0.15):0.05,(t3:0.2,t4:0.08):0.12,(t5:0.3,t6:0.1):0.07)"


def codon_tips(seqs, codons):
    tips = {}
    for name, seq in seqs.items():
        n = len(seq) // 3
        v = np.zeros((n, len(codons)))
        for c in range(n):
            allowed = [IUPAC[x] for x in seq[3 * c:3 * c + 3]]
            for k, (a, b, d) in enumerate(codons):
                if NUC[a] in allowed[0] and NUC[b] in allowed[1] and NUC[d] in allowed[2]:
                    v[c, k] = 1.0
        tips[name] = v
    return tips


def posterior(tree, tips, pi, omegas, weights):
    parts = [codon_q(pi, 2, 2.0, None, w) for w in omegas]
    total = sum(wt * (n + s) for wt, (_, n, s) in zip(weights, parts))
    likes = [site_likes(tree, tips, 3.0 * q / total, pi, 1.0) for q, _, _ in parts]
    top = np.max([s for _, s in likes], axis=0)
    a = np.array([wt * l * np.exp(s - top) for wt, (l, s) in zip(weights, likes)])
    lnl = float(np.sum(np.log(a.sum(axis=0)) + top))
    positive = sum(a[k] for k in range(len(omegas)) if omegas[k] > 1.0)
    return lnl, positive / a.sum(axis=0)


def main():
    os.makedirs(OUT, exist_ok=True)
    for seq in SEQS.values():
        assert len(seq) == 30
    write_nexus(os.path.join(OUT, "codon6.nex"), SEQS, "dna")
    codons, _ = universal_code()
    for seq in SEQS.values():
        for c in range(10):
            assert seq[3 * c:3 * c + 3] not in ("TAA", "TAG", "TGA")
    tree = parse_newick(TREE)
    tips = codon_tips(SEQS, codons)
    pi = np.full(len(codons), 1.0 / len(codons))
    common = "lset nucmodel=codon nst=2 omegavar=%s; prset statefreqpr=fixed(equal) tratiopr=fixed(2.0) "
    cases = [
        ("Ny98", [0.2, 1.0, 3.0], [0.5, 0.3, 0.2],
         common % "ny98" + "ny98omega1pr=fixed(0.2) ny98omega3pr=fixed(3.0) codoncatfreqs=fixed(0.5,0.3,0.2);"),
        ("M3", [0.1, 1.0, 4.0], [0.6, 0.25, 0.15],
         common % "m3" + "m3omegapr=fixed(0.1,1.0,4.0) codoncatfreqs=fixed(0.6,0.25,0.15);"),
    ]
    lines = ["tree " + newick(tree)]
    for label, omegas, weights, settings in cases:
        lnl, prob = posterior(tree, tips, pi, omegas, weights)
        lines.append("row %s %.10f %s" % (label, lnl, settings))
        for c, p in enumerate(prob):
            lines.append("value %s %d %.10f" % (label, c + 1, p))
    with open(os.path.join(OUT, "reference.txt"), "w") as out:
        out.write("# Made by make_possel_reference.py with NumPy %s; do not edit by hand.\n" % np.__version__)
        for line in lines:
            out.write(line + "\n")


if __name__ == "__main__":
    main()
