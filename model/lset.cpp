// The partition selection of the model commands, and the lset and report
// commands, which write the likelihood model and the report formats into the
// model settings of the selected partitions.
#include "model/model.h"

#include <cstring>

int activeParts[MAX_NUM_DIVS];
int partFrom = -1, partTo = -1, partFoundDash = 0, partFoundComma = 0;

// ---------------------------------------------------------------------------
// Partition lists
// ---------------------------------------------------------------------------

int NumDivisionsInUse()
{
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
    for (int p = from; p <= to; p++)
        if (p >= 1 && p <= MAX_NUM_DIVS)
            selection[p - 1] = 1;
}

int ReadPartitionList(const char *tkn, int *selection)
{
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
    if (dataType < 0 || dataType > CONTINUOUS || (typeMask & TypeBit(dataType)) == 0)
        return false;
    return activeParts[i] == 1 || NumActiveParts() == 0;
}

// The message of a write has no partition number only when nothing is
// selected and there is one division.
bool IsShortForm()
{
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

int DoLsetParm(const char *parmName, const char *tkn)
{
    char word[CMD_STRING_LENGTH];
    int n = 0;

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
    const int nDivs = NumDivisionsInUse();

    if (!strcmp(parmName, "Applyto")) {
        if (IsEqualsCall()) {
            expectedKinds = TokenBit(TK_LPAREN);
            return 0;
        }
        return ReadPartitionList(tkn, activeParts);
    }

    if (!strcmp(parmName, "Aamodel")) {
        if (IsEqualsCall()) {
            LogPrint("%s   Aamodel argument for lset deprecated.\n", indent);
            LogPrint("%s   Use 'prset aamodelpr=fixed(<aamodel>)' instead.\n", indent);
        }
        return 1;
    }

    if (!strcmp(parmName, "Nucmodel")) {
        if (IsEqualsCall()) {
            expectedKinds = TokenBit(TK_NAME);
            return 0;
        }
        if (!IsValueCall())
            return 1;
        if (MatchParameterValue(tkn, word)) {
            LogPrint("%s   Invalid DNA substitution model\n", indent);
            return 1;
        }
        int numWritten = 0;
        for (int i = 0; i < nDivs; i++) {
            if (!IsWritten(i, NUCLEOTIDE))
                continue;
            ModelParams *mp = &modelParams[i];
            CopyWord(mp->nucmodel, sizeof mp->nucmodel, word);
            mp->numModelStates = NumModelStates(i);
            // The state frequency prior returns to its default.
            CopyWord(mp->statefreqpr, sizeof mp->statefreqpr, "Dirichlet");
            CopyWord(mp->statefreqFixedType, sizeof mp->statefreqFixedType, "Equal");
            for (int j = 0; j < 200; j++) {
                mp->statefreqFixed[j] = 0.0;
                mp->statefreqDirichlet[j] = 1.0;
            }
            numWritten++;
            if (IsShortForm())
                LogPrint("%s   Setting Nucmodel to %s\n", indent, word);
            else
                LogPrint("%s   Setting Nucmodel to %s for partition %d\n", indent, word, i + 1);
        }
        if (numWritten > 0)
            LogPrint("%s   Set state frequency prior to default\n", indent);
        ExpectNextParameter();
        return 0;
    }

    if (!strcmp(parmName, "Nst")) {
        if (IsEqualsCall()) {
            expectedKinds = TokenBit(TK_NAME) | TokenBit(TK_NUMBER);
            return 0;
        }
        if (!IsValueCall())
            return 1;
        if (MatchParameterValue(tkn, word)) {
            LogPrint("%s   Invalid Nst argument\n", indent);
            return 1;
        }
        for (int i = 0; i < nDivs; i++) {
            if (!IsWritten(i, NUCLEOTIDE))
                continue;
            CopyWord(modelParams[i].nst, sizeof modelParams[i].nst, word);
            if (IsShortForm())
                LogPrint("%s   Setting Nst to %s\n", indent, word);
            else
                LogPrint("%s   Setting Nst to %s for partition %d\n", indent, word, i + 1);
        }
        ExpectNextParameter();
        return 0;
    }

    if (!strcmp(parmName, "Code")) {
        if (IsEqualsCall()) {
            expectedKinds = TokenBit(TK_NAME);
            return 0;
        }
        if (!IsValueCall())
            return 1;
        if (MatchParameterValue(tkn, word)) {
            LogPrint("%s   Invalid genetic code argument\n", indent);
            return 1;
        }
        for (int i = 0; i < nDivs; i++) {
            if (!IsWritten(i, NUCLEOTIDE))
                continue;
            CopyWord(modelParams[i].code, sizeof modelParams[i].code, word);
            SetGeneticCode(i);
            modelParams[i].numModelStates = NumModelStates(i);
            if (IsShortForm())
                LogPrint("%s   Setting Code to %s\n", indent, word);
            else
                LogPrint("%s   Setting Code to %s for partition %d\n", indent, word, i + 1);
        }
        ExpectNextParameter();
        return 0;
    }

    if (!strcmp(parmName, "Ploidy")) {
        if (IsEqualsCall()) {
            expectedKinds = TokenBit(TK_NAME);
            return 0;
        }
        if (!IsValueCall())
            return 1;
        if (MatchParameterValue(tkn, word)) {
            LogPrint("%s   Invalid ploidy level argument\n", indent);
            return 1;
        }
        for (int i = 0; i < nDivs; i++) {
            if (!IsWritten(i, NUCLEOTIDE))
                continue;
            CopyWord(modelParams[i].ploidy, sizeof modelParams[i].ploidy, word);
            if (IsShortForm())
                LogPrint("%s   Setting ploidy level to %s\n", indent, word);
            else
                LogPrint("%s   Setting ploidy level to %s for partition %d\n", indent, word, i + 1);
        }
        ExpectNextParameter();
        return 0;
    }

    if (!strcmp(parmName, "Omegavar")) {
        if (IsEqualsCall()) {
            expectedKinds = TokenBit(TK_NAME);
            return 0;
        }
        if (!IsValueCall())
            return 1;
        if (MatchParameterValue(tkn, word)) {
            LogPrint("%s   Invalid omega variation argument\n", indent);
            return 1;
        }
        for (int i = 0; i < nDivs; i++) {
            if (!IsWritten(i, NUCLEOTIDE))
                continue;
            CopyWord(modelParams[i].omegavar, sizeof modelParams[i].omegavar, word);
            if (IsShortForm())
                LogPrint("%s   Setting Omegavar to %s\n", indent, word);
            else
                LogPrint("%s   Setting Omegavar to %s for partition %d\n", indent, word, i + 1);
        }
        ExpectNextParameter();
        return 0;
    }

    if (!strcmp(parmName, "Rates")) {
        if (IsEqualsCall()) {
            expectedKinds = TokenBit(TK_NAME);
            return 0;
        }
        if (!IsValueCall())
            return 1;
        if (MatchParameterValue(tkn, word)) {
            LogPrint("%s   Invalid Rates argument\n", indent);
            return 1;
        }
        int types = DISCRETE;
        if (!strcmp(word, "Adgamma") || !strcmp(word, "Propinv") || !strcmp(word, "Invgamma"))
            types = NUC_OR_PROTEIN;
        for (int i = 0; i < nDivs; i++) {
            if (!IsWritten(i, types))
                continue;
            CopyWord(modelParams[i].rates, sizeof modelParams[i].rates, word);
            if (IsShortForm())
                LogPrint("%s   Setting Rates to %s\n", indent, word);
            else
                LogPrint("%s   Setting Rates to %s for partition %d\n", indent, word, i + 1);
        }
        ExpectNextParameter();
        return 0;
    }

    if (!strcmp(parmName, "Covarion")) {
        if (IsEqualsCall()) {
            expectedKinds = TokenBit(TK_NAME);
            return 0;
        }
        if (!IsValueCall())
            return 1;
        if (MatchParameterValue(tkn, word)) {
            LogPrint("%s   Invalid Rates argument\n", indent);
            return 1;
        }
        for (int i = 0; i < nDivs; i++) {
            if (!IsWritten(i, NUC_OR_PROTEIN))
                continue;
            CopyWord(modelParams[i].covarion, sizeof modelParams[i].covarion, word);
            if (IsShortForm())
                LogPrint("%s   Setting Covarion to %s\n", indent, word);
            else
                LogPrint("%s   Setting Covarion to %s for partition %d\n", indent, word, i + 1);
        }
        ExpectNextParameter();
        return 0;
    }

    if (!strcmp(parmName, "Coding")) {
        if (IsEqualsCall()) {
            expectedKinds = TokenBit(TK_NAME);
            return 0;
        }
        if (!IsValueCall())
            return 1;
        if (MatchParameterValue(tkn, word)) {
            LogPrint("%s   Invalid argument for missing patterns\n", indent);
            return 1;
        }
        for (int i = 0; i < nDivs; i++) {
            if (!IsWritten(i, BINARY_OR_STANDARD))
                continue;
            CopyWord(modelParams[i].coding, sizeof modelParams[i].coding, word);
            if (IsShortForm())
                LogPrint("%s   Setting Coding to %s\n", indent, word);
            else
                LogPrint("%s   Setting Coding to %s for partition %d\n", indent, word, i + 1);
        }
        ExpectNextParameter();
        return 0;
    }

    if (!strcmp(parmName, "Parsmodel")) {
        if (IsEqualsCall()) {
            expectedKinds = TokenBit(TK_NAME);
            return 0;
        }
        if (!IsValueCall())
            return 1;
        if (MatchParameterValue(tkn, word)) {
            LogPrint("%s   Invalid argument for using (so-called) parsimony model\n", indent);
            return 1;
        }
        for (int i = 0; i < nDivs; i++) {
            if (!IsWritten(i, ANY_TYPE))
                continue;
            CopyWord(modelParams[i].parsmodel, sizeof modelParams[i].parsmodel, word);
            if (IsShortForm())
                LogPrint("%s   Setting Parsmodel to %s\n", indent, word);
            else
                LogPrint("%s   Setting Parsmodel to %s for partition %d\n", indent, word, i + 1);
        }
        ExpectNextParameter();
        return 0;
    }

    if (!strcmp(parmName, "Augment")) {
        if (IsEqualsCall()) {
            expectedKinds = TokenBit(TK_NAME);
            return 0;
        }
        if (!IsValueCall())
            return 1;
        if (MatchParameterValue(tkn, word)) {
            LogPrint("%s   Invalid argument for data augmentation\n", indent);
            return 1;
        }
        for (int i = 0; i < nDivs; i++) {
            if (!IsWritten(i, DISCRETE))
                continue;
            CopyWord(modelParams[i].augment, sizeof modelParams[i].augment, word);
            if (IsShortForm())
                LogPrint("%s   Setting Augmentdata to %s\n", indent, word);
            else
                LogPrint("%s   Setting Augmentdata to %s for partition %d\n", indent, word, i + 1);
        }
        ExpectNextParameter();
        return 0;
    }

    if (!strcmp(parmName, "Ngammacat")) {
        if (IsEqualsCall()) {
            expectedKinds = TokenBit(TK_NUMBER);
            return 0;
        }
        if (expectedKinds != TokenBit(TK_NUMBER))
            return 1;
        if (ReadInt(tkn, &n))
            return 1;
        if (n < 2 || n >= 20) {
            LogPrint("%s   Invalid Ngammacat argument (should be between 2 and %d)\n", indent, 20);
            return 1;
        }
        for (int i = 0; i < nDivs; i++) {
            if (!IsWritten(i, DISCRETE))
                continue;
            modelParams[i].ngammacat = n;
            if (IsShortForm())
                LogPrint("%s   Setting Ngammacat to %d\n", indent, n);
            else
                LogPrint("%s   Setting Ngammacat to %d for partition %d\n", indent, n, i + 1);
        }
        ExpectNextParameter();
        return 0;
    }

    if (!strcmp(parmName, "Nbetacat")) {
        if (IsEqualsCall()) {
            expectedKinds = TokenBit(TK_NUMBER);
            return 0;
        }
        if (expectedKinds != TokenBit(TK_NUMBER))
            return 1;
        if (ReadInt(tkn, &n))
            return 1;
        if (n < 2 || n >= 20) {
            LogPrint("%s   Invalid Nbetacat argument (should be between 2 and %d)\n", indent, 20);
            return 1;
        }
        for (int i = 0; i < nDivs; i++) {
            if (!IsWritten(i, BINARY_OR_STANDARD))
                continue;
            modelParams[i].nbetacat = n;
            if (IsShortForm())
                LogPrint("%s   Setting Nbetacat to %d\n", indent, n);
            else
                LogPrint("%s   Setting Nbetacat to %d for partition %d\n", indent, n, i + 1);
        }
        ExpectNextParameter();
        return 0;
    }

    return 1;
}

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

int DoReportParm(const char *parmName, const char *tkn)
{
    char word[CMD_STRING_LENGTH];

    if (!isMatrixDefined) {
        LogPrint("%s   A matrix must be specified before the report settings can be altered\n", indent);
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
    const int nDivs = NumDivisionsInUse();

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

    if (!strcmp(parmName, "Tratio")) {
        if (MatchParameterValue(tkn, word)) {
            LogPrint("%s   Invalid transition/transversion rate ratio (tratio) format \n", indent);
            return 1;
        }
        for (int i = 0; i < nDivs; i++) {
            if (!IsWritten(i, NUCLEOTIDE))
                continue;
            CopyWord(modelParams[i].tratioFormat, sizeof modelParams[i].tratioFormat, word);
            if (IsShortForm())
                LogPrint("%s   Setting transition/transversion rate ratio (tratio) format to %s\n", indent, word);
            else
                LogPrint("%s   Setting transition/transversion rate ratio (tratio) format to %s for partition %d\n",
                         indent, word, i + 1);
        }
    } else if (!strcmp(parmName, "Revmat")) {
        if (MatchParameterValue(tkn, word)) {
            LogPrint("%s   Invalid reversible rate matrix (revmat) format \n", indent);
            return 1;
        }
        for (int i = 0; i < nDivs; i++) {
            if (!IsWritten(i, NUCLEOTIDE))
                continue;
            CopyWord(modelParams[i].revmatFormat, sizeof modelParams[i].revmatFormat, word);
            if (IsShortForm())
                LogPrint("%s   Setting reversible rate matrix (revmat) format to %s\n", indent, word);
            else
                LogPrint("%s   Setting reversible rate matrix (revmat) format to %s for partition %d\n", indent,
                         word, i + 1);
        }
    } else if (!strcmp(parmName, "Ratemult")) {
        if (MatchParameterValue(tkn, word)) {
            LogPrint("%s   Invalid rate multiplier (ratemult) format \n", indent);
            return 1;
        }
        // A rate multiplier exists only with two or more divisions.
        if (numCurrentDivisions >= 2) {
            for (int i = 0; i < nDivs; i++) {
                if (!IsWritten(i, ANY_TYPE))
                    continue;
                CopyWord(modelParams[i].ratemultFormat, sizeof modelParams[i].ratemultFormat, word);
                LogPrint("%s   Setting rate multiplier (ratemult) format to %s for partition %d\n", indent, word,
                         i + 1);
            }
        }
    } else if (!strcmp(parmName, "Ancstates")) {
        if (MatchParameterValue(tkn, word)) {
            LogPrint("%s   Invalid ancstates option\n", indent);
            return 1;
        }
        for (int i = 0; i < nDivs; i++) {
            if (!IsWritten(i, ANY_TYPE))
                continue;
            CopyWord(modelParams[i].ancstates, sizeof modelParams[i].ancstates, word);
            bool yes = !strcmp(word, "Yes");
            if (IsShortForm()) {
                if (yes)
                    LogPrint("%s   Reporting ancestral states (if applicable)\n", indent);
                else
                    LogPrint("%s   Not reporting ancestral states\n", indent);
            } else {
                if (yes)
                    LogPrint("%s   Reporting ancestral states for partition %d (if applicable)\n", indent, i + 1);
                else
                    LogPrint("%s   Not reporting ancestral states for partition %d\n", indent, i + 1);
            }
        }
    } else if (!strcmp(parmName, "Siterates")) {
        if (MatchParameterValue(tkn, word)) {
            LogPrint("%s   Invalid siterates option\n", indent);
            return 1;
        }
        for (int i = 0; i < nDivs; i++) {
            if (!IsWritten(i, ANY_TYPE))
                continue;
            CopyWord(modelParams[i].siterates, sizeof modelParams[i].siterates, word);
            bool yes = !strcmp(word, "Yes");
            if (IsShortForm()) {
                if (yes)
                    LogPrint("%s   Reporting site rates (if applicable)\n", indent);
                else
                    LogPrint("%s   Not reporting site rates\n", indent);
            } else {
                if (yes)
                    LogPrint("%s   Reporting site rates for partition %d (if applicable)\n", indent, i + 1);
                else
                    LogPrint("%s   Not reporting site rates for partition %d\n", indent, i + 1);
            }
        }
    } else if (!strcmp(parmName, "Possel")) {
        if (MatchParameterValue(tkn, word)) {
            LogPrint("%s   Invalid inferpossel option\n", indent);
            return 1;
        }
        for (int i = 0; i < nDivs; i++) {
            if (!IsWritten(i, ANY_TYPE))
                continue;
            CopyWord(modelParams[i].possel, sizeof modelParams[i].possel, word);
            bool yes = !strcmp(word, "Yes");
            if (IsShortForm()) {
                if (yes)
                    LogPrint("%s   Reporting positive selection (if applicable)\n", indent);
                else
                    LogPrint("%s   Not reporting positive selection\n", indent);
            } else {
                if (yes)
                    LogPrint("%s   Reporting positive selection for partition %d (if applicable)\n", indent, i + 1);
                else
                    LogPrint("%s   Not reporting positive selection for partition %d\n", indent, i + 1);
            }
        }
    } else {
        return 1;
    }
    ExpectNextParameter();
    return 0;
}

int DoReport()
{
    return 0;
}
