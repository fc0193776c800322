// The table of proposal types that props edits and a run builds its moves from.
#include "mcmc/mcmc.h"
#include "proposals/proposals.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

// Holds one row per proposal: the parameter subtypes it applies to, its default relative weight,
// up to two bounded tuning values and the function that carries it out. SetUpMoveTypes clears the
// whole table, lets AddMoveType fill rows in call order, records the number filled, and then
// attaches the functions by literal index. The index is the only link between the two halves, so a
// row inserted or removed in the middle shifts every later row, and the numbers in the assignments
// must shift with it.
MoveType moveTypes[NUM_MOVE_TYPES];
int numMoveTypes = 0;

namespace {

// One tuning value of a row: its name, default and the bounds props accepts.
struct Tuning {
    const char *name;
    double value;
    double minimum;
    double maximum;
};

// The zeroed counts matter most: AddMoveType appends at nApplicable and numTuningParams, so
// without this step a second run of SetUpMoveTypes would append behind the entries of the first
// and run past the arrays.
void ClearMoveType(MoveType *mt)
{
    mt->proposalFn = nullptr;
    mt->nApplicable = 0;
    for (int i = 0; i < MAX_APPLICABLE; i++)
        mt->applicableTo[i] = 0;
    mt->name[0] = '\0';
    mt->tuningName[0][0] = '\0';
    mt->tuningName[1][0] = '\0';
    mt->shortName[0] = '\0';
    mt->relProposalProb = 0.0;
    mt->numTuningParams = 0;
    // A row has two tuning slots, which is why no list of tunings may hold more than two entries.
    for (int i = 0; i < 2; i++) {
        mt->tuningParam[i] = 0.0;
        // Wide limits that survive only in slots a row leaves unused; AddMoveType replaces them in
        // the slots it fills.
        mt->minimum[i] = -1e9;
        mt->maximum[i] = 1e9;
    }
    mt->parsimonyBased = 0;
    mt->level = 3;
}

// Fills the next row. The proposal functions are hung in by the proposals
// themselves; until then a row has none.
void AddMoveType(int *row, const char *shortName, const char *name, std::initializer_list<int> subtypes,
                 double weight, std::initializer_list<Tuning> tunings, int parsimonyBased, int level)
{
    // Takes the current row and moves the caller's counter on, so consecutive calls fill
    // consecutive rows. The table must have room for every call: NUM_MOVE_TYPES has to be at least
    // the number of calls in SetUpMoveTypes.
    MoveType *mt = &moveTypes[(*row)++];
    // strcpy copies without a length, so the names given must fit the arrays of MoveType,
    // terminator included.
    strcpy(mt->shortName, shortName);
    strcpy(mt->name, name);
    // The longest list, that of the omega category frequencies, has 17 codes, so MAX_APPLICABLE
    // must be at least 17.
    for (int code : subtypes)
        mt->applicableTo[mt->nApplicable++] = code;
    mt->relProposalProb = weight;
    for (const Tuning &t : tunings) {
        // The order of the list fixes the slot, and name, value and bounds share it. For eSPR1,
        // slot 0 is the extension probability at 0.8 and slot 1 is lambda at about 0.94.
        int k = mt->numTuningParams++;
        strcpy(mt->tuningName[k], t.name);
        mt->tuningParam[k] = t.value;
        mt->minimum[k] = t.minimum;
        mt->maximum[k] = t.maximum;
    }
    mt->parsimonyBased = parsimonyBased;
    mt->level = level;
}

}  // namespace

// Can be run again to restore the defaults: it discards whatever weights, tuning values and
// functions the rows held before.
void SetUpMoveTypes()
{
    for (int i = 0; i < NUM_MOVE_TYPES; i++)
        ClearMoveType(&moveTypes[i]);

    // Multiplier tuning values are 2 ln(m) for a multiplier range of m.
    const double ln15 = 2.0 * log(1.5);
    // With the common multiplier exp(lambda * (u - 0.5)), u from 0 to 1, a lambda of 2 ln(m) spans
    // 1/m to m. For m = 1.1 lambda is about 0.191 and the factor runs from about 0.909 to 1.1.
    const double ln11 = 2.0 * log(1.1);
    const double ln16 = 2.0 * log(1.6);
    // The digits in these names are m without its decimal point, so ln20 is for a range of 2.0,
    // giving about 1.386.
    const double ln20 = 2.0 * log(2.0);
    const double ln105 = 2.0 * log(1.05);
    const char *lambda = "multiplier tuning parameter (lambda)";
    const char *window = "sliding window size";
    const char *extension = "extension probability";
    const char *moveProb = "move probability";

    // Counts the rows filled so far and is passed by address to each call, so the first call below
    // makes row 0.
    int r = 0;
    // An empty tuning list leaves numTuningParams at 0, so this row has nothing to tune.
    AddMoveType(&r, "uniform", "(amino acid model) randomly", {AAMODEL_MIX}, 1.0, {}, 0, 1);
    AddMoveType(&r, "slider", "(correlation of adgamma) with sliding window", {CORREL_UNI}, 1.0,
                {{window, 0.5, 0.001, 1.999}}, 0, 1);
    AddMoveType(&r, "multiplier", "(symmetric Dirichlet/Beta) with multiplier",
                {SYMPI_UNI, SYMPI_EXP, SYMPI_UNI_MS, SYMPI_EXP_MS}, 1.0, {{lambda, ln15, 0.001, 100.0}}, 0, 1);
    // A weight of 0.0 still makes a complete row with bounds and a function; only its default
    // share is nil. The rows given level 3 all start with that weight.
    AddMoveType(&r, "bSPR", "(topology and branch lengths) with biased SPR", {TOPOLOGY_NCL_UNIFORM_HOMO}, 0.0,
                {{lambda, ln11, 1e-8, 1e7}, {"parsimony warp parameter", 1.0, 1e-8, 1e7}}, 0, 3);
    AddMoveType(&r, "mult", "(branch lengths) with multiplier", {BRLENS_UNI, BRLENS_EXP}, 0.0,
                {{lambda, ln20, 0.00001, 1e7}}, 0, 1);
    // This row and the next cover the same two priors. The sliding window has weight 1.0 and the
    // multiplier 0.0, so only the first has a share by default; the speciation and switch rates
    // are paired in the same way.
    AddMoveType(&r, "slider", "(extinction rate) with sliding window", {EXTRATE_UNI, EXTRATE_EXP}, 1.0,
                {{window, 1.0, 0.00001, 100.0}}, 0, 1);
    AddMoveType(&r, "mult", "(extinction rate) with multiplier", {EXTRATE_UNI, EXTRATE_EXP}, 0.0,
                {{lambda, ln15, 0.00001, 1e7}}, 0, 1);
    AddMoveType(&r, "eSPR1", "(topology and branch lengths) with extending SPR1",
                {TOPOLOGY_NCL_UNIFORM_HOMO, TOPOLOGY_NCL_CONSTRAINED_HOMO}, 0.0,
                {{extension, 0.8, 0.00001, 0.99999}, {lambda, ln16, 1e-8, 1e7}}, 0, 3);
    AddMoveType(&r, "eSPR2", "(topology and branch lengths) with extending SPR2",
                {TOPOLOGY_NCL_UNIFORM_HOMO, TOPOLOGY_NCL_CONSTRAINED_HOMO}, 0.0,
                {{extension, 0.8, 0.00001, 0.99999}, {lambda, ln16, 1e-8, 1e7}}, 0, 3);
    // The clock topologies have their own subtype codes, so this row and the nonclock SPR rows
    // above never apply to the same parameter subtype.
    AddMoveType(&r, "ceSPR", "(topology and branch lengths) with extending SPR (clock)",
                {TOPOLOGY_CL_UNIFORM_HOMO, TOPOLOGY_CCL_UNIFORM_HOMO, TOPOLOGY_CL_CONSTRAINED_HOMO,
                 TOPOLOGY_CCL_CONSTRAINED_HOMO},
                10.0, {{extension, 0.7, 0.00001, 0.99999}}, 0, 1);
    AddMoveType(&r, "eSS", "(topology and branch lengths) with extending SS",
                {TOPOLOGY_NCL_UNIFORM_HOMO, TOPOLOGY_NCL_CONSTRAINED_HOMO}, 0.0,
                {{extension, 0.8, 0.00001, 0.99999}, {lambda, ln16, 1e-8, 1e7}}, 0, 3);
    // For the nonclock homogeneous topologies only this row and LOCAL have a nonzero default, 15
    // against 5, or three to one. The extension probability stops at 0.99 here, below the 0.99999
    // of eTBR1 to eTBR4.
    AddMoveType(&r, "eTBR", "(topology and branch lengths) with extending TBR",
                {TOPOLOGY_NCL_UNIFORM_HOMO, TOPOLOGY_NCL_CONSTRAINED_HOMO}, 15.0,
                {{extension, 0.8, 0.00001, 0.99}, {lambda, ln16, 0.00001, 1e7}}, 0, 1);
    AddMoveType(&r, "eTBR1", "(topology and branch lengths) with extending TBR1",
                {TOPOLOGY_NCL_UNIFORM_HOMO, TOPOLOGY_NCL_CONSTRAINED_HOMO}, 0.0,
                {{extension, 0.8, 0.00001, 0.99999}, {lambda, ln16, 1e-8, 1e7}}, 0, 3);
    AddMoveType(&r, "eTBR2", "(topology and branch lengths) with extending TBR2",
                {TOPOLOGY_NCL_UNIFORM_HOMO, TOPOLOGY_NCL_CONSTRAINED_HOMO}, 0.0,
                {{extension, 0.8, 0.00001, 0.99999}, {lambda, ln16, 1e-8, 1e7}}, 0, 3);
    AddMoveType(&r, "eTBR3", "(topology and branch lengths) with extending TBR3",
                {TOPOLOGY_NCL_UNIFORM_HOMO, TOPOLOGY_NCL_CONSTRAINED_HOMO}, 0.0,
                {{extension, 0.8, 0.00001, 0.99999}, {lambda, ln16, 1e-8, 1e7}}, 0, 3);
    AddMoveType(&r, "eTBR4", "(topology and branch lengths) with extending TBR4",
                {TOPOLOGY_NCL_UNIFORM_HOMO, TOPOLOGY_NCL_CONSTRAINED_HOMO}, 0.0,
                {{extension, 0.8, 0.00001, 0.99999}, {lambda, ln16, 1e-8, 1e7}}, 0, 3);
    AddMoveType(&r, "mult", "(gamma shape) with multiplier", {SHAPE_UNI, SHAPE_EXP}, 1.0,
                {{lambda, ln15, 0.00001, 1e7}}, 0, 1);
    AddMoveType(&r, "slider", "(population growth) with sliding window", {GROWTH_UNI, GROWTH_EXP, GROWTH_NORMAL},
                1.0, {{window, 5.0, -10000.0, 10000.0}}, 0, 1);
    AddMoveType(&r, "LOCAL", "(topology and branch lengths) with LOCAL",
                {TOPOLOGY_NCL_UNIFORM_HOMO, TOPOLOGY_NCL_CONSTRAINED_HOMO}, 5.0, {{lambda, ln11, 0.00001, 1e7}}, 0,
                1);
    // Takes the same four clock subtypes as ceSPR, but with weight 0.0 and no tuning value.
    AddMoveType(&r, "cLOCAL", "(topology and branch lengths) with clock-constrained LOCAL*",
                {TOPOLOGY_CL_UNIFORM_HOMO, TOPOLOGY_CCL_UNIFORM_HOMO, TOPOLOGY_CL_CONSTRAINED_HOMO,
                 TOPOLOGY_CCL_CONSTRAINED_HOMO},
                0.0, {}, 0, 1);
    AddMoveType(&r, "pNNI", "(parsimony topology) with NNI",
                {TOPOLOGY_PARSIMONY_UNIFORM, TOPOLOGY_PARSIMONY_CONSTRAINED}, 10.0, {}, 0, 1);
    AddMoveType(&r, "hNNI", "(topology and branch lengths) with NNI (heterogen.)", {TOPOLOGY_NCL_UNIFORM_HETERO},
                15.0, {{lambda, ln16, 0.00001, 1e7}}, 0, 1);
    AddMoveType(&r, "nslider", "(branch lengths) with nodeslider", {BRLENS_UNI, BRLENS_EXP}, 0.0,
                {{lambda, ln11, 0.00001, 1e7}}, 0, 1);
    // The six clock branch length subtypes are served by this row and by the tree height
    // multiplier further down, each with weight 7.0.
    AddMoveType(&r, "cslider", "(branch lengths) with node slider (clock)",
                {BRLENS_CCLOCK_UNI, BRLENS_CCLOCK_COAL, BRLENS_CCLOCK_BD, BRLENS_CLOCK_UNI, BRLENS_CLOCK_COAL,
                 BRLENS_CLOCK_BD},
                7.0, {{"window size", 0.05, 1e-8, 1e7}}, 0, 1);
    AddMoveType(&r, "slider", "(omega) with sliding window", {OMEGA_DIR}, 1.0, {{window, 1.0, 0.0, 100.0}}, 0, 1);
    AddMoveType(&r, "mult", "(omega) with multiplier", {OMEGA_DIR}, 0.0, {{lambda, ln15, 0.00001, 1e7}}, 0, 1);
    // The three M10 rows choose their codes by the position of a letter. This one takes those
    // whose first letter after the 10 is U or E, the next one those ending in D, and the third
    // those whose second letter is U or E. OMEGA_10UFD is therefore in the first two but not in
    // the third.
    AddMoveType(&r, "mult", "(M10 beta distribution) with multiplier",
                {OMEGA_10UUD, OMEGA_10UUF, OMEGA_10UED, OMEGA_10UEF, OMEGA_10UFD, OMEGA_10UFF, OMEGA_10EUD,
                 OMEGA_10EUF, OMEGA_10EED, OMEGA_10EEF, OMEGA_10EFD, OMEGA_10EFF},
                1.0, {{lambda, ln11, 1e-8, 1e7}}, 0, 1);
    AddMoveType(&r, "Dirichlet", "(omega cat. freqs.) with sliding window",
                {OMEGA_BUD, OMEGA_BED, OMEGA_BFD, OMEGA_FUD, OMEGA_FED, OMEGA_FFD, OMEGA_ED, OMEGA_FD,
                 OMEGA_10UUD, OMEGA_10UED, OMEGA_10UFD, OMEGA_10EUD, OMEGA_10EED, OMEGA_10EFD, OMEGA_10FUD,
                 OMEGA_10FED, OMEGA_10FFD},
                1.0, {{window, 0.5, 0.00001, 100.0}}, 0, 1);
    AddMoveType(&r, "Dirichlet", "(M10 gamma distribution) with multiplier",
                {OMEGA_10UUD, OMEGA_10UUF, OMEGA_10UED, OMEGA_10UEF, OMEGA_10EUD, OMEGA_10EUF, OMEGA_10EED,
                 OMEGA_10EEF, OMEGA_10FUD, OMEGA_10FUF, OMEGA_10FED, OMEGA_10FEF},
                1.0, {{lambda, ln11, 1e-8, 1e7}}, 0, 1);
    // One subtype can be served by several rows: OMEGA_ED appears here, in the two rows that
    // follow and in the category frequencies row, so a new omega code must be considered for each
    // list separately.
    AddMoveType(&r, "slider", "(omega 2) with sliding window", {OMEGA_ED, OMEGA_EF}, 1.0,
                {{window, 0.5, 0.001, 1000.0}}, 0, 1);
    AddMoveType(&r, "slider", "(omega 3/+) with sliding window",
                {OMEGA_BUD, OMEGA_BUF, OMEGA_BED, OMEGA_BEF, OMEGA_FUD, OMEGA_FUF, OMEGA_FED, OMEGA_FEF, OMEGA_ED,
                 OMEGA_EF},
                1.0, {{window, 1.0, 0.00001, 100.0}}, 0, 1);
    AddMoveType(&r, "slider", "(omega 1/-) with sliding window",
                {OMEGA_BUD, OMEGA_BUF, OMEGA_BED, OMEGA_BEF, OMEGA_BFD, OMEGA_BFF, OMEGA_ED, OMEGA_EF}, 1.0,
                {{window, 0.1, 0.00001, 1.0}}, 0, 1);
    // The only row with parsimonyBased set to 1.
    AddMoveType(&r, "pEraser1", "(topology and branch lengths) with parsimony eraser 1", {TOPOLOGY_NCL_UNIFORM_HOMO},
                0.0, {{"Dirichlet parameter (alphaPi)", 0.5, 0.00001, 10000.0},
                      {"parsimony warp factor", 0.1, 0.00001, 0.99999}},
                1, 3);
    AddMoveType(&r, "slider", "(prop. invar. sites) with sliding window", {PINVAR_UNI}, 1.0,
                {{window, 0.1, 0.001, 0.999}}, 0, 1);
    AddMoveType(&r, "rSPR1", "(topology and branch lengths) with random SPR1",
                {TOPOLOGY_NCL_UNIFORM_HOMO, TOPOLOGY_NCL_CONSTRAINED_HOMO}, 0.0,
                {{moveProb, 0.8, 0.00001, 0.99999}, {lambda, ln16, 1e-8, 1e7}}, 0, 3);
    AddMoveType(&r, "rSPR2", "(topology and branch lengths) with random SPR2",
                {TOPOLOGY_NCL_UNIFORM_HOMO, TOPOLOGY_NCL_CONSTRAINED_HOMO}, 0.0,
                {{moveProb, 0.8, 0.00001, 0.99999}, {lambda, ln16, 1e-8, 1e7}}, 0, 3);
    AddMoveType(&r, "rSPR3", "(topology and branch lengths) with random SPR3",
                {TOPOLOGY_NCL_UNIFORM_HOMO, TOPOLOGY_NCL_CONSTRAINED_HOMO}, 0.0,
                {{moveProb, 0.8, 0.00001, 0.99999}, {lambda, ln16, 1e-8, 1e7}}, 0, 3);
    AddMoveType(&r, "rSPR4", "(topology and branch lengths) with random SPR4",
                {TOPOLOGY_NCL_UNIFORM_HOMO, TOPOLOGY_NCL_CONSTRAINED_HOMO}, 0.0,
                {{moveProb, 0.8, 0.00001, 0.99999}, {lambda, ln16, 1e-8, 1e7}}, 0, 3);
    // Its default of 500 lies well inside the bounds of 1e-8 to 1e7. Defaults are stored as given
    // and not compared with the bounds, so a changed default must be kept within them by hand.
    AddMoveType(&r, "Dirichlet", "(rate multiplier) with Dirichlet proposal", {RATEMULT_DIR}, 1.0,
                {{"Dirichlet parameter", 500.0, 1e-8, 1e7}}, 0, 1);
    AddMoveType(&r, "Dirichlet", "(revmat) with Dirichlet proposal", {REVMAT_DIR}, 1.0,
                {{"Dirichlet parameter", 500.0, 0.0001, 10000.0}}, 0, 1);
    AddMoveType(&r, "slider", "(speciation rate) with sliding window", {SPECRATE_UNI, SPECRATE_EXP}, 1.0,
                {{window, 1.0, 0.00001, 100.0}}, 0, 1);
    AddMoveType(&r, "mult", "(speciation rate) with multiplier", {SPECRATE_UNI, SPECRATE_EXP}, 0.0,
                {{lambda, ln15, 0.00001, 1e7}}, 0, 1);
    // Lists only the two uniform clock topologies; the constrained ones, which ceSPR also takes,
    // are left out.
    AddMoveType(&r, "cSPR", "(topology and branch lengths) with clock-constrained SPR",
                {TOPOLOGY_CL_UNIFORM_HOMO, TOPOLOGY_CCL_UNIFORM_HOMO}, 0.0,
                {{"Dirichlet parameter", 10.0, 0.00001, 10000.0}, {"exponential parameter", 10.0, 0.00001, 10000.0}},
                0, 3);
    AddMoveType(&r, "Dirichlet", "(state frequencies) with Dirichlet proposal", {PI_DIR}, 1.0,
                {{"Dirichlet parameter", 300.0, 0.001, 10000.0}}, 0, 1);
    // SYMPI_FIX_MS is found in this row alone, while the two other multistate codes are also
    // served by the symmetric Dirichlet multiplier in row 2.
    AddMoveType(&r, "Dirichlet", "(symDir multistatefreqs) with Dirichlet proposal",
                {SYMPI_FIX_MS, SYMPI_UNI_MS, SYMPI_EXP_MS}, 5.0,
                {{"Dirichlet parameter (alphaPi)", 50.0, 1e-8, 1e7}}, 0, 1);
    AddMoveType(&r, "slider", "(covarion switch rates) with sliding window", {SWITCH_UNI, SWITCH_EXP}, 1.0,
                {{window, 1.0, 0.00001, 1000.0}}, 0, 1);
    AddMoveType(&r, "mult", "(covarion switch rate) with multiplier", {SWITCH_UNI, SWITCH_EXP}, 0.0,
                {{lambda, ln15, 0.00001, 1e7}}, 0, 1);
    AddMoveType(&r, "slider", "(coalescence parameter) with sliding window", {THETA_UNI, THETA_EXP}, 1.0,
                {{window, 1.0, 0.00001, 100.0}}, 0, 1);
    AddMoveType(&r, "Dirichlet", "(tratio) with Dirichlet proposal", {TRATIO_DIR}, 1.0,
                {{"beta parameter", 50.0, 0.0001, 10000.0}}, 0, 1);
    // Uses the narrowest multiplier range of the table: m = 1.05 gives a lambda of about 0.098.
    AddMoveType(&r, "mult", "(tree height) with multiplier",
                {BRLENS_CCLOCK_UNI, BRLENS_CCLOCK_COAL, BRLENS_CCLOCK_BD, BRLENS_CLOCK_UNI, BRLENS_CLOCK_COAL,
                 BRLENS_CLOCK_BD},
                7.0, {{lambda, ln105, 0.00001, 1e7}}, 0, 1);
    AddMoveType(&r, "bslider", "(topology and branch lengths) with branch slider", {TOPOLOGY_NCL_UNIFORM_HOMO},
                0.0, {{"multiplier tuning parameter (lambda_m)", ln11, 1e-8, 1e7},
                      {"exponential parameter (lambda_e)", 10.0, 0.00001, 10000.0}},
                0, 3);

    // After the last call r is one past the last row used: 51, for rows 0 to 50. Rows beyond that,
    // if the table has more, stay cleared.
    numMoveTypes = r;

    // The proposal of every row.
    moveTypes[4].proposalFn = Move_BrLen;
    // Indices count the AddMoveType calls from zero, so 18 is LOCAL. The order of these
    // assignments has no effect, but each number must match the position of its row, as nothing
    // compares a function with the name or subtypes it is attached to.
    moveTypes[18].proposalFn = Move_Local;
    moveTypes[22].proposalFn = Move_NodeSlider;
    moveTypes[0].proposalFn = Move_Aamodel;
    moveTypes[1].proposalFn = Move_AdgCorr;
    // The functions ending in _M go to rows tuned by lambda; where a window row exists for the
    // same parameter, it takes the function without that ending, as rows 24 and 25 do for omega.
    moveTypes[2].proposalFn = Move_SymDir_M;
    moveTypes[11].proposalFn = Move_ExtTBR;
    moveTypes[7].proposalFn = Move_ExtSPR1;
    moveTypes[8].proposalFn = Move_ExtSPR2;
    moveTypes[10].proposalFn = Move_ExtSS;
    moveTypes[12].proposalFn = Move_ExtTBR1;
    moveTypes[13].proposalFn = Move_ExtTBR2;
    moveTypes[14].proposalFn = Move_ExtTBR3;
    moveTypes[15].proposalFn = Move_ExtTBR4;
    // Row 50 is the last one, so a proposal appended after it takes index 51 and leaves the
    // existing numbers alone.
    moveTypes[50].proposalFn = UnrootedNodeSlider;
    moveTypes[34].proposalFn = Move_RanSPR1;
    moveTypes[35].proposalFn = Move_RanSPR2;
    moveTypes[36].proposalFn = Move_RanSPR3;
    moveTypes[37].proposalFn = Move_RanSPR4;
    moveTypes[16].proposalFn = Move_GammaShape_M;
    moveTypes[20].proposalFn = Move_NNI;
    moveTypes[21].proposalFn = Move_NNI_Hetero;
    moveTypes[24].proposalFn = Move_Omega;
    moveTypes[25].proposalFn = Move_Omega_M;
    moveTypes[26].proposalFn = Move_OmegaBeta_M;
    moveTypes[27].proposalFn = Move_OmegaCat;
    moveTypes[28].proposalFn = Move_OmegaGamma_M;
    moveTypes[29].proposalFn = Move_OmegaNeu;
    moveTypes[30].proposalFn = Move_OmegaPos;
    moveTypes[31].proposalFn = Move_OmegaPur;
    moveTypes[33].proposalFn = Move_Pinvar;
    moveTypes[38].proposalFn = Move_RateMult_Dir;
    moveTypes[39].proposalFn = Move_Revmat_Dir;
    moveTypes[43].proposalFn = Move_Statefreqs_Dir;
    moveTypes[44].proposalFn = Move_SymDirMultistate_Dir;
    moveTypes[45].proposalFn = Move_Switch;
    moveTypes[46].proposalFn = Move_Switch_M;
    moveTypes[48].proposalFn = Move_Tratio_Dir;
    moveTypes[5].proposalFn = Move_Extinction;
    moveTypes[6].proposalFn = Move_Extinction_M;
    moveTypes[9].proposalFn = Move_ExtSPRClock;
    moveTypes[42].proposalFn = Move_SPRClock;
    moveTypes[3].proposalFn = BiasedSPR;
    moveTypes[17].proposalFn = Move_Growth;
    moveTypes[19].proposalFn = Move_LocalClock;
    moveTypes[23].proposalFn = Move_NodeSliderClock;
    moveTypes[40].proposalFn = Move_Speciation;
    moveTypes[41].proposalFn = Move_Speciation_M;
    moveTypes[47].proposalFn = Move_Theta;
    moveTypes[49].proposalFn = Move_TreeHeight;
    // With this assignment each index from 0 to 50 has been set exactly once. A row added without
    // its own assignment would keep the null function left by ClearMoveType.
    moveTypes[32].proposalFn = Move_ParsEraser1;
}
