// One division of one chain set up by hand for the transition-probability
// members: its ModelInfo record (division 0), its chain parameters with both
// state copies, and the tiProbs and cijks storage of one tree node.
#pragma once

#include "likelihood/likelihood.h"
#include "mcmc/mcmc.h"
#include "numeric/numeric.h"
#include "shell/shell.h"

#include <cstring>
#include <vector>

struct DivisionLayout {
    int dataType = DNA;
    int nucModel = 0;                  // 0 4by4, 1 doublet, 2 codon
    int nst = 6;
    int numModelStates = 4;
    int aaModelId = -1;
    double aaModelValue = -1.0;        // >= 0: the value of an estimated amino-acid model
    std::vector<double> pi;            // state frequencies (sub-values of the frequency parameter)
    int freqSubtype = PI_DIR;
    std::vector<double> exch;          // exchangeabilities
    double kappa = -1.0;               // < 0: no rate-ratio parameter
    std::vector<double> gammaRates;    // empty: no shape parameter
    std::vector<double> omegas;        // codon: the omega values ...
    std::vector<double> omegaWeights;  //   ... and their weights (mixtures)
    double sOn = -1.0, sOff = -1.0;    // < 0: no switching rates
    double pinvar = -1.0;              // < 0: no proportion of invariable sites
    double rateMult = 1.0;
    int numBetaCats = 1;
    int nCijkParts = 1;
    int cijkLength = 0;                // 0: computed for the non-standard divisions
    // Standard characters
    std::vector<int> nStates, stdType, tiIndexes, bsIndexes;
    int isTiNeeded[NUM_TI_SHAPES] = {};
    int tiProbSize = 0;                // floats of the division's part; 0: numTiCats x n x n
};

class DivisionFixture {
  public:
    explicit DivisionFixture(const DivisionLayout &s) : layout(s)
    {
        echoToScreen = 1;
        logToFile = 0;
        indent[0] = '\0';
        numLocalChains = 1;
        numCurrentDivisions = 1;
        curState[0] = 0;

        ModelInfo *m = &modelInfo[0];
        std::memset((void *)m, 0, sizeof(ModelInfo));
        m->dataType = s.dataType;
        m->nucModel = s.nucModel;
        m->nst = s.nst;
        m->aaModelId = s.aaModelId;
        m->numModelStates = s.numModelStates;
        m->numGammaCats = s.gammaRates.empty() ? 1 : (int)s.gammaRates.size();
        m->numOmegaCats = s.omegas.empty() ? 1 : (int)s.omegas.size();
        m->numBetaCats = s.numBetaCats;
        m->numTiCats = m->numGammaCats * m->numOmegaCats * m->numBetaCats;
        m->nCijkParts = s.nCijkParts;
        int n = s.numModelStates;
        m->cijkLength = s.cijkLength > 0 ? s.cijkLength : s.nCijkParts * n * (n * n + 2);
        if (s.dataType == STANDARD)
            m->cijkLength = s.cijkLength;
        m->numChars = (int)s.nStates.size();
        for (int k = 0; k < NUM_TI_SHAPES; k++)
            m->isTiNeeded[k] = s.isTiNeeded[k];
        m->nStates = const_cast<int *>(layout.nStates.data());
        m->stdType = const_cast<int *>(layout.stdType.data());
        m->tiIndex = const_cast<int *>(layout.tiIndexes.data());
        m->bsIndex = const_cast<int *>(layout.bsIndexes.data());
        for (int c = 0; c < MAX_MODEL_CHAINS; c++)
            for (int st = 0; st < 2; st++)
                m->upDateCijk[c][st] = 1;

        // The parameters: values, then sub-values, in one row per state copy.
        params.reserve(9);
        if (!s.pi.empty())
            m->stateFreq = Add(PI_DIR, {}, s.pi, s.freqSubtype);
        if (!s.exch.empty())
            m->revMat = Add(REVMAT_DIR, s.exch, {});
        if (s.kappa >= 0.0)
            m->tRatio = Add(TRATIO_DIR, {s.kappa}, {});
        if (!s.gammaRates.empty())
            m->shape = Add(SHAPE_UNI, {0.5}, s.gammaRates);
        if (!s.omegas.empty())
            m->omega = Add(OMEGA_DIR, s.omegas, s.omegaWeights);
        if (s.sOn >= 0.0)
            m->switchRates = Add(SWITCH_UNI, {s.sOn, s.sOff}, {});
        if (s.pinvar >= 0.0)
            m->pInvar = Add(PINVAR_UNI, {s.pinvar}, {});
        if (s.aaModelValue >= 0.0)
            m->aaModel = Add(AAMODEL_MIX, {s.aaModelValue}, std::vector<double>(10, 0.0));
        m->rateMult = Add(RATEMULT_FIX, {s.rateMult}, {});
        paramValsRowSize = (int)row.size();
        values.assign(2 * row.size(), 0.0);
        std::copy(row.begin(), row.end(), values.begin());
        std::copy(row.begin(), row.end(), values.begin() + row.size());
        for (size_t i = 0; i < params.size(); i++) {
            params[i].values = values.data() + offsets[i];
            params[i].subValues = params[i].values + params[i].nValues;
        }

        // Storage: one node (index 0), two rows; two eigen buffers.
        tiProbRowSize = s.tiProbSize > 0 ? s.tiProbSize : m->numTiCats * n * n;
        m->tiProbStart = 0;
        tiBlock.assign(2 * tiProbRowSize, -7.0f);
        tiRows[0] = tiBlock.data();
        tiProbs = tiRows;
        cijkRowSize = m->cijkLength;
        m->cijkStart = 0;
        cijkBlock.assign(2 * (cijkRowSize > 0 ? cijkRowSize : 1), -7.0);
        cijkRows[0] = cijkBlock.data();
        cijks = cijkRows;

        node = TreeNode{};
        node.index = 0;
        node.length = 0.1;
    }

    ~DivisionFixture()
    {
        tiProbs = nullptr;
        cijks = nullptr;
        std::memset((void *)&modelInfo[0], 0, sizeof(ModelInfo));
    }

    // Runs a member on the node with the given branch length; the current
    // part it wrote (row 0 of the node).
    std::vector<float> Run(int (*member)(TreeNode *, int, int), double length, int *result = nullptr)
    {
        node.length = length;
        int r = member(&node, 0, 0);
        if (result != nullptr)
            *result = r;
        return std::vector<float>(tiBlock.begin(), tiBlock.begin() + tiProbRowSize);
    }

    DivisionLayout layout;
    std::vector<Param> params;
    std::vector<double> values;
    std::vector<float> tiBlock;
    std::vector<double> cijkBlock;
    float *tiRows[1];
    double *cijkRows[1];
    TreeNode node;

  private:
    Param *Add(int subtype, const std::vector<double> &v, const std::vector<double> &sub, int overrideSubtype = 0)
    {
        Param p{};
        p.paramSubtype = overrideSubtype ? overrideSubtype : subtype;
        p.nValues = (int)v.size();
        p.nSubValues = (int)sub.size();
        offsets.push_back((int)row.size());
        row.insert(row.end(), v.begin(), v.end());
        row.insert(row.end(), sub.begin(), sub.end());
        params.push_back(p);
        return &params.back();
    }

    std::vector<double> row;
    std::vector<int> offsets;
};

// The k x k (or n x n) transition matrix of a rate matrix by its eigen
// system, for comparisons with the closed forms.
inline std::vector<float> ByEigenSystem(int n, double **q, double t)
{
    std::vector<double> system(n * n * n + 2 * n);
    CalcEigenSystem(n, q, system.data());
    std::vector<float> p(n * n);
    TiProbsFromEigenSystem(n, system.data(), t, p.data());
    return p;
}
