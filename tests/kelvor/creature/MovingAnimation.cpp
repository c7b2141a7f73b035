// Moving animations: their life, the wall rules, the save answer, a refused
// registration; and the removal of every visual object while the drawing
// thread holds it.
#include "creature/CGameChunk.h"
#include "creature/CGameExplosionRing.h"
#include "creature/CGameMovingAnimation.h"

#include "kelvor/creature/VisualObjectTest.h"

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
        const uint32_t nRefusedBefore = registry.m_sharedRefusals.load();
        std::thread drawing([&] {
            while (registry.m_sharedRefusals.load() == nRefusedBefore)
                std::this_thread::yield();
            registry.ReleaseShare(id, CGameObjectRegistry::kDrawThread, INFINITE);
        });
        pObject->RemoveFromArea();
        drawing.join();
        EXPECT_GT(registry.m_sharedRefusals.load(), nRefusedBefore);
        EXPECT_FALSE(IsRegistered(id));
    }
}

} // namespace
