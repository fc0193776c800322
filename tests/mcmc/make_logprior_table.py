#!/usr/bin/python3
"""Reference values for the start values and the log prior of the chain
parameters, written to logprior_table.txt as "name value" lines.

Everything here is computed with SciPy's distributions and numerical
integration, independently of the program's code. The trees are the two test
trees of logprior_test.cpp: an unrooted tree of five tips with the branch
lengths UNROOTED_LENGTHS, and a clock tree of five tips whose interior nodes
have the depths CLOCK_DEPTHS (the last one is the height of the tree).

Run: /usr/bin/python3 tests/mcmc/make_logprior_table.py > tests/mcmc/logprior_table.txt
"""
import math

import numpy as np
from scipy import integrate, special, stats

UNROOTED_LENGTHS = [0.1, 0.2, 0.05, 0.3, 0.15, 0.25, 0.12]
CLOCK_DEPTHS = [0.1, 0.2, 0.35, 0.5]
BRLENS_MIN = float(np.float32(1e-6))

rows = []


def put(name, value):
    rows.append((name, value))


def beta_ratio(x, a1, a2):
    """The beta density of x / (1 + x) without its normalising constant."""
    b = x / (1.0 + x)
    return stats.beta.logpdf(b, a1, a2) + special.betaln(a1, a2)


def dirichlet_unnormalised(values, alpha):
    r = np.array(values) / sum(values)
    alpha = np.array(alpha, dtype=float)
    log_norm = special.gammaln(alpha.sum()) - special.gammaln(alpha).sum()
    return stats.dirichlet.logpdf(r, alpha) - log_norm


def expon(x, rate):
    return stats.expon.logpdf(x, scale=1.0 / rate)


def coalescent(depths, theta, growth):
    """ln of prod over intervals (1 / (theta e^(-g t_j))) exp(-k(k-1) int e^(g s) ds / theta):
    k(k - 1) / theta the rate of k lineages at constant size, the size shrinking
    back in time as e^(-g t)."""
    n = len(depths) + 1
    total, previous = 0.0, 0.0
    for j, t in enumerate(sorted(depths)):
        k = n - j
        integral, _ = integrate.quad(lambda s: math.exp(growth * s), previous, t, epsabs=1e-14, epsrel=1e-14)
        total += math.log(1.0 / theta) + growth * t - k * (k - 1) * integral / theta
        previous = t
    return total


def birth_death(depths, lam, mu, rho):
    """The density of the interior node times relative to the root (Yang and
    Rannala 1997): g(t) = lambda p1(t) / v1, p1(t) = P(0,t)^2 e^((mu-lambda)t) / rho,
    v1 = 1 - P(0,1) e^(mu-lambda) / rho; checked to integrate to 1."""
    def P(t):
        return rho * (lam - mu) / (rho * lam + (lam * (1 - rho) - mu) * math.exp((mu - lam) * t))

    def g(t):
        p1 = P(t) ** 2 * math.exp((mu - lam) * t) / rho
        v1 = 1.0 - P(1.0) * math.exp(mu - lam) / rho
        return lam * p1 / v1

    mass, _ = integrate.quad(g, 0.0, 1.0)
    assert abs(mass - 1.0) < 1e-9, mass
    root = max(depths)
    return sum(math.log(g(t / root)) for t in depths if t != root)


# Start values: the four mean rates of the gamma(0.5, 0.5) quarters.
a = 0.5
cuts = [0.0] + [stats.gamma.ppf(i / 4.0, a, scale=1.0 / a) for i in (1, 2, 3)] + [math.inf]
for i in range(4):
    mean = 4.0 * (special.gammainc(a + 1, a * cuts[i + 1]) - special.gammainc(a + 1, a * cuts[i]))
    put("gamma_0.5_mean_%d" % i, mean)

# Terms of single parameters.
put("ln6", math.log(6.0))
put("pi_dir_1234", stats.dirichlet.logpdf([0.1, 0.2, 0.3, 0.4], [1, 2, 3, 4]))
put("tratio_beta_2_3_k1.7", beta_ratio(1.7, 2.0, 3.0))
put("revmat_dir_1to6", dirichlet_unnormalised([0.2, 0.4, 0.6, 0.8, 1.0, 1.2], [1, 2, 3, 4, 5, 6]))
# omega / (1 + omega) ~ Beta(a, b) makes omega beta prime (a, b), the density
# of omega that the omega moves' ratios are formed from; without B(a, b).
put("omega_dir_2_1.5_w0.4", stats.betaprime.logpdf(0.4, 2.0, 1.5) + special.betaln(2.0, 1.5))
put("omega_dir_1_1_w0.4", stats.betaprime.logpdf(0.4, 1.0, 1.0))
put("shape_uni_0.1_5", stats.uniform.logpdf(2.0, 0.1, 4.9))
put("shape_exp_2_a0.8", expon(0.8, 2.0))
put("pinvar_uni_0.2_0.6", stats.uniform.logpdf(0.3, 0.2, 0.4))
put("ratecorr_uni_-1_1", stats.uniform.logpdf(0.0, -1.0, 2.0))
put("switch_uni_0_100", 2 * stats.uniform.logpdf(1.0, 0.0, 100.0))
put("switch_exp_1.5_0.3_2", expon(0.3, 1.5) + expon(2.0, 1.5))
put("brlens_exp10_unrooted", sum(expon(x, 10.0) for x in UNROOTED_LENGTHS))
put("brlens_uni_10_unrooted", len(UNROOTED_LENGTHS) * -math.log(10.0 - BRLENS_MIN))
put("height_exp1_clock", expon(CLOCK_DEPTHS[-1], 1.0))
put("height_gamma_2_3_clock", stats.gamma.logpdf(CLOCK_DEPTHS[-1], 3.0, scale=1.0 / 2.0))
put("coal_0.7_0_clock", coalescent(CLOCK_DEPTHS, 0.7, 0.0))
put("coal_0.7_1.5_clock", coalescent(CLOCK_DEPTHS, 0.7, 1.5))
put("bd_1.3_0.4_0.3_clock", birth_death(CLOCK_DEPTHS, 1.3, 0.4, 0.3))
put("uni_0_10", stats.uniform.logpdf(1.0, 0.0, 10.0))
put("uni_0_5", stats.uniform.logpdf(1.0, 0.0, 5.0))
put("exp_2_1.3", expon(1.3, 2.0))
put("exp_3_0.4", expon(0.4, 3.0))
put("exp_2_0.7", expon(0.7, 2.0))
put("exp_2_1.5", expon(1.5, 2.0))
put("aamodel_mtrev", math.log(0.15))

# The omegas of the codon models whose omega varies across sites.
put("ny98_omega1_beta_2_5_w0.3", stats.beta.logpdf(0.3, 2.0, 5.0) + special.betaln(2.0, 5.0))
# omega(+) lies above omega(N) = 1: an exponential of omega(+) - 1.
put("ny98_omega3_exp_0.5_w2.5", expon(2.5 - 1.0, 0.5))
put("catfreqs_dir_2_3_5", dirichlet_unnormalised([0.2, 0.3, 0.5], [2, 3, 5]))
put("catfreqs_dir_2_3", dirichlet_unnormalised([0.4, 0.6], [2, 3]))


def ordered_exponential_ratios(w):
    """The density of three ordered ratios w_i = dN_i / dS of four
    independent Exp(1) rates: 3! times the integral over dS = s of
    s^3 e^(-s (1 + w1 + w2 + w3))."""
    total = 1.0 + sum(w)
    integral, _ = integrate.quad(lambda s: s ** 3 * math.exp(-s * total), 0.0, math.inf, epsabs=1e-14, epsrel=1e-13)
    return math.log(6.0 * integral)


put("m3_ordered_0.1_0.8_2", ordered_exponential_ratios([0.1, 0.8, 2.0]))
put("m10_beta_exp_3_1.2_0.9", expon(1.2, 3.0) + expon(0.9, 3.0))
put("m10_gamma_exp_2_1.5_0.7", expon(1.5, 2.0) + expon(0.7, 2.0))

# The symmetric Dirichlet of standard characters with 3 and 4 states under
# the number 1.5 (complete densities), and under the fixed number 2 without
# the normalising constants.
F3 = [0.2, 0.3, 0.5]
F4 = [0.1, 0.2, 0.3, 0.4]
put("symdir_1.5_f3_f4", stats.dirichlet.logpdf(F3, [1.5] * 3) + stats.dirichlet.logpdf(F4, [1.5] * 4))
put("symdir_fixed_2_f3_f4", dirichlet_unnormalised(F3, [2] * 3) + dirichlet_unnormalised(F4, [2] * 4))
put("exp_2_1.5_symdir", expon(1.5, 2.0))

# Rate multipliers with relative rates 1 and 3 under Dirichlet(2, 3).
put("ratemult_dir_2_3_r1_3", dirichlet_unnormalised([1.0, 3.0], [2, 3]))
# A growth rate of 1.5 under Normal(1, 2) without the normalising constant.
put("growth_normal_1_2_g1.5", stats.norm.logpdf(1.5, 1.0, 2.0) + math.log(2.0 * math.sqrt(2.0 * math.pi)))
# A node at depth 0.35 of a tree whose clock rate is 0.05 (age 7) under
# Offsetexponential(5, 0.4).
put("calibration_offsetexp_5_0.4_age7", stats.expon.logpdf(0.35 / 0.05, loc=5.0, scale=1.0 / 0.4))

for name, value in rows:
    print("%s %.17g" % (name, value))
