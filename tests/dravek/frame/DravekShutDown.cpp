// Shut-down: the order of its stages, the assertion box, the quit message, and
// the thread registry it empties.
#include "dravek/DravekTestFrame.h"

#include "frame/DkAssert.h"
#include "win32/Window.h"

#include <gtest/gtest.h>

using namespace dravektest;

namespace {

// A frame whose shut-down override notes itself before the base runs, as the
// game's writes its options there.
class OrderFrame : public TestFrame {
public:
    void ShutDown(int nLine, LPCSTR szFile, LPCSTR szMessage) override
    {
        // Line -1 stands for an ordinary shut-down. An assertion passes its real line number, and
        // then no options are written.
        if (nLine == -1)
            m_pLog->push_back("WriteOptions");
        TestFrame::ShutDown(nLine, szFile, szMessage);
    }
    CallLog* m_pLog = nullptr;
};

TEST(DravekShutDown, OrdinaryShutDownReleasesEveryScreenInListOrderAndPostsQuit)
{
    // The message queue and the list of shown boxes outlast a single test, so leftovers are
    // removed before either is checked.
    platform::FlushMessageQueue();
    testhooks::TakeShownBoxes();
    CallLog log;
    OrderFrame frame;
    frame.m_pLog = &log;
    RecordingScreen a(&log, "A");
    RecordingScreen b(&log, "B");
    RecordingScreen c(&log, "C");
    frame.AddEngine(&a);
    frame.AddEngine(&b);
    frame.AddEngine(&c);
    frame.SelectEngine(&b);
    log.clear();

    frame.ShutDown(-1, nullptr, nullptr);

    // All three screens are told, in the order they were added, although only B was selected. B
    // gets no OnDeactivate first.
    EXPECT_EQ(log, (CallLog{"WriteOptions", "A:OnShutdown", "B:OnShutdown", "C:OnShutdown"}));
    EXPECT_TRUE(frame.m_screenList.IsEmpty());
    EXPECT_EQ(frame.m_shuttingDown.load(), 1);
    EXPECT_EQ(frame.m_inactive.load(), 1);
    EXPECT_TRUE(testhooks::TakeShownBoxes().empty());
    // The registry's handles are closed.
    for (int i = 0; i < CDravek::MAX_THREADS; ++i)
        EXPECT_EQ(frame.m_threadHandles[i].load(), nullptr);

    MSG msg;
    // The filter is open, so the quit message must be the first one waiting, and its exit code is
    // 0.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 0u);

    // The list is empty: later notices reach nobody.
    frame.NotifyGameEnded();
    // Still the four entries from the shut-down, so the notice added none.
    EXPECT_EQ(log.size(), 4u);
}

TEST(DravekShutDown, AssertionShutDownShowsTheSystemModalBoxAndWritesNoOptions)
{
    struct Case {
        const char* message;
        const char* text;
    };
    // With a message the text gains the "Programmer says" part; with a null one it ends after the
    // line number.
    const Case cases[] = {
        {"Could not open male tlk file",
         "An Assertion failed in dravek/X.cpp at line number 42 \n Programmer says: Could not open male tlk file"},
        {nullptr, "An Assertion failed in dravek/X.cpp at line number 42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        platform::FlushMessageQueue();
        testhooks::TakeShownBoxes();
        CallLog log;
        OrderFrame frame;
        frame.m_pLog = &log;
        RecordingScreen a(&log, "A");
        frame.AddEngine(&a);

        frame.ShutDown(42, "dravek/X.cpp", c.message);

        // The screen is shut down although it was never selected, and WriteOptions is absent
        // because the line is 42 and not -1.
        EXPECT_EQ(log, (CallLog{"A:OnShutdown"}));
        std::vector<testhooks::ShownBox> boxes = testhooks::TakeShownBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Assertion");
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_NE(boxes[0].style & MB_SYSTEMMODAL, 0u);
        // The icon is a value within several bits, so the mask is applied before comparing.
        EXPECT_EQ(boxes[0].style & MB_ICONMASK, MB_ICONERROR);
        MSG msg;
        EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    }
}

// The network thread waits on the stop event between its checks: the
// shut-down sets it with the flag, so a waiting thread ends at once.
DWORD WaitOnNetworkStop(LPVOID parameter)
{
    auto* pFrame = static_cast<TestFrame*>(parameter);
    // The wait result becomes the thread's exit code, which lets the test see that the event, and
    // nothing else, ended the wait.
    return WaitForSingleObject(pFrame->m_hNetworkStopEvent, INFINITE);
}

TEST(DravekShutDown, ShutDownSetsTheNetworkStopEventThatAWaitingThreadSees)
{
    platform::FlushMessageQueue();
    TestFrame frame;
    ASSERT_NE(frame.m_hNetworkStopEvent, nullptr);
    // A timeout of 0 only asks for the state: the event must start unset, or the waiter would end
    // before the shut-down.
    EXPECT_EQ(WaitForSingleObject(frame.m_hNetworkStopEvent, 0), WAIT_TIMEOUT);
    DWORD id = 0;
    HANDLE waiter = CreateThread(nullptr, 0, WaitOnNetworkStop, &frame, 0, &id);
    ASSERT_NE(waiter, nullptr);

    frame.ShutDown(-1, nullptr, nullptr);

    EXPECT_EQ(frame.m_stopNetworkThread.load(), 1);
    EXPECT_EQ(WaitForSingleObject(waiter, INFINITE), WAIT_OBJECT_0);
    DWORD answer = 0;
    ASSERT_TRUE(GetExitCodeThread(waiter, &answer));
    EXPECT_EQ(answer, WAIT_OBJECT_0);
    // This thread never registers itself with the frame, so its handle is the test's to close.
    CloseHandle(waiter);
    // Manual reset: every later wait sees the stop too.
    EXPECT_EQ(WaitForSingleObject(frame.m_hNetworkStopEvent, 0), WAIT_OBJECT_0);
    platform::FlushMessageQueue();
}

TEST(DravekShutDown, ShutDownTwiceIsHarmless)
{
    platform::FlushMessageQueue();
    TestFrame frame;
    frame.ShutDown(-1, nullptr, nullptr);
    // The second call meets an empty screen list and handles that are already closed, and must get
    // through both.
    frame.ShutDown(-1, nullptr, nullptr);
    EXPECT_EQ(frame.m_shuttingDown.load(), 1);
    // Removes the quit messages, which a later test reading the same queue could take for its own.
    platform::FlushMessageQueue();
}

TEST(DravekThreads, RegistryHoldsTenThreadsAndTheEleventhIsAnAssertion)
{
    // Runs in a child process, since the assertion ends it. The constructor takes the first place
    // and the loop the other nine. A wrong count exits with 1 and an accepted eleventh thread with
    // 0, so only the assertion gives the expected 3.
    EXPECT_EXIT(
        {
            TestFrame frame; // registers the calling thread
            for (int i = 1; i < CDravek::MAX_THREADS; ++i)
                frame.RegisterThread();
            if (frame.m_threadCount.load() != CDravek::MAX_THREADS)
                std::exit(1);
            frame.RegisterThread();
            std::exit(0);
        },
        ::testing::ExitedWithCode(3), "An Assertion failed in .*Dravek.cpp");
}

// Registers from inside the new thread, because the registry records the calling thread, then
// polls the flag until the test sets it.
DWORD WaitForStop(LPVOID parameter)
{
    auto* pFrame = static_cast<TestFrame*>(parameter);
    pFrame->RegisterThread();
    while (!pFrame->m_stopNetworkThread.load())
        Sleep(1);
    return 0;
}

TEST(DravekThreads, SuspendThreadsFreezesEveryRegisteredThreadButTheCaller)
{
    TestFrame frame;
    DWORD id = 0;
    HANDLE hThread = CreateThread(nullptr, 0, WaitForStop, &frame, 0, &id);
    // Waits for the handle as well as the count, so the test does not go on while the second slot
    // is counted but not yet filled.
    while (frame.m_threadCount.load() < 2 || frame.m_threadHandles[1].load() == nullptr)
        Sleep(1);

    frame.SuspendThreads();
    EXPECT_TRUE(platform::IsThreadFrozen(frame.m_threadHandles[1].load()));
    // Slot 0 is the test's own thread; had it been frozen too, nothing could resume the others.
    EXPECT_FALSE(platform::IsThreadFrozen(frame.m_threadHandles[0].load()));
    EXPECT_EQ(frame.m_threadIds[0].load(), GetCurrentThreadId());
    EXPECT_EQ(frame.m_threadIds[1].load(), id);

    // Resumed before the wait below: a frozen thread would never see the flag, and the endless
    // wait would not return.
    ResumeThread(frame.m_threadHandles[1].load());
    frame.m_stopNetworkThread.store(1);
    EXPECT_EQ(WaitForSingleObject(hThread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(hThread);
}

} // namespace
