// The settings of the chain and summary commands and the reset of every
// setting of the program.
#include "shell/shell.h"

#include <cstring>

ChainParams chainParams;

int ResetSettings()
{
    memset(&chainParams, 0, sizeof(chainParams));
    strcpy(indent, "");
    return 0;
}
