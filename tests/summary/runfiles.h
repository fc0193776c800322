// The run files of the sumt tests of several runs (tests/data/summary/runs,
// written by tests/summary/sumtruns_oracle.py) and that script's statistics
// of them (tests/summary/sumtruns_oracle.txt).
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/cldrun.h"
#include "summary/sumtfiles.h"

namespace runfiles {

inline std::string Fixture(const std::string &name)
{
    return ReadFileText(std::string(CLD_TEST_DATA) + "/summary/runs/" + name);
}

// A directory with the data block of the five taxa and the files, each a
// name and its text.
inline std::string RunsDir(const std::vector<std::pair<std::string, std::string>> &files)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "data.nex", sumtfiles::DataFile());
    for (const auto &[name, text] : files)
        WriteFile(dir, name, text);
    return dir;
}

// Reads the data, runs the commands and quits; the whole screen. Nothing
// may be left allocated at the quit, and a sanitizer may report nothing.
inline std::string Session(const std::string &dir, const std::string &commands)
{
    CldResult r = RunCld({}, "execute data.nex\n" + commands + "\nquit\n", dir);
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(CountOf(r.out, "has not been freed"), 0) << r.out;
    return r.out;
}

// One row of a partition table over several runs.
struct RunsRow {
    int num = 0;
    double prob = 0, stdev = 0, mean = 0, var = 0;
    std::string psrf;      // "N/A" or the value
    int nruns = 0;
};
using RunsRows = std::map<std::string, RunsRow>;

// The rows of one case of the oracle, keyed by partition string.
inline RunsRows OracleRows(const std::string &name)
{
    std::ifstream in(std::string(CLD_SOURCE_DIR) + "/tests/summary/sumtruns_oracle.txt");
    RunsRows rows;
    std::string line;
    bool inCase = false;
    while (std::getline(in, line)) {
        if (line == "case " + name) {
            inCase = true;
        } else if (inCase && line == "end") {
            break;
        } else if (inCase) {
            std::istringstream fields(line);
            std::string word, part;
            RunsRow row;
            fields >> word >> part >> row.num >> row.prob >> row.stdev >> row.mean >> row.var >> row.psrf >> row.nruns;
            rows[part] = row;
        }
    }
    return rows;
}

// The sampled trees of one case of the oracle, in file order: each tree's
// partitions with their lengths as "%.6f".
inline std::vector<std::map<std::string, std::string>> OracleTrees(const std::string &name)
{
    std::ifstream in(std::string(CLD_SOURCE_DIR) + "/tests/summary/sumtruns_oracle.txt");
    std::vector<std::map<std::string, std::string>> trees;
    std::string line;
    bool inCase = false;
    while (std::getline(in, line)) {
        if (line == "trees " + name) {
            inCase = true;
        } else if (inCase && line == "end") {
            break;
        } else if (inCase) {
            std::istringstream fields(line);
            std::string word, number, entry;
            fields >> word >> number;
            std::map<std::string, std::string> tree;
            while (fields >> entry) {
                size_t eq = entry.find('=');
                tree[entry.substr(0, eq)] = entry.substr(eq + 1);
            }
            trees.push_back(tree);
        }
    }
    return trees;
}

// A ".parts" file of several runs with branch lengths: its lines, its rows
// keyed by partition, and the partitions in the order of their IDs.
struct RunsParts {
    std::vector<std::string> lines;
    RunsRows rows;
    std::vector<std::string> byId;
};
inline RunsParts ReadRunsParts(const std::string &path)
{
    RunsParts f;
    std::istringstream in(ReadFileText(path));
    std::string line;
    bool inRows = false;
    while (std::getline(in, line)) {
        f.lines.push_back(line);
        if (line.rfind("ID\tPART", 0) == 0) {
            inRows = true;
            continue;
        }
        if (!inRows)
            continue;
        std::istringstream fields(line);
        int id;
        std::string part;
        RunsRow row;
        fields >> id >> part >> row.num >> row.prob >> row.stdev >> row.mean >> row.var >> row.psrf >> row.nruns;
        EXPECT_EQ(id, (int)f.byId.size() + 1) << line;
        f.rows[part] = row;
        f.byId.push_back(part);
    }
    return f;
}

// Every oracle row is a row of the file, each column equal to the printed
// decimals: six, three for the PSRF.
inline void ExpectRowsEqual(const RunsRows &expected, const RunsParts &parts)
{
    EXPECT_EQ(parts.rows.size(), expected.size());
    for (const auto &[part, row] : expected) {
        auto found = parts.rows.find(part);
        ASSERT_NE(found, parts.rows.end()) << part;
        const RunsRow &got = found->second;
        EXPECT_EQ(got.num, row.num) << part;
        EXPECT_NEAR(got.prob, row.prob, 1.5e-6) << part;
        EXPECT_NEAR(got.stdev, row.stdev, 1.5e-6) << part;
        EXPECT_NEAR(got.mean, row.mean, 1.5e-6) << part;
        EXPECT_NEAR(got.var, row.var, 1.5e-6) << part;
        if (row.psrf == "N/A" || got.psrf == "N/A")
            EXPECT_EQ(got.psrf, row.psrf) << part;
        else
            EXPECT_NEAR(std::stod(got.psrf), std::stod(row.psrf), 5.01e-4) << part;
        EXPECT_EQ(got.nruns, row.nruns) << part;
    }
}

}  // namespace runfiles
