// Per-character output of a sample line: the posterior mean rate of every
// site, the probability that a codon is under positive selection, and the
// marginal probabilities of the states at the roots of the constrained
// clades; their column names at the first sample. Everything is computed
// from the chain's current state and appended to printString.
#include "likelihood/likelihood.h"

#include "mcmc/mcmc.h"
#include "model/model.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Size of the first attempt in Add. Longer text gets a second, larger buffer, so this does not
// limit what can be printed.
constexpr int TEXT_SIZE = 200;
// Length of the stack arrays with one entry per model state. numModelStates must stay at or below
// it, because ModelFreqs fills as many entries as the model has states.
constexpr int MAX_STATES = 200;

// The flags are packed 32 to a word: division 37 is bit 5 of words[1].
inline int Bit(const int *words, int division)
{
    return (words[division / 32] >> (division % 32)) & 1;
}

// A node has two rows of conditional likelihoods per chain, and the division's bit in clSpace
// tells which one is current. With other = 0 the current row is returned; other = 1 flips the bit
// and gives the second row, which the site-rate printers use as scratch and the ancestral-state
// printers read after CondLikeUp. The pointer already stands at the division's first entry.
inline float *Row(const TreeNode *p, int division, int chain, int other)
{
    int bit = Bit(p->clSpace, division) ^ other;
    return condLikes[chain][p->index] + (size_t)bit * condLikeRowSize + modelInfo[division].condLikeStart;
}

// Formats into a scratch text of 200 bytes (grown when needed) and appends
// it; 1 after a failed allocation or append.
int Add(const char *format, ...) __attribute__((format(printf, 1, 2)));
int Add(const char *format, ...)
{
    char *text = (char *)malloc(TEXT_SIZE);
    if (text == nullptr) {
        LogPrint("%s   Problem allocating tempString (%d)\n", indent, TEXT_SIZE);
        return 1;
    }
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up args, so the possible second pass needs a copy taken before it.
    va_list copy;
    va_copy(copy, args);
    int length = vsnprintf(text, TEXT_SIZE, format, args);
    va_end(args);
    // vsnprintf returns the full length without the NUL. A text of 199 characters just fits, while
    // one of 200 was cut and is formatted again into 300 bytes.
    if (length >= TEXT_SIZE) {
        char *bigger = (char *)realloc(text, (size_t)length + 100);
        if (bigger == nullptr) {
            // A failed realloc leaves the old block allocated, so it still has to be freed here.
            free(text);
            va_end(copy);
            LogPrint("%s   Problem allocating tempString (%d)\n", indent, length + 100);
            return 1;
        }
        text = bigger;
        vsnprintf(text, (size_t)length + 100, format, copy);
    }
    va_end(copy);
    int result = AddToPrintString(text);
    free(text);
    return result;
}

// Character i of the matrix is printed for division d: included, of the
// division, and still in the analysis (a character that the coding bias
// dropped points at no pattern of its own, only at the division's dummy
// patterns or outside the division).
inline bool IsPrinted(int i, int d)
{
    // partitionId counts divisions from 1, while d counts from 0.
    if (charInfo[i].isExcluded != 0 || charInfo[i].partitionId[partitionNum - 1] != d + 1)
        return false;
    const ModelInfo *m = &modelInfo[d];
    // The dummy patterns stand at the front of a division's range. With compCharStart 10, two
    // dummies and compCharStop 15, just the patterns 12 to 14 belong to real characters.
    return compCharPos[i] >= m->compCharStart + m->numDummyChars && compCharPos[i] < m->compCharStop;
}

// The frequencies the likelihood uses: the division's state frequencies,
// split over the covarion classes when it has switching rates.
void ModelFreqs(int division, int chain, double *freq)
{
    const ModelInfo *m = &modelInfo[division];
    const int state = curState[chain];
    const int n = m->numModelStates;
    const double *pi = GetParamSubVals(m->stateFreq, chain, state);
    if (m->switchRates != nullptr) {
        const double *sw = GetParamVals(m->switchRates, chain, state);
        // Share of the first covarion class. Switching rates of 1 and 3 give q = 0.25, so a state
        // frequency of 0.4 becomes 0.1 in the first half of freq and 0.3 in the second; the total
        // is unchanged.
        double q = sw[0] / (sw[0] + sw[1]);
        int h = n / 2;
        for (int i = 0; i < h; i++) {
            freq[i] = pi[i] * q;
            freq[h + i] = pi[i] * (1.0 - q);
        }
        return;
    }
    for (int i = 0; i < n; i++)
        freq[i] = pi[i];
}

// The frequencies of standard character c (k states), of beta category j
// for a two-state character: as Likelihood_Standard reads them, from the
// character's bsIndex; equal without frequencies of their own.
void StandardCharFreqs(int division, int chain, int c, int k, int j, double *freq)
{
    const ModelInfo *m = &modelInfo[division];
    if (m->stateFreq == nullptr || m->stateFreq->paramSubtype == SYMPI_EQUAL) {
        for (int i = 0; i < k; i++)
            freq[i] = 1.0 / k;
        return;
    }
    // The frequencies of a two-state character lie in pairs, one pair per beta category, hence the
    // step of 2 * j. For characters with more states both callers arrive with j = 0, so the same
    // expression works for them.
    const double *pi = GetParamSubVals(m->stateFreq, chain, curState[chain]) + m->bsIndex[c] + 2 * j;
    for (int i = 0; i < k; i++)
        freq[i] = pi[i];
}

// Ancestral states of a family with n states per category and the same
// frequencies for every character.
int PrintAncStatesFixed(TreeNode *p, int division, int chain, int n)
{
    const ModelInfo *m = &modelInfo[division];
    const int K = m->numGammaCats;
    double freq[MAX_STATES];
    ModelFreqs(division, chain, freq);
    const float *F = Row(p, division, chain, 1);
    for (int c = 0; c < m->numChars; c++) {
        double P[MAX_STATES], sum = 0.0;
        for (int s = 0; s < n; s++) {
            double L = 0.0;
            for (int k = 0; k < K; k++)
                L += F[((size_t)c * K + k) * n + s];
            P[s] = freq[s] * L / K;
            sum += P[s];
        }
        // Dividing by the sum makes the states of a pattern add up to 1: products of 0.06 and 0.02
        // become 0.75 and 0.25. A pattern whose sum is 0 prints zeros instead of dividing by zero.
        for (int s = 0; s < n; s++)
            ancStateCondLikes[(size_t)c * n + s] = (float)(sum > 0.0 ? P[s] / sum : 0.0);
    }
    for (int i = 0; i < numChar; i++) {
        if (!IsPrinted(i, division))
            continue;
        const float *P = ancStateCondLikes + (size_t)(compCharPos[i] - m->compCharStart) * n;
        for (int s = 0; s < n; s++)
            if (Add("%f\t", P[s]))
                return 1;
    }
    return 0;
}

// The categories of a standard character of k states.
inline int StandardCats(const ModelInfo *m, int k)
{
    // Beta categories multiply the blocks of two-state characters alone: 5 beta and 4 gamma
    // categories make 20 blocks, while a three-state character has 4.
    return k == 2 ? m->numBetaCats * m->numGammaCats : m->numGammaCats;
}

} // namespace

int PrintAncStates_Nuc4(TreeNode *p, int division, int chain)
{
    return PrintAncStatesFixed(p, division, chain, 4);
}

int PrintAncStates_Restriction(TreeNode *p, int division, int chain)
{
    return PrintAncStatesFixed(p, division, chain, 2);
}

int PrintAncStates_Generic(TreeNode *p, int division, int chain)
{
    return PrintAncStatesFixed(p, division, chain, modelInfo[division].numModelStates);
}

// Does the same two passes as PrintAncStatesFixed, but neither the number of states nor the number
// of blocks is constant here, so both the input and the result are walked with running positions
// instead of computed indices.
int PrintAncStates_Standard(TreeNode *p, int division, int chain)
{
    const ModelInfo *m = &modelInfo[division];
    const int g = m->numGammaCats;
    const float *F = Row(p, division, chain, 1);
    // Results one character after the other, each its own number of states;
    // where they start, per compressed character.
    int *start = (int *)malloc((size_t)(m->numChars > 0 ? m->numChars : 1) * sizeof(int));
    if (start == nullptr) {
        LogPrint("%s   Problem allocating tempString (%d)\n", indent, TEXT_SIZE);
        return 1;
    }
    int next = 0;
    for (int c = 0; c < m->numChars; c++) {
        const int k = m->nStates[c];
        const int blocks = StandardCats(m, k);
        const int perFreq = k == 2 ? g : blocks;       // blocks that share one set of frequencies
        double P[10] = {}, freq[10], sum = 0.0;
        for (int b = 0; b < blocks; b++) {
            // Frequencies are reloaded when a new beta category begins. With two states and g = 4
            // that is at blocks 0, 4, 8 and so on, giving j = 0, 1, 2; with more states it happens
            // once, at block 0.
            if (b % perFreq == 0)
                StandardCharFreqs(division, chain, c, k, b / perFreq, freq);
            // No division by the number of blocks is needed, since a common factor cancels when P
            // is normalised.
            for (int s = 0; s < k; s++)
                P[s] += freq[s] * F[b * k + s];
        }
        for (int s = 0; s < k; s++)
            sum += P[s];
        start[c] = next;
        for (int s = 0; s < k; s++)
            ancStateCondLikes[next + s] = (float)(sum > 0.0 ? P[s] / sum : 0.0);
        next += k;
        // Moves to the next character's blocks. Skipping a character without this step would shift
        // the input of all that follow.
        F += blocks * k;
    }
    int result = 0;
    // A failed append ends both loops instead of returning, so that start is freed on either way
    // out.
    for (int i = 0; i < numChar && result == 0; i++) {
        if (!IsPrinted(i, division))
            continue;
        int c = compCharPos[i] - m->compCharStart;
        for (int s = 0; s < m->nStates[c] && result == 0; s++)
            result = Add("%f\t", ancStateCondLikes[start[c] + s]);
    }
    free(start);
    return result;
}

// The posterior mean rate of a pattern is the category rates weighted by the category likelihoods,
// S, over the total likelihood, T. Likelihoods come from the node's current row; the results go to
// the start of its other row, so no input is overwritten while patterns are still being read.
int PrintSiteRates_Generic(TreeNode *p, int division, int chain)
{
    const ModelInfo *m = &modelInfo[division];
    const int state = curState[chain];
    const int n = m->numModelStates, K = m->numGammaCats;
    const double *r = GetParamSubVals(m->shape, chain, state);
    const double rate = GetRate(division, chain);
    double freq[MAX_STATES];
    ModelFreqs(division, chain, freq);
    double v = 0.0, f = 1.0 / K, F = rate;
    if (m->pInvar != nullptr) {
        v = GetParamVals(m->pInvar, chain, state)[0];
        f = (1.0 - v) / K;
        // Invariable sites have rate 0, so the variable ones run faster to keep the division's
        // mean at rate. With v = 0.2 and rate 1, F is 1.25, and each of 4 categories has
        // probability f = 0.2.
        F = rate / (1.0 - v);
    }
    const float *R = Row(p, division, chain, 0);
    float *W = Row(p, division, chain, 1);
    // The scalers are kept per chain state, each state holding one value for every compressed
    // character of the run.
    const float *scalers = siteScalers[chain] + (size_t)state * numCompressedChars + m->compCharStart;
    for (int j = 0; j < m->numChars; j++) {
        double S = 0.0, T = 0.0;
        for (int k = 0; k < K; k++) {
            double L = 0.0;
            for (int s = 0; s < n; s++)
                L += R[((size_t)j * K + k) * n + s] * freq[s];
            S += r[k] * L;
            T += L;
        }
        double value;
        if (m->pInvar == nullptr) {
            // The equal category probabilities and the pattern's scaler are in both S and T and
            // cancel. Rates 0.5 and 1.5 with likelihoods 1 and 3 give 5 / 4 = 1.25 times F.
            value = F * S / T;
        } else {
            const double *inv = m->invCondLikeStart + (size_t)j * n;
            double I = 0.0;
            for (int s = 0; s < n; s++)
                I += inv[s] * freq[s];
            // The values in R are scaled down and the scaler is the logarithm of that factor. The
            // invariable likelihood is unscaled, so it is divided by E before the two are added.
            double E = std::exp((double)scalers[j]);
            // The invariable class adds likelihood but no rate, so it appears in the denominator
            // alone. With v = 0.2, F = 1.25, f = 0.2, S = 3, T = 4 and I / E = 1 the result is
            // 0.75.
            value = F * (f * S) / (v * I / E + f * T);
        }
        W[j] = (float)value;
    }
    for (int i = 0; i < numChar; i++)
        if (IsPrinted(i, division) && Add("%f\t", W[compCharPos[i] - m->compCharStart]))
            return 1;
    return 0;
}

// Same weighted mean as in PrintSiteRates_Generic, with blocks of varying size. The scaler is not
// read because it cancels in S / T.
int PrintSiteRates_Standard(TreeNode *p, int division, int chain)
{
    const ModelInfo *m = &modelInfo[division];
    const int state = curState[chain];
    const int g = m->numGammaCats;
    const double *r = GetParamSubVals(m->shape, chain, state);
    const double rate = GetRate(division, chain);
    const float *R = Row(p, division, chain, 0);
    float *W = Row(p, division, chain, 1);
    for (int j = 0; j < m->numChars; j++) {
        const int k = m->nStates[j];
        const int blocks = StandardCats(m, k);
        double S = 0.0, T = 0.0, freq[10];
        for (int b = 0; b < blocks; b++) {
            // Gamma categories run fastest: block b has rate category b % g and beta category b /
            // g. With g = 4, block 6 uses r[2] and the frequencies of beta category 1.
            if (b % g == 0)
                StandardCharFreqs(division, chain, j, k, b / g, freq);
            double L = 0.0;
            for (int s = 0; s < k; s++)
                L += R[b * k + s] * freq[s];
            S += r[b % g] * L;
            T += L;
        }
        W[j] = (float)(rate * S / T);
        R += blocks * k;
    }
    for (int i = 0; i < numChar; i++)
        if (IsPrinted(i, division) && Add("%f\t", W[compCharPos[i] - m->compCharStart]))
            return 1;
    return 0;
}

// ---------------------------------------------------------------------------
// The column groups of a sample line
// ---------------------------------------------------------------------------
namespace {

// The division's tree in the chain's current state.
Tree *DivisionTree(int d, int chain)
{
    return GetTree(modelInfo[d].brlens, chain, curState[chain]);
}

// The constraints of division d that lock a node of its tree, in order.
bool HasLockedNode(const Tree *t, int k)
{
    for (int i = 0; i < t->nIntNodes; i++)
        if (t->intDownPass[i]->isLocked == 1 && t->intDownPass[i]->lockID == k)
            return true;
    return false;
}

// posSelProbs of every compressed character for the chain (-10 where no
// division infers positive selection); slot 66. 0, or 1 after a message.
int ComputePosSel(int chain)
{
    if (allocFlags[66] == 1) {
        LogPrint("%s   posSelProbs not free in PrintStates\n", indent);
        return 1;
    }
    posSelProbs = (double *)malloc((size_t)(numCompressedChars > 0 ? numCompressedChars : 1) * sizeof(double));
    if (posSelProbs == nullptr) {
        LogPrint("%s   Problem allocating posSelProbs (%d)\n", indent, 8 * numCompressedChars);
        return 1;
    }
    allocFlags[66] = 1;
    // A probability cannot be negative, so AddPosSelColumns recognises these entries by their
    // sign. They must be filled in first, since divisions without the inference are skipped below.
    for (int c = 0; c < numCompressedChars; c++)
        posSelProbs[c] = -10.0;
    for (int d = 0; d < numCurrentDivisions; d++) {
        if (modelInfo[d].inferPosSel != 1)
            continue;
        GetSiteCategoryPosteriors(DivisionTree(d, chain)->root->left, d, chain);
    }
    return 0;
}

void FreePosSel()
{
    free(posSelProbs);
    posSelProbs = nullptr;
    allocFlags[66] = 0;
}

// Positive selection, names or values: one column per codon in the order
// of its first character.
int AddPosSelColumns(bool names)
{
    int *printed = (int *)calloc((size_t)(numChar > 0 ? numChar : 1), sizeof(int));
    if (printed == nullptr) {
        LogPrint("%s   Problem allocating printedChar (%d)\n", indent, 4 * numChar);
        return 1;
    }
    int result = 0;
    for (int i = 0; i < numChar && result == 0; i++) {
        if (printed[i] == 1 || charInfo[i].isExcluded == 1 || posSelProbs[compCharPos[i]] < 0.0)
            continue;
        // Slots that find no further member keep i. Characters 3, 4 and 5 with one charId give the
        // name pr+(4,5,6), as output counts from 1.
        int codon[3] = {i, i, i}, found = 0;
        for (int j = i; j < numChar; j++) {
            if (charInfo[j].charId != charInfo[i].charId)
                continue;
            // Marking every member, including i itself, keeps the codon from getting another
            // column when the outer loop reaches its later characters.
            printed[j] = 1;
            if (found < 3)
                codon[found++] = j;
        }
        if (names)
            result = Add("pr+(%d,%d,%d)\t", codon[0] + 1, codon[1] + 1, codon[2] + 1);
        else
            result = Add("%lf\t", posSelProbs[compCharPos[i]]);
    }
    free(printed);
    return result;
}

} // namespace

int PrintStateOutputHeader(int chain)
{
    // Site rates: one column per site, its characters named together.
    if (anySiteRateOutput == 1) {
        int *named = (int *)calloc((size_t)(numChar > 0 ? numChar : 1), sizeof(int));
        if (named == nullptr) {
            LogPrint("%s   Problem allocating printedChar (%d)\n", indent, 4 * numChar);
            return 1;
        }
        for (int d = 0; d < numCurrentDivisions; d++) {
            const ModelInfo *m = &modelInfo[d];
            if (m->inferSiteRates != 1 || m->PrintSiteRates == nullptr)
                continue;
            for (int i = 0; i < numChar; i++) {
                if (!IsPrinted(i, d) || named[i] == 1)
                    continue;
                named[i] = 1;
                int site[3] = {i, -1, -1}, found = 1;
                // Further members are characters of the same pattern that have no name yet.
                // Stopping at nCharsPerSite leaves the characters of other sites merged into this
                // pattern for later turns of i.
                for (int j = i + 1; j < numChar && found < m->nCharsPerSite; j++) {
                    if (IsPrinted(j, d) && named[j] == 0 && compCharPos[j] == compCharPos[i]) {
                        named[j] = 1;
                        site[found++] = j;
                    }
                }
                // A site with too few members makes the header fail without a message of its own.
                int bad = found != m->nCharsPerSite;
                if (!bad && found == 1)
                    bad = Add("r(%d)\t", i + 1);
                else if (!bad && found == 2)
                    bad = Add("r(%d,%d)\t", site[0] + 1, site[1] + 1);
                else if (!bad)
                    bad = Add("r(%d,%d,%d)\t", site[0] + 1, site[1] + 1, site[2] + 1);
                if (bad) {
                    free(named);
                    return 1;
                }
            }
        }
        free(named);
    }

    if (anyPosSelOutput == 1) {
        // The names need the probabilities too: their sign decides which codons have a column.
        if (ComputePosSel(chain) == 1)
            return 1;
        int result = AddPosSelColumns(true);
        FreePosSel();
        if (result == 1)
            return 1;
    }

    if (anyStateOutput == 1) {
        for (int d = 0; d < numCurrentDivisions; d++) {
            const ModelInfo *m = &modelInfo[d];
            if (m->printAncStates != 1 || m->PrintAncStates == nullptr)
                continue;
            const Tree *t = DivisionTree(d, chain);
            const int nConstraints = modelParams[d].numTopologyConstraints;
            for (int k = 0; k < nConstraints; k++) {
                if (!HasLockedNode(t, k))
                    continue;          // a disregarded constraint has no node and no columns
                for (int i = 0; i < numChar; i++) {
                    if (!IsPrinted(i, d))
                        continue;
                    // Standard characters differ in their number of states, so the count is looked
                    // up by pattern; other data types have one count per division.
                    int n = m->dataType == STANDARD ? m->nStates[compCharPos[i] - m->compCharStart]
                                                    : m->numStates;
                    for (int s = 0; s < n; s++) {
                        char letter = m->StateCode(s);
                        // The constraint number is added just when there are several to tell
                        // apart: state A of character 12 is p(A){12@2} under the second of two
                        // constraints, and p(A){12} under a single one.
                        int bad = nConstraints > 1 ? Add("p(%c){%d@%d}\t", letter, i + 1, k + 1)
                                                   : Add("p(%c){%d}\t", letter, i + 1);
                        if (bad)
                            return 1;
                    }
                }
            }
        }
    }
    return 0;
}

// Appends the groups in the header's order: site rates, positive selection, ancestral states. A
// failure returns 1 at once, with whatever was appended before it still in printString.
int PrintStateOutputValues(int chain)
{
    if (anySiteRateOutput == 1) {
        for (int d = 0; d < numCurrentDivisions; d++) {
            const ModelInfo *m = &modelInfo[d];
            if (m->inferSiteRates != 1 || m->PrintSiteRates == nullptr)
                continue;
            if (m->PrintSiteRates(DivisionTree(d, chain)->root->left, d, chain) == 1)
                return 1;
        }
    }

    if (anyPosSelOutput == 1) {
        if (ComputePosSel(chain) == 1)
            return 1;
        int result = AddPosSelColumns(false);
        FreePosSel();
        if (result == 1)
            return 1;
    }

    if (anyStateOutput == 1) {
        for (int d = 0; d < numCurrentDivisions; d++) {
            const ModelInfo *m = &modelInfo[d];
            if (m->printAncStates != 1 || m->PrintAncStates == nullptr || m->CondLikeUp == nullptr)
                continue;
            Tree *t = DivisionTree(d, chain);
            // Every interior node after its ancestor.
            for (int i = t->nIntNodes - 1; i >= 0; i--)
                m->CondLikeUp(t->intDownPass[i], d, chain);
            // The constraint is the outer loop, so columns follow the constraint number as in the
            // header, wherever the locked nodes stand in the tree.
            for (int k = 0; k < modelParams[d].numTopologyConstraints; k++) {
                for (int i = t->nIntNodes - 1; i >= 0; i--) {
                    TreeNode *p = t->intDownPass[i];
                    if (p->isLocked == 1 && p->lockID == k && m->PrintAncStates(p, d, chain) == 1)
                        return 1;
                }
            }
        }
    }
    return 0;
}
