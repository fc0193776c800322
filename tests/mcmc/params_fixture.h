// Setting up the chain parameters of a run in process: divisions of given
// data types, model commands, the parameter numbering, and the standard
// characters that the compression of a real run would have classified.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "likelihood/likelihood.h"
#include "mcmc/mcmc.h"
#include "model/inprocess.h"
#include "model/model.h"

// Divisions of these data types with default settings, then the commands
// (each must succeed); the parameter numbering is made afterwards by
// NumberParameters, so that a test can still change settings directly.
inline void SetUpModel(const std::vector<int> &dataTypes, const std::vector<std::string> &commands)
{
    ReleaseRunMemory();
    SetDivisions(dataTypes);
    numTaxa = 0;
    numDefinedConstraints = 0;
    for (int d = 0; d < MAX_NUM_DIVS; d++) {
        modelInfo[d].numChars = 0;
        modelInfo[d].numUncompressedChars = 0;
        modelInfo[d].nStates = nullptr;
        modelInfo[d].stdType = nullptr;
        modelInfo[d].bsIndex = nullptr;
        for (int k = 0; k < NUM_TI_SHAPES; k++)
            modelInfo[d].isTiNeeded[k] = 0;
    }
    for (const std::string &c : commands) {
        int status = 0;
        std::string out = RunLine(c, &status);
        ASSERT_EQ(status, 0) << c << "\n" << out;
    }
}

inline void NumberParameters(int chains = 1)
{
    SetUpLinkTable();
    numLocalChains = chains;
}

// The standard characters of division d as SetUpStdTypes leaves them: their
// numbers of states and types (0 unordered, 1 ordered), bsIndex zero, and the
// needed matrix shapes flagged.
struct StandardChars {
    std::vector<int> nStates, stdType, bsIndex;
};

inline StandardChars standardChars[4];

inline void SetStandardChars(int d, const std::vector<int> &states, const std::vector<int> &types)
{
    StandardChars &s = standardChars[d];
    s.nStates = states;
    s.stdType = types;
    s.bsIndex.assign(states.size(), 0);
    ModelInfo *mi = &modelInfo[d];
    mi->numChars = (int)states.size();
    mi->nStates = s.nStates.data();
    mi->stdType = s.stdType.data();
    mi->bsIndex = s.bsIndex.data();
    for (int k = 0; k < NUM_TI_SHAPES; k++)
        mi->isTiNeeded[k] = 0;
    for (size_t i = 0; i < states.size(); i++) {
        if (types[i] == 0)
            mi->isTiNeeded[states[i] - 2] = 1;
        else if (types[i] == 1)
            mi->isTiNeeded[states[i] + 6] = 1;
    }
}

// The chain parameter of a kind (the first one), or nullptr.
inline const Param *ParamOfKind(int kind)
{
    for (int i = 0; i < numParams; i++)
        if (params[i].paramType == kind && params[i].nRelParts > 0)
            return &params[i];
    return nullptr;
}

inline std::vector<std::string> SplitNames(const char *names)
{
    std::vector<std::string> out;
    std::string s(names);
    if (s.empty())
        return out;
    size_t start = 0;
    for (;;) {
        size_t tab = s.find('\t', start);
        out.push_back(s.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    return out;
}

// The reference values made by make_logprior_table.py, by name.
inline std::map<std::string, double> ReferenceTable()
{
    std::map<std::string, double> table;
    std::ifstream in(std::string(CLD_SOURCE_DIR) + "/tests/mcmc/logprior_table.txt");
    std::string name;
    double value;
    while (in >> name >> value)
        table[name] = value;
    return table;
}
