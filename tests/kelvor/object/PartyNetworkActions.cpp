// Actions on the game as a whole: the party's travel order, the final save
// and the two network-game steps, which end at once in single play. No test
// opens a session: the frame's session and host flags are set by hand.
#include "object/CGameAIBase.h"

#include "creature/ObjCreature.h"
#include "message/CGameMessageLayer.h"

#include "ScriptObjectTest.h"
#include "fixtures/CreatureWriter.h"

#include <filesystem>
#include <string>

namespace {

// The tests play the other side of the network themselves: between two runs of the same action
// they set the session flags and the message layer's sync flags that a host or client would
// change, then check whether the action waits (0) or ends (-1).
class PartyNetworkActionsTest : public ScriptObjectTest {
protected:
    void TearDown() override
    {
        // Put back before the base class tears down, so its cleanup runs without a session
        // flagged.
        m_app->m_network.m_sessionActive = FALSE;
        m_app->m_network.m_isHost = FALSE;
        ScriptObjectTest::TearDown();
    }
    CGameSprite& NewCharacter(int16_t slot)
    {
        // Built once and used for every character, since they differ only in their slot.
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                     static_cast<uint32_t>(kImage.size()));
        EXPECT_NE(pCreature, nullptr);
        // The id goes both to the chosen fixed slot and to the next party place, so the slots may
        // have gaps while the party list has none.
        m_game->m_fixedCharacterSlots[slot] = pCreature->GetId();
        m_game->m_partyIds[m_game->m_partyCount++] = pCreature->GetId();
        return *pCreature;
    }
    CGameMessageLayer& Layer() { return m_app->m_cMessageLayer; }
    int16_t Run(CGameAIBase& object, int16_t id)
    {
        // Only the id is set and the other fields stay, so a second call acts like the next turn
        // of an action that is still waiting.
        object.m_curAction.m_id = id;
        return object.ExecuteAction();
    }
};

TEST_F(PartyNetworkActionsTest, NetworkStepsEndAtOnceInSinglePlay)
{
    CGameAreaScriptRunner& runner = NewRunner();
    EXPECT_EQ(Run(runner, 183), -1);
    EXPECT_EQ(Run(runner, 189), -1);
    // The flags are summed, so a single one left set makes the check fail.
    EXPECT_EQ(Layer().m_bSyncRequested + Layer().m_bSyncReleased + Layer().m_bSyncRunning + Layer().m_bSyncComplete,
              0);
    EXPECT_TRUE(m_app->m_cMessageQueue.m_list.IsEmpty());
}

TEST_F(PartyNetworkActionsTest, HostWaitsUntilEveryClientHasAnswered)
{
    CGameAreaScriptRunner& runner = NewRunner();
    m_app->m_network.m_sessionActive = TRUE;
    m_app->m_network.m_isHost = TRUE;
    // Both flags are left over on purpose: starting the wait must clear them, or an old release
    // could count for the new sync.
    Layer().m_bSyncRequested = 1;
    Layer().m_bSyncReleased = 1;
    // 0 keeps the action running. The first call starts the sync, and the second, with no answer
    // in between, only goes on waiting.
    EXPECT_EQ(Run(runner, 183), 0);
    EXPECT_EQ(Layer().m_bSyncRunning, 1);
    EXPECT_EQ(Layer().m_bSyncRequested, 0);
    EXPECT_EQ(Layer().m_bSyncReleased, 0);
    EXPECT_EQ(Run(runner, 183), 0);
    // Stands for the last client's answer, since no client exists here.
    Layer().m_bSyncComplete = 1;
    EXPECT_EQ(Run(runner, 183), -1);
    // Both flags are down again, so a later sync starts from a clean state.
    EXPECT_EQ(Layer().m_bSyncRunning + Layer().m_bSyncComplete, 0);
}

TEST_F(PartyNetworkActionsTest, ClientWaitsForTheHostsRelease)
{
    CGameAreaScriptRunner& runner = NewRunner();
    m_app->m_network.m_sessionActive = TRUE;
    m_app->m_network.m_isHost = FALSE;
    // The session is active without the host flag, so the step takes the client's way: it raises
    // its request and waits for the release instead of running the sync.
    EXPECT_EQ(Run(runner, 183), 0);
    EXPECT_EQ(Layer().m_bSyncRequested, 1);
    EXPECT_EQ(Run(runner, 183), 0);
    Layer().m_bSyncReleased = 1;
    EXPECT_EQ(Run(runner, 183), -1);
    // The request and the release are used up together when the wait ends.
    EXPECT_EQ(Layer().m_bSyncRequested + Layer().m_bSyncReleased, 0);
}

TEST_F(PartyNetworkActionsTest, TravelOrderHeadsEveryCharactersClearedQueue)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& first = NewCharacter(0);
    // Slot 1 stays empty, so the order has to get past a gap in the fixed slots.
    CGameSprite& second = NewCharacter(2);
    first.AddAction(Action(36, 1));
    second.AddAction(Action(36, 2));
    second.AddAction(Action(36, 3));

    runner.m_curAction = Action(281, 5);
    runner.m_curAction.m_string1 = "AR0200";
    runner.m_curAction.m_string2 = "EXIT";
    runner.m_curAction.m_point = {40, 60};
    EXPECT_EQ(runner.ExecuteAction(), -1);
    // The queues are checked once the messages have run. Each must then hold a single action,
    // although the first character was given one before and the second two.
    m_app->m_cMessageQueue.RunMessages();
    for (CGameSprite* pCreature : {&first, &second}) {
        ASSERT_EQ(pCreature->m_actionQueue.GetCount(), 1);
        const CScriptAction& travel = *pCreature->m_actionQueue.GetHead();
        // Action 281 reaches the characters as action 110, with its integer, both strings and its
        // point carried over.
        EXPECT_EQ(travel.m_id, 110);
        EXPECT_EQ(travel.m_int1, 5);
        EXPECT_EQ(travel.m_string1, "AR0200");
        EXPECT_EQ(travel.m_string2, "EXIT");
        EXPECT_EQ(travel.m_point.x, 40);
        EXPECT_EQ(travel.m_point.y, 60);
    }
    // The acting object's own action is unchanged.
    EXPECT_EQ(runner.m_curAction.m_id, 281);
}

TEST_F(PartyNetworkActionsTest, FinalSaveGivesUpAndRetakesTheUpdatesHold)
{
    CGameAreaScriptRunner& runner = NewRunner();
    m_game->m_currentSaveName = "000000001-Quick-Save";
    CGameObject* pHeld = nullptr;
    // The area update holds the acting object exclusively while it runs.
    ASSERT_EQ(Registry().GetDeny(runner.GetId(), CGameObjectRegistry::kGameThread, &pHeld, INFINITE),
              CGameObjectRegistry::kDone);
    // The old name 000000001-Quick-Save gives way to 000000002-Final-Save, and the save must
    // succeed although the caller holds the acting object.
    EXPECT_EQ(Run(runner, 190), -1);
    EXPECT_EQ(m_game->m_currentSaveName, CString("000000002-Final-Save"));
    EXPECT_TRUE(std::filesystem::exists(m_dir / "save/000000002-Final-Save/VESHARN.GAM"));
    // The entry index is the upper half of the id without its top bit, so an id of 0x00030001
    // would be entry 3. A count of 1 means the hold is back exactly once, neither lost nor
    // doubled.
    EXPECT_EQ(Registry().m_entries[(runner.GetId() >> 16) & 0x7FFF].m_denyCounts[CGameObjectRegistry::kGameThread], 1);
    // Gives back the test's own hold from above before the action runs again.
    Registry().ReleaseDeny(runner.GetId(), CGameObjectRegistry::kGameThread);

    // A client never saves.
    m_app->m_network.m_sessionActive = TRUE;
    // A name no save would produce: finding it unchanged shows that nothing was saved.
    m_game->m_currentSaveName = "KEEP";
    EXPECT_EQ(Run(runner, 190), -1);
    EXPECT_EQ(m_game->m_currentSaveName, CString("KEEP"));
}

} // namespace
