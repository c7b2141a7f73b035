// The world screen's layout as the tests and the demo write it: every panel
// the screen reaches for is there with the controls the factory makes of it.
#include "kelvor/screen/WorldRig.h"

#include "ui/DkUI.h"
#include "util/ByteOrder.h"
#include "video/DkVidImage.h"
#include "video/DkVidMosaic.h"

#include "fixtures/DemoArt.h"
#include "fixtures/DemoScreensWriter.h"
#include "fixtures/KeyFileWriter.h"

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
    EXPECT_EQ(panelCount(fixtures::WorldLayoutBytes()), 14u);
    EXPECT_EQ(panelCount(fixtures::WorldLayoutBytes(without)), 13u);
}

// The demo's files as the demo builder writes them, the world screen's
// layout loaded from them.
class WorldDemoLayoutTest : public AreaGameTest {
protected:
    void SetUp() override
    {
        AreaGameTest::SetUp();
        fixtures::KeyFileWriter key;
        ASSERT_TRUE(fixtures::DemoScreens::Write(m_dir.Path(), key));
        ASSERT_TRUE(key.WriteTo(m_dir / "Dravek.key"));
        ASSERT_TRUE(m_app->m_dimm.AddIndexedFolder(".\\override\\", FALSE));
        ASSERT_TRUE(m_app->m_dimm.LoadKeyTable(".\\Dravek.key"));
        m_app->m_dimm.SetMemoryBudget(100000000);
        m_world = m_app->m_pScreenWorld;
        m_world->m_manager.fInit(m_world, CResourceName("GUIWORLD"));
    }
    void TearDown() override
    {
        m_world->m_manager.Uninit();
        AreaGameTest::TearDown();
    }
    CUILayoutPanel* Panel(uint32_t id) { return m_world->m_manager.GetPanel(id); }

    CZvVtxScreenWorld* m_world = nullptr;
};

// The three bar panels make one bar of 1280 x 73 under the view; every
// panel stands on its picture, of its own size.
TEST_F(WorldDemoLayoutTest, TheDemoLayoutLoadsEveryPanelOnItsPicture)
{
    ASSERT_TRUE(m_world->m_manager.m_bLoaded);
    int32_t barRight = 0;
    for (uint32_t id : {0u, 1u, 2u}) {
        CUILayoutPanel* pPanel = Panel(id);
        ASSERT_NE(pPanel, nullptr) << id;
        EXPECT_EQ(pPanel->GetPosition().x, barRight) << id;
        EXPECT_EQ(pPanel->GetPosition().y, 727) << id;
        EXPECT_EQ(pPanel->GetHeight(), 73) << id;
        barRight += pPanel->GetWidth();
    }
    EXPECT_EQ(barRight, 1280);

    for (int id : kPanels) {
        CUILayoutPanel* pPanel = Panel(uint32_t(id));
        ASSERT_NE(pPanel, nullptr) << id;
        ASSERT_NE(pPanel->m_background.GetResource(), nullptr) << id;
        int32_t w = 0;
        int32_t h = 0;
        pPanel->m_background.GetSize(w, h);
        EXPECT_EQ(w, pPanel->GetWidth()) << id;
        EXPECT_EQ(h, pPanel->GetHeight()) << id;
    }
    CUILayoutPanel* pMenu = Panel(fixtures::kActionMenuPanel);
    EXPECT_EQ(pMenu->GetWidth(), fixtures::kActionMenuWidth);
    EXPECT_EQ(pMenu->GetHeight(), fixtures::kActionMenuHeight);
    for (uint32_t c = 0; c < fixtures::kActionMenuControls; ++c)
        EXPECT_NE(pMenu->GetControl(c), nullptr) << c;
}

// The cells the array, the clock (the demo's dial), the pop-ups' scroll
// bars and the fog of war read are there in the shapes they are read in.
TEST_F(WorldDemoLayoutTest, TheDemoHoldsTheCellsOfTheMenuClockAndFog)
{
    struct Shape {
        const char* name;
        int sequences;
        int frames; // of sequence 0
    };
    const Shape shapes[] = {
        {"AMGENB1", 2, 2}, {"NUMBER", 1, 11},  {"AMHILITE", 1, 2}, {"AMMAP", 1, 2},    {"AMJRNL", 1, 2},
        {"AMINVNT", 1, 2}, {"AMSTAT", 1, 2},   {"AMSPLL", 1, 2},   {"AMGUARD", 1, 2},  {"AMTLK", 1, 2},
        {"AMATTCK", 1, 2}, {"AMALLSTP", 1, 2}, {"SP085", 1, 2},    {"SP086", 1, 2},    {"SP087", 1, 2},
        {fixtures::kClockCells, 1, fixtures::demoart::ClockSteps * fixtures::demoart::ClockStepTicks},
        {fixtures::kWorldScrollCells, 1, 6}, {fixtures::kWorldActionCells, 2, 2}, {"FOGOWAR", 1, 8},
    };
    for (const Shape& shape : shapes) {
        CCellImage cells{CResourceName(shape.name)};
        EXPECT_EQ(cells.GetSequenceCount(), shape.sequences) << shape.name;
        EXPECT_EQ(cells.GetSequenceLength(0), shape.frames) << shape.name;
    }
}

} // namespace worldlayouttest
