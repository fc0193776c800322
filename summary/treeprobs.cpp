// The tree probabilities of sumt: every distinct topology rebuilt from its
// partitions, the credible sets and the ".trprobs" file.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mcmc/mcmc.h"
#include "summary/summary.h"

namespace {

int *tempTreeNum = nullptr, *tempNumOfTree = nullptr;
// The taxa of each stored partition once it is oriented, -1 before: a
// partition is oriented and counted at the first topology that holds it
// (orienting it again would change nothing).
std::vector<int> partSizes;

void FreeTreeProbsArrays()
{
    free(tempTreeNum);
    free(tempNumOfTree);
    tempTreeNum = tempNumOfTree = nullptr;
    partSizes.clear();
    FreeConsensusNodes();
}

int Fail()
{
    FreeTreeProbsArrays();
    return 1;
}

// Rebuilds topology t (rank r) in conNodes; the number of used slots in
// *usedSlots. 0, or 1 after a message.
int RebuildTopology(int r, int t, int T, int outgroup, int *usedSlots)
{
    if (BuildConsensusStar(T, outgroup, 0))
        return 1;
    const bool rooted = isSumtTreeRooted == 1;
    const int lastSlot = rooted ? 2 * T - 2 : 2 * T - 3;
    int nextSlot = T + 1;
    const int *ids = fullTreePartIds + (size_t)t * 2 * numTaxa;
    for (int i = 0; i < numTreeParts; i++) {
        const int id = partOrigOrder[ids[i]];
        int *partition = treePartsFound + (size_t)id * numWordsPerPart;
        int k = partSizes[(size_t)id];
        if (k < 0) {
            if (!rooted)
                OrientConsensusPartition(partition);
            k = partSizes[(size_t)id] = CountBits(partition);
        }
        if ((k == T - 1 && !rooted) || k <= 1)
            continue;
        ConNode *p;
        int fit = FindConsensusParent(partition, k, &p);
        if (fit == 1) {
            LogPrint("%s   Found an incompatible partition in the tree (1 %d %d)\n", indent, r, t);
            return 1;
        }
        if (fit == 2) {
            LogPrint("%s   Found an incompatible partition in the tree (2)\n", indent);
            return 1;
        }
        if (nextSlot > lastSlot) {
            LogPrint("%s   Too many nodes in tree\n", indent);
            return 1;
        }
        InsertConsensusNode(p, &conNodes[nextSlot++], partition, k);
    }
    *usedSlots = nextSlot;
    return 0;
}

}  // namespace

void WriteTopologyToFile(ConNode *p, FILE *fp)
{
    if (p->anc != nullptr && p->anc->left == p)
        fprintf(fp, "(");
    for (ConNode *q = p->left; q != nullptr; q = q->sib) {
        if (q != p->left)
            fprintf(fp, ",");
        WriteTopologyToFile(q, fp);
    }
    if (p->left == nullptr)
        fprintf(fp, "%d", p->index + 1);
    if (p->anc != nullptr && p->sib == nullptr)
        fprintf(fp, ")");
}

int CalcTreeProbs()
{
    if (sumtParams.calcTrprobs == 0)
        return 0;
    LogPrint("%s   Calculating tree probabilities...\n\n", indent);

    const long long N = (long long)numTreesSampled * sumtParams.numRuns;
    int T = 0;
    for (int i = 0; i < numTaxa; i++)
        if (sumTaxaFound[i] == 1)
            T++;
    if (T < 4) {
        LogPrint("%s   Too few taxa included to show tree probabilities\n", indent);
        return 1;
    }

    const int numTopologies = numFullTreesFound;
    size_t bytes = (size_t)(numTopologies > 0 ? numTopologies : 1) * sizeof(int);
    tempTreeNum = (int *)AllocZeroed(bytes);
    if (tempTreeNum == nullptr) {
        LogPrint("%s   Problem allocating tempTreeNum (%d)\n", indent, (int)bytes);
        return Fail();
    }
    tempNumOfTree = (int *)AllocZeroed(bytes);
    if (tempNumOfTree == nullptr) {
        LogPrint("%s   Problem allocating tempNumOfTree (%d)\n", indent, (int)bytes);
        return Fail();
    }
    for (int i = 0; i < numTopologies; i++) {
        tempTreeNum[i] = i;
        tempNumOfTree[i] = numOfThisFullTree[i];
    }
    if (numTopologies > 1)
        SortInts(tempNumOfTree, tempTreeNum, 0, numTopologies - 1, 1);

    const int outgroup = ConsensusOutgroup();
    if (AllocConsensusNodes())
        return Fail();
    partSizes.assign((size_t)numTreePartsFound, -1);

    // The credible sets compare whole counts: the x % set is the smallest
    // number of the most probable topologies that together hold at least
    // x % of the sampled trees, which a sum of rounded probabilities can
    // miss by one.
    double P = 0.0;
    long long cumulative = 0;
    int below50 = 0, below90 = 0, below95 = 0, below99 = 0, rest = 0;
    const char *rooting = isSumtTreeRooted == 1 ? "[&R]" : "[&U]";
    for (int r = 0; r < numTopologies; r++) {
        const int t = tempTreeNum[r];
        int usedSlots = 0;
        if (RebuildTopology(r, t, T, outgroup, &usedSlots))
            return Fail();

        const double p = tempNumOfTree[r] / (double)N;
        P += p;
        cumulative += tempNumOfTree[r];
        if (100 * cumulative < 50 * N)
            below50++;
        else if (100 * cumulative < 90 * N)
            below90++;
        else if (100 * cumulative < 95 * N)
            below95++;
        else if (100 * cumulative < 99 * N)
            below99++;
        else
            rest++;

        if (sumtParams.showTreeprobs == 1) {
            LogPrint("\n%s   Tree %d (p = %1.3lf, P = %1.3lf):\n\n", indent, r + 1, p, P);
            ShowConTree(stdout, usedSlots, conRoot, 80, 0);
        }

        if (r == 0) {
            FilePrint(fpTrprobs, "[This file contains the trees that were found during the MCMC\n");
            FilePrint(fpTrprobs, "search, sorted by posterior probability. \"p\" indicates the\n");
            FilePrint(fpTrprobs, "posterior probability of the tree whereas \"P\" indicates the\n");
            FilePrint(fpTrprobs, "cumulative posterior probability.]\n\n");
            FilePrint(fpTrprobs, "begin trees;\n");
            FilePrint(fpTrprobs, "   translate\n");
            int j = 0;
            for (int i = 0; i < numTaxa; i++) {
                if (sumTaxaFound[i] != 1)
                    continue;
                j++;
                fprintf(fpTrprobs, "   %2d ", j);
                WriteNexusName(fpTrprobs, conNodes[j - 1].label);
                FilePrint(fpTrprobs, "%s\n", j == T ? ";" : ",");
            }
        }
        FilePrint(fpTrprobs, "   tree tree_%d [p = %1.3lf, P = %1.3lf] = %s [&W %1.6lf] ", r + 1, p, P, rooting, p);
        WriteTopologyToFile(conRoot, fpTrprobs);
        FilePrint(fpTrprobs, ";\n");
    }
    FilePrint(fpTrprobs, "end;\n");

    LogPrint("%s   Credible sets of trees (%d trees sampled):\n", indent,
             below50 + below90 + below95 + below99 + rest);
    if (below50 > 0)
        LogPrint("%s      50 %% credible set contains %d trees\n", indent, below50 + 1);
    if (below50 + below90 > 0)
        LogPrint("%s      90 %% credible set contains %d trees\n", indent, below50 + below90 + 1);
    if (below50 + below90 + below95 > 0)
        LogPrint("%s      95 %% credible set contains %d trees\n", indent, below50 + below90 + below95 + 1);
    LogPrint("%s      99 %% credible set contains %d trees\n", indent, below50 + below90 + below95 + below99 + 1);

    const bool failed = ferror(fpTrprobs) != 0;
    FreeTreeProbsArrays();
    if (failed) {
        LogPrint("%s   Could not write the tree probability file\n", indent);
        return 1;
    }
    return 0;
}
