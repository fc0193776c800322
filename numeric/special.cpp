// Special functions, distributions and their quantiles, discrete rate
// categories, and the comparison of doubles. Several routines follow published
// algorithms (named where their constants are used); thresholds, iteration
// limits, error values and messages are this program's own.
#include "numeric/numeric.h"

#include "shell/shell.h"

#include <cmath>
#include <cstdlib>

// Iteration limits of loops that converge for every sound argument; running
// into one is reported as the routine's error value.
constexpr int MAX_GAMMA_SERIES_TERMS = 100000;
constexpr int MAX_GAMMA_FRACTION_STEPS = 100000;
constexpr int MAX_CHI2_STEPS = 1000;
constexpr int MAX_BETA_FRACTION_STEPS = 100;
// Not an iteration limit: it sizes the local array of cut points in AdgammaCategoryMatrix, so the
// range test on K there must come before the array is filled.
constexpr int MAX_ADGAMMA_CATS = 21;

// Both comparisons are false for a difference that is not a number, so two equal infinities (inf -
// inf) count as equal.
int AreDoublesEqual(double x, double y, double tol)
{
    double d = x - y;
    if (d < -tol || d > tol)
        return 0;
    return 1;
}

// Below 7 the argument is moved up by Gamma(x) = Gamma(x + n) / (x (x + 1) ... (x + n - 1)),
// because the series is accurate only for larger arguments. For x = 5 the loop multiplies 5 and 6,
// giving f = 30 and x = 7; the result is ln 720 - ln 30 = ln 24.
double LnGamma(double x)
{
    double f;
    if (x < 7.0) {
        f = 1.0;
        double z = x;
        while (z < 7.0) {
            f = z * f;
            z = z + 1.0;
        }
        x = z;
        f = -std::log(f);
    } else {
        f = 0.0;
    }
    double w = 1.0 / (x * x);
    return f + (x - 0.5) * std::log(x) - x +
           ((((-0.000595238095238 * w + 0.000793650793651) * w - 0.002777777777778) * w +
             0.083333333333333) /
            x) +
           0.918938533204673;
}

// AS 32, accuracy 1e-8, overflow bound 1e30.
double IncompleteGamma(double x, double alpha, double lnGammaAlpha)
{
    // Tested before the arguments are checked, so x = 0 gives 0 whatever alpha is, and the
    // logarithm below never sees 0.
    if (std::fabs(x) < 1e-30)
        return 0.0;
    if (!(x >= 0.0) || !(alpha > 0.0) || std::isnan(lnGammaAlpha))   // negative, or not a number
        return -1.0;

    // x^alpha e^(-x) / Gamma(alpha), the factor common to both expansions. It is formed from logs
    // because the power and the gamma function can each overflow where their quotient does not.
    double factor = std::exp(alpha * std::log(x) - x - lnGammaAlpha);

    // In this region rn exceeds x from the first term on, so the terms shrink steadily. For alpha
    // = 2, x = 1 they are 1, 1/3, 1/12, 1/60 and so on, summing to 1.43656; with factor 0.36788
    // the result is 0.26424. Elsewhere the continued fraction gives the upper tail, which is
    // subtracted from 1.
    if (x <= 1.0 || x < alpha) {
        // series
        double gin = 1.0, term = 1.0, rn = alpha;
        int steps = 0;
        do {
            if (++steps > MAX_GAMMA_SERIES_TERMS)
                return -1.0;
            rn = rn + 1.0;
            term = term / rn * x;
            gin = gin + term;
        } while (term > 1e-8);
        return factor / alpha * gin;
    }

    // continued fraction
    double a = 1.0 - alpha;
    double b = a + x + 1.0;
    double term = 0.0;
    // Numerators (even places) and denominators (odd places) of three successive convergents: 0
    // and 1 the oldest, 2 and 3 the latest, 4 and 5 the one being formed from those two.
    double pn[6];
    pn[0] = 1.0;
    pn[1] = x;
    pn[2] = x + 1.0;
    pn[3] = x * b;
    double gin = pn[2] / pn[3];
    for (int step = 0; step < MAX_GAMMA_FRACTION_STEPS; step++) {
        a = a + 1.0;
        b = b + 2.0;
        term = term + 1.0;
        double an = a * term;
        pn[4] = b * pn[2] - an * pn[0];
        pn[5] = b * pn[3] - an * pn[1];
        // A denominator near 0 gives no usable ratio; the comparison is skipped and the recurrence
        // goes on with gin unchanged.
        if (std::fabs(pn[5]) >= 1e-30) {
            double rn = pn[4] / pn[5];
            double dif = std::fabs(gin - rn);
            // The change must be small both absolutely and relative to rn, since the tail itself
            // may be tiny.
            if (dif <= 1e-8 && dif <= rn * 1e-8)
                return 1.0 - factor * gin;
            gin = rn;
        }
        for (int i = 0; i < 4; i++)
            pn[i] = pn[i + 2];
        // The recurrence is linear in the pairs, so scaling all four kept values alike leaves
        // every later ratio unchanged while it prevents overflow. The shift has not altered pn[4],
        // which still equals the newest numerator.
        if (std::fabs(pn[4]) >= 1e30) {
            for (int i = 0; i < 4; i++)
                pn[i] = pn[i] * 1e-30;
        }
    }
    return -1.0;
}

// AS 91, e = 5e-7, aa = ln 2 cut to ten decimals.
double PointChi2(double p, double v)
{
    const double e = 5e-7, aa = 0.6931471805;

    if (!(p >= 2e-6 && p <= 0.999998) || !(v > 0.0))   // also refuses NaN
        return -1.0;

    // A chi-square variable with v degrees of freedom is twice a gamma variable of shape v / 2. xx
    // is therefore the shape passed to IncompleteGamma, and g must be the log gamma of that same
    // shape.
    double xx = 0.5 * v;
    double c = xx - 1.0;
    double g = LnGamma(xx);
    double ch;

    // Starting value for small v or small p: only the leading term of the series for P is
    // inverted. For v = 1, p = 0.1 this gives 0.01571, which the refinement below then improves. A
    // start below e is returned as it is.
    if (v < -1.24 * std::log(p)) {
        ch = std::pow(p * xx * std::exp(g + xx * aa), 1.0 / xx);
        if (ch - e < 0.0)
            return ch;
    } else if (v <= 0.32) {
        ch = 0.4;
        double a = std::log(1.0 - p);
        double q;
        int steps = 0;
        do {
            if (++steps > MAX_CHI2_STEPS) {
                LogPrint("%s   Error: Problem in PointChi2", indent);
                return -1.0;
            }
            q = ch;
            double p1 = 1.0 + ch * (4.67 + ch);
            double p2 = ch * (6.73 + ch * (6.66 + ch));
            double t = -0.5 + (4.67 + 2.0 * ch) / p1 - (6.73 + ch * (13.32 + 3.0 * ch)) / p2;
            // One correction of the starting value, which needs to settle only to within 1
            // percent. The negated test keeps looping on a value that is not a number, so such a
            // case ends at the step limit with the error result.
            ch = ch - (1.0 - std::exp(a + g + 0.5 * ch + c * aa) * p2 / p1) / t;
        } while (!(std::fabs(q / ch - 1.0) - 0.01 <= 0.0));
    } else {
        // Wilson-Hilferty start: the cube root of a chi-square variable over v is nearly normal.
        // The limits on p keep PointNormal away from its -9999.0 result. In the far upper tail,
        // where this start is poor, a logarithmic form based on 1 - p replaces it.
        double x = PointNormal(p);
        double p1 = 0.222222 / v;
        ch = v * std::pow(x * std::sqrt(p1) + 1.0 - p1, 3.0);
        if (ch > 2.2 * v + 6.0)
            ch = -2.0 * (std::log(1.0 - p) - c * std::log(0.5 * ch) + g);
    }

    for (int step = 0; step < MAX_CHI2_STEPS; step++) {
        double q = ch;
        double p1 = 0.5 * ch;
        // Also the guard of the iteration: a ch that has become negative or not a number makes
        // this call return -1.0, which ends the search with the error.
        double t = IncompleteGamma(p1, xx, g);
        if (t < 0.0) {
            LogPrint("%s   Error: Problem in PointChi2", indent);
            return -1.0;
        }
        double p2 = p - t;
        // The exponential is the reciprocal of the chi-square density at ch, so t is the plain
        // Newton step: missing probability divided by density.
        t = p2 * std::exp(xx * aa + g + p1 - c * std::log(ch));
        double b = t / ch;
        double a = 0.5 * t - b * c;
        // s1 to s6 are the coefficients of a Taylor expansion of the quantile about ch. They add
        // higher-order corrections to the Newton step, and their effect vanishes as t goes to 0.
        double s1 = (210.0 + a * (140.0 + a * (105.0 + a * (84.0 + a * (70.0 + 60.0 * a))))) *
                    (1.0 / 420.0);
        double s2 =
            (420.0 + a * (735.0 + a * (966.0 + a * (1141.0 + 1278.0 * a)))) * (1.0 / 2520.0);
        double s3 = (210.0 + a * (462.0 + a * (707.0 + 932.0 * a))) * (1.0 / 2520.0);
        double s4 = (252.0 + a * (672.0 + 1182.0 * a) + c * (294.0 + a * (889.0 + 1740.0 * a))) *
                    (1.0 / 5040.0);
        double s5 = (84.0 + 264.0 * a + c * (175.0 + 606.0 * a)) * (1.0 / 2520.0);
        double s6 = (120.0 + c * (346.0 + 127.0 * c)) * (1.0 / 5040.0);
        ch = ch + t * (1.0 + 0.5 * t * s1 -
                       b * c * (s1 - b * (s2 - b * (s3 - b * (s4 - b * (s5 - b * s6))))));
        if (std::fabs(q / ch - 1.0) <= e)
            return ch;
    }
    LogPrint("%s   Error: Problem in PointChi2", indent);
    return -1.0;
}

// A failure stays recognisable by its sign only: with rate 2 the -1.0 of PointChi2 comes back as
// -0.25.
double PointGamma(double p, double shape, double rate)
{
    return PointChi2(p, 2.0 * shape) / (2.0 * rate);
}

// AS 70.
double PointNormal(double p)
{
    // The approximation is made for the nearer tail and the sign is restored at the end: p = 0.975
    // works with p1 = 0.025 and gives about 1.96, p = 0.025 gives the negative of it. The -9999.0
    // result has the same sign for both tails, so p = 1 returns it too.
    double p1 = (p < 0.5 ? p : 1.0 - p);
    if (p1 < 1e-20)
        return -9999.0;
    double y = std::sqrt(std::log(1.0 / (p1 * p1)));
    double z = y + ((((-0.0000453642210148 * y - 0.0204231210245) * y - 0.342242088547) * y - 1.0) *
                        y -
                    0.322232431088) /
                       ((((0.0038560700634 * y + 0.10353775285) * y + 0.531103462366) * y +
                         0.588581570495) *
                            y +
                        0.099348462606);
    return (p < 0.5 ? -z : z);
}

// AS 66, limit 10, switch at 1.28.
double CdfNormal(double x)
{
    double y = x * x / 2.0;
    double u = std::fabs(x);
    if (u > 10.0)
        return (x < 0.0 ? 0.0 : 1.0);
    // In both branches q is the area beyond |x|, and the last line picks the side: for |x| = 2, q
    // is 0.02275, returned as it is for x = -2 and as 0.97725 for x = 2.
    double q;
    if (u < 1.28) {
        q = 0.5 - u * (0.398942280444 -
                       0.399903438504 * y /
                           (y + 5.75885480458 -
                            29.8213557808 / (y + 2.62433121679 + 48.6959930692 / (y + 5.92885724438))));
    } else {
        q = 0.398942280385 * std::exp(-y) /
            (u - 3.8052e-8 +
             1.00000615302 /
                 (u + 0.000398064794 +
                  1.98615381364 /
                      (u - 0.151679116635 +
                       5.29330324926 /
                           (u + 4.8385912808 -
                            15.1508972451 / (u + 0.742380924027 + 30.789933034 / (u + 3.99019417011))))));
    }
    return (x < 0.0 ? q : 1.0 - q);
}

// exp taken as 0 below -100.
static double GuardedExp(double x)
{
    return (x < -100.0 ? 0.0 : std::exp(x));
}

// Drezner-Wesolowsky, five-point Gauss-Legendre quadrature on (0, 1).
double BivariateNormalTail(double h, double k, double r)
{
    static const double node[5] = {0.04691008, 0.23076534, 0.5, 0.76923466, 0.95308992};
    // The factor 1 / (2 pi) is already contained in these weights: they sum to 0.159155, not to 1.
    static const double weight[5] = {0.018854042, 0.038088059, 0.0452707394, 0.038088059,
                                     0.018854042};

    // For moderate correlation the result is the product of the two tails, exact at r = 0, plus an
    // integral over the correlation from 0 to r. For h = k = 0, r = 0.5 that is 0.25 + 0.08333 =
    // 1/3.
    if (std::fabs(r) < 0.7) {
        double h12 = (h * h + k * k) / 2.0;
        double h3 = h * k;
        double L = 0.0;
        if (std::fabs(r) > 1e-30) {
            for (int i = 0; i < 5; i++) {
                double r1 = r * node[i];
                double r2 = 1.0 - r1 * r1;
                L = L + weight[i] * GuardedExp((r1 * h3 - h12) / r2) / std::sqrt(r2);
            }
        }
        return (1.0 - CdfNormal(h)) * (1.0 - CdfNormal(k)) + L * r;
    }

    double r2 = 1.0 - r * r;
    double r3 = std::sqrt(r2);
    // A negative correlation is handled as a positive one by reflecting Y. From here on k is the
    // negated argument, which the last return relies on.
    if (r < 0.0)
        k = -k;
    double h3 = h * k;
    double h7 = std::exp(-h3 / 2.0);
    double L = 0.0;
    // At r = 1 and r = -1 the variables are equal or opposite: no integral.
    if (std::fabs(r - 1.0) > 1e-30 && std::fabs(r + 1.0) > 1e-30) {
        double h6 = std::fabs(h - k);
        double h5 = h6 * h6 / 2.0;
        h6 = h6 / r3;
        // Near |r| = 1 the integrand changes too sharply for five points. Its leading expansion,
        // with coefficients built from aa and ab, is integrated in closed form, and the loop
        // integrates only the remainder.
        double aa = 0.5 - h3 / 8.0;
        double ab = 3.0 - 2.0 * aa * h5;
        L = 0.13298076 * h6 * ab * (1.0 - CdfNormal(h6)) -
            GuardedExp(-h5 / r2) * (ab + aa * r2) * 0.053051647;
        for (int i = 0; i < 5; i++) {
            double rr = node[i] * r3;
            rr = rr * rr;
            double s = std::sqrt(1.0 - rr);
            L = L - weight[i] * GuardedExp(-h5 / rr) *
                        ((1.0 / h7) / s * GuardedExp(-h3 / (1.0 + s)) - 1.0 - aa * rr);
        }
    }
    // With L = 0 this is the limit for equal variables, P(X > max(h, k)).
    if (r > 0.0)
        return (1.0 - CdfNormal(h > k ? h : k)) + h7 * r3 * L;
    // k is already negated, so the difference is the probability between h and minus the caller's
    // k, and 0 when that interval is empty. For h = k = -1 and r = -1 it is 0.8413 - 0.1587 =
    // 0.6827.
    return (h < k ? CdfNormal(k) - CdfNormal(h) : 0.0) - h7 * r3 * L;
}

double CdfBivariateNormal(double h, double k, double r)
{
    // Inclusion and exclusion on the two upper tails: 1 - P(X > h) - P(Y > k) + P(both).
    return BivariateNormalTail(h, k, r) + CdfNormal(h) + CdfNormal(k) - 1.0;
}

// AS 76: T(h, a) = 1 / (2 pi) * integral over (0, a) of
// exp(-h^2 (1 + x^2) / 2) / (1 + x^2) dx, by Gauss-Legendre quadrature over
// five pairs of points, with the range truncated where the integrand vanishes.
static double OwenTQuadrature(double h, double a)
{
    // Offsets from the middle of the unit interval: each entry serves the two points 0.5 + u and
    // 0.5 - u. The weights sum to 1/2 because each is used twice.
    static const double u[5] = {0.0744371695, 0.2166976971, 0.3397047842, 0.4325316834,
                                0.4869532643};
    static const double w[5] = {0.1477621124, 0.1346333597, 0.1095431813, 0.0747256746,
                                0.0333356722};
    const double tp = 0.159154943091895;   // 1 / (2 pi)
    const double tv1 = 1e-35, tv2 = 15.0, tv3 = 15.0, tv4 = 1e-5;

    // At h = 0 the integrand is 1 / (1 + x^2), whose integral is the arc tangent.
    if (std::fabs(h) < tv1)
        return tp * std::atan(a);
    if (std::fabs(h) > tv2 || std::fabs(a) < tv1)
        return 0.0;

    double xs = -0.5 * h * h;
    double x2 = a;
    double fxs = a * a;
    // The left side is minus the log of the integrand relative to its value at 0, so the range is
    // cut where it has fallen by e^-15. For h = 6, a = 1 the value is 0.69 + 18 = 18.69, and the
    // upper end moves from 1 to about 0.89.
    if (std::log(1.0 + fxs) - xs * fxs >= tv3) {
        // truncation point of the range by Newton's iteration
        double x1 = 0.5 * a;
        fxs = 0.25 * fxs;
        for (int step = 0; step < 100; step++) {
            double rt = fxs + 1.0;
            x2 = x1 + (xs * fxs + tv3 - std::log(rt)) / (2.0 * x1 * (1.0 / rt - xs));
            // fxs must remain the square of x2 when the loop ends, because the quadrature uses
            // both.
            fxs = x2 * x2;
            if (std::fabs(x2 - x1) < tv4)
                break;
            x1 = x2;
        }
    }
    double rt = 0.0;
    for (int i = 0; i < 5; i++) {
        // The points are x2 (0.5 + u) and x2 (0.5 - u); r1 and r2 are 1 plus their squares. The
        // range length x2 is multiplied in at the end.
        double r1 = 1.0 + fxs * (0.5 + u[i]) * (0.5 + u[i]);
        double r2 = 1.0 + fxs * (0.5 - u[i]) * (0.5 - u[i]);
        rt = rt + w[i] * (std::exp(xs * r1) / r1 + std::exp(xs * r2) / r2);
    }
    return rt * x2 * tp;
}

// T is even in h and odd in a. The quadrature is accurate for |a| <= 1; a
// larger |a| goes through T(h, a) + T(a h, 1 / a) = 1/4 - (Phi(h) - 1/2)(Phi(a h) - 1/2)
// (h, a >= 0), so that the quadrature always runs over a short range.
double OwenTFunction(double hNum, double hDen, double aNum, double aDen)
{
    if (std::fabs(hDen) < 1e-35)
        return 0.0;
    double h = std::fabs(hNum / hDen);
    if (std::fabs(aDen) < 1e-35) {
        // T(h, +-infinity) = +-(1 - Phi(|h|)) / 2. A denominator of 0 or -0
        // has no sign of its own: a takes the sign of its numerator. (The sign
        // of the product aNum * aDen is lost when the denominator is zero or
        // the product underflows.)
        if (aNum == 0.0)
            return 0.0;                     // T(h, 0)
        double t = 0.5 * (1.0 - CdfNormal(h));
        bool negative = (aDen == 0.0 ? aNum < 0.0 : (aNum < 0.0) != (aDen < 0.0));
        return (negative ? -t : t);
    }
    double a = aNum / aDen;
    double sign = (a < 0.0 ? -1.0 : 1.0);
    a = std::fabs(a);
    if (a <= 1.0)
        return sign * OwenTQuadrature(h, a);
    // Here 1 / a is below 1, as the quadrature needs. For h = 0, a = 2 the result is 0.25 - 0.0738
    // = 0.1762, equal to atan(2) / (2 pi).
    double ah = a * h;
    return sign * (0.25 - (CdfNormal(h) - 0.5) * (CdfNormal(ah) - 0.5) - OwenTQuadrature(ah, 1.0 / a));
}

double IncompleteBetaFunction(double alpha, double beta, double x)
{
    // Written as a negated range test so that an x that is not a number is refused too.
    if (!(x >= 0.0 && x <= 1.0)) {
        LogPrint("%s   Error: Problem in IncompleteBetaFunction.\n", indent);
        exit(1);
    }
    double bt;
    // At the end points a logarithm would be infinite. With bt = 0 the returns below give exactly
    // 0 at x = 0 and 1 at x = 1.
    if (AreDoublesEqual(x, 0.0, 1e-30) || AreDoublesEqual(x, 1.0, 1e-30))
        bt = 0.0;
    else
        bt = std::exp(LnGamma(alpha + beta) - LnGamma(alpha) - LnGamma(beta) +
                      beta * std::log(1.0 - x) + alpha * std::log(x));
    // The fraction converges fast only below this bound; above it the symmetry I_x(a, b) = 1 -
    // I_(1-x)(b, a) is used. For alpha = beta = 2 the bound is 0.5, so x = 0.9 is computed as 1 -
    // 0.028 = 0.972.
    if (x < (alpha + 1.0) / (alpha + beta + 2.0))
        return BetaCf(alpha, beta, x) * (bt / alpha);
    return 1.0 - BetaCf(beta, alpha, 1.0 - x) * (bt / beta);
}

// Modified Lentz: smallest magnitude 1e-30, relative accuracy 3e-7.
double BetaCf(double a, double b, double x)
{
    const double fpmin = 1e-30, eps = 3e-7;
    double qab = a + b, qap = a + 1.0, qam = a - 1.0;
    // c and d carry the ratios of successive numerators and denominators, and h is the running
    // product that becomes the value. Raising a near-zero c or d to fpmin keeps the next division
    // finite.
    double c = 1.0;
    double d = 1.0 - qab / qap * x;
    if (std::fabs(d) < fpmin)
        d = fpmin;
    d = 1.0 / d;
    double h = d;
    for (int m = 1; m <= MAX_BETA_FRACTION_STEPS; m++) {
        int m2 = 2 * m;
        // Each pass applies two terms of the fraction, this even one and then the odd one below.
        // Convergence is judged on the odd one's factor alone.
        double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = 1.0 + aa * d;
        if (std::fabs(d) < fpmin)
            d = fpmin;
        c = 1.0 + aa / c;
        if (std::fabs(c) < fpmin)
            c = fpmin;
        d = 1.0 / d;
        h = h * d * c;
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
        d = 1.0 + aa * d;
        if (std::fabs(d) < fpmin)
            d = fpmin;
        c = 1.0 + aa / c;
        if (std::fabs(c) < fpmin)
            c = fpmin;
        d = 1.0 / d;
        double del = d * c;
        h = h * del;
        if (std::fabs(del - 1.0) < eps)
            return h;
    }
    LogPrint("%s   Error in BetaCf.\n", indent);
    exit(1);
}

double BetaQuantile(double alpha, double beta, double p)
{
    double x = 0.5, step = 0.25;
    int changes = 0, passes = 0;
    // Set from the start point, so that the first pass does not count as a change of direction.
    int downwards = (IncompleteBetaFunction(alpha, beta, 0.5) > p);

    // The step stays the same while the direction holds and is halved when it changes, or when x
    // would reach 0 or 1, so x always stays strictly inside the interval. For alpha = beta = 1, p
    // = 0.9 the points are 0.5, 0.75, 0.875, 0.9375, 0.90625, 0.875 and so on.
    for (;;) {
        double cdf = IncompleteBetaFunction(alpha, beta, x);
        if (cdf > p) {
            if (!downwards) {
                changes++;
                downwards = 1;
                while (!(x - step > 0.0))
                    step = step / 2.0;
                step = step / 2.0;
            } else {
                while (!(x - step > 0.0))
                    step = step / 2.0;
            }
            x = x - step;
        } else if (cdf < p) {
            if (downwards) {
                changes++;
                downwards = 0;
                while (!(x + step < 1.0))
                    step = step / 2.0;
                step = step / 2.0;
            } else {
                while (!(x + step < 1.0))
                    step = step / 2.0;
            }
            x = x + step;
        } else {
            break;
        }
        // After 21 changes of direction the step is at most 0.25 / 2^21, about 1.2e-7. The pass
        // limit covers searches that keep moving in one direction.
        if (passes++ > 1000 || changes > 20)
            break;
    }
    return x;
}

void DiscreteBeta(double alpha, double beta, double *values, int K)
{
    double step = 1.0 / K;
    // The midpoint of the first of K equal probability slices: K = 4 gives 0.125, 0.375, 0.625,
    // 0.875.
    double c = step * 0.5;
    for (int i = 0; i < K; i++) {
        values[i] = BetaQuantile(alpha, beta, c);
        c = step + c;
    }
}

int DiscreteGamma(double *rates, double alpha, double beta, int K, int median)
{
    if (K < 1) {
        LogPrint("%s   Error: Too few categories in DiscreteGamma\n", indent);
        return 1;
    }
    // K times the mean alpha / beta, which is what the K rates must sum to.
    double factor = K / beta * alpha;
    int failed = 0;

    if (median) {
        double lap = 1.0 / (2.0 * K);
        double t = 0.0;
        for (int i = 0; i < K; i++) {
            rates[i] = PointChi2((2.0 * i + 1.0) * lap, 2.0 * alpha);
            // A failure is only recorded; the remaining categories are still computed, and the
            // caller must check the status before using the rates.
            if (rates[i] < 0.0)
                failed = 1;
            rates[i] = rates[i] / (2.0 * beta);
            t = t + rates[i];
        }
        for (int i = 0; i < K; i++)
            rates[i] = (1.0 / t) * rates[i] * factor;
    } else {
        // First the K - 1 cut points between categories. K = 1 has none, and its single rate
        // becomes the mean.
        for (int j = 0; j < K - 1; j++) {
            rates[j] = PointChi2((j + 1.0) / K, 2.0 * alpha);
            if (rates[j] < 0.0)
                failed = 1;
            rates[j] = rates[j] / (2.0 * beta);
        }
        double lnGammaAlpha1 = LnGamma(alpha + 1.0);
        // The share of the mean lying below a cut point is the distribution function of shape
        // alpha + 1 there. For alpha = beta = 1, K = 2 the cut is 0.6931 and the share 0.1534,
        // giving the rates 0.3069 and 1.6931.
        for (int j = 0; j < K - 1; j++) {
            rates[j] = IncompleteGamma(rates[j] * beta, alpha + 1.0, lnGammaAlpha1);
            if (rates[j] < 0.0)
                failed = 1;
        }
        rates[K - 1] = 1.0;
        // Runs from the top down, so that each difference still reads the cumulative share of its
        // lower neighbour.
        for (int i = K - 1; i > 0; i--)
            rates[i] = (rates[i] - rates[i - 1]) * factor;
        rates[0] = rates[0] * factor;
    }
    return failed;
}

int AdgammaCategoryMatrix(double *M, double rho, int K)
{
    if (K < 1 || K > MAX_ADGAMMA_CATS) {
        LogPrint("%s   Error: Too many categories in AdgammaCategoryMatrix\n", indent);
        return 1;
    }
    if (!(std::fabs(rho) <= 1.0)) {         // also a rho that is not a number
        LogPrint("%s   Error: Correlation outside [-1, 1] in AdgammaCategoryMatrix\n", indent);
        return 1;
    }
    double point[MAX_ADGAMMA_CATS - 1];
    for (int i = 0; i < K - 1; i++)
        point[i] = PointNormal((i + 1.0) / K);

    for (int i = 0; i < K; i++) {
        for (int j = 0; j < K; j++) {
            // 20 stands for an infinite upper limit: CdfNormal gives exactly 1 above 10.
            double x = (i == K - 1 ? 20.0 : point[i]);
            double y = (j == K - 1 ? 20.0 : point[j]);
            M[i * K + j] = CdfNormal(x) + (CdfNormal(y) + BivariateNormalTail(x, y, rho)) - 1.0;
        }
    }

    // From cumulative to cell probabilities, the far corner first, so that
    // every cell still reads cumulative values of its neighbours.
    for (int s = 2 * (K - 1); s >= 0; s--) {
        for (int i = 0; i < K; i++) {
            int j = s - i;
            if (j < 0 || j >= K)
                continue;
            // The probability of a rectangle from cumulative values: subtract the two neighbours
            // and add back the corner removed twice. For K = 2, rho = 0 the last cell is 1 - 0.5 -
            // 0.5 + 0.25 = 0.25.
            double y = 0.0;
            if (i > 0)
                y = y - M[(i - 1) * K + j];
            if (j > 0)
                y = y - M[i * K + j - 1];
            if (i > 0 && j > 0)
                y = y + M[(i - 1) * K + j - 1];
            // Each row has total probability 1 / K, so multiplying by K turns the joint
            // probability into the one conditional on row i: 0.25 becomes 0.5 for K = 2.
            M[i * K + j] = (M[i * K + j] + y) * K;
        }
    }

    for (int i = 0; i < K; i++) {
        double sum = 0.0;
        for (int j = 0; j < K; j++) {
            // Approximation and cancellation can leave a cell slightly negative. It is cleared
            // before it enters the sum, so that the scaled row has no negative entry and still
            // sums to 1.
            if (M[i * K + j] < 0.0)
                M[i * K + j] = 0.0;
            sum = sum + M[i * K + j];
        }
        double f = 1.0 / sum;
        for (int j = 0; j < K; j++)
            M[i * K + j] = M[i * K + j] * f;
    }
    return 0;
}
