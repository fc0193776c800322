// Sessions at the prompt for the tests of the set, type, partition,
// constraint and status commands: a data file is executed, then the typed
// lines follow, and the messages of each line are returned separately.
#pragma once

#include <string>
#include <vector>

#include "common/cldrun.h"

// tests/data/sets.nex: six taxa (alpha, beta, gamma, delta, "3", allium),
// characters 1-8 DNA and 9-12 standard; characters 4 (R), 7 (gap), 8 and 10
// (missing) are missing or ambiguous.
inline std::string SetsFixture()
{
    return std::string(CLD_TEST_DATA) + "/sets.nex";
}

// The messages printed by each typed line, without the prompt, the echo of
// the line and the empty lines that the command loop puts around them.
inline std::vector<std::string> SessionWith(const std::string &dataPath, const std::vector<std::string> &lines,
                                            std::string *whole = nullptr)
{
    std::string input;
    if (!dataPath.empty())
        input = "execute " + dataPath + "\n";
    for (const std::string &line : lines)
        input += line + "\n";
    CldResult r = RunCld({}, input);
    if (whole != nullptr)
        *whole = r.out;

    const std::string prompt = "Cladora > ";
    std::vector<size_t> starts;
    for (size_t at = r.out.find(prompt); at != std::string::npos; at = r.out.find(prompt, at + prompt.size()))
        starts.push_back(at + prompt.size());
    std::vector<std::string> segments;
    for (size_t i = 0; i < starts.size(); i++) {
        size_t end = i + 1 < starts.size() ? starts[i + 1] - prompt.size() : r.out.size();
        std::string s = r.out.substr(starts[i], end - starts[i]);
        size_t lineEnd = s.find('\n');
        s = lineEnd == std::string::npos ? "" : s.substr(lineEnd + 1);
        if (!s.empty() && s[0] == '\n')
            s.erase(0, 1);
        if (!s.empty() && s.back() == '\n')
            s.pop_back();
        segments.push_back(s);
    }
    if (!dataPath.empty() && !segments.empty())
        segments.erase(segments.begin());
    segments.resize(lines.size(), "<no output>");
    return segments;
}

inline std::vector<std::string> Session(const std::vector<std::string> &lines, std::string *whole = nullptr)
{
    return SessionWith(SetsFixture(), lines, whole);
}

inline std::vector<std::string> SplitLines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// One mark per character line of a charstat output ("   %4d -- ..."): the
// mark of the first of the texts that the line holds, "?" when none.
inline std::string CharacterMarks(const std::string &charstat, const std::vector<std::pair<std::string, char>> &marks)
{
    std::string result;
    for (const std::string &line : SplitLines(charstat)) {
        if (line.size() < 11 || line.compare(7, 4, " -- ") != 0)
            continue;
        char mark = '?';
        for (const auto &m : marks) {
            if (line.find(m.first) != std::string::npos) {
                mark = m.second;
                break;
            }
        }
        result += mark;
    }
    return result;
}

// "x" for an excluded character, "." for an included one.
inline std::string ExcludedMarks(const std::string &charstat)
{
    return CharacterMarks(charstat, {{"  Excluded", 'x'}, {"  Included", '.'}});
}

// The ordering of each character: u, o, d or i.
inline std::string OrderMarks(const std::string &charstat)
{
    return CharacterMarks(charstat, {{" Unord  ", 'u'}, {"   Ord  ", 'o'}, {" Dollo  ", 'd'}, {" Irrev  ", 'i'}});
}

// The taxon lines of a taxastat output: "x" deleted, "." included, and "o"
// for the outgroup's line when it is included, "X" when it is deleted.
inline std::string TaxonMarks(const std::string &taxastat)
{
    std::string result;
    for (const std::string &line : SplitLines(taxastat)) {
        bool deleted = line.find(" -- Deleted ") != std::string::npos;
        bool included = line.find(" -- Included") != std::string::npos;
        if (!deleted && !included)
            continue;
        bool outgroup = line.rfind(" ->", 0) == 0;
        result += outgroup ? (deleted ? 'X' : 'o') : (deleted ? 'x' : '.');
    }
    return result;
}

// The constraint columns of the taxon lines of a taxastat output, one text
// per taxon made of "*" and ".".
inline std::vector<std::string> ConstraintColumns(const std::string &taxastat)
{
    std::vector<std::string> columns;
    for (const std::string &line : SplitLines(taxastat)) {
        size_t at = line.find(" -- Deleted ");
        if (at == std::string::npos)
            at = line.find(" -- Included");
        if (at == std::string::npos)
            continue;
        std::string marks;
        for (size_t i = at + 12; i < line.size(); i++)
            if (line[i] == '*' || line[i] == '.')
                marks += line[i];
        columns.push_back(marks);
    }
    return columns;
}

// The same commands dispatched in this process, so that the records behind
// them can be read: the fixture is executed in SetUp.
#include <gtest/gtest.h>

#include "shell/shell.h"

class SetsInProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::internal::CaptureStdout();
        FillParameterTable();
        InitializeProgram();
        DeleteMatrix();
        isInterleaved = 0;
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(Run("execute " + SetsFixture() + ";"), 0) << out;
    }
    void TearDown() override
    {
        testing::internal::CaptureStdout();
        DeleteMatrix();
        testing::internal::GetCapturedStdout();
    }
    // Dispatches one command string at the top level, as the prompt does,
    // and keeps what it printed in out.
    int Run(const std::string &command)
    {
        std::vector<char> buffer(command.begin(), command.end());
        buffer.push_back('\0');
        expectedKinds = TokenBit(TK_COMMAND);
        testing::internal::CaptureStdout();
        int status = ProcessCommand(buffer.data());
        out = testing::internal::GetCapturedStdout();
        return status;
    }
    std::string out;
};
