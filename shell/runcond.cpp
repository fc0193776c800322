// The run conditions: the log and set commands.
#include "shell/shell.h"
#include "model/model.h"

#include <cctype>
#include <cstring>

// The name under which the open log file was opened: a later "log start"
// with the same name goes on writing into it instead of starting it again.
static char openLogFileName[FILENAME_LENGTH] = "";

// Records what the command asks for; the file itself is opened or closed by DoLog at the end of
// the command. Each parameter leaves expectedKinds ready for another one, so "start append" is
// read as two parameters in a row.
int DoLogParm(const char *parmName, const char *tkn)
{
    if (expectedKinds == TokenBit(TK_PARAMETER)) {
        if (!strcmp(parmName, "Start")) {
            if (logToFile == 1)
                LogPrint("%s   Logging to file is already on\n", indent);
            else
                logToFile = 1;
            expectedKinds = TokenBit(TK_PARAMETER) | TokenBit(TK_SEMICOLON);
        } else if (!strcmp(parmName, "Stop")) {
            if (logToFile == 0)
                LogPrint("%s   Logging to file is already off\n", indent);
            else
                logToFile = 0;
            expectedKinds = TokenBit(TK_PARAMETER) | TokenBit(TK_SEMICOLON);
        } else if (!strcmp(parmName, "Replace")) {
            // Takes effect when DoLog opens a file. It changes nothing when logging just continues
            // into the file already open.
            replaceLogFile = 1;
            expectedKinds = TokenBit(TK_PARAMETER) | TokenBit(TK_SEMICOLON);
        } else if (!strcmp(parmName, "Append")) {
            replaceLogFile = 0;
            expectedKinds = TokenBit(TK_PARAMETER) | TokenBit(TK_SEMICOLON);
        } else if (!strcmp(parmName, "Filename")) {
            expectedKinds = TokenBit(TK_EQUALS);
        } else {
            return 1;
        }
        return 0;
    }
    // Past the parameter name itself, Filename is the one parameter with further tokens, "=" and
    // the name.
    if (strcmp(parmName, "Filename")) {
        LogPrint("%s   Unknown parameter in Log\n", indent);
        return 1;
    }
    if (expectedKinds == TokenBit(TK_EQUALS)) {
        fileNameMode = 1;
        expectedKinds = TokenBit(TK_NAME);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NAME)) {
        // A nonzero result means the name did not fit; the limit in the message leaves one place
        // for the terminating null.
        if (CopyBounded(logFileName, sizeof(logFileName), tkn)) {
            LogPrint("%s   The log file name \"%s\" is longer than %d characters\n", indent, tkn, FILENAME_LENGTH - 1);
            return 1;
        }
        expectedKinds = TokenBit(TK_PARAMETER) | TokenBit(TK_SEMICOLON);
        return 0;
    }
    return 1;
}

// Brings the open file in line with the recorded settings. There are three ways through: logging
// off closes the file, an unchanged name goes on with it, and otherwise the old file is closed and
// the named one opened.
int DoLog()
{
    if (logToFile == 0) {
        CloseFile(&logFile);
        // The remembered name is cleared along with the file, so that it names a file only while
        // one is open.
        openLogFileName[0] = '\0';
        LogPrint("%s   Terminating log output\n", indent);
        return 0;
    }

    // The names are compared as text, against the name in use when the file was opened, because
    // logFileName may have been changed since.
    if (logFile != nullptr && !strcmp(openLogFileName, logFileName)) {
        // Logging is on into this very file: keep writing into it, so that
        // nothing logged so far is lost.
        LogPrint("%s   Continuing to log screen output to file \"%s\"\n", indent, logFileName);
        return 0;
    }

    // While the file is being opened, messages go to the screen only.
    logToFile = 0;
    CloseFile(&logFile);
    openLogFileName[0] = '\0';
    if (replaceLogFile == 1) {
        // Replacing an existing file follows the rules of every output file.
        logFile = OpenNewPrintFile(logFileName);
    } else {
        int notRegular;
        // Mode "a" keeps what the file holds and writes after it.
        logFile = OpenRegularFile(logFileName, "a", &notRegular);
        if (notRegular)
            LogPrint("%s   \"%s\" is not a regular file\n", indent, logFileName);
    }
    if (logFile == nullptr) {
        LogPrint("%s   Could not open log file \"%s\"\n", indent, logFileName);
        return 1;
    }
    // Both buffers have FILENAME_LENGTH characters, so the copy fits. The name is recorded only
    // once the file is open.
    strcpy(openLogFileName, logFileName);
    // Set before the message, so that the message becomes the first line logged to this file.
    logToFile = 1;
    LogPrint("%s   Logging screen output to file \"%s\"\n", indent, logFileName);
    return 0;
}

// Selects the partition at 1-based position k of partitionNames; name is the
// name to print.
static int SelectPartition(int k, const char *name, bool fullWarning)
{
    // The defaults come first and the link table last, when partitionNum and numCurrentDivisions
    // already describe the new partition.
    SetDefaultModelParams();
    partitionNum = k;
    // SetDivisionDataTypes takes the partition from 0, while k counts from 1. Its result is the
    // number of divisions, used in the message below.
    numCurrentDivisions = SetDivisionDataTypes(k - 1);
    if (numCurrentDivisions == 1)
        LogPrint("%s   Setting %s as the partition (does not divide up characters).\n", indent, name);
    else
        LogPrint("%s   Setting %s as the partition, dividing characters into %d parts.\n", indent, name,
                 numCurrentDivisions);
    if (fullWarning)
        LogPrint("%s   Resetting model values to defaults (NB! Any existing model settings will be deleted!)\n",
                 indent);
    else
        LogPrint("%s   Resetting model values to defaults\n", indent);
    LogPrint("%s   Reinitializing link table (linking all parameters)\n", indent);
    if (InitializeLinks() == 1) {
        LogPrint("%s   Problem initializing link table\n", indent);
        return 1;
    }
    return 0;
}

// Handles the "=" and the value of the partition parameter. The value may be a name or a number
// from 1; both end in SelectPartition, which works at once and does not wait for the end of the
// command.
static int SetPartitionParm(const char *tkn)
{
    if (!isMatrixDefined) {
        LogPrint("%s   A character matrix must be defined first\n", indent);
        return 1;
    }
    if (expectedKinds == TokenBit(TK_EQUALS)) {
        expectedKinds = TokenBit(TK_NAME) | TokenBit(TK_NUMBER);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NAME)) {
        int k;
        // On success k is the position in partitionNames, which DoPartition keeps equal to the
        // partition's number.
        if (FindNameInList(tkn, partitionNames, &k) == 1) {
            LogPrint("%s   Could not find \"%s\" as a defined partition\n", indent, tkn);
            return 1;
        }
        if (SelectPartition(k, tkn, true) == 1)
            return 1;
    } else if (expectedKinds == TokenBit(TK_NUMBER)) {
        int n;
        if (ReadInt(tkn, &n) == 1)
            return 1;
        // The upper and lower limits have separate messages: with 3 partitions, 4 fails here and 0
        // fails at the next test.
        if (n > numDefinedPartitions) {
            LogPrint("%s   Partition number %d is not a valid parition. Only %d partitions\n", indent, n,
                     numDefinedPartitions);
            LogPrint("%s   have been defined.\n", indent);
            return 1;
        }
        if (n < 1) {
            LogPrint("%s   Partition number %d is not a valid parition. Must be between 1 and %d.\n", indent, n,
                     numDefinedPartitions);
            return 1;
        }
        // Large enough because DoPartitionParm refuses names longer than MAX_NAME_LENGTH.
        char name[MAX_NAME_LENGTH + 1];
        if (GetNameFromList(partitionNames, name, n) == 1) {
            LogPrint("%s   Could not find name for partition number %d.\n", indent, n);
            return 1;
        }
        // Selection by number prints the shorter warning; the model settings are reset just the
        // same.
        if (SelectPartition(n, name, false) == 1)
            return 1;
    } else {
        return 1;
    }
    expectedKinds = TokenBit(TK_PARAMETER) | TokenBit(TK_SEMICOLON);
    return 0;
}

// The parameter's own token is accepted as it comes. Which parameter it is matters from the next
// token on, and an unknown one fails there.
int DoSetParm(const char *parmName, const char *tkn)
{
    if (expectedKinds == TokenBit(TK_PARAMETER)) {
        expectedKinds = TokenBit(TK_EQUALS);
        return 0;
    }
    if (!strcmp(parmName, "Partition"))
        return SetPartitionParm(tkn);

    // The yes/no parameters differ only in the variable they set and the word they print, so the
    // name picks these two and the rest is shared.
    int *flag;
    const char *word;
    if (!strcmp(parmName, "Autoclose")) {
        flag = &autoClose;
        word = "autoclose";
    } else if (!strcmp(parmName, "Nowarnings")) {
        flag = &noWarnings;
        word = "nowarnings";
    } else if (!strcmp(parmName, "Quitonerror")) {
        flag = &quitOnError;
        word = "quitonerror";
    } else if (!strcmp(parmName, "Autooverwrite")) {
        flag = &autoOverwrite;
        word = "autooverwrite";
    } else {
        return 1;
    }
    if (expectedKinds == TokenBit(TK_EQUALS)) {
        expectedKinds = TokenBit(TK_NAME);
        return 0;
    }
    if (expectedKinds != TokenBit(TK_NAME))
        return 1;
    char value[100];
    // The value is judged by the word that MatchParameterValue writes, not by the token as typed.
    // The flag keeps its old setting when there is no match.
    if (MatchParameterValue(tkn, value) == 1) {
        LogPrint("%s   Invalid argument for %s\n", indent, word);
        return 1;
    }
    *flag = !strcmp(value, "Yes") ? 1 : 0;
    LogPrint("%s   Setting %s to %s\n", indent, word, *flag ? "yes" : "no");
    expectedKinds = TokenBit(TK_PARAMETER) | TokenBit(TK_SEMICOLON);
    return 0;
}

// Nothing is left to do here, since DoSetParm applies each setting as soon as its value is read.
int DoSet()
{
    return 0;
}
