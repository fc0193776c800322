// The commands of a NEXUS data block: Dimensions, Format and Matrix, with the
// default partition and the data types of its divisions.
#include "shell/shell.h"
#include "model/model.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unistd.h>

// The numbers given to Dimensions; they become numTaxa and numChar when the
// command allocates the data model at its ";", so that a failed Dimensions
// never changes the size of a matrix that exists.
static int newNumTaxa = 0, newNumChar = 0;

// The Matrix reader's position.
static int isFirstBlock = 0;
static int taxonCount = 0;      // taxa read in the current block; the row read is taxon taxonCount (from 1)
// Set by a "-" token and applied to the next number of a continuous character; a new taxon name
// clears it, so a sign never carries over into the next row.
static int negativeValue = 0;
// The state codes of an open "(...)" or "{...}" ORed together. A set can be spread over several
// tokens, so the value has to outlive one call of the reader.
static int bracketCode = 0;

// A mixed Datatype list is read with the range state of the set lists
// (rangeFrom, rangeTo, rangeStep, seenDash, seenBackslash and tempSet).
static int readingMixedList = 0;   // 1 after "Mixed" (a "(" is due), 2 inside the list


// ---------------------------------------------------------------------------
// Dimensions
// ---------------------------------------------------------------------------

int DoDimensionsParm(const char *parmName, const char *tkn)
{
    // expectedKinds serves as the parser's state. The tests compare it with a single kind, so on
    // entry it must hold just the kind of the current token, although the previous step may have
    // allowed several kinds.
    if (expectedKinds == TokenBit(TK_PARAMETER)) {
        if (strcmp(parmName, "Ntax") && strcmp(parmName, "Nchar"))
            return 1;
        expectedKinds = TokenBit(TK_EQUALS);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_EQUALS)) {
        expectedKinds = TokenBit(TK_NUMBER);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NUMBER)) {
        int n;
        if (ReadInt(tkn, &n))
            return 1;
        if (!strcmp(parmName, "Ntax")) {
            if (n < 1) {
                LogPrint("%s   The number of taxa must be at least 1\n", indent);
                return 1;
            }
            newNumTaxa = n;
            isNtaxDefined = 1;
        } else {
            if (n < 1) {
                LogPrint("%s   The number of characters must be at least 1\n", indent);
                return 1;
            }
            newNumChar = n;
            isNcharDefined = 1;
        }
        expectedKinds = TokenBit(TK_PARAMETER) | TokenBit(TK_SEMICOLON);
        return 0;
    }
    return 1;
}

// True when every array of the data model for t taxa and c characters has
// a size in bytes that an int can count (the matrix cells are addressed by
// int index, and the allocation messages report int sizes), and all of them
// together fit the memory of the machine (the system may promise more memory
// than it has, and the name lists are filled at once).
static bool DataModelFits(int t, int c)
{
    // Sizes are worked out in 64 bits because they can pass the int range. With 4-byte ints, 1000
    // taxa by 1000000 characters need 4000000000 bytes, more than the 2147483647 of INT_MAX, so
    // that matrix is refused.
    const int64_t limit = INT_MAX;
    int64_t taxa = t, chars = c;
    int64_t larger = taxa > chars ? taxa : chars;
    int64_t sizes[] = {taxa * chars * (int64_t)sizeof(int), chars * (int64_t)sizeof(CharacterInfo),
                       taxa * (int64_t)sizeof(TaxonInfo), taxa * NAME_LIST_ENTRY + 1,
                       larger * (int64_t)sizeof(int)};
    // The total starts with the blocks that are not in sizes: the fixed-size name lists and two
    // more lists as long as the taxon name list. The loop then adds each entry of sizes.
    int64_t total = 3 * SET_NAMES_SIZE + CHARSET_NAMES_SIZE + 2 * (taxa * NAME_LIST_ENTRY + 1);
    for (int64_t size : sizes) {
        if (size > limit)
            return false;
        total += size;
    }
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    // When sysconf cannot tell the page count or the page size, the result is not positive and the
    // memory test is skipped; the int limit above still holds.
    if (pages > 0 && pageSize > 0 && total > (int64_t)pages * (int64_t)pageSize)
        return false;
    return true;
}

// Runs at the ";" once DoDimensionsParm has recorded the numbers. The checks come before numTaxa
// and numChar are assigned, so a command refused by them leaves the present matrix and its counts
// alone. Returns 1 on failure, as the other commands here do.
int DoDimensions()
{
    if (isNtaxDefined == 0 || isNcharDefined == 0) {
        LogPrint("%s   Expecting both Ntax and Nchar to be defined\n", indent);
        return 1;
    }
    if (inDataBlock == 0) {
        LogPrint("%s   Dimensions can only be defined in a data block\n", indent);
        return 1;
    }
    if (!DataModelFits(newNumTaxa, newNumChar)) {
        LogPrint("%s   A matrix of %d taxa and %d characters is too large to be held\n", indent, newNumTaxa,
                 newNumChar);
        return 1;
    }
    // AllocateMatrix takes no arguments, so the new counts are put in place before the call.
    numTaxa = newNumTaxa;
    numChar = newNumChar;
    if (AllocateMatrix() == 1)
        return 1;
    // A replacing Dimensions resets every setting with the old matrix; its
    // own numbers stay recorded, so Format and Matrix may follow.
    isNtaxDefined = 1;
    isNcharDefined = 1;
    LogPrint("%s   Matrix has %d taxa and %d characters\n", indent, numTaxa, numChar);
    return 0;
}

// ---------------------------------------------------------------------------
// Format
// ---------------------------------------------------------------------------

static bool AreDimensionsKnown()
{
    // Both numbers are flagged as soon as they are read, before the ";" allocates anything. The
    // flags alone therefore do not show that charInfo can be indexed, which is why the allocation
    // flag is tested too.
    return isNtaxDefined == 1 && isNcharDefined == 1 && allocFlags[0] == 1;
}

// Expects the full word written by MatchParameterValue, not the raw token. A word that is none of
// the six names counts as MIXED, so the caller must have rejected invalid words first.
static int DataTypeOfWord(const char *word)
{
    if (!strcmp(word, "Dna"))
        return DNA;
    if (!strcmp(word, "Rna"))
        return RNA;
    if (!strcmp(word, "Protein"))
        return PROTEIN;
    if (!strcmp(word, "Restriction"))
        return RESTRICTION;
    if (!strcmp(word, "Standard"))
        return STANDARD;
    if (!strcmp(word, "Continuous"))
        return CONTINUOUS;
    return MIXED;
}

// The range fields use -1 for "not given" because 0 is a valid 0-based character index. tempSet is
// emptied for each data type, since CloseMixedRange gives every character marked in it to the
// current type.
static void ClearMixedRangeState()
{
    for (int i = 0; i < numChar; i++)
        tempSet[i] = 0;
    rangeFrom = rangeTo = rangeStep = -1;
    seenDash = seenBackslash = 0;
}

// The role of a number depends on what came before it. In "1-100\3 200" the 1 sets rangeFrom to 0,
// the 100 after the dash sets rangeTo to 99, and the 3 after the backslash sets rangeStep. The 200
// follows neither sign, so it first stores the pending range 0, 99, 3 and then opens a new one
// with rangeFrom 199.
static int ReadMixedListNumber(const char *tkn)
{
    int n;
    if (!strcmp(tkn, "."))
        n = numChar;
    else if (ReadInt(tkn, &n))
        return 1;
    // This check comes before the role of the number is known, so a step is also held to the range
    // 1 to numChar.
    if (n < 1 || n > numChar) {
        LogPrint("%s   Character number %d is out of range (should be between %d and %d)\n", indent, n, 1, numChar);
        return 1;
    }
    if (seenDash == 1) {
        if (rangeFrom == -1) {
            LogPrint("%s   Improperly formatted partition\n", indent);
            return 1;
        }
        rangeTo = n - 1;
        seenDash = 0;
    } else if (seenBackslash == 1) {
        // A step needs a complete, ascending range before it and must be at least 2.
        if (n <= 1 || rangeFrom == -1 || rangeTo == -1 || rangeTo <= rangeFrom) {
            LogPrint("%s   Improperly formatted partition\n", indent);
            return 1;
        }
        rangeStep = n;
        seenBackslash = 0;
    } else {
        if (rangeFrom == -1 && rangeTo != -1) {
            LogPrint("%s   Improperly formatted partition\n", indent);
            return 1;
        }
        // A range is stored only when the next number or the end of the part shows that no dash or
        // backslash can still follow. The part being read has number numDefaultDivisions + 1,
        // because the count is raised only when the part closes.
        if (rangeFrom != -1 && AddRangeToTempSet(rangeFrom, rangeTo, rangeStep, numDefaultDivisions + 1))
            return 1;
        rangeFrom = n - 1;
        rangeTo = rangeStep = -1;
    }
    // A further number may follow directly: ranges of one data type are separated by spaces, while
    // a comma moves on to the next data type.
    expectedKinds = TokenBit(TK_DASH) | TokenBit(TK_BACKSLASH) | TokenBit(TK_COMMA) | TokenBit(TK_RPAREN) | TokenBit(TK_NUMBER);
    return 0;
}

// "," or ")": the range of one data type is complete.
static int CloseMixedRange()
{
    // The last range of the part is still pending here, since no later number came to store it.
    if (rangeFrom != -1 && AddRangeToTempSet(rangeFrom, rangeTo, rangeStep, numDefaultDivisions + 1))
        return 1;
    rangeFrom = rangeTo = rangeStep = -1;
    for (int i = 0; i < numChar; i++) {
        if (tempSet[i] == 0)
            continue;
        // All ids were set to 0 when "Mixed" was read, so an id other than 0 means that an earlier
        // part already took this character.
        if (charInfo[i].partitionId[0] != 0) {
            LogPrint("%s   Improperly formatted partition (same character found in multiple partitions)\n", indent);
            return 1;
        }
        // Inside the list matrixDataType holds the type of the current part, not that of the whole
        // matrix.
        charInfo[i].charType = matrixDataType;
        charInfo[i].partitionId[0] = numDefaultDivisions + 1;
    }
    numDefaultDivisions++;
    return 0;
}

// A step of the Datatype parser, driven by expectedKinds. A name can be the data type itself or a
// type inside a mixed list, and readingMixedList tells them apart.
// "Mixed(Dna:1-100,Standard:101-150)" closes part 1 at the comma and part 2 at the ")", which
// leaves numDefaultDivisions at 2, with characters 1 to 100 as DNA and the rest as STANDARD.
static int DoDatatypeToken(const char *tkn)
{
    char word[100];

    if (expectedKinds == TokenBit(TK_EQUALS)) {
        readingMixedList = 0;
        expectedKinds = TokenBit(TK_NAME);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NAME) && readingMixedList == 0) {
        if (MatchParameterValue(tkn, word)) {
            LogPrint("%s   Invalid data type argument\n", indent);
            return 1;
        }
        int type = DataTypeOfWord(word);
        if (type == MIXED) {
            matrixDataType = MIXED;
            isMixed = 1;
            ClearMixedRangeState();
            numDefaultDivisions = 0;
            // The list defines the default divisions afresh.
            for (int i = 0; i < numChar; i++)
                charInfo[i].partitionId[0] = 0;
            LogPrint("%s   Data is Mixed\n", indent);
            readingMixedList = 1;
            expectedKinds = TokenBit(TK_LPAREN);
            return 0;
        }
        matrixDataType = type;
        // A plain data type makes a single division that holds every character, and it overwrites
        // whatever an earlier Datatype assigned.
        numDefaultDivisions = 1;
        for (int i = 0; i < numChar; i++) {
            charInfo[i].charType = type;
            charInfo[i].partitionId[0] = 1;
        }
        LogPrint("%s   Data is %s\n", indent, word);
        expectedKinds = TokenBit(TK_PARAMETER) | TokenBit(TK_SEMICOLON);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_LPAREN)) {
        readingMixedList = 2;
        expectedKinds = TokenBit(TK_NAME);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NAME)) {
        if (MatchParameterValue(tkn, word)) {
            LogPrint("%s   Invalid data type argument\n", indent);
            return 1;
        }
        int type = DataTypeOfWord(word);
        if (type == MIXED) {
            LogPrint("%s   Cannot have mixed datatype within a mixed datatype\n", indent);
            return 1;
        }
        // numDefaultDivisions counts the finished parts, so the test refuses the part that would
        // get number MAX_NUM_DIVS + 1. SetDivisionDataTypes skips characters with such a number.
        if (numDefaultDivisions >= MAX_NUM_DIVS) {
            LogPrint("%s   A mixed data type may have at most %d parts\n", indent, MAX_NUM_DIVS);
            return 1;
        }
        matrixDataType = type;
        ClearMixedRangeState();
        LogPrint("%s      Data for partition %d is %s\n", indent, numDefaultDivisions + 1, word);
        expectedKinds = TokenBit(TK_COLON);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_COLON)) {
        expectedKinds = TokenBit(TK_NUMBER);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NUMBER))
        return ReadMixedListNumber(tkn);
    if (expectedKinds == TokenBit(TK_DASH) || expectedKinds == TokenBit(TK_BACKSLASH)) {
        if (rangeFrom == -1) {
            LogPrint("%s   Improperly formatted partition\n", indent);
            return 1;
        }
        if (expectedKinds == TokenBit(TK_DASH))
            seenDash = 1;
        else
            seenBackslash = 1;
        expectedKinds = TokenBit(TK_NUMBER);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_COMMA)) {
        if (CloseMixedRange())
            return 1;
        expectedKinds = TokenBit(TK_NAME);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_RPAREN)) {
        if (CloseMixedRange())
            return 1;
        // Each part has overwritten matrixDataType with its own type, so MIXED is restored once
        // the list ends.
        matrixDataType = MIXED;
        readingMixedList = 0;
        if (numDefaultDivisions > 1)
            LogPrint("%s   There are a total of %d default data divisions\n", indent, numDefaultDivisions);
        expectedKinds = TokenBit(TK_PARAMETER) | TokenBit(TK_SEMICOLON);
        return 0;
    }
    return 1;
}

// Gap, Missing or Matchchar after its "=": one symbol, different from the
// other two (an unset symbol counts as "z").
static int DoFormatSymbol(const char *parmName, const char *tkn)
{
    if (!strcmp(parmName, "Gap")) {
        if (strlen(tkn) != 1) {
            LogPrint("%s   Invalid gap argument %s\n", indent, tkn);
            return 1;
        }
        // Only the other two symbols are compared, so giving a symbol its present value again is
        // accepted. They are compared as they stand now, which makes the order matter: with "?"
        // still set for missing data, Gap=? is refused even if a later Missing would change it.
        if (tkn[0] == missingChar || tkn[0] == matchChar) {
            LogPrint("%s   Gap character matches matching or missing characters\n", indent);
            return 1;
        }
        gapChar = tkn[0];
        LogPrint("%s   Gaps coded as %s\n", indent, tkn);
    } else if (!strcmp(parmName, "Missing")) {
        if (strlen(tkn) != 1) {
            LogPrint("%s   Invalid missing argument %s\n", indent, tkn);
            return 1;
        }
        if (tkn[0] == gapChar || tkn[0] == matchChar) {
            LogPrint("%s   Missing character matches matching or gap characters\n", indent);
            return 1;
        }
        missingChar = tkn[0];
        LogPrint("%s   Missing data coded as %s\n", indent, tkn);
    } else {
        // DoFormatParm calls this for three names only, so Matchchar is what remains here.
        if (strlen(tkn) != 1) {
            LogPrint("%s   Invalid matchchar argument %s\n", indent, tkn);
            return 1;
        }
        if (tkn[0] == gapChar || tkn[0] == missingChar) {
            LogPrint("%s   Matching character matches gap or missing characters\n", indent);
            return 1;
        }
        matchChar = tkn[0];
        LogPrint("%s   Matching characters coded as %s\n", indent, tkn);
    }
    expectedKinds = TokenBit(TK_PARAMETER) | TokenBit(TK_SEMICOLON);
    return 0;
}

// Called for each token of the command and passes it on by parameter name. Both conditions are
// checked at every token because the Datatype branch writes straight into charInfo and tempSet for
// numChar characters.
int DoFormatParm(const char *parmName, const char *tkn)
{
    if (inDataBlock == 0) {
        LogPrint("%s   Formats can only be defined in a data block\n", indent);
        return 1;
    }
    if (!AreDimensionsKnown()) {
        LogPrint("%s   The dimensions of the matrix must be defined before the format\n", indent);
        return 1;
    }

    bool isSymbol = !strcmp(parmName, "Gap") || !strcmp(parmName, "Missing") || !strcmp(parmName, "Matchchar");

    if (expectedKinds == TokenBit(TK_PARAMETER)) {
        if (!strcmp(parmName, "Interleave")) {
            // The bare word already means interleaved, so the "=" is optional and another
            // parameter or the ";" may follow at once.
            isInterleaved = 1;
            expectedKinds = TokenBit(TK_EQUALS) | TokenBit(TK_PARAMETER) | TokenBit(TK_SEMICOLON);
            return 0;
        }
        if (!strcmp(parmName, "Datatype") || isSymbol) {
            expectedKinds = TokenBit(TK_EQUALS);
            return 0;
        }
        return 1;
    }

    if (!strcmp(parmName, "Interleave")) {
        if (expectedKinds == TokenBit(TK_EQUALS)) {
            expectedKinds = TokenBit(TK_NAME);
            return 0;
        }
        if (expectedKinds == TokenBit(TK_NAME)) {
            char word[100];
            if (MatchParameterValue(tkn, word)) {
                LogPrint("%s   Invalid argument for interleaved data\n", indent);
                return 1;
            }
            // Any accepted word other than "No" turns interleaving on.
            if (!strcmp(word, "No")) {
                isInterleaved = 0;
                LogPrint("%s   Data matrix is not interleaved\n", indent);
            } else {
                isInterleaved = 1;
                LogPrint("%s   Data matrix is interleaved\n", indent);
            }
            expectedKinds = TokenBit(TK_PARAMETER) | TokenBit(TK_SEMICOLON);
            return 0;
        }
        return 1;
    }

    if (isSymbol) {
        if (expectedKinds == TokenBit(TK_EQUALS)) {
            // The tokenizer gives symbols different kinds, "-" being a dash and "?" a question
            // mark, so every kind that can carry a one-character symbol is allowed.
            expectedKinds = TokenBit(TK_NAME) | TokenBit(TK_NUMBER) | TokenBit(TK_QUESTION) | TokenBit(TK_DASH) | TokenBit(TK_ASTERISK) |
                            TokenBit(TK_EXCLAMATION) | TokenBit(TK_PERCENT) | TokenBit(TK_OTHER);
            return 0;
        }
        return DoFormatSymbol(parmName, tkn);
    }

    if (!strcmp(parmName, "Datatype"))
        return DoDatatypeToken(tkn);

    return 1;
}

// Finds characters that no part of a mixed list has claimed. With 150 characters and parts 1-100
// and 102-150, character 101 keeps the id 0 given at "Mixed" and is reported as site 101.
int CheckDefaultPartitionIds()
{
    for (int i = 0; i < numChar; i++) {
        int d = charInfo[i].partitionId[0];
        if (d < 1 || d > numDefaultDivisions) {
            LogPrint("%s   The partition for site %d is incorrect\n", indent, i + 1);
            return 1;
        }
    }
    return 0;
}

// Runs at the ";" of Format, after the parameters have set the types and default ids of the
// characters. The ids are checked first because the division settings below are derived from them.
int DoFormat()
{
    if (inDataBlock == 0) {
        LogPrint("%s   Formats can only be defined in a data block\n", indent);
        return 1;
    }
    if (!AreDimensionsKnown()) {
        LogPrint("%s   The dimensions of the matrix must be defined before the format\n", indent);
        return 1;
    }
    if (CheckDefaultPartitionIds())
        return 1;

    // "Default" is the first name of the list; a later Format command of the
    // block does not add it again.
    int position;
    // FindNameInList returns nonzero for a name that is not there, and the || then skips the
    // second test, so position is read only after a successful search. Positions in the name lists
    // count from 1.
    if (FindNameInList("Default", partitionNames, &position) == 1 || position != 1) {
        int numNames;
        if (AppendNameToList("Default", partitionNames, &numNames)) {
            LogPrint("%s   Problem adding Default name to partition list\n", indent);
            return 1;
        }
    }
    // The count is only raised from zero, so a repeated Format does not lower the number of
    // partitions defined in the meantime.
    if (numDefinedPartitions < 1)
        numDefinedPartitions = 1;

    // Partition 0 is the default partition, the one whose ids Datatype has just filled in.
    numCurrentDivisions = SetDivisionDataTypes(0);
    if (numCurrentDivisions == 1)
        LogPrint("%s   Setting default partition (does not divide up characters).\n", indent);
    else
        LogPrint("%s   Setting default partition, dividing characters into %d parts.\n", indent,
                 numCurrentDivisions);
    return 0;
}

// ---------------------------------------------------------------------------
// Division data types
// ---------------------------------------------------------------------------

// The coding word of a division (0-based).
static void WriteDivisionCoding(int division, const char *coding)
{
    strcpy(modelParams[division].coding, coding);
}

// The data type of a division (0-based) with its number of model states;
// standard and restriction divisions get their coding.
static void WriteDivisionDataType(int division, int type)
{
    // The type is stored before NumModelStates is called, because that function is handed the
    // division and not the type.
    modelParams[division].dataType = type;
    modelParams[division].numModelStates = NumModelStates(division);
    if (type == STANDARD)
        WriteDivisionCoding(division, "Variable");
    else if (type == RESTRICTION)
        WriteDivisionCoding(division, "Noabsencesites");
}

// Copies the data types of the characters to the divisions of one partition and returns the
// highest division number in use, not the number of distinct ones. With ids 1, 1 and 3 it returns
// 3, and division 2 is written with type 0. Divisions above the result keep their settings. An
// invalid partition, or a call before charInfo exists, gives 0 and writes nothing.
int SetDivisionDataTypes(int partition)
{
    if (partition < 0 || partition >= MAX_NUM_PARTITIONS || charInfo == nullptr)
        return 0;

    int divisionType[MAX_NUM_DIVS];
    for (int i = 0; i < MAX_NUM_DIVS; i++)
        divisionType[i] = 0;
    int numDivisions = 0;
    for (int i = 0; i < numChar; i++) {
        int d = charInfo[i].partitionId[partition];
        if (d < 1 || d > MAX_NUM_DIVS)
            continue;
        // The last character of a division decides its type, so the characters of one division are
        // expected to share a type.
        divisionType[d - 1] = charInfo[i].charType;
        if (d > numDivisions)
            numDivisions = d;
    }

    for (int i = 0; i < numDivisions; i++)
        WriteDivisionDataType(i, divisionType[i]);
    return numDivisions;
}

// ---------------------------------------------------------------------------
// Matrix
// ---------------------------------------------------------------------------

static const int matrixTokenKinds = TokenBit(TK_NAME) | TokenBit(TK_NUMBER) | TokenBit(TK_QUESTION) | TokenBit(TK_DASH) | TokenBit(TK_ASTERISK) |
                                    TokenBit(TK_EXCLAMATION) | TokenBit(TK_PERCENT) | TokenBit(TK_OTHER) | TokenBit(TK_SEMICOLON) |
                                    TokenBit(TK_LPAREN) | TokenBit(TK_RPAREN) | TokenBit(TK_LBRACE) | TokenBit(TK_RBRACE);

// Every failure of the reader drops the data model and all settings.
static int FailMatrix()
{
    DeleteMatrix();
    return 1;
}

// The matrix is stored row by row, one row per taxon: with 50 characters, taxon 2 and character 7
// are at index 2 * 50 + 7 = 107. There is no bounds check, so callers compare the position with
// numChar first.
static int &Cell(int taxon, int character)
{
    return matrix[(size_t)taxon * (size_t)numChar + (size_t)character];
}

// The data type of the character at 0-based position pos of a row; a state
// beyond the last character takes the last character's type (it is counted,
// never stored).
static int TypeAt(int pos)
{
    return charInfo[pos < numChar ? pos : numChar - 1].charType;
}

// numStates only grows and ends as the highest HighestStateBit result of the column. Cells copied
// through the match symbol need no call, since the first taxon's state was counted when it was
// read.
static void RaiseNumStates(int pos, int code)
{
    if (pos >= numChar)
        return;
    int states = HighestStateBit(code, charInfo[pos].charType);
    if (states > charInfo[pos].numStates)
        charInfo[pos].numStates = states;
}

// Handles the first token of a row. The first block appends the names to taxaNames; later blocks
// of an interleaved matrix must repeat them in the same order. On success taxonCount is the
// 1-based number of the new row, so its data go to index taxonCount - 1.
static int ReadTaxonName(const char *tkn)
{
    if (taxonCount == numTaxa) {
        if (isInterleaved == 0) {
            LogPrint("%s   Too many taxa in matrix\n", indent);
            return FailMatrix();
        }
        // A name after the last row opens the next block. With 3 taxa, the fourth name sets
        // taxonCount back to 0 and must then be found at position 1.
        taxonCount = 0;
        isFirstBlock = 0;
    }
    if (isFirstBlock == 1) {
        int numNames = 0;
        // The list has to grow in step with the rows, because the position of a name in it is used
        // as the taxon number from here on.
        if (AppendNameToList(tkn, taxaNames, &numNames) || numNames != taxonCount + 1) {
            LogPrint("%s   Problem adding taxon %s to list\n", indent, tkn);
            return FailMatrix();
        }
        if (numTaxa < 10)
            LogPrint("%s   Taxon %d -> %s\n", indent, taxonCount + 1, tkn);
        else if (numTaxa < 100)
            LogPrint("%s   Taxon %2d -> %s\n", indent, taxonCount + 1, tkn);
        else if (numTaxa < 1000)
            LogPrint("%s   Taxon %3d -> %s\n", indent, taxonCount + 1, tkn);
        else
            LogPrint("%s   Taxon %4d -> %s\n", indent, taxonCount + 1, tkn);
    } else {
        int position;
        if (FindNameInList(tkn, taxaNames, &position)) {
            LogPrint("%s   Could not find taxon %s in list of taxa\n", indent, tkn);
            return FailMatrix();
        }
        if (position != taxonCount + 1) {
            LogPrint("%s   Could not find taxon %s in correct position in list of taxa\n", indent, tkn);
            return FailMatrix();
        }
    }
    taxonCount++;
    negativeValue = 0;
    // The name has been used up, so the following tokens are read as data of this row.
    foundNewLine = 0;
    return 0;
}

// Reads one token of a continuous character and stores the value as an int number of thousandths.
static int ReadContinuousValue(int taxon, const char *tkn, int tokenKind)
{
    int pos = taxaInfo[taxon].charCount;
    // In a continuous column a dash is the sign of the number after it. It arrives as a token of
    // its own, so no character is counted yet.
    if (tokenKind == TokenBit(TK_DASH)) {
        negativeValue = 1;
        return 0;
    }
    if (tkn[0] == matchChar) {
        if (taxon == 0) {
            LogPrint("%s   Matching characters cannot be in first taxon\n", indent);
            return FailMatrix();
        }
        // A value past the end of the row is not stored but still counted, so that DoMatrix can
        // refuse the row and report its real length.
        if (pos < numChar)
            Cell(taxon, pos) = Cell(0, pos);
        taxaInfo[taxon].charCount++;
        return 0;
    }
    if ((tkn[0] >= '0' && tkn[0] <= '9') || tkn[0] == '.') {
        double value;
        if (ReadDouble(tkn, &value))
            return FailMatrix();
        // For "-" followed by "1.2345" this gives 1234.5, then -1234.5, and the truncation toward
        // zero leaves -1234 in the cell.
        double thousandths = value * 1000.0;
        if (negativeValue == 1)
            thousandths = -thousandths;
        negativeValue = 0;
        thousandths = std::trunc(thousandths);
        // The range is tested before the cast because converting a double outside the int range is
        // undefined. Writing the test as a negation also makes it catch NaN. A value of 3000000
        // becomes 3000000000 thousandths and is refused.
        if (!(thousandths >= (double)INT_MIN && thousandths <= (double)INT_MAX)) {
            LogPrint("%s   The continuous value %s%s does not fit the matrix (values lie between -2147483.648 and "
                     "2147483.647)\n",
                     indent, thousandths < 0.0 ? "-" : "", tkn);
            return FailMatrix();
        }
        if (pos < numChar)
            Cell(taxon, pos) = (int)thousandths;
        taxaInfo[taxon].charCount++;
        return 0;
    }
    LogPrint("%s   Expecting a number for the continuous character\n", indent);
    return FailMatrix();
}

// A token may hold many characters, and a bracketed set may run over several tokens, so the
// bracket state is kept outside this function. A single state or a whole set advances charCount by
// one: "A(CT)G" fills three positions, the middle one with the codes of C and T combined.
static int ReadDiscreteStates(int taxon, const char *tkn)
{
    for (const char *p = tkn; *p != '\0'; p++) {
        char c = *p;
        int pos = taxaInfo[taxon].charCount;
        bool beyond = pos >= numChar;
        // The type is looked up again for each symbol, since a row of a mixed matrix can change
        // its data type in the middle of a token.
        int type = TypeAt(pos);

        if (c == matchChar) {
            if (taxon == 0) {
                LogPrint("%s   Matching characters cannot be in first taxon\n", indent);
                return FailMatrix();
            }
            // The first taxon's row comes first in a block, so its state is taken over as it
            // stands, including a combined code.
            if (!beyond)
                Cell(taxon, pos) = Cell(0, pos);
            taxaInfo[taxon].charCount++;
            continue;
        }
        // A set is written and counted only when it closes; until then charCount stays at its
        // position, so all its states are read with the same data type.
        if ((c == ')' && inParens == 1) || (c == '}' && inBraces == 1)) {
            if (!beyond) {
                Cell(taxon, pos) = bracketCode;
                RaiseNumStates(pos, bracketCode);
            }
            inParens = inBraces = 0;
            taxaInfo[taxon].charCount++;
            continue;
        }
        if (c == '(' && inParens == 1) {
            LogPrint("%s   Found an inappropriate \"(\"\n", indent);
            return FailMatrix();
        }
        if (c == '{' && inBraces == 1) {
            LogPrint("%s   Found an inappropriate \"{\"\n", indent);
            return FailMatrix();
        }
        if (inParens == 1 || inBraces == 1) {
            // Commas only separate the states of a set. Past the last character the states are
            // skipped as well, and the closing bracket still counts the set as one character.
            if (c == ',' || beyond)
                continue;
            if (type == CONTINUOUS) {
                LogPrint("%s   Expecting a number for the continuous character\n", indent);
                return FailMatrix();
            }
            int code = -1;
            if (CharacterCode(c, &code, type))
                return FailMatrix();
            // The codes are ORed together, so a missing or gap code would no longer be
            // recognizable in the result.
            if (code == MISSING || code == GAP) {
                LogPrint("%s   A missing or gap symbol ('%c') cannot be part of a state set\n", indent, c);
                return FailMatrix();
            }
            bracketCode |= code;
            continue;
        }
        if (c == '{') {
            inBraces = 1;
            bracketCode = 0;
            continue;
        }
        if (c == '(') {
            inParens = 1;
            // Both kinds of bracket store the same combined code; only parentheses set this flag,
            // which makes DoMatrix print its note on polymorphisms.
            sawPolymorphism = 1;
            bracketCode = 0;
            continue;
        }
        if (beyond) {
            taxaInfo[taxon].charCount++;
            continue;
        }
        if (type == CONTINUOUS) {
            LogPrint("%s   Expecting a number for the continuous character\n", indent);
            return FailMatrix();
        }
        int code = -1;
        if (CharacterCode(c, &code, type)) {
            LogPrint("%s   Error while reading character position %d (charCode %d)\n", indent, pos, code);
            return FailMatrix();
        }
        // A missing or gap symbol is no observed state and must not raise the state count of its
        // column.
        if (code != MISSING && code != GAP)
            RaiseNumStates(pos, code);
        Cell(taxon, pos) = code;
        taxaInfo[taxon].charCount++;
    }
    return 0;
}

// Called for every token of the matrix, and decides whether it is a taxon name or data. The first
// token on a line is a name, except on a continued row of a sequential matrix.
int DoMatrixParm(const char *parmName, const char *tkn)
{
    (void)parmName;
    // The kind of the current token is saved before expectedKinds is overwritten for the next one;
    // ReadContinuousValue needs it to recognize a minus sign.
    int tokenKind = expectedKinds;
    expectedKinds = matrixTokenKinds;

    if (!AreDimensionsKnown()) {
        LogPrint("%s   Number of taxa and characters needs to be defined before matrix is read\n", indent);
        return FailMatrix();
    }
    if (inDataBlock == 0) {
        LogPrint("%s   Must be in data block to read in character matrix\n", indent);
        return FailMatrix();
    }

    // Resets the reader for a new matrix. foundNewLine is set so that the first token is taken as
    // a name even when it stands on the same line as the command.
    if (isFirstMatrixToken == 1) {
        foundNewLine = 1;
        isFirstBlock = 1;
        taxonCount = 0;
        negativeValue = 0;
        inParens = inBraces = 0;
        isFirstMatrixToken = 0;
    }

    // A row of a sequential matrix may go on over several lines.
    if (isInterleaved == 0 && foundNewLine == 1 && taxonCount > 0 &&
        taxaInfo[taxonCount - 1].charCount < numChar)
        foundNewLine = 0;

    int result;
    // In a sequential matrix of 100 characters, a line break after 60 has just been cancelled
    // above, and the token is read as data; after 100 it is a taxon name. The first token always
    // takes the name branch, so taxonCount is at least 1 in the other.
    if (foundNewLine == 1) {
        result = ReadTaxonName(tkn);
    } else {
        int taxon = taxonCount - 1;
        if (TypeAt(taxaInfo[taxon].charCount) == CONTINUOUS && inParens == 0 && inBraces == 0)
            result = ReadContinuousValue(taxon, tkn, tokenKind);
        else
            result = ReadDiscreteStates(taxon, tkn);
    }
    // A comma is not among the usual matrix tokens; it is allowed only while a state set is open.
    if (result == 0 && (inParens == 1 || inBraces == 1))
        expectedKinds |= TokenBit(TK_COMMA);
    return result;
}

// A file name field of FILENAME_LENGTH bytes made of a name and a suffix
// that the caller has checked to fit.
static void JoinFileName(char *field, const char *name, const char *suffix)
{
    // The copied name carries no terminating zero; the strcpy of the suffix supplies it.
    size_t length = strlen(name);
    memcpy(field, name, length);
    strcpy(field + length, suffix);
}

// Derives the default file names of the chain and summary commands from the
// name of the file being executed; nothing is changed when a derived name
// would not fit its field.
static void SetDefaultFileNames()
{
    const char *name = inputFileName;
    bool oneRun = chainParams.numRuns == 1;
    const char *treeSuffix = oneRun ? ".t" : ".run1.t";
    const char *paramSuffix = oneRun ? ".p" : ".run1.p";
    size_t length = strlen(name);
    size_t longestSuffix = strlen(".stat");
    // The parameter suffix is as long as the tree suffix, so comparing one of them is enough. With
    // ".run1.t", 7 characters, the name may have at most FILENAME_LENGTH - 8, which leaves room
    // for the terminating zero.
    if (strlen(treeSuffix) > longestSuffix)
        longestSuffix = strlen(treeSuffix);
    if (length + longestSuffix >= (size_t)FILENAME_LENGTH) {
        LogPrint("%s   WARNING: The file name %s is too long to make the default output file names from;\n", indent,
                 name);
        LogPrint("%s   the output file names are left as they were\n", indent);
        return;
    }

    strcpy(sumtParams.fileName, name);
    strcpy(sumpParams.fileName, name);
    JoinFileName(sumpParams.outputName, name, ".stat");
    JoinFileName(comparetreeParams.fileName1, name, treeSuffix);
    JoinFileName(comparetreeParams.fileName2, name, treeSuffix);
    JoinFileName(plotParams.fileName, name, paramSuffix);
    strcpy(chainParams.chainFileName, name);
    if (chainParams.numRuns < 2)
        LogPrint("%s   Setting output file names to \"%s.<p/t>\"\n", indent, name);
    else
        LogPrint("%s   Setting output file names to \"%s.run<i>.<p/t>\"\n", indent, name);
}

// Runs at the ";" after DoMatrixParm has stored the cells. It first checks that the matrix is
// complete, then derives the column flags, division codings and file names, and sets
// isMatrixDefined last, so that a refused matrix is never marked as defined.
int DoMatrix()
{
    if (!AreDimensionsKnown()) {
        LogPrint("%s   Number of taxa and characters needs to be defined before matrix is read\n", indent);
        return FailMatrix();
    }
    if (inDataBlock == 0) {
        LogPrint("%s   Must be in data block to read in character matrix\n", indent);
        return FailMatrix();
    }
    // The flag is still set only when DoMatrixParm received no token. taxonCount would then hold
    // the number left by an earlier matrix and could pass the next check.
    if (isFirstMatrixToken == 1) {
        // No row at all was given.
        taxonCount = 0;
        isFirstMatrixToken = 0;
    }

    // In an interleaved matrix taxonCount starts again with each block, so this also catches a
    // last block that lacks rows.
    if (taxonCount != numTaxa) {
        LogPrint("%s   Problem with number of taxa read in (%d taxa read in, while expecting %d)\n", indent,
                 taxonCount, numTaxa);
        return FailMatrix();
    }
    for (int t = 0; t < numTaxa; t++) {
        // Surplus characters were counted without being stored, so rows that are too long are
        // refused here as well as those that are too short.
        if (taxaInfo[t].charCount != numChar) {
            LogPrint("%s   Problem with number of characters read in (%d expected for taxon %d, %d read in)\n",
                     indent, numChar, t, taxaInfo[t].charCount);
            return FailMatrix();
        }
    }

    for (int c = 0; c < numChar; c++) {
        int type = charInfo[c].charType;
        for (int t = 0; t < numTaxa; t++) {
            int code = Cell(t, c);
            // One missing or ambiguous cell is enough to mark the column, so the scan of its taxa
            // stops there.
            if (IsMissing(code, type) || IsAmbig(code, type)) {
                charInfo[c].isMissAmbig = 1;
                break;
            }
        }
    }

    for (int c = 0; c < numChar; c++) {
        int d = charInfo[c].partitionId[0];
        if (d < 1 || d > MAX_NUM_DIVS)
            continue;
        if (charInfo[c].charType == RESTRICTION)
            WriteDivisionCoding(d - 1, "Noabsencesites");
        else if (charInfo[c].charType == STANDARD)
            WriteDivisionCoding(d - 1, "Variable");
    }

    SetDefaultFileNames();

    LogPrint("%s   Successfully read matrix\n", indent);
    if (sawPolymorphism == 1)
        LogPrint("%s   Matrix  contains polymorphisms, interpreted as ambiguity\n", indent);

    isMatrixDefined = 1;
    return 0;
}

// Where in the matrix a character refused by the character check lies.
void PrintMatrixCharacterPosition(int posInLine)
{
    char name[NAME_LIST_ENTRY];
    // A character can be refused before any row has been read, so the taxon is looked up only when
    // its data exist and taxonCount names a row.
    bool haveTaxon = allocFlags[4] == 1 && taxaInfo != nullptr && taxonCount >= 1 && taxonCount <= numTaxa &&
                     GetNameFromList(taxaNames, name, taxonCount) == 0;
    // Without a pending line start the error lies in the data of the current row. With 60
    // characters already counted and posInLine 4, it is reported as character 65.
    if (foundNewLine == 0) {
        if (haveTaxon)
            LogPrint("%s   The error is in character %d for taxon %s\n", indent,
                     taxaInfo[taxonCount - 1].charCount + posInLine + 1, name);
        return;
    }
    // A pending line start means that a taxon name was being read, and taxonCount is then still
    // the number of the row before it.
    if (taxonCount == 0 || !haveTaxon) {
        LogPrint("%s   The error is in the first taxon name\n", indent);
        return;
    }
    LogPrint("%s   The error is in the name of the taxon following taxon %s\n", indent, name);
    if (isInterleaved == 1)
        LogPrint("%s   in one of the interleaved data blocks\n", indent);
}
