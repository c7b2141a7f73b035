// The weather: starting and stopping, the packed word, the envelope driven
// tick by tick, time skips, peak renewal and network sessions.
#include "area/CWeather.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "game/CVtxGame.h"

#include "kelvor/OverrideFolderTest.h"

#include "crt/Crt.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives a CWeather against a hand-made game, master area and clock, so an episode of rain or snow
// can be followed without a running game. A test writes the area's probabilities, starts a kind
// with SetWeather, then either ticks the clock or sets it ahead and calls ResynchronizeWeather.
// The checks read the weather's own step, times, colour and particle systems, and the levels it
// passes to the area's viewport. An episode climbs for 450 ticks, holds its peak for peakDuration
// and falls for 450, which is why its end is the start plus peakDuration plus 900.
class WeatherTest : public OverrideFolderTest {
protected:
    void SetUp() override
    {
        // Peak lengths are random outside a network session; a fixed seed makes the runs
        // repeatable.
        crt::srand(11);
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        m_area = std::make_unique<CGameArea>(0);
        m_game->m_masterArea = m_area.get();
        m_game->m_clock.m_gameTime = kStart;
    }
    void TearDown() override
    {
        // The session flags belong to the application object, so they are cleared here even though
        // only the network test sets them.
        m_app->m_network.m_sessionActive = FALSE;
        m_app->m_network.m_isHost = FALSE;
        // The plain pointers to the area and the game are cleared before their owners free them,
        // so neither is left dangling; the game must still exist while its area pointer is reset.
        m_game->m_masterArea = nullptr;
        m_area.reset();
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
    }
    void SetProbabilities(uint16_t rain, uint16_t lightning)
    {
        // Both values are stored as 16 bits, low byte first, straight into the raw header: 300
        // would become 0x2C at 66 and 0x01 at 67.
        m_area->header[66] = static_cast<uint8_t>(rain);
        m_area->header[67] = static_cast<uint8_t>(rain >> 8);
        m_area->header[72] = static_cast<uint8_t>(lightning);
        m_area->header[73] = static_cast<uint8_t>(lightning >> 8);
    }
    // One tick of the clock and the weather.
    void Tick()
    {
        // The clock moves first, so Update sees the new time; the first tick after a start at 9000
        // is handled as 9001.
        ++m_game->m_clock.m_gameTime;
        m_weather.Update();
    }
    uint32_t Now() const { return m_game->m_clock.m_gameTime; }

    static constexpr uint32_t kStart = 9000;     // a whole game hour
    std::unique_ptr<CVtxGame> m_game;
    std::unique_ptr<CGameArea> m_area;
    CWeather m_weather;
};

// The packed word at step 0 is 0x101 without lightning, and the level adds 0x40, 0x80 or 0xC0. The
// cases sit on the band edges: 1 to 32 gives 0x40, 33 to 65 gives 0x80, and 66 gives 0xC0.
TEST_F(WeatherTest, RainStartsAtStepZeroWithTheLightningLevelOfTheArea)
{
    struct Case {
        uint16_t probability;
        uint16_t packed;
    } cases[] = {{0, 0x101}, {1, 0x141}, {32, 0x141}, {33, 0x181}, {50, 0x181}, {65, 0x181}, {66, 0x1C1}};
    // One weather object serves the whole loop, so from the second case on rain is started over
    // running rain and must take the new level.
    for (const Case& c : cases) {
        SetProbabilities(0, c.probability);
        m_weather.SetWeather(m_area.get(), kStart, CWeather::KindRain);
        EXPECT_EQ(m_weather.GetPackedState(), c.packed) << c.probability;
        EXPECT_EQ(m_weather.endTime, kStart + m_weather.peakDuration + 900);
        EXPECT_GE(m_weather.peakDuration, 5400u);
        EXPECT_LT(m_weather.peakDuration, 6300u);
        EXPECT_NE(m_weather.m_rainParticleSystem.particles, nullptr);
        EXPECT_EQ(m_weather.weatherColour, 0xFFFFFFu);
    }
}

TEST_F(WeatherTest, AnUndisturbedEpisodeRunsItsEnvelopeAndEndsOnTime)
{
    SetProbabilities(0, 50);
    m_weather.SetWeather(m_area.get(), kStart, CWeather::KindRain);
    const uint32_t end = kStart + m_weather.peakDuration + 900;
    // A reference, so it follows the live particle count through the loop and can still be read
    // after the episode has ended.
    const uint16_t& count = m_weather.m_rainParticleSystem.activeCount;
    uint16_t peakCount = 0;
    COLORREF darkest = 0xFFFFFF;
    // The ten spare ticks bound the loop, so an episode that failed to stop would fail the checks
    // below instead of hanging the test.
    while (m_weather.weatherKind != 0 && Now() < end + 10) {
        Tick();
        if (Now() == kStart + 75) {
            EXPECT_EQ(m_weather.weatherColour, 0xDADADAu);   // 255 - 74 x 75 / 150 = 218
        }
        if (m_weather.intensityStep == 12)
            peakCount = count;
        // The colours here are greys with three equal channels, so comparing them as plain numbers
        // orders them by brightness.
        if (m_weather.weatherKind != 0 && m_weather.weatherColour < darkest)
            darkest = m_weather.weatherColour;
    }
    EXPECT_EQ(peakCount, 250);
    EXPECT_EQ(darkest, 0xB4B4B4u);
    EXPECT_GE(Now(), end);
    // One tick of slack: the stop may be noticed at the end time itself or on the tick after it.
    EXPECT_LE(Now(), end + 1);
    EXPECT_EQ(m_weather.lightningLevel, 0);
    EXPECT_EQ(m_weather.m_rainParticleSystem.particles, nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(WeatherTest, ResynchronisingIntoThePeakGivesFullCountAndTellsTheViewport)
{
    SetProbabilities(0, 50);
    m_weather.SetWeather(m_area.get(), kStart, CWeather::KindRain);
    // 1000 ticks is past the 450 of the climb and short of the shortest peak's end at 450 + 5400,
    // so the skip lands in the peak whatever length was drawn.
    m_game->m_clock.m_gameTime = kStart + 1000;
    m_weather.ResynchronizeWeather();
    EXPECT_EQ(m_weather.GetPackedState(), 0x18D);
    EXPECT_EQ(m_weather.m_rainParticleSystem.activeCount, 250);
    EXPECT_EQ(m_weather.weatherColour, 0xB4B4B4u);
    EXPECT_EQ(m_area->viewport.thunderLevel, 12);
    EXPECT_EQ(m_area->viewport.weatherLight, 0xB4B4B4u);
    // The peak is counted afresh from the moment of the skip, not from when it would have begun,
    // so the end time moves later as well.
    EXPECT_EQ(m_weather.stepEndTime, Now() + m_weather.peakDuration);
    EXPECT_EQ(m_weather.endTime, m_weather.stepEndTime + 450);

    // Past the peak on the way down, then past the end.
    m_game->m_clock.m_gameTime = m_weather.endTime - 400;
    m_weather.ResynchronizeWeather();
    EXPECT_EQ(m_weather.intensityStep, 8);
    EXPECT_EQ(m_weather.rising, 0);
    EXPECT_EQ(m_weather.m_rainParticleSystem.activeCount, 150);
    m_game->m_clock.m_gameTime = m_weather.endTime + 1;
    m_weather.ResynchronizeWeather();
    EXPECT_EQ(m_weather.weatherKind, 0);
}

TEST_F(WeatherTest, SnowReplacesRainFromStepZeroWithItsLayerStillOff)
{
    SetProbabilities(0, 50);
    m_weather.SetWeather(m_area.get(), kStart, CWeather::KindRain);
    // The area's lightning probability of 50 would give rain level 0x80; snow takes none, so the
    // level left by the rain has to drop to 0.
    m_weather.SetWeather(m_area.get(), kStart + 10, CWeather::KindSnow);
    EXPECT_EQ(m_weather.m_rainParticleSystem.particles, nullptr);
    EXPECT_EQ(m_weather.lightningLevel, 0);
    EXPECT_EQ(m_weather.weatherKind, CWeather::KindSnow);
    EXPECT_EQ(m_weather.intensityStep, 0);
    EXPECT_NE(m_weather.m_snowParticleSystem.particles, nullptr);
    EXPECT_EQ(m_area->viewport.drawSnow, 0);
    // A time skip into step 8 switches the layer on.
    m_game->m_clock.m_gameTime = kStart + 10 + 350;
    m_weather.ResynchronizeWeather();
    EXPECT_EQ(m_area->viewport.drawSnow, 8);
    EXPECT_EQ(m_weather.m_snowParticleSystem.activeCount, 50);
}

TEST_F(WeatherTest, StoppingWhenNothingRunsStillSetsTheStepAndTime)
{
    // The step is set by hand while no weather runs, to show that the stop resets it and records
    // the time even with nothing to end.
    m_weather.intensityStep = 8;
    m_weather.SetWeather(m_area.get(), 777, CWeather::KindNone);
    EXPECT_EQ(m_weather.intensityStep, 0);
    EXPECT_EQ(m_weather.lastUpdateTime, 777u);
    // An unknown kind starts nothing.
    m_weather.SetWeather(m_area.get(), 800, 3);
    EXPECT_EQ(m_weather.weatherKind, 0);
    // With the option off nothing starts, and a running episode stops at the
    // next tick.
    m_game->m_options.m_weather = 0;
    m_weather.SetWeather(m_area.get(), kStart, CWeather::KindSnow);
    EXPECT_EQ(m_weather.weatherKind, 0);
    m_game->m_options.m_weather = 1;
    m_weather.SetWeather(m_area.get(), kStart, CWeather::KindSnow);
    m_game->m_options.m_weather = 0;
    Tick();
    EXPECT_EQ(m_weather.weatherKind, 0);
    EXPECT_EQ(m_weather.m_snowParticleSystem.particles, nullptr);
}

TEST_F(WeatherTest, ARestoredWordEndsWhenTheMasterAreaLoads)
{
    // 0x18D holds rain (1), step 12 (0xC) and lightning level 0x80, with 0x100 on top: the same
    // word a rain episode gives at its peak.
    m_weather.SetPackedState(0x18D);
    EXPECT_EQ(m_weather.weatherKind, CWeather::KindRain);
    EXPECT_EQ(m_weather.lightningLevel, 0x80);
    // This area is not the game's master area, so loading it must leave the restored weather
    // running.
    CGameArea other(1);
    m_weather.StopOnAreaLoad(&other);
    EXPECT_EQ(m_weather.weatherKind, CWeather::KindRain);
    m_weather.StopOnAreaLoad(m_area.get());
    EXPECT_EQ(m_weather.weatherKind, 0);
    EXPECT_EQ(m_weather.GetPackedState() & 0xF, 0);
    // A received word stops the weather in the same way.
    m_weather.ReceiveWeather(m_area.get(), 0x18D);
    EXPECT_EQ(m_weather.weatherKind, 0);
    EXPECT_EQ(m_weather.GetAmbientVolumePercent(), 100);
}

// Ticks to the peak's first whole game hour; whether the peak was renewed.
TEST_F(WeatherTest, ThePeakIsRenewedAtWholeHoursByTheRainProbability)
{
    // The episode is snow, yet the rain probability decides the renewal: 100 must renew and 0 must
    // not.
    for (uint16_t probability : {uint16_t(100), uint16_t(0)}) {
        SetProbabilities(probability, 0);
        m_game->m_clock.m_gameTime = kStart;
        m_weather.SetWeather(m_area.get(), kStart, CWeather::KindSnow);
        while (m_weather.intensityStep != 12)
            Tick();
        const uint32_t firstEnd = m_weather.endTime;
        // The peak begins about 9450 and lasts at least 5400 ticks, so the next multiple of 4500,
        // 13500, falls inside it.
        while (Now() % 4500 != 0)
            Tick();
        if (probability == 100) {
            EXPECT_EQ(m_weather.stepEndTime, Now() + m_weather.peakDuration);
            EXPECT_EQ(m_weather.endTime, m_weather.stepEndTime + 450);
        } else {
            EXPECT_EQ(m_weather.endTime, firstEnd);
        }
        // Ends the episode so that the second probability starts from no weather when the clock is
        // set back.
        m_weather.SetWeather(m_area.get(), Now(), CWeather::KindNone);
    }
}

TEST_F(WeatherTest, InANetworkSessionEveryPeakLastsExactly5400Ticks)
{
    m_app->m_network.m_sessionActive = TRUE;
    m_app->m_network.m_isHost = TRUE;
    // A rain probability of 100 would renew the peak at a whole hour outside a session. Here the
    // episode must still end on time, so it also shows that a session's peak is not renewed.
    SetProbabilities(100, 0);
    m_weather.SetWeather(m_area.get(), kStart, CWeather::KindRain);
    EXPECT_EQ(m_weather.peakDuration, 5400u);
    EXPECT_EQ(m_weather.endTime, kStart + 6300);
    // The loop has no limit of its own: renewals every 4500 ticks of a 5400-tick peak would keep
    // it running for good.
    while (m_weather.weatherKind != 0)
        Tick();
    EXPECT_GE(Now(), kStart + 6300);
    EXPECT_LE(Now(), kStart + 6301);
    // A client leaves the weather to the host.
    m_app->m_network.m_isHost = FALSE;
    m_weather.SetWeather(m_area.get(), Now(), CWeather::KindRain);
    EXPECT_EQ(m_weather.weatherKind, 0);
}

} // namespace
