// The user tree through the real program: reading Newick trees, the text
// drawings of showtree, root and deroot, and the refusals of the reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cldrun.h"

namespace {

// Sp and Dash let a drawing be written as column arithmetic: a corner that stands after c columns
// is followed by Dash(58 - c), so the branch of a tip ends at the full width of 59.
std::string Sp(int n) { return std::string(n, ' '); }
std::string Dash(int n) { return std::string(n, '-'); }

// One row of a drawing: three blanks, the 59 columns, a blank, the name.
std::string Row(const std::string &columns, const std::string &name = "")
{
    std::string row = columns;
    // Short rows are filled with blanks, so Row("+") still has 58 of them behind the plus.
    // Anything longer than 59 would be cut without notice, so the pieces of a row must not add up
    // to more: Sp(30) + "/" + Dash(28) is exactly 59.
    row.resize(59, ' ');
    return "   " + row + " " + name + "\n";
}

// The two closing lines of an unrooted drawing, the outgroup at the bottom.
std::string Outgroup(const std::string &name) { return "   |\n   \\" + Dash(58) + " " + name + "\n"; }

// Both titles bring their own blank lines, so the first row of a drawing can be appended directly.
const std::string kUnrooted = "\n   Tree is unrooted:\n\n";
const std::string kRooted = "\n   Tree is rooted:\n\n";

// A data block of DNA over the taxa, then the commands in the private block.
std::string NexusFile(const std::vector<std::string> &taxa, const std::string &commands)
{
    // The number of taxa comes from the list, so the dimensions agree with the matrix rows whether
    // a case has two taxa or five. nchar is fixed and has to match the length of ACGT.
    std::string text = "#NEXUS\nbegin data;\ndimensions ntax=" + std::to_string(taxa.size()) +
                       " nchar=4;\nformat datatype=dna;\nmatrix\n";
    for (const std::string &t : taxa)
        text += t + " ACGT\n";
    // The closing "end;" follows directly, so the commands must finish with a semicolon and a line
    // end. They may also close the private block and open it again, as in ANewMatrixDropsTheTree;
    // this "end;" then closes the second one.
    text += ";\nend;\nbegin cladora;\n" + commands + "end;\n";
    return text;
}

CldResult RunFile(const std::vector<std::string> &taxa, const std::string &commands, bool interactive = false,
                  const std::string &input = "")
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "t.nex", NexusFile(taxa, commands));
    // With -i the input is read at the prompt once the file is done, which lets a test ask about
    // the program's state after a file that failed.
    if (interactive)
        return RunCld({"-i", "t.nex"}, input, dir);
    return RunCld({"t.nex"}, input, dir);
}

// The order gives the taxon numbers that a tree may use instead of names: 3 is C, while 0 and 5
// are out of range.
const std::vector<std::string> kFour = {"A", "B", "C", "D"};

// (A,B,(C,D)) hung at A: the basal node holds the (C,D) group and B.
const std::string kDrawingABCD = Row(Sp(30) + "/" + Dash(28), "D") + Row("/" + Dash(29) + "+") +
                                 Row("|" + Sp(29) + "\\" + Dash(28), "C") + Row("|") + Row("+" + Dash(58), "B") +
                                 Outgroup("A");

// A tree with what the program says and draws for it. The tree stands without "usertree =" and the
// semicolon, which the test adds. The name becomes part of the test's name, so GoogleTest needs it
// to be unique and made of letters, digits and underscores.
struct DrawingCase {
    const char *name;
    std::vector<std::string> taxa;
    const char *tree;
    const char *defining;
    std::string drawing;
};

// GoogleTest prints a parameter through this operator; without it a failing case would be listed
// as raw bytes. It has to stay in the namespace of DrawingCase to be found.
std::ostream &operator<<(std::ostream &os, const DrawingCase &c) { return os << c.name; }

class ShowTreeDrawing : public ::testing::TestWithParam<DrawingCase> {};

TEST_P(ShowTreeDrawing, DrawsTheTreeRowByRow)
{
    const DrawingCase &c = GetParam();
    CldResult r = RunFile(c.taxa, std::string("usertree = ") + c.tree + ";\nshowtree;\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(HasLines(r.out, c.defining)) << r.out;
    // The rows already end their lines, so the added line end asks for a blank line below the
    // drawing.
    EXPECT_TRUE(HasLines(r.out, c.drawing + "\n")) << r.out;
}

// The number of members at the top decides the kind: three, as in (A,B,(C,D)), give an unrooted
// tree, two a rooted one. Depth shares out the width: with two levels of interior nodes they stand
// at columns 0 and 30, with the three of the comb at 0, 20 and 40, which leaves Dash(58), Dash(38)
// and Dash(18) for its tips.
INSTANTIATE_TEST_SUITE_P(
    Trees, ShowTreeDrawing,
    ::testing::Values(
        DrawingCase{"unrooted_group_last", kFour, "(A,B,(C,D))", "      Defining an unrooted user tree\n",
                    kUnrooted + kDrawingABCD},
        // The same unrooted tree written with the group first.
        DrawingCase{"unrooted_group_first", kFour, "((A,B),C,D)", "      Defining an unrooted user tree\n",
                    kUnrooted + kDrawingABCD},
        // Taxa by number; the labels are the taxon names.
        DrawingCase{"unrooted_by_number", kFour, "(1,2,(3,4))", "      Defining an unrooted user tree\n",
                    kUnrooted + kDrawingABCD},
        // Three taxa at the top: the tree of three taxa has one interior node.
        DrawingCase{"unrooted_three_taxa", {"A", "B", "C"}, "(A,B,C)", "      Defining an unrooted user tree\n",
                    kUnrooted + Row("/" + Dash(58), "C") + Row("|") + Row("+" + Dash(58), "B") + Outgroup("A")},
        DrawingCase{"unrooted_five_taxa",
                    {"A", "B", "C", "D", "E"},
                    "(A,(B,C),(D,E))",
                    "      Defining an unrooted user tree\n",
                    kUnrooted + Row(Sp(30) + "/" + Dash(28), "E") + Row("/" + Dash(29) + "+") +
                        Row("|" + Sp(29) + "\\" + Dash(28), "D") + Row("|") +
                        Row("|" + Sp(29) + "/" + Dash(28), "B") + Row("+" + Dash(29) + "+") +
                        Row("|" + Sp(29) + "\\" + Dash(28), "C") + Outgroup("A")},
        DrawingCase{"rooted_balanced", kFour, "((A,B),(C,D))", "      Defining a rooted user tree\n",
                    kRooted + Row(Sp(30) + "/" + Dash(28), "A") + Row("/" + Dash(29) + "+") +
                        Row("|" + Sp(29) + "\\" + Dash(28), "B") + Row("+") +
                        Row("|" + Sp(29) + "/" + Dash(28), "C") + Row("\\" + Dash(29) + "+") +
                        Row(Sp(30) + "\\" + Dash(28), "D")},
        DrawingCase{"rooted_comb", kFour, "(((A,B),C),D)", "      Defining a rooted user tree\n",
                    kRooted + Row(Sp(40) + "/" + Dash(18), "A") + Row(Sp(20) + "/" + Dash(19) + "+") +
                        Row("/" + Dash(19) + "+" + Sp(19) + "\\" + Dash(18), "B") + Row("|" + Sp(19) + "|") +
                        Row("+" + Sp(19) + "\\" + Dash(38), "C") + Row("|") + Row("\\" + Dash(58), "D")},
        DrawingCase{"rooted_two_taxa", {"A", "B"}, "(A,B)", "      Defining a rooted user tree\n",
                    kRooted + Row("/" + Dash(58), "A") + Row("+") + Row("\\" + Dash(58), "B")}),
    [](const ::testing::TestParamInfo<DrawingCase> &info) { return std::string(info.param.name); });

// Names match without regard to case but are drawn as the tree spells them, so a, b and d stay
// small although the matrix has capitals. Taxon 3 is not spelled in the tree, and its label C
// comes from the matrix.
TEST(UserTree, NamesInAnyCaseAreKeptAsWritten)
{
    CldResult r = RunFile(kFour, "usertree = (a,b,(3,d));\nshowtree;\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(HasLines(r.out, Row(Sp(30) + "/" + Dash(28), "d") + Row("/" + Dash(29) + "+") +
                                    Row("|" + Sp(29) + "\\" + Dash(28), "C") + Row("|") +
                                    Row("+" + Dash(58), "b") + Outgroup("a")))
        << r.out;
}

TEST(UserTree, RootThenDerootRedrawsTheTree)
{
    // The second root and the last deroot find nothing to do. The status of 0 shows that this is
    // reported and not treated as an error.
    CldResult r = RunFile(kFour, "usertree = (A,B,(C,D));\nroot;\nshowtree;\nroot;\nderoot;\nshowtree;\nderoot;\n");
    EXPECT_EQ(r.status, 0) << r.out;
    // The new root makes A a tip beside the ingroup, which adds a level to the drawing: the root
    // stands at column 0, the ingroup at 20 and the group of C and D at 40.
    std::string rooted = kRooted + Row("/" + Dash(58), "A") + Row("|") +
                         Row("+" + Sp(39) + "/" + Dash(18), "D") + Row("|" + Sp(19) + "/" + Dash(19) + "+") +
                         Row("\\" + Dash(19) + "+" + Sp(19) + "\\" + Dash(18), "C") + Row(Sp(20) + "|") +
                         Row(Sp(20) + "\\" + Dash(38), "B") + "\n";
    // The expected text follows the order of the commands. The last drawing is the constant used
    // for the tree as first read, so deroot must bring back the order of the branches as well as
    // the shape.
    EXPECT_TRUE(HasLines(r.out, "      Rooting user tree midway between the outgroup (A) and the ingroup\n" + rooted +
                                    "      Tree is already rooted\n      Derooting user tree\n" + kUnrooted +
                                    kDrawingABCD + "\n      Tree is already unrooted\n"))
        << r.out;
}

TEST(UserTree, CommandsWithoutATree)
{
    // Without a tree showtree reports this and the file goes on to root, whose failure gives the
    // status of 1. ANewMatrixDropsTheTree ends in the same showtree message with a status of 0.
    CldResult r = RunFile(kFour, "showtree;\nroot;\n");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(HasLines(r.out, "      A user tree has not been defined\n   No tree in memory\n")) << r.out;

    // A run of its own, so that the status can be put down to deroot alone.
    r = RunFile(kFour, "deroot;\n");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(HasLines(r.out, "   No tree in memory\n")) << r.out;
}

TEST(UserTree, NeedsAMatrix)
{
    std::string dir = MakeTempDir();
    // Written out by hand because NexusFile puts a matrix in front of the commands.
    WriteFile(dir, "t.nex", "#NEXUS\nbegin cladora;\nusertree = (A,B);\nend;\n");
    CldResult r = RunCld({"t.nex"}, "", dir);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(HasLines(r.out, "      A matrix must be specified before a user tree can be defined\n")) << r.out;
}

// The message is held with its leading blanks and line ends, since the layout differs: those
// marked ERROR follow a blank line and have three blanks, the others have six.
struct RefusalCase {
    const char *name;
    const char *tree;
    const char *message;
};

std::ostream &operator<<(std::ostream &os, const RefusalCase &c) { return os << c.name; }

class UserTreeRefusal : public ::testing::TestWithParam<RefusalCase> {};

// Each refused tree leaves no user tree behind: the prompt that follows the
// file finds none to draw.
TEST_P(UserTreeRefusal, RefusesWithItsMessageAndKeepsNoTree)
{
    const RefusalCase &c = GetParam();
    CldResult r = RunFile(kFour, std::string("usertree = ") + c.tree + ";\n", true, "showtree\nquit\n");
    EXPECT_TRUE(HasLines(r.out, c.message)) << r.out;
    EXPECT_TRUE(HasLines(r.out, "   Error in command \"Execute\"\n")) << r.out;
    // At the prompt this message is indented by three blanks, against six when showtree runs from
    // a file.
    EXPECT_TRUE(HasLines(r.out, "Cladora > showtree\n\n   A user tree has not been defined\n")) << r.out;
    // The text is the common start of "Defining an unrooted" and "Defining a rooted", so a refused
    // tree may not be announced as either kind.
    EXPECT_EQ(CountOf(r.out, "Defining a"), 0) << r.out;
}

// Three members are allowed at the top but not inside a group. (A,B,C) is well formed and fails
// here just because the matrix has a fourth taxon. Names and numbers count as the same taxon: a
// repeats A whatever its case, and 1 repeats A by number. Doubled parentheses make an outer group
// whose one member is the group (C,D).
INSTANTIATE_TEST_SUITE_P(
    Trees, UserTreeRefusal,
    ::testing::Values(
        RefusalCase{"polytomy_inside", "((A,B,C),D)", "      Tree is not bifurcating\n"},
        RefusalCase{"four_at_the_top", "(A,B,C,D)", "      Tree is not bifurcating\n"},
        RefusalCase{"group_as_fourth_member", "(A,B,C,(D))", "\n   ERROR: Tree is not bifurcating\n"},
        RefusalCase{"group_of_one_tip", "((A),B,(C,D))", "      A group of the user tree has only one member\n"},
        RefusalCase{"group_of_one_last", "(A,B,(C),D)", "      A group of the user tree has only one member\n"},
        RefusalCase{"doubled_parentheses", "(A,B,((C,D)))", "      A group of the user tree has only one member\n"},
        RefusalCase{"missing_taxon", "(A,B,C)",
                    "      Taxon D is missing from the user tree; a user tree must hold all taxa\n"},
        RefusalCase{"unknown_taxon", "(A,B,(C,X))", "      Could not find taxon X in list of taxa\n"},
        RefusalCase{"name_twice", "(A,B,(C,a))", "      Taxon name a already used in tree\n"},
        RefusalCase{"number_twice", "(A,1,(C,D))", "      Taxon name 1 has already been used in tree\n"},
        RefusalCase{"number_zero", "(0,B,(C,D))", "      Taxon number is out of range\n"},
        RefusalCase{"number_too_large", "(A,B,(C,5))", "      Taxon number is out of range\n"},
        RefusalCase{"unclosed", "((A,B),(C,D)", "\n   ERROR: Something wrong with user tree\n"}),
    [](const ::testing::TestParamInfo<RefusalCase> &info) { return std::string(info.param.name); });

TEST(UserTree, ALaterTreeReplacesTheFirst)
{
    // The first tree is rooted and the second unrooted, so a drawing left over from the first
    // could not pass.
    CldResult r = RunFile(kFour, "usertree = ((A,B),(C,D));\nusertree = (A,B,(C,D));\nshowtree;\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(HasLines(r.out, "      Defining an unrooted user tree\n" + kUnrooted + kDrawingABCD)) << r.out;
    EXPECT_EQ(CountOf(r.out, "WARNING: Memory"), 0) << r.out;
}

TEST(UserTree, ANewMatrixDropsTheTree)
{
    // The commands leave the private block, give a second matrix and enter the block again. That
    // matrix repeats the first one exactly, so the tree is dropped because a matrix was read, not
    // because the taxa changed.
    CldResult r = RunFile(kFour, "usertree = (A,B,(C,D));\nend;\nbegin data;\ndimensions ntax=4 nchar=4;\n"
                                 "format datatype=dna;\nmatrix\nA ACGT\nB ACGT\nC ACGT\nD ACGT\n;\nend;\n"
                                 "begin cladora;\nshowtree;\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(HasLines(r.out, "   Deleting matrix\n")) << r.out;
    EXPECT_TRUE(HasLines(r.out, "      A user tree has not been defined\n")) << r.out;
}

}  // namespace
