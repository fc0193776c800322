// Which model parameters the divisions of the current partition have, and
// which divisions share them: the sameness of two divisions' settings for a
// kind of parameter, and the parameter numbering in activeParams.
#include "model/model.h"

#include <cstring>
#include <initializer_list>

#include "numeric/numeric.h"

namespace {

// Two numbers of a prior are the same when they differ by at most this.
constexpr double SAME_TOLERANCE = 1e-5;

bool IsNucleotide(const ModelParams *mp)
{
    return mp->dataType == DNA || mp->dataType == RNA;
}

// Tests for "Yes", while SameTopology tests for "No"; a change to the words parsmodel can hold has
// to keep both tests in step.
bool IsParsimony(const ModelParams *mp)
{
    return !strcmp(mp->parsmodel, "Yes");
}

bool Same(double x, double y)
{
    // The result is compared with 1 to turn the int answer into a bool. Sameness within a
    // tolerance is not transitive: 0, 0.000008 and 0.000016 match as neighbours, but the first and
    // last do not.
    return AreDoublesEqual(x, y, SAME_TOLERANCE) == 1;
}

bool SameValues(const double *x, const double *y, int n)
{
    // With n = 0 the loop does not run and the answer is true, without touching x or y. SameOmega
    // relies on this when it passes null pointers with a count of 0.
    for (int i = 0; i < n; i++)
        if (!Same(x[i], y[i]))
            return false;
    return true;
}

bool SameWord(const char *a, const char *b)
{
    return !strcmp(a, b);
}

// Not the same type when exactly one is nucleotide, or when the data types
// differ and the first is not nucleotide (DNA and RNA are one type).
bool SameType(const ModelParams *m1, const ModelParams *m2)
{
    // After this test both divisions are nucleotide or neither is, so the next one needs to ask
    // only about the first. DNA with RNA passes both tests; PROTEIN with STANDARD fails the
    // second.
    if (IsNucleotide(m1) != IsNucleotide(m2))
        return false;
    if (m1->dataType != m2->dataType && !IsNucleotide(m1))
        return false;
    return true;
}

// One word of a prior with the numbers compared under it: the words must be
// equal and listed; then the numbers of that word must be the same.
struct PriorWord {
    // The two pointers lead into the settings of the first and the second division. A prior with a
    // single number passes that field's address with a count of 1. The entries own nothing and
    // live only for the one comparison.
    const char *word;
    const double *values1;
    const double *values2;
    int count;
};

// Finds the entry for the common word and compares only that word's numbers, so leftover numbers
// of other priors do not matter: two Fixed priors with different Uniform bounds are still the
// same. A word that is not in the list gives false even when both divisions have it.
bool SamePrior(const char *w1, const char *w2, std::initializer_list<PriorWord> words)
{
    if (!SameWord(w1, w2))
        return false;
    for (const PriorWord &w : words)
        if (!strcmp(w1, w.word))
            return SameValues(w.values1, w.values2, w.count);
    return false;
}

// The prior on uniform, exponential or fixed numbers that several kinds use.
bool SameUniformExpFixed(const char *w1, const char *w2, const double *uni1, const double *uni2,
                         const double *exp1, const double *exp2, const double *fix1, const double *fix2)
{
    return SamePrior(w1, w2, {{"Uniform", uni1, uni2, 2}, {"Exponential", exp1, exp2, 1}, {"Fixed", fix1, fix2, 1}});
}

// The state frequencies of the two records, n = states of the first.
bool SameFrequencies(const ModelParams *m1, const ModelParams *m2)
{
    if (!SameWord(m1->statefreqpr, m2->statefreqpr))
        return false;
    // The count comes from the first record and is held to 0..200, so a negative count compares
    // nothing and a large one stops at 200 numbers.
    int n = m1->numModelStates;
    if (n < 0)
        n = 0;
    if (n > 200)
        n = 200;
    if (!strcmp(m1->statefreqpr, "Dirichlet"))
        return SameValues(m1->statefreqDirichlet, m2->statefreqDirichlet, n);
    // The numbers count only for the "User" type. For the other types an equal type word settles
    // it, whatever statefreqFixed holds.
    if (!strcmp(m1->statefreqpr, "Fixed")) {
        if (!SameWord(m1->statefreqFixedType, m2->statefreqFixedType))
            return false;
        if (!strcmp(m1->statefreqFixedType, "User"))
            return SameValues(m1->statefreqFixed, m2->statefreqFixed, n);
        return true;
    }
    return true;
}

// Whether the kind applies to the division (table of applicability).
bool KindApplies(int kind, int part, bool withItself)
{
    // Reads the settings of one division alone; whether two divisions agree is left to
    // SettingsAreSame. Parsimony rules out the kinds below except the topology and the two
    // Brownian ones, which do not ask about it.
    const ModelParams *mp = &modelParams[part];
    bool pars = IsParsimony(mp);
    bool nuc = IsNucleotide(mp);
    bool codon = !strcmp(mp->nucmodel, "Codon");
    switch (kind) {
    case P_TRATIO:
        // nst is a word, not a number, hence the string comparisons with "2" and "6".
        return !pars && nuc && !strcmp(mp->nst, "2");
    case P_REVMAT:
        if (pars)
            return false;
        // Nucleotide divisions have a rate matrix to set under nst 6 or Mixed. Among the others it
        // takes protein data with the model fixed to Gtr; a division with another fixed aamodel
        // gets none.
        if (nuc)
            return !strcmp(mp->nst, "6") || !strcmp(mp->nst, "Mixed");
        return mp->dataType == PROTEIN && !strcmp(mp->aamodelpr, "Fixed") && !strcmp(mp->aamodel, "Gtr");
    case P_OMEGA:
        return !pars && nuc && codon;
    case P_PI:
        return !pars && mp->dataType != CONTINUOUS;
    // The two strcmp calls on rates are true when the words differ: a shape is needed unless rates
    // is Equal or Propinv, the settings without a gamma distribution.
    case P_SHAPE:
        return !pars && mp->dataType != CONTINUOUS && strcmp(mp->rates, "Equal") && strcmp(mp->rates, "Propinv") &&
               !codon;
    // Invgamma gets both a shape and a proportion of invariable sites, Propinv only the latter. A
    // covarion division gets none.
    case P_PINVAR:
        return !pars && mp->dataType != CONTINUOUS &&
               (!strcmp(mp->rates, "Propinv") || !strcmp(mp->rates, "Invgamma")) && strcmp(mp->covarion, "Yes") &&
               !codon;
    case P_CORREL:
        return !pars && (nuc || mp->dataType == PROTEIN) && !strcmp(mp->rates, "Adgamma") && !codon;
    case P_SWITCH:
        return !pars && (nuc || mp->dataType == PROTEIN) && strcmp(mp->covarion, "No") && !codon &&
               strcmp(mp->nucmodel, "Doublet");
    // A multiplier is relative to other divisions, so it has no meaning for a division compared
    // with itself. SetUpLinkTable makes that call when there is just one division, and the row
    // then gets -1.
    case P_RATEMULT:
        return !pars && strcmp(mp->ratepr, "Fixed") && !withItself;
    case P_TOPOLOGY:
        return true;
    case P_BRLENS:
        return !pars;
    // Speciation and extinction share one condition, as theta and growth do below: both belong to
    // one clock prior and come and go together.
    case P_SPECRATE:
    case P_EXTRATE:
        return !pars && !strcmp(mp->brlenspr, "Clock") && !strcmp(mp->clockpr, "Birthdeath");
    case P_THETA:
    case P_GROWTH:
        return !pars && !strcmp(mp->brlenspr, "Clock") && !strcmp(mp->clockpr, "Coalescence");
    // The model is a parameter only while it is not fixed; a fixed one is a setting with nothing
    // to estimate.
    case P_AAMODEL:
        return !pars && mp->dataType == PROTEIN && strcmp(mp->aamodelpr, "Fixed");
    case P_BROWNCORR:
    case P_BROWNSCALE:
        return mp->dataType == CONTINUOUS;
    default:
        return false;
    }
}

// SameTopology loops to MAX_NUM_CONSTRAINTS over this array. If the two sizes drift apart the
// build stops here, before the loop could read past the end or miss entries.
static_assert(sizeof(ModelParams::topologyConstraints) ==
                  MAX_NUM_CONSTRAINTS * sizeof(ModelParams::topologyConstraints[0]),
              "one entry of topologyConstraints per constraint");

// Covers more than the topology prior: with parsimony off in both divisions, the branch-length
// prior has to agree too. P_BRLENS relies on that, as it asks for the same topology and compares
// no prior itself. Two divisions with equal topology priors but Exponential(10) and Exponential(5)
// branch lengths therefore get two topologies.
bool SameTopology(const ModelParams *m1, const ModelParams *m2)
{
    if (!SameWord(m1->topologypr, m2->topologypr))
        return false;
    if (!strcmp(m1->topologypr, "Constraints") && !strcmp(m2->topologypr, "Constraints")) {
        // numTopologyConstraints counts the marks, not the highest constraint
        // marked, so every one of the 30 entries is compared: lists (2) and
        // (3) have equal counts and must still give two topologies.
        if (m1->numTopologyConstraints != m2->numTopologyConstraints)
            return false;
        for (int i = 0; i < MAX_NUM_CONSTRAINTS; i++)
            if (m1->topologyConstraints[i] != m2->topologyConstraints[i])
                return false;
    }
    // Parsimony has no branch lengths, so once either division may use it the topology priors
    // alone decide.
    if (strcmp(m1->parsmodel, "No") || strcmp(m2->parsmodel, "No"))
        return true;
    if (!SameWord(m1->brlenspr, m2->brlenspr))
        return false;
    if (!strcmp(m1->brlenspr, "Unconstrained")) {
        if (!SameWord(m1->unconstrainedpr, m2->unconstrainedpr))
            return false;
        if (!strcmp(m1->unconstrainedpr, "Uniform"))
            return SameValues(m1->brlensUniform, m2->brlensUniform, 2);
        // Reached for equal words other than Uniform, which SetBrlensPrior limits to Exponential.
        return Same(m1->brlensExponential, m2->brlensExponential);
    }
    if (!strcmp(m1->brlenspr, "Clock")) {
        if (!SameWord(m1->clockpr, m2->clockpr))
            return false;
        // The numbers of a clock prior sit in priors of their own, so these are compared in turn;
        // a difference in the extinction prior alone is enough to separate the trees.
        if (!strcmp(m1->clockpr, "Birthdeath"))
            return SameUniformExpFixed(m1->speciationpr, m2->speciationpr, m1->speciationUniform,
                                       m2->speciationUniform, &m1->speciationExponential,
                                       &m2->speciationExponential, &m1->speciationFixed, &m2->speciationFixed) &&
                   SameUniformExpFixed(m1->extinctionpr, m2->extinctionpr, m1->extinctionUniform,
                                       m2->extinctionUniform, &m1->extinctionExponential,
                                       &m2->extinctionExponential, &m1->extinctionFixed, &m2->extinctionFixed);
        if (!strcmp(m1->clockpr, "Coalescence"))
            return SameUniformExpFixed(m1->thetapr, m2->thetapr, m1->thetaUniform, m2->thetaUniform,
                                       &m1->thetaExponential, &m2->thetaExponential, &m1->thetaFixed,
                                       &m2->thetaFixed);
    }
    return true;
}

bool SameOmega(const ModelParams *m1, const ModelParams *m2)
{
    if (!SameWord(m1->omegavar, m2->omegavar))
        return false;
    // Worked out once for M3 and Ny98, which both have three categories. M10 compares the same
    // fields below but only their first two numbers, so a difference in the third does not
    // separate two M10 divisions.
    bool catFreqs3 = SamePrior(m1->codoncatfreqs, m2->codoncatfreqs,
                               {{"Dirichlet", m1->codoncatfreqsDirichlet, m2->codoncatfreqsDirichlet, 3},
                                {"Fixed", m1->codoncatfreqsFixed, m2->codoncatfreqsFixed, 3}});
    if (!strcmp(m1->omegavar, "Equal"))
        return SamePrior(m1->omegapr, m2->omegapr,
                         {{"Dirichlet", m1->omegaDirichlet, m2->omegaDirichlet, 2},
                          {"Fixed", &m1->omegaFixed, &m2->omegaFixed, 1}});
    // The Exponential entry has no numbers to compare: the null pointers with count 0 make equal
    // words enough.
    if (!strcmp(m1->omegavar, "M3"))
        return SamePrior(m1->m3omegapr, m2->m3omegapr,
                         {{"Exponential", nullptr, nullptr, 0}, {"Fixed", m1->m3omegaFixed, m2->m3omegaFixed, 3}}) &&
               catFreqs3;
    if (!strcmp(m1->omegavar, "M10"))
        return SamePrior(m1->codoncatfreqs, m2->codoncatfreqs,
                         {{"Dirichlet", m1->codoncatfreqsDirichlet, m2->codoncatfreqsDirichlet, 2},
                          {"Fixed", m1->codoncatfreqsFixed, m2->codoncatfreqsFixed, 2}});
    // Three parts have to agree: the prior on omega1, the prior on omega3 and the category
    // frequencies.
    if (!strcmp(m1->omegavar, "Ny98"))
        return SamePrior(m1->ny98omega1pr, m2->ny98omega1pr,
                         {{"Beta", m1->ny98omega1Beta, m2->ny98omega1Beta, 2},
                          {"Fixed", &m1->ny98omega1Fixed, &m2->ny98omega1Fixed, 1}}) &&
               SameUniformExpFixed(m1->ny98omega3pr, m2->ny98omega3pr, m1->ny98omega3Uniform, m2->ny98omega3Uniform,
                                   &m1->ny98omega3Exponential, &m2->ny98omega3Exponential, &m1->ny98omega3Fixed,
                                   &m2->ny98omega3Fixed) &&
               catFreqs3;
    return false;
}

// Takes division numbers and not records, because the protein case has to look into linkTable.
bool SameStateFreqs(int part1, int part2)
{
    const ModelParams *m1 = &modelParams[part1];
    const ModelParams *m2 = &modelParams[part2];
    if (!SameType(m1, m2))
        return false;
    if (!SameWord(m1->nucmodel, m2->nucmodel))
        return false;
    // The words are equal by now, so this asks whether the common model is Codon. Codon divisions
    // must agree on the genetic code, which decides what the states are, and their covarion
    // setting is passed over; for the others it is the reverse.
    bool bothCodon = !strcmp(m1->nucmodel, "Codon") && !strcmp(m2->nucmodel, "Codon");
    if (!bothCodon && !SameWord(m1->covarion, m2->covarion))
        return false;
    if (bothCodon && !SameWord(m1->code, m2->code))
        return false;
    // Standard data adds the symmetric Dirichlet hyperprior and the number of beta categories;
    // both must agree before the frequencies are looked at.
    if (m1->dataType == STANDARD && m2->dataType == STANDARD) {
        if (!SameUniformExpFixed(m1->symdirihyperpr, m2->symdirihyperpr, m1->symdirihyperUniform,
                                 m2->symdirihyperUniform, &m1->symdirihyperExponential,
                                 &m2->symdirihyperExponential, &m1->symdirihyperFixed, &m2->symdirihyperFixed))
            return false;
        if (m1->nbetacat != m2->nbetacat)
            return false;
        return SameFrequencies(m1, m2);
    }
    if (m1->dataType == PROTEIN && m2->dataType == PROTEIN) {
        if (!SameWord(m1->aamodelpr, m2->aamodelpr))
            return false;
        // With Mixed the model is itself a parameter, so the frequencies can be shared only where
        // the model is linked. Equal entries in a row of linkTable mean linked.
        if (!strcmp(m1->aamodelpr, "Mixed"))
            return linkTable[P_AAMODEL][part1] == linkTable[P_AAMODEL][part2];
        if (!strcmp(m1->aamodelpr, "Fixed")) {
            if (!SameWord(m1->aamodel, m2->aamodel))
                return false;
            // Equalin and Gtr take their frequencies from the prior, so it has to agree. For the
            // other fixed models an equal name is enough.
            if (!strcmp(m1->aamodel, "Equalin") || !strcmp(m1->aamodel, "Gtr"))
                return SameFrequencies(m1, m2);
            return true;
        }
        return true;
    }
    return SameFrequencies(m1, m2);
}

// Expects a kind that applies to both divisions; IsModelSame checks that first, so many cases
// leave out the data type. Three kinds build on each other: P_RATEMULT asks IsModelSame about
// P_BRLENS, and that asks about P_TOPOLOGY, where the chain ends. A new dependency must not lead
// back into this chain, or the calls would not end.
bool SettingsAreSame(int kind, int part1, int part2)
{
    const ModelParams *m1 = &modelParams[part1];
    const ModelParams *m2 = &modelParams[part2];
    // The inner IsModelSame calls need somewhere to put their flags. Locals keep them from mixing
    // with the flags the outer call gives its caller.
    int ignored1, ignored2;
    switch (kind) {
    case P_TRATIO:
        return SamePrior(m1->tratiopr, m2->tratiopr,
                         {{"Beta", m1->tratioBeta, m2->tratioBeta, 2}, {"Fixed", &m1->tratioFixed, &m2->tratioFixed, 1}});
    case P_REVMAT:
        // A rate matrix applies to nucleotide or protein data only, so these two tests refuse both
        // mixed pairs, whichever comes first. The matrices differ in size: 4 x 3 / 2 = 6 rates for
        // nucleotides, 20 x 19 / 2 = 190 for amino acids.
        if (IsNucleotide(m1) && !IsNucleotide(m2))
            return false;
        if (m1->dataType == PROTEIN && m2->dataType != PROTEIN)
            return false;
        if (IsNucleotide(m1))
            return SamePrior(m1->revmatpr, m2->revmatpr,
                             {{"Dirichlet", m1->revmatDirichlet, m2->revmatDirichlet, 6},
                              {"Fixed", m1->revmatFixed, m2->revmatFixed, 6}});
        return SamePrior(m1->aarevmatpr, m2->aarevmatpr,
                         {{"Dirichlet", m1->aarevmatDirichlet, m2->aarevmatDirichlet, 190},
                          {"Fixed", m1->aarevmatFixed, m2->aarevmatFixed, 190}});
    case P_OMEGA:
        return SameOmega(m1, m2);
    case P_PI:
        return SameStateFreqs(part1, part2);
    case P_SHAPE: {
        if (!SameType(m1, m2))
            return false;
        bool codon1 = !strcmp(m1->nucmodel, "Codon");
        bool codon2 = !strcmp(m2->nucmodel, "Codon");
        bool other1 = !strcmp(m1->nucmodel, "4by4") || !strcmp(m1->nucmodel, "Doublet");
        bool other2 = !strcmp(m2->nucmodel, "4by4") || !strcmp(m2->nucmodel, "Doublet");
        if ((codon1 && other2) || (codon2 && other1))
            return false;
        // The shape is used through the discrete rate categories, so the same shape with 4 and
        // with 8 categories counts as two parameters.
        if (m1->ngammacat != m2->ngammacat)
            return false;
        return SameUniformExpFixed(m1->shapepr, m2->shapepr, m1->shapeUniform, m2->shapeUniform,
                                   &m1->shapeExponential, &m2->shapeExponential, &m1->shapeFixed, &m2->shapeFixed);
    }
    // Stricter than the shape: the nucmodel words must be equal, so a 4by4 and a Doublet division
    // can share a shape but not this proportion.
    case P_PINVAR:
        return SameType(m1, m2) && SameWord(m1->nucmodel, m2->nucmodel) && SameWord(m1->covarion, m2->covarion) &&
               SamePrior(m1->pinvarpr, m2->pinvarpr,
                         {{"Uniform", m1->pinvarUniform, m2->pinvarUniform, 2},
                          {"Fixed", &m1->pinvarFixed, &m2->pinvarFixed, 1}});
    case P_CORREL:
        // The correlation's K x K category matrix is one hidden Markov chain's:
        // divisions with other numbers of categories cannot share it.
        return SameType(m1, m2) && SameWord(m1->nucmodel, m2->nucmodel) && SameWord(m1->covarion, m2->covarion) &&
               m1->ngammacat == m2->ngammacat &&
               SamePrior(m1->ratecorrpr, m2->ratecorrpr,
                         {{"Uniform", m1->ratecorrUniform, m2->ratecorrUniform, 2},
                          {"Fixed", &m1->ratecorrFixed, &m2->ratecorrFixed, 1}});
    case P_SWITCH:
        // The prior has two switching rates, so Fixed compares two numbers here, where most other
        // kinds compare one.
        return SameType(m1, m2) &&
               SamePrior(m1->covswitchpr, m2->covswitchpr,
                         {{"Uniform", m1->covswitchUniform, m2->covswitchUniform, 2},
                          {"Exponential", &m1->covswitchExponential, &m2->covswitchExponential, 1},
                          {"Fixed", m1->covswitchFixed, m2->covswitchFixed, 2}});
    case P_RATEMULT:
        // Multipliers scale a common set of branch lengths, so they form one parameter only where
        // those lengths are the same and linked. Unlinking the branch lengths, or the topology
        // under them, also separates the multipliers.
        return IsModelSame(P_BRLENS, part1, part2, &ignored1, &ignored2) == 1 &&
               linkTable[P_BRLENS][part1] == linkTable[P_BRLENS][part2] && SameWord(m1->ratepr, m2->ratepr);
    case P_TOPOLOGY:
        return SameTopology(m1, m2);
    case P_BRLENS:
        // The branch-length prior is not compared here because SameTopology has done so. What is
        // added is the link: lengths belong to the branches of one tree, so divisions with
        // unlinked topologies cannot share them.
        return IsModelSame(P_TOPOLOGY, part1, part2, &ignored1, &ignored2) == 1 &&
               linkTable[P_TOPOLOGY][part1] == linkTable[P_TOPOLOGY][part2];
    case P_SPECRATE:
        return SameUniformExpFixed(m1->speciationpr, m2->speciationpr, m1->speciationUniform, m2->speciationUniform,
                                   &m1->speciationExponential, &m2->speciationExponential, &m1->speciationFixed,
                                   &m2->speciationFixed);
    case P_EXTRATE:
        return SameUniformExpFixed(m1->extinctionpr, m2->extinctionpr, m1->extinctionUniform, m2->extinctionUniform,
                                   &m1->extinctionExponential, &m2->extinctionExponential, &m1->extinctionFixed,
                                   &m2->extinctionFixed);
    case P_THETA:
        return SameUniformExpFixed(m1->thetapr, m2->thetapr, m1->thetaUniform, m2->thetaUniform,
                                   &m1->thetaExponential, &m2->thetaExponential, &m1->thetaFixed, &m2->thetaFixed);
    case P_AAMODEL:
        if (!SameWord(m1->aamodelpr, m2->aamodelpr))
            return false;
        if (!strcmp(m1->aamodelpr, "Mixed"))
            return true;    // the prior weights of the models are not compared
        if (!strcmp(m1->aamodelpr, "Fixed"))
            return SameWord(m1->aamodel, m2->aamodel);
        return false;
    case P_BROWNCORR:
        // The data types are compared directly, since DNA and RNA need no joint treatment for a
        // kind that applies to continuous data.
        return m1->dataType == m2->dataType &&
               SamePrior(m1->browncorrpr, m2->browncorrpr,
                         {{"Uniform", m1->browncorrUniform, m2->browncorrUniform, 2},
                          {"Fixed", &m1->browncorrFixed, &m2->browncorrFixed, 1}});
    case P_BROWNSCALE:
        return m1->dataType == m2->dataType &&
               SamePrior(m1->brownscalepr, m2->brownscalepr,
                         {{"Uniform", m1->brownscaleUniform, m2->brownscaleUniform, 2},
                          {"Fixed", &m1->brownscaleFixed, &m2->brownscaleFixed, 1},
                          {"Gamma", m1->brownscaleGamma, m2->brownscaleGamma, 2},
                          {"Gammamean", &m1->brownscaleGammamean, &m2->brownscaleGammamean, 1}});
    case P_GROWTH:
        // Two normal priors are never taken as the same.
        return SameUniformExpFixed(m1->growthpr, m2->growthpr, m1->growthUniform, m2->growthUniform,
                                   &m1->growthExponential, &m2->growthExponential, &m1->growthFixed, &m2->growthFixed);
    default:
        return false;
    }
}

}  // namespace

// Returns 1 when the kind applies to both divisions and their settings agree. The two flags are an
// answer of their own: they are set also when the result is 0, and SetUpLinkTable needs them to
// tell "does not apply" from "differs". The user's links for whichParam itself are not looked at,
// so a caller has to check linkTable as well.
int IsModelSame(int whichParam, int part1, int part2, int *isApplic1, int *isApplic2)
{
    *isApplic1 = 1;
    *isApplic2 = 1;
    if (whichParam < 0 || whichParam >= NUM_LINKED) {
        LogPrint("%s   Could not find parameter in IsModelSame\n", indent);
        return 0;
    }
    bool withItself = part1 == part2;
    *isApplic1 = KindApplies(whichParam, part1, withItself) ? 1 : 0;
    *isApplic2 = KindApplies(whichParam, part2, withItself) ? 1 : 0;
    if (*isApplic1 == 0 || *isApplic2 == 0)
        return 0;
    return SettingsAreSame(whichParam, part1, part2) ? 1 : 0;
}

// Fills activeParams with one row per kind and one column per division: -1 where the kind does not
// apply, else a number that is equal where divisions share the parameter. It numbers
// provisionally, drops lone rate multipliers, evens out their report formats and then renumbers.
// The last step must stay last, because dropping a multiplier leaves a gap.
int SetUpLinkTable()
{
    int n = numCurrentDivisions < MAX_NUM_DIVS ? numCurrentDivisions : MAX_NUM_DIVS;
    for (int r = 0; r < NUM_LINKED; r++)
        for (int i = 0; i < n; i++)
            activeParams[r][i] = 0;

    int a1, a2;
    // There is no pair to compare, so division 0 is compared with itself, just for its
    // applicability flag.
    if (n <= 1) {
        int c = 0;
        for (int r = 0; r < NUM_LINKED; r++) {
            IsModelSame(r, 0, 0, &a1, &a2);
            activeParams[r][0] = a1 == 1 ? ++c : -1;
        }
    } else {
        int c = 0;
        // For the current kind: 0 while undecided, -1 where it does not apply, else the
        // provisional number. c is not reset between kinds, so no number is used in two rows.
        int t[MAX_NUM_DIVS];
        for (int r = 0; r < NUM_LINKED; r++) {
            for (int i = 0; i < n; i++)
                t[i] = 0;
            for (int i = 0; i < n - 1; i++)
                for (int j = i + 1; j < n; j++) {
                    // Sharing takes both equal settings and a link. Suppose divisions 0 and 2
                    // share and 1 differs: pair (0,1) gives numbers 1 and 2, pair (0,2) copies 1
                    // to division 2, and pair (1,2) changes nothing, as both are numbered. The row
                    // is 1, 2, 1.
                    if (IsModelSame(r, i, j, &a1, &a2) == 1 && linkTable[r][i] == linkTable[r][j]) {
                        if (t[i] == 0)
                            t[i] = ++c;
                        t[j] = t[i];
                    } else {
                        if (a1 == 0)
                            t[i] = -1;
                        if (a2 == 0)
                            t[j] = -1;
                        // The test for 0 keeps a number given by an earlier pair; without it each
                        // further difference would give the division a new number and break up
                        // groups already found.
                        if (a1 == 1 && t[i] == 0)
                            t[i] = ++c;
                        if (a2 == 1 && t[j] == 0)
                            t[j] = ++c;
                    }
                }
            for (int i = 0; i < n; i++)
                activeParams[r][i] = t[i];
        }
    }

    // A rate multiplier of a single division is dropped.
    for (int i = 0; i < n; i++) {
        int v = activeParams[P_RATEMULT][i];
        if (v == -1)
            continue;
        // A row of 4, 4, 5 becomes 4, 4, -1. Changing the row during the loop does no harm, since
        // a dropped number occurred just once and so enters no other count.
        int count = 0;
        for (int j = 0; j < n; j++)
            if (activeParams[P_RATEMULT][j] == v)
                count++;
        if (count == 1)
            activeParams[P_RATEMULT][i] = -1;
    }

    // A shared rate multiplier is reported in the format of its first division.
    bool handled[MAX_NUM_DIVS] = {};
    // Takes each group at its first division and marks the members as handled, so a group gives at
    // most one warning however many of its formats differ.
    for (int i = 0; i < n; i++) {
        int v = activeParams[P_RATEMULT][i];
        if (v == -1 || handled[i])
            continue;
        bool varies = false;
        for (int j = i; j < n; j++) {
            if (activeParams[P_RATEMULT][j] != v)
                continue;
            handled[j] = true;
            if (j > i && strcmp(modelParams[j].ratemultFormat, modelParams[i].ratemultFormat)) {
                // The later division's own setting is overwritten, so after this step a whole
                // group has one ratemultFormat and any member can be asked for it.
                strcpy(modelParams[j].ratemultFormat, modelParams[i].ratemultFormat);
                varies = true;
            }
        }
        if (varies) {
            LogPrint("%s   WARNING: Report format for ratemult (parameter %d) varies across partitions.\n", indent, v);
            LogPrint("%s      Cladora will use the format for the first partition, which is %s.\n", indent,
                     modelParams[i].ratemultFormat);
        }
    }

    // Numbers 1, 2, ... without gaps, row by row, in order of first division.
    int c = 0;
    // c runs on across the rows, so a number names one parameter in the whole table. With c at 2,
    // a row of 4, -1, 7, 4 becomes 3, -1, 4, 3.
    for (int r = 0; r < NUM_LINKED; r++) {
        // Marks columns that already hold a new number. In that example the last column would
        // otherwise be taken up again on its own turn and get 5, which would undo its sharing with
        // the first.
        bool renumbered[MAX_NUM_DIVS] = {};
        for (int i = 0; i < n; i++) {
            if (activeParams[r][i] <= 0 || renumbered[i])
                continue;
            int old = activeParams[r][i];
            c++;
            for (int j = i; j < n; j++)
                if (!renumbered[j] && activeParams[r][j] == old) {
                    activeParams[r][j] = c;
                    renumbered[j] = true;
                }
        }
    }
    return 0;
}
