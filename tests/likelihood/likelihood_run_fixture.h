// The set-up road of mcmc in process, up to the parsimony sets, on a small
// matrix of three divisions (or four taxa), for the likelihood tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "likelihood/likelihood.h"
#include "mcmc/mcmc.h"
#include "model/inprocess.h"
#include "model/model.h"

namespace liketest {

// Eight taxa by 24 characters, cut into three divisions of eight: characters 1-8, 9-16 and 17-24.
// The text stops inside the open cladora block, so that a test's commands can follow it directly;
// the constructor appends the closing "end;".
inline const char *kData = "#NEXUS\n"
                    "begin data;\n"
                    "dimensions ntax=8 nchar=24;\n"
                    "format datatype=dna;\n"
                    "matrix\n"
                    "A ACGTACGTACGTACGTAAGTACGT\n"
                    "B ACGTACGAACGAACGTACGTACGA\n"
                    "C ACGTTCGAACTAACGTTCGAACTA\n"
                    "D ACCTTCGAGCTAACCTTCGAGCTA\n"
                    "E TCCTTCGAGCTTTCCTTCGAGCTT\n"
                    "F TCCATCGAGGTTTCCATCGAGGTT\n"
                    "G TCCATCGTGGTTTCCATRGTGGTT\n"
                    "H TGCATCGTGGATTGCATCGTGNAT\n"
                    ";\n"
                    "end;\n"
                    "begin cladora;\n"
                    "charset one = 1-8;\n"
                    "charset two = 9-16;\n"
                    "charset three = 17-24;\n"
                    "partition thirds = 3: one, two, three;\n"
                    "set partition = thirds;\n";

// Counts the Likelihood calls of every division, passing them on.
inline LikelihoodFn originalSlot[MAX_NUM_DIVS];
inline int slotCalls[MAX_NUM_DIVS];

// Has the signature of LikelihoodFn, so it can sit in the Likelihood slot of a division; the
// division number finds both the counter and the saved function.
inline int CountingLikelihood(TreeNode *p, int division, int chain, double *lnL, int whichSitePats)
{
    slotCalls[division]++;
    // A division whose slot was empty still counts the call and reports 0, so its lnL is left as
    // it was.
    if (originalSlot[division] == nullptr)
        return 0;
    return originalSlot[division](p, division, chain, lnL, whichSitePats);
}

// The set-up road of mcmc in process, up to the parsimony sets, with one
// chain; the commands follow the data.
struct RoadToLikelihood {
    bool ok = false;
    std::string out;
    // Storage behind the global chainId, which points into this vector for the life of the object.
    std::vector<int> ids;
    // Only the value 4 picks the small matrix; any other value gives the eight taxa. The small one
    // defines no partition, so its commands must not rely on "thirds".
    explicit RoadToLikelihood(const std::string &commands, int numTaxaData = 8)
    {
        std::string dir = MakeTempDir();
        std::string data = kData;
        if (numTaxaData == 4)
            data = "#NEXUS\nbegin data;\ndimensions ntax=4 nchar=6;\nformat datatype=dna;\nmatrix\n"
                   "A ACGTAC\nB ACGTTC\nC AGGTTC\nD AGGATC\n;\nend;\nbegin cladora;\n";
        std::string path = WriteFile(dir, "run.nex", data + commands + "\nend;\n");
        SetDivisions({DNA});
        std::string executed = RunLine("execute " + path + ";");
        EXPECT_NE(executed.find("Successfully read matrix"), std::string::npos) << executed;
        chainParams.numRuns = 1;
        chainParams.numChains = 1;
        chainParams.runWithData = 1;
        numLocalChains = 1;
        // Tested after the execute, so "User" survives whether it was set before construction or
        // by the commands; any other setting becomes "Random".
        if (strcmp(chainParams.startTree, "User") != 0)
            strcpy(chainParams.startTree, "Random");
        int seed = 7;
        testing::internal::CaptureStdout();
        // The chain of && runs the steps in order and stops at the first failure, leaving ok false
        // and the messages in out.
        ok = ShowModel() == 0 && InitAminoAcidModels() == 0 && CheckCodonDoubletData() == 0;
        numLocalTaxa = NumNonExcludedTaxa();
        numLocalChar = NumNonExcludedChars();
        ok = ok && CompressData() == 0 && AddDummyChars() == 0 && SetUpStdTypes() == 0 && SetChainParams() == 0 &&
             FillNormalParams(&seed) == 0 && FillTreeParams(&seed) == 0 && SetMoves() == 0 &&
             SetLikeFunctions() == 0 && ReweightCharacters() == 0 && CreateParsMatrix() == 0 &&
             SetupTermState() == 0 && InitTermCondLikes() == 0 && InitInvCondLikes() == 0 &&
             InitChainCondLikes() == 0 && InitParsSets() == 0;
        out = testing::internal::GetCapturedStdout();
        // A failed expectation does not leave the constructor, so the lines below run even then.
        EXPECT_TRUE(ok) << out;
        ids.assign(1, 0);
        chainId = ids.data();
        for (int d = 0; d < numCurrentDivisions; d++) {
            // Saved before the slot is overwritten; in the reverse order CountingLikelihood would
            // call itself without end.
            originalSlot[d] = modelInfo[d].Likelihood;
            modelInfo[d].Likelihood = CountingLikelihood;
            slotCalls[d] = 0;
        }
        MarkScalerNodes();
        MarkAllDivisionsForUpdate();
        MarkChainTreesForUpdate(0);
    }
    ~RoadToLikelihood()
    {
        // ids is destroyed right after this body, so the global must not keep pointing into it.
        chainId = nullptr;
        ReleaseRunMemory();
        // Keeps a "User" setting from reaching the next test.
        strcpy(chainParams.startTree, "Random");
    }
};

} // namespace liketest
