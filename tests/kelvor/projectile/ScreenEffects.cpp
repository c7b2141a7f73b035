// The viewport's effect objects on the loaded demo area: the shake's frames
// through the area's own draw and its removal on the tick, the one tint at a
// time with its refusals, its light, its owner and its reversal, the pulses'
// ends, and the flash shown on exactly one drawn frame.
#include "kelvor/projectile/ProjectileHarness.h"

#include "message/CMessage.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <cstdlib>

namespace screenobjecttest {

constexpr COLORREF kLight = 0x808080;
const POINT kViewOrigin = {200, 200};

} // namespace screenobjecttest

class ScreenObjectsTest : public ProjectileTest {
protected:
    void SetUp() override
    {
        ProjectileTest::SetUp();
        UseImageMode(32, screenobjecttest::kViewOrigin);
        m_pArea->viewport.lightingOverride = screenobjecttest::kLight;
        m_game->m_gameInProgress = 1;
        ASSERT_NE(g_pSpellVisualMode, nullptr);
        ASSERT_NE(m_app->m_pScreenWorld, nullptr);
        ASSERT_EQ(m_game->GetVisibleArea(), m_pArea);
    }
    void TearDown() override
    {
        Registry().m_checkCounter = 0;
        m_game->m_gameInProgress = 0;
        ProjectileTest::TearDown();
    }

    POINT View()
    {
        POINT at{};
        m_pArea->viewport.GetViewPosition(at.x, at.y);
        return at;
    }
    // One frame of the area as the main thread draws it.
    void Draw() { m_pArea->Render(m_mode.get(), 0); }
    void RefuseRegistrations() { Registry().m_checkCounter = CGameObjectRegistry::kMaxCheck; }
    void SetGameTime(uint32_t time) { m_game->m_clock.m_gameTime = time; }

    CGameScreenShake* Shake(int32_t magnitude, uint32_t endTime = 0)
    {
        CGameScreenShake* pShake =
            CGameScreenShake::Create(m_pArea, 0, magnitude, 400, 400, 0, CResourceName(), 0, 100, endTime);
        m_pArea->RefreshObjectLists();
        return pShake;
    }
    // A tint of mode 0 and one count from the light toward black.
    CGameScreenTint* ToBlack(int32_t step, int32_t ownerId = -1, uint8_t exemptKind = 0, int32_t keepUntilEnd = 0)
    {
        using screenobjecttest::kLight;
        return CGameScreenTint::Create(m_pArea, 0, 1, kLight, 0, kLight, step, step, step, CResourceName(), 0, 100, 0,
                                       ownerId, -1, exemptKind, keepUntilEnd);
    }
    // Updates until the tint is gone, at most `limit` times; how many it took.
    int UpdateUntilGone(CGameScreenTint* pTint, int limit)
    {
        const int32_t id = pTint->GetId();
        for (int i = 1; i <= limit; ++i) {
            pTint->Update();
            if (!Registered(id))
                return i;
        }
        return -1;
    }
};

// Magnitude 3 with the toggle at 1: an offset of up to 3, back to rest, an
// offset of up to 1, then the frame that finds the magnitude run down only
// marks the shake; the next due update removes it and gives the view back
// to the creature it followed.
TEST_F(ScreenObjectsTest, ShakeOffsetsReturnsShrinksAndEndsOnTheTick)
{
    CGameScreenShake::shakeToggle = 1;
    m_app->m_pScreenWorld->m_followId = 77;
    const POINT rest = View();
    crt::srand(5);
    CGameScreenShake* pShake = Shake(3);
    ASSERT_NE(pShake, nullptr);
    const int32_t id = pShake->GetId();
    EXPECT_EQ(m_app->m_pScreenWorld->m_followId, -1);
    EXPECT_EQ(pShake->GetListType(), CGameObject::LIST_BACK);

    Draw();
    POINT at = View();
    EXPECT_LE(std::abs(at.x - rest.x), 3);
    EXPECT_LE(std::abs(at.y - rest.y), 3);
    Draw();
    EXPECT_EQ(View().x, rest.x);
    EXPECT_EQ(View().y, rest.y);
    Draw();
    const POINT third = View();
    EXPECT_LE(std::abs(third.x - rest.x), 1);
    EXPECT_LE(std::abs(third.y - rest.y), 1);
    Draw();
    EXPECT_EQ(pShake->finished, 1);
    EXPECT_TRUE(Registered(id));
    Draw();
    EXPECT_EQ(View().x, third.x);
    EXPECT_EQ(View().y, third.y);
    EXPECT_EQ(m_app->m_pScreenWorld->m_followId, -1);

    Tick(2);
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(m_app->m_pScreenWorld->m_followId, 77);
    EXPECT_EQ(SharesHeld(), 0);
}

// Each shake flips the shared toggle, so two drawn in the same frames always
// start a frame on the same value: one offsets, the other puts the view
// back, and no offset is ever seen.
TEST_F(ScreenObjectsTest, TwoShakesInTheSameFramesShowNoOffset)
{
    CGameScreenShake::shakeToggle = 1;
    const POINT rest = View();
    ASSERT_NE(Shake(3), nullptr);
    ASSERT_NE(Shake(3), nullptr);
    for (int frame = 0; frame < 4; ++frame) {
        Draw();
        EXPECT_EQ(View().x, rest.x) << frame;
        EXPECT_EQ(View().y, rest.y) << frame;
    }
}

// A shake with an end time shakes until the game time reaches it, whatever
// its magnitude; one the registry refuses answers null and leaves the view
// following its creature.
TEST_F(ScreenObjectsTest, ShakeEndTimeAndRefusal)
{
    SetGameTime(100);
    CGameScreenShake* pShake = Shake(2, 103);
    ASSERT_NE(pShake, nullptr);
    const int32_t id = pShake->GetId();
    for (int frame = 0; frame < 3; ++frame) {
        Draw();
        EXPECT_EQ(pShake->finished, 0);
        SetGameTime(101 + frame);
    }
    EXPECT_EQ(pShake->magnitude, 2);
    Draw();
    EXPECT_EQ(pShake->finished, 1);
    Tick(2);
    EXPECT_FALSE(Registered(id));

    m_app->m_pScreenWorld->m_followId = 77;
    RefuseRegistrations();
    EXPECT_EQ(Shake(3), nullptr);
    EXPECT_EQ(m_app->m_pScreenWorld->m_followId, 77);
    EXPECT_EQ(CGameScreenShake::Create(nullptr, 0, 3, 0, 0, 0, CResourceName(), 0, 100, 0), nullptr);
}

// Only one tint at a time, never one starting brighter than the light but
// toward black, and none when the registry refuses it: each answers null,
// is never registered, and leaves the shown tint and the creatures alone.
TEST_F(ScreenObjectsTest, TintRefusals)
{
    using screenobjecttest::kLight;
    CGameSprite& owner = NewCreature({300, 300});
    struct Case {
        const char* what;
        COLORREF low;
        bool full;
        bool started;
    };
    const Case cases[] = {
        {"low brighter than the light", 0x818181, false, false},
        {"low as bright as the light", kLight, false, true},
        {"toward black", 0, false, true},
        {"low dimmer than the light", 0x101010, false, true},
        {"registry full", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.full)
            RefuseRegistrations();
        const int32_t nextCheck = Registry().m_checkCounter;
        CGameScreenTint* pTint = CGameScreenTint::Create(m_pArea, 0, 1, kLight, c.low, kLight, -8, -8, -8,
                                                         CResourceName(), 0, 100, 0, owner.GetId(), -1, 1, 0);
        EXPECT_EQ(pTint != nullptr, c.started);
        EXPECT_EQ(g_pSpellVisualMode->activeTint, pTint);
        EXPECT_EQ(owner.m_lit, c.started ? FALSE : TRUE);
        if (!c.started)
            EXPECT_EQ(Registry().m_checkCounter, nextCheck);
        if (pTint == nullptr)
            continue;
        // A second one while this one shows.
        EXPECT_EQ(ToBlack(-8), nullptr);
        EXPECT_EQ(g_pSpellVisualMode->activeTint, pTint);
        pTint->RemoveFromArea();
        EXPECT_EQ(g_pSpellVisualMode->activeTint, nullptr);
        EXPECT_EQ(owner.m_lit, TRUE);
    }
    EXPECT_EQ(m_pArea->viewport.lightingOverride, kLight);
}

// Toward black by 0x40 a step from 0x808080: two steps down, held at black
// while the owner casts (and whatever it does with keepUntilEnd set); an
// owner that stops casting turns it back, and it walks up to the light it
// found and ends there, writing each colour to the view and the display.
TEST_F(ScreenObjectsTest, TintHoldsWhileItsOwnerCastsThenWalksBack)
{
    using screenobjecttest::kLight;
    CGameSprite& owner = NewCreature({300, 300});
    for (int32_t keepUntilEnd : {0, 1}) {
        SCOPED_TRACE(keepUntilEnd);
        owner.m_curAction.m_id = 113;
        CGameScreenTint* pTint = ToBlack(-0x40, owner.GetId(), 0, keepUntilEnd);
        ASSERT_NE(pTint, nullptr);
        pTint->Update();
        EXPECT_EQ(m_pArea->viewport.lightingOverride, 0x404040u);
        EXPECT_EQ(m_mode->m_tintColor, 0x404040u);
        pTint->Update();
        EXPECT_EQ(pTint->count, 0);
        EXPECT_EQ(m_pArea->viewport.lightingOverride, 0u);
        for (int i = 0; i < 5; ++i)
            pTint->Update();
        EXPECT_EQ(pTint->count, 0);
        owner.m_curAction.m_id = 0;
        pTint->Update();
        if (keepUntilEnd != 0) {
            EXPECT_EQ(pTint->count, 0);
            EXPECT_EQ(m_pArea->viewport.lightingOverride, 0u);
            pTint->Reverse();
        } else {
            EXPECT_EQ(pTint->count, 1);
            EXPECT_EQ(pTint->colourLow, 0u);
            EXPECT_EQ(pTint->colourHigh, kLight);
            EXPECT_EQ(pTint->stepR, 0x40);
        }
        EXPECT_EQ(UpdateUntilGone(pTint, 10), 2);
        EXPECT_EQ(m_pArea->viewport.lightingOverride, kLight);
        EXPECT_EQ(m_mode->m_tintColor, kLight);
        EXPECT_EQ(g_pSpellVisualMode->activeTint, nullptr);
    }
}

// The tint makes its chosen creatures unlit while it lasts; entering a
// cut-scene turns it back, and at its end they are lit again.
TEST_F(ScreenObjectsTest, CutSceneTurnsTheTintBackAndTheCreaturesAreLitAgain)
{
    using screenobjecttest::kLight;
    CGameSprite& first = NewCreature({300, 300});
    CGameSprite& second = NewCreature({340, 300});
    CGameScreenTint* pTint = ToBlack(-0x20, first.GetId(), 4, 1);
    ASSERT_NE(pTint, nullptr);
    EXPECT_EQ(first.m_lit, FALSE);
    EXPECT_EQ(second.m_lit, FALSE);
    for (int i = 0; i < 2; ++i)
        pTint->Update();
    EXPECT_EQ(m_pArea->viewport.lightingOverride, 0x404040u);

    CMessageCutSceneMode(1, -1, -1).Run();
    EXPECT_EQ(pTint->count, 1);
    EXPECT_EQ(pTint->colourLow, 0x404040u);
    EXPECT_EQ(pTint->colourHigh, kLight);
    EXPECT_EQ(UpdateUntilGone(pTint, 10), 2);
    EXPECT_EQ(m_pArea->viewport.lightingOverride, kLight);
    EXPECT_EQ(first.m_lit, TRUE);
    EXPECT_EQ(second.m_lit, TRUE);
    CMessageCutSceneMode(0, -1, -1).Run();
}

// A pulse whose end time comes turns there and runs back to the value it
// found in one half cycle, leaving the display at that value.
TEST_F(ScreenObjectsTest, PulseTurnsAtItsEndTimeAndEndsWhereItStarted)
{
    m_mode->m_gammaCorrection = 100;
    SetGameTime(50);
    CGameScreenPulse* pPulse =
        CGameScreenPulse::Create(m_pArea, 2, 10, 100, 100, 200, 10, CResourceName(), 0, 100, 53, 0);
    ASSERT_NE(pPulse, nullptr);
    const int32_t id = pPulse->GetId();
    EXPECT_EQ(pPulse->foundValue, 100);
    for (int i = 0; i < 3; ++i) {
        pPulse->Update();
        SetGameTime(51 + i);
    }
    EXPECT_EQ(m_mode->m_gammaCorrection, 130);
    pPulse->Update();   // 140, and the end time has come
    EXPECT_EQ(pPulse->lowLimit, 100);
    EXPECT_EQ(pPulse->highLimit, 140);
    EXPECT_EQ(pPulse->step, -10);
    int updates = 0;
    while (Registered(id) && updates < 20) {
        pPulse->Update();
        ++updates;
    }
    EXPECT_EQ(updates, 5);
    EXPECT_EQ(m_mode->m_gammaCorrection, 100);
}

// In mode 2 a pulse runs one more half cycle whenever its count runs out
// away from the value it found, so one whose found value is not a limit
// never ends by itself; in mode 1 it wraps to the other limit and, found
// value or not, ends once its count has run out.
TEST_F(ScreenObjectsTest, PulseLimitsByMode)
{
    m_mode->m_brightnessCorrection = 50;
    CGameScreenBrightnessPulse* pEndless =
        CGameScreenBrightnessPulse::Create(m_pArea, 2, 1, 100, 100, 120, 10, CResourceName(), 0, 100, 0, 0);
    ASSERT_NE(pEndless, nullptr);
    for (int i = 0; i < 200; ++i)
        pEndless->Update();
    EXPECT_TRUE(Registered(pEndless->GetId()));
    EXPECT_GE(m_mode->m_brightnessCorrection, 100);
    EXPECT_LE(m_mode->m_brightnessCorrection, 120);
    // Removed by other means it leaves the display as it is.
    pEndless->RemoveFromArea();
    EXPECT_GE(m_mode->m_brightnessCorrection, 100);

    m_mode->m_brightnessCorrection = 50;

    CGameScreenBrightnessPulse* pWrap =
        CGameScreenBrightnessPulse::Create(m_pArea, 1, 1, 110, 100, 120, 10, CResourceName(), 0, 100, 0, 0);
    ASSERT_NE(pWrap, nullptr);
    EXPECT_EQ(pWrap->foundValue, 50);
    pWrap->Update();
    EXPECT_EQ(m_mode->m_brightnessCorrection, 120);
    const int32_t wrapId = pWrap->GetId();
    pWrap->Update();
    EXPECT_EQ(m_mode->m_brightnessCorrection, 100);
    EXPECT_FALSE(Registered(wrapId));

    RefuseRegistrations();
    EXPECT_EQ(CGameScreenPulse::Create(m_pArea, 0, 1, 0, 0, 10, 1, CResourceName(), 0, 100, 0, 0), nullptr);
}

// The flash fills the view on the first frame drawn after it was made, and
// the next update removes it; in a list of an area that is not drawn it
// waits for the draw.
TEST_F(ScreenObjectsTest, FlashShowsOnExactlyOneDrawnFrame)
{
    const DWORD red = m_mode->RGBToPixel(0x0000FF);
    for (uint8_t list : {CGameObject::LIST_FRONT, CGameObject::LIST_BACK}) {
        SCOPED_TRACE(static_cast<int>(list));
        Draw();
        ASSERT_NE(ScreenPixel(10, 10), red);
        CGameScreenFlash* pFlash = CGameScreenFlash::Create(255, 0, 0, list, CResourceName(), 0, 100);
        ASSERT_NE(pFlash, nullptr);
        const int32_t id = pFlash->GetId();
        Tick(3);
        EXPECT_TRUE(Registered(id));
        Draw();
        EXPECT_EQ(ScreenPixel(10, 10), red);
        EXPECT_EQ(ScreenPixel(310, 230), red);
        Draw();
        EXPECT_NE(ScreenPixel(10, 10), red);
        Tick();
        EXPECT_FALSE(Registered(id));
    }
}

// The spell-visual mode's flash: to the front of the visible area, or null
// when it did not start.
TEST_F(ScreenObjectsTest, TheModeMakesAFlash)
{
    CGameScreenFlash* pFlash = g_pSpellVisualMode->MakeScreenFlash(0, 1, 2, 3);
    ASSERT_NE(pFlash, nullptr);
    EXPECT_EQ(pFlash->fillColour, m_mode->RGBToPixel(0x030201));
    EXPECT_EQ(pFlash->GetListType(), CGameObject::LIST_FRONT);
    EXPECT_TRUE(Registered(pFlash->GetId()));
    RefuseRegistrations();
    EXPECT_EQ(g_pSpellVisualMode->MakeScreenFlash(0, 1, 2, 3), nullptr);
}
