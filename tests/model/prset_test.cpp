// prset on divisions whose data types are set directly: the data types each
// prior reaches, its words and numbers with their setting messages, the
// checks that refuse a value, and the fields written.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "inprocess.h"

namespace {

// The rows of the tables keep pointers to these lists, so the lists are named objects that outlive
// every test and not temporaries.
const std::vector<int> oneDna = {DNA};
const std::vector<int> oneProtein = {PROTEIN};
const std::vector<int> oneStandard = {STANDARD};
const std::vector<int> oneContinuous = {CONTINUOUS};
// The shortest list here on which "some", "two" and "all" of the partitions can be told apart.
const std::vector<int> threeDna = {DNA, DNA, DNA};
// One division of every data type, in the order of their numbers.
const std::vector<int> everyType = {DNA, RNA, PROTEIN, RESTRICTION, STANDARD, CONTINUOUS};

// Closes a command on a single division, even when applyto=(1) was given.
const char *const successOne = "   Successfully set prior model parameters\n";
// The space before the last line break is part of what is printed. Outputs are compared character
// by character, so it must stay.
const char *const successAll =
    "   Successfully set prior model parameters to all\n"
    "   applicable data partitions \n";

// Joins n copies of a text; n of 0 or less gives the empty string. It spells out long lists such
// as 19 times "1.00," before a last "1.00)".
std::string Repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

// The partitions named by the long-form setting messages of an output.
std::vector<int> PartitionsNamed(const std::string &out)
{
    // Collected in the order of the messages, so a caller can compare order as well as membership.
    std::vector<int> parts;
    // The line break in the pattern ties it to the end of a setting message. Closing lines such as
    // "partition 2 (if applicable)" lack the "for" and the line break, and the plural "for
    // partitions 1, 2" does not match either.
    std::regex re("for partition ([0-9]+)\n");
    // The iterator refers to the pattern and the text without copying them, so both must stay
    // alive during the loop. A default constructed iterator marks the end.
    for (auto it = std::sregex_iterator(out.begin(), out.end(), re); it != std::sregex_iterator(); ++it)
        parts.push_back(std::stoi((*it)[1]));
    // Empty when no message matched, for instance when the output is in the short form of a single
    // division.
    return parts;
}

// One command run on a fresh set of divisions, with everything it must print.
struct Case {
    // A pointer, so the list it names has to live until ExpectOutputs has returned.
    const std::vector<int> *types;
    // Not owned either. A row may pass c_str() of a temporary string, since that string lives
    // until the end of the full expression that calls ExpectOutputs.
    const char *command;
    std::string expected;   // the whole output
};

// Sets up the divisions again for every row, so rows do not depend on their order. The output is
// compared for equality, so a surplus message fails a row just as a missing one does.
void ExpectOutputs(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        SetDivisions(*c.types);
        EXPECT_EQ(RunLine(c.command), c.expected) << c.command;
    }
}

// ---------------------------------------------------------------------------
// Which partitions a prior reaches
// ---------------------------------------------------------------------------

TEST(PrsetReach, EachPriorWritesItsDataTypesOnly)
{
    // Partitions are numbered from 1 in commands and messages, and in everyType they follow the
    // order of the data types: 1 DNA, 2 RNA, 3 protein, 4 restriction, 5 standard, 6 continuous.
    // The index into modelParams is one less.
    const std::vector<int> all = {1, 2, 3, 4, 5, 6};
    // DNA and RNA.
    const std::vector<int> nucleotide = {1, 2};
    // Everything but the continuous division.
    const std::vector<int> discrete = {1, 2, 3, 4, 5};
    // The partitions are held by value, because some rows give their list in braces on the spot.
    const struct {
        const char *command;
        std::vector<int> partitions;   // in the order of their messages
    } cases[] = {
        {"prset tratiopr=beta(2,3);", nucleotide},
        {"prset revmatpr=dirichlet(1,1,1,1,1,1);", nucleotide},
        {"prset aarevmatpr=dirichlet(2);", {3}},
        {"prset omegapr=fixed(0.5);", nucleotide},
        {"prset ny98omega1pr=beta(1,2);", nucleotide},
        {"prset ny98omega3pr=uniform(1,10);", nucleotide},
        {"prset m3omegapr=exponential;", nucleotide},
        {"prset codoncatfreqs=dirichlet(1,1,1);", nucleotide},
        {"prset statefreqpr=dirichlet(1);", discrete},
        {"prset shapepr=exponential(2);", discrete},
        {"prset pinvarpr=fixed(0.2);", nucleotide},
        {"prset ratecorrpr=fixed(0.5);", nucleotide},
        {"prset covswitchpr=exponential(2);", {1, 2, 3}},
        {"prset symdirihyperpr=exponential(3);", {4, 5}},
        {"prset browncorrpr=fixed(0.5);", {6}},
        {"prset brownscalepr=fixed(3);", {6}},
        {"prset ratepr=fixed;", discrete},
        {"prset aamodelpr=fixed(wag);", {3}},
        {"prset aamodelpr=mixed;", {3}},
        {"prset topologypr=uniform;", all},
        {"prset brlenspr=clock:coalescence;", all},
        {"prset brlenspr=unconstrained:exponential(5);", all},
        {"prset speciationpr=exponential(2);", all},
        {"prset extinctionpr=fixed(0.5);", all},
        {"prset treeheightpr=gamma(2,3);", all},
        {"prset calwaitpr=exponential(1);", all},
        {"prset sampleprob=0.5;", all},
        // The word of these reaches every partition, the numbers only
        // nucleotide ones, which alone print.
        {"prset thetapr=uniform(1,2);", nucleotide},
        {"prset growthpr=exponential(2);", nucleotide},
    };
    // The same six divisions are set up again for every row. The partitions are read back from the
    // messages, so what this test proves is who is reported; the next two tests look at the
    // fields.
    for (const auto &c : cases) {
        SetDivisions(everyType);
        std::string out = RunLine(c.command);
        EXPECT_EQ(PartitionsNamed(out), c.partitions) << c.command << "\n" << out;
        // The subtraction below would wrap round for an output shorter than the closing message,
        // and substr would then throw. An ASSERT is used so that the test stops here instead.
        ASSERT_GE(out.size(), std::string(successAll).size());
        // The closing message says "all" even for a prior that reached a single partition: it
        // follows the selection made by applyto, not the partitions that were written.
        EXPECT_EQ(out.substr(out.size() - std::string(successAll).size()), successAll) << c.command;
    }
}

// Looks at the fields behind the messages: a partition a prior does not apply to must keep both
// its word and its number.
TEST(PrsetReach, PassedOverPartitionsKeepTheirSettings)
{
    SetDivisions(everyType);
    // The four priors have four different reaches: nucleotide, discrete, restriction with
    // standard, and continuous. One command is enough to give every division something to take and
    // something to pass over.
    RunLine("prset tratiopr=fixed(3) shapepr=fixed(2) symdirihyperpr=fixed(4) brownscalepr=fixed(7);");
    for (int i = 0; i < 6; i++) {
        const ModelParams &m = modelParams[i];
        // Counted from 0, so 3 is the restriction division, 4 the standard one and 5 the
        // continuous one.
        const bool nucleotide = i < 2, discrete = i < 5, binaryOrStandard = i == 3 || i == 4, continuous = i == 5;
        // The second value of each pair is what a division holds before any command, here Beta and
        // 1.0.
        EXPECT_STREQ(m.tratiopr, nucleotide ? "Fixed" : "Beta") << i;
        EXPECT_EQ(m.tratioFixed, nucleotide ? 3.0 : 1.0) << i;
        EXPECT_STREQ(m.shapepr, discrete ? "Fixed" : "Uniform") << i;
        EXPECT_EQ(m.shapeFixed, discrete ? 2.0 : 0.5) << i;
        // "Fixed" is also the word a division starts with, so this line cannot show who was
        // reached; the number in the next one does.
        EXPECT_STREQ(m.symdirihyperpr, "Fixed") << i;
        // The -1.0 of the divisions passed over is the same value that fixed(inf) stores.
        EXPECT_EQ(m.symdirihyperFixed, binaryOrStandard ? 4.0 : -1.0) << i;
        // Only the last division is continuous, so only it takes the 7; the five others keep
        // Gammamean and 10.0.
        EXPECT_STREQ(m.brownscalepr, continuous ? "Fixed" : "Gammamean") << i;
        EXPECT_EQ(m.brownscaleFixed, continuous ? 7.0 : 10.0) << i;
    }
}

// Word and number of these priors are written with different reach. A protein partition therefore
// ends up with the new word beside its old number.
TEST(PrsetReach, ThetaWordReachesEveryPartitionItsNumberOnlyNucleotides)
{
    SetDivisions({DNA, PROTEIN});
    // One message for two changed words, because the message is printed along with the number.
    EXPECT_EQ(RunLine("prset thetapr=fixed(2);"), std::string("   Setting Thetapr to Fixed(2.00) for partition 1\n") + successAll);
    EXPECT_STREQ(modelParams[0].thetapr, "Fixed");
    EXPECT_STREQ(modelParams[1].thetapr, "Fixed");
    EXPECT_EQ(modelParams[0].thetaFixed, 2.0);
    // Still the starting value, although the word of this partition has become Fixed.
    EXPECT_EQ(modelParams[1].thetaFixed, 1.0);

    // The same with the nucleotide partition in second place: the numbers must not depend on the
    // first partition being one that takes them.
    SetDivisions({PROTEIN, DNA});
    RunLine("prset growthpr=normal(-1,2);");
    EXPECT_STREQ(modelParams[0].growthpr, "Normal");
    // The protein division has the word Normal by now, but its mean is untouched.
    EXPECT_EQ(modelParams[0].growthNormal[0], 0.0);
    EXPECT_EQ(modelParams[1].growthNormal[0], -1.0);
    EXPECT_EQ(modelParams[1].growthNormal[1], 2.0);
}

// A prior that reaches no partition writes nothing: the list stops at its
// first number, and the dispatcher refuses the token after it.
TEST(PrsetReach, NoPartitionReachedRefusesTheList)
{
    // Which token gets refused depends on the list. With more numbers to come it is the comma
    // after the first, and with a single number it is the closing parenthesis.
    const std::string afterComma = "   Expecting <number>\n   Instead found ',' in command 'Prset'\n";
    const std::string afterParen = "   Expecting <number>\n   Instead found ')' in command 'Prset'\n";
    // The row for aarevmatpr on partition 3 is the counterpart in which a protein partition is
    // reached. Its single 1 is shared among 190 rates, 1/190 is about 0.0053, and that prints as
    // 0.01. The last three rows succeed without a setting message, because nothing in them is left
    // over for the dispatcher to refuse.
    ExpectOutputs({
        {&oneProtein, "prset tratiopr=beta(1,1);", afterComma},
        {&oneProtein, "prset revmatpr=dirichlet(1,2,1,1,2,1);", afterComma},
        {&oneProtein, "prset revmatpr=fixed(1);", afterParen},
        {&oneDna, "prset aarevmatpr=dirichlet(1,2);", afterComma},
        {&oneDna, "prset brownscalepr=fixed(1);", afterParen},
        {&oneContinuous, "prset ratecorrpr=uniform(-1,1);", afterComma},
        {&oneProtein, "prset symdirihyperpr=fixed(2);", afterParen},
        {&everyType, "prset applyto=(6) revmatpr=dirichlet(1,2,1,1,2,1);", afterComma},
        {&everyType, "prset applyto=(3) aarevmatpr=dirichlet(1);", std::string("   Setting Aarevmatpr to Dirichlet(0.01,0.01,...) for partition 3\n") +
                                                                       "   Successfully set prior model parameters to\n   partition 3 (if applicable)\n"},
        // Words that take no list, and lists held until ")", change nothing.
        {&oneDna, "prset aamodelpr=fixed(wag);", successOne},
        {&oneContinuous, "prset statefreqpr=dirichlet(1,1);", successOne},
        {&oneContinuous, "prset ratepr=variable;", successOne},
    });
    SetDivisions(oneProtein);
    // Neither the first rate nor the word may change. The word matters because it is read before
    // the list, so it could have been written before the refusal.
    RunLine("prset revmatpr=fixed(5,5,5,5,5,5);");
    EXPECT_EQ(modelParams[0].revmatFixed[0], 1.0);
    EXPECT_STREQ(modelParams[0].revmatpr, "Dirichlet");
}

// ---------------------------------------------------------------------------
// Setting messages
// ---------------------------------------------------------------------------

TEST(PrsetMessages, OneDivisionShortForm)
{
    // Adds the closing message that all rows of this table share, so that each row shows only the
    // line it is about.
    auto ok = [](const std::string &line) { return line + successOne; };
    // A single Dirichlet number is a total that is divided evenly: 6 over six rates gives 1.00, 8
    // over four nucleotides 2.00, 20 over twenty amino acids 1.00 and 5 over ten standard states
    // 0.50. Words may be shortened, and where two begin alike the result is settled by the
    // program: "e" gives Equal and not Empirical. Most numbers print with two decimals, but the
    // fixed covswitchpr rates print with four.
    ExpectOutputs({
        {&oneDna, "prset tratiopr=beta(2,3);", ok("   Setting Tratiopr to Beta(2.00,3.00)\n")},
        {&oneDna, "prset tratiopr=fixed(2.5);", ok("   Setting Tratiopr to Fixed(2.50)\n")},
        {&oneDna, "prset revmatpr=dirichlet(6);", ok("   Setting Revmatpr to Dirichlet(1.00,1.00,1.00,1.00,1.00,1.00)\n")},
        {&oneDna, "prset revmatpr=fixed(1,2,3,4,5,6);", ok("   Setting Revmatpr to Fixed(1.00,2.00,3.00,4.00,5.00,6.00)\n")},
        {&oneDna, "prset omegapr=dirichlet(2,3);", ok("   Setting Omegapr to Dirichlet(2.00,3.00)\n")},
        {&oneDna, "prset ny98omega1pr=fixed(0.2);", ok("   Setting Ny98omega1pr to Fixed(0.20)\n")},
        {&oneDna, "prset ny98omega3pr=exponential(3);", ok("   Setting Ny98omega3pr to Exponential(3.00)\n")},
        {&oneDna, "prset m3omegapr=exponential;", ok("   Setting M3omegapr to Exponential\n")},
        {&oneDna, "prset m3omegapr=fixed(0.1,1,3);", ok("   Setting M3omegapr to Fixed(0.10,1.00,3.00)\n")},
        {&oneDna, "prset codoncatfreqs=fixed(0.5,0.3,0.2);", ok("   Setting Codoncatfreqs prior to Fixed(0.50,0.30,0.20)\n")},
        {&oneDna, "prset codoncatfreqs=dirichlet(1,2,3);", ok("   Setting Codoncatfreqs prior to Dirichlet(1.00,2.00,3.00)\n")},
        {&oneDna, "prset statefreqpr=dirichlet(8);", ok("   Setting Statefreqpr to Dirichlet(2.00,2.00,2.00,2.00)\n")},
        {&oneDna, "prset statefreqpr=fixed(0.1,0.2,0.3,0.4);", ok("   Setting Statefreqpr to Fixed(0.10,0.20,0.30,0.40)\n")},
        {&oneDna, "prset statefreqpr=fixed(empirical);", ok("   Setting Statefreqpr to Fixed(Empirical)\n")},
        {&oneDna, "prset statefreqpr=fixed(e);", ok("   Setting Statefreqpr to Fixed(Equal)\n")},
        {&oneDna, "prset shapepr=uniform(0.5,100);", ok("   Setting Shapepr to Uniform(0.50,100.00)\n")},
        {&oneDna, "prset shapepr=exponential(2);", ok("   Setting Shapepr to Exponential(2.00)\n")},
        {&oneDna, "prset pinvarpr=uniform(0,0.5);", ok("   Setting Pinvarpr to Uniform(0.00,0.50)\n")},
        {&oneDna, "prset ratecorrpr=uniform(-0.5,0.5);", ok("   Setting Ratecorrpr to Uniform(-0.50,0.50)\n")},
        {&oneDna, "prset ratecorrpr=fixed(-1);", ok("   Setting Ratecorrpr to Fixed(-1.00)\n")},
        {&oneDna, "prset covswitchpr=fixed(1,2.5);", ok("   Setting Covswitchpr to Fixed(1.0000,2.5000)\n")},
        {&oneDna, "prset covswitchpr=uniform(0,50);", ok("   Setting Covswitchpr to Uniform(0.00,50.00)\n")},
        {&oneDna, "prset ratepr=variable;", ok("   Setting Ratepr to Variable [Dirichlet(..,1,..)]\n")},
        {&oneDna, "prset ratepr=fixed;", ok("   Setting Ratepr to Fixed\n")},
        {&oneDna, "prset ratepr=dirichlet(2);", ok("   Setting Ratepr to Dirichlet(2.00)\n")},
        {&oneDna, "prset topologypr=uniform;", ok("   Setting Topologypr to Uniform\n")},
        {&oneDna, "prset brlenspr=clock:birthdeath;", ok("   Setting Brlenspr to Clock:Birthdeath\n")},
        {&oneDna, "prset brlenspr=clock:b;", ok("   Setting Brlenspr to Clock:Birthdeath\n")},
        {&oneDna, "prset brlenspr=clock:u;", ok("   Setting Brlenspr to Clock:Uniform\n")},
        {&oneDna, "prset brlenspr=c:coalescence;", ok("   Setting Brlenspr to Clock:Coalescence\n")},
        {&oneDna, "prset brlenspr=unconstrained:uniform(0,5);", ok("   Setting Brlenspr to Unconstrained:Uniform(0.00,5.00)\n")},
        {&oneDna, "prset brlenspr=unconstrained:exp(10);", ok("   Setting Brlenspr to Unconstrained:Exponential(10.00)\n")},
        {&oneDna, "prset speciationpr=uniform(0.5,2);", ok("   Setting Speciationpr to Uniform(0.50,2.00)\n")},
        {&oneDna, "prset extinctionpr=fixed(0);", ok("   Setting Extinctionpr to Fixed(0.00)\n")},
        {&oneDna, "prset sampleprob=1;", ok("   Setting Sampleprob to 1.00\n")},
        {&oneDna, "prset treeheightpr=gamma(2,3);", ok("   Setting Treeheightpr to Gamma(2.00,3.00)\n")},
        {&oneDna, "prset thetapr=exponential(2);", ok("   Setting Thetapr to Exponential(2.00)\n")},
        {&oneDna, "prset growthpr=normal(-1,2);", ok("   Setting Growthpr to Normal(-1.00,2.00)\n")},
        {&oneDna, "prset calwaitpr=uniform(1,100);", ok("   Setting Calwaitpr to Uniform(1.00,100.00)\n")},
        {&oneProtein, "prset aamodelpr=fixed(b);", ok("   Setting Aamodelpr to Fixed(Blosum)\n")},
        {&oneProtein, "prset aamodelpr=mixed;", ok("   Setting Aamodelpr to Mixed\n")},
        {&oneProtein, "prset aarevmatpr=dirichlet(190);", ok("   Setting Aarevmatpr to Dirichlet(1.00,1.00,...)\n")},
        {&oneProtein, "prset statefreqpr=dirichlet(20);", ok("   Setting Statefreqpr to Dirichlet(" + Repeat("1.00,", 19) + "1.00)\n")},
        {&oneStandard, "prset statefreqpr=dirichlet(5);", ok("   Setting Statefreqpr to Dirichlet(" + Repeat("0.50,", 9) + "0.50)\n")},
        {&oneStandard, "prset symdirihyperpr=fixed(inf);", ok("   Setting Symdirihyperpr to Beta(Infinity)\n")},
        {&oneStandard, "prset symdirihyperpr=fixed(2);", ok("   Setting Symdirihyperpr to Fixed(2.00)\n")},
        {&oneStandard, "prset symdirihyperpr=uniform(1,5);", ok("   Setting Symdirihyperpr to Uniform(1.00,5.00)\n")},
        {&oneContinuous, "prset brownscalepr=gamma(1,10);", ok("   Setting Brownscalepr to Gamma Mean=1.00 Var=10.00\n")},
        {&oneContinuous, "prset brownscalepr=gammamean(5);", ok("   Setting Brownscalepr to Gamma Mean=<char. ave.> Var=5.00\n")},
        {&oneContinuous, "prset brownscalepr=uniform(0,10);", ok("   Setting Brownscalepr to Uniform(0.00,10.00)\n")},
        {&oneContinuous, "prset browncorrpr=fixed(-0.5);", ok("   Setting Browncorrpr to Fixed(-0.50)\n")},
    });
}

TEST(PrsetMessages, LongFormAndTheClosingMessage)
{
    // Local to the test, which is enough because the rows pointing to it are used up within the
    // call below.
    const std::vector<int> fiveDna = {DNA, DNA, DNA, DNA, DNA};
    // Partitions are reported in ascending order whatever the order of the selection:
    // applyto=(3,1) writes 1 and then 3. The closing lines follow the number selected: one is
    // named alone, two are joined by "and", three get commas as well, and a selection of all gives
    // the general text. Parameters are carried out from left to right, so an applyto counts only
    // for the priors after it.
    ExpectOutputs({
        {&threeDna, "prset tratiopr=beta(2,3);",
         std::string("   Setting Tratiopr to Beta(2.00,3.00) for partition 1\n"
                     "   Setting Tratiopr to Beta(2.00,3.00) for partition 2\n"
                     "   Setting Tratiopr to Beta(2.00,3.00) for partition 3\n") +
             successAll},
        // Applyto on one division still uses the long form.
        {&oneDna, "prset applyto=(1) pinvarpr=fixed(0.25);",
         std::string("   Setting Pinvarpr to Fixed(0.25) for partition 1\n") + successOne},
        {&threeDna, "prset applyto=(2) shapepr=uniform(0.5,100);",
         "   Setting Shapepr to Uniform(0.50,100.00) for partition 2\n"
         "   Successfully set prior model parameters to\n"
         "   partition 2 (if applicable)\n"},
        {&threeDna, "prset applyto=(3,1) omegapr=fixed(2);",
         "   Setting Omegapr to Fixed(2.00) for partition 1\n"
         "   Setting Omegapr to Fixed(2.00) for partition 3\n"
         "   Successfully set prior model parameters to\n"
         "   partitions 1 and 3 (if applicable)\n"},
        {&fiveDna, "prset applyto=(1,3,5) sampleprob=0.25;",
         "   Setting Sampleprob to 0.25 for partition 1\n"
         "   Setting Sampleprob to 0.25 for partition 3\n"
         "   Setting Sampleprob to 0.25 for partition 5\n"
         "   Successfully set prior model parameters to\n"
         "   partitions 1, 3, and 5 (if applicable)\n"},
        {&threeDna, "prset applyto=(all) topologypr=uniform;",
         std::string("   Setting Topologypr to Uniform for partition 1\n"
                     "   Setting Topologypr to Uniform for partition 2\n"
                     "   Setting Topologypr to Uniform for partition 3\n") +
             successAll},
        // A selection after a prior does not reach it, but is reported.
        {&threeDna, "prset m3omegapr=exponential applyto=(2);",
         "   Setting M3omegapr to Exponential for partition 1\n"
         "   Setting M3omegapr to Exponential for partition 2\n"
         "   Setting M3omegapr to Exponential for partition 3\n"
         "   Successfully set prior model parameters to\n"
         "   partition 2 (if applicable)\n"},
        {&everyType, "prset applyto=(6) brownscalepr=gammamean(5);",
         "   Setting Brownscalepr to Gamma Mean=<char.ave.> Var=5.00 for partition 6\n"
         "   Successfully set prior model parameters to\n"
         "   partition 6 (if applicable)\n"},
        {&everyType, "prset applyto=(6) brownscalepr=gamma(2,3);",
         "   Setting Brownscalepr to Gamma Mean=2.00 Var=3.00 for partition 6\n"
         "   Successfully set prior model parameters to\n"
         "   partition 6 (if applicable)\n"},
        {&everyType, "prset applyto=(4-5) symdirihyperpr=fixed(inf);",
         "   Setting Symdirihyperpr to Beta(Infinity) for partition 4\n"
         "   Setting Symdirihyperpr to Beta(Infinity) for partition 5\n"
         "   Successfully set prior model parameters to\n"
         "   partitions 4 and 5 (if applicable)\n"},
        {&everyType, "prset applyto=(1-2) brlenspr=clock:uniform;",
         "   Setting Brlenspr to Clock:Uniform for partition 1\n"
         "   Setting Brlenspr to Clock:Uniform for partition 2\n"
         "   Successfully set prior model parameters to\n"
         "   partitions 1 and 2 (if applicable)\n"},
    });
}

// The Dirichlet form of ratepr differs from the other priors: its list is spread over the
// partitions, one number each, and a single message covers them all.
TEST(PrsetMessages, RateMultipliersOnePerSelectedPartition)
{
    // The length of the list must equal the number of selected partitions. Two numbers for three
    // partitions therefore fail at ")" where a comma is still expected, while the same two are
    // accepted after applyto=(1,3).
    ExpectOutputs({
        {&threeDna, "prset ratepr=variable;",
         std::string("   Setting Ratepr to Variable [Dirichlet(..,1,..)] for partition 1\n"
                     "   Setting Ratepr to Variable [Dirichlet(..,1,..)] for partition 2\n"
                     "   Setting Ratepr to Variable [Dirichlet(..,1,..)] for partition 3\n") +
             successAll},
        {&threeDna, "prset ratepr=dirichlet(1,2,3);",
         std::string("   Setting Ratepr to Dirichlet(1.00,2.00,3.00) for partitions 1, 2, and 3\n") + successAll},
        {&threeDna, "prset applyto=(1,3) ratepr=dirichlet(1,2);",
         "   Setting Ratepr to Dirichlet(1.00,2.00) for partitions 1, and 3\n"
         "   Successfully set prior model parameters to\n"
         "   partitions 1 and 3 (if applicable)\n"},
        {&threeDna, "prset applyto=(2) ratepr=dirichlet(4);",
         "   Setting Ratepr to Dirichlet(4.00) for partition 2\n"
         "   Successfully set prior model parameters to\n"
         "   partition 2 (if applicable)\n"},
        // Three selected partitions take three numbers.
        {&threeDna, "prset ratepr=dirichlet(1,2);", "   Expecting ,\n   Instead found ')' in command 'Prset'\n"},
        // The numbers go to the selected partitions whatever their data type.
        {&everyType, "prset applyto=(5,6) ratepr=dirichlet(1,2);",
         "   Setting Ratepr to Dirichlet(1.00,2.00) for partitions 5, and 6\n"
         "   Successfully set prior model parameters to\n"
         "   partitions 5 and 6 (if applicable)\n"},
    });
    SetDivisions(threeDna);
    RunLine("prset ratepr=dirichlet(1,2,3);");
    EXPECT_STREQ(modelParams[1].ratepr, "Dirichlet");
    // The third number belongs to the third partition, which has index 2.
    EXPECT_EQ(modelParams[2].rateprDirichlet, 3.0);
    // Variable is kept as a Dirichlet whose numbers are all 1, so the word in the field stays
    // "Dirichlet" and the 3.0 from before must give way to 1.0.
    RunLine("prset ratepr=variable;");
    EXPECT_STREQ(modelParams[0].ratepr, "Dirichlet");
    EXPECT_EQ(modelParams[2].rateprDirichlet, 1.0);
}

// When the rates are given one by one, the message lists them all instead of shortening them to
// "1.00,1.00,...". A single 2 among the ones shows that the order is kept and where the lines
// break.
TEST(PrsetMessages, AminoAcidRatesListedTenToALine)
{
    // 190 rates, all 1 but the eleventh (2): the listing form.
    std::string list;
    // Index 10 is the first number of the second line of ten. The conversion of the number to
    // std::string is what lets the comma, a C string, be joined to it.
    for (int k = 0; k < 190; k++)
        list += (k > 0 ? "," : "") + std::string(k == 10 ? "2" : "1");
    const std::string ten = Repeat("1.00,", 10);
    // The first line holds rates 1 to 10. The second begins with the rate of 2, followed by nine
    // ones.
    std::string lines = "      " + ten + "\n      2.00," + Repeat("1.00,", 9) + "\n";
    // 190 rates make 19 lines of ten. Two are written already and the last one ends differently,
    // which leaves the 16 lines with index 2 to 17.
    for (int line = 2; line < 18; line++)
        lines += "      " + ten + "\n";
    // The last line closes the list, so its tenth rate is followed by a parenthesis instead of a
    // comma.
    lines += "      " + Repeat("1.00,", 9) + "1.00)\n";

    SetDivisions(oneProtein);
    // On a single division the list is followed at once by the closing message.
    EXPECT_EQ(RunLine("prset aarevmatpr=fixed(" + list + ");"),
              "   Setting Aarevmatpr to Fixed(\n" + lines + successOne);
    // The eleventh rate and the last one are looked up, to show that the list was stored in order
    // and to its end.
    EXPECT_EQ(modelParams[0].aarevmatFixed[10], 2.0);
    EXPECT_EQ(modelParams[0].aarevmatFixed[189], 1.0);

    // With several divisions the partition is named on a line of its own below the list. The
    // protein division is the third of everyType.
    SetDivisions(everyType);
    EXPECT_EQ(RunLine("prset aarevmatpr=dirichlet(" + list + ");"),
              "   Setting Aarevmatpr to Dirichlet(\n" + lines + "      for partition 3\n" + successAll);
}

// ---------------------------------------------------------------------------
// Refused values
// ---------------------------------------------------------------------------

std::string Refused(const char *message, const char *parm)
{
    // Builds the output of a prior that refuses its value: its own message and then the error
    // line. The message must bring its own line break. Both texts are copied into the result, so a
    // caller may pass c_str() of a temporary.
    return std::string(message) + "   Error when setting parameter \"" + parm + "\" (2)\n";
}

// Two kinds of refusal are mixed here. A check made by the prior itself ends with the error line
// that Refused adds. A token that does not fit the syntax is refused by the dispatcher with
// "Expecting ..." and no error line, so those rows spell out their text.
TEST(PrsetChecks, RefusedValues)
{
    // Limits print with two decimals, so a small lower limit appears as 0.00, and yet 0.00001 is
    // below it and refused. Sums are checked once the list is complete: 0.1+0.2+0.3+0.3 is 0.9 and
    // fails. A mixture of amino acid models takes exactly ten weights, so nine are too few and
    // eleven too many. The 1 with 400 zeros lies beyond the largest double, about 1.8e308.
    ExpectOutputs({
        {&oneDna, "prset tratiopr=fixed(1500);", Refused("   Tratio cannot be greater than 1000.00\n", "Tratiopr")},
        {&oneDna, "prset tratiopr=beta(20000,1);", Refused("   Beta parameter cannot be greater than 10000.00\n", "Tratiopr")},
        {&oneDna, "prset tratiopr=beta(1,0.00001);", Refused("   Beta parameter cannot be less than 0.00\n", "Tratiopr")},
        {&oneDna, "prset tratiopr=gamma(1,1);",
         Refused("   No valid match for argument \"gamma\"\n   Invalid Tratiopr argument\n", "Tratiopr")},
        {&oneDna, "prset omegapr=dirichlet(0,1);", Refused("   Dirichlet parameter cannot be less than 0.00\n", "Omegapr")},
        {&oneDna, "prset omegapr=dirichlet(10001,1);", Refused("   Dirichlet parameter cannot be greater than 10000.00\n", "Omegapr")},
        {&oneDna, "prset omegapr=fixed(1001);", Refused("   Omega ratio cannot be greater than 1000.00\n", "Omegapr")},
        {&oneDna, "prset ny98omega1pr=beta(0,1);", Refused("   Beta parameter should be greater than 0\n", "Ny98omega1pr")},
        {&oneDna, "prset ny98omega3pr=uniform(5,5);",
         Refused("   Lower value for uniform should be greater than upper value\n", "Ny98omega3pr")},
        {&oneDna, "prset m3omegapr=fixed(0.1,1,1);",
         Refused("   The three omega values must be ordered, such that omega1 < omega2 < omega3\n", "M3omegapr")},
        {&oneDna, "prset codoncatfreqs=fixed(0.5,0.5,0.5);", Refused("   Codon category frequencies must sum to 1\n", "Codoncatfreqs")},
        {&oneDna, "prset codoncatfreqs=uniform(1,2);",
         Refused("   No valid match for argument \"uniform\"\n   Invalid Omegapurpr argument\n", "Codoncatfreqs")},
        {&oneDna, "prset shapepr=uniform(5,2);", Refused("   Lower value for uniform should be greater than upper value\n", "Shapepr")},
        {&oneDna, "prset shapepr=uniform(1,300);", Refused("   Upper value for uniform cannot be greater than 200.00\n", "Shapepr")},
        {&oneDna, "prset shapepr=uniform(0.00001,2);", Refused("   Lower value for uniform cannot be less than 0.00\n", "Shapepr")},
        {&oneDna, "prset shapepr=fixed(201);", Refused("   Shape parameter cannot be greater than 200.00\n", "Shapepr")},
        {&oneDna, "prset shapepr=fixed(0);", Refused("   Shape parameter cannot be less than 0.00\n", "Shapepr")},
        {&oneDna, "prset pinvarpr=uniform(0,2);", Refused("   Upper value for uniform should be less than or equal to 1.0\n", "Pinvarpr")},
        {&oneDna, "prset pinvarpr=fixed(1.5);", Refused("   Value for Pinvar should be in the interval (0, 1)\n", "Pinvarpr")},
        {&oneDna, "prset ratecorrpr=fixed(-1.5);", Refused("   Value for Ratecorrpr should be in the interval (-1, +1)\n", "Ratecorrpr")},
        {&oneDna, "prset ratecorrpr=uniform(-2,0.5);",
         Refused("   Lower value for uniform should be greater than or equal to -1.0\n", "Ratecorrpr")},
        {&oneDna, "prset ratecorrpr=uniform(-0.5,1.5);",
         Refused("   Upper value for uniform should be less than or equal to 1.0\n", "Ratecorrpr")},
        {&oneContinuous, "prset browncorrpr=fixed(2);",
         Refused("   Value for Browncorrpr should be in the interval (-1, +1)\n", "Browncorrpr")},
        {&oneContinuous, "prset brownscalepr=uniform(3,1);",
         Refused("   Lower value for uniform should be greater than upper value\n", "Brownscalepr")},
        {&oneDna, "prset covswitchpr=uniform(2,1);", Refused("   Lower value for uniform should be greater than upper value\n", "Covswitchpr")},
        {&oneDna, "prset revmatpr=fixed(1,1,1,1,1,0.001);", Refused("   Rate value cannot be less than 0.01\n", "Revmatpr")},
        {&oneDna, "prset revmatpr=fixed(2000);", Refused("   Rate value cannot be greater than 1000.00\n", "Revmatpr")},
        {&oneDna, "prset revmatpr=dirichlet(20000);", Refused("   Dirichlet parameter cannot be greater than 10000.00\n", "Revmatpr")},
        {&oneDna, "prset revmatpr=dirichlet(1,0);", Refused("   Dirichlet parameter cannot be less than 0.00\n", "Revmatpr")},
        {&oneDna, "prset revmatpr=dirichlet(1,2);", "   Expecting ,\n   Instead found ')' in command 'Prset'\n"},
        {&oneDna, "prset revmatpr=fixed(1,1,1,1,1);", "   Expecting ,\n   Instead found ')' in command 'Prset'\n"},
        {&oneProtein, "prset aarevmatpr=fixed(0);", Refused("   Rate value cannot be less than 0.01\n", "Aarevmatpr")},
        {&oneDna, "prset statefreqpr=dirichlet(1,1,1);", Refused("   Found 3 dirichlet parameters but expecting 4\n", "Statefreqpr")},
        {&oneDna, "prset statefreqpr=fixed(0.1,0.2,0.3,0.3);", Refused("   State frequencies do not sum to 1.0\n", "Statefreqpr")},
        {&oneDna, "prset statefreqpr=fixed(0.5,0.5);", Refused("   Found 2 state frequencies but expecting 4\n", "Statefreqpr")},
        {&oneProtein, "prset statefreqpr=fixed(0.25,0.25,0.25,0.25);",
         Refused("   Found 4 state frequencies but expecting 20\n", "Statefreqpr")},
        {&oneDna, "prset statefreqpr=uniform;",
         Refused("   No valid match for argument \"uniform\"\n   Invalid Statefreqpr argument\n", "Statefreqpr")},
        {&oneDna, "prset ratepr=dirichlet(0.00001);",
         Refused("   Ratemultiplier Dirichlet parameter 0.000010 out of range\n", "Ratepr")},
        {&oneDna, "prset ratepr=dirichlet(10001);",
         Refused("   Ratemultiplier Dirichlet parameter 10001.000000 out of range\n", "Ratepr")},
        {&oneProtein, "prset aamodelpr=fixed(xyz);", Refused("   Invalid amino acid model\n", "Aamodelpr")},
        {&oneProtein, "prset aamodelpr=random;",
         Refused("   No valid match for argument \"random\"\n   Invalid Aamodelpr argument\n", "Aamodelpr")},
        {&oneProtein, "prset aamodelpr=mixed(0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1);",
         Refused("   Setting Aamodelpr to Mixed\n   Too few arguments in Aamodelpr\n", "Aamodelpr")},
        {&oneProtein, "prset aamodelpr=mixed(1,1,1,1,1,1,1,1,1,1,1);", Refused("   Setting Aamodelpr to Mixed\n   Too many arguments in Aamodelpr\n", "Aamodelpr")},
        {&oneProtein, "prset aamodelpr=mixed(1,1,1,1,1,1,1,1,1,1,exponential(1));",
         Refused("   Setting Aamodelpr to Mixed\n   Too many arguments in Aamodelpr\n", "Aamodelpr")},
        {&oneProtein, "prset aamodelpr=mixed(0.1,gamma(2));", Refused("   Setting Aamodelpr to Mixed\n   Invalid argument \"gamma\"\n", "Aamodelpr")},
        {&oneStandard, "prset symdirihyperpr=uniform(inf);", Refused("   Problem setting Symdirihyperpr\n", "Symdirihyperpr")},
        {&oneStandard, "prset symdirihyperpr=uniform(5,2);",
         Refused("   Lower value for uniform should be greater than upper value\n", "Symdirihyperpr")},
        // A name other than Infinity is passed over, and what follows is refused.
        {&oneStandard, "prset symdirihyperpr=fixed(large);", "   Expecting <name>\n   Instead found ')' in command 'Prset'\n"},
        {&oneDna, "prset speciationpr=fixed(0);", Refused("   Speciation rate cannot be fixed to 0.0\n", "Speciationpr")},
        {&oneDna, "prset thetapr=fixed(0);", Refused("   Theta cannot be fixed to 0.0\n", "Thetapr")},
        {&oneDna, "prset calwaitpr=fixed(0);", Refused("   Clock waiting time cannot be fixed to 0.0\n", "Calwaitpr")},
        {&oneDna, "prset extinctionpr=uniform(3,1);",
         Refused("   Lower value for uniform should be greater than upper value\n", "Extinctionpr")},
        {&oneDna, "prset growthpr=normal(0,0);",
         Refused("   Variance for normal distribution should be greater than zero\n", "Growthpr")},
        {&oneDna, "prset growthpr=uniform(1,-2);", "   Expecting <number>\n   Instead found '-' in command 'Prset'\n"},
        {&oneDna, "prset sampleprob=0;", Refused("   Invalid Sampleprob argument (should be between 0 and 1)\n", "Sampleprob")},
        {&oneDna, "prset sampleprob=1.5;", Refused("   Invalid Sampleprob argument (should be between 0 and 1)\n", "Sampleprob")},
        {&oneDna, "prset brlenspr=clock:yule;", Refused("   Do not understand yule\n", "Brlenspr")},
        {&oneDna, "prset brlenspr=unconstrained:gamma(1);", Refused("   Do not understand gamma\n", "Brlenspr")},
        {&oneDna, "prset brlenspr=unconstrained:uniform(0.1,5);", Refused("   Lower value for uniform must equal 0.0\n", "Brlenspr")},
        {&oneDna, "prset brlenspr=unconstrained:uniform(0,0);",
         Refused("   Lower value for uniform should be greater than upper value\n", "Brlenspr")},
        {&oneDna, "prset brlenspr=relaxed:uniform;",
         Refused("   No valid match for argument \"relaxed\"\n   Invalid Brlenspr argument\n", "Brlenspr")},
        {&oneDna, "prset topologypr=fixed;",
         Refused("   No valid match for argument \"fixed\"\n   Invalid Topologypr argument\n", "Topologypr")},
        {&oneDna, "prset seqerror=0.1;", "   Error when setting parameter \"Seqerror\" (2)\n"},
        {&oneDna, "prset applyto=(2) shapepr=fixed(1);", Refused("   Partition delimiter is too large\n", "Applyto")},
        {&oneDna, "prset applyto=(x) shapepr=fixed(1);", Refused("   Do not understand delimiter \"x\"\n", "Applyto")},
        // Numbers that are no numbers, or too large for a double.
        {&oneDna, "prset tratiopr=fixed(.);", Refused("   Could not read \".\" as a number\n", "Tratiopr")},
        {&oneDna, ("prset shapepr=fixed(1" + std::string(400, '0') + ");").c_str(),
         Refused(("   The number 1" + std::string(400, '0') + " is too large\n").c_str(), "Shapepr")},
    });
}

// The symmetric Dirichlet hyperprior feeds the beta categories of a run,
// whose incomplete beta function fails for values of about 3e4 and more:
// such values are refused when they are given.
TEST(PrsetChecks, SymmetricDirichletValuesTheRunCannotUse)
{
    // The limit itself is allowed: 30000 passes and 30001 does not. For the uniform prior the
    // upper bound is held to the same limit, since values up to it can be drawn.
    ExpectOutputs({
        {&oneStandard, "prset symdirihyperpr=fixed(30001);",
         Refused("   Symdirihyperpr value cannot be greater than 30000.00\n", "Symdirihyperpr")},
        {&oneStandard, "prset symdirihyperpr=uniform(1,40000);",
         Refused("   Symdirihyperpr value cannot be greater than 30000.00\n", "Symdirihyperpr")},
        {&oneStandard, "prset symdirihyperpr=fixed(30000);",
         std::string("   Setting Symdirihyperpr to Fixed(30000.00)\n") + successOne},
        // The exponential prior's number is a rate, not a value of the hyperprior.
        {&oneStandard, "prset symdirihyperpr=exponential(50000);",
         std::string("   Setting Symdirihyperpr to Exponential(50000.00)\n") + successOne},
    });
    SetDivisions(oneStandard);
    // Gives the field a value that differs from both later attempts and from the -1.0 that stands
    // for infinity.
    RunLine("prset symdirihyperpr=fixed(5);");
    RunLine("prset symdirihyperpr=fixed(1e);");   // a name: ignored
    // The limit is checked before the number is stored, so the 5 must outlive this command as well
    // as the one before it.
    RunLine("prset symdirihyperpr=fixed(99999);");
    EXPECT_EQ(modelParams[0].symdirihyperFixed, 5.0);
}

TEST(PrsetChecks, StateFrequencyListLongerThanItsBufferIsRefused)
{
    SetDivisions(oneDna);
    // The first number is written alone and the loop adds 199, each with its comma, so list holds
    // exactly 200 numbers.
    std::string list = "1";
    for (int k = 1; k < 200; k++)
        list += ",1";
    // 200 numbers fit, and are refused at ")" for want of the right count.
    EXPECT_EQ(RunLine("prset statefreqpr=dirichlet(" + list + ");"),
              Refused("   Found 200 dirichlet parameters but expecting 4\n", "Statefreqpr"));
    // One number more than fits. The message is about the room and not about the count, because
    // the refusal comes before the ")" at which the numbers are counted.
    EXPECT_EQ(RunLine("prset statefreqpr=fixed(" + list + ",1);"),
              Refused("   Too many state frequencies (at most 200 can be given)\n", "Statefreqpr"));
    // 400 numbers, far beyond the room: the refusal must come at the first that does not fit and
    // not only for a list that is one too long.
    EXPECT_EQ(RunLine("prset statefreqpr=dirichlet(" + list + "," + list + ");"),
              Refused("   Too many state frequencies (at most 200 can be given)\n", "Statefreqpr"));
    EXPECT_EQ(modelParams[0].statefreqDirichlet[0], 1.0);
    // No refused list may leave a count behind, or the division would seem to have state
    // frequencies set.
    EXPECT_EQ(modelParams[0].statefreqCount, 0);
}

// A command is not undone when one of its priors fails. What was written before the failure stays,
// and what follows it is never read.
TEST(PrsetChecks, EarlierWritesOfAFailedCommandStay)
{
    SetDivisions(threeDna);
    // The second of three priors fails. The first has printed and written its value for all three
    // partitions by then, and the third must leave no trace.
    EXPECT_EQ(RunLine("prset pinvarpr=fixed(0.3) shapepr=uniform(5,2) tratiopr=fixed(2);"),
              "   Setting Pinvarpr to Fixed(0.30) for partition 1\n"
              "   Setting Pinvarpr to Fixed(0.30) for partition 2\n"
              "   Setting Pinvarpr to Fixed(0.30) for partition 3\n" +
                  Refused("   Lower value for uniform should be greater than upper value\n", "Shapepr"));
    // The last partition is looked at, to show that the first prior went all the way through.
    EXPECT_EQ(modelParams[2].pinvarFixed, 0.3);
    // The list of the first partition was stored before its check failed.
    EXPECT_EQ(modelParams[0].shapeUniform[0], 5.0);
    EXPECT_EQ(modelParams[0].shapeUniform[1], 2.0);
    EXPECT_EQ(modelParams[1].shapeUniform[1], 200.0);
    EXPECT_STREQ(modelParams[1].shapepr, "Uniform");
    // tratiopr=fixed(2) stood behind the failing prior, so the word it would have changed is still
    // Beta.
    EXPECT_STREQ(modelParams[0].tratiopr, "Beta");

    // A number refused by its own check is not stored; the word is.
    SetDivisions(oneDna);
    // Puts a value other than 1.0 into the field, so that the reset done by the next command can
    // be seen.
    RunLine("prset tratiopr=fixed(5);");
    EXPECT_EQ(modelParams[0].tratioFixed, 5.0);
    RunLine("prset tratiopr=fixed(1500);");
    // The word is handled when it is read, before its number is known, so it is written even
    // though the 1500 is then refused.
    EXPECT_STREQ(modelParams[0].tratiopr, "Fixed");
    EXPECT_EQ(modelParams[0].tratioFixed, 1.0);   // the word's own reset, not 1500
}

// The check comes before the value is read, so even a valid shape or selection is turned away,
// with 1 in the error line instead of 2.
TEST(PrsetChecks, NeedsAMatrix)
{
    SetDivisions(oneDna);
    // Cleared only after the divisions are set up, so that the missing matrix is the single thing
    // wrong.
    isMatrixDefined = 0;
    EXPECT_EQ(RunLine("prset shapepr=fixed(2);"),
              "   A matrix must be specified before the model can be defined\n"
              "   Error when setting parameter \"Shapepr\" (1)\n");
    EXPECT_EQ(RunLine("prset applyto=(1);"),
              "   A matrix must be specified before the model can be defined\n"
              "   Error when setting parameter \"Applyto\" (1)\n");
    // The flag is global and other tests in the same process need it set. EXPECT does not leave
    // the function, so this line is reached even when a check above fails.
    isMatrixDefined = 1;
}

// ---------------------------------------------------------------------------
// Fields written
// ---------------------------------------------------------------------------

TEST(PrsetFields, NumbersGoToTheFieldsOfTheirWord)
{
    SetDivisions(oneDna);
    // A reference into the global array, so every check below sees the state after the latest
    // command. The divisions are not set up again in between: the test is about what one command
    // leaves for the next.
    const ModelParams &m = modelParams[0];
    RunLine("prset revmatpr=dirichlet(6);");
    // A total of 6 is spread over six rates. The expected value is written as the same product of
    // doubles, so that the exact comparison does not hang on rounding.
    for (int k = 0; k < 6; k++)
        EXPECT_EQ(m.revmatDirichlet[k], 6.0 * (1.0 / 6.0)) << k;
    // The Dirichlet list ends in 6, but after the fixed list has followed its last number is
    // expected to be 1.0, so those numbers do not outlast the setting of the prior anew. The fixed
    // rates are given in falling order, which shows that each went to its own place.
    RunLine("prset revmatpr=dirichlet(1,2,3,4,5,6) revmatpr=fixed(6,5,4,3,2,1);");
    // The Dirichlet word resets its own numbers; the fixed rates keep theirs.
    EXPECT_EQ(m.revmatDirichlet[5], 1.0);
    EXPECT_EQ(m.revmatFixed[0], 6.0);
    EXPECT_EQ(m.revmatFixed[5], 1.0);
    EXPECT_STREQ(m.revmatpr, "Fixed");

    RunLine("prset omegapr=dirichlet(2,3);");
    EXPECT_EQ(m.omegaDirichlet[0], 2.0);
    EXPECT_EQ(m.omegaDirichlet[1], 3.0);
    // As with revmatpr, naming a word sets the Dirichlet numbers back: the 2 stored by the command
    // before is 1.0 again after this one.
    RunLine("prset omegapr=fixed(0.5);");
    EXPECT_EQ(m.omegaFixed, 0.5);
    EXPECT_EQ(m.omegaDirichlet[0], 1.0);   // reset by the word

    // Other priors keep the numbers of a former word for a return to it.
    RunLine("prset shapepr=exponential(3) shapepr=fixed(2) shapepr=uniform(0.5,4);");
    EXPECT_EQ(m.shapeExponential, 3.0);
    EXPECT_EQ(m.shapeFixed, 2.0);
    EXPECT_EQ(m.shapeUniform[0], 0.5);
    EXPECT_STREQ(m.shapepr, "Uniform");

    // The bounds and the fixed value are signed here, and -1, the end of the allowed interval, is
    // accepted.
    RunLine("prset ratecorrpr=uniform(-0.5,0.5) ratecorrpr=fixed(-1);");
    EXPECT_EQ(m.ratecorrUniform[0], -0.5);
    EXPECT_EQ(m.ratecorrUniform[1], 0.5);
    EXPECT_EQ(m.ratecorrFixed, -1.0);

    // Each check picks a number behind the first of its list, to show that the later ones are
    // stored too.
    RunLine("prset m3omegapr=fixed(0.2,1,4) codoncatfreqs=fixed(0.5,0.3,0.2) ny98omega3pr=uniform(2,20);");
    EXPECT_EQ(m.m3omegaFixed[2], 4.0);
    EXPECT_EQ(m.codoncatfreqsFixed[1], 0.3);
    EXPECT_EQ(m.ny98omega3Uniform[1], 20.0);

    // The mean of the normal prior may be negative, and its two numbers are kept in the order
    // mean, variance. The fixed value given just before must survive the change of word.
    RunLine("prset growthpr=fixed(0.5) growthpr=normal(-1,2) calwaitpr=uniform(1,100) treeheightpr=gamma(2,3);");
    EXPECT_EQ(m.growthFixed, 0.5);
    EXPECT_EQ(m.growthNormal[0], -1.0);
    EXPECT_EQ(m.growthNormal[1], 2.0);
    EXPECT_EQ(m.calwaitUniform[1], 100.0);
    EXPECT_EQ(m.treeheightGamma[0], 2.0);

    // A branch length prior is kept in several fields: brlenspr holds the family, while clockpr
    // and unconstrainedpr hold the choice within each. Going over to Clock leaves the
    // unconstrained choice and its number alone.
    RunLine("prset brlenspr=unconstrained:exponential(10) brlenspr=clock:birthdeath sampleprob=0.4;");
    EXPECT_EQ(m.brlensExponential, 10.0);
    EXPECT_STREQ(m.unconstrainedpr, "Exponential");
    EXPECT_STREQ(m.brlenspr, "Clock");
    EXPECT_STREQ(m.clockpr, "Birthdeath");
    EXPECT_EQ(m.sampleprob, 0.4);
    // Going back replaces the unconstrained choice, so Exponential gives way to Uniform.
    RunLine("prset brlenspr=unconstrained:uniform(0,5);");
    EXPECT_STREQ(m.brlenspr, "Unconstrained");
    EXPECT_STREQ(m.unconstrainedpr, "Uniform");
    EXPECT_EQ(m.brlensUniform[1], 5.0);
}

TEST(PrsetFields, StateFrequencies)
{
    SetDivisions(oneDna);
    const ModelParams &m = modelParams[0];
    RunLine("prset statefreqpr=dirichlet(8);");
    // The count is that of the states of the division, not of the numbers typed: a single 8 fills
    // four places with 2.0.
    EXPECT_EQ(m.statefreqCount, 4);
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(m.statefreqDirichlet[k], 2.0);
    RunLine("prset statefreqpr=fixed(0.1,0.2,0.3,0.4);");
    EXPECT_STREQ(m.statefreqpr, "Fixed");
    // A typed list is marked "User". A keyword such as empirical replaces that mark and gives no
    // numbers.
    EXPECT_STREQ(m.statefreqFixedType, "User");
    EXPECT_EQ(m.statefreqFixed[3], 0.4);
    RunLine("prset statefreqpr=fixed(empirical);");
    EXPECT_STREQ(m.statefreqFixedType, "Empirical");

    // A codon model takes one number per sense codon.
    SetDivisions(oneDna);
    // Has to come before prset, because the number of states is worked out from the nucleotide
    // model in force when the list is read.
    RunLine("lset nucmodel=codon;");
    // The standard genetic code has 61 sense codons, so a total of 61 gives each of them 1.00.
    EXPECT_EQ(RunLine("prset statefreqpr=dirichlet(61);"),
              "   Setting Statefreqpr to Dirichlet(" + Repeat("1.00,", 60) + "1.00)\n" + successOne);
    EXPECT_EQ(modelParams[0].statefreqCount, 61);
}

TEST(PrsetFields, AminoAcidModels)
{
    // Names may be shortened and their case does not matter. Where several models begin alike, the
    // table fixes the outcome: "m" is Mtrev, and three letters are needed to reach Mtmam. The
    // spelling "blossum" is taken as well.
    const struct {
        const char *token;
        const char *model;
    } names[] = {{"b", "Blosum"}, {"m", "Mtrev"}, {"mtm", "Mtmam"}, {"blossum", "Blosum"}, {"E", "Equalin"},
                 {"gtr", "Gtr"},  {"v", "Vt"},    {"wag", "Wag"}};
    for (const auto &n : names) {
        // Set up again for every name, so that a model left by the row before cannot pass for the
        // result of this one.
        SetDivisions(oneProtein);
        EXPECT_EQ(RunLine(std::string("prset aamodelpr=fixed(") + n.token + ");"),
                  std::string("   Setting Aamodelpr to Fixed(") + n.model + ")\n" + successOne);
        EXPECT_STREQ(modelParams[0].aamodel, n.model) << n.token;
        EXPECT_STREQ(modelParams[0].aamodelpr, "Fixed");
    }

    SetDivisions(oneProtein);
    const ModelParams &m = modelParams[0];
    // Ten weights, one per model. A plain number is a probability and is stored as its natural
    // logarithm, so 0.1 becomes about -2.303. The number in exponential(...) is taken as a
    // logarithm already and stored as it stands, so -2 stays -2.0.
    EXPECT_EQ(RunLine("prset aamodelpr=mixed(0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,exponential(-2));"),
              std::string("   Setting Aamodelpr to Mixed\n") + successOne);
    for (int k = 0; k < 9; k++)
        EXPECT_DOUBLE_EQ(m.aamodelprMixed[k], std::log(0.1)) << k;
    EXPECT_EQ(m.aamodelprMixed[9], -2.0);
    // 0 has no finite logarithm, and -1e9 is stored in its place. A weight of 1 becomes 0.0, and
    // exp, short for exponential, stores its 3 unchanged.
    RunLine("prset aamodelpr=mixed(0,1,exp(3),1,1,1,1,1,1,0.5);");
    EXPECT_EQ(m.aamodelprMixed[0], -1e9);
    EXPECT_EQ(m.aamodelprMixed[1], 0.0);
    EXPECT_EQ(m.aamodelprMixed[2], 3.0);
    // A computed logarithm may differ in its last bits, hence the comparison with a small
    // tolerance. The values above are stored as given or come out exact.
    EXPECT_DOUBLE_EQ(m.aamodelprMixed[9], std::log(0.5));
    // A refused mixture, or the word alone, leaves the weights as they were.
    RunLine("prset aamodelpr=mixed(1,1,1);");
    RunLine("prset aamodelpr=mixed;");
    EXPECT_EQ(m.aamodelprMixed[0], -1e9);
    EXPECT_STREQ(m.aamodelpr, "Mixed");

    RunLine("prset aarevmatpr=dirichlet(190);");
    // 190 spread over 190 rates, with the expected value formed by the same product. ASSERT stops
    // at the first wrong rate instead of reporting up to 190 of them.
    for (int k = 0; k < 190; k++)
        ASSERT_EQ(m.aarevmatDirichlet[k], 190.0 * (1.0 / 190.0)) << k;
}

// Infinity shares the field of the fixed value and is stored there as -1.0.
TEST(PrsetFields, SymmetricDirichletInfinity)
{
    SetDivisions(oneStandard);
    // The 3 comes first because a division starts with -1.0: without it the check after fixed(inf)
    // would pass even if nothing had been written.
    RunLine("prset symdirihyperpr=fixed(3);");
    EXPECT_EQ(modelParams[0].symdirihyperFixed, 3.0);
    RunLine("prset symdirihyperpr=fixed(inf);");
    EXPECT_EQ(modelParams[0].symdirihyperFixed, -1.0);
    // The exponential rate must outlast the change to the uniform prior.
    RunLine("prset symdirihyperpr=exponential(2) symdirihyperpr=uniform(1,4);");
    EXPECT_EQ(modelParams[0].symdirihyperExponential, 2.0);
    EXPECT_EQ(modelParams[0].symdirihyperUniform[1], 4.0);
}

// ---------------------------------------------------------------------------
// Topology constraints
// ---------------------------------------------------------------------------

class PrsetTopology : public ::testing::Test {
protected:
    // Puts three known constraints in place of the global ones. The old pointer and count are
    // saved before anything is changed, so that TearDown can put them back.
    void SetUp() override
    {
        savedNames = constraintNames;
        savedCount = numDefinedConstraints;
        SetDivisions(oneDna);
        // From here on the global points into this fixture object, which is destroyed after the
        // test. TearDown must therefore always restore it.
        constraintNames = names;
        // Must agree with the number of names in the buffer below.
        numDefinedConstraints = 3;
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when a check in the test has failed, so later tests never
        // meet the borrowed names.
        constraintNames = savedNames;
        numDefinedConstraints = savedCount;
    }
    // Copies the marks out, so that a whole set can be compared at once. Five are taken although
    // three constraints exist: the last two must stay 0, which shows that nothing is marked beyond
    // them.
    std::vector<int> Marks() const
    {
        return std::vector<int>(modelParams[0].topologyConstraints, modelParams[0].topologyConstraints + 5);
    }
    // All names stand in one text, each closed by "|". The array can be written to, as the global
    // is a plain char pointer, and its 32 bytes hold the 19 characters and the terminating zero.
    char names[32] = "first|second|third|";
    char *savedNames = nullptr;
    int savedCount = 0;
};

// Numbers, ranges and names may be mixed in a list, in either order. Each sets a mark at its
// number less one, so "(3,1)" marks places 0 and 2.
TEST_F(PrsetTopology, ListsMarkTheConstraintsTheyName)
{
    // Names are matched without regard to case, as "(THIRD,1)" shows. "(1,first)" names the same
    // constraint twice and must give one mark.
    const struct {
        const char *list;
        std::vector<int> marks;
    } cases[] = {
        {"(1-2,3)", {1, 1, 1, 0, 0}}, {"(1,2-3)", {1, 1, 1, 0, 0}},  {"(2)", {0, 1, 0, 0, 0}},
        {"(3,1)", {1, 0, 1, 0, 0}},   {"(second)", {0, 1, 0, 0, 0}}, {"(THIRD,1)", {1, 0, 1, 0, 0}},
        {"(1,first)", {1, 0, 0, 0, 0}}, {"(2-3,first)", {1, 1, 1, 0, 0}},
    };
    for (const auto &c : cases) {
        // Clears the marks of the row before, so that each set is the work of one list.
        SetDivisions(oneDna);
        EXPECT_EQ(RunLine(std::string("prset topologypr=constraints") + c.list + ";"),
                  std::string("   Setting Topologypr to Constraints\n") + successOne)
            << c.list;
        EXPECT_EQ(Marks(), c.marks) << c.list;
        // Adding up the marks gives the number of different constraints. The stored count must
        // equal it, so "(1,first)" counts 1 and not 2.
        int count = 0;
        for (int v : c.marks)
            count += v;
        EXPECT_EQ(modelParams[0].numTopologyConstraints, count) << c.list;
        EXPECT_STREQ(modelParams[0].topologypr, "Constraints");
    }
}

TEST_F(PrsetTopology, RefusedLists)
{
    // Printed once the word has been accepted, before the list is read, so it precedes every
    // refusal here.
    const std::string word = "   Setting Topologypr to Constraints\n";
    // A falling range such as "(3-1)" marks nothing and fails only at ")", as a list without a
    // single constraint. In "(1,0-2)" the 0 is refused although a valid number stands before it.
    // 99999999999 is beyond the largest 32-bit int, 2147483647, and is refused while it is read.
    const struct {
        const char *list;
        std::string message;
    } cases[] = {
        {"(3-1)", "   No constraints have been defined\n"},
        {"(4)", "   Constraint number is too large\n"},
        {"(0)", "   Constraint number is too small\n"},
        {"(1,0-2)", "   Constraint number is too small\n"},
        {"(fourth)", "   Could not find constraint named fourth\n"},
        {"(1-2-3)", "   Do not understand delimiter \"-\"\n"},
        {"(99999999999)", "   The number 99999999999 is too large to be held as an integer\n"},
    };
    for (const auto &c : cases) {
        SetDivisions(oneDna);
        EXPECT_EQ(RunLine(std::string("prset topologypr=constraints") + c.list + ";"),
                  word + Refused(c.message.c_str(), "Topologypr"))
            << c.list;
    }

    // With no constraints at all the message differs from that for a number out of range. TearDown
    // puts the real count back.
    numDefinedConstraints = 0;
    EXPECT_EQ(RunLine("prset topologypr=constraints(1);"),
              word + Refused("   No constraints have been defined\n", "Topologypr"));
}

TEST_F(PrsetTopology, FailedListClearsTheMarksButKeepsTheCount)
{
    // Fills all three marks and sets the count, so that what the next commands clear can be told
    // from what they leave.
    RunLine("prset topologypr=constraints(1-3);");
    EXPECT_EQ(modelParams[0].numTopologyConstraints, 3);
    // The 1 is valid and the 4 is not. No mark survives, neither that of the valid 1 nor those of
    // the earlier list, but the count of 3 is still the one from before.
    RunLine("prset topologypr=constraints(1,4);");
    EXPECT_STREQ(modelParams[0].topologypr, "Constraints");
    EXPECT_EQ(Marks(), std::vector<int>({0, 0, 0, 0, 0}));
    EXPECT_EQ(modelParams[0].numTopologyConstraints, 3);
    // Failing at ")" for want of marks leaves the count 0.
    RunLine("prset topologypr=constraints(3-2);");
    EXPECT_EQ(modelParams[0].numTopologyConstraints, 0);
    // Uniform keeps the marks.
    RunLine("prset topologypr=constraints(2) topologypr=uniform;");
    EXPECT_STREQ(modelParams[0].topologypr, "Uniform");
    EXPECT_EQ(Marks(), std::vector<int>({0, 1, 0, 0, 0}));
}

}  // namespace
