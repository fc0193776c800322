// The one uniform generator of the program and the gamma and Dirichlet
// variates built on it. Every routine consumes its draws in a fixed order, so
// a seed reproduces a whole run.
#include "numeric/numeric.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

// The small-shape sampler gives exactly 0.0 for a variate below this bound.
static const double kGammaUnderflow = 1e-37;

// A shape that the samplers can take: positive, and small enough that the
// constant 3 s - 0.75 of the large-shape sampler is finite.
static bool IsGammaShape(double s)
{
    return s > 0.0 && std::isfinite(3.0 * s - 0.75);
}

double RandomNumber(int *seed)
{
    // Schrage's decomposition of 16807 * seed mod (2^31 - 1): no intermediate
    // leaves 32 bits.
    int hi = *seed / 127773;
    int lo = *seed - 127773 * hi;
    int t = 16807 * lo - 2836 * hi;
    if (t <= 0) {
        // t is 0 only for a seed congruent to 0, which would stay at the
        // modulus for ever (every draw 1.0); such a seed steps as seed 1.
        if (t == 0)
            t = 16807;
        else
            t += 2147483647;
    }
    *seed = t;
    return (double)t * 4.656612875245797e-10;
}

// Shape below 1: rejection with switching point 1 - s. Returns exactly 0.0
// when the variate would lie below 1e-37.
static double RndGamma1(double s, int *seed)
{
    static double lastShape = 10.0, a, p, uf, d;

    if (std::fabs(s - lastShape) > 1e-30) {
        a = 1.0 - s;
        p = a / (a + s * std::exp(-a));
        uf = p * std::pow(kGammaUnderflow / a, s);
        d = a * std::log(a);
        lastShape = s;
    }
    for (;;) {
        double r = RandomNumber(seed);
        double x, w;
        if (r > p) {
            x = a - std::log((1.0 - r) / (1.0 - p));
            w = a * std::log(x) - d;
        } else if (r > uf) {
            x = a * std::pow(r / p, 1.0 / s);
            w = x;
        } else {
            return 0.0;
        }
        r = RandomNumber(seed);
        if (1.0 - r > w || r <= 0.0)
            return x;
        if (r * (w + 1.0) >= 1.0 || w >= -std::log(r))
            continue;
        return x;
    }
}

// Shape above 1: Best's 1978 rejection algorithm XG from a t distribution with
// two degrees of freedom.
static double RndGamma2(double s, int *seed)
{
    static double lastShape = 0.0, b, h;

    if (std::fabs(s - lastShape) > 1e-30) {
        b = s - 1.0;
        h = std::sqrt(3.0 * s - 0.75);
        lastShape = s;
    }
    for (;;) {
        double r = RandomNumber(seed);
        double g = r - r * r;
        double f = (r - 0.5) * h / std::sqrt(g);
        double x = b + f;
        if (x <= 0.0)
            continue;
        r = RandomNumber(seed);
        double d = 64.0 * g * (g * g) * (r * r);
        if (x - 2.0 * f * f > d * x)
            return x;
        if (2.0 * (b * std::log(x / b) - f) > std::log(d))
            return x;
    }
}

double RndGamma(double shape, int *seed)
{
    // A shape whose constant 3 s - 0.75 overflows (an infinite one, or a finite
    // one near DBL_MAX / 3 or above) would keep the large-shape sampler
    // rejecting for ever: it is refused as a shape of 0 or below is.
    if (!IsGammaShape(shape)) {
        puts("Gamma parameter less than zero\n");
        return 0.0;
    }
    if (shape < 1.0)
        return RndGamma1(shape, seed);
    if (shape > 1.0)
        return RndGamma2(shape, seed);
    return -std::log(RandomNumber(seed));
}

double RndGammaScaled(double shape, double rate, int *seed)
{
    return RndGamma(shape, seed) / rate;
}

// Only a shape in (0, 1) can underflow: RndGamma1 then returns 0.0, having
// consumed one draw, for a variate that lies below kGammaUnderflow.
static bool GammaUnderflowed(double g, double shape)
{
    return g == 0.0 && shape > 0.0 && shape < 1.0;
}

// The log of a gamma variate known to lie below kGammaUnderflow. Below that
// bound the small-shape sampler proposes x = kGammaUnderflow V^(1/shape) with V
// uniform and accepts with probability exp(-x), which is 1 in double precision;
// so the conditional variate is drawn from one further uniform. Held as a log,
// it is finite for every shape that is a normal double.
static double LogUnderflowedGamma(double shape, int *seed)
{
    double x = std::log(kGammaUnderflow) + std::log(RandomNumber(seed)) / shape;
    return (x < -DBL_MAX ? -DBL_MAX : x);
}

void DirichletRandomVariable(const double *alpha, double *z, int n, int *seed)
{
    // Once a component has underflowed, z holds the logs of the variates.
    bool inLogs = false;
    double sum = 0.0;
    for (int i = 0; i < n; i++) {
        double g = RndGamma(alpha[i], seed);
        if (!inLogs && GammaUnderflowed(g, alpha[i])) {
            inLogs = true;
            for (int j = 0; j < i; j++)
                z[j] = std::log(z[j]);
        }
        if (inLogs)
            z[i] = (GammaUnderflowed(g, alpha[i]) ? LogUnderflowedGamma(alpha[i], seed)
                                                  : std::log(g));
        else {
            z[i] = g;
            sum = z[i] + sum;
        }
    }

    if (inLogs) {
        // Normalise with the largest log subtracted first, so that nothing
        // overflows and the largest component is not lost.
        double largest = -HUGE_VAL;
        for (int i = 0; i < n; i++)
            if (z[i] > largest)
                largest = z[i];
        sum = 0.0;
        for (int i = 0; i < n; i++) {
            z[i] = std::exp(z[i] - largest);
            sum = z[i] + sum;
        }
    } else if (!(sum > 0.0)) {
        // Every parameter is invalid (each draw was refused with its message and
        // gave 0.0): give the centre of the simplex rather than 0 / 0.
        for (int i = 0; i < n; i++)
            z[i] = 1.0 / n;
        return;
    }
    double f = 1.0 / sum;
    for (int i = 0; i < n; i++)
        z[i] = z[i] * f;

    // A component of a valid parameter is never exactly 0 or 1, so that the log
    // of every component (which a Dirichlet proposal takes) stays finite: one
    // that rounded to 0 becomes the smallest normal double, one that rounded to
    // 1 the largest double below 1. The sum stays 1 within rounding.
    if (n < 2)
        return;
    for (int i = 0; i < n; i++) {
        if (!IsGammaShape(alpha[i]))
            continue;
        if (z[i] < DBL_MIN)
            z[i] = DBL_MIN;
        else if (z[i] >= 1.0)
            z[i] = std::nextafter(1.0, 0.0);
    }
}
