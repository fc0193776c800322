// Whole analyses through the real program, each refused with the message
// that names its cause or run to its outcome: topology constraints that no
// one tree can hold, a user tree that breaks a constraint, and the stop rule
// on runs that all start from the same user tree. The expected lines are the
// program's message formats with the indent of the private block.
#include <gtest/gtest.h>

#include <string>

#include "common/cldrun.h"

namespace {

struct AnalysisCase {
    const char *name;
    std::string commands;
    int status;
    std::string lines;   // consecutive lines of the output, before the block's indent
};

std::ostream &operator<<(std::ostream &os, const AnalysisCase &c) { return os << c.name; }

class AnalysisOutcome : public ::testing::TestWithParam<AnalysisCase> {};

TEST_P(AnalysisOutcome, PrintsItsMessageOrOutcome)
{
    const AnalysisCase &c = GetParam();
    CldResult r = RunPrivateBlock("mcmc/six.nex", c.commands);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_TRUE(HasLines(r.out, Indented(c.lines))) << r.out;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
}

// Taxon A, the first, is the outgroup; an unrooted tree holds a constraint
// as the clade on the side away from it.
const std::string kUserTree = "usertree = (A:0.1,B:0.2,((C:0.3,D:0.4):0.5,(E:0.6,F:0.7):0.8):0.9);\n";
const std::string kFromTheUserTree = "mcmc nchains=1 nruns=2 startingtree=user seed=5 swapseed=6 ";

// The check comes before the compression of the data, the first step of
// the run that allocates.
const std::string kCharacters = "   Number of characters = 12\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, AnalysisOutcome,
    ::testing::Values(
        // A B is taken as C D E F: it shares C with B C and neither holds the
        // other.
        AnalysisCase{"OverlappingConstraintsUnrooted",
                     "constraint left 100 = A B;\nconstraint right 100 = B C;\n"
                     "prset topologypr=constraints(left,right);\nmcmc ngen=100;",
                     1,
                     kCharacters + "   Constraints \"left\" and \"right\" cannot hold together on one unrooted tree\n"
                                   "   Error in command \"Mcmc\"\n"},
        // Every pair that conflicts is named: C D lies within C D E F but
        // overlaps B C.
        AnalysisCase{"EveryConflictingPair",
                     "constraint left 100 = A B;\nconstraint right 100 = B C;\nconstraint third 100 = C D;\n"
                     "prset topologypr=constraints(left,right,third);\nmcmc ngen=100;",
                     1,
                     kCharacters + "   Constraints \"left\" and \"right\" cannot hold together on one unrooted tree\n"
                                   "   Constraints \"right\" and \"third\" cannot hold together on one unrooted tree\n"
                                   "   Error in command \"Mcmc\"\n"},
        // Unrooted, A B C and A D E F are the clades D E F and B C, which are
        // disjoint; rooted, both hold A and neither holds the other.
        AnalysisCase{"CompatibleUnrootedButNotRooted",
                     "constraint left 100 = A B C;\nconstraint right 100 = A D E F;\n"
                     "prset topologypr=constraints(left,right) brlenspr=clock:uniform;\nmcmc ngen=100;",
                     1,
                     kCharacters + "   Constraints \"left\" and \"right\" cannot hold together on one rooted tree\n"
                                   "   Error in command \"Mcmc\"\n"},
        AnalysisCase{"TheSameConstraintsUnrootedRun",
                     "constraint left 100 = A B C;\nconstraint right 100 = A D E F;\n"
                     "prset topologypr=constraints(left,right);\nmcmc ngen=100 nruns=1;",
                     0, kCharacters + "   Compressing data matrix for division 1\n"},
        AnalysisCase{"UserTreeBreaksAConstraintByName",
                     kUserTree + "constraint first 100 = E F;\nconstraint second 100 = B C;\n"
                                 "prset topologypr=constraints(first,second);\nmcmc startingtree=user;",
                     1,
                     "   Tree breaks defined constraint \"second\"\n"
                     "   User tree cannot be used as starting tree because it does not fulfil constraints\n"},
        // Diagnoses every 50 generations, samples every 100: the diagnosis
        // at generation 50 sees only the start trees of the two runs, the
        // same user tree, and the run goes on past it.
        AnalysisCase{"StopRuleWaitsForASampleAfterTheStart",
                     kUserTree + kFromTheUserTree +
                         "ngen=100000 stoprule=yes diagnfreq=50 samplefreq=100 printfreq=50;",
                     0,
                     "   Average standard deviation of split frequencies: 0.000000\n"
                     "\n"
                     "     100 -- "},
        // Under absolute burn-in from the first sample, the first diagnosis
        // is at generation 1.
        AnalysisCase{"StopRuleWaitsUnderAbsoluteBurnin",
                     kUserTree + kFromTheUserTree +
                         "ngen=100000 stoprule=yes relburnin=no burnin=0 diagnfreq=50 samplefreq=100 printfreq=50;",
                     0,
                     "   Average standard deviation of split frequencies: 0.000000\n"
                     "\n"
                     "      50 -- "},
        // Two topologies, both from the user tree.
        AnalysisCase{"StopRuleWaitsWithSeveralTrees",
                     kUserTree +
                         "charset first = 1-6;\ncharset second = 7-12;\npartition halves = 2: first, second;\n"
                         "set partition=halves;\nunlink topology=(all) brlens=(all);\n" +
                         kFromTheUserTree + "ngen=100000 stoprule=yes diagnfreq=50 samplefreq=100 printfreq=50;",
                     0,
                     "   Average standard deviation of split frequencies for tree 1: 0.000000\n"
                     "   Average standard deviation of split frequencies for tree 2: 0.000000\n"
                     "\n"
                     "     100 -- "}),
    [](const ::testing::TestParamInfo<AnalysisCase> &info) { return std::string(info.param.name); });

}  // namespace
