// Malformed and unusual input files through the real program in batch mode:
// each is refused (or read) with its exact message and exit status, and none
// hangs or is reported as read when it was not.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "common/cldrun.h"

namespace fs = std::filesystem;

namespace {

struct InputFile {
    const char *name;
    std::string content;   // a named pipe when the content is kFifo
};

const std::string kFifo = "<named pipe>";

struct BadInputCase {
    const char *name;
    std::vector<InputFile> files;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> expected;   // blocks of lines, each in the output
    std::vector<std::string> absent;     // texts that must not be in the output
};

std::ostream &operator<<(std::ostream &os, const BadInputCase &c) { return os << c.name; }

const std::string kDnaBlock = "#NEXUS\nbegin data;\ndimensions ntax=2 nchar=4;\nformat datatype=dna;\n";
const std::string kTwoRows = "matrix\nA ACGT\nB ACGT\n;\nend;\n";
const std::string kOpenAtEnd =
    "   Reached end of file\n      Reached end of file while a command (or block) was still open\n";
const std::string kExitError = "   Will exit with signal 1 (error) because quitonerror is set to yes\n";
const std::string kTasksDone = "   Tasks completed, exiting program because mode is noninteractive\n";

const BadInputCase kBadInputs[] = {
    // A named pipe would block the open until a writer came; it is refused at once.
    {"fifo_on_the_command_line", {{"f", kFifo}}, {"f"}, 1,
     {"   \"f\" is not a regular file and cannot be executed\n   Error in command \"Execute\"\n" + kExitError}, {}},
    {"fifo_executed_from_a_file", {{"f", kFifo}, {"a.nex", "execute f;\nversion;\n"}}, {"a.nex"}, 1,
     {"\n   Executing file \"f\"\n   \"f\" is not a regular file and cannot be executed\n"
      "\n   Returning execution to calling file ...\n"},
     {}},
    {"fifo_as_log_file", {{"f", kFifo}, {"a.nex", "log start filename=f;\n"}}, {"a.nex"}, 1,
     {"   \"f\" is not a regular file\n   Could not open file \"f\"\n   Could not open log file \"f\"\n"
      "   Error in command \"Log\"\n"},
     {}},
    {"fifo_as_log_file_appended_to", {{"f", kFifo}, {"a.nex", "log start append filename=f;\n"}}, {"a.nex"}, 1,
     {"   \"f\" is not a regular file\n   Could not open log file \"f\"\n   Error in command \"Log\"\n"}, {}},
    {"fifo_as_manual_file", {{"f", kFifo}, {"a.nex", "manual filename=f;\n"}}, {"a.nex"}, 1,
     {"   \"f\" is not a regular file\n   Error in command \"Manual\"\n"}, {}},

    // A NUL byte is a control byte like any other: it does not end the line.
    {"nul_byte_after_the_states",
     {{"d.nex", kDnaBlock + "matrix\nA ACGT" + std::string(1, '\0') + "\xff garbage\nB ACGT\n;\nend;\n"}}, {"d.nex"}, 1,
     {"      Unknown character \"\\x00\" (ASCII code 0)\n      The error is in the first taxon name\n"
      "      The error is on line 6 of the file \"d.nex\"\n   Error in command \"Execute\"\n"},
     {"Successfully read matrix"}},
    {"nul_byte_inside_a_row", {{"d.nex", kDnaBlock + "matrix\nA AC" + std::string(1, '\0') + "GT\nB ACGT\n;\nend;\n"}},
     {"d.nex"}, 1, {"      Unknown character \"\\x00\" (ASCII code 0)\n      The error is in the first taxon name\n"
      "      The error is on line 6 of the file \"d.nex\"\n"},
     {"Successfully read matrix"}},
    {"nul_byte_inside_a_comment",
     {{"d.nex",
       kDnaBlock + "[ a comment " + std::string(1, '\0') + " that closes ] matrix\nA ACGT\nB ACGT\n;\nend;\n"}},
     {"d.nex"}, 0, {"      Successfully read matrix\n   Exiting data block\n"}, {"Unknown character"}},

    // A file that ends inside a command or a block fails, and a half-read
    // matrix is dropped.
    {"end_of_file_inside_matrix", {{"d.nex", kDnaBlock + "matrix\nA ACGT\nB AC"}}, {"d.nex"}, 1,
     {kOpenAtEnd + "      Deleting matrix\n   Error in command \"Execute\"\n" + kExitError},
     {"Successfully read matrix"}},
    {"end_of_file_inside_lset", {{"d.nex", kDnaBlock + kTwoRows + "lset nst=6\n"}}, {"d.nex"}, 1,
     {"      Setting Nst to 6\n" + kOpenAtEnd + "   Error in command \"Execute\"\n"},
     {}},
    {"end_of_file_inside_data_block", {{"d.nex", kDnaBlock + "matrix\nA ACGT\nB ACGT\n;\n"}}, {"d.nex"}, 1,
     {"      Successfully read matrix\n" + kOpenAtEnd + "   Error in command \"Execute\"\n"}, {}},
    {"end_of_file_inside_skipped_block", {{"t.nex", "#NEXUS\nbegin trees;\ntree t = (a,b);\n"}}, {"t.nex"}, 1,
     {"   Skipping \"trees\" block\nReached end of file\n"
      "   Reached end of file while a command (or block) was still open\n"},
     {}},

    // A failed nested file returns to its caller, which goes on; the
    // program still ends in error, even when the caller quits.
    {"nested_file_error", {{"e1.nex", "execute e2.nex;\nversion;\n"}, {"e2.nex", "nosuch;\n"}}, {"e1.nex"}, 1,
     {"   Could not find command \"nosuch\"\n",
      "   Version   ",
      "   A file executed from \"e1.nex\" failed (its error is reported above)\n   Error in command \"Execute\"\n" +
          kExitError},
     {kTasksDone}},
    {"nested_file_error_then_quit", {{"e1.nex", "execute e2.nex;\nquit;\n"}, {"e2.nex", "nosuch;\n"}}, {"e1.nex"}, 1,
     {"   Could not find command \"nosuch\"\n", "   Quitting program\n"}, {}},

    // Bytes of other encodings: skipped in other programs' blocks and in
    // comments, refused (shown by their code) where a command is read.
    {"utf8_in_a_skipped_block_and_a_comment",
     {{"u.nex", "#NEXUS\nbegin notes;\n text = \"\xc3\xa9t\xc3\xa9\";\nend;\n[ \xc3\xa9 ] version;\n"}}, {"u.nex"}, 0,
     {"   Skipping \"notes\" block\n", "   Version   ", kTasksDone}, {"Unknown character"}},
    {"utf8_in_a_skipped_block_named_on_the_next_line",
     {{"u.nex", "#NEXUS\nbegin\nnotes; text = \"\xc3\xa9\"; end;\nversion;\n"}}, {"u.nex"}, 0,
     {"   Skipping \"notes\" block\n", "   Version   ", kTasksDone}, {"Unknown character"}},
    {"utf8_where_a_command_is_read", {{"u.nex", "#NEXUS\nversion; [ok] v\xc3\xa9rsion;\n"}}, {"u.nex"}, 1,
     {"   Unknown character \"\\xc3\" (ASCII code -61)\n   The error is on line 2 of the file \"u.nex\"\n"
      "   Error in command \"Execute\"\n"},
     {"   Version   "}},
    {"corpus_utf8_in_a_notes_block", {{"commonnexus__encoding.nex", ""}}, {"commonnexus__encoding.nex"}, 0,
     {"   Skipping \"TAXA\" block\n   Skipping \"NOTES\" block\n   Skipping \"CHARACTERS\" block\n"
      "Reached end of file\n",
      kTasksDone},
     {"Unknown character"}},
    // Its characters block carries UTF-8 in a state label; the file then
    // fails later, on a quoted label holding the word "end" (which ends the
    // skipping), not on the encoding.
    {"corpus_utf8_in_a_characters_block", {{"ncl__mbank_X1686_7-22-2023_250.nex", ""}},
     {"ncl__mbank_X1686_7-22-2023_250.nex"}, 1, {"   Skipping \"CHARACTERS\" block\n"}, {"Unknown character"}},
};

class BadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInput, GivesItsMessageAndStatus)
{
    const BadInputCase &c = GetParam();
    std::string dir = MakeTempDir();
    for (const InputFile &f : c.files) {
        std::string path = dir + "/" + f.name;
        if (f.content == kFifo) {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        } else if (f.content.empty()) {
            // a file of the corpus, byte for byte
            fs::copy_file(std::string(CLD_TEST_DATA) + "/corpus/nexus/" + f.name, path);
        } else {
            WriteFile(dir, f.name, f.content);
        }
    }
    // A hang fails the test (status 124 from the time limit) instead of
    // blocking it.
    CldResult r = RunCld(c.args, "", dir, 20);
    EXPECT_EQ(r.status, c.status) << r.out;
    for (const std::string &block : c.expected)
        EXPECT_TRUE(HasLines(r.out, block)) << "missing:\n" << block << "\nin:\n" << r.out;
    for (const std::string &text : c.absent)
        EXPECT_FALSE(HasLines(r.out, text)) << "unexpected: " << text << "\nin:\n" << r.out;
}

INSTANTIATE_TEST_SUITE_P(Files, BadInput, ::testing::ValuesIn(kBadInputs),
                         [](const ::testing::TestParamInfo<BadInputCase> &info) { return info.param.name; });

// A file that fails leaves nothing of its state to the prompt: no open
// block, no indent.
struct PromptCase {
    const char *name;
    std::string file;
    std::string typed;
    std::string expected;
};

std::ostream &operator<<(std::ostream &os, const PromptCase &c) { return os << c.name; }

const PromptCase kPromptCases[] = {
    {"after_failing_inside_a_data_block", kDnaBlock + "nosuch;\n", "dimensions ntax=2 nchar=4\n",
     "Cladora > dimensions ntax=2 nchar=4\n\n   Dimensions can only be defined in a data block\n"
     "   Error in command \"Dimensions\"\n"},
    {"after_ending_inside_a_data_block", kDnaBlock, "dimensions ntax=2 nchar=4\n",
     "Cladora > dimensions ntax=2 nchar=4\n\n   Dimensions can only be defined in a data block\n"},
    {"after_ending_inside_a_skipped_block", "#NEXUS\nbegin trees;\n", "version\n",
     "Cladora > version\n\n   ---------------------------------------------------------------------------   \n"
     "   Version   "},
};

class PromptAfterFailedFile : public ::testing::TestWithParam<PromptCase> {};

TEST_P(PromptAfterFailedFile, IsClean)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "bad.nex", GetParam().file);
    CldResult r = RunCld({"-i", "bad.nex"}, GetParam().typed, dir, 20);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(HasLines(r.out, GetParam().expected)) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Files, PromptAfterFailedFile, ::testing::ValuesIn(kPromptCases),
                         [](const ::testing::TestParamInfo<PromptCase> &info) { return info.param.name; });

}  // namespace
