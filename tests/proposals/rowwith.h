// A whole run of chosen rows, as RunRows makes it, with one row's proposal
// replaced for the run (a test's wrapper around the real move). The row table
// is set up anew whenever a matrix is read, so the replacement is made after
// the file is executed and undone after the run.
#pragma once

#include <string>
#include <vector>

#include "common/cldrun.h"
#include "mcmc/mcmc.h"
#include "model/inprocess.h"

inline std::string RunRowsWith(const std::string &nexus, const std::string &commands, const std::vector<int> &rows,
                               int replacedRow, ProposalFn fn, const std::string &options, int *status)
{
    const std::string dir = MakeTempDir();
    WriteFile(dir, "d.nex",
              nexus + "begin cladora;\nset autoclose=yes nowarnings=yes autooverwrite=yes;\n" + commands + "\nend;\n");
    SetDivisions({DNA});
    std::string out = RunLine("execute " + dir + "/d.nex;");
    const int savedLevel = userLevel;
    std::vector<double> rates;
    for (int i = 0; i < numMoveTypes; i++) {
        rates.push_back(moveTypes[i].relProposalProb);
        moveTypes[i].relProposalProb = 0.0;
    }
    for (int r : rows)
        moveTypes[r].relProposalProb = 1.0;
    const ProposalFn saved = moveTypes[replacedRow].proposalFn;
    moveTypes[replacedRow].proposalFn = fn;
    userLevel = 3;
    out += RunLine("mcmc data=no nruns=1 nchains=1 mcmcdiagn=no printfreq=100000000 " + options + " filename=" +
                       dir + "/r;",
                   status);
    userLevel = savedLevel;
    moveTypes[replacedRow].proposalFn = saved;
    for (int i = 0; i < numMoveTypes; i++)
        moveTypes[i].relProposalProb = rates[(size_t)i];
    return out;
}
