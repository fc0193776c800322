// Character and taxon sets: the set list with its temporary set, and the
// commands charset, taxset, exclude, include, delete, restore and outgroup.
//
// The value handlers only collect into tempSet (and the chosen outgroup);
// stored sets and flags change in the command handlers at ";", so a command
// that fails before its ";" stores nothing.
#include "shell/shell.h"
#include "mcmc/mcmc.h"

#include <cstring>

// The pending item of a set list: a number that a following dash or backslash may still extend.
// First and last are counted from 0 and -1 means not given. After "3-9\2" they hold 2, 8 and 2;
// after a plain "5" they hold 4, -1 and -1.
int rangeFrom = -1, rangeTo = -1, rangeStep = -1;
// Tell TakeSetListNumber what the next number is: the end of a range, a step or, with both 0, a
// new item.
int seenDash = 0, seenBackslash = 0;
// Holds the name of the set or partition being read until its command stores it.
char tempSetName[MAX_NAME_LENGTH + 1];

// The taxon that an outgroup command names, stored at its ";".
static int newOutGroupNum = 0;


// ---------------------------------------------------------------------------
// The set list
// ---------------------------------------------------------------------------

void ResetTempSet(int count)
{
    // Only the first count entries are cleared, so the count must match what the list is about,
    // characters or taxa.
    for (int i = 0; i < count; i++)
        tempSet[i] = 0;
    rangeFrom = rangeTo = rangeStep = -1;
    seenDash = seenBackslash = 0;
}

// Marks elements from first to last, both counted from 0 and both included. With first 2, last 8
// and step 3 it marks indexes 2, 5 and 8, the elements numbered 3, 6 and 9.
int AddRangeToTempSet(int first, int last, int step, int id)
{
    // 0 in tempSet means not in the set, so it cannot serve as an id.
    if (id <= 0) {
        LogPrint("%s   The id for a temporary set should be greater than 0\n", indent);
        return 1;
    }
    if (first < 0)
        return 1;
    // Without a last element the item is a single one, and a step makes no sense for it.
    if (last < 0) {
        if (step >= 0)
            return 1;
        if (tempSet[first] != 0) {
            LogPrint("%s   Character %d defined more than once\n", indent, first + 1);
            return 1;
        }
        tempSet[first] = id;
        return 0;
    }
    for (int i = first; i <= last; i++) {
        // A step of -1 means none was given, and the whole range is taken.
        if (step > 0 && (i - first) % step != 0)
            continue;
        // An element may be listed once. Those marked before the clash stay marked, so a caller
        // has to give up the whole list on failure.
        if (tempSet[i] != 0) {
            LogPrint("%s   Character %d defined more than once\n", indent, i + 1);
            return 1;
        }
        tempSet[i] = id;
    }
    return 0;
}

// Stores the pending item, if there is one, but does not clear it. A caller that goes on reading
// must clear it, or the second store would clash with the first.
int AddPendingToTempSet(int id)
{
    if (rangeFrom == -1)
        return 0;
    return AddRangeToTempSet(rangeFrom, rangeTo, rangeStep, id);
}

// An item is stored when the next one starts. In "3-9\3 12", 3 sets rangeFrom to 2, 9 sets rangeTo
// to 8, the second 3 becomes the step, and 12 first stores indexes 2, 5 and 8 and then becomes
// pending as 11. Returns 2 for a malformed list and 1 for an item that cannot be stored.
int TakeSetListNumber(int n, int id)
{
    if (seenDash == 1) {
        // A dash needs a number before it. After a set name nothing is pending, so there is no
        // start for a range.
        if (rangeFrom == -1)
            return 2;
        rangeTo = n - 1;
        seenDash = 0;
        return 0;
    }
    if (seenBackslash == 1) {
        // A step must be at least 2 and needs a complete range with more than one element.
        if (n < 2 || rangeFrom == -1 || rangeTo == -1 || rangeTo <= rangeFrom)
            return 2;
        rangeStep = n;
        seenBackslash = 0;
        return 0;
    }
    if (AddPendingToTempSet(id))
        return 1;
    // The old range end and step must go, or they would be applied to the new number.
    rangeTo = rangeStep = -1;
    rangeFrom = n - 1;
    return 0;
}

// The number of a set-list token, from 1: "." is the last element, any
// other token the integer of its leading digits (none read as 0); it must
// lie between 1 and the number of characters (isTaxa 0) or taxa (1).
static int ReadSetListNumber(const char *tkn, int isTaxa, int *n)
{
    int count = isTaxa ? numTaxa : numChar;
    if (!strcmp(tkn, "."))
        *n = count;
    else if (tkn[0] >= '0' && tkn[0] <= '9') {
        if (ReadInt(tkn, n))
            return 1;
    } else
        *n = 0;
    // This check keeps later indexes into tempSet within the elements in use. A token that is no
    // number arrives as 0 and fails here too.
    if (*n < 1 || *n > count) {
        if (isTaxa)
            LogPrint("%s   Taxon number %d is out of range (should be between %d and %d)\n", indent, *n, 1, count);
        else
            LogPrint("%s   Character number %d is out of range (should be between %d and %d)\n", indent, *n, 1,
                     count);
        return 1;
    }
    return 0;
}

// Handles the number, dash and backslash tokens that the set commands and the partition command
// share; names are left to the callers. Members get id, allowStep permits "\", and moreKinds adds
// what else may follow a number, such as the comma between divisions. On success expectedKinds is
// set for the next token.
int ReadSetListToken(const char *tkn, int isTaxa, int id, int allowStep, int moreKinds)
{
    if (expectedKinds == TokenBit(TK_NUMBER)) {
        int n;
        if (ReadSetListNumber(tkn, isTaxa, &n))
            return 1;
        // A 2 is passed on unprinted, so that each command can report a malformed list in its own
        // words.
        int result = TakeSetListNumber(n, id);
        if (result != 0)
            return result;
        expectedKinds = TokenBit(TK_NUMBER) | TokenBit(TK_NAME) | TokenBit(TK_DASH) | TokenBit(TK_SEMICOLON) | moreKinds;
        if (allowStep)
            expectedKinds |= TokenBit(TK_BACKSLASH);
        return 0;
    }
    // The dash only leaves a mark; the number that must follow is taken as the end of the range.
    if (expectedKinds == TokenBit(TK_DASH)) {
        seenDash = 1;
        expectedKinds = TokenBit(TK_NUMBER);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_BACKSLASH)) {
        seenBackslash = 1;
        expectedKinds = TokenBit(TK_NUMBER);
        return 0;
    }
    return 1;
}

// The pending item is added, then every member of the stored set gets id;
// the pending item is cleared.
static void ClearPendingItem()
{
    // The dash and backslash marks need no reset: after either one a number is expected, so a name
    // cannot come while they are set.
    rangeFrom = rangeTo = rangeStep = -1;
}

int AddCharSetToTempSet(const char *tkn, int id)
{
    int position;
    // The position is looked at only when the name was found. It must belong to a stored set,
    // because it becomes an index into charSet.
    if (numCharSets == 0 || FindNameInList(tkn, charSetNames, &position) || position > numCharSets) {
        LogPrint("%s   Could not find a character set called %s\n", indent, tkn);
        return 1;
    }
    // The pending item goes in first because set members overwrite what is there, while a single
    // number must find its place free. With set s holding 5, "5 s" is accepted, but "s 5" reports
    // character 5 as defined more than once.
    if (AddPendingToTempSet(id))
        return 1;
    for (int i = 0; i < numChar; i++)
        if (charInfo[i].charSet[position - 1] == 1)
            tempSet[i] = id;
    ClearPendingItem();
    return 0;
}

// A taxon name, else a stored taxon set.
int AddTaxonOrTaxaSetToTempSet(const char *tkn, int id)
{
    int position;
    // Taxon names are tried first, so a taxon hides a taxset of the same name.
    if (FindNameInList(tkn, taxaNames, &position) == 0 && position <= numTaxa) {
        if (AddPendingToTempSet(id))
            return 1;
        // Written directly, without the check for duplicates: naming a taxon twice is accepted.
        tempSet[position - 1] = id;
        ClearPendingItem();
        return 0;
    }
    if (numTaxaSets == 0 || FindNameInList(tkn, taxaSetNames, &position) || position > numTaxaSets) {
        LogPrint("%s   Could not find a taxset called %s\n", indent, tkn);
        return 1;
    }
    if (AddPendingToTempSet(id))
        return 1;
    for (int i = 0; i < numTaxa; i++)
        if (taxaInfo[i].taxaSet[position - 1] == 1)
            tempSet[i] = id;
    ClearPendingItem();
    return 0;
}

static bool IsKeyword(const char *tkn, const char *word)
{
    // CompareNoCase gives a nonzero result for a match, the opposite of strcmp.
    return CompareNoCase(tkn, word) != 0;
}

static void AddAllToTempSet(int count)
{
    // Overwrites earlier marks, so "all" may follow elements already listed. The id is 1 because
    // the commands that use it have a single set.
    for (int i = 0; i < count; i++)
        tempSet[i] = 1;
}

static bool IsDigitsAndPoints(const char *name)
{
    // "12" and "1.5" count as numbers, "12a" does not.
    for (const char *p = name; *p != '\0'; p++)
        if (!((*p >= '0' && *p <= '9') || *p == '.'))
            return false;
    return true;
}

// No dash or backslash is allowed here, since a name cannot start a range.
static const int afterName = TokenBit(TK_NUMBER) | TokenBit(TK_NAME) | TokenBit(TK_SEMICOLON);

// ---------------------------------------------------------------------------
// Charset and taxset
// ---------------------------------------------------------------------------

// Charset and taxset read a named set the same way; a row says what differs:
// the elements, the stored sets and the messages.
struct NamedSetKind {
    int isTaxa;                   // 0 characters, 1 taxa
    // The address of the list pointer, not its value, so that the rows can be constants and still
    // reach the list as it is when a command runs.
    char **names;                 // the list of the stored sets' names
    // Also an address, because StoreNamedSet raises the count.
    int *numSets;
    int maxSets;
    // Character lists accept stored sets here, taxon lists also single taxa.
    int (*addName)(const char *tkn, int id);   // a name in the set list
    // This and the following texts are printf formats whose first argument is indent.
    const char *noMatrix;
    const char *nameIsNumber;     // or none, when a number may be a name
    const char *nameTooLong;
    const char *tooMany;          // with maxSets
    const char *usedBefore;
    const char *defining;         // with the name
    const char *improper;
    const char *problemAdding;    // with the name
};

static const NamedSetKind charSetKind = {
    0, &charSetNames, &numCharSets, MAX_NUM_CHARSETS, AddCharSetToTempSet,
    "%s   A matrix must be specified before charsets can be defined\n",
    "%s   Charset name may not be a number\n",
    "%s   Charset name is too long\n",
    "%s   You cannot define more than %d charsets\n",
    "%s   Charset name has been used previously\n",
    "%s   Defining charset called %s\n",
    "%s   Improperly formatted charset\n",
    "%s   Problem adding charset %s to list\n",
};

static const NamedSetKind taxaSetKind = {
    1, &taxaSetNames, &numTaxaSets, MAX_NUM_TAXASETS, AddTaxonOrTaxaSetToTempSet,
    "%s   A matrix must be specified before taxsets can be defined\n",
    nullptr,
    "%s   Taxset name is too long\n",
    "%s   You cannot define more than 30 taxsets\n",
    "%s   Taxset name has been used previously\n",
    "%s   Defining taxset called %s\n",
    "%s   Improperly formatted taxset\n",
    "%s   Problem adding taxset %s to list\n",
};
// The taxset row has the number written out in its text, so a change of the limit must stop the
// build until the text is changed too.
static_assert(MAX_NUM_TAXASETS == 30, "the taxset limit is written in its message");

// Reads "name = list" one token at a time, with expectedKinds as the state. The members gather in
// tempSet with id 1, and StoreNamedSet turns them into a stored set when the command ends.
static int ReadNamedSetToken(const NamedSetKind &kind, const char *tkn)
{
    if (isMatrixDefined == 0) {
        LogPrint(kind.noMatrix, indent);
        return 1;
    }
    if (expectedKinds == TokenBit(TK_PARAMETER)) {
        int position;
        if (kind.nameIsNumber != nullptr && IsDigitsAndPoints(tkn)) {
            LogPrint(kind.nameIsNumber, indent);
            return 1;
        }
        // Refused rather than cut short, so the copy into tempSetName below holds the whole name.
        if (strlen(tkn) > (size_t)MAX_NAME_LENGTH) {
            LogPrint(kind.nameTooLong, indent);
            return 1;
        }
        if (*kind.numSets >= kind.maxSets) {
            // The taxset text has no place for maxSets; printf ignores surplus arguments, so one
            // call serves both rows.
            LogPrint(kind.tooMany, indent, kind.maxSets);
            return 1;
        }
        // A result of 0 means the name is already in the list.
        if (*kind.numSets > 0 && FindNameInList(tkn, *kind.names, &position) == 0) {
            LogPrint(kind.usedBefore, indent);
            return 1;
        }
        CopyBounded(tempSetName, sizeof(tempSetName), tkn);
        // Clears what an earlier command left behind, the pending item included.
        ResetTempSet(kind.isTaxa ? numTaxa : numChar);
        LogPrint(kind.defining, indent, tkn);
        expectedKinds = TokenBit(TK_EQUALS);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_EQUALS)) {
        expectedKinds = TokenBit(TK_NUMBER) | TokenBit(TK_NAME);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NAME)) {
        if (kind.addName(tkn, 1))
            return 1;
        expectedKinds = afterName;
        return 0;
    }
    // Both kinds of set allow steps, so "1-9\3" works for taxa as well.
    int result = ReadSetListToken(tkn, kind.isTaxa, 1, 1, 0);
    if (result == 2)
        LogPrint(kind.improper, indent);
    return result == 0 ? 0 : 1;
}

// Stores the set read into tempSet under its name; the name is taken back
// when the set cannot be completed.
static int StoreNamedSet(const NamedSetKind &kind)
{
    int numNames = 0;
    if (AppendNameToList(tempSetName, *kind.names, &numNames)) {
        LogPrint(kind.problemAdding, indent, tempSetName);
        return 1;
    }
    // Sets are looked up by the position of their name, so the new name must land right after the
    // stored ones: with 2 sets it has to be the third, and its members are flagged at index 2.
    if (numNames != *kind.numSets + 1) {
        LogPrint(kind.problemAdding, indent, tempSetName);
        RemoveLastName(*kind.names);
        return 1;
    }
    // The last item of the list is still pending. If it clashes, the name goes back, so names and
    // count stay equal.
    if (AddPendingToTempSet(1)) {
        RemoveLastName(*kind.names);
        return 1;
    }
    // Flags are written from here on, after the last step that can fail. The count is raised at
    // the end, when the set is complete.
    const int set = *kind.numSets;
    if (kind.isTaxa) {
        for (int i = 0; i < numTaxa; i++)
            if (tempSet[i] == 1)
                taxaInfo[i].taxaSet[set] = 1;
    } else {
        for (int i = 0; i < numChar; i++)
            if (tempSet[i] != 0)
                charInfo[i].charSet[set] = 1;
    }
    (*kind.numSets)++;
    return 0;
}

int DoCharSetParm(const char *parmName, const char *tkn)
{
    (void)parmName;
    return ReadNamedSetToken(charSetKind, tkn);
}

int DoCharSet() { return StoreNamedSet(charSetKind); }

int DoTaxaSetParm(const char *parmName, const char *tkn)
{
    (void)parmName;
    return ReadNamedSetToken(taxaSetKind, tkn);
}

int DoTaxaSet() { return StoreNamedSet(taxaSetKind); }

// ---------------------------------------------------------------------------
// Exclude and include
// ---------------------------------------------------------------------------

// A token of the character list of exclude or include; 2 = improperly
// formatted.
static int ReadCharacterListToken(const char *tkn)
{
    // These lists have no name token that could clear tempSet, so the first token does it. This
    // needs gotFirstValue to be 0 when the command starts.
    if (gotFirstValue == 0) {
        ResetTempSet(numChar);
        gotFirstValue = 1;
    }
    if (expectedKinds == TokenBit(TK_NAME)) {
        // "All" and "Missambig" leave the pending item pending.
        if (IsKeyword(tkn, "All"))
            AddAllToTempSet(numChar);
        else if (IsKeyword(tkn, "Missambig")) {
            // Overwrites like "All" does, so characters listed earlier cause no clash.
            for (int i = 0; i < numChar; i++)
                if (charInfo[i].isMissAmbig == 1)
                    tempSet[i] = 1;
        } else if (AddCharSetToTempSet(tkn, 1))
            return 1;
        expectedKinds = afterName;
        return 0;
    }
    // Character lists may use steps; everything gets id 1.
    return ReadSetListToken(tkn, 0, 1, 1, 0);
}

int DoExcludeParm(const char *parmName, const char *tkn)
{
    (void)parmName;
    if (isMatrixDefined == 0) {
        LogPrint("%s   A matrix must be specified before you can exclude characters\n", indent);
        return 1;
    }
    int result = ReadCharacterListToken(tkn);
    if (result == 2)
        LogPrint("%s   Improperly formatted exclude set\n", indent);
    return result == 0 ? 0 : 1;
}

int DoIncludeParm(const char *parmName, const char *tkn)
{
    (void)parmName;
    if (isMatrixDefined == 0) {
        LogPrint("%s   A matrix must be specified before you can include characters\n", indent);
        return 1;
    }
    int result = ReadCharacterListToken(tkn);
    if (result == 2)
        LogPrint("%s   Improperly formatted include set\n", indent);
    return result == 0 ? 0 : 1;
}

int DoExclude()
{
    LogPrint("%s   Excluding character(s)\n", indent);
    // Storing the last pending item comes before the loop, so a clash there leaves all characters
    // as they were.
    if (AddPendingToTempSet(1))
        return 1;
    bool warned = false;
    for (int i = 0; i < numChar; i++) {
        if (tempSet[i] != 1)
            continue;
        // A character already excluded is no error, and the notice appears once however many there
        // are.
        if (charInfo[i].isExcluded == 1 && !warned) {
            LogPrint("%s   Some characters already excluded\n", indent);
            warned = true;
        }
        charInfo[i].isExcluded = 1;
    }
    return 0;
}

// The mirror image of DoExclude: the same collected list, with the flag cleared instead of set.
int DoInclude()
{
    LogPrint("%s   Including character(s)\n", indent);
    if (AddPendingToTempSet(1))
        return 1;
    bool warned = false;
    for (int i = 0; i < numChar; i++) {
        if (tempSet[i] != 1)
            continue;
        // Tested before the flag is cleared, since afterwards an included character would look the
        // same as a newly included one.
        if (charInfo[i].isExcluded == 0 && !warned) {
            LogPrint("%s   Some characters already included\n", indent);
            warned = true;
        }
        charInfo[i].isExcluded = 0;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Delete and restore
// ---------------------------------------------------------------------------

// A token of the taxon list of delete (isDelete 1) or restore (0): no steps.
static int ReadTaxonListToken(const char *tkn, int isDelete)
{
    if (gotFirstValue == 0) {
        // The same first-token reset as for character lists, but sized by the taxa.
        ResetTempSet(numTaxa);
        gotFirstValue = 1;
    }
    if (expectedKinds == TokenBit(TK_NAME)) {
        if (IsKeyword(tkn, "All")) {
            // delete drops the pending item; restore keeps it pending
            if (isDelete)
                ClearPendingItem();
            // Marks the taxa already deleted as well; the command handlers then skip nothing and
            // give a single notice.
            AddAllToTempSet(numTaxa);
        } else if (AddTaxonOrTaxaSetToTempSet(tkn, 1))
            return 1;
        expectedKinds = afterName;
        return 0;
    }
    // Without steps, a backslash is not among the kinds expected after a number in a taxon list.
    return ReadSetListToken(tkn, 1, 1, 0, 0);
}

int DoDeleteParm(const char *parmName, const char *tkn)
{
    (void)parmName;
    if (isMatrixDefined == 0) {
        LogPrint("%s   A matrix must be specified before you can delete taxa\n", indent);
        return 1;
    }
    // Failure and malformed list both become 1 here; these commands have no text of their own for
    // the latter.
    return ReadTaxonListToken(tkn, 1) == 0 ? 0 : 1;
}

int DoRestoreParm(const char *parmName, const char *tkn)
{
    (void)parmName;
    if (isMatrixDefined == 0) {
        LogPrint("%s   A matrix must be specified before you can restore taxa\n", indent);
        return 1;
    }
    return ReadTaxonListToken(tkn, 0) == 0 ? 0 : 1;
}

int DoDelete()
{
    LogPrint("%s   Excluding taxa\n", indent);
    // As with characters, the last item is stored before the first flag changes.
    if (AddPendingToTempSet(1))
        return 1;
    bool warned = false;
    for (int i = 0; i < numTaxa; i++) {
        if (tempSet[i] != 1)
            continue;
        if (taxaInfo[i].isDeleted == 1 && !warned) {
            LogPrint("%s   Some taxa already excluded\n", indent);
            warned = true;
        }
        // Only the flag is set, so DoRestore can bring the taxon back by clearing it.
        taxaInfo[i].isDeleted = 1;
    }
    return 0;
}

int DoRestore()
{
    LogPrint("%s   Restore taxa\n", indent);
    // Failing here leaves the deleted flags untouched.
    if (AddPendingToTempSet(1))
        return 1;
    bool warned = false;
    for (int i = 0; i < numTaxa; i++) {
        if (tempSet[i] != 1)
            continue;
        if (taxaInfo[i].isDeleted == 0 && !warned) {
            LogPrint("%s   Some taxa already included\n", indent);
            warned = true;
        }
        taxaInfo[i].isDeleted = 0;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Outgroup
// ---------------------------------------------------------------------------

int DoOutgroupParm(const char *parmName, const char *tkn)
{
    (void)parmName;
    if (isMatrixDefined == 0) {
        LogPrint("%s   A matrix must be specified before the outgroup can be set\n", indent);
        return 1;
    }
    int position;
    // Names are tried before numbers even for a numeric token: if a taxon is called "7", then "7"
    // means that taxon and not the seventh.
    if (FindNameInList(tkn, taxaNames, &position) == 0 && position <= numTaxa) {
        newOutGroupNum = position - 1;
    } else if (expectedKinds == TokenBit(TK_NAME)) {
        LogPrint("%s   Could not find taxon %s in list of taxa\n", indent, tkn);
        return 1;
    } else {
        // Starts at 0 so that a token without a leading digit fails the range test below instead
        // of leaving n unset.
        int n = 0;
        if (tkn[0] >= '0' && tkn[0] <= '9' && ReadInt(tkn, &n))
            return 1;
        if (n < 1 || n > numTaxa) {
            LogPrint("%s   Taxon number %d is out of range\n", indent, n);
            return 1;
        }
        // Taxa are numbered from 1 for the user and from 0 in newOutGroupNum.
        newOutGroupNum = n - 1;
    }
    // An outgroup is a single taxon, so nothing but the end of the command may follow.
    expectedKinds = TokenBit(TK_SEMICOLON);
    return 0;
}

int DoOutgroup()
{
    char name[NAME_LIST_ENTRY];
    // The name is fetched before outGroupNum changes, so a failure keeps the old outgroup.
    // Positions in the list count from 1, hence the + 1.
    if (GetNameFromList(taxaNames, name, newOutGroupNum + 1)) {
        LogPrint("%s   Error getting taxon names \n", indent);
        return 1;
    }
    outGroupNum = newOutGroupNum;
    LogPrint("%s   Setting outgroup to taxon \"%s\"\n", indent, name);
    // An unrooted user tree has its calculation root moved to match the new outgroup; a rooted
    // tree keeps the root it has.
    if (isUserTreeDefined == 1 && userTree != nullptr && userTree->isRooted == 0)
        MoveCalculationRoot(userTree, outGroupNum);
    return 0;
}
