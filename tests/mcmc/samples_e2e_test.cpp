// A sample file that cannot be written ends the run, through the real
// program: the run is repeated with the same seeds under a limit on the
// size of the files it writes, a few bytes below what one file reached
// without it, as a disk that fills up at that point.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/cldrun.h"

namespace {

// Runs cld on the file in dir with every file it writes limited to limit
// bytes: a write beyond fails (the signal of the limit is ignored).
// Standard output and error are read from a pipe, which the limit does not
// touch. Gives up after a minute, as RunCld does.
CldResult RunCldWithFileSizeLimit(const std::string &file, const std::string &dir, long limit)
{
    CldResult result{"", "", -1};
    int fds[2];
    if (pipe(fds) != 0)
        return result;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit r = {(rlim_t)limit, (rlim_t)limit};
        setrlimit(RLIMIT_FSIZE, &r);
        execl("/usr/bin/timeout", "timeout", "60", CLD_BINARY, file.c_str(), (char *)nullptr);
        _exit(127);
    }
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof(buffer))) > 0)
        result.out.append(buffer, (size_t)n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

struct FullDiskCase {
    const char *name;
    const char *commands;   // before the run
    const char *settings;   // of the mcmc command
    const char *file;       // the file that reaches the limit first
    long below;             // the limit: the file's size without one, less this
};

std::ostream &operator<<(std::ostream &os, const FullDiskCase &c) { return os << c.name; }

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, EndsTheRunWithAMessage)
{
    const FullDiskCase &c = GetParam();
    const std::string data = ReadFileText(std::string(CLD_TEST_DATA) + "/mcmc/six.nex");
    ASSERT_FALSE(data.empty());
    const std::string nexus = data + "begin cladora;\n" + c.commands + "mcmc filename=x seed=11 swapseed=12 runidseed=13 " +
                              c.settings + ";\nend;\n";
    const std::vector<std::string> files = {"x.p", "x.t", "x.run1.p", "x.run1.t", "x.run2.p", "x.run2.t", "x.mcmc"};

    std::string free = MakeTempDir();
    WriteFile(free, "run.nex", nexus);
    ASSERT_EQ(RunCld({"run.nex"}, "", free).status, 0);
    const std::string written = ReadFileText(free + "/" + c.file);
    const long limit = (long)written.size() - c.below;
    // The other files stay below the limit throughout.
    for (const std::string &f : files) {
        if (f != c.file && FileExists(free + "/" + f)) {
            ASSERT_LE((long)ReadFileText(free + "/" + f).size(), limit) << f;
        }
    }

    std::string full = MakeTempDir();
    WriteFile(full, "run.nex", nexus);
    CldResult r = RunCldWithFileSizeLimit("run.nex", full, limit);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(HasLines(r.out, std::string("      Could not write to file \"") + c.file +
                                    "\"\n"
                                    "      Error in command \"Mcmc\"\n"))
        << r.out;
    // Closing the file again when the run's memory is released says nothing
    // more.
    EXPECT_EQ(CountOf(r.out, "Could not write to file"), 1) << r.out;
    EXPECT_EQ(CountOf(r.out, "Analysis completed"), 0);
    // A tree file that takes every sample but not its end keeps them all.
    if (c.below == 5) {
        EXPECT_EQ(ReadFileText(full + "/" + c.file), written.substr(0, written.size() - 5));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, FullDisk,
    ::testing::Values(
        // Long parameter lines and short trees: the parameter file fills
        // first, at the last sample.
        FullDiskCase{"ParameterSample", "lset nst=6 rates=gamma;\n",
                     "ngen=1000 samplefreq=10 nruns=1 nchains=1 mcmcdiagn=no savebrlens=no", "x.p", 1},
        FullDiskCase{"TreeSample", "", "ngen=1000 samplefreq=10 nruns=1 nchains=1 mcmcdiagn=no", "x.t", 6},
        // Every sample fits, the closing "end;" does not.
        FullDiskCase{"EndOfTheTreeFile", "", "ngen=1000 samplefreq=10 nruns=1 nchains=1 mcmcdiagn=no", "x.t", 5},
        // A diagnosis every 10 generations and few samples: the diagnostics
        // file fills first, at its last row.
        FullDiskCase{"DiagnosticsRow", "", "ngen=1000 samplefreq=500 diagnfreq=10 nruns=2 nchains=1", "x.mcmc", 1}),
    [](const ::testing::TestParamInfo<FullDiskCase> &info) { return std::string(info.param.name); });

}  // namespace
