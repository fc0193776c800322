// The help command, the command reference file and the information pages.
//
// A page is a frame of 81-character lines: a dashed rule, the heading, an
// empty line, the page's items, for some commands a table of the current
// settings, and the rule again. The texts are in helptexts.cpp, the settings
// tables in helptables.cpp.
#include "shell/shell.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

constexpr int kTextWidth = 78;      // characters of text after the three blanks of the frame

const char *const kRule = "   ---------------------------------------------------------------------------   \n";

void PrintFramed(const std::string &text)
{
    LogPrint("   %-*s\n", kTextWidth, text.c_str());
}

void PrintBlankLine()
{
    LogPrint("%81s\n", "");
}

// Prints text wrapped at the words to lines of the frame. The first line
// starts with head, the others with as many blanks as head is long. A "\n"
// in the text starts a new line; blanks at the start of a line's text are
// kept, also on the lines it wraps onto.
void PrintWrapped(const std::string &head, const char *text)
{
    std::string lead = head;
    const std::string hang(head.size(), ' ');
    const char *p = text;
    while (true) {
        const char *end = strchr(p, '\n');
        std::string segment = end ? std::string(p, end) : std::string(p);
        size_t firstWord = segment.find_first_not_of(' ');
        if (firstWord == std::string::npos) {
            PrintFramed(lead);
        } else {
            std::string inner(firstWord, ' ');
            std::string line = lead + inner;
            size_t lineStart = line.size();
            size_t i = firstWord;
            while (i < segment.size()) {
                size_t j = segment.find(' ', i);
                if (j == std::string::npos)
                    j = segment.size();
                std::string word = segment.substr(i, j - i);
                if (line.size() > lineStart && line.size() + 1 + word.size() > (size_t)kTextWidth) {
                    PrintFramed(line);
                    line = hang + inner;
                    lineStart = line.size();
                }
                if (line.size() > lineStart)
                    line += ' ';
                line += word;
                i = segment.find_first_not_of(' ', j);
                if (i == std::string::npos)
                    break;
            }
            PrintFramed(line);
        }
        if (end == nullptr)
            break;
        p = end + 1;
        lead = hang;
    }
}

const HelpPage *FindPage(const HelpPage *pages, int numPages, const char *name)
{
    for (int i = 0; i < numPages; i++)
        if (!strcmp(pages[i].name, name))
            return &pages[i];
    return nullptr;
}

void PrintHelpItems(const HelpPage &page)
{
    int width = page.nameWidth;
    if (width == 0)
        for (int i = 0; i < page.numItems; i++)
            if (page.items[i].kind == HI_PARM && (int)strlen(page.items[i].name) > width)
                width = (int)strlen(page.items[i].name);

    for (int i = 0; i < page.numItems; i++) {
        const HelpItem &item = page.items[i];
        switch (item.kind) {
        case HI_PARA:
            PrintWrapped("", item.text);
            break;
        case HI_BLANK:
            PrintBlankLine();
            break;
        case HI_LINE:
            PrintFramed(item.text);
            break;
        case HI_USAGE:
            PrintFramed(std::string("   ") + item.text);
            break;
        case HI_PARM: {
            std::string head = item.name;
            head.resize(width, ' ');
            PrintWrapped(head + " -- ", item.text);
            break;
        }
        case HI_VERSION: {
            char line[200];
            snprintf(line, sizeof(line), item.text, CLD_VERSION);
            PrintFramed(line);
            break;
        }
        case HI_LOGNAME:
            // The closing words of the Filename description of log: the
            // name is as long as the user made it, so the line is not padded.
            LogPrint("                     file is \"%s\").\n", logFileName);
            break;
        }
    }
}

// Prints one whole page; 0, or 1 when its settings table fails.
int PrintHelpPage(const HelpPage &page)
{
    LogPrint("%s", kRule);
    PrintFramed(page.title);
    PrintBlankLine();
    PrintHelpItems(page);
    if (page.table != HT_NONE && PrintSettingsTable(page.table) == 1)
        return 1;
    LogPrint("%s", kRule);
    return 0;
}

// The list of the commands in the two groups of help and manual.
int PrintCommandList()
{
    int width = 0;
    for (int i = 1; i < NUMCOMMANDS; i++)
        if ((int)strlen(commands[i].name) > width)
            width = (int)strlen(commands[i].name);

    LogPrint("%s", kRule);
    LogPrint("   Commands that are available from the command                                  \n");
    LogPrint("   line or from a Cladora block include:                                         \n");
    PrintBlankLine();
    for (int i = 1; i < NUMCOMMANDS; i++)
        if (commands[i].cmdUse == 0 && commands[i].show == 1)
            LogPrint("   %-*s -- %s\n", width, commands[i].name, commands[i].description);
    PrintBlankLine();
    LogPrint("   Commands that should be in a NEXUS file (data                                 \n");
    LogPrint("   block or trees block) include:                                                \n");
    PrintBlankLine();
    for (int i = 1; i < NUMCOMMANDS; i++)
        if (commands[i].cmdUse == 1 && commands[i].show == 1)
            LogPrint("   %-*s -- %s\n", width, commands[i].name, commands[i].description);
    PrintBlankLine();
    LogPrint("   Every command may be shortened to its shortest unambiguous abbreviation;      \n");
    LogPrint("   for example, \"exe\" may be typed instead of \"execute\".                         \n");
    LogPrint("%s", kRule);
    return 0;
}

int PrintInformationPage(const char *name)
{
    const HelpPage *page = FindPage(infoPages, numInfoPages, name);
    if (page == nullptr)
        return 1;
    return PrintHelpPage(*page);
}

// Writes the pages of the listed commands of one group; 1 when one fails.
int PrintCommandPages(int cmdUse)
{
    for (int i = 1; i < NUMCOMMANDS; i++)
        if (commands[i].cmdUse == cmdUse && commands[i].show == 1)
            if (PrintCommandHelp(commands[i].name) == 1)
                return 1;
    return 0;
}

void PrintManualBox(const char *heading)
{
    LogPrint("   ***************************************************************************   \n");
    LogPrint("   *                                                                         *   \n");
    LogPrint("%s", heading);
    LogPrint("   *                                                                         *   \n");
    LogPrint("   ***************************************************************************   \n");
    LogPrint("\n");
}

// The body of the command reference file, printed while the file is the
// log and the screen is off; 0, or 1 when a part cannot be produced.
int WriteCommandReference()
{
    char title[100];
    snprintf(title, sizeof(title), "Command Reference for Cladora ver. %s", CLD_VERSION);
    int length = (int)strlen(title);
    int before = (70 - length) / 2;
    int after = 70 - length - before;

    LogPrint("\n\n\n\n");
    LogPrint("      %*c%s%*c      \n", before, ' ', title, after, ' ');
    LogPrint("\n\n\n\n");

    PrintManualBox("   *  1. Command summary                                                     *   \n");
    gotFirstValue = 0;
    if (PrintCommandList() == 1) {
        LogPrint("%s   Could not produce command reference summary\n", indent);
        return 1;
    }

    LogPrint("\n");
    PrintManualBox("   *  2. Cladora commands                                                    *   \n");
    if (PrintCommandPages(0) == 1)
        return 1;

    LogPrint("\n");
    PrintManualBox("   *  3. 'Data' or 'tree' block commands (in #NEXUS file)                    *   \n");
    if (PrintCommandPages(1) == 1)
        return 1;
    return 0;
}

} // namespace

int DoHelp()
{
    if (gotFirstValue == 0)
        PrintCommandList();
    gotFirstValue = 0;
    return 0;
}

int DoHelpParm(const char *parmName, const char *tkn)
{
    (void)parmName;
    if (expectedKinds != TokenBit(TK_NAME))
        return 1;

    // Unique prefix over the command names, a whole name ending the search.
    // The dispatcher's own lookup is not used: it would make the named
    // command the current one.
    int numMatches = 0;
    const CommandEntry *match = nullptr;
    size_t length = strlen(tkn);
    for (int i = 0; i < NUMCOMMANDS; i++) {
        const char *name = commands[i].name;
        if (length > strlen(name))
            continue;
        size_t k = 0;
        while (k < length && tolower((unsigned char)tkn[k]) == tolower((unsigned char)name[k]))
            k++;
        if (k < length)
            continue;
        numMatches++;
        match = &commands[i];
        if (length == strlen(name))
            break;
    }
    if (numMatches == 0) {
        LogPrint("%s   Could not find command \"%s\"\n", indent, tkn);
        return 1;
    }
    if (numMatches > 1) {
        LogPrint("%s   Ambiguous command \"%s\"\n", indent, tkn);
        return 1;
    }
    if (PrintCommandHelp(match->name) == 1)
        LogPrint("%s   Problem getting help for command \"%s\"\n", indent, match->name);
    gotFirstValue = 1;
    expectedKinds = TokenBit(TK_SEMICOLON);
    return 0;
}

int PrintCommandHelp(const char *cmdName)
{
    const HelpPage *page = FindPage(helpPages, numHelpPages, cmdName);
    if (page == nullptr)
        return 1;
    return PrintHelpPage(*page);
}

int DoManual()
{
    // An existing file is never replaced: not when it can be read, and not
    // when it cannot (the exclusive open below refuses any existing name).
    // Only the name is looked at: opening a named pipe would wait for a writer.
    struct stat st;
    if (stat(manFileName, &st) == 0) {
        if (S_ISREG(st.st_mode))
            LogPrint("%s   File \"%s\" already exists \n", indent, manFileName);
        else
            LogPrint("%s   \"%s\" is not a regular file\n", indent, manFileName);
        return 1;
    }
    int notRegular;
    FILE *fp = OpenRegularFile(manFileName, "wx", &notRegular);
    if (fp == nullptr) {
        if (notRegular)
            LogPrint("%s   \"%s\" is not a regular file\n", indent, manFileName);
        LogPrint("%s   Could not open file for writing\n", indent);
        return 1;
    }
    LogPrint("%s   Producing command reference file \"%s\"\n", indent, manFileName);

    FILE *savedLogFile = logFile;
    int savedLogToFile = logToFile;
    int savedEcho = echoToScreen;
    logFile = fp;
    logToFile = 1;
    echoToScreen = 0;

    int result = WriteCommandReference();

    fclose(fp);
    logFile = savedLogFile;
    logToFile = savedLogToFile;
    echoToScreen = savedEcho;
    if (result == 1)
        return 1;

    LogPrint("%s   Successfully produced command reference file \"%s\"\n", indent, manFileName);
    return 0;
}

int DoManualParm(const char *parmName, const char *tkn)
{
    if (expectedKinds == TokenBit(TK_PARAMETER)) {
        expectedKinds = TokenBit(TK_EQUALS);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_EQUALS)) {
        if (strcmp(parmName, "Filename")) {
            LogPrint("%s   Unknown parameter in Manual\n", indent);
            return 1;
        }
        fileNameMode = 1;
        expectedKinds = TokenBit(TK_NAME);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NAME)) {
        if (CopyBounded(manFileName, sizeof(manFileName), tkn)) {
            LogPrint("%s   The name of the command reference file may have at most %d characters\n", indent,
                     (int)sizeof(manFileName) - 1);
            return 1;
        }
        expectedKinds = TokenBit(TK_SEMICOLON);
        return 0;
    }
    return 1;
}

int DoAbout()
{
    return PrintInformationPage("About");
}

int DoAcknowledgments()
{
    return PrintInformationPage("Acknowledgments");
}

int DoCitations()
{
    return PrintInformationPage("Citations");
}

int DoDisclaimer()
{
    return PrintInformationPage("Disclaimer");
}
