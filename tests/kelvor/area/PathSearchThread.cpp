// The search requests and the path-search thread: batches, cancellation,
// stopping (with requests queued and during a batch), goals on the
// searcher's own cell, friends that block or do not, where normal and
// priority requests start, and the request's budgets and copy. The tests
// hand the thread its work under the search lock and wait for the states it
// sets there; nothing waits on the clock.
#include "area/CPathSearch.h"

#include "animation/ObjAnimation.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"

#include "PathSearchTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

using pathtest::Key;

// Runs each threaded test against a real game state whose worker shares the search lock, the two
// request lists and the semaphore with the test. The tests meet these states: 1 is a request the
// thread has taken, 2 one left without a goal, 3 one that was searched, whether or not the goal
// was reached, and 5 one that was not searched. A request seen in state 2, 3 or 5 is the test's to
// delete.
class PathSearchThreadTest : public PathMapTest {
protected:
    void SetUp() override
    {
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        m_area->game = m_game.get();
        m_table[8] = 255;   // an occupied cell blocks
    }
    void TearDown() override
    {
        // The game goes first, while the application still points at it, because its destruction
        // stops the thread. A test that has already reset the game makes this a no-op.
        m_game.reset();
        m_app->m_pVtxGame = nullptr;
    }
    void Start()
    {
        Load({"........", "........", "........"});
        ASSERT_TRUE(m_game->StartPathSearchThread());
    }
    // A creature standing on the cell, marked on the live search map.
    CGameSprite* AddCreature(POINT cell)
    {
        auto* pSprite = new CGameSprite(nullptr, 0);
        pSprite->GetAnimation().m_animationType = new CGameAnimationType;   // footprint 3
        int32_t id = -1;
        EXPECT_EQ(m_game->m_objectRegistry.Add(&id, pSprite, INFINITE), CGameObjectRegistry::kDone);
        pSprite->m_id = id;
        pSprite->m_pArea = m_area.get();
        // The centre of the cell in pixels, with cells 16 wide and 12 high: cell (3, 1) gives (56,
        // 18), and dividing by 16 and 12 leads back to (3, 1).
        pSprite->m_pos = {cell.x * 16 + 8, cell.y * 12 + 6};
        // A footprint of 3 marks a 3 x 3 square around the cell, clipped at the map's edge. As
        // entry 8 of the table is 255, those marks block whoever has to cross them.
        m_area->searchMap.AddObject(cell, pSprite->GetAnimation().GetPersonalSpace());
        return pSprite;
    }
    // A request of the creature toward a point (pixels).
    CSearchRequest* Request(CGameSprite* pSource, POINT goal, int32_t priority = 1)
    {
        auto* pRequest = new CSearchRequest;
        pRequest->Reset();
        pRequest->sourceId = pSource->m_id;
        pRequest->searchMap = &m_area->searchMap;
        // Allegiance 31 ignores the fog of war, so no fog map has to be set up.
        pRequest->allegiance = 31;
        std::copy(std::begin(m_table), std::end(m_table), pRequest->terrainTable);
        pRequest->priority = priority;
        POINT at;
        pSource->GetPosition(at);
        pRequest->start[0] = at.x / 16;
        pRequest->start[1] = at.y / 12;
        // First and maximum budgets are equal, so the outcome does not hang on whether the
        // extended-search flag lets a search go on.
        pRequest->budgetPriority = pRequest->maxPriority = 4000;
        pRequest->budgetNormal = pRequest->maxNormal = 4000;
        pRequest->goalPointCount = 1;
        pRequest->goalPoints = new POINT[1]{goal};
        return pRequest;
    }
    static POINT Pixel(int32_t x, int32_t y) { return {x * 16 + 8, y * 12 + 6}; }
    // Queues the request as a requester does (the caller may hold the lock).
    void Submit(CSearchRequest* pRequest)
    {
        // The lock has to be re-entrant for its owning thread, since some tests call this while
        // holding it to queue several requests unseen by the worker.
        CSingleLock lock(&m_game->searchLock, TRUE);
        if (pRequest->priority != 0) {
            m_game->priorityRequests.AddTail(pRequest);
            // Clearing the flag here means that a 1 read after the batch was set by the thread.
            m_game->extendedSearch.store(0);
        } else {
            m_game->normalRequests.AddTail(pRequest);
        }
        // The count stops at 1, so a further release before the thread wakes adds nothing. One
        // wake-up may therefore stand for several queued requests.
        ReleaseSemaphore(m_game->pathSearchSemaphore.load(), 1, nullptr);
    }
    uint8_t State(CSearchRequest* pRequest)
    {
        CSingleLock lock(&m_game->searchLock, TRUE);
        return pRequest->state;
    }
    // Waits for the thread to give the request one of the states; the state
    // is read under the search lock, which the thread holds from setting a
    // final state until it sleeps again.
    bool WaitFor(CSearchRequest* pRequest, std::initializer_list<uint8_t> states)
    {
        // The limit counts polls, not time. A request that never gets there makes the wait return
        // false instead of hanging the test.
        for (int i = 0; i < 20000000; ++i) {
            const uint8_t state = State(pRequest);
            for (uint8_t s : states)
                if (state == s)
                    return true;
            std::this_thread::yield();
        }
        return false;
    }
    bool WaitDone(CSearchRequest* pRequest) { return WaitFor(pRequest, {2, 3, 5}); }
    // What the game state's destruction does to stop the thread.
    void RequestStop()
    {
        CSingleLock lock(&m_game->searchLock, TRUE);
        // The flag alone would not wake a sleeping thread, so the release follows it. Setting the
        // flag first lets the woken thread find it.
        m_game->pathThreadStop.store(1);
        ReleaseSemaphore(m_game->pathSearchSemaphore.load(), 1, nullptr);
    }
    std::vector<int32_t> PathOf(CSearchRequest* pRequest)
    {
        return std::vector<int32_t>(pRequest->path, pRequest->path + pRequest->pathLength);
    }

    std::unique_ptr<CVtxGame> m_game;
};

TEST_F(PathSearchThreadTest, RequestsQueuedBeforeTheWakeUpAreServedInOneBatch)
{
    Start();
    CGameSprite* pSource = AddCreature({0, 0});
    std::vector<CSearchRequest*> requests = {Request(pSource, Pixel(7, 0), 0), Request(pSource, Pixel(7, 2), 0),
                                             Request(pSource, Pixel(4, 2), 1)};
    {
        // Three releases of a semaphore whose count stops at 1.
        CSingleLock lock(&m_game->searchLock, TRUE);
        // Holding the lock across all three submissions keeps the thread from taking the first one
        // early. A thread that served one request per wake-up would leave the other two waiting,
        // and the loop below would fail.
        for (CSearchRequest* pRequest : requests)
            Submit(pRequest);
    }
    for (CSearchRequest* pRequest : requests) {
        ASSERT_TRUE(WaitFor(pRequest, {3}));
        EXPECT_EQ(pRequest->result, 1);
        EXPECT_GT(pRequest->pathLength, 0);
    }
    EXPECT_EQ(PathOf(requests[0]).back(), Key(7, 0));
    EXPECT_EQ(PathOf(requests[2]).back(), Key(4, 2));
    // The last priority request was allowed its maximum budget.
    EXPECT_EQ(m_game->extendedSearch.load(), 1);
    {
        CSingleLock lock(&m_game->searchLock, TRUE);
        // A zero timeout only probes the count. WAIT_TIMEOUT shows that no wake-up is left over
        // from the extra releases.
        EXPECT_EQ(WaitForSingleObject(m_game->pathSearchSemaphore.load(), 0), WAIT_TIMEOUT);
        EXPECT_TRUE(m_game->priorityRequests.IsEmpty());
        EXPECT_TRUE(m_game->normalRequests.IsEmpty());
    }
    // The thread sleeps until the next submission, which it serves.
    CSearchRequest* pLater = Request(pSource, Pixel(2, 2), 0);
    Submit(pLater);
    ASSERT_TRUE(WaitFor(pLater, {3}));
    requests.push_back(pLater);
    for (CSearchRequest* pRequest : requests)
        delete pRequest;
}

TEST_F(PathSearchThreadTest, ACancelledRequestIsDeletedUnsearched)
{
    Start();
    CGameSprite* pSource = AddCreature({0, 0});
    CGameSprite* pHeld = AddCreature({5, 2});
    // Searching the cancelled request would wait for its held searcher.
    CGameObject* pObject = nullptr;
    ASSERT_EQ(m_game->m_objectRegistry.GetDeny(pHeld->m_id, 0, &pObject, INFINITE), CGameObjectRegistry::kDone);
    CSearchRequest* pCancelled = Request(pHeld, Pixel(0, 2));
    // Queued behind the cancelled request in the same priority list, so it is reached only if the
    // thread gets past that one without waiting for the held creature.
    CSearchRequest* pServed = Request(pSource, Pixel(7, 0));
    {
        CSingleLock lock(&m_game->searchLock, TRUE);
        Submit(pCancelled);
        Submit(pServed);
        // Set before the lock is released, so the thread cannot meet the request uncancelled. From
        // then on the thread deletes it, and the test must not touch the pointer again.
        pCancelled->state = CSearchRequest::StateCancelled;   // the owner's cancel
    }
    ASSERT_TRUE(WaitFor(pServed, {3}));
    // Released only after the wait; an earlier release would let a mistaken search of the
    // cancelled request pass unnoticed.
    m_game->m_objectRegistry.ReleaseDeny(pHeld->m_id, 0);
    delete pServed;
}

TEST_F(PathSearchThreadTest, AStopWithRequestsQueuedMarksThemNotSearched)
{
    Start();
    CGameSprite* pSource = AddCreature({0, 0});
    CSearchRequest* pQueued = Request(pSource, Pixel(7, 0));
    CSearchRequest* pCancelled = Request(pSource, Pixel(7, 2));
    {
        CSingleLock lock(&m_game->searchLock, TRUE);
        Submit(pQueued);
        Submit(pCancelled);
        pCancelled->state = CSearchRequest::StateCancelled;
        // No further release is needed, because the submissions have already raised the semaphore.
        // The lock makes the thread see both requests and the stop together.
        m_game->pathThreadStop.store(1);
    }
    ASSERT_TRUE(WaitFor(pQueued, {5}));
    EXPECT_EQ(pQueued->path, nullptr);
    // Ends the thread before the request is deleted.
    m_game.reset();
    delete pQueued;
}

TEST_F(PathSearchThreadTest, AStopDuringABatchStillEndsTheThread)
{
    Start();
    CGameSprite* pSource = AddCreature({0, 0});
    CGameObject* pObject = nullptr;
    ASSERT_EQ(m_game->m_objectRegistry.GetDeny(pSource->m_id, 0, &pObject, INFINITE), CGameObjectRegistry::kDone);
    CSearchRequest* pRequest = Request(pSource, Pixel(7, 0));
    // The thread must wait for the held creature without owning the search lock; otherwise neither
    // reading state 1 nor requesting the stop below could get through.
    Submit(pRequest);
    // The thread took the request and waits for its searcher.
    ASSERT_TRUE(WaitFor(pRequest, {1}));
    // The stop comes before the creature is released, so it surely falls within the batch. The
    // request already taken is still searched and ends in state 3, not 5.
    RequestStop();
    m_game->m_objectRegistry.ReleaseDeny(pSource->m_id, 0);
    ASSERT_TRUE(WaitFor(pRequest, {3}));
    m_game.reset();   // returns: the thread ended
    delete pRequest;
}

TEST_F(PathSearchThreadTest, AnEmptyWakeUpEndsTheThread)
{
    Start();
    RequestStop();
    // The check is that this returns; a thread that missed the stop would keep the destruction
    // waiting.
    m_game.reset();
}

TEST_F(PathSearchThreadTest, AGoalOnTheSearchersOwnCellIsDropped)
{
    Start();
    CGameSprite* pSource = AddCreature({3, 1});
    // Pixel (56, 18) lies in cell (3, 1), where the creature stands. It is the only goal, so
    // dropping it ends the request in state 2 with no path.
    CSearchRequest* pRequest = Request(pSource, Pixel(3, 1));
    Submit(pRequest);
    ASSERT_TRUE(WaitFor(pRequest, {2}));
    EXPECT_EQ(pRequest->path, nullptr);
    EXPECT_EQ(m_area->pathSearchActive.load(), 0);
    delete pRequest;
}

TEST_F(PathSearchThreadTest, AStandingFriendBlocksItsSquareAndAMovingOneDoesNot)
{
    // A single row leaves no way round. The friend on column 3 marks columns 2 to 4, so a blocked
    // search ends at column 1 with result 0. The searcher's own marks on columns 0 and 1 do not
    // stop it.
    Load({"......."});
    ASSERT_TRUE(m_game->StartPathSearchThread());
    CGameSprite* pSource = AddCreature({0, 0});
    CGameSprite* pFriend = AddCreature({3, 0});
    for (int16_t sequence : {0, 11}) {
        pFriend->m_sequence = sequence;
        CSearchRequest* pRequest = Request(pSource, Pixel(6, 0));
        pRequest->friendCount = 1;
        pRequest->friendIds = new int32_t[1]{pFriend->m_id};
        Submit(pRequest);
        ASSERT_TRUE(WaitFor(pRequest, {3}));
        if (sequence == 0) {
            EXPECT_EQ(pRequest->result, 0);
            EXPECT_EQ(PathOf(pRequest).back(), Key(1, 0));
        } else {
            EXPECT_EQ(pRequest->result, 1);
            EXPECT_EQ(PathOf(pRequest).back(), Key(6, 0));
        }
        delete pRequest;
    }
}

TEST_F(PathSearchThreadTest, NormalRequestsStartAtTheirStoredCellAndPriorityOnesAtTheObject)
{
    Start();
    CGameSprite* pSource = AddCreature({0, 0});
    for (int32_t priority : {0, 1}) {
        CSearchRequest* pRequest = Request(pSource, Pixel(7, 2), priority);
        // The stored cell (2, 1) differs from the creature's cell (0, 0), so the first key tells
        // which start was used: 101762 for the normal request, 102080 for the priority one.
        pRequest->start[0] = 2;
        pRequest->start[1] = 1;
        Submit(pRequest);
        ASSERT_TRUE(WaitFor(pRequest, {3}));
        EXPECT_EQ(PathOf(pRequest).front(), priority != 0 ? Key(0, 0) : Key(2, 1));
        delete pRequest;
    }
}

TEST_F(PathSearchThreadTest, RequestsWhoseSearcherIsGoneOrElsewhereAreNotSearched)
{
    Start();
    CGameSprite* pSource = AddCreature({0, 0});
    CGameArea other(1);
    CSearchRequest* pElsewhere = Request(pSource, Pixel(7, 0));
    // The creature stands in the fixture's area, so a request naming another area's map does not
    // match it.
    pElsewhere->searchMap = &other.searchMap;
    CSearchRequest* pGone = Request(pSource, Pixel(7, 0));
    pGone->sourceId = 0x7FFF0001;
    Submit(pElsewhere);
    ASSERT_TRUE(WaitFor(pElsewhere, {5}));
    Submit(pGone);
    ASSERT_TRUE(WaitFor(pGone, {5}));
    // Without a path search nothing is searched.
    CPathSearch* pSearch = m_game->m_pathSearch;
    // Changed without the lock: the last wait returned only once the thread had finished its
    // batch, and it sleeps until the next submission.
    m_game->m_pathSearch = nullptr;
    CSearchRequest* pNoSearch = Request(pSource, Pixel(7, 0));
    Submit(pNoSearch);
    ASSERT_TRUE(WaitFor(pNoSearch, {5}));
    m_game->m_pathSearch = pSearch;
    for (CSearchRequest* pRequest : {pElsewhere, pGone, pNoSearch})
        delete pRequest;
}

TEST_F(PathSearchThreadTest, AGoalObjectIsReachedThroughItsOwnSquare)
{
    Start();
    CGameSprite* pSource = AddCreature({0, 1});
    CGameSprite* pGoal = AddCreature({6, 1});
    CSearchRequest* pRequest = Request(pSource, Pixel(0, 0));
    // A count of zero switches off the goal point that the helper filled in, leaving the creature
    // as the only goal.
    pRequest->goalPointCount = 0;
    pRequest->goalObjectCount = 1;
    pRequest->goalObjectIds = new int32_t[1]{pGoal->m_id};
    Submit(pRequest);
    ASSERT_TRUE(WaitFor(pRequest, {3}));
    EXPECT_EQ(pRequest->result, 1);
    // The goal's marks cover columns 5 to 7 on all three rows, so cell (6, 1) can be reached only
    // if they are lifted for this search.
    EXPECT_EQ(PathOf(pRequest).back(), Key(6, 1));
    delete pRequest;
}

// No thread: the request record alone.
TEST_F(PathSearchThreadTest, ResetShrinksTheFirstBudgetsWithoutAMeasuredFrameRate)
{
    CPathSearch::ReadNodeLimit("");
    CSearchRequest request;
    request.Reset();
    // The first budgets lie far below their maxima, 100 against 4000 and 40 against 2000, which is
    // why the request helper overwrites them.
    EXPECT_EQ(request.budgetPriority, 100);
    EXPECT_EQ(request.maxPriority, 4000);
    EXPECT_EQ(request.budgetNormal, 40);
    EXPECT_EQ(request.maxNormal, 2000);
    EXPECT_EQ(request.state, 0);
    EXPECT_EQ(request.allegiance, 2);
    EXPECT_EQ(request.sourceId, -1);
    EXPECT_EQ(request.terrainTable[7], 255);
}

TEST_F(PathSearchThreadTest, CopyRequestCopiesTheArraysAndStartsAfresh)
{
    CSearchRequest source;
    source.Reset();
    // State, priority, retry flag and start are given values unlike those of a fresh request, so
    // any of them carried over by the copy would show.
    source.state = 3;
    source.priority = 0;
    source.blockedRetry = 1;
    source.start[0] = 4;
    source.sourceId = 9;
    source.terrainTable[3] = 7;
    source.friendCount = 2;
    source.friendIds = new int32_t[2]{5, 6};
    source.goalPointCount = 1;
    source.goalPoints = new POINT[1]{{10, 20}};
    CSearchRequest copy;
    copy.CopyRequest(source);
    EXPECT_EQ(copy.state, 0);
    EXPECT_EQ(copy.priority, 1);
    EXPECT_EQ(copy.blockedRetry, 0);
    // The stored start is dropped. The copy has priority 1, and priority requests start from the
    // creature's position anyway.
    EXPECT_EQ(copy.start[0], -1);
    EXPECT_EQ(copy.sourceId, 9);
    EXPECT_EQ(copy.terrainTable[3], 7);
    ASSERT_EQ(copy.friendCount, 2);
    // The copy needs arrays of its own, so that either request can go away without affecting the
    // other.
    EXPECT_NE(copy.friendIds, source.friendIds);
    EXPECT_EQ(copy.friendIds[1], 6);
    EXPECT_EQ(copy.goalPoints[0].y, 20);
    EXPECT_EQ(copy.goalObjectIds, nullptr);
}

} // namespace
