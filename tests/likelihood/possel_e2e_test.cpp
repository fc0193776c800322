// The positive-selection columns of the parameter file through the real
// program: on a fixed user tree with every model parameter fixed (kappa,
// equal codon frequencies, the omegas and class frequencies of Ny98 and of
// M3), the first sample's pr+(i,j,k) columns must equal the posterior
// probability of the classes with omega above 1 that the NumPy script
// make_possel_reference.py computes in double precision
// (possel/reference.txt). Its fixture has a constant codon, synonymous and
// nonsynonymous variation, a partially ambiguous cell and a missing codon.
// The sample's lnL is held against the script's too, so that a mismatch of
// the model shows as such. Six printed decimals and float kernels: 1e-4.
// (The tree length 1.17 below is the sum of the reference tree's branches.)
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "common/priorsampling.h"

namespace {

const std::string kHere = std::string(CLD_SOURCE_DIR) + "/tests/likelihood/possel";

struct PosSelCase {
    std::string label;
    std::string settings;
    double lnL = 0.0;
    std::vector<double> probs;    // per codon, in order
};

void PrintTo(const PosSelCase &c, std::ostream *os)
{
    *os << c.label;
}

std::string ReferenceTree()
{
    std::ifstream in(kHere + "/reference.txt");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("tree ", 0) == 0)
            return line.substr(5);
    return "";
}

std::vector<PosSelCase> ReadCases()
{
    std::vector<PosSelCase> cases;
    std::ifstream in(kHere + "/reference.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, label;
        words >> kind >> label;
        if (kind == "row") {
            PosSelCase c;
            c.label = label;
            words >> c.lnL;
            std::getline(words, c.settings);
            cases.push_back(c);
        } else if (kind == "value") {
            int codon;
            double p;
            words >> codon >> p;
            for (PosSelCase &c : cases)
                if (c.label == label)
                    c.probs.push_back(p);
        }
    }
    return cases;
}

class PositiveSelectionValues : public ::testing::TestWithParam<PosSelCase> {};

TEST_P(PositiveSelectionValues, FirstSampleEqualsIndependentPosterior)
{
    const PosSelCase &c = GetParam();
    ASSERT_EQ(c.probs.size(), 10u) << "possel/reference.txt";
    const std::string tree = ReferenceTree();
    ASSERT_FALSE(tree.empty());
    std::string dir = MakeTempDir();
    WriteFile(dir, "data.nex", ReadFileText(kHere + "/codon6.nex"));
    WriteFile(dir, "run.nex",
              "#NEXUS\nbegin cladora;\nset quitonerror=no;\nexecute data.nex;\nusertree = " + tree + "\n" +
                  c.settings +
                  "\nreport possel=yes;\n"
                  "mcmc ngen=1 samplefreq=1 nruns=1 nchains=1 startingtree=user nperts=0 seed=5 swapseed=7 "
                  "filename=s;\nend;\n");
    CldResult r = RunCld({}, "execute run.nex\nquit\n", dir, 120);
    priorsampling::ParamSamples p;
    std::string error;
    ASSERT_TRUE(priorsampling::ReadParamFile(dir + "/s.p", &p, &error)) << error << "\n" << r.out;
    ASSERT_GE(p.rows.size(), 1u);
    const std::vector<double> &first = p.rows[0];
    ASSERT_EQ(first.size(), p.columns.size());

    // One column per codon, named by its three characters, closing the line.
    ASSERT_GE(p.columns.size(), c.probs.size() + 2);
    const size_t start = p.columns.size() - c.probs.size();
    EXPECT_EQ(CountOf(ReadFileText(dir + "/s.p"), "pr+("), (int)c.probs.size());
    // The first sample is written after the move of generation 1; with these
    // seeds that move is refused, so the sample holds the user tree. Its
    // tree length and lnL show that it does.
    ASSERT_EQ(p.columns[0], "Gen");
    EXPECT_EQ(first[0], 1.0);
    ASSERT_EQ(p.columns[2], "TL");
    EXPECT_NEAR(first[2], 1.17, 1e-3) << "the first sample must hold the user tree";
    ASSERT_EQ(p.columns[1], "LnL");
    EXPECT_NEAR(first[1], c.lnL, 1e-3) << "the first sample must hold the user tree and the script's model";
    for (size_t i = 0; i < c.probs.size(); i++) {
        std::string name = "pr+(" + std::to_string(3 * i + 1) + "," + std::to_string(3 * i + 2) + "," +
                           std::to_string(3 * i + 3) + ")";
        EXPECT_EQ(p.columns[start + i], name);
        EXPECT_NEAR(first[start + i], c.probs[i], 1e-4) << name;
    }
    EXPECT_EQ(r.out.find("has not been freed"), std::string::npos) << r.out;
    EXPECT_EQ(CountOf(r.err, "runtime error"), 0) << r.err;
    EXPECT_EQ(CountOf(r.err, "Sanitizer"), 0) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Mixtures, PositiveSelectionValues, ::testing::ValuesIn(ReadCases()),
                         [](const ::testing::TestParamInfo<PosSelCase> &info) { return info.param.label; });

}    // namespace
