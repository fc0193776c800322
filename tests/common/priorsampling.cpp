/*
 * Reads sample files strictly and reduces them to numbers that can be tested against a known
 * distribution. ReadTreeFile passes each tree to ParseNumberedNewick, which turns it into a sorted
 * list of bit masks, one per split; FiveTaxonTopology maps such a list to a category number, and
 * CorrectedChiSquare compares the category counts with their expected shares, using BatchMeans to
 * allow for autocorrelation. The readers stop at the first error with a reason, and the samples
 * may then be partly filled. A split is stored as the side without taxon 1 throughout, which is
 * what makes the lists comparable.
 */
#include "common/priorsampling.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace priorsampling {

std::vector<double> ParamSamples::Column(const std::string &name) const
{
    std::vector<double> out;
    for (size_t c = 0; c < columns.size(); c++) {
        if (columns[c] != name)
            continue;
        // ReadParamFile admits only rows as long as the header, so the index is in range. If a
        // name occurs twice, the first column is returned.
        for (const auto &r : rows)
            out.push_back(r[c]);
        return out;
    }
    return out;
}

namespace {

// The fields of a tab-terminated line; false when it does not end with a tab.
bool SplitTabbed(const std::string &line, std::vector<std::string> *fields)
{
    fields->clear();
    // The closing tab proves that the last field is complete: "a\tb\t" gives two fields, while
    // "a\tb" is refused.
    if (line.empty() || line.back() != '\t')
        return false;
    size_t start = 0;
    for (size_t i = 0; i < line.size(); i++) {
        if (line[i] == '\t') {
            fields->push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    return true;
}

bool ReadId(const std::string &line, std::string *id)
{
    // Searching backwards from position 0 tests the start of the line only. A match also means the
    // line is not empty, so back() may be called. "[ID: 12]" has 8 characters, and the 2 from
    // position 5 are the id.
    if (line.rfind("[ID: ", 0) != 0 || line.back() != ']')
        return false;
    *id = line.substr(5, line.size() - 6);
    return true;
}

}  // namespace

bool ReadParamFile(const std::string &path, ParamSamples *s, std::string *error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // This is tested on the whole text because getline returns a last line without a line end just
    // like a complete one.
    if (text.empty() || text.back() != '\n') {
        *error = "the file does not end with a whole line";
        return false;
    }
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || !ReadId(line, &s->id)) {
        *error = "no [ID: ...] line first";
        return false;
    }
    std::vector<std::string> fields;
    if (!std::getline(lines, line) || !SplitTabbed(line, &fields)) {
        *error = "no tab-terminated header";
        return false;
    }
    s->columns = fields;
    s->rows.clear();
    while (std::getline(lines, line)) {
        if (!SplitTabbed(line, &fields) || fields.size() != s->columns.size()) {
            *error = "row " + std::to_string(s->rows.size() + 1) + " is not whole: " + line;
            return false;
        }
        std::vector<double> row;
        // strtod would also accept "nan", "inf" and "1e-05", so the characters are checked before
        // the conversion.
        for (const std::string &f : fields) {
            // Plain decimals only: digits, a sign and a point.
            if (f.empty() || f.find_first_not_of("-0123456789.") != std::string::npos) {
                *error = "not a plain decimal: " + f;
                return false;
            }
            row.push_back(std::strtod(f.c_str(), nullptr));
        }
        s->rows.push_back(row);
    }
    return true;
}

namespace {

// A recursive descent parser whose cursor pos is shared by all its methods; each leaves it just
// behind what it has read. It holds references to the text and the result, so both must outlive
// it. A set of taxa is a bit mask with taxon 1 in the lowest bit.
struct NewickParser {
    const std::string &t;
    size_t pos = 0;
    int numTaxa;
    SampledTree *tree;
    std::vector<unsigned> clades;

    bool Number(double *v)
    {
        size_t start = pos;
        while (pos < t.size() && (isdigit((unsigned char)t[pos]) || t[pos] == '.' || t[pos] == '-' ||
                                  t[pos] == 'e' || t[pos] == 'E' || t[pos] == '+'))
            pos++;
        if (pos == start)
            return false;
        *v = std::strtod(t.substr(start, pos - start).c_str(), nullptr);
        return true;
    }
    bool Length(bool interior)
    {
        // A length is optional: without a colon nothing is recorded and the parse goes on, so
        // lengths can have fewer entries than the tree has branches.
        if (pos < t.size() && t[pos] == ':') {
            pos++;
            double v;
            if (!Number(&v))
                return false;
            tree->lengths.push_back(v);
            if (interior)
                tree->interiorLengths.push_back(v);
            tree->treeLength += v;
        }
        return true;
    }
    // A subtree; its clade in *mask.
    bool Subtree(unsigned *mask)
    {
        if (pos >= t.size())
            return false;
        if (t[pos] == '(') {
            pos++;
            *mask = 0;
            for (;;) {
                unsigned m;
                if (!Subtree(&m))
                    return false;
                *mask |= m;
                if (pos < t.size() && t[pos] == ',') {
                    pos++;
                    continue;
                }
                if (pos < t.size() && t[pos] == ')') {
                    pos++;
                    break;
                }
                return false;
            }
            // Added once all children are read, so inner clades come before the clades that
            // contain them; the root's clade comes last.
            clades.push_back(*mask);
            return Length(true);
        }
        double v;
        if (!Number(&v))
            return false;
        int taxon = (int)v;
        // The number was read as a double, so the comparison refuses labels such as 2.5. Taxon 3
        // then gets the mask 1 << 2, which is 4.
        if (taxon < 1 || taxon > numTaxa || (double)taxon != v)
            return false;
        *mask = 1u << (taxon - 1);
        return Length(false);
    }
};

}  // namespace

bool ParseNumberedNewick(const std::string &text, int numTaxa, SampledTree *tree)
{
    NewickParser p{text, 0, numTaxa, tree, {}};
    tree->lengths.clear();
    tree->interiorLengths.clear();
    tree->treeLength = 0.0;
    tree->splits.clear();
    unsigned all;
    // The whole text must be used up, so even a closing semicolon makes it fail; ReadTreeFile
    // removes that beforehand.
    if (!p.Subtree(&all) || p.pos != text.size())
        return false;
    // Shifting a 32-bit value by 32 is undefined, so 32 taxa get all ones directly. Five taxa give
    // 32 - 1 = 31.
    const unsigned full = numTaxa >= 32 ? ~0u : (1u << numTaxa) - 1;
    // The root must cover every taxon, so a tree that lacks one is refused.
    if (all != full)
        return false;
    for (unsigned c : p.clades) {
        // A split can be named by either side, so the side with taxon 1 is replaced by its
        // complement: with 5 taxa the clade of 1 and 2, mask 3, becomes 31 & ~3 = 28.
        unsigned s = (c & 1u) ? (full & ~c) : c;
        int size = __builtin_popcount(s);
        // Sides of one taxon, or of all but one, occur in every tree and say nothing about its
        // shape. The root's clade is dropped as well, since its complement is empty.
        if (size >= 2 && size <= numTaxa - 2)
            tree->splits.push_back(s);
    }
    std::sort(tree->splits.begin(), tree->splits.end());
    // A root with two children yields the same split from both: in ((1,2),(3,4,5)) the masks 3 and
    // 28 both become 28. Removing repeats makes the position of the root irrelevant. unique
    // compares neighbours only, hence the sort before it.
    tree->splits.erase(std::unique(tree->splits.begin(), tree->splits.end()), tree->splits.end());
    return true;
}

bool ReadTreeFile(const std::string &path, TreeSamples *s, std::string *error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line))
        lines.push_back(line);
    size_t i = 0;
    if (lines.size() < 4 || lines[0] != "#NEXUS" || !ReadId(lines[1], &s->id) || lines[2] != "begin trees;" ||
        lines[3] != "   translate") {
        *error = "not the tree file header";
        return false;
    }
    s->taxa.clear();
    s->trees.clear();
    s->ended = false;
    for (i = 4; i < lines.size(); i++) {
        const std::string &l = lines[i];
        if (l.size() < 2)
            return *error = "bad translate line", false;
        char last = l.back();
        // The final comma or semicolon is cut off first, as reading the name would otherwise take
        // it in.
        std::istringstream ls(l.substr(0, l.size() - 1));
        int number;
        std::string name;
        ls >> number >> name;
        // Numbers must run 1, 2, 3 without gaps, so that taxon n of a tree is taxa[n - 1].
        if (number != (int)s->taxa.size() + 1)
            return *error = "translate numbers out of order", false;
        s->taxa.push_back(name);
        if (last == ';')
            break;
        if (last != ',')
            return *error = "bad translate line end", false;
    }
    // The increment steps over the last translate line. Reaching the end of the file without
    // "end;" is not an error; ended just stays false.
    for (i++; i < lines.size(); i++) {
        const std::string &l = lines[i];
        if (l == "end;") {
            s->ended = true;
            if (i + 1 != lines.size())
                return *error = "lines after end;", false;
            break;
        }
        const std::string prefix = "   tree rep.";
        size_t eq = l.find(" = ");
        if (l.rfind(prefix, 0) != 0 || eq == std::string::npos || l.back() != ';')
            return *error = "bad tree line: " + l, false;
        SampledTree tr;
        tr.gen = std::atoi(l.substr(prefix.size(), eq - prefix.size()).c_str());
        // Skips the three characters of " = " and leaves out the final semicolon, hence 4 fewer
        // than the characters from eq on.
        tr.newick = l.substr(eq + 3, l.size() - eq - 4);
        if (!ParseNumberedNewick(tr.newick, (int)s->taxa.size(), &tr))
            return *error = "bad Newick: " + tr.newick, false;
        s->trees.push_back(tr);
    }
    return true;
}

BatchStats BatchMeans(const std::vector<double> &x, int nBatches)
{
    BatchStats b;
    // Integer division drops the remainder: 105 values in 20 batches give size 5, and the last 5
    // values are ignored. With fewer than 2 values per batch, all results stay 0. nBatches must be
    // at least 2, because nBatches - 1 is a divisor below.
    const size_t size = x.size() / (size_t)nBatches;
    if (size < 2)
        return b;
    const size_t n = size * (size_t)nBatches;
    double sum = 0.0;
    for (size_t i = 0; i < n; i++)
        sum += x[i];
    b.mean = sum / (double)n;
    double ss = 0.0;
    for (size_t i = 0; i < n; i++)
        ss += (x[i] - b.mean) * (x[i] - b.mean);
    b.variance = ss / (double)(n - 1);
    double bss = 0.0;
    for (int k = 0; k < nBatches; k++) {
        double m = 0.0;
        for (size_t i = 0; i < size; i++)
            m += x[(size_t)k * size + i];
        m /= (double)size;
        bss += (m - b.mean) * (m - b.mean);
    }
    // The means of long batches are almost independent even when neighbouring values are not, so
    // their spread shows the true uncertainty of the overall mean.
    const double varOfBatchMeans = bss / (double)(nBatches - 1);
    b.se = std::sqrt(varOfBatchMeans / (double)nBatches);
    // For independent values se squared is about variance / n, which gives roughly n; positive
    // autocorrelation raises se and lowers the result. A series whose batch means are all equal
    // has se 0 and is given n.
    b.ess = b.se > 0.0 ? b.variance / (b.se * b.se) : (double)n;
    return b;
}

ChiSquare CorrectedChiSquare(const std::vector<int> &category, const std::vector<double> &expected, int nBatches)
{
    ChiSquare c;
    const size_t k = expected.size();
    const size_t n = category.size();
    std::vector<double> counts(k, 0.0);
    // A category outside the range, such as the -1 of FiveTaxonTopology, goes into no count but is
    // still part of n, so the counts then fall short of the expected totals.
    for (int v : category)
        if (v >= 0 && (size_t)v < k)
            counts[(size_t)v] += 1.0;
    for (size_t j = 0; j < k; j++) {
        // Becomes a divisor, so each expected probability must be above 0 and category must not be
        // empty.
        double e = expected[j] * (double)n;
        c.x2 += (counts[j] - e) * (counts[j] - e) / e;
    }
    c.df = (int)k - 1;
    double sumRatio = 0.0;
    int used = 0;
    for (size_t j = 0; j < k; j++) {
        std::vector<double> ind(n);
        // The mean of this 0/1 series is the observed share of category j, so its batch-means
        // error can be set against the error of independent draws, p(1 - p) / n.
        for (size_t i = 0; i < n; i++)
            ind[i] = category[i] == (int)j ? 1.0 : 0.0;
        BatchStats b = BatchMeans(ind, nBatches);
        double naive = expected[j] * (1.0 - expected[j]) / (double)n;
        // An expected probability of 1 has no variance to compare with and is left out of the
        // average.
        if (naive > 0.0) {
            sumRatio += b.se * b.se / naive;
            used++;
        }
    }
    // The lower bound of 1 means the correction can shrink the statistic but never enlarge it.
    // With series too short for batches each se is 0, and the statistic stays as it is.
    c.tau = used > 0 ? std::max(1.0, sumRatio / used) : 1.0;
    c.corrected = c.x2 / c.tau;
    return c;
}

int FiveTaxonTopology(const std::vector<unsigned> &splits)
{
    static std::vector<std::vector<unsigned>> table;
    // Built on the first call and kept for later ones.
    if (table.empty()) {
        std::vector<unsigned> all;     // splits of 5 taxa on the side without taxon 1
        // Of the four taxa other than taxon 1, 6 pairs and 4 triples qualify, which makes 10
        // splits.
        for (unsigned s = 1; s < 32; s++)
            if ((s & 1u) == 0 && (__builtin_popcount(s) == 2 || __builtin_popcount(s) == 3))
                all.push_back(s);
        for (size_t i = 0; i < all.size(); i++)
            for (size_t j = i + 1; j < all.size(); j++) {
                unsigned a = all[i], b = all[j];
                // Two splits fit into one tree when they are disjoint or one contains the other.
                // Masks 6 and 24 share nothing and 6 lies within 14, so both pairs are kept; 6 and
                // 12 share only 4, so that pair is not. This leaves 3 disjoint and 12 nested
                // pairs.
                if ((a & b) == 0 || (a & b) == a || (a & b) == b)
                    table.push_back({std::min(a, b), std::max(a, b)});
            }
        // The sorted order defines the numbers: {6, 14} is 0, {6, 22} is 1 and {6, 24} is 2.
        std::sort(table.begin(), table.end());
    }
    // The comparison is exact, so splits must be sorted, as ParseNumberedNewick leaves them. A
    // tree that is not fully resolved has fewer than two splits and gives -1.
    auto it = std::find(table.begin(), table.end(), splits);
    return it == table.end() ? -1 : (int)(it - table.begin());
}

}  // namespace priorsampling
