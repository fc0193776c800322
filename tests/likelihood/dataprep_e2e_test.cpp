// The data preparation of a run through the real program: the taxa and
// characters in use, the site patterns of each division, the codon and
// doublet checks, the coding-bias dummy patterns and the standard-character
// types, each followed by quit so that memory left allocated would show.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "common/cldrun.h"

namespace {

// The macro is wrapped in a std::string because the slash and the name are appended with +, which
// two character pointers would not allow. The same function serves the matrices and the table of
// expected pattern counts.
std::string DataFile(const std::string &name)
{
    return std::string(CLD_TEST_DATA) + "/likelihood/" + name;
}

// Executes the data file, then the commands and a short mcmc, then quits.
// The set-up stops at a later step that is not built yet or at a refusal;
// what these tests look at is printed before.
CldResult RunOn(const std::string &dataFile, const std::string &commands)
{
    // The matrix is copied into the run's own directory under a fixed name, so the session can say
    // "execute data.nex" without a path, and the source data is only read.
    std::string dir = MakeTempDir();
    WriteFile(dir, "data.nex", ReadFileText(DataFile(dataFile)));
    // The file list is empty and the whole session is passed as typed input. The case's commands
    // stand between execute and mcmc: partitions, exclusions and models refer to the loaded matrix
    // and must be in force when the set-up starts. The exit status is left to the caller, since
    // many cases expect mcmc to be refused.
    return RunCld({}, "execute data.nex\n" + commands + "\nmcmc ngen=10 nchains=1;\nquit\n", dir);
}

// The same session as RunOn, but with the matrix passed as text. It suits cases whose point lies
// in a few particular letters, which can then be read beside the expected message.
CldResult RunNexus(const std::string &nexus, const std::string &commands)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "data.nex", nexus);
    return RunCld({}, "execute data.nex\n" + commands + "\nmcmc ngen=10 nchains=1;\nquit\n", dir);
}

// Nothing left allocated at quit, and no report of a sanitizer build.
void ExpectNothingLeft(const CldResult &r)
{
    // The program reports unfreed memory on standard output, so this text is searched in r.out,
    // while the sanitizers write to standard error.
    EXPECT_EQ(CountOf(r.out, "has not been freed"), 0) << r.out;
    EXPECT_EQ(CountOf(r.err, "Sanitizer"), 0) << r.err;
    // An undefined-behaviour finding is marked "runtime error" and its line need not contain the
    // word Sanitizer, so it gets a search of its own.
    EXPECT_EQ(CountOf(r.err, "runtime error"), 0) << r.err;
}

// ---------------------------------------------------------------------------
// Taxa, characters and site patterns, against tests/likelihood/patterns.py
// ---------------------------------------------------------------------------
struct PatternCase {
    // Also the last part of the test's name, so it must be unique among the cases and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char *name;        // the case of patterns.py
    const char *file;
    // Empty when the matrix is analysed as it stands.
    const char *commands;
};

std::map<std::string, std::string> ExpectedPatterns()
{
    std::map<std::string, std::string> expected;
    // If the file cannot be opened, getline fails at once and the map stays empty. The caller's
    // check on its case name then reports it.
    std::ifstream in(DataFile("patterns_expected.txt"));
    std::string line;
    while (std::getline(in, line)) {
        // Only the first blank separates. A line "x taxa=3 chars=9 patterns=4,2" gives the key "x"
        // and keeps the rest, blanks included, as the value for ExpectedLines to parse. A line
        // without a blank is skipped, and a repeated key keeps its last value.
        size_t blank = line.find(' ');
        if (blank != std::string::npos)
            expected[line.substr(0, blank)] = line.substr(blank + 1);
    }
    return expected;
}

// The lines the run prints for "taxa=T chars=C patterns=p1,p2,...".
std::string ExpectedLines(const std::string &counts)
{
    // The initial values matter when the parse fails: EXPECT_EQ does not stop the function, so the
    // text below is still built, from zeros and an empty list instead of indeterminate values.
    int taxa = 0, chars = 0;
    char patterns[200] = "";
    // %199s leaves room for the terminating zero in the 200 bytes. It also stops at white space,
    // so the pattern counts must be joined by commas alone.
    EXPECT_EQ(sscanf(counts.c_str(), "taxa=%d chars=%d patterns=%199s", &taxa, &chars, patterns), 3) << counts;
    std::ostringstream out;
    out << "   Number of taxa = " << taxa << "\n   Number of characters = " << chars << "\n";
    std::stringstream list(patterns);
    std::string count;
    // The number of divisions is not stored anywhere; it follows from the commas. With "7,3" the
    // loop runs twice and expects 7 patterns for division 1 and 3 for division 2, numbered from 1
    // as the program prints them.
    for (int d = 1; std::getline(list, count, ','); d++)
        out << "   Compressing data matrix for division " << d << "\n   Division " << d << " has " << count
            << " unique site patterns\n";
    return out.str();
}

// GoogleTest uses this operator to show the parameter of a failed test. Without it the struct
// would be shown as raw bytes.
std::ostream &operator<<(std::ostream &os, const PatternCase &c) { return os << c.name; }

class SitePatterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(SitePatterns, MatchTheIndependentCount)
{
    const PatternCase &c = GetParam();
    std::map<std::string, std::string> expected = ExpectedPatterns();
    // This must come before expected[c.name] is read: operator[] would insert an empty string for
    // a missing name, and the failure would then look like a badly formed line. ASSERT ends the
    // test here instead.
    ASSERT_EQ(expected.count(c.name), 1u) << c.name;
    CldResult r = RunOn(c.file, c.commands);
    EXPECT_TRUE(HasLines(r.out, ExpectedLines(expected[c.name]))) << expected[c.name] << "\n" << r.out;
    ExpectNothingLeft(r);
}

// In dna_two_divisions the exclusions hit both divisions: 1-10 leaves 490 characters in a, and 777
// leaves 499 in b. Deleting taxa matters to the counts as well, because columns that differ only
// in a deleted row become one pattern; protein_deleted removes 15 taxa to bring this out. In
// codon_and_sites characters 1-12 are four codons, while 13-15 stay three single nucleotides,
// since applyto=(1) changes the first division only.
INSTANTIATE_TEST_SUITE_P(
    Cases, SitePatterns,
    ::testing::Values(
        PatternCase{"dna_whole", "dna20x1000.nex", ""},
        PatternCase{"dna_two_divisions", "dna20x1000.nex",
                    "charset a = 1-500;\ncharset b = 501-1000;\npartition two = 2: a, b;\nset partition=two;\n"
                    "delete t03 t20;\nexclude 1-10 777;"},
        PatternCase{"protein_whole", "prot20x500.nex", ""},
        PatternCase{"protein_deleted", "prot20x500.nex",
                    "delete t01 t02 t05 t06 t07 t08 t09 t10 t11 t12 t13 t14 t15 t16 t17;"},
        // Three columns per codon; the division's weights count codons.
        PatternCase{"codon_and_sites", "codon.nex",
                    "charset c = 1-12;\ncharset s = 13-15;\npartition p = 2: c, s;\nset partition=p;\n"
                    "lset applyto=(1) nucmodel=codon;"},
        PatternCase{"continuous", "continuous.nex", ""}),
    [](const ::testing::TestParamInfo<PatternCase> &info) { return std::string(info.param.name); });

// A plain TEST may share the name SitePatterns because the parameterised suite is registered as
// Cases/SitePatterns. A test filter has to allow for the prefix.
TEST(SitePatterns, ADivisionWithEveryCharacterExcludedIsRefused)
{
    // Excluding 13-15 empties s entirely and leaves c whole, so 12 characters remain in use. No
    // codon model is set here, so the 7 patterns of division 1 are patterns of single columns.
    CldResult r = RunOn("codon.nex", "charset c = 1-12;\ncharset s = 13-15;\npartition p = 2: c, s;\n"
                                     "set partition=p;\nexclude 13-15;");
    EXPECT_TRUE(HasLines(r.out, "   Number of characters = 12\n"
                                "   Compressing data matrix for division 1\n"
                                "   Division 1 has 7 unique site patterns\n"
                                "   Compressing data matrix for division 2\n"
                                "   You must have at least one site in a partition. Partition 2\n"
                                "   has 0 site patterns.\n"
                                "   Error in command \"Mcmc\"\n"))
        << r.out;
    // The refusal comes after division 1 has been compressed, so this also covers the release of
    // memory when the set-up is abandoned halfway.
    ExpectNothingLeft(r);
}

// Deleting every taxon leaves nothing to analyse: refused before anything
// is allocated, with a message.
TEST(TaxaInUse, NoTaxonLeftIsRefusedWithAMessage)
{
    CldResult r = RunOn("codon.nex", "delete 1-4;");
    EXPECT_TRUE(HasLines(r.out, "   All taxa are deleted; a run needs at least one taxon in use\n"
                                "   Error in command \"Mcmc\"\n"))
        << r.out;
    // A normal set-up prints this count early, so its absence shows that the refusal came before
    // it.
    EXPECT_EQ(CountOf(r.out, "Number of taxa"), 0) << r.out;
    ExpectNothingLeft(r);
}

// ---------------------------------------------------------------------------
// Codon and doublet checks
// ---------------------------------------------------------------------------
std::string Dna(int nchar, const std::string &rows)
{
    // The matrix header is fixed at three taxa, so rows must hold three lines, each with nchar
    // letters and a newline at its end. The semicolon added after them closes the matrix.
    return "#NEXUS\nbegin data;\ndimensions ntax=3 nchar=" + std::to_string(nchar) +
           ";\nformat datatype=dna;\nmatrix\n" + rows + ";\nend;\n";
}

// The codons are GCT AAA GCT TTC, GCC AAA GCC TTC and GCT AAG GCT TTT, none of them a stop in the
// universal code. The cases that use these rows can therefore fail only through their partition,
// data break or exclusion.
const std::string SENSE12 = "A GCTAAAGCTTTC\nB GCCAAAGCCTTC\nC GCTAAGGCTTTT\n";

// The unnamed namespace keeps this type apart from the CodonCase of the codon analysis tests,
// which has other members.
struct CodonCase {
    const char *name;
    // A std::string, unlike its neighbours, because Dna builds the text at run time.
    std::string nexus;
    const char *commands;
    const char *lines;       // printed in this order
};

std::ostream &operator<<(std::ostream &os, const CodonCase &c) { return os << c.name; }

class CodonDoubletCheck : public ::testing::TestWithParam<CodonCase> {};

TEST_P(CodonDoubletCheck, PrintsItsMessages)
{
    const CodonCase &c = GetParam();
    CldResult r = RunNexus(c.nexus, c.commands);
    // Refusals and accepted data share this body. A case that should pass lists the "successfully
    // checked" line, and mostly the counts printed after it, in place of an error.
    EXPECT_TRUE(HasLines(r.out, c.lines)) << r.out;
    ExpectNothingLeft(r);
}

// Each refused case is built to pass the checks it is not about. In NotContiguous, 1-3 and 7-9
// make six characters, divisible by three, so only the gap filled by 4-6 is at fault. Excluding
// site 5 leaves 11 characters, yet the message expected is the one on the split codon 4-6, not the
// one on divisibility. ExcludedWholeCodonPasses has the matrix of StopCodonTAA, so the exclusion
// of 4-6 alone makes the difference, and 12 - 3 = 9 characters remain. In both unpaired cases,
// pairs 1:2 leaves sites 3 and 4 without partners.
INSTANTIATE_TEST_SUITE_P(
    Messages, CodonDoubletCheck,
    ::testing::Values(
        CodonCase{"NotDivisibleByThree", Dna(14, "A GCTAAAGCTTTCAC\nB GCCAAAGCCTTCAC\nC GCTAAGGCTTTTAC\n"),
                  "lset nucmodel=codon;",
                  "   The number of characters is not divisible by three.\n"
                  "   You specified a codon model which requires triplets\n"
                  "   (codons) as the input. However, you only have 14 \n"
                  "   characters.  \n"
                  "   Error in command \"Mcmc\"\n"},
        CodonCase{"NotDivisibleByThreeInAPartition", Dna(14, "A GCTAAAGCTTTCAC\nB GCCAAAGCCTTCAC\nC GCTAAGGCTTTTAC\n"),
                  "charset c = 1-10;\ncharset s = 11-14;\npartition p = 2: c, s;\nset partition=p;\n"
                  "lset applyto=(1) nucmodel=codon;",
                  "   The number of characters in partition 1 is not\n"
                  "   divisible by three. You specified a codon model\n"
                  "   which requires triplets (codons) as the input. \n"
                  "   However, you only have 10 characters in this  \n"
                  "   partition \n"
                  "   Error in command \"Mcmc\"\n"},
        CodonCase{"NotContiguous", Dna(12, SENSE12),
                  "charset c = 1-3 7-9;\ncharset s = 4-6 10-12;\npartition p = 2: c, s;\nset partition=p;\n"
                  "lset applyto=(1) nucmodel=codon;",
                  "   Partition 1 is not contiguous. You specified that\n"
                  "   a codon model be used for this partition. However, there\n"
                  "   is another partition that is between some of the characters\n"
                  "   in this partition. \n"
                  "   Error in command \"Mcmc\"\n"},
        CodonCase{"DataBreakInsideACodon", Dna(12, SENSE12), "databreaks 5;\nlset nucmodel=codon;",
                  "   You specified a databreak inside of a coding triplet.\n"
                  "   This is a problem, as you imply that part of the codon\n"
                  "   lies in one gene and the remainder in another gene. \n"
                  "   Error in command \"Mcmc\"\n"},
        CodonCase{"ExcludedPositionSplitsACodon", Dna(12, SENSE12), "exclude 5;\nlset nucmodel=codon;",
                  "   In excluding characters, you failed to remove all of the\n"
                  "   sites of at least one codon. If you exclude sites, make \n"
                  "   certain to exclude all of the sites in the codon(s). \n"
                  "   Error in command \"Mcmc\"\n"},
        // An excluded codon is not searched for stop codons.
        CodonCase{"ExcludedWholeCodonPasses", Dna(12, "A GCTTAAGCTTTC\nB GCCAAAGCCTTC\nC GCTAAGGCTTTT\n"),
                  "exclude 4-6;\nlset nucmodel=codon;",
                  "   Codon/Doublet models successfully checked\n"
                  "   Number of taxa = 3\n"
                  "   Number of characters = 9\n"},
        CodonCase{"StopCodonTAA", Dna(12, "A GCTTAAGCTTTC\nB GCCAAAGCCTTC\nC GCTAAGGCTTTT\n"),
                  "lset nucmodel=codon;",
                  "   Stop codon: taxon A, sites 4 to 6 (TAA, Universal code)\n"
                  "   At least one stop codon was found. Stop codons are not\n"
                  "   allowed under the codon models.  \n"
                  "   Error in command \"Mcmc\"\n"},
        // R is A or G: TAA and TGA are both stops.
        CodonCase{"StopCodonTRA", Dna(12, "A GCTAAAGCTTTC\nB GCCTRAGCCTTC\nC GCTAAGGCTTTT\n"),
                  "lset nucmodel=codon;",
                  "   Stop codon: taxon B, sites 4 to 6 (TRA, Universal code)\n"
                  "   At least one stop codon was found. Stop codons are not\n"},
        // N at the third position can be C, and TAC is a sense codon.
        CodonCase{"TANPasses", Dna(12, "A GCTTANGCTTTC\nB GCCAAAGCCTTC\nC GCTAAGGCTTTT\n"),
                  "lset nucmodel=codon;",
                  "   Codon/Doublet models successfully checked\n"
                  "   Number of taxa = 3\n"},
        // TGA codes for tryptophan in the vertebrate mitochondrial code.
        CodonCase{"TGAUnderVertmt", Dna(12, "A GCTTGAGCTTTC\nB GCCAAAGCCTTC\nC GCTAAGGCTTTT\n"),
                  "lset nucmodel=codon code=vertmt;",
                  "   Codon/Doublet models successfully checked\n"},
        CodonCase{"UnpairedDoublet", Dna(4, "A ACGT\nB ACGA\nC ACTT\n"), "pairs 1:2;\nlset nucmodel=doublet;",
                  "   Found unpaired nucleotide sites. The doublet model\n"
                  "   requires that all sites are paired. \n"
                  "   Error in command \"Mcmc\"\n"},
        CodonCase{"UnpairedDoubletInAPartition", Dna(6, "A ACGTAA\nB ACGAAA\nC ACTTAA\n"),
                  "charset d = 1-4;\ncharset s = 5-6;\npartition p = 2: d, s;\nset partition=p;\npairs 1:2;\n"
                  "lset applyto=(1) nucmodel=doublet;",
                  "   Found unpaired nucleotide sites in partition 1.\n"
                  "   The doublet model requires that all sites are paired. \n"
                  "   Error in command \"Mcmc\"\n"},
        // Pairs 1:4 and 2:3, alike in every taxon: one pattern.
        CodonCase{"PairedDoublets", Dna(4, "A AAGG\nB CCTT\nC GGCC\n"), "pairs 1:4, 2:3;\nlset nucmodel=doublet;",
                  "   Codon/Doublet models successfully checked\n"
                  "   Number of taxa = 3\n"
                  "   Number of characters = 4\n"
                  "   Compressing data matrix for division 1\n"
                  "   Division 1 has 1 unique site patterns\n"}),
    [](const ::testing::TestParamInfo<CodonCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Coding-bias dummy patterns
// ---------------------------------------------------------------------------
// The six characters of restriction.nex and standard.nex make four
// patterns: 0 everywhere (two characters), 1 in two taxa (two), 1 in one
// taxon, 1 everywhere.
struct CodingCase {
    // Doubles as the suffix of the test's name, so it is restricted to letters, digits and
    // underscores.
    const char *name;
    const char *file;
    const char *commands;
    int dropped;             // characters dropped; -1 for no dummy patterns at all
};

std::ostream &operator<<(std::ostream &os, const CodingCase &c) { return os << c.name; }

class CodingBias : public ::testing::TestWithParam<CodingCase> {};

TEST_P(CodingBias, AddsDummiesAndDropsWhatTheCodingExcludes)
{
    const CodingCase &c = GetParam();
    CldResult r = RunOn(c.file, c.commands);
    // The count is 4 whatever the coding, because this line is printed before any dummy is added
    // or any character is dropped.
    const std::string division = "   Division 1 has 4 unique site patterns\n";
    const std::string dummies = "   Adding dummy characters (unobserved site patterns) for division 1\n";
    // HasLines can only show that text is present, so the absence of dummies and of the warning is
    // checked by counting.
    if (c.dropped < 0) {
        EXPECT_TRUE(HasLines(r.out, division)) << r.out;
        EXPECT_EQ(CountOf(r.out, "Adding dummy characters"), 0) << r.out;
        EXPECT_EQ(CountOf(r.out, "coding bias"), 0) << r.out;
    } else if (c.dropped == 1) {
        // The program words the warning differently for one character, so a count of 1 cannot
        // share the text built below.
        EXPECT_TRUE(HasLines(r.out, division + dummies +
                                        "   WARNING: There is one character incompatible with the specified\n"
                                        "            coding bias. This character will be excluded.\n"))
            << r.out;
    } else {
        // Counts of 2 and more belong here. A row with 0 would also arrive here and expect a
        // warning about 0 characters; the table has no such row.
        EXPECT_TRUE(HasLines(r.out, division + dummies + "   WARNING: There are " + std::to_string(c.dropped) +
                                        " characters incompatible with the specified\n"
                                        "            coding bias. These characters will be excluded.\n"))
            << r.out;
    }
    ExpectNothingLeft(r);
}

// The drops count characters, not patterns, and follow from the make-up 2 + 2 + 1 + 1. Coding
// variable drops both constant patterns: two characters with 0 everywhere and one with 1
// everywhere, 3 in all. Noabsencesites drops only the first kind, 2, and nopresencesites only the
// second, 1. Informative gives 3 for restriction data but 4 for standard data, where the singleton
// goes too. Under parsimony no dummies are expected, even with a coding that adds them under
// likelihood.
INSTANTIATE_TEST_SUITE_P(
    Codings, CodingBias,
    ::testing::Values(
        CodingCase{"RestrictionAll", "restriction.nex", "lset coding=all;", -1},
        CodingCase{"RestrictionVariable", "restriction.nex", "lset coding=variable;", 3},
        // A restriction site that varies is taken as informative.
        CodingCase{"RestrictionInformative", "restriction.nex", "lset coding=informative;", 3},
        CodingCase{"RestrictionNoabsencesites", "restriction.nex", "lset coding=noabsencesites;", 2},
        // A site absent everywhere can be observed under this coding.
        CodingCase{"RestrictionNopresencesites", "restriction.nex", "lset coding=nopresencesites;", 1},
        CodingCase{"RestrictionUnderParsimony", "restriction.nex", "lset coding=variable parsmodel=yes;", -1},
        CodingCase{"StandardAll", "standard.nex", "lset coding=all;", -1},
        CodingCase{"StandardVariable", "standard.nex", "lset coding=variable;", 3},
        // The singleton is not informative in a standard character.
        CodingCase{"StandardInformative", "standard.nex", "lset coding=informative;", 4},
        // These two codings add nothing to standard data.
        CodingCase{"StandardNoabsencesites", "standard.nex", "lset coding=noabsencesites;", -1},
        CodingCase{"StandardNopresencesites", "standard.nex", "lset coding=nopresencesites;", -1},
        CodingCase{"StandardUnderParsimony", "standard.nex", "lset coding=informative parsmodel=yes;", -1}),
    [](const ::testing::TestParamInfo<CodingCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Standard-character types
// ---------------------------------------------------------------------------
TEST(StandardTypes, ACharacterWithOneObservedStateIsTakenAsTwoStates)
{
    // With coding=all no character is dropped, so the constant patterns are still there when the
    // number of states is examined.
    CldResult r = RunOn("standard.nex", "lset coding=all;");
    EXPECT_TRUE(HasLines(r.out, "   Division 1 has 4 unique site patterns\n"
                                "   WARNING: Compressed character 0 of division 1 has less than two observed\n"
                                "            states; it will be assumed to have two states.\n"))
        << r.out;
    // The file has two constant patterns but only one warning is due. The number of states goes by
    // the highest code, so 1 everywhere already counts as two states and only 0 everywhere falls
    // short. The warning numbers compressed characters from 0 and divisions from 1.
    EXPECT_EQ(CountOf(r.out, "less than two observed"), 1) << r.out;
    ExpectNothingLeft(r);
}

// Like Dna, but for four taxa and with the arguments in the other order. Each row needs nchar
// digits, and rows must end in a newline.
std::string Standard(const std::string &rows, int nchar)
{
    return "#NEXUS\nbegin data;\ndimensions ntax=4 nchar=" + std::to_string(nchar) +
           ";\nformat datatype=standard;\nmatrix\n" + rows + ";\nend;\n";
}

struct RefusedType {
    const char *name;
    const char *commands;
    // Only the refusal itself, with its newline; the test adds the pattern count before it and the
    // error line after it.
    const char *message;
};

std::ostream &operator<<(std::ostream &os, const RefusedType &c) { return os << c.name; }

class StandardTypeRefused : public ::testing::TestWithParam<RefusedType> {};

// Character 1 has seven states; character 2 two.
TEST_P(StandardTypeRefused, WithItsMessage)
{
    const RefusedType &c = GetParam();
    // Column 1 reads 0, 3, 5, 6: four different codes, but seven states, since the number of
    // states is the highest code plus one. Column 2 reads 0, 1, 0, 1, so the two columns are two
    // patterns. Setting coding=all keeps dummy patterns out of the run, and the case's own
    // commands follow it.
    CldResult r = RunNexus(Standard("A 00\nB 31\nC 50\nD 61\n", 2), "lset coding=all;\n" + std::string(c.commands));
    // The types are examined after compression, so the pattern count is printed even though the
    // run is refused.
    EXPECT_TRUE(HasLines(r.out, "   Division 1 has 2 unique site patterns\n" + std::string(c.message) +
                                    "   Error in command \"Mcmc\"\n"))
        << r.out;
    ExpectNothingLeft(r);
}

// Seven states is just past the limit of 6 for an ordered character. The irreversible and Dollo
// cases name character 2, which has two states, so the limit cannot be what refuses them.
INSTANTIATE_TEST_SUITE_P(
    Types, StandardTypeRefused,
    ::testing::Values(
        RefusedType{"OrderedSevenStates", "ctype ordered: 1;",
                    "   Only unordered model supported for characters with more than 6 states\n"},
        RefusedType{"Irreversible", "ctype irreversible: 2;", "   Irreversible model not yet supported\n"},
        // A Dollo character would have no transition matrices of its own.
        RefusedType{"DolloUnderLikelihood", "ctype dollo: 2;", "   Dollo model not yet supported\n"}),
    [](const ::testing::TestParamInfo<RefusedType> &info) { return std::string(info.param.name); });

TEST(StandardTypes, DolloIsAcceptedUnderParsimonyAndOrderedTwoStatesAreUnordered)
{
    // The same ctype command is refused under likelihood in the table above; parsmodel=yes is what
    // changes the outcome, as parsimony counts steps and needs no transition matrices.
    CldResult r = RunNexus(Standard("A 00\nB 31\nC 50\nD 61\n", 2), "ctype dollo: 2;\nlset parsmodel=yes;");
    // This shows that the run got as far as compression. Without it, a run that stopped earlier
    // would also lack the Dollo message.
    EXPECT_TRUE(HasLines(r.out, "   Division 1 has 2 unique site patterns\n")) << r.out;
    EXPECT_EQ(CountOf(r.out, "Dollo model not yet supported"), 0) << r.out;
    // Ordering restricts changes to neighbouring states. With only states 0 and 1 nothing is
    // restricted, so neither the message on unsupported models nor the one on the limit of 6
    // states may appear.
    r = RunNexus(Standard("A 00\nB 31\nC 50\nD 61\n", 2), "ctype ordered: 2;");
    EXPECT_EQ(CountOf(r.out, "not yet supported"), 0) << r.out;
    EXPECT_EQ(CountOf(r.out, "Only unordered model"), 0) << r.out;
    ExpectNothingLeft(r);
}

} // namespace
