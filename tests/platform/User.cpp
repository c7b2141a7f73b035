// System metrics and parameters, the double-click time, rectangle helpers.
#include "win32/User.h"

#include "backend/Backend.h"
#include "win32/Input.h"
#include "win32/Window.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Compares field by field instead of calling EqualRect, which RectangleEdits checks, so RectIs
// does not lean on a function under test.
bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

::testing::AssertionResult RectIs(const RECT& got, const RECT& want)
{
    if (Same(got, want))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.left << "," << got.top << "," << got.right << ","
                                         << got.bottom << ") want (" << want.left << "," << want.top << ","
                                         << want.right << "," << want.bottom << ")";
}

} // namespace

TEST(User, SystemMetrics)
{
    // Screen-sized answers are compared with the backend's desktop, so the table holds for
    // whatever size it reports. SM_CYFULLSCREEN gives up the 19 pixels of SM_CYCAPTION: a
    // 1080-pixel desktop gives 1061. The unknown index 9999 must answer 0.
    backend::DesktopInfo desk = backend::GetDesktop();
    struct Case {
        int index;
        int value;
    } cases[] = {
        {SM_CXSCREEN, desk.width},
        {SM_CYSCREEN, desk.height},
        {SM_CXFULLSCREEN, desk.width},
        {SM_CYFULLSCREEN, desk.height - 19},
        {SM_SWAPBUTTON, 0},
        {SM_CXDOUBLECLK, 4},
        {SM_CYDOUBLECLK, 4},
        {SM_MOUSEPRESENT, 1},
        {SM_CMOUSEBUTTONS, 3},
        {SM_CXCURSOR, 32},
        {SM_CYCURSOR, 32},
        {SM_CYCAPTION, 19},
        {SM_CXFIXEDFRAME, 3},
        {SM_CYFIXEDFRAME, 3},
        {SM_CXBORDER, 1},
        {9999, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSystemMetrics(c.index), c.value) << "index " << c.index;
}

TEST(User, FrameMetricsAgreeWithAdjustWindowRect)
{
    // A client area at the origin makes the frame show as signed growth: a caption of 19 and a
    // frame of 3 give top -22, left -3 and bottom 483.
    RECT r{0, 0, 640, 480};
    ASSERT_TRUE(AdjustWindowRectEx(&r, WS_OVERLAPPED | WS_CAPTION, FALSE, 0));
    EXPECT_EQ(r.top, -(GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFIXEDFRAME)));
    EXPECT_EQ(r.left, -GetSystemMetrics(SM_CXFIXEDFRAME));
    EXPECT_EQ(r.bottom, 480 + GetSystemMetrics(SM_CYFIXEDFRAME));
}

// What the frame's timing start-up reads: 500 ms (16 ticks at 30 frames a
// second), key delay 1 and speed 31.
TEST(User, SystemParameters)
{
    EXPECT_EQ(GetDoubleClickTime(), 500u);
    // Starts at a value the call must replace, so a success that writes nothing is caught.
    int delay = -1;
    DWORD speed = 0;
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETKEYBOARDDELAY, 0, &delay, 0));
    EXPECT_EQ(delay, 1);
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETKEYBOARDSPEED, 0, &speed, 0));
    EXPECT_EQ(speed, 31u);
    // The work area must equal the whole desktop, with nothing taken off for a taskbar.
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    backend::DesktopInfo desk = backend::GetDesktop();
    EXPECT_TRUE(RectIs(work, RECT{0, 0, desk.width, desk.height}));

    // -1 is neither TRUE nor FALSE, so the first query has to store its answer.
    BOOL active = -1;
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, SPIF_SENDCHANGE));
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
    EXPECT_EQ(active, FALSE);
    // Switching back on checks the other direction and leaves the setting on for whatever runs
    // next in this process.
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, SPIF_SENDCHANGE));
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
    EXPECT_EQ(active, TRUE);

    // A query needs somewhere to put its answer, so a null pointer is refused; an unknown action
    // is refused even with a usable pointer.
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETKEYBOARDDELAY, 0, nullptr, 0));
    EXPECT_FALSE(SystemParametersInfoA(0x7777, 0, &delay, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(User, IntersectRect)
{
    struct Case {
        RECT a, b;
        BOOL result;
        RECT out;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, TRUE, {2, 3, 4, 5}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}},   // touching edges share nothing
        {{0, 0, 10, 10}, {0, 10, 10, 20}, FALSE, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {20, 20, 30, 30}, FALSE, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {3, 3, 3, 8}, FALSE, {0, 0, 0, 0}},      // empty input
        {{-5, -5, 5, 5}, {-10, 0, 0, 10}, TRUE, {-5, 0, 0, 5}},
    };
    for (const Case& c : cases) {
        // The sevens match no expected result, so a miss proves that the output is cleared to
        // zeros and not left alone. A hit takes the larger left and top and the smaller right and
        // bottom: (5,5) and (10,10) in the first case.
        RECT out{7, 7, 7, 7};
        EXPECT_EQ(IntersectRect(&out, &c.a, &c.b), c.result);
        EXPECT_TRUE(RectIs(out, c.out));
        RECT swapped{7, 7, 7, 7};
        EXPECT_EQ(IntersectRect(&swapped, &c.b, &c.a), c.result);
        EXPECT_TRUE(RectIs(swapped, c.out));
    }
}

TEST(User, UnionRect)
{
    // The union is the bounding box, gap included. In the last case {1,1,0,5} has its right below
    // its left and counts as empty too; two empty inputs give FALSE and zeros.
    struct Case {
        RECT a, b;
        BOOL result;
        RECT out;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {0, 0, 15, 15}},
        {{0, 0, 10, 10}, {20, 30, 25, 35}, TRUE, {0, 0, 25, 35}},
        {{0, 0, 10, 10}, {50, 50, 50, 60}, TRUE, {0, 0, 10, 10}}, // an empty one counts for nothing
        {{3, 3, 3, 3}, {-4, -4, -2, -2}, TRUE, {-4, -4, -2, -2}},
        {{3, 3, 3, 3}, {1, 1, 0, 5}, FALSE, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        RECT out{7, 7, 7, 7};
        EXPECT_EQ(UnionRect(&out, &c.a, &c.b), c.result);
        EXPECT_TRUE(RectIs(out, c.out));
    }
}

TEST(User, PtInRect)
{
    // Left and top edges are inside, right and bottom edges outside: x 29 is in, x 30 is out.
    RECT r{10, 20, 30, 40};
    struct Case {
        POINT p;
        BOOL in;
    } cases[] = {
        {{10, 20}, TRUE}, {{29, 39}, TRUE}, {{30, 25}, FALSE}, {{15, 40}, FALSE},
        {{9, 25}, FALSE}, {{15, 19}, FALSE}, {{20, 30}, TRUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PtInRect(&r, c.p), c.in) << c.p.x << "," << c.p.y;
    // With left equal to right no x can satisfy both bounds, so even the corner is outside.
    RECT empty{5, 5, 5, 10};
    EXPECT_FALSE(PtInRect(&empty, POINT{5, 5}));
}

TEST(User, RectangleEdits)
{
    RECT r;
    ASSERT_TRUE(SetRect(&r, 1, 2, 3, 4));
    EXPECT_FALSE(IsRectEmpty(&r));
    OffsetRect(&r, 10, -2);
    EXPECT_TRUE(RectIs(r, RECT{11, 0, 13, 2}));
    InflateRect(&r, 1, 2);
    EXPECT_TRUE(RectIs(r, RECT{10, -2, 14, 4}));
    RECT copy;
    CopyRect(&copy, &r);
    EXPECT_TRUE(EqualRect(&copy, &r));
    // A negative amount shrinks: left 10 + 2 and right 14 - 2 meet at 12.
    InflateRect(&copy, -2, 0);
    EXPECT_TRUE(IsRectEmpty(&copy)); // right == left
    EXPECT_FALSE(EqualRect(&copy, &r));
    SetRectEmpty(&copy);
    EXPECT_TRUE(RectIs(copy, RECT{0, 0, 0, 0}));

    // The result must stay one rectangle, so a part is cut off when b spans the full width or
    // height of a. {6,-5,20,20} covers the whole height, so the right edge drops to 6.
    struct Case {
        RECT a, b;
        BOOL result;
        RECT out;
    } cases[] = {
        {{0, 0, 10, 10}, {0, 0, 10, 4}, TRUE, {0, 4, 10, 10}},   // top strip removed
        {{0, 0, 10, 10}, {6, -5, 20, 20}, TRUE, {0, 0, 6, 10}},  // right part removed
        {{0, 0, 10, 10}, {2, 2, 4, 4}, TRUE, {0, 0, 10, 10}},    // a hole: unchanged
        {{0, 0, 10, 10}, {-1, -1, 11, 11}, FALSE, {0, 0, 0, 0}}, // all removed
    };
    for (const Case& c : cases) {
        RECT out{7, 7, 7, 7};
        EXPECT_EQ(SubtractRect(&out, &c.a, &c.b), c.result);
        EXPECT_TRUE(RectIs(out, c.out));
    }
}

TEST(User, MulDiv)
{
    // The result is rounded to the nearest integer, so 7/3 gives 2. -1 reports both a zero divisor
    // and a result that does not fit an int, such as INT_MAX times 2.
    struct Case {
        int a, b, c, result;
    } cases[] = {
        {10, 3, 4, 8},   // 7.5 rounds away from zero
        {-10, 3, 4, -8},
        {10, 3, -4, -8},
        {7, 1, 3, 2},
        {1 << 30, 4, 8, 1 << 29}, // the product needs 64 bits
        {5, 1, 0, -1},
        {INT_MAX, 2, 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}
