// The fixed amino-acid models: rate matrices and frequencies made from the
// constant tables at the start of every run.
#include "likelihood/likelihood.h"

#include <cmath>

int InitAminoAcidModels()
{
    // 1. The exchangeabilities in both triangles, a zero diagonal, and the
    // frequencies as stored.
    for (int m = 1; m <= NUM_AA_MODELS; m++) {
        AaModelTable &t = aaModelTables[m];
        int k = 0;
        for (int i = 0; i < 20; i++)
            t.q[i][i] = 0.0;
        for (int i = 1; i < 20; i++) {
            for (int j = 0; j < i; j++) {
                t.q[i][j] = aaStoredExchangeabilities[m][k];
                t.q[j][i] = aaStoredExchangeabilities[m][k];
                k++;
            }
        }
        for (int i = 0; i < 20; i++)
            t.pi[i] = aaStoredFreqs[m][i];
    }

    // 2. Symmetry, in the order the tables are listed (Rtrev before Wag).
    static const int checkOrder[NUM_AA_MODELS] = {1, 2, 3, 4, 6, 5, 7, 8, 9};
    static const char *const modelName[NUM_AA_MODELS + 1] = {
        "", "Jones", "Dayhoff", "mtrev24", "mtmam", "aaWAG", "aartREV", "cpREV", "Vt", "Blosum"};
    for (int m : checkOrder) {
        const AaModelTable &t = aaModelTables[m];
        for (int i = 0; i < 20; i++) {
            for (int j = i + 1; j < 20; j++) {
                if (fabs(t.q[i][j] - t.q[j][i]) > 0.001) {
                    LogPrint("%s   ERROR: %s model is not symmetrical.\n", indent, modelName[m]);
                    return 1;
                }
            }
        }
    }

    for (int m = 1; m <= NUM_AA_MODELS; m++) {
        AaModelTable &t = aaModelTables[m];
        // 3. Frequencies summing to 1.
        double sum = 0.0;
        for (int i = 0; i < 20; i++)
            sum += t.pi[i];
        for (int i = 0; i < 20; i++)
            t.pi[i] /= sum;
        // 4. Off-diagonal rates.
        for (int i = 0; i < 20; i++)
            for (int j = 0; j < 20; j++)
                if (i != j)
                    t.q[i][j] *= t.pi[j];
        // 5. Mean rate 1.
        double meanRate = 0.0;
        for (int i = 0; i < 20; i++)
            for (int j = 0; j < 20; j++)
                if (i != j)
                    meanRate += t.pi[i] * t.q[i][j];
        double scale = 1.0 / meanRate;
        for (int i = 0; i < 20; i++)
            for (int j = 0; j < 20; j++)
                t.q[i][j] *= scale;
        // 6. The diagonal.
        for (int i = 0; i < 20; i++) {
            double rowSum = 0.0;
            for (int j = 0; j < 20; j++)
                if (i != j)
                    rowSum += t.q[i][j];
            t.q[i][i] = 0.0 - rowSum;
        }
    }
    return 0;
}
