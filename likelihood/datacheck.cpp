// Checks and services on single matrix entries and characters: the possible
// states of a state code, the coding-bias classification of a compressed
// character, the codon and doublet check of a run and the empirical state
// frequencies.
#include "likelihood/likelihood.h"
#include "model/model.h"

#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------
// Possible states
// ---------------------------------------------------------------------------
void GetPossibleNucs(int code, int *nuc)
{
    // Bit i of the code stands for nucleotide i, so code 5 (bits 0 and 2) gives {1, 0, 1, 0}.
    // Codes outside 1 to 14, among them 0 and the fully ambiguous 15, allow all four, so at least
    // one entry is 1 whatever the input; GetEmpiricalFreqs divides by a sum that relies on this.
    if (code >= 1 && code <= 14) {
        for (int i = 0; i < 4; i++)
            nuc[i] = (code >> i) & 1;
    } else {
        for (int i = 0; i < 4; i++)
            nuc[i] = 1;
    }
}

void GetPossibleAAs(int code, int *aa)
{
    // One amino acid only when exactly one of the 20 bits is set and nothing
    // else; every other code allows all twenty.
    int single = -1;
    // code & (code - 1) clears the lowest set bit, so it is 0 only for a single bit: 8 & 7 is 0
    // and selects amino acid 3, while 12 & 11 is 8 and leaves single at -1, which opens all
    // twenty. The range test comes first and keeps out zero, negative codes and bits from 20 up.
    if (code > 0 && code < (1 << 20) && (code & (code - 1)) == 0) {
        for (int i = 0; i < 20; i++)
            if (code == (1 << i))
                single = i;
    }
    for (int i = 0; i < 20; i++)
        aa[i] = single < 0 ? 1 : (i == single ? 1 : 0);
}

void GetPossibleRestSites(int code, int *site)
{
    // Code 1 gives {1, 0} and code 2 gives {0, 1}; any other code, including 3, leaves both states
    // possible.
    site[0] = code == 2 ? 0 : 1;
    site[1] = code == 1 ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Coding-bias classification
// ---------------------------------------------------------------------------
void CheckCharCodingType(MatrixColumn *m, CharCodingInfo *ci)
{
    // The flags start as variable and informative and are only taken back below, so the early
    // return for a variable restriction character leaves both at 1.
    ci->isVariable = 1;
    ci->isInformative = 1;
    for (int i = 0; i < 10; i++)
        ci->isConstant[i] = 0;

    // obs counts the taxa that carry some information. has[i] counts those whose code permits
    // state i, one[i] those whose code is state i alone; the constancy test needs the first, the
    // informativeness test the second.
    int obs = 0, ambig = 0;
    int has[10] = {0}, one[10] = {0};
    for (int t = 0; t < m->numRows; t++) {
        // Characters are columns of a row-major matrix: one row per taxon, rowSize apart.
        int code = m->matrix[t * m->rowSize + m->column];
        if (code == MISSING || code == GAP)
            continue;
        int bits = CountSetBits(code);
        if (bits >= ci->numStates)
            continue;                          // completely ambiguous: ignored
        obs++;
        if (bits > 1)
            ambig++;
        for (int i = 0; i < 10; i++) {
            if ((code >> i) & 1) {
                has[i]++;
                if (bits == 1)
                    one[i]++;
            }
        }
    }

    // A character is constant when one state is possible in all counted taxa, even if some are
    // ambiguous: codes 1, 3, 1 give has[0] = 3 = obs. Several states can qualify at once. With no
    // counted taxa, obs is 0 and equals every has[i], so the character is classed as constant for
    // all ten states.
    for (int i = 0; i < 10; i++) {
        if (has[i] == obs) {
            ci->isConstant[i] = 1;
            ci->isVariable = 0;
            ci->isInformative = 0;
        }
    }
    if (ci->isVariable == 0 || ci->dataType == RESTRICTION)
        return;

    // The lowest and highest states seen unambiguously. They start crossed (9 and 0) so that the
    // first state found sets both.
    int lo = 9, hi = 0;
    for (int i = 0; i < 10; i++) {
        if (one[i] > 0) {
            if (i < lo)
                lo = i;
            if (i > hi)
                hi = i;
        }
    }
    // A state counts when at least two taxa show it unambiguously, and two such states are needed:
    // codes 1, 1, 2, 2 pass, 1, 1, 1, 2 do not. With ctype 1, a state strictly between lo and hi
    // counts even if seen once, so single taxa in states 0, 1, 2, 3 give two (1 and 2), while 0,
    // 1, 2 give only one.
    int repeated = 0;
    for (int i = 0; i < 10; i++) {
        if (one[i] > 1 || (ci->ctype == 1 && one[i] > 0 && i != lo && i != hi))
            repeated++;
    }
    ci->isInformative = repeated >= 2 ? 1 : 0;

    // A variable character with partially ambiguous taxa that is not
    // informative on its unambiguous taxa alone may still be informative
    // under some resolution of the ambiguities; it is kept as informative
    // rather than dropped from the analysis.
    if (ci->isInformative == 0 && ambig > 0)
        ci->isInformative = 1;
}

// ---------------------------------------------------------------------------
// Codon and doublet check
// ---------------------------------------------------------------------------
static int DivisionOf(int character)
{
    // Partition ids are 1-based, as is partitionNum, so callers compare the result with f or with
    // a 0-based division index plus 1.
    return charInfo[character].partitionId[partitionNum - 1];
}

// 1 when no combination of the possible nucleotides of the three codes is a
// sense codon of the division's genetic code.
static int IsStopCodon(const ModelParams *mp, int code1, int code2, int code3)
{
    // Ambiguity is resolved in favour of the data: codes 8, 1, 5 expand to table entries 48 and
    // 50, and the triplet is a stop only if both hold 21. One sense codon among the combinations
    // is enough to return 0.
    int n1[4], n2[4], n3[4];
    GetPossibleNucs(code1, n1);
    GetPossibleNucs(code2, n2);
    GetPossibleNucs(code3, n3);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            for (int k = 0; k < 4; k++)
                if (n1[i] == 1 && n2[j] == 1 && n3[k] == 1 && mp->codonAminoAcid[16 * i + 4 * j + k] != 21)
                    return 0;
    return 1;
}

// The codon checks of division f (1-based); numbers its codons from
// *counter on.
static int CheckCodonDivision(int f, char *tempString, int *counter)
{
    // One scan finds the extent and size of the division. The checks that follow build on each
    // other: divisibility by three and contiguity together ensure that first to last splits into
    // whole triplets, so the later loops may read j + 1 and j + 2.
    int first = -1, last = -1, count = 0;
    for (int j = 0; j < numChar; j++) {
        if (DivisionOf(j) != f)
            continue;
        if (first < 0)
            first = j;
        last = j;
        count++;
    }
    if (count % 3 != 0) {
        if (numCurrentDivisions == 1) {
            LogPrint("%s   The number of characters is not divisible by three.\n", indent);
            LogPrint("%s   You specified a codon model which requires triplets\n", indent);
            LogPrint("%s   (codons) as the input. However, you only have %d \n", indent, count);
            LogPrint("%s   characters.  \n", indent);
        } else {
            LogPrint("%s   The number of characters in partition %d is not\n", indent, f);
            LogPrint("%s   divisible by three. You specified a codon model\n", indent);
            LogPrint("%s   which requires triplets (codons) as the input. \n", indent);
            LogPrint("%s   However, you only have %d characters in this  \n", indent, count);
            LogPrint("%s   partition \n", indent);
        }
        return 1;
    }
    // A division without characters passes and uses up no codon numbers; first is still -1 here
    // and must not reach the loops below.
    if (count == 0)
        return 0;
    for (int j = first; j <= last; j++) {
        if (DivisionOf(j) != f) {
            LogPrint("%s   Partition %d is not contiguous. You specified that\n", indent, f);
            LogPrint("%s   a codon model be used for this partition. However, there\n", indent);
            LogPrint("%s   is another partition that is between some of the characters\n", indent);
            LogPrint("%s   in this partition. \n", indent);
            return 1;
        }
    }
    // Only the first two positions of a triplet are tested; a break after the third falls between
    // codons and is allowed.
    for (int j = first; j <= last; j += 3) {
        if (charInfo[j].isBreakAfter == 1 || charInfo[j + 1].isBreakAfter == 1) {
            LogPrint("%s   You specified a databreak inside of a coding triplet.\n", indent);
            LogPrint("%s   This is a problem, as you imply that part of the codon\n", indent);
            LogPrint("%s   lies in one gene and the remainder in another gene. \n", indent);
            return 1;
        }
    }
    for (int j = first; j <= last; j += 3) {
        // The sum is 0 for a codon fully kept and 3 for one fully excluded; 1 or 2 means it was
        // split. Once this has passed, testing the first site alone tells whether a codon is
        // excluded.
        int excluded = charInfo[j].isExcluded + charInfo[j + 1].isExcluded + charInfo[j + 2].isExcluded;
        if (excluded != 0 && excluded != 3) {
            LogPrint("%s   In excluding characters, you failed to remove all of the\n", indent);
            LogPrint("%s   sites of at least one codon. If you exclude sites, make \n", indent);
            LogPrint("%s   certain to exclude all of the sites in the codon(s). \n", indent);
            return 1;
        }
    }
    const ModelParams *mp = &modelParams[f - 1];
    // Stops are collected in a flag instead of returning at once, so that every offending taxon
    // and codon is listed before the check fails.
    int foundStop = 0;
    for (int j = first; j <= last; j += 3) {
        if (charInfo[j].isExcluded == 1)
            continue;
        for (int t = 0; t < numTaxa; t++) {
            if (taxaInfo[t].isDeleted == 1)
                continue;
            int c1 = matrix[t * numChar + j], c2 = matrix[t * numChar + j + 1], c3 = matrix[t * numChar + j + 2];
            if (IsStopCodon(mp, c1, c2, c3) == 0)
                continue;
            if (GetNameFromList(taxaNames, tempString, t + 1) == 1) {
                LogPrint("%s   Could not find taxon %d\n", indent, t + 1);
                return 1;
            }
            LogPrint("%s   Stop codon: taxon %s, sites %d to %d (%c%c%c, %s code)\n", indent, tempString, j + 1,
                     j + 3, NucleotideCodeChar(c1), NucleotideCodeChar(c2), NucleotideCodeChar(c3), mp->code);
            foundStop = 1;
        }
    }
    if (foundStop == 1) {
        LogPrint("%s   At least one stop codon was found. Stop codons are not\n", indent);
        LogPrint("%s   allowed under the codon models.  \n", indent);
        return 1;
    }
    // The three sites of a codon share one charId, and the counter moves on after the third: with
    // first = 6 and counter = 1, sites 6 to 8 get 1 and sites 9 to 11 get 2. Excluded codons are
    // numbered too. This runs last, so a failed check leaves the ids and the counter untouched.
    for (int j = first; j <= last; j++) {
        charInfo[j].charId = *counter;
        if ((j - first) % 3 == 2)
            (*counter)++;
    }
    return 0;
}

// The doublet checks of division f (1-based); numbers its pairs from
// *counter on.
static int CheckDoubletDivision(int f, int *counter)
{
    int unpaired = 0;
    for (int j = 0; j < numChar && unpaired == 0; j++) {
        if (DivisionOf(j) != f || charInfo[j].isExcluded == 1)
            continue;
        if (charInfo[j].pairsId == 0) {
            unpaired = 1;
            break;
        }
        // The count includes site j itself, so a proper pair gives exactly 2; 1 means that the
        // partner is absent, excluded or in another division, and 3 or more that the id is shared
        // too widely.
        int partners = 0;
        for (int k = 0; k < numChar; k++)
            if (DivisionOf(k) == f && charInfo[k].isExcluded == 0 && charInfo[k].pairsId == charInfo[j].pairsId)
                partners++;
        if (partners != 2)
            unpaired = 1;
    }
    if (unpaired == 1) {
        if (numCurrentDivisions == 1) {
            LogPrint("%s   Found unpaired nucleotide sites. The doublet model\n", indent);
            LogPrint("%s   requires that all sites are paired. \n", indent);
        } else {
            LogPrint("%s   Found unpaired nucleotide sites in partition %d.\n", indent, f);
            LogPrint("%s   The doublet model requires that all sites are paired. \n", indent);
        }
        return 1;
    }
    for (int x = 0; x < numChar; x++) {
        if (DivisionOf(x) != f || charInfo[x].charId != 0)
            continue;
        int partner = -1;
        for (int k = 0; k < numChar; k++)
            if (k != x && charInfo[k].charId == 0 && charInfo[k].pairsId == charInfo[x].pairsId)
                partner = k;
        if (partner < 0) {
            LogPrint("%s   Weird doublet problem in partition %d.\n", indent, f);
            return 1;
        }
        // Both sites get the same number, and a nonzero charId also marks them as done, so the
        // outer loop skips the partner when it reaches it.
        charInfo[x].charId = *counter;
        charInfo[partner].charId = *counter;
        (*counter)++;
    }
    return 0;
}

int CheckCodonDoubletData()
{
    char *tempString = (char *)AllocZeroed(100);
    if (tempString == nullptr) {
        LogPrint("%s   Problem allocating tempString (%d)\n", indent, 100);
        return 1;
    }
    // Zero means not yet numbered, which the doublet pass tests for. The ids must therefore be
    // cleared before any division is examined, and the counter below starts at 1.
    for (int j = 0; j < numChar; j++)
        charInfo[j].charId = 0;

    int counter = 1;
    int examined = 0;
    int result = 0;
    // One counter runs through all divisions, so codon and doublet numbers do not repeat between
    // them. The loop ends at the first division that fails.
    for (int f = 1; f <= numCurrentDivisions && result == 0; f++) {
        const ModelParams *mp = &modelParams[f - 1];
        if (mp->dataType != DNA && mp->dataType != RNA)
            continue;
        if (!strcmp(mp->nucmodel, "Codon")) {
            examined = 1;
            result = CheckCodonDivision(f, tempString, &counter);
        } else if (!strcmp(mp->nucmodel, "Doublet")) {
            examined = 1;
            result = CheckDoubletDivision(f, &counter);
        }
    }
    if (result == 0 && examined == 1)
        LogPrint("%s   Codon/Doublet models successfully checked\n", indent);
    free(tempString);
    return result;
}

// ---------------------------------------------------------------------------
// Empirical state frequencies
// ---------------------------------------------------------------------------
static int EmpiricalStates(int dataType)
{
    // Zero marks a data type without empirical frequencies; GetEmpiricalFreqs turns it into an
    // error.
    if (dataType == DNA || dataType == RNA)
        return 4;
    if (dataType == PROTEIN)
        return 20;
    if (dataType == RESTRICTION)
        return 2;
    return 0;
}

int GetEmpiricalFreqs(int *divisions, int numDivisions)
{
    if (numDivisions < 1) {
        LogPrint("%s   Could not find a relevant partition\n", indent);
        return 1;
    }
    // The first division sets the number of states, and the others must match it. The comparison
    // is on the count, so DNA and RNA divisions can be pooled.
    int n = EmpiricalStates(modelParams[divisions[0]].dataType);
    if (n == 0) {
        LogPrint("%s   Cannot get empirical state frequencies for this datatype (%d)\n", indent,
                 modelParams[divisions[0]].dataType);
        return 1;
    }
    for (int i = 1; i < numDivisions; i++) {
        int ni = EmpiricalStates(modelParams[divisions[i]].dataType);
        if (ni == 0) {
            LogPrint("%s   Unknown data type in GetEmpiricalFreqs\n", indent);
            return 1;
        }
        if (ni != n) {
            LogPrint("%s   Averaging state frequencies over partitions with different data types\n", indent);
            return 1;
        }
    }

    // Cleared only after all checks have passed, so a rejected request keeps the earlier
    // frequencies. Entries beyond those filled below stay 0.
    for (int k = 0; k < EMPIRICAL_FREQS_SIZE; k++)
        empiricalFreqs[k] = 0.0;
    double f[20], c[20];
    // The starting frequencies are uniform and stay fixed during the counting, so this is a single
    // pass, not an iterated estimate.
    for (int k = 0; k < n; k++) {
        f[k] = 1.0 / n;
        c[k] = 0.0;
    }
    for (int i = 0; i < numDivisions; i++) {
        int d = divisions[i];
        int dataType = modelParams[d].dataType;
        for (int t = 0; t < numTaxa; t++) {
            if (taxaInfo[t].isDeleted == 1)
                continue;
            for (int j = 0; j < numChar; j++) {
                // The divisions array is 0-based while partition ids are 1-based, hence d + 1.
                if (charInfo[j].isExcluded == 1 || DivisionOf(j) != d + 1)
                    continue;
                int code = matrix[t * numChar + j];
                int p[20];
                if (dataType == PROTEIN)
                    GetPossibleAAs(code, p);
                else if (dataType == RESTRICTION)
                    GetPossibleRestSites(code, p);
                else
                    GetPossibleNucs(code, p);
                // Each entry adds a total of 1 to c, shared among its possible states in
                // proportion to f. A DNA code of 5 has s = 0.5 and adds 0.5 to states 0 and 2; a
                // wholly ambiguous one adds 0.25 to all four.
                double s = 0.0;
                for (int k = 0; k < n; k++)
                    s += p[k] * f[k];
                for (int k = 0; k < n; k++)
                    c[k] += p[k] * f[k] / s;
            }
        }
    }
    double sum = 0.0;
    for (int k = 0; k < n; k++)
        sum += c[k];
    for (int k = 0; k < n; k++)
        f[k] = c[k] / sum;

    // The first division alone decides the form of the result: 16 doublets, sense codons or plain
    // states.
    const ModelParams *mp = &modelParams[divisions[0]];
    if ((mp->dataType == DNA || mp->dataType == RNA) && !strcmp(mp->nucmodel, "Doublet")) {
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++)
                empiricalFreqs[4 * i + j] = f[i] * f[j];
    } else if ((mp->dataType == DNA || mp->dataType == RNA) && !strcmp(mp->nucmodel, "Codon")) {
        // Stop codons are skipped without leaving a gap: s numbers the sense codons in table
        // order, so it falls behind 16 * i + 4 * j + k after the first stop. The products left out
        // make the rest sum to less than 1 where stops have nonzero frequency, hence the division
        // by total.
        int s = 0;
        double total = 0.0;
        for (int i = 0; i < 4; i++) {
            for (int j = 0; j < 4; j++) {
                for (int k = 0; k < 4; k++) {
                    if (mp->codonAminoAcid[16 * i + 4 * j + k] == 21)
                        continue;
                    empiricalFreqs[s] = f[i] * f[j] * f[k];
                    total += empiricalFreqs[s];
                    s++;
                }
            }
        }
        for (int k = 0; k < s; k++)
            empiricalFreqs[k] /= total;
    } else {
        for (int k = 0; k < n; k++)
            empiricalFreqs[k] = f[k];
    }
    return 0;
}
