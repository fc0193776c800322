// The data block commands Dimensions, Format and Matrix: their messages
// through the real program, and the stored matrix read in process.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "model/model.h"
#include "shell/shell.h"

namespace {

// A NEXUS file holding one data block with these commands.
std::string DataBlock(const std::string &body)
{
    return "#NEXUS\nbegin data;\n" + body + "\nend;\n";
}

// Writes the text to a temporary directory and runs the program there, so that messages name the
// file by its bare name, as in "d.nex.run<i>.<p/t>", and expected texts need no path.
CldResult RunFile(const std::string &content, const std::string &name = "d.nex")
{
    std::string dir = MakeTempDir();
    WriteFile(dir, name, content);
    return RunCld({name}, "", dir);
}

// Marks each line end with a visible \n and still breaks the line, so blanks at the end of a line
// can be seen in a failure message. Other control characters pass through as they are.
std::string Printable(const std::string &s)
{
    std::string out;
    for (char c : s)
        out += (c == '\n') ? std::string("\\n\n") : std::string(1, c);
    return out;
}

// ---------------------------------------------------------------------------
// Refusals, with their exact messages
// ---------------------------------------------------------------------------

struct RefusalCase {
    // Becomes part of the test's name, where googletest takes letters, digits and underscores, and
    // must differ from that of the other entries.
    const char *name;
    std::string file;
    // May start or stop in the middle of a line, as the entry for a taxon name of 100 characters
    // does.
    const char *expected;    // lines, in order
    // Stays 0 unless an entry has a good block in front of the refused one; those entries set it
    // to 1.
    int matricesRead = 0;    // matrices of earlier blocks that were read
};

// Lets googletest show a failing parameter by its name; without it the parameter's bytes would be
// printed.
std::ostream &operator<<(std::ostream &os, const RefusalCase &c) { return os << c.name; }

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, PrintsItsMessageAndFails)
{
    CldResult r = RunFile(GetParam().file);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(HasLines(r.out, GetParam().expected))
        << "expected:\n" << Printable(GetParam().expected) << "\noutput:\n" << Printable(r.out);
    // A refused matrix must not also be reported as read, so the count is exact and covers just
    // the earlier blocks.
    EXPECT_EQ(CountOf(r.out, "Successfully read matrix"), GetParam().matricesRead) << r.out;
}

// The start of a body, to which an entry adds its matrix. This and the other strings used by the
// tables must stay above them: they are set up at run time in the order of their definitions, and
// a table built first would copy strings that do not exist yet.
const std::string kDna24 = "dimensions ntax=2 nchar=4;\nformat datatype=dna gap=- missing=? matchchar=.;\n";
const std::string kTen = "dimensions ntax=2 nchar=10;\n";

std::string NameOf(int length)
{
    return std::string((size_t)length, 'n');
}

// Gives each character a part of its own: for n = 3 the list is mixed(dna:1,dna:2,dna:3). With 151
// it goes one part over the limit, so the program gets through part 150 before it refuses.
std::string ManyRanges(int n)
{
    std::string list = "dimensions ntax=1 nchar=" + std::to_string(n) + ";\nformat datatype=mixed(";
    for (int i = 1; i <= n; i++)
        list += std::string(i > 1 ? "," : "") + "dna:" + std::to_string(i);
    return list + ");";
}

// Some messages count from 0: a row b one state short is reported as taxon 1, and the X in ACXT as
// position 2. A continuous value is stored in thousandths, so 3000000 would need 3000000000,
// beyond a 32-bit int. In the last entry the second block does not mention interleave and stays
// interleaved: its lines a and ACGT are taken as the two taxa, and the b of the third line is then
// not in the list.
const RefusalCase kRefusals[] = {
    // Dimensions
    {"dimensions_outside_block", "#NEXUS\ndimensions ntax=2 nchar=2;\n",
     "   Dimensions can only be defined in a data block\n   Error in command \"Dimensions\"\n"},
    {"dimensions_without_nchar", DataBlock("dimensions ntax=2;"),
     "      Expecting both Ntax and Nchar to be defined\n      Error in command \"Dimensions\"\n"},
    {"no_taxa", DataBlock("dimensions ntax=0 nchar=2;"),
     "      The number of taxa must be at least 1\n      Error when setting parameter \"Ntax\" (2)\n"},
    {"no_characters", DataBlock("dimensions ntax=2 nchar=0;"),
     "      The number of characters must be at least 1\n      Error when setting parameter \"Nchar\" (2)\n"},
    {"ntax_beyond_an_int", DataBlock("dimensions ntax=99999999999 nchar=2;"),
     "      The number 99999999999 is too large to be held as an integer\n"
     "      Error when setting parameter \"Ntax\" (2)\n"},
    {"matrix_too_large", DataBlock("dimensions ntax=100000 nchar=100000;"),
     "      A matrix of 100000 taxa and 100000 characters is too large to be held\n"
     "      Error in command \"Dimensions\"\n"},
    // Format
    {"format_outside_block", "#NEXUS\nformat datatype=dna;\n",
     "   Formats can only be defined in a data block\n   Error when setting parameter \"Datatype\" (1)\n"},
    {"format_before_dimensions", DataBlock("format datatype=dna;"),
     "      The dimensions of the matrix must be defined before the format\n"
     "      Error when setting parameter \"Datatype\" (1)\n"},
    {"format_without_datatype", DataBlock(kTen + "format gap=-;"),
     "      Gaps coded as -\n      The partition for site 1 is incorrect\n      Error in command \"Format\"\n"},
    {"bad_datatype", DataBlock(kTen + "format datatype=dnx;"),
     "      No valid match for argument \"dnx\"\n      Invalid data type argument\n"
     "      Error when setting parameter \"Datatype\" (2)\n"},
    {"bad_interleave", DataBlock(kTen + "format interleave=maybe;"),
     "      No valid match for argument \"maybe\"\n      Invalid argument for interleaved data\n"
     "      Error when setting parameter \"Interleave\" (2)\n"},
    {"mixed_number_above_range", DataBlock(kTen + "format datatype=mixed(dna:1-11);"),
     "      Character number 11 is out of range (should be between 1 and 10)\n"
     "      Error when setting parameter \"Datatype\" (2)\n"},
    {"mixed_number_zero", DataBlock(kTen + "format datatype=mixed(dna:0-5);"),
     "      Character number 0 is out of range (should be between 1 and 10)\n"},
    {"mixed_character_left_out", DataBlock(kTen + "format datatype=mixed(dna:1-5,protein:7-10);"),
     "         Data for partition 2 is Protein\n      There are a total of 2 default data divisions\n"
     "      The partition for site 6 is incorrect\n      Error in command \"Format\"\n"},
    {"mixed_character_twice", DataBlock(kTen + "format datatype=mixed(dna:1-6,protein:5-10);"),
     "      Improperly formatted partition (same character found in multiple partitions)\n"
     "      Error when setting parameter \"Datatype\" (2)\n"},
    {"mixed_within_mixed", DataBlock(kTen + "format datatype=mixed(mixed:1-10);"),
     "      Data is Mixed\n      Cannot have mixed datatype within a mixed datatype\n"},
    {"mixed_step_of_one", DataBlock(kTen + "format datatype=mixed(dna:1-10\\1);"),
     "      Improperly formatted partition\n      Error when setting parameter \"Datatype\" (2)\n"},
    {"mixed_step_without_range", DataBlock(kTen + "format datatype=mixed(dna:1\\2);"),
     "      Improperly formatted partition\n"},
    {"mixed_number_in_its_range", DataBlock(kTen + "format datatype=mixed(dna:1-5 3);"),
     "      Character 3 defined more than once\n"},
    {"mixed_too_many_parts", DataBlock(ManyRanges(151)),
     "         Data for partition 150 is Dna\n      A mixed data type may have at most 150 parts\n"},
    {"gap_equals_missing", DataBlock(kTen + "format gap=- missing=-;"),
     "      Missing character matches matching or gap characters\n"
     "      Error when setting parameter \"Missing\" (2)\n"},
    {"missing_equals_gap", DataBlock(kTen + "format missing=? gap=?;"),
     "      Gap character matches matching or missing characters\n"},
    {"matchchar_equals_gap", DataBlock(kTen + "format gap=- matchchar=-;"),
     "      Matching character matches gap or missing characters\n"},
    {"gap_set_to_unset_mark", DataBlock(kTen + "format gap=z;"),
     "      Gap character matches matching or missing characters\n"},
    {"gap_of_two_letters", DataBlock(kTen + "format gap=ab;"), "      Invalid gap argument ab\n"},
    {"missing_of_two_digits", DataBlock(kTen + "format missing=12;"), "      Invalid missing argument 12\n"},
    {"matchchar_of_two_letters", DataBlock(kTen + "format matchchar=xy;"), "      Invalid matchchar argument xy\n"},
    // Matrix
    {"too_many_taxa", DataBlock(kDna24 + "matrix\na ACGT\nb ACGT\nc ACGT\n;"),
     "      Too many taxa in matrix\n      Deleting matrix\n   Error when setting parameter \"MatrixInfo\" (2)\n"},
    {"too_few_taxa", DataBlock(kDna24 + "matrix\na ACGT\n;"),
     "      Problem with number of taxa read in (1 taxa read in, while expecting 2)\n      Deleting matrix\n"
     "   Error in command \"Matrix\"\n"},
    {"no_rows", DataBlock(kDna24 + "matrix\n;"),
     "      Problem with number of taxa read in (0 taxa read in, while expecting 2)\n      Deleting matrix\n"},
    {"no_rows_on_one_line", DataBlock(kDna24 + "matrix;"),
     "      Problem with number of taxa read in (0 taxa read in, while expecting 2)\n      Deleting matrix\n"},
    {"too_few_characters", DataBlock(kDna24 + "matrix\na ACGT\nb ACG\n;"),
     "      Problem with number of characters read in (4 expected for taxon 1, 3 read in)\n      Deleting matrix\n"},
    {"too_many_characters", DataBlock(kDna24 + "matrix\na ACGTA\nb ACGT\n;"),
     "      Problem with number of characters read in (4 expected for taxon 0, 5 read in)\n"},
    {"matchchar_in_first_taxon", DataBlock(kDna24 + "matrix\na .CGT\nb ACGT\n;"),
     "      Matching characters cannot be in first taxon\n      Deleting matrix\n"},
    {"unknown_symbol", DataBlock(kDna24 + "matrix\na ACXT\nb ACGT\n;"),
     "      Unrecognized DNA/RNA character 'X'\n      Error while reading character position 2 (charCode -1)\n"
     "      Deleting matrix\n"},
    {"parenthesis_in_parenthesis", DataBlock(kDna24 + "matrix\na A(C(G)T\nb ACGT\n;"),
     "      Found an inappropriate \"(\"\n      Deleting matrix\n"},
    {"brace_in_brace", DataBlock(kDna24 + "matrix\na A{C{G}T\nb ACGT\n;"),
     "      Found an inappropriate \"{\"\n      Deleting matrix\n"},
    {"missing_in_parentheses", DataBlock(kDna24 + "matrix\na A(C?)GT\nb ACGT\n;"),
     "      A missing or gap symbol ('?') cannot be part of a state set\n      Deleting matrix\n"},
    {"unknown_symbol_in_braces", DataBlock(kDna24 + "matrix\na A{CX}GT\nb ACGT\n;"),
     "      Unrecognized DNA/RNA character 'X'\n      Deleting matrix\n"},
    {"matrix_without_dimensions", DataBlock("matrix\na ACGT\n;"),
     "      Number of taxa and characters needs to be defined before matrix is read\n"},
    {"matrix_outside_block",
     DataBlock(kDna24 + "matrix\na ACGT\nb ACGT\n;") + "matrix\na ACGT\nb ACGT\n;\n",
     "   Must be in data block to read in character matrix\n      Deleting matrix\n", 1},
    {"interleaved_block_in_other_order",
     DataBlock("dimensions ntax=2 nchar=8;\nformat datatype=dna interleave;\nmatrix\na ACGT\nb ACGT\n\nb ACGT\na ACGT\n;"),
     "      Could not find taxon b in correct position in list of taxa\n      Deleting matrix\n"},
    {"interleaved_block_with_unknown_taxon",
     DataBlock("dimensions ntax=2 nchar=8;\nformat datatype=dna interleave;\nmatrix\na ACGT\nb ACGT\nzz ACGT\nb ACGT\n;"),
     "      Could not find taxon zz in list of taxa\n"},
    {"taxon_name_of_100_characters", DataBlock(kDna24 + "matrix\n" + NameOf(100) + " ACGT\nb ACGT\n;"),
     "at most 99\n      Problem adding taxon nnnnnnnnnn"},
    {"continuous_not_a_number",
     DataBlock("dimensions ntax=1 nchar=2;\nformat datatype=continuous;\nmatrix\na 1.5 ?\n;"),
     "      Expecting a number for the continuous character\n      Deleting matrix\n"},
    {"continuous_beyond_its_storage",
     DataBlock("dimensions ntax=1 nchar=2;\nformat datatype=continuous;\nmatrix\na 1 3000000\n;"),
     "      The continuous value 3000000 does not fit the matrix (values lie between -2147483.648 and "
     "2147483.647)\n      Deleting matrix\n"},
    {"interleave_carried_into_the_next_block",
     DataBlock("dimensions ntax=2 nchar=4;\nformat datatype=dna interleave;\nmatrix\na ACGT\nb ACGT\n;") +
         DataBlock("dimensions ntax=2 nchar=8;\nformat datatype=dna;\nmatrix\na ACGT\nACGT\nb ACGT\nACGT\n;"),
     "      Could not find taxon b in list of taxa\n", 1},
};

// The last argument names each test by its entry instead of by its index, so a filter that picks
// one still fits after the table has grown.
INSTANTIATE_TEST_SUITE_P(DataBlock, Refusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase> &info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Matrices of every data type that read
// ---------------------------------------------------------------------------

struct MatrixCase {
    const char *name;
    std::string file;
    std::string expected;
};

std::ostream &operator<<(std::ostream &os, const MatrixCase &c) { return os << c.name; }

class Reads : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(Reads, EndsWithSuccess)
{
    CldResult r = RunFile(GetParam().file);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(HasLines(r.out, GetParam().expected))
        << "expected:\n" << Printable(GetParam().expected) << "\noutput:\n" << Printable(r.out);
    // Compares the matrices read with the data blocks opened, which covers entries with two blocks
    // as well: both numbers must be 2 there.
    EXPECT_EQ(CountOf(r.out, "      Successfully read matrix\n"), CountOf(r.out, "   Reading data block\n")) << r.out;
}

const MatrixCase kReads[] = {
    {"dna", DataBlock("dimensions ntax=3 nchar=6;\nformat datatype=dna gap=- missing=?;\nmatrix\n"
                      "a ACGTRY\nb acgt-?\nc NNNNUU\n;"),
     "      Data is Dna\n      Gaps coded as -\n      Missing data coded as ?\n"
     "      Setting default partition (does not divide up characters).\n"
     "      Taxon 1 -> a\n      Taxon 2 -> b\n      Taxon 3 -> c\n"
     "      Setting output file names to \"d.nex.run<i>.<p/t>\"\n      Successfully read matrix\n"},
    {"dna_interleaved", DataBlock("dimensions ntax=3 nchar=6;\nformat datatype=dna interleave=yes;\nmatrix\n"
                                  "a ACG\nb ACG\nc ACG\n\na TTA\nb TTA\nc TTC\n;"),
     "      Data is Dna\n      Data matrix is interleaved\n"},
    {"rna", DataBlock("dimensions ntax=2 nchar=4;\nformat datatype=rna;\nmatrix\na ACGU\nb ACGT\n;"),
     "      Data is Rna\n"},
    {"rna_interleaved", DataBlock("dimensions ntax=2 nchar=4;\nformat interleave datatype=rna;\nmatrix\n"
                                  "a AC\nb AC\na GU\nb GU\n;"),
     "      Data is Rna\n"},
    {"protein", DataBlock("dimensions ntax=2 nchar=20;\nformat datatype=protein missing=?;\nmatrix\n"
                          "a ARNDCQEGHILKMFPSTWYV\nb arndcqeghilkmfpstwyX\n;"),
     "      Data is Protein\n      Missing data coded as ?\n"},
    {"protein_interleaved", DataBlock("dimensions ntax=2 nchar=6;\nformat datatype=protein interleave=yes;\nmatrix\n"
                                      "a ARN\nb ARN\na DCQ\nb DCX\n;"),
     "      Data is Protein\n      Data matrix is interleaved\n"},
    {"restriction", DataBlock("dimensions ntax=2 nchar=6;\nformat datatype=restriction;\nmatrix\n"
                              "a 010101\nb AABB01\n;"),
     "      Data is Restriction\n"},
    {"restriction_interleaved", DataBlock("dimensions ntax=2 nchar=6;\nformat datatype=restriction interleave;\n"
                                          "matrix\na 010\nb 011\na 101\nb 111\n;"),
     "      Data is Restriction\n"},
    {"standard", DataBlock("dimensions ntax=2 nchar=10;\nformat datatype=standard missing=?;\nmatrix\n"
                           "a 0123456789\nb 01(01){23}?????9\n;"),
     "      Successfully read matrix\n      Matrix  contains polymorphisms, interpreted as ambiguity\n"
     "   Exiting data block\n"},
    {"standard_interleaved", DataBlock("dimensions ntax=2 nchar=4;\nformat datatype=standard interleave;\nmatrix\n"
                                       "a 01\nb 10\na 22\nb 2(1,2)\n;"),
     "      Data is Standard\n"},
    {"continuous", DataBlock("dimensions ntax=2 nchar=3;\nformat datatype=continuous;\nmatrix\n"
                             "a 1.25 - 0.5 3\nb 0.0004 2 -1\n;"),
     "      Data is Continuous\n"},
    {"continuous_interleaved", DataBlock("dimensions ntax=2 nchar=3;\nformat datatype=continuous interleave;\n"
                                         "matrix\na 1.25\nb 2\na 3 4\nb 5 6\n;"),
     "      Data is Continuous\n"},
    {"matchchar", DataBlock("dimensions ntax=2 nchar=4;\nformat datatype=dna matchchar=.;\nmatrix\n"
                            "a ACGT\nb ..A.\n;"),
     "      Matching characters coded as .\n"},
    {"mixed_dna_and_protein",
     DataBlock("dimensions ntax=2 nchar=150;\nformat datatype=mixed(dna:1-100,protein:101-150);\nmatrix\n"
               "a " + std::string(100, 'A') + std::string(50, 'W') + "\nb " + std::string(100, 'C') +
               std::string(50, 'Y') + "\n;"),
     "      Data is Mixed\n         Data for partition 1 is Dna\n         Data for partition 2 is Protein\n"
     "      There are a total of 2 default data divisions\n"
     "      Setting default partition, dividing characters into 2 parts.\n"},
    {"mixed_one_range", DataBlock("dimensions ntax=1 nchar=3;\nformat datatype=mixed(standard:1-.);\nmatrix\na 012\n;"),
     "      Data is Mixed\n         Data for partition 1 is Standard\n"
     "      Setting default partition (does not divide up characters).\n"},
    {"sequential_rows_over_lines",
     DataBlock("dimensions ntax=2 nchar=8;\nformat datatype=dna;\nmatrix\na ACGT\n  ACGT\nb AC\nGT\nAC GT\n;"),
     "      Taxon 1 -> a\n      Taxon 2 -> b\n"},
    {"duplicate_taxon_names", DataBlock("dimensions ntax=2 nchar=2;\nformat datatype=dna;\nmatrix\na AC\nA GT\n;"),
     "      Taxon 1 -> a\n      Taxon 2 -> A\n"},
    {"ten_taxa_numbered_in_two_columns",
     DataBlock("dimensions ntax=10 nchar=1;\nformat datatype=dna;\nmatrix\n"
               "t1 A\nt2 A\nt3 A\nt4 A\nt5 A\nt6 A\nt7 A\nt8 A\nt9 A\nt10 A\n;"),
     "      Taxon  1 -> t1\n      Taxon  2 -> t2\n      Taxon  3 -> t3\n      Taxon  4 -> t4\n"
     "      Taxon  5 -> t5\n      Taxon  6 -> t6\n      Taxon  7 -> t7\n      Taxon  8 -> t8\n"
     "      Taxon  9 -> t9\n      Taxon 10 -> t10\n"},
    {"every_taxon_name_of_99_characters",
     DataBlock("dimensions ntax=2 nchar=1;\nformat datatype=dna;\nmatrix\n" + std::string(99, 'a') + " A\n" +
               std::string(99, 'b') + " C\n;"),
     "      Taxon 2 -> " + std::string(99, 'b') + "\n"},
    {"interleave_switched_off_again",
     DataBlock("dimensions ntax=2 nchar=2;\nformat datatype=dna interleave;\nmatrix\na A\nb A\na C\nb C\n;") +
         DataBlock("dimensions ntax=2 nchar=4;\nformat datatype=dna interleave=no;\nmatrix\na AC\nGT\nb AC\nGT\n;"),
     "      Data matrix is not interleaved\n"},
    {"second_data_block_replaces_the_first",
     DataBlock("dimensions ntax=2 nchar=2;\nformat datatype=dna;\nmatrix\na AC\nb AC\n;") +
         "begin data;\ndimensions ntax=3 nchar=1;\nformat datatype=standard;\nmatrix\nx 0\ny 1\nz 1\n;\nend;\n",
     "   Exiting data block\n      Deleting matrix\n   Reading data block\n      Allocated matrix\n"
     "      Matrix has 3 taxa and 1 characters\n      Data is Standard\n"
     "      Setting default partition (does not divide up characters).\n"
     "      Taxon 1 -> x\n      Taxon 2 -> y\n      Taxon 3 -> z\n"},
};

INSTANTIATE_TEST_SUITE_P(DataBlock, Reads, ::testing::ValuesIn(kReads),
                         [](const ::testing::TestParamInfo<MatrixCase> &info) { return info.param.name; });

TEST(DataBlockRun, FileNameTooLongForTheDefaultNames)
{
    // 93 characters: the name fits the file name field, the name with
    // ".run1.t" does not.
    std::string name = std::string(89, 'f') + ".nex";
    CldResult r = RunFile(DataBlock(kDna24 + "matrix\na ACGT\nb ACGT\n;"), name);
    // The long name costs the default output names but not the matrix: the run warns, reads on and
    // ends with success.
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(HasLines(r.out, "      WARNING: The file name " + name +
                                    " is too long to make the default output file names from;\n"
                                    "      the output file names are left as they were\n"
                                    "      Successfully read matrix\n"))
        << r.out;
    EXPECT_EQ(CountOf(r.out, "Setting output file names"), 0);
}

TEST(DataBlockRun, UnknownCharacterInAMatrixSaysWhere)
{
    // In these literals \x01 must not be followed by a hex digit: the escape takes in all hex
    // digits behind it, so an A or C there would become part of it. The place is told by the last
    // taxon read before the error, so a byte among the states of b is reported as following taxon
    // a.
    struct {
        std::string rows;
        const char *expected;
    } cases[] = {
        {"a\x01 ACGT\nb ACGT\n",
         "      Unknown character \"\\x01\" (ASCII code 1)\n      The error is in the first taxon name\n"
         "      The error is on line 6 of the file \"d.nex\"\n"},
        {"a ACGT\nb AC\x01T\n",
         "      Unknown character \"\\x01\" (ASCII code 1)\n"
         "      The error is in the name of the taxon following taxon a\n"
         "      The error is on line 7 of the file \"d.nex\"\n   Error in command \"Execute\"\n"},
    };
    for (const auto &c : cases) {
        CldResult r = RunFile(DataBlock(kDna24 + "matrix\n" + c.rows + ";"));
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(HasLines(r.out, c.expected)) << Printable(r.out);
    }
    // The byte is in the second line of a, and the last taxon read before it is b, from the first
    // block; the additional line of the message says that the data are interleaved.
    CldResult r = RunFile(DataBlock("dimensions ntax=2 nchar=8;\nformat datatype=dna interleave;\nmatrix\n"
                                    "a ACGT\nb ACGT\na AC\x01T\nb ACGT\n;"));
    EXPECT_TRUE(HasLines(r.out, "      The error is in the name of the taxon following taxon b\n"
                                "      in one of the interleaved data blocks\n"))
        << Printable(r.out);
}

// ---------------------------------------------------------------------------
// The stored data, read in process
// ---------------------------------------------------------------------------

class InProcess : public ::testing::Test {
protected:
    // The program keeps its state in globals, which outlive a test, so each test begins by filling
    // the parameter table, initializing the program and dropping a matrix left by an earlier one.
    // The output of these steps is caught and thrown away, as it would otherwise mix with the test
    // report.
    void SetUp() override
    {
        testing::internal::CaptureStdout();
        FillParameterTable();
        InitializeProgram();
        DeleteMatrix();
        // Interleaving stays on from one data block to the next unless a Format changes it, so an
        // earlier test could otherwise alter how rows are read here.
        isInterleaved = 0;
        testing::internal::GetCapturedStdout();
        dir = MakeTempDir();
    }
    // The matrix belongs to the program, not to the fixture, so it is released here; the text
    // printed about it is dropped.
    void TearDown() override
    {
        testing::internal::CaptureStdout();
        DeleteMatrix();
        testing::internal::GetCapturedStdout();
    }
    // Executes a file of these lines, as the command "execute <file>" does.
    int Execute(const std::string &content, const std::string &name = "d.nex")
    {
        // Kept in the fixture because DefaultFileNamesComeFromTheExecutedFile compares the default
        // names with this path.
        path = WriteFile(dir, name, content);
        std::string command = "execute " + path + ";";
        // ProcessCommand takes a plain char pointer, so the command is copied into a writable
        // buffer that ends in NUL and lives until the call has returned.
        std::vector<char> buffer(command.begin(), command.end());
        buffer.push_back('\0');
        // The kinds of token accepted next are a global too. After a command that failed half way
        // they may still ask for something else, so a new command has to start by setting them
        // back.
        expectedKinds = TokenBit(TK_COMMAND);
        testing::internal::CaptureStdout();
        int status = ProcessCommand(buffer.data());
        // Capturing has to end before the function returns: googletest allows one capture of
        // stdout at a time, and the next call opens another. out holds the text of this call
        // alone.
        out = testing::internal::GetCapturedStdout();
        return status;
    }
    // Hands the lines to the dispatcher one by one, as execute does.
    int Feed(const std::vector<std::string> &lines)
    {
        // The reading state is set at the first call alone, so a later call goes on inside the
        // block where the last one stopped. DefaultFileNamesOfOneRun needs this to change a
        // setting between Format and Matrix.
        if (!fed) {
            expectedKinds = TokenBit(TK_COMMAND);
            inDataBlock = inCladoraBlock = inForeignBlock = 0;
            fed = true;
        }
        testing::internal::CaptureStdout();
        int status = 0;
        for (const std::string &line : lines) {
            std::vector<char> buffer(line.begin(), line.end());
            buffer.push_back('\n');
            buffer.push_back('\0');
            foundNewLine = 1;
            status = ProcessCommand(buffer.data());
            // The lines after a failure are not handed on, and the status returned is that of the
            // failed line.
            if (status != 0)
                break;
        }
        out = testing::internal::GetCapturedStdout();
        return status;
    }
    // The matrix is stored taxon by taxon in one array, and both indexes count from 0. With eight
    // characters, Code(1, 3) is element 11. There is no range check, so callers must keep within
    // the matrix.
    static int Code(int taxon, int character) { return matrix[taxon * numChar + character]; }

    std::string dir, path, out;
    // googletest makes a new fixture object for each test, so this starts as false each time.
    bool fed = false;
};

TEST_F(InProcess, StatesOfDnaCells)
{
    ASSERT_EQ(Execute(DataBlock("dimensions ntax=3 nchar=8;\nformat datatype=dna gap=- missing=? matchchar=.;\n"
                                "matrix\na ACGT(AC){AC}(A,C)-\nb .TU?NRa.\nc {A,G}.....C(GT)\n;")),
              0)
        << out;
    ASSERT_EQ(isMatrixDefined, 1);
    // Each state is one bit, A 1, C 2, G 4 and T 8, and a set is their sum: AC gives 3 in each of
    // its three spellings, R (A or G) 5, N 15, GT 12. U counts as T, and small letters as
    // capitals. A dot takes the cell of the first taxon, whatever it holds, so b ends in a gap as
    // a does, and c repeats 2, 4, 8, 3 and 3.
    const int expected[3][8] = {
        {1, 2, 4, 8, 3, 3, 3, GAP},
        {1, 8, 8, MISSING, 15, 5, 1, GAP},
        {5, 2, 4, 8, 3, 3, 2, 12},
    };
    for (int t = 0; t < 3; t++)
        for (int c = 0; c < 8; c++)
            EXPECT_EQ(Code(t, c), expected[t][c]) << "taxon " << t << " character " << c;
    // The number of states reaches up to the highest one seen and is not a count of different
    // ones: the first character has A and {A,G} and gets 3, as G is the third state. Gaps do not
    // count, so the last character gets its 4 from GT alone.
    const int states[8] = {3, 4, 4, 4, 4, 3, 2, 4};
    // 1 where a column has a gap, a missing cell or a set of states. The second and third
    // characters have single states in all rows and stay 0.
    const int missAmbig[8] = {1, 0, 0, 1, 1, 1, 1, 1};
    for (int c = 0; c < 8; c++) {
        EXPECT_EQ(charInfo[c].numStates, states[c]) << c;
        EXPECT_EQ(charInfo[c].isMissAmbig, missAmbig[c]) << c;
        EXPECT_EQ(charInfo[c].charType, DNA);
        EXPECT_EQ(charInfo[c].partitionId[0], 1);
    }
    EXPECT_EQ(sawPolymorphism, 1);
    for (int t = 0; t < 3; t++)
        EXPECT_EQ(taxaInfo[t].charCount, 8);
    char name[100];
    // Positions in a name list count from 1, so 3 is the last of the three taxa; the return value
    // 0 means that the name was found.
    ASSERT_EQ(GetNameFromList(taxaNames, name, 3), 0);
    EXPECT_STREQ(name, "c");
}

TEST_F(InProcess, ThousandthsOfContinuousValues)
{
    ASSERT_EQ(Execute(DataBlock("dimensions ntax=2 nchar=5;\nformat datatype=continuous matchchar=.;\nmatrix\n"
                                "a - 1.25 0.0004 1.9999 - 0.0009 2147483.647\nb 3 . 7 .\n8\n;")),
              0)
        << out;
    // A value is stored as an int in thousandths, cut off toward zero and not rounded: 1.9999
    // becomes 1999, and 0.0004 and - 0.0009 both become 0. The last value of a is the largest that
    // fits. In row b the dots copy the zeros above them, and the 8 comes from the next line.
    const int expected[2][5] = {{-1250, 0, 1999, 0, 2147483647}, {3000, 0, 7000, 0, 8000}};
    for (int t = 0; t < 2; t++)
        for (int c = 0; c < 5; c++)
            EXPECT_EQ(Code(t, c), expected[t][c]) << "taxon " << t << " character " << c;
    for (int c = 0; c < 5; c++) {
        EXPECT_EQ(charInfo[c].numStates, 0);
        EXPECT_EQ(charInfo[c].isMissAmbig, 0);
    }
}

TEST_F(InProcess, MixedRangesWithStepsAndTheLastCharacter)
{
    ASSERT_EQ(Execute(DataBlock("dimensions ntax=1 nchar=12;\n"
                                "format datatype=mixed(standard:1-10\\3,dna:2-3 5-6 8-9,protein:11-.);\n"
                                "matrix\na 0AC1GT2AC3WV\n;")),
              0)
        << out;
    // The step in 1-10\3 gives 1, 4, 7 and 10 to the standard part, the DNA ranges fill the places
    // between them, and "11-." runs to the last character, 12.
    const int type[12] = {STANDARD, DNA, DNA, STANDARD, DNA, DNA, STANDARD, DNA, DNA, STANDARD, PROTEIN, PROTEIN};
    // Divisions are numbered from 1 in the order of the Format list, while modelParams below is
    // indexed from 0, so division 1 is modelParams[0].
    const int division[12] = {1, 2, 2, 1, 2, 2, 1, 2, 2, 1, 3, 3};
    for (int c = 0; c < 12; c++) {
        EXPECT_EQ(charInfo[c].charType, type[c]) << c;
        EXPECT_EQ(charInfo[c].partitionId[0], division[c]) << c;
    }
    EXPECT_EQ(numDefaultDivisions, 3);
    EXPECT_EQ(numCurrentDivisions, 3);
    EXPECT_EQ(matrixDataType, MIXED);
    EXPECT_EQ(isMixed, 1);
    // States are bits here too: the standard state 1 follows state 0 and has the value 2, and W,
    // eighteenth in the order ARNDCQEGHILKMFPSTWYV, has 2 to the power of 17.
    EXPECT_EQ(Code(0, 3), 2);      // standard 1
    EXPECT_EQ(Code(0, 10), 131072);  // W
    EXPECT_TRUE(HasLines(out, "      There are a total of 3 default data divisions\n")) << out;

    // Each division's model settings take its data type.
    EXPECT_EQ(modelParams[0].dataType, STANDARD);
    EXPECT_EQ(modelParams[0].numModelStates, 10);
    EXPECT_STREQ(modelParams[0].coding, "Variable");
    EXPECT_EQ(modelParams[1].dataType, DNA);
    EXPECT_EQ(modelParams[1].numModelStates, 4);
    EXPECT_STREQ(modelParams[1].coding, "All");
    EXPECT_EQ(modelParams[2].dataType, PROTEIN);
    EXPECT_EQ(modelParams[2].numModelStates, 20);
    // There are three divisions, so the entry after them must not have been given a type.
    EXPECT_EQ(modelParams[3].dataType, -1);
}

TEST_F(InProcess, RestrictionDivisionsCodeNoAbsenceSites)
{
    ASSERT_EQ(Execute(DataBlock("dimensions ntax=1 nchar=4;\nformat datatype=mixed(dna:1-2,restriction:3-4);\n"
                                "matrix\na AC01\n;")),
              0)
        << out;
    EXPECT_EQ(modelParams[1].dataType, RESTRICTION);
    EXPECT_EQ(modelParams[1].numModelStates, 2);
    // The default coding depends on the type of each division, so the two halves of one matrix
    // differ.
    EXPECT_STREQ(modelParams[1].coding, "Noabsencesites");
    EXPECT_STREQ(modelParams[0].coding, "All");
}

TEST_F(InProcess, DefaultFileNamesComeFromTheExecutedFile)
{
    ASSERT_EQ(Execute(DataBlock(kDna24 + "matrix\na ACGT\nb ACGT\n;"), "primates.nex"), 0) << out;
    // The names are built on the path as given to execute, directory included, not on the bare
    // file name. Both tree files of comparetree start as the same file, that of the first run.
    EXPECT_STREQ(sumtParams.fileName, path.c_str());
    EXPECT_STREQ(sumpParams.fileName, path.c_str());
    EXPECT_EQ(std::string(sumpParams.outputName), path + ".stat");
    EXPECT_EQ(std::string(plotParams.fileName), path + ".run1.p");
    EXPECT_EQ(std::string(comparetreeParams.fileName1), path + ".run1.t");
    EXPECT_EQ(std::string(comparetreeParams.fileName2), path + ".run1.t");
    EXPECT_STREQ(chainParams.chainFileName, path.c_str());
    EXPECT_TRUE(HasLines(out, "      Setting output file names to \"" + path + ".run<i>.<p/t>\"\n")) << out;
}

TEST_F(InProcess, DefaultFileNamesOfOneRun)
{
    // Feed does not go through execute, so the name on which the defaults are built has to be put
    // in place by hand, before the matrix is read.
    strcpy(inputFileName, "one.nex");
    ASSERT_EQ(Feed({"begin data;", "dimensions ntax=1 nchar=1;", "format datatype=dna;"}), 0) << out;
    // The default names are made while Matrix is carried out, so the number of runs must be set
    // before that. With one run the ".run1" part is dropped.
    chainParams.numRuns = 1;
    ASSERT_EQ(Feed({"matrix", "a A", ";"}), 0) << out;
    EXPECT_STREQ(plotParams.fileName, "one.nex.p");
    EXPECT_STREQ(comparetreeParams.fileName1, "one.nex.t");
    EXPECT_STREQ(comparetreeParams.fileName2, "one.nex.t");
    EXPECT_STREQ(sumpParams.outputName, "one.nex.stat");
    EXPECT_TRUE(HasLines(out, "      Setting output file names to \"one.nex.<p/t>\"\n")) << out;
}

TEST_F(InProcess, AFailedMatrixLeavesNoMatrix)
{
    const char *bodies[] = {
        "matrix\n;", "matrix;", "matrix\na ACGT\n;", "matrix\na ACGT\nb AC\n;", "matrix\na ACGT\nb ACGT\nc A\n;",
    };
    // The bodies run in one process, so each also checks that the failure before it left the
    // program able to begin a new data block.
    for (const char *body : bodies) {
        SCOPED_TRACE(body);
        EXPECT_EQ(Execute(DataBlock(kDna24 + body)), 1) << out;
        // The flag, the allocation mark and the pointer must agree that there is no matrix, or
        // later code could take it for present.
        EXPECT_EQ(isMatrixDefined, 0);
        EXPECT_EQ(allocFlags[0], 0);
        EXPECT_EQ(matrix, nullptr);
    }
}

TEST_F(InProcess, ASecondFormatKeepsOneDefaultPartition)
{
    ASSERT_EQ(Execute(DataBlock("dimensions ntax=1 nchar=4;\nformat datatype=dna;\n"
                                "format datatype=mixed(dna:1-2,standard:3-4);\nmatrix\na AC01\n;")),
              0)
        << out;
    // The second Format must replace the Default partition of the first, not add to the list.
    // Asking for name 2 returns 1, which means there is none.
    EXPECT_EQ(numDefinedPartitions, 1);
    EXPECT_EQ(numCurrentDivisions, 2);
    char name[100];
    ASSERT_EQ(GetNameFromList(partitionNames, name, 1), 0);
    EXPECT_STREQ(name, "Default");
    EXPECT_EQ(GetNameFromList(partitionNames, name, 2), 1);
    EXPECT_EQ(charInfo[3].charType, STANDARD);
    EXPECT_EQ(charInfo[3].partitionId[0], 2);
}

TEST_F(InProcess, ARefusedDimensionsKeepsTheMatrix)
{
    // The refused Dimensions comes last, after the semicolon has ended a whole matrix. Feed would
    // return 1 for an earlier failure as well, but then the checks below would not find the matrix
    // defined.
    ASSERT_EQ(Feed({"begin data;", "dimensions ntax=2 nchar=4;", "format datatype=dna;", "matrix", "a ACGT",
                    "b ACGT", ";", "dimensions ntax=100000 nchar=100000;"}),
              1);
    EXPECT_EQ(numTaxa, 2);
    EXPECT_EQ(numChar, 4);
    EXPECT_EQ(isMatrixDefined, 1);
    // The T in the last cell of row b, read to show that the stored cells are intact as well as
    // the sizes.
    EXPECT_EQ(Code(1, 3), 8);
}

}  // namespace
