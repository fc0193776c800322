// The parameter handler of mcmc and mcmcp: every chain setting, its value,
// its checks and its confirmation.
#include "mcmc/mcmc.h"

#include <cstring>

// Parameters whose value is one number, and those whose value is one word of
// their value list.
static const char *const numberParms[] = {
    "Seed",      "Swapseed",  "Runidseed", "Ngen",     "Samplefreq",  "Printfreq",  "Printmax",
    "Swapfreq",  "Nswaps",    "Diagnfreq", "Nruns",    "Nchains",     "Burnin",     "Nperts",
    "Minpartfreq", "Burninfrac", "Stopval"};
static const char *const choiceParms[] = {
    "Printall", "Allchains", "Allcomps", "Mcmcdiagn", "Relburnin", "Stoprule",  "Startingtree",
    "Savebrlens", "Redirect", "Data",     "Ordertaxa", "Swapadjacent", "Swapdescendall"};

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
    expectedKinds = TokenBit(TK_PARAMETER) | TokenBit(TK_SEMICOLON);
    return 0;
}

// The value of an integer parameter.
static int SetIntegerParm(const char *parmName, const char *tkn)
{
    int n;
    if (ReadInt(tkn, &n))
        return 1;
    if (!strcmp(parmName, "Seed")) {
        chainParams.seed = n;
        LogPrint("%s   Setting chain seed to %ld\n", indent, (long)chainParams.seed);
    } else if (!strcmp(parmName, "Swapseed")) {
        swapSeed = n;
        LogPrint("%s   Setting swapseed to %ld\n", indent, (long)swapSeed);
    } else if (!strcmp(parmName, "Runidseed")) {
        runIdSeed = n;
        LogPrint("%s   Setting run ID [stamp] seed to %ld [for GRID use]\n", indent, (long)runIdSeed);
    } else if (!strcmp(parmName, "Ngen")) {
        if (n < 1) {
            LogPrint("%s   Too few generations\n", indent);
            return 1;
        }
        chainParams.numGen = n;
        LogPrint("%s   Setting number of generations to %d\n", indent, chainParams.numGen);
    } else if (!strcmp(parmName, "Samplefreq")) {
        if (n < 1) {
            LogPrint("%s   Sampling chain too infrequently\n", indent);
            return 1;
        }
        chainParams.sampleFreq = n;
        LogPrint("%s   Setting sample frequency to %d\n", indent, chainParams.sampleFreq);
    } else if (!strcmp(parmName, "Printfreq")) {
        if (n < 1) {
            LogPrint("%s   Printing to screen too infrequently\n", indent);
            return 1;
        }
        chainParams.printFreq = n;
        LogPrint("%s   Setting print frequency to %d\n", indent, chainParams.printFreq);
    } else if (!strcmp(parmName, "Printmax")) {
        if (n < 1) {
            LogPrint("%s   You need to print at least one chain\n", indent);
            return 1;
        }
        chainParams.printMax = n;
        LogPrint("%s   Setting maximum number of chains to print to screen to %d\n", indent, chainParams.printMax);
    } else if (!strcmp(parmName, "Swapfreq")) {
        if (n < 1) {
            LogPrint("%s   Swapping states too infrequently\n", indent);
            return 1;
        }
        chainParams.swapFreq = n;
        LogPrint("%s   Setting swap frequency to %d\n", indent, chainParams.swapFreq);
    } else if (!strcmp(parmName, "Nswaps")) {
        if (n < 1) {
            LogPrint("%s   There must be at least one swap per swapping cycle\n", indent);
            return 1;
        }
        chainParams.numSwaps = n;
        LogPrint("%s   Setting number of swaps per swapping cycle to %d\n", indent, chainParams.numSwaps);
    } else if (!strcmp(parmName, "Diagnfreq")) {
        if (n < 1) {
            LogPrint("%s   Diagnosing MCMC behavior too infrequently\n", indent);
            return 1;
        }
        chainParams.diagnFreq = n;
        LogPrint("%s   Setting diagnosing frequency to %d\n", indent, chainParams.diagnFreq);
    } else if (!strcmp(parmName, "Nruns")) {
        if (n < 1) {
            LogPrint("%s   Too few runs (minimum of 1 run)\n", indent);
            return 1;
        }
        if (n > MAX_RUNS) {
            LogPrint("%s   Too many runs (maximum of %d runs)\n", indent, MAX_RUNS);
            return 1;
        }
        chainParams.numRuns = n;
        chainFileNameChanged = 1;
        LogPrint("%s   Setting number of runs to %d\n", indent, chainParams.numRuns);
    } else if (!strcmp(parmName, "Nchains")) {
        if (n < 1) {
            LogPrint("%s   Too few chains (minimum of 1 chain)\n", indent);
            return 1;
        }
        if (n > MAX_CHAINS_PER_RUN) {
            LogPrint("%s   Too many chains (maximum of %d chains)\n", indent, MAX_CHAINS_PER_RUN);
            return 1;
        }
        chainParams.numChains = n;
        LogPrint("%s   Setting number of chains to %d\n", indent, chainParams.numChains);
    } else if (!strcmp(parmName, "Burnin")) {
        chainParams.burnin = n;
        LogPrint("%s   Setting chain burn-in to %d\n", indent, chainParams.burnin);
    } else if (!strcmp(parmName, "Nperts")) {
        chainParams.numStartPerts = n;
        LogPrint("%s   Setting number of perturbations to start tree to %d\n", indent, chainParams.numStartPerts);
    } else {
        return 1;
    }
    return ValueDone();
}

// The value of a real parameter.
static int SetRealParm(const char *parmName, const char *tkn)
{
    double x;
    if (ReadDouble(tkn, &x))
        return 1;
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

// Matches a Yes/No value: 0 and *isYes, or 1 after MatchParameterValue's message.
static int MatchYesNo(const char *tkn, int *isYes)
{
    char value[100];
    if (MatchParameterValue(tkn, value))
        return 1;
    *isYes = !strcmp(value, "Yes") ? 1 : 0;
    return 0;
}

// The value of a parameter chosen from its value list.
static int SetChoiceParm(const char *parmName, const char *tkn)
{
    int yes = 0;
    if (!strcmp(parmName, "Startingtree")) {
        char value[100];
        if (MatchParameterValue(tkn, value)) {
            LogPrint("%s   Invalid starting tree argument\n", indent);
            return 1;
        }
        strcpy(chainParams.startTree, value);   // "Random" or "User"
        LogPrint("%s   Setting starting tree to \"%s\"\n", indent, chainParams.startTree);
    } else if (!strcmp(parmName, "Printall")) {
        if (MatchYesNo(tkn, &yes)) {
            LogPrint("%s   Invalid argument for Printall\n", indent);
            return 1;
        }
        chainParams.printAll = yes;
        if (yes)
            LogPrint("%s   Printing all chains to screen\n", indent);
        else
            LogPrint("%s   Printing only cold chains to screen\n", indent);
    } else if (!strcmp(parmName, "Allchains")) {
        if (MatchYesNo(tkn, &yes)) {
            LogPrint("%s   Invalid argument for Allchains\n", indent);
            return 1;
        }
        chainParams.allChains = yes;
        if (yes)
            LogPrint("%s   Calculating MCMC diagnostics for all chains\n", indent);
        else
            LogPrint("%s   Calculating MCMC diagnostics only for cold chain(s)\n", indent);
    } else if (!strcmp(parmName, "Allcomps")) {
        if (MatchYesNo(tkn, &yes)) {
            LogPrint("%s   Invalid argument for Allcomps\n", indent);
            return 1;
        }
        chainParams.allComps = yes;
        if (yes)
            LogPrint("%s   Calculating MCMC diagnostics for all pairwise run comparisons\n", indent);
        else
            LogPrint("%s   Only calculating overall MCMC diagnostics\n", indent);
    } else if (!strcmp(parmName, "Mcmcdiagn")) {
        if (MatchYesNo(tkn, &yes)) {
            LogPrint("%s   Invalid argument for mcmc diagnostics\n", indent);
            return 1;
        }
        chainParams.mcmcDiagn = yes;
        if (yes)
            LogPrint("%s   Calculating MCMC diagnostics\n", indent);
        else
            LogPrint("%s   Not calculating MCMC diagnostics\n", indent);
    } else if (!strcmp(parmName, "Relburnin")) {
        if (MatchYesNo(tkn, &yes)) {
            LogPrint("%s   Invalid argument for Relburnin\n", indent);
            return 1;
        }
        chainParams.relBurnin = yes;
        if (yes)
            LogPrint("%s   Using relative burnin (a fraction of samples discarded).\n", indent);
        else
            LogPrint("%s   Using absolute burnin (a fixed number of samples discarded).\n", indent);
    } else if (!strcmp(parmName, "Stoprule")) {
        if (MatchYesNo(tkn, &yes)) {
            LogPrint("%s   Invalid argument for Stoprule\n", indent);
            return 1;
        }
        chainParams.stopRule = yes;
        if (yes)
            LogPrint("%s   Using stopping rule.\n", indent);
        else
            LogPrint("%s   Not using stopping rule.\n", indent);
    } else if (!strcmp(parmName, "Savebrlens")) {
        if (MatchYesNo(tkn, &yes)) {
            LogPrint("%s   Invalid argument for saving branch lengths\n", indent);
            return 1;
        }
        chainParams.saveBrlens = yes;
        if (yes)
            LogPrint("%s   Setting program to save branch length information\n", indent);
        else
            LogPrint("%s   Setting program to not save branch lengths\n", indent);
    } else if (!strcmp(parmName, "Redirect")) {
        if (MatchYesNo(tkn, &yes)) {
            LogPrint("%s   Invalid argument for redirecting output\n", indent);
            return 1;
        }
        // Stored first: "Yes" silences its own confirmation too.
        chainParams.redirect = yes;
        if (yes)
            LogPrint("%s   Setting program to redirect information\n", indent);
        else
            LogPrint("%s   Setting program not to redirect information\n", indent);
    } else if (!strcmp(parmName, "Data")) {
        if (MatchYesNo(tkn, &yes)) {
            LogPrint("%s   Invalid argument for Data\n", indent);
            return 1;
        }
        chainParams.runWithData = yes;
        if (yes)
            LogPrint("%s   Running with data (standard analysis).\n", indent);
        else
            LogPrint("%s   Running without data (only for checking priors!).\n", indent);
    } else if (!strcmp(parmName, "Ordertaxa")) {
        if (MatchYesNo(tkn, &yes)) {
            LogPrint("%s   Invalid argument for ordertaxa\n", indent);
            return 1;
        }
        chainParams.orderTaxa = yes;
        if (yes)
            LogPrint("%s   Setting ordertaxa to yes\n", indent);
        else
            LogPrint("%s   Setting ordertaxa to no\n", indent);
    } else if (!strcmp(parmName, "Swapadjacent")) {
        if (MatchYesNo(tkn, &yes)) {
            LogPrint("%s   Invalid argument for Swapadjacent\n", indent);
            return 1;
        }
        chainParams.swapAdjacentOnly = yes;
        if (yes)
            LogPrint("%s   Setting program to attempt swaps only between chains of adjacent temperatures\n", indent);
        else
            LogPrint("%s   Setting program to attempt all possible swaps between chains\n", indent);
    } else if (!strcmp(parmName, "Swapdescendall")) {
        if (MatchYesNo(tkn, &yes)) {
            LogPrint("%s   Invalid argument for Swapdescendall\n", indent);
            return 1;
        }
        chainParams.swapDescendAll = yes;
        if (yes)
            LogPrint("%s   Setting program to attempt swaps descending order\n", indent);
        else
            LogPrint("%s   Setting program to attempt all possible swaps between chains\n", indent);
    } else {
        return 1;
    }
    return ValueDone();
}

// The chain file name: its first blank-free word, at most 99 characters.
static int SetChainFileName(const char *tkn)
{
    const char *start = tkn;
    while (*start == ' ' || *start == '\t' || *start == '\n' || *start == '\r')
        start++;
    size_t length = strcspn(start, " \t\n\r");
    if (length > (size_t)(FILENAME_LENGTH - 1)) {
        LogPrint("%s   The chain file name \"%.*s\" is longer than %d characters\n", indent, (int)length, start,
                 FILENAME_LENGTH - 1);
        return 1;
    }
    memcpy(chainParams.chainFileName, start, length);
    chainParams.chainFileName[length] = '\0';
    chainFileNameChanged = 1;
    return ValueDone();
}

// One token of the value of Temp: a number, or a list of numbers in
// parentheses that become the user-defined heats.
static int ReadTempToken(const char *tkn)
{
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
        if (chainParams.userDefinedTemps == 0) {
            if (ReadDouble(tkn, &x))
                return 1;
            chainParams.chainTemp = x;
            LogPrint("%s   Setting heating parameter to %lf\n", indent, chainParams.chainTemp);
            return ValueDone();
        }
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
            if (chainParams.weightDecrease + chainParams.weightIncrease > 100.0) {
                LogPrint("%s   The sum of the reweighting parameters cannot exceed 100 %%\n", indent);
                return FailReweight();
            }
            expectedKinds = TokenBit(TK_RPAREN) | TokenBit(TK_COMMA);
        } else {
            chainParams.weightIncrement = x;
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

    if (!strcmp(parmName, "Temp"))
        return ReadTempToken(tkn);
    if (!strcmp(parmName, "Reweight"))
        return ReadReweightToken(tkn);

    if (expectedKinds == TokenBit(TK_EQUALS)) {
        if (IsOneOf(parmName, numberParms)) {
            expectedKinds = TokenBit(TK_NUMBER);
            return 0;
        }
        if (IsOneOf(parmName, choiceParms)) {
            expectedKinds = TokenBit(TK_NAME);
            return 0;
        }
        if (!strcmp(parmName, "Filename")) {
            fileNameMode = 1;
            expectedKinds = TokenBit(TK_NAME);
            return 0;
        }
        return 1;                                        // Pbf, Pbfinitburnin, ...: no value is taken
    }
    if (expectedKinds == TokenBit(TK_NUMBER) && IsOneOf(parmName, numberParms)) {
        if (!strcmp(parmName, "Minpartfreq") || !strcmp(parmName, "Burninfrac") || !strcmp(parmName, "Stopval"))
            return SetRealParm(parmName, tkn);
        return SetIntegerParm(parmName, tkn);
    }
    if (expectedKinds == TokenBit(TK_NAME)) {
        if (!strcmp(parmName, "Filename"))
            return SetChainFileName(tkn);
        if (IsOneOf(parmName, choiceParms))
            return SetChoiceParm(parmName, tkn);
    }
    return 1;
}
