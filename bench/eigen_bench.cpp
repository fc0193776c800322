// The cost of rebuilding an eigen system (a rate matrix changed) and of the
// transition probabilities of one branch, for the state counts of the
// nucleotide, amino-acid and codon models.
#include "numeric/numeric.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// A reversible rate matrix of n states with random exchangeabilities and
// frequencies from a fixed seed, rows summing to 0, mean rate 1.
std::vector<double> RandomReversibleQ(int n)
{
    // The generator's state is local and restarts on each call, so every benchmark of the same n
    // works on the same matrix.
    int seed = 12345;
    std::vector<double> pi(n), q(n * n, 0.0);
    double total = 0.0;
    for (double &x : pi)
        total += (x = 0.1 + RandomNumber(&seed));
    for (double &x : pi)
        x /= total;
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++) {
            // One r serves both directions, which makes the matrix reversible: pi[i] * q[i][j] and
            // pi[j] * q[j][i] both equal r * pi[i] * pi[j].
            double r = 0.05 + 4.0 * RandomNumber(&seed);
            q[i * n + j] = r * pi[j];
            q[j * n + i] = r * pi[i];
        }
    double mean = 0.0;
    for (int i = 0; i < n; i++) {
        double sum = 0.0;
        for (int j = 0; j < n; j++)
            sum += (j == i ? 0.0 : q[i * n + j]);
        q[i * n + i] = -sum;
        // sum is the rate of leaving state i, so weighting it by pi[i] accumulates the mean rate
        // at equilibrium.
        mean += pi[i] * sum;
    }
    // The diagonal is scaled with the rest, so the rows still sum to 0.
    for (double &x : q)
        x /= mean;
    return q;
}

// Owns its matrices through raw pointers that the destructor frees. A copy would share them and
// free them a second time, so pass it by reference.
struct Workspace {
    int n;
    double **q, **evec, **invEvec;
    Complex **cEvec, **cInvEvec;
    std::vector<double> re, im, cijk;
    // cijk holds n * n * n values, 226981 doubles for n = 61.
    explicit Workspace(int size) : n(size), re(size), im(size), cijk(size * size * size)
    {
        q = AllocateSquareDoubleMatrix(n);
        evec = AllocateSquareDoubleMatrix(n);
        invEvec = AllocateSquareDoubleMatrix(n);
        cEvec = AllocateSquareComplexMatrix(n);
        cInvEvec = AllocateSquareComplexMatrix(n);
    }
    ~Workspace()
    {
        FreeSquareDoubleMatrix(q);
        FreeSquareDoubleMatrix(evec);
        FreeSquareDoubleMatrix(invEvec);
        FreeSquareComplexMatrix(cEvec);
        FreeSquareComplexMatrix(cInvEvec);
    }
    void Load(const std::vector<double> &m)
    {
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++)
                q[i][j] = m[i * n + j];
    }
};

void BM_GetEigensAndProducts(benchmark::State &state)
{
    int n = (int)state.range(0);
    std::vector<double> m = RandomReversibleQ(n);
    Workspace w(n);
    for (auto _ : state) {
        // Reloading gives every decomposition the same input, whatever the previous one left in q.
        // The copy of n * n values is part of the measured time.
        w.Load(m);
        int result = GetEigens(n, w.q, w.re.data(), w.im.data(), w.evec, w.invEvec, w.cEvec,
                               w.cInvEvec);
        PrecalcEigenProducts(n, w.cijk.data(), w.evec, w.invEvec);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(w.cijk.data());
    }
}
BENCHMARK(BM_GetEigensAndProducts)->Arg(4)->Arg(20)->Arg(61);

void BM_TiProbsFromEigens(benchmark::State &state)
{
    int n = (int)state.range(0);
    Workspace w(n);
    w.Load(RandomReversibleQ(n));
    // The decomposition and its products are made once before the loop, so only the step from them
    // to probabilities is timed.
    GetEigens(n, w.q, w.re.data(), w.im.data(), w.evec, w.invEvec, w.cEvec, w.cInvEvec);
    PrecalcEigenProducts(n, w.cijk.data(), w.evec, w.invEvec);
    double **p = AllocateSquareDoubleMatrix(n);
    double length = 0.1;
    for (auto _ : state) {
        TiProbsFromEigens(n, w.cijk.data(), w.re.data(), length, 1.0, p, nullptr, nullptr);
        benchmark::DoNotOptimize(p[0]);
    }
    FreeSquareDoubleMatrix(p);
}
BENCHMARK(BM_TiProbsFromEigens)->Arg(4)->Arg(20)->Arg(61);

void BM_TiProbsUsingPade(benchmark::State &state)
{
    int n = (int)state.range(0);
    std::vector<double> m = RandomReversibleQ(n);
    double **q = AllocateSquareDoubleMatrix(n);
    double **p = AllocateSquareDoubleMatrix(n);
    // The flat index splits into row and column: with n = 4, i = 6 goes to q[1][2].
    for (int i = 0; i < n * n; i++)
        q[i / n][i % n] = m[i];
    for (auto _ : state) {
        // Works from q itself, with no eigen system prepared beforehand.
        TiProbsUsingPade(n, q, 1.0, 0.1, p, nullptr, nullptr);
        benchmark::DoNotOptimize(p[0]);
    }
    FreeSquareDoubleMatrix(q);
    FreeSquareDoubleMatrix(p);
}
BENCHMARK(BM_TiProbsUsingPade)->Arg(4)->Arg(20);

}  // namespace
