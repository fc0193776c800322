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
