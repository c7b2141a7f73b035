// The creature's small actions (store, kill counter, hit overlay, floating
// texts, the add-once to a variable) and its answer to the save check.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "area/CGameArea.h"
#include "creature/CFloatMessage.h"
#include "game/CVariableHash.h"
#include "gamescreens/VtxScreenStore.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "fixtures/TalkTableWriter.h"

#include "kelvor/ai/ActionTestSupport.h"
#include "kelvor/creature/CreatureAreaTest.h"
#include "kelvor/screen/StoreLoad.h"
#include "kelvor/screen/WorldLayoutLoad.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace aitest;
using namespace creatureai;

class SmallActionsTest : public CreatureAreaTest {
protected:
    // Strings 0 to 2 of the talk table.
    void SetUp() override
    {
        CreatureAreaTest::SetUp();
        fixtures::TalkTableWriter tlk;
        for (const char* szText : {"zero", "one", "two"})
            tlk.AddEntry(szText);
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));
    }
    CGameSprite* NewListed(POINT at, uint8_t nAllegiance)
    {
        CGameSprite* pCreature = NewCreature();
        pCreature->m_typeAI = CAIObjectType(nAllegiance, 1, 1, 2, 0, 1, 0, pCreature->GetId());
        pCreature->AddToArea(m_area, at, 0, CGameObject::LIST_SORTED);
        m_area->RefreshObjectLists();
        SeeWholeArea(*m_area);
        return pCreature;
    }
    static int16_t Run(CGameSprite& creature, const CScriptAction& action)
    {
        creature.m_curAction = action;
        return creature.ExecuteAction();
    }
    std::vector<CFloatMessage*> Texts()
    {
        std::vector<CFloatMessage*> texts;
        for (POSITION pos = m_area->floatingTexts.GetHeadPosition(); pos != nullptr;)
            texts.push_back(m_area->floatingTexts.GetNext(pos));
        return texts;
    }
    CGameVariable* Global(const char* szName, int32_t value)
    {
        CGameVariable variable;
        variable.SetName(szName);
        variable.m_intValue = value;
        EXPECT_TRUE(Game().GetVariables()->AddVariable(variable));
        return Game().GetVariables()->FindVariable(szName);
    }
};

// Saving is refused for a living hostile creature that the party saw
// within 32 ticks, and for a creature out of the player's control or in a
// dialogue; anything else lets the game be saved.
TEST_F(SmallActionsTest, TheSaveAnswerFollowsHostilitySightControlAndDialogue)
{
    CGameSprite* pCreature = NewListed(Centre(5, 5), 2);
    const struct {
        const char* what;
        uint8_t allegiance;
        int16_t seen;
        bool dead;
        int16_t action;
        int16_t second;
        int32_t int3;
        uint8_t cutScene;
        BOOL answer;
        DWORD ref;
    } cases[] = {
        {"friend", 2, 32, false, 0, 0, 0, 0, TRUE, 0xFFFFFFFF},
        {"hostile in sight", 255, 32, false, 0, 0, 0, 0, FALSE, 34598},
        {"hostile at 200", 200, 1, false, 0, 0, 0, 0, FALSE, 34598},
        {"hostile unseen", 255, 0, false, 0, 0, 0, 0, TRUE, 0xFFFFFFFF},
        {"dead hostile", 255, 32, true, 0, 0, 0, 0, TRUE, 0xFFFFFFFF},
        {"neutral at 199", 199, 32, false, 0, 0, 0, 0, TRUE, 0xFFFFFFFF},
        {"forced dialogue", 2, 32, false, kActionForceDialog, 0, 0, 0, FALSE, 34597},
        {"dialogue", 2, 32, false, kActionInitiateDialog, 0, 0, 0, FALSE, 34597},
        {"second record in dialogue", 2, 32, false, 0, kActionForceDialog, 0, 0, FALSE, 34597},
        {"not interruptible", 2, 32, false, 0, 0, 1, 0, FALSE, 34597},
        {"cut scene", 2, 32, false, 0, 0, 0, 1, FALSE, 34597},
        {"hostile in sight in dialogue", 255, 32, false, kActionForceDialog, 0, 0, 0, FALSE, 34598},
    };
    for (const auto& c : cases) {
        pCreature->m_typeAI.m_allegiance = c.allegiance;
        pCreature->m_visibleCountdown = c.seen;
        pCreature->GetDerivedStats().m_stateFlags = c.dead ? CComputedStats::STATE_DEAD : 0;
        pCreature->m_curAction = CScriptAction(c.action, 0);
        pCreature->m_curAction.m_int3 = c.int3;
        pCreature->m_secondActionId = c.second;
        Game().cutSceneMode = c.cutScene;
        DWORD ref = 7;
        EXPECT_EQ(pCreature->CanSaveGame(ref), c.answer) << c.what;
        EXPECT_EQ(ref, c.ref) << c.what;
    }
    Game().cutSceneMode = 0;
}

// A peaceful creature in the area no longer keeps the area from being saved.
TEST_F(SmallActionsTest, AnAreaWithPeacefulCreaturesMayBeSaved)
{
    NewListed(Centre(5, 5), 2);
    CGameSprite* pFoe = NewListed(Centre(9, 5), 255);
    DWORD ref = 0;
    EXPECT_TRUE(m_area->CanSaveGame(ref));
    pFoe->m_visibleCountdown = 32;
    EXPECT_FALSE(m_area->CanSaveGame(ref));
    EXPECT_EQ(ref, 34598u);
}

// 210 shows the text over the action's target, or over the creature when
// the target is not found; 213 at the action's point with no object; 211 is
// none of the creature's; nothing shows for a creature outside the area on
// screen.
TEST_F(SmallActionsTest, FloatingTextsGoOverTheirObjectOrAtThePoint)
{
    CGameSprite* pSpeaker = NewListed(Centre(5, 5), 128);
    CGameSprite* pOther = NewListed(Centre(9, 5), 128);
    const POINT elsewhere = {250, 170};

    CScriptAction over(210, 1);
    over.m_selector2 = Bound(*pOther);
    EXPECT_EQ(Run(*pSpeaker, over), kDone);
    CScriptAction overMissing(210, 1);
    overMissing.m_selector2 = CAIObjectType(0, 0, 0, 0, 0, 0, 0, 0x7ABC);
    EXPECT_EQ(Run(*pSpeaker, overMissing), kDone);
    CScriptAction atPoint(213, 2);
    atPoint.m_point = elsewhere;
    EXPECT_EQ(Run(*pSpeaker, atPoint), kDone);
    EXPECT_EQ(Run(*pSpeaker, CScriptAction(212, 0)), kDone);
    EXPECT_EQ(Run(*pSpeaker, CScriptAction(211, 1)), kFailed);

    const std::vector<CFloatMessage*> texts = Texts();
    ASSERT_EQ(texts.size(), 4u);
    const struct {
        int32_t owner;
        int32_t x;
        int32_t y;
        int32_t kind;
        const char* text;
    } expected[] = {{pOther->GetId(), 0, 0, 5, "one"},
                    {pSpeaker->GetId(), 0, 0, 5, "one"},
                    {-1, elsewhere.x, elsewhere.y, 1, ""},
                    {pSpeaker->GetId(), 0, 0, 5, ""}};
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i]->GetObjectId(), expected[i].owner) << i;
        EXPECT_EQ(texts[i]->GetKind(), expected[i].kind) << i;
        EXPECT_EQ(texts[i]->GetFlags(), 0) << i;
        EXPECT_EQ(std::string(static_cast<LPCSTR>(texts[i]->GetText())), expected[i].text) << i;
        if (expected[i].owner == -1) {
            EXPECT_EQ(texts[i]->GetX(), expected[i].x);
            EXPECT_EQ(texts[i]->GetY(), expected[i].y);
        }
    }

    // Off screen: done, and nothing shown, 211 included.
    Game().m_visibleAreaIndex = 1;
    EXPECT_EQ(Run(*pSpeaker, CScriptAction(210, 1)), kDone);
    EXPECT_EQ(Run(*pSpeaker, CScriptAction(211, 1)), kDone);
    Game().m_visibleAreaIndex = 0;
    EXPECT_EQ(Texts().size(), 4u);
}

// The store named by the first string (upper case, eight characters) opens
// on the store screen for the actor as owner and the target as customer,
// announced, with play paused; without a target creature the action fails
// and no store opens. The customer is the party's member, who trades.
TEST_F(SmallActionsTest, TheStoreOpensForTheTargetCreatureOnly)
{
    CGameSprite* pOwner = NewListed(Centre(5, 5), 128);
    CGameSprite* pCustomer = NewListed(Centre(7, 5), 2);
    Game().m_partyIds[0] = pCustomer->GetId();
    Game().m_fixedCharacterSlots[0] = pCustomer->GetId();
    Game().m_partyCount = 1;
    CZvVtxScreenWorld& world = *m_app->m_pScreenWorld;
    worldlayout::Load(*m_app, m_dir);
    ASSERT_FALSE(HasFatalFailure());
    auto store = std::make_unique<CVtxScreenStore>();
    m_app->m_pScreenStore = store.get();
    ASSERT_NO_FATAL_FAILURE(storeload::InstallTexts(*m_app, m_dir, {{0, "zero"}, {1, "one"}, {2, "two"}}));
    ASSERT_NO_FATAL_FAILURE(storeload::Load(*m_app, *store, m_dir, {"STORE01E"}));
    Game().m_clock.m_running = 1;

    CScriptAction nobody(kActionStartStore, CAIObjectType(0, 0, 0, 0, 0, 0, 0, 0x7ABC), CString("STORE01"));
    EXPECT_EQ(Run(*pOwner, nobody), kFailed);
    EXPECT_TRUE(store->m_storeName.IsEmpty());
    EXPECT_EQ(m_app->GetCurrentScreen(), &world);
    EXPECT_EQ(world.m_paused, 0);

    // Outside a session the announcement reaches nobody: the selectors are
    // read from the store the screen opened.
    CScriptAction open(kActionStartStore, Bound(*pCustomer), CString("store01extra"));
    EXPECT_EQ(Run(*pOwner, open), kDone);
    EXPECT_EQ(store->m_storeOwner.m_instanceId, pOwner->GetId());
    EXPECT_EQ(store->m_storeOwner.m_allegiance, 128);
    EXPECT_EQ(store->m_customer.m_instanceId, pCustomer->GetId());
    EXPECT_EQ(std::string(store->m_storeName.GetString()), "STORE01E");
    EXPECT_EQ(m_app->GetCurrentScreen(), store.get());
    EXPECT_EQ(world.m_paused, 1);
    EXPECT_EQ(Game().m_clock.m_running, 0);

    m_app->m_pCurrentScreen.store(&world);
    m_app->m_pScreenStore = nullptr;
    storeload::Unload(*store);
    worldlayout::Unload(world);
}

// The kill counter counts up unless it holds -1; a number outside 0..49
// names no counter and changes nothing.
TEST_F(SmallActionsTest, KillCountersCountUpExceptAtMinusOneOrOutsideTheTable)
{
    CGameSprite* pCreature = NewListed(Centre(5, 5), 2);
    CKillStats& stats = Game().m_killStats;
    stats.Set(7, -1);
    stats.Set(8, 41);
    for (int32_t index : {7, 8, 50, -1, 0x10000})
        EXPECT_EQ(Run(*pCreature, CScriptAction(kActionCountKill, index)), kDone) << index;
    EXPECT_EQ(static_cast<int16_t>(stats.Get(7)), -1);
    EXPECT_EQ(stats.Get(8), 42);
    for (int32_t i = 0; i < CKillStats::CounterCount; ++i)
        if (i != 7 && i != 8)
            EXPECT_EQ(stats.Get(i), 0) << i;
}

// The target creature shows the race overlay for 45 ticks past its frames;
// without a target creature the action fails.
TEST_F(SmallActionsTest, TheHitOverlayGoesToTheTargetCreature)
{
    CGameSprite* pActor = NewListed(Centre(5, 5), 2);
    CGameSprite* pTarget = NewListed(Centre(7, 5), 128);
    CScriptAction overlay(kActionHitOverlay, Bound(*pTarget), 0, 0, 0);
    EXPECT_EQ(Run(*pActor, overlay), kDone);
    EXPECT_GE(pTarget->m_hitOverlayTicks, 44);
    EXPECT_EQ(pActor->m_hitOverlayTicks, 0);

    CScriptAction nobody(kActionHitOverlay, CAIObjectType(0, 0, 0, 0, 0, 0, 0, 0x7ABC), 0, 0, 0);
    EXPECT_EQ(Run(*pActor, nobody), kFailed);
    EXPECT_EQ(Run(*pActor, CScriptAction(kActionFinishAtOnce33, 0)), kDone);
}

// The first variable, while 0, becomes 1 and lets the amount into the
// second; after that, or without the second, nothing changes.
TEST_F(SmallActionsTest, TheAddOnceAddsOnlyTheFirstTime)
{
    CGameSprite* pCreature = NewListed(Centre(5, 5), 2);
    CGameVariable* pOnce = Global("ONCE", 0);
    CGameVariable* pTotal = Global("TOTAL", 10);
    pCreature->m_curAction = CScriptAction(0, CString("globalOnce"), CString("GLOBALtotal"));
    pCreature->m_curAction.m_int1 = 5;
    EXPECT_EQ(pCreature->AddToVariableOnce(), kDone);
    EXPECT_EQ(pOnce->m_intValue, 1);
    EXPECT_EQ(pTotal->m_intValue, 15);
    EXPECT_EQ(pCreature->AddToVariableOnce(), kDone);
    EXPECT_EQ(pTotal->m_intValue, 15);

    CGameVariable* pOther = Global("OTHER", 0);
    pCreature->m_curAction = CScriptAction(0, CString("GLOBALOTHER"), CString("GLOBALMISSING"));
    pCreature->m_curAction.m_int1 = 5;
    EXPECT_EQ(pCreature->AddToVariableOnce(), kDone);
    EXPECT_EQ(pOther->m_intValue, 0);
}

} // namespace
