#!/usr/bin/python3
"""Writes special_table.txt: reference values of the special functions,
quantiles and rate categories of the numerical library, computed with SciPy.

Run once (needs python3-scipy); the test reads the committed table, so the
build never needs SciPy. Each line is

    <function> <number of arguments> <arguments...> <expected> <tolerance>

and a value passes when |got - expected| <= tolerance * max(1, |expected|).
The tolerances are what each algorithm is built to meet (series and
continued fractions to 1e-8, quantile refinement to 5e-7, the five-point
bivariate quadrature to about 1e-6 ...), not what our code happens to give.
Vector results (rate categories, category matrices) are written one element
per line with the element index as the last argument.
"""
import math

import numpy as np
from scipy import integrate, special, stats

# The accuracy each routine is built to.
TOL = {
    "LnGamma": 1e-10,                 # Stirling series after the shift to 7
    "IncompleteGamma": 1e-8,          # series / continued fraction to 1e-8
    "PointChi2": 1e-7,                # Newton-like refinement to a relative 5e-7 step
    "PointGamma": 1e-7,
    "PointNormal": 1e-7,              # AS 70: about 1.5e-8
    "CdfNormal": 1e-9,                # AS 66: about 1e-9 absolute
    "BivariateNormalTail": 1e-6,      # five-point Drezner-Wesolowsky quadrature
    "CdfBivariateNormal": 1e-6,
    "OwenTFunction": 1e-8,            # ten-point quadrature over a short range
    "IncompleteBetaFunction": 1e-7,   # continued fraction to a relative 3e-7 step
    "BetaQuantile": 1e-6,             # search ends after 21 changes of direction
    "DiscreteGammaMean": 2e-7,        # through PointChi2 and IncompleteGamma
    "DiscreteGammaMedian": 2e-7,
    "DiscreteBeta": 1e-6,             # through BetaQuantile
    "AdgammaCategoryMatrix": 1e-6,    # through BivariateNormalTail
}

lines = []


def emit(name, args, expected, tol=None):
    if tol is None:
        tol = TOL[name]
    fields = [name, str(len(args))] + [repr(float(a)) for a in args]
    fields += [repr(float(expected)), repr(tol)]
    lines.append(" ".join(fields))


def bvn_tail(h, k, r):
    """P(X > h, Y > k) for standard normals with correlation r, by quadrature."""
    s = math.sqrt(1.0 - r * r)
    f = lambda x: stats.norm.pdf(x) * stats.norm.sf((k - r * x) / s)
    val, _ = integrate.quad(f, h, np.inf, epsabs=1e-14, epsrel=1e-12, limit=200)
    return val


def bvn_cdf(h, k, r):
    """P(X <= h, Y <= k)."""
    return bvn_tail(h, k, r) + stats.norm.cdf(h) + stats.norm.cdf(k) - 1.0


for x in [0.05, 0.5, 1.0, 1.5, 2.0, 3.7, 6.99, 7.0, 10.0, 55.5, 170.0, 1234.5]:
    emit("LnGamma", [x], special.gammaln(x))

for alpha, x in [(0.5, 0.1), (0.5, 2.0), (1.0, 1.0), (2.0, 0.5), (2.0, 5.0),
                 (3.5, 3.0), (10.0, 8.0), (10.0, 15.0), (0.05, 0.01), (0.05, 1.5),
                 (50.0, 45.0), (50.0, 60.0), (150.0, 160.0), (1.5, 30.0)]:
    emit("IncompleteGamma", [x, alpha], special.gammainc(alpha, x))

for p, v in [(0.95, 1.0), (0.05, 1.0), (0.5, 2.0), (0.99, 10.0), (0.01, 10.0),
             (0.25, 0.2), (0.75, 0.3), (0.5, 0.1), (0.9, 0.5), (0.001, 3.0),
             (0.999, 100.0), (0.5, 400.0), (1e-5, 5.0), (0.999990, 2.0)]:
    emit("PointChi2", [p, v], stats.chi2.ppf(p, v))

for p, shape, rate in [(0.5, 0.5, 0.5), (0.1, 2.0, 3.0), (0.9, 10.0, 0.1), (0.25, 1.0, 1.0)]:
    emit("PointGamma", [p, shape, rate], stats.gamma.ppf(p, shape, scale=1.0 / rate))

for p in [0.5, 0.975, 0.025, 0.8, 0.1, 1e-4, 0.9999, 1e-10, 0.3]:
    emit("PointNormal", [p], stats.norm.ppf(p))

for x in [0.0, 0.5, -0.5, 1.0, 1.2799, 1.28, 1.96, -1.96, 3.0, -4.5, 6.0, -8.0, 9.9]:
    emit("CdfNormal", [x], stats.norm.cdf(x))

for h, k, r in [(0.0, 0.0, 0.0), (0.0, 0.0, 0.5), (0.5, -0.3, 0.3), (1.0, 1.0, -0.5),
                (-1.0, 0.5, 0.69), (0.2, 0.4, 0.7), (1.0, 0.5, 0.9), (-0.5, -0.5, 0.95),
                (0.3, -0.2, -0.8), (1.5, -1.0, -0.95), (-1.0, 1.2, -0.75), (2.0, 2.0, 0.99)]:
    emit("BivariateNormalTail", [h, k, r], bvn_tail(h, k, r))
for h, k, r in [(0.0, 0.0, 0.5), (1.0, -1.0, 0.3), (0.5, 0.5, 0.8), (-0.3, 0.7, -0.9)]:
    emit("CdfBivariateNormal", [h, k, r], bvn_cdf(h, k, r))

for h, a in [(0.5, 0.5), (1.0, 2.0), (0.1, 10.0), (2.0, 0.3), (0.7, -1.5), (0.0, 1.0),
             (0.25, 100.0)]:
    emit("OwenTFunction", [h, 1.0, a, 1.0], special.owens_t(h, a))

for a, b, x in [(0.5, 0.5, 0.3), (2.0, 3.0, 0.4), (2.0, 3.0, 0.9), (10.0, 10.0, 0.5),
                (1.0, 1.0, 0.25), (0.2, 5.0, 0.01), (5.0, 0.2, 0.99), (30.0, 20.0, 0.55),
                (3.0, 7.0, 0.0), (3.0, 7.0, 1.0)]:
    emit("IncompleteBetaFunction", [a, b, x], special.betainc(a, b, x))

for a, b, p in [(0.5, 0.5, 0.3), (2.0, 3.0, 0.5), (2.0, 3.0, 0.95), (10.0, 10.0, 0.5),
                (1.0, 1.0, 0.25), (0.8, 2.5, 0.1), (5.0, 1.5, 0.9)]:
    emit("BetaQuantile", [a, b, p], special.betaincinv(a, b, p))


def discrete_gamma_mean(alpha, beta, K):
    bounds = [stats.gamma.ppf((j + 1.0) / K, alpha, scale=1.0 / beta) for j in range(K - 1)]
    cum = [special.gammainc(alpha + 1.0, b * beta) for b in bounds] + [1.0]
    prev = 0.0
    rates = []
    for c in cum:
        rates.append((c - prev) * K * alpha / beta)
        prev = c
    return rates


def discrete_gamma_median(alpha, beta, K):
    med = [stats.gamma.ppf((2.0 * i + 1.0) / (2.0 * K), alpha, scale=1.0 / beta) for i in range(K)]
    t = sum(med)
    return [m / t * K * alpha / beta for m in med]


# shape 0.5 and 1 with 4 categories first (the classic cases), then others
for alpha, beta, K in [(0.5, 0.5, 4), (1.0, 1.0, 4), (0.2, 0.2, 4), (2.0, 2.0, 8),
                       (0.5, 0.5, 1), (3.0, 1.5, 5), (50.0, 50.0, 4)]:
    for i, r in enumerate(discrete_gamma_mean(alpha, beta, K)):
        emit("DiscreteGammaMean", [alpha, beta, K, i], r)
    for i, r in enumerate(discrete_gamma_median(alpha, beta, K)):
        emit("DiscreteGammaMedian", [alpha, beta, K, i], r)

for a, b, K in [(0.5, 0.5, 4), (2.0, 5.0, 5), (1.0, 1.0, 3), (3.0, 1.2, 6)]:
    for i in range(K):
        emit("DiscreteBeta", [a, b, K, i], special.betaincinv(a, b, (2.0 * i + 1.0) / (2.0 * K)))


def adgamma_matrix(rho, K):
    pts = [stats.norm.ppf((i + 1.0) / K) for i in range(K - 1)] + [np.inf]
    lo = [-np.inf] + pts[:-1]

    def F(x, y):
        if x == np.inf and y == np.inf:
            return 1.0
        if x == -np.inf or y == -np.inf:
            return 0.0
        if x == np.inf:
            return stats.norm.cdf(y)
        if y == np.inf:
            return stats.norm.cdf(x)
        return bvn_cdf(x, y, rho)

    M = np.zeros((K, K))
    for i in range(K):
        for j in range(K):
            M[i, j] = F(pts[i], pts[j]) - F(lo[i], pts[j]) - F(pts[i], lo[j]) + F(lo[i], lo[j])
    return M / M.sum(axis=1, keepdims=True)


for rho, K in [(0.0, 4), (0.5, 4), (0.9, 3), (-0.4, 5)]:
    M = adgamma_matrix(rho, K)
    for i in range(K):
        for j in range(K):
            emit("AdgammaCategoryMatrix", [rho, K, i * K + j], M[i, j])

with open(__file__.rsplit("/", 1)[0] + "/special_table.txt", "w") as out:
    out.write("# Made by make_special_table.py with SciPy %s; do not edit by hand.\n"
              % __import__("scipy").__version__)
    out.write("# function nargs args... expected tolerance\n")
    for line in lines:
        out.write(line + "\n")
print(len(lines), "lines")
