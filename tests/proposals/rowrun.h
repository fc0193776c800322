// A whole mcmc run in process with only some rows of the move-type table
// weighted, as props would weight them, at the experimental user level that
// no command reaches: every other row gets relative probability 0 for the
// run. Reading a matrix sets the table up anew, so the weights, and any
// change a test makes to the rows (tuning values, a proposal wrapped for the
// test), are applied after the file is read; the table, the user level and
// all are put back after the run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "mcmc/mcmc.h"
#include "model/inprocess.h"

// One whole run in process: reads the file made of nexus and a private block
// of the commands, lets edit change the move-type table (or anything else
// set by reading the file), then dispatches "<mcmc> filename=<dir>/r;". The
// table and the user level are put back afterwards. *dirOut is the folder of
// the sample files; the result is what the run printed.
inline std::string RunInProcess(const std::string &nexus, const std::string &commands, const std::string &mcmc,
                                std::string *dirOut, int *status = nullptr, const std::function<void()> &edit = {})
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "d.nex",
              nexus + "begin cladora;\nset autoclose=yes nowarnings=yes autooverwrite=yes;\n" + commands + "\nend;\n");
    SetDivisions({DNA});
    std::string out = RunLine("execute " + dir + "/d.nex;");
    if (numMoveTypes == 0)
        SetUpMoveTypes();
    const int savedLevel = userLevel;
    const std::vector<MoveType> saved(moveTypes, moveTypes + numMoveTypes);
    if (edit)
        edit();
    out += RunLine(mcmc + " filename=" + dir + "/r;", status);
    userLevel = savedLevel;
    std::copy(saved.begin(), saved.end(), moveTypes);
    if (dirOut != nullptr)
        *dirOut = dir;
    return out;
}

// The run of RunInProcess with only the rows weighted, at user level 3:
// "mcmc <options>" with data=no and one chain of one run unless the options
// say otherwise; edit, when given, changes the rows just before the run.
inline std::string RunRows(const std::string &nexus, const std::string &commands, const std::vector<int> &rows,
                           const std::string &options, std::string *dirOut, int *status = nullptr,
                           const std::function<void()> &edit = {})
{
    return RunInProcess(nexus, commands,
                        "mcmc data=no nruns=1 nchains=1 mcmcdiagn=no printfreq=100000000 " + options, dirOut, status,
                        [&] {
                            for (int i = 0; i < numMoveTypes; i++)
                                moveTypes[i].relProposalProb = 0.0;
                            for (int r : rows)
                                moveTypes[r].relProposalProb = 1.0;
                            if (edit)
                                edit();
                            userLevel = 3;
                        });
}
