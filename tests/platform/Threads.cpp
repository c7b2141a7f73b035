/*
 * Checks how threads are created, suspended, resumed, ended and terminated, and how their handles,
 * ids and priorities behave. A test starts a small worker and steers it through events or suspend
 * counts, then reads what the worker stored in a shared structure. Something that must happen is
 * awaited with INFINITE, so a failure there can show as a hang; something that must not happen is
 * shown by a wait of kQuietMs timing out. The shared structures live on the test's stack, so a
 * test has to see its worker finish before it returns, and the termination test takes special care
 * because its worker does not.
 */
#include "win32/Sync.h"
#include "win32/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Long enough for a thread that was about to run to have run; used only to
// show that something did NOT happen.
constexpr DWORD kQuietMs = 10;

// Written by the worker and read by the test. The 0xDEAD start value lets the expected result of 0
// come only from a SuspendThread call that returned.
struct SelfSuspender {
    std::atomic<DWORD> suspendResult{0xDEAD};
    std::atomic<bool> resumed{false};
};

// SuspendThread on the calling thread returns only after another thread has resumed it, so both
// fields are stored after the resume. The stored result is the suspend count before the call,
// which is 0.
DWORD SuspendSelfThenFinish(LPVOID p)
{
    auto* s = static_cast<SelfSuspender*>(p);
    s->suspendResult = SuspendThread(GetCurrentThread());
    s->resumed = true;
    return 17;
}

TEST(Threads, SelfSuspendedThreadRunsOnAfterResumeAndRunningThreadIgnoresResume)
{
    SelfSuspender s;
    HANDLE h = CreateThread(nullptr, 0, SuspendSelfThenFinish, &s, 0, nullptr);
    ASSERT_NE(h, nullptr);
    // The resume must not come before the worker has suspended itself. It would then answer 0 and
    // change nothing, the worker would freeze afterwards, and the INFINITE wait below would never
    // end.
    while (!platform::IsThreadFrozen(h))
        std::this_thread::yield();
    EXPECT_EQ(WaitForSingleObject(h, kQuietMs), WAIT_TIMEOUT);
    EXPECT_FALSE(s.resumed.load());

    EXPECT_EQ(ResumeThread(h), 1u);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(s.resumed.load());
    EXPECT_EQ(s.suspendResult.load(), 0u);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 17u);

    // Not suspended: resuming answers 0 and leaves the count at 0.
    EXPECT_EQ(ResumeThread(h), 0u);
    EXPECT_EQ(ResumeThread(h), 0u);
    EXPECT_TRUE(CloseHandle(h));
}

DWORD MarkStarted(LPVOID p)
{
    static_cast<std::atomic<bool>*>(p)->store(true);
    return 5;
}

TEST(Threads, CreateSuspendedCountsNestAndTheLastResumeStartsIt)
{
    std::atomic<bool> started{false};
    DWORD id = 0;
    HANDLE h = CreateThread(nullptr, 0, MarkStarted, &started, CREATE_SUSPENDED, &id);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(id, 0u);
    // CREATE_SUSPENDED starts the count at 1, and each call answers the count before its own
    // change. Two suspends take it 1, 2, 3 and two resumes bring it back 3, 2, 1, so one
    // suspension still holds the worker.
    EXPECT_EQ(SuspendThread(h), 1u);
    EXPECT_EQ(SuspendThread(h), 2u);
    EXPECT_EQ(ResumeThread(h), 3u);
    EXPECT_EQ(ResumeThread(h), 2u);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    // A thread that has not started yet reports STILL_ACTIVE, just like a running one.
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(h, kQuietMs), WAIT_TIMEOUT);
    EXPECT_FALSE(started.load());

    // This takes the count from 1 to 0, and only now may the worker function begin.
    EXPECT_EQ(ResumeThread(h), 1u);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(started.load());
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 5u);
    EXPECT_TRUE(CloseHandle(h));
}

// Events that lead a worker and a test through fixed steps. The first two reset themselves after
// one wait, while passed is manual-reset and stays signalled, so a test can wait on it repeatedly.
// The destructor closes whatever handles the fields hold at that time.
struct Handshake {
    HANDLE ready = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE proceed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE passed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> ownId{0};
    ~Handshake()
    {
        CloseHandle(ready);
        CloseHandle(proceed);
        CloseHandle(passed);
    }
};

// Signals ready, waits for proceed, then makes one more platform call (the
// checkpoint where a freeze takes effect) before it signals passed. It copies
// the handles first: once ready is signalled, the handshake may be gone (a
// terminated worker outlives the test that made it).
DWORD WaitThenCheckpoint(LPVOID p)
{
    auto* hs = static_cast<Handshake*>(p);
    const HANDLE proceed = hs->proceed;
    const HANDLE passed = hs->passed;
    // Stored before ready is signalled, so a test that has waited for ready can read it.
    hs->ownId = GetCurrentThreadId();
    SetEvent(hs->ready);
    WaitForSingleObject(proceed, INFINITE);
    platform::ThreadCheckpoint();
    SetEvent(passed);
    return 0;
}

TEST(Threads, FrozenThreadParksAtItsNextCheckpointUntilResumed)
{
    Handshake hs;
    DWORD id = 0;
    HANDLE h = CreateThread(nullptr, 0, WaitThenCheckpoint, &hs, 0, &id);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WaitForSingleObject(hs.ready, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(hs.ownId.load(), id);

    // The worker is suspended twice while it waits for proceed, so the count is 2. Signalling
    // proceed must not get it as far as passed; the first resume leaves the count at 1 and the
    // worker still held, and the second lets it go on.
    EXPECT_EQ(SuspendThread(h), 0u);
    EXPECT_EQ(SuspendThread(h), 1u);
    SetEvent(hs.proceed);
    EXPECT_EQ(WaitForSingleObject(hs.passed, kQuietMs), WAIT_TIMEOUT);
    EXPECT_EQ(ResumeThread(h), 2u);
    EXPECT_EQ(WaitForSingleObject(hs.passed, kQuietMs), WAIT_TIMEOUT);
    EXPECT_EQ(ResumeThread(h), 1u);
    EXPECT_EQ(WaitForSingleObject(hs.passed, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    CloseHandle(h);
}

DWORD WaitForEvent(LPVOID p)
{
    WaitForSingleObject(static_cast<HANDLE>(p), INFINITE);
    return 42;
}

TEST(Threads, ThreadHandleIsSignalledAtTheEndAndStaysValidUntilClosed)
{
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE h = CreateThread(nullptr, 0, WaitForEvent, go, 0, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, STILL_ACTIVE);

    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    // Waiting on a finished thread does not use up the signal, so a second wait succeeds at once.
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 42u);

    // A duplicate is one more reference: the first close leaves it usable.
    HANDLE dup = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(WaitForSingleObject(dup, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(dup));
    // The close above dropped the last reference, so the value no longer names an open handle.
    EXPECT_FALSE(CloseHandle(dup));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(go);
}

TEST(Threads, PseudoHandlesAndIds)
{
    EXPECT_EQ(GetCurrentThread(), reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)));
    EXPECT_EQ(GetCurrentProcess(), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(CloseHandle(GetCurrentThread()));

    DWORD mine = GetCurrentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(GetCurrentThreadId(), mine);
    DWORD other = 0;
    // A thread not made by CreateThread gets an id of its own as well. The join comes before the
    // read of other, so there is no race on it.
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);

    HANDLE h = nullptr;
    EXPECT_FALSE(DuplicateHandle(nullptr, GetCurrentThread(), GetCurrentProcess(), &h, 0, FALSE, 0));
    EXPECT_FALSE(DuplicateHandle(GetCurrentProcess(), nullptr, GetCurrentProcess(), &h, 0, FALSE, 0));
}

TEST(Threads, DuplicatedHandleOfAForeignThreadSuspendsItAndSignalsItsEnd)
{
    Handshake hs;
    HANDLE h = nullptr;
    // GetCurrentThread gives a pseudo handle that means whichever thread uses it, so the thread
    // must duplicate it into a real handle before another thread can act on it. The duplicate is
    // stored before WaitThenCheckpoint signals ready, which makes it valid to read h after that
    // wait.
    std::thread foreign([&] {
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &h, 0, TRUE,
                        DUPLICATE_SAME_ACCESS);
        WaitThenCheckpoint(&hs);
    });
    ASSERT_EQ(WaitForSingleObject(hs.ready, INFINITE), WAIT_OBJECT_0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);

    EXPECT_EQ(SuspendThread(h), 0u);
    EXPECT_TRUE(platform::IsThreadFrozen(h));
    SetEvent(hs.proceed);
    EXPECT_EQ(WaitForSingleObject(hs.passed, kQuietMs), WAIT_TIMEOUT);
    EXPECT_EQ(ResumeThread(h), 1u);
    EXPECT_EQ(WaitForSingleObject(hs.passed, INFINITE), WAIT_OBJECT_0);
    foreign.join();
    // The zero timeout requires the handle to be signalled by the time join returns.
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(h));
}

TEST(Threads, PriorityIsRecorded)
{
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE h = CreateThread(nullptr, 0, WaitForEvent, go, 0, nullptr);
    EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(h, THREAD_PRIORITY_HIGHEST));
    EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_HIGHEST);
    // An unsupported value is refused, and the priority set before stays in force.
    EXPECT_FALSE(SetThreadPriority(h, 7));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_HIGHEST);
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_ABOVE_NORMAL);
    // The test runner's own thread goes on to later tests, so its priority is put back.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(GetThreadPriority(nullptr), THREAD_PRIORITY_ERROR_RETURN);
    SetEvent(go);
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
    CloseHandle(go);
}

TEST(Threads, TerminatedThreadIsSignalledAtOnceAndNeverPassesAnotherCheckpoint)
{
    Handshake hs;
    HANDLE h = CreateThread(nullptr, 0, WaitThenCheckpoint, &hs, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(hs.ready, INFINITE), WAIT_OBJECT_0);
    // The worker is blocked waiting for proceed at this point. Its handle must become signalled
    // with exit code 9 straight away, without the worker having to wake up first.
    EXPECT_TRUE(TerminateThread(h, 9));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 9u);
    // Even with its wait satisfied, the terminated worker must not reach the SetEvent on passed.
    SetEvent(hs.proceed);
    EXPECT_EQ(WaitForSingleObject(hs.passed, kQuietMs), WAIT_TIMEOUT);
    CloseHandle(h);
    // The parked thread still refers to the events; leave them to the process.
    hs.ready = hs.proceed = hs.passed = nullptr;
}

TEST(Threads, InvalidHandlesFail)
{
    // Failure is -1 as a DWORD, because 0 is a valid previous suspend count.
    EXPECT_EQ(SuspendThread(nullptr), static_cast<DWORD>(-1));
    EXPECT_EQ(ResumeThread(nullptr), static_cast<DWORD>(-1));
    DWORD code = 0;
    EXPECT_FALSE(GetExitCodeThread(nullptr, &code));
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(SuspendThread(event), static_cast<DWORD>(-1)); // not a thread
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(event);
    // Without a start function no thread is made, and the result is null.
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
}

} // namespace
