// The cost of one call of the four-state down-pass and scaler kernels, in
// every kernel set that is built in and that the processor runs: random
// conditional likelihoods of N characters under four categories, the
// down-pass with two interior children and with a tip child (its table),
// and the scaler on a row of down-pass values (restored before every call,
// outside the timing). Each figure is the median of the calls' times.
//
//   kernel_bench [--chars N] [--calls N]
//
// One line per set:
//   kernel_bench set=... chars=... down_ns=... down_tip_ns=... scale_ns=... scale_per_down=...
#include "likelihood/likelihood.h"
#include "numeric/numeric.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

double NowNs()
{
    return (double)std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

constexpr int CATS = 4;

// A row of conditional likelihoods: each character's values in (0, 1)
// times a power of ten of its own, as interior nodes hold them.
std::vector<float> Row(int nChars, int *seed)
{
    std::vector<float> v((size_t)nChars * CATS * 4);
    for (int c = 0; c < nChars; c++) {
        float scale = (float)std::pow(10.0, -6.0 * RandomNumber(seed));
        for (int j = 0; j < CATS * 4; j++)
            v[(size_t)c * CATS * 4 + j] = (float)RandomNumber(seed) * scale;
    }
    return v;
}

std::vector<float> Matrices(int *seed)
{
    std::vector<float> p(CATS * 16);
    for (int k = 0; k < CATS; k++)
        for (int i = 0; i < 4; i++) {
            double sum = 0.0, row[4];
            for (int j = 0; j < 4; j++)
                sum += row[j] = 0.05 + RandomNumber(seed) + (i == j ? 2.0 : 0.0);
            for (int j = 0; j < 4; j++)
                p[k * 16 + i * 4 + j] = (float)(row[j] / sum);
        }
    return p;
}

} // namespace

int main(int argc, char **argv)
{
    int nChars = 1000, calls = 2000;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--chars") && i + 1 < argc)
            nChars = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--calls") && i + 1 < argc)
            calls = atoi(argv[++i]);
        else {
            fprintf(stderr, "usage: kernel_bench [--chars N] [--calls N]\n");
            return 2;
        }
    }
    if (nChars < 1 || calls < 1)
        return 2;
    int seed = 12345;
    std::vector<float> clL = Row(nChars, &seed), clR = Row(nChars, &seed);
    std::vector<float> tiL = Matrices(&seed), tiR = Matrices(&seed);
    std::vector<int> tipStates((size_t)nChars);
    for (int &s : tipStates)
        s = 4 * (int)(RandomNumber(&seed) * 4);
    std::vector<float> preL(CATS * 20), preR(CATS * 20);
    std::vector<float> out(clL.size()), values(clL.size());
    std::vector<float> oldNode((size_t)nChars, -3.0f), newNode((size_t)nChars), site((size_t)nChars);

    for (int id = 0; id < NUM_KERNEL_SETS; id++) {
        const LikeKernelSet *set = GetKernelSet(id);
        if (set == nullptr)
            continue;
        std::vector<double> down, downTip, scale;
        for (int r = 0; r < calls; r++) {
            double t0 = NowNs();
            set->downNuc4(nChars, CATS, clL.data(), clR.data(), tiL.data(), tiR.data(), nullptr, nullptr,
                          preL.data(), preR.data(), out.data());
            double t1 = NowNs();
            set->downNuc4(nChars, CATS, clL.data(), clR.data(), tiL.data(), tiR.data(), tipStates.data(), nullptr,
                          preL.data(), preR.data(), values.data());
            double t2 = NowNs();
            std::memcpy(values.data(), out.data(), out.size() * sizeof(float));
            std::fill(site.begin(), site.end(), -10.0f);
            double t3 = NowNs();
            set->scale(nChars, CATS * 4, values.data(), oldNode.data(), newNode.data(), site.data(), 1, 1);
            double t4 = NowNs();
            down.push_back(t1 - t0);
            downTip.push_back(t2 - t1);
            scale.push_back(t4 - t3);
        }
        double d = Median(down), s = Median(scale);
        printf("kernel_bench set=%s chars=%d down_ns=%.0f down_tip_ns=%.0f scale_ns=%.0f scale_per_down=%.3f\n",
               set->name, nChars, d, Median(downTip), s, s / d);
    }
    return 0;
}
