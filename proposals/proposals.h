// Proposals and priors: the proposal mechanisms on parameters and trees and
// the priors on clock trees.
#pragma once

#include "mcmc/mcmc.h"

// ---------------------------------------------------------------------------
// Clock-tree priors
// ---------------------------------------------------------------------------
// Both read a rooted clock tree: every node has its nodeDepth (tips 0), the
// tree's root node sits above the top interior node. They allocate their
// scratch array on every call; when it cannot be had they print
// "\n   ERROR: Problem allocating nt\n" (or "... ct\n") on standard output
// and return 1 with *lnPrior unchanged. Otherwise 0.

// The log density of the interior node times under a birth-death process
// with speciation rate sR, extinction rate eR and sampling fraction sF,
// conditioned on the root's age: the times are taken relative to the root.
int LnBirthDeathPriorPr(Tree *t, double *lnPrior, double sR, double eR, double sF);
// The log density of the node depths under the coalescent with population
// size theta and exponential growth rate growth (constant size when growth is
// within 1e-6 of 0).
int LnCoalescencePriorPr(Tree *t, double *lnPrior, double theta, double growth);
// Single terms of the birth-death density at the relative time t:
// (eR - sR) t + 2 ln P(t) + ln(1 / sF), and ln(1 - e^((eR - sR) t) P(t) / sF).
double BirthDeathLnP1(double t, double sR, double eR, double sF);
double BirthDeathLnVt(double t, double sR, double eR, double sF);

// ---------------------------------------------------------------------------
// Conventions shared by every move
// ---------------------------------------------------------------------------
// A move changes the chain's current state copy in place (the loop has just
// copied the accepted state into it), draws every number on the chain seed
// in the order of its steps, marks what the likelihood must recompute and
// reports its log prior ratio and log proposal ratio separately. It rejects
// itself without a likelihood by setting abortMove and returning 0.
extern int abortMove;

// A value fails a bound test only when it lies below min or above max.
int IsOutOfBounds(double x, double min, double max);
// Reflects x into [min, max] in log space (below min: min^2 / x, above max:
// max^2 / x) until it lies within both bounds. 0, or 1 when no positive,
// finite value within the bounds is reached (x not positive and finite, or
// the reflections not ending).
int ReflectMultiplied(double *x, double min, double max);
// Reflects x into [min, max] linearly (2 min - x, 2 max - x); 0, or 1 when
// x is not finite or the reflections do not end.
int ReflectSlid(double *x, double min, double max);
// The multiplier proposal: draws u, new = old exp(lambda (u - 1/2)) reflected
// into [min, max], and *lnProposalRatio = ln(new / old) after reflection.
// 0, or 1 when the move must be abandoned: old is not positive and finite, or
// no value within the bounds can be had (nothing is written then).
int MultiplierProposal(double old, double lambda, double min, double max, int *seed, double *newValue,
                       double *lnProposalRatio);
// The sliding-window proposal: draws u, new = old + window (u - 1/2)
// reflected into [min, max]; its proposal ratio is 0. 0, or 1 as above.
int SlidingWindowProposal(double old, double window, double min, double max, int *seed, double *newValue);

// Bounds of a branch length on a tree without a clock, from the branch-length
// parameter's prior (subtypes BRLENS_UNI and BRLENS_EXP) set for its first
// division: under the uniform prior its two numbers, the lower one raised to
// BRLENS_MIN when raiseUniformMin is 1; under the exponential prior BRLENS_MIN
// and BRLENS_MAX with the prior's rate.
struct BrlenBounds {
    double min;
    double max;
    int isExponential;        // 1 = exponential prior; the prior ratio is (old - new) x rate
    double rate;              // the exponential prior's rate; 0 under the uniform prior
};
// 0, or 1 when the parameter has no unconstrained branch-length prior.
int GetBrlenBounds(const Param *brlens, int raiseUniformMin, BrlenBounds *b);

// upDateCl on p and on every ancestor of p; the root itself only when
// includeRoot is 1.
void MarkClToRoot(TreeNode *p, int includeRoot);
// The lock of a constrained clade moves from the node that roots it no longer
// to the node that roots it now; the node left unlocked gets lockID -1.
void PassLock(TreeNode *from, TreeNode *to);
// A model parameter changed: upDateCl and upDateTi on every node of the tree
// of every division of the parameter in the chain's current state copy.
void MarkParamTreesForUpdate(Param *param, int chain);
// The eigen systems of every division of the parameter must be rebuilt (in
// the chain's current state copy); with onlyMultiple 1 only in the divisions
// with more than one eigen system.
void MarkParamCijkForUpdate(Param *param, int chain, int onlyMultiple);

// ---------------------------------------------------------------------------
// Unrooted branch moves
// ---------------------------------------------------------------------------
// A multiplier on one branch length (branch-length parameters).
int Move_BrLen(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);
// The sum of two adjacent branches multiplied and the node between them slid.
int Move_NodeSlider(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                    double *mvp);
// LOCAL: a path of three branches stretched and one of its inner nodes moved
// along it, which may change the topology (topology parameters without a
// clock that have one branch-length parameter).
int Move_Local(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);

// ---------------------------------------------------------------------------
// Unrooted topology moves
// ---------------------------------------------------------------------------
// Extending TBR: p's branch cut, the crown rerooted and q moved along the
// root side by walks that go on with the extension probability mvp[0]; the
// three branches around the cut multiplied with mvp[1]. Locked clades are
// never entered and their locks follow the node that roots them.
int Move_ExtTBR(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);
// Nearest-neighbour interchange on a topology without branch lengths; an
// interchange that would split a constrained clade is refused (abortMove).
int Move_NNI(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);
// Nearest-neighbour interchange on a topology shared by several branch-length
// parameters, the five branches around it multiplied in every tree; the two
// interchanges and no interchange have 1/3 each.
int Move_NNI_Hetero(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                    double *mvp);

// ---------------------------------------------------------------------------
// Dirichlet proposals
// ---------------------------------------------------------------------------
// Each redraws a vector of proportions x as y ~ Dirichlet(alpha x), alpha
// the move's tuning value, floored and renormalised.
// The relative rates of the divisions; the multipliers keep a mean of 1
// weighted by the characters.
int Move_RateMult_Dir(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                      double *mvp);
// The exchangeabilities (alpha times 1000 for amino acids).
int Move_Revmat_Dir(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                    double *mvp);
// The state frequencies under a Dirichlet prior.
int Move_Statefreqs_Dir(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                        double *mvp);
// The frequencies of one multistate standard character, drawn first.
int Move_SymDirMultistate_Dir(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                              double *mvp);
// The rate ratio kappa as the pair (kappa / (1 + kappa), 1 / (1 + kappa)).
int Move_Tratio_Dir(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                    double *mvp);

// ---------------------------------------------------------------------------
// Sliders, multipliers and the amino-acid model pick
// ---------------------------------------------------------------------------
// Sliding windows (mvp[0] the window size).
int Move_AdgCorr(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);
int Move_Pinvar(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);
// omega on [0.01, 1000] under the Beta prior of omega / (1 + omega), taken as
// a density in omega.
int Move_Omega(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);
// One of the two covarion switch rates, drawn first.
int Move_Switch(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);
// Multipliers (mvp[0] the tuning value lambda).
int Move_SymDir_M(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);
// 1 when the discrete gamma rates of the new shape cannot be computed.
int Move_GammaShape_M(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                      double *mvp);
int Move_Omega_M(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);
int Move_Switch_M(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);
// Another of the ten amino-acid models, uniformly; the state frequencies of
// the first division follow it.
int Move_Aamodel(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);

// ---------------------------------------------------------------------------
// Moves on the parameters of the clock-tree priors
// ---------------------------------------------------------------------------
// They change no tree and mark nothing; their prior ratio is the change of the
// tree prior plus that of the parameter's own prior. 1 when a tree prior
// fails (after "Problem calculating prior for ... process").
// The speciation rate (slider, multiplier), bounded below by the extinction
// rate.
int Move_Speciation(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                    double *mvp);
int Move_Speciation_M(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                      double *mvp);
// The extinction rate (slider, multiplier), bounded above by the speciation
// rate.
int Move_Extinction(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                    double *mvp);
int Move_Extinction_M(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                      double *mvp);
// Theta and the growth rate of the coalescent (sliders).
int Move_Theta(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);
int Move_Growth(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);

// ---------------------------------------------------------------------------
// Clock-tree moves
// ---------------------------------------------------------------------------
// The clock-tree prior of a branch-length parameter's tree in the chain's
// current state copy: 0 under the uniform clock, else the coalescent or the
// birth-death density. 1 after its "Problem calculating prior" message.
int LnClockTreePrior(Param *brlens, Tree *t, int chain, double *lnPrior);
// Every depth multiplied (mvp[0] the tuning value lambda); in a calibrated
// tree the clock rate follows, so that the ages stay.
int Move_TreeHeight(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                    double *mvp);
// One node (or dated tip) slid between its children and its ancestor (mvp[0]
// the window), within its calibration window; fixed-age nodes never move.
int Move_NodeSliderClock(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                         double *mvp);
// Extending SPR of clock trees (mvp[0] the extension probability): a
// subtree pruned with its undated parent and reattached at a depth drawn on
// the branch the walk ends on.
int Move_ExtSPRClock(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                     double *mvp);
// The clock LOCAL move: two adjacent interior nodes redrawn, which may
// exchange their places; never at the top interior node.
int Move_LocalClock(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                    double *mvp);
// The clock SPR along a path (mvp[0] the Dirichlet parameter of the slide
// of the moved node, mvp[1] the rate of the attachment distance): the pruned
// subtree's attachment point travels an exponential distance along the path
// between a tip beside it and a tip outside it or the root. On an
// inconsistency it prints its message and a labelled dump of its state on
// standard output and returns 1.
int Move_SPRClock(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);

// ---------------------------------------------------------------------------
// Omega-mixture moves (codon models with Omegavar Ny98, M3 or M10)
// ---------------------------------------------------------------------------
// Each marks every node of each division's tree and the division's eigen
// systems. Sliding windows (mvp[0] the window) on omega(1) within
// [0, omega(2)], omega(2) within [omega(1), omega(3)] (M3) and omega(3)
// within [omega(2), 1000] or the uniform prior's bounds; M3 under the prior
// 36 / (1 + w1 + w2 + w3)^4, omega(-) of Ny98 under its Beta prior.
int Move_OmegaPur(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);
int Move_OmegaNeu(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);
int Move_OmegaPos(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);
// One class frequency's ratio to the first class's slid (reflected at 0),
// with the Jacobian of the ratios; under M10 the per-category probabilities
// follow the two class weights.
int Move_OmegaCat(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);
// The interval of M10's beta numbers (isGamma 0) or gamma numbers (isGamma
// 1) under the settings of the parameter's first division: [0.05, 100],
// narrowed to the interval of their prior when it is uniform.
void GetM10Bounds(const Param *param, int isGamma, double *min, double *max);
// M10 (mvp[0] lambda): one of the beta's two numbers multiplied within its
// interval and the beta-category omegas recomputed; one of the gamma's
// shape and rate multiplied the same way, rejected (abortMove) when the
// gamma's 95% point would exceed 100, and the gamma-category omegas set to 1
// plus the category means (1 when these cannot be computed).
int Move_OmegaBeta_M(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                     double *mvp);
int Move_OmegaGamma_M(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                      double *mvp);

// ---------------------------------------------------------------------------
// Experimental unrooted moves (shown by props at user level 3 only)
// ---------------------------------------------------------------------------
// The extending TBR and its variants share one skeleton: p's branch cut, the
// crown rerooted and q moved along the root side by extending walks (mvp[0]
// the extension probability, mvp[1] the multiplier's lambda). The variants
// leave the lengths alone during the walks and hand the pieces the walks
// left to a length policy.
enum { EXT_WALK_BOTH = 0, EXT_WALK_ONE_SIDE = 1, EXT_WALK_ROOT_SIDE = 2, EXT_WALK_CROWN = 3 };
struct ExtTBREnds {
    Tree *t;
    TreeNode *p;
    TreeNode *firstA, *firstC;   // p's children as drawn before the crown walk
    TreeNode *a, *c;             // the pair at the end of the crown walk
    TreeNode *firstS;            // the node whose branch was S before the walk (q or c0)
    TreeNode *S, *T;             // the pieces of q's final branch: S on w's side, T on v's side
    int nUp, nCrown;             // steps of the two walks
    int walkedSide;              // EXT_WALK_BOTH, or the side a one-sided variant walked
};
// Multiplies, exchanges or shuffles the lengths; 1 when a multiplier cannot
// be made (the move is then abandoned).
typedef int (*ExtLengthsFn)(const ExtTBREnds *e, double lambda, const BrlenBounds *b, int *seed,
                            double *lnPriorRatio, double *lnProposalRatio);
// walks: EXT_WALK_BOTH or EXT_WALK_ONE_SIDE; lengths nullptr: the extending
// TBR's own multipliers before the walks.
int ExtendingTBR(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp,
                 int walks, ExtLengthsFn lengths);
// Extending SPR: only one side walks; SPR1 multiplies three branches, SPR2
// p's and the walked side's.
int Move_ExtSPR1(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);
int Move_ExtSPR2(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);
// Extending TBR with lengths multiplied after the walks (1), exchanged (2),
// permuted by thirds (3) or shuffled with three multiplied (4).
int Move_ExtTBR1(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);
int Move_ExtTBR2(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);
int Move_ExtTBR3(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);
int Move_ExtTBR4(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);
// Extending subtree swapper (mvp[0] the extension probability, mvp[1]
// lambda): a subtree exchanged with the one at the end of an extending walk
// from its ancestor, or re-rooted along a walk inside it.
int Move_ExtSS(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);
// The node above a branch slid with its subtree along a random path from tip
// to tip by a truncated exponential distance (mvp[1] its rate), the branch
// multiplied first (mvp[0] lambda); 1 after a failed check of its path.
int UnrootedNodeSlider(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                       double *mvp);
// Random SPR (mvp[0] the move probability, mvp[1] lambda): a target branch
// drawn anywhere (1), on a side (2) or among the branches two to five away
// from the cut with a correction for their number (3, 4); the cut end moved
// along the path to it, the three branches at the cut multiplied. On a
// constrained topology a regraft that would break a clade is refused.
int RandomSPR(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp,
              int member);
int Move_RanSPR1(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);
int Move_RanSPR2(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);
int Move_RanSPR3(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);
int Move_RanSPR4(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);

// ---------------------------------------------------------------------------
// Parsimony-biased SPR (shown by props at user level 3 only)
// ---------------------------------------------------------------------------
// One branch multiplied (mvp[0] lambda), the piece above it or the rest of
// the tree pruned, and the piece regrafted on a branch of the remaining tree
// drawn with weight (longest score - score + 1)^warp (mvp[1] the warp) from
// the parsimony scores of CalcSprParsLengths, at a uniform point of it. Needs
// the SPR parsimony sets (InitSprParsSets). 1 when its scratch cannot be
// had or a pruning finds the tree inconsistent (after its message).
int BiasedSPR(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);

// ---------------------------------------------------------------------------
// Parsimony eraser (row 32, user level 3)
// ---------------------------------------------------------------------------
// The state of the exhaustive search over the topologies of a piece.
struct TreeInfo {
    double curScore;           // parsimony length of the topology just scored
    double minScore;           // smallest length met so far; the weights are relative to it
    double totalProb;          // sum of the weights of the topologies scored so far
    double stopProb;           // stop as soon as totalProb reaches it; -1 enumerates everything
    double warp;               // probability of change per character
    TreeNode **leaf;           // the scratch tree's leaves in allDownPass order, its root tip last
    TreeNode **vertex;         // its interior nodes in allDownPass order
};
// The marked nodes of t, a connected piece, copied into subtree (in t's
// allDownPass order) with their index, length and clSpace words; the node
// above the piece's top becomes subtree's root tip. Then subtree's down
// passes are rebuilt and it takes t's isRooted, nRelParts and relParts.
void CopySubtreeToTree(Tree *t, Tree *subtree);
// Every node from the root's child down to top's ancestor gets, in its
// current parsimony rows, the Fitch set of the unrooted tree t outside its
// child toward top; top's ancestor thus holds the set of the tree outside
// top's subtree (nothing to do when top's ancestor is the root tip).
void FitchDownPassOutsidePiece(Tree *t, TreeNode *top, int chain);
// Fills leaf and vertex, builds the first three-leaf topology and enumerates
// every topology of subtree's leaves by stepwise addition, each weighted by
// ((warp / 3) / (1 - warp))^(length - minScore); with stopProb above 0 it
// stops at the first topology at which the running sum reaches stopProb and
// leaves subtree in it. 0.
int ExhaustiveParsimonySearchStart(Tree *subtree, int chain, TreeInfo *tInfo);
void ExhaustiveParsimonySearch(Tree *subtree, int chain, int depth, TreeInfo *tInfo);
// A random piece of six terminals erased and redrawn among its 945
// topologies by parsimony, its eleven branches redrawn from Beta
// distributions around their parsimony lengths (the tuning values are not
// read). Needs the parsimony sets and at least 7 taxa.
int Move_ParsEraser1(Param *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio, double *mvp);
