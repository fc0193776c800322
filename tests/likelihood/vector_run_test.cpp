// The same mcmc run in process with the scalar kernels and with each vector
// set writes the same bytes into its .p and .t files: DNA under GTR with
// invariable sites and gamma, protein under WAG with gamma, codons with one
// omega. A set the processor lacks is skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cldrun.h"
#include "likelihood/likelihood.h"
#include "model/inprocess.h"
#include "shell/shell.h"

namespace {

struct RunCase {
    const char *name;
    const char *dataFile;     // in tests/data/likelihood
    const char *model;
    int ngen;
};

const RunCase runCases[] = {
    {"DnaGtrInvGamma", "vector_run_dna.nex", "lset nst=6 rates=invgamma;", 3000},
    {"ProteinWagGamma", "vector_run_prot.nex", "prset aamodelpr=fixed(wag); lset rates=gamma;", 2000},
    {"CodonOneOmega", "vector_run_codon.nex", "lset nucmodel=codon omegavar=equal;", 1000},
};

void PrintTo(const RunCase &c, std::ostream *os)
{
    *os << c.name;
}

// The .p and .t files of the run with kernel set id.
std::string RunWith(const RunCase &c, int id, const std::string &dir)
{
    EXPECT_EQ(SelectKernelSet(id), 0);
    std::string data = std::string(CLD_TEST_DATA) + "/likelihood/" + c.dataFile;
    std::string file = WriteFile(dir, "run.nex",
                                 "#NEXUS\nbegin cladora;\nset autoclose=yes nowarnings=yes autooverwrite=yes;\n"
                                 "execute " + data + ";\n" + c.model + "\nmcmc ngen=" + std::to_string(c.ngen) +
                                     " nruns=1 nchains=2 samplefreq=10 printfreq=1000 diagnfreq=500 seed=11 "
                                     "swapseed=13 filename=" + dir + "/out;\nend;\n");
    SetDivisions({DNA});
    runIdSeed = 17;
    std::string out = RunLine("execute " + file + ";");
    EXPECT_NE(out.find("Analysis completed"), std::string::npos) << out;
    return ReadFileText(dir + "/out.p") + "\n---- trees ----\n" + ReadFileText(dir + "/out.t");
}

class VectorRunTest : public testing::TestWithParam<RunCase> {
  protected:
    void TearDown() override { ForceScalarKernels(0); }
};

TEST_P(VectorRunTest, SampleFilesAreTheSameWithEveryKernelSet)
{
    const RunCase &c = GetParam();
    std::string dir = MakeTempDir();
    std::string scalar = RunWith(c, KERNELS_SCALAR, dir);
    ASSERT_GT(scalar.size(), 1000u);
    int compared = 0;
    for (int id : {KERNELS_SSE2, KERNELS_AVX2}) {
        if (GetKernelSet(id) == nullptr)
            continue;
        SCOPED_TRACE(GetKernelSet(id)->name);
        EXPECT_TRUE(RunWith(c, id, dir) == scalar) << "the sample files differ from those of the scalar kernels";
        compared++;
    }
    if (compared == 0)
        GTEST_SKIP() << "no vector kernel set is built in or runs on this processor";
}

INSTANTIATE_TEST_SUITE_P(Runs, VectorRunTest, testing::ValuesIn(runCases),
                         [](const testing::TestParamInfo<RunCase> &info) { return std::string(info.param.name); });

} // namespace
