// Walking in single file: the leader's marks and move, and the follower's
// order, which walks to the leader's starting place, takes over the queued
// copy of the leader's path cut short by its place in the line, and falls
// back to a plain move when it cannot follow. The path-search thread never
// runs: the test places the creatures where each step needs them.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "area/CPathSearch.h"

#include "kelvor/ai/ActionTestSupport.h"
#include "kelvor/area/SearchServer.h"
#include "kelvor/creature/CreatureAreaTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace aitest;
using namespace creatureai;

constexpr uint32_t kOnLeadersPath = 0x10000000;

int32_t KeyOf(int32_t x, int32_t y)
{
    return x + (CPathSearch::GRID_WIDTH - 1 - y) * CPathSearch::GRID_WIDTH;
}

POINT CellOfKey(int32_t key)
{
    return {key % CPathSearch::GRID_WIDTH, CPathSearch::GRID_WIDTH - 1 - key / CPathSearch::GRID_WIDTH};
}

// The leader's path as cells, start first.
std::vector<int32_t> PathOf(const std::vector<POINT>& cells)
{
    std::vector<int32_t> keys;
    for (const POINT& cell : cells)
        keys.push_back(KeyOf(cell.x, cell.y));
    return keys;
}

// Every cell of the straight run from one cell to another.
std::vector<POINT> Cells(POINT from, POINT to)
{
    std::vector<POINT> cells;
    const int32_t steps = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
    for (int32_t i = 0; i <= steps; ++i)
        cells.push_back({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    return cells;
}

class LineMovementTest : public CreatureAreaTest {
protected:
    void TearDown() override
    {
        DropQueued();
        CreatureAreaTest::TearDown();
    }

    CGameSprite* NewPlaced(POINT at)
    {
        CGameSprite* pCreature = NewCreature();
        pCreature->m_pArea = m_area;
        pCreature->m_pos = at;
        pCreature->m_scheduleActive = TRUE;
        m_creatures.push_back(pCreature);
        return pCreature;
    }
    // Queues a copy of the path as the line-up does.
    static void QueuePath(CGameSprite* pCreature, const std::vector<int32_t>& keys)
    {
        auto* pPath = new int32_t[keys.size()];
        std::copy(keys.begin(), keys.end(), pPath);
        pCreature->m_waypointRecords.AddTail(pPath);
        pCreature->m_waypointList.AddTail(reinterpret_cast<void*>(static_cast<intptr_t>(keys.size())));
    }
    // The follow order of the member at place n, the leader having set off
    // from start towards goal.
    static CScriptAction FollowOrder(int32_t n, POINT start, POINT goal, int16_t nId = kActionFollowInLine)
    {
        CScriptAction order(nId, goal, n, start.x);
        order.m_int3 = start.y;
        return order;
    }
    static void Begin(CGameSprite* pCreature, const CScriptAction& action)
    {
        pCreature->SetCurrentAction(action);
        pCreature->m_actionTicks = 0;
    }
    static std::vector<CScriptAction> QueueOf(CGameSprite* pCreature)
    {
        std::vector<CScriptAction> actions;
        for (POSITION pos = pCreature->m_actionQueue.GetHeadPosition(); pos != nullptr;)
            actions.push_back(*pCreature->m_actionQueue.GetNext(pos));
        return actions;
    }
    void DropQueued()
    {
        pathtest::DropQueuedRequests(Game(), m_creatures);
    }

    std::vector<CGameSprite*> m_creatures;
};

// The leader marks itself for the line-up with int1 and walks to the point
// first.
TEST_F(LineMovementTest, TheLeaderMarksTheLineUpAndWalks)
{
    CGameSprite* pLeader = NewPlaced(Centre(5, 5));
    Begin(pLeader, CScriptAction(kActionLeadLine, Centre(30, 20), 7, 0));
    EXPECT_EQ(pLeader->ExecuteAction(), kDone);
    EXPECT_EQ(pLeader->m_lineupPending, 1);
    EXPECT_EQ(pLeader->m_lineupValue, 7);
    const std::vector<CScriptAction> queued = QueueOf(pLeader);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].m_id, kActionMoveToPoint);
    EXPECT_EQ(queued[0].m_point.x, Centre(30, 20).x);
    EXPECT_EQ(queued[0].m_point.y, Centre(30, 20).y);
    EXPECT_EQ(queued[0].m_int1, 0);
    EXPECT_EQ(queued[0].m_int2, -1);
}

// No queued path fails the order, on its first tick and also on a later
// one, when the path put back has been cleared meanwhile.
TEST_F(LineMovementTest, AFollowerWithoutAQueuedPathFails)
{
    const POINT start = Centre(10, 10);
    const POINT goal = Centre(30, 10);
    CGameSprite* pFirst = NewPlaced(Centre(5, 10));
    Begin(pFirst, FollowOrder(1, start, goal));
    EXPECT_EQ(pFirst->ExecuteAction(), kFailed);
    EXPECT_TRUE(QueueOf(pFirst).empty());

    CGameSprite* pLater = NewPlaced(Centre(5, 10));
    QueuePath(pLater, PathOf(Cells({10, 10}, {30, 10})));
    Begin(pLater, FollowOrder(1, start, goal));
    EXPECT_EQ(pLater->ExecuteAction(), kRunning);
    EXPECT_EQ(pLater->m_waypointRecords.GetCount(), 1);
    pLater->ClearWaypoints();
    pLater->m_actionTicks = 1;
    EXPECT_EQ(pLater->ExecuteAction(), kFailed);
    EXPECT_TRUE(QueueOf(pLater).empty());
}

// A follower gives up the line and moves straight to the shortened goal
// with action 90 when it stands more than 512 pixels from the start, nearer
// to the goal than to the start, or when the path is too short to cut. The
// path is used up either way.
TEST_F(LineMovementTest, AFollowerThatCannotFollowMovesStraightToTheGoal)
{
    struct Case {
        const char* name;
        POINT at;
        std::vector<POINT> path;
        POINT goalCell;   // of the action's point afterwards
    } cases[] = {
        // 33 cells (528 pixels) from the start.
        {"far from the start", Centre(38, 25), Cells({5, 25}, {25, 25}), {22, 25}},
        // 32 cells (512 pixels) and 6 rows: still too far.
        {"just over 512 pixels", {5 * 16 + 8 + 512, 10 * 12 + 6 + 6}, Cells({5, 10}, {25, 10}), {22, 10}},
        {"nearer the goal", Centre(21, 10), Cells({5, 10}, {25, 10}), {22, 10}},
        // Too short to cut 3 cells: the end is pushed back beyond the start.
        {"path too short", Centre(8, 10), Cells({5, 10}, {6, 10}), {2, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameSprite* pFollower = NewPlaced(c.at);
        QueuePath(pFollower, PathOf(c.path));
        const POINT start = Centre(c.path.front().x, c.path.front().y);
        Begin(pFollower, FollowOrder(1, start, Centre(c.path.back().x, c.path.back().y)));
        EXPECT_EQ(pFollower->ExecuteAction(), kDone);
        EXPECT_EQ(pFollower->m_curAction.m_point.x / 16, c.goalCell.x);
        EXPECT_EQ(pFollower->m_curAction.m_point.y / 12, c.goalCell.y);
        const std::vector<CScriptAction> queued = QueueOf(pFollower);
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].m_id, kActionMoveToPoint90);
        EXPECT_EQ(queued[0].m_point.x, pFollower->m_curAction.m_point.x);
        EXPECT_EQ(queued[0].m_point.y, pFollower->m_curAction.m_point.y);
        EXPECT_EQ(queued[0].m_int2, -1);
        EXPECT_TRUE(pFollower->m_waypointRecords.IsEmpty());
        EXPECT_TRUE(pFollower->m_waypointList.IsEmpty());
        EXPECT_EQ(pFollower->m_path, nullptr);
    }
}

// On its way to the start the follower puts the path back on every tick;
// standing at the start it takes the path over and walks it, ends in the
// goal's cell, and falls back to action 90 when the path runs out before.
TEST_F(LineMovementTest, AFollowerWalksToTheStartThenTreadsTheLeadersPath)
{
    const std::vector<int32_t> path = PathOf(Cells({10, 10}, {30, 10}));
    const POINT start = Centre(10, 10);
    for (int16_t nId : {kActionFollowInLine, kActionFollowInLineRun}) {
        SCOPED_TRACE(nId);
        CGameSprite* pFollower = NewPlaced(Centre(4, 12));
        QueuePath(pFollower, path);
        const int32_t* pQueued = static_cast<int32_t*>(pFollower->m_waypointRecords.GetHead());
        Begin(pFollower, FollowOrder(2, start, Centre(30, 10), nId));
        for (int16_t tick = 0; tick < 3; ++tick) {
            pFollower->m_actionTicks = tick;
            EXPECT_EQ(pFollower->ExecuteAction(), kRunning);
            ASSERT_EQ(pFollower->m_waypointRecords.GetCount(), 1);
            EXPECT_EQ(pFollower->m_waypointRecords.GetHead(), pQueued);
            EXPECT_EQ(reinterpret_cast<intptr_t>(pFollower->m_waypointList.GetHead()), 15);
            EXPECT_EQ(pFollower->m_curAction.m_runFlags & kOnLeadersPath, 0u);
        }
        // Cut by 6 cells: the goal is the corner of cell (24, 10).
        EXPECT_EQ(pFollower->m_curAction.m_point.x, 24 * 16);
        EXPECT_EQ(pFollower->m_curAction.m_point.y, 10 * 12);

        pFollower->m_pos = {start.x - 3, start.y + 2};
        EXPECT_EQ(pFollower->ExecuteAction(), kRunning);
        EXPECT_NE(pFollower->m_curAction.m_runFlags & kOnLeadersPath, 0u);
        EXPECT_EQ(pFollower->m_path, pQueued);
        EXPECT_EQ(pFollower->m_pathLength, 15);
        EXPECT_TRUE(pFollower->m_waypointRecords.IsEmpty());

        pFollower->m_pos = Centre(17, 10);
        EXPECT_EQ(pFollower->ExecuteAction(), kRunning);
        pFollower->m_pos = Centre(24, 10);
        EXPECT_EQ(pFollower->ExecuteAction(), kDone);
        EXPECT_TRUE(QueueOf(pFollower).empty());

        pFollower->m_pos = Centre(20, 10);
        pFollower->ClearPath();
        EXPECT_EQ(pFollower->ExecuteAction(), kDone);
        const std::vector<CScriptAction> queued = QueueOf(pFollower);
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].m_id, kActionMoveToPoint90);
        EXPECT_EQ(queued[0].m_point.x, 24 * 16);
    }
}

// Where the first three followers stop, in cells short of the leader's goal
// along the path. A path of every cell, or a straight path given by its two
// ends, is cut by 3, 6 and 9 cells. A diagonal path given by its ends is
// cut along the line, measured in cell diagonals: the interpolated end moves
// 3 n cells of straight distance, which is 3, 5 and 7 diagonal steps.
TEST_F(LineMovementTest, FollowersStopFurtherShortOfTheGoalByTheirPlace)
{
    struct Case {
        const char* name;
        std::vector<POINT> path;
        int32_t cut[3];   // cells short of the goal for places 1, 2, 3
    } cases[] = {
        {"every cell, straight", Cells({8, 12}, {32, 12}), {3, 6, 9}},
        {"every cell, diagonal", Cells({8, 4}, {26, 22}), {3, 6, 9}},
        {"two ends, straight", {{8, 12}, {32, 12}}, {3, 6, 9}},
        {"two ends, diagonal", {{8, 4}, {26, 22}}, {3, 5, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const POINT startCell = c.path.front();
        const POINT goalCell = c.path.back();
        for (int32_t place = 1; place <= 3; ++place) {
            SCOPED_TRACE(place);
            CGameSprite* pFollower = NewPlaced(Centre(startCell.x, startCell.y));
            QueuePath(pFollower, PathOf(c.path));
            Begin(pFollower, FollowOrder(place, Centre(startCell.x, startCell.y), Centre(goalCell.x, goalCell.y)));
            EXPECT_EQ(pFollower->ExecuteAction(), kRunning);
            ASSERT_NE(pFollower->m_path, nullptr);
            const POINT end = CellOfKey(pFollower->m_path[pFollower->m_pathLength - 1]);
            const POINT stop = {pFollower->m_curAction.m_point.x / 16, pFollower->m_curAction.m_point.y / 12};
            EXPECT_EQ(stop.x, end.x);
            EXPECT_EQ(stop.y, end.y);
            EXPECT_EQ(std::max(std::abs(goalCell.x - stop.x), std::abs(goalCell.y - stop.y)), c.cut[place - 1]);
        }
    }
}

} // namespace
