// The cost of reading a matrix of many taxa (one character each), and of the
// header of a tree file (the translate table of the taxa): n taxa should
// cost about n times the cost of one, not n squared.
#include "likelihood/likelihood.h"
#include "mcmc/mcmc.h"
#include "shell/shell.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// A data block of n taxa named t0, t1, ... with one DNA character each,
// written once per size into the temporary directory.
std::string WriteTaxaFile(int n)
{
    std::string path = "/tmp/cld_taxa_bench_" + std::to_string(getpid()) + "_" + std::to_string(n) + ".nex";
    FILE *fp = fopen(path.c_str(), "w");
    if (fp == nullptr)
        abort();
    fprintf(fp, "#NEXUS\nbegin data;\ndimensions ntax=%d nchar=1;\nformat datatype=dna;\nmatrix\n", n);
    for (int i = 0; i < n; i++)
        fprintf(fp, "t%d A\n", i);
    fprintf(fp, ";\nend;\n");
    fclose(fp);
    return path;
}

// The program made ready to read the data block of n taxa (written to
// *path); the command that reads it.
std::string StartWithTaxa(int n, std::string *path)
{
    *path = WriteTaxaFile(n);
    FillParameterTable();
    InitializeProgram();
    echoToScreen = 0;
    return "execute " + *path + ";";
}

void FinishWithTaxa(benchmark::State &state, const std::string &path, int n)
{
    DeleteMatrix();
    echoToScreen = 1;
    remove(path.c_str());
    state.SetComplexityN(n);
}

int ExecuteLine(const std::string &command)
{
    std::string line = command;
    expectedKinds = TokenBit(TK_COMMAND);
    return ProcessCommand(line.data());
}

void BM_ReadTaxa(benchmark::State &state)
{
    int n = (int)state.range(0);
    std::string path;
    std::string command = StartWithTaxa(n, &path);
    for (auto _ : state) {
        if (ExecuteLine(command) != 0 || !isMatrixDefined) {
            state.SkipWithError("the matrix was not read");
            break;
        }
    }
    FinishWithTaxa(state, path, n);
}

BENCHMARK(BM_ReadTaxa)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// The first sample of a tree file, as a run writes it, of a tree of one tip:
// all but a few characters of it are the header with its translate table of
// the n taxa in use.
void BM_TreeFileHeader(benchmark::State &state)
{
    int n = (int)state.range(0);
    std::string path;
    std::string command = StartWithTaxa(n, &path);
    numLocalTaxa = ExecuteLine(command) == 0 ? NumNonExcludedTaxa() : 0;
    if (numLocalTaxa != n) {
        state.SkipWithError("the taxa were not read");
    } else {
        TreeNode root{}, tip{};
        root.left = &tip;
        tip.anc = &root;
        Tree tree{};
        tree.root = &root;
        chainParams.orderTaxa = 0;
        chainParams.saveBrlens = 0;
        for (auto _ : state) {
            if (PrintTree(1, &tree) != 0) {
                state.SkipWithError("the header was not written");
                break;
            }
            free(printString);
            printString = nullptr;
            printStringSize = 0;
        }
    }
    FreeLocalTaxonNames();
    FreeLocalTaxonCalibration();
    allocFlags[34] = allocFlags[69] = 0;
    FinishWithTaxa(state, path, n);
}

BENCHMARK(BM_TreeFileHeader)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMicrosecond)->Complexity();

}  // namespace
