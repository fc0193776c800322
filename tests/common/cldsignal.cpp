/*
 * Starts cld by fork and exec with a pipe as its standard input, then polls a file in its
 * directory to decide when to interrupt it. The order is fixed: input, enough lines in the file,
 * SIGINT, a short pause, the answer, end of input. The polling loop ends when the child exits or
 * the time is up, and in both cases the child is reaped before its output files are read.
 */
#include "common/cldsignal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

// Counts line ends, so a last line still being written is not included. A file that does not exist
// yet counts as 0, which lets polling begin before cld creates it.
int CountLines(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    int n = 0;
    char c;
    while (in.get(c))
        if (c == '\n')
            n++;
    return n;
}

void WriteAll(int fd, const std::string &text)
{
    size_t done = 0;
    // write may accept only part of the text, so the rest is offered again. An error, such as the
    // child having exited, ends the attempt silently.
    while (done < text.size()) {
        ssize_t w = write(fd, text.data() + done, text.size() - done);
        if (w <= 0)
            return;
        done += (size_t)w;
    }
}

}  // namespace

CldResult RunCldInterrupted(const std::vector<std::string> &args, const std::string &dir, const std::string &input,
                            const std::string &watchFile, int minLines, const std::string &answer,
                            int timeoutSeconds)
{
    CldResult result{"", "", -1};
    const std::string outPath = dir + "/.signal.out";
    const std::string errPath = dir + "/.signal.err";
    int toChild[2];
    if (pipe(toChild) != 0)
        return result;
    // Otherwise writing to the pipe after the child has exited would kill the test process. The
    // setting applies to the whole process and remains in force afterwards; the child inherits it
    // through exec.
    signal(SIGPIPE, SIG_IGN);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(toChild[0], 0);
        close(toChild[0]);
        // If the child kept its own copy of the write end, its standard input would never reach
        // end of file.
        close(toChild[1]);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        // This comes after the opens, so a relative dir is resolved only once for each path, from
        // the directory of the parent.
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(CLD_BINARY));
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(CLD_BINARY, argv.data());
        _exit(127);
    }
    // With the parent's copy of the read end closed, a write after the child's exit fails instead
    // of going into a pipe nobody reads.
    close(toChild[0]);
    WriteAll(toChild[1], input);

    auto start = std::chrono::steady_clock::now();
    auto elapsed = [&]() {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    };
    int status = 0;
    bool exited = false;
    bool signalled = false;
    while (!exited && elapsed() < timeoutSeconds) {
        // WNOHANG keeps the loop running while the child lives. A successful call reaps it, so the
        // final waitpid is reached only when exited is still false.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            break;
        }
        if (!signalled && CountLines(dir + "/" + watchFile) >= minLines) {
            kill(pid, SIGINT);
            // Give the program a moment to see the signal before answering.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            WriteAll(toChild[1], answer);
            close(toChild[1]);
            // Marks the write end as closed, so that it is not closed again after the loop, where
            // the descriptor number might already belong to something else.
            toChild[1] = -1;
            signalled = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (toChild[1] >= 0)
        close(toChild[1]);
    if (!exited) {
        kill(pid, SIGKILL);
        // SIGKILL cannot be caught, so this blocking wait ends and leaves no zombie. The status it
        // stores is not used; 124 is reported instead.
        waitpid(pid, &status, 0);
        result.status = 124;
    } else {
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    result.out = ReadFileText(outPath);
    result.err = ReadFileText(errPath);
    return result;
}
