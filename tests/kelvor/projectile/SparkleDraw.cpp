// A sparkle's draw: where nothing could change its sparks on the way (no
// wall in front, no spark of the colour key) they go straight into the back
// buffer, and the screen must come out exactly as through the work surface,
// also where the view cuts the sparkle and at 16 bits.
#include "kelvor/projectile/ProjectileHarness.h"

#include "projectile/CParticle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace sparkledrawtest {

// Every byte of a surface, row by row.
std::vector<uint8_t> Bytes(LPDIRECTDRAWSURFACE pSurface)
{
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    EXPECT_EQ(pSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    const size_t row = desc.dwWidth * desc.ddpfPixelFormat.dwRGBBitCount / 8;
    std::vector<uint8_t> bytes(row * desc.dwHeight);
    for (DWORD y = 0; y < desc.dwHeight; ++y)
        std::memcpy(&bytes[y * row], static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch, row);
    pSurface->Unlock(nullptr);
    return bytes;
}

// A surface filled with a pattern no spark shares.
void Paint(LPDIRECTDRAWSURFACE pSurface, uint8_t seed)
{
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(pSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    for (DWORD y = 0; y < desc.dwHeight; ++y)
        for (LONG x = 0; x < desc.lPitch; ++x)
            static_cast<uint8_t*>(desc.lpSurface)[y * desc.lPitch + x] = static_cast<uint8_t>(seed + x / 4 + y);
    pSurface->Unlock(nullptr);
}

struct Case {
    const char* name;
    int bits;
    POINT viewOrigin;  // world point at the view's top left
    POINT at;          // the sparkle's ground point
    int32_t height;
};

} // namespace sparkledrawtest

class SparkleDrawTest : public ProjectileTest {};

TEST_F(SparkleDrawTest, SparksDrawnStraightMatchTheWorkSurfaceDraw)
{
    using namespace sparkledrawtest;
    const Case cases[] = {
        {"inside the view", 32, {0, 0}, {150, 120}, 30},
        {"high above its point", 32, {0, 0}, {150, 180}, 120},
        {"cut by the view's left and top edges", 32, {146, 100}, {150, 140}, 45},
        {"cut by the view's right edge", 32, {0, 0}, {318, 120}, 20},
        {"at 16 bits", 16, {40, 20}, {160, 140}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseImageMode(c.bits, c.viewOrigin);
        SeeAll({0, 0, 640, 480});
        crt::srand(5);
        auto* pSparkle = new CGameSparkle(3, CGameSparkle::ModeShower, 25, 15, 1000, 10, 10);
        pSparkle->AddToArea(m_pArea, c.at, c.height, CGameObject::LIST_FRONT);
        for (int t = 0; t < 3; ++t)
            pSparkle->Update();
        LPDIRECTDRAWSURFACE pBack = m_mode->GetSurface(0);
        LPDIRECTDRAWSURFACE pWork = m_mode->GetSurface(2);

        // Straight: the work surface is left alone.
        Paint(pBack, 1);
        Paint(pWork, 7);
        const auto work = Bytes(pWork);
        const auto background = Bytes(pBack);
        pSparkle->Render(m_pArea, m_mode.get(), 0);
        const auto straight = Bytes(pBack);
        EXPECT_EQ(Bytes(pWork), work);
        EXPECT_NE(straight, background);

        // A spark of the key's colour, far from the sparkle so that it draws
        // nowhere, sends the draw through the work surface.
        DDCOLORKEY key{};
        ASSERT_EQ(pWork->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
        CParticle keyed(4000 << 10, 4000 << 10, 10 << 10, 0, 0, 0, 0, 0, 50, 0);
        keyed.pixel32 = key.dwColorSpaceLowValue;
        keyed.pixel16 = static_cast<uint16_t>(key.dwColorSpaceLowValue);
        pSparkle->m_particles.push_back(keyed);
        Paint(pBack, 1);
        pSparkle->Render(m_pArea, m_mode.get(), 0);
        pSparkle->m_particles.pop_back();
        EXPECT_NE(Bytes(pWork), work);
        EXPECT_EQ(Bytes(pBack), straight);

        pSparkle->RemoveFromArea();
        CGameObject* pObject = nullptr;
        ASSERT_EQ(Registry().Delete(pSparkle->m_id, CGameObjectRegistry::kGameThread, &pObject, INFINITE),
                  CGameObjectRegistry::kDone);
        delete pSparkle;
    }
}
