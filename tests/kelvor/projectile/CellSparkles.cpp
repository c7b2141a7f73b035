// The sparkle of cell particles: the spread of a directed burst's speeds,
// which particles bounce, when a particle ends, and that every particle is
// drawn with the first particle's frame.
#include "projectile/NewSpellEffects.h"

#include "kelvor/projectile/ProjectileHarness.h"

#include "crt/Crt.h"
#include "video/DkVidImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include <string>
#include <utility>
#include <vector>

namespace cellsparkletest {

// A cell of one sequence of two 6 x 6 frames, the first of palette index 2,
// the second of index 3, so that the frame shown can be told by its colour.
std::string TwoColourCell()
{
    fixtures::CellAnimWriter writer;
    writer.SetPalette({0x000000, 0x000000, projectiletest::kInk, 0x0000FF});
    const std::vector<uint8_t> first(36, 2), second(36, 3);
    const auto f0 = static_cast<uint16_t>(writer.AddFrame(6, 6, 3, 3, first, false));
    const auto f1 = static_cast<uint16_t>(writer.AddFrame(6, 6, 3, 3, second, false));
    writer.AddCycle({f0, f1});
    return writer.Bytes();
}

std::vector<CParticleCell*> Particles(CGameSparkleCells& sparkle)
{
    std::vector<CParticleCell*> found;
    for (POSITION pos = sparkle.m_cellParticles.GetHeadPosition(); pos != nullptr;)
        found.push_back(static_cast<CParticleCell*>(sparkle.m_cellParticles.GetNext(pos)));
    return found;
}

} // namespace cellsparkletest

using cellsparkletest::Particles;

class CellSparklesTest : public ProjectileTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"CSLONG.BAM", projectiletest::CellFile(std::vector<int>{30}, 4, 4)},
                {"CSSHORT.BAM", projectiletest::CellFile(std::vector<int>{3}, 4, 4)},
                {"CSTWO.BAM", cellsparkletest::TwoColourCell()}};
    }

    // A placed sparkle of the cell.
    CGameSparkleCells* Place(const char* cell, uint16_t mode, uint8_t count, int32_t bounceSwitch,
                             POINT at = {300, 300}, int32_t height = 20, POINT target = {0, 0})
    {
        auto* pSparkle = new CGameSparkleCells(CResourceName(cell), mode, 25, 1000, count, bounceSwitch);
        if ((mode & CGameSparkle::ModeDirected) != 0)
            pSparkle->SetTarget(target.x, target.y);
        pSparkle->AddToArea(m_pArea, at, height, CGameObject::LIST_FRONT);
        return pSparkle;
    }
};

// A directed burst throws one jet: each speed component c is drawn between
// c - c/4 and c + c/4, a component of 0 stays 0. The jets bounce with their
// vertical speed when the switch is on.
TEST_F(CellSparklesTest, ADirectedBurstSpreadsItsJetByAQuarter)
{
    struct Case {
        POINT target;    // relative to the sparkle
        int32_t minX, maxX, minY, maxY;
    } cases[] = {
        {{10, 10}, 750, 1250, 0, 0},          // the jet (1000, 0)
        {{-10, 0}, -875, -525, 525, 875},     // the jet (-700, 700)
        {{0, 10}, 525, 875, 525, 875},        // the jet (700, 700)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.x * 100 + c.target.y);
        crt::srand(7);
        CGameSparkleCells* pSparkle =
            Place("CSLONG", CGameSparkle::ModeDirected, 60, 1, {300, 300}, 20, {300 + c.target.x, 300 + c.target.y});
        const std::vector<CParticleCell*> particles = Particles(*pSparkle);
        ASSERT_EQ(particles.size(), 60u);
        int32_t lowX = INT32_MAX, highX = INT32_MIN;
        for (CParticleCell* p : particles) {
            EXPECT_GE(p->velX, c.minX);
            EXPECT_LE(p->velX, c.maxX);
            EXPECT_GE(p->velY, c.minY);
            EXPECT_LE(p->velY, c.maxY);
            EXPECT_GE(p->velZ, 500);
            EXPECT_LE(p->velZ, 1500);
            EXPECT_EQ(p->bounce, p->velZ);
            lowX = std::min(lowX, p->velX);
            highX = std::max(highX, p->velX);
        }
        // The speeds are spread, not all the jet's own.
        EXPECT_LT(lowX, highX);
    }
}

// Placed and ring particles start without vertical speed, so even with the
// bounce switch on they never bounce.
TEST_F(CellSparklesTest, OnlyJetsBounce)
{
    CGameSparkleCells* pShower = Place("CSLONG", CGameSparkle::ModeShower, 5, 1);
    CGameSparkleCells* pRing = Place("CSLONG", CGameSparkle::ModeRing, 5, 1);
    EXPECT_EQ(Particles(*pShower).size(), 5u);
    ASSERT_EQ(Particles(*pRing).size(), 5u);
    pRing->Update();
    ASSERT_EQ(Particles(*pRing).size(), 10u);
    EXPECT_EQ(pRing->m_burstsDone, 1u);
    for (CGameSparkleCells* pSparkle : {pShower, pRing})
        for (CParticleCell* p : Particles(*pSparkle))
            EXPECT_EQ(p->bounce, 0);
    DWORD strRef = 0;
    EXPECT_TRUE(pRing->CanSaveGame(strRef));
    EXPECT_EQ(strRef, static_cast<DWORD>(-1));
}

// A particle ends when it lands without bounce left or when its animation
// reaches its last frame; a bounce of 1 throws it up once and then shrinks
// below 0, so the next landing ends it. The sparkle goes with its last one.
TEST_F(CellSparklesTest, AParticleEndsOnLandingOrAtItsLastFrame)
{
    struct Case {
        const char* cell;
        int32_t height;
        int32_t bounce;
        int updates;    // until the sparkle is gone
    } cases[] = {{"CSLONG", 0, 0, 1}, {"CSLONG", 0, 1, 2}, {"CSSHORT", 100, 0, 2}, {"CSLONG", 100, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cell) + " " + std::to_string(c.bounce));
        CGameSparkleCells* pSparkle = Place(c.cell, CGameSparkle::ModeShower, 1, 0, {300, 300}, c.height);
        const int32_t id = pSparkle->m_id;
        CParticleCell* p = Particles(*pSparkle).front();
        p->bounce = c.bounce;
        int gone = -1;
        for (int n = 1; n <= 5 && gone < 0; ++n) {
            pSparkle->Update();
            if (!Registered(id))
                gone = n;
            else if (c.bounce == 1 && n == 1)
                EXPECT_EQ(p->bounce, -9);
        }
        EXPECT_EQ(gone, c.updates);
    }
}

// Every particle is drawn with the first particle's image at its frame,
// whatever frame its own image shows.
TEST_F(CellSparklesTest, EveryParticleShowsTheFirstParticlesFrame)
{
    UseImageMode(32, {0, 0}, 400, 400);
    CGameSparkleCells* pSparkle = Place("CSTWO", CGameSparkle::ModeShower, 2, 0);
    std::vector<CParticleCell*> particles = Particles(*pSparkle);
    ASSERT_EQ(particles.size(), 2u);
    const POINT at[2] = {{100, 100}, {250, 100}};
    for (int i = 0; i < 2; ++i) {
        // Plain images, so that a drawn pixel is the frame's own colour.
        particles[i]->SetCell(CResourceName("CSTWO"), 0);
        particles[i]->SetPosition(at[i].x << 10, at[i].y << 10, 0);
    }
    particles[1]->cell->SetFrame(0);

    particles[0]->cell->SetFrame(1);
    pSparkle->Render(m_pArea, m_mode.get(), 0);
    const DWORD second = ScreenPixel(at[0].x, at[0].y);
    EXPECT_EQ(ScreenPixel(at[1].x, at[1].y), second);

    particles[0]->cell->SetFrame(0);
    pSparkle->Render(m_pArea, m_mode.get(), 0);
    const DWORD first = ScreenPixel(at[0].x, at[0].y);
    EXPECT_NE(first, second);
    EXPECT_EQ(ScreenPixel(at[1].x, at[1].y), first);
}
