// Particles: their motion, landing and lifetime, the velocity setters, the
// colour in the display's pixel formats, and the three drawing modes with
// their trails and clipping at every depth.
#include "projectile/CParticle.h"

#include "app/CKelvorDravek.h"
#include "crt/Crt.h"
#include "frame/Dravek.h"

#include "dravek/TestDisplayMode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace particletest {

// A locked-memory stand-in: w x h pixels of the given depth, pitch padded so
// that a row-length mistake shows.
struct Buffer {
    Buffer(int depth, int w, int h) : bytes(depth / 8), width(w), height(h), pitch(w * (depth / 8) + 8)
    {
        data.assign(static_cast<size_t>(pitch) * h, 0);
    }
    uint32_t At(int x, int y) const
    {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<uint32_t>(data[static_cast<size_t>(y) * pitch + x * bytes + i]) << (8 * i);
        return v;
    }
    int Count() const
    {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                n += At(x, y) != 0;
        return n;
    }
    int bytes, width, height, pitch;
    std::vector<uint8_t> data;
};

class ParticleDrawTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { m_app->m_display.SetCurrentDisplayMode(&m_mode); }
    void TearDown() override { m_app->m_display.SetCurrentDisplayMode(nullptr); }

    std::unique_ptr<CKelvorDravek> m_app = std::make_unique<CKelvorDravek>();
    dravektest::TestDisplayMode m_mode{GetParam()};
};

// A particle at area pixel (x, row) on the ground, white.
CParticle At(int32_t x, int32_t row)
{
    CParticle p(x << 10, (row * 4096 + 2) / 3, 0, 0, 0, 0, 0xFFFFFF, 0, 1024, 0);
    return p;
}

} // namespace particletest

using particletest::Buffer;
using particletest::ParticleDrawTest;

TEST(Particle, FallsAndLandsWithoutMovingOnTheLandingTick)
{
    CParticle p(0, 0, 10240, 1024, 0, 0, 0x123456, 0, 1024, 0);
    std::vector<int32_t> results, xs;
    for (int i = 0; i < 4; ++i) {
        results.push_back(p.Update());
        xs.push_back(p.posX);
    }
    EXPECT_EQ(results, (std::vector<int32_t>{0, 0, 0, 2}));
    EXPECT_EQ(xs, (std::vector<int32_t>{1024, 2048, 3072, 3072}));
    EXPECT_EQ(p.GetAge(), 3);
    EXPECT_EQ(p.posZ, 0);
    EXPECT_EQ(p.velZ, -3072); // the landing tick leaves the vertical step alone

    // Constant fall: the height drops by the gravity, the step is not kept,
    // and landing exactly on 0 leaves x, y and dheight as they were.
    CParticle q(0, 0, 2048, 10, 20, 777, 0, 2, 1024, CParticle::FlagConstantFall);
    EXPECT_EQ(q.Update(), 0);
    EXPECT_EQ(q.posZ, 1024);
    EXPECT_EQ(q.velZ, 0);
    q.velZ = 555;
    EXPECT_EQ(q.Update(), 1); // lands, lingers for its trail
    EXPECT_EQ(q.posX, 10);
    EXPECT_EQ(q.posY, 20);
    EXPECT_EQ(q.velZ, 555);
    EXPECT_EQ(q.GetTrailLength(), 1);
    EXPECT_EQ(q.Update(), 1);
    EXPECT_EQ(q.GetTrailLength(), 0);
    EXPECT_EQ(q.Update(), 2);
}

TEST(Particle, LifetimeEndsItEvenInMidAir)
{
    CParticle p(0, 0, 100 * 1024, 0, 0, 0, 0, 0, 0, 0);
    p.SetLifetime(0);
    EXPECT_EQ(p.Update(), 2);
    p.SetLifetime(2);
    EXPECT_EQ(p.Update(), 0);
    EXPECT_EQ(p.Update(), 0);
    EXPECT_EQ(p.Update(), 2);
    EXPECT_EQ(p.posZ, 100 * 1024);
}

TEST(Particle, DefaultsCopiesAndSetters)
{
    CParticle p;
    EXPECT_EQ(p.posZ, -1);
    EXPECT_FALSE(p.IsActive());
    EXPECT_EQ(p.gravity, 1024);
    EXPECT_EQ(p.flags, CParticle::FlagDefault);
    EXPECT_EQ(p.GetLifetime(), 0x7FFFFFFF);

    p.SetVelocity(0, 100, 0);
    EXPECT_EQ(p.velY, 75);
    p.SetVelocity(8, -100, 3);
    EXPECT_EQ(p.velY, -75); // arithmetic shift
    const int32_t v[3] = {0, 100, 0};
    p.SetVelocityVector(v);
    EXPECT_EQ(p.GetVelocity()[1], 100);

    const int32_t pos[3] = {5, 6, 7};
    p.SetPositionVector(pos);
    p.Move(1, 1, 1);
    EXPECT_EQ(p.GetPosition()[0], 6);
    EXPECT_EQ(p.GetPosition()[2], 8);
    EXPECT_TRUE(p.IsActive());
    p.SetFlags(1);
    p.ClearFlags(2);
    EXPECT_EQ(p.flags, 1);

    p.SetSplashed();
    p.SetDelay(9);
    const CParticle copy(p);
    EXPECT_EQ(copy.IsSplashed(), 0);
    EXPECT_EQ(copy.GetDelay(), 9);
    EXPECT_EQ(copy.flags, 1);
    EXPECT_EQ(copy.GetVelocity()[1], 100);
}

TEST(Particle, ColourFollowsTheCurrentPixelFormat)
{
    auto app = std::make_unique<CKelvorDravek>();
    dravektest::TestDisplayMode mode16(16), mode32(32);
    app->m_display.SetCurrentDisplayMode(&mode16);
    CParticle p;
    p.SetColor(0x0000FF); // red
    EXPECT_EQ(p.pixel16, 0xF800);
    EXPECT_EQ(p.pixel32, 0xFFu << 11);
    app->m_display.SetCurrentDisplayMode(&mode32);
    // A colour set before the change keeps its old pixels.
    EXPECT_EQ(p.pixel16, 0xF800);
    p.SetColor(0x804020);
    EXPECT_EQ(p.pixel32, 0x204080u);
    CParticle other;
    other.CopyColor(p);
    EXPECT_EQ(other.pixel32, 0x204080u);
    app->m_display.SetCurrentDisplayMode(nullptr);
}

TEST_P(ParticleDrawTest, DotsAreClippedToTheRectangleAndTrailsRunTheMotionBack)
{
    const int depth = GetParam();
    const RECT rect = {100, 200, 120, 210}; // 20 x 10
    CParticle white = particletest::At(0, 0);
    const uint32_t pixel = depth == 16 ? white.pixel16 : (white.pixel32 & (depth == 24 ? 0xFFFFFFu : ~0u));
    ASSERT_NE(pixel, 0u);
    struct Case {
        int32_t x, row;
        bool drawn;
    } cases[] = {{100, 200, true}, {119, 209, true}, {120, 205, false}, {110, 210, false}, {99, 205, false},
                 {110, 199, false}};
    for (const Case& c : cases) {
        Buffer buf(depth, 20, 10);
        CParticle p = particletest::At(c.x, c.row);
        p.Render(buf.data.data(), buf.pitch, rect, CParticle::ModePoint, 5);
        EXPECT_EQ(buf.Count(), c.drawn ? 1 : 0) << c.x << "," << c.row;
        if (c.drawn)
            EXPECT_EQ(buf.At(c.x - 100, c.row - 200), pixel);
    }

    // Trail 3, age 10: four positions, stepping back by the velocity and a
    // vertical step that grows by 1024 each step back (0, then 1024, 2048:
    // the older positions lie below the ground, one and then two rows more).
    Buffer buf(depth, 20, 10);
    CParticle p = particletest::At(110, 201);
    p.velX = 2048;
    p.SetTrailLength(3);
    p.SetAge(10);
    p.Render(buf.data.data(), buf.pitch, rect, CParticle::ModePoint, 5);
    EXPECT_EQ(buf.Count(), 4);
    EXPECT_EQ(buf.At(10, 1), pixel);
    EXPECT_EQ(buf.At(8, 1), pixel);
    EXPECT_EQ(buf.At(6, 2), pixel);
    EXPECT_EQ(buf.At(4, 4), pixel);
    // A new particle (age 0) shows one position only.
    Buffer one(depth, 20, 10);
    p.SetAge(0);
    p.Render(one.data.data(), one.pitch, rect, CParticle::ModePoint, 5);
    EXPECT_EQ(one.Count(), 1);

    // Height lifts the dot: ground row 205 less 3 pixels.
    Buffer lifted(depth, 20, 10);
    CParticle high = particletest::At(110, 205);
    high.posZ = 3 * 1024;
    high.Render(lifted.data.data(), lifted.pitch, rect, CParticle::ModePoint, 5);
    EXPECT_EQ(lifted.At(10, 2), pixel);
}

TEST_P(ParticleDrawTest, PlusDotsBySizeAndLines)
{
    const int depth = GetParam();
    const RECT rect = {0, 0, 20, 10};
    // The pixels each size adds: 1 centre, 2 above, 3 left, 4 right, 5 below.
    const int expected[] = {1, 2, 3, 4, 5};
    for (int size = 1; size <= 5; ++size) {
        Buffer buf(depth, 20, 10);
        CParticle p = particletest::At(5, 5);
        p.Render(buf.data.data(), buf.pitch, rect, CParticle::ModePlus, size);
        EXPECT_EQ(buf.Count(), expected[size - 1]) << size;
        EXPECT_NE(buf.At(5, 5), 0u);
        EXPECT_EQ(buf.At(5, 6) != 0, size >= 5);
        EXPECT_EQ(buf.At(6, 5) != 0, size >= 4);
        EXPECT_EQ(buf.At(4, 5) != 0, size >= 3);
        EXPECT_EQ(buf.At(5, 4) != 0, size >= 2);
    }
    // In the corner the dot is clipped pixel by pixel.
    Buffer corner(depth, 20, 10);
    CParticle c = particletest::At(19, 9);
    c.Render(corner.data.data(), corner.pitch, rect, CParticle::ModePlus, 5);
    EXPECT_EQ(corner.Count(), 3);

    // Mode 0: one segment from a step back to the position, in area
    // coordinates relative to the rectangle's corner.
    const RECT moved = {100, 200, 120, 210};
    Buffer line(depth, 20, 10);
    CParticle s = particletest::At(110, 203);
    s.velX = 5 * 1024;
    s.Render(line.data.data(), line.pitch, moved, CParticle::ModeStreak, 1);
    for (int x = 5; x <= 10; ++x)
        EXPECT_NE(line.At(x, 3), 0u) << x;
    EXPECT_EQ(line.Count(), 6);
    // A line past the right edge stops at the rectangle's last column and
    // writes nothing beyond the buffer's row.
    Buffer clipped(depth, 20, 10);
    CParticle e = particletest::At(125, 203);
    e.velX = 10 * 1024;
    e.Render(clipped.data.data(), clipped.pitch, moved, CParticle::ModeStreak, 1);
    EXPECT_EQ(clipped.Count(), 5); // columns 15..19
    for (size_t i = static_cast<size_t>(20 * clipped.bytes); i < static_cast<size_t>(clipped.pitch); ++i)
        EXPECT_EQ(clipped.data[3 * static_cast<size_t>(clipped.pitch) + i], 0) << i;

    // Unknown modes draw nothing.
    Buffer none(depth, 20, 10);
    s.Render(none.data.data(), none.pitch, moved, 3, 5);
    EXPECT_EQ(none.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, ParticleDrawTest, ::testing::Values(16, 24, 32));

TEST(Particle, NothingIsDrawnAtEightBits)
{
    auto app = std::make_unique<CKelvorDravek>();
    dravektest::TestDisplayMode mode8(16);
    mode8.m_display.m_currentBitDepth = 8; // a palette screen
    ASSERT_EQ(mode8.GetBitDepth(), 8);
    app->m_display.SetCurrentDisplayMode(&mode8);
    Buffer buf(32, 20, 10);
    CParticle p = particletest::At(5, 5);
    p.pixel16 = 0xFFFF;
    p.pixel32 = 0xFFFFFFFF;
    for (int mode : {0, 1, 2})
        p.Render(buf.data.data(), buf.pitch, {0, 0, 20, 10}, mode, 5);
    EXPECT_EQ(buf.Count(), 0);
    app->m_display.SetCurrentDisplayMode(nullptr);
}

// The particles' random spreads draw from the frame's range function, which
// never goes more than 327 above its offset whatever the range.
TEST(Particle, RandomSpreadsNeverExceedThreeHundredTwentySeven)
{
    crt::srand(5);
    int32_t highest = 0;
    for (int i = 0; i < 100000; ++i) {
        const int32_t value = GetRandomInRange(12000, 0);
        ASSERT_GE(value, 0);
        highest = std::max(highest, value);
    }
    EXPECT_EQ(highest, 327);
}
