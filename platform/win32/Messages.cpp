// The message queue, the window procedure calls, and the backend's events
// turned into window messages.
#include "win32/Window.h"

#include "backend/Backend.h"
#include "backend/TestHooks.h"
#include "win32/Handles.h"
#include "win32/Input.h"
#include "win32/Time.h"
#include "win32/WindowState.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>


namespace platform {
namespace {

constexpr DWORD kErrorNotEnoughQuota = 1816;
// As on the original system, a queue refuses posts beyond this many.
constexpr size_t kQueueLimit = 10000;

// The process's one message queue. Guarded by g_queueLock; g_queueCv is
// signalled (and g_wakeSeq advanced) whenever something a waiting reader may
// want arrives: a posted message, a quit request, a paint owed.
std::mutex g_queueLock;
std::condition_variable g_queueCv;
std::deque<MSG> g_queue;
bool g_quitPending = false;
int g_quitCode = 0;
uint64_t g_wakeSeq = 0;
bool g_appActive = false;

// The thread whose reads pump the backend's events.
std::atomic<std::thread::id> g_pumpThread{};

// How many messages DefWindowProcA has handled (read by tests).
std::atomic<uint64_t> g_defaultProcessed{0};

thread_local DWORD t_lastMessageTime = 0;
thread_local POINT t_lastMessagePos = {0, 0};

// Double-click detection; touched only by the thread delivering backend
// events (the pump thread, or a test injecting input), under g_clickLock.
// No other lock is taken while g_clickLock is held.
std::mutex g_clickLock;
struct LastPress {
    HWND hwnd = nullptr;
    int button = -1;
    DWORD time = 0;
    int x = 0;
    int y = 0;
    bool wasDouble = false;
} g_lastPress;

// The characters the key-downs typed, taken when the key went down: by the
// time TranslateMessage sees the key, Shift may be up again. Oldest first;
// guarded by g_queueLock.
struct TypedKey {
    HWND hwnd;
    WPARAM vk;
    LPARAM lParam;
    int character;
};
std::deque<TypedKey> g_typed;
constexpr size_t kTypedLimit = 256;

bool Matches(const MSG& m, HWND filter, UINT lo, UINT hi)
{
    if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
        if (m.hwnd != nullptr)
            return false;
    } else if (filter != nullptr && m.hwnd != filter) {
        return false;
    }
    if (lo == 0 && hi == 0)
        return true;
    return m.message >= lo && m.message <= hi;
}

bool InRange(UINT message, UINT lo, UINT hi)
{
    return (lo == 0 && hi == 0) || (message >= lo && message <= hi);
}

POINT CursorNow()
{
    POINT p = {0, 0};
    GetCursorPos(&p);
    return p;
}

bool OnPumpThread()
{
    return g_pumpThread.load() == std::this_thread::get_id();
}

// Posts without the window check, for messages the layer makes itself.
void PostInternal(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool front = false)
{
    MSG m;
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    m.pt = CursorNow();
    {
        std::lock_guard<std::mutex> guard(g_queueLock);
        if (g_queue.size() >= kQueueLimit)
            return;
        if (front)
            g_queue.push_front(m);
        else
            g_queue.push_back(m);
    }
    WakeMessageWait();
}

WPARAM MouseKeyFlags()
{
    WPARAM mk = 0;
    if (IsKeyDown(VK_LBUTTON))
        mk |= MK_LBUTTON;
    if (IsKeyDown(VK_RBUTTON))
        mk |= MK_RBUTTON;
    if (IsKeyDown(VK_MBUTTON))
        mk |= MK_MBUTTON;
    if (IsKeyDown(VK_SHIFT))
        mk |= MK_SHIFT;
    if (IsKeyDown(VK_CONTROL))
        mk |= MK_CONTROL;
    return mk;
}

LPARAM PackPoint(int x, int y)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
}

// The longest a pumping wait goes without pumping the backend's events.
constexpr DWORD kPumpSliceMs = 50;

// Waits until the wake sequence moves past seenSeq, or ms pass (INFINITE: no
// limit). The pump thread waits in the backend while it has a window, so that
// system events wake it as well; on the dummy drivers, whose event wait
// polls, it waits on the queue instead and pumps at least every slice.
void WaitForMore(uint64_t seenSeq, DWORD ms = INFINITE)
{
    const bool pumping = OnPumpThread() && backend::IsWindowOpen();
    if (pumping && !backend::IsHeadless()) {
        {
            std::lock_guard<std::mutex> guard(g_queueLock);
            if (g_wakeSeq != seenSeq)
                return;
        }
        // A post from another thread wakes this through WakeEventWait; the
        // limit only bounds how long a missed wake could cost.
        backend::WaitForEvent(static_cast<int>(std::min(ms, kPumpSliceMs)));
        return;
    }
    if (pumping)
        ms = std::min(ms, kPumpSliceMs);
    std::unique_lock<std::mutex> lock(g_queueLock);
    if (ms == INFINITE)
        g_queueCv.wait(lock, [&] { return g_wakeSeq != seenSeq; });
    else
        g_queueCv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return g_wakeSeq != seenSeq; });
}

// How many threads wait in MsgWaitForMultipleObjects: only then does a
// signalled object wake the message waits.
std::atomic<int> g_objectWaiters{0};

uint64_t WakeSeq()
{
    std::lock_guard<std::mutex> guard(g_queueLock);
    return g_wakeSeq;
}

HWND KeyTarget()
{
    HWND focus = GetFocus();
    return focus != nullptr ? focus : BackendOwner();
}

void DeliverKey(const backend::Event& e)
{
    if (e.vk <= 0 || e.vk > 0xFF)
        return;
    bool down = e.kind == backend::Event::KeyDown;
    int stateVk = e.sideVk != 0 ? e.sideVk : e.vk;
    bool wasDown = RecordKey(stateVk, down);
    HWND target = KeyTarget();
    if (target == nullptr)
        return;
    bool extended = false;
    int scan = e.scan;
    if (scan != 0)
        extended = (scan & 0x100) != 0;
    else
        scan = ScanCodeForKey(stateVk, &extended);
    bool alt = IsKeyDown(VK_MENU);
    bool sys = alt || e.vk == VK_F10 || e.vk == VK_MENU;
    // Ctrl with Alt is a plain key combination, not a system key.
    if (IsKeyDown(VK_CONTROL) && e.vk != VK_F10 && e.vk != VK_MENU)
        sys = false;
    DWORD lp = 1u | (static_cast<DWORD>(scan & 0xFF) << 16);
    if (extended)
        lp |= 1u << 24;
    if (alt)
        lp |= 1u << 29;
    if (wasDown || !down)
        lp |= 1u << 30;
    if (!down)
        lp |= 1u << 31;
    UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    if (down) {
        std::lock_guard<std::mutex> guard(g_queueLock);
        if (g_typed.size() >= kTypedLimit)
            g_typed.pop_front();
        g_typed.push_back({target, static_cast<WPARAM>(e.vk), static_cast<LPARAM>(static_cast<LONG>(lp)), CharForKey(e.vk)});
    }
    PostInternal(target, message, static_cast<WPARAM>(e.vk), static_cast<LPARAM>(static_cast<LONG>(lp)));
}

void DeliverMouseMove(HWND owner, const backend::Event& e)
{
    RECT client;
    if (owner == nullptr || !ClientOnScreen(owner, client))
        return;
    RecordPointer(client.left + e.x, client.top + e.y);
    HWND target = GetCapture() ? GetCapture() : owner;
    POINT p = {client.left + e.x, client.top + e.y};
    ScreenToClient(target, &p);
    WPARAM mk = MouseKeyFlags();
    {
        // Moves coalesce, as the system keeps only the latest one waiting.
        std::lock_guard<std::mutex> guard(g_queueLock);
        if (!g_queue.empty() && g_queue.back().message == WM_MOUSEMOVE && g_queue.back().hwnd == target) {
            MSG& m = g_queue.back();
            m.wParam = mk;
            m.lParam = PackPoint(p.x, p.y);
            m.time = GetTickCount();
            m.pt = {client.left + e.x, client.top + e.y};
            return;
        }
    }
    PostInternal(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    PostInternal(target, WM_MOUSEMOVE, mk, PackPoint(p.x, p.y));
}

void DeliverMouseButton(HWND owner, const backend::Event& e)
{
    static const int kVk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    static const UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const UINT kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static const UINT kDouble[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    if (e.button < 0 || e.button > 2)
        return;
    bool down = e.kind == backend::Event::MouseDown;
    RECT client;
    bool placed = owner != nullptr && ClientOnScreen(owner, client);
    if (placed)
        RecordPointer(client.left + e.x, client.top + e.y);
    RecordKey(kVk[e.button], down);
    if (!placed)
        return;
    HWND target = GetCapture() ? GetCapture() : owner;
    POINT p = {client.left + e.x, client.top + e.y};
    ScreenToClient(target, &p);
    UINT message = down ? kDown[e.button] : kUp[e.button];
    if (down) {
        DWORD now = GetTickCount();
        const bool classTakesDoubles = (ClassStyleOf(target) & CS_DBLCLKS) != 0;
        {
            // The click lock is never held while the queue lock is taken.
            std::lock_guard<std::mutex> guard(g_clickLock);
            LastPress& last = g_lastPress;
            // A second press of the same button inside the double-click time
            // and the 4 x 4 px rectangle centred on the first is a double
            // click; the press after a double click starts over.
            bool isDouble = classTakesDoubles && last.hwnd == target && last.button == e.button &&
                            !last.wasDouble && now - last.time < GetDoubleClickTime() &&
                            std::abs(p.x - last.x) <= 2 && std::abs(p.y - last.y) <= 2;
            if (isDouble) {
                message = kDouble[e.button];
                last.wasDouble = true;
            } else {
                last = {target, e.button, now, p.x, p.y, false};
            }
        }
        PostInternal(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, message));
    }
    PostInternal(target, message, MouseKeyFlags(), PackPoint(p.x, p.y));
}

} // namespace

void SetMessagePumpThread()
{
    g_pumpThread.store(std::this_thread::get_id());
}

void FlushMessageQueue()
{
    {
        std::lock_guard<std::mutex> guard(g_queueLock);
        g_queue.clear();
        g_typed.clear();
        g_quitPending = false;
        g_quitCode = 0;
    }
    // Apart from the queue lock: the click lock is never held with it.
    std::lock_guard<std::mutex> clicks(g_clickLock);
    g_lastPress = LastPress();
}

void DropQueuedMessages(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(g_queueLock);
    g_queue.erase(std::remove_if(g_queue.begin(), g_queue.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                  g_queue.end());
}

void NoteObjectSignalled()
{
    if (g_objectWaiters.load() > 0)
        WakeMessageWait();
}

void WakeMessageWait()
{
    {
        std::lock_guard<std::mutex> guard(g_queueLock);
        ++g_wakeSeq;
    }
    g_queueCv.notify_all();
    backend::WakeEventWait();
}

void ActivateApp(HWND hwnd, bool active, bool force)
{
    {
        std::lock_guard<std::mutex> guard(g_queueLock);
        if (!force && g_appActive == active)
            return;
        g_appActive = active;
    }
    if (hwnd == nullptr)
        return;
    PostInternal(hwnd, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
    PostInternal(hwnd, WM_ACTIVATE, MAKEWPARAM(active ? WA_ACTIVE : WA_INACTIVE, 0), 0);
    PostInternal(hwnd, active ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
}

void DeliverBackendEvent(const backend::Event& e)
{
    HWND owner = BackendOwner();
    switch (e.kind) {
    case backend::Event::Quit:
    case backend::Event::Close:
        // The program asks the player, as when its window is closed.
        if (owner != nullptr)
            PostInternal(owner, WM_CLOSE, 0, 0);
        else if (e.kind == backend::Event::Quit)
            PostQuitMessage(0);
        break;
    case backend::Event::KeyDown:
    case backend::Event::KeyUp:
        DeliverKey(e);
        break;
    case backend::Event::MouseMove:
        DeliverMouseMove(owner, e);
        break;
    case backend::Event::MouseDown:
    case backend::Event::MouseUp:
        DeliverMouseButton(owner, e);
        break;
    case backend::Event::MouseWheel:
        if (owner != nullptr) {
            POINT p = CursorNow();
            WPARAM w = MAKEWPARAM(static_cast<WORD>(MouseKeyFlags()),
                                  static_cast<WORD>(static_cast<SHORT>(e.y * WHEEL_DELTA)));
            PostInternal(owner, WM_MOUSEWHEEL, w, PackPoint(p.x, p.y));
        }
        break;
    case backend::Event::FocusGained:
        if (owner != nullptr) {
            SetAppFocus(owner);
            ActivateApp(owner, true);
        }
        break;
    case backend::Event::FocusLost:
        if (owner != nullptr) {
            ActivateApp(owner, false);
            SetAppFocus(nullptr);
        }
        break;
    case backend::Event::Shown:
    case backend::Event::Exposed:
        if (owner != nullptr)
            InvalidateRect(owner, nullptr, FALSE);
        break;
    case backend::Event::Moved: {
        RECT before;
        if (owner != nullptr && ClientOnScreen(owner, before) && (before.left != e.x || before.top != e.y)) {
            NoteClientMoved(owner, e.x, e.y);
            PostInternal(owner, WM_MOVE, 0, PackPoint(e.x, e.y));
        }
        break;
    }
    case backend::Event::Resized: {
        RECT before;
        if (owner != nullptr && ClientOnScreen(owner, before) &&
            (before.right - before.left != e.x || before.bottom - before.top != e.y)) {
            NoteClientResized(owner, e.x, e.y);
            PostInternal(owner, WM_SIZE, SIZE_RESTORED, PackPoint(e.x, e.y));
            InvalidateRect(owner, nullptr, TRUE);
        }
        break;
    }
    case backend::Event::Hidden:
    case backend::Event::TextInput: // TranslateMessage makes the characters
    case backend::Event::None:
        break;
    }
}

} // namespace platform

using namespace platform;

UINT RegisterWindowMessageA(LPCSTR name)
{
    if (name == nullptr || name[0] == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Guarded by its own lock: registered ids live for the whole run.
    static std::mutex lock;
    static auto* ids = new std::map<std::string, UINT>;
    static UINT next = 0xC000;
    std::string key = name;
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::lock_guard<std::mutex> guard(lock);
    auto it = ids->find(key);
    if (it != ids->end())
        return it->second;
    if (next > 0xFFFF) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    UINT id = next++;
    (*ids)[key] = id;
    return id;
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (msg == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hwnd != nullptr && hwnd != reinterpret_cast<HWND>(static_cast<intptr_t>(-1)) && !IsLiveWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (OnPumpThread())
        backend::PumpEvents();
    bool remove = (removeFlags & PM_REMOVE) != 0;
    {
        std::lock_guard<std::mutex> guard(g_queueLock);
        for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
            if (!Matches(*it, hwnd, filterMin, filterMax))
                continue;
            *msg = *it;
            if (remove)
                g_queue.erase(it);
            t_lastMessageTime = msg->time;
            t_lastMessagePos = msg->pt;
            return TRUE;
        }
        if (g_quitPending && (hwnd == nullptr || hwnd == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) && InRange(WM_QUIT, filterMin, filterMax)) {
            *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(static_cast<intptr_t>(g_quitCode)), 0, GetTickCount(), {0, 0}};
            if (remove)
                g_quitPending = false;
            t_lastMessageTime = msg->time;
            return TRUE;
        }
    }
    // A paint is made when nothing else waits, once per invalidation.
    HWND target = nullptr;
    if (InRange(WM_PAINT, filterMin, filterMax) && hwnd != reinterpret_cast<HWND>(static_cast<intptr_t>(-1)) &&
        TakePendingPaint(hwnd, target, remove)) {
        *msg = MSG{target, WM_PAINT, 0, 0, GetTickCount(), CursorNow()};
        t_lastMessageTime = msg->time;
        t_lastMessagePos = msg->pt;
        return TRUE;
    }
    return FALSE;
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (msg == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (hwnd != nullptr && hwnd != reinterpret_cast<HWND>(static_cast<intptr_t>(-1)) && !IsLiveWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    for (;;) {
        uint64_t seen = WakeSeq();
        if (PeekMessageA(msg, hwnd, filterMin, filterMax, PM_REMOVE))
            return msg->message == WM_QUIT ? 0 : 1;
        if (hwnd != nullptr && hwnd != reinterpret_cast<HWND>(static_cast<intptr_t>(-1)) && !IsLiveWindow(hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return -1;
        }
        WaitForMore(seen);
    }
}

BOOL WaitMessage()
{
    MSG m;
    for (;;) {
        uint64_t seen = WakeSeq();
        if (PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE))
            return TRUE;
        WaitForMore(seen);
    }
}

DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* handles, BOOL waitAll, DWORD ms, DWORD)
{
    if (waitAll || (nCount > 0 && handles == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    g_objectWaiters.fetch_add(1);
    const auto start = std::chrono::steady_clock::now();
    DWORD result = WAIT_TIMEOUT;
    for (;;) {
        // The sequence is read before looking, so that a wake in between is
        // not lost.
        const uint64_t seen = WakeSeq();
        DWORD signalled = WAIT_TIMEOUT;
        for (DWORD i = 0; i < nCount && signalled == WAIT_TIMEOUT; ++i) {
            const DWORD answer = WaitForSingleObject(handles[i], 0);
            if (answer == WAIT_OBJECT_0 || answer == WAIT_ABANDONED)
                signalled = answer + i;
            else if (answer == WAIT_FAILED)
                signalled = WAIT_FAILED;
        }
        if (signalled != WAIT_TIMEOUT) {
            result = signalled;
            break;
        }
        MSG m;
        if (PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
            result = WAIT_OBJECT_0 + nCount;
            break;
        }
        DWORD left = INFINITE;
        if (ms != INFINITE) {
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count();
            if (spent >= static_cast<long long>(ms))
                break;
            left = ms - static_cast<DWORD>(spent);
        }
        WaitForMore(seen, left);
    }
    g_objectWaiters.fetch_sub(1);
    return result;
}

BOOL TranslateMessage(const MSG* msg)
{
    if (msg == nullptr)
        return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return (msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP) ? TRUE : FALSE;
    int c = -1;
    {
        std::lock_guard<std::mutex> guard(g_queueLock);
        auto it = std::find_if(g_typed.begin(), g_typed.end(), [&](const TypedKey& t) {
            return t.hwnd == msg->hwnd && t.vk == msg->wParam && t.lParam == msg->lParam;
        });
        if (it != g_typed.end()) {
            c = it->character;
            g_typed.erase(g_typed.begin(), it + 1); // older ones were never translated
        }
    }
    if (c < 0) // a key the program posted itself: the state now
        c = CharForKey(static_cast<int>(msg->wParam));
    if (c != 0) {
        // The character is read next, before anything posted after the key.
        PostInternal(msg->hwnd, msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(c),
                     msg->lParam, true);
    }
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (msg == nullptr || msg->hwnd == nullptr)
        return 0;
    t_lastMessageTime = msg->time;
    t_lastMessagePos = msg->pt;
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc = WindowProcOf(hwnd);
    if (proc == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return proc(hwnd, message, wParam, lParam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd != nullptr && !IsLiveWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> guard(g_queueLock);
        if (g_queue.size() >= kQueueLimit) {
            SetLastError(kErrorNotEnoughQuota);
            return FALSE;
        }
    }
    PostInternal(hwnd, message, wParam, lParam);
    return TRUE;
}

BOOL PostThreadMessageA(DWORD, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostMessageA(nullptr, message, wParam, lParam);
}

void PostQuitMessage(int exitCode)
{
    {
        std::lock_guard<std::mutex> guard(g_queueLock);
        g_quitPending = true;
        g_quitCode = exitCode;
    }
    WakeMessageWait();
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    platform::g_defaultProcessed.fetch_add(1, std::memory_order_relaxed);
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessageA(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 closes, as the system menu would.
        if (wParam == static_cast<WPARAM>(VK_F4) && (lParam & (1 << 29)) != 0)
            PostInternal(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_SETCURSOR:
        if (LOWORD(static_cast<DWORD_PTR>(lParam)) == HTCLIENT) {
            HCURSOR cursor = nullptr;
            {
                std::lock_guard<std::recursive_mutex> guard(WindowLock());
                if (HWND__* w = LiveWindowLocked(hwnd))
                    cursor = w->classCursor;
            }
            if (cursor != nullptr)
                SetCursor(cursor);
            return TRUE;
        }
        return FALSE;
    case WM_MOUSEACTIVATE:
        return 1; // MA_ACTIVATE
    default:
        return 0;
    }
}

LONG GetMessageTime()
{
    return static_cast<LONG>(t_lastMessageTime);
}

DWORD GetMessagePos()
{
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(t_lastMessagePos.x), static_cast<WORD>(t_lastMessagePos.y)));
}

namespace testhooks {

uint64_t DefaultProcessingCount() { return platform::g_defaultProcessed.load(); }

} // namespace testhooks
