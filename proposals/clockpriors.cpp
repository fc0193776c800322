// The priors on the node depths of clock trees: the birth-death process with
// species sampling and the coalescent with constant or growing population.
#include "numeric/numeric.h"
#include "proposals/proposals.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// P(t) of the birth-death process with sampling, d = eR - sR.
double BirthDeathP(double t, double sR, double eR, double sF)
{
    return sF * (sR - eR) / (sR * sF + (sR * (1.0 - sF) - eR) * std::exp((eR - sR) * t));
}

}  // namespace

double BirthDeathLnP1(double t, double sR, double eR, double sF)
{
    return (eR - sR) * t + 2.0 * std::log(BirthDeathP(t, sR, eR, sF)) + std::log(1.0 / sF);
}

double BirthDeathLnVt(double t, double sR, double eR, double sF)
{
    return std::log(1.0 - std::exp((eR - sR) * t) * BirthDeathP(t, sR, eR, sF) / sF);
}

int LnBirthDeathPriorPr(Tree *t, double *lnPrior, double sR, double eR, double sF)
{
    double *nt = (double *)AllocZeroed((size_t)(t->nIntNodes > 0 ? t->nIntNodes : 1) * sizeof(double));
    if (nt == nullptr) {
        printf("\n   ERROR: Problem allocating nt\n");
        return 1;
    }

    // The root is the interior node right below the tree's root node; the
    // other interior nodes are timed relative to its depth.
    double rootDepth = 0.0;
    int k = 0;
    for (int i = 0; i < t->nIntNodes; i++) {
        TreeNode *p = t->intDownPass[i];
        if (p->anc != nullptr && p->anc->anc == nullptr)
            rootDepth = p->nodeDepth;
        else
            nt[k++] = p->nodeDepth;
    }
    for (int j = 0; j < k; j++)
        nt[j] /= rootDepth;

    double sum = 0.0;
    if (AreDoublesEqual(sR, eR, 1e-30)) {
        for (int j = 0; j < k; j++)
            sum += std::log(1.0 + sF * eR) - 2.0 * std::log(1.0 + sF * eR * nt[j]);
    } else {
        double d = eR - sR;
        double v = std::log(1.0 - std::exp(d) * BirthDeathP(1.0, sR, eR, sF) / sF);
        sum = k * std::log(sR);
        for (int j = 0; j < k; j++)
            sum += d * nt[j] + std::log(1.0 / sF) + 2.0 * std::log(BirthDeathP(nt[j], sR, eR, sF)) - v;
    }
    *lnPrior = sum;
    free(nt);
    return 0;
}

int LnCoalescencePriorPr(Tree *t, double *lnPrior, double theta, double growth)
{
    double *ct = (double *)AllocZeroed((size_t)(t->nIntNodes > 0 ? t->nIntNodes : 1) * sizeof(double));
    if (ct == nullptr) {
        printf("\n   ERROR: Problem allocating ct\n");
        return 1;
    }

    int numCoalescences = 0;
    for (int i = 0; i < t->nIntNodes; i++) {
        TreeNode *p = t->intDownPass[i];
        if (p->anc != nullptr)
            ct[numCoalescences++] = p->nodeDepth;
    }
    SortDoubleArray(ct, numCoalescences);

    // n lineages at the tips; the interval ending at coalescence j has
    // n - j of them.
    int n = numCoalescences + 1;
    double sum = numCoalescences * std::log(1.0 / theta);
    double previous = 0.0;
    bool constantSize = AreDoublesEqual(growth, 0.0, 1e-6);
    for (int j = 0; j < numCoalescences; j++) {
        double lineages = n - j;
        double pairs = lineages * (lineages - 1.0);
        if (constantSize)
            sum -= pairs * (ct[j] - previous) / theta;
        else
            sum += growth * ct[j] + (std::exp(growth * previous) - std::exp(growth * ct[j])) * pairs / (theta * growth);
        previous = ct[j];
    }
    *lnPrior = sum;
    free(ct);
    return 0;
}
