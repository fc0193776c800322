// The data of a run: the taxa and characters in use, the compressed matrix
// with its pattern weights, the coding-bias dummy patterns and the types of
// the standard characters.
#include "likelihood/likelihood.h"
#include "model/model.h"
#include "numeric/numeric.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// ---------------------------------------------------------------------------
// Run memory of these steps
// ---------------------------------------------------------------------------
void FreeLocalTaxonNames()
{
    ForgetNameList(localTaxonNames);
    free(localTaxonNames);
    localTaxonNames = nullptr;
}

// Frees the array of pointers alone; the calibrations they point to are part of taxaInfo.
void FreeLocalTaxonCalibration()
{
    free(localTaxonCalibration);
    localTaxonCalibration = nullptr;
}

void FreeCompMatrix()
{
    free(compMatrix);
    compMatrix = nullptr;
}

void FreeNumSitesOfPat()
{
    free(numSitesOfPat);
    numSitesOfPat = nullptr;
}

void FreeCompColPos()
{
    free(compColPos);
    compColPos = nullptr;
}

void FreeCompCharPos()
{
    free(compCharPos);
    compCharPos = nullptr;
}

void FreeOrigChar()
{
    free(origChar);
    origChar = nullptr;
}

// nStates, tiIndex and bsIndex point into the block of stdType, so they are reset but must not be
// freed themselves. The pointers that SetUpStdTypes stored in modelInfo dangle after this.
void FreeStdTypes()
{
    free(stdType);
    stdType = nullptr;
    nStates = nullptr;
    tiIndex = nullptr;
    bsIndex = nullptr;
}

// ---------------------------------------------------------------------------
// Taxa and characters in use
// ---------------------------------------------------------------------------
int NumNonExcludedTaxa()
{
    int n = 0;
    for (int i = 0; i < numTaxa; i++)
        if (taxaInfo[i].isDeleted == 0)
            n++;
    if (n == 0) {
        LogPrint("%s   All taxa are deleted; a run needs at least one taxon in use\n", indent);
        return 0;
    }

    if (allocFlags[34] == 1) {
        LogPrint("%s   localTaxonNames not free in NumNonExcludedTaxa\n", indent);
        return 0;
    }
    // One entry of a name and its "|" per taxon, and the list's NUL.
    size_t namesSize = (size_t)n * NAME_LIST_ENTRY + 1;
    localTaxonNames = (char *)AllocZeroed(namesSize);
    if (localTaxonNames == nullptr) {
        LogPrint("%s   Problem allocating localTaxonNames (%d)\n", indent, (int)namesSize);
        return 0;
    }
    ClearNameList(localTaxonNames, namesSize);
    IndexNameList(localTaxonNames);
    // Set directly after the allocation, so that the array is known as allocated even when a later
    // step returns early.
    allocFlags[34] = 1;

    if (allocFlags[69] == 1) {
        LogPrint("%s   localTaxonCalibration not free in NumNonExcludedTaxa\n", indent);
        return 0;
    }
    size_t calibrationSize = (size_t)n * sizeof(Calibration *);
    localTaxonCalibration = (Calibration **)AllocZeroed(calibrationSize);
    if (localTaxonCalibration == nullptr) {
        LogPrint("%s   Problem allocating localTaxonCalibratioin (%d)\n", indent, (int)calibrationSize);
        return 0;
    }
    allocFlags[69] = 1;

    int count = 0;
    for (int i = 0; i < numTaxa; i++) {
        if (taxaInfo[i].isDeleted == 1)
            continue;
        char name[NAME_LIST_ENTRY];
        // The name list counts from 1.
        if (GetNameFromList(taxaNames, name, i + 1) == 1) {
            LogPrint("%s   Error getting taxon names \n", indent);
            return 0;
        }
        // The append gets a copy of the position by address, so whatever it does to it, count
        // advances by exactly one per taxon and stays in step with the calibrations.
        int position = count;
        if (AppendNameToList(name, localTaxonNames, &position) == 1) {
            LogPrint("%s   Problem adding charset %s to list\n", indent, name);
            return 0;
        }
        // Stores an address, not a copy, so later changes to the taxon's calibration show through
        // and taxaInfo has to stay where it is.
        localTaxonCalibration[count] = &taxaInfo[i].calibration;
        count++;
    }

    // The local outgroup is the number of kept taxa before it. With taxa 0 and 2 deleted, outgroup
    // 4 becomes local taxon 2. A deleted or out-of-range outgroup falls back to the first taxon in
    // use.
    localOutGroup = 0;
    if (outGroupNum >= 0 && outGroupNum < numTaxa && taxaInfo[outGroupNum].isDeleted == 0) {
        for (int i = 0; i < outGroupNum; i++)
            if (taxaInfo[i].isDeleted == 0)
                localOutGroup++;
    }
    return n;
}

// Counts over the whole matrix, without regard to the division a character is in.
int NumNonExcludedChars()
{
    int n = 0;
    for (int j = 0; j < numChar; j++)
        if (charInfo[j].isExcluded == 0)
            n++;
    return n;
}

// ---------------------------------------------------------------------------
// Compression
// ---------------------------------------------------------------------------
static int CharsPerSite(const ModelParams *mp)
{
    if (mp->dataType == DNA || mp->dataType == RNA) {
        if (!strcmp(mp->nucmodel, "Doublet"))
            return 2;
        if (!strcmp(mp->nucmodel, "Codon"))
            return 3;
    }
    return 1;
}

// The work arrays of one compression, freed on every exit.
struct CompressWork {
    int *matrix = nullptr;      // numLocalTaxa rows of width columns
    int *count = nullptr;       // per pattern, the sites merged into it
    int *origChar = nullptr;    // per column, its matrix character
    int *isTaken = nullptr;     // per matrix character
    ~CompressWork()
    {
        free(matrix);
        free(count);
        free(origChar);
        free(isTaken);
    }
};

// Collects the sites of each division in a wide work matrix, merges equal ones into patterns with
// a count, then copies the used part into arrays of exact size. The taxon and character counts and
// the divisions must be set before. It returns 1 after a message; global arrays allocated up to
// that point remain, with their flags set.
int CompressData()
{
    if (allocFlags[41] == 1) {
        LogPrint("%s   compColPos not free in CompressData\n", indent);
        return 1;
    }
    size_t posSize = (size_t)numChar * sizeof(int);
    compColPos = (int *)AllocZeroed(posSize);
    if (compColPos == nullptr) {
        LogPrint("%s   Problem allocating compColPos (%d)\n", indent, (int)posSize);
        return 1;
    }
    allocFlags[41] = 1;
    if (allocFlags[42] == 1) {
        LogPrint("%s   compCharPos not free in CompressData\n", indent);
        return 1;
    }
    compCharPos = (int *)AllocZeroed(posSize);
    if (compCharPos == nullptr) {
        LogPrint("%s   Problem allocating compCharPos (%d)\n", indent, (int)posSize);
        return 1;
    }
    allocFlags[42] = 1;

    // Every site starts with a character in use of its division; a site may
    // hold later members that are excluded, so the work matrix is as wide as
    // the sites can need, not as the characters in use.
    size_t width = 0;
    for (int j = 0; j < numChar; j++) {
        if (charInfo[j].isExcluded == 1)
            continue;
        int division = charInfo[j].partitionId[partitionNum - 1];
        // This is an upper bound, as each character in use is counted as if it began a site. Six
        // codon characters reserve 18 columns, though their two sites fill 6.
        if (division >= 1 && division <= numCurrentDivisions)
            width += (size_t)CharsPerSite(&modelParams[division - 1]);
    }
    // Keeps the allocations below from asking for zero bytes; the missing sites are reported
    // later, per division.
    if (width == 0)
        width = 1;
    CompressWork work;
    work.matrix = (int *)AllocZeroed((size_t)numLocalTaxa * width * sizeof(int));
    // Each pattern begins with a character in use, so there cannot be more patterns than
    // numLocalChar.
    work.count = (int *)AllocZeroed((size_t)(numLocalChar + 1) * sizeof(int));
    work.origChar = (int *)AllocZeroed(width * sizeof(int));
    work.isTaken = (int *)AllocZeroed(((size_t)numChar + 1) * sizeof(int));
    if (work.matrix == nullptr || work.count == nullptr || work.origChar == nullptr || work.isTaken == nullptr) {
        LogPrint("%s   Problem allocating temporary variables in CompressData\n", indent);
        return 1;
    }

    // Row of each taxon in use.
    std::vector<int> taxonRow;
    for (int t = 0; t < numTaxa; t++)
        if (taxaInfo[t].isDeleted == 0)
            taxonRow.push_back(t);

    // Both counters run on across divisions: numCompressedChars counts patterns and c columns.
    // They differ as soon as a division has more than one character per site.
    numCompressedChars = 0;
    int c = 0;
    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelInfo *mi = &modelInfo[d];
        const ModelParams *mp = &modelParams[d];
        LogPrint("%s   Compressing data matrix for division %d\n", indent, d + 1);
        mi->compCharStart = numCompressedChars;
        mi->compMatrixStart = c;
        mi->numChars = 0;
        mi->numUncompressedChars = 0;
        mi->nCharsPerSite = CharsPerSite(mp);
        int perSite = mi->nCharsPerSite;
        int neverMerges = mp->dataType == CONTINUOUS;
        // With augment on, a site with a missing or ambiguous member is not merged into an earlier
        // pattern, even when all codes agree.
        int augment = !strcmp(mp->augment, "Yes");

        for (int j = 0; j < numChar; j++) {
            // isTaken passes over characters already collected as later members of a site, so a
            // codon is handled once, at its first character.
            if (charInfo[j].isExcluded == 1 || charInfo[j].partitionId[partitionNum - 1] != d + 1 ||
                work.isTaken[j] == 1)
                continue;
            work.isTaken[j] = 1;
            int members[3] = {j, -1, -1};
            int numMembers = 1;
            if (perSite > 1) {
                // A charId of 0 means the character was not assigned to a site; without this check
                // all such characters would be taken for one site.
                if (charInfo[j].charId == 0) {
                    LogPrint("%s   Character %d is not properly defined\n", indent, j + 1);
                    return 1;
                }
                // Looks for the other members among all later characters, whether excluded or not.
                // Exactly perSite characters must share a charId: a surplus fails inside the loop,
                // a shortage after it.
                for (int k = j + 1; k < numChar; k++) {
                    if (charInfo[k].charId != charInfo[j].charId)
                        continue;
                    if (numMembers >= perSite) {
                        LogPrint("%s   Too many matches in charId (division %d char %d)\n", indent, d,
                                 numCompressedChars);
                        return 1;
                    }
                    members[numMembers++] = k;
                    work.isTaken[k] = 1;
                }
                if (numMembers < perSite) {
                    LogPrint("%s   Too few matches in charId (division %d char %d)\n", indent, d,
                             numCompressedChars);
                    return 1;
                }
            }

            // The site's columns for every taxon in use.
            for (size_t r = 0; r < taxonRow.size(); r++)
                for (int m = 0; m < perSite; m++)
                    work.matrix[r * width + c + m] = matrix[taxonRow[r] * numChar + members[m]];

            int mayMerge = !neverMerges;
            if (augment)
                for (int m = 0; m < perSite; m++)
                    if (charInfo[members[m]].isMissAmbig == 1)
                        mayMerge = 0;
            int match = -1;
            if (mayMerge) {
                // The search begins at the division's own first column, so equal sites of
                // different divisions stay apart. Steps of perSite compare whole sites and never a
                // codon with a shifted frame.
                for (int p = mi->compMatrixStart; p < c && match < 0; p += perSite) {
                    int same = 1;
                    for (size_t r = 0; r < taxonRow.size() && same; r++)
                        for (int m = 0; m < perSite; m++)
                            if (work.matrix[r * width + p + m] != work.matrix[r * width + c + m]) {
                                same = 0;
                                // Leaves the loop over members; the outer loop then ends through
                                // its test of same.
                                break;
                            }
                    if (same)
                        match = p;
                }
            }

            // Counts characters, not sites, and does so for merged sites as well.
            mi->numUncompressedChars += perSite;
            if (match >= 0) {
                // Turns a column into a pattern number. With compMatrixStart 30, compCharStart 10
                // and three characters per site, a match at column 36 is pattern 12.
                int pattern = (match - mi->compMatrixStart) / perSite + mi->compCharStart;
                work.count[pattern]++;
                for (int m = 0; m < perSite; m++) {
                    compColPos[members[m]] = match + m;
                    compCharPos[members[m]] = pattern;
                }
            } else {
                work.count[numCompressedChars] = 1;
                // A new pattern records the characters of its first site in origChar. Sites merged
                // later are traceable just through compColPos and compCharPos.
                for (int m = 0; m < perSite; m++) {
                    compColPos[members[m]] = c + m;
                    compCharPos[members[m]] = numCompressedChars;
                    work.origChar[c + m] = members[m];
                }
                mi->numChars++;
                numCompressedChars++;
                c += perSite;
            }
        }

        // A division without patterns stops the run setup here, so later steps can count on
        // numChars being at least 1 when this function returns 0.
        if (mi->numChars == 0) {
            LogPrint("%s   You must have at least one site in a partition. Partition %d\n", indent, d + 1);
            LogPrint("%s   has %d site patterns.\n", indent, 0);
            return 1;
        }
        LogPrint("%s   Division %d has %d unique site patterns\n", indent, d + 1, mi->numChars);
        // Stop positions are one past the last element, here and for the matrix columns.
        mi->compCharStop = mi->compCharStart + mi->numChars;
        mi->compMatrixStop = c;
    }

    // The true row length is known now that all divisions are done.
    compMatrixRowSize = c;
    if (allocFlags[39] == 1) {
        LogPrint("%s   compMatrix not free in CompressData\n", indent);
        return 1;
    }
    size_t matrixSize = (size_t)numLocalTaxa * c * sizeof(int);
    compMatrix = (int *)AllocZeroed(matrixSize);
    if (compMatrix == nullptr) {
        LogPrint("%s   Problem allocating compMatrix (%d)\n", indent, (int)matrixSize);
        return 1;
    }
    allocFlags[39] = 1;
    // Rows are width apart in the work matrix and c apart in compMatrix, so they are copied one by
    // one.
    for (int r = 0; r < numLocalTaxa; r++)
        memcpy(compMatrix + (size_t)r * c, work.matrix + (size_t)r * width, (size_t)c * sizeof(int));

    if (allocFlags[40] == 1) {
        LogPrint("%s   numSitesOfPat not free in CompressData\n", indent);
        return 1;
    }
    size_t weightsSize = (size_t)numCompressedChars * sizeof(float);
    numSitesOfPat = (float *)AllocZeroed(weightsSize);
    if (numSitesOfPat == nullptr) {
        LogPrint("%s   Problem allocating numSitesOfPat (%d)\n", indent, (int)weightsSize);
        return 1;
    }
    allocFlags[40] = 1;
    // The weights are floats although they begin as whole counts; AddDummyChars gives its dummy
    // patterns weight 0.
    for (int i = 0; i < numCompressedChars; i++)
        numSitesOfPat[i] = (float)work.count[i];

    if (allocFlags[43] == 1) {
        LogPrint("%s   origChar not free in CompressData\n", indent);
        return 1;
    }
    size_t origSize = (size_t)c * sizeof(int);
    origChar = (int *)AllocZeroed(origSize);
    if (origChar == nullptr) {
        LogPrint("%s   Problem allocating originalChar (%d)\n", indent, (int)origSize);
        return 1;
    }
    allocFlags[43] = 1;
    memcpy(origChar, work.origChar, origSize);
    return 0;
}

// ---------------------------------------------------------------------------
// Coding-bias dummy patterns
// ---------------------------------------------------------------------------
static int NumDummyChars(const ModelParams *mp)
{
    if (!strcmp(mp->parsmodel, "Yes"))
        return 0;
    if (mp->dataType == RESTRICTION) {
        if (!strcmp(mp->coding, "Variable"))
            return 2;
        if (!strcmp(mp->coding, "Noabsencesites") || !strcmp(mp->coding, "Nopresencesites"))
            return 1;
        if (!strcmp(mp->coding, "Informative"))
            return 2 * numLocalTaxa + 2;
    } else if (mp->dataType == STANDARD) {
        if (!strcmp(mp->coding, "Variable"))
            return 2;
        if (!strcmp(mp->coding, "Informative"))
            return 2 * numLocalTaxa + 2;
    }
    return 0;
}

// 1 when the observed character in column col of the compressed matrix (rows
// of rowSize codes) cannot have been sampled under the division's coding.
static int IsIncompatibleWithCoding(const ModelParams *mp, int col, int rowSize)
{
    MatrixColumn column = {compMatrix, rowSize, numLocalTaxa, col};
    CharCodingInfo info;
    info.dataType = mp->dataType;
    info.ctype = charInfo[origChar[col]].ctype;
    // A restriction site has two states even where only one was observed;
    // counted as one state, a site absent everywhere would count as constant
    // in presence as well and be dropped under Nopresencesites.
    info.numStates = mp->dataType == RESTRICTION ? 2 : charInfo[origChar[col]].numStates;
    CheckCharCodingType(&column, &info);
    if (!strcmp(mp->coding, "Variable"))
        return info.isVariable == 0;
    if (!strcmp(mp->coding, "Informative"))
        return info.isInformative == 0;
    // Entry 0 stands for a column where every taxon has the absence state, entry 1 for one where
    // every taxon has the presence state.
    if (!strcmp(mp->coding, "Noabsencesites"))
        return info.isConstant[0] == 1;
    if (!strcmp(mp->coding, "Nopresencesites"))
        return info.isConstant[1] == 1;
    return 0;
}

// Runs after CompressData and rebuilds its arrays with each division's dummies ahead of its own
// patterns, leaving out patterns the coding could not have sampled. Afterwards the division ranges
// and the positions of the matrix characters are moved to the new layout. If no division needs
// dummies, nothing is changed and no pattern is tested.
int AddDummyChars()
{
    int total = 0;
    for (int d = 0; d < numCurrentDivisions; d++) {
        modelInfo[d].numDummyChars = NumDummyChars(&modelParams[d]);
        modelInfo[d].numChars += modelInfo[d].numDummyChars;
        total += modelInfo[d].numDummyChars;
    }
    if (total == 0)
        return 0;

    // The old sizes are kept because the old matrix is still read with its own row length and the
    // position tables are indexed by old numbers.
    int oldRowSize = compMatrixRowSize;
    int oldNumChars = numCompressedChars;
    numCompressedChars += total;
    compMatrixRowSize += total;
    int *newMatrix = (int *)AllocZeroed((size_t)numLocalTaxa * compMatrixRowSize * sizeof(int));
    float *newWeights = (float *)AllocZeroed((size_t)numCompressedChars * sizeof(float));
    int *newOrigChar = (int *)AllocZeroed((size_t)compMatrixRowSize * sizeof(int));
    // Where each old column and compressed character went; -1 when dropped.
    std::vector<int> newColumnOf(oldRowSize, -1), newCharOf(oldNumChars, -1);
    if (newMatrix == nullptr || newWeights == nullptr || newOrigChar == nullptr) {
        LogPrint("%s   Problem allocating temporary variables in AddDummyChars\n", indent);
        free(newMatrix);
        free(newWeights);
        free(newOrigChar);
        return 1;
    }

    // Row length as if no pattern were dropped; the rows are packed after the loop if some were.
    int rowSize = compMatrixRowSize;
    // Write positions in the new arrays: i for the column, j for the pattern. They run on across
    // divisions.
    int i = 0, j = 0;
    int numDropped = 0;
    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelInfo *mi = &modelInfo[d];
        const ModelParams *mp = &modelParams[d];
        // Saved before the end of this turn overwrites the ranges in modelInfo with new positions.
        int oldStart = mi->compMatrixStart, oldStop = mi->compMatrixStop;
        int oldCharStart = mi->compCharStart;
        if (mi->numDummyChars > 0) {
            LogPrint("%s   Adding dummy characters (unobserved site patterns) for division %d\n", indent, d + 1);
            // Each dummy: one code per taxon, weight 0, no matrix character.
            auto addDummy = [&](int oddTaxon, int code, int otherCode) {
                for (int t = 0; t < numLocalTaxa; t++)
                    newMatrix[(size_t)t * rowSize + i] = t == oddTaxon ? otherCode : code;
                // The -1 is how SetUpStdTypes recognises a pattern without a matrix character and
                // avoids looking it up in charInfo.
                newOrigChar[i] = -1;
                newWeights[j] = 0.0f;
                i++;
                j++;
            };
            int variable = !strcmp(mp->coding, "Variable");
            int informative = !strcmp(mp->coding, "Informative");
            if (variable || informative) {
                addDummy(-1, 1, 1);
                addDummy(-1, 2, 2);
            }
            if (informative) {
                // Each taxon in turn is the odd one, first against code 1 and then against code 2:
                // 8 patterns for 4 taxa.
                for (int s = 0; s < 2; s++)
                    for (int t = 0; t < numLocalTaxa; t++)
                        addDummy(t, s == 0 ? 1 : 2, s == 0 ? 2 : 1);
            }
            if (!strcmp(mp->coding, "Noabsencesites"))
                addDummy(-1, 1, 1);
            if (!strcmp(mp->coding, "Nopresencesites"))
                addDummy(-1, 2, 2);
        }

        int droppedPatterns = 0, droppedChars = 0;
        for (int col = oldStart; col < oldStop; col++) {
            // Old pattern of this column. In a division starting at column 30 with three
            // characters per site, column 35 belongs to the division's second pattern.
            int oldChar = oldCharStart + (col - oldStart) / mi->nCharsPerSite;
            if (mi->numDummyChars > 0 && IsIncompatibleWithCoding(mp, col, oldRowSize)) {
                droppedPatterns++;
                // One dropped pattern can stand for many characters, so its weight is added here
                // to give the number reported below.
                droppedChars += (int)numSitesOfPat[oldChar];
                // Neither i nor j has moved, so the next kept pattern takes the place of the
                // dropped one.
                continue;
            }
            for (int t = 0; t < numLocalTaxa; t++)
                newMatrix[(size_t)t * rowSize + i] = compMatrix[(size_t)t * oldRowSize + col];
            newColumnOf[col] = i;
            newCharOf[oldChar] = j;
            newWeights[j] = numSitesOfPat[oldChar];
            newOrigChar[i] = origChar[col];
            i++;
            // The pattern position advances after the last column of a site, so the three columns
            // of a codon share one j.
            if ((col - oldStart + 1) % mi->nCharsPerSite == 0)
                j++;
        }
        if (droppedPatterns > 0) {
            mi->numChars -= droppedPatterns;
            mi->numUncompressedChars -= droppedChars;
            numDropped += droppedPatterns;
            // The wording depends on the characters lost, not the patterns: one pattern with
            // weight 3 gives the plural message.
            if (droppedChars < 2) {
                LogPrint("%s   WARNING: There is one character incompatible with the specified\n", indent);
                LogPrint("%s            coding bias. This character will be excluded.\n", indent);
            } else {
                LogPrint("%s   WARNING: There are %d characters incompatible with the specified\n", indent,
                         droppedChars);
                LogPrint("%s            coding bias. These characters will be excluded.\n", indent);
            }
        }
        mi->compCharStop = j;
        // The start is counted back from the stop, so numChars must already include the dummies
        // and exclude the dropped patterns. With j = 12 and 7 patterns the division begins at 5,
        // on its first dummy.
        mi->compCharStart = j - mi->numChars;
        mi->compMatrixStop = i;
        mi->compMatrixStart = i - mi->numChars * mi->nCharsPerSite;
    }

    if (numDropped > 0) {
        // The kept columns lie at the start of every row: pack the rows.
        int packedSize = rowSize - numDropped;
        // With a row length of 12 and 2 columns dropped, row 1 moves from offset 12 to 10. Source
        // and target may overlap, hence memmove, and going upwards keeps a row from being
        // overwritten before it has moved. Row 0 is already in place.
        for (int t = 1; t < numLocalTaxa; t++)
            memmove(newMatrix + (size_t)t * packedSize, newMatrix + (size_t)t * rowSize,
                    (size_t)packedSize * sizeof(int));
        numCompressedChars -= numDropped;
        compMatrixRowSize -= numDropped;
    }

    // Every matrix character in use follows its pattern, also those merged
    // into a pattern first seen at another character; a character whose
    // pattern was dropped is no longer in use.
    for (int c = 0; c < numChar; c++) {
        if (charInfo[c].isExcluded == 1)
            continue;
        int col = compColPos[c], ch = compCharPos[c];
        // Positions outside the old arrays have no entry in the two tables and are left alone.
        if (col < 0 || col >= oldRowSize || ch < 0 || ch >= oldNumChars)
            continue;
        if (newColumnOf[col] < 0 || newCharOf[ch] < 0) {
            // Position 0 is a dummy pattern if the dropped character was in the first division,
            // and lies before its division otherwise. In both cases IsPrinted rejects the
            // character.
            compColPos[c] = 0;
            compCharPos[c] = 0;
        } else {
            compColPos[c] = newColumnOf[col];
            compCharPos[c] = newCharOf[ch];
        }
    }

    free(compMatrix);
    free(numSitesOfPat);
    free(origChar);
    // The divisions refer to these arrays by index, so replacing the blocks leaves the ranges set
    // above valid.
    compMatrix = newMatrix;
    numSitesOfPat = newWeights;
    origChar = newOrigChar;
    return 0;
}

// ---------------------------------------------------------------------------
// Standard-character types
// ---------------------------------------------------------------------------
// The state frequencies of the division's characters are all equal: its
// symmetric Dirichlet hyperprior is fixed at infinity.
static int HasEqualStdFreqs(const ModelParams *mp)
{
    return !strcmp(mp->symdirihyperpr, "Fixed") && AreDoublesEqual(mp->symdirihyperFixed, -1.0, 1e-5);
}

// Gives each compressed standard character its type, number of states and offset into the
// transition matrices. It has to run after AddDummyChars, because it reads numChars and origChar
// with the dummies included. Without standard characters it allocates nothing and returns 0.
int SetUpStdTypes()
{
    int s = 0;
    for (int d = 0; d < numCurrentDivisions; d++)
        if (modelParams[d].dataType == STANDARD)
            s += modelInfo[d].numChars;
    if (s == 0)
        return 0;

    if (allocFlags[57] == 1) {
        LogPrint("%s   stdType not free in CompressData\n", indent);
        return 1;
    }
    // One block holds four arrays of s entries: for s = 20 they begin at 0, 20, 40 and 60. bsIndex
    // gets no values in this function beyond the zeros of the allocation.
    stdType = (int *)AllocZeroed((size_t)4 * s * sizeof(int));
    if (stdType == nullptr) {
        LogPrint("%s   Problem allocating stdType (%d ints)\n", indent, 4 * s);
        return 1;
    }
    allocFlags[57] = 1;
    nStates = stdType + s;
    tiIndex = stdType + 2 * s;
    bsIndex = stdType + 3 * s;

    // Offset of the division's first character within each of the four arrays.
    int o = 0;
    for (int d = 0; d < numCurrentDivisions; d++) {
        const ModelParams *mp = &modelParams[d];
        ModelInfo *mi = &modelInfo[d];
        if (mp->dataType != STANDARD)
            continue;
        int equalFreqs = HasEqualStdFreqs(mp);
        // Without an active shape parameter there is one rate category, whatever ngammacat says.
        mi->numGammaCats = activeParams[P_SHAPE][d] > 0 ? mp->ngammacat : 1;
        // Equal frequencies leave nothing to vary over beta categories, so a single one is enough.
        mi->numBetaCats = equalFreqs ? 1 : mp->nbetacat;
        mi->stdType = stdType + o;
        mi->nStates = nStates + o;
        mi->tiIndex = tiIndex + o;
        mi->bsIndex = bsIndex + o;
        for (int k = 0; k < NUM_TI_SHAPES; k++)
            mi->isTiNeeded[k] = 0;
        int isParsimony = !strcmp(mp->parsmodel, "Yes");

        for (int i = 0; i < mi->numChars; i++) {
            int x = origChar[mi->compMatrixStart + i];
            // A dummy has no entry in charInfo and keeps these defaults, unordered with two
            // states, which fits its codes 1 and 2.
            int type = 0, states = 2;
            if (x != -1) {
                type = charInfo[x].ctype;
                states = charInfo[x].numStates;
            }
            if (states < 2) {
                LogPrint("%s   WARNING: Compressed character %d of division %d has less than two observed\n", indent,
                         mi->compCharStart + i, d + 1);
                LogPrint("%s            states; it will be assumed to have two states.\n", indent);
                states = 2;
            }
            // Ordered matrices are laid out for 3 to 6 states, so a larger character must be
            // unordered.
            if (states > 6 && type != 0) {
                LogPrint("%s   Only unordered model supported for characters with more than 6 states\n", indent);
                return 1;
            }
            // With two states ordered and unordered are the same model. The change also keeps the
            // shape index below correct: an ordered character of 2 states would give 2 + 6 = 8,
            // which is the slot of unordered characters with 10 states.
            if (type == 1 && states == 2)
                type = 0;
            if (type == 3) {
                LogPrint("%s   Irreversible model not yet supported\n", indent);
                return 1;
            }
            // A Dollo character has no transition matrices of its own: the
            // likelihood cannot use it.
            if (type == 2 && !isParsimony) {
                LogPrint("%s   Dollo model not yet supported\n", indent);
                return 1;
            }
            stdType[o + i] = type;
            nStates[o + i] = states;
            // Marks the matrix shapes in use: unordered 2 to 10 states take slots 0 to 8, ordered
            // 3 to 6 states take slots 9 to 12. Dollo characters, which pass under parsimony, mark
            // none.
            if (type == 0)
                mi->isTiNeeded[states - 2] = 1;
            else if (type == 1)
                mi->isTiNeeded[states + 6] = 1;
        }

        // Transition-matrix layout of the division's block of a node's row.
        int g = mi->numGammaCats;
        // A two-state matrix has 4 entries and is needed for each pair of beta and gamma category:
        // 5 beta and 4 gamma categories take 80 entries.
        int binarySize = mi->numBetaCats * g * 4;
        if (equalFreqs) {
            // One group of matrices per shape: unordered 2 to 10 states,
            // then ordered 3 to 6 states.
            int unorderedStart[11] = {0}, orderedStart[7] = {0};
            int offset = 0;
            for (int k = 2; k <= 10; k++) {
                // The start is recorded for every shape, but just the shapes in use take up room.
                // With g = 4, one beta category, and unordered characters of 2 and 3 states in
                // use, the binary block fills 0 to 15, three states begin at 16, and the ordered
                // shapes follow at 52.
                unorderedStart[k] = offset;
                if (mi->isTiNeeded[k - 2] == 1)
                    offset += k == 2 ? binarySize : g * k * k;
            }
            int allUnordered = offset;
            for (int k = 3; k <= 6; k++) {
                orderedStart[k] = offset;
                if (mi->isTiNeeded[k + 6] == 1)
                    offset += g * k * k;
            }
            for (int i = 0; i < mi->numChars; i++) {
                int k = nStates[o + i];
                // Characters of one shape share their matrices, so they get the same offset. Dollo
                // characters receive the end of the unordered groups, a position that holds no
                // matrices of theirs.
                if (stdType[o + i] == 0)
                    tiIndex[o + i] = unorderedStart[k];
                else if (stdType[o + i] == 1)
                    tiIndex[o + i] = orderedStart[k];
                else
                    tiIndex[o + i] = allUnordered;
            }
        } else {
            // Every multistate character has matrices of its own
            // frequencies, in character order after the binary block.
            int offset = mi->isTiNeeded[0] == 1 ? binarySize : 0;
            for (int i = 0; i < mi->numChars; i++) {
                int k = nStates[o + i];
                if (k == 2 && stdType[o + i] == 0) {
                    tiIndex[o + i] = 0;
                } else {
                    tiIndex[o + i] = offset;
                    // Types without matrices take an offset but no room, so the following
                    // character begins at the same place.
                    if (stdType[o + i] == 0 || stdType[o + i] == 1)
                        offset += g * k * k;
                }
            }
        }
        // Moves on past this division's characters, dummies included. Divisions of other data
        // types take no entries.
        o += mi->numChars;
    }
    return 0;
}
