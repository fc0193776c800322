// The run identifier that heads every sample file of a run.
#include "mcmc/mcmc.h"
#include "numeric/numeric.h"

char stamp[STAMP_LENGTH + 1] = "";

void MakeRunId()
{
    // One draw from the run-identifier seed per digit, so that the chain
    // and swap seeds are untouched.
    for (int i = 0; i < STAMP_LENGTH; i++) {
        int digit = (int)(10.0 * RandomNumber(&runIdSeed));
        stamp[i] = (char)('0' + digit);
    }
    stamp[STAMP_LENGTH] = '\0';
    LogPrint("%s   MCMC stamp = %s\n", indent, stamp);
}
