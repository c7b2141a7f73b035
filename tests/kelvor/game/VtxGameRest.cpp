// The protagonist's death countdown: cut-scene mode, the area script's
// trigger raised once, and the expiry with its one added death.
#include "game/CVtxGame.h"

#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "game/CGameObjectRegistry.h"
#include "util/ByteOrder.h"
#include "message/CMessage.h"
#include "network/DkNetwork.h"
#include "menuscreens/VtxScreenChapter.h"
#include "gamescreens/VtxScreenStore.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "screen/ckelvorprojector.h"

#include "fixtures/ChapterLayoutWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TwoDaWriter.h"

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
        for (CGameSprite* pSprite : {m_protagonist, m_script, m_other}) {
            m_area->objectsSorted.AddTail(reinterpret_cast<void*>(intptr_t{pSprite->GetId()}));
            // Only the triggers the death raises are looked at here, not the
            // one every new object waits with.
            while (!pSprite->m_pendingTriggers.IsEmpty())
                delete pSprite->m_pendingTriggers.RemoveHead();
        }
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

// Resting with the party of the death tests (the protagonist alone, then a
// companion), outside a session.
class VtxGameRestTest : public VtxGameDeathTest {
protected:
    void SetUp() override
    {
        // The chapter screen's layout, and two dreams' texts.
        for (const auto& f : fixtures::ChapterFiles())
            m_dir.WriteFile("override/" + f.file, f.bytes);
        InstallFiles("2da", {{"DRMTXT3", fixtures::ChapterTextTable({1, 2})},
                             {"DRMTXT6", fixtures::ChapterTextTable({1, 2})},
                             // The calendar the rest's time feedback is told in.
                             {"MONTHS", fixtures::TwoDaWriter("0").Columns({"DAYS"}).Row("0", {"30"}).Text()}});
        // The time feedback fetches its units' texts (references up to 19313);
        // the chapter screen's Done caption is 28641, its dream panels' title
        // the highest.
        fixtures::TalkTableWriter tlk;
        for (uint32_t i = 0; i <= fixtures::kChapterDreamTitle; ++i)
            tlk.AddEntry("");
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));
        VtxGameDeathTest::SetUp();
        m_companion = Add();
        m_game->m_fixedCharacterSlots[1] = m_companion->GetId();
        m_game->m_partyIds[1] = m_companion->GetId();
        m_game->m_partyCount = 2;
        m_chapter = std::make_unique<CVtxScreenChapter>();
        m_store = std::make_unique<CVtxScreenStore>();
        m_projector = std::make_unique<CKelvorProjector>();
        m_app->m_pScreenChapter = m_chapter.get();
        m_chapter->OnStartup();
        ASSERT_TRUE(m_chapter->m_manager.m_bLoaded);
        m_app->m_pScreenStore = m_store.get();
        m_app->m_pKelvorProjector = m_projector.get();
        // Raised by the rest right before it asks for the "TIME" movie.
        m_projector->m_inGame = FALSE;
    }
    void TearDown() override
    {
        m_app->m_pScreenChapter = nullptr;
        m_app->m_pScreenStore = nullptr;
        m_app->m_pKelvorProjector = nullptr;
        VtxGameDeathTest::TearDown();
        m_chapter.reset();
        m_store.reset();
        m_projector.reset();
    }
    void SetGlobal(const char* name, int32_t value)
    {
        CGameVariable variable;
        variable.SetName(name);
        variable.m_intValue = value;
        m_game->GetVariables()->AddVariable(variable);
    }
    int32_t Global(const char* name) { return m_game->GetVariables()->FindVariable(name)->m_intValue; }

    CGameSprite* m_companion = nullptr;
    std::unique_ptr<CVtxScreenChapter> m_chapter;
    std::unique_ptr<CVtxScreenStore> m_store;
    std::unique_ptr<CKelvorProjector> m_projector;
};

TEST_F(VtxGameRestTest, EveryMemberIsHealedAndRestsAndEightHoursPass)
{
    const uint32_t before = m_game->m_clock.m_gameTime;
    EXPECT_FALSE(m_game->RestParty(255, 10, 0));
    EXPECT_EQ(m_game->m_clock.m_gameTime, before + 36000);
    // The heal and the rest of each member come first (the time feedback
    // may follow).
    ASSERT_GE(Letters().size(), 4u);
    int i = 0;
    for (POSITION pos = m_app->m_cMessageQueue.m_list.GetHeadPosition(); i < 4; ++i) {
        CMessage* pMessage = m_app->m_cMessageQueue.m_list.GetNext(pos);
        const int32_t member = i < 2 ? m_protagonist->GetId() : m_companion->GetId();
        EXPECT_EQ(pMessage->m_targetId, member);
        if (i % 2 == 0) {
            const CGameEffect* pEffect = static_cast<CMessageAddEffect*>(pMessage)->m_pEffect;
            EXPECT_EQ(pEffect->opcode, 17);
            EXPECT_EQ(pEffect->param1, 10);
            EXPECT_EQ(pEffect->param2, i == 0 ? 4 : 0);
        } else {
            EXPECT_EQ(static_cast<CMessageInsertAction*>(pMessage)->m_action.m_id, 96);
        }
    }
    // No dream: the "TIME" movie plays in the game.
    EXPECT_TRUE(m_projector->m_inGame);
    EXPECT_EQ(m_game->m_countdownWords[3], 0);
}

TEST_F(VtxGameRestTest, AnEarlierChaptersDreamIsShownAndTheCurrentOneNeverRightAfterADream)
{
    SetGlobal("DREAM", 2);
    SetGlobal("CHAPTER", 4);
    EXPECT_FALSE(m_game->Rest(255, 1, 0));
    EXPECT_EQ(Global("DREAM"), 3);
    EXPECT_EQ(m_chapter->m_dream, 3);
    ASSERT_NE(m_chapter->m_pCurrentPanel, nullptr);
    EXPECT_EQ(m_chapter->m_pCurrentPanel->m_nID, 53u);
    EXPECT_EQ(m_game->m_countdownWords[3], 1);
    EXPECT_EQ(m_app->GetCurrentScreen(), m_chapter.get());
    EXPECT_FALSE(m_projector->m_inGame);

    // Dream 6 belongs to the current chapter: never on the rest right after
    // a dream.
    m_app->m_pCurrentScreen = m_world.get();
    SetGlobal("CHAPTER", 6);
    EXPECT_FALSE(m_game->Rest(255, 1, 0));
    EXPECT_EQ(Global("DREAM"), 3);
    EXPECT_EQ(m_game->m_countdownWords[3], 0);
    EXPECT_TRUE(m_projector->m_inGame);
    // Without its text a dream is not found at all.
    SetGlobal("CHAPTER", 5);
    m_game->Rest(255, 1, 0);
    EXPECT_EQ(Global("DREAM"), 3);
}

TEST_F(VtxGameRestTest, ARestFromAStoreGoesBackToTheStoreWithoutTheMovie)
{
    m_app->m_pCurrentScreen = m_store.get();
    EXPECT_TRUE(m_game->RestParty(255, 5, 1));
    EXPECT_FALSE(m_projector->m_inGame);
    EXPECT_EQ(m_app->GetCurrentScreen(), m_store.get());
    EXPECT_GE(Letters().size(), 4u);
}

// Whether the party may rest or open a store: the protagonist and a
// companion standing in the loaded area, which holds no objects of its own.
// The host of a session rests at once only in free play; in either
// cut-scene mode the rest waits as the world screen's request.
TEST_F(VtxGameRestTest, TheHostsRestWaitsInEitherCutSceneMode)
{
    CNetwork& net = m_app->m_network;
    net.m_isHost = TRUE;
    net.m_sessionActive = TRUE;
    for (int32_t nMode : {CVtxGame::kGameModeDialog, CVtxGame::kGameModeDialogLocked}) {
        SCOPED_TRACE(nMode);
        m_world->m_restRequest = 0;
        m_game->m_gameMode = nMode;
        EXPECT_TRUE(m_game->RestParty(255, 8, 0));
        EXPECT_EQ(m_world->m_restRequest, 1);
        EXPECT_EQ(m_world->m_restRequestValue1, 8);
    }
    net.m_sessionActive = FALSE;
    net.m_isHost = FALSE;
    m_game->m_gameMode = CVtxGame::kGameModeNormal;
}

class VtxGameCanRestTest : public VtxGameDeathTest {
protected:
    void SetUp() override
    {
        VtxGameDeathTest::SetUp();
        m_area->objectsSorted.RemoveAll();
        m_area->loaded = 1;
        m_companion = Add();
        m_companion->m_pArea = m_area.get();
        m_game->m_fixedCharacterSlots[1] = m_companion->GetId();
        m_game->m_partyIds[1] = m_companion->GetId();
        m_game->m_partyCount = 2;
        m_protagonist->m_pos = {1000, 1000};
    }
    void Stand(POINT offset) { m_companion->m_pos = {1000 + offset.x, 1000 + offset.y}; }
    void SetAreaFlags(uint32_t flags) { platform::WriteLE32(m_area->header + 12, flags); }

    CGameSprite* m_companion = nullptr;
};

TEST_F(VtxGameCanRestTest, TheLivingMustStandTogether)
{
    struct Case {
        POINT offset;
        BOOL allowed;
        DWORD reason;
    } cases[] = {
        {{510, 0}, TRUE, 4241},   {{512, 0}, TRUE, 4241},   {{513, 0}, FALSE, 55021}, {{600, 0}, FALSE, 55021},
        {{0, 384}, TRUE, 4241},   {{0, -384}, TRUE, 4241},  {{0, 385}, FALSE, 55021}, {{-600, 0}, FALSE, 55021},
    };
    for (const Case& c : cases) {
        Stand(c.offset);
        DWORD reason = 0;
        EXPECT_EQ(m_game->CanRest(reason, 0), c.allowed) << c.offset.x << "," << c.offset.y;
        EXPECT_EQ(reason, c.reason) << c.offset.x << "," << c.offset.y;
    }
    // A dead member's place does not count; with nobody alive: 34599.
    Stand({600, 0});
    m_companion->GetDerivedStats().m_stateFlags = CComputedStats::STATE_DEAD;
    DWORD reason = 0;
    EXPECT_TRUE(m_game->CanRest(reason, 0));
    m_protagonist->GetDerivedStats().m_stateFlags = CComputedStats::STATE_DEAD;
    EXPECT_FALSE(m_game->CanRest(reason, 0));
    EXPECT_EQ(reason, 34599u);
    // Another area is as far as any distance.
    m_protagonist->GetDerivedStats().m_stateFlags = 0;
    m_companion->GetDerivedStats().m_stateFlags = 0;
    Stand({0, 0});
    CGameArea elsewhere(1);
    m_companion->m_pArea = &elsewhere;
    EXPECT_FALSE(m_game->CanRest(reason, 0));
    EXPECT_EQ(reason, 55021u);
    EXPECT_FALSE(m_game->CanStartStore(reason));
    EXPECT_EQ(reason, 55021u);
    m_companion->m_pArea = m_area.get();
}

TEST_F(VtxGameCanRestTest, PermissionSaveAndAreaAnswers)
{
    Stand({10, 10});
    DWORD reason = 0;
    m_game->m_permissions.SetPermission(CGamePermission::LEADER, 0);
    EXPECT_FALSE(m_game->CanRest(reason, 0));
    EXPECT_EQ(reason, 55013u);
    m_game->m_permissions.SetPermission(CGamePermission::LEADER, 1);

    // The loaded area's rest rule, asked only outside a store.
    SetAreaFlags(4);
    EXPECT_FALSE(m_game->CanRest(reason, 0));
    EXPECT_EQ(reason, 38586u);
    EXPECT_TRUE(m_game->CanRest(reason, 1));
    EXPECT_EQ(reason, 4241u);
    SetAreaFlags(0);

    // A refused save maps its reason: a fade (34597) reads 34601.
    m_area->fadeOutActive.store(1);
    EXPECT_FALSE(m_game->CanRest(reason, 0));
    EXPECT_EQ(reason, 34601u);
    reason = 7;
    EXPECT_FALSE(m_game->CanStartStore(reason));
    EXPECT_EQ(reason, 0xFFFFFFFFu);
    m_area->fadeOutActive.store(0);
    reason = 7;
    EXPECT_TRUE(m_game->CanStartStore(reason));
    EXPECT_EQ(reason, 7u);   // left as it was
}

} // namespace
