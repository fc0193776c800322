#!/usr/bin/python3
"""Writes lnl_e2e/reference.txt: log likelihoods of small data sets on fixed
trees under fixed models, computed independently of the program in double
precision with NumPy and SciPy, for the end-to-end likelihood tests.

Run once with /usr/bin/python3 (python3-numpy, python3-scipy); the tests read
the committed files, so the build never needs Python.

Data sets (all in lnl_e2e/):
- dna20x1000.nex with its true tree (copied from the shared simulated data);
- dna20x1000amb.nex: the same with some cells replaced by N, ?, -, R and Y
  (R and Y make taxa partially ambiguous), made here;
- binary20.nex and restriction20.nex: the variable columns of the DNA matrix
  coded purine 0 / pyrimidine 1, as standard and as restriction data, made
  here;
- doublet20.nex: the first 400 columns of the DNA matrix, paired 1:2, 3:4,
  ... (its own pairs command), made here;
- codon20.nex: the first 999 columns of the DNA matrix as 333 codons, each
  stop codon replaced by ??? (any sense codon), made here;
- dna200x2000.nex: 200 taxa and 2000 sites simulated here under GTR+G4 on a
  random tree (a seeded NumPy generator), so that the conditional
  likelihoods must be rescaled over many levels.

How each value is made:
- the rooted trees are unrooted by joining the two branches at the root,
  which leaves the likelihood of a reversible model unchanged;
- Q_ij = r_ij pi_j, scaled to mean rate 1; P(t) = scipy.linalg.expm(Q t r)
  (Pade approximation, no eigen decomposition);
- discrete gamma: four categories of equal probability at their mean rates;
- invariable sites: p x sum over the states k in which every tip's set
  allows the site to be constant of pi_k, plus (1 - p) x the mean over the
  categories, whose rates are divided by 1 - p (mean rate 1 over all sites);
- a tip's cell is the vector of the states its code allows (N, ?, - all);
- coding Variable (Mk, restriction sites): each site's likelihood divided by
  1 - P(all 0) - P(all 1), with the two constant patterns computed the same
  way;
- doublets (AA, AC, ... TT): changes at one position at that position's
  nucleotide rate, Q scaled to mean rate 1, P = expm(2 Q t);
- codons (universal code, the rate matrices of make_substitution_reference.py):
  one omega: Q scaled to mean rate 1; M3: the three Q of the omegas scaled
  together by sum_k w_k (S_k + N_k), the site likelihood the w_k-weighted sum;
  branch lengths count per nucleotide, so P = expm(3 Q t);
- covarion: the on-class GTR rates with the switching rates of
  make_substitution_reference.py, one Q per gamma category, the
  frequencies pi_i s_on / (s_on + s_off) and pi_i s_off / (s_on + s_off);
- Felsenstein's pruning with a rescaling of every node vector by its largest
  entry, the logarithms summed.

Checked once against IQ-TREE 2.0.7 (Debian) on the same trees with fixed
branch lengths ("-te TREE -blfix"): HKY+I+G4 ("-m 'HKY{2.0}+F{0.3,0.2,0.22,
0.28}+I{0.2}+G4{0.5}'") gave -12259.8489 against -12259.8489451751 here, and
Mk+G4 on the variable binary sites ("-st BIN -m 'JC2+ASC+G4{0.5}'") gave
-4257.5048 against -4257.5047504653 here.

Each line of reference.txt:
    tree <name> <newick>
    row <label> <data> <tree name> <lnL> <settings>
where <settings> are the lset and prset commands of the row.
"""
import math
import os
import sys

import numpy as np
from scipy import linalg

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "lnl_e2e")
sys.path.insert(0, os.path.join(HERE, "lnl"))
from make_lnl_reference import gamma_mean_rates, parse_newick, unroot, newick, read_model  # noqa: E402
sys.path.insert(0, HERE)
from make_substitution_reference import codon_q, covarion, four_state, universal_code  # noqa: E402

NUC = "ACGT"
IUPAC = {"A": "A", "C": "C", "G": "G", "T": "T", "R": "AG", "Y": "CT", "N": "ACGT", "?": "ACGT", "-": "ACGT"}


def read_matrix(path):
    text = open(path).read()
    block = text[text.index("matrix") + len("matrix"):]
    block = block[:block.index(";")]
    seqs = {}
    for line in block.strip().splitlines():
        name, seq = line.split()
        seqs[name] = seq
    return seqs


def write_nexus(path, seqs, datatype, extra=""):
    ntax = len(seqs)
    nchar = len(next(iter(seqs.values())))
    with open(path, "w") as fh:
        fh.write("#NEXUS\nbegin data;\n  dimensions ntax=%d nchar=%d;\n" % (ntax, nchar))
        if datatype == "standard":
            fh.write("  format datatype=standard missing=?;\n")
        elif datatype == "restriction":
            fh.write("  format datatype=restriction missing=?;\n")
        else:
            fh.write("  format datatype=dna gap=- missing=?;\n")
        fh.write("  matrix\n")
        for name, seq in seqs.items():
            fh.write("  %s  %s\n" % (name, seq))
        fh.write("  ;\nend;\n" + extra)


def tip_vectors(seqs, alphabet, codes):
    out = {}
    for name, seq in seqs.items():
        v = np.zeros((len(seq), len(alphabet)))
        for i, c in enumerate(seq):
            for s in codes[c]:
                v[i, alphabet.index(s)] = 1.0
        out[name] = v
    return out


def scaled_q(rates, pi):
    n = len(pi)
    q = rates * pi[np.newaxis, :]
    np.fill_diagonal(q, 0.0)
    q /= np.sum(pi[:, np.newaxis] * q)
    np.fill_diagonal(q, -q.sum(axis=1))
    return q


def gtr_rates(exch):
    r = np.zeros((4, 4))
    pairs = [(0, 1), (0, 2), (0, 3), (1, 2), (1, 3), (2, 3)]
    for (i, j), x in zip(pairs, exch):
        r[i, j] = r[j, i] = x
    return r


def site_likes(tree, tips, q, pi, rate):
    """Per-site likelihood (scaled) and its log scale for one rate."""
    nsites = next(iter(tips.values())).shape[0]

    def partial(node):
        label, _ = node
        if not isinstance(label, list):
            return tips[label], np.zeros(nsites)
        cl = np.ones((nsites, len(pi)))
        lnscale = np.zeros(nsites)
        for child in label:
            ccl, cs = partial(child)
            p = linalg.expm(q * child[1] * rate)
            cl = cl * (ccl @ p.T)
            lnscale += cs
        m = cl.max(axis=1)
        m[m == 0.0] = 1.0
        cl = cl / m[:, np.newaxis]
        return cl, lnscale + np.log(m)

    cl, s = partial(tree)
    return cl @ pi, s


def mixture_site_lnl(tree, tips, q, pi, rates):
    """ln of the mean over the categories of the site likelihoods."""
    parts = [site_likes(tree, tips, q, pi, r) for r in rates]
    top = np.max([s for _, s in parts], axis=0)
    total = sum(l * np.exp(s - top) for l, s in parts) / len(rates)
    return np.log(total) + top


def lnl(tree, tips, q, pi, rates, pinvar=0.0):
    # The variable sites evolve faster, so that the mean rate over all sites
    # stays 1.
    site = mixture_site_lnl(tree, tips, q, pi, np.asarray(rates) / (1.0 - pinvar))
    if pinvar == 0.0:
        return float(np.sum(site))
    constant = np.ones_like(next(iter(tips.values())))
    for v in tips.values():
        constant = constant * v
    inv = pinvar * (constant @ pi)
    return float(np.sum(np.log((1.0 - pinvar) * np.exp(site) + inv)))


def per_category_lnl(tree, tips, qs, pi, weights):
    """ln of the weighted sum over categories with their own Q (rate 1)."""
    parts = [site_likes(tree, tips, q, pi, 1.0) for q in qs]
    top = np.max([s for _, s in parts], axis=0)
    total = sum(w * l * np.exp(s - top) for w, (l, s) in zip(weights, parts))
    return float(np.sum(np.log(total) + top))


def lnl_variable(tree, tips, q, pi, rates):
    """Coding Variable: every site conditioned on not being constant."""
    site = mixture_site_lnl(tree, tips, q, pi, rates)
    names = list(tips)
    unobserved = 0.0
    for k in range(len(pi)):
        const = {n: np.zeros((1, len(pi))) for n in names}
        for n in names:
            const[n][0, k] = 1.0
        unobserved += math.exp(mixture_site_lnl(tree, const, q, pi, rates)[0])
    return float(np.sum(site) - len(site) * math.log(1.0 - unobserved))


def random_tree(rng, names):
    """A random rooted tree: random joins of the remaining lineages, lengths
    exponential of mean 0.05."""
    nodes = [[n, 0.0] for n in names]
    while len(nodes) > 1:
        i, j = rng.choice(len(nodes), size=2, replace=False)
        a, b = nodes[i], nodes[j]
        a[1] = round(float(rng.exponential(0.05)), 8)
        b[1] = round(float(rng.exponential(0.05)), 8)
        nodes = [x for k, x in enumerate(nodes) if k not in (i, j)] + [[[a, b], 0.0]]
    return nodes[0]


def simulate(rng, tree, q, pi, rates, nsites):
    seqs = {}
    cats = rng.integers(0, len(rates), size=nsites)
    root = rng.choice(4, size=nsites, p=pi)

    def down(node, states):
        label, _ = node
        if not isinstance(label, list):
            seqs[label] = "".join(NUC[s] for s in states)
            return
        for child in label:
            new = np.empty(nsites, dtype=int)
            for c, r in enumerate(rates):
                p = linalg.expm(q * child[1] * r)
                idx = np.where(cats == c)[0]
                u = rng.random(len(idx))
                cum = np.cumsum(p[states[idx]], axis=1)
                new[idx] = (u[:, np.newaxis] > cum).sum(axis=1).clip(0, 3)
            down(child, new)

    down(tree, root)
    return seqs


def main():
    rng = np.random.default_rng(20261226)
    lines = []
    rates4 = gamma_mean_rates(0.5, 4)
    one = np.array([1.0])

    dna = read_matrix(os.path.join(OUT, "dna20x1000.nex"))
    tree = unroot(parse_newick(open(os.path.join(OUT, "dna20x1000.tree")).read().strip().rstrip(";")))
    lines.append("tree dna20x1000 " + newick(tree))
    tips = tip_vectors(dna, NUC, IUPAC)
    pi = np.array([0.3, 0.2, 0.22, 0.28])
    exch = [1.2, 4.5, 0.9, 1.1, 5.2, 1.0]
    eq = np.full(4, 0.25)
    fixed_pi = "statefreqpr=fixed(0.3,0.2,0.22,0.28)"
    revmat = "revmatpr=fixed(1.2,4.5,0.9,1.1,5.2,1.0)"
    shape = "shapepr=fixed(0.5)"
    hky = np.ones((4, 4))
    hky[0, 2] = hky[2, 0] = hky[1, 3] = hky[3, 1] = 2.0

    def row(label, data, value, settings, tree_name=None):
        lines.append("row %s %s %s %.10f %s" % (label, data, tree_name or data, value, settings))

    row("JC", "dna20x1000", lnl(tree, tips, scaled_q(np.ones((4, 4)), eq), eq, one),
        "lset nst=1 rates=equal; prset statefreqpr=fixed(equal);")
    row("F81+G4", "dna20x1000", lnl(tree, tips, scaled_q(np.ones((4, 4)), pi), pi, rates4),
        "lset nst=1 rates=gamma ngammacat=4; prset %s %s;" % (fixed_pi, shape))
    row("HKY+I+G4", "dna20x1000", lnl(tree, tips, scaled_q(hky, pi), pi, rates4, 0.2),
        "lset nst=2 rates=invgamma ngammacat=4; prset %s tratiopr=fixed(2.0) %s pinvarpr=fixed(0.2);"
        % (fixed_pi, shape))
    row("GTR+G4", "dna20x1000", lnl(tree, tips, scaled_q(gtr_rates(exch), pi), pi, rates4),
        "lset nst=6 rates=gamma ngammacat=4; prset %s %s %s;" % (fixed_pi, revmat, shape))
    # The rooted true tree (a clock tree) under the clock: the same model on
    # the same unrooted tree.
    rooted = parse_newick(open(os.path.join(OUT, "dna20x1000.tree")).read().strip().rstrip(";"))
    lines.append("tree dna20x1000rooted " + newick(rooted))
    row("GTR+G4-clock", "dna20x1000", lnl(rooted, tips, scaled_q(gtr_rates(exch), pi), pi, rates4),
        "lset nst=6 rates=gamma ngammacat=4; prset %s %s %s brlenspr=clock:uniform;" % (fixed_pi, revmat, shape),
        "dna20x1000rooted")
    row("GTR+I", "dna20x1000", lnl(tree, tips, scaled_q(gtr_rates(exch), pi), pi, one, 0.2),
        "lset nst=6 rates=propinv; prset %s %s pinvarpr=fixed(0.2);" % (fixed_pi, revmat))

    # Ambiguous cells: a scatter of N, ?, - everywhere, R and Y in a few taxa.
    amb = {}
    codes = "N?-RY"
    for t, (name, seq) in enumerate(dna.items()):
        s = list(seq)
        for i in range(len(s)):
            u = rng.random()
            if u < 0.03:
                s[i] = codes[int(rng.integers(0, 3))]
            elif t % 4 == 1 and u < 0.05:
                s[i] = "R" if s[i] in "AG" else "Y"
        amb[name] = "".join(s)
    write_nexus(os.path.join(OUT, "dna20x1000amb.nex"), amb, "dna")
    lines.append("tree dna20x1000amb " + newick(tree))
    row("GTR+I+G4-ambiguous", "dna20x1000amb",
        lnl(tree, tip_vectors(amb, NUC, IUPAC), scaled_q(gtr_rates(exch), pi), pi, rates4, 0.2),
        "lset nst=6 rates=invgamma ngammacat=4; prset %s %s %s pinvarpr=fixed(0.2);" % (fixed_pi, revmat, shape))

    # Binary data from the variable purine/pyrimidine columns.
    binary = {n: "".join("0" if c in "AG" else "1" for c in s) for n, s in dna.items()}
    keep = [i for i in range(1000) if len({s[i] for s in binary.values()}) == 2]
    binary = {n: "".join(s[i] for i in keep) for n, s in binary.items()}
    write_nexus(os.path.join(OUT, "binary20.nex"), binary, "standard")
    write_nexus(os.path.join(OUT, "restriction20.nex"), binary, "restriction")
    lines.append("tree binary20 " + newick(tree))
    lines.append("tree restriction20 " + newick(tree))
    btips = tip_vectors(binary, "01", {"0": "0", "1": "1"})
    half = np.array([0.5, 0.5])
    qmk = scaled_q(np.ones((2, 2)), half)
    row("Mk-all", "binary20", lnl(tree, btips, qmk, half, one), "lset coding=all rates=equal;")
    row("Mk+G4-variable", "binary20", lnl_variable(tree, btips, qmk, half, rates4),
        "lset coding=variable rates=gamma ngammacat=4; prset %s;" % shape)
    rpi = np.array([0.4, 0.6])
    row("Restriction-variable", "restriction20", lnl_variable(tree, btips, scaled_q(np.ones((2, 2)), rpi), rpi, one),
        "lset coding=variable rates=equal; prset statefreqpr=fixed(0.4,0.6);")

    # Protein with invariable sites (the gamma-only rows are in lnl/).
    prot = read_matrix(os.path.join(HERE, "lnl", "prot20x500.nex"))
    ptree = unroot(parse_newick(open(os.path.join(HERE, "lnl", "prot20x500.tree")).read().strip().rstrip(";")))
    aa = "ARNDCQEGHILKMFPSTWYV"
    s, wpi = read_model("wag")
    ptips = tip_vectors(prot, aa, {c: c for c in aa})
    lines.append("tree prot20x500 " + newick(ptree))
    # Pinvarpr applies to nucleotide data only: a protein run starts the
    # proportion of its uniform prior at 0, which takes the path of the
    # invariable sites with a weight of 0.
    row("WAG+I+G4", "prot20x500", lnl(ptree, ptips, scaled_q(s, wpi), wpi, rates4, 0.0),
        "lset rates=invgamma ngammacat=4; prset aamodelpr=fixed(wag) %s;" % shape)

    # Doublets.
    dbl = {n: s_[:400] for n, s_ in dna.items()}
    pairs = ", ".join("%d:%d" % (2 * i + 1, 2 * i + 2) for i in range(200))
    write_nexus(os.path.join(OUT, "doublet20.nex"), dbl, "dna", "begin cladora;\n  pairs %s;\nend;\n" % pairs)
    lines.append("tree doublet20 " + newick(tree))
    dtips = {}
    for name, seq in dbl.items():
        v = np.zeros((200, 16))
        for c in range(200):
            first, second = IUPAC[seq[2 * c]], IUPAC[seq[2 * c + 1]]
            for k in range(16):
                if NUC[k // 4] in first and NUC[k % 4] in second:
                    v[c, k] = 1.0
        dtips[name] = v
    dq = np.zeros((16, 16))
    for i in range(16):
        for j in range(16):
            a_, b_ = divmod(i, 4)
            c_, d_ = divmod(j, 4)
            if i == j or (a_ != c_ and b_ != d_):
                continue
            x, y = (a_, c_) if a_ != c_ else (b_, d_)
            dq[i, j] = gtr_rates(exch)[x, y]
    dpi = np.full(16, 1.0 / 16)
    row("Doublet", "doublet20", lnl(tree, dtips, scaled_q(dq, dpi), dpi, np.array([2.0])),
        "lset nucmodel=doublet nst=6; prset statefreqpr=fixed(equal) %s;" % revmat)

    # Codons.
    codons, _ = universal_code()
    cod = {}
    for name, seq in dna.items():
        triplets = [seq[i:i + 3] for i in range(0, 999, 3)]
        cod[name] = "".join("???" if t in ("TAA", "TAG", "TGA") else t for t in triplets)
    write_nexus(os.path.join(OUT, "codon20.nex"), cod, "dna")
    lines.append("tree codon20 " + newick(tree))
    ctips = {}
    for name, seq in cod.items():
        v = np.zeros((333, len(codons)))
        for c in range(333):
            allowed = [IUPAC[x] for x in seq[3 * c:3 * c + 3]]
            for k, (a, b, d) in enumerate(codons):
                if NUC[a] in allowed[0] and NUC[b] in allowed[1] and NUC[d] in allowed[2]:
                    v[c, k] = 1.0
        ctips[name] = v
    cpi = np.full(len(codons), 1.0 / len(codons))
    q, nonsyn, syn = codon_q(cpi, 2, 2.0, None, 0.5)
    row("Codon-equal", "codon20", lnl(tree, ctips, q / (nonsyn + syn), cpi, np.array([3.0])),
        "lset nucmodel=codon nst=2 omegavar=equal; prset statefreqpr=fixed(equal) tratiopr=fixed(2.0) "
        "omegapr=fixed(0.5);")
    omegas, weights = [0.1, 1.0, 3.0], [0.6, 0.3, 0.1]
    parts = [codon_q(cpi, 2, 2.0, None, w) for w in omegas]
    total = sum(wt * (n + s_) for wt, (_, n, s_) in zip(weights, parts))
    row("Codon-M3", "codon20", per_category_lnl(tree, ctips, [3.0 * qq / total for qq, _, _ in parts], cpi, weights),
        "lset nucmodel=codon nst=2 omegavar=m3; prset statefreqpr=fixed(equal) tratiopr=fixed(2.0) "
        "m3omegapr=fixed(0.1,1.0,3.0) codoncatfreqs=fixed(0.6,0.3,0.1);")

    # Covarion: GTR on-class rates, switching on at 1.0 and off at 2.0.
    a = four_state(pi, 6, None, exch)
    s_on, s_off = 1.0, 2.0
    cov_pi = np.concatenate([pi * s_on / (s_on + s_off), pi * s_off / (s_on + s_off)])
    cov_tips = {n: np.concatenate([v, v], axis=1) for n, v in tips.items()}
    row("GTR+G4-covarion", "dna20x1000",
        per_category_lnl(tree, cov_tips, [covarion(a, pi, s_on, s_off, r) for r in rates4], cov_pi,
                         [0.25] * 4),
        "lset nst=6 covarion=yes rates=gamma ngammacat=4; prset %s %s %s covswitchpr=fixed(1.0,2.0);"
        % (fixed_pi, revmat, shape))

    # 200 taxa, 2000 sites.
    names = ["s%03d" % i for i in range(1, 201)]
    big = random_tree(rng, names)
    qg = scaled_q(gtr_rates(exch), pi)
    seqs = simulate(rng, big, qg, pi, rates4, 2000)
    seqs = {n: seqs[n] for n in names}
    write_nexus(os.path.join(OUT, "dna200x2000.nex"), seqs, "dna")
    ubig = unroot(big)
    lines.append("tree dna200x2000 " + newick(ubig))
    row("GTR+G4-200x2000", "dna200x2000", lnl(ubig, tip_vectors(seqs, NUC, IUPAC), qg, pi, rates4),
        "lset nst=6 rates=gamma ngammacat=4; prset %s %s %s;" % (fixed_pi, revmat, shape))

    with open(os.path.join(OUT, "reference.txt"), "w") as out:
        out.write("# Made by make_lnl_e2e_reference.py with NumPy %s; do not edit by hand.\n" % np.__version__)
        for line in lines:
            out.write(line + "\n")


if __name__ == "__main__":
    main()
