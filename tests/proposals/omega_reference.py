#!/usr/bin/python3
"""Reference numbers of the omega-mixture prior tests (omega_prior_e2e_test.cpp).

M10's gamma numbers (shape a, rate b) are uniform on the part of
[0.05, 20]^2 (the default prior Uniform(0, 20) above the moves' floor 0.05)
where the gamma's 95% point Q(a) / b is at most 100, Q(a) being the 95% point
of Gamma(a, 1). For each a the feasible rates are [max(0.05, Q(a) / 100), 20],
so the means follow from one-dimensional integrals over a; a rejection
sampler with a fixed seed checks them.
Run: /usr/bin/python3 tests/proposals/omega_reference.py > tests/proposals/omega_reference.txt
"""
import numpy as np
from scipy import integrate, stats

LO, HI, QMAX = 0.05, 20.0, 100.0


def rate_floor(a):
    return max(LO, stats.gamma.ppf(0.95, a) / QMAX)


def width(a):
    return max(0.0, HI - rate_floor(a))


def integral(f):
    # The floor bends where Q(a) / 100 passes 0.05 (a near 0.3).
    value, _ = integrate.quad(f, LO, HI, points=[0.3, 1.0, 10.0], limit=400, epsabs=1e-11, epsrel=1e-12)
    return value


area = integral(width)
mean_shape = integral(lambda a: a * width(a)) / area
mean_rate = integral(lambda a: 0.5 * (HI * HI - rate_floor(a) ** 2)) / area
feasible = area / (HI - LO) ** 2

rng = np.random.default_rng(20261226)
a = rng.uniform(LO, HI, 2_000_000)
b = rng.uniform(LO, HI, 2_000_000)
keep = stats.gamma.ppf(0.95, a) / b <= QMAX
print(f"m10_gamma_feasible_fraction {feasible:.10f}")
print(f"m10_gamma_mean_shape {mean_shape:.10f}")
print(f"m10_gamma_mean_rate {mean_rate:.10f}")
print(f"rejection_check_fraction {keep.mean():.6f}")
print(f"rejection_check_mean_shape {a[keep].mean():.6f}")
print(f"rejection_check_mean_rate {b[keep].mean():.6f}")
