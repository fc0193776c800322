#!/usr/bin/env python3
"""Reference means for the prior-sampling tests of the clock moves, by
Simpson's rule on the densities written out below (pure python). The output
is committed in clock_reference.txt and copied into clock_prior_e2e_test.cpp.

1. Birth-death, relative node times: each interior node below the root has the
   density f(t) proportional to exp((mu - lambda) t) P(t)^2 on [0, 1], with
   P(t) = rho (lambda - mu) / (lambda rho + (lambda (1 - rho) - mu) e^((mu - lambda) t)).
2. Theta alone on a fixed 5-taxon tree (node depths 0.1, 0.2, 0.3, 0.5) under
   the constant coalescent and a uniform(0, 10) prior: density proportional to
   theta^-(n - 1) exp(-S / theta), S = sum k (k - 1) dt = 4.2, on (0, 10].
3. Growth alone on the same tree, theta = 1, normal(0, 1) prior:
   ln f(g) = sum_j [g t_j + (e^(g t_(j-1)) - e^(g t_j)) k_j (k_j - 1) / g] - g^2 / 2.
"""
import math


def simpson(f, a, b, n=200000):
    h = (b - a) / n
    s = f(a) + f(b)
    for i in range(1, n):
        s += (4 if i % 2 else 2) * f(a + i * h)
    return s * h / 3


def mean(density, a, b):
    return simpson(lambda x: x * density(x), a, b) / simpson(density, a, b)


def bd_density(lam, mu, rho):
    d = mu - lam

    def p(t):
        return rho * (lam - mu) / (lam * rho + (lam * (1 - rho) - mu) * math.exp(d * t))

    return lambda t: math.exp(d * t) * p(t) ** 2


DEPTHS = [0.1, 0.2, 0.3, 0.5]
N = 5


def theta_density(theta):
    if theta <= 0:
        return 0.0
    s = 0.0
    prev = 0.0
    for j, t in enumerate(DEPTHS):
        k = N - j
        s += k * (k - 1) * (t - prev)
        prev = t
    return theta ** -(N - 1) * math.exp(-s / theta)


def growth_log_density(g):
    total = 0.0
    prev = 0.0
    for j, t in enumerate(DEPTHS):
        k = N - j
        if abs(g) <= 1e-6:
            total += -k * (k - 1) * (t - prev)
        else:
            total += g * t + (math.exp(g * prev) - math.exp(g * t)) * k * (k - 1) / g
        prev = t
    return total - g * g / 2


if __name__ == "__main__":
    print("birth-death lambda 2 mu 0 rho 1: relative-depth mean %.6f" % mean(bd_density(2.0, 0.0, 1.0), 0.0, 1.0))
    print("birth-death lambda 1 mu 0.9 rho 0.3: relative-depth mean %.6f" % mean(bd_density(1.0, 0.9, 0.3), 0.0, 1.0))
    print("theta uniform(0,10), S = 4.2, n = 5: mean %.6f" % mean(theta_density, 1e-9, 10.0))
    print("growth normal(0,1), theta 1: mean %.6f" % mean(lambda g: math.exp(growth_log_density(g)), -40.0, 40.0))
