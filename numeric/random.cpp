// The one uniform generator of the program and the gamma and Dirichlet
// variates built on it. Every routine consumes its draws in a fixed order, so
// a seed reproduces a whole run.
#include "numeric/numeric.h"

#include <cmath>
#include <cstdio>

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
        uf = p * std::pow(1e-37 / a, s);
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
    if (!(shape > 0.0)) {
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

void DirichletRandomVariable(const double *alpha, double *z, int n, int *seed)
{
    double sum = 0.0;
    for (int i = 0; i < n; i++) {
        z[i] = RndGamma(alpha[i], seed);
        sum = z[i] + sum;
    }
    if (!(sum > 0.0)) {
        // Every component is 0.0: give the centre of the simplex rather than 0 / 0.
        for (int i = 0; i < n; i++)
            z[i] = 1.0 / n;
        return;
    }
    double f = 1.0 / sum;
    for (int i = 0; i < n; i++)
        z[i] = z[i] * f;
}
