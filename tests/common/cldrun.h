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

// True when the lines of block appear in out one after the other.
bool HasLines(const std::string &out, const std::string &block);
// Number of times text occurs in out.
int CountOf(const std::string &out, const std::string &text);
