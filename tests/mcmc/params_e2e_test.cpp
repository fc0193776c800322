// The chain parameters through the real program: mcmc on models that
// together hold every parameter kind of every discrete data type builds the
// parameters and their start values and goes on with the set-up; the
// mismatch of Dirichlet numbers and codon states stops it; quit afterwards
// reports no memory left allocated.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cldrun.h"

namespace {

// Four divisions: DNA (eight sense codons), protein, restriction, standard.
// The file ends with mcmc; quit comes from the prompt afterwards, whether
// the set-up stopped or not.
CldResult RunModel(const std::string &commands)
{
    std::string data = ReadFileText(std::string(CLD_TEST_DATA) + "/mcmc/mixed_types.nex");
    std::string dir = MakeTempDir();
    WriteFile(dir, "run.nex",
              data + "begin cladora;\nset quitonerror=no;\nset partition=bytype;\n" + commands +
                  "\nmcmc ngen=10 seed=17;\nend;\n");
    CldResult r = RunCld({}, "execute run.nex\nquit\n", dir);
    EXPECT_NE(r.out.find("   Quitting program\n"), std::string::npos) << r.out;
    return r;
}

// The failures of building the parameters and their start values.
const char *const kOwnFailures[] = {
    "SetChainParams",   "FillNormalParams",    "Problem allocating", "not free in", "Mismatch between",
    "Uncertain amino",  "Unknown data type",   "WARNING: Memory",
};

struct ModelCase {
    const char *name;
    const char *commands;
};

std::ostream &operator<<(std::ostream &os, const ModelCase &c) { return os << c.name; }

class EveryKindOfParameter : public ::testing::TestWithParam<ModelCase> {};

TEST_P(EveryKindOfParameter, GetsPastTheStartValuesAndLeavesNothingAllocated)
{
    CldResult r = RunModel(GetParam().commands);
    for (const char *failure : kOwnFailures)
        EXPECT_EQ(r.out.find(failure), std::string::npos) << failure << "\n" << r.out;
    // The set-up went on to the trees and the moves, and ran.
    EXPECT_NE(r.out.find("   The MCMC sampler will use the following moves:\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Models, EveryKindOfParameter,
    ::testing::Values(
        ModelCase{"Defaults", ""},
        ModelCase{"GtrInvgammaMixedProteinGammaRestrictionSymmetricDirichlet",
                  "lset applyto=(1) nst=6 rates=invgamma;\nprset applyto=(2) aamodelpr=mixed;\n"
                  "lset applyto=(3) rates=gamma;\nprset applyto=(4) symdirihyperpr=uniform(0,10);\n"
                  "prset ratepr=variable;"},
        ModelCase{"HkyCovarionAdgammaProteinGtr",
                  "lset applyto=(1) nst=2 covarion=yes;\nlset applyto=(2) rates=adgamma;\n"
                  "prset applyto=(2) aamodelpr=fixed(gtr);\nprset applyto=(4) symdirihyperpr=exponential(2);"},
        ModelCase{"ProteinCovarionFixedFrequencies",
                  "lset applyto=(2) covarion=yes rates=gamma;\nprset applyto=(2) aamodelpr=fixed(wag);\n"
                  "prset applyto=(1) statefreqpr=fixed(empirical);\nprset applyto=(4) symdirihyperpr=fixed(2.0);"},
        ModelCase{"CodonNy98", "lset applyto=(1) nucmodel=codon omegavar=ny98;"},
        ModelCase{"CodonM3", "lset applyto=(1) nucmodel=codon omegavar=m3;"},
        ModelCase{"CodonM10", "lset applyto=(1) nucmodel=codon omegavar=m10;"},
        ModelCase{"CodonEqualDirichletOmega", "lset applyto=(1) nucmodel=codon;\nprset applyto=(1) omegapr=dirichlet(1,1);"},
        ModelCase{"ClockBirthDeath",
                  "prset brlenspr=clock:birthdeath speciationpr=exponential(2) extinctionpr=exponential(3) sampleprob=0.5;"},
        ModelCase{"ClockCoalescenceWithGrowth", "prset brlenspr=clock:coalescence thetapr=exponential(2) growthpr=uniform(0,5);"},
        ModelCase{"UnlinkedParameters", "lset rates=gamma;\nunlink shape=(all) statefreq=(all) topology=(all) brlens=(all);"},
        ModelCase{"ParsimonyModel", "lset parsmodel=yes;"}),
    [](const ::testing::TestParamInfo<ModelCase> &info) { return std::string(info.param.name); });

TEST(StartValuesThroughCld, MismatchOfDirichletNumbersAndCodonStates)
{
    CldResult r = RunModel("lset applyto=(1) nucmodel=codon;\nprset applyto=(1) statefreqpr=dirichlet(1);\n"
                           "lset applyto=(1) code=mycoplasma;");
    EXPECT_TRUE(HasLines(r.out, "      Mismatch between number of dirichlet parameters (61) and the number of states (62)\n"
                                "      Error in command \"Mcmc\"\n"))
        << r.out;
    EXPECT_EQ(r.out.find("The MCMC sampler will use"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("WARNING: Memory"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace
