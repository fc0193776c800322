// The SPR parsimony sets: every regraft branch of a pruned tree scores the
// Fitch length of the whole tree with the piece attached there, counted
// independently over the sites as written (summed over the divisions that
// are marked, and only those), and the sets are released with the run.
#include "proposals/sprchain.h"

#include <cstring>

namespace {

const std::string kFixture = std::string(CLD_TEST_DATA) + "/proposals/fitch8_signal.nex";

std::string Nexus()
{
    return ReadFileText(kFixture);
}

// The sites of the fixture within [first, last) only.
std::vector<std::vector<unsigned>> Sites(size_t first, size_t last)
{
    std::vector<std::vector<unsigned>> rows = ReadDnaRows(kFixture);
    for (auto &r : rows)
        r = std::vector<unsigned>(r.begin() + (long)first, r.begin() + (long)last);
    return rows;
}

struct DivisionCase {
    const char *name;
    const char *commands;
    std::vector<int> marked;       // divisions with upDateAll
    size_t first, last;            // the sites they cover
};

std::ostream &operator<<(std::ostream &os, const DivisionCase &c) { return os << c.name; }

class SprParsLengths : public ::testing::TestWithParam<DivisionCase> {};

// p's crown cut from the tree: p's sibling s takes d's place, d keeps p as
// its only child. Undo puts d back.
struct Prune {
    TreeNode *p, *d, *s, *g;
    double dLength, sLength;
    int dWasLeft, sWasLeft;
    explicit Prune(TreeNode *pp) : p(pp), d(pp->anc)
    {
        s = d->left == p ? d->right : d->left;
        g = d->anc;
        dLength = d->length;
        sLength = s->length;
        dWasLeft = g->left == d;
        sWasLeft = d->left == s;
        (dWasLeft ? g->left : g->right) = s;
        s->anc = g;
        s->length = dLength + sLength;
        d->left = p;
        d->right = nullptr;
        d->anc = nullptr;
    }
    void Undo()
    {
        (dWasLeft ? g->left : g->right) = d;
        d->anc = g;
        d->left = sWasLeft ? s : p;
        d->right = sWasLeft ? p : s;
        s->anc = d;
        d->length = dLength;
        s->length = sLength;
    }
};

// d (the piece's top, holding p) put on the branch below q, and taken off.
void Attach(TreeNode *d, TreeNode *q)
{
    TreeNode *a = q->anc;
    (a->left == q ? a->left : a->right) = d;
    d->anc = a;
    d->right = d->left;
    d->left = q;
    q->anc = d;
}

void Detach(TreeNode *d, TreeNode *q)
{
    TreeNode *a = d->anc;
    (a->left == d ? a->left : a->right) = q;
    q->anc = a;
    d->left = d->right;
    d->right = nullptr;
    d->anc = nullptr;
}

TEST_P(SprParsLengths, EveryBranchScoresTheFitchLengthOfTheTreeWithThePieceThere)
{
    const DivisionCase &c = GetParam();
    for (int seed : {3, 41, 977}) {
        SprChain chain(Nexus(), c.commands, seed);
        ASSERT_TRUE(chain.ok) << chain.out;
        ASSERT_EQ(allocFlags[72], 1);
        for (int d = 0; d < numCurrentDivisions; d++)
            modelInfo[d].upDateAll = 0;
        for (int d : c.marked)
            modelInfo[d].upDateAll = 1;
        const std::vector<std::vector<unsigned>> rows = Sites(c.first, c.last);
        Tree *t = MoveChain::CurrentTree();
        std::vector<TreeNode *> nodes(t->allDownPass, t->allDownPass + t->nNodes);
        int pieces = 0;
        for (TreeNode *p : nodes) {
            if (p->anc == nullptr || p->anc->anc == nullptr)
                continue;
            Prune cut(p);
            std::vector<TreeNode *> cand(2 * (size_t)numTaxa), sub(2 * (size_t)numTaxa);
            int nCand = 0, nSub = 0;
            FillDownPassArray(t->root, &nCand, cand.data());
            FillDownPassArray(cut.d, &nSub, sub.data());
            std::vector<double> scores((size_t)nCand, -1.0);
            CalcSprParsLengths(0, nCand, nSub, cand.data(), sub.data(), cut.d, scores.data());
            for (int i = 0; i < nCand; i++) {
                TreeNode *q = cand[(size_t)i];
                if (q->anc == nullptr) {
                    EXPECT_EQ(scores[(size_t)i], 0.0);
                    continue;
                }
                Attach(cut.d, q);
                EXPECT_EQ(scores[(size_t)i], (double)FitchLength(t->root, rows))
                    << "piece above node " << p->index << ", branch below node " << q->index;
                Detach(cut.d, q);
            }
            cut.Undo();
            pieces++;
        }
        EXPECT_EQ(pieces, 2 * numLocalTaxa - 4);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Divisions, SprParsLengths,
    ::testing::Values(DivisionCase{"OneDivision", "", {0}, 0, 60},
                      DivisionCase{"TwoDivisionsAddUp",
                                   "charset first = 1-25; charset second = 26-60; "
                                   "partition halves = 2: first, second; set partition=halves;",
                                   {0, 1}, 0, 60},
                      DivisionCase{"OnlyTheMarkedDivisionCounts",
                                   "charset first = 1-25; charset second = 26-60; "
                                   "partition halves = 2: first, second; set partition=halves;",
                                   {1}, 25, 60}),
    [](const ::testing::TestParamInfo<DivisionCase> &i) { return std::string(i.param.name); });

// The copy keeps the full layout: each division's range and each tip's
// states are those of the parsimony matrix, in every chain's row 0.
TEST(SprParsSets, CopyTheParsimonyMatrixInItsFullLayout)
{
    SprChain chain(Nexus(),
                   "charset first = 1-25; charset second = 26-60; partition halves = 2: first, second; "
                   "set partition=halves;");
    ASSERT_TRUE(chain.ok) << chain.out;
    EXPECT_NE(chain.out.find("   Allocating space for SPR parsimony sets\n"), std::string::npos) << chain.out;
    EXPECT_EQ(sprParsRowSize, parsMatrixRowSize);
    for (int d = 0; d < numCurrentDivisions; d++) {
        EXPECT_EQ(modelInfo[d].sprParsMatrixStart, modelInfo[d].parsMatrixStart);
        EXPECT_EQ(modelInfo[d].sprParsMatrixStop, modelInfo[d].parsMatrixStop);
    }
    const size_t words = (size_t)parsMatrixRowSize;
    for (int tip = 0; tip < numLocalTaxa; tip++) {
        EXPECT_EQ(memcmp(sprParsMatrix + tip * words, parsMatrix + tip * words, words * sizeof(unsigned)), 0);
        EXPECT_EQ(memcmp(sprParsSets[0][tip], parsMatrix + tip * words, words * sizeof(unsigned)), 0);
    }
}

TEST(SprParsSets, ASecondAllocationIsRefusedAndTheReleaseClearsTheSlot)
{
    SprChain chain(Nexus(), "");
    ASSERT_TRUE(chain.ok) << chain.out;
    testing::internal::CaptureStdout();
    EXPECT_EQ(InitSprParsSets(), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("   Space for SPR parsimony state sets not free in InitSprParsSets\n"), std::string::npos)
        << out;
    ReleaseRunMemory();
    EXPECT_EQ(allocFlags[72], 0);
    EXPECT_EQ(sprParsSets, nullptr);
    EXPECT_EQ(sprParsMatrix, nullptr);
}

}  // namespace
