// Replays files through the fuzz target without libFuzzer: each argument is
// a file or a directory whose files are run one by one, in name order. Built
// with any compiler, so that the sanitizer build runs the seed corpus and
// every kept crash reproducer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace fs = std::filesystem;

int main(int argc, char **argv)
{
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++) {
        fs::path p = fs::absolute(argv[i]);
        if (fs::is_directory(p)) {
            for (const auto &entry : fs::recursive_directory_iterator(p))
                if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                    files.push_back(entry.path().string());
        } else if (fs::exists(p)) {
            files.push_back(p.string());
        } else {
            fprintf(stderr, "replay: no file %s\n", argv[i]);
            return 2;
        }
    }
    std::sort(files.begin(), files.end());

    LLVMFuzzerInitialize(&argc, &argv);
    for (const std::string &f : files) {
        std::ifstream in(f, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fprintf(stderr, "replay: %s (%zu bytes)\n", f.c_str(), bytes.size());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    }
    fprintf(stderr, "replay: %zu files done\n", files.size());
    return 0;
}
