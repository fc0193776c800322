// The command and parameter tables, walked through the lookups the
// dispatcher uses, so that slips in the table data show up.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace {

// The helpers work through the shell globals curCommand, curParam and paramTable. A parameter
// lookup depends on the command selected before it, so Select or FindCommand comes first.
class TablesTest : public ::testing::Test {
protected:
    // The parameter table is filled at run time, so this has to happen before any test reads
    // paramTable. Once is enough, as the tests only look things up in it.
    static void SetUpTestSuite() { FillParameterTable(); }

    // Returns the row that FindCommand left in curCommand, or null if the name fits no row or
    // several. The selection stays in force for the lookups that follow.
    static CommandEntry *Select(const char *name)
    {
        int n;
        if (FindCommand(name, &n) != 0)
            return nullptr;
        return curCommand;
    }

    // 0 and the row index when exactly one row matches, else -1 - matches.
    static int Parameter(const char *command, const char *word)
    {
        // FindParameter searches just the rows that the current command admits, so the same word
        // can give different results: "ploidy" is row 132 for Lset and no match for Mcmc.
        Select(command);
        int n;
        // No match gives -1 and two matches give -3. Failures are thus negative and cannot be
        // taken for row 0.
        if (FindParameter(word, &n) != 0)
            return -1 - n;
        return (int)(curParam - paramTable);
    }
};

TEST_F(TablesTest, CommandRowsAreNumberedAndClosed)
{
    for (int i = 0; i < NUMCOMMANDS; i++) {
        EXPECT_EQ(commands[i].number, i);
        ASSERT_NE(commands[i].name, nullptr);
        // Every whole name selects its own row.
        int n;
        EXPECT_EQ(FindCommand(commands[i].name, &n), 0) << commands[i].name;
        // Mcmc is also a prefix of Mcmcp, so this holds only because a whole name beats longer
        // names that begin with it.
        EXPECT_EQ(curCommand, &commands[i]);
    }
    // The row after the last command closes the table with number 999 and no name.
    EXPECT_EQ(commands[NUMCOMMANDS].number, 999);
    EXPECT_EQ(commands[NUMCOMMANDS].name, nullptr);
    EXPECT_EQ(commands[NUMCOMMANDS].expect, TokenBit(TK_SEMICOLON));
}

TEST_F(TablesTest, EveryFilledParameterRowIsAdmittedByACommand)
{
    std::set<int> listed;
    for (int i = 0; i < NUMCOMMANDS; i++) {
        const CommandEntry &c = commands[i];
        if (c.numParms == 0) {
            // A command without parameters marks its first slot with -1, which is not a valid row.
            EXPECT_EQ(c.parmIndex[0], -1) << c.name;
        }
        for (int j = 0; j < c.numParms; j++) {
            ASSERT_GE(c.parmIndex[j], 0) << c.name;
            ASSERT_LT(c.parmIndex[j], NUMFILLEDPARAMS) << c.name;
            listed.insert(c.parmIndex[j]);
        }
    }
    // Every index was checked to lie below NUMFILLEDPARAMS and the set drops repeats, so equal
    // sizes mean that no filled row is left without a command.
    EXPECT_EQ((int)listed.size(), NUMFILLEDPARAMS);
    for (int i = 0; i < NUMFILLEDPARAMS; i++) {
        EXPECT_NE(paramTable[i].handler, nullptr) << i;
        EXPECT_GT(strlen(paramTable[i].name), 0u) << i;
    }
    EXPECT_STREQ(paramTable[NUMPARAMS - 1].name, "");
}

// Goes through every command and each of its rows, which catches two rows of one command whose
// names cannot be told apart.
TEST_F(TablesTest, EveryAdmittedNameSelectsItsOwnRow)
{
    for (int i = 0; i < NUMCOMMANDS; i++) {
        const CommandEntry &c = commands[i];
        for (int j = 0; j < c.numParms; j++) {
            int row = c.parmIndex[j];
            const char *name = paramTable[row].name;
            // This name is the mark of a positional row, so it is tried with a word of no meaning
            // instead of its own name.
            if (!strcmp(name, "Xxxxxxxxxx")) {
                // A positional row takes any word that names no other row.
                EXPECT_EQ(Parameter(c.name, "zzqq"), row) << c.name;
                continue;
            }
            EXPECT_EQ(Parameter(c.name, name), row) << c.name << " " << name;
        }
    }
}

TEST_F(TablesTest, ChainCommandsShareTheirRowsAndLinkShareTheirs)
{
    CommandEntry *mcmc = Select("Mcmc");
    CommandEntry *mcmcp = Select("Mcmcp");
    // Select returns null on failure, and the pointers are followed right below.
    ASSERT_TRUE(mcmc && mcmcp);
    EXPECT_EQ(mcmc->numParms, 38);
    EXPECT_EQ(mcmcp->numParms, 38);
    // Compares the whole arrays, so the slots after the 38 in use have to agree as well.
    EXPECT_EQ(0, memcmp(mcmc->parmIndex, mcmcp->parmIndex, sizeof(mcmc->parmIndex)));
    CommandEntry *link = Select("Link");
    CommandEntry *unlink = Select("Unlink");
    ASSERT_TRUE(link && unlink);
    EXPECT_EQ(link->numParms, 16);
    EXPECT_EQ(0, memcmp(link->parmIndex, unlink->parmIndex, sizeof(link->parmIndex)));
}

TEST_F(TablesTest, LookupEdgeCases)
{
    // The positive numbers are positions in paramTable, so putting a row in before them means
    // changing them here.
    EXPECT_EQ(Parameter("Lset", "ploidy"), 132);
    EXPECT_EQ(Parameter("Mcmc", "ploidy"), -1);           // no match
    EXPECT_EQ(Parameter("Mcmcp", "ploidy"), -1);
    EXPECT_EQ(Parameter("Report", "ratemult"), 126);
    EXPECT_EQ(Parameter("Prset", "swapadjacent"), -1);
    EXPECT_EQ(Parameter("Comparetree", "filename"), -3);  // Filename1 and Filename2
    EXPECT_EQ(Parameter("Comparetree", "burnin"), 131);
    EXPECT_EQ(Parameter("Begin", "data"), 1);
    EXPECT_EQ(Parameter("Begin", "CLADORA"), 2);
    EXPECT_EQ(Parameter("Begin", "trees"), 3);
    EXPECT_EQ(Parameter("Begin", "dat"), -3);             // a prefix of Data, and the positional row
    EXPECT_EQ(Parameter("Charset", "xxx"), -3);           // the positional row, twice
    EXPECT_EQ(Parameter("Lset", "n"), -5);                // Nucmodel, Nst, Ngammacat, Nbetacat
    // One more letter settles the case above: of the four names with "n" only Nst begins with
    // "ns".
    EXPECT_EQ(Parameter("Lset", "ns"), 29);
    EXPECT_EQ(Parameter("Mcmc", "nrun"), 153);
}

TEST_F(TablesTest, CommandLookupByUniquePrefix)
{
    int n;
    EXPECT_EQ(FindCommand("mcmc", &n), 0);
    EXPECT_STREQ(curCommand->name, "Mcmc");
    EXPECT_EQ(FindCommand("mcmcp", &n), 0);
    EXPECT_STREQ(curCommand->name, "Mcmcp");
    // Sump and Sumt both fit, so the lookup fails and n reports the two candidates.
    EXPECT_EQ(FindCommand("sum", &n), 1);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(FindCommand("end", &n), 0);
    EXPECT_STREQ(curCommand->name, "End");
    EXPECT_EQ(FindCommand("#", &n), 0);
    EXPECT_STREQ(curCommand->name, "#");
    EXPECT_EQ(FindCommand("LS", &n), 0);
    EXPECT_STREQ(curCommand->name, "Lset");
    // The typed word may be shorter than a name but not longer, so "lsets" does not find Lset.
    EXPECT_EQ(FindCommand("lsets", &n), 1);
    EXPECT_EQ(n, 0);
}

TEST_F(TablesTest, ValueMatchingByUniquePrefixWholeWordWins)
{
    char value[100];
    Select("Prset");
    int n;
    // MatchParameterValue looks at the values of the parameter found last, so each group of checks
    // starts with a FindParameter.
    ASSERT_EQ(FindParameter("Brownscalepr", &n), 0);
    EXPECT_EQ(MatchParameterValue("gamma", value), 0);
    EXPECT_STREQ(value, "Gamma");
    // "gammam" fits only Gammamean, while "gam" fits Gamma too and is refused. On success value
    // holds the spelling of the table, not the typed one.
    EXPECT_EQ(MatchParameterValue("gammam", value), 0);
    EXPECT_STREQ(value, "Gammamean");
    EXPECT_EQ(MatchParameterValue("gam", value), 1);       // ambiguous
    EXPECT_EQ(MatchParameterValue("u", value), 0);
    EXPECT_STREQ(value, "Uniform");
    EXPECT_EQ(MatchParameterValue("maybe", value), 1);     // no match
    Select("Set");
    ASSERT_EQ(FindParameter("quitonerror", &n), 0);
    EXPECT_EQ(MatchParameterValue("y", value), 0);
    EXPECT_STREQ(value, "Yes");
    EXPECT_EQ(MatchParameterValue("NO", value), 0);
    EXPECT_STREQ(value, "No");
}

TEST_F(TablesTest, FindParameterWithoutCommandFails)
{
    // With no command selected there are no rows to search, so the lookup must report failure.
    curCommand = nullptr;
    int n;
    EXPECT_EQ(FindParameter("x", &n), 1);
}

}  // namespace

namespace {

// Collects all completions the way a readline generator is called: state 0 starts a new search,
// higher states continue it, and null ends it.
std::vector<std::string> Completions(const char *text)
{
    std::vector<std::string> names;
    for (int state = 0;; state++) {
        char *name = GenerateCommandName(text, state);
        if (name == nullptr)
            break;
        // The string vector takes its own copy, so the returned name, which the caller owns, can
        // be freed at once.
        names.push_back(name);
        free(name);
    }
    return names;
}

TEST(Completion, OffersCommandNamesByPrefixWithTheirCapitals)
{
    // An empty prefix fits every command, so the count must equal the table size.
    std::vector<std::string> all = Completions("");
    ASSERT_EQ(all.size(), (size_t)NUMCOMMANDS);
    EXPECT_EQ(all.front(), "#");
    EXPECT_EQ(all.back(), "Version");
    EXPECT_EQ(Completions("ex"), (std::vector<std::string>{"Exclude", "Execute"}));
    EXPECT_EQ(Completions("MCMC"), (std::vector<std::string>{"Mcmc", "Mcmcp"}));
    EXPECT_EQ(Completions("sum"), (std::vector<std::string>{"Sump", "Sumt"}));
    EXPECT_TRUE(Completions("zz").empty());
}

}  // namespace
