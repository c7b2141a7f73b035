// The creature's walking: cell keys, the short path walked backwards, the
// first step, stepping onto cell centres, standing to turn, taking over a
// finished search (a goal reached, a search stopped short), the blocked
// step, withdrawing a request, flying creatures, and the walk to a point
// with the path-search thread running. The thread runs in one case only;
// elsewhere the test plays its part on the request by hand.
#include "creature/ObjCreature.h"

#include "area/CPathSearch.h"
#include "area/CSearchBitmap.h"
#include "message/CMessage.h"

#include "kelvor/area/AreaGameTest.h"
#include "kelvor/area/PathSearchTest.h"
#include "kelvor/creature/TestAnimationType.h"
#include "crt/Crt.h"
#include "fixtures/CreatureWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using creaturetest::TestAnimationType;
using pathtest::Key;

// The pixel centre of a search-map cell.
POINT Centre(int32_t x, int32_t y)
{
    return {x * 16 + 8, y * 12 + 6};
}

class WalkingTest : public AreaGameTest {
protected:
    void SetUp() override
    {
        AreaGameTest::SetUp();
        const std::vector<std::string> rows(15, std::string(24, '.'));
        InstallFiles("bmp", {{"WALKSR", pathtest::SearchBitmap(rows)}});
        m_area->searchMap.Load(m_area, "WALKSR");
        const std::string image = fixtures::CreatureWriter().Bytes();
        m_creature = CGameSprite::Create(reinterpret_cast<const BYTE*>(image.data()),
                                         static_cast<uint32_t>(image.size()));
        ASSERT_NE(m_creature, nullptr);
        delete m_creature->m_animation.m_animationType;
        m_anim = new TestAnimationType;
        m_anim->m_personalSpace = 1;
        m_creature->m_animation.m_animationType = m_anim;
        m_creature->m_pArea = m_area;
        Place(Centre(10, 10));
    }
    void TearDown() override
    {
        // Requests still queued belong to the lists, not to the creature.
        DropQueued();
        AreaGameTest::TearDown();
    }

    // Stands the creature at a pixel point, its footprint marked, as joining
    // the area does.
    void Place(POINT pixel)
    {
        CGameSprite& c = *m_creature;
        if (c.m_pos.x >= 0)
            m_area->searchMap.RemoveObject({c.m_pos.x / 16, c.m_pos.y / 12}, m_anim->m_personalSpace);
        c.m_pos = pixel;
        c.m_exactPos = {pixel.x * 1024, pixel.y * 4096 / 3};
        m_area->searchMap.AddObject({pixel.x / 16, pixel.y / 12}, m_anim->m_personalSpace);
    }
    void SetSpeed(double speed) { m_anim->m_currentMoveScale = speed; }
    // A path through the cells, given to the creature as the set-path
    // message does.
    void GivePath(const std::vector<POINT>& cells)
    {
        const std::vector<int32_t> keys = pathtest::Keys(cells);
        int32_t* pPath = new int32_t[keys.size()];
        std::copy(keys.begin(), keys.end(), pPath);
        m_creature->SetPath(pPath, static_cast<int16_t>(keys.size()));
    }
    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            m_creature->FollowPath();
    }
    // A request in the state the thread leaves it in, held by the creature.
    CSearchRequest* HeldRequest(uint8_t state, uint8_t delay = 0, int32_t priority = 1)
    {
        auto* pRequest = new CSearchRequest;
        pRequest->Reset();
        pRequest->state = state;
        pRequest->delay = delay;
        pRequest->priority = priority;
        pRequest->sourceId = m_creature->GetId();
        m_creature->m_pathRequest = pRequest;
        return pRequest;
    }
    // Gives a held request a finished search's result.
    static void Finish(CSearchRequest* pRequest, const std::vector<POINT>& cells, int16_t result)
    {
        const std::vector<int32_t> keys = pathtest::Keys(cells);
        pRequest->path = new int32_t[keys.size()];
        std::copy(keys.begin(), keys.end(), pRequest->path);
        pRequest->pathLength = static_cast<int16_t>(keys.size());
        pRequest->result = result;
        pRequest->state = CSearchRequest::StateDone;
    }
    std::vector<CSearchRequest*> List(bool priority)
    {
        CSingleLock lock(&Game().searchLock, TRUE);
        auto& list = priority ? Game().priorityRequests : Game().normalRequests;
        std::vector<CSearchRequest*> found;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            found.push_back(list.GetNext(pos));
        return found;
    }
    void DropQueued()
    {
        CSingleLock lock(&Game().searchLock, TRUE);
        for (auto* pList : {&Game().priorityRequests, &Game().normalRequests})
            while (!pList->IsEmpty()) {
                CSearchRequest* pRequest = pList->RemoveHead();
                if (pRequest != m_creature->m_pathRequest)
                    delete pRequest;
            }
    }
    void RunMessages() { m_app->m_cMessageQueue.RunMessages(); }
    std::vector<uint8_t> CellFlags()
    {
        const CSearchBitmap& map = m_area->searchMap;
        return std::vector<uint8_t>(map.cellFlags, map.cellFlags + map.width * map.height);
    }

    CGameSprite* m_creature = nullptr;
    TestAnimationType* m_anim = nullptr;
};

// Keys are x + (319 - y) x 320; a short path whose ends lie at most 4 cells
// apart either way is walked backwards.
TEST_F(WalkingTest, ShortPathsWalkBackwardsAndTheFirstStepTakesKeyOne)
{
    struct Case {
        std::vector<POINT> cells;
        BOOL backwards;
    };
    const std::vector<Case> cases = {
        {{{10, 10}, {11, 10}, {12, 10}}, TRUE},
        {{{10, 10}, {11, 11}, {12, 12}, {14, 14}}, TRUE},
        {{{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}}, FALSE},
        {{{10, 10}, {12, 10}, {15, 10}}, FALSE},
        {{{10, 10}, {12, 11}, {13, 15}}, FALSE},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        GivePath(cases[i].cells);
        EXPECT_EQ(m_creature->m_walkBackwards, cases[i].backwards);
        EXPECT_EQ(m_creature->m_pathIndex, 1);
    }

    // The waypoint is the creature's own spot: the first step aims at key 1,
    // and others see the creature in that cell already.
    SetSpeed(4.0);
    GivePath({{10, 10}, {13, 12}, {16, 14}, {18, 14}, {19, 14}});
    Step();
    EXPECT_EQ(m_creature->m_pathIndex, 2);
    EXPECT_EQ(m_creature->m_waypoint.x, Centre(13, 12).x);
    EXPECT_EQ(m_creature->m_waypoint.y, Centre(13, 12).y);
    POINT seen;
    m_creature->GetPosition(seen);
    EXPECT_EQ(seen.x, Centre(13, 12).x);
    EXPECT_EQ(seen.y, Centre(13, 12).y);
    EXPECT_EQ(m_creature->m_sequence, 11);
}

// Above 8 pixels a tick the step is a whole number of ticks, (d + s / 2) / s,
// or one when the centre is nearer than s.
TEST_F(WalkingTest, FastCreaturesLandOnTheCellCentre)
{
    struct Case {
        int32_t startX;
        int ticks;
    };
    for (const Case& c : {Case{170, 3}, Case{190, 1}}) {
        SCOPED_TRACE(c.startX);
        SetSpeed(12.0);
        Place({c.startX, 126});
        m_creature->SetDirection(12);
        GivePath({{c.startX / 16, 10}, {12, 10}, {16, 10}, {18, 10}, {20, 10}});
        Step(c.ticks - 1);
        EXPECT_NE(m_creature->m_pos.x, 200);
        Step();
        EXPECT_EQ(m_creature->m_pos.x, 200);
        EXPECT_EQ(m_creature->m_pos.y, 126);
    }
}

// A speed of 256 or more has an 8-bit integer part of 0: it counts as 1, so
// a far cell is reached a pixel a tick instead of dividing by zero.
TEST_F(WalkingTest, ASpeedOf256StillSteps)
{
    SetSpeed(256.0);
    m_creature->SetDirection(12);
    GivePath({{10, 10}, {20, 10}, {21, 10}, {22, 10}, {23, 10}});
    // The cell centre is 160 pixels away, nearer than the speed: one tick.
    Step();
    EXPECT_EQ(m_creature->m_pos.x, Centre(20, 10).x);

    Place(Centre(1, 10));
    GivePath({{1, 10}, {20, 10}, {21, 10}, {22, 10}, {23, 10}});
    Step();
    EXPECT_EQ(m_creature->m_pos.x, Centre(1, 10).x + 1);
    EXPECT_EQ(m_creature->m_sequence, 11);
}

// More than four directions to turn (as plain numbers, 5 to 8) stands the
// creature while the tick turns it; 9 and more does not, nor does walking
// backwards.
TEST_F(WalkingTest, CreaturesStandToTurnOnlyForFiveToEightDirections)
{
    // From the centre of cell (10, 10), ready to walk, one step along a path.
    auto Start = [&](int16_t facing, const std::vector<POINT>& cells) {
        SetSpeed(4.0);
        Place(Centre(10, 10));
        m_creature->SetSequence(8);
        m_creature->SetDirection(facing);
        GivePath(cells);
        Step();
    };
    struct Case {
        int16_t facing;
        std::vector<POINT> cells;
        int16_t desired;
        BOOL stands;
    };
    const std::vector<Case> cases = {
        {2, {{10, 10}, {10, 7}, {10, 4}, {10, 2}, {10, 1}}, 8, TRUE},
        {3, {{10, 10}, {10, 7}, {10, 4}, {10, 2}, {10, 1}}, 8, TRUE},
        {0, {{10, 10}, {10, 7}, {10, 4}, {10, 2}, {10, 1}}, 8, TRUE},
        {4, {{10, 10}, {10, 7}, {10, 4}, {10, 2}, {10, 1}}, 8, FALSE},
        {1, {{10, 10}, {12, 8}, {14, 6}, {16, 4}, {18, 2}}, 10, FALSE},
        {2, {{10, 10}, {10, 9}, {10, 8}}, 8, FALSE},   // short: walked backwards
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        Start(cases[i].facing, cases[i].cells);
        EXPECT_EQ(m_creature->m_desiredDirection, cases[i].desired);
        EXPECT_EQ(m_creature->m_turningInPlace, cases[i].stands);
        EXPECT_EQ(m_creature->m_pos.y == 126, cases[i].stands != FALSE);
    }

    // A standing creature walks on once the turning has brought it within
    // four directions.
    Start(2, cases[0].cells);
    Step();
    EXPECT_TRUE(m_creature->m_turningInPlace);
    EXPECT_EQ(m_creature->m_pos.y, 126);
    m_creature->m_direction = 4;
    Step();
    EXPECT_FALSE(m_creature->m_turningInPlace);
    EXPECT_LT(m_creature->m_pos.y, 126);
}

// The thread's result comes to the creature by message: a path of one cell
// stands it on its goal; a search stopped short walks the part found while
// its continuation is searched from that part's last cell.
TEST_F(WalkingTest, FinishedSearchesAreTakenOver)
{
    m_creature->SetSequence(8);
    Finish(HeldRequest(CSearchRequest::StateQueued), {{10, 10}}, 1);
    Step();
    EXPECT_EQ(m_creature->m_pathRequest, nullptr);
    RunMessages();
    EXPECT_EQ(m_creature->m_path, nullptr);
    EXPECT_EQ(m_creature->m_sequence, 7);

    CSearchRequest* pRequest = HeldRequest(CSearchRequest::StateQueued);
    Finish(pRequest, {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}}, 0);
    Step();
    EXPECT_EQ(m_creature->m_pathRequest, pRequest);
    EXPECT_EQ(pRequest->state, CSearchRequest::StateQueued);
    EXPECT_EQ(pRequest->priority, 0);
    EXPECT_EQ(pRequest->delay, 0);
    EXPECT_EQ(pRequest->start[0], 14);
    EXPECT_EQ(pRequest->start[1], 10);
    EXPECT_EQ(pRequest->path, nullptr);
    EXPECT_EQ(List(false), std::vector<CSearchRequest*>{pRequest});
    EXPECT_TRUE(List(true).empty());
    RunMessages();
    ASSERT_NE(m_creature->m_path, nullptr);
    EXPECT_EQ(m_creature->m_pathLength, 5);
    EXPECT_EQ(m_creature->m_path[4], Key(14, 10));
    Step();
    EXPECT_EQ(m_creature->m_sequence, 11);
    EXPECT_GT(m_creature->m_pos.x, Centre(10, 10).x);

    // A search with nothing to find stands the creature.
    DropQueued();
    delete pRequest;
    m_creature->m_pathRequest = nullptr;
    m_creature->ClearPath();
    HeldRequest(CSearchRequest::StateNoGoal);
    Step();
    EXPECT_EQ(m_creature->m_pathRequest, nullptr);
    EXPECT_EQ(m_creature->m_sequence, 7);
}

// A delayed request counts down on each walking step and is queued when its
// delay ends; a continuation still queued when the path runs out is
// withdrawn and searched afresh from where the creature stands.
TEST_F(WalkingTest, DelayedRequestsAreQueuedWhenTheirDelayEnds)
{
    CSearchRequest* pRequest = HeldRequest(CSearchRequest::StateQueued, 3);
    Step(2);
    EXPECT_EQ(pRequest->delay, 1);
    EXPECT_TRUE(List(true).empty());
    Step();
    EXPECT_EQ(pRequest->delay, 0);
    EXPECT_EQ(List(true), std::vector<CSearchRequest*>{pRequest});
    Step(3);
    EXPECT_EQ(List(true), std::vector<CSearchRequest*>{pRequest});

    DropQueued();
    delete pRequest;
    CSearchRequest* pContinued = HeldRequest(CSearchRequest::StateQueued, 0, 0);
    {
        CSingleLock lock(&Game().searchLock, TRUE);
        Game().normalRequests.AddTail(pContinued);
    }
    Step();
    EXPECT_EQ(pContinued->state, CSearchRequest::StateCancelled);
    ASSERT_NE(m_creature->m_pathRequest, nullptr);
    EXPECT_NE(m_creature->m_pathRequest, pContinued);
    EXPECT_EQ(m_creature->m_pathRequest->priority, 1);
    EXPECT_EQ(List(true), std::vector<CSearchRequest*>{m_creature->m_pathRequest});
    EXPECT_EQ(m_creature->m_sequence, 8);
}

// A step into a cell another object holds is undone, and the creature
// searches again to the path's last cell after 0..14 ticks.
TEST_F(WalkingTest, ABlockedStepSearchesAgainAfterARandomDelay)
{
    m_area->searchMap.AddObject({12, 10}, 1);
    SetSpeed(8.0);
    m_creature->SetDirection(12);
    GivePath({{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}});
    const POINT before = m_creature->m_pos;
    std::vector<uint8_t> flags = CellFlags();
    int steps = 0;
    while (m_creature->m_path != nullptr && steps < 20) {
        flags = CellFlags();
        Step();
        ++steps;
    }
    ASSERT_LT(steps, 20);
    EXPECT_GT(m_creature->m_pos.x, before.x);
    EXPECT_LT(m_creature->m_pos.x, 192);          // still in cell 11
    EXPECT_EQ(CellFlags(), flags);                 // footprint back where it was
    CSearchRequest* pRequest = m_creature->m_pathRequest;
    ASSERT_NE(pRequest, nullptr);
    EXPECT_EQ(pRequest->blockedRetry, 1);
    EXPECT_LE(pRequest->delay, 14);
    ASSERT_EQ(pRequest->goalPointCount, 1);
    EXPECT_EQ(pRequest->goalPoints[0].x, Centre(14, 10).x);
    EXPECT_EQ(pRequest->goalPoints[0].y, Centre(14, 10).y);
    EXPECT_EQ(m_creature->m_sequence, 8);
    const int delay = pRequest->delay;
    for (int i = 0; i < delay; ++i) {
        EXPECT_TRUE(List(true).empty());
        Step();
    }
    EXPECT_EQ(List(true), std::vector<CSearchRequest*>{pRequest});

    // A blocked creature whose request the thread may be searching withdraws
    // it and searches afresh with a copy.
    DropQueued();
    delete pRequest;
    m_creature->m_pathRequest = nullptr;
    Place(Centre(10, 10));
    GivePath({{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}});
    CSearchRequest* pSearching = HeldRequest(CSearchRequest::StateSearching);
    pSearching->goalPointCount = 1;
    pSearching->goalPoints = new POINT[1]{Centre(18, 10)};
    for (int i = 0; i < 20 && m_creature->m_pathRequest == pSearching; ++i)
        Step();
    EXPECT_EQ(pSearching->state, CSearchRequest::StateCancelled);
    ASSERT_NE(m_creature->m_pathRequest, nullptr);
    EXPECT_NE(m_creature->m_pathRequest, pSearching);
    EXPECT_EQ(m_creature->m_pathRequest->blockedRetry, 1);
    EXPECT_EQ(m_creature->m_pathRequest->priority, 1);
    EXPECT_EQ(m_creature->m_pathRequest->goalPoints[0].x, Centre(18, 10).x);
    EXPECT_EQ(m_creature->m_path, nullptr);
    delete pSearching;   // the thread's to delete; here it is the test's
}

// Withdrawing: a request the thread may hold (queued with no delay, or being
// searched) is only marked; one still in its delay or finished is deleted.
TEST_F(WalkingTest, WithdrawingMarksOnlyWhatTheThreadMayHold)
{
    struct Case {
        uint8_t state;
        uint8_t delay;
        bool marked;
    };
    const Case cases[] = {
        {CSearchRequest::StateQueued, 0, true},
        {CSearchRequest::StateSearching, 0, true},
        {CSearchRequest::StateQueued, 4, false},
        {CSearchRequest::StateDone, 0, false},
        {CSearchRequest::StateNoGoal, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state) * 100 + c.delay);
        CSearchRequest* pRequest = HeldRequest(c.state, c.delay);
        // A kept request is the thread's to delete; the test keeps an eye on
        // it through the list the thread would take it from.
        {
            CSingleLock lock(&Game().searchLock, TRUE);
            if (c.marked)
                Game().priorityRequests.AddTail(pRequest);
        }
        m_creature->CancelPathSearch();
        EXPECT_EQ(m_creature->m_pathRequest, nullptr);
        if (c.marked) {
            EXPECT_EQ(pRequest->state, CSearchRequest::StateCancelled);
            DropQueued();
        }
    }
}

// A flying creature occupies no cells: it walks through a cell another
// object holds and leaves the search map as it was.
TEST_F(WalkingTest, FlyingCreaturesLeaveTheSearchMapAlone)
{
    m_anim->movementKind = 2;
    m_area->searchMap.AddObject({12, 10}, 1);
    const std::vector<uint8_t> flags = CellFlags();
    SetSpeed(8.0);
    m_creature->SetDirection(12);
    GivePath({{10, 10}, {12, 10}, {14, 10}, {16, 10}, {18, 10}});
    for (int i = 0; i < 40 && m_creature->m_path != nullptr; ++i) {
        Step();
        EXPECT_EQ(CellFlags(), flags);
    }
    EXPECT_EQ(m_creature->m_path, nullptr);
    EXPECT_EQ(m_creature->m_pos.x, Centre(18, 10).x);
    EXPECT_EQ(m_creature->m_sequence, 7);
}

// With the path-search thread running, the walk to a point comes back as a
// path that the ticks walk to its end.
TEST_F(WalkingTest, AWalkToAPointIsSearchedAndWalkedToItsEnd)
{
    ASSERT_TRUE(Game().StartPathSearchThread());
    SetSpeed(6.0);
    Game().m_clock.m_running = 1;
    m_creature->m_scheduleActive = TRUE;
    m_creature->m_animationRunning = TRUE;
    m_creature->m_typeAI.m_allegiance = 255;   // no fog of war in its way
    const POINT goal = Centre(18, 4);
    m_creature->WalkToPoint(goal, FALSE);
    CSearchRequest* pRequest = m_creature->m_pathRequest;
    ASSERT_NE(pRequest, nullptr);
    EXPECT_EQ(m_creature->m_sequence, 8);

    // The thread sets the final state under the search lock.
    auto state = [&] {
        CSingleLock lock(&Game().searchLock, TRUE);
        return pRequest->state;
    };
    bool bSearched = false;
    for (int i = 0; i < 20000000 && !bSearched; ++i) {
        const uint8_t s = state();
        bSearched = s == CSearchRequest::StateDone || s == CSearchRequest::StateNoGoal ||
                    s == CSearchRequest::StateNotSearched;
        if (!bSearched)
            std::this_thread::yield();
    }
    ASSERT_TRUE(bSearched);
    ASSERT_EQ(state(), CSearchRequest::StateDone);

    // The ticks take the path over, walk it and stand the creature.
    for (int tick = 0; tick < 400 && (m_creature->m_path != nullptr || m_creature->m_pathRequest != nullptr ||
                                        m_creature->m_sequence != 7);
         ++tick) {
        RunMessages();
        m_creature->m_reducedPhase = 0;
        m_creature->Update();
    }
    EXPECT_EQ(m_creature->m_pathRequest, nullptr);
    EXPECT_EQ(m_creature->m_path, nullptr);
    EXPECT_EQ(m_creature->m_sequence, 7);
    EXPECT_EQ(m_creature->m_pos.x / 16, 18);
    EXPECT_EQ(m_creature->m_pos.y / 12, 4);
}

} // namespace
