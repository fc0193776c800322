// The data matrix, the character and taxon records and the name lists.
#include "shell/shell.h"
#include "mcmc/mcmc.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

int numTaxa = 0, numChar = 0;
int *matrix = nullptr;
CharacterInfo *charInfo = nullptr;
TaxonInfo *taxaInfo = nullptr;
char *taxaNames = nullptr, *charSetNames = nullptr, *taxaSetNames = nullptr, *constraintNames = nullptr,
     *partitionNames = nullptr;
char *transFrom = nullptr, *transTo = nullptr;
int *tempSet = nullptr;
Calibration constraintCalibration[MAX_NUM_CONSTRAINTS];
double constraintProbs[MAX_NUM_CONSTRAINTS];

int isNtaxDefined = 0, isNcharDefined = 0, isMatrixDefined = 0;
int numDefinedPartitions = 0, partitionNum = 1, numCurrentDivisions = 0, numDefaultDivisions = 1;
int numCharSets = 0, numTaxaSets = 0, numDefinedConstraints = 0;
int isTranslationDefined = 0, outGroupNum = 0, isMixed = 0, isUserTreeDefined = 0, matrixDataType = 0;
int pairsDefined = 0;
char missingChar = 'z', gapChar = 'z', matchChar = 'z';
int isInterleaved = 0;
int sawPolymorphism = 0, inParens = 0, inBraces = 0;

// The allocFlags slots of the data model.
enum {
    ALLOC_MATRIX = 0,
    ALLOC_CHARINFO = 2,
    ALLOC_CHARSETNAMES = 3,
    ALLOC_TAXANAMES = 4,
    ALLOC_TMPSET = 5,
    ALLOC_PARTITIONNAMES = 6,
    ALLOC_TAXAINFO = 7,
    ALLOC_TAXASETNAMES = 8,
    ALLOC_CONSTRAINTNAMES = 9,
    ALLOC_USERTREE = 10,
    ALLOC_TRANSFROM = 23,
    ALLOC_TRANSTO = 24
};

static void SetCalibrationUnconstrained(Calibration *c)
{
    strcpy(c->name, "Unconstrained");
    c->prior = 0;
    c->max = c->min = c->offset = c->lambda = c->age = -1.0;
}

// An indexed name list of size bytes: blanks, and the NUL in its last byte.
static char *AllocateNameList(size_t size)
{
    char *list = (char *)malloc(size);
    if (list != nullptr) {
        ClearNameList(list, size);
        IndexNameList(list);
    }
    return list;
}

int AllocateMatrix()
{
    if (allocFlags[ALLOC_MATRIX] == 1) {
        if (DeleteMatrix() == 1)
            return 1;
    }

    // Dimensions keeps every size below what an int can count in bytes. The
    // lists of taxon names hold one name of up to 99 characters and its "|"
    // per taxon, and their final NUL.
    size_t nTaxa = (size_t)numTaxa;
    size_t nChar = (size_t)numChar;
    size_t nTemp = nChar > nTaxa ? nChar : nTaxa;
    size_t size;

#define REFUSE_IF_SET(slot)                                          \
    if (allocFlags[slot] == 1) {                                     \
        LogPrint("%s   Problem allocating matrix\n", indent);        \
        DeleteMatrix();                                              \
        return 1;                                                    \
    }
#define FAIL_ALLOCATION(text)                                        \
    {                                                                \
        LogPrint(text, indent, (int)size);                           \
        LogPrint("%s   Problem allocating matrix\n", indent);        \
        DeleteMatrix();                                              \
        return 1;                                                    \
    }

    REFUSE_IF_SET(ALLOC_MATRIX);
    size = nTaxa * nChar * sizeof(int);
    matrix = (int *)AllocZeroed(size);
    if (matrix == nullptr)
        FAIL_ALLOCATION("%s   Problem allocating matrix (%d)\n");
    allocFlags[ALLOC_MATRIX] = 1;

    REFUSE_IF_SET(ALLOC_CHARINFO);
    size = nChar * sizeof(CharacterInfo);
    charInfo = (CharacterInfo *)AllocZeroed(size);
    if (charInfo == nullptr)
        FAIL_ALLOCATION("%s   Problem allocating charInfo (%d)\n");
    allocFlags[ALLOC_CHARINFO] = 1;
    numTaxaSets = 0;

    REFUSE_IF_SET(ALLOC_TAXAINFO);
    size = nTaxa * sizeof(TaxonInfo);
    taxaInfo = (TaxonInfo *)AllocZeroed(size);
    if (taxaInfo == nullptr)
        FAIL_ALLOCATION("%s   Problem allocating taxaInfo (%d)\n");
    allocFlags[ALLOC_TAXAINFO] = 1;
    for (int i = 0; i < numTaxa; i++)
        SetCalibrationUnconstrained(&taxaInfo[i].calibration);
    for (int i = 0; i < MAX_NUM_CONSTRAINTS; i++) {
        constraintProbs[i] = 0.0;
        SetCalibrationUnconstrained(&constraintCalibration[i]);
    }
    numDefinedConstraints = 0;
    numTaxaSets = 0;

    REFUSE_IF_SET(ALLOC_PARTITIONNAMES);
    size = SET_NAMES_SIZE;
    partitionNames = AllocateNameList(size);
    if (partitionNames == nullptr)
        FAIL_ALLOCATION("%s   Problem allocating partitionNames (%d)\n");
    allocFlags[ALLOC_PARTITIONNAMES] = 1;

    REFUSE_IF_SET(ALLOC_CHARSETNAMES);
    size = CHARSET_NAMES_SIZE;
    charSetNames = AllocateNameList(size);
    if (charSetNames == nullptr)
        FAIL_ALLOCATION("%s   Problem allocating charSetNames (%d)\n");
    allocFlags[ALLOC_CHARSETNAMES] = 1;

    REFUSE_IF_SET(ALLOC_TMPSET);
    size = nTemp * sizeof(int);
    tempSet = (int *)AllocZeroed(size);
    if (tempSet == nullptr)
        FAIL_ALLOCATION("%s   Problem allocating tempSet (%d)\n");
    allocFlags[ALLOC_TMPSET] = 1;

    REFUSE_IF_SET(ALLOC_TAXANAMES);
    size = nTaxa * NAME_LIST_ENTRY + 1;
    taxaNames = AllocateNameList(size);
    if (taxaNames == nullptr)
        FAIL_ALLOCATION("%s   Problem allocating taxaNames (%d)\n");
    allocFlags[ALLOC_TAXANAMES] = 1;

    REFUSE_IF_SET(ALLOC_TAXASETNAMES);
    size = SET_NAMES_SIZE;
    taxaSetNames = AllocateNameList(size);
    if (taxaSetNames == nullptr)
        FAIL_ALLOCATION("%s   Problem allocating taxaSetNames (%d)\n");
    allocFlags[ALLOC_TAXASETNAMES] = 1;

    REFUSE_IF_SET(ALLOC_CONSTRAINTNAMES);
    size = SET_NAMES_SIZE;
    constraintNames = AllocateNameList(size);
    if (constraintNames == nullptr)
        FAIL_ALLOCATION("%s   Problem allocating constraintNames (%d)\n");
    allocFlags[ALLOC_CONSTRAINTNAMES] = 1;

    if (allocFlags[ALLOC_USERTREE] == 0) {
        isUserTreeDefined = 0;
        allocFlags[ALLOC_USERTREE] = 0;
    }

    REFUSE_IF_SET(ALLOC_TRANSFROM);
    size = nTaxa * NAME_LIST_ENTRY + 1;
    transFrom = AllocateNameList(size);
    if (transFrom == nullptr)
        FAIL_ALLOCATION("%s   Problem allocating transFrom (%d)\n");
    allocFlags[ALLOC_TRANSFROM] = 1;

    REFUSE_IF_SET(ALLOC_TRANSTO);
    size = nTaxa * NAME_LIST_ENTRY + 1;
    transTo = AllocateNameList(size);
    if (transTo == nullptr)
        FAIL_ALLOCATION("%s   Problem allocating transTo (%d)\n");
    allocFlags[ALLOC_TRANSTO] = 1;

#undef REFUSE_IF_SET
#undef FAIL_ALLOCATION

    LogPrint("%s   Allocated matrix\n", indent);
    return 0;
}

int DeleteMatrix()
{
    bool freedSomething = false;

#define RELEASE(slot, pointer)               \
    if (allocFlags[slot] == 1) {             \
        free(pointer);                       \
        pointer = nullptr;                   \
        allocFlags[slot] = 0;                \
        freedSomething = true;               \
    }

#define RELEASE_LIST(slot, list)             \
    if (allocFlags[slot] == 1)               \
        ForgetNameList(list);                \
    RELEASE(slot, list)

    RELEASE(ALLOC_MATRIX, matrix);
    RELEASE(ALLOC_CHARINFO, charInfo);
    RELEASE(ALLOC_TAXAINFO, taxaInfo);
    RELEASE_LIST(ALLOC_PARTITIONNAMES, partitionNames);
    RELEASE_LIST(ALLOC_CHARSETNAMES, charSetNames);
    RELEASE_LIST(ALLOC_TAXANAMES, taxaNames);
    RELEASE(ALLOC_TMPSET, tempSet);
    RELEASE_LIST(ALLOC_TAXASETNAMES, taxaSetNames);
    RELEASE_LIST(ALLOC_CONSTRAINTNAMES, constraintNames);
    if (allocFlags[ALLOC_USERTREE] == 1) {
        FreeTree(userTree);
        userTree = nullptr;
        allocFlags[ALLOC_USERTREE] = 0;
        freedSomething = true;
    }
    RELEASE_LIST(ALLOC_TRANSFROM, transFrom);
    RELEASE_LIST(ALLOC_TRANSTO, transTo);

#undef RELEASE_LIST
#undef RELEASE

    if (freedSomething)
        LogPrint("%s   Deleting matrix\n", indent);

    return ResetSettings() == 1 ? 1 : 0;
}

// Name lists: "|"-terminated names one after the other in a blank-filled
// buffer whose last byte is the NUL.
//
// A list may hold many thousands of names (the taxa, a translate table, the
// taxa in use), so beside every list that its owner asks to be indexed
// (IndexNameList) an index keeps where each name starts, where the list
// ends, and the first position of each name (in lower case): appending,
// fetching and finding a name then cost the same at any length. An index
// is built from the list at its first use, kept up to date by these
// functions, and built again whenever it does not match the list's end. A
// list that is not indexed is walked as it stands.
namespace {
struct NameListIndex {
    const char *list = nullptr;   // the list indexed
    bool built = false;           // the fields below describe the list
    size_t end = 0;               // offset just after the last "|"
    bool searchable = true;       // no blank before end: every name is found by its text
    std::vector<size_t> starts;   // offset of each name
    std::unordered_map<std::string, int> firstPosition;   // lower-case name -> 1-based position
};
std::vector<NameListIndex> nameListIndexes;

std::string LowerCase(const char *text, size_t length)
{
    std::string lower(text, length);
    for (char &c : lower)
        c = (char)LowerAscii((unsigned char)c);
    return lower;
}

NameListIndex *RegisteredIndex(const char *list)
{
    for (NameListIndex &index : nameListIndexes)
        if (index.list == list)
            return &index;
    return nullptr;
}

// Whether the index still describes the list: the list ends where the index
// says (a "|" before, a blank or the NUL after).
bool MatchesList(const NameListIndex &index)
{
    const char *list = index.list;
    if (index.end == 0)
        return list[0] == ' ' || list[0] == '\0';
    return list[index.end - 1] == '|' && (list[index.end] == ' ' || list[index.end] == '\0');
}

// Builds the index from the list. Every "|" counts for the positions; only
// the names before the first blank are found by their text, as a walk of
// the list finds them.
void BuildIndex(NameListIndex &index)
{
    const char *list = index.list;
    index.built = true;
    index.end = 0;
    index.searchable = true;
    index.starts.clear();
    index.firstPosition.clear();
    size_t start = 0;
    bool blankSeen = false;
    for (size_t i = 0; list[i] != '\0'; i++) {
        if (list[i] == ' ')
            blankSeen = true;
        if (list[i] != '|')
            continue;
        index.starts.push_back(start);
        if (!blankSeen)
            index.firstPosition.emplace(LowerCase(list + start, i - start), (int)index.starts.size());
        start = i + 1;
        index.end = start;
        index.searchable = !blankSeen;
    }
}

// The index of list, up to date; nullptr when the list is not indexed.
NameListIndex *IndexOf(const char *list)
{
    NameListIndex *index = list != nullptr ? RegisteredIndex(list) : nullptr;
    if (index == nullptr)
        return nullptr;
    if (!index->built || !MatchesList(*index))
        BuildIndex(*index);
    return index;
}
}  // namespace

void IndexNameList(const char *list)
{
    if (list == nullptr)
        return;
    NameListIndex *index = RegisteredIndex(list);
    if (index == nullptr) {
        nameListIndexes.emplace_back();
        index = &nameListIndexes.back();
        index->list = list;
    }
    index->built = false;
}

void ForgetNameList(const char *list)
{
    for (size_t i = 0; i < nameListIndexes.size(); i++) {
        if (nameListIndexes[i].list == list) {
            nameListIndexes.erase(nameListIndexes.begin() + (long)i);
            return;
        }
    }
}

void ClearNameList(char *list, size_t size)
{
    memset(list, ' ', size - 1);
    list[size - 1] = '\0';
    if (NameListIndex *index = RegisteredIndex(list))
        index->built = false;
}

int AppendNameToList(const char *name, char *list, int *numNames)
{
    if (strlen(name) > (size_t)MAX_NAME_LENGTH) {
        LogPrint("%s   The name %.20s... has %d characters; a name may hold at most %d\n", indent, name,
                 (int)strlen(name), MAX_NAME_LENGTH);
        return 1;
    }

    NameListIndex *index = IndexOf(list);
    int n = 0;
    int pos = 0;
    if (index != nullptr) {
        n = (int)index->starts.size();
        pos = (int)index->end;
    } else {
        for (int i = 0; list[i] != '\0'; i++) {
            if (list[i] == '|') {
                n++;
                pos = i + 1;
            }
        }
    }

    int start = pos;
    if (list[pos] == '\0') {
        LogPrint("%s   String is too full (1 %d)\n", indent, pos);
        return 1;
    }
    for (const char *p = name; *p != '\0'; p++) {
        list[pos++] = *p;
        if (list[pos] == '\0') {
            LogPrint("%s   String is too full (2 %d)\n", indent, pos);
            return 1;
        }
    }
    list[pos] = '|';
    *numNames = n + 1;
    if (index != nullptr) {
        if (strpbrk(name, " |") != nullptr) {
            // Such a name changes how the list is cut and searched.
            index->built = false;
        } else {
            index->starts.push_back((size_t)start);
            if (index->searchable)
                index->firstPosition.emplace(LowerCase(name, strlen(name)), n + 1);
            index->end = (size_t)pos + 1;
        }
    }
    return 0;
}

int FindNameInList(const char *name, const char *list, int *position)
{
    size_t nameLength = strlen(name);
    if (NameListIndex *index = IndexOf(list)) {
        auto found = index->firstPosition.find(LowerCase(name, nameLength));
        if (found == index->firstPosition.end())
            return 1;
        *position = found->second;
        return 0;
    }
    int entry = 1;
    const char *start = list;
    for (const char *p = list;; p++) {
        if (*p == '\0' || *p == ' ')
            return 1;
        if (*p != '|')
            continue;
        size_t length = (size_t)(p - start);
        if (length == nameLength) {
            size_t i = 0;
            while (i < length && LowerAscii((unsigned char)start[i]) == LowerAscii((unsigned char)name[i]))
                i++;
            if (i == length) {
                *position = entry;
                return 0;
            }
        }
        entry++;
        start = p + 1;
    }
}

int GetNameFromList(const char *list, char *name, int n)
{
    const char *start = list;
    if (NameListIndex *index = IndexOf(list)) {
        if (n < 1 || (size_t)n > index->starts.size())
            return 1;
        start = list + index->starts[(size_t)n - 1];
    } else {
        int bars = 0;
        for (const char *p = list; *p != '\0'; p++)
            if (*p == '|')
                bars++;
        if (n < 1 || bars < n)
            return 1;
        for (int seen = 0; seen < n - 1; start++)
            if (*start == '|')
                seen++;
    }
    if (*start == '\0') {
        LogPrint("%s   String is too full\n", indent);
        return 1;
    }
    int length = 0;
    while (start[length] != '|') {
        if (start[length] == '\0') {
            LogPrint("%s   String is too full\n", indent);
            return 1;
        }
        if (length >= MAX_NAME_LENGTH) {
            LogPrint("%s   Name %d of the list is longer than %d characters\n", indent, n, MAX_NAME_LENGTH);
            return 1;
        }
        length++;
    }
    memcpy(name, start, (size_t)length);
    name[length] = '\0';
    return 0;
}

int RemoveLastName(char *list)
{
    char *last = strrchr(list, '|');
    if (last == nullptr) {
        LogPrint("%s   Could not find name to remove\n", indent);
        return 1;
    }
    *last = ' ';
    return 0;
}
