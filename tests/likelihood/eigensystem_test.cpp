// The eigen-system update of a division: the buffers it writes and selects,
// the failures that must leave the current systems alone, and the systems
// of the several families against independent transition matrices
// (substitution_reference.txt, by SciPy's expm).
#include "likelihood/likelihood.h"
#include "model/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "likelihood/division_fixture.h"
#include "likelihood/substitution_reference.h"

namespace {

DivisionLayout Gtr4()
{
    DivisionLayout s;
    s.pi = {0.1, 0.2, 0.3, 0.4};
    s.exch = {0.5, 2.0, 0.8, 1.2, 3.0, 1.0};
    return s;
}

void ExpectMatrixNear(const std::vector<float> &got, const std::vector<double> &expected, size_t offset,
                      double tolerance, const std::string &what)
{
    ASSERT_FALSE(expected.empty()) << what;
    ASSERT_GE(got.size(), offset + expected.size()) << what;
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_NEAR(got[offset + i], expected[i], tolerance) << what << " entry " << i;
}

TEST(EigenSystem, TwoRebuildsAlternateTheBuffers)
{
    DivisionFixture f(Gtr4());
    ModelInfo *m = &modelInfo[0];
    int length = m->cijkLength;
    ASSERT_EQ(length, 72);
    ASSERT_EQ(m->cijkIndex[0][0], 0);

    ASSERT_EQ(UpdateEigenSystem(0, 0), 0);
    EXPECT_EQ(m->cijkIndex[0][0], 1);
    EXPECT_EQ(m->upDateCijk[0][0], 0);
    std::vector<double> first(f.cijkBlock.begin() + length, f.cijkBlock.begin() + 2 * length);
    for (int i = 0; i < length; i++)
        EXPECT_EQ(f.cijkBlock[i], -7.0) << "buffer 0 was written";
    // the imaginary parts are 0
    for (int k = 4; k < 8; k++)
        EXPECT_EQ(first[k], 0.0);

    // new exchangeabilities: the next rebuild goes into buffer 0 and leaves
    // buffer 1 as it was
    GetParamVals(m->revMat, 0, 0)[1] = 4.0;
    m->upDateCijk[0][0] = 1;
    ASSERT_EQ(UpdateEigenSystem(0, 0), 0);
    EXPECT_EQ(m->cijkIndex[0][0], 0);
    for (int i = 0; i < length; i++)
        EXPECT_EQ(f.cijkBlock[length + i], first[i]);
    EXPECT_NE(f.cijkBlock[0], -7.0);
    // the other state copy keeps its own selection
    EXPECT_EQ(m->cijkIndex[0][1], 0);
}

TEST(EigenSystem, NoEigenStorageMeansNothingToDo)
{
    DivisionLayout s = Gtr4();
    s.nst = 2;
    s.kappa = 2.0;
    s.exch.clear();
    s.cijkLength = 0;
    DivisionFixture f(s);
    modelInfo[0].cijkLength = 0;
    EXPECT_EQ(UpdateEigenSystem(0, 0), 0);
    EXPECT_EQ(modelInfo[0].cijkIndex[0][0], 0);
}

// A builder that fails (an amino-acid model the program does not know)
// leaves the systems of the state copy selected and marked for rebuilding,
// and the transition-probability member writes nothing.
TEST(EigenSystem, FailedRebuildKeepsTheCurrentSystems)
{
    DivisionLayout s;
    s.dataType = PROTEIN;
    s.numModelStates = 20;
    s.aaModelId = 0;
    s.pi = std::vector<double>(20, 0.05);
    DivisionFixture f(s);
    ModelInfo *m = &modelInfo[0];
    ASSERT_EQ(UpdateEigenSystem(0, 0), 0);
    ASSERT_EQ(m->cijkIndex[0][0], 1);
    std::vector<double> good = f.cijkBlock;

    m->aaModelId = 12;
    m->upDateCijk[0][0] = 1;
    testing::internal::CaptureStdout();
    int result;
    std::vector<float> out = f.Run(TiProbs_Generic, 0.3, &result);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(printed, "   ERROR: Don't understand which amino acid model is needed\n");
    EXPECT_EQ(m->cijkIndex[0][0], 1);
    EXPECT_EQ(m->upDateCijk[0][0], 1);
    for (float x : out)
        ASSERT_EQ(x, -7.0f) << "the transition probabilities were written";
    // the current buffer is intact
    for (size_t i = good.size() / 2; i < good.size(); i++)
        ASSERT_EQ(f.cijkBlock[i], good[i]);
}

TEST(EigenSystem, ComplexEigenvaluesAreRefused)
{
    echoToScreen = 1;
    logToFile = 0;
    indent[0] = '\0';
    double **q = AllocateSquareDoubleMatrix(2);
    q[0][1] = -1.0;                    // a rotation: eigenvalues i and -i
    q[1][0] = 1.0;
    std::vector<double> system(2 * 2 * 2 + 4, -7.0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(CalcEigenSystem(2, q, system.data()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   ERROR: Complex eigenvalues found!\n");
    for (double x : system)
        EXPECT_EQ(x, -7.0);
    FreeSquareDoubleMatrix(q);
}

TEST(EigenSystem, OnlyModelsWithEigenSystemsAreUpdated)
{
    DivisionLayout s;
    s.dataType = RESTRICTION;
    s.numModelStates = 2;
    s.pi = {0.4, 0.6};
    DivisionFixture f(s);
    testing::internal::CaptureStdout();
    EXPECT_EQ(UpdateEigenSystem(0, 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   ERROR: Should not be updating cijks!\n");
    EXPECT_EQ(modelInfo[0].cijkIndex[0][0], 0);
    EXPECT_EQ(modelInfo[0].upDateCijk[0][0], 1);
}

// One system per omega category with one scale for the whole mixture: the
// matrices of the three categories against the independent ones.
TEST(EigenSystem, CodonMixtureSharesOneScale)
{
    UniversalCodons code;
    DivisionLayout s;
    s.nucModel = 2;
    s.nst = 2;
    s.kappa = 2.0;
    s.numModelStates = code.n;
    s.pi.resize(code.n);
    double sum = 0.0;
    for (int i = 0; i < code.n; i++)
        sum += s.pi[i] = 1.0 + (i % 7);
    for (double &p : s.pi)
        p /= sum;
    s.omegas = {0.1, 1.0, 2.0};
    s.omegaWeights = {0.2, 0.3, 0.5, 1.0, 1.0, 1.0};
    s.nCijkParts = 3;
    DivisionFixture f(s);
    for (int i = 0; i < code.n; i++) {
        for (int k = 0; k < 3; k++)
            modelParams[0].senseCodonNucs[i][k] = code.nucs[i][k];
        modelParams[0].senseCodonAminoAcid[i] = code.aminoAcid[i];
    }
    // branch 0.1, three nucleotides per codon: the reference time 0.3
    std::vector<float> out = f.Run(TiProbs_GenericMultiCijk, 0.1);
    for (int j = 0; j < 3; j++)
        ExpectMatrixNear(out, Reference("m3_" + std::to_string(j) + " P"), (size_t)j * code.n * code.n, 1e-6,
                         "omega category " + std::to_string(j));
}

// The systems of standard characters with their own frequencies: one per
// character of more than two states, in character order, each from the
// character's own frequency set.
TEST(EigenSystem, StandardCharactersHaveOneSystemEach)
{
    DivisionLayout s;
    s.dataType = STANDARD;
    s.numModelStates = 5;
    s.nStates = {4, 2, 5};
    s.stdType = {1, 0, 0};
    // sub-values: one beta category (2), then the 4-state set, then the 5-state set
    s.pi = {0.5, 0.5, 0.1, 0.2, 0.3, 0.4, 0.3, 0.1, 0.2, 0.25, 0.15};
    s.bsIndexes = {2, 0, 6};
    s.cijkLength = (64 + 8) + (125 + 10);
    s.nCijkParts = 2;
    DivisionFixture f(s);
    ASSERT_EQ(UpdateEigenSystem(0, 0), 0);
    const double *buffer = f.cijkBlock.data() + cijkRowSize * modelInfo[0].cijkIndex[0][0];
    std::vector<float> p4(16), p5(25);
    TiProbsFromEigenSystem(4, buffer, 0.6, p4.data());
    TiProbsFromEigenSystem(5, buffer + 72, 0.6, p5.data());
    ExpectMatrixNear(p4, Reference("ordered4 P"), 0, 1e-6, "ordered 4 states");
    ExpectMatrixNear(p5, Reference("unordered5 P"), 0, 1e-6, "unordered 5 states");
}

// The systems of single matrices against the independent transition
// probabilities: what the general member sums from them.
struct SystemCase {
    std::string name;
    int n;
    double t;
    std::function<void(double **q)> build;
};

TEST(EigenSystem, SystemsGiveTheIndependentTransitionProbabilities)
{
    ASSERT_EQ(InitAminoAcidModels(), 0);
    FillDoubletTable();
    UniversalCodons code;
    const double pi4[4] = {0.1, 0.2, 0.3, 0.4};
    const double exch[6] = {0.5, 2.0, 0.8, 1.2, 3.0, 1.0};
    std::vector<double> pi16(16), pic(code.n);
    for (int i = 0; i < 16; i++)
        pi16[i] = (i + 1) / 136.0;
    double sum = 0.0;
    for (int i = 0; i < code.n; i++)
        sum += pic[i] = 1.0 + (i % 7);
    for (double &p : pic)
        p /= sum;
    auto values = [&](int nst, const double *pi) {
        QMatrixValues v{};
        v.nst = nst;
        v.pi = pi;
        v.kappa = 3.0;
        v.exchangeabilities = exch;
        v.sOn = 0.4;
        v.sOff = 0.9;
        v.senseCodonNucs = code.nucs;
        v.senseCodonAminoAcid = code.aminoAcid;
        return v;
    };
    double a, b;
    std::vector<SystemCase> cases = {
        {"gtr4", 4, 0.37, [&](double **q) { NucleotideQMatrix(q, 4, values(6, pi4), 1.0, &a, &b); }},
        {"covarion8", 8, 0.25, [&](double **q) { NucleotideQMatrix(q, 8, values(2, pi4), 1.6, &a, &b); }},
        {"doublet16", 16, 0.2, [&](double **q) { NucleotideQMatrix(q, 16, values(6, pi16.data()), 1.0, &a, &b); }},
        {"codon61", 61, 0.15, [&](double **q) {
             QMatrixValues v = values(2, pic.data());
             v.kappa = 2.0;
             NucleotideQMatrix(q, 61, v, 0.3, &a, &b);
         }},
        {"wag20", 20, 0.5, [&](double **q) {
             QMatrixValues v = values(6, pi4);
             v.aaModelId = 5;
             AminoAcidQMatrix(q, 20, v, 1.0);
         }},
        {"jones40", 40, 0.3, [&](double **q) {
             QMatrixValues v = values(6, pi4);
             v.aaModelId = 1;
             v.sOn = 0.6;
             v.sOff = 0.2;
             AminoAcidQMatrix(q, 40, v, 0.7);
         }},
    };
    for (const SystemCase &c : cases) {
        double **q = AllocateSquareDoubleMatrix(c.n);
        c.build(q);
        std::vector<float> p = ByEigenSystem(c.n, q, c.t);
        FreeSquareDoubleMatrix(q);
        ExpectMatrixNear(p, Reference(c.name + " P"), 0, 1e-6, c.name);
    }
}

} // namespace
