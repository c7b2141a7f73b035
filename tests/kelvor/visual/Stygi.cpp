// The darkening: the factory row, the wait for the spell-visual mode, the
// darkening, fade-in, strike and play of the cell, the end that gives back
// what it took, and the cut-short end that gives back only what it took.
#include "kelvor/visual/VisualHarness.h"

#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/CProjectile.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "visual/SpellVisualSequences.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace stygitest {

const POINT kPoint = {1000, 650};
constexpr uint8_t kCasterEa = 2;
constexpr uint8_t kEnemyEa = 255;
constexpr int kCellFrames = 6;
constexpr int32_t kOtherOwner = 4242;

} // namespace stygitest

class StygiTest : public visualtest::VisualTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"S075WDSH.BAM", projectiletest::CellFile(1, stygitest::kCellFrames)}};
    }

    void SetUp() override
    {
        ProjectileTest::SetUp();
        g_pSpellVisualMode->Reset();
        World().m_followId = 77;
    }
    void TearDown() override
    {
        g_pSpellVisualMode->Reset();
        ProjectileTest::TearDown();
    }

    CVantorix& View() { return m_pArea->viewport; }

    // A darkening made by the factory for the caster, fired at the point.
    CSpellVisualStygi* Fired(CGameObject* caster, POINT at = stygitest::kPoint)
    {
        auto* pVisual = visualtest::MadeAs<CSpellVisualStygi>(248, caster, 0);
        if (pVisual == nullptr)
            return nullptr;
        const int32_t casterId = caster != nullptr ? caster->GetId() : -1;
        EXPECT_TRUE(pVisual->Fire(m_pArea, casterId, -1, at.x, at.y, 0, 0));
        return pVisual;
    }
    // Updates until the state is reached (at most `most` passes); the passes
    // run.
    int RunUntil(CSpellVisualStygi& visual, uint8_t state, int most = 1000)
    {
        int passes = 0;
        while (visual.state != state && passes < most) {
            visual.Update();
            ++passes;
        }
        EXPECT_EQ(visual.state, state);
        return passes;
    }
    int RunOut(CSpellVisualStygi& visual, int most = 1000) { return VisualTest::RunOut(visual, most); }
    // The confusions the creature keeps, oldest first.
    static std::vector<CGameEffect*> Confusions(CGameSprite& creature)
    {
        return visualtest::OfOpcode(creature.m_effects, CGameEffect::OPCODE_CONFUSION);
    }
    static int Count(CGameSprite& creature, uint16_t opcode) { return visualtest::CountOf(creature.m_effects, opcode); }
};

TEST_F(StygiTest, TheRowAimsAtTheCastersEnemiesWithATranslucentHiddenCell)
{
    CGameSprite& caster = NewCreature({900, 650}, stygitest::kCasterEa);
    CProjectile* pProjectile = CProjectile::CreateProjectile(248, &caster, 0, nullptr);
    auto* pVisual = dynamic_cast<CSpellVisualStygi*>(pProjectile);
    ASSERT_NE(pVisual, nullptr);
    EXPECT_EQ(pVisual->GetProjectileIndex(), 247);
    EXPECT_EQ(pVisual->m_cell, CResourceName("S075WDSH"));
    EXPECT_EQ(pVisual->GetIncludeSelector(), caster.GetAIType().GetEnemySelector());
    EXPECT_EQ(pVisual->m_drawFlags, 2u);
    EXPECT_EQ(pVisual->m_blendValue, 255);
    EXPECT_EQ(pVisual->playMode, 4);
    EXPECT_EQ(pVisual->m_visible, 0);
    EXPECT_EQ(pVisual->m_updateMask, 0u);
    EXPECT_EQ(pVisual->state, CSpellVisualStygi::WAITING);
    delete pVisual;

    // Neither a plain object nor no source has enemies: the all-zero selector.
    CGameObject& plain = NewPlainObject({900, 700});
    for (CGameObject* source : {static_cast<CGameObject*>(nullptr), &plain}) {
        CProjectile* pOther = CProjectile::CreateProjectile(248, source, 0, nullptr);
        ASSERT_NE(pOther, nullptr);
        EXPECT_EQ(pOther->GetIncludeSelector(), CProjectile::allZeroSelector);
        delete pOther;
    }
}

TEST_F(StygiTest, FiringAsksForAFreeModeAndAimsTheViewAtThePoint)
{
    CSpellVisualStygi* pVisual = Fired(nullptr);
    ASSERT_NE(pVisual, nullptr);
    EXPECT_EQ(Mode().m_ownerId, pVisual->GetId());
    EXPECT_EQ(pVisual->m_destination.x, stygitest::kPoint.x - 640);
    EXPECT_EQ(pVisual->m_destination.y, stygitest::kPoint.y - 340);
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(StygiTest, WaitsWithMaskNinetyAndAsksAgainWhileAnotherHoldsTheMode)
{
    Mode().SetMode(m_pArea, 1, 0, stygitest::kOtherOwner);
    CSpellVisualStygi* pVisual = Fired(nullptr);
    ASSERT_NE(pVisual, nullptr);
    // Fire asks only for a mode that is off.
    EXPECT_EQ(Mode().m_ownerId, stygitest::kOtherOwner);
    for (int pass = 0; pass < 3; ++pass) {
        pVisual->Update();
        // Refused: the other holder keeps the mode.
        EXPECT_EQ(Mode().m_ownerId, stygitest::kOtherOwner);
        EXPECT_EQ(pVisual->state, CSpellVisualStygi::WAITING);
        EXPECT_EQ(pVisual->m_updateMask, 90u);
        EXPECT_EQ(pVisual->started, 0);
    }
    EXPECT_EQ(World().m_followId, 77);

    Mode().SetMode(m_pArea, 0, 0, stygitest::kOtherOwner);
    pVisual->Update();   // asks, and is granted
    EXPECT_EQ(Mode().m_ownerId, pVisual->GetId());
    EXPECT_EQ(pVisual->state, CSpellVisualStygi::WAITING);
    pVisual->Update();
    EXPECT_EQ(pVisual->state, CSpellVisualStygi::DARKENING);
    EXPECT_EQ(pVisual->m_updateMask, 0u);
}

// In a cut scene (the flag, or the game mode word alone) it runs without
// the mode, and does not wait for a tint that shows to fade.
TEST_F(StygiTest, ACutSceneRunsItWithoutTheModeOrTheWaitForTheTint)
{
    struct Case {
        int32_t cutScene;
        int32_t gameMode;
    };
    for (const Case c : {Case{1, CVtxGame::kGameModeCutScene}, Case{0, CVtxGame::kGameModeCutScene}}) {
        SCOPED_TRACE(c.cutScene);
        Mode().Reset();
        m_game->cutSceneMode = c.cutScene;
        m_game->m_gameMode = c.gameMode;
        CGameScreenTint* pTint = CGameScreenTint::Create(m_pArea, 0, 1, 0xFFFFFF, 0x202020, 0xFFFFFF, -2, -2, -2,
                                                         CResourceName(), 0, 100, 0, 0, 0, 0, 1);
        ASSERT_NE(pTint, nullptr);
        CSpellVisualStygi* pVisual = Fired(nullptr);
        ASSERT_NE(pVisual, nullptr);
        EXPECT_EQ(Mode().m_modeValue, 0);
        pVisual->Update();
        EXPECT_EQ(pVisual->state, CSpellVisualStygi::DARKENING);
        pVisual->Update();
        EXPECT_EQ(pVisual->started, 1);
        EXPECT_EQ(World().m_followId, -1);
        EXPECT_EQ(pTint->stepR, -2);   // left alone
        pVisual->Update();
        EXPECT_EQ(pVisual->phaseTicks, 1);

        // Its end leaves alone the mode it never held.
        Mode().SetMode(m_pArea, 1, 0, stygitest::kOtherOwner);
        const int32_t id = pVisual->GetId();
        RunOut(*pVisual);
        EXPECT_FALSE(Registered(id));
        EXPECT_EQ(World().m_followId, 77);
        pTint->RemoveFromArea();
        m_pArea->RefreshObjectLists();
        World().m_followId = 77;
    }
    m_game->cutSceneMode = 0;
    m_game->m_gameMode = CVtxGame::kGameModeNormal;
}

TEST_F(StygiTest, AnEarlierTintIsMadeToFadeFirst)
{
    CGameScreenTint* pTint = CGameScreenTint::Create(m_pArea, 0, 1, 0xFFFFFF, 0x202020, 0xFFFFFF, -2, -2, -2,
                                                     CResourceName(), 0, 100, 0, 0, 0, 0, 1);
    ASSERT_NE(pTint, nullptr);
    for (int i = 0; i < 5; ++i)
        pTint->Update();
    CSpellVisualStygi* pVisual = Fired(nullptr);
    ASSERT_NE(pVisual, nullptr);
    pVisual->Update();
    pVisual->Update();
    EXPECT_EQ(pVisual->started, 0);
    EXPECT_GT(pTint->stepR, 0);   // on its way back
    EXPECT_EQ(World().m_followId, 77);
    EXPECT_EQ(pVisual->phaseTicks, 0);
}

// The whole run with nobody in reach: it darkens, shows the cell with the
// polygons off, strikes nobody, plays the cell and gives everything back.
TEST_F(StygiTest, WithNobodyInReachItStillDarkensShowsTheCellAndGivesTheViewBack)
{
    CGameSprite& caster = NewCreature({1600, 650}, stygitest::kCasterEa);
    CGameSprite& far = NewCreature({1600, 700}, stygitest::kEnemyEa);   // beyond 400
    far.GetDerivedStats().m_saveVsSpell = 127;
    CSpellVisualStygi* pVisual = Fired(&caster);
    ASSERT_NE(pVisual, nullptr);
    const int32_t id = pVisual->GetId();

    RunUntil(*pVisual, CSpellVisualStygi::DARKENING);
    pVisual->Update();
    EXPECT_EQ(pVisual->started, 1);
    EXPECT_EQ(World().m_followId, -1);
    ASSERT_NE(Mode().activeTint, nullptr);
    EXPECT_EQ(Mode().activeTint->colourLow, 0xC04040u);

    RunUntil(*pVisual, CSpellVisualStygi::FADING_IN);
    EXPECT_EQ(pVisual->m_visible, 1);
    EXPECT_EQ(View().polygonDrawing, 0);
    // 64 passes from 255 in steps of 4, then opaque.
    EXPECT_EQ(RunUntil(*pVisual, CSpellVisualStygi::PLAYING), 64);
    EXPECT_EQ(pVisual->m_blendValue, 0);
    EXPECT_EQ(pVisual->m_drawFlags, 1u);
    EXPECT_EQ(pVisual->m_updateMask, 2u);
    EXPECT_TRUE(Confusions(far).empty());

    EXPECT_EQ(RunUntil(*pVisual, CSpellVisualStygi::ENDING), stygitest::kCellFrames - 1);
    EXPECT_EQ(pVisual->m_visible, 0);
    RunOut(*pVisual);
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(World().m_followId, 77);
    EXPECT_EQ(View().polygonDrawing, 1);
    EXPECT_EQ(Mode().m_modeValue, 0);
    ASSERT_NE(Mode().activeTint, nullptr);
    EXPECT_GT(Mode().activeTint->stepR, 0);   // fading back
    EXPECT_EQ(SharesHeld(), 0);
}

// A darkening that never gets deep enough takes 226 passes and the visual
// ends at the first pass after its cell played; one that ends at once (no
// tint could start under a dark view) waits until 76 passes in all.
TEST_F(StygiTest, TheEndWaitsForSeventySixPassesCountedFromTheDarkening)
{
    struct Case {
        COLORREF lightBefore;
        int darkeningPasses;
        int endingPasses;
    };
    for (const Case c : {Case{CVantorix::NoLight, 226, 1}, Case{0x101010, 1, 75}}) {
        SCOPED_TRACE(c.darkeningPasses);
        Mode().Reset();
        View().lightingOverride = c.lightBefore;
        CSpellVisualStygi* pVisual = Fired(nullptr);
        ASSERT_NE(pVisual, nullptr);
        RunUntil(*pVisual, CSpellVisualStygi::DARKENING);
        pVisual->Update();
        ASSERT_EQ(pVisual->started, 1);
        EXPECT_EQ(RunUntil(*pVisual, CSpellVisualStygi::FADING_IN), c.darkeningPasses);
        RunUntil(*pVisual, CSpellVisualStygi::ENDING);
        EXPECT_EQ(RunOut(*pVisual), c.endingPasses);
        if (Mode().activeTint != nullptr) {
            Mode().activeTint->RemoveFromArea();
            m_pArea->RefreshObjectLists();
        }
        View().lightingOverride = CVantorix::NoLight;
    }
}

// Every enemy in reach gets an instant projectile with copies of the carried
// effects and a confusion of its own length, drawn anew for each.
TEST_F(StygiTest, TheStrikeConfusesEachEnemyInReachForItsOwnLength)
{
    CGameSprite& caster = NewCreature({900, 650}, stygitest::kCasterEa);
    CGameSprite& near1 = NewCreature({1100, 650}, stygitest::kEnemyEa);
    CGameSprite& near2 = NewCreature({1000, 800}, stygitest::kEnemyEa);
    CGameSprite& ownSide = NewCreature({1050, 650}, stygitest::kCasterEa);
    CGameSprite& far = NewCreature({1000, 1100}, stygitest::kEnemyEa);   // beyond 400
    for (CGameSprite* pCreature : {&near1, &near2, &ownSide, &far})
        pCreature->GetDerivedStats().m_saveVsSpell = 127;   // no saving throw
    CSpellVisualStygi* pVisual = Fired(&caster);
    ASSERT_NE(pVisual, nullptr);
    pVisual->AddEffect(projectiletest::Glow());
    RunUntil(*pVisual, CSpellVisualStygi::FADING_IN);
    while (pVisual->m_blendValue > 4)
        pVisual->Update();
    ASSERT_TRUE(Confusions(near1).empty());

    crt::srand(11);
    pVisual->Update();
    ASSERT_EQ(pVisual->state, CSpellVisualStygi::PLAYING);
    for (CGameSprite* pCreature : {&ownSide, &far}) {
        EXPECT_TRUE(Confusions(*pCreature).empty());
        EXPECT_EQ(Count(*pCreature, CGameEffect::OPCODE_COLORGLOW_SOLID), 0);
    }
    std::vector<int32_t> lengths;
    for (CGameSprite* pCreature : {&near1, &near2}) {
        const std::vector<CGameEffect*> confusions = Confusions(*pCreature);
        ASSERT_EQ(confusions.size(), 1u);
        const CGameEffect& confusion = *confusions.front();
        EXPECT_EQ(confusion.power, 7);
        EXPECT_EQ(confusion.timing & 0x100, 0x100);
        EXPECT_EQ(confusion.saveType, 1);
        EXPECT_EQ(confusion.sourceId, caster.GetId());
        EXPECT_GE(confusion.durationSeconds, 10);
        EXPECT_LE(confusion.durationSeconds, 35);
        lengths.push_back(confusion.durationSeconds);
        // The copy of what the visual carries.
        EXPECT_EQ(Count(*pCreature, CGameEffect::OPCODE_COLORGLOW_SOLID), 1);
    }
    // The first target's length is the strike's first draw.
    crt::srand(11);
    EXPECT_EQ(lengths.front(), crt::rand() % 26 + 10);
    EXPECT_EQ(pVisual->m_effectList.GetCount(), 1);
    EXPECT_EQ(SharesHeld(), 0);
}

// Seeds that give two targets different lengths show each drawn on its own.
TEST_F(StygiTest, EachTargetsConfusionIsDrawnAnew)
{
    CGameSprite& near1 = NewCreature({1100, 650}, stygitest::kEnemyEa);
    CGameSprite& near2 = NewCreature({1000, 800}, stygitest::kEnemyEa);
    for (CGameSprite* pCreature : {&near1, &near2})
        pCreature->GetDerivedStats().m_saveVsSpell = 127;
    CGameSprite& caster = NewCreature({900, 650}, stygitest::kCasterEa);
    bool differ = false;
    for (unsigned seed = 1; seed <= 8 && !differ; ++seed) {
        Mode().Reset();
        CSpellVisualStygi* pVisual = Fired(&caster);
        ASSERT_NE(pVisual, nullptr);
        RunUntil(*pVisual, CSpellVisualStygi::FADING_IN);
        while (pVisual->m_blendValue > 4)
            pVisual->Update();
        crt::srand(seed);
        pVisual->Update();
        const std::vector<CGameEffect*> first = Confusions(near1);
        const std::vector<CGameEffect*> second = Confusions(near2);
        ASSERT_FALSE(first.empty());
        ASSERT_FALSE(second.empty());
        differ = first.back()->durationSeconds != second.back()->durationSeconds;
        RunOut(*pVisual);
        if (Mode().activeTint != nullptr)
            Mode().activeTint->RemoveFromArea();
        m_pArea->RefreshObjectLists();
    }
    EXPECT_TRUE(differ);
}

// Cut short, it gives back exactly what it took by then: the tint fades
// back, the view following returns once suspended, the polygons come back
// once switched off, and the mode is left only when held.
TEST_F(StygiTest, CutShortItGivesBackWhatItHadTaken)
{
    struct Case {
        const char* name;
        uint8_t state;      // the state reached before the abort
        bool byCountdown;   // else by a change of the cut-scene flag
        bool otherHoldsMode;
    };
    const Case cases[] = {
        {"waiting", CSpellVisualStygi::WAITING, true, true},
        {"darkening", CSpellVisualStygi::DARKENING, true, false},
        {"fading in", CSpellVisualStygi::FADING_IN, false, false},
        {"playing", CSpellVisualStygi::PLAYING, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mode().Reset();
        World().m_followId = 77;
        View().polygonDrawing = 1;
        View().lightingOverride = CVantorix::NoLight;
        if (c.otherHoldsMode)
            Mode().SetMode(m_pArea, 1, 0, stygitest::kOtherOwner);
        CSpellVisualStygi* pVisual = Fired(nullptr);
        ASSERT_NE(pVisual, nullptr);
        const int32_t id = pVisual->GetId();
        pVisual->Update();
        if (c.state >= CSpellVisualStygi::DARKENING) {
            pVisual->Update();   // started: the tint and the view
            ASSERT_EQ(pVisual->started, 1);
            ASSERT_NE(Mode().activeTint, nullptr);
            for (int i = 0; i < 4; ++i)
                Mode().activeTint->Update();
            pVisual->Update();
            // Someone else's polygons switch-off, which it must not undo.
            View().polygonDrawing = 0;
        }
        if (c.state >= CSpellVisualStygi::FADING_IN)
            RunUntil(*pVisual, c.state);
        ASSERT_EQ(pVisual->state, c.state);

        if (c.byCountdown)
            m_game->m_countdownWords[0] = 30;
        else
            m_game->cutSceneMode = 1;
        pVisual->Update();
        EXPECT_FALSE(Registered(id));
        m_game->m_countdownWords[0] = 0;
        m_game->cutSceneMode = 0;

        if (c.otherHoldsMode) {
            EXPECT_EQ(Mode().m_ownerId, stygitest::kOtherOwner);
            EXPECT_EQ(Mode().m_modeValue, 1);
        } else {
            EXPECT_EQ(Mode().m_modeValue, 0);
        }
        EXPECT_EQ(World().m_followId, 77);
        if (c.state == CSpellVisualStygi::DARKENING)
            EXPECT_EQ(View().polygonDrawing, 0);
        else
            EXPECT_EQ(View().polygonDrawing, 1);
        if (c.state >= CSpellVisualStygi::DARKENING) {
            ASSERT_NE(Mode().activeTint, nullptr);
            EXPECT_GT(Mode().activeTint->stepR, 0);
            Mode().activeTint->RemoveFromArea();
        }
        m_pArea->RefreshObjectLists();
        EXPECT_EQ(SharesHeld(), 0);
    }
}
