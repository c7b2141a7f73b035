// The weather's particle sets: where Init scatters them, the flakes' colour
// and drawing, and sets that are empty, cleared or have nothing active.
#include "area/CWeather.h"

#include "app/CKelvorDravek.h"

#include "dravek/TestDisplayMode.h"

#include "crt/Crt.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using dravektest::ImageMode;

constexpr DWORD kBack = 0x010203;

TEST(WeatherParticles, InitScattersOverTheViewAndAboveTheGround)
{
    crt::srand(3);
    CWeatherRain rain;
    CWeatherSnow snow;
    rain.Init({0, 0}, {0, 0, 1280, 727});
    snow.Init({0, 0}, {0, 0, 1280, 727});
    ASSERT_NE(rain.particles, nullptr);
    ASSERT_NE(snow.particles, nullptr);
    auto check = [](const CParticle& p) {
        const int32_t d = p.posZ / 1024, x = p.posX / 1024, y = p.posY / 1024;
        EXPECT_EQ(p.posX % 1024, 0);
        EXPECT_GE(d, 0);
        EXPECT_LE(d, 99);
        EXPECT_GE(x, 0);
        EXPECT_LE(x, 1279);
        EXPECT_GE(y, d);
        EXPECT_LE(y, d + 968);
    };
    for (int i = 0; i < CWeatherRain::ParticleCount; ++i) {
        check(rain.particles[i]);
        check(snow.particles[i]);
    }
    // A view further on shifts the box: x by the view's x, y by 4/3 of its y.
    CWeatherSnow moved;
    moved.Init({300, 90}, {0, 0, 1280, 727});
    for (int i = 0; i < CWeatherSnow::ParticleCount; ++i) {
        EXPECT_GE(moved.particles[i].posX / 1024, 300);
        EXPECT_GE(moved.particles[i].posY / 1024, 120);
    }
    rain.Clear();
    EXPECT_EQ(rain.particles, nullptr);
    EXPECT_EQ(rain.activeCount, 0);
}

class SnowDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app->m_display.SetCurrentDisplayMode(&m_mode);
        m_mode.Fill(kBack);
    }
    void TearDown() override { m_app->m_display.SetCurrentDisplayMode(nullptr); }
    // The back buffer can be locked again: the draw left it unlocked.
    void ExpectUnlocked()
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        EXPECT_EQ(m_mode.Back()->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        m_mode.Back()->Unlock(nullptr);
    }

    std::unique_ptr<CKelvorDravek> m_app = std::make_unique<CKelvorDravek>();
    ImageMode m_mode{32, 1280, 727};
    CWeatherSnow m_snow;
};

TEST_F(SnowDrawTest, ActiveFlakesAreDrawnDarkerAtTheirGroundPointLessTheirHeight)
{
    m_snow.Init({0, 0}, {0, 0, 1280, 727});
    m_snow.particles[0].SetPosition(10 * 1024, 40 * 1024, 0);        // screen (10, 30)
    m_snow.particles[1].SetPosition(20 * 1024, 40 * 1024, 5 * 1024); // screen (20, 25)
    m_snow.particles[2].SetPosition(30 * 1024, 40 * 1024, 0);        // not active
    m_snow.activeCount = 2;
    m_snow.Draw(&m_mode, 0, {0, 0, 1280, 727}, 0xFFFFFF);
    EXPECT_EQ(m_mode.Pixel(10, 30), 0xE5E5E5u);
    EXPECT_EQ(m_mode.Pixel(20, 25), 0xE5E5E5u);
    EXPECT_EQ(m_mode.Pixel(30, 30), kBack);
    ExpectUnlocked();
    // The world rectangle moves the flakes on the screen and clips them.
    m_mode.Fill(kBack);
    m_snow.Draw(&m_mode, 0, {5, 0, 1285, 727}, 0x0000FF);
    EXPECT_EQ(m_mode.Pixel(5, 30), 0xE50000u);      // red: 255 x 230 / 256
    m_mode.Fill(kBack);
    m_snow.Draw(&m_mode, 0, {15, 0, 1295, 727}, 0xFFFFFF);
    EXPECT_EQ(m_mode.Pixel(5, 25), 0xE5E5E5u);
    EXPECT_EQ(m_mode.Pixel(0, 30), kBack);
}

TEST_F(SnowDrawTest, EmptyClearedOrInactiveSetsDrawNothing)
{
    // Never initialised.
    m_snow.activeCount = 10;
    m_snow.Draw(&m_mode, 0, {0, 0, 1280, 727}, 0xFFFFFF);
    ExpectUnlocked();
    // Nothing active: locked and unlocked, nothing drawn.
    m_snow.Init({0, 0}, {0, 0, 1280, 727});
    m_snow.particles[0].SetPosition(10 * 1024, 40 * 1024, 0);
    m_snow.activeCount = 0;
    m_snow.Draw(&m_mode, 0, {0, 0, 1280, 727}, 0xFFFFFF);
    EXPECT_EQ(m_mode.Pixel(10, 30), kBack);
    ExpectUnlocked();
    // Cleared.
    m_snow.activeCount = 250;
    m_snow.Clear();
    m_snow.Draw(&m_mode, 0, {0, 0, 1280, 727}, 0xFFFFFF);
    EXPECT_EQ(m_mode.Pixel(10, 30), kBack);
    ExpectUnlocked();
}

} // namespace
