// The drifting sparkle: its grid of dots and their shift, where it is
// placed near the area's edge, how it glides, leaves and comes back into the
// view, and how it is drawn.
#include "kelvor/projectile/ProjectileHarness.h"

#include "projectile/CParticle.h"

#include <gtest/gtest.h>

#include <vector>

namespace drifttest {

struct Grid {
    int32_t columns, rows;
    bool cutCorners;
};

// The grid the next seven rand() values give.
Grid NextGrid()
{
    int32_t r[7];
    for (int32_t& value : r)
        value = crt::rand();
    return {r[0] % (5 - r[1] % 5) + r[2] % 5 + 1, r[3] % (5 - r[4] % 5) + r[5] % 5 + 1, (r[6] & 1) != 0};
}

// A seed whose first seven values give the grid wanted.
unsigned SeedFor(int32_t columns, int32_t rows, bool cutCorners)
{
    for (unsigned seed = 1; seed < 1000000; ++seed) {
        crt::srand(seed);
        const Grid g = NextGrid();
        if (g.columns == columns && g.rows == rows && g.cutCorners == cutCorners)
            return seed;
    }
    ADD_FAILURE() << "no seed for " << columns << " x " << rows;
    return 1;
}

std::vector<CParticle*> Dots(CGameSparkleDrift& drift)
{
    std::vector<CParticle*> out;
    for (CParticle& p : drift.m_particles)
        out.push_back(&p);
    return out;
}

// Whether the pixel is one of the greys 1..255 in the current display mode.
bool Grey(uint32_t pixel)
{
    for (uint32_t g = 1; g <= 255; ++g) {
        CParticle p;
        p.SetColor(g * 0x010101u);
        if (p.pixel32 == pixel)
            return true;
    }
    return false;
}

} // namespace drifttest

using drifttest::Dots;
using drifttest::SeedFor;

class DriftTest : public ProjectileTest {
protected:
    // A drift placed at (x, y) with the grid the seed gives.
    CGameSparkleDrift* Place(unsigned seed, int32_t x, int32_t y, int32_t height = 0)
    {
        auto* pDrift = new CGameSparkleDrift(0, 0, 1, CGameSparkle::ModeShower, 25);
        crt::srand(seed);
        EXPECT_TRUE(pDrift->Place(m_pArea, x, y, height, CGameObject::LIST_FRONT));
        return pDrift;
    }
    int32_t Width() const { return m_pArea->viewport.worldWidth; }
    int32_t Height() const { return m_pArea->viewport.worldHeight; }
};

TEST(DriftShift, GridsOf25DotsOrMoreTakeOneAndTheLogarithmGivesTheRest)
{
    struct Case {
        int32_t cells;
        int shift;
    } cases[] = {{1, 8}, {2, 8}, {9, 7}, {20, 3}, {21, 2}, {22, 1}, {23, 1}, {24, 254}, {25, 1}, {81, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(CGameSparkleDrift::ShiftForGrid(c.cells), c.shift) << c.cells;
}

TEST_F(DriftTest, GridsMakeTheirDotsAndCutCornersLeaveOutFour)
{
    struct Case {
        int32_t columns, rows;
        bool cut;
        int dots;
        uint8_t shift;
    } cases[] = {{1, 1, false, 1, 8}, {1, 1, true, 1, 8}, {2, 2, true, 0, 8},
                 {3, 3, true, 5, 7},  {3, 2, false, 6, 7}, {5, 5, false, 25, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows << (c.cut ? " cut" : ""));
        CGameSparkleDrift* pDrift = Place(SeedFor(c.columns, c.rows, c.cut), 300, 240, 12);
        EXPECT_TRUE(Registered(pDrift->m_id));
        EXPECT_EQ(pDrift->m_dotCount, c.dots);
        EXPECT_EQ(static_cast<int>(pDrift->m_particles.size()), c.dots);
        EXPECT_EQ(pDrift->m_shift, c.shift);
        // Rows step along x and columns along the ground y, at the height,
        // standing still and without trail.
        for (const CParticle* p : Dots(*pDrift)) {
            const int32_t i = (p->posX >> 10) - 300, j = (p->posY >> 10) - (240 * 4) / 3;
            EXPECT_TRUE(i >= 0 && i < c.rows && j >= 0 && j < c.columns) << i << "," << j;
            if (c.cut && c.columns * c.rows > 1)
                EXPECT_FALSE((i == 0 || i == c.rows - 1) && (j == 0 || j == c.columns - 1)) << i << "," << j;
            EXPECT_EQ(p->posZ, 12 << 10);
            EXPECT_EQ(p->velX, 0);
            EXPECT_EQ(p->gravity, 0);
            EXPECT_EQ(p->tailLength, 0);
        }
        EXPECT_EQ(pDrift->m_drawRect.left, 298);
        EXPECT_EQ(pDrift->m_drawRect.top, 240 - 2 - 12);
        EXPECT_EQ(pDrift->m_drawRect.right, 302);
        EXPECT_EQ(pDrift->m_drawRect.bottom, 242);
        const int32_t id = pDrift->m_id;
        pDrift->RemoveAndDelete();
        EXPECT_FALSE(Registered(id));
    }
}

TEST_F(DriftTest, PointsNearTheAreaEdgeAreMirroredInward)
{
    struct Case {
        int32_t x, y, placedX, placedY;
    } cases[] = {
        {2, 100, Width() - 5 - 7, 100},
        {Width() - 2, 100, 8, 100},
        {100, 0, 100, Height() - 10},
        {100, Height() - 1, 100, 9},
        // Far beyond the left edge: mirrored past the right one, then back.
        {-10, 100, 10, 100},
    };
    for (const Case& c : cases) {
        CGameSparkleDrift* pDrift = Place(SeedFor(1, 1, false), c.x, c.y);
        EXPECT_EQ(pDrift->m_pos.x, c.placedX) << c.x << "," << c.y;
        EXPECT_EQ(pDrift->m_pos.y, c.placedY) << c.x << "," << c.y;
        pDrift->RemoveAndDelete();
    }
}

TEST_F(DriftTest, ItGlidesByItsShiftedVelocityAndFlickersGrey)
{
    UseImageMode(32, {0, 0}, 320, 240);
    CGameSparkleDrift* pDrift = Place(SeedFor(3, 2, false), 100, 100); // shift 7
    pDrift->m_velX = 3 << 7;
    pDrift->m_velY = -(2 << 7) - 1; // arithmetic shift: -3
    std::vector<int32_t> placed;
    for (const CParticle* p : Dots(*pDrift))
        placed.push_back(p->posX);
    pDrift->Update();
    EXPECT_EQ(pDrift->m_pos.x, 103);
    EXPECT_EQ(pDrift->m_pos.y, 97);
    // The dots keep their places and turn grey.
    const auto dots = Dots(*pDrift);
    ASSERT_EQ(dots.size(), placed.size());
    for (size_t i = 0; i < dots.size(); ++i) {
        EXPECT_TRUE(drifttest::Grey(dots[i]->pixel32)) << std::hex << dots[i]->pixel32;
        EXPECT_EQ(dots[i]->posX, placed[i]);
    }
    // Not active: it stays.
    pDrift->m_active = 0;
    pDrift->Update();
    EXPECT_EQ(pDrift->m_pos.x, 103);
    pDrift->RemoveAndDelete();
}

TEST_F(DriftTest, WithoutReentryItStopsAndHidesAtTheEdge)
{
    UseImageMode(32, {0, 0}, 320, 240);
    CGameSparkleDrift* pDrift = Place(SeedFor(1, 1, false), 8, 100); // shift 8
    pDrift->m_reenter = 0;
    pDrift->m_velX = -(4 << 8);
    pDrift->Update();
    EXPECT_EQ(pDrift->m_pos.x, 5);
    EXPECT_EQ(pDrift->m_velX, 0);
    EXPECT_EQ(pDrift->m_active, 0);
    EXPECT_EQ(pDrift->m_visible, 0);
    const auto blank = ScreenPixels();
    pDrift->Render(m_pArea, m_mode.get(), 0);
    EXPECT_EQ(ScreenPixels(), blank);

    CGameSparkleDrift* pDown = Place(SeedFor(1, 1, false), 100, Height() - 8);
    pDown->m_reenter = 0;
    pDown->m_velY = 4 << 8;
    pDown->Update();
    EXPECT_EQ(pDown->m_pos.y, Height() - 5);
    EXPECT_EQ(pDown->m_active, 0);
    pDrift->RemoveAndDelete();
    pDown->RemoveAndDelete();
}

TEST_F(DriftTest, LeavingTheViewItComesBackAtTheOtherSide)
{
    UseImageMode(32, {200, 100}, 320, 240);
    // Leaving to the left: just past the right edge of the view, within the
    // jitter, at a random row of the view.
    auto* pDrift = new CGameSparkleDrift(20, 30, 1, CGameSparkle::ModeShower, 25);
    crt::srand(SeedFor(1, 1, false));
    ASSERT_TRUE(pDrift->Place(m_pArea, 196, 150, 0, CGameObject::LIST_FRONT));
    pDrift->m_velX = -(2 << 8);
    pDrift->Update();
    EXPECT_GE(pDrift->m_pos.x, 200 + 320 + 5);
    EXPECT_LT(pDrift->m_pos.x, 200 + 320 + 5 + 20);
    EXPECT_GE(pDrift->m_pos.y, 100);
    EXPECT_LT(pDrift->m_pos.y, 100 + 240);
    // Leaving downward: above the view, at a random column of it.
    pDrift->m_velX = 0;
    pDrift->m_velY = 2 << 8;
    pDrift->m_pos = {300, 100 + 240 + 6};
    pDrift->Update();
    EXPECT_GE(pDrift->m_pos.x, 200);
    EXPECT_LT(pDrift->m_pos.x, 200 + 320);
    EXPECT_LE(pDrift->m_pos.y, 100 - 5);
    EXPECT_GT(pDrift->m_pos.y, 100 - 5 - 30);
    // Re-entering near the area's top edge is kept 5 pixels inside.
    UseImageMode(32, {0, 0}, 320, 240);
    pDrift->m_pos = {100, 240 + 6};
    pDrift->Update();
    EXPECT_EQ(pDrift->m_pos.y, 5);
    // The drift never ends by itself.
    EXPECT_TRUE(Registered(pDrift->m_id));
    pDrift->RemoveAndDelete();
}

TEST_F(DriftTest, ItDrawsOnlyTheDotsInsideItsRectangleAndTheyMoveWithIt)
{
    UseImageMode(32, {0, 0}, 320, 240);
    CGameSparkleDrift* pDrift = Place(SeedFor(1, 1, false), 100, 100);
    const CParticle* pDot = Dots(*pDrift).at(0);
    const auto blank = ScreenPixels();
    pDrift->Render(m_pArea, m_mode.get(), 0);
    // The dot at column 100, row (133 * 3 / 4) = 99 is (2, 1) in the
    // rectangle (98, 98)..(102, 102), copied to (100 - 2, 100).
    EXPECT_EQ(ScreenPixel(100, 101), pDot->pixel32);
    int changed = 0;
    const auto drawn = ScreenPixels();
    for (size_t i = 0; i < drawn.size(); ++i)
        changed += drawn[i] != blank[i];
    EXPECT_EQ(changed, 1);

    pDrift->m_velX = 5 << 8;
    pDrift->Update();
    pDrift->Render(m_pArea, m_mode.get(), 0);
    EXPECT_EQ(ScreenPixel(105, 101), pDot->pixel32);
    pDrift->RemoveAndDelete();
}
