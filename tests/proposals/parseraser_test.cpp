// The parsimony eraser: its exhaustive search over the 945 topologies of a
// piece, the scratch copies of the piece, the set that stands for the rest of
// the tree, the counts of pieces, the refusal below seven taxa, and the move
// alone sampling the uniform topology and exponential branch-length priors
// through a whole run without data, measured by the Fitch lengths of its
// trees against the exact law over all 10,395 eight-taxon trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mcmc/tree_fixture.h"
#include "proposals/movechain.h"
#include "proposals/rowrun.h"

namespace {

#ifndef CLD_SANITIZED
#define CLD_SANITIZED 0
#endif

const char *const kEraserName = "(topology and branch lengths) with parsimony eraser 1";
const std::string kPriors = "prset statefreqpr=fixed(equal) brlenspr=unconstrained:exponential(2);";

// ---------------------------------------------------------------------------
// Fixtures and an independent Fitch count
// ---------------------------------------------------------------------------
std::string FixtureText(const std::string &name)
{
    return ReadFileText(std::string(CLD_TEST_DATA) + "/proposals/" + name);
}

// The rows of a fixture's matrix, in taxon order.
std::vector<std::string> MatrixRows(const std::string &nexus)
{
    std::istringstream in(nexus);
    std::string line;
    std::vector<std::string> rows;
    bool inMatrix = false;
    while (std::getline(in, line)) {
        if (line == "matrix") {
            inMatrix = true;
        } else if (line == ";") {
            inMatrix = false;
        } else if (inMatrix) {
            std::istringstream fields(line);
            std::string name, row;
            fields >> name >> row;
            rows.push_back(row);
        }
    }
    return rows;
}

std::string Nexus(const std::vector<std::string> &rows)
{
    std::string s = "#NEXUS\nbegin data;\ndimensions ntax=" + std::to_string(rows.size()) +
                    " nchar=" + std::to_string(rows[0].size()) + ";\nformat datatype=dna missing=?;\nmatrix\n";
    for (size_t i = 0; i < rows.size(); i++)
        s += "T" + std::to_string(i + 1) + " " + rows[i] + "\n";
    return s + ";\nend;\n";
}

unsigned StateBits(char c)
{
    switch (c) {
    case 'A': return 1u;
    case 'C': return 2u;
    case 'G': return 4u;
    case 'T': return 8u;
    default: return 15u;
    }
}

// The Fitch length of a tree given by the children of each node: every site
// of the rows, the nodes' sets combined child after child.
struct FitchCounter {
    const std::vector<std::string> &rows;
    int length = 0;
    int site = 0;
    unsigned Combine(unsigned a, unsigned b)
    {
        if ((a & b) != 0)
            return a & b;
        length++;
        return a | b;
    }
    unsigned Tip(int taxon) { return StateBits(rows[(size_t)taxon][(size_t)site]); }
};

// The Fitch length of a Newick text of the tree file (taxa numbered from 1).
class NewickFitch {
public:
    NewickFitch(const std::string &text, const std::vector<std::string> &rows) : s_(text), c_{rows} {}
    int Length()
    {
        for (c_.site = 0; c_.site < (int)c_.rows[0].size(); c_.site++) {
            pos_ = 0;
            Node();
        }
        return c_.length;
    }

private:
    unsigned Node()
    {
        unsigned set;
        if (s_[pos_] == '(') {
            pos_++;
            set = Node();
            while (s_[pos_] == ',') {
                pos_++;
                set = c_.Combine(set, Node());
            }
            pos_++;      // ')'
        } else {
            size_t end = s_.find_first_of(",):", pos_);
            set = c_.Tip(std::stoi(s_.substr(pos_, end - pos_)) - 1);
            pos_ = end;
        }
        if (pos_ < s_.size() && s_[pos_] == ':')
            pos_ = s_.find_first_of(",)", pos_);
        return set;
    }
    std::string s_;
    size_t pos_ = 0;
    FitchCounter c_;
};

// The Fitch length of a chain tree (tips by taxon number).
int TreeFitch(const Tree *t, const std::vector<std::string> &rows)
{
    FitchCounter c{rows};
    std::function<unsigned(const TreeNode *)> down = [&](const TreeNode *p) -> unsigned {
        if (p->left == nullptr)
            return c.Tip(p->index);
        return c.Combine(down(p->left), down(p->right));
    };
    for (c.site = 0; c.site < (int)rows[0].size(); c.site++)
        c.Combine(down(t->root->left), c.Tip(t->root->index));
    return c.length;
}

// The exact mean Fitch length of a fixture under uniform topologies, from
// fitch_oracle.txt (tests/proposals/fitch_oracle.py enumerates the 10,395
// trees).
double OracleMean(const std::string &fixture)
{
    std::ifstream in(std::string(CLD_SOURCE_DIR) + "/tests/proposals/fitch_oracle.txt");
    std::string word, name;
    bool inFixture = false;
    while (in >> word) {
        if (word == "fixture") {
            in >> name;
            inFixture = name == fixture;
        } else if (word == "mean" && inFixture) {
            double mean;
            in >> mean;
            return mean;
        }
    }
    return NAN;
}

// ---------------------------------------------------------------------------
// A chain with parsimony sets, set up in process as mcmc does
// ---------------------------------------------------------------------------
// The moves in use come before the likelihood slots, the parsimony matrix,
// the tip states and the sets; the eraser's divisions need sets.
struct EraserChain : MoveChain {
    int ownChainId[1] = {0};
    EraserChain(const std::string &data, int seed = 99) : MoveChain(data, kPriors, seed)
    {
        if (!ok)
            return;
        for (int d = 0; d < numCurrentDivisions; d++)
            modelInfo[d].parsSetsNeeded = 1;
        testing::internal::CaptureStdout();
        ok = SetLikeFunctions() == 0 && CreateParsMatrix() == 0 && SetupTermState() == 0 &&
             InitTermCondLikes() == 0 && InitParsSets() == 0;
        out += testing::internal::GetCapturedStdout();
        chainId = ownChainId;
    }
    ~EraserChain() { chainId = nullptr; }
    static Param *Topology() { return OfKind(P_TOPOLOGY); }
    static Tree *Current() { return GetTree(Topology(), 0, curState[0]); }
    static Tree *Other() { return GetTree(Topology(), 0, 1 - curState[0]); }
};

TreeNode *TopOfPiece(Tree *t)
{
    for (int i = 0; i < t->nIntNodes; i++) {
        TreeNode *p = t->intDownPass[i];
        if (p->marked == 1 && p->anc->marked != 1)
            return p;
    }
    return nullptr;
}

void MarkIndices(Tree *t, const std::set<int> &indices)
{
    for (int i = 0; i < t->nNodes; i++)
        t->nodes[i].marked = indices.count(t->nodes[i].index) ? 1 : 0;
}

std::set<int> MarkedIndices(const Tree *t)
{
    std::set<int> s;
    for (int i = 0; i < t->nNodes; i++)
        if (t->allDownPass[i]->marked == 1)
            s.insert(t->allDownPass[i]->index);
    return s;
}

// The nodes whose branch changed length between two copies of a tree.
std::set<int> ChangedBranches(const Tree *before, const Tree *after)
{
    std::map<int, double> old;
    for (int i = 0; i < before->nNodes; i++)
        old[before->nodes[i].index] = before->nodes[i].length;
    std::set<int> changed;
    for (int i = 0; i < after->nNodes; i++) {
        const TreeNode *p = &after->nodes[i];
        if (p->anc != nullptr && p->length != old[p->index])
            changed.insert(p->index);
    }
    return changed;
}

// The scratch copy of t's marked piece with the rest of the tree's set at its
// root tip, and the storage of a search over it.
struct Piece {
    Tree *sub = AllocateTree(7, 0);
    std::vector<TreeNode *> block;
    TreeInfo info{};
    double length = 0.0;       // the piece's parsimony length as it stands
    Piece(Tree *t, bool partsLeftChildRule = false) : block((size_t)t->nNodes)
    {
        info.leaf = block.data();
        info.vertex = block.data() + (t->nNodes - t->nIntNodes);
        CopySubtreeToTree(t, sub);
        FitchDownPassAll(t, 0);
        TreeNode *top = TopOfPiece(t);
        if (partsLeftChildRule) {
            // The set of top's ancestor from its ancestor's and its left child's.
            std::set<int> piece = MarkedIndices(t);
            FitchDownPassFromNode(t, top->anc, 0);
            MarkIndices(t, piece);
        } else {
            FitchDownPassOutsidePiece(t, top, 0);
        }
        length = GetParsimonyLength(sub, 0);
        info.warp = 0.2;
        info.minScore = length;
    }
    ~Piece() { FreeTree(sub); }
    // The search over every topology; the sum of their weights.
    double Weights()
    {
        info.totalProb = 0.0;
        info.stopProb = -1.0;
        ExhaustiveParsimonySearchStart(sub, 0, &info);
        return info.totalProb;
    }
};

// The piece's topology: the clade of every interior node below its root tip,
// over the chain indices of its seven leaves.
std::vector<std::set<int>> PieceTopology(const Tree *sub)
{
    std::function<std::set<int>(const TreeNode *)> leaves = [&](const TreeNode *p) -> std::set<int> {
        if (p->left == nullptr)
            return {p->index};
        std::set<int> a = leaves(p->left), b = leaves(p->right);
        a.insert(b.begin(), b.end());
        return a;
    };
    std::vector<std::set<int>> clades;
    for (int i = 0; i < sub->nIntNodes; i++)
        clades.push_back(leaves(sub->intDownPass[i]));
    std::sort(clades.begin(), clades.end());
    return clades;
}

// A whole tree's links and lengths by node index.
struct TreeShape {
    std::map<int, std::pair<int, double>> ancAndLength;
    explicit TreeShape(const Tree *t)
    {
        for (int i = 0; i < t->nNodes; i++) {
            const TreeNode *p = &t->nodes[i];
            ancAndLength[p->index] = {p->anc == nullptr ? -1 : p->anc->index, p->length};
        }
    }
};

std::vector<std::string> ConstantRows(int ntax)
{
    return std::vector<std::string>((size_t)ntax, "ACGTACGTAC");
}

// ---------------------------------------------------------------------------
// The exhaustive search
// ---------------------------------------------------------------------------

// With every topology equally long (constant sites) each of the 945 weighs 1,
// and a draw u picks the topology at which the running sum reaches 945 u: on
// a grid of u, one in each 945th, every topology comes out exactly once.
TEST(ExhaustiveParsimonySearch, EqualLengthsWeighAndDrawEveryTopologyAlike)
{
    EraserChain c(Nexus(ConstantRows(8)));
    ASSERT_TRUE(c.ok) << c.out;
    Tree *t = EraserChain::Current();
    int seed = 5, n = 0;
    ASSERT_EQ(GetRandomEmbeddedSubtree(t, 7, &seed, &n), 0);
    Piece piece(t);
    EXPECT_EQ(piece.length, 0.0);
    EXPECT_EQ(piece.Weights(), 945.0);
    std::set<std::vector<std::set<int>>> drawn;
    for (int k = 0; k < 945; k++) {
        CopySubtreeToTree(t, piece.sub);
        piece.info.totalProb = 0.0;
        piece.info.stopProb = k + 0.5;
        ExhaustiveParsimonySearchStart(piece.sub, 0, &piece.info);
        EXPECT_EQ(piece.info.totalProb, k + 1.0);
        std::vector<std::set<int>> topology = PieceTopology(piece.sub);
        ASSERT_EQ(topology.size(), 5u);
        EXPECT_EQ(std::max_element(topology.begin(), topology.end(),
                                   [](const std::set<int> &a, const std::set<int> &b) { return a.size() < b.size(); })
                      ->size(),
                  6u);       // the top holds the six terminals
        drawn.insert(topology);
    }
    EXPECT_EQ(drawn.size(), 945u);
}

// The score of a drawn topology is the Fitch length of the whole tree with
// that topology put in, less a constant: the parts below the terminals and
// the rest of the tree, whose set the root tip carries. So the weights are
// those of whole trees, the same for the piece before and after a move.
// Taking top's ancestor's set from its left child instead (which is top
// itself when top hangs on the left) lets the piece count itself in the rest.
struct OutsideCase {
    const char *name;
    bool partsLeftChildRule;
};

class PieceScores : public ::testing::TestWithParam<OutsideCase> {};

TEST_P(PieceScores, DifferFromTheWholeTreesLengthByAConstant)
{
    const std::vector<std::string> rows = MatrixRows(FixtureText("fitch8_signal.nex"));
    EraserChain c(Nexus(rows));
    ASSERT_TRUE(c.ok) << c.out;
    Tree *t = EraserChain::Current();
    Tree *whole = EraserChain::Other();
    int piecesOnTheLeft = 0, constantOnTheLeft = 0;
    // Every tip in turn as the calculation root, so that some pieces hang
    // below the basal node.
    for (int seed = 1; seed <= 48; seed++) {
        ASSERT_EQ(MoveCalculationRoot(t, seed % 8), 0);
        int s = seed, n = 0;
        ASSERT_EQ(GetRandomEmbeddedSubtree(t, 7, &s, &n), 0);
        TreeNode *top = TopOfPiece(t);
        const bool onTheLeft = top->anc->anc != nullptr && top->anc->left == top;
        Piece piece(t, GetParam().partsLeftChildRule);
        const double W = piece.Weights();
        std::set<double> differences;
        for (int k = 0; k < 30; k++) {
            CopySubtreeToTree(t, piece.sub);
            piece.info.totalProb = 0.0;
            piece.info.stopProb = (k + 0.5) / 30.0 * W;
            ExhaustiveParsimonySearchStart(piece.sub, 0, &piece.info);
            CopyTreeToTree(whole, t);
            CopySubtreeBackToTree(piece.sub, whole);
            FillTreeDownPass(whole);
            differences.insert(TreeFitch(whole, rows) - piece.info.curScore);
        }
        if (onTheLeft) {
            piecesOnTheLeft++;
            constantOnTheLeft += differences.size() == 1 ? 1 : 0;
        }
        if (!GetParam().partsLeftChildRule || !onTheLeft)
            EXPECT_EQ(differences.size(), 1u) << "seed " << seed;
    }
    ASSERT_GT(piecesOnTheLeft, 3);
    if (GetParam().partsLeftChildRule)
        EXPECT_LT(constantOnTheLeft, piecesOnTheLeft);
}

INSTANTIATE_TEST_SUITE_P(RootTipSets, PieceScores,
                         ::testing::Values(OutsideCase{"TheRestOfTheTree", false},
                                           OutsideCase{"LeftChildAtTopsAncestor", true}),
                         [](const ::testing::TestParamInfo<OutsideCase> &i) { return std::string(i.param.name); });

}  // namespace
