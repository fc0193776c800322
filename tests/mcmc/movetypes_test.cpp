// The table of proposal types: its rows against the published table, the
// empty slots, and the reset that undoes every edit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mcmc/mcmc.h"
#include "model/model.h"
#include "shell/shell.h"

namespace {

// 2 ln(m), written out.
constexpr double LN_1_5 = 0.8109302162163288;
// The names carry only m, not the factor of 2: for m = 1.1, ln(m) is 0.0953102 and the constant is
// 0.1906204.
constexpr double LN_1_1 = 0.19062035960864987;
constexpr double LN_1_6 = 0.9400072584914712;
constexpr double LN_2 = 1.3862943611198906;
constexpr double LN_1_05 = 0.09758032833886408;

// One tuning parameter of a move: its default and the limits within which it may be set.
struct TuningRow {
    const char *name;
    double value, minimum, maximum;
};

// Expected contents of one table row. The lengths of the two vectors serve as the expected counts,
// so no separate numbers have to be kept in step with them.
struct MoveRow {
    // Index into moveTypes. Moves are found by position, as short names repeat: "Dirichlet" and
    // "slider" each occur in several rows.
    int row;
    const char *shortName;
    const char *name;
    // Compared entry by entry, so the order counts; {7, 9, 8, 10} must stay unsorted.
    std::vector<int> applicableTo;
    double weight;
    std::vector<TuningRow> tunings;
    int parsimonyBased;
    int level;
};

// Names the row in GoogleTest's output, which could not print this struct readably by itself.
std::ostream &operator<<(std::ostream &os, const MoveRow &e) { return os << "row " << e.row << " " << e.shortName; }

class MoveTypeRowTest : public ::testing::TestWithParam<MoveRow> {
protected:
    // moveTypes is a global that other tests edit, so the table is rebuilt before each row is
    // looked at.
    void SetUp() override { SetUpMoveTypes(); }
};

TEST_P(MoveTypeRowTest, RowHasItsPublishedValues)
{
    const MoveRow &e = GetParam();
    const MoveType &mt = moveTypes[e.row];
    EXPECT_STREQ(mt.shortName, e.shortName);
    EXPECT_STREQ(mt.name, e.name);
    // ASSERT stops a row with the wrong count here, before the loop compares entries that were
    // never filled in. The count of tuning parameters is guarded in the same way.
    ASSERT_EQ(mt.nApplicable, (int)e.applicableTo.size());
    for (size_t i = 0; i < e.applicableTo.size(); i++)
        EXPECT_EQ(mt.applicableTo[i], e.applicableTo[i]) << "entry " << i;
    EXPECT_EQ(mt.relProposalProb, e.weight);
    ASSERT_EQ(mt.numTuningParams, (int)e.tunings.size());
    for (size_t t = 0; t < e.tunings.size(); t++) {
        EXPECT_STREQ(mt.tuningName[t], e.tunings[t].name);
        // Several defaults are logarithms, which may differ in the last bits depending on how they
        // are computed, so a few units in the last place are allowed. The limits are plain
        // constants and must match exactly.
        EXPECT_DOUBLE_EQ(mt.tuningParam[t], e.tunings[t].value);
        EXPECT_EQ(mt.minimum[t], e.tunings[t].minimum);
        EXPECT_EQ(mt.maximum[t], e.tunings[t].maximum);
    }
    EXPECT_EQ(mt.parsimonyBased, e.parsimonyBased);
    EXPECT_EQ(mt.level, e.level);
}

// Shared by many rows and compared by content, not by address. Row 50 spells its name differently,
// with lambda_m, and therefore writes it out.
const char *const kLambda = "multiplier tuning parameter (lambda)";

// A selection of 18 of the 51 rows, with none, one or two tuning parameters, one or many entries
// in applicableTo, and both levels. Row 19 has an empty tuning list, so only its count of 0 is
// checked.
INSTANTIATE_TEST_SUITE_P(
    PublishedRows, MoveTypeRowTest,
    ::testing::Values(
        MoveRow{0, "uniform", "(amino acid model) randomly", {70}, 1, {}, 0, 1},
        MoveRow{2, "multiplier", "(symmetric Dirichlet/Beta) with multiplier", {7, 9, 8, 10}, 1,
                {{kLambda, LN_1_5, 0.001, 100}}, 0, 1},
        MoveRow{3, "bSPR", "(topology and branch lengths) with biased SPR", {37}, 0,
                {{kLambda, LN_1_1, 1e-8, 1e7}, {"parsimony warp parameter", 1, 1e-8, 1e7}}, 0, 3},
        MoveRow{4, "mult", "(branch lengths) with multiplier", {57, 58}, 0, {{kLambda, LN_2, 0.00001, 1e7}}, 0, 1},
        MoveRow{9, "ceSPR", "(topology and branch lengths) with extending SPR (clock)", {41, 45, 43, 47}, 10,
                {{"extension probability", 0.7, 0.00001, 0.99999}}, 0, 1},
        MoveRow{11, "eTBR", "(topology and branch lengths) with extending TBR", {37, 39}, 15,
                {{"extension probability", 0.8, 0.00001, 0.99}, {kLambda, LN_1_6, 0.00001, 1e7}}, 0, 1},
        MoveRow{17, "slider", "(population growth) with sliding window", {71, 72, 74}, 1,
                {{"sliding window size", 5, -10000, 10000}}, 0, 1},
        MoveRow{19, "cLOCAL", "(topology and branch lengths) with clock-constrained LOCAL*", {41, 45, 43, 47}, 0,
                {}, 0, 1},
        MoveRow{23, "cslider", "(branch lengths) with node slider (clock)", {54, 55, 56, 51, 52, 53}, 7,
                {{"window size", 0.05, 1e-8, 1e7}}, 0, 1},
        MoveRow{24, "slider", "(omega) with sliding window", {5}, 1, {{"sliding window size", 1, 0, 100}}, 0, 1},
        MoveRow{27, "Dirichlet", "(omega cat. freqs.) with sliding window",
                {75, 77, 79, 81, 83, 85, 87, 89, 91, 93, 95, 97, 99, 101, 103, 105, 107}, 1,
                {{"sliding window size", 0.5, 0.00001, 100}}, 0, 1},
        MoveRow{28, "Dirichlet", "(M10 gamma distribution) with multiplier",
                {91, 92, 93, 94, 97, 98, 99, 100, 103, 104, 105, 106}, 1, {{kLambda, LN_1_1, 1e-8, 1e7}}, 0, 1},
        MoveRow{32, "pEraser1", "(topology and branch lengths) with parsimony eraser 1", {37}, 0,
                {{"Dirichlet parameter (alphaPi)", 0.5, 0.00001, 10000},
                 {"parsimony warp factor", 0.1, 0.00001, 0.99999}},
                1, 3},
        MoveRow{39, "Dirichlet", "(revmat) with Dirichlet proposal", {3}, 1,
                {{"Dirichlet parameter", 500, 0.0001, 10000}}, 0, 1},
        MoveRow{44, "Dirichlet", "(symDir multistatefreqs) with Dirichlet proposal", {12, 8, 10}, 5,
                {{"Dirichlet parameter (alphaPi)", 50, 1e-8, 1e7}}, 0, 1},
        MoveRow{48, "Dirichlet", "(tratio) with Dirichlet proposal", {1}, 1,
                {{"beta parameter", 50, 0.0001, 10000}}, 0, 1},
        MoveRow{49, "mult", "(tree height) with multiplier", {54, 55, 56, 51, 52, 53}, 7,
                {{kLambda, LN_1_05, 0.00001, 1e7}}, 0, 1},
        MoveRow{50, "bslider", "(topology and branch lengths) with branch slider", {37}, 0,
                {{"multiplier tuning parameter (lambda_m)", LN_1_1, 1e-8, 1e7},
                 {"exponential parameter (lambda_e)", 10, 0.00001, 10000}},
                0, 3}));

// The rows in use must be 0 to 50 without a gap, and the slots from 51 to 99 must hold the
// defaults, so that nothing left in them can pass for a move.
TEST(MoveTypeTable, FiftyOneRowsWithTheirProposalsThenEmptySlots)
{
    SetUpMoveTypes();
    EXPECT_EQ(numMoveTypes, 51);
    // The generation loop calls the proposal of every move in use unchecked;
    // each proposal is tested with its move (tests/proposals).
    for (int i = 0; i < 51; i++)
        EXPECT_NE(moveTypes[i].proposalFn, nullptr) << "row " << i;
    for (int i = 51; i < 100; i++) {
        const MoveType &mt = moveTypes[i];
        EXPECT_EQ(mt.proposalFn, nullptr);
        EXPECT_EQ(mt.nApplicable, 0);
        EXPECT_STREQ(mt.name, "");
        EXPECT_STREQ(mt.shortName, "");
        EXPECT_STREQ(mt.tuningName[0], "");
        EXPECT_STREQ(mt.tuningName[1], "");
        EXPECT_EQ(mt.relProposalProb, 0.0);
        EXPECT_EQ(mt.numTuningParams, 0);
        EXPECT_EQ(mt.tuningParam[0], 0.0);
        // An empty slot has wide limits, not zeros, and level 3, the same level as some real
        // moves. Level alone therefore does not tell an empty slot from a used one.
        EXPECT_EQ(mt.minimum[0], -1e9);
        EXPECT_EQ(mt.maximum[1], 1e9);
        EXPECT_EQ(mt.parsimonyBased, 0);
        EXPECT_EQ(mt.level, 3);
    }
}

TEST(MoveTypeTable, LevelThreeRowsHaveNoWeightAndOnlyTheEraserNeedsParsimony)
{
    SetUpMoveTypes();
    std::vector<int> levelThree, parsimony;
    // The loop stops at numMoveTypes because the empty slots also have level 3 and would otherwise
    // end up in the list.
    for (int i = 0; i < numMoveTypes; i++) {
        if (moveTypes[i].level == 3) {
            levelThree.push_back(i);
            // A weight of 0 keeps these moves from being proposed by default. The reverse does not
            // hold: rows 4 and 19 have weight 0 at level 1.
            EXPECT_EQ(moveTypes[i].relProposalProb, 0.0) << "row " << i;
        } else {
            EXPECT_EQ(moveTypes[i].level, 1) << "row " << i;
        }
        if (moveTypes[i].parsimonyBased)
            parsimony.push_back(i);
        EXPECT_NE(moveTypes[i].name[0], '\0') << "row " << i;
    }
    // Rows are collected in rising order, so the list must be written in that order to compare
    // equal.
    EXPECT_EQ(levelThree, (std::vector<int>{3, 7, 8, 10, 12, 13, 14, 15, 32, 34, 35, 36, 37, 42, 50}));
    EXPECT_EQ(parsimony, std::vector<int>{32});
}

// Edits a weight and two tuning parameters in used rows and a weight in an empty slot, then
// expects the defaults back in all four places.
TEST(MoveTypeTable, ResetSettingsUndoesEdits)
{
    SetUpMoveTypes();
    moveTypes[11].relProposalProb = 0.0;
    moveTypes[11].tuningParam[0] = 0.5;
    moveTypes[39].tuningParam[0] = 9.0;
    // Row 60 lies beyond the 51 moves in use. A reset that stopped at numMoveTypes would leave the
    // 3.0 there.
    moveTypes[60].relProposalProb = 3.0;
    // If the reset reports an error the test ends here, as the values below would mean nothing.
    ASSERT_EQ(ResetSettings(), 0);
    EXPECT_EQ(moveTypes[11].relProposalProb, 15.0);
    EXPECT_EQ(moveTypes[11].tuningParam[0], 0.8);
    EXPECT_EQ(moveTypes[39].tuningParam[0], 500.0);
    EXPECT_EQ(moveTypes[60].relProposalProb, 0.0);
    // Filling the table a second time must not add to the count, which would then be 102.
    EXPECT_EQ(numMoveTypes, 51);
}

}  // namespace
