// The parameter handler of mcmc and mcmcp: every chain setting, its value,
// its checks and its confirmation.
#include "mcmc/mcmc.h"

#include <cstring>

// The parameters whose value is a real number.
static const char *const realParms[] = {"Minpartfreq", "Burninfrac", "Stopval"};

// Compares by exact spelling, letter case included. The array is taken by reference so that its
// length N is deduced, and a name added to the list is searched without a count to update.
template <size_t N>
static bool IsOneOf(const char *parmName, const char *const (&names)[N])
{
    for (const char *name : names) {
        if (!strcmp(parmName, name))
            return true;
    }
    return false;
}

// A value has been taken: a further parameter or the end of the command may follow.
static int ValueDone()
{
    // expectedKinds is a mask of the token kinds that may come next. Two bits leave both choices
    // open: the name of another parameter, or the semicolon that closes the command.
    expectedKinds = TokenBit(TK_PARAMETER) | TokenBit(TK_SEMICOLON);
    return 0;
}

// A parameter whose value is an integer: the setting it writes, its checks
// and its confirmation, printed with the value just set.
struct IntegerParmRow {
    const char *parmName;
    // Points at the live setting, so a row needs no code of its own to store its value.
    int *field;
    const char *belowOne;       // refuses a value below 1 with this message; or none
    int maximum;                // the highest value, when tooMany is given
    const char *tooMany;        // refuses a value above maximum, with it; or none
    int *changed;               // set to 1 with the value; or none
    // A printf format taking indent and then the value. Its conversion must be %ld when
    // confirmsLong is true and %d when it is false, because a mismatch with the argument passed is
    // undefined behaviour.
    const char *confirmation;
    bool confirmsLong;          // the confirmation prints the value as a long (the seeds)
};

// The seeds, Burnin and Nperts have no range messages, so the integer read is stored as it comes,
// zero included. Only Nruns and Nchains have an upper limit; elsewhere the 0 in maximum is not
// compared, because tooMany is null. Nruns alone names a changed flag: setting the number of runs
// raises chainFileNameChanged, just as a new Filename does. A further integer setting needs only a
// row here, since DoMcmcParm finds its parameters by looking them up in this table.
static const IntegerParmRow integerParmRows[] = {
    {"Seed", &chainParams.seed, nullptr, 0, nullptr, nullptr, "%s   Setting chain seed to %ld\n", true},
    {"Swapseed", &swapSeed, nullptr, 0, nullptr, nullptr, "%s   Setting swapseed to %ld\n", true},
    {"Runidseed", &runIdSeed, nullptr, 0, nullptr, nullptr,
     "%s   Setting run ID [stamp] seed to %ld [for GRID use]\n", true},
    {"Ngen", &chainParams.numGen, "%s   Too few generations\n", 0, nullptr, nullptr,
     "%s   Setting number of generations to %d\n", false},
    {"Samplefreq", &chainParams.sampleFreq, "%s   Sampling chain too infrequently\n", 0, nullptr, nullptr,
     "%s   Setting sample frequency to %d\n", false},
    {"Printfreq", &chainParams.printFreq, "%s   Printing to screen too infrequently\n", 0, nullptr, nullptr,
     "%s   Setting print frequency to %d\n", false},
    {"Printmax", &chainParams.printMax, "%s   You need to print at least one chain\n", 0, nullptr, nullptr,
     "%s   Setting maximum number of chains to print to screen to %d\n", false},
    {"Swapfreq", &chainParams.swapFreq, "%s   Swapping states too infrequently\n", 0, nullptr, nullptr,
     "%s   Setting swap frequency to %d\n", false},
    {"Nswaps", &chainParams.numSwaps, "%s   There must be at least one swap per swapping cycle\n", 0, nullptr,
     nullptr, "%s   Setting number of swaps per swapping cycle to %d\n", false},
    {"Diagnfreq", &chainParams.diagnFreq, "%s   Diagnosing MCMC behavior too infrequently\n", 0, nullptr, nullptr,
     "%s   Setting diagnosing frequency to %d\n", false},
    {"Nruns", &chainParams.numRuns, "%s   Too few runs (minimum of 1 run)\n", MAX_RUNS,
     "%s   Too many runs (maximum of %d runs)\n", &chainFileNameChanged, "%s   Setting number of runs to %d\n", false},
    {"Nchains", &chainParams.numChains, "%s   Too few chains (minimum of 1 chain)\n", MAX_CHAINS_PER_RUN,
     "%s   Too many chains (maximum of %d chains)\n", nullptr, "%s   Setting number of chains to %d\n", false},
    {"Burnin", &chainParams.burnin, nullptr, 0, nullptr, nullptr, "%s   Setting chain burn-in to %d\n", false},
    {"Nperts", &chainParams.numStartPerts, nullptr, 0, nullptr, nullptr,
     "%s   Setting number of perturbations to start tree to %d\n", false},
};

// A Yes/No parameter: the flag it writes, the message of a value that is
// neither, and the confirmations of Yes and of No. The flag is stored before
// its confirmation is printed, so Redirect = Yes silences its own.
struct YesNoParmRow {
    const char *parmName;
    int *field;
    // This message and the two confirmations are printed with indent as their one argument, so
    // none of them may hold a second conversion.
    const char *invalid;
    const char *yes;
    const char *no;
};

// A further flag needs only a row here: DoMcmcParm expects a name token after the equals sign of a
// parameter found in this table, and SetYesNoParm does the rest. Lookup uses parmName alone, so
// the messages may word the parameter differently, as the one for Mcmcdiagn does.
static const YesNoParmRow yesNoParmRows[] = {
    {"Printall", &chainParams.printAll, "%s   Invalid argument for Printall\n",
     "%s   Printing all chains to screen\n", "%s   Printing only cold chains to screen\n"},
    {"Allchains", &chainParams.allChains, "%s   Invalid argument for Allchains\n",
     "%s   Calculating MCMC diagnostics for all chains\n", "%s   Calculating MCMC diagnostics only for cold chain(s)\n"},
    {"Allcomps", &chainParams.allComps, "%s   Invalid argument for Allcomps\n",
     "%s   Calculating MCMC diagnostics for all pairwise run comparisons\n",
     "%s   Only calculating overall MCMC diagnostics\n"},
    {"Mcmcdiagn", &chainParams.mcmcDiagn, "%s   Invalid argument for mcmc diagnostics\n",
     "%s   Calculating MCMC diagnostics\n", "%s   Not calculating MCMC diagnostics\n"},
    {"Relburnin", &chainParams.relBurnin, "%s   Invalid argument for Relburnin\n",
     "%s   Using relative burnin (a fraction of samples discarded).\n",
     "%s   Using absolute burnin (a fixed number of samples discarded).\n"},
    {"Stoprule", &chainParams.stopRule, "%s   Invalid argument for Stoprule\n", "%s   Using stopping rule.\n",
     "%s   Not using stopping rule.\n"},
    {"Savebrlens", &chainParams.saveBrlens, "%s   Invalid argument for saving branch lengths\n",
     "%s   Setting program to save branch length information\n",
     "%s   Setting program to not save branch lengths\n"},
    {"Redirect", &chainParams.redirect, "%s   Invalid argument for redirecting output\n",
     "%s   Setting program to redirect information\n", "%s   Setting program not to redirect information\n"},
    {"Data", &chainParams.runWithData, "%s   Invalid argument for Data\n",
     "%s   Running with data (standard analysis).\n", "%s   Running without data (only for checking priors!).\n"},
    {"Ordertaxa", &chainParams.orderTaxa, "%s   Invalid argument for ordertaxa\n", "%s   Setting ordertaxa to yes\n",
     "%s   Setting ordertaxa to no\n"},
    {"Swapadjacent", &chainParams.swapAdjacentOnly, "%s   Invalid argument for Swapadjacent\n",
     "%s   Setting program to attempt swaps only between chains of adjacent temperatures\n",
     "%s   Setting program to attempt all possible swaps between chains\n"},
    {"Swapdescendall", &chainParams.swapDescendAll, "%s   Invalid argument for Swapdescendall\n",
     "%s   Setting program to attempt swaps descending order\n",
     "%s   Setting program to attempt all possible swaps between chains\n"},
};

// The row of a parameter, or none.
template <typename Row, size_t N>
static const Row *FindRow(const char *parmName, const Row (&rows)[N])
{
    // The loop variable must stay a reference: the address returned is that of the row in the
    // static table, while the address of a copy would dangle. The first row with the name wins.
    for (const Row &row : rows)
        if (!strcmp(parmName, row.parmName))
            return &row;
    return nullptr;
}

// The value of an integer parameter.
static int SetIntegerParm(const IntegerParmRow &row, const char *tkn)
{
    // Read into a local first, so that a failed read or a refused value leaves the old setting in
    // place. The field is written only after the checks have passed.
    int n;
    if (ReadInt(tkn, &n))
        return 1;
    // A check runs only where the row supplies its message. For Nruns, 0 stops here, 1 passes both
    // checks, and MAX_RUNS + 1 stops at the next one.
    if (row.belowOne != nullptr && n < 1) {
        LogPrint(row.belowOne, indent);
        return 1;
    }
    if (row.tooMany != nullptr && n > row.maximum) {
        LogPrint(row.tooMany, indent, row.maximum);
        return 1;
    }
    *row.field = n;
    if (row.changed != nullptr)
        *row.changed = 1;
    // The cast is needed because an int passed through a variable argument list is not widened to
    // the long that %ld reads.
    if (row.confirmsLong)
        LogPrint(row.confirmation, indent, (long)*row.field);
    else
        LogPrint(row.confirmation, indent, *row.field);
    return ValueDone();
}

// The value of a real parameter.
static int SetRealParm(const char *parmName, const char *tkn)
{
    double x;
    // A failed read returns with the setting untouched, and each branch below stores x only after
    // testing both bounds.
    if (ReadDouble(tkn, &x))
        return 1;
    // The bounds themselves are accepted: 0.01 and 0.8 pass, 0.005 and 0.9 do not. Each name in
    // realParms needs its own branch in this chain; a name listed there without one would get as
    // far as its number and then fail in the last else.
    if (!strcmp(parmName, "Minpartfreq")) {
        if (x < 0.01) {
            LogPrint("%s   Minimum partition frequency too low (< 0.01)\n", indent);
            return 1;
        }
        if (x > 0.8) {
            LogPrint("%s   Minimum partition frequency too high (> 0.8)\n", indent);
            return 1;
        }
        chainParams.minPartFreq = x;
        // The format rounds only what is shown: 0.333 is stored in full and confirmed as 0.33.
        LogPrint("%s   Setting minimum partition frequency to %.2f\n", indent, chainParams.minPartFreq);
    } else if (!strcmp(parmName, "Burninfrac")) {
        if (x < 0.01) {
            LogPrint("%s   Burnin fraction too low (< 0.01)\n", indent);
            return 1;
        }
        if (x > 0.50) {
            LogPrint("%s   Burnin fraction too high (> 0.50)\n", indent);
            return 1;
        }
        chainParams.burninFrac = x;
        LogPrint("%s   Setting burnin fraction to %.2f\n", indent, chainParams.burninFrac);
    } else if (!strcmp(parmName, "Stopval")) {
        // Values here can be far smaller than two decimals show; 0.001 would appear as 0.00 in the
        // format the branches above use.
        if (x < 0.000001) {
            LogPrint("%s   Stop value too low (< 0.000001)\n", indent);
            return 1;
        }
        if (x > 0.20) {
            LogPrint("%s   Stop value too high (> 0.20)\n", indent);
            return 1;
        }
        chainParams.stopVal = x;   // set without a confirmation
    } else {
        return 1;
    }
    return ValueDone();
}

// The value of Startingtree: "Random" or "User".
static int SetStartingTree(const char *tkn)
{
    char value[100];
    // A nonzero return means the token was refused, and value is not read then. On success it is
    // value, not tkn, that is copied, so the setting holds the spelling MatchParameterValue
    // delivered.
    if (MatchParameterValue(tkn, value)) {
        LogPrint("%s   Invalid starting tree argument\n", indent);
        return 1;
    }
    strcpy(chainParams.startTree, value);
    LogPrint("%s   Setting starting tree to \"%s\"\n", indent, chainParams.startTree);
    return ValueDone();
}

// The value of a Yes/No parameter.
static int SetYesNoParm(const YesNoParmRow &row, const char *tkn)
{
    char value[100];
    // An accepted value other than exactly "Yes" is stored as 0, so the meaning of No rests on
    // MatchParameterValue refusing other words.
    if (MatchParameterValue(tkn, value)) {
        LogPrint(row.invalid, indent);
        return 1;
    }
    *row.field = !strcmp(value, "Yes") ? 1 : 0;
    LogPrint(*row.field == 1 ? row.yes : row.no, indent);
    return ValueDone();
}

// The chain file name: its first blank-free word, at most 99 characters.
static int SetChainFileName(const char *tkn)
{
    const char *start = tkn;
    while (*start == ' ' || *start == '\t' || *start == '\n' || *start == '\r')
        start++;
    // The word ends at the next blank or at the end of the string: for "  run1 x" start is at the
    // r and length is 4. A token of blanks alone gives length 0 and stores an empty name.
    size_t length = strcspn(start, " \t\n\r");
    // One place is kept for the terminator, so a name of 99 characters passes and one of 100 is
    // refused. Nothing has been copied at this point, and the earlier name stays.
    if (length > (size_t)(FILENAME_LENGTH - 1)) {
        // The precision limits the output to the word itself, since more text may follow it in the
        // token; printf takes that precision as an int, hence the cast.
        LogPrint("%s   The chain file name \"%.*s\" is longer than %d characters\n", indent, (int)length, start,
                 FILENAME_LENGTH - 1);
        return 1;
    }
    // memcpy adds no terminator, so the next line must place one directly after the last
    // character.
    memcpy(chainParams.chainFileName, start, length);
    chainParams.chainFileName[length] = '\0';
    // Raised even when the new name equals the old one, as the two are not compared.
    chainFileNameChanged = 1;
    return ValueDone();
}

// One token of the value of Temp: a number, or a list of numbers in
// parentheses that become the user-defined heats.
static int ReadTempToken(const char *tkn)
{
    // Each call handles one token, so the position in the value is kept between calls in
    // expectedKinds and numTempsRead. For "= (1.0, 0.5)" the equals sign restarts the count at 0,
    // the parenthesis turns on the list, the numbers fill userTemps[0] and userTemps[1], and the
    // closing parenthesis ends the value with the count at 2.
    if (expectedKinds == TokenBit(TK_EQUALS)) {
        numTempsRead = 0;
        expectedKinds = TokenBit(TK_NUMBER) | TokenBit(TK_LPAREN);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_LPAREN)) {
        chainParams.userDefinedTemps = 1;
        expectedKinds = TokenBit(TK_NUMBER);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NUMBER)) {
        double x;
        // userDefinedTemps decides what a number means: at 0 it is the heating parameter and
        // completes the value, otherwise it is the next entry of the list.
        if (chainParams.userDefinedTemps == 0) {
            if (ReadDouble(tkn, &x))
                return 1;
            chainParams.chainTemp = x;
            LogPrint("%s   Setting heating parameter to %lf\n", indent, chainParams.chainTemp);
            return ValueDone();
        }
        // Tested before the store, so the highest index written is MAX_CHAINS - 1.
        if (numTempsRead >= MAX_CHAINS) {
            LogPrint("%s   Too many user-defined temperatures (%d maximum)\n", indent, MAX_CHAINS);
            return 1;
        }
        if (ReadDouble(tkn, &x))
            return 1;
        chainParams.userTemps[numTempsRead++] = x;
        expectedKinds = TokenBit(TK_RPAREN) | TokenBit(TK_COMMA);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_COMMA)) {
        expectedKinds = TokenBit(TK_NUMBER);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_RPAREN)) {
        LogPrint("%s   Setting user-defined temperatures\n", indent);
        return ValueDone();
    }
    return 1;
}

// A failed Reweight list leaves no reweighting.
static int FailReweight()
{
    // A list is stored value by value as it arrives, so a failure halfway must also undo the
    // values already taken. Returning the error code from here lets each check end with a single
    // return.
    chainParams.weightDecrease = 0.0;
    chainParams.weightIncrease = 0.0;
    chainParams.weightIncrement = 1.0;
    return 1;
}

// One token of the value of Reweight: "(" decrease "," increase ["," increment] ")".
static int ReadReweightToken(const char *tkn)
{
    if (expectedKinds == TokenBit(TK_EQUALS)) {
        expectedKinds = TokenBit(TK_LPAREN);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_LPAREN)) {
        // The count selects the field the next number goes to: 0 for the decrease, 1 for the
        // increase, 2 for the increment.
        numReweightValues = 0;
        expectedKinds = TokenBit(TK_NUMBER);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NUMBER)) {
        double x;
        if (numReweightValues < 0 || numReweightValues > 2)
            return FailReweight();
        if (ReadDouble(tkn, &x))
            return FailReweight();
        if (numReweightValues == 0) {
            // Stored before its range is tested, which works because FailReweight overwrites it
            // when the test fails.
            chainParams.weightDecrease = x;
            if (x < 0.0 || x > 100.0) {
                LogPrint("%s   The reweighting parameter must be between 0 and 100\n", indent);
                return FailReweight();
            }
            expectedKinds = TokenBit(TK_COMMA);
        } else if (numReweightValues == 1) {
            chainParams.weightIncrease = x;
            if (x < 0.0 || x > 100.0) {
                LogPrint("%s   The reweighting parameter must be between 0 and 100\n", indent);
                return FailReweight();
            }
            // The two shares together may reach 100 but not pass it: 60 and 40 are accepted, 60
            // and 50 give 110 and reset all three values.
            if (chainParams.weightDecrease + chainParams.weightIncrease > 100.0) {
                LogPrint("%s   The sum of the reweighting parameters cannot exceed 100 %%\n", indent);
                return FailReweight();
            }
            // The increment is optional, so the list may close here or go on after a comma.
            expectedKinds = TokenBit(TK_RPAREN) | TokenBit(TK_COMMA);
        } else {
            chainParams.weightIncrement = x;
            // Zero is refused and 1 is accepted, unlike the two percentages, where zero is
            // allowed.
            if (x <= 0.0 || x > 1.0) {
                LogPrint("%s   The reweighting increment must be between 0 and 1\n", indent);
                return FailReweight();
            }
            expectedKinds = TokenBit(TK_RPAREN);
        }
        numReweightValues++;
        return 0;
    }
    if (expectedKinds == TokenBit(TK_COMMA)) {
        expectedKinds = TokenBit(TK_NUMBER);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_RPAREN)) {
        // The list (100, 0) passes the sum check, since 100 is not above 100, so a full decrease
        // is caught only here, at the closing parenthesis.
        if (chainParams.weightDecrease >= 100.0) {
            LogPrint("%s   Cannot decrease weight of all characters\n", indent);
            return FailReweight();
        }
        LogPrint("%s   Setting reweighting parameter to (%1.2lf v, %1.2lf ^) increment = %1.2lf\n", indent,
                 chainParams.weightDecrease, chainParams.weightIncrease, chainParams.weightIncrement);
        return ValueDone();
    }
    return 1;
}

// Called once per token, with 0 for accepted and 1 for an error. On entry expectedKinds must hold
// the single bit of the token in hand, because the branches test it for equality; before returning
// 0 they replace it with the mask of what may follow. For "Ngen = 1000" the calls go from
// parameter to equals sign to number, and ValueDone then opens the way to the next parameter or
// the semicolon. An unknown name passes the first step and is refused on its equals sign.
int DoMcmcParm(const char *parmName, const char *tkn)
{
    if (!isMatrixDefined) {
        LogPrint("%s   A character matrix must be defined first\n", indent);
        return 1;
    }
    if (expectedKinds == TokenBit(TK_PARAMETER)) {      // the parameter's name, the Pbf family's too
        expectedKinds = TokenBit(TK_EQUALS);
        return 0;
    }

    // Temp and Reweight go first because their values span several tokens, parentheses and commas
    // included, and their readers handle the equals sign themselves.
    if (!strcmp(parmName, "Temp"))
        return ReadTempToken(tkn);
    if (!strcmp(parmName, "Reweight"))
        return ReadReweightToken(tkn);

    // The lookups are repeated for every token, so the kind of parameter need not be remembered
    // between calls.
    const IntegerParmRow *integerRow = FindRow(parmName, integerParmRows);
    const YesNoParmRow *yesNoRow = FindRow(parmName, yesNoParmRows);
    const bool isReal = IsOneOf(parmName, realParms);
    const bool isStartingTree = !strcmp(parmName, "Startingtree");
    if (expectedKinds == TokenBit(TK_EQUALS)) {
        if (integerRow != nullptr || isReal) {
            expectedKinds = TokenBit(TK_NUMBER);
            return 0;
        }
        if (yesNoRow != nullptr || isStartingTree) {
            expectedKinds = TokenBit(TK_NAME);
            return 0;
        }
        if (!strcmp(parmName, "Filename")) {
            // Raised on the equals sign, one token ahead of the file name, so that the mode is
            // already on when that name is read.
            fileNameMode = 1;
            expectedKinds = TokenBit(TK_NAME);
            return 0;
        }
        return 1;                                        // Pbf, Pbfinitburnin, ...: no value is taken
    }
    if (expectedKinds == TokenBit(TK_NUMBER)) {
        if (isReal)
            return SetRealParm(parmName, tkn);
        if (integerRow != nullptr)
            return SetIntegerParm(*integerRow, tkn);
    }
    if (expectedKinds == TokenBit(TK_NAME)) {
        if (!strcmp(parmName, "Filename"))
            return SetChainFileName(tkn);
        if (isStartingTree)
            return SetStartingTree(tkn);
        if (yesNoRow != nullptr)
            return SetYesNoParm(*yesNoRow, tkn);
    }
    // Reached when the token kind does not suit the parameter, such as a number for a Yes/No flag.
    return 1;
}
