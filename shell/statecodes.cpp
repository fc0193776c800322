// State codes of the matrix cells: the symbols of every data type decoded
// into bit sets of states (with MISSING and GAP), the tests on codes, and the
// letters and display characters of states and codes.
#include "shell/shell.h"

#include <cstring>

// Protein states in state order: A R N D C Q E G H I L K M F P S T W Y V.
static const char aminoAcidLetters[] = "ARNDCQEGHILKMFPSTWYV";

// IUPAC letter of every subset of {A, C, G, T}, indexed by the code 1 to 15.
static const char nucleotideSetLetters[] = " ACMGRSVTWYHKDBN";

// Each base owns one bit, A 1, C 2, G 4 and T or U 8, and an ambiguity letter is the sum of its
// bases: R is A or G, 1 + 4 = 5. NucleotideCodeChar looks letters up by these same numbers, so the
// two must change together.
int NucleotideCode(char symbol)
{
    switch (symbol) {
    case 'A': case 'a': return 1;
    case 'C': case 'c': return 2;
    case 'M': case 'm': return 3;
    case 'G': case 'g': return 4;
    case 'R': case 'r': return 5;
    case 'S': case 's': return 6;
    case 'V': case 'v': return 7;
    case 'T': case 't': return 8;
    case 'U': case 'u': return 8;
    case 'W': case 'w': return 9;
    case 'Y': case 'y': return 10;
    case 'H': case 'h': return 11;
    case 'K': case 'k': return 12;
    case 'D': case 'd': return 13;
    case 'B': case 'b': return 14;
    case 'N': case 'n': return 15;
    default: break;
    }
    // The letters are matched first, so a gap or missing symbol that is also a nucleotide letter
    // would still read as that nucleotide.
    if (symbol == gapChar)
        return GAP;
    if (symbol == missingChar)
        return MISSING;
    return -1;
}

// State i becomes bit i, so A is 1, R is 2 and V, at index 19, is 524288. Either case matches. A
// letter outside the table, such as B or Z, gives -1 unless it is the gap or missing symbol.
int AminoAcidCode(char symbol)
{
    if (symbol == 'X' || symbol == 'x')
        return MISSING;
    for (int i = 0; i < 20; i++) {
        char upper = aminoAcidLetters[i];
        char lower = (char)(upper - 'A' + 'a');
        if (symbol == upper || symbol == lower)
            return 1 << i;
    }
    if (symbol == gapChar)
        return GAP;
    if (symbol == missingChar)
        return MISSING;
    return -1;
}

int RestrictionCode(char symbol)
{
    if (symbol == '0' || symbol == 'A' || symbol == 'a')
        return 1;
    if (symbol == '1' || symbol == 'B' || symbol == 'b')
        return 2;
    if (symbol == gapChar)
        return GAP;
    if (symbol == missingChar)
        return MISSING;
    return -1;
}

int StandardCode(char symbol)
{
    // The digit is the bit position: '0' gives 1, '3' gives 8 and '9' gives 512.
    if (symbol >= '0' && symbol <= '9')
        return 1 << (symbol - '0');
    // Missing is tested before gap for this type only.
    if (symbol == missingChar)
        return MISSING;
    if (symbol == gapChar)
        return GAP;
    return -1;
}

// Returns 0 on success and 1 after a message. *code is written for the discrete types alone and
// holds -1 when the symbol is rejected; for other types the caller's value stays as it was.
int CharacterCode(char symbol, int *code, int dataType)
{
    switch (dataType) {
    case DNA:
    case RNA:
        *code = NucleotideCode(symbol);
        if (*code == -1) {
            LogPrint("%s   Unrecognized DNA/RNA character '%c'\n", indent, symbol);
            return 1;
        }
        return 0;
    case PROTEIN:
        *code = AminoAcidCode(symbol);
        if (*code == -1) {
            LogPrint("%s   Unrecognized Protein character '%c'\n", indent, symbol);
            return 1;
        }
        return 0;
    case RESTRICTION:
        *code = RestrictionCode(symbol);
        if (*code == -1) {
            LogPrint("%s   Unrecognized Restriction character '%c'\n", indent, symbol);
            return 1;
        }
        return 0;
    case STANDARD:
        *code = StandardCode(symbol);
        if (*code == -1) {
            LogPrint("%s   Unrecognized Standard character '%c'\n", indent, symbol);
            return 1;
        }
        return 0;
    case CONTINUOUS:
        LogPrint("%s   CharacterCode function cannot check continuous characters\n", indent);
        return 0;
    default:
        LogPrint("%s   Unrecognized character type (%d)\n", indent, dataType);
        return 1;
    }
}

static bool IsDiscreteType(int dataType)
{
    return dataType == DNA || dataType == RNA || dataType == PROTEIN || dataType == RESTRICTION ||
           dataType == STANDARD;
}

int IsMissing(int code, int dataType)
{
    if (IsDiscreteType(dataType))
        return (code == MISSING || code == GAP) ? 1 : 0;
    if (dataType == CONTINUOUS)
        return 0;
    LogPrint("Unknown datatype in \"IsMissing\"\n");
    return 0;
}

int IsAmbig(int code, int dataType)
{
    if (IsDiscreteType(dataType)) {
        // MISSING and GAP are markers, not sets of states, so they leave before bits are counted.
        // An R, code 5, has two bits and is ambiguous; a G, code 4, is not.
        if (code == 0 || code == MISSING || code == GAP)
            return 0;
        return CountSetBits(code) > 1 ? 1 : 0;
    }
    if (dataType == CONTINUOUS)
        return 0;
    LogPrint("Unknown datatype in \"IsAmbig\"\n");
    return 0;
}

// Counts the shifts until nothing is left, which gives a one-based position: code 4 gives 3, and
// so does 5. A caller that wants a state index must subtract 1, and must rule out code 0 first.
int HighestStateBit(int code, int dataType)
{
    if (dataType == CONTINUOUS || code == 0)
        return 0;
    // Unsigned shifts bring in zeros, so the loop ends even for a negative code.
    unsigned int bits = (unsigned int)code;
    int shifts = 0;
    while (bits != 0) {
        bits >>= 1;
        shifts++;
    }
    return shifts;
}

int CountSetBits(int value)
{
    unsigned int bits = (unsigned int)value;
    int count = 0;
    while (bits != 0) {
        // The AND removes just the lowest set bit: 12 & 11 is 8, then 8 & 7 is 0, so 12 counts as
        // 2.
        bits &= bits - 1;
        count++;
    }
    return count;
}

double ThousandthsToReal(int value)
{
    return value * 0.001;
}

// Takes a state index counted from 0, not a bit code: index 2 is G, while code 2 is C.
char NucleotideLetter(int state)
{
    if (state >= 0 && state < 4)
        return "ACGT"[state];
    return '?';
}

char AminoAcidLetter(int state)
{
    if (state >= 0 && state < 20)
        return aminoAcidLetters[state];
    return '?';
}

char StandardDigit(int state)
{
    if (state >= 0 && state < 10)
        return (char)('0' + state);
    return '?';
}

char NucleotideCodeChar(int code)
{
    if (code == MISSING)
        return '?';
    if (code == GAP)
        return '-';
    if (code >= 1 && code <= 15)
        return nucleotideSetLetters[code];
    return ' ';
}

char AminoAcidCodeChar(int code)
{
    if (code == MISSING)
        return '?';
    if (code == GAP)
        return '-';
    // 1048575 is 2^20 - 1, all twenty state bits. Code 8 has its highest bit at position 4, so
    // index 3 gives D. Sets of several states have no letter here and show as '*'.
    if (code >= 1 && code <= 1048575) {
        if (CountSetBits(code) == 1)
            return aminoAcidLetters[HighestStateBit(code, PROTEIN) - 1];
        return '*';
    }
    return ' ';
}

char RestrictionCodeChar(int code)
{
    if (code == 1)
        return '0';
    if (code == 2)
        return '1';
    if (code == 3)
        return '*';
    if (code == MISSING)
        return 'N';
    if (code == GAP)
        return '-';
    return ' ';
}

char StandardCodeChar(int code)
{
    if (code == MISSING)
        return 'N';
    if (code == GAP)
        return '-';
    // 1023 covers the ten digit states; code 8 has its highest bit at position 4 and prints as
    // '3'.
    if (code >= 1 && code <= 1023) {
        if (CountSetBits(code) == 1)
            return (char)('0' + HighestStateBit(code, STANDARD) - 1);
        return '*';
    }
    return ' ';
}

// The buffer must hold at least 4 bytes, for "Yes" and its terminator. A flag other than 1 gives
// "No".
void YesNoText(int flag, char *buffer)
{
    strcpy(buffer, flag == 1 ? "Yes" : "No");
}
