// Real NEXUS files written by other programs: every one is read to a clear
// end (status 0, or 1 after an error message), never a crash or a hang, and
// the plain data blocks among them load.
//
// The files are kept byte for byte under tests/data/corpus/nexus (their
// sources and licences are in tests/data/corpus/README.md and MANIFEST.tsv);
// CLD_CORPUS_DIR reads them from elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/cldrun.h"

namespace fs = std::filesystem;

namespace {

std::string CorpusDir()
{
    const char *dir = getenv("CLD_CORPUS_DIR");
    return dir != nullptr ? dir : CLD_TEST_DATA "/corpus/nexus";
}

std::vector<std::string> CorpusFiles()
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(CorpusDir(), ec)) {
        std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name != "MANIFEST.tsv")
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    if (names.empty())
        names.push_back("");    // one case that skips
    return names;
}

std::string TestName(const std::string &file)
{
    std::string name = file.empty() ? "no_corpus" : file;
    for (char &c : name)
        if (!isalnum((unsigned char)c))
            c = '_';
    return name;
}

// Runs cld in batch mode on the file, from the corpus directory (so that the
// longest names still fit a file name).
CldResult RunCorpusFile(const std::string &name)
{
    return RunCld({name}, "", CorpusDir());
}

class CorpusFile : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusFile, EndsCleanlyWithAClearMessage)
{
    ASSERT_FALSE(GetParam().empty()) << "no corpus at " << CorpusDir();
    CldResult r = RunCorpusFile(GetParam());
    ASSERT_TRUE(r.status == 0 || r.status == 1) << "status " << r.status << "\n" << r.out << r.err;
    if (r.status == 0) {
        EXPECT_TRUE(HasLines(r.out, "   Tasks completed, exiting program because mode is noninteractive\n")) << r.out;
    } else {
        EXPECT_TRUE(HasLines(r.out, "   Will exit with signal 1 (error) because quitonerror is set to yes\n")) << r.out;
    }
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusFile, ::testing::ValuesIn(CorpusFiles()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return TestName(info.param); });

// The files whose data blocks hold only what the data block commands read:
// Dimensions, Format with a data type and its symbols, and a matrix of plain
// names and states. The numbers are those of their Dimensions commands.
struct PlainFile {
    const char *name;
    const char *dimensions;
};

std::ostream &operator<<(std::ostream &os, const PlainFile &c) { return os << c.name; }

const PlainFile kPlainFiles[] = {
    {"beast1__apes.nex", "   Matrix has 6 taxa and 768 characters\n"},
    {"beast2__26.nex", "   Matrix has 26 taxa and 614 characters\n"},
    {"beast2__Flu.nex", "   Matrix has 21 taxa and 1698 characters\n"},
    {"beast2__MP_analysis.nex", "   Matrix has 8 taxa and 1200 characters\n"},
    {"biopython__codonposset.nex", "   Matrix has 2 taxa and 22 characters\n"},
    {"dendropy__actinopterygii.chars.nexus", "   Matrix has 56 taxa and 7995 characters\n"},
    {"pynexus__example-wrapped-data.nex", "   Matrix has 3 taxa and 471 characters\n"},
    {"treebase__M1389.nex", "   Matrix has 21 taxa and 350 characters\n"},
};

class PlainDataBlock : public ::testing::TestWithParam<PlainFile> {};

TEST_P(PlainDataBlock, Loads)
{
    ASSERT_TRUE(fs::exists(fs::path(CorpusDir()) / GetParam().name)) << "no corpus file " << GetParam().name;
    CldResult r = RunCorpusFile(GetParam().name);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(HasLines(r.out, GetParam().dimensions)) << r.out;
    EXPECT_EQ(CountOf(r.out, "   Successfully read matrix\n"), 1) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Corpus, PlainDataBlock, ::testing::ValuesIn(kPlainFiles),
                         [](const ::testing::TestParamInfo<PlainFile> &info) { return TestName(info.param.name); });

}  // namespace
