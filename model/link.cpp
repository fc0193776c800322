// The link table: which partitions share each kind of model parameter, and
// the link and unlink commands that regroup them.
#include "model/model.h"

#include <cstring>

// Partitions with equal numbers in a row share that kind of parameter; the numbers carry no other
// meaning. DoLinkParm gathers a command's marks in tempLinkUnlink token by token, and only DoLink
// or DoUnlink turns them into new numbers here, so a command refused halfway leaves this table
// unchanged.
int linkTable[NUM_LINKED][MAX_NUM_DIVS];
int activeParams[NUM_LINKED][MAX_NUM_DIVS];
int linkNum = 0;
int tempLinkUnlink[NUM_LINKED][MAX_NUM_DIVS];
int tempLinkUnlinkVec[MAX_NUM_DIVS];

// With all zeros, every partition starts out sharing every kind. Numbers given later start at 1,
// so they do not match this starting value.
int InitializeLinks()
{
    for (int k = 0; k < NUM_LINKED; k++)
        for (int i = 0; i < MAX_NUM_DIVS; i++)
            linkTable[k][i] = 0;
    linkNum = 0;
    return 0;
}

static void ClearTempLinkUnlink()
{
    for (int k = 0; k < NUM_LINKED; k++)
        for (int i = 0; i < MAX_NUM_DIVS; i++)
            tempLinkUnlink[k][i] = 0;
}

// The parameter kind of a link/unlink parameter row; -1 for none.
static int LinkParmKind(const char *parmName)
{
    static const struct {
        const char *name;
        int kind;
    } kinds[] = {
        {"Tratio", P_TRATIO},         {"Revmat", P_REVMAT},
        {"Omega", P_OMEGA},           {"Statefreq", P_PI},
        {"Shape", P_SHAPE},           {"Pinvar", P_PINVAR},
        {"Correlation", P_CORREL},    {"Switchrates", P_SWITCH},
        {"Ratemultiplier", P_RATEMULT}, {"Topology", P_TOPOLOGY},
        {"Brlens", P_BRLENS},         {"Speciationrate", P_SPECRATE},
        {"Extinctionrate", P_EXTRATE}, {"Theta", P_THETA},
        {"Aamodel", P_AAMODEL},       {"Growthrate", P_GROWTH},
    };
    for (const auto &k : kinds)
        if (!strcmp(parmName, k.name))
            return k.kind;
    return -1;
}

int DoLinkParm(const char *parmName, const char *tkn)
{
    if (!isMatrixDefined) {
        LogPrint("%s   A matrix must be specified before the model can be defined\n", indent);
        return 1;
    }
    // Marks left by an earlier command that failed before DoLink or DoUnlink must not leak into
    // this one.
    if (isNewCommand == 1) {
        ClearTempLinkUnlink();
        isNewCommand = 0;
    }
    if (expectedKinds == TokenBit(TK_PARAMETER)) {
        expectedKinds = TokenBit(TK_EQUALS);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_EQUALS)) {
        expectedKinds = TokenBit(TK_LPAREN);
        return 0;
    }
    int kind = LinkParmKind(parmName);
    if (kind < 0)
        return 1;
    // Read before the call, because ReadPartitionList replaces expectedKinds when it handles the
    // closing parenthesis. Copying only then keeps half-read lists out of tempLinkUnlink.
    bool isClosing = expectedKinds == TokenBit(TK_RPAREN);
    if (ReadPartitionList(tkn, tempLinkUnlinkVec))
        return 1;
    if (isClosing)
        for (int i = 0; i < NumDivisionsInUse(); i++)
            tempLinkUnlink[kind][i] = tempLinkUnlinkVec[i];
    return 0;
}

int DoLink()
{
    LogPrint("%s   Linking\n", indent);
    for (int k = 0; k < NUM_LINKED; k++) {
        bool anyMarked = false;
        for (int i = 0; i < NumDivisionsInUse(); i++)
            if (tempLinkUnlink[k][i] == 1)
                anyMarked = true;
        if (!anyMarked)
            continue;
        // One fresh number serves all marked partitions of this kind: with linkNum at 4, marks on
        // 1 and 2 both get 5. Unmarked partitions keep their numbers.
        linkNum++;
        for (int i = 0; i < NumDivisionsInUse(); i++)
            if (tempLinkUnlink[k][i] == 1)
                linkTable[k][i] = linkNum;
    }
    ClearTempLinkUnlink();
    return 0;
}

int DoUnlink()
{
    LogPrint("%s   Unlinking\n", indent);
    // Each marked partition gets a number of its own, so it shares with no other: with linkNum at
    // 4, marks on 1 and 3 get 5 and 6.
    for (int k = 0; k < NUM_LINKED; k++)
        for (int i = 0; i < NumDivisionsInUse(); i++)
            if (tempLinkUnlink[k][i] == 1)
                linkTable[k][i] = ++linkNum;
    ClearTempLinkUnlink();
    return 0;
}

int PrintTempLinkTable()
{
    for (int k = 0; k < NUM_LINKED; k++) {
        LogPrint("%4d -- ", k + 1);
        for (int i = 0; i < NumDivisionsInUse(); i++)
            LogPrint(" %2d", tempLinkUnlink[k][i]);
        LogPrint("\n");
    }
    return 0;
}
