// Polled key and pointer state: GetAsyncKeyState's two bits, modifiers by
// either side, toggles, the cursor's clip rectangle and display counter.
#include "backend/TestHooks.h"
#include "win32/Input.h"

#include <gtest/gtest.h>

namespace {

// Bit 15 is the sign bit of a SHORT, so this is -32768. Without the cast, comparisons with a
// returned SHORT would set it against +32768 and fail.
constexpr SHORT kDown = static_cast<SHORT>(0x8000);

// The input state is global, so it is reset on both sides: no test inherits held keys or a clip
// rectangle, and none leaves them behind.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override { platform::ResetInputState(); }
    void TearDown() override { platform::ResetInputState(); }
};

TEST_F(InputTest, PressAndReleaseBetweenQueriesShowsOnce)
{
    testhooks::InjectKey('A', true);
    testhooks::InjectKey('A', false);
    EXPECT_EQ(GetAsyncKeyState('A'), 1); // pressed since, not down now
    EXPECT_EQ(GetAsyncKeyState('A'), 0); // the query cleared it
}

TEST_F(InputTest, HeldKeyIsDownEveryTimeAndPressedOnce)
{
    testhooks::InjectKey(VK_SPACE, true);
    EXPECT_EQ(GetAsyncKeyState(VK_SPACE), static_cast<SHORT>(kDown | 1));
    EXPECT_EQ(GetAsyncKeyState(VK_SPACE), kDown);
    testhooks::InjectKey(VK_SPACE, true); // auto-repeat is no new press
    EXPECT_EQ(GetAsyncKeyState(VK_SPACE), kDown);
    // The press was already reported by the first query, so after the release not even bit 0 is
    // left.
    testhooks::InjectKey(VK_SPACE, false);
    EXPECT_EQ(GetAsyncKeyState(VK_SPACE), 0);
    // Each key keeps its own pressed-since bit.
    testhooks::InjectKey('B', true);
    testhooks::InjectKey('C', true);
    EXPECT_EQ(GetAsyncKeyState('B') & 1, 1);
    EXPECT_EQ(GetAsyncKeyState('C') & 1, 1);
}

TEST_F(InputTest, MouseButtonsAreKeysToo)
{
    testhooks::InjectKey(VK_LBUTTON, true);
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), static_cast<SHORT>(kDown | 1));
    EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON), 0);
    testhooks::InjectKey(VK_LBUTTON, false);
    testhooks::InjectKey(VK_RBUTTON, true);
    testhooks::InjectKey(VK_RBUTTON, false);
    // The left button's press was used up by the query above, while the right button went down and
    // up unobserved and still reports its press.
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
    EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON), 1);
}

TEST_F(InputTest, EitherSideDownsTheModifier)
{
    struct Case {
        int generic, left, right;
    };
    const Case cases[] = {{VK_SHIFT, VK_LSHIFT, VK_RSHIFT},
                          {VK_CONTROL, VK_LCONTROL, VK_RCONTROL},
                          {VK_MENU, VK_LMENU, VK_RMENU}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.generic);
        // Each side alone must do. The query while the key is held also takes the modifier's
        // pressed bit, which is why 0 and not 1 follows the release.
        for (int side : {c.left, c.right}) {
            testhooks::InjectKey(side, true);
            EXPECT_EQ(GetAsyncKeyState(c.generic), static_cast<SHORT>(kDown | 1));
            EXPECT_EQ(GetAsyncKeyState(side) & kDown, kDown);
            testhooks::InjectKey(side, false);
            EXPECT_EQ(GetAsyncKeyState(c.generic), 0);
        }
        // One side let go while the other is held: still down, and no second
        // press reported for the modifier.
        testhooks::InjectKey(c.left, true);
        testhooks::InjectKey(c.right, true);
        EXPECT_EQ(GetAsyncKeyState(c.generic), static_cast<SHORT>(kDown | 1));
        testhooks::InjectKey(c.left, false);
        EXPECT_EQ(GetAsyncKeyState(c.generic), kDown);
        testhooks::InjectKey(c.right, false);
        EXPECT_EQ(GetAsyncKeyState(c.generic), 0);
        // The generic code stands for the left key.
        GetAsyncKeyState(c.left);
        // Both queries throw away the pressed bits left over from the steps above, so that the 1
        // expected below can only come from the generic key.
        GetAsyncKeyState(c.right);
        testhooks::InjectKey(c.generic, true);
        testhooks::InjectKey(c.generic, false);
        EXPECT_EQ(GetAsyncKeyState(c.left), 1);
        EXPECT_EQ(GetAsyncKeyState(c.right), 0);
    }
}

TEST_F(InputTest, LockKeysToggleOnEachPress)
{
    // Bit 0 of GetKeyState is the toggle, unlike the pressed-since bit of GetAsyncKeyState, and
    // reading it does not clear it.
    EXPECT_EQ(GetKeyState(VK_NUMLOCK) & 1, 1); // starts on
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0); // starts off
    EXPECT_EQ(GetKeyState(VK_SCROLL) & 1, 0);

    testhooks::InjectKey(VK_CAPITAL, true);
    EXPECT_LT(GetKeyState(VK_CAPITAL), 0); // bit 15: down
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
    testhooks::InjectKey(VK_CAPITAL, true); // repeat does not toggle
    testhooks::InjectKey(VK_CAPITAL, false);
    // The whole value is compared: the key is up and its toggle is on. The repeated press above
    // would have switched it off again had it counted.
    EXPECT_EQ(GetKeyState(VK_CAPITAL), 1);
    testhooks::InjectKey(VK_CAPITAL, true);
    testhooks::InjectKey(VK_CAPITAL, false);
    EXPECT_EQ(GetKeyState(VK_CAPITAL), 0);

    testhooks::InjectKey(VK_NUMLOCK, true);
    testhooks::InjectKey(VK_NUMLOCK, false);
    EXPECT_EQ(GetKeyState(VK_NUMLOCK) & 1, 0);

    // One byte for each key, with bit 7 for down and bit 0 for the toggle.
    BYTE state[256];
    testhooks::InjectKey('Q', true);
    ASSERT_TRUE(GetKeyboardState(state));
    EXPECT_EQ(state[static_cast<BYTE>('Q')] & 0x80, 0x80);
    EXPECT_EQ(state[VK_NUMLOCK], 0);
    // GetKeyState leaves GetAsyncKeyState's pressed bit alone.
    EXPECT_EQ(GetAsyncKeyState('Q'), static_cast<SHORT>(kDown | 1));
}

TEST_F(InputTest, OutOfRangeKeysAnswerNothing)
{
    // Valid codes are 1 to 255. Cut down to a byte, 256 and 0x10000 would become 0 and -1 would
    // become 255, so the range has to be checked before the code is used as an index.
    for (int vk : {-1, 0, 256, 0x10000}) {
        testhooks::InjectKey(vk, true);
        EXPECT_EQ(GetAsyncKeyState(vk), 0);
        EXPECT_EQ(GetKeyState(vk), 0);
    }
}

TEST_F(InputTest, ClipCursorClampsThePosition)
{
    POINT p;
    testhooks::InjectPointer(500, 400);
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, 500);
    EXPECT_EQ(p.y, 400);

    RECT clip = {10, 20, 100, 200};
    // Setting the rectangle moves the cursor at once: (500, 400) is pulled in without any new
    // pointer event.
    ASSERT_TRUE(ClipCursor(&clip));
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 99); // right and bottom are outside the rectangle
    EXPECT_EQ(p.y, 199);

    struct Case {
        int x, y, wantX, wantY;
    };
    // Each axis is clamped by itself: (-30, 500) becomes (10, 199), and (99, 199) is the last
    // position still inside. The loop tries both ways of moving, by the pointer and by
    // SetCursorPos.
    const Case moves[] = {{0, 0, 10, 20}, {50, 50, 50, 50}, {-30, 500, 10, 199}, {99, 199, 99, 199}};
    for (const Case& c : moves) {
        testhooks::InjectPointer(c.x, c.y);
        GetCursorPos(&p);
        EXPECT_EQ(p.x, c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.wantY) << c.x << "," << c.y;
        SetCursorPos(c.x, c.y);
        GetCursorPos(&p);
        EXPECT_EQ(p.x, c.wantX);
        EXPECT_EQ(p.y, c.wantY);
    }
    RECT got;
    ASSERT_TRUE(GetClipCursor(&got));
    // The rectangle comes back as it was set, with the outer edge 200 and not the last reachable
    // row 199.
    EXPECT_EQ(got.left, 10);
    EXPECT_EQ(got.bottom, 200);

    // Null lifts the limit, so (3, 4), outside the old rectangle, can be reached again.
    ASSERT_TRUE(ClipCursor(nullptr));
    SetCursorPos(3, 4);
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 4);
    EXPECT_FALSE(GetCursorPos(nullptr));
}

TEST_F(InputTest, ShowCursorCountsFromZero)
{
    // The call answers the new count, not the previous one. In Win32 the cursor shows while the
    // count is 0 or more, so hiding twice takes two calls to undo.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_EQ(ShowCursor(TRUE), 1);
}

TEST_F(InputTest, CursorAndCaptureRememberTheLastSetting)
{
    HCURSOR arrow = GetCursor();
    EXPECT_NE(arrow, nullptr);
    // Null is a valid cursor, meaning none, so the null answered two lines below is the previous
    // setting and not an error.
    EXPECT_EQ(SetCursor(nullptr), arrow);
    EXPECT_EQ(GetCursor(), nullptr);
    EXPECT_EQ(SetCursor(arrow), nullptr);

    // Capture is merely remembered here, so a made-up value that names no window will do.
    HWND fake = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000));
    EXPECT_EQ(SetCapture(fake), nullptr);
    EXPECT_EQ(GetCapture(), fake);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(InputTest, MapVirtualKeyUsesUsLayoutPositions)
{
    struct Case {
        UINT code, type, want;
    };
    // Scan code 0x2A gives the generic VK_SHIFT, while the EX form tells the sides apart and
    // answers VK_RSHIFT for 0x36. Keys without a character and codes beyond a byte give 0.
    const Case cases[] = {
        {'A', MAPVK_VK_TO_VSC, 0x1E},        {VK_ESCAPE, MAPVK_VK_TO_VSC, 0x01},
        {VK_LEFT, MAPVK_VK_TO_VSC, 0x4B},    {VK_F12, MAPVK_VK_TO_VSC, 0x58},
        {0x1E, MAPVK_VSC_TO_VK, 'A'},        {0x2A, MAPVK_VSC_TO_VK, VK_SHIFT},
        {0x36, MAPVK_VSC_TO_VK_EX, VK_RSHIFT}, {0x02, MAPVK_VSC_TO_VK, '1'},
        {'A', MAPVK_VK_TO_CHAR, 'A'},        {VK_OEM_1, MAPVK_VK_TO_CHAR, ';'},
        {VK_F1, MAPVK_VK_TO_CHAR, 0},        {0x1FF, MAPVK_VK_TO_VSC, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapVirtualKeyA(c.code, c.type), c.want) << c.code << " type " << c.type;
}

TEST_F(InputTest, CharactersFollowShiftCapsAndCtrl)
{
    struct Case {
        int vk;
        bool shift, caps, ctrl;
        int want;
    };
    // Shift and Caps Lock cancel out for letters, and Caps Lock leaves digits alone. Ctrl with a
    // letter gives its place in the alphabet, so C is 3. Keys that type nothing give 0.
    const Case cases[] = {
        {'A', false, false, false, 'a'},      {'A', true, false, false, 'A'},
        {'A', false, true, false, 'A'},       {'A', true, true, false, 'a'},
        {'1', true, false, false, '!'},       {'1', false, true, false, '1'},
        {VK_OEM_2, true, false, false, '?'},  {VK_OEM_7, true, false, false, '"'},
        {VK_OEM_3, false, false, false, '`'}, {VK_NUMPAD7, false, false, false, '7'},
        {VK_SPACE, false, false, false, ' '}, {VK_BACK, false, false, false, 8},
        {VK_RETURN, false, false, false, 13}, {'C', false, false, true, 3},
        {VK_F5, false, false, false, 0},      {VK_LEFT, true, false, false, 0},
    };
    for (const Case& c : cases) {
        // Caps Lock is a toggle, so without the reset one case would switch it for the next.
        platform::ResetInputState();
        if (c.shift)
            testhooks::InjectKey(VK_SHIFT, true);
        // Caps Lock counts by its toggle and is let go again; Shift and Ctrl count only while held
        // and stay down for the query.
        if (c.caps) {
            testhooks::InjectKey(VK_CAPITAL, true);
            testhooks::InjectKey(VK_CAPITAL, false);
        }
        if (c.ctrl)
            testhooks::InjectKey(VK_CONTROL, true);
        EXPECT_EQ(platform::CharForKey(c.vk), c.want) << "vk " << c.vk;
    }
}

} // namespace
