// Codon analyses under every Omegavar setting run through the real cld from
// mcmc to the end, with data and without: the omega columns of the .p file,
// an acceptance line for every omega move in use, and one positive-selection
// probability in [0, 1] per codon under the mixtures. Under M10 the class
// weights that the ratio move samples reach the likelihood: a sampled line's
// LnL is the initial lnL of a run with the weights fixed at that line's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "common/priorsampling.h"

namespace {

// Six taxa of 20 sense codons.
const std::string kFixture = std::string(CLD_SOURCE_DIR) + "/tests/likelihood/codon_e2e/codon6.nex";
const std::string kUserTree = "usertree = (c01:0.1,c02:0.2,((c03:0.1,c04:0.15):0.05,(c05:0.1,c06:0.2):0.07):0.03);";

CldResult RunCodon(const std::string &dir, const std::string &commands, const std::string &answers = "")
{
    std::string file = WriteFile(dir, "run.nex",
                                 "#NEXUS\nbegin cladora;\nset autoclose=yes nowarnings=yes autooverwrite=yes;\n"
                                 "execute " + kFixture + ";\n" + commands + "\nend;\n");
    CldResult r = RunCld({file}, answers, dir, 300);
    // The sanitizer build reports on standard error.
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    return r;
}

struct CodonCase {
    const char *label;
    std::string omegavar;
    std::vector<std::string> columns;      // the omega columns, in order after TL
    std::vector<std::string> moves;        // the acceptance lines of the omega moves
    bool possel;                           // a pr+ column per codon
};

std::ostream &operator<<(std::ostream &os, const CodonCase &c) { return os << c.label; }

const char *kCat = "(omega cat. freqs.) with sliding window";

std::vector<CodonCase> Cases()
{
    return {
        {"equal", "equal", {"omega"}, {"(omega) with sliding window"}, false},
        {"ny98", "ny98", {"omega(-)", "omega(N)", "omega(+)", "pi(-)", "pi(N)", "pi(+)"},
         {kCat, "(omega 3/+) with sliding window", "(omega 1/-) with sliding window"}, true},
        {"m3", "m3", {"omega(1)", "omega(2)", "omega(3)", "pi(1)", "pi(2)", "pi(3)"},
         {kCat, "(omega 2) with sliding window", "(omega 3/+) with sliding window", "(omega 1/-) with sliding window"},
         true},
        {"m10", "m10",
         {"omega(1)", "omega(2)", "omega(3)", "omega(4)", "omega(5)", "omega(6)", "omega(7)", "omega(8)",
          "beta(alpha)", "beta(beta)", "gamma(alpha)", "gamma(beta)", "pi(1)", "pi(2)"},
         {"(M10 beta distribution) with multiplier", kCat, "(M10 gamma distribution) with multiplier"}, true},
    };
}

class CodonRun : public ::testing::TestWithParam<CodonCase> {};

TEST_P(CodonRun, RunsToTheEndWithAndWithoutData)
{
    const CodonCase &c = GetParam();
    for (const char *data : {"yes", "no"}) {
        SCOPED_TRACE(data);
        std::string dir = MakeTempDir();
        // Without data no site has a likelihood to give a posterior.
        const std::string report = std::string(data) == "yes" ? "report possel=yes;\n" : "";
        CldResult r = RunCodon(dir, "lset nucmodel=codon omegavar=" + c.omegavar + ";\n" + report +
                               "mcmc data=" + std::string(data) + " ngen=400 samplefreq=10 printfreq=200 nruns=1 "
                               "nchains=1 filename=r seed=12;");
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("Acceptance rates for the moves"), std::string::npos) << r.out;
        for (const std::string &m : c.moves)
            EXPECT_NE(r.out.find("%   param. 1 " + m + "\n"), std::string::npos) << m << "\n" << r.out;

        priorsampling::ParamSamples p;
        std::string error;
        ASSERT_TRUE(priorsampling::ReadParamFile(dir + "/r.p", &p, &error)) << error;
        ASSERT_GE(p.columns.size(), 3 + c.columns.size());
        for (size_t i = 0; i < c.columns.size(); i++)
            EXPECT_EQ(p.columns[3 + i], c.columns[i]);
        EXPECT_EQ(p.rows.size(), 41u);

        // Positive selection needs the likelihood of the sites: with data a
        // column per codon, named by its three characters.
        int posSel = 0;
        for (size_t i = 0; i < p.columns.size(); i++) {
            if (p.columns[i].rfind("pr+(", 0) != 0)
                continue;
            posSel++;
            for (const std::vector<double> &row : p.rows)
                ASSERT_TRUE(row[i] >= 0.0 && row[i] <= 1.0) << p.columns[i] << " " << row[i];
        }
        if (c.possel && std::string(data) == "yes") {
            EXPECT_EQ(posSel, 20);
            EXPECT_EQ(std::count(p.columns.begin(), p.columns.end(), "pr+(1,2,3)"), 1);
            EXPECT_EQ(std::count(p.columns.begin(), p.columns.end(), "pr+(58,59,60)"), 1);
        } else {
            EXPECT_EQ(posSel, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Omegavar, CodonRun, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<CodonCase> &i) { return std::string(i.param.label); });

double InitialLnL(const std::string &out)
{
    size_t at = out.find("Chain 1 -- ");
    return at == std::string::npos ? 0.0 : std::stod(out.substr(at + 11));
}

// M10 from the user tree with only the class-frequency move in use (props:
// every rate 0, then the move's): the LnL changes exactly when pi(1) does,
// and equals the initial lnL of runs with the weights fixed at a line's.
TEST(CodonM10, ClassWeightsReachTheLikelihood)
{
    const std::string model = kUserTree + "\nlset nucmodel=codon omegavar=m10;\nprset statefreqpr=fixed(equal);\n";
    std::string dir = MakeTempDir();
    CldResult r = RunCodon(dir, model + "props;\nmcmc ngen=200 samplefreq=1 printfreq=1000 nruns=1 nchains=1 "
                                   "startingtree=user filename=r seed=5;",
                      "37\n20\n1\n3\n0\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("%   param. 1 " + std::string(kCat) + "\n"), std::string::npos) << r.out;
    priorsampling::ParamSamples p;
    std::string error;
    ASSERT_TRUE(priorsampling::ReadParamFile(dir + "/r.p", &p, &error)) << error;
    std::vector<double> lnL = p.Column("LnL"), pi1 = p.Column("pi(1)");
    ASSERT_EQ(lnL.size(), 200u);
    // Near the likelihood's maximum in the weight, a small step may not
    // show in the 3 decimals of the LnL.
    int changes = 0, seen = 0;
    for (size_t i = 1; i < lnL.size(); i++) {
        if (pi1[i] != pi1[i - 1]) {
            changes++;
            seen += lnL[i] != lnL[i - 1] ? 1 : 0;
        } else {
            EXPECT_EQ(lnL[i], lnL[i - 1]) << "line " << i;
        }
    }
    EXPECT_GT(changes, 20);
    EXPECT_GT(seen, changes * 8 / 10) << seen << " of " << changes;

    for (size_t line : {20u, 90u, 199u}) {
        SCOPED_TRACE(line);
        char weights[64];
        snprintf(weights, sizeof weights, "%.6f,%.6f,0", pi1[line], 1.0 - pi1[line]);
        std::string fixedDir = MakeTempDir();
        CldResult f = RunCodon(fixedDir, model + "prset codoncatfreqs=fixed(" + weights + ");\n"
                                          "mcmc ngen=1 samplefreq=1 nruns=1 nchains=1 startingtree=user "
                                          "filename=f seed=5;");
        ASSERT_EQ(f.status, 0) << f.out;
        // The .p line has 3 decimals and pi(1) 6.
        EXPECT_NEAR(InitialLnL(f.out), lnL[line], 1e-3) << weights;
    }
}

}  // namespace
