#!/usr/bin/python3
"""Prints the table and the polynomial of the AVX2 scalers' fast logarithm
(FastLogs8 in likelihood/condlikes_avx2.cpp) and the bounds of its error,
with mpmath at 200 bits.

Run once with /usr/bin/python3 (python3-mpmath); the kernel file holds the
printed constants.

A float m = 2^k z is split by its bits so that z lies in [OFF, 2 OFF),
OFF about 0.708; the top three bits of z's offset from OFF choose one of
eight intervals of 2^20 floats each. Interval i has a float invc near the
reciprocal of its centre (exactly 1 for the interval around 1, a third of
whose floats lie above 1 and two thirds below, so that r spans the same
width on both sides), and -ln(invc) as the sum of two floats hi + lo. Then
ln m = k ln 2 - ln(invc) + ln(1 + r), r = z invc - 1, which is exact in
double: z and invc have 24 significant bits each, and z invc lies in [1/2, 2].
ln(1 + r) is r + r^2 q(r), q of degree 5 interpolating (ln(1 + r) - r) / r^2
at the six Chebyshev nodes of [-R, R], R the largest |r| of the intervals.

Printed: the constants; R; the largest relative error of the polynomial
against ln(1 + r) over [-R, R] (a grid of 20001 points); and the largest
ratio |ln(1 + r)| / |ln m| over the intervals with k = 0 other than the one
around 1, by which the polynomial's error relative to ln m can exceed its
error relative to ln(1 + r).
"""
import struct

import mpmath as mp

mp.mp.prec = 200
T = 3                      # bits of the interval number
W = 1 << (23 - T)          # floats per interval
AROUND_ONE = 4             # the interval that holds 1
OFF = 0x3F800000 - AROUND_ONE * W - 2 * W // 3
DEGREE_Q = 5


def bits_to_float(b):
    return struct.unpack('<f', struct.pack('<I', b))[0]


def to_float(x):
    return struct.unpack('<f', struct.pack('<f', float(x)))[0]


def g(r):
    if abs(r) < mp.mpf(2) ** -60:
        return -mp.mpf(1) / 2 + r / 3 - r * r / 4
    return (mp.log1p(r) - r) / r ** 2


def main():
    rows, R = [], mp.mpf(0)
    for i in range(1 << T):
        zlo = mp.mpf(bits_to_float(OFF + i * W))
        zhi = mp.mpf(bits_to_float(OFF + (i + 1) * W - 1))
        invc = 1.0 if i == AROUND_ONE else to_float(2 / (zlo + zhi))
        logc = -mp.log(invc)
        hi = to_float(logc)
        lo = to_float(logc - hi)
        R = max(R, abs(zlo * invc - 1), abs(zhi * invc - 1))
        rows.append((zlo, zhi, invc, hi, lo, logc))
    nodes = [R * mp.cos(mp.pi * (2 * j + 1) / (2 * (DEGREE_Q + 1))) for j in range(DEGREE_Q + 1)]
    a = mp.matrix([[x ** k for k in range(DEGREE_Q + 1)] for x in nodes])
    coef = mp.lu_solve(a, mp.matrix([g(x) for x in nodes]))
    q = [float(coef[k]) for k in range(DEGREE_Q + 1)]
    worst = mp.mpf(0)
    for j in range(20001):
        r = -R + 2 * R * j / 20000
        if r == 0:
            continue
        p = r + r * r * sum(mp.mpf(q[k]) * r ** k for k in range(DEGREE_Q + 1))
        worst = max(worst, abs(p - mp.log1p(r)) / abs(mp.log1p(r)))
    ratio, logc_error = mp.mpf(0), mp.mpf(0)
    for i, (zlo, zhi, invc, hi, lo, logc) in enumerate(rows):
        logc_error = max(logc_error, abs(logc - mp.mpf(hi) - mp.mpf(lo)))
        if i == AROUND_ONE:
            continue
        for z in (zlo, zhi):
            ratio = max(ratio, abs(mp.log1p(z * invc - 1)) / abs(mp.log(z)))
    print("LOG_OFFSET = 0x%08X" % OFF)
    print("logInvC = {%s}" % ", ".join(float.hex(float(r[2])) + "f" for r in rows))
    print("logHi = {%s}" % ", ".join(float.hex(r[3]) + "f" for r in rows))
    print("logLo = {%s}" % ", ".join(float.hex(r[4]) + "f" for r in rows))
    print("LOG_Q = {%s}" % ", ".join(float.hex(x) for x in q))
    print("R = %.6f" % R)
    print("polynomial error relative to ln(1 + r): 2^%.2f" % mp.log(worst, 2))
    print("largest |ln(1 + r)| / |ln m| with k = 0 outside the interval around 1: %.4f" % ratio)
    print("largest |-ln(invc) - hi - lo|: 2^%.2f" % mp.log(logc_error, 2))


if __name__ == '__main__':
    main()
