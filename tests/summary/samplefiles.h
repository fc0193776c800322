// Parameter sample files for the summary tests, written as a run writes them
// (every field ended by a tab, fixed notation), and running cld on them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/cldrun.h"

using SampleRows = std::vector<std::vector<double>>;

// The text of a ".p" file: the run identifier line, the column names and the
// rows; Gen is written with "%d", LnL and TL with "%1.3lf", the others "%lf".
inline std::string SampleFileText(const std::vector<std::string> &names, const SampleRows &rows,
                                  const std::string &eol = "\n")
{
    std::string text = "[ID: 0123456789]" + eol;
    for (const std::string &n : names)
        text += n + "\t";
    text += eol;
    char buffer[64];
    for (const auto &row : rows) {
        for (size_t j = 0; j < row.size(); j++) {
            const std::string &n = j < names.size() ? names[j] : std::string("x");
            if (n == "Gen")
                snprintf(buffer, sizeof(buffer), "%d\t", (int)row[j]);
            else if (n == "LnL" || n.rfind("TL", 0) == 0)
                snprintf(buffer, sizeof(buffer), "%1.3lf\t", row[j]);
            else
                snprintf(buffer, sizeof(buffer), "%lf\t", row[j]);
            text += buffer;
        }
        text += eol;
    }
    return text;
}

// The two runs of five rows of the sump tests (Gen, LnL, TL, alpha).
inline const std::vector<std::string> &TwoRunNames()
{
    static const std::vector<std::string> names = {"Gen", "LnL", "TL", "alpha"};
    return names;
}
inline const SampleRows &RunOneRows()
{
    static const SampleRows rows = {
        {1, -5000, 2, 9}, {10, -100, 2, 1}, {20, -102, 2, 2}, {30, -101, 2, 3}, {40, -103, 2, 4}};
    return rows;
}
inline const SampleRows &RunTwoRows()
{
    static const SampleRows rows = {
        {1, -4000, 2, 9}, {10, -100.5, 2, 3}, {20, -101.5, 2, 4}, {30, -99.5, 2, 5}, {40, -102.5, 2, 6}};
    return rows;
}

// A directory holding s.run1.p and s.run2.p of the two runs.
inline std::string TwoRunDir()
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "s.run1.p", SampleFileText(TwoRunNames(), RunOneRows()));
    WriteFile(dir, "s.run2.p", SampleFileText(TwoRunNames(), RunTwoRows()));
    return dir;
}

// Types the commands at the prompt, then quit; what the program printed.
inline std::string Typed(const std::string &dir, const std::string &commands)
{
    CldResult r = RunCld({}, commands + "\nquit;\n", dir);
    return r.out;
}

// The values that tests/summary/sump_oracle.py computed with numpy.
inline double Oracle(const std::string &key)
{
    static std::map<std::string, double> values;
    if (values.empty()) {
        std::ifstream in(std::string(CLD_SOURCE_DIR) + "/tests/summary/sump_oracle.txt");
        std::string k;
        double v;
        while (in >> k >> v)
            values[k] = v;
    }
    auto it = values.find(key);
    if (it == values.end()) {
        ADD_FAILURE() << "no oracle value " << key;
        return 0.0;
    }
    return it->second;
}
