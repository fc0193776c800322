// Every model without a clock or an omega mixture runs "mcmc data=no" with
// the default moves to its end through the whole program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cldrun.h"

namespace {

// Builds a complete data block from equally long rows. The length of the first row sets nchar, so
// rows must not be empty; five rows of twelve characters give "ntax=5 nchar=12". Taxa are named A,
// B, C and so on by position, which stays within capital letters for up to 26 rows.
std::string Nexus(const std::string &format, const std::vector<std::string> &rows)
{
    std::string s = "#NEXUS\nbegin data;\ndimensions ntax=" + std::to_string(rows.size()) +
                    " nchar=" + std::to_string(rows[0].size()) + ";\nformat " + format + ";\nmatrix\n";
    for (size_t i = 0; i < rows.size(); i++)
        s += std::string(1, (char)('A' + i)) + " " + rows[i] + "\n";
    // The first semicolon ends the matrix command, and "end;" then closes the block.
    return s + ";\nend;\n";
}

// Each row differs from the next at two sites, so the taxa are all distinct but similar.
const std::vector<std::string> kDna = {"ACGTACGTACGT", "ACGTACGAACGA", "ACGTTCGAACTA", "ACCTTCGAGCTA", "TCCTTCGAGCTT"};
// Read in threes from the first base, every row is four codons with no stop codon among them, as
// the codon model case needs.
const std::vector<std::string> kCodons = {"ATGAAACCCGGG", "ATGAAACCCGGA", "ATGAAGCCCGGA", "ATGAAGCCTGGA",
                                          "ATGCAGCCTGGA"};
const std::vector<std::string> kProtein = {"ARNDCQEGHILK", "ARNDCQEGHILM", "ARNECQEGHILM", "AKNECQEGHVLM",
                                           "AKNECQDGHVLF"};
const std::vector<std::string> kRestriction = {"010101010101", "010101010100", "011101010100", "011101110100",
                                               "111101110100"};
// Some columns hold more than two states, such as the third with 2, 0, 1, 1, 1. They give
// standard_symdir the multistate characters its second expected move works on.
const std::vector<std::string> kStandard = {"012101010101", "010131010100", "021101010100", "011121110100",
                                            "111101110100"};

// One model set-up. The label also becomes the test's name, so it must be unique and made of
// letters, digits and underscores; commands may be empty, which leaves the program's default
// model.
struct ModelCase {
    const char *label;
    std::string data;
    std::string commands;
    std::vector<std::string> moves;      // texts of the move table that must be in use
};

// Lets GoogleTest print a case by its label instead of dumping the object's bytes.
std::ostream &operator<<(std::ostream &os, const ModelCase &c) { return os << c.label; }

class DefaultMoves : public ::testing::TestWithParam<ModelCase> {};

TEST_P(DefaultMoves, PriorRunReachesItsEnd)
{
    const ModelCase &c = GetParam();
    std::string dir = MakeTempDir();
    WriteFile(dir, "data.nex", c.data);
    // The model commands stand after execute, so the matrix is loaded when they run, and before
    // mcmc, which must start under the finished model.
    std::string file =
        WriteFile(dir, "run.nex",
                  "#NEXUS\nbegin cladora;\nset autoclose=yes nowarnings=yes autooverwrite=yes;\nexecute data.nex;\n" +
                      c.commands + "\nmcmc data=no ngen=200 samplefreq=10 printfreq=100 filename=r seed=11;\nend;\n");
    CldResult r = RunCld({file}, "", dir, 120);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(CountOf(r.out, "Error"), 0) << r.out;
    EXPECT_EQ(CountOf(r.out, "Chain results"), 1) << r.out;
    // At least one match is asked for, not exactly one, since a text is only part of a table row
    // and may fit several.
    for (const std::string &m : c.moves)
        EXPECT_GE(CountOf(r.out, m), 1) << m << "\n" << r.out;
    std::string p = ReadFileText(dir + "/r.run1.p");
    // The newline and tab pin 200 to the whole first field of a row, so a value such as 1200
    // cannot match. Because ngen=200 is a multiple of samplefreq=10, the final generation is
    // itself sampled.
    EXPECT_NE(p.find("\n200\t"), std::string::npos) << "the last sample is missing";
}

// The two sets split the twelve sites of kDna into halves without gap or overlap. The partition is
// made current here, so "applyto=(all)" in the commands appended after it covers both halves.
const std::string kPartitions = "charset first = 1-6;\ncharset second = 7-12;\n"
                                "partition halves = 2: first, second;\nset partition = halves;\n";

INSTANTIATE_TEST_SUITE_P(
    Models, DefaultMoves,
    ::testing::Values(
        ModelCase{"nst1", Nexus("datatype=dna", kDna), "",
                  {"(state frequencies) with Dirichlet proposal", "with extending TBR"}},
        ModelCase{"nst2", Nexus("datatype=dna", kDna), "lset nst=2;", {"(tratio) with Dirichlet proposal"}},
        ModelCase{"nst6", Nexus("datatype=dna", kDna), "lset nst=6;", {"(revmat) with Dirichlet proposal"}},
        ModelCase{"gamma", Nexus("datatype=dna", kDna), "lset rates=gamma;", {"(gamma shape) with multiplier"}},
        ModelCase{"invgamma", Nexus("datatype=dna", kDna), "lset rates=invgamma;",
                  {"(gamma shape) with multiplier", "(prop. invar. sites) with sliding window"}},
        ModelCase{"adgamma", Nexus("datatype=dna", kDna), "lset rates=adgamma;",
                  {"(gamma shape) with multiplier", "(correlation of adgamma) with sliding window"}},
        ModelCase{"covarion", Nexus("datatype=dna", kDna), "lset covarion=yes;",
                  {"(covarion switch rates) with sliding window"}},
        ModelCase{"protein_fixed", Nexus("datatype=protein", kProtein), "", {"with extending TBR"}},
        ModelCase{"protein_mixed", Nexus("datatype=protein", kProtein), "prset aamodelpr=mixed;",
                  {"(amino acid model) randomly"}},
        ModelCase{"protein_gtr", Nexus("datatype=protein", kProtein), "prset aamodelpr=fixed(gtr);",
                  {"(revmat) with Dirichlet proposal"}},
        ModelCase{"restriction", Nexus("datatype=restriction", kRestriction), "",
                  {"(state frequencies) with Dirichlet proposal"}},
        ModelCase{"standard", Nexus("datatype=standard", kStandard), "", {"with extending TBR"}},
        ModelCase{"standard_symdir", Nexus("datatype=standard", kStandard), "prset symdirihyperpr=exponential(2);",
                  {"(symmetric Dirichlet/Beta) with multiplier", "(symDir multistatefreqs) with Dirichlet proposal"}},
        ModelCase{"codon_equal", Nexus("datatype=dna", kCodons), "lset nucmodel=codon;",
                  {"(omega) with sliding window"}},
        ModelCase{"parsimony", Nexus("datatype=dna", kDna), "lset parsmodel=yes;", {"(parsimony topology) with NNI"}},
        ModelCase{"two_partitions_unlinked", Nexus("datatype=dna", kDna),
                  kPartitions + "unlink shape=(all) statefreq=(all) brlens=(all);\nlset applyto=(all) rates=gamma;",
                  {"with NNI (heterogen.)"}},
        ModelCase{"two_partitions_rate_multipliers", Nexus("datatype=dna", kDna),
                  kPartitions + "prset applyto=(all) ratepr=variable;", {"(rate multiplier) with Dirichlet proposal"}}),
    [](const ::testing::TestParamInfo<ModelCase> &i) { return std::string(i.param.label); });

}  // namespace
