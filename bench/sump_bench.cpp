// The cost of sump on two runs of parameter samples: reading the files in
// three passes, the plots, the marginal likelihoods and the table, whose
// every column is sorted. Files of rows x columns values are written once per
// size in a temporary directory.
#include "numeric/numeric.h"
#include "summary/summary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::string WriteRuns(int rows, int columns)
{
    char dir[] = "/tmp/sumpbench.XXXXXX";
    if (mkdtemp(dir) == nullptr)
        abort();
    int seed = 4321;
    for (int r = 1; r <= 2; r++) {
        std::string name = std::string(dir) + "/b.run" + std::to_string(r) + ".p";
        FILE *fp = fopen(name.c_str(), "w");
        fprintf(fp, "[ID: 1]\nGen\tLnL\t");
        for (int j = 2; j < columns; j++)
            fprintf(fp, "x%d\t", j);
        fprintf(fp, "\n");
        for (int i = 0; i < rows; i++) {
            fprintf(fp, "%d\t%1.3lf\t", 100 * i + 1, -1000.0 - 10.0 * RandomNumber(&seed));
            for (int j = 2; j < columns; j++)
                fprintf(fp, "%lf\t", RandomNumber(&seed));
            fprintf(fp, "\n");
        }
        fclose(fp);
    }
    return dir;
}

void BM_Sump(benchmark::State &state)
{
    const int rows = (int)state.range(0), columns = (int)state.range(1);
    std::string dir = WriteRuns(rows, columns);
    echoToScreen = 0;
    logToFile = 0;
    snprintf(sumpParams.fileName, sizeof(sumpParams.fileName), "%s/b", dir.c_str());
    sumpParams.numRuns = 2;
    sumpParams.burnin = rows / 10;
    sumpParams.plot = sumpParams.table = sumpParams.margLike = 1;
    sumpParams.printToFile = 0;
    // The plots and tables go to standard output: to /dev/null while timed.
    fflush(stdout);
    int screen = dup(1), null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(DoSump());
    fflush(stdout);
    dup2(screen, 1);
    close(screen);
    close(null);
    state.SetItemsProcessed(state.iterations() * 2LL * rows * columns);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Sump)->Args({1000, 10})->Args({10000, 10})->Args({2000, 500})->Unit(benchmark::kMillisecond);

} // namespace
