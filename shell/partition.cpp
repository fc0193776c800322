// Character partitions: the partition command, which divides every character
// into numbered divisions, and the count of a stored partition's divisions.
#include "shell/shell.h"

#include <cstring>

static int declaredDivisions = 0;   // divisions the command declares
static int curDivision = 0;         // 0-based division being read


// The number of divisions after "=": the integer of the token's leading
// digits, at most the number of data partitions that have model settings.
static int ReadNumberOfDivisions(const char *tkn)
{
    int n;
    // The first character must be a digit, so a sign or a name is refused before ReadInt sees it.
    if (!(tkn[0] >= '0' && tkn[0] <= '9')) {
        LogPrint("%s   The number of divisions must be a whole number (found \"%s\")\n", indent, tkn);
        return 1;
    }
    if (ReadInt(tkn, &n))
        return 1;
    // The division numbers later index divisionType in DoPartition, which has room for 0 to
    // MAX_NUM_DIVS.
    if (n > MAX_NUM_DIVS) {
        LogPrint("%s   A partition may divide the characters into at most %d parts\n", indent, MAX_NUM_DIVS);
        return 1;
    }
    declaredDivisions = n;
    return 0;
}

// Takes one token per call and uses expectedKinds as its state: name, "=", count, ":", then
// character lists parted by commas. The tests compare with a single bit, so expectedKinds must
// hold just the kind of the current token on entry. In "p = 2: 1-10, 11-20" the first range gets
// id 1 in tempSet and the second id 2.
int DoPartitionParm(const char *parmName, const char *tkn)
{
    (void)parmName;
    if (isMatrixDefined == 0) {
        LogPrint("%s   A matrix must be specified before partitions can be defined\n", indent);
        return 1;
    }
    if (expectedKinds == TokenBit(TK_PARAMETER)) {
        int position;
        if (strlen(tkn) > (size_t)MAX_NAME_LENGTH) {
            LogPrint("%s   Partition name is too long\n", indent);
            return 1;
        }
        if (numDefinedPartitions >= MAX_NUM_PARTITIONS) {
            LogPrint("%s   You cannot define more than %d partitions\n", indent, MAX_NUM_PARTITIONS);
            return 1;
        }
        // A result of 0 means the name was found, that is, already taken.
        if (FindNameInList(tkn, partitionNames, &position) == 0) {
            LogPrint("%s   Partition name '%s' has been used previously\n", indent, tkn);
            return 1;
        }
        CopyBounded(tempSetName, sizeof(tempSetName), tkn);
        ResetTempSet(numChar);
        curDivision = 0;
        gotFirstValue = 0;
        declaredDivisions = 0;
        LogPrint("%s   Defining partition called %s\n", indent, tkn);
        expectedKinds = TokenBit(TK_EQUALS);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_EQUALS)) {
        expectedKinds = TokenBit(TK_NUMBER);
        return 0;
    }
    // The count and the characters are both numbers; gotFirstValue tells them apart, so that the
    // first number after "=" is read as the count.
    if (expectedKinds == TokenBit(TK_NUMBER) && gotFirstValue == 0) {
        if (ReadNumberOfDivisions(tkn))
            return 1;
        gotFirstValue = 1;
        expectedKinds = TokenBit(TK_COLON);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_COLON)) {
        expectedKinds = TokenBit(TK_NUMBER) | TokenBit(TK_NAME);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NAME)) {
        // Members of a set move into this division, whatever they had.
        if (AddCharSetToTempSet(tkn, curDivision + 1))
            return 1;
        expectedKinds = TokenBit(TK_NUMBER) | TokenBit(TK_NAME) | TokenBit(TK_COMMA) | TokenBit(TK_SEMICOLON);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_COMMA)) {
        // The item before the comma is still pending and belongs to the division being closed, so
        // it must be stored before curDivision moves on.
        if (AddPendingToTempSet(curDivision + 1))
            return 1;
        curDivision++;
        // AddPendingToTempSet leaves the item in place. Without this reset the next number would
        // store it again and report a character defined more than once.
        rangeFrom = rangeTo = rangeStep = -1;
        seenDash = seenBackslash = 0;
        // With 2 declared divisions, the first comma gives 1 + 1 = 2 and passes; a second comma
        // gives 3 and fails.
        if (curDivision + 1 > declaredDivisions) {
            LogPrint("%s   Too many partitions of the data (expecting %d)\n", indent, declaredDivisions);
            return 1;
        }
        expectedKinds = TokenBit(TK_NUMBER) | TokenBit(TK_NAME);
        return 0;
    }
    int result = ReadSetListToken(tkn, 0, curDivision + 1, 1, TokenBit(TK_COMMA));
    // Result 2 is a malformed list, for which the reader itself prints nothing.
    if (result == 2)
        LogPrint("%s   Improperly formatted charset\n", indent);
    return result == 0 ? 0 : 1;
}

// Takes back the partition just stored as number p (from 1).
static void WithdrawPartition(int p)
{
    // Name and count go back together, since a partition's number is also its position in
    // partitionNames. This works for the last partition alone.
    RemoveLastName(partitionNames);
    numDefinedPartitions--;
    for (int i = 0; i < numChar; i++)
        charInfo[i].partitionId[p - 1] = 0;
}

int DoPartition()
{
    // No comma follows the last item, so it is still pending when the command ends.
    if (AddPendingToTempSet(curDivision + 1))
        return 1;
    for (int i = 0; i < numChar; i++) {
        // Ids start at 1, so 0 marks a character that no division took.
        if (tempSet[i] == 0) {
            LogPrint("%s   Character %d not included in partition\n", indent, i + 1);
            return 1;
        }
    }
    if (curDivision + 1 != declaredDivisions) {
        LogPrint("%s   Did not find correct number of partitions (expecting %d, found %d)\n", indent,
                 declaredDivisions, curDivision + 1);
        return 1;
    }

    // The name goes to the position of the partition's number, so that
    // names and numbers stay in line.
    int numNames = 0;
    if (AppendNameToList(tempSetName, partitionNames, &numNames)) {
        LogPrint("%s   Problem adding charset %s to list\n", indent, tempSetName);
        return 1;
    }
    if (numNames != numDefinedPartitions + 1) {
        LogPrint("%s   Problem adding charset %s to list\n", indent, tempSetName);
        // The name was already appended, so it must come off again or later names would be out of
        // step with their numbers.
        RemoveLastName(partitionNames);
        return 1;
    }

    int p = ++numDefinedPartitions;
    for (int i = 0; i < numChar; i++)
        charInfo[i].partitionId[p - 1] = tempSet[i];

    // A division can end up empty although something was listed for it, because a named set takes
    // its members away from earlier divisions. With 10 characters and a set s holding them all,
    // "1-10, s" leaves division 1 without any.
    for (int d = 1; d <= declaredDivisions; d++) {
        bool found = false;
        for (int i = 0; i < numChar && !found; i++)
            if (tempSet[i] == d)
                found = true;
        if (!found) {
            LogPrint("%s   Could not find a division for character division %d\n", indent, d);
            WithdrawPartition(p);
            return 1;
        }
    }

    // Indexed by division number from 1, so entry 0 stays unused.
    int divisionType[MAX_NUM_DIVS + 1];
    for (int d = 0; d <= MAX_NUM_DIVS; d++)
        divisionType[d] = 0;
    for (int i = 0; i < numChar; i++) {
        int d = tempSet[i];
        // 0 stands for no type seen yet: the first character of a division fixes the type that the
        // others must share.
        if (divisionType[d] == 0) {
            divisionType[d] = charInfo[i].charType;
        } else if (divisionType[d] != charInfo[i].charType) {
            LogPrint("%s   There are two different data types for partition division %d\n", indent, d);
            WithdrawPartition(p);
            return 1;
        }
    }
    return 0;
}

// Counts the distinct division numbers in use, not the highest one: characters numbered 1, 1 and 3
// give 2. A partition number out of range gives 0.
int CountPartitionDivisions(int p)
{
    if (p < 1 || p > MAX_NUM_PARTITIONS)
        return 0;
    int isUsed[MAX_NUM_DIVS];
    for (int d = 0; d < MAX_NUM_DIVS; d++)
        isUsed[d] = 0;
    for (int i = 0; i < numChar; i++) {
        int d = charInfo[i].partitionId[p - 1];
        if (d >= 1 && d <= MAX_NUM_DIVS)
            isUsed[d - 1] = 1;
    }
    int n = 0;
    for (int d = 0; d < MAX_NUM_DIVS; d++)
        n += isUsed[d];
    return n;
}
