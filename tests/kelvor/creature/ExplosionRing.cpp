// Explosion rings: their life and grid, the kinds without burst and trail,
// one wave animation per grid cell and tick, the wall rules, a refused
// registration, and that no wave point leaves the occupancy grid.
#include "creature/CGameExplosionRing.h"
#include "creature/CGameMovingAnimation.h"

#include "kelvor/creature/VisualObjectTest.h"

#include "dravek/TestDisplayMode.h"
#include "fixtures/CellAnimWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

namespace {

using Ring = CGameExplosionRing;

// "SPBOOM": three 9 x 9 frames of a range-0 colour, centred.
std::string BurstCells()
{
    fixtures::CellAnimWriter burst;
    std::vector<uint32_t> palette(256, 0);
    for (int i = 4; i < 16; ++i)
        palette[size_t(i)] = 0xF08020;
    burst.SetPalette(palette);
    std::vector<uint16_t> frames;
    for (int f = 0; f < 3; ++f)
        frames.push_back(uint16_t(burst.AddFrame(9, 9, 4, 4, std::vector<uint8_t>(81, uint8_t(8 + f)), false)));
    burst.AddCycle(frames);
    return burst.Bytes();
}

class ExplosionRingTest : public VisualObjectTest {
protected:
    void SetUp() override
    {
        m_dir.WriteFile("override/SPBOOM.BAM", BurstCells());
        VisualObjectTest::SetUp();
    }
    // Open ground with a wall one cell wide in column 30.
    std::vector<std::string> MapRows() override
    {
        std::vector<std::string> rows(30, std::string(40, '.'));
        for (std::string& row : rows)
            row[30] = '#';
        return rows;
    }

    Ring* NewRing(uint8_t kind, POINT centre, int16_t radius, uint8_t speed, uint8_t wallRule = 0,
                  int16_t baseLife = 100)
    {
        Ring* pRing = Ring::Create(kind, kColors, m_area, centre, radius, speed, wallRule, baseLife);
        EXPECT_NE(pRing, nullptr);
        return pRing;
    }
    // The moving animations made for the centre and the trail, which live
    // base life + 2 x life (at least 100 here), and those of the wave front,
    // which live the ring's remaining life.
    std::pair<size_t, size_t> TrailAndWaveCounts()
    {
        size_t nTrail = 0;
        size_t nWave = 0;
        for (CGameMovingAnimation* pObject : Registered<CGameMovingAnimation>())
            ++(pObject->m_life >= 100 ? nTrail : nWave);
        return {nTrail, nWave};
    }
    static std::set<std::pair<LONG, LONG>> GridCellsOfLivePoints(const Ring& ring)
    {
        std::set<std::pair<LONG, LONG>> cells;
        for (int32_t i = 0; i < ring.m_wave.Count(); ++i)
            if (ring.m_wave.states[i] != Ring::POINT_DEAD) {
                const POINT cell = Ring::GridCellOf(ring.m_wave.points[i], ring.m_gridHalfSize);
                cells.insert({cell.x, cell.y});
            }
        return cells;
    }
};

TEST_F(ExplosionRingTest, LifeGridAndTraceRadiusFollowTheRadiusAndSpeed)
{
    Ring* pRing = NewRing(4, {320, 180}, 100, 10);
    ASSERT_NE(pRing, nullptr);
    EXPECT_EQ(pRing->m_life, 10);
    EXPECT_EQ(pRing->m_gridHalfSize, 7);   // a 15 x 15 grid
    EXPECT_EQ(Ring::TraceRadiusOf(100), 4);
    EXPECT_EQ(pRing->GetArea(), m_area);
    EXPECT_EQ(pRing->m_pos.x, 320);
    DWORD strRef = 0;
    EXPECT_FALSE(pRing->CanSaveGame(strRef));

    struct Case {
        int16_t radius;
        uint8_t speed;
        int life, g, r;
    } cases[] = {{1, 1, 1, 1, 1}, {16, 1, 16, 1, 1}, {17, 16, 2, 2, 1}, {33, 255, 1, 3, 2}, {400, 1, 400 & 0xFF, 25, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        EXPECT_EQ(Ring::LifeOf(c.radius, c.speed), c.life);
        EXPECT_EQ(Ring::GridHalfSizeOf(c.radius), c.g);
        EXPECT_EQ(Ring::TraceRadiusOf(c.radius), c.r);
    }
}

// The points of one quarter run outward at the speed; the quadrant copies
// mirror them, and the copies that would double a point on an axis are dead.
TEST_F(ExplosionRingTest, TheWavePointsRunOutwardAtTheSpeedWithoutDoublesOnTheAxes)
{
    Ring::CWave wave;
    ASSERT_TRUE(Ring::BuildWave(100, 10, wave));
    const int32_t block = wave.firstCount + wave.secondCount;
    ASSERT_GT(wave.firstCount, 1);
    ASSERT_GT(wave.secondCount, 1);
    // The bottom point goes straight down, the right point straight right.
    EXPECT_EQ(wave.points[0].velocityX, 0);
    EXPECT_EQ(wave.points[0].velocityY, 10240);
    EXPECT_EQ(wave.points[wave.firstCount].velocityX, 10240);
    EXPECT_EQ(wave.points[wave.firstCount].velocityY, 0);
    EXPECT_EQ(wave.states[0], Ring::POINT_WAITING);
    EXPECT_EQ(wave.states[1 * block], Ring::POINT_WAITING);
    EXPECT_EQ(wave.states[2 * block], Ring::POINT_DEAD);
    EXPECT_EQ(wave.states[3 * block], Ring::POINT_DEAD);
    EXPECT_EQ(wave.states[wave.firstCount], Ring::POINT_WAITING);
    EXPECT_EQ(wave.states[block + wave.firstCount], Ring::POINT_DEAD);
    EXPECT_EQ(wave.states[2 * block + wave.firstCount], Ring::POINT_WAITING);
    EXPECT_EQ(wave.states[3 * block + wave.firstCount], Ring::POINT_DEAD);
    for (int32_t i = 0; i < block; ++i) {
        const Ring::CWavePoint& p = wave.points[i];
        SCOPED_TRACE(i);
        EXPECT_GE(p.velocityX, 0);
        EXPECT_GE(p.velocityY, 0);
        EXPECT_LE(p.velocityX, 10240);
        EXPECT_LE(p.velocityY, 10240);
        const double speed = std::sqrt(double(p.velocityX) * p.velocityX + double(p.velocityY) * p.velocityY);
        EXPECT_NEAR(speed, 10240, 10240 * 0.05);
        EXPECT_EQ(wave.points[block + i].velocityY, -p.velocityY);
        EXPECT_EQ(wave.points[2 * block + i].velocityX, -p.velocityX);
        EXPECT_EQ(wave.points[3 * block + i].velocityX, -p.velocityX);
        EXPECT_EQ(wave.points[3 * block + i].velocityY, -p.velocityY);
    }
}

TEST_F(ExplosionRingTest, ARadiusOfOneEndsOnTheFirstUpdate)
{
    for (uint8_t kind : {0, 4}) {
        Ring* pRing = NewRing(kind, {320, 180}, 1, 1);
        ASSERT_NE(pRing, nullptr);
        const int32_t id = pRing->GetId();
        EXPECT_EQ(pRing->m_life, 1);
        pRing->Update();
        EXPECT_FALSE(IsRegistered(id));
    }
}

// Kinds 0 to 3 make a centre animation at once and trail animations as the
// wave goes; kinds 4 and 5 only the wave front.
TEST_F(ExplosionRingTest, KindsFourAndFiveMakeNoCentreOrTrailAnimation)
{
    std::srand(7);
    for (uint8_t kind = 0; kind <= Ring::LAST_KIND; ++kind) {
        SCOPED_TRACE(int(kind));
        for (CGameMovingAnimation* pObject : Registered<CGameMovingAnimation>())
            pObject->RemoveFromArea();
        Ring* pRing = NewRing(kind, {240, 180}, 120, 4);
        ASSERT_NE(pRing, nullptr);
        const bool bTrail = kind <= 3;
        EXPECT_EQ(TrailAndWaveCounts().first, bTrail ? 1u : 0u);
        const int32_t id = pRing->GetId();
        for (int32_t tick = 0; tick < 40 && IsRegistered(id); ++tick)
            pRing->Update();
        EXPECT_FALSE(IsRegistered(id));
        const auto [nTrail, nWave] = TrailAndWaveCounts();
        EXPECT_GT(nWave, 0u);
        if (bTrail)
            EXPECT_GT(nTrail, 1u);
        else
            EXPECT_EQ(nTrail, 0u);
    }
}

// Points that share a grid cell in a tick make one wave animation between
// them; the others wait, and the ring ends once every live point has made
// its animation.
TEST_F(ExplosionRingTest, PointsSharingAGridCellMakeOneWaveAnimationThatTick)
{
    Ring* pRing = NewRing(4, {240, 180}, 60, 1);
    ASSERT_NE(pRing, nullptr);
    const int32_t id = pRing->GetId();
    size_t nLive = 0;
    for (int32_t i = 0; i < pRing->m_wave.Count(); ++i)
        nLive += pRing->m_wave.states[i] != Ring::POINT_DEAD;

    pRing->Update();
    const size_t nCells = GridCellsOfLivePoints(*pRing).size();
    ASSERT_LT(nCells, nLive);   // the first tick crowds the points together
    size_t nMade = 0;
    for (int32_t i = 0; i < pRing->m_wave.Count(); ++i)
        nMade += pRing->m_wave.states[i] == Ring::POINT_MADE;
    EXPECT_EQ(nMade, nCells);
    EXPECT_EQ(TrailAndWaveCounts().second, nCells);

    int32_t nTicks = 1;
    while (IsRegistered(id) && nTicks < 100) {
        pRing->Update();
        ++nTicks;
    }
    EXPECT_LT(nTicks, 60);   // ended before its life, all points made
    EXPECT_EQ(TrailAndWaveCounts().second, nLive);
}

// The wall in column 30 (x 480..495) stands 40 pixels right of the centre.
TEST_F(ExplosionRingTest, WallRulesBounceStopOrHoldThePoints)
{
    const POINT centre = {440, 180};
    struct Case {
        uint8_t wallRule;
    } cases[] = {{0}, {1}, {2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.wallRule));
        Ring* pRing = NewRing(4, centre, 100, 10, c.wallRule);
        ASSERT_NE(pRing, nullptr);
        const int32_t block = pRing->m_wave.firstCount + pRing->m_wave.secondCount;
        const int32_t right = pRing->m_wave.firstCount;   // the point running straight right
        const int32_t id = pRing->GetId();
        for (int32_t tick = 0; tick < 5 && IsRegistered(id); ++tick)
            pRing->Update();
        ASSERT_TRUE(IsRegistered(id));
        const Ring::CWavePoint& p = pRing->m_wave.points[right];
        switch (c.wallRule) {
        case 0:   // turned back at x 480
            EXPECT_EQ(p.velocityX, -10240);
            EXPECT_LT(p.offsetX >> 10, 40);
            break;
        case 1:   // stopped
            EXPECT_EQ(pRing->m_wave.states[right], Ring::POINT_DEAD);
            break;
        default:   // runs on inside the wall
            EXPECT_EQ(p.velocityX, 10240);
            EXPECT_EQ(p.offsetX >> 10, 50);
            break;
        }
        // The point running left meets no wall.
        EXPECT_EQ(pRing->m_wave.points[2 * block + right].velocityX, -10240);
        EXPECT_EQ(pRing->m_wave.points[2 * block + right].offsetX >> 10, -50);
        pRing->RemoveFromArea();
    }
}

TEST_F(ExplosionRingTest, ARefusedRegistrationAnswersNullAndLeavesNothing)
{
    FillRegistry();
    const size_t nBefore = Registered<CGameObject>().size();
    EXPECT_EQ(Ring::Create(0, kColors, m_area, {100, 100}, 100, 10, 0, 0), nullptr);
    EXPECT_EQ(Registered<CGameObject>().size(), nBefore);
}

// A point moves at most life - 1 times (the update ends when the ring
// removes itself), at most radius - 1 pixels, and so stays inside the grid
// of 2g + 1 cells whatever the radius and speed.
TEST(ExplosionRingGrid, NoWavePointLeavesTheOccupancyGrid)
{
    for (int16_t radius = 1; radius <= 400; ++radius) {
        Ring::CWave wave;
        for (int speed = 1; speed <= 255; ++speed) {
            ASSERT_TRUE(Ring::BuildWave(radius, static_cast<uint8_t>(speed), wave));
            const int32_t g = Ring::GridHalfSizeOf(radius);
            const int32_t moves = Ring::LifeOf(radius, static_cast<uint8_t>(speed)) - 1;
            for (int32_t i = 0; i < wave.Count(); ++i) {
                Ring::CWavePoint p = wave.points[i];
                for (int32_t m = 0; m < moves; ++m) {
                    p.offsetX += p.velocityX;
                    p.offsetY += p.velocityY;
                }
                const POINT cell = Ring::GridCellOf(p, g);
                if (cell.x < 0 || cell.x > 2 * g || cell.y < 0 || cell.y > 2 * g)
                    FAIL() << "radius " << radius << " speed " << speed << " point " << i << " cell (" << cell.x
                           << ", " << cell.y << ") outside 0.." << 2 * g;
            }
        }
    }
}

// The same through the ring's own update, in open ground far from walls.
TEST_F(ExplosionRingTest, RingsRunToTheirEndInsideTheirGrid)
{
    for (int16_t radius : {1, 15, 16, 17, 31, 33, 100, 160}) {
        for (uint8_t speed : {1, 3, 16, 255}) {
            SCOPED_TRACE(testing::Message() << "radius " << radius << " speed " << int(speed));
            for (CGameMovingAnimation* pObject : Registered<CGameMovingAnimation>())
                pObject->RemoveFromArea();
            Ring* pRing = NewRing(5, {240, 180}, radius, speed);
            ASSERT_NE(pRing, nullptr);
            const int32_t id = pRing->GetId();
            const int32_t life = pRing->m_life;
            int32_t nTicks = 0;
            while (IsRegistered(id) && nTicks <= life) {
                pRing->Update();
                ++nTicks;
            }
            EXPECT_FALSE(IsRegistered(id));
            EXPECT_LE(nTicks, life);
        }
    }
}

// The burst image is drawn centred on the explosion's foot point while a
// cell someone sees holds it, from its first frame until its last, which is
// never drawn; kinds 4 and 5 start on the last frame and show nothing.
TEST_F(ExplosionRingTest, TheBurstImageIsDrawnAtTheCentreUntilItsLastFrame)
{
    dravektest::ImageMode mode(32, 320, 200);
    m_app->m_display.m_currentBitDepth = 32;
    m_app->m_display.SetCurrentDisplayMode(&mode);
    m_area->viewport.displayMode = &mode;
    m_area->visibility.Init(m_area);
    *m_area->visibility.CellAt(3, 2) |= 1;   // x 96..127, y 64..95 seen

    constexpr DWORD kBack = 0x123456;
    const auto drawnNear = [&](Ring& ring, POINT at) {
        mode.Fill(kBack);
        ring.Render(m_area, &mode, 0);
        int changed = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (mode.Pixel(x, y) != kBack) {
                    EXPECT_LE(std::abs(x - at.x), 4) << x << ", " << y;
                    EXPECT_LE(std::abs(y - at.y), 4) << x << ", " << y;
                    ++changed;
                }
        return changed;
    };

    Ring* pRing = NewRing(0, {110, 80}, 200, 1);
    ASSERT_NE(pRing, nullptr);
    ASSERT_NE(pRing->m_burstImage.GetResourceObject(), nullptr);
    EXPECT_EQ(drawnNear(*pRing, {110, 80}), 81);
    pRing->Update();
    EXPECT_EQ(pRing->m_burstImage.GetFrame(), 1);
    EXPECT_EQ(drawnNear(*pRing, {110, 80}), 81);
    pRing->Update();
    EXPECT_TRUE(pRing->m_burstImage.IsLastFrame(FALSE));
    EXPECT_EQ(drawnNear(*pRing, {110, 80}), 0);

    // A cell nobody sees shows nothing.
    Ring* pUnseen = NewRing(0, {200, 80}, 200, 1);
    ASSERT_NE(pUnseen, nullptr);
    EXPECT_EQ(drawnNear(*pUnseen, {200, 80}), 0);

    // Kinds 4 and 5 never show the image.
    for (uint8_t kind : {4, 5}) {
        Ring* pQuiet = NewRing(kind, {110, 80}, 200, 1);
        ASSERT_NE(pQuiet, nullptr);
        EXPECT_TRUE(pQuiet->m_burstImage.IsLastFrame(FALSE));
        EXPECT_EQ(drawnNear(*pQuiet, {110, 80}), 0) << int{kind};
    }
    m_area->visibility.Free();
    m_app->m_display.SetCurrentDisplayMode(nullptr);
}

} // namespace
