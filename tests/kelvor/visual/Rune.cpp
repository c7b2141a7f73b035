// The rune: the wait for the green darkness, the movie, the rune drawing
// itself, the four globes lit in turn from a drawn start, the burst with its
// pulses and shake, the strike at phase 95 that reaches the dead too, the
// end, and the abort that gives back what it took and removes every globe.
#include "kelvor/visual/VisualHarness.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "game/CVtxGame.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/VtxCursor.h"
#include "video/DkVidImage.h"
#include "visual/SpellVisualSequences.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace runetest {

constexpr uint16_t kType = 255;
const POINT kPoint = {700, 400};
const POINT kRune = {700, 422};
const POINT kCaster = {560, 380};
const POINT kEnemy = {760, 440};
const POINT kDeadEnemy = {640, 470};
const POINT kFriend = {720, 360};
const POINT kFarEnemy = {1300, 700};
const POINT kViewOrigin = {500, 250};
constexpr int32_t kFollowed = 77;
constexpr int kRuneFrames = 42;
constexpr uint8_t kGamma = 20;
constexpr uint8_t kBrightness = 30;

const char* const kSounds[] = {"RUNE103", "RUNE104", "RUNE105", "RUNE106"};

bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace runetest

using namespace runetest;

class RuneTest : public visualtest::VisualTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        std::vector<std::pair<std::string, std::string>> files = {
            {"S914RUNE.BAM", projectiletest::CellFile(1, kRuneFrames)},
            {"S914BGBL.BAM", projectiletest::CellFile(3, 2)},
            {"S914HGBL.BAM", projectiletest::CellFile(1, 3)},
            {"CELH406.WAV", visualtest::Wave()}};
        for (const char* sound : kSounds)
            files.emplace_back(std::string(sound) + ".WAV", visualtest::Wave());
        return files;
    }
    void SetUp() override
    {
        ProjectileTest::SetUp();
        UseImageMode(32, kViewOrigin);
        m_mode->m_gammaCorrection = kGamma;
        m_mode->m_brightnessCorrection = kBrightness;
        World().m_followId = kFollowed;
        ShowPointer();
        // The demo area's own actors keep out of the strike.
        for (CGameSprite* pCreature : Objects<CGameSprite>(CGameObject::TYPE_CREATURE)) {
            visualtest::Kill(*pCreature);
            pCreature->m_scheduleActive = FALSE;
            Registry().ReleaseShareFast(pCreature->GetId());
        }
        m_caster = &NewCreature(kCaster, 2);
    }
    void TearDown() override
    {
        StopMixer();
        DropOwnPointer();
        visualtest::VisualTest::TearDown();
    }

    // A rune made by the factory for the caster, carrying a glow, fired at
    // the point.
    CSpellVisualRune* Fire()
    {
        auto* pRune = visualtest::MadeAs<CSpellVisualRune>(kType, m_caster, 1);
        if (pRune == nullptr)
            return nullptr;
        pRune->AddEffect(projectiletest::Glow());
        EXPECT_TRUE(pRune->Fire(m_pArea, m_caster->GetId(), -1, kPoint.x, kPoint.y, 0, 0));
        m_id = pRune->GetId();
        return pRune;
    }
    // The updates that start it and do its set-up; the light is left as it
    // is (nothing ticks the tint).
    void Start(CSpellVisualRune& rune)
    {
        for (int i = 0; i < 5 && rune.setUpDone == 0; ++i)
            rune.Update();
        ASSERT_EQ(rune.setUpDone, 1);
    }
    bool HoldsMode() { return g_pSpellVisualMode->m_modeValue != 0 && g_pSpellVisualMode->m_ownerId == m_id; }
    std::vector<CSpellVisualCell*> Globes() { return visualtest::CellsNamed(Registry(), "S914BGBL"); }

    CGameSprite* m_caster = nullptr;
    int32_t m_id = -1;
};

// Fired, it stands 22 pixels below the point in the back list, hidden, on
// its placeholder cell; its selector is the caster's enemies'.
TEST_F(RuneTest, FiredItStandsBelowThePointHidden)
{
    CSpellVisualRune* pRune = Fire();
    ASSERT_NE(pRune, nullptr);
    EXPECT_EQ(pRune->GetProjectileIndex(), kType - 1);
    EXPECT_EQ(pRune->m_pos.x, kRune.x);
    EXPECT_EQ(pRune->m_pos.y, kRune.y);
    EXPECT_EQ(pRune->m_listType, CGameObject::LIST_BACK);
    EXPECT_EQ(pRune->m_sourceId, m_caster->GetId());
    EXPECT_EQ(pRune->m_visible, 0);
    EXPECT_EQ(pRune->m_cell, CResourceName("TRAVEL"));
    EXPECT_EQ(pRune->playMode, 0);
    EXPECT_EQ(pRune->phase, CSpellVisualRune::FIRST_PHASE);
    EXPECT_TRUE(pRune->m_includeSelector == m_caster->GetAIType().GetEnemySelector());
    EXPECT_EQ(pRune->savedGamma, kGamma);
    EXPECT_EQ(pRune->savedBrightness, kBrightness);
    pRune->RemoveAndDelete();
}

// The darkness is waited for while the light is brighter than the green,
// at most 75 updates; with the light already that dark it ends at once.
TEST_F(RuneTest, TheDarknessIsWaitedForAtMost75Updates)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "bright");
        CSpellVisualRune* pRune = Fire();
        ASSERT_NE(pRune, nullptr);
        Start(*pRune);
        ASSERT_NE(g_pSpellVisualMode->activeTint, nullptr);
        m_pArea->viewport.lightingOverride = dark ? 0x008020 : CVantorix::NoLight;
        int updates = 0;
        while (pRune->phase == CSpellVisualRune::FIRST_PHASE && updates < 200) {
            pRune->Update();
            ++updates;
        }
        EXPECT_EQ(updates, dark ? 1 : 75);
        EXPECT_EQ(pRune->phase, CSpellVisualRune::MOVIE_PHASE);
        EXPECT_EQ(pRune->waitTicks, 0);
        EXPECT_EQ(World().m_movieName, CResourceName("RUNE"));
        EXPECT_EQ(pRune->m_pMainCell->GetResourceName(), CResourceName("S914RUNE"));
        m_game->m_countdownWords[0] = 1;
        pRune->Update();
        m_game->m_countdownWords[0] = 0;
        EXPECT_FALSE(Registered(m_id));
        for (int i = 0; i < 300 && g_pSpellVisualMode->activeTint != nullptr; ++i)
            Tick();
        ASSERT_EQ(g_pSpellVisualMode->activeTint, nullptr);
    }
}

// The whole run from a drawn start of 2: the globes stand round the rune in
// lighting order (24, 62), (201, -68), (-196, 28), (-16, -102), one lit every
// 15 updates with the third sound at the rune; the burst, the shake, the
// globes gone at 40, the strike at 95 that reaches a dead enemy too, and the
// end after 130 that gives the view and the mode back.
TEST_F(RuneTest, TheWholeRunLightsTheGlobesInTurnAndStrikesAt95)
{
    CGameSprite& enemy = NewCreature(kEnemy, 200);
    CGameSprite& dead = NewCreature(kDeadEnemy, 200);
    visualtest::Kill(dead);
    CGameSprite& friendly = NewCreature(kFriend, 2);
    CGameSprite& far = NewCreature(kFarEnemy, 200);

    StartMixer(kRune);
    CSpellVisualRune* pRune = Fire();
    ASSERT_NE(pRune, nullptr);
    Start(*pRune);
    EXPECT_TRUE(HoldsMode());
    EXPECT_EQ(pRune->m_updateMask, 2);
    EXPECT_EQ(World().m_followId, -1);

    m_pArea->viewport.lightingOverride = 0;
    crt::srand(visualtest::SeedFor(4, 2));
    pRune->Update();
    ASSERT_EQ(pRune->phase, CSpellVisualRune::MOVIE_PHASE);
    const POINT offsets[] = {{24, 62}, {201, -68}, {-196, 28}, {-16, -102}};
    for (int i = 0; i < CSpellVisualRune::GLOBE_COUNT; ++i) {
        CSpellVisualCell* pGlobe = pRune->globes[i];
        ASSERT_NE(pGlobe, nullptr);
        EXPECT_EQ(pGlobe->m_pos.x - kRune.x, offsets[i].x) << i;
        EXPECT_EQ(pGlobe->m_pos.y - kRune.y, offsets[i].y) << i;
        EXPECT_EQ(pGlobe->animating, 0);
        EXPECT_EQ(pGlobe->m_visible, 0);
        EXPECT_EQ(pGlobe->playMode, 3);
        EXPECT_EQ(pGlobe->repeatCount, 1000u);
    }
    ASSERT_NE(pRune->centralGlobe, nullptr);
    EXPECT_EQ(pRune->centralGlobe->m_pos.x, kRune.x);
    EXPECT_EQ(pRune->centralGlobe->m_pos.y, kRune.y);
    EXPECT_EQ(pRune->centralGlobe->m_visible, 0);
    // That update also drew the rune's first frame.
    EXPECT_EQ(pRune->m_pMainCell->GetFrame(), 1);

    // The movie plays while the pointer is hidden.
    m_app->m_pVtxCursor->m_bLoaded = FALSE;
    pRune->Update();
    pRune->Update();
    EXPECT_EQ(pRune->phase, CSpellVisualRune::MOVIE_PHASE);
    m_app->m_pVtxCursor->m_bLoaded = TRUE;
    pRune->Update();
    EXPECT_EQ(pRune->phase, 0);
    EXPECT_EQ(pRune->m_visible, 1);

    // The rune draws itself to its last frame; the first two sounds are not
    // the rune's own.
    int updates = 0;
    while (pRune->animating != 0 && updates < 100) {
        pRune->Update();
        ++updates;
    }
    EXPECT_EQ(pRune->m_pMainCell->GetFrame(), kRuneFrames - 1);
    EXPECT_EQ(pRune->phase, 0);
    EXPECT_TRUE(pRune->m_sound.GetResRef().IsEmpty());

    for (int g = 0; g < CSpellVisualRune::GLOBE_COUNT; ++g) {
        for (int i = 0; i < 14; ++i)
            pRune->Update();
        EXPECT_EQ(pRune->globes[g]->animating, 0) << g;
        pRune->Update();
        EXPECT_EQ(pRune->globesLit, g + 1);
        EXPECT_EQ(pRune->globes[g]->animating, 1) << g;
        EXPECT_EQ(pRune->globes[g]->m_visible, 1) << g;
        // The third sound: the rune's own, at the rune.
        EXPECT_EQ(pRune->m_sound.GetResRef(), CResourceName("RUNE105"));
        EXPECT_TRUE(pRune->m_sound.IsPositional());
        EXPECT_EQ(pRune->m_sound.m_x, kRune.x);
        EXPECT_EQ(pRune->m_sound.m_y, kRune.y);
    }

    for (int phase = 1; phase <= 131 && Registered(m_id); ++phase) {
        pRune->Update();
        if (phase == 15) {
            EXPECT_EQ(pRune->centralGlobe->animating, 1);
            EXPECT_EQ(pRune->centralGlobe->m_visible, 1);
            EXPECT_EQ(All<CGameScreenBrightnessPulse>().size(), 1u);
            EXPECT_EQ(All<CGameScreenPulse>().size(), 1u);
            // The fourth sound leaves the rune's own sound alone.
            EXPECT_EQ(pRune->m_sound.GetResRef(), CResourceName("RUNE105"));
        }
        if (phase == 20)
            EXPECT_EQ(All<CGameScreenShake>().size(), 1u);
        if (phase == 39)
            EXPECT_EQ(Globes().size(), 4u);
        if (phase == 40) {
            EXPECT_EQ(pRune->m_visible, 0);
            EXPECT_TRUE(Globes().empty());
        }
        if (phase == 94)
            EXPECT_EQ(enemy.m_effects.GetCount(), 0);
        if (phase == 95) {
            EXPECT_EQ(enemy.m_effects.GetCount(), 1);
            EXPECT_EQ(dead.m_effects.GetCount(), 1);
            EXPECT_EQ(friendly.m_effects.GetCount(), 0);
            EXPECT_EQ(far.m_effects.GetCount(), 0);
        }
        if (phase == 130)
            EXPECT_TRUE(Registered(m_id));
    }
    EXPECT_FALSE(Registered(m_id));
    EXPECT_EQ(enemy.m_effects.GetCount(), 1);
    EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
    EXPECT_EQ(World().m_followId, kFollowed);
    EXPECT_TRUE(m_pArea->viewport.viewRect == (RECT{0, 0, 1280, 727}));
    EXPECT_EQ(SharesHeld(), 0);
}

// The death countdown or a change of the cut-scene flag, before or after
// the globes were placed or lit: the corrections saved last are written
// back, the view rectangle is the standard one, the view follows again, the
// mode is free, the five globes are gone with the rune, and the darkness
// lifts.
TEST_F(RuneTest, AnAbortGivesBackWhatItTookAndRemovesTheGlobes)
{
    struct Case {
        const char* name;
        int updatesAfterStart;   // -1: before the set-up
        bool cutScene;
    };
    const Case cases[] = {
        {"before the set-up", -1, false},
        {"waiting for the movie", 1, true},
        {"two globes lit", 1 + 1 + 1 + kRuneFrames + 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World().m_followId = kFollowed;
        CSpellVisualRune* pRune = Fire();
        ASSERT_NE(pRune, nullptr);
        if (c.updatesAfterStart >= 0) {
            Start(*pRune);
            m_pArea->viewport.lightingOverride = 0;
            for (int i = 0; i < c.updatesAfterStart; ++i)
                pRune->Update();
            EXPECT_EQ(Globes().size(), 4u);
        }
        m_mode->m_gammaCorrection = 90;
        m_mode->m_brightnessCorrection = 91;
        if (c.cutScene)
            m_game->cutSceneMode = 1;
        else
            m_game->m_countdownWords[0] = 4;
        pRune->Update();
        EXPECT_FALSE(Registered(m_id));
        EXPECT_EQ(m_mode->m_gammaCorrection, kGamma);
        EXPECT_EQ(m_mode->m_brightnessCorrection, kBrightness);
        EXPECT_TRUE(m_pArea->viewport.viewRect == (RECT{0, 0, 1280, 727}));
        EXPECT_EQ(World().m_followId, kFollowed);
        EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
        EXPECT_TRUE(Globes().empty());
        EXPECT_TRUE(visualtest::CellsNamed(Registry(), "S914HGBL").empty());
        EXPECT_EQ(SharesHeld(), 0);

        m_game->m_countdownWords[0] = 0;
        m_game->cutSceneMode = 0;
        for (int i = 0; i < 300 && g_pSpellVisualMode->activeTint != nullptr; ++i)
            Tick();
        EXPECT_EQ(g_pSpellVisualMode->activeTint, nullptr);
        UseImageMode(32, kViewOrigin);
        m_mode->m_gammaCorrection = kGamma;
        m_mode->m_brightnessCorrection = kBrightness;
    }
}
