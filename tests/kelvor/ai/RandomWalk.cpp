// The aimless actions 85, 250 and 130: what each run queues in front of the
// fresh copy of itself, where the random points fall (around the creature or
// its home point, pulled towards kin, clamped to the area, off blocked
// ground), the radius test's limit of 20 points and the order of the random
// draws. The generator is seeded by hand; a run's draws are counted by
// finding the generator's next value in the seeded sequence.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "crt/Crt.h"
#include "frame/Dravek.h"

#include "kelvor/ai/ActionTestSupport.h"
#include "kelvor/area/PathSearchTest.h"
#include "kelvor/creature/CreatureAreaTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace aitest;
using namespace creatureai;

constexpr int16_t kQueued = -1;
constexpr int16_t kNoPoint = -2;

// The number of draws made since the generator was seeded with the seed:
// the position of its next value in the seeded sequence.
int DrawsSince(unsigned int nSeed)
{
    const int nNext = crt::rand();
    crt::srand(nSeed);
    for (int n = 0; n < 100000; ++n)
        if (crt::rand() == nNext)
            return n;
    return -1;
}

// A seed whose second draw (the kind of step) gives k.
unsigned int SeedForKind(int32_t k, unsigned int nFrom = 1)
{
    for (unsigned int nSeed = nFrom;; ++nSeed) {
        crt::srand(nSeed);
        GetRandomInRange(16, 0);
        if (GetRandomInRange(2, 0) == k)
            return nSeed;
    }
}

// The 40 x 30 cell map (640 x 360 pixels) under a 320 x 200 view.
class RandomWalkTest : public CreatureAreaTest {
protected:
    // Open ground ('.') or impassable ground everywhere ('0').
    void LoadMap(char cTerrain) { m_area->searchMap.Load(m_area, cTerrain == '.' ? "RWOPEN" : "RWSHUT"); }
    void SetUp() override
    {
        CreatureAreaTest::SetUp();
        const std::vector<std::string> open(kMapCellsY, std::string(kMapCellsX, '.'));
        const std::vector<std::string> shut(kMapCellsY, std::string(kMapCellsX, '0'));
        InstallFiles("bmp", {{"RWOPEN", pathtest::SearchBitmap(open)}, {"RWSHUT", pathtest::SearchBitmap(shut)}});
        LoadMap('.');
    }

    // A creature in the area's object list (so that kin can find it), the
    // whole area seen.
    CGameSprite* NewWalker(POINT at, int16_t nId, uint8_t nAllegiance = 128, uint8_t nRace = 1)
    {
        CGameSprite* pCreature = NewCreature();
        pCreature->m_typeAI = CAIObjectType(nAllegiance, 1, nRace, 2, 0, 1, 0, pCreature->GetId());
        pCreature->AddToArea(m_area, at, 0, CGameObject::LIST_SORTED);
        m_area->RefreshObjectLists();
        pCreature->m_scheduleActive = TRUE;
        SeeWholeArea(*m_area);
        pCreature->m_curAction = CScriptAction(nId, POINT{-1, -1}, 0, -1);
        pCreature->m_orderGiven = 0;
        return pCreature;
    }

    static std::vector<CScriptAction> Queue(CGameSprite* pCreature)
    {
        std::vector<CScriptAction> actions;
        for (POSITION pos = pCreature->m_actionQueue.GetHeadPosition(); pos != nullptr;)
            actions.push_back(*pCreature->m_actionQueue.GetNext(pos));
        return actions;
    }
    static void ClearQueue(CGameSprite* pCreature)
    {
        while (!pCreature->m_actionQueue.IsEmpty())
            delete pCreature->m_actionQueue.RemoveHead();
    }
    // The move a walk queued, after checking the queue is the move and then
    // the action again.
    static POINT QueuedMove(CGameSprite* pCreature, int16_t nId)
    {
        const std::vector<CScriptAction> queue = Queue(pCreature);
        EXPECT_EQ(queue.size(), 2u);
        if (queue.size() != 2u)
            return {-1, -1};
        EXPECT_EQ(queue[0].m_id, kActionMoveToPoint);
        EXPECT_EQ(queue[0].m_int1, -2);
        EXPECT_EQ(queue[0].m_int2, -1);
        ExpectRequeued(queue[1], nId);
        return queue[0].m_point;
    }
    static void ExpectRequeued(const CScriptAction& action, int16_t nId)
    {
        EXPECT_EQ(action.m_id, nId);
        EXPECT_EQ(action.m_point.x, -1);
        EXPECT_EQ(action.m_point.y, -1);
        EXPECT_EQ(action.m_int1, 0);
        EXPECT_EQ(action.m_int2, -1);
    }
};

// Action 130 never walks, whatever the kind drawn: each run queues a pause
// of 1 to 10 seconds, then the turn drawn first of all, then itself. Actions
// 85 and 250 do the same when the kind drawn is 1.
TEST_F(RandomWalkTest, ATurnQueuesAPauseThenTheFirstDrawnFacingThenItself)
{
    for (int16_t nId : {kActionRandomTurn, kActionRandomWalk, kActionRandomWalkRun}) {
        CGameSprite* pCreature = NewWalker(Centre(20, 15), nId);
        int nPauses[11] = {};
        for (unsigned int nSeed = 1; nSeed <= 60; ++nSeed) {
            SCOPED_TRACE(testing::Message() << "id " << nId << ", seed " << nSeed);
            const unsigned int nUsed = nId == kActionRandomTurn ? nSeed : SeedForKind(1, nSeed);
            crt::srand(nUsed);
            const int32_t nFacing = GetRandomInRange(16, 0);
            crt::srand(nUsed);
            ASSERT_EQ(pCreature->RandomWalk(), kQueued);
            EXPECT_EQ(DrawsSince(nUsed), 3);
            const std::vector<CScriptAction> queue = Queue(pCreature);
            ClearQueue(pCreature);
            ASSERT_EQ(queue.size(), 3u);
            EXPECT_EQ(queue[0].m_id, kActionWaitSeconds);
            EXPECT_GE(queue[0].m_int1, 1);
            EXPECT_LE(queue[0].m_int1, 10);
            EXPECT_EQ(queue[0].m_int2, -1);
            if (queue[0].m_int1 >= 1 && queue[0].m_int1 <= 10)
                ++nPauses[queue[0].m_int1];
            EXPECT_EQ(queue[1].m_id, kActionFaceDirection);
            EXPECT_EQ(queue[1].m_int1, nFacing);
            EXPECT_EQ(queue[1].m_int2, -1);
            ExpectRequeued(queue[2], nId);
        }
        if (nId == kActionRandomTurn)
            EXPECT_GT(nPauses[1] + nPauses[10], 0) << "the pauses reach the ends of 1 to 10";
    }
}

// An order pending: 1 before anything is queued, the queue left as it was.
TEST_F(RandomWalkTest, APendingOrderReturnsOneAndQueuesNothing)
{
    for (int16_t nId : {kActionRandomWalk, kActionRandomWalkRun, kActionRandomTurn}) {
        SCOPED_TRACE(nId);
        CGameSprite* pCreature = NewWalker(Centre(20, 15), nId);
        pCreature->m_actionQueue.AddTail(new CScriptAction(kActionAttack, POINT{-1, -1}, 7, 0));
        pCreature->m_orderGiven = 1;
        EXPECT_EQ(pCreature->RandomWalk(), 1);
        const std::vector<CScriptAction> queue = Queue(pCreature);
        ClearQueue(pCreature);
        ASSERT_EQ(queue.size(), 1u);
        EXPECT_EQ(queue[0].m_id, kActionAttack);
        EXPECT_EQ(queue[0].m_int1, 7);
    }
}

// Without a radius the point is drawn once in the whole view (320 x 200)
// around the creature, a home point or not: draws turn, kind, x, y. (The
// seeds that put the candidate near the creature, on the cells it
// occupies, are skipped.)
TEST_F(RandomWalkTest, WithoutARadiusOnePointIsDrawnInTheViewAroundTheCreature)
{
    CGameSprite* pCreature = NewWalker(Centre(20, 15), kActionRandomWalk);
    const POINT homes[] = {{-1, -1}, {30, 30}};
    for (const POINT& home : homes) {
        pCreature->m_homePoint = home;
        unsigned int nSeed = 0;
        for (int run = 0; run < 30; ++run) {
            nSeed = SeedForKind(0, nSeed + 1);
            SCOPED_TRACE(testing::Message() << "home " << home.x << ", seed " << nSeed);
            crt::srand(nSeed);
            GetRandomInRange(16, 0);
            GetRandomInRange(2, 0);
            const int32_t ox = GetRandomInRange(320, 0) - 160;
            const int32_t oy = GetRandomInRange(200, 0) - 100;
            if (std::abs(ox) < 48 && std::abs(oy) < 36)
                continue;
            crt::srand(nSeed);
            ASSERT_EQ(pCreature->RandomWalk(), kQueued);
            EXPECT_EQ(DrawsSince(nSeed), 4);
            const POINT goal = QueuedMove(pCreature, kActionRandomWalk);
            ClearQueue(pCreature);
            EXPECT_EQ(goal.x, pCreature->m_pos.x + ox);
            EXPECT_EQ(goal.y, pCreature->m_pos.y + oy);
        }
    }
}

// A creature whose squared pixel distance from home is at least the radius
// draws around home; within that it draws around itself. The radius (40)
// is under half the view, so the offsets stay within 20 pixels.
TEST_F(RandomWalkTest, AStrayedCreatureDrawsItsPointsAroundItsHome)
{
    struct Case {
        const char* what;
        POINT pos;
        bool aroundHome;
    };
    const POINT home = {100, 100};
    const Case cases[] = {
        {"far away", Centre(30, 20), true},
        {"6 pixels away (36 >= 40 fails)", {106, 100}, false},
        {"7 pixels away (49 >= 40)", {107, 100}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGameSprite* pCreature = NewWalker(c.pos, kActionRandomWalkRun);
        pCreature->m_homePoint = home;
        pCreature->m_wanderRange = 40;
        unsigned int nSeed = 0;
        for (int run = 0; run < 20; ++run) {
            nSeed = SeedForKind(0, nSeed + 1);
            crt::srand(nSeed);
            ASSERT_EQ(pCreature->RandomWalk(), kQueued);
            const POINT goal = QueuedMove(pCreature, kActionRandomWalkRun);
            ClearQueue(pCreature);
            const POINT centre = c.aroundHome ? home : c.pos;
            EXPECT_GE(goal.x, centre.x - 20);
            EXPECT_LT(goal.x, centre.x + 20);
            EXPECT_GE(goal.y, centre.y - 20);
            EXPECT_LT(goal.y, centre.y + 20);
        }
    }
}

// The radius test with a view so large that every offset lies beyond the
// radius (draws never exceed 327 of a range, so each offset is at least
// 2873 pixels in both axes): with a home point the 20th point ends the
// search, 255 seconds are waited and the action fails; without one the
// first point is taken. Creatures of personal space 3 test one cell, so the
// clamped corner (0, 0) is open ground.
TEST_F(RandomWalkTest, TwentyPointsOutsideTheRadiusEndInALongWait)
{
    m_area->viewport.viewRect = {0, 0, 6400, 6400};
    for (bool bHome : {true, false}) {
        SCOPED_TRACE(bHome ? "home point set" : "no home point");
        CGameSprite* pCreature = NewWalker(Centre(20, 15), kActionRandomWalk);
        pCreature->m_wanderRange = 3200;
        pCreature->m_homePoint = bHome ? pCreature->m_pos : POINT{-1, -1};
        const unsigned int nSeed = SeedForKind(0);
        crt::srand(nSeed);
        const int16_t nResult = pCreature->RandomWalk();
        const int nDraws = DrawsSince(nSeed);
        if (bHome) {
            EXPECT_EQ(nResult, kNoPoint);
            EXPECT_EQ(nDraws, 2 + 20 * 2);
            const std::vector<CScriptAction> queue = Queue(pCreature);
            ASSERT_EQ(queue.size(), 2u);
            EXPECT_EQ(queue[0].m_id, kActionWaitSeconds);
            EXPECT_EQ(queue[0].m_int1, 255);
            EXPECT_EQ(queue[0].m_int2, -1);
            ExpectRequeued(queue[1], kActionRandomWalk);
        } else {
            EXPECT_EQ(nResult, kQueued);
            EXPECT_EQ(nDraws, 4);
            const POINT goal = QueuedMove(pCreature, kActionRandomWalk);
            EXPECT_EQ(goal.x, 0);
            EXPECT_EQ(goal.y, 0);
        }
        ClearQueue(pCreature);
    }
}

// Candidates beyond the area's edge land on its last pixel column or row;
// none ever lies outside.
TEST_F(RandomWalkTest, CandidatesBeyondTheEdgeAreClampedIntoTheArea)
{
    CGameSprite* pCreature = NewWalker({636, 356}, kActionRandomWalk);
    bool bOnRight = false;
    bool bOnBottom = false;
    unsigned int nSeed = 0;
    for (int run = 0; run < 40; ++run) {
        nSeed = SeedForKind(0, nSeed + 1);
        crt::srand(nSeed);
        ASSERT_EQ(pCreature->RandomWalk(), kQueued);
        const POINT goal = QueuedMove(pCreature, kActionRandomWalk);
        ClearQueue(pCreature);
        EXPECT_LE(goal.x, 639);
        EXPECT_LE(goal.y, 359);
        bOnRight = bOnRight || goal.x == 639;
        bOnBottom = bOnBottom || goal.y == 359;
    }
    EXPECT_TRUE(bOnRight);
    EXPECT_TRUE(bOnBottom);
}

// Blocked ground is drawn again, at most 100 times; after the 100th
// blocked draw that candidate is used all the same.
TEST_F(RandomWalkTest, BlockedCandidatesAreRedrawnUpToAHundredTimes)
{
    LoadMap('0');
    CGameSprite* pCreature = NewWalker(Centre(20, 15), kActionRandomWalk);
    const unsigned int nSeed = SeedForKind(0);
    crt::srand(nSeed);
    ASSERT_EQ(pCreature->RandomWalk(), kQueued);
    EXPECT_EQ(DrawsSince(nSeed), 2 + 100 * 2);
    crt::srand(nSeed);
    for (int n = 0; n < 2 + 99 * 2; ++n)
        crt::rand();
    const int32_t ox = GetRandomInRange(320, 0) - 160;
    const int32_t oy = GetRandomInRange(200, 0) - 100;
    const POINT goal = QueuedMove(pCreature, kActionRandomWalk);
    EXPECT_EQ(goal.x, pCreature->m_pos.x + ox);
    EXPECT_EQ(goal.y, pCreature->m_pos.y + oy);
    ClearQueue(pCreature);
}

// Bits 24 to 30 pull the point towards the nearest creature that shares the
// chosen attributes, by its distance but at most half the view in each
// axis. With no bit set, or no such creature in sight, the same seed gives
// the same point as without kin.
TEST_F(RandomWalkTest, KinPullsThePointByUpToHalfTheView)
{
    struct Case {
        const char* what;
        uint32_t flags;
        POINT kinAt;
        bool kinSameRace;
        POINT pull;
    };
    const POINT own = Centre(25, 15);
    const Case cases[] = {
        {"allegiance, near", 0x01000000, {own.x + 100, own.y - 30}, true, {100, -30}},
        {"allegiance, far", 0x01000000, {own.x - 200, own.y + 110}, true, {-160, 100}},
        {"race, not shared", 0x04000000, {own.x + 100, own.y - 30}, false, {0, 0}},
        {"no bits", 0, {own.x + 100, own.y - 30}, true, {0, 0}},
    };
    // Each pair has an allegiance and a race of its own, so that the
    // creatures of the other cases never match.
    uint8_t nTag = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++nTag;
        CGameSprite* pCreature = NewWalker(own, kActionRandomWalk, nTag, nTag);
        NewWalker(c.kinAt, kActionNone, nTag, c.kinSameRace ? nTag : static_cast<uint8_t>(nTag + 50));
        pCreature->m_behaviourFlags = c.flags;
        const unsigned int nSeed = SeedForKind(0);
        crt::srand(nSeed);
        GetRandomInRange(16, 0);
        GetRandomInRange(2, 0);
        const int32_t ox = GetRandomInRange(320, 0) - 160;
        const int32_t oy = GetRandomInRange(200, 0) - 100;
        crt::srand(nSeed);
        ASSERT_EQ(pCreature->RandomWalk(), kQueued);
        const POINT goal = QueuedMove(pCreature, kActionRandomWalk);
        ClearQueue(pCreature);
        EXPECT_EQ(goal.x, std::clamp(own.x + ox + c.pull.x, 0, 639));
        EXPECT_EQ(goal.y, std::clamp(own.y + oy + c.pull.y, 0, 359));
    }
}

// The executor runs the handler for all three ids; a creature outside the
// party walks for 85 and runs for 250, and 130 keeps the pace it had.
TEST_F(RandomWalkTest, TheExecutorRunsTheHandlerAtEachIdsPace)
{
    struct Case {
        int16_t id;
        int32_t runBefore;
        int32_t runAfter;
    };
    const Case cases[] = {
        {kActionRandomWalk, 1, 0},
        {kActionRandomWalkRun, 0, 1},
        {kActionRandomTurn, 1, 1},
        {kActionRandomTurn, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << ", run " << c.runBefore);
        CGameSprite* pCreature = NewWalker(Centre(20, 15), c.id);
        pCreature->m_animation.m_animationType->m_runFlag = c.runBefore;
        crt::srand(SeedForKind(1));
        EXPECT_EQ(pCreature->ExecuteAction(), kQueued);
        EXPECT_EQ(pCreature->m_animation.m_animationType->m_runFlag, c.runAfter);
        const std::vector<CScriptAction> queue = Queue(pCreature);
        ClearQueue(pCreature);
        ASSERT_EQ(queue.size(), 3u);
        ExpectRequeued(queue[2], c.id);
    }
}

} // namespace
