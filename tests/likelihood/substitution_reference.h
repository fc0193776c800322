// The reference matrices of substitution_reference.txt, made once by
// make_substitution_reference.py (NumPy, SciPy's expm) and committed.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef CLD_SOURCE_DIR
#define CLD_SOURCE_DIR "."
#endif

// Values by "<case> <what>", for example "gtr4 Q" or "m3_1 N".
inline const std::map<std::string, std::vector<double>> &SubstitutionReference()
{
    static std::map<std::string, std::vector<double>> table = [] {
        std::map<std::string, std::vector<double>> t;
        std::ifstream in(CLD_SOURCE_DIR "/tests/likelihood/substitution_reference.txt");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream fields(line);
            std::string name, what;
            size_t count = 0;
            fields >> name >> what >> count;
            std::vector<double> values(count);
            for (double &v : values)
                fields >> v;
            if (fields)
                t[name + " " + what] = values;
        }
        return t;
    }();
    return table;
}

// A value set that must exist; an empty vector makes the caller's comparison
// fail visibly.
inline std::vector<double> Reference(const std::string &key)
{
    auto it = SubstitutionReference().find(key);
    return it == SubstitutionReference().end() ? std::vector<double>() : it->second;
}

// The doublet table as a run has it: AA, AC, ..., TT by their nucleotide
// bits (A 1, C 2, G 4, T 8), the first nucleotide varying slowest.
inline void FillDoubletTable()
{
    extern int doublets[16][2];
    for (int i = 0; i < 16; i++) {
        doublets[i][0] = 1 << (i / 4);
        doublets[i][1] = 1 << (i % 4);
    }
}

// The sense codons of the standard code in the order AAA, AAC, ... TTT and
// their amino acids, as letters.
struct UniversalCodons {
    int nucs[64][3];
    int aminoAcid[64];
    int n = 0;
    UniversalCodons()
    {
        const char *tcag = "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG";
        const int toTcag[4] = {2, 1, 3, 0};
        for (int a = 0; a < 4; a++)
            for (int b = 0; b < 4; b++)
                for (int c = 0; c < 4; c++) {
                    char aa = tcag[16 * toTcag[a] + 4 * toTcag[b] + toTcag[c]];
                    if (aa == '*')
                        continue;
                    nucs[n][0] = a;
                    nucs[n][1] = b;
                    nucs[n][2] = c;
                    aminoAcid[n] = aa;
                    n++;
                }
    }
};
