// One chain of a real run set up in process from a small matrix and model
// commands (the set-up of mcmc up to the moves in use), and the generation
// loop's accept/reject step without data: a move alone then samples the
// prior, whose ratio is the prior ratio times the proposal ratio.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "common/priorsampling.h"
#include "likelihood/likelihood.h"
#include "mcmc/mcmc.h"
#include "model/inprocess.h"
#include "model/model.h"
#include "numeric/numeric.h"
#include "proposals/proposals.h"

struct MoveChain {
    bool ok = false;
    std::string out;

    // The matrix text (a whole NEXUS file up to and without its private
    // block) and the commands of the private block.
    MoveChain(const std::string &data, const std::string &commands, int seed = 99)
    {
        std::string dir = MakeTempDir();
        std::string path = WriteFile(dir, "chain.nex", data + "begin cladora;\n" + commands + "\nend;\n");
        SetDivisions({DNA});
        std::string executed = RunLine("execute " + path + ";");
        if (executed.find("Successfully read matrix") == std::string::npos) {
            out = executed;
            return;
        }
        chainParams.numRuns = 1;
        chainParams.numChains = 1;
        numLocalChains = 1;
        strcpy(chainParams.startTree, "Random");
        testing::internal::CaptureStdout();
        bool good = ShowModel() == 0 && InitAminoAcidModels() == 0 && CheckCodonDoubletData() == 0;
        numLocalTaxa = NumNonExcludedTaxa();
        numLocalChar = NumNonExcludedChars();
        good = good && CompressData() == 0 && AddDummyChars() == 0 && SetUpStdTypes() == 0 &&
               SetChainParams() == 0 && FillNormalParams(&seed) == 0 && FillTreeParams(&seed) == 0 &&
               SetMoves() == 0;
        out = testing::internal::GetCapturedStdout();
        curState[0] = 0;
        ok = good;
    }
    ~MoveChain()
    {
        ReleaseRunMemory();
        if (allocFlags[31] == 1)
            FreeChainParams();
        if (allocFlags[46] == 1)
            FreeParamValues();
        if (allocFlags[65] == 1)
            FreeSympiIndex();
        allocFlags[31] = allocFlags[46] = allocFlags[65] = 0;
    }

    // The first parameter of a kind, or nullptr.
    static Param *OfKind(int kind)
    {
        for (int i = 0; i < numParams; i++)
            if (params[i].paramType == kind)
                return &params[i];
        return nullptr;
    }
    // The move in use of a row's proposal on a parameter, or nullptr.
    static MCMCMove *MoveOf(ProposalFn fn, const Param *p)
    {
        for (int i = 0; i < numMovesInUse; i++)
            if (moves[i].proposalFn == fn && moves[i].parm == p)
                return &moves[i];
        return nullptr;
    }

    // The tuning values of a move: those of the move in use, else those of
    // its row (a row of weight 0 has no move in use).
    static std::vector<double> Tuning(ProposalFn fn, const Param *p)
    {
        if (MCMCMove *m = MoveOf(fn, p))
            return {m->tuningParam[0], m->tuningParam[1]};
        for (int i = 0; i < numMoveTypes; i++)
            if (moveTypes[i].proposalFn == fn)
                return {moveTypes[i].tuningParam[0], moveTypes[i].tuningParam[1]};
        return {0.0, 0.0};
    }

    static double *Values(const Param *p) { return GetParamVals(p, 0, curState[0]); }
    static double *SubValues(const Param *p) { return GetParamSubVals(p, 0, curState[0]); }
    static Tree *CurrentTree(int index = 0) { return GetTreeFromIndex(index, 0, curState[0]); }

    // The loop's copy of the current state into the other copy, and the flip.
    static void CopyAndFlip()
    {
        const int from = curState[0], to = 1 - from;
        memcpy(paramValues + to * paramValsRowSize, paramValues + from * paramValsRowSize,
               sizeof(double) * (size_t)paramValsRowSize);
        for (int t = 0; t < numTrees; t++)
            CopyTreeToTree(GetTreeFromIndex(t, 0, to), GetTreeFromIndex(t, 0, from));
        curState[0] = to;
    }

    // One generation without data: copy and flip, propose, accept with the
    // prior ratio times the proposal ratio or flip back. 1 when accepted.
    static int Step(Param *p, ProposalFn move, const double *tuning, int *seed)
    {
        CopyAndFlip();
        double lnPrior = 0.0, lnProposal = 0.0;
        double mvp[2] = {tuning[0], tuning[1]};
        abortMove = 0;
        EXPECT_EQ(move(p, 0, seed, &lnPrior, &lnProposal, mvp), 0);
        int accepted = 0;
        if (abortMove == 0) {
            double lnR = lnPrior + lnProposal;
            accepted = (lnR >= 0.0 || std::log(RandomNumber(seed)) < lnR) ? 1 : 0;
        }
        if (accepted == 0)
            curState[0] = 1 - curState[0];
        return accepted;
    }
};

// Checks of a sampled series against its analytic mean: within 5 batch-means
// standard errors, with an effective sample size of at least 200 so that a
// stuck chain cannot pass on wide error bars.
inline ::testing::AssertionResult MeanMatches(const std::vector<double> &x, double expected, const char *what,
                                              double minEss = 200.0)
{
    priorsampling::BatchStats b = priorsampling::BatchMeans(x, 20);
    if (b.ess < minEss)
        return ::testing::AssertionFailure() << what << ": ESS " << b.ess << " below " << minEss;
    if (std::fabs(b.mean - expected) > 5.0 * b.se)
        return ::testing::AssertionFailure() << what << ": mean " << b.mean << " expected " << expected << " (SE "
                                             << b.se << ", ESS " << b.ess << ")";
    return ::testing::AssertionSuccess();
}
