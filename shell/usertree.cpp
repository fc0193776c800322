// The user tree: the usertree, root, deroot and showtree commands, and the
// text drawing and node listing of a tree.
#include "shell/shell.h"
#include "mcmc/mcmc.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// Builds a tree from the tokens of a parenthesised description, then checks, numbers, roots,
// deroots, draws and lists it. DoUserTreeParm gets one token per call and keeps its place in cur,
// groupMembers and the flags beside them; the "=" token resets that state, and later tokens hang
// nodes on cur or move it back towards the enclosing group. DoUserTree has to follow the last
// token: it completes the tree and sets isUserTreeDefined, which DoRoot, DoDeroot and DoShowTree
// ask for. Drawing overwrites the x and y of the nodes, the listing changes nothing.
Tree *userTree = nullptr;
int userTreeHasBrlens = 0;

namespace {

constexpr int ALLOC_USERTREE = 10;   // allocFlags slot of the user tree
constexpr int DRAW_WIDTH = 59;       // columns of a tree drawing

// The reader's state between the tokens of a usertree command.
TreeNode *cur = nullptr;             // the current node
int numNodesUsed = 0;
int isFirstNode = 1;                 // 1 until the first "(" is read
int nextIsLength = 0;                // 1 after ":"
// Members read so far of every group that is still open, outermost first.
std::vector<int> groupMembers;

// Attaches the new node n to cur: as its left child, else as its right
// child, else, when cur is the top of what was read so far, above cur (n is
// then marked). n becomes cur. 1 when cur has no room: the tree is not
// bifurcating.
int AttachToCurrent(TreeNode *n)
{
    // An unrooted tree has three members in its outermost group, as in (1,2,3). The first two
    // become left and right of node 0; the third finds both taken and no ancestor, so it goes
    // above and is the new root.
    if (cur->left == nullptr) {
        cur->left = n;
        n->anc = cur;
    } else if (cur->right == nullptr) {
        cur->right = n;
        n->anc = cur;
    } else if (cur->anc == nullptr) {
        // The node that n was read inside is now its left child and not its ancestor. The mark
        // records this turn for GoDown and for branch lengths. It can happen again further up: in
        // (1,2,(3,4)) the inner group goes above node 0 and tip 4 above that group.
        n->left = cur;
        cur->anc = n;
        userTree->root = n;
        n->marked = 1;
    } else {
        return 1;
    }
    cur = n;
    return 0;
}

// Returns from a finished member to the node of the group it was read in, which is at left for a
// marked node and at anc otherwise. In (1,2,3) the ")" finds cur on the marked tip 3 and goes back
// to node 0. On failure cur stays where it is.
int GoDown()
{
    TreeNode *next = cur->marked == 1 ? cur->left : cur->anc;
    if (next == nullptr) {
        LogPrint("%s   Cannot go down\n", indent);
        return 1;
    }
    cur = next;
    return 0;
}

// A node is taken only while one more stays free for the root of a rooted
// tree.
int HasFreeNode()
{
    // With 4 taxa the limit is 8: a seventh node is still given (6 + 1 < 8), an eighth is not.
    // DoUserTree takes that one as the root.
    if (numNodesUsed + 1 < 2 * numTaxa)
        return 1;
    LogPrint("%s   Too many nodes on user tree\n", indent);
    return 0;
}

void CountMember()
{
    // The outermost "(" belongs to no group, so the list is still empty then. A nested "(" is
    // counted in its parent before its own count is pushed.
    if (!groupMembers.empty())
        groupMembers.back()++;
}

// Places the tip of taxon (0-based) with its label below cur.
int AddTip(int taxon, const char *label)
{
    TreeNode *p = &userTree->nodes[numNodesUsed++];
    if (AttachToCurrent(p) == 1) {
        LogPrint("%s   Tree is not bifurcating\n", indent);
        return 1;
    }
    p->index = taxon;
    if (CopyBounded(p->label, sizeof(p->label), label) == 1) {
        LogPrint("%s   Error getting taxon name\n", indent);
        return 1;
    }
    // Set once the tip is attached and labelled. It blocks a second use of the taxon and shows
    // DoUserTree that the taxon is present.
    tempSet[taxon] = 1;
    CountMember();
    return 0;
}

int CountNodes(const TreeNode *p)
{
    if (p == nullptr)
        return 0;
    return 1 + CountNodes(p->left) + CountNodes(p->right);
}

}  // namespace

// Each branch compares expectedKinds with a single kind, so on entry it must hold just the kind of
// tkn; a branch that succeeds replaces it with the kinds that may follow. An error returns 1 and
// leaves the half-built tree in place until the next "=" frees it.
int DoUserTreeParm(const char *parmName, const char *tkn)
{
    (void)parmName;
    if (!isMatrixDefined || tempSet == nullptr || taxaNames == nullptr) {
        LogPrint("%s   A matrix must be specified before a user tree can be defined\n", indent);
        return 1;
    }

    if (expectedKinds == TokenBit(TK_EQUALS)) {
        if (allocFlags[ALLOC_USERTREE] == 1) {
            FreeTree(userTree);
            userTree = nullptr;
            allocFlags[ALLOC_USERTREE] = 0;
        }
        // From here until DoUserTree succeeds no tree counts as defined, so a failed command also
        // loses the earlier tree.
        isUserTreeDefined = 0;
        userTree = AllocateTree(numTaxa, 1);
        if (userTree == nullptr) {
            LogPrint("%s   Could not allocate space for user tree\n", indent);
            return 1;
        }
        allocFlags[ALLOC_USERTREE] = 1;
        cur = &userTree->nodes[0];
        numNodesUsed = 0;
        isFirstNode = 1;
        nextIsLength = 0;
        userTreeHasBrlens = 0;
        groupMembers.clear();
        for (int i = 0; i < numTaxa; i++)
            tempSet[i] = 0;
        expectedKinds = TokenBit(TK_LPAREN);
        return 0;
    }

    if (expectedKinds == TokenBit(TK_LPAREN)) {
        if (isFirstNode == 1) {
            TreeNode *p = &userTree->nodes[numNodesUsed++];
            userTree->root = p;
            cur = p;
            isFirstNode = 0;
        } else {
            if (!HasFreeNode())
                return 1;
            TreeNode *p = &userTree->nodes[numNodesUsed++];
            if (AttachToCurrent(p) == 1) {
                LogPrint("\n   ERROR: Tree is not bifurcating\n");
                return 1;
            }
        }
        CountMember();
        groupMembers.push_back(0);
        expectedKinds = TokenBit(TK_LPAREN) | TokenBit(TK_NAME) | TokenBit(TK_NUMBER);
        return 0;
    }

    if (expectedKinds == TokenBit(TK_NAME)) {
        if (!HasFreeNode())
            return 1;
        int position;
        if (FindNameInList(tkn, taxaNames, &position) == 1) {
            LogPrint("%s   Could not find taxon %s in list of taxa\n", indent, tkn);
            return 1;
        }
        if (tempSet[position - 1] == 1) {
            LogPrint("%s   Taxon name %s already used in tree\n", indent, tkn);
            return 1;
        }
        if (AddTip(position - 1, tkn) == 1)
            return 1;
        expectedKinds = TokenBit(TK_RPAREN) | TokenBit(TK_COMMA) | TokenBit(TK_COLON);
        return 0;
    }

    // A number right after ":" is a length, elsewhere it means a taxon. This test has to come
    // before the taxon branch, which accepts the same kind.
    if (expectedKinds == TokenBit(TK_NUMBER) && nextIsLength == 1) {
        double length;
        if (ReadDouble(tkn, &length) == 1)
            return 1;
        TreeNode *p = cur;
        // A length belongs to the branch between a node and its anc. For a marked node the branch
        // just described leads to its left child, so the child gets the value: in
        // (1:0.1,2:0.2,3:0.3) the 0.3 is stored in node 0, whose anc is tip 3.
        if (cur->marked == 1) {
            p = cur->left;
            if (p == nullptr) {
                LogPrint("%s   Cannot assign branch length to left node\n", indent);
                return 1;
            }
        }
        p->length = length;
        userTreeHasBrlens = 1;
        nextIsLength = 0;
        expectedKinds = TokenBit(TK_COMMA) | TokenBit(TK_RPAREN);
        return 0;
    }

    if (expectedKinds == TokenBit(TK_NUMBER)) {
        if (!HasFreeNode())
            return 1;
        int taxon;
        int position;
        // Names win over numbers: the token 7 means the taxon called 7, if there is one, wherever
        // it stands in the list. Otherwise it is a position counted from 1.
        if (FindNameInList(tkn, taxaNames, &position) == 0) {
            if (tempSet[position - 1] == 1) {
                LogPrint("%s   Taxon %d has already been used in tree\n", indent, position);
                return 1;
            }
            taxon = position - 1;
        } else {
            int number;
            if (ReadInt(tkn, &number) == 1)
                return 1;
            if (number < 1 || number > numTaxa) {
                LogPrint("%s   Taxon number is out of range\n", indent);
                return 1;
            }
            if (tempSet[number - 1] == 1) {
                LogPrint("%s   Taxon name %d has already been used in tree\n", indent, number);
                return 1;
            }
            taxon = number - 1;
        }
        char name[100];
        if (GetNameFromList(taxaNames, name, taxon + 1) == 1) {
            LogPrint("%s   Error getting taxon name\n", indent);
            return 1;
        }
        if (AddTip(taxon, name) == 1)
            return 1;
        expectedKinds = TokenBit(TK_RPAREN) | TokenBit(TK_COMMA) | TokenBit(TK_COLON);
        return 0;
    }

    if (expectedKinds == TokenBit(TK_COLON)) {
        nextIsLength = 1;
        expectedKinds = TokenBit(TK_NUMBER);
        return 0;
    }

    if (expectedKinds == TokenBit(TK_COMMA)) {
        if (GoDown() == 1)
            return 1;
        expectedKinds = TokenBit(TK_NUMBER) | TokenBit(TK_NAME) | TokenBit(TK_LPAREN);
        return 0;
    }

    if (expectedKinds == TokenBit(TK_RPAREN)) {
        // A group of one member would leave a node with a single child,
        // which no tree routine can handle.
        if (!groupMembers.empty()) {
            if (groupMembers.back() < 2) {
                LogPrint("%s   A group of the user tree has only one member\n", indent);
                return 1;
            }
            groupMembers.pop_back();
        }
        if (GoDown() == 1)
            return 1;
        expectedKinds = TokenBit(TK_COMMA) | TokenBit(TK_SEMICOLON) | TokenBit(TK_COLON) | TokenBit(TK_RPAREN);
        return 0;
    }

    return 1;
}

int DoUserTree()
{
    // A completely closed tree leaves cur on node 0, so another position means that the text ended
    // too early. isFirstNode is still 1 when no "(" followed the "=".
    if (userTree == nullptr || isFirstNode == 1 || cur != &userTree->nodes[0]) {
        LogPrint("\n   ERROR: Something wrong with user tree\n");
        return 1;
    }

    // The start trees, the constraints and the outgroup all need every taxon
    // of the matrix in the tree.
    for (int i = 0; i < numTaxa; i++) {
        if (tempSet[i] == 0) {
            char name[100];
            if (GetNameFromList(taxaNames, name, i + 1) == 1)
                strcpy(name, "?");
            LogPrint("%s   Taxon %s is missing from the user tree; a user tree must hold all taxa\n", indent, name);
            return 1;
        }
    }

    TreeNode *first = &userTree->nodes[0];
    // A third member of the outermost group was put above node 0 and makes the tree unrooted. With
    // two members nothing is above node 0 and the tree is rooted.
    if (first->anc != nullptr) {
        userTree->isRooted = 0;
        // An unrooted tree has one inner node less and no separate root: 5 taxa need 5 + 3 = 8
        // nodes, against 5 + 4 + 1 = 10 in a rooted tree. The node count below is checked against
        // this.
        userTree->nNodes -= 2;
        userTree->nIntNodes -= 1;
        LogPrint("%s   Defining an unrooted user tree\n", indent);
    } else {
        userTree->isRooted = 1;
        TreeNode *root = &userTree->nodes[numNodesUsed++];
        root->left = first;
        first->anc = root;
        userTree->root = root;
        LogPrint("%s   Defining a rooted user tree\n", indent);
    }
    if (numNodesUsed != userTree->nNodes) {
        LogPrint("\n   ERROR: Something wrong with user tree\n");
        return 1;
    }

    int next = numTaxa;
    if (userTree->isRooted == 1) {
        IndexUserTreeNodes(userTree->root, &next, 1);
    } else {
        TreeNode *top = userTree->root;
        IndexUserTreeNodes(top->left, &next, 0);
        IndexUserTreeNodes(top->right, &next, 0);
        // The top of an unrooted tree is the tip read last; it keeps its
        // taxon number.
        top->marked = 0;
    }

    FillTreeDownPass(userTree);
    isUserTreeDefined = 1;

    if (userTree->isRooted == 0)
        MoveCalculationRoot(userTree, outGroupNum);
    return 0;
}

// Numbers the inner nodes children first, so that an ancestor has a higher index than the inner
// nodes below it; tips keep their taxon number. With 4 taxa a rooted tree gets 4, 5 and 6 and then
// 7 for the root, an unrooted one 4 and 5. The reader's marks are cleared on the way.
int IndexUserTreeNodes(TreeNode *p, int *next, int isRooted)
{
    if (p == nullptr)
        return *next;
    IndexUserTreeNodes(p->left, next, isRooted);
    IndexUserTreeNodes(p->right, next, isRooted);
    p->marked = 0;
    if (p->left == nullptr && p->right == nullptr)
        return p->index;
    // This is the top of the tree: in a rooted tree an added root that still needs an index, in an
    // unrooted one a tip with its taxon number.
    if (p->left != nullptr && p->right == nullptr && p->anc == nullptr) {
        if (isRooted == 1)
            p->index = (*next)++;
        return p->index;
    }
    p->index = (*next)++;
    return p->index;
}

// Appends children before their parent, an order on which DrawTree relies. The list must have room
// for the whole subtree beyond the entries already counted.
void CollectUserTreeNodes(TreeNode *p, TreeNode **list, int *count)
{
    if (p == nullptr)
        return;
    CollectUserTreeNodes(p->left, list, count);
    CollectUserTreeNodes(p->right, list, count);
    list[(*count)++] = p;
}

int NodeIndexOrNone(const TreeNode *p)
{
    return p != nullptr ? p->index : -1;
}

// A tree that is already rooted is left alone and counts as success. outGroupNum is 0-based while
// names are looked up from 1; a failed lookup only leaves the name in the message empty.
int DoRoot()
{
    if (isUserTreeDefined == 0 || userTree == nullptr) {
        LogPrint("   No tree in memory\n");
        return 1;
    }
    if (userTree->isRooted == 1) {
        LogPrint("%s   Tree is already rooted\n", indent);
        return 0;
    }
    if (RootTree(userTree) == 1)
        return 1;
    char name[100];
    if (GetNameFromList(taxaNames, name, outGroupNum + 1) == 1)
        name[0] = '\0';
    LogPrint("%s   Rooting user tree midway between the outgroup (%s) and the ingroup\n", indent, name);
    return 0;
}

int DoDeroot()
{
    if (isUserTreeDefined == 0 || userTree == nullptr) {
        LogPrint("   No tree in memory\n");
        return 1;
    }
    if (userTree->isRooted == 1) {
        if (DerootTree(userTree, outGroupNum) == 1)
            return 1;
        LogPrint("%s   Derooting user tree\n", indent);
    } else {
        LogPrint("%s   Tree is already unrooted\n", indent);
    }
    return 0;
}

int DoShowTree()
{
    if (isUserTreeDefined == 0 || userTree == nullptr) {
        LogPrint("%s   A user tree has not been defined\n", indent);
        return 0;
    }
    if (userTree->isRooted == 1)
        LogPrint("\n   Tree is rooted:\n\n");
    else
        LogPrint("\n   Tree is unrooted:\n\n");
    if (DrawTree(userTree->root, userTree->isRooted, numTaxa) == 1)
        return 1;
    LogPrint("\n");
    return 0;
}

namespace {

// Writes c at column col of a drawing row; nothing outside the row.
void PutInRow(char *row, int col, char c)
{
    if (col >= 0 && col < DRAW_WIDTH)
        row[col] = c;
}

bool IsStrictlyBetween(int i, int a, int b)
{
    return (a < i && i < b) || (b < i && i < a);
}

// True when row i lies strictly between the row of p and the row of one of
// its children.
bool IsBetweenNodeAndChild(int i, const TreeNode *p)
{
    return (p->left != nullptr && IsStrictlyBetween(i, p->x, p->left->x)) ||
           (p->right != nullptr && IsStrictlyBetween(i, p->x, p->right->x));
}

}  // namespace

// Gives each node a row (x) and a level (y), then fills one text row at a time by going through
// all nodes. Later writes win, so the order of the list decides which sign stays in a shared
// column. Returns 1 only when the list cannot be allocated.
int DrawTree(TreeNode *top, int isRooted, int nTaxa)
{
    if (top == nullptr)
        return 0;
    int numNodes = isRooted == 1 ? 2 * nTaxa : 2 * nTaxa - 2;
    int actual = CountNodes(top);
    if (actual > numNodes)
        numNodes = actual;
    TreeNode **list = (TreeNode **)AllocZeroed((size_t)(numNodes > 0 ? numNodes : 1) * sizeof(TreeNode *));
    if (list == nullptr) {
        LogPrint("   ERROR: Could not allocate downPass\n");
        return 1;
    }
    int count = 0;
    CollectUserTreeNodes(top->left, list, &count);
    CollectUserTreeNodes(top->right, list, &count);
    list[count++] = top;

    // Rows: a tip (or the top) takes the next even row, a node with two
    // children and an ancestor the row midway between its children. Levels
    // count up from 0 at the tips.
    int nextRow = 0;
    int numTips = 0;
    for (int k = 0; k < count; k++) {
        TreeNode *p = list[k];
        // In a rooted ((A,B),C) the tips get rows 0, 2 and 4. The node (A,B) gets row 1 and level
        // 1, the outer node row 1 + (4 - 1) / 2 = 2 and level 2. The root takes row 6, past the
        // last drawn row 2 * 3 - 2 = 4.
        if (p->left != nullptr && p->right != nullptr && p->anc != nullptr) {
            p->x = p->left->x + (p->right->x - p->left->x) / 2;
            p->y = 1 + (p->left->y > p->right->y ? p->left->y : p->right->y);
        } else {
            p->x = nextRow;
            p->y = 0;
            nextRow += 2;
        }
        if (p->left == nullptr && p->right == nullptr)
            numTips++;
    }

    // A tree whose top has a tip as its only child has no levels to scale.
    int depth = top->left != nullptr ? top->left->y : 0;
    if (depth < 1)
        depth = 1;
    // A node of level y stands in column (depth - y) * scale. For ((A,B),C) depth is 2 and scale
    // 30, which puts the outer node in column 0 and (A,B) in column 30.
    int scale = 60 / depth;

    char row[DRAW_WIDTH + 1];
    for (int i = 0; i <= 2 * numTips - 2; i++) {
        const char *name = "";
        memset(row, ' ', DRAW_WIDTH);
        row[DRAW_WIDTH] = '\0';
        for (int k = 0; k < count; k++) {
            TreeNode *p = list[k];
            if (i % 2 == 0 && p->left == nullptr && p->right == nullptr && p->x == i)
                name = p->label;
            TreeNode *a = p->anc;
            if (a == nullptr)
                continue;
            // p hangs from the top and has its line in column 0. It comes after its children in
            // the list and so overwrites their corners there. In an unrooted tree the line runs on
            // down to the top tip, so the right child's row gets a + instead of a closing corner.
            if (a->anc == nullptr) {
                if (i == p->x || IsBetweenNodeAndChild(i, p))
                    PutInRow(row, 0, '|');
                if (isRooted == 0 && i > p->x)
                    PutInRow(row, 0, '|');
                if (isRooted == 1 && i == p->x)
                    PutInRow(row, 0, '+');
                if (isRooted == 0 && p->right != nullptr && i == p->right->x)
                    PutInRow(row, 0, '+');
            } else if (i == p->x) {
                bool isTip = p->left == nullptr && p->right == nullptr;
                // The branch runs from the ancestor's column to the node's own, or to the right
                // edge for a tip. In ((A,B),C) tip A starts at (2 - 1) * 30 = 30.
                int start = (depth - a->y) * scale;
                int end = isTip ? DRAW_WIDTH : (depth - p->y) * scale;
                if (end > DRAW_WIDTH)
                    end = DRAW_WIDTH;
                for (int c = start; c < end; c++)
                    PutInRow(row, c, '-');
                if (start < end)
                    PutInRow(row, start, p == a->left ? '/' : '\\');
                if (!isTip)
                    PutInRow(row, end, '+');
                if (isRooted == 0 && a->anc->anc == nullptr && p == a->right)
                    PutInRow(row, end, '+');
            } else if (p->left != nullptr && p->right != nullptr && IsBetweenNodeAndChild(i, p)) {
                PutInRow(row, (depth - p->y) * scale, '|');
            }
        }
        if (i % 2 == 0)
            LogPrint("   %s %s\n", row, name);
        else
            LogPrint("   %s \n", row);
    }

    if (isRooted == 0) {
        LogPrint("   |\n");
        memset(row, '-', DRAW_WIDTH);
        row[0] = '\\';
        row[DRAW_WIDTH] = '\0';
        LogPrint("   %s %s\n", row, top->label);
    }

    free(list);
    return 0;
}

// Lists a node before its subtrees, each level two columns further in, with -1 for a missing
// neighbour. The root of a rooted tree and the node right below it show X.XXXXXX in place of a
// length; the top of an unrooted tree is a tip and shows its label.
void PrintTreeNodes(TreeNode *p, int indentWidth, int isRooted)
{
    if (p == nullptr)
        return;
    LogPrint("   ");
    if (p->left == nullptr && p->right == nullptr) {
        LogPrint("%*cN %d (l=%d r=%d a=%d) %1.15lf (%s) ", indentWidth, ' ', p->index, -1, -1,
                 NodeIndexOrNone(p->anc), p->length, p->label);
    } else if (p->anc == nullptr && p->right == nullptr) {
        if (isRooted == 1)
            LogPrint("%*cN %d (l=%d r=%d a=%d) X.XXXXXX ", indentWidth, ' ', p->index, NodeIndexOrNone(p->left), -1,
                     -1);
        else if (p->label[0] == '\0' || p->label[0] == ' ' || p->label[0] == '\n' || p->label[0] == '\r')
            LogPrint("%*cN %d (l=%d r=%d a=%d) (---) ", indentWidth, ' ', p->index, NodeIndexOrNone(p->left), -1, -1);
        else
            LogPrint("%*cN %d (l=%d r=%d a=%d) (%s) ", indentWidth, ' ', p->index, NodeIndexOrNone(p->left), -1, -1,
                     p->label);
    } else if (isRooted == 1 && p->anc != nullptr && p->anc->anc == nullptr) {
        LogPrint("%*cN %d (l=%d r=%d a=%d) X.XXXXXX ", indentWidth, ' ', p->index, NodeIndexOrNone(p->left),
                 NodeIndexOrNone(p->right), NodeIndexOrNone(p->anc));
    } else {
        LogPrint("%*cN %d (l=%d r=%d a=%d) %1.15lf ", indentWidth, ' ', p->index, NodeIndexOrNone(p->left),
                 NodeIndexOrNone(p->right), NodeIndexOrNone(p->anc), p->length);
    }
    if (isRooted == 1)
        LogPrint("depth=%1.15lf\n", p->nodeDepth);
    else
        LogPrint("\n");
    PrintTreeNodes(p->left, indentWidth + 2, isRooted);
    PrintTreeNodes(p->right, indentWidth + 2, isRooted);
}
