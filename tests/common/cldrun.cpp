/*
 * Runs the cld binary as a child process and turns the result into strings that a test can
 * compare. RunCld is the centre: it puts the input into a file, redirects the three standard
 * streams to files, waits for the child and reads back what it wrote. RunPrivateBlock wraps
 * commands into a script and passes it to RunCld, while PrivateBlockOutput builds the text to
 * expect from such a run. Every directory made here goes through MakeTempDir, which records it in
 * one global list that is emptied from disk at exit.
 */
#include "common/cldrun.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;

namespace {
struct TempDirs {
    // The destructor of the single static object walks this list at normal program exit.
    std::vector<std::string> dirs;
    ~TempDirs()
    {
        for (auto &d : dirs) {
            // The error_code form of remove_all reports failure without throwing for a file system
            // error, which matters inside a destructor.
            std::error_code ec;
            fs::remove_all(d, ec);
        }
    }
};
TempDirs tempDirs;
}  // namespace

std::string MakeTempDir()
{
    std::string pattern = (fs::temp_directory_path() / "cldtest.XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and the returned pointer
    // refers into pattern. Both uses below copy it into a string before pattern goes away.
    char *made = mkdtemp(pattern.data());
    if (made == nullptr)
        abort();
    tempDirs.dirs.push_back(made);
    return made;
}

std::string WriteFile(const std::string &dir, const std::string &name, const std::string &content)
{
    std::string path = (fs::path(dir) / name).string();
    std::ofstream f(path, std::ios::binary);
    f << content;
    // The stream is closed as the function returns, so the bytes have been flushed by the time a
    // caller passes the path to a child.
    return path;
}

std::string ReadFileText(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    // A file that cannot be opened gives an empty string, the same as an empty file.
    // RunPrivateBlock relies on this to notice an unreadable fixture.
    ss << f.rdbuf();
    return ss.str();
}

bool FileExists(const std::string &path) { return fs::exists(path); }

CldResult RunCld(const std::vector<std::string> &args, const std::string &input, const std::string &dir,
                 int timeoutSeconds)
{
    std::string workDir = dir.empty() ? MakeTempDir() : dir;
    // The stream files get a directory of their own, so they do not appear among the files in the
    // run's working directory.
    std::string scratch = MakeTempDir();
    std::string inPath = WriteFile(scratch, "stdin.txt", input);
    std::string outPath = (fs::path(scratch) / "stdout.txt").string();
    std::string errPath = (fs::path(scratch) / "stderr.txt").string();

    // posix_spawn does not search PATH, hence the full path of timeout, which in turn starts cld.
    std::vector<std::string> argv = {"/usr/bin/timeout", std::to_string(timeoutSeconds), CLD_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    // These pointers refer into the strings of argv, so they are taken only after argv has its
    // final size.
    std::vector<char *> cargv;
    for (auto &a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order added: the stream files are opened first, and the change of
    // directory then affects only the program.
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());

    pid_t pid;
    // The status stays -1 when the spawn fails or the child is ended by a signal.
    CldResult result{"", "", -1};
    if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, cargv.data(), environ) == 0) {
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        if (WIFEXITED(wstatus))
            result.status = WEXITSTATUS(wstatus);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = ReadFileText(outPath);
    result.err = ReadFileText(errPath);
    return result;
}

bool HasLines(const std::string &out, const std::string &block)
{
    // The line breaks inside block make the search demand that its lines follow each other
    // directly.
    return out.find(block) != std::string::npos;
}

int CountOf(const std::string &out, const std::string &text)
{
    int n = 0;
    // The search resumes behind each match, so matches do not overlap: "aa" is counted twice in
    // "aaaa".
    for (size_t pos = out.find(text); pos != std::string::npos; pos = out.find(text, pos + text.size()))
        n++;
    return n;
}

std::string Indented(const std::string &lines)
{
    // For example "a\n\nb\n" becomes "   a\n\n   b\n": at the empty line end equals start, so no
    // blanks are added.
    std::string out;
    size_t start = 0;
    while (start < lines.size()) {
        size_t end = lines.find('\n', start);
        if (end == std::string::npos)
            end = lines.size() - 1;
        if (end > start)
            out += "   ";
        out += lines.substr(start, end - start + 1);
        start = end + 1;
    }
    return out;
}

CldResult RunPrivateBlock(const std::string &fixture, const std::string &commands)
{
    std::string data = "#NEXUS\n";
    if (!fixture.empty()) {
        std::string path = std::string(CLD_TEST_DATA) + "/" + fixture;
        data = ReadFileText(path);
        if (data.empty())
            return CldResult{"", "the fixture " + path + " cannot be read", -1};
    }
    std::string dir = MakeTempDir();
    WriteFile(dir, "run.nex", data + "begin cladora;\n" + commands + "\nend;\n");
    // The script can be named without a path because dir is also the working directory of the run.
    return RunCld({"run.nex"}, "", dir);
}

std::string PrivateBlockOutput(const std::string &lines, bool closed)
{
    // The two framing lines already contain their indent, so only the lines between them pass
    // through Indented.
    return "   Reading Cladora block\n" + Indented(lines) + (closed ? "   Exiting Cladora block\n" : "");
}

std::string CaseText(const std::string &text)
{
    std::string out;
    // The limit is tested on the escaped output before each byte, and an escape is never split: a
    // control byte met at length 59 gives 63 characters before the dots.
    for (size_t i = 0; i < text.size() && out.size() < 60; i++) {
        // Without the unsigned type, bytes from 0x80 up could be negative and print with extra hex
        // digits.
        unsigned char c = (unsigned char)text[i];
        if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c >= 0x7f) {
            char code[8];
            snprintf(code, sizeof(code), "\\x%02x", c);
            out += code;
        } else {
            out += (char)c;
        }
    }
    if (out.size() >= 60)
        out += "...";
    return out;
}
