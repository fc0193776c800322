// The prset parameters of the tree: the topology prior with its constraint
// list, the branch-length prior (unconstrained or clock) and the sampling
// probability of the birth-death prior. The other clock priors (speciation,
// extinction, tree height, theta, growth, waiting time) are priors made of a
// word and its numbers, in prset.cpp.
#include "model/model.h"

#include <cstring>

// ---------------------------------------------------------------------------
// Topologypr
// ---------------------------------------------------------------------------

// Marks the constraints from..to (1-based; none when to < from).
static void MarkConstraints(int from, int to)
{
    // Constraint j has its flag in slot j - 1, so MarkConstraints(3, 5) sets slots 2, 3 and 4.
    // Numbers outside 1..MAX_NUM_CONSTRAINTS are passed over, and marking a constraint twice
    // changes nothing.
    for (int j = from; j <= to; j++)
        if (j >= 1 && j <= MAX_NUM_CONSTRAINTS)
            numPriorValues[j - 1] = 1;
}

// Takes one token per call and returns 0 when it is accepted, 1 on an error. The place in the
// statement is kept between calls in expectedKinds, priorWordDue and the part variables. On entry
// expectedKinds must hold the kind of this token alone: a call can leave several bits set, yet the
// branches test for equality with one. With "=Constraints(1-3,5)", the 3 marks constraints 1 to 3
// and the ")" marks 5, which makes four marks.
int SetTopologyPrior(const char *tkn)
{
    if (expectedKinds == TokenBit(TK_EQUALS)) {
        priorWordDue = 1;
        expectedKinds = TokenBit(TK_NAME);
        return 0;
    }
    // priorWordDue tells the two uses of a name apart: the first after "=" is the prior's word, a
    // later one inside the parentheses is a constraint's name. This test has to come before the
    // plain TK_NAME branch, which does not look at the flag.
    if (expectedKinds == TokenBit(TK_NAME) && priorWordDue == 1) {
        char word[CMD_STRING_LENGTH];
        if (MatchParameterValue(tkn, word)) {
            LogPrint("%s   Invalid Topologypr argument\n", indent);
            return 1;
        }
        const bool constraints = !strcmp(word, "Constraints");
        for (int i = 0; i < NumDivisionsInUse(); i++) {
            if (!IsWritten(i, ANY_TYPE))
                continue;
            ModelParams *mp = &modelParams[i];
            (void)CopyBounded(mp->topologypr, sizeof mp->topologypr, word);
            // The old list goes as soon as the word is read; the new one is written only when ")"
            // arrives.
            if (constraints)
                for (int j = 0; j < MAX_NUM_CONSTRAINTS; j++)
                    mp->topologyConstraints[j] = 0;
            LogPrint("%s   Setting Topologypr to %s", indent, word);
            PrintPartitionEnd(i);
        }
        priorWordDue = 0;
        if (constraints)
            expectedKinds = TokenBit(TK_LPAREN);
        else
            ExpectParameterOrEnd();
        return 0;
    }
    // numPriorValues serves here as one flag per constraint. SetBrlensPrior uses the same array as
    // a count per partition, so each list has to start from zeros.
    if (expectedKinds == TokenBit(TK_LPAREN)) {
        for (int i = 0; i < MAX_NUM_DIVS; i++)
            numPriorValues[i] = 0;
        // partFrom holds a number that has been read but not yet marked; -1 means that none is
        // waiting.
        partFrom = partTo = -1;
        partFoundComma = partFoundDash = 0;
        expectedKinds = TokenBit(TK_NUMBER) | TokenBit(TK_NAME);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NAME)) {
        int position = 0;
        if (constraintNames == nullptr || FindNameInList(tkn, constraintNames, &position) ||
            position < 1 || position > MAX_NUM_CONSTRAINTS) {
            LogPrint("%s   Could not find constraint named %s\n", indent, tkn);
            return 1;
        }
        // A name is marked at once because no dash may follow it. A number still waiting in
        // partFrom is left alone and is marked by the next number or by ")".
        MarkConstraints(position, position);
        expectedKinds = TokenBit(TK_COMMA) | TokenBit(TK_RPAREN);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NUMBER)) {
        if (numDefinedConstraints == 0) {
            LogPrint("%s   No constraints have been defined\n", indent);
            return 1;
        }
        int n;
        if (ReadInt(tkn, &n))
            return 1;
        if (n > numDefinedConstraints) {
            LogPrint("%s   Constraint number is too large\n", indent);
            return 1;
        }
        if (n < 1) {
            // Constraints are numbered from 1.
            LogPrint("%s   Constraint number is too small\n", indent);
            return 1;
        }
        // After a dash, n closes the range that partFrom opened. Setting partFrom back to -1 is
        // what makes a second dash in a row fail in the dash branch.
        if (partFoundDash == 1) {
            MarkConstraints(partFrom, n);
            partFrom = -1;
            partFoundDash = 0;
        } else {
            // A number cannot be marked when it is read, since a dash may still turn it into the
            // start of a range. It waits in partFrom, and the number before it, now known to stand
            // alone, is marked here.
            if (partFrom != -1)
                MarkConstraints(partFrom, partFrom);
            partFrom = n;
        }
        expectedKinds = TokenBit(TK_COMMA) | TokenBit(TK_DASH) | TokenBit(TK_RPAREN);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_COMMA)) {
        partFoundComma = 1;
        expectedKinds = TokenBit(TK_NUMBER) | TokenBit(TK_NAME);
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
        // The last number of the list may still be waiting; without this step "(1,4)" would lose
        // constraint 4.
        if (partFrom != -1)
            MarkConstraints(partFrom, partFrom);
        partFrom = -1;
        // Counting the flags and not the numbers read makes repeats count once: "(2,1-2)" gives 2.
        int numMarks = 0;
        for (int j = 0; j < MAX_NUM_CONSTRAINTS; j++)
            if (numPriorValues[j] == 1)
                numMarks++;
        for (int i = 0; i < NumDivisionsInUse(); i++) {
            if (!IsWritten(i, ANY_TYPE))
                continue;
            ModelParams *mp = &modelParams[i];
            for (int j = 0; j < MAX_NUM_CONSTRAINTS; j++)
                mp->topologyConstraints[j] = numPriorValues[j] == 1 ? 1 : 0;
            mp->numTopologyConstraints = numMarks;
            // A list can be well formed and still mark nothing: "(5-2)" is an empty range and ends
            // here as an error.
            if (numMarks == 0) {
                LogPrint("%s   No constraints have been defined\n", indent);
                return 1;
            }
        }
        ExpectParameterOrEnd();
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Brlenspr
// ---------------------------------------------------------------------------

namespace {

// What follows "Unconstrained:" or "Clock:": the names it takes, the field
// they go to, and the setting message of each written partition.
struct BrlensKind {
    // Ends with a nullptr entry, as the list carries no length.
    const char *const *names;
    // Points to a member of type char[100] exactly, so sizeof through it gives the full buffer
    // size that CopyBounded needs. A field of another length would not compile here.
    char (ModelParams::*field)[100];
    const char *setting;   // with the name; none: a list of numbers follows
};

const char *const unconstrainedNames[] = {"Uniform", "Exponential", nullptr};
const char *const clockNames[] = {"Uniform", "Birthdeath", "Coalescence", nullptr};

const BrlensKind unconstrainedKind = {unconstrainedNames, &ModelParams::unconstrainedpr, nullptr};
const BrlensKind clockKind = {clockNames, &ModelParams::clockpr, "%s   Setting Brlenspr to Clock:%s"};

}  // namespace

// Works token by token like SetTopologyPrior, with the same demand on expectedKinds.
// "=Clock:Birthdeath" is finished at its second name, while "=Unconstrained:Uniform(0,10)" goes on
// to the number branch. brlensWord carries the first word over to the later calls.
int SetBrlensPrior(const char *tkn)
{
    if (expectedKinds == TokenBit(TK_EQUALS)) {
        for (int i = 0; i < MAX_NUM_DIVS; i++)
            numPriorValues[i] = 0;
        priorWordDue = 1;
        expectedKinds = TokenBit(TK_NAME);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NAME) && priorWordDue == 1) {
        char word[CMD_STRING_LENGTH];
        if (MatchParameterValue(tkn, word)) {
            LogPrint("%s   Invalid Brlenspr argument\n", indent);
            return 1;
        }
        (void)CopyBounded(brlensWord, sizeof brlensWord, word);
        // The first word is stored in the written partitions before the name after the colon is
        // known, so an error at that name leaves brlenspr already changed.
        WritePriorWord(&ModelParams::brlenspr, ANY_TYPE, word);
        priorWordDue = 0;
        expectedKinds = TokenBit(TK_COLON);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_COLON)) {
        expectedKinds = TokenBit(TK_NAME);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NAME)) {
        // Any word but "Unconstrained" is the clock's.
        const BrlensKind &kind = !strcmp(brlensWord, "Unconstrained") ? unconstrainedKind : clockKind;
        const char *name = NamedWord(tkn, kind.names);
        if (name == nullptr) {
            LogPrint("%s   Do not understand %s\n", indent, tkn);
            return 1;
        }
        for (int i = 0; i < NumDivisionsInUse(); i++) {
            if (!IsWritten(i, ANY_TYPE))
                continue;
            (void)CopyBounded(modelParams[i].*kind.field, sizeof(modelParams[i].*kind.field), name);
            // The unconstrained kind prints nothing yet; its message is printed with the numbers,
            // once they are complete.
            if (kind.setting != nullptr) {
                LogPrint(kind.setting, indent, name);
                PrintPartitionEnd(i);
            }
        }
        if (kind.setting != nullptr)
            ExpectParameterOrEnd();
        else
            expectedKinds = TokenBit(TK_LPAREN);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_LPAREN)) {
        for (int i = 0; i < MAX_NUM_DIVS; i++)
            numPriorValues[i] = 0;
        expectedKinds = TokenBit(TK_NUMBER);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NUMBER)) {
        // Numbers belong to the unconstrained priors alone; a clock prior's numbers are set
        // through other parameters.
        if (strcmp(brlensWord, "Unconstrained") != 0)
            return 1;
        double v;
        if (ReadDouble(tkn, &v))
            return 1;
        for (int i = 0; i < NumDivisionsInUse(); i++) {
            if (!IsWritten(i, ANY_TYPE))
                continue;
            ModelParams *mp = &modelParams[i];
            // How many numbers of this list the partition already has, and so the slot for the
            // next one. For Uniform(0,10) the 0 goes to slot 0 and asks for a comma, then the 10
            // goes to slot 1 and asks for ")".
            const int n = numPriorValues[i];
            if (!strcmp(mp->unconstrainedpr, "Uniform")) {
                if (n >= 2)
                    return 1;      // the list is complete; only ")" can follow
                mp->brlensUniform[n] = v;
                numPriorValues[i] = n + 1;
                if (n == 0) {
                    expectedKinds = TokenBit(TK_COMMA);
                    continue;
                }
                // The bounds are tested once both are in, because until then slot 1 still holds a
                // value from before this list. A lower bound of 0.5 is therefore reported at the
                // second number, not at the first.
                if (mp->brlensUniform[0] > 1e-6) {
                    LogPrint("%s   Lower value for uniform must equal 0.0\n", indent);
                    return 1;
                }
                if (mp->brlensUniform[0] >= mp->brlensUniform[1]) {
                    LogPrint("%s   Lower value for uniform should be greater than upper value\n", indent);
                    return 1;
                }
                LogPrint("%s   Setting Brlenspr to Unconstrained:Uniform(%1.2lf,%1.2lf)", indent,
                         mp->brlensUniform[0], mp->brlensUniform[1]);
                PrintPartitionEnd(i);
                expectedKinds = TokenBit(TK_RPAREN);
            } else {
                // Exponential takes one number, so a second one is refused.
                if (n >= 1)
                    return 1;
                mp->brlensExponential = v;
                numPriorValues[i] = 1;
                LogPrint("%s   Setting Brlenspr to Unconstrained:Exponential(%1.2lf)", indent, mp->brlensExponential);
                PrintPartitionEnd(i);
                expectedKinds = TokenBit(TK_RPAREN);
            }
        }
        return 0;
    }
    if (expectedKinds == TokenBit(TK_COMMA)) {
        expectedKinds = TokenBit(TK_NUMBER);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_RPAREN)) {
        ExpectParameterOrEnd();
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Sampleprob
// ---------------------------------------------------------------------------

int SetSampleProb(const char *tkn)
{
    if (expectedKinds == TokenBit(TK_EQUALS)) {
        expectedKinds = TokenBit(TK_NUMBER);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NUMBER)) {
        double v;
        if (ReadDouble(tkn, &v))
            return 1;
        // The range is open at 0 and closed at 1: 1.0 is accepted, 0.0 is not.
        if (v > 1.0 || v <= 0.0) {
            LogPrint("%s   Invalid Sampleprob argument (should be between 0 and 1)\n", indent);
            return 1;
        }
        for (int i = 0; i < NumDivisionsInUse(); i++) {
            if (!IsWritten(i, ANY_TYPE))
                continue;
            modelParams[i].sampleprob = v;
            // The message rounds to two decimals, so 0.001 is shown as 0.00; the stored value is
            // not rounded.
            LogPrint("%s   Setting Sampleprob to %1.2lf", indent, v);
            PrintPartitionEnd(i);
        }
        ExpectParameterOrEnd();
        return 0;
    }
    return 1;
}
