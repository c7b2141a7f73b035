// Running away from a creature and following one at an offset: the run's
// length and end, the calming at an area's edge, the mirrored and the random
// flight points, and the follower's goal, its requests and its endless run.
// The test looks at the walk goal and the queued path requests; the
// path-search thread never runs.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "area/CPathSearch.h"
#include "area/CSearchBitmap.h"
#include "game/CItem.h"
#include "message/CMessage.h"

#include "fixtures/GameFormatWriter.h"

#include "kelvor/ai/ActionTestSupport.h"
#include "kelvor/area/SearchServer.h"
#include "kelvor/area/PathSearchTest.h"
#include "kelvor/creature/CreatureAreaTest.h"
#include "kelvor/creature/TestAnimationType.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace aitest;
using namespace creatureai;
using creaturetest::TestAnimationType;

bool Same(const POINT& a, const POINT& b)
{
    return a.x == b.x && a.y == b.y;
}

// A 40 x 30 map (640 x 360 pixels) of open ground.
class RunAwayFollowTest : public CreatureAreaTest {
protected:
    void SetUp() override
    {
        CreatureAreaTest::SetUp();
        m_dir.WriteFile("override/STICK.itm", WeaponItemFile(1));
        m_dir.WriteFile("override/DARTS.itm", WeaponItemFile(2));
        const std::vector<std::string> rows(kMapCellsY, std::string(kMapCellsX, '.'));
        InstallFiles("bmp", {{"RUNSR", pathtest::SearchBitmap(rows)}});
        m_area->searchMap.Load(m_area, "RUNSR");
    }
    void TearDown() override
    {
        DropQueued();
        for (CGameSprite* pCreature : m_creatures)
            for (CItem*& pItem : pCreature->m_equipment.m_items) {
                delete pItem;
                pItem = nullptr;
            }
        CreatureAreaTest::TearDown();
    }

    // A creature in the area's sorted object list, the whole area seen.
    CGameSprite* NewListed(POINT at, uint8_t nAllegiance)
    {
        CGameSprite* pCreature = NewCreature();
        pCreature->m_typeAI = CAIObjectType(nAllegiance, 1, 1, 2, 0, 1, 0, pCreature->GetId());
        pCreature->AddToArea(m_area, at, 0, CGameObject::LIST_SORTED);
        m_area->RefreshObjectLists();
        pCreature->m_scheduleActive = TRUE;
        SeeWholeArea(*m_area);
        m_creatures.push_back(pCreature);
        return pCreature;
    }

    CGameSprite* NewPlaced(POINT at, uint8_t personalSpace = 3)
    {
        CGameSprite* pCreature = NewCreature();
        static_cast<TestAnimationType*>(pCreature->m_animation.m_animationType)->m_personalSpace = personalSpace;
        pCreature->m_pArea = m_area;
        pCreature->m_pos = at;
        pCreature->m_scheduleActive = TRUE;
        pCreature->m_typeAI.m_allegiance = 128;
        m_creatures.push_back(pCreature);
        return pCreature;
    }
    // Makes the action current as the runner does.
    static void Begin(CGameSprite* pCreature, const CScriptAction& action)
    {
        pCreature->m_curAction = action;
        pCreature->m_actionTicks = 0;
        pCreature->m_destination = {-1, -1};
        pCreature->m_followRequested = 0;
        pCreature->m_followTicks = 0;
    }
    static CScriptAction RunFrom(int16_t nId, const CGameObject& target, int32_t nTicks, int32_t nNoStrike = 1)
    {
        return CScriptAction(nId, Bound(target), nTicks, nNoStrike, 0);
    }
    size_t QueuedRequests()
    {
        CSingleLock lock(&Game().searchLock, TRUE);
        return static_cast<size_t>(Game().priorityRequests.GetCount() + Game().normalRequests.GetCount());
    }
    static uint8_t Morale(CGameSprite* pCreature)
    {
        return pCreature->m_baseStats[CGameSprite::OFS_MORALE - CGameSprite::BASE_STATS_OFFSET];
    }
    void DropQueued()
    {
        pathtest::DropQueuedRequests(Game(), m_creatures);
    }

    std::vector<CGameSprite*> m_creatures;
};

// ---- Running away ----

// With int1 0 the run lasts one tick and ends on the second, standing the
// runner with sequence 8 (no message when it already stands) and counting
// from 0 again; action 29 goes on with 1, action 184 with 0; no target
// fails. The runners start near the target, where the first tick asks for
// no path (and so leaves the sequence alone).
TEST_F(RunAwayFollowTest, ARunEndsOnTheTickItsCountPassesInt1)
{
    CGameSprite* pTarget = NewPlaced(Centre(30, 15));
    for (int16_t nId : {kActionRunAwayFrom, kActionRunAwayFrom184}) {
        SCOPED_TRACE(nId);
        m_app->m_cMessageQueue.RemoveAll();
        CGameSprite* pRunner = NewPlaced(Centre(26, 15));
        Begin(pRunner, RunFrom(nId, *pTarget, 0));
        EXPECT_EQ(pRunner->ExecuteAction(), nId == kActionRunAwayFrom ? 1 : 0);
        EXPECT_TRUE(QueuedOf<CMessageSetSequence>().empty());
        EXPECT_EQ(pRunner->ExecuteAction(), kDone);
        EXPECT_EQ(pRunner->m_fleeTicks, 0);
        ASSERT_EQ(QueuedOf<CMessageSetSequence>().size(), 1u);
        EXPECT_EQ(QueuedOf<CMessageSetSequence>()[0]->m_sequence, 8);
        EXPECT_EQ(QueuedOf<CMessageClearPath>().size(), 1u);
    }
    m_app->m_cMessageQueue.RemoveAll();
    CGameSprite* pStanding = NewPlaced(Centre(10, 20));
    pStanding->m_sequence = 8;
    Begin(pStanding, RunFrom(kActionRunAwayFrom, *pTarget, 2));
    for (int nResult : {1, 1, 1, -1})
        EXPECT_EQ(pStanding->RunAwayFrom(pTarget), nResult);
    EXPECT_TRUE(m_app->m_cMessageQueue.m_list.IsEmpty());
    EXPECT_EQ(pStanding->RunAwayFrom(nullptr), kFailed);
}

// A creature outside the party running under action 184 within its personal
// space (3) of an edge of the 40 x 30 cell area calms down: morale 20, done.
// A party member runs on, and so does anyone under action 29.
TEST_F(RunAwayFollowTest, Action184CalmsACreatureAtTheAreaEdge)
{
    struct Case {
        int32_t x, y;
        bool edge;
    };
    const Case cases[] = {
        {3, 15, true}, {4, 15, false}, {37, 15, true}, {36, 15, false},
        {20, 3, true}, {20, 4, false}, {20, 27, true}, {20, 26, false},
    };
    CGameSprite* pTarget = NewPlaced(Centre(20, 15));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.x << ", " << c.y);
        CGameSprite* pRunner = NewPlaced(Centre(c.x, c.y));
        pRunner->m_baseStats[CGameSprite::OFS_MORALE - CGameSprite::BASE_STATS_OFFSET] = 5;
        Begin(pRunner, RunFrom(kActionRunAwayFrom184, *pTarget, 100));
        EXPECT_EQ(pRunner->RunAwayFrom(pTarget), c.edge ? kDone : 0);
        EXPECT_EQ(Morale(pRunner), c.edge ? 20 : 5);

        CGameSprite* pOther = NewPlaced(Centre(c.x, c.y));
        Begin(pOther, RunFrom(kActionRunAwayFrom, *pTarget, 100));
        EXPECT_EQ(pOther->RunAwayFrom(pTarget), 1);
    }
    CGameSprite* pMember = NewPlaced(Centre(3, 15));
    MakePartyMember(pMember);
    pMember->m_baseStats[CGameSprite::OFS_MORALE - CGameSprite::BASE_STATS_OFFSET] = 5;
    Begin(pMember, RunFrom(kActionRunAwayFrom184, *pTarget, 100));
    EXPECT_EQ(pMember->RunAwayFrom(pTarget), 0);
    EXPECT_EQ(Morale(pMember), 5);
}

// Within eight cells the runner asks for the point mirrored through the
// target only when its count reaches a multiple of 15, clamped to the area.
TEST_F(RunAwayFollowTest, ANearRunnerFleesToTheMirroredPointEvery15Ticks)
{
    CGameSprite* pRunner = NewPlaced(Centre(0, 15));
    CGameSprite* pTarget = NewPlaced(Centre(4, 17));
    Begin(pRunner, RunFrom(kActionRunAwayFrom, *pTarget, 100));
    for (int tick = 1; tick < 15; ++tick) {
        ASSERT_EQ(pRunner->RunAwayFrom(pTarget), 1);
        EXPECT_TRUE(Same(pRunner->m_destination, {-1, -1})) << tick;
    }
    EXPECT_EQ(pRunner->m_pathRequest, nullptr);
    ASSERT_EQ(pRunner->RunAwayFrom(pTarget), 1);
    const POINT mirrored = {0, 2 * pRunner->m_pos.y - pTarget->m_pos.y};
    EXPECT_TRUE(Same(pRunner->m_destination, mirrored))
        << pRunner->m_destination.x << ", " << pRunner->m_destination.y;
    ASSERT_NE(pRunner->m_pathRequest, nullptr);
    EXPECT_TRUE(Same(pRunner->m_pathRequest->goalPoints[0], mirrored));
    EXPECT_EQ(pRunner->m_sequence, 8);
}

// Farther away the runner picks a random point in sight away from the
// target (at least a cell in each direction) and keeps it while the path
// request is out.
TEST_F(RunAwayFollowTest, AFarRunnerPicksAPointAwayAndKeepsItWhileItsRequestIsOut)
{
    CGameSprite* pRunner = NewPlaced(Centre(20, 10));
    CGameSprite* pTarget = NewPlaced(Centre(39, 5));
    Begin(pRunner, RunFrom(kActionRunAwayFrom, *pTarget, 100));
    ASSERT_EQ(pRunner->RunAwayFrom(pTarget), 1);
    const POINT goal = pRunner->m_destination;
    const POINT own = pRunner->m_pos;
    EXPECT_LE(goal.x, own.x - 16);
    EXPECT_GE(goal.x, own.x - 215);
    EXPECT_GE(goal.y, std::min<int32_t>(own.y + 12, 360));
    ASSERT_NE(pRunner->m_pathRequest, nullptr);
    CSearchRequest* pRequest = pRunner->m_pathRequest;
    for (int tick = 0; tick < 20; ++tick)
        ASSERT_EQ(pRunner->RunAwayFrom(pTarget), 1);
    EXPECT_TRUE(Same(pRunner->m_destination, goal));
    EXPECT_EQ(pRunner->m_pathRequest, pRequest);
    EXPECT_EQ(QueuedRequests(), 1u);
}

// The runner strikes at the nearest enemy within its melee weapon's reach
// (range + 1 and the size term of both, in cells) when int2 is 0: a new
// attack round starts and it turns to the enemy. Not with int2 set, a
// missile weapon, no weapon, or no enemy in reach.
TEST_F(RunAwayFollowTest, ARunnerStrikesBackAtAnEnemyWithinItsWeaponsReach)
{
    struct Case {
        const char* what;
        const char* weapon;  // null: none
        int32_t enemyCells;
        int32_t noStrike;
        bool strikes;
    };
    const Case cases[] = {
        {"melee, enemy 2 cells away", "STICK", 2, 0, true},
        {"melee, enemy 3 cells away", "STICK", 3, 0, true},
        {"melee, enemy 5 cells away", "STICK", 5, 0, false},
        {"int2 set", "STICK", 2, 1, false},
        {"missile weapon", "DARTS", 2, 0, false},
        {"no weapon", nullptr, 2, 0, false},
    };
    // Each pair on its own row, out of reach of the others.
    int32_t nRow = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_app->m_cMessageQueue.RemoveAll();
        CGameSprite* pRunner = NewListed(Centre(10, nRow), 128);
        CGameSprite* pEnemy = NewListed(Centre(10 + c.enemyCells, nRow), 255);
        nRow += 5;
        if (c.weapon != nullptr)
            Arm(pRunner, c.weapon);
        Begin(pRunner, RunFrom(kActionRunAwayFrom, *pEnemy, 100, c.noStrike));
        pRunner->m_attackStep = -2;
        ASSERT_EQ(pRunner->RunAwayFrom(pEnemy), 1);
        EXPECT_EQ(pRunner->m_attackStep != -2, c.strikes);
        EXPECT_EQ(QueuedOf<CMessageTurnTowards>().size(), c.strikes ? 1u : 0u);
    }
}

// ---- Following ----

// The follower walks to the target's goal (its position while it has none)
// moved by the action's cell offset, with both points as the request's
// goals; asked once, it does not ask again while the goal stays; a new
// goal of the target brings a new request. It never finishes by itself.
TEST_F(RunAwayFollowTest, AFollowerWalksToTheOffsetGoalAndAsksOnlyWhenItChanges)
{
    CGameSprite* pFollower = NewPlaced(Centre(5, 5));
    CGameSprite* pTarget = NewPlaced(Centre(20, 20));
    Begin(pFollower, CScriptAction(kActionFollowAtOffset, Bound(*pTarget), 0, 0, 0));
    pFollower->m_curAction.m_point = {2, -1};
    EXPECT_EQ(pFollower->FollowAtOffset(nullptr), kFailed);

    EXPECT_EQ(pFollower->ExecuteAction(), kRunning);
    const POINT goal = {pTarget->m_pos.x + 32, pTarget->m_pos.y - 12};
    EXPECT_TRUE(Same(pFollower->m_destination, goal));
    ASSERT_NE(pFollower->m_pathRequest, nullptr);
    CSearchRequest* pRequest = pFollower->m_pathRequest;
    ASSERT_EQ(pRequest->goalPointCount, 2);
    EXPECT_TRUE(Same(pRequest->goalPoints[0], goal));
    EXPECT_TRUE(Same(pRequest->goalPoints[1], pTarget->m_pos));
    EXPECT_EQ(pFollower->m_followRequested, 1);

    for (int tick = 0; tick < 20; ++tick)
        ASSERT_EQ(pFollower->FollowAtOffset(pTarget), kRunning);
    EXPECT_EQ(pFollower->m_pathRequest, pRequest);
    EXPECT_EQ(QueuedRequests(), 1u);

    pTarget->m_destination = Centre(25, 22);
    EXPECT_EQ(pFollower->FollowAtOffset(pTarget), kRunning);
    const POINT moved = {pTarget->m_destination.x + 32, pTarget->m_destination.y - 12};
    EXPECT_TRUE(Same(pFollower->m_destination, moved));
    ASSERT_NE(pFollower->m_pathRequest, nullptr);
    EXPECT_NE(pFollower->m_pathRequest, pRequest);
    EXPECT_TRUE(Same(pFollower->m_pathRequest->goalPoints[0], moved));
}

// Within the size term of both (plus one) of the goal the follower stands
// and still runs; two small creatures have a size term of 0, not a wrapped
// 255, so three cells apart they still walk.
TEST_F(RunAwayFollowTest, AFollowerStandsWithinReachAndSmallCreaturesStillWalk)
{
    struct Case {
        uint8_t personalSpace;
        int32_t cells;
        bool walks;
    };
    const Case cases[] = {
        {3, 2, false}, // size term 1: within 2 cells
        {3, 3, true},
        {1, 1, false}, // size term 0: within 1 cell
        {1, 3, true},
        {1, 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << int(c.personalSpace) << " cells " << c.cells);
        CGameSprite* pFollower = NewPlaced(Centre(2, 25), c.personalSpace);
        CGameSprite* pTarget = NewPlaced(Centre(2 + c.cells, 25), c.personalSpace);
        Begin(pFollower, CScriptAction(kActionFollowAtOffset, Bound(*pTarget), 0, 0, 0));
        for (int tick = 0; tick < 3; ++tick)
            ASSERT_EQ(pFollower->FollowAtOffset(pTarget), kRunning);
        EXPECT_EQ(pFollower->m_pathRequest != nullptr, c.walks);
        EXPECT_EQ(pFollower->m_followRequested != 0, c.walks);
    }
}

} // namespace
