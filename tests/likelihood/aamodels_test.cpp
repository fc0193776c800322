// The fixed amino-acid models: the compiled constants against the model
// files kept in likelihood/aamodels/, and the rate matrices made from them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "likelihood/likelihood.h"

namespace {

const char *const MODEL_FILES[NUM_AA_MODELS + 1] = {"",       "jones", "dayhoff", "mtrev", "mtmam",
                                                     "wag",    "rtrev", "cprev",   "vt",    "blosum"};

// The numbers of a model file as written: 190 exchangeabilities, then 20
// frequencies.
std::vector<std::string> FileNumbers(int model)
{
    std::ifstream in(std::string(CLD_SOURCE_DIR) + "/likelihood/aamodels/" + MODEL_FILES[model] + ".txt");
    std::vector<std::string> numbers;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string w;
        while (words >> w)
            numbers.push_back(w);
    }
    return numbers;
}

// Blosum is used with twelve significant digits of its file's values.
double AsUsed(int model, const std::string &text)
{
    double v = strtod(text.c_str(), nullptr);
    if (model != 9)
        return v;
    char rounded[40];
    snprintf(rounded, sizeof rounded, "%.12g", v);
    return strtod(rounded, nullptr);
}

class AminoAcidModel : public ::testing::TestWithParam<int> {};

TEST_P(AminoAcidModel, ConstantsAreTheFilesNumbers)
{
    int m = GetParam();
    std::vector<std::string> numbers = FileNumbers(m);
    ASSERT_EQ(numbers.size(), 210u) << MODEL_FILES[m];
    for (int k = 0; k < 190; k++)
        EXPECT_EQ(aaStoredExchangeabilities[m][k], AsUsed(m, numbers[k])) << MODEL_FILES[m] << " " << k;
    for (int i = 0; i < 20; i++) {
        double want = AsUsed(m, numbers[190 + i]);
        // WAG's L and M are used as 0.0862097 and 0.01950273.
        if (m == 5 && i == 10) {
            EXPECT_EQ(numbers[190 + i], "0.086209");
            want = 0.0862097;
        }
        if (m == 5 && i == 12) {
            EXPECT_EQ(numbers[190 + i], "0.0195027");
            want = 0.01950273;
        }
        EXPECT_EQ(aaStoredFreqs[m][i], want) << MODEL_FILES[m] << " " << i;
    }
}

TEST_P(AminoAcidModel, IsAReversibleRateMatrixOfMeanRateOne)
{
    int m = GetParam();
    ASSERT_EQ(InitAminoAcidModels(), 0);
    const AaModelTable &t = aaModelTables[m];
    double piSum = 0.0, meanRate = 0.0, storedSum = 0.0;
    for (int i = 0; i < 20; i++) {
        piSum += t.pi[i];
        storedSum += aaStoredFreqs[m][i];
        meanRate += t.pi[i] * t.q[i][i];
        double row = 0.0;
        for (int j = 0; j < 20; j++)
            row += t.q[i][j];
        EXPECT_NEAR(row, 0.0, 1e-12) << i;
        for (int j = 0; j < 20; j++)
            EXPECT_NEAR(t.pi[i] * t.q[i][j], t.pi[j] * t.q[j][i], 1e-14) << i << " " << j;
    }
    EXPECT_NEAR(piSum, 1.0, 1e-14);
    EXPECT_NEAR(meanRate, -1.0, 1e-12);
    // Off the diagonal, q_ij is s_ij pi_j over the mean rate of the
    // unscaled matrix: checked on the first pair, A-R.
    double unscaled = 0.0;
    for (int i = 1; i < 20; i++)
        for (int j = 0; j < i; j++) {
            double s = aaStoredExchangeabilities[m][i * (i - 1) / 2 + j];
            unscaled += 2.0 * s * (aaStoredFreqs[m][i] / storedSum) * (aaStoredFreqs[m][j] / storedSum);
        }
    EXPECT_NEAR(t.q[0][1], aaStoredExchangeabilities[m][0] * (aaStoredFreqs[m][1] / storedSum) / unscaled, 1e-13);
    EXPECT_NEAR(t.q[1][0], aaStoredExchangeabilities[m][0] * (aaStoredFreqs[m][0] / storedSum) / unscaled, 1e-13);
}

INSTANTIATE_TEST_SUITE_P(Models, AminoAcidModel, ::testing::Range(1, NUM_AA_MODELS + 1),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(MODEL_FILES[info.param]);
                         });

// The first published exchangeabilities (A-R, A-N, R-N, A-D) as the model
// descriptions quote them.
TEST(AminoAcidModels, FirstExchangeabilitiesAsPublished)
{
    struct First {
        int model;
        double values[4];
    };
    const First firsts[] = {{1, {58, 54, 45, 81}},
                            {2, {27, 98, 32, 120}},
                            {3, {23.18, 26.95, 13.24, 17.67}},
                            {5, {0.551571, 0.509848, 0.635346, 0.738998}},
                            {9, {0.735790389698, 0.485391055466, 1.29744670513, 0.543161820899}}};
    for (const First &f : firsts)
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(aaStoredExchangeabilities[f.model][k], f.values[k]) << f.model << " " << k;
    // The last Blosum entry, V-Y, is 1.
    EXPECT_EQ(aaStoredExchangeabilities[9][189], 1.0);
}

TEST(AminoAcidModels, StoredFrequencySumsAndTheirRescaling)
{
    double sums[NUM_AA_MODELS + 1] = {0};
    for (int m = 1; m <= NUM_AA_MODELS; m++)
        for (int i = 0; i < 20; i++)
            sums[m] += aaStoredFreqs[m][i];
    // mtREV24 as published sums to 0.999 (L = 0.168), and is used divided
    // by it; the WAG frequencies as used sum to slightly more than 1.
    EXPECT_NEAR(sums[3], 0.999, 1e-12);
    EXPECT_EQ(aaStoredFreqs[3][10], 0.168);
    EXPECT_GT(sums[5], 1.0);
    EXPECT_NEAR(sums[5], 1.00000063, 1e-9);
    ASSERT_EQ(InitAminoAcidModels(), 0);
    for (int i = 0; i < 20; i++)
        EXPECT_NEAR(aaModelTables[3].pi[i], aaStoredFreqs[3][i] / 0.999, 1e-15) << i;
    EXPECT_NEAR(aaModelTables[3].pi[10], 0.168 / 0.999, 1e-15);
}

TEST(AminoAcidModels, EveryCallStartsAgainFromTheConstants)
{
    ASSERT_EQ(InitAminoAcidModels(), 0);
    std::vector<AaModelTable> first(aaModelTables, aaModelTables + NUM_AA_MODELS + 1);
    aaModelTables[4].q[2][3] = 99.0;
    aaModelTables[7].pi[0] = 0.5;
    ASSERT_EQ(InitAminoAcidModels(), 0);
    EXPECT_EQ(memcmp(first.data(), aaModelTables, sizeof(AaModelTable) * (NUM_AA_MODELS + 1)), 0);
}

} // namespace
