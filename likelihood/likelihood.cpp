// The division model records and the data arrays of a run.
#include "likelihood/likelihood.h"

// Defines the shared storage that the header declares: fixed arrays for the division records and
// amino-acid tables, and run arrays that start as null pointers with zero sizes.
ModelInfo modelInfo[MAX_NUM_DIVS];
int anyStateOutput = 0;
int anySiteRateOutput = 0;
int anyPosSelOutput = 0;

int numLocalTaxa = 0;
int numLocalChar = 0;
char *localTaxonNames = nullptr;
Calibration **localTaxonCalibration = nullptr;
int localOutGroup = 0;
int *compMatrix = nullptr;
int compMatrixRowSize = 0;
int numCompressedChars = 0;
float *numSitesOfPat = nullptr;
int *compColPos = nullptr;
int *compCharPos = nullptr;
int *origChar = nullptr;
int *stdType = nullptr;
int *nStates = nullptr;
int *tiIndex = nullptr;
int *bsIndex = nullptr;
unsigned *parsMatrix = nullptr;
int parsMatrixRowSize = 0;
int *termState = nullptr;
int *isPartAmbig = nullptr;
double empiricalFreqs[EMPIRICAL_FREQS_SIZE];
// The extra entry lets aaModelId, which counts these models from 1, serve directly as the index.
AaModelTable aaModelTables[NUM_AA_MODELS + 1];
