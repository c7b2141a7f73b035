// The kill statistics: counters stop at their ends.
#include "game/CGameJournal.h"

#include <gtest/gtest.h>

TEST(KillStats, CountersStopAtTheirEnds)
{
    CKillStats stats;
    for (int32_t i = 0; i < CKillStats::CounterCount; ++i)
        EXPECT_EQ(stats.Get(i), 0);
    // 65535 is the largest 16-bit value; one more would wrap to 0 if Increment did not stop there.
    stats.Set(3, 65535);
    stats.Increment(3);
    EXPECT_EQ(stats.Get(3), 65535);
    stats.Decrement(4);
    EXPECT_EQ(stats.Get(4), 0);
    stats.Increment(4);
    stats.Increment(4);
    stats.Decrement(4);
    EXPECT_EQ(stats.Get(4), 1);
    // Set does not clamp: only the low 16 bits are kept.
    stats.Set(49, 0x12345);
    EXPECT_EQ(stats.Get(49), 0x2345);
}

TEST(KillStatsDeathTest, AnIndexOutsideTheCountersStopsTheProgram)
{
    // The block runs in a child process, and 50 is the first invalid index.
    EXPECT_EXIT(
        {
            CKillStats stats;
            stats.Increment(50);
        },
        ::testing::ExitedWithCode(3), "index outside 0..49");
}
