// Printouts that inspect a run while debugging it: the state of a chain, a
// tree drawing, the conditional likelihoods, the data in its matrix,
// compressed and parsimony forms, the tip states and a transition matrix.
// Nothing in the program calls them; they print to the screen.
#include "mcmc/mcmc.h"

#include "likelihood/likelihood.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int DIAGRAM_WIDTH = 60;   // columns over which the levels of a drawn tree spread

// Reads the rest of an answer line; false at the end of the input.
bool ReadAnswerLine(std::string *answer)
{
    answer->clear();
    int c;
    while ((c = getchar()) != EOF && c != '\n')
        answer->push_back((char)c);
    return c != EOF || !answer->empty();
}

// One display character of a state code of the data type; continuous
// values and unknown types show as '?'.
char CodeChar(int dataType, int code)
{
    switch (dataType) {
    case DNA:
    case RNA:
        return NucleotideCodeChar(code);
    case PROTEIN:
        return AminoAcidCodeChar(code);
    case RESTRICTION:
        return RestrictionCodeChar(code);
    case STANDARD:
        return StandardCodeChar(code);
    default:
        return '?';
    }
}

// The taxon name of position i (from 0) in a name list, or "?".
std::string NameAt(const char *list, int i)
{
    char name[NAME_LIST_ENTRY];
    if (GetNameFromList(list, name, i + 1))
        return "?";
    return name;
}

// The division's current conditional-likelihood row of node p; a tip's row
// is its terminal row and has one copy only.
const float *CurrentCondLikes(const TreeNode *p, int division, int chain)
{
    int bit = 0;
    if (p->index >= numLocalTaxa)
        bit = (p->clSpace[division / 32] >> (division % 32)) & 1;
    return condLikes[chain][p->index] + (size_t)bit * condLikeRowSize + modelInfo[division].condLikeStart;
}

// A node drawn as a tip: one without children, or the root tip of an
// unrooted tree.
bool IsDrawnTip(const TreeNode *p)
{
    return p->left == nullptr || p->index < numLocalTaxa;
}

// Rows and columns of the tree drawing: tips two rows apart in the order of
// the down pass, an interior node half-way between its children; a node's
// column is its level from the root, spread over DIAGRAM_WIDTH columns.
void PlaceNodes(const Tree *t, std::vector<int> *row, std::vector<int> *col)
{
    std::vector<int> level((size_t)t->nNodes * 2, 0);
    int maxLevel = 1;
    for (int i = t->nNodes - 1; i >= 0; i--) {
        const TreeNode *p = t->allDownPass[i];
        if (p->anc != nullptr)
            level[(size_t)p->memoryIndex] = level[(size_t)p->anc->memoryIndex] + 1;
        if (level[(size_t)p->memoryIndex] > maxLevel)
            maxLevel = level[(size_t)p->memoryIndex];
    }
    int nextTipRow = 0;
    for (int i = 0; i < t->nNodes; i++) {
        const TreeNode *p = t->allDownPass[i];
        const size_t k = (size_t)p->memoryIndex;
        if (IsDrawnTip(p)) {
            (*row)[k] = nextTipRow;
            nextTipRow += 2;
        } else if (p->right == nullptr) {   // the root node of a rooted tree
            (*row)[k] = (*row)[(size_t)p->left->memoryIndex];
        } else {
            (*row)[k] = ((*row)[(size_t)p->left->memoryIndex] + (*row)[(size_t)p->right->memoryIndex]) / 2;
        }
        (*col)[k] = level[k] * DIAGRAM_WIDTH / maxLevel;
    }
}

}  // namespace

void PrintTreeDiagram(Tree *t)
{
    // The second state copy of a chain is filled by the first generation.
    if (t == nullptr || t->root == nullptr) {
        LogPrint("%s   (no tree)\n", indent);
        return;
    }
    const size_t slots = (size_t)t->nNodes * 2;
    std::vector<int> row(slots, 0), col(slots, 0);
    PlaceNodes(t, &row, &col);
    int numRows = 1;
    for (int i = 0; i < t->nNodes; i++)
        numRows = std::max(numRows, row[(size_t)t->allDownPass[i]->memoryIndex] + 1);
    std::vector<std::string> lines((size_t)numRows, std::string(DIAGRAM_WIDTH + 1, ' '));

    for (int i = 0; i < t->nNodes; i++) {
        const TreeNode *p = t->allDownPass[i];
        const size_t k = (size_t)p->memoryIndex;
        std::string &line = lines[(size_t)row[k]];
        if (p->anc != nullptr) {
            // The branch from the ancestor's column, and the ancestor's
            // vertical line down to this row.
            const size_t a = (size_t)p->anc->memoryIndex;
            for (int c = col[a]; c < col[k]; c++)
                line[(size_t)c] = '-';
            const int from = std::min(row[a], row[k]), to = std::max(row[a], row[k]);
            for (int r = from + 1; r < to; r++)
                if (lines[(size_t)r][(size_t)col[a]] == ' ')
                    lines[(size_t)r][(size_t)col[a]] = '|';
            line[(size_t)col[a]] = '+';
        }
        line[(size_t)col[k]] = p->left == nullptr ? '-' : '+';
    }
    // The tips carry their numbers and names.
    for (int i = 0; i < t->nNodes; i++) {
        const TreeNode *p = t->allDownPass[i];
        if (!IsDrawnTip(p))
            continue;
        std::string &line = lines[(size_t)row[(size_t)p->memoryIndex]];
        line.resize(line.find_last_not_of(' ') + 1);
        line += " " + std::to_string(p->index + 1) + " (" + p->label + ")";
    }
    for (std::string &line : lines) {
        line.resize(line.find_last_not_of(' ') + 1);
        LogPrint("%s   %s\n", indent, line.c_str());
    }
}

void PrintParamValues(Param *parm, int chain, const char *label)
{
    if (parm == nullptr) {
        LogPrint("%s   %s = NULL\n", indent, label);
    } else {
        const double *v0 = GetParamVals(parm, chain, 0), *v1 = GetParamVals(parm, chain, 1);
        for (int i = 0; i < parm->nValues; i++)
            LogPrint("%s   hyper [%s] = (%lf %lf)\n", indent, label, v0[i], v1[i]);
        const double *s0 = GetParamSubVals(parm, chain, 0), *s1 = GetParamSubVals(parm, chain, 1);
        for (int i = 0; i < parm->nSubValues; i++)
            LogPrint("%s   %s = (%lf %lf)\n", indent, label, s0[i], s1[i]);
    }
    LogPrint("\n\n");
}

void PrintChainState(int chain)
{
    LogPrint("%s   Chain = %d\n", indent, chain);
    LogPrint("%s   numParams = %d\n", indent, numParams);
    LogPrint("%s   numTrees = %d\n", indent, numTrees);
    LogPrint("%s   curState = %d\n", indent, curState[chain]);

    char savedIndent[sizeof indent];
    strcpy(savedIndent, indent);
    if (strlen(indent) + 3 < sizeof indent)
        strcat(indent, "   ");
    for (int d = 0; d < numCurrentDivisions; d++) {
        const ModelInfo *m = &modelInfo[d];
        const struct {
            Param *parm;
            const char *name;
        } shown[] = {{m->tRatio, "tRatio"},
                     {m->revMat, "revMat"},
                     {m->stateFreq, "stateFreq"},
                     {m->omega, "omega"},
                     {m->shape, "shape"},
                     {m->pInvar, "pInvar"},
                     {m->correlation, "correlation"},
                     {m->switchRates, "switchRates"},
                     {m->rateMult, "rateMult"},
                     {m->speciationRates, "speciationRates"},
                     {m->extinctionRates, "extinctionRates"},
                     {m->theta, "theta"}};
        for (const auto &s : shown) {
            char label[40];
            snprintf(label, sizeof label, "%s[%d]", s.name, d);
            PrintParamValues(s.parm, chain, label);
        }
    }
    for (int t = 0; t < numTrees; t++) {
        for (int s = 0; s < 2; s++) {
            LogPrint("%s   Tree %d, state copy %d:\n", indent, t, s);
            PrintTreeDiagram(GetTreeFromIndex(t, chain, s));
            LogPrint("\n");
        }
    }
    strcpy(indent, savedIndent);
}

void PrintCondLikes(int chain, int precision)
{
    for (int d = 0; d < numCurrentDivisions; d++) {
        const ModelInfo *m = &modelInfo[d];
        LogPrint("\nConditional likelihoods for chain %d division %d\n\n", chain, d);
        const Tree *t = GetTree(m->brlens != nullptr ? m->brlens : m->topology, chain, curState[chain]);
        const int n = m->condLikeStop - m->condLikeStart;
        for (int i = 0; i < t->nNodes; i++) {
            const TreeNode *p = t->allDownPass[i];
            // The root node of a rooted tree has no conditional likelihoods.
            if (t->isRooted == 1 && p->anc == nullptr)
                continue;
            const float *cl = CurrentCondLikes(p, d, chain);
            std::string line;
            char value[64];
            snprintf(value, sizeof value, "%4d --", p->index);
            line += value;
            for (int j = 0; j < n; j++) {
                snprintf(value, sizeof value, " %.*f", precision, (double)cl[j]);
                line += value;
            }
            LogPrint("%s\n", line.c_str());
        }
    }
}

void PrintCompressedMatrix()
{
    for (int d = 0; d < numCurrentDivisions; d++) {
        const ModelInfo *m = &modelInfo[d];
        LogPrint("\nCompressed matrix for division %d\n\n", d);
        for (int t = 0; t < numLocalTaxa; t++) {
            std::string line = "   " + NameAt(localTaxonNames, t) + "  ";
            for (int c = m->compMatrixStart; c < m->compMatrixStop; c++)
                line += CodeChar(m->dataType, compMatrix[(size_t)t * compMatrixRowSize + c]);
            LogPrint("%s\n", line.c_str());
        }
        // Per compressed character its weight and states (with the type and
        // the matrix starts of a standard character); per column its
        // character in the matrix (from 0; -1 for a dummy pattern).
        std::string sites = "   No. sites ", chars = "   Orig. char", states = "   No. states",
                    types = "   CharType  ", ti = "   tiIndex   ", bs = "   bsIndex   ";
        char value[32];
        for (int c = m->compCharStart; c < m->compCharStop; c++) {
            snprintf(value, sizeof value, " %4.0f", (double)numSitesOfPat[c]);
            sites += value;
            if (m->nStates != nullptr) {   // standard characters
                const int k = c - m->compCharStart;
                snprintf(value, sizeof value, " %4d", m->nStates[k]);
                states += value;
                snprintf(value, sizeof value, " %4d", m->stdType[k]);
                types += value;
                snprintf(value, sizeof value, " %4d", m->tiIndex[k]);
                ti += value;
                snprintf(value, sizeof value, " %4d", m->bsIndex[k]);
                bs += value;
            } else {
                snprintf(value, sizeof value, " %4d", m->numStates);
                states += value;
            }
        }
        for (int c = m->compMatrixStart; c < m->compMatrixStop; c++) {
            snprintf(value, sizeof value, " %4d", origChar[c]);
            chars += value;
        }
        for (const std::string *line : {&sites, &chars, &states, &types, &ti, &bs})
            LogPrint("%s\n", line->c_str());
        LogPrint("Press return to continue\n");
        std::string answer;
        ReadAnswerLine(&answer);
    }
}

void PrintDataMatrix()
{
    LogPrint("\nData matrix\n\n");
    for (int t = 0; t < numTaxa; t++) {
        std::string line = "   " + NameAt(taxaNames, t) + "  ";
        for (int c = 0; c < numChar; c++)
            line += CodeChar(charInfo[c].charType, matrix[(size_t)t * numChar + c]);
        LogPrint("%s\n", line.c_str());
    }
}

void PrintParsMatrix()
{
    for (int d = 0; d < numCurrentDivisions; d++) {
        const ModelInfo *m = &modelInfo[d];
        // Once the parsimony sets are made, the matrix holds only the
        // divisions that have them.
        if (allocFlags[67] == 1 && m->parsModel != 1 && m->parsSetsNeeded != 1)
            continue;
        LogPrint("\nParsimony (bitset) matrix for division %d\n\n", d);
        const int perChar = m->nParsIntsPerSite > 0 ? m->nParsIntsPerSite : 1;
        const int numChars = (m->parsMatrixStop - m->parsMatrixStart) / perChar;
        for (int c = 0; c < numChars; c++) {
            // One line per character: the set of every taxon, word by word.
            std::string line;
            char value[32];
            snprintf(value, sizeof value, "%4d -- ", c);
            line += value;
            for (int t = 0; t < numLocalTaxa; t++) {
                if (t > 0)
                    line += ' ';
                for (int w = 0; w < perChar; w++) {
                    snprintf(value, sizeof value, "%X",
                             parsMatrix[(size_t)t * parsMatrixRowSize + m->parsMatrixStart + c * perChar + w]);
                    line += value;
                }
            }
            LogPrint("%s\n", line.c_str());
            if (c + 1 == numChars)
                break;
            // Without an answer (the end of the input) the printout goes on.
            LogPrint("Do you want to stop (y/n)?\n");
            std::string answer;
            if (ReadAnswerLine(&answer) && !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y'))
                return;
        }
    }
}

void PrintTermStates()
{
    for (int d = 0; d < numCurrentDivisions; d++) {
        const ModelInfo *m = &modelInfo[d];
        LogPrint("\nTerminal state index matrix for division %d\n\n", d);
        for (int t = 0; t < numLocalTaxa; t++) {
            std::string line = "   " + NameAt(localTaxonNames, t) + " ";
            char value[32];
            for (int c = 0; c < m->numChars; c++) {
                snprintf(value, sizeof value, " %d", termState[(size_t)t * numCompressedChars + m->compCharStart + c]);
                line += value;
            }
            LogPrint("%s\n", line.c_str());
        }
    }
}

void PrintTiProbs(double *p, double *freqs, int n)
{
    LogPrint("\nTransition matrix\n");
    for (int i = 0; i < n; i++) {
        double sum = 0.0;
        std::string line = "   ";
        char value[32];
        for (int j = 0; j < n; j++) {
            snprintf(value, sizeof value, "%1.6lf ", p[i * n + j]);
            line += value;
            sum += p[i * n + j];
        }
        snprintf(value, sizeof value, "-- %1.6lf", sum);
        line += value;
        LogPrint("%s\n", line.c_str());
    }
    LogPrint("\nTime reversibility\n");
    for (int i = 0; i < n; i++) {
        for (int j = i + 1; j < n; j++) {
            const double forward = freqs[i] * p[i * n + j], backward = freqs[j] * p[j * n + i];
            LogPrint("   %4d %4d -- %1.6lf %1.6lf %1.6lf\n", i, j, forward, backward, std::fabs(forward - backward));
        }
    }
    std::string answer;
    ReadAnswerLine(&answer);
}

void JukesCantorTiProbs(double *p, double v)
{
    const double e = std::exp(-4.0 * v / 3.0);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            p[i * 4 + j] = i == j ? 0.25 + 0.75 * e : 0.25 - 0.25 * e;
}
