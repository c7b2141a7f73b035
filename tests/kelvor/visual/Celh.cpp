// The gate procession: the whole run with the caster's fade out and back,
// the onlookers and enemies it takes out of the picture, the delivery at the
// end; the fizzle when no enemy is in reach; the rail cells that every
// procession leaves in turn; and the abort at any point, which gives back
// everything taken and leaves no child behind.
#include "kelvor/visual/VisualHarness.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "projectile/CParticle.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/VtxCursor.h"
#include "video/DkVideo.h"
#include "visual/SpellVisualSequences.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace celhtest {

constexpr uint16_t kType = 254;
const POINT kPoint = {1000, 600};
const POINT kCasterAt = {980, 590};
const POINT kEnemyA = {1100, 640};
const POINT kEnemyB = {950, 700};
const POINT kFarEnemy = {60, 60};
const POINT kFriendAt = {900, 560};
const POINT kViewOrigin = {800, 400};
constexpr int32_t kFollowed = 77;
constexpr int32_t kOtherOwner = 55;
constexpr int16_t kSight = 12;
// What the caster's derived statistics come back to on every tick.
constexpr uint8_t kStartTranslucency = 0;
constexpr uint8_t kGamma = 20;
constexpr uint8_t kBrightness = 30;

enum : uint8_t {
    START, FADE_OUT, DARK_GATE, FIGURE_RISES, FIGURE_GROWS, FIGURE_TREMBLES, FIGURE_LEAVES, DARK_RETURN,
    LIGHT_RETURN, FIGURE_STRIKES, AFTER_STRIKE, DARK_RIDER, SHELL_HATCHES, RIDER_RISES, AFTER_RIDER, DARK_SUN,
    SUN_CLIMBS, APPROACH, GLORY, LIGHT_ARROWS, ARROWS_FALL, AFTER_ARROWS, DARK_MOVIE, MOVIE, BLAST, DELIVERY,
    CASTER_RETURNS
};

const char* const kChildCells[] = {"S091GATE", "S091PHNX", "S091HTCH", "S091ARRS", "S091ASUN",
                                   "S091APPR", "S091GRLY", "S091BLST"};

using visualtest::InList;

} // namespace celhtest

using namespace celhtest;

class CelhTest : public visualtest::VisualTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        using projectiletest::CellFile;
        return {{"S091GATE.BAM", CellFile(1, 2)},  {"S091DEVA.BAM", CellFile(1, 60)},
                {"S091DVAT.BAM", CellFile(1, 4)},  {"S091SMHT.BAM", CellFile(1, 2)},
                {"S091RAIL.BAM", CellFile(1, 2)},  {"S091PHNX.BAM", CellFile(1, 55)},
                {"S091HTCH.BAM", CellFile(1, 25)}, {"S091ARRS.BAM", CellFile(1, 20)},
                {"S091ASUN.BAM", CellFile(1, 2)},  {"S091APPR.BAM", CellFile(1, 45)},
                {"S091GRLY.BAM", CellFile(1, 125)}, {"S091BLST.BAM", CellFile(3, 2)},
                {"SE10FIZZ.BAM", CellFile(1, 2)}};
    }
    void SetUp() override
    {
        ProjectileTest::SetUp();
        UseImageMode(32, kViewOrigin);
        m_mode->m_gammaCorrection = kGamma;
        m_mode->m_brightnessCorrection = kBrightness;
        World().m_followId = kFollowed;
        SetSight(kSight);
        ShowPointer();
        m_caster = &NewCreature(kCasterAt, 2);
        visualtest::JoinParty(*m_game, *m_caster);
        m_friend = &NewCreature(kFriendAt, 2);
        visualtest::JoinParty(*m_game, *m_friend);
    }
    void TearDown() override
    {
        DropOwnPointer();
        visualtest::VisualTest::TearDown();
    }

    void AddEnemies()
    {
        m_enemyA = &NewCreature(kEnemyA, 200);
        m_enemyB = &NewCreature(kEnemyB, 200);
        m_farEnemy = &NewCreature(kFarEnemy, 200);
    }

    // A procession from the factory for the caster, carrying a glow, fired
    // at the point.
    CSpellVisualCelh* Fire()
    {
        auto* pCelh = visualtest::MadeAs<CSpellVisualCelh>(kType, m_caster, 1);
        if (pCelh == nullptr)
            return nullptr;
        pCelh->AddEffect(projectiletest::Glow());
        EXPECT_TRUE(pCelh->Fire(m_pArea, m_caster->GetId(), -1, kPoint.x, kPoint.y, 0, 0));
        m_id = pCelh->GetId();
        return pCelh;
    }
    // Ticks the area until the state is reached or the procession is gone
    // (then null).
    void RunUntil(CSpellVisualCelh*& pCelh, uint8_t state, int most = 8000)
    {
        for (int i = 0; i < most && Registered(m_id) && pCelh->state != state; ++i)
            Step(pCelh);
        if (!Registered(m_id))
            pCelh = nullptr;
    }
    // One tick; the movie is over as soon as it has started.
    void Step(CSpellVisualCelh* pCelh)
    {
        Tick();
        if (Registered(m_id) && pCelh->state == MOVIE)
            m_app->m_pVtxCursor->m_bLoaded = TRUE;
    }
    // The children the procession places that do not end by themselves.
    size_t Children()
    {
        size_t count = All<CSpellVisualCelhPulse>().size() + All<CGameSparkleDrift>().size();
        for (const char* name : kChildCells)
            count += visualtest::CellsNamed(Registry(), name).size();
        return count;
    }

    // Everything the procession takes is as it was before it was cast.
    void ExpectAllGivenBack(bool viewRectChanged = true)
    {
        m_pArea->RefreshObjectLists();
        for (CGameSprite* pCreature : {m_caster, m_friend, m_enemyA, m_enemyB})
            if (pCreature != nullptr)
                EXPECT_TRUE(pCreature->m_renderActive) << pCreature->GetId();
        for (CGameSprite* pMember : {m_caster, m_friend}) {
            EXPECT_TRUE(InList(m_pArea->objectsSorted, pMember->GetId()));
            EXPECT_FALSE(InList(m_pArea->objectsBack, pMember->GetId()));
        }
        EXPECT_EQ(m_caster->GetDerivedStats().m_translucency, kStartTranslucency);
        EXPECT_EQ(m_pArea->visibility.sightRange, kSight);
        EXPECT_EQ(m_pArea->visibility.sightRangeVertical, kSight * 3 / 4);
        EXPECT_EQ(m_pArea->sequenceFlag, 0);
        EXPECT_TRUE(PointerShown());
        EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
        EXPECT_EQ(World().m_followId, kFollowed);
        // The standard view where it was changed, else the test's own.
        const RECT view = m_pArea->viewport.viewRect;
        EXPECT_EQ(view.right - view.left, viewRectChanged ? 1280 : 320);
        EXPECT_EQ(view.bottom - view.top, viewRectChanged ? 727 : 240);
        EXPECT_EQ(Children(), 0u);
        EXPECT_EQ(SharesHeld(), 0);
    }

    CGameSprite* m_caster = nullptr;
    CGameSprite* m_friend = nullptr;
    CGameSprite* m_enemyA = nullptr;
    CGameSprite* m_enemyB = nullptr;
    CGameSprite* m_farEnemy = nullptr;
    int32_t m_id = -1;
};

// The whole run: the caster fades out in steps of 3 to 255 and back in
// steps of 2 to exactly its start; the onlookers are out of the picture from
// the darkness to the blast, the enemies during the rider and the sun; each
// enemy in reach receives the effects once, on entering the caster's return,
// and at the end all is given back.
TEST_F(CelhTest, TheRunFadesTheCasterAndDeliversOnceAtTheEnd)
{
    AddEnemies();
    CSpellVisualCelh* pCelh = Fire();
    ASSERT_NE(pCelh, nullptr);
    EXPECT_EQ(pCelh->savedTranslucency, kStartTranslucency);
    EXPECT_EQ(pCelh->m_destination.x, kPoint.x - 640);
    EXPECT_EQ(pCelh->m_destination.y, kPoint.y - 340);

    std::vector<int32_t> rises;
    std::vector<int32_t> falls;
    std::vector<uint8_t> states;
    int32_t last = pCelh->casterTranslucency;
    bool delivered = false;
    for (int i = 0; i < 8000 && Registered(m_id); ++i) {
        const uint8_t before = pCelh->state;
        const int effectsA = static_cast<int>(m_enemyA->m_effects.GetCount());
        const POINT viewBefore = {m_pArea->viewport.viewX, m_pArea->viewport.viewY};
        Step(pCelh);
        if (!Registered(m_id))
            break;
        if (pCelh->state != START && (states.empty() || states.back() != pCelh->state))
            states.push_back(pCelh->state);
        if (pCelh->casterTranslucency != last) {
            (pCelh->casterTranslucency > last ? rises : falls).push_back(pCelh->casterTranslucency - last);
            last = pCelh->casterTranslucency;
            ASSERT_EQ(m_caster->GetDerivedStats().m_translucency, pCelh->casterTranslucency);
        }
        if (before == START && pCelh->state == FADE_OUT) {
            EXPECT_EQ(pCelh->casterCorner.x, kCasterAt.x - 640);
            EXPECT_EQ(pCelh->casterCorner.y, kCasterAt.y - 364);
            EXPECT_TRUE(InList(pCelh->onlookers, m_friend->GetId()));
            EXPECT_FALSE(InList(pCelh->onlookers, m_enemyA->GetId()));
            EXPECT_TRUE(InList(pCelh->enemies, m_enemyA->GetId()));
            EXPECT_TRUE(InList(pCelh->enemies, m_enemyB->GetId()));
            EXPECT_FALSE(InList(pCelh->enemies, m_farEnemy->GetId()));
            EXPECT_EQ(m_pArea->sequenceFlag, 1);
            EXPECT_FALSE(PointerShown());
        }
        if (before == DARK_GATE && pCelh->state == FIGURE_RISES) {
            // The scroll ends where it has brought the view.
            EXPECT_EQ(m_pArea->viewport.viewX, viewBefore.x);
            EXPECT_EQ(m_pArea->viewport.viewY, viewBefore.y);
            EXPECT_EQ(pCelh->m_pos.x, viewBefore.x + 640);
            EXPECT_EQ(pCelh->m_pos.y, viewBefore.y + 400);
        }
        if (pCelh->state >= DARK_GATE && pCelh->state < DELIVERY)
            ASSERT_FALSE(m_friend->m_renderActive) << int(pCelh->state);
        if (pCelh->state == SHELL_HATCHES || pCelh->state == SUN_CLIMBS)
            ASSERT_FALSE(m_enemyA->m_renderActive) << int(pCelh->state);
        if (pCelh->state == SUN_CLIMBS && before == DARK_SUN) {
            EXPECT_EQ(All<CGameSparkleDrift>().size(), 64u);
            EXPECT_EQ(m_pArea->visibility.sightRange, 4);
        }
        if (pCelh->state == ARROWS_FALL)
            ASSERT_TRUE(m_enemyA->m_renderActive);
        const int effectsNow = static_cast<int>(m_enemyA->m_effects.GetCount());
        if (before == DELIVERY && pCelh->state == CASTER_RETURNS) {
            EXPECT_EQ(effectsNow, effectsA + 1);
            EXPECT_EQ(pCelh->m_pos.x, pCelh->m_destination.x + 320);
            EXPECT_EQ(pCelh->m_pos.y, pCelh->m_destination.y + 204);
            delivered = true;
        } else {
            ASSERT_EQ(effectsNow, effectsA) << int(pCelh->state);
        }
    }
    EXPECT_FALSE(Registered(m_id));
    EXPECT_TRUE(delivered);
    // Every state was passed through, in order.
    std::vector<uint8_t> expected;
    for (uint8_t s = FADE_OUT; s <= CASTER_RETURNS; ++s)
        expected.push_back(s);
    EXPECT_EQ(states, expected);

    EXPECT_EQ(rises, std::vector<int32_t>(85, 3));
    // 255 down to 1 in steps of 2; the last step, to exactly 0, ends the
    // procession in the same update.
    EXPECT_EQ(falls, std::vector<int32_t>(127, -2));

    EXPECT_EQ(m_enemyA->m_effects.GetCount(), 1);
    EXPECT_EQ(m_enemyB->m_effects.GetCount(), 1);
    EXPECT_EQ(m_farEnemy->m_effects.GetCount(), 0);
    EXPECT_EQ(m_friend->m_effects.GetCount(), 0);
    EXPECT_EQ(m_caster->m_effects.GetCount(), 0);
    ExpectAllGivenBack();
}

// With no enemy within 400 pixels only the fizzle shows at the caster, with
// a black flash; nothing is delivered and nothing is taken.
TEST_F(CelhTest, NoEnemyInReachShowsTheFizzleAndABlackFlash)
{
    m_farEnemy = &NewCreature(kFarEnemy, 200);
    CSpellVisualCelh* pCelh = Fire();
    ASSERT_NE(pCelh, nullptr);
    const size_t flashesBefore = All<CGameScreenFlash>().size();
    RunOut(*pCelh);
    EXPECT_FALSE(Registered(m_id));
    const std::vector<CSpellVisualCell*> fizzles = visualtest::CellsNamed(Registry(), "SE10FIZZ");
    ASSERT_EQ(fizzles.size(), 1u);
    EXPECT_EQ(fizzles[0]->m_pos.x, kCasterAt.x);
    EXPECT_EQ(fizzles[0]->m_pos.y, kCasterAt.y);
    const std::vector<CGameScreenFlash*> flashes = All<CGameScreenFlash>();
    ASSERT_EQ(flashes.size(), flashesBefore + 1);
    EXPECT_EQ(flashes.back()->fillColour, 0u);
    EXPECT_EQ(m_farEnemy->m_effects.GetCount(), 0);
    EXPECT_EQ(m_caster->m_effects.GetCount(), 0);
    EXPECT_EQ(Children(), 0u);
    ExpectAllGivenBack(false);
}

// The rail toggle is one for every procession: two striking at once leave
// their rail cells in turn, each on every other of the updates of both.
TEST_F(CelhTest, TheRailCellsAlternateAcrossProcessions)
{
    AddEnemies();
    CSpellVisualCelh* processions[2] = {Fire(), Fire()};
    ASSERT_NE(processions[0], nullptr);
    ASSERT_NE(processions[1], nullptr);
    for (CSpellVisualCelh* pCelh : processions) {
        auto* pFigure = new CSpellVisualCelhPulse(CResourceName("S091DVAT"), 0, CSpellVisualCell::DRAW_LUMINANCE, 0,
                                                  0, 0, 3, 0, 50, 10);
        ASSERT_TRUE(pFigure->PlaceInArea(m_pArea, kPoint, 0, 2, CResourceName(), 3, 0, 1));
        pCelh->figure = pFigure;
        pCelh->figureId = pFigure->GetId();
        pCelh->state = FIGURE_STRIKES;
        pCelh->phaseTicks = 1;   // the strike has been
    }
    CSpellVisualCelh::railToggle = 1;
    std::vector<size_t> rails;
    for (int i : {0, 1, 1, 0, 0, 1}) {
        processions[i]->Update();
        rails.push_back(visualtest::CellsNamed(Registry(), "S091RAIL").size());
    }
    EXPECT_EQ(rails, (std::vector<size_t>{1, 1, 2, 2, 3, 3}));
    m_game->m_countdownWords[0] = 1;
    for (CSpellVisualCelh* pCelh : processions)
        pCelh->Update();
    m_game->m_countdownWords[0] = 0;
    EXPECT_TRUE(All<CSpellVisualCelhPulse>().empty());
}

// The death countdown or a change of the cut-scene flag at any point: the
// onlookers, the enemies (hidden by the rider's and the sun's darkness too)
// and the caster are back with their translucency, the view, the interface,
// the sight range, the corrections and the mode are given back, and no child
// remains (those built and not yet placed are deleted).
TEST_F(CelhTest, AnAbortGivesEverythingBackAndLeavesNoChild)
{
    AddEnemies();
    struct Case {
        const char* name;
        uint8_t state;
        bool cutScene;
    };
    const Case cases[] = {
        {"fading out", FADE_OUT, false},        {"in the dark", DARK_GATE, true},
        {"the figure rising", FIGURE_GROWS, false}, {"the figure striking", FIGURE_STRIKES, true},
        {"the shell hatching", SHELL_HATCHES, false}, {"the sun climbing", SUN_CLIMBS, true},
        {"the glory shining", GLORY, false},    {"the movie", MOVIE, false},
        {"the caster returning", CASTER_RETURNS, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World().m_followId = kFollowed;
        CSpellVisualCelh* pCelh = Fire();
        ASSERT_NE(pCelh, nullptr);
        for (int i = 0; i < 8000 && Registered(m_id) && pCelh->state != c.state; ++i)
            Step(pCelh);
        ASSERT_TRUE(Registered(m_id));
        ASSERT_EQ(pCelh->state, c.state);
        if (c.state == SUN_CLIMBS) {
            EXPECT_EQ(pCelh->approachId, -1);
            EXPECT_NE(pCelh->approach, nullptr);
        }
        // The area applies the list moves of the ticks gone by.
        m_pArea->RefreshObjectLists();
        m_mode->m_gammaCorrection = 90;
        if (c.cutScene)
            m_game->cutSceneMode = 1;
        else
            m_game->m_countdownWords[0] = 10;
        pCelh->Update();
        EXPECT_FALSE(Registered(m_id));
        m_game->m_countdownWords[0] = 0;
        m_game->cutSceneMode = 0;
        EXPECT_EQ(m_mode->m_gammaCorrection, kGamma);
        ExpectAllGivenBack(c.state > FADE_OUT);
        // The darkness lifts by itself.
        for (int i = 0; i < 300 && g_pSpellVisualMode->activeTint != nullptr; ++i)
            Tick();
        EXPECT_EQ(g_pSpellVisualMode->activeTint, nullptr);
    }
}

// A caster dying while it fades out ends the procession on the next update.
TEST_F(CelhTest, ACasterDyingWhileFadingEndsItOnTheNextUpdate)
{
    AddEnemies();
    CSpellVisualCelh* pCelh = Fire();
    ASSERT_NE(pCelh, nullptr);
    RunUntil(pCelh, FADE_OUT);
    ASSERT_NE(pCelh, nullptr);
    pCelh->Update();
    visualtest::Kill(*m_caster);
    pCelh->Update();
    EXPECT_TRUE(Registered(m_id));
    EXPECT_EQ(pCelh->cutSceneAtStart, -1);
    pCelh->Update();
    EXPECT_FALSE(Registered(m_id));
    EXPECT_EQ(m_enemyA->m_effects.GetCount(), 0);
    EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
    EXPECT_EQ(m_caster->GetDerivedStats().m_translucency, kStartTranslucency);
}

// Waiting for the mode another holds, it took nothing: the abort leaves the
// other's mode and the view's follow alone.
TEST_F(CelhTest, AnAbortWhileWaitingForTheModeTakesNothingBack)
{
    AddEnemies();
    g_pSpellVisualMode->SetMode(m_pArea, 1, 0, kOtherOwner);
    ASSERT_EQ(g_pSpellVisualMode->m_ownerId, kOtherOwner);
    CSpellVisualCelh* pCelh = Fire();
    ASSERT_NE(pCelh, nullptr);
    pCelh->Update();
    EXPECT_EQ(pCelh->state, START);
    EXPECT_EQ(pCelh->m_updateMask, 90);
    World().m_followId = 33;
    m_game->m_countdownWords[0] = 1;
    pCelh->Update();
    m_game->m_countdownWords[0] = 0;
    EXPECT_FALSE(Registered(m_id));
    EXPECT_EQ(g_pSpellVisualMode->m_ownerId, kOtherOwner);
    EXPECT_EQ(World().m_followId, 33);
    EXPECT_EQ(m_pArea->sequenceFlag, 0);
    EXPECT_TRUE(PointerShown());
    g_pSpellVisualMode->SetMode(m_pArea, 0, 0, kOtherOwner);
}

// Cast during a cut scene it starts at once without the mode, runs to its
// end and leaves the mode that another holds alone.
TEST_F(CelhTest, InACutSceneItRunsWithoutTheModeAndReleasesNothing)
{
    AddEnemies();
    g_pSpellVisualMode->SetMode(m_pArea, 1, 0, kOtherOwner);
    ASSERT_EQ(g_pSpellVisualMode->m_ownerId, kOtherOwner);
    m_game->cutSceneMode = 1;
    CSpellVisualCelh* pCelh = Fire();
    ASSERT_NE(pCelh, nullptr);
    pCelh->Update();
    EXPECT_EQ(pCelh->state, FADE_OUT);
    for (int i = 0; i < 8000 && Registered(m_id); ++i) {
        Step(pCelh);
        if (Registered(m_id))
            ASSERT_EQ(g_pSpellVisualMode->m_ownerId, kOtherOwner);
    }
    EXPECT_FALSE(Registered(m_id));
    EXPECT_EQ(g_pSpellVisualMode->m_ownerId, kOtherOwner);
    EXPECT_NE(g_pSpellVisualMode->m_modeValue, 0);
    EXPECT_EQ(m_enemyA->m_effects.GetCount(), 1);
    m_game->cutSceneMode = 0;
    g_pSpellVisualMode->SetMode(m_pArea, 0, 0, kOtherOwner);
}
