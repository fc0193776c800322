// Character partitions: the partition command at the prompt, with the
// divisions read back from charstat, and the records behind them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/sets_session.h"
#include "shell/shell.h"

namespace {

// The divisions of partition p (from 1) in a charstat output at the top
// level, one digit per character (the column of partition p begins at
// position 50 + 3(p - 1) and is " %2d").
std::string Divisions(const std::string &charstat, int p)
{
    // Collects one digit per character row; a result starting with "?" means the column isn't
    // there at all, which the tests use to prove that no further partition exists.
    std::string result;
    for (const std::string &line : SplitLines(charstat)) {
        // Character rows are recognised by " -- " at position 7. The length is tested first
        // because compare() throws when its start position lies past the end of the string.
        if (line.size() < 11 || line.compare(7, 4, " -- ") != 0)
            continue;
        // For example, p = 2 reads positions 53 to 55, so a row needs at least 56 characters to
        // hold that column.
        size_t at = 50 + 3 * (size_t)(p - 1);
        // Stops at the first row that is too short. If the column is missing from the first row
        // on, the result is exactly "?"; if it breaks off later, the digits read so far stay in
        // front of it.
        if (line.size() < at + 3)
            return result + "?";
        std::string cell = line.substr(at, 3);
        // A one-digit division "  1" becomes "1". Anything wider or shifted, such as " 12", is put
        // in brackets as "( 12)", so it can't pass for a single digit in a comparison.
        result += cell[0] == ' ' && cell[1] == ' ' ? cell.substr(2) : "(" + cell + ")";
    }
    return result;
}

// The "%d character partitions defined:" line and the summary lines after it.
std::string Summary(const std::string &charstat)
{
    size_t end = charstat.find("\n\n");
    // Cuts at the first blank line but keeps the newline that ends the last summary line; without
    // a blank line the whole output is returned.
    return charstat.substr(0, end == std::string::npos ? charstat.size() : end + 1);
}

// One session: lines are entered in order, then charstat is added by the loop. Only the output of
// the last line is compared, so earlier lines serve as setup.
struct PartitionCase {
    std::vector<std::string> lines;
    std::string messages;   // of the last line
    // Counts the default partition, so it is 1 when nothing was stored, and it doubles as the
    // column number that last is compared with.
    int partitions;         // partitions that charstat then lists
    const char *last;       // divisions of the last of them
};

// Characters 1-8 are of one data type and 9-12 of another; this is the division expected of the
// default partition.
const char *const kByType = "111111112222";

TEST(Partition, DivisionsFromRangesStepsAndSets)
{
    // Divisions are numbered in the order written, so "9-., 1-8" gives the first eight characters
    // a 2. In thirds, 1-8\3 takes 1, 4, 7, then 2-8\3 takes 2, 5, 8, then 3-8\3 takes 3, 6, and
    // 9-. takes the rest as 4, which reads 123123124444.
    const PartitionCase cases[] = {
        {{"partition bygene = 2: 1-8, 9-12"}, "   Defining partition called bygene\n", 2, kByType},
        {{"partition bygene = 2: 9-., 1-8"}, "   Defining partition called bygene\n", 2, "222222221111"},
        {{"charset dna = 1-8", "charset std = 9-.", "partition bysets = 2: dna, std"},
         "   Defining partition called bysets\n", 2, kByType},
        {{"partition thirds = 4: 1-8\\3, 2-8\\3, 3-8\\3, 9-."}, "   Defining partition called thirds\n", 2,
         "123123124444"},
        {{"partition each = 3: 1 2 3 4 5 6 7 8, 9 10, 11 12"}, "   Defining partition called each\n", 2,
         "111111112233"},
        // members of a set given in a later division move to it, without a message
        {{"charset late = 9-12", "partition moved = 2: 1-12, late"}, "   Defining partition called moved\n", 2,
         kByType},
        {{"partition 12 = 2: 1-8, 9-12"}, "   Defining partition called 12\n", 2, kByType},
        {{"partition a = 2: 1-8, 9-12", "partition b = 3: 1-4, 5-8, 9-12"}, "   Defining partition called b\n", 3,
         "111122223333"},
    };
    for (const PartitionCase &c : cases) {
        std::vector<std::string> lines = c.lines;
        lines.push_back("charstat");
        std::vector<std::string> out = Session(lines);
        size_t n = c.lines.size();
        // Outputs are indexed like the input lines: n - 1 is the last command of the case and n is
        // the added charstat.
        EXPECT_EQ(out[n - 1], c.messages) << c.lines.back();
        EXPECT_EQ(Divisions(out[n], c.partitions), c.last) << c.lines.back() << "\n" << out[n];
        // Column 1 must be unchanged by whatever the user defines.
        EXPECT_EQ(Divisions(out[n], 1), kByType) << c.lines.back();
        // One column past the last must be missing, which pins the number of partitions exactly.
        EXPECT_EQ(Divisions(out[n], c.partitions + 1), "?") << c.lines.back();
    }
}

TEST(Partition, FailuresStoreNothing)
{
    const std::string defining = "   Defining partition called p\n";
    const std::string error = "   Error in command \"Partition\"\n";
    // Bad names are refused before the "Defining" line is printed. In "1-8 ms, 9-12" the set puts
    // character 10 in division 1 and the later range then collides with it, whereas a set given
    // after a range moves its members silently. The set 5-3 is accepted but holds no characters,
    // so division 1 stays empty. Names differing only in case, p and P, count as the same.
    const PartitionCase cases[] = {
        {{"partition p = 2: 1-4, 5-8, 9-12"}, defining + "   Too many partitions of the data (expecting 2)\n", 1,
         kByType},
        {{"partition p = 3: 1-8, 9-12"},
         defining + "   Did not find correct number of partitions (expecting 3, found 2)\n" + error, 1, kByType},
        // characters left out
        {{"partition p = 2: 1-10"}, defining + "   Character 11 not included in partition\n" + error, 1, kByType},
        {{"partition p = 2: 2-8, 9-12"}, defining + "   Character 1 not included in partition\n" + error, 1,
         kByType},
        // a character in two divisions
        {{"partition p = 2: 1-8, 8-12"}, defining + "   Character 8 defined more than once\n" + error, 1, kByType},
        {{"charset ms = 10", "partition p = 2: 1-8 ms, 9-12"},
         defining + "   Character 10 defined more than once\n" + error, 1, kByType},
        {{"charset empty = 5-3", "partition p = 2: empty, 1-12"},
         defining + "   Could not find a division for character division 1\n" + error, 1, kByType},
        // ... and the name may be used again
        {{"charset empty = 5-3", "partition p = 2: empty, 1-12", "partition p = 2: 1-8, 9-12"}, defining, 2,
         kByType},
        {{"partition p = 1: 1-."}, defining + "   There are two different data types for partition division 1\n" + error,
         1, kByType},
        {{"partition p = 2: 1-9, 10-12"},
         defining + "   There are two different data types for partition division 1\n" + error, 1, kByType},
        {{"partition default = 1: 1-."}, "   Partition name 'default' has been used previously\n", 1, kByType},
        {{"partition p = 2: 1-8, 9-12", "partition P = 2: 1-8, 9-12"},
         "   Partition name 'P' has been used previously\n", 2, kByType},
        {{"partition p = 2: nosuch"}, defining + "   Could not find a character set called nosuch\n", 1, kByType},
        {{"partition p = 2: 1-8\\1, 9-12"}, defining + "   Improperly formatted charset\n", 1, kByType},
        {{"partition p = 2: 1-13"},
         defining + "   Character number 13 is out of range (should be between 1 and 12)\n", 1, kByType},
        {{"partition p = 151: 1-."}, defining + "   A partition may divide the characters into at most 150 parts\n", 1,
         kByType},
        {{"partition p = .: 1-."}, defining + "   The number of divisions must be a whole number (found \".\")\n", 1,
         kByType},
        {{"partition " + std::string(100, 'p') + " = 1: 1-."}, "   Partition name is too long\n", 1, kByType},
    };
    for (const PartitionCase &c : cases) {
        std::vector<std::string> lines = c.lines;
        lines.push_back("charstat");
        std::vector<std::string> out = Session(lines);
        size_t n = c.lines.size();
        EXPECT_EQ(out[n - 1], c.messages) << c.lines.back();
        // In most cases partitions is 1, so this checks that the default partition survived the
        // failure; where an earlier line succeeded, it checks that stored partition instead.
        EXPECT_EQ(Divisions(out[n], c.partitions), c.last) << c.lines.back() << "\n" << out[n];
        // A failed partition must not show up as an extra column.
        EXPECT_EQ(Divisions(out[n], c.partitions + 1), "?") << c.lines.back();
    }
}

TEST(Partition, AtMost30WithTheDefaultAndTheListInCharstat)
{
    std::vector<std::string> lines;
    // With the default as number 1, p1 to p29 take numbers 2 to 30 and fill the table, so p30 is
    // the first one refused.
    for (int i = 1; i <= 29; i++)
        lines.push_back("partition p" + std::to_string(i) + " = 2: 1-8, 9-12");
    lines.push_back("partition p30 = 2: 1-8, 9-12");
    lines.push_back("set partition=p29");
    lines.push_back("charstat");
    // Outputs 0 to 28 belong to p1 to p29, 29 to p30, 30 to the set command and 31 to charstat.
    std::vector<std::string> out = Session(lines);
    EXPECT_EQ(out[28], "   Defining partition called p29\n");
    EXPECT_EQ(out[29], "   You cannot define more than 30 partitions\n");
    std::string expected = "   30 character partitions defined:\n"
                           "      Partition 1 (\"Default\") divides the characters into 2 parts\n";
    // The listed number is one higher than the one in the name, because the default comes first.
    for (int i = 1; i <= 29; i++)
        expected += "      Partition " + std::to_string(i + 1) + " (\"p" + std::to_string(i) +
                    "\") divides the characters into 2 parts\n";
    expected += "      Current partition is \"p29\"\n";
    EXPECT_EQ(Summary(out[31]), expected);
    EXPECT_EQ(Divisions(out[31], 30), kByType);
}

// ---------------------------------------------------------------------------
// The records
// ---------------------------------------------------------------------------

class PartitionRecords : public SetsInProcess {};

TEST_F(PartitionRecords, StoredDivisionsAndTheirCount)
{
    ASSERT_EQ(Run("partition thirds = 4: 1-8\\3, 2-8\\3, 3-8\\3, 9-.;"), 0) << out;
    EXPECT_EQ(numDefinedPartitions, 2);
    const int expected[12] = {1, 2, 3, 1, 2, 3, 1, 2, 4, 4, 4, 4};
    // partitionId is indexed from 0 while partition numbers start at 1, so partition 2 is stored
    // at index 1.
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(charInfo[i].partitionId[1], expected[i]) << i;
    char name[100];
    ASSERT_EQ(GetNameFromList(partitionNames, name, 2), 0);
    EXPECT_STREQ(name, "thirds");
    EXPECT_EQ(CountPartitionDivisions(1), 2);
    EXPECT_EQ(CountPartitionDivisions(2), 4);

    // The count is of distinct division numbers between 1 and 150.
    const int ids[12] = {3, 3, 7, 0, 151, 7, 3, 150, 7, 3, 3, 3};
    // Fills the column of a third partition directly, without defining one, so that values no
    // command would store can be counted.
    for (int i = 0; i < 12; i++)
        charInfo[i].partitionId[2] = ids[i];
    // 0 and 151 fall outside the range and repeats count once, leaving 3, 7 and 150.
    EXPECT_EQ(CountPartitionDivisions(3), 3);
}

// The command fails only after its divisions have been read, so the count, the name list and the
// character records are each checked for leftovers.
TEST_F(PartitionRecords, AWithdrawnPartitionLeavesNoTrace)
{
    ASSERT_EQ(Run("charset empty = 5-3;"), 0) << out;
    EXPECT_EQ(Run("partition p = 2: empty, 1-12;"), 1);
    EXPECT_EQ(numDefinedPartitions, 1);
    int position;
    // A return value of 1 here means that the name isn't in the list.
    EXPECT_EQ(FindNameInList("p", partitionNames, &position), 1);
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(charInfo[i].partitionId[1], 0) << i;
}

// A name list out of step with the count of partitions: the name would land
// at another number than the partition's, so it is refused and taken back.
TEST_F(PartitionRecords, TheNameMustLandAtThePartitionsNumber)
{
    // The call below sets this to the length of the list: it starts at 0 and comes back as 2, for
    // the default name and "stray".
    int numNames = 0;
    ASSERT_EQ(AppendNameToList("stray", partitionNames, &numNames), 0);
    ASSERT_EQ(numNames, 2);
    // The next partition would be number 2, but its name would be third in the list, so the
    // command has to fail.
    EXPECT_EQ(Run("partition p = 2: 1-8, 9-12;"), 1);
    EXPECT_EQ(out, "   Defining partition called p\n   Problem adding charset p to list\n"
                   "   Error in command \"Partition\"\n");
    EXPECT_EQ(numDefinedPartitions, 1);
    int position;
    // Only the name just added is removed; "stray" must still be second, as checked below.
    EXPECT_EQ(FindNameInList("p", partitionNames, &position), 1);
    char name[100];
    ASSERT_EQ(GetNameFromList(partitionNames, name, 2), 0);
    EXPECT_STREQ(name, "stray");
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(charInfo[i].partitionId[1], 0) << i;
}

}  // namespace
