// The stored user tree, read in this process: where the reader puts each
// branch length, and that root and deroot keep every branch.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "mcmc/mcmc.h"
#include "shell/shell.h"

namespace {

// Hands the lines, with their line ends, to the dispatcher as a command
// file would, with the program's output captured.
std::string Dispatch(const std::vector<std::string> &lines)
{
    static char buffer[CMD_STRING_LENGTH];
    testing::internal::CaptureStdout();
    expectedKinds = TokenBit(TK_COMMAND);
    for (const std::string &line : lines) {
        strcpy(buffer, (line + "\n").c_str());
        if (ProcessCommand(buffer) != 0)
            expectedKinds = TokenBit(TK_COMMAND);
    }
    return testing::internal::GetCapturedStdout();
}

class UserTreeLengths : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FillParameterTable();
        testing::internal::CaptureStdout();
        InitializeProgram();
        testing::internal::GetCapturedStdout();
    }

    // A fresh matrix of four taxa, read from a file as the program reads one.
    void SetUp() override
    {
        std::string dir = MakeTempDir();
        std::string path = WriteFile(dir, "four.nex",
                                     "#NEXUS\nbegin data;\ndimensions ntax=4 nchar=4;\nformat datatype=dna;\n"
                                     "matrix\nA ACGT\nB ACGT\nC ACGT\nD ACGT\n;\nend;\n");
        Dispatch({"execute " + path + ";"});
        ASSERT_EQ(isMatrixDefined, 1);
    }
};

unsigned TipsBelow(const TreeNode *p)
{
    if (p->left == nullptr && p->right == nullptr)
        return 1u << p->index;
    unsigned m = 0;
    if (p->left != nullptr)
        m |= TipsBelow(p->left);
    if (p->right != nullptr)
        m |= TipsBelow(p->right);
    return m;
}

// The branches of the user tree as splits of its four taxa (named by the
// side without A), with their lengths; the two branches at the root of a
// rooted tree make one split.
std::map<unsigned, double> Splits()
{
    std::map<unsigned, double> splits;
    for (int i = 0; i < userTree->nNodes; i++) {
        const TreeNode *p = userTree->allDownPass[i];
        if (p->anc == nullptr)
            continue;
        unsigned m = TipsBelow(p);
        if (m & 1u)
            m = 15u & ~m;
        if (m != 0 && m != 15u)
            splits[m] += p->length;
    }
    return splits;
}

void ExpectSplits(const std::map<unsigned, double> &expected)
{
    std::map<unsigned, double> got = Splits();
    ASSERT_EQ(got.size(), expected.size());
    for (const auto &[mask, length] : expected) {
        ASSERT_TRUE(got.count(mask)) << "split " << mask;
        EXPECT_NEAR(got.at(mask), length, 1e-12) << "split " << mask;
    }
}

constexpr unsigned B = 2, C = 4, D = 8;

TEST_F(UserTreeLengths, LengthsOfTipsGroupsAndTheMemberPlacedOnTop)
{
    struct Case {
        const char *tree;
        std::map<unsigned, double> splits;
    };
    for (const Case &c : {
             // a length after a group's ")" belongs to the group
             Case{"(A:0.1,B:0.2,(C:0.3,D:0.4):0.5)", {{B | C | D, 0.1}, {B, 0.2}, {C, 0.3}, {D, 0.4}, {C | D, 0.5}}},
             // the third member is placed above the first two; its length
             // belongs to its own branch
             Case{"((A:0.1,B:0.2):0.5,C:0.3,D:0.4)", {{B | C | D, 0.1}, {B, 0.2}, {C, 0.3}, {D, 0.4}, {C | D, 0.5}}},
             Case{"(B:0.2,(C:0.3,D:0.4):0.5,A:0.1)", {{B | C | D, 0.1}, {B, 0.2}, {C, 0.3}, {D, 0.4}, {C | D, 0.5}}},
         }) {
        std::string out = Dispatch({std::string("usertree = ") + c.tree + ";"});
        ASSERT_EQ(isUserTreeDefined, 1) << c.tree << out;
        EXPECT_EQ(userTree->isRooted, 0);
        EXPECT_EQ(userTreeHasBrlens, 1);
        EXPECT_EQ(userTree->root->index, 0) << "hung at the outgroup";
        ExpectSplits(c.splits);
    }
}

TEST_F(UserTreeLengths, RootedTreeLengthsAndNumbering)
{
    Dispatch({"usertree = ((A:1,B:2):3,(C:4,D:5):6);"});
    ASSERT_EQ(isUserTreeDefined, 1);
    EXPECT_EQ(userTree->isRooted, 1);
    EXPECT_EQ(userTree->nNodes, 8);
    EXPECT_EQ(userTree->nIntNodes, 3);
    TreeNode *top = userTree->root->left;
    EXPECT_EQ(top->length, 0.0);
    EXPECT_EQ(top->left->length, 3.0);
    EXPECT_EQ(top->right->length, 6.0);
    // Interior nodes from the number of taxa up, in post order; the root last.
    EXPECT_EQ(top->left->index, 4);
    EXPECT_EQ(top->right->index, 5);
    EXPECT_EQ(top->index, 6);
    EXPECT_EQ(userTree->root->index, 7);
    ExpectSplits({{B | C | D, 1.0}, {B, 2.0}, {C, 4.0}, {D, 5.0}, {C | D, 9.0}});
    Dispatch({"usertree = ((A,B),(C,D));"});
    EXPECT_EQ(userTreeHasBrlens, 0);
}

TEST_F(UserTreeLengths, RootAndDerootKeepEveryBranch)
{
    Dispatch({"usertree = (A:0.1,B:0.2,(C:0.3,D:0.4):0.5);"});
    const std::map<unsigned, double> unrooted = {{B | C | D, 0.1}, {B, 0.2}, {C, 0.3}, {D, 0.4}, {C | D, 0.5}};
    for (int round = 0; round < 2; round++) {
        std::string out = Dispatch({"root;"});
        EXPECT_EQ(out, "   Rooting user tree midway between the outgroup (A) and the ingroup\n");
        ASSERT_EQ(userTree->isRooted, 1);
        EXPECT_EQ(userTree->nNodes, 8);
        TreeNode *top = userTree->root->left;
        EXPECT_EQ(top->left->index, 0);
        EXPECT_DOUBLE_EQ(top->left->length, 0.05);
        EXPECT_DOUBLE_EQ(top->right->length, 0.05);
        ExpectSplits(unrooted);

        out = Dispatch({"deroot;"});
        EXPECT_EQ(out, "   Derooting user tree\n");
        ASSERT_EQ(userTree->isRooted, 0);
        EXPECT_EQ(userTree->nNodes, 6);
        EXPECT_EQ(userTree->root->index, 0);
        ExpectSplits(unrooted);
    }
}

TEST_F(UserTreeLengths, DerootOfARootedTreeJoinsTheTwoRootBranches)
{
    Dispatch({"usertree = ((A:1,B:2):3,(C:4,D:5):6);", "deroot;"});
    ASSERT_EQ(userTree->isRooted, 0);
    EXPECT_EQ(userTree->nNodes, 6);
    EXPECT_EQ(userTree->nIntNodes, 2);
    EXPECT_EQ(userTree->root->index, 0);
    EXPECT_EQ(userTree->root->length, 0.0);
    ExpectSplits({{B | C | D, 1.0}, {B, 2.0}, {C, 4.0}, {D, 5.0}, {C | D, 9.0}});
    for (int i = 0; i < userTree->nNodes; i++)
        EXPECT_EQ(userTree->nodes[i].memoryIndex, i);
}

TEST_F(UserTreeLengths, NodeListingShowsNumbersLinksAndLengths)
{
    Dispatch({"usertree = (A:0.1,B:0.2,(C:0.3,D:0.4):0.5);"});
    testing::internal::CaptureStdout();
    PrintTreeNodes(userTree->root, 2, userTree->isRooted);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "     N 0 (l=4 r=-1 a=-1) (A) \n"
              "       N 4 (l=5 r=1 a=0) 0.100000000000000 \n"
              "         N 5 (l=3 r=2 a=4) 0.500000000000000 \n"
              "           N 3 (l=-1 r=-1 a=5) 0.400000000000000 (D) \n"
              "           N 2 (l=-1 r=-1 a=5) 0.300000000000000 (C) \n"
              "         N 1 (l=-1 r=-1 a=4) 0.200000000000000 (B) \n");

    // Width 0 still prints the one blank of "%*c".
    Dispatch({"usertree = ((A:1,B:2):3,(C:4,D:5):6);"});
    testing::internal::CaptureStdout();
    PrintTreeNodes(userTree->root, 0, userTree->isRooted);
    std::string listing = testing::internal::GetCapturedStdout();
    EXPECT_EQ(listing.substr(0, listing.find("(A)")),
              "    N 7 (l=6 r=-1 a=-1) X.XXXXXX depth=0.000000000000000\n"
              "     N 6 (l=4 r=5 a=7) X.XXXXXX depth=0.000000000000000\n"
              "       N 4 (l=0 r=1 a=6) 3.000000000000000 depth=0.000000000000000\n"
              "         N 0 (l=-1 r=-1 a=4) 1.000000000000000 ");
}

}  // namespace
