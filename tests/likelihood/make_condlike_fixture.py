#!/usr/bin/python3
"""Writes condlike_fixture.txt: inputs and double-precision results of the
down-pass, root and scaler kernels on a small fixture, computed
independently of the program with NumPy, for condlike_kernel_test.cpp.

Run once with /usr/bin/python3 (python3-numpy); the test reads the committed
file.

The fixture: 3 characters, 2 rate categories, 4 states. The children's and
the root tip's conditional likelihoods and their transition matrices are
random single-precision numbers (the matrices' rows are deliberately not
normalised, so that a sum over a row differs from 1). Results:
- down: out[c][k][i] = (sum_j PL[k][i][j] L[c][k][j]) (sum_j PR[k][i][j] R[c][k][j]);
- root: the same times (sum_j PA[k][i][j] A[c][k][j]);
- scaled: the root values of every character divided by their largest
  value, and ln of that value;
- covarion: an 8-state matrix (two hidden classes of 4 observed states) and
  its tip table, block b entry i = P(i, b) + P(i, b + 4).
Each line: <name> <count> <values...>, the values of the inputs written so
that they read back as the same floats.
"""
import os

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
C, K, N = 3, 2, 4


def main():
    rng = np.random.default_rng(19)
    f32 = lambda a: np.asarray(a, dtype=np.float32)
    cl = {x: f32(rng.uniform(0.05, 1.0, size=(C, K, N))) for x in "LRA"}
    ti = {x: f32(rng.uniform(0.0, 0.5, size=(K, N, N))) for x in "LRA"}
    d = {x: cl[x].astype(np.float64) for x in "LRA"}
    p = {x: ti[x].astype(np.float64) for x in "LRA"}

    def factor(x):
        return np.einsum("kij,ckj->cki", p[x], d[x])

    down = factor("L") * factor("R")
    root = down * factor("A")
    m = root.reshape(C, K * N).max(axis=1)
    scaled = root.reshape(C, K * N) / m[:, np.newaxis]
    cov = f32(rng.uniform(0.0, 0.3, size=(8, 8)))
    table = np.zeros((5, 8))
    for b in range(4):
        table[b] = cov[:, b].astype(np.float64) + cov[:, b + 4].astype(np.float64)
    table[4] = 1.0

    lines = []

    def emit(name, values, fmt):
        values = np.asarray(values).ravel()
        lines.append(" ".join([name, str(len(values))] + [fmt % v for v in values]))

    for x in "LRA":
        emit("cl" + x, cl[x], "%.9g")
        emit("ti" + x, ti[x], "%.9g")
    emit("down", down, "%.17g")
    emit("root", root, "%.17g")
    emit("scaled", scaled, "%.17g")
    emit("lnScaler", np.log(m), "%.17g")
    emit("covarionTi", cov, "%.9g")
    emit("covarionTable", table, "%.17g")
    with open(os.path.join(HERE, "condlike_fixture.txt"), "w") as out:
        out.write("# Made by make_condlike_fixture.py with NumPy %s; do not edit by hand.\n" % np.__version__)
        for line in lines:
            out.write(line + "\n")


if __name__ == "__main__":
    main()
