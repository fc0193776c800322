// The prset command: the priors of the model parameters of the selected
// partitions. This file holds the handler that every prset parameter goes
// through, the priors made of a word and a fixed count of numbers, the
// rate-matrix priors and the closing message. The tree and clock priors are
// in prsettree.cpp, the state frequencies, rate multipliers and amino-acid
// models in prsetfreqs.cpp.
#include "model/model.h"
#include "numeric/numeric.h"

#include <cstring>

// The divisions of the current partition that have a model record.
int numPriorValues[MAX_NUM_DIVS];
double revmatValues[6];
double listValues[MAX_LIST_VALUES];
int numListValues = 0;
int priorWordDue = 0;
char brlensWord[100] = "Unconstrained";
int foundNegative = 0;
double aaModelPriors[10];
int aaModelWordRead = 0, aaModelIsFixed = 0, aaModelInExponential = 0;
int symdirihyperWordRead = 0;

void ExpectParameterOrEnd()
{
    expectedKinds = TokenBit(TK_PARAMETER) | TokenBit(TK_SEMICOLON);
}

void PrintPartitionEnd(int i)
{
    if (IsShortForm())
        LogPrint("\n");
    else
        LogPrint(" for partition %d\n", i + 1);
}

static bool Is(const char *a, const char *b)
{
    return strcmp(a, b) == 0;
}

// ---------------------------------------------------------------------------
// Priors made of a word and its numbers
// ---------------------------------------------------------------------------
// Each such prior has a word field in the model settings, and each of its
// words a field of numbers (none for the words that take no list). The
// functions below say, by the row name of the parameter, which fields these
// are, which data types take them, and how the numbers are checked.

// The data types whose records take the prior's word; 0 = not such a prior.
static int PriorWordTypes(const char *parmName)
{
    if (Is(parmName, "Tratiopr") || Is(parmName, "Omegapr") || Is(parmName, "Ny98omega1pr") ||
        Is(parmName, "Ny98omega3pr") || Is(parmName, "M3omegapr") || Is(parmName, "Codoncatfreqs") ||
        Is(parmName, "Pinvarpr") || Is(parmName, "Ratecorrpr"))
        return NUCLEOTIDE;
    if (Is(parmName, "Shapepr"))
        return DISCRETE;
    if (Is(parmName, "Covswitchpr"))
        return NUC_OR_PROTEIN;
    if (Is(parmName, "Symdirihyperpr"))
        return BINARY_OR_STANDARD;
    if (Is(parmName, "Browncorrpr") || Is(parmName, "Brownscalepr"))
        return TypeBit(CONTINUOUS);
    if (Is(parmName, "Speciationpr") || Is(parmName, "Extinctionpr") || Is(parmName, "Treeheightpr") ||
        Is(parmName, "Thetapr") || Is(parmName, "Calwaitpr") || Is(parmName, "Growthpr"))
        return ANY_TYPE;
    return 0;
}

// The data types whose records take the prior's numbers: the coalescent
// numbers go to nucleotide partitions only.
static int PriorNumberTypes(const char *parmName)
{
    if (Is(parmName, "Thetapr") || Is(parmName, "Growthpr"))
        return NUCLEOTIDE;
    return PriorWordTypes(parmName);
}

// The word field of the prior in record mp.
static char *PriorWordField(const char *parmName, ModelParams *mp)
{
    if (Is(parmName, "Tratiopr"))
        return mp->tratiopr;
    if (Is(parmName, "Omegapr"))
        return mp->omegapr;
    if (Is(parmName, "Ny98omega1pr"))
        return mp->ny98omega1pr;
    if (Is(parmName, "Ny98omega3pr"))
        return mp->ny98omega3pr;
    if (Is(parmName, "M3omegapr"))
        return mp->m3omegapr;
    if (Is(parmName, "Codoncatfreqs"))
        return mp->codoncatfreqs;
    if (Is(parmName, "Shapepr"))
        return mp->shapepr;
    if (Is(parmName, "Pinvarpr"))
        return mp->pinvarpr;
    if (Is(parmName, "Ratecorrpr"))
        return mp->ratecorrpr;
    if (Is(parmName, "Covswitchpr"))
        return mp->covswitchpr;
    if (Is(parmName, "Symdirihyperpr"))
        return mp->symdirihyperpr;
    if (Is(parmName, "Browncorrpr"))
        return mp->browncorrpr;
    if (Is(parmName, "Brownscalepr"))
        return mp->brownscalepr;
    if (Is(parmName, "Speciationpr"))
        return mp->speciationpr;
    if (Is(parmName, "Extinctionpr"))
        return mp->extinctionpr;
    if (Is(parmName, "Treeheightpr"))
        return mp->treeheightpr;
    if (Is(parmName, "Thetapr"))
        return mp->thetapr;
    if (Is(parmName, "Calwaitpr"))
        return mp->calwaitpr;
    if (Is(parmName, "Growthpr"))
        return mp->growthpr;
    return nullptr;
}

// How many numbers the word of the prior takes, and where record mp keeps
// them (*field); 0 when the word takes none.
static int PriorNumbers(const char *parmName, const char *word, ModelParams *mp, double **field)
{
    struct Numbers {
        const char *parm;
        const char *word;
        double *field;
        int count;
    };
    const Numbers lists[] = {
        {"Tratiopr", "Beta", mp->tratioBeta, 2},
        {"Tratiopr", "Fixed", &mp->tratioFixed, 1},
        {"Omegapr", "Dirichlet", mp->omegaDirichlet, 2},
        {"Omegapr", "Fixed", &mp->omegaFixed, 1},
        {"Ny98omega1pr", "Beta", mp->ny98omega1Beta, 2},
        {"Ny98omega1pr", "Fixed", &mp->ny98omega1Fixed, 1},
        {"Ny98omega3pr", "Uniform", mp->ny98omega3Uniform, 2},
        {"Ny98omega3pr", "Exponential", &mp->ny98omega3Exponential, 1},
        {"Ny98omega3pr", "Fixed", &mp->ny98omega3Fixed, 1},
        {"M3omegapr", "Fixed", mp->m3omegaFixed, 3},
        {"Codoncatfreqs", "Dirichlet", mp->codoncatfreqsDirichlet, 3},
        {"Codoncatfreqs", "Fixed", mp->codoncatfreqsFixed, 3},
        {"Shapepr", "Uniform", mp->shapeUniform, 2},
        {"Shapepr", "Exponential", &mp->shapeExponential, 1},
        {"Shapepr", "Fixed", &mp->shapeFixed, 1},
        {"Pinvarpr", "Uniform", mp->pinvarUniform, 2},
        {"Pinvarpr", "Fixed", &mp->pinvarFixed, 1},
        {"Ratecorrpr", "Uniform", mp->ratecorrUniform, 2},
        {"Ratecorrpr", "Fixed", &mp->ratecorrFixed, 1},
        {"Covswitchpr", "Uniform", mp->covswitchUniform, 2},
        {"Covswitchpr", "Exponential", &mp->covswitchExponential, 1},
        {"Covswitchpr", "Fixed", mp->covswitchFixed, 2},
        {"Symdirihyperpr", "Uniform", mp->symdirihyperUniform, 2},
        {"Symdirihyperpr", "Exponential", &mp->symdirihyperExponential, 1},
        {"Symdirihyperpr", "Fixed", &mp->symdirihyperFixed, 1},
        {"Browncorrpr", "Uniform", mp->browncorrUniform, 2},
        {"Browncorrpr", "Fixed", &mp->browncorrFixed, 1},
        {"Brownscalepr", "Uniform", mp->brownscaleUniform, 2},
        {"Brownscalepr", "Gamma", mp->brownscaleGamma, 2},
        {"Brownscalepr", "Gammamean", &mp->brownscaleGammamean, 1},
        {"Brownscalepr", "Fixed", &mp->brownscaleFixed, 1},
        {"Speciationpr", "Uniform", mp->speciationUniform, 2},
        {"Speciationpr", "Exponential", &mp->speciationExponential, 1},
        {"Speciationpr", "Fixed", &mp->speciationFixed, 1},
        {"Extinctionpr", "Uniform", mp->extinctionUniform, 2},
        {"Extinctionpr", "Exponential", &mp->extinctionExponential, 1},
        {"Extinctionpr", "Fixed", &mp->extinctionFixed, 1},
        {"Treeheightpr", "Gamma", mp->treeheightGamma, 2},
        {"Treeheightpr", "Exponential", &mp->treeheightExponential, 1},
        {"Thetapr", "Uniform", mp->thetaUniform, 2},
        {"Thetapr", "Exponential", &mp->thetaExponential, 1},
        {"Thetapr", "Fixed", &mp->thetaFixed, 1},
        {"Calwaitpr", "Uniform", mp->calwaitUniform, 2},
        {"Calwaitpr", "Exponential", &mp->calwaitExponential, 1},
        {"Calwaitpr", "Fixed", &mp->calwaitFixed, 1},
        {"Growthpr", "Uniform", mp->growthUniform, 2},
        {"Growthpr", "Exponential", &mp->growthExponential, 1},
        {"Growthpr", "Fixed", &mp->growthFixed, 1},
        {"Growthpr", "Normal", mp->growthNormal, 2},
    };
    for (const Numbers &l : lists) {
        if (Is(l.parm, parmName) && Is(l.word, word)) {
            *field = l.field;
            return l.count;
        }
    }
    *field = nullptr;
    return 0;
}

// What the word of the prior writes besides itself.
static void ResetAtPriorWord(const char *parmName, ModelParams *mp)
{
    if (Is(parmName, "Tratiopr")) {
        mp->tratioBeta[0] = mp->tratioBeta[1] = 1.0;
        mp->tratioFixed = 1.0;
    } else if (Is(parmName, "Omegapr")) {
        mp->omegaDirichlet[0] = mp->omegaDirichlet[1] = 1.0;
        mp->omegaFixed = 1.0;
    }
}

// Which minus sign the prior's numbers take: 0 none; 1 before every number
// (the correlations, held in partFoundDash); 2 before the first number only
// (the growth rate, held in foundNegative).
static int MinusSignKind(const char *parmName)
{
    if (Is(parmName, "Ratecorrpr") || Is(parmName, "Browncorrpr"))
        return 1;
    if (Is(parmName, "Growthpr"))
        return 2;
    return 0;
}

// The pair check of every uniform list; 1 after its message.
static int CheckUniformPair(const double *x)
{
    if (x[0] >= x[1]) {
        LogPrint("%s   Lower value for uniform should be greater than upper value\n", indent);
        return 1;
    }
    return 0;
}

// The checks of one number v of the prior's word, made before it is stored.
static int CheckPriorNumber(const char *parmName, const char *word, double v)
{
    if (Is(parmName, "Tratiopr")) {
        if (Is(word, "Beta")) {
            if (v > 10000.0) {
                LogPrint("%s   Beta parameter cannot be greater than %1.2lf\n", indent, 10000.0);
                return 1;
            }
            if (v < TINY_PRIOR_VALUE) {
                LogPrint("%s   Beta parameter cannot be less than %1.2lf\n", indent, TINY_PRIOR_VALUE);
                return 1;
            }
        } else {
            if (v > 1000.0) {
                LogPrint("%s   Tratio cannot be greater than %1.2lf\n", indent, 1000.0);
                return 1;
            }
            if (v < 0.0) {
                LogPrint("%s   Tratio cannot be less than %1.2lf\n", indent, 0.0);
                return 1;
            }
        }
    } else if (Is(parmName, "Omegapr")) {
        if (Is(word, "Dirichlet")) {
            if (v > 10000.0) {
                LogPrint("%s   Dirichlet parameter cannot be greater than %1.2lf\n", indent, 10000.0);
                return 1;
            }
            if (v < TINY_PRIOR_VALUE) {
                LogPrint("%s   Dirichlet parameter cannot be less than %1.2lf\n", indent, TINY_PRIOR_VALUE);
                return 1;
            }
        } else {
            if (v > 1000.0) {
                LogPrint("%s   Omega ratio cannot be greater than %1.2lf\n", indent, 1000.0);
                return 1;
            }
            if (v < 0.0) {
                LogPrint("%s   Omega ratio cannot be less than %1.2lf\n", indent, 0.0);
                return 1;
            }
        }
    } else if (Is(parmName, "Shapepr")) {
        if (Is(word, "Fixed")) {
            if (v > 200.0) {
                LogPrint("%s   Shape parameter cannot be greater than %1.2lf\n", indent, 200.0);
                return 1;
            }
            if (v < TINY_PRIOR_VALUE) {
                LogPrint("%s   Shape parameter cannot be less than %1.2lf\n", indent, TINY_PRIOR_VALUE);
                return 1;
            }
        }
    } else if (Is(parmName, "Pinvarpr")) {
        if (Is(word, "Fixed") && v > 1.0) {
            LogPrint("%s   Value for Pinvar should be in the interval (0, 1)\n", indent);
            return 1;
        }
    } else if (Is(parmName, "Ratecorrpr")) {
        if (Is(word, "Fixed") && (v > 1.0 || v < -1.0)) {
            LogPrint("%s   Value for Ratecorrpr should be in the interval (-1, +1)\n", indent);
            return 1;
        }
    } else if (Is(parmName, "Browncorrpr")) {
        if (Is(word, "Fixed") && (v > 1.0 || v < -1.0)) {
            LogPrint("%s   Value for Browncorrpr should be in the interval (-1, +1)\n", indent);
            return 1;
        }
    } else if (Is(parmName, "Symdirihyperpr")) {
        // The beta categories of the symmetric Dirichlet are computed from
        // this value when a run starts; far above the bound they cannot be.
        if ((Is(word, "Fixed") || Is(word, "Uniform")) && v > MAX_SYMDIRIHYPER_VALUE) {
            LogPrint("%s   Symdirihyperpr value cannot be greater than %1.2lf\n", indent, MAX_SYMDIRIHYPER_VALUE);
            return 1;
        }
    } else if (Is(parmName, "Speciationpr")) {
        if (Is(word, "Fixed") && AreDoublesEqual(v, 0.0, 1e-30)) {
            LogPrint("%s   Speciation rate cannot be fixed to 0.0\n", indent);
            return 1;
        }
    } else if (Is(parmName, "Thetapr")) {
        if (Is(word, "Fixed") && AreDoublesEqual(v, 0.0, 1e-30)) {
            LogPrint("%s   Theta cannot be fixed to 0.0\n", indent);
            return 1;
        }
    } else if (Is(parmName, "Calwaitpr")) {
        if (Is(word, "Fixed") && AreDoublesEqual(v, 0.0, 1e-30)) {
            LogPrint("%s   Clock waiting time cannot be fixed to 0.0\n", indent);
            return 1;
        }
    }
    return 0;
}

// The checks of a whole list x, made after its last number is stored.
static int CheckPriorList(const char *parmName, const char *word, const double *x)
{
    if (Is(word, "Uniform")) {
        if (CheckUniformPair(x))
            return 1;
        if (Is(parmName, "Shapepr")) {
            if (x[1] > 200.0) {
                LogPrint("%s   Upper value for uniform cannot be greater than %1.2lf\n", indent, 200.0);
                return 1;
            }
            if (x[0] < TINY_PRIOR_VALUE) {
                LogPrint("%s   Lower value for uniform cannot be less than %1.2lf\n", indent, TINY_PRIOR_VALUE);
                return 1;
            }
        } else if (Is(parmName, "Pinvarpr")) {
            if (x[1] > 1.0) {
                LogPrint("%s   Upper value for uniform should be less than or equal to 1.0\n", indent);
                return 1;
            }
        } else if (Is(parmName, "Ratecorrpr") || Is(parmName, "Browncorrpr")) {
            if (x[1] > 1.0) {
                LogPrint("%s   Upper value for uniform should be less than or equal to 1.0\n", indent);
                return 1;
            }
            if (x[0] < -1.0) {
                LogPrint("%s   Lower value for uniform should be greater than or equal to -1.0\n", indent);
                return 1;
            }
        }
        return 0;
    }
    if (Is(parmName, "Ny98omega1pr") && Is(word, "Beta")) {
        if (x[0] <= 0.0 || x[1] <= 0.0) {
            LogPrint("%s   Beta parameter should be greater than 0\n", indent);
            return 1;
        }
    } else if (Is(parmName, "M3omegapr") && Is(word, "Fixed")) {
        if (!(x[0] < x[1] && x[1] < x[2])) {
            LogPrint("%s   The three omega values must be ordered, such that omega1 < omega2 < omega3\n", indent);
            return 1;
        }
    } else if (Is(parmName, "Codoncatfreqs") && Is(word, "Fixed")) {
        if (!AreDoublesEqual(x[2] + x[1] + x[0], 1.0, 0.001)) {
            LogPrint("%s   Codon category frequencies must sum to 1\n", indent);
            return 1;
        }
    } else if (Is(parmName, "Growthpr") && Is(word, "Normal")) {
        if (x[1] <= 0.0) {
            LogPrint("%s   Variance for normal distribution should be greater than zero\n", indent);
            return 1;
        }
    }
    return 0;
}

// The setting message of partition i: "Setting <row> to <word>(<numbers>)",
// each number as "%1.2lf", and the partition in the long form.
static void PrintPriorSetting(const char *parmName, const char *word, const double *x, int count, int i)
{
    if (Is(parmName, "Brownscalepr") && Is(word, "Gamma")) {
        if (IsShortForm())
            LogPrint("%s   Setting Brownscalepr to Gamma Mean=%1.2lf Var=%1.2lf\n", indent, x[0], x[1]);
        else
            LogPrint("%s   Setting Brownscalepr to Gamma Mean=%1.2lf Var=%1.2lf for partition %d\n", indent, x[0],
                     x[1], i + 1);
        return;
    }
    if (Is(parmName, "Brownscalepr") && Is(word, "Gammamean")) {
        if (IsShortForm())
            LogPrint("%s   Setting Brownscalepr to Gamma Mean=<char. ave.> Var=%1.2lf\n", indent, x[0]);
        else
            LogPrint("%s   Setting Brownscalepr to Gamma Mean=<char.ave.> Var=%1.2lf for partition %d\n", indent, x[0],
                     i + 1);
        return;
    }
    if (Is(parmName, "Codoncatfreqs"))
        LogPrint("%s   Setting Codoncatfreqs prior to %s(", indent, word);
    else
        LogPrint("%s   Setting %s to %s(", indent, parmName, word);
    // The covarion switching rates are shown with four decimals.
    const bool fourDecimals = Is(parmName, "Covswitchpr") && Is(word, "Fixed");
    for (int k = 0; k < count; k++) {
        if (k > 0)
            LogPrint(",");
        if (fourDecimals)
            LogPrint("%1.4lf", x[k]);
        else
            LogPrint("%1.2lf", x[k]);
    }
    LogPrint(")");
    PrintPartitionEnd(i);
}

// The prior's word: into every reached partition, with the numbers that the
// word resets; M3omegapr's Exponential takes no list.
static int ReadPriorWord(const char *parmName, const char *tkn)
{
    char word[CMD_STRING_LENGTH];
    if (MatchParameterValue(tkn, word)) {
        LogPrint("%s   Invalid %s argument\n", indent, Is(parmName, "Codoncatfreqs") ? "Omegapurpr" : parmName);
        return 1;
    }
    const int types = PriorWordTypes(parmName);
    for (int i = 0; i < NumDivisionsInUse(); i++) {
        if (!IsWritten(i, types))
            continue;
        (void)CopyBounded(PriorWordField(parmName, &modelParams[i]), 100, word);
        ResetAtPriorWord(parmName, &modelParams[i]);
    }
    for (int i = 0; i < MAX_NUM_DIVS; i++)
        numPriorValues[i] = 0;
    if (MinusSignKind(parmName) == 1)
        partFoundDash = 0;
    else if (MinusSignKind(parmName) == 2)
        foundNegative = 0;

    if (Is(parmName, "M3omegapr") && Is(word, "Exponential")) {
        for (int i = 0; i < NumDivisionsInUse(); i++) {
            if (!IsWritten(i, types) || !Is(modelParams[i].m3omegapr, "Exponential"))
                continue;
            LogPrint("%s   Setting M3omegapr to Exponential", indent);
            PrintPartitionEnd(i);
        }
        ExpectParameterOrEnd();
        return 0;
    }
    expectedKinds = TokenBit(TK_LPAREN);
    return 0;
}

// One number of the list: to every reached partition by the word in its own
// field, checked, stored, and at the last number the whole list checked and
// the setting shown. With no partition reached nothing is written, and the
// number stays the only kind expected, so the dispatcher refuses what follows.
static int ReadPriorNumber(const char *parmName, const char *tkn)
{
    double v;
    if (ReadDouble(tkn, &v))
        return 1;
    const int minus = MinusSignKind(parmName);
    if ((minus == 1 && partFoundDash == 1) || (minus == 2 && foundNegative == 1))
        v = -v;
    const int types = PriorNumberTypes(parmName);
    for (int i = 0; i < NumDivisionsInUse(); i++) {
        if (!IsWritten(i, types))
            continue;
        ModelParams *mp = &modelParams[i];
        const char *word = PriorWordField(parmName, mp);
        double *field;
        const int count = PriorNumbers(parmName, word, mp, &field);
        if (count == 0)
            continue;
        const int n = numPriorValues[i];
        if (n >= count)
            return 1;      // the list is complete; only ")" can follow
        if (CheckPriorNumber(parmName, word, v))
            return 1;
        field[n] = v;
        numPriorValues[i] = n + 1;
        if (n + 1 < count) {
            expectedKinds = TokenBit(TK_COMMA);
        } else {
            if (CheckPriorList(parmName, word, field))
                return 1;
            PrintPriorSetting(parmName, word, field, count, i);
            expectedKinds = TokenBit(TK_RPAREN);
        }
    }
    if (minus == 1)
        partFoundDash = 0;
    else if (minus == 2)
        foundNegative = 0;
    return 0;
}

// Symdirihyperpr's "Infinity" in place of its fixed number.
static int ReadSymdirihyperInfinity(const char *tkn)
{
    int c = CompareNoCase(tkn, "Infinity");
    if (c != 1 && c != 2)
        return 0;      // ignored: a name stays the kind expected
    for (int i = 0; i < NumDivisionsInUse(); i++) {
        if (!IsWritten(i, BINARY_OR_STANDARD))
            continue;
        if (!Is(modelParams[i].symdirihyperpr, "Fixed")) {
            LogPrint("%s   Problem setting Symdirihyperpr\n", indent);
            return 1;
        }
        modelParams[i].symdirihyperFixed = -1.0;
        LogPrint("%s   Setting Symdirihyperpr to Beta(Infinity)", indent);
        PrintPartitionEnd(i);
    }
    expectedKinds = TokenBit(TK_RPAREN);
    return 0;
}

static int SetOrdinaryPrior(const char *parmName, const char *tkn)
{
    const int minus = MinusSignKind(parmName);
    const bool isSymdirihyper = Is(parmName, "Symdirihyperpr");

    if (expectedKinds == TokenBit(TK_EQUALS)) {
        if (minus == 2)
            foundNegative = 0;
        if (isSymdirihyper)
            symdirihyperWordRead = 0;
        expectedKinds = TokenBit(TK_NAME);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NAME)) {
        if (isSymdirihyper && symdirihyperWordRead == 1)
            return ReadSymdirihyperInfinity(tkn);
        if (ReadPriorWord(parmName, tkn))
            return 1;
        if (isSymdirihyper)
            symdirihyperWordRead = 1;
        return 0;
    }
    if (expectedKinds == TokenBit(TK_LPAREN)) {
        expectedKinds = TokenBit(TK_NUMBER);
        if (minus != 0)
            expectedKinds |= TokenBit(TK_DASH);
        if (isSymdirihyper)
            expectedKinds |= TokenBit(TK_NAME);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_DASH)) {
        if (minus == 1)
            partFoundDash = 1;
        else
            foundNegative = 1;
        expectedKinds = TokenBit(TK_NUMBER);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NUMBER))
        return ReadPriorNumber(parmName, tkn);
    if (expectedKinds == TokenBit(TK_COMMA)) {
        expectedKinds = TokenBit(TK_NUMBER);
        if (minus == 1)
            expectedKinds |= TokenBit(TK_DASH);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_RPAREN)) {
        ExpectParameterOrEnd();
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Rate-matrix priors: Revmatpr (6 rates) and Aarevmatpr (190 rates)
// ---------------------------------------------------------------------------

static void PrintAarevmatSetting(const char *word, const double *x, int i)
{
    bool allEqual = true;
    for (int k = 1; k < 190; k++)
        if (!AreDoublesEqual(x[k], x[0], 1e-5))
            allEqual = false;
    if (allEqual) {
        if (IsShortForm())
            LogPrint("%s   Setting Aarevmatpr to %s(%1.2lf,%1.2lf,...)\n", indent, word, x[0], x[0]);
        else
            LogPrint("%s   Setting Aarevmatpr to %s(%1.2lf,%1.2lf,...) for partition %d\n", indent, word, x[0], x[0],
                     i + 1);
        return;
    }
    LogPrint("%s   Setting Aarevmatpr to %s(\n", indent, word);
    for (int k = 0; k < 190; k++) {
        if (k % 10 == 0)
            LogPrint("%s      ", indent);
        LogPrint("%1.2lf", x[k]);
        if (k == 189)
            LogPrint(")\n");
        else if (k % 10 == 9)
            LogPrint(",\n");
        else
            LogPrint(",");
    }
    if (!IsShortForm())
        LogPrint("%s      for partition %d\n", indent, i + 1);
}

static int SetRateMatrixPrior(const char *parmName, const char *tkn)
{
    const bool isAa = Is(parmName, "Aarevmatpr");
    const int numRates = isAa ? 190 : 6;
    const int types = isAa ? TypeBit(PROTEIN) : NUCLEOTIDE;
    double *values = isAa ? listValues : revmatValues;

    if (expectedKinds == TokenBit(TK_EQUALS)) {
        expectedKinds = TokenBit(TK_NAME);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NAME)) {
        char word[CMD_STRING_LENGTH];
        if (MatchParameterValue(tkn, word)) {
            LogPrint("%s   Invalid %s argument\n", indent, parmName);
            return 1;
        }
        for (int i = 0; i < NumDivisionsInUse(); i++) {
            if (!IsWritten(i, types))
                continue;
            ModelParams *mp = &modelParams[i];
            (void)CopyBounded(isAa ? mp->aarevmatpr : mp->revmatpr, 100, word);
            double *dirichlet = isAa ? mp->aarevmatDirichlet : mp->revmatDirichlet;
            for (int k = 0; k < numRates; k++)
                dirichlet[k] = 1.0;
        }
        numListValues = 0;
        expectedKinds = TokenBit(TK_LPAREN);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_LPAREN) || expectedKinds == TokenBit(TK_COMMA)) {
        expectedKinds = TokenBit(TK_NUMBER);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NUMBER)) {
        double v;
        if (ReadDouble(tkn, &v))
            return 1;
        // The word of the reached partitions decides the checks and the
        // count; with none reached the numbers have nowhere to go, and the
        // dispatcher refuses the token after this one.
        int last = -1;
        for (int i = 0; i < NumDivisionsInUse(); i++)
            if (IsWritten(i, types))
                last = i;
        if (last < 0)
            return 0;
        const char *word = isAa ? modelParams[last].aarevmatpr : modelParams[last].revmatpr;
        const bool isDirichlet = Is(word, "Dirichlet");
        if (isDirichlet) {
            if (v > 10000.0) {
                LogPrint("%s   Dirichlet parameter cannot be greater than %1.2lf\n", indent, 10000.0);
                return 1;
            }
            if (v < TINY_PRIOR_VALUE) {
                LogPrint("%s   Dirichlet parameter cannot be less than %1.2lf\n", indent, TINY_PRIOR_VALUE);
                return 1;
            }
        } else {
            if (v > 1000.0) {
                LogPrint("%s   Rate value cannot be greater than %1.2lf\n", indent, 1000.0);
                return 1;
            }
            if (v < 0.01) {
                LogPrint("%s   Rate value cannot be less than %1.2lf\n", indent, 0.01);
                return 1;
            }
        }
        if (numListValues >= numRates)
            return 1;      // the list is complete; only ")" can follow
        values[numListValues++] = v;
        if (isDirichlet && numListValues == 1)
            expectedKinds = TokenBit(TK_COMMA) | TokenBit(TK_RPAREN);
        else if (numListValues == numRates)
            expectedKinds = TokenBit(TK_RPAREN);
        else
            expectedKinds = TokenBit(TK_COMMA);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_RPAREN)) {
        for (int i = 0; i < NumDivisionsInUse(); i++) {
            if (!IsWritten(i, types))
                continue;
            ModelParams *mp = &modelParams[i];
            const char *word = isAa ? mp->aarevmatpr : mp->revmatpr;
            double *stored;
            if (Is(word, "Dirichlet")) {
                stored = isAa ? mp->aarevmatDirichlet : mp->revmatDirichlet;
                for (int k = 0; k < numRates; k++)
                    stored[k] = numListValues == 1 ? values[0] * (1.0 / numRates) : values[k];
            } else {
                stored = isAa ? mp->aarevmatFixed : mp->revmatFixed;
                for (int k = 0; k < numRates; k++)
                    stored[k] = values[k];
            }
            if (isAa) {
                PrintAarevmatSetting(word, stored, i);
            } else {
                LogPrint("%s   Setting Revmatpr to %s(%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf)", indent, word,
                         stored[0], stored[1], stored[2], stored[3], stored[4], stored[5]);
                PrintPartitionEnd(i);
            }
        }
        ExpectParameterOrEnd();
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// The handlers
// ---------------------------------------------------------------------------

int DoPrsetParm(const char *parmName, const char *tkn)
{
    if (!isMatrixDefined) {
        LogPrint("%s   A matrix must be specified before the model can be defined\n", indent);
        return 1;
    }
    if (isNewCommand == 1) {
        for (int i = 0; i < MAX_NUM_DIVS; i++)
            activeParts[i] = 0;
        isNewCommand = 0;
    }
    if (expectedKinds == TokenBit(TK_PARAMETER)) {
        expectedKinds = TokenBit(TK_EQUALS);
        return 0;
    }

    if (Is(parmName, "Applyto")) {
        if (expectedKinds == TokenBit(TK_EQUALS)) {
            expectedKinds = TokenBit(TK_LPAREN);
            return 0;
        }
        return ReadPartitionList(tkn, activeParts);
    }
    if (Is(parmName, "Seqerror"))
        return 1;      // takes no value
    if (Is(parmName, "Revmatpr") || Is(parmName, "Aarevmatpr"))
        return SetRateMatrixPrior(parmName, tkn);
    if (Is(parmName, "Statefreqpr"))
        return SetStateFreqPrior(tkn);
    if (Is(parmName, "Ratepr"))
        return SetRateMultPrior(tkn);
    if (Is(parmName, "Aamodelpr"))
        return SetAaModelPrior(tkn);
    if (Is(parmName, "Topologypr"))
        return SetTopologyPrior(tkn);
    if (Is(parmName, "Brlenspr"))
        return SetBrlensPrior(tkn);
    if (Is(parmName, "Sampleprob"))
        return SetSampleProb(tkn);
    if (PriorWordTypes(parmName) != 0)
        return SetOrdinaryPrior(parmName, tkn);
    return 1;
}

int DoPrset()
{
    const int k = NumActiveParts();

    if (numCurrentDivisions == 1) {
        LogPrint("%s   Successfully set prior model parameters\n", indent);
    } else if (k != 0 && k != numCurrentDivisions) {
        LogPrint("%s   Successfully set prior model parameters to\n", indent);
        PrintSelectedPartitions();
    } else {
        LogPrint("%s   Successfully set prior model parameters to all\n", indent);
        LogPrint("%s   applicable data partitions \n", indent);
    }
    return 0;
}
