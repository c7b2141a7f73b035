// The window: its creation, the window procedure's activation, close and
// end-of-session handling, the close query and the full-screen switch, and
// the run loop around all of it (the last tests run the real timer).
#include "dravek/DravekTestFrame.h"

#include "fixtures/TempFolder.h"
#include "win32/Gdi.h"
#include "win32/Window.h"
#include "win32/WindowState.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace dravektest;

namespace {

// A frame that records the redraw requests the window procedure makes, and
// the timer that drives its ticks.
class WindowFrame : public TestFrame {
public:
    // The id is stored before the base class handles the tick. The last test needs it after the
    // loop has returned, when m_timerId is already 0.
    void UpdateTick(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2) override
    {
        m_tickTimerId.store(uTimerID);
        TestFrame::UpdateTick(uTimerID, uMsg, dwUser, dw1, dw2);
    }
    std::atomic<UINT> m_tickTimerId{0};

    // Both redraw overrides record the call and do not pass it on to the base class. A BOOL is
    // written as a number, so TRUE gives "SetProgressRedraw(1)".
    void SetProgressRedraw(BOOL bRedraw) override { m_log.push_back("SetProgressRedraw(" + std::to_string(bRedraw) + ")"); }
    void SetDiscPromptRedraw(BOOL bRedraw) override
    {
        m_log.push_back("SetDiscPromptRedraw(" + std::to_string(bRedraw) + ")");
    }
};

// Gives each test a fresh frame, screen and call log. Windows, queued messages, input state,
// desktop depth and recorded boxes belong to the whole process, so they are reset both before and
// after a test.
class DravekWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::ResetWindowsForTests();
        platform::FlushMessageQueue();
        platform::ResetInputState();
        testhooks::SetDesktopDepth(16);
        // Taking the boxes also empties the record, so the result can be dropped here: the call is
        // made to forget what an earlier test showed.
        testhooks::TakeShownBoxes();
        pFrame = new WindowFrame();
        pFrame->m_productName = "Vesharn";
        pScreen = new RecordingScreen(&log);
    }
    void TearDown() override
    {
        // Neither pointer is cleared after its delete. A test that calls TearDown() itself must
        // therefore call SetUp() again before it ends, or the fixture's own TearDown() would
        // delete both objects a second time.
        delete pScreen;
        delete pFrame;
        platform::ResetWindowsForTests();
        platform::FlushMessageQueue();
        testhooks::SetDesktopDepth(0);
        testhooks::TakeShownBoxes();
    }

    // The window, in a window, with the screen current.
    void OpenWindowed()
    {
        pFrame->m_fullScreen = FALSE;
        pFrame->m_requestedFullScreen = FALSE;
        // A failed ASSERT leaves this helper but not the calling test, which would then go on
        // without a window.
        ASSERT_TRUE(pFrame->InitApplication(nullptr, SW_SHOW));
        pScreen->SelectVideoMode(0);
        pFrame->AddEngine(pScreen);
        pFrame->SelectEngine(pScreen);
        // Handle the messages the creation left behind (its activation).
        MSG msg;
        // PeekMessageA returns FALSE once the queue is empty, so the loop ends by itself;
        // GetMessageA would wait for another message. The screen is already selected at this
        // point, so the activation reaches it.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        // Start-up writes to the logs, for example "ReadOptions" in the frame's. Clearing both
        // lets a test compare a whole log with just the calls it caused.
        log.clear();
        pFrame->m_log.clear();
    }

    // Calls the window procedure directly instead of posting, so the effects and the result can be
    // checked on return. Tests that never create a window use it too; the handle passed is then
    // null.
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return pFrame->WindowProc(pFrame->m_mainWindow.GetSafeHwnd(), message, wParam, lParam);
    }

    // The screen keeps a pointer to this log, so the log has to be a fixture member that outlives
    // it.
    CallLog log;
    WindowFrame* pFrame = nullptr;
    RecordingScreen* pScreen = nullptr;
};

TEST_F(DravekWindowTest, InitApplicationCreatesTheWindowCentresABadPositionAndReadsTheOptions)
{
    pFrame->m_fullScreen = FALSE;
    // Each axis is judged by itself: -5 is left of the desktop and gets replaced by the centred
    // value, while the valid y beside it may stay.
    pFrame->m_windowX = -5;
    pFrame->m_windowY = 10;
    ASSERT_TRUE(pFrame->InitApplication(nullptr, SW_SHOW));

    HWND hWnd = pFrame->m_mainWindow.GetSafeHwnd();
    ASSERT_NE(hWnd, nullptr);
    EXPECT_TRUE(IsWindow(hWnd));
    EXPECT_EQ(pFrame->m_windowX, (pFrame->m_desktopWidth - ScreenWidth) / 2);
    // The first y at which the window no longer counts as fitting, so valid positions run from 0
    // to validY - 1. If validY were 480, y would stay 10; if it were 8, y would become 4.
    LONG validY = pFrame->m_desktopHeight - ScreenHeight;
    EXPECT_EQ(pFrame->m_windowY, (10 < 0 || 10 >= validY) ? validY / 2 : 10);
    EXPECT_EQ(pFrame->m_log, (CallLog{"ReadOptions"}));
    EXPECT_NE(pFrame->m_display.m_pDirectDraw, nullptr);

    WNDCLASSA wc = {};
    EXPECT_TRUE(GetClassInfoA(nullptr, "DravekClass", &wc));
    // Windows sends double-click messages only to windows whose class has this style.
    EXPECT_NE(wc.style & CS_DBLCLKS, 0u);

    // A second registration of the class fails, and so does the start-up.
    EXPECT_FALSE(pFrame->InitApplication(nullptr, SW_SHOW));
}

TEST_F(DravekWindowTest, DestroyingTheWindowShutsTheProgramDownUnlessItIsBeingRebuilt)
{
    OpenWindowed();
    // m_recreating marks a destruction that belongs to a rebuild. This case comes first because
    // the second one leaves m_shuttingDown at 1, which would hide a wrong result here.
    pFrame->m_recreating.store(1);
    // Only the message is sent, so the window itself survives and can really be destroyed below.
    Send(WM_DESTROY);
    EXPECT_EQ(pFrame->m_shuttingDown.load(), 0);

    pFrame->m_recreating.store(0);
    // DestroyWindow sends WM_DESTROY before it returns, so the flag, the log and the detached
    // handle can be checked at once.
    DestroyWindow(pFrame->m_mainWindow.GetSafeHwnd());
    EXPECT_EQ(pFrame->m_shuttingDown.load(), 1);
    EXPECT_EQ(log, (CallLog{"OnShutdown"}));
    EXPECT_EQ(pFrame->m_mainWindow.GetSafeHwnd(), nullptr);
}

TEST_F(DravekWindowTest, CloseQueryInAWindowAsksWithTheProductNameAndResumesInput)
{
    pFrame->m_fullScreen = FALSE;
    // The answer has to be queued before the query, because QueryClose() does not return until its
    // box has been answered.
    testhooks::QueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(pFrame->QueryClose(), IDNO);
    testhooks::QueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(pFrame->QueryClose(), IDYES);

    std::vector<testhooks::ShownBox> boxes = testhooks::TakeShownBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Vesharn");
    EXPECT_EQ(boxes[0].text, "Do you really want to close without saving?");
    EXPECT_EQ(boxes[0].style, 36u);
    EXPECT_EQ(pFrame->m_inactive.load(), 0);
}

TEST_F(DravekWindowTest, CloseMessageAsksUnlessALoadOrTheDiscPromptIsShowing)
{
    // The first two fields put the frame in a state, and answer is what the user would click. The
    // rest is expected: the number of boxes, the value of m_promptCancel and whether the shut-down
    // starts.
    struct Case {
        BYTE discPrompt;
        BYTE progress;
        int answer;
        size_t boxes;
        int cancel;
        bool shutDown;
    };
    const Case cases[] = {
        {1, 0, IDYES, 0, 1, false}, // the disc prompt's wait is cancelled
        {0, 1, IDYES, 0, 0, false}, // a load or save: closing is ignored
        {0, 0, IDNO, 1, 0, false},
        {0, 0, IDYES, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.discPrompt) << int(c.progress) << c.answer);
        OpenWindowed();
        pFrame->m_dimm.m_discPromptShowing.store(c.discPrompt);
        pFrame->m_progressStatus.m_showing = c.progress;
        // The first two rows expect no box, so their IDYES is never queued and has no effect.
        if (c.boxes != 0)
            testhooks::QueueMessageBoxAnswer(c.answer);
        EXPECT_EQ(Send(WM_CLOSE), 0);
        EXPECT_EQ(testhooks::TakeShownBoxes().size(), c.boxes);
        EXPECT_EQ(pFrame->m_dimm.m_promptCancel.load(), c.cancel);
        EXPECT_EQ(pFrame->m_shuttingDown.load() != 0, c.shutDown);
        // Each row needs a new frame and no window left over, as InitApplication() fails when the
        // window class is already registered. The SetUp() after the last row leaves valid objects
        // for the fixture's own TearDown().
        TearDown();
        SetUp();
    }
}

TEST_F(DravekWindowTest, EndOfSessionIsAllowedDuringTheDiscPromptRefusedDuringALoadElseAsked)
{
    pFrame->m_fullScreen = FALSE;
    pFrame->m_dimm.m_discPromptShowing.store(1);
    // For WM_QUERYENDSESSION a result of 1 lets the session end and 0 refuses. Unlike WM_CLOSE,
    // the disc prompt gives consent here straight away.
    EXPECT_EQ(Send(WM_QUERYENDSESSION), 1);
    pFrame->m_dimm.m_discPromptShowing.store(0);
    pFrame->m_progressStatus.m_showing = 1;
    EXPECT_EQ(Send(WM_QUERYENDSESSION), 0);
    // Neither state may bring up a box. Taking the record here also means that the count of 2 at
    // the end covers just the two queries that ask.
    EXPECT_TRUE(testhooks::TakeShownBoxes().empty());

    pFrame->m_progressStatus.m_showing = 0;
    testhooks::QueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(Send(WM_QUERYENDSESSION), 1);
    testhooks::QueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(Send(WM_QUERYENDSESSION), 0);
    EXPECT_EQ(testhooks::TakeShownBoxes().size(), 2u);
}

TEST_F(DravekWindowTest, ActivationResumesTheScreenAndDeactivationStopsInput)
{
    OpenWindowed();
    EXPECT_EQ(Send(WM_ACTIVATEAPP, FALSE), 0);
    EXPECT_EQ(pFrame->m_inactive.load(), 1);
    EXPECT_EQ(log, (CallLog{"OnDeactivate"}));

    log.clear();
    // Cleared so that the 1 checked below can only come from this activation.
    pFrame->m_activatedOnce.store(0);
    Send(WM_ACTIVATEAPP, TRUE);
    EXPECT_EQ(log, (CallLog{"OnActivate"}));
    EXPECT_EQ(pFrame->m_inactive.load(), 0);
    EXPECT_EQ(pFrame->m_activatedOnce.load(), 1);
    EXPECT_EQ(pFrame->m_recreating.load(), 0);

    // While a load shows its progress, the progress display redraws instead.
    log.clear();
    pFrame->m_progressStatus.m_showing = 1;
    Send(WM_ACTIVATEAPP, TRUE);
    EXPECT_TRUE(log.empty());
    // The frame's log was not cleared since the window opened, so this exact match also shows that
    // the two earlier messages asked for no redraw.
    EXPECT_EQ(pFrame->m_log, (CallLog{"SetProgressRedraw(1)"}));
    pFrame->m_progressStatus.m_showing = 0;

    // During a rebuild or a shut-down activation is ignored.
    pFrame->m_log.clear();
    // A deactivation is sent in both cases because it would leave a trace: handled normally, it
    // sets m_inactive to 1 and calls OnDeactivate. m_recreating goes back to 0 first, so that the
    // second message is stopped by m_shuttingDown alone.
    pFrame->m_recreating.store(1);
    Send(WM_ACTIVATEAPP, FALSE);
    pFrame->m_recreating.store(0);
    pFrame->m_shuttingDown.store(1);
    Send(WM_ACTIVATEAPP, FALSE);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(pFrame->m_inactive.load(), 0);
}

TEST_F(DravekWindowTest, KeyDownKeepsTheCapsLockToggle)
{
    // A press and a release together flip the toggle once. It is on after this pair and off again
    // after the next, and bit 0 of m_capsLockState follows it.
    testhooks::InjectKey(VK_CAPITAL, true);
    testhooks::InjectKey(VK_CAPITAL, false);
    pFrame->WindowProc(nullptr, WM_KEYDOWN, VK_CAPITAL, 0);
    EXPECT_EQ(pFrame->m_capsLockState & 1, 1);
    testhooks::InjectKey(VK_CAPITAL, true);
    testhooks::InjectKey(VK_CAPITAL, false);
    // The second message is for another key, so the state must be read again on any key-down and
    // not just for Caps Lock itself.
    pFrame->WindowProc(nullptr, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(pFrame->m_capsLockState & 1, 0);
}

TEST_F(DravekWindowTest, RestartFromAWindowGoesFullScreenWithANewWindow)
{
    OpenWindowed();
    // Kept because the restart puts a new handle into m_mainWindow, and the old one must be shown
    // to be dead.
    HWND hOld = pFrame->m_mainWindow.GetSafeHwnd();
    EXPECT_TRUE(pFrame->RestartVideo());
    EXPECT_TRUE(pFrame->m_fullScreen);
    EXPECT_TRUE(pFrame->m_requestedFullScreen);
    EXPECT_FALSE(IsWindow(hOld));
    EXPECT_NE(pFrame->m_mainWindow.GetSafeHwnd(), nullptr);
    EXPECT_EQ(pFrame->m_shuttingDown.load(), 0); // the old window's destruction was no request to quit
    EXPECT_EQ(pFrame->m_recreating.load(), 0);
    EXPECT_EQ(pFrame->m_inactive.load(), 0);
    // One OnDeactivate followed by one OnActivate: the screen's calls stay paired across the
    // rebuild.
    EXPECT_EQ(Only(log, {"On"}), (CallLog{"OnDeactivate", "OnActivate"}));
    EXPECT_TRUE(testhooks::TakeShownBoxes().empty());
}

TEST_F(DravekWindowTest, CloseInFullScreenAsksInAWindowAndGoesBackWhenTheAnswerIsNo)
{
    // OpenWindowed() would force window mode, so the full-screen start is spelled out here.
    pFrame->m_fullScreen = TRUE;
    pFrame->m_requestedFullScreen = TRUE;
    ASSERT_TRUE(pFrame->InitApplication(nullptr, SW_SHOW));
    pScreen->SelectVideoMode(0);
    pFrame->SelectEngine(pScreen);

    testhooks::QueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(pFrame->QueryClose(), IDNO);
    // The query leaves full screen to show its box, so TRUE here means that the way back was
    // completed as well.
    EXPECT_TRUE(pFrame->m_fullScreen);
    std::vector<testhooks::ShownBox> boxes = testhooks::TakeShownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Do you really want to close without saving?");
    EXPECT_NE(pFrame->m_mainWindow.GetSafeHwnd(), nullptr);
    EXPECT_EQ(pFrame->m_shuttingDown.load(), 0);
}

TEST_F(DravekWindowTest, DesktopChangeInAWindowRestartsTheDevicesAndWarnsAboutDepth)
{
    struct Case {
        int depth;
        const char* text; // null: no box
    };
    const Case cases[] = {
        {16, nullptr},
        {24, "Movies will not play unless the desktop is set at 16-bit color depth.  Please switch to 16-bit color "
             "depth if you want movies to play."},
        {32, "Movies will not play unless the desktop is set at 16-bit color depth.  Please switch to 16-bit color "
             "depth if you want movies to play."},
    };
    OpenWindowed();
    // Remembered to show the difference from RestartVideo(): a desktop change rebuilds the devices
    // but keeps the window.
    HWND hWnd = pFrame->m_mainWindow.GetSafeHwnd();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        log.clear();
        testhooks::SetDesktopDepth(c.depth);
        // Both parameters are 0, although Windows puts the new depth into wParam. The warning
        // therefore has to come from the desktop's actual depth.
        Send(WM_DISPLAYCHANGE);
        std::vector<testhooks::ShownBox> boxes = testhooks::TakeShownBoxes();
        // Must be an ASSERT, since boxes[0] is read next.
        ASSERT_EQ(boxes.size(), c.text != nullptr ? 1u : 0u);
        if (c.text != nullptr) {
            EXPECT_EQ(boxes[0].text, c.text);
        }
        // The window stays; the devices start again on it.
        EXPECT_EQ(pFrame->m_mainWindow.GetSafeHwnd(), hWnd);
        EXPECT_NE(pFrame->m_display.m_pDirectDraw, nullptr);
        EXPECT_EQ(Only(log, {"On"}), (CallLog{"OnDeactivate", "OnActivate"}));
        EXPECT_EQ(pFrame->m_recreating.load(), 0);
        EXPECT_EQ(pFrame->m_inactive.load(), 0);
    }

    // In full screen the change is left to the default processing.
    log.clear();
    // Only the flag changes. The desktop is still at 32 from the last case, so a missing box means
    // that the mode, not the depth, prevented the warning.
    pFrame->m_fullScreen = TRUE;
    Send(WM_DISPLAYCHANGE);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(testhooks::TakeShownBoxes().empty());
}

TEST_F(DravekWindowTest, SoundRestartKeepsTheReverbEnvironment)
{
    OpenWindowed();
    // Set before the restart, so that the 5 found afterwards must have been carried over into the
    // restarted mixer.
    pFrame->m_audioMixer.SetReverbEnvironment(5);
    EXPECT_TRUE(pFrame->RestartSound());
    EXPECT_TRUE(pFrame->m_audioMixer.IsInitialized());
    EXPECT_EQ(pFrame->m_audioMixer.GetReverbEnvironment(), 5);
    EXPECT_EQ(pFrame->m_audioMixer.GetChannelCount(), pFrame->GetSoundChannelCount());
}

TEST_F(DravekWindowTest, RunLoopInAWindowRefusesAnUnsupportedDesktopAndAsksOnADeepOne)
{
    struct Case {
        int depth;
        const char* text;
        UINT buttons;
    };
    const Case cases[] = {
        {8, "Windows video mode not supported, use <ALT-Tab> to switch to Windows.", MB_OK},
        {24, "Movies will not play unless the desktop is set at 16-bit color depth.  Continue?", MB_YESNO},
        {32, "Movies will not play unless the desktop is set at 16-bit color depth.  Continue?", MB_YESNO},
    };
    fixtures::TempFolder folder(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        pFrame->m_fullScreen = FALSE;
        pFrame->m_productName.Empty(); // as before the version strings are read
        testhooks::SetDesktopDepth(c.depth);
        // The IDNO counts at depths 24 and 32, where it declines to continue. At 8 the box has
        // just an OK button and the run ends in any case.
        testhooks::QueueMessageBoxAnswer(IDNO);
        EXPECT_EQ(pFrame->RunMessageLoop(nullptr, nullptr, const_cast<LPSTR>(""), SW_SHOW), 0);
        std::vector<testhooks::ShownBox> boxes = testhooks::TakeShownBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].caption, "");
        EXPECT_EQ(boxes[0].style & MB_TYPEMASK, c.buttons);
        // A refused run leaves no window behind, which also lets the next case run on the same
        // frame.
        EXPECT_EQ(pFrame->m_mainWindow.GetSafeHwnd(), nullptr);
    }
}

// ---- The whole run, with the real timer and threads ---------------------------------

// Counts ticks and draws with atomics (the tick runs on the timer thread, the
// draw on the main thread); once it has ticked three times it does what the
// test asks, once. The close waits for the first draw as well: on a loaded
// machine the timer can tick several times before the first frame.
class RunScreen : public CEngineScreen {
public:
    // PostClose ends the run through WM_CLOSE and the close query. PostQuitOnly ends the loop
    // directly, with no query and no shut-down.
    enum Action { PostClose, PostQuitOnly };
    explicit RunScreen(Action action) : m_action(action) {}
    void OnShutdown() override { ++shutdowns; }
    void UpdateAsync() override
    {
        // The order of the tests matters: acted is set only once the others have passed. If ticks
        // 1 to 3 come before the first draw, they return with acted still false; tick 4, after a
        // draw, acts, and tick 5 finds acted true.
        if (++ticks < 3 || (m_action == PostClose && renders.load() == 0) || acted.exchange(true))
            return;
        // Posting does not wait for an answer, so the timer thread goes on while the main thread
        // shows the box.
        if (m_action == PostClose)
            PostMessageA(g_pDravek->m_mainWindow.GetSafeHwnd(), WM_CLOSE, 0, 0);
        else
            PostQuitMessage(7);
    }
    void Render() override { ++renders; }
    Action m_action;
    std::atomic<int> ticks{0};
    std::atomic<int> renders{0};
    std::atomic<int> shutdowns{0};
    std::atomic<bool> acted{false};
};

TEST_F(DravekWindowTest, RunLoopTicksAndDrawsUntilTheCloseQueryIsAnsweredYes)
{
    fixtures::TempFolder folder(true);
    RunScreen screen(RunScreen::PostClose);
    screen.SelectVideoMode(0);
    pFrame->AddEngine(&screen);
    pFrame->SetStartingScreen(&screen);
    pFrame->m_fullScreen = FALSE;
    testhooks::QueueMessageBoxAnswer(IDYES);

    EXPECT_EQ(pFrame->RunMessageLoop(nullptr, nullptr, const_cast<LPSTR>("-x"), SW_SHOW), 0);

    EXPECT_GE(screen.ticks.load(), 3);
    EXPECT_GE(screen.renders.load(), 1);
    EXPECT_EQ(screen.shutdowns.load(), 1);
    EXPECT_EQ(pFrame->m_timerId, 0u);
    EXPECT_EQ(pFrame->m_shuttingDown.load(), 1);
    EXPECT_STREQ((LPCSTR)pFrame->m_commandLine, "-x");
    std::vector<testhooks::ShownBox> boxes = testhooks::TakeShownBoxes();
    // The fixture's depth of 16 raises no question at start-up, so the queued IDYES is left for
    // the close query, the only box of the run.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Do you really want to close without saving?");
}

TEST_F(DravekWindowTest, RunLoopThatEndsWithoutAShutDownStillStopsTheTimer)
{
    fixtures::TempFolder folder(true);
    RunScreen screen(RunScreen::PostQuitOnly);
    pFrame->AddEngine(&screen);
    pFrame->SetStartingScreen(&screen);
    pFrame->m_fullScreen = FALSE;

    // The 7 is the code RunScreen gave to PostQuitMessage, which the loop hands back. A null
    // command line is accepted as well.
    EXPECT_EQ(pFrame->RunMessageLoop(nullptr, nullptr, nullptr, SW_SHOW), 7);
    EXPECT_EQ(pFrame->m_timerId, 0u);
    // No tick can reach the frame any more: the timer that ticked is gone.
    UINT timerId = pFrame->m_tickTimerId.load();
    // Without a recorded id the next check would prove nothing, so at least one tick must have
    // arrived.
    ASSERT_NE(timerId, 0u);
    EXPECT_EQ(timeKillEvent(timerId), MMSYSERR_INVALPARAM);
    EXPECT_EQ(pFrame->m_shuttingDown.load(), 0); // nothing shut it down
}

} // namespace
