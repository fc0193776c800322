// Topology constraints (groups of taxa that trees keep together) and the
// calibrations that put age priors on taxa and on constrained nodes.
#include "shell/shell.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// The probability of the constraint being read, stored with it at ";".
static double newConstraintProb = 0.0;
static int probIsExp = 0;         // the probability is given as Exp ( x )
static int probNegative = 0;      // a "-" was read inside Exp ( )

// The calibration being set, as its tokens are read. Its prior is put in
// force by the ")" that completes the assignment; until then the record is
// Unconstrained, so an assignment that fails or is stopped half way leaves
// no half-given prior behind.
static Calibration *curCalibration = nullptr;
static int calibrationPrior = 0;   // 1 Fixed, 2 Offsetexponential, 3 Uniform
static char calibrationTarget[MAX_NAME_LENGTH + 1];
static int isTaxonCalibration = 0;


// ---------------------------------------------------------------------------
// Constraint
// ---------------------------------------------------------------------------

int DoConstraintParm(const char *parmName, const char *tkn)
{
    (void)parmName;
    if (isMatrixDefined == 0) {
        LogPrint("%s   A matrix must be specified before constraints can be defined\n", indent);
        return 1;
    }
    // The handler is called token by token, and expectedKinds holds the kind of the token just
    // read. For "c1 0.5 = A B;" it sees the name, the number, "=" and two names, and sets what may
    // follow at each step; the ";" goes to DoConstraint.
    if (expectedKinds == TokenBit(TK_PARAMETER)) {
        int position;
        if (strlen(tkn) > (size_t)MAX_NAME_LENGTH) {
            LogPrint("%s   Constraint name is too long\n", indent);
            return 1;
        }
        if (numDefinedConstraints >= MAX_NUM_CONSTRAINTS) {
            LogPrint("%s   You cannot define more than 30 constraints\n", indent);
            return 1;
        }
        // FindNameInList returns 0 when the name is found; it is not asked while no constraint
        // exists.
        if (numDefinedConstraints > 0 && FindNameInList(tkn, constraintNames, &position) == 0) {
            LogPrint("%s   Constraint name has been used previously\n", indent);
            return 1;
        }
        CopyBounded(tempSetName, sizeof(tempSetName), tkn);
        ResetTempSet(numTaxa);
        LogPrint("%s   Defining constraint called %s\n", indent, tkn);
        probIsExp = 0;
        probNegative = 0;
        newConstraintProb = 0.0;
        // Stays 1 until the probability has been read, which sends the tokens to the branch below.
        gotFirstValue = 1;
        expectedKinds = TokenBit(TK_NAME) | TokenBit(TK_NUMBER) | TokenBit(TK_DASH);
        return 0;
    }

    if (gotFirstValue == 1) {
        // The probability: p, or Exp ( x ).
        if (expectedKinds == TokenBit(TK_DASH)) {
            // Two flags, because a minus is allowed inside Exp ( ) and leads to an error in front
            // of a plain probability.
            if (probIsExp == 1)
                probNegative = 1;
            else
                seenDash = 1;
            expectedKinds = TokenBit(TK_NUMBER);
            return 0;
        }
        if (expectedKinds == TokenBit(TK_NAME)) {
            if (CompareNoCase(tkn, "Exp") == 0) {
                LogPrint("%s   Do not understand %s\n", indent, tkn);
                return 1;
            }
            probIsExp = 1;
            seenDash = 0;
            probNegative = 0;
            expectedKinds = TokenBit(TK_LPAREN);
            return 0;
        }
        if (expectedKinds == TokenBit(TK_LPAREN)) {
            probNegative = 0;
            expectedKinds = TokenBit(TK_NUMBER) | TokenBit(TK_DASH);
            return 0;
        }
        if (expectedKinds == TokenBit(TK_NUMBER)) {
            double x;
            if (ReadDouble(tkn, &x))
                return 1;
            // Exp ( x ) gives the logarithm directly, so x is stored with its sign: Exp ( -2 )
            // stores -2.
            if (probIsExp == 1) {
                newConstraintProb = probNegative == 1 ? -x : x;
                expectedKinds = TokenBit(TK_RPAREN);
            } else {
                if (seenDash == 1) {
                    LogPrint("%s   The probability of a clade cannot be less than zero\n", indent);
                    return 1;
                }
                // A plain probability is stored as its natural logarithm, 0.5 as about -0.693.
                // log(0) would be minus infinity, so zero is stored as -1000000.
                newConstraintProb = x > 0.0 ? log(x) : -1000000.0;
                expectedKinds = TokenBit(TK_EQUALS);
            }
            // Ends the probability part; the ")" or "=" that follows is handled further down.
            gotFirstValue = 0;
            seenDash = 0;
            return 0;
        }
        return 1;
    }

    if (expectedKinds == TokenBit(TK_RPAREN)) {
        probNegative = 0;
        probIsExp = 0;
        expectedKinds = TokenBit(TK_EQUALS);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_EQUALS)) {
        // A ";" is not accepted until a first member has been read.
        expectedKinds = TokenBit(TK_NAME) | TokenBit(TK_NUMBER);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NAME)) {
        if (AddTaxonOrTaxaSetToTempSet(tkn, 1))
            return 1;
        expectedKinds = TokenBit(TK_NUMBER) | TokenBit(TK_NAME) | TokenBit(TK_SEMICOLON);
        return 0;
    }
    // Numbers and the other tokens of a set go to the shared set reader; whichever nonzero result
    // it gives, the command stops with 1.
    int result = ReadSetListToken(tkn, 1, 1, 1, 0);
    if (result == 2)
        LogPrint("%s   Improperly formatted constraint\n", indent);
    return result == 0 ? 0 : 1;
}

// Runs at the ";". The name goes into constraintNames first, so a later failure has to take it out
// again; otherwise the list would be one name ahead of numDefinedConstraints and the two could no
// longer be matched by position.
int DoConstraint()
{
    int numNames = 0;
    if (AppendNameToList(tempSetName, constraintNames, &numNames)) {
        LogPrint("%s   Problem adding constraint %s to list\n", indent, tempSetName);
        return 1;
    }
    // The new name has to land right after those already defined, because its place in the list
    // also decides where its flags and probability are found.
    if (numNames != numDefinedConstraints + 1) {
        LogPrint("%s   Problem adding constraint %s to list\n", indent, tempSetName);
        RemoveLastName(constraintNames);
        return 1;
    }
    if (AddPendingToTempSet(1)) {
        RemoveLastName(constraintNames);
        return 1;
    }

    int numInSet = 0;
    for (int i = 0; i < numTaxa; i++)
        if (tempSet[i] != 0)
            numInSet++;
    // A group of all taxa is kept together by every tree, so it would constrain nothing.
    if (numInSet == numTaxa) {
        LogPrint("%s   This constraint includes all taxa and will not be defined\n", indent);
        RemoveLastName(constraintNames);
        return 1;
    }
    if (numInSet == 0) {
        LogPrint("%s   This constraint does not include any taxa and will not be defined\n", indent);
        RemoveLastName(constraintNames);
        return 1;
    }
    // With five taxa, a group of one or four just cuts off a single taxon, which holds in every
    // unrooted tree. This is a notice, and the constraint is still defined.
    if (numInSet == 1 || numInSet == numTaxa - 1)
        LogPrint("%s   This is a trivial constraint for unrooted trees\n", indent);

    for (int i = 0; i < numTaxa; i++)
        taxaInfo[i].constraints[numDefinedConstraints] = tempSet[i] != 0 ? 1 : 0;
    constraintProbs[numDefinedConstraints] = newConstraintProb;
    // Raised last; until then the flags and probability lie in a slot that is not yet counted.
    numDefinedConstraints++;
    return 0;
}

// ---------------------------------------------------------------------------
// Calibrate
// ---------------------------------------------------------------------------

static void ResetCalibration(Calibration *c)
{
    strcpy(c->name, "Unconstrained");
    c->prior = 0;
    // Negative means not given yet. ReadCalibrationValue uses this to tell the first number of a
    // pair from the second, which works because accepted ages are positive.
    c->max = c->min = c->offset = c->lambda = c->age = -1.0;
}

// Appends text to the printed form of the calibration; 1, with the record
// left Unconstrained, when it would not fit.
static int AppendCalibrationText(Calibration *c, const char *text)
{
    size_t used = strlen(c->name);
    size_t length = strlen(text);
    // The extra 1 is for the terminator. On failure name keeps its earlier text; it is prior that
    // goes back to 0.
    if (used + length + 1 > sizeof(c->name)) {
        LogPrint("%s   The calibration of %s is too long to be recorded\n", indent, calibrationTarget);
        c->prior = 0;
        return 1;
    }
    memcpy(c->name + used, text, length + 1);
    return 0;
}

// A value of the prior being read; every failure leaves the target
// Unconstrained with what was read so far.
static int ReadCalibrationValue(Calibration *c, const char *tkn)
{
    double x;
    if (ReadDouble(tkn, &x)) {
        c->prior = 0;
        return 1;
    }
    if (calibrationPrior == 1) {
        if (x <= 0.0) {
            LogPrint("%s   Age must be positive\n", indent);
            c->prior = 0;
            return 1;
        }
        c->age = x;
        expectedKinds = TokenBit(TK_RPAREN);
    } else if (calibrationPrior == 3) {
        // For Uniform(10,20), min is still -1 when 10 arrives, so 10 becomes min and "," is
        // expected; at 20 min is 10, so 20 is checked against it and becomes max.
        if (c->min < 0.0) {
            if (x <= 0.0) {
                LogPrint("%s   Age must be positive\n", indent);
                c->prior = 0;
                return 1;
            }
            c->min = x;
            expectedKinds = TokenBit(TK_COMMA);
        } else {
            if (x <= 0.0) {
                LogPrint("%s   Age must be positive\n", indent);
                c->prior = 0;
                return 1;
            }
            if (x <= c->min) {
                LogPrint("%s   Maximum age must be larger than minimum age\n", indent);
                c->prior = 0;
                return 1;
            }
            c->max = x;
            expectedKinds = TokenBit(TK_RPAREN);
        }
    } else if (calibrationPrior == 2) {
        // The same first-or-second test, with offset as the marker: Offsetexponential(5,0.1)
        // stores offset 5 and then lambda 0.1.
        if (c->offset < 0.0) {
            if (x <= 0.0) {
                LogPrint("%s   Offset age must be positive\n", indent);
                c->prior = 0;
                return 1;
            }
            c->offset = x;
            expectedKinds = TokenBit(TK_COMMA);
        } else {
            // the bounds of lambda are the single-precision values of 1e-6 and 1e5
            const double minLambda = (double)0.000001f;
            const double maxLambda = 100000.0;
            // Both bounds are exclusive: a lambda of exactly 100000 is refused.
            if (x <= minLambda) {
                LogPrint("%s   Offset exponential lambda parameter must be larger than %lf\n", indent, minLambda);
                c->prior = 0;
                return 1;
            }
            if (x >= maxLambda) {
                LogPrint("%s   Offset exponential lambda parameter must be smaller than %lf\n", indent, maxLambda);
                c->prior = 0;
                return 1;
            }
            c->lambda = x;
            expectedKinds = TokenBit(TK_RPAREN);
        }
    } else {
        c->prior = 0;
        return 1;
    }

    char text[400];
    // The printed form keeps two decimals, so 12.5 becomes "12.50", while the field set above
    // keeps the full value. The largest double needs 312 characters in this format, which fits
    // text.
    snprintf(text, sizeof(text), "%1.2lf", x);
    return AppendCalibrationText(c, text);
}

// Reads one assignment as a sequence of calls: target, "=", prior name, "(", one or two numbers,
// ")". curCalibration and calibrationPrior carry the state from call to call.
int DoCalibrateParm(const char *parmName, const char *tkn)
{
    (void)parmName;
    if (isMatrixDefined == 0) {
        LogPrint("%s   A matrix must be specified before you can calibrate nodes\n", indent);
        return 1;
    }
    if (expectedKinds == TokenBit(TK_PARAMETER)) {
        int constraintPos = 0, taxonPos = 0;
        // Positions count from 1, hence the upper limit and the subtraction when the record is
        // picked below.
        bool isConstraint = numDefinedConstraints > 0 && FindNameInList(tkn, constraintNames, &constraintPos) == 0 &&
                            constraintPos <= numDefinedConstraints;
        bool isTaxon = FindNameInList(tkn, taxaNames, &taxonPos) == 0 && taxonPos <= numTaxa;
        if (!isConstraint && !isTaxon) {
            LogPrint("%s   No taxon or constraint named %s found\n", indent, tkn);
            return 1;
        }
        // The target is given by name alone, so a shared name could not say which record to
        // change.
        if (isConstraint && isTaxon) {
            LogPrint("%s   Both a taxon and a constraint named %s encountered -- please rename one\n", indent, tkn);
            return 1;
        }
        if (isConstraint) {
            curCalibration = &constraintCalibration[constraintPos - 1];
            isTaxonCalibration = 0;
        } else {
            curCalibration = &taxaInfo[taxonPos - 1].calibration;
            isTaxonCalibration = 1;
        }
        CopyBounded(calibrationTarget, sizeof(calibrationTarget), tkn);
        calibrationPrior = 0;
        if (curCalibration->prior != 0)
            LogPrint("%s   Resetting previous calibration for %s\n", indent, tkn);
        // Also returns min and offset to -1, which the reading of the new values depends on.
        ResetCalibration(curCalibration);
        expectedKinds = TokenBit(TK_EQUALS);
        return 0;
    }
    if (curCalibration == nullptr)
        return 1;
    if (expectedKinds == TokenBit(TK_EQUALS)) {
        expectedKinds = TokenBit(TK_NAME);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NAME)) {
        char word[100];
        // Expands an abbreviation to the full word from the value list, which is why the exact
        // comparisons below work.
        if (MatchParameterValue(tkn, word)) {
            LogPrint("%s   Invalid calibration prior argument \n", indent);
            return 1;
        }
        if (!strcmp(word, "Uniform"))
            calibrationPrior = 3;
        else if (!strcmp(word, "Offsetexponential"))
            calibrationPrior = 2;
        else if (!strcmp(word, "Fixed"))
            calibrationPrior = 1;
        else
            calibrationPrior = 0;
        curCalibration->prior = 0;
        // The word starts the printed form, and later calls append to it: "Uniform", "(", "10.00",
        // ",", "20.00" and ")" give "Uniform(10.00,20.00)".
        strcpy(curCalibration->name, word);
        // A word that selects no prior takes no parentheses, so the assignment is complete here.
        if (calibrationPrior == 0)
            expectedKinds = TokenBit(TK_PARAMETER) | TokenBit(TK_SEMICOLON);
        else
            expectedKinds = TokenBit(TK_LPAREN);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_LPAREN)) {
        if (AppendCalibrationText(curCalibration, "("))
            return 1;
        expectedKinds = TokenBit(TK_NUMBER);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_NUMBER))
        return ReadCalibrationValue(curCalibration, tkn);
    if (expectedKinds == TokenBit(TK_COMMA)) {
        if (AppendCalibrationText(curCalibration, ","))
            return 1;
        expectedKinds = TokenBit(TK_NUMBER);
        return 0;
    }
    if (expectedKinds == TokenBit(TK_RPAREN)) {
        if (AppendCalibrationText(curCalibration, ")"))
            return 1;
        curCalibration->prior = calibrationPrior;
        if (isTaxonCalibration == 1)
            LogPrint("%s   Setting age of taxon %s to %s\n", indent, calibrationTarget, curCalibration->name);
        else
            LogPrint("%s   Setting age of constraint node %s to %s\n", indent, calibrationTarget,
                     curCalibration->name);
        // A further target may follow, so one command can set several calibrations.
        expectedKinds = TokenBit(TK_PARAMETER) | TokenBit(TK_SEMICOLON);
        return 0;
    }
    return 1;
}

// Nothing is left to do at ";", since an assignment with a prior took effect at its ")".
int DoCalibrate()
{
    return 0;
}
