// The protagonist's death countdown: cut-scene mode, the area script's
// trigger raised once, and the expiry with its one added death.
#include "game/CVtxGame.h"

#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "message/CMessage.h"
#include "screen/ZvVtxScreenWorld.h"

#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class VtxGameDeathTest : public OverrideFolderTest {
protected:
    void SetUp() override
    {
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        m_world = std::make_unique<CZvVtxScreenWorld>();
        m_app->m_pScreenWorld = m_world.get();
        m_app->m_pCurrentScreen = m_world.get();
        m_area = std::make_unique<CGameArea>(0);
        m_game->m_areaSlots[0] = m_area.get();
        m_game->m_visibleAreaIndex = 0;
        m_protagonist = Add();
        m_protagonist->m_pArea = m_area.get();
        m_game->m_fixedCharacterSlots[0] = m_protagonist->GetId();
        m_game->m_partyIds[0] = m_protagonist->GetId();
        m_game->m_partyCount = 1;
        m_script = Add();
        m_area->areaScriptObjectId = m_script->GetId();
        m_script->m_pArea = m_area.get();
        m_other = Add();
        for (CGameSprite* pSprite : {m_protagonist, m_script, m_other})
            m_area->objectsSorted.AddTail(reinterpret_cast<void*>(intptr_t{pSprite->GetId()}));
    }
    void TearDown() override
    {
        m_app->m_cMessageQueue.RemoveAll();
        m_game->m_areaSlots[0] = nullptr;
        m_app->m_pScreenWorld = nullptr;
        m_app->m_pCurrentScreen = nullptr;
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
        m_world.reset();
    }
    CGameSprite* Add()
    {
        auto* pSprite = new CGameSprite(nullptr, 0);
        int32_t nId = -1;
        EXPECT_EQ(m_game->m_objectRegistry.Add(&nId, pSprite, INFINITE), CGameObjectRegistry::kDone);
        pSprite->m_id = nId;
        return pSprite;
    }
    // The world screen's per-tick step of the countdown.
    void WorldUpdate()
    {
        int32_t& countdown = m_game->m_countdownWords[0];
        if (countdown <= 0)
            return;
        m_game->RaiseDeathTrigger();
        if (--countdown == 0)
            m_game->OnDeathCountdownExpired();
    }
    std::vector<char> Letters()
    {
        std::vector<char> letters;
        for (POSITION pos = m_app->m_cMessageQueue.m_list.GetHeadPosition(); pos != nullptr;)
            letters.push_back(static_cast<char>(m_app->m_cMessageQueue.m_list.GetNext(pos)->GetMsgSubType()));
        return letters;
    }

    std::unique_ptr<CVtxGame> m_game;
    std::unique_ptr<CZvVtxScreenWorld> m_world;
    std::unique_ptr<CGameArea> m_area;
    CGameSprite* m_protagonist = nullptr;
    CGameSprite* m_script = nullptr;
    CGameSprite* m_other = nullptr;
};

TEST_F(VtxGameDeathTest, TheCountdownRaisesItsTriggerOnceAndTheExpiryCountsOneDeath)
{
    CGameVariable deaths;
    deaths.SetName("Death");
    deaths.m_intValue = 2;
    ASSERT_TRUE(m_game->GetVariables()->AddVariable(deaths));

    m_game->StartDeathCountdown();
    EXPECT_EQ(m_game->m_gameMode, 322);
    EXPECT_EQ(m_game->m_countdownWords[0], 150);
    EXPECT_EQ(m_game->m_countdownWords[2], 1);
    EXPECT_EQ(Letters(), std::vector<char>{'P'});
    EXPECT_EQ(static_cast<CMessageCutSceneMode*>(m_app->m_cMessageQueue.m_list.GetHead())->m_enter, 1);
    m_app->m_cMessageQueue.RemoveAll();

    for (int i = 0; i < 149; ++i)
        WorldUpdate();
    EXPECT_EQ(m_script->m_pendingTriggers.GetCount(), 1);
    EXPECT_EQ(m_script->m_pendingTriggers.GetHead()->m_id, 16555);
    EXPECT_EQ(m_world->m_deathCheckPending, 0);
    EXPECT_EQ(m_game->m_gameMode, 322);

    WorldUpdate();
    EXPECT_EQ(m_game->m_countdownWords[0], 0);
    EXPECT_EQ(m_game->m_countdownWords[1], 1);
    EXPECT_EQ(m_game->m_gameMode, -1);
    EXPECT_EQ(m_world->m_deathCheckPending, 1);
    EXPECT_EQ(m_area->fadeOutActive.load(), 1);
    EXPECT_EQ(m_game->GetVariables()->FindVariable("DEATH")->m_intValue, 3);
    // Leave cut-scene mode, then every other creature of the area drops
    // its actions.
    EXPECT_EQ(Letters(), (std::vector<char>{'P', 'F', 'A', 'F', 'A'}));
    for (int i = 0; i < 10; ++i)
        WorldUpdate();
    EXPECT_EQ(m_game->GetVariables()->FindVariable("DEATH")->m_intValue, 3);
    EXPECT_EQ(m_script->m_pendingTriggers.GetCount(), 1);
}

TEST_F(VtxGameDeathTest, AnUnreadableProtagonistLeavesTheTriggerForALaterUpdate)
{
    m_game->m_partyIds[0] = 9999;
    m_game->StartDeathCountdown();
    EXPECT_EQ(m_game->m_countdownWords[2], 0);
    EXPECT_TRUE(m_script->m_pendingTriggers.IsEmpty());
    m_game->m_partyIds[0] = m_protagonist->GetId();
    WorldUpdate();
    EXPECT_EQ(m_script->m_pendingTriggers.GetCount(), 1);
    // A mode other than the death's own is left alone at the expiry; a
    // missing "Death" variable is not created.
    m_game->m_gameMode = 386;
    m_game->OnDeathCountdownExpired();
    EXPECT_EQ(m_game->m_gameMode, 386);
    EXPECT_EQ(m_game->GetVariables()->FindVariable("DEATH"), nullptr);
}

} // namespace
