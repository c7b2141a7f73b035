// Questions about the creature and its surroundings: whether a light under a
// tint counts as dark.
#include "creature/ObjCreature.h"

#include <gtest/gtest.h>

namespace {

struct DarkCase {
    COLORREF light;
    COLORREF tint;
    bool dark;
};

// Red and green are dark up to 100, blue up to 200; the tint scales each
// component by tint / 255 before the comparison.
constexpr DarkCase kDarkCases[] = {
    {RGB(100, 100, 200), RGB(255, 255, 255), true},
    {RGB(101, 0, 0), RGB(255, 255, 255), false},
    {RGB(0, 101, 0), RGB(255, 255, 255), false},
    {RGB(0, 0, 201), RGB(255, 255, 255), false},
    {RGB(255, 255, 255), RGB(0, 0, 0), true},
    // 202 * 128 / 255 = 101 (not dark); 200 * 128 / 255 = 100 (dark).
    {RGB(202, 0, 0), RGB(128, 255, 255), false},
    {RGB(200, 0, 0), RGB(128, 255, 255), true},
    {RGB(0, 202, 0), RGB(255, 128, 255), false},
    {RGB(0, 200, 0), RGB(255, 128, 255), true},
    // 255 * 200 / 255 = 200 (dark); 255 * 201 / 255 = 201 (not dark).
    {RGB(0, 0, 255), RGB(255, 255, 200), true},
    {RGB(0, 0, 255), RGB(255, 255, 201), false},
};

TEST(CreatureQueriesTest, DarkLightEdgesPerComponentUnderTint)
{
    for (const DarkCase& c : kDarkCases) {
        EXPECT_EQ(CGameSprite::IsDarkLight(c.light, c.tint) != FALSE, c.dark)
            << std::hex << "light " << c.light << " tint " << c.tint;
    }
}

} // namespace
