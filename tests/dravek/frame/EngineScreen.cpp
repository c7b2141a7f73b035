// The engine screen base, the watched-key record and the screen timer.
#include "frame/DkEngineScreen.h"

#include "frame/Dravek.h"
#include "video/DkVideo.h"
#include "backend/TestHooks.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Both thread mains are empty, so neither does any work beside a test. The frame's input pass runs
// when a test calls Tick, which keeps the number of passes exact.
class TestFrame : public CDravek {
public:
    void NetworkThreadMain() override {}
    void ResourceThreadMain() override {}
};

// Releases a key and lets one query clear its pressed-since bit, so the next
// test starts from a quiet keyboard.
void Release(int vk)
{
    testhooks::InjectKey(vk, false);
    // Has to come after the release. The result is dropped, because the call is made for its side
    // effect: reading the key clears the bit that says it was pressed since the last read.
    GetAsyncKeyState(vk);
}

// The keys and buttons the tests press.
const int kUsedKeys[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_CONTROL, VK_SHIFT, VK_MENU, VK_ESCAPE, 'A', 'B', 'K'};

// Runs both before and after a test, since the injected key state does not belong to the frame and
// outlives it.
void QuietKeyboard()
{
    // A key that a new test presses has to be added to kUsedKeys, or its state can carry over into
    // the next test.
    for (int vk : kUsedKeys) {
        Release(vk);
    }
}

// A frame that the screens find through the process-wide pointer.
class WithFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        QuietKeyboard();
        m_frame = std::make_unique<TestFrame>();
        // Set before the test body runs, because screens and key records look the frame up through
        // this pointer while they are being constructed.
        g_pDravek = m_frame.get();
    }
    void TearDown() override
    {
        QuietKeyboard();
        // Cleared before the frame is destroyed, so the pointer never names a dead frame. The
        // tests that run without a frame also assert that it is null.
        g_pDravek = nullptr;
        m_frame.reset();
    }
    // One pass of the frame's per-tick input pass.
    void Tick() { m_frame->UpdateTick(); }

    std::unique_ptr<TestFrame> m_frame;
};

// ---- What a screen that overrides nothing receives ---------------------------

// Overrides every handler but none of the questions: it must see no call.
class SilentScreen : public CEngineScreen {
public:
    std::vector<std::string> m_calls;
    void SetCtrlKey(BOOL) override { m_calls.push_back("SetCtrlKey"); }
    void SetShiftKey(BOOL) override { m_calls.push_back("SetShiftKey"); }
    void SetAltKey(BOOL) override { m_calls.push_back("SetAltKey"); }
    void SetToggleKey(BOOL) override { m_calls.push_back("SetToggleKey"); }
    void OnMouseMove(LONG, LONG) override { m_calls.push_back("OnMouseMove"); }
    void OnLButtonDblClk(LONG, LONG) override { m_calls.push_back("OnLButtonDblClk"); }
    void OnLButtonDown(LONG, LONG) override { m_calls.push_back("OnLButtonDown"); }
    void OnLButtonUp(LONG, LONG) override { m_calls.push_back("OnLButtonUp"); }
    void OnMButtonDown(LONG, LONG) override { m_calls.push_back("OnMButtonDown"); }
    void OnMButtonUp(LONG, LONG) override { m_calls.push_back("OnMButtonUp"); }
    void OnRButtonDown(LONG, LONG) override { m_calls.push_back("OnRButtonDown"); }
    void OnRButtonUp(LONG, LONG) override { m_calls.push_back("OnRButtonUp"); }
    void OnKeysPressed(SHORT) override { m_calls.push_back("OnKeysPressed"); }
    void UpdateAsync() override { m_calls.push_back("UpdateAsync"); }
};

// Three ticks cover the cases: keys up, then the pointer moved and seven keys down, then the keys
// up again. UpdateAsync is the one call that arrives without being asked for, once per tick.
TEST_F(WithFrame, ScreenThatAsksForNothingGetsNoInputButItsUpdate)
{
    SilentScreen screen;
    m_frame->SelectEngine(&screen);
    // A first position, seen by one tick, so that the later (120, 90) is a real move that could
    // have been reported.
    testhooks::InjectPointer(100, 100);
    Tick();
    testhooks::InjectPointer(120, 90);
    // The cast gives the braced list a single element type. The VK_ constants are int and 'A' is a
    // char, and the loop could not deduce a type from a mix of both.
    for (int vk : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_CONTROL, VK_SHIFT, int('A'), VK_ESCAPE}) {
        testhooks::InjectKey(vk, true);
    }
    Tick();
    for (int vk : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_CONTROL, VK_SHIFT, int('A'), VK_ESCAPE}) {
        testhooks::InjectKey(vk, false);
    }
    Tick();
    EXPECT_EQ(screen.m_calls, (std::vector<std::string>{"UpdateAsync", "UpdateAsync", "UpdateAsync"}));
    EXPECT_EQ(screen.GetCtrlKey(), 0);
    EXPECT_EQ(screen.GetShiftKey(), 0);
    EXPECT_EQ(screen.GetAltKey(), 0);
    EXPECT_EQ(screen.GetToggleKey(), 0);
}

// ---- Watched keys ----------------------------------------------------------------

// Watches the given keys and records every report with its held count.
class KeyScreen : public CEngineScreen {
public:
    // The buffers are sized from the member m_keys, as the parameter has been moved from by then.
    // This relies on m_keys being declared before m_buffer and m_repeat. One slot per key is
    // enough even if all of them are reported in the same tick.
    explicit KeyScreen(std::vector<CKeyInfo> keys)
        : m_keys(std::move(keys)), m_buffer(m_keys.size()), m_repeat(m_keys.size())
    {
    }
    SHORT GetKeyMapCount() override { return static_cast<SHORT>(m_keys.size()); }
    CKeyInfo* GetKeyMap() override { return m_keys.data(); }
    BYTE* GetKeyBuffer() override { return m_buffer.data(); }
    DWORD* GetKeyRepeatBuffer() override { return m_repeat.data(); }
    // The first n slots of the two buffers belong together by index. They are copied out because
    // the same buffers are handed over again on the next tick.
    void OnKeysPressed(SHORT n) override
    {
        for (SHORT i = 0; i < n; ++i) {
            m_reports.push_back({m_buffer[i], m_repeat[i]});
        }
    }

    struct Report {
        BYTE vk;
        DWORD held;
        // Lets EXPECT_EQ compare whole vectors of reports, key and held count together.
        bool operator==(const Report&) const = default;
    };
    std::vector<CKeyInfo> m_keys;
    std::vector<BYTE> m_buffer;
    std::vector<DWORD> m_repeat;
    std::vector<Report> m_reports;
};

std::vector<DWORD> HeldCounts(const std::vector<KeyScreen::Report>& reports)
{
    std::vector<DWORD> held;
    for (const auto& r : reports) {
        held.push_back(r.held);
    }
    return held;
}

// A report comes at held count 1, then at delay, delay + rate, delay + 2 * rate and so on. With
// delay 30 and rate 4 that is 1, 30, 34, 38, 42.
TEST_F(WithFrame, HeldKeyIsReportedOnItsFirstTickThenAtDelayPlusMultiplesOfRate)
{
    struct Case {
        BYTE delay;
        BYTE rate;
        int ticks;
        std::vector<DWORD> held;
    };
    // Each run ends exactly on a report, for example 263 = 255 + 2 * 4, so a schedule that is one
    // tick late loses its last entry. With delay 1 the first tick is also the delay tick, yet it
    // is reported once.
    const Case cases[] = {
        {30, 4, 42, {1, 30, 34, 38, 42}},
        {255, 4, 263, {1, 255, 259, 263}}, // Escape's delay: one report per press for 254 ticks
        {1, 1, 4, {1, 2, 3, 4}},           // the world screen's arrow keys: every tick
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "delay " << int(c.delay) << " rate " << int(c.rate));
        KeyScreen screen({CKeyInfo('K', c.delay, c.rate)});
        m_frame->SelectEngine(&screen);
        testhooks::InjectKey('K', true);
        for (int i = 0; i < c.ticks; ++i) {
            Tick();
        }
        EXPECT_EQ(HeldCounts(screen.m_reports), c.held);
        for (const auto& r : screen.m_reports) {
            EXPECT_EQ(r.vk, 'K');
        }
        // The count also rises on ticks without a report. In the second case it reaches 263, so it
        // must not be kept in a byte like the delay and the rate.
        EXPECT_EQ(screen.m_keys[0].m_heldCount, DWORD(c.ticks));
        // Release also clears the pressed-since bit. Otherwise the next tick could take the old
        // press for a new tap, and the count would not be 0.
        Release('K');
        Tick();
        EXPECT_EQ(screen.m_keys[0].m_heldCount, 0u);
        // The screen dies at the end of this pass while the frame lives on, so the frame must let
        // go of it first. The pointer is written directly because SelectScreen with null leaves
        // the current screen in place.
        m_frame->m_pCurrentScreen.store(nullptr);
    }
}

// At the tick the key is already up, so the pressed-since bit is the one trace of the tap. It must
// yield a single report with held count 1, and the second tick must add nothing.
TEST_F(WithFrame, KeyTappedBetweenTwoTicksIsReportedOnceAndEndsUp)
{
    KeyScreen screen({CKeyInfo('A', 30, 4), CKeyInfo('B', 30, 4)});
    m_frame->SelectEngine(&screen);
    testhooks::InjectKey('B', true);
    testhooks::InjectKey('B', false);
    Tick();
    Tick();
    // B is the second watched key, but its report is read from slot 0: reports are packed at the
    // front of the buffers and do not keep the key's index in the map.
    EXPECT_EQ(screen.m_reports, (std::vector<KeyScreen::Report>{{'B', 1}}));
    EXPECT_EQ(screen.m_keys[1].m_heldCount, 0u);
    m_frame->m_pCurrentScreen.store(nullptr);
}

// ---- The watched-key record --------------------------------------------------------

TEST_F(WithFrame, KeyRecordTakesTheFrameDefaultsForZeroDelayOrRate)
{
    // Set before the cases are built, because the CKeyInfo constructor reads the defaults and
    // stores the result. Later changes do not reach existing records.
    m_frame->m_keyRepeatDelay = 45;
    m_frame->m_keyRepeatRate = 3;
    struct Case {
        CKeyInfo key;
        BYTE vk, delay, rate;
    };
    // Zero, or an argument left out, means the frame's default, and the two values are decided
    // separately: ('B', 0, 7) takes the delay 45 but keeps its own rate 7.
    const Case cases[] = {
        {CKeyInfo(), 0, 45, 3},
        {CKeyInfo('A'), 'A', 45, 3},
        {CKeyInfo(VK_ESCAPE, 255), VK_ESCAPE, 255, 3},
        {CKeyInfo('B', 0, 7), 'B', 45, 7},
        {CKeyInfo(VK_LEFT, 1, 1), VK_LEFT, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.vk));
        EXPECT_EQ(c.key.m_heldCount, 0u);
        EXPECT_EQ(c.key.m_virtualKey, c.vk);
        EXPECT_EQ(c.key.m_repeatDelay, c.delay);
        EXPECT_EQ(c.key.m_repeatRate, c.rate);
    }

    // Only the low byte of the frame's value is kept.
    m_frame->m_keyRepeatDelay = 0x12D;
    // 0x12D is 301, and cutting it to a byte leaves 0x2D, which is 45.
    EXPECT_EQ(CKeyInfo('C').m_repeatDelay, 0x2D);
    // A default whose low byte is 0 would never repeat: never 0.
    m_frame->m_keyRepeatRate = 0x100;
    // The low byte of 0x100 is 0. The test asks for a value other than 0 and leaves open which
    // one.
    EXPECT_NE(CKeyInfo('C').m_repeatRate, 0);
}

// Uses no fixture, so no frame exists and the constructor has to fall back on its own values, 30
// and 4.
TEST(KeyInfo, WithoutAFrameTheDefaultsAreNeverZero)
{
    ASSERT_EQ(g_pDravek, nullptr);
    CKeyInfo key('A');
    EXPECT_EQ(key.m_repeatDelay, 30);
    EXPECT_EQ(key.m_repeatRate, 4);
}

// ---- Construction and the video mode --------------------------------------------------

TEST_F(WithFrame, ScreenReachesTheFramesServicesAndSelectsItsMode)
{
    // A screen has to be built before the checks below, although they read static members that all
    // screens share.
    CEngineScreen screen;
    EXPECT_EQ(CEngineScreen::m_frame, m_frame.get());
    // These are addresses of the frame's own members, not copies, so they are valid no longer than
    // the frame itself.
    EXPECT_EQ(CEngineScreen::m_dimm, &m_frame->m_dimm);
    EXPECT_EQ(CEngineScreen::m_audioMixer, &m_frame->m_audioMixer);
    EXPECT_EQ(CEngineScreen::m_display, &m_frame->m_display);
    EXPECT_EQ(screen.m_videoMode, nullptr);
    EXPECT_EQ(screen.m_previousScreen, nullptr);

    EXPECT_TRUE(screen.SelectVideoMode(0));
    ASSERT_NE(screen.m_videoMode, nullptr);
    EXPECT_EQ(screen.m_videoMode, m_frame->m_display.GetDisplayMode(0));
    // A second screen gets the same mode object.
    CEngineScreen other;
    EXPECT_TRUE(other.SelectVideoMode(0));
    EXPECT_EQ(other.m_videoMode, screen.m_videoMode);

    EXPECT_FALSE(screen.SelectVideoMode(4));
    // A failed selection also drops the mode chosen before; the screen does not fall back to mode
    // 0.
    EXPECT_EQ(screen.m_videoMode, nullptr);
}

// A display mode that records its activations.
class ActivationMode : public CDisplayMode {
public:
    // Records its arguments and reports success without touching a display, so the test can check
    // who activated the mode and which mode was named as the previous one.
    BOOL Activate(CDisplayMode* pPrevious, HWND hWnd, BOOL bFullScreen) override
    {
        m_activations.push_back({pPrevious, hWnd, bFullScreen});
        return TRUE;
    }
    struct Call {
        CDisplayMode* previous;
        HWND window;
        BOOL fullScreen;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> m_activations;
};

// Choosing a mode on a screen that is not current just stores it, and the switch to that screen
// activates it. On the current screen the choice itself activates the new mode, with the old one
// passed as previous.
TEST_F(WithFrame, ModeSelectedByTheCurrentScreenIsActivatedAtOnce)
{
    ActivationMode first;
    ActivationMode second;
    CDisplay& display = m_frame->m_display;
    display.m_displayModes[1] = &first;
    display.m_displayModes[2] = &second;

    CEngineScreen screen;
    EXPECT_TRUE(screen.SelectVideoMode(1));
    EXPECT_TRUE(first.m_activations.empty()); // not current: nothing activated

    m_frame->SelectEngine(&screen);
    ASSERT_EQ(first.m_activations.size(), 1u); // by the switch
    EXPECT_TRUE(screen.SelectVideoMode(2));
    EXPECT_EQ(second.m_activations,
              (std::vector<ActivationMode::Call>{{&first, m_frame->GetMainWindow()->GetSafeHwnd(),
                                                  m_frame->m_fullScreen}}));
    // Still the one call from the switch: the mode being left is not activated again.
    EXPECT_EQ(first.m_activations.size(), 1u);

    m_frame->m_pCurrentScreen.store(nullptr);
    // The modes are locals of this test, but the display lives in the frame until TearDown.
    // Emptying the slots keeps it from holding pointers to dead objects.
    display.m_displayModes[1] = nullptr;
    display.m_displayModes[2] = nullptr;
}

TEST_F(WithFrame, SelectScreenSwitchesThroughTheFrame)
{
    CEngineScreen first;
    CEngineScreen second;
    // No screen is current yet, so this also covers the very first switch.
    first.SelectScreen(&first);
    EXPECT_EQ(m_frame->GetCurrentScreen(), &first);
    first.SelectScreen(&second);
    EXPECT_EQ(m_frame->GetCurrentScreen(), &second);
    EXPECT_EQ(second.m_previousScreen, &first);
    // Null is ignored: the second screen stays current.
    first.SelectScreen(nullptr);
    EXPECT_EQ(m_frame->GetCurrentScreen(), &second);
    m_frame->m_pCurrentScreen.store(nullptr);
}

TEST(EngineScreen, WithoutAFrameNothingIsReachedAndNoModeIsSelected)
{
    ASSERT_EQ(g_pDravek, nullptr);
    CEngineScreen screen;
    EXPECT_EQ(CEngineScreen::m_frame, nullptr);
    EXPECT_EQ(CEngineScreen::m_display, nullptr);
    EXPECT_FALSE(screen.SelectVideoMode(0));
    screen.SelectScreen(&screen); // nothing to switch through
}

// ---- Screen timers ------------------------------------------------------------------------

// Records the ticks on which it fired.
class CountingTimer : public CScreenTimer {
public:
    void OnTimer() override
    {
        // Recorded before the hook runs, so the firing counts even if the hook stops or restarts
        // this timer.
        m_fired.push_back(*m_tick);
        if (m_onFire) {
            m_onFire();
        }
    }
    // Set by Attach to the fixture's counter. It has to be set before the timer can fire, because
    // OnTimer reads through it unchecked.
    const int* m_tick = nullptr;
    std::vector<int> m_fired;
    std::function<void()> m_onFire;
};

// Needs no frame, as the tests call UpdateTimers on the screen themselves. The frame rate is a
// global that some tests change, so it is saved and put back around each one.
class Timers : public ::testing::Test {
protected:
    void SetUp() override { m_savedRate = g_dwFrameRate; }
    void TearDown() override { g_dwFrameRate = m_savedRate; }
    // Runs ticks 1..n (m_tick holds the tick number while the timers fire).
    void RunTicks(CEngineScreen& screen, int n)
    {
        for (int i = 0; i < n; ++i) {
            // Raised before the timers run, so the first tick is number 1. It is not reset between
            // calls: RunTicks(2) followed by RunTicks(4) covers ticks 1 to 6.
            ++m_tick;
            screen.UpdateTimers();
        }
    }
    void Attach(CountingTimer& timer) { timer.m_tick = &m_tick; }

    DWORD m_savedRate = 30;
    int m_tick = 0;
};

// Time is counted in tenths of a millisecond. A tick adds 10000 / frame rate, rounded down, and
// the timer fires once the sum reaches period * 10. At 30 fps and 100 ms, three ticks give 999,
// just short of 1000, so tick 4 is the first to fire. Subtracting the period instead of clearing
// the sum is what brings the next firing after three ticks rather than four.
TEST_F(Timers, PeriodicTimerKeepsTheRemainderBetweenFirings)
{
    struct Case {
        DWORD frameRate;
        LONG periodMs;
        int ticks;
        std::vector<int> fired;
    };
    const Case cases[] = {
        // 333 per tick: 1332 on tick 4 keeps 332, then 1331 on tick 7.
        {30, 100, 10, {4, 7, 10}},
        // 166 per tick: 1162 on tick 7 keeps 162, then 1158 on tick 13.
        {60, 100, 13, {7, 13}},
        // 1000 per tick against 2500: 3000 keeps 500, then exactly 2500 keeps 0.
        {10, 250, 8, {3, 5, 8}},
        // Period 0 fires on every tick.
        {30, 0, 3, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frameRate << " fps, " << c.periodMs << " ms");
        g_dwFrameRate = c.frameRate;
        m_tick = 0;
        CEngineScreen screen;
        CountingTimer timer;
        Attach(timer);
        timer.Start(&screen, c.periodMs, FALSE);
        RunTicks(screen, c.ticks);
        EXPECT_EQ(timer.m_fired, c.fired);
        EXPECT_TRUE(timer.m_registered);
        timer.Stop();
    }
}

TEST_F(Timers, OneShotTimerFiresOnceAndLeavesTheList)
{
    for (LONG periodMs : {100, 0}) {
        SCOPED_TRACE(periodMs);
        m_tick = 0;
        CEngineScreen screen;
        CountingTimer timer;
        Attach(timer);
        timer.Start(&screen, periodMs, TRUE);
        // Twelve ticks are enough to show a wrong repeat, as a periodic 100 ms timer would fire
        // again on ticks 7 and 10.
        RunTicks(screen, 12);
        EXPECT_EQ(timer.m_fired, (std::vector<int>{periodMs == 0 ? 1 : 4}));
        EXPECT_FALSE(timer.m_registered);
        // The list position is cleared as well, so the timer keeps no reference to an entry that
        // has been removed.
        EXPECT_EQ(timer.m_position, nullptr);
        EXPECT_EQ(screen.m_timerList.GetCount(), 0);
    }
}

TEST_F(Timers, StartAndStopKeepTheOwnersListRight)
{
    CEngineScreen screen;
    CountingTimer timer;
    Attach(timer);

    timer.Start(nullptr, 100, FALSE);
    EXPECT_FALSE(timer.m_registered);
    EXPECT_EQ(timer.m_owner, nullptr);

    // A second start re-registers once and clears the accumulator.
    timer.Start(&screen, 100, FALSE);
    // Two ticks leave 666 in the accumulator. If the second start kept it, the timer would fire on
    // tick 4 (666 + 2 * 333 = 1332) and not on tick 6 as expected below.
    RunTicks(screen, 2);
    timer.Start(&screen, 100, FALSE);
    EXPECT_EQ(screen.m_timerList.GetCount(), 1);
    EXPECT_EQ(timer.m_accumulator, 0);
    EXPECT_EQ(timer.m_period, 1000);
    RunTicks(screen, 4);
    EXPECT_EQ(timer.m_fired, (std::vector<int>{6}));

    // Once started with period 0 the timer fires every tick for good.
    timer.Start(&screen, 0, FALSE);
    // The later period of 1000 ms does not take the timer out of every-tick mode: m_everyTick
    // stays set, and two ticks give two firings.
    timer.Start(&screen, 1000, FALSE);
    EXPECT_TRUE(timer.m_everyTick);
    timer.m_fired.clear();
    RunTicks(screen, 2);
    EXPECT_EQ(timer.m_fired.size(), 2u);

    timer.Stop();
    EXPECT_FALSE(timer.m_registered);
    // Stop keeps the owner, so m_registered and not m_owner tells whether the timer is in a list.
    EXPECT_EQ(timer.m_owner, &screen);
    EXPECT_EQ(screen.m_timerList.GetCount(), 0);
    timer.Stop(); // not registered: nothing
    RunTicks(screen, 2);
    EXPECT_EQ(timer.m_fired.size(), 2u);

    // A huge period stays within 32 bits and simply never comes round.
    timer.Start(&screen, 0x7FFFFFFF, FALSE);
    // Ten times this argument does not fit in 32 bits, so the stored period is held at the largest
    // LONG instead of wrapping to a small or negative value.
    EXPECT_EQ(timer.m_period, 0x7FFFFFFF);
    timer.Stop();
}

TEST_F(Timers, TimerMayStopItselfOrRestartWhileItFires)
{
    CEngineScreen screen;
    CountingTimer self;
    CountingTimer after;
    Attach(self);
    Attach(after);
    // The entry removes itself while the list is being walked. The walk must still reach the
    // second timer in the same tick, which is why that one is expected on ticks 1 and 2.
    self.m_onFire = [&] { self.Stop(); };
    self.Start(&screen, 0, FALSE);
    after.Start(&screen, 0, FALSE);
    RunTicks(screen, 2);
    EXPECT_EQ(self.m_fired, (std::vector<int>{1}));
    EXPECT_EQ(after.m_fired, (std::vector<int>{1, 2}));
    after.Stop();

    // Started again from its own firing: the new start's cleared accumulator
    // holds, not the remainder of the old period.
    CountingTimer restarting;
    Attach(restarting);
    restarting.m_onFire = [&] { restarting.Start(&screen, 200, FALSE); };
    restarting.Start(&screen, 100, FALSE);
    RunTicks(screen, 4); // 1332 on the fourth tick
    EXPECT_EQ(restarting.m_fired.size(), 1u);
    EXPECT_EQ(restarting.m_accumulator, 0);
    EXPECT_EQ(restarting.m_period, 2000);
    // Registering again from inside the walk replaces the old entry and does not add a second one.
    EXPECT_EQ(screen.m_timerList.GetCount(), 1);
    restarting.Stop();
}

// A timer removed by an earlier one must not fire later in the same tick. A walk that fetched its
// next position before calling OnTimer would step onto an entry that is already gone.
TEST_F(Timers, TimerThatStopsOrDestroysTheNextTimerWhileFiringIsSafe)
{
    CEngineScreen screen;
    CountingTimer first;
    Attach(first);
    // Held by pointer so that the first timer's hook can destroy it in the middle of a tick.
    auto second = std::make_unique<CountingTimer>();
    Attach(*second);

    first.m_onFire = [&] { second->Stop(); };
    first.Start(&screen, 0, FALSE);
    second->Start(&screen, 0, FALSE);
    RunTicks(screen, 1);
    EXPECT_EQ(first.m_fired.size(), 1u);
    EXPECT_TRUE(second->m_fired.empty());
    EXPECT_EQ(screen.m_timerList.GetCount(), 1);

    second->Start(&screen, 0, FALSE);
    first.m_onFire = [&] { second.reset(); };
    RunTicks(screen, 1); // the freed successor is never touched
    EXPECT_EQ(first.m_fired.size(), 2u);
    EXPECT_EQ(screen.m_timerList.GetCount(), 1);
    first.Stop();
}

// Covers both orders of destruction. A timer that dies first takes itself out of the screen's
// list, and a screen that dies first marks its timers as no longer registered.
TEST_F(Timers, DestroyingATimerOrItsScreenLeavesNoDanglingEntry)
{
    CEngineScreen screen;
    {
        CountingTimer shortLived;
        Attach(shortLived);
        shortLived.Start(&screen, 0, FALSE);
        EXPECT_EQ(screen.m_timerList.GetCount(), 1);
    }
    EXPECT_EQ(screen.m_timerList.GetCount(), 0);
    RunTicks(screen, 1); // would call the destroyed timer

    CountingTimer outliving;
    Attach(outliving);
    {
        auto owner = std::make_unique<CEngineScreen>();
        outliving.Start(owner.get(), 0, FALSE);
    }
    // The screen is gone; the timer is left alone but no longer registered,
    // so stopping or destroying it does not reach the freed list.
    EXPECT_FALSE(outliving.m_registered);
    outliving.Stop();
}

} // namespace
