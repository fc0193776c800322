// The prset parameters whose lists follow the partitions rather than the
// prior: the state frequencies (as many numbers as the partition has
// states), the rate multipliers (one number per selected partition) and the
// amino-acid model (a fixed model, or a mixture of ten with prior weights).
#include "model/model.h"
#include "numeric/numeric.h"

#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------
// Statefreqpr
// ---------------------------------------------------------------------------

// The numbers of partition i, "%1.2lf" each, "," between them, then ")" and
// the end of the setting message.
static void PrintFrequencyList(const double *x, int count, int i)
{
    // The closing parenthesis is printed together with the last number, so count must be at least
    // 1. Both calls below are made only after s >= 1 has been checked.
    for (int k = 0; k < count; k++) {
        LogPrint("%1.2lf", x[k]);
        LogPrint(k + 1 < count ? "," : ")");
    }
    PrintPartitionEnd(i);
}

// Takes the setting one token per call, and expectedKinds carries the state from one call to the
// next. Each branch compares it with a single bit although some steps allow two kinds, so it must
// be narrowed to the kind of the current token before the call. Returns 0 when the token is
// accepted and 1 on an error. The numbers are gathered in listValues and reach the partitions only
// at the closing parenthesis.
int SetStateFreqPrior(const char *tkn)
{
    if (expectedKinds == TokenBit(TK_EQUALS)) {
        expectedKinds = TokenBit(TK_NAME);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NAME)) {
        // The kinds of fixed frequencies are recognised wherever a name
        // comes, in the place of the prior's word too.
        static const char *const fixedTypes[] = {"Equal", "Empirical", nullptr};
        // A kind of fixed frequencies completes the argument, so only the closing parenthesis may
        // follow. It has to be tried before the prior words, because MatchParameterValue below
        // turns an unmatched word into an error.
        if (const char *fixedType = NamedWord(tkn, fixedTypes)) {
            WritePriorWord(&ModelParams::statefreqFixedType, DISCRETE, fixedType);
            expectedKinds = TokenBit(TK_RPAREN);
            return 0;
        }
        char word[CMD_STRING_LENGTH];
        if (MatchParameterValue(tkn, word)) {
            LogPrint("%s   Invalid Statefreqpr argument\n", indent);
            return 1;
        }
        WritePriorWord(&ModelParams::statefreqpr, DISCRETE, word);
        expectedKinds = TokenBit(TK_LPAREN);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_LPAREN)) {
        // Emptying the list here lets the closing parenthesis tell "Fixed(Equal)", with a count of
        // 0, from a list of numbers.
        numListValues = 0;
        expectedKinds = TokenBit(TK_NUMBER) | TokenBit(TK_NAME);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NUMBER)) {
        double v;
        if (ReadDouble(tkn, &v))
            return 1;
        // Tested before the store, so listValues is never written past its end. Whether the count
        // suits a partition cannot be judged yet, because the number of states may differ between
        // partitions.
        if (numListValues >= MAX_LIST_VALUES) {
            LogPrint("%s   Too many state frequencies (at most %d can be given)\n", indent, MAX_LIST_VALUES);
            return 1;
        }
        listValues[numListValues++] = v;
        // A number inside "Fixed(...)" replaces the named kinds Equal and Empirical by User.
        // Partitions under a Dirichlet prior keep the kind they had.
        for (int i = 0; i < NumDivisionsInUse(); i++)
            if (IsWritten(i, DISCRETE) && !strcmp(modelParams[i].statefreqpr, "Fixed"))
                (void)CopyBounded(modelParams[i].statefreqFixedType, sizeof modelParams[i].statefreqFixedType, "User");
        expectedKinds = TokenBit(TK_COMMA) | TokenBit(TK_RPAREN);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_COMMA)) {
        expectedKinds = TokenBit(TK_NUMBER);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_RPAREN)) {
        // The same list is applied to each written partition, and that partition's own prior word
        // and number of states decide how it is read. Four numbers therefore suit a partition with
        // 4 states but are refused for one with 20.
        const int c = numListValues;
        for (int i = 0; i < NumDivisionsInUse(); i++) {
            if (!IsWritten(i, DISCRETE))
                continue;
            ModelParams *mp = &modelParams[i];
            const int s = NumModelStates(i);
            if (!strcmp(mp->statefreqpr, "Dirichlet")) {
                // A Dirichlet prior takes either one number for all states or exactly one per
                // state. The limits on s also keep the loop below within listValues.
                if (s < 1 || s > MAX_LIST_VALUES || (c != 1 && c != s)) {
                    LogPrint("%s   Found %d dirichlet parameters but expecting %d\n", indent, c, s);
                    return 1;
                }
                // A single number is the total, shared out evenly: "Dirichlet(4)" with 4 states
                // gives 1.00 for each state, and with 20 states 0.20.
                for (int k = 0; k < s; k++)
                    mp->statefreqDirichlet[k] = c == 1 ? listValues[0] / s : listValues[k];
                mp->statefreqCount = s;
                LogPrint("%s   Setting Statefreqpr to Dirichlet(", indent);
                PrintFrequencyList(mp->statefreqDirichlet, s, i);
            } else if (c == 0) {
                // No numbers were given, so a name stood between the parentheses. It was stored
                // when that name was read, and only the message is left to do.
                if (!strcmp(mp->statefreqFixedType, "Empirical"))
                    LogPrint("%s   Setting Statefreqpr to Fixed(Empirical)", indent);
                else
                    LogPrint("%s   Setting Statefreqpr to Fixed(Equal)", indent);
                PrintPartitionEnd(i);
            } else if (s >= 1 && s <= MAX_LIST_VALUES && c == s) {
                // Fixed frequencies need one number per state, since a single number is not spread
                // as it is for Dirichlet. They must add up to 1 within 0.001: three values of
                // 0.3333 pass with 0.9999, three of 0.33 fail with 0.99. The values are stored as
                // typed, without rescaling.
                double sum = 0.0;
                for (int k = 0; k < s; k++)
                    sum += listValues[k];
                if (!AreDoublesEqual(sum, 1.0, 0.001)) {
                    LogPrint("%s   State frequencies do not sum to 1.0\n", indent);
                    return 1;
                }
                (void)CopyBounded(mp->statefreqFixedType, sizeof mp->statefreqFixedType, "User");
                for (int k = 0; k < s; k++)
                    mp->statefreqFixed[k] = listValues[k];
                LogPrint("%s   Setting Statefreqpr to Fixed(", indent);
                PrintFrequencyList(mp->statefreqFixed, s, i);
            } else {
                LogPrint("%s   Found %d state frequencies but expecting %d\n", indent, c, s);
                return 1;
            }
        }
        ExpectParameterOrEnd();
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Ratepr
// ---------------------------------------------------------------------------

// Whether partition i is selected (with nothing selected, every partition).
static bool IsSelected(int i)
{
    return activeParts[i] == 1 || NumActiveParts() == 0;
}

// The first selected partition that has not taken its number; -1 for none.
static int NextRatePartition()
{
    // Reads numPriorValues as a mark for "has its number", so the answer moves on only after the
    // caller has set the mark of the partition returned.
    for (int i = 0; i < NumDivisionsInUse(); i++)
        if (IsSelected(i) && numPriorValues[i] == 0)
            return i;
    return -1;
}

// Unlike the frequencies, each number belongs to a different partition. The prior word clears the
// marks in numPriorValues, every number goes to the first selected partition still without a mark,
// and the closing parenthesis reports the marked ones. With partitions 1 and 3 selected,
// "Dirichlet(2,5)" gives 2 to partition 1 and 5 to partition 3.
int SetRateMultPrior(const char *tkn)
{
    const int types = DISCRETE;    // every data type but continuous

    if (expectedKinds == TokenBit(TK_EQUALS)) {
        expectedKinds = TokenBit(TK_NAME);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NAME)) {
        char word[CMD_STRING_LENGTH];
        if (MatchParameterValue(tkn, word)) {
            LogPrint("%s   Invalid Ratepr argument\n", indent);
            return 1;
        }
        // "Variable" is shorthand: it is stored as a Dirichlet prior with the parameter 1.0 and
        // takes no list.
        const bool isVariable = !strcmp(word, "Variable");
        for (int i = 0; i < NumDivisionsInUse(); i++) {
            if (!IsWritten(i, types))
                continue;
            ModelParams *mp = &modelParams[i];
            (void)CopyBounded(mp->ratepr, sizeof mp->ratepr, isVariable ? "Dirichlet" : word);
            mp->rateprDirichlet = 1.0;
            // An explicit "Dirichlet" is not reported yet, because its numbers are still to come.
            // The message for it is printed at the closing parenthesis.
            if (isVariable || !strcmp(word, "Fixed")) {
                LogPrint("%s   Setting Ratepr to %s", indent, isVariable ? "Variable [Dirichlet(..,1,..)]" : "Fixed");
                PrintPartitionEnd(i);
            }
        }
        // Marks left from an earlier setting would make NextRatePartition skip partitions, so the
        // whole array is cleared and not just the divisions in use.
        for (int i = 0; i < MAX_NUM_DIVS; i++)
            numPriorValues[i] = 0;
        if (!strcmp(word, "Dirichlet"))
            expectedKinds = TokenBit(TK_LPAREN);
        else
            ExpectParameterOrEnd();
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
        const int i = NextRatePartition();
        if (i < 0) {
            LogPrint("%s   Could not find first ratemultiplier partition\n", indent);
            return 1;
        }
        // The mark must be set before NextRatePartition is asked again below, or the same
        // partition would be returned a second time.
        numPriorValues[i] = 1;
        if (v < TINY_PRIOR_VALUE || v > 10000.0) {
            LogPrint("%s   Ratemultiplier Dirichlet parameter %lf out of range\n", indent, v);
            return 1;
        }
        modelParams[i].rateprDirichlet = v;
        // The count is enforced through the next token: a comma is allowed only while a selected
        // partition still lacks its number, and the closing parenthesis only once none does.
        if (NextRatePartition() >= 0)
            expectedKinds = TokenBit(TK_COMMA);
        else
            expectedKinds = TokenBit(TK_RPAREN);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_RPAREN)) {
        const int nDivs = NumDivisionsInUse();
        int numGiven = 0;
        // The marks now tell which partitions received a number. Their count is needed before
        // printing, to choose the plural and to find the last entry.
        for (int i = 0; i < nDivs; i++)
            if (numPriorValues[i] == 1)
                numGiven++;
        int k = 0;
        for (int i = 0; i < nDivs; i++) {
            if (numPriorValues[i] != 1)
                continue;
            if (k == 0)
                LogPrint("%s   Setting Ratepr to Dirichlet(%1.2f", indent, modelParams[i].rateprDirichlet);
            else
                LogPrint(",%1.2f", modelParams[i].rateprDirichlet);
            k++;
        }
        if (numCurrentDivisions == 1) {
            LogPrint(")\n");
        } else {
            LogPrint(") for partition");
            if (numGiven > 1)
                LogPrint("s");
            // k counts the partitions printed, not the partition index, so gaps in the selection
            // do not disturb the separators. Partitions 1, 2 and 4 come out as "1, 2, and 4", and
            // two partitions as "1, and 3".
            k = 0;
            for (int i = 0; i < nDivs; i++) {
                if (numPriorValues[i] != 1)
                    continue;
                if (k == 0)
                    LogPrint(" %d", i + 1);
                else if (k == numGiven - 1)
                    LogPrint(", and %d", i + 1);
                else
                    LogPrint(", %d", i + 1);
                k++;
            }
            LogPrint("\n");
        }
        ExpectParameterOrEnd();
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Aamodelpr
// ---------------------------------------------------------------------------

int SetAaModelPrior(const char *tkn)
{
    const int types = TypeBit(PROTEIN);
    // These references borrow shared variables because the values must survive between calls. They
    // are valid only after the reset at the equals sign.
    int &numItems = partFrom;           // items of the mixture read so far
    int &isNegative = partFoundDash;    // a "-" inside "exponential(...)"

    if (expectedKinds == TokenBit(TK_EQUALS)) {
        aaModelWordRead = aaModelIsFixed = aaModelInExponential = 0;
        numItems = 0;
        isNegative = 0;
        for (int k = 0; k < 10; k++)
            aaModelPriors[k] = 0.0;
        expectedKinds = TokenBit(TK_NAME);
        return 0;
    }
    // Only the first name is the prior word. Later names are a model or "exponential", and
    // aaModelWordRead sends them on to the branches below.
    if (expectedKinds == TokenBit(TK_NAME) && aaModelWordRead == 0) {
        char word[CMD_STRING_LENGTH];
        if (MatchParameterValue(tkn, word)) {
            LogPrint("%s   Invalid Aamodelpr argument\n", indent);
            return 1;
        }
        const bool isMixed = !strcmp(word, "Mixed");
        for (int i = 0; i < NumDivisionsInUse(); i++) {
            if (!IsWritten(i, types))
                continue;
            (void)CopyBounded(modelParams[i].aamodelpr, sizeof modelParams[i].aamodelpr, word);
            if (isMixed) {
                LogPrint("%s   Setting Aamodelpr to %s", indent, "Mixed");
                PrintPartitionEnd(i);
            }
        }
        aaModelWordRead = 1;
        if (isMixed) {
            // "Mixed" may stand without a list, so the next parameter or the end of the command is
            // accepted too. In that case aamodelprMixed is not touched. A fixed prior must go on
            // to name its model.
            expectedKinds = TokenBit(TK_LPAREN) | TokenBit(TK_PARAMETER) | TokenBit(TK_SEMICOLON);
        } else {
            aaModelIsFixed = 1;
            expectedKinds = TokenBit(TK_LPAREN);
        }
        return 0;
    }

    // Every path in this block returns, so the code after it deals with mixtures only.
    if (aaModelIsFixed == 1) {
        if (expectedKinds == TokenBit(TK_LPAREN)) {
            expectedKinds = TokenBit(TK_NAME);
            return 0;
        }
        if (expectedKinds == TokenBit(TK_NAME)) {
            static const char *const models[] = {"Poisson", "Equalin", "Jones", "Dayhoff", "Mtrev",
                                                 "Mtmam",   "Wag",     "Rtrev", "Cprev",   "Vt",
                                                 "Blosum",  "Blossum", "Gtr",   nullptr};
            const char *model = NamedWord(tkn, models);
            if (model == nullptr) {
                LogPrint("%s   Invalid amino acid model\n", indent);
                return 1;
            }
            // Both spellings are accepted, but only "Blosum" is stored and reported.
            if (!strcmp(model, "Blossum"))
                model = "Blosum";
            for (int i = 0; i < NumDivisionsInUse(); i++) {
                if (!IsWritten(i, types))
                    continue;
                (void)CopyBounded(modelParams[i].aamodel, sizeof modelParams[i].aamodel, model);
                LogPrint("%s   Setting Aamodelpr to Fixed(%s)", indent, model);
                PrintPartitionEnd(i);
            }
            expectedKinds = TokenBit(TK_RPAREN);
            return 0;
        }
        if (expectedKinds == TokenBit(TK_RPAREN)) {
            ExpectParameterOrEnd();
            return 0;
        }
        return 1;
    }

    // The mixture: ten items, a probability or "exponential(x)", one per
    // model in the order Poisson, Jones, Dayhoff, Mtrev, Mtmam, Wag, Rtrev,
    // Cprev, Vt, Blosum.
    if (expectedKinds == TokenBit(TK_LPAREN)) {
        // The parenthesis opens either the whole list or the argument of "exponential". A minus
        // sign is allowed only in the latter, since a plain item is a probability.
        if (aaModelInExponential == 1)
            expectedKinds = TokenBit(TK_NUMBER) | TokenBit(TK_DASH);
        else
            expectedKinds = TokenBit(TK_NUMBER) | TokenBit(TK_NAME);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NAME)) {
        static const char *const exponential[] = {"exponential", nullptr};
        if (NamedWord(tkn, exponential) == nullptr) {
            LogPrint("%s   Invalid argument \"%s\"\n", indent, tkn);
            return 1;
        }
        aaModelInExponential = 1;
        isNegative = 0;
        expectedKinds = TokenBit(TK_LPAREN);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_DASH)) {
        isNegative = 1;
        expectedKinds = TokenBit(TK_NUMBER);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NUMBER)) {
        double v;
        if (ReadDouble(tkn, &v))
            return 1;
        // Keeps both stores below inside the ten elements of aaModelPriors.
        if (numItems < 0 || numItems >= 10) {
            LogPrint("%s   Too many arguments in Aamodelpr\n", indent);
            return 1;
        }
        // All weights are kept as logarithms. The argument of "exponential" is already an exponent
        // and is stored with its sign, while a probability is converted: 0.1 becomes about -2.303,
        // nearly the same as "exponential(-2.303)".
        if (aaModelInExponential == 1) {
            aaModelPriors[numItems++] = isNegative == 1 ? -v : v;
            isNegative = 0;
            expectedKinds = TokenBit(TK_RPAREN);
        } else {
            // The logarithm of zero is minus infinity, so probabilities up to 1e-12 get a huge
            // negative but finite value instead.
            aaModelPriors[numItems++] = v <= 1e-12 ? -1000000000.0 : std::log(v);
            expectedKinds = TokenBit(TK_COMMA) | TokenBit(TK_RPAREN);
        }
        return 0;
    }
    if (expectedKinds == TokenBit(TK_COMMA)) {
        expectedKinds = TokenBit(TK_NUMBER) | TokenBit(TK_NAME);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_RPAREN)) {
        // Inside "exponential(x)" this parenthesis ends one item and the list goes on. The next
        // one, with the flag cleared, ends the list.
        if (aaModelInExponential == 1) {
            // Closes the item "exponential(x)".
            aaModelInExponential = 0;
            expectedKinds = TokenBit(TK_COMMA) | TokenBit(TK_RPAREN);
            return 0;
        }
        // A mixture must give a weight for each of the ten models, so a short list is refused
        // before any partition's weights are changed.
        if (numItems < 10) {
            LogPrint("%s   Too few arguments in Aamodelpr\n", indent);
            return 1;
        }
        for (int i = 0; i < NumDivisionsInUse(); i++) {
            if (!IsWritten(i, types))
                continue;
            for (int k = 0; k < 10; k++)
                modelParams[i].aamodelprMixed[k] = aaModelPriors[k];
        }
        ExpectParameterOrEnd();
        return 0;
    }
    return 1;
}
