// The partition selection of the model commands, and the lset and report
// commands, which write the likelihood model and the report formats into the
// model settings of the selected partitions.
#include "model/model.h"

#include <cstring>

// The selection made by Applyto, shared by lset and report: 1 marks a selected partition, and no
// marks at all stands for all partitions. The first token of each command clears it. Values are
// written to modelParams as soon as they are read, so Applyto affects only the parameters after
// it: "nst=6 applyto=(1)" sets Nst before partition 1 is selected.
int activeParts[MAX_NUM_DIVS];
// State of the list being read, kept between calls because ReadPartitionList gets one token at a
// time. partFrom is a number read but not yet marked, or -1 for none; partFoundDash is 1 while a
// range waits for its last number. Since the state is shared, one list must end before another
// begins.
int partFrom = -1, partTo = -1, partFoundDash = 0, partFoundComma = 0;

// ---------------------------------------------------------------------------
// Partition lists
// ---------------------------------------------------------------------------

int NumDivisionsInUse()
{
    // The clamp keeps loops over activeParts and the link tables inside their arrays when
    // numCurrentDivisions exceeds MAX_NUM_DIVS.
    return numCurrentDivisions < MAX_NUM_DIVS ? numCurrentDivisions : MAX_NUM_DIVS;
}

int NumActiveParts()
{
    int n = 0;
    for (int i = 0; i < NumDivisionsInUse(); i++)
        if (activeParts[i] == 1)
            n++;
    return n;
}

// The last selected index is found first, since it alone takes "and" and no comma. With 1, 2 and 4
// selected the output is "partitions 1, 2, and 4"; with 1 and 3 it is "partitions 1 and 3".
void PrintSelectedPartitions()
{
    const int nDivs = NumDivisionsInUse();
    const int k = NumActiveParts();
    int last = 0;
    for (int i = 0; i < nDivs; i++)
        if (activeParts[i] == 1)
            last = i;
    if (k == 1)
        LogPrint("%s   partition", indent);
    else
        LogPrint("%s   partitions", indent);
    for (int i = 0; i < nDivs; i++) {
        if (activeParts[i] != 1)
            continue;
        if (i == last && k > 1)
            LogPrint(" and %d", i + 1);
        else
            LogPrint(" %d", i + 1);
        if (k > 2 && i != last)
            LogPrint(",");
    }
    LogPrint(" (if applicable)\n");
}

// Marks the 1-based partitions from..to (none when to < from).
static void MarkPartitions(int *selection, int from, int to)
{
    // ReadPartitionList checks numbers against numCurrentDivisions, which may be above
    // MAX_NUM_DIVS, so the array bound is applied here.
    for (int p = from; p <= to; p++)
        if (p >= 1 && p <= MAX_NUM_DIVS)
            selection[p - 1] = 1;
}

// One call handles one token: expectedKinds says which kind has arrived and, on return, what may
// follow. The tests compare against single bits, so a set such as comma, dash or parenthesis must
// be narrowed to the arrived kind before the next call. A nonzero return refuses the token; marks
// already made in selection stay.
int ReadPartitionList(const char *tkn, int *selection)
{
    // The opening parenthesis clears the whole selection, so a later list replaces an earlier one:
    // after "applyto=(1) applyto=(2)" only partition 2 is selected.
    if (expectedKinds == TokenBit(TK_LPAREN)) {
        for (int i = 0; i < MAX_NUM_DIVS; i++)
            selection[i] = 0;
        partFrom = partTo = -1;
        partFoundDash = partFoundComma = 0;
        expectedKinds = TokenBit(TK_NUMBER) | TokenBit(TK_NAME);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NAME)) {
        if (CompareNoCase(tkn, "All") == 0) {
            LogPrint("%s   Do not understand delimiter \"%s\"\n", indent, tkn);
            return 1;
        }
        MarkPartitions(selection, 1, NumDivisionsInUse());
        expectedKinds = TokenBit(TK_RPAREN);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NUMBER)) {
        int n;
        if (ReadInt(tkn, &n))
            return 1;
        if (n > numCurrentDivisions) {
            LogPrint("%s   Partition delimiter is too large\n", indent);
            return 1;
        }
        if (n < 1) {
            // Partitions are numbered from 1.
            LogPrint("%s   Partition delimiter is too small\n", indent);
            return 1;
        }
        // A number after a dash closes the range and leaves nothing pending. Otherwise it is held
        // back, because a dash may still follow, and the number held before it is marked. For
        // "(1,3-5)", 1 is held, 3 marks 1 and is held in turn, and 5 marks 3 to 5.
        if (partFoundDash == 1) {
            MarkPartitions(selection, partFrom, n);
            partFrom = -1;
            partFoundDash = 0;
        } else {
            if (partFrom != -1)
                MarkPartitions(selection, partFrom, partFrom);
            partFrom = n;
        }
        expectedKinds = TokenBit(TK_COMMA) | TokenBit(TK_DASH) | TokenBit(TK_RPAREN);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_COMMA)) {
        partFoundComma = 1;
        expectedKinds = TokenBit(TK_NUMBER);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_DASH)) {
        // A range needs its first number: "(1-2-3)" is refused.
        if (partFrom == -1) {
            LogPrint("%s   Do not understand delimiter \"%s\"\n", indent, tkn);
            return 1;
        }
        partFoundDash = 1;
        expectedKinds = TokenBit(TK_NUMBER);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_RPAREN)) {
        // A last single number is still pending here, such as the 2 in "(1,2)". After a range
        // partFrom is -1 and nothing is left to mark.
        if (partFrom != -1)
            MarkPartitions(selection, partFrom, partFrom);
        partFrom = -1;
        expectedKinds = TokenBit(TK_PARAMETER) | TokenBit(TK_SEMICOLON);
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Writing to the selected partitions
// ---------------------------------------------------------------------------

// Whether a setting for the data types in typeMask is written to division i
// under the current selection (none selected: all).
bool IsWritten(int i, int typeMask)
{
    int dataType = modelParams[i].dataType;
    // The range test stands before TypeBit so that a bit is asked for only when the type lies
    // between 0 and CONTINUOUS. A division of another type is skipped without a message.
    if (dataType < 0 || dataType > CONTINUOUS || (typeMask & TypeBit(dataType)) == 0)
        return false;
    return activeParts[i] == 1 || NumActiveParts() == 0;
}

// The message of a write has no partition number only when nothing is
// selected and there is one division.
bool IsShortForm()
{
    // Applyto=(1) on a single division still gives the long form with "for partition 1", since a
    // selection exists.
    return NumActiveParts() == 0 && numCurrentDivisions == 1;
}

static void CopyWord(char *field, size_t size, const char *word)
{
    // The words come from the value lists and always fit; a word that did
    // not would leave the field as it was.
    (void)CopyBounded(field, size, word);
}

static void ExpectNextParameter()
{
    expectedKinds = TokenBit(TK_PARAMETER) | TokenBit(TK_SEMICOLON);
}

static bool IsEqualsCall()
{
    return expectedKinds == TokenBit(TK_EQUALS);
}

static bool IsValueCall()
{
    return expectedKinds == TokenBit(TK_NAME) || expectedKinds == TokenBit(TK_NUMBER);
}

// ---------------------------------------------------------------------------
// Lset
// ---------------------------------------------------------------------------

namespace {

// A word field of the model settings and its size.
struct WordField {
    // Points into the settings struct itself, so writing through it changes the setting; nothing
    // is owned or freed here.
    char *text;
    size_t size;
};

// Taking the array by reference lets the compiler supply its length N. A plain char pointer does
// not compile here, so the size of a pointer cannot be passed by mistake.
template <size_t N> WordField Field(char (&text)[N])
{
    return {text, N};
}

// The state frequency prior returns to its default when the nucleotide model
// changes.
void ResetStatefreqPrior(int i)
{
    ModelParams *mp = &modelParams[i];
    // SetLsetWord stores the new Nucmodel word before it calls this function, so the states are
    // counted with the updated setting in place.
    mp->numModelStates = NumModelStates(i);
    CopyWord(mp->statefreqpr, sizeof mp->statefreqpr, "Dirichlet");
    CopyWord(mp->statefreqFixedType, sizeof mp->statefreqFixedType, "Equal");
    // Dirichlet parameters all equal to 1.0 make a flat prior, which favours no set of
    // frequencies. Fixed frequencies set earlier are wiped as well.
    for (int j = 0; j < 200; j++) {
        mp->statefreqFixed[j] = 0.0;
        mp->statefreqDirichlet[j] = 1.0;
    }
}

// Runs after the Code word has been stored. The state count is taken last, so that it sees
// whatever SetGeneticCode changed.
void ApplyGeneticCode(int i)
{
    SetGeneticCode(i);
    modelParams[i].numModelStates = NumModelStates(i);
}

// Rates that need invariable sites or a gamma shape on a nucleotide or
// protein model are written to those data types only.
int RatesTypes(const char *word)
{
    if (!strcmp(word, "Adgamma") || !strcmp(word, "Propinv") || !strcmp(word, "Invgamma"))
        return NUC_OR_PROTEIN;
    return DISCRETE;
}

// An lset parameter whose value is a word of its value list: the field it
// sets, the data types it is written to, and its messages.
struct LsetWordRow {
    const char *parmName;
    // Arrays of different sizes have member pointers of different types. A function per row gives
    // all the fields one type and supplies the size along with the text.
    WordField (*field)(ModelParams &mp);
    int types;
    int (*typesOf)(const char *word);   // the data types by value, instead of types; or none
    int valueKinds;                     // token kinds accepted after "="
    // The message texts serve as LogPrint formats, so their placeholders must follow the
    // arguments: indent first, then the word, then the partition number in the long form.
    const char *invalid;                // the value matches no word
    const char *shortForm;              // with the word
    const char *longForm;               // with the word and the partition number
    void (*afterWrite)(int i);          // more to set in a written division, or none
    const char *afterAll;               // printed once when a division was written, or none
};

const LsetWordRow lsetWordRows[] = {
    {"Nucmodel", [](ModelParams &mp) { return Field(mp.nucmodel); }, NUCLEOTIDE, nullptr, TokenBit(TK_NAME),
     "%s   Invalid DNA substitution model\n", "%s   Setting Nucmodel to %s\n",
     "%s   Setting Nucmodel to %s for partition %d\n", ResetStatefreqPrior,
     "%s   Set state frequency prior to default\n"},
    {"Nst", [](ModelParams &mp) { return Field(mp.nst); }, NUCLEOTIDE, nullptr,
     TokenBit(TK_NAME) | TokenBit(TK_NUMBER), "%s   Invalid Nst argument\n", "%s   Setting Nst to %s\n",
     "%s   Setting Nst to %s for partition %d\n", nullptr, nullptr},
    {"Code", [](ModelParams &mp) { return Field(mp.code); }, NUCLEOTIDE, nullptr, TokenBit(TK_NAME),
     "%s   Invalid genetic code argument\n", "%s   Setting Code to %s\n", "%s   Setting Code to %s for partition %d\n",
     ApplyGeneticCode, nullptr},
    {"Ploidy", [](ModelParams &mp) { return Field(mp.ploidy); }, NUCLEOTIDE, nullptr, TokenBit(TK_NAME),
     "%s   Invalid ploidy level argument\n", "%s   Setting ploidy level to %s\n",
     "%s   Setting ploidy level to %s for partition %d\n", nullptr, nullptr},
    {"Omegavar", [](ModelParams &mp) { return Field(mp.omegavar); }, NUCLEOTIDE, nullptr, TokenBit(TK_NAME),
     "%s   Invalid omega variation argument\n", "%s   Setting Omegavar to %s\n",
     "%s   Setting Omegavar to %s for partition %d\n", nullptr, nullptr},
    {"Rates", [](ModelParams &mp) { return Field(mp.rates); }, DISCRETE, RatesTypes, TokenBit(TK_NAME),
     "%s   Invalid Rates argument\n", "%s   Setting Rates to %s\n", "%s   Setting Rates to %s for partition %d\n",
     nullptr, nullptr},
    {"Covarion", [](ModelParams &mp) { return Field(mp.covarion); }, NUC_OR_PROTEIN, nullptr, TokenBit(TK_NAME),
     "%s   Invalid Rates argument\n", "%s   Setting Covarion to %s\n",
     "%s   Setting Covarion to %s for partition %d\n", nullptr, nullptr},
    {"Coding", [](ModelParams &mp) { return Field(mp.coding); }, BINARY_OR_STANDARD, nullptr, TokenBit(TK_NAME),
     "%s   Invalid argument for missing patterns\n", "%s   Setting Coding to %s\n",
     "%s   Setting Coding to %s for partition %d\n", nullptr, nullptr},
    {"Parsmodel", [](ModelParams &mp) { return Field(mp.parsmodel); }, ANY_TYPE, nullptr, TokenBit(TK_NAME),
     "%s   Invalid argument for using (so-called) parsimony model\n", "%s   Setting Parsmodel to %s\n",
     "%s   Setting Parsmodel to %s for partition %d\n", nullptr, nullptr},
    {"Augment", [](ModelParams &mp) { return Field(mp.augment); }, DISCRETE, nullptr, TokenBit(TK_NAME),
     "%s   Invalid argument for data augmentation\n", "%s   Setting Augmentdata to %s\n",
     "%s   Setting Augmentdata to %s for partition %d\n", nullptr, nullptr},
};

// An lset parameter whose value is a number of categories, from 2 to 19.
struct LsetCountRow {
    const char *parmName;
    int ModelParams::*field;
    int types;
    const char *invalid;     // with the limit, 20
    const char *shortForm;   // with the number
    const char *longForm;    // with the number and the partition number
};

const LsetCountRow lsetCountRows[] = {
    {"Ngammacat", &ModelParams::ngammacat, DISCRETE, "%s   Invalid Ngammacat argument (should be between 2 and %d)\n",
     "%s   Setting Ngammacat to %d\n", "%s   Setting Ngammacat to %d for partition %d\n"},
    {"Nbetacat", &ModelParams::nbetacat, BINARY_OR_STANDARD,
     "%s   Invalid Nbetacat argument (should be between 2 and %d)\n", "%s   Setting Nbetacat to %d\n",
     "%s   Setting Nbetacat to %d for partition %d\n"},
};

int SetLsetWord(const LsetWordRow &row, const char *tkn)
{
    if (IsEqualsCall()) {
        expectedKinds = row.valueKinds;
        return 0;
    }
    if (!IsValueCall())
        return 1;
    char word[CMD_STRING_LENGTH];
    // Matching comes before anything is written, so an invalid value leaves every division as it
    // was.
    if (MatchParameterValue(tkn, word)) {
        LogPrint(row.invalid, indent);
        return 1;
    }
    // The types can depend on the matched word, so they are chosen only after matching. Where
    // typesOf is set, as for Rates, types is ignored.
    const int types = row.typesOf != nullptr ? row.typesOf(word) : row.types;
    // Counted so that the closing message is left out when no division was both selected and of a
    // fitting type. Writing nothing is not an error: Nst on data without nucleotide divisions
    // returns 0 and prints nothing.
    int numWritten = 0;
    for (int i = 0; i < NumDivisionsInUse(); i++) {
        if (!IsWritten(i, types))
            continue;
        WordField field = row.field(modelParams[i]);
        CopyWord(field.text, field.size, word);
        if (row.afterWrite != nullptr)
            row.afterWrite(i);
        numWritten++;
        if (IsShortForm())
            LogPrint(row.shortForm, indent, word);
        else
            LogPrint(row.longForm, indent, word, i + 1);
    }
    if (numWritten > 0 && row.afterAll != nullptr)
        LogPrint(row.afterAll, indent);
    ExpectNextParameter();
    return 0;
}

int SetLsetCount(const LsetCountRow &row, const char *tkn)
{
    if (IsEqualsCall()) {
        expectedKinds = TokenBit(TK_NUMBER);
        return 0;
    }
    if (expectedKinds != TokenBit(TK_NUMBER))
        return 1;
    int n;
    if (ReadInt(tkn, &n))
        return 1;
    if (n < 2 || n >= 20) {
        LogPrint(row.invalid, indent, 20);
        return 1;
    }
    for (int i = 0; i < NumDivisionsInUse(); i++) {
        if (!IsWritten(i, row.types))
            continue;
        // The dot binds tighter than the member pointer operator, so this picks the int member
        // named by row.field in division i.
        modelParams[i].*row.field = n;
        if (IsShortForm())
            LogPrint(row.shortForm, indent, n);
        else
            LogPrint(row.longForm, indent, n, i + 1);
    }
    ExpectNextParameter();
    return 0;
}

}  // namespace

int DoLsetParm(const char *parmName, const char *tkn)
{
    if (!isMatrixDefined) {
        LogPrint("%s   A matrix must be specified before the model can be defined\n", indent);
        return 1;
    }
    // Starting with no selection keeps the Applyto of a previous command from limiting this one.
    // The flag is then cleared so that later tokens of this command keep what Applyto selects.
    if (isNewCommand == 1) {
        for (int i = 0; i < MAX_NUM_DIVS; i++)
            activeParts[i] = 0;
        isNewCommand = 0;
    }
    // Every parameter begins the same way, so its name is not checked here; an unknown name is
    // refused at the next token by the return at the end.
    if (expectedKinds == TokenBit(TK_PARAMETER)) {
        expectedKinds = TokenBit(TK_EQUALS);
        return 0;
    }

    if (!strcmp(parmName, "Applyto")) {
        if (IsEqualsCall()) {
            expectedKinds = TokenBit(TK_LPAREN);
            return 0;
        }
        return ReadPartitionList(tkn, activeParts);
    }
    // No value of Aamodel is accepted: the call for "=" prints the hint and fails.
    if (!strcmp(parmName, "Aamodel")) {
        if (IsEqualsCall()) {
            LogPrint("%s   Aamodel argument for lset deprecated.\n", indent);
            LogPrint("%s   Use 'prset aamodelpr=fixed(<aamodel>)' instead.\n", indent);
        }
        return 1;
    }
    for (const LsetWordRow &row : lsetWordRows)
        if (!strcmp(parmName, row.parmName))
            return SetLsetWord(row, tkn);
    for (const LsetCountRow &row : lsetCountRows)
        if (!strcmp(parmName, row.parmName))
            return SetLsetCount(row, tkn);
    return 1;
}

// The settings were already written while the parameters were read, so this only reports. A
// selection of none and a selection of every division both read as "all": of 4 divisions, 2
// selected are listed by number, while 0 or 4 give the message about all applicable partitions.
int DoLset()
{
    const int n = numCurrentDivisions;
    const int k = NumActiveParts();

    if (n == 1) {
        LogPrint("%s   Successfully set likelihood model parameters\n", indent);
    } else if (k > 0 && k < n) {
        LogPrint("%s   Successfully set likelihood model parameters to\n", indent);
        PrintSelectedPartitions();
    } else {
        LogPrint("%s   Successfully set likelihood model parameters to all\n", indent);
        LogPrint("%s   applicable data partitions \n", indent);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Report
// ---------------------------------------------------------------------------

namespace {

// A report parameter that sets the format of a parameter's samples.
struct ReportFormatRow {
    const char *parmName;
    WordField (*field)(ModelParams &mp);
    int types;
    int minDivisions;        // written only when there are at least this many divisions
    const char *invalid;     // the value matches no word
    // Ratemult can do without a short form: IsShortForm needs exactly one division, and its
    // minDivisions of 2 rules that out.
    const char *shortForm;   // with the word; or none, when the long form is always used
    const char *longForm;    // with the word and the partition number
};

const ReportFormatRow reportFormatRows[] = {
    {"Tratio", [](ModelParams &mp) { return Field(mp.tratioFormat); }, NUCLEOTIDE, 1,
     "%s   Invalid transition/transversion rate ratio (tratio) format \n",
     "%s   Setting transition/transversion rate ratio (tratio) format to %s\n",
     "%s   Setting transition/transversion rate ratio (tratio) format to %s for partition %d\n"},
    {"Revmat", [](ModelParams &mp) { return Field(mp.revmatFormat); }, NUCLEOTIDE, 1,
     "%s   Invalid reversible rate matrix (revmat) format \n",
     "%s   Setting reversible rate matrix (revmat) format to %s\n",
     "%s   Setting reversible rate matrix (revmat) format to %s for partition %d\n"},
    // A rate multiplier exists only with two or more divisions.
    {"Ratemult", [](ModelParams &mp) { return Field(mp.ratemultFormat); }, ANY_TYPE, 2,
     "%s   Invalid rate multiplier (ratemult) format \n", nullptr,
     "%s   Setting rate multiplier (ratemult) format to %s for partition %d\n"},
};

// A report parameter that switches the reporting of something on or off.
struct ReportSwitchRow {
    const char *parmName;
    WordField (*field)(ModelParams &mp);
    const char *invalid;
    const char *yesShort, *noShort;   // without a partition number
    const char *yesLong, *noLong;     // with the partition number
};

const ReportSwitchRow reportSwitchRows[] = {
    {"Ancstates", [](ModelParams &mp) { return Field(mp.ancstates); }, "%s   Invalid ancstates option\n",
     "%s   Reporting ancestral states (if applicable)\n", "%s   Not reporting ancestral states\n",
     "%s   Reporting ancestral states for partition %d (if applicable)\n",
     "%s   Not reporting ancestral states for partition %d\n"},
    {"Siterates", [](ModelParams &mp) { return Field(mp.siterates); }, "%s   Invalid siterates option\n",
     "%s   Reporting site rates (if applicable)\n", "%s   Not reporting site rates\n",
     "%s   Reporting site rates for partition %d (if applicable)\n",
     "%s   Not reporting site rates for partition %d\n"},
    {"Possel", [](ModelParams &mp) { return Field(mp.possel); }, "%s   Invalid inferpossel option\n",
     "%s   Reporting positive selection (if applicable)\n", "%s   Not reporting positive selection\n",
     "%s   Reporting positive selection for partition %d (if applicable)\n",
     "%s   Not reporting positive selection for partition %d\n"},
};

int SetReportFormat(const ReportFormatRow &row, const char *tkn)
{
    char word[CMD_STRING_LENGTH];
    if (MatchParameterValue(tkn, word)) {
        LogPrint(row.invalid, indent);
        return 1;
    }
    // Checked after matching, so a wrong word is refused even with too few divisions, while a
    // valid one is accepted without effect or message.
    if (numCurrentDivisions < row.minDivisions)
        return 0;
    for (int i = 0; i < NumDivisionsInUse(); i++) {
        if (!IsWritten(i, row.types))
            continue;
        WordField field = row.field(modelParams[i]);
        CopyWord(field.text, field.size, word);
        if (row.shortForm != nullptr && IsShortForm())
            LogPrint(row.shortForm, indent, word);
        else
            LogPrint(row.longForm, indent, word, i + 1);
    }
    return 0;
}

int SetReportSwitch(const ReportSwitchRow &row, const char *tkn)
{
    char word[CMD_STRING_LENGTH];
    if (MatchParameterValue(tkn, word)) {
        LogPrint(row.invalid, indent);
        return 1;
    }
    // Only the message depends on this; the field gets the matched word itself. A word other than
    // "Yes" gives the "Not reporting" text.
    const bool yes = !strcmp(word, "Yes");
    for (int i = 0; i < NumDivisionsInUse(); i++) {
        if (!IsWritten(i, ANY_TYPE))
            continue;
        WordField field = row.field(modelParams[i]);
        CopyWord(field.text, field.size, word);
        if (IsShortForm())
            LogPrint(yes ? row.yesShort : row.noShort, indent);
        else
            LogPrint(yes ? row.yesLong : row.noLong, indent, i + 1);
    }
    return 0;
}

}  // namespace

int DoReportParm(const char *parmName, const char *tkn)
{
    if (!isMatrixDefined) {
        LogPrint("%s   A matrix must be specified before the report settings can be altered\n", indent);
        return 1;
    }
    // Report uses the same activeParts as lset, so a selection left by an earlier lset must be
    // cleared too.
    if (isNewCommand == 1) {
        for (int i = 0; i < MAX_NUM_DIVS; i++)
            activeParts[i] = 0;
        isNewCommand = 0;
    }
    if (expectedKinds == TokenBit(TK_PARAMETER)) {
        expectedKinds = TokenBit(TK_EQUALS);
        return 0;
    }

    if (!strcmp(parmName, "Applyto")) {
        if (IsEqualsCall()) {
            expectedKinds = TokenBit(TK_LPAREN);
            return 0;
        }
        return ReadPartitionList(tkn, activeParts);
    }

    // Every other parameter takes one word of its value list.
    if (IsEqualsCall()) {
        expectedKinds = TokenBit(TK_NAME);
        return 0;
    }
    if (expectedKinds != TokenBit(TK_NAME))
        return 1;

    // Stays -1 when neither table has the name, so an unknown parameter is refused in the same way
    // as a failed value. The names in the two tables all differ, so at most one row runs.
    int result = -1;
    for (const ReportFormatRow &row : reportFormatRows)
        if (!strcmp(parmName, row.parmName))
            result = SetReportFormat(row, tkn);
    for (const ReportSwitchRow &row : reportSwitchRows)
        if (!strcmp(parmName, row.parmName))
            result = SetReportSwitch(row, tkn);
    if (result != 0)
        return 1;
    ExpectNextParameter();
    return 0;
}

// Nothing is left to do at the end of the command, since each format and switch was stored when
// its value was read.
int DoReport()
{
    return 0;
}
