// Runs of the real cld under Data=No and with data, each move isolated with
// props: the sample files (their exact heads, the generations sampled, the
// tree lengths, the translate block), reproducibility from the seeds, the
// questions after Ctrl-C and at the last generation, the likelihood carried
// along by the loop against an independent evaluation, and the end-of-run
// report of heated chains with data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "common/cldsignal.h"
#include "common/priorsampling.h"

namespace {

using priorsampling::ParamSamples;
using priorsampling::ReadParamFile;
using priorsampling::ReadTreeFile;
using priorsampling::TreeSamples;

// Five taxa, names that NEXUS readers take only quoted among them.
const char *const kFiveTaxa = "#NEXUS\n"
                              "begin data;\n"
                              "dimensions ntax=5 nchar=6;\n"
                              "format datatype=dna;\n"
                              "matrix\n"
                              "sp-1 ACGTAC\n"
                              "B.c ACGTAA\n"
                              "Homo_sapiens ACGAAC\n"
                              "D ACGGTC\n"
                              "E ACTTTC\n"
                              ";\n"
                              "end;\n";

// props: all rates to zero, then the row shown as number row at rate 1.
std::string PropsAlone(int row)
{
    return "37\n" + std::to_string(row) + "\n1\n\n0\n";
}
constexpr int kMultiplierRow = 4;
constexpr int kLocalRow = 11;

// A command file for a Data=No run of one chain in dir, with the settings
// given after those every run here shares.
std::string RunFile(const std::string &dir, const std::string &settings, const std::string &before = "")
{
    WriteFile(dir, "five.nex", kFiveTaxa);
    return WriteFile(dir, "run.nex",
                     "#NEXUS\nbegin cladora;\nset autoclose=yes nowarnings=yes autooverwrite=yes;\n"
                     "execute five.nex;\n" +
                         before + "props;\nmcmc data=no nruns=1 nchains=1 mcmcdiagn=no filename=r " + settings +
                         ";\nend;\n");
}

CldResult RunAlone(const std::string &dir, const std::string &settings, int row = kLocalRow, const std::string &extra = "",
              const std::string &before = "")
{
    std::string file = RunFile(dir, settings, before);
    return RunCld({file}, PropsAlone(row) + extra, dir);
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

TEST(SampleFilesE2E, HeadsOfTheParameterAndTreeFiles)
{
    for (int save : {1, 0}) {
        SCOPED_TRACE(save);
        std::string dir = MakeTempDir();
        CldResult r = RunAlone(dir, std::string("ngen=250 samplefreq=100 printfreq=100 seed=5 runidseed=3 savebrlens=") +
                                   (save ? "yes" : "no"));
        ASSERT_EQ(r.status, 0) << r.out;
        std::vector<std::string> p = Lines(ReadFileText(dir + "/r.p"));
        ASSERT_GE(p.size(), 3u);
        EXPECT_EQ(p[0].rfind("[ID: ", 0), 0u);
        EXPECT_EQ(p[0].size(), 16u);    // ten digits
        EXPECT_EQ(p[1], "Gen\tLnL\tTL\tpi(A)\tpi(C)\tpi(G)\tpi(T)\t");
        EXPECT_EQ(p[2].rfind("1\t0.000\t", 0), 0u) << p[2];
        std::vector<std::string> t = Lines(ReadFileText(dir + "/r.t"));
        ASSERT_GE(t.size(), 11u);
        EXPECT_EQ(t[0], "#NEXUS");
        EXPECT_EQ(t[1], p[0]);
        EXPECT_EQ(t[2], "begin trees;");
        EXPECT_EQ(t[3], "   translate");
        EXPECT_EQ(t[4], "       1 'sp-1',");
        EXPECT_EQ(t[5], "       2 B.c,");
        EXPECT_EQ(t[6], "       3 Homo_sapiens,");
        EXPECT_EQ(t[7], "       4 D,");
        EXPECT_EQ(t[8], "       5 E;");
        EXPECT_EQ(t[9].rfind("   tree rep.1 = (", 0), 0u);
        EXPECT_EQ(t[9].find(':') != std::string::npos, save == 1) << t[9];
        EXPECT_EQ(t.back(), "end;");
    }
}

// Samples at generation 1, every Samplefreq and the last; Ngen 1: one line.
TEST(SampleFilesE2E, GenerationsSampledAndTreeLengths)
{
    struct Case {
        int ngen;
        std::vector<int> gens;
    };
    for (const Case &c : {Case{250, {1, 100, 200, 250}}, Case{1, {1}}, Case{300, {1, 100, 200, 300}}}) {
        SCOPED_TRACE(c.ngen);
        std::string dir = MakeTempDir();
        CldResult r = RunAlone(dir, "samplefreq=100 printfreq=100 seed=11 ngen=" + std::to_string(c.ngen));
        ASSERT_EQ(r.status, 0) << r.out;
        ParamSamples p;
        TreeSamples t;
        std::string error;
        ASSERT_TRUE(ReadParamFile(dir + "/r.p", &p, &error)) << error;
        ASSERT_TRUE(ReadTreeFile(dir + "/r.t", &t, &error)) << error;
        EXPECT_TRUE(t.ended);
        std::vector<double> gens = p.Column("Gen");
        ASSERT_EQ(gens.size(), c.gens.size());
        ASSERT_EQ(t.trees.size(), c.gens.size());
        std::vector<double> tl = p.Column("TL");
        for (size_t i = 0; i < gens.size(); i++) {
            EXPECT_EQ((int)gens[i], c.gens[i]);
            EXPECT_EQ(t.trees[i].gen, c.gens[i]);
            // TL is the sum of the printed lengths (three and six decimals).
            EXPECT_NEAR(tl[i], t.trees[i].treeLength, 0.0005 + 7 * 5e-7);
        }
    }
}

TEST(ReproducibilityE2E, SameSeedsSameFilesAndLongerRunsExtendThem)
{
    std::string a = MakeTempDir(), b = MakeTempDir(), c = MakeTempDir(), d = MakeTempDir();
    ASSERT_EQ(RunAlone(a, "ngen=1000 samplefreq=10 seed=21 swapseed=3 runidseed=4").status, 0);
    ASSERT_EQ(RunAlone(b, "ngen=1000 samplefreq=10 seed=21 swapseed=3 runidseed=4").status, 0);
    ASSERT_EQ(RunAlone(c, "ngen=2000 samplefreq=10 seed=21 swapseed=3 runidseed=4").status, 0);
    ASSERT_EQ(RunAlone(d, "ngen=1000 samplefreq=10 seed=21 swapseed=3 runidseed=99").status, 0);
    for (const char *f : {"/r.p", "/r.t"}) {
        SCOPED_TRACE(f);
        std::string first = ReadFileText(a + f);
        EXPECT_EQ(first, ReadFileText(b + f));
        std::string longer = ReadFileText(c + f);
        std::string prefix = first.substr(0, first.rfind("end;\n"));
        EXPECT_EQ(longer.compare(0, prefix.size(), prefix), 0);
        // Another run identifier changes the [ID: lines and nothing else.
        std::vector<std::string> x = Lines(first), y = Lines(ReadFileText(d + f));
        ASSERT_EQ(x.size(), y.size());
        for (size_t i = 0; i < x.size(); i++) {
            if (x[i].rfind("[ID: ", 0) == 0)
                EXPECT_NE(x[i], y[i]);
            else
                EXPECT_EQ(x[i], y[i]) << "line " << i;
        }
    }
}

std::string PrintedSeed(const std::string &out, int which)
{
    size_t pos = 0;
    for (int i = 0; i <= which; i++) {
        pos = out.find("Seed = ", pos);
        if (pos == std::string::npos)
            return "";
        pos += 7;
    }
    return out.substr(pos, out.find('\n', pos) - pos);
}

// A second mcmc starts from the first's final seed: the same run made with
// that seed given gives the same files.
TEST(ReproducibilityE2E, ASecondRunStartsFromTheFinalSeed)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "five.nex", kFiveTaxa);
    std::string file = WriteFile(dir, "run.nex",
                                 "#NEXUS\nbegin cladora;\nset autoclose=yes nowarnings=yes autooverwrite=yes;\n"
                                 "execute five.nex;\nprops;\n"
                                 "mcmc data=no nruns=1 nchains=1 mcmcdiagn=no ngen=500 seed=8 filename=r;\n"
                                 "mcmc filename=s;\nend;\n");
    CldResult r = RunCld({file}, PropsAlone(kLocalRow), dir);
    ASSERT_EQ(r.status, 0) << r.out;
    std::string second = PrintedSeed(r.out, 1);
    ASSERT_NE(second, "");
    EXPECT_NE(second, "8");

    std::string other = MakeTempDir();
    ASSERT_EQ(RunAlone(other, "ngen=500 filename=s seed=" + second).status, 0);
    EXPECT_EQ(ReadFileText(other + "/s.p").substr(17), ReadFileText(dir + "/s.p").substr(17));
    EXPECT_EQ(ReadFileText(other + "/s.t").substr(25), ReadFileText(dir + "/s.t").substr(25));
}

// Ctrl-C during a long run once the parameter file holds samples.
struct StopCase {
    const char *label;
    const char *answer;       // what the user types after Ctrl-C ("" = the input ends)
};

std::ostream &operator<<(std::ostream &os, const StopCase &c) { return os << c.label; }

class CtrlC : public ::testing::TestWithParam<StopCase> {};

TEST_P(CtrlC, StopsWithWholeFilesAndLeavesTheSeed)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "five.nex", kFiveTaxa);
    std::string file = WriteFile(dir, "run.nex",
                                 "#NEXUS\nbegin cladora;\nset autoclose=yes nowarnings=yes autooverwrite=yes "
                                 "quitonerror=no;\nexecute five.nex;\nprops;\n"
                                 "mcmc data=no nruns=1 nchains=1 mcmcdiagn=no ngen=100000000 samplefreq=1000 "
                                 "printfreq=1000000 seed=8 filename=r;\n"
                                 "mcmcp ngen=10 filename=q;\nmcmc;\nend;\n");
    CldResult r = RunCldInterrupted({file}, dir, PropsAlone(kLocalRow), "r.p", 20, GetParam().answer, 120);
    ASSERT_NE(r.status, 124) << "the run could not be stopped\n" << r.out;
    EXPECT_NE(r.out.find("Control C detected"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Mcmc run aborted"), std::string::npos) << r.out;

    ParamSamples p;
    TreeSamples t;
    std::string error;
    ASSERT_TRUE(ReadParamFile(dir + "/r.p", &p, &error)) << error;
    ASSERT_TRUE(ReadTreeFile(dir + "/r.t", &t, &error)) << error;
    EXPECT_TRUE(t.ended);
    ASSERT_FALSE(t.trees.empty());
    EXPECT_EQ((int)p.rows.back()[0], t.trees.back().gen);
    EXPECT_EQ(p.rows.size(), t.trees.size());
    // The stopped run leaves the seed: the next mcmc starts from 8 again.
    EXPECT_EQ(PrintedSeed(r.out, 1), "8") << r.out;
}

INSTANTIATE_TEST_SUITE_P(Answers, CtrlC,
                         ::testing::Values(StopCase{"yes", "y\n"}, StopCase{"end_of_input", ""}),
                         [](const ::testing::TestParamInfo<StopCase> &i) { return std::string(i.param.label); });

// With Autoclose off the run asks at its last generation: yes, 500 more,
// then no.
TEST(MoreGenerationsE2E, FiveHundredMoreGenerations)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "five.nex", kFiveTaxa);
    std::string file = WriteFile(dir, "run.nex",
                                 "#NEXUS\nbegin cladora;\nset autoclose=no nowarnings=yes autooverwrite=yes;\n"
                                 "execute five.nex;\nprops;\n"
                                 "mcmc data=no nruns=1 nchains=1 mcmcdiagn=no ngen=1000 samplefreq=100 seed=8 "
                                 "filename=r;\nend;\n");
    CldResult r = RunCld({file}, PropsAlone(kLocalRow) + "yes\n500\nno\n", dir);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Continue with analysis? (yes/no): "), std::string::npos);
    EXPECT_NE(r.out.find("Additional number of generations: "), std::string::npos);
    ParamSamples p;
    std::string error;
    ASSERT_TRUE(ReadParamFile(dir + "/r.p", &p, &error)) << error;
    EXPECT_EQ((int)p.rows.back()[0], 1500);
    EXPECT_EQ(p.rows.size(), 16u);
}

// The end-of-run report of one chain: its times, the best state and the
// acceptance of the one move.
TEST(EndOfRunE2E, OneChainReport)
{
    std::string dir = MakeTempDir();
    CldResult r = RunAlone(dir, "ngen=2000 samplefreq=100 printfreq=1000 seed=8");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(HasLines(r.out, "      Chain results:\n\n"
                                "          1 -- 0.000 \n"));
    EXPECT_NE(r.out.find("       2000 -- 0.000 -- 0:00:00\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("      Analysis completed in less than 1 second\n"), std::string::npos);
    EXPECT_NE(r.out.find("      Analysis used "), std::string::npos);
    EXPECT_NE(r.out.find("      Likelihood of best state was 0.00\n"), std::string::npos);
    EXPECT_TRUE(HasLines(r.out, "      Acceptance rates for the moves:\n"
                                "         With prob.  Chain accepted changes to\n"));
    EXPECT_NE(r.out.find("   param. 2 (topology and branch lengths) with LOCAL\n"), std::string::npos);
    EXPECT_EQ(r.out.find("not tried"), std::string::npos);
}

// Two runs of one chain: a parameter and a tree file per run, the report
// per run, and no swap table.
TEST(EndOfRunE2E, TwoRunsOfOneChain)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "five.nex", kFiveTaxa);
    std::string file = WriteFile(dir, "run.nex",
                                 "#NEXUS\nbegin cladora;\nset autoclose=yes nowarnings=yes autooverwrite=yes;\n"
                                 "execute five.nex;\nprops;\nmcmc data=no nruns=2 nchains=1 mcmcdiagn=no ngen=300 "
                                 "samplefreq=100 printfreq=100 seed=8 filename=r;\nend;\n");
    CldResult r = RunCld({file}, PropsAlone(kLocalRow), dir);
    ASSERT_EQ(r.status, 0) << r.out;
    for (int run = 1; run <= 2; run++) {
        ParamSamples p;
        TreeSamples t;
        std::string error;
        std::string base = dir + "/r.run" + std::to_string(run);
        ASSERT_TRUE(ReadParamFile(base + ".p", &p, &error)) << error;
        ASSERT_TRUE(ReadTreeFile(base + ".t", &t, &error)) << error;
        EXPECT_EQ(p.rows.size(), 4u);
        EXPECT_TRUE(t.ended);
    }
    EXPECT_FALSE(FileExists(dir + "/r.p"));
    EXPECT_NE(r.out.find("          1 -- 0.000 * 0.000 \n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("      Likelihood of best state for run 1 was 0.00\n"
                         "      Likelihood of best state for run 2 was 0.00\n"
                         "      Acceptance rates for the moves in run 1:\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("      Acceptance rates for the moves in run 2:\n"), std::string::npos);
    EXPECT_EQ(r.out.find("Chain swap information"), std::string::npos);
}

// ---------------------------------------------------------------------------
// With data: the likelihood the loop carries equals a fresh evaluation
// ---------------------------------------------------------------------------
// Eight taxa and 60 sites with gaps and ambiguities (the quickstart data).
const char *const kEightTaxa =
    "#NEXUS\nbegin data;\ndimensions ntax=8 nchar=60;\nformat datatype=dna gap=- missing=?;\nmatrix\n"
    "Acanthis     GTACTCCGAGTCTTACGTGCATACTGGCCCGCGCAATATAGTGTTTCACCAGCCGTCTTG\n"
    "Bubo         GAACACCGATTCTTACGTGCATCGGGGCCCRCGCGAAATAGGGTTAGACCAGCCTTCTTG\n"
    "Corvus       GAACTCCGAG---TACGTGCATCCAAGCCCGCGCGATTTAGGTTACAACCAGCCGTGTTG\n"
    "Dendrocopos  GGACTCCGACTCCTACGTGCATCCAGTACCGGGCGGTATTGTGTGCGCCCAGCCCTCTTG\n"
    "Emberiza     GACCTNCGAGTCTTACGCGAATCCAGGACCGCGCGGTTTAGTGTACACCCAGCCCTCTTG\n"
    "Fringilla    GTCGTCCGCATCCTACGTGCATCAGGGCCCGCTCAGTGTCGAGTGGACCCAGCGGGCTCG\n"
    "Garrulus     GTGGTCCCCACCCTACGAGCATCAGGGTCCGCTCAGTGTCGAGTGGGCCCAGCGGGCTTG\n"
    "Hirundo      GATCCCCGAGTCTTACGTTCATCCGGGCCCGCTCGGTCTCGGGTCCCACCAGCGA?????\n"
    ";\nend;\n";

// An independent Jukes-Cantor likelihood of a numbered Newick tree, in
// double precision, by pruning from the basal node.
struct JcNode {
    int taxon = -1;              // 0-based, or -1 for an interior node
    double length = 0.0;
    std::vector<int> children;
};

struct JcTree {
    std::vector<JcNode> nodes;
    const std::string *text = nullptr;
    size_t pos = 0;
    int Parse()
    {
        const std::string &t = *text;
        int me = (int)nodes.size();
        nodes.emplace_back();
        if (t[pos] == '(') {
            pos++;
            for (;;) {
                int c = Parse();
                nodes[(size_t)me].children.push_back(c);
                if (t[pos] == ',') {
                    pos++;
                    continue;
                }
                pos++;    // ')'
                break;
            }
        } else {
            size_t end = t.find_first_of(":,)", pos);
            nodes[(size_t)me].taxon = std::stoi(t.substr(pos, end - pos)) - 1;
            pos = end;
        }
        if (pos < t.size() && t[pos] == ':') {
            size_t end = t.find_first_of(",)", pos + 1);
            nodes[(size_t)me].length = std::stod(t.substr(pos + 1, end - pos - 1));
            pos = end;
        }
        return me;
    }
};

int NucBits(char c)
{
    switch (c) {
    case 'A': return 1;
    case 'C': return 2;
    case 'G': return 4;
    case 'T': return 8;
    case 'R': return 1 | 4;
    default: return 15;    // N, ?, gap
    }
}

double JcLnL(const std::string &newick, const std::vector<std::string> &rows)
{
    JcTree tree;
    tree.text = &newick;
    int root = tree.Parse();
    const size_t nSites = rows[0].size();
    double lnL = 0.0;
    for (size_t site = 0; site < nSites; site++) {
        std::function<std::vector<double>(int)> partial = [&](int n) {
            const JcNode &node = tree.nodes[(size_t)n];
            std::vector<double> cl(4, 1.0);
            if (node.taxon >= 0) {
                int bits = NucBits(rows[(size_t)node.taxon][site]);
                for (int s = 0; s < 4; s++)
                    cl[(size_t)s] = (bits >> s) & 1 ? 1.0 : 0.0;
                return cl;
            }
            for (int c : node.children) {
                std::vector<double> child = partial(c);
                double e = std::exp(-4.0 * tree.nodes[(size_t)c].length / 3.0);
                for (int s = 0; s < 4; s++) {
                    double sum = 0.0;
                    for (int x = 0; x < 4; x++)
                        sum += (s == x ? 0.25 + 0.75 * e : 0.25 - 0.25 * e) * child[(size_t)x];
                    cl[(size_t)s] *= sum;
                }
            }
            return cl;
        };
        std::vector<double> cl = partial(root);
        lnL += std::log(0.25 * (cl[0] + cl[1] + cl[2] + cl[3]));
    }
    return lnL;
}

class WithData : public ::testing::TestWithParam<int> {};

// After some thousand generations of one move alone under JC, every sampled
// log likelihood equals an independent evaluation of the sampled tree: a
// node left unmarked or a state copy not flipped back shows here.
TEST_P(WithData, SampledLikelihoodEqualsAFreshEvaluation)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "eight.nex", kEightTaxa);
    std::string file = WriteFile(dir, "run.nex",
                                 "#NEXUS\nbegin cladora;\nset autoclose=yes nowarnings=yes autooverwrite=yes;\n"
                                 "execute eight.nex;\nlset nst=1 rates=equal;\nprset statefreqpr=fixed(equal);\n"
                                 "props;\nmcmc nruns=1 nchains=1 mcmcdiagn=no ngen=5000 samplefreq=100 seed=31 "
                                 "filename=r;\nend;\n");
    CldResult r = RunCld({file}, PropsAlone(GetParam()), dir);
    ASSERT_EQ(r.status, 0) << r.out;
    ParamSamples p;
    TreeSamples t;
    std::string error;
    ASSERT_TRUE(ReadParamFile(dir + "/r.p", &p, &error)) << error;
    ASSERT_TRUE(ReadTreeFile(dir + "/r.t", &t, &error)) << error;
    std::vector<std::string> rows;
    for (const std::string &line : Lines(kEightTaxa)) {
        if (line.size() == 13 + 60 && line[0] != ' ')
            rows.push_back(line.substr(13));
    }
    ASSERT_EQ(rows.size(), 8u);
    ASSERT_EQ(p.rows.size(), t.trees.size());
    std::vector<double> lnl = p.Column("LnL");
    for (size_t i = 0; i < t.trees.size(); i++)
        EXPECT_NEAR(lnl[i], JcLnL(t.trees[i].newick, rows), 0.005) << "generation " << t.trees[i].gen;
}

INSTANTIATE_TEST_SUITE_P(Moves, WithData, ::testing::Values(kLocalRow, kMultiplierRow, 15),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return std::string(i.param == kLocalRow ? "local"
                                                : i.param == kMultiplierRow ? "multiplier" : "nodeslider");
                         });

// ---------------------------------------------------------------------------
// The end-of-run report of heated chains, with data
// ---------------------------------------------------------------------------
// One progress line of printAll: per chain position its log likelihood after
// the generation's moves and swaps, and whether it then holds the cold slot.
struct ProgressEntry {
    double lnL;
    bool cold;
};

std::vector<ProgressEntry> ProgressEntries(const std::string &line)
{
    std::vector<ProgressEntry> entries;
    std::istringstream in(line.substr(line.find(" -- ") + 4));
    std::string word;
    while (in >> word && word != "--") {
        if (word == "*")
            continue;
        entries.push_back({std::stod(word.substr(1, word.size() - 2)), word[0] == '['});
    }
    return entries;
}

struct HeatedCase {
    const char *name;
    int runs;
};

std::ostream &operator<<(std::ostream &os, const HeatedCase &c) { return os << c.name; }

class HeatedReport : public ::testing::TestWithParam<HeatedCase> {};

// Several heated chains swapping every generation, the progress line printed
// every generation with every chain. A chain's best is counted for the slot
// it holds while it moves, which is the slot of the line before: the best of
// each run's cold slot is then the largest value, over the generations, of
// the chain that was bracketed on the line before. It is not the best of any
// one chain position, and the runs' bests differ, so a report that took
// another slot or a chain position would print another number.
TEST_P(HeatedReport, BestStatesOfTheColdSlotsAndTheHeadingsOfEverySlot)
{
    const HeatedCase &c = GetParam();
    const int nChains = 3, nGen = 300;
    std::string dir = MakeTempDir();
    WriteFile(dir, "eight.nex", kEightTaxa);
    std::string file = WriteFile(
        dir, "run.nex",
        "#NEXUS\nbegin cladora;\nset autoclose=yes nowarnings=yes autooverwrite=yes;\nexecute eight.nex;\n"
        "mcmc nruns=" + std::to_string(c.runs) + " nchains=3 temp=0.5 swapfreq=1 allchains=yes printall=yes "
        "printfreq=1 mcmcdiagn=no ngen=300 samplefreq=100 seed=21 swapseed=22 filename=r;\nend;\n");
    CldResult r = RunCld({file}, "", dir);
    ASSERT_EQ(r.status, 0) << r.out;

    std::vector<std::vector<ProgressEntry>> lines;    // per generation
    for (const std::string &line : Lines(r.out)) {
        if (line.find(" -- [") != std::string::npos || line.find(" -- (") != std::string::npos)
            lines.push_back(ProgressEntries(line));
    }
    ASSERT_EQ((int)lines.size(), nGen) << r.out;
    std::vector<double> coldBest(c.runs, -1e300), positionBest(c.runs, -1e300);
    std::vector<int> coldHolder(c.runs, 0);    // chain position, within its run, that starts cold
    for (const std::vector<ProgressEntry> &entries : lines) {
        ASSERT_EQ((int)entries.size(), c.runs * nChains);
        for (int run = 0; run < c.runs; run++) {
            const ProgressEntry *e = &entries[(size_t)(run * nChains)];
            coldBest[run] = std::max(coldBest[run], e[coldHolder[run]].lnL);
            positionBest[run] = std::max(positionBest[run], e[0].lnL);
            for (int k = 0; k < nChains; k++)
                if (e[k].cold)
                    coldHolder[run] = k;
        }
    }

    std::string expected;
    char text[200];
    for (int run = 0; run < c.runs; run++) {
        EXPECT_GT(std::fabs(coldBest[run] - positionBest[run]), 0.01) << "run " << run + 1;
        if (c.runs == 1)
            snprintf(text, sizeof(text), "      Likelihood of best state for \"cold\" chain was %1.2lf\n",
                     coldBest[run]);
        else
            snprintf(text, sizeof(text), "      Likelihood of best state for \"cold\" chain of run %d was %1.2lf\n",
                     run + 1, coldBest[run]);
        expected += text;
    }
    if (c.runs == 2) {
        EXPECT_GT(std::fabs(coldBest[0] - coldBest[1]), 0.01);
    }
    EXPECT_NE(r.out.find(expected), std::string::npos) << expected << r.out;

    // Every slot's table in slot order: the cold slot of a run, then its
    // heated slots.
    std::string headings;
    for (const std::string &line : Lines(r.out))
        if (line.find("Acceptance rates for the moves") != std::string::npos)
            headings += line + "\n";
    std::string expectedHeadings;
    for (int run = 0; run < c.runs; run++)
        for (int k = 0; k < nChains; k++) {
            if (k == 0 && c.runs == 1)
                snprintf(text, sizeof(text), "      Acceptance rates for the moves in the \"cold\" chain:\n");
            else if (k == 0)
                snprintf(text, sizeof(text), "      Acceptance rates for the moves in the \"cold\" chain of run %d:\n",
                         run + 1);
            else if (c.runs == 1)
                snprintf(text, sizeof(text), "      Acceptance rates for the moves in chain %d (heated):\n", k + 1);
            else
                snprintf(text, sizeof(text), "      Acceptance rates for the moves in chain %d of run %d (heated):\n",
                         k + 1, run + 1);
            expectedHeadings += text;
        }
    EXPECT_EQ(headings, expectedHeadings);
    EXPECT_EQ(CountOf(r.out, "         With prob.  Chain accepted changes to\n"), c.runs * nChains);
}

INSTANTIATE_TEST_SUITE_P(Runs, HeatedReport, ::testing::Values(HeatedCase{"OneRun", 1}, HeatedCase{"TwoRuns", 2}),
                         [](const ::testing::TestParamInfo<HeatedCase> &i) { return std::string(i.param.name); });

}  // namespace
