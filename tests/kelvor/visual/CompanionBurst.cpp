// The companion burst: the names made from the caster's script name, the
// run through its states (the wait for the mode, the burst and the
// darkness, the strike on every enemy in reach, the light returning), the
// burst without anyone to strike, and the abort, which gives the view back
// only when the burst had taken it.
#include "visual/SpellVisualSequences.h"

#include "kelvor/visual/NotingSprite.h"
#include "kelvor/visual/VisualHarness.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/VtxCursor.h"
#include "visual/SequenceSkeleton.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace companionbursttest {

const POINT kPoint = {1000, 600};
const POINT kCasterAt = {1000, 450};
constexpr uint16_t kBurstType = 251;
constexpr uint8_t kCasterSide = 2;
constexpr uint8_t kEnemySide = 255;
constexpr int16_t kLevel = 9;
constexpr int32_t kFollowed = 4321;
constexpr int32_t kOtherOwner = 77;

using visualtest::NotingSprite;

} // namespace companionbursttest

using companionbursttest::kPoint;

class CompanionBurstTest : public visualtest::VisualTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"ALDRBRST.BAM", projectiletest::CellFile(1, 6)}, {"ALDRBST.WAV", visualtest::Wave()}};
    }
    void SetUp() override
    {
        VisualTest::SetUp();
        g_pSpellVisualMode->Reset();
        World().m_followId = companionbursttest::kFollowed;
        ShowPointer();
        // The demo area's own actors are on the caster's side: the burst
        // passes them by.
        for (CGameSprite* pCreature : Objects<CGameSprite>(CGameObject::TYPE_CREATURE)) {
            CAIObjectType selector = pCreature->m_typeAI;
            selector.m_allegiance = companionbursttest::kCasterSide;
            pCreature->SetSelectors(selector, TRUE, TRUE);
            Registry().ReleaseShareFast(pCreature->GetId());
        }
        m_caster = &NewCreature(companionbursttest::kCasterAt, companionbursttest::kCasterSide);
        std::strcpy(m_caster->m_scriptName, "ALDRIC");
    }
    void TearDown() override
    {
        g_pSpellVisualMode->Reset();
        m_game->m_countdownWords[0] = 0;
        DropOwnPointer();
        VisualTest::TearDown();
    }

    // The burst of the caster's level, carrying a glow, fired at the point.
    CSpellVisualCompanionBurst* Fired()
    {
        auto* pBurst = visualtest::MadeAs<CSpellVisualCompanionBurst>(companionbursttest::kBurstType, m_caster,
                                                                      companionbursttest::kLevel);
        if (pBurst == nullptr)
            return nullptr;
        pBurst->AddEffect(projectiletest::Glow());
        EXPECT_TRUE(pBurst->Fire(m_pArea, m_caster->GetId(), -1, kPoint.x, kPoint.y, 0, 0));
        m_id = pBurst->GetId();
        return pBurst;
    }
    companionbursttest::NotingSprite* Creature(POINT offset, uint8_t ea)
    {
        return companionbursttest::NotingSprite::Place(Registry(), m_pArea, {kPoint.x + offset.x, kPoint.y + offset.y},
                                                       ea);
    }
    // Updates until the state or the end; the updates made.
    int RunUntil(CSpellVisualCompanionBurst*& pBurst, int state, int limit = 400)
    {
        int passes = 0;
        while (Registered(m_id) && pBurst->state != state && passes < limit) {
            pBurst->Update();
            ++passes;
        }
        if (!Registered(m_id))
            pBurst = nullptr;
        return passes;
    }
    CGameScreenTint* Tint() { return g_pSpellVisualMode->activeTint; }

    CGameSprite* m_caster = nullptr;
    int32_t m_id = -1;
};

// Made from its row: the caster's enemies as targets, its level; fired, it
// stands at the point with the view's corner (640, 409) up and left of it,
// and the cell and sound named after the caster's script name.
TEST_F(CompanionBurstTest, FiredItStandsAtThePointWithTheCompanionsNames)
{
    CSpellVisualCompanionBurst* pBurst = Fired();
    ASSERT_NE(pBurst, nullptr);
    EXPECT_EQ(pBurst->casterLevel, companionbursttest::kLevel);
    EXPECT_EQ(pBurst->m_includeSelector.m_allegiance, 200);
    EXPECT_EQ(pBurst->m_pos.x, kPoint.x);
    EXPECT_EQ(pBurst->m_pos.y, kPoint.y);
    EXPECT_EQ(pBurst->m_destination.x, kPoint.x - 640);
    EXPECT_EQ(pBurst->m_destination.y, kPoint.y - 409);
    EXPECT_EQ(pBurst->viewport, &m_pArea->viewport);
    EXPECT_EQ(pBurst->burstCell, CResourceName("ALDRBRST"));
    EXPECT_EQ(pBurst->burstSound, CResourceName("ALDRBST"));
    EXPECT_EQ(pBurst->state, 0);
    EXPECT_EQ(pBurst->started, 0);
    pBurst->RemoveAndDelete();
    EXPECT_EQ(SharesHeld(), 0);
}

// The whole run: it waits for the mode under mask 90, takes it, waits for
// the caster's tint to fade, then plays the burst, hides the interface,
// borrows the view and darkens; once dark every enemy in reach gets the
// caster's effects and one damage of the caster's level, friends and those
// beyond 400 pixels nothing, and the target id is the last one struck; the
// light comes back and everything is given back.
TEST_F(CompanionBurstTest, EveryEnemyInReachGetsTheEffectsAndOneDamageOfTheLevel)
{
    using companionbursttest::kEnemySide;
    std::vector<companionbursttest::NotingSprite*> enemies = {Creature({100, 0}, kEnemySide),
                                                             Creature({-250, 60}, kEnemySide),
                                                             Creature({0, 200}, kEnemySide)};
    companionbursttest::NotingSprite* pFriend = Creature({50, 0}, companionbursttest::kCasterSide);
    companionbursttest::NotingSprite* pFar = Creature({401, 0}, kEnemySide);
    for (auto* pCreature : enemies)
        ASSERT_NE(pCreature, nullptr);
    ASSERT_NE(pFriend, nullptr);
    ASSERT_NE(pFar, nullptr);

    // A tint of the caster's that is still there.
    const COLORREF light = m_pArea->viewport.GetGlobalLighting();
    CGameScreenTint* pCasterTint = CGameScreenTint::Create(m_pArea, 0, 1, light, 0, light, -4, -4, -4,
                                                           CResourceName(), 0, 100, 0, -1, -1, 0, 1);
    ASSERT_NE(pCasterTint, nullptr);
    pCasterTint->Update();

    g_pSpellVisualMode->SetMode(m_pArea, 1, 0, companionbursttest::kOtherOwner);
    CSpellVisualCompanionBurst* pBurst = Fired();
    ASSERT_NE(pBurst, nullptr);
    for (int i = 0; i < 3; ++i) {
        pBurst->Update();
        EXPECT_EQ(pBurst->state, 0);
        EXPECT_EQ(pBurst->m_updateMask, 90);
    }
    g_pSpellVisualMode->SetMode(m_pArea, 0, 0, companionbursttest::kOtherOwner);
    // Asked for on one update, granted, and taken up on the next.
    EXPECT_EQ(RunUntil(pBurst, 1, 3), 2);
    ASSERT_NE(pBurst, nullptr);
    ASSERT_EQ(pBurst->state, 1);
    EXPECT_EQ(pBurst->m_updateMask, 2);
    EXPECT_EQ(g_pSpellVisualMode->m_ownerId, m_id);

    // The caster's tint is turned back and waited for.
    pBurst->Update();
    EXPECT_EQ(pBurst->started, 0);
    EXPECT_GT(pCasterTint->stepR, 0);
    EXPECT_EQ(World().m_followId, companionbursttest::kFollowed);
    pCasterTint->RemoveFromArea();
    ASSERT_EQ(Tint(), nullptr);

    pBurst->Update();
    EXPECT_EQ(pBurst->started, 1);
    EXPECT_EQ(m_pArea->sequenceFlag, 1);
    EXPECT_FALSE(sequenceskeleton::PointerShown());
    EXPECT_EQ(World().m_followId, -1);
    const std::vector<CSpellVisualCell*> bursts = visualtest::CellsNamed(Registry(), "ALDRBRST");
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_EQ(bursts[0]->m_pos.x, kPoint.x);
    EXPECT_EQ(bursts[0]->m_pos.y, kPoint.y);
    EXPECT_EQ(bursts[0]->playMode, 1);
    CGameScreenTint* pDark = Tint();
    ASSERT_NE(pDark, nullptr);
    EXPECT_EQ(pDark->stepR, -4);
    EXPECT_EQ(pDark->colourLow, 0u);

    // Dark at once: the strike comes on the next update.
    for (int i = 0; i < 100 && m_pArea->viewport.lightingOverride != 0; ++i)
        pDark->Update();
    ASSERT_EQ(m_pArea->viewport.lightingOverride, 0u);
    pBurst->Update();
    ASSERT_EQ(pBurst->state, 3);
    for (auto* pCreature : enemies)
        EXPECT_TRUE(pCreature->handed.empty());

    // The order the area finds them in: the last is the target afterwards.
    CPtrList found;
    m_pArea->GetAllInRange(kPoint, pBurst->m_includeSelector, 400, pBurst->m_terrainTable, found, TRUE, FALSE);
    ASSERT_EQ(found.GetCount(), 3);
    const auto lastId = static_cast<int32_t>(reinterpret_cast<intptr_t>(found.GetTail()));

    pBurst->Update();
    EXPECT_EQ(pBurst->state, 4);
    EXPECT_EQ(pBurst->m_targetId, lastId);
    for (auto* pCreature : enemies) {
        SCOPED_TRACE(pCreature->GetId());
        ASSERT_EQ(pCreature->handed.size(), 2u);
        EXPECT_EQ(pCreature->handed[0]->opcode, CGameEffect::OPCODE_COLORGLOW_SOLID);
        const CGameEffect& damage = *pCreature->handed[1];
        EXPECT_EQ(damage.opcode, CGameEffect::OPCODE_DAMAGE);
        EXPECT_EQ(damage.param1, companionbursttest::kLevel);
        EXPECT_EQ(damage.param2, 0x80000);
        EXPECT_EQ(damage.power, 8);
        EXPECT_EQ(damage.target, 2);
        EXPECT_EQ(damage.timing, 0x0104);
        EXPECT_EQ(damage.diceCount, 10);
        EXPECT_EQ(damage.diceSides, 10);
        EXPECT_EQ(damage.saveType, 1);
        EXPECT_EQ(damage.sourceId, m_caster->GetId());
    }
    EXPECT_TRUE(pFriend->handed.empty());
    EXPECT_TRUE(pFar->handed.empty());
    // Only the caster's effect stays with the burst.
    EXPECT_EQ(pBurst->m_effectList.GetCount(), 1);
    // The darkness turns back.
    EXPECT_GT(pDark->stepR, 0);

    // The light back: it ends on its next update.
    pDark->RemoveFromArea();
    EXPECT_EQ(RunUntil(pBurst, 99), 1);
    EXPECT_EQ(pBurst, nullptr);
    EXPECT_EQ(g_pSpellVisualMode->m_ownerId, -1);
    EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
    EXPECT_EQ(World().m_followId, companionbursttest::kFollowed);
    EXPECT_EQ(m_pArea->sequenceFlag, 0);
    EXPECT_TRUE(sequenceskeleton::PointerShown());
    EXPECT_EQ(SharesHeld(), 0);
}

// Nobody to strike: the burst and the darkness still play, nothing is
// handed out; the darkness and the light each give up after 75 updates.
TEST_F(CompanionBurstTest, WithNoEnemyTheBurstAndTheDarknessStillPlay)
{
    companionbursttest::NotingSprite* pFriend = Creature({30, 0}, companionbursttest::kCasterSide);
    ASSERT_NE(pFriend, nullptr);
    CSpellVisualCompanionBurst* pBurst = Fired();
    ASSERT_NE(pBurst, nullptr);
    for (int i = 0; i < 3; ++i)
        pBurst->Update();
    ASSERT_EQ(pBurst->started, 1);
    EXPECT_EQ(visualtest::CellsNamed(Registry(), "ALDRBRST").size(), 1u);
    ASSERT_NE(Tint(), nullptr);

    // The tint never steps here (no area ticks): the wait runs out.
    EXPECT_EQ(RunUntil(pBurst, 3), 76);
    ASSERT_NE(pBurst, nullptr);
    pBurst->Update();
    EXPECT_EQ(pBurst->state, 4);
    EXPECT_TRUE(pFriend->handed.empty());
    EXPECT_EQ(pBurst->m_targetId, -1);

    // The light is still dark (the tint has not moved back): 75 more.
    m_pArea->viewport.lightingOverride = 0;
    EXPECT_EQ(RunUntil(pBurst, 99), 76);
    EXPECT_EQ(pBurst, nullptr);
    EXPECT_EQ(g_pSpellVisualMode->m_ownerId, -1);
    EXPECT_EQ(World().m_followId, companionbursttest::kFollowed);
    EXPECT_EQ(m_pArea->sequenceFlag, 0);
    if (CGameScreenTint* pTint = Tint())
        pTint->RemoveFromArea();
    EXPECT_EQ(SharesHeld(), 0);
}

// The protagonist's death ends it on its next update. Waiting for the mode
// it had taken nothing: the view's follow is left as it is (another
// sequence may hold it), and the mode stays with its owner. Once the burst
// has begun the view follows again, the interface shows and the mode is
// free. The display corrections are not its to touch.
TEST_F(CompanionBurstTest, AbortGivesBackTheViewOnlyWhenItHadTakenIt)
{
    struct Case {
        const char* name;
        int updates;          // before the death
        bool otherOwner;      // another sequence holds the mode
        bool casterTint;      // a tint of the caster's shows
        int darkAfter;        // the screen is black after this update (0 never)
        int state;
        bool tookView;
    };
    const Case cases[] = {
        {"waiting for the mode", 2, true, false, 0, 0, false},
        {"waiting for the caster's tint", 3, false, true, 0, 1, false},
        {"in the darkness", 4, false, false, 0, 1, true},
        {"as the light returns", 6, false, false, 3, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World().m_followId = companionbursttest::kFollowed;
        World().m_savedFollowId = 5;   // left by an earlier suspension
        m_pArea->viewport.lightingOverride = CVantorix::NoLight;
        if (c.otherOwner)
            g_pSpellVisualMode->SetMode(m_pArea, 1, 0, companionbursttest::kOtherOwner);
        if (c.casterTint) {
            const COLORREF light = m_pArea->viewport.GetGlobalLighting();
            CGameScreenTint* pCasterTint = CGameScreenTint::Create(m_pArea, 0, 1, light, 0, light, -4, -4, -4,
                                                                   CResourceName(), 0, 100, 0, -1, -1, 0, 1);
            ASSERT_NE(pCasterTint, nullptr);
            pCasterTint->Update();
        }
        CSpellVisualCompanionBurst* pBurst = Fired();
        ASSERT_NE(pBurst, nullptr);
        for (int i = 1; i <= c.updates; ++i) {
            pBurst->Update();
            if (i == c.darkAfter)
                m_pArea->viewport.lightingOverride = 0;
        }
        ASSERT_TRUE(Registered(m_id));
        EXPECT_EQ(pBurst->state, c.state);
        EXPECT_EQ(pBurst->started != 0, c.tookView);
        if (c.tookView) {
            EXPECT_EQ(World().m_followId, -1);
            EXPECT_EQ(m_pArea->sequenceFlag, 1);
        }
        m_game->m_countdownWords[0] = 1;
        pBurst->Update();
        m_game->m_countdownWords[0] = 0;
        EXPECT_FALSE(Registered(m_id));
        EXPECT_EQ(World().m_followId, companionbursttest::kFollowed);
        EXPECT_EQ(m_pArea->sequenceFlag, 0);
        EXPECT_TRUE(sequenceskeleton::PointerShown());
        if (c.otherOwner) {
            EXPECT_EQ(g_pSpellVisualMode->m_ownerId, companionbursttest::kOtherOwner);
            g_pSpellVisualMode->SetMode(m_pArea, 0, 0, companionbursttest::kOtherOwner);
        }
        EXPECT_EQ(g_pSpellVisualMode->m_ownerId, -1);
        if (CGameScreenTint* pTint = Tint())
            pTint->RemoveFromArea();
    }
    EXPECT_EQ(SharesHeld(), 0);
}
