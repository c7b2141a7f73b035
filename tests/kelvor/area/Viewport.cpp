// The viewport: coordinates, clamping, direction and automatic scrolling,
// the ambient light of day, night, dawn and flashes, lightning over stopped
// and running clocks, picture mode and the listener it moves.
#include "area/Vantorix.h"

#include "area/CGameArea.h"
#include "game/CVtxGame.h"

#include "backend/TestHooks.h"
#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

class ViewportTest : public OverrideFolderTest {
protected:
    void SetUp() override
    {
        // The clock is held, so GetTickCount moves only when a test advances it and the scroll
        // distances come out exact.
        testhooks::SetClock(1000);
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        m_area = std::make_unique<CGameArea>(0);
        CVantorix& v = m_area->viewport;
        // A world of 22 x 13 tiles seen through the default rectangle.
        v.worldWidth = 22 * 64;
        v.worldHeight = 13 * 64;
        v.viewRect = {0, 0, 1280, 727};
        // SetViewPosition clamps to the world, so the world size and viewRect must be set first.
        // The view may range over 0 to 128 across (1408 - 1280) and 0 to 105 down (832 - 727).
        v.SetViewPosition(100, 50, TRUE);
        v.lastScrollTick = GetTickCount();
    }
    void TearDown() override
    {
        m_area.reset();
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
        testhooks::ReleaseClock();
    }
    CVantorix& View() { return m_area->viewport; }

    std::unique_ptr<CVtxGame> m_game;
    std::unique_ptr<CGameArea> m_area;
};

void ExpectPoint(POINT p, LONG x, LONG y)
{
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.y, y);
}

TEST_F(ViewportTest, CoordinatesIncludeTheRectangleEdgesAndClampToTheWorld)
{
    CVantorix& v = View();
    // The right and bottom edges still count as inside: 100 + 1280 and 50 + 727. One pixel further
    // gives (-1, -1).
    ExpectPoint(v.ScreenToWorld({1280, 727}), 1380, 777);
    ExpectPoint(v.ScreenToWorld({1281, 0}), -1, -1);
    // WorldToScreen measures from the render position, which is set by hand because no frame is
    // drawn here.
    v.renderX = 100;
    v.renderY = 50;
    ExpectPoint(v.WorldToScreen({100, 50}), 0, 0);
    ExpectPoint(v.WorldToScreen({99, 50}), -1, -1);

    // Stale values, so that the zeros below can only come from the clamped call.
    v.scrollXFixed = v.scrollYFixed = 123456;
    v.viewMoved = 0;
    v.SetViewPosition(-5, -5, FALSE);
    int32_t x = 1, y = 1;
    v.GetViewPosition(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(v.scrollXFixed, 0);
    EXPECT_EQ(v.scrollYFixed, 0);
    EXPECT_EQ(v.viewMoved, 1);
    v.SetViewPosition(5000, 5000, FALSE);
    EXPECT_EQ(v.viewX, 1408 - 1280);
    EXPECT_EQ(v.viewY, 832 - 727);
    // The fixed-point position holds 10000 units per pixel.
    EXPECT_EQ(v.scrollXFixed, (1408 - 1280) * 10000);

    // A world narrower than the view stays at 0 on that axis.
    v.worldWidth = 640;
    v.SetViewPosition(50, 10, TRUE);
    EXPECT_EQ(v.viewX, 0);
    EXPECT_EQ(v.scrollXFixed, 0);
    EXPECT_EQ(v.viewY, 10);
}

TEST_F(ViewportTest, DirectionScrollingFollowsSpeedTimeAndEase)
{
    CVantorix& v = View();
    m_game->m_options.m_keyboardScrollSpeed = 6;
    m_game->m_options.m_mouseScrollSpeed = 6;
    // SetUp set lastScrollTick to the current tick, so the elapsed time is 0.
    EXPECT_FALSE(v.KeyScroll(3, TRUE));    // no time has passed
    testhooks::AdvanceClock(100);
    EXPECT_TRUE(v.KeyScroll(3, TRUE));
    // Speed 6 for 100 ms moves 12 pixels across; the same time moves only 9 down, from 50 to 59.
    EXPECT_EQ(v.viewX, 112);
    testhooks::AdvanceClock(100);
    EXPECT_TRUE(v.KeyScroll(5, TRUE));
    EXPECT_EQ(v.viewY, 59);
    testhooks::AdvanceClock(100);
    // Direction 9 moves nothing but still takes up the elapsed time, so the next scroll does not
    // jump by it.
    EXPECT_FALSE(v.KeyScroll(9, TRUE));
    EXPECT_EQ(v.lastScrollTick, GetTickCount());

    v.scrollEaseTicks = 15;
    v.autoScrollTarget = {5, 5};
    testhooks::AdvanceClock(100);
    // Even a step eased to nothing returns TRUE and cancels the automatic scroll.
    EXPECT_TRUE(v.KeyScroll(7, FALSE));    // mouse: eased to nothing
    EXPECT_EQ(v.viewX, 112);
    ExpectPoint(v.autoScrollTarget, -1, -1);
    testhooks::AdvanceClock(100);
    EXPECT_TRUE(v.KeyScroll(7, TRUE));     // keyboard: not slowed
    EXPECT_EQ(v.viewX, 100);
    // The exit runs in a child process, so its clock advance and scroll do not reach this one.
    EXPECT_EXIT(
        {
            testhooks::AdvanceClock(100);
            v.KeyScroll(10, TRUE);
        },
        ::testing::ExitedWithCode(3), "");
}

TEST_F(ViewportTest, AutomaticScrollingStepsTowardsTheTargetOrPinsAtSpeedZero)
{
    CVantorix& v = View();
    // In the default world x would be clamped to 128, and the target at 300 could not be reached.
    v.worldWidth = 4000;
    v.autoScrollTarget = {300, 50};
    // Speed 0 jumps straight there and keeps the target; an arrival at a real speed clears it to
    // (-1, -1).
    v.ScrollTo(300, 50, 0);
    EXPECT_EQ(v.viewX, 300);
    ExpectPoint(v.autoScrollTarget, 300, 50);

    v.SetViewPosition(100, 50, TRUE);
    testhooks::AdvanceClock(50);
    v.ScrollTo(300, 50, 20);               // 20 pixels per 50 ms, level
    EXPECT_EQ(v.viewX, 120);
    EXPECT_EQ(v.viewY, 50);
    // 1000 ms would allow 400 pixels with only 180 left, so the view must stop at 300 and not
    // overshoot.
    testhooks::AdvanceClock(1000);
    v.ScrollTo(300, 50, 20);               // within one step: arrives
    EXPECT_EQ(v.viewX, 300);
    ExpectPoint(v.autoScrollTarget, -1, -1);
    testhooks::AdvanceClock(50);
    // The stored target is already (-1, -1) here; ScrollTo moves by its arguments.
    v.ScrollTo(200, 150, 20);              // diagonal: 15 and 10 pixels
    EXPECT_EQ(v.viewX, 285);
    EXPECT_EQ(v.viewY, 60);
}

// A target far outside the world (another machine's scroll order) is held
// to the view's range before it is scaled: the view scrolls towards the
// nearer edge and arrives there, instead of wrapping.
TEST_F(ViewportTest, ATargetOutsideTheWorldScrollsToItsEdge)
{
    struct Case {
        int32_t x;
        int32_t y;
        LONG stepX;   // the view after one 50 ms step at speed 20, from (100, 50)
        LONG stepY;
        LONG endX;    // and once it has arrived
        LONG endY;
    };
    const int32_t maxX = 22 * 64 - 1280;
    const int32_t maxY = 13 * 64 - 727;
    // At 10000 units per pixel, 300000 becomes 3000000000 and -214749 becomes -2147490000, both
    // outside 32 bits. Clamped first, 300000 is just 128, and the first step goes from 100 to 120.
    const Case cases[] = {
        {300000, 50, 120, 50, maxX, 50},
        {INT32_MAX, INT32_MAX, 115, 60, maxX, maxY},
        {-300000, 50, 80, 50, 0, 50},
        {INT32_MIN, -214749, 85, 40, 0, 0},
    };
    CVantorix& v = View();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        v.SetViewPosition(100, 50, TRUE);
        v.autoScrollTarget = {c.x, c.y};
        testhooks::AdvanceClock(50);
        v.ScrollTo(c.x, c.y, 20);
        EXPECT_EQ(v.viewX, c.stepX);
        EXPECT_EQ(v.viewY, c.stepY);
        // The limit makes a view that never arrives fail the checks below instead of looping
        // forever.
        for (int i = 0; i < 20 && v.autoScrollTarget.x != -1; ++i) {
            testhooks::AdvanceClock(50);
            v.ScrollTo(c.x, c.y, 20);
        }
        EXPECT_EQ(v.viewX, c.endX);
        EXPECT_EQ(v.viewY, c.endY);
        ExpectPoint(v.autoScrollTarget, -1, -1);
    }
}

TEST_F(ViewportTest, LightFollowsTheTimeOfDayOnlyWithTheDayNightFlag)
{
    CVantorix& v = View();
    // Without flag 0x400 the light stays white, though the state still changes.
    v.SetNight();
    v.SetDawnLight(64);
    EXPECT_EQ(v.dayNightLight, 0xFFFFFFu);
    EXPECT_EQ(v.dayNightState, 1);
    v.areaTypeFlags = 0x400;
    v.SetDawnLight(64);
    // A plain quarter blend from the night colour 0xC86464 to white would give about 0xD58A8A, so
    // this value cannot be worked out from those two ends alone.
    EXPECT_EQ(v.dayNightLight, 0xE3968Cu);
    EXPECT_EQ(v.dayNightBlend, 64);
    v.SetDuskLight(255);
    EXPECT_EQ(v.dayNightLight, 0xFEFEFFu);
    v.SetNight();
    EXPECT_EQ(v.dayNightLight, 0xC86464u);
    EXPECT_EQ(v.dayNightState, 2);
    v.SetDay();
    EXPECT_EQ(v.dayNightLight, 0xFFFFFFu);

    v.weatherLight = 0xB4B4B4;
    v.flashLight = 0x9B9B9B;               // 155
    // Weather and flash add up per channel and stop at 255: 180 + 155 = 335 becomes 0xFF.
    EXPECT_EQ(v.GetGlobalLighting(), 0xFFFFFFu);
    v.flashLight = 0x000010;
    v.dayNightLight = 0x20FFFF;
    // The day or night light then caps each channel of the sum 0xB4B4C4: 0x20 wins in the top one,
    // while 0xB4 and 0xC4 are already below 0xFF.
    EXPECT_EQ(v.GetGlobalLighting(), 0x20B4C4u);
    // An override replaces the whole result, with no adding or capping.
    v.lightingOverride = 0x102030;
    EXPECT_EQ(v.GetGlobalLighting(), 0x102030u);
}

TEST_F(ViewportTest, LightningWaitsForTheClockAndTheBoltLastsThirtyTicks)
{
    CVantorix& v = View();
    m_game->m_clock.m_running = 0;
    v.StartLightning(10, 20);
    v.Update();
    EXPECT_EQ(v.strikePending, 1);
    m_game->m_clock.m_running = 1;
    v.Update();
    EXPECT_EQ(v.strikePending, 0);
    EXPECT_GE(v.flashTicks, 1);
    // The Update that started the strike was tick 1, so this loop ends after tick 29 with the bolt
    // still showing; the next call is the thirtieth.
    for (int tick = 2; tick < 30; ++tick)
        v.Update();
    EXPECT_EQ(v.boltVisible, 1);
    v.Update();
    EXPECT_EQ(v.boltVisible, 0);
    EXPECT_EQ(v.boltTicks, -1);

    v.SetWeather(0xFFFFFF, 1, 8, 192);
    EXPECT_EQ(v.lightningFrequency, 192);
    EXPECT_EQ(v.ticksToStrike, 0);
    // Frequency 0 only marks the flash as ending; the next Update clears its light and sets the
    // strike countdown to -1.
    v.SetWeather(0xA0A0A0, 1, 8, 0);
    EXPECT_EQ(v.flashEnding, 1);
    v.Update();
    EXPECT_EQ(v.flashLight, 0u);
    EXPECT_EQ(v.ticksToStrike, -1);
    v.SetWeather(0xFFFFFF, 2, 3, 0);
    EXPECT_EQ(v.drawSnow, 3);
}

TEST_F(ViewportTest, PicturesEndAtTheirTickAndTheListenerFollowsExploredCells)
{
    CVantorix& v = View();
    v.ShowPicture(CResourceName("NOPIC"), 12, 500);
    EXPECT_EQ(v.pictureMode, 1);
    EXPECT_EQ(v.pictureDemands, 1);
    EXPECT_EQ(v.pictureEndTick, GetTickCount() + 500);
    testhooks::AdvanceClock(501);
    v.Update();
    EXPECT_EQ(v.pictureMode, 0);
    EXPECT_EQ(v.pictureDemands, 0);

    // No fog cell explored: no listener; one explored cell on the middle
    // row: the listener stands at the view's centre.
    CVisibility& fog = m_area->visibility;
    // One cell covers 32 x 32 pixels: 1408 / 32 = 44 across and 832 / 32 = 26 down.
    std::vector<uint8_t> cells(44 * 26, 0);
    fog.cells = cells.data();
    fog.width = 44;
    fog.height = 26;
    v.viewMoved = 1;
    v.Update();
    int lx = 0, ly = 0, lz = 0;
    m_app->m_audioMixer.GetListenPosition(&lx, &ly, &lz);
    EXPECT_EQ(lx, -1);
    EXPECT_EQ(ly, -1);
    // The middle row is y 50 + 363 = 413, cell row 12, and x 116 falls in column 3, near the
    // view's left edge. One explored cell there is enough, yet the listener goes to the centre and
    // not to that cell.
    cells[(413 / 32) * 44 + (100 + 16) / 32] = CVisibility::ExploredBit;
    v.viewMoved = 1;
    v.Update();
    m_app->m_audioMixer.GetListenPosition(&lx, &ly, &lz);
    EXPECT_EQ(lx, 100 + 640);
    EXPECT_EQ(ly, 50 + 363);
    // The vector owns the cells and dies with this test body, while the area lives until TearDown,
    // so the borrowed pointer must be dropped here.
    fog.cells = nullptr;
}

} // namespace
