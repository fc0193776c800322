#!/usr/bin/python3
"""Reference numbers of the omega prior tests (omega_prior_e2e_test.cpp and the
in-process omega cases of subst_test.cpp).

The one omega of "Omegavar" "Equal" under "Omegapr" "Dirichlet(a,b)": the
nonsynonymous and synonymous rates as proportions of their sum are
Dirichlet(a, b), that is b = omega / (1 + omega) ~ Beta(a, b), truncated to
the moves' bounds on omega, [0.01 in single precision, 1000]. The mean of b
and P(omega < 1) = P(b < 1/2) follow from the regularised incomplete beta
function; a rejection sampler with a fixed seed checks them.

M10's gamma numbers (shape a, rate b) are uniform on the part of
[0.05, 20]^2 (the default prior Uniform(0, 20) above the moves' floor 0.05)
where the gamma's 95% point Q(a) / b is at most 100, Q(a) being the 95% point
of Gamma(a, 1). For each a the feasible rates are [max(0.05, Q(a) / 100), 20],
so the means follow from one-dimensional integrals over a; a rejection
sampler with a fixed seed checks them.
Run: /usr/bin/python3 tests/proposals/omega_reference.py > tests/proposals/omega_reference.txt
"""
import numpy as np
from scipy import integrate, special, stats

OMEGA_MIN, OMEGA_MAX = float(np.float32(0.01)), 1000.0


def truncated_beta(a, b):
    """Mean of x and P(x < 1/2) for x ~ Beta(a, b) on [lo, hi]."""
    lo, hi = OMEGA_MIN / (1.0 + OMEGA_MIN), OMEGA_MAX / (1.0 + OMEGA_MAX)
    mass = special.betainc(a, b, hi) - special.betainc(a, b, lo)
    # x Beta(a, b) density = a / (a + b) Beta(a + 1, b) density
    first = a / (a + b) * (special.betainc(a + 1, b, hi) - special.betainc(a + 1, b, lo))
    below = special.betainc(a, b, 0.5) - special.betainc(a, b, lo)
    return first / mass, below / mass


def truncated_beta_by_rejection(a, b, rng, n=4_000_000):
    x = rng.beta(a, b, n)
    omega = x / (1.0 - x)
    x = x[(omega >= OMEGA_MIN) & (omega <= OMEGA_MAX)]
    return x.mean(), (x < 0.5).mean()


rng = np.random.default_rng(20261226)
for a, b in ((1.0, 1.0), (2.0, 5.0)):
    mean, below = truncated_beta(a, b)
    check_mean, check_below = truncated_beta_by_rejection(a, b, rng)
    name = f"equal_omega_{a:g}_{b:g}"
    print(f"{name}_mean_proportion {mean:.10f}")
    print(f"{name}_below_one {below:.10f}")
    print(f"{name}_rejection_check_mean_proportion {check_mean:.6f}")
    print(f"{name}_rejection_check_below_one {check_below:.6f}")

# M10's gamma numbers.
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
