// The settings of the chain and summary commands and the reset of every
// setting of the program.
#include "shell/shell.h"
#include "mcmc/mcmc.h"
#include "model/model.h"

#include <cstring>

ChainParams chainParams;

int ResetSettings()
{
    if (InitializeLinks() == 1) {
        LogPrint("%s   Problem initializing link table\n", indent);
        return 1;
    }
    SetDefaultModelParams();
    memset(&chainParams, 0, sizeof(chainParams));
    strcpy(indent, "");
    SetUpMoveTypes();
    return 0;
}
