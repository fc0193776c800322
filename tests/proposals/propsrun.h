// Running the real cld without data with chosen moves alone: props zeroes
// every proposal rate and gives rate 1 to the listed ones, then "mcmc
// data=no" runs one chain from a fixed seed; the sample files are read back.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "common/priorsampling.h"

#ifndef CLD_SANITIZED
#define CLD_SANITIZED 0
#endif

namespace propsrun {

// A move as props lists it: its number among the rows shown at the default
// user level, and its tuning values ("" keeps the row's default).
struct PropsMove {
    int shown;
    std::vector<std::string> tunings;
};

// The numbers props shows for the rows of the move table (rows of level 1,
// counted from 1), and the entry that zeroes every rate.
constexpr int kZeroAll = 37;
constexpr int kAamodel = 1;           // row 0
constexpr int kAdgamma = 2;           // row 1
constexpr int kSymDir = 3;            // row 2
constexpr int kExtTBR = 8;            // row 11
constexpr int kGammaShape = 9;        // row 16
constexpr int kParsNNI = 13;          // row 20
constexpr int kHeteroNNI = 14;        // row 21
constexpr int kOmegaSlider = 17;      // row 24
constexpr int kOmegaMult = 18;        // row 25
constexpr int kPinvar = 25;           // row 33
constexpr int kRateMult = 26;         // row 38
constexpr int kRevmat = 27;           // row 39
constexpr int kStatefreqs = 30;       // row 43
constexpr int kSymDirMultistate = 31; // row 44
constexpr int kSwitchSlider = 32;     // row 45
constexpr int kSwitchMult = 33;       // row 46
constexpr int kTratio = 35;           // row 48

struct Samples {
    CldResult result;
    priorsampling::ParamSamples p;
    std::vector<priorsampling::TreeSamples> t;     // one per tree file
};

inline std::string PropsAnswers(const std::vector<PropsMove> &moves)
{
    std::string in = std::to_string(kZeroAll) + "\n";
    for (const PropsMove &m : moves) {
        in += std::to_string(m.shown) + "\n1\n";
        for (const std::string &t : m.tunings)
            in += t + "\n";
    }
    return in + "0\n";
}

// The data file and the commands before props; the tree files to read
// (names after "r", as ".t" or ".tree1.t").
inline Samples RunAlone(const std::string &data, const std::string &commands, const std::vector<PropsMove> &moves,
                        int ngen, int samplefreq, int seed, const std::vector<std::string> &treeFiles = {".t"})
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "data.nex", data);
    std::string file = WriteFile(
        dir, "run.nex",
        "#NEXUS\nbegin cladora;\nset autoclose=yes nowarnings=yes autooverwrite=yes;\nexecute data.nex;\n" +
            commands + "\nprops;\nmcmc data=no nruns=1 nchains=1 mcmcdiagn=no filename=r printfreq=10000000 ngen=" +
            std::to_string(ngen) + " samplefreq=" + std::to_string(samplefreq) + " seed=" + std::to_string(seed) +
            ";\nend;\n");
    Samples s;
    s.result = RunCld({file}, PropsAnswers(moves), dir, 600);
    EXPECT_EQ(s.result.status, 0) << s.result.out;
    std::string error;
    EXPECT_TRUE(priorsampling::ReadParamFile(dir + "/r.p", &s.p, &error)) << error << "\n" << s.result.out;
    for (const std::string &name : treeFiles) {
        priorsampling::TreeSamples t;
        EXPECT_TRUE(priorsampling::ReadTreeFile(dir + "/r" + name, &t, &error)) << error;
        s.t.push_back(t);
    }
    return s;
}

// Within 5 batch-means standard errors of the closed form, with an effective
// sample size of at least 200.
inline ::testing::AssertionResult MeanMatches(const std::vector<double> &x, double expected, const std::string &what)
{
    priorsampling::BatchStats b = priorsampling::BatchMeans(x, 20);
    if (b.ess < 200.0)
        return ::testing::AssertionFailure() << what << ": ESS " << b.ess << " below 200";
    if (std::fabs(b.mean - expected) > 5.0 * b.se)
        return ::testing::AssertionFailure() << what << ": mean " << b.mean << ", expected " << expected << " (SE "
                                             << b.se << ")";
    return ::testing::AssertionSuccess();
}

inline int Scaled(int n)
{
    return CLD_SANITIZED ? n / 20 : n;
}

}  // namespace propsrun
