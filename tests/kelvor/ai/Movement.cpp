// The creature's movement actions: the move to a point (arrival, load,
// bounds, the request it queues, retries after a failed search, the timed
// move), the walking step, the clean-up of a queued travel, the move to and
// following of an object, the saved location, the cutting of a line path
// and the clearing of queued line paths. The test plays the path-search
// thread's part on the queued requests by hand.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "area/CPathSearch.h"
#include "area/CSearchBitmap.h"
#include "message/CMessage.h"
#include "object/CGameTrigger.h"

#include "kelvor/ai/ActionTestSupport.h"
#include "kelvor/area/SearchServer.h"
#include "kelvor/ai/FeedbackProbe.h"
#include "kelvor/area/PathSearchTest.h"
#include "kelvor/creature/CreatureAreaTest.h"
#include "kelvor/creature/TestAnimationType.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace aitest;
using namespace creatureai;
using creaturetest::TestAnimationType;

POINT Corner(int32_t x, int32_t y)
{
    return {x * 16, y * 12};
}

using Cell = std::pair<int32_t, int32_t>;

Cell C(const POINT& p)
{
    return {p.x, p.y};
}

// A 40 x 30 search map of open ground with a wall ('0', impassable for
// every table) at cells (30..32, 5); the walker stands at cell (10, 10).
class MovementTest : public CreatureAreaTest {
protected:
    void SetUp() override
    {
        CreatureAreaTest::SetUp();
        std::vector<std::string> rows(kMapCellsY, std::string(kMapCellsX, '.'));
        rows[5].replace(30, 3, "000");
        InstallFiles("bmp", {{"MOVESR", pathtest::SearchBitmap(rows)}});
        m_area->searchMap.Load(m_area, "MOVESR");
        m_walker = NewPlaced(Centre(10, 10));
    }
    void TearDown() override
    {
        DropQueued();
        CreatureAreaTest::TearDown();
    }

    // A creature of personal space 1 standing at the point.
    CGameSprite* NewPlaced(POINT at, uint8_t personalSpace = 1)
    {
        CGameSprite* pCreature = NewCreature();
        Anim(pCreature).m_personalSpace = personalSpace;
        pCreature->m_pArea = m_area;
        pCreature->m_pos = at;
        pCreature->m_scheduleActive = TRUE;
        m_area->searchMap.AddObject({at.x / 16, at.y / 12}, personalSpace);
        m_creatures.push_back(pCreature);
        return pCreature;
    }
    // Moves a creature and its footprint.
    void Place(CGameSprite* pCreature, POINT at)
    {
        const uint8_t nSize = Anim(pCreature).m_personalSpace;
        m_area->searchMap.RemoveObject({pCreature->m_pos.x / 16, pCreature->m_pos.y / 12}, nSize);
        pCreature->m_pos = at;
        m_area->searchMap.AddObject({at.x / 16, at.y / 12}, nSize);
    }
    static TestAnimationType& Anim(CGameSprite* pCreature)
    {
        return *static_cast<TestAnimationType*>(pCreature->m_animation.m_animationType);
    }

    // Makes the action current as the runner does.
    void Begin(CGameSprite* pCreature, const CScriptAction& action)
    {
        pCreature->m_curAction = action;
        pCreature->m_actionTicks = 0;
        pCreature->m_destination = {-1, -1};
        pCreature->m_orderGiven = 0;
        pCreature->m_followRequested = 0;
        pCreature->m_followTicks = 0;
    }
    // One tick of a move handler, counted as the runner counts a tick on
    // which the action runs on.
    int16_t Tick(CGameSprite* pCreature, int16_t (CGameSprite::*handler)())
    {
        const int16_t nResult = (pCreature->*handler)();
        if (nResult != kDone && nResult != kFailed)
            ++pCreature->m_actionTicks;
        return nResult;
    }
    static CScriptAction Move(int16_t id, POINT to, int32_t int1 = 0, int32_t int2 = 0)
    {
        return CScriptAction(id, to, int1, int2);
    }

    std::vector<CSearchRequest*> Queue(bool priority)
    {
        CSingleLock lock(&Game().searchLock, TRUE);
        auto& list = priority ? Game().priorityRequests : Game().normalRequests;
        std::vector<CSearchRequest*> found;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            found.push_back(list.GetNext(pos));
        return found;
    }
    // The path-search thread's part for a search that finds no path: it
    // takes the request off its list and gives it its final state; the
    // creature's next walking step drops it.
    void ServeWithoutPath(CGameSprite* pCreature)
    {
        {
            CSingleLock lock(&Game().searchLock, TRUE);
            for (auto* pList : {&Game().priorityRequests, &Game().normalRequests})
                if (POSITION pos = pList->Find(pCreature->m_pathRequest))
                    pList->RemoveAt(pos);
            pCreature->m_pathRequest->state = CSearchRequest::StateNoGoal;
        }
        pCreature->FollowPath();
    }
    // Requests still queued belong to the lists unless a creature holds
    // them.
    void DropQueued()
    {
        pathtest::DropQueuedRequests(Game(), m_creatures);
    }
    std::vector<CScriptAction> Queued(CGameSprite* pCreature)
    {
        std::vector<CScriptAction> actions;
        for (POSITION pos = pCreature->m_actionQueue.GetHeadPosition(); pos != nullptr;)
            actions.push_back(*pCreature->m_actionQueue.GetNext(pos));
        return actions;
    }
    // A travel region covering the pixel box, registered in the area.
    CGameTrigger* NewRegion(RECT box)
    {
        auto* pRegion = new CGameTrigger;
        EXPECT_EQ(Game().m_objectRegistry.Add(&pRegion->m_id, pRegion, INFINITE), CGameObjectRegistry::kDone);
        pRegion->m_box = box;
        return pRegion;
    }

    CGameSprite* m_walker = nullptr;
    std::vector<CGameSprite*> m_creatures;
};

// ---- The move to a point ----

// The runner hands the move and facing actions to their handlers: a move
// asks for a path and is still running, a turn to a direction is done.
TEST_F(MovementTest, TheRunnerHandsMovesAndTurnsToTheirHandlers)
{
    for (int16_t id : {kActionMoveToPoint, kActionMoveToPoint90, kActionMoveToPointRun, kActionMoveToPointRun249}) {
        CGameSprite* pMover = NewPlaced(Centre(10, 14));
        Begin(pMover, Move(id, Centre(20, 14)));
        pMover->RunActionStep(0);
        EXPECT_EQ(pMover->m_curAction.m_id, id);
        EXPECT_NE(pMover->m_pathRequest, nullptr) << id;
    }
    Begin(m_walker, Move(kActionFaceDirection, {0, 0}, 4));
    m_walker->RunActionStep(0);
    EXPECT_EQ(m_walker->m_desiredDirection, 4);
}

TEST_F(MovementTest, AMoveIntoTheOwnCellIsDoneButAnOverloadedCreatureFailsIt)
{
    // Anywhere in the creature's cell counts as arrived.
    Begin(m_walker, Move(kActionMoveToPoint, Corner(10, 10)));
    EXPECT_EQ(Tick(m_walker, &CGameSprite::MoveToPoint), kDone);
    EXPECT_EQ(m_walker->m_pathRequest, nullptr);

    FeedbackProbe feedback(*m_app, Game(), m_dir / "feedback.tlk");
    FeedbackProbe::Speaker(*m_walker);
    m_walker->GetDerivedStats().m_encumbrance = 2;
    Begin(m_walker, Move(kActionMoveToPoint, Centre(10, 10)));
    EXPECT_EQ(Tick(m_walker, &CGameSprite::MoveToPoint), kFailed);
    EXPECT_EQ(feedback.Shown(), std::vector<std::string>{FeedbackProbe::Line(41)}); // too heavy to move

    // An encumbered creature says so and walks.
    m_walker->GetDerivedStats().m_encumbrance = 1;
    Begin(m_walker, Move(kActionMoveToPoint, Centre(20, 10)));
    EXPECT_EQ(Tick(m_walker, &CGameSprite::MoveToPoint), kRunning);
    EXPECT_EQ(feedback.Shown(), std::vector<std::string>{FeedbackProbe::Line(40)}); // encumbered
    EXPECT_NE(m_walker->m_pathRequest, nullptr);
}

// The right and bottom edges lie outside the area; the failure also drops a
// queued travel the creature cannot take.
TEST_F(MovementTest, TargetsOutsideTheAreaFail)
{
    const int32_t w = m_area->viewport.worldWidth;
    const int32_t h = m_area->viewport.worldHeight;
    struct Case {
        POINT to;
        int16_t result;
    };
    const Case cases[] = {
        {{w, 50}, kFailed}, {{w - 1, 50}, kRunning}, {{50, h}, kFailed},
        {{50, h - 1}, kRunning}, {{-1, 50}, kFailed}, {{50, -1}, kFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.to.x << ", " << c.to.y);
        m_walker->InsertAction(CScriptAction(kActionTravelToArea, 12345));
        Begin(m_walker, Move(kActionMoveToPoint, c.to));
        EXPECT_EQ(Tick(m_walker, &CGameSprite::MoveToPoint), c.result);
        EXPECT_EQ(m_walker->m_actionQueue.GetCount(), c.result == kFailed ? 0 : 1);
        m_walker->ClearQueuedActions();
    }
}

// The request goes on the first queue with the creature's walking terrain,
// its allegiance, the one goal point and the selected party members; the
// next tick waits for it. A flying creature searches with its flying terrain
// and does not occupy the map.
TEST_F(MovementTest, AMoveAsksForOnePathAndWaitsForIt)
{
    CGameSprite* pFriend = NewPlaced(Centre(3, 3));
    Game().selectionGroup.AddMember(pFriend);
    m_walker->m_typeAI.m_allegiance = 2;
    const POINT to = Centre(20, 12);
    Begin(m_walker, Move(kActionMoveToPoint, to));
    ASSERT_EQ(Tick(m_walker, &CGameSprite::MoveToPoint), kRunning);
    CSearchRequest* pRequest = m_walker->m_pathRequest;
    ASSERT_NE(pRequest, nullptr);
    EXPECT_EQ(Queue(true), std::vector<CSearchRequest*>{pRequest});
    EXPECT_EQ(pRequest->goalPointCount, 1);
    EXPECT_EQ(pRequest->goalPoints[0].x, to.x);
    EXPECT_EQ(pRequest->goalPoints[0].y, to.y);
    EXPECT_EQ(pRequest->sourceId, m_walker->GetId());
    EXPECT_EQ(pRequest->allegiance, 2);
    EXPECT_EQ(pRequest->occupiesMap, 1);
    EXPECT_EQ(pRequest->searchMap, &m_area->searchMap);
    EXPECT_EQ(std::vector<uint8_t>(pRequest->terrainTable, pRequest->terrainTable + 16),
              std::vector<uint8_t>(m_walker->m_terrainTable, m_walker->m_terrainTable + 16));
    ASSERT_EQ(pRequest->friendCount, 1);
    EXPECT_EQ(pRequest->friendIds[0], pFriend->GetId());
    EXPECT_EQ(m_walker->m_destination.x, to.x);

    EXPECT_EQ(Tick(m_walker, &CGameSprite::MoveToPoint), kRunning);
    EXPECT_EQ(m_walker->m_pathRequest, pRequest);
    EXPECT_EQ(Queue(true).size(), 1u);

    m_walker->CancelPathSearch();
    Anim(m_walker).movementKind = 2;
    m_walker->m_flyTerrainTable[1] = 9;
    Begin(m_walker, Move(kActionMoveToPoint, Centre(25, 12)));
    ASSERT_EQ(Tick(m_walker, &CGameSprite::MoveToPoint), kRunning);
    EXPECT_EQ(m_walker->m_pathRequest->occupiesMap, 0);
    EXPECT_EQ(m_walker->m_pathRequest->terrainTable[1], 9);
}

// A short search starts from the creature's cell on the second queue with a
// small budget and keeps the path being walked; it is never retried.
TEST_F(MovementTest, AShortSearchKeepsThePathAndIsNeverRetried)
{
    int32_t* pPath = new int32_t[2]{pathtest::Key(10, 10), pathtest::Key(11, 10)};
    m_walker->SetPath(pPath, 2);
    Begin(m_walker, Move(kActionMoveToPoint, Centre(20, 10), -2));
    ASSERT_EQ(Tick(m_walker, &CGameSprite::MoveToPoint), kRunning);
    CSearchRequest* pRequest = m_walker->m_pathRequest;
    ASSERT_NE(pRequest, nullptr);
    EXPECT_EQ(m_walker->m_path, pPath);
    EXPECT_TRUE(Queue(true).empty());
    EXPECT_EQ(Queue(false), std::vector<CSearchRequest*>{pRequest});
    EXPECT_EQ(pRequest->start[0], 10);
    EXPECT_EQ(pRequest->start[1], 10);
    EXPECT_EQ(pRequest->budgetNormal, 110);
    CSearchRequest fresh;
    fresh.Reset();
    EXPECT_EQ(pRequest->maxNormal, fresh.budgetNormal);

    m_walker->ClearPath();
    ServeWithoutPath(m_walker);
    EXPECT_EQ(Tick(m_walker, &CGameSprite::MoveToPoint), kFailed);
    EXPECT_TRUE(m_walker->m_actionQueue.IsEmpty());
}

// Each failed search queues a wait of 1 to 8 ticks and the move again with
// one more retry counted; the fifth failure ends the move. Id 90 keeps its
// id, the running forms come back as 23.
TEST_F(MovementTest, AFailedSearchIsRetriedFourTimes)
{
    for (int16_t id : {kActionMoveToPoint, kActionMoveToPoint90, kActionMoveToPointRun}) {
        SCOPED_TRACE(id);
        CScriptAction move = Move(id, Centre(20, 10), 7);
        for (int32_t retry = 1; retry <= 5; ++retry) {
            SCOPED_TRACE(retry);
            Begin(m_walker, move);
            ASSERT_EQ(Tick(m_walker, &CGameSprite::MoveToPoint), kRunning);
            ServeWithoutPath(m_walker);
            ASSERT_EQ(m_walker->m_pathRequest, nullptr);
            EXPECT_EQ(Tick(m_walker, &CGameSprite::MoveToPoint), kFailed);
            const std::vector<CScriptAction> queued = Queued(m_walker);
            if (retry == 5) {
                EXPECT_TRUE(queued.empty());
                break;
            }
            ASSERT_EQ(queued.size(), 2u);
            EXPECT_EQ(queued[0].m_id, kActionWaitTicks);
            EXPECT_GE(queued[0].m_int1, 1);
            EXPECT_LE(queued[0].m_int1, 8);
            EXPECT_EQ(queued[0].m_int2, -1);
            EXPECT_EQ(queued[0].m_point.x, -1);
            EXPECT_EQ(queued[1].m_id, id == kActionMoveToPoint90 ? kActionMoveToPoint90 : kActionMoveToPoint);
            EXPECT_EQ(queued[1].m_int1, 7);
            EXPECT_EQ(queued[1].m_int2, retry);
            EXPECT_EQ(queued[1].m_point.x, move.m_point.x);
            move = queued[1];
            m_walker->ClearQueuedActions();
        }
    }
}

// No retry while an interruption is pending, nor onto a cell nobody can
// stand on.
TEST_F(MovementTest, NoRetryIsQueuedWhenInterruptedOrIntoAWall)
{
    Begin(m_walker, Move(kActionMoveToPoint, Centre(20, 10)));
    ASSERT_EQ(Tick(m_walker, &CGameSprite::MoveToPoint), kRunning);
    ServeWithoutPath(m_walker);
    m_walker->m_orderGiven = 1;
    EXPECT_EQ(Tick(m_walker, &CGameSprite::MoveToPoint), kFailed);
    EXPECT_TRUE(m_walker->m_actionQueue.IsEmpty());
    EXPECT_EQ(m_walker->m_curAction.m_int2, 1);

    Begin(m_walker, Move(kActionMoveToPoint, Centre(31, 5)));
    ASSERT_EQ(Tick(m_walker, &CGameSprite::MoveToPoint), kRunning);
    ServeWithoutPath(m_walker);
    EXPECT_EQ(Tick(m_walker, &CGameSprite::MoveToPoint), kFailed);
    EXPECT_TRUE(m_walker->m_actionQueue.IsEmpty());
}

// The timed move counts its first int down and turns into a jump to its
// point when it runs out.
TEST_F(MovementTest, TheTimedMoveBecomesAJump)
{
    const POINT to = Centre(25, 20);
    for (int32_t ticks : {0, 1}) {
        SCOPED_TRACE(ticks);
        Place(m_walker, Centre(10, 10));
        Begin(m_walker, Move(kActionMoveToPointScripted, to, ticks));
        EXPECT_EQ(Tick(m_walker, &CGameSprite::MoveToPoint), kDone);
        EXPECT_EQ(m_walker->m_curAction.m_id, kActionJumpToActionPoint);
        EXPECT_EQ(m_walker->m_pos.x, to.x);
        EXPECT_EQ(m_walker->m_pos.y, to.y);
    }
    Place(m_walker, Centre(10, 10));
    Begin(m_walker, Move(kActionMoveToPointScripted, to, 5));
    for (int tick = 1; tick <= 4; ++tick) {
        SCOPED_TRACE(tick);
        EXPECT_EQ(Tick(m_walker, &CGameSprite::MoveToPoint), kRunning);
        EXPECT_EQ(m_walker->m_curAction.m_id, kActionMoveToPointScripted);
        EXPECT_EQ(m_walker->m_curAction.m_int1, 5 - tick);
    }
    EXPECT_EQ(Tick(m_walker, &CGameSprite::MoveToPoint), kDone);
    EXPECT_EQ(m_walker->m_curAction.m_id, kActionJumpToActionPoint);
    EXPECT_EQ(m_walker->m_pos.x, to.x);
}

// The walking step neither retries nor cleans up: after a failed normal
// search it stands and keeps answering 1; only a short search fails.
TEST_F(MovementTest, TheWalkingStepStandsAfterAFailedSearch)
{
    FeedbackProbe feedback(*m_app, Game(), m_dir / "feedback.tlk");
    FeedbackProbe::Speaker(*m_walker);
    m_walker->GetDerivedStats().m_encumbrance = 2;
    m_walker->InsertAction(CScriptAction(kActionTravelToArea, 12345));
    Begin(m_walker, Move(kActionNone, {0, 0}));
    const POINT to = Centre(20, 10);
    ASSERT_EQ(m_walker->WalkToPoint(to), kRunning);
    ++m_walker->m_actionTicks;
    ServeWithoutPath(m_walker);
    for (int tick = 0; tick < 3; ++tick)
        EXPECT_EQ(m_walker->WalkToPoint(to), kRunning);
    EXPECT_EQ(m_walker->m_pathRequest, nullptr);
    EXPECT_EQ(m_walker->m_actionQueue.GetCount(), 1);
    EXPECT_TRUE(feedback.Shown().empty()); // the walking step never says it is overloaded

    EXPECT_EQ(m_walker->WalkToPoint({m_area->viewport.worldWidth, 10}), kFailed);
    EXPECT_EQ(m_walker->m_actionQueue.GetCount(), 1);
    EXPECT_EQ(m_walker->WalkToPoint(Corner(10, 10)), kDone);

    m_walker->m_curAction.m_int1 = -2;
    m_walker->m_actionTicks = 0;
    EXPECT_EQ(m_walker->WalkToPoint(Centre(21, 10)), kRunning);
    ++m_walker->m_actionTicks;
    ServeWithoutPath(m_walker);
    EXPECT_EQ(m_walker->WalkToPoint(Centre(21, 10)), kFailed);
}

// ---- The queued travel ----

TEST_F(MovementTest, AQueuedTravelIsKeptOnlyWhileStandingInItsRegion)
{
    CGameTrigger* pRegion = NewRegion({100, 100, 200, 200});
    struct Case {
        const char* name;
        int16_t id;
        int32_t region;
        POINT at;
        bool kept;
    };
    const Case cases[] = {
        {"inside", kActionTravelToArea, pRegion->GetId(), {150, 150}, true},
        {"outside", kActionTravelToArea, pRegion->GetId(), {250, 150}, false},
        {"the box's right edge", kActionTravelToArea, pRegion->GetId(), {200, 150}, false},
        {"no such region", kActionTravelToArea, 0x7777, {150, 150}, false},
        {"a creature as region", kActionTravelToArea, m_walker->GetId(), {150, 150}, false},
        {"another action", kActionWaitTicks, pRegion->GetId(), {250, 150}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_walker->ClearQueuedActions();
        m_walker->m_pos = c.at;
        m_walker->AddAction(CScriptAction(c.id, c.region));
        m_walker->AddAction(CScriptAction(kActionMoveToPoint, Centre(1, 1), 0, 0));
        m_walker->DiscardPendingTravel();
        const std::vector<CScriptAction> queued = Queued(m_walker);
        ASSERT_EQ(queued.size(), c.kept ? 2u : 1u);
        EXPECT_EQ(queued[0].m_id, c.kept ? c.id : kActionMoveToPoint);
    }
    m_walker->ClearQueuedActions();
    m_walker->DiscardPendingTravel();
    EXPECT_TRUE(m_walker->m_actionQueue.IsEmpty());
}

// ---- The move to an object ----

// Action 22 with a time limit ends as done on its third tick out of reach;
// without one it walks on. A request is made only on every eighth tick.
TEST_F(MovementTest, TheMoveToAnObjectHasAnOptionalTimeLimit)
{
    CGameSprite* pTarget = NewPlaced(Centre(30, 20));
    Begin(m_walker, CScriptAction(kActionMoveToObject, Bound(*pTarget), 3, 0, 0));
    EXPECT_EQ(m_walker->MoveToObject(pTarget), kRunning);
    EXPECT_EQ(m_walker->MoveToObject(pTarget), kRunning);
    EXPECT_EQ(m_walker->MoveToObject(pTarget), kDone);

    Begin(m_walker, CScriptAction(kActionMoveToObject, Bound(*pTarget), 0, 0, 0));
    m_walker->m_homeRange = 40;
    int requests = 0;
    for (int tick = 0; tick < 20; ++tick) {
        // The search never comes back: a new request every eighth tick.
        CSearchRequest* pBefore = m_walker->m_pathRequest;
        EXPECT_EQ(m_walker->MoveToObject(pTarget), kRunning);
        if (m_walker->m_pathRequest != pBefore)
            ++requests;
        m_walker->m_followRequested = 0;
    }
    EXPECT_EQ(requests, 3);
    EXPECT_EQ(m_walker->m_homeRange, 0);
    CSearchRequest* pRequest = m_walker->m_pathRequest;
    ASSERT_EQ(pRequest->goalObjectCount, 1);
    EXPECT_EQ(pRequest->goalObjectIds[0], pTarget->GetId());
    EXPECT_EQ(pRequest->goalPointCount, 0);
    EXPECT_EQ(m_walker->m_destination.x, pTarget->m_pos.x);

    EXPECT_EQ(m_walker->MoveToObject(nullptr), kFailed);
}

// While its request is pending toward the target's cell the walker waits
// without asking again.
TEST_F(MovementTest, APendingFollowIsNotAskedAgain)
{
    CGameSprite* pTarget = NewPlaced(Centre(30, 20));
    Begin(m_walker, CScriptAction(kActionMoveToObject, Bound(*pTarget), 0, 0, 0));
    ASSERT_EQ(m_walker->MoveToObject(pTarget), kRunning);
    CSearchRequest* pRequest = m_walker->m_pathRequest;
    ASSERT_NE(pRequest, nullptr);
    EXPECT_EQ(m_walker->m_followRequested, 1);
    for (int tick = 0; tick < 10; ++tick)
        EXPECT_EQ(m_walker->MoveToObject(pTarget), kRunning);
    EXPECT_EQ(m_walker->m_pathRequest, pRequest);
    EXPECT_EQ(m_walker->m_followTicks, 1);
}

// Reach: the walker's personal space for an object, the size term of both
// for a creature. Two creatures of personal space 1 reach one cell, not
// every target within 256 cells.
TEST_F(MovementTest, ReachDependsOnBothSizes)
{
    struct Case {
        uint8_t own;
        uint8_t other;
        int32_t cells;
        int16_t result;
    };
    const Case cases[] = {
        {1, 1, 1, kDone}, {1, 1, 2, kRunning}, {1, 1, 100, kRunning},
        {5, 7, 5, kDone}, {5, 7, 6, kRunning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.own) << " " << int(c.other) << " " << c.cells);
        Anim(m_walker).m_personalSpace = c.own;
        m_walker->m_pos = Centre(1, 10);
        CGameSprite* pTarget = NewPlaced(Centre(1 + c.cells, 10), c.other);
        Begin(m_walker, CScriptAction(kActionMoveToObject, Bound(*pTarget), 0, 0, 0));
        EXPECT_EQ(m_walker->MoveToObject(pTarget), c.result);
    }
    // Any other object: the walker's own personal space (5) plus one.
    auto* pRegion = NewRegion({0, 0, 16, 12});
    pRegion->m_pos = Centre(7, 10);
    Begin(m_walker, CScriptAction(kActionMoveToObject, Bound(*pRegion), 0, 0, 0));
    EXPECT_EQ(m_walker->MoveToObject(pRegion), kDone);
    pRegion->m_pos = Centre(8, 10);
    EXPECT_EQ(m_walker->MoveToObject(pRegion), kRunning);
}

// A follower never finishes: within its reach plus four cells it stops its
// walk and answers 1.
TEST_F(MovementTest, AFollowerStopsWithinFourCellsBeyondItsReach)
{
    Anim(m_walker).m_personalSpace = 3;
    CGameSprite* pTarget = NewPlaced(Centre(20, 10), 3);
    // Reach 1: the follower stops within 5 cells.
    struct Case {
        int32_t x;
        bool walks;
    };
    const Case cases[] = {{19, false}, {15, false}, {14, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        m_app->m_cMessageQueue.RemoveAll();
        m_walker->SetPath(new int32_t[2]{pathtest::Key(c.x, 10), pathtest::Key(c.x + 1, 10)}, 2);
        m_walker->m_pos = Centre(c.x, 10);
        Begin(m_walker, CScriptAction(kActionMoveToObject180, Bound(*pTarget), 0, 0, 0));
        EXPECT_EQ(m_walker->MoveToObject(pTarget), kRunning);
        EXPECT_EQ(QueuedOf<CMessageClearPath>().size(), c.walks ? 0u : 1u);
        EXPECT_EQ(m_walker->m_pathRequest != nullptr, c.walks);
    }
}

// ---- The saved location ----

TEST_F(MovementTest, ReturningToTheSavedLocationEndsFacingTheSavedWay)
{
    Begin(m_walker, Move(kActionReturnToSavedLocation, {0, 0}));
    m_walker->m_savedLocation = {0, 50};
    EXPECT_EQ(m_walker->ReturnToSavedLocation(), kDone);
    EXPECT_EQ(m_walker->m_pathRequest, nullptr);

    m_walker->m_direction = 6;
    EXPECT_EQ(m_walker->SaveLocation(), kDone);
    EXPECT_EQ(m_walker->m_savedLocation.x, Centre(10, 10).x);
    EXPECT_EQ(m_walker->m_savedDirection, 6);

    // Walked away and facing elsewhere: the walk back asks for a path.
    m_walker->m_pos = Centre(20, 20);
    m_walker->m_direction = 0;
    m_walker->m_desiredDirection = 0;
    EXPECT_EQ(m_walker->ReturnToSavedLocation(), kRunning);
    EXPECT_NE(m_walker->m_pathRequest, nullptr);
    EXPECT_EQ(m_walker->m_desiredDirection, 0);

    // Arrived: turns to the saved facing.
    m_walker->m_pos = Centre(10, 10);
    m_app->m_cMessageQueue.RemoveAll();
    EXPECT_EQ(m_walker->ReturnToSavedLocation(), kDone);
    EXPECT_EQ(m_walker->m_desiredDirection, 6);

    // A failed short walk turns as well.
    m_walker->m_pos = Centre(20, 20);
    m_walker->m_desiredDirection = 0;
    m_walker->CancelPathSearch();
    Begin(m_walker, Move(kActionReturnToSavedLocation, {0, 0}, -2));
    m_walker->m_actionTicks = 1;
    EXPECT_EQ(m_walker->ReturnToSavedLocation(), kFailed);
    EXPECT_EQ(m_walker->m_desiredDirection, 6);
}

// ---- Line paths ----

class ShortenPathTest : public MovementTest {
protected:
    struct Result {
        Cell at;
        std::vector<Cell> path;
        uint8_t reached;
    };
    Result Shorten(const std::vector<POINT>& cells, int16_t n)
    {
        const std::vector<int32_t> keys = pathtest::Keys(cells);
        int32_t* pPath = keys.empty() ? nullptr : new int32_t[keys.size()];
        std::copy(keys.begin(), keys.end(), pPath);
        int16_t length = static_cast<int16_t>(keys.size());
        Result r;
        r.reached = 0xEE;
        POINT out = {-7, -7};
        const POINT& answer = m_walker->ShortenPath(out, pPath, length, n, r.reached);
        EXPECT_EQ(&answer, &out);
        r.at = C(out);
        for (int16_t i = 0; i < length; ++i)
            r.path.push_back({pPath[i] % 320, 319 - pPath[i] / 320});
        delete[] pPath;
        return r;
    }
    static std::vector<POINT> Line(int32_t from, int32_t to, int32_t y)
    {
        std::vector<POINT> cells;
        for (int32_t x = from; x <= to; ++x)
            cells.push_back({x, y});
        return cells;
    }
};

// A straight path of neighbouring cells loses 3, 6 and 9 cells for the
// first three places in the line, and the answer is the new end's corner.
TEST_F(ShortenPathTest, AStraightPathIsCutByThreeCellsAPlace)
{
    for (int16_t n : {1, 2, 3}) {
        SCOPED_TRACE(n);
        const Result r = Shorten(Line(0, 19, 4), n);
        EXPECT_EQ(r.reached, 0);
        ASSERT_EQ(r.path.size(), static_cast<size_t>(20 - 3 * n));
        EXPECT_EQ(r.path.back(), Cell(19 - 3 * n, 4));
        EXPECT_EQ(r.at, C(Corner(19 - 3 * n, 4)));
    }
}

// A long last segment is shortened in place by the rest to cut.
TEST_F(ShortenPathTest, ALongSegmentIsShortenedInPlace)
{
    // Straight: 3 of 10 cells.
    Result r = Shorten({{2, 2}, {5, 2}, {15, 2}}, 1);
    EXPECT_EQ(r.path, (std::vector<Cell>{{2, 2}, {5, 2}, {12, 2}}));
    EXPECT_EQ(r.at, C(Corner(12, 2)));
    EXPECT_EQ(r.reached, 0);
    // Diagonal: 3 of a Euclidean 14.1 (rounded 14) along (-10, -10): -30/14
    // of each coordinate, rounded down to -3.
    r = Shorten({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {13, 13}}, 1);
    EXPECT_EQ(r.path.back(), Cell(10, 10));
    // Across two segments: 1 cell, then 2 of 5.
    r = Shorten({{0, 6}, {1, 6}, {2, 6}, {7, 6}, {8, 6}}, 1);
    EXPECT_EQ(r.path, (std::vector<Cell>{{0, 6}, {1, 6}, {2, 6}, {5, 6}}));
}

// Where fewer than three cells would remain, the end is pushed back beyond
// the cell before it and the path stays as it was; paths of fewer than two
// cells, and repeated cells, are answered without reading outside the path.
TEST_F(ShortenPathTest, TooShortPathsAreExtrapolated)
{
    Result r = Shorten({{10, 5}, {11, 5}, {12, 5}}, 2);
    EXPECT_EQ(r.reached, 1);
    EXPECT_EQ(r.at, C(Corner(5, 5)));
    EXPECT_EQ(r.path.size(), 3u);

    r = Shorten({{9, 9}}, 1);
    EXPECT_EQ(r.reached, 1);
    EXPECT_EQ(r.at, C(Corner(9, 9)));
    EXPECT_EQ(r.path.size(), 1u);

    r = Shorten({}, 1);
    EXPECT_EQ(r.reached, 1);
    EXPECT_EQ(r.at, C(m_walker->m_pos));

    r = Shorten({{4, 4}, {4, 4}}, 1);
    EXPECT_EQ(r.reached, 1);
    EXPECT_EQ(r.at, C(Corner(4, 4)));
}

TEST_F(MovementTest, ClearingWaypointsEmptiesBothLists)
{
    for (int16_t n : {3, 5}) {
        m_walker->m_waypointRecords.AddTail(new int32_t[n]());
        m_walker->m_waypointList.AddTail(reinterpret_cast<void*>(static_cast<intptr_t>(n)));
    }
    m_walker->ClearWaypoints();
    EXPECT_TRUE(m_walker->m_waypointRecords.IsEmpty());
    EXPECT_TRUE(m_walker->m_waypointList.IsEmpty());
}

} // namespace
