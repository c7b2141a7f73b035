// The drifting spell visual: its random sequence and the frame size it reads,
// its after-image count, re-entering at the opposite side of the view with
// the random numbers in their order, and stopping hidden at the edge.
#include "projectile/NewSpellEffects.h"

#include "kelvor/projectile/ProjectileHarness.h"

#include "area/Vantorix.h"
#include "crt/Crt.h"
#include "video/DkVidImage.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace driftvisualtest {

constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 10;
const POINT kViewOrigin = {400, 300};

} // namespace driftvisualtest

using driftvisualtest::kFrameHeight;
using driftvisualtest::kFrameWidth;

class DriftVisualTest : public ProjectileTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"DVONE.BAM", projectiletest::CellFile(1, 2, kFrameWidth, kFrameHeight)}};
    }
    void SetUp() override
    {
        ProjectileTest::SetUp();
        UseImageMode(32, driftvisualtest::kViewOrigin);
        m_view = m_pArea->viewport.GetWorldViewRect();
    }
    CSpellVisualDrift* Placed(POINT at, uint8_t maxImages = 4, int32_t rangeX = 0, int32_t rangeY = 0)
    {
        auto* pDrift = new CSpellVisualDrift(CResourceName("DVONE"), rangeX, rangeY, maxImages);
        if (!pDrift->Place(m_pArea, at.x, at.y, 0, CGameObject::LIST_FRONT))
            return nullptr;
        return pDrift;
    }
    RECT m_view = {};
};

// One sequence: every pick keeps it, and the frame size is read only when
// forced (at construction), so a changed field is not read again.
TEST_F(DriftVisualTest, ACellOfOneSequenceKeepsItAndReadsItsFrameSizeOnce)
{
    auto* pDrift = new CSpellVisualDrift(CResourceName("DVONE"), 0, 0, 4);
    EXPECT_EQ(pDrift->frameWidth, kFrameWidth);
    EXPECT_EQ(pDrift->frameHeight, kFrameHeight);
    EXPECT_EQ(pDrift->halfWidth, kFrameWidth / 2);
    EXPECT_EQ(pDrift->halfHeight, kFrameHeight / 2);
    // Built as a luminance-free after-image visual of its own settings.
    EXPECT_EQ(pDrift->playMode, 2);
    EXPECT_EQ(pDrift->levelBase, 50);
    EXPECT_EQ(pDrift->levelStep, 20);
    EXPECT_EQ(pDrift->spacingShift, 1);
    EXPECT_EQ(pDrift->reenter, 1);
    pDrift->frameWidth = 99;
    for (int i = 0; i < 5; ++i)
        pDrift->PickSequence(0);
    EXPECT_EQ(pDrift->m_pMainCell->GetSequence(), 0);
    EXPECT_EQ(pDrift->frameWidth, 99);
    pDrift->PickSequence(1);
    EXPECT_EQ(pDrift->frameWidth, kFrameWidth);
    delete pDrift;
}

// A cell without any sequence still draws the pick's number, and keeps
// sequence 0 rather than dividing by its count.
TEST_F(DriftVisualTest, ACellWithoutSequencesDrawsItsNumberAndKeepsSequenceZero)
{
    crt::srand(7);
    crt::rand();
    const int next = crt::rand();
    crt::srand(7);
    auto* pDrift = new CSpellVisualDrift(CResourceName("DVNONE"), 0, 0, 4);
    EXPECT_EQ(crt::rand(), next);
    EXPECT_EQ(pDrift->m_pMainCell->GetSequenceCount(), 0);
    EXPECT_EQ(pDrift->m_pMainCell->GetSequence(), 0);
    EXPECT_EQ(pDrift->frameWidth, 0);
    delete pDrift;
}

// Placing keeps the frame inside the area and starts the after-images there;
// moving adds one image an update up to the most, standing still takes one
// away an update down to the visual alone.
TEST_F(DriftVisualTest, MovingGrowsTheAfterImagesAndStandingStillShrinksThemToOne)
{
    CSpellVisualDrift* pDrift = Placed({2, 2});
    ASSERT_NE(pDrift, nullptr);
    EXPECT_EQ(pDrift->m_pos.x, kFrameWidth / 2);
    EXPECT_EQ(pDrift->m_pos.y, kFrameHeight / 2);
    EXPECT_EQ(pDrift->lastX, pDrift->m_pos.x);

    CSpellVisualDrift* pMover = Placed({m_view.left + 100, m_view.top + 100});
    ASSERT_NE(pMover, nullptr);
    pMover->velX = 3;
    pMover->velY = 1;
    // The first update sees it where it was placed.
    const std::vector<int> moving = {1, 2, 3, 4, 4};
    for (int expected : moving) {
        pMover->Update();
        EXPECT_EQ(pMover->imageCount, expected);
    }
    EXPECT_EQ(pMover->m_pos.x, m_view.left + 100 + 15);
    EXPECT_EQ(pMover->m_pos.y, m_view.top + 100 + 5);
    EXPECT_EQ(pMover->m_fixedPosition.x, pMover->m_pos.x << 10);
    EXPECT_EQ(pMover->m_fixedPosition.y, ((pMover->m_pos.y << 10) * 4) / 3);
    pMover->velX = 0;
    pMover->velY = 0;
    // The update after the last step still sees the step.
    for (int expected : {4, 3, 2, 1, 1}) {
        pMover->Update();
        EXPECT_EQ(pMover->imageCount, expected);
    }
    // Its own frame never advances.
    EXPECT_EQ(pMover->m_pMainCell->GetFrame(), 0);
}

// Leaving the view it picks a sequence (one number), then comes back in at
// the opposite side, further out by the random extra distance, at a random
// place across the view.
TEST_F(DriftVisualTest, LeavingTheViewItReentersAtTheOppositeSide)
{
    const int32_t vx = m_view.left;
    const int32_t vy = m_view.top;
    const int32_t vw = m_view.right - m_view.left;
    const int32_t vh = m_view.bottom - m_view.top;
    const int32_t hw = kFrameWidth / 2;
    const int32_t hh = kFrameHeight / 2;
    struct Case {
        const char* name;
        POINT at;
        POINT vel;
        int32_t range;
    };
    const Case cases[] = {
        {"right", {vx + vw + hw - 5, vy + 50}, {10, 0}, 40},
        {"left", {vx - hw + 5, vy + 50}, {-10, 0}, 0},
        {"up", {vx + 60, vy - hh + 3}, {0, -10}, 30},
        {"down", {vx + 60, vy + vh + hh - 3}, {0, 10}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSpellVisualDrift* pDrift = Placed(c.at, 4, c.range, c.range);
        ASSERT_NE(pDrift, nullptr);
        pDrift->velX = c.vel.x;
        pDrift->velY = c.vel.y;
        // The numbers in their order: the sequence pick, then across x the
        // extra distance (only with a range) and the place across the view,
        // across y the place across the view and then the extra distance.
        crt::srand(11);
        crt::rand();
        POINT expected = {0, 0};
        if (c.vel.x != 0) {
            const int32_t jitter = c.range != 0 ? crt::rand() % c.range : 0;
            expected.x = c.vel.x > 0 ? vx - hw - jitter : vx + vw + hw + jitter;
            expected.y = vy + crt::rand() % vh;
        } else {
            expected.x = vx + crt::rand() % vw;
            const int32_t jitter = c.range != 0 ? crt::rand() % c.range : 0;
            expected.y = c.vel.y < 0 ? vy + vh + hh + jitter : vy - hh - jitter;
        }
        crt::srand(11);
        pDrift->Update();
        EXPECT_EQ(pDrift->m_pos.x, expected.x);
        EXPECT_EQ(pDrift->m_pos.y, expected.y);
        EXPECT_EQ(pDrift->m_visible, 1);
        EXPECT_EQ(pDrift->velX, c.vel.x);
        EXPECT_EQ(pDrift->velY, c.vel.y);
    }
}

// Without re-entering it stops at the area's edge on the side it left,
// hidden and still, for good.
TEST_F(DriftVisualTest, WithoutReenteringItStopsHiddenAtTheEdgeForGood)
{
    const int32_t width = m_pArea->viewport.worldWidth;
    CSpellVisualDrift* pDrift = Placed({m_view.right + kFrameWidth / 2 - 2, m_view.top + 40});
    ASSERT_NE(pDrift, nullptr);
    pDrift->reenter = 0;
    pDrift->velX = 10;
    pDrift->velY = 2;
    pDrift->Update();
    EXPECT_EQ(pDrift->m_pos.x, width - kFrameWidth / 2);
    EXPECT_EQ(pDrift->m_pos.y, m_view.top + 42);
    EXPECT_EQ(pDrift->velX, 0);
    EXPECT_EQ(pDrift->velY, 0);
    EXPECT_EQ(pDrift->m_visible, 0);
    EXPECT_EQ(pDrift->animating, 0);
    for (int i = 0; i < 5; ++i)
        pDrift->Update();
    EXPECT_EQ(pDrift->m_pos.x, width - kFrameWidth / 2);
    EXPECT_EQ(pDrift->m_visible, 0);
}
