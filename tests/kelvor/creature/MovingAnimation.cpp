// Moving animations: their life, the wall rules, the save answer, a refused
// registration; and the removal of every visual object while the drawing
// thread holds it.
#include "creature/CGameChunk.h"
#include "creature/CGameExplosionRing.h"
#include "creature/CGameMovingAnimation.h"
#include "video/DkVideo.h"

#include "kelvor/creature/VisualObjectTest.h"

#include "backend/TestHooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using creaturetest::TestAnimationType;

class MovingAnimationTest : public VisualObjectTest {
protected:
    // Open ground with a wall one cell wide in column 10.
    std::vector<std::string> MapRows() override
    {
        std::vector<std::string> rows(30, std::string(40, '.'));
        for (std::string& row : rows)
            row[10] = '#';
        return rows;
    }

    // A moving animation at a pixel point, its speed in pixels per tick.
    CGameMovingAnimation* NewAnimation(POINT at, int32_t vx, int32_t vy, int16_t life, uint8_t wallRule,
                                       TestAnimationType** ppType = nullptr)
    {
        CGameMovingAnimation* pObject = CGameMovingAnimation::Create(
            0x500, kColors, CResourceName(), m_area, at.x * 1024, at.y * 1024, 0, vx * 1024, vy * 1024, life, 0,
            wallRule);
        EXPECT_NE(pObject, nullptr);
        if (pObject != nullptr) {
            TestAnimationType* pType = UseTestAnimation(pObject->m_animation);
            if (ppType != nullptr)
                *ppType = pType;
        }
        return pObject;
    }
};

TEST_F(MovingAnimationTest, ACreatedAnimationStandsAtItsFixedPointPositionAndStopsSaving)
{
    CGameMovingAnimation* pObject = CGameMovingAnimation::Create(0x500, kColors, CResourceName(), m_area, 100 * 1024 + 1023,
                                                                 50 * 1024, -7, 300, -300, 12, 4, 2);
    ASSERT_NE(pObject, nullptr);
    EXPECT_TRUE(IsRegistered(pObject->GetId()));
    EXPECT_EQ(pObject->GetArea(), m_area);
    EXPECT_EQ(pObject->m_pos.x, 100);
    EXPECT_EQ(pObject->m_pos.y, 50);
    EXPECT_EQ(pObject->m_height, -7);
    EXPECT_TRUE(pObject->m_shown);
    DWORD strRef = 0;
    EXPECT_FALSE(pObject->CanSaveGame(strRef));
    EXPECT_EQ(strRef, 34597u);
}

TEST_F(MovingAnimationTest, ARefusedRegistrationAnswersNullAndLeavesNothing)
{
    FillRegistry();
    const size_t nBefore = Registered<CGameObject>().size();
    EXPECT_EQ(CGameMovingAnimation::Create(0x500, kColors, CResourceName(), m_area, 0, 0, 0, 0, 0, 5, 0, 0), nullptr);
    EXPECT_EQ(Registered<CGameObject>().size(), nBefore);
}

// A life counts down to its end; without one the animation ends on the
// update that finds its sequence at its last frame.
TEST_F(MovingAnimationTest, ItEndsWithItsLifeOrWithoutOneAtTheEndOfItsSequence)
{
    struct Case {
        int16_t life;
        int16_t frames;
        int32_t endsOnUpdate;
    } cases[] = {{1, 5, 1}, {3, 5, 3}, {0, 4, 4}, {0, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "life " << c.life << " frames " << c.frames);
        TestAnimationType* pType = nullptr;
        CGameMovingAnimation* pObject = NewAnimation({30, 30}, 0, 0, c.life, 0, &pType);
        ASSERT_NE(pObject, nullptr);
        pType->framesPerSequence[0] = c.frames;
        const int32_t id = pObject->GetId();
        int32_t nUpdates = 0;
        while (IsRegistered(id) && nUpdates < 20) {
            pObject->Update();
            ++nUpdates;
        }
        EXPECT_EQ(nUpdates, c.endsOnUpdate);
    }
}

// Moving right 4 pixels a tick from x 148 (column 9) through the wall in
// column 10 (x 160..175).
TEST_F(MovingAnimationTest, TheWallRulesBounceEndOrHideInsideTheWall)
{
    // Rule 2: hidden while inside, shown again beyond.
    CGameMovingAnimation* pHiding = NewAnimation({148, 66}, 4, 0, 100, 2);
    ASSERT_NE(pHiding, nullptr);
    std::string shown;
    for (int32_t tick = 0; tick < 9; ++tick) {
        pHiding->Update();
        shown += pHiding->m_shown ? 'S' : 'h';
    }
    // x: 152 156 160 164 168 172 176 180 184
    EXPECT_EQ(shown, "SShhhhSSS");
    EXPECT_EQ(pHiding->m_pos.x, 184);

    // Rule 1: ends on entering the wall.
    CGameMovingAnimation* pEnding = NewAnimation({148, 66}, 4, 0, 100, 1);
    ASSERT_NE(pEnding, nullptr);
    const int32_t id = pEnding->GetId();
    pEnding->Update();
    pEnding->Update();
    ASSERT_TRUE(IsRegistered(id));
    pEnding->Update();
    EXPECT_FALSE(IsRegistered(id));

    // Rule 0: comes back with the reversed x velocity, y untouched.
    CGameMovingAnimation* pBouncing = NewAnimation({148, 66}, 4, 1, 100, 0);
    ASSERT_NE(pBouncing, nullptr);
    for (int32_t tick = 0; tick < 3; ++tick)
        pBouncing->Update();
    EXPECT_EQ(pBouncing->m_pos.x, 152);   // 160 less twice the step
    EXPECT_EQ(pBouncing->m_velocityX, -4 * 1024);
    EXPECT_EQ(pBouncing->m_velocityY, 1024);
    EXPECT_TRUE(pBouncing->m_shown);
}

// An animation type that records its draws.
class DrawnType : public TestAnimationType {
public:
    struct Draw {
        POINT at;
        DWORD flags;
        uint8_t seeThrough;
        BOOL fading;
    };
    void CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre, int32_t /*nHeight*/,
                            int32_t nWidth, int32_t nHeight) override
    {
        rFrame = RECT{ptPosition.x - ptCentre.x, ptPosition.y - ptCentre.y, ptPosition.x - ptCentre.x + nWidth,
                      ptPosition.y - ptCentre.y + nHeight};
    }
    void Render(CVantorix* /*pViewport*/, CDisplayMode* /*pTarget*/, int32_t /*nSurface*/, const RECT& /*rFrame*/,
                const POINT& ptPosition, const POINT& /*ptCentre*/, DWORD dwFlags, COLORREF /*rgbTint*/,
                const RECT& /*rScreen*/, uint8_t nPolygon, BOOL bOutline, int32_t /*nVerticalOffset*/,
                uint8_t /*nTranslucent*/) override
    {
        draws.push_back(Draw{ptPosition, dwFlags, nPolygon, bOutline});
    }
    std::vector<Draw> draws;
};

// Chunks and moving animations are drawn only in a cell someone sees and
// inside the view; the moving animation not while hidden in a wall; both
// fade below their threshold, and a chunk under the pointer is seen through.
TEST_F(MovingAnimationTest, DrawingFollowsSightTheViewHidingFadingAndThePointer)
{
    Game().m_options.m_alwaysDither = 0;
    m_area->visibility.Init(m_area);
    *m_area->visibility.CellAt(2, 2) |= 1;   // x 64..95, y 64..95 seen
    CEmptyDisplayMode mode;

    CGameMovingAnimation* pMoving = CGameMovingAnimation::Create(0x500, kColors, CResourceName(), m_area, 70 * 1024,
                                                                 80 * 1024, 0, 0, 0, 10, 5, 2);
    CGameChunk* pChunk = CGameChunk::Create(0x100, kColors, CResourceName(), m_area, {90, 70}, 0, 0, 0, 0, 40, 32);
    ASSERT_NE(pMoving, nullptr);
    ASSERT_NE(pChunk, nullptr);
    auto* pMovingType = new DrawnType;
    delete pMoving->m_animation.m_animationType;
    pMoving->m_animation.m_animationType = pMovingType;
    auto* pChunkType = new DrawnType;
    delete pChunk->m_animation.m_animationType;
    pChunk->m_animation.m_animationType = pChunkType;

    auto drawn = [&](CGameObject& object, DrawnType& type) {
        type.draws.clear();
        object.Render(m_area, &mode, 0);
        return type.draws;
    };
    std::vector<DrawnType::Draw> draws = drawn(*pMoving, *pMovingType);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].at.x, 70);
    EXPECT_EQ(draws[0].at.y, 80);
    EXPECT_EQ(draws[0].flags, 0x30000u);
    EXPECT_EQ(draws[0].seeThrough, 0);
    EXPECT_FALSE(draws[0].fading);
    pMoving->m_life = 4;
    EXPECT_TRUE(drawn(*pMoving, *pMovingType).at(0).fading);
    pMoving->m_shown = FALSE;
    EXPECT_TRUE(drawn(*pMoving, *pMovingType).empty());
    pMoving->m_shown = TRUE;
    pMoving->m_pos = {130, 80};   // a cell nobody sees
    EXPECT_TRUE(drawn(*pMoving, *pMovingType).empty());

    draws = drawn(*pChunk, *pChunkType);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].seeThrough, 0);
    EXPECT_FALSE(draws[0].fading);
    m_area->hoverObjectId = pChunk->GetId();
    pChunk->m_restTicks = 31;
    draws = drawn(*pChunk, *pChunkType);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].seeThrough, 1);
    EXPECT_TRUE(draws[0].fading);
    m_area->viewport.viewRect = {0, 0, 20, 20};   // the view shows none of it
    EXPECT_TRUE(drawn(*pChunk, *pChunkType).empty());
    m_area->visibility.Free();
}

// The drawing thread holds the object shared while the game thread removes
// it: the removal waits for the hold to end instead of failing.
TEST_F(MovingAnimationTest, RemovalWaitsWhileTheDrawingThreadHoldsTheObject)
{
    struct Case {
        const char* name;
        std::function<CGameObject*()> make;
    } cases[] = {
        {"moving animation", [&] { return NewAnimation({30, 30}, 0, 0, 10, 0); }},
        {"chunk",
         [&]() -> CGameObject* {
             return CGameChunk::Create(0x100, kColors, CResourceName(), m_area, {30, 30}, 0, 0, 0, 0, 5, 0);
         }},
        {"explosion ring",
         [&]() -> CGameObject* {
             return CGameExplosionRing::Create(4, kColors, m_area, {300, 100}, 40, 4, 0, 0);
         }},
    };
    CGameObjectRegistry& registry = Game().m_objectRegistry;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameObject* pObject = c.make();
        ASSERT_NE(pObject, nullptr);
        const int32_t id = pObject->GetId();
        CGameObject* pHeld = nullptr;
        ASSERT_EQ(registry.GetShare(id, CGameObjectRegistry::kDrawThread, &pHeld, INFINITE),
                  CGameObjectRegistry::kDone);
        // The removal, refused while the object is held, sleeps before it tries
        // again: the drawing thread lets go once it has.
        std::atomic<bool> bRemovalWaited{false};
        testhooks::SetSleepHook([&](DWORD) { bRemovalWaited = true; });
        std::thread drawing([&] {
            while (!bRemovalWaited.load())
                std::this_thread::yield();
            registry.ReleaseShare(id, CGameObjectRegistry::kDrawThread, INFINITE);
        });
        pObject->RemoveFromArea();
        drawing.join();
        testhooks::SetSleepHook(nullptr);
        EXPECT_TRUE(bRemovalWaited.load());
        EXPECT_FALSE(IsRegistered(id));
    }
}

} // namespace
