// CObject, CTime/CTimeSpan, the critical section with CSingleLock, CWnd.
#include "mfc/Object.h"
#include "mfc/Sync.h"
#include "mfc/Time.h"
#include "mfc/Wnd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Checks class lookup, local time and span arithmetic, lock ownership across threads, and window
// handle attachment. The tests share no objects, so their order does not matter. The lock tests
// probe from a second thread, because the owning thread could enter again and would prove nothing.
// Those threads capture locals by reference, so each is joined before the locals go away.
TEST(MfcObject, RuntimeClassOfTheBase)
{
    struct Derived : CObject {};
    Derived d;
    const CObject& o = d;
    ASSERT_NE(o.GetRuntimeClass(), nullptr);
    EXPECT_STREQ(o.GetRuntimeClass()->m_lpszClassName, "CObject");
    EXPECT_TRUE(o.GetRuntimeClass()->IsDerivedFrom(&CObject::classCObject));
}

TEST(MfcTime, LocalFieldsAndFormat)
{
    const CTime t(2001, 9, 9, 12, 30, 15);
    EXPECT_EQ(t.GetYear(), 2001);
    EXPECT_EQ(t.GetMonth(), 9);
    EXPECT_EQ(t.GetDay(), 9);
    EXPECT_EQ(t.GetHour(), 12);
    EXPECT_EQ(t.GetMinute(), 30);
    EXPECT_EQ(t.GetSecond(), 15);
    EXPECT_EQ(t.GetDayOfWeek(), 1); // a Sunday
    EXPECT_STREQ(t.Format("%Y-%m-%d %H:%M:%S"), "2001-09-09 12:30:15");
    EXPECT_TRUE(t.Format("").IsEmpty());

    SYSTEMTIME st{};
    ASSERT_TRUE(t.GetAsSystemTime(st));
    EXPECT_EQ(st.wYear, 2001);
    // SYSTEMTIME numbers Sunday 0 while GetDayOfWeek numbers it 1, so the same day reads
    // differently here.
    EXPECT_EQ(st.wDayOfWeek, 0);
    EXPECT_EQ(CTime(st).GetTime(), t.GetTime());

    // Formatting as GMT keeps the expected text independent of the machine's time zone.
    EXPECT_STREQ(CTime(0).FormatGmt("%Y-%m-%d %H:%M"), "1970-01-01 00:00");
    EXPECT_GT(CTime::GetCurrentTime().GetTime(), CTime(2020, 1, 1, 0, 0, 0).GetTime());
}

TEST(MfcTime, SpansAndComparisons)
{
    const CTimeSpan span(1, 2, 3, 4);
    // 1 * 86400 + 2 * 3600 + 3 * 60 + 4 = 93784.
    EXPECT_EQ(span.GetTotalSeconds(), 93784);
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 2);
    // GetHours gives the remainder within the day; the total folds the day in: 24 + 2.
    EXPECT_EQ(span.GetTotalHours(), 26);
    EXPECT_EQ(span.GetMinutes(), 3);
    EXPECT_EQ(span.GetSeconds(), 4);

    const CTime a(1000);
    CTime b = a + span;
    EXPECT_EQ((b - a).GetTotalSeconds(), 93784);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b >= a);
    EXPECT_TRUE(a != b);
    b -= span;
    EXPECT_TRUE(a == b);
    EXPECT_EQ((a - CTimeSpan(1000)).GetTime(), 0);
}

TEST(MfcSync, SingleLockReleasesAtScopeEnd)
{
    CCriticalSection section;
    std::atomic<int> tries{0};
    {
        CSingleLock lock(&section, TRUE);
        EXPECT_TRUE(lock.IsLocked());
        EXPECT_TRUE(lock.Lock()); // already held: no second count
        // Held by this thread: another cannot take it.
        std::thread other([&] {
            EXPECT_FALSE(section.Lock(0));
            ++tries;
        });
        // Joined inside the scope, so the probe is certain to run while the lock is still held.
        other.join();
    }
    // Released by the destructor: another thread takes it without waiting.
    std::thread other([&] {
        CSingleLock lock(&section);
        EXPECT_FALSE(lock.IsLocked());
        EXPECT_TRUE(lock.Lock(0));
        EXPECT_TRUE(lock.IsLocked());
        lock.Unlock();
        EXPECT_FALSE(lock.IsLocked());
        ++tries;
    });
    other.join();
    // Both probes must really have run; otherwise their expectations would pass unnoticed.
    EXPECT_EQ(tries.load(), 2);
}

TEST(MfcSync, CriticalSectionIsRecursive)
{
    CCriticalSection section;
    EXPECT_TRUE(section.Lock());
    EXPECT_TRUE(section.Lock());
    section.Unlock();
    std::thread([&] { EXPECT_FALSE(section.Lock(0)); }).join(); // one count still held
    section.Unlock();
    std::thread([&] {
        EXPECT_TRUE(section.Lock(0));
        section.Unlock();
    }).join();

    // A waiting thread gets the section once it is let go.
    section.Lock();
    std::atomic<bool> waiting{false};
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        // Raised before the blocking constructor, so it tells only that the thread has started,
        // not that it is already waiting.
        waiting = true;
        CSingleLock lock(&section, TRUE);
        got = true;
    });
    while (!waiting)
        std::this_thread::yield();
    // Holds whatever the timing, since this thread keeps the section until the Unlock below.
    EXPECT_FALSE(got.load());
    section.Unlock();
    waiter.join();
    EXPECT_TRUE(got.load());
}

TEST(MfcWnd, AttachAndDetach)
{
    CWnd wnd;
    EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
    HWND h = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
    EXPECT_FALSE(wnd.Attach(nullptr));
    EXPECT_TRUE(wnd.Attach(h));
    EXPECT_FALSE(wnd.Attach(h)); // already holds one
    EXPECT_EQ(wnd.GetSafeHwnd(), h);
    EXPECT_EQ(static_cast<HWND>(wnd), h);
    // Detaching hands the made-up handle back, so wnd's destructor has none left to act on.
    EXPECT_EQ(wnd.Detach(), h);
    EXPECT_EQ(wnd.m_hWnd, nullptr);
}
