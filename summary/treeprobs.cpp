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
// (orienting it again would change nothing); and the lowest taxon of each
// oriented partition of one taxon, -1 before it is needed.
std::vector<int> partSizes, partLowest;
// Every taxon's position among the included taxa, -1 for one not included.
std::vector<int> includedPosition;
// Scratch of RebuildFromShape.
std::vector<ConNode *> nodeOfPosition, parentOfTip, lastChildOf;
std::vector<char> hasChild, tipSeen;

void FreeTreeProbsArrays()
{
    free(tempTreeNum);
    free(tempNumOfTree);
    tempTreeNum = tempNumOfTree = nullptr;
    partSizes.clear();
    partLowest.clear();
    FreeConsensusNodes();
}

int Fail()
{
    FreeTreeProbsArrays();
    return 1;
}

int *PartitionAt(int id)
{
    return treePartsFound + (size_t)id * numWordsPerPart;
}

// The number of taxa of partition id (sorted position), orienting it first
// for unrooted trees.
int SizeOfPart(int id, bool rooted)
{
    int &k = partSizes[(size_t)id];
    if (k < 0) {
        if (!rooted)
            OrientConsensusPartition(PartitionAt(id));
        k = CountBits(PartitionAt(id));
    }
    return k;
}

// Rebuilds topology t (rank r) in conNodes by placing its partitions one by
// one below the smallest clade that holds each; the number of used slots
// in *usedSlots. 0, or 1 after a message.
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
        int *partition = PartitionAt(id);
        int k = SizeOfPart(id, rooted);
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

// Whether topology t can be rebuilt from its stored shape in the form of
// the last tree read: a shape was kept, of as many partitions as the
// topologies are read with, and from a tree of that form, one whose
// unrooted form hangs from the consensus outgroup, so that orienting its
// partitions changes none of them.
bool IsShapeUsable(int t, int outgroup)
{
    if (fullTreeNumParts == nullptr || fullTreeNumParts[t] != numTreeParts)
        return false;
    const int rootTaxon = fullTreeRootTaxon[t];
    if (isSumtTreeRooted == 1)
        return rootTaxon == -1;
    return rootTaxon >= 0 && rootTaxon < numTaxa && includedPosition[(size_t)rootTaxon] == outgroup;
}

// Rebuilds topology t in conNodes from its stored shape, in time linear in
// the taxa, into the tree that RebuildTopology makes of it. Placing the
// partitions one by one keeps every child list in one order: the tips
// first, the outgroup before the others in taxon order, then the clades in
// the order they were placed. Each partition's node is thus found from the
// shape, and the lists are filled in that order. 0, or -1 when the stored
// shape does not fit the partitions (RebuildTopology then decides).
int RebuildFromShape(int t, int T, int outgroup, int *usedSlots)
{
    const int m = numTreeParts;
    const size_t slot = 2 * (size_t)numTaxa;
    const int *ids = fullTreePartIds + (size_t)t * slot;
    const int *parents = fullTreeParents + (size_t)t * slot;
    const bool rooted = isSumtTreeRooted == 1;
    const int lastSlot = rooted ? 2 * T - 2 : 2 * T - 3;

    ClearConsensusNodes();
    conRoot = &conNodes[T];
    conRoot->x = T;
    hasChild.assign((size_t)m, 0);
    for (int i = 0; i < m; i++) {
        if (parents[i] >= m)
            return -1;
        if (parents[i] >= 0)
            hasChild[(size_t)parents[i]] = 1;
    }
    // The node of each partition: a tip for one without partitions below
    // it, a new clade for any other but those that add nothing (a single
    // taxon, or all but the outgroup of an unrooted tree), whose partitions
    // below hang from the node above them.
    nodeOfPosition.assign((size_t)m, nullptr);
    int nextSlot = T + 1;
    for (int i = 0; i < m; i++) {
        const int id = partOrigOrder[ids[i]];
        const int k = SizeOfPart(id, rooted);
        if (!hasChild[(size_t)i]) {
            if (k != 1)
                return -1;
            int &j = partLowest[(size_t)id];
            if (j < 0)
                j = FirstTaxonInBits(PartitionAt(id), numWordsPerPart);
            if (j >= T)
                return -1;
            nodeOfPosition[(size_t)i] = &conNodes[j];
        } else if (!((k == T - 1 && !rooted) || k <= 1)) {
            if (nextSlot > lastSlot)
                return -1;
            ConNode *q = &conNodes[nextSlot++];
            q->x = k;
            q->partition = PartitionAt(id);
            nodeOfPosition[(size_t)i] = q;
        }
    }
    auto nodeAbove = [&](int i) {
        int p = parents[i];
        while (p >= 0 && nodeOfPosition[(size_t)p] == nullptr)
            p = parents[p];
        return p < 0 ? conRoot : nodeOfPosition[(size_t)p];
    };

    parentOfTip.assign((size_t)T, conRoot);
    tipSeen.assign((size_t)T, 0);
    for (int i = 0; i < m; i++) {
        if (hasChild[(size_t)i])
            continue;
        const size_t j = (size_t)(nodeOfPosition[(size_t)i] - conNodes);
        if (tipSeen[j])
            return -1;
        tipSeen[j] = 1;
        parentOfTip[j] = nodeAbove(i);
    }
    lastChildOf.assign(slot, nullptr);
    auto hang = [&](ConNode *p, ConNode *child) { AppendConsensusChild(p, child, &lastChildOf[(size_t)(p - conNodes)]); };
    conNodes[outgroup].x = 1;
    hang(parentOfTip[(size_t)outgroup], &conNodes[outgroup]);
    for (int j = 0; j < T; j++) {
        if (j != outgroup) {
            conNodes[j].x = 1;
            hang(parentOfTip[(size_t)j], &conNodes[j]);
        }
    }
    for (int i = 0; i < m; i++)
        if (hasChild[(size_t)i] && nodeOfPosition[(size_t)i] != nullptr)
            hang(nodeAbove(i), nodeOfPosition[(size_t)i]);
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
    SetConsensusMasks(T, outgroup);
    partSizes.assign((size_t)numTreePartsFound, -1);
    partLowest.assign((size_t)numTreePartsFound, -1);
    includedPosition.assign((size_t)numTaxa, -1);
    for (int i = 0, j = 0; i < numTaxa; i++)
        if (sumTaxaFound[i] == 1)
            includedPosition[(size_t)i] = j++;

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
        int rebuilt = IsShapeUsable(t, outgroup) ? RebuildFromShape(t, T, outgroup, &usedSlots) : -1;
        if (rebuilt < 0 && RebuildTopology(r, t, T, outgroup, &usedSlots))
            return Fail();
        // The first rank's tips name the taxa of the translate table; a
        // drawing names them all.
        if (rebuilt == 0 && (r == 0 || sumtParams.showTreeprobs == 1) && LabelConsensusTips(0))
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
