// The per-tick input pass, the re-synchronisation after an interruption and
// the screen switch, driven one tick at a time with scripted key and pointer
// states.
#include "dravek/DravekTestFrame.h"

#include "video/DkVideo.h"
#include "win32/Input.h"
#include "win32/Window.h"

#include <gtest/gtest.h>

using namespace dravektest;

namespace {

// Scripts key and pointer states through the test hooks, runs the frame's update by hand and
// compares the calls that a recording screen wrote into a shared log. The fixture keeps one frame
// with one selected screen, and the m_wants flags and key map a test sets on that screen decide
// what a tick reports to it. Injected states and the frame rate are global, so each test starts by
// setting them afresh. Log entries stand in call order, so comparing the whole log also checks the
// order of steps inside a tick. The tests at the end build their own frame and screens to follow a
// switch from one screen to another.
class DravekInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::ResetInputState();
        // The screen timer test counts on this rate: 100 ms at 30 ticks a second are 3 ticks.
        g_dwFrameRate = 30;
        pFrame = new TestFrame();
        pScreen = new RecordingScreen(&log);
        pFrame->AddEngine(pScreen);
        pFrame->SelectEngine(pScreen);
        // Selecting the screen has already logged its activation. Dropping that entry lets a test
        // compare the whole log with what its own ticks caused.
        log.clear();
    }
    void TearDown() override
    {
        // The screen goes before the frame, as in the tests with local objects, where the frame is
        // declared first and so destroyed last.
        delete pScreen;
        delete pFrame;
        platform::ResetInputState();
    }

    // Calls the update directly instead of through the timer callback, so a test counts ticks and
    // does not depend on elapsed time.
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            pFrame->UpdateTick();
    }
    // A press and release between two ticks, then the tick.
    void ClickAndTick(int vk = VK_LBUTTON)
    {
        testhooks::InjectKey(vk, true);
        // The release does not hide the press: the key state still remembers that the key went
        // down since it was last read, and the tick works from that.
        testhooks::InjectKey(vk, false);
        Tick();
    }

    CallLog log;
    TestFrame* pFrame = nullptr;
    RecordingScreen* pScreen = nullptr;
};

TEST_F(DravekInputTest, TwoClicksTenTicksApartMakeADoubleClickAndAThirdIsAPressAgain)
{
    pScreen->m_wantsButtons = TRUE;
    // The tick counts and the 2-pixel move below fit only these settings, so a changed default
    // stops the test here rather than giving a puzzling log.
    ASSERT_EQ(pFrame->m_doubleClickInterval, 16u);
    ASSERT_GE(pFrame->m_doubleClickWidth, 4);
    ASSERT_GE(pFrame->m_doubleClickHeight, 4);

    testhooks::InjectPointer(100, 100);
    testhooks::InjectKey(VK_LBUTTON, true);
    Tick(); // tick 1: down
    testhooks::InjectKey(VK_LBUTTON, false);
    Tick(9); // ticks 2-10: up on tick 2
    testhooks::InjectPointer(102, 100);
    testhooks::InjectKey(VK_LBUTTON, true);
    Tick(); // tick 11: ten ticks after the first press
    testhooks::InjectKey(VK_LBUTTON, false);
    Tick(4); // up on tick 12
    testhooks::InjectKey(VK_LBUTTON, true);
    Tick(); // tick 16, five ticks after the double click

    // The presses fall on ticks 1, 11 and 16. The second is 10 ticks and 2 pixels from the first,
    // so it is a double click. The third is only 5 ticks later at the same point, yet it is a
    // plain press, because a double click does not serve as the first half of another.
    EXPECT_EQ(Only(log, {"OnL"}), (CallLog{"OnLButtonDown(100,100)", "OnLButtonUp(100,100)",
                                          "OnLButtonDblClk(102,100)", "OnLButtonUp(102,100)",
                                          "OnLButtonDown(102,100)"}));
}

TEST_F(DravekInputTest, SecondClickIsADoubleClickOnlyInsideTheIntervalAndTheRectangle)
{
    // The rectangle is 4 x 4 pixels: the second press may lie 2 pixels away
    // on each axis; the interval is 16 ticks.
    struct Case {
        int dx;
        int dy;
        int ticksApart;
        const char* second;
    };
    // The rows sit on both sides of each limit: an offset of 2 pixels still pairs and 3 does not,
    // on either axis and in either direction, and 15 ticks still pair while 16, the interval
    // itself, do not.
    const Case cases[] = {
        {2, 0, 10, "OnLButtonDblClk"}, {0, -2, 10, "OnLButtonDblClk"}, {2, 2, 15, "OnLButtonDblClk"},
        {3, 0, 10, "OnLButtonDown"},   {0, 3, 10, "OnLButtonDown"},    {0, 0, 16, "OnLButtonDown"},
    };
    pScreen->m_wantsButtons = TRUE;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " after " << c.ticksApart);
        // 20 ticks exceed the 16-tick interval, so the last click of the previous row cannot pair
        // with the first click of this one.
        Tick(20); // far from any earlier click
        log.clear();
        testhooks::InjectPointer(300, 300);
        ClickAndTick();
        // The second click brings its own tick, hence one less here. For 10 ticks apart, the first
        // press is on tick 1, nine idle ticks follow and the second press is on tick 11.
        Tick(c.ticksApart - 1);
        testhooks::InjectPointer(300 + c.dx, 300 + c.dy);
        ClickAndTick();
        CallLog buttons = Only(log, {"OnL"});
        // Stops the test before the indexing below could run past a shorter log.
        ASSERT_EQ(buttons.size(), 4u);
        // A click shorter than a tick gives its press and its release in the
        // same tick.
        EXPECT_EQ(buttons[0], "OnLButtonDown(300,300)");
        EXPECT_EQ(buttons[1], "OnLButtonUp(300,300)");
        // The position is cut off at the bracket because it differs from row to row; only the kind
        // of call matters here.
        EXPECT_EQ(buttons[2].substr(0, buttons[2].find('(')), c.second);
        EXPECT_EQ(buttons[3].substr(0, buttons[3].find('(')), "OnLButtonUp");
    }
}

TEST_F(DravekInputTest, ButtonsAreReportedOnlyWhenWantedAndThroughTheButtonMapping)
{
    testhooks::InjectPointer(50, 60);
    ClickAndTick(VK_LBUTTON);
    ClickAndTick(VK_RBUTTON);
    ClickAndTick(VK_MBUTTON);
    EXPECT_TRUE(Only(log, {"OnL", "OnR", "OnM"}).empty());
    // Nothing read those clicks; forget them.
    GetAsyncKeyState(VK_LBUTTON);
    // Reading a key state clears its memory of an earlier press. Without these reads the first
    // tick after m_wantsButtons is set would report the old clicks.
    GetAsyncKeyState(VK_RBUTTON);
    GetAsyncKeyState(VK_MBUTTON);

    pScreen->m_wantsButtons = TRUE;
    // The mapping names the physical key behind each logical button, so a click of the right key
    // must arrive as OnLButton calls. The middle button has no part in the swap.
    pFrame->m_leftButtonKey = VK_RBUTTON; // swapped buttons
    pFrame->m_rightButtonKey = VK_LBUTTON;
    ClickAndTick(VK_RBUTTON);
    ClickAndTick(VK_MBUTTON);
    EXPECT_EQ(Only(log, {"OnL", "OnR", "OnM"}),
              (CallLog{"OnLButtonDown(50,60)", "OnLButtonUp(50,60)", "OnMButtonDown(50,60)", "OnMButtonUp(50,60)"}));
}

TEST_F(DravekInputTest, HeldKeyIsReportedOnItsFirstTickThenAfterTheDelayEveryRateTicks)
{
    // The two numbers are the delay and the repeat rate in ticks. Reports come at held counts 1,
    // 30, 34, 38 and 42, so the 42 ticks below end exactly on the third repeat after the delay.
    pScreen->m_keys.push_back(CKeyInfo('A', 30, 4));
    testhooks::InjectKey('A', true);
    Tick(42);
    EXPECT_EQ(Only(log, {"Key"}), (CallLog{"Key(65,1)", "Key(65,30)", "Key(65,34)", "Key(65,38)", "Key(65,42)"}));

    testhooks::InjectKey('A', false);
    Tick();
    // One tick with the key up sets the count back to 0, so the next press starts again with a
    // report at count 1.
    EXPECT_EQ(pScreen->m_keys[0].m_heldCount, 0u);
}

TEST_F(DravekInputTest, KeyPressedAndReleasedBetweenTicksIsReportedOnceAndEndsUp)
{
    pScreen->m_keys.push_back(CKeyInfo('B', 30, 4));
    pScreen->m_keys.push_back(CKeyInfo('C', 30, 4));
    testhooks::InjectKey('B', true);
    testhooks::InjectKey('B', false);
    testhooks::InjectKey('C', true);
    Tick();
    // Both keys in one report, in key-map order.
    EXPECT_EQ(Only(log, {"Key", "OnKeys"}), (CallLog{"Key(66,1)", "Key(67,1)"}));
    // B is reported with count 1 but is already up, so the same tick sets it back to 0. C is still
    // down and keeps its 1.
    EXPECT_EQ(pScreen->m_keys[0].m_heldCount, 0u);
    EXPECT_EQ(pScreen->m_keys[1].m_heldCount, 1u);
    log.clear();
    Tick();
    // C is now at count 2, between the first report and the delay of 30, and B's short press has
    // been used up, so neither key is reported.
    EXPECT_TRUE(Only(log, {"Key"}).empty());
}

TEST_F(DravekInputTest, AltHeldSuppressesButtonsAndKeysButNotThePointerOrTheUpdate)
{
    pScreen->m_wantsButtons = TRUE;
    pScreen->m_wantsMouseMove = TRUE;
    pScreen->m_keys.push_back(CKeyInfo('A', 30, 4));

    testhooks::InjectKey(VK_MENU, true);
    testhooks::InjectPointer(200, 150);
    testhooks::InjectKey('A', true);
    ClickAndTick();
    // The click and the A key leave no trace, while the pointer move and the update come through.
    EXPECT_EQ(log, (CallLog{"OnMouseMove(200,150)", "UpdateAsync"}));

    // A screen that wants Alt gets it, and its buttons and keys too.
    log.clear();
    testhooks::InjectKey('A', false);
    pScreen->m_wantsAlt = TRUE;
    testhooks::InjectKey('A', true);
    ClickAndTick();
    // The whole log shows the order within a tick: modifiers, then buttons, then keys, then the
    // update. No move is logged because the pointer has not changed since the last tick.
    EXPECT_EQ(log, (CallLog{"SetAltKey(1)", "OnLButtonDown(200,150)", "OnLButtonUp(200,150)", "Key(65,1)",
                            "UpdateAsync"}));
}

TEST_F(DravekInputTest, ModifiersAreReportedOnlyToScreensThatWantThem)
{
    testhooks::InjectKey(VK_CONTROL, true);
    Tick();
    EXPECT_EQ(log, (CallLog{"UpdateAsync"}));

    log.clear();
    pScreen->m_wantsCtrl = TRUE;
    pScreen->m_wantsShift = TRUE;
    pScreen->m_wantsToggle = TRUE;
    // The toggle value is taken from this stored state and not from a key held down, so the test
    // sets the field instead of injecting Caps Lock.
    pFrame->m_capsLockState = 1;
    Tick();
    // A wanted modifier is reported whether it is down or not: Shift is up and still gives a call
    // with 0.
    EXPECT_EQ(log, (CallLog{"SetCtrlKey(1)", "SetShiftKey(0)", "SetToggleKey(1)", "UpdateAsync"}));
}

TEST_F(DravekInputTest, PointerPositionInAWindowMapsTheDesktopEdgesOntoTheScreen)
{
    CDisplayMode mode;
    pScreen->m_videoMode = &mode;
    pScreen->m_wantsMouseMove = TRUE;
    pFrame->m_fullScreen = FALSE;
    // The desktop edges are mapped only once the window has been activated; the end of this test
    // clears the flag to show the difference.
    pFrame->m_activatedOnce.store(1);
    pFrame->m_desktopWidth = 1600;
    pFrame->m_desktopHeight = 1000;
    // A client area of 640 x 480 that touches no desktop edge, so an edge position and a position
    // inside the client cannot be confused.
    SetRect(&pFrame->m_clientRect, 200, 100, 840, 580);

    struct Case {
        POINT desktop;
        POINT reported;
        BOOL inside;
    };
    // Edge positions are scaled from the desktop range to 0..1279 and 0..799 with the fraction
    // dropped: 500 x 799 / 999 is 399.9 and gives 399. Inside the client its origin is subtracted,
    // so (839,579) gives (639,479). Anything else gives (-1,-1). Each row also reports another
    // position than the row before it, since an unchanged pointer would not be reported.
    const Case cases[] = {
        {{0, 500}, {0, 399}, TRUE},       // left edge: 500 x 799 / 999
        {{1599, 0}, {1279, 0}, TRUE},     // right edge
        {{800, 999}, {639, 799}, TRUE},   // bottom edge: 800 x 1279 / 1599
        {{10, 10}, {-1, -1}, FALSE},      // outside, off the edges
        {{300, 200}, {100, 100}, TRUE},   // inside the client area
        {{200, 300}, {-1, -1}, FALSE},    // on the client's left border
        {{839, 579}, {639, 479}, TRUE},   // inside, far corner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.desktop.x << "," << c.desktop.y);
        log.clear();
        // Set again for each row, so that a 0 after the tick can only come from that tick.
        pFrame->m_pointerDrawn.store(1);
        testhooks::InjectPointer(c.desktop.x, c.desktop.y);
        Tick();
        EXPECT_EQ(pFrame->m_mouseX, c.reported.x);
        EXPECT_EQ(pFrame->m_mouseY, c.reported.y);
        EXPECT_EQ(mode.m_pointerInside.load(), c.inside);
        EXPECT_EQ(Only(log, {"OnMouseMove"}),
                  (CallLog{"OnMouseMove(" + std::to_string(c.reported.x) + "," + std::to_string(c.reported.y) + ")"}));
        // Only a move inside the client area asks for the pointer to be drawn.
        bool insideClient = PtInRect(&pFrame->m_clientRect, c.desktop);
        // PtInRect counts the left and top borders as inside. The row at (200,300) therefore
        // expects 0 here, although its reported position is (-1,-1).
        EXPECT_EQ(pFrame->m_pointerDrawn.load(), insideClient ? 0 : 1);
    }

    // Before the first activation the edges are not mapped.
    pFrame->m_activatedOnce.store(0);
    // On the left edge, this would map to (0,479) if the window had been activated, as 600 x 799 /
    // 999 is 479.9.
    testhooks::InjectPointer(0, 600);
    Tick();
    EXPECT_EQ(pFrame->m_mouseX, -1);
    EXPECT_EQ(pFrame->m_mouseY, -1);
    // The display mode is a local of this test, while the screen lives until TearDown and must not
    // keep a pointer to it.
    pScreen->m_videoMode = nullptr;
}

TEST_F(DravekInputTest, PointerOutsideGivesNoButtonsButStillTheWatchedKeys)
{
    pFrame->m_fullScreen = FALSE;
    SetRect(&pFrame->m_clientRect, 200, 100, 840, 580);
    pScreen->m_wantsButtons = TRUE;
    pScreen->m_keys.push_back(CKeyInfo('Z', 30, 4));
    testhooks::InjectPointer(10, 10);
    testhooks::InjectKey('Z', true);
    ClickAndTick();
    // The click at (10,10) lies outside the client area and is dropped, while the key map is still
    // served in the same tick.
    EXPECT_EQ(log, (CallLog{"Key(90,1)", "UpdateAsync"}));
}

TEST_F(DravekInputTest, UnchangedPointerIsNotReportedAgain)
{
    pScreen->m_wantsMouseMove = TRUE;
    testhooks::InjectPointer(70, 80);
    Tick(3);
    EXPECT_EQ(Only(log, {"OnMouseMove"}), (CallLog{"OnMouseMove(70,80)"}));
}

TEST_F(DravekInputTest, InactiveOrDisengagedFrameLeavesTheScreenAlone)
{
    pScreen->m_wantsMouseMove = TRUE;
    testhooks::InjectPointer(70, 80);

    pFrame->m_inactive.store(1);
    // The counter tells the two states apart: an inactive frame does not even count the tick,
    // while a frame whose engine is switched off counts it but makes no call to the screen, not
    // even the update.
    DWORD ticks = pFrame->m_tickCount.load();
    Tick();
    EXPECT_EQ(pFrame->m_tickCount.load(), ticks);
    EXPECT_TRUE(log.empty());

    pFrame->m_inactive.store(0);
    pFrame->m_engineActive.store(0);
    Tick();
    EXPECT_EQ(pFrame->m_tickCount.load(), ticks + 1);
    EXPECT_TRUE(log.empty());
}

// Notes the tick on which it fires by reading the test's loop variable through a pointer, so pTick
// must be set before the timer can fire.
class CountingTimer : public CScreenTimer {
public:
    void OnTimer() override { fired.push_back(*pTick); }
    std::vector<int> fired;
    int* pTick = nullptr;
};

TEST_F(DravekInputTest, ScreenTimerOfOneHundredMillisecondsFiresOnTickFourThenEveryThreeTicks)
{
    int tick = 0;
    CountingTimer timer;
    timer.pTick = &tick;
    timer.Start(pScreen, 100, FALSE);
    for (tick = 1; tick <= 10; ++tick)
        Tick();
    // The timer is a local and the screen it was started on outlives it, so it is stopped before
    // it goes out of scope.
    timer.Stop();
    EXPECT_EQ(timer.fired, (std::vector<int>{4, 7, 10}));
}

// The key messages of the window procedure: what the frame answers, whether
// the message goes on to the default processing (where F10 and an Alt
// release would enter the system menu) and whether the Caps Lock state is
// taken again. Alt+F4 still reaches the default processing, which closes.
TEST_F(DravekInputTest, WindowKeyMessagesAndTheFramesAnswers)
{
    // In a key message's LPARAM, bit 29 says that Alt is down, bit 30 that the key was down before
    // and bit 31 that it is being released.
    constexpr LPARAM kAlt = LPARAM(1) << 29;
    constexpr LPARAM kRelease = (LPARAM(1) << 30) | (LPARAM(1) << 31);
    struct Case {
        const char* name;
        UINT message;
        WPARAM key;
        LPARAM flags;
        bool toDefault;
        bool readsCapsLock;
    };
    // Every row is answered with 0; the flags tell what else happens. Only WM_KEYDOWN takes the
    // Caps Lock state again, whatever the key, even for an F10 that goes no further. F10 is held
    // back on each path except its plain WM_KEYUP.
    const Case cases[] = {
        {"F10 pressed", WM_KEYDOWN, VK_F10, 0, false, true},
        {"a letter pressed", WM_KEYDOWN, 'A', 0, true, true},
        {"Caps Lock pressed", WM_KEYDOWN, VK_CAPITAL, 0, true, true},
        {"F10 released", WM_KEYUP, VK_F10, kRelease, true, false},
        {"a letter typed", WM_CHAR, 'a', 0, true, false},
        {"F10 as a system key", WM_SYSKEYDOWN, VK_F10, 0, false, false},
        {"Alt+F10", WM_SYSKEYDOWN, VK_F10, kAlt, false, false},
        {"Alt pressed", WM_SYSKEYDOWN, VK_MENU, kAlt, true, false},
        {"Alt+F4", WM_SYSKEYDOWN, VK_F4, kAlt, true, false},
        {"Alt released", WM_SYSKEYUP, VK_MENU, kRelease, false, false},
        {"F10 released as a system key", WM_SYSKEYUP, VK_F10, kRelease, false, false},
        {"Alt+X released", WM_SYSKEYUP, 'X', kAlt | kRelease, true, false},
        {"Alt+X typed", WM_SYSCHAR, 'x', kAlt, false, false},
        {"the private message 0x402", 0x402, 0, 0, false, false},
    };
    // A marker that differs from the usual toggle values 0 and 1, so any change to the field means
    // the state was read.
    constexpr SHORT kUntouched = 0x5A5A;
    platform::FlushMessageQueue();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pFrame->m_capsLockState = kUntouched;
        // The counter runs on across calls, so only the difference belongs to this message.
        const uint64_t before = testhooks::DefaultProcessingCount();
        EXPECT_EQ(pFrame->WindowProc(nullptr, c.message, c.key, c.flags | 1), 0);
        EXPECT_EQ(testhooks::DefaultProcessingCount() - before, c.toDefault ? 1u : 0u);
        EXPECT_EQ(pFrame->m_capsLockState != kUntouched, c.readsCapsLock);
    }
    // The default processing turned Alt+F4 into a request to close.
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
    // Windows uses the low four bits of a WM_SYSCOMMAND parameter itself, so they are masked off
    // before the comparison.
    EXPECT_EQ(msg.wParam & 0xFFF0, static_cast<WPARAM>(SC_CLOSE));
    // One request and no more: neither F10 nor the Alt release has asked for the system menu.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
    EXPECT_TRUE(log.empty());
}

TEST_F(DravekInputTest, FlushDropsPressesMadeDuringAnInterruptionAndPresetsHeldKeys)
{
    pScreen->m_wantsButtons = TRUE;
    pScreen->m_keys.push_back(CKeyInfo('A', 30, 4));
    testhooks::InjectPointer(40, 40);

    pFrame->m_inactive.store(1);
    testhooks::InjectKey(VK_LBUTTON, true);
    testhooks::InjectKey(VK_LBUTTON, false);
    testhooks::InjectKey('A', true);
    // An inactive tick reads no input, so the click and the press of A are still pending when the
    // flush runs.
    Tick();
    pFrame->FlushInputState();
    // The flush itself ends the interruption; the caller does not have to clear the flag.
    EXPECT_EQ(pFrame->m_inactive.load(), 0);
    EXPECT_EQ(pScreen->m_keys[0].m_heldCount, 1u);
    // With the count already at the interval, the next press is too late to pair with one from
    // before the interruption.
    for (const CButtonState& button : pFrame->m_buttons)
        EXPECT_EQ(button.m_ticksSincePress, pFrame->m_doubleClickInterval);

    Tick();
    // The held key joins the repeat schedule instead of being a new press.
    EXPECT_EQ(log, (CallLog{"UpdateAsync"}));
    EXPECT_EQ(pScreen->m_keys[0].m_heldCount, 2u);
}

// A display mode that records its activation and deactivation.
class RecordingMode : public CDisplayMode {
public:
    RecordingMode(CallLog* pLog, const char* name) : m_pLog(pLog), m_name(name) {}
    BOOL Activate(CDisplayMode* pPrevious, HWND, BOOL bFullScreen) override
    {
        m_pLog->push_back(m_name + ":Activate(" + (pPrevious ? "mode" : "none") + "," + std::to_string(bFullScreen) +
                          ")");
        return TRUE;
    }
    BOOL Deactivate(CDisplayMode* pNext) override
    {
        m_pLog->push_back(m_name + ":Deactivate(" + (pNext ? "mode" : "none") + ")");
        return TRUE;
    }
    CallLog* m_pLog;
    std::string m_name;
};

// A screen that notes whether the frame had let go of the screens while it
// was being activated.
class ProbeScreen : public RecordingScreen {
public:
    using RecordingScreen::RecordingScreen;
    void OnActivate() override
    {
        // Read before the base logs the call, through the global frame pointer. The start value of
        // -1 would show that the activation never ran.
        engineActiveDuringActivate = g_pDravek->m_engineActive.load();
        RecordingScreen::OnActivate();
    }
    LONG engineActiveDuringActivate = -1;
};

TEST(DravekSelectEngine, SwitchDeactivatesTheOldScreenPresetsTheNewKeysAndActivatesLast)
{
    platform::ResetInputState();
    CallLog log;
    TestFrame frame;
    RecordingMode modeA(&log, "modeA");
    RecordingMode modeB(&log, "modeB");
    ProbeScreen a(&log, "A");
    ProbeScreen b(&log, "B");
    a.m_videoMode = &modeA;
    b.m_videoMode = &modeB;
    a.m_keys.push_back(CKeyInfo('Q', 30, 4));
    // Stale counts that show what a switch does: this 7 survives the first switch, while the 9
    // below is replaced in the second.
    a.m_keys[0].m_heldCount = 7;
    b.m_keys.push_back(CKeyInfo('Q', 30, 4));
    b.m_keys.push_back(CKeyInfo('W', 30, 4));
    b.m_keys[1].m_heldCount = 9;

    frame.SelectEngine(nullptr);
    EXPECT_EQ(frame.GetCurrentScreen(), nullptr);

    // The first switch touches no key states.
    frame.SelectEngine(&a);
    EXPECT_EQ(log, (CallLog{"modeA:Activate(none,1)", "A:OnActivate"}));
    EXPECT_EQ(a.m_keys[0].m_heldCount, 7u);
    EXPECT_EQ(a.m_previousScreen, nullptr);
    EXPECT_EQ(a.engineActiveDuringActivate, 0);
    EXPECT_EQ(frame.m_engineActive.load(), 1);

    log.clear();
    testhooks::InjectKey('Q', true);
    // As if the left button had just been pressed. The switch must raise this to the interval, or
    // a click on the new screen could complete a double click begun on the old one.
    frame.m_buttons[0].m_ticksSincePress = 0;
    frame.SelectEngine(&b);
    // The old screen leaves before its mode does, and the new mode is in place before the new
    // screen is activated. Each mode is also handed the other one.
    EXPECT_EQ(log, (CallLog{"A:OnDeactivate", "modeA:Deactivate(mode)", "modeB:Activate(mode,1)", "B:OnActivate"}));
    EXPECT_EQ(frame.GetCurrentScreen(), &b);
    EXPECT_EQ(b.m_previousScreen, &a);
    // Q is held during the switch and starts at 1, so the new screen does not take it for a new
    // press. W is up and its stale 9 becomes 0.
    EXPECT_EQ(b.m_keys[0].m_heldCount, 1u);
    EXPECT_EQ(b.m_keys[1].m_heldCount, 0u);
    EXPECT_EQ(frame.m_buttons[0].m_ticksSincePress, frame.m_doubleClickInterval);
    EXPECT_EQ(b.engineActiveDuringActivate, 0);
    EXPECT_EQ(frame.m_engineActive.load(), 1);
    platform::ResetInputState();
}

// A screen that hands over to another one as soon as it becomes current, as
// the placeholder screen does.
class HandOverScreen : public RecordingScreen {
public:
    using RecordingScreen::RecordingScreen;
    void OnActivate() override
    {
        RecordingScreen::OnActivate();
        // Runs while the frame is still inside the switch that activated this screen, so the
        // second switch is nested in the first.
        SelectScreen(m_pNext);
    }
    CEngineScreen* m_pNext = nullptr;
};

TEST(DravekSelectEngine, ScreenMaySwitchAgainFromItsActivation)
{
    CallLog log;
    TestFrame frame;
    HandOverScreen first(&log, "first");
    RecordingScreen next(&log, "next");
    first.m_pNext = &next;
    frame.SelectEngine(&first);
    EXPECT_EQ(log, (CallLog{"first:OnActivate", "first:OnDeactivate", "next:OnActivate"}));
    // The outer switch finishes after the inner one and must not put the first screen back or
    // leave the engine switched off.
    EXPECT_EQ(frame.GetCurrentScreen(), &next);
    EXPECT_EQ(next.m_previousScreen, &first);
    EXPECT_EQ(frame.m_engineActive.load(), 1);
}

} // namespace
