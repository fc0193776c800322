// The prset command: the priors of the model parameters of the selected
// partitions. This file holds the handler that every prset parameter goes
// through, the priors made of a word and a fixed count of numbers, the
// rate-matrix priors and the closing message. The tree and clock priors are
// in prsettree.cpp, the state frequencies, rate multipliers and amino-acid
// models in prsetfreqs.cpp.
#include "model/model.h"
#include "numeric/numeric.h"

#include <cstring>
#include <type_traits>
#include <utility>

// Scratch state of the prior being read (see model.h).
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

void WritePriorWord(char (ModelParams::*field)[100], int types, const char *word)
{
    for (int i = 0; i < NumDivisionsInUse(); i++)
        if (IsWritten(i, types))
            (void)CopyBounded(modelParams[i].*field, sizeof(modelParams[i].*field), word);
}

const char *NamedWord(const char *tkn, const char *const *words)
{
    for (; *words != nullptr; words++) {
        int c = CompareNoCase(tkn, *words);
        if (c == 1 || c == 2)
            return *words;
    }
    return nullptr;
}

static bool Is(const char *a, const char *b)
{
    return strcmp(a, b) == 0;
}

// ---------------------------------------------------------------------------
// Priors made of a word and its numbers
// ---------------------------------------------------------------------------
// Each such prior is a row below: the word field of the model settings, the
// data types that take it, and for each of its words the field of numbers
// (none for a word that takes no list), how the numbers are checked and how
// the setting is shown.

namespace {

// Where a record keeps the numbers of a word, and how many they are.
struct NumbersField {
    double *(*of)(ModelParams &mp);
    int count;
};

// The numbers field of a member of the model settings: one number, or an
// array of them.
template <auto member> constexpr NumbersField Numbers()
{
    using Field = std::remove_reference_t<decltype(std::declval<ModelParams &>().*member)>;
    if constexpr (std::is_array_v<Field>)
        return {[](ModelParams &mp) -> double * { return mp.*member; }, (int)std::extent_v<Field>};
    else
        return {[](ModelParams &mp) -> double * { return &(mp.*member); }, 1};
}

// A bound on a number: a number beyond it is refused with the message, which
// is printed with the indent and the bound (a message without "%1.2lf" does
// not show the bound). No message: no bound.
struct Bound {
    double value = 0.0;
    const char *message = nullptr;
};

// One word of a prior.
struct PriorWord {
    const char *word = nullptr;
    NumbersField numbers = {nullptr, 0};                      // count 0: the word takes no list
    Bound above = {}, below = {};                             // each number as it is read
    const char *atZero = nullptr;                             // refuses a number of 0 as it is read; or none
    Bound upperAbove = {}, lowerBelow = {};                   // a uniform's upper and lower value, after the pair check
    int (*checkList)(const double *x) = nullptr;              // the whole list, 1 after its message; or none
    const char *numberFormat = nullptr;                       // of each number in the setting; none: "%1.2lf"
    void (*printSetting)(const double *x, int i) = nullptr;   // instead of the usual setting message; or none
    const char *wordSetting = nullptr;                        // the setting of a word that takes no list
};

// Where a "-" may stand in the prior's list: nowhere, before every number
// (the correlations, held in partFoundDash), or before the first number only
// (the growth rate, held in foundNegative).
enum MinusSign { NO_MINUS, MINUS_BEFORE_EACH, MINUS_BEFORE_FIRST };

struct PriorRow {
    const char *parmName;
    char (ModelParams::*field)[100];   // the word
    int types;                         // the data types that take the word
    int numberTypes;                   // ... and the numbers
    MinusSign minus;
    const char *invalid;               // the token matches no word
    const char *settingHead;           // with the word: the setting message up to its numbers
    void (*resetAtWord)(ModelParams &mp);   // what the word writes besides itself; or none
    // A name in the place of the numbers (Symdirihyperpr's "Infinity"; a name
    // after symdirihyperWordRead is set is this one, not the word); or none.
    int (*readName)(const char *tkn);
    PriorWord words[4];
};

void ResetTratio(ModelParams &mp)
{
    mp.tratioBeta[0] = mp.tratioBeta[1] = 1.0;
    mp.tratioFixed = 1.0;
}

void ResetOmega(ModelParams &mp)
{
    mp.omegaDirichlet[0] = mp.omegaDirichlet[1] = 1.0;
    mp.omegaFixed = 1.0;
}

int CheckBetaParameters(const double *x)
{
    if (x[0] <= 0.0 || x[1] <= 0.0) {
        LogPrint("%s   Beta parameter should be greater than 0\n", indent);
        return 1;
    }
    return 0;
}

int CheckOrderedOmegas(const double *x)
{
    if (!(x[0] < x[1] && x[1] < x[2])) {
        LogPrint("%s   The three omega values must be ordered, such that omega1 < omega2 < omega3\n", indent);
        return 1;
    }
    return 0;
}

int CheckCodonCategoryFrequencies(const double *x)
{
    if (!AreDoublesEqual(x[2] + x[1] + x[0], 1.0, 0.001)) {
        LogPrint("%s   Codon category frequencies must sum to 1\n", indent);
        return 1;
    }
    return 0;
}

int CheckNormalVariance(const double *x)
{
    if (x[1] <= 0.0) {
        LogPrint("%s   Variance for normal distribution should be greater than zero\n", indent);
        return 1;
    }
    return 0;
}

void PrintBrownscaleGamma(const double *x, int i)
{
    if (IsShortForm())
        LogPrint("%s   Setting Brownscalepr to Gamma Mean=%1.2lf Var=%1.2lf\n", indent, x[0], x[1]);
    else
        LogPrint("%s   Setting Brownscalepr to Gamma Mean=%1.2lf Var=%1.2lf for partition %d\n", indent, x[0], x[1],
                 i + 1);
}

void PrintBrownscaleGammamean(const double *x, int i)
{
    if (IsShortForm())
        LogPrint("%s   Setting Brownscalepr to Gamma Mean=<char. ave.> Var=%1.2lf\n", indent, x[0]);
    else
        LogPrint("%s   Setting Brownscalepr to Gamma Mean=<char.ave.> Var=%1.2lf for partition %d\n", indent, x[0],
                 i + 1);
}

// Symdirihyperpr's "Infinity" in place of its fixed number.
int ReadSymdirihyperInfinity(const char *tkn)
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

using MP = ModelParams;

const Bound upperAtMostOne = {1.0, "%s   Upper value for uniform should be less than or equal to 1.0\n"};
const Bound lowerAtLeastMinusOne = {-1.0, "%s   Lower value for uniform should be greater than or equal to -1.0\n"};

const PriorRow priorRows[] = {
    {"Tratiopr", &MP::tratiopr, NUCLEOTIDE, NUCLEOTIDE, NO_MINUS, "%s   Invalid Tratiopr argument\n",
     "%s   Setting Tratiopr to %s(", ResetTratio, nullptr,
     {{.word = "Beta", .numbers = Numbers<&MP::tratioBeta>(),
       .above = {10000.0, "%s   Beta parameter cannot be greater than %1.2lf\n"},
       .below = {TINY_PRIOR_VALUE, "%s   Beta parameter cannot be less than %1.2lf\n"}},
      {.word = "Fixed", .numbers = Numbers<&MP::tratioFixed>(),
       .above = {1000.0, "%s   Tratio cannot be greater than %1.2lf\n"},
       .below = {0.0, "%s   Tratio cannot be less than %1.2lf\n"}}}},
    {"Omegapr", &MP::omegapr, NUCLEOTIDE, NUCLEOTIDE, NO_MINUS, "%s   Invalid Omegapr argument\n",
     "%s   Setting Omegapr to %s(", ResetOmega, nullptr,
     {{.word = "Dirichlet", .numbers = Numbers<&MP::omegaDirichlet>(),
       .above = {10000.0, "%s   Dirichlet parameter cannot be greater than %1.2lf\n"},
       .below = {TINY_PRIOR_VALUE, "%s   Dirichlet parameter cannot be less than %1.2lf\n"}},
      {.word = "Fixed", .numbers = Numbers<&MP::omegaFixed>(),
       .above = {1000.0, "%s   Omega ratio cannot be greater than %1.2lf\n"},
       .below = {0.0, "%s   Omega ratio cannot be less than %1.2lf\n"}}}},
    {"Ny98omega1pr", &MP::ny98omega1pr, NUCLEOTIDE, NUCLEOTIDE, NO_MINUS, "%s   Invalid Ny98omega1pr argument\n",
     "%s   Setting Ny98omega1pr to %s(", nullptr, nullptr,
     {{.word = "Beta", .numbers = Numbers<&MP::ny98omega1Beta>(), .checkList = CheckBetaParameters},
      {.word = "Fixed", .numbers = Numbers<&MP::ny98omega1Fixed>()}}},
    {"Ny98omega3pr", &MP::ny98omega3pr, NUCLEOTIDE, NUCLEOTIDE, NO_MINUS, "%s   Invalid Ny98omega3pr argument\n",
     "%s   Setting Ny98omega3pr to %s(", nullptr, nullptr,
     {{.word = "Uniform", .numbers = Numbers<&MP::ny98omega3Uniform>()},
      {.word = "Exponential", .numbers = Numbers<&MP::ny98omega3Exponential>()},
      {.word = "Fixed", .numbers = Numbers<&MP::ny98omega3Fixed>()}}},
    {"M3omegapr", &MP::m3omegapr, NUCLEOTIDE, NUCLEOTIDE, NO_MINUS, "%s   Invalid M3omegapr argument\n",
     "%s   Setting M3omegapr to %s(", nullptr, nullptr,
     {{.word = "Exponential", .wordSetting = "%s   Setting M3omegapr to Exponential"},
      {.word = "Fixed", .numbers = Numbers<&MP::m3omegaFixed>(), .checkList = CheckOrderedOmegas}}},
    {"Codoncatfreqs", &MP::codoncatfreqs, NUCLEOTIDE, NUCLEOTIDE, NO_MINUS, "%s   Invalid Omegapurpr argument\n",
     "%s   Setting Codoncatfreqs prior to %s(", nullptr, nullptr,
     {{.word = "Dirichlet", .numbers = Numbers<&MP::codoncatfreqsDirichlet>()},
      {.word = "Fixed", .numbers = Numbers<&MP::codoncatfreqsFixed>(), .checkList = CheckCodonCategoryFrequencies}}},
    {"Shapepr", &MP::shapepr, DISCRETE, DISCRETE, NO_MINUS, "%s   Invalid Shapepr argument\n",
     "%s   Setting Shapepr to %s(", nullptr, nullptr,
     {{.word = "Uniform", .numbers = Numbers<&MP::shapeUniform>(),
       .upperAbove = {200.0, "%s   Upper value for uniform cannot be greater than %1.2lf\n"},
       .lowerBelow = {TINY_PRIOR_VALUE, "%s   Lower value for uniform cannot be less than %1.2lf\n"}},
      {.word = "Exponential", .numbers = Numbers<&MP::shapeExponential>()},
      {.word = "Fixed", .numbers = Numbers<&MP::shapeFixed>(),
       .above = {200.0, "%s   Shape parameter cannot be greater than %1.2lf\n"},
       .below = {TINY_PRIOR_VALUE, "%s   Shape parameter cannot be less than %1.2lf\n"}}}},
    {"Pinvarpr", &MP::pinvarpr, NUCLEOTIDE, NUCLEOTIDE, NO_MINUS, "%s   Invalid Pinvarpr argument\n",
     "%s   Setting Pinvarpr to %s(", nullptr, nullptr,
     {{.word = "Uniform", .numbers = Numbers<&MP::pinvarUniform>(), .upperAbove = upperAtMostOne},
      {.word = "Fixed", .numbers = Numbers<&MP::pinvarFixed>(),
       .above = {1.0, "%s   Value for Pinvar should be in the interval (0, 1)\n"}}}},
    {"Ratecorrpr", &MP::ratecorrpr, NUCLEOTIDE, NUCLEOTIDE, MINUS_BEFORE_EACH, "%s   Invalid Ratecorrpr argument\n",
     "%s   Setting Ratecorrpr to %s(", nullptr, nullptr,
     {{.word = "Uniform", .numbers = Numbers<&MP::ratecorrUniform>(), .upperAbove = upperAtMostOne,
       .lowerBelow = lowerAtLeastMinusOne},
      {.word = "Fixed", .numbers = Numbers<&MP::ratecorrFixed>(),
       .above = {1.0, "%s   Value for Ratecorrpr should be in the interval (-1, +1)\n"},
       .below = {-1.0, "%s   Value for Ratecorrpr should be in the interval (-1, +1)\n"}}}},
    // The covarion switching rates are shown with four decimals.
    {"Covswitchpr", &MP::covswitchpr, NUC_OR_PROTEIN, NUC_OR_PROTEIN, NO_MINUS, "%s   Invalid Covswitchpr argument\n",
     "%s   Setting Covswitchpr to %s(", nullptr, nullptr,
     {{.word = "Uniform", .numbers = Numbers<&MP::covswitchUniform>()},
      {.word = "Exponential", .numbers = Numbers<&MP::covswitchExponential>()},
      {.word = "Fixed", .numbers = Numbers<&MP::covswitchFixed>(), .numberFormat = "%1.4lf"}}},
    // The beta categories of the symmetric Dirichlet are computed from this
    // value when a run starts; far above the bound they cannot be.
    {"Symdirihyperpr", &MP::symdirihyperpr, BINARY_OR_STANDARD, BINARY_OR_STANDARD, NO_MINUS,
     "%s   Invalid Symdirihyperpr argument\n", "%s   Setting Symdirihyperpr to %s(", nullptr, ReadSymdirihyperInfinity,
     {{.word = "Uniform", .numbers = Numbers<&MP::symdirihyperUniform>(),
       .above = {MAX_SYMDIRIHYPER_VALUE, "%s   Symdirihyperpr value cannot be greater than %1.2lf\n"}},
      {.word = "Exponential", .numbers = Numbers<&MP::symdirihyperExponential>()},
      {.word = "Fixed", .numbers = Numbers<&MP::symdirihyperFixed>(),
       .above = {MAX_SYMDIRIHYPER_VALUE, "%s   Symdirihyperpr value cannot be greater than %1.2lf\n"}}}},
    {"Browncorrpr", &MP::browncorrpr, TypeBit(CONTINUOUS), TypeBit(CONTINUOUS), MINUS_BEFORE_EACH,
     "%s   Invalid Browncorrpr argument\n", "%s   Setting Browncorrpr to %s(", nullptr, nullptr,
     {{.word = "Uniform", .numbers = Numbers<&MP::browncorrUniform>(), .upperAbove = upperAtMostOne,
       .lowerBelow = lowerAtLeastMinusOne},
      {.word = "Fixed", .numbers = Numbers<&MP::browncorrFixed>(),
       .above = {1.0, "%s   Value for Browncorrpr should be in the interval (-1, +1)\n"},
       .below = {-1.0, "%s   Value for Browncorrpr should be in the interval (-1, +1)\n"}}}},
    {"Brownscalepr", &MP::brownscalepr, TypeBit(CONTINUOUS), TypeBit(CONTINUOUS), NO_MINUS,
     "%s   Invalid Brownscalepr argument\n", "%s   Setting Brownscalepr to %s(", nullptr, nullptr,
     {{.word = "Uniform", .numbers = Numbers<&MP::brownscaleUniform>()},
      {.word = "Gamma", .numbers = Numbers<&MP::brownscaleGamma>(), .printSetting = PrintBrownscaleGamma},
      {.word = "Gammamean", .numbers = Numbers<&MP::brownscaleGammamean>(),
       .printSetting = PrintBrownscaleGammamean},
      {.word = "Fixed", .numbers = Numbers<&MP::brownscaleFixed>()}}},
    {"Speciationpr", &MP::speciationpr, ANY_TYPE, ANY_TYPE, NO_MINUS, "%s   Invalid Speciationpr argument\n",
     "%s   Setting Speciationpr to %s(", nullptr, nullptr,
     {{.word = "Uniform", .numbers = Numbers<&MP::speciationUniform>()},
      {.word = "Exponential", .numbers = Numbers<&MP::speciationExponential>()},
      {.word = "Fixed", .numbers = Numbers<&MP::speciationFixed>(),
       .atZero = "%s   Speciation rate cannot be fixed to 0.0\n"}}},
    {"Extinctionpr", &MP::extinctionpr, ANY_TYPE, ANY_TYPE, NO_MINUS, "%s   Invalid Extinctionpr argument\n",
     "%s   Setting Extinctionpr to %s(", nullptr, nullptr,
     {{.word = "Uniform", .numbers = Numbers<&MP::extinctionUniform>()},
      {.word = "Exponential", .numbers = Numbers<&MP::extinctionExponential>()},
      {.word = "Fixed", .numbers = Numbers<&MP::extinctionFixed>()}}},
    {"Treeheightpr", &MP::treeheightpr, ANY_TYPE, ANY_TYPE, NO_MINUS, "%s   Invalid Treeheightpr argument\n",
     "%s   Setting Treeheightpr to %s(", nullptr, nullptr,
     {{.word = "Gamma", .numbers = Numbers<&MP::treeheightGamma>()},
      {.word = "Exponential", .numbers = Numbers<&MP::treeheightExponential>()}}},
    // The coalescent numbers go to nucleotide partitions only.
    {"Thetapr", &MP::thetapr, ANY_TYPE, NUCLEOTIDE, NO_MINUS, "%s   Invalid Thetapr argument\n",
     "%s   Setting Thetapr to %s(", nullptr, nullptr,
     {{.word = "Uniform", .numbers = Numbers<&MP::thetaUniform>()},
      {.word = "Exponential", .numbers = Numbers<&MP::thetaExponential>()},
      {.word = "Fixed", .numbers = Numbers<&MP::thetaFixed>(), .atZero = "%s   Theta cannot be fixed to 0.0\n"}}},
    {"Calwaitpr", &MP::calwaitpr, ANY_TYPE, ANY_TYPE, NO_MINUS, "%s   Invalid Calwaitpr argument\n",
     "%s   Setting Calwaitpr to %s(", nullptr, nullptr,
     {{.word = "Uniform", .numbers = Numbers<&MP::calwaitUniform>()},
      {.word = "Exponential", .numbers = Numbers<&MP::calwaitExponential>()},
      {.word = "Fixed", .numbers = Numbers<&MP::calwaitFixed>(),
       .atZero = "%s   Clock waiting time cannot be fixed to 0.0\n"}}},
    {"Growthpr", &MP::growthpr, ANY_TYPE, NUCLEOTIDE, MINUS_BEFORE_FIRST, "%s   Invalid Growthpr argument\n",
     "%s   Setting Growthpr to %s(", nullptr, nullptr,
     {{.word = "Uniform", .numbers = Numbers<&MP::growthUniform>()},
      {.word = "Exponential", .numbers = Numbers<&MP::growthExponential>()},
      {.word = "Fixed", .numbers = Numbers<&MP::growthFixed>()},
      {.word = "Normal", .numbers = Numbers<&MP::growthNormal>(), .checkList = CheckNormalVariance}}},
};

const PriorRow *FindPriorRow(const char *parmName)
{
    for (const PriorRow &row : priorRows)
        if (Is(row.parmName, parmName))
            return &row;
    return nullptr;
}

const PriorWord *FindPriorWord(const PriorRow &row, const char *word)
{
    for (const PriorWord &w : row.words)
        if (w.word != nullptr && Is(w.word, word))
            return &w;
    return nullptr;
}

// A bound that refuses v: v beyond it, after its message.
int IsBeyond(const Bound &bound, double v, bool isUpper)
{
    if (bound.message == nullptr || (isUpper ? !(v > bound.value) : !(v < bound.value)))
        return 0;
    LogPrint(bound.message, indent, bound.value);
    return 1;
}

// The checks of one number v of the word, made before it is stored.
int CheckPriorNumber(const PriorWord &w, double v)
{
    if (IsBeyond(w.above, v, true) || IsBeyond(w.below, v, false))
        return 1;
    if (w.atZero != nullptr && AreDoublesEqual(v, 0.0, 1e-30)) {
        LogPrint(w.atZero, indent);
        return 1;
    }
    return 0;
}

// The checks of the word's whole list x, made after its last number is
// stored. Every uniform's lower value is below its upper one.
int CheckPriorList(const PriorWord &w, const double *x)
{
    if (Is(w.word, "Uniform")) {
        if (x[0] >= x[1]) {
            LogPrint("%s   Lower value for uniform should be greater than upper value\n", indent);
            return 1;
        }
        return IsBeyond(w.upperAbove, x[1], true) || IsBeyond(w.lowerBelow, x[0], false);
    }
    return w.checkList != nullptr ? w.checkList(x) : 0;
}

// The setting message of partition i: "Setting <row> to <word>(<numbers>)",
// and the partition in the long form.
void PrintPriorSetting(const PriorRow &row, const PriorWord &w, const char *word, const double *x, int i)
{
    if (w.printSetting != nullptr) {
        w.printSetting(x, i);
        return;
    }
    LogPrint(row.settingHead, indent, word);
    for (int k = 0; k < w.numbers.count; k++) {
        if (k > 0)
            LogPrint(",");
        LogPrint(w.numberFormat != nullptr ? w.numberFormat : "%1.2lf", x[k]);
    }
    LogPrint(")");
    PrintPartitionEnd(i);
}

// The prior's word: into every reached partition, with the numbers that the
// word resets; a word that takes no list is set at once.
int ReadPriorWord(const PriorRow &row, const char *tkn)
{
    char word[CMD_STRING_LENGTH];
    if (MatchParameterValue(tkn, word)) {
        LogPrint(row.invalid, indent);
        return 1;
    }
    for (int i = 0; i < NumDivisionsInUse(); i++) {
        if (!IsWritten(i, row.types))
            continue;
        (void)CopyBounded(modelParams[i].*row.field, sizeof(modelParams[i].*row.field), word);
        if (row.resetAtWord != nullptr)
            row.resetAtWord(modelParams[i]);
    }
    for (int i = 0; i < MAX_NUM_DIVS; i++)
        numPriorValues[i] = 0;
    if (row.minus == MINUS_BEFORE_EACH)
        partFoundDash = 0;
    else if (row.minus == MINUS_BEFORE_FIRST)
        foundNegative = 0;

    const PriorWord *w = FindPriorWord(row, word);
    if (w != nullptr && w->numbers.count == 0) {
        for (int i = 0; i < NumDivisionsInUse(); i++) {
            if (!IsWritten(i, row.types))
                continue;
            LogPrint(w->wordSetting, indent);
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
int ReadPriorNumber(const PriorRow &row, const char *tkn)
{
    double v;
    if (ReadDouble(tkn, &v))
        return 1;
    if ((row.minus == MINUS_BEFORE_EACH && partFoundDash == 1) ||
        (row.minus == MINUS_BEFORE_FIRST && foundNegative == 1))
        v = -v;
    for (int i = 0; i < NumDivisionsInUse(); i++) {
        if (!IsWritten(i, row.numberTypes))
            continue;
        ModelParams *mp = &modelParams[i];
        const char *word = mp->*row.field;
        const PriorWord *w = FindPriorWord(row, word);
        if (w == nullptr || w->numbers.count == 0)
            continue;
        double *field = w->numbers.of(*mp);
        const int count = w->numbers.count;
        const int n = numPriorValues[i];
        if (n >= count)
            return 1;      // the list is complete; only ")" can follow
        if (CheckPriorNumber(*w, v))
            return 1;
        field[n] = v;
        numPriorValues[i] = n + 1;
        if (n + 1 < count) {
            expectedKinds = TokenBit(TK_COMMA);
        } else {
            if (CheckPriorList(*w, field))
                return 1;
            PrintPriorSetting(row, *w, word, field, i);
            expectedKinds = TokenBit(TK_RPAREN);
        }
    }
    if (row.minus == MINUS_BEFORE_EACH)
        partFoundDash = 0;
    else if (row.minus == MINUS_BEFORE_FIRST)
        foundNegative = 0;
    return 0;
}

int SetOrdinaryPrior(const PriorRow &row, const char *tkn)
{
    if (expectedKinds == TokenBit(TK_EQUALS)) {
        if (row.minus == MINUS_BEFORE_FIRST)
            foundNegative = 0;
        if (row.readName != nullptr)
            symdirihyperWordRead = 0;
        expectedKinds = TokenBit(TK_NAME);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NAME)) {
        if (row.readName != nullptr && symdirihyperWordRead == 1)
            return row.readName(tkn);
        if (ReadPriorWord(row, tkn))
            return 1;
        if (row.readName != nullptr)
            symdirihyperWordRead = 1;
        return 0;
    }
    if (expectedKinds == TokenBit(TK_LPAREN)) {
        expectedKinds = TokenBit(TK_NUMBER);
        if (row.minus != NO_MINUS)
            expectedKinds |= TokenBit(TK_DASH);
        if (row.readName != nullptr)
            expectedKinds |= TokenBit(TK_NAME);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_DASH)) {
        if (row.minus == MINUS_BEFORE_EACH)
            partFoundDash = 1;
        else
            foundNegative = 1;
        expectedKinds = TokenBit(TK_NUMBER);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NUMBER))
        return ReadPriorNumber(row, tkn);
    if (expectedKinds == TokenBit(TK_COMMA)) {
        expectedKinds = TokenBit(TK_NUMBER);
        if (row.minus == MINUS_BEFORE_EACH)
            expectedKinds |= TokenBit(TK_DASH);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_RPAREN)) {
        ExpectParameterOrEnd();
        return 0;
    }
    return 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Rate-matrix priors: Revmatpr (6 rates) and Aarevmatpr (190 rates)
// ---------------------------------------------------------------------------

namespace {

void PrintRevmatSetting(const char *word, const double *x, int i)
{
    LogPrint("%s   Setting Revmatpr to %s(%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf)", indent, word, x[0], x[1], x[2],
             x[3], x[4], x[5]);
    PrintPartitionEnd(i);
}

void PrintAarevmatSetting(const char *word, const double *x, int i)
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

// A rate-matrix prior: its word "Dirichlet" or "Fixed", then the rates, or
// one Dirichlet number shared out among them.
struct RateMatrixRow {
    const char *parmName;
    int types;
    char (ModelParams::*field)[100];   // the word
    NumbersField dirichlet, fixed;     // as many as the rates
    double *values;                    // the numbers read, until ")"
    const char *invalid;               // the token matches no word
    void (*printSetting)(const char *word, const double *x, int i);
};

const RateMatrixRow rateMatrixRows[] = {
    {"Revmatpr", NUCLEOTIDE, &MP::revmatpr, Numbers<&MP::revmatDirichlet>(), Numbers<&MP::revmatFixed>(),
     revmatValues, "%s   Invalid Revmatpr argument\n", PrintRevmatSetting},
    {"Aarevmatpr", TypeBit(PROTEIN), &MP::aarevmatpr, Numbers<&MP::aarevmatDirichlet>(), Numbers<&MP::aarevmatFixed>(),
     listValues, "%s   Invalid Aarevmatpr argument\n", PrintAarevmatSetting},
};

int SetRateMatrixPrior(const RateMatrixRow &row, const char *tkn)
{
    const int numRates = row.dirichlet.count;

    if (expectedKinds == TokenBit(TK_EQUALS)) {
        expectedKinds = TokenBit(TK_NAME);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NAME)) {
        char word[CMD_STRING_LENGTH];
        if (MatchParameterValue(tkn, word)) {
            LogPrint(row.invalid, indent);
            return 1;
        }
        for (int i = 0; i < NumDivisionsInUse(); i++) {
            if (!IsWritten(i, row.types))
                continue;
            ModelParams &mp = modelParams[i];
            (void)CopyBounded(mp.*row.field, sizeof(mp.*row.field), word);
            double *dirichlet = row.dirichlet.of(mp);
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
            if (IsWritten(i, row.types))
                last = i;
        if (last < 0)
            return 0;
        const bool isDirichlet = Is(modelParams[last].*row.field, "Dirichlet");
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
        row.values[numListValues++] = v;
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
            if (!IsWritten(i, row.types))
                continue;
            ModelParams &mp = modelParams[i];
            const char *word = mp.*row.field;
            double *stored;
            if (Is(word, "Dirichlet")) {
                stored = row.dirichlet.of(mp);
                for (int k = 0; k < numRates; k++)
                    stored[k] = numListValues == 1 ? row.values[0] * (1.0 / numRates) : row.values[k];
            } else {
                stored = row.fixed.of(mp);
                for (int k = 0; k < numRates; k++)
                    stored[k] = row.values[k];
            }
            row.printSetting(word, stored, i);
        }
        ExpectParameterOrEnd();
        return 0;
    }
    return 1;
}

// The priors with grammars of their own.
struct OwnGrammarRow {
    const char *parmName;
    int (*set)(const char *tkn);
};

const OwnGrammarRow ownGrammarRows[] = {
    {"Statefreqpr", SetStateFreqPrior}, {"Ratepr", SetRateMultPrior},  {"Aamodelpr", SetAaModelPrior},
    {"Topologypr", SetTopologyPrior},   {"Brlenspr", SetBrlensPrior}, {"Sampleprob", SetSampleProb},
};

}  // namespace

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
    for (const RateMatrixRow &row : rateMatrixRows)
        if (Is(parmName, row.parmName))
            return SetRateMatrixPrior(row, tkn);
    for (const OwnGrammarRow &row : ownGrammarRows)
        if (Is(parmName, row.parmName))
            return row.set(tkn);
    if (const PriorRow *row = FindPriorRow(parmName))
        return SetOrdinaryPrior(*row, tkn);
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
