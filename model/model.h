// The models of the data: the model settings of every data partition with their
// defaults and the genetic codes, the lset, prset and report commands with
// their partition selection, the link table, model sameness, the numbering
// of model parameters and the model printout.
#pragma once

#include "shell/shell.h"

// ---------------------------------------------------------------------------
// Model settings of the partitions
// ---------------------------------------------------------------------------
// One record per division of the current character partition, indexed by the
// 0-based division number. Choices are stored as the full words of the value
// lists of lset, prset and report; the numbers of each prior sit beside its
// word. Defaults as written by SetDefaultModelParams.
struct ModelParams {
    // Partition identity and codon tables
    int dataType;                     // DNA, RNA, PROTEIN, RESTRICTION, STANDARD, CONTINUOUS; -1 none
    int numModelStates;               // states of the division's model (NumModelStates); not reset
    int codonAminoAcid[64];           // amino acid 1..20 of each codon (16i+4j+k, A0 C1 G2 T3), 21 stop
    int senseCodonNucs[64][3];        // nucleotides of each sense codon, in codon order
    int senseCodonAminoAcid[64];      // amino acid of each sense codon

    // Likelihood model (lset)
    char nucmodel[100];               // "4by4", "Doublet" or "Codon"; "4by4"
    char nst[100];                    // "1", "2", "6" or "Mixed"; "1"
    char parsmodel[100];              // "Yes" or "No"; "No"
    char code[100];                   // genetic code: "Universal", "Vertmt", "Mycoplasma", "Yeast",
                                      // "Ciliates" or "Metmt"; "Universal"
    char coding[100];                 // "All", "Variable", "Noabsencesites", "Nopresencesites" or
                                      // "Informative"; "All"
    char ploidy[100];                 // "Haploid" or "Diploid"; "Diploid"
    char omegavar[100];               // "Equal", "Ny98", "M3" or "M10"; "Equal"
    char rates[100];                  // "Equal", "Gamma", "Propinv", "Invgamma" or "Adgamma"; "Equal"
    int ngammacat;                    // discrete gamma categories; 4
    int nbetacat;                     // discrete beta categories; 5
    int numM10GammaCats;              // gamma categories of M10; 4
    int numM10BetaCats;               // beta categories of M10; 4
    char covarion[100];               // "Yes" or "No"; "No"
    char augment[100];                // "Yes" or "No"; "No"

    // Priors (prset)
    char tratiopr[100];               // "Beta" or "Fixed"; "Beta"
    double tratioFixed;               // 1.0
    double tratioBeta[2];             // 1.0, 1.0
    char revmatpr[100];               // "Dirichlet" or "Fixed"; "Dirichlet"
    double revmatFixed[6];            // 1.0 each
    double revmatDirichlet[6];        // 1.0 each
    char aamodelpr[100];              // "Fixed" or "Mixed"; "Fixed"
    char aamodel[100];                // the fixed amino-acid model; "Poisson"
    double aamodelprMixed[10];        // prior weights under "Mixed"; 0.0 each
    char aarevmatpr[100];             // "Dirichlet" or "Fixed"; "Dirichlet"
    double aarevmatFixed[190];        // 1.0 each
    double aarevmatDirichlet[190];    // 1.0 each
    char omegapr[100];                // "Dirichlet" or "Fixed"; "Dirichlet"
    double omegaFixed;                // 1.0
    double omegaDirichlet[2];         // 1.0, 1.0
    char ny98omega1pr[100];           // "Beta" or "Fixed"; "Beta"
    double ny98omega1Fixed;           // 0.1
    double ny98omega1Beta[2];         // 1.0, 1.0
    char ny98omega3pr[100];           // "Uniform", "Exponential" or "Fixed"; "Exponential"
    double ny98omega3Fixed;           // 2.0
    double ny98omega3Uniform[2];      // 1.0, 50.0
    double ny98omega3Exponential;     // 1.0
    char m3omegapr[100];              // "Exponential" or "Fixed"; "Exponential"
    double m3omegaFixed[3];           // 0.1, 1.0, 2.0
    char m10betapr[100];              // "Uniform"; no command changes it
    char m10gammapr[100];             // "Uniform"; no command changes it
    double m10betaExponential;        // 1.0
    double m10betaUniform[2];         // 0.0, 20.0
    double m10betaFixed[2];           // 1.0, 1.0
    double m10gammaExponential;       // 1.0
    double m10gammaUniform[2];        // 0.0, 20.0
    double m10gammaFixed[2];          // 1.0, 1.0
    char codoncatfreqs[100];          // "Dirichlet" or "Fixed"; "Dirichlet"
    double codoncatfreqsFixed[3];     // 1/3 each
    double codoncatfreqsDirichlet[3]; // 1.0 each
    char statefreqpr[100];            // "Dirichlet" or "Fixed"; "Dirichlet"
    double statefreqFixed[200];       // user-fixed frequencies; 0.0 each
    double statefreqDirichlet[200];   // 1.0 each
    char statefreqFixedType[100];     // "Equal", "Empirical" or "User"; "Equal"
    int statefreqCount;               // states of the last Dirichlet state-frequency prior; 0
    char shapepr[100];                // "Uniform", "Exponential" or "Fixed"; "Uniform"
    double shapeFixed;                // 0.5
    double shapeUniform[2];           // 0.0001 in single precision, widened; 200.0
    double shapeExponential;          // 2.0
    char pinvarpr[100];               // "Uniform" or "Fixed"; "Uniform"
    double pinvarFixed;               // 0.1
    double pinvarUniform[2];          // 0.0, 1.0
    char ratecorrpr[100];             // "Uniform" or "Fixed"; "Uniform"
    double ratecorrFixed;             // 0.0
    double ratecorrUniform[2];        // -1.0, 1.0
    char covswitchpr[100];            // "Uniform", "Exponential" or "Fixed"; "Uniform"
    double covswitchFixed[2];         // 1.0, 1.0
    double covswitchUniform[2];       // 0.0, 100.0
    double covswitchExponential;      // 1.0
    char symdirihyperpr[100];         // "Uniform", "Exponential" or "Fixed"; "Fixed"
    double symdirihyperFixed;         // -1.0 stands for infinity (equal frequencies)
    double symdirihyperUniform[2];    // 0.0, 20.0
    double symdirihyperExponential;   // 2.0
    char ratepr[100];                 // "Fixed" or "Dirichlet"; "Fixed"
    double rateprDirichlet;           // 1.0
    char browncorrpr[100];            // "Uniform" or "Fixed"; "Fixed"
    double browncorrFixed;            // 0.0
    double browncorrUniform[2];       // -1.0, 1.0
    char brownscalepr[100];           // "Uniform", "Gamma", "Gammamean" or "Fixed"; "Gammamean"
    double brownscaleFixed;           // 10.0
    double brownscaleUniform[2];      // 0.0, 100.0
    double brownscaleGamma[2];        // 1.0, 10.0
    double brownscaleGammamean;       // 10.0
    char topologypr[100];             // "Uniform" or "Constraints"; "Uniform"
    int topologyConstraints[30];      // 1 for each constraint the topology obeys; 0 each
    int numTopologyConstraints;       // entries of topologyConstraints in use; not reset
    char brlenspr[100];               // "Unconstrained" or "Clock"; "Unconstrained"
    double brlensUniform[2];          // 1e-6 in single precision, widened; 10.0
    double brlensExponential;         // 10.0
    char unconstrainedpr[100];        // "Uniform" or "Exponential"; "Exponential"
    char clockpr[100];                // "Uniform", "Birthdeath" or "Coalescence"; "Uniform"
    char speciationpr[100];           // "Uniform", "Exponential" or "Fixed"; "Uniform"
    double speciationFixed;           // 1.0
    double speciationUniform[2];      // 0.0, 10.0
    double speciationExponential;     // 1.0
    char extinctionpr[100];           // "Uniform", "Exponential" or "Fixed"; "Uniform"
    double extinctionFixed;           // 1.0
    double extinctionUniform[2];      // 0.0, 10.0
    double extinctionExponential;     // 1.0
    double sampleprob;                // probability of sampling a species; 1.0
    char treeheightpr[100];           // "Gamma" or "Exponential"; "Exponential"
    double treeheightGamma[2];        // 1.0, 1.0
    double treeheightExponential;     // 1.0
    char thetapr[100];                // "Uniform", "Exponential" or "Fixed"; "Uniform"
    double thetaFixed;                // 1.0
    double thetaUniform[2];           // 0.0, 10.0
    double thetaExponential;          // 1.0
    char growthpr[100];               // "Uniform", "Exponential", "Fixed" or "Normal"; "Fixed"
    double growthFixed;               // 0.0
    double growthUniform[2];          // 0.0, 100.0
    double growthExponential;         // 1.0
    double growthNormal[2];           // 0.0, 1.0
    char calwaitpr[100];              // "Uniform", "Exponential" or "Fixed"; "Uniform"
    double calwaitFixed;              // 1.0
    double calwaitUniform[2];         // 0.0, 10000000.0
    double calwaitExponential;        // 0.1

    // Report formats (report)
    char tratioFormat[30];            // "Ratio" or "Dirichlet"; "Ratio"
    char revmatFormat[30];            // "Ratio" or "Dirichlet"; "Dirichlet"
    char ratemultFormat[30];          // "Scaled", "Ratio" or "Dirichlet"; "Scaled"
    char ancstates[5];                // "Yes" or "No"; "No"
    char siterates[5];                // "Yes" or "No"; "No"
    char possel[5];                   // "Yes" or "No"; "No"
};
extern ModelParams modelParams[MAX_NUM_DIVS];

// Writes the defaults into all records (numModelStates and
// numTopologyConstraints are left as they are).
void SetDefaultModelParams();
// Fills the codon tables of record part (0-based) from its code word.
void SetGeneticCode(int part);
// The number of states of the model of record part, or -1.
int NumModelStates(int part);

// ---------------------------------------------------------------------------
// Partition selection, lset and report
// ---------------------------------------------------------------------------
// The partitions selected by "applyto" (1 = selected, 0-based); a selection
// with no division of the current partition marked means all partitions.
// Cleared at the first parameter of every lset, prset and report command.
extern int activeParts[MAX_NUM_DIVS];
// State of the partition-list reader, shared by lset, prset, report, link
// and unlink: the pending first number of an item (-1 none), the second
// (held at -1), and whether a "-" or a "," was read.
extern int partFrom, partTo, partFoundDash, partFoundComma;

// The number of selected partitions among the divisions of the current one.
// The divisions of the current partition, bounded by the capacity.
int NumDivisionsInUse();
int NumActiveParts();
// Prints "partition 2" or "partitions 1, 2, and 4" of the selection, then
// " (if applicable)" and the line end.
void PrintSelectedPartitions();
// Reads one token of a partition list, "(all)" or "(1,3-5)" with 1-based
// numbers, into selection (MAX_NUM_DIVS flags). The caller accepts the "="
// and then expects "("; this sets expectedKinds to what the list accepts
// next, a parameter or ";" after its ")". 0, or 1 after a message.
int ReadPartitionList(const char *tkn, int *selection);

// Data types as bits, for the partitions a setting concerns.
constexpr int TypeBit(int dataType) { return 1 << dataType; }
constexpr int NUCLEOTIDE = TypeBit(DNA) | TypeBit(RNA);
constexpr int NUC_OR_PROTEIN = NUCLEOTIDE | TypeBit(PROTEIN);
constexpr int DISCRETE = NUC_OR_PROTEIN | TypeBit(RESTRICTION) | TypeBit(STANDARD);
constexpr int BINARY_OR_STANDARD = TypeBit(RESTRICTION) | TypeBit(STANDARD);
constexpr int ANY_TYPE = DISCRETE | TypeBit(CONTINUOUS);
// Whether a setting for the data types in typeMask is written to division i
// (0-based) under the current selection (none selected: all).
bool IsWritten(int i, int typeMask);
// Whether the message of a write goes without " for partition %d": nothing
// selected and one division.
bool IsShortForm();

int DoLset();
int DoLsetParm(const char *parmName, const char *tkn);
int DoReport();
int DoReportParm(const char *parmName, const char *tkn);

// ---------------------------------------------------------------------------
// Prset: priors of the model parameters, tree and clock priors, state
// frequencies, rate multipliers and amino-acid models
// ---------------------------------------------------------------------------
// The prset handlers: every parameter's tokens go to DoPrsetParm, which
// writes the prior fields of the partitions it reaches (selected by applyto,
// of the data types of the prior); DoPrset reports the selection at ";".
int DoPrset();
int DoPrsetParm(const char *parmName, const char *tkn);

constexpr int MAX_LIST_VALUES = 200;         // numbers a Statefreqpr or Aarevmatpr list can hold
constexpr double TINY_PRIOR_VALUE = (double)0.0001f;  // the bound 0.0001, in single precision
// The largest fixed value or uniform bound of the symmetric Dirichlet
// hyperprior: the beta categories of a run cannot be computed far above it.
constexpr double MAX_SYMDIRIHYPER_VALUE = 30000.0;

// Scratch state of the prior being read, program-wide, one command at a time.
extern int numPriorValues[MAX_NUM_DIVS];     // numbers each partition took of the current list;
                                             // Ratepr: 1 = the partition took its number;
                                             // Topologypr: the marks of constraints 1..30
extern double revmatValues[6];               // the numbers of a Revmatpr list, until ")"
extern double listValues[MAX_LIST_VALUES];   // the numbers of an Aarevmatpr or Statefreqpr list
extern int numListValues;                    // numbers held in revmatValues or listValues
extern int priorWordDue;                     // Topologypr, Brlenspr: the next name is the word
extern char brlensWord[100];                 // "Unconstrained" or "Clock": the last Brlenspr word
extern int foundNegative;                    // a "-" came before the Growthpr number
extern double aaModelPriors[10];             // the items of an Aamodelpr mixture, until ")"
extern int aaModelWordRead;                  // the Aamodelpr word has been read
extern int aaModelIsFixed;                   // ... and it was "Fixed"
extern int aaModelInExponential;             // an "exponential" item of the mixture is open
extern int symdirihyperWordRead;             // the Symdirihyperpr word has been read

// The priors with grammars of their own. Each takes one token of its value
// after the parameter's name (expectedKinds holds the token's kind) and sets
// the kinds it accepts next: 0, or 1 after a message.
int SetTopologyPrior(const char *tkn);
int SetBrlensPrior(const char *tkn);
int SetSampleProb(const char *tkn);
int SetStateFreqPrior(const char *tkn);
int SetRateMultPrior(const char *tkn);
int SetAaModelPrior(const char *tkn);
// Ends a setting message of partition i (0-based): "\n" in the short form,
// else " for partition %d\n".
void PrintPartitionEnd(int i);
// Expects the next parameter's name or the ";".
void ExpectParameterOrEnd();
// Writes word into the word field of every division that a setting for the
// data types in types reaches.
void WritePriorWord(char (ModelParams::*field)[100], int types, const char *word);
// The first of words (a list ended by nullptr) that the token names: the same
// word, or one a beginning of the other, in any case; nullptr for none.
const char *NamedWord(const char *tkn, const char *const *words);

// ---------------------------------------------------------------------------
// Link table
// ---------------------------------------------------------------------------
// The kinds of model parameters: the rows of linkTable and activeParams, and
// the parameter types of the chain parameters.
constexpr int NUM_LINKED = 18;
constexpr int P_TRATIO = 0;        // transition/transversion rate ratio
constexpr int P_REVMAT = 1;        // rates of the reversible rate matrix
constexpr int P_OMEGA = 2;         // nonsynonymous/synonymous rate ratio
constexpr int P_PI = 3;            // state frequencies
constexpr int P_SHAPE = 4;         // gamma shape
constexpr int P_PINVAR = 5;        // proportion of invariable sites
constexpr int P_CORREL = 6;        // autocorrelation of rates
constexpr int P_SWITCH = 7;        // covarion switching rates
constexpr int P_RATEMULT = 8;      // rate multiplier
constexpr int P_TOPOLOGY = 9;
constexpr int P_BRLENS = 10;       // branch lengths
constexpr int P_SPECRATE = 11;     // speciation rate
constexpr int P_EXTRATE = 12;      // extinction rate
constexpr int P_THETA = 13;        // coalescent theta
constexpr int P_AAMODEL = 14;      // amino-acid model
constexpr int P_BROWNCORR = 15;    // correlation of Brownian motion
constexpr int P_BROWNSCALE = 16;   // scale of Brownian motion
constexpr int P_GROWTH = 17;       // population growth rate

// Link id of each kind (row) and division (0-based column); divisions may
// share a parameter of a kind only when their ids in its row are equal.
extern int linkTable[NUM_LINKED][MAX_NUM_DIVS];
// The parameter number of each kind and division: -1 where the kind does not
// apply, else 1, 2, ... (equal for divisions sharing the parameter).
extern int activeParams[NUM_LINKED][MAX_NUM_DIVS];
// The last link id handed out; ids only grow until the next reset.
extern int linkNum;
// The divisions named, per kind, by the link or unlink command being read,
// and those named by the list being read.
extern int tempLinkUnlink[NUM_LINKED][MAX_NUM_DIVS];
extern int tempLinkUnlinkVec[MAX_NUM_DIVS];

// linkTable all 0 (every parameter linked) and linkNum 0; returns 0.
int InitializeLinks();
int DoLink();
int DoUnlink();
int DoLinkParm(const char *parmName, const char *tkn);
// Diagnostic listing of tempLinkUnlink; returns 0.
int PrintTempLinkTable();

// ---------------------------------------------------------------------------
// Model sameness and parameter numbering
// ---------------------------------------------------------------------------
// Whether the kind of parameter (a row of linkTable) applies to divisions
// part1 and part2 (0-based; part1 may equal part2), written to *isApplic1 and
// *isApplic2; 1 when it applies to both and their settings for it are the
// same (equal words, numbers within 1e-5), else 0.
int IsModelSame(int whichParam, int part1, int part2, int *isApplic1, int *isApplic2);
// Fills activeParams for the divisions of the current partition from the
// settings and linkTable: numbers 1..N row by row, -1 where a kind does not
// apply; equal numbers are shared parameters. Returns 0.
int SetUpLinkTable();

// ---------------------------------------------------------------------------
// Model printout
// ---------------------------------------------------------------------------
// The showmodel command: 1 without a matrix or when ShowModel fails.
int DoShowmodel();
// Numbers the parameters (SetUpLinkTable) and prints the settings of every
// division, the grid of parameters and each parameter with its prior and
// partitions. 1 when the numbering could not be made (the run set-up then
// stops), else 0. Called by showmodel and first by the mcmc set-up.
int ShowModel();
