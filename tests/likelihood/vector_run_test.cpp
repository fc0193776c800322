// The same mcmc run in process with the scalar kernels and with each vector
// set writes the same bytes into its .p and .t files: DNA under GTR with
// invariable sites and gamma, protein under WAG with gamma, codons with one
// omega and with three omega categories. A set the processor lacks is skipped. Before that, the log
// likelihood of every division of a run set up in process, bit for bit:
// three divisions of different families and sizes one after the other in a
// node's row, with partially ambiguous and missing tips.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "likelihood/likelihood_run_fixture.h"

#include "common/cldrun.h"
#include "likelihood/likelihood.h"
#include "model/inprocess.h"
#include "shell/shell.h"

#ifndef CLD_SANITIZED
#define CLD_SANITIZED 0
#endif

namespace {

struct RunCase {
    const char *name;
    const char *dataFile;     // in tests/data/likelihood
    const char *model;
    int ngen;
    int sanitizedNgen;        // in the sanitizer build, whose scalar reference runs slowly
};

const RunCase runCases[] = {
    {"DnaGtrInvGamma", "vector_run_dna.nex", "lset nst=6 rates=invgamma;", 3000, 3000},
    {"ProteinWagGamma", "vector_run_prot.nex", "prset aamodelpr=fixed(wag); lset rates=gamma;", 2000, 300},
    {"CodonOneOmega", "vector_run_codon.nex", "lset nucmodel=codon omegavar=equal;", 1000, 1000},
    {"CodonOmegaMixture", "vector_run_codon.nex", "lset nucmodel=codon omegavar=ny98;", 300, 300},
};

void PrintTo(const RunCase &c, std::ostream *os)
{
    *os << c.name;
}

struct DivisionCase {
    const char *name;
    const char *commands;
};

const DivisionCase divisionCases[] = {
    {"GammaCovarionAndOneCategory",
     "lset applyto=(1) nst=6 rates=gamma; lset applyto=(2) nst=2 rates=invgamma covarion=yes; "
     "lset applyto=(3) nst=1;"},
    {"OneCategoryBeforeGamma", "lset applyto=(1) nst=1 rates=propinv; lset applyto=(2) nst=6 rates=gamma ngammacat=5; "
                               "lset applyto=(3) nst=2 rates=gamma ngammacat=3;"},
    {"UserTreeWithTipsAtTheBase", "usertree = (A,B,(((C,D),(E,F)),(G,H)));\nmcmcp startingtree=user;\n"
                                  "lset applyto=(1,2,3) nst=6 rates=gamma;"},
};

void PrintTo(const DivisionCase &c, std::ostream *os)
{
    *os << c.name;
}

// The division log likelihoods and the chain's, as bits, of a run set up
// afresh with kernel set id.
std::vector<double> DivisionLikelihoods(const DivisionCase &c, int id)
{
    EXPECT_EQ(SelectKernelSet(id), 0);
    liketest::RoadToLikelihood run(c.commands);
    std::vector<double> values;
    if (!run.ok)
        return values;
    double total = LogLike(0);
    for (int d = 0; d < numCurrentDivisions; d++)
        values.push_back(modelInfo[d].lnLike[0][curState[0]]);
    values.push_back(total);
    return values;
}

class VectorDivisionTest : public testing::TestWithParam<DivisionCase> {
  protected:
    void TearDown() override { ForceScalarKernels(0); }
};

TEST_P(VectorDivisionTest, DivisionLogLikelihoodsHaveTheBitsOfTheScalarKernels)
{
    std::vector<double> scalar = DivisionLikelihoods(GetParam(), KERNELS_SCALAR);
    ASSERT_EQ(scalar.size(), 4u);
    for (double v : scalar)
        EXPECT_TRUE(std::isfinite(v) && v < 0.0) << v;
    int compared = 0;
    for (int id : {KERNELS_SSE2, KERNELS_AVX2}) {
        if (GetKernelSet(id) == nullptr)
            continue;
        SCOPED_TRACE(GetKernelSet(id)->name);
        std::vector<double> vector = DivisionLikelihoods(GetParam(), id);
        ASSERT_EQ(vector.size(), scalar.size());
        for (size_t d = 0; d < scalar.size(); d++)
            EXPECT_EQ(std::memcmp(&vector[d], &scalar[d], sizeof(double)), 0)
                << "division " << d << ": " << vector[d] << " against " << scalar[d];
        compared++;
    }
    if (compared == 0)
        GTEST_SKIP() << "no vector kernel set is built in or runs on this processor";
}

INSTANTIATE_TEST_SUITE_P(Divisions, VectorDivisionTest, testing::ValuesIn(divisionCases),
                         [](const testing::TestParamInfo<DivisionCase> &info) { return std::string(info.param.name); });

// The .p and .t files of the run with kernel set id.
std::string RunWith(const RunCase &c, int id, const std::string &dir)
{
    EXPECT_EQ(SelectKernelSet(id), 0);
    std::string data = std::string(CLD_TEST_DATA) + "/likelihood/" + c.dataFile;
    std::string file = WriteFile(dir, "run.nex",
                                 "#NEXUS\nbegin cladora;\nset autoclose=yes nowarnings=yes autooverwrite=yes;\n"
                                 "execute " + data + ";\n" + c.model + "\nmcmc ngen=" +
                                     std::to_string(CLD_SANITIZED ? c.sanitizedNgen : c.ngen) +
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
