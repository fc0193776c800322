// The consensus and tree-probability test cases: their files (written by
// tests/summary/consensus_oracle.py into tests/data/summary/consensus/),
// DendroPy's answers for them (consensus_oracle.txt), and a small reader of
// the trees that sumt writes, so that topologies are compared as sets of
// clades rather than as strings.
#pragma once

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/cldrun.h"

namespace consensusfiles {

inline std::string CaseData(const std::string &file)
{
    return std::string(CLD_TEST_DATA) + "/summary/consensus/" + file;
}

// A directory with the case's data block (NAME.nex) and tree file (NAME.t).
inline std::string CaseDir(const std::string &name)
{
    // The case's files are copied into a temporary directory because sumt runs there and writes
    // its results, such as NAME.con and NAME.parts, next to them. The tests read those results
    // back from the returned path.
    std::string dir = MakeTempDir();
    WriteFile(dir, name + ".nex", ReadFileText(CaseData(name + ".nex")));
    WriteFile(dir, name + ".t", ReadFileText(CaseData(name + ".t")));
    return dir;
}

// Reads the case's data, runs sumt on its trees with the extra settings and
// quits.
inline CldResult RunSumtCase(const std::string &dir, const std::string &name, const std::string &before = "",
                             const std::string &settings = "")
{
    // The text in before stands between the execute and sumt lines, so it must end with its own
    // newline, as "outgroup Eps\n" does. The settings are joined to the sumt line itself and carry
    // none, as in "ordertaxa=yes".
    return RunCld({}, "execute " + name + ".nex\n" + before + "sumt filename=" + name + " nruns=1 " + settings +
                          "\nquit\n",
                  dir);
}

// Nothing of a sanitizer build's reports on the standard error.
inline int SanitizerReports(const CldResult &r)
{
    // One report can match both words or match several times, so only zero against non-zero means
    // anything here.
    return CountOf(r.err, "Sanitizer") + CountOf(r.err, "runtime error");
}

// The support stays text so that tests can compare the digits exactly as written. It is empty for
// a clade written without a support.
struct Clade {
    std::string prob;       // "%.6f", or the support as written ("0.60")
    double mean = 0.0;
};

// The maps of clades are keyed by partition strings with one character per taxon, "*" for the taxa
// on one side of the split. Character i belongs to taxa[i].
struct OracleCase {
    std::vector<std::string> taxa;               // in matrix order, from the tip lines
    std::map<std::string, Clade> splits, majrule, greedy;
    std::map<std::string, double> tips;
    std::vector<std::pair<int, std::set<std::string>>> topologies;
    std::map<int, int> credible;
};

// An unknown name or an unreadable file gives an empty case rather than an error, so callers
// should check that taxa is not empty before relying on the result.
inline OracleCase Oracle(const std::string &name)
{
    std::ifstream in(std::string(CLD_SOURCE_DIR) + "/tests/summary/consensus_oracle.txt");
    OracleCase c;
    std::string line;
    bool inCase = false;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string kind;
        f >> kind;
        if (kind == "case") {
            std::string n;
            f >> n;
            // A later "case" line of another name switches reading off again. The "end" line is
            // looked at only inside the wanted case, because the lines of other cases are skipped
            // before that test.
            inCase = n == name;
        } else if (!inCase) {
            continue;
        } else if (kind == "end") {
            break;
        } else if (kind == "split" || kind == "majrule" || kind == "greedy") {
            std::string part;
            Clade clade;
            if (kind == "split") {
                int count;
                // The count is read only to step over it to the probability and the mean, which
                // majrule and greedy lines have directly after the partition.
                f >> part >> count >> clade.prob >> clade.mean;
            } else {
                f >> part >> clade.prob >> clade.mean;
            }
            (kind == "split" ? c.splits : kind == "majrule" ? c.majrule : c.greedy)[part] = clade;
        } else if (kind == "tip") {
            std::string taxon;
            double mean;
            f >> taxon >> mean;
            // The order of the tip lines fixes the positions in the partition strings that
            // NewickReader builds, so it must agree with the order used for the partitions in the
            // oracle file.
            c.taxa.push_back(taxon);
            c.tips[taxon] = mean;
        } else if (kind == "topology") {
            int count;
            f >> count;
            std::set<std::string> parts;
            std::string part;
            // The partitions run to the end of the line. A star tree has none and is stored as an
            // empty set.
            while (f >> part)
                parts.insert(part);
            c.topologies.push_back({count, parts});
        } else if (kind == "credible") {
            int x, size;
            f >> x >> size;
            c.credible[x] = size;
        }
    }
    return c;
}

// One tree of a file: its clades as partition strings (over the taxa in
// matrix order, the first taxon "." when unrooted) with the support and the
// length written after them, and the lengths of the tips by name.
struct ReadTree {
    // The root is not entered. Nodes with equal partitions share one entry, the later one winning:
    // unrooted, both clades of ((A,B),(C,D)) become "..**".
    std::map<std::string, Clade> clades;
    std::map<std::string, double> tipLengths;
    std::vector<std::string> tipOrder;           // the tip names as written
    bool ok = false;
};

// A recursive descent over the text with a single cursor, pos_, that only moves forward and is not
// reset, so one reader serves for one call of Read.
class NewickReader {
  public:
    NewickReader(const std::string &text, const std::vector<std::string> &taxa, bool rooted,
                 const std::map<std::string, std::string> &translate)
        : s_(text), taxa_(taxa), rooted_(rooted), translate_(translate)
    {
    }
    ReadTree Read()
    {
        ReadTree tree;
        std::set<std::string> all;
        // Text left over after the root makes the read fail, so the closing ";" must already be
        // gone, as TreeStatements leaves it.
        tree.ok = Node(tree, all, true) && pos_ == s_.size();
        return tree;
    }

  private:
    // Reads taxon names, supports and lengths alike, since all of them end at a delimiter. At a
    // delimiter it returns an empty string and does not move, which is how a missing support is
    // read.
    std::string Name()
    {
        std::string name;
        if (pos_ < s_.size() && s_[pos_] == '\'') {
            pos_++;
            while (pos_ < s_.size()) {
                if (s_[pos_] == '\'') {
                    // A doubled quote inside a quoted name stands for one quote: 'a''b' is read as
                    // a'b.
                    if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
                        name += '\'';
                        pos_ += 2;
                        continue;
                    }
                    pos_++;
                    break;
                }
                name += s_[pos_++];
            }
            return name;
        }
        while (pos_ < s_.size() && std::string(",():;").find(s_[pos_]) == std::string::npos)
            name += s_[pos_++];
        return name;
    }
    std::string Part(const std::set<std::string> &leaves)
    {
        std::string part;
        for (const std::string &t : taxa_)
            part += leaves.count(t) ? '*' : '.';
        // An unrooted split can be named by either side, so the side without the first taxon is
        // chosen. Of five taxa, the first two give "**...", which becomes "..***", the same key as
        // the other three.
        if (!rooted_ && !part.empty() && part[0] == '*')
            for (char &ch : part)
                ch = ch == '*' ? '.' : '*';
        return part;
    }
    bool Node(ReadTree &tree, std::set<std::string> &leaves, bool isRoot)
    {
        if (pos_ < s_.size() && s_[pos_] == '(') {
            pos_++;
            while (true) {
                // Each child collects its tips in its own set, which is then merged into the
                // parent's, so leaves holds exactly the tips below this node when Part is called.
                std::set<std::string> below;
                if (!Node(tree, below, false))
                    return false;
                leaves.insert(below.begin(), below.end());
                if (pos_ < s_.size() && s_[pos_] == ',') {
                    pos_++;
                    continue;
                }
                if (pos_ < s_.size() && s_[pos_] == ')') {
                    pos_++;
                    break;
                }
                return false;
            }
            Clade clade;
            clade.prob = Name();
            if (pos_ < s_.size() && s_[pos_] == ':') {
                pos_++;
                // A colon must be followed by a number: std::stod throws otherwise, and ok is not
                // what reports it.
                clade.mean = std::stod(Name());
            }
            // The root holds every taxon and so splits nothing. Entering it would add one to the
            // clade count that the tests compare.
            if (!isRoot)
                tree.clades[Part(leaves)] = clade;
            return true;
        }
        std::string name = Name();
        // Trees written with numbers get their names here, before the tip enters leaves, because
        // Part looks tips up by the names in taxa_. A name without an entry stays as it is.
        if (translate_.count(name))
            name = translate_.at(name);
        if (name.empty())
            return false;
        leaves.insert(name);
        tree.tipOrder.push_back(name);
        double length = 0.0;
        if (pos_ < s_.size() && s_[pos_] == ':') {
            pos_++;
            length = std::stod(Name());
        }
        tree.tipLengths[name] = length;
        return true;
    }

    std::string s_;
    size_t pos_ = 0;
    std::vector<std::string> taxa_;
    bool rooted_;
    std::map<std::string, std::string> translate_;
};

// The text between " = " and the ";" of the n-th (from 0) tree statement
// of a file, with the comments before the tree left out.
struct TreeStatement {
    std::string name, comment, newick;
};
// Works line by line, so a tree must stand on one line that begins with exactly three blanks and
// "tree ". Other lines, the notes among them, are passed over.
inline std::vector<TreeStatement> TreeStatements(const std::string &text)
{
    std::vector<TreeStatement> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t start = line.find("   tree ");
        if (start != 0)
            continue;
        TreeStatement t;
        // The name begins at column 8, the length of "   tree ", and ends at the next blank or
        // bracket.
        size_t head = line.find_first_of(" [", 8);
        t.name = line.substr(8, head - 8);
        std::string rest = line.substr(head);
        // Comments may stand before and after the equals sign. From "   tree x [c] = [d] (1,2);"
        // the name is "x", the comment " [c] [d]" with its leading blank, and the newick "(1,2)".
        if (rest.rfind(" [", 0) == 0) {
            size_t close = rest.find(']');
            t.comment = rest.substr(0, close + 1);
            rest = rest.substr(close + 1);
        }
        if (rest.rfind(" = ", 0) != 0)
            continue;
        rest = rest.substr(3);
        while (!rest.empty() && rest[0] == '[') {
            // A comment here ends at a bracket followed by a blank, and both are dropped from the
            // rest.
            size_t close = rest.find("] ");
            t.comment += " " + rest.substr(0, close + 1);
            rest = rest.substr(close + 2);
        }
        if (!rest.empty() && rest.back() == ';')
            rest.pop_back();
        t.newick = rest;
        out.push_back(t);
    }
    return out;
}

// The translate table of a ".trprobs" file: number -> name (unquoted).
inline std::map<std::string, std::string> TranslateTable(const std::string &text)
{
    std::map<std::string, std::string> table;
    std::istringstream in(text);
    std::string line;
    bool inTable = false;
    while (std::getline(in, line)) {
        if (line == "   translate") {
            inTable = true;
            continue;
        }
        if (!inTable)
            continue;
        std::istringstream f(line);
        std::string number;
        f >> number;
        std::string rest;
        std::getline(f, rest);
        // Each table line must hold a number, one separator, a name and a final "," or ";". For "
        // 1 Alpha," the rest is " Alpha,": the separator goes here, then the comma is kept in last
        // and removed, leaving "Alpha".
        rest = rest.substr(1);
        char last = rest.back();
        rest.pop_back();
        if (rest.size() >= 2 && rest.front() == '\'') {
            std::string name;
            for (size_t i = 1; i + 1 < rest.size(); i++) {
                name += rest[i];
                // Skips the second of two doubled quotes, so 'a''b' becomes a'b. The loop bounds
                // already leave out the enclosing quotes.
                if (rest[i] == '\'')
                    i++;
            }
            rest = name;
        }
        table[number] = rest;
        // The semicolon closes the table. Stopping here keeps the tree lines that follow from
        // being taken as entries.
        if (last == ';')
            break;
    }
    return table;
}

}  // namespace consensusfiles
