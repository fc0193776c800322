// The texts of the help pages and of the information pages.
//
// Each page is a list of items; help.cpp prints them inside the frame of
// 81-character lines, wrapping the paragraphs and parameter texts. Names of
// parameters and options are written as the parameter table spells them.
#include "shell/shell.h"

#include <iterator>

namespace {

// Builds a paragraph item. The fields go in the order kind, name, text, and the name is null
// because Parm is the one builder here that sets it, so code walking a page has to check the kind
// before it uses the name. The function is constexpr and its callers pass string literals, which
// last for the whole run. Adjacent literals are joined with nothing between them, so a piece that
// stops between two words must end with a blank or the words run together.
constexpr HelpItem Para(const char *text) { return {HI_PARA, nullptr, text}; }
// Builds a separator item. It takes no argument because the kind alone says what to print. The
// pages place it by hand around usage lines, examples and parameter lists, and nothing here
// inserts one, so dropping a Blank from a page puts its neighbours directly under each other.
constexpr HelpItem Blank() { return {HI_BLANK, nullptr, ""}; }
// Builds a line whose layout is fixed by its author. Text whose columns matter has to use this
// kind and not Para, since rewrapping would destroy it: the fraction in aboutPage relies on
// leading blanks to set the numerator and the denominator against the bar. The text should be
// short enough for the frame, as lines are not among the wrapped kinds.
constexpr HelpItem Line(const char *text) { return {HI_LINE, nullptr, text}; }
// Builds one line of syntax or of an example command. It has a kind of its own, apart from Line,
// so that a printer can tell what the user types from other fixed text. One item is one line, so
// an example of several lines needs several items in order, and leading blanks are part of the
// text, as in the indented body of the data block on the begin page.
constexpr HelpItem Usage(const char *text) { return {HI_USAGE, nullptr, text}; }
// Builds a parameter entry, the one kind with both a name and a text. The name comes first, and
// since both arguments are plain character pointers, swapping them compiles without a complaint
// and shows up only on the printed page. Quotation marks around option words inside the text are
// part of the text and have to be escaped.
constexpr HelpItem Parm(const char *name, const char *text) { return {HI_PARM, name, text}; }
// Builds an item whose text is a printf-style format and not finished text. It needs exactly one
// %s for the version, as in aboutPage, and a literal percent sign in it would have to be doubled.
// Keeping the version out of the text lets the page stay a compile-time constant and still follow
// the version of the program.
constexpr HelpItem VersionLine(const char *format) { return {HI_VERSION, nullptr, format}; }
// Marks the place where the name of the current log file is printed. The name is known only at run
// time, so a constant table cannot hold it and the item takes no argument. It finishes the
// parenthesis opened by the Parm before it on the log page, so the two must stay next to each
// other and in that order.
constexpr HelpItem LogNameLine() { return {HI_LOGNAME, nullptr, ""}; }

// ---------------------------------------------------------------------------
// Pages of the commands, in the order of the command table
// ---------------------------------------------------------------------------

const HelpItem nexusItems[] = {
    Para("A NEXUS file begins with the header \"#NEXUS\" on its first line. The "
         "header is not followed by a semicolon; the next word begins the next "
         "command, usually \"begin data;\"."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("#NEXUS"),
    Blank(),
    Parm("NEXUS", "The only word the header takes."),
    Blank(),
};

// Goes into helpPages and explains the command itself, while aboutPage, further down, is the text
// that infoPages holds under the same name. Both are arrays of HelpItem, so exchanging them in the
// two tables would compile. The shape is the one used for commands without parameters: a
// paragraph, the syntax heading, one usage line, and blanks between them.
const HelpItem aboutItems[] = {
    Para("This command prints a short description of the program: what Bayesian "
         "inference of phylogeny is, how the program approximates the posterior "
         "probabilities of trees by Markov chain Monte Carlo, and which files and "
         "commands an analysis uses. It takes no parameters."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("about"),
    Blank(),
};

// Paired with acknowledgmentsPage in the same way as the two about arrays: this one documents the
// command, the other holds the words of thanks. The sentence that no parameters are taken stands
// in for the parameter list, so it has to go if the command ever gets a Parm entry here.
const HelpItem acknowledgmentsItems[] = {
    Para("This command prints the acknowledgments of the program. It takes no "
         "parameters."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("acknowledgments"),
    Blank(),
};

// The example is a complete small file and its numbers have to agree with each other: ntax=4
// matches the four rows and nchar=8 matches the eight letters in each, so a changed row or letter
// needs a change in the dimensions line too. The matrix command has one semicolon, after the last
// row, because the rows are part of the command. The semicolons are written out here because a
// command in a file may span several lines and needs a mark for its end.
const HelpItem beginItems[] = {
    Para("This command marks the beginning of a block in a NEXUS file. A block "
         "holds commands and is closed by \"end;\" or \"endblock;\". Three kinds "
         "of blocks are known to the program:"),
    Blank(),
    Para("   A data block holds the commands that define the character matrix "
         "(\"dimensions\", \"format\" and \"matrix\"). Beginning a data block "
         "discards any matrix read before, together with its sets, partitions, "
         "constraints and user tree, and puts every model, chain and summary "
         "setting back to its default."),
    Para("   A Cladora block holds commands of this program, written as they would "
         "be typed at the prompt, such as \"lset\", \"prset\" and \"mcmc\"."),
    Para("   A block with any other name belongs to another program. It is skipped "
         "without reading its commands, up to the word \"end\" or \"endblock\"."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("begin data;"),
    Usage("begin cladora;"),
    Usage("begin <name of another block>;"),
    Blank(),
    Para("For example, a small NEXUS file with a data block and a Cladora block:"),
    Blank(),
    Usage("#NEXUS"),
    Usage("begin data;"),
    Usage("   dimensions ntax=4 nchar=8;"),
    Usage("   format datatype=dna;"),
    Usage("   matrix"),
    Usage("   taxon_1  ACGTACGT"),
    Usage("   taxon_2  ACGTACGA"),
    Usage("   taxon_3  ACGAACGA"),
    Usage("   taxon_4  ACGAACCA;"),
    Usage("end;"),
    Usage("begin cladora;"),
    Usage("   lset nst=2;"),
    Usage("end;"),
    Blank(),
    Parm("Data", "Begins a data block."),
    Parm("Cladora", "Begins a block of commands of this program."),
    Blank(),
};

// A backslash in the lists is doubled in the source, so "1-.\\3" reaches the reader as 1-.\3. In a
// matrix of 898 characters that list takes 1, 4, 7 and so on up to 898, which is 300 characters.
// The second example holds 300 characters from the first range, one from 305 and eleven from
// 310-320, 312 in all. Other pages refer to this one for the list syntax, so a change of the
// syntax described here also affects ctype and partition.
const HelpItem charsetItems[] = {
    Para("This command defines a character set: a named group of characters. "
         "Later commands can name the set instead of listing its characters "
         "(\"exclude\", \"include\", \"partition\", \"ctype\" and \"charset\" "
         "itself). The characters are given as a list of numbers, counted from "
         "1; \"n-m\" stands for the characters n to m, \"n-m\\k\" for every k-th "
         "character from n to m, and \".\" for the last character. Names of "
         "character sets defined before may appear in the list too. The items of "
         "the list are separated by blanks."),
    Blank(),
    Para("A set name may hold at most 99 characters and may not be a number. At "
         "most 150 character sets can be defined, and a set keeps its name and "
         "its characters until a new matrix is read. A matrix must have been "
         "read before a set can be defined."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("charset <name> = <list of characters>"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("charset first_pos = 1-.\\3"),
    Usage("charset mygene = 1-300 305 310-320"),
    Blank(),
    Para("define the first codon positions of the whole matrix and a set of "
         "characters given by numbers and ranges."),
    Blank(),
};

// The pause described here is tied to the text of Autoclose on the set page, and both have to be
// changed together. With 250 characters and no autoclose the listing would stop after character
// 100 and again after 200. The page names the column heading MissAmbig because the same word, in
// lower case, selects those characters in exclude and include, so the listing shows in advance
// what that word would take.
const HelpItem charstatItems[] = {
    Para("This command shows the status of the characters: the character "
         "partitions defined, and then one line per character with its data type, "
         "its number of states, whether it is included or excluded, whether some "
         "taxon has missing, gap or ambiguous data for it (\"MissAmbig\"), its "
         "ordering, its division in each character partition, and the character "
         "it is paired with, if any. A dashed line marks a data break after a "
         "character. In interactive use the listing pauses after every 100 "
         "characters until the return key is pressed, unless \"set "
         "autoclose=yes\" has been given. A matrix must have been read first."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("charstat"),
    Blank(),
};

// Documents the command, while citationsPage holds the list of literature. New references belong
// in that other array; this page needs a change only when the command begins to do something else
// or to take a value.
const HelpItem citationsItems[] = {
    Para("This command prints how the program should be cited in publications, "
         "and a list of the literature on the models and methods that it "
         "implements. It takes no parameters."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("citations"),
    Blank(),
};

// The two file names are complete names with their endings, unlike the base name that sumt takes,
// which is why the example spells out primates.nex.run1.t. The output works the other way round:
// endings are added to Outputname, so the default temp.comp gives temp.comp.parts and
// temp.comp.dists. Burnin counts trees and not generations: with one tree stored every 100
// generations, a burnin of 250 passes over roughly the first 25000 generations. The page is
// registered with HT_COMPARETREE, so a table of current settings belongs to it.
const HelpItem comparetreeItems[] = {
    Para("This command compares the trees of two tree files, typically the tree "
         "samples of two independent runs of the same analysis. It reads the last "
         "block of trees of each file, discards the first trees of each as set by "
         "\"Burnin\", and counts how often every taxon bipartition (split) "
         "appears in the two files. It lists the splits with their frequencies in "
         "both files and plots the frequencies of one file against those of the "
         "other: when the two samples agree, the points lie near the diagonal. It "
         "also computes the distances between the trees of the two files (the "
         "Robinson-Foulds distance, and distances that include the branch "
         "lengths), writes them to a file and plots them. A matrix must have been "
         "read first, and the taxa of the trees must be those of the matrix."),
    Blank(),
    Para("The partition frequencies are written to a file with the ending "
         "\".parts\" and the tree distances to a file with the ending \".dists\", "
         "both named from \"Outputname\"."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("comparetree filename1=<name> filename2=<name> ... <parameter>=<value>"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("comparetree filename1=primates.nex.run1.t filename2=primates.nex.run2.t"),
    Blank(),
    Para("compares the tree samples of the two runs of an analysis of the file "
         "primates.nex. The parameters are:"),
    Blank(),
    Parm("Filename1", "The name of the first tree file, used exactly as it is "
                      "given (with its ending, such as \".t\"). Reading a matrix, "
                      "and a change of the file name of \"mcmc\", set it to the "
                      "tree file of the first run."),
    Parm("Filename2", "The name of the second tree file, used exactly as it is "
                      "given; it starts as \"Filename1\" does."),
    Parm("Outputname", "The base name of the output files; \".parts\" and "
                       "\".dists\" are added to it. The default is \"temp.comp\"."),
    Parm("Burnin", "The number of trees at the start of the last block of trees "
                   "of each file that are discarded. The default is 0."),
    Blank(),
};

// The page separates defining from enforcing, since a constraint has no effect on a run until
// topologypr names it; the prset page describes that second half and has to agree with this one.
// The number after the name is required by the syntax, and exp(<x>) gives it through its
// logarithm, so exp(-2.3) stands for about 0.1. Lists follow the rules for taxa: with ten taxa,
// "2-.\\2" in the source means taxa 2, 4, 6, 8 and 10. The limit of 30 is plain text here and has
// to be kept equal to the limit the program applies.
const HelpItem constraintItems[] = {
    Para("This command defines a constraint on the tree topology: a named group of "
         "taxa that must form a clade. Defining a constraint does not enforce it: "
         "the trees of an analysis obey the constraints chosen with the prior on "
         "the topology, as in \"prset topologypr=constraints(<list>)\". A "
         "constraint so chosen is absolute: trees without the clade are never "
         "visited."),
    Blank(),
    Para("The name of the constraint is followed by a number, its probability, "
         "which the syntax requires and which is stored with the constraint "
         "(\"exp(<x>)\" gives its natural logarithm x instead), then \"=\" and "
         "the taxa of the clade: taxon names, taxon numbers counted from 1, "
         "ranges \"n-m\", stepped ranges \"n-m\\k\", \".\" for the last taxon, "
         "and names of taxon sets. A constraint must hold at least one taxon and "
         "not all of them; one that holds a single taxon, or all taxa but one, "
         "says nothing about an unrooted tree, and a warning says so. At most 30 "
         "constraints can be defined, and they are listed by \"taxastat\". A "
         "matrix must have been read first."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("constraint <name> <probability> = <list of taxa>"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("constraint ingroup 100 = 2-."),
    Usage("constraint apes 100 = Homo Pan Gorilla"),
    Blank(),
    Para("define a constraint of all taxa but the first and a constraint of three "
         "named taxa."),
    Blank(),
};

// The colon separates the ordering word from the list, so both examples keep it directly after the
// word. The first one, "3 7-10", names the five characters 3, 7, 8, 9 and 10 and leaves the others
// as they were, because the command changes just the characters it lists. The limit on states
// concerns characters with more than six: one with the states 0 to 5 can be ordered, and one with
// the states 0 to 6 has seven and has to be unordered for a run.
const HelpItem ctypeItems[] = {
    Para("This command sets the ordering of characters, that is, between which "
         "states a character may change. An unordered character may change from "
         "any state to any other in one step. An ordered character may change "
         "only between adjacent states, so that a change from state 0 to state 2 "
         "passes through state 1. The orderings \"Dollo\" and \"Irreversible\" "
         "are recorded too, but the models do not support irreversible "
         "characters yet: a run with one of them stops with a message. Orderings "
         "other than unordered apply to standard characters only; DNA, RNA, "
         "protein, restriction-site and continuous characters stay unordered, and "
         "a message tells when the command passes over them. A character with "
         "more than 6 states must be unordered for a run."),
    Blank(),
    Para("The ordering word is followed by a colon and the characters, given as "
         "for \"charset\": numbers, ranges \"n-m\", stepped ranges \"n-m\\k\", "
         "\".\" for the last character and names of character sets; the word "
         "\"all\" alone stands for every character. Every character is unordered "
         "after the matrix is read, and each command changes only the characters "
         "it names. A matrix must have been read first."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("ctype <ordering> : <list of characters>"),
    Blank(),
    Para("where the ordering is one of \"unordered\", \"ordered\", \"dollo\" and "
         "\"irreversible\" (a unique beginning of the word is enough). For "
         "example,"),
    Blank(),
    Usage("ctype ordered: 3 7-10"),
    Usage("ctype unordered: all"),
    Blank(),
};

// A number names the character before the break, not the one after it. In a matrix of 898
// characters the example gives the stretches 1 to 456, 457 to 892 and 893 to 898. Since breaks add
// up from one command to the next, a corrected list does not replace an earlier one, and the page
// says so because pairs, which also takes character numbers, does replace. The lset page refers
// here from its Adgamma rates.
const HelpItem databreaksItems[] = {
    Para("This command defines data breaks: places in the matrix where adjacent "
         "characters are not neighbours in the genome, for instance between two "
         "genes that have been joined. The models that correlate the rates of "
         "adjacent sites (\"lset rates=adgamma\") do not carry the correlation "
         "across a break, and the checks of codon and doublet data take the "
         "breaks into account. Each number names the character after which a "
         "break lies. Breaks accumulate: a later command adds to the breaks "
         "defined before, and an error in the list removes all of them. A matrix "
         "must have been read first."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("databreaks <number> <number> ..."),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("databreaks 456 892"),
    Blank(),
    Para("breaks the data after characters 456 and 892, making three stretches of "
         "adjacent characters. \"charstat\" shows the breaks."),
    Blank(),
};

// Works on the rows of the matrix, as exclude works on its columns, and both leave the stored data
// alone so that they can be undone. The example mixes the three ways of naming a taxon: 4 is a
// single number, 7-9 stands for the three taxa 7, 8 and 9, and Homo is a name, which makes five
// taxa if Homo is none of the numbered ones. The restore page refers here for its list syntax.
const HelpItem deleteItems[] = {
    Para("This command deletes taxa from the analysis: a run leaves them out of "
         "the trees and the likelihood. The taxa stay in the matrix and can be "
         "restored with \"restore\". The taxa are given as names, numbers counted "
         "from 1, ranges \"n-m\", \".\" for the last taxon, names of taxon sets, "
         "or the word \"all\". A matrix must have been read first."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("delete <list of taxa>"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("delete 4 7-9 Homo"),
    Blank(),
    Para("deletes taxa 4, 7, 8 and 9 and the taxon named Homo. \"taxastat\" shows "
         "which taxa are deleted."),
    Blank(),
};

// The reverse of root, and like it a command without arguments that works on the one stored user
// tree. An unrooted tree still has to be drawn from somewhere, so the page names the outgroup
// taxon as the point it hangs from; the choice made with outgroup therefore decides how the result
// looks.
const HelpItem derootItems[] = {
    Para("This command makes the user tree (see \"usertree\") unrooted. The root "
         "is removed and the tree hangs from the outgroup taxon. A tree that is "
         "already unrooted stays as it is."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("deroot"),
    Blank(),
};

// The order in the data block matters because the matrix can be laid out only when both sizes are
// known, so this command comes before format and matrix. The example describes 12 rows of 898
// characters, 10776 entries. The warning that a second command resets every setting tells users to
// put their lset and prset commands after the data block, where the reset can no longer reach
// them.
const HelpItem dimensionsItems[] = {
    Para("This command gives the size of the character matrix: the number of taxa "
         "and the number of characters. It belongs in a data block, before the "
         "\"format\" and \"matrix\" commands, and both numbers must be given. A "
         "second \"dimensions\" command replaces the matrix and resets every "
         "setting."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("dimensions ntax=<number> nchar=<number>"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("dimensions ntax=12 nchar=898"),
    Blank(),
    Parm("Ntax", "The number of taxa (rows of the matrix)."),
    Parm("Nchar", "The number of characters (columns of the matrix)."),
    Blank(),
};

// Explains the command; the legal wording itself is in disclaimerPage. Keeping them apart means
// that a change of the terms is made in one array and this description can stay as it is.
const HelpItem disclaimerItems[] = {
    Para("This command prints the disclaimer of the program: the terms of "
         "warranty and liability under which it is provided. It takes no "
         "parameters."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("disclaimer"),
    Blank(),
};

// Covers data and Cladora blocks, whose commands are read one by one until this word closes them.
// A block of another program is not closed by the command but skipped up to the same word, as the
// begin page explains, so the two pages have to agree on which words end a block.
const HelpItem endItems[] = {
    Para("This command closes a data block or a Cladora block of a NEXUS file "
         "(see \"begin\"). \"endblock\" does the same. Outside a block the "
         "command is an error."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("end"),
    Blank(),
};

// Repeats the end page in short form because endblock is an entry of its own in helpPages, and a
// user may ask for help on either word. A change in the rules for closing a block has to be made
// in both texts.
const HelpItem endblockItems[] = {
    Para("This command closes a data block or a Cladora block of a NEXUS file, "
         "exactly as \"end\" does. Outside a block the command is an error."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("endblock"),
    Blank(),
};

// The example joins three kinds of items: character 1, the eleven characters 10 to 20, and the set
// 3rd_pos. A character named twice is simply excluded, so if the set holds every third character,
// 12, 15 and 18 are in both the range and the set without harm. The set must have been defined
// with charset before, and its name may begin with a digit as long as the whole name is not a
// number. The include page points here for the meaning of the special words.
const HelpItem excludeItems[] = {
    Para("This command excludes characters from the analysis: a run does not use "
         "them. They stay in the matrix and can be included again with "
         "\"include\". The characters are given as numbers counted from 1, ranges "
         "\"n-m\", stepped ranges \"n-m\\k\", \".\" for the last character, names "
         "of character sets, and the words \"all\" (every character) and "
         "\"missambig\" (every character for which some taxon has missing, gap or "
         "ambiguous data). A matrix must have been read first."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("exclude <list of characters>"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("exclude 1 10-20 3rd_pos"),
    Blank(),
    Para("excludes character 1, the characters 10 to 20 and the characters of the "
         "character set 3rd_pos. \"charstat\" shows which characters are "
         "excluded."),
    Blank(),
};

// The two limits, 19849 characters in a line and 99 in a file name, are typed into the text and do
// not follow the constants of the program, so a change of either limit needs an edit here. The
// line limit matters most for matrices that are not interleaved, where a taxon's whole row may sit
// on one line. The rule about a failing nested file is worth keeping exact: the outer file goes
// on, so a script can continue without the data that the inner file should have given.
const HelpItem executeItems[] = {
    Para("This command reads a file and carries out the commands in it, line by "
         "line, as if they had been typed, except that a command in a file may "
         "span several lines. A file usually holds a data block and a Cladora "
         "block (see \"begin\"). A file may execute other files; when an executed "
         "file fails, the file that executed it goes on with its next line. A "
         "line of a file may hold at most 19849 characters. A file name that "
         "holds blanks is written in double quotes."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("execute <file name>"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("execute primates.nex"),
    Blank(),
    Para("reads the file primates.nex. The file name, of at most 99 characters, "
         "is the command's only value:"),
    Blank(),
    Parm("Filename", "The name of the file to execute."),
    Blank(),
};

// Each range of a mixed matrix becomes a division of the default partition, so the second example
// makes two: 898 DNA characters and the 302 protein characters from 899 to 1200. The ranges must
// cover every character once, with no gap and no overlap. The three symbols have to differ because
// a single letter in the matrix is otherwise open to two readings, and the matching symbol cannot
// appear in the first taxon because there is no earlier row for it to refer to. Interleave
// outlives its data block, so a later file may need to say "No" outright.
const HelpItem formatItems[] = {
    Para("This command gives the format of the character matrix: the data type of "
         "the characters, whether the matrix is interleaved, and the symbols for "
         "gaps, missing data and matching characters. It belongs in a data block, "
         "after \"dimensions\" and before \"matrix\", and it must give the data "
         "type. It also sets up the default character partition, whose divisions "
         "are the parts of a mixed matrix."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("format datatype=<type> ... <parameter>=<option>"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("format datatype=dna gap=- missing=? interleave=yes"),
    Usage("format datatype=mixed(dna:1-898,protein:899-1200)"),
    Blank(),
    Parm("Datatype", "The type of the data: \"Dna\", \"Rna\", \"Protein\", "
                     "\"Restriction\" (restriction sites, or any characters coded "
                     "0 for absence and 1 for presence), \"Standard\" "
                     "(morphological or other discrete characters with the states "
                     "0 to 9), \"Continuous\" (measurements) or \"Mixed\". A "
                     "mixed matrix lists the types of its ranges of characters, "
                     "as in \"mixed(dna:1-100,protein:101-.)\"; every character "
                     "must be in exactly one range, and each range becomes a "
                     "division of the default partition."),
    Parm("Interleave", "\"Yes\" when the matrix is given in blocks, each block "
                       "holding a stretch of characters of every taxon, with the "
                       "taxon names repeated; \"No\" when each taxon's row is "
                       "given whole. The word alone means \"Yes\". Once set, the "
                       "setting holds for later data blocks until a format "
                       "command names it again."),
    Parm("Gap", "The symbol that stands for a gap in the alignment, such as "
                "\"-\". It must differ from the other two symbols."),
    Parm("Missing", "The symbol that stands for missing data, such as \"?\". It "
                    "must differ from the other two symbols."),
    Parm("Matchchar", "The symbol that stands for the same state as in the first "
                      "taxon, such as \".\". It must differ from the other two "
                      "symbols and may not appear in the first taxon."),
    Blank(),
};

// A unique beginning is judged over the names in helpPages: "lo" fits Log alone, "l" fits Link,
// Log and Lset, and "sum" fits both Sump and Sumt. Mcmc is a complete name and also the beginning
// of Mcmcp, as End is of Endblock, so a search has to let a complete name win before it counts
// beginnings. Every new command can make a short form ambiguous that was unique before.
const HelpItem helpItems[] = {
    Para("This command prints help. Alone it lists the commands of the program, "
         "each with a short description. Followed by the name of a command, or a "
         "unique beginning of it, it prints the page of that command: what it "
         "does, its syntax with examples, its parameters and, for the commands "
         "that keep settings, a table of the current settings."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("help"),
    Usage("help <command>"),
    Blank(),
    Para("For example, \"help lset\" prints the page of \"lset\" with the current "
         "model settings of every data partition. The \"manual\" command writes "
         "all pages into a text file."),
    Blank(),
};

// Undoes exclude and takes the same list, so the syntax is described in nearly the same words on
// both pages and has to be changed on both. The example uses "all", which returns the matrix to
// full use whatever was excluded before; "missambig" brings back just the characters with missing,
// gap or ambiguous data.
const HelpItem includeItems[] = {
    Para("This command includes characters in the analysis again, after they "
         "were excluded with \"exclude\". The characters are given as for "
         "\"exclude\": numbers counted from 1, ranges \"n-m\", stepped ranges "
         "\"n-m\\k\", \".\" for the last character, names of character sets, and "
         "the words \"all\" and \"missambig\". A matrix must have been read "
         "first."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("include <list of characters>"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("include all"),
    Blank(),
    Para("includes every character."),
    Blank(),
};

// The parameter entries are repeated word for word on the unlink page, where they are separate
// text and not a shared macro as for mcmc and mcmcp, so an added or renamed parameter has to be
// entered twice. In the example each parameter has its own list: shape is shared by all
// partitions, while for revmat partitions 1 and 3 share one set of rates and partition 2 is not
// touched. Sharing needs equal settings, so partitions with different rate models cannot share a
// shape.
const HelpItem linkItems[] = {
    Para("This command links parameters of the model across data partitions, so "
         "that the linked partitions share one value of the parameter in a run; "
         "\"unlink\" does the opposite. By default every parameter is shared by "
         "all partitions whose models agree on it (for instance, all partitions "
         "whose rates vary by a gamma distribution share one shape parameter). "
         "Each parameter is followed by the list of the partitions to link, in "
         "parentheses: partition numbers counted from 1, ranges \"n-m\", or "
         "\"all\". Partitions can share a parameter only when their settings for "
         "it are the same. \"showmodel\" shows which partitions share each "
         "parameter. A matrix must have been read first."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("link <parameter>=(<list of partitions>) ... <parameter>=(<list>)"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("link shape=(all) revmat=(1,3)"),
    Blank(),
    Para("makes all partitions share the gamma shape and partitions 1 and 3 share "
         "the substitution rates. The parameters are:"),
    Blank(),
    Parm("Tratio", "The transition/transversion rate ratio."),
    Parm("Revmat", "The substitution rates of the reversible rate matrix."),
    Parm("Omega", "The ratio of nonsynonymous to synonymous rates of codon "
                  "models."),
    Parm("Statefreq", "The state frequencies."),
    Parm("Shape", "The shape of the gamma distribution of rates across sites."),
    Parm("Pinvar", "The proportion of invariable sites."),
    Parm("Correlation", "The correlation of the rates of adjacent sites "
                        "(autocorrelated gamma model)."),
    Parm("Ratemultiplier", "The rate multiplier of a partition."),
    Parm("Switchrates", "The switching rates of the covarion model."),
    Parm("Topology", "The tree topology."),
    Parm("Brlens", "The branch lengths."),
    Parm("Speciationrate", "The speciation rate of the birth-death prior."),
    Parm("Extinctionrate", "The extinction rate of the birth-death prior."),
    Parm("Theta", "The population parameter theta of the coalescent prior."),
    Parm("Aamodel", "The amino-acid model of a mixed amino-acid model prior."),
    Parm("Growthrate", "The population growth rate of the coalescent prior."),
    Blank(),
};

// The text of Filename stops inside an open parenthesis on purpose: the LogNameLine item right
// after it prints the current name and closes the sentence. No item may come between them, and
// Filename has to stay the last parameter. The entry for this page in helpPages also carries a
// column width of its own to make the two parts line up. The file is opened when the whole command
// has been read, so start, the name and append may be given in any order.
const HelpItem logItems[] = {
    Para("This command starts and stops the copying of the program's output to a "
         "log file. While logging is on, everything printed on the screen is also "
         "written to the log file. The file is opened when the command ends: a "
         "\"log\" command that only changes the file name while logging is on "
         "continues the log in the new file."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("log start/stop filename=<name> append/replace"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("log start filename=primates.log append"),
    Blank(),
    Para("starts logging to the end of the file primates.log. The parameters are:"),
    Blank(),
    Parm("Start", "Starts logging to the log file."),
    Parm("Stop", "Stops logging and closes the log file."),
    Parm("Replace", "Replaces the log file when logging starts (the default)."),
    Parm("Append", "Adds to the end of the log file when logging starts."),
    Parm("Filename", "The name of the log file, of at most 99 characters. The "
                     "default name is \"log.out\" (the current log"),
    LogNameLine(),
    Blank(),
};

// The order of settings matters within one command: applyto affects what comes after it, so in the
// second example nucmodel reaches partition 2 alone, while a setting written before applyto would
// reach every partition. The selection ends with the command. The model sizes follow from the
// alphabet: four nucleotides give 4 x 4 = 16 doublets, 64 - 3 = 61 sense codons in the universal
// code, and 4 x 3 / 2 = 6 pairs for nst=6. The entry for Aamodel is kept although it sets nothing,
// because it tells users where that choice is made. HT_LSET adds the table of settings.
const HelpItem lsetItems[] = {
    Para("This command sets the parameters of the likelihood model, that is, the "
         "model of character change of each data partition (division) of the "
         "current character partition. A setting reaches only the partitions "
         "whose data type it concerns; the others are passed over. Without "
         "\"Applyto\" a setting applies to every partition; \"Applyto\" selects "
         "partitions for the settings that follow it in the same command. The "
         "priors of the model parameters are set with \"prset\". A matrix must "
         "have been read first."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("lset <parameter>=<option> ... <parameter>=<option>"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("lset nst=6 rates=invgamma"),
    Usage("lset applyto=(2) nucmodel=codon"),
    Blank(),
    Para("set the general time reversible model with gamma-distributed rates and "
         "a proportion of invariable sites for every nucleotide partition, and "
         "the codon model for partition 2. The parameters are:"),
    Blank(),
    Parm("Applyto", "Selects the partitions that the following settings of the "
                    "command apply to: a list in parentheses of partition numbers "
                    "counted from 1 and ranges, or \"all\", as in "
                    "\"applyto=(1,3-4)\". Each command starts with all "
                    "partitions selected."),
    Parm("Nucmodel", "The type of the nucleotide model: \"4by4\" (the ordinary "
                     "model of four nucleotide states), \"Doublet\" (pairs of "
                     "nucleotides of the stems of ribosomal RNA, 16 states; the "
                     "pairs are defined with \"pairs\") or \"Codon\" (triplets "
                     "of a protein-coding gene, one state per sense codon of the "
                     "genetic code). Changing it sets the state frequency prior "
                     "back to its default. The default is \"4by4\"."),
    Parm("Nst", "The number of substitution types of a nucleotide model: \"1\" "
                "gives every substitution the same rate (as in the models of "
                "Jukes and Cantor and of Felsenstein), \"2\" gives transitions and "
                "transversions different rates (as in the models of Kimura and of "
                "Hasegawa, Kishino and Yano), and \"6\" gives each pair of "
                "nucleotides a rate of its own (the general time reversible "
                "model). \"Mixed\" is accepted and treated like \"6\". The default "
                "is \"1\"."),
    Parm("Code", "The genetic code of a codon model: \"Universal\" (the standard "
                 "code), \"Vertmt\" (vertebrate mitochondrial), \"Mycoplasma\", "
                 "\"Yeast\" (yeast mitochondrial), \"Ciliates\" or \"Metmt\" "
                 "(metazoan mitochondrial). The default is \"Universal\"."),
    Parm("Ploidy", "The ploidy level of the organisms whose sequences are "
                   "analysed, \"Haploid\" or \"Diploid\", for nucleotide data. "
                   "The default is \"Diploid\"."),
    Parm("Rates", "The variation of the rates across sites: \"Equal\" (no "
                  "variation), \"Gamma\" (rates from a gamma distribution, "
                  "approximated by \"Ngammacat\" categories), \"Propinv\" (a "
                  "proportion of the sites is invariable), \"Invgamma\" (both) "
                  "and \"Adgamma\" (gamma rates correlated between adjacent "
                  "sites; see also \"databreaks\"). \"Propinv\" and \"Invgamma\" "
                  "do not apply to restriction and standard data, \"Adgamma\" "
                  "only to nucleotide and protein data. The default is "
                  "\"Equal\"."),
    Parm("Ngammacat", "The number of categories of the discrete approximation of "
                      "the gamma distribution of rates, from 2 to 19. The default "
                      "is 4."),
    Parm("Nbetacat", "The number of categories of the discrete beta distribution "
                     "of the state frequencies of restriction and standard "
                     "characters, from 2 to 19. The default is 5."),
    Parm("Omegavar", "The variation of the ratio of nonsynonymous to synonymous "
                     "rates (omega) of a codon model across sites: \"Equal\" (one "
                     "ratio for all sites), \"Ny98\" (three classes of sites: "
                     "purifying selection, neutral evolution and positive "
                     "selection), \"M3\" (three classes with free ratios) or "
                     "\"M10\" (a mixture of beta and gamma distributed ratios). "
                     "The default is \"Equal\"."),
    Parm("Covarion", "\"Yes\" lets the sites switch between an on state, in "
                     "which they change, and an off state, in which they do not "
                     "(a covarion-like model), for nucleotide and protein data. "
                     "The default is \"No\"."),
    Parm("Coding", "Which characters were sampled, for restriction and standard "
                   "data, so that the likelihood can be corrected for the ones "
                   "that could not be observed: \"All\" (all characters), "
                   "\"Variable\" (only variable characters), \"Noabsencesites\" "
                   "(no characters absent in all taxa), \"Nopresencesites\" (no "
                   "characters present in all taxa) or \"Informative\" (only "
                   "parsimony-informative characters). Reading the matrix sets "
                   "\"Variable\" for standard and \"Noabsencesites\" for "
                   "restriction data; the default of other data is \"All\"."),
    Parm("Parsmodel", "\"Yes\" uses the parsimony-based model for the partition, "
                      "whose likelihood follows from the parsimony length of the "
                      "tree. The default is \"No\"."),
    Parm("Augment", "\"Yes\" asks for data augmentation. The default is \"No\"."),
    Parm("Aamodel", "No longer set here: the amino-acid model is chosen with "
                    "\"prset aamodelpr=fixed(<model>)\", and \"lset aamodel\" "
                    "fails with a message that says so."),
    Blank(),
};

// The default file name is a literal that contains the version number, so it has to be edited when
// the version changes, and it has to agree with the default the command uses. Since an existing
// file is not overwritten, running the command twice with the default name fails the second time
// until the first file is removed. The reference is made from these same pages, so a text
// corrected here is corrected there too.
const HelpItem manualItems[] = {
    Para("This command writes the command reference, the list of the commands "
         "and the page of every command, into a text file. An existing file is "
         "never overwritten: give another file name, or remove the old file "
         "first. Nothing of the reference is shown on the screen or written to "
         "the log."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("manual filename=<name>"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("manual filename=reference.txt"),
    Blank(),
    Parm("Filename", "The name of the command reference file, of at most 99 "
                     "characters. The default is \"commref_cld3.1.2.txt\"."),
    Blank(),
};

// Row letters are grouped by parentheses or braces, so (CT) fills one column of the matrix
// although it is four signs long; columns cannot be counted by the length of the text. Blanks end
// a taxon name, which is why names need an underscore in their place. The page shows the rows as
// separate Usage items because each stands on a line of its own, and the semicolon is on the last
// row alone, where the command ends. An error throws the matrix away, so dimensions and format
// have to be given again as well.
const HelpItem matrixItems[] = {
    Para("This command gives the character matrix. It belongs in a data block, "
         "after \"dimensions\" and \"format\". Each row holds a taxon name "
         "followed by its states, and the command ends with a semicolon after "
         "the last row. A taxon name may not hold blanks (use \"_\" instead). "
         "The states are written as the data type requires: the nucleotide "
         "letters with the IUPAC codes for ambiguities (N for any nucleotide), "
         "the one-letter codes of the amino acids (X for any), 0 and 1 for "
         "restriction sites, the digits 0 to 9 for standard characters, and "
         "numbers separated by blanks for continuous characters. A character "
         "whose state is uncertain is written as its possible states in "
         "parentheses or braces, as (AG) or {0,1}; both are read as an "
         "ambiguity. In an interleaved matrix (see \"format\") the rows are given "
         "in blocks, the taxa in the same order in every block."),
    Blank(),
    Para("Reading the matrix also sets the default names of the output files of "
         "\"mcmc\" and of the summary commands from the name of the file being "
         "executed. Any error in the matrix discards it, and the whole data block "
         "must be read again."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("matrix"),
    Usage("<name of taxon 1> <states of taxon 1>"),
    Usage("<name of taxon 2> <states of taxon 2>"),
    Usage("..."),
    Usage("<name of the last taxon> <states of the last taxon>;"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("matrix"),
    Usage("Homo       ACGTTA(CT)GA"),
    Usage("Pan        ACGTTACGA-"),
    Usage("Gorilla    ACGTTAC?AA"),
    Usage("Pongo      ACGATACGTA;"),
    Blank(),
};

// mcmc and mcmcp share their parameters, so the two pages share this text.
#define CLD_MCMC_PARAMETERS                                                                     \
    Parm("Seed", "The seed of the random numbers of the chains: the start "                     \
                 "values, the start trees, every proposal and its acceptance. Two "             \
                 "runs with the same seeds and settings give the same results. It "             \
                 "starts from the clock, and a finished run leaves its last seed "              \
                 "for the next one."),                                                          \
    Parm("Swapseed", "The seed of the random numbers that choose the chains to "                \
                     "swap and the characters to reweight; it starts from the "                 \
                     "clock."),                                                                 \
    Parm("Runidseed", "The seed of the random identifier that names a run in its "              \
                      "output files; it starts from the clock."),                               \
    Parm("Ngen", "The number of generations of the run. The default is 1000000."),              \
    Parm("Nruns", "The number of independent runs started together, from 1 to "                 \
                  "120. Several runs allow the convergence of the runs to be "                  \
                  "checked. The default is 2."),                                                \
    Parm("Nchains", "The number of chains of each run, from 1 to 256: one cold "                \
                    "chain and the rest heated. Runs times chains may not exceed "              \
                    "256. The default is 4."),                                                  \
    Parm("Temp", "The heating of the chains: chain i (counted from 0) has the "                 \
                 "heat 1 / (1 + i x temp). The default is 0.2. The heats can also "             \
                 "be given one per chain as a list, as in \"temp=(1.0,0.9,0.8,0.7)\"; "         \
                 "the first must then be 1.0."),                                                \
    Parm("Reweight", "Reweights characters in the heated chains, to help them "                 \
                     "leave local optima: \"reweight=(<decrease>,<increase>)\" "                \
                     "gives the percentages of the characters whose weight is "                 \
                     "decreased and increased (together at most 100), and a third "             \
                     "number, above 0 and at most 1, the size of each change. The "             \
                     "default is no reweighting (0 and 0)."),                       \
    Parm("Swapfreq", "The number of generations between two cycles of swaps "                   \
                     "between chains. The default is 1."),                                      \
    Parm("Nswaps", "The number of swaps tried in each cycle of swaps. The default "             \
                   "is 1."),                                                                    \
    Parm("Swapadjacent", "\"Yes\" tries swaps only between chains of adjacent "                 \
                         "heats. The default is \"No\"."),                                      \
    Parm("Swapdescendall", "\"Yes\" tries, in each cycle of swaps, every pair of "              \
                           "adjacent chains from the hottest down. The default is "             \
                           "\"No\"."),                                                          \
    Parm("Samplefreq", "The number of generations between two samples written to "              \
                       "the sample files. The default is 100."),                                \
    Parm("Printfreq", "The number of generations between two lines of progress on "             \
                      "the screen. The default is 100."),                                       \
    Parm("Printall", "\"Yes\" shows the heated chains in the progress lines, "                  \
                     "\"No\" only the cold ones. The default is \"Yes\"."),                     \
    Parm("Printmax", "The largest number of chains shown in a progress line. The "              \
                     "default is 8."),                                                          \
    Parm("Mcmcdiagn", "\"Yes\" computes diagnostics of the convergence of the "                 \
                      "runs during the analysis and writes them to a file with the "            \
                      "ending \".mcmc\". The default is \"Yes\"."),                             \
    Parm("Diagnfreq", "The number of generations between two diagnostics. The "                 \
                      "default is 1000."),                                                      \
    Parm("Minpartfreq", "The lowest frequency, in at least one run, with which a "              \
                        "split enters the average standard deviation of split "                 \
                        "frequencies, from 0.01 to 0.8. The default is 0.1."),                  \
    Parm("Allchains", "\"Yes\" reports the acceptance rates of the heated chains "              \
                      "too. The default is \"No\"."),                                           \
    Parm("Allcomps", "\"Yes\" computes the diagnostic of the split frequencies for "            \
                     "every pair of runs as well as over all runs. The default is "             \
                     "\"No\"."),                                                                \
    Parm("Relburnin", "\"Yes\" discards a fraction of the samples (\"Burninfrac\") "            \
                      "before the diagnostics are computed, \"No\" a number of "                \
                      "samples (\"Burnin\"). The default is \"Yes\"."),                         \
    Parm("Burnin", "The number of samples discarded before the diagnostics when "               \
                   "\"Relburnin\" is \"No\". The default is 0."),                               \
    Parm("Burninfrac", "The fraction of the samples discarded before the "                      \
                       "diagnostics when \"Relburnin\" is \"Yes\", from 0.01 to 0.50. "         \
                       "The default is 0.25."),                                                 \
    Parm("Stoprule", "\"Yes\" stops the run early as soon as the average standard "             \
                     "deviation of split frequencies falls to \"Stopval\". The "                \
                     "default is \"No\"."),                                                     \
    Parm("Stopval", "The value of the diagnostic at which the stop rule ends the "              \
                    "run, from 0.000001 to 0.20. The default is 0.01."),                        \
    Parm("Filename", "The base name of the sample files: the parameter samples go "             \
                     "to \"<name>.p\" and the tree samples to \"<name>.t\", with "              \
                     "\".run<i>\" inserted before the ending when there are several "           \
                     "runs. Reading a matrix sets it to the name of the file being "            \
                     "executed; otherwise the default is \"temp.out\"."),                       \
    Parm("Startingtree", "The tree each chain starts from: \"Random\" (a random "               \
                         "tree) or \"User\" (the tree given with \"usertree\"). "               \
                         "The default is \"Random\"."),                                         \
    Parm("Nperts", "The number of random changes applied to the user tree before "              \
                   "a chain starts from it. The default is 0."),                                \
    Parm("Savebrlens", "\"Yes\" writes the branch lengths into the tree samples. "              \
                       "The default is \"Yes\"."),                                              \
    Parm("Ordertaxa", "\"Yes\" writes the trees of the samples with their taxa "                \
                      "in order. The default is \"No\"."),                                      \
    Parm("Data", "\"No\" runs the chains without the data, so that they sample "                \
                 "the prior; this is useful to check the priors. The default is "               \
                 "\"Yes\"."),                                                                   \
    Parm("Redirect", "\"Yes\" silences all output of the program, on the screen "               \
                     "and in the log, until it is set to \"No\" again. The default "            \
                     "is \"No\"."),                                                             \
    Parm("Pbf", "Not in use in this version: naming it makes the command fail."),               \
    Parm("Pbfinitburnin", "Not in use in this version, as \"Pbf\"."),                           \
    Parm("Pbfsamplefreq", "Not in use in this version, as \"Pbf\"."),                           \
    Parm("Pbfsampletime", "Not in use in this version, as \"Pbf\"."),                           \
    Parm("Pbfsampleburnin", "Not in use in this version, as \"Pbf\".")

// The parameter list comes from CLD_MCMC_PARAMETERS, which has no comma after its last entry, so
// the comma has to be written where the macro is used. In the example 100000 generations with a
// sample every 100 give 1000 sampling intervals in each run, and two runs of four chains are 8
// chains, far below the limit of 256; 120 runs would leave room for two chains each. With the
// default temp of 0.2 the four chains have the heats 1, 0.83, 0.71 and 0.63.
const HelpItem mcmcItems[] = {
    Para("This command starts a Markov chain Monte Carlo (MCMC) analysis, which "
         "approximates the posterior probabilities of trees and of the parameters "
         "of the model. The model is the one set with \"lset\" and \"prset\". An "
         "analysis runs one or more independent runs (\"Nruns\"), each with "
         "several chains (\"Nchains\"): one cold chain, which samples the "
         "posterior, and heated chains, which move more freely and help the cold "
         "chain to cross valleys between peaks of trees (Metropolis coupling). At "
         "every generation each chain proposes a change of a parameter or of the "
         "tree, and from time to time chains of a run swap their states."),
    Blank(),
    Para("Every \"Samplefreq\" generations the cold chain of each run writes its "
         "state: the trees to the tree files (ending \".t\") and the other "
         "parameters to the parameter file (ending \".p\"). These files are "
         "summarized with \"sumt\" and \"sump\". The settings given with the "
         "command stay for later \"mcmc\" commands; \"mcmcp\" takes the same "
         "settings without starting an analysis. A matrix must have been read "
         "first."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("mcmc <parameter>=<value> ... <parameter>=<value>"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("mcmc ngen=100000 nchains=4 samplefreq=100 filename=primates"),
    Blank(),
    Para("runs two independent runs (the default) of four chains each for 100000 "
         "generations, and writes a sample every 100 generations to the files "
         "primates.run1.p, primates.run1.t, primates.run2.p and primates.run2.t. "
         "The parameters are:"),
    Blank(),
    CLD_MCMC_PARAMETERS,
};

// Has its own introduction and example but the same parameter macro as mcmcItems, so an entry
// edited in the macro changes both pages at once. The example means 500000 / 500 = 1000 sampling
// intervals and 500000 / 1000 = 500 lines of progress. Settings stay until the next data block, so
// in a file this command has to come after the matrix. Both pages are registered with HT_MCMC, so
// they share the table of settings as well.
const HelpItem mcmcpItems[] = {
    Para("This command sets the parameters of a Markov chain Monte Carlo analysis "
         "without starting it; the next \"mcmc\" command starts the analysis with "
         "them. It takes the same parameters as \"mcmc\" (see \"help mcmc\" for "
         "more on the analysis), and it must be given at least one of them. The "
         "settings stay until the next data block is read. It also sets the file "
         "names and the number of runs of \"sumt\" and \"sump\" when the file "
         "name or the number of runs has changed. A matrix must have been read "
         "first."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("mcmcp <parameter>=<value> ... <parameter>=<value>"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("mcmcp ngen=500000 printfreq=1000 samplefreq=500"),
    Blank(),
    Para("The parameters are:"),
    Blank(),
    CLD_MCMC_PARAMETERS,
};

// Takes one taxon, not a list, unlike delete or taxset. The choice affects how unrooted trees are
// drawn and written, and it is also the point where root and deroot work on the user tree. In the
// four-taxon example of the matrix page Pongo is the last row, so "outgroup 4" would mean the same
// there.
const HelpItem outgroupItems[] = {
    Para("This command chooses the outgroup taxon, by its name or its number "
         "counted from 1. Unrooted trees are drawn and written hanging from the "
         "outgroup, in the user tree, the chains and the summaries. The default "
         "outgroup is the first taxon. A matrix must have been read first."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("outgroup <taxon name or number>"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("outgroup Pongo"),
    Blank(),
};

// The colon joins the two members of a pair and the comma separates pairs, so neither can be left
// out. The example is one stem of three pairs read from the outside inwards: the numbers of each
// pair add up to 21, and six different characters are used. Because a new command replaces the old
// pairs, all pairs of a matrix have to be given in a single command, which may be long for a real
// molecule. The doublet model of the lset page depends on these pairs.
const HelpItem pairsItems[] = {
    Para("This command defines pairs of nucleotide characters (doublets), such as "
         "the paired sites of the stems of ribosomal RNA, for the doublet model "
         "(\"lset nucmodel=doublet\"). Each pair is written as two character "
         "numbers joined by a colon, and the pairs are separated by commas. Only "
         "DNA and RNA characters can be paired, each character at most once. A "
         "new \"pairs\" command replaces the pairs defined before. A matrix must "
         "have been read first."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("pairs <number>:<number>, <number>:<number>, ..."),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("pairs 1:20, 2:19, 3:18"),
    Blank(),
    Para("pairs character 1 with 20, 2 with 19 and 3 with 18. \"charstat\" shows "
         "the pairs."),
    Blank(),
};

// The number before the colon has to equal the number of comma-separated parts. The example, with
// the backslash doubled in the source, divides nine characters into 1, 4, 7, then 2, 5, 8, then 3,
// 6, 9, so each character is in one part and none is left over. Both usage lines are needed, since
// the first only defines the partition and the second puts it to use. That step resets the model
// settings, so lset and prset commands have to follow it.
const HelpItem partitionItems[] = {
    Para("This command defines a character partition: a division of all "
         "characters of the matrix into parts, each of which can be given a model "
         "of its own. After the name comes the number of parts, a colon, and the "
         "characters of each part, the parts separated by commas. The characters "
         "are given as for \"charset\": numbers, ranges \"n-m\", stepped ranges "
         "\"n-m\\k\", \".\" for the last character and names of character sets. "
         "Every character must be in a part, and the characters of a part must "
         "have the same data type. The default partition, named \"Default\", "
         "comes from the data types of \"format\"."),
    Blank(),
    Para("Defining a partition does not use it: \"set partition=<name>\" makes it "
         "the current partition, which resets the model settings. At most 30 "
         "partitions can be defined. A matrix must have been read first."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("partition <name> = <number of parts>: <characters>, ..., <characters>"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("partition by_codon = 3: 1-.\\3, 2-.\\3, 3-.\\3"),
    Usage("set partition=by_codon"),
    Blank(),
    Para("divides a protein-coding gene by codon position and makes that division "
         "the current partition."),
    Blank(),
};

// Expects the complete name of one parameter file, with its run number and ending, whereas sump
// takes a base name and builds the names of all the files itself. Burnin counts samples: in a file
// with a sample every 100 generations, the 100 of the example leave out about the first 10000
// generations. The parameter name is compared with the column headers of the file, so it has to be
// spelled as they are; with the default "Perfect", lnL selects the one column of that name.
const HelpItem plotItems[] = {
    Para("This command draws a text plot of sampled parameters against the "
         "generation, from a parameter sample file (ending \".p\") of \"mcmc\", "
         "for instance to see where the log likelihood levels off after the "
         "burn-in. Each plot shows one column of the file; \"Parameter\" and "
         "\"Match\" choose the columns. A matrix must have been read first."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("plot filename=<name> parameter=<name> match=<option> burnin=<number>"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("plot filename=primates.run1.p parameter=lnL burnin=100"),
    Blank(),
    Parm("Filename", "The name of the parameter file, used exactly as it is given "
                     "(with its ending). Reading a matrix, and a change of the "
                     "file name of \"mcmc\", set it to the parameter file of the "
                     "first run; otherwise the default is \"temp.p\"."),
    Parm("Parameter", "The name of the column to plot, as in the header of the "
                      "file. The default is \"lnL\", the log likelihood."),
    Parm("Match", "How \"Parameter\" chooses the columns: \"Perfect\" (the column "
                  "of that name), \"Consistentwith\" (the columns whose names begin "
                  "with it, or of which it is a beginning, but not the one of that "
                  "name) or \"All\" (every column). The default is \"Perfect\"."),
    Parm("Burnin", "The number of samples at the start of the file that are left "
                   "out of the plot. The default is 0."),
    Blank(),
};

// As on the lset page, applyto governs the priors written after it in the same command. A single
// Dirichlet number is divided and not repeated: dirichlet(3) for the six substitution rates gives
// each 0.5, and dirichlet(6) gives each 1.0, which equals the default. The 190 amino-acid rates
// are the pairs of 20 states, 20 x 19 / 2. Fixed frequencies have to sum to 1, and the M3 ratios
// have to rise so that the classes keep their order. The last paragraph introduces the table that
// HT_PRSET adds, so it has to remain the final item.
const HelpItem prsetItems[] = {
    Para("This command sets the prior probability distributions of the parameters "
         "of the model, for each data partition of the current character "
         "partition. A prior reaches only the partitions whose data type it "
         "concerns. Without \"Applyto\" a prior applies to every partition; "
         "\"Applyto\" selects partitions for the priors that follow it in the "
         "same command. Most priors are a distribution word followed by its "
         "numbers in parentheses. A matrix must have been read first."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("prset <parameter>=<option> ... <parameter>=<option>"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("prset shapepr=exponential(2) revmatpr=dirichlet(1,2,1,1,2,1)"),
    Usage("prset applyto=(2) statefreqpr=fixed(equal)"),
    Blank(),
    Para("The parameters are:"),
    Blank(),
    Parm("Applyto", "Selects the partitions that the following priors of the "
                    "command apply to: a list in parentheses of partition numbers "
                    "counted from 1 and ranges, or \"all\", as in "
                    "\"applyto=(1,3)\". Each command starts with all partitions "
                    "selected."),
    Parm("Tratiopr", "The prior on the transition/transversion rate ratio of "
                     "nucleotide models with \"Nst\" 2: \"beta(<a>,<b>)\", a "
                     "beta distribution of the proportions of transitions and "
                     "transversions, or \"fixed(<ratio>)\". The default is "
                     "beta(1.0,1.0)."),
    Parm("Revmatpr", "The prior on the six substitution rates of nucleotide "
                     "models with \"Nst\" 6: \"dirichlet(<six numbers>)\" (a "
                     "single number is divided evenly among the six) or "
                     "\"fixed(<six rates>)\". The default is dirichlet(1.0,1.0,1.0,1.0,1.0,1.0)."),
    Parm("Aamodelpr", "The amino-acid model: \"fixed(<model>)\" with one of "
                      "\"poisson\", \"equalin\", \"jones\", \"dayhoff\", \"mtrev\", "
                      "\"mtmam\", \"wag\", \"rtrev\", \"cprev\", \"vt\", \"blosum\" "
                      "and \"gtr\" (a rate matrix whose rates are estimated), or "
                      "\"mixed\", which lets the chain choose among the ten fixed "
                      "models poisson to blosum; \"mixed(<ten numbers>)\" gives "
                      "their prior probabilities. The default is fixed(poisson)."),
    Parm("Aarevmatpr", "The prior on the 190 rates of the amino-acid model "
                       "\"gtr\": \"dirichlet(<190 numbers>)\" (a single number is "
                       "divided evenly among them) or \"fixed(<190 rates>)\". The "
                       "default is dirichlet(1.0,1.0,...)."),
    Parm("Omegapr", "The prior on the ratio of nonsynonymous to synonymous rates "
                    "of codon models with \"Omegavar\" \"Equal\": "
                    "\"dirichlet(<a>,<b>)\" or \"fixed(<ratio>)\". The default "
                    "is dirichlet(1.0,1.0)."),
    Parm("Ny98omega1pr", "The prior on the ratio of the class of purifying "
                         "selection of the \"Ny98\" model: \"beta(<a>,<b>)\" or "
                         "\"fixed(<ratio>)\". The default is beta(1.0,1.0)."),
    Parm("Ny98omega3pr", "The prior on the ratio of the class of positive "
                         "selection of the \"Ny98\" model: "
                         "\"uniform(<low>,<high>)\", \"exponential(<rate>)\" or "
                         "\"fixed(<ratio>)\". The default is exponential(1.0)."),
    Parm("M3omegapr", "The prior on the three ratios of the \"M3\" model: "
                      "\"exponential\" or \"fixed(<r1>,<r2>,<r3>)\" with r1 < r2 "
                      "< r3. The default is exponential."),
    Parm("Codoncatfreqs", "The prior on the frequencies of the classes of sites "
                          "of the \"Ny98\" and \"M3\" models: "
                          "\"dirichlet(<a>,<b>,<c>)\" or \"fixed(<three "
                          "frequencies>)\" that sum to 1. The default is "
                          "dirichlet(1.0,1.0,1.0)."),
    Parm("Statefreqpr", "The prior on the state frequencies: "
                        "\"dirichlet(<numbers>)\", with one number for each state "
                        "or a single number divided evenly among them, or \"fixed(<frequencies>)\" "
                        "with one frequency per state, summing to 1, or "
                        "\"fixed(equal)\" or \"fixed(empirical)\" (the frequencies "
                        "observed in the data). The default is a Dirichlet with "
                        "all numbers 1.0."),
    Parm("Shapepr", "The prior on the shape of the gamma distribution of rates: "
                    "\"uniform(<low>,<high>)\", \"exponential(<rate>)\" or "
                    "\"fixed(<shape>)\". The default is uniform(0.0001,200)."),
    Parm("Ratecorrpr", "The prior on the correlation of the rates of adjacent "
                       "sites of the \"Adgamma\" model: \"uniform(<low>,<high>)\" "
                       "within -1 and 1, or \"fixed(<value>)\". The default is "
                       "uniform(-1,1)."),
    Parm("Pinvarpr", "The prior on the proportion of invariable sites: "
                     "\"uniform(<low>,<high>)\" within 0 and 1, or "
                     "\"fixed(<proportion>)\". The default is uniform(0,1)."),
    Parm("Covswitchpr", "The prior on the two switching rates of the covarion "
                        "model: \"uniform(<low>,<high>)\", "
                        "\"exponential(<rate>)\" or \"fixed(<rate>,<rate>)\". The default is uniform(0,100)."),
    Parm("Symdirihyperpr", "The prior on the parameter of the symmetric "
                           "Dirichlet distribution of the state frequencies of "
                           "restriction and standard characters: "
                           "\"uniform(<low>,<high>)\", \"exponential(<rate>)\" or "
                           "\"fixed(<value>)\", where \"fixed(infinity)\" makes all "
                           "frequencies equal. The default is fixed(infinity)."),
    Parm("Ratepr", "The prior on the rate multipliers of the partitions: "
                   "\"fixed\" (all partitions evolve at the same rate), "
                   "\"variable\" (the rates vary, with a flat Dirichlet prior) or "
                   "\"dirichlet(<one number per selected partition>)\". The "
                   "default is fixed."),
    Parm("Topologypr", "The prior on the topology: \"uniform\" (every topology is "
                       "equally probable) or \"constraints(<list>)\", which allows "
                       "only the trees that hold the listed constraints (see "
                       "\"constraint\"), named or numbered from 1, as in "
                       "\"constraints(1,3-4)\". The default is uniform."),
    Parm("Brlenspr", "The prior on the branch lengths: "
                     "\"unconstrained:uniform(0,<high>)\" or "
                     "\"unconstrained:exponential(<rate>)\" for trees without a "
                     "clock, or \"clock:uniform\", \"clock:birthdeath\" or "
                     "\"clock:coalescence\" for clock trees. The default is "
                     "unconstrained:exponential(10.0)."),
    Parm("Treeheightpr", "The prior on the height of a clock tree: "
                         "\"exponential(<rate>)\" or \"gamma(<a>,<b>)\". The "
                         "default is exponential(1.0)."),
    Parm("Speciationpr", "The prior on the speciation rate of the birth-death "
                         "prior: \"uniform(<low>,<high>)\", \"exponential(<rate>)\" "
                         "or \"fixed(<rate>)\" with a rate other than 0. The "
                         "default is uniform(0,10)."),
    Parm("Extinctionpr", "The prior on the extinction rate of the birth-death "
                         "prior: \"uniform(<low>,<high>)\", \"exponential(<rate>)\" "
                         "or \"fixed(<rate>)\". The default is uniform(0,10)."),
    Parm("Sampleprob", "The probability that a species was sampled, for the "
                       "birth-death prior: a number above 0 and at most 1. The "
                       "default is 1.0."),
    Parm("Thetapr", "The prior on the population parameter theta of the "
                    "coalescent prior: \"uniform(<low>,<high>)\", "
                    "\"exponential(<rate>)\" or \"fixed(<theta>)\" with a value "
                    "other than 0. The default is uniform(0,10)."),
    Parm("Growthpr", "The prior on the population growth rate of the coalescent "
                     "prior: \"uniform(<low>,<high>)\", \"exponential(<rate>)\", "
                     "\"normal(<mean>,<variance>)\" or \"fixed(<rate>)\". The "
                     "default is fixed(0.0)."),
    Parm("Calwaitpr", "The prior on the waiting time of calibrated clock trees: "
                      "\"uniform(<low>,<high>)\", \"exponential(<rate>)\" or "
                      "\"fixed(<time>)\" with a value other than 0. The default "
                      "is uniform(0,10000000)."),
    Parm("Browncorrpr", "The prior on the correlation of the Brownian motion of "
                        "continuous characters: \"uniform(<low>,<high>)\" within "
                        "-1 and 1, or \"fixed(<value>)\". The default is "
                        "fixed(0.0), independent characters."),
    Parm("Brownscalepr", "The prior on the scale of the Brownian motion of "
                         "continuous characters: \"uniform(<low>,<high>)\", "
                         "\"gamma(<mean>,<variance>)\", \"gammamean(<variance>)\" "
                         "(a gamma whose mean is the average of the characters) or "
                         "\"fixed(<scale>)\". The default is gammamean(10.0)."),
    Parm("Seqerror", "Not in use in this version: the parameter takes no value, "
                     "and giving it one makes the command fail."),
    Blank(),
    Para("The table below shows the current priors of each partition. Numbers "
         "are shown with one decimal."),
};

// The rates are relative weights, so only their proportions count: two mechanisms with the rates
// 10 and 30 are proposed in a quarter and in three quarters of the steps. That is why all of them
// at zero leave nothing to propose. A typed rate has to be above 0, so a zero comes from the
// choice that clears all rates at once. The command asks its questions one at a time and takes
// nothing on the command line, hence the page has no parameter entries.
const HelpItem propsItems[] = {
    Para("This command lets you change the proposal mechanisms of the chains "
         "interactively. It lists the proposal mechanisms, each with its relative "
         "proposal rate and its tuning values, and asks which one to change. For "
         "the chosen mechanism you may type a new rate (above 0 and below 1000) "
         "and new tuning values within their bounds; pressing return keeps a "
         "value. The rates of all mechanisms can also be set to zero at once, "
         "which leaves a run without proposals until some rates are given again. "
         "Answer 0 to leave. The next \"mcmc\" run uses the changed table; a new "
         "data block puts every proposal back to its default."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("props"),
    Blank(),
};

// Mentions the release of the matrix and the settings because nothing of them is kept for the next
// session; results survive only in the files already written. Closing the log is part of the
// normal end, so a separate "log stop" before quitting is not needed.
const HelpItem quitItems[] = {
    Para("This command ends the program. The matrix and all settings are "
         "released and the log file, if one is open, is closed."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("quit"),
    Blank(),
};

// These settings change how values are written to the samples, not the model that is run. Rates
// with the proportions 0.1, 0.3, 0.1, 0.1, 0.3, 0.1 would appear in that form as "Dirichlet" and
// as 1, 3, 1, 1, 3, 1 as "Ratio", where the last rate is the unit. In the same way a
// transition/transversion ratio of 3 corresponds to the proportions 0.75 and 0.25. Note that the
// two defaults differ: Tratio starts as a ratio and Revmat as proportions.
const HelpItem reportItems[] = {
    Para("This command controls how the parameters of the model are reported in "
         "the parameter samples of a run, and whether ancestral states, site "
         "rates and positive selection are reported, for each data partition of "
         "the current character partition. Without \"Applyto\" a setting "
         "applies to every partition whose data type it concerns. A matrix must "
         "have been read first."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("report <parameter>=<option> ... <parameter>=<option>"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("report revmat=ratio ancstates=yes"),
    Blank(),
    Parm("Applyto", "Selects the partitions that the following settings of the "
                    "command apply to, as in \"applyto=(1,2)\"; each command "
                    "starts with all partitions selected."),
    Parm("Tratio", "How the transition/transversion rate ratio is reported: as a "
                   "\"Ratio\" or as the two proportions of a \"Dirichlet\". The "
                   "default is \"Ratio\"."),
    Parm("Revmat", "How the substitution rates are reported: as proportions of "
                   "their sum (\"Dirichlet\") or as ratios to the last rate "
                   "(\"Ratio\"). The default is \"Dirichlet\"."),
    Parm("Ratemult", "How the rate multipliers of two or more partitions are "
                     "reported: \"Scaled\" (the multipliers as the model uses "
                     "them), \"Ratio\" (their relative values) or \"Dirichlet\" "
                     "(those values divided by their sum). The default is "
                     "\"Scaled\"."),
    Parm("Ancstates", "\"Yes\" reports the ancestral states of the partition "
                      "(where the model allows it). The default is \"No\"."),
    Parm("Siterates", "\"Yes\" reports the rate of every site (where rates vary "
                      "across sites). The default is \"No\"."),
    Parm("Possel", "\"Yes\" reports the probability of positive selection of "
                   "every site (for codon models with positive selection). The "
                   "default is \"No\"."),
    Blank(),
};

// The counterpart of delete, with the same kinds of list items, so the two descriptions have to be
// kept alike. Deleting keeps the rows in the matrix, and that is what makes this command possible
// without reading the data again. Restoring can also be partial: after "delete 4 7-9", "restore 8"
// would leave 4, 7 and 9 deleted.
const HelpItem restoreItems[] = {
    Para("This command restores taxa that were deleted with \"delete\", so that "
         "a run uses them again. The taxa are given as for \"delete\": names, "
         "numbers counted from 1, ranges \"n-m\", \".\" for the last taxon, names "
         "of taxon sets, or the word \"all\". A matrix must have been read "
         "first."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("restore <list of taxa>"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("restore all"),
    Blank(),
    Para("restores every taxon."),
    Blank(),
};

// The root goes in the middle of the outgroup's branch, so a branch of length 0.4 becomes two of
// 0.2 and the distances between taxa do not change. The outgroup has to be chosen before the
// command is given, because a tree that is already rooted is left as it is; moving the root means
// deroot, then outgroup, then root.
const HelpItem rootItems[] = {
    Para("This command roots the user tree (see \"usertree\"). The root is placed "
         "midway on the branch between the outgroup taxon and the rest of the "
         "tree. A tree that is already rooted stays as it is."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("root"),
    Blank(),
};

// Nowarnings and Autooverwrite work together: the second has a say only while the first is "Yes",
// and with its default "Yes" existing output is then replaced without a question. Three defaults
// turn to "Yes" for files given on the command line, where nobody is there to answer, and
// quitonerror then also gives the exit status 1 that a calling script can test. Partition is
// different in kind from the others, since choosing one resets the models and links; it has to
// come before the lset, prset and link commands of a script.
const HelpItem setItems[] = {
    Para("This command sets the conditions under which the program runs, and "
         "chooses the current character partition."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("set <parameter>=<option> ... <parameter>=<option>"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("set autoclose=yes nowarnings=yes"),
    Usage("set partition=by_codon"),
    Blank(),
    Parm("Autoclose", "\"Yes\" lets a run that reaches its last generation end "
                      "without asking whether to continue, and lets \"charstat\" "
                      "list without pauses. The default is \"No\", and \"Yes\" "
                      "when the program runs files from the command line."),
    Parm("Nowarnings", "\"Yes\" overwrites or appends to existing output files "
                       "(as \"Autooverwrite\" says) without asking first. The "
                       "default is \"No\", and \"Yes\" when the program runs files "
                       "from the command line."),
    Parm("Autooverwrite", "\"Yes\" overwrites an existing output file and \"No\" "
                          "appends to it, when \"Nowarnings\" is \"Yes\". The "
                          "default is \"Yes\"."),
    Parm("Quitonerror", "\"Yes\" ends the program, with the exit status 1, at an "
                        "error in a command. The default is \"No\", and \"Yes\" "
                        "when the program runs files from the command line."),
    Parm("Partition", "Makes a character partition the current one, by its name "
                      "or its number counted from 1 (see \"partition\"). The "
                      "model settings and the links of every partition are then "
                      "reset to their defaults. A matrix must have been read "
                      "first."),
    Blank(),
};

// With blocks of 50, a matrix of 898 characters is shown in 18 blocks, the last with 48
// characters. The page says that the stored form is shown because the output need not look like
// the file: an uncertain state written as a group in parentheses comes out as a single code.
// Deleted taxa and excluded characters appear as well, so the display cannot be used to check what
// a run will take; taxastat and charstat do that.
const HelpItem showmatrixItems[] = {
    Para("This command shows the character matrix as it is stored, in blocks of "
         "50 characters, with ambiguities written with the codes of the data type "
         "and missing data as \"?\" (nucleotides and amino acids) or \"N\" "
         "(restriction sites and standard characters). Deleted taxa and excluded "
         "characters are shown too. A matrix must have been read first."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("showmatrix"),
    Blank(),
};

// The place to check the combined effect of lset, prset, link and unlink before a long run, since
// it lists the parameters that a run would really have and not just the settings. A setting that
// reached no partition because of its data type shows itself here by leaving the listing
// unchanged.
const HelpItem showmodelItems[] = {
    Para("This command shows the model settings of every data partition of the "
         "current character partition, the parameters that a run of \"mcmc\" "
         "would have with their priors, and which partitions share each "
         "parameter. The same description opens every run. A matrix must have "
         "been read first."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("showmodel"),
    Blank(),
};

// Needs a tree given with usertree and says whether it is rooted, because a text drawing alone may
// not make that clear. It is therefore the natural check after root or deroot, which change the
// stored tree.
const HelpItem showtreeItems[] = {
    Para("This command draws the user tree (see \"usertree\") as text, and says "
         "whether it is rooted."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("showtree"),
    Blank(),
};

const HelpItem sumpItems[] = {
    Para("This command summarizes the parameter samples of an analysis, read from "
         "the parameter files (ending \".p\") of its runs. It plots the log "
         "likelihood against the generation, estimates the marginal likelihood of "
         "the model (the arithmetic and the harmonic mean of the sampled "
         "likelihoods), and lists for every parameter its mean, variance, 95% "
         "credible interval and median and, over several runs, the potential "
         "scale reduction factor, which comes close to 1.0 as the runs converge. "
         "The samples at the start of each file are discarded as set by "
         "\"Burnin\"."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("sump filename=<name> burnin=<number> ... <parameter>=<option>"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("sump filename=primates burnin=250 nruns=2"),
    Blank(),
    Para("summarizes the files primates.run1.p and primates.run2.p, leaving out "
         "the first 250 samples of each. The parameters are:"),
    Blank(),
    Parm("Filename", "The base name of the parameter files, without the ending: "
                     "the file read is \"<name>.p\" with one run, and "
                     "\"<name>.run1.p\", \"<name>.run2.p\" and so on with several. "
                     "Reading a matrix sets it to the name of the file being "
                     "executed, and \"mcmc\" to its own file name; otherwise the "
                     "default is \"temp.p\". Setting it also sets \"Outputname\" "
                     "to the name followed by \".stat\"."),
    Parm("Burnin", "The number of samples at the start of each file that are "
                   "discarded. The default is 0."),
    Parm("Nruns", "The number of runs, that is of parameter files. \"mcmc\" sets "
                  "it to its own number of runs; the default is 2."),
    Parm("Plot", "\"Yes\" prints the plot of the log likelihood against the "
                 "generation. The default is \"Yes\"."),
    Parm("Marglike", "\"Yes\" prints the estimates of the marginal likelihood. "
                     "The default is \"Yes\"."),
    Parm("Table", "\"Yes\" prints the table of the parameter summaries. The "
                  "default is \"Yes\"."),
    Parm("Printtofile", "\"Yes\" also writes the results to the file "
                        "\"Outputname\". The default is \"No\"."),
    Parm("Outputname", "The name of the file that the results are written to "
                       "when \"Printtofile\" is \"Yes\"."),
    Parm("Allruns", "\"Yes\" prints the information of each run as well as the "
                    "summary of all runs. The default is \"No\"; unlike the "
                    "other settings, it stays when a new data block is read."),
};

// File names are built from the base name, nruns and ntrees, so all three have to match the
// analysis that wrote them. Burnin counts trees in each file: with 1000 trees in each of two
// files, 250 leaves 2 x 750 = 1500 for the summary. Two limits on the probability of a split work
// apart from each other: Displaygeq decides what the table shows and Brlensgeq which branch
// lengths are written, so with the defaults a split of 0.1 is listed but has no lengths in the
// ".brlens" file. That file also needs Printbrlens, which starts as "No".
const HelpItem sumtItems[] = {
    Para("This command summarizes the tree samples of an analysis, read from the "
         "tree files (ending \".t\") of its runs. It discards the trees at the "
         "start of each file as set by \"Burnin\", counts the taxon bipartitions "
         "(splits) of the remaining trees and lists them with their posterior "
         "probabilities and the means and variances of their branch lengths and, "
         "over several runs, the standard deviation of the split frequencies "
         "across runs. It then builds a consensus tree with the posterior "
         "probabilities of its clades and lists the trees of the sample with "
         "their probabilities and the credible sets of trees. A matrix must have "
         "been read first."),
    Blank(),
    Para("The results are written to files named from the tree files: the splits "
         "to \".parts\", the consensus tree to \".con\", the tree probabilities "
         "to \".trprobs\" and, with \"Printbrlens\", the branch lengths to "
         "\".brlens\"."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("sumt filename=<name> burnin=<number> ... <parameter>=<option>"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("sumt filename=primates burnin=250 contype=allcompat"),
    Blank(),
    Para("summarizes the files primates.run1.t and primates.run2.t, leaving out "
         "the first 250 trees of each, with a consensus tree of all compatible "
         "groups. The parameters are:"),
    Blank(),
    Parm("Filename", "The base name of the tree files, without the ending: the "
                     "file read is \"<name>.t\" with one run and one tree, with "
                     "\".run<i>\" before the ending for several runs and "
                     "\".tree<i>\" for several trees. Reading a matrix sets it to "
                     "the name of the file being executed, and \"mcmc\" to its "
                     "own file name; otherwise the default is \"temp.t\"."),
    Parm("Burnin", "The number of trees at the start of the last block of trees "
                   "of each file that are discarded. The default is 0."),
    Parm("Nruns", "The number of runs, that is of files per tree. \"mcmc\" sets "
                  "it to its own number of runs; the default is 2."),
    Parm("Ntrees", "The number of trees of the analysis, that is of files per "
                   "run (one per tree of the model). The default is 1."),
    Parm("Displaygeq", "The smallest probability of a split that is shown in the "
                       "table and written to the file of splits. The default is "
                       "0.05."),
    Parm("Contype", "The type of the consensus tree: \"Halfcompat\" (the majority "
                    "rule consensus, of the groups found in more than half of the "
                    "trees) or \"Allcompat\" (the majority rule consensus with "
                    "every other compatible group added). The default is "
                    "\"Halfcompat\"."),
    Parm("Calctrprobs", "\"Yes\" computes the probabilities of the trees and "
                        "writes them to the \".trprobs\" file. The default is "
                        "\"Yes\"."),
    Parm("Showtreeprobs", "\"Yes\" also draws every tree of the sample with its "
                          "probability on the screen. The default is \"No\"."),
    Parm("Printbrlens", "\"Yes\" writes the branch lengths of every sampled tree "
                        "to the \".brlens\" file. The default is \"No\"."),
    Parm("Brlensgeq", "The smallest probability of a split whose branch lengths "
                      "are written to the \".brlens\" file. The default is 0.2."),
    Parm("Ordertaxa", "\"Yes\" orders the groups of the consensus tree by their "
                      "lowest taxon. The default is \"Yes\"."),
    Blank(),
};

// The row counterpart of charstat, and the place to look up the taxon numbers that delete,
// restore, outgroup and constraint accept. Deleted taxa keep their line and their number, since
// they stay in the matrix. Membership in a constraint says nothing about enforcement, which
// depends on the topology prior.
const HelpItem taxastatItems[] = {
    Para("This command shows the status of the taxa: the number of taxa and how "
         "many are included, the constraints defined, and then one line per "
         "taxon with its name, whether it is included or deleted, and the "
         "constraints it belongs to. An arrow marks the outgroup. A matrix must "
         "have been read first."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("taxastat"),
    Blank(),
};

// A set is a name for a list and has no effect on an analysis until another command uses it. The
// same list rules hold as for constraint, and a set may be built from earlier ones, so their order
// in a file matters: a set has to be defined before the list that names it. The example names four
// taxa, and "delete apes" would then stand for all four. The limits of 99 characters and 30 sets
// are written as text and have to follow the program.
const HelpItem taxsetItems[] = {
    Para("This command defines a taxon set: a named group of taxa. Later commands "
         "can name the set instead of listing its taxa (\"delete\", "
         "\"restore\", \"constraint\" and \"taxset\" itself). The taxa are given "
         "as names, numbers counted from 1, ranges \"n-m\", stepped ranges "
         "\"n-m\\k\", \".\" for the last taxon, and names of taxon sets defined "
         "before. A set name may hold at most 99 characters, and at most 30 "
         "taxon sets can be defined. A matrix must have been read first."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("taxset <name> = <list of taxa>"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("taxset apes = Homo Pan Gorilla Pongo"),
    Blank(),
};

// Each entry links a key used in the trees to a taxon name of the matrix, so the keys in the
// example, 1 to 4, are what the example on the tree page uses for its leaves. The table has to
// come before the trees that depend on it. The page has to say that the command fails at the
// prompt, because its being in the list of commands suggests otherwise; users who want to enter a
// tree themselves need usertree.
const HelpItem translateItems[] = {
    Para("This command gives the names of the taxa of the trees that follow it "
         "in a trees block: each entry is a key, as the trees use it, and the "
         "name of the taxon in the matrix, the entries separated by commas. The "
         "tree files of \"mcmc\" begin with such a table. The command is read "
         "only in a trees block of a file that \"sumt\" or \"comparetree\" "
         "reads; given anywhere else, it fails."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("translate <key> <taxon name>, <key> <taxon name>, ..."),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("translate 1 Homo, 2 Pan, 3 Gorilla, 4 Pongo"),
    Blank(),
};

// The example has three groups at the top level, the pair of 1 and 2, then 3, then 4, which is the
// form of an unrooted tree. The number after a colon is the length of the branch above the group
// it follows, so 0.05 belongs to the pair and 0.1 to taxon 1. The leaves are keys of the translate
// table and not necessarily the numbers of the matrix. Like translate, the command has a page
// although it is valid only inside the files that the summary commands read.
const HelpItem treeItems[] = {
    Para("This command gives one tree of a trees block, written with "
         "parentheses in the Newick format, with branch lengths after colons. The "
         "tree files of \"mcmc\" hold one such command per sample, named after "
         "the generation. The command is read only in a trees block of a file "
         "that \"sumt\" or \"comparetree\" reads; given anywhere else, it fails."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("tree <name> = <tree in Newick format>"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("tree rep.1000 = ((1:0.1,2:0.2):0.05,3:0.3,4:0.25)"),
    Blank(),
};

// The list of parameters is a second copy of the one in linkItems and has to be kept equal to it
// by hand. In the example shape=(all) gives as many shapes as there are partitions, and
// statefreq=(1-2) gives partitions 1 and 2 a set of frequencies each and leaves the rest alone.
// The defaults share a parameter wherever the models agree, so this is the command to use when
// partitions with equal settings should still have separate values.
const HelpItem unlinkItems[] = {
    Para("This command unlinks parameters of the model across data partitions: "
         "each named partition gets a value of the parameter of its own in a run. "
         "It takes the same parameters as \"link\", each followed by the list of "
         "the partitions in parentheses: partition numbers counted from 1, "
         "ranges \"n-m\", or \"all\". A matrix must have been read first."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("unlink <parameter>=(<list of partitions>) ... <parameter>=(<list>)"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("unlink shape=(all) statefreq=(1-2)"),
    Blank(),
    Para("gives every partition a gamma shape of its own, and partitions 1 and 2 "
         "state frequencies of their own. The parameters are:"),
    Blank(),
    Parm("Tratio", "The transition/transversion rate ratio."),
    Parm("Revmat", "The substitution rates of the reversible rate matrix."),
    Parm("Omega", "The ratio of nonsynonymous to synonymous rates of codon "
                  "models."),
    Parm("Statefreq", "The state frequencies."),
    Parm("Shape", "The shape of the gamma distribution of rates across sites."),
    Parm("Pinvar", "The proportion of invariable sites."),
    Parm("Correlation", "The correlation of the rates of adjacent sites "
                        "(autocorrelated gamma model)."),
    Parm("Ratemultiplier", "The rate multiplier of a partition."),
    Parm("Switchrates", "The switching rates of the covarion model."),
    Parm("Topology", "The tree topology."),
    Parm("Brlens", "The branch lengths."),
    Parm("Speciationrate", "The speciation rate of the birth-death prior."),
    Parm("Extinctionrate", "The extinction rate of the birth-death prior."),
    Parm("Theta", "The population parameter theta of the coalescent prior."),
    Parm("Aamodel", "The amino-acid model of a mixed amino-acid model prior."),
    Parm("Growthrate", "The population growth rate of the coalescent prior."),
    Blank(),
};

// The number of groups at the top level decides the kind of tree: the example has three, Homo, Pan
// and the pair of Gorilla and Pongo, so it is unrooted, while ((Homo,Pan),(Gorilla,Pongo)) has two
// and is rooted. Inner groups must have two members, so a tree with an unresolved inner group is
// not accepted. The name comes directly before the equals sign because there is just one user tree
// and it needs no name of its own, unlike the trees of a trees block.
const HelpItem usertreeItems[] = {
    Para("This command defines the user tree, a tree of the taxa of the matrix "
         "written with parentheses in the Newick format. A chain can start from "
         "it (\"mcmc startingtree=user\"), and \"showtree\", \"root\" and "
         "\"deroot\" draw and change it. The taxa are given by name or by number "
         "counted from 1, and branch lengths may follow colons. Three groups at "
         "the top level make an unrooted tree and two a rooted one; every other "
         "group must hold exactly two members. A new user tree replaces the old "
         "one. A matrix must have been read first."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("usertree = <tree in Newick format>"),
    Blank(),
    Para("For example,"),
    Blank(),
    Usage("usertree = (Homo,Pan,(Gorilla,Pongo))"),
    Blank(),
};

// The version number is left out on purpose of this text, since the command itself prints it; a
// number typed here would have to be edited with every new version.
const HelpItem versionItems[] = {
    Para("This command shows the version of the program."),
    Blank(),
    Line("The correct usage is"),
    Blank(),
    Usage("version"),
    Blank(),
};

// ---------------------------------------------------------------------------
// Information pages
// ---------------------------------------------------------------------------

const HelpItem aboutPage[] = {
    Para("Cladora is a program for the Bayesian inference of phylogeny. From an "
         "alignment of characters of a set of taxa (DNA, RNA, protein, "
         "restriction sites, standard or morphological characters, or a mixture "
         "of these) it estimates the posterior probability distribution of "
         "trees, of their branch lengths and of the parameters of the models of "
         "character change."),
    Blank(),
    Para("By Bayes's formula, the posterior probability of tree i, given the "
         "data X, is"),
    Blank(),
    Line("                        Pr[X | tree i] x Pr[tree i]"),
    Line("      Pr[tree i | X] = -----------------------------"),
    Line("                                  Pr[X]"),
    Blank(),
    Para("where Pr[tree i] is the prior probability of the tree, Pr[X | tree i] "
         "its likelihood, and Pr[X] the sum of the numerator over all trees. The "
         "likelihood of a tree is itself an integral over the branch lengths v "
         "and the parameters theta of the model of character change, each "
         "weighted by its prior density f:"),
    Blank(),
    Line("      Pr[X | tree i] = Integral of Pr[X | tree i, v, theta]"),
    Line("                                   x f(v, theta) dv dtheta"),
    Blank(),
    Para("Neither the sum nor the integral can be computed for any but the "
         "smallest problems, so the program approximates the posterior "
         "distribution by Markov chain Monte Carlo (MCMC). A chain starts from a "
         "tree and parameter values. At every generation it proposes a change of "
         "the tree or of a parameter and accepts or rejects it by the "
         "Metropolis-Hastings rule, which depends only on the ratios of the "
         "posterior probabilities and of the proposals. After a burn-in the chain "
         "visits trees and parameter values in proportion to their posterior "
         "probabilities. Heated chains, run together with the cold one and "
         "swapping states with it from time to time, help it to move between "
         "peaks (Metropolis coupling)."),
    Blank(),
    Para("The chains write their samples to files: the trees to files ending in "
         "\".t\" and the other parameters to files ending in \".p\". The command "
         "\"sumt\" summarizes the trees (a consensus tree, the probabilities of "
         "clades and of trees), and the command \"sump\" the parameters (means, "
         "variances and credible intervals). Type \"help\" for the list of the "
         "commands."),
    Blank(),
    VersionLine("This is version %s of Cladora."),
    Blank(),
};

// Holds the text that infoPages lists as Acknowledgments. It names no contributors and refers to
// the citations command for the authors of the methods, so that list is kept in one place.
const HelpItem acknowledgmentsPage[] = {
    Para("Cladora has been written by its developers with the help of many "
         "people. We thank everyone who has tried the program, reported problems and "
         "suggested improvements, and the many authors of the models and "
         "methods it implements; their work is listed by the \"citations\" "
         "command."),
    Blank(),
};

// The suggested citation is a Line with the version typed into it, not a VersionLine, so it does
// not follow the version of the program and has to be edited together with the default file name
// on the manual page. Line also keeps the citation in one piece, where a paragraph could be
// broken. The references are grouped by subject, one paragraph for each, and begin with three
// blanks to set them off; a method added to the program should get its reference in the group it
// belongs to.
const HelpItem citationsPage[] = {
    Para("If you publish results obtained with this program, please cite it by "
         "its name and version, for example as:"),
    Blank(),
    Line("   Cladora v3.1.2: a program for the Bayesian inference of phylogeny."),
    Blank(),
    Para("Please cite also the models and methods that your analysis used. They "
         "were described in, among others:"),
    Blank(),
    Para("   Markov chain Monte Carlo: Metropolis et al. (1953); Hastings (1970); "
         "Metropolis coupling of chains: Geyer (1991)."),
    Para("   Likelihood of a tree: Felsenstein (1981)."),
    Para("   Nucleotide models: Jukes and Cantor (1969); Kimura (1980); "
         "Felsenstein (1981); Hasegawa, Kishino and Yano (1985); Tavare (1986)."),
    Para("   Rate variation across sites: Yang (1994); correlated rates of adjacent "
         "sites: Yang (1995)."),
    Para("   Codon models: Goldman and Yang (1994); Muse and Gaut (1994); positive "
         "selection: Nielsen and Yang (1998); Yang et al. (2000)."),
    Para("   Amino-acid models: Dayhoff et al. (1978); Jones, Taylor and Thornton "
         "(1992); Henikoff and Henikoff (1992); Adachi and Hasegawa (1996); Yang, "
         "Nielsen and Hasegawa (1998); Muller and Vingron (2000); Whelan and "
         "Goldman (2001)."),
    Para("   Standard (morphological) characters: Lewis (2001)."),
    Para("   Priors on trees: the coalescent, Kingman (1982); the birth-death "
         "process, Rannala and Yang (1996)."),
    Para("   Convergence diagnostics: Gelman and Rubin (1992); marginal likelihood "
         "by the harmonic mean: Newton and Raftery (1994)."),
    Para("   Distances between trees: Robinson and Foulds (1981)."),
    Blank(),
};

// Two paragraphs with separate purposes, the first on warranty and the second on liability, so
// they should stay apart. The wording is legal text: unlike the other pages it should not be
// shortened or rephrased for style. disclaimerItems is the page that explains the command.
const HelpItem disclaimerPage[] = {
    Para("This program is provided \"as is\", without any warranty of any kind, "
         "express or implied, including but not limited to the warranties of "
         "merchantability, fitness for a particular purpose and accuracy of its "
         "results. The whole risk as to the quality and performance of the "
         "program is with you."),
    Blank(),
    Para("In no event shall the authors or distributors of the program be liable "
         "to you or to anyone else for any damage, including any loss of data, "
         "lost profits or other incidental or consequential damage, arising out "
         "of the use of the program or the inability to use it, even if they "
         "have been advised of the possibility of such damage."),
    Blank(),
};

} // namespace

// Fills one HelpPage from an array and counts the items itself, so adding or removing an item
// needs no change in the tables. std::size takes the length from the array type and refuses a
// plain pointer, so items has to be the array itself and not a pointer to its first item. The cast
// turns the unsigned size into an int. A width of 0 is what every page but Log passes, and table
// names the settings table that goes with the page, or HT_NONE.
#define CLD_PAGE(name, title, items, width, table) {name, title, items, (int)std::size(items), width, table}

// Lists the pages in the order of the command table, which is not fully alphabetical: Prset stands
// before Props, so a binary search by name would go wrong. The name is the key and the title the
// heading; they differ only for the first entry, whose command is "#" and whose title is "#NEXUS".
// The rows pair names with arrays by hand and all the arrays have the same element type, so a
// wrong array compiles and shows the wrong page. A const object has internal linkage in C++, so
// other files can use this table only through an earlier extern declaration.
const HelpPage helpPages[] = {
    CLD_PAGE("#", "#NEXUS", nexusItems, 0, HT_NONE),
    CLD_PAGE("About", "About", aboutItems, 0, HT_NONE),
    CLD_PAGE("Acknowledgments", "Acknowledgments", acknowledgmentsItems, 0, HT_NONE),
    CLD_PAGE("Begin", "Begin", beginItems, 0, HT_NONE),
    CLD_PAGE("Charset", "Charset", charsetItems, 0, HT_NONE),
    CLD_PAGE("Charstat", "Charstat", charstatItems, 0, HT_NONE),
    CLD_PAGE("Citations", "Citations", citationsItems, 0, HT_NONE),
    CLD_PAGE("Comparetree", "Comparetree", comparetreeItems, 0, HT_COMPARETREE),
    CLD_PAGE("Constraint", "Constraint", constraintItems, 0, HT_NONE),
    CLD_PAGE("Ctype", "Ctype", ctypeItems, 0, HT_NONE),
    CLD_PAGE("Databreaks", "Databreaks", databreaksItems, 0, HT_NONE),
    CLD_PAGE("Delete", "Delete", deleteItems, 0, HT_NONE),
    CLD_PAGE("Deroot", "Deroot", derootItems, 0, HT_NONE),
    CLD_PAGE("Dimensions", "Dimensions", dimensionsItems, 0, HT_NONE),
    CLD_PAGE("Disclaimer", "Disclaimer", disclaimerItems, 0, HT_NONE),
    CLD_PAGE("End", "End", endItems, 0, HT_NONE),
    CLD_PAGE("Endblock", "Endblock", endblockItems, 0, HT_NONE),
    CLD_PAGE("Exclude", "Exclude", excludeItems, 0, HT_NONE),
    CLD_PAGE("Execute", "Execute", executeItems, 0, HT_NONE),
    CLD_PAGE("Format", "Format", formatItems, 0, HT_NONE),
    CLD_PAGE("Help", "Help", helpItems, 0, HT_NONE),
    CLD_PAGE("Include", "Include", includeItems, 0, HT_NONE),
    CLD_PAGE("Link", "Link", linkItems, 0, HT_NONE),
    // The closing line of the Filename text starts at column 21.
    CLD_PAGE("Log", "Log", logItems, 14, HT_NONE),
    CLD_PAGE("Lset", "Lset", lsetItems, 0, HT_LSET),
    CLD_PAGE("Manual", "Manual", manualItems, 0, HT_MANUAL),
    CLD_PAGE("Matrix", "Matrix", matrixItems, 0, HT_NONE),
    CLD_PAGE("Mcmc", "Mcmc", mcmcItems, 0, HT_MCMC),
    CLD_PAGE("Mcmcp", "Mcmcp", mcmcpItems, 0, HT_MCMC),
    CLD_PAGE("Outgroup", "Outgroup", outgroupItems, 0, HT_NONE),
    CLD_PAGE("Pairs", "Pairs", pairsItems, 0, HT_NONE),
    CLD_PAGE("Partition", "Partition", partitionItems, 0, HT_NONE),
    CLD_PAGE("Plot", "Plot", plotItems, 0, HT_PLOT),
    CLD_PAGE("Prset", "Prset", prsetItems, 0, HT_PRSET),
    CLD_PAGE("Props", "Props", propsItems, 0, HT_NONE),
    CLD_PAGE("Quit", "Quit", quitItems, 0, HT_NONE),
    CLD_PAGE("Report", "Report", reportItems, 0, HT_REPORT),
    CLD_PAGE("Restore", "Restore", restoreItems, 0, HT_NONE),
    CLD_PAGE("Root", "Root", rootItems, 0, HT_NONE),
    CLD_PAGE("Set", "Set", setItems, 0, HT_NONE),
    CLD_PAGE("Showmatrix", "Showmatrix", showmatrixItems, 0, HT_NONE),
    CLD_PAGE("Showmodel", "Showmodel", showmodelItems, 0, HT_NONE),
    CLD_PAGE("Showtree", "Showtree", showtreeItems, 0, HT_NONE),
    CLD_PAGE("Sump", "Sump", sumpItems, 0, HT_SUMP),
    CLD_PAGE("Sumt", "Sumt", sumtItems, 0, HT_SUMT),
    CLD_PAGE("Taxastat", "Taxastat", taxastatItems, 0, HT_NONE),
    CLD_PAGE("Taxset", "Taxset", taxsetItems, 0, HT_NONE),
    CLD_PAGE("Translate", "Translate", translateItems, 0, HT_NONE),
    CLD_PAGE("Tree", "Tree", treeItems, 0, HT_NONE),
    CLD_PAGE("Unlink", "Unlink", unlinkItems, 0, HT_NONE),
    CLD_PAGE("Usertree", "Usertree", usertreeItems, 0, HT_NONE),
    CLD_PAGE("Version", "Version", versionItems, 0, HT_NONE),
};
// Counted from the table, 52 entries at present, so a new row is included without further change.
// Code outside needs this number because an array declared without its length does not tell its
// size. It has to be defined after the table, whose length is known only once its list is
// complete.
const int numHelpPages = (int)std::size(helpPages);

// Holds the texts that are shown as information, apart from the descriptions in helpPages. The
// four names also occur there, so a name alone does not identify a page: the caller has to choose
// the table first. They have no width of their own and no settings table. About is the one entry
// whose title, "About the program", differs from its name.
const HelpPage infoPages[] = {
    CLD_PAGE("About", "About the program", aboutPage, 0, HT_NONE),
    CLD_PAGE("Acknowledgments", "Acknowledgments", acknowledgmentsPage, 0, HT_NONE),
    CLD_PAGE("Citations", "Citations", citationsPage, 0, HT_NONE),
    CLD_PAGE("Disclaimer", "Disclaimer", disclaimerPage, 0, HT_NONE),
};
// Belongs to infoPages as numHelpPages belongs to helpPages. The two tables differ in length, 4
// against 52, so a loop over one must not use the count of the other, which would run past the end
// or stop early.
const int numInfoPages = (int)std::size(infoPages);
