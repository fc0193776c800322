// The rate-matrix builders: the properties every scaled matrix must have,
// the entries against matrices built independently (substitution_reference.txt,
// NumPy), and the special rules of each family.
#include "likelihood/likelihood.h"
#include "numeric/numeric.h"
#include "shell/shell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "likelihood/substitution_reference.h"

namespace {

// Sums to 1 with four different values, so an entry that took the frequency of the wrong state
// would not pass unnoticed.
const double pi4[4] = {0.1, 0.2, 0.3, 0.4};
const double exch6[6] = {0.5, 2.0, 0.8, 1.2, 3.0, 1.0};
// Frequencies of 20 amino acids given by a user.
const double piUser[20] = {0.08, 0.05, 0.04, 0.05, 0.02, 0.04, 0.06, 0.07, 0.02, 0.06,
                           0.09, 0.06, 0.02, 0.04, 0.05, 0.07, 0.06, 0.01, 0.03, 0.08};

// Built on first use and kept for the rest of the run. That matters because Values stores its nucs
// and aminoAcid members, which must stay in place while a builder reads them.
const UniversalCodons &Code()
{
    static UniversalCodons code;
    return code;
}

// Weights 1 to 16 over their sum 136, so state 0 gets 1/136 and state 15 gets 16/136. No two
// doublets share a frequency.
std::vector<double> DoubletFreqs()
{
    std::vector<double> pi(16);
    for (int i = 0; i < 16; i++)
        pi[i] = (i + 1) / 136.0;
    return pi;
}

// Weights run 1 to 7 over and over and are then divided by their sum. With 61 codons there are
// eight full rounds of 28 plus 1+2+3+4+5, so the sum is 239 and codon 0 gets 1/239.
std::vector<double> CodonFreqs()
{
    std::vector<double> pi(Code().n);
    double sum = 0.0;
    // The inner assignment is done first, so sum grows by the weight just stored.
    for (int i = 0; i < Code().n; i++)
        sum += pi[i] = 1.0 + (i % 7);
    for (double &p : pi)
        p /= sum;
    return pi;
}

// One value for each unordered pair of 20 amino acids, 20 * 19 / 2 = 190, running 1 to 11 in turn.
std::vector<double> GtrExchangeabilities()
{
    std::vector<double> r(190);
    for (int k = 0; k < 190; k++)
        r[k] = (k % 11) + 1.0;
    return r;
}

// The common input of the tests; a test changes the fields it cares about afterwards. pi is kept
// as a pointer, so the caller's array must outlive every builder call made with the result.
QMatrixValues Values(int nst, const double *pi)
{
    // Done here so that the doublet table is ready before any builder runs, whichever test comes
    // first or is run alone.
    FillDoubletTable();
    // The braces zero the fields not set below, so isCodonMixture starts as 0 and the codon
    // matrices are scaled unless a test asks otherwise.
    QMatrixValues v{};
    v.nst = nst;
    v.pi = pi;
    v.kappa = 3.0;
    v.exchangeabilities = exch6;
    v.sOn = 0.4;
    v.sOff = 0.9;
    v.senseCodonNucs = Code().nucs;
    v.senseCodonAminoAcid = Code().aminoAcid;
    return v;
}

// A matrix that frees itself.
struct Matrix {
    // Owns q for the length of its scope, so the matrix is also released when a failed ASSERT
    // leaves the test early. Pass m.q on rather than copying the object, since each copy would
    // free the same q.
    int n;
    double **q;
    explicit Matrix(int size) : n(size), q(AllocateSquareDoubleMatrix(size)) {}
    ~Matrix() { FreeSquareDoubleMatrix(q); }
};

// Fills the amino acid tables once per process. If the set-up fails, the ASSERT leaves only this
// function and done stays false, so the next case tries again.
void FillTables()
{
    static bool done = false;
    if (!done) {
        echoToScreen = 1;
        logToFile = 0;
        ASSERT_EQ(InitAminoAcidModels(), 0);
        done = true;
    }
}

// One builder case: its matrix and the stationary frequencies of the
// process (for covarion models those of the on and off classes together).
struct BuilderCase {
    // Used for more than display: it becomes the suffix of the test name, so it must be unique and
    // alphanumeric, and the property test recognises four-state covarion cases by its leading
    // "Covarion".
    std::string name;
    int n;
    // Writes the n by n matrix into q and the n frequencies into stationary. It runs inside the
    // test, long after the list was made.
    std::function<void(double **q, std::vector<double> *stationary)> build;
};

// Found by the test library when it prints a parameter, so that a failure shows the name and not
// raw bytes.
void PrintTo(const BuilderCase &c, std::ostream *os) { *os << c.name; }

// The stationary frequencies of a covarion process: pi of the observed
// states times the share of each class.
std::vector<double> CovarionStationary(const double *pi, int h, double sOn, double sOff)
{
    std::vector<double> s(2 * h);
    // The share of the on class, which fills the first h states. With sOn 0.4 and sOff 0.9 it is
    // 0.4 / 1.3 = 0.308, so a state of frequency 0.1 has 0.031 while on and 0.069 while off. The
    // flows between the classes then balance: 0.308 * 0.9 = 0.692 * 0.4.
    double p = sOn / (sOn + sOff);
    for (int i = 0; i < h; i++) {
        s[i] = pi[i] * p;
        s[h + i] = pi[i] * (1.0 - p);
    }
    return s;
}

// The lambdas capture nst, model and ordered by value, because the loops are over by the time a
// test calls them. Arrays they point Values at are either static or local to the call.
std::vector<BuilderCase> BuilderCases()
{
    std::vector<BuilderCase> cases;
    for (int nst : {1, 2, 6, 203}) {
        std::string suffix = "Nst" + std::to_string(nst);
        // Only nst 6 and 203 are tried on the plain four-state matrix; nst 1 and 2 reach the
        // builder through the three families below.
        if (nst >= 6)
            cases.push_back({"FourState" + suffix, 4, [nst](double **q, std::vector<double> *s) {
                                 QMatrixValues v = Values(nst, pi4);
                                 // These receive the nonsynonymous and synonymous flows. The call
                                 // needs somewhere to put them, but only the codon mixture test
                                 // looks at them.
                                 double a, b;
                                 NucleotideQMatrix(q, 4, v, 1.0, &a, &b);
                                 s->assign(pi4, pi4 + 4);
                             }});
        cases.push_back({"Covarion" + suffix, 8, [nst](double **q, std::vector<double> *s) {
                             QMatrixValues v = Values(nst, pi4);
                             double a, b;
                             NucleotideQMatrix(q, 8, v, 1.0, &a, &b);
                             *s = CovarionStationary(pi4, 4, v.sOn, v.sOff);
                         }});
        cases.push_back({"Doublet" + suffix, 16, [nst](double **q, std::vector<double> *s) {
                             std::vector<double> pi = DoubletFreqs();
                             QMatrixValues v = Values(nst, pi.data());
                             double a, b;
                             NucleotideQMatrix(q, 16, v, 1.0, &a, &b);
                             *s = pi;
                         }});
        cases.push_back({"Codon" + suffix, Code().n, [nst](double **q, std::vector<double> *s) {
                             std::vector<double> pi = CodonFreqs();
                             QMatrixValues v = Values(nst, pi.data());
                             double a, b;
                             // The fourth argument is omega for codons, while the other families
                             // take it as the category rate. The mean rate is therefore still 1
                             // with 0.3 here, whereas the others need 1.0 for that.
                             NucleotideQMatrix(q, Code().n, v, 0.3, &a, &b);
                             *s = pi;
                         }});
    }
    // The position in this list is the aaModelId passed to the builder, so the order must not
    // change.
    static const char *aaNames[12] = {"Poisson", "Jones", "Dayhoff", "Mtrev", "Mtmam", "Wag",
                                      "Rtrev", "Cprev", "Vt", "Blosum", "Equalin", "Gtr"};
    for (int model = 0; model < 12; model++) {
        // 40 states means a covarion process: 20 amino acids in the on class, then the same 20 in
        // the off class.
        for (int n : {20, 40}) {
            cases.push_back({std::string(aaNames[model]) + std::to_string(n), n,
                             [model, n](double **q, std::vector<double> *s) {
                                 // Must come before the builder and before aaModelTables is read
                                 // for the expected frequencies below.
                                 FillTables();
                                 static std::vector<double> r = GtrExchangeabilities();
                                 QMatrixValues v = Values(6, piUser);
                                 v.aaModelId = model;
                                 v.exchangeabilities = r.data();
                                 // A failure leaves only this lambda, with s still empty; the size
                                 // check in the property test then stops the case.
                                 ASSERT_EQ(AminoAcidQMatrix(q, n, v, 1.0), 0);
                                 std::vector<double> pi(20, 0.05);
                                 // Where the frequencies come from depends on the model: equal for
                                 // 0, the model's own table for 1 to 9, and the user's for 10 and
                                 // 11. The piUser in v must have no effect on the first ten.
                                 if (model >= 1 && model <= 9)
                                     pi.assign(aaModelTables[model].pi, aaModelTables[model].pi + 20);
                                 else if (model >= 10)
                                     pi.assign(piUser, piUser + 20);
                                 *s = (n == 20) ? pi : CovarionStationary(pi.data(), 20, v.sOn, v.sOff);
                             }});
        }
    }
    for (int ordered : {0, 1}) {
        cases.push_back({ordered ? "StandardOrdered5" : "StandardUnordered5", 5,
                         [ordered](double **q, std::vector<double> *s) {
                             static const double pi[5] = {0.3, 0.1, 0.2, 0.25, 0.15};
                             BuildStandardQMatrix(q, 5, pi, ordered);
                             s->assign(pi, pi + 5);
                         }});
    }
    return cases;
}

class BuilderProperties : public testing::TestWithParam<BuilderCase> {};

// Every row sums to 0, the process is reversible with the model's
// frequencies, and the mean rate is 1 (covarion: the mean rate of the
// changes of the observed state, over the on class, is 1).
TEST_P(BuilderProperties, RowsSumToZeroReversibleMeanRateOne)
{
    const BuilderCase &c = GetParam();
    Matrix m(c.n);
    std::vector<double> s;
    c.build(m.q, &s);
    ASSERT_EQ((int)s.size(), c.n);
    // The number of states in which the observed state can change: the on class for covarion
    // cases, all states otherwise.
    int h = (c.name.find("Covarion") == 0 || c.n == 40) ? c.n / 2 : c.n;
    double meanRate = 0.0;
    for (int i = 0; i < c.n; i++) {
        double row = 0.0;
        for (int j = 0; j < c.n; j++) {
            row += m.q[i][j];
            // Detailed balance: the flow from i to j equals the flow back. For covarion cases this
            // also covers the switching entries between the classes.
            EXPECT_NEAR(s[i] * m.q[i][j], s[j] * m.q[j][i], 1e-13) << i << " " << j;
            // Switching is left out of the mean. As s already holds the share of the on class,
            // 0.308 here, the on rates must be 1 / 0.308 = 3.25 times those of the same model
            // without switching for the sum to reach 1.
            if (i != j && i < h && j < h)
                meanRate += s[i] * m.q[i][j];
        }
        EXPECT_NEAR(row, 0.0, 1e-12) << "row " << i;
    }
    EXPECT_NEAR(meanRate, 1.0, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(AllFamilies, BuilderProperties, testing::ValuesIn(BuilderCases()),
                         [](const testing::TestParamInfo<BuilderCase> &info) { return info.param.name; });

// The entries against the independent construction.
struct ReferenceCase {
    // With " Q" added, this is the key of the expected matrix in the reference table.
    std::string name;
    int n;
    std::function<void(double **q)> build;
};

void PrintTo(const ReferenceCase &c, std::ostream *os) { *os << c.name; }

// Each case must use the very settings its reference matrix was made with, so changing a kappa, a
// rate or a switching value here calls for a new table entry. Several differ from the defaults of
// Values on purpose of coverage: rates of 1.6, 0.7 and 1.3 show that the category rate reaches the
// matrix.
std::vector<ReferenceCase> ReferenceCases()
{
    return {
        {"gtr4", 4, [](double **q) {
             double a, b;
             NucleotideQMatrix(q, 4, Values(6, pi4), 1.0, &a, &b);
         }},
        {"covarion8", 8, [](double **q) {
             double a, b;
             NucleotideQMatrix(q, 8, Values(2, pi4), 1.6, &a, &b);
         }},
        {"doublet16", 16, [](double **q) {
             std::vector<double> pi = DoubletFreqs();
             double a, b;
             NucleotideQMatrix(q, 16, Values(6, pi.data()), 1.0, &a, &b);
         }},
        {"codon61", 61, [](double **q) {
             std::vector<double> pi = CodonFreqs();
             QMatrixValues v = Values(2, pi.data());
             v.kappa = 2.0;
             double a, b;
             NucleotideQMatrix(q, 61, v, 0.3, &a, &b);
         }},
        {"wag20", 20, [](double **q) {
             FillTables();
             QMatrixValues v = Values(6, piUser);
             v.aaModelId = 5;
             AminoAcidQMatrix(q, 20, v, 1.0);
         }},
        {"jones40", 40, [](double **q) {
             FillTables();
             QMatrixValues v = Values(6, piUser);
             v.aaModelId = 1;
             // The on class has a share of 0.6 / 0.8 = 0.75 here, against 0.308 with the default
             // switching rates.
             v.sOn = 0.6;
             v.sOff = 0.2;
             AminoAcidQMatrix(q, 40, v, 0.7);
         }},
        {"gtr20", 20, [](double **q) {
             std::vector<double> r = GtrExchangeabilities();
             QMatrixValues v = Values(6, piUser);
             v.aaModelId = 11;
             v.exchangeabilities = r.data();
             AminoAcidQMatrix(q, 20, v, 1.0);
         }},
        {"equalin20", 20, [](double **q) {
             QMatrixValues v = Values(6, piUser);
             v.aaModelId = 10;
             AminoAcidQMatrix(q, 20, v, 1.0);
         }},
        {"poisson40", 40, [](double **q) {
             QMatrixValues v = Values(6, piUser);
             v.aaModelId = 0;
             v.sOn = 0.6;
             v.sOff = 0.2;
             AminoAcidQMatrix(q, 40, v, 1.3);
         }},
        {"ordered4", 4, [](double **q) { BuildStandardQMatrix(q, 4, pi4, 1); }},
        {"unordered5", 5, [](double **q) {
             static const double pi[5] = {0.3, 0.1, 0.2, 0.25, 0.15};
             BuildStandardQMatrix(q, 5, pi, 0);
         }},
    };
}

class BuilderReference : public testing::TestWithParam<ReferenceCase> {};

TEST_P(BuilderReference, EntriesEqualTheIndependentMatrix)
{
    const ReferenceCase &c = GetParam();
    // The codon case has 61 written in as its size, so the code table must agree before anything
    // is built.
    ASSERT_EQ(Code().n, 61);
    std::vector<double> expected = Reference(c.name + " Q");
    // Checked before the indexing below, which reads the table row by row: entry (2, 3) of a
    // four-state matrix is element 2 * 4 + 3 = 11.
    ASSERT_EQ((int)expected.size(), c.n * c.n);
    Matrix m(c.n);
    c.build(m.q);
    for (int i = 0; i < c.n; i++)
        for (int j = 0; j < c.n; j++)
            EXPECT_NEAR(m.q[i][j], expected[i * c.n + j], 1e-11 * (1.0 + std::fabs(expected[i * c.n + j])))
                << i << " " << j;
}

INSTANTIATE_TEST_SUITE_P(Families, BuilderReference, testing::ValuesIn(ReferenceCases()),
                         [](const testing::TestParamInfo<ReferenceCase> &info) { return info.param.name; });

// Each change has the raw rate 0.7 * 0.25 = 0.175, a row sums to 0.525, and so does the mean rate.
// Dividing by it gives 1/3, whatever the common exchangeability is.
TEST(RateMatrix, EqualFrequenciesAndExchangeabilitiesGiveOneThird)
{
    const double pi[4] = {0.25, 0.25, 0.25, 0.25};
    const double r[6] = {0.7, 0.7, 0.7, 0.7, 0.7, 0.7};
    QMatrixValues v = Values(6, pi);
    v.exchangeabilities = r;
    Matrix m(4);
    double a, b;
    NucleotideQMatrix(m.q, 4, v, 1.0, &a, &b);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_NEAR(m.q[i][j], i == j ? -1.0 : 1.0 / 3.0, 1e-15);
}

TEST(RateMatrix, CovarionSwitchingEntriesAreNotScaled)
{
    for (double rateValue : {1.0, 2.5}) {
        QMatrixValues v = Values(6, pi4);
        Matrix m(8);
        double a, b;
        NucleotideQMatrix(m.q, 8, v, rateValue, &a, &b);
        for (int i = 0; i < 4; i++) {
            // Leaving the on class happens at sOff and entering it at sOn, for either category
            // rate. The comparison is exact because these entries take no part in the scaling.
            EXPECT_EQ(m.q[i][i + 4], 0.9);
            EXPECT_EQ(m.q[i + 4][i], 0.4);
            // Switching on is the only way out of an off state, so its diagonal is just minus sOn.
            EXPECT_EQ(m.q[i + 4][i + 4], -0.4);
            for (int j = 0; j < 4; j++)
                if (j != i) {
                    EXPECT_EQ(m.q[i + 4][j + 4], 0.0);
                }
        }
        // the rates of the on class grow with the category rate
        Matrix one(8);
        NucleotideQMatrix(one.q, 8, v, 1.0, &a, &b);
        EXPECT_NEAR(m.q[0][1], rateValue * one.q[0][1], 1e-15);
    }
}

// The frequency parameter of a covarion division may have a slot for each
// of the states of both classes; only the observed states' frequencies,
// relative to their sum, enter the matrix.
TEST(RateMatrix, CovarionUsesTheFrequenciesOfTheObservedStates)
{
    const double quarter[4] = {0.25, 0.25, 0.25, 0.25};
    // The first four sum to 0.5, and 0.125 / 0.5 = 0.25 gives back the frequencies of quarter.
    const double eighth[8] = {0.125, 0.125, 0.125, 0.125, 0.125, 0.125, 0.125, 0.125};
    Matrix expected(8), got(8);
    double a, b;
    NucleotideQMatrix(expected.q, 8, Values(6, quarter), 1.0, &a, &b);
    NucleotideQMatrix(got.q, 8, Values(6, eighth), 1.0, &a, &b);
    for (int i = 0; i < 8; i++)
        for (int j = 0; j < 8; j++)
            EXPECT_NEAR(got.q[i][j], expected.q[i][j], 1e-14) << i << " " << j;

    // The first 20 entries sum to 0.5 and the off half is zero, so the builder has to rescale by
    // the sum of the observed half.
    std::vector<double> halfUser(40, 0.0), user(piUser, piUser + 20);
    for (int i = 0; i < 20; i++)
        halfUser[i] = piUser[i] / 2.0;
    // The two models that take their frequencies from the user; the others would ignore v.pi and
    // prove nothing here.
    for (int model : {10, 11}) {
        std::vector<double> r = GtrExchangeabilities();
        QMatrixValues v = Values(6, user.data());
        v.aaModelId = model;
        v.exchangeabilities = r.data();
        Matrix want(40), have(40);
        AminoAcidQMatrix(want.q, 40, v, 1.0);
        // Only the frequencies change between the two calls, so any difference comes from them.
        v.pi = halfUser.data();
        AminoAcidQMatrix(have.q, 40, v, 1.0);
        for (int i = 0; i < 40; i++)
            for (int j = 0; j < 40; j++)
                EXPECT_NEAR(have.q[i][j], want.q[i][j], 1e-13) << model << ": " << i << " " << j;
    }
}

TEST(RateMatrix, CodonsThatDifferAtTwoPositionsNeverChange)
{
    std::vector<double> pi = CodonFreqs();
    for (int nst : {1, 2, 6}) {
        QMatrixValues v = Values(nst, pi.data());
        Matrix m(61);
        double a, b;
        // Omega must be above 0 here, or the changes of amino acid would have rate 0 and the count
        // below would fall short.
        NucleotideQMatrix(m.q, 61, v, 0.5, &a, &b);
        int nonzero = 0;
        for (int i = 0; i < 61; i++) {
            for (int j = 0; j < 61; j++) {
                int diff = 0;
                for (int k = 0; k < 3; k++)
                    diff += Code().nucs[i][k] != Code().nucs[j][k];
                if (diff >= 2)
                    EXPECT_EQ(m.q[i][j], 0.0) << i << " " << j;
                else if (diff == 1)
                    nonzero += m.q[i][j] > 0.0;
            }
        }
        // every single-nucleotide change between sense codons has a rate
        EXPECT_EQ(nonzero, 526) << "nst " << nst;
    }
}

TEST(RateMatrix, DoubletsThatDifferInBothNucleotidesNeverChange)
{
    std::vector<double> pi = DoubletFreqs();
    Matrix m(16);
    double a, b;
    NucleotideQMatrix(m.q, 16, Values(6, pi.data()), 1.0, &a, &b);
    // A doublet's index is 4 times one nucleotide plus the other. States 1 and 6 differ in both (0
    // and 1, then 1 and 2), while 1 and 5 share the second and are skipped.
    for (int i = 0; i < 16; i++)
        for (int j = 0; j < 16; j++)
            if (i / 4 != j / 4 && i % 4 != j % 4) {
                EXPECT_EQ(m.q[i][j], 0.0) << i << " " << j;
            }
}

// Three omega categories: each matrix unscaled, with its nonsynonymous and
// synonymous flows; one category: scaled, with both outputs 1.0.
TEST(RateMatrix, CodonMixtureIsUnscaledWithItsFlows)
{
    std::vector<double> pi = CodonFreqs();
    QMatrixValues v = Values(2, pi.data());
    v.kappa = 2.0;
    // Scaling each category by itself would give all three a mean rate of 1 and hide that a larger
    // omega evolves faster, so the builder leaves them raw and reports the flows.
    v.isCodonMixture = 1;
    const double omegas[3] = {0.1, 1.0, 2.0}, weights[3] = {0.2, 0.3, 0.5};
    double total = 0.0;
    for (int j = 0; j < 3; j++) {
        Matrix m(61);
        // Starting values no flow can have, so an output left unwritten fails the checks.
        double nonsyn = -1.0, syn = -1.0;
        NucleotideQMatrix(m.q, 61, v, omegas[j], &nonsyn, &syn);
        std::string key = "m3_" + std::to_string(j);
        ASSERT_EQ(Reference(key + " N").size(), 1u);
        EXPECT_NEAR(nonsyn, Reference(key + " N")[0], 1e-12);  // the table has 12 digits
        EXPECT_NEAR(syn, Reference(key + " S")[0], 1e-12);
        // The rate of leaving each codon weighted by its frequency. Every change is either
        // synonymous or not, so this must equal the sum of the two flows.
        double meanRate = 0.0;
        for (int i = 0; i < 61; i++)
            meanRate += -pi[i] * m.q[i][i];
        EXPECT_NEAR(meanRate, nonsyn + syn, 1e-14);
        // The mean rate of the whole mixture, each category weighted by its frequency: the single
        // factor by which all three can be scaled together.
        total += weights[j] * (nonsyn + syn);
    }
    EXPECT_NEAR(total, Reference("m3 total")[0], 1e-12);

    v.isCodonMixture = 0;
    Matrix m(61);
    double nonsyn = -1.0, syn = -1.0;
    NucleotideQMatrix(m.q, 61, v, 0.1, &nonsyn, &syn);
    EXPECT_EQ(nonsyn, 1.0);
    EXPECT_EQ(syn, 1.0);
    double meanRate = 0.0;
    for (int i = 0; i < 61; i++)
        meanRate += -pi[i] * m.q[i][i];
    EXPECT_NEAR(meanRate, 1.0, 1e-13);
}

// From state 0 only 1 can be reached, from state 1 both 0 and 2; getting from 0 to 3 takes three
// steps.
TEST(RateMatrix, OrderedCharacterChangesOnlyToNeighbours)
{
    Matrix m(4);
    BuildStandardQMatrix(m.q, 4, pi4, 1);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            if (i == j)
                continue;
            if (std::abs(i - j) == 1)
                EXPECT_GT(m.q[i][j], 0.0) << i << " " << j;
            else
                EXPECT_EQ(m.q[i][j], 0.0) << i << " " << j;
        }
}

// Nineteen equal rates of 1/19 add up to 1, which already is the mean rate. The uneven piUser
// passed in must leave no trace.
TEST(RateMatrix, PoissonIsOneNineteenthEverywhere)
{
    QMatrixValues v = Values(6, piUser);
    v.aaModelId = 0;
    Matrix m(20);
    ASSERT_EQ(AminoAcidQMatrix(m.q, 20, v, 1.0), 0);
    for (int i = 0; i < 20; i++)
        for (int j = 0; j < 20; j++)
            EXPECT_EQ(m.q[i][j], i == j ? -1.0 : 1.0 / 19.0);
}

TEST(RateMatrix, UnknownAminoAcidModelOrStateCountIsRefused)
{
    // The messages are compared in full, so the globals that steer printing are put into a known
    // state first.
    echoToScreen = 1;
    logToFile = 0;
    indent[0] = '\0';
    QMatrixValues v = Values(6, piUser);
    Matrix m(40);
    // The nearest values on either side of the valid range 0 to 11.
    for (int model : {-1, 12}) {
        v.aaModelId = model;
        testing::internal::CaptureStdout();
        int result = AminoAcidQMatrix(m.q, 20, v, 1.0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "   ERROR: Don't understand which amino acid model is needed\n");
        EXPECT_EQ(result, 1);
    }
    // A valid model again, so that the state count of 30 is the only thing left to refuse. The
    // matrix of 40 has room for it.
    v.aaModelId = 1;
    testing::internal::CaptureStdout();
    int result = AminoAcidQMatrix(m.q, 30, v, 1.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   ERROR: There should be 20 or 40 states for the aa model\n");
    EXPECT_EQ(result, 1);
}

} // namespace
