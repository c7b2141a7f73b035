// The world screen's layout as the tests and the demo write it: every panel
// the screen reaches for is there with the controls the factory makes of it.
#include "kelvor/screen/WorldRig.h"

#include "ui/DkUI.h"
#include "util/ByteOrder.h"

namespace worldlayouttest {

constexpr int kPanels[] = {0, 1, 2, 3, 7, 8, 17, 24, 25, 26, 27, 1234, 5678};

using WorldLayoutTest = WorldRigTest;

TEST_F(WorldLayoutTest, EveryPanelOfTheScreenIsLoaded)
{
    ASSERT_TRUE(m_world->m_manager.m_bLoaded);
    for (int id : kPanels)
        EXPECT_NE(Panel(id), nullptr) << id;

    CUILayoutPanel* pMenu = Panel(fixtures::kActionMenuPanel);
    ASSERT_NE(pMenu, nullptr);
    EXPECT_EQ(pMenu->GetWidth(), fixtures::kActionMenuWidth);
    EXPECT_EQ(pMenu->GetHeight(), fixtures::kActionMenuHeight);
    for (uint32_t c = 0; c < fixtures::kActionMenuControls; ++c)
        EXPECT_NE(pMenu->GetControl(c), nullptr) << c;
}

// Panel 0 holds the clock; panel 1 the portraits and their bars.
TEST_F(WorldLayoutTest, TheBarHoldsTheClockPortraitsAndMenuButtons)
{
    ASSERT_NE(Panel(0), nullptr);
    EXPECT_NE(Panel(0)->GetControl(0), nullptr);
    for (uint32_t c = 0; c < 12; ++c)
        EXPECT_NE(Panel(1)->GetControl(c), nullptr) << c;
    for (uint32_t c = 0; c <= 10; ++c)
        EXPECT_NE(Panel(2)->GetControl(c), nullptr) << c;
}

// The rig's talk table reaches the screen, and its party member stands in
// the visible area, under the player's control and selectable.
TEST_F(WorldLayoutTest, TheRigGivesTextsAndAControllableSelectedMember)
{
    EXPECT_STREQ(static_cast<LPCSTR>(m_world->m_hitPointLossText.m_text), "Hit points lost");
    EXPECT_STREQ(static_cast<LPCSTR>(m_world->m_hitPointGainText.m_text), "Hit points gained");

    const int32_t first = AddPartyMember(POINT{400, 300});
    const int32_t second = AddPartyMember(POINT{500, 300});
    ASSERT_NE(first, -1);
    ASSERT_NE(second, -1);
    EXPECT_EQ(m_game->m_partyCount, 2);
    CGameSprite* pFirst = Creature(first);
    EXPECT_EQ(pFirst->GetArea(), m_area);
    EXPECT_TRUE(pFirst->IsControllable(0));

    Select(first);
    Select(second);
    CSelectionGroup* pGroup = m_game->GetSelectionGroup();
    EXPECT_EQ(pGroup->GetCount(), 1);
    EXPECT_EQ(pGroup->GetLeaderId(), second);
    EXPECT_FALSE(pFirst->m_selected);
}

class WorldLayoutWithoutActionMenuTest : public WorldRigTest {
protected:
    fixtures::WorldLayoutOptions LayoutOptions() override
    {
        fixtures::WorldLayoutOptions options;
        options.withPanel3 = false;
        return options;
    }
};

TEST_F(WorldLayoutWithoutActionMenuTest, TheVariantLeavesOutTheActionMenu)
{
    ASSERT_TRUE(m_world->m_manager.m_bLoaded);
    EXPECT_EQ(Panel(3), nullptr);
    EXPECT_NE(Panel(2), nullptr);
    EXPECT_NE(Panel(7), nullptr);
}

// The game start refuses a layout without panel 2, so that variant is
// looked at in its bytes: one panel fewer, the same controls elsewhere.
TEST(WorldLayoutBytesTest, TheVariantWithoutPanelTwoHasOnePanelFewer)
{
    const auto panelCount = [](const std::string& bytes) {
        return platform::ReadLE32(reinterpret_cast<const uint8_t*>(bytes.data()) + 8);
    };
    fixtures::WorldLayoutOptions without;
    without.withPanel2 = false;
    EXPECT_EQ(panelCount(fixtures::WorldLayoutBytes()), 13u);
    EXPECT_EQ(panelCount(fixtures::WorldLayoutBytes(without)), 12u);
}

} // namespace worldlayouttest
