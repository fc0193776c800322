#!/usr/bin/python3
"""Writes substitution_reference.txt: rate matrices and transition
probabilities of small fixtures of every substitution-model family, built
independently of the program with NumPy, the probabilities by
scipy.linalg.expm (Pade approximation, no eigen decomposition).

Run once (needs python3-numpy and python3-scipy); the tests read the
committed table. Every line is

    <case> <what> <count> <values...>

with <what> Q (the rate matrix, row by row), P (the transition probabilities
at the case's time, row by row; of the codon matrices the first rows only), or a single number (N, S, total). The
amino-acid exchangeabilities come from lnl/aa-models (lower triangle, row by
row); the genetic code is the standard one.
"""
import os

import numpy as np
from scipy import linalg

HERE = os.path.dirname(os.path.abspath(__file__))
AA = "ARNDCQEGHILKMFPSTWYV"
NUC = "ACGT"
lines = []


def emit(case, what, values):
    values = np.asarray(values, dtype=float).ravel()
    lines.append(" ".join([case, what, str(len(values))] + ["%.12g" % v for v in values]))


def finish(q):
    np.fill_diagonal(q, 0.0)
    np.fill_diagonal(q, -q.sum(axis=1))
    return q


def mean_rate(q, pi):
    off = q.copy()
    np.fill_diagonal(off, 0.0)
    return float(np.sum(pi[:, None] * off))


def scale(q, pi):
    q = q.copy()
    np.fill_diagonal(q, 0.0)
    q /= mean_rate(q, pi)
    return finish(q)


def nuc_rate(x, y, nst, kappa, exch):
    pairs = {(0, 1): 0, (0, 2): 1, (0, 3): 2, (1, 2): 3, (1, 3): 4, (2, 3): 5}
    if nst == 1:
        return 1.0
    if nst == 2:
        return kappa if {x, y} in ({0, 2}, {1, 3}) else 1.0
    return exch[pairs[(min(x, y), max(x, y))]]


def four_state(pi, nst, kappa, exch):
    q = np.zeros((4, 4))
    for i in range(4):
        for j in range(4):
            if i != j:
                q[i, j] = nuc_rate(i, j, nst, kappa, exch) * pi[j]
    return q


def covarion(a, f, s_on, s_off, rate):
    """a: unscaled on-class rates of h states; f: their frequencies."""
    h = a.shape[0]
    p = s_on / (s_on + s_off)
    m = p * mean_rate(a, f)
    q = np.zeros((2 * h, 2 * h))
    q[:h, :h] = a / m * rate
    for i in range(h):
        q[i, i] = 0.0
        q[i, i + h] = s_off
        q[i + h, i] = s_on
    return finish(q)


def emit_case(case, q, t):
    emit(case, "Q", q)
    emit(case, "P", linalg.expm(q * t))


def universal_code():
    """Sense codons in the order AAA, AAC, ... TTT (A C G T) and their amino acids."""
    tcag = "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG"
    to_tcag = {0: 2, 1: 1, 2: 3, 3: 0}
    codons, aas = [], []
    for a in range(4):
        for b in range(4):
            for c in range(4):
                aa = tcag[16 * to_tcag[a] + 4 * to_tcag[b] + to_tcag[c]]
                if aa != "*":
                    codons.append((a, b, c))
                    aas.append(aa)
    return codons, aas


def codon_q(pi, nst, kappa, exch, omega):
    codons, aas = universal_code()
    n = len(codons)
    q = np.zeros((n, n))
    syn = nonsyn = 0.0
    for i in range(n):
        for j in range(i + 1, n):
            diff = [k for k in range(3) if codons[i][k] != codons[j][k]]
            if len(diff) != 1:
                continue
            x, y = codons[i][diff[0]], codons[j][diff[0]]
            same = aas[i] == aas[j]
            r = nuc_rate(x, y, nst, kappa, exch) * (1.0 if same else omega)
            q[i, j] = r * pi[j]
            q[j, i] = r * pi[i]
            flow = pi[i] * q[i, j] + pi[j] * q[j, i]
            if same:
                syn += flow
            else:
                nonsyn += flow
    return finish(q), nonsyn, syn


def read_aa_model(name):
    nums = []
    with open(os.path.join(HERE, "lnl", "aa-models", name + ".txt")) as fh:
        for line in fh:
            nums.extend(float(t) for t in line.split("#", 1)[0].split())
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


def standard(pi, ordered):
    n = len(pi)
    q = np.zeros((n, n))
    for i in range(n):
        for j in range(n):
            if i != j and (not ordered or abs(i - j) == 1):
                q[i, j] = pi[j]
    return scale(q, pi)


def main():
    pi4 = np.array([0.1, 0.2, 0.3, 0.4])
    exch = [0.5, 2.0, 0.8, 1.2, 3.0, 1.0]

    emit_case("gtr4", scale(four_state(pi4, 6, 0.0, exch), pi4), 0.37)
    emit_case("covarion8", covarion(four_state(pi4, 2, 3.0, exch), pi4, 0.4, 0.9, 1.6), 0.25)

    # Doublets AA, AC, ... TT; frequencies (i + 1) / 136.
    pi16 = np.arange(1, 17) / 136.0
    q = np.zeros((16, 16))
    for i in range(16):
        for j in range(16):
            a, b = divmod(i, 4)
            c, d = divmod(j, 4)
            if i == j or (a != c and b != d):
                continue
            x, y = (a, c) if a != c else (b, d)
            q[i, j] = nuc_rate(x, y, 6, 0.0, exch) * pi16[j]
    emit_case("doublet16", scale(q, pi16), 0.2)

    # Codons of the standard code; frequencies proportional to 1 + (i mod 7).
    n = len(universal_code()[0])
    pic = np.array([1.0 + (i % 7) for i in range(n)])
    pic /= pic.sum()
    q, nonsyn, syn = codon_q(pic, 2, 2.0, exch, 0.3)
    # (Of the codon matrices of probabilities only the first 8 rows are kept.)
    emit("codon61", "Q", q / (nonsyn + syn))
    emit("codon61", "P", linalg.expm(q / (nonsyn + syn) * 0.15)[:8])
    # Three omega categories with weights 0.2, 0.3, 0.5: unscaled flows, the
    # joint scale, and each category's matrix over the effective length 0.3.
    omegas, weights = [0.1, 1.0, 2.0], [0.2, 0.3, 0.5]
    parts = [codon_q(pic, 2, 2.0, exch, w) for w in omegas]
    total = sum(wt * (nn + ss) for wt, (_, nn, ss) in zip(weights, parts))
    emit("m3", "total", [total])
    for j, (qj, nn, ss) in enumerate(parts):
        emit("m3_%d" % j, "N", [nn])
        emit("m3_%d" % j, "S", [ss])
        emit("m3_%d" % j, "P", linalg.expm(qj / total * 0.3)[:8])

    # Amino acids.
    s, pi = read_aa_model("wag")
    emit_case("wag20", scale(s * pi[None, :], pi), 0.5)
    s, pi = read_aa_model("jones")
    emit_case("jones40", covarion(scale(s * pi[None, :], pi), pi, 0.6, 0.2, 0.7), 0.3)
    piu = np.array([0.08, 0.05, 0.04, 0.05, 0.02, 0.04, 0.06, 0.07, 0.02, 0.06,
                    0.09, 0.06, 0.02, 0.04, 0.05, 0.07, 0.06, 0.01, 0.03, 0.08])
    g = np.zeros((20, 20))
    k = 0
    for i in range(20):
        for j in range(i + 1, 20):
            g[i, j] = g[j, i] = (k % 11) + 1.0
            k += 1
    emit_case("gtr20", scale(g * piu[None, :], piu), 0.4)
    emit_case("equalin20", scale(np.ones((20, 20)) * piu[None, :], piu), 0.4)
    emit_case("poisson40", covarion(np.full((20, 20), 0.05), np.full(20, 0.05), 0.6, 0.2, 1.3), 0.3)

    # Standard characters with their own frequencies.
    emit_case("ordered4", standard(np.array([0.1, 0.2, 0.3, 0.4]), True), 0.6)
    emit_case("unordered5", standard(np.array([0.3, 0.1, 0.2, 0.25, 0.15]), False), 0.6)

    with open(os.path.join(HERE, "substitution_reference.txt"), "w") as out:
        out.write("# Made by make_substitution_reference.py with NumPy %s; do not edit by hand.\n"
                  % np.__version__)
        out.write("# case what count values...\n")
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
