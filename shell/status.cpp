// Status displays of the data model: the matrix (showmatrix), one line per
// character (charstat) and one line per taxon (taxastat). They change nothing.
#include "shell/shell.h"

#include <cstdio>
#include <cstring>
#include <string>

// Appends formatted text to a line that is printed whole.
static void Append(std::string &line, const char *format, ...) __attribute__((format(printf, 2, 3)));
// One call adds at most 399 characters, because vsnprintf cuts longer text to fit the buffer. The
// line itself has no such limit, so long rows are built from many short pieces.
static void Append(std::string &line, const char *format, ...)
{
    char piece[400];
    va_list args;
    va_start(args, format);
    vsnprintf(piece, sizeof(piece), format, args);
    va_end(args);
    line += piece;
}

static void PrintLine(const std::string &line)
{
    // The line goes in as an argument, not as the format, so a percent sign in a taxon name is
    // printed as it stands.
    LogPrint("%s", line.c_str());
}

// The length of the longest taxon name; 1 after a message when a name
// cannot be read.
static int LongestTaxonName(int *longest)
{
    char name[NAME_LIST_ENTRY];
    *longest = 0;
    for (int i = 0; i < numTaxa; i++) {
        // Name lists are numbered from 1 while taxa are indexed from 0, hence i + 1. A nonzero
        // result means the name could not be read.
        if (GetNameFromList(taxaNames, name, i + 1)) {
            LogPrint("%s   Could not find taxon %d\n", indent, i + 1);
            return 1;
        }
        int length = (int)strlen(name);
        if (length > *longest)
            *longest = length;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Showmatrix
// ---------------------------------------------------------------------------

int DoShowMatrix()
{
    // The loops below read the matrix, the character table and the taxon names, so this test has
    // to come before them.
    if (isMatrixDefined == 0) {
        LogPrint("%s   A character matrix must be defined first\n", indent);
        return 1;
    }
    int longest;
    if (LongestTaxonName(&longest))
        return 1;

    char name[NAME_LIST_ENTRY];
    // The matrix is shown in blocks of 50 characters, each repeating all taxa. With 120 characters
    // the blocks start at 0, 50 and 100, and the last one ends at 120.
    for (int start = 0; start < numChar; start += 50) {
        int end = start + 50 < numChar ? start + 50 : numChar;

        std::string line;
        Append(line, "%s   ", indent);
        // The blank width equals the padded name column of the rows below, which puts the
        // character number above the first cell of the block.
        line.append((size_t)longest + 2, ' ');
        Append(line, "%d\n", start + 1);
        PrintLine(line);

        for (int t = 0; t < numTaxa; t++) {
            if (GetNameFromList(taxaNames, name, t + 1)) {
                LogPrint("%s   Could not find taxon %d\n", indent, t + 1);
                return 1;
            }
            line.clear();
            Append(line, "%s   %s", indent, name);
            // LongestTaxonName measured these same names, so the difference cannot be negative.
            // With a longest name of 10, a name of 6 gets 4 + 2 = 6 spaces.
            line.append((size_t)(longest - (int)strlen(name)) + 2, ' ');
            for (int c = start; c < end; c++) {
                // Cells are stored taxon by taxon: with 100 characters, taxon 2 and character 5
                // are at 205. The casts come before the multiplication so that a large matrix does
                // not overflow int.
                int code = matrix[(size_t)t * (size_t)numChar + (size_t)c];
                // The type is looked up for each character, not once per matrix, so a row may mix
                // data types.
                switch (charInfo[c].charType) {
                case DNA:
                case RNA:
                    line += NucleotideCodeChar(code);
                    break;
                case PROTEIN:
                    line += AminoAcidCodeChar(code);
                    break;
                case STANDARD:
                    line += StandardCodeChar(code);
                    break;
                case RESTRICTION:
                    line += RestrictionCodeChar(code);
                    break;
                case CONTINUOUS:
                    // The extra space stands where a minus sign would be, keeping columns aligned:
                    // 1500 prints as "  1.50" and -1500 as " -1.50".
                    if (code >= 0)
                        Append(line, "  %2.2lf", ThousandthsToReal(code));
                    else
                        Append(line, " %2.2lf", ThousandthsToReal(code));
                    break;
                default:
                    // The part of the row gathered so far is printed first, so the output shows
                    // how far the row got before the message.
                    PrintLine(line);
                    LogPrint("%s   Unknown data type\n", indent);
                    return 1;
                }
            }
            line += "\n";
            PrintLine(line);
        }
        LogPrint("\n");
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Charstat
// ---------------------------------------------------------------------------

int DoCharStat()
{
    if (isMatrixDefined == 0) {
        LogPrint("%s   A character matrix must be defined first\n", indent);
        return 1;
    }

    char name[NAME_LIST_ENTRY];
    if (numDefinedPartitions == 1)
        LogPrint("%s   1 character partition defined:\n", indent);
    else
        LogPrint("%s   %d character partitions defined:\n", indent, numDefinedPartitions);
    // Partitions are numbered from 1 in the name list and in CountPartitionDivisions, but their
    // entries in partitionId start at 0, so the table below uses p - 1.
    for (int p = 1; p <= numDefinedPartitions; p++) {
        if (GetNameFromList(partitionNames, name, p)) {
            LogPrint("%s   Error getting partition names \n", indent);
            return 1;
        }
        int numDivisions = CountPartitionDivisions(p);
        if (numDivisions == 1)
            LogPrint("%s      Partition %d (\"%s\") does not divide the characters\n", indent, p, name);
        else
            LogPrint("%s      Partition %d (\"%s\") divides the characters into %d parts\n", indent, p, name,
                     numDivisions);
    }
    if (GetNameFromList(partitionNames, name, partitionNum)) {
        LogPrint("%s   Error getting current partition name \n", indent);
        return 1;
    }
    LogPrint("%s      Current partition is \"%s\"\n", indent, name);
    LogPrint("\n");
    LogPrint("%s   Showing character status:\n\n", indent);
    LogPrint("%s                                                    Partition(s)\n", indent);

    std::string line;
    // This heading is 50 columns wide after the indent, the same as the fixed part of each row
    // below. A change to one column's width must be made in both.
    Append(line, "%s      #      Type      In/Out    Ambiguity Order  ", indent);
    for (int p = 1; p <= numDefinedPartitions; p++)
        Append(line, " %2d", p);
    line += "\n";
    PrintLine(line);
    line.clear();
    Append(line, "%s   -----------------------------------------------", indent);
    // Three dashes match the three columns that " %2d" takes for each partition.
    for (int p = 1; p <= numDefinedPartitions; p++)
        line += "---";
    line += "\n";
    PrintLine(line);

    for (int i = 0; i < numChar; i++) {
        const CharacterInfo &c = charInfo[i];
        line.clear();
        Append(line, "%s   %4d -- ", indent, i + 1);
        // Each label fills ten columns, name and number of states together. Only STANDARD takes
        // its number from the character, since the other types have a fixed one.
        switch (c.charType) {
        case DNA: line += "   DNA   4"; break;
        case RNA: line += "   RNA   4"; break;
        case PROTEIN: line += "  Prot  20"; break;
        case RESTRICTION: line += "  Rest   2"; break;
        case STANDARD: Append(line, " Stand  %2d", c.numStates); break;
        case CONTINUOUS: line += "  Cont Inf"; break;
        default: break;
        }
        line += c.isExcluded == 1 ? "  Excluded" : "  Included";
        line += c.isMissAmbig == 1 ? "  MissAmbig" : "       None";
        switch (c.ctype) {
        case UNORDERED: line += " Unord"; break;
        case ORDERED: line += "   Ord"; break;
        case DOLLO: line += " Dollo"; break;
        case IRREVERSIBLE: line += " Irrev"; break;
        default: break;
        }
        line += "  ";
        for (int p = 1; p <= numDefinedPartitions; p++)
            Append(line, " %2d", c.partitionId[p - 1]);
        // Coupled characters share a positive pairsId; 0 or less means no partner. The search
        // stops at the first other character with the same id: if 3 and 8 share one, row 3 names 8
        // and row 8 names 3.
        if (c.pairsId > 0) {
            for (int j = 0; j < numChar; j++) {
                if (j != i && charInfo[j].pairsId == c.pairsId) {
                    Append(line, " (coupled with %d)", j + 1);
                    break;
                }
            }
        }
        line += "\n";
        PrintLine(line);
        if (c.isBreakAfter == 1) {
            LogPrint("%s   ", indent);
            LogPrint("     - - - - - - - - - - - - - - - - - - - -  \n");
        }
        // Pauses after rows 100, 200 and so on, unless autoClose is set, so that unattended runs
        // do not wait for a key.
        if ((i + 1) % 100 == 0 && autoClose == 0) {
            char answer[101];
            LogPrint("%s   Hit return key to continue  ", indent);
            // Input typed earlier is dropped first, otherwise it could answer the prompt at once.
            // The answer itself is not looked at.
            DiscardPendingInput();
            ReadAnswerLine(answer, sizeof(answer));
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Taxastat
// ---------------------------------------------------------------------------

int DoTaxaStat()
{
    if (isMatrixDefined == 0) {
        LogPrint("%s   A character matrix must be defined first\n", indent);
        return 1;
    }
    // The longest name sets the width of the name column in the heading, the rule and the rows, so
    // it is needed before the table is printed.
    int longest;
    if (LongestTaxonName(&longest))
        return 1;
    int numIncluded = 0;
    for (int i = 0; i < numTaxa; i++)
        if (taxaInfo[i].isDeleted == 0)
            numIncluded++;

    LogPrint("%s   Showing taxon status:\n\n", indent);
    if (numIncluded == numTaxa)
        LogPrint("%s     Number of taxa        = %d (all of which are included)\n", indent, numTaxa);
    else
        LogPrint("%s     Number of taxa        = %d (of which %d are included)\n", indent, numTaxa, numIncluded);
    LogPrint("%s     Number of constraints = %d\n\n", indent, numDefinedConstraints);

    char name[NAME_LIST_ENTRY];
    std::string line;
    if (numDefinedConstraints > 0) {
        for (int k = 1; k <= numDefinedConstraints; k++) {
            if (GetNameFromList(constraintNames, name, k)) {
                LogPrint("%s   Error getting constraint names \n", indent);
                return 1;
            }
            LogPrint("%s     %2d -- Trees with constraint \"%s\" are infinitely\n", indent, k, name);
            LogPrint("%s           more probable than those without \n", indent);
        }
        // The leading newline separates this title from the constraint list, and the padding moves
        // it right along with the name column.
        line.push_back('\n');
        line.append((size_t)longest, ' ');
        line += "                             Constraints\n";
        PrintLine(line);
    }

    // Heading and rows both take 27 columns plus the longest name before the first constraint, so
    // the constraint numbers stand above their marks.
    line.clear();
    Append(line, "%s     Taxon  ", indent);
    line.append((size_t)longest, ' ');
    line += "   Inclusion";
    line += "   ";
    for (int k = 1; k <= numDefinedConstraints; k++)
        Append(line, " %2d", k);
    line += "\n";
    PrintLine(line);

    line.clear();
    Append(line, "%s   -------", indent);
    line.append((size_t)longest, '-');
    line += "--------------";
    if (numDefinedConstraints > 0) {
        line += "----";
        for (int k = 1; k <= numDefinedConstraints; k++)
            line += "---";
    }
    line += "\n";
    PrintLine(line);

    for (int i = 0; i < numTaxa; i++) {
        if (GetNameFromList(taxaNames, name, i + 1)) {
            LogPrint("%s   Could not find taxon %d\n", indent, i + 1);
            return 1;
        }
        line.clear();
        // outGroupNum is an index from 0, compared with i directly, while the printed number is i
        // + 1. The arrow takes the place of two of the three spaces, so the columns do not move.
        if (i == outGroupNum)
            Append(line, "%s ->%4d (%s) ", indent, i + 1, name);
        else
            Append(line, "%s   %4d (%s) ", indent, i + 1, name);
        // Padding follows the closing bracket, so the brackets hug the name while the next column
        // still lines up.
        line.append((size_t)(longest - (int)strlen(name)), ' ');
        line += " -- ";
        line += taxaInfo[i].isDeleted == 1 ? "Deleted " : "Included";
        line += "    ";
        // Constraint flags are indexed from 0, so entry k belongs under heading k + 1. A star
        // marks a flag of 1, and each mark is three columns wide like its heading.
        for (int k = 0; k < numDefinedConstraints; k++)
            line += taxaInfo[i].constraints[k] == 1 ? "  *" : "  .";
        line += "\n";
        PrintLine(line);
    }
    LogPrint("\n");
    LogPrint("%s   Arrow indicates current outgroup\n", indent);
    return 0;
}
