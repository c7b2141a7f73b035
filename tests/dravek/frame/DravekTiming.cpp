// Frame timing: the frame-rate bounds, the timer period, the tick's skip and
// re-entry rules, the frame-due mark and the draw step. Ticks run by hand on
// the test clock; only the last tests start the real timer and threads.
#include "dravek/DravekTestFrame.h"

#include "frame/DkAssert.h"
#include "fixtures/IniWriter.h"
#include "fixtures/TempFolder.h"
#include "win32/Window.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace dravektest;

namespace {

TEST(DravekFrameRate, SettingGivesPeriodAndSkipThreshold)
{
    struct Case {
        DWORD setting;
        DWORD rate;
        DWORD period;
        DWORD threshold;
    };
    const Case cases[] = {
        {60, 60, 16, 6},  {10, 10, 100, 90}, {9, 30, 33, 23},          {61, 30, 33, 23},
        {30, 30, 33, 23}, {45, 45, 22, 12},  {0xFFFFFFFFu, 30, 33, 23}, // -1, compared unsigned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        DWORD rate = BoundFrameRate(c.setting);
        EXPECT_EQ(rate, c.rate);
        EXPECT_EQ(GetFramePeriod(rate), c.period);
        EXPECT_EQ(GetTickSkipThreshold(rate), c.threshold);
    }
}

TEST(DravekFrameRate, TimerPeriodIsAtLeastFiveButNotAboveTheMaximum)
{
    EXPECT_EQ(ChooseTimerPeriod(1, 1000000), 5u);
    EXPECT_EQ(ChooseTimerPeriod(1, 3), 3u);
    EXPECT_EQ(ChooseTimerPeriod(8, 100), 8u);
    EXPECT_EQ(ChooseTimerPeriod(5, 5), 5u);
}

class DravekTickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::ResetInputState();
        g_dwFrameRate = 30;
        testhooks::SetClock(100000);
        g_dwLastTickTime = 100000 - 100;
        pFrame = new TestFrame();
        pFrame->m_timerThreadRegistered.store(1);
        pScreen = new RecordingScreen(&log);
        pFrame->SelectEngine(pScreen);
        log.clear();
    }
    void TearDown() override
    {
        delete pScreen;
        delete pFrame;
        testhooks::ReleaseClock();
    }

    void TimerCall() { FrameTimerCallback(1, 0, 0, 0, 0); }

    CallLog log;
    TestFrame* pFrame = nullptr;
    RecordingScreen* pScreen = nullptr;
};

TEST_F(DravekTickTest, TickSoonerThanThePeriodLessTenMillisecondsIsSkipped)
{
    TimerCall(); // accepted at 100000
    ASSERT_EQ(Only(log, {"UpdateAsync"}).size(), 1u);
    EXPECT_EQ(pFrame->m_frameDue.load(), 1);
    pFrame->m_frameDue.store(0);

    testhooks::AdvanceClock(22); // threshold at 30 frames a second: 23
    TimerCall();
    EXPECT_EQ(Only(log, {"UpdateAsync"}).size(), 1u);
    EXPECT_EQ(pFrame->m_frameDue.load(), 0);
    EXPECT_EQ(g_dwTickInterval, 22u);

    testhooks::AdvanceClock(1); // 23 after the last accepted tick
    TimerCall();
    EXPECT_EQ(Only(log, {"UpdateAsync"}).size(), 2u);
    EXPECT_EQ(pFrame->m_frameDue.load(), 1);
    EXPECT_EQ(g_dwLastTickTime, 100023u);
}

TEST_F(DravekTickTest, TickThatComesWhileThePreviousRunsIsDropped)
{
    pFrame->m_inTick.store(1);
    TimerCall();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(pFrame->m_frameDue.load(), 0);
    EXPECT_EQ(pFrame->m_inTick.load(), 1);

    pFrame->m_inTick.store(0);
    testhooks::AdvanceClock(33);
    TimerCall();
    EXPECT_EQ(log, (CallLog{"UpdateAsync"}));
    EXPECT_EQ(pFrame->m_inTick.load(), 0);
}

TEST_F(DravekTickTest, WhileInactiveTicksOnlyMarkFramesAndTheDrawStepDrawsNothing)
{
    pFrame->m_inactive.store(1);
    DWORD ticks = pFrame->m_tickCount.load();
    TimerCall();
    EXPECT_EQ(pFrame->m_frameDue.load(), 1);
    EXPECT_EQ(pFrame->m_tickCount.load(), ticks);
    // The frame is due, but the main thread is not woken for a draw that
    // would draw nothing.
    EXPECT_EQ(WaitForSingleObject(pFrame->m_hFrameEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    pFrame->RenderFrame();
    EXPECT_TRUE(log.empty());

    pFrame->m_inactive.store(0);
    pFrame->RenderFrame();
    EXPECT_EQ(log, (CallLog{"Render"}));

    // Active again: each completed tick wakes the main thread.
    testhooks::AdvanceClock(33);
    TimerCall();
    EXPECT_EQ(WaitForSingleObject(pFrame->m_hFrameEvent, 0), static_cast<DWORD>(WAIT_OBJECT_0));
}

TEST_F(DravekTickTest, FirstAcceptedTickRegistersTheTimerThreadOnce)
{
    pFrame->m_timerThreadRegistered.store(0);
    uint16_t before = pFrame->m_threadCount.load();
    TimerCall();
    testhooks::AdvanceClock(33);
    TimerCall();
    EXPECT_EQ(pFrame->m_threadCount.load(), before + 1);
    EXPECT_EQ(pFrame->m_timerThreadRegistered.load(), 1);
}

TEST_F(DravekTickTest, DrawStepDrawsTheDiscPromptElseTheProgressElseTheScreen)
{
    pFrame->RenderFrame();
    EXPECT_EQ(log, (CallLog{"Render"}));

    // The progress display, with the status's fields in the slot's order.
    log.clear();
    CProgressStatus& status = pFrame->m_progressStatus;
    status.m_showing = 1;
    pFrame->RenderFrame(); // progress and total both 0: nothing at all
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(pFrame->m_log.empty());
    status.m_value1 = 11;
    status.m_progress = 5;
    status.m_total = 9;
    status.m_byte1 = 2;
    status.m_value2 = 22;
    status.m_byte2 = 3;
    status.m_value3 = 33;
    status.m_waitByte = 0;
    status.m_byte3 = 4;
    status.m_value4 = 44;
    pFrame->RenderFrame();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(pFrame->m_log, (CallLog{"DrawProgress(1,11,5,9,2,22,3,33,0,4,44)"}));

    // The disc prompt comes first: needed drive, root, the second and then
    // the first prompt byte, the ready flag.
    pFrame->m_log.clear();
    pFrame->m_dimm.m_discPromptShowing.store(1);
    pFrame->m_dimm.m_driveIndex = 2;
    pFrame->m_dimm.m_driveRoot = "d:";
    pFrame->m_dimm.m_promptByte1 = 7;
    pFrame->m_dimm.m_promptByte2 = 8;
    pFrame->m_dimm.m_driveReady = 1;
    pFrame->RenderFrame();
    EXPECT_EQ(pFrame->m_log, (CallLog{"DrawDiscPrompt(1,1,2,d:,8,7,1)"}));
    EXPECT_TRUE(log.empty());
    pFrame->m_dimm.m_discPromptShowing.store(0);
}

// The run loop's draw step, as a caller without the frame timer runs it: only
// a frame the tick made due is drawn, once, and none once shutting down.
TEST_F(DravekTickTest, TheDueFrameIsDrawnOnceAndNoneWhileShuttingDown)
{
    EXPECT_FALSE(pFrame->DrawDueFrame());
    EXPECT_EQ(pFrame->m_renderCalls, 0);
    TimerCall();
    log.clear();
    EXPECT_TRUE(pFrame->DrawDueFrame());
    EXPECT_EQ(log, (CallLog{"Render"}));
    EXPECT_EQ(pFrame->m_frameDue.load(), 0);
    EXPECT_EQ(pFrame->m_inDraw.load(), 0);
    EXPECT_FALSE(pFrame->DrawDueFrame());
    EXPECT_EQ(pFrame->m_renderCalls, 1);

    testhooks::AdvanceClock(33);
    TimerCall();
    pFrame->m_shuttingDown.store(1);
    EXPECT_FALSE(pFrame->DrawDueFrame());
    EXPECT_EQ(pFrame->m_renderCalls, 1);
    EXPECT_EQ(pFrame->m_frameDue.load(), 1);
    pFrame->m_shuttingDown.store(0);
}

TEST_F(DravekTickTest, DrawStepLeavesTheScreenAloneDuringASwitch)
{
    pFrame->m_engineActive.store(0);
    pFrame->RenderFrame();
    EXPECT_TRUE(log.empty());
}

TEST(DravekEngines, InitializeEnginesStartsEveryScreenInListOrderThenSelectsTheStartingScreen)
{
    CallLog log;
    TestFrame frame;
    RecordingScreen a(&log, "A");
    RecordingScreen b(&log, "B");
    RecordingScreen c(&log, "C");
    frame.AddEngine(&a);
    frame.AddEngine(nullptr); // ignored
    frame.AddEngine(&b);
    frame.AddEngine(&c);
    frame.SetStartingScreen(&b);
    frame.InitializeEngines();
    EXPECT_EQ(log, (CallLog{"A:OnStartup", "B:OnStartup", "C:OnStartup", "B:OnActivate"}));
    EXPECT_EQ(frame.GetCurrentScreen(), &b);
    EXPECT_EQ(frame.m_screenList.GetCount(), 3);
    EXPECT_EQ(frame.m_shuttingDown.load(), 0);
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DravekEngines, WithoutAStartingScreenTheErrorLogSaysSoAndNothingIsStarted)
{
    fixtures::TempFolder folder(true);
    platform::FlushMessageQueue();
    CallLog log;
    TestFrame frame;
    RecordingScreen a(&log, "A");
    frame.AddEngine(&a);

    OpenLogFiles();
    EXPECT_TRUE(frame.StartEngines());
    CloseLogFiles();

    EXPECT_EQ(log, (CallLog{"A:OnStartup", "A:OnShutdown"}));
    EXPECT_EQ(frame.m_shuttingDown.load(), 1);
    EXPECT_EQ(frame.GetCurrentScreen(), nullptr);
    // Once shutting down, no timer and no worker thread.
    EXPECT_EQ(frame.m_timerId, 0u);
    EXPECT_EQ(frame.m_hResourceThread, nullptr);
    EXPECT_EQ(frame.m_hNetworkThread, nullptr);
    EXPECT_EQ(frame.m_resourceThreadStarted.load(), 0);

    const std::string header = "\n\n---------------------Start Logging Session---------------------\n\n";
    EXPECT_EQ(ReadWhole(folder / "Dravek.err"), header + "Dravek: CDravek::InitializeEngines: No starting engine.");
    EXPECT_EQ(ReadWhole(folder / "Dravek.log"), header);

    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_TRUE(testhooks::TakeShownBoxes().empty());
}

// ---- With the real timer and threads -----------------------------------------------

TEST(DravekEngines, StartEnginesReadsTheFrameRateStartsTheThreadsAndTheTimerAndShutDownStopsThem)
{
    fixtures::TempFolder folder(true);
    fixtures::IniWriter().Section("Program Options").Set("Maximum Frame Rate", 60).WriteTo(folder / "Dravek.ini");
    platform::FlushMessageQueue();
    {
        TestFrame frame;
        RecordingScreen screen; // records nothing: the timer thread drives it
        frame.AddEngine(&screen);
        frame.SetStartingScreen(&screen);
        EXPECT_TRUE(frame.StartEngines());

        EXPECT_EQ(g_dwFrameRate, 60u);
        EXPECT_EQ(frame.m_timerPeriod, 5u);
        EXPECT_NE(frame.m_timerId, 0u);
        EXPECT_NE(frame.m_hResourceThread, nullptr);
        EXPECT_NE(frame.m_hNetworkThread, nullptr);
        EXPECT_EQ(frame.m_resourceThreadStarted.load(), 1);

        UINT timerId = frame.m_timerId;
        frame.ShutDown(-1, nullptr, nullptr);
        EXPECT_EQ(frame.m_timerId, 0u);
        EXPECT_EQ(timeKillEvent(timerId), MMSYSERR_INVALPARAM); // already gone
        EXPECT_EQ(frame.m_stopResourceThread.load(), 1);
        EXPECT_EQ(frame.m_stopNetworkThread.load(), 1);
        // Both workers see their flags and end.
        EXPECT_EQ(WaitForSingleObject(frame.m_hNetworkThread, INFINITE), WAIT_OBJECT_0);
        // The resource thread may suspend itself after the shut-down resumed
        // it: resume it until it has seen its flag and ended.
        while (WaitForSingleObject(frame.m_hResourceThread, 25) == WAIT_TIMEOUT)
            ResumeThread(frame.m_hResourceThread);
        EXPECT_EQ(WaitForSingleObject(frame.m_hResourceThread, 0), WAIT_OBJECT_0);
    }
    g_dwFrameRate = 30;
    platform::FlushMessageQueue();
}

// Without the frame timer the engines start as they do with it, threads and
// frame rate included, but nothing ticks until the caller does.
TEST(DravekEngines, StartEnginesWithoutTheFrameTimerStartsTheThreadsAndReadsTheFrameRateOnly)
{
    fixtures::TempFolder folder(true);
    fixtures::IniWriter().Section("Program Options").Set("Maximum Frame Rate", 20).WriteTo(folder / "Dravek.ini");
    platform::FlushMessageQueue();
    {
        CallLog log;
        TestFrame frame;
        RecordingScreen screen(&log, "S");
        frame.AddEngine(&screen);
        frame.SetStartingScreen(&screen);
        EXPECT_TRUE(frame.StartEngines(FALSE));

        EXPECT_EQ(log, (CallLog{"S:OnStartup", "S:OnActivate"}));
        EXPECT_EQ(frame.GetCurrentScreen(), &screen);
        EXPECT_EQ(g_dwFrameRate, 20u);
        EXPECT_EQ(frame.m_timerId, 0u);
        EXPECT_EQ(frame.m_timerPeriod, 0u);
        EXPECT_NE(frame.m_hResourceThread, nullptr);
        EXPECT_NE(frame.m_hNetworkThread, nullptr);
        EXPECT_EQ(frame.m_resourceThreadStarted.load(), 1);

        frame.ShutDown(-1, nullptr, nullptr);
        EXPECT_EQ(WaitForSingleObject(frame.m_hNetworkThread, INFINITE), WAIT_OBJECT_0);
        while (WaitForSingleObject(frame.m_hResourceThread, 25) == WAIT_TIMEOUT)
            ResumeThread(frame.m_hResourceThread);
    }
    g_dwFrameRate = 30;
    platform::FlushMessageQueue();
}

} // namespace
