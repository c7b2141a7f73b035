// The ripple wave: how long it lasts, one ripple per grid cell and update,
// and fronts that run past the edge of the grid.
#include "kelvor/projectile/ProjectileHarness.h"

#include "projectile/NewSpellEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace rippletest {

const POINT kCentre = {1000, 650};
constexpr uint8_t kColours[CGameExplosionRing::COLOR_COUNT] = {};
constexpr uint8_t kKind = 4;    // no trail and no centre animation

// One front: its x velocity in pixels (y stays 0).
struct Front {
    int32_t velocityX;
    uint8_t state;
};

} // namespace rippletest

class RippleTest : public ProjectileTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"RIPPLE.BAM", projectiletest::CellFile(1, 2, 40, 20)}};
    }
    CSpellVisualRippleWave* NewWave(int16_t radius, uint8_t speed)
    {
        CSpellVisualRippleWave* pWave = CSpellVisualRippleWave::Create(
            rippletest::kKind, rippletest::kColours, m_pArea, rippletest::kCentre, radius, speed, 0);
        EXPECT_NE(pWave, nullptr);
        return pWave;
    }
    // Replaces the traced fronts by four of the test's own, running along x.
    static void SetFronts(CSpellVisualRippleWave& wave, const std::vector<rippletest::Front>& fronts)
    {
        ASSERT_EQ(fronts.size(), 4u);
        wave.m_wave.firstCount = 1;
        wave.m_wave.secondCount = 0;
        wave.m_wave.points.reset(new CGameExplosionRing::CWavePoint[4]);
        wave.m_wave.states.reset(new uint8_t[4]);
        for (size_t i = 0; i < fronts.size(); ++i) {
            wave.m_wave.points[i] = {0, 0, 0, fronts[i].velocityX * 1024};
            wave.m_wave.states[i] = fronts[i].state;
        }
    }
    // Fills surface 0 of the current 32-bit image mode: the glow brightens
    // what is there, so it shows on grey, not on black.
    void FillScreen(DWORD colour)
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        ASSERT_EQ(m_mode->GetSurface(0)->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        for (DWORD y = 0; y < desc.dwHeight; ++y) {
            auto* pRow = reinterpret_cast<DWORD*>(static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch);
            std::fill(pRow, pRow + desc.dwWidth, colour);
        }
        m_mode->GetSurface(0)->Unlock(nullptr);
    }
    std::vector<CSpellVisualRipple*> Ripples()
    {
        m_pArea->RefreshObjectLists();
        std::vector<CSpellVisualRipple*> ripples;
        for (CGameObject* pObject : Objects<CGameObject>(CGameObject::TYPE_OBJECT))
            if (auto* pRipple = dynamic_cast<CSpellVisualRipple*>(pObject))
                ripples.push_back(pRipple);
        return ripples;
    }
};

TEST_F(RippleTest, AWaveWhoseRadiusIsBelowItsSpeedEndsOnItsFirstUpdate)
{
    CSpellVisualRippleWave* pWave = NewWave(5, 10);
    ASSERT_NE(pWave, nullptr);
    const int32_t id = pWave->GetId();
    EXPECT_EQ(pWave->m_life, 1);
    ASSERT_TRUE(Registered(id));
    pWave->Update();
    EXPECT_FALSE(Registered(id));
    EXPECT_TRUE(Ripples().empty());
}

// The traced ring spreads and leaves its ripples, each where its front
// was, drifting on with the front's velocity squashed to 3/4 in y, and the
// wave ends once every front has left one.
TEST_F(RippleTest, EveryFrontLeavesOneRippleAndTheWaveEnds)
{
    CSpellVisualRippleWave* pWave = NewWave(200, 16);
    ASSERT_NE(pWave, nullptr);
    const int32_t id = pWave->GetId();
    const int steps = pWave->m_life;
    ASSERT_EQ(steps, 13);
    int live = 0;
    for (int i = 0; i < pWave->m_wave.Count(); ++i)
        live += pWave->m_wave.states[i] == CGameExplosionRing::POINT_DEAD ? 0 : 1;
    int updates = 0;
    while (updates < steps && Registered(id)) {
        pWave->Update();
        ++updates;
    }
    EXPECT_FALSE(Registered(id));
    EXPECT_LT(updates, steps);
    const std::vector<CSpellVisualRipple*> ripples = Ripples();
    EXPECT_GT(ripples.size(), 0u);
    EXPECT_LE(static_cast<int>(ripples.size()), live);
    for (CSpellVisualRipple* pRipple : ripples) {
        EXPECT_EQ(pRipple->m_cell.GetResourceName(), CResourceName("RIPPLE"));
        EXPECT_EQ(pRipple->m_glowHalfWidth, 30);
        EXPECT_EQ(pRipple->m_glowHalfHeight, 22);
        EXPECT_GT(pRipple->m_life, 0);
    }
}

// Two fronts in one 16-pixel grid cell in the same update leave one ripple
// there; the second leaves its own in the first update that finds its cell
// free.
TEST_F(RippleTest, TwoFrontsInOneGridCellLeaveOneRipple)
{
    CSpellVisualRippleWave* pWave = NewWave(200, 10);
    ASSERT_NE(pWave, nullptr);
    const int32_t id = pWave->GetId();
    const uint8_t dead = CGameExplosionRing::POINT_DEAD;
    // After one update both stand in grid column 1 (16 and 24 pixels out);
    // after two in columns 2 and 3.
    SetFronts(*pWave, {{16, 0}, {24, 0}, {0, dead}, {0, dead}});
    pWave->Update();
    std::vector<CSpellVisualRipple*> ripples = Ripples();
    ASSERT_EQ(ripples.size(), 1u);
    EXPECT_EQ(ripples[0]->m_pos.x, rippletest::kCentre.x + 16);
    EXPECT_EQ(ripples[0]->m_velocityX, 16 * 1024);
    EXPECT_EQ(pWave->m_wave.states[0], CGameExplosionRing::POINT_MADE);
    EXPECT_EQ(pWave->m_wave.states[1], CGameExplosionRing::POINT_WAITING);
    ASSERT_TRUE(Registered(id));
    pWave->Update();
    EXPECT_FALSE(Registered(id));
    ripples = Ripples();
    ASSERT_EQ(ripples.size(), 2u);
}

// A front that a large speed carries past the edge of the grid leaves no
// ripple (its cell would lie in another row of the grid) and keeps waiting,
// so the wave lasts until its steps run out.
TEST_F(RippleTest, AFrontPastTheGridLeavesNoRipple)
{
    CSpellVisualRippleWave* pWave = NewWave(20, 8);    // grid -2..2, three steps
    ASSERT_NE(pWave, nullptr);
    const int32_t id = pWave->GetId();
    ASSERT_EQ(pWave->m_life, 3);
    const uint8_t dead = CGameExplosionRing::POINT_DEAD;
    SetFronts(*pWave, {{50, 0}, {0, dead}, {0, dead}, {0, dead}});
    for (int i = 0; i < 2; ++i) {
        pWave->Update();
        EXPECT_TRUE(Registered(id)) << i;
        EXPECT_EQ(pWave->m_wave.states[0], CGameExplosionRing::POINT_WAITING) << i;
    }
    pWave->Update();
    EXPECT_FALSE(Registered(id));
    EXPECT_TRUE(Ripples().empty());
}

// A ripple draws a lit glow on the ground around where it stands, at least
// its glow size, and nothing when it lies outside the view.
TEST_F(RippleTest, ARippleDrawsAGlowOnlyInsideTheView)
{
    const POINT at = {100, 100};
    CSpellVisualRipple* pRipple = CSpellVisualRipple::Create(0x700, rippletest::kColours, m_pArea, at.x << 10,
                                                             at.y << 10, 0, 0, 10, 0, 0);
    ASSERT_NE(pRipple, nullptr);
    struct Case {
        POINT origin;
        bool drawn;
    };
    for (const Case& c : {Case{{0, 0}, true}, Case{{600, 400}, false}}) {
        UseImageMode(32, c.origin);
        FillScreen(0x404040);
        const std::vector<DWORD> before = ScreenPixels();
        pRipple->Render(m_pArea, m_mode.get(), 0);
        EXPECT_EQ(ScreenPixels() != before, c.drawn) << c.origin.x;
        if (c.drawn) {
            EXPECT_NE(ScreenPixel(at.x, at.y) & 0xFFFFFF, 0x404040u);
            EXPECT_EQ(ScreenPixel(at.x + 40, at.y) & 0xFFFFFF, 0x404040u);
        }
    }
}
