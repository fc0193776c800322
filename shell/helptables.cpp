// The tables of current settings at the end of the help pages of the
// commands that keep settings. Each is read from its record at the moment
// the page is printed.
#include "shell/shell.h"
#include "model/model.h"
#include "numeric/numeric.h"

#include <cstring>

namespace {

// Just the value 1 gives "Yes"; 0 and anything else, such as 2 or -1, give "No". The result is a
// string literal, so a caller may hold it or use it twice in one LogPrint call.
const char *YesNo(int flag)
{
    return flag == 1 ? "Yes" : "No";
}

// The table functions return 0 on success because PrintHelpPage takes a 1 as failure and then
// leaves out the page's closing rule. Nothing here can fail, so the result is constant.
int PrintPlotTable()
{
    LogPrint("   Parameter       Options                      Current Setting                  \n");
    LogPrint("   ------------------------------------------------------------                  \n");
    // The blanks after %s are part of the format and not a field width, so the line grows with the
    // length of the name instead of staying at the width of the frame.
    LogPrint("   Filename        <name>                       %s                               \n", plotParams.fileName);
    LogPrint("   Burnin          <number>                     %d                               \n", plotParams.burnin);
    LogPrint("   Parameter       <name>                       %s                               \n", plotParams.parameter);
    LogPrint("   Match           Perfect/Consistentwith/All   %s                               \n", plotParams.match);
    // An empty string padded to 81 characters gives the blank line of the frame. PrintBlankLine in
    // help.cpp does the same but is local to that file, so the format is repeated here.
    LogPrint("%81s\n", "");
    return 0;
}

// The same rows on the pages of mcmc and mcmcp.
int PrintMcmcTable()
{
    // A reference, not a copy: the rows show what the record holds while the page is being
    // printed.
    const ChainParams &c = chainParams;
    LogPrint("%81s\n", "");
    LogPrint("   Parameter       Options               Current Setting                         \n");
    LogPrint("   -----------------------------------------------------                         \n");
    // The cast makes the argument fit %ld whatever integer type the seed has. Without it a
    // narrower or wider type would not match the format.
    LogPrint("   Seed            <number>              %ld                                     \n", (long)c.seed);
    // This row takes its value from the global swapSeed and not from the chain record like its
    // neighbours.
    LogPrint("   Swapseed        <number>              %ld                                     \n", (long)swapSeed);
    LogPrint("   Ngen            <number>              %d                                      \n", c.numGen);
    LogPrint("   Nruns           <number>              %d                                      \n", c.numRuns);
    LogPrint("   Nchains         <number>              %d                                      \n", c.numChains);
    // Plain %lf gives six decimals, so 0.1 is shown as 0.100000, while the other fractions in this
    // table are cut to two.
    LogPrint("   Temp            <number>              %lf                                     \n", c.chainTemp);
    // Two settings share the row: the decrease stands before the "v" and the increase before the
    // "^". With 0 and 0 it reads "0.00 v 0.00 ^".
    LogPrint("   Reweight        <number>,<number>     %1.2lf v %1.2lf ^                       \n",
             c.weightDecrease, c.weightIncrease);
    LogPrint("   Swapfreq        <number>              %d                                      \n", c.swapFreq);
    LogPrint("   Nswaps          <number>              %d                                      \n", c.numSwaps);
    LogPrint("   Samplefreq      <number>              %d                                      \n", c.sampleFreq);
    LogPrint("   Printfreq       <number>              %d                                      \n", c.printFreq);
    LogPrint("   Printall        Yes/No                %s                                      \n", YesNo(c.printAll));
    LogPrint("   Printmax        <number>              %d                                      \n", c.printMax);
    LogPrint("   Mcmcdiagn       Yes/No                %s                                     \n", YesNo(c.mcmcDiagn));
    LogPrint("   Diagnfreq       <number>              %d                                      \n", c.diagnFreq);
    LogPrint("   Minpartfreq     <number>              %1.2lf                                  \n", c.minPartFreq);
    LogPrint("   Allchains       Yes/No                %s                                     \n", YesNo(c.allChains));
    LogPrint("   Allcomps        Yes/No                %s                                     \n", YesNo(c.allComps));
    LogPrint("   Relburnin       Yes/No                %s                                     \n", YesNo(c.relBurnin));
    LogPrint("   Burnin          <number>              %d                                      \n", c.burnin);
    LogPrint("   Burninfrac      <number>              %1.2lf                                  \n", c.burninFrac);
    LogPrint("   Stoprule        Yes/No                %s                                     \n", YesNo(c.stopRule));
    LogPrint("   Stopval         <number>              %1.2lf                                  \n", c.stopVal);
    // The ending is literal text that stands for two file endings, so a stored name "x" is shown
    // as "x.<p/t>". No blanks follow it.
    LogPrint("   Filename        <name>                %s.<p/t>\n", c.chainFileName);
    LogPrint("   Startingtree    Random/User           %s                                      \n", c.startTree);
    LogPrint("   Nperts          <number>              %d                                      \n", c.numStartPerts);
    LogPrint("   Savebrlens      Yes/No                %s                                     \n", YesNo(c.saveBrlens));
    LogPrint("   Ordertaxa       Yes/No                %s                                     \n", YesNo(c.orderTaxa));
    LogPrint("%81s\n", "");
    return 0;
}

// Shared by the sump, sumt, comparetree, report and manual tables. Their values start after 44
// characters, under "Current Setting", so moving a column here means changing the rows of all
// five.
void PrintSumpHeader()
{
    LogPrint("   Parameter       Options                  Current Setting                      \n");
    LogPrint("   --------------------------------------------------------                      \n");
}

int PrintSumpTable()
{
    const SumpParams &s = sumpParams;
    LogPrint("%81s\n", "");
    PrintSumpHeader();
    LogPrint("   Burnin          <number>                 %d                                   \n", s.burnin);
    LogPrint("   Nruns           <number>                 %d                                   \n", s.numRuns);
    // The name is shown with the ending that belongs to the number of runs: a stored "x" becomes
    // "x<.p>" for one run and "x<.run<i>.p>" for any other count. The inner <i> is printed as it
    // stands and is not replaced by a number.
    if (s.numRuns == 1)
        LogPrint("   Filename        <name>                   %s<.p>\n", s.fileName);
    else
        LogPrint("   Filename        <name>                   %s<.run<i>.p>\n", s.fileName);
    LogPrint("   Printtofile     Yes/No                   %s                                   \n", YesNo(s.printToFile));
    LogPrint("   Outputname      <name>                   %s\n", s.outputName);
    LogPrint("   Plot            Yes/No                   %s                                   \n", YesNo(s.plot));
    LogPrint("   Marglike        Yes/No                   %s                                   \n", YesNo(s.margLike));
    LogPrint("   Table           Yes/No                   %s                                   \n", YesNo(s.table));
    LogPrint("%81s\n", "");
    return 0;
}

// Starts directly with the header, while the mcmc and sump tables print an empty line first; here
// the spacing depends on how the page's items end.
int PrintComparetreeTable()
{
    const ComparetreeParams &c = comparetreeParams;
    PrintSumpHeader();
    LogPrint("   Filename1       <name>                   %s                                   \n", c.fileName1);
    LogPrint("   Filename2       <name>                   %s                                   \n", c.fileName2);
    LogPrint("   Outputname      <name>                   %s                                   \n", c.outputName);
    LogPrint("   Burnin          <number>                 %d                                   \n", c.burnin);
    LogPrint("%81s\n", "");
    return 0;
}

int PrintSumtTable()
{
    const SumtParams &s = sumtParams;
    PrintSumpHeader();
    LogPrint("   Burnin          <number>                 %d                                   \n", s.burnin);
    LogPrint("   Nruns           <number>                 %d                                   \n", s.numRuns);
    // The run and tree counts printed here also choose the Filename row that follows. With 2 runs
    // and 3 trees a stored "x" is shown as "x<.tree<i>.run<i>.t>", with 1 and 1 as "x<.t>". The
    // four cases cover counts of 1 and above; with a smaller count no Filename row is printed.
    LogPrint("   Ntrees          <number>                 %d                                   \n", s.numTrees);
    // The file name shows the endings that runs and trees add to it.
    if (s.numRuns == 1 && s.numTrees == 1)
        LogPrint("   Filename        <name>                   %s<.t>\n", s.fileName);
    else if (s.numRuns == 1 && s.numTrees > 1)
        LogPrint("   Filename        <name>                   %s<.tree<i>.t>\n", s.fileName);
    else if (s.numRuns > 1 && s.numTrees == 1)
        LogPrint("   Filename        <name>                   %s<.run<i>.t>\n", s.fileName);
    else if (s.numRuns > 1 && s.numTrees > 1)
        LogPrint("   Filename        <name>                   %s<.tree<i>.run<i>.t>\n", s.fileName);
    LogPrint("   Displaygeq      <number>                 %1.2lf                               \n", s.displayGeq);
    LogPrint("   Contype         Halfcompat/Allcompat     %s\n", s.conType);
    LogPrint("   Calctrprobs     Yes/No                   %s                                  \n", YesNo(s.calcTrprobs));
    LogPrint("   Showtreeprobs   Yes/No                   %s                                  \n", YesNo(s.showTreeprobs));
    LogPrint("%81s\n", "");
    return 0;
}

// The title line of the model tables of one partition; i is 1-based, or 0
// for the one table that is shown while the current partition has none.
void PrintModelTitle(int i)
{
    // Callers pass the loop index plus one, so 0 is free to mean that there is no current
    // partition.
    if (i == 0)
        LogPrint("   Default model settings:                                                       \n");
    else
        LogPrint("   Model settings for partition %d:                                              \n", i);
}

// Gives the number of leading modelParams entries to print. It is 1 when no partition exists, so
// entry 0 is still shown as the default settings and the loops of the callers run at least once.
int NumModelTables()
{
    return numCurrentDivisions == 0 ? 1 : numCurrentDivisions;
}

// Prints the rows for one modelParams entry; the caller supplies title, header and rules. Most
// settings are kept as words and printed as stored, Nst included, so just the two category counts
// use %d.
void PrintLsetRows(const ModelParams &m)
{
    LogPrint("   Nucmodel     4by4/Doublet/Codon                    %s                         \n", m.nucmodel);
    LogPrint("   Nst          1/2/6                                 %s                         \n", m.nst);
    // The options are too long for one line, so this call prints the first half and the next one
    // the rest with the value. The two calls must stay together; Coding is split in the same way.
    LogPrint("   Code         Universal/Vertmt/Mycoplasma/                                     \n");
    LogPrint("                Yeast/Ciliates/Metmt                  %s                         \n", m.code);
    LogPrint("   Ploidy       Haploid/Diploid                       %s                         \n", m.ploidy);
    LogPrint("   Rates        Equal/Gamma/Propinv/Invgamma/Adgamma  %s                         \n", m.rates);
    LogPrint("   Ngammacat    <number>                              %d                         \n", m.ngammacat);
    LogPrint("   Nbetacat     <number>                              %d                         \n", m.nbetacat);
    LogPrint("   Omegavar     Equal/Ny98/M3                         %s                         \n", m.omegavar);
    LogPrint("   Covarion     No/Yes                                %s                         \n", m.covarion);
    LogPrint("   Coding       All/Variable/Noabsencesites/                                     \n");
    LogPrint("                Nopresencesites                       %s                         \n", m.coding);
    LogPrint("   Parsmodel    No/Yes                                %s                         \n", m.parsmodel);
}

int PrintLsetTable()
{
    int n = NumModelTables();
    for (int i = 0; i < n; i++) {
        // The index is 0-based and the title 1-based: with three partitions, entries 0, 1 and 2
        // are headed 1, 2 and 3. With none, the single pass prints entry 0 under the default
        // title.
        PrintModelTitle(numCurrentDivisions == 0 ? 0 : i + 1);
        LogPrint("%81s\n", "");
        LogPrint("   Parameter    Options                               Current Setting            \n");
        LogPrint("   ------------------------------------------------------------------            \n");
        PrintLsetRows(modelParams[i]);
        LogPrint("   ------------------------------------------------------------------            \n");
        LogPrint("%81s\n", "");
    }
    return 0;
}

// The numbers of a prior in parentheses, one decimal each.
void PrintOne(double a)
{
    // Ends the row that the caller began with the parameter name and the word, hence the newline
    // here and none there. One decimal is kept, so 10.04 is shown as (10.0) and 0.04 as (0.0).
    LogPrint("(%1.1lf)\n", a);
}

// Reads a[0] and a[1] without knowing the length, so the caller must pass an array of at least two
// numbers. Like PrintOne it closes the row.
void PrintTwo(const double *a)
{
    LogPrint("(%1.1lf,%1.1lf)\n", a[0], a[1]);
}

// Needs at least three numbers in the array and closes the row, as the shorter forms do.
void PrintThree(const double *a)
{
    LogPrint("(%1.1lf,%1.1lf,%1.1lf)\n", a[0], a[1], a[2]);
}

// The whole word must match, including case: "uniform" or "Uni" is not "Uniform". The settings
// must therefore hold the full spelling used in these tests, or the row takes its last branch.
bool IsWord(const char *field, const char *word)
{
    return !strcmp(field, word);
}

// A prior whose words are Uniform (two numbers), Exponential (one) and
// Fixed (one).
void PrintUniformExponentialFixed(const char *word, const double *uniform, double exponential, double fixed)
{
    // The word has already been printed by the caller, and here it just selects which of the three
    // stored values follows it. A word that is neither Uniform nor Exponential is shown with the
    // fixed value.
    if (IsWord(word, "Uniform"))
        PrintTwo(uniform);
    else if (IsWord(word, "Exponential"))
        PrintOne(exponential);
    else
        PrintOne(fixed);
}

// The 190 amino-acid rates are shown by their first value when they are
// all equal to it.
void PrintAarevmat(const double *values)
{
    // Each value is compared with the first one and not with its neighbour, so a slow drift along
    // the array cannot pass as equal. The count 190 is 20 * 19 / 2, the pairs of different amino
    // acids, and the array must hold that many.
    bool allEqual = true;
    for (int k = 1; k < 190; k++)
        if (!AreDoublesEqual(values[k], values[0], 1e-5))
            allEqual = false;
    // When all are equal, the first value is printed twice followed by dots, for example
    // "(1.0,1.0,...)". Otherwise the row refers to Showmodel, since 190 numbers would not fit on a
    // line.
    if (allEqual)
        LogPrint("(%1.1lf,%1.1lf,...)\n", values[0], values[0]);
    else
        LogPrint(" (use 'Showmodel' to see values set by user)\n");
}

// Most rows are built in two steps: a call without a newline prints the name, the options and the
// chosen word, then a branch on that word adds its numbers and ends the line. Each branch, also
// one with no numbers to show, must print exactly one newline, or rows run together or drift
// apart.
void PrintPrsetRows(const ModelParams &m)
{
    LogPrint("   Tratiopr         Beta/Fixed                   %s", m.tratiopr);
    if (IsWord(m.tratiopr, "Beta"))
        PrintTwo(m.tratioBeta);
    else
        PrintOne(m.tratioFixed);

    LogPrint("   Revmatpr         Dirichlet/Fixed              %s", m.revmatpr);
    // Both forms have six numbers, so the word just selects the array and one format serves for
    // both.
    const double *r = IsWord(m.revmatpr, "Dirichlet") ? m.revmatDirichlet : m.revmatFixed;
    LogPrint("(%1.1lf,%1.1lf,%1.1lf,%1.1lf,%1.1lf,%1.1lf)\n", r[0], r[1], r[2], r[3], r[4], r[5]);

    LogPrint("   Aamodelpr        Fixed/Mixed                  %s", m.aamodelpr);
    // A fixed model is shown by its name, as in "Fixed(name)". Otherwise there is no single model
    // to name, and the line is merely ended.
    if (IsWord(m.aamodelpr, "Fixed"))
        LogPrint("(%s)\n", m.aamodel);
    else
        LogPrint("\n");

    LogPrint("   Aarevmatpr       Dirichlet/Fixed              %s", m.aarevmatpr);
    // The choice of array comes first, so the test for equal values looks at the set that is in
    // force and not at the other one.
    PrintAarevmat(IsWord(m.aarevmatpr, "Dirichlet") ? m.aarevmatDirichlet : m.aarevmatFixed);

    LogPrint("   Omegapr          Dirichlet/Fixed              %s", m.omegapr);
    if (IsWord(m.omegapr, "Dirichlet"))
        PrintTwo(m.omegaDirichlet);
    else
        PrintOne(m.omegaFixed);

    LogPrint("   Ny98omega1pr     Beta/Fixed                   %s", m.ny98omega1pr);
    if (IsWord(m.ny98omega1pr, "Beta"))
        PrintTwo(m.ny98omega1Beta);
    else
        PrintOne(m.ny98omega1Fixed);

    LogPrint("   Ny98omega3pr     Uniform/Exponential/Fixed    %s", m.ny98omega3pr);
    PrintUniformExponentialFixed(m.ny98omega3pr, m.ny98omega3Uniform, m.ny98omega3Exponential, m.ny98omega3Fixed);

    LogPrint("   M3omegapr        Exponential/Fixed            %s", m.m3omegapr);
    // Here the exponential form is the one without numbers, while the fixed form has three.
    if (IsWord(m.m3omegapr, "Exponential"))
        LogPrint("\n");
    else
        PrintThree(m.m3omegaFixed);

    LogPrint("   Codoncatfreqs    Dirichlet/Fixed              %s", m.codoncatfreqs);
    // Both forms have three numbers, so a single call is enough once the array is chosen.
    PrintThree(IsWord(m.codoncatfreqs, "Dirichlet") ? m.codoncatfreqsDirichlet : m.codoncatfreqsFixed);

    LogPrint("   Statefreqpr      Dirichlet/Fixed              %s", m.statefreqpr);
    const double *f = IsWord(m.statefreqpr, "Dirichlet") ? m.statefreqDirichlet : m.statefreqFixed;
    // How many frequencies are shown depends on the data: four for DNA or RNA under the 4by4
    // model, two for restriction data. In the other cases, such as DNA under the Codon model, the
    // word stands alone. The order of the tests does not matter, as the data types exclude each
    // other.
    if ((m.dataType == DNA || m.dataType == RNA) && IsWord(m.nucmodel, "4by4"))
        LogPrint("(%1.1lf,%1.1lf,%1.1lf,%1.1lf)\n", f[0], f[1], f[2], f[3]);
    else if (m.dataType == RESTRICTION)
        LogPrint("(%1.1lf,%1.1lf)\n", f[0], f[1]);
    else
        LogPrint("\n");

    // Unlike the other priors, the word is not printed from the record: the branches write it
    // themselves together with the numbers. Any word but "Exponential" is therefore shown as
    // Gamma.
    LogPrint("   Treeheightpr     Exponential/Gamma            ");
    if (IsWord(m.treeheightpr, "Exponential"))
        LogPrint("Exponential(%1.1lf)\n", m.treeheightExponential);
    else
        LogPrint("Gamma(%1.1lf,%1.1lf)\n", m.treeheightGamma[0], m.treeheightGamma[1]);

    LogPrint("   Ratepr           Fixed/Variable=Dirichlet     %s", m.ratepr);
    // One number stands for the whole Dirichlet, so it is set between dots to show that the others
    // are left out.
    if (IsWord(m.ratepr, "Dirichlet"))
        LogPrint("(...,%1.1lf,...)\n", m.rateprDirichlet);
    else
        LogPrint("\n");

    LogPrint("   Shapepr          Uniform/Exponential/Fixed    %s", m.shapepr);
    PrintUniformExponentialFixed(m.shapepr, m.shapeUniform, m.shapeExponential, m.shapeFixed);

    LogPrint("   Ratecorrpr       Uniform/Fixed                %s", m.ratecorrpr);
    if (IsWord(m.ratecorrpr, "Uniform"))
        PrintTwo(m.ratecorrUniform);
    else
        PrintOne(m.ratecorrFixed);

    LogPrint("   Pinvarpr         Uniform/Fixed                %s", m.pinvarpr);
    if (IsWord(m.pinvarpr, "Uniform"))
        PrintTwo(m.pinvarUniform);
    else
        PrintOne(m.pinvarFixed);

    LogPrint("   Covswitchpr      Uniform/Exponential/Fixed    %s", m.covswitchpr);
    // PrintUniformExponentialFixed cannot be used here because the fixed form has two numbers, not
    // one.
    if (IsWord(m.covswitchpr, "Uniform"))
        PrintTwo(m.covswitchUniform);
    else if (IsWord(m.covswitchpr, "Exponential"))
        PrintOne(m.covswitchExponential);
    else
        PrintTwo(m.covswitchFixed);

    LogPrint("   Symdirihyperpr   Uniform/Exponential/Fixed    %s", m.symdirihyperpr);
    // Written out because the fixed form has a special case: a negative value stands for infinity.
    // So -1.0 is shown as "(Infinity)", while 0.0 is an ordinary value and gives "(0.0)".
    if (IsWord(m.symdirihyperpr, "Uniform"))
        PrintTwo(m.symdirihyperUniform);
    else if (IsWord(m.symdirihyperpr, "Exponential"))
        PrintOne(m.symdirihyperExponential);
    else if (m.symdirihyperFixed < 0.0)
        LogPrint("(Infinity)\n");
    else
        PrintOne(m.symdirihyperFixed);

    // Every constraint the topology obeys is listed, and the list is
    // closed, so that the next row starts on a line of its own.
    LogPrint("   Topologypr       Uniform/Constraints          %s", m.topologypr);
    if (IsWord(m.topologypr, "Constraints")) {
        LogPrint("(");
        // Stays true until one constraint is printed, so that commas come just between numbers.
        // Testing the index j would not do, as the first constraint in force may stand anywhere in
        // the array.
        bool first = true;
        for (int j = 0; j < MAX_NUM_CONSTRAINTS; j++) {
            if (m.topologyConstraints[j] == 1) {
                // The flags are 0-based and the printed numbers 1-based: with entries 0 and 3 set
                // the row ends in "(1,4)". If no flag is set it ends in "()".
                LogPrint(first ? "%d" : ",%d", j + 1);
                first = false;
            }
        }
        LogPrint(")\n");
    } else {
        LogPrint("\n");
    }

    // The colon is printed for both kinds because a second word follows in either case: the prior
    // on the lengths, or the kind of clock.
    LogPrint("   Brlenspr         Unconstrained/Clock          %s:", m.brlenspr);
    if (IsWord(m.brlenspr, "Unconstrained")) {
        // The second word is decided by its own field and shown in short form, for example
        // "Unconstrained:Uni(0.0,10.0)" or "Unconstrained:Exp(10.0)". Any word other than Uniform
        // is shown as exponential.
        if (IsWord(m.unconstrainedpr, "Uniform"))
            LogPrint("Uni(%1.1lf,%1.1lf)\n", m.brlensUniform[0], m.brlensUniform[1]);
        else
            LogPrint("Exp(%1.1lf)\n", m.brlensExponential);
    } else {
        // For a clock tree just the word of the clock prior is added; no numbers belong to it in
        // this row.
        LogPrint("%s\n", m.clockpr);
    }

    LogPrint("   Speciationpr     Uniform/Exponential/Fixed    %s", m.speciationpr);
    PrintUniformExponentialFixed(m.speciationpr, m.speciationUniform, m.speciationExponential, m.speciationFixed);

    LogPrint("   Extinctionpr     Uniform/Exponential/Fixed    %s", m.extinctionpr);
    PrintUniformExponentialFixed(m.extinctionpr, m.extinctionUniform, m.extinctionExponential, m.extinctionFixed);

    // A plain number without a word, so one call prints the whole row. It has two decimals where
    // the priors have one.
    LogPrint("   Sampleprob       <number>                     %1.2lf\n", m.sampleprob);

    LogPrint("   Thetapr          Uniform/Exponential/Fixed    %s", m.thetapr);
    PrintUniformExponentialFixed(m.thetapr, m.thetaUniform, m.thetaExponential, m.thetaFixed);
}

int PrintPrsetTable()
{
    // Printed once before all the partitions, not for each of them; the lset table has no such
    // line.
    LogPrint("%81s\n", "");
    int n = NumModelTables();
    for (int i = 0; i < n; i++) {
        PrintModelTitle(numCurrentDivisions == 0 ? 0 : i + 1);
        LogPrint("%81s\n", "");
        LogPrint("   Parameter        Options                      Current Setting                 \n");
        LogPrint("   ------------------------------------------------------------------            \n");
        // The rows are printed for a partition as a whole between two rules, so a partition's
        // block can be read without looking at the others.
        PrintPrsetRows(modelParams[i]);
        LogPrint("   ------------------------------------------------------------------            \n");
        LogPrint("%81s\n", "");
    }
    return 0;
}

// Prints a block per partition in the way of the lset table, but with its own title wording, so a
// change to PrintModelTitle does not reach it.
int PrintReportTable()
{
    int n = NumModelTables();
    for (int i = 0; i < n; i++) {
        const ModelParams &m = modelParams[i];
        if (numCurrentDivisions == 0)
            LogPrint("   Current settings:                                                         \n");
        else
            LogPrint("   Current settings for partition %d:                                              \n", i + 1);
        LogPrint("%81s\n", "");
        // Inside the loop, since each partition's block carries its own column header.
        PrintSumpHeader();
        LogPrint("   Tratio          Ratio/Dir                %s                                   \n", m.tratioFormat);
        LogPrint("   Revmat          Ratio/Dir                %s                                   \n", m.revmatFormat);
        LogPrint("   Ratemult        Scaled/Ratio/Dir         %s                                   \n", m.ratemultFormat);
        // The Yes/No settings of the model record are stored as words, so they are printed
        // directly and must not go through YesNo, which expects an integer flag.
        LogPrint("   Ancstates       Yes/No                   %s                                   \n", m.ancstates);
        LogPrint("   Siterates       Yes/No                   %s                                   \n", m.siterates);
        LogPrint("   Possel          Yes/No                   %s                                   \n", m.possel);
        LogPrint("%81s\n", "");
        LogPrint("   ------------------------------------------------------------------            \n");
        LogPrint("%81s\n", "");
    }
    return 0;
}

int PrintManualTable()
{
    PrintSumpHeader();
    // This is the same buffer that DoManualParm fills and DoManual opens, so the row shows the
    // name that the next manual command would use.
    LogPrint("   Filename        <name>                   %s                                   \n", manFileName);
    LogPrint("%81s\n", "");
    return 0;
}

} // namespace

// Called by PrintHelpPage between the items of a page and its closing rule. The output goes
// through LogPrint, so while DoManual has redirected the log, the same tables are written to the
// command reference file. A new table needs a HelpTableKind value and a case here.
int PrintSettingsTable(HelpTableKind table)
{
    switch (table) {
    // PrintHelpPage tests for HT_NONE before it calls, so this case answers other callers: no
    // table is printed, and that counts as success.
    case HT_NONE:
        return 0;
    case HT_PLOT:
        return PrintPlotTable();
    case HT_MCMC:
        return PrintMcmcTable();
    case HT_SUMP:
        return PrintSumpTable();
    case HT_SUMT:
        return PrintSumtTable();
    case HT_COMPARETREE:
        return PrintComparetreeTable();
    case HT_MANUAL:
        return PrintManualTable();
    case HT_LSET:
        return PrintLsetTable();
    case HT_PRSET:
        return PrintPrsetTable();
    case HT_REPORT:
        return PrintReportTable();
    }
    // Reached just for a value outside the cases above. It counts as success, so the page is still
    // finished with its closing rule. As there is no default label, compilers can warn about a
    // kind that has no case.
    return 0;
}
