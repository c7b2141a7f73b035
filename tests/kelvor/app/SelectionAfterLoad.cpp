// ctest: keeps artefacts
// The party's selection after a saved game is loaded back, on the real
// application object and the demo road (PlayThroughRoad.h): the goblin that
// the demo area's spawn rules place when the party enters is saved with the
// area and loaded with it, and neither the bar's select-all button nor a
// ground click then takes it along with the party.
#include "kelvor/app/PlayThroughRoad.h"
#include "kelvor/app/RoadSaveLoad.h"
#include "kelvor/app/RoadStart.h"

#include "game/CSelectionGroup.h"
#include "ui/controls/UIControlButtons.h"

#include <gtest/gtest.h>

#include <string>
#include <strings.h>
#include <vector>

namespace {

using fixtures::DemoArea;
using playthrough::Road;

// Open ground away from where the party and the goblin stand.
constexpr POINT kGroundPoint = {900, 650};
// Ticks in a row in which the game could be saved before it is.
constexpr int kSaveableTicks = 30;

class SelectionAfterLoadTest : public playthrough::WalkedToPointTest {
protected:
    // The ids of the visible area's goblins (the spawn rules give them the
    // goblin's name as their script name).
    std::vector<int32_t> Goblins()
    {
        std::vector<int32_t> ids;
        CGameArea* pArea = m_road.Visible();
        if (pArea == nullptr)
            return ids;
        for (int32_t id : Road::ObjectIds(*pArea))
            if (CGameSprite* pCreature = m_road.Creature(id);
                pCreature != nullptr && strcasecmp(pCreature->GetScriptName(), DemoArea::Goblin) == 0)
                ids.push_back(id);
        return ids;
    }

    // Clicks the bar's select-all button; false when the bar has none.
    bool ClickSelectAll()
    {
        CZvVtxScreenWorld& world = m_road.World();
        for (POSITION p = world.m_manager.m_lPanels.GetHeadPosition(); p != nullptr;) {
            CUILayoutPanel* pPanel = world.m_manager.m_lPanels.GetNext(p);
            for (POSITION c = pPanel->m_lControls.GetHeadPosition(); c != nullptr;)
                if (auto* pButton = dynamic_cast<CUIControlButtonSelectAll*>(pPanel->m_lControls.GetNext(c)))
                    return m_road.ClickControl(world.m_manager, pPanel->m_nID, pButton->m_nID);
        }
        return false;
    }
};

TEST_F(SelectionAfterLoadTest, ASpawnedGoblinStaysOutOfThePartysSelectionAfterALoad)
{
    CVtxGame& game = m_road.Game();
    ASSERT_FALSE(Goblins().empty()) << "entering the area placed no goblin";
    // Until the sage's ward has played, and while anyone is still busy, the
    // game cannot be saved: it is saved once it could be for a while.
    int saveable = 0;
    ASSERT_TRUE(m_road.TickUntil(
        [&] {
            DWORD reason = 0;
            saveable = game.CanSaveGame(reason, FALSE, FALSE) != FALSE ? saveable + 1 : 0;
            return saveable >= kSaveableTicks;
        },
        2000));
    ASSERT_EQ(playthrough::SaveLoadAndCompare(m_road), "");

    const std::vector<int32_t> goblins = Goblins();
    ASSERT_FALSE(goblins.empty()) << "the loaded area holds no goblin";
    for (int32_t id : goblins)
        EXPECT_EQ(game.m_controlledCreatures.Find(id), nullptr) << "goblin " << id << " answers to the player";

    ASSERT_TRUE(ClickSelectAll()) << "the bar has no select-all button";
    m_road.Tick(3);
    CSelectionGroup& group = game.selectionGroup;
    ASSERT_GT(group.GetCount(), 0);
    int32_t* pIds = group.GetMemberIds();
    std::vector<int32_t> selected(pIds, pIds + group.GetCount());
    delete[] pIds;
    for (int32_t id : selected)
        EXPECT_NE(game.GetCharacterIndex(id), -1) << "creature " << id << " is selected but not in the party";
    for (int32_t id : goblins) {
        CGameSprite* pGoblin = m_road.Creature(id);
        ASSERT_NE(pGoblin, nullptr);
        EXPECT_FALSE(pGoblin->m_selected) << "goblin " << id;
    }
    m_road.CaptureDrawn("selected-all", m_road.ViewRect());

    // A ground click moves the party member alone.
    std::vector<POINT> before;
    for (int32_t id : goblins)
        before.push_back(m_road.Creature(id)->m_pos);
    ASSERT_EQ(m_road.WalkTo(kGroundPoint), "");
    for (size_t n = 0; n < goblins.size(); ++n) {
        const POINT at = m_road.Creature(goblins[n])->m_pos;
        EXPECT_TRUE(at.x == before[n].x && at.y == before[n].y)
            << "goblin " << goblins[n] << " walked from " << playthrough::At(before[n]) << " to "
            << playthrough::At(at);
    }
    m_road.CaptureDrawn("walked", m_road.ViewRect());
}

} // namespace
