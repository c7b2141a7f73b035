// The full-screen picture sequence: the factory's row, the wait for the
// spell-visual mode and the run without it, the whole run with its fades,
// picture and gamma pulse, the strike that spares those immune to fire, and
// the abort that gives back the display's corrections, the view and the mode.
#include "kelvor/visual/VisualHarness.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "fixtures/BitmapWriter.h"
#include "game/CVtxGame.h"
#include "projectile/CProjectile.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "visual/SpellVisualSequences.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace desertest {

const POINT kPoint = {1000, 600};
const POINT kViewOrigin = {900, 450};
constexpr uint16_t kPictureType = 244;
constexpr int kFollowedId = 4321;
constexpr int kOtherOwner = 77;
constexpr uint8_t kGamma = 30;
constexpr uint8_t kBrightness = 40;
constexpr uint32_t kPictureRed = 0xFF0000;   // 0x00RRGGBB as the writer takes it

std::string Picture()
{
    fixtures::BitmapWriter writer(16, 16, 24);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            writer.SetPixel(x, y, kPictureRed);
    return writer.Bytes();
}

} // namespace desertest

class DeserTest : public visualtest::VisualTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"S055DSRT.BMP", desertest::Picture()}, {"EF01TPRT.BAM", projectiletest::CellFile(1, 3)}};
    }

    void SetUp() override
    {
        ProjectileTest::SetUp();
        UseImageMode(32, desertest::kViewOrigin);
        m_mode->m_gammaCorrection = desertest::kGamma;
        m_mode->m_brightnessCorrection = desertest::kBrightness;
        World().m_followId = desertest::kFollowedId;
        m_caster = &NewCreature({900, 560}, 2);
    }


    // A sequence made by the factory for the caster and fired at the point.
    CSpellVisualDeser* FiredSequence()
    {
        auto* pSequence = visualtest::MadeAs<CSpellVisualDeser>(desertest::kPictureType, m_caster, 0);
        if (pSequence == nullptr)
            return nullptr;
        // Everybody is a target, so that the resistances alone decide.
        pSequence->SetIncludeSelector(CProjectile::allZeroSelector);
        pSequence->AddEffect(projectiletest::Glow());
        EXPECT_TRUE(pSequence->Fire(m_pArea, m_caster->GetId(), -1, desertest::kPoint.x, desertest::kPoint.y, 0, 0));
        m_id = pSequence->GetId();
        return pSequence;
    }

    // Runs the sequence's update until it reaches the state or is gone;
    // the passes it took.
    int RunUntil(CSpellVisualDeser*& pSequence, int state, int limit = 400)
    {
        int passes = 0;
        while (Registered(m_id) && pSequence->state != state && passes < limit) {
            pSequence->Update();
            ++passes;
        }
        if (!Registered(m_id))
            pSequence = nullptr;
        return passes;
    }

    bool HoldsMode() { return g_pSpellVisualMode->m_modeValue != 0 && g_pSpellVisualMode->m_ownerId == m_id; }

    CGameSprite* m_caster = nullptr;
    int32_t m_id = -1;
};

TEST_F(DeserTest, FactoryGivesTheCastersEnemiesOrEverybody)
{
    CProjectile* pWithCaster = CProjectile::CreateProjectile(desertest::kPictureType, m_caster, 0, nullptr);
    auto* pSequence = dynamic_cast<CSpellVisualDeser*>(pWithCaster);
    ASSERT_NE(pSequence, nullptr);
    EXPECT_EQ(pSequence->GetProjectileIndex(), desertest::kPictureType - 1);
    EXPECT_TRUE(pSequence->GetIncludeSelector() == m_caster->GetAIType().GetEnemySelector());
    EXPECT_EQ(pSequence->savedGamma, desertest::kGamma);
    EXPECT_EQ(pSequence->savedBrightness, desertest::kBrightness);
    EXPECT_EQ(pSequence->state, 0);
    delete pWithCaster;

    CProjectile* pAlone = CProjectile::CreateProjectile(desertest::kPictureType, nullptr, 0, nullptr);
    ASSERT_NE(dynamic_cast<CSpellVisualDeser*>(pAlone), nullptr);
    EXPECT_TRUE(pAlone->GetIncludeSelector() == CProjectile::allZeroSelector);
    delete pAlone;
}

TEST_F(DeserTest, WaitsWhileAnotherHoldsTheModeThenTakesTheScreen)
{
    g_pSpellVisualMode->SetMode(m_pArea, 1, 0, desertest::kOtherOwner);
    CSpellVisualDeser* pSequence = FiredSequence();
    ASSERT_NE(pSequence, nullptr);
    for (int i = 0; i < 3; ++i) {
        pSequence->Update();
        EXPECT_EQ(pSequence->state, 0);
        EXPECT_EQ(pSequence->m_updateMask, 90);
        // Refused on every pass: the other holder keeps the mode.
        EXPECT_EQ(g_pSpellVisualMode->m_ownerId, desertest::kOtherOwner);
        EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 1);
    }
    EXPECT_EQ(m_pArea->sequenceFlag, 0);

    g_pSpellVisualMode->SetMode(m_pArea, 0, 0, desertest::kOtherOwner);
    pSequence->Update();   // granted on asking
    EXPECT_TRUE(HoldsMode());
    EXPECT_EQ(pSequence->state, 0);
    pSequence->Update();
    EXPECT_EQ(pSequence->state, 1);
    EXPECT_EQ(pSequence->m_updateMask, 2);
    EXPECT_EQ(m_pArea->sequenceFlag, 1);
    EXPECT_EQ(World().m_followId, -1);
    EXPECT_EQ(m_pArea->viewport.viewRect.right, 1280);
    EXPECT_EQ(m_pArea->viewport.viewRect.bottom, 800);
    EXPECT_NE(g_pSpellVisualMode->activeTint, nullptr);

    // The rest of the run gives everything back and ends it.
    RunUntil(pSequence, 99, 2000);
    EXPECT_EQ(pSequence, nullptr);
    EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
    EXPECT_EQ(m_pArea->sequenceFlag, 0);
    EXPECT_EQ(World().m_followId, desertest::kFollowedId);
    EXPECT_EQ(m_pArea->viewport.viewRect.right, 1280);
    EXPECT_EQ(m_pArea->viewport.viewRect.bottom, 727);
    EXPECT_EQ(projectiletest::SharesHeld(Registry()), 0);
}

TEST_F(DeserTest, RunsWithoutTheModeInACutScene)
{
    struct Case {
        int32_t cutScene;
        int32_t gameMode;
    };
    for (const Case c : {Case{1, 0}, Case{0, CVtxGame::kGameModeCutScene}}) {
        SCOPED_TRACE(c.cutScene);
        const int32_t savedMode = m_game->m_gameMode;
        // Another holds the mode from before the cut scene: a request made
        // during the cut scene would take the holder's id away.
        g_pSpellVisualMode->SetMode(m_pArea, 1, 0, desertest::kOtherOwner);
        m_game->cutSceneMode = c.cutScene;
        m_game->m_gameMode = c.gameMode;
        CSpellVisualDeser* pSequence = FiredSequence();
        ASSERT_NE(pSequence, nullptr);
        pSequence->Update();
        EXPECT_EQ(pSequence->state, 1);
        EXPECT_EQ(pSequence->m_updateMask, 2);
        EXPECT_EQ(g_pSpellVisualMode->m_ownerId, desertest::kOtherOwner);
        RunUntil(pSequence, 99, 2000);
        EXPECT_EQ(pSequence, nullptr);
        // Never asked for, never held.
        EXPECT_EQ(g_pSpellVisualMode->m_ownerId, desertest::kOtherOwner);
        EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 1);
        EXPECT_EQ(World().m_followId, desertest::kFollowedId);
        m_game->cutSceneMode = 0;
        g_pSpellVisualMode->SetMode(m_pArea, 0, 0, desertest::kOtherOwner);
        m_game->m_gameMode = savedMode;
    }
}

TEST_F(DeserTest, StagesShowThePictureAndPulseTheGamma)
{
    CSpellVisualDeser* pSequence = FiredSequence();
    ASSERT_NE(pSequence, nullptr);
    pSequence->Update();
    pSequence->Update();
    ASSERT_EQ(pSequence->state, 1);

    // Without the tint's own updates the view never goes black: the fade
    // ends on its time-out, after 76 passes.
    EXPECT_EQ(RunUntil(pSequence, 2), 76);
    ASSERT_NE(pSequence, nullptr);
    EXPECT_EQ(pSequence->showBackground, 1);
    ASSERT_NE(pSequence->background, nullptr);

    // The picture draws over the view.
    m_pArea->viewport.SetViewRect({0, 0, 320, 240});
    const DWORD before = ScreenPixel(5, 5);
    m_pArea->viewport.lightingOverride = 0xFFFFFF;
    // The bitmap draws into the current screen's display mode: none here, so
    // the test's own mode.
    auto* pScreen = m_app->m_pCurrentScreen.load();
    m_app->m_pCurrentScreen.store(nullptr);
    pSequence->Render(m_pArea, m_mode.get(), 0);
    m_app->m_pCurrentScreen.store(pScreen);
    EXPECT_NE(ScreenPixel(5, 5), before);
    EXPECT_EQ(ScreenPixel(20, 20), before);   // the picture is 16 pixels wide

    m_mode->m_gammaCorrection = 50;
    m_mode->m_brightnessCorrection = 60;
    RunUntil(pSequence, 3);
    ASSERT_NE(pSequence, nullptr);
    EXPECT_EQ(pSequence->savedGamma, 50);
    EXPECT_EQ(pSequence->savedBrightness, 60);
    bool bPulse = false;
    m_pArea->RefreshObjectLists();
    for (CGameObject* pObject : Objects<CGameObject>(CGameObject::TYPE_OBJECT)) {
        auto* pPulse = dynamic_cast<CGameScreenPulse*>(pObject);
        if (pPulse == nullptr)
            continue;
        bPulse = true;
        EXPECT_EQ(pPulse->lowLimit, 50);
        EXPECT_EQ(pPulse->highLimit, 240);
        EXPECT_EQ(pPulse->step, 10);
        EXPECT_EQ(pPulse->count, 4);
    }
    EXPECT_TRUE(bPulse);

    // The strike comes on the 39th pass of the pulse stage.
    EXPECT_EQ(RunUntil(pSequence, 4), 39);
    RunUntil(pSequence, 6, 1000);
    ASSERT_NE(pSequence, nullptr);
    EXPECT_EQ(pSequence->showBackground, 0);
    RunUntil(pSequence, 99, 1000);
    EXPECT_EQ(pSequence, nullptr);
}

TEST_F(DeserTest, StrikeSparesTheImmuneToFire)
{
    struct Case {
        int8_t fire;
        int8_t magicFire;
        bool struck;
    };
    const std::vector<Case> cases = {{100, 0, false}, {0, 100, false}, {99, 99, true}, {0, 0, true}};
    std::vector<CGameSprite*> targets;
    for (size_t i = 0; i < cases.size(); ++i) {
        CGameSprite& target = NewCreature({980 + static_cast<LONG>(i) * 20, 600}, 255);
        target.GetDerivedStats().m_resistFire = cases[i].fire;
        target.GetDerivedStats().m_resistMagicFire = cases[i].magicFire;
        targets.push_back(&target);
    }
    std::vector<int> before;
    for (CGameSprite* pTarget : targets)
        before.push_back(pTarget->m_effects.GetCount());

    CSpellVisualDeser* pSequence = FiredSequence();
    ASSERT_NE(pSequence, nullptr);
    RunUntil(pSequence, 3);
    ASSERT_NE(pSequence, nullptr);
    for (int i = 0; i < 38; ++i)
        pSequence->Update();
    ASSERT_EQ(pSequence->state, 3);
    pSequence->Update();
    ASSERT_EQ(pSequence->state, 4);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(targets[i]->m_effects.GetCount(), before[i] + (cases[i].struck ? 1 : 0));
    }
    EXPECT_EQ(projectiletest::SharesHeld(Registry()), 0);
    RunUntil(pSequence, 99, 1000);
}

TEST_F(DeserTest, AbortGivesBackTheCorrectionsViewAndMode)
{
    struct Case {
        const char* name;
        int abortIn;            // the state the abort comes in
        bool byDeath;
        uint8_t gamma;          // what the display is put back to
        uint8_t brightness;
    };
    for (const Case c : {Case{"before the pulse", 2, true, desertest::kGamma, desertest::kBrightness},
                         Case{"in the pulse", 3, false, 50, 60}}) {
        SCOPED_TRACE(c.name);
        m_mode->m_gammaCorrection = desertest::kGamma;
        m_mode->m_brightnessCorrection = desertest::kBrightness;
        CSpellVisualDeser* pSequence = FiredSequence();
        ASSERT_NE(pSequence, nullptr);
        RunUntil(pSequence, 2);
        m_mode->m_gammaCorrection = 50;
        m_mode->m_brightnessCorrection = 60;
        RunUntil(pSequence, c.abortIn);
        ASSERT_NE(pSequence, nullptr);
        ASSERT_TRUE(HoldsMode());
        // The pulse has moved the display's values.
        m_mode->m_gammaCorrection = 200;
        m_mode->m_brightnessCorrection = 201;
        if (c.byDeath)
            m_game->m_countdownWords[0] = 5;
        else
            m_game->cutSceneMode = 1;
        pSequence->Update();
        EXPECT_FALSE(Registered(m_id));
        EXPECT_EQ(m_mode->m_gammaCorrection, c.gamma);
        EXPECT_EQ(m_mode->m_brightnessCorrection, c.brightness);
        EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
        EXPECT_EQ(m_pArea->sequenceFlag, 0);
        EXPECT_EQ(World().m_followId, desertest::kFollowedId);
        EXPECT_EQ(m_pArea->viewport.viewRect.bottom, 727);
        m_game->m_countdownWords[0] = 0;
        m_game->cutSceneMode = 0;
        // Whatever tint was running ends on its own; let it go for the next case.
        if (g_pSpellVisualMode->activeTint != nullptr)
            g_pSpellVisualMode->activeTint->Reverse();
        Tick(200);
    }
}

TEST_F(DeserTest, AbortWhileWaitingLeavesTheOthersModeAndTheViewFollowing)
{
    g_pSpellVisualMode->SetMode(m_pArea, 1, 0, desertest::kOtherOwner);
    CSpellVisualDeser* pSequence = FiredSequence();
    ASSERT_NE(pSequence, nullptr);
    pSequence->Update();
    ASSERT_EQ(pSequence->state, 0);
    World().m_savedFollowId = 999;   // kept by someone else
    m_game->m_countdownWords[0] = 1;
    pSequence->Update();
    EXPECT_FALSE(Registered(m_id));
    EXPECT_EQ(World().m_followId, desertest::kFollowedId);
    EXPECT_EQ(g_pSpellVisualMode->m_ownerId, desertest::kOtherOwner);
    m_game->m_countdownWords[0] = 0;
    g_pSpellVisualMode->SetMode(m_pArea, 0, 0, desertest::kOtherOwner);
}
