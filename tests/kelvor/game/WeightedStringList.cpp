// The weighted string list: what a load reads from whole, short and damaged
// lists, and which entry each draw picks.
#include "game/CWeightedStringList.h"

#include "frame/Dravek.h"
#include "crt/Crt.h"

#include "fixtures/WeightedStringListWriter.h"
#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using fixtures::WeightedStringListWriter;

// Builds lists as bytes, installs them under a resource name and compares what Load makes of them.
// Entries turns a loaded list into plain numbers, so that one comparison covers all entries, their
// order and their running weights.
class WeightedStringListTest : public OverrideFolderTest {
protected:
    // Installs each (name, bytes) as a list resource.
    void Install(const std::vector<std::pair<std::string, std::string>>& lists) { InstallFiles("SRC", lists); }

    // (string reference, weight, cumulative weight) of every entry.
    static std::vector<std::vector<int32_t>> Entries(const CWeightedStringList& list)
    {
        std::vector<std::vector<int32_t>> out;
        for (int i = 0; i < list.GetSize(); ++i) {
            const CWeightedString* pEntry = list.GetEntry(i);
            out.push_back({pEntry->m_strRef, pEntry->m_weight, pEntry->m_cumulativeWeight});
        }
        return out;
    }
};

} // namespace

TEST_F(WeightedStringListTest, LoadReadsEntriesWithRunningWeights)
{
    // The weights 3, -5, 0 and 2 count as 3, 1, 1 and 2, so the running weights are 3, 4, 5 and 7,
    // and the last of them is the total.
    Install({{"TAUNTS", WeightedStringListWriter().Add(100, 3).Add(200, -5).Add(300, 0).Add(400, 2).Bytes()}});
    CWeightedStringList list;
    EXPECT_EQ(list.Load(CResourceName("TAUNTS")), 4);
    // A weight of 0 or less counts as 1.
    EXPECT_EQ(Entries(list), (std::vector<std::vector<int32_t>>{{100, 3, 3}, {200, 1, 4}, {300, 1, 5}, {400, 2, 7}}));
    EXPECT_EQ(list.GetEntryCount(), 4);
    EXPECT_EQ(list.GetTotalWeight(), 7);
    EXPECT_EQ(list.GetName(), "TAUNTS");
}

TEST_F(WeightedStringListTest, ShortAndDamagedListsReadWhatIsThere)
{
    struct Case {
        const char* what;
        std::string bytes;
        int32_t expected;
    };
    // The count takes 4 bytes and an entry 8, so one entry gives 12 bytes. SetCount changes the
    // number the list claims, not the entries written.
    std::string twelveBytes = WeightedStringListWriter().Add(7, 1).SetCount(5).Bytes();
    ASSERT_EQ(twelveBytes.size(), 12u);
    // Two entries make 4 + 2 * 8 = 20 bytes. Keeping 19 cuts the last byte of the second entry,
    // and an entry that is not whole is dropped.
    const std::string partial = WeightedStringListWriter().Add(7, 1).Add(8, 1).SetCount(2).Bytes().substr(0, 19);
    const Case cases[] = {
        {"a count of 5 with one entry", twelveBytes, 1},
        {"a second entry cut short", partial, 1},
        {"a negative count", WeightedStringListWriter().Add(7, 1).SetCount(-3).Bytes(), 0},
        {"a count of 0", WeightedStringListWriter().Add(7, 1).SetCount(0).Bytes(), 0},
        {"shorter than the count", std::string("\x01\x00", 2), 0},
        {"empty", std::string(), 0},
    };
    std::vector<std::pair<std::string, std::string>> files;
    // The index ties a case to its resource: case 0 is LIST0, and the loop below loads by the same
    // number.
    for (size_t i = 0; i < std::size(cases); ++i)
        files.push_back({"LIST" + std::to_string(i), cases[i].bytes});
    Install(files);
    for (size_t i = 0; i < std::size(cases); ++i) {
        CWeightedStringList list;
        EXPECT_EQ(list.Load(CResourceName(("LIST" + std::to_string(i)).c_str())), cases[i].expected) << cases[i].what;
        EXPECT_EQ(list.GetSize(), cases[i].expected) << cases[i].what;
        // With no entry to draw, PickRandom answers -1 instead of a string reference.
        if (cases[i].expected == 0) {
            EXPECT_EQ(list.PickRandom(), -1) << cases[i].what;
        }
    }
}

TEST_F(WeightedStringListTest, MissingResourceGivesAnEmptyList)
{
    Install({});
    CWeightedStringList list;
    EXPECT_EQ(list.Load(CResourceName("NOSUCH")), 0);
    EXPECT_EQ(list.GetTotalWeight(), 0);
    EXPECT_EQ(list.PickRandom(), -1);
}

TEST_F(WeightedStringListTest, EachDrawPicksTheFirstEntryReachingIt)
{
    // The running weights are 1 and 2. A draw takes the first entry whose running weight is not
    // below it, and a draw of 3 is past the total, so it finds none.
    Install({{"TWO", WeightedStringListWriter().Add(100, 1).Add(200, 1).Bytes()}});
    CWeightedStringList list;
    ASSERT_EQ(list.Load(CResourceName("TWO")), 2);
    EXPECT_EQ(list.GetTotalWeight(), 2);
    // The first entry wins the draw 0 as well as its own weight.
    EXPECT_EQ(list.GetStrRefForDraw(0), 100);
    EXPECT_EQ(list.GetStrRefForDraw(1), 100);
    EXPECT_EQ(list.GetStrRefForDraw(2), 200);
    EXPECT_EQ(list.GetStrRefForDraw(3), -1);

    // A draw through the random source lands on the draw it names.
    for (uint32_t seed = 1; seed <= 5; ++seed) {
        // Seeding twice with the same value repeats the sequence: the first draw tells r, the
        // second is the one PickRandom uses. This works as long as PickRandom takes one number
        // from the same range, total + 1 = 3.
        crt::srand(seed);
        const int32_t r = GetRandomInRange(3, 0);
        crt::srand(seed);
        EXPECT_EQ(list.PickRandom(), r == 2 ? 200 : 100) << seed;
    }
}

TEST_F(WeightedStringListTest, HugeWeightsKeepTheTotalWithinRange)
{
    // The first weight alone reaches the cap of INT32_MAX - 1, so the later ones can't raise the
    // total. At that cap total + 1, the range a draw needs, still fits an int32_t.
    Install({{"HUGE", WeightedStringListWriter().Add(1, INT32_MAX).Add(2, INT32_MAX).Add(3, 5).Bytes()}});
    CWeightedStringList list;
    ASSERT_EQ(list.Load(CResourceName("HUGE")), 3);
    EXPECT_EQ(list.GetTotalWeight(), INT32_MAX - 1);
    EXPECT_EQ(list.GetStrRefForDraw(INT32_MAX - 1), 1);
    const int32_t drawn = list.PickRandom();
    EXPECT_TRUE(drawn == 1 || drawn == 2 || drawn == 3);
}

TEST_F(WeightedStringListTest, LoadingAgainDiscardsTheEarlierList)
{
    Install({{"FIRST", WeightedStringListWriter().Add(1, 4).Add(2, 4).Bytes()},
             {"SECOND", WeightedStringListWriter().Add(9, 2).Bytes()}});
    CWeightedStringList list;
    ASSERT_EQ(list.Load(CResourceName("FIRST")), 2);
    EXPECT_EQ(list.Load(CResourceName("SECOND")), 1);
    // The running weight starts afresh: 2, not 8 + 2 = 10 on top of the first list.
    EXPECT_EQ(Entries(list), (std::vector<std::vector<int32_t>>{{9, 2, 2}}));
    EXPECT_EQ(list.GetTotalWeight(), 2);
    EXPECT_EQ(list.GetName(), "SECOND");

    list.Clear();
    EXPECT_EQ(list.GetSize(), 0);
    EXPECT_EQ(list.GetEntryCount(), 0);
    EXPECT_EQ(list.GetTotalWeight(), 0);
    EXPECT_TRUE(list.GetName().IsEmpty());
}
