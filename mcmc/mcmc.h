// The MCMC engine: the mcmc and mcmcp commands, chain parameters, the table
// of proposal types, chain trees and the generation loop.
#pragma once

#include "shell/shell.h"

// ---------------------------------------------------------------------------
// Proposal types
// ---------------------------------------------------------------------------
void SetUpMoveTypes();
