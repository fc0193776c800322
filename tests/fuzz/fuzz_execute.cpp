// Fuzz target: arbitrary bytes executed as a command file.
//
// The program is initialised once, as at start-up in batch mode. Each input
// is written to a file in a scratch directory of its own and run there with
// "execute" through the dispatcher (so that files the commands write stay in
// that directory); the data and every setting are reset afterwards, so that
// every input starts from the same state. The fuzzer's own files (corpus,
// artifacts) are read and written from the directory it was started in.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "shell/shell.h"

// Huge Dimensions are refused as an allocation failure, not reported by the
// fuzzer as running out of memory.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=64:detect_leaks=1";
}

static const char *kInputName = "input.nex";
static char scratch[] = "/tmp/cldfuzz.XXXXXX";

static void RemoveScratch()
{
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
}

static void SetBatchConditions()
{
    isInteractive = 0;
    autoClose = 1;
    autoOverwrite = 1;
    noWarnings = 1;
    quitOnError = 1;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    (void)argc;
    (void)argv;
    if (mkdtemp(scratch) == nullptr) {
        perror("cld fuzz: scratch directory");
        abort();
    }
    atexit(RemoveScratch);
    fprintf(stderr, "cld fuzz: inputs are executed in %s\n", scratch);
    // Nothing waits for an answer, and the messages go nowhere (they are
    // still formatted, so every message is exercised).
    if (freopen("/dev/null", "r", stdin) == nullptr || freopen("/dev/null", "w", stdout) == nullptr) {
        perror("cld fuzz: /dev/null");
        abort();
    }
    setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    FillParameterTable();
    globalSeed = swapSeed = runIdSeed = 1;
    if (InitializeProgram() != 0)
        abort();
    SetBatchConditions();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int startDir = open(".", O_RDONLY | O_DIRECTORY);
    if (startDir < 0 || chdir(scratch) != 0)
        abort();
    FILE *fp = fopen(kInputName, "wb");
    if (fp == nullptr)
        abort();
    if (size > 0 && fwrite(data, 1, size, fp) != size)
        abort();
    fclose(fp);

    // The state of the command loop before a command-line file.
    expectedKinds = TokenBit(TK_COMMAND);
    inComment = 0;
    commentDepth = 0;
    inForeignBlock = 0;
    fileNameMode = 0;
    executeDepth = 0;
    curCommand = nullptr;
    strcpy(indent, "");
    SetBatchConditions();

    char command[64];
    snprintf(command, sizeof(command), "Execute %s;", kInputName);
    ProcessCommand(command);

    // Reset the data and every setting for the next input.
    if (logFile != nullptr)
        CloseFile(&logFile);
    logToFile = 0;
    echoToScreen = 1;
    DeleteMatrix();
    isInterleaved = 0;
    inDataBlock = inCladoraBlock = inTreesBlock = 0;

    if (fchdir(startDir) != 0)
        abort();
    close(startDir);
    return 0;
}
