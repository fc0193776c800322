// Properties of single characters: the ordering of standard characters
// (ctype), nucleotide pairs for the stem models (pairs) and the places after
// which the data are broken (databreaks).
#include "shell/shell.h"

#include <cstring>

// Set by DoCtypeParm when it reads the ordering word and used by DoCtype at the ";", since the
// characters it applies to are named in between.
static int chosenCtype = UNORDERED;
// Number of the pair being read. It counts from 1 because 0 in tempSet and pairsId stands for a
// character without a partner.
static int pairNum = 0;
// 1 while the next number opens a pair, 0 while it closes one. DoPairsParm uses it to choose what
// may follow the number, a colon or a comma or semicolon.
static int isFirstOfPair = 1;


// ---------------------------------------------------------------------------
// Ctype
// ---------------------------------------------------------------------------

// The ordering that the word names (a prefix of it, or a text beginning with
// it, counts); -1 for none.
static int OrderingOfWord(const char *tkn)
{
    // Unlike strcmp, CompareNoCase gives a nonzero result for a match. The four words start with
    // different letters, so even a one-letter abbreviation picks a single ordering: "d" gives
    // DOLLO.
    if (CompareNoCase(tkn, "Ordered") != 0)
        return ORDERED;
    if (CompareNoCase(tkn, "Unordered") != 0)
        return UNORDERED;
    if (CompareNoCase(tkn, "Dollo") != 0)
        return DOLLO;
    if (CompareNoCase(tkn, "Irreversible") != 0)
        return IRREVERSIBLE;
    return -1;
}

// Handles one token per call and sets expectedKinds for the next one. For "ordered: 2 5" the word
// sets chosenCtype and empties tempSet, the colon opens the list, and the numbers go through
// ReadSetListToken. charInfo stays untouched until DoCtype runs.
int DoCtypeParm(const char *parmName, const char *tkn)
{
    (void)parmName;
    if (isMatrixDefined == 0) {
        LogPrint("%s   A matrix must be specified before typesets can be defined\n", indent);
        return 1;
    }
    if (expectedKinds == TokenBit(TK_PARAMETER)) {
        int ordering = OrderingOfWord(tkn);
        if (ordering < 0) {
            LogPrint("%s   Do not understand delimiter \"%s\"\n", indent, tkn);
            return 1;
        }
        chosenCtype = ordering;
        // tempSet is shared with the pairs and databreaks commands, so whatever they left there
        // must go before characters are selected.
        ResetTempSet(numChar);
        LogPrint("%s   Setting characters to %s\n", indent, tkn);
        expectedKinds = TokenBit(TK_COLON);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_COLON)) {
        expectedKinds = TokenBit(TK_NUMBER) | TokenBit(TK_NAME);
        return 0;
    }
    // Ordering words are tested before "All" and set names. A character set whose name matches one
    // of them, abbreviations included, is therefore refused here as a second ordering.
    if (expectedKinds == TokenBit(TK_NAME)) {
        if (OrderingOfWord(tkn) >= 0) {
            LogPrint("%s   You cannot specify more than one ordering with a single use of ctype\n", indent);
            return 1;
        }
        // Demands the result 1, whereas OrderingOfWord takes any nonzero result.
        if (CompareNoCase(tkn, "All") == 1) {
            for (int i = 0; i < numChar; i++)
                tempSet[i] = 1;
            // All characters are already marked, so the range variables go back to -1 before
            // DoCtype calls AddPendingToTempSet.
            rangeFrom = rangeTo = rangeStep = -1;
            expectedKinds = TokenBit(TK_SEMICOLON);
            return 0;
        }
        if (AddCharSetToTempSet(tkn, 1))
            return 1;
        expectedKinds = TokenBit(TK_NUMBER) | TokenBit(TK_NAME) | TokenBit(TK_SEMICOLON);
        return 0;
    }
    // The remaining kinds of token, numbers among them, belong to the set list. A result of 2 gets
    // a message here; any other nonzero result fails without one from this function.
    int result = ReadSetListToken(tkn, 0, 1, 1, 0);
    if (result == 2)
        LogPrint("%s   Improperly formatted ctype\n", indent);
    return result == 0 ? 0 : 1;
}

// Applies chosenCtype to the characters marked in tempSet. Characters that were not selected keep
// the ordering they had from earlier commands.
int DoCtype()
{
    // Must come before the loop, which looks at nothing but tempSet. If it fails, no ctype has
    // been changed yet.
    if (AddPendingToTempSet(1))
        return 1;

    // One flag per refused data type, so that a selection of a thousand DNA characters prints its
    // message once and not a thousand times.
    bool warnedDna = false, warnedRna = false, warnedProtein = false, warnedRestriction = false,
         warnedContinuous = false;
    int numApplied = 0;
    for (int i = 0; i < numChar; i++) {
        if (tempSet[i] == 0)
            continue;
        // Unordered is accepted for every data type, so the type check below concerns just the
        // other three orderings.
        if (chosenCtype == UNORDERED) {
            charInfo[i].ctype = UNORDERED;
            numApplied++;
            continue;
        }
        switch (charInfo[i].charType) {
        case DNA:
            if (!warnedDna)
                LogPrint("%s   Ctype not applied to DNA states which must be unordered\n", indent);
            warnedDna = true;
            break;
        case RNA:
            if (!warnedRna)
                LogPrint("%s   Ctype not applied to RNA states which must be unordered\n", indent);
            warnedRna = true;
            break;
        case PROTEIN:
            if (!warnedProtein)
                LogPrint("%s   Ctype not applied to amino acid states which must be unordered\n", indent);
            warnedProtein = true;
            break;
        case RESTRICTION:
            if (!warnedRestriction)
                LogPrint("%s   Ctype not applied to restriction site states which must be unordered\n", indent);
            warnedRestriction = true;
            break;
        case CONTINUOUS:
            if (!warnedContinuous)
                LogPrint("%s   Ctype not applied to continuous characters\n", indent);
            warnedContinuous = true;
            break;
        case STANDARD:
            charInfo[i].ctype = chosenCtype;
            numApplied++;
            break;
        default:
            break;
        }
    }
    if (numApplied > 0)
        LogPrint("%s   Ctype was applied to %d standard characters\n", indent, numApplied);
    else
        LogPrint("%s   No standard characters found to apply ctype to\n", indent);
    return 0;
}

// ---------------------------------------------------------------------------
// Pairs
// ---------------------------------------------------------------------------

// The pairs of a command are collected in tempSet (the pair number of each
// character) and written into pairsId only at its ";": a command that fails,
// or that the dispatcher stops, leaves no pairs and no half pairs behind.
static void ClearAllPairs()
{
    // Clears both the stored pairs and the collected ones, so a failing command also removes pairs
    // that were in place before it.
    for (int i = 0; i < numChar; i++) {
        charInfo[i].pairsId = 0;
        tempSet[i] = 0;
    }
}

// The integer of the token's leading digits; 0 when it has none.
static int ReadCharacterNumber(const char *tkn, int *n)
{
    *n = 0;
    // A token without a leading digit leaves n at 0 and still reports success. The callers then
    // reject it with their range check, because character numbers start at 1.
    if (tkn[0] >= '0' && tkn[0] <= '9')
        return ReadInt(tkn, n);
    return 0;
}

// Reads pairs as number, colon, number, separated by commas. For "1:10, 2:9" tempSet[0] and
// tempSet[9] become 1, the comma raises pairNum to 2, and tempSet[1] and tempSet[8] become 2. The
// tests compare expectedKinds with a single bit, so on entry it must hold just the kind of the
// current token, even though this function may leave several kinds in it.
int DoPairsParm(const char *parmName, const char *tkn)
{
    (void)parmName;
    if (isMatrixDefined == 0) {
        LogPrint("%s   A matrix must be specified before you can define pairs of characters\n", indent);
        return 1;
    }
    // A new command replaces the old pairs instead of adding to them. Resetting pairsDefined keeps
    // this from running again at the command's next token.
    if (pairsDefined == 1) {
        LogPrint("%s   Character pairs have been previously defined \n", indent);
        LogPrint("%s   Now overwriting old pairings\n", indent);
        for (int i = 0; i < numChar; i++)
            charInfo[i].pairsId = 0;
        pairsDefined = 0;
    }
    // First token of the command: numbering restarts and marks left in tempSet by other commands
    // are removed, as they would look like characters already paired.
    if (gotFirstValue == 0) {
        pairNum = 1;
        isFirstOfPair = 1;
        gotFirstValue = 1;
        for (int i = 0; i < numChar; i++)
            tempSet[i] = 0;
        LogPrint("%s   Defining character pairings:\n\n", indent);
        LogPrint("%s      Pair --  First Second \n", indent);
    }

    if (expectedKinds == TokenBit(TK_NUMBER)) {
        int n;
        if (ReadCharacterNumber(tkn, &n)) {
            ClearAllPairs();
            return 1;
        }
        if (n < 1 || n > numChar) {
            // The table row of a pair is printed in two halves, so an error at the second number
            // finds the line unfinished. The newline ends it before the message.
            LogPrint("\n");
            LogPrint("%s   Character number %d is out of range (should be between %d and %d)\n", indent, n, 1,
                     numChar);
            ClearAllPairs();
            return 1;
        }
        int c = n - 1;
        // The tempSet test catches a repeat within this command, including a character paired with
        // itself as in "5:5", because the first 5 is already marked.
        if (tempSet[c] != 0 || charInfo[c].pairsId != 0) {
            LogPrint("\n");
            LogPrint("%s   Character number %d has already been included in a pairing\n", indent, n);
            ClearAllPairs();
            return 1;
        }
        int type = charInfo[c].charType;
        // Each character is checked by itself, so a DNA character may be paired with an RNA one.
        if (type != DNA && type != RNA) {
            LogPrint("\n");
            LogPrint("%s  Pairings may only include nucleotide data\n", indent);
            if (type == PROTEIN)
                LogPrint("%s  Character %d is an amino acid character\n", indent, n);
            else if (type == RESTRICTION)
                LogPrint("%s  Character %d is a restriction site character\n", indent, n);
            else if (type == STANDARD)
                LogPrint("%s  Character %d is a \"standard\" character\n", indent, n);
            else if (type == CONTINUOUS)
                LogPrint("%s  Character %d is a continuously varying character\n", indent, n);
            ClearAllPairs();
            return 1;
        }
        tempSet[c] = pairNum;
        if (isFirstOfPair == 1) {
            LogPrint("%s      %4d --  %5d  ", indent, pairNum, n);
            expectedKinds = TokenBit(TK_COLON);
            isFirstOfPair = 0;
        } else {
            LogPrint("%5d\n", n);
            expectedKinds = TokenBit(TK_COMMA) | TokenBit(TK_SEMICOLON);
            isFirstOfPair = 1;
        }
        return 0;
    }
    if (expectedKinds == TokenBit(TK_COLON)) {
        expectedKinds = TokenBit(TK_NUMBER);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_COMMA)) {
        pairNum++;
        expectedKinds = TokenBit(TK_NUMBER);
        return 0;
    }
    ClearAllPairs();
    return 1;
}

int DoPairs()
{
    // Copies every entry, zeros included, so characters outside the new pairs end up with pairsId
    // 0.
    for (int i = 0; i < numChar; i++)
        charInfo[i].pairsId = tempSet[i];
    LogPrint("\n");
    LogPrint("%s   Successfully defined character pairings\n", indent);
    pairsDefined = 1;
    gotFirstValue = 0;
    return 0;
}

// ---------------------------------------------------------------------------
// Databreaks
// ---------------------------------------------------------------------------

// The breaks of a command are collected in tempSet and added to those of
// earlier commands at its ";"; an error in a value clears every break.
static void ClearAllBreaks()
{
    for (int i = 0; i < numChar; i++) {
        charInfo[i].isBreakAfter = 0;
        tempSet[i] = 0;
    }
}

// Collects character numbers separated by nothing but their token boundaries; the flag for a break
// after character n sits at index n - 1. A number given twice sets the same flag again and does no
// harm.
int DoDataBreaksParm(const char *parmName, const char *tkn)
{
    (void)parmName;
    if (isMatrixDefined == 0) {
        LogPrint("%s   A matrix must be specified before you can define breaks in the data\n", indent);
        return 1;
    }
    if (gotFirstValue == 0) {
        for (int i = 0; i < numChar; i++)
            tempSet[i] = 0;
        gotFirstValue = 1;
    }
    if (expectedKinds != TokenBit(TK_NUMBER)) {
        ClearAllBreaks();
        return 1;
    }
    int n;
    if (ReadCharacterNumber(tkn, &n)) {
        ClearAllBreaks();
        return 1;
    }
    if (n < 1 || n > numChar) {
        LogPrint("%s   Character number %d is out of range (should be between %d and %d)\n", indent, n, 1, numChar);
        ClearAllBreaks();
        return 1;
    }
    // A break after the last character separates nothing, but it is accepted with a notice and
    // stored like the others.
    if (n == numChar) {
        LogPrint("%s   Character number %d is the last character. Cladora will define the\n", indent, n);
        LogPrint("%s   break, even though it doesn't make too much sense.\n", indent);
    }
    tempSet[n - 1] = 1;
    expectedKinds = TokenBit(TK_NUMBER) | TokenBit(TK_SEMICOLON);
    return 0;
}

// Merges the collected breaks into isBreakAfter without clearing old ones. With a break after 3
// from before and "3 7" given now, the result is two breaks, after 3 and 7.
int DoDataBreaks()
{
    for (int i = 0; i < numChar; i++)
        if (tempSet[i] == 1)
            charInfo[i].isBreakAfter = 1;

    // Counted from isBreakAfter and not from tempSet, so the report covers the breaks of earlier
    // commands too.
    int numBreaks = 0;
    for (int i = 0; i < numChar; i++)
        if (charInfo[i].isBreakAfter == 1)
            numBreaks++;

    if (numBreaks == 0) {
        LogPrint("%s   No breaks in data found\n", indent);
    } else if (numBreaks == 1) {
        LogPrint("%s   One data break found after character ", indent);
        for (int i = 0; i < numChar; i++)
            if (charInfo[i].isBreakAfter == 1)
                LogPrint("%d ", i + 1);
        LogPrint("\n");
        LogPrint("%s   Successfully defined one break in data\n", indent);
    } else {
        LogPrint("%s   %d data breaks found after characters: ", indent, numBreaks);
        for (int i = 0; i < numChar; i++)
            if (charInfo[i].isBreakAfter == 1)
                LogPrint("%d ", i + 1);
        LogPrint("\n");
        LogPrint("%s   Successfully defined %d breaks in data\n", indent, numBreaks);
    }
    return 0;
}
