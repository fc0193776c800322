// The MCMC engine: the mcmc and mcmcp commands, chain parameters, the table
// of proposal types, chain trees and the generation loop.
#pragma once

#include "shell/shell.h"

#include <cstdio>
#include <string>

// ---------------------------------------------------------------------------
// Parameter subtypes
// ---------------------------------------------------------------------------
// The subtype of a chain parameter (its paramSubtype) says which kind of
// parameter it is and which prior it has; moves, start values and priors all
// select by it. The omega mixtures are named by their priors: for Ny98 the
// omega-1 prior (B beta, F fixed), the omega-3 prior (U uniform,
// E exponential, F fixed) and the category frequencies (D Dirichlet,
// F fixed); for M3 the omega prior (E, F) and the category frequencies; for
// M10 the beta prior, the gamma prior (U, E, F each) and the category
// frequencies.
constexpr int TRATIO_DIR = 1;                      // transition/transversion ratio, beta prior
constexpr int TRATIO_FIX = 2;
constexpr int REVMAT_DIR = 3;                      // rate matrix, Dirichlet prior
constexpr int REVMAT_FIX = 4;
constexpr int OMEGA_DIR = 5;                       // one omega, Dirichlet prior
constexpr int OMEGA_FIX = 6;
constexpr int SYMPI_UNI = 7;                       // symmetric Dirichlet hyperparameter, uniform prior
constexpr int SYMPI_UNI_MS = 8;                    //   ... some characters have more than two states
constexpr int SYMPI_EXP = 9;                       // exponential prior
constexpr int SYMPI_EXP_MS = 10;
constexpr int SYMPI_FIX = 11;                      // fixed hyperparameter
constexpr int SYMPI_FIX_MS = 12;
constexpr int SYMPI_EQUAL = 13;                    // fixed at infinity: all frequencies equal
constexpr int PI_DIR = 14;                         // state frequencies, Dirichlet prior
constexpr int PI_USER = 15;                        // fixed, user values
constexpr int PI_EMPIRICAL = 16;                   // fixed, empirical
constexpr int PI_EQUAL = 17;                       // fixed, equal
constexpr int PI_FIXED = 18;                       // fixed by the amino-acid model
constexpr int SHAPE_UNI = 19;                      // gamma shape
constexpr int SHAPE_EXP = 20;
constexpr int SHAPE_FIX = 21;
constexpr int PINVAR_UNI = 22;                     // proportion of invariable sites
constexpr int PINVAR_FIX = 23;
constexpr int CORREL_UNI = 24;                     // autocorrelation of the discrete gamma
constexpr int CORREL_FIX = 25;
constexpr int SWITCH_UNI = 26;                     // covarion switch rates
constexpr int SWITCH_EXP = 27;
constexpr int SWITCH_FIX = 28;
constexpr int RATEMULT_DIR = 29;                   // rate multipliers of two or more divisions
constexpr int RATEMULT_FIX = 30;
constexpr int TOPOLOGY_NCL_UNIFORM = 31;           // topology without clock, uniform prior
constexpr int TOPOLOGY_NCL_CONSTRAINED = 32;       //   ... with constraints
constexpr int TOPOLOGY_CL_UNIFORM = 33;            // clock topology
constexpr int TOPOLOGY_CL_CONSTRAINED = 34;
constexpr int TOPOLOGY_CCL_UNIFORM = 35;           // calibrated clock topology
constexpr int TOPOLOGY_CCL_CONSTRAINED = 36;
// After refinement by the number of branch-length parameters sharing the
// topology: HOMO for one, HETERO for several.
constexpr int TOPOLOGY_NCL_UNIFORM_HOMO = 37;
constexpr int TOPOLOGY_NCL_UNIFORM_HETERO = 38;
constexpr int TOPOLOGY_NCL_CONSTRAINED_HOMO = 39;
constexpr int TOPOLOGY_NCL_CONSTRAINED_HETERO = 40;
constexpr int TOPOLOGY_CL_UNIFORM_HOMO = 41;
constexpr int TOPOLOGY_CL_UNIFORM_HETERO = 42;
constexpr int TOPOLOGY_CL_CONSTRAINED_HOMO = 43;
constexpr int TOPOLOGY_CL_CONSTRAINED_HETERO = 44;
constexpr int TOPOLOGY_CCL_UNIFORM_HOMO = 45;
constexpr int TOPOLOGY_CCL_UNIFORM_HETERO = 46;
constexpr int TOPOLOGY_CCL_CONSTRAINED_HOMO = 47;
constexpr int TOPOLOGY_CCL_CONSTRAINED_HETERO = 48;
constexpr int TOPOLOGY_PARSIMONY_UNIFORM = 49;     // topology of parsimony-only divisions
constexpr int TOPOLOGY_PARSIMONY_CONSTRAINED = 50;
constexpr int BRLENS_CLOCK_UNI = 51;               // clock branch lengths: uniform,
constexpr int BRLENS_CLOCK_COAL = 52;              //   coalescence,
constexpr int BRLENS_CLOCK_BD = 53;                //   birth-death prior
constexpr int BRLENS_CCLOCK_UNI = 54;              // the same, calibrated
constexpr int BRLENS_CCLOCK_COAL = 55;
constexpr int BRLENS_CCLOCK_BD = 56;
constexpr int BRLENS_UNI = 57;                     // unconstrained branch lengths
constexpr int BRLENS_EXP = 58;
constexpr int BRLENS_PARSIMONY = 59;
constexpr int SPECRATE_UNI = 60;                   // speciation rate
constexpr int SPECRATE_EXP = 61;
constexpr int SPECRATE_FIX = 62;
constexpr int EXTRATE_UNI = 63;                    // extinction rate
constexpr int EXTRATE_EXP = 64;
constexpr int EXTRATE_FIX = 65;
constexpr int THETA_UNI = 66;                      // coalescence theta
constexpr int THETA_EXP = 67;
constexpr int THETA_FIX = 68;
constexpr int AAMODEL_FIX = 69;                    // amino-acid model
constexpr int AAMODEL_MIX = 70;
constexpr int GROWTH_UNI = 71;                     // population growth rate
constexpr int GROWTH_EXP = 72;
constexpr int GROWTH_FIX = 73;
constexpr int GROWTH_NORMAL = 74;
constexpr int OMEGA_BUD = 75;                      // Ny98
constexpr int OMEGA_BUF = 76;
constexpr int OMEGA_BED = 77;
constexpr int OMEGA_BEF = 78;
constexpr int OMEGA_BFD = 79;
constexpr int OMEGA_BFF = 80;
constexpr int OMEGA_FUD = 81;
constexpr int OMEGA_FUF = 82;
constexpr int OMEGA_FED = 83;
constexpr int OMEGA_FEF = 84;
constexpr int OMEGA_FFD = 85;
constexpr int OMEGA_FFF = 86;
constexpr int OMEGA_ED = 87;                       // M3
constexpr int OMEGA_EF = 88;
constexpr int OMEGA_FD = 89;
constexpr int OMEGA_FF = 90;
constexpr int OMEGA_10UUD = 91;                    // M10
constexpr int OMEGA_10UUF = 92;
constexpr int OMEGA_10UED = 93;
constexpr int OMEGA_10UEF = 94;
constexpr int OMEGA_10UFD = 95;
constexpr int OMEGA_10UFF = 96;
constexpr int OMEGA_10EUD = 97;
constexpr int OMEGA_10EUF = 98;
constexpr int OMEGA_10EED = 99;
constexpr int OMEGA_10EEF = 100;
constexpr int OMEGA_10EFD = 101;
constexpr int OMEGA_10EFF = 102;
constexpr int OMEGA_10FUD = 103;
constexpr int OMEGA_10FUF = 104;
constexpr int OMEGA_10FED = 105;
constexpr int OMEGA_10FEF = 106;
constexpr int OMEGA_10FFD = 107;
constexpr int OMEGA_10FFF = 108;

// ---------------------------------------------------------------------------
// Chain parameters
// ---------------------------------------------------------------------------
// A run works on chain parameters, one per parameter number of the link
// table (activeParams), built by SetChainParams from the settings of each
// parameter's first division. Their numbers live in paramValues: for every
// chain c and state copy s one row of paramValsRowSize doubles at row
// 2c + s, the parameters one after the other in the order of params, each
// with its values and then its sub-values. values and subValues point into
// row 0; GetParamVals and GetParamSubVals give those of any chain and copy.
struct Tree;

struct Param {
    int index;                 // position in params; the parameter number minus 1
    int paramType;             // the kind: a row of the link table, P_TRATIO ... P_GROWTH
    int paramSubtype;          // which parameter and prior it is (the codes above)
    double *values;            // its values in row 0 of paramValues
    double *subValues;         // its derived or auxiliary values, right after the values
    int nValues;               // values per state copy
    int nSubValues;            // sub-values per state copy
    int *relParts;             // its divisions, 0-based, ascending (a slice of relevantParts)
    int nRelParts;
    Param **subParams;         // topology: the branch-length parameters sharing it
    int nSubParams;
    Tree *tree;                // its tree in chain 0, copy 0 (set with the chain trees)
    int treeIndex;             // the index of its tree among the chain trees
    double proposalWeight;     // multiplies the probability of every move on it
    int *sympiIndex;           // standard frequencies: per multistate character, its set's start
    int *sympinStates;         //   ... its number of states
    int *sympiCType;           //   ... its type (0 unordered, 1 ordered)
    int nSympi;                // multistate characters with their own frequency set
    int printParam;            // 1 = it has columns in the parameter sample file
    char *paramName;           // its column names, tab-separated; "" when it has none.
                               // Owned with params; never nullptr after SetChainParams.
};

extern Param *params;                      // numParams records (allocFlags slot 31)
extern int numParams;
extern int *relevantParts;                 // the relParts of all parameters, in parameter order (slot 31)
extern int adgammaInUse;                   // 1 = some parameter is an autocorrelated-gamma correlation

// The longest division suffix: "{", 150 numbers of up to three digits with
// their commas, "}". A suffix buffer holds this and the NUL.
constexpr int MAX_SUFFIX_LENGTH = 1 + MAX_NUM_DIVS * 4;

// Builds params, numParams and relevantParts from activeParams and the
// settings, calls SetModelInfo and hangs every parameter on the ModelInfo of
// its divisions; 0, or 1 after a message (what was built stays for
// ReleaseRunMemory).
int SetChainParams();
// The division suffix of p's column names into suffix (MAX_SUFFIX_LENGTH + 1
// chars): "" with one division (result 0); "{all}" when p covers every
// division, else "{1,3}" (result 1). 1 with suffix "" after a message when
// its scratch text cannot be had.
int FillRelPartsString(const Param *p, char *suffix);
// Frees params with their names and relevantParts (slot 31).
void FreeChainParams();

extern double *paramValues;                // 2 x numLocalChains rows (slot 46)
extern int paramValsRowSize;
extern int *sympiIndex;                    // the sympi slices of all parameters (slot 65)

// Allocates paramValues and sympiIndex, points every parameter into them and
// writes the start values of every chain into its current row, drawing from
// seed (chains outer, parameters inner); 0, or 1 after a message.
int FillNormalParams(int *seed);
double *GetParamVals(const Param *p, int chain, int state);
double *GetParamSubVals(const Param *p, int chain, int state);
// The rate multiplier of a division in the current state of a chain; 0.0
// when its rate-multiplier parameter does not list it.
double GetRate(int division, int chain);
// Under the mixed amino-acid model: the stationary frequencies of model
// (0 Poisson to 9 Blosum) become the state frequencies of every division of
// the amino-acid model parameter, in the chain's current state copy; the
// divisions may have frequency parameters of their own.
void SetAminoAcidModelFreqs(const Param *aaModel, int chain, int model);
void FreeParamValues();                    // slot 46
void FreeSympiIndex();                     // slot 65

// The log prior of the current state of a chain: the sum of the terms of
// every parameter, some without their normalising constants. A clock-tree
// prior that fails prints its message and adds nothing.
double LogPrior(int chain);
// ln 36 - 4 ln(1 + a + b + c).
double LnFlatRatioDensity(double a, double b, double c);

// ---------------------------------------------------------------------------
// Proposal types
// ---------------------------------------------------------------------------
struct Param;

// Every proposal: changes the chain's current state copy of the parameter in
// place and gives the log prior ratio and the log proposal ratio; mvp points
// to the move's two tuning values. 0, or 1 for an error that ends the run.
typedef int (*ProposalFn)(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                          double *mvp);

constexpr int NUM_MOVE_TYPES = 100;        // slots of moveTypes
constexpr int NUM_FILLED_MOVE_TYPES = 51;  // rows that SetUpMoveTypes fills
constexpr int MAX_APPLICABLE = 40;         // parameter subtypes one row can apply to

// One row of the table of proposal types.
struct MoveType {
    ProposalFn proposalFn;                 // the proposal
    int nApplicable;                       // entries used in applicableTo
    int applicableTo[MAX_APPLICABLE];      // the parameter subtypes it can change
    char name[100];                        // shown in the move tables and by props
    char tuningName[2][100];               // names of the tuning values, shown by props
    char shortName[100];                   // column name in the diagnostics file
    double relProposalProb;                // relative proposal probability; props changes it
    int numTuningParams;                   // 0, 1 or 2
    double tuningParam[2];                 // tuning values; props changes them
    double minimum[2];                     // lowest tuning values props accepts
    double maximum[2];                     // highest tuning values props accepts
    int parsimonyBased;                    // 1 = needs the parsimony state sets
    int level;                             // props shows the row when level <= userLevel
};

extern MoveType moveTypes[NUM_MOVE_TYPES];
extern int numMoveTypes;

// Fills moveTypes with its defaults and sets numMoveTypes; every reset of
// the settings calls it, so it also undoes the edits of props.
void SetUpMoveTypes();

// One move in use: a row of moveTypes applied to one parameter.
struct MCMCMove {
    char name[100];                        // the row's name
    char shortName[100];                   // the row's short name
    ProposalFn proposalFn;                 // the row's proposal
    Param *parm;                           // the parameter it changes
    double relProposalProb;                // its share of all moves in use
    double cumProposalProb;                // the running sum of those shares; 1 for the last move
    int *nAccepted;                        // per chain slot (chainId), accepted proposals
    int *nTried;                           // per chain slot, tries
    double tuningParam[2];                 // the move's own copy of the row's tuning values
};

extern MCMCMove *moves;                    // the moves in use of a run (allocFlags slot 48)
extern int numMovesInUse;

// Pairs every parameter with every row that applies to its subtype with a
// weight above 1e-5, prints them; 0, or 1 after a message.
int SetMoves();
// The first move whose cumulative probability exceeds a uniform draw.
int PickMoveByCumProb(int *seed);
// Frees moves with their counts (slot 48).
void FreeMoves();

// ---------------------------------------------------------------------------
// Trees
// ---------------------------------------------------------------------------
// A binary tree whose nodes live in one array owned by the tree. A rooted
// tree of n taxa has 2n nodes: the tips, n - 1 interior nodes and a root node
// on top whose only child is its left. An unrooted tree has 2n - 2 nodes and
// n - 2 interior nodes, and its root is a tip (the calculation root) whose
// only child is its left. The length of a branch is stored on the node below
// it. The nodes in use are always the first nNodes of the array, and every
// tree has room for 2 x (number of tips) nodes, so that it can be rooted and
// unrooted in place.
struct TreeNode {
    TreeNode *left;            // first child; nullptr for a tip
    TreeNode *right;           // second child; nullptr for a tip and the root
    TreeNode *anc;             // ancestor; nullptr for the root
    int memoryIndex;           // position in the tree's node array
    int index;                 // tips: taxon number from 0; interior nodes: from the number of taxa up
    int upDateCl;              // 1 = conditional likelihoods must be recomputed
    int upDateTi;              // 1 = transition probabilities of the branch below must be recomputed
    int marked;                // scratch flag
    int x;                     // scratch integer
    int y;                     // scratch integer
    int scalerNode;            // 1 = the node rescales its conditional likelihoods
    int isLocked;              // 1 = root of a constrained clade
    int lockID;                // the constraint that locks the node; -1 when none
    int parsDown;              // parsimony change count below the node
    int parsUp;                // parsimony change count above the node
    int parsTotal;             // their sum
    int isDated;               // 1 = the node carries a calibration
    int scalersSet[5];           // one bit per division: scalers included in the site scalers
    int clSpace[5];              // one bit per division: current conditional-likelihood row
    int tiSpace[5];              // one bit per division: current transition-probability row
    int *partition;            // taxon bit set of the clade; scratch, owned by whoever filled it
    char label[100];           // taxon name of a tip
    double length;             // length of the branch to anc
    double nodeDepth;          // height above the tips (clock trees; 0 for tips)
    double dist;               // scratch distance
    double age;                // age of a dated node; -1.0 when none
    Calibration *calibration;  // calibration of a dated node, else nullptr
};

struct Tree {
    int nNodes;                // nodes in use
    int nIntNodes;             // interior nodes (two children and an ancestor)
    int isRooted;              // 1 = rooted, 0 = unrooted
    int isCalibrated;          // 1 = calibrated clock tree
    int nRelParts;             // divisions of the tree's parameter
    int *relParts;             // those divisions (the parameter's list)
    int checkConstraints;      // 1 = the topology must respect the constraints
    int *constraints;          // per defined constraint, 1 = enforced
    int nConstraints;          // topology constraints of the tree's division
    int nLocks;                // the same number
    TreeNode **allDownPass;    // all nodes in post order, the root last
    TreeNode **intDownPass;    // the interior nodes in post order
    TreeNode *root;            // the root
    TreeNode *nodes;           // the node array
    double clockRate;          // branch-length units per unit of age (calibrated clock)
};

// A zeroed tree for numTaxa taxa, rooted or unrooted, with its node array and
// down-pass lists; nullptr, with nothing left allocated and no message, when
// memory is short or numTaxa is too small for the shape.
Tree *AllocateTree(int numTaxa, int isRooted);
void FreeTree(Tree *t);
// Clears a node for reuse; keeps left, right, anc and memoryIndex.
void ResetTreeNode(TreeNode *p);
// Appends the subtree of p to the down passes: a node with both children and
// an ancestor enters both lists, a tip and the root (a left child only, no
// ancestor) enter allDownPass alone, any other node neither.
void GetTreeDownPass(Tree *t, TreeNode *p, int *intCount, int *allCount);
void FillTreeDownPass(Tree *t);
// Re-hangs an unrooted tree at the tip whose index is outgroup; 0, or 1 after
// "Problem moving calculation root" with the tree unchanged.
int MoveCalculationRoot(Tree *t, int outgroup);
// Roots an unrooted tree in the middle of the branch below its root tip.
int RootTree(Tree *t);
// Unroots a rooted tree, joining the two branches at its root, and hangs it
// at the tip outgroup.
int DerootTree(Tree *t, int outgroup);

// The bounds of a branch length in the moves on trees (the lower one is 1e-6
// in single precision).
constexpr double BRLENS_MIN = (double)0.000001f;
constexpr double BRLENS_MAX = 100.0;

// Copies every field but the links, and clears upDateCl and upDateTi in
// both nodes.
void CopyTreeNode(TreeNode *to, TreeNode *from);
// Makes to a copy of from, a tree of the same shape: node i of to takes the
// data of node i of from and the links to the nodes of to at the positions
// (memoryIndex) of the linked nodes; the down passes and root likewise.
// Counts, flags, relParts and the constraint fields of to stay. 0.
int CopyTreeToTree(Tree *to, Tree *from);
// Puts a rearranged subtree, whose node indices name nodes of t, back into t.
void CopySubtreeBackToTree(Tree *subtree, Tree *t);
// Every node of the subtree of p, p included, in post order.
void FillDownPassArray(TreeNode *p, int *count, TreeNode **list);

// Bits of 32-bit words: element i is bit i mod 32 of word i / 32.
void SetBit(int i, int *words);
void FlipBit(int i, int *words);
int IsBitSet(int i, int *words);
int IsBitOn(int i, int *words);
int LogicalNot(int v);
double MaxDouble(double a, double b);
double MinDouble(double a, double b);

// Sets upDateCl on every ancestor of p but the root; returns the root.
TreeNode *MarkPathToRoot(TreeNode *p);
// Sets the dist of every node to the length of its path to p.
void GetDistancesFromNode(Tree *t, TreeNode *p);
// Removes the deleted taxa from a tree of all numTaxa taxa and numbers the
// tips by the taxa in use; 0, or 1 after a message with the tree unchanged.
int PruneTree(Tree *t);
// Marks a connected subtree with width - 1 terminals, chosen uniformly among
// all of them (numEmbedded gets their number added); terminals have y = 1.
// 0, or 1 when its work storage cannot be had.
int GetRandomEmbeddedSubtree(Tree *t, int width, int *seed, int *numEmbedded);

// A tree whose nodes may have any number of children: the first child in
// left, the others chained by sib. Scratch storage of the constrained start
// trees.
struct PolyNode {
    PolyNode *left;             // first child
    PolyNode *sib;              // next sibling
    PolyNode *anc;
    int x;                      // number of children while resolving
    int index;                  // taxon number of a tip
    int memoryIndex;            // position in nodes
    int isLocked;
    int lockID;
    int isDated;
    double age;
    char label[100];
    int *partition;             // the taxon bit set of the clade
    Calibration *calibration;
};

struct PolyTree {
    int nNodes;
    int nIntNodes;
    PolyNode **allDownPass;     // room for 2 x numLocalTaxa
    PolyNode **intDownPass;     // room for numLocalTaxa
    PolyNode *root;
    PolyNode *nodes;            // 2 x numLocalTaxa records
};

// Post order over the children in turn; a node with a child also enters
// intDownPass.
void GetPolyDownPass(PolyTree *pt, PolyNode *p, int *allCount, int *intCount);
void FillPolyTreeDownPass(PolyTree *pt);

// Topology constraints. CheckConstraintCompatibility: 1 after a message
// naming every pair of enforced constraints that no one tree can hold, in
// the first division that has such a pair, else 0; it needs the taxa in use
// and nothing of the run. BuildConstraintTree makes the star tree with one
// node per informative enforced constraint (1 when two constraints overlap);
// RandResolve resolves it at random; CopyToTreeFromPolyTree makes the chain
// tree of it. CheckConstraints: 0 when every enforced constraint is a locked
// clade with its lock number; CheckSetConstraints finds and locks them in a
// user tree. 1 after a message otherwise.
int CheckConstraintCompatibility();
int BuildConstraintTree(Tree *t, PolyTree *pt);
int RandResolve(Tree *t, PolyTree *pt, int *seed);
int CopyToTreeFromPolyTree(Tree *t, PolyTree *pt);
int CheckConstraints(Tree *t);
int CheckSetConstraints(Tree *t);

// Clock trees. InitClockBrlens gives every level the same height, the top
// node at 1; InitCalibratedBrlens puts the dated nodes at their calibrated
// ages, no node less than minSpacing above its children. The tests: 1 when
// the lengths make a clock tree (that respects the calibrations; clockRate
// and the ages are then set), else 0.
int InitClockBrlens(Tree *t);
int InitCalibratedBrlens(Tree *t, double minSpacing);
int IsClockSatisfied(Tree *t, double tolerance);
int IsCalibratedClockSatisfied(Tree *t, double tolerance);
// The lowest age a calibration allows: the fixed age, the minimum or the
// offset.
double LowestCalibratedAge(const Calibration *c);
// Every interior node of a rooted tree, children first, is put at the mean
// over its two children of the child's depth plus its length, and the
// children's lengths become the differences of the depths: the tips below a
// node are then exactly as far from it, whatever rounding left before.
void AverageClockDepths(Tree *t);

// ---- Chain trees ----
// Tree t of chain c in state copy s is mcmcTree[(2c + s) x numTrees + t];
// all their nodes lie in one block and all their pass entries in another
// (allocFlags slot 47).
extern int numTrees;                       // branch-length and parsimony-only topology parameters
extern int numCalibratedTrees;             // calibrated clock branch-length parameters
extern Tree *mcmcTree;
Tree *GetTree(Param *parm, int chain, int state);
Tree *GetTreeFromIndex(int treeIndex, int chain, int state);
// Makes the chain trees, ties the topologies to their branch-length
// parameters and builds the start trees chain by chain; 0, or 1 after a
// message.
int FillTreeParams(int *seed);
// The start tree of one chain tree: random, constrained random or the user
// tree, with its branch lengths; 0, or 1 after a message.
int BuildStartTree(Tree *t, int *seed);
// Frees the chain trees with their node and pass storage (slot 47).
void FreeMcmcTrees();

// ---------------------------------------------------------------------------
// Taxon bit sets
// ---------------------------------------------------------------------------
// A bit set is an array of n 32-bit words; taxon i is bit i mod 32 of word
// i / 32, and the bits beyond the last taxon are 0.
// a = a XOR b over n words (the complement against a mask b of the taxa).
void FlipBits(int *a, int n, int *b);
// 1 when a and b share no taxon, or when a is a subset of b; otherwise 0
// (also 0 when b is a proper subset of a).
int IsPartCompatible(int *a, int *b, int n);
// 1 when every taxon of a is in b, else 0.
int IsPartSubset(int *a, int *b, int n);

// ---------------------------------------------------------------------------
// ---- The mcmc and mcmcp commands and the run set-up ----
// ---------------------------------------------------------------------------
#include <csignal>

constexpr int MAX_RUNS = 120;              // Nruns: independent runs
constexpr int MAX_CHAINS_PER_RUN = 256;    // Nchains: chains of one run

extern int numTempsRead;                   // values read so far in the current Temp list
extern int numReweightValues;              // position (0, 1 or 2) of the next Reweight value
extern int numLocalChains;                 // numRuns x numChains of the run being set up
extern int curState[MAX_CHAINS];           // per chain, its current state copy (0 or 1)
// Set to 1 by the Ctrl-C handler while the generation loop runs; the loop
// reads it once per generation.
extern volatile sig_atomic_t requestAbortRun;

// The parameter handler of mcmc and mcmcp, and their command handlers.
// DoMcmc returns 0 when the run ended, 1 after an error, 3 when the user
// stopped it.
int DoMcmcParm(const char *parmName, const char *tkn);
int DoMcmcp();
int DoMcmc();
// 1 (after a message) when a user list of temperatures is in force whose
// first heat is not 1.0.
int CheckUserTemperatures();
// Frees every array of a run whose allocFlags slot is set and clears the
// slot; does nothing when nothing is allocated.
void ReleaseRunMemory();

// The Ctrl-C handler of a run: a SIGINT handler that only sets
// requestAbortRun. Install keeps the handler it replaces, Remove puts that
// one back; 0, or 1 when the platform refused.
int InstallConsoleCtrlHandler();
int RemoveConsoleCtrlHandler();

// ---- Run identifier ----
constexpr int STAMP_LENGTH = 10;           // decimal digits of a run identifier
extern char stamp[STAMP_LENGTH + 1];       // the last run's identifier; empty before the first run
// Draws a new stamp from runIdSeed (ten draws, one digit each) and prints it.
void MakeRunId();

// ---- Start of a run ----
// Per chain of all runs: the log likelihood and log prior of its current
// state (slots 28, 29), the best log likelihood per temperature slot (28),
// and the temperature slot each chain occupies (30).
extern double *curLnL;
extern double *maxLnL0;
extern double *curLnPr;
extern int *chainId;
// The run: 0 when it ended, 1 after an error (reported), 3 when the user
// stopped it. Every initial log likelihood is computed before anything else
// of the run; one that cannot be computed ends the run with 1.
int RunChain(int *seed);
// upDateCl and upDateTi on every node of the tree / of every tree of the
// chain's current state copy; upDateAll on every division.
void MarkTreeForUpdate(Tree *t);
void MarkChainTreesForUpdate(int chain);
void MarkAllDivisionsForUpdate();
// chainId[j] = j for every chain.
void ResetChainIds();
void FreeCurLnL();                 // slot 28
void FreeCurLnPr();                // slot 29
void FreeChainId();                // slot 30

// ---------------------------------------------------------------------------
// ---- Sample files ----
// ---------------------------------------------------------------------------
// The files of a run (allocFlags slot 75): per run the parameter file, one
// tree file per tree and one calibrated-tree file per calibrated tree, and
// the diagnostics file. ClosePrintFiles ends every tree file with "end;".
extern FILE **fpParm;                      // per run
extern FILE ***fpTree;                     // per run, per tree
extern FILE ***fpCal;                      // per run, per calibrated tree; nullptr without any
extern FILE *fpMcmc;
// The text of one sample for one file, grown by AddToPrintString. Its text
// is changed only by appending; the buffer may be freed and set to nullptr
// from outside.
extern char *printString;
extern int printStringSize;

// The name of the tree file ("t") or calibrated-tree file ("cal") of run r
// and tree t (both from 0), among numFiles such files per run: the run and
// the tree appear in it only when there are several.
std::string TreeFileName(int r, int t, int numFiles, const char *extension);
// Allocates the file tables and opens every file of the run; 0 or 1.
int PreparePrintFiles();
// Opens the sample files of a run again for appending; 0 or 1.
int ReopenPrintFiles();
// Closes every file; the tree files get their "end;" first. 1 when a file
// could not be written or closed, after a message for each.
int ClosePrintFiles();
// Flushes an open file of the run: 0, or 1 after the message when a write
// to it or the flush failed.
int FlushSampleFile(FILE *fp);
// ClosePrintFiles and frees the tables (slot 75).
void FreePrintFiles();
// Writes one sample of every cold chain; 0, or 1 after a message (a failed
// write or flush included).
int PrintSamplesToFiles(int gen);
// The parameter-file text of one chain in printString (the header first at
// generation 1); 0 or 1.
int PrintStates(int gen, int chain);
// The tree-file and calibrated-tree-file text of one tree in printString;
// 0 or 1.
int PrintTree(int gen, Tree *t);
int PrintCalTree(int gen, Tree *t);
// Append the Newick text of the subtree below p to printString.
int WriteTreeNumbers(TreeNode *p, int showBrlens, int isRooted);
int WriteTreeScaled(TreeNode *p, double clockRate);
// The tree length of the "TL" column.
double SumTreeLength(Param *parm, int chain);
// Appends text to printString, growing it; 0, or 1 after a message. It
// costs the length of text, not that of printString.
int AddToPrintString(const char *text);
// printf into *buffer, growing it (and *size) to the text's length + 100
// first when it is too small.
void FormatToBuffer(char **buffer, int *size, const char *format, ...) __attribute__((format(printf, 3, 4)));
// A taxon name as the translate block writes it: bare when it holds only
// letters, digits, "_" and ".", else in single quotes with inner quotes
// doubled.
std::string TranslateName(const char *name);

// Debugging helpers: nothing in the program calls them. They print to the
// screen to inspect a run; divisions and chains are numbered from 0, as in
// the arrays. PrintCompressedMatrix waits for a line after each division,
// PrintTiProbs after the matrix, and PrintParsMatrix asks between characters
// whether to stop (a line beginning with y stops; the end of the input does
// not).
// The chain's numbers of parameters and trees and its current state copy,
// the parameters of every division and every tree in both state copies.
void PrintChainState(int chain);
// Every value and sub-value of parm in state copies 0 and 1 of the chain,
// under label; "label = NULL" without a parameter.
void PrintParamValues(Param *parm, int chain, const char *label);
// A drawing of t: the tips two lines apart with their numbers and names,
// every interior node half-way between its children, levels over 60 columns.
void PrintTreeDiagram(Tree *t);
// Per division, the current conditional likelihoods of every node of the
// chain's tree, with precision decimals.
void PrintCondLikes(int chain, int precision);
void PrintCompressedMatrix();
void PrintDataMatrix();
void PrintParsMatrix();
void PrintTermStates();
// The n x n matrix p with its row sums, then for every pair of states i < j
// the flows freqs[i] P(i, j) and freqs[j] P(j, i) and their difference.
void PrintTiProbs(double *p, double *freqs, int n);
// p: the 4 x 4 Jukes-Cantor transition matrix of branch length v.
void JukesCantorTiProbs(double *p, double v);

// ---------------------------------------------------------------------------
// ---- The generation loop ----
// ---------------------------------------------------------------------------
// The heat of a temperature slot.
double ChainHeat(int slot);
// The Metropolis-Hastings acceptance probability of a move or a swap from
// its log ratio: 0 below -100 (and for a ratio that is not a number, as a
// likelihood that could not be computed gives), 1 above 0, else exp(lnR).
double AcceptanceProbability(double lnR);
void CopyTreesToOtherState(int chain);
void CopyParamValuesToOtherState(int chain);
// One move of a chain: copy, flip, draw a move, propose, accept or reject.
// 0, or 1 after the message of a move that failed.
int DoOneMove(int chain, int *seed);
// After the start of RunChain: opens the sample files, runs the generations
// and prints the end-of-run report. 0 ended, 1 error, 3 stopped by the user.
// SetMoves has refused a run without a move in use.
int RunGenerations(int *seed);
int ConfirmStopRun();
int AskMoreGenerations();
void PrintToScreen(int gen, double now, double start);

// ---------------------------------------------------------------------------
// ---- Chain swaps ----
// ---------------------------------------------------------------------------
// Per run a square matrix of side numChains over chain positions: for
// positions i < j, swapInfo[run][j][i] counts the tries between them and
// swapInfo[run][i][j] the accepted swaps (allocFlags slot 64).
extern int ***swapInfo;
// Allocates and zeroes swapInfo; 0, or 1 after a message.
int AllocateSwapInfo();
void FreeSwapInfo();                       // slot 64
// With several chains: 1 after a message when the heat of some position is
// not a positive, finite number (a negative Temp, a user temperature of 0).
int CheckChainHeats();
// Two distinct chain positions of run, drawn from swapSeed, as chain numbers.
void PickSwapChains(int *a, int *b, int run);
// Reweighting is in force: the swaps value each state under the weights of
// the other chain's heat position.
bool IsReweighting();
// Tries to exchange the temperature slots of chains a and b of one run; the
// acceptance is drawn from seed. Counts the try and the success; 0. An
// accepted reweighted swap stores each chain's likelihood under its new
// weights, the total and every division's value.
int TrySwapChains(int a, int b, int *seed);
// The swaps of one swapping generation, every run in turn; 0, or 1 when a
// swap failed.
int SwapChainsOfRuns(int *seed);

// ---------------------------------------------------------------------------
// ---- Partition counters and convergence diagnostics ----
// ---------------------------------------------------------------------------
// One split of a counter tree: a binary search tree keyed on the taxon bit
// set (compared word by word from word 0 as signed ints; smaller node words
// send the search left).
struct PartitionNode {
    PartitionNode *left;
    PartitionNode *right;
    int *count;                // per run, the samples holding the split
    int *partition;            // the split's bit set, nLongsNeeded words
};

// The split-frequency statistics of one tree parameter.
struct TopologyStat {
    double sum;                // sum of the standard deviations of the splits used
    double numPartitions;      // splits used; 0 = no split qualified, the diagnostic is not available
    double numSamples;         // samples per run the frequencies refer to
    double avgStdDev;          // sum / numPartitions (0.0 while not available)
    double **pair;             // with Allcomps, runs x runs: above the diagonal the sums of the
                               // pairwise deviations, below it the number of splits used
};

extern int nLongsNeeded;                   // words of a taxon bit set: numLocalTaxa / 32 + 1
extern int **nodePartitions;               // per node index a bit set (slot 74)
extern PartitionNode **partFreqTreeRoot;   // per tree parameter its counter tree (slot 74)
// Samples counted into the counters of each run so far (counting out does
// not lower it): every sample under relative burn-in, those from the burn-in
// on under absolute burn-in.
extern int numSamplesCounted;

int SetUpPartitionCounters();
void FreePartitionCounters();              // slot 74
// The diagnostics of a run with several runs and Mcmcdiagn: the counters,
// chainParams.stat and the scratch trees; 0, or 1 after a message.
int SetUpDiagnostics();
void FreeTopologyStats();                  // slot 76
void FreeDiagnosticsUtree();               // slot 77
void FreeDiagnosticsRtree();               // slot 78

int AddTreeToPartitionCounters(Tree *tree, int treeIndex, int run);
int RemoveTreeFromPartitionCounters(Tree *tree, int treeIndex, int run);
PartitionNode *CountPartition(PartitionNode *root, int *bits, int run);
int RemovePartition(PartitionNode *root, int *bits, int run);
PartitionNode *NewPartitionNode();
void FreePartitionNodes(PartitionNode *node);
int IsPartitionNodeEmpty(PartitionNode *node);
PartitionNode *FindFirstNonEmptyPartition(PartitionNode *node, int *depth, int d);
PartitionNode *FindLastNonEmptyPartition(PartitionNode *node, int *depth, int d);
// Takes every node empty in all runs out of a counter tree; the new root.
PartitionNode *RemoveEmptyPartitions(PartitionNode *r);
void CalcTopologyConvergence(int numSamples);
void CalcSplitFreqStdDevs(PartitionNode *node, TopologyStat *stat);
// Counts out the tree samples number from to to (from 1) of every run's
// tree files; nothing when to < from. 0, or 1 after a message.
int RemoveTreeSamples(int from, int to);
// The same, counting the samples in again; no caller in the program.
int AddTreeSamples(int from, int to);
// Reads a parenthesised tree with tip numbers from 1 into tree; 0, or 1
// after a message when the text does not fit the tree.
int ParseTreeString(Tree *tree, const char *text);
// The position just after the last line of fp whose first word is "begin";
// 0 when there is none.
long FindLastBeginLine(FILE *fp, char *buffer, int size);

// The diagnosis of generation gen: counts out the burn-in, computes and
// prints the average standard deviations and sets *stopFlag by Stopval,
// once a sample from after generation 1 has been counted. 0, or 1 after a
// message. ResetDiagnosis starts a run's count of samples.
void ResetDiagnosis();
int DiagnoseConvergence(int gen, int *stopFlag);
// The warning box at the end of a run whose largest diagnostic exceeds 0.10.
void PrintConvergenceWarning();

// ---- End-of-run tables and the diagnostics file ----
int PrintSwapInfo();
int PrintTopConvInfo();
// The legend and header at generation 1, one row later; 1 when the file
// could not be written.
int PrintMcmcFile(int gen);
