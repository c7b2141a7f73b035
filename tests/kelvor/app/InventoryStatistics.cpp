// ctest: keeps artefacts
// The inventory's statistics while items go on and off, on the real
// application object and the demo road (PlayThroughRoad.h): the new
// character's ring, taken from the backpack, put on and taken off again by
// clicks on the inventory's slots, leaves the armour class shown as it was,
// and as play shows it once it resumes.
#include "kelvor/app/PlayThroughRoad.h"
#include "kelvor/app/RoadStart.h"

#include "charscreens/VtxScreenInventory.h"
#include "game/CItem.h"
#include "ui/controls/Caption.h"

#include "fixtures/InventoryLayoutWriter.h"
#include "fixtures/WorldLayoutWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using fixtures::DemoArea;
using playthrough::Road;

// The world screen's inventory button (menu panel).
constexpr uint32_t kInventoryButton = 1;
// The inventory's armour class caption, the backpack's first slot control
// (slot 22, where the new character carries its ring) and the ring slot
// control of slot 4.
constexpr uint32_t kArmourClassCaption = 0x1000003A;
constexpr uint32_t kFirstBackpackControl = 24;
constexpr uint32_t kRingControl = 7;
constexpr int kRingSlot = 4;

class InventoryStatisticsTest : public playthrough::NewCharacterTest {
protected:
    CVtxScreenInventory& Inventory() { return *m_road.App().m_pScreenInventory; }
    std::string ArmourClassShown()
    {
        CUILayoutPanel* pPanel = Inventory().m_manager.GetPanel(fixtures::kInvMainPanel);
        auto* pCaption = pPanel != nullptr ? dynamic_cast<CUIControlCaption*>(pPanel->GetControl(kArmourClassCaption))
                                           : nullptr;
        return pCaption != nullptr ? std::string(static_cast<LPCSTR>(pCaption->m_sText)) : std::string("(none)");
    }
    void ClickSlot(uint32_t control)
    {
        ASSERT_TRUE(m_road.ClickControl(Inventory().m_manager, fixtures::kInvMainPanel, control)) << control;
        m_road.Tick(2);
    }
};

TEST_F(InventoryStatisticsTest, ARingTakenOffLeavesTheArmourClassShownAsPlayHasIt)
{
    CGameSprite* pHero = m_road.Member();
    ASSERT_NE(pHero, nullptr);
    const CItem* pBand = pHero->m_equipment.m_items[22];
    ASSERT_TRUE(pBand != nullptr && playthrough::NameOf(pBand->m_resRef) == DemoArea::BandItem);
    const std::string inPlay = std::to_string(pHero->m_derivedStats.m_armorClass);

    ASSERT_TRUE(m_road.ClickControl(m_road.World().m_manager, fixtures::kWorldMenuPanel, kInventoryButton));
    ASSERT_TRUE(m_road.TickUntil([&] { return m_road.Current() == &Inventory(); }, Road::kMostSwitchTicks));
    m_road.Tick(2);
    EXPECT_EQ(ArmourClassShown(), inPlay);

    // On: the ring's equipping effects show in the statistics at once.
    ClickSlot(kFirstBackpackControl);
    ClickSlot(kRingControl);
    ASSERT_EQ(pHero->m_equipment.m_items[kRingSlot], pBand);
    EXPECT_EQ(pHero->m_derivedStats.m_resistFire, DemoArea::RingFireResistance);
    EXPECT_EQ(ArmourClassShown(), inPlay);
    m_road.CaptureDrawn("ring-on", RECT{0, 0, 1, 1});

    // Off: the same, and the armour class stays what play has.
    ClickSlot(kRingControl);
    ASSERT_EQ(pHero->m_equipment.m_items[kRingSlot], nullptr);
    EXPECT_EQ(pHero->m_derivedStats.m_resistFire, 0);
    EXPECT_EQ(ArmourClassShown(), inPlay);
    m_road.CaptureDrawn("ring-off", RECT{0, 0, 1, 1});
    ClickSlot(kFirstBackpackControl);
    ASSERT_EQ(pHero->m_equipment.m_items[22], pBand);

    m_road.PressKey(VK_ESCAPE);
    ASSERT_TRUE(m_road.TickUntil([&] { return m_road.Current() == &m_road.World(); }, Road::kMostSwitchTicks));
    m_road.Tick(30);
    EXPECT_EQ(std::to_string(pHero->m_derivedStats.m_armorClass), inPlay);
}

} // namespace
