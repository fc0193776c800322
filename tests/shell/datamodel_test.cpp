// The data model: name lists, the allocation and release of the matrix with
// its records and allocFlags slots.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/cldrun.h"
#include "shell/shell.h"

namespace {

// A name list of the given capacity: blanks, and the NUL in its last byte;
// indexed (IndexNameList) or walked as it stands.
class TestList {
public:
    // Size must be at least 1, because the last byte is written without a check. The NUL goes in
    // before IndexNameList runs, so the index is built on a terminated list.
    TestList(size_t size, bool indexed) : text_(size, ' ')
    {
        text_[size - 1] = '\0';
        if (indexed)
            IndexNameList(text_.data());
    }
    // Runs for both kinds of list. The buffer is freed right after this, and a later list may get
    // the same address, so no index entry for it may stay behind.
    ~TestList() { ForgetNameList(text_.data()); }
    char *data() { return text_.data(); }

private:
    std::vector<char> text_;
};

// Runs f with stdout captured and returns what it printed, so a test can compare a message or just
// drop it. Calls can't be nested, since gtest allows one stdout capture at a time. An ASSERT
// inside f would leave only f and not the test, which is why the callers use EXPECT there.
std::string Quiet(const std::function<void()> &f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// Every rule holds alike for a list walked as it stands and an indexed one.
class NameLists : public ::testing::TestWithParam<bool> {};

// Lookup ignores case but compares whole names, and positions count from 1. Each append also
// reports through n how many names the list then holds.
TEST_P(NameLists, FoundWithoutRegardToCaseAndOnlyWhole)
{
    TestList list(3000, GetParam());
    int n = 0;
    ASSERT_EQ(AppendNameToList("Alpha", list.data(), &n), 0);
    EXPECT_EQ(n, 1);
    ASSERT_EQ(AppendNameToList("beta", list.data(), &n), 0);
    EXPECT_EQ(n, 2);
    ASSERT_EQ(AppendNameToList("GAMMA", list.data(), &n), 0);
    EXPECT_EQ(n, 3);

    // "Alph" is a prefix of a stored name and "Alphas" extends one; neither may match, nor may the
    // empty name. The position is compared only where the name is found, so the 0 in the failing
    // rows is a filler.
    struct {
        const char *name;
        int status, position;
    } cases[] = {
        {"alpha", 0, 1}, {"ALPHA", 0, 1}, {"Beta", 0, 2}, {"gamma", 0, 3},
        {"Alph", 1, 0},  {"Alphas", 1, 0}, {"bet", 1, 0}, {"", 1, 0}, {"delta", 1, 0},
    };
    for (const auto &c : cases) {
        int position = 0;
        EXPECT_EQ(FindNameInList(c.name, list.data(), &position), c.status) << c.name;
        if (c.status == 0) {
            EXPECT_EQ(position, c.position) << c.name;
        }
    }

    char name[100];
    ASSERT_EQ(GetNameFromList(list.data(), name, 2), 0);
    EXPECT_STREQ(name, "beta");
    // Fewer names than asked for: 1, silently.
    EXPECT_EQ(Quiet([&] { EXPECT_EQ(GetNameFromList(list.data(), name, 4), 1); }), "");

    // With no name appended the first byte is already a blank, so the search must end at once with
    // 1.
    TestList empty(3000, GetParam());
    int position = 0;
    EXPECT_EQ(FindNameInList("Alpha", empty.data(), &position), 1);
}

// The limit counts characters without the NUL: 99 of them and the NUL exactly fill the name[100]
// buffers that GetNameFromList writes to.
TEST_P(NameLists, NamesOfNinetyNineCharactersAndNoLonger)
{
    TestList list(3000, GetParam());
    std::string longest(99, 'q');
    std::string tooLong(100, 'r');
    int n = 0;
    ASSERT_EQ(AppendNameToList(longest.c_str(), list.data(), &n), 0);
    ASSERT_EQ(AppendNameToList("after", list.data(), &n), 0);
    EXPECT_EQ(n, 2);

    // A refused name must leave both the list and the caller's count as they were, so n is still 2
    // afterwards.
    std::string out = Quiet([&] { EXPECT_EQ(AppendNameToList(tooLong.c_str(), list.data(), &n), 1); });
    EXPECT_NE(out.find("at most 99"), std::string::npos) << out;
    EXPECT_EQ(n, 2);

    int position = 0;
    ASSERT_EQ(FindNameInList(std::string(99, 'Q').c_str(), list.data(), &position), 0);
    EXPECT_EQ(position, 1);
    ASSERT_EQ(FindNameInList("AFTER", list.data(), &position), 0);
    EXPECT_EQ(position, 2);

    char name[100];
    ASSERT_EQ(GetNameFromList(list.data(), name, 1), 0);
    EXPECT_EQ(std::string(name), longest);
    ASSERT_EQ(GetNameFromList(list.data(), name, 2), 0);
    EXPECT_STREQ(name, "after");
}

TEST_P(NameLists, StringIsTooFull)
{
    // 299 names of nine characters and their "|" fill 2990 of 3000 bytes;
    // the next one would reach the final byte.
    TestList list(3000, GetParam());
    int n = 0;
    char name[16];
    for (int i = 0; i < 299; i++) {
        // Five digits keep each name at nine characters, hence ten bytes with its bar; the byte
        // count of this test rests on that width.
        snprintf(name, sizeof(name), "name%05d", i);
        ASSERT_EQ(AppendNameToList(name, list.data(), &n), 0) << i;
    }
    EXPECT_EQ(n, 299);
    EXPECT_EQ(Quiet([&] { EXPECT_EQ(AppendNameToList("name00299", list.data(), &n), 1); }),
              "   String is too full (2 2999)\n");
    EXPECT_EQ(n, 299);
    char got[100];
    ASSERT_EQ(GetNameFromList(list.data(), got, 299), 0);
    EXPECT_STREQ(got, "name00298");
    int position = 0;
    // The numbering in the names starts at 0 and positions start at 1, so name00150 is found at
    // 151.
    ASSERT_EQ(FindNameInList("NAME00150", list.data(), &position), 0);
    EXPECT_EQ(position, 151);

    // A list whose free part is used up to its NUL refuses at once.
    TestList small(10, GetParam());
    // Eight letters and the bar take bytes 0 to 8 and the NUL is byte 9, so not one blank is left
    // for the next name.
    ASSERT_EQ(AppendNameToList("abcdefgh", small.data(), &n), 0);
    EXPECT_EQ(Quiet([&] { EXPECT_EQ(AppendNameToList("x", small.data(), &n), 1); }),
              "   String is too full (1 9)\n");
}

TEST_P(NameLists, RemoveLastNameThenAShorterName)
{
    TestList list(3000, GetParam());
    int n = 0;
    AppendNameToList("Alpha", list.data(), &n);
    AppendNameToList("Longname", list.data(), &n);
    ASSERT_EQ(RemoveLastName(list.data()), 0);
    int position = 0;
    EXPECT_EQ(FindNameInList("Longname", list.data(), &position), 1);

    // The count comes from the list and not from adding to n: n was already 2 before the removal,
    // and after this append it is 2 again, not 3.
    ASSERT_EQ(AppendNameToList("Xy", list.data(), &n), 0);
    EXPECT_EQ(n, 2);
    char name[100];
    ASSERT_EQ(GetNameFromList(list.data(), name, 2), 0);
    EXPECT_STREQ(name, "Xy");
    ASSERT_EQ(FindNameInList("xy", list.data(), &position), 0);
    EXPECT_EQ(position, 2);
    // The old name's tail after the new "|" is ignored.
    EXPECT_EQ(FindNameInList("name", list.data(), &position), 1);
    // Left-over characters with no bar after them don't count as a name, so there is no third one
    // yet.
    EXPECT_EQ(GetNameFromList(list.data(), name, 3), 1);
    // The next append starts right behind the last bar and writes over the left-over characters
    // there.
    ASSERT_EQ(AppendNameToList("Third", list.data(), &n), 0);
    EXPECT_EQ(n, 3);
    ASSERT_EQ(GetNameFromList(list.data(), name, 3), 0);
    EXPECT_STREQ(name, "Third");

    TestList empty(100, GetParam());
    EXPECT_EQ(Quiet([&] { EXPECT_EQ(RemoveLastName(empty.data()), 1); }), "   Could not find name to remove\n");
}

// A blank inside a name ends the search of the list there (the free rest of
// a list is blanks), and a "|" inside a name cuts it in two; the positions
// count every "|".
TEST_P(NameLists, BlanksAndBarsInsideNames)
{
    TestList list(3000, GetParam());
    int n = 0;
    ASSERT_EQ(AppendNameToList("Alpha", list.data(), &n), 0);
    ASSERT_EQ(AppendNameToList("two words", list.data(), &n), 0);
    // Appending goes by the bars, so the blank in "two words" doesn't stop it and Gamma becomes
    // the third name. FindNameInList can't get past that blank, while GetNameFromList still
    // reaches Gamma by number.
    ASSERT_EQ(AppendNameToList("Gamma", list.data(), &n), 0);
    EXPECT_EQ(n, 3);
    int position = 0;
    EXPECT_EQ(FindNameInList("ALPHA", list.data(), &position), 0);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(FindNameInList("two words", list.data(), &position), 1);
    EXPECT_EQ(FindNameInList("gamma", list.data(), &position), 1);
    char name[100];
    ASSERT_EQ(GetNameFromList(list.data(), name, 3), 0);
    EXPECT_STREQ(name, "Gamma");

    TestList barred(3000, GetParam());
    n = 0;
    ASSERT_EQ(AppendNameToList("x", barred.data(), &n), 0);
    // The list now reads x|a|b| but the reported count is 2, one more than the single bar found
    // before the append. The extra bar shows up only with the next name: three bars are there by
    // then, so y is number 4.
    ASSERT_EQ(AppendNameToList("a|b", barred.data(), &n), 0);
    EXPECT_EQ(n, 2);
    ASSERT_EQ(GetNameFromList(barred.data(), name, 3), 0);
    EXPECT_STREQ(name, "b");
    EXPECT_EQ(FindNameInList("A", barred.data(), &position), 0);
    EXPECT_EQ(position, 2);
    ASSERT_EQ(AppendNameToList("y", barred.data(), &n), 0);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(FindNameInList("Y", barred.data(), &position), 0);
    EXPECT_EQ(position, 4);
}

// Runs each NameLists test twice, once with false as "Walked" and once with true as "Indexed"; the
// parameter goes straight to the TestList constructor.
INSTANTIATE_TEST_SUITE_P(Lists, NameLists, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Indexed" : "Walked"; });

// The slots that the matrix allocation owns.
const int kMatrixSlots[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 23, 24};

// The matrix and its settings are globals that outlive a single test, so every test here starts
// with the program initialized and no matrix allocated, and gives its matrix back at the end.
class DataModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        Quiet([] {
            FillParameterTable();
            InitializeProgram();
            DeleteMatrix();
        });
    }
    void TearDown() override
    {
        // gtest calls this even after an ASSERT has ended the test early, so a failed test doesn't
        // hand its matrix on to the next one.
        Quiet([] { DeleteMatrix(); });
    }
};

TEST_F(DataModel, AllocationFillsEveryRecordAndReleaseClearsEverySlot)
{
    // AllocateMatrix takes its dimensions from these globals, so they must be set before the call.
    // The two counts below get values other than 0 so that the later checks prove the allocation
    // resets them.
    numTaxa = 3;
    numChar = 5;
    numTaxaSets = 4;
    numDefinedConstraints = 2;
    EXPECT_EQ(Quiet([] { EXPECT_EQ(AllocateMatrix(), 0); }), "   Allocated matrix\n");
    for (int slot : kMatrixSlots)
        EXPECT_EQ(allocFlags[slot], 1) << slot;
    // Slot 10 isn't among the matrix slots, so the allocation must leave it unset.
    EXPECT_EQ(allocFlags[10], 0);
    EXPECT_EQ(numTaxaSets, 0);
    EXPECT_EQ(numDefinedConstraints, 0);
    EXPECT_EQ(isUserTreeDefined, 0);

    for (int i = 0; i < numTaxa * numChar; i++)
        EXPECT_EQ(matrix[i], 0);
    for (int c = 0; c < numChar; c++) {
        EXPECT_EQ(charInfo[c].charType, 0);
        EXPECT_EQ(charInfo[c].partitionId[0], 0);
    }
    for (int t = 0; t < numTaxa; t++) {
        const Calibration &cal = taxaInfo[t].calibration;
        EXPECT_STREQ(cal.name, "Unconstrained");
        EXPECT_EQ(cal.prior, 0);
        EXPECT_EQ(cal.max, -1.0);
        EXPECT_EQ(cal.min, -1.0);
        EXPECT_EQ(cal.offset, -1.0);
        EXPECT_EQ(cal.lambda, -1.0);
        EXPECT_EQ(cal.age, -1.0);
        EXPECT_EQ(taxaInfo[t].charCount, 0);
        EXPECT_EQ(taxaInfo[t].isDeleted, 0);
    }
    // All the constraint records are checked up to the maximum, not just the two that were counted
    // as defined.
    for (int k = 0; k < MAX_NUM_CONSTRAINTS; k++) {
        EXPECT_STREQ(constraintCalibration[k].name, "Unconstrained");
        EXPECT_EQ(constraintCalibration[k].age, -1.0);
        EXPECT_EQ(constraintProbs[k], 0.0);
    }
    // Name lists: blanks, and the NUL at the end of their capacity.
    struct {
        const char *list;
        size_t size;
    } lists[] = {{taxaNames, 301}, {transFrom, 301}, {transTo, 301}, {partitionNames, 3000},
                 {taxaSetNames, 3000}, {constraintNames, 3000}, {charSetNames, 15000}};
    // The string ends at the first NUL, so equality proves both that there are only blanks and
    // that the NUL is the last byte. For the lists sized by taxa, 301 is 3 taxa times 100 bytes
    // plus the NUL.
    for (const auto &l : lists) {
        EXPECT_EQ(std::string(l.list), std::string(l.size - 1, ' '));
    }
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(tempSet[i], 0);

    EXPECT_EQ(Quiet([] { EXPECT_EQ(DeleteMatrix(), 0); }), "   Deleting matrix\n");
    // The release is checked over the whole table and not only over kMatrixSlots, so no other slot
    // may be left set either.
    for (int slot = 0; slot < NUM_ALLOCS; slot++)
        EXPECT_EQ(allocFlags[slot], 0) << slot;
    EXPECT_EQ(matrix, nullptr);
    EXPECT_EQ(taxaNames, nullptr);
    // Nothing left: no message, and the settings are reset all the same.
    chainParams.numGen = 5;
    EXPECT_EQ(Quiet([] { EXPECT_EQ(DeleteMatrix(), 0); }), "");
    EXPECT_EQ(chainParams.numGen, 1000000);
}

// A second allocation releases the old matrix by itself, with no DeleteMatrix call from the
// caller, and the two messages show the order.
TEST_F(DataModel, AllocatingAgainReplacesTheMatrix)
{
    numTaxa = 2;
    numChar = 2;
    Quiet([] { AllocateMatrix(); });
    numTaxa = 4;
    numChar = 3;
    EXPECT_EQ(Quiet([] { EXPECT_EQ(AllocateMatrix(), 0); }), "   Deleting matrix\n   Allocated matrix\n");
    // The dimensions set before the call must outlast the release inside it: 4 taxa times 100
    // bytes give 400, where the old 2 taxa would give 200.
    EXPECT_EQ(std::string(taxaNames).size(), 400u);
}

// The taxon list keeps an index beside it; it must answer as a list of the
// same bytes walked as it stands does, also for a new matrix at the same
// address.
TEST_F(DataModel, TaxonListAnswersAsAPlainList)
{
    // The second round allocates the same size right after a release, so the address may well come
    // back. Its first name differs, so an index kept from round one would still find "alpha" at
    // position 1, where now only the third name matches.
    for (int round = 0; round < 2; round++) {
        numTaxa = 5;
        numChar = 1;
        Quiet([] { AllocateMatrix(); });
        TestList plain(5 * NAME_LIST_ENTRY + 1, false);
        // Four names in a list for five taxa leave free space at the end. In the first round
        // "ALPHA" repeats "Alpha" apart from its case, so both lists must also agree on which of
        // two equal names is found.
        const std::string names[] = {round == 0 ? "Alpha" : "Zeta", "beta", "ALPHA", std::string(99, 'q')};
        for (const std::string &name : names) {
            int n1 = 0, n2 = 0;
            ASSERT_EQ(AppendNameToList(name.c_str(), taxaNames, &n1), 0);
            ASSERT_EQ(AppendNameToList(name.c_str(), plain.data(), &n2), 0);
            EXPECT_EQ(n1, n2) << name;
        }
        // Stops the test if the bytes differ, since the comparisons below mean something only for
        // equal lists.
        ASSERT_EQ(std::string(taxaNames), std::string(plain.data()));
        for (const char *name : {"alpha", "Zeta", "BETA", "bet", "", "Alphas", "nothere"}) {
            // Both positions start at the same value, so they can be compared after a failed
            // search too.
            int p1 = -1, p2 = -1;
            EXPECT_EQ(FindNameInList(name, taxaNames, &p1), FindNameInList(name, plain.data(), &p2)) << name;
            EXPECT_EQ(p1, p2) << name;
        }
        // Goes one step past the names at both ends: 0 and 5 are no valid numbers for four names.
        // The buffers start out empty so that they can be compared when nothing is written.
        for (int k = 0; k <= 5; k++) {
            char got1[100] = "", got2[100] = "";
            EXPECT_EQ(GetNameFromList(taxaNames, got1, k), GetNameFromList(plain.data(), got2, k)) << k;
            EXPECT_STREQ(got1, got2) << k;
        }
        Quiet([] { DeleteMatrix(); });
    }
}

// Runs the whole program on a file whose second dimensions line differs from the first in both
// numbers, so the output shows which pair is in force.
TEST(DataModelRun, DimensionsTwiceDeletesBeforeAllocating)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "d.nex",
              "#NEXUS\nbegin data;\n"
              "dimensions ntax=2 nchar=3;\n"
              "dimensions ntax=3 nchar=4;\n"
              "format datatype=dna;\n"
              "matrix\na ACGT\nb ACGA\nc ACGC\n;\nend;\n");
    CldResult r = RunCld({"d.nex"}, "", dir);
    EXPECT_EQ(r.status, 0) << r.out;
    // The reset of the replaced matrix empties the indent for the rest of
    // the block.
    EXPECT_TRUE(HasLines(r.out,
                         "      Allocated matrix\n"
                         "      Matrix has 2 taxa and 3 characters\n"
                         "      Deleting matrix\n"
                         "   Allocated matrix\n"
                         "   Matrix has 3 taxa and 4 characters\n"
                         "   Data is Dna\n"))
        << r.out;
    // The data has three rows of four characters, which fits only the second dimensions line.
    EXPECT_TRUE(HasLines(r.out, "   Successfully read matrix\n")) << r.out;
}

// Quitting with a matrix still allocated must release it first: its message comes directly before
// the quitting one, and no slot may be reported as not freed.
TEST(DataModelRun, QuitReleasesTheMatrix)
{
    std::string dir = MakeTempDir();
    WriteFile(dir, "d.nex",
              "#NEXUS\nbegin data;\ndimensions ntax=2 nchar=3;\nformat datatype=dna;\n"
              "matrix\na ACG\nb ACG\n;\nend;\nquit;\n");
    CldResult r = RunCld({"d.nex"}, "", dir);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(HasLines(r.out, "   Successfully read matrix\n")) << r.out;
    EXPECT_TRUE(HasLines(r.out, "   Deleting matrix\n   Quitting program\n")) << r.out;
    EXPECT_EQ(CountOf(r.out, "has not been freed"), 0) << r.out;
}

}  // namespace
