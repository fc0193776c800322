// Tree files for the comparetree tests, written by the same rule as
// tests/summary/comparetree_oracle.py, whose DendroPy distances and split
// counts of them are in tests/summary/comparetree_oracle.txt.
#pragma once

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/cldrun.h"
#include "summary/sumtfiles.h"

namespace comparetreefiles {

// Unrooted topologies as a run writes them; {k} is the length of edge k:
// 0-4 the tips of taxa 1-5, 5 and 6 the inner edges. The first is T1, the
// second T3.
inline const std::vector<std::string> &Unrooted()
{
    static const std::vector<std::string> t = {
        "(1:{0},2:{1},(3:{2},(4:{3},5:{4}):{5}):{6})",
        "(1:{0},(2:{1},3:{2}):{5},(4:{3},5:{4}):{6})",
        "(1:{0},(2:{1},(3:{2},4:{3}):{5}):{6},5:{4})",
        "((1:{0},3:{2}):{5},(2:{1},5:{4}):{6},4:{3})",
    };
    return t;
}
inline const std::vector<std::string> &Rooted()
{
    static const std::vector<std::string> t = {"((1,2),(3,(4,5)))", "(((1,2),3),(4,5))", "((1,(2,3)),(4,5))"};
    return t;
}

inline std::string FillLengths(const std::string &form, const std::vector<double> &lengths)
{
    std::vector<std::string> values;
    for (double x : lengths) {
        char value[32];
        snprintf(value, sizeof(value), "%f", x);
        values.push_back(value);
    }
    return sumtfiles::Fill(form, values);
}

// Trees of the given topologies (0 = T1, 1 = T3) with their fixed lengths:
// T1 = (1:0.1,2:0.2,(3:0.3,(4:0.4,5:0.5):0.05):0.06) and
// T3 = (1:0.1,(2:0.2,3:0.3):0.09,(4:0.4,5:0.5):0.01).
inline std::string FixedFile(const std::vector<int> &topologies)
{
    static const std::vector<double> t1 = {0.1, 0.2, 0.3, 0.4, 0.5, 0.05, 0.06};
    static const std::vector<double> t3 = {0.1, 0.2, 0.3, 0.4, 0.5, 0.09, 0.01};
    std::string text = sumtfiles::Header();
    for (size_t i = 0; i < topologies.size(); i++)
        text += sumtfiles::TreeLine((int)i, FillLengths(Unrooted()[topologies[i]], topologies[i] == 0 ? t1 : t3));
    return text + "end;\n";
}

// n unrooted trees of varied topologies and lengths.
inline std::string VariedFile(int n, int a, int b)
{
    std::string text = sumtfiles::Header();
    for (int k = 0; k < n; k++) {
        int t = (a * k + b + k / 3) % 4;
        std::vector<double> lengths;
        for (int j = 0; j < 7; j++)
            lengths.push_back(((a * k + 7 * j + b) % 19 + 1) / 100.0);
        text += sumtfiles::TreeLine(k, FillLengths(Unrooted()[t], lengths));
    }
    return text + "end;\n";
}

// n rooted trees without lengths.
inline std::string RootedFile(int n, int a, int b)
{
    std::string text = sumtfiles::Header();
    for (int k = 0; k < n; k++)
        text += sumtfiles::TreeLine(k, Rooted()[(a * k + b) % 3]);
    return text + "end;\n";
}

// The files of the oracle, by name.
inline const std::map<std::string, std::string> &OracleFiles()
{
    static const std::map<std::string, std::string> files = {
        {"basic1.t", FixedFile(std::vector<int>(10, 0))}, {"basic2.t", FixedFile(std::vector<int>(10, 1))},
        {"varied1.t", VariedFile(30, 3, 1)},               {"varied2.t", VariedFile(24, 5, 2)},
        {"rooted1.t", RootedFile(20, 1, 0)},               {"rooted2.t", RootedFile(16, 2, 1)},
        {"long1.t", VariedFile(1250, 3, 1)},               {"long2.t", VariedFile(1250, 5, 2)},
    };
    return files;
}

// One case of the oracle: the distances of the pairs (three per pair, or
// the Robinson-Foulds distance alone without lengths) and the split counts
// of the two files.
struct OracleCase {
    std::vector<std::vector<double>> pairs;
    std::map<std::string, std::pair<int, int>> splits;
};

inline OracleCase ReadOracle(const std::string &name)
{
    std::ifstream in(std::string(CLD_SOURCE_DIR) + "/tests/summary/comparetree_oracle.txt");
    OracleCase c;
    std::string line;
    bool inCase = false;
    while (std::getline(in, line)) {
        if (line == "case " + name) {
            inCase = true;
            continue;
        }
        if (!inCase)
            continue;
        if (line == "end")
            break;
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "pair") {
            int i;
            fields >> i;
            std::vector<double> d;
            double x;
            while (fields >> x)
                d.push_back(x);
            c.pairs.push_back(d);
        } else if (kind == "split") {
            std::string part;
            int n1, n2;
            fields >> part >> n1 >> n2;
            c.splits[part] = {n1, n2};
        }
    }
    return c;
}

}  // namespace comparetreefiles
