// Window classes, windows and the message queue: creation and destruction
// messages, geometry, activation, the queue's waits and filters, and the key
// and mouse messages made from the backend's events.
#include "backend/Backend.h"
#include "backend/TestHooks.h"
#include "win32/Input.h"
#include "win32/Sync.h"
#include "win32/Window.h"
#include "win32/WindowState.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// One call of RecordingProc, in the order the calls arrived. Sent and dispatched messages land
// here; a message that is merely taken from the queue does not.
struct Logged {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // Sampled inside the call, because after DestroyWindow returns it is too late to ask whether
    // the handle was still valid during WM_DESTROY.
    bool windowAliveDuringCall;
};

// Guards g_log. It is not recursive, so code holding it must not call Messages() or anything that
// sends a message to a test window.
std::mutex g_logLock;
std::vector<Logged> g_log;
// The creation parameter seen by the latest WM_CREATE, for comparison with the pointer given to
// CreateWindowExA.
LPVOID g_createParam = nullptr;
// When set, RecordingProc answers WM_CREATE with -1, which makes the creation fail. SetUp clears
// it, so one test's refusal does not reach the next.
bool g_refuseCreate = false;

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    {
        // The lock covers the logging alone and is released before DefWindowProcA. The default
        // handling of WM_CLOSE destroys the window, which calls this procedure again on the same
        // thread; holding the lock there would deadlock.
        std::lock_guard<std::mutex> guard(g_logLock);
        g_log.push_back({hwnd, message, wParam, lParam, IsWindow(hwnd) != 0});
    }
    if (message == WM_CREATE) {
        // For WM_CREATE, lParam points to the creation structure. Its lpCreateParams member is the
        // last argument of CreateWindowExA.
        g_createParam = reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams;
        return g_refuseCreate ? -1 : 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Copies the message numbers out under the lock, so a test can compare the whole sequence with an
// expected list after the lock is released.
std::vector<UINT> Messages()
{
    std::lock_guard<std::mutex> guard(g_logLock);
    std::vector<UINT> out;
    for (const Logged& l : g_log)
        out.push_back(l.message);
    return out;
}

// Every message waiting in the queue, removed.
std::vector<MSG> Drain()
{
    std::vector<MSG> out;
    MSG m;
    // Messages are taken but not dispatched, so draining adds nothing to g_log and a drained
    // WM_CLOSE closes nothing. The loop ends even with an unpainted window, because a removed
    // WM_PAINT is not made again for the same invalidation.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        out.push_back(m);
    return out;
}

// Picks out one kind of message in queue order, so that unrelated ones, such as those from showing
// a window, do not upset a count.
std::vector<MSG> Only(const std::vector<MSG>& all, UINT message)
{
    std::vector<MSG> out;
    for (const MSG& m : all)
        if (m.message == message)
            out.push_back(m);
    return out;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The queue, input state and log are cleared before the class is registered, so leftovers
        // from an earlier test cannot appear in this one's results.
        backend::Start();
        platform::FlushMessageQueue();
        platform::ResetInputState();
        {
            std::lock_guard<std::mutex> guard(g_logLock);
            g_log.clear();
        }
        g_refuseCreate = false;
        WNDCLASSA wc = {};
        // Without CS_DBLCLKS a window gets a second WM_LBUTTONDOWN in place of WM_LBUTTONDBLCLK,
        // and the mouse test would fail.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &RecordingProc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = "TestClass";
        // A failed assertion here makes the framework skip the test body. A repeated name is
        // refused, so TestClass from the previous test must be gone by now.
        ASSERT_NE(RegisterClassA(&wc), 0);
    }
    void TearDown() override
    {
        // Windows go first and the queue is flushed after them, so messages still queued by then
        // are dropped as well.
        platform::ResetWindowsForTests();
        platform::FlushMessageQueue();
        platform::ResetInputState();
    }
    // Hidden by default, as WS_VISIBLE is not in the style. A plain WS_POPUP has no frame, so its
    // client area has the full w by h size.
    static HWND Popup(DWORD style = WS_POPUP, int x = 0, int y = 0, int w = 640, int h = 480)
    {
        return CreateWindowExA(0, "TestClass", "Test", style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
    }
};

TEST_F(WindowTest, ClassRegistrationIsByCaseInsensitiveName)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &RecordingProc;
    wc.lpszClassName = "TESTCLASS";
    // Cleared first, so the error checked below must come from this registration and not from an
    // older failure.
    SetLastError(0);
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    // A class with a live window stays; without one it goes.
    HWND hwnd = Popup();
    // The lower-case name must find TestClass here too, so lookup ignores case when unregistering
    // as well as when registering.
    EXPECT_FALSE(UnregisterClassA("testclass", nullptr));
    DestroyWindow(hwnd);
    EXPECT_TRUE(UnregisterClassA("testclass", nullptr));
    EXPECT_FALSE(UnregisterClassA("testclass", nullptr));
}

TEST_F(WindowTest, CreationSendsCreateMessagesInOrder)
{
    int param = 0;
    HWND hwnd = CreateWindowExA(0, "TestClass", "Test", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, &param);
    ASSERT_NE(hwnd, nullptr);
    // These four arrive before CreateWindowExA returns, since nothing here runs a message loop.
    // The size and move reports come after WM_CREATE, so a procedure can set up its state there
    // first.
    std::vector<UINT> want = {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE};
    EXPECT_EQ(Messages(), want);
    EXPECT_EQ(g_createParam, &param);
    EXPECT_FALSE(IsWindowVisible(hwnd));

    // A -1 from WM_CREATE must turn into a null handle for the caller.
    g_refuseCreate = true;
    EXPECT_EQ(Popup(), nullptr);
}

TEST_F(WindowTest, DestroyWindowSendsDestroyBeforeReturning)
{
    HWND hwnd = Popup(WS_POPUP | WS_VISIBLE);
    ASSERT_NE(hwnd, nullptr);
    // Left in the queue on purpose: destroying the window has to discard it, which the Drain()
    // below confirms.
    PostMessageA(hwnd, WM_USER + 1, 0, 0);
    {
        std::lock_guard<std::mutex> guard(g_logLock);
        // Drops the creation messages, so the comparison below sees the destruction alone.
        g_log.clear();
    }
    ASSERT_TRUE(DestroyWindow(hwnd));
    std::vector<UINT> want = {WM_DESTROY, WM_NCDESTROY};
    EXPECT_EQ(Messages(), want);
    {
        std::lock_guard<std::mutex> guard(g_logLock);
        EXPECT_TRUE(g_log[0].windowAliveDuringCall); // still a window inside WM_DESTROY
    }
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(backend::IsWindowOpen());
    EXPECT_TRUE(Drain().empty()); // its queued messages went with it

    RECT r;
    // From here on the handle is stale. Calls with it must fail and, for GetClientRect, report the
    // invalid handle, instead of reaching a window that is gone.
    SetLastError(0);
    EXPECT_FALSE(GetClientRect(hwnd, &r));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(DestroyWindow(hwnd));
    EXPECT_FALSE(PostMessageA(hwnd, WM_USER, 0, 0));
    EXPECT_FALSE(IsWindow(nullptr));
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234))));
}

TEST_F(WindowTest, DefWindowProcClosesByDestroying)
{
    HWND hwnd = Popup();
    // SendMessageA returns after the procedure has run, so the window is already gone at the next
    // line without a message loop.
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hwnd));

    hwnd = Popup();
    {
        std::lock_guard<std::mutex> guard(g_logLock);
        g_log.clear();
    }
    SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    // The default handling works in steps: SC_CLOSE sends WM_CLOSE, whose default handling
    // destroys the window. Each step passes through the window procedure, so a program can step in
    // at WM_CLOSE and refuse.
    std::vector<UINT> want = {WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY};
    EXPECT_EQ(Messages(), want);
    // Without a window, the default answers are 1 for WM_ERASEBKGND and 0 for a message it does
    // not know.
    EXPECT_EQ(DefWindowProcA(nullptr, WM_ERASEBKGND, 0, 0), 1);
    EXPECT_EQ(DefWindowProcA(nullptr, WM_USER, 0, 0), 0);
}

TEST_F(WindowTest, ClientAndScreenCoordinatesRoundTrip)
{
    struct Case {
        DWORD style;
        // How far the window reaches beyond its client area on each side. 22 at the top is a
        // caption of 19 plus a frame of 3; a thick frame without a caption has 3 all round.
        int frameLeft, frameTop, frameRight, frameBottom;
    };
    const Case cases[] = {
        {WS_POPUP, 0, 0, 0, 0},
        {WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 3, 22, 3, 3},
        {WS_OVERLAPPEDWINDOW, 3, 22, 3, 3},
        {WS_POPUP | WS_THICKFRAME, 3, 3, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // A 640 by 480 client area at (100,50). For a captioned style the outer rectangle becomes
        // {97,28,743,533}, which is 646 by 505.
        RECT want = {100, 50, 740, 530};
        RECT outer = want;
        ASSERT_TRUE(AdjustWindowRectEx(&outer, c.style, FALSE, 0));
        EXPECT_EQ(outer.left, want.left - c.frameLeft);
        EXPECT_EQ(outer.top, want.top - c.frameTop);
        EXPECT_EQ(outer.right, want.right + c.frameRight);
        EXPECT_EQ(outer.bottom, want.bottom + c.frameBottom);

        // The window is created with the outer size, so the client area must come back as exactly
        // 640 by 480 if creation and AdjustWindowRectEx agree on the frame.
        HWND hwnd = Popup(c.style, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top);
        ASSERT_NE(hwnd, nullptr);
        RECT r;
        ASSERT_TRUE(GetWindowRect(hwnd, &r));
        EXPECT_EQ(r.left, outer.left);
        EXPECT_EQ(r.bottom, outer.bottom);
        ASSERT_TRUE(GetClientRect(hwnd, &r));
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(r.right, 640);
        EXPECT_EQ(r.bottom, 480);

        POINT p = {0, 0};
        ASSERT_TRUE(ClientToScreen(hwnd, &p));
        EXPECT_EQ(p.x, 100);
        EXPECT_EQ(p.y, 50);
        // A point outside the client area must survive the round trip too: conversion shifts by
        // the client origin and does not clip.
        POINT q = {-7, 1000};
        POINT orig = q;
        ClientToScreen(hwnd, &q);
        ScreenToClient(hwnd, &q);
        EXPECT_EQ(q.x, orig.x);
        EXPECT_EQ(q.y, orig.y);

        // Moving keeps the client size and moves the origin.
        {
            std::lock_guard<std::mutex> guard(g_logLock);
            g_log.clear();
        }
        // SWP_NOSIZE makes the zero width and height ignored; without it the window would shrink.
        // WM_MOVE alone is expected in the log, with no WM_SIZE, as the size stays the same.
        ASSERT_TRUE(SetWindowPos(hwnd, HWND_TOPMOST, 10, 20, 0, 0, SWP_NOSIZE));
        EXPECT_NE(GetWindowLongA(hwnd, GWL_EXSTYLE) & static_cast<LONG>(WS_EX_TOPMOST), 0);
        p = {0, 0};
        ClientToScreen(hwnd, &p);
        // The position given is that of the outer corner, so with a caption the client origin
        // lands at (13,42).
        EXPECT_EQ(p.x, 10 + c.frameLeft);
        EXPECT_EQ(p.y, 20 + c.frameTop);
        GetClientRect(hwnd, &r);
        EXPECT_EQ(r.right, 640);
        std::vector<UINT> want2 = {WM_MOVE};
        EXPECT_EQ(Messages(), want2);
        DestroyWindow(hwnd);
    }
}

TEST_F(WindowTest, StylesAndTitleAreKept)
{
    HWND hwnd = Popup(WS_POPUP | WS_SYSMENU);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)), WS_POPUP | WS_SYSMENU);
    // The previous style is returned, not the new one.
    EXPECT_EQ(static_cast<DWORD>(SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(WS_OVERLAPPEDWINDOW))),
              WS_POPUP | WS_SYSMENU);
    RECT r;
    GetClientRect(hwnd, &r); // the frame follows the style
    // The outer size stays 640 by 480 and the new frame is taken out of it: 640 - 3 - 3 = 634 and
    // 480 - 22 - 3 = 455.
    EXPECT_EQ(r.right, 634);
    EXPECT_EQ(r.bottom, 455);
    ASSERT_TRUE(SetWindowTextA(hwnd, "Vesharn"));
    // Room for three characters and the terminating null. The longer title is cut, and the
    // returned length leaves the null out.
    char title[4];
    EXPECT_EQ(GetWindowTextA(hwnd, title, sizeof(title)), 3);
    EXPECT_STREQ(title, "Ves");
}

TEST_F(WindowTest, FirstShowingPostsActivateAppOnce)
{
    HWND hwnd = Popup();
    // ShowWindow answers whether the window was visible before the call, not whether it worked.
    // That gives FALSE, TRUE, TRUE and FALSE along this sequence.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWNORMAL));
    EXPECT_TRUE(backend::IsWindowOpen());
    EXPECT_TRUE(ShowWindow(hwnd, SW_SHOW));
    EXPECT_TRUE(ShowWindow(hwnd, SW_HIDE));
    EXPECT_FALSE(ShowWindow(hwnd, SW_RESTORE));
    std::vector<MSG> all = Drain();
    std::vector<MSG> activations = Only(all, WM_ACTIVATEAPP);
    // Hiding and restoring the window must not report an activation again: the application stayed
    // active throughout.
    ASSERT_EQ(activations.size(), 1u);
    EXPECT_EQ(activations[0].hwnd, hwnd);
    EXPECT_EQ(activations[0].wParam, static_cast<WPARAM>(TRUE));
    EXPECT_EQ(GetFocus(), hwnd);
    EXPECT_EQ(GetForegroundWindow(), hwnd);
    EXPECT_EQ(Only(all, WM_PAINT).size(), 1u); // once per invalidation

    // Losing and regaining the focus reports the change, once each.
    backend::Event e;
    e.kind = backend::Event::FocusLost;
    platform::DeliverBackendEvent(e);
    // The second loss changes nothing, so it must not post a second WM_ACTIVATEAPP.
    platform::DeliverBackendEvent(e);
    e.kind = backend::Event::FocusGained;
    platform::DeliverBackendEvent(e);
    activations = Only(Drain(), WM_ACTIVATEAPP);
    ASSERT_EQ(activations.size(), 2u);
    EXPECT_EQ(activations[0].wParam, static_cast<WPARAM>(FALSE));
    EXPECT_EQ(activations[1].wParam, static_cast<WPARAM>(TRUE));
}

TEST_F(WindowTest, PaintIsOwedOncePerInvalidation)
{
    HWND hwnd = Popup();
    Drain();
    RECT part = {10, 10, 20, 20};
    InvalidateRect(hwnd, &part, FALSE);
    MSG m;
    // Looking without removing must not use up the paint; the next call has to find it again.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
    EXPECT_EQ(m.hwnd, hwnd);
    // The procedure below does not paint; the paint is not made again.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    RECT u;
    // Taking WM_PAINT from the queue does not validate the window. The area stays recorded until
    // BeginPaint hands it out in rcPaint and clears it.
    EXPECT_TRUE(GetUpdateRect(hwnd, &u, FALSE));
    EXPECT_EQ(u.left, 10);
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EXPECT_EQ(ps.rcPaint.right, 20);
    EndPaint(hwnd, &ps);
    EXPECT_FALSE(GetUpdateRect(hwnd, &u, FALSE));
}

TEST_F(WindowTest, RegisteredMessagesAreStableAndCaseInsensitive)
{
    UINT a = RegisterWindowMessageA("QueryCancelAutoPlay");
    // Registered messages take numbers from 0xC000 to 0xFFFF, above the WM_USER and WM_APP ranges,
    // so they cannot clash with a program's own numbers.
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessageA("querycancelautoplay"), a);
    EXPECT_EQ(RegisterWindowMessageA("QUERYCANCELAUTOPLAY"), a);
    UINT b = RegisterWindowMessageA("SomethingElse");
    EXPECT_NE(b, a);
    EXPECT_GE(b, 0xC000u);
    // Asked again after another name was added, to show that a number stays tied to its name.
    // Empty and null names get 0, which is no valid registration.
    EXPECT_EQ(RegisterWindowMessageA("QueryCancelAutoPlay"), a);
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
    EXPECT_EQ(RegisterWindowMessageA(nullptr), 0u);
}

TEST_F(WindowTest, PeekFiltersAndLeavesWhatItDoesNotRemove)
{
    HWND hwnd = Popup();
    Drain();
    PostMessageA(hwnd, WM_USER + 1, 11, 0);
    // Posted without a window. It sits behind WM_USER + 1, so an unfiltered peek finds the other
    // one first and the range filter has to skip over it.
    PostMessageA(nullptr, WM_APP + 2, 22, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 1); // still there
    // A range skips to the first message inside it.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_APP, WM_APP + 10, PM_REMOVE));
    EXPECT_EQ(m.wParam, 22u);
    EXPECT_EQ(m.hwnd, nullptr);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_APP, WM_APP + 10, PM_REMOVE));
    // A window filter.
    EXPECT_FALSE(PeekMessageA(&m, reinterpret_cast<HWND>(static_cast<intptr_t>(-1)), 0, 0, PM_REMOVE));
    // A filter of -1 asks for messages that have no window. The one posted that way has been taken
    // already, so that peek found nothing, while the message for hwnd is still here.
    ASSERT_TRUE(PeekMessageA(&m, hwnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 11u);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(DispatchMessageA(nullptr), 0);
}

TEST_F(WindowTest, GetMessageAnswersZeroOnQuit)
{
    PostMessageA(nullptr, WM_USER, 0, 0);
    PostQuitMessage(7);
    MSG m;
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), 1); // posted messages first
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
    // Zero is the signal to leave a message loop, yet the structure is still filled in, so the
    // exit code 7 can be read from wParam.
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), 0);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 7u);
    // Errors answer -1 and not 0, so a caller that tests just for non-zero would keep looping. A
    // missing structure and an invalid window are both errors.
    EXPECT_EQ(GetMessageA(nullptr, nullptr, 0, 0), -1);
    EXPECT_EQ(GetMessageA(&m, reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234)), 0, 0), -1);
}

// GetMessageA blocks until another thread posts; with and without a shown
// window (the shown window's thread waits on the backend's events instead).
TEST_F(WindowTest, PostFromAnotherThreadWakesGetMessage)
{
    for (bool withWindow : {false, true}) {
        SCOPED_TRACE(withWindow);
        HWND hwnd = withWindow ? Popup(WS_POPUP | WS_VISIBLE) : nullptr;
        // Showing the window queues activation and paint messages; left there, they would satisfy
        // GetMessageA before the other thread posts.
        Drain();
        for (int round = 0; round < 3; ++round) {
            // Holds the other thread back until this one is about to call GetMessageA. The post
            // may still land before or after the wait begins, and both orders must work.
            std::promise<void> waiting;
            std::thread poster([&, f = waiting.get_future()]() mutable {
                f.wait();
                EXPECT_TRUE(PostMessageA(hwnd, WM_APP + round, static_cast<WPARAM>(round), 0));
            });
            waiting.set_value();
            MSG m;
            EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), 1);
            EXPECT_EQ(m.message, static_cast<UINT>(WM_APP + round));
            // Joined before the round ends, because the thread uses round and hwnd by reference.
            poster.join();
        }
        // A quit requested on another thread must end the wait of this one.
        std::thread quitter([] { PostQuitMessage(3); });
        MSG m;
        EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), 0);
        EXPECT_EQ(m.wParam, 3u);
        quitter.join();
        if (hwnd)
            DestroyWindow(hwnd);
    }
}

// MsgWaitForMultipleObjects answers a signalled object (taking it, as a wait
// does), else a waiting message, else the time-out; an event set or a message
// posted by another thread wakes it, with and without a shown window.
TEST_F(WindowTest, MessageAndObjectWaitWakesForEither)
{
    // The first event is auto-reset, so a wait that it satisfies clears it. The second is
    // manual-reset and stays signalled until ResetEvent. Both start unsignalled.
    HANDLE events[2] = {CreateEventA(nullptr, FALSE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    Drain();
    EXPECT_EQ(MsgWaitForMultipleObjects(2, events, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);

    SetEvent(events[1]);
    EXPECT_EQ(MsgWaitForMultipleObjects(2, events, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    SetEvent(events[0]); // the lower index first; the auto-reset one is taken
    EXPECT_EQ(MsgWaitForMultipleObjects(2, events, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    // Event 0 was consumed by the previous wait while event 1 is still set, so the answer moves on
    // to index 1.
    EXPECT_EQ(MsgWaitForMultipleObjects(2, events, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    ResetEvent(events[1]);

    // A signalled object comes before a waiting message, which stays queued.
    PostMessageA(nullptr, WM_USER, 0, 0);
    SetEvent(events[0]);
    EXPECT_EQ(MsgWaitForMultipleObjects(2, events, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    // An index equal to the number of handles, here 2, means that a message is waiting. Event 0
    // was taken by the wait before, so the message gets its turn.
    EXPECT_EQ(MsgWaitForMultipleObjects(2, events, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(Only(Drain(), WM_USER).size(), 1u);

    for (bool withWindow : {false, true}) {
        SCOPED_TRACE(withWindow);
        HWND hwnd = withWindow ? Popup(WS_POPUP | WS_VISIBLE) : nullptr;
        Drain();
        for (int round = 0; round < 3; ++round) {
            // The event may be set before or during the wait. As it is auto-reset, each successful
            // wait clears it and the next round starts unsignalled.
            std::thread setter([&] { SetEvent(events[0]); });
            EXPECT_EQ(MsgWaitForMultipleObjects(2, events, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
            setter.join();
        }
        std::thread poster([&] { PostMessageA(nullptr, WM_APP, 0, 0); });
        EXPECT_EQ(MsgWaitForMultipleObjects(2, events, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 2);
        poster.join();
        Drain();
        if (hwnd)
            DestroyWindow(hwnd);
    }

    // Waiting for all objects at once is refused, even with a zero time-out. The last call shows
    // that a closed handle fails as well.
    EXPECT_EQ(MsgWaitForMultipleObjects(2, events, TRUE, 0, QS_ALLINPUT), WAIT_FAILED);
    CloseHandle(events[0]);
    CloseHandle(events[1]);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, events, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
}

TEST_F(WindowTest, KeysBecomeKeyMessagesWithWindowsBits)
{
    HWND hwnd = Popup(WS_POPUP | WS_VISIBLE);
    Drain();
    testhooks::InjectKey('A', true);
    // A second press without a release stands for auto-repeat: another WM_KEYDOWN, this time
    // marked as already down.
    testhooks::InjectKey('A', true);
    testhooks::InjectKey('A', false);
    testhooks::InjectKey(VK_MENU, true);
    testhooks::InjectKey('X', true);
    testhooks::InjectKey('X', false);
    testhooks::InjectKey(VK_MENU, false);
    testhooks::InjectKey(VK_F10, true);
    testhooks::InjectKey(VK_RIGHT, true);

    struct Want {
        UINT message;
        WPARAM vk;
        // The low word is the repeat count and bits 16 to 23 the scan code. Above them, bit 24
        // marks an extended key, bit 29 Alt held, bit 30 that the key was already down, and bit 31
        // a release. So 0xC01E0001 is scan code 0x1E with bits 30 and 31 set. Releasing Alt itself
        // has no context bit, and neither has F10, although both use the SYSKEY messages.
        DWORD lParam;
    };
    const Want want[] = {
        {WM_KEYDOWN, 'A', 0x001E0001u},
        {WM_KEYDOWN, 'A', 0x401E0001u},    // previous state down
        {WM_KEYUP, 'A', 0xC01E0001u},      // previous state and transition
        {WM_SYSKEYDOWN, VK_MENU, 0x20380001u},
        {WM_SYSKEYDOWN, 'X', 0x202D0001u}, // Alt held: context bit
        {WM_SYSKEYUP, 'X', 0xE02D0001u},
        {WM_SYSKEYUP, VK_MENU, 0xC0380001u},
        {WM_SYSKEYDOWN, VK_F10, 0x00440001u},
        {WM_KEYDOWN, VK_RIGHT, 0x014D0001u}, // extended key
    };
    std::vector<MSG> got = Drain();
    // Stops the test on a wrong count, since the loop below indexes want by the position in got.
    ASSERT_EQ(got.size(), std::size(want));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].hwnd, hwnd);
        EXPECT_EQ(got[i].message, want[i].message);
        EXPECT_EQ(got[i].wParam, want[i].vk);
        EXPECT_EQ(static_cast<DWORD>(got[i].lParam), want[i].lParam);
    }
}

TEST_F(WindowTest, TranslateMessageTypesCharactersNext)
{
    Popup(WS_POPUP | WS_VISIBLE);
    Drain();
    testhooks::InjectKey(VK_SHIFT, true);
    testhooks::InjectKey('1', true);
    // Shift is up again before the loop translates '1', yet '!' is expected. The character must
    // follow the keys as they stood at that press, not the latest state.
    testhooks::InjectKey(VK_SHIFT, false);
    testhooks::InjectKey(VK_LEFT, true);
    std::string typed;
    MSG m;
    std::vector<UINT> order;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        order.push_back(m.message);
        if (m.message == WM_CHAR)
            typed += static_cast<char>(m.wParam);
        // The WM_CHAR made here is fetched by the next pass of the loop. Shift and the left arrow
        // type nothing.
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    EXPECT_EQ(typed, "!");
    // The character comes straight after its key, before later keys.
    std::vector<UINT> want = {WM_KEYDOWN, WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYDOWN};
    EXPECT_EQ(order, want);
}

TEST_F(WindowTest, MouseMessagesUseClientCoordinatesAndDoubleClicks)
{
    // A fixed clock makes the intervals between clicks exact, so the double-click decisions do not
    // depend on how fast the test runs.
    testhooks::SetClock(1000);
    // Placed away from the screen origin, so screen and client coordinates differ: screen (110,60)
    // is client (10,10).
    HWND hwnd = Popup(WS_POPUP | WS_VISIBLE, 100, 50);
    Drain();
    auto click = [](int x, int y) {
        testhooks::InjectPointer(x, y);
        testhooks::InjectKey(VK_LBUTTON, true);
        testhooks::InjectKey(VK_LBUTTON, false);
    };
    click(110, 60);
    // The second click comes 100 ms later and 2 pixels away, inside the 500 ms limit. Further
    // down, 600 ms fails on time, and a move from 112 to 116 fails on distance although just 10 ms
    // have passed.
    testhooks::AdvanceClock(100);
    click(112, 61); // near enough, soon enough: double click
    testhooks::AdvanceClock(100);
    click(112, 61); // the third starts over
    testhooks::AdvanceClock(600);
    click(112, 61); // too late
    testhooks::AdvanceClock(10);
    click(116, 61); // too far
    std::vector<UINT> buttons;
    for (const MSG& m : Drain()) {
        if (m.message == WM_MOUSEMOVE) {
            // lParam holds client coordinates and pt holds screen coordinates, so they differ by
            // the window's left edge at 100.
            EXPECT_EQ(GET_X_LPARAM(m.lParam) + 100, m.pt.x);
            continue;
        }
        if (m.message == WM_SETCURSOR) {
            EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(m.lParam)), HTCLIENT);
            continue;
        }
        buttons.push_back(m.message);
        if (m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONDBLCLK) {
            EXPECT_EQ(m.wParam & MK_LBUTTON, MK_LBUTTON);
            EXPECT_GE(GET_X_LPARAM(m.lParam), 10);
            // The first press was at screen y 60, client 10; the later ones were at 61, client 11.
            // The message is already in buttons here, so a size of 1 means the first press.
            EXPECT_EQ(GET_Y_LPARAM(m.lParam), m.message == WM_LBUTTONDOWN && buttons.size() == 1 ? 10 : 11);
        }
    }
    std::vector<UINT> want = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP,
                              WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN,   WM_LBUTTONUP,
                              WM_LBUTTONDOWN, WM_LBUTTONUP};
    EXPECT_EQ(buttons, want);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 116);
    EXPECT_EQ(p.y, 61);
    (void)hwnd;
    // Lets go of the fixed clock, so later tests with timed waits do not run on it.
    testhooks::ReleaseClock();
}

TEST_F(WindowTest, CloseAndQuitFromTheSystemAskTheWindow)
{
    HWND hwnd = Popup(WS_POPUP | WS_VISIBLE);
    Drain();
    backend::Event e;
    e.kind = backend::Event::Close;
    // Close and Quit both become a posted WM_CLOSE, which leaves the decision to the window
    // procedure. Drain() does not dispatch them, so the window survives for the move check below.
    platform::DeliverBackendEvent(e);
    e.kind = backend::Event::Quit;
    platform::DeliverBackendEvent(e);
    std::vector<MSG> got = Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(got[1].message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(got[0].hwnd, hwnd);

    e.kind = backend::Event::Moved;
    // The window has no frame, so the reported position is also its client origin. ClientToScreen
    // must use the new place at once, though WM_MOVE was not dispatched.
    e.x = 30;
    e.y = 40;
    platform::DeliverBackendEvent(e);
    got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, static_cast<UINT>(WM_MOVE));
    POINT p = {0, 0};
    ClientToScreen(hwnd, &p);
    EXPECT_EQ(p.x, 30);
    EXPECT_EQ(p.y, 40);
}

} // namespace
