// The wandering cell visual: where it places itself (and where it does not),
// the random start and destination, resting hidden while play is
// interrupted, waiting for its last sound, and its next far destination.
#include "projectile/NewSpellEffects.h"

#include "kelvor/projectile/ProjectileHarness.h"

#include "area/Vantorix.h"
#include "crt/Crt.h"
#include "dsound/Mixer.h"
#include "fixtures/SoundResourceWriter.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace wanderertest {

std::string Wave()
{
    return fixtures::RiffWaveWriter()
        .AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 16))
        .AddChunk("data", std::string(2000, '\x11'))
        .Bytes();
}

} // namespace wanderertest

class WandererTest : public ProjectileTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"WNCELL.BAM", projectiletest::CellFile(1, 2)}, {"WNSOUND.WAV", wanderertest::Wave()}};
    }
    void SetUp() override
    {
        ProjectileTest::SetUp();
        m_name = m_pArea->resourceName;
    }
    void TearDown() override
    {
        if (m_mixerStarted) {
            m_app->m_audioMixer.ShutDown();
            platform::HoldAudioCallback(false);
        }
        m_pArea->resourceName = m_name;
        ProjectileTest::TearDown();
    }
    // The sounds play and, with the mixer's callback held, keep playing
    // until stopped.
    void StartMixer()
    {
        platform::HoldAudioCallback(true);
        m_mixerStarted = true;
        m_app->m_audioMixer.StartUp(nullptr, 12, 21);
        ASSERT_TRUE(m_app->m_audioMixer.IsAvailable());
    }
    // A wanderer made while the demo area goes by the name; placed or not.
    CSpellVisualWanderer* Make(const char* areaName)
    {
        m_pArea->resourceName = CResourceName(areaName);
        return new CSpellVisualWanderer(CResourceName("WNCELL"), CResourceName("WNSOUND"));
    }
    CResourceName m_name;
    bool m_mixerStarted = false;
};

// Outside the three areas it stays unplaced (its maker keeps and deletes
// it); so it does in one of them too small for its margins, having drawn
// the same numbers as a placing.
TEST_F(WandererTest, OutsideItsAreasOrInOneTooSmallItStaysUnplaced)
{
    for (const char* name : {"AR0200", "AR0204"}) {
        SCOPED_TRACE(name);
        CSpellVisualWanderer* pWanderer = Make(name);
        EXPECT_EQ(pWanderer->GetArea(), nullptr);
        EXPECT_EQ(pWanderer->viewport, nullptr);
        EXPECT_EQ(pWanderer->restCountdown, 900);
        EXPECT_EQ(pWanderer->m_visible, 0);
        delete pWanderer;
    }
    CVantorix& view = m_pArea->viewport;
    const int32_t width = view.worldWidth;
    const int32_t height = view.worldHeight;
    struct Size {
        int32_t w;
        int32_t h;
    };
    for (const Size& s : {Size{199, height}, Size{width, 150}, Size{0, 0}}) {
        SCOPED_TRACE(s.w);
        view.worldWidth = s.w;
        view.worldHeight = s.h;
        crt::srand(5);
        for (int i = 0; i < 6; ++i)
            crt::rand();
        const int next = crt::rand();
        crt::srand(5);
        CSpellVisualWanderer* pWanderer = Make("AR0201");
        EXPECT_EQ(crt::rand(), next);
        EXPECT_EQ(pWanderer->GetArea(), nullptr);
        delete pWanderer;
    }
    view.worldWidth = width;
    view.worldHeight = height;
}

// In one of its areas it registers hidden in the front list, at a random
// point at least 100 pixels inside, aimed at another; the first number
// after the speed is not used. It never keeps the game from being saved.
TEST_F(WandererTest, InOneOfItsAreasItPlacesItselfHiddenAtARandomPoint)
{
    const int32_t width = m_pArea->viewport.worldWidth;
    const int32_t height = m_pArea->viewport.worldHeight;
    crt::srand(3);
    const int16_t speed = static_cast<int16_t>(40 + crt::rand() % 41);
    crt::rand();
    const int32_t destX = crt::rand() % (width - 199) + 100;
    const int32_t destY = crt::rand() % (height - 199) + 100;
    const int32_t startX = crt::rand() % (width - 199) + 100;
    const int32_t startY = crt::rand() % (height - 199) + 100;
    crt::srand(3);
    CSpellVisualWanderer* pWanderer = Make("AR0202");
    ASSERT_EQ(pWanderer->GetArea(), m_pArea);
    EXPECT_TRUE(Registered(pWanderer->GetId()));
    EXPECT_EQ(pWanderer->GetSpeed(), speed);
    EXPECT_EQ(pWanderer->m_sound.GetFrequency(), speed);
    EXPECT_EQ(pWanderer->m_listType, CGameObject::LIST_FRONT);
    EXPECT_EQ(pWanderer->m_pos.x, startX);
    EXPECT_EQ(pWanderer->m_pos.y, startY);
    EXPECT_EQ(pWanderer->m_destination.x, destX);
    EXPECT_EQ(pWanderer->m_destination.y, destY);
    EXPECT_EQ(pWanderer->m_facing, pWanderer->GetDirection(destX, destY));
    EXPECT_EQ(pWanderer->viewport, &m_pArea->viewport);
    EXPECT_EQ(pWanderer->m_visible, 0);
    EXPECT_EQ(pWanderer->m_updateMask, 0);
    EXPECT_EQ(pWanderer->m_sourceId, -1);
    DWORD strRef = 0;
    EXPECT_TRUE(pWanderer->CanSaveGame(strRef));
    EXPECT_EQ(strRef, static_cast<DWORD>(-1));
}

// While play is interrupted it is hidden and its rest stands still; once
// play goes on the rest counts down again.
TEST_F(WandererTest, WhilePlayIsInterruptedItHidesAndDoesNotRest)
{
    CSpellVisualWanderer* pWanderer = Make("AR0203");
    ASSERT_EQ(pWanderer->GetArea(), m_pArea);
    ASSERT_NE(m_app->m_pScreenWorld, nullptr);
    CZvVtxScreenWorld& world = *m_app->m_pScreenWorld;
    pWanderer->restCountdown = 5;
    pWanderer->m_visible = 1;
    uint8_t* flags[] = {&world.m_paused, &world.m_resting, &world.m_pauseShown};
    for (uint8_t* pFlag : flags) {
        *pFlag = 1;
        pWanderer->Update();
        EXPECT_EQ(pWanderer->m_visible, 0);
        EXPECT_EQ(pWanderer->restCountdown, 5);
        *pFlag = 0;
    }
    g_pSpellVisualMode->m_activeFlag = 1;
    pWanderer->Update();
    EXPECT_EQ(pWanderer->restCountdown, 5);
    g_pSpellVisualMode->m_activeFlag = 0;
    pWanderer->Update();
    EXPECT_EQ(pWanderer->restCountdown, 4);
    EXPECT_EQ(pWanderer->m_visible, 0);
}

// Its rest over, it waits hidden while its last sound still plays, then
// shows itself with the sound and flies.
TEST_F(WandererTest, AfterARestItWaitsHiddenUntilItsSoundHasStopped)
{
    StartMixer();
    CSpellVisualWanderer* pWanderer = Make("AR0201");
    ASSERT_EQ(pWanderer->GetArea(), m_pArea);
    pWanderer->restCountdown = 0;
    pWanderer->m_sound.Play(FALSE);
    ASSERT_TRUE(pWanderer->m_sound.IsPlaying());
    const POINT start = pWanderer->m_pos;
    pWanderer->Update();
    pWanderer->Update();
    EXPECT_EQ(pWanderer->m_visible, 0);
    EXPECT_EQ(pWanderer->m_pos.x, start.x);
    EXPECT_EQ(pWanderer->m_pos.y, start.y);

    pWanderer->m_sound.Stop();
    pWanderer->Update();
    EXPECT_EQ(pWanderer->m_visible, 1);
    EXPECT_TRUE(pWanderer->m_sound.IsPlaying());
    EXPECT_FALSE(pWanderer->m_sound.IsPositional());
    EXPECT_TRUE(pWanderer->m_pos.x != start.x || pWanderer->m_pos.y != start.y);
}

// Arriving, it hides, rests 100 to 1000 updates and is aimed three view
// sizes away from the view's middle at a random angle, the step at the old
// speed; then it draws a new speed.
TEST_F(WandererTest, ArrivingItRestsAndAimsFarOutsideTheView)
{
    UseImageMode(32, {300, 200});
    CSpellVisualWanderer* pWanderer = Make("AR0201");
    ASSERT_EQ(pWanderer->GetArea(), m_pArea);
    pWanderer->m_visible = 1;
    const int16_t oldSpeed = pWanderer->GetSpeed();
    const RECT view = m_pArea->viewport.GetWorldViewRect();
    const int32_t vw = view.right - view.left;
    const int32_t vh = view.bottom - view.top;
    const int32_t r = std::max(vw, vh >> 1);

    crt::srand(9);
    const int angle = crt::rand() % 360;
    const int32_t rest = crt::rand() % 901 + 100;
    const auto newSpeed = static_cast<int16_t>(40 + crt::rand() % 41);
    const CSpellVisualMode& tables = *g_pSpellVisualMode;
    const POINT dest = {view.left + (vw >> 1) + static_cast<int32_t>(3.0 * r * tables.m_cosineTable[angle]),
                        view.top + (vh >> 1) + static_cast<int32_t>(3.0 * r * tables.m_scaledSineTable[angle])};
    crt::srand(9);
    pWanderer->OnArrival();
    EXPECT_EQ(pWanderer->m_visible, 0);
    EXPECT_EQ(pWanderer->restCountdown, rest);
    EXPECT_EQ(pWanderer->m_destination.x, dest.x);
    EXPECT_EQ(pWanderer->m_destination.y, dest.y);
    const double dx = dest.x - pWanderer->m_pos.x;
    const double dy = dest.y * 4 / 3 - pWanderer->m_pos.y * 4 / 3;
    const double length =
        std::hypot(static_cast<double>(pWanderer->m_step.x), static_cast<double>(pWanderer->m_step.y));
    // The distance is rounded to whole pixels.
    EXPECT_NEAR(length, oldSpeed * 1024.0, oldSpeed * 1024.0 * 1e-3);
    EXPECT_NEAR(pWanderer->m_step.x / length, dx / std::hypot(dx, dy), 1e-3);
    EXPECT_EQ(pWanderer->GetSpeed(), newSpeed);
    EXPECT_EQ(pWanderer->m_sound.GetFrequency(), newSpeed);
    EXPECT_EQ(pWanderer->m_facing, pWanderer->GetDirection(dest.x, dest.y));
}
