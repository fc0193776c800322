// Substitution models and likelihood: the division model records, the data of
// a run (taxa and characters in use, the compressed matrix and its pattern
// weights, standard-character types, the parsimony matrix and tip states),
// the fixed amino-acid models, rate matrices, transition probabilities and
// the likelihood kernels.
#pragma once

#include "shell/shell.h"

struct Param;
struct TreeNode;
struct Tree;

// ---------------------------------------------------------------------------
// Division model records
// ---------------------------------------------------------------------------
// One record per division of the current partition, derived at the start of
// every run; record d belongs to division d (0-based). The arrays of 256 x 2
// entries are indexed by chain and state copy (curState tells the current
// copy). The record owns nothing: its pointers point into run memory and the
// chain parameters.
constexpr int MAX_MODEL_CHAINS = 256;          // chains over all runs together
constexpr int NUM_TI_SHAPES = 18;              // entries of isTiNeeded

// Function slots, filled by SetLikeFunctions; empty for continuous divisions.
typedef int (*CondLikeFn)(TreeNode *p, int division, int chain);
typedef int (*LikelihoodFn)(TreeNode *p, int division, int chain, double *lnL, int whichSitePats);
typedef char (*StateCodeFn)(int state);

struct ModelInfo {
    int dataType;                  // DNA, RNA, PROTEIN, RESTRICTION, STANDARD or CONTINUOUS
    int nucModel;                  // 0 "4by4", 1 "Doublet", 2 "Codon"
    int nst;                       // 1, 2, 6, or 203 for "Mixed"
    int aaModelId;                 // -1 estimated; 0 Poisson, 1 Jones ... 9 Blosum, 10 Equalin, 11 Gtr
    int parsModel;                 // 1 = analysed under the parsimony model

    // Chain parameters acting on the division; nullptr when absent.
    Param *tRatio;
    Param *revMat;
    Param *omega;
    Param *stateFreq;
    Param *shape;
    Param *pInvar;
    Param *correlation;
    Param *switchRates;
    Param *rateMult;
    Param *speciationRates;
    Param *extinctionRates;
    Param *theta;
    Param *growthRate;
    Param *topology;
    Param *brlens;                 // its tree is the division's tree in every chain
    Param *aaModel;                // the amino-acid model when it is estimated

    // Sizes and ranges of the compressed data and of the per-node storage.
    int numChars;                  // compressed characters, dummy patterns included
    int numUncompressedChars;      // matrix columns of the division's sites before compression
    int numDummyChars;             // dummy patterns of the coding-bias correction
    int compMatrixStart;           // first column of the division in compMatrix
    int compMatrixStop;            // one past its last column
    int compCharStart;             // first index of its compressed characters (index of numSitesOfPat)
    int compCharStop;              // one past the last
    int parsMatrixStart;           // first word column of the division in parsMatrix
    int parsMatrixStop;            // one past the last
    int nParsIntsPerSite;          // words of parsMatrix per compressed character
    int nCharsPerSite;             // matrix columns per site: 1, 2 for doublets, 3 for codons
    int condLikeStart;             // the division's block in a node's conditional-likelihood row
    int condLikeStop;
    int rateProbStart;             // its start in the rate-category probabilities (autocorrelated gamma)
    int sprParsMatrixStart;        // its range in the parsimony matrix of the SPR parsimony sets
    int sprParsMatrixStop;
    int numGammaCats;              // discrete gamma rate categories
    int numBetaCats;               // beta categories of two-state standard frequencies
    int numOmegaCats;              // omega categories of a codon model
    int numTiCats;                 // numGammaCats x numOmegaCats x numBetaCats
    int numModelStates;            // states of the substitution process
    int numStates;                 // observed states of a character (0 for standard divisions)
    int tiProbStart;               // the division's block in a node's transition-probability row
    int upDateAll;                 // 1 = recompute the division's log likelihood
    int cijkLength;                // doubles of the division in a chain's eigen-system buffer
    int nCijkParts;                // eigen systems of the division
    int cijkStart;                 // its start in a chain's eigen-system buffer
    int cijkIndex[MAX_MODEL_CHAINS][2];   // which eigen-system buffer is current
    int upDateCijk[MAX_MODEL_CHAINS][2];  // 1 = rebuild the eigen systems first

    // Standard characters: the division's first entries in the global arrays.
    int *tiIndex;
    int *bsIndex;
    int *nStates;
    int *stdType;
    int isTiNeeded[NUM_TI_SHAPES]; // 1 = transition matrices of that shape are needed (see SetUpStdTypes)

    double parsTreeLength[MAX_MODEL_CHAINS][2];   // weighted parsimony length
    int parsLengthRow[MAX_MODEL_CHAINS][2];       // the weight row it was computed with; -1 none yet
    int parsNodeLenStart;          // start of the division in the per-node parsimony lengths
    int divisionIndex;             // the division's own number (0-based)
    int *isPartAmbig;              // the division's row of per-taxon partial-ambiguity flags
    int adgammaDone;               // 1 = its autocorrelated-gamma likelihood was done with another division
    double *invCondLikeStart;      // its first row in invCondLikes (divisions with pInvar only)
    double lnLike[MAX_MODEL_CHAINS][2];   // the division's log likelihood

    // Function slots.
    CondLikeFn CondLikeDown;
    CondLikeFn CondLikeRoot;
    CondLikeFn CondLikeScaler;
    LikelihoodFn Likelihood;
    CondLikeFn TiProbs;
    CondLikeFn CondLikeUp;
    CondLikeFn PrintAncStates;
    StateCodeFn StateCode;
    CondLikeFn PrintSiteRates;

    int printAncStates;            // 1 = ancestral states are printed
    int inferSiteRates;            // 1 = site rates are inferred and printed
    int inferPosSel;               // 1 = positive-selection probabilities are inferred and printed
    int parsSetsNeeded;            // 1 = a move in use needs the division's parsimony sets
};

extern ModelInfo modelInfo[MAX_NUM_DIVS];
// Some division prints ancestral states / infers site rates / infers
// positive selection; cleared at program start.
extern int anyStateOutput, anySiteRateOutput, anyPosSelOutput;

// ---- Deriving the records from the settings ----
// Resets all 150 records (eigen systems marked for rebuilding, parsimony
// lengths 0, parameter pointers and function slots emptied, output requests
// cleared), sets curState to 0 for every chain of the run, and derives the
// model fields of every division of the current partition from its settings.
// Reads what CompressData and SetUpStdTypes stored. Sets the three output
// flags above when a division asks for that output; never clears them.
// 0, or 1 after "Uncertain amino acid model".
int SetModelInfo();

// ---------------------------------------------------------------------------
// The data of a run
// ---------------------------------------------------------------------------
// All arrays here are run memory, each guarded by its allocFlags slot and
// freed by ReleaseRunMemory.
//
// compMatrix holds numLocalTaxa rows of compMatrixRowSize state codes,
// taxon-major; the divisions' column blocks follow each other in division
// order, a doublet site taking two adjacent columns and a codon site three.
// Within a division the patterns follow the order of their first occurrence;
// the coding-bias dummy patterns come first.
extern int numLocalTaxa;                   // taxa in use (not deleted)
extern int numLocalChar;                   // characters in use (not excluded)
extern char *localTaxonNames;              // name list of the taxa in use (slot 34)
extern Calibration **localTaxonCalibration;  // per taxon in use, its calibration (slot 69)
extern int localOutGroup;                  // the outgroup among the taxa in use
extern int *compMatrix;                    // slot 39
extern int compMatrixRowSize;
extern int numCompressedChars;             // site patterns over all divisions
extern float *numSitesOfPat;               // pattern weights; one row per heat position after reweighting (slot 40)
extern int *compColPos;                    // per matrix character, its compMatrix column (slot 41)
extern int *compCharPos;                   // per matrix character, its compressed character (slot 42)
extern int *origChar;                      // per compMatrix column, its matrix character; -1 dummy (slot 43)
// One allocation (slot 57) of four quarters, one entry per compressed
// character of the standard divisions, in division order.
extern int *stdType;                       // 0 unordered, 1 ordered, 2 Dollo
extern int *nStates;                       // states, at least 2
extern int *tiIndex;                       // start of its transition matrices in the division's block
extern int *bsIndex;                       // start of its beta-category frequencies

// Parsimony matrix (slot 35): one row of parsMatrixRowSize words per taxon
// in use; bit s of a character's words is set when state s is possible.
extern unsigned *parsMatrix;
extern int parsMatrixRowSize;
// Tip states (slot 36) and partial-ambiguity flags (slot 37).
extern int *termState;
extern int *isPartAmbig;

// ---------------------------------------------------------------------------
// Fixed amino-acid models
// ---------------------------------------------------------------------------
constexpr int NUM_AA_MODELS = 9;
// Indexed by aaModelId (1 Jones to 9 Blosum; entry 0, Poisson, is unused).
// After InitAminoAcidModels q is the rate matrix scaled to mean rate 1 and
// pi the frequencies rescaled to sum 1.
struct AaModelTable {
    double q[20][20];
    double pi[20];
};
extern AaModelTable aaModelTables[NUM_AA_MODELS + 1];
// The constants the tables are made from (aamodeltables.cpp, generated from
// likelihood/aamodels/): the exchangeabilities as the lower triangle row by
// row (A-R, A-N, R-N, A-D, ...) and the frequencies as stored.
extern const double aaStoredExchangeabilities[NUM_AA_MODELS + 1][190];
extern const double aaStoredFreqs[NUM_AA_MODELS + 1][20];
// Fills the nine models from the program's constant tables: 0, or 1 after a
// failed symmetry check.
int InitAminoAcidModels();

// ---------------------------------------------------------------------------
// Data preparation steps of a run, in the order of the set-up
// ---------------------------------------------------------------------------
// Each returns 0, or 1 after its message; the arrays it allocated before a
// failure are left to ReleaseRunMemory.
int CheckCodonDoubletData();
// The taxa in use (0 after a failure); builds localTaxonNames,
// localTaxonCalibration and localOutGroup.
int NumNonExcludedTaxa();
int NumNonExcludedChars();
int CompressData();
int AddDummyChars();
int SetUpStdTypes();
int ReweightCharacters();
int CreateParsMatrix();
int SetupTermState();

// Releases of the run memory of these steps (called by ReleaseRunMemory).
void FreeLocalTaxonNames();            // slot 34
void FreeLocalTaxonCalibration();      // slot 69
void FreeCompMatrix();                 // slot 39
void FreeNumSitesOfPat();              // slot 40
void FreeCompColPos();                 // slot 41
void FreeCompCharPos();                // slot 42
void FreeOrigChar();                   // slot 43
void FreeStdTypes();                   // slot 57
void FreeParsMatrix();                 // slot 35
void FreeTermState();                  // slot 36
void FreeIsPartAmbig();                // slot 37

// ---------------------------------------------------------------------------
// Possible states and the coding-bias classification
// ---------------------------------------------------------------------------
// One flag per state of the data type: 1 where the state code allows it.
void GetPossibleNucs(int code, int *nuc);          // A C G T
void GetPossibleAAs(int code, int *aa);            // A R N D C Q E G H I L K M F P S T W Y V
void GetPossibleRestSites(int code, int *site);    // absence, presence

// A column of the compressed matrix.
struct MatrixColumn {
    int *matrix;
    int rowSize;
    int numRows;
    int column;
};

struct CharCodingInfo {
    int dataType;          // in: RESTRICTION or STANDARD
    int ctype;             // in: 0 unordered, 1 ordered, 2 Dollo, 3 irreversible
    int numStates;         // in: the character's states
    int isConstant[10];    // out: 1 = constant in state i is possible
    int isVariable;        // out
    int isInformative;     // out: parsimony-informative
};

void CheckCharCodingType(MatrixColumn *m, CharCodingInfo *ci);

// Empirical state frequencies of the listed divisions (0-based), from the
// data matrix over the taxa and characters in use, into empiricalFreqs: 4
// nucleotide, 16 doublet, one per sense codon, 20 amino-acid or 2
// restriction-site frequencies. 0, or 1 after a message.
constexpr int EMPIRICAL_FREQS_SIZE = 200;
extern double empiricalFreqs[EMPIRICAL_FREQS_SIZE];
int GetEmpiricalFreqs(int *divisions, int numDivisions);

// ---------------------------------------------------------------------------
// Rate matrices, eigen systems and transition probabilities
// ---------------------------------------------------------------------------
// Storage of a run, one slice per chain (allocated and freed with the
// conditional likelihoods):
// - tiProbs[c]: per tree node u two rows of tiProbRowSize floats; the row of
//   division d is 2 x (u's index) + (bit d of u's tiSpace), and the division's
//   part of it starts at tiProbStart. A part is a run of n x n matrices, one
//   per rate category in category order, each row by row: entry i x n + j is
//   the probability of state j at the node given state i at its ancestor.
//   Standard divisions hold blocks of several sizes instead, each character
//   reading its matrices at its tiIndex.
// - cijks[c]: two buffers of cijkRowSize doubles; the eigen systems of a
//   division in state copy s are in buffer cijkIndex[c][s], from cijkStart
//   on. One system of n states takes n^3 + 2n doubles: n eigenvalues, n
//   imaginary parts (all 0), then c_ijk at (i x n + j) x n + k, so that
//   P(i, j) over time t is the sum over k of c_ijk exp(lambda_k t).
extern float **tiProbs;
extern int tiProbRowSize;
extern double **cijks;
extern int cijkRowSize;

// The values a rate matrix is built from. FillQMatrixValues takes them from
// the chain parameters of a division in one chain's current state copy;
// tests set them by hand. Only the fields of the model at hand are read.
struct QMatrixValues {
    int nst;                            // 1, 2, 6 or 203 ("Mixed")
    int aaModelId;                      // 0 Poisson, 1 Jones ... 9 Blosum, 10 Equalin, 11 Gtr
    const double *pi;                   // frequencies of the observed states (4, 16, codons, 20)
    double kappa;                       // transition/transversion ratio (nst 2)
    const double *exchangeabilities;    // 6 (A-C A-G A-T C-G C-T G-T) or 190 (upper triangle by rows)
    double sOn;                         // covarion switching rate from off to on
    double sOff;                        // from on to off
    const int (*senseCodonNucs)[3];     // nucleotides (0 A, 1 C, 2 G, 3 T) of each sense codon
    const int *senseCodonAminoAcid;     // amino acid of each sense codon
    int isCodonMixture;                 // 1 = several omega categories: codon Q left unscaled
};
int FillQMatrixValues(int division, int chain, QMatrixValues *v);

// Q of n states: 4 four-state, 8 covarion, 16 doublet, any other n codon.
// rateValue is the gamma-category rate (covarion) or the omega (codon), else
// unused. A codon mixture returns Q unscaled with the nonsynonymous and
// synonymous flows N and S (sum over pairs i < j of pi_i q_ij + pi_j q_ji);
// every other codon Q is scaled to mean rate 1 and both outputs are 1.0.
// Always 0.
int NucleotideQMatrix(double **q, int n, const QMatrixValues &v, double rateValue, double *nonsynRate,
                      double *synRate);
// The 20-state amino-acid Q (40 states for covarion, rateValue the category
// rate). 0, or 1 after a message for another n or an unknown model.
int AminoAcidQMatrix(double **q, int n, const QMatrixValues &v, double rateValue);
// The same from the division's parameters in the chain's current state.
int BuildNucleotideQMatrix(double **q, int n, int chain, int division, double rateValue, double *nonsynRate,
                           double *synRate);
int BuildAminoAcidQMatrix(double **q, int n, int chain, int division, double rateValue);
// Q of a standard character of n states with frequencies pi; an ordered one
// (isOrdered 1) changes only between neighbouring states. Mean rate 1; 0.
int BuildStandardQMatrix(double **q, int n, const double *pi, int isOrdered);

// The eigen system of q (destroyed) into system (n^3 + 2n doubles, the layout
// of cijks). 0, or 1 after "ERROR: Complex eigenvalues found!" with system
// untouched.
int CalcEigenSystem(int n, double **q, double *system);
// Rebuilds the division's eigen systems for the chain's current state copy,
// into the buffer that cijkIndex does not select, and then selects it. 0, or
// 1 after a message, with cijkIndex as it was and upDateCijk still set.
int UpdateEigenSystem(int division, int chain);

// Transition matrices (n x n floats, row by row) over an effective branch
// length t, every entry computed in double and stored as a float, a
// negative one (rounding) as 0.
// From one eigen system (at most MAX_EIGEN_STATES states: codons, 40
// covarion amino acids).
constexpr int MAX_EIGEN_STATES = 64;
void TiProbsFromEigenSystem(int n, const double *system, double t, float *p);
// F81 and HKY85 closed forms over A C G T.
void TiProbsF81Matrix(const double *pi, double t, float *p);
void TiProbsHkyMatrix(const double *pi, double kappa, double t, float *p);
// Two states with frequencies pi0, pi1 (restriction sites, binary standard).
void TiProbsTwoStateMatrix(double pi0, double pi1, double t, float *p);
// k equally frequent states, unordered or ordered (neighbours only).
void TiProbsEqualUnorderedMatrix(int k, double t, float *p);
void TiProbsEqualOrderedMatrix(int k, double t, float *p);

// The TiProbs slot members: the transition probabilities of the branch below
// p for every category of the division, into p's current row (LogLike has
// flipped its tiSpace bit). The effective length of category c is
// length x r_c x m x f, with m = GetRate / (1 - pinvar) and f = 2 for
// doublets, 3 for codons (eigen-system members only). 0; the eigen-system
// members return 1, writing nothing, when the eigen update fails, and every
// member returns 1, writing nothing, for a proportion of invariable sites of
// 1 (CheckPinvarValues refuses that before a run evaluates anything).
int TiProbs_Generic(TreeNode *p, int division, int chain);
int TiProbs_GenericMultiCijk(TreeNode *p, int division, int chain);
int TiProbs_F81(TreeNode *p, int division, int chain);
int TiProbs_HKY(TreeNode *p, int division, int chain);
int TiProbs_Restriction(TreeNode *p, int division, int chain);
int TiProbs_Standard(TreeNode *p, int division, int chain);
// Four equally frequent states: P(i, i) = 1/4 + 3/4 e and P(i, j) = 1/4 -
// 1/4 e with e = exp(-4/3 length r_c), without the rate multiplier or a
// proportion of invariable sites. No slot installs it. 0.
int TiProbs_JC(TreeNode *p, int division, int chain);
// 1, after a message, when some division has a proportion of invariable
// sites of 1 (or more) in the current state of some chain: no site could
// change and the branch lengths would be infinite. Else 0. To be called
// before a run's first likelihood.
int CheckPinvarValues();

// ---------------------------------------------------------------------------
// Conditional likelihoods, scalers and the log likelihood of a chain
// ---------------------------------------------------------------------------
// Storage of a run (run memory; allocFlags slot in brackets). n taxa in use,
// P compressed characters, R = condLikeRowSize.
// - termCondLikes [38]: one row of R floats per taxon, shared by all chains.
//   A division's part starts at condLikeStart and holds its characters one
//   after the other; a character holds its categories one after the other,
//   a category its model states (4 nucleotides, 20 amino acids, ...).
// - condLikes[c][u] [44]: the row of node u (index) of chain c; an interior
//   node has two rows, at condLikes[c][u] and + R, and bit d of its clSpace
//   selects division d's current one; a tip points at its termCondLikes row.
// - siteScalers[c] [49]: two rows of P floats (state copies, curState);
//   nodeScalers[c]: per interior node u two rows of P floats, row
//   (u - n) x 2 + (bit d of clSpace), both at compCharStart of a division.
// - preLikes, preLikesR, preLikesA [52]: the tip-shortcut tables of the left
//   child, the right child and the root tip.
// - rateProbs[c] [56]: two rows of rateProbRowSize doubles (autocorrelated
//   gamma), the category likelihoods of every character.
// - invCondLikes [50]: per division with pInvar numChars x numModelStates
//   doubles, 1.0 where the character can be constant in the state.
// - ancStateCondLikes [73]: one scratch row of R floats.
extern int condLikeRowSize;
extern float *termCondLikes;
extern float ***condLikes;
extern float **siteScalers;
extern float **nodeScalers;
extern float *preLikes, *preLikesR, *preLikesA;
extern double **rateProbs;
extern int rateProbRowSize;
extern double *invCondLikes;
extern float *ancStateCondLikes;

// Site likelihoods below this fail an evaluation.
constexpr double LIKE_EPSILON = 1.0e-300;

// ---- Scalar kernels over contiguous arrays ----
// The reference kernels: single-precision arithmetic, every sum from the
// first term to the last, no fused multiply-add; faster variants must give
// the same bits.
//
// Down pass of nChars characters with nCats categories of n model states.
// cl*: the children's rows; ti*: their nCats matrices of n x n, row i the
// parent state. ts*: a child's termState entries (one per character), or
// nullptr when it does not use the tip shortcut; its table (pre*) is then
// unused. The observed states s are n / s hidden classes: block k of a
// table holds, for every parent state i, the sum over the classes h of
// P(i, k + h s); block s holds 1.0 (any state).
void CondLikeDownKernel(int nChars, int nCats, int n, int s, const float *clL, const float *clR, const float *tiL,
                        const float *tiR, const int *tsL, const int *tsR, float *preL, float *preR, float *clP);
// The same written out for four states (s = 4).
void CondLikeDownKernel_Nuc4(int nChars, int nCats, const float *clL, const float *clR, const float *tiL,
                             const float *tiR, const int *tsL, const int *tsR, float *preL, float *preR, float *clP);
// The basal node of an unrooted tree: a third factor from the root tip (clA,
// tiA being the node's own matrices). tsA nullptr: the root tip is partially
// ambiguous and every factor is a full sum. With the root tip's shortcut in
// use, the two children use theirs only when exactly one of them can; when
// both can, both are full sums (their tables are built all the same).
void CondLikeRootKernel(int nChars, int nCats, int n, int s, const float *clL, const float *clR, const float *clA,
                        const float *tiL, const float *tiR, const float *tiA, const int *tsL, const int *tsR,
                        const int *tsA, float *preL, float *preR, float *preA, float *clP);
void CondLikeRootKernel_Nuc4(int nChars, int nCats, const float *clL, const float *clR, const float *clA,
                             const float *tiL, const float *tiR, const float *tiA, const int *tsL, const int *tsR,
                             const int *tsA, float *preL, float *preR, float *preA, float *clP);
// The tip-shortcut table of one child for nCats categories.
void BuildTipTable(int nCats, int n, int s, const float *ti, float *table);
// Rescaling of nChars characters of valuesPerChar values each: with
// subtractOld, first takes oldNodeScalers out of siteScalers; then, when
// doScale, divides every character by its largest value (times the float
// reciprocal), stores ln of it in newNodeScalers and adds it to siteScalers.
// A character whose values are all 0 is left as it is with a scaler of 0.
void ScaleCondLikesKernel(int nChars, int valuesPerChar, float *cl, const float *oldNodeScalers,
                          float *newNodeScalers, float *siteScalers, int subtractOld, int doScale);

// ---- The slot members (node, division, chain) -> 0 ----
// Down and root kernels flip the node's clSpace bit of the division first
// and write into the row it then selects.
int CondLikeDown_Nuc4(TreeNode *p, int division, int chain);
int CondLikeDown_Generic(TreeNode *p, int division, int chain);
int CondLikeDown_OmegaMix(TreeNode *p, int division, int chain);
int CondLikeDown_Restriction(TreeNode *p, int division, int chain);
int CondLikeDown_Standard(TreeNode *p, int division, int chain);
int CondLikeRoot_Nuc4(TreeNode *p, int division, int chain);
int CondLikeRoot_Generic(TreeNode *p, int division, int chain);
int CondLikeRoot_OmegaMix(TreeNode *p, int division, int chain);
int CondLikeRoot_Restriction(TreeNode *p, int division, int chain);
int CondLikeRoot_Standard(TreeNode *p, int division, int chain);
int CondLikeScaler_Nuc4(TreeNode *p, int division, int chain);
int CondLikeScaler_Generic(TreeNode *p, int division, int chain);
int CondLikeScaler_OmegaMix(TreeNode *p, int division, int chain);
int CondLikeScaler_Standard(TreeNode *p, int division, int chain);

// Likelihood members: *lnL the division's log likelihood from p's current
// conditional likelihoods (p the left child of the tree's root) under the
// weights of row whichSitePats; 0, or 1 after a warning (a site likelihood
// below LIKE_EPSILON, or restriction sites whose p(Observed) vanishes) with
// *lnL not a value of the division.
int Likelihood_Nuc4(TreeNode *p, int division, int chain, double *lnL, int whichSitePats);
int Likelihood_Generic(TreeNode *p, int division, int chain, double *lnL, int whichSitePats);
int Likelihood_OmegaMix(TreeNode *p, int division, int chain, double *lnL, int whichSitePats);
int Likelihood_Restriction(TreeNode *p, int division, int chain, double *lnL, int whichSitePats);
int Likelihood_Standard(TreeNode *p, int division, int chain, double *lnL, int whichSitePats);
int Likelihood_Adgamma(TreeNode *p, int division, int chain, double *lnL, int whichSitePats);
// Parsimony-model divisions: -(W + L) ln(numStates), W the summed weights
// and L the weighted Fitch length of the division's tree, kept between calls
// in parsTreeLength and recomputed from the nodes marked for update. Under
// any weight row but the chain's own (a reweighted swap) the length is
// computed afresh in scratch and nothing of the chain changes.
int Likelihood_Pars(TreeNode *p, int division, int chain, double *lnL, int whichSitePats);
// Standard characters of more than two states: -sum (count_c + w_c) ln k_c,
// recomputed on every call.
int Likelihood_ParsStandard(TreeNode *p, int division, int chain, double *lnL, int whichSitePats);

// ---- Parsimony sets of the chain trees (for the parsimony-guided moves) ----
// They work on the divisions of t that have sets and on the current rows,
// under the weights of the chain's own heat position; none flips a bit.
// Fitch sets of the children into every interior node's current row.
int FitchDownPassAll(Tree *t, int chain);
// The same pass, returning the weighted length of all of t's divisions.
double GetParsimonyLength(Tree *t, int chain);
// From down-pass sets: final sets into the interior rows, and lengths[i]
// the weighted changes on the branch below allDownPass[i] (i < nNodes - 1).
int CalcParsBranchLengths(Tree *t, int chain, double *lengths);
// Each node from p up to below the root gets the set of the tree outside
// its marked child's subtree (the left subtree's set at p).
void FitchDownPassFromNode(Tree *t, TreeNode *p, int chain);

// ---- Up pass, ancestral states and site rates (the sample output) ----
// CondLikeUp: node p's output in its other row, from its current row, its
// ancestor's output and its branch's transition probabilities; called for
// the interior nodes of the division's current tree, ancestors first (the
// node below the root copies its own block). Always 0.
// The kernel, one character of nCats categories and n states: the rest of
// the tree from up (the ancestor's output) divided out of the factor by
// which down entered it, carried down the branch (P: one n x n matrix per
// category, row the ancestor's state) and joined with down into out. A
// factor of 0 (a transition probability that underflowed) gives a quotient
// of 0, its numerator being 0 as well.
void CondLikeUpKernel(int nCats, int n, const float *P, const float *up, const float *down, float *out);
int CondLikeUp_Nuc4(TreeNode *p, int division, int chain);
int CondLikeUp_Generic(TreeNode *p, int division, int chain);
int CondLikeUp_Restriction(TreeNode *p, int division, int chain);
int CondLikeUp_Standard(TreeNode *p, int division, int chain);
// PrintAncStates: the normalised marginal state probabilities of node p
// (from its up-pass output) for every printed character of the division;
// PrintSiteRates: the posterior mean rate of every printed character, p the
// root's child. Both append "%f\t" columns to printString; 0, or 1 after a
// message.
int PrintAncStates_Nuc4(TreeNode *p, int division, int chain);
int PrintAncStates_Restriction(TreeNode *p, int division, int chain);
int PrintAncStates_Generic(TreeNode *p, int division, int chain);
int PrintAncStates_Standard(TreeNode *p, int division, int chain);
int PrintSiteRates_Generic(TreeNode *p, int division, int chain);
int PrintSiteRates_Standard(TreeNode *p, int division, int chain);
// The site-rate, positive-selection and ancestral-state groups of a sample
// line of the parameter file: their column names (first sample) and their
// values for the chain's current state. 0, or 1 after a message.
int PrintStateOutputHeader(int chain);
int PrintStateOutputValues(int chain);

// Per compressed character of all divisions, the posterior probability of
// an omega above 1 (allocated by the sample printing; nullptr otherwise).
extern double *posSelProbs;
int GetSiteCategoryPosteriors(TreeNode *p, int division, int chain);
// Marks the scaler nodes of every chain's current trees; 0.
int MarkScalerNodes();

// ---- Set-up and the log likelihood ----
// Installs the function slots of every division; 0, or 1 after a message.
int SetLikeFunctions();
int InitTermCondLikes();
int InitInvCondLikes();
int InitChainCondLikes();
// Parsimony sets of the divisions under the parsimony model or needed by a
// move (slot 67); compacts parsMatrix to them. 0, or 1 after a message.
extern unsigned ***parsSets;
extern float **parsNodeLens;
extern int parsNodeLenRowSize;
// Scratch of the parsimony kernels, allocated with the sets: (numLocalTaxa
// - 1) x parsMatrixRowSize words of interior sets and parsMatrixRowSize
// per-character counts.
extern unsigned *parsScratchSets;
extern float *parsScratchCounts;
int InitParsSets();
// The log likelihood of the chain's current state copy. A failed evaluation
// (a slot that reported a failure) gives -infinity, never a finite value,
// and leaves the stored values of the divisions as they were.
double LogLike(int chain);
// ---- SPR parsimony sets (the parsimony-biased SPR move) ----
// sprParsMatrix (slot 72, with the rest): a copy of the parsimony matrix in
// its full layout, numLocalTaxa rows of sprParsRowSize words, each division
// at sprParsMatrixStart to sprParsMatrixStop. sprParsSets[chain][index]:
// three consecutive rows of sprParsRowSize words for the node of that index
// (row 0 the set below the node, row 2 the set above it, row 1 both); a
// tip's row 0 holds its states. InitSprParsSets must run before
// InitParsSets compacts the parsimony matrix; 0, or 1 after a message.
extern unsigned *sprParsMatrix;
extern unsigned ***sprParsSets;
extern int sprParsRowSize;
int InitSprParsSets();
// Scores the regrafting of a pruned piece (list sub of nSub nodes in post
// order, v its top node, whose only child is its left) onto every branch of
// the remaining tree (list cand of nCand nodes in post order, its root tip
// last): lengths[i] is the weighted Fitch length of the whole tree with the
// piece attached on the branch below cand[i], summed over the divisions
// whose upDateAll is 1, under the weights of the chain's heat position; 0
// for the root. The nodes' parsDown, parsUp and parsTotal hold the lengths
// below, above and through each branch of the remaining tree.
void CalcSprParsLengths(int chain, int nCand, int nSub, TreeNode **cand, TreeNode **sub, TreeNode *v,
                        double *lengths);
void FreeSprParsSets();            // slot 72
// ---- The autocorrelated gamma model ----
// siteJump [54]: per character of the matrix its distance to the nearest
// earlier character of its hidden Markov chain (excluded ones count), 100
// after a data break between them, 0 for excluded characters, characters
// outside every chain and the first of each. jumpUsed[d - 1]: distance d
// (1 to 10) occurs. markovTis [55]: markovTis[d - 1] holds M^d for the
// distances in use (slot 0 always), markovTiExtra a power of 11 to 99.
constexpr int MAX_MARKOV_JUMP = 10;
extern int *siteJump;
extern int jumpUsed[MAX_MARKOV_JUMP];
extern double **markovTis[MAX_MARKOV_JUMP];
extern double **markovTiExtra;
// The adgamma step of InitTermCondLikes: numbers the chains, fills siteJump
// and jumpUsed, refuses an empty chain and allocates the matrices. 0, or 1
// after a message.
int InitAdgammaSiteJumps();
// The forward recursion of the chain that division opens (the divisions of
// correlation with division's shape) over the characters in matrix order,
// from the category likelihoods in rateProbs and the site scalers of the
// chain's current state; *lnL the value for all its divisions, -infinity
// when a site has likelihood 0 under every category. Always 0.
int LnLikeAdgamma(int division, Param *correlation, int chain, double *lnL);
void FreeSiteJump();               // slot 54
void FreeMarkovTis();              // slot 55

// Releases (called by ReleaseRunMemory).
void FreeTermCondLikes();          // slot 38
void FreeInvCondLikes();           // slot 50
void FreeChainCondLikes();         // slot 44
void FreeCondLikeScalers();        // slot 49
void FreeTiProbs();                // slot 51
void FreePreLikes();               // slot 52
void FreeCijks();                  // slot 53
void FreeRateProbs();              // slot 56
void FreeAncStateCondLikes();      // slot 73
void FreeParsSets();               // slot 67

// ---------------------------------------------------------------------------
// Vector kernels and their selection
// ---------------------------------------------------------------------------
// The slot members of Nuc4, Generic, OmegaMix and Restriction divisions call
// their down-pass, root and scaler kernels, the Nuc4, Generic, OmegaMix
// and Restriction Likelihood slots their site sums, and TiProbs_Generic its
// matrices, through likeKernels.
// Every set gives the floats of the scalar reference, bit for bit, for every
// input: each output lane runs the reference's sum in the reference's order
// (a column of the transposed matrix times a broadcast child value, one
// separate multiply and add per term), with no fused multiply-add and no
// flush to zero. Loads and stores are unaligned: a division's part of a row
// may begin at any float. At program start the widest set the processor
// runs is selected; builds with x87 arithmetic have the scalar set only, as
// their scalar rounding is what they show.
enum KernelSetId { KERNELS_SCALAR, KERNELS_SSE2, KERNELS_AVX2, NUM_KERNEL_SETS };
#if defined(__x86_64__) && __FLT_EVAL_METHOD__ == 0 && !defined(CLD_SCALAR_KERNELS)
#define CLD_VECTOR_KERNELS 1
#else
#define CLD_VECTOR_KERNELS 0
#endif
// Floats of the static scratch of each vector set (transposed matrices).
constexpr int SIMD_SCRATCH_FLOATS = 16384;

typedef void (*DownKernelFn)(int nChars, int nCats, int n, int s, const float *clL, const float *clR,
                             const float *tiL, const float *tiR, const int *tsL, const int *tsR, float *preL,
                             float *preR, float *clP);
typedef void (*DownNuc4KernelFn)(int nChars, int nCats, const float *clL, const float *clR, const float *tiL,
                                 const float *tiR, const int *tsL, const int *tsR, float *preL, float *preR,
                                 float *clP);
typedef void (*RootKernelFn)(int nChars, int nCats, int n, int s, const float *clL, const float *clR,
                             const float *clA, const float *tiL, const float *tiR, const float *tiA,
                             const int *tsL, const int *tsR, const int *tsA, float *preL, float *preR,
                             float *preA, float *clP);
typedef void (*RootNuc4KernelFn)(int nChars, int nCats, const float *clL, const float *clR, const float *clA,
                                 const float *tiL, const float *tiR, const float *tiA, const int *tsL,
                                 const int *tsR, const int *tsA, float *preL, float *preR, float *preA,
                                 float *clP);
typedef void (*ScaleKernelFn)(int nChars, int valuesPerChar, float *cl, const float *oldNodeScalers,
                              float *newNodeScalers, float *siteScalers, int subtractOld, int doScale);
// like[c] = the sum over the nCats categories k and n states i of
// cl[(c nCats + k) n + i] x freq[i], one running sum from 0 in the order
// k, i; with catWeights, the sum over k of catWeights[k] x (category k's
// sum over i, from 0).
typedef void (*SiteSumsKernelFn)(int nChars, int nCats, int n, const float *cl, const double *freq,
                                 const double *catWeights, double *like);

// The matrices of nCats branch lengths t[0], t[1], ... from one eigen
// system of n states, matrix c at p + c n n: TiProbsFromEigenSystem of each.
typedef void (*TiProbsKernelFn)(int n, const double *system, int nCats, const double *t, float *p);

struct LikeKernelSet {
    int id;                        // KERNELS_...
    const char *name;              // "scalar", "sse2", "avx2"
    DownKernelFn down;
    DownNuc4KernelFn downNuc4;
    RootKernelFn root;
    RootNuc4KernelFn rootNuc4;
    ScaleKernelFn scale;
    long long scratchBytes;        // static scratch of the set's kernels
    SiteSumsKernelFn sums;         // the site sums of the Likelihood slots
    TiProbsKernelFn tiProbs;       // the eigen-system TiProbs members' matrices
};

// The selected set; the slot members call through it.
extern LikeKernelSet likeKernels;
// Set id when it is built in and the processor runs it; else nullptr.
const LikeKernelSet *GetKernelSet(int id);
// The widest available set.
int BestKernelSet();
// Selects set id: 0, or 1 when it is not available (the selection stays).
int SelectKernelSet(int id);
// 1: the scalar reference kernels from now on (tests, the benchmark's
// --kernels=scalar); 0: the widest available set again.
void ForceScalarKernels(int on);

// The scalar site sums and the log likelihood of a Nuc4 or Generic division
// (phi nullptr without invariable sites; inv: n values per character), of
// an OmegaMix and of a restriction division from them (sitesums.cpp): -1,
// or the first character whose site likelihood is below LIKE_EPSILON, that
// likelihood in *badLike.
void SiteSumsKernel(int nChars, int nCats, int n, const float *cl, const double *freq, const double *catWeights,
                    double *like);
// The scalar TiProbsKernelFn (tiprobs.cpp).
void TiProbsKernel(int n, const double *system, int nCats, const double *t, float *p);
int SumGammaInvarLnL(int nChars, int nCats, int n, const float *cl, const double *freq, const double *phi,
                     const double *inv, const float *scalers, const float *weights, double *lnL, double *badLike);
int SumOmegaMixLnL(int nChars, int nOmegas, int n, const float *cl, const double *freq, const double *rho,
                   const float *scalers, const float *weights, double *lnL, double *badLike);
// A restriction division whose first nDummies characters are the dummy
// ones: -2 when p(Observed) is below LIKE_EPSILON, it in *badLike.
int SumRestrictionLnL(int nChars, int nDummies, int nCats, const float *cl, const double *freq, const float *scalers,
                      const float *weights, int numUncompressedChars, double *lnL, double *badLike);

// The vector twins (condlikes_sse.cpp, condlikes_avx2.cpp, sitesums_vec.cpp,
// tiprobs_sse.cpp, tiprobs_avx2.cpp); call them only through a set that
// GetKernelSet returns.
void TiProbsKernel_Sse2(int n, const double *system, int nCats, const double *t, float *p);
void TiProbsKernel_Avx2(int n, const double *system, int nCats, const double *t, float *p);
void SiteSumsKernel_Sse2(int nChars, int nCats, int n, const float *cl, const double *freq,
                         const double *catWeights, double *like);
void SiteSumsKernel_Avx2(int nChars, int nCats, int n, const float *cl, const double *freq,
                         const double *catWeights, double *like);
void CondLikeDownKernel_Sse2(int nChars, int nCats, int n, int s, const float *clL, const float *clR,
                             const float *tiL, const float *tiR, const int *tsL, const int *tsR, float *preL,
                             float *preR, float *clP);
void CondLikeDownKernel_Nuc4_Sse2(int nChars, int nCats, const float *clL, const float *clR, const float *tiL,
                                  const float *tiR, const int *tsL, const int *tsR, float *preL, float *preR,
                                  float *clP);
void CondLikeRootKernel_Sse2(int nChars, int nCats, int n, int s, const float *clL, const float *clR,
                             const float *clA, const float *tiL, const float *tiR, const float *tiA,
                             const int *tsL, const int *tsR, const int *tsA, float *preL, float *preR,
                             float *preA, float *clP);
void CondLikeRootKernel_Nuc4_Sse2(int nChars, int nCats, const float *clL, const float *clR, const float *clA,
                                  const float *tiL, const float *tiR, const float *tiA, const int *tsL,
                                  const int *tsR, const int *tsA, float *preL, float *preR, float *preA,
                                  float *clP);
void ScaleCondLikesKernel_Sse2(int nChars, int valuesPerChar, float *cl, const float *oldNodeScalers,
                               float *newNodeScalers, float *siteScalers, int subtractOld, int doScale);
void CondLikeDownKernel_Avx2(int nChars, int nCats, int n, int s, const float *clL, const float *clR,
                             const float *tiL, const float *tiR, const int *tsL, const int *tsR, float *preL,
                             float *preR, float *clP);
void CondLikeDownKernel_Nuc4_Avx2(int nChars, int nCats, const float *clL, const float *clR, const float *tiL,
                                  const float *tiR, const int *tsL, const int *tsR, float *preL, float *preR,
                                  float *clP);
void CondLikeRootKernel_Avx2(int nChars, int nCats, int n, int s, const float *clL, const float *clR,
                             const float *clA, const float *tiL, const float *tiR, const float *tiA,
                             const int *tsL, const int *tsR, const int *tsA, float *preL, float *preR,
                             float *preA, float *clP);
void CondLikeRootKernel_Nuc4_Avx2(int nChars, int nCats, const float *clL, const float *clR, const float *clA,
                                  const float *tiL, const float *tiR, const float *tiA, const int *tsL,
                                  const int *tsR, const int *tsA, float *preL, float *preR, float *preA,
                                  float *clP);
void ScaleCondLikesKernel_Avx2(int nChars, int valuesPerChar, float *cl, const float *oldNodeScalers,
                               float *newNodeScalers, float *siteScalers, int subtractOld, int doScale);
