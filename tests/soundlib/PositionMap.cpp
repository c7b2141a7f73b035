// The song position map of a stream's ring buffer.
#include "StreamPositionMap.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using Row = std::tuple<int, int, int, int, int>; // song, section, start, size, offset

// Following the map's own next links from First() keeps its order, so comparing rows checks order
// as well as content. An empty map gives an empty vector.
std::vector<Row> Rows(const CStreamPositionMap& map)
{
    std::vector<Row> out;
    for (const CStreamPositionMap::Entry* e = map.First(); e != nullptr; e = e->next)
        out.emplace_back(e->song, e->section, e->start, e->size, e->offset);
    return out;
}

// The second insert lands inside the first entry and leaves two remainders. The tail starts at
// 65536 and its offset grows by the same 65536 bytes cut off before it, so position 70000 still
// answers 65536 + (70000 - 65536) = 70000.
TEST(PositionMap, InsertInsideSplitsTheEntryAndKeepsOffsets)
{
    CStreamPositionMap map;
    ASSERT_TRUE(map.Insert(3, 2, 0, 262144, 0));
    ASSERT_TRUE(map.Insert(3, 3, 32768, 32768, 0));
    EXPECT_EQ(Rows(map), (std::vector<Row>{{3, 2, 0, 32768, 0}, {3, 3, 32768, 32768, 0}, {3, 2, 65536, 196608, 65536}}));
    EXPECT_EQ(map.SongAt(70000), 3);
    EXPECT_EQ(map.SectionAt(70000), 2);
    EXPECT_EQ(map.SectionPositionAt(70000), 70000);
    EXPECT_EQ(map.SectionAt(40000), 3);
    EXPECT_EQ(map.SectionPositionAt(40000), 40000 - 32768);
}

TEST(PositionMap, QueriesOutsideEveryEntryAndBridgingEntries)
{
    CStreamPositionMap map;
    EXPECT_EQ(map.SongAt(0), -1);
    EXPECT_EQ(map.SectionAt(0), -1);
    EXPECT_EQ(map.SectionPositionAt(0), -1);

    // A section position is the entry's offset plus the distance from its start: 5000 + (199 -
    // 100) = 5099. The end is exclusive, so 199 is the last position of this entry.
    ASSERT_TRUE(map.Insert(4, 1, 100, 100, 5000));
    // Section -1 hides the song as well: SongAt answers -1 although 4 was stored. The position
    // still counts, 220 - 200 = 20, which sets a bridge apart from a gap, where it is -1.
    ASSERT_TRUE(map.Insert(4, -1, 200, 50, 0)); // a bridging section
    EXPECT_EQ(map.SongAt(99), -1);
    EXPECT_EQ(map.SongAt(100), 4);
    EXPECT_EQ(map.SectionPositionAt(199), 5099);
    EXPECT_EQ(map.SongAt(220), -1);
    EXPECT_EQ(map.SectionAt(220), -1);
    EXPECT_EQ(map.SectionPositionAt(220), 20);
    EXPECT_EQ(map.SongAt(250), -1);
    EXPECT_EQ(map.SectionPositionAt(250), -1);
}

// Rows read song, section, start, size, offset. The rows in before do not overlap, so only the
// inserted row does any cutting.
struct CutCase {
    const char* name;
    std::vector<Row> before;
    Row inserted;
    std::vector<Row> after;
};

TEST(PositionMap, InsertCutsWhatItCovers)
{
    // In the front cut, the new range 50 to 130 covers the first 30 bytes of the old entry, which
    // becomes start 130, size 70, offset 10 + 30 = 40. A back cut changes the size alone.
    const CutCase cases[] = {
        {"same range replaces", {{1, 1, 0, 100, 0}}, {2, 5, 0, 100, 7}, {{2, 5, 0, 100, 7}}},
        {"front cut moves start and offset", {{1, 1, 100, 100, 10}}, {2, 2, 50, 80, 0},
         {{2, 2, 50, 80, 0}, {1, 1, 130, 70, 40}}},
        {"back cut shrinks", {{1, 1, 0, 100, 10}}, {2, 2, 60, 100, 0}, {{1, 1, 0, 60, 10}, {2, 2, 60, 100, 0}}},
        {"same start, shorter: front cut", {{1, 1, 0, 100, 0}}, {2, 2, 0, 30, 0}, {{2, 2, 0, 30, 0}, {1, 1, 30, 70, 30}}},
        {"covering several removes them", {{1, 1, 0, 10, 0}, {1, 2, 10, 10, 0}, {1, 3, 20, 10, 0}, {1, 4, 30, 10, 0}},
         {9, 9, 5, 30, 0}, {{1, 1, 0, 5, 0}, {9, 9, 5, 30, 0}, {1, 4, 35, 5, 5}}},
        {"covering everything leaves only the new", {{1, 1, 10, 10, 0}, {1, 2, 20, 10, 0}}, {3, 3, 0, 100, 0},
         {{3, 3, 0, 100, 0}}},
        {"disjoint keeps order", {{1, 1, 100, 10, 0}}, {2, 2, 0, 10, 0}, {{2, 2, 0, 10, 0}, {1, 1, 100, 10, 0}}},
        {"appended after the last", {{1, 1, 0, 10, 0}}, {2, 2, 10, 10, 0}, {{1, 1, 0, 10, 0}, {2, 2, 10, 10, 0}}},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        CStreamPositionMap map;
        for (const Row& r : c.before)
            ASSERT_TRUE(map.Insert(std::get<0>(r), std::get<1>(r), std::get<2>(r), std::get<3>(r), std::get<4>(r)));
        const Row& n = c.inserted;
        ASSERT_TRUE(map.Insert(std::get<0>(n), std::get<1>(n), std::get<2>(n), std::get<3>(n), std::get<4>(n)));
        EXPECT_EQ(Rows(map), c.after);
    }
}

TEST(PositionMap, EmptySizeIsRefusedAndClearEmpties)
{
    CStreamPositionMap map;
    EXPECT_FALSE(map.Insert(1, 1, 0, 0, 0));
    EXPECT_EQ(map.Count(), 0);
    ASSERT_TRUE(map.Insert(1, 1, 0, 10, 0));
    // This splits the entry before it, so Clear has three linked entries to drop, and the insert
    // after it shows that the map can be filled again.
    ASSERT_TRUE(map.Insert(1, 2, 3, 2, 0));
    map.Clear();
    EXPECT_EQ(map.Count(), 0);
    EXPECT_EQ(map.SongAt(0), -1);
    ASSERT_TRUE(map.Insert(5, 5, 0, 10, 0));
    EXPECT_EQ(map.SongAt(4), 5);
}

TEST(PositionMap, RingWrittenOverAndOverStaysBounded)
{
    // A ring of 8 segments rewritten segment by segment, each segment in two
    // parts (a section change in the middle): the map holds at most two
    // entries per segment however long it runs.
    CStreamPositionMap map;
    const int seg = 32768;
    // 200 rounds pass over the ring 25 times. From the ninth round on, both inserts fall exactly
    // on the two entries left by the previous pass and replace them, which leaves 8 x 2 = 16.
    for (int n = 0; n < 200; ++n) {
        const int start = (n % 8) * seg;
        ASSERT_TRUE(map.Insert(1, n, start, 1000, n * 7));
        ASSERT_TRUE(map.Insert(1, n + 1, start + 1000, seg - 1000, 0));
    }
    EXPECT_EQ(map.Count(), 16);
    // The last round, n = 199, writes segment 7 (199 % 8). Position 5 lies in its first part, so
    // the section is 199 and the position 199 * 7 + 5 = 1398.
    EXPECT_EQ(map.SectionAt(7 * seg + 5), 200 - 1);
    EXPECT_EQ(map.SectionPositionAt(7 * seg + 5), 199 * 7 + 5);
}

} // namespace
