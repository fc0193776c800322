#!/usr/bin/python3
"""Independent values for the sump and plot tests, computed with numpy.

The fixtures are the ones that tests/summary/sump_test.cpp writes as ".p"
files. Run: /usr/bin/python3 tests/summary/sump_oracle.py > tests/summary/sump_oracle.txt
Quantiles are order statistics x[int(0.025 n)], x[int(0.975 n)], x[int(0.5 n)]
of the sorted pooled sample (not numpy.percentile); the variance divides by
n - 1; the PSRF is the uncorrected Gelman-Rubin factor
sqrt((B/(m-1))/W * (m+1)/m + (n-1)/n) with W the mean within-run variance
and B the sum of squared deviations of the run means.
"""
import numpy as np

out = []


def put(key, value):
    out.append("%s %.17g" % (key, value))


def marginal(lnl):
    """Arithmetic and harmonic means of the likelihoods (log scale); values
    more than 200 log units from the largest (smallest) are left out."""
    x = np.asarray(lnl, dtype=float)
    top = x.max()
    keep = x[x - top >= -200.0]
    arith = top + np.log(np.mean(np.exp(keep - top)))
    low = x.min()
    keep2 = x[-(x - low) >= -200.0]
    harm = low - np.log(np.mean(np.exp(-(keep2 - low))))
    excluded = len(keep) < len(x) or len(keep2) < len(x)
    return arith, harm, int(excluded)


def stats(prefix, runs):
    pooled = np.sort(np.concatenate([np.asarray(r, dtype=float) for r in runs]))
    n = len(pooled)
    put(prefix + ".mean", pooled.mean())
    put(prefix + ".var", pooled.var(ddof=1) if n > 1 else 0.0)
    put(prefix + ".lower", pooled[int(0.025 * n)])
    put(prefix + ".upper", pooled[int(0.975 * n)])
    put(prefix + ".median", pooled[int(0.5 * n)])
    m = len(runs)
    if m > 1:
        k = len(runs[0])
        means = np.array([np.mean(r) for r in runs])
        w = np.mean([np.var(r, ddof=1) for r in runs])
        b = np.sum((means - means.mean()) ** 2)
        psrf = np.sqrt((b / (m - 1)) / w * (m + 1) / m + (k - 1) / k) if w > 0 else -1.0
        put(prefix + ".psrf", psrf)


# Two runs of five rows: Gen, LnL, TL, alpha.
run1 = np.array([(1, -5000, 2, 9), (10, -100, 2, 1), (20, -102, 2, 2), (30, -101, 2, 3), (40, -103, 2, 4)], float)
run2 = np.array([(1, -4000, 2, 9), (10, -100.5, 2, 3), (20, -101.5, 2, 4), (30, -99.5, 2, 5), (40, -102.5, 2, 6)],
                float)
for burnin in (0, 1):
    a, b = run1[burnin:], run2[burnin:]
    tag = "b%d" % burnin
    for r, block in ((1, a), (2, b)):
        arith, harm, ex = marginal(block[:, 1])
        put("%s.run%d.arith" % (tag, r), arith)
        put("%s.run%d.harm" % (tag, r), harm)
        put("%s.run%d.excluded" % (tag, r), ex)
    arith, harm, ex = marginal(np.concatenate([a[:, 1], b[:, 1]]))
    put(tag + ".total.arith", arith)
    put(tag + ".total.harm", harm)
    put(tag + ".total.excluded", ex)
    for col, name in ((2, "TL"), (3, "alpha")):
        stats("%s.%s" % (tag, name), [a[:, col], b[:, col]])
        stats("%s.run1.%s" % (tag, name), [a[:, col]])
        stats("%s.run2.%s" % (tag, name), [b[:, col]])

# One run of 40 rows: x = (7 i mod 40) + 0.5 for i = 0..39, a permutation.
forty = np.array([(7 * i) % 40 + 0.5 for i in range(40)])
stats("forty.x", [forty])

# Amino-acid models: one run, and two runs (frequencies per run, their mean
# and standard deviation over the runs).
aa1 = np.array([5, 5, 5, 1, 9, 2, 5, 1])
aa2 = np.array([5, 1, 1, 1, 0, 2, 5, 3])
for m in range(10):
    put("aa.one.%d" % m, np.mean(aa1 == m))
    f = np.array([np.mean(aa1 == m), np.mean(aa2 == m)])
    put("aa.two.%d.mean" % m, f.mean())
    put("aa.two.%d.sd" % m, f.std(ddof=1))

print("\n".join(out))
