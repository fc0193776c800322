// The handler of every command and parameter that the program does not have
// yet. It says so and fails, so nothing ever claims a success it did not have.
#include "shell/shell.h"

int NotAvailableCommand()
{
    LogPrint("%s   This command is not available yet\n", indent);
    return 1;
}

int NotAvailableParm(const char *parmName, const char *tkn)
{
    (void)parmName;
    (void)tkn;
    LogPrint("%s   This command is not available yet\n", indent);
    return 1;
}
