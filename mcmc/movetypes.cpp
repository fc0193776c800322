// The table of proposal types that props edits and a run builds its moves from.
#include "mcmc/mcmc.h"

void SetUpMoveTypes() {}
