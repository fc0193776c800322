// Ancestral states, site rates and positive selection are posteriors given
// the data: a run without data refuses them before any sample, rather than
// write columns that hold no numbers.
#include <gtest/gtest.h>

#include <string>

#include "common/cldrun.h"

namespace {

// The dimensions line has to agree with the rows below it: four taxa, A to D, of eight sites each.
const char *const kFourTaxa = "#NEXUS\n"
                              "begin data;\n"
                              "dimensions ntax=4 nchar=8;\n"
                              "format datatype=dna;\n"
                              "matrix\n"
                              "A ACGTACGT\n"
                              "B ACGTACGA\n"
                              "C ACGAACTT\n"
                              "D TCGAACTT\n"
                              ";\n"
                              "end;\n";

// The name becomes the last part of the test's name, so it may hold only letters, digits and
// underscores. The settings are pasted into the cladora block as they stand and must bring their
// own semicolons.
struct InferenceCase {
    const char *name;
    const char *settings;
};

std::ostream &operator<<(std::ostream &os, const InferenceCase &c)
{
    return os << c.name;
}

// Runs one short chain in dir. The run file names four.nex without a path, so both files go into
// the directory that is also handed to RunCld. The data argument is the bare word "yes" or "no"
// placed after "mcmc data=", and filename=r is what makes r.p the sample file the tests look for.
CldResult RunWith(const std::string &dir, const std::string &settings, const char *data)
{
    WriteFile(dir, "four.nex", kFourTaxa);
    std::string file = WriteFile(dir, "run.nex",
                                 "#NEXUS\nbegin cladora;\nset autoclose=yes nowarnings=yes autooverwrite=yes;\n"
                                 "execute four.nex;\n" +
                                     settings + "\nmcmc data=" + data +
                                     " ngen=20 samplefreq=10 nruns=1 nchains=1 mcmcdiagn=no seed=3 filename=r;\n"
                                     "end;\n");
    return RunCld({"-i", file}, "quit\n", dir);
}

class InferenceWithoutData : public ::testing::TestWithParam<InferenceCase> {};

TEST_P(InferenceWithoutData, IsRefusedBeforeAnySample)
{
    std::string dir = MakeTempDir();
    CldResult r = RunWith(dir, GetParam().settings, "no");
    EXPECT_TRUE(HasLines(r.out, "      Ancestral states, site rates and positive selection are inferred from the data;\n"
                                "      they cannot be reported by a run without data (Data = No)\n"
                                "      Error in command \"Mcmc\"\n"))
        << r.out;
    // The message alone would not show when the run stopped; a missing sample file shows that it
    // did so before r.p was created.
    EXPECT_FALSE(FileExists(dir + "/r.p"));
    EXPECT_EQ(CountOf(r.out, "has not been freed"), 0) << r.out;
}

TEST_P(InferenceWithoutData, RunsWithData)
{
    std::string dir = MakeTempDir();
    CldResult r = RunWith(dir, GetParam().settings, "yes");
    EXPECT_EQ(CountOf(r.out, "inferred from the data"), 0) << r.out;
    std::string p = ReadFileText(dir + "/r.p");
    // Searching an empty text would find no "nan" and pass, so the test stops here if nothing was
    // sampled.
    ASSERT_FALSE(p.empty()) << r.out;
    EXPECT_EQ(p.find("nan"), std::string::npos) << p;
}

INSTANTIATE_TEST_SUITE_P(Outputs, InferenceWithoutData,
                         ::testing::Values(InferenceCase{"AncestralStates", "report ancstates=yes;"},
                                           InferenceCase{"SiteRates", "lset rates=gamma; report siterates=yes;"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
