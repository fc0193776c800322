// The data matrix, the character and taxon records and the name lists.
#include "shell/shell.h"

int DeleteMatrix()
{
    return ResetSettings();
}

void PrintMatrixCharacterPosition(int posInLine)
{
    (void)posInLine;
}
