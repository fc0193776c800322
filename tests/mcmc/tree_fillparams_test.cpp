// The chain trees of a run in process: the set-up road up to the trees on a
// small matrix, with the trees, their sharing and the refined topology
// subtypes inspected before the run memory is released.
#include <gtest/gtest.h>

#include <string>

#include "common/cldrun.h"
#include "likelihood/likelihood.h"
#include "mcmc/mcmc.h"
#include "mcmc/tree_fixture.h"
#include "model/inprocess.h"
#include "model/model.h"

namespace {

// The last block is left open on purpose: RoadToTrees appends its commands there and then writes
// the closing "end;". The partition makes two divisions of six characters, which the tests address
// as modelInfo[0] and modelInfo[1].
const char *kData = "#NEXUS\n"
                    "begin data;\n"
                    "dimensions ntax=6 nchar=12;\n"
                    "format datatype=dna;\n"
                    "matrix\n"
                    "A ACGTACGTACGT\n"
                    "B ACGTACGAACGA\n"
                    "C ACGTTCGAACTA\n"
                    "D ACCTTCGAGCTA\n"
                    "E TCCTTCGAGCTT\n"
                    "F TCCATCGAGGTT\n"
                    ";\n"
                    "end;\n"
                    "begin cladora;\n"
                    "charset first = 1-6;\n"
                    "charset second = 7-12;\n"
                    "partition halves = 2: first, second;\n"
                    "set partition = halves;\n";

// Executes the data with the extra commands, then runs the set-up of mcmc
// up to and including the chain trees; the output of the trees' step.
struct RoadToTrees {
    // Starts as a failure and becomes 0 only if FillTreeParams succeeds, so a test can assert on
    // it first.
    int status = 1;
    std::string out;
    explicit RoadToTrees(const std::string &commands)
    {
        std::string dir = MakeTempDir();
        std::string path = WriteFile(dir, "road.nex", std::string(kData) + commands + "\nend;\n");
        SetDivisions({DNA});
        std::string executed = RunLine("execute " + path + ";");
        // Fatal assertions cannot be used in a constructor, so failures here are only recorded,
        // and the caller has to stop on status.
        EXPECT_NE(executed.find("Successfully read matrix"), std::string::npos) << executed;
        // One run with two chains: the chain count is needed before the set-up calls, and the
        // second chain lets the tests check that trees are found beyond the first.
        chainParams.numRuns = 1;
        chainParams.numChains = 2;
        numLocalChains = 2;
        strcpy(chainParams.startTree, "Random");
        // Both fill functions get the address of this one seed, so the tree draws start from
        // whatever value FillNormalParams leaves in it.
        int seed = 99;
        testing::internal::CaptureStdout();
        // The && stops at the first step that fails, so no later step runs on half-built data. The
        // local counts are taken between the checks and CompressData.
        bool ok = ShowModel() == 0 && InitAminoAcidModels() == 0 && CheckCodonDoubletData() == 0;
        numLocalTaxa = NumNonExcludedTaxa();
        numLocalChar = NumNonExcludedChars();
        ok = ok && CompressData() == 0 && AddDummyChars() == 0 && SetUpStdTypes() == 0 && SetChainParams() == 0 &&
             FillNormalParams(&seed) == 0;
        out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ok) << out;
        // A second capture replaces the set-up output, so out ends up with the text of
        // FillTreeParams alone.
        testing::internal::CaptureStdout();
        status = ok ? FillTreeParams(&seed) : 1;
        out = testing::internal::GetCapturedStdout();
    }
    ~RoadToTrees()
    {
        // This goes first because the flags are read after it: a block it has released and
        // unflagged is then not freed a second time.
        ReleaseRunMemory();
        // The chain parameters and their values, should the run memory not
        // know their release yet.
        if (allocFlags[31] == 1)
            FreeChainParams();
        if (allocFlags[46] == 1)
            FreeParamValues();
        if (allocFlags[65] == 1)
            FreeSympiIndex();
        // Cleared whatever happened before, so the next RoadToTrees does not find these blocks
        // marked as allocated.
        allocFlags[31] = allocFlags[46] = allocFlags[65] = 0;
    }
};

// Returns a pointer into the params array, not a copy, or null when no parameter has the kind.
Param *FirstOfKind(int kind)
{
    for (int i = 0; i < numParams; i++)
        if (params[i].paramType == kind)
            return &params[i];
    return nullptr;
}

TEST(FillTreeParams, UnlinkedBranchLengthsShareOneStartTopology)
{
    RoadToTrees road("unlink brlens=(all);");
    ASSERT_EQ(road.status, 0) << road.out;
    Param *topology = FirstOfKind(P_TOPOLOGY);
    ASSERT_NE(topology, nullptr);
    // Each of the two divisions has its own branch lengths, and each set of branch lengths needs a
    // tree of its own.
    EXPECT_EQ(numTrees, 2);
    EXPECT_EQ(numCalibratedTrees, 0);
    EXPECT_EQ(topology->nSubParams, 2);
    EXPECT_EQ(topology->paramSubtype, TOPOLOGY_NCL_UNIFORM_HETERO);
    // The topology has no separate tree; it shares the tree and tree index of its first
    // subparameter.
    EXPECT_EQ(topology->tree, topology->subParams[0]->tree);
    EXPECT_EQ(topology->treeIndex, topology->subParams[0]->treeIndex);
    for (int c = 0; c < numLocalChains; c++) {
        Tree *a = GetTree(topology->subParams[0], c, 0);
        Tree *b = GetTree(topology->subParams[1], c, 0);
        // Each chain takes 2 * numTrees entries, room for two states. With two trees, chain 1
        // starts at entry 4, and state 0 of the tree with index 1 is entry 5.
        EXPECT_EQ(a, &mcmcTree[2 * c * numTrees + topology->subParams[0]->treeIndex]);
        EXPECT_NE(a, b);
        EXPECT_EQ(treetest::TopologyKey(a), treetest::TopologyKey(b));
        EXPECT_EQ(a->isRooted, 0);
        // An unrooted tree of 6 taxa has 2 * 6 - 2 = 10 nodes.
        EXPECT_EQ(a->nNodes, 10);
        EXPECT_EQ(b->relParts, topology->subParams[1]->relParts);
        // The copy of state 1 has the shape; the loop fills it.
        EXPECT_EQ(GetTree(topology->subParams[0], c, 1)->nNodes, 10);
    }
    // The two chains start from their own draws.
    EXPECT_EQ(allocFlags[47], 1);
}

TEST(FillTreeParams, ParsimonyDivisionReachesTheTopologyTree)
{
    RoadToTrees road("lset applyto=(1) parsmodel=yes;");
    ASSERT_EQ(road.status, 0) << road.out;
    Param *topology = FirstOfKind(P_TOPOLOGY);
    ASSERT_NE(topology, nullptr);
    // The parsimony division has no branch lengths, so its brlens pointer leads to the topology
    // itself. Because the topology shares the tree of the other division's branch lengths, GetTree
    // gives the same tree by either route.
    EXPECT_EQ(modelInfo[0].brlens, topology);
    Param *brlens = modelInfo[1].brlens;
    ASSERT_NE(brlens, nullptr);
    EXPECT_EQ(brlens->paramType, P_BRLENS);
    EXPECT_EQ(topology->subParams[0], brlens);
    EXPECT_EQ(topology->tree, brlens->tree);
    EXPECT_EQ(GetTree(modelInfo[0].brlens, 1, 0), GetTree(brlens, 1, 0));
    // Only one set of branch lengths hangs on the topology here, hence the HOMO subtype and not
    // HETERO as with unlinked lengths.
    EXPECT_EQ(topology->paramSubtype, TOPOLOGY_NCL_UNIFORM_HOMO);
}

TEST(FillTreeParams, ClockTreesAreRootedAndMemoryIsRefusedTwice)
{
    RoadToTrees road("prset brlenspr=clock:uniform;");
    ASSERT_EQ(road.status, 0) << road.out;
    Param *topology = FirstOfKind(P_TOPOLOGY);
    EXPECT_EQ(topology->paramSubtype, TOPOLOGY_CL_UNIFORM_HOMO);
    Tree *t = GetTree(topology, 0, 0);
    EXPECT_EQ(t->isRooted, 1);
    // A rooted tree has 2n nodes, the extra root node included, and n - 1 interior nodes: 12 and 5
    // for six taxa.
    EXPECT_EQ(t->nNodes, 12);
    EXPECT_EQ(t->nIntNodes, 5);
    int seed = 1;
    testing::internal::CaptureStdout();
    // The trees of the road are still allocated, so a second call must refuse and not overwrite
    // them.
    EXPECT_EQ(FillTreeParams(&seed), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   Space for MCMC trees not free in FillTreeParams\n");
}

}  // namespace
