// The sky bolt: the whole run with the creatures it takes out of the picture
// and the sight range it cuts, the pan up that stops at the top of the area,
// the jitter phase two bolts share, and the abort that still ends in the
// delivery and gives everything back.
#include "kelvor/visual/VisualHarness.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "projectile/CParticle.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/VtxCursor.h"
#include "visual/SpellVisualSequences.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace dbolttest {

constexpr uint16_t kType = 250;
const POINT kTarget = {1000, 600};
const POINT kNear = {1100, 640};
const POINT kPartyNear = {900, 560};
const POINT kFar = {60, 60};
const POINT kViewOrigin = {800, 400};
constexpr int32_t kFollowed = 77;
constexpr int32_t kOtherOwner = 55;
constexpr int16_t kSight = 12;

enum : uint8_t { START, PAN_UP, GATHER, FLICKER, INTRO, RAGE, PART, PAN_DOWN, END };

using visualtest::InList;

} // namespace dbolttest

using namespace dbolttest;

class DboltTest : public visualtest::VisualTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"S083BOLT.BAM", projectiletest::CellFile(3, 2)},
                {"S083BGCL.BAM", projectiletest::CellFile(1, 2)},
                {"S083FLSH.BAM", projectiletest::CellFile(1, 2)},
                {"S083CLDS.BAM", projectiletest::CellFile(2, 2)}};
    }
    void SetUp() override
    {
        ProjectileTest::SetUp();
        UseImageMode(32, kViewOrigin);
        World().m_followId = kFollowed;
        SetSight(kSight);
        ShowPointer();
        m_target = &NewCreature(kTarget, 200);
        m_near = &NewCreature(kNear, 200);
        m_partyNear = &NewCreature(kPartyNear, 2);
        visualtest::JoinParty(*m_game, *m_partyNear);
        m_far = &NewCreature(kFar, 200);
    }

    void TearDown() override
    {
        DropOwnPointer();
        visualtest::VisualTest::TearDown();
    }

    // A bolt from the factory, carrying a glow, fired at the target.
    CSpellVisualDbolt* Fire()
    {
        auto* pBolt = visualtest::MadeAs<CSpellVisualDbolt>(kType, nullptr, 1);
        if (pBolt == nullptr)
            return nullptr;
        pBolt->AddEffect(projectiletest::Glow());
        EXPECT_TRUE(pBolt->Fire(m_pArea, -1, m_target->GetId(), kTarget.x, kTarget.y, 0, 0));
        m_id = pBolt->GetId();
        return pBolt;
    }
    // Updates until the state is reached or the bolt is gone (then null).
    void RunUntil(CSpellVisualDbolt*& pBolt, uint8_t state, int most = 600)
    {
        for (int i = 0; i < most && Registered(m_id) && pBolt->state != state; ++i)
            pBolt->Update();
        if (!Registered(m_id))
            pBolt = nullptr;
    }
    bool HoldsMode() { return g_pSpellVisualMode->m_modeValue != 0 && g_pSpellVisualMode->m_ownerId == m_id; }
    // The children the bolt places that never end by themselves.
    size_t Children()
    {
        return All<CSpellVisualDrift>().size() + All<CGameSparkleDrift>().size() +
               visualtest::CellsNamed(Registry(), "S083BGCL").size() +
               visualtest::CellsNamed(Registry(), "S083FLSH").size();
    }

    // Everything the bolt takes is as it was before it was cast.
    void ExpectAllGivenBack()
    {
        m_pArea->RefreshObjectLists();
        EXPECT_TRUE(m_near->m_renderActive);
        EXPECT_TRUE(m_partyNear->m_renderActive);
        EXPECT_TRUE(dbolttest::InList(m_pArea->objectsSorted, m_partyNear->GetId()));
        EXPECT_FALSE(dbolttest::InList(m_pArea->objectsBack, m_partyNear->GetId()));
        EXPECT_EQ(m_pArea->visibility.sightRange, kSight);
        EXPECT_EQ(m_pArea->visibility.sightRangeVertical, kSight * 3 / 4);
        EXPECT_EQ(m_pArea->sequenceFlag, 0);
        EXPECT_TRUE(PointerShown());
        EXPECT_EQ(Children(), 0u);
        EXPECT_EQ(SharesHeld(), 0);
    }

    CGameSprite* m_target = nullptr;
    CGameSprite* m_near = nullptr;
    CGameSprite* m_partyNear = nullptr;
    CGameSprite* m_far = nullptr;
    int32_t m_id = -1;
};

// From the mode to the delivery: the creatures within reach but the target
// vanish (the party member into the back list) while the storm runs, the
// sight range is 4 exactly from the gathering to the parting of the clouds,
// and at the end all comes back, the view follows again and only the target
// has the spell's effects.
TEST_F(DboltTest, TheRunHidesTheOnlookersCutsTheSightAndDelivers)
{
    CSpellVisualDbolt* pBolt = Fire();
    ASSERT_NE(pBolt, nullptr);
    EXPECT_EQ(pBolt->savedSightRange, kSight);
    RunUntil(pBolt, PAN_UP);
    ASSERT_NE(pBolt, nullptr);
    EXPECT_TRUE(HoldsMode());
    EXPECT_EQ(pBolt->m_updateMask, 0);
    pBolt->Update();   // the set-up
    EXPECT_EQ(pBolt->setUpDone, 1);
    EXPECT_EQ(World().m_followId, -1);
    EXPECT_EQ(pBolt->homeViewY, kTarget.y - 204);
    EXPECT_NE(g_pSpellVisualMode->activeTint, nullptr);

    RunUntil(pBolt, GATHER);
    ASSERT_NE(pBolt, nullptr);
    m_pArea->RefreshObjectLists();
    EXPECT_FALSE(m_near->m_renderActive);
    EXPECT_FALSE(m_partyNear->m_renderActive);
    EXPECT_TRUE(dbolttest::InList(m_pArea->objectsBack, m_partyNear->GetId()));
    EXPECT_TRUE(m_target->m_renderActive);
    EXPECT_TRUE(m_far->m_renderActive);
    EXPECT_EQ(m_pArea->sequenceFlag, 1);
    EXPECT_FALSE(PointerShown());
    EXPECT_EQ(All<CSpellVisualDrift>().size(), 2u);
    EXPECT_EQ(All<CGameSparkleDrift>().size(), 64u);
    EXPECT_EQ(visualtest::CellsNamed(Registry(), "S083FLSH").size(), 1u);
    // The great cloud waits for the 65th update of the gathering.
    EXPECT_TRUE(visualtest::CellsNamed(Registry(), "S083BGCL").empty());

    int passes = 0;
    while (Registered(m_id) && passes < 2000) {
        const uint8_t state = pBolt->state;
        const int16_t ticks = pBolt->phaseTicks;
        pBolt->Update();
        ++passes;
        if (!Registered(m_id))
            break;
        if (pBolt->state >= GATHER && pBolt->state <= PART) {
            ASSERT_EQ(m_pArea->visibility.sightRange, 4) << int(pBolt->state);
            ASSERT_EQ(m_pArea->visibility.sightRangeVertical, 3);
            ASSERT_FALSE(m_near->m_renderActive);
        } else {
            ASSERT_EQ(m_pArea->visibility.sightRange, kSight) << int(pBolt->state);
        }
        if (state == GATHER && ticks == 65)
            EXPECT_EQ(visualtest::CellsNamed(Registry(), "S083BGCL").size(), 1u);
        if (state == FLICKER && pBolt->state == INTRO) {
            const RECT view = m_pArea->viewport.GetWorldViewRect();
            EXPECT_EQ(pBolt->m_pos.x, (view.left + view.right) / 2);
            EXPECT_EQ(pBolt->m_pos.y, view.bottom);
            EXPECT_EQ(pBolt->homeX, pBolt->m_pos.x);
            EXPECT_EQ(pBolt->jitter, 64);
            EXPECT_EQ(pBolt->m_visible, 1);
            EXPECT_EQ(pBolt->m_updateMask, 2);
        }
    }
    EXPECT_FALSE(Registered(m_id));
    EXPECT_EQ(m_target->m_effects.GetCount(), 1);
    EXPECT_EQ(m_near->m_effects.GetCount(), 0);
    EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
    EXPECT_EQ(World().m_followId, kFollowed);
    ExpectAllGivenBack();
}

// With the view near the top of the area the pan up stops as the view
// reaches y 0, long before its 64 updates.
TEST_F(DboltTest, ThePanUpEndsEarlyAtTheTopOfTheArea)
{
    CSpellVisualDbolt* pBolt = Fire();
    ASSERT_NE(pBolt, nullptr);
    RunUntil(pBolt, PAN_UP);
    ASSERT_NE(pBolt, nullptr);
    pBolt->Update();   // the set-up
    ASSERT_EQ(pBolt->setUpDone, 1);
    m_pArea->viewport.autoScrollTarget = {-1, -1};
    m_pArea->viewport.SetViewPosition(kViewOrigin.x, 40, TRUE);

    std::vector<int32_t> ys;
    for (int i = 0; i < 10 && pBolt->state == PAN_UP; ++i) {
        pBolt->Update();
        ys.push_back(m_pArea->viewport.viewY);
    }
    EXPECT_EQ(ys, (std::vector<int32_t>{24, 8, 0}));
    EXPECT_EQ(pBolt->state, GATHER);
    m_game->m_countdownWords[0] = 1;
    RunOut(*pBolt);
    m_game->m_countdownWords[0] = 0;
}

// Every jitter step of any sky bolt flips the one phase bit: a bolt that
// steps on phase 0 goes home and loses amplitude, the next bolt then steps
// on phase 1 and keeps its amplitude.
TEST_F(DboltTest, TwoBoltsShareTheJitterPhase)
{
    CSpellVisualDbolt* bolts[2] = {Fire(), Fire()};
    ASSERT_NE(bolts[0], nullptr);
    ASSERT_NE(bolts[1], nullptr);
    for (CSpellVisualDbolt* pBolt : bolts) {
        pBolt->state = RAGE;
        pBolt->setUpDone = 1;
        pBolt->jitter = 64;
        pBolt->homeX = kTarget.x;
        pBolt->m_pos.x = kTarget.x + 5;
    }
    CSpellVisualDbolt::jitterPhase = 0;
    bolts[0]->Update();
    EXPECT_EQ(CSpellVisualDbolt::jitterPhase, 1);
    EXPECT_EQ(bolts[0]->jitter, 63);
    EXPECT_EQ(bolts[0]->m_pos.x, kTarget.x);
    bolts[1]->Update();
    EXPECT_EQ(CSpellVisualDbolt::jitterPhase, 0);
    EXPECT_EQ(bolts[1]->jitter, 64);
    bolts[1]->Update();
    EXPECT_EQ(CSpellVisualDbolt::jitterPhase, 1);
    EXPECT_EQ(bolts[1]->jitter, 63);
    EXPECT_EQ(bolts[1]->m_pos.x, kTarget.x);
    bolts[0]->Update();
    EXPECT_EQ(bolts[0]->jitter, 63);
    for (CSpellVisualDbolt* pBolt : bolts)
        pBolt->RemoveAndDelete();
}

// The death countdown or a change of the cut-scene flag, at any point: the
// sight range comes back at once, the end runs on the next update and still
// delivers, and nothing the bolt took or placed is left behind (the great
// cloud it built but had not placed yet is deleted).
TEST_F(DboltTest, AnAbortEndsInTheDeliveryAndGivesEverythingBack)
{
    struct Case {
        const char* name;
        uint8_t state;
        int16_t ticks;
        bool cutScene;
    };
    const Case cases[] = {
        {"setting up", PAN_UP, 0, false},
        {"gathering, great cloud unplaced", GATHER, 20, false},
        {"gathering, great cloud placed", GATHER, 70, true},
        {"flickering", FLICKER, 10, false},
        {"raging", RAGE, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World().m_followId = kFollowed;
        CSpellVisualDbolt* pBolt = Fire();
        ASSERT_NE(pBolt, nullptr);
        RunUntil(pBolt, c.state);
        ASSERT_NE(pBolt, nullptr);
        for (int i = 0; i < 200 && pBolt->phaseTicks < c.ticks; ++i)
            pBolt->Update();
        ASSERT_EQ(pBolt->state, c.state);
        // The area applies the list moves of the ticks gone by.
        m_pArea->RefreshObjectLists();
        const int effectsBefore = static_cast<int>(m_target->m_effects.GetCount());

        if (c.cutScene)
            m_game->cutSceneMode = 1;
        else
            m_game->m_countdownWords[0] = 10;
        pBolt->Update();
        ASSERT_TRUE(Registered(m_id));
        EXPECT_EQ(pBolt->state, END);
        EXPECT_EQ(pBolt->m_visible, 0);
        EXPECT_EQ(m_pArea->visibility.sightRange, kSight);
        pBolt->Update();
        EXPECT_FALSE(Registered(m_id));
        EXPECT_EQ(static_cast<int>(m_target->m_effects.GetCount()), effectsBefore + 1);
        EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
        EXPECT_EQ(World().m_followId, kFollowed);
        ExpectAllGivenBack();
        // The darkness lifts by itself.
        m_game->m_countdownWords[0] = 0;
        m_game->cutSceneMode = 0;
        for (int i = 0; i < 300 && g_pSpellVisualMode->activeTint != nullptr; ++i)
            Tick();
        EXPECT_EQ(g_pSpellVisualMode->activeTint, nullptr);
    }
}

// Aborted while another sequence holds the mode, it never took the view:
// the follow and the other's mode are left alone, and the target is still
// struck.
TEST_F(DboltTest, AnAbortWhileWaitingLeavesTheViewAndTheOthersMode)
{
    g_pSpellVisualMode->SetMode(m_pArea, 1, 0, kOtherOwner);
    CSpellVisualDbolt* pBolt = Fire();
    ASSERT_NE(pBolt, nullptr);
    pBolt->Update();
    EXPECT_EQ(pBolt->state, START);
    EXPECT_EQ(pBolt->m_updateMask, 90);
    World().m_followId = kFollowed + 1;
    m_game->m_countdownWords[0] = 3;
    pBolt->Update();
    pBolt->Update();
    m_game->m_countdownWords[0] = 0;
    EXPECT_FALSE(Registered(m_id));
    EXPECT_EQ(m_target->m_effects.GetCount(), 1);
    EXPECT_EQ(g_pSpellVisualMode->m_ownerId, kOtherOwner);
    EXPECT_EQ(World().m_followId, kFollowed + 1);
    EXPECT_EQ(SharesHeld(), 0);
    g_pSpellVisualMode->SetMode(m_pArea, 0, 0, kOtherOwner);
}
