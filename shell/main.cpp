// The program entry: start-up, then the command loop; its result is the
// exit status.
#include "shell/shell.h"

int main(int argc, char **argv)
{
    return ProgramMain(argc, argv);
}
