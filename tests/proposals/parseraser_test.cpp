// The parsimony eraser: its exhaustive search over the 945 topologies of a
// piece, the scratch copies of the piece, the set that stands for the rest of
// the tree, the counts of pieces, the refusal below seven taxa, its failures,
// its ratio replayed from the densities of both directions, and the move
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

// Allocation failures on demand (the test is linked with --wrap of
// AllocZeroed): after failAllocAfter more allocations the next one fails.
int failAllocAfter = -1;
extern "C" void *__real__Z11AllocZeroedm(size_t size);
extern "C" void *__wrap__Z11AllocZeroedm(size_t size)
{
    if (failAllocAfter == 0) {
        failAllocAfter = -1;
        return nullptr;
    }
    if (failAllocAfter > 0)
        failAllocAfter--;
    return __real__Z11AllocZeroedm(size);
}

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

// A data block of the rows, interleaved in blocks of 10,000 characters so
// that no line is too long to read.
std::string Nexus(const std::vector<std::string> &rows)
{
    const size_t block = 10000, nchar = rows[0].size();
    std::string s = "#NEXUS\nbegin data;\ndimensions ntax=" + std::to_string(rows.size()) +
                    " nchar=" + std::to_string(nchar) + ";\nformat datatype=dna missing=?" +
                    (nchar > block ? " interleave=yes" : "") + ";\nmatrix\n";
    for (size_t from = 0; from < nchar; from += block)
        for (size_t i = 0; i < rows.size(); i++)
            s += "T" + std::to_string(i + 1) + " " + rows[i].substr(from, block) + "\n";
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

// The exact law of the Fitch length over all 10,395 unrooted trees of eight
// taxa, each made by adding taxon k onto every edge of each tree of the first
// k taxa: the mean over the trees.
double ExactMeanFitch(const std::vector<std::string> &rows)
{
    const int n = 8;
    typedef std::vector<std::pair<int, int>> Edges;
    std::vector<Edges> trees = {{{0, n}, {1, n}, {2, n}}};
    for (int k = 3; k < n; k++) {
        std::vector<Edges> grown;
        for (const Edges &edges : trees)
            for (size_t i = 0; i < edges.size(); i++) {
                Edges e = edges;
                const int v = n + k - 2;
                e.erase(e.begin() + (long)i);
                e.push_back({edges[i].first, v});
                e.push_back({edges[i].second, v});
                e.push_back({k, v});
                grown.push_back(e);
            }
        trees = grown;
    }
    EXPECT_EQ(trees.size(), 10395u);
    double sum = 0.0;
    for (const Edges &edges : trees) {
        std::map<int, std::vector<int>> adj;
        for (const auto &e : edges) {
            adj[e.first].push_back(e.second);
            adj[e.second].push_back(e.first);
        }
        FitchCounter c{rows};
        std::function<unsigned(int, int)> down = [&](int v, int from) -> unsigned {
            if (v < n)
                return c.Tip(v);
            unsigned set = 0;
            bool first = true;
            for (int w : adj[v]) {
                if (w == from)
                    continue;
                set = first ? down(w, v) : c.Combine(set, down(w, v));
                first = false;
            }
            return set;
        };
        for (c.site = 0; c.site < (int)rows[0].size(); c.site++)
            c.Combine(down(adj[0][0], 0), c.Tip(0));
        sum += c.length;
    }
    return sum / (double)trees.size();
}

// ---------------------------------------------------------------------------
// A chain with parsimony sets, set up in process as mcmc does
// ---------------------------------------------------------------------------
// The moves in use come before the likelihood slots, the parsimony matrix,
// the tip states and the sets; the eraser's divisions need sets.
struct EraserChain : MoveChain {
    int ownChainId[1] = {0};
    explicit EraserChain(const std::string &data, const std::string &priors = kPriors, int seed = 99)
        : MoveChain(data, priors, seed)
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

std::ostream &operator<<(std::ostream &os, const OutsideCase &c) { return os << c.name; }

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
        if (!GetParam().partsLeftChildRule || !onTheLeft) {
            EXPECT_EQ(differences.size(), 1u) << "seed " << seed;
        }
    }
    ASSERT_GT(piecesOnTheLeft, 3);
    if (GetParam().partsLeftChildRule) {
        EXPECT_LT(constantOnTheLeft, piecesOnTheLeft);
    }
}

INSTANTIATE_TEST_SUITE_P(RootTipSets, PieceScores,
                         ::testing::Values(OutsideCase{"TheRestOfTheTree", false},
                                           OutsideCase{"LeftChildAtTopsAncestor", true}),
                         [](const ::testing::TestParamInfo<OutsideCase> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// The scratch copies of a piece and the count of pieces
// ---------------------------------------------------------------------------

// A piece copied out holds its six terminals as leaves and the node above
// its top as root tip, with the lengths of the tree; another topology put
// back changes the tree, and the first copy put back restores it.
TEST(CopySubtreeToTree, ThePieceAndBackRestoreTheTree)
{
    EraserChain c(Nexus(MatrixRows(FixtureText("fitch8_signal.nex"))));
    ASSERT_TRUE(c.ok) << c.out;
    Tree *t = EraserChain::Current();
    int changedTopologies = 0;
    for (int seed = 1; seed <= 16; seed++) {
        ASSERT_EQ(MoveCalculationRoot(t, seed % 8), 0);
        int s = seed, n = 0;
        ASSERT_EQ(GetRandomEmbeddedSubtree(t, 7, &s, &n), 0);
        const TreeShape before(t);
        const std::vector<unsigned> topology = treetest::TopologyKey(t);
        std::set<int> terminals;
        for (int i = 0; i < t->nNodes; i++)
            if (t->nodes[i].marked == 1 && t->nodes[i].y == 1)
                terminals.insert(t->nodes[i].index);
        TreeNode *top = TopOfPiece(t);
        const int above = top->anc->index;

        Tree *sub = AllocateTree(7, 0);
        CopySubtreeToTree(t, sub);
        ASSERT_EQ(sub->root->index, above);
        EXPECT_EQ(sub->root->left->index, top->index);
        EXPECT_EQ(sub->root->length, 0.0);
        std::set<int> leaves;
        for (int i = 0; i < sub->nNodes - 1; i++) {
            const TreeNode *q = sub->allDownPass[i];
            if (q->left == nullptr)
                leaves.insert(q->index);
            EXPECT_EQ(q->length, before.ancAndLength.at(q->index).second);
        }
        EXPECT_EQ(sub->allDownPass[sub->nNodes - 1], sub->root);
        EXPECT_EQ(leaves, terminals);
        EXPECT_EQ(sub->nRelParts, t->nRelParts);
        EXPECT_EQ(sub->relParts, t->relParts);

        {
            Piece other(t);
            other.info.totalProb = 0.0;
            other.info.stopProb = 0.5 * other.Weights();
            CopySubtreeToTree(t, other.sub);
            ExhaustiveParsimonySearchStart(other.sub, 0, &other.info);
            CopySubtreeBackToTree(other.sub, t);
            FillTreeDownPass(t);
            changedTopologies += treetest::TopologyKey(t) != topology ? 1 : 0;
        }
        CopySubtreeBackToTree(sub, t);
        FillTreeDownPass(t);
        EXPECT_EQ(TreeShape(t).ancAndLength, before.ancAndLength) << "seed " << seed;
        EXPECT_EQ(treetest::TopologyKey(t), topology);
        FreeTree(sub);
    }
    EXPECT_GT(changedTopologies, 8);
}

// Pieces of six terminals counted by hand: an unrooted tree of 7 taxa has
// five interior nodes, all of one piece; of 8 taxa six, and a piece leaves
// out one interior node that joins no two others, one per cherry. The count
// does not depend on the tip the tree hangs from.
struct PieceCount {
    const char *name;
    int ntax;
    const char *newick;
    int pieces;
};

std::ostream &operator<<(std::ostream &os, const PieceCount &c) { return os << c.name; }

class EmbeddedPieces : public ::testing::TestWithParam<PieceCount> {};

TEST_P(EmbeddedPieces, HaveTheirHandCountedNumber)
{
    const PieceCount &c = GetParam();
    treetest::TaxaSetUp taxa;
    taxa.Set(c.ntax);
    for (int outgroup : {0, c.ntax / 2, c.ntax - 1}) {
        int hasLengths;
        treetest::NewickReader reader(c.newick);
        Tree *t = reader.Read(outgroup, &hasLengths);
        std::set<std::set<int>> drawn;
        int seed = 3, count = 0;
        for (int k = 0; k < 200; k++) {
            count = 0;
            ASSERT_EQ(GetRandomEmbeddedSubtree(t, 7, &seed, &count), 0);
            ASSERT_EQ(count, c.pieces) << "hung from t" << outgroup;
            if (count == 0)
                break;
            std::set<int> piece;
            int terminals = 0;
            for (int i = 0; i < t->nNodes; i++) {
                if (t->nodes[i].marked == 1)
                    piece.insert(t->nodes[i].index);
                terminals += t->nodes[i].marked == 1 && t->nodes[i].y == 1 ? 1 : 0;
            }
            EXPECT_EQ(piece.size(), 11u);
            EXPECT_EQ(terminals, 6);
            drawn.insert(piece);
        }
        EXPECT_EQ((int)drawn.size(), c.pieces);
        FreeTree(t);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SmallTrees, EmbeddedPieces,
    ::testing::Values(PieceCount{"SixTaxa", 6, "(((t0,t1),t2),(t3,(t4,t5)))", 0},
                      PieceCount{"SevenTaxaCaterpillar", 7, "((((((t0,t1),t2),t3),t4),t5),t6)", 1},
                      PieceCount{"SevenTaxaBalanced", 7, "(((t0,t1),(t2,t3)),((t4,t5),t6))", 1},
                      PieceCount{"EightTaxaCaterpillar", 8, "(((((((t0,t1),t2),t3),t4),t5),t6),t7)", 2},
                      PieceCount{"EightTaxaThreeCherries", 8, "((((t0,t1),t2),((t3,t4),t5)),(t6,t7))", 3},
                      PieceCount{"EightTaxaFourCherries", 8, "(((t0,t1),(t2,t3)),((t4,t5),(t6,t7)))", 4}),
    [](const ::testing::TestParamInfo<PieceCount> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// The move
// ---------------------------------------------------------------------------

// On constant sites every topology is as long as any other: a draw of the old
// topology changes the eleven branches of the piece and nothing else, and
// its ratio is the Beta kernels' and the Jacobian's alone, every branch
// drawn from Beta(1, 0.05 N + 1) for N characters, here recomputed from the
// lengths before and after.
TEST(ParsEraser1, TheOldTopologyDrawnChangesOnlyTheElevenLengths)
{
    std::string row;
    for (int k = 0; k < 25; k++)
        row += "ACGT";
    EraserChain c(Nexus(std::vector<std::string>(8, row)));
    ASSERT_TRUE(c.ok) << c.out;
    Param *topology = EraserChain::Topology();
    int seed = 31, found = 0;
    for (int k = 0; k < 20000 && found < 3; k++) {
        MoveChain::CopyAndFlip();
        Tree *before = EraserChain::Other(), *after = EraserChain::Current();
        const std::vector<unsigned> oldTopology = treetest::TopologyKey(before);
        double lnPrior = 0.0, lnProposal = 0.0, mvp[2] = {0.5, 0.1};
        abortMove = 0;
        ASSERT_EQ(Move_ParsEraser1(topology, 0, &seed, &lnPrior, &lnProposal, mvp), 0);
        if (abortMove == 1 || treetest::TopologyKey(after) != oldTopology)
            continue;
        found++;
        std::map<unsigned, double> lengthBefore, lengthAfter;
        for (int i = 0; i < before->nNodes - 1; i++)
            lengthBefore[treetest::CladeOf(before->allDownPass[i])] = before->allDownPass[i]->length;
        for (int i = 0; i < after->nNodes - 1; i++)
            lengthAfter[treetest::CladeOf(after->allDownPass[i])] = after->allDownPass[i]->length;
        ASSERT_EQ(lengthAfter.size(), 13u);
        const double alpha2 = 0.05 * 100 + 1.0;
        double expected = 0.0, sumOld = 0.0, sumNew = 0.0;
        int changed = 0;
        for (const auto &kv : lengthAfter) {
            const double vOld = lengthBefore.at(kv.first), vNew = kv.second;
            if (vOld == vNew)
                continue;
            changed++;
            const double pOld = 0.75 * (1.0 - std::exp(-4.0 / 3.0 * vOld));
            const double pNew = 0.75 * (1.0 - std::exp(-4.0 / 3.0 * vNew));
            expected += (alpha2 - 1.0) * (std::log(1.0 - pOld) - std::log(1.0 - pNew));
            expected += 4.0 / 3.0 * (vNew - vOld);
            sumOld += vOld;
            sumNew += vNew;
        }
        EXPECT_EQ(changed, 11);
        EXPECT_NEAR(lnProposal, expected, 1e-9);
        EXPECT_NEAR(lnPrior, 2.0 * (sumOld - sumNew), 1e-12);
    }
    EXPECT_EQ(found, 3);
}

// Every allocation of a call that fails ends the run with its message, in
// the order the call makes them: brlensCur, the two scratch trees (three
// blocks each), tInfo.leaf, the work storage of the draw of the piece (two
// blocks) and of the count after the move. Before the count the chain tree
// is as it was. The sanitizer build checks that nothing leaks.
struct AllocCase {
    int allocationsBefore;
    const char *message;
    bool treeChanged;
};

std::ostream &operator<<(std::ostream &os, const AllocCase &c) { return os << c.allocationsBefore; }

class EraserAllocation : public ::testing::TestWithParam<AllocCase> {};

TEST_P(EraserAllocation, FailsWithItsMessage)
{
    const AllocCase &c = GetParam();
    EraserChain chain(Nexus(MatrixRows(FixtureText("fitch8_signal.nex"))));
    ASSERT_TRUE(chain.ok) << chain.out;
    MoveChain::CopyAndFlip();
    const TreeShape before(EraserChain::Current());
    double lnPrior = 0.0, lnProposal = 0.0, mvp[2] = {0.5, 0.1};
    int seed = 77;
    abortMove = 0;
    testing::internal::CaptureStdout();
    failAllocAfter = c.allocationsBefore;
    const int result = Move_ParsEraser1(EraserChain::Topology(), 0, &seed, &lnPrior, &lnProposal, mvp);
    failAllocAfter = -1;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(abortMove, 0);
    EXPECT_EQ(out, std::string("   ") + c.message + "\n");
    EXPECT_EQ(TreeShape(EraserChain::Current()).ancAndLength != before.ancAndLength, c.treeChanged);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, EraserAllocation,
    ::testing::Values(AllocCase{0, "ERROR: Could not allocate brlensCur", false},
                      AllocCase{1, "ERROR: Could not allocate subtree", false},
                      AllocCase{3, "ERROR: Could not allocate subtree", false},
                      AllocCase{4, "ERROR: Could not allocate subtree1", false},
                      AllocCase{6, "ERROR: Could not allocate subtree1", false},
                      AllocCase{7, "ERROR: Could not allocate tInfo.leaf", false},
                      AllocCase{8, "ERROR: Could not get subtree", false},
                      AllocCase{9, "ERROR: Could not get subtree", false},
                      AllocCase{10, "Could not count number of subtrees in Move_ParsEraser1", true},
                      AllocCase{11, "Could not count number of subtrees in Move_ParsEraser1", true}),
    [](const ::testing::TestParamInfo<AllocCase> &i) { return "After" + std::to_string(i.param.allocationsBefore); });

// Below seven taxa there is no piece of six terminals: the run is refused
// when the moves are set up, before anything is sampled.
struct TaxaCase {
    const char *name;
    int ntax;
    bool refused;
};

std::ostream &operator<<(std::ostream &os, const TaxaCase &c) { return os << c.name; }

class EraserTaxa : public ::testing::TestWithParam<TaxaCase> {};

TEST_P(EraserTaxa, RefusedBelowSevenInUse)
{
    const TaxaCase &c = GetParam();
    std::vector<std::string> rows = MatrixRows(FixtureText("fitch8_signal.nex"));
    rows.resize((size_t)c.ntax);
    std::string dir;
    int status = -1;
    std::string out = RunRows(Nexus(rows), kPriors, {32}, "ngen=200 samplefreq=10 seed=5", &dir, &status);
    const std::string refusal = std::string("   The move ") + kEraserName +
                                " needs at least 7 taxa in use; this analysis has " + std::to_string(c.ntax) + "\n";
    if (c.refused) {
        EXPECT_NE(out.find(refusal), std::string::npos) << out;
        EXPECT_EQ(status, 1);
        EXPECT_FALSE(FileExists(dir + "/r.p"));
        EXPECT_FALSE(FileExists(dir + "/r.t"));
    } else {
        EXPECT_EQ(out.find("needs at least 7 taxa"), std::string::npos) << out;
        EXPECT_EQ(status, 0) << out;
        priorsampling::TreeSamples trees;
        std::string error;
        ASSERT_TRUE(priorsampling::ReadTreeFile(dir + "/r.t", &trees, &error)) << error << out;
        EXPECT_EQ(trees.trees.size(), 21u);
    }
    EXPECT_EQ(out.find("Could not get subtree"), std::string::npos) << out;
    // The chain parameters, their values, the chain trees and the moves are
    // freed with the rest of the run.
    for (int slot : {31, 46, 47, 48})
        EXPECT_EQ(allocFlags[slot], 0) << "slot " << slot;
}

INSTANTIATE_TEST_SUITE_P(Sizes, EraserTaxa,
                         ::testing::Values(TaxaCase{"FiveTaxa", 5, true}, TaxaCase{"SixTaxa", 6, true},
                                           TaxaCase{"SevenTaxa", 7, false}),
                         [](const ::testing::TestParamInfo<TaxaCase> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// The move alone through a whole run without data
// ---------------------------------------------------------------------------

// The eraser alone samples the uniform topology prior: the mean Fitch length
// of its trees (counted here over the fixture's sites) is the exact mean over
// all 10,395 trees, and the tree length that of 13 branches of Exp(2), 6.5.
// On three informative sites the pieces' lengths spread over several steps,
// and the draw's preference for short ones, 12 to 1 per step, lets few
// proposals through (about 2 in 100; 8 in 10 end on a Beta draw beyond the
// longest branch), so that run only catches gross faults in its seconds;
// one pair sharing a state at two sites moves fast and gives the precise
// check.
struct PriorCase {
    const char *name;
    std::vector<std::string> rows;
    int ngen;
    double minEss;
};

std::ostream &operator<<(std::ostream &os, const PriorCase &c) { return os << c.name; }

class EraserPrior : public ::testing::TestWithParam<PriorCase> {};

TEST_P(EraserPrior, AloneSamplesTheUniformTopologyAndExponentialPriors)
{
    const PriorCase &c = GetParam();
    const double exact = ExactMeanFitch(c.rows);
    const int ngen = CLD_SANITIZED ? 400 : c.ngen;
    std::string dir;
    int status = -1;
    std::string out = RunRows(Nexus(c.rows), kPriors, {32}, "ngen=" + std::to_string(ngen) + " samplefreq=10 seed=2718",
                              &dir, &status);
    ASSERT_EQ(status, 0) << out;
    priorsampling::TreeSamples trees;
    priorsampling::ParamSamples p;
    std::string error;
    ASSERT_TRUE(priorsampling::ReadTreeFile(dir + "/r.t", &trees, &error)) << error << out;
    ASSERT_TRUE(priorsampling::ReadParamFile(dir + "/r.p", &p, &error)) << error << out;
    ASSERT_EQ(trees.trees.size(), (size_t)(ngen / 10 + 1));
    std::vector<double> fitch;
    for (const auto &t : trees.trees)
        fitch.push_back(NewickFitch(t.newick, c.rows).Length());
    fitch = priorsampling::AfterBurnin(fitch, 0.1);
    std::vector<double> tl = priorsampling::AfterBurnin(p.Column("TL"), 0.1);
    if (CLD_SANITIZED)
        return;
    EXPECT_TRUE(MeanMatches(fitch, exact, "Fitch length", c.minEss));
    EXPECT_TRUE(MeanMatches(tl, 6.5, "TL", c.minEss));
}

std::vector<std::string> SharedPairRows()
{
    std::vector<std::string> rows(8, "AAACGTACGT");
    rows[6][0] = rows[6][1] = rows[7][0] = rows[7][1] = 'C';
    return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, EraserPrior,
    ::testing::Values(PriorCase{"ThreeInformativeSites", MatrixRows(FixtureText("fitch8_three.nex")), 120000, 30.0},
                      PriorCase{"OnePairSharingTwoSites", SharedPairRows(), 60000, 200.0}),
    [](const ::testing::TestParamInfo<PriorCase> &i) { return std::string(i.param.name); });

// The enumeration of the tests agrees with the committed law of
// tests/proposals/fitch_oracle.py.
TEST(ExactMeanFitch, AgreesWithTheOracleOfTheFixtures)
{
    for (const char *fixture : {"fitch8_three.nex", "fitch8_signal.nex"})
        EXPECT_NEAR(ExactMeanFitch(MatrixRows(FixtureText(fixture))), OracleMean(fixture), 1e-9) << fixture;
}

// ---------------------------------------------------------------------------
// The Beta normalisers of the ratio
// ---------------------------------------------------------------------------
// The sum over a piece's eleven branches of ln B(a1, a2), the normalisers of
// the Beta densities from which the move draws the piece's lengths for the
// topology it has in t: a1 = 0.05 c + 1 and a2 = 0.05 (N - c) + 1, c each
// branch's parsimony length scaled to sum to the piece's length, N the
// characters (ln Gamma from the standard library).
double PieceLnBetaSum(Tree *t, const std::set<int> &piece)
{
    MarkIndices(t, piece);
    Piece p(t);
    double c[14];
    CalcParsBranchLengths(p.sub, 0, c);
    double sum = 0.0, n = 0.0;
    for (int j = 0; j < 11; j++)
        sum += c[j];
    for (int k = 0; k < t->nRelParts; k++)
        n += modelInfo[t->relParts[k]].numUncompressedChars;
    const double scale = sum > 0.0 ? p.length / sum : 0.0;
    double lnB = 0.0;
    for (int j = 0; j < 11; j++) {
        const double a1 = 0.05 * c[j] * scale + 1.0, a2 = 0.05 * (n - c[j] * scale) + 1.0;
        lnB += std::lgamma(a1) + std::lgamma(a2) - std::lgamma(a1 + a2);
    }
    return lnB;
}

// The move's ratio replayed from the trees before and after it: the
// densities of the two directions written out, the Beta densities with their
// normalisers, the topology weights from the difference of the whole trees'
// Fitch lengths (counted here), the Jacobian of p = 3/4 (1 - e^(-4v/3)) and
// the counts of pieces. On data the normalisers of the two directions differ.
struct PieceBranches {
    std::vector<double> scaled;      // each branch's parsimony length scaled to the piece's length
    std::vector<double> length;      // its length in the tree
    double numChars = 0.0;
};

PieceBranches BranchesOfPiece(Tree *t, const std::set<int> &piece)
{
    MarkIndices(t, piece);
    Piece p(t);
    double c[14];
    CalcParsBranchLengths(p.sub, 0, c);
    PieceBranches b;
    double sum = 0.0;
    for (int j = 0; j < 11; j++)
        sum += c[j];
    for (int k = 0; k < t->nRelParts; k++)
        b.numChars += modelInfo[t->relParts[k]].numUncompressedChars;
    for (int j = 0; j < 11; j++) {
        b.scaled.push_back(sum > 0.0 ? c[j] * p.length / sum : 0.0);
        b.length.push_back(p.sub->allDownPass[j]->length);
    }
    return b;
}

// ln of the density of the lengths of a piece drawn for its topology.
double LnLengthsDensity(const PieceBranches &b)
{
    double ln = 0.0;
    for (size_t j = 0; j < b.length.size(); j++) {
        const double a1 = 0.05 * b.scaled[j] + 1.0, a2 = 0.05 * (b.numChars - b.scaled[j]) + 1.0;
        const double p = 0.75 * (1.0 - std::exp(-4.0 / 3.0 * b.length[j]));
        ln += std::lgamma(a1 + a2) - std::lgamma(a1) - std::lgamma(a2) + (a1 - 1.0) * std::log(p) +
              (a2 - 1.0) * std::log(1.0 - p) - 4.0 / 3.0 * b.length[j];
    }
    return ln;
}

int PiecesOf(Tree *t)
{
    int seed = 1, count = 0;
    EXPECT_EQ(GetRandomEmbeddedSubtree(t, 7, &seed, &count), 0);
    return count;
}

TEST(ParsEraser1, ItsRatioIsThatOfTheDensitiesOfBothDirections)
{
    const std::vector<std::string> rows = MatrixRows(FixtureText("fitch8_signal.nex"));
    EraserChain c(Nexus(rows));
    ASSERT_TRUE(c.ok) << c.out;
    int seed = 606, replayed = 0, normalisersDiffer = 0, topologiesChanged = 0;
    for (int k = 0; k < 400 && replayed < 60; k++) {
        MoveChain::CopyAndFlip();
        Tree *before = EraserChain::Other(), *after = EraserChain::Current();
        double lnPrior = 0.0, lnProposal = 0.0, mvp[2] = {0.5, 0.1};
        abortMove = 0;
        ASSERT_EQ(Move_ParsEraser1(EraserChain::Topology(), 0, &seed, &lnPrior, &lnProposal, mvp), 0);
        if (abortMove == 1)
            continue;
        replayed++;
        const std::set<int> piece = ChangedBranches(before, after);
        ASSERT_EQ(piece.size(), 11u);
        const PieceBranches old = BranchesOfPiece(before, piece), now = BranchesOfPiece(after, piece);
        const double steps = TreeFitch(after, rows) - TreeFitch(before, rows);
        topologiesChanged += treetest::TopologyKey(after) != treetest::TopologyKey(before) ? 1 : 0;
        const double expected = steps * std::log(12.0) + LnLengthsDensity(old) - LnLengthsDensity(now) +
                                std::log((double)PiecesOf(before) / PiecesOf(after));
        EXPECT_NEAR(lnProposal, expected, 1e-7) << "move " << k;
        double sumOld = 0.0, sumNew = 0.0;
        for (int j = 0; j < 11; j++) {
            sumOld += old.length[(size_t)j];
            sumNew += now.length[(size_t)j];
        }
        EXPECT_NEAR(lnPrior, 2.0 * (sumOld - sumNew), 1e-9);
        double normalisers = 0.0;
        for (const PieceBranches *b : {&now, &old})
            for (int j = 0; j < 11; j++) {
                const double a1 = 0.05 * b->scaled[(size_t)j] + 1.0, a2 = 0.05 * (b->numChars - b->scaled[(size_t)j]) + 1.0;
                normalisers += (b == &now ? 1.0 : -1.0) * (std::lgamma(a1) + std::lgamma(a2) - std::lgamma(a1 + a2));
            }
        normalisersDiffer += std::fabs(normalisers) > 1e-3 ? 1 : 0;
        curState[0] = 1 - curState[0];      // back to the tree before, as after a rejection
    }
    EXPECT_EQ(replayed, 60);
    EXPECT_GT(topologiesChanged, 5);
    EXPECT_GT(normalisersDiffer, 30);
}

// One generation of the move alone without data. Without the normalisers the
// ratio is the move's less their difference between the new piece and the
// old, the piece being the eleven branches whose lengths the move redrew.
int EraserStep(bool withNormalisers, int *seed)
{
    MoveChain::CopyAndFlip();
    double lnPrior = 0.0, lnProposal = 0.0, mvp[2] = {0.5, 0.1};
    abortMove = 0;
    EXPECT_EQ(Move_ParsEraser1(EraserChain::Topology(), 0, seed, &lnPrior, &lnProposal, mvp), 0);
    int accepted = 0;
    if (abortMove == 0) {
        if (!withNormalisers) {
            Tree *before = EraserChain::Other(), *after = EraserChain::Current();
            const std::set<int> piece = ChangedBranches(before, after);
            EXPECT_EQ(piece.size(), 11u);
            lnProposal -= PieceLnBetaSum(after, piece) - PieceLnBetaSum(before, piece);
        }
        const double lnR = lnPrior + lnProposal;
        accepted = (lnR >= 0.0 || std::log(RandomNumber(seed)) < lnR) ? 1 : 0;
    }
    if (accepted == 0)
        curState[0] = 1 - curState[0];
    return accepted;
}

// The two taxa T7 and T8 share a state at two sites among 100,000 constant
// ones: a tree is 2 steps long when they form a cherry (a pair does in 1 of
// every 11 trees) and 4 otherwise, so the mean Fitch length under uniform
// topologies is 4 - 2/11 (the constant sites add nothing; the lengths are
// counted over the two). The many characters make the Beta densities of the
// two directions differ: without their normalisers the chain leans to the
// longer trees. Branch lengths under Exp(5001), the size the Beta draws have
// with no change on a branch.
struct NormaliserCase {
    const char *name;
    bool withNormalisers;
};

std::ostream &operator<<(std::ostream &os, const NormaliserCase &c) { return os << c.name; }

class EraserNormalisers : public ::testing::TestWithParam<NormaliserCase> {};

TEST_P(EraserNormalisers, DecideWhetherTheChainSamplesTheUniformTopologies)
{
    const std::vector<std::string> informative = {"AA", "AA", "AA", "AA", "AA", "AA", "CC", "CC"};
    EXPECT_NEAR(ExactMeanFitch(informative), 4.0 - 2.0 / 11.0, 1e-12);
    std::vector<std::string> rows;
    for (const std::string &r : informative)
        rows.push_back(r + std::string(300000 - 2, 'A'));
    EraserChain c(Nexus(rows), "prset statefreqpr=fixed(equal) brlenspr=unconstrained:exponential(15001);");
    ASSERT_TRUE(c.ok) << c.out;
    int seed = 1234;
    const int ngen = CLD_SANITIZED ? 300 : 100000;
    std::vector<double> fitch;
    long accepted = 0;
    for (int g = 1; g <= ngen; g++) {
        accepted += EraserStep(GetParam().withNormalisers, &seed);
        if (g % 5 == 0 && g > ngen / 10)
            fitch.push_back(TreeFitch(EraserChain::Current(), informative));
    }
    if (CLD_SANITIZED)
        return;
    priorsampling::BatchStats b = priorsampling::BatchMeans(fitch);
    EXPECT_GT(b.ess, 1000.0);
    EXPECT_GT(accepted, ngen / 4);
    if (GetParam().withNormalisers)
        EXPECT_NEAR(b.mean, 4.0 - 2.0 / 11.0, 4.5 * b.se) << "ESS " << b.ess;
    else
        EXPECT_GT(b.mean - (4.0 - 2.0 / 11.0), 6.0 * b.se) << "mean " << b.mean << " SE " << b.se;
}

INSTANTIATE_TEST_SUITE_P(Ratios, EraserNormalisers,
                         ::testing::Values(NormaliserCase{"WithTheNormalisers", true},
                                           NormaliserCase{"WithoutThem", false}),
                         [](const ::testing::TestParamInfo<NormaliserCase> &i) { return std::string(i.param.name); });

}  // namespace
