// Checking a sampler against the distribution it should sample: readers of
// the parameter (.p) and tree (.t) sample files, batch means with their
// effective sample size, and Pearson's X^2 of topology counts corrected for
// the autocorrelation of the chain. Kept for every move whose prior is known
// in closed form.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace priorsampling {

// A parameter sample file: the column names of its header and the rows.
struct ParamSamples {
    std::string id;                               // the text between "[ID: " and "]"
    std::vector<std::string> columns;
    std::vector<std::vector<double>> rows;
    // The values of one column; empty when there is no such column.
    std::vector<double> Column(const std::string &name) const;
};
// Reads a .p file of one block; false (with the reason in *error) when a
// line is not whole: every field must end with a tab and every row must
// have as many fields as the header.
bool ReadParamFile(const std::string &path, ParamSamples *samples, std::string *error);

// One sampled tree, its taxa numbered from 1 as in the translate block.
struct SampledTree {
    int gen = 0;
    std::string newick;
    std::vector<unsigned> splits;                 // non-trivial splits, on the side without taxon 1, sorted
    std::vector<double> lengths;                  // every branch length, in the order written
    std::vector<double> interiorLengths;          // those of the interior branches
    double treeLength = 0.0;
};
struct TreeSamples {
    std::string id;
    std::vector<std::string> taxa;                // the translate block, in order
    std::vector<SampledTree> trees;
    bool ended = false;                           // the file ends with "end;"
};
// Reads a .t file; false (with the reason) when it cannot be parsed.
bool ReadTreeFile(const std::string &path, TreeSamples *samples, std::string *error);
// Parses a Newick text with taxon numbers (1 to numTaxa); false when it is
// not one.
bool ParseNumberedNewick(const std::string &text, int numTaxa, SampledTree *tree);

// Batch means of a series: nBatches batches of equal size (the remainder at
// the end is dropped).
struct BatchStats {
    double mean = 0.0;
    double se = 0.0;          // standard error of the mean from the batch means
    double variance = 0.0;    // the sample variance of the series
    double ess = 0.0;         // n x variance / (batch size x variance of the batch means) x ...
};
BatchStats BatchMeans(const std::vector<double> &x, int nBatches = 20);

// Pearson's X^2 of category counts against expected probabilities, divided
// by the variance inflation tau of the chain: the mean over the categories
// of the batch-means variance of the indicator over its independent-sample
// variance (at least 1).
struct ChiSquare {
    double x2 = 0.0;          // the raw statistic
    double tau = 1.0;
    double corrected = 0.0;   // x2 / tau
    int df = 0;
};
ChiSquare CorrectedChiSquare(const std::vector<int> &category, const std::vector<double> &expected,
                             int nBatches = 20);

// The 15 unrooted topologies of 5 taxa, numbered 0 to 14 by their sorted
// split lists; -1 for a tree that is not one of them.
int FiveTaxonTopology(const std::vector<unsigned> &splits);

// Drops the first fraction of a series.
template <class T>
std::vector<T> AfterBurnin(const std::vector<T> &x, double fraction)
{
    size_t skip = (size_t)((double)x.size() * fraction);
    return std::vector<T>(x.begin() + (long)skip, x.end());
}

}  // namespace priorsampling
