// lset and report on divisions whose data types are set directly: the
// partition lists, the data types each setting reaches and its messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inprocess.h"

namespace {

// The divisions are alike in data type, so in the applyto tests the selection alone decides which
// of them a setting reaches.
const std::vector<int> threeDna = {DNA, DNA, DNA};
// One division of every data type, in the order of their numbers.
const std::vector<int> everyType = {DNA, RNA, PROTEIN, RESTRICTION, STANDARD, CONTINUOUS};

// Walks the current divisions only, so a record past numCurrentDivisions never shows up here, and
// a test about such a record has to read modelParams itself. The values are copied into strings,
// so a result is not altered by a later command.
std::vector<std::string> Nst()
{
    std::vector<std::string> v;
    for (int i = 0; i < numCurrentDivisions; i++)
        v.push_back(modelParams[i].nst);
    return v;
}

// One command line paired with the text it must print, used where the messages are the whole point
// of the check.
struct Case {
    const char *command;
    const char *expected;   // the whole output
};

// Calls SetDivisions again before each command, because a setting made by one case would otherwise
// still be in modelParams for the next. The full text is compared, so an extra, missing or
// reordered line fails. EXPECT_EQ does not stop the loop, and the command is added to the failure
// text to tell the cases apart.
void ExpectOutputs(const std::vector<int> &types, const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        SetDivisions(types);
        EXPECT_EQ(RunLine(c.command), c.expected) << c.command;
    }
}

// Parameters take effect one at a time from left to right, so where applyto stands in the command
// decides what it governs.
TEST(Applyto, SelectsThePartitionsThatFollowIt)
{
    SetDivisions(threeDna);
    EXPECT_EQ(RunLine("lset applyto=(2) nst=6;"),
              "   Setting Nst to 6 for partition 2\n"
              "   Successfully set likelihood model parameters to\n"
              "   partition 2 (if applicable)\n");
    // The vector covers the unselected divisions too: 1 and 3 must still hold the starting value
    // "1".
    EXPECT_EQ(Nst(), std::vector<std::string>({"1", "6", "1"}));

    // A selection after the value does not reach it.
    SetDivisions(threeDna);
    // When nst=2 is carried out no selection has been made yet, so all three divisions are
    // written. The closing message is printed at the end and names the selection as it stands
    // then, which is partition 2 alone.
    EXPECT_EQ(RunLine("lset nst=2 applyto=(2);"),
              "   Setting Nst to 2 for partition 1\n"
              "   Setting Nst to 2 for partition 2\n"
              "   Setting Nst to 2 for partition 3\n"
              "   Successfully set likelihood model parameters to\n"
              "   partition 2 (if applicable)\n");
    EXPECT_EQ(Nst(), std::vector<std::string>({"2", "2", "2"}));
}

TEST(Applyto, ListsSelectExactlyThePartitionsTheyName)
{
    // Each row gives the list, the nst value expected in all five divisions afterwards, and the
    // closing line that names the selection. For example "(1-2,4)" leaves divisions 3 and 5 at "1"
    // and is reported as "1, 2, and 4".
    const struct {
        const char *list;
        std::vector<std::string> nst;
        // A null pointer marks the rows where every division ends up set, because the closing
        // message then has a different wording without partition numbers. The plural form and the
        // comma before "and" depend on how many partitions are named, and a partition listed
        // twice, as in "(2,2)", is named once.
        const char *closing;
    } cases[] = {
        {"(1-2,4)", {"6", "6", "1", "6", "1"}, "   partitions 1, 2, and 4 (if applicable)\n"},
        {"(1,2-4)", {"6", "6", "6", "6", "1"}, "   partitions 1, 2, 3, and 4 (if applicable)\n"},
        {"(1-2,4-5)", {"6", "6", "1", "6", "6"}, "   partitions 1, 2, 4, and 5 (if applicable)\n"},
        {"(3-5)", {"1", "1", "6", "6", "6"}, "   partitions 3, 4, and 5 (if applicable)\n"},
        {"(5,1)", {"6", "1", "1", "1", "6"}, "   partitions 1 and 5 (if applicable)\n"},
        {"(2,2)", {"1", "6", "1", "1", "1"}, "   partition 2 (if applicable)\n"},
        {"(3-1)", {"6", "6", "6", "6", "6"}, nullptr},
        {"(all)", {"6", "6", "6", "6", "6"}, nullptr},
        {"(a)", {"6", "6", "6", "6", "6"}, nullptr},
        {"(ALLE)", {"6", "6", "6", "6", "6"}, nullptr},
    };
    for (const auto &c : cases) {
        // Five divisions leave room for a range, a gap and a second range in one list, as in
        // "(1-2,4-5)".
        SetDivisions({DNA, DNA, DNA, DNA, DNA});
        std::string out = RunLine(std::string("lset applyto=") + c.list + " nst=6;");
        EXPECT_EQ(Nst(), c.nst) << c.list;
        // Only the closing lines are looked for here, since the lines before them differ with the
        // partitions each list selects.
        if (c.closing != nullptr)
            EXPECT_TRUE(HasLines(out, std::string("   Successfully set likelihood model parameters to\n") + c.closing))
                << c.list << "\n" << out;
        else
            EXPECT_TRUE(HasLines(out, "   Successfully set likelihood model parameters to all\n"
                                      "   applicable data partitions \n"))
                << c.list << "\n" << out;
    }
}

// No SetDivisions call comes between the three commands. The values therefore accumulate, and a
// selection left over from an earlier command would show in the result.
TEST(Applyto, TheSelectionStartsEmptyInEveryCommand)
{
    SetDivisions({DNA, DNA, DNA, DNA});
    RunLine("lset applyto=(1-2,4) nst=6;");
    EXPECT_EQ(Nst(), std::vector<std::string>({"6", "6", "1", "6"}));
    // Division 4 keeps the "6" of the first command. Had the earlier list "1-2,4" still been in
    // force alongside "1-3", it would have become "2".
    RunLine("lset applyto=(1-3) nst=2;");
    EXPECT_EQ(Nst(), std::vector<std::string>({"2", "2", "2", "6"}));
    // Without applyto the setting goes to all divisions. If the selection 1 to 3 had survived,
    // division 4 would still read "6".
    RunLine("lset nst=mixed;");
    EXPECT_EQ(Nst(), std::vector<std::string>({"Mixed", "Mixed", "Mixed", "Mixed"}));
}

// A list that cannot be accepted ends the command, so the nst=6 after it must not be carried out
// in any division.
TEST(Applyto, RefusedLists)
{
    // With three divisions the valid numbers are 1 to 3, and both ends of a range are held to
    // that: "1-4" fails on its upper end and "0-2" on its lower one. A range takes a single
    // hyphen. The word "all" has to stand alone, so a comma after it is refused, and after a comma
    // only a number is expected.
    const Case cases[] = {
        {"lset applyto=(4) nst=6;", "   Partition delimiter is too large\n   Error when setting parameter \"Applyto\" (2)\n"},
        {"lset applyto=(1-4) nst=6;",
         "   Partition delimiter is too large\n   Error when setting parameter \"Applyto\" (2)\n"},
        {"lset applyto=(0) nst=6;", "   Partition delimiter is too small\n   Error when setting parameter \"Applyto\" (2)\n"},
        {"lset applyto=(0-2) nst=6;",
         "   Partition delimiter is too small\n   Error when setting parameter \"Applyto\" (2)\n"},
        {"lset applyto=(x) nst=6;",
         "   Do not understand delimiter \"x\"\n   Error when setting parameter \"Applyto\" (2)\n"},
        {"lset applyto=(1-2-3) nst=6;",
         "   Do not understand delimiter \"-\"\n   Error when setting parameter \"Applyto\" (2)\n"},
        {"lset applyto=(99999999999) nst=6;",
         "   The number 99999999999 is too large to be held as an integer\n"
         "   Error when setting parameter \"Applyto\" (2)\n"},
        {"lset applyto=2 nst=6;", "   Expecting (\n   Instead found '2' in command 'Lset'\n"},
        {"lset applyto=(all,1) nst=6;", "   Expecting )\n   Instead found ',' in command 'Lset'\n"},
        {"lset applyto=(1,all) nst=6;", "   Expecting <number>\n   Instead found 'all' in command 'Lset'\n"},
    };
    for (const Case &c : cases) {
        SetDivisions(threeDna);
        // Starts at 0 so that the 1 checked below can only have come from RunLine.
        int status = 0;
        EXPECT_EQ(RunLine(c.command, &status), c.expected) << c.command;
        EXPECT_EQ(status, 1);
        EXPECT_EQ(Nst(), std::vector<std::string>({"1", "1", "1"})) << c.command;
    }
}

TEST(Applyto, NumberIsCheckedAgainstTheCurrentDivisionsNotTheRecords)
{
    // Records past the current divisions are never selected.
    SetDivisions({DNA, DNA});
    // Gives the record after the last division a type that nst does reach. Without this the test
    // could pass merely because of the data type, and not because the selection stops at the
    // division count.
    modelParams[2].dataType = DNA;
    EXPECT_EQ(RunLine("lset applyto=(all) nst=6;"),
              "   Setting Nst to 6 for partition 1\n"
              "   Setting Nst to 6 for partition 2\n"
              "   Successfully set likelihood model parameters to all\n"
              "   applicable data partitions \n");
    // Read straight from the record, since Nst() stops at the second division.
    EXPECT_STREQ(modelParams[2].nst, "1");
}

// With a single division the closing message is one line and never names a partition. The "for
// partition 1" ending appears on a setting line only when applyto was given, whether as "(1)" or
// "(all)".
TEST(Lset, OneDivisionUsesTheShortForm)
{
    // The nucmodel case prints a second line because changing the model also resets the state
    // frequency prior. For ngammacat, 19 is accepted here and 20 is refused in RefusedValues.
    ExpectOutputs({DNA}, {
        {"lset nst=6;", "   Setting Nst to 6\n   Successfully set likelihood model parameters\n"},
        {"lset applyto=(1) nst=6;",
         "   Setting Nst to 6 for partition 1\n   Successfully set likelihood model parameters\n"},
        {"lset applyto=(all) rates=gamma;",
         "   Setting Rates to Gamma for partition 1\n   Successfully set likelihood model parameters\n"},
        {"lset nucmodel=doublet;",
         "   Setting Nucmodel to Doublet\n   Set state frequency prior to default\n"
         "   Successfully set likelihood model parameters\n"},
        {"lset code=metmt ploidy=haploid omegavar=ny98;",
         "   Setting Code to Metmt\n   Setting ploidy level to Haploid\n   Setting Omegavar to Ny98\n"
         "   Successfully set likelihood model parameters\n"},
        {"lset covarion=yes parsmodel=no augment=yes ngammacat=19;",
         "   Setting Covarion to Yes\n   Setting Parsmodel to No\n   Setting Augmentdata to Yes\n"
         "   Setting Ngammacat to 19\n   Successfully set likelihood model parameters\n"},
    });
}

// Which data types each setting reaches, on one division of every type.
TEST(Lset, EachSettingReachesItsDataTypesOnly)
{
    // Partition numbers follow the order of everyType, so {1, 2} means DNA and RNA, and {4, 5}
    // means RESTRICTION and STANDARD. The reach can depend on the value as well as on the
    // parameter: rates=gamma goes to partitions 1 to 5, while adgamma, propinv and invgamma stop
    // at 3.
    const struct {
        const char *command;
        std::vector<int> partitions;   // 1-based
    } cases[] = {
        {"lset nst=2;", {1, 2}},
        {"lset nucmodel=4by4;", {1, 2}},
        {"lset code=yeast;", {1, 2}},
        {"lset ploidy=haploid;", {1, 2}},
        {"lset omegavar=m3;", {1, 2}},
        {"lset rates=gamma;", {1, 2, 3, 4, 5}},
        {"lset rates=equal;", {1, 2, 3, 4, 5}},
        {"lset rates=adgamma;", {1, 2, 3}},
        {"lset rates=propinv;", {1, 2, 3}},
        {"lset rates=invgamma;", {1, 2, 3}},
        {"lset covarion=yes;", {1, 2, 3}},
        {"lset coding=variable;", {4, 5}},
        {"lset parsmodel=yes;", {1, 2, 3, 4, 5, 6}},
        {"lset augment=yes;", {1, 2, 3, 4, 5}},
        {"lset ngammacat=8;", {1, 2, 3, 4, 5}},
        {"lset nbetacat=3;", {4, 5}},
    };
    for (const auto &c : cases) {
        // Needed for every row, so that each command meets the starting settings.
        SetDivisions(everyType);
        std::string out = RunLine(c.command);
        int lines = 0;
        for (int p = 1; p <= 6; p++) {
            bool reached = std::find(c.partitions.begin(), c.partitions.end(), p) != c.partitions.end();
            std::string tail = " for partition " + std::to_string(p) + "\n";
            // Asks for exactly one line per reached partition, so a setting reported twice fails
            // just as a missing one does.
            EXPECT_EQ(CountOf(out, tail), reached ? 1 : 0) << c.command << " partition " << p << "\n" << out;
            lines += reached;
        }
        // Catches setting lines that carry no partition ending, which the loop above would
        // overlook. For coding=variable the total must be 2. The prior line printed for nucmodel
        // begins with "Set state", not "Setting", and so is not counted.
        EXPECT_EQ(CountOf(out, "   Setting "), lines) << out;
    }
}

// Looks at the stored values, since a message alone does not prove that a record changed. For most
// fields one reached division is paired with one that must keep its starting value. The indices
// are 0-based, so mp[3] is partition 4, RESTRICTION.
TEST(Lset, FieldsWritten)
{
    SetDivisions(everyType);
    RunLine("lset rates=adgamma covarion=yes coding=informative parsmodel=yes augment=yes ngammacat=6 nbetacat=7;");
    const ModelParams *mp = modelParams;
    EXPECT_STREQ(mp[0].rates, "Adgamma");
    EXPECT_STREQ(mp[3].rates, "Equal");
    EXPECT_STREQ(mp[2].covarion, "Yes");
    EXPECT_STREQ(mp[3].covarion, "No");
    EXPECT_STREQ(mp[3].coding, "Informative");
    EXPECT_STREQ(mp[0].coding, "All");
    // Parsmodel reaches every data type, so there is no untouched division to compare with, and
    // CONTINUOUS is the one that few other settings reach.
    EXPECT_STREQ(mp[5].parsmodel, "Yes");
    EXPECT_STREQ(mp[5].augment, "No");
    EXPECT_STREQ(mp[4].augment, "Yes");
    // The counts 6 and 7 were chosen to differ from the starting values 4 and 5, which the
    // unreached divisions still show.
    EXPECT_EQ(mp[4].ngammacat, 6);
    EXPECT_EQ(mp[5].ngammacat, 4);
    EXPECT_EQ(mp[4].nbetacat, 7);
    EXPECT_EQ(mp[2].nbetacat, 5);
}

// A change of nucmodel alters the number of states, so frequencies set for the old model no longer
// fit and the prior goes back to its default. The test fills the prior with other values first, to
// make that reset visible.
TEST(Lset, NucmodelSetsTheStatesAndResetsTheStateFrequencyPrior)
{
    // PROTEIN stands between the nucleotide divisions, so the loop over divisions has to skip it
    // and carry on to the third.
    SetDivisions({DNA, PROTEIN, RNA});
    for (int i = 0; i < 3; i++) {
        strcpy(modelParams[i].statefreqpr, "Fixed");
        strcpy(modelParams[i].statefreqFixedType, "User");
        modelParams[i].statefreqFixed[3] = 0.4;
        // Index 150 lies beyond the 61 codon states, so the check further down proves that the
        // reset covers more of the array than the states in use.
        modelParams[i].statefreqDirichlet[150] = 2.0;
    }
    // Two divisions are reset, but the line about the prior is printed once for the whole command,
    // after the setting lines.
    EXPECT_EQ(RunLine("lset nucmodel=codon;"),
              "   Setting Nucmodel to Codon for partition 1\n"
              "   Setting Nucmodel to Codon for partition 3\n"
              "   Set state frequency prior to default\n"
              "   Successfully set likelihood model parameters to all\n"
              "   applicable data partitions \n");
    // Of the 64 triplets, three are stops in the universal code, which leaves 61 states.
    EXPECT_EQ(modelParams[0].numModelStates, 61);
    EXPECT_EQ(modelParams[2].numModelStates, 61);
    EXPECT_EQ(modelParams[1].numModelStates, 20);
    for (int i : {0, 2}) {
        EXPECT_STREQ(modelParams[i].statefreqpr, "Dirichlet");
        EXPECT_STREQ(modelParams[i].statefreqFixedType, "Equal");
        EXPECT_EQ(modelParams[i].statefreqFixed[3], 0.0);
        EXPECT_EQ(modelParams[i].statefreqDirichlet[150], 1.0);
    }
    // The protein division is not reached by nucmodel, so the user-set prior must survive
    // untouched.
    EXPECT_STREQ(modelParams[1].statefreqpr, "Fixed");
    EXPECT_EQ(modelParams[1].statefreqFixed[3], 0.4);

    // Nothing written, no line about the prior.
    EXPECT_EQ(RunLine("lset applyto=(2) nucmodel=doublet;"),
              "   Successfully set likelihood model parameters to\n"
              "   partition 2 (if applicable)\n");
}

// For codon models the number of states is 64 minus the stop codons of the chosen code, so setting
// the code has to update both the table and the state count. Bases are indexed in the order A, C,
// G, T: TAA is 3*16 + 0*4 + 0 = 48 and AGA is 0*16 + 2*4 + 0 = 8.
TEST(Lset, CodeChangesTheCodonTablesAndTheStates)
{
    SetDivisions({DNA, DNA});
    // Since applyto stands between the two settings, both divisions become codon models but only
    // the second gets the ciliate code. That code has a single stop, hence 63 states against 61 in
    // the first.
    RunLine("lset nucmodel=codon applyto=(2) code=ciliates;");
    EXPECT_EQ(modelParams[1].numModelStates, 63);
    EXPECT_EQ(modelParams[1].codonAminoAcid[48], 6);   // TAA glutamine
    EXPECT_EQ(modelParams[0].numModelStates, 61);
    RunLine("lset code=vertmt;");
    // The vertebrate mitochondrial code has four stops, so 64 - 4 = 60.
    EXPECT_EQ(modelParams[0].numModelStates, 60);
    EXPECT_EQ(modelParams[0].codonAminoAcid[8], 21);   // AGA stop
    // The code is applied after the switch to 4by4 and must not bring back a codon state count, so
    // the count stays at 4.
    RunLine("lset nucmodel=4by4 code=universal;");
    EXPECT_EQ(modelParams[1].numModelStates, 4);
    EXPECT_EQ(modelParams[1].codonAminoAcid[48], 21);
}

// Commands, parameters and values may each be shortened and written in either case, and the
// messages show the full word. How short depends on the alternatives: "my" is enough for
// Mycoplasma, whereas "m" is refused as ambiguous in RefusedValues.
TEST(Lset, WordsByUniquePrefix)
{
    ExpectOutputs({DNA}, {
        {"LSET NST=6;", "   Setting Nst to 6\n   Successfully set likelihood model parameters\n"},
        {"ls ns=M;", "   Setting Nst to Mixed\n   Successfully set likelihood model parameters\n"},
        {"lset rates=inv;", "   Setting Rates to Invgamma\n   Successfully set likelihood model parameters\n"},
        {"lset rates=g;", "   Setting Rates to Gamma\n   Successfully set likelihood model parameters\n"},
        {"lset code=my;", "   Setting Code to Mycoplasma\n   Successfully set likelihood model parameters\n"},
        {"lset cov=y;", "   Setting Covarion to Yes\n   Successfully set likelihood model parameters\n"},
    });
}

// A value that matches nothing and one that matches several words get different first lines,
// followed by a line belonging to the parameter. A word where a number is expected, or a parameter
// name that is ambiguous or unknown, is refused without the "Error when setting" line.
TEST(Lset, RefusedValues)
{
    // The value is checked even if no division would take it: coding and nbetacat do not apply to
    // DNA, yet their bad values are still refused here.
    ExpectOutputs({DNA}, {
        {"lset nst=3;",
         "   No valid match for argument \"3\"\n   Invalid Nst argument\n"
         "   Error when setting parameter \"Nst\" (2)\n"},
        {"lset code=m;",
         "   Argument \"m\" is ambiguous\n   Invalid genetic code argument\n"
         "   Error when setting parameter \"Code\" (2)\n"},
        {"lset nucmodel=protein;",
         "   No valid match for argument \"protein\"\n   Invalid DNA substitution model\n"
         "   Error when setting parameter \"Nucmodel\" (2)\n"},
        {"lset ploidy=triploid;",
         "   No valid match for argument \"triploid\"\n   Invalid ploidy level argument\n"
         "   Error when setting parameter \"Ploidy\" (2)\n"},
        {"lset omegavar=m;",
         "   Argument \"m\" is ambiguous\n   Invalid omega variation argument\n"
         "   Error when setting parameter \"Omegavar\" (2)\n"},
        {"lset rates=beta;",
         "   No valid match for argument \"beta\"\n   Invalid Rates argument\n"
         "   Error when setting parameter \"Rates\" (2)\n"},
        {"lset covarion=maybe;",
         "   No valid match for argument \"maybe\"\n   Invalid Rates argument\n"
         "   Error when setting parameter \"Covarion\" (2)\n"},
        {"lset coding=n;",
         "   Argument \"n\" is ambiguous\n   Invalid argument for missing patterns\n"
         "   Error when setting parameter \"Coding\" (2)\n"},
        {"lset parsmodel=x;",
         "   No valid match for argument \"x\"\n   Invalid argument for using (so-called) parsimony model\n"
         "   Error when setting parameter \"Parsmodel\" (2)\n"},
        {"lset augment=x;",
         "   No valid match for argument \"x\"\n   Invalid argument for data augmentation\n"
         "   Error when setting parameter \"Augment\" (2)\n"},
        {"lset ngammacat=20;",
         "   Invalid Ngammacat argument (should be between 2 and 20)\n"
         "   Error when setting parameter \"Ngammacat\" (2)\n"},
        {"lset ngammacat=1;",
         "   Invalid Ngammacat argument (should be between 2 and 20)\n"
         "   Error when setting parameter \"Ngammacat\" (2)\n"},
        {"lset nbetacat=20;",
         "   Invalid Nbetacat argument (should be between 2 and 20)\n"
         "   Error when setting parameter \"Nbetacat\" (2)\n"},
        {"lset ngammacat=gamma;", "   Expecting <number>\n   Instead found 'gamma' in command 'Lset'\n"},
        {"lset aamodel=jones;",
         "   Aamodel argument for lset deprecated.\n   Use 'prset aamodelpr=fixed(<aamodel>)' instead.\n"
         "   Error when setting parameter \"Aamodel\" (2)\n"},
        {"lset n=6;", "   Ambiguous parameter \"n\"\n"},
        {"lset c=yes;", "   Ambiguous parameter \"c\"\n"},
        {"lset cod=yes;", "   Ambiguous parameter \"cod\"\n"},
        {"lset nsts=6;", "   Could not find parameter \"nsts\"\n"},
    });
}

// Each setting is written as soon as it is read, and nothing is rolled back when a later one
// fails. Here nst is already "6" when "beta" is refused.
TEST(Lset, EarlierSettingsOfAFailedCommandStay)
{
    SetDivisions({DNA});
    int status = 0;
    RunLine("lset nst=6 rates=beta;", &status);
    EXPECT_EQ(status, 1);
    EXPECT_STREQ(modelParams[0].nst, "6");
}

TEST(Lset, NeedsAMatrix)
{
    SetDivisions({DNA});
    // Cleared after the divisions are set up, so the matrix flag is what the command trips over.
    isMatrixDefined = 0;
    EXPECT_EQ(RunLine("lset nst=6;"),
              "   A matrix must be specified before the model can be defined\n"
              "   Error when setting parameter \"Nst\" (1)\n");
    // The flag is global to the process, so it is put back for the tests that run later. The
    // expectation above does not return on failure, so this line is still reached.
    isMatrixDefined = 1;
}

// Unlike lset, a successful report command prints no closing message. A setting that reaches no
// division therefore prints nothing at all.
TEST(Report, Settings)
{
    // As with lset, the partition number is left out for a single division unless applyto is
    // given. The ratemult command gives empty output because a rate multiplier needs more than one
    // division.
    ExpectOutputs({DNA}, {
        {"report tratio=dirichlet revmat=ratio;",
         "   Setting transition/transversion rate ratio (tratio) format to Dirichlet\n"
         "   Setting reversible rate matrix (revmat) format to Ratio\n"},
        {"report ratemult=ratio;", ""},
        {"report ancstates=yes siterates=yes possel=yes;",
         "   Reporting ancestral states (if applicable)\n   Reporting site rates (if applicable)\n"
         "   Reporting positive selection (if applicable)\n"},
        {"report ancstates=no siterates=no possel=no;",
         "   Not reporting ancestral states\n   Not reporting site rates\n   Not reporting positive selection\n"},
        {"report applyto=(1) anc=y;", "   Reporting ancestral states for partition 1 (if applicable)\n"},
    });
    // Only partition 1 is nucleotide data, so tratio is reported for it alone, and revmat on
    // partitions 2 and 3 gives empty output, while ratemult goes to all three. The possel pair
    // shows both values being carried out in turn. The words "(if applicable)" accompany yes but
    // not no.
    ExpectOutputs({DNA, STANDARD, PROTEIN}, {
        {"report tratio=ratio;", "   Setting transition/transversion rate ratio (tratio) format to Ratio for partition 1\n"},
        {"report applyto=(2,3) revmat=dirichlet;", ""},
        {"report ratemult=d;",
         "   Setting rate multiplier (ratemult) format to Dirichlet for partition 1\n"
         "   Setting rate multiplier (ratemult) format to Dirichlet for partition 2\n"
         "   Setting rate multiplier (ratemult) format to Dirichlet for partition 3\n"},
        {"report applyto=(2) ancstates=yes siterates=no;",
         "   Reporting ancestral states for partition 2 (if applicable)\n"
         "   Not reporting site rates for partition 2\n"},
        {"report applyto=(3) possel=yes possel=no;",
         "   Reporting positive selection for partition 3 (if applicable)\n"
         "   Not reporting positive selection for partition 3\n"},
        {"report tratio=x;",
         "   No valid match for argument \"x\"\n   Invalid transition/transversion rate ratio (tratio) format \n"
         "   Error when setting parameter \"Tratio\" (2)\n"},
        {"report revmat=s;",
         "   No valid match for argument \"s\"\n   Invalid reversible rate matrix (revmat) format \n"
         "   Error when setting parameter \"Revmat\" (2)\n"},
        {"report ratemult=x;",
         "   No valid match for argument \"x\"\n   Invalid rate multiplier (ratemult) format \n"
         "   Error when setting parameter \"Ratemult\" (2)\n"},
        {"report ancstates=x;",
         "   No valid match for argument \"x\"\n   Invalid ancstates option\n"
         "   Error when setting parameter \"Ancstates\" (2)\n"},
        {"report siterates=x;",
         "   No valid match for argument \"x\"\n   Invalid siterates option\n"
         "   Error when setting parameter \"Siterates\" (2)\n"},
        {"report possel=x;",
         "   No valid match for argument \"x\"\n   Invalid inferpossel option\n"
         "   Error when setting parameter \"Possel\" (2)\n"},
        {"report applyto=(4) possel=yes;",
         "   Partition delimiter is too large\n   Error when setting parameter \"Applyto\" (2)\n"},
    });
}

TEST(Report, FieldsWritten)
{
    SetDivisions({DNA});
    RunLine("report ratemult=ratio;");
    EXPECT_STREQ(modelParams[0].ratemultFormat, "Scaled") << "one division has no rate multiplier";
    // From here on there are two divisions, so the ratemult setting refused silently above now
    // takes effect.
    SetDivisions({DNA, PROTEIN});
    RunLine("report tratio=dirichlet ratemult=ratio ancstates=yes;");
    // Runs without a new SetDivisions, so it adds to the command before it. Partition 2 keeps
    // ancstates from that one and gains siterates and possel here.
    RunLine("report applyto=(2) siterates=yes possel=yes;");
    EXPECT_STREQ(modelParams[0].tratioFormat, "Dirichlet");
    // Tratio does not reach protein data, so this division keeps its starting format.
    EXPECT_STREQ(modelParams[1].tratioFormat, "Ratio");
    EXPECT_STREQ(modelParams[1].ratemultFormat, "Ratio");
    EXPECT_STREQ(modelParams[1].ancstates, "Yes");
    // Division 1 was outside the applyto list and so must still say "No".
    EXPECT_STREQ(modelParams[0].siterates, "No");
    EXPECT_STREQ(modelParams[1].siterates, "Yes");
    EXPECT_STREQ(modelParams[1].possel, "Yes");
}

TEST(Report, NeedsAMatrix)
{
    SetDivisions({DNA});
    isMatrixDefined = 0;
    EXPECT_EQ(RunLine("report tratio=ratio;"),
              "   A matrix must be specified before the report settings can be altered\n"
              "   Error when setting parameter \"Tratio\" (1)\n");
    // Restores the shared flag, for the same reason as in the lset test.
    isMatrixDefined = 1;
}

}  // namespace
