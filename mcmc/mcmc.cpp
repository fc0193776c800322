// The mcmc and mcmcp commands and the run set-up.
#include "mcmc/mcmc.h"
