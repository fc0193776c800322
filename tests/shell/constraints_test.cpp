// Constraints, read back through taxastat and their records, and
// calibrations of taxa and constraint nodes, read back through theirs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/sets_session.h"
#include "shell/shell.h"

namespace {

struct ConstraintCase {
    std::vector<std::string> lines;
    std::string messages;                  // of the last line
    // One string per taxon with one mark per constraint, in the order they were defined: '*' for a
    // member, '.' for any other taxon. With a over taxa 1 2 and b over 2 3, taxon 1 shows "*.",
    // taxon 2 "**" and taxon 3 ".*".
    std::vector<std::string> columns;      // then, per taxon, its marks in taxastat
};

const std::vector<std::string> kNoConstraint = {"", "", "", "", "", ""};

TEST(Constraint, TaxaFromNumbersNamesAndSets)
{
    // Follows the definition when the constraint holds one taxon or all but one, as 3 alone and 2
    // to 6 do. An unrooted tree has such a split in any case; the constraint is defined all the
    // same.
    const std::string trivial = "   This is a trivial constraint for unrooted trees\n";
    // The word after the command is the name even when it is a number, so "12 1 = 5 6" defines 12
    // with probability 1. Numbers, ranges, names and sets may be mixed: ts with alpha and allium,
    // plus delta, marks taxa 1, 6 and 4. The step in 1-6\2 picks 1, 3 and 5.
    const ConstraintCase cases[] = {
        {{"constraint c1 100 = beta gamma"}, "   Defining constraint called c1\n", {".", "*", "*", ".", ".", "."}},
        {{"constraint c2 exp(-2) = 1-4"}, "   Defining constraint called c2\n", {"*", "*", "*", "*", ".", "."}},
        {{"constraint c3 0.5 = 1-6\\2"}, "   Defining constraint called c3\n", {"*", ".", "*", ".", "*", "."}},
        // in a set list 3 is the third taxon, not the taxon named 3
        {{"taxset ts = alpha 3", "constraint c4 e(3) = ts"}, "   Defining constraint called c4\n",
         {"*", ".", "*", ".", ".", "."}},
        {{"taxset ts = alpha allium", "constraint c4 e(3) = ts delta"}, "   Defining constraint called c4\n",
         {"*", ".", ".", "*", ".", "*"}},
        {{"constraint 12 1 = 5 6"}, "   Defining constraint called 12\n", {".", ".", ".", ".", "*", "*"}},
        {{"constraint c5 1 = 3"}, "   Defining constraint called c5\n" + trivial, {".", ".", "*", ".", ".", "."}},
        {{"constraint c6 1 = 2-."}, "   Defining constraint called c6\n" + trivial, {".", "*", "*", "*", "*", "*"}},
        {{"constraint a 1 = 1 2", "constraint b 1 = 2 3"}, "   Defining constraint called b\n",
         {"*.", "**", ".*", "..", "..", ".."}},
    };
    for (const ConstraintCase &c : cases) {
        std::vector<std::string> lines = c.lines;
        lines.push_back("taxastat");
        std::vector<std::string> out = Session(lines);
        size_t n = c.lines.size();
        EXPECT_EQ(out[n - 1], c.messages) << c.lines.back();
        EXPECT_EQ(ConstraintColumns(out[n]), c.columns) << c.lines.back() << "\n" << out[n];
    }
}

TEST(Constraint, FailuresStoreNothing)
{
    // Printed as soon as the name is accepted, ahead of the failure itself. The two entries that
    // refuse the name, one already used and one too long, therefore lack it.
    const std::string defining = "   Defining constraint called c\n";
    const std::string error = "   Error in command \"Constraint\"\n";
    // Names are compared without regard to case, so C clashes with c and the columns still show
    // the first definition alone. The range 5-3 runs downwards and yields no taxa, which is
    // refused just as a constraint over all six is.
    const ConstraintCase cases[] = {
        // a probability is due after the name
        {{"constraint c = beta gamma"},
         defining + "   Expecting - or <name> or <number>\n   Instead found '=' in command 'Constraint'\n",
         kNoConstraint},
        {{"constraint c - 5 = 1-4"}, defining + "   The probability of a clade cannot be less than zero\n",
         kNoConstraint},
        {{"constraint c x = 1 2"}, defining + "   Do not understand x\n", kNoConstraint},
        {{"constraint c 1 = 1-."}, defining + "   This constraint includes all taxa and will not be defined\n" + error,
         kNoConstraint},
        {{"constraint c 1 = 5-3"},
         defining + "   This constraint does not include any taxa and will not be defined\n" + error, kNoConstraint},
        // the name of a failed constraint may be used again
        {{"constraint c 1 = 1-.", "constraint c 1 = 1 2"}, defining, {"*", "*", ".", ".", ".", "."}},
        {{"constraint c 1 = 2 2"}, defining + "   Character 2 defined more than once\n" + error, kNoConstraint},
        {{"constraint c 1 = 7"}, defining + "   Taxon number 7 is out of range (should be between 1 and 6)\n",
         kNoConstraint},
        {{"constraint c 1 = 1-4\\1"}, defining + "   Improperly formatted constraint\n", kNoConstraint},
        {{"constraint c 1 = nosuch"}, defining + "   Could not find a taxset called nosuch\n", kNoConstraint},
        {{"constraint c 1 = 1 2", "constraint C 1 = 3 4"}, "   Constraint name has been used previously\n",
         {"*", "*", ".", ".", ".", "."}},
        {{"constraint " + std::string(100, 'c') + " 1 = 1 2"}, "   Constraint name is too long\n", kNoConstraint},
    };
    for (const ConstraintCase &c : cases) {
        std::vector<std::string> lines = c.lines;
        lines.push_back("taxastat");
        std::vector<std::string> out = Session(lines);
        size_t n = c.lines.size();
        EXPECT_EQ(out[n - 1], c.messages) << c.lines.back();
        EXPECT_EQ(ConstraintColumns(out[n]), c.columns) << c.lines.back() << "\n" << out[n];
    }
}

TEST(Constraint, AtMost30)
{
    std::vector<std::string> lines;
    // The taxa are the same each time and the names differ, so nothing but the limit can refuse
    // one. Outputs count from 0: k30 answers in out[29], the refused k31 in out[30], and taxastat
    // in out[31], where the count must still be 30.
    for (int i = 1; i <= 31; i++)
        lines.push_back("constraint k" + std::to_string(i) + " 1 = 1 2");
    lines.push_back("taxastat");
    std::vector<std::string> out = Session(lines);
    EXPECT_EQ(out[29], "   Defining constraint called k30\n");
    EXPECT_EQ(out[30], "   You cannot define more than 30 constraints\n");
    EXPECT_TRUE(HasLines(out[31], "     Number of constraints = 30\n")) << out[31];
}

// ---------------------------------------------------------------------------
// The records
// ---------------------------------------------------------------------------

class ConstraintRecords : public SetsInProcess {};

TEST_F(ConstraintRecords, ProbabilitiesAreKeptAsLogarithms)
{
    // The natural logarithm is stored. A plain number is converted, so 100 becomes about 4.605 and
    // 1 becomes 0, while exp(x) or e(x) gives x itself. Zero has no logarithm and gets -1000000
    // instead.
    struct {
        const char *command;
        double expected;
    } cases[] = {
        {"constraint c1 100 = 2 3;", std::log(100.0)},
        {"constraint c2 exp(-2) = 1-4;", -2.0},
        {"constraint c3 0 = 1 2;", -1000000.0},
        {"constraint c4 E ( 3.5 ) = 1 2;", 3.5},
        {"constraint c5 exp(- 2.5) = 1 2;", -2.5},
        {"constraint c6 1 = 1 2;", 0.0},
    };
    int k = 0;
    for (const auto &c : cases) {
        // ASSERT rather than EXPECT: k counts definitions, and a command that failed would leave
        // the later constraints one slot lower than expected.
        ASSERT_EQ(Run(c.command), 0) << c.command << "\n" << out;
        EXPECT_DOUBLE_EQ(constraintProbs[k], c.expected) << c.command;
        k++;
    }
    EXPECT_EQ(numDefinedConstraints, 6);
    // Rows are constraints and columns taxa, the other way round from the records, where each
    // taxon holds its flags by constraint. Row 0 is c1 over taxa 2 and 3, hence ones at places 1
    // and 2.
    const int members[6][6] = {{0, 1, 1, 0, 0, 0}, {1, 1, 1, 1, 0, 0}, {1, 1, 0, 0, 0, 0},
                               {1, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}};
    for (int c = 0; c < 6; c++)
        for (int t = 0; t < 6; t++)
            EXPECT_EQ(taxaInfo[t].constraints[c], members[c][t]) << c << " " << t;
}

// The fields of a calibration record, as the test expects them.
struct CalibrationFields {
    // 0 for unconstrained, 1 for fixed, 2 for offset exponential, 3 for uniform, as the cases
    // below pair them with their names.
    int prior;
    std::string name;
    // A field that the prior does not use holds -1: a fixed age sets age alone, a uniform one min
    // and max, an offset exponential one offset and lambda.
    double min, max, offset, lambda, age;
};

// Compares the whole record, so values left from an earlier prior show up as well as wrong new
// ones. The numbers are compared exactly, since the text typed and the literal expected stand for
// the same double.
void ExpectCalibration(const Calibration &c, const CalibrationFields &e, const std::string &context)
{
    EXPECT_EQ(c.prior, e.prior) << context;
    EXPECT_EQ(std::string(c.name), e.name) << context;
    EXPECT_EQ(c.min, e.min) << context;
    EXPECT_EQ(c.max, e.max) << context;
    EXPECT_EQ(c.offset, e.offset) << context;
    EXPECT_EQ(c.lambda, e.lambda) << context;
    EXPECT_EQ(c.age, e.age) << context;
}

const CalibrationFields kUnconstrained = {0, "Unconstrained", -1, -1, -1, -1, -1};

TEST_F(ConstraintRecords, CalibrationsOfTaxaAndConstraintNodes)
{
    ASSERT_EQ(Run("constraint c1 1 = 1 2;"), 0) << out;
    // The cases build on one another. c1 goes from uniform to offset exponential, so min and max
    // must return from 5 and 10 to -1, and the reset notice appears whenever a calibration was in
    // force. After alpha has been set to unconstrained, the next command prints no notice for its
    // first assignment but does for its second, which replaces Fixed(3.00).
    struct {
        const char *command;
        const char *messages;
        bool isTaxon;        // the record of taxon alpha, else that of c1
        CalibrationFields fields;
    } cases[] = {
        {"calibrate alpha = fixed(10);", "   Setting age of taxon alpha to Fixed(10.00)\n", true,
         {1, "Fixed(10.00)", -1, -1, -1, -1, 10}},
        {"calibrate c1 = uniform(5, 10);", "   Setting age of constraint node c1 to Uniform(5.00,10.00)\n", false,
         {3, "Uniform(5.00,10.00)", 5, 10, -1, -1, -1}},
        {"calibrate C1 = Offsetexp(2.5, 0.25);",
         "   Resetting previous calibration for C1\n"
         "   Setting age of constraint node C1 to Offsetexponential(2.50,0.25)\n",
         false, {2, "Offsetexponential(2.50,0.25)", -1, -1, 2.5, 0.25, -1}},
        // a text longer than 31 characters
        {"calibrate c1 = offsetexponential(10000, 10);",
         "   Resetting previous calibration for c1\n"
         "   Setting age of constraint node c1 to Offsetexponential(10000.00,10.00)\n",
         false, {2, "Offsetexponential(10000.00,10.00)", -1, -1, 10000, 10, -1}},
        {"calibrate alpha = unconstrained;", "   Resetting previous calibration for alpha\n", true, kUnconstrained},
        {"calibrate ALPHA = f(3) alpha = uniform(1, 2);",
         "   Setting age of taxon ALPHA to Fixed(3.00)\n   Resetting previous calibration for alpha\n"
         "   Setting age of taxon alpha to Uniform(1.00,2.00)\n",
         true, {3, "Uniform(1.00,2.00)", 1, 2, -1, -1, -1}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Run(c.command), 0) << c.command;
        EXPECT_EQ(out, c.messages) << c.command;
        ExpectCalibration(c.isTaxon ? taxaInfo[0].calibration : constraintCalibration[0], c.fields, c.command);
    }
    // The calibrations above concern alpha and c1; the other five taxa must not have been touched.
    for (int t = 1; t < 6; t++)
        ExpectCalibration(taxaInfo[t].calibration, kUnconstrained, "taxon " + std::to_string(t + 1));
}

TEST_F(ConstraintRecords, AFailedOrStoppedAssignmentLeavesTheTargetUnconstrained)
{
    ASSERT_EQ(Run("constraint c1 1 = 1 2;"), 0) << out;
    // Bears the name of taxon beta apart from case, which makes "beta" ambiguous for the last part
    // of the test.
    ASSERT_EQ(Run("constraint BETA 1 = 3 4;"), 0) << out;
    // uniform(2, 0) is refused for its zero, not for the order of the two values. 100000 itself is
    // too large for lambda, and 0.0000009 lies just under the lower limit. The argument u fits
    // both uniform and unconstrained, so it is taken for neither.
    struct {
        const char *command;
        const char *messages;
    } cases[] = {
        {"calibrate c1 = uniform(10, 5);", "   Maximum age must be larger than minimum age\n"},
        {"calibrate c1 = uniform(0, 5);", "   Age must be positive\n"},
        {"calibrate c1 = uniform(2, 0);", "   Age must be positive\n"},
        {"calibrate c1 = fixed(0);", "   Age must be positive\n"},
        {"calibrate c1 = offsetexponential(0, 1);", "   Offset age must be positive\n"},
        {"calibrate c1 = offsetexponential(5, 0);",
         "   Offset exponential lambda parameter must be larger than 0.000001\n"},
        {"calibrate c1 = offsetexponential(5, 0.0000009);",
         "   Offset exponential lambda parameter must be larger than 0.000001\n"},
        {"calibrate c1 = offsetexponential(5, 100000);",
         "   Offset exponential lambda parameter must be smaller than 100000.000000\n"},
        {"calibrate c1 = fixed(.);", "   Could not read \".\" as a number\n"},
        {"calibrate c1 = u;", "   Argument \"u\" is ambiguous\n   Invalid calibration prior argument \n"},
        {"calibrate c1 = normal(1, 2);",
         "   No valid match for argument \"normal\"\n   Invalid calibration prior argument \n"},
        // stopped by the dispatcher half way through the values
        {"calibrate c1 = uniform(3;", "   Expecting  ,\n"},
        {"calibrate c1 = offsetexponential(3, 1;", "   Expecting  )\n"},
    };
    for (const auto &c : cases) {
        // each time over a calibration in force
        ASSERT_EQ(Run("calibrate c1 = fixed(7);"), 0) << out;
        EXPECT_EQ(Run(c.command), 1) << c.command;
        EXPECT_EQ(out, std::string("   Resetting previous calibration for c1\n") + c.messages) << c.command;
        // The old Fixed(7.00) is not brought back: the target was reset before the new values were
        // refused, and it stays reset.
        EXPECT_EQ(constraintCalibration[0].prior, 0) << c.command;
    }

    // These commands settle on no target, so the messages have no reset notice in front.
    struct {
        const char *command;
        const char *messages;
    } targets[] = {
        {"calibrate nobody = fixed(1);", "   No taxon or constraint named nobody found\n"},
        {"calibrate beta = fixed(1);",
         "   Both a taxon and a constraint named beta encountered -- please rename one\n"},
        // a constraint slot that is not defined yet is no target
        {"calibrate c3 = fixed(1);", "   No taxon or constraint named c3 found\n"},
    };
    for (const auto &c : targets) {
        EXPECT_EQ(Run(c.command), 1) << c.command;
        EXPECT_EQ(out, c.messages) << c.command;
    }
    ExpectCalibration(taxaInfo[1].calibration, kUnconstrained, "beta");
    // BETA was defined after c1, so its record is at index 1, as is that of taxon beta. The
    // ambiguous command must have set neither.
    ExpectCalibration(constraintCalibration[1], kUnconstrained, "BETA");
}

// The printed form of any value fits its field; the records next to it stay
// as they were.
TEST_F(ConstraintRecords, HugeValuesAreRecordedWhole)
{
    const std::string digits300 = "1" + std::string(300, '0');
    const std::string digits301 = "2" + std::string(301, '0');
    char age[400], min[400], max[400];
    // The double nearest to 1e300 is not exactly a 1 with 300 zeros, so the expected digits are
    // made by printing the same double, not taken from the text typed. Each array of 400 has room
    // for the roughly 305 characters this gives with two decimals.
    snprintf(age, sizeof(age), "%1.2lf", 1e300);
    snprintf(min, sizeof(min), "%1.2lf", 1e300);
    snprintf(max, sizeof(max), "%1.2lf", 2e301);

    ASSERT_EQ(Run("calibrate gamma = fixed(" + digits300 + ");"), 0) << out;
    EXPECT_EQ(out, "   Setting age of taxon gamma to Fixed(" + std::string(age) + ")\n");
    ExpectCalibration(taxaInfo[2].calibration, {1, "Fixed(" + std::string(age) + ")", -1, -1, -1, -1, 1e300},
                      "gamma");

    ASSERT_EQ(Run("calibrate delta = uniform(" + digits300 + ", " + digits301 + ");"), 0) << out;
    // Two such numbers make a text of more than 600 characters, which the message and the record
    // must both give in full.
    std::string uniform = "Uniform(" + std::string(min) + "," + std::string(max) + ")";
    EXPECT_EQ(out, "   Setting age of taxon delta to " + uniform + "\n");
    ExpectCalibration(taxaInfo[3].calibration, {3, uniform, 1e300, 2e301, -1, -1, -1}, "delta");

    for (int t : {0, 1, 4, 5})
        ExpectCalibration(taxaInfo[t].calibration, kUnconstrained, "taxon " + std::to_string(t + 1));
    // charCount shares the taxaInfo entry with the calibration. It must still be 12, the number of
    // characters in the matrix, after the long text was stored.
    EXPECT_EQ(taxaInfo[2].charCount, 12);
    EXPECT_EQ(taxaInfo[3].charCount, 12);
}

}  // namespace
