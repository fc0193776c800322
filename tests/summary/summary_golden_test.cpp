// sumt and comparetree through the real program on the cases of
// tests/data/summary/golden: every output a case names (".parts", ".con",
// ".trprobs", ".brlens", comparetree's ".parts" and ".dists", the screen)
// must equal, byte for byte, what the program wrote before its name lists
// were indexed and its split search hashed (tests/summary/make_summary_golden.py
// wrote them then). The cases cover the consensus fixtures, several runs,
// several tree numbers, pruned and absent taxa, translate tables matched
// without regard to case, prior samples whose many splits and topologies of
// equal count test the order of ties, storage that grows past its first
// 10000 splits and 1000 topologies, trees of 40 and 60 taxa (rooted clock
// trees among them), and runs whose trees differ in rooting.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/cldrun.h"

namespace {

const std::string kGolden = std::string(CLD_TEST_DATA) + "/summary/golden";

struct GoldenCase {
    std::vector<std::pair<std::string, std::string>> files;   // name in the run folder, path under tests/data
    std::string input;                                        // standard input, "quit" last
    std::vector<std::string> compare;                         // outputs, "screen" for standard output
};

GoldenCase ReadCase(const std::string &name)
{
    GoldenCase c;
    std::ifstream in(kGolden + "/" + name + "/case.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::string word = line.substr(0, line.find(' '));
        std::string rest = line.size() > word.size() ? line.substr(word.size() + 1) : "";
        std::istringstream fields(rest);
        if (word == "file") {
            std::string target, source;
            fields >> target >> source;
            c.files.push_back({target, source});
        } else if (word == "input") {
            c.input += rest + "\n";
        } else if (word == "compare") {
            for (std::string output; fields >> output;)
                c.compare.push_back(output);
        } else {
            ADD_FAILURE() << name << ": unknown line " << line;
        }
    }
    c.input += "quit\n";
    return c;
}

std::vector<std::string> CaseNames()
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(kGolden))
        if (entry.is_directory())
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The first line where the two texts differ, for the failure message.
std::string FirstDifference(const std::string &expected, const std::string &actual)
{
    std::istringstream a(expected), b(actual);
    std::string la, lb;
    for (int line = 1;; line++) {
        bool moreA = (bool)std::getline(a, la), moreB = (bool)std::getline(b, lb);
        if (!moreA && !moreB)
            return "the texts differ only in their line ends";
        if (la != lb || moreA != moreB)
            return "line " + std::to_string(line) + ": expected \"" + (moreA ? la : "<end>") + "\", found \"" +
                   (moreB ? lb : "<end>") + "\"";
    }
}

class SummaryGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(SummaryGolden, OutputsEqualTheRecordedOnes)
{
    const std::string name = GetParam();
    GoldenCase c = ReadCase(name);
    ASSERT_FALSE(c.compare.empty()) << name;
    std::string dir = MakeTempDir();
    for (const auto &[target, source] : c.files) {
        std::string text = ReadFileText(std::string(CLD_TEST_DATA) + "/" + source);
        ASSERT_FALSE(text.empty()) << source;
        WriteFile(dir, target, text);
    }
    CldResult r = RunCld({}, c.input, dir, 600);
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string &output : c.compare) {
        const bool screen = output == "screen";
        std::string expected = ReadFileText(kGolden + "/" + name + "/" + (screen ? "screen.txt" : output));
        ASSERT_FALSE(expected.empty()) << output;
        std::string actual = screen ? r.out : ReadFileText(dir + "/" + output);
        EXPECT_TRUE(actual == expected) << output << ": " << FirstDifference(expected, actual);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SummaryGolden, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

}  // namespace
