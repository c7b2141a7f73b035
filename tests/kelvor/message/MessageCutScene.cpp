// Runs of the cut-scene and game-slot messages.
#include "MessageTestSupport.h"

#include "area/CGameArea.h"
#include "util/ByteOrder.h"

#include <gtest/gtest.h>

namespace {

// Runs the cut-scene and game-slot messages against a world screen and a game. The helpers put
// walking creatures into areas and a dialogue panel on the screen; the tests then run a message
// directly and look at the game mode, the panels, the followed object and the creatures. Entering
// and leaving work as a pair, as leaving restores what entering put aside.
class MessageCutSceneTest : public WorldMessageTest {
protected:
    void TearDown() override
    {
        // The tests put these areas into the slots themselves, so they are deleted here, before
        // the base teardown. Going through a reference lets each slot be cleared as well, so no
        // pointer to a deleted area remains.
        for (CGameArea*& pArea : Game().m_areaSlots) {
            delete pArea;
            pArea = nullptr;
        }
        WorldMessageTest::TearDown();
    }
    // A creature with an animation type and a path, in the area's list.
    CGameSprite* WalkingCreatureIn(CGameArea* area, int32_t remoteId)
    {
        static const uint8_t kColors[7] = {};
        CGameSprite* pCreature = NewCreature();
        delete pCreature->m_animation.m_animationType;
        pCreature->m_animation.m_animationType = CGameAnimationType::Create(0x6000, kColors, 0, nullptr);
        // The run flag starts at 1 so that a stopped creature, with flag 0, can be told from one
        // left running.
        pCreature->m_animation.SetRunMode(1, TRUE);
        // The path and its length have to agree; stopping is recognised by the path being gone.
        pCreature->m_path = new int32_t[2]{1, 2};
        pCreature->m_pathLength = 2;
        const int32_t nId = Add(pCreature, remoteId);
        // The area's list holds object ids stored as pointer values, not pointers to the
        // creatures. The id is widened to pointer size before the cast.
        area->objectsSorted.AddTail(reinterpret_cast<void*>(static_cast<intptr_t>(nId)));
        return pCreature;
    }
    // The world screen's dialogue panel (7), shown or not.
    void AddDialogPanel(BOOL enabled)
    {
        std::vector<uint8_t> record(CUILayoutPanel::kRecordSize, 0);
        platform::WriteLE32(record.data(), 7);
        platform::WriteLE16(record.data() + 8, 10);
        platform::WriteLE16(record.data() + 10, 10);
        CUILayoutPanel* pPanel = new CUILayoutPanel(&m_world->m_manager, record.data());
        pPanel->m_bEnabled = enabled;
        m_world->m_manager.m_lPanels.AddTail(pPanel);
        // No layout is loaded here, so the manager has to be marked as loaded by hand.
        m_world->m_manager.m_bLoaded = TRUE;
    }
};

TEST_F(MessageCutSceneTest, EnteringStopsTheCurrentAreaOnlyAndResumesASinglePlayPause)
{
    Game().m_areaSlots[0] = new CGameArea(0);
    Game().m_areaSlots[1] = new CGameArea(1);
    // Only the creature in area 0 may be stopped; the one in area 1 is there to show that other
    // areas keep moving.
    Game().m_visibleAreaIndex = 0;
    CGameSprite* pHere = WalkingCreatureIn(Game().m_areaSlots[0], 1);
    CGameSprite* pThere = WalkingCreatureIn(Game().m_areaSlots[1], 2);
    m_world->m_paused = 1;
    // Entering sets the followed id to -1 and leaving has to bring this 5 back, so the value must
    // survive the cut scene.
    m_world->m_followId = 5;

    CMessageCutSceneMode(1, -1, -1).Run();
    EXPECT_EQ(Game().m_gameMode, 322);
    EXPECT_EQ(Game().cutSceneMode, 1);
    EXPECT_EQ(m_world->m_paused, 0);
    EXPECT_EQ(m_world->m_mainPanelsEnabled, 0);
    EXPECT_EQ(m_world->m_followId, -1);
    EXPECT_EQ(pHere->m_path, nullptr);
    EXPECT_EQ(pHere->m_animation.GetAnimationType()->m_runFlag, 0);
    EXPECT_NE(pThere->m_path, nullptr);
    EXPECT_EQ(pThere->m_animation.GetAnimationType()->m_runFlag, 1);

    // Leaving without a dialogue on screen: normal mode, panels and view back.
    CMessageCutSceneMode(0, -1, -1).Run();
    EXPECT_EQ(Game().m_gameMode, -1);
    EXPECT_EQ(Game().cutSceneMode, 0);
    EXPECT_EQ(m_world->m_mainPanelsEnabled, 1);
    EXPECT_EQ(m_world->m_followId, 5);
}

TEST_F(MessageCutSceneTest, LeavingWhileADialogueWithLinesIsShownKeepsTheDialogueMode)
{
    AddDialogPanel(TRUE);
    // One state makes the dialogue count as having lines; the shown panel alone is not the case
    // tested.
    m_world->m_dialog.m_states.Add(new CGameDialogState);
    // The partner byte decides which dialogue mode is restored: 386 for 0 and 1282 for 1. In both
    // cases the main panels stay off, since the dialogue is still on screen.
    for (uint8_t partner : {0, 1}) {
        m_world->m_dialogPartner = partner;
        CMessageCutSceneMode(1, -1, -1).Run();
        CMessageCutSceneMode(0, -1, -1).Run();
        EXPECT_EQ(Game().m_gameMode, partner ? 1282 : 386);
        EXPECT_EQ(Game().cutSceneMode, 0);
        EXPECT_EQ(m_world->m_mainPanelsEnabled, 0);
    }
    // Leaving outside cut-scene mode keeps the mode word.
    Game().m_gameMode = 77;
    CMessageCutSceneMode(0, -1, -1).Run();
    EXPECT_EQ(Game().m_gameMode, 77);
}

TEST_F(MessageCutSceneTest, ClearGameSlotDeletesAnOwnedObjectAndIgnoresBadIndexes)
{
    // 99 is the highest index used here that counts as a slot. The message deletes the object and
    // clears its slot, so the test has nothing left to free.
    Game().m_ownedObjects[99] = new CGameObject;
    CMessageClearGameSlot(99, -1, -1).Run();
    EXPECT_EQ(Game().m_ownedObjects[99], nullptr);
    // The same slot again, now empty, and then an index past the end and a negative one: none of
    // them may do anything.
    CMessageClearGameSlot(99, -1, -1).Run();
    CMessageClearGameSlot(100, -1, -1).Run();
    CMessageClearGameSlot(-1, -1, -1).Run();
}

} // namespace
