// Window classes, windows and their geometry, painting state, focus.
// The message queue and the backend's events are in Messages.cpp.
#include "win32/Window.h"

#include "backend/Backend.h"
#include "win32/Input.h"
#include "win32/WindowState.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace {

// Class names are compared without regard to case, so each key passes through here. The cast to
// unsigned char is needed because tolower is undefined for negative values, which a plain char may
// hold. A null pointer is replaced before it can reach the std::string constructor.
std::string Lower(const char* s)
{
    std::string out = s ? s : "";
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// What RegisterClassA keeps of a class. name holds the spelling as registered, while the map key
// is its lower-case form. CreateWindowExA copies the style, procedure and cursor into each window,
// so windows do not refer back to this record.
struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
};

// Guarded by WindowLock().
std::map<std::string, WindowClass>& Classes()
{
    // Allocated once and never deleted, so the map is not torn down by static destruction while
    // another thread may still use it at exit.
    static auto* classes = new std::map<std::string, WindowClass>;
    return *classes;
}

// Every window ever created, live or not. Records are never freed, so a
// destroyed window's handle is never handed out again and stays refused.
// Guarded by WindowLock().
std::vector<std::unique_ptr<HWND__>>& AllWindows()
{
    // The vector may reallocate as it grows, but it holds pointers, so the HWND__ records stay in
    // place and raw handles remain valid.
    static auto* windows = new std::vector<std::unique_ptr<HWND__>>;
    return *windows;
}

// Guarded by WindowLock().
HWND g_backendOwner = nullptr; // the window shown through the backend
HWND g_focus = nullptr;
HWND g_active = nullptr;
HWND g_foreground = nullptr;

// Gets the frame's thickness by growing an empty rectangle: a captioned style gives {-3, -22, 3,
// 3}, a bare pop-up {0, 0, 0, 0}. Sharing AdjustWindowRectEx keeps client geometry in step with
// the sizes callers compute through it.
RECT FrameOf(DWORD style, DWORD exStyle)
{
    RECT r = {0, 0, 0, 0};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    return r; // negative left/top, positive right/bottom
}

// Needs WindowLock() held. The frame offsets are subtracted, so the negative left and top move
// inward: a captioned window at {100, 100, 500, 400} has the client area {103, 122, 497, 397}. The
// max calls keep a window smaller than its frame at a client size of 0 rather than a negative one.
RECT ClientOnScreenLocked(const HWND__* w)
{
    RECT f = FrameOf(w->style, w->exStyle);
    RECT c;
    c.left = w->rect.left - f.left;
    c.top = w->rect.top - f.top;
    c.right = std::max(c.left, w->rect.right - f.right);
    c.bottom = std::max(c.top, w->rect.bottom - f.bottom);
    return c;
}

// Only the addresses matter; the contents are never read here. LoadCursorA uses slots 1 to 31 and
// LoadIconA slots 40 to 47, so a cursor and an icon never share an address.
char g_tokens[64]; // addresses used as cursor and icon handles

} // namespace

// Recursive, so a thread that holds it may call a function that takes it again. The functions here
// let go of it before sending messages or calling the backend, since a window procedure can call
// back into them and change any window.
std::recursive_mutex& WindowLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// The caller must hold WindowLock(), and the pointer's state is only dependable while it stays
// held. The handle is compared with known records and not dereferenced first, so an arbitrary
// value is refused without reading through it. The search is linear over all records, dead ones
// included.
HWND__* LiveWindowLocked(HWND hwnd)
{
    if (hwnd == nullptr)
        return nullptr;
    for (auto& w : AllWindows())
        if (w.get() == hwnd)
            return w->alive ? w.get() : nullptr;
    return nullptr;
}

namespace {

// LiveWindowLocked, setting the error when the handle names no live window.
HWND__* LiveWindowOrError(HWND hwnd)
{
    HWND__* w = LiveWindowLocked(hwnd);
    if (w == nullptr)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

// LiveWindowLocked for a call whose other arguments must fit too: null,
// with the error set, when the window or the arguments are wrong.
HWND__* LiveWindowWith(HWND hwnd, bool argumentsFit)
{
    HWND__* w = LiveWindowLocked(hwnd);
    if (w == nullptr || !argumentsFit) {
        // The window is judged first: a dead handle reports the handle error even when the other
        // arguments are wrong as well.
        SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return w;
}

} // namespace

bool IsLiveWindow(HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    return LiveWindowLocked(hwnd) != nullptr;
}

// Returns null for a dead or unknown window. The value is a copy taken under the lock, so the
// caller can invoke the procedure after the lock is released.
WNDPROC WindowProcOf(HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    HWND__* w = LiveWindowLocked(hwnd);
    return w ? w->proc : nullptr;
}

UINT ClassStyleOf(HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    HWND__* w = LiveWindowLocked(hwnd);
    return w ? w->classStyle : 0;
}

HWND BackendOwner()
{
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    return g_backendOwner;
}

bool ClientOnScreen(HWND hwnd, RECT& client)
{
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    HWND__* w = LiveWindowLocked(hwnd);
    if (w == nullptr)
        return false;
    client = ClientOnScreenLocked(w);
    return true;
}

// Sets focus, active and foreground together without checking the handle or sending any message;
// SetFocus and SetActiveWindow are the routes that check the window.
void SetAppFocus(HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    g_focus = g_active = g_foreground = hwnd;
}

// Picks the first match in creation order; a null filter accepts any window. With clear false it
// only peeks, so the same window is found again next time. The update rectangle is left alone in
// both cases, because BeginPaint still has to read it. out is untouched when the answer is false.
bool TakePendingPaint(HWND filter, HWND& out, bool clear)
{
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    for (auto& w : AllWindows()) {
        if (!w->alive || !w->paintPending)
            continue;
        if (filter != nullptr && filter != w.get())
            continue;
        if (clear)
            w->paintPending = false;
        out = w.get();
        return true;
    }
    return false;
}

// Takes the new client origin and shifts the whole window rectangle by the difference: a client
// area at (103, 122) reported at (203, 222) moves every edge by 100. It sends no message and does
// not call the backend, unlike SetWindowPos.
void NoteClientMoved(HWND hwnd, int clientX, int clientY)
{
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    HWND__* w = LiveWindowLocked(hwnd);
    if (w == nullptr)
        return;
    RECT c = ClientOnScreenLocked(w);
    int dx = clientX - c.left;
    int dy = clientY - c.top;
    w->rect.left += dx;
    w->rect.right += dx;
    w->rect.top += dy;
    w->rect.bottom += dy;
}

void NoteClientResized(HWND hwnd, int width, int height)
{
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    HWND__* w = LiveWindowLocked(hwnd);
    if (w == nullptr)
        return;
    RECT c = ClientOnScreenLocked(w);
    // Only the right and bottom edges move, by the change in client size, so the origin and frame
    // stay. With a client width of 634, a report of 800 adds 166 to the right edge.
    w->rect.right += width - (c.right - c.left);
    w->rect.bottom += height - (c.bottom - c.top);
}

void ResetWindowsForTests()
{
    // Handles are collected first and destroyed outside the lock, because DestroyWindow sends
    // messages whose handlers may add windows and so upset a loop over the vector. A child already
    // destroyed with its parent is simply refused when its turn comes.
    std::vector<HWND> live;
    {
        std::lock_guard<std::recursive_mutex> guard(WindowLock());
        for (auto& w : AllWindows())
            if (w->alive)
                live.push_back(w.get());
    }
    for (HWND h : live)
        DestroyWindow(h);
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    Classes().clear();
}

} // namespace platform

using namespace platform;

// ---- Classes --------------------------------------------------------------------

ATOM RegisterClassA(const WNDCLASSA* wc)
{
    // Name and procedure are both required: the name is the key for later lookups, and every
    // message to a window of the class goes to the procedure.
    if (wc == nullptr || wc->lpszClassName == nullptr || wc->lpszClassName[0] == '\0' ||
        wc->lpfnWndProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    std::string key = Lower(wc->lpszClassName);
    if (Classes().count(key) != 0) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    WindowClass c;
    c.name = wc->lpszClassName;
    c.style = wc->style;
    c.proc = wc->lpfnWndProc;
    c.instance = wc->hInstance;
    c.icon = wc->hIcon;
    c.cursor = wc->hCursor;
    c.background = wc->hbrBackground;
    Classes()[key] = c;
    // Atoms of registered classes live in 0xC000..0xFFFF.
    static ATOM next = 0xC000;
    // The counter stops at 0xFFFF instead of wrapping to 0, which would read as failure. The atom
    // is not stored with the class; lookups here go by name.
    ATOM atom = next;
    if (next < 0xFFFF)
        ++next;
    return atom;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    std::string key = Lower(className);
    auto it = Classes().find(key);
    if (it == Classes().end()) {
        SetLastError(ERROR_FILE_NOT_FOUND); // ERROR_CLASS_DOES_NOT_EXIST's role
        return FALSE;
    }
    // Only live windows block the removal; records of destroyed windows stay in the list but are
    // skipped. Both names are lowered, since the window keeps the registered spelling.
    for (auto& w : AllWindows())
        if (w->alive && Lower(w->className.c_str()) == key) {
            SetLastError(ERROR_ACCESS_DENIED); // windows of the class still exist
            return FALSE;
        }
    Classes().erase(it);
    return TRUE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, LPWNDCLASSA wc)
{
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    auto it = Classes().find(Lower(className));
    if (it == Classes().end() || wc == nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    std::memset(wc, 0, sizeof(*wc));
    wc->style = it->second.style;
    wc->lpfnWndProc = it->second.proc;
    wc->hInstance = it->second.instance;
    wc->hIcon = it->second.icon;
    wc->hCursor = it->second.cursor;
    wc->hbrBackground = it->second.background;
    // Hands back the caller's own pointer, so the name lasts as long as the caller's string and
    // not as long as the registration.
    wc->lpszClassName = className;
    return TRUE;
}

// ---- Windows ----------------------------------------------------------------------

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    // Built outside the list and added only once filled in, so a failed lookup below frees the
    // record and other threads never see a half-made window.
    auto w = std::make_unique<HWND__>();
    {
        std::lock_guard<std::recursive_mutex> guard(WindowLock());
        auto it = Classes().find(Lower(className));
        if (it == Classes().end()) {
            SetLastError(ERROR_FILE_NOT_FOUND); // no such class
            return nullptr;
        }
        if (parent != nullptr && LiveWindowLocked(parent) == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        w->className = it->second.name;
        w->classStyle = it->second.style;
        w->proc = it->second.proc;
        w->classCursor = it->second.cursor;
    }
    // A default width sets the height as well, whatever was passed for it. This comes before the
    // position because centring needs the final size: on a 1920 by 1080 desktop the default lands
    // at (640, 300). A default x likewise sets y.
    if (width == CW_USEDEFAULT) {
        width = 640;
        height = 480;
    }
    if (x == CW_USEDEFAULT) {
        backend::DesktopInfo d = backend::GetDesktop();
        x = std::max(0, (d.width - width) / 2);
        y = std::max(0, (d.height - height) / 2);
    }
    w->title = windowName ? windowName : "";
    // If the bit were kept here, the style would claim visibility while the visible flag was still
    // unset. The creation struct below still carries the style as the caller gave it.
    w->style = style & ~WS_VISIBLE; // ShowWindow below makes it visible
    w->exStyle = exStyle;
    w->instance = instance;
    w->parent = parent;
    w->rect = {x, y, x + std::max(0, width), y + std::max(0, height)};
    w->alive = true;
    // Taken before the move below empties w. The record itself does not move, so this stays the
    // window's handle.
    HWND hwnd = w.get();
    {
        std::lock_guard<std::recursive_mutex> guard(WindowLock());
        AllWindows().push_back(std::move(w));
    }
    SetMessagePumpThread();

    // Position and size are the resolved ones, after the defaults were replaced. The struct lives
    // on this stack frame, so a window procedure must not keep the pointer beyond the message.
    CREATESTRUCTA cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cy = height;
    cs.cx = width;
    cs.y = y;
    cs.x = x;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // A zero answer to WM_NCCREATE stops creation before WM_CREATE is sent; -1 from WM_CREATE also
    // stops it. The handler may already have destroyed the window, hence the check before
    // destroying it here. The error is set last, as the destruction could overwrite it.
    if (!SendMessageA(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
        SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (IsLiveWindow(hwnd))
            DestroyWindow(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Creation can be accepted by a handler that also destroyed the window. The handle is checked
    // again at later steps for the same reason.
    if (!IsLiveWindow(hwnd))
        return nullptr;
    RECT client;
    ClientOnScreen(hwnd, client);
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(static_cast<WORD>(client.right - client.left), static_cast<WORD>(client.bottom - client.top)));
    // Coordinates are cut to 16 bits, yet negative ones survive: a client left of -5 travels as
    // 0xFFFB and GET_X_LPARAM turns it back into -5.
    SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(client.left), static_cast<WORD>(client.top)));
    if ((style & WS_VISIBLE) != 0 && IsLiveWindow(hwnd))
        ShowWindow(hwnd, SW_SHOW);
    return IsLiveWindow(hwnd) ? hwnd : nullptr;
}

HWND CreateWindowA(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                   HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    return CreateWindowExA(0, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}

// Runs in stages, with the lock released between them: mark the window, close the backend's
// window, send WM_DESTROY, destroy the children, send WM_NCDESTROY, then mark the record dead. The
// window stays live until that last step, so its handlers can still use the handle.
BOOL DestroyWindow(HWND hwnd)
{
    bool closeBackend = false;
    {
        std::lock_guard<std::recursive_mutex> guard(WindowLock());
        HWND__* w = LiveWindowLocked(hwnd);
        // The destroying flag refuses a second call made from within a WM_DESTROY or WM_NCDESTROY
        // handler, which would otherwise recurse.
        if (w == nullptr || w->destroying) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        w->destroying = true;
        w->visible = false;
        if (g_backendOwner == hwnd) {
            // With no owner left, the next top-level window to be shown takes over and opens the
            // backend's window anew.
            g_backendOwner = nullptr;
            closeBackend = true;
        }
    }
    if (closeBackend)
        backend::CloseWindow();
    // Children go first, as the system destroys them with their parent.
    std::vector<HWND> children;
    {
        std::lock_guard<std::recursive_mutex> guard(WindowLock());
        for (auto& c : AllWindows())
            if (c->alive && c->parent == hwnd)
                children.push_back(c.get());
    }
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    for (HWND c : children)
        if (IsLiveWindow(c))
            DestroyWindow(c);
    SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
    {
        std::lock_guard<std::recursive_mutex> guard(WindowLock());
        // From here on the handle is refused. The focus, active and foreground handles are cleared
        // without messages, so that none of them names a dead window.
        if (HWND__* w = LiveWindowLocked(hwnd))
            w->alive = false;
        if (g_focus == hwnd)
            g_focus = nullptr;
        if (g_active == hwnd)
            g_active = nullptr;
        if (g_foreground == hwnd)
            g_foreground = nullptr;
    }
    if (GetCapture() == hwnd)
        ReleaseCapture();
    // Comes last so that messages queued by the handlers during destruction are dropped as well.
    DropQueuedMessages(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    return IsLiveWindow(hwnd) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    HWND__* w = LiveWindowLocked(hwnd);
    return (w && w->visible) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    HWND__* w = LiveWindowLocked(hwnd);
    return (w && w->minimized) ? TRUE : FALSE;
}

// State changes under the lock, and what the later steps need is copied into locals, because the
// backend calls and messages run without the lock. Returns whether the window was visible before,
// so FALSE also comes back when a hidden window is shown successfully.
BOOL ShowWindow(HWND hwnd, int command)
{
    bool wasVisible;
    bool show = command != SW_HIDE;
    bool minimize = command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_SHOWMINNOACTIVE;
    bool firstShow = false;
    bool openBackend = false;
    bool isOwner = false;
    std::string title;
    RECT client{};
    {
        std::lock_guard<std::recursive_mutex> guard(WindowLock());
        HWND__* w = LiveWindowOrError(hwnd);
        if (w == nullptr)
            return FALSE;
        wasVisible = w->visible;
        w->visible = show;
        // Any show command other than the three minimising ones clears the minimised state, so
        // SW_SHOW also restores.
        w->minimized = show && minimize;
        if (show) {
            w->style |= WS_VISIBLE;
            if (!w->shownOnce) {
                w->shownOnce = true;
                firstShow = true;
            }
            // The first top-level window shown gets the backend's window.
            if (g_backendOwner == nullptr && (w->style & WS_CHILD) == 0) {
                g_backendOwner = hwnd;
                openBackend = true;
            }
        } else {
            w->style &= ~WS_VISIBLE;
        }
        // Evaluated after ownership may just have been taken, so a window that opens the backend's
        // window also gets the minimise call below.
        isOwner = g_backendOwner == hwnd;
        title = w->title;
        client = ClientOnScreenLocked(w);
        // Only the change from hidden to visible makes the whole client area due for painting;
        // showing a visible window again adds no repaint.
        if (show && !wasVisible) {
            w->updateRect = {0, 0, client.right - client.left, client.bottom - client.top};
            w->paintPending = true;
        }
    }
    if (openBackend) {
        // The sink is set before the window opens, so events raised by the opening already have a
        // receiver. The backend gets the client area and not the window rectangle, since the frame
        // exists only in the geometry kept here.
        backend::Start();
        backend::SetEventSink(&DeliverBackendEvent);
        backend::OpenWindow(title.c_str(), client.left, client.top, client.right - client.left,
                            client.bottom - client.top, false);
    } else if (isOwner) {
        backend::ShowWindow(show);
    }
    if (isOwner && show)
        backend::MinimizeWindow(minimize);
    if (show != wasVisible)
        SendMessageA(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    // Activation is tied to the first show; the three no-activate commands skip it. Focus is
    // recorded before ActivateApp runs, so code reached from there already sees this window as
    // focused.
    if (firstShow && command != SW_SHOWNOACTIVATE && command != SW_SHOWNA && command != SW_SHOWMINNOACTIVE) {
        SetAppFocus(hwnd);
        ActivateApp(hwnd, true, true);
    }
    WakeMessageWait();
    return wasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd)
{
    bool paint = false;
    {
        std::lock_guard<std::recursive_mutex> guard(WindowLock());
        HWND__* w = LiveWindowOrError(hwnd);
        if (w == nullptr)
            return FALSE;
        if (w->paintPending) {
            // Cleared before WM_PAINT is sent, so the message loop does not deliver the same paint
            // again. An invalidation made inside the handler sets the flag anew and is kept. The
            // update rectangle remains for BeginPaint.
            w->paintPending = false;
            paint = true;
        }
    }
    if (paint)
        SendMessageA(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    RECT before{}, after{};
    bool isOwner;
    {
        std::lock_guard<std::recursive_mutex> guard(WindowLock());
        HWND__* w = LiveWindowOrError(hwnd);
        if (w == nullptr)
            return FALSE;
        // The client area is compared before and after, so a call that changes nothing sends no
        // messages and leaves the backend alone.
        before = ClientOnScreenLocked(w);
        if ((flags & SWP_NOMOVE) == 0) {
            LONG width = w->rect.right - w->rect.left;
            LONG height = w->rect.bottom - w->rect.top;
            w->rect = {x, y, x + width, y + height};
        }
        // Sizing follows moving because it builds on the new origin: {10, 10, 110, 60} moved to
        // (50, 50) and sized 200 by 100 becomes {50, 50, 150, 100} and then {50, 50, 250, 150}.
        if ((flags & SWP_NOSIZE) == 0) {
            w->rect.right = w->rect.left + std::max(0, cx);
            w->rect.bottom = w->rect.top + std::max(0, cy);
        }
        // No stacking order is kept; only the two topmost markers have an effect, as a style bit.
        // Other values of insertAfter are ignored.
        if ((flags & SWP_NOZORDER) == 0) {
            if (insertAfter == HWND_TOPMOST)
                w->exStyle |= WS_EX_TOPMOST;
            else if (insertAfter == HWND_NOTOPMOST)
                w->exStyle &= ~WS_EX_TOPMOST;
        }
        after = ClientOnScreenLocked(w);
        isOwner = g_backendOwner == hwnd;
        if ((after.right - after.left != before.right - before.left ||
             after.bottom - after.top != before.bottom - before.top) &&
            (flags & SWP_NOREDRAW) == 0) {
            w->updateRect = {0, 0, after.right - after.left, after.bottom - after.top};
            w->paintPending = true;
        }
    }
    if (isOwner && (after.left != before.left || after.top != before.top || after.right != before.right ||
                    after.bottom != before.bottom))
        backend::MoveWindow(after.left, after.top, after.right - after.left, after.bottom - after.top);
    if (after.left != before.left || after.top != before.top)
        SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(after.left), static_cast<WORD>(after.top)));
    if (after.right - after.left != before.right - before.left || after.bottom - after.top != before.bottom - before.top)
        SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED,
                     MAKELPARAM(static_cast<WORD>(after.right - after.left), static_cast<WORD>(after.bottom - after.top)));
    // Showing wins when both flags are given. The call goes through ShowWindow, so visibility,
    // painting and messages follow the same path as a direct call.
    if ((flags & SWP_SHOWWINDOW) != 0)
        ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    else if ((flags & SWP_HIDEWINDOW) != 0)
        ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    // The null insertAfter has no effect because SWP_NOZORDER is set.
    if (!SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW)))
        return FALSE;
    // SetWindowPos asks for a repaint only when the size changes, so this call is what repaints
    // after a pure move.
    if (repaint)
        InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

// Turns a client rectangle into a window rectangle, in place. The menu flag and extended style are
// ignored, so neither adds any space. WS_CAPTION is made of more than one bit, so it is compared
// as a whole; a style with just the border bit must take the thin-frame branch.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD)
{
    if (rect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A fixed frame: the caption bar with its frame is 22 px on top, the frame
    // 3 px elsewhere. A bare pop-up has none.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        rect->left -= 3;
        rect->right += 3;
        rect->bottom += 3;
        rect->top -= 22;
    } else if ((style & (WS_THICKFRAME | WS_BORDER | WS_DLGFRAME)) != 0) {
        rect->left -= 3;
        rect->right += 3;
        rect->bottom += 3;
        rect->top -= 3;
    }
    return TRUE;
}

// Sends an extended style of 0, which makes no difference, as the call it forwards to ignores that
// argument.
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu)
{
    return AdjustWindowRectEx(rect, style, menu, 0);
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    HWND__* w = LiveWindowWith(hwnd, rect != nullptr);
    if (w == nullptr)
        return FALSE;
    *rect = w->rect;
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    HWND__* w = LiveWindowWith(hwnd, rect != nullptr);
    if (w == nullptr)
        return FALSE;
    // The client rectangle starts at (0, 0) by definition, so only the size is taken: a captioned
    // 640 by 480 window answers {0, 0, 634, 455}.
    RECT c = ClientOnScreenLocked(w);
    *rect = {0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point)
{
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    HWND__* w = LiveWindowWith(hwnd, point != nullptr);
    if (w == nullptr)
        return FALSE;
    RECT c = ClientOnScreenLocked(w);
    // Adds the client origin, which lies inside the frame: in a captioned window at (100, 100),
    // client point (0, 0) is screen point (103, 122). ScreenToClient subtracts the same origin.
    point->x += c.left;
    point->y += c.top;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point)
{
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    HWND__* w = LiveWindowWith(hwnd, point != nullptr);
    if (w == nullptr)
        return FALSE;
    RECT c = ClientOnScreenLocked(w);
    point->x -= c.left;
    point->y -= c.top;
    return TRUE;
}

// A result of 0 may be a real value or a failure, and success does not reset the last error. A
// caller who must tell them apart has to clear the error first.
LONG GetWindowLongA(HWND hwnd, int index)
{
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    HWND__* w = LiveWindowOrError(hwnd);
    if (w == nullptr)
        return 0;
    switch (index) {
    case GWL_STYLE:
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->exStyle);
    case GWL_USERDATA:
        return w->userData;
    case GWL_ID:
        return 0;
    default:
        // Pointers do not fit in 32 bits here.
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

// Returns the previous value. Visibility is handed to ShowWindow after the lock is released, as
// that call sends messages.
LONG SetWindowLongA(HWND hwnd, int index, LONG value)
{
    bool visibilityChange = false;
    bool show = false;
    LONG old = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(WindowLock());
        HWND__* w = LiveWindowOrError(hwnd);
        if (w == nullptr)
            return 0;
        switch (index) {
        case GWL_STYLE:
            old = static_cast<LONG>(w->style);
            // The frame follows the style at once; the window rectangle stays.
            w->style = static_cast<DWORD>(value);
            show = (w->style & WS_VISIBLE) != 0;
            visibilityChange = show != w->visible;
            if (visibilityChange)
                w->style = show ? (w->style & ~WS_VISIBLE) : (w->style | WS_VISIBLE);
            break;
        case GWL_EXSTYLE:
            old = static_cast<LONG>(w->exStyle);
            w->exStyle = static_cast<DWORD>(value);
            break;
        case GWL_USERDATA:
            old = w->userData;
            w->userData = value;
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    }
    if (visibilityChange)
        ShowWindow(hwnd, show ? SW_SHOWNA : SW_HIDE);
    // The old value may itself be 0, so the error is reset to let callers tell success from
    // failure. It comes after ShowWindow, whose handlers may have set an error.
    SetLastError(ERROR_SUCCESS);
    return old;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    bool isOwner;
    std::string title = text ? text : "";
    {
        std::lock_guard<std::recursive_mutex> guard(WindowLock());
        HWND__* w = LiveWindowOrError(hwnd);
        if (w == nullptr)
            return FALSE;
        w->title = title;
        // Other windows only record the title; ShowWindow passes it on if such a window later
        // opens the backend's window.
        isOwner = g_backendOwner == hwnd;
    }
    if (isOwner)
        backend::SetWindowTitle(title.c_str());
    return TRUE;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size)
{
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    HWND__* w = LiveWindowWith(hwnd, buffer != nullptr && size > 0);
    if (w == nullptr)
        return 0;
    // One byte is reserved for the terminator: the title "Hello" with size 4 copies "Hel" and
    // returns 3. The size was checked to be above 0, so size - 1 cannot wrap to a huge size_t.
    size_t n = std::min(w->title.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, w->title.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

HWND GetForegroundWindow()
{
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    return g_foreground;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    // Null is refused here, because no live window matches it, whereas SetActiveWindow accepts
    // null and clears the active window.
    if (!IsLiveWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    SetActiveWindow(hwnd);
    return TRUE;
}

// Null is allowed and takes the focus away from every window. A null result means either that no
// window had the focus or that the handle was refused; only the latter sets an error.
HWND SetFocus(HWND hwnd)
{
    HWND old;
    {
        std::lock_guard<std::recursive_mutex> guard(WindowLock());
        if (hwnd != nullptr && LiveWindowLocked(hwnd) == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        old = g_focus;
        // Stored before the messages go out, so GetFocus called from the WM_KILLFOCUS handler
        // already answers the new window. The old window hears first, then the new one.
        g_focus = hwnd;
    }
    if (old != hwnd) {
        if (old != nullptr && IsLiveWindow(old))
            SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
        if (hwnd != nullptr)
            SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    return old;
}

HWND GetFocus()
{
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    return g_focus;
}

HWND GetActiveWindow()
{
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    return g_active;
}

HWND SetActiveWindow(HWND hwnd)
{
    HWND old;
    {
        std::lock_guard<std::recursive_mutex> guard(WindowLock());
        if (hwnd != nullptr && LiveWindowLocked(hwnd) == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        old = g_active;
        // Active and foreground always move together here, as one process's windows are all that
        // is tracked.
        g_active = g_foreground = hwnd;
    }
    // Focus follows a real change of the active window. Activating the window that is already
    // active leaves the focus where it is, even if another window holds it.
    if (old != hwnd && hwnd != nullptr)
        SetFocus(hwnd);
    return old;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    HWND__* w = LiveWindowLocked(hwnd);
    if (w == nullptr)
        return FALSE;
    // The answer is the state before the call: TRUE means the window was disabled, not that the
    // call succeeded.
    bool wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    return wasDisabled ? TRUE : FALSE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    {
        std::lock_guard<std::recursive_mutex> guard(WindowLock());
        // A null handle means every live window, and each gets the same client rectangle clipped
        // to its own size.
        std::vector<HWND__*> targets;
        if (hwnd == nullptr) {
            for (auto& w : AllWindows())
                if (w->alive)
                    targets.push_back(w.get());
        } else if (HWND__* w = LiveWindowLocked(hwnd)) {
            targets.push_back(w);
        } else {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        for (HWND__* w : targets) {
            RECT c = ClientOnScreenLocked(w);
            RECT whole = {0, 0, c.right - c.left, c.bottom - c.top};
            RECT r = rect ? *rect : whole;
            r.left = std::max(r.left, whole.left);
            r.top = std::max(r.top, whole.top);
            r.right = std::min(r.right, whole.right);
            r.bottom = std::min(r.bottom, whole.bottom);
            // A part wholly outside the client area adds nothing: neither the paint flag nor the
            // erase flag is set for that window.
            if (r.left >= r.right || r.top >= r.bottom)
                continue;
            RECT& u = w->updateRect;
            // An empty update rectangle is replaced, not merged: joining {0, 0, 0, 0} with {50,
            // 50, 60, 60} would give {0, 0, 60, 60}. Two real parts do merge into their bounding
            // box, so {0, 0, 10, 10} and {50, 50, 60, 60} repaint everything between them as well.
            if (u.left >= u.right || u.top >= u.bottom) {
                u = r;
            } else {
                u.left = std::min(u.left, r.left);
                u.top = std::min(u.top, r.top);
                u.right = std::max(u.right, r.right);
                u.bottom = std::max(u.bottom, r.bottom);
            }
            // Once asked for, erasing stays pending until a paint or validation clears it; a later
            // call with erase false does not cancel it.
            if (erase)
                w->eraseBackground = true;
            w->paintPending = true;
        }
    }
    // Wakes a thread waiting for messages, so that it notices the new pending paint.
    WakeMessageWait();
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    HWND__* w = LiveWindowOrError(hwnd);
    if (w == nullptr)
        return FALSE;
    // A partial validation changes nothing: with {0, 0, 100, 100} pending, validating {0, 0, 100,
    // 50} leaves all of it to be painted.
    RECT& u = w->updateRect;
    // The update region is kept as one rectangle: it is cleared when the
    // validated part covers it.
    if (rect == nullptr || (rect->left <= u.left && rect->top <= u.top && rect->right >= u.right &&
                            rect->bottom >= u.bottom)) {
        u = {0, 0, 0, 0};
        w->paintPending = false;
        w->eraseBackground = false;
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL)
{
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    HWND__* w = LiveWindowLocked(hwnd);
    if (w == nullptr)
        return FALSE;
    const RECT& u = w->updateRect;
    bool empty = u.left >= u.right || u.top >= u.bottom;
    // rect may be null when only the yes or no answer is wanted. Asking does not validate
    // anything, so the paint stays pending.
    if (rect != nullptr)
        *rect = empty ? RECT{0, 0, 0, 0} : u;
    return empty ? FALSE : TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint)
{
    bool erase = false;
    {
        std::lock_guard<std::recursive_mutex> guard(WindowLock());
        HWND__* w = LiveWindowWith(hwnd, paint != nullptr);
        if (w == nullptr)
            return nullptr;
        std::memset(paint, 0, sizeof(*paint));
        paint->rcPaint = w->updateRect;
        erase = w->eraseBackground;
        paint->fErase = erase ? FALSE : TRUE; // TRUE: the application must erase
        // Taking the rectangle validates the window before any drawing. Whatever is invalidated
        // from here on, even by the WM_ERASEBKGND handler below, counts toward the next paint.
        w->updateRect = {0, 0, 0, 0};
        w->paintPending = false;
        w->eraseBackground = false;
    }
    if (erase)
        paint->fErase = SendMessageA(hwnd, WM_ERASEBKGND, 0, 0) ? FALSE : TRUE;
    // Nothing draws through this context; it stays null.
    paint->hdc = nullptr;
    return nullptr;
}

BOOL EndPaint(HWND, const PAINTSTRUCT*)
{
    // Nothing is left to release, as BeginPaint has already validated the window and hands out no
    // device context.
    return TRUE;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    // Distinct, stable handles for the system cursors; the pointer's shape is
    // the system's own, so the handle only has to be told apart.
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    if (instance != nullptr || id > 0xFFFF) // a program resource
        return reinterpret_cast<HCURSOR>(&g_tokens[1]);
    // Within the range the slot is 2 plus the offset modulo 30: id 32512 gets slot 2 and id 32640,
    // offset 128, gets 2 + 8 = 10. Ids exactly 30 apart would share a handle.
    if (id < 32512 || id > 32651)
        return nullptr;
    return reinterpret_cast<HCURSOR>(&g_tokens[2 + (id - 32512) % 30]);
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    if (name == nullptr)
        return nullptr;
    // Every icon from a program resource gets the same handle, so two of them cannot be told
    // apart. A system id gets its own slot: 32512 maps to 41 and 32518 to 47.
    if (instance != nullptr || id > 0xFFFF)
        return reinterpret_cast<HICON>(&g_tokens[40]);
    if (id < 32512 || id > 32518)
        return nullptr;
    return reinterpret_cast<HICON>(&g_tokens[41 + (id - 32512)]);
}
