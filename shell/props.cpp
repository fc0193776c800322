// The props command: an interactive editor of the proposal rates and tuning
// values of the proposal types a run draws its moves from.
#include "shell/shell.h"
#include "mcmc/mcmc.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// Each display of the menu uses one pass, whether it leads to a change or to zeroing the rates.
constexpr int MAX_PASSES = 10;
// Applies to each question separately.
constexpr int MAX_TRIES = 10;
constexpr int ANSWER_SIZE = 100;

enum AnswerKind { ANSWER_EMPTY, ANSWER_NUMBER, ANSWER_OTHER, ANSWER_END };

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads one answer that must be a number, or empty (nothing but blanks).
// A line too long for the answer buffer is read whole and counts as wrong.
AnswerKind ReadNumberAnswer(double *value)
{
    char answer[ANSWER_SIZE];
    // The result -1 is the end of the input and 1 a line that did not fit.
    int rc = ReadAnswerLine(answer, sizeof(answer));
    if (rc == -1)
        return ANSWER_END;
    if (rc == 1)
        return ANSWER_OTHER;
    const char *p = answer;
    while (IsBlank(*p))
        p++;
    if (*p == '\0')
        return ANSWER_EMPTY;
    char *end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // look like a failure.
    errno = 0;
    double v = strtod(p, &end);
    if (end == p || errno == ERANGE)
        return ANSWER_OTHER;
    while (IsBlank(*end))
        end++;
    // Text after the number spoils the answer: "0.5 " is accepted, "0.5x" is not. The caller's
    // value is written only after this test.
    if (*end != '\0')
        return ANSWER_OTHER;
    *value = v;
    return ANSWER_NUMBER;
}

// Reads the answer to the selection question: the integer at its start.
AnswerKind ReadSelection(int *value)
{
    // More lenient than ReadNumberAnswer about what follows the number: "3abc" selects 3. An empty
    // line has no digits and so counts as a wrong answer.
    char answer[ANSWER_SIZE];
    int rc = ReadAnswerLine(answer, sizeof(answer));
    if (rc == -1)
        return ANSWER_END;
    if (rc == 1)
        return ANSWER_OTHER;
    char *end = nullptr;
    errno = 0;
    long v = strtol(answer, &end, 10);
    // long can be wider than int, so the range is checked before the cast.
    if (end == answer || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return ANSWER_OTHER;
    *value = (int)v;
    return ANSWER_NUMBER;
}

// The listing, the zeroing and the lookup of a choice all use this test; they must agree, or a
// menu number would lead to another proposal type.
bool IsShown(const MoveType *mt) { return mt->level <= userLevel; }

// The end of the input ends the editor; nothing more is changed.
int EndOfInput()
{
    // Ends the prompt line that is still waiting for its answer. Changes accepted earlier stay,
    // and the result 0 reports no error.
    LogPrint("\n");
    LogPrint("%s   Exit props\n", indent);
    return 0;
}

}  // namespace

int DoProps()
{
    for (int pass = 0; pass < MAX_PASSES; pass++) {
        LogPrint("%s   Available proposal mechanisms:\n\n", indent);
        int numShown = 0;
        for (int i = 0; i < numMoveTypes; i++) {
            MoveType *mt = &moveTypes[i];
            if (!IsShown(mt))
                continue;
            // Numbers run without gaps over the shown types, so they can differ from the positions
            // in moveTypes.
            numShown++;
            LogPrint("%s    %2d -- Change %s\n", indent, numShown, mt->name);
            LogPrint("%s             proposal rate: %1.3lf\n", indent, mt->relProposalProb);
            for (int t = 0; t < mt->numTuningParams; t++)
                LogPrint("%s             %s: %1.3lf\n", indent, mt->tuningName[t], mt->tuningParam[t]);
        }
        LogPrint("\n");

        int choice = -1;
        bool gotChoice = false;
        for (int tries = 0; tries < MAX_TRIES && !gotChoice; tries++) {
            LogPrint("%s   Select a parameter to change (1 - %d; 0 to exit; %d to zero all proposal rates): ", indent,
                     numShown, numShown + 1);
            AnswerKind kind = ReadSelection(&choice);
            if (kind == ANSWER_END)
                return EndOfInput();
            // The valid answers include both ends: 0 leaves, and numShown + 1 zeroes the rates.
            if (kind == ANSWER_NUMBER && choice >= 0 && choice <= numShown + 1)
                gotChoice = true;
        }
        if (!gotChoice) {
            LogPrint("%s      Too many invalid entries\n", indent);
            return 0;
        }

        if (choice == 0) {
            LogPrint("%s   Exit props\n", indent);
            return 0;
        }

        if (choice == numShown + 1) {
            LogPrint("%s   Setting all proposal rates to zero (this is very dangerous)\n", indent);
            // Types above the user's level keep their rates, since the menu did not show them.
            for (int i = 0; i < numMoveTypes; i++)
                if (IsShown(&moveTypes[i]))
                    moveTypes[i].relProposalProb = 0.0;
            continue;
        }

        // Counts shown types until the chosen number is reached. If the type at index 1 is hidden,
        // choice 2 leads to index 2. The choice lies between 1 and numShown here, so the search
        // finds a type and mt is not null afterwards.
        MoveType *mt = nullptr;
        for (int i = 0, n = 0; i < numMoveTypes; i++) {
            if (IsShown(&moveTypes[i]) && ++n == choice) {
                mt = &moveTypes[i];
                break;
            }
        }
        LogPrint("%s   Proposal %d: Change %s\n", indent, choice, mt->name);

        // An empty answer keeps the old rate, and so do ten wrong ones; either way the questions
        // go on to the tuning values.
        for (int tries = 0; tries < MAX_TRIES; tries++) {
            LogPrint("%s      New proposal rate (<return> to keep old = %1.3lf):  ", indent, mt->relProposalProb);
            double value = 0.0;
            AnswerKind kind = ReadNumberAnswer(&value);
            if (kind == ANSWER_END)
                return EndOfInput();
            if (kind == ANSWER_EMPTY)
                break;
            // Both bounds are excluded, so a rate of 0 cannot be typed here. strtod also reads
            // "nan" and "inf", and these comparisons refuse both.
            if (kind == ANSWER_NUMBER && value > 0.0 && value < 1000.0) {
                mt->relProposalProb = value;
                break;
            }
            LogPrint("%s      Incorrect value...try again\n", indent);
        }

        for (int t = 0; t < mt->numTuningParams; t++) {
            for (int tries = 0; tries < MAX_TRIES; tries++) {
                LogPrint("%s      New %s (<return> to keep old = %1.3lf): ", indent, mt->tuningName[t],
                         mt->tuningParam[t]);
                double value = 0.0;
                AnswerKind kind = ReadNumberAnswer(&value);
                if (kind == ANSWER_END)
                    return EndOfInput();
                if (kind == ANSWER_EMPTY)
                    break;
                // Unlike the rate, a tuning value may equal its limits, which each parameter has
                // for itself.
                if (kind == ANSWER_NUMBER && value >= mt->minimum[t] && value <= mt->maximum[t]) {
                    mt->tuningParam[t] = value;
                    break;
                }
                LogPrint("%s      Incorrect value...try again\n", indent);
            }
        }
    }
    // Reached when the passes are used up; the editor then ends without a message.
    return 0;
}
