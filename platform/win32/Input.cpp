// Polled key and pointer state.
#include "win32/Input.h"

#include "backend/Backend.h"
#include "backend/TestHooks.h"
#include "win32/Window.h"
#include "win32/WindowState.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace platform {
namespace {

// State of one virtual key. pressedSinceQuery outlives the release and is cleared by
// GetAsyncKeyState; toggled flips on each change from up to down, for every key and not just the
// lock keys.
struct KeyState {
    bool down = false;
    bool pressedSinceQuery = false;
    bool toggled = false;
};

// The key and pointer state. The event pump (main thread) writes it, the
// frame's tick (timer thread) polls it: everything here is guarded by g_lock.
std::mutex g_lock;
// Indexed by virtual key. The generic modifiers have their own entries, derived from their left
// and right sides, so a write to one side must be followed by UpdateGenericLocked.
KeyState g_keys[256];
// The position as last recorded, which may lie outside the clip rectangle; GetCursorPos clamps
// what it hands out.
POINT g_pointer = {0, 0};
bool g_clipped = false;
RECT g_clip = {0, 0, 0, 0};
// The pointer can show while this is zero or more, so the starting value leaves it visible.
int g_showCount = 0;
HCURSOR g_cursor = nullptr;
bool g_cursorSet = false; // g_cursor holds a choice of the program
HWND g_capture = nullptr;

// Leaves g_pointer alone; ResetInputState clears that itself. The caller holds g_lock, except for
// g_initOnce, which runs during static initialization.
void InitialStateLocked()
{
    for (KeyState& k : g_keys)
        k = KeyState();
    // Num Lock starts switched on, so GetKeyState(VK_NUMLOCK) answers 1 before any key event.
    g_keys[VK_NUMLOCK].toggled = true;
    g_clipped = false;
    g_showCount = 0;
    g_cursorSet = false;
    g_cursor = nullptr;
    g_capture = nullptr;
}

// Must stay below the variables above: statics of one file are initialized in order, and this
// constructor writes to them.
struct InitOnce {
    InitOnce() { InitialStateLocked(); }
} g_initOnce;

HCURSOR CurrentCursorLocked()
{
    // A null g_cursor is ambiguous without the flag: before any SetCursor it means the arrow,
    // afterwards it means the program chose no pointer.
    return g_cursorSet ? g_cursor : LoadCursorA(nullptr, IDC_ARROW);
}

POINT ClampLocked(POINT p)
{
    if (g_clipped) {
        // Right and bottom are exclusive. The max keeps the bounds in order for an empty
        // rectangle, since std::clamp is undefined when they are reversed: with left and right
        // both 10 the upper bound is 10, not 9, and x is pinned to 10.
        p.x = std::clamp(p.x, g_clip.left, std::max(g_clip.left, g_clip.right - 1));
        p.y = std::clamp(p.y, g_clip.top, std::max(g_clip.top, g_clip.bottom - 1));
    }
    return p;
}

void PressLocked(int vk, bool down)
{
    KeyState& k = g_keys[vk];
    // Only a change from up to down counts as a press. In the sequence down, down, up, the
    // auto-repeated second down does not flip toggled again.
    if (down && !k.down) {
        k.pressedSinceQuery = true;
        k.toggled = !k.toggled;
    }
    k.down = down;
}

// The generic modifier follows its two sides.
void UpdateGenericLocked(int generic, int left, int right)
{
    // With both sides held, releasing one leaves the generic key down, and pressing the second
    // side is no new press of it.
    PressLocked(generic, g_keys[left].down || g_keys[right].down);
}

// A generic modifier is treated as its left side; any other key, including a right-hand modifier,
// comes back unchanged.
int SideOf(int vk)
{
    switch (vk) {
    case VK_SHIFT:
        return VK_LSHIFT;
    case VK_CONTROL:
        return VK_LCONTROL;
    case VK_MENU:
        return VK_LMENU;
    default:
        return vk;
    }
}

int GenericOf(int vk)
{
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return vk;
    }
}

void ApplyPointerVisibilityLocked()
{
    // Needs g_lock held and must follow every change to the count or cursor. The backend is called
    // under the lock, so it must not re-enter a function here that takes it.
    backend::ShowPointer(g_showCount >= 0 && CurrentCursorLocked() != nullptr);
}

// Set-1 scan codes by virtual key; 0x100 marks an extended key.
int ScanCodeOf(int vk)
{
    static const char kRow1[] = "1234567890";
    static const char kLetters[] = "QWERTYUIOPASDFGHJKLZXCVBNM";
    // Parallel to kLetters, in keyboard order. The codes jump between rows: P, at index 9, is
    // 0x19, while A, at index 10, is 0x1E.
    static const int kLetterScan[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20,
                                      0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
    // Digit keys equal their ASCII codes. Zero comes last in the row, so '1' gives 0x02 and '0'
    // gives 0x0B.
    for (int i = 0; kRow1[i]; ++i)
        if (vk == kRow1[i])
            return 0x02 + i;
    for (int i = 0; kLetters[i]; ++i)
        if (vk == kLetters[i])
            return kLetterScan[i];
    // Only F1 to F10 are contiguous, ending at 0x44; F11 and F12 have their own cases below.
    if (vk >= VK_F1 && vk <= VK_F10)
        return 0x3B + (vk - VK_F1);
    switch (vk) {
    case VK_ESCAPE: return 0x01;
    case VK_OEM_MINUS: return 0x0C;
    case VK_OEM_PLUS: return 0x0D;
    case VK_BACK: return 0x0E;
    case VK_TAB: return 0x0F;
    case VK_OEM_4: return 0x1A;
    case VK_OEM_6: return 0x1B;
    case VK_RETURN: return 0x1C;
    case VK_CONTROL:
    case VK_LCONTROL: return 0x1D;
    // Shares its low byte with the left key; only the 0x100 mark tells them apart.
    case VK_RCONTROL: return 0x11D;
    case VK_OEM_1: return 0x27;
    case VK_OEM_7: return 0x28;
    case VK_OEM_3: return 0x29;
    case VK_SHIFT:
    case VK_LSHIFT: return 0x2A;
    case VK_OEM_5: return 0x2B;
    case VK_OEM_COMMA: return 0x33;
    case VK_OEM_PERIOD: return 0x34;
    case VK_OEM_2: return 0x35;
    case VK_RSHIFT: return 0x36;
    case VK_MULTIPLY: return 0x37;
    case VK_MENU:
    case VK_LMENU: return 0x38;
    case VK_RMENU: return 0x138;
    case VK_SPACE: return 0x39;
    case VK_CAPITAL: return 0x3A;
    case VK_NUMLOCK: return 0x145;
    case VK_SCROLL: return 0x46;
    case VK_NUMPAD7: return 0x47;
    case VK_NUMPAD8: return 0x48;
    case VK_NUMPAD9: return 0x49;
    case VK_SUBTRACT: return 0x4A;
    case VK_NUMPAD4: return 0x4B;
    case VK_NUMPAD5: return 0x4C;
    case VK_CLEAR: return 0x4C;
    case VK_NUMPAD6: return 0x4D;
    case VK_ADD: return 0x4E;
    case VK_NUMPAD1: return 0x4F;
    case VK_NUMPAD2: return 0x50;
    case VK_NUMPAD3: return 0x51;
    case VK_NUMPAD0: return 0x52;
    case VK_DECIMAL: return 0x53;
    case VK_F11: return 0x57;
    case VK_F12: return 0x58;
    case VK_DIVIDE: return 0x135;
    case VK_SNAPSHOT: return 0x137;
    case VK_PAUSE: return 0x45;
    case VK_HOME: return 0x147;
    case VK_UP: return 0x148;
    case VK_PRIOR: return 0x149;
    case VK_LEFT: return 0x14B;
    case VK_RIGHT: return 0x14D;
    case VK_END: return 0x14F;
    case VK_DOWN: return 0x150;
    case VK_NEXT: return 0x151;
    case VK_INSERT: return 0x152;
    case VK_DELETE: return 0x153;
    case VK_LWIN: return 0x15B;
    case VK_RWIN: return 0x15C;
    case VK_APPS: return 0x15D;
    default: return 0;
    }
}

// The character of a key on the US layout, unshifted and shifted.
bool CharsOf(int vk, int& plain, int& shifted)
{
    // Indexed by digit value, so it starts with the shifted 0: '1' picks index 1, '!'.
    static const char kDigitsShifted[] = ")!@#$%^&*(";
    if (vk >= '0' && vk <= '9') {
        plain = vk;
        shifted = kDigitsShifted[vk - '0'];
        return true;
    }
    if (vk >= 'A' && vk <= 'Z') {
        plain = vk - 'A' + 'a';
        shifted = vk;
        return true;
    }
    // Both outputs are the same, so Shift has no effect on keypad digits.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        plain = shifted = '0' + (vk - VK_NUMPAD0);
        return true;
    }
    struct Pair {
        int vk;
        char plain;
        char shifted;
    };
    static const Pair kPairs[] = {
        {VK_SPACE, ' ', ' '},      {VK_BACK, 8, 8},           {VK_TAB, 9, 9},           {VK_RETURN, 13, 13},
        {VK_ESCAPE, 27, 27},       {VK_MULTIPLY, '*', '*'},   {VK_ADD, '+', '+'},       {VK_SUBTRACT, '-', '-'},
        {VK_DECIMAL, '.', '.'},    {VK_DIVIDE, '/', '/'},     {VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'},
        {VK_OEM_COMMA, ',', '<'},  {VK_OEM_MINUS, '-', '_'},  {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
        {VK_OEM_3, '`', '~'},      {VK_OEM_4, '[', '{'},      {VK_OEM_5, '\\', '|'},    {VK_OEM_6, ']', '}'},
        {VK_OEM_7, '\'', '"'},
    };
    for (const Pair& p : kPairs)
        if (p.vk == vk) {
            plain = p.plain;
            shifted = p.shifted;
            return true;
        }
    // The outputs are untouched here, so a caller must check the result before using them.
    return false;
}

} // namespace

// Records a key change and answers whether that side was already down, which lets a caller
// recognise auto-repeat. Codes outside 1..255 are ignored and answer false.
bool RecordKey(int vk, bool down)
{
    if (vk <= 0 || vk > 0xFF)
        return false;
    int side = SideOf(vk);
    std::lock_guard<std::mutex> guard(g_lock);
    // Read before PressLocked overwrites it.
    bool was = g_keys[side].down;
    PressLocked(side, down);
    // For VK_RSHIFT, the side's entry is already written and VK_SHIFT is now recomputed from both
    // sides. Other keys have no generic entry to update.
    switch (GenericOf(side)) {
    case VK_SHIFT:
        UpdateGenericLocked(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
        break;
    case VK_CONTROL:
        UpdateGenericLocked(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
        break;
    case VK_MENU:
        UpdateGenericLocked(VK_MENU, VK_LMENU, VK_RMENU);
        break;
    default:
        break;
    }
    return was;
}

void RecordPointer(int x, int y)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_pointer = {x, y};
}

bool IsKeyDown(int vk)
{
    if (vk <= 0 || vk > 0xFF)
        return false;
    std::lock_guard<std::mutex> guard(g_lock);
    return g_keys[vk].down;
}

int ScanCodeForKey(int vk, bool* extended)
{
    // VK_RCONTROL yields 0x11D here, which is split into the code 0x1D and extended set to true.
    // An unknown key gives 0 and false.
    int scan = ScanCodeOf(vk);
    if (extended != nullptr)
        *extended = (scan & 0x100) != 0;
    return scan & 0xFF;
}

// Translates a key using the modifiers held at the moment of the call; 0 means the key produces no
// character.
int CharForKey(int vk)
{
    int plain = 0;
    int shifted = 0;
    if (!CharsOf(vk, plain, shifted))
        return 0;
    bool shift, caps, ctrl, alt;
    {
        // The four states are copied under one lock so that they belong to the same moment.
        std::lock_guard<std::mutex> guard(g_lock);
        shift = g_keys[VK_SHIFT].down;
        caps = g_keys[VK_CAPITAL].toggled;
        ctrl = g_keys[VK_CONTROL].down;
        alt = g_keys[VK_MENU].down;
    }
    // Must come before the Ctrl test, or Ctrl+Alt+A would give the control character 1. Alt alone
    // does not affect the result.
    if (ctrl && alt)
        return 0;
    if (ctrl) {
        // Ctrl+A gives 1 and Ctrl+Z gives 26, whatever Shift and Caps Lock say.
        if (vk >= 'A' && vk <= 'Z')
            return vk - 'A' + 1;
        switch (vk) {
        case VK_OEM_4: return 0x1B;
        case VK_OEM_5: return 0x1C;
        case VK_OEM_6: return 0x1D;
        case VK_RETURN: return 0x0A;
        case VK_BACK: return 0x7F;
        case VK_SPACE: return ' ';
        case VK_ESCAPE: return 0x1B;
        default: return 0;
        }
    }
    bool upper = shift;
    // Caps Lock reverses Shift for letters only: with it on, A gives 'A', Shift+A gives 'a', and
    // the 1 key still gives '1'.
    if (vk >= 'A' && vk <= 'Z' && caps)
        upper = !upper;
    return upper ? shifted : plain;
}

void ResetInputState()
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        InitialStateLocked();
        g_pointer = {0, 0};
        ApplyPointerVisibilityLocked();
    }
    backend::ConfinePointer(false, 0, 0, 0, 0);
}

} // namespace platform

using namespace platform;

SHORT GetAsyncKeyState(int vk)
{
    if (vk <= 0 || vk > 0xFF)
        return 0;
    // The buttons are not swapped here, so VK_LBUTTON is the left button.
    std::lock_guard<std::mutex> guard(g_lock);
    KeyState& k = g_keys[vk];
    // The low bit reports a press since the previous call, so a tap between two polls is not lost:
    // the first call after it answers 1, the next 0. That record is shared by all callers, and
    // each call uses it up.
    unsigned v = (k.down ? 0x8000u : 0u) | (k.pressedSinceQuery ? 1u : 0u);
    k.pressedSinceQuery = false;
    return static_cast<SHORT>(v);
}

SHORT GetKeyState(int vk)
{
    if (vk <= 0 || vk > 0xFF)
        return 0;
    std::lock_guard<std::mutex> guard(g_lock);
    const KeyState& k = g_keys[vk];
    // 0xFF80 sets both the sign bit and bit 7, so the low byte matches what GetKeyboardState
    // stores; down and toggled together give 0xFF81. Reading does not clear the press record.
    unsigned v = (k.down ? 0xFF80u : 0u) | (k.toggled ? 1u : 0u);
    return static_cast<SHORT>(v);
}

BOOL GetKeyboardState(BYTE* keyState)
{
    if (keyState == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(g_lock);
    for (int i = 0; i < 256; ++i)
        keyState[i] = static_cast<BYTE>((g_keys[i].down ? 0x80 : 0) | (g_keys[i].toggled ? 1 : 0));
    return TRUE;
}

UINT MapVirtualKeyA(UINT code, UINT mapType)
{
    switch (mapType) {
    case MAPVK_VK_TO_VSC:
        // The extended mark is dropped, so VK_UP and VK_NUMPAD8 both answer 0x48.
        return code <= 0xFF ? static_cast<UINT>(ScanCodeForKey(static_cast<int>(code), nullptr)) : 0;
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX:
        if (code == 0 || code > 0xFF)
            return 0;
        // This map type answers generic modifiers, whereas the EX type names the side: 0x2A
        // becomes VK_SHIFT here and VK_LSHIFT through the search below.
        if (mapType == MAPVK_VSC_TO_VK) {
            if (code == 0x2A || code == 0x36)
                return VK_SHIFT;
            if (code == 0x1D)
                return VK_CONTROL;
            if (code == 0x38)
                return VK_MENU;
        } else if (code == 0x36) {
            return VK_RSHIFT;
        }
        for (int vk = 1; vk <= 0xFF; ++vk) {
            int scan = ScanCodeOf(vk);
            // The generic modifiers are skipped so their sides are found instead. The lowest
            // matching key wins, so 0x4C answers VK_CLEAR rather than VK_NUMPAD5. Extended keys
            // never match, as their codes exceed 0xFF.
            if (scan == static_cast<int>(code) && (vk < VK_SHIFT || vk > VK_MENU))
                return static_cast<UINT>(vk);
        }
        return 0;
    case MAPVK_VK_TO_CHAR: {
        int plain = 0;
        int shifted = 0;
        if (code > 0xFF || !CharsOf(static_cast<int>(code), plain, shifted))
            return 0;
        // Letters answer in upper case, other keys unshifted: 'A' gives 'A', VK_OEM_1 gives ';'.
        return static_cast<UINT>(code >= 'A' && code <= 'Z' ? shifted : plain);
    }
    default:
        return 0;
    }
}

UINT GetDoubleClickTime()
{
    return 500;
}

BOOL GetCursorPos(LPPOINT point)
{
    if (point == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(g_lock);
    *point = ClampLocked(g_pointer);
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    POINT p;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        p = ClampLocked(POINT{x, y});
        g_pointer = p;
    }
    // Called after the lock is dropped, so a move event raised by the warp could still be
    // recorded.
    backend::WarpPointer(p.x, p.y);
    return TRUE;
}

int ShowCursor(BOOL show)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // Calls nest: two hides from 0 reach -2, and two shows are needed before the pointer returns.
    g_showCount += show ? 1 : -1;
    ApplyPointerVisibilityLocked();
    return g_showCount;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // Taken before the change; on the first call this is the default arrow, not null.
    HCURSOR old = CurrentCursorLocked();
    g_cursor = cursor;
    g_cursorSet = true;
    ApplyPointerVisibilityLocked();
    return old;
}

HCURSOR GetCursor()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return CurrentCursorLocked();
}

BOOL ClipCursor(const RECT* rect)
{
    RECT r = {0, 0, 0, 0};
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (rect == nullptr) {
            g_clipped = false;
        } else {
            r = *rect;
            // Reversed edges are swapped because ClampLocked relies on left <= right and top <=
            // bottom.
            if (r.right < r.left)
                std::swap(r.left, r.right);
            if (r.bottom < r.top)
                std::swap(r.top, r.bottom);
            g_clip = r;
            g_clipped = true;
            // Moves a pointer left outside the new rectangle to its nearest edge at once.
            g_pointer = ClampLocked(g_pointer);
        }
    }
    backend::ConfinePointer(rect != nullptr, r.left, r.top, r.right, r.bottom);
    return TRUE;
}

BOOL GetClipCursor(LPRECT rect)
{
    if (rect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (g_clipped) {
            *rect = g_clip;
            return TRUE;
        }
    }
    // Unclipped, the pointer may go anywhere on the desktop.
    backend::DesktopInfo d = backend::GetDesktop();
    *rect = {0, 0, d.width, d.height};
    return TRUE;
}

HWND SetCapture(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // Only the handle is recorded here; the previous one, possibly null, is answered.
    HWND old = g_capture;
    g_capture = hwnd;
    return old;
}

HWND GetCapture()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_capture;
}

BOOL ReleaseCapture()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_capture = nullptr;
    return TRUE;
}

namespace testhooks {

// Builds the event a real key or button would cause and delivers it, instead of writing the key
// table directly.
void InjectKey(int vk, bool down)
{
    if (vk <= 0 || vk > 0xFF)
        return;
    backend::Event e;
    if (vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON) {
        e.kind = down ? backend::Event::MouseDown : backend::Event::MouseUp;
        e.button = vk == VK_LBUTTON ? 0 : (vk == VK_RBUTTON ? 1 : 2);
        POINT p;
        GetCursorPos(&p);
        // Stays zero when there is no owner window, so the event then carries plain screen
        // coordinates.
        RECT client = {0, 0, 0, 0};
        HWND owner = BackendOwner();
        if (owner != nullptr)
            ClientOnScreen(owner, client);
        e.x = p.x - client.left;
        e.y = p.y - client.top;
    } else {
        int side = SideOf(vk);
        e.kind = down ? backend::Event::KeyDown : backend::Event::KeyUp;
        e.vk = GenericOf(side);
        // VK_RSHIFT is sent as vk VK_SHIFT with sideVk VK_RSHIFT, while a key without sides has
        // sideVk 0.
        e.sideVk = side != e.vk ? side : 0;
        // Must be asked before delivery, while the table still holds the earlier state.
        e.repeat = down && IsKeyDown(side);
    }
    DeliverBackendEvent(e);
}

void InjectPointer(int x, int y)
{
    HWND owner = BackendOwner();
    RECT client;
    if (owner != nullptr && ClientOnScreen(owner, client)) {
        backend::Event e;
        e.kind = backend::Event::MouseMove;
        // Events carry client coordinates: x 130 with the client area starting at 100 becomes 30.
        e.x = x - client.left;
        e.y = y - client.top;
        DeliverBackendEvent(e);
    } else {
        // Without a usable window there is no client area to convert to, so the screen position is
        // stored directly.
        RecordPointer(x, y);
    }
}

} // namespace testhooks
