#!/usr/bin/env python3
"""Independent reweighting of pattern weights, for the in-process test of
ReweightCharacters (dataprep_test.cpp).

For each case: the row-0 weights w0, the number of chains R, the decrease and
increase percentages D and I, the increment h and the swap seed. Rows 1 to
R - 1 start as copies of row 0. T is the sum of the weights (each truncated);
nD = trunc(T D / 100) and nI = trunc(T I / 100) patterns are lowered, then
raised, by h in every heated row. A draw takes u from the minimal standard
generator (seed = 16807 seed mod 2^31 - 1, u = seed / (2^31 - 1)) and walks
the patterns, adding w0[k] times 1/T (1/T in single precision, the sum in
double precision), to the first pattern where the sum exceeds u. Lowering
redraws while the pattern was lowered w0[k] times already; raising redraws
while it was lowered or raised w0[k] times in all.

Writes tests/data/likelihood/reweight_expected.txt: per case a line
"case <name> seed=<swap seed after the draws>", then one line per row.

Single precision is modelled by rounding through struct; a quotient or sum
of two single-precision numbers rounded once in double precision and then to
single precision equals the single-precision result.

Run: python3 tests/likelihood/reweight.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
MODULUS = 2147483647


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]

CASES = [
    ("hundred_sites", [1.0] * 100, 3, 10.0, 10.0, 1.0, 12345),
    ("mixed_weights", [3, 1, 0, 5, 2, 1, 4, 1, 1, 2, 6, 1, 3, 1, 2, 8, 1, 1, 4, 3], 2, 20.0, 30.0, 0.5, 7),
    ("no_change", [2, 1, 3, 1], 4, 0.0, 0.0, 1.0, 99),
]


def main():
    out = []
    for name, w0, rows, dec_pct, inc_pct, h, seed in CASES:
        w0 = [f32(w) for w in w0]
        n = len(w0)
        total = int(sum(int(w) for w in w0))
        n_dec = int(total * dec_pct * 0.01)
        n_inc = int(total * inc_pct * 0.01)
        inv_total = f32(1.0 / total)
        h = f32(h)

        def draw():
            nonlocal seed
            seed = (16807 * seed) % MODULUS
            u = seed / MODULUS
            s = 0.0
            last = 0
            for k in range(n):
                if w0[k] > 0:
                    last = k
                s += float(w0[k]) * float(inv_total)
                if s > u:
                    return k
            return last

        table = [list(w0) for _ in range(rows)]
        for r in range(1, rows):
            dec = [0] * n
            inc = [0] * n
            for _ in range(n_dec):
                k = draw()
                while not dec[k] < w0[k]:
                    k = draw()
                dec[k] += 1
                table[r][k] = f32(table[r][k] - h)
            for _ in range(n_inc):
                k = draw()
                while not inc[k] + dec[k] < w0[k]:
                    k = draw()
                inc[k] += 1
                table[r][k] = f32(table[r][k] + h)
        out.append("case %s seed=%d" % (name, seed))
        for row in table:
            out.append(" ".join(repr(x) for x in row))
    with open(os.path.join(HERE, "..", "data", "likelihood", "reweight_expected.txt"), "w") as fh:
        fh.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
