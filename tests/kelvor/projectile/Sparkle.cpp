// Sparkle emitters: their colour sets, height bands, the shower, the ring and
// the directed jets, how they end, and whether they keep the game from being
// saved.
#include "projectile/CParticle.h"

#include "kelvor/area/AreaGameTest.h"

#include "crt/Crt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sparkleemittest {

// Row r, column i holds RGB(r, i, 9); row 11's third cell does not parse.
std::string ColourTable()
{
    // The first line after the version is the table's default value, so a missing cell would read
    // as black too. The labels R0 to R11 take no part in the colours.
    std::string s = "2DA V1.0\nRGB(0,0,0)\n  C0 C1 C2 C3 C4\n";
    for (int r = 0; r < 12; ++r) {
        s += "R" + std::to_string(r);
        for (int i = 0; i < 5; ++i)
            s += (r == 11 && i == 2) ? std::string(" GREY") : " RGB(" + std::to_string(r) + "," + std::to_string(i) + ",9)";
        s += "\n";
    }
    return s;
}

COLORREF Rgb(uint32_t r, uint32_t g, uint32_t b)
{
    // Red sits in the low byte. The channels are not masked, so an argument above 255 would spill
    // into the next one.
    return r | g << 8 | b << 16;
}

// The pointers lead into the emitter's own particles: writing through them changes the live
// sparkle, and they must not be used once it is gone.
std::vector<CParticle*> Sparks(CGameSparkle& sparkle)
{
    std::vector<CParticle*> out;
    for (CParticle& p : sparkle.m_particles)
        out.push_back(&p);
    return out;
}

} // namespace sparkleemittest

class SparkleEmitterTest : public AreaGameTest {
protected:
    void SetUp() override
    {
        AreaGameTest::SetUp();
        // The table has to be in place before a test constructs a sparkle, because the colours can
        // already be read from m_colours right after construction.
        Game().m_ruleTables.SPRKLCLR.Parse(CString(sparkleemittest::ColourTable().c_str()));
        crt::srand(11);
    }
    // Any lookup result other than kDone counts as gone. The share taken by a successful lookup is
    // released at once, so that the check leaves no hold on the object.
    bool Registered(int32_t id)
    {
        CGameObject* pObject = nullptr;
        if (Game().m_objectRegistry.GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            return false;
        Game().m_objectRegistry.ReleaseShareFast(id);
        return true;
    }
};

using sparkleemittest::Rgb;
using sparkleemittest::Sparks;

TEST_F(SparkleEmitterTest, ColourSetsReadTheirRowsAndUnknownOnesAreBlack)
{
    // The set number is not the row number: set 1 reads row 5 and set 2 row 0. As red holds the
    // row and green the column, a mismatch shows which cell was read instead.
    struct Case {
        uint16_t set;
        uint32_t row;
    } cases[] = {{1, 5}, {2, 0}, {5, 8}, {8, 9}, {11, 10}};
    for (const Case& c : cases) {
        CGameSparkle sparkle(c.set, CGameSparkle::ModeShower, 25, 15, 1000, 10, 10);
        for (uint32_t i = 0; i < 5; ++i)
            EXPECT_EQ(sparkle.m_colours[i], Rgb(c.row, i, 9)) << c.set << " colour " << i;
    }
    // The unparsable cell is black, its neighbours read.
    CGameSparkle twelve(12, CGameSparkle::ModeShower, 25, 15, 1000, 10, 10);
    EXPECT_EQ(twelve.m_colours[1], Rgb(11, 1, 9));
    EXPECT_EQ(twelve.m_colours[2], 0u);
    // Sets the table has no row for give five black colours.
    for (uint16_t set : {0, 13, 0xFFFF}) {
        CGameSparkle other(set, CGameSparkle::ModeShower, 25, 15, 1000, 10, 10);
        for (COLORREF c : other.m_colours)
            EXPECT_EQ(c, 0u) << set;
    }
}

TEST_F(SparkleEmitterTest, ThresholdsKeepTheirLowByteAndSparksBrightenInTheirBand)
{
    CGameSparkle sparkle(1, CGameSparkle::ModeShower, 25, 15, 1000, 10, 10);
    // At this height the first threshold no longer fits a byte: 297 - 256 leaves 41, which puts it
    // below the other three.
    sparkle.SetHeightThresholds(300);
    EXPECT_EQ(std::vector<int>(sparkle.m_heightThresholds, sparkle.m_heightThresholds + 4),
              (std::vector<int>{41, 255, 225, 164}));

    // Placed at height 20: bands below 19, 17, 15 and 10 pixels.
    auto* pSparkle = new CGameSparkle(1, CGameSparkle::ModeShower, 25, 1, 1000, 10, 10);
    // Replaced after construction, which fills the colours from the table. Only entries 3 and 4
    // are needed, for the two bands visited below.
    pSparkle->m_colours[3] = Rgb(100, 200, 30);
    pSparkle->m_colours[4] = Rgb(1, 2, 3);
    pSparkle->AddToArea(m_area, {200, 150}, 20, CGameObject::LIST_FRONT);
    EXPECT_EQ(std::vector<int>(pSparkle->m_heightThresholds, pSparkle->m_heightThresholds + 4),
              (std::vector<int>{19, 17, 15, 10}));
    CParticle* p = Sparks(*pSparkle).at(0);
    // Positions are fixed point with 10 fractional bits, so 20 pixels are stored as 20480 and a
    // shift right by 10 gives pixels again.
    EXPECT_EQ(p->posZ, 20 * 1024);
    const uint32_t before = p->pixel32;
    pSparkle->Update(); // still at 20 pixels when tested: no band, colour kept
    EXPECT_EQ(p->pixel32, before);
    p->posZ = 13 * 1024; // band 3, brightness step (13 & 3) + 1 = 2
    p->velZ = 0;
    pSparkle->Update();
    CParticle expected;
    // Colour 3 times the step of 2: 100 becomes 200, 30 becomes 60, and green would be 400 but
    // stops at 255.
    expected.SetColor(Rgb(200, 255, 60));
    EXPECT_EQ(p->pixel32, expected.pixel32);
    p->posZ = 10 * 1024; // band 4 starts below 10: still band 3
    pSparkle->Update();
    expected.SetColor(Rgb(255, 255, 90)); // step (10 & 3) + 1 = 3
    EXPECT_EQ(p->pixel32, expected.pixel32);
    p->posZ = 5 * 1024;
    pSparkle->Update();
    // 5 is below the last threshold of 10, so colour 4 applies, with step (5 & 3) + 1 = 2.
    expected.SetColor(Rgb(2, 4, 6));
    EXPECT_EQ(p->pixel32, expected.pixel32);
}

TEST_F(SparkleEmitterTest, AShowerPlacedOnTheGroundIsGoneAfterOneUpdate)
{
    auto* pSparkle = new CGameSparkle(3, CGameSparkle::ModeShower, 25, 15, 1000, 10, 10);
    pSparkle->AddToArea(m_area, {200, 150}, 0, CGameObject::LIST_FRONT);
    // The id is copied first because the sparkle may not be read after the update that ends it.
    const int32_t id = pSparkle->m_id;
    ASSERT_TRUE(Registered(id));
    const auto sparks = Sparks(*pSparkle);
    ASSERT_EQ(sparks.size(), 15u);
    // The spawn box: columns 195..204, rows 145..154 as ground y; alternate
    // sideways drift; each spark falls 10 faster than the one before.
    for (size_t i = 0; i < sparks.size(); ++i) {
        EXPECT_GE(sparks[i]->posX >> 10, 195);
        EXPECT_LE(sparks[i]->posX >> 10, 204);
        // Stored y is ground y times 4/3 in whole numbers, so rows 145 to 154 become 193 to 205.
        EXPECT_GE(sparks[i]->posY >> 10, (145 * 4) / 3);
        EXPECT_LE(sparks[i]->posY >> 10, (154 * 4) / 3);
        EXPECT_EQ(sparks[i]->velX, i % 2 == 0 ? 4 : -4);
        EXPECT_EQ(sparks[i]->gravity, 50 + 10 * static_cast<int32_t>(i));
    }
    EXPECT_EQ(pSparkle->m_drawRect.right, 204);
    pSparkle->Update();
    EXPECT_FALSE(Registered(id));
}

TEST_F(SparkleEmitterTest, ARingMakesOneBurstMoreThanItsCountAndWalksEightPoints)
{
    auto* pSparkle = new CGameSparkle(1, CGameSparkle::ModeRing, 25, 15, 1000, 10, 10);
    pSparkle->AddToArea(m_area, {300, 240}, 200, CGameObject::LIST_FRONT);
    const int32_t id = pSparkle->m_id;
    // Placing already makes a burst, before any update. Each update then adds one more, so nine
    // updates give 10 * 15 = 150 sparks, and update n owns the indices from 15 * n on.
    EXPECT_EQ(static_cast<int>(pSparkle->m_particles.size()), 15);
    // The spawn box of the ring's first point: columns 311..320.
    auto inFirstBox = [](const CParticle* p) { return (p->posX >> 10) >= 311 && (p->posX >> 10) <= 320; };
    for (int tick = 1; tick <= 9; ++tick)
        pSparkle->Update();
    auto sparks = Sparks(*pSparkle);
    ASSERT_EQ(sparks.size(), 150u);
    // These are the sparks of update 9. With eight points on the ring, it is back at the point
    // update 1 used. The gravity steps start again at 50 in each burst.
    for (size_t i = 135; i < 150; ++i) {
        EXPECT_TRUE(inFirstBox(sparks[i])) << (sparks[i]->posX >> 10);
        EXPECT_EQ(sparks[i]->gravity, 50 + 10 * static_cast<int32_t>(i - 135));
    }
    // The second tick's burst came from the second point (10, 10).
    for (size_t i = 30; i < 45; ++i)
        EXPECT_GE(sparks[i]->posY, ((245 * 4) / 3 - 1) << 10);
    for (int tick = 10; tick <= 30; ++tick)
        pSparkle->Update();
    // The burst made on placing is not counted here, hence 25 done but 26 * 15 sparks. Updates 26
    // to 30 add none, and no spark has landed yet.
    EXPECT_EQ(pSparkle->m_burstsDone, 25u);
    EXPECT_EQ(static_cast<int>(pSparkle->m_particles.size()), 26 * 15);
    // It ends by itself once every spark has landed.
    for (int tick = 0; tick < 400 && Registered(id); ++tick)
        pSparkle->Update();
    EXPECT_FALSE(Registered(id));
}

TEST_F(SparkleEmitterTest, DirectedJetsFollowTheDirectionOfTheTarget)
{
    // Directions run from 0 for straight down through 4 left and 8 up to 12 right, with diagonals
    // between. A shallow slope such as 100, 30 counts as plain right, and no offset at all also
    // gives 12.
    struct Case {
        int32_t dx, dy, direction;
    } cases[] = {{0, 5, 0},   {0, -5, 8},   {5, 0, 12},   {-5, 0, 4},   {0, 0, 12},   {5, 5, 14},
                 {-5, 5, 2},  {5, -5, 10},  {-5, -5, 6},  {100, 30, 12}, {10, 100, 0}, {-10, -100, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(CGameSparkle::DirectionTowards(c.dx, c.dy), c.direction) << c.dx << "," << c.dy;

    auto* pSparkle = new CGameSparkle(1, CGameSparkle::ModeDirected, 25, 2, 1000, 10, 10);
    // The target must be set before placing, since that is when the sparks get their velocities.
    pSparkle->SetTarget(300, 400); // straight below
    pSparkle->AddToArea(m_area, {300, 240}, 30, CGameObject::LIST_FRONT);
    const auto sparks = Sparks(*pSparkle);
    ASSERT_EQ(sparks.size(), 6u);
    // The offset 0, 160 gives direction 0, so the middle jet goes straight down, flanked by the
    // diagonals 14 and 2. Each jet gets the full count of 2, making 6 sparks, and i / 2 picks the
    // jet.
    const POINT jets[3] = {{700, 700}, {0, 1000}, {-700, 700}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(sparks[i]->velX, jets[i / 2].x) << i;
        EXPECT_EQ(sparks[i]->velY, jets[i / 2].y) << i;
        EXPECT_EQ(sparks[i]->velZ, 1000);
        EXPECT_EQ(sparks[i]->gravity, 50 + 10 * static_cast<int32_t>(i % 2));
        EXPECT_EQ(sparks[i]->pixel32, sparks[0]->pixel32);
    }
    EXPECT_EQ(pSparkle->m_drawRect.top, 240 - 30 - 50);
    // Directed sparks keep their course: no sideways flips.
    pSparkle->Update();
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(sparks[i]->velX, jets[i / 2].x);
}

TEST_F(SparkleEmitterTest, EmptySpreadsAndCountsStillMakeOneSpark)
{
    // The sparkle effect may pass a frame box of 0 by 0.
    auto* pSparkle = new CGameSparkle(99, CGameSparkle::ModeRing, 2, 0, 1000, 0, 0);
    pSparkle->AddToArea(m_area, {50, 60}, 40, CGameObject::LIST_BACK);
    EXPECT_EQ(static_cast<int>(pSparkle->m_particles.size()), 1);
    pSparkle->Update();
    EXPECT_EQ(static_cast<int>(pSparkle->m_particles.size()), 2);
}

TEST_F(SparkleEmitterTest, OnlyThePlainSparkleKeepsTheGameFromBeingSaved)
{
    CGameSparkle plain(1, CGameSparkle::ModeShower, 25, 15, 1000, 10, 10);
    CGameSparkleVariant variant(3, 1, 200, 30, 1000, 10, 10);
    // Both calls write to the same variable, so the second check also proves that a permitted save
    // overwrites the 34597 left by the refusal.
    DWORD ref = 0;
    EXPECT_FALSE(plain.CanSaveGame(ref));
    EXPECT_EQ(ref, 34597u);
    EXPECT_TRUE(variant.CanSaveGame(ref));
    EXPECT_EQ(ref, static_cast<DWORD>(-1));
    // The variant takes its burst count and spark count as third and fourth arguments, with no
    // mode before them.
    EXPECT_EQ(variant.m_burstCount, 200);
    EXPECT_EQ(variant.m_count, 30);
}
