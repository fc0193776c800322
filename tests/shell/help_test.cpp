// help, manual and the information pages, through the real program: the
// command list, the page of every command inside the 81-character frame with
// every parameter the command admits, the tables of current settings read
// from the records, and the command reference file that is never overwritten.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/cldrun.h"
#include "model/model.h"
#include "shell/shell.h"

namespace {

// Checks the help, information and manual pages against the fixed layout in which they are
// printed. Most tests run the real program, find a page by the echo of the typed command and
// compare its lines with text built from the frame constants and Framed. Where the names of
// commands and parameters matter, the tests read the program's own tables, which
// FillParameterTable must first fill in this process. The in-process tests instead set the global
// settings directly, capture what PrintSettingsTable writes to standard output and put the
// defaults back for the tests that follow.
const std::string kRule = "   " + std::string(75, '-') + "   \n";
// As wide as the rule without its newline: 3 blanks, 75 dashes and 3 blanks also make 81. Both
// constants end in a newline, while SplitLines takes newlines off, so comparisons with split lines
// add one back.
const std::string kBlank = std::string(81, ' ') + "\n";

// A line of the frame: three blanks, the text, blanks to 81 characters.
std::string Framed(const std::string &text)
{
    std::string line = "   " + text;
    // Pads short text and would cut text longer than 78 characters, since three columns are
    // already taken. "About" gives 3 + 5 characters and 73 blanks.
    line.resize(81, ' ');
    return line + "\n";
}

// Returns the lines without their newlines and keeps empty lines in the middle. Text that ends in
// a newline gives no extra empty entry, and empty text gives an empty vector, so callers check the
// size before they index.
std::vector<std::string> SplitLines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line may lack a newline. Taking the end of the text as its end lets the
        // substring reach the last character, and the next start, one beyond the size, stops the
        // loop.
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The page printed after the typed line "help <word>": from its opening
// rule to its closing rule, both included.
std::string PageAfter(const std::string &out, const std::string &word)
{
    // The newline belongs to the search: without it "help Mcmc" could be found inside the echo of
    // "help Mcmcp" and return the wrong page.
    size_t echo = out.find("Cladora > help " + word + "\n");
    if (echo == std::string::npos)
        return "";
    // Takes the first rule after the echo, whichever command printed it. For a command that
    // answers with a message and no page, this would be the rule of a later page, so callers have
    // to treat such a command apart, as is done for Calibrate.
    size_t open = out.find(kRule, echo);
    if (open == std::string::npos)
        return "";
    // The search starts behind the opening rule, or it would find that same rule again. The
    // shorter rules inside settings tables do not match, because kRule needs 75 dashes followed by
    // three blanks and the newline.
    size_t close = out.find(kRule, open + kRule.size());
    if (close == std::string::npos)
        return "";
    // The length runs from the start of the opening rule to the last character of the closing one:
    // the distance between the two rules plus the size of one rule.
    return out.substr(open, close + kRule.size() - open);
}

// A NEXUS file with a small matrix, DNA unless another format is given,
// followed by the commands given.
std::string DataFile(const std::string &commands, const std::string &format = "datatype=dna")
{
    // The given commands are placed inside the cladora block, after the matrix has been read, and
    // each must bring its own semicolon and newline. The dimensions must agree with the matrix
    // below: 4 taxa of 8 characters. Another format has to accept the letters A, C, G and T.
    return "#NEXUS\n"
           "begin data;\n"
           "   dimensions ntax=4 nchar=8;\n"
           "   format " + format + ";\n"
           "   matrix\n"
           "   taxon_1  ACGTACGT\n"
           "   taxon_2  ACGTACGA\n"
           "   taxon_3  ACGAACGA\n"
           "   taxon_4  ACGAACCA\n"
           "   ;\n"
           "end;\n"
           "begin cladora;\n" +
           commands + "end;\n";
}

// The lines that open a table of current settings; from there on the
// lines carry values and are compared exactly by the tests of each table.
const std::set<std::string> kTableStarts = {
    "   Parameter       Options                      Current Setting                  ",
    "   Parameter       Options               Current Setting                         ",
    "   Parameter       Options                  Current Setting                      ",
    "   Default model settings:                                                       ",
    "   Current settings:                                                         ",
};

// Three of the titles end in a partition number or carry one, so they cannot all be looked up as
// whole lines. An rfind that starts at position 0 can match nowhere but at the beginning, which
// makes it a prefix test.
bool StartsTable(const std::string &line)
{
    return kTableStarts.count(line) > 0 || line.rfind("   Model settings for partition ", 0) == 0 ||
           line.rfind("   Current settings for partition ", 0) == 0;
}

TEST(Help, ListsProgramAndBlockCommandsInTwoGroups)
{
    // The expected text below covers the page from the echo through the last list in one piece, so
    // a command that is added, renamed or moved to another place in the order fails the test until
    // its line is changed here.
    CldResult r = RunCld({}, "help\n");
    const std::string program =
        "   About           -- Describes the program\n"
        "   Acknowledgments -- Shows program acknowledgments\n"
        "   Charset         -- Assigns a group of sites to a set\n"
        "   Charstat        -- Shows status of characters\n"
        "   Citations       -- Appropriate citation of program\n"
        "   Comparetree     -- Compares the trees from two tree files\n"
        "   Constraint      -- Defines a constraint on tree topology\n"
        "   Ctype           -- Assigns ordering for the characters\n"
        "   Databreaks      -- Defines breaks in the data matrix\n"
        "   Delete          -- Deletes taxa from the analysis\n"
        "   Deroot          -- Deroots user tree\n"
        "   Disclaimer      -- Describes program disclaimer\n"
        "   Exclude         -- Excludes sites from the analysis\n"
        "   Execute         -- Executes a file\n"
        "   Help            -- Provides detailed description of commands\n"
        "   Include         -- Includes sites\n"
        "   Link            -- Links parameters across character partitions\n"
        "   Log             -- Logs screen output to a file\n"
        "   Lset            -- Sets the parameters of the likelihood model\n"
        "   Manual          -- Prints a command reference to a text file\n"
        "   Mcmc            -- Starts Markov chain Monte Carlo analysis\n"
        "   Mcmcp           -- Sets the parameters of a chain (without starting analysis)\n"
        "   Outgroup        -- Changes outgroup taxon\n"
        "   Pairs           -- Defines nucleotide pairs (doublets) for stem models\n"
        "   Partition       -- Assigns a character partition\n"
        "   Plot            -- Plots parameters from MCMC analysis\n"
        "   Prset           -- Sets the priors for the parameters\n"
        "   Props           -- Set proposal probabilities\n"
        "   Quit            -- Quits the program\n"
        "   Report          -- Controls how model parameters are reported\n"
        "   Restore         -- Restores taxa\n"
        "   Root            -- Roots user tree\n"
        "   Set             -- Sets run conditions and defines active data partition\n"
        "   Showmatrix      -- Shows current character matrix\n"
        "   Showmodel       -- Shows model settings\n"
        "   Showtree        -- Shows user tree\n"
        "   Sump            -- Summarizes parameters from MCMC analysis\n"
        "   Sumt            -- Summarizes trees from MCMC analysis\n"
        "   Taxastat        -- Shows status of taxa\n"
        "   Taxset          -- Assigns a group of taxa to a set\n"
        "   Unlink          -- Unlinks parameters across character partitions\n"
        "   Usertree        -- Defines a single user tree\n"
        "   Version         -- Shows program version\n";
    const std::string block =
        "   Begin           -- Denotes beginning of block in file\n"
        "   Dimensions      -- Defines size of character matrix\n"
        "   End             -- Denotes end of a block in file\n"
        "   Endblock        -- Alternative way of denoting end of a block\n"
        "   Format          -- Defines character format in data block\n"
        "   Matrix          -- Defines matrix of characters in data block\n"
        "   Translate       -- Defines alternative names for taxa\n"
        "   Tree            -- Defines a tree from MCMC analysis\n";
    EXPECT_TRUE(HasLines(r.out, "Cladora > help\n\n" + kRule +
                                    "   Commands that are available from the command                                  \n"
                                    "   line or from a Cladora block include:                                         \n" +
                                    kBlank + program + kBlank +
                                    "   Commands that should be in a NEXUS file (data                                 \n"
                                    "   block or trees block) include:                                                \n" +
                                    kBlank + block + kBlank))
        << r.out;
    // Two closing lines in the frame, then the rule.
    size_t end = r.out.find(block + kBlank) + block.size() + kBlank.size();
    // Each framed line takes 82 characters with its newline, so 3 * 82 cuts out the two closing
    // lines and the rule. Their wording is left open; their width is not.
    std::vector<std::string> closing = SplitLines(r.out.substr(end, 3 * 82));
    // Stops the test here if the output ended early, because the indexing below would otherwise
    // read past the end of the vector.
    ASSERT_GE(closing.size(), 3u);
    EXPECT_EQ(closing[0].size(), 81u);
    EXPECT_EQ(closing[1].size(), 81u);
    EXPECT_EQ(closing[2] + "\n", kRule);
    // The command has an entry in the command table but is left out of both lists.
    EXPECT_EQ(CountOf(r.out, "Calibrate"), 0);
}

// Every command but Calibrate has a page: the frame holds, and every
// parameter that the command admits by name is described on it.
TEST(Help, EveryCommandHasAFramedPageNamingItsParameters)
{
    // Fills the tables of the test process, which the loops below read for the parameter names.
    // The program started by RunCld is a separate process and gains nothing from this call.
    FillParameterTable();
    std::string input;
    // One run answers the help lines for all the commands, and PageAfter later separates the pages
    // by their echoes. The index starts at 1 here, in the loop below and in the manual test, so
    // entry 0 is left out each time.
    for (int i = 1; i < NUMCOMMANDS; i++)
        input += std::string("help ") + commands[i].name + "\n";
    CldResult r = RunCld({}, input);

    for (int i = 1; i < NUMCOMMANDS; i++) {
        const CommandEntry &c = commands[i];
        std::string page = PageAfter(r.out, c.name);
        // The message takes the place of a page. The page variable is not used on this path, since
        // PageAfter may have returned the page of a later command.
        if (!strcmp(c.name, "Calibrate")) {
            EXPECT_TRUE(HasLines(r.out, "Cladora > help Calibrate\n\n"
                                        "   Problem getting help for command \"Calibrate\"\n\n"))
                << r.out;
            continue;
        }
        ASSERT_FALSE(page.empty()) << c.name;
        std::vector<std::string> lines = SplitLines(page);
        ASSERT_GE(lines.size(), 5u) << c.name;
        EXPECT_EQ(lines[1] + "\n", Framed(c.name)) << c.name;
        EXPECT_EQ(lines[2] + "\n", kBlank) << c.name;

        // Each row of a settings table begins with the name of one of the
        // command's parameters, as the user would type it.
        std::set<std::string> parameterNames;
        // parmIndex holds positions in paramTable, not names, so each has to be looked up. The set
        // makes the later question whether a row's name belongs to this command a simple count.
        for (int j = 0; j < c.numParms; j++)
            parameterNames.insert(paramTable[c.parmIndex[j]].name);
        // Once a table has started, the flag stays on to the end of the page. From there the lines
        // are checked for their names and not for their width, because a row such as a file name
        // row may end directly after its value.
        bool inTable = false;
        for (const std::string &line : lines) {
            const bool starts = StartsTable(line);
            inTable = inTable || starts;
            if (inTable) {
                // Picks out the rows that begin with a name. Rules have a dash in column 3 and
                // continuation rows a blank, so neither passes, and titles and column headings are
                // excluded by the other conditions. The cast is needed because isalpha is
                // undefined for negative values, which a plain char may hold.
                if (!starts && line.size() > 3 && std::isalpha((unsigned char)line[3]) &&
                    line.rfind("   Parameter ", 0) != 0) {
                    // The name runs from column 3 to the next blank. In "   Nst          1/2/6"
                    // that blank is at 6, so 6 - 3 = 3 characters give "Nst".
                    std::string first = line.substr(3, line.find(' ', 3) - 3);
                    EXPECT_EQ(parameterNames.count(first), 1u) << c.name << " shows a row for " << first;
                }
                continue;
            }
            // The one line that ends with the name of the log file.
            if (!strcmp(c.name, "Log") && line.rfind(std::string(21, ' ') + "file is \"", 0) == 0)
                continue;
            // Reached for lines before any table, with the exception of the log file line above.
            // The brackets in the message make blanks at the end of the line visible.
            EXPECT_EQ(line.size(), 81u) << c.name << ": [" << line << "]";
        }

        if (c.special == 1)
            continue;   // the values of these commands have no names
        for (int j = 0; j < c.numParms; j++) {
            // A parameter with the filler name tested below is passed over: no description is
            // asked for it.
            std::string name = paramTable[c.parmIndex[j]].name;
            if (name == "Xxxxxxxxxx")
                continue;
            bool described = false;
            for (const std::string &line : lines) {
                if (line.rfind("   " + name + " ", 0) != 0)
                    continue;
                size_t dashes = line.find(" -- ");
                // The position found is that of the blank before the dashes, so the first dash is
                // one further. Nothing but blanks may stand between the name and that dash. For "
                // Nst -- " the search from 3 + 3 = 6 finds the dash at 7, which is 6 + 1. Prose
                // that happens to begin with the name and has dashes later on does not count as a
                // description.
                if (dashes != std::string::npos &&
                    line.find_first_not_of(' ', 3 + name.size()) == dashes + 1)
                    described = true;
            }
            EXPECT_TRUE(described) << c.name << " does not describe " << name;
        }
    }
}

TEST(Help, InformationPagesAreFramed)
{
    struct Case {
        const char *command;
        const char *title;
    };
    const Case cases[] = {
        {"about", "About the program"},
        {"acknowledgments", "Acknowledgments"},
        {"citations", "Citations"},
        {"disclaimer", "Disclaimer"},
    };
    for (const Case &c : cases) {
        CldResult r = RunCld({}, std::string(c.command) + "\n");
        // The echo, the empty line, the rule, the title and the blank line are searched as one
        // piece, so a title elsewhere in the output cannot satisfy the test.
        size_t open = r.out.find("Cladora > " + std::string(c.command) + "\n\n" + kRule + Framed(c.title) + kBlank);
        ASSERT_NE(open, std::string::npos) << c.command << r.out;
        // Moves from the echo to the opening rule: the prompt, the command and two newlines. For
        // "about" that is 10 + 5 + 2 = 17 characters.
        size_t body = open + std::string("Cladora > ").size() + strlen(c.command) + 2;
        size_t close = r.out.find(kRule, body + kRule.size());
        ASSERT_NE(close, std::string::npos) << c.command;
        // The range contains the opening rule but stops before the closing one, which was already
        // matched in full when it was searched for.
        for (const std::string &line : SplitLines(r.out.substr(body, close - body)))
            EXPECT_EQ(line.size(), 81u) << c.command << ": [" << line << "]";
    }
    CldResult about = RunCld({}, "about\n");
    // The same version string occurs in the heading and in the default file name of the command
    // reference, so a change of version has to be followed in those tests too.
    EXPECT_NE(about.out.find("3.1.2"), std::string::npos);
}

TEST(Help, NamesAreMatchedByUniquePrefix)
{
    struct Case {
        const char *word;
        // A row sets either the title or the message. The null one switches off its check below.
        const char *title;      // the page printed, or nullptr
        const char *message;    // the line printed instead, or nullptr
        bool fails;
    };
    // A full name wins over a longer one that it begins: "end" must not be ambiguous with
    // Endblock, nor "mcmc" with Mcmcp. "e" fits End, Endblock, Exclude and Execute, and "sum" fits
    // Sump and Sumt, so both fail. Calibrate is found but has no page, and this prints a message
    // without making the command fail.
    const Case cases[] = {
        {"end", "End", nullptr, false},
        {"endb", "Endblock", nullptr, false},
        {"mcmc", "Mcmc", nullptr, false},
        {"mcmcp", "Mcmcp", nullptr, false},
        {"LSET", "Lset", nullptr, false},
        {"calibrate", nullptr, "   Problem getting help for command \"Calibrate\"\n", false},
        {"e", nullptr, "   Ambiguous command \"e\"\n", true},
        {"sum", nullptr, "   Ambiguous command \"sum\"\n", true},
        {"nonsense", nullptr, "   Could not find command \"nonsense\"\n", true},
    };
    for (const Case &c : cases) {
        CldResult r = RunCld({}, std::string("help ") + c.word + "\n");
        // With the echo in front of it, the page or message must be the direct answer to this
        // command, with nothing printed in between.
        std::string echo = std::string("Cladora > help ") + c.word + "\n\n";
        if (c.title != nullptr) {
            EXPECT_TRUE(HasLines(r.out, echo + kRule + Framed(c.title) + kBlank)) << c.word << r.out;
        }
        if (c.message != nullptr) {
            EXPECT_TRUE(HasLines(r.out, echo + c.message)) << c.word << r.out;
        }
        // After a page, the list of commands is not printed.
        EXPECT_EQ(CountOf(r.out, "line or from a Cladora block include:"), 0) << c.word;
        // Whether the command failed shows in batch mode, which ends on an error.
        std::string dir = MakeTempDir();
        WriteFile(dir, "h.nex", std::string("help ") + c.word + ";\n");
        // Runs the same word a second time from a file, because the status of a typed session is
        // not what is being tested. An ambiguous or unknown word must give 1, a page or the
        // Calibrate message 0.
        EXPECT_EQ(RunCld({"h.nex"}, "", dir).status, c.fails ? 1 : 0) << c.word;
    }
}

TEST(Help, TakesOneCommandName)
{
    CldResult r = RunCld({}, "help lset mcmc\n");
    // The page of the first word is printed before the second one is looked at, so the complaint
    // follows the closing rule instead of replacing the page.
    EXPECT_TRUE(HasLines(r.out, "Cladora > help lset mcmc\n\n" + kRule + Framed("Lset"))) << r.out;
    EXPECT_TRUE(HasLines(r.out, kRule + "   Expecting ;\n"
                                        "   Instead found 'mcmc' in command 'Help'\n"))
        << r.out;
    EXPECT_EQ(CountOf(r.out, Framed("Mcmc")), 0);
}

// The file names of the chain and summary commands come from the executed
// file once its matrix is read, and the pages show them.
TEST(Help, SettingsTablesShowTheFileNamesSetByTheMatrix)
{
    std::string dir = MakeTempDir();
    // The help commands stand behind the matrix in the same file, so they show the names derived
    // from data.nex. Asked for earlier, they would show the settings as they were before the
    // matrix was read.
    WriteFile(dir, "data.nex", DataFile("help sumt;\nhelp sump;\nhelp plot;\nhelp comparetree;\nhelp mcmc;\n"));
    CldResult r = RunCld({"data.nex"}, "", dir);
    EXPECT_EQ(r.status, 0) << r.out;

    // Shared by the tables of sumt, sump and comparetree. The plot table has wider columns and
    // writes out its own heading.
    const std::string sumpHeader =
        "   Parameter       Options                  Current Setting                      \n"
        "   --------------------------------------------------------                      \n";
    // The sumt table. With two runs and one tree, the file name is followed by the run pattern and
    // the ending for trees, but by no tree pattern. The rows have no common width: the blanks
    // behind a value are fixed, and the rows for Filename and Contype end right after their
    // values.
    EXPECT_TRUE(HasLines(r.out, sumpHeader +
                                    "   Burnin          <number>                 0                                   \n"
                                    "   Nruns           <number>                 2                                   \n"
                                    "   Ntrees          <number>                 1                                   \n"
                                    "   Filename        <name>                   data.nex<.run<i>.t>\n"
                                    "   Displaygeq      <number>                 0.05                               \n"
                                    "   Contype         Halfcompat/Allcompat     Halfcompat\n"
                                    "   Calctrprobs     Yes/No                   Yes                                  \n"
                                    "   Showtreeprobs   Yes/No                   No                                  \n" +
                                    kBlank + kRule))
        << r.out;
    // The sump table has the same heading but is told apart by its rows. Its input name carries
    // the .p ending for parameter files, and its output name is data.nex with .stat added.
    EXPECT_TRUE(HasLines(r.out, kBlank + sumpHeader +
                                    "   Burnin          <number>                 0                                   \n"
                                    "   Nruns           <number>                 2                                   \n"
                                    "   Filename        <name>                   data.nex<.run<i>.p>\n"
                                    "   Printtofile     Yes/No                   No                                   \n"
                                    "   Outputname      <name>                   data.nex.stat\n"
                                    "   Plot            Yes/No                   Yes                                   \n"
                                    "   Marglike        Yes/No                   Yes                                   \n"
                                    "   Table           Yes/No                   Yes                                   \n" +
                                    kBlank + kRule))
        << r.out;
    // Plot works on a single file, so the name of the first run is filled in, where sump shows a
    // pattern for all of its runs. The blanks after a value do not shrink as it grows, which makes
    // the file name row longer than the Burnin row.
    EXPECT_TRUE(HasLines(r.out,
                         "   Parameter       Options                      Current Setting                  \n"
                         "   ------------------------------------------------------------                  \n"
                         "   Filename        <name>                       data.nex.run1.p                               \n"
                         "   Burnin          <number>                     0                               \n"
                         "   Parameter       <name>                       lnL                               \n"
                         "   Match           Perfect/Consistentwith/All   Perfect                               \n" +
                             kBlank + kRule))
        << r.out;
    // Both input names start out as the tree file of run 1, although two runs are set. The output
    // name does not depend on the data file.
    EXPECT_TRUE(HasLines(r.out, sumpHeader +
                                    "   Filename1       <name>                   data.nex.run1.t                                   \n"
                                    "   Filename2       <name>                   data.nex.run1.t                                   \n"
                                    "   Outputname      <name>                   temp.comp                                   \n"
                                    "   Burnin          <number>                 0                                   \n" +
                                    kBlank + kRule))
        << r.out;
}

TEST(Help, McmcTableShowsTheChainSettings)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "data.nex", DataFile("help mcmcp;\n"));
    CldResult r = RunCld({"data.nex"}, "", dir);
    // Ends in the middle of the seed row, directly before the number, because that value differs
    // from run to run and cannot be written down here.
    const std::string head = kBlank +
                             "   Parameter       Options               Current Setting                         \n"
                             "   -----------------------------------------------------                         \n"
                             "   Seed            <number>              ";
    ASSERT_TRUE(HasLines(r.out, head)) << r.out;
    // The seeds come from the clock; the rows after them are the defaults.
    EXPECT_TRUE(HasLines(r.out,
                         "   Ngen            <number>              1000000                                      \n"
                         "   Nruns           <number>              2                                      \n"
                         "   Nchains         <number>              4                                      \n"
                         "   Temp            <number>              0.200000                                     \n"
                         "   Reweight        <number>,<number>     0.00 v 0.00 ^                       \n"
                         "   Swapfreq        <number>              1                                      \n"
                         "   Nswaps          <number>              1                                      \n"
                         "   Samplefreq      <number>              100                                      \n"
                         "   Printfreq       <number>              100                                      \n"
                         "   Printall        Yes/No                Yes                                      \n"
                         "   Printmax        <number>              8                                      \n"
                         "   Mcmcdiagn       Yes/No                Yes                                     \n"
                         "   Diagnfreq       <number>              1000                                      \n"
                         "   Minpartfreq     <number>              0.10                                  \n"
                         "   Allchains       Yes/No                No                                     \n"
                         "   Allcomps        Yes/No                No                                     \n"
                         "   Relburnin       Yes/No                Yes                                     \n"
                         "   Burnin          <number>              0                                      \n"
                         "   Burninfrac      <number>              0.25                                  \n"
                         "   Stoprule        Yes/No                No                                     \n"
                         "   Stopval         <number>              0.01                                  \n"
                         "   Filename        <name>                data.nex.<p/t>\n"
                         "   Startingtree    Random/User           Random                                      \n"
                         "   Nperts          <number>              0                                      \n"
                         "   Savebrlens      Yes/No                Yes                                     \n"
                         "   Ordertaxa       Yes/No                No                                     \n" +
                             kBlank + kRule))
        << r.out;
}

TEST(Help, ModelTablesBeforeAnyDataShowTheDefaults)
{
    // No data is read, so there is no partition yet and the tables have to come from the default
    // settings. One run prints all three pages, and the checks below tell them apart by their
    // titles and columns.
    CldResult r = RunCld({}, "help lset\nhelp report\nhelp prset\n");
    // Three blanks, 66 dashes and 12 blanks fill the 81 columns. It closes the lset and prset
    // tables directly and also follows the report table after a blank line.
    const std::string rule66 = "   ------------------------------------------------------------------            \n";
    // Where the options need two lines, as for Code and Coding, the first line carries no setting
    // and the value stands on the second. Matching the whole table keeps the order of the rows
    // fixed as well.
    EXPECT_TRUE(HasLines(r.out,
                         "   Default model settings:                                                       \n" + kBlank +
                             "   Parameter    Options                               Current Setting            \n" + rule66 +
                             "   Nucmodel     4by4/Doublet/Codon                    4by4                         \n"
                             "   Nst          1/2/6                                 1                         \n"
                             "   Code         Universal/Vertmt/Mycoplasma/                                     \n"
                             "                Yeast/Ciliates/Metmt                  Universal                         \n"
                             "   Ploidy       Haploid/Diploid                       Diploid                         \n"
                             "   Rates        Equal/Gamma/Propinv/Invgamma/Adgamma  Equal                         \n"
                             "   Ngammacat    <number>                              4                         \n"
                             "   Nbetacat     <number>                              5                         \n"
                             "   Omegavar     Equal/Ny98/M3                         Equal                         \n"
                             "   Covarion     No/Yes                                No                         \n"
                             "   Coding       All/Variable/Noabsencesites/                                     \n"
                             "                Nopresencesites                       All                         \n"
                             "   Parsmodel    No/Yes                                No                         \n" +
                             rule66 + kBlank + kRule))
        << r.out;
    // The report table has a title of its own even without data: it speaks of current settings
    // where the other two speak of default model settings.
    EXPECT_TRUE(HasLines(r.out,
                         "   Current settings:                                                         \n" + kBlank +
                             "   Parameter       Options                  Current Setting                      \n"
                             "   --------------------------------------------------------                      \n"
                             "   Tratio          Ratio/Dir                Ratio                                   \n"
                             "   Revmat          Ratio/Dir                Dirichlet                                   \n"
                             "   Ratemult        Scaled/Ratio/Dir         Scaled                                   \n"
                             "   Ancstates       Yes/No                   No                                   \n"
                             "   Siterates       Yes/No                   No                                   \n"
                             "   Possel          Yes/No                   No                                   \n" +
                             kBlank + rule66 + kBlank + kRule))
        << r.out;
    // Statefreqpr is shown as a bare "Dirichlet" here. The number of states is not settled before
    // data is read, so there are no values to list. The values in this table follow their names
    // without padding, so each row ends at the last character of its value.
    EXPECT_TRUE(HasLines(r.out,
                         kBlank + "   Default model settings:                                                       \n" +
                             kBlank + "   Parameter        Options                      Current Setting                 \n" +
                             rule66 +
                             "   Tratiopr         Beta/Fixed                   Beta(1.0,1.0)\n"
                             "   Revmatpr         Dirichlet/Fixed              Dirichlet(1.0,1.0,1.0,1.0,1.0,1.0)\n"
                             "   Aamodelpr        Fixed/Mixed                  Fixed(Poisson)\n"
                             "   Aarevmatpr       Dirichlet/Fixed              Dirichlet(1.0,1.0,...)\n"
                             "   Omegapr          Dirichlet/Fixed              Dirichlet(1.0,1.0)\n"
                             "   Ny98omega1pr     Beta/Fixed                   Beta(1.0,1.0)\n"
                             "   Ny98omega3pr     Uniform/Exponential/Fixed    Exponential(1.0)\n"
                             "   M3omegapr        Exponential/Fixed            Exponential\n"
                             "   Codoncatfreqs    Dirichlet/Fixed              Dirichlet(1.0,1.0,1.0)\n"
                             "   Statefreqpr      Dirichlet/Fixed              Dirichlet\n"
                             "   Treeheightpr     Exponential/Gamma            Exponential(1.0)\n"
                             "   Ratepr           Fixed/Variable=Dirichlet     Fixed\n"
                             "   Shapepr          Uniform/Exponential/Fixed    Uniform(0.0,200.0)\n"
                             "   Ratecorrpr       Uniform/Fixed                Uniform(-1.0,1.0)\n"
                             "   Pinvarpr         Uniform/Fixed                Uniform(0.0,1.0)\n"
                             "   Covswitchpr      Uniform/Exponential/Fixed    Uniform(0.0,100.0)\n"
                             "   Symdirihyperpr   Uniform/Exponential/Fixed    Fixed(Infinity)\n"
                             "   Topologypr       Uniform/Constraints          Uniform\n"
                             "   Brlenspr         Unconstrained/Clock          Unconstrained:Exp(10.0)\n"
                             "   Speciationpr     Uniform/Exponential/Fixed    Uniform(0.0,10.0)\n"
                             "   Extinctionpr     Uniform/Exponential/Fixed    Uniform(0.0,10.0)\n"
                             "   Sampleprob       <number>                     1.00\n"
                             "   Thetapr          Uniform/Exponential/Fixed    Uniform(0.0,10.0)\n" +
                             rule66 + kBlank + kRule))
        << r.out;
}

TEST(Help, DnaPartitionShowsItsStateFrequencies)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "data.nex", DataFile("help prset;\n"));
    // Reading a matrix changes the title from the default settings to partition 1, even though the
    // matrix has one partition only.
    CldResult r = RunCld({"data.nex"}, "", dir);
    EXPECT_TRUE(HasLines(r.out, "   Model settings for partition 1:                                              \n"))
        << r.out;
    // Four values appear because DNA has four states; without data the same row ends after
    // "Dirichlet". Including the next row proves that nothing follows the closing parenthesis.
    EXPECT_TRUE(HasLines(r.out, "   Statefreqpr      Dirichlet/Fixed              Dirichlet(1.0,1.0,1.0,1.0)\n"
                                "   Treeheightpr     Exponential/Gamma            Exponential(1.0)\n"))
        << r.out;
}

// The model tables are read from the settings as lset and report left them.
TEST(Help, ModelTablesShowTheSettingsOfLsetAndReport)
{
    std::string dir = MakeTempDir();
    // The commands run in file order, so the settings must stand before the help commands that are
    // to show them. The values are typed in lower case and appear in the tables with a capital.
    WriteFile(dir, "data.nex", DataFile("lset nst=6 rates=gamma ngammacat=5;\n"
                                        "report revmat=ratio possel=yes;\n"
                                        "help lset;\nhelp report;\n"));
    CldResult r = RunCld({"data.nex"}, "", dir);
    EXPECT_TRUE(HasLines(r.out, "   Nucmodel     4by4/Doublet/Codon                    4by4                         \n"
                                "   Nst          1/2/6                                 6                         \n"))
        << r.out;
    // The default for Ngammacat is 4, so the 5 can have come from the lset command alone. The same
    // holds for Gamma, where the default is Equal.
    EXPECT_TRUE(HasLines(r.out, "   Rates        Equal/Gamma/Propinv/Invgamma/Adgamma  Gamma                         \n"
                                "   Ngammacat    <number>                              5                         \n"))
        << r.out;
    // Revmat and Possel are the two rows that differ from the default table. The other four are
    // listed to show that report leaves alone what it was not given.
    EXPECT_TRUE(HasLines(r.out, "   Tratio          Ratio/Dir                Ratio                                   \n"
                                "   Revmat          Ratio/Dir                Ratio                                   \n"
                                "   Ratemult        Scaled/Ratio/Dir         Scaled                                   \n"
                                "   Ancstates       Yes/No                   No                                   \n"
                                "   Siterates       Yes/No                   No                                   \n"
                                "   Possel          Yes/No                   Yes                                   \n"))
        << r.out;
}

// A mixed matrix has two divisions: the model pages show one table each.
TEST(Help, ModelTablesArePrintedPerPartition)
{
    std::string dir = MakeTempDir();
    // Characters 1 to 4 are read as DNA and 5 to 8 as protein. The same small matrix serves for
    // both, because A, C, G and T are also amino acid codes.
    WriteFile(dir, "data.nex",
              DataFile("help lset;\nhelp prset;\nhelp report;\n", "datatype=mixed(dna:1-4,protein:5-8)"));
    CldResult r = RunCld({"data.nex"}, "", dir);
    const std::string title1 = "   Model settings for partition 1:                                              \n";
    const std::string title2 = "   Model settings for partition 2:                                              \n";
    // The number of blanks between Parameter and Options tells the pages apart: four for lset and
    // eight for prset. Each title must therefore occur once with each of the two headings.
    EXPECT_EQ(CountOf(r.out, title1 + kBlank + "   Parameter    Options "), 1) << r.out;
    EXPECT_EQ(CountOf(r.out, title2 + kBlank + "   Parameter    Options "), 1) << r.out;
    EXPECT_EQ(CountOf(r.out, title1 + kBlank + "   Parameter        Options "), 1) << r.out;
    EXPECT_EQ(CountOf(r.out, title2 + kBlank + "   Parameter        Options "), 1) << r.out;
    // The default title belongs to a program without data. Once there are divisions, no page may
    // fall back to it.
    EXPECT_EQ(CountOf(r.out, "   Default model settings:"), 0);
    // The protein partition has no four nucleotide frequencies to show.
    EXPECT_EQ(CountOf(r.out, "   Statefreqpr      Dirichlet/Fixed              Dirichlet(1.0,1.0,1.0,1.0)\n"), 1);
    // The protein partition shows the short form that is also used when no data has been read. The
    // newline in both searches keeps the short form from matching the DNA row.
    EXPECT_EQ(CountOf(r.out, "   Statefreqpr      Dirichlet/Fixed              Dirichlet\n"), 1);
    EXPECT_TRUE(HasLines(r.out, "   Current settings for partition 1:                                              \n" +
                                    kBlank + "   Parameter       Options                  Current Setting "))
        << r.out;
    EXPECT_TRUE(HasLines(r.out, "   Current settings for partition 2:                                              \n" +
                                    kBlank + "   Parameter       Options                  Current Setting "))
        << r.out;
}

// The Topologypr row lists every constraint the topology obeys and closes
// the list, whichever constraints they are.
TEST(HelpInProcess, TopologyprRowListsItsConstraintsAndCloses)
{
    struct Case {
        // Numbered as the user sees them in the printed list, while the array of marks below
        // starts at 0.
        std::vector<int> marked;    // 1-based constraint numbers
        const char *row;
    };
    // The rows cover a gap between two constraints, a single one that is not the first, and a list
    // that ends at a high number. A closing parenthesis tied to a fixed position or to the first
    // constraint would fail in at least one of them.
    const Case cases[] = {
        {{1, 3}, "   Topologypr       Uniform/Constraints          Constraints(1,3)\n"},
        {{2}, "   Topologypr       Uniform/Constraints          Constraints(2)\n"},
        {{1, 2, 30}, "   Topologypr       Uniform/Constraints          Constraints(1,2,30)\n"},
    };
    for (const Case &c : cases) {
        // Clears the marks of the previous round. Without it constraints 1 and 3 of the first case
        // would still be set in the second, which expects constraint 2 alone.
        SetDefaultModelParams();
        // With no divisions the table is printed once, from entry 0 of modelParams, which is the
        // entry changed below.
        numCurrentDivisions = 0;
        strcpy(modelParams[0].topologypr, "Constraints");
        for (int k : c.marked)
            modelParams[0].topologyConstraints[k - 1] = 1;
        // The count is stored apart from the marks and nothing here derives it, so it has to be
        // kept equal to the number of marks set above.
        modelParams[0].numTopologyConstraints = (int)c.marked.size();
        // PrintSettingsTable writes to the standard output of this process, so the output has to
        // be redirected around the call. GoogleTest allows one such capture at a time, and each
        // must be fetched before the next round begins.
        testing::internal::CaptureStdout();
        PrintSettingsTable(HT_PRSET);
        std::string out = testing::internal::GetCapturedStdout();
        // The Brlenspr row is part of the search so that the list must be closed and its line
        // ended exactly where expected.
        EXPECT_TRUE(HasLines(out, std::string(c.row) +
                                      "   Brlenspr         Unconstrained/Clock          Unconstrained:Exp(10.0)\n"))
            << out;
    }
    // The settings are global and shared with the other tests of this process, so the constraints
    // of the last case must not stay behind.
    SetDefaultModelParams();
}

// The file name rows show the endings that runs and trees add to the names.
TEST(HelpInProcess, FileNameRowsFollowTheNumbersOfRunsAndTrees)
{
    struct Case {
        HelpTableKind table;
        // The number of trees matters for the sumt rows only; the sump rows leave it at 1.
        int runs, trees;
        const char *row;    // nullptr: no file name row at all
    };
    // One run or one tree adds no pattern, and larger numbers add one each, with the tree pattern
    // before the run pattern: 2 runs and 3 trees give "<.tree<i>.run<i>.t>". With 0 runs there is
    // no name to show, and the row is left out.
    const Case cases[] = {
        {HT_SUMP, 1, 1, "   Filename        <name>                   base<.p>\n"},
        {HT_SUMP, 3, 1, "   Filename        <name>                   base<.run<i>.p>\n"},
        {HT_SUMT, 1, 1, "   Filename        <name>                   base<.t>\n"},
        {HT_SUMT, 1, 2, "   Filename        <name>                   base<.tree<i>.t>\n"},
        {HT_SUMT, 2, 1, "   Filename        <name>                   base<.run<i>.t>\n"},
        {HT_SUMT, 2, 3, "   Filename        <name>                   base<.tree<i>.run<i>.t>\n"},
        {HT_SUMT, 0, 1, nullptr},
    };
    ResetSettings();
    for (const Case &c : cases) {
        // Both commands get the same name and number of runs in each round, so the table under
        // test is chosen by the call alone and no value of an earlier round can show through.
        strcpy(sumpParams.fileName, "base");
        strcpy(sumtParams.fileName, "base");
        sumpParams.numRuns = c.runs;
        sumtParams.numRuns = c.runs;
        sumtParams.numTrees = c.trees;
        testing::internal::CaptureStdout();
        PrintSettingsTable(c.table);
        std::string out = testing::internal::GetCapturedStdout();
        if (c.row != nullptr) {
            EXPECT_EQ(CountOf(out, c.row), 1) << c.runs << " " << c.trees << "\n" << out;
        }
        // Looks for the label without any value. It catches a second file name row with other
        // contents and, in the case of 0 runs, a row that should not be there at all.
        EXPECT_EQ(CountOf(out, "   Filename  "), c.row != nullptr ? 1 : 0) << out;
    }
    // Puts back the global settings, which would otherwise keep the name "base" and the numbers of
    // the last case.
    ResetSettings();
}

TEST(Help, LogPageNamesTheCurrentLogFile)
{
    std::string dir = MakeTempDir();
    CldResult before = RunCld({}, "help log\n", dir);
    // This line holds a file name of varying length and is not filled up to the frame. It is the
    // line that the test of all pages exempts from the width check for Log.
    EXPECT_TRUE(HasLines(before.out, std::string(21, ' ') + "file is \"log.out\").\n")) << before.out;
    // The name is set without starting the log, and the page must still show it. It is read from
    // the current setting when the page is printed.
    CldResult after = RunCld({}, "log filename=my.log\nhelp log\n", dir);
    EXPECT_TRUE(HasLines(after.out, std::string(21, ' ') + "file is \"my.log\").\n")) << after.out;
}

TEST(Manual, WritesTheReferenceAndNeverOverwritesIt)
{
    std::string dir = MakeTempDir();
    // Three commands in one session: the first writes the file, the second shows the name it left
    // in the settings, and the third must be refused because the file now exists.
    CldResult r = RunCld({}, "manual filename=ref.txt\nhelp manual\nmanual filename=ref.txt\n", dir);
    EXPECT_TRUE(HasLines(r.out, "Cladora > manual filename=ref.txt\n\n"
                                "   Producing command reference file \"ref.txt\"\n"
                                "   Successfully produced command reference file \"ref.txt\"\n\n"))
        << r.out;
    // The name given to the first manual command stays in force after that command has finished,
    // so the page shows it and not the default.
    EXPECT_TRUE(HasLines(r.out, "   Filename        <name>                   ref.txt                                   \n" +
                                    kBlank + kRule))
        << r.out;
    EXPECT_TRUE(HasLines(r.out, "Cladora > manual filename=ref.txt\n\n"
                                "   File \"ref.txt\" already exists \n"
                                "   Error in command \"Manual\"\n"))
        << r.out;

    std::string ref = ReadFileText(dir + "/ref.txt");
    const std::string star = "   " + std::string(75, '*') + "   \n";
    // One star, 73 blanks and one star fill the same 75 columns as the line of stars, so the box
    // has straight sides.
    const std::string frame = "   *" + std::string(73, ' ') + "*   \n";
    EXPECT_EQ(ref.substr(0, 4), "\n\n\n\n");
    // The heading, the box of the first section and the opening rule of the command list are
    // matched as one piece, with the number of empty lines between them. The failure text is cut
    // to 2000 characters because the reference holds the pages of all listed commands.
    EXPECT_TRUE(HasLines(ref, "\n\n\n\n      " + std::string(15, ' ') + "Command Reference for Cladora ver. 3.1.2" +
                                  std::string(15, ' ') + "      \n\n\n\n\n" + star + frame +
                                  "   *  1. Command summary                                                     *   \n" +
                                  frame + star + "\n" + kRule))
        << ref.substr(0, 2000);
    // The second section must open with the page of About, the first command in the program group
    // of the help list.
    EXPECT_TRUE(HasLines(ref, "\n" + star + frame +
                                  "   *  2. Cladora commands                                                    *   \n" +
                                  frame + star + "\n" + kRule + Framed("About")));
    // The third section must open with Begin, the first command of the block group. So the two
    // groups of the help list return here as two sections.
    EXPECT_TRUE(HasLines(ref, "\n" + star + frame +
                                  "   *  3. 'Data' or 'tree' block commands (in #NEXUS file)                    *   \n" +
                                  frame + star + "\n" + kRule + Framed("Begin")));
    // Every listed command has its page, once; nothing of the screen is in it.
    FillParameterTable();
    for (int i = 1; i < NUMCOMMANDS; i++) {
        // Commands that are not marked to be shown are left out of the reference, so no page is
        // asked for them. The rule in the search string makes sure that the name is the title of a
        // page and not a mention in some text.
        if (commands[i].show == 1) {
            EXPECT_EQ(CountOf(ref, kRule + Framed(commands[i].name)), 1) << commands[i].name;
        }
    }
    EXPECT_EQ(CountOf(ref, "Calibrate"), 0);
    // Prompts and progress messages belong to the screen. Finding one here would mean that the
    // screen output had been copied into the reference along with the pages.
    EXPECT_EQ(CountOf(ref, "Cladora >"), 0);
    EXPECT_EQ(CountOf(ref, "Producing"), 0);
    // The refused second manual left the file as it was.
    EXPECT_EQ(ReadFileText(dir + "/ref.txt"), ref);
}

TEST(Manual, DefaultNameAndTheLogAroundIt)
{
    std::string dir = MakeTempDir();
    // The log is opened before the reference is written and closed after it, so two output files
    // are open around the same printing code. The messages must reach the log and the pages must
    // not.
    CldResult r = RunCld({}, "log start filename=run.log\nmanual\nlog stop\n", dir);
    EXPECT_TRUE(HasLines(r.out, "   Producing command reference file \"commref_cld3.1.2.txt\"\n"
                                "   Successfully produced command reference file \"commref_cld3.1.2.txt\"\n"))
        << r.out;
    EXPECT_TRUE(FileExists(dir + "/commref_cld3.1.2.txt"));
    // The log goes on around the reference and receives none of it.
    std::string log = ReadFileText(dir + "/run.log");
    EXPECT_TRUE(HasLines(log, "   Producing command reference file \"commref_cld3.1.2.txt\"\n"
                              "   Successfully produced command reference file \"commref_cld3.1.2.txt\"\n"))
        << log;
    // Pages in the reference start and end with this rule, so a single page that leaked into the
    // log would be noticed.
    EXPECT_EQ(CountOf(log, kRule), 0) << log;
}

TEST(Manual, FileNamesAreBoundedAndLinksAreNotFollowed)
{
    std::string dir = MakeTempDir();
    // The ending counts towards the limit: 95 letters and the 4 characters of ".txt" make 99, the
    // longest name allowed. One letter in front makes the 100 that must be refused.
    std::string name99(95, 'm');
    name99 += ".txt";
    std::string name100 = "n" + name99;
    // The refused name comes first, so the second command also shows that the session and the
    // setting recover from the error.
    CldResult r = RunCld({}, "manual filename=" + name100 + "\nmanual filename=" + name99 + "\n", dir);
    EXPECT_TRUE(HasLines(r.out, "   The name of the command reference file may have at most 99 characters\n"
                                "   Error when setting parameter \"Filename\" (2)\n"))
        << r.out;
    EXPECT_FALSE(FileExists(dir + "/" + name100));
    EXPECT_TRUE(FileExists(dir + "/" + name99)) << r.out;

    // A name that is a link to a file that does not exist yet is refused,
    // and nothing is written where the link points.
    ASSERT_EQ(symlink((dir + "/target.txt").c_str(), (dir + "/link.txt").c_str()), 0);
    CldResult l = RunCld({}, "manual filename=link.txt\n", dir);
    // The answer differs from the one for an existing file: the link leads nowhere, so the name is
    // refused when the file is opened and not because something was found there.
    EXPECT_TRUE(HasLines(l.out, "   Could not open file for writing\n"
                                "   Error in command \"Manual\"\n"))
        << l.out;
    EXPECT_FALSE(FileExists(dir + "/target.txt"));
}

} // namespace
