// Edge cases of the random SPR moves reached by stepped seeds or by a tree
// made inconsistent on purpose: a target on the branch below the cut's
// ancestor, and a candidate list that would overflow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "proposals/movechain.h"
#include "proposals/rowrun.h"

namespace {

// A DNA matrix of ntax taxa T1, T2, ... and 12 sites, different rows drawn by
// a small congruential generator.
std::string Dna(int ntax)
{
    std::string s = "#NEXUS\nbegin data;\ndimensions ntax=" + std::to_string(ntax) +
                    " nchar=12;\nformat datatype=dna;\nmatrix\n";
    unsigned x = 12345;
    for (int i = 0; i < ntax; i++) {
        s += "T" + std::to_string(i + 1) + " ";
        for (int k = 0; k < 12; k++) {
            x = x * 1103515245u + 12345u;
            s += "ACGT"[(x >> 16) & 3u];
        }
        s += "\n";
    }
    return s + ";\nend;\n";
}

// The node the random SPRs cut below, from their first draws: an interior
// node whose ancestor is not the root tip.
TreeNode *FirstCut(const Tree *t, int *seed)
{
    TreeNode *p;
    do {
        p = t->intDownPass[(int)(RandomNumber(seed) * t->nIntNodes)];
    } while (p->anc->anc == nullptr);
    return p;
}

TreeNode *Sibling(const TreeNode *p)
{
    return p->anc->left == p ? p->anc->right : p->anc->left;
}

// Graph distances of every node from the two ends of the cut branch, p and
// its ancestor; -1 for nodes not in the tree.
std::vector<int> CutDistances(const Tree *t, const TreeNode *p)
{
    std::vector<int> d((size_t)t->nNodes, -1);
    std::vector<const TreeNode *> frontier = {p, p->anc};
    d[(size_t)(p - t->nodes)] = d[(size_t)(p->anc - t->nodes)] = 0;
    for (int k = 1; !frontier.empty(); k++) {
        std::vector<const TreeNode *> next;
        for (const TreeNode *n : frontier)
            for (const TreeNode *m : {n->left, n->right, n->anc})
                if (m != nullptr && d[(size_t)(m - t->nodes)] == -1) {
                    d[(size_t)(m - t->nodes)] = k;
                    next.push_back(m);
                }
        frontier = next;
    }
    return d;
}

bool InSubtree(const TreeNode *n, const TreeNode *top)
{
    for (; n != nullptr; n = n->anc)
        if (n == top)
            return true;
    return false;
}

// The branches two to five steps from the cut, each counted by its far end:
// all of them, or only those outside p's subtree.
int Candidates(const Tree *t, const TreeNode *p, bool outsideOnly)
{
    const std::vector<int> d = CutDistances(t, p);
    int n = 0;
    for (int i = 0; i < t->nNodes; i++)
        if (d[(size_t)i] >= 2 && d[(size_t)i] <= 5 && !(outsideOnly && InSubtree(&t->nodes[i], p)))
            n++;
    return n;
}

struct RandomSprCase {
    const char *name;
    ProposalFn fn;
    int member;
};

std::ostream &operator<<(std::ostream &os, const RandomSprCase &c) { return os << c.name; }

const RandomSprCase kRandomSprs[] = {
    {"rSPR1", Move_RanSPR1, 1}, {"rSPR2", Move_RanSPR2, 2}, {"rSPR3", Move_RanSPR3, 3}, {"rSPR4", Move_RanSPR4, 4}};

class RandomSprTarget : public ::testing::TestWithParam<RandomSprCase> {};

// The target q0 (the cut's ancestor q hangs from q0): the walk toward the
// root ends at once, so q is inserted on q0's branch, between q0 and its old
// ancestor, and q0 hangs from q. No lengths are exchanged: every node keeps
// its own length except the three multiplied ones, p, one of p's children,
// and c0 (p's old sibling) or q. The proposal ratio is their multipliers'
// log ratios, and with the third and fourth member ln(O/N) of the candidates
// counted here, on the old tree and on the new one, by graph distance from
// the cut.
TEST_P(RandomSprTarget, TargetQ0InsertsQWithoutExchangingLengths)
{
    const RandomSprCase &c = GetParam();
    MoveChain chain(Dna(6), "");
    ASSERT_TRUE(chain.ok) << chain.out;
    Param *topology = MoveChain::OfKind(P_TOPOLOGY);
    std::vector<double> tuning = MoveChain::Tuning(c.fn, topology);
    // Distinct lengths, so that an exchange would show.
    Tree *start = MoveChain::CurrentTree(0);
    for (int i = 0; i < start->nNodes; i++)
        if (start->nodes[i].anc != nullptr)
            start->nodes[i].length = 0.05 + 0.01 * i;
    int found = 0, predicted = 0, crownSide = 0, rootSide = 0;
    for (int start = 1; start <= 3000 && found < 30; start++) {
        const int first = (int)(1 + (long long)start * 1000003 % 2147483000);    // spread, never overflowing
        const Tree *old = MoveChain::CurrentTree(0);
        int s = first;
        const TreeNode *p0 = FirstCut(old, &s);
        const TreeNode *q0Old = p0->anc->anc;
        if (q0Old->anc == nullptr)
            continue;    // q0 is the root tip, which no member targets
        // The first member's draws: p, u <= pM, then r until it qualifies.
        bool q0Drawn = false;
        if (c.member == 1 && RandomNumber(&s) <= tuning[0]) {
            const TreeNode *r;
            do {
                r = old->allDownPass[(int)(RandomNumber(&s) * (old->nNodes - 1))];
            } while (r == p0 || r == p0->left || r == p0->right || r == p0->anc || r == Sibling(p0));
            q0Drawn = r == q0Old;
        }
        // The old tree by node positions.
        const int n = old->nNodes;
        std::vector<int> anc((size_t)n);
        std::vector<double> length((size_t)n);
        for (int i = 0; i < n; i++) {
            anc[(size_t)i] = old->nodes[i].anc == nullptr ? -1 : (int)(old->nodes[i].anc - old->nodes);
            length[(size_t)i] = old->nodes[i].length;
        }
        const int p = (int)(p0 - old->nodes), q = (int)(p0->anc - old->nodes), q0 = (int)(q0Old - old->nodes);
        const int c0 = (int)(Sibling(p0) - old->nodes), q00 = anc[(size_t)q0];
        const int left = (int)(p0->left - old->nodes), right = (int)(p0->right - old->nodes);
        const int before = Candidates(old, p0, c.member == 4);

        MoveChain::CopyAndFlip();
        Tree *t = MoveChain::CurrentTree(0);
        double lnPrior = 0.0, lnProposal = 0.0;
        int seed = first;
        abortMove = 0;
        ASSERT_EQ(c.fn(topology, 0, &seed, &lnPrior, &lnProposal, tuning.data()), 0);
        const bool inserted =
            abortMove == 0 && t->nodes[q].anc == &t->nodes[q00] && t->nodes[q0].anc == &t->nodes[q];
        EXPECT_TRUE(inserted || !q0Drawn) << "the drawn target q0 was not reached, seed " << first;
        predicted += q0Drawn ? 1 : 0;
        if (!inserted) {
            curState[0] = 1 - curState[0];
            continue;
        }
        found++;
        SCOPED_TRACE("seed " + std::to_string(first));
        // The topology: q between q0 and q0's old ancestor, c0 below q0,
        // every other node where it was.
        for (int i = 0; i < n; i++) {
            const int expected = i == q ? q00 : i == q0 ? q : i == c0 ? q0 : anc[(size_t)i];
            const int now = t->nodes[i].anc == nullptr ? -1 : (int)(t->nodes[i].anc - t->nodes);
            EXPECT_EQ(now, expected) << "node " << i;
        }
        for (int k = 0; k < t->nNodes; k++)
            for (int m = 0; m < k; m++)
                ASSERT_NE(t->allDownPass[m], t->allDownPass[k]->anc) << "down pass not rebuilt";
        // The lengths: exactly p, one child of p, and c0 or q are new.
        std::set<int> changed;
        double lnRatio = 0.0, lnPriorRatio = 0.0;
        for (int i = 0; i < n; i++) {
            if (t->nodes[i].length == length[(size_t)i])
                continue;
            changed.insert(i);
            lnRatio += std::log(t->nodes[i].length / length[(size_t)i]);
            lnPriorRatio += 10.0 * (length[(size_t)i] - t->nodes[i].length);
        }
        EXPECT_EQ(changed.size(), 3u);
        EXPECT_EQ(changed.count(p), 1u);
        EXPECT_EQ(changed.count(left) + changed.count(right), 1u);
        EXPECT_EQ(changed.count(c0) + changed.count(q), 1u);
        rootSide += (int)changed.count(q);
        crownSide += (int)changed.count(left);
        if (c.member >= 3)
            lnRatio += std::log((double)before / (double)Candidates(t, &t->nodes[p], c.member == 4));
        EXPECT_NEAR(lnProposal, lnRatio, 1e-9);
        EXPECT_NEAR(lnPrior, lnPriorRatio, 1e-9);
        curState[0] = 1 - curState[0];
    }
    EXPECT_GE(found, 10);
    if (c.member == 1) {
        EXPECT_EQ(predicted, found);
    }
    // Both draws of the crown and of the root-side branch turn up.
    EXPECT_GT(rootSide, 0);
    EXPECT_LT(rootSide, found);
    EXPECT_GT(crownSide, 0);
    EXPECT_LT(crownSide, found);
}

INSTANTIATE_TEST_SUITE_P(Moves, RandomSprTarget, ::testing::ValuesIn(kRandomSprs),
                         [](const ::testing::TestParamInfo<RandomSprCase> &i) { return std::string(i.param.name); });

// What the corrupting wrapper below did to the tree, for the expected listing.
struct Corruption {
    int done = 0;
    int repeated = -1;       // the index of the node listed in place of all others
    int root = -1, rootDistance = -1;
    int nNodes = 0;
} corruption;

// A random SPR on a tree whose down pass lists one node, two steps from the
// cut, in place of every node but the root: far more candidates than the
// list holds, which only an inconsistent tree can give.
template <ProposalFn Move>
int OnCorruptedDownPass(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                        double *mvp)
{
    Tree *t = GetTree(param, chain, curState[chain]);
    int s = *seed;
    TreeNode *p = FirstCut(t, &s);
    TreeNode *q0 = p->anc->anc;
    if (corruption.done == 0 && q0->anc != nullptr) {
        TreeNode *d = q0->left == p->anc ? q0->right : q0->left;
        corruption.done = 1;
        corruption.repeated = d->index;
        corruption.root = t->root->index;
        corruption.rootDistance = 0;
        for (TreeNode *n = p->anc; n->anc != nullptr; n = n->anc)
            corruption.rootDistance++;
        corruption.nNodes = t->nNodes;
        for (int i = 0; i < t->nNodes - 1; i++)
            t->allDownPass[i] = d;
    }
    return Move(param, chain, seed, lnPriorRatio, lnProposalRatio, mvp);
}

struct OverflowCase {
    const char *name;
    int row;
    ProposalFn wrapped;
};

std::ostream &operator<<(std::ostream &os, const OverflowCase &c) { return os << c.name; }

class RandomSprOverflow : public ::testing::TestWithParam<OverflowCase> {};

// A whole run of 130 taxa with the row alone: the move prints "error", the
// tree from its root and one line of index and distance per entry of the down
// pass, and returns 1; the run then ends with its "Error in move" line. The
// move never waits for standard input: a character put there is still
// unread afterwards. The sanitizer build checks that the candidate list is
// never written past.
TEST_P(RandomSprOverflow, OverflowPrintsTheListingAndEndsTheRun)
{
    const OverflowCase &c = GetParam();
    {
        // On a whole tree of the same size no cut has more than 120
        // candidates (at most 8 + 16 + 32 + 64 branches lie two to five steps
        // away), and the run ends normally.
        std::string dir;
        int status = 1;
        const std::string out = RunRows(Dna(130), "", {c.row}, "ngen=2000 samplefreq=100 seed=5", &dir, &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(out.find("\nerror\n"), std::string::npos) << out;
    }
    const std::string dir = MakeTempDir();
    WriteFile(dir, "stdin.txt", "y\n");
    ASSERT_NE(freopen((dir + "/stdin.txt").c_str(), "r", stdin), nullptr);
    corruption = Corruption{};
    int status = 0;
    const std::string out =
        RunRows(Dna(130), "", {c.row}, "ngen=1000 samplefreq=10 seed=5", nullptr, &status,
                [&c] { moveTypes[c.row].proposalFn = c.wrapped; });
    EXPECT_EQ(fgetc(stdin), 'y') << "standard input was read";
    ASSERT_NE(freopen("/dev/null", "r", stdin), nullptr);

    ASSERT_EQ(corruption.done, 1) << out;
    EXPECT_NE(status, 0);
    const size_t at = out.find("error\n");
    ASSERT_NE(at, std::string::npos) << out;
    std::istringstream lines(out.substr(at + 6));
    std::string line;
    // The tree from its root: one line per node.
    std::set<int> listed;
    for (int i = 0; i < corruption.nNodes; i++) {
        ASSERT_TRUE(std::getline(lines, line));
        const size_t nAt = line.find("N ");
        ASSERT_NE(nAt, std::string::npos) << line;
        listed.insert(std::stoi(line.substr(nAt + 2)));
    }
    EXPECT_EQ((int)listed.size(), corruption.nNodes);
    // Index and distance per down-pass entry: the repeated node at distance
    // 2, then the root.
    for (int i = 0; i < corruption.nNodes - 1; i++) {
        ASSERT_TRUE(std::getline(lines, line));
        ASSERT_EQ(line, std::to_string(corruption.repeated) + "\t2") << "entry " << i;
    }
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, std::to_string(corruption.root) + "\t" + std::to_string(corruption.rootDistance));
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_NE(line.find("Error in move "), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Moves, RandomSprOverflow,
                         ::testing::Values(OverflowCase{"rSPR3", 36, OnCorruptedDownPass<Move_RanSPR3>},
                                           OverflowCase{"rSPR4", 37, OnCorruptedDownPass<Move_RanSPR4>}),
                         [](const ::testing::TestParamInfo<OverflowCase> &i) { return std::string(i.param.name); });

}  // namespace
