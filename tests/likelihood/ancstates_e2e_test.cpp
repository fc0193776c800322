// Site rates and ancestral states in the parameter file through the real
// program. For every sampled generation the per-character columns must
// equal an independent double-precision evaluation of that generation's
// tree in the .t file: the test's own F81 messages from all neighbours of
// a node (no up pass, no division of a down pass), marginals at the node of
// each constrained clade, posterior mean rates under gamma or invariable-
// site categories. That evaluator is itself held against
// make_ancstates_reference.py (ancstates/reference.txt) on the fixed tree.
// The fixture has an all-missing site (the frequencies; rate 1) and a
// constant one (the lowest rate with invariable sites). The columns come in
// the order the reference names them: by constraint, then character, then
// state. Six printed decimals and float kernels: 1e-4.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "common/priorsampling.h"

namespace {

const std::string kHere = std::string(CLD_SOURCE_DIR) + "/tests/likelihood";

struct OutputCase {
    std::string label;
    std::string commands;
    std::vector<std::pair<std::string, double>> values;    // column and value, in column order
};

void PrintTo(const OutputCase &c, std::ostream *os)
{
    *os << c.label;
}

std::string Tree()
{
    std::ifstream in(kHere + "/ancstates/reference.txt");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("tree ", 0) == 0)
            return line.substr(5);
    return "";
}

std::vector<OutputCase> ReadCases()
{
    std::vector<OutputCase> cases;
    std::ifstream in(kHere + "/ancstates/reference.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, label;
        words >> kind >> label;
        if (kind == "case") {
            OutputCase c;
            c.label = label;
            std::getline(words, c.commands);
            cases.push_back(c);
        } else if (kind == "value") {
            std::string column;
            double value;
            words >> column >> value;
            for (OutputCase &c : cases)
                if (c.label == label)
                    c.values.push_back({column, value});
        }
    }
    for (OutputCase &c : cases)
        for (char &ch : c.label)
            if (!isalnum((unsigned char)ch))
                ch = '_';
    return cases;
}

// ---- The test's own evaluator ----
const double kPi[4] = {0.3, 0.2, 0.22, 0.28};

struct Graph {
    std::vector<std::vector<std::pair<int, double>>> adj;   // tips 0..5 (t1..t6), then interior nodes
};

// A Newick text of names t1..t6 or numbers 1..6, with lengths.
Graph ParseTree(const std::string &text)
{
    Graph g;
    g.adj.resize(6);
    size_t pos = 0;
    std::function<int()> node = [&]() -> int {
        int me;
        if (text[pos] == '(') {
            pos++;
            me = (int)g.adj.size();
            g.adj.emplace_back();
            while (true) {
                int kid = node();
                double length = 0.0;
                if (text[pos] == ':') {
                    size_t used;
                    length = std::stod(text.substr(pos + 1), &used);
                    pos += used + 1;
                }
                g.adj[(size_t)me].push_back({kid, length});
                g.adj[(size_t)kid].push_back({me, length});
                if (text[pos] == ',') {
                    pos++;
                    continue;
                }
                pos++;      // ')'
                break;
            }
            // A length after ')' belongs to the caller.
            return me;
        }
        if (text[pos] == 't')
            pos++;
        size_t used;
        me = std::stoi(text.substr(pos), &used) - 1;
        pos += used;
        return me;
    };
    node();
    return g;
}

// Per taxon and site the possible states, from the fixture.
std::vector<std::vector<unsigned>> ReadStates()
{
    std::string text = ReadFileText(kHere + "/ancstates/dna6x12.nex");
    std::istringstream in(text.substr(text.find("matrix") + 6));
    std::vector<std::vector<unsigned>> rows;
    std::string name, cells;
    const std::string codes = "ACGTRYN?-";
    const unsigned sets[] = {1, 2, 4, 8, 5, 10, 15, 15, 15};
    while (in >> name && name != ";" && in >> cells) {
        std::vector<unsigned> row;
        for (char c : cells)
            row.push_back(sets[codes.find(c)]);
        rows.push_back(row);
    }
    return rows;
}

struct Evaluator {
    Graph g;
    std::vector<std::vector<unsigned>> states;
    double P[4][4];

    void SetBranch(double t)
    {
        double b = 1.0 / (1.0 - (kPi[0] * kPi[0] + kPi[1] * kPi[1] + kPi[2] * kPi[2] + kPi[3] * kPi[3]));
        double e = std::exp(-b * t);
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++)
                P[i][j] = kPi[j] * (1.0 - e) + (i == j ? e : 0.0);
    }
    // The partial likelihood of the part of the tree at u away from from.
    void Message(int u, int from, int site, double rate, double *out)
    {
        if (u < 6) {
            for (int s = 0; s < 4; s++)
                out[s] = (states[(size_t)u][(size_t)site] >> s) & 1u ? 1.0 : 0.0;
            return;
        }
        for (int s = 0; s < 4; s++)
            out[s] = 1.0;
        for (const auto &[v, length] : g.adj[(size_t)u]) {
            if (v == from)
                continue;
            double m[4];
            Message(v, u, site, rate, m);
            SetBranch(length * rate);
            for (int i = 0; i < 4; i++) {
                double sum = 0.0;
                for (int j = 0; j < 4; j++)
                    sum += P[i][j] * m[j];
                out[i] *= sum;
            }
        }
    }
    // pi times the product of all neighbours' messages at interior node x.
    void AtNode(int x, int site, double rate, double *out)
    {
        Message(x, -1, site, rate, out);
        for (int s = 0; s < 4; s++)
            out[s] *= kPi[s];
    }
    // The tips of the side of u away from from.
    void Side(int u, int from, std::set<int> *tips)
    {
        if (u < 6)
            tips->insert(u);
        for (const auto &[w, l] : g.adj[(size_t)u])
            if (w != from && u >= 6)
                Side(w, u, tips);
    }
    // The node of a clade in the tree rooted at taxon 1: the interior node
    // whose tips away from taxon 1 are the clade's; -1 when there is none.
    int CladeNode(const std::set<int> &tips)
    {
        for (int x = 6; x < (int)g.adj.size(); x++) {
            for (const auto &[v, length] : g.adj[(size_t)x]) {
                std::set<int> towardRoot;
                Side(v, x, &towardRoot);
                if (!towardRoot.count(0))
                    continue;
                std::set<int> below;
                for (const auto &[w, l] : g.adj[(size_t)x])
                    if (w != v)
                        Side(w, x, &below);
                if (below == tips)
                    return x;
            }
        }
        return -1;
    }
};

struct Model {
    std::vector<double> rates;           // category rates as the kernels use them
    double pinvar = 0.0;
    std::vector<std::set<int>> clades;   // constraint tips, in order; empty for site rates
};

Model ModelOf(const std::string &label, const std::vector<double> &gammaRates)
{
    Model m;
    if (label == "Ancestral_states_two_constraints") {
        m.rates = gammaRates;
        m.clades = {{3, 4, 5}, {3, 4}};
    } else if (label == "Ancestral_states_one_constraint") {
        m.rates = {1.0};
        m.clades = {{2, 3, 4, 5}};
    } else if (label == "Site_rates_gamma") {
        m.rates = gammaRates;
    } else {
        m.pinvar = 0.3;
        for (double r : gammaRates)
            m.rates.push_back(r / (1.0 - m.pinvar));
    }
    return m;
}

// The values of the case's columns for a tree, in column order.
std::vector<double> Evaluate(const Model &model, const std::string &tree)
{
    Evaluator e;
    e.g = ParseTree(tree);
    e.states = ReadStates();
    const int nSites = (int)e.states[0].size();
    const double K = (double)model.rates.size();
    std::vector<double> values;
    for (const std::set<int> &clade : model.clades) {
        int x = e.CladeNode(clade);
        for (int c = 0; c < nSites; c++) {
            double p[4] = {0, 0, 0, 0}, sum = 0.0;
            for (double r : model.rates) {
                double at[4];
                e.AtNode(x, c, r, at);
                for (int s = 0; s < 4; s++)
                    p[s] += at[s];
            }
            for (double v : p)
                sum += v;
            for (double v : p)
                values.push_back(x < 0 ? NAN : v / sum);
        }
    }
    if (model.clades.empty()) {
        for (int c = 0; c < nSites; c++) {
            double num = 0.0, den = 0.0;
            for (double r : model.rates) {
                double at[4];
                e.AtNode(6, c, r, at);
                double like = (at[0] + at[1] + at[2] + at[3]) * (1.0 - model.pinvar) / K;
                num += like * r;
                den += like;
            }
            double constant = 0.0;
            for (int s = 0; s < 4; s++) {
                bool all = true;
                for (const auto &row : e.states)
                    all = all && ((row[(size_t)c] >> s) & 1u);
                if (all)
                    constant += kPi[s];
            }
            values.push_back(num / (den + model.pinvar * constant));
        }
    }
    return values;
}

std::vector<double> GammaRates()
{
    std::ifstream in(kHere + "/ancstates/reference.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("rates ", 0) != 0)
            continue;
        std::istringstream words(line.substr(6));
        std::vector<double> rates;
        double r;
        while (words >> r)
            rates.push_back(r);
        return rates;
    }
    return {};
}

class SampledOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(SampledOutput, EqualsTheIndependentValuesOfEverySampledTree)
{
    const OutputCase &c = GetParam();
    ASSERT_FALSE(c.values.empty());
    const Model model = ModelOf(c.label, GammaRates());
    ASSERT_EQ(GammaRates().size(), 4u);

    // The evaluator agrees with the script on the fixed tree.
    std::vector<double> onFixed = Evaluate(model, Tree());
    ASSERT_EQ(onFixed.size(), c.values.size());
    for (size_t i = 0; i < onFixed.size(); i++)
        ASSERT_NEAR(onFixed[i], c.values[i].second, 1e-7) << c.values[i].first;

    std::string dir = MakeTempDir();
    WriteFile(dir, "data.nex", ReadFileText(kHere + "/ancstates/dna6x12.nex"));
    WriteFile(dir, "run.nex",
              "#NEXUS\nbegin cladora;\nset quitonerror=no;\nexecute data.nex;\nusertree = " + Tree() + "\n" +
                  c.commands +
                  "\nmcmc ngen=60 samplefreq=10 nruns=1 nchains=1 startingtree=user nperts=0 seed=3 swapseed=4 "
                  "filename=a;\nend;\n");
    CldResult r = RunCld({}, "execute run.nex\nquit\n", dir, 120);
    priorsampling::ParamSamples p;
    priorsampling::TreeSamples t;
    std::string error;
    ASSERT_TRUE(priorsampling::ReadParamFile(dir + "/a.p", &p, &error)) << error << "\n" << r.out;
    ASSERT_TRUE(priorsampling::ReadTreeFile(dir + "/a.t", &t, &error)) << error;
    ASSERT_EQ(p.rows.size(), 7u);
    ASSERT_EQ(t.trees.size(), p.rows.size());
    // The per-character groups close the line, named in the reference's order.
    ASSERT_GE(p.columns.size(), c.values.size());
    const size_t first = p.columns.size() - c.values.size();
    for (size_t i = 0; i < c.values.size(); i++)
        EXPECT_EQ(p.columns[first + i], c.values[i].first);
    std::set<std::string> trees;
    for (size_t g = 0; g < p.rows.size(); g++) {
        trees.insert(t.trees[g].newick);
        std::vector<double> expected = Evaluate(model, t.trees[g].newick);
        for (size_t i = 0; i < c.values.size(); i++)
            EXPECT_NEAR(p.rows[g][first + i], expected[i], 1e-4)
                << c.values[i].first << " at sample " << g << " " << t.trees[g].newick;
    }
    EXPECT_GT(trees.size(), 1u) << "the run should move its tree";
    EXPECT_EQ(r.out.find("has not been freed"), std::string::npos) << r.out;
    EXPECT_EQ(CountOf(r.err, "runtime error"), 0) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, SampledOutput, ::testing::ValuesIn(ReadCases()),
                         [](const ::testing::TestParamInfo<OutputCase> &info) { return info.param.label; });

// Positive selection under fixed omega mixtures (Ny98 and M3): one column
// per codon of the codon division, named by its three characters, none for
// the nucleotide division beside it, every value a probability.
class PositiveSelection : public ::testing::TestWithParam<std::string> {};

TEST_P(PositiveSelection, OneProbabilityPerCodon)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "data.nex", ReadFileText(kHere + "/ancstates/codon5.nex"));
    WriteFile(dir, "run.nex",
              "#NEXUS\nbegin cladora;\nset quitonerror=no;\nexecute data.nex;\n"
              "charset codons = 1-15; charset rest = 16-21; partition mixed = 2: codons, rest; set partition=mixed;\n"
              "lset applyto=(1) nucmodel=codon " + GetParam() +
                  "\nreport applyto=(1) possel=yes;\n"
                  "mcmc ngen=30 samplefreq=10 nruns=1 nchains=1 seed=2 swapseed=3 filename=s;\nend;\n");
    CldResult r = RunCld({}, "execute run.nex\nquit\n", dir, 120);
    priorsampling::ParamSamples p;
    std::string error;
    ASSERT_TRUE(priorsampling::ReadParamFile(dir + "/s.p", &p, &error)) << error << "\n" << r.out;
    ASSERT_EQ(p.rows.size(), 4u);
    std::vector<std::string> names;
    for (int c = 0; c < 5; c++)
        names.push_back("pr+(" + std::to_string(3 * c + 1) + "," + std::to_string(3 * c + 2) + "," +
                        std::to_string(3 * c + 3) + ")");
    ASSERT_GE(p.columns.size(), names.size());
    const size_t first = p.columns.size() - names.size();
    for (size_t i = 0; i < names.size(); i++)
        EXPECT_EQ(p.columns[first + i], names[i]);
    EXPECT_EQ(CountOf(ReadFileText(dir + "/s.p"), "pr+("), 5);
    for (const auto &row : p.rows) {
        for (size_t i = first; i < row.size(); i++) {
            EXPECT_GE(row[i], 0.0) << p.columns[i];
            EXPECT_LE(row[i], 1.0) << p.columns[i];
        }
    }
    EXPECT_EQ(r.out.find("has not been freed"), std::string::npos) << r.out;
    EXPECT_EQ(CountOf(r.err, "runtime error"), 0) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Mixtures, PositiveSelection,
    ::testing::Values("omegavar=ny98; prset applyto=(1) ny98omega1pr=fixed(0.2) ny98omega3pr=fixed(3.0) "
                      "codoncatfreqs=fixed(0.5,0.3,0.2);",
                      "omegavar=m3; prset applyto=(1) m3omegapr=fixed(0.1,1.0,3.0) codoncatfreqs=fixed(0.6,0.3,0.1);"),
    [](const ::testing::TestParamInfo<std::string> &info) { return info.index == 0 ? "Ny98" : "M3"; });

// The other families: every printed character's state probabilities lie
// in [0, 1] and sum to 1, standard characters with their own numbers of
// states, every site rate is finite and not negative. A binary standard
// character missing in every taxon, under symmetric beta categories, gets
// the average of the categories' frequencies, one half each: its own
// frequencies as the likelihood reads them, not the first category's. A
// character that the coding bias drops gets no columns.
struct FamilyCase {
    const char *name;
    const char *data;
    const char *commands;
    std::vector<int> statesPerChar;     // of the printed characters, in order
};

void PrintTo(const FamilyCase &c, std::ostream *os)
{
    *os << c.name;
}

class AncestralStatesOfFamilies : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(AncestralStatesOfFamilies, AreProbabilitiesPerCharacter)
{
    const FamilyCase &c = GetParam();
    std::string dir = MakeTempDir();
    WriteFile(dir, "data.nex", ReadFileText(kHere + "/ancstates/" + c.data));
    WriteFile(dir, "run.nex",
              std::string("#NEXUS\nbegin cladora;\nset quitonerror=no;\nexecute data.nex;\n") +
                  "constraint c1 100 = t4 t5 t6;\nprset topologypr=constraints(c1);\n" + c.commands +
                  "\nreport ancstates=yes siterates=yes;\n"
                  "mcmc ngen=20 samplefreq=10 nruns=1 nchains=1 seed=8 swapseed=2 filename=f;\nend;\n");
    CldResult r = RunCld({}, "execute run.nex\nquit\n", dir, 120);
    priorsampling::ParamSamples p;
    std::string error;
    ASSERT_TRUE(priorsampling::ReadParamFile(dir + "/f.p", &p, &error)) << error << "\n" << r.out;
    ASSERT_EQ(p.rows.size(), 3u);
    size_t firstP = 0, numR = 0;
    while (firstP < p.columns.size() && p.columns[firstP].rfind("p(", 0) != 0) {
        if (p.columns[firstP].rfind("r(", 0) == 0)
            numR++;
        firstP++;
    }
    EXPECT_EQ(numR, c.statesPerChar.size());
    size_t total = 0;
    for (int k : c.statesPerChar)
        total += (size_t)k;
    ASSERT_EQ(p.columns.size() - firstP, total);
    for (const auto &row : p.rows) {
        for (size_t i = firstP - numR; i < firstP; i++) {
            EXPECT_TRUE(std::isfinite(row[i])) << p.columns[i];
            EXPECT_GE(row[i], 0.0) << p.columns[i];
        }
        size_t at = firstP;
        for (int k : c.statesPerChar) {
            double sum = 0.0;
            for (int s = 0; s < k; s++) {
                EXPECT_GE(row[at + (size_t)s], 0.0) << p.columns[at + (size_t)s];
                sum += row[at + (size_t)s];
            }
            EXPECT_NEAR(sum, 1.0, 1e-5) << p.columns[at];
            at += (size_t)k;
        }
        if (std::string(c.name) == "StandardBeta") {
            EXPECT_NEAR(row[p.columns.size() - 2], 0.5, 1e-5);
            EXPECT_NEAR(row[p.columns.size() - 1], 0.5, 1e-5);
        }
    }
    EXPECT_EQ(r.out.find("has not been freed"), std::string::npos) << r.out;
    EXPECT_EQ(CountOf(r.err, "runtime error"), 0) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Families, AncestralStatesOfFamilies,
    ::testing::Values(
        FamilyCase{"StandardBeta", "standard6.nex",
                   "lset coding=all rates=gamma ngammacat=2; prset symdirihyperpr=fixed(2.0) shapepr=fixed(0.5);",
                   {2, 2, 2, 2, 2, 3, 4, 2}},
        // The missing character is dropped by the coding bias: no columns.
        FamilyCase{"StandardEqualVariableCoding", "standard6.nex", "lset rates=gamma ngammacat=3;",
                   {2, 2, 2, 2, 2, 3, 4}},
        FamilyCase{"Restriction", "restriction6.nex", "lset rates=gamma ngammacat=2;",
                   {2, 2, 2, 2, 2, 2, 2, 2}},
        FamilyCase{"Protein", "protein6.nex", "lset rates=gamma ngammacat=2; prset aamodelpr=fixed(wag);",
                   {20, 20, 20, 20, 20, 20}}),
    [](const ::testing::TestParamInfo<FamilyCase> &info) { return std::string(info.param.name); });

} // namespace
