// Rate matrices Q of the models with eigen systems: four-state nucleotide
// models with six substitution types, covarion, doublet and codon models, the
// amino-acid models and multi-state standard characters.
//
// The builders work on explicit values (QMatrixValues), so that they can be
// computed and checked without a run; BuildNucleotideQMatrix and
// BuildAminoAcidQMatrix gather those values from a division's chain
// parameters in one chain's current state copy.
#include "likelihood/likelihood.h"

#include "mcmc/mcmc.h"
#include "model/model.h"

namespace {

// Position of the exchangeability of nucleotides x != y among A-C, A-G, A-T,
// C-G, C-T, G-T.
int NucPairIndex(int x, int y)
{
    if (x > y) {
        int t = x;
        x = y;
        y = t;
    }
    return x * (7 - x) / 2 + (y - x - 1);
}

// Position of the exchangeability of amino acids i != j in the upper
// triangle read row by row: (A,R), (A,N), ... (A,V), (R,N), ... (Y,V).
int AminoAcidPairIndex(int i, int j)
{
    if (i > j) {
        int t = i;
        i = j;
        j = t;
    }
    return i * (39 - i) / 2 + (j - i - 1);
}

int IsTransition(int x, int y)
{
    return (x == 0 && y == 2) || (x == 2 && y == 0) || (x == 1 && y == 3) || (x == 3 && y == 1);
}

// The rate factor of a change between nucleotides x and y: 1 for one
// substitution type, kappa for a transition under two, else the pair's
// exchangeability.
double NucleotideRate(const QMatrixValues &v, int x, int y)
{
    if (v.nst == 1)
        return 1.0;
    if (v.nst == 2)
        return IsTransition(x, y) ? v.kappa : 1.0;
    return v.exchangeabilities[NucPairIndex(x, y)];
}

// Nucleotide index (0 A, 1 C, 2 G, 3 T) of a single-nucleotide state bit.
int NucleotideOfBit(int bit)
{
    switch (bit) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    default: return 3;
    }
}

// Diagonal entries from the off-diagonal ones: q_ii = -(sum over j != i).
void FillDiagonal(double **q, int n)
{
    for (int i = 0; i < n; i++) {
        double sum = 0.0;
        for (int j = 0; j < n; j++)
            if (j != i)
                sum += q[i][j];
        q[i][i] = -sum;
    }
}

// The mean rate sum over i != j of pi_i q_ij.
double MeanRate(double **q, int n, const double *pi)
{
    double m = 0.0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            if (j != i)
                m += pi[i] * q[i][j];
    return m;
}

// Divides the off-diagonal entries by the mean rate and fills the diagonal,
// so that the matrix has mean rate 1.
void ScaleToMeanRateOne(double **q, int n, const double *pi)
{
    double m = MeanRate(q, n, pi);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            if (j != i)
                q[i][j] /= m;
    FillDiagonal(q, n);
}

// The covarion matrix of 2h states from the h x h on-class rates a (with
// their mean rate m over the observed states already known): the on class
// changes at a_ij / m x rateValue, each state switches off at sOff and back
// on at sOn. The switching entries are not scaled.
void FillCovarion(double **q, int h, double **a, double m, double rateValue, double sOn, double sOff)
{
    for (int i = 0; i < 2 * h; i++)
        for (int j = 0; j < 2 * h; j++)
            q[i][j] = 0.0;
    for (int i = 0; i < h; i++) {
        double sum = 0.0;
        for (int j = 0; j < h; j++) {
            if (j == i)
                continue;
            q[i][j] = a[i][j] / m * rateValue;
            sum += q[i][j];
        }
        q[i][i + h] = sOff;
        q[i][i] = -(sum + sOff);
        q[i + h][i] = sOn;
        q[i + h][i + h] = -sOn;
    }
}

// The frequencies of the h observed states of a covarion model, divided by
// their sum: the frequency parameter of a covarion division may hold a slot
// for every state of both classes, so that the first h need not sum to 1.
const double *ObservedStateFreqs(const double *pi, int h, double *normalised)
{
    double sum = 0.0;
    for (int i = 0; i < h; i++)
        sum += pi[i];
    for (int i = 0; i < h; i++)
        normalised[i] = pi[i] / sum;
    return normalised;
}

// The nucleotide rates a_ij = r_ij pi_j of the four observed states.
void FillFourStateRates(double **a, const QMatrixValues &v)
{
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            a[i][j] = (i == j) ? 0.0 : NucleotideRate(v, i, j) * v.pi[j];
}

} // namespace

int NucleotideQMatrix(double **q, int n, const QMatrixValues &v, double rateValue, double *nonsynRate,
                      double *synRate)
{
    if (n == 4) {
        FillFourStateRates(q, v);
        ScaleToMeanRateOne(q, 4, v.pi);
        return 0;
    }

    if (n == 8) {
        double pi[4];
        QMatrixValues on = v;
        on.pi = ObservedStateFreqs(v.pi, 4, pi);
        double a[4][4];
        double *rows[4] = {a[0], a[1], a[2], a[3]};
        FillFourStateRates(rows, on);
        double p = v.sOn / (v.sOn + v.sOff);
        double m = p * MeanRate(rows, 4, on.pi);
        FillCovarion(q, 4, rows, m, rateValue, v.sOn, v.sOff);
        return 0;
    }

    if (n == 16) {
        for (int i = 0; i < 16; i++) {
            for (int j = 0; j < 16; j++) {
                q[i][j] = 0.0;
                if (i == j)
                    continue;
                int x1 = NucleotideOfBit(doublets[i][0]), x2 = NucleotideOfBit(doublets[i][1]);
                int y1 = NucleotideOfBit(doublets[j][0]), y2 = NucleotideOfBit(doublets[j][1]);
                if (x1 != y1 && x2 != y2)
                    continue;
                double r = (x1 != y1) ? NucleotideRate(v, x1, y1) : NucleotideRate(v, x2, y2);
                q[i][j] = r * v.pi[j];
            }
        }
        ScaleToMeanRateOne(q, 16, v.pi);
        return 0;
    }

    // Codon model over the sense codons of the division's genetic code.
    double nonsyn = 0.0, syn = 0.0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            q[i][j] = 0.0;
    for (int i = 0; i < n; i++) {
        for (int j = i + 1; j < n; j++) {
            int differences = 0, x = 0, y = 0;
            for (int pos = 0; pos < 3; pos++) {
                if (v.senseCodonNucs[i][pos] != v.senseCodonNucs[j][pos]) {
                    differences++;
                    x = v.senseCodonNucs[i][pos];
                    y = v.senseCodonNucs[j][pos];
                }
            }
            if (differences != 1)
                continue;
            int isSynonymous = v.senseCodonAminoAcid[i] == v.senseCodonAminoAcid[j];
            double r = NucleotideRate(v, x, y) * (isSynonymous ? 1.0 : rateValue);
            q[i][j] = r * v.pi[j];
            q[j][i] = r * v.pi[i];
            double flow = v.pi[i] * q[i][j] + v.pi[j] * q[j][i];
            if (isSynonymous)
                syn += flow;
            else
                nonsyn += flow;
        }
    }
    if (v.isCodonMixture) {
        FillDiagonal(q, n);
        *nonsynRate = nonsyn;
        *synRate = syn;
    } else {
        double scale = 1.0 / (nonsyn + syn);
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++)
                if (j != i)
                    q[i][j] *= scale;
        FillDiagonal(q, n);
        *nonsynRate = 1.0;
        *synRate = 1.0;
    }
    return 0;
}

int AminoAcidQMatrix(double **q, int n, const QMatrixValues &v, double rateValue)
{
    if (n != 20 && n != 40) {
        LogPrint("%s   ERROR: There should be 20 or 40 states for the aa model\n", indent);
        return 1;
    }
    int model = v.aaModelId;
    if (model < 0 || model > 11) {
        LogPrint("%s   ERROR: Don't understand which amino acid model is needed\n", indent);
        return 1;
    }

    // The on-class rates (all of Q for 20 states) and the frequencies of
    // their mean rate.
    double a[20][20];
    double f[20];
    if (model == 0) {
        double rate = (n == 20) ? 1.0 / 19.0 : 0.05;
        for (int i = 0; i < 20; i++) {
            f[i] = 0.05;
            for (int j = 0; j < 20; j++)
                a[i][j] = (i == j) ? 0.0 : rate;
        }
    } else if (model <= 9) {
        for (int i = 0; i < 20; i++) {
            f[i] = aaModelTables[model].pi[i];
            for (int j = 0; j < 20; j++)
                a[i][j] = (i == j) ? 0.0 : aaModelTables[model].q[i][j];
        }
    } else {
        double observed[20];
        const double *pi = (n == 40) ? ObservedStateFreqs(v.pi, 20, observed) : v.pi;
        double *rows[20];
        for (int i = 0; i < 20; i++) {
            rows[i] = a[i];
            f[i] = pi[i];
            for (int j = 0; j < 20; j++) {
                if (i == j)
                    a[i][j] = 0.0;
                else if (model == 10)
                    a[i][j] = pi[j];
                else
                    a[i][j] = v.exchangeabilities[AminoAcidPairIndex(i, j)] * pi[j];
            }
        }
        // Equalin and Gtr are scaled to mean rate 1 in the 20-state case;
        // the covarion case scales Equalin itself and starts from the scaled
        // Gtr matrix.
        if (n == 20 || model == 11)
            ScaleToMeanRateOne(rows, 20, f);
    }

    if (n == 20) {
        for (int i = 0; i < 20; i++)
            for (int j = 0; j < 20; j++)
                q[i][j] = a[i][j];
        if (model == 0) {
            for (int i = 0; i < 20; i++)
                q[i][i] = -1.0;
        } else if (model <= 9) {
            for (int i = 0; i < 20; i++)
                q[i][i] = aaModelTables[model].q[i][i];
        } else {
            FillDiagonal(q, 20);
        }
        return 0;
    }

    double *rows[20];
    for (int i = 0; i < 20; i++)
        rows[i] = a[i];
    double p = v.sOn / (v.sOn + v.sOff);
    double m = p * MeanRate(rows, 20, f);
    FillCovarion(q, 20, rows, m, rateValue, v.sOn, v.sOff);
    return 0;
}

int BuildStandardQMatrix(double **q, int n, const double *pi, int isOrdered)
{
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            int neighbours = (i - j == 1) || (j - i == 1);
            q[i][j] = (i != j && (!isOrdered || neighbours)) ? pi[j] : 0.0;
        }
    }
    ScaleToMeanRateOne(q, n, pi);
    return 0;
}

int FillQMatrixValues(int division, int chain, QMatrixValues *v)
{
    const ModelInfo *m = &modelInfo[division];
    int state = curState[chain];
    *v = QMatrixValues{};
    v->nst = m->nst;
    v->aaModelId = m->aaModelId;
    if (m->aaModelId < 0 && m->aaModel != nullptr)
        v->aaModelId = (int)GetParamVals(m->aaModel, chain, state)[0];
    if (m->stateFreq != nullptr)
        v->pi = GetParamSubVals(m->stateFreq, chain, state);
    if (m->tRatio != nullptr)
        v->kappa = GetParamVals(m->tRatio, chain, state)[0];
    if (m->revMat != nullptr)
        v->exchangeabilities = GetParamVals(m->revMat, chain, state);
    if (m->switchRates != nullptr) {
        const double *s = GetParamVals(m->switchRates, chain, state);
        v->sOn = s[0];
        v->sOff = s[1];
    }
    v->senseCodonNucs = modelParams[division].senseCodonNucs;
    v->senseCodonAminoAcid = modelParams[division].senseCodonAminoAcid;
    v->isCodonMixture = (m->nucModel == 2 && m->numOmegaCats > 1);
    return 0;
}

int BuildNucleotideQMatrix(double **q, int n, int chain, int division, double rateValue, double *nonsynRate,
                           double *synRate)
{
    QMatrixValues v;
    FillQMatrixValues(division, chain, &v);
    return NucleotideQMatrix(q, n, v, rateValue, nonsynRate, synRate);
}

int BuildAminoAcidQMatrix(double **q, int n, int chain, int division, double rateValue)
{
    QMatrixValues v;
    FillQMatrixValues(division, chain, &v);
    return AminoAcidQMatrix(q, n, v, rateValue);
}
