/*
 * Checks the multimedia timers: their limits, the requests they refuse, how often callbacks run,
 * and what killing a timer guarantees. Each test passes the address of a state structure as the
 * user value; the callback casts it back, records what happened and signals a manual-reset event
 * on which the test waits. That state lives on the test's stack, so a timer must be killed or
 * finished, with its callback returned, before the structure goes away. Callbacks share one timer
 * thread, which is why a later timer's callback can prove that an earlier one is over.
 */
#include "mmsystem/Timers.h"
#include "backend/TestHooks.h"
#include "win32/Sync.h"
#include "win32/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(Timers, CapsAndPeriods)
{
    TIMECAPS caps = {};
    ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), TIMERR_NOERROR);
    EXPECT_EQ(caps.wPeriodMin, 1u);
    EXPECT_EQ(caps.wPeriodMax, 1000000u);
    // A buffer even one byte too small is refused.
    EXPECT_EQ(timeGetDevCaps(&caps, sizeof caps - 1), TIMERR_NOCANDO);
    EXPECT_EQ(timeGetDevCaps(nullptr, sizeof caps), TIMERR_NOCANDO);

    // Each timeEndPeriod must match an earlier timeBeginPeriod with the same value.
    EXPECT_EQ(timeBeginPeriod(5), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(5), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(5), TIMERR_NOCANDO); // nothing left to end
    EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
    EXPECT_EQ(timeBeginPeriod(1000001), TIMERR_NOCANDO);
}

void Nothing(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}

TEST(Timers, RefusedRequests)
{
    // An id of 0 means failure. The delays 0 and 1000001 lie just outside the range of 1 to
    // 1000000 reported by timeGetDevCaps. TIME_CALLBACK_EVENT_SET asks for an event to be set
    // instead of a function to be called, and that is refused as well.
    EXPECT_EQ(timeSetEvent(0, 1, Nothing, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(1000001, 1, Nothing, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(10, 1, nullptr, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(10, 1, Nothing, 0, TIME_PERIODIC | TIME_CALLBACK_EVENT_SET), 0u);
    EXPECT_EQ(timeKillEvent(0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(timeKillEvent(0xFFFFFFF), MMSYSERR_INVALPARAM);
}

// Counts calls and signals done once it reaches target.
struct Counter {
    std::atomic<int> calls{0};
    // A plain int read on the timer thread, so it must be set before the timer is started.
    int target = 3;
    std::atomic<UINT> seenId{0};
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ~Counter() { CloseHandle(done); }
};

// The id is stored before done can be signalled, so a test that has waited for done may read it.
// Comparing for equality signals once, at the exact count, although a periodic timer may go on
// calling.
void Count(UINT id, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* c = reinterpret_cast<Counter*>(user);
    c->seenId = id;
    EXPECT_EQ(message, 0u);
    if (++c->calls == c->target)
        SetEvent(c->done);
}

TEST(Timers, PeriodicTimerRepeatsAndOneShotFiresOnce)
{
    Counter periodic, once;
    periodic.target = 6;
    UINT oneShot = timeSetEvent(1, 1, Count, reinterpret_cast<DWORD_PTR>(&once), TIME_ONESHOT);
    UINT repeating = timeSetEvent(1, 1, Count, reinterpret_cast<DWORD_PTR>(&periodic), TIME_PERIODIC);
    ASSERT_NE(oneShot, 0u);
    ASSERT_NE(repeating, 0u);
    EXPECT_NE(oneShot, repeating);
    ASSERT_EQ(WaitForSingleObject(periodic.done, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(timeKillEvent(repeating), TIMERR_NOERROR);
    // The first kill removed the timer, so its id is no longer valid.
    EXPECT_EQ(timeKillEvent(repeating), MMSYSERR_INVALPARAM);
    EXPECT_EQ(periodic.seenId.load(), repeating);

    // Both were due after 1 ms and callbacks run one at a time, so by the
    // sixth periodic call the one-shot has run and is gone.
    EXPECT_EQ(once.calls.load(), 1);
    EXPECT_EQ(once.seenId.load(), oneShot);
    EXPECT_EQ(timeKillEvent(oneShot), MMSYSERR_INVALPARAM);
}

// Shared by two timers to detect callbacks that run at the same time. The inside flag is true
// while a callback is within Slow, and overlapped stays true once it has been set.
struct Overlap {
    std::atomic<bool> inside{false};
    std::atomic<bool> overlapped{false};
    std::atomic<int> callsA{0}, callsB{0};
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ~Overlap() { CloseHandle(done); }
};

// Slower than its period of 1 ms.
void Slow(Overlap* o)
{
    // The exchange marks entry and returns the earlier value in one step, so two callbacks
    // entering together cannot both see false.
    if (o->inside.exchange(true))
        o->overlapped = true;
    // Sleeping for three periods makes further calls fall due while this one still runs, which
    // gives an overlap the chance to show.
    Sleep(3);
    o->inside = false;
}

void SlowA(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* o = reinterpret_cast<Overlap*>(user);
    Slow(o);
    // Both callbacks test both counts, so whichever reaches its target last signals. With A at 4
    // and B at 3 nothing happens; B's fourth call then sets the event. Later calls may set it
    // again, which changes nothing on a manual-reset event.
    if (++o->callsA >= 4 && o->callsB >= 4)
        SetEvent(o->done);
}

void SlowB(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* o = reinterpret_cast<Overlap*>(user);
    Slow(o);
    if (++o->callsB >= 4 && o->callsA >= 4)
        SetEvent(o->done);
}

TEST(Timers, CallbacksNeverOverlapEachOtherOrThemselves)
{
    Overlap o;
    UINT a = timeSetEvent(1, 1, SlowA, reinterpret_cast<DWORD_PTR>(&o), TIME_PERIODIC);
    UINT b = timeSetEvent(1, 1, SlowB, reinterpret_cast<DWORD_PTR>(&o), TIME_PERIODIC);
    ASSERT_EQ(WaitForSingleObject(o.done, INFINITE), WAIT_OBJECT_0);
    // A kill from this thread returns only after a running callback of that timer has ended, so o
    // may be read, and later destroyed, once both kills are done.
    EXPECT_EQ(timeKillEvent(a), TIMERR_NOERROR);
    EXPECT_EQ(timeKillEvent(b), TIMERR_NOERROR);
    EXPECT_FALSE(o.overlapped.load());
    // Killed from this thread: neither callback runs any more.
    int a1 = o.callsA, b1 = o.callsB;
    EXPECT_FALSE(o.inside.load());
    EXPECT_EQ(o.callsA.load(), a1);
    EXPECT_EQ(o.callsB.load(), b1);
}

// State for callbacks that kill timers. The killResult field starts at 0xFFFF, so a TIMERR_NOERROR
// read later must come from a kill that returned.
struct KillState {
    std::atomic<int> calls{0};
    std::atomic<UINT> victim{0};
    std::atomic<int> victimCalls{0};
    std::atomic<MMRESULT> killResult{0xFFFF};
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ~KillState() { CloseHandle(done); }
};

// The kill happens on the timer thread, inside the very callback it would otherwise wait for. It
// has to return without waiting, or the thread would block on itself and done would never be
// signalled.
void KillSelf(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* k = reinterpret_cast<KillState*>(user);
    ++k->calls;
    k->killResult = timeKillEvent(id);
    SetEvent(k->done);
}

void CountVictim(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    ++reinterpret_cast<KillState*>(user)->victimCalls;
}

void KillOther(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* k = reinterpret_cast<KillState*>(user);
    // The old count is 0 only on the first call. A second kill of the same victim would fail and
    // overwrite the result that the test checks.
    if (k->calls++ == 0) {
        k->killResult = timeKillEvent(k->victim);
        SetEvent(k->done);
    }
}

TEST(Timers, KillFromInsideACallback)
{
    KillState self;
    Counter sentinel;
    sentinel.target = 5;
    ASSERT_NE(timeSetEvent(1, 1, KillSelf, reinterpret_cast<DWORD_PTR>(&self), TIME_PERIODIC), 0u);
    ASSERT_EQ(WaitForSingleObject(self.done, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(self.killResult.load(), TIMERR_NOERROR);
    // A few more timer-thread turns: the killed timer did not come back.
    UINT s = timeSetEvent(1, 1, Count, reinterpret_cast<DWORD_PTR>(&sentinel), TIME_PERIODIC);
    ASSERT_EQ(WaitForSingleObject(sentinel.done, INFINITE), WAIT_OBJECT_0);
    // The sentinel's five calls went through the same timer thread, so a surviving 1 ms timer
    // would have had turns to run again.
    EXPECT_EQ(self.calls.load(), 1);

    // One timer kills another; the victim's period is long enough that it
    // has not run yet.
    KillState other;
    // The victim's id must be stored before the killer starts, since KillOther reads it on its
    // first call.
    other.victim = timeSetEvent(1000, 1, CountVictim, reinterpret_cast<DWORD_PTR>(&other), TIME_PERIODIC);
    UINT killer = timeSetEvent(1, 1, KillOther, reinterpret_cast<DWORD_PTR>(&other), TIME_PERIODIC);
    ASSERT_EQ(WaitForSingleObject(other.done, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(other.killResult.load(), TIMERR_NOERROR);
    EXPECT_EQ(timeKillEvent(other.victim), MMSYSERR_INVALPARAM);
    EXPECT_EQ(timeKillEvent(killer), TIMERR_NOERROR);
    EXPECT_EQ(timeKillEvent(s), TIMERR_NOERROR);
    EXPECT_EQ(other.victimCalls.load(), 0);
}

// Lets a test hold a callback open. The timerThread field stays null until the first callback
// fills it in, and the destructor closes it only if that happened.
struct Blocking {
    HANDLE entered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE timerThread = nullptr;
    std::atomic<bool> returned{false};
    ~Blocking()
    {
        CloseHandle(entered);
        CloseHandle(release);
        if (timerThread != nullptr)
            CloseHandle(timerThread);
    }
};

// The handle is duplicated because the pseudo handle would mean the test's own thread if used
// there, and it is stored before entered is signalled so that the test can read it after that
// wait. The null check keeps a repeated call from making a second duplicate and losing the first.
void BlockUntilReleased(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* b = reinterpret_cast<Blocking*>(user);
    if (b->timerThread == nullptr)
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &b->timerThread, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
    SetEvent(b->entered);
    WaitForSingleObject(b->release, INFINITE);
    b->returned = true;
}

TEST(Timers, KillFromAnotherThreadWaitsForTheRunningCallback)
{
    Blocking b;
    UINT id = timeSetEvent(1, 1, BlockUntilReleased, reinterpret_cast<DWORD_PTR>(&b), TIME_ONESHOT);
    ASSERT_EQ(WaitForSingleObject(b.entered, INFINITE), WAIT_OBJECT_0);

    HANDLE killed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> returnedAtKill{false};
    std::atomic<MMRESULT> result{0xFFFF};
    // Reading returned directly after the kill is the actual proof: it can be true there only if
    // timeKillEvent outlasted the callback.
    std::thread killer([&] {
        result = timeKillEvent(id);
        returnedAtKill = b.returned.load();
        SetEvent(killed);
    });
    // Release the callback only once the kill is really waiting for it;
    // released earlier, the one-shot timer could end before the kill came.
    testhooks::WaitUntilTimerKillWaits(id);
    // The callback is still blocked on release, so the kill must not have come back yet.
    EXPECT_EQ(WaitForSingleObject(killed, 0), WAIT_TIMEOUT);
    SetEvent(b.release);
    killer.join();
    EXPECT_EQ(result.load(), TIMERR_NOERROR);
    EXPECT_TRUE(returnedAtKill.load());
    CloseHandle(killed);
}

TEST(Timers, KillDoesNotWaitForASuspendedTimerThread)
{
    // As after a failed assertion: the timer thread is suspended inside a
    // callback, then the timer is killed; that must not hang.
    Blocking b;
    UINT id = timeSetEvent(1, 1, BlockUntilReleased, reinterpret_cast<DWORD_PTR>(&b), TIME_PERIODIC);
    ASSERT_EQ(WaitForSingleObject(b.entered, INFINITE), WAIT_OBJECT_0);
    ASSERT_NE(b.timerThread, nullptr);
    // From here the callback cannot finish until the resume below, so a kill that waited for it
    // would never return.
    EXPECT_EQ(SuspendThread(b.timerThread), 0u);
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    EXPECT_FALSE(b.returned.load());

    // Let it go again so that the shared timer thread serves later timers.
    SetEvent(b.release);
    EXPECT_EQ(ResumeThread(b.timerThread), 1u);
    // This one-shot can run only after the blocked callback has left the shared timer thread.
    // Waiting for it therefore shows that the callback is finished with b, which is destroyed when
    // the test returns.
    Counter after;
    after.target = 1;
    UINT next = timeSetEvent(1, 1, Count, reinterpret_cast<DWORD_PTR>(&after), TIME_ONESHOT);
    ASSERT_EQ(WaitForSingleObject(after.done, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(b.returned.load());
    // The one-shot may already be gone by now, so the result is not checked.
    timeKillEvent(next);
}

} // namespace
