/*
 * Answers system metric and parameter queries from fixed values and the backend's desktop size,
 * and does plain arithmetic on rectangles and scaled integers. The desktop size is asked of the
 * backend on each query and not cached here. The one piece of state kept is the screen saver flag,
 * an atomic that the parameter call both sets and reads. The rectangle helpers share one test for
 * emptiness, and those that combine two rectangles work out the whole result before writing dst,
 * so dst may also be one of the inputs.
 */
#include "win32/User.h"

#include "backend/Backend.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace {

constexpr int FrameSize = 3;    // fixed and sizing frames alike
constexpr int CaptionSize = 19; // above the top frame

// Set by one thread, read by any.
std::atomic<BOOL> g_screenSaverActive{TRUE};

// An inverted rectangle counts as empty too: {10, 0, 5, 20} has its right edge 5 before its left
// edge 10.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

} // namespace

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN: return backend::GetDesktop().width;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return backend::GetDesktop().height;
    // The client height of a maximised captioned window on the work area.
    case SM_CYFULLSCREEN: return backend::GetDesktop().height - CaptionSize;
    // A maximised window's frame hangs over both edges of the desktop, so it is added twice: a
    // 1920-wide desktop gives 1920 + 2 * 3 = 1926.
    case SM_CXMAXIMIZED: return backend::GetDesktop().width + 2 * FrameSize;
    case SM_CYMAXIMIZED: return backend::GetDesktop().height + 2 * FrameSize;
    case SM_CYCAPTION: return CaptionSize;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME:
    case SM_CXFRAME:
    case SM_CYFRAME: return FrameSize;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL: return 16;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 19;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_MOUSEPRESENT: return 1;
    case SM_SWAPBUTTON: return 0;
    case SM_DEBUG: return 0;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_MOUSEWHEELPRESENT: return 1;
    case SM_CMONITORS: return 1;
    default: return 0;
    }
}

BOOL SystemParametersInfoA(UINT action, UINT uiParam, PVOID pvParam, UINT)
{
    switch (action) {
    case SPI_GETKEYBOARDDELAY:
        if (pvParam == nullptr)
            break;
        *static_cast<int*>(pvParam) = 1;
        return TRUE;
    case SPI_GETKEYBOARDSPEED:
        if (pvParam == nullptr)
            break;
        *static_cast<DWORD*>(pvParam) = 31;
        return TRUE;
    case SPI_GETWORKAREA: {
        if (pvParam == nullptr)
            break;
        // One snapshot serves both edges, so width and height belong to the same answer.
        backend::DesktopInfo desk = backend::GetDesktop();
        *static_cast<RECT*>(pvParam) = RECT{0, 0, desk.width, desk.height};
        return TRUE;
    }
    case SPI_GETSCREENSAVEACTIVE:
        if (pvParam == nullptr)
            break;
        *static_cast<BOOL*>(pvParam) = g_screenSaverActive.load();
        return TRUE;
    case SPI_SETSCREENSAVEACTIVE:
        g_screenSaverActive.store(uiParam != 0 ? TRUE : FALSE);
        return TRUE;
    case SPI_SETKEYBOARDDELAY:
    case SPI_SETKEYBOARDSPEED:
        return TRUE;
    default:
        break;
    }
    // Reached by unknown actions and by the breaks above for a null pvParam. Handled cases return
    // earlier and leave the last error as it was.
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom)
{
    if (rect == nullptr)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL CopyRect(LPRECT dst, const RECT* src)
{
    if (dst == nullptr || src == nullptr)
        return FALSE;
    *dst = *src;
    return TRUE;
}

BOOL IsRectEmpty(const RECT* rect) { return rect == nullptr || Empty(*rect) ? TRUE : FALSE; }

BOOL EqualRect(const RECT* a, const RECT* b)
{
    if (a == nullptr || b == nullptr)
        return FALSE;
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL PtInRect(const RECT* rect, POINT pt)
{
    if (rect == nullptr)
        return FALSE;
    return pt.x >= rect->left && pt.x < rect->right && pt.y >= rect->top && pt.y < rect->bottom;
}

BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b)
{
    if (dst == nullptr)
        return FALSE;
    if (a == nullptr || b == nullptr) {
        *dst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    // Rectangles that do not overlap give crossed edges: {0, 0, 10, 10} and {20, 0, 30, 10} yield
    // left 20 and right 10, which Empty catches. Rectangles that only touch give zero width and
    // count as empty too.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (Empty(r)) {
        *dst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b)
{
    if (dst == nullptr)
        return FALSE;
    // An empty input must stay out of the min and max below, or its position would stretch the
    // result. The flags also cover null, so only a non-null pointer is dereferenced further down.
    bool aEmpty = a == nullptr || Empty(*a);
    bool bEmpty = b == nullptr || Empty(*b);
    if (aEmpty && bEmpty) {
        *dst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    if (aEmpty) {
        *dst = *b;
        return TRUE;
    }
    if (bEmpty) {
        *dst = *a;
        return TRUE;
    }
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    return TRUE;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy)
{
    if (rect == nullptr)
        return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL InflateRect(LPRECT rect, int dx, int dy)
{
    if (rect == nullptr)
        return FALSE;
    // Negative amounts shrink the rectangle and may cross its edges: {0, 0, 10, 10} with dx -6
    // gets left 6 and right 4, which is then empty.
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b)
{
    if (dst == nullptr || a == nullptr || b == nullptr)
        return FALSE;
    RECT r = *a;
    RECT common;
    if (IntersectRect(&common, a, b)) {
        bool fullWidth = common.left == a->left && common.right == a->right;
        bool fullHeight = common.top == a->top && common.bottom == a->bottom;
        if (fullWidth && fullHeight) {
            r = RECT{0, 0, 0, 0};
        } else if (fullWidth) {
            // With a {0, 0, 100, 100} and b {0, 0, 100, 30}, the common part touches the top, so r
            // becomes {0, 30, 100, 100}. A strip through the middle touches neither edge and
            // leaves a whole, since the rest would be two rectangles.
            if (common.top == a->top)
                r.top = common.bottom;
            else if (common.bottom == a->bottom)
                r.bottom = common.top;
        } else if (fullHeight) {
            if (common.left == a->left)
                r.left = common.right;
            else if (common.right == a->right)
                r.right = common.left;
        }
    }
    if (Empty(r)) {
        *dst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    long long product = static_cast<long long>(number) * numerator;
    // Division truncates toward zero, so the remainder decides the rounding: 7 * 3 / 2 gives q 10
    // and remainder 1, and 2 * 1 >= 2 moves q to 11. For -7 the same steps give -11.
    long long q = product / denominator;
    long long rem = product % denominator;
    // Round half away from zero.
    if (2 * (rem < 0 ? -rem : rem) >= (denominator < 0 ? -static_cast<long long>(denominator) : denominator))
        q += ((product < 0) != (denominator < 0)) ? -1 : 1;
    // The -1 for overflow looks the same as a true result of -1, so callers cannot tell them apart
    // by the value.
    if (q > std::numeric_limits<int>::max() || q < std::numeric_limits<int>::min())
        return -1;
    return static_cast<int>(q);
}
