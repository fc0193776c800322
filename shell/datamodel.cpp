// The data matrix, the character and taxon records and the name lists.
#include "shell/shell.h"

int numTaxa = 0, numChar = 0;
int *matrix = nullptr;
CharacterInfo *charInfo = nullptr;
TaxonInfo *taxaInfo = nullptr;
char *taxaNames = nullptr, *charSetNames = nullptr, *taxaSetNames = nullptr, *constraintNames = nullptr,
     *partitionNames = nullptr;
char *transFrom = nullptr, *transTo = nullptr;
int *tempSet = nullptr;
Calibration constraintCalibration[MAX_NUM_CONSTRAINTS];
double constraintProbs[MAX_NUM_CONSTRAINTS];

int isNtaxDefined = 0, isNcharDefined = 0, isMatrixDefined = 0;
int numDefinedPartitions = 0, partitionNum = 1, numCurrentDivisions = 0, numDefaultDivisions = 1;
int numCharSets = 0, numTaxaSets = 0, numDefinedConstraints = 0;
int isTranslationDefined = 0, outGroupNum = 0, isMixed = 0, isUserTreeDefined = 0, matrixDataType = 0;
int pairsDefined = 0;
char missingChar = 'z', gapChar = 'z', matchChar = 'z';

int DeleteMatrix()
{
    return ResetSettings();
}

void PrintMatrixCharacterPosition(int posInLine)
{
    (void)posInLine;
}
