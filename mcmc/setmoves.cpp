// The moves in use of a run: every chain parameter paired with every
// proposal type that applies to it, with their probabilities and counters.
#include "likelihood/likelihood.h"
#include "mcmc/mcmc.h"
#include "numeric/numeric.h"

#include <cstdlib>
#include <cstring>

// Builds the table of moves from which the sampler draws, by crossing the parameters with the move
// types and keeping the pairs with enough weight. SetMoves counts the pairs, allocates the table
// and one shared block of counters, fills both and scales the probabilities to a sum of 1.
// PickMoveByCumProb then draws an index by walking the cumulative probabilities. FreeMoves has to
// run before SetMoves can build a second table.
MCMCMove *moves = nullptr;
int numMovesInUse = 0;

namespace {

constexpr int ALLOC_MOVES = 48;
constexpr double MIN_WEIGHT = 1e-5;     // weights at or below it leave the move out
constexpr int ROW_PARS_ERASER = 32;     // redraws pieces of six terminals and the rest of the tree
constexpr int MIN_TAXA_PARS_ERASER = 7;

int *moveCounts = nullptr;              // nAccepted and nTried of all moves

// Both passes of SetMoves use this test; if they differed, the fill would run past the counted
// entries or leave empty ones.
bool IsInUse(const MoveType *m, const Param *p)
{
    return m->relProposalProb * p->proposalWeight > MIN_WEIGHT;
}

}  // namespace

// Works on a table that was not built as well, since free accepts null. Clearing the flag lets
// SetMoves run again.
void FreeMoves()
{
    free(moves);
    free(moveCounts);
    moves = nullptr;
    moveCounts = nullptr;
    numMovesInUse = 0;
    allocFlags[ALLOC_MOVES] = 0;
}

int SetMoves()
{
    for (int i = 0; i < numParams; i++)
        params[i].proposalWeight = 1.0;

    int count = 0;
    for (int i = 0; i < numParams; i++)
        for (int r = 0; r < NUM_MOVE_TYPES; r++)
            for (int a = 0; a < moveTypes[r].nApplicable; a++)
                if (moveTypes[r].applicableTo[a] == params[i].paramSubtype && IsInUse(&moveTypes[r], &params[i])) {
                    // A tree of fewer taxa holds no piece of six terminals.
                    const Tree *t = params[i].tree;
                    // Takes the extra root node off a rooted tree: 7 taxa give 14 - 6 - 1 = 7 when
                    // rooted and 12 - 5 = 7 when unrooted.
                    const int tips = t != nullptr ? t->nNodes - t->nIntNodes - (t->isRooted == 1 ? 1 : 0) : 0;
                    if (r == ROW_PARS_ERASER && t != nullptr && tips < MIN_TAXA_PARS_ERASER) {
                        LogPrint("%s   The move %s needs at least %d taxa in use; this analysis has %d\n", indent,
                                 moveTypes[r].name, MIN_TAXA_PARS_ERASER, tips);
                        return 1;
                    }
                    count++;
                }

    // The test stands before the allocation, so that a table still in use is not overwritten and
    // leaked.
    if (allocFlags[ALLOC_MOVES] == 1) {
        LogPrint("%s   Space for moves is not free in SetMoves\n", indent);
        return 1;
    }
    if (count == 0) {
        // props can set every weight to 0: the chains would have nothing to do.
        LogPrint("%s   No move has a relative proposal probability above 0; the chains could not move\n", indent);
        return 1;
    }
    moves = (MCMCMove *)AllocZeroed((size_t)count * sizeof(MCMCMove));
    if (moves == nullptr) {
        LogPrint("%s   Problem allocating moves\n", indent);
        return 1;
    }
    moveCounts = (int *)AllocZeroed((size_t)2 * count * numLocalChains * sizeof(int));
    if (moveCounts == nullptr) {
        free(moves);
        moves = nullptr;
        LogPrint("%s   Problem allocating moves\n", indent);
        return 1;
    }
    numMovesInUse = count;
    for (int k = 0; k < count; k++) {
        // Each move has two runs of numLocalChains counters: with 4 chains, move 3 has nAccepted
        // at offset 24 and nTried at 28.
        moves[k].nAccepted = moveCounts + (size_t)2 * k * numLocalChains;
        moves[k].nTried = moveCounts + (size_t)(2 * k + 1) * numLocalChains;
    }
    allocFlags[ALLOC_MOVES] = 1;

    int k = 0;
    double sum = 0.0;
    for (int i = 0; i < numParams; i++) {
        Param *p = &params[i];
        for (int r = 0; r < NUM_MOVE_TYPES; r++) {
            const MoveType *m = &moveTypes[r];
            for (int a = 0; a < m->nApplicable; a++) {
                if (m->applicableTo[a] != p->paramSubtype || !IsInUse(m, p))
                    continue;
                MCMCMove *mv = &moves[k++];
                memcpy(mv->name, m->name, sizeof(mv->name));
                memcpy(mv->shortName, m->shortName, sizeof(mv->shortName));
                mv->proposalFn = m->proposalFn;
                mv->parm = p;
                mv->relProposalProb = m->relProposalProb * p->proposalWeight;
                sum += mv->relProposalProb;
                // Running sum, still unscaled: weights 1 and 3 give 1 and 4, which the scaling
                // turns into 0.25 and 1.
                mv->cumProposalProb = sum;
                mv->tuningParam[0] = m->tuningParam[0];
                mv->tuningParam[1] = m->tuningParam[1];
                if (m->parsimonyBased == 1)
                    for (int d = 0; d < p->nRelParts; d++)
                        modelInfo[p->relParts[d]].parsSetsNeeded = 1;
            }
        }
    }
    // The sum is above 0 here, as count is at least 1 and each weight passed IsInUse.
    double scale = 1.0 / sum;
    for (int j = 0; j < numMovesInUse; j++) {
        moves[j].relProposalProb *= scale;
        moves[j].cumProposalProb *= scale;
    }

    LogPrint("%s   The MCMC sampler will use the following moves:\n", indent);
    LogPrint("%s      With prob.  Chain will change\n", indent);
    for (int j = 0; j < numMovesInUse; j++)
        LogPrint("%s       %6.2f %%   param. %d %s\n", indent, 100.0 * moves[j].relProposalProb,
                 moves[j].parm->index + 1, moves[j].name);
    return 0;
}

int PickMoveByCumProb(int *seed)
{
    double u = RandomNumber(seed);
    for (int j = 0; j < numMovesInUse; j++)
        if (u < moves[j].cumProposalProb)
            return j;
    // Rounding can leave the last cumulative value just below 1, so a draw above it takes the last
    // move.
    return numMovesInUse - 1;
}
