// The model printout: the settings of every division of the current
// partition, the grid of the parameters a run would have, and each parameter
// with its prior and the partitions that share it. It also makes the
// parameter numbering that the run set-up reads.
#include "model/model.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "numeric/numeric.h"

namespace {

// True when two words match exactly, case included. Both must be real zero-terminated strings. The
// settings in ModelParams are kept as words such as "Fixed" or "Dirichlet", so almost every choice
// below runs through this test, and a word spelled differently simply falls to the next branch or
// to the final else.
bool Is(const char *word, const char *value)
{
    return !strcmp(word, value);
}

// Turns a printf format and its arguments into a string of exactly the needed length. It formats
// twice, first to measure and then to write, so there is no fixed buffer that a long prior text
// could overrun. The caller owns args, must have started it, and must end it afterwards without
// reading from it again.
std::string Format(const char *fmt, va_list args)
{
    // The measuring pass uses up the argument list it is given, so it works on a copy and leaves
    // args untouched for the second pass. Passing args to both calls would be undefined behaviour.
    va_list copy;
    va_copy(copy, args);
    int size = vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    // A negative size reports a formatting error. An empty string is returned, so the caller still
    // prints its line, just without the text.
    if (size < 0)
        return std::string();
    // One extra byte is needed because vsnprintf also writes a terminating zero. For "Fixed(1.00)"
    // the size is 11, the buffer gets 12 bytes, and the resize below drops the zero so that the
    // string's length is 11 again.
    std::string text((size_t)size + 1, '\0');
    vsnprintf(&text[0], text.size(), fmt, args);
    text.resize((size_t)size);
    return text;
}

// The first line of a parameter's prior: "Prior      = " and the text.
void PrintPriorLine(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    // The text is built first and then passed to LogPrint as a "%s" argument, so a percent sign
    // that came in through a model name is printed as it is and not read as a format.
    std::string text = Format(fmt, args);
    va_end(args);
    LogPrint("%s            Prior      = %s\n", indent, text.c_str());
}

// A later line of a parameter's prior, under the text of the first.
void PrintPriorContinuation(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string text = Format(fmt, args);
    va_end(args);
    LogPrint("%s                         %s\n", indent, text.c_str());
}

// Number of divisions that are listed, capped at MAX_NUM_DIVS. Loops over divisions use this
// value, which also keeps the local array of that size in PrintParameter within bounds. Tests for
// "more than one division" use the uncapped numCurrentDivisions instead.
int NumDivisionsShown()
{
    return numCurrentDivisions < MAX_NUM_DIVS ? numCurrentDivisions : MAX_NUM_DIVS;
}

// DNA and RNA share the same model settings, and this printout separates them only in the Datatype
// line.
bool IsNucleotide(const ModelParams *mp)
{
    return mp->dataType == DNA || mp->dataType == RNA;
}

// The data type is tested as well as the word, so a "Codon" left in nucmodel has no effect on a
// protein or other non-nucleotide division.
bool IsCodon(const ModelParams *mp)
{
    return IsNucleotide(mp) && Is(mp->nucmodel, "Codon");
}

// All n numbers equal to the first within tol.
bool AllEqual(const double *x, int n, double tol)
{
    // Each number is compared with x[0], not with its neighbour, so small steps cannot add up to a
    // large drift unnoticed. With tol 0.1 the row 1.00, 1.08, 1.16 fails at the third number
    // although each step is within tol. For n of 1 or less nothing is compared and the answer is
    // true.
    for (int i = 1; i < n; i++)
        if (!AreDoublesEqual(x[i], x[0], tol))
            return false;
    return true;
}

// Counts the codons that are states of a codon model: the entries of the 64-codon table that
// differ from 21. A genetic code with three such entries gives 64 - 3 = 61 states. The result
// depends on the division's own table, so it can differ between divisions with different codes.
int NumSenseCodons(const ModelParams *mp)
{
    int n = 0;
    for (int c = 0; c < 64; c++)
        if (mp->codonAminoAcid[c] != 21)
            n++;
    return n;
}

// ---------------------------------------------------------------------------
// The settings of one division
// ---------------------------------------------------------------------------

void PrintOmegaSettings(const ModelParams *mp)
{
    // The word in omegavar picks the block, and inside it each prior word picks the sentence. Only
    // codon divisions get here. The numbers are read from the field that belongs to the chosen
    // prior, since the fields of the other priors may hold values that are not in use.
    if (Is(mp->omegavar, "Equal")) {
        if (Is(mp->omegapr, "Dirichlet")) {
            LogPrint("%s                     Nonsynonymous and synonymous rates, expressed\n", indent);
            LogPrint("%s                     as proportions of the rate sum, have a\n", indent);
            LogPrint("%s                     Dirichlet(%1.2lf,%1.2lf) prior\n", indent, mp->omegaDirichlet[0],
                     mp->omegaDirichlet[1]);
        } else {
            LogPrint("%s                     Nonsynonymous/synonymous rate ratio is fixed to %1.2lf.\n", indent,
                     mp->omegaFixed);
        }
    } else if (Is(mp->omegavar, "Ny98")) {
        LogPrint("%s                     Nonsynonymous/synonymous rate ratio for purifying selection\n", indent);
        if (Is(mp->ny98omega1pr, "Beta"))
            LogPrint("%s                     (class 1) has a Beta(%1.2lf,%1.2lf) on the interval (0,1).\n", indent,
                     mp->ny98omega1Beta[0], mp->ny98omega1Beta[1]);
        else
            LogPrint("%s                     (class 1) is fixed to %1.2lf.\n", indent, mp->ny98omega1Fixed);
        // Class 2 is the neutral class, where the ratio is 1.0 by definition of the model. It
        // therefore has no setting to read and the value is written into the text.
        LogPrint("%s                     Nonsynonymous/synonymous rate ratio for neutral selection\n", indent);
        LogPrint("%s                     (class 2) is fixed to 1.0.\n", indent);
        if (Is(mp->ny98omega3pr, "Uniform")) {
            LogPrint("%s                     Nonsynonymous/synonymous rate ratio for positive selection\n", indent);
            LogPrint("%s                     is uniformly distributed on the interval (%1.2lf,%1.2lf).\n", indent,
                     mp->ny98omega3Uniform[0], mp->ny98omega3Uniform[1]);
        } else if (Is(mp->ny98omega3pr, "Exponential")) {
            LogPrint("%s                     Nonsynonymous/synonymous rate ratio for positive selection\n", indent);
            LogPrint("%s                     is exponentially distributed with parameter (%1.2lf).\n", indent,
                     mp->ny98omega3Exponential);
        } else {
            LogPrint("%s                     Nonsynonymous/synonymous rate ratio for positive \n", indent);
            LogPrint("%s                     selection is fixed to %1.2lf.\n", indent, mp->ny98omega3Fixed);
        }
    } else if (Is(mp->omegavar, "M3")) {
        // Under "Exponential" the text speaks of rates, while under "Fixed" it gives the three
        // ratios themselves, one for each class.
        if (Is(mp->m3omegapr, "Exponential")) {
            LogPrint("%s                     Nonsynonymous and synonymous rates for the tree classes of\n", indent);
            LogPrint("%s                     omega are exponentially distributed random variables.\n", indent);
        } else if (Is(mp->m3omegapr, "Fixed")) {
            LogPrint("%s                     Nonsynonymous/synonymous rate ratio for the three omega\n", indent);
            LogPrint("%s                     are fixed to %1.2lf, %1.2lf, and %1.2lf.\n", indent, mp->m3omegaFixed[0],
                     mp->m3omegaFixed[1], mp->m3omegaFixed[2]);
        }
    } else if (Is(mp->omegavar, "M10")) {
        // Nothing is read from mp here. The priors on the alpha and beta parameters named in this
        // text are printed later by PrintOmegaPrior, when the omega parameter itself is listed.
        LogPrint("%s                     Nonsynonymous/synonymous rate ratio for purifying \n", indent);
        LogPrint("%s                     selection (class 1) has a Beta(alpha1,beta1) on the \n", indent);
        LogPrint("%s                     interval (0,1). Nonsynonymous/synonymous rate ratio \n", indent);
        LogPrint("%s                     for positive selection (class 2) has an offset \n", indent);
        LogPrint("%s                     Gamma(alpha2,beta2) on the interval (1,Infinity).\n", indent);
    }
}

// Prints the 190 exchange rates of a protein model, one for each unordered pair of 20 amino acids
// (20 * 19 / 2). It is called only when the amino acid model is fixed to "Gtr". A uniform set is
// cut to its first two values and dots, and a varied set is printed in full, ten to a row.
void PrintProteinRateSettings(const ModelParams *mp)
{
    bool isDirichlet = Is(mp->aarevmatpr, "Dirichlet");
    // From here on the code works on one array, whichever the prior uses. The Dirichlet parameters
    // are printed with two decimals and the fixed rates with one.
    const double *rates = isDirichlet ? mp->aarevmatDirichlet : mp->aarevmatFixed;
    // The tolerance hides differences too small to show at the printed precision, so the short
    // form with dots does not conceal a visible difference.
    if (AllEqual(rates, 190, 1e-5)) {
        if (isDirichlet)
            LogPrint("%s                     Substitution rates have a Dirichlet(%1.2lf,%1.2lf,...) prior\n", indent,
                     rates[0], rates[1]);
        else
            LogPrint("%s                     Substitution rates are fixed to (%1.1lf,%1.1lf,...)\n", indent, rates[0],
                     rates[1]);
        return;
    }
    if (isDirichlet)
        LogPrint("%s                     Substitution rates have a Dirichlet(\n", indent);
    else
        LogPrint("%s                     Substitution rates are fixed to (\n", indent);
    // The position in the row decides what surrounds each number. At k = 0, 10, 20 and so on the
    // row's margin is printed first, and at k = 9, 19, 29 and so on a comma and a line break
    // follow. The other numbers are followed by a comma alone.
    for (int k = 0; k < 190; k++) {
        if (k % 10 == 0)
            LogPrint("%s                        ", indent);
        if (isDirichlet)
            LogPrint("%1.2lf", rates[k]);
        else
            LogPrint("%1.1lf", rates[k]);
        // The last index must be tested before the row end, because 189 % 10 is also 9. In the
        // other order the list would end with a comma and its bracket would stay open.
        if (k == 189)
            LogPrint(") prior\n");
        else if (k % 10 == 9)
            LogPrint(",\n");
        else
            LogPrint(",");
    }
}

// The line of fixed state frequencies by their kind.
void PrintFixedFrequencies(const ModelParams *mp)
{
    // A word other than these three prints no line. The callers reach this only when statefreqpr
    // is "Fixed", as statefreqFixedType says how the frequencies were fixed and has no bearing on
    // a Dirichlet prior.
    if (Is(mp->statefreqFixedType, "Equal"))
        LogPrint("%s                     State frequencies are fixed to be equal\n", indent);
    else if (Is(mp->statefreqFixedType, "User"))
        LogPrint("%s                     State frequencies have been fixed by the user\n", indent);
    else if (Is(mp->statefreqFixedType, "Empirical"))
        LogPrint("%s                     State frequencies have been fixed to the empirical frequencies in the data\n",
                 indent);
}

// Prints where the state frequencies come from. The data type decides which setting is consulted:
// symdirihyperpr for standard data, aamodelpr before statefreqpr for protein, and statefreqpr
// alone for nucleotide and restriction data. Data types without a case print nothing.
void PrintFrequencySettings(const ModelParams *mp)
{
    // The Dirichlet parameters sit in one array whose used length depends on the states: 2 for
    // restriction data, 20 for protein, 16 for doublets and 4 for single nucleotides.
    const double *f = mp->statefreqDirichlet;
    switch (mp->dataType) {
    case STANDARD:
        if (Is(mp->symdirihyperpr, "Fixed")) {
            // A fixed value of -1.0 is a marker and not a real Dirichlet parameter: it stands for
            // equal frequencies. It must be caught before the value is printed, and
            // PrintStatefreqPrior makes the same test, so the two have to be changed together.
            if (AreDoublesEqual(mp->symdirihyperFixed, -1.0, 1e-30))
                LogPrint("%s                     State frequencies are fixed to be equal\n", indent);
            else
                LogPrint("%s                     Symmetric Dirichlet is fixed to %1.2lf\n", indent,
                         mp->symdirihyperFixed);
        } else if (Is(mp->symdirihyperpr, "Uniform")) {
            LogPrint("%s                     Symmetric Dirichlet has a Uniform(%1.2lf,%1.2lf) prior\n", indent,
                     mp->symdirihyperUniform[0], mp->symdirihyperUniform[1]);
        } else {
            LogPrint("%s                     Symmetric Dirichlet has a Exponential(%1.2lf) prior\n", indent,
                     mp->symdirihyperExponential);
        }
        break;
    case RESTRICTION:
        if (Is(mp->statefreqpr, "Dirichlet"))
            LogPrint("%s                     State frequencies have a Dirichlet (%1.2lf,%1.2lf) prior\n", indent, f[0],
                     f[1]);
        else if (Is(mp->statefreqpr, "Fixed"))
            PrintFixedFrequencies(mp);
        break;
    case PROTEIN:
        if (Is(mp->aamodelpr, "Fixed")) {
            // These two models leave the frequencies open, so statefreqpr is consulted. Poisson
            // implies equal frequencies, and the remaining fixed models bring their own, which are
            // named after the model.
            if (Is(mp->aamodel, "Equalin") || Is(mp->aamodel, "Gtr")) {
                if (Is(mp->statefreqpr, "Dirichlet")) {
                    LogPrint("%s                     State frequencies have a Dirichlet prior\n", indent);
                    LogPrint("%s                     (%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf,"
                             "%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf,\n",
                             indent, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9]);
                    LogPrint("%s                     %1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf,"
                             "%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf)\n",
                             indent, f[10], f[11], f[12], f[13], f[14], f[15], f[16], f[17], f[18], f[19]);
                } else if (Is(mp->statefreqpr, "Fixed")) {
                    PrintFixedFrequencies(mp);
                }
            } else if (Is(mp->aamodel, "Poisson")) {
                LogPrint("%s                     State frequencies are fixed to be equal\n", indent);
            } else {
                LogPrint("%s                     State frequencies are fixed to the %s frequencies\n", indent,
                         mp->aamodel);
            }
        } else if (Is(mp->aamodelpr, "Mixed")) {
            LogPrint("%s                     State frequencies come from the mixture of models\n", indent);
        }
        break;
    case DNA:
    case RNA:
        if (Is(mp->statefreqpr, "Dirichlet")) {
            LogPrint("%s                     State frequencies have a Dirichlet prior\n", indent);
            // The number of printed parameters follows the states of the nucleotide model. A codon
            // model gets only the heading, without a list of values.
            if (Is(mp->nucmodel, "Doublet")) {
                LogPrint("%s                     (%1.2lf,%1.2lf,%1.2lf,%1.2lf,\n", indent, f[0], f[1], f[2], f[3]);
                LogPrint("%s                     %1.2lf,%1.2lf,%1.2lf,%1.2lf,\n", indent, f[4], f[5], f[6], f[7]);
                LogPrint("%s                     %1.2lf,%1.2lf,%1.2lf,%1.2lf,\n", indent, f[8], f[9], f[10], f[11]);
                LogPrint("%s                     %1.2lf,%1.2lf,%1.2lf,%1.2lf)\n", indent, f[12], f[13], f[14], f[15]);
            } else if (Is(mp->nucmodel, "4by4")) {
                LogPrint("%s                     (%1.2lf,%1.2lf,%1.2lf,%1.2lf)\n", indent, f[0], f[1], f[2], f[3]);
            }
        } else if (Is(mp->statefreqpr, "Fixed")) {
            PrintFixedFrequencies(mp);
        }
        break;
    default:
        break;
    }
}

// Prints how rates vary across sites. The first line names the rate model, then come the gamma
// shape, the proportion of invariable sites and the rate correlation, each only if the rate model
// uses it, and last the number of gamma categories.
void PrintRateSettings(const ModelParams *mp)
{
    const char *rates = mp->rates;
    bool noCovarion = Is(mp->covarion, "No");
    if (noCovarion) {
        LogPrint("%s         Rates     = %s\n", indent, rates);
    } else {
        // A covarion model brings its own invariable sites, which the end of the line says. The
        // name is therefore reduced to what is left: "Propinv" becomes "Equal" and "Invgamma"
        // becomes "Gamma". Printing the original word would announce the invariable sites twice.
        if (Is(rates, "Propinv"))
            LogPrint("%s         Rates     = Equal ", indent);
        else if (Is(rates, "Invgamma"))
            LogPrint("%s         Rates     = Gamma ", indent);
        else
            LogPrint("%s         Rates     = %s ", indent, rates);
        LogPrint("(+ Propinv induced by covarion model)\n");
    }
    // For these two data types the word itself is printed, but none of the detail lines that
    // follow.
    if ((mp->dataType == RESTRICTION || mp->dataType == STANDARD) && Is(rates, "Adgamma"))
        return;

    // All three models draw rates from a gamma distribution, so they share the shape lines here
    // and the category line at the end. "Adgamma" adds the correlation and "Invgamma" adds the
    // invariable sites.
    bool gamma = Is(rates, "Gamma") || Is(rates, "Invgamma") || Is(rates, "Adgamma");
    if (gamma) {
        if (Is(mp->shapepr, "Uniform")) {
            LogPrint("%s                     Gamma shape parameter is uniformly dist-\n", indent);
            LogPrint("%s                     ributed on the interval (%1.2lf,%1.2lf).\n", indent, mp->shapeUniform[0],
                     mp->shapeUniform[1]);
        } else if (Is(mp->shapepr, "Exponential")) {
            LogPrint("%s                     Gamma shape parameter is exponentially\n", indent);
            LogPrint("%s                     distributed with parameter (%1.2lf).\n", indent, mp->shapeExponential);
        } else {
            LogPrint("%s                     Gamma shape parameter is fixed to %1.2lf.\n", indent, mp->shapeFixed);
        }
    }
    // With a covarion model pinvarpr is passed over, in line with the reduced name printed above.
    // "Invgamma" with covarion thus shows the shape and the categories but no proportion.
    if ((Is(rates, "Propinv") || Is(rates, "Invgamma")) && noCovarion) {
        if (Is(mp->pinvarpr, "Uniform")) {
            LogPrint("%s                     Proportion of invariable sites is uniformly dist-\n", indent);
            LogPrint("%s                     ributed on the interval (%1.2lf,%1.2lf).\n", indent, mp->pinvarUniform[0],
                     mp->pinvarUniform[1]);
        } else {
            LogPrint("%s                     Proportion of invariable sites is fixed to %1.2lf.\n", indent,
                     mp->pinvarFixed);
        }
    }
    if (Is(rates, "Adgamma")) {
        if (Is(mp->ratecorrpr, "Uniform")) {
            LogPrint("%s                     Rate correlation parameter is uniformly dist-\n", indent);
            LogPrint("%s                     ributed on the interval (%1.2lf,%1.2lf).\n", indent, mp->ratecorrUniform[0],
                     mp->ratecorrUniform[1]);
        } else {
            LogPrint("%s                     Rate correlation parameter is fixed to %1.2lf.\n", indent,
                     mp->ratecorrFixed);
        }
    }
    if (gamma)
        LogPrint("%s                     Gamma distribution is approximated using %d categories.\n", indent,
                 mp->ngammacat);
}

// Prints the settings of one division from top to bottom, leaving out those that its data type and
// model do not use. part is zero-based and must be below MAX_NUM_DIVS. Continuous and parsimony
// divisions stop early. The others go on through substitution model, covarion, number of states,
// frequencies and rate variation.
void PrintDivisionSettings(int part)
{
    const ModelParams *mp = &modelParams[part];
    int dataType = mp->dataType;
    bool nucleotide = IsNucleotide(mp);
    bool codon = IsCodon(mp);

    switch (dataType) {
    case DNA:
        LogPrint("%s         Datatype  = DNA\n", indent);
        break;
    case RNA:
        LogPrint("%s         Datatype  = RNA\n", indent);
        break;
    case PROTEIN:
        LogPrint("%s         Datatype  = Protein\n", indent);
        break;
    case RESTRICTION:
        LogPrint("%s         Datatype  = Restriction\n", indent);
        break;
    case STANDARD:
        LogPrint("%s         Datatype  = Standard\n", indent);
        break;
    case CONTINUOUS:
        LogPrint("%s         Datatype  = Continuous\n", indent);
        break;
    default:
        break;
    }

    // Continuous characters evolve by Brownian motion, so the discrete states, frequencies and
    // site rates further down do not apply. Only a correlation fixed at zero counts as
    // independent. A uniform prior is reported as correlated even if its interval includes zero.
    if (dataType == CONTINUOUS) {
        if (Is(mp->browncorrpr, "Fixed") && AreDoublesEqual(mp->browncorrFixed, 0.0, 1e-30))
            LogPrint("%s         Model     = Independent Brownian motion\n", indent);
        else
            LogPrint("%s         Model     = Correlated Brownian motion\n", indent);
        return;
    }
    // Under the parsimony model the substitution settings are not listed, so the printout of the
    // division ends here. PrintBrlensPrior makes the matching exception for the branch lengths.
    if (Is(mp->parsmodel, "Yes")) {
        LogPrint("%s         Parsmodel = %s\n", indent, mp->parsmodel);
        return;
    }

    if (nucleotide) {
        LogPrint("%s         Nucmodel  = %s\n", indent, mp->nucmodel);
        LogPrint("%s         Nst       = %s\n", indent, mp->nst);
        // nst is a word and not a number, since it can also be "Mixed". With "2" the prior on the
        // two rate classes is shown, and with "6" or "Mixed" the six rates. Other values have no
        // rate details to show.
        if (Is(mp->nst, "2")) {
            if (Is(mp->tratiopr, "Beta")) {
                LogPrint("%s                     Transition and transversion  rates, expressed\n", indent);
                LogPrint("%s                     as proportions of the rate sum, have a\n", indent);
                LogPrint("%s                     Beta(%1.2lf,%1.2lf) prior\n", indent, mp->tratioBeta[0],
                         mp->tratioBeta[1]);
            } else {
                LogPrint("%s                     Transition/transversion rate ratio is fixed to %1.2lf.\n", indent,
                         mp->tratioFixed);
            }
        } else if (Is(mp->nst, "6") || Is(mp->nst, "Mixed")) {
            // Both branches print six values, but from different arrays: the parameters of the
            // Dirichlet prior, or the rates themselves when they are fixed.
            const double *r;
            if (Is(mp->revmatpr, "Dirichlet")) {
                r = mp->revmatDirichlet;
                LogPrint("%s                     Substitution rates, expressed as proportions\n", indent);
                LogPrint("%s                     of the rate sum, have a Dirichlet prior\n", indent);
                LogPrint("%s                     (%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf)\n", indent, r[0], r[1], r[2],
                         r[3], r[4], r[5]);
            } else {
                r = mp->revmatFixed;
                LogPrint("%s                     Substitution rates are fixed to be \n", indent);
                LogPrint("%s                     (%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf).\n", indent, r[0], r[1],
                         r[2], r[3], r[4], r[5]);
            }
        }
    }

    if (codon) {
        PrintOmegaSettings(mp);
        LogPrint("%s         Code      = %s\n", indent, mp->code);
    }

    if (dataType == PROTEIN) {
        // With a mixture no single model is in force, so the word in aamodel is not printed. The
        // rates below are likewise shown only when the model is fixed and is "Gtr", whose rates
        // are settings of the division.
        if (Is(mp->aamodelpr, "Mixed"))
            LogPrint("%s         Aamodel   = Mixture of models with fixed rate matrices\n", indent);
        else
            LogPrint("%s         Aamodel   = %s\n", indent, mp->aamodel);
        if (Is(mp->aamodelpr, "Fixed") && Is(mp->aamodel, "Gtr"))
            PrintProteinRateSettings(mp);
    }

    if (dataType == RESTRICTION || dataType == STANDARD)
        LogPrint("%s         Coding    = %s\n", indent, mp->coding);

    // Remembers that a covarion process is in force, for the state count below. Each state then
    // exists in an "on" and an "off" form.
    bool doubled = false;
    // Covarion settings are shown only for single-nucleotide and protein models. Doublet and codon
    // divisions skip this block, so their state count is not doubled even if covarion reads "Yes".
    if ((nucleotide && Is(mp->nucmodel, "4by4")) || dataType == PROTEIN) {
        LogPrint("%s         Covarion  = %s\n", indent, mp->covarion);
        if (Is(mp->covarion, "Yes")) {
            if (Is(mp->covswitchpr, "Uniform")) {
                LogPrint("%s                     Switching rates have independent uniform dist-\n", indent);
                LogPrint("%s                     ributions on the interval (%1.2lf,%1.2lf).\n", indent,
                         mp->covswitchUniform[0], mp->covswitchUniform[1]);
            } else if (Is(mp->covswitchpr, "Exponential")) {
                LogPrint("%s                     Switching rates have independent exponential\n", indent);
                LogPrint("%s                     distributions with parameters (%1.2lf).\n", indent,
                         mp->covswitchExponential);
            } else {
                LogPrint("%s                     Switching rates are fixed to %1.2lf and %1.2lf.\n", indent,
                         mp->covswitchFixed[0], mp->covswitchFixed[1]);
            }
            doubled = true;
        }
    }

    if (codon)
        LogPrint("%s         Omegavar  = %s\n", indent, mp->omegavar);

    // Standard characters can differ in their number of states, so no single count is right for
    // the division and a range is printed instead.
    if (dataType == STANDARD) {
        LogPrint("%s         # States  = Variable, up to 10\n", indent);
    } else {
        int states = 0;
        // A doublet is a pair of nucleotides, hence 4 * 4 = 16 states. A codon model takes the
        // count from its genetic code, and the plain model has 4. With covarion in force, 4
        // becomes 8 and the 20 of protein becomes 40.
        if (nucleotide)
            states = Is(mp->nucmodel, "Doublet") ? 16 : codon ? NumSenseCodons(mp) : 4;
        else if (dataType == PROTEIN)
            states = 20;
        else if (dataType == RESTRICTION)
            states = 2;
        if (doubled)
            states *= 2;
        LogPrint("%s         # States  = %d\n", indent, states);
    }

    PrintFrequencySettings(mp);

    // Codon models are left out because their variation across sites is described by omegavar,
    // which was printed above.
    if ((nucleotide && !codon) || dataType == PROTEIN || dataType == RESTRICTION || dataType == STANDARD)
        PrintRateSettings(mp);
}

// ---------------------------------------------------------------------------
// The parameter grid
// ---------------------------------------------------------------------------

void PrintParameterGrid()
{
    // The labels are indexed by the row of activeParams, so their order must follow the P_
    // constants and there must be one for each of the NUM_LINKED rows. A row added without a label
    // would leave a null pointer here. Each label is padded to the same width, which keeps the
    // columns in line.
    static const char *const labels[NUM_LINKED] = {
        "%s      Tratio         ", "%s      Revmat         ", "%s      Omega          ", "%s      Statefreq      ",
        "%s      Shape          ", "%s      Pinvar         ", "%s      Correlation    ", "%s      Switchrates    ",
        "%s      Ratemultiplier ", "%s      Topology       ", "%s      Brlens         ", "%s      Speciationrate ",
        "%s      Extinctionrate ", "%s      Theta          ", "%s      Aamodel        ", "%s      Brownian corr. ",
        "%s      Brownian sigma ", "%s      Growthrate     ",
    };
    int n = NumDivisionsShown();
    // Decides whether the division header, the matching rules and the closing remark about linking
    // are printed. With one division the column needs no number above it.
    bool several = numCurrentDivisions > 1;

    LogPrint("\n");
    LogPrint("%s   Active parameters: \n\n", indent);
    if (several) {
        LogPrint("%s                       Partition(s)\n", indent);
        LogPrint("%s      Parameters     ", indent);
        // Each column is three characters wide, in this header, in the rule below and in the rows.
        // Division numbers start at 1 for the reader, while the array index starts at 0.
        for (int i = 0; i < n; i++)
            LogPrint(" %2d", i + 1);
        LogPrint("\n");
        LogPrint("%s      ---------------", indent);
        for (int i = 0; i < n; i++)
            LogPrint("---");
        LogPrint("\n");
    } else {
        LogPrint("%s      Parameters\n", indent);
        LogPrint("%s      ------------------\n", indent);
    }

    // At least one column is read, so the table still looks at column 0 when no division has been
    // counted.
    int columns = n < 1 ? 1 : n;
    for (int r = 0; r < NUM_LINKED; r++) {
        // An entry of -1 means that the division does not use this kind of parameter. A row that
        // holds nothing else is left out, so the table shows only parameters that are active
        // somewhere.
        bool any = false;
        for (int i = 0; i < columns; i++)
            if (activeParams[r][i] != -1)
                any = true;
        if (!any)
            continue;
        // The label is itself the format string and takes indent for its "%s". A label must hold
        // that one specifier and no other percent sign.
        LogPrint(labels[r], indent);
        // A row with the entries 3, -1, 3 prints as "  3  .  3": the first and third divisions
        // share parameter 3 and the second has none.
        for (int i = 0; i < columns; i++) {
            if (activeParams[r][i] == -1)
                LogPrint("  .");
            else
                LogPrint(" %2d", activeParams[r][i]);
        }
        LogPrint("\n");
    }

    if (several) {
        LogPrint("%s      ---------------", indent);
        for (int i = 0; i < n; i++)
            LogPrint("---");
        LogPrint("\n");
    } else {
        LogPrint("%s      ------------------\n", indent);
    }
    LogPrint("\n");
    if (several)
        LogPrint("%s      All parameters can be linked or unlinked across partitions\n\n", indent);
}

// ---------------------------------------------------------------------------
// The parameters with their priors
// ---------------------------------------------------------------------------

void PrintOmegaPrior(const ModelParams *mp)
{
    if (Is(mp->omegavar, "Equal")) {
        if (Is(mp->omegapr, "Dirichlet"))
            PrintPriorLine("Dirichlet(%1.2lf,%1.2lf)", mp->omegaDirichlet[0], mp->omegaDirichlet[1]);
        else
            PrintPriorLine("Fixed(%1.2lf)", mp->omegaFixed);
        return;
    }
    // The frequencies of the classes: three values are read for "Ny98" and "M3" but two for "M10".
    // As before, the Dirichlet parameters and the fixed frequencies are separate arrays, and
    // codoncatfreqs says which one counts.
    const double *cd = mp->codoncatfreqsDirichlet;
    const double *cf = mp->codoncatfreqsFixed;
    if (Is(mp->omegavar, "Ny98")) {
        if (Is(mp->ny98omega1pr, "Beta"))
            PrintPriorLine("Beta(%1.2lf,%1.2lf) on omega(1)", mp->ny98omega1Beta[0], mp->ny98omega1Beta[1]);
        else
            PrintPriorLine("Fixed(%1.2lf) on omega(1)", mp->ny98omega1Fixed);
        // The second class is fixed at 1 by the model, so this line is printed whatever the
        // settings are, between the priors of the two classes that can vary.
        PrintPriorContinuation("Fixed(1.00) on omega(2)");
        if (Is(mp->ny98omega3pr, "Uniform"))
            PrintPriorContinuation("Uniform(%1.2lf,%1.2lf) on omega(3)", mp->ny98omega3Uniform[0],
                                   mp->ny98omega3Uniform[1]);
        else if (Is(mp->ny98omega3pr, "Exponential"))
            PrintPriorContinuation("Exponential(%1.2lf) on omega(3)", mp->ny98omega3Exponential);
        else
            PrintPriorContinuation("Fixed(%1.2lf) on omega(3)", mp->ny98omega3Fixed);
        if (Is(mp->codoncatfreqs, "Dirichlet"))
            PrintPriorContinuation("Dirichlet(%1.2lf,%1.2lf,%1.2lf) on pi(-), pi(N), and pi(+)", cd[0], cd[1], cd[2]);
        else
            PrintPriorContinuation("Fixed(%1.2lf,%1.2lf,%1.2lf) on pi(-), pi(N), and pi(+)", cf[0], cf[1], cf[2]);
    } else if (Is(mp->omegavar, "M3")) {
        if (Is(mp->m3omegapr, "Exponential"))
            PrintPriorLine("dN1, dN2, dN3, and dS are all exponential random variables");
        else
            PrintPriorLine("Fixed(%1.2lf,%1.2lf,%1.2lf) for three selection categories", mp->m3omegaFixed[0],
                           mp->m3omegaFixed[1], mp->m3omegaFixed[2]);
        if (Is(mp->codoncatfreqs, "Dirichlet"))
            PrintPriorContinuation("Dirichlet(%1.2lf,%1.2lf,%1.2lf) on pi(1), pi(2), and pi(3)", cd[0], cd[1], cd[2]);
        else
            PrintPriorContinuation("Fixed(%1.2lf,%1.2lf,%1.2lf) on pi(1), pi(2), and pi(3)", cf[0], cf[1], cf[2]);
    } else if (Is(mp->omegavar, "M10")) {
        PrintPriorLine("With probability pi(1), omega is drawn from a Beta(alpha1,beta1) ");
        PrintPriorContinuation("distribution and with probability pi(2), omega is drawn from");
        PrintPriorContinuation("a Gamma(alpha2,beta2) distribution.");
        // The beta and gamma distributions each have their own prior word and are handled one
        // after the other. A uniform or exponential prior applies to both parameters of the
        // distribution, while fixed values are given for each of the two.
        if (Is(mp->m10betapr, "Uniform")) {
            PrintPriorContinuation("The parameters of the beta distribution each follow ");
            PrintPriorContinuation("independent Uniform(%1.2lf,%1.2lf) priors", mp->m10betaUniform[0],
                                   mp->m10betaUniform[1]);
        } else if (Is(mp->m10betapr, "Exponential")) {
            PrintPriorContinuation("The parameters of the beta distribution each follow ");
            PrintPriorContinuation("independent Exponential(%1.2lf) priors", mp->m10betaExponential);
        } else {
            PrintPriorContinuation("The parameters of the beta distribution are fixed to ");
            PrintPriorContinuation("%1.2lf and %1.2lf", mp->m10betaFixed[0], mp->m10betaFixed[1]);
        }
        if (Is(mp->m10gammapr, "Uniform")) {
            PrintPriorContinuation("The parameters of the gamma distribution each follow  ");
            PrintPriorContinuation("independent Uniform(%1.2lf,%1.2lf) priors", mp->m10gammaUniform[0],
                                   mp->m10gammaUniform[1]);
        } else if (Is(mp->m10gammapr, "Exponential")) {
            PrintPriorContinuation("The parameters of the gamma distribution each follow ");
            PrintPriorContinuation("independent Exponential(%1.2lf) priors", mp->m10gammaExponential);
        } else {
            PrintPriorContinuation("The parameters of the gamma distribution are fixed to ");
            PrintPriorContinuation("%1.2lf and %1.2lf", mp->m10gammaFixed[0], mp->m10gammaFixed[1]);
        }
        if (Is(mp->codoncatfreqs, "Dirichlet"))
            PrintPriorContinuation("Dirichlet(%1.2lf,%1.2lf) on pi(1) and pi(2)", cd[0], cd[1]);
        else
            PrintPriorContinuation("Fixed(%1.2lf,%1.2lf) on pi(1) and pi(2)", cf[0], cf[1]);
    }
}

// Prints the prior of the state frequencies in a shorter form than PrintFrequencySettings, without
// the Dirichlet parameters. Standard and protein data are dealt with first because they depend on
// other settings than statefreqpr alone. What remains is decided by that word.
void PrintStatefreqPrior(const ModelParams *mp)
{
    if (mp->dataType == STANDARD) {
        if (Is(mp->symdirihyperpr, "Uniform"))
            PrintPriorLine("Symmetric dirichlet with uniform(%1.2lf,%1.2lf) variance parameter",
                           mp->symdirihyperUniform[0], mp->symdirihyperUniform[1]);
        else if (Is(mp->symdirihyperpr, "Exponential"))
            PrintPriorLine("Symmetric dirichlet with exponential(%1.2lf) variance parameter",
                           mp->symdirihyperExponential);
        else if (AreDoublesEqual(mp->symdirihyperFixed, -1.0, 1e-30))
            PrintPriorLine("State frequencies are equal");
        else
            PrintPriorLine("Symmetric dirichlet with fixed(%1.2lf) variance parameter", mp->symdirihyperFixed);
        return;
    }
    if (mp->dataType == PROTEIN) {
        if (Is(mp->aamodelpr, "Fixed")) {
            if (Is(mp->aamodel, "Equalin")) {
                if (Is(mp->statefreqpr, "Dirichlet"))
                    PrintPriorLine("Dirichlet");
                else if (Is(mp->statefreqFixedType, "Equal"))
                    PrintPriorLine("Fixed (equal frequencies)");
                else if (Is(mp->statefreqFixedType, "User"))
                    PrintPriorLine("Fixed (user-specified)");
                else
                    PrintPriorLine("Fixed (empirical frequencies)");
            } else if (Is(mp->aamodel, "Poisson")) {
                PrintPriorLine("Fixed (equal frequencies)");
            } else {
                PrintPriorLine("Fixed (%s frequencies)", mp->aamodel);
            }
        } else {
            // With a mixture the frequencies belong to whichever model is current, so there is no
            // separate prior to report.
            PrintPriorLine("Fixed (from mixture of models)");
        }
        return;
    }
    if (Is(mp->statefreqpr, "Dirichlet"))
        PrintPriorLine("Dirichlet");
    else
        PrintPriorLine("Fixed");
}

// The age priors of a clock tree: calibrated taxa in use and calibrated
// constraints that the division enforces.
void PrintAgeConstraints(const ModelParams *mp)
{
    // The arrays are read only up to MAX_NUM_CONSTRAINTS, whatever numDefinedConstraints says.
    // Both passes below use this limit.
    int numConstraints = numDefinedConstraints < MAX_NUM_CONSTRAINTS ? numDefinedConstraints : MAX_NUM_CONSTRAINTS;
    // The first pass only counts, because the heading needs to know whether there is anything to
    // list and whether the word is singular or plural. The second pass repeats the same tests to
    // print the entries, so a change to one condition must be made in both places or the heading
    // will not fit the list.
    int count = 0;
    if (taxaInfo != nullptr)
        for (int t = 0; t < numTaxa; t++)
            if (taxaInfo[t].isDeleted == 0 && taxaInfo[t].calibration.prior != 0)
                count++;
    for (int j = 0; j < numConstraints; j++)
        if (mp->topologyConstraints[j] == 1 && constraintCalibration[j].prior != 0)
            count++;
    if (count <= 0)
        return;

    // One calibration gives "constraint:" and two or more give "constraints:".
    LogPrint("%s                         Branch lengths are constrained by the following age constraint%s:\n", indent,
             count > 1 ? "s" : "");
    char name[MAX_NAME_LENGTH + 1];
    if (taxaInfo != nullptr)
        for (int t = 0; t < numTaxa; t++) {
            // Deleted taxa are passed over even if they carry a calibration, and so are taxa whose
            // calibration prior is 0, which means none was set.
            if (taxaInfo[t].isDeleted != 0 || taxaInfo[t].calibration.prior == 0)
                continue;
            // Names are looked up by a number that starts at 1, hence t + 1. A nonzero result
            // means the lookup failed, and the name is then made empty, so the line below never
            // prints an unset buffer.
            if (GetNameFromList(taxaNames, name, t + 1))
                name[0] = '\0';
            LogPrint("%s                         -- The age of terminal \"%s\" is %s\n", indent, name,
                     taxaInfo[t].calibration.name);
        }
    for (int j = 0; j < numConstraints; j++) {
        // A calibrated constraint counts only if this division enforces it. One that is defined
        // but not switched on for the division is not listed.
        if (mp->topologyConstraints[j] != 1 || constraintCalibration[j].prior == 0)
            continue;
        if (GetNameFromList(constraintNames, name, j + 1))
            name[0] = '\0';
        LogPrint("%s                         -- The age of constrained node \"%s\" is %s\n", indent, name,
                 constraintCalibration[j].name);
    }
}

// Prints the prior of the branch lengths. Parsimony comes first because it overrides brlenspr.
// Unconstrained trees show the distribution with its numbers, and clock trees show the kind of
// clock, then usually the tree height, then the age constraints.
void PrintBrlensPrior(const ModelParams *mp)
{
    if (Is(mp->parsmodel, "Yes")) {
        PrintPriorLine("Branch lengths reconstructed using parsimony");
    } else if (Is(mp->brlenspr, "Unconstrained")) {
        // This goes to LogPrint directly and not through PrintPriorLine, because that would end
        // the line. The numbers of the distribution follow on the same line, two for "Uniform" and
        // one otherwise, for example "Unconstrained:Exponential(10.0)".
        LogPrint("%s            Prior      = Branch lengths are Unconstrained:%s", indent, mp->unconstrainedpr);
        if (Is(mp->unconstrainedpr, "Uniform"))
            LogPrint("(%1.1lf,%1.1lf)\n", mp->brlensUniform[0], mp->brlensUniform[1]);
        else
            LogPrint("(%1.1lf)\n", mp->brlensExponential);
    } else if (Is(mp->brlenspr, "Clock")) {
        LogPrint("%s            Prior      = Branch lengths are Clock:%s\n", indent, mp->clockpr);
        // A coalescence prior gets no line for the tree height. The other clock priors show it as
        // gamma or exponential.
        if (!Is(mp->clockpr, "Coalescence")) {
            if (Is(mp->treeheightpr, "Gamma"))
                PrintPriorContinuation("Tree height is Gamma(%1.3lf,%1.3lf) distributed", mp->treeheightGamma[0],
                                       mp->treeheightGamma[1]);
            else
                PrintPriorContinuation("Tree height has an Exponential(%1.3lf) distribution",
                                       mp->treeheightExponential);
        }
        PrintAgeConstraints(mp);
    }
}

// The prior on uniform, exponential or fixed numbers of several kinds.
void PrintUniformExpFixedPrior(const char *word, const double *uniform, double exponential, double fixed)
{
    // The caller passes the values for all three cases, and word alone decides which are printed.
    // Shape, speciation rate, extinction rate and theta share this. Parameters with fewer or other
    // choices, such as pinvar or growth rate, print their priors themselves.
    if (Is(word, "Uniform"))
        PrintPriorLine("Uniform(%1.2lf,%1.2lf)", uniform[0], uniform[1]);
    else if (Is(word, "Exponential"))
        PrintPriorLine("Exponential(%1.2lf)", exponential);
    else
        PrintPriorLine("Fixed(%1.2lf)", fixed);
}

// Prints one parameter: its number, its kind, its prior and, with several divisions, the divisions
// that share it. k is the number in activeParams, r the row that gives the kind, and d a division
// that holds it. The prior text is taken from the settings of d alone, except for the rate
// multiplier, which has a value from each sharing division.
void PrintParameter(int k, int r, int d)
{
    const ModelParams *mp = &modelParams[d];
    int n = NumDivisionsShown();
    // No line break here: the "Parameter  =" text of the case below finishes this line.
    LogPrint("%s   %4d -- ", indent, k);
    switch (r) {
    case P_TRATIO:
        LogPrint(" Parameter  = Tratio\n");
        if (Is(mp->tratiopr, "Beta"))
            PrintPriorLine("Beta(%1.2lf,%1.2lf)", mp->tratioBeta[0], mp->tratioBeta[1]);
        else
            PrintPriorLine("Fixed(%1.2lf)", mp->tratioFixed);
        break;
    case P_REVMAT: {
        LogPrint(" Parameter  = Revmat\n");
        if (Is(mp->revmatpr, "Dirichlet")) {
            const double *v = mp->revmatDirichlet;
            PrintPriorLine("Dirichlet(%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf)", v[0], v[1], v[2], v[3], v[4], v[5]);
        } else {
            const double *v = mp->revmatFixed;
            PrintPriorLine("Fixed(%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf)", v[0], v[1], v[2], v[3], v[4], v[5]);
        }
        break;
    }
    case P_OMEGA:
        LogPrint(" Parameter  = Omega\n");
        PrintOmegaPrior(mp);
        break;
    case P_PI:
        LogPrint(" Parameter  = Statefreq\n");
        PrintStatefreqPrior(mp);
        break;
    case P_SHAPE:
        LogPrint(" Parameter  = Shape\n");
        PrintUniformExpFixedPrior(mp->shapepr, mp->shapeUniform, mp->shapeExponential, mp->shapeFixed);
        break;
    case P_PINVAR:
        LogPrint(" Parameter  = Pinvar\n");
        if (Is(mp->pinvarpr, "Uniform"))
            PrintPriorLine("Uniform(%1.2lf,%1.2lf)", mp->pinvarUniform[0], mp->pinvarUniform[1]);
        else
            PrintPriorLine("Fixed(%1.2lf)", mp->pinvarFixed);
        break;
    case P_CORREL:
        LogPrint(" Parameter  = Correlation\n");
        if (Is(mp->ratecorrpr, "Uniform"))
            PrintPriorLine("Uniform(%1.2lf,%1.2lf)", mp->ratecorrUniform[0], mp->ratecorrUniform[1]);
        else
            PrintPriorLine("Fixed(%1.2lf)", mp->ratecorrFixed);
        break;
    case P_SWITCH:
        LogPrint(" Parameter  = Switchrates\n");
        if (Is(mp->covswitchpr, "Uniform"))
            PrintPriorLine("Uniform(%1.2lf,%1.2lf)", mp->covswitchUniform[0], mp->covswitchUniform[1]);
        else if (Is(mp->covswitchpr, "Exponential"))
            PrintPriorLine("Exponential(%1.2lf)", mp->covswitchExponential);
        else
            PrintPriorLine("Fixed(%1.2lf,%1.2lf)", mp->covswitchFixed[0], mp->covswitchFixed[1]);
        break;
    case P_RATEMULT: {
        LogPrint(" Parameter  = Ratemultiplier\n");
        // The Dirichlet prior on the rate multipliers has one parameter from each division that
        // shares it. The last such division is found first, so that the bracket and line break
        // follow its value and not a comma. If the divisions at indexes 0, 1 and 3 hold k, last
        // becomes 3 and the line ends in "1.00,1.00,1.00)" when each value is 1.
        int last = d;
        for (int i = 0; i < n; i++)
            if (activeParams[r][i] == k)
                last = i;
        LogPrint("%s            Prior      = Dirichlet(", indent);
        for (int i = 0; i < n; i++) {
            if (activeParams[r][i] != k)
                continue;
            if (i == last)
                LogPrint("%1.2lf)\n", modelParams[i].rateprDirichlet);
            else
                LogPrint("%1.2lf,", modelParams[i].rateprDirichlet);
        }
        break;
    }
    case P_TOPOLOGY:
        LogPrint(" Parameter  = Topology\n");
        if (Is(mp->topologypr, "Uniform"))
            PrintPriorLine("All topologies equally probable a priori");
        else
            PrintPriorLine("Prior on topologies obeys constraints");
        break;
    case P_BRLENS:
        LogPrint(" Parameter  = Brlens\n");
        PrintBrlensPrior(mp);
        break;
    case P_SPECRATE:
        LogPrint(" Parameter  = Speciationrate\n");
        PrintUniformExpFixedPrior(mp->speciationpr, mp->speciationUniform, mp->speciationExponential,
                                  mp->speciationFixed);
        break;
    case P_EXTRATE:
        LogPrint(" Parameter  = Extinctionrate\n");
        PrintUniformExpFixedPrior(mp->extinctionpr, mp->extinctionUniform, mp->extinctionExponential,
                                  mp->extinctionFixed);
        break;
    case P_THETA:
        // The ploidy decides the factor in the meaning of theta, 2Nu for haploid data and 4Nu
        // otherwise. It changes only the label, not the prior printed below it.
        if (Is(mp->ploidy, "Haploid"))
            LogPrint(" Parameter  = Theta (2Nu)\n");
        else
            LogPrint(" Parameter  = Theta (4Nu)\n");
        PrintUniformExpFixedPrior(mp->thetapr, mp->thetaUniform, mp->thetaExponential, mp->thetaFixed);
        break;
    case P_AAMODEL:
        LogPrint(" Parameter  = Aamodel\n");
        if (Is(mp->aamodelpr, "Mixed")) {
            PrintPriorLine("Poisson, Jones, Dayhoff, Mtrev, Mtmam, Wag, Rtrev,");
            // The ten entries belong to the ten models named in the text. The tolerance is so
            // small that the probabilities must in practice be identical to be called equal.
            if (AllEqual(mp->aamodelprMixed, 10, 1e-30))
                PrintPriorContinuation("Cprev, Vt, and Blosum models have equal prior probability");
            else
                PrintPriorContinuation("Cprev, Vt, and Blosum models have unequal prior probability");
        } else {
            PrintPriorLine("Fixed(%s)", mp->aamodel);
        }
        break;
    case P_BROWNCORR:
        LogPrint(" Parameter  = Browncorr\n");
        if (Is(mp->browncorrpr, "Uniform"))
            PrintPriorLine("Uniform(%1.2lf,%1.2lf)", mp->browncorrUniform[0], mp->browncorrUniform[1]);
        else
            PrintPriorLine("Fixed(%1.2lf)", mp->browncorrFixed);
        break;
    case P_BROWNSCALE:
        LogPrint(" Parameter  = Brownscale\n");
        if (Is(mp->brownscalepr, "Uniform"))
            PrintPriorLine("Uniform(%1.2lf,%1.2lf)", mp->brownscaleUniform[0], mp->brownscaleUniform[1]);
        else if (Is(mp->brownscalepr, "Gammamean"))
            PrintPriorLine("Gamma Mean=<char. ave.> Var=%1.2lf", mp->brownscaleGammamean);
        else if (Is(mp->brownscalepr, "Gamma"))
            PrintPriorLine("Gamma Mean=%lf Var=%1.2lf", mp->brownscaleGamma[0], mp->brownscaleGamma[1]);
        else
            PrintPriorLine("Fixed(%1.2lf)", mp->brownscaleFixed);
        break;
    case P_GROWTH:
        LogPrint(" Parameter  = Growthrate (r/u)\n");
        if (Is(mp->growthpr, "Uniform"))
            PrintPriorLine("Uniform(%1.2lf,%1.2lf)", mp->growthUniform[0], mp->growthUniform[1]);
        else if (Is(mp->growthpr, "Exponential"))
            PrintPriorLine("Exponential(%1.2lf)", mp->growthExponential);
        else if (Is(mp->growthpr, "Normal"))
            PrintPriorLine("Normal(%1.2lf,%1.2lf)", mp->growthNormal[0], mp->growthNormal[1]);
        else
            PrintPriorLine("Fixed(%1.2lf)", mp->growthFixed);
        break;
    default:
        break;
    }

    if (numCurrentDivisions > 1) {
        // Collects the zero-based indexes of the divisions that hold this parameter, in rising
        // order. The loop runs to n, which is at most MAX_NUM_DIVS, so the array cannot overflow.
        // The list is gathered before printing because its length decides the heading and the
        // separators.
        int holders[MAX_NUM_DIVS];
        int count = 0;
        for (int i = 0; i < n; i++)
            if (activeParams[r][i] == k)
                holders[count++] = i;
        if (count == 1)
            LogPrint("%s            Partition  = ", indent);
        else
            LogPrint("%s            Partitions = ", indent);
        for (int h = 0; h < count; h++) {
            // One holder needs no separator. Two give "1 and 2", and three give "1, 2, and 3",
            // where the last separator carries the "and".
            if (h > 0)
                LogPrint(count == 2 ? " and " : h == count - 1 ? ", and " : ", ");
            LogPrint("%d", holders[h] + 1);
        }
        LogPrint("\n");
    }
}

// Lists the parameters in the order of their numbers. It finds the largest number in the table,
// then looks up each number from 1 upwards and has PrintParameter describe it. A number that is
// not in the table is passed over without a line.
void PrintParameters()
{
    int n = NumDivisionsShown();
    int columns = n < 1 ? 1 : n;
    // Starting at 0 means that a table of nothing but -1 leaves largest at 0, and the loop below
    // does not run.
    int largest = 0;
    for (int r = 0; r < NUM_LINKED; r++)
        for (int i = 0; i < columns; i++)
            if (activeParams[r][i] > largest)
                largest = activeParams[r][i];
    for (int k = 1; k <= largest; k++) {
        // The search stops at the first hit in both loops, so a parameter shared by several
        // divisions is printed once. Going through a row from the left also means that the
        // division passed on is the lowest one that holds it.
        bool found = false;
        for (int r = 0; r < NUM_LINKED && !found; r++)
            for (int i = 0; i < columns && !found; i++)
                if (activeParams[r][i] == k) {
                    PrintParameter(k, r, i);
                    found = true;
                }
    }
}

}  // namespace

// Prints the whole model and returns 0, or returns 1 if the link table could not be set up. The
// divisions come first, then the grid and the parameter list, which both use the same numbers, so
// a reader can look up an entry of the grid in the list.
int ShowModel()
{
    // This has to come before any printing, because the grid and the parameter list read
    // activeParams. On failure the function stops here, so no numbers from an incomplete table are
    // shown.
    if (SetUpLinkTable() == 1) {
        LogPrint("%s   Problem setting up default links\n", indent);
        return 1;
    }

    LogPrint("%s   Model settings:\n\n", indent);
    int n = NumDivisionsShown();
    for (int d = 0; d < n; d++) {
        if (numCurrentDivisions > 1)
            LogPrint("%s      Settings for partition %d --\n", indent, d + 1);
        PrintDivisionSettings(d);
        // A blank line separates divisions. After the last one it is left out, as
        // PrintParameterGrid begins with a blank line of its own.
        if (d < n - 1)
            LogPrint("\n");
    }

    PrintParameterGrid();
    PrintParameters();
    return 0;
}

// Entry point of the command: checks that there is a matrix and then runs ShowModel. Returns 0 on
// success and 1 on failure, with the reason already printed in both failure cases.
int DoShowmodel()
{
    // The settings depend on the data, such as the data type of each division and its taxa, so
    // without a matrix there is nothing meaningful to show. The test comes before ShowModel so
    // that the link table is not set up either.
    if (!isMatrixDefined) {
        LogPrint("%s   A matrix must be specified before the model can be defined\n", indent);
        return 1;
    }
    if (ShowModel() == 1)
        return 1;
    return 0;
}
