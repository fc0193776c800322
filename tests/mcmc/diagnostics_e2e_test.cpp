// Swaps and convergence diagnostics through the real program: Data=No runs
// of five taxa with LOCAL alone, whose prior is known, compared with an
// independent reading of their sample files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "common/priorsampling.h"

namespace {

using priorsampling::ReadParamFile;
using priorsampling::ReadTreeFile;
using priorsampling::TreeSamples;

const char *const kFiveTaxa = "#NEXUS\n"
                              "begin data;\n"
                              "dimensions ntax=5 nchar=6;\n"
                              "format datatype=dna;\n"
                              "matrix\n"
                              "A ACGTAC\n"
                              "B ACGTAA\n"
                              "C ACGAAC\n"
                              "D ACGGTC\n"
                              "E ACTTTC\n"
                              ";\n"
                              "end;\n";

// props: every rate to zero, then LOCAL (row 11) at rate 1.
const char *const kLocalAlone = "37\n11\n1\n\n0\n";

// A run under the sanitizers reports on standard error; nothing may.
CldResult Checked(const CldResult &r)
{
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    return r;
}

// A Data=No run with fixed equal state frequencies and Exp(10) branch
// lengths in dir; the settings follow those shared here.
CldResult RunFive(const std::string &dir, const std::string &settings)
{
    WriteFile(dir, "five.nex", kFiveTaxa);
    std::string file = WriteFile(dir, "run.nex",
                                 "#NEXUS\nbegin cladora;\nset autoclose=yes nowarnings=yes autooverwrite=yes;\n"
                                 "execute five.nex;\nprset statefreqpr=fixed(equal) brlenspr=unconstrained:exp(10.0);\n"
                                 "props;\nmcmc data=no filename=r " +
                                     settings + ";\nend;\n");
    return Checked(RunCld({file}, kLocalAlone, dir));
}

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l))
        out.push_back(l);
    return out;
}

// The value after the last "Average standard deviation of split
// frequencies: " on the screen.
double LastPrintedDiagnostic(const std::string &out)
{
    const std::string key = "Average standard deviation of split frequencies: ";
    size_t at = out.rfind(key);
    if (at == std::string::npos)
        return NAN;
    return std::stod(out.substr(at + key.size()));
}

// The column of the .mcmc file named name, from its last row.
std::string LastMcmcField(const std::string &path, const std::string &name)
{
    std::vector<std::string> lines = Lines(ReadFileText(path));
    std::vector<std::string> header, last;
    for (const std::string &l : lines) {
        if (l.rfind("Gen\t", 0) == 0) {
            std::istringstream in(l);
            for (std::string f; std::getline(in, f, '\t');)
                header.push_back(f);
        } else if (!l.empty() && isdigit((unsigned char)l[0])) {
            last.clear();
            std::istringstream in(l);
            for (std::string f; std::getline(in, f, '\t');)
                last.push_back(f);
        }
    }
    for (size_t i = 0; i < header.size() && i < last.size(); i++)
        if (header[i] == name)
            return last[i];
    return "";
}

// The average standard deviation of split frequencies of the tree files of
// the runs, computed as the textbook statistic: per run the relative burn-in
// is dropped, every split (the taxon sets below the inner nodes) that
// reaches the threshold in some run takes the sample standard deviation of
// its frequencies across the runs.
// With firstGen above 0 the burn-in is absolute: the samples from that
// generation on count.
double DiagnosticOfFiles(const std::vector<std::string> &files, double burninFrac, double minPartFreq,
                         int *samplesPerRun, int firstGen = 0)
{
    std::vector<std::map<unsigned, int>> counts;
    int kept = -1;
    for (const std::string &f : files) {
        TreeSamples t;
        std::string error;
        EXPECT_TRUE(ReadTreeFile(f, &t, &error)) << error;
        int n = (int)t.trees.size();
        int burn = (int)(n * burninFrac);
        if (firstGen > 0) {
            burn = 0;
            while (burn < n && t.trees[(size_t)burn].gen < firstGen)
                burn++;
        }
        std::map<unsigned, int> c;
        for (int i = burn; i < n; i++)
            for (unsigned s : t.trees[(size_t)i].splits)
                c[s]++;
        counts.push_back(c);
        kept = n - burn;
    }
    *samplesPerRun = kept;
    std::map<unsigned, bool> all;
    for (auto &c : counts)
        for (auto &s : c)
            all[s.first] = true;
    int threshold = (int)(minPartFreq * kept);
    double sum = 0.0;
    int used = 0;
    for (auto &s : all) {
        std::vector<double> f;
        bool qualifies = false;
        for (auto &c : counts) {
            int k = c.count(s.first) ? c.at(s.first) : 0;
            qualifies = qualifies || k >= threshold;
            f.push_back((double)k / kept);
        }
        if (!qualifies)
            continue;
        double mean = 0.0;
        for (double x : f)
            mean += x / (double)f.size();
        double ss = 0.0;
        for (double x : f)
            ss += (x - mean) * (x - mean);
        sum += std::sqrt(ss / (double)(f.size() - 1));
        used++;
    }
    return sum / used;
}

struct DiagCase {
    const char *name;
    int sampleFreq;
    int samples;    // samples written per run
};

std::ostream &operator<<(std::ostream &os, const DiagCase &c) { return os << c.name; }

class DiagnosticE2E : public testing::TestWithParam<DiagCase> {};

// Samplefreq 500 re-diagnoses with a burn-in that has not grown (at 3000,
// 5000) and ends at a generation that is no multiple of it; Samplefreq 20
// removes trees at every diagnosis.
TEST_P(DiagnosticE2E, TheLastDiagnosticIsThatOfTheTreeFiles)
{
    const DiagCase &c = GetParam();
    std::string dir = MakeTempDir();
    CldResult r = RunFive(dir, "nruns=2 nchains=2 ngen=5050 diagnfreq=1000 printfreq=1000 seed=31 swapseed=7 samplefreq=" +
                               std::to_string(c.sampleFreq));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("Problem removing tree samples"), std::string::npos) << r.out;
    int kept = 0;
    double expected = DiagnosticOfFiles({dir + "/r.run1.t", dir + "/r.run2.t"}, 0.25, 0.1, &kept);
    EXPECT_EQ(kept, c.samples - c.samples / 4);
    EXPECT_NEAR(LastPrintedDiagnostic(r.out), expected, 1e-6) << r.out;
    EXPECT_NEAR(std::stod(LastMcmcField(dir + "/r.mcmc", "StdDev(s)")), expected, 1e-6);
    // Six diagnoses: 1000 to 5000 and the last generation.
    EXPECT_EQ(CountOf(r.out, "Average standard deviation of split frequencies: "), 6);
}

INSTANTIATE_TEST_SUITE_P(Runs, DiagnosticE2E,
                         testing::Values(DiagCase{"Samplefreq20", 20, 254}, DiagCase{"Samplefreq500", 500, 12}),
                         [](const testing::TestParamInfo<DiagCase> &info) { return std::string(info.param.name); });

// Absolute burn-in: the trees from generation Samplefreq x Burnin on count,
// and the file has no value before that generation.
TEST(AbsoluteBurninE2E, TheTreesFromTheBurninOnCount)
{
    std::string dir = MakeTempDir();
    CldResult r = RunFive(dir, "nruns=2 nchains=2 ngen=3050 diagnfreq=500 printfreq=1000 seed=13 samplefreq=100 "
                               "relburnin=no burnin=8");
    ASSERT_EQ(r.status, 0) << r.out;
    int kept = 0;
    double expected = DiagnosticOfFiles({dir + "/r.run1.t", dir + "/r.run2.t"}, 0.0, 0.1, &kept, 800);
    EXPECT_EQ(kept, 24);   // 800, 900, ..., 3000 and 3050
    EXPECT_NEAR(LastPrintedDiagnostic(r.out), expected, 1e-6) << r.out;
    EXPECT_NEAR(std::stod(LastMcmcField(dir + "/r.mcmc", "StdDev(s)")), expected, 1e-6);
    // Diagnoses at 1000 to 3000 and 3050; the row of 500 has no value.
    EXPECT_EQ(CountOf(r.out, "Average standard deviation of split frequencies: "), 6);
    std::vector<std::string> rows;
    for (const std::string &l : Lines(ReadFileText(dir + "/r.mcmc")))
        if (l.rfind("500\t", 0) == 0)
            rows.push_back(l);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].substr(rows[0].rfind('\t')), "\tN/A");
}

// Two partitions with their own topologies: one diagnostic per tree, each
// from its own tree files, and the stop rule waits for both.
TEST(SeveralTreesE2E, EachTreeHasItsDiagnosticAndTheStopRuleNeedsAll)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "five.nex", kFiveTaxa);
    auto runFile = [&](const std::string &settings) {
        return WriteFile(dir, "two.nex",
                         "#NEXUS\nbegin cladora;\nset autoclose=yes nowarnings=yes autooverwrite=yes;\n"
                         "execute five.nex;\ncharset first = 1-3;\ncharset second = 4-6;\n"
                         "partition byhalf = 2: first, second;\nset partition = byhalf;\n"
                         "prset applyto=(all) statefreqpr=fixed(equal) brlenspr=unconstrained:exp(10.0);\n"
                         "unlink topology=(all) brlens=(all);\n"
                         "mcmc data=no nruns=2 nchains=2 samplefreq=10 diagnfreq=1000 printfreq=1000 filename=m seed=3 " +
                             settings + ";\nend;\n");
    };
    CldResult r = Checked(RunCld({runFile("ngen=2050")}, "", dir));
    ASSERT_EQ(r.status, 0) << r.out;
    for (int t = 1; t <= 2; t++) {
        SCOPED_TRACE(t);
        std::string tree = "tree" + std::to_string(t);
        int kept = 0;
        double expected =
            DiagnosticOfFiles({dir + "/m." + tree + ".run1.t", dir + "/m." + tree + ".run2.t"}, 0.25, 0.1, &kept);
        EXPECT_EQ(kept, 206 - 51);   // generation 1 and 10 to 2050
        const std::string key = "Average standard deviation of split frequencies for tree " + std::to_string(t) + ": ";
        size_t at = r.out.rfind(key);
        ASSERT_NE(at, std::string::npos) << r.out;
        EXPECT_NEAR(std::stod(r.out.substr(at + key.size())), expected, 1e-6);
        EXPECT_NEAR(std::stod(LastMcmcField(dir + "/m.mcmc", "StdDev(s_" + std::to_string(t) + ")")), expected, 1e-6);
    }

    // Both trees at or below 0.2 at the first diagnosis: the run stops there.
    r = Checked(RunCld({runFile("ngen=100000 stoprule=yes stopval=0.2")}, "", dir));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(HasLines(r.out, "      Average standard deviation of split frequencies for tree 2: " +
                                    LastMcmcField(dir + "/m.mcmc", "StdDev(s_2)") + "\n"
                                    "\n"
                                    "      Analysis stopped because convergence diagnostic hit stop value.\n"))
        << r.out;
    EXPECT_LE(std::stod(LastMcmcField(dir + "/m.mcmc", "StdDev(s_1)")), 0.2);
}

TEST(DiagnosticsFileE2E, ReproducesAndLeavesTheSamplesAlone)
{
    std::string a = MakeTempDir(), b = MakeTempDir(), c = MakeTempDir();
    const std::string settings = "nruns=2 nchains=3 ngen=3000 samplefreq=50 seed=8 swapseed=9 runidseed=2 diagnfreq=";
    ASSERT_EQ(RunFive(a, settings + "500").status, 0);
    ASSERT_EQ(RunFive(b, settings + "500").status, 0);
    ASSERT_EQ(RunFive(c, settings + "700").status, 0);
    std::string mcmc = ReadFileText(a + "/r.mcmc");
    EXPECT_FALSE(mcmc.empty());
    EXPECT_EQ(mcmc, ReadFileText(b + "/r.mcmc"));
    EXPECT_NE(mcmc, ReadFileText(c + "/r.mcmc"));
    for (const char *f : {"/r.run1.p", "/r.run1.t", "/r.run2.p", "/r.run2.t"}) {
        EXPECT_EQ(ReadFileText(a + f), ReadFileText(c + f)) << f;
    }
    // The rows: at 500, 1000, ..., 3000.
    std::vector<std::string> rows;
    for (const std::string &l : Lines(mcmc))
        if (!l.empty() && isdigit((unsigned char)l[0]))
            rows.push_back(l.substr(0, l.find('\t')));
    EXPECT_EQ(rows, (std::vector<std::string>{"500", "1000", "1500", "2000", "2500", "3000"}));
}

// Stopval at its largest, 0.2: the run stops at a diagnosis, right after
// its line, with the message, and writes no sample after it.
TEST(StopRuleE2E, ALargeStopvalStopsAtADiagnosis)
{
    std::string dir = MakeTempDir();
    CldResult r = RunFive(dir, "nruns=2 nchains=1 ngen=100000 samplefreq=10 diagnfreq=1000 stoprule=yes stopval=0.2 "
                               "seed=4");
    ASSERT_EQ(r.status, 0) << r.out;
    std::string value = LastMcmcField(dir + "/r.mcmc", "StdDev(s)");
    EXPECT_LE(std::stod(value), 0.2);
    EXPECT_TRUE(HasLines(r.out, "      Average standard deviation of split frequencies: " + value + "\n"
                                    "\n"
                                    "      Analysis stopped because convergence diagnostic hit stop value.\n"))
        << r.out;
    EXPECT_EQ(CountOf(r.out, "Analysis stopped because"), 1);
    std::vector<std::string> p = Lines(ReadFileText(dir + "/r.run1.p"));
    int last = std::stoi(p.back().substr(0, p.back().find('\t')));
    EXPECT_EQ(last % 1000, 0);
    EXPECT_LT(last, 100000);
    std::vector<std::string> mcmc = Lines(ReadFileText(dir + "/r.mcmc"));
    EXPECT_EQ(mcmc.back().substr(0, mcmc.back().find('\t')), std::to_string(last));
}

// With Minpartfreq 0.8 no split of the uniform prior qualifies: the
// diagnostic is N/A on the screen and in the file, never nan, the stop rule
// does not fire on it, and there is no warning box.
TEST(StopRuleE2E, NoQualifyingSplitIsNotAvailableAndNeverStops)
{
    std::string dir = MakeTempDir();
    CldResult r = RunFive(dir, "nruns=2 nchains=2 ngen=3000 samplefreq=10 diagnfreq=1000 minpartfreq=0.8 "
                               "stoprule=yes stopval=0.2 seed=6");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(CountOf(r.out, "      Average standard deviation of split frequencies: N/A\n"), 3) << r.out;
    EXPECT_EQ(CountOf(r.out, "nan"), 0);
    EXPECT_EQ(CountOf(r.out, "Analysis stopped"), 0);
    EXPECT_EQ(CountOf(r.out, "WARNING!!"), 0);
    EXPECT_EQ(LastMcmcField(dir + "/r.mcmc", "StdDev(s)"), "N/A");
    EXPECT_EQ(CountOf(ReadFileText(dir + "/r.mcmc"), "nan"), 0);
    std::vector<std::string> p = Lines(ReadFileText(dir + "/r.run1.p"));
    EXPECT_EQ(p.back().substr(0, p.back().find('\t')), "3000");
}

struct RefusedHeat {
    const char *name;
    const char *settings;
    const char *message;
};

std::ostream &operator<<(std::ostream &os, const RefusedHeat &c) { return os << c.name; }

class RefusedHeatE2E : public testing::TestWithParam<RefusedHeat> {};

TEST_P(RefusedHeatE2E, NoRunStarts)
{
    const RefusedHeat &c = GetParam();
    std::string dir = MakeTempDir();
    CldResult r = RunFive(dir, std::string("nruns=1 ngen=100 ") + c.settings);
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(HasLines(r.out, c.message)) << r.out;
    EXPECT_FALSE(FileExists(dir + "/r.p"));
}

INSTANTIATE_TEST_SUITE_P(
    Heats, RefusedHeatE2E,
    testing::Values(
        RefusedHeat{"UserTemperatureZero", "nchains=2 temp=(1.0,0.0)",
                    "      Chain 2 would have the heat 0; with several chains every heat must be a\n"
                    "      positive number (check Temp)\n"},
        RefusedHeat{"UserTemperatureOfAThirdChainZero", "nchains=3 temp=(1.0,0.5,0)",
                    "      Chain 3 would have the heat 0; with several chains every heat must be a\n"
                    "      positive number (check Temp)\n"}),
    [](const testing::TestParamInfo<RefusedHeat> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Swap rates
// ---------------------------------------------------------------------------
// Under Data=No the state of a chain at heat h is the prior raised to h:
// its tree length TL is Gamma(7, 10h) (seven Exp(10) branches), and a swap
// of heats hA and hB has lnR = -10 (hB - hA)(TLa - TLb). The expected
// acceptance of each heat pair, E[min(1, exp(lnR))], by quadrature over the
// two gamma densities.
double ExpectedSwapRate(double hA, double hB)
{
    auto density = [](double x, double rate) {
        return std::pow(rate, 7) * std::pow(x, 6) * std::exp(-rate * x) / 720.0;
    };
    const double step = 0.004, top = 5.0;
    double sum = 0.0;
    for (double x = step / 2; x < top; x += step) {
        double fx = density(x, 10 * hA);
        for (double y = step / 2; y < top; y += step) {
            double lnR = -10.0 * (hB - hA) * (x - y);
            sum += fx * density(y, 10 * hB) * (lnR >= 0.0 ? 1.0 : std::exp(lnR));
        }
    }
    return sum * step * step;
}

// The swap table of the screen: the rate of every pair of positions.
std::map<std::pair<int, int>, double> SwapRates(const std::string &out, std::map<std::pair<int, int>, int> *tries)
{
    std::map<std::pair<int, int>, double> rates;
    std::vector<std::string> lines = Lines(out);
    size_t at = 0;
    while (at < lines.size() && lines[at].find("Chain swap information:") == std::string::npos)
        at++;
    for (size_t i = at + 4; i < at + 8 && i < lines.size(); i++) {
        std::istringstream in(lines[i].substr(lines[i].find('|') + 1));
        int row = (int)(i - at - 4);
        std::vector<std::string> cells;
        for (std::string cell; in >> cell;)
            cells.push_back(cell);
        // Below the diagonal the tries, above it the rates; no diagonal cell.
        for (int j = 0; j < row; j++)
            (*tries)[{j, row}] = std::stoi(cells[(size_t)j]);
        for (int j = row + 1; j < 4; j++)
            rates[{row, j}] = std::stod(cells[(size_t)(j - 1)]);
    }
    return rates;
}

TEST(SwapRatesE2E, EveryPositionPairMeetsEveryHeatPair)
{
    const double heats[4] = {1.0, 1.0 / 1.2, 1.0 / 1.4, 1.0 / 1.6};
    double mean = 0.0;
    for (int a = 0; a < 4; a++)
        for (int b = a + 1; b < 4; b++)
            mean += ExpectedSwapRate(heats[a], heats[b]) / 6.0;
    // The six heat pairs lie between 0.39 and 0.81; their mean is near 0.641.
    EXPECT_NEAR(mean, 0.641, 0.005);
    EXPECT_NEAR(ExpectedSwapRate(heats[0], heats[3]), 0.390, 0.01);

    std::string dir = MakeTempDir();
    CldResult r = RunFive(dir, "nruns=1 nchains=4 temp=0.2 swapfreq=1 nswaps=1 ngen=100000 samplefreq=100 printfreq=100000 "
                           "mcmcdiagn=no seed=17 swapseed=23");
    ASSERT_EQ(r.status, 0) << r.out;
    std::map<std::pair<int, int>, int> tries;
    std::map<std::pair<int, int>, double> rates = SwapRates(r.out, &tries);
    ASSERT_EQ(rates.size(), 6u) << r.out;
    int total = 0;
    for (auto &t : tries)
        total += t.second;
    EXPECT_EQ(total, 100000);
    // By position every cell tends to the mean of the heat pairs; a swap
    // that left out the prior would accept everything.
    for (auto &cell : rates)
        EXPECT_NEAR(cell.second, mean, 0.04) << cell.first.first + 1 << "-" << cell.first.second + 1;

    // The cold chain still samples the prior: TL ~ Gamma(7, 10), mean 0.7,
    // standard deviation sqrt(7) / 10.
    priorsampling::ParamSamples p;
    std::string error;
    ASSERT_TRUE(ReadParamFile(dir + "/r.p", &p, &error)) << error;
    priorsampling::BatchStats tl = priorsampling::BatchMeans(priorsampling::AfterBurnin(p.Column("TL"), 0.1));
    EXPECT_NEAR(tl.mean, 0.7, 4 * tl.se + 0.003);
    EXPECT_NEAR(std::sqrt(tl.variance), std::sqrt(7.0) / 10.0, 0.02);
    // ... and its topologies are uniform over the 15 of five taxa (X^2 with
    // 14 degrees of freedom, corrected for the autocorrelation).
    TreeSamples t;
    ASSERT_TRUE(ReadTreeFile(dir + "/r.t", &t, &error)) << error;
    std::vector<int> topology;
    for (const priorsampling::SampledTree &tree : priorsampling::AfterBurnin(t.trees, 0.1))
        topology.push_back(priorsampling::FiveTaxonTopology(tree.splits));
    priorsampling::ChiSquare x2 = priorsampling::CorrectedChiSquare(topology, std::vector<double>(15, 1.0 / 15.0), 20);
    EXPECT_LE(x2.corrected, 45.0) << "X2 " << x2.x2 << " tau " << x2.tau;
}

}  // namespace
