// The berserk cycle, the use of a door within reach and the walk out of the
// area: what each queues, touches and answers on one tick.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "area/CSearchBitmap.h"
#include "crt/Crt.h"
#include "frame/Dravek.h"
#include "message/CMessage.h"
#include "object/CGameTrigger.h"

#include "kelvor/ai/ActionTestSupport.h"
#include "kelvor/area/PathSearchTest.h"
#include "kelvor/area/SearchServer.h"
#include "kelvor/creature/CreatureAreaTest.h"
#include "kelvor/creature/TestAnimationType.h"
#include "kelvor/object/DoorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace aitest;
using namespace creatureai;
using creaturetest::TestAnimationType;

std::vector<CScriptAction> QueueOf(CGameSprite& creature)
{
    std::vector<CScriptAction> actions;
    for (POSITION pos = creature.m_actionQueue.GetHeadPosition(); pos != nullptr;)
        actions.push_back(*creature.m_actionQueue.GetNext(pos));
    return actions;
}

void EmptyQueue(CGameSprite& creature)
{
    while (!creature.m_actionQueue.IsEmpty())
        delete creature.m_actionQueue.RemoveHead();
}

// Seeds the random numbers so that the next roll of 0..99 passes the test.
void SeedNextRoll(const std::function<bool(int32_t)>& wanted)
{
    for (unsigned seed = 1; seed < 10000; ++seed) {
        crt::srand(seed);
        const int32_t roll = GetRandomInRange(100, 0);
        crt::srand(seed);
        if (wanted(roll))
            return;
    }
    FAIL() << "no seed gives the roll";
}

// An open area of 40 x 30 cells, all of it seen, with a view of 320 x 200
// pixels at its top left and a sight range of 128 pixels.
class OpenAreaTest : public CreatureAreaTest {
protected:
    void SetUp() override
    {
        CreatureAreaTest::SetUp();
        const std::vector<std::string> rows(kMapCellsY, std::string(kMapCellsX, '.'));
        InstallFiles("bmp", {{"BDLOPEN", pathtest::SearchBitmap(rows)}});
        m_area->searchMap.Load(m_area, "BDLOPEN");
        m_area->visibility.sightRange = 4;
    }
    void TearDown() override
    {
        pathtest::DropQueuedRequests(Game(), m_creatures);
        for (CGameSprite* pCreature : m_creatures)
            EmptyQueue(*pCreature);
        CreatureAreaTest::TearDown();
    }

    CGameSprite* NewListed(POINT at, uint8_t nAllegiance)
    {
        CGameSprite* pCreature = NewCreature();
        static_cast<TestAnimationType*>(pCreature->m_animation.m_animationType)->m_personalSpace = 1;
        pCreature->m_typeAI = CAIObjectType(nAllegiance, 1, 1, 2, 0, 1, 0, pCreature->GetId());
        pCreature->AddToArea(m_area, at, 0, CGameObject::LIST_SORTED);
        m_area->RefreshObjectLists();
        pCreature->m_scheduleActive = TRUE;
        SeeWholeArea(*m_area);
        m_creatures.push_back(pCreature);
        return pCreature;
    }

    std::vector<CGameSprite*> m_creatures;
};

// ---- Berserk ----

using BerserkTest = OpenAreaTest;

// The counter is lowered first: at 1, or with no enemy about, the berserk
// ends without queuing anything.
TEST_F(BerserkTest, EndsAtOnceWhenTheCountRunsOutOrNoEnemyIsAbout)
{
    CGameSprite* pBerserker = NewListed(Centre(10, 10), 2);
    NewListed(Centre(12, 10), 255);
    const struct {
        int32_t count;
        int32_t enemies;
    } cases[] = {{1, 1}, {0, 1}, {5, 0}};
    for (const auto& c : cases) {
        pBerserker->m_curAction = CScriptAction(kActionBerserk, c.count);
        pBerserker->m_enemyInSight = c.enemies;
        EXPECT_EQ(pBerserker->Berserk(), kDone);
        EXPECT_EQ(pBerserker->m_curAction.m_int1, c.count - 1);
        EXPECT_TRUE(QueueOf(*pBerserker).empty()) << c.count << " " << c.enemies;
    }
}

// With the enemy the only other object in range, both rolls attack it: the
// attack comes first, then the berserk again with its lowered counter, in
// front of what was queued before.
TEST_F(BerserkTest, AttacksTheNearestInRangeThenComesBack)
{
    CGameSprite* pBerserker = NewListed(Centre(10, 10), 2);
    CGameSprite* pEnemy = NewListed(Centre(13, 10), 255);
    NewListed(Centre(35, 25), 255);   // beyond the sight range
    for (const bool low : {true, false}) {
        SeedNextRoll([&](int32_t roll) { return (roll < 25) == low; });
        EmptyQueue(*pBerserker);
        pBerserker->InsertAction(CScriptAction(kActionWaitTicks, 9));
        pBerserker->m_curAction = CScriptAction(kActionBerserk, 4);
        pBerserker->m_enemyInSight = 1;
        EXPECT_EQ(pBerserker->Berserk(), kDone);
        const std::vector<CScriptAction> queue = QueueOf(*pBerserker);
        ASSERT_EQ(queue.size(), 3u) << low;
        EXPECT_EQ(queue[0].m_id, kActionAttack);
        EXPECT_EQ(queue[0].m_selector2.m_instanceId, pEnemy->GetId());
        EXPECT_EQ(queue[0].m_selector2.m_allegiance, 0);
        EXPECT_EQ(queue[1].m_id, kActionBerserk);
        EXPECT_EQ(queue[1].m_int1, 3);
        EXPECT_EQ(queue[2].m_id, kActionWaitTicks);
    }
}

// Enemies about but none within range: a high roll pauses six seconds and
// comes back; a low roll with nothing at all in range ends the berserk (an
// empty action only, which the runner passes over).
TEST_F(BerserkTest, WithNothingInRangeItPausesOrEnds)
{
    CGameSprite* pBerserker = NewListed(Centre(5, 5), 2);
    NewListed(Centre(35, 25), 255);

    SeedNextRoll([](int32_t roll) { return roll >= 25; });
    pBerserker->m_curAction = CScriptAction(kActionBerserk, 4);
    pBerserker->m_enemyInSight = 1;
    EXPECT_EQ(pBerserker->Berserk(), kDone);
    std::vector<CScriptAction> queue = QueueOf(*pBerserker);
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].m_id, kActionWaitSeconds);
    EXPECT_EQ(queue[0].m_int1, 6);
    EXPECT_EQ(queue[1].m_id, kActionBerserk);
    EXPECT_EQ(queue[1].m_int1, 3);

    EmptyQueue(*pBerserker);
    SeedNextRoll([](int32_t roll) { return roll < 25; });
    pBerserker->m_curAction = CScriptAction(kActionBerserk, 4);
    EXPECT_EQ(pBerserker->Berserk(), kDone);
    queue = QueueOf(*pBerserker);
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].m_id, kActionNone);
}

// ---- Doors ----

// The test door: closed, use points (120, 150) and (120, 80).
class UseDoorTest : public DoorTest {
protected:
    void SetUp() override
    {
        DoorTest::SetUp();
        m_door = &LoadDoor(TestDoor());
    }
    void TearDown() override
    {
        for (CGameSprite* pCreature : {m_first, m_second, m_third})
            if (pCreature != nullptr)
                EmptyQueue(*pCreature);
        DoorTest::TearDown();
    }
    static int16_t Use(CGameSprite& creature, int32_t doorId, int16_t ticks = 0)
    {
        creature.m_curAction = CScriptAction(kActionToggleDoor, doorId);
        creature.m_actionTicks = ticks;
        return creature.UseDoor();
    }
    size_t WakeUpsOfDoor()
    {
        size_t n = 0;
        for (CMessageForceScripts* pMessage : Queued<CMessageForceScripts>())
            if (pMessage->m_targetId == m_door->GetId() && pMessage->m_value == 1)
                ++n;
        return n;
    }

    CGameDoor* m_door = nullptr;
    CGameSprite* m_first = nullptr;
    CGameSprite* m_second = nullptr;
    CGameSprite* m_third = nullptr;
};

// The reach is 64 pixels with vertical distances weighed 4/3 (squared
// 16/9): 64 across and 48 down are in reach, 65 across and 49 down are not.
// The door's scripts are woken either way.
TEST_F(UseDoorTest, TheDoorTurnsOnlyWithinReachOfItsNearerUsePoint)
{
    const struct {
        POINT at;
        bool toggled;
    } cases[] = {{{56, 150}, true}, {{55, 150}, false}, {{120, 198}, true}, {{120, 199}, false},
                 {{120, 32}, true}, {{184, 80}, true}};
    for (const auto& c : cases) {
        CGameSprite& creature = NewCreature(c.at);
        const bool wasOpen = m_door->IsOpen();
        m_app->m_cMessageQueue.RemoveAll();
        EXPECT_EQ(Use(creature, m_door->GetId()), kDone);
        EXPECT_EQ(m_door->IsOpen() != wasOpen, c.toggled) << c.at.x << "," << c.at.y;
        EXPECT_EQ(WakeUpsOfDoor(), 1u);
        creature.RemoveFromArea();
    }
}

// After its first tick the action only waits; an id that names no door
// fails without a message.
TEST_F(UseDoorTest, LaterTicksWaitAndAnUnknownDoorFails)
{
    CGameSprite& creature = NewCreature({120, 150});
    EXPECT_EQ(Use(creature, m_door->GetId(), 1), kRunning);
    EXPECT_FALSE(m_door->IsOpen());
    EXPECT_EQ(Use(creature, 0x7ABC), kFailed);
    EXPECT_EQ(Use(creature, creature.GetId()), kFailed);
    EXPECT_EQ(WakeUpsOfDoor(), 0u);
    EXPECT_FALSE(m_door->IsOpen());
}

// A selected party member that opens a door stops the other selected
// members: each loses its queued actions, and a walk it is on gives up at
// its next retry. Members outside the selection keep theirs, and a
// creature outside the party stops nobody.
TEST_F(UseDoorTest, ASelectedMemberAtTheDoorStopsTheOtherSelectedMembers)
{
    CGameSprite& opener = NewMember({120, 150});
    opener.m_selected = TRUE;
    m_first = &NewMember({40, 40});
    m_second = &NewMember({60, 40});
    m_third = &NewMember({80, 40}, false);
    m_first->m_curAction = CScriptAction(kActionMoveToPoint, POINT{300, 300}, 0, 1);
    m_second->m_curAction = CScriptAction(kActionWaitTicks, 20);
    m_third->m_curAction = CScriptAction(kActionMoveToPoint, POINT{300, 300}, 0, 1);
    for (CGameSprite* pMember : {m_first, m_second, m_third})
        pMember->AddAction(CScriptAction(kActionWaitTicks, 5));

    CGameSprite& stranger = NewCreature({120, 80});
    EXPECT_EQ(Use(stranger, m_door->GetId()), kDone);
    EXPECT_TRUE(m_door->IsOpen());
    EXPECT_EQ(m_first->m_curAction.m_int2, 1);
    EXPECT_EQ(m_first->m_actionQueue.GetCount(), 1);

    EXPECT_EQ(Use(opener, m_door->GetId()), kDone);
    EXPECT_FALSE(m_door->IsOpen());
    EXPECT_EQ(m_first->m_curAction.m_int2, 5);
    EXPECT_EQ(m_first->m_actionQueue.GetCount(), 0);
    EXPECT_EQ(m_second->m_curAction.m_id, kActionWaitTicks);
    EXPECT_EQ(m_second->m_curAction.m_int2, 0);
    EXPECT_EQ(m_second->m_actionQueue.GetCount(), 0);
    EXPECT_EQ(m_third->m_curAction.m_int2, 1);
    EXPECT_EQ(m_third->m_actionQueue.GetCount(), 1);
}

// ---- Walking out of the area ----

class WalkOutTest : public OpenAreaTest {
protected:
    CGameSprite* NewWalker(POINT at, int16_t seen)
    {
        CGameSprite* pCreature = NewListed(at, 128);
        auto* pType = static_cast<TestAnimationType*>(pCreature->m_animation.m_animationType);
        pType->frameSize = {20, 30};
        pCreature->m_visibleCountdown = seen;
        pCreature->m_curAction = CScriptAction(kActionWalkOutOfArea, POINT{-1, -1}, 0, 0);
        return pCreature;
    }
    bool WalkAsked(CGameSprite& creature) { return creature.m_path != nullptr || creature.m_pathRequest != nullptr; }
};

// Unseen for 32 ticks, or standing outside the view, the creature goes at
// once; either way it is marked as leaving.
// A party member leaves the party first.
TEST_F(WalkOutTest, AnUnseenCreatureOrOneOutsideTheViewGoesAtOnce)
{
    const struct {
        POINT at;
        int16_t seen;
        bool member;
    } cases[] = {{Centre(5, 5), 0, false}, {Centre(30, 5), 32, false}, {Centre(5, 20), 32, false},
                 {Centre(5, 5), 0, true}};
    for (const auto& c : cases) {
        CGameSprite* pCreature = NewWalker(c.at, c.seen);
        if (c.member)
            MakePartyMember(pCreature);
        m_app->m_cMessageQueue.RemoveAll();
        EXPECT_EQ(pCreature->WalkOutOfArea(), kDone);
        EXPECT_TRUE(pCreature->m_removePending);
        EXPECT_EQ(pCreature->m_leavingArea, 1);
        EXPECT_FALSE(WalkAsked(*pCreature));
        EXPECT_EQ(Game().GetCharacterIndex(pCreature->GetId()), -1);
    }
}

// Near the top-left corner the nearer sides lie off the map: the creature
// heads instead just beyond the right and lower sides of the view (its
// frame 20 x 30 pixels wide and high), keeps its time mark and walks on.
TEST_F(WalkOutTest, ACreatureInViewHeadsBeyondTheNearerSidesOrTheOtherOnesOffTheMap)
{
    Game().m_clock.m_gameTime = 4321;
    CGameSprite* pCreature = NewWalker(Centre(2, 2), 32);
    EXPECT_EQ(pCreature->WalkOutOfArea(), kBusy);
    EXPECT_FALSE(pCreature->m_removePending);
    EXPECT_EQ(pCreature->m_partyTimeMark, 4321u);
    const POINT wanted = SearchCellOf({320 + 21, 200 + 31});
    EXPECT_EQ(pCreature->m_curAction.m_point.x, Centre(wanted.x, wanted.y).x);
    EXPECT_EQ(pCreature->m_curAction.m_point.y, Centre(wanted.x, wanted.y).y);
    EXPECT_EQ(pCreature->m_curAction.m_int2, 0);
    EXPECT_TRUE(WalkAsked(*pCreature));

    // From the lower right of the view's centre, the nearer sides are on the
    // map and are taken as they are.
    CGameSprite* pOther = NewWalker(Centre(15, 12), 32);
    EXPECT_EQ(pOther->WalkOutOfArea(), kBusy);
    const POINT beyond = SearchCellOf({320 + 21, 200 + 31});
    EXPECT_EQ(pOther->m_curAction.m_point.x, Centre(beyond.x, beyond.y).x);
    EXPECT_EQ(pOther->m_curAction.m_point.y, Centre(beyond.x, beyond.y).y);
}

// A travel region within sight range is the way out: the creature walks to
// it, and goes once it is there.
TEST_F(WalkOutTest, ATravelRegionInSightIsTheWayOut)
{
    auto* pRegion = new CGameTrigger;
    pRegion->m_regionType = 2;
    pRegion->m_typeAI = CAIObjectType::EMPTY;
    int32_t id = -1;
    ASSERT_EQ(Game().m_objectRegistry.Add(&id, pRegion, INFINITE), CGameObjectRegistry::kDone);
    pRegion->m_id = id;
    pRegion->m_pArea = m_area;
    pRegion->m_pos = Centre(14, 10);
    pRegion->m_listType = CGameArea::LIST_BACK;
    m_area->AddObject(id, CGameArea::LIST_BACK);
    m_area->RefreshObjectLists();

    CGameSprite* pFar = NewWalker(Centre(8, 10), 32);
    EXPECT_EQ(pFar->WalkOutOfArea(), kBusy);
    EXPECT_FALSE(pFar->m_removePending);
    EXPECT_TRUE(WalkAsked(*pFar));
    EXPECT_EQ(pFar->m_curAction.m_point.x, -1);   // no point of its own chosen

    CGameSprite* pThere = NewWalker(Centre(14, 10), 32);
    EXPECT_EQ(pThere->WalkOutOfArea(), kDone);
    EXPECT_TRUE(pThere->m_removePending);
}

// While it has a path the creature keeps walking, choosing again only on
// every 16th tick and only while its destination still lies in view.
TEST_F(WalkOutTest, AWalkingCreatureChoosesAgainOnlyEvery16thTickWithItsDestinationInView)
{
    const POINT inView = {100, 100};
    const POINT outOfView = {400, 300};
    const struct {
        POINT destination;
        int16_t ticks;
        bool chooses;
    } cases[] = {{inView, 16, true}, {inView, 15, false}, {outOfView, 16, false}, {inView, 32, true}};
    for (const auto& c : cases) {
        CGameSprite* pCreature = NewWalker(Centre(10, 10), 32);
        pCreature->m_path = new int32_t[1]{0};
        pCreature->m_pathLength = 1;
        pCreature->m_curAction.m_point = c.destination;
        pCreature->m_actionTicks = c.ticks;
        EXPECT_EQ(pCreature->WalkOutOfArea(), kBusy);
        const bool moved = pCreature->m_curAction.m_point.x != c.destination.x ||
                           pCreature->m_curAction.m_point.y != c.destination.y;
        EXPECT_EQ(moved, c.chooses) << c.destination.x << " " << c.ticks;
        EXPECT_FALSE(pCreature->m_removePending);
    }
}

} // namespace
