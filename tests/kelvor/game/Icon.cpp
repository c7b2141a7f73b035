// The item icon: placement in the 32 x 32 box, the dimmed render modes and
// the count's digits.
#include "game/CIcon.h"

#include <gtest/gtest.h>

TEST(Icon, AFrameIsCentredInTheBoxOfItsRectangle)
{
    POINT at{};
    RECT clip{};
    // A 40 x 40 rectangle and a 32 x 32 frame: 4 for the box, 4 for the frame.
    CIcon::GetPlacement(RECT{100, 200, 140, 240}, SIZE{32, 32}, POINT{16, 16}, at, clip);
    EXPECT_EQ(at.x, 100 + 8 + 16);
    EXPECT_EQ(at.y, 200 + 8 + 16);
    EXPECT_EQ(clip.left, 108);
    EXPECT_EQ(clip.top, 208);
    EXPECT_EQ(clip.right, 140);
    EXPECT_EQ(clip.bottom, 240);
    // A 32 x 32 rectangle and a smaller frame: only the frame step.
    CIcon::GetPlacement(RECT{0, 0, 32, 32}, SIZE{20, 10}, POINT{3, 4}, at, clip);
    EXPECT_EQ(at.x, 3 + 6);
    EXPECT_EQ(at.y, 4 + 11);
    EXPECT_EQ(clip.left, 6);
    EXPECT_EQ(clip.top, 11);
}

TEST(Icon, FlagsChooseTheDimmedRenderMode)
{
    EXPECT_EQ(CIcon::GetRenderMode(0), 0u);
    EXPECT_EQ(CIcon::GetRenderMode(1), 0x20000u);
    EXPECT_EQ(CIcon::GetRenderMode(2), 0xA0000u);
    EXPECT_EQ(CIcon::GetRenderMode(3), 0x20000u);
}

TEST(Icon, CountDigitsRunLeftFromTheOnesDigit)
{
    uint8_t digits[5] = {};
    POINT points[5] = {};
    const RECT rect{10, 20, 42, 52};
    ASSERT_EQ(CIcon::GetDigits(rect, 10, digits, points), 2);
    EXPECT_EQ(digits[0], 0);
    EXPECT_EQ(points[0].x, 35);
    EXPECT_EQ(points[0].y, 45);
    EXPECT_EQ(digits[1], 1);
    EXPECT_EQ(points[1].x, 30);
    EXPECT_EQ(points[1].y, 45);
    // -1 as a 16-bit count draws 65535.
    ASSERT_EQ(CIcon::GetDigits(rect, static_cast<uint16_t>(-1), digits, points), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(digits[i], i == 0 ? 5 : (i == 1 ? 3 : (i == 2 ? 5 : (i == 3 ? 5 : 6))));
    EXPECT_EQ(CIcon::GetDigits(rect, 0, digits, points), 0);
}

TEST(Icon, AnEmptyNameDrawsNothing)
{
    EXPECT_EQ(CIcon::RenderIcon(RECT{0, 0, 32, 32}, CResourceName(), 0, 5, 0, 0), 0);
}
