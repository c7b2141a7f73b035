// The cannon: where the blast stands, the run from the darkness through the
// movie and the pause to the delivery as the blast ends (with the light given
// back although the grey of the pause has run out), the drift that stops at
// the right of the area but goes on up to its top, the dead target that ends
// it with nothing delivered, and the abort that gives back only what was
// taken.
#include "kelvor/visual/VisualHarness.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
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

namespace mechatest {

constexpr uint16_t kType = 253;
// Inside the small demo area, with the view origin (point less (640, 409))
// clamped into it.
const POINT kTarget = {300, 200};
const POINT kViewOrigin = {60, 20};
constexpr int32_t kFollowed = 77;
constexpr int32_t kOtherOwner = 55;
constexpr int kBlastFrames = 40;

using Mecha = CSpellVisualMecha;

bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace mechatest

using namespace mechatest;

class MechaTest : public visualtest::VisualTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"S087BLST.BAM", projectiletest::CellFile(1, kBlastFrames)},
                {"MECHA04.WAV", visualtest::Wave()},
                {"MECHA05.WAV", visualtest::Wave()}};
    }
    void SetUp() override
    {
        ProjectileTest::SetUp();
        UseImageMode(32, kViewOrigin);
        World().m_followId = kFollowed;
        if (m_app->m_pVtxCursor == nullptr) {
            m_app->m_pVtxCursor = new CVtxCursor;
            m_ownCursor = true;
        }
        m_app->m_pVtxCursor->m_bLoaded = TRUE;
        m_target = &NewCreature(kTarget, 200);
    }
    void TearDown() override
    {
        if (m_ownCursor) {
            delete m_app->m_pVtxCursor;
            m_app->m_pVtxCursor = nullptr;
        }
        visualtest::VisualTest::TearDown();
    }

    // A cannon from the factory, carrying a glow, fired at the target.
    Mecha* Fire()
    {
        auto* pCannon = visualtest::MadeAs<Mecha>(kType, nullptr, 1);
        if (pCannon == nullptr)
            return nullptr;
        pCannon->AddEffect(projectiletest::Glow());
        EXPECT_TRUE(pCannon->Fire(m_pArea, -1, m_target->GetId(), kTarget.x, kTarget.y, 0, 0));
        m_id = pCannon->GetId();
        return pCannon;
    }
    // Updates until the state is reached or the cannon is gone (then null).
    void RunUntil(Mecha*& pCannon, uint8_t state, int most = 400)
    {
        for (int i = 0; i < most && Registered(m_id) && pCannon->state != state; ++i)
            pCannon->Update();
        if (!Registered(m_id))
            pCannon = nullptr;
    }
    // Started and set up: the darkness begun, the view taken.
    void StartAndSetUp(Mecha*& pCannon)
    {
        RunUntil(pCannon, Mecha::DRIFT);
        ASSERT_NE(pCannon, nullptr);
        pCannon->Update();
        ASSERT_EQ(pCannon->setUpDone, 1);
    }
    // The active tint's updates until it has ended by itself.
    void RunOutTint()
    {
        for (int i = 0; i < 1000 && Mode().activeTint != nullptr; ++i)
            Mode().activeTint->Update();
        ASSERT_EQ(Mode().activeTint, nullptr);
    }
    bool HoldsMode() { return Mode().m_modeValue != 0 && Mode().m_ownerId == m_id; }
    // The light of the view with no override.
    COLORREF NormalLight()
    {
        CVantorix& view = m_pArea->viewport;
        const COLORREF saved = view.lightingOverride;
        view.lightingOverride = CVantorix::NoLight;
        const COLORREF light = view.GetGlobalLighting();
        view.lightingOverride = saved;
        return light;
    }

    CGameSprite* m_target = nullptr;
    int32_t m_id = -1;
    bool m_ownCursor = false;
};

// Fired, the blast stands one pixel left of and one below the target point,
// hidden, on its placeholder, and the view origin is the point less
// (640, 409).
TEST_F(MechaTest, FiredTheBlastStandsBesideTheTargetPoint)
{
    Mecha* pCannon = Fire();
    ASSERT_NE(pCannon, nullptr);
    EXPECT_EQ(pCannon->GetProjectileIndex(), kType - 1);
    EXPECT_EQ(pCannon->m_pos.x, kTarget.x - 1);
    EXPECT_EQ(pCannon->m_pos.y, kTarget.y + 1);
    EXPECT_EQ(pCannon->m_height, 0);
    EXPECT_EQ(pCannon->m_listType, CGameObject::LIST_FRONT);
    EXPECT_EQ(pCannon->m_visible, 0);
    EXPECT_EQ(pCannon->m_cell, CResourceName("TRAVEL"));
    EXPECT_EQ(pCannon->m_targetId, m_target->GetId());
    EXPECT_EQ(pCannon->m_destination.x, kTarget.x - 640);
    EXPECT_EQ(pCannon->m_destination.y, kTarget.y - 409);
    m_game->m_countdownWords[0] = 1;
    RunOut(*pCannon);
    m_game->m_countdownWords[0] = 0;
}

// The whole run: the mode, a darkness that leaves the target lit, the drift
// for 64 updates, the movie with the blast's cell, the pause of 46 updates
// in a returning grey with the view on the target and a shake for the
// blast's length, then the blast with its sounds and, on its last frame, the
// delivery; the mode is free, the view follows again and the light, whose
// grey tint had long run out, comes back to the view's own.
TEST_F(MechaTest, TheRunDarkensDriftsPlaysTheMovieAndDeliversAtTheBlastsEnd)
{
    Mecha* pCannon = Fire();
    ASSERT_NE(pCannon, nullptr);
    RunUntil(pCannon, Mecha::DRIFT);
    ASSERT_NE(pCannon, nullptr);
    EXPECT_TRUE(HoldsMode());
    EXPECT_EQ(pCannon->m_updateMask, 2);
    pCannon->Update();   // the set-up
    ASSERT_EQ(pCannon->setUpDone, 1);
    EXPECT_EQ(pCannon->phaseTicks, 0);
    EXPECT_EQ(World().m_followId, -1);
    CGameScreenTint* pDark = Mode().activeTint;
    ASSERT_NE(pDark, nullptr);
    EXPECT_EQ(pDark->stepR, -4);
    EXPECT_EQ(pDark->colourLow, 0u);
    EXPECT_FALSE(m_target->m_lit);

    int driftUpdates = 0;
    while (pCannon->state == Mecha::DRIFT && driftUpdates < 100) {
        pCannon->Update();
        ++driftUpdates;
    }
    EXPECT_EQ(driftUpdates, 64);   // nothing tints: the light never reaches black
    EXPECT_EQ(pCannon->state, Mecha::MOVIE);
    EXPECT_EQ(World().m_movieName, CResourceName("CANNON"));
    ASSERT_NE(pCannon->m_pMainCell, nullptr);
    EXPECT_EQ(pCannon->m_pMainCell->GetResourceName(), CResourceName("S087BLST"));

    m_app->m_pVtxCursor->m_bLoaded = FALSE;   // the movie plays
    pCannon->Update();
    pCannon->Update();
    EXPECT_EQ(pCannon->state, Mecha::MOVIE);
    m_app->m_pVtxCursor->m_bLoaded = TRUE;
    const uint32_t now = m_game->m_clock.m_gameTime;
    pCannon->Update();
    ASSERT_EQ(pCannon->state, Mecha::PAUSE);
    // The view drifted right; the origin, left of and above the area, sends
    // it back to the area's top-left corner.
    EXPECT_EQ(m_pArea->viewport.viewX, 0);
    EXPECT_EQ(m_pArea->viewport.viewY, 0);
    const std::vector<CGameScreenShake*> shakes = All<CGameScreenShake>();
    ASSERT_EQ(shakes.size(), 1u);
    EXPECT_EQ(shakes[0]->magnitude, 1);
    EXPECT_EQ(shakes[0]->endTime, now + kBlastFrames);
    ASSERT_EQ(Mode().activeTint, pDark);
    EXPECT_EQ(pDark->initialLight, 0x808080u);
    EXPECT_EQ(pDark->count, 1);

    // The grey tint runs its course long before the pause is over.
    RunOutTint();
    EXPECT_EQ(m_pArea->viewport.lightingOverride, 0x808080u);

    int pauseUpdates = 0;
    while (pCannon->state == Mecha::PAUSE && pauseUpdates < 100) {
        EXPECT_EQ(pCannon->m_visible, 0);
        pCannon->Update();
        ++pauseUpdates;
    }
    EXPECT_EQ(pauseUpdates, 46);
    EXPECT_EQ(pCannon->state, Mecha::BLAST);
    EXPECT_EQ(pCannon->m_visible, 1);
    EXPECT_EQ(m_target->m_effects.GetCount(), 0);

    int blastUpdates = 0;
    while (Registered(m_id) && blastUpdates < 100) {
        EXPECT_EQ(m_target->m_effects.GetCount(), 0);
        pCannon->Update();
        ++blastUpdates;
    }
    EXPECT_EQ(blastUpdates, kBlastFrames - 1);
    EXPECT_EQ(m_target->m_effects.GetCount(), 1);
    EXPECT_EQ(Mode().m_modeValue, 0);
    EXPECT_EQ(World().m_followId, kFollowed);
    EXPECT_TRUE(m_pArea->viewport.viewRect == (RECT{0, 0, 1280, 727}));

    // A new tint brings the grey back to the view's own light, and ends.
    CGameScreenTint* pBack = Mode().activeTint;
    ASSERT_NE(pBack, nullptr);
    EXPECT_EQ(pBack->initialLight, NormalLight());
    RunOutTint();
    EXPECT_EQ(m_pArea->viewport.GetGlobalLighting(), NormalLight());
    EXPECT_EQ(SharesHeld(), 0);
}

// The drift moves the view 16 right and 12 up per update; at the right of
// the area it moves right no more, but it goes on up until y is 0, and then
// stays there.
TEST_F(MechaTest, TheDriftStopsAtTheRightOfTheAreaButGoesOnUpToTheTop)
{
    Mecha* pCannon = Fire();
    ASSERT_NE(pCannon, nullptr);
    StartAndSetUp(pCannon);
    ASSERT_NE(pCannon, nullptr);
    CVantorix& view = m_pArea->viewport;
    view.autoScrollTarget = {-1, -1};
    const int32_t rightmost = view.worldWidth - (view.viewRect.right - view.viewRect.left);
    ASSERT_GT(rightmost, 40);
    view.SetViewPosition(rightmost - 40, 30, TRUE);

    std::vector<int32_t> xs;
    std::vector<int32_t> ys;
    for (int i = 0; i < 5; ++i) {
        pCannon->Update();
        xs.push_back(view.viewX - rightmost);
        ys.push_back(view.viewY);
    }
    EXPECT_EQ(xs, (std::vector<int32_t>{-24, -8, 0, 0, 0}));
    EXPECT_EQ(ys, (std::vector<int32_t>{18, 6, 0, 0, 0}));
    EXPECT_EQ(pCannon->state, Mecha::DRIFT);
    m_game->m_countdownWords[0] = 1;
    RunOut(*pCannon);
    m_game->m_countdownWords[0] = 0;
}

// A dead target (the dead state bit, or hit points of -10 or less) ends the
// cannon on its next update, before it starts or in any later state, with
// nothing delivered; -9 hit points still count as alive.
TEST_F(MechaTest, ADeadTargetEndsItOnTheNextUpdateWithNoDelivery)
{
    struct Case {
        const char* what;
        bool deadBit;
        int16_t hitPoints;
        uint8_t state;             // reached before the target dies
        bool ends;
    };
    const Case cases[] = {
        {"dead bit, before the start", true, 10, Mecha::START, true},
        {"-10 hit points, before the start", false, -10, Mecha::START, true},
        {"dead bit, drifting", true, 10, Mecha::DRIFT, true},
        {"-11 hit points, in the movie", false, -11, Mecha::MOVIE, true},
        {"dead bit, in the pause", true, 10, Mecha::PAUSE, true},
        {"-10 hit points, during the blast", false, -10, Mecha::BLAST, true},
        {"-9 hit points, drifting", false, -9, Mecha::DRIFT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_target->GetDerivedStats().m_stateFlags &= ~CComputedStats::STATE_DEAD;
        visualtest::SetHitPoints(*m_target, 10);
        Mecha* pCannon = Fire();
        ASSERT_NE(pCannon, nullptr);
        if (c.state != Mecha::START) {
            StartAndSetUp(pCannon);
            ASSERT_NE(pCannon, nullptr);
            m_app->m_pVtxCursor->m_bLoaded = TRUE;
            RunUntil(pCannon, c.state);
            ASSERT_NE(pCannon, nullptr);
        }
        if (c.deadBit)
            visualtest::Kill(*m_target);
        visualtest::SetHitPoints(*m_target, c.hitPoints);
        pCannon->Update();
        EXPECT_EQ(!Registered(m_id), c.ends);
        if (Registered(m_id)) {
            m_game->m_countdownWords[0] = 1;
            RunOut(*pCannon);
            m_game->m_countdownWords[0] = 0;
        }
        EXPECT_EQ(m_target->m_effects.GetCount(), 0);
        EXPECT_EQ(Mode().m_modeValue, 0);
        EXPECT_EQ(World().m_followId, kFollowed);
        // What the darkness left is given back before the next case.
        while (Mode().activeTint != nullptr)
            Mode().activeTint->Update();
        m_pArea->viewport.lightingOverride = CVantorix::NoLight;
        World().m_followId = kFollowed;
        EXPECT_EQ(SharesHeld(), 0);
    }
}

// The death countdown or a change of the cut-scene flag ends it. Before the
// mode is granted it takes nothing and gives nothing back: another's mode
// and the view's follow stay. After the set-up it frees the mode, gives the
// view its follow back and the standard rectangle, and turns the darkness
// back toward the view's own light; nothing is delivered.
TEST_F(MechaTest, AnAbortGivesBackOnlyWhatItTook)
{
    {
        SCOPED_TRACE("waiting for another's mode");
        Mode().SetMode(m_pArea, 1, 0, kOtherOwner);
        ASSERT_EQ(Mode().m_ownerId, kOtherOwner);
        Mecha* pCannon = Fire();
        ASSERT_NE(pCannon, nullptr);
        pCannon->Update();
        ASSERT_EQ(pCannon->state, Mecha::START);
        EXPECT_EQ(pCannon->m_updateMask, 90);
        m_game->m_countdownWords[0] = 1;
        pCannon->Update();
        m_game->m_countdownWords[0] = 0;
        EXPECT_FALSE(Registered(m_id));
        EXPECT_EQ(Mode().m_ownerId, kOtherOwner);
        EXPECT_EQ(World().m_followId, kFollowed);
        Mode().SetMode(m_pArea, 0, 0, kOtherOwner);
        ASSERT_EQ(Mode().m_modeValue, 0);
    }
    {
        SCOPED_TRACE("the cut-scene flag changes during the movie");
        Mecha* pCannon = Fire();
        ASSERT_NE(pCannon, nullptr);
        StartAndSetUp(pCannon);
        ASSERT_NE(pCannon, nullptr);
        RunUntil(pCannon, Mecha::MOVIE);
        ASSERT_NE(pCannon, nullptr);
        m_pArea->viewport.SetViewRect({0, 0, 1280, 800});
        CGameScreenTint* pDark = Mode().activeTint;
        ASSERT_NE(pDark, nullptr);
        // The darkness has reached black.
        for (int i = 0; i < 100 && pDark->count != 0; ++i)
            pDark->Update();
        ASSERT_EQ(m_pArea->viewport.lightingOverride, 0u);
        const auto cutScene = m_game->cutSceneMode;
        m_game->cutSceneMode = 1 - pCannon->cutSceneAtStart;
        pCannon->Update();
        m_game->cutSceneMode = cutScene;
        EXPECT_FALSE(Registered(m_id));
        EXPECT_EQ(Mode().m_modeValue, 0);
        EXPECT_EQ(World().m_followId, kFollowed);
        EXPECT_TRUE(m_pArea->viewport.viewRect == (RECT{0, 0, 1280, 727}));
        ASSERT_EQ(Mode().activeTint, pDark);
        EXPECT_EQ(pDark->count, 1);
        EXPECT_GT(pDark->stepR, 0);
        RunOutTint();
        EXPECT_EQ(m_pArea->viewport.GetGlobalLighting(), NormalLight());
        EXPECT_EQ(m_target->m_effects.GetCount(), 0);
        EXPECT_EQ(SharesHeld(), 0);
    }
}
