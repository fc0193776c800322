// Running the real cld binary from a test, and small file helpers.
#pragma once

#include <string>
#include <vector>

struct CldResult {
    std::string out;      // standard output
    std::string err;      // standard error
    int status;           // exit status, or -1 when the program did not exit normally
};

// A fresh empty directory for one test, removed at program exit.
std::string MakeTempDir();
// Writes a file (binary, exactly these bytes) and returns its path.
std::string WriteFile(const std::string &dir, const std::string &name, const std::string &content);
std::string ReadFileText(const std::string &path);
bool FileExists(const std::string &path);

// Runs cld with the arguments, standard input from the text, in the
// directory (the temp dir of the call when empty). Gives up after
// timeoutSeconds (the status is then that of timeout(1), 124), so that a
// program that hangs fails its test instead of blocking it.
CldResult RunCld(const std::vector<std::string> &args, const std::string &input = "", const std::string &dir = "",
                 int timeoutSeconds = 120);

// A case's text as test listings show it: one line, control bytes and
// bytes of other encodings escaped, cut after 60 characters.
std::string CaseText(const std::string &text);

// True when the lines of block appear in out one after the other.
bool HasLines(const std::string &out, const std::string &block);
// Number of times text occurs in out.
int CountOf(const std::string &out, const std::string &text);

// Inside a private block every message line carries an indent of three
// blanks; the empty lines carry none.
std::string Indented(const std::string &lines);
// Runs, in batch mode, the fixture (a file under tests/data; a bare "#NEXUS"
// line when the name is empty) followed by a private block of the commands.
// A fixture that cannot be read gives status -1 and says so in err.
CldResult RunPrivateBlock(const std::string &fixture, const std::string &commands);
// What such a run prints for commands that print lines (without the
// indent): the block's opening line, the lines, and the closing line when
// the block was read to its end.
std::string PrivateBlockOutput(const std::string &lines, bool closed);
