// Printouts that several tests expect, held once.
#pragma once

#include <string>

// The showmodel printout of a mixed matrix of three partitions (DNA,
// protein, standard): the tratio of the DNA partition, one state frequency
// parameter per data type, a rate multiplier shared by the two partitions
// whose branch lengths stay linked (the first partition's branch lengths are
// unlinked), one topology and two sets of branch lengths, the report format
// of the rate multiplier differing between its partitions. ratemultPrior is
// the rate multiplier's prior as printed, such as "Dirichlet(1.00,1.00)".
inline std::string MixedMatrixShowmodel(const std::string &ratemultPrior)
{
    // The explicit std::string makes the + operators below work, since two plain literals cannot
    // be added. The argument is inserted once, in the entry of parameter 5; the rest is fixed. The
    // table and the entries below it must be changed together: the Brlens row "7  8  8" says that
    // partition 1 has parameter 7 and partitions 2 and 3 share parameter 8, which the entries
    // repeat under "Partition" and "Partitions", and a point marks a partition without that
    // parameter. Blanks count as text too, including the one after "Active parameters:" and the
    // double one before "rates".
    return std::string("   WARNING: Report format for ratemult (parameter 6) varies across partitions.\n"
                       "      Cladora will use the format for the first partition, which is Scaled.\n"
                       "   Model settings:\n"
                       "\n"
                       "      Settings for partition 1 --\n"
                       "         Datatype  = DNA\n"
                       "         Nucmodel  = 4by4\n"
                       "         Nst       = 2\n"
                       "                     Transition and transversion  rates, expressed\n"
                       "                     as proportions of the rate sum, have a\n"
                       "                     Beta(2.00,3.00) prior\n"
                       "         Covarion  = No\n"
                       "         # States  = 4\n"
                       "                     State frequencies have a Dirichlet prior\n"
                       "                     (1.00,1.00,1.00,1.00)\n"
                       "         Rates     = Equal\n"
                       "\n"
                       "      Settings for partition 2 --\n"
                       "         Datatype  = Protein\n"
                       "         Aamodel   = Poisson\n"
                       "         Covarion  = No\n"
                       "         # States  = 20\n"
                       "                     State frequencies are fixed to be equal\n"
                       "         Rates     = Equal\n"
                       "\n"
                       "      Settings for partition 3 --\n"
                       "         Datatype  = Standard\n"
                       "         Coding    = Variable\n"
                       "         # States  = Variable, up to 10\n"
                       "                     State frequencies are fixed to be equal\n"
                       "         Rates     = Equal\n"
                       "\n"
                       "   Active parameters: \n"
                       "\n"
                       "                       Partition(s)\n"
                       "      Parameters       1  2  3\n"
                       "      ------------------------\n"
                       "      Tratio           1  .  .\n"
                       "      Statefreq        2  3  4\n"
                       "      Ratemultiplier   .  5  5\n"
                       "      Topology         6  6  6\n"
                       "      Brlens           7  8  8\n"
                       "      ------------------------\n"
                       "\n"
                       "      All parameters can be linked or unlinked across partitions\n"
                       "\n"
                       "      1 --  Parameter  = Tratio\n"
                       "            Prior      = Beta(2.00,3.00)\n"
                       "            Partition  = 1\n"
                       "      2 --  Parameter  = Statefreq\n"
                       "            Prior      = Dirichlet\n"
                       "            Partition  = 1\n"
                       "      3 --  Parameter  = Statefreq\n"
                       "            Prior      = Fixed (equal frequencies)\n"
                       "            Partition  = 2\n"
                       "      4 --  Parameter  = Statefreq\n"
                       "            Prior      = State frequencies are equal\n"
                       "            Partition  = 3\n"
                       "      5 --  Parameter  = Ratemultiplier\n") +
           "            Prior      = " + ratemultPrior + "\n" +
           "            Partitions = 2 and 3\n"
           "      6 --  Parameter  = Topology\n"
           "            Prior      = All topologies equally probable a priori\n"
           "            Partitions = 1, 2, and 3\n"
           "      7 --  Parameter  = Brlens\n"
           "            Prior      = Branch lengths are Unconstrained:Exponential(10.0)\n"
           "            Partition  = 1\n"
           "      8 --  Parameter  = Brlens\n"
           "            Prior      = Branch lengths are Unconstrained:Exponential(10.0)\n"
           "            Partitions = 2 and 3\n";
}
