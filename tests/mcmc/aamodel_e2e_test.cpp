// The mixed amino-acid model over several protein partitions through cld:
// every division of the model parameter takes the frequencies of the model
// in use, also when the divisions have frequency parameters of their own
// (unlinked, or one division covarion and the other not).
#include <gtest/gtest.h>

#include <string>

#include "common/cldrun.h"

namespace {

// Four taxa and 20 protein sites in two charsets of 10 (the reproducer of
// the fault: the second division's frequencies were left at 0).
const char *const kProtein =
    "#NEXUS\nbegin data;\ndimensions ntax=4 nchar=20;\nformat datatype=protein;\nmatrix\n"
    "A ARNDCQEGHILKMFPSTWYV\n"
    "B ARNDCQEGHILKMFPSTWYA\n"
    "C ARNECQEGHILKMFPSTWKV\n"
    "D ARQDCQEGHILRMFPSTWYV\n"
    ";\nend;\n";

struct MixedRun {
    CldResult result;
    std::string p, t;    // the sample files
};

MixedRun RunMixed(const std::string &commands)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "prot.nex", kProtein);
    std::string file = WriteFile(
        dir, "run.nex",
        "#NEXUS\nbegin cladora;\nset autoclose=yes nowarnings=yes autooverwrite=yes;\nexecute prot.nex;\n"
        "charset one = 1-10;\ncharset two = 11-20;\npartition halves = 2: one, two;\nset partition=halves;\n"
        "prset aamodelpr=mixed;\n" +
            commands +
            "\nmcmc ngen=1000 nruns=1 nchains=1 samplefreq=50 printfreq=1000 mcmcdiagn=no seed=5 runidseed=3 "
            "filename=r;\nend;\n");
    MixedRun run;
    run.result = RunCld({file}, "", dir);
    run.p = ReadFileText(dir + "/r.p");
    run.t = ReadFileText(dir + "/r.t");
    return run;
}

struct SameRunCase {
    const char *name;
    const char *ownFrequencies;    // commands that give each division frequencies of its own
    const char *shared;            // the same model with one frequency parameter
};

std::ostream &operator<<(std::ostream &os, const SameRunCase &c) { return os << c.name; }

class MixedAminoAcidModel : public ::testing::TestWithParam<SameRunCase> {};

// The frequencies of a division are the model's whether the division has a
// parameter of its own or shares one: the moves in use are the same and the
// runs draw alike, so the two runs must write the same samples.
TEST_P(MixedAminoAcidModel, FrequenciesOfTheirOwnRunAsSharedOnes)
{
    const SameRunCase &c = GetParam();
    MixedRun own = RunMixed(c.ownFrequencies);
    MixedRun shared = RunMixed(c.shared);
    ASSERT_EQ(own.result.status, 0) << own.result.out;
    ASSERT_EQ(shared.result.status, 0) << shared.result.out;
    EXPECT_NE(own.p.find("\n1000\t"), std::string::npos) << own.p;
    EXPECT_EQ(own.p, shared.p);
    EXPECT_EQ(own.t, shared.t);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MixedAminoAcidModel,
    ::testing::Values(SameRunCase{"UnlinkedFrequencies", "unlink statefreq=(all);", ""},
                      SameRunCase{"UnlinkedFrequenciesOfCovarionDivisions",
                                  "lset covarion=yes;\nunlink statefreq=(all);", "lset covarion=yes;"}),
    [](const ::testing::TestParamInfo<SameRunCase> &i) { return std::string(i.param.name); });

// One division covarion and the other not: two frequency parameters under
// one model parameter; the run starts from a finite likelihood and ends.
TEST(MixedAminoAcidModel, OneCovarionDivisionRuns)
{
    MixedRun run = RunMixed("lset applyto=(2) covarion=yes;");
    ASSERT_EQ(run.result.status, 0) << run.result.out;
    EXPECT_EQ(run.result.out.find("could not be computed"), std::string::npos) << run.result.out;
    EXPECT_NE(run.result.out.find("         Chain 1 -- -"), std::string::npos) << run.result.out;
    EXPECT_NE(run.p.find("\n1000\t"), std::string::npos) << run.p;
}

}  // namespace
