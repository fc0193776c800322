// Each unrooted topology move alone samples its prior through the whole
// program: props zeroes every rate but the move's and "mcmc data=no" runs one
// chain from two fixed seeds. The .p and .t files are read back; after 10%
// burn-in every allowed topology is equally frequent (Pearson's X^2 over the
// batch inflation, below the 0.1% critical value), no other appears, and the
// tree length is Gamma(2n - 3, 10) under Exp(10) branches.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "proposals/propsrun.h"

namespace {

using namespace propsrun;
using priorsampling::AfterBurnin;
using priorsampling::SampledTree;

std::string Dna(int ntax)
{
    const char *rows[] = {"ACGTACGTACGT", "ACGTACGAACGA", "ACGTTCGAACTA", "ACCTTCGAGCTA",
                          "TCCTTCGAGCTT", "TCCATCGAGGTT"};
    std::string s = "#NEXUS\nbegin data;\ndimensions ntax=" + std::to_string(ntax) +
                    " nchar=12;\nformat datatype=dna;\nmatrix\n";
    for (int i = 0; i < ntax; i++)
        s += std::string(1, (char)('A' + i)) + " " + rows[i] + "\n";
    return s + ";\nend;\n";
}

struct TopologyCase {
    const char *label;
    int ntax;
    std::string commands;
    std::vector<PropsMove> moves;
    int topologies;
    double critical;                    // 0.1% critical value of X^2
    std::vector<std::string> treeFiles;
    std::vector<std::string> treeLengthColumns;   // empty: no branch lengths
    unsigned constrained = 0;           // taxa (bits from taxon 1) that must form a clade
};

std::ostream &operator<<(std::ostream &os, const TopologyCase &c) { return os << c.label; }

// Whether a split (on the side without taxon 1, bit i for taxon i + 1) can
// stand beside the clade.
bool Compatible(unsigned split, unsigned clade, int ntax)
{
    const unsigned full = (1u << ntax) - 1;
    return (split & clade) == 0 || (split & clade) == split || (split & clade) == clade ||
           (split | clade) == full;
}

class TopologyPriorE2e : public ::testing::TestWithParam<TopologyCase> {};

TEST_P(TopologyPriorE2e, MoveAloneGivesUniformTopologies)
{
    const TopologyCase &c = GetParam();
    for (int seed : {5, 4242}) {
        SCOPED_TRACE(seed);
        Samples s = RunAlone(Dna(c.ntax), c.commands, c.moves, Scaled(200000), 20, seed, c.treeFiles);
        ASSERT_EQ(s.t.size(), c.treeFiles.size());
        for (const auto &file : s.t)
            ASSERT_FALSE(file.trees.empty());
        if (CLD_SANITIZED)
            continue;
        std::map<std::vector<unsigned>, int> ids;
        std::vector<int> topology;
        for (const SampledTree &t : AfterBurnin(s.t[0].trees, 0.1)) {
            ASSERT_EQ(t.splits.size(), (size_t)(c.ntax - 3)) << t.newick;
            for (unsigned split : t.splits)
                if (c.constrained != 0) {
                    ASSERT_TRUE(Compatible(split, c.constrained, c.ntax)) << t.newick;
                }
            auto it = ids.emplace(t.splits, (int)ids.size()).first;
            topology.push_back(it->second);
        }
        // The trees of the other files have the same topologies.
        for (size_t f = 1; f < s.t.size(); f++) {
            ASSERT_EQ(s.t[f].trees.size(), s.t[0].trees.size());
            for (size_t i = 0; i < s.t[f].trees.size(); i++)
                ASSERT_EQ(s.t[f].trees[i].splits, s.t[0].trees[i].splits);
        }
        EXPECT_EQ((int)ids.size(), c.topologies);
        auto x2 = priorsampling::CorrectedChiSquare(topology,
                                                    std::vector<double>((size_t)c.topologies, 1.0 / c.topologies), 20);
        EXPECT_LT(x2.corrected, c.critical) << x2.x2 << " / " << x2.tau;
        const double mean = (2 * c.ntax - 3) / 10.0;
        for (const std::string &column : c.treeLengthColumns) {
            std::vector<double> tl = AfterBurnin(s.p.Column(column), 0.1);
            ASSERT_FALSE(tl.empty()) << column;
            EXPECT_TRUE(MeanMatches(tl, mean, column));
            for (double &v : tl)
                v = (v - mean) * (v - mean);
            EXPECT_TRUE(MeanMatches(tl, mean / 10.0, column + " variance"));
        }
    }
}

const std::string kTwoPartitions = "charset first = 1-6;\ncharset second = 7-12;\n"
                                   "partition halves = 2: first, second;\nset partition = halves;\n"
                                   "unlink brlens=(all);";
const std::string kConstrainAB = "constraint ab 100 = A B;\nprset topologypr=constraints(ab);";

INSTANTIATE_TEST_SUITE_P(
    Moves, TopologyPriorE2e,
    ::testing::Values(
        TopologyCase{"eTBR_5_taxa", 5, "", {{kExtTBR, {"", ""}}}, 15, 36.1, {".t"}, {"TL"}},
        TopologyCase{"eTBR_6_taxa", 6, "", {{kExtTBR, {"", ""}}}, 105, 153.0, {".t"}, {"TL"}},
        TopologyCase{"eTBR_6_taxa_constrained", 6, kConstrainAB, {{kExtTBR, {"", ""}}}, 15, 36.1, {".t"}, {"TL"},
                     0x3},
        TopologyCase{"pNNI_5_taxa", 5, "lset parsmodel=yes;", {{kParsNNI, {}}}, 15, 36.1, {".t"}, {}},
        TopologyCase{"pNNI_6_taxa_constrained", 6, "lset parsmodel=yes;\n" + kConstrainAB, {{kParsNNI, {}}}, 15,
                     36.1, {".t"}, {}, 0x3},
        TopologyCase{"hNNI_two_trees", 5, kTwoPartitions, {{kHeteroNNI, {""}}}, 15, 36.1,
                     {".tree1.t", ".tree2.t"}, {"TL{1}", "TL{2}"}}),
    [](const ::testing::TestParamInfo<TopologyCase> &i) { return std::string(i.param.label); });

}  // namespace
