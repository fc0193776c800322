// Tree files for the sumt tests, written by the same rule as
// tests/summary/sumt_oracle.py, whose DendroPy statistics of them are in
// tests/summary/sumt_oracle.txt.
#pragma once

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/cldrun.h"

namespace sumtfiles {

inline const std::vector<std::string> &TaxonNames()
{
    static const std::vector<std::string> names = {"Alpha", "Beta", "Gamma", "Delta", "Eps"};
    return names;
}

// The data block of the five taxa.
inline std::string DataFile()
{
    std::string text = "#NEXUS\nbegin data;\ndimensions ntax=5 nchar=4;\nformat datatype=dna;\nmatrix\n";
    for (const std::string &name : TaxonNames())
        text += name + " ACGT\n";
    return text + ";\nend;\n";
}

// Four unrooted topologies as a run writes them (root tip last) and in a
// foreign form with a clade as third basal element. %k$ stands for the
// length of edge k: 0-4 the tips of taxa 1-5, 5 and 6 the inner edges.
struct Topology {
    const char *runForm;
    const char *foreignForm;
};
inline const std::vector<Topology> &Unrooted()
{
    static const std::vector<Topology> t = {
        {"(1:{0},((2:{1},3:{2}):{5},4:{3}):{6},5:{4})", "(1:{0},5:{4},((2:{1},3:{2}):{5},4:{3}):{6})"},
        {"((1:{0},2:{1}):{5},(3:{2},4:{3}):{6},5:{4})", "(5:{4},(1:{0},2:{1}):{5},(3:{2},4:{3}):{6})"},
        {"(1:{0},(2:{1},(3:{2},4:{3}):{5}):{6},5:{4})", "(1:{0},5:{4},(2:{1},(3:{2},4:{3}):{5}):{6})"},
        {"(1:{0},(3:{2},(2:{1},5:{4}):{5}):{6},4:{3})", "(1:{0},4:{3},((2:{1},5:{4}):{5},3:{2}):{6})"},
    };
    return t;
}
inline const std::vector<std::string> &Rooted()
{
    static const std::vector<std::string> t = {"((1,2),(3,(4,5)))", "(((1,2),3),(4,5))"};
    return t;
}

// The topology of each position: blocks of the counts read with a stride
// of 37.
inline std::vector<int> MixedOrder(const std::vector<int> &counts)
{
    std::vector<int> blocks;
    for (size_t t = 0; t < counts.size(); t++)
        for (int i = 0; i < counts[t]; i++)
            blocks.push_back((int)t);
    std::vector<int> order;
    for (size_t p = 0; p < blocks.size(); p++)
        order.push_back(blocks[(p * 37) % blocks.size()]);
    return order;
}

inline double Length(int i, int j)
{
    return ((i * 7 + j * 13) % 17 + 1) / 100.0;
}

// A template with its {k} filled by the lengths.
inline std::string Fill(const std::string &form, const std::vector<std::string> &values)
{
    std::string out;
    for (size_t i = 0; i < form.size(); i++) {
        if (form[i] == '{') {
            size_t close = form.find('}', i);
            out += values[std::stoi(form.substr(i + 1, close - i - 1))];
            i = close;
        } else {
            out += form[i];
        }
    }
    return out;
}

// The head of a tree file as a run writes it, up to its translate table.
inline std::string Header()
{
    std::string text = "#NEXUS\n[ID: 1234567890]\nbegin trees;\n   translate\n";
    const auto &names = TaxonNames();
    for (size_t i = 0; i < names.size(); i++) {
        char line[200];
        snprintf(line, sizeof(line), "      %2d %s%s\n", (int)i + 1, names[i].c_str(), i + 1 == names.size() ? ";" : ",");
        text += line;
    }
    return text;
}

inline std::string TreeLine(int i, const std::string &newick)
{
    return "   tree rep." + std::to_string(1 + 10 * i) + " = " + newick + ";\n";
}

// 100 unrooted trees with lengths, 40/30/20/10 of the four topologies.
inline std::string UnrootedFile(bool foreign)
{
    std::string text = Header();
    std::vector<int> order = MixedOrder({40, 30, 20, 10});
    for (size_t i = 0; i < order.size(); i++) {
        std::vector<std::string> lengths;
        for (int j = 0; j < 7; j++) {
            char value[32];
            snprintf(value, sizeof(value), "%f", Length((int)i, j));
            lengths.push_back(value);
        }
        const Topology &t = Unrooted()[order[i]];
        text += TreeLine((int)i, Fill(foreign ? t.foreignForm : t.runForm, lengths));
    }
    return text + "end;\n";
}

// 100 rooted trees without lengths, 60/40 of the two topologies.
inline std::string RootedFile()
{
    std::string text = Header();
    std::vector<int> order = MixedOrder({60, 40});
    for (size_t i = 0; i < order.size(); i++)
        text += TreeLine((int)i, Rooted()[order[i]]);
    return text + "end;\n";
}

// Twelve taxa T1 to T12 and 600 unrooted trees with lengths, each joined
// from the tips by pairs drawn with a linear congruential generator until
// three elements remain: thousands of distinct clades and pairs of clades.
inline std::string ManyCladesDataFile()
{
    std::string text = "#NEXUS\nbegin data;\ndimensions ntax=12 nchar=4;\nformat datatype=dna;\nmatrix\n";
    for (int i = 1; i <= 12; i++)
        text += "T" + std::to_string(i) + " ACGT\n";
    return text + ";\nend;\n";
}

inline std::string ManyCladesFile()
{
    std::string text = "#NEXUS\n[ID: 1234567890]\nbegin trees;\n   translate\n";
    for (int i = 1; i <= 12; i++) {
        char line[64];
        snprintf(line, sizeof(line), "      %2d T%d%s\n", i, i, i == 12 ? ";" : ",");
        text += line;
    }
    unsigned long long x = 20261227;
    for (int i = 0; i < 600; i++) {
        std::vector<std::string> elements;
        for (int t = 1; t <= 12; t++)
            elements.push_back(std::to_string(t));
        int k = 0;
        char value[32];
        while (elements.size() > 3) {
            std::string pair[2];
            for (std::string &e : pair) {
                x = (x * 1103515245ull + 12345ull) % 2147483648ull;
                size_t at = (size_t)(x % elements.size());
                snprintf(value, sizeof(value), ":%f", Length(i, k++));
                e = elements[at] + value;
                elements.erase(elements.begin() + (long)at);
            }
            elements.push_back("(" + pair[0] + "," + pair[1] + ")");
        }
        std::string basal;
        for (const std::string &e : elements) {
            snprintf(value, sizeof(value), ":%f", Length(i, k++));
            basal += (basal.empty() ? "" : ",") + e + value;
        }
        text += TreeLine(i, "(" + basal + ")");
    }
    return text + "end;\n";
}

// One row of a partition table.
struct PartRow {
    int num = 0;
    std::string prob;
    double mean = 0.0, var = 0.0;
};
using PartRows = std::map<std::string, PartRow>;

// The rows of one case of the oracle, keyed by partition string.
inline PartRows OracleRows(const std::string &name)
{
    std::ifstream in(std::string(CLD_SOURCE_DIR) + "/tests/summary/sumt_oracle.txt");
    PartRows rows;
    std::string line;
    bool inCase = false;
    while (std::getline(in, line)) {
        if (line == "case " + name) {
            inCase = true;
        } else if (inCase && line == "end") {
            break;
        } else if (inCase) {
            std::istringstream fields(line);
            std::string part;
            PartRow row;
            fields >> part >> row.num >> row.prob >> row.mean >> row.var;
            rows[part] = row;
        }
    }
    return rows;
}

// The rows of a ".parts" file, keyed by partition string, and their IDs
// in the order of the file.
struct PartsFile {
    std::vector<std::string> lines;     // every line of the file
    PartRows rows;
    std::vector<int> ids;
    std::vector<int> nums;
    bool hasBrlens = false;
};
inline PartsFile ReadParts(const std::string &path)
{
    PartsFile f;
    std::istringstream in(ReadFileText(path));
    std::string line;
    bool inRows = false;
    while (std::getline(in, line)) {
        f.lines.push_back(line);
        if (line.rfind("ID\tPART\tNUM\tPROB", 0) == 0) {
            inRows = true;
            f.hasBrlens = line.find("BRLEN") != std::string::npos;
            continue;
        }
        if (!inRows)
            continue;
        std::istringstream fields(line);
        int id;
        std::string part;
        PartRow row;
        fields >> id >> part >> row.num >> row.prob;
        if (f.hasBrlens)
            fields >> row.mean >> row.var;
        f.rows[part] = row;
        f.ids.push_back(id);
        f.nums.push_back(row.num);
    }
    return f;
}

}  // namespace sumtfiles
