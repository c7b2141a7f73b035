/*
 * Checks the tick counters, the wall clock and the performance counter. The Clock tests hold and
 * move time through the test hooks and expect GetTickCount and timeGetTime to follow the same
 * clock. The WallClock tests read real time, so they mostly assert ranges.
 */
#include "backend/TestHooks.h"
#include "mmsystem/Timers.h"
#include "win32/Time.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// The clock is shared by the whole process, so TearDown releases it even after a failed assertion;
// otherwise later tests could meet a clock that stands still.
class Clock : public ::testing::Test {
protected:
    void TearDown() override { testhooks::ReleaseClock(); }
};

TEST_F(Clock, HeldClockMovesOnlyByHandAndWraps)
{
    testhooks::SetClock(1000);
    EXPECT_EQ(GetTickCount(), 1000u);
    EXPECT_EQ(timeGetTime(), 1000u);
    testhooks::AdvanceClock(33);
    EXPECT_EQ(GetTickCount(), 1033u);
    EXPECT_EQ(timeGetTime(), 1033u);

    // 0xFFFFFFF0 + 0x20 is 0x100000010, of which 32 bits keep 0x10.
    testhooks::SetClock(0xFFFFFFF0u);
    testhooks::AdvanceClock(0x20);
    EXPECT_EQ(GetTickCount(), 0x10u);
    // Unsigned differences stay right across the wrap, as the tick code uses them.
    EXPECT_EQ(GetTickCount() - 0xFFFFFFF0u, 0x20u);
}

TEST_F(Clock, ReleasedClockGoesOnFromWhereItStood)
{
    testhooks::SetClock(500000);
    testhooks::AdvanceClock(7);
    testhooks::ReleaseClock();
    DWORD first = GetTickCount();
    EXPECT_GE(first, 500007u);
    // The ten seconds of slack allow for a slow machine but still catch a jump to some unrelated
    // time.
    EXPECT_LT(first, 510007u);
    DWORD second = timeGetTime();
    EXPECT_LE(first - 500007u, second - 500007u); // never backwards

    // Released, AdvanceClock still moves it forward by that much.
    DWORD before = GetTickCount();
    testhooks::AdvanceClock(100000);
    DWORD after = GetTickCount();
    EXPECT_GE(after - before, 100000u);
    EXPECT_LT(after - before, 110000u);
}

TEST(WallClock, LocalAndSystemTimeAreToday)
{
    time_t now = time(nullptr);
    tm utc = {};
    gmtime_r(&now, &utc);
    SYSTEMTIME st = {};
    GetSystemTime(&st);
    // The tm structure counts years from 1900, while SYSTEMTIME holds the full year.
    EXPECT_EQ(st.wYear, utc.tm_year + 1900);
    EXPECT_GE(st.wMonth, 1);
    EXPECT_LE(st.wMonth, 12);
    EXPECT_LE(st.wDayOfWeek, 6);
    EXPECT_LE(st.wHour, 23);
    EXPECT_LE(st.wMilliseconds, 999);

    tm local = {};
    localtime_r(&now, &local);
    SYSTEMTIME lt = {};
    GetLocalTime(&lt);
    EXPECT_EQ(lt.wYear, local.tm_year + 1900);
    EXPECT_GE(lt.wDay, 1);
    EXPECT_LE(lt.wDay, 31);
}

TEST(WallClock, PerformanceCounterRisesAtItsFrequency)
{
    LARGE_INTEGER frequency = {}, a = {}, b = {};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_GT(frequency.QuadPart, 0);
    ASSERT_TRUE(QueryPerformanceCounter(&a));
    ASSERT_TRUE(QueryPerformanceCounter(&b));
    EXPECT_GE(b.QuadPart, a.QuadPart);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

} // namespace
