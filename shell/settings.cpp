// The settings of the chain and summary commands and the reset of every
// setting of the program.
#include "shell/shell.h"
#include "mcmc/mcmc.h"
#include "model/model.h"

#include <cstring>

// Holds the settings records of the chain and summary commands and puts them, with the data-state
// flags, back to their defaults. ResetSettings drives it: it clears the flags and counts first,
// then rebuilds the link table, and only if that succeeds refills the model, chain and summary
// settings, the move types and the doublet table. The records are process-wide, so a reset
// overwrites whatever earlier commands stored in them.
ChainParams chainParams;
SumtParams sumtParams;
SumpParams sumpParams;      // allRuns is 0 at start-up and never reset
PlotParams plotParams;
ComparetreeParams comparetreeParams;
int doublets[16][2];

static void SetDefaultChainParams()
{
    chainParams.numGen = 1000000;
    chainParams.sampleFreq = 100;
    chainParams.printFreq = 100;
    chainParams.swapFreq = 1;
    chainParams.numRuns = 2;
    chainParams.numChains = 4;
    chainParams.chainTemp = 0.2;
    chainParams.userDefinedTemps = 0;
    // Fills the whole array, not just the default four heats, so raising numChains later finds 1.0
    // in each slot.
    for (int i = 0; i < MAX_CHAINS; i++)
        chainParams.userTemps[i] = 1.0;
    strcpy(chainParams.chainFileName, "temp.out");
    chainParams.burnin = 0;
    chainParams.numStartPerts = 0;
    strcpy(chainParams.startTree, "Random");
    chainParams.saveBrlens = 1;
    // Copies the value globalSeed has now; a later change to globalSeed reaches this field only
    // through another assignment.
    chainParams.seed = globalSeed;
    chainParams.weightDecrease = 0.0;
    chainParams.weightIncrease = 0.0;
    chainParams.weightIncrement = 1.0;
    chainParams.swapAdjacentOnly = 0;
    chainParams.swapDescendAll = 0;
    chainParams.redirect = 0;
    chainParams.allChains = 0;
    chainParams.numSwaps = 1;
    chainParams.mcmcDiagn = 1;
    chainParams.diagnFreq = 1000;
    // With this on, burninFrac decides and the burnin of 0 above is ignored: of 10000 samples
    // (1000000 / 100), 0.25 discards about 2500.
    chainParams.relBurnin = 1;
    chainParams.burninFrac = 0.25;
    chainParams.allComps = 0;
    chainParams.minPartFreq = 0.1;
    chainParams.stopVal = 0.01;
    chainParams.stopRule = 0;
    // stat, utree and rtree belong to a run and are left alone.
    chainParams.printMax = 8;
    chainParams.printAll = 1;
    chainParams.runWithData = 1;
    chainParams.orderTaxa = 0;
}

// The strcpy calls here have no bounds check, so a new default text must stay within 99 characters
// plus its NUL.
static void SetDefaultSummaryParams()
{
    strcpy(sumtParams.fileName, "temp.t");
    sumtParams.burnin = 0;
    strcpy(sumtParams.conType, "Halfcompat");
    sumtParams.calcTrprobs = 1;
    sumtParams.showTreeprobs = 0;
    sumtParams.displayGeq = 0.05;
    sumtParams.printBrlens = 0;
    sumtParams.brlensGeq = 0.2;
    // Equals the default numRuns of the chain settings; keep the two in step so that default
    // sample files match what is summarized.
    sumtParams.numRuns = 2;
    sumtParams.numTrees = 1;
    sumtParams.orderTaxa = 1;

    strcpy(sumpParams.fileName, "temp.p");
    sumpParams.burnin = 0;
    sumpParams.plot = 1;
    sumpParams.table = 1;
    sumpParams.margLike = 1;
    sumpParams.printToFile = 0;
    strcpy(sumpParams.outputName, "temp.p.stat");
    sumpParams.numRuns = 2;

    strcpy(plotParams.fileName, "temp.p");
    strcpy(plotParams.parameter, "lnL");
    strcpy(plotParams.match, "Perfect");
    plotParams.burnin = 0;

    strcpy(comparetreeParams.fileName1, "temp.t");
    strcpy(comparetreeParams.fileName2, "temp.t");
    strcpy(comparetreeParams.outputName, "temp.comp");
    comparetreeParams.burnin = 0;
}

static void FillDoublets()
{
    static const int bits[4] = {1, 2, 4, 8};   // A C G T
    for (int first = 0; first < 4; first++) {
        for (int second = 0; second < 4; second++) {
            // The row is a base-4 number: first 2 (G) and second 3 (T) give row 11, holding 4 and
            // 8.
            doublets[first * 4 + second][0] = bits[first];
            doublets[first * 4 + second][1] = bits[second];
        }
    }
}

// Returns 0 on success. On 1 the reset is partial: flags and counts are cleared, but the settings
// records keep their former values.
int ResetSettings()
{
    isNtaxDefined = 0;
    isNcharDefined = 0;
    isMatrixDefined = 0;
    sawPolymorphism = 0;
    inParens = 0;
    inBraces = 0;
    pairsDefined = 0;
    numDefinedPartitions = 0;
    partitionNum = 1;
    numCurrentDivisions = 0;
    numCharSets = 0;
    numDefaultDivisions = 1;
    numDefinedConstraints = 0;
    isTranslationDefined = 0;
    outGroupNum = 0;
    isMixed = 0;
    isUserTreeDefined = 0;
    matrixDataType = 0;
    missingChar = 'z';
    gapChar = 'z';
    matchChar = 'z';

    if (InitializeLinks() == 1) {
        LogPrint("%s   Problem initializing link table\n", indent);
        return 1;
    }

    SetDefaultModelParams();

    SetDefaultChainParams();
    // Cleared only after the link table step, whose failure message still prints with the caller's
    // indent.
    strcpy(indent, "");

    SetDefaultSummaryParams();

    SetUpMoveTypes();

    FillDoublets();

    return 0;
}
